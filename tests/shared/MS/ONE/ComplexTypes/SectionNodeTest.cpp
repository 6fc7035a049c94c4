// Sections as real files store them: the page series list every page once,
// in order, with the level and title each page's own metadata carries; and
// the editing rules of section nodes and page series built in memory.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "../support/ReadObjectSpace.h"
#include "../support/TestNodes.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

using namespace OMTest;
namespace fs = std::filesystem;

namespace {

bool isNativeStore(const fs::path& path) {
    static const std::array<unsigned char, 16> native = {0x3F, 0xDD, 0x9A, 0x10, 0x1B, 0x91, 0xF5, 0x49,
                                                         0xA5, 0xD0, 0x17, 0x91, 0xED, 0xC8, 0xAE, 0xD8};
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 64> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
    return std::equal(native.begin(), native.end(), head.begin() + 48);
}

std::vector<fs::path> nativeFixtures(const std::string& extension) {
    std::vector<fs::path> out;
    for (const auto& path : TestSupport::fixturesWithExtension({extension})) {
        const std::string name = TestSupport::fixtureName(path);
        if (name.find("/fuzzed/") != std::string::npos || !isNativeStore(path)) continue;
        out.push_back(path);
    }
    return out;
}

UUIDex rootOsid(const MSONESTORE::StreamOS& stream) {
    for (const auto& osid : MSONESTORE::copy_osids(stream)) {
        if (MSONESTORE::is_root_osid(stream, osid)) return osid;
    }
    return {};
}

SectionObjectSpace* sectionOf(ReadSpace& read) {
    return dynamic_cast<SectionObjectSpace*>(read.space.get());
}

// One line per page: level, title and the page's object space.
std::string listing(JcidSectionNode& section) {
    std::ostringstream out;
    for (auto* series : *section.GetPageSeries()) {
        auto* typed = dynamic_cast<JcidPageSeriesNode*>(series);
        for (auto* meta : *typed->GetPagesMetaData()) {
            out << meta->GetPageLevel() << " " << meta->GetCachedTitleString().utf8() << "\n";
        }
    }
    return out.str();
}

}  // namespace

