#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "../../../../shared/MS/ONE/support/OneDump.h"
#include "StoreFixtures.h"
#include "TestSupport.h"
#include "common/PellaryNS/Export+Import/Export/MWFormatFileManager.h"
#include "common/PellaryNS/Export+Import/Export/MWNotebookExporter.h"
#include "common/pellvoir/Facade.h"
#include "platform/MainQueue.h"
#include "shared/UtilsNS/FileSystem/KRDirMonitoringFileManager.h"
#include "shared/UtilsNS/MWPathConst.h"

namespace fs = std::filesystem;
using Korvanth::String;

namespace {

String text(const fs::path& p) {
    return String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(p.string()));
}

// Page titles and paragraphs of a section of either format.
std::string pagesOf(const fs::path& path) {
    std::ostringstream out;
    if (path.extension() == ".pyldoc") {
        Korvanth::Pellvoir::Facade facade(nullptr, text(path), nullptr);
        OMTest::dumpFacade(facade, out);
    } else {
        Korvanth::MSONE::Facade facade(text(path), nullptr);
        OMTest::dumpFacade(facade, out);
    }
    return out.str();
}

// Every item below `root`, less what lies inside attachment folders.
std::set<std::string> items(const fs::path& root) {
    std::set<std::string> result;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).generic_string();
        if (name.find("__files/") == std::string::npos) result.insert(name);
    }
    return result;
}

class Notebook : public MWExportableNotebook {
public:
    Notebook(const fs::path& folder, MWFormatPtr format)
        : fm_(KRDirMonitoringFileManager::newWithMonitoredPath(folder.string())),
          format_(std::move(format)) {}
    std::shared_ptr<KRDirMonitoringFileManager> fileManager() const override {
        if (onOpen) onOpen();
        return fm_;
    }
    MWFormatPtr format() const override { return format_; }
    std::function<void()> onOpen;

private:
    std::shared_ptr<KRDirMonitoringFileManager> fm_;
    MWFormatPtr format_;
};

const char* kSection =
    "onenote/apache-tika/test-tika-3970-dupetext.one";  // has files too large for the store
const char* kSmallSection = "onenote/apache-tika/testOneNote.one";
const char* kToc = "onenote/aspose-note-net/Loading-and-Saving/Open Notebook.onetoc2";

// Stages under the test's own temporary folder; results on a main queue the
// test drains.
class ExportTest : public ::testing::Test {
protected:
    ExportTest() {
        if (const char* old = std::getenv("TMPDIR")) oldTemp_ = old;
        fs::create_directories(dir / "tmp");
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        MWPathConst::resetForTesting();
        Platform::MainQueue::install(queue);
        fs::create_directories(source / "Group");
        put(kSection, "Notes.one");
        put(kToc, "T.onetoc2");
        put(kSmallSection, "Group/Inner.one");
        TestSupport::writeFile(source / "picture.png", {1, 2, 3});
    }
    ~ExportTest() override {
        Platform::MainQueue::install(nullptr);
        if (oldTemp_) {
            ::setenv("TMPDIR", oldTemp_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        MWPathConst::resetForTesting();
    }
    void put(const char* fixture, const std::string& name) {
        fs::copy_file(TestSupport::fixture(fixture), source / name);
    }
    // No stage is left of any operation.
    void expectNoStage() {
        const fs::path ops = fs::path(MWPathConst::toSessionStage()) / "FileOps";
        if (!fs::exists(ops)) return;
        for (const auto& entry : fs::recursive_directory_iterator(ops))
            EXPECT_TRUE(entry.is_directory() && fs::is_empty(entry.path())) << entry.path();
    }
    MWExportResult run(const std::shared_ptr<Notebook>& notebook, const fs::path& target,
                       const MWFormatPtr& format) {
        std::optional<MWExportResult> outcome;
        auto operation = exporter->exportNotebook_ToPath_WithFormat_AndHandleResult(
            notebook, target.string(), format, [&outcome](const MWExportResult& r) { outcome = r; });
        EXPECT_TRUE(operation);
        if (!operation) return {};
        operation->start();
        EXPECT_FALSE(outcome) << "the result waits for the main thread";
        queue->drain();
        EXPECT_TRUE(outcome);
        return outcome.value_or(MWExportResult{});
    }

    TestSupport::TempDir dir;
    fs::path source = dir / "Source";
    std::shared_ptr<Platform::ManualMainQueue> queue = std::make_shared<Platform::ManualMainQueue>();
    std::shared_ptr<MWNotebookExporter> exporter = MWNotebookExporter::newWithNotebooks({});

private:
    std::optional<std::string> oldTemp_;
};

TEST_F(ExportTest, TheNotebookOwnFormatHasNothingToConvert) {
    auto notebook = std::make_shared<Notebook>(source, MWOneNote::Format());
    std::optional<MWExportResult> outcome;
    auto operation = exporter->exportNotebook_ToPath_WithFormat_AndHandleResult(
        notebook, (dir / "Out").string(), MWOneNote::Format(),
        [&outcome](const MWExportResult& r) { outcome = r; });
    EXPECT_FALSE(operation);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, MWExportResult::Status::NothingToConvert);
    EXPECT_FALSE(fs::exists(dir / "Out"));
}

TEST_F(ExportTest, ExportsIntoTheOtherFormatAndBack) {
    const std::string notes = pagesOf(source / "Notes.one");
    const auto before = items(source);
    auto notebook = std::make_shared<Notebook>(source, MWOneNote::Format());
    const auto result = run(notebook, dir / "Out", MWPellary::Format());
    ASSERT_EQ(result.status, MWExportResult::Status::Exported);
    // Only what the container format takes; the picture stays behind.
    EXPECT_EQ(items(dir / "Out"), (std::set<std::string>{"Group", "Group/Inner.pyldoc", "Notes.pyldoc",
                                                         "Notes.pyldoc__files", "T.pyltoc"}));
    EXPECT_EQ(pagesOf(dir / "Out" / "Notes.pyldoc"), notes);
    EXPECT_EQ(items(source), before);
    expectNoStage();

    // The container notebook goes back to OneNote whatever other format is asked for.
    auto container = std::make_shared<Notebook>(dir / "Out", MWPellary::Format());
    const auto back = run(container, dir / "Back", nullptr);
    ASSERT_EQ(back.status, MWExportResult::Status::Exported);
    EXPECT_EQ(items(dir / "Back"),
              (std::set<std::string>{"Group", "Group/Inner.one", "Notes.one", "T.onetoc2"}));
    EXPECT_EQ(pagesOf(dir / "Back" / "Notes.one"), notes);
    expectNoStage();
}

TEST_F(ExportTest, CancellationStopsAtTheFirstConversionStep) {
    auto notebook = std::make_shared<Notebook>(source, MWOneNote::Format());
    std::optional<MWExportResult> outcome;
    auto operation = exporter->exportNotebook_ToPath_WithFormat_AndHandleResult(
        notebook, (dir / "Out").string(), MWPellary::Format(),
        [&outcome](const MWExportResult& r) { outcome = r; });
    ASSERT_TRUE(operation);
    // Cancelled once it runs, while the notebook is being staged.
    notebook->onOpen = [&operation] { operation->cancel(); };
    operation->start();
    queue->drain();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, MWExportResult::Status::Failed);
    EXPECT_THROW(std::rethrow_exception(outcome->error), MWExportCancelledException);
    EXPECT_TRUE(fs::is_empty(dir / "Out"));
    expectNoStage();
}

