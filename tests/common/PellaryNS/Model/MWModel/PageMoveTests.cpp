// Moving and copying pages between sections of a notebook, on copies of
// real sections: levels of moved branches, identities of copies, and a
// failure part way that loses nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionRepair.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"

namespace fs = std::filesystem;
using namespace ModelTest;
namespace ONE = Korvanth::MSONE;

namespace {

struct Book {
    TestSupport::TempDir dir;
    fs::path folder = dir / "Book";
    std::shared_ptr<MWStore> store;
    std::shared_ptr<MWNotebook> notebook;
    // Stores of the fresh reads, kept while their sections are used.
    std::vector<std::shared_ptr<MWStore>> others;

    Book() {
        fs::create_directories(folder);
        for (const auto& [fixture, name] : {std::pair{"onenote/aspose-note-net/Pages/Aspose.one", "A.one"},
                                            std::pair{"onenote/aspose-note-net/Tasks/Aspose.one", "B.one"}}) {
            fs::copy_file(TestSupport::fixture(fixture), folder / name);
            fs::permissions(folder / name, fs::perms::owner_write, fs::perm_options::add);
        }
        store = MWStore::create();
        notebook = store->openNotebookAtPath(folder.string());
    }
    std::shared_ptr<MWSection> section(const std::string& file) {
        auto found = notebook->findSectionByPath((folder / file).string());
        found->readCPP();
        return found;
    }
    // Reads the file afresh, as another program would.
    std::shared_ptr<MWSection> reread(const std::string& file) {
        others.push_back(MWStore::create());
        auto other = others.back()->openNotebookAtPath(folder.string());
        auto found = other->findSectionByPath((folder / file).string());
        found->readCPP();
        return found;
    }
};

struct Outcome {
    bool success = false;
    MWSection::PageList pages;
};

Outcome await(const std::function<void(const MWSection::MoveCompletion&)>& start) {
    auto done = std::make_shared<std::promise<Outcome>>();
    start([done](bool success, const MWSection::PageList& pages) { done->set_value({success, pages}); });
    auto future = done->get_future();
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the move never completed";
        return {};
    }
    return future.get();
}

std::vector<std::string> ids(const MWSection::PageList& pages) {
    std::vector<std::string> result;
    for (const auto& page : pages) result.push_back(page->pageIDStr());
    return result;
}

bool valid(MWSection& section) {
    auto stream = ONE::stream_inp(*section.facade());
    return ONE::validate(*stream);
}

}  // namespace

// A moved branch hangs at the desired level; each subpage keeps its depth
// below the page it belonged to, capped at level 3.
TEST(PageMove, LevelsOfAMovedBranch) {
    Book book;
    auto section = book.section("A.one");
    auto pages = section->pages();
    ASSERT_GE(pages.size(), 4u);
    const std::vector<uint64_t> levels = {1, 2, 3, 1};
    for (size_t i = 0; i < 4; ++i) pages[i]->setLevel(levels[i]);
    const MWSection::PageList branch = {pages[1], pages[2]};

    struct Case {
        int64_t desired;
        uint64_t first, second;
    };
    for (const Case& c : {Case{1, 1, 2}, Case{2, 2, 3}, Case{3, 3, 3}}) {
        SCOPED_TRACE(c.desired);
        const auto map = MWSection::_adjustLevelsForPages(branch, c.desired);
        EXPECT_EQ(map.at(pages[1]), c.first);
        EXPECT_EQ(map.at(pages[2]), c.second);
    }
    // A listed page that does not follow the previous listed page starts a
    // branch of its own.
    const auto apart = MWSection::_adjustLevelsForPages({pages[1], pages[3]}, 2);
    EXPECT_EQ(apart.at(pages[1]), 2u);
    EXPECT_EQ(apart.at(pages[3]), 2u);

    EXPECT_EQ(MWSection::_getIndexAfterPositioningPage(nullptr, pages), 0u);
    EXPECT_EQ(MWSection::_getIndexAfterPositioningPage(pages[1], pages), 2u);
    EXPECT_EQ(MWSection::_getIndexAfterPositioningPage(MWPage::initWithParent(section, KRUUIDex()), pages),
              pages.size());
}

TEST(PageMove, CopyGetsNewIdentitiesAndMoveKeepsItsLink) {
    Book book;
    auto a = book.section("A.one");
    auto b = book.section("B.one");
    const auto aPages = a->pages();
    const size_t bCount = b->pages().size();
    ASSERT_FALSE(aPages.empty());
    const auto original = aPages.front();
    NotificationsController::clear();

    const auto copied =
        await([&](auto done) { b->copyPages({original}, b->pages().back(), 1, false, done); });
    ASSERT_TRUE(copied.success);
    ASSERT_EQ(copied.pages.size(), 1u);
    const auto copy = copied.pages.front();
    EXPECT_EQ(copy->pageID().index(), original->pageID().index());
    EXPECT_FALSE(copy->pageID().sameGuid(original->pageID()));
    EXPECT_NE(copy->hyperlinkEntityGuidStr(), original->hyperlinkEntityGuidStr());
    EXPECT_EQ(copy->name(), original->name());
    // The notice follows the completion on the store thread.
    book.store->performAndWait([] {});
    EXPECT_EQ(NotificationsController::shown(), std::vector<std::string>{"Copy operation successful"});
    {
        auto target = book.reread("B.one");
        ASSERT_EQ(target->pages().size(), bCount + 1);
        EXPECT_EQ(target->pages().back()->pageIDStr(), copy->pageIDStr());
        EXPECT_EQ(ids(book.reread("A.one")->pages()), ids(aPages));
        EXPECT_TRUE(valid(*target));
    }

    const auto moved = await([&](auto done) { b->movePages({aPages.back()}, nullptr, 1, false, done); });
    ASSERT_TRUE(moved.success);
    ASSERT_EQ(moved.pages.size(), 1u);
    EXPECT_EQ(moved.pages.front()->hyperlinkEntityGuidStr(), aPages.back()->hyperlinkEntityGuidStr());
    auto source = book.reread("A.one");
    auto target = book.reread("B.one");
    EXPECT_EQ(source->pages().size(), aPages.size() - 1);
    ASSERT_EQ(target->pages().size(), bCount + 2);
    EXPECT_EQ(target->pages().front()->pageIDStr(), moved.pages.front()->pageIDStr());
    EXPECT_EQ(target->pages().front()->level(), 1u);
    EXPECT_TRUE(valid(*source));
    // The moved page keeps an entity GUID another page of the target shares;
    // each still has its own metadata entry, alike to its own.
    EXPECT_TRUE(valid(*target));
}

// A move that fails part way (its second page is not in the file) leaves
// both files as they were and still completes, with the failure.
TEST(PageMove, FailedTargetLosesNothing) {
    Book book;
    auto a = book.section("A.one");
    auto b = book.section("B.one");
    const auto before = digestFolder(book.folder);
    auto phantom = MWPage::initWithParent(a, KRUUIDex(KRUUID(), 7));
    a->_addPage(phantom);
    MWAlerts::clear();

    const auto outcome = await([&](auto done) {
        b->movePages({a->pages().front(), phantom}, nullptr, 1, false, done);
    });
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(digestFolder(book.folder), before);
    EXPECT_EQ(MWAlerts::shown().size(), 1u);

    // Locked or read-only targets are refused before anything is done.
    b->setIsLocked(true);
    const auto refused =
        await([&](auto done) { b->movePages({a->pages().front()}, nullptr, 1, false, done); });
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(digestFolder(book.folder), before);
}