TEST(SectionFixtures, PageSeriesListEveryPageOnceInOrderWithItsOwnLevelAndTitle) {
    size_t sections = 0;
    size_t pages = 0;
    for (const auto& path : nativeFixtures(".one")) {
        SCOPED_TRACE(TestSupport::fixtureName(path));
        auto stream = openStore(path, false);
        ReadSpace read;
        try {
            read = readObjectSpace(*stream, rootOsid(*stream));
        } catch (const MSONESTORE::LockedError&) {
            continue;
        }
        if (!read.space) continue;
        SectionObjectSpace* space = sectionOf(read);
        ASSERT_NE(space, nullptr);
        JcidSectionNode& section = *space->SectionNode();
        ++sections;
        std::cout << "[ pages    ] " << TestSupport::fixtureName(path) << "\n" << listing(section);
        EXPECT_EQ(section.GetPageSeries()->size(), section.GetPageSeriesIDs().size());
        std::set<UUIDex> seen;
        for (auto* generated : *section.GetPageSeries()) {
            auto* series = dynamic_cast<JcidPageSeriesNode*>(generated);
            ASSERT_NE(series, nullptr);
            const auto& metas = *series->GetPagesMetaData();
            const auto& osids = *series->GetPageOSIds();
            EXPECT_EQ(metas.size(), series->GetMetaDataObjectsAboveGraphSpace().size());
            if (series->GetMetaDataObjectsAboveGraphSpace().empty()) {
                // The 2007 layout keeps no page metadata in the section: the
                // series lists the pages only.
                for (const UUIDex& page : osids) {
                    ++pages;
                    EXPECT_TRUE(seen.insert(page).second) << "page listed twice";
                    ReadSpace read = readObjectSpace(*stream, page);
                    auto* pageSpace = dynamic_cast<PageObjectSpace*>(read.space.get());
                    ASSERT_NE(pageSpace, nullptr);
                    EXPECT_NE(pageSpace->PageManifestNode()->GetPageNode(), nullptr);
                }
                continue;
            }
            ASSERT_EQ(metas.size(), osids.size());
            EXPECT_EQ(osids, series->GetChildGraphSpaceElementNodes());
            auto osid = osids.begin();
            for (auto* meta : metas) {
                ++pages;
                EXPECT_TRUE(seen.insert(*osid).second) << "page listed twice";
                EXPECT_EQ(meta->GetOid(), JcidPageMetaData::CreatePageMetaGuid(*osid));
                EXPECT_EQ(meta->GetParent(), series);
                EXPECT_TRUE(dynamic_cast<JcidPageMetaData*>(meta)->IsValid());

                ReadSpace page;
                try {
                    page = readObjectSpace(*stream, *osid);
                } catch (const MSONESTORE::LockedError&) {
                    ++osid;
                    continue;
                }
                auto* pageSpace = dynamic_cast<PageObjectSpace*>(page.space.get());
                ASSERT_NE(pageSpace, nullptr);
                JcidPageMetaData& own = *pageSpace->PageMetaData();
                EXPECT_EQ(own.GetCachedTitleString(), meta->GetCachedTitleString());
                EXPECT_EQ(own.GetPageLevel(), meta->GetPageLevel());
                JcidPageNode* node = pageSpace->PageManifestNode()->GetPageNode();
                ASSERT_NE(node, nullptr);
                EXPECT_EQ(node->GetParent(), pageSpace->PageManifestNode().get());
                EXPECT_EQ(node->GetTitle() != nullptr, !node->GetPageTitleID().IsNULL());
                if (JcidTitleNode* title = node->GetTitle()) {
                    EXPECT_EQ(title->GetElementChildNodes()->size(), title->GetElementChildNodesIDs().size());
                    EXPECT_NE(title->GetTitleText(), nullptr);
                    // A stored title text is typed as one, with or without its date.
                    const MWPageTitleType type = title->determineMWPageTitleType();
                    EXPECT_NE(type, MWPageTitleTypeNone);
                }
                EXPECT_EQ(node->GetElementChildNodes()->size(), node->GetElementChildNodesIDs().size());
                EXPECT_FALSE(node->HasChanges());
                ++osid;
            }
        }
    }
    EXPECT_GT(sections, 20u);
    EXPECT_GT(pages, 40u);
}

TEST(SectionFixtures, GoldenPageListOfOneSection) {
    auto stream = openStore(TestSupport::fixture("onenote/aspose-note-net/Pages/Aspose.one"), false);
    ReadSpace read = readObjectSpace(*stream, rootOsid(*stream));
    ASSERT_NE(sectionOf(read), nullptr);
    EXPECT_EQ(listing(*sectionOf(read)->SectionNode()),
              "1 My Page One\n"
              "1 SOME Text here\n"
              "3 Sub Page\n"
              "1 New Page \n");
}

namespace {

struct NewSection {
    std::shared_ptr<FormatObjectFactory> factory =
        std::make_shared<FormatObjectFactory>(testId(900), nullptr, std::vector<MSONESTORE::RootReference>{});
    SectionObjectSpace space{testId(901), factory, nullptr};
    JcidSectionNode& node() { return *space.SectionNode(); }
};

JcidPageMetaData* metaWithEntity(JcidPageSeriesNode& series, const UUIDex& osid, const UUID& entity) {
    JcidPageMetaData* meta = series.CreatePageMeta(osid);
    meta->SetNotebookManagementEntityGuid(entity);
    return meta;
}

std::list<UUIDex> metaIds(JcidPageSeriesNode& series) {
    std::list<UUIDex> out;
    for (auto* meta : *series.GetPagesMetaData()) out.push_back(meta->GetOid());
    return out;
}

}  // namespace

