#include "shared/MS/ONE/Utils/SectionPageIndex.h"

#include <algorithm>
#include <list>
#include <stdexcept>

#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/PropertySetName.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectGraph.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

namespace Korvanth::MSONE {

using MSONESTORE::ObjectSpaceObject;

namespace {

bool hasIndex(const ObjectSpaceObject& object, unsigned short index) {
    return object.GetJCID().GetIndex() == index;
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
        return create_as<JcidPageMetaData>(lookup(objects, ref.oid));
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
    return create_as<JcidSectionNode>(find_section_node_oso(objects));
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
                meta = create_as<JcidPageMetaData>(metaObject);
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

std::unique_ptr<JcidSectionNode> find_section_node(const ObjectMap& objects,
                                                   const std::map<int, UUIDex>& roots) {
    return create_as<JcidSectionNode>(objects.at(roots.at(static_cast<int>(RootRole::Content))));
}

std::unique_ptr<JcidPageSeriesNode> find_page_series_last(const ObjectMap& objects) {
    auto section = find_section_node(objects);
    if (!section || section->GetPageSeriesIDs().empty()) return {};
    return create_as<JcidPageSeriesNode>(objects.at(section->GetPageSeriesIDs().back()));
}

std::shared_ptr<ObjectSpaceObject> find_page_metadata_oso(const ObjectMap& objects,
                                                          const ObjectSpaceObject& pageSeries,
                                                          const UUIDex& osid) {
    const UUIDex id = find_page_metadata_id(pageSeries, osid, objects);
    if (id == UUIDex::Empty()) return {};
    return objects.at(id);
}

std::unique_ptr<JcidPageMetaData> find_first_page_metadata(const ObjectMap& objects, const UUIDex& oid) {
    const UUIDex found = MSONESTORE::find_first_oid(objects, oid, kPageMetaDataIndex);
    if (found == UUIDex::Empty()) return {};
    return create_as<JcidPageMetaData>(lookup(objects, found));
}

std::shared_ptr<ObjectSpaceObject> find_page_series_oso(const ObjectMap& objects, const UUIDex& osid,
                                                        std::shared_ptr<ObjectSpaceObject>* metadataOut) {
    for (const auto& [id, object] : objects) {
        if (!object || !hasIndex(*object, kPageSeriesIndex)) continue;
        const auto& pageIds = object->GetOSIDs();
        if (std::find(pageIds.begin(), pageIds.end(), osid) == pageIds.end()) continue;
        if (metadataOut && !object->GetOIDs().empty()) {
            // A damaged index may name metadata the revision lacks: no metadata
            // then, rather than an exception for a plain lookup.
            *metadataOut = lookup(objects, find_page_metadata_id(*object, osid, objects));
        }
        return object;
    }
    return {};
}

BoundNode<JcidPageSeriesNode> find_page_series(const ObjectMap& objects, const UUIDex& osid,
                                               ObjectPtr* metadataOut) {
    ObjectPtr meta;
    auto series = find_page_series_oso(objects, osid, metadataOut ? &meta : nullptr);
    if (!series) return {};
    if (metadataOut && meta) *metadataOut = meta;
    return BoundNode<JcidPageSeriesNode>(create_as<JcidPageSeriesNode>(series), objects);
}

std::shared_ptr<ObjectSpaceObject> find_page_metadata_oso(const ObjectMap& index, const ObjectMap& direct,
                                                          const UUIDex& osid) {
    if (auto own = lookup(direct, JcidPageMetaData::CreatePageMetaGuid(osid))) return own;
    std::shared_ptr<ObjectSpaceObject> result;
    find_page_series_oso(index, osid, &result);
    return result;
}

std::shared_ptr<ObjectSpaceObject> find_page_metadata_oso(const ObjectMap& objects, const UUIDex& osid) {
    return find_page_metadata_oso(objects, objects, osid);
}

std::unique_ptr<JcidPageMetaData> find_page_metadata(const ObjectMap& objects, const UUIDex& osid) {
    auto object = find_page_metadata_oso(objects, osid);
    if (!object || !hasIndex(*object, kPageMetaDataIndex)) return {};
    return create_as<JcidPageMetaData>(object);
}

std::vector<std::shared_ptr<FormatObject>> add_page(JcidSectionNode& section, JcidPageMetaData& source,
                                                    const UUIDex& osid) {
    JcidPageSeriesNode* series = section.CreatePageSeries();
    if (!series) throw std::runtime_error("add_page: no page series was made");
    // Lists `osid` as the series' only page.
    JcidPageMetaData* meta = series->CreatePageMeta(osid);
    if (!meta) throw std::runtime_error("add_page: no page metadata was made");
    // Everything of the source but its identifier, which stays the derived one.
    meta->CopyData(&source);
    // The tree owns its nodes; the pointers only lend them.
    auto lend = [](FormatObject* node) { return std::shared_ptr<FormatObject>(node, [](FormatObject*) {}); };
    return {lend(&section), lend(series), lend(meta)};
}

namespace {

// Builds the revision that replaces the page's index entry; null when the
// index does not list the page.
std::shared_ptr<MSONESTORE::RevisionManifestNew> page_update_revision(
    MSONESTORE::StreamOS& stream, const UUIDex& osid, JcidPageMetaData& source,
    std::shared_ptr<MSONESTORE::RevisionManifestList>& list) {
    list = MSONESTORE::read_rml(stream, UUIDex::Empty());
    auto root = MSONESTORE::DefaultBranch().FindRoot(*list);
    if (!root) throw std::runtime_error("The section has no current revision");
    const ObjectMap objects = MSONESTORE::objects_all(root);
    std::shared_ptr<ObjectSpaceObject> metaObject;
    find_page_series_oso(objects, osid, &metaObject);
    std::unique_ptr<JcidPageMetaData> meta;
    if (metaObject && hasIndex(*metaObject, kPageMetaDataIndex))
        meta = create_as<JcidPageMetaData>(metaObject);
    if (!meta) throw std::runtime_error("Page is not listed in the section: " + osid.toString().utf8());
    meta->CopyData(&source);
    auto manifest = std::make_shared<MSONESTORE::RevisionManifestNew>(UUIDex::Generate());
    manifest->SetRoleAndContext(MSONESTORE::RoleAndContext::Default);
    manifest->SetRevDependent(root);
    manifest->AddObject(meta->GetObjectSpaceObject());
    list->Insert(manifest, false);
    return manifest;
}

}  // namespace

void section_write_page_update(MSONESTORE::StreamOS& stream, const UUIDex& osid, JcidPageMetaData& source) {
    std::shared_ptr<MSONESTORE::RevisionManifestList> list;
    page_update_revision(stream, osid, source, list);
    list->Write();
}

void section_write_page_update(Facade& facade, const UUIDex& osid, JcidPageMetaData& source) {
    auto writing = stream(facade);
    std::shared_ptr<MSONESTORE::RevisionManifestList> list;
    page_update_revision(*writing, osid, source, list);
    facade.WriteThroughCallbacks([&] { list->Write(); });
}

void section_node_rebuild_nmeg(Facade& facade) {
    auto writing = stream(facade);
    auto list = MSONESTORE::read_rml(*writing, UUIDex::Empty());
    auto root = MSONESTORE::DefaultBranch().FindRoot(*list);
    if (!root) throw std::runtime_error("The section has no section node");
    const ObjectMap objects = MSONESTORE::objects_all(root);
    const auto roots = MSONESTORE::roots(root);
    std::unique_ptr<JcidSectionNode> section;
    if (roots.count(static_cast<int>(RootRole::Content)) &&
        objects.count(roots.at(static_cast<int>(RootRole::Content))))
        section = find_section_node(objects, roots);
    if (!section) throw std::runtime_error("The section has no section node");
    section->SetNotebookManagementEntityGuid(UUID::Create());
    auto manifest = std::make_shared<MSONESTORE::RevisionManifestNew>(UUIDex::Generate());
    manifest->SetRoleAndContext(MSONESTORE::RoleAndContext::Default);
    manifest->SetRevDependent(root);
    manifest->AddObject(section->GetObjectSpaceObject());
    list->Insert(manifest, false);
    facade.WriteThroughCallbacks([&] { list->Write(); });
}

namespace {

// Class names are plain ASCII.
String jcid_class_name(unsigned int jcid) {
    const std::string name = PropertySetName(static_cast<int>(jcid));
    return String(std::wstring(name.begin(), name.end()));
}

}  // namespace

void trace(Facade& facade, std::ostream& out) {
    auto reading = stream_inp(facade);
    MSONESTORE::trace(*reading, jcid_class_name, out);
}

void trace(Facade& facade, const MSONESTORE::Branch& branch, std::ostream& out) {
    auto reading = stream_inp(facade);
    MSONESTORE::trace(*reading, branch, jcid_class_name, out);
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
