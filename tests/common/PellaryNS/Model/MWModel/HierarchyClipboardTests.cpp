// The clipboard of the notebook tree and the page list: one kind of content
// at a time, the cut/copy flag kept apart from the content, and pages of a
// locked section never offered for pasting.

#include <gtest/gtest.h>

#include "ProtocolFakes.h"
#include "common/PellaryNS/Model/MWModel/MWHierarchyClipboard/MWHierarchyClipboard.h"

using namespace ModelTest;

TEST(HierarchyClipboard, StartsEmptyAndIsOneForTheProcess) {
    MWHierarchyClipboard clipboard;
    EXPECT_EQ(clipboard.clipboardOperation(), MWHierarchyClipboard::None);
    EXPECT_FALSE(clipboard.hasSection());
    EXPECT_FALSE(clipboard.hasSectionGroup());
    EXPECT_FALSE(clipboard.hasPages());
    EXPECT_EQ(clipboard.page(), nullptr);
    EXPECT_EQ(&MWHierarchyClipboard::defaultClipboard(), &MWHierarchyClipboard::defaultClipboard());
}

TEST(HierarchyClipboard, EachContentReplacesTheOtherKinds) {
    MWHierarchyClipboard clipboard;
    auto section = std::make_shared<FakeSection>();
    auto page = std::make_shared<FakePage>(section);

    clipboard.setSection(section);
    clipboard.setClipboardOperation(MWHierarchyClipboard::Copy);
    EXPECT_TRUE(clipboard.hasSection());
    clipboard.setPage(page);
    EXPECT_FALSE(clipboard.hasSection());
    EXPECT_EQ(clipboard.section(), nullptr);
    EXPECT_EQ(clipboard.page(), page);
    EXPECT_TRUE(clipboard.hasPages());
    // Changing the content leaves the flag to the caller.
    EXPECT_EQ(clipboard.clipboardOperation(), MWHierarchyClipboard::Copy);

    clipboard.setSection(section);
    EXPECT_TRUE(clipboard.pages().empty());
    EXPECT_FALSE(clipboard.hasPages());

    // A missing page is no content.
    clipboard.setPage(nullptr);
    EXPECT_FALSE(clipboard.hasSection());
    EXPECT_FALSE(clipboard.hasPages());
    EXPECT_EQ(clipboard.page(), nullptr);
}

TEST(HierarchyClipboard, PagesOfALockedSectionAreNotOffered) {
    auto open = std::make_shared<FakeSection>(false);
    auto locked = std::make_shared<FakeSection>(true);
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<PageModelBase>> pages;
        bool hasPages;
    } cases[] = {
        {"empty list", {}, false},
        {"open section", {std::make_shared<FakePage>(open), std::make_shared<FakePage>(open)}, true},
        {"one locked among open",
         {std::make_shared<FakePage>(open), std::make_shared<FakePage>(locked)},
         false},
        {"page without section", {std::make_shared<FakePage>(nullptr)}, true},
    };
    for (auto& c : cases) {
        MWHierarchyClipboard clipboard;
        clipboard.setPages(c.pages);
        EXPECT_EQ(clipboard.hasPages(), c.hasPages) << c.what;
    }
    // The state is asked when pasting, not fixed when copying.
    MWHierarchyClipboard clipboard;
    auto later = std::make_shared<FakeSection>(false);
    clipboard.setPage(std::make_shared<FakePage>(later));
    EXPECT_TRUE(clipboard.hasPages());
    later->setLocked(true);
    EXPECT_FALSE(clipboard.hasPages());
}

TEST(HierarchyClipboard, ClearKeepsTheOperation) {
    MWHierarchyClipboard clipboard;
    clipboard.setPages({std::make_shared<FakePage>(std::make_shared<FakeSection>())});
    clipboard.setClipboardOperation(MWHierarchyClipboard::Cut);
    clipboard.clear();
    EXPECT_EQ(clipboard.clipboardOperation(), MWHierarchyClipboard::Cut);
    EXPECT_FALSE(clipboard.hasSection());
    EXPECT_FALSE(clipboard.hasSectionGroup());
    EXPECT_FALSE(clipboard.hasPages());
    EXPECT_EQ(clipboard.page(), nullptr);
}