TEST(SectionNode, NewSeriesAreDistinctAndAppendedInOrder) {
    NewSection section;
    EXPECT_NE(section.node().GetNotebookManagementEntityGuid(), UUID());
    EXPECT_NE(section.node().GetTopologyCreationTimeStamp(), DateTime());
    EXPECT_EQ(section.space.SectionMetaData()->GetSchemaRevisionInOrderToRead(), 40);
    EXPECT_EQ(section.space.SectionMetaData()->GetSchemaRevisionInOrderToWrite(), 40);

    JcidPageSeriesNode* first = section.node().CreatePageSeries();
    JcidPageSeriesNode* second = section.node().CreatePageSeries();
    EXPECT_NE(first->GetOid(), second->GetOid());
    EXPECT_NE(first->GetNotebookManagementEntityGuid(), second->GetNotebookManagementEntityGuid());
    EXPECT_EQ(first->GetParent(), &section.node());
    EXPECT_EQ(first->GetRefCount(), 1u);
    section.node().GatherChanges();
    EXPECT_EQ(section.node().GetPageSeriesIDs(), (std::list<UUIDex>{first->GetOid(), second->GetOid()}));

    // Rebuilding the list in the same order is no change of the stored list;
    // in another order it is.
    section.node().AcceptChanges();
    section.node().ClearPageSeries();
    section.node().MarkPageSeries();
    section.node().GetPageSeries()->push_back(first);
    section.node().GetPageSeries()->push_back(second);
    section.node().GatherChanges();
    EXPECT_EQ(section.node().GetChangedMask(), 0u);
    section.node().ClearPageSeries();
    section.node().MarkPageSeries();
    section.node().GetPageSeries()->push_back(second);
    section.node().GetPageSeries()->push_back(first);
    section.node().GatherChanges();
    EXPECT_TRUE(section.node()._changed(JcidSectionNode::kSeriesIDs));
    EXPECT_EQ(section.node().GetPageSeriesIDs(), (std::list<UUIDex>{second->GetOid(), first->GetOid()}));

    auto restore = section.node().DeleteChild(second->GetOid());
    ASSERT_TRUE(restore);
    EXPECT_EQ(section.node().GetPageSeries()->size(), 1u);
    restore();
    EXPECT_EQ(section.node().GetPageSeries()->front(), second);
    EXPECT_FALSE(section.node().DeleteChild(testId(4242)));
}

TEST(PageSeries, NewPageGetsItsDerivedMetadataAndBothListsMarked) {
    NewSection section;
    JcidPageSeriesNode& series = *section.node().CreatePageSeries();
    JcidPageMetaData* meta = series.CreatePageMeta(testId(7, 3));
    EXPECT_EQ(meta->GetOid(), JcidPageMetaData::CreatePageMetaGuid(testId(7, 3)));
    EXPECT_EQ(meta->GetSchemaRevisionInOrderToRead(), 40);
    EXPECT_TRUE(meta->IsValid());
    EXPECT_EQ(*series.GetPageOSIds(), (std::list<UUIDex>{testId(7, 3)}));
    EXPECT_TRUE(series._changed(JcidPageSeriesNode::kPageOSIds));
    EXPECT_TRUE(series._changed(JcidPageSeriesNode::kMetaData));
    series.GatherChanges();
    EXPECT_EQ(series.GetChildGraphSpaceElementNodes(), (std::list<UUIDex>{testId(7, 3)}));
    EXPECT_EQ(series.GetMetaDataObjectsAboveGraphSpace(), (std::list<UUIDex>{meta->GetOid()}));
    EXPECT_TRUE(series.HasOsidReferences());
}

