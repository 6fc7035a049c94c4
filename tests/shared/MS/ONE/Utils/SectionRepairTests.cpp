// Section validation and repair on real sections: every native fixture
// passes; a page taken out of its page series without being marked deleted
// fails, and the repaired copy has it back at the end of the last page
// series under fresh identifiers; re-keyed sections still give their
// attached files.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "../../ONESTORE/Utils/MergeSupport.h"
#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"
#include "shared/MS/ONE/ComplexTypes/SectionNode.h"
#include "shared/MS/ONE/Utils/SectionIds.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONE/Utils/SectionRepair.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+Embedded.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"

namespace {

using namespace Korvanth;
namespace ONE = Korvanth::MSONE;
namespace STORE = Korvanth::MSONESTORE;
namespace fs = std::filesystem;

const char* const kSection = "onenote/aspose-note-net/Pages/Aspose.one";
const char* const kAttachments = "onenote/interop-testsuites/Resources/OneWithFileData.one";

// Takes the page out of the page series that lists it, leaving its own
// metadata as it is, and saves the series as a new revision.
void unlistPage(const fs::path& path, const UUIDex& page) {
    auto store = TestSupport::openStore(path, true);
    const UUIDex root = STORE::root_osid(*store);
    const ONE::ObjectMap alive = STORE::objects_alive(*store);
    auto stored = ONE::find_page_series_oso(alive, page, nullptr);
    ASSERT_TRUE(stored);
    const UUIDex metaId = ONE::find_page_metadata_id(*stored, page, alive);
    ASSERT_NE(metaId, UUIDex::Empty());
    ONE::BoundNode<ONE::JcidPageSeriesNode> series(ONE::create_as<ONE::JcidPageSeriesNode>(stored), alive);
    ASSERT_TRUE(series);
    ASSERT_TRUE(series->DeleteChild(metaId));
    MergeSupport::save(*store, root, {series->GetObjectSpaceObject()});
}

std::set<UUID> guidsOf(const std::vector<UUIDex>& ids) {
    std::set<UUID> result;
    for (const auto& id : ids) result.insert(id.ID());
    return result;
}

}  // namespace

TEST(SectionValidate, EveryNativeFixtureValidates) {
    std::vector<std::string> failing;
    int sections = 0;
    for (const auto& path : TestSupport::nativeStores()) {
        auto store = TestSupport::openStore(path);
        // The protected section cannot be read without its password.
        if (path.filename() == "Encryption.one") continue;
        if (store->is_section()) ++sections;
        if (!ONE::validate(*store)) failing.push_back(path.generic_string());
    }
    EXPECT_GT(sections, 20);
    // In these three sections the section's copy of one page's metadata
    // carries a property (0x1C0035CD) that the page's own metadata lacks:
    // the copies disagree, and the repair below mends it.
    const std::vector<std::string> known = {"test-tika-3970-dupetext.one", "test-tika-4303-Chinese-notes.one",
                                            "testOneNoteNonAscii.one"};
    std::vector<std::string> names;
    for (const auto& path : failing) names.push_back(fs::path(path).filename().string());
    EXPECT_EQ(names, known) << ::testing::PrintToString(failing);
}

TEST(SectionRepair, DisagreeingMetadataCopyIsMended) {
    TestSupport::TempDir dir;
    const fs::path repaired = dir / "repaired.one";
    ONE::RepairReport report;
    {
        auto src =
            TestSupport::openStore(TestSupport::fixture("onenote/apache-tika/testOneNoteNonAscii.one"));
        EXPECT_TRUE(ONE::_validate_page_metadata_ids(*src));
        EXPECT_FALSE(ONE::_validate_page_metadata(*src));
        auto dst = TestSupport::openStore(repaired, true);
        report = ONE::fix(*src, *dst);
    }
    ASSERT_EQ(report.entries.size(), 1u) << report.toString();
    EXPECT_EQ(report.entries[0].step, "metadata");
    EXPECT_TRUE(report.entries[0].fixed);
    EXPECT_TRUE(ONE::validate(*TestSupport::openStore(repaired)));

    // The same mended in place, as a new revision of the section.
    const fs::path copy = TestSupport::copyInto(
        dir, TestSupport::fixture("onenote/apache-tika/testOneNoteNonAscii.one"), "copy.one");
    {
        auto store = TestSupport::openStore(copy, true);
        ONE::_fix_page_metadata(*store);
    }
    EXPECT_TRUE(ONE::validate(*TestSupport::openStore(copy)));
}

