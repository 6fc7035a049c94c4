// Tag edits on a page that is not shown, on a copy of a real section with a
// tagged paragraph: each edit is one new revision, and a paragraph that is
// gone is reported.

#include <gtest/gtest.h>

#include <filesystem>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPageSearchIndex.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionRepair.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"

namespace fs = std::filesystem;
namespace ONE = Korvanth::MSONE;
using namespace ModelTest;

namespace {

struct TaggedPage {
    TestSupport::TempDir dir;
    fs::path folder = dir / "Book";
    std::shared_ptr<MWStore> store = MWStore::create();
    std::shared_ptr<MWSection> section;
    std::shared_ptr<MWPage> page;
    std::string paragraph;
    ToolsNS::PageTextIndexTag tag;

    TaggedPage() {
        fs::create_directories(folder);
        fs::copy_file(TestSupport::fixture("onenote/aspose-note-net/Tasks/Aspose.one"), folder / "Tasks.one");
        fs::permissions(folder / "Tasks.one", fs::perms::owner_write, fs::perm_options::add);
        section = store->openNotebookAtPath(folder.string())->sections().at(0);
        section->readCPP();
        for (const auto& candidate : section->pages())
            for (const auto& snippet : indexOf(candidate).regularContentSnippets)
                if (!snippet.tags.empty() && !page) {
                    page = candidate;
                    paragraph = snippet.objectId;
                    tag = snippet.tags.front();
                }
    }
    ToolsNS::OneStoreIndexDataModel indexOf(const std::shared_ptr<MWPage>& which) {
        auto facade = section->facade();
        auto result = MWPageSearchIndex::readInProcess(*facade, which->pageID(), {}, {}, {});
        if (result.error || !result.indexModel) throw std::runtime_error("the page did not index");
        return *result.indexModel;
    }
    // The tag of the paragraph as the file has it now.
    ToolsNS::PageTextIndexTag currentTag() {
        for (const auto& snippet : indexOf(page).regularContentSnippets)
            if (snippet.objectId == paragraph && !snippet.tags.empty()) return snippet.tags.front();
        throw std::runtime_error("the tag is gone");
    }
    Korvanth::UUIDex latestRevision() {
        return section->facade()->GetPageLatestRevisionID(page->pageID().copyXX());
    }
    // Edits are queued on the store thread; this waits for those queued so far.
    void settle() {
        store->performAndWait([] {});
    }
};

}  // namespace

TEST(PageTags, ToggleTwiceRestoresTheTagWithTwoRevisions) {
    TaggedPage t;
    ASSERT_TRUE(t.page) << "no tagged paragraph in the fixture";
    const auto before = t.currentTag();
    const auto first = t.latestRevision();
    // The label matches whatever its letter case.
    std::string shouted = t.tag.tagLabel;
    for (auto& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const MWPage::TagShape shape{t.tag.tagShapeIndex, shouted};

    t.page->toggleTag(shape, t.paragraph);
    t.settle();
    const auto second = t.latestRevision();
    EXPECT_NE(second, first);
    EXPECT_NE(t.currentTag().isCompleted, before.isCompleted);
    EXPECT_TRUE(ONE::validate(*ONE::stream_inp(*t.section->facade())));

    t.page->toggleTag(shape, t.paragraph);
    t.settle();
    EXPECT_NE(t.latestRevision(), second);
    const auto after = t.currentTag();
    EXPECT_EQ(after.isCompleted, before.isCompleted);
    EXPECT_EQ(after.isCheckable, before.isCheckable);
    EXPECT_EQ(after.tagShapeIndex, before.tagShapeIndex);
    EXPECT_EQ(after.tagLabel, before.tagLabel);
    // The section's copy of the page's metadata still agrees with the page.
    EXPECT_TRUE(ONE::validate(*ONE::stream_inp(*t.section->facade())));

    // Another shape with the same label matches nothing: no revision.
    const auto third = t.latestRevision();
    t.page->toggleTag({t.tag.tagShapeIndex + 1, t.tag.tagLabel}, t.paragraph);
    t.settle();
    EXPECT_EQ(t.latestRevision(), third);
}

TEST(PageTags, MissingParagraphIsReportedAndNothingIsWritten) {
    TaggedPage t;
    ASSERT_TRUE(t.page);
    const auto before = digestFolder(t.folder);
    MWAlerts::clear();
    t.page->toggleTag({t.tag.tagShapeIndex, "To Do"}, KRUUIDex(KRUUID(), 5).toString());
    t.settle();
    const auto alerts = MWAlerts::shown();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Cannot update tag.");
    EXPECT_EQ(alerts[0].message, "Tag 'To Do' in page '" + t.page->displayName() +
                                     "' is not found. Please, wait some time and try again.");
    // Arguments of the wrong shape do nothing at all.
    t.page->removeTags({{t.tag.tagShapeIndex, t.tag.tagLabel}}, {});
    t.page->replaceTags({{1, "a"}}, {{2, "b"}, {3, "c"}}, {t.paragraph});
    t.settle();
    EXPECT_EQ(digestFolder(t.folder), before);
}

TEST(PageTags, RemoveTakesTheFirstMatchingTagOut) {
    TaggedPage t;
    ASSERT_TRUE(t.page);
    t.page->removeTags({{t.tag.tagShapeIndex, t.tag.tagLabel}}, {t.paragraph});
    t.settle();
    for (const auto& snippet : t.indexOf(t.page).regularContentSnippets) {
        if (snippet.objectId == t.paragraph) {
            EXPECT_TRUE(snippet.tags.empty());
        }
    }
}