TEST(PageSeries, DeletingMetadataDropsThePageOnlyWithItsLastMetadata) {
    NewSection section;
    JcidPageSeriesNode& series = *section.node().CreatePageSeries();
    const UUID a = UUID::Parse("0000000a-0000-0000-0000-000000000000");
    const UUID b = UUID::Parse("0000000b-0000-0000-0000-000000000000");
    JcidPageMetaData* a1 = metaWithEntity(series, testId(1), a);
    JcidPageMetaData* a2 = metaWithEntity(series, testId(2), a);
    JcidPageMetaData* b1 = metaWithEntity(series, testId(3), b);
    // a1 and a2 are two metadata objects of one page, which has one identifier.
    series.GetPageOSIds()->remove(testId(2));
    const std::list<UUIDex> pages{testId(1), testId(3)};

    auto keep = series.DeleteChild(a1->GetOid());
    ASSERT_TRUE(keep);
    EXPECT_EQ(*series.GetPageOSIds(), pages);
    keep();
    EXPECT_EQ(series.GetPagesMetaData()->front(), a1);

    auto drop = series.DeleteChild(b1->GetOid());
    ASSERT_TRUE(drop);
    EXPECT_EQ(*series.GetPageOSIds(), (std::list<UUIDex>{testId(1)}));
    drop();
    EXPECT_EQ(*series.GetPageOSIds(), pages);
    EXPECT_EQ(series.GetPagesMetaData()->back(), b1);
    EXPECT_EQ(series.GetPagesMetaData()->size(), 3u);
    (void)a2;
    EXPECT_FALSE(series.DeleteChild(testId(4242)));
}

TEST(PageSeries, FixAfterMergeKeepsTheLastMetadataOfEachPage) {
    NewSection section;
    JcidPageSeriesNode& series = *section.node().CreatePageSeries();
    const UUID a = UUID::Parse("0000000a-0000-0000-0000-000000000000");
    const UUID b = UUID::Parse("0000000b-0000-0000-0000-000000000000");
    metaWithEntity(series, testId(1), a);
    JcidPageMetaData* a2 = metaWithEntity(series, testId(2), a);
    JcidPageMetaData* b1 = metaWithEntity(series, testId(3), b);
    std::list<UUIDex> pages{testId(1), testId(3)};
    series.SetPageOSIds(&pages);
    series.FixAfterMerge();
    EXPECT_EQ(metaIds(series), (std::list<UUIDex>{a2->GetOid(), b1->GetOid()}));
    EXPECT_EQ(*series.GetPageOSIds(), pages);

    // Lists of equal length are left alone.
    series.FixAfterMerge();
    EXPECT_EQ(series.GetPagesMetaData()->size(), 2u);
}

TEST(PageSeries, ReplaceChangesBothListsOrNeither) {
    NewSection section;
    JcidPageSeriesNode& series = *section.node().CreatePageSeries();
    JcidPageMetaData* meta = series.CreatePageMeta(testId(1));
    series.GatherChanges();
    const UUIDex oldMeta = meta->GetOid();

    // The page is there but its metadata is not: nothing may change, or the
    // two lists would describe different pages.
    EXPECT_FALSE(series.Replace(testId(1), testId(77), testId(2), testId(78)));
    EXPECT_EQ(series.GetChildGraphSpaceElementNodes(), (std::list<UUIDex>{testId(1)}));
    EXPECT_EQ(series.GetMetaDataObjectsAboveGraphSpace(), (std::list<UUIDex>{oldMeta}));
    EXPECT_FALSE(series.Replace(testId(5), oldMeta, testId(2), testId(78)));
    EXPECT_EQ(series.GetMetaDataObjectsAboveGraphSpace(), (std::list<UUIDex>{oldMeta}));

    EXPECT_TRUE(series.Replace(testId(1), oldMeta, testId(2), testId(78)));
    EXPECT_EQ(series.GetChildGraphSpaceElementNodes(), (std::list<UUIDex>{testId(2)}));
    EXPECT_EQ(series.GetMetaDataObjectsAboveGraphSpace(), (std::list<UUIDex>{testId(78)}));
}

