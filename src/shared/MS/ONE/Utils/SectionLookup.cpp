#include "shared/MS/ONE/Utils/SectionLookup.h"

#include <algorithm>

#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"
#include "shared/MS/ONE/ComplexTypes/SectionNode.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/JCID.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectGraph.h"

namespace Korvanth::MSONE::pageindex {

namespace {

bool hasIndex(const ObjectPtr& object, unsigned short index) {
    return object && object->GetJCID().GetIndex() == index;
}

ObjectPtr lookup(const ObjectMap& objects, const UUIDex& id) {
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : it->second;
}

}  // namespace

ObjectPtr find_page_series_oso(const ObjectMap& objects, const UUIDex& osid, ObjectPtr* metadataOut) {
    for (const auto& [id, object] : objects) {
        if (!hasIndex(object, kPageSeriesIndex)) continue;
        const auto& pages = object->GetOSIDs();
        if (std::find(pages.begin(), pages.end(), osid) == pages.end()) continue;
        if (metadataOut && !object->GetOIDs().empty()) {
            const UUIDex metaId = find_page_metadata_id(*object, osid, objects);
            *metadataOut = metaId == UUIDex::Empty() ? nullptr : objects.at(metaId);
        }
        return object;
    }
    return {};
}

ObjectPtr find_page_metadata_oso(const ObjectMap& index, const ObjectMap& direct, const UUIDex& osid) {
    if (auto derived = lookup(direct, JcidPageMetaData::CreatePageMetaGuid(osid))) return derived;
    ObjectPtr result;
    find_page_series_oso(index, osid, &result);
    return result;
}

ObjectPtr find_page_metadata_oso(const ObjectMap& objects, const UUIDex& osid) {
    return find_page_metadata_oso(objects, objects, osid);
}

std::unique_ptr<JcidPageMetaData> find_page_metadata(const ObjectMap& objects, const UUIDex& osid) {
    return create_as<JcidPageMetaData>(find_page_metadata_oso(objects, osid));
}

std::unique_ptr<JcidPageMetaData> find_first_page_metadata(const ObjectMap& objects, const UUIDex& oid) {
    const UUIDex found = MSONESTORE::find_first_oid(objects, oid, kPageMetaDataIndex);
    if (found == UUIDex::Empty()) return {};
    return create_as<JcidPageMetaData>(lookup(objects, found));
}

BoundNode<JcidPageSeriesNode> find_page_series(const ObjectMap& objects, const UUIDex& osid,
                                               ObjectPtr* metadataOut) {
    ObjectPtr meta;
    auto series = find_page_series_oso(objects, osid, metadataOut ? &meta : nullptr);
    if (!series) return {};
    if (metadataOut && meta) *metadataOut = meta;
    return BoundNode<JcidPageSeriesNode>(create_as<JcidPageSeriesNode>(series), objects);
}

BoundNode<JcidPageSeriesNode> find_page_series_last(const ObjectMap& objects) {
    auto section = find_section_node(objects);
    if (!section || section->GetPageSeriesIDs().empty()) return {};
    auto series = objects.at(section->GetPageSeriesIDs().back());
    return BoundNode<JcidPageSeriesNode>(create_as<JcidPageSeriesNode>(series), objects);
}

}  // namespace Korvanth::MSONE::pageindex
