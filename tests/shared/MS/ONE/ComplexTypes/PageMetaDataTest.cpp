// Page metadata: the identifier a section derives for it, empty titles, the
// defaults of new metadata and the rule that merges it after its manifest;
// and the author binding of revision metadata on real pages.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "../support/NullMerger.h"
#include "../support/ReadObjectSpace.h"
#include "../support/TestNodes.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"

using namespace OMTest;

namespace {

// Answers the manifest questions of the metadata merge; nothing else.
class ManifestMerger : public NullMerger {
public:
    UUIDex manifestId;
    FormatObject* manifest = nullptr;
    bool manifestMerged = false;
    std::set<UUIDex> movedBySource;
    std::map<UUIDex, UUIDex> pageOfMeta;
    std::list<UUIDex> mergedMetas;

    const std::set<UUIDex>& moved() const override { return movedBySource; }
    bool moved_by_src(const UUIDex& id) override { return movedBySource.count(id) != 0; }
    UUIDex format_object_id(RootRole role) const override {
        return role == RootRole::Content ? manifestId : UUIDex();
    }
    bool format_object_has_osid(const UUIDex& id) const override { return pageOfMeta.count(id) != 0; }
    UUIDex format_object_ref_osid(const UUIDex& id) const override { return pageOfMeta.at(id); }
    FormatObject* format_object_create(const UUIDex& id, FormatObject*) override {
        return id == manifestId ? manifest : nullptr;
    }
    void format_object_merge_children(FormatObject&, const uint32_t& propertyId,
                                      std::list<UUIDex>& ids) override {
        if (propertyId == 0x24003442) ids = mergedMetas;
    }
    bool format_object_merged(const UUIDex& id) override { return id == manifestId && manifestMerged; }
};

}  // namespace

TEST(PageMetaData, DerivedIdentifierIsTheOsidXorTheFixedGuid) {
    const UUIDex derived = JcidPageMetaData::CreatePageMetaGuid(UUIDex(UUID(), 7));
    EXPECT_EQ(derived.ID(), UUID::Parse("22a8c031-3600-42ee-b714-d7acda2435e8"));
    EXPECT_EQ(derived.N(), 7u);
    const UUIDex osid(UUID::Parse("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"), 12);
    const UUIDex meta = JcidPageMetaData::CreatePageMetaGuid(osid);
    EXPECT_EQ(JcidPageMetaData::GuidXOR(meta.ID(), JcidPageMetaData::PageMetaGuid()), osid.ID());
    EXPECT_EQ(meta.N(), 12u);
}

TEST(PageMetaData, EmptyTitles) {
    const std::vector<std::pair<String, bool>> cases = {
        {L"", true}, {L"\r", true}, {L" ", false}, {L"\r\n", false}, {L"\n", false}, {L"Title", false},
    };
    for (const auto& [title, empty] : cases) {
        EXPECT_EQ(JcidPageMetaData::IsPageTitleEmpty(title), empty) << title.utf8();
    }
}

TEST(PageMetaData, NewMetadataHasSchemaRevisionsAndIsValidOnceCreated) {
    auto factory =
        std::make_shared<FormatObjectFactory>(testId(900), nullptr, std::vector<MSONESTORE::RootReference>{});
    PageObjectSpace space(testId(901), factory, nullptr);
    JcidPageMetaData& meta = *space.PageMetaData();
    EXPECT_EQ(meta.GetSchemaRevisionInOrderToRead(), 40);
    EXPECT_EQ(meta.GetSchemaRevisionInOrderToWrite(), 40);
    EXPECT_FALSE(meta.IsValid());
    meta.SetTopologyCreationTimeStamp(DateTime::NowUTC());
    EXPECT_TRUE(meta.IsValid());

    JcidVersionHistoryMetaData history;
    history.InitPropertyDefaults();
    EXPECT_EQ(history.GetSchemaRevisionInOrderToRead(), 40);
    EXPECT_EQ(history.GetSchemaRevisionInOrderToWrite(), 40);
}

TEST(PageMetaData, MergedAfterItsManifestAndMarkedDeletedWithoutContent) {
    JcidPageMetaData mine;
    JcidPageMetaData theirs;
    mine.SetOid(testId(1));
    theirs.SetOid(testId(1));
    mine.SetTopologyCreationTimeStamp(DateTime().AddSeconds(100, 0));
    theirs.SetTopologyCreationTimeStamp(DateTime().AddSeconds(200, 0));
    EXPECT_EQ(theirs.newer(&mine), 1);
    EXPECT_EQ(mine.newer(&theirs), 0);

    JcidPageManifestNode manifest;
    manifest.SetOid(testId(2));
    ManifestMerger merger;
    merger.manifestId = testId(2);
    merger.manifest = &manifest;
    EXPECT_EQ(mine.merge(&theirs, merger), nullptr);  // the manifest comes first

    merger.manifestMerged = true;
    EXPECT_EQ(mine.merge(&theirs, merger), &theirs);
    EXPECT_TRUE(theirs.GetIsDeletedGraphSpaceContent());
    manifest.SetContentChildNodesIds({testId(3)});
    EXPECT_EQ(mine.merge(&theirs, merger), &theirs);
    EXPECT_FALSE(theirs.GetIsDeletedGraphSpaceContent());

    // Without a manifest the newer one simply wins.
    ManifestMerger plain;
    EXPECT_EQ(theirs.merge(&mine, plain), &theirs);
}

