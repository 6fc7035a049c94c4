// What the section and page tell the recent-pages list and the page
// defaults, on a copy of a real section: pages read, saved and deleted, and
// the defaults a new page is given, written into its file.

#include <gtest/gtest.h>

#include <filesystem>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWRecents.h"

namespace fs = std::filesystem;
using namespace ModelTest;

namespace {

struct Book {
    TestSupport::TempDir dir;
    fs::path folder = dir / "Book";
    std::shared_ptr<MWStore> store;
    std::shared_ptr<MWSection> section;

    Book() {
        fs::create_directories(folder);
        fs::copy_file(TestSupport::fixture("onenote/aspose-note-net/Pages/Aspose.one"), folder / "Pages.one");
        fs::permissions(folder / "Pages.one", fs::perms::owner_write, fs::perm_options::add);
        open();
    }
    void open() {
        store = MWStore::create();
        section = store->openNotebookAtPath(folder.string())->sections().at(0);
    }
};

std::vector<std::string> pathsOf(RecentsManager::Kind kind) {
    std::vector<std::string> paths;
    for (const auto& entry : RecentsManager::shared().entries())
        if (entry.kind == kind) paths.push_back(entry.pagePath);
    return paths;
}

// Leaves the shared stand-ins as it found them.
struct CleanNeighbours {
    CleanNeighbours() { clear(); }
    ~CleanNeighbours() { clear(); }
    static void clear() {
        RecentsManager::shared().clear();
        DefaultPagePropertiesManager::shared().clear();
    }
};

}  // namespace

TEST(PageRecents, ReadSavedAndDeletedPagesAreReported) {
    CleanNeighbours clean;
    Book book;
    // Whatever the opening read is done; the list is then read once more.
    book.section->readCPP();
    book.store->performAndWait([] {});
    RecentsManager::shared().clear();
    const uint64_t refreshes = RecentPagesSearchProvider::shared().refreshCount();
    book.section->updateLastRevToUndefined();
    book.section->readCPP();
    const auto pages = book.section->pages();
    ASSERT_FALSE(pages.empty());
    std::vector<std::string> expected;
    for (const auto& page : pages) expected.push_back(page->pagePath());
    EXPECT_EQ(pathsOf(RecentsManager::Kind::Read), expected);
    EXPECT_TRUE(pathsOf(RecentsManager::Kind::Saved).empty());
    EXPECT_EQ(RecentPagesSearchProvider::shared().refreshCount(), refreshes + 1);

    // A new page is saved once its first content is gathered, and is given
    // the defaults.
    MWSection::PagePtr created;
    book.section->createPageWithName("Fresh", [&](const MWSection::PagePtr& page) { created = page; });
    ASSERT_TRUE(created);
    EXPECT_EQ(pathsOf(RecentsManager::Kind::Saved), std::vector<std::string>{created->pagePath()});
    EXPECT_EQ(DefaultPagePropertiesManager::shared().appliedPages(),
              std::vector<std::string>{created->pagePath()});

    // A deleted page leaves the list; the others stay where they were.
    std::optional<bool> deleted;
    book.section->deletePages({pages[0]}, [&](bool ok) { deleted = ok; });
    book.store->performAndWait([] {});
    ASSERT_TRUE(deleted && *deleted);
    EXPECT_EQ(pathsOf(RecentsManager::Kind::Removed), std::vector<std::string>{pages[0]->pagePath()});
}

TEST(PageRecents, ANewPageIsWrittenWithTheStoredDefaults) {
    CleanNeighbours clean;
    Book book;
    book.section->readCPP();
    DefaultPagePropertiesManager::Defaults defaults;
    defaults.color = 0x00C0E0FFu;
    DefaultPagePropertiesManager::shared().setDefaults(defaults);

    MWSection::PagePtr created;
    book.section->createPageWithName("Coloured", [&](const MWSection::PagePtr& page) { created = page; });
    ASSERT_TRUE(created);
    const KRUUIDex id = created->pageID();

    // Read back from the file by a store of its own.
    book.open();
    book.section->readCPP();
    MWSection::PagePtr reread;
    for (const auto& page : book.section->pages())
        if (page->pageID() == id) reread = page;
    ASSERT_TRUE(reread);
    reread->loadPageProperties();
    EXPECT_EQ(reread->pageKRColor, 0x00C0E0FFu);

    // Without stored defaults a new page keeps what it was made with.
    DefaultPagePropertiesManager::shared().clear();
    MWSection::PagePtr plain;
    book.section->createPageWithName("Plain", [&](const MWSection::PagePtr& page) { plain = page; });
    ASSERT_TRUE(plain);
    plain->loadPageProperties();
    EXPECT_NE(plain->pageKRColor, 0x00C0E0FFu);
}
