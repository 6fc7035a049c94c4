// Pairing pages with their metadata in a page series: derived identifiers
// one to one, and a page that owns a run of metadata objects with one
// entity GUID.

#include <gtest/gtest.h>

#include <memory>

#include "../support/TestNodes.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/JCID.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"

using namespace OMTest;

namespace {

struct Series {
    std::shared_ptr<MSONESTORE::ObjectSpaceObject> object;
    std::map<UUIDex, std::unique_ptr<JcidPageMetaData>> metas;
    std::map<UUIDex, FormatObject*> lookup;

    Series(const std::vector<std::pair<UUIDex, UUID>>& metaData, const std::vector<UUIDex>& pages) {
        object = std::make_shared<MSONESTORE::ObjectSpaceObjectNewWithProps>(
            testId(500), MSONESTORE::JCID::CreateWithIndex(0x0008), 1, MSONESTORE::PropertyList{},
            std::map<std::string, std::vector<unsigned char>>{});
        std::vector<UUIDex> ids;
        for (const auto& [id, entity] : metaData) {
            auto meta = std::make_unique<JcidPageMetaData>();
            meta->SetOid(id);
            meta->SetNotebookManagementEntityGuid(entity);
            lookup[id] = meta.get();
            metas[id] = std::move(meta);
            ids.push_back(id);
        }
        object->SetOIDs(ids);
        object->SetOSIDs(pages);
    }
};

TEST(SectionPageIndex, PairsDerivedMetadataOneToOne) {
    const UUIDex pa = testId(1), pb = testId(2);
    const UUIDex ma = JcidPageMetaData::CreatePageMetaGuid(pa), mb = JcidPageMetaData::CreatePageMetaGuid(pb);
    Series series({{ma, UUID::Create()}, {mb, UUID::Create()}}, {pa, pb});
    FormatObjectFactory4FormatObjectsMap factory(series.lookup);
    EXPECT_EQ(find_page_metadata_id(*series.object, pa, factory), ma);
    EXPECT_EQ(find_page_metadata_id(*series.object, pb, factory), mb);
    EXPECT_EQ(find_page_metadata_id(*series.object, testId(3), factory), UUIDex::Empty());
}

TEST(SectionPageIndex, APageWithARunOfMetadataGetsTheFirstOfIt) {
    // Metadata [A1, A2, B] with entity GUIDs [a, a, b] for pages [pa, pb]:
    // pa owns the run A1, A2 and pb owns B, one each.
    const UUIDex pa = testId(1), pb = testId(2);
    const UUIDex a1 = testId(11), a2 = testId(12), b = testId(13);
    const UUID a = UUID::Create(), bGuid = UUID::Create();
    Series series({{a1, a}, {a2, a}, {b, bGuid}}, {pa, pb});
    FormatObjectFactory4FormatObjectsMap factory(series.lookup);
    EXPECT_EQ(find_page_metadata_id(*series.object, pa, factory), a1);
    EXPECT_EQ(find_page_metadata_id(*series.object, pb, factory), b);
}

}  // namespace