// An export never replaces what is already in the target folder.
TEST_F(ExportTest, ATargetThatExistsIsRefusedBeforeAnythingMoves) {
    fs::create_directories(dir / "Out");
    TestSupport::writeFile(dir / "Out" / "T.pyltoc", {9, 9});
    auto notebook = std::make_shared<Notebook>(source, MWOneNote::Format());
    const auto result = run(notebook, dir / "Out", MWPellary::Format());
    ASSERT_EQ(result.status, MWExportResult::Status::Failed);
    EXPECT_THROW(std::rethrow_exception(result.error), KRException);
    EXPECT_EQ(items(dir / "Out"), std::set<std::string>{"T.pyltoc"});
    EXPECT_EQ(TestSupport::readFile(dir / "Out" / "T.pyltoc"), (std::vector<unsigned char>{9, 9}));
    expectNoStage();
}

TEST_F(ExportTest, FormatFileManagerConvertsSectionsItCopiesAndMoves) {
    auto oneFM = KRDirMonitoringFileManager::newWithMonitoredPath(source.string());
    fs::create_directories(dir / "Container");
    fs::create_directories(dir / "Other");
    auto containerFM = KRDirMonitoringFileManager::newWithMonitoredPath((dir / "Container").string());
    auto otherFM = KRDirMonitoringFileManager::newWithMonitoredPath((dir / "Other").string());
    const std::string notes = pagesOf(source / "Notes.one");
    std::error_code error;

    auto toContainer = MWFormatFileManager::newWithSource_AndTarget(oneFM, MWOneNote::Format(), containerFM,
                                                                    MWPellary::Format());
    ASSERT_TRUE(toContainer->copyItemAtPath_toPath((source / "Notes.one").string(),
                                                   (dir / "Container" / "Notes.pyldoc").string(), error));
    EXPECT_TRUE(fs::exists(source / "Notes.one"));
    EXPECT_EQ(items(dir / "Container"), (std::set<std::string>{"Notes.pyldoc", "Notes.pyldoc__files"}));
    EXPECT_EQ(pagesOf(dir / "Container" / "Notes.pyldoc"), notes);
    expectNoStage();

    auto toOneNote = MWFormatFileManager::newWithSource_AndTarget(containerFM, MWPellary::Format(), otherFM,
                                                                  MWOneNote::Format());
    ASSERT_TRUE(toOneNote->moveItemAtPath_toPath((dir / "Container" / "Notes.pyldoc").string(),
                                                 (dir / "Other" / "Notes.one").string(), error));
    EXPECT_TRUE(fs::is_empty(dir / "Container"));
    EXPECT_EQ(items(dir / "Other"), std::set<std::string>{"Notes.one"});
    EXPECT_EQ(pagesOf(dir / "Other" / "Notes.one"), notes);
    expectNoStage();

    // Within one manager: a plain move.
    auto same = MWFormatFileManager::newWithSource_AndTarget(otherFM, MWOneNote::Format(), otherFM,
                                                             MWOneNote::Format());
    ASSERT_TRUE(same->moveItemAtPath_toPath((dir / "Other" / "Notes.one").string(),
                                            (dir / "Other" / "Moved.one").string(), error));
    EXPECT_EQ(items(dir / "Other"), std::set<std::string>{"Moved.one"});

    // A conversion that fails leaves the source where it was.
    auto damaged = TestSupport::readFile(source / "Group" / "Inner.one");
    damaged.resize(damaged.size() / 2);
    TestSupport::writeFile(source / "Broken.one", damaged);
    EXPECT_ANY_THROW(toContainer->moveItemAtPath_toPath(
        (source / "Broken.one").string(), (dir / "Container" / "Broken.pyldoc").string(), error));
    EXPECT_TRUE(fs::exists(source / "Broken.one"));
    EXPECT_TRUE(fs::is_empty(dir / "Container"));
    expectNoStage();
}

}  // namespace
