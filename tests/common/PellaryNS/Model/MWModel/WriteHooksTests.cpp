// The model's writes go through the document facade: the format's write
// hooks see each of them once, under the file's own name, and a table of
// contents somebody else wrote meanwhile is not written over.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/addin/format/MWFormat.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace fs = std::filesystem;
using namespace ModelTest;

namespace {

const char* kSectionA = "onenote/interop-testsuites/Resources/OneWithFileData.one";
const char* kSectionB = "onenote/interop-testsuites/Resources/OneWithoutFileData.one";

fs::path makeBook(const TestSupport::TempDir& dir) {
    const fs::path book = dir / "Book";
    fs::create_directories(book);
    for (const auto& [fixture, name] : {std::pair{kSectionA, "A.one"}, std::pair{kSectionB, "B.one"}}) {
        fs::copy_file(TestSupport::fixture(fixture), book / name);
        fs::permissions(book / name, fs::perms::owner_write, fs::perm_options::add);
    }
    return book;
}

// Records "before <file>" and "after <file>" for every hook call of the
// OneNote format while it lives, and puts the earlier callbacks back.
class HookRecorder {
public:
    HookRecorder() : traits_(MWOneNote::Format()->traits()) {
        before_ = traits_->onBeforWriteRevision();
        after_ = traits_->onAfterWriteRevision();
        traits_->setOnBeforWriteRevision([this](const std::string& path, const auto& manager) {
            record("before", path, manager != nullptr);
        });
        traits_->setOnAfterWriteRevision([this](const std::string& path, const auto& manager) {
            record("after", path, manager != nullptr);
        });
    }
    ~HookRecorder() {
        traits_->setOnBeforWriteRevision(before_);
        traits_->setOnAfterWriteRevision(after_);
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> guard(lock_);
        return std::exchange(calls_, {});
    }

private:
    void record(const char* when, const std::string& path, bool hasManager) {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(std::string(when) + " " + fs::path(path).filename().string() +
                         (hasManager ? "" : " (no file manager)"));
    }

    std::shared_ptr<MWOneNoteTraits> traits_;
    MWOneNoteTraits::RevisionCallback before_;
    MWOneNoteTraits::RevisionCallback after_;
    std::mutex lock_;
    std::vector<std::string> calls_;
};

std::vector<std::string> sorted(std::vector<std::string> calls) {
    std::sort(calls.begin(), calls.end());
    return calls;
}

}  // namespace

TEST(ModelWrites, EachFileWriteRunsTheFormatHooksOnce) {
    TestSupport::TempDir dir;
    const fs::path book = makeBook(dir);
    auto store = MWStore::create();
    auto notebook = store->openNotebookAtPath(book.string());
    HookRecorder hooks;

    // A reorder is one revision of the table of contents.
    store->performAndWait([&] {
        auto sections = notebook->sections();
        std::reverse(sections.begin(), sections.end());
        notebook->_sections_set(sections);
        notebook->write();
    });
    EXPECT_EQ(hooks.take(),
              (std::vector<std::string>{"before Open Notebook.onetoc2", "after Open Notebook.onetoc2"}));

    // Nothing changed: no write, no hooks.
    notebook->write();
    EXPECT_TRUE(hooks.take().empty());

    // A new section: the file is made under a temporary name that the
    // hooks never see, then the table of contents takes its entry.
    auto section = notebook->createSection(0);
    ASSERT_TRUE(section);
    EXPECT_EQ(sorted(hooks.take()),
              (std::vector<std::string>{"after New Section 1.one", "after Open Notebook.onetoc2",
                                        "before New Section 1.one", "before Open Notebook.onetoc2"}));

    // A new identity stamped into a header is one write as well.
    store->performAndWait([&] { section->regenerateGuid(); });
    EXPECT_EQ(hooks.take(),
              (std::vector<std::string>{"before New Section 1.one", "after New Section 1.one"}));
    store->performAndWait([&] { store->regenFileGuidForOneFileAtPath(section->path()); });
    EXPECT_EQ(hooks.take(),
              (std::vector<std::string>{"before New Section 1.one", "after New Section 1.one"}));
}

TEST(ModelWrites, TableOfContentsWrittenMeanwhileIsNotOverwritten) {
    TestSupport::TempDir dir;
    const fs::path book = makeBook(dir);
    const fs::path toc = book / "Open Notebook.onetoc2";
    auto store = MWStore::create();
    auto notebook = store->openNotebookAtPath(book.string());
    store->setTocCachingEnabled(true);
    store->performAndWait([&] { ASSERT_TRUE(notebook->getTocDataCached()); });

    // Somebody else adds a revision after the model read the file.
    {
        Korvanth::MSONE::Facade other(UtilsNS::copyXX(toc.string()), nullptr);
        const auto osid =
            Korvanth::MSONESTORE::root_osid(*other.fileStream(Korvanth::MSONESTORE::FileReadModeAll));
        auto revision =
            std::make_shared<Korvanth::MSONESTORE::RevisionManifestNew>(Korvanth::UUIDex::Generate());
        revision->SetRoleAndContext(Korvanth::MSONESTORE::RoleAndContext::Default);
        revision->SetRidDependent(other.GetPageLatestRevisionID(osid));
        other.WriteRevision(osid, revision, Korvanth::FileOpenModeRead | Korvanth::FileOpenModeWrite);
    }
    const auto theirs = TestSupport::readFile(toc);

    HookRecorder hooks;
    auto tap = LogTap::attach();
    store->performAndWait([&] {
        auto sections = notebook->sections();
        std::reverse(sections.begin(), sections.end());
        notebook->_sections_set(sections);
        notebook->write();
    });
    EXPECT_EQ(tap->count("data file has been modified"), 1u);
    tap->detach();
    EXPECT_TRUE(hooks.take().empty());
    EXPECT_EQ(TestSupport::readFile(toc), theirs);

    // Read again, the model writes its order on top of their revision.
    store->setTocCachingEnabled(false);
    store->performAndWait([&] {
        notebook->discardTocDataCached();
        notebook->write();
    });
    EXPECT_EQ(hooks.take(),
              (std::vector<std::string>{"before Open Notebook.onetoc2", "after Open Notebook.onetoc2"}));
    EXPECT_NE(TestSupport::readFile(toc), theirs);
}
