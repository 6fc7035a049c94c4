#include "shared/MS/ONE/Utils/SectionPageIndex.h"

#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"

namespace Korvanth::MSONE {

using MSONESTORE::ObjectSpaceObject;

namespace {

constexpr unsigned short kSectionNodeIndex = 0x0007;
constexpr unsigned short kPageSeriesIndex = 0x0008;
constexpr unsigned short kPageMetaDataIndex = 0x0030;

bool hasIndex(const ObjectSpaceObject& object, unsigned short index) {
    return object.GetJCID().GetIndex() == index;
}

template <class Node>
std::unique_ptr<Node> createAs(const std::shared_ptr<ObjectSpaceObject>& object) {
    if (!object) return {};
    std::unique_ptr<FormatObject> created(format_object_create(object, nullptr));
    if (auto* typed = dynamic_cast<Node*>(created.get())) {
        created.release();
        return std::unique_ptr<Node>(typed);
    }
    return {};
}

std::shared_ptr<ObjectSpaceObject> lookup(const ObjectMap& objects, const UUIDex& id) {
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : it->second;
}

// The metadata a page keeps in its own object space: the metadata root in
// force at its current revision. Older files list no metadata in the
// section's page series, only there.
std::unique_ptr<JcidPageMetaData> own_page_metadata(MSONESTORE::StreamOS& stream, const UUIDex& page) {
    auto list = MSONESTORE::read_rml_try(stream, page);
    if (!list) return {};
    auto root = MSONESTORE::DefaultBranch().FindRoot(*list);
    if (!root) return {};
    auto roots = root->GetRootObjectReferences();
    Facade::FixRootRef(root, roots, RootRole::MetaData);
    for (const auto& ref : roots) {
        if (ref.role != static_cast<int>(RootRole::MetaData)) continue;
        const ObjectMap objects = MSONESTORE::objects_all(root);
        return createAs<JcidPageMetaData>(lookup(objects, ref.oid));
    }
    return {};
}

}  // namespace

std::shared_ptr<ObjectSpaceObject> find_section_node_oso(const ObjectMap& objects) {
    for (const auto& [id, object] : objects)
        if (object && hasIndex(*object, kSectionNodeIndex)) return object;
    return {};
}

std::unique_ptr<JcidSectionNode> find_section_node(const ObjectMap& objects) {
    return createAs<JcidSectionNode>(find_section_node_oso(objects));
}

UUIDex find_page_metadata_id(const ObjectSpaceObject& pageSeries, const UUIDex& osid,
                             IFormatObjectFactory& factory) {
    const auto& metas = pageSeries.GetOIDs();
    const auto& pageIds = pageSeries.GetOSIDs();
    auto asMeta = [&](const UUIDex& id) -> JcidPageMetaData* {
        try {
            return dynamic_cast<JcidPageMetaData*>(
                factory.GetFormatObject(nullptr, id, typeid(JcidPageMetaData)));
        } catch (const std::out_of_range&) {
            return nullptr;
        }
    };
    size_t m = 0;
    for (size_t p = 0; p < pageIds.size() && m < metas.size(); ++p) {
        UUIDex result = metas[m];
        if (metas[m] == JcidPageMetaData::CreatePageMetaGuid(pageIds[p])) {
            ++m;
        } else if (JcidPageMetaData* first = asMeta(metas[m])) {
            // A page owning several metadata objects: they follow each other
            // and carry the same entity GUID.
            const UUID entity = first->GetNotebookManagementEntityGuid();
            result = first->GetOid();
            ++m;
            while (m < metas.size()) {
                JcidPageMetaData* next = asMeta(metas[m]);
                if (!next || next->GetNotebookManagementEntityGuid() != entity) break;
                ++m;
            }
        } else {
            ++m;
        }
        if (pageIds[p] == osid) return result;
    }
    return UUIDex::Empty();
}

UUIDex find_page_metadata_id(const ObjectSpaceObject& pageSeries, const UUIDex& osid,
                             const ObjectMap& objects) {
    FormatObjectFactory4ObjectsMapUnsafe factory(objects);
    UUIDex result = find_page_metadata_id(pageSeries, osid, factory);
    for (const auto& [id, object] : factory.Cache()) delete object;
    return result;
}

std::vector<aPage> pages(MSONESTORE::StreamOS& stream) {
    std::vector<aPage> result;
    const ObjectMap objects = MSONESTORE::objects_alive(stream);
    if (objects.empty()) return result;
    auto section = find_section_node(objects);
    // A root space without a section node lists no pages.
    if (!section) return result;
    FormatObjectFactory4ObjectsMapUnsafe factory(objects);
    for (const UUIDex& seriesId : section->GetPageSeriesIDs()) {
        auto series = lookup(objects, seriesId);
        if (!series || !hasIndex(*series, kPageSeriesIndex)) continue;
        for (const UUIDex& page : series->GetOSIDs()) {
            const UUIDex metaId = find_page_metadata_id(*series, page, factory);
            auto metaObject = lookup(objects, metaId);
            std::unique_ptr<JcidPageMetaData> meta;
            if (metaObject && hasIndex(*metaObject, kPageMetaDataIndex))
                meta = createAs<JcidPageMetaData>(metaObject);
            if (!meta) meta = own_page_metadata(stream, page);
            if (meta) {
                result.emplace_back(page, meta->GetCachedTitleString(),
                                    static_cast<int>(meta->GetPageLevel()));
            } else {
                result.emplace_back(page, String(), 0);
            }
        }
    }
    for (const auto& [id, object] : factory.Cache()) delete object;
    return result;
}

std::vector<UUIDex> pages_ids(MSONESTORE::StreamOS& stream) {
    std::vector<UUIDex> ids;
    for (const auto& page : pages(stream)) ids.push_back(page.id);
    return ids;
}

bool stripped(MSONESTORE::RevisionManifestList& list) {
    auto root = MSONESTORE::DefaultBranch().FindRoot(list);
    if (!root) return false;
    const auto& wanted = root->GetRoleAndContext();
    for (const auto& head : MSONESTORE::find_root_revisions(list)) {
        if (!head || head->GetRid() == root->GetRid()) continue;
        if (head->HasRoleAndContext(wanted.role, wanted.context) ||
            head->HadRoleAndContext(wanted.role, wanted.context))
            return true;
    }
    return false;
}

bool stripped(MSONESTORE::StreamOS& stream, const UUIDex& osid) {
    auto list = MSONESTORE::read_rml(stream, osid);
    return list && stripped(*list);
}

}  // namespace Korvanth::MSONE