TEST(SectionRepair, StaleCachedTitlesFollowThePage) {
    auto store = TestSupport::openStore(TestSupport::fixture(kSection));
    const auto listed = ONE::pages(*store);
    ASSERT_FALSE(listed.empty());
    const UUIDex page = listed[0].id;
    ASSERT_FALSE(listed[0].title.empty());
    const String stale(L"stale title");
    // Both cached copies of the title say something the page does not show.
    ONE::ObjectMap pageObjects = STORE::objects_all(*store, page);
    auto own = ONE::create_as<ONE::JcidPageMetaData>(STORE::find(ONE::kPageMetaDataIndex, pageObjects));
    ASSERT_TRUE(own);
    own->SetCachedTitleString(stale);
    auto ownStored = own->GetObjectSpaceObject();
    pageObjects[ownStored->GetOID()] = ownStored;
    ONE::ObjectMap sectionAll = STORE::objects_all(*store);
    auto copy = ONE::find_page_metadata(sectionAll, page);
    ASSERT_TRUE(copy);
    copy->SetCachedTitleString(stale);
    auto copyStored = copy->GetObjectSpaceObject();
    sectionAll[copyStored->GetOID()] = copyStored;

    ONE::ObjectsVector fixedSection, fixedPage;
    ONE::_fix_page_title(page, sectionAll, pageObjects, fixedSection, fixedPage);
    auto titleOf = [](const ONE::ObjectsVector& objects) {
        auto meta = ONE::create_as<ONE::JcidPageMetaData>(STORE::find(ONE::kPageMetaDataIndex, objects));
        return meta ? meta->GetCachedTitleString() : String(L"(none)");
    };
    EXPECT_EQ(titleOf(fixedPage), listed[0].title);
    ASSERT_EQ(fixedSection.size(), 1u);
    EXPECT_EQ(fixedSection[0]->GetOID(), copyStored->GetOID());
    EXPECT_EQ(titleOf(fixedSection), listed[0].title);

    // In step already: nothing to write.
    fixedSection.clear();
    fixedPage.clear();
    ONE::_fix_page_title(page, STORE::objects_all(*store), STORE::objects_all(*store, page), fixedSection,
                         fixedPage);
    EXPECT_TRUE(fixedSection.empty());
    EXPECT_TRUE(fixedPage.empty());
}

TEST(SectionRepair, UnlistedPageFailsAndComesBackAtTheEnd) {
    TestSupport::TempDir dir;
    const fs::path damaged = TestSupport::copyInto(dir, TestSupport::fixture(kSection), "damaged.one");
    std::vector<ONE::aPage> before;
    {
        auto store = TestSupport::openStore(damaged);
        ASSERT_TRUE(ONE::validate(*store));
        before = ONE::pages(*store);
    }
    ASSERT_GE(before.size(), 3u);
    const ONE::aPage removed = before[1];
    unlistPage(damaged, removed.id);

    std::vector<UUIDex> srcOsids;
    {
        auto store = TestSupport::openStore(damaged);
        EXPECT_EQ(ONE::pages(*store).size(), before.size() - 1);
        EXPECT_TRUE(ONE::_validate_page_metadata_ids(*store));
        EXPECT_FALSE(ONE::_validate_improperly_deleted_pages(*store));
        EXPECT_FALSE(ONE::validate(*store));
        srcOsids = STORE::copy_osids(*store);
    }

    const fs::path repaired = dir / "repaired.one";
    ONE::RepairReport report;
    {
        auto src = TestSupport::openStore(damaged);
        auto dst = TestSupport::openStore(repaired, true);
        report = ONE::fix(*src, *dst);
    }
    EXPECT_FALSE(report.failed()) << report.toString();
    const bool restoredReported =
        std::any_of(report.entries.begin(), report.entries.end(),
                    [](const auto& entry) { return entry.step == "restore" && entry.fixed; });
    EXPECT_TRUE(restoredReported) << report.toString();

    auto store = TestSupport::openStore(repaired);
    EXPECT_TRUE(ONE::validate(*store));
    const auto after = ONE::pages(*store);
    ASSERT_EQ(after.size(), before.size());
    // The other pages keep their order, title and level; the page that was
    // taken out comes last, with its old title and level.
    std::vector<ONE::aPage> expected = before;
    expected.erase(expected.begin() + 1);
    expected.push_back(removed);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].title, expected[i].title) << i;
        EXPECT_EQ(after[i].level, expected[i].level) << i;
    }
    // Fresh object-space identifiers everywhere, the same number of them.
    const auto dstOsids = STORE::copy_osids(*store);
    ASSERT_EQ(dstOsids.size(), srcOsids.size());
    const std::set<UUID> oldGuids = guidsOf(srcOsids);
    for (const auto& osid : dstOsids) EXPECT_FALSE(oldGuids.count(osid.ID())) << osid.toString().utf8();
    // Every page's metadata is still named after its (new) page.
    const ONE::ObjectMap alive = STORE::objects_alive(*store);
    for (const auto& page : after)
        EXPECT_TRUE(alive.count(ONE::JcidPageMetaData::CreatePageMetaGuid(page.id))) << page.title.utf8();
}

