// The section and page of the notebook model through the protocols the
// application's features hold, on copies of real sections: what the
// protocol objects list and change is what the section itself has.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "ModelTestSupport.h"
#include "ProtocolFakes.h"
#include "common/PellaryNS/Model/MWModel/MWHierarchyClipboard/MWHierarchyClipboard.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPageModel.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSectionModel.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroupModel/MWSectionGroupModel.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"

namespace fs = std::filesystem;
using namespace ModelTest;

namespace {

const char* const kSubpages = "onenote/aspose-note-net/Pages/Aspose.one";

struct Opened {
    TestSupport::TempDir dir;
    fs::path file;
    std::shared_ptr<MWStore> store;
    std::shared_ptr<MWNotebook> notebook;
    std::shared_ptr<MWSection> section;

    explicit Opened(const char* fixture = kSubpages) {
        const fs::path book = dir / "Book";
        fs::create_directories(book);
        file = book / "Pages.one";
        fs::copy_file(TestSupport::fixture(fixture), file);
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
        store = MWStore::create();
        notebook = store->openNotebookAtPath(book.string());
        section = notebook->sections().at(0);
        section->readCPP();
    }
};

std::string listing(const SectionModelBase::PageList& pages) {
    std::string text;
    for (const auto& page : pages) text += std::to_string(page->level()) + " " + page->name() + "\n";
    return text;
}

std::string listing(const MWSection& section) {
    std::string text;
    for (const auto& page : section.pages())
        text += std::to_string(page->level()) + " " + page->name() + "\n";
    return text;
}

}  // namespace

TEST(SectionModelProtocol, PagesAndParentsAreTheModelsOwn) {
    Opened opened;
    auto section = MWSectionGroupModel::sectionOf(opened.section);
    ASSERT_TRUE(section);
    EXPECT_EQ(section->oneNoteObject(), opened.section);
    EXPECT_EQ(section->auxId(), opened.section->fileIdentityGuid().osgstring());
    EXPECT_EQ(section->shortDisplayPathWithSeparator(" > "), opened.notebook->name() + " > Pages");

    const auto pages = section->pages();
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(listing(pages), listing(*opened.section));
    for (const auto& page : pages) {
        EXPECT_EQ(page->parentSection()->oneNoteObject(), opened.section);
        EXPECT_EQ(page->parentNotebook()->oneNoteObject(), opened.notebook);
    }
    EXPECT_EQ(section->parentNotebook()->oneNoteObject(), opened.notebook);

    // The group lists the section's pages through the same protocol.
    const auto all = MWSectionGroupModel::of(opened.notebook)->allPages();
    EXPECT_EQ(listing(all), listing(*opened.section));

    // The clipboard keeps them as they are and sees a lock of the section.
    auto& clipboard = MWHierarchyClipboard::defaultClipboard();
    clipboard.setPages(pages);
    EXPECT_TRUE(clipboard.hasPages());
    opened.section->setIsLocked(true);
    EXPECT_FALSE(clipboard.hasPages());
    opened.section->setIsLocked(false);
    clipboard.setPages({});
}

TEST(SectionModelProtocol, PageListChangesGoToTheSection) {
    Opened opened;
    auto section = MWSectionModel::of(opened.section);
    const size_t before = opened.section->pages().size();

    // Index -1 appends.
    SectionModelBase::PagePtr created;
    section->createPageWithName("Appended", -1, [&](SectionModelBase::PagePtr page) { created = page; });
    ASSERT_TRUE(created);
    EXPECT_EQ(opened.section->pages().back(), created->oneNoteObject());
    EXPECT_EQ(created->level(), 1);

    // A name given with the indent reset is not used.
    SectionModelBase::PagePtr unnamed;
    section->createPageWithNameResetIndent("Ignored", -1, true,
                                           [&](SectionModelBase::PagePtr page) { unnamed = page; });
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->name(), "");
    ASSERT_EQ(opened.section->pages().size(), before + 2);

    // Objects of another model in the list are passed over.
    auto stranger = std::make_shared<FakePage>(nullptr);
    std::optional<bool> deleted;
    section->deletePages({created, stranger, unnamed}, [&](bool ok) { deleted = ok; });
    opened.store->performAndWait([] {});
    ASSERT_TRUE(deleted.has_value());
    EXPECT_TRUE(*deleted);
    EXPECT_EQ(opened.section->pages().size(), before);

    // Levels set through the page protocol; a negative level is refused.
    auto second = section->pages().at(1);
    const int64_t level = second->level();
    second->setLevel(-1);
    EXPECT_EQ(second->level(), level);

    section->setShouldSkipPageReload(true);
    EXPECT_TRUE(opened.section->userInfo().count("SkipPageReload"));
    section->setShouldSkipPageReload(false);
    EXPECT_FALSE(section->shouldSkipPageReload());
}

TEST(SectionModelProtocol, ChangingThePasswordNeedsTheOldOne) {
    Opened opened;
    auto section = MWSectionModel::of(opened.section);
    ASSERT_TRUE(section->setPassword("first"));
    const auto protectedBytes = TestSupport::readFile(opened.file);

    EXPECT_FALSE(section->changePassword("wrong", "second", false));
    EXPECT_EQ(TestSupport::readFile(opened.file), protectedBytes);
    EXPECT_TRUE(section->verifyPassword("first"));

    EXPECT_TRUE(section->changePassword("first", "second", false));
    EXPECT_FALSE(section->verifyPassword("first"));
    EXPECT_TRUE(section->verifyPassword("second"));
    EXPECT_TRUE(section->removePassword());
    EXPECT_FALSE(section->isEncrypted());
}

// Saving through the protocol takes a name changed in the model to the file.
TEST(SectionModelProtocol, SaveRenamesTheFileAfterANameChange) {
    Opened opened;
    auto section = MWSectionModel::of(opened.section);
    section->renameTo("Plans");
    auto done = std::make_shared<std::promise<void>>();
    section->saveWithCompletionHandler([done] { done->set_value(); });
    ASSERT_EQ(done->get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    opened.store->performAndWait([] {});
    const fs::path renamed = opened.file.parent_path() / "Plans.one";
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_FALSE(fs::exists(opened.file));
    EXPECT_EQ(opened.section->path(), renamed.string());
    EXPECT_EQ(section->name(), "Plans");

    // Without a change of name nothing moves, and the handler still runs.
    auto again = std::make_shared<std::promise<void>>();
    section->saveWithCompletionHandler([again] { again->set_value(); });
    ASSERT_EQ(again->get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(fs::exists(renamed));
}