TEST(PageSeries, DroppedMetadataTakesItsPageAlongAndReadSeriesStayUnstamped) {
    auto stream = openStore(TestSupport::fixture("onenote/aspose-note-net/Pages/Aspose.one"), false);
    ReadSpace read = readObjectSpace(*stream, rootOsid(*stream));
    ASSERT_NE(sectionOf(read), nullptr);
    JcidPageSeriesNode* series = nullptr;
    for (auto* candidate : *sectionOf(read)->SectionNode()->GetPageSeries()) {
        if (candidate->GetPagesMetaData()->size() >= 2) series = dynamic_cast<JcidPageSeriesNode*>(candidate);
    }
    ASSERT_NE(series, nullptr);
    const DateTime stamped = series->GetLastModifiedTime();
    series->GatherChanges();
    EXPECT_EQ(series->GetLastModifiedTime(), stamped);
    EXPECT_EQ(series->GetChangedMask(), 0u);

    std::list<UUIDex> metas = series->GetMetaDataObjectsAboveGraphSpace();
    std::list<UUIDex> pages = series->GetChildGraphSpaceElementNodes();
    ASSERT_GE(metas.size(), 2u);
    const UUIDex second = *std::next(metas.begin());
    series->DeleteFromCollections(second);
    metas.erase(std::next(metas.begin()));
    pages.erase(std::next(pages.begin()));
    EXPECT_EQ(series->GetMetaDataObjectsAboveGraphSpace(), metas);
    EXPECT_EQ(series->GetChildGraphSpaceElementNodes(), pages);
    EXPECT_EQ(*series->GetPageOSIds(), pages);
    EXPECT_EQ(series->GetPagesMetaData()->size(), metas.size());
}

TEST(SectionFixture, SectionWithANewPageEntryIsWrittenAndValidates) {
    TestSupport::TempDir dir;
    const fs::path copy = dir / "Section.one";
    fs::copy_file(TestSupport::fixture("onenote/interop-testsuites/Resources/OneWithoutFileData.one"), copy);
    const UUIDex newPage = UUIDex(UUID::Create(), 1);
    {
        auto stream = openStore(copy, true);
        const UUIDex osid = rootOsid(*stream);
        ReadSpace read = readObjectSpace(*stream, osid);
        ASSERT_NE(sectionOf(read), nullptr);
        SectionObjectSpace& space = *sectionOf(read);
        auto* series = dynamic_cast<JcidPageSeriesNode*>(space.SectionNode()->GetPageSeries()->back());
        ASSERT_NE(series, nullptr);
        JcidPageMetaData* meta = series->CreatePageMeta(newPage);
        meta->SetCachedTitleString(L"Created page");
        meta->SetPageLevel(2);

        auto manifest = std::make_shared<MSONESTORE::RevisionManifestNew>(UUIDex::Generate());
        manifest->SetRoleAndContext(MSONESTORE::RoleAndContext::Default);
        gather_changes_for_os(*manifest, space);
        ASSERT_TRUE(manifest->HasObjects());
        auto list = MSONESTORE::read_rml(*stream, osid);
        list->Insert(manifest, true);
        list->Write();
        accept_changes_for_os(space);
    }
    auto written = openStore(copy, false);
    EXPECT_TRUE(MSONESTORE::validate(*written));
    ReadSpace again = readObjectSpace(*written, rootOsid(*written));
    ASSERT_NE(sectionOf(again), nullptr);
    auto* series =
        dynamic_cast<JcidPageSeriesNode*>(sectionOf(again)->SectionNode()->GetPageSeries()->back());
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->GetPageOSIds()->back(), newPage);
    JcidPageMetaDataGenerated* meta = series->GetPagesMetaData()->back();
    EXPECT_EQ(meta->GetOid(), JcidPageMetaData::CreatePageMetaGuid(newPage));
    EXPECT_EQ(meta->GetCachedTitleString(), String(L"Created page"));
    EXPECT_EQ(meta->GetPageLevel(), 2);
}