TEST(SectionRepair, SoundSectionCopiesUnchangedInContent) {
    TestSupport::TempDir dir;
    const fs::path repaired = dir / "repaired.one";
    std::vector<ONE::aPage> before;
    ONE::RepairReport report;
    {
        auto src = TestSupport::openStore(TestSupport::fixture(kSection));
        before = ONE::pages(*src);
        auto dst = TestSupport::openStore(repaired, true);
        report = ONE::fix(*src, *dst);
    }
    EXPECT_TRUE(report.entries.empty()) << report.toString();
    auto store = TestSupport::openStore(repaired);
    EXPECT_TRUE(ONE::validate(*store));
    const auto after = ONE::pages(*store);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].title, before[i].title);
        EXPECT_NE(after[i].id, before[i].id);
    }
}

// A section node that lists no page series at all: every page is missing
// from the index, and there is no series to put them back into. The repair
// still writes the copy and reports the step that failed, with the reason.
TEST(SectionRepair, FailedStepIsReportedWithItsReason) {
    TestSupport::TempDir dir;
    const fs::path damaged = TestSupport::copyInto(dir, TestSupport::fixture(kSection), "damaged.one");
    {
        auto store = TestSupport::openStore(damaged, true);
        const ONE::ObjectMap alive = STORE::objects_alive(*store);
        auto section = ONE::find_section_node_oso(alive);
        ASSERT_TRUE(section);
        MergeSupport::PropertyList kept;
        for (const auto& property : MergeSupport::propertiesOf(*section))
            if (property.GetType() != STORE::PropertyType_ArrayOfObjectIDs) kept.push_back(property);
        MergeSupport::save(*store, STORE::root_osid(*store), {MergeSupport::rebuilt(*section, kept)});
    }
    {
        auto store = TestSupport::openStore(damaged);
        EXPECT_TRUE(ONE::pages(*store).empty());
        EXPECT_FALSE(ONE::validate(*store));
    }
    const fs::path repaired = dir / "repaired.one";
    ONE::RepairReport report;
    {
        auto src = TestSupport::openStore(damaged);
        auto dst = TestSupport::openStore(repaired, true);
        report = ONE::fix(*src, *dst);
    }
    EXPECT_TRUE(report.failed());
    const auto failed = std::find_if(report.entries.begin(), report.entries.end(),
                                     [](const auto& entry) { return !entry.fixed; });
    ASSERT_NE(failed, report.entries.end());
    EXPECT_EQ(failed->step, "restore");
    EXPECT_EQ(failed->reason, "Unable to find a page series to restore pages into");
    EXPECT_NE(report.toString().find("restore: failed: Unable to find a page series"), std::string::npos);
    EXPECT_TRUE(fs::exists(repaired));
}

TEST(SectionIds, RekeyedSectionKeepsDerivedMetadataAndAttachments) {
    TestSupport::TempDir dir;
    const fs::path copy = TestSupport::copyInto(dir, TestSupport::fixture(kAttachments), "copy.one");
    auto original = TestSupport::openStore(TestSupport::fixture(kAttachments));
    const auto files = STORE::embedded_list_find(*original);
    ASSERT_FALSE(files.empty());
    std::multiset<std::string> contents;
    for (const UUID& file : files) {
        std::ostringstream out;
        STORE::embedded_extract(*original, out, file);
        contents.insert(out.str());
    }
    const auto oldPages = ONE::pages(*original);

    auto store = TestSupport::openStore(copy, true);
    STORE::ids_rebuild(*store, ONE::ids_src_section(*store));
    EXPECT_TRUE(ONE::validate(*store));
    const auto newPages = ONE::pages(*store);
    ASSERT_EQ(newPages.size(), oldPages.size());
    const ONE::ObjectMap alive = STORE::objects_alive(*store);
    for (size_t i = 0; i < newPages.size(); ++i) {
        EXPECT_NE(newPages[i].id.ID(), oldPages[i].id.ID());
        EXPECT_EQ(newPages[i].title, oldPages[i].title);
        EXPECT_TRUE(alive.count(ONE::JcidPageMetaData::CreatePageMetaGuid(newPages[i].id)));
    }
    std::multiset<std::string> after;
    for (const UUID& file : STORE::embedded_list_find(*store)) {
        std::ostringstream out;
        STORE::embedded_extract(*store, out, file);
        after.insert(out.str());
    }
    EXPECT_EQ(after, contents);
}