TEST(PageMetaData, ConflictAndRevisionMetadataCompareTheirTimes) {
    JcidConflictPageMetaData a, b;
    a.SetTopologyCreationTimeStamp(DateTime().AddSeconds(10, 0));
    b.SetTopologyCreationTimeStamp(DateTime().AddSeconds(10, 500000000));
    EXPECT_EQ(b.newer(&a), 0);  // less than a second apart
    EXPECT_FALSE(a.HasOidReferences());
    JcidRevisionMetaData r, s;
    r.SetLastModifiedTimeStamp(DateTime().AddSeconds(20, 0));
    s.SetLastModifiedTimeStamp(DateTime().AddSeconds(5, 0));
    EXPECT_EQ(r.newer(&s), 1);
    EXPECT_EQ(JcidVersionProxy().newer(&r), 2);
}

TEST(PageMetaData, RevisionMetadataOfRealPagesBindsOneSharedAuthor) {
    auto stream =
        openStore(TestSupport::fixture("onenote/interop-testsuites/Resources/OneWithoutFileData.one"), false);
    size_t pages = 0;
    for (const auto& osid : MSONESTORE::copy_osids(*stream)) {
        if (MSONESTORE::is_root_osid(*stream, osid)) continue;
        ReadSpace read = readObjectSpace(*stream, osid);
        auto* space = dynamic_cast<PageObjectSpace*>(read.space.get());
        if (!space) continue;
        ++pages;
        JcidRevisionMetaData& revision = *space->RevisionMetaData();
        if (revision.GetAuthorMostRecentID().IsNULL()) continue;
        auto* author = revision.GetAuthorMostRecent();
        ASSERT_NE(author, nullptr);
        EXPECT_EQ(author->GetOid(), revision.GetAuthorMostRecentID());
        EXPECT_TRUE(space->PageAuthors().count(
            dynamic_cast<JcidReadOnlyPersistablePropertyContainerForAuthor*>(author)));
        EXPECT_FALSE(revision.HasChanges());
    }
    EXPECT_GT(pages, 0u);
}

TEST(PageSeries, MergeRebuildsThePagesFromTheMergedMetadata) {
    JcidPageSeriesNode series;
    ManifestMerger merger;
    // Two metadata objects of one page in a row name the page once; metadata
    // the merge cannot place gives no page.
    merger.mergedMetas = {testId(1), testId(2), testId(3), testId(4)};
    merger.pageOfMeta = {{testId(1), testId(11)}, {testId(2), testId(11)}, {testId(3), testId(13)}};
    EXPECT_TRUE(series.merge_children(merger));
    EXPECT_EQ(series.GetMetaDataObjectsAboveGraphSpace(), merger.mergedMetas);
    EXPECT_EQ(series.GetChildGraphSpaceElementNodes(), (std::list<UUIDex>{testId(11), testId(13)}));
    EXPECT_EQ(*series.GetPageOSIds(), (std::list<UUIDex>{testId(11), testId(13)}));
    EXPECT_TRUE(series._changed(JcidPageSeriesNode::kMetaDataIDs));
    EXPECT_TRUE(series._changed(JcidPageSeriesNode::kPageOSIds));
}

TEST(VersionHistory, BoundHistoryWritesItsVersionsBackIncludingUnresolvedOnes) {
    auto stored = [](const UUIDex& id, unsigned jcid, std::list<UUIDex> children) {
        PropertyList properties;
        if (!children.empty()) {
            MSONESTORE::PropertyID list(0x24001C20);
            list.SetAsExtendedGuidsList(&children);
            properties.push_back(list);
        }
        return std::make_shared<MSONESTORE::ObjectSpaceObjectNewWithProps>(
            id, MSONESTORE::JCID::CreateWithValue(jcid), 1, properties,
            std::map<std::string, std::vector<unsigned char>>{});
    };
    LogCapture log;
    FormatObjectFactory factory(testId(900), nullptr, {});
    factory.AddObjectGroup(
        {stored(testId(1), 0x0006003C, {testId(2), testId(3)}), stored(testId(2), 0x0006003D, {})});
    auto* content =
        dynamic_cast<JcidVersionHistoryContent*>(factory.GetFormatObject(nullptr, testId(1), typeid(void)));
    ASSERT_NE(content, nullptr);
    content->BindChildren(&factory);
    std::list<FormatObject*> children;
    content->GetAllChildren(children);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_TRUE(dynamic_cast<JcidVersionProxy*>(children.front()));
    EXPECT_EQ(log.count("Error when building hierarchy for VersionHistoryContent"), 1u);
    EXPECT_FALSE(content->HasChanges());

    PropertyList written;
    content->GetProperties(written);
    ASSERT_EQ(written.size(), 1u);
    ASSERT_NE(written.front().GetAsExtendedGuidsList(), nullptr);
    EXPECT_EQ(*written.front().GetAsExtendedGuidsList(), (std::vector<UUIDex>{testId(2), testId(3)}));

    content->DeleteFromCollections(testId(2));
    EXPECT_EQ(content->GetElementChildNodesIDs(), (std::list<UUIDex>{testId(3)}));
    EXPECT_FALSE(content->HasOidReferences());
    std::vector<FormatObject*> built;
    factory.ExtractFormatObjects(built);
    for (FormatObject* object : built) delete object;
}
