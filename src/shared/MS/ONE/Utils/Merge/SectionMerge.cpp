#include "shared/MS/ONE/Utils/Merge/SectionMerge.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "shared/MS/ONE/ComplexTypes/PageManifestNode.h"
#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"
#include "shared/MS/ONE/ComplexTypes/SectionNode.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/FundamentalConcepts/PropertySetName.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/PageTitles.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONE/Utils/SectionRepair.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/JCID.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/ONESTORE/Utils/Utils+MergeTrace.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectGraph.h"

namespace Korvanth::MSONE {

using MSONESTORE::ObjectSpaceMergerData;
using MSONESTORE::ObjectSpaceObject;
using MSONESTORE::StreamOS;
using ObjectPtr = std::shared_ptr<ObjectSpaceObject>;

namespace {

constexpr int kContentRole = 1;
constexpr int kMetaDataRole = 2;

ObjectPtr lookup(const ObjectMap& objects, const UUIDex& id) {
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : it->second;
}

// The page's own metadata in one version of its object space, or null.
ObjectPtr metadataRoot(const ObjectSpaceMergerData& data) {
    auto role = data.roots.find(kMetaDataRole);
    if (role == data.roots.end()) return {};
    return lookup(data.all, role->second);
}

// Older sections keep a page's metadata only inside the page.
bool keepsPageMetadata(const ObjectMap& objects) {
    return MSONESTORE::find(kPageMetaDataIndex, objects) != nullptr;
}

// Keeps the object through the merge, placed where this side has it: it
// counts as restored and as moved, after its previous sibling.
void keepPlaced(MSONESTORE::ObjectSpaceMergerChanges& side, const UUIDex& oid) {
    side.restored.insert(oid);
    side.moved.insert(oid);
    auto node = side.nodes.find(oid);
    if (node == side.nodes.end()) return;
    if (node->second.previous == UUIDex::Empty())
        side.heads[node->second.parent] = oid;
    else
        side.followers[node->second.previous] = oid;
}

// The stored page series with one page (its identifier and its one
// metadata object) moved right after page `previous` (to the front when
// empty). A series whose pages own runs of metadata is left as it is.
ObjectPtr placePageAfter(const ObjectPtr& series, const UUIDex& page, const UUIDex& meta,
                         const UUIDex& previous) {
    std::vector<UUIDex> metas = series->GetOIDs();
    std::vector<UUIDex> pages = series->GetOSIDs();
    if (metas.size() != pages.size()) return series;
    const auto at = std::find(pages.begin(), pages.end(), page);
    if (at == pages.end() || metas[static_cast<size_t>(at - pages.begin())] != meta) return series;
    metas.erase(metas.begin() + (at - pages.begin()));
    pages.erase(at);
    size_t to = 0;
    if (previous != UUIDex::Empty()) {
        const auto before = std::find(pages.begin(), pages.end(), previous);
        if (before == pages.end()) return series;
        to = static_cast<size_t>(before - pages.begin()) + 1;
    }
    metas.insert(metas.begin() + static_cast<long>(to), meta);
    pages.insert(pages.begin() + static_cast<long>(to), page);
    const std::list<UUIDex> metaList(metas.begin(), metas.end());
    const std::list<UUIDex> pageList(pages.begin(), pages.end());
    MSONESTORE::PropertyList properties;
    {
        MSONESTORE::ObjectSpaceObjectFetcher fetch(*series);
        for (const auto& property : series->GetProperties()) {
            const uint32_t type = property.GetType();
            if (type != MSONESTORE::PropertyType_ArrayOfObjectIDs &&
                type != MSONESTORE::PropertyType_ArrayOfObjectSpaceIDs) {
                properties.push_back(property);
                continue;
            }
            MSONESTORE::PropertyID& replaced = properties.emplace_back(property.GetValue());
            replaced.SetAsExtendedGuidsList(type == MSONESTORE::PropertyType_ArrayOfObjectIDs ? &metaList
                                                                                              : &pageList);
        }
    }
    auto result = std::make_shared<MSONESTORE::ObjectSpaceObjectNewWithProps>(
        series->GetOID(), series->GetJCID(), series->GetRefCount(), properties,
        series->GetAdditionalProperties());
    if (result->GetOIDs() != metas || result->GetOSIDs() != pages) return series;
    return result;
}

// The page listed before `page` in the live page series of one side; empty
// for the first page of a series or a page no series lists.
UUIDex previousPage(const ObjectMap& alive, const UUIDex& page) {
    auto series = find_page_series_oso(alive, page, nullptr);
    if (!series) return {};
    const auto& pages = series->GetOSIDs();
    const auto at = std::find(pages.begin(), pages.end(), page);
    return at == pages.begin() || at == pages.end() ? UUIDex() : *std::prev(at);
}

}  // namespace

// ------------------------------------------------------------------ helpers

bool _is_regular(const ObjectSpaceMergerData& data) {
    auto meta = metadataRoot(data);
    return meta && meta->GetJCID().GetIndex() == kPageMetaDataIndex;
}

bool _is_deleted(const UUIDex& osid, const ObjectSpaceMergerData& page,
                 const ObjectSpaceMergerData& section) {
    auto pageMeta = create_as<JcidPageMetaData>(metadataRoot(page));
    if (!keepsPageMetadata(section.all)) {
        // Older sections list only the pages themselves: a page is there
        // while a live page series lists it.
        if (!pageMeta || pageMeta->GetIsDeletedGraphSpaceContent()) return true;
        for (const auto& series : MSONESTORE::find_all(section.alive, kPageSeriesIndex)) {
            const auto& ids = series->GetOSIDs();
            if (std::find(ids.begin(), ids.end(), osid) != ids.end()) return false;
        }
        return true;
    }
    auto sectionObject = find_page_metadata_oso(section.alive, osid);
    auto sectionMeta = create_as<JcidPageMetaData>(sectionObject);
    if (!sectionMeta || !pageMeta) return true;
    if (sectionMeta->GetIsDeletedGraphSpaceContent() || pageMeta->GetIsDeletedGraphSpaceContent())
        return true;
    return section.alive.count(sectionObject->GetOID()) == 0;
}

void _section_gather_oid2osid(StreamOS& store, const ObjectMap& objects, const ObjectMap& live,
                              std::map<UUIDex, UUIDex>& map) {
    // Older sections list no metadata beside their pages: nothing to map.
    if (!keepsPageMetadata(objects)) return;
    for (const auto& page : MSONE::pages(store)) {
        auto meta = find_page_metadata_oso(objects, live, page.id);
        if (!meta) throw std::runtime_error("Unable to find metadata for OSID");
        map[meta->GetOID()] = page.id;
    }
}

// ------------------------------------------------------------------ object spaces

std::shared_ptr<MSONESTORE::ObjectMerger> OneObjectSpaceMerger::merge_conflicts() {
    const auto& list = conflicts();
    auto merger = std::make_shared<ObjectMerger>(*this, std::set<UUIDex>(list.begin(), list.end()),
                                                 make_space(), make_space(), make_space(), make_space());
    merge_conflicts(*merger);
    return merger;
}

void OneObjectSpaceMerger::merge_conflicts(ObjectMerger& merger) {
    MSONESTORE::ObjectSpaceMerger::merge_conflicts(static_cast<MSONESTORE::ObjectMerger&>(merger));
}

std::shared_ptr<ObjectSpace> TocMerger::make_space() const {
    return std::make_shared<ObjectSpaceWithoutSharing>(osid());
}

std::shared_ptr<ObjectSpace> SectionMerger::make_space() const {
    return std::make_shared<ObjectSpaceWithoutSharing>(osid());
}

std::shared_ptr<ObjectSpace> PageMerger::make_space() const {
    return std::make_shared<PageObjectSpace>(osid(), nullptr, nullptr);
}

// ------------------------------------------------------------------ section

void SectionMerger::read(StreamOS& src, StreamOS& dst) {
    MSONESTORE::read(*this, src, dst);
    MSONESTORE::read_children(src, [&](const UUIDex& child) {
        if (MSONESTORE::has_osid(dst, child)) {
            auto page = std::make_shared<PageMerger>(child, *this);
            page->read(src, dst);
            if (_is_regular(page->dst())) pages_.push_back(page);
            return;
        }
        auto copy = std::make_shared<MSONESTORE::ObjectSpaceMergerCopy>(MSONESTORE::read_rml(src, child));
        copy->read(src, dst);
        // A page the source deleted is not brought over.
        if (!_is_regular(copy->dst()) || _is_deleted(child, copy->src(), this->src())) return;
        copies_.push_back(copy);
    });
}

void SectionMerger::merge_conflicts(ObjectMerger& merger) {
    std::map<UUIDex, UUIDex> oid2osid;
    _section_gather_oid2osid(srcStore_, src().all, src().alive, oid2osid);
    _section_gather_oid2osid(dstStore_, dst().all, dst().alive, oid2osid);
    merger.setOID2OSID(oid2osid);
    OneObjectSpaceMerger::merge_conflicts(merger);
}

bool SectionMerger::changed() const {
    if (OneObjectSpaceMerger::changed() || !copies_.empty()) return true;
    return std::any_of(pages_.begin(), pages_.end(), [](const auto& page) { return page->changed(); });
}

void SectionMerger::merge() {
    // Pages one side deleted while the other edited them keep their entry in
    // the section through the merge.
    for (const auto& page : pages_) {
        if (page->restore_copy()) {
            if (auto meta = find_page_metadata_oso(src().alive, page->osid()))
                keepPlaced(src_mutable(), meta->GetOID());
        }
        if (page->keep_dst()) {
            if (auto meta = find_page_metadata_oso(dst().alive, page->osid()))
                keepPlaced(dst_mutable(), meta->GetOID());
        }
    }
    OneObjectSpaceMerger::merge();
    for (const auto& page : pages_) page->merge();

    std::map<UUIDex, MSONESTORE::ObjectSpaceMerger*> byOsid;
    for (const auto& page : pages_) byOsid[page->osid()] = page.get();
    for (const auto& page : pages_)
        if (page->restore_copy()) byOsid[page->restore_copy()->osid()] = page->restore_copy().get();
    for (const auto& copy : copies_) byOsid[copy->osid()] = copy.get();

    // The section entries kept for restored pages are the result's now, not
    // changes of the section.
    for (const auto& page : pages_) {
        ObjectPtr meta;
        if (page->restore_copy())
            meta = find_page_metadata_oso(src().alive, page->osid());
        else if (page->keep_dst())
            meta = find_page_metadata_oso(dst().alive, page->osid());
        if (!meta) continue;
        auto& list = changes_mutable();
        list.erase(std::remove_if(
                       list.begin(), list.end(),
                       [&](const ObjectPtr& object) { return object && object->GetOID() == meta->GetOID(); }),
                   list.end());
    }

    if (!changed()) return;

    // The section's copies of changed pages' metadata follow the pages.
    if (keepsPageMetadata(res().all)) {
        ObjectsVector fixed;
        for (const auto& [osid, merger] : byOsid) {
            if (!merger->changed()) continue;
            fix_page_metadata(osid, res().all, res().alive, merger->res().all, false, fixed);
        }
        for (const auto& object : fixed) OneObjectSpaceMerger::changed(object);
    }

    // The first page of a section stands at level 1.
    auto content = res().roots.find(kContentRole);
    if (content == res().roots.end()) return;
    const UUIDex first = MSONESTORE::find_first_osid(res().all, content->second, kPageSeriesIndex);
    if (first == UUIDex::Empty()) return;
    auto meta = find_first_page_metadata(res().all, content->second);
    if (!meta || meta->GetPageLevel() == 1) return;
    auto merger = byOsid.find(first);
    // A page this merge does not write keeps its own metadata as it is; the
    // section's copy must then stay in line with it.
    if (merger == byOsid.end()) return;
    if (auto own = create_as<JcidPageMetaData>(metadataRoot(merger->second->res()))) {
        own->SetPageLevel(1);
        merger->second->changed(own->GetObjectSpaceObject());
    }
    meta->SetPageLevel(1);
    OneObjectSpaceMerger::changed(meta->GetObjectSpaceObject());
}

void SectionMerger::write(StreamOS& dst) {
    OneObjectSpaceMerger::write(dst);
    for (const auto& copy : copies_) copy->write(dst);
    for (const auto& page : pages_) page->write(dst);
}

void SectionMerger::complete() {
    OneObjectSpaceMerger::complete();
    for (const auto& page : pages_) page->complete();
}

// ------------------------------------------------------------------ page

void PageMerger::read(StreamOS& src, StreamOS& dst) {
    MSONESTORE::read(*this, src, dst);
    const bool regular = _is_regular(this->dst());
    if (regular != _is_regular(this->src()))
        throw std::runtime_error("SRC and DST pages in different states");
    if (!regular) return;
    deletedInSrc_ = _is_deleted(osid(), this->src(), section_.src());
    deletedInDst_ = _is_deleted(osid(), this->dst(), section_.dst());
    if (deletedInDst_ && !deletedInSrc_ && !this->src().changed.empty()) {
        restore_ = std::make_shared<MSONESTORE::ObjectSpaceMergerCopy>(MSONESTORE::read_rml(src, osid()),
                                                                       UUIDex::Generate());
        restore_->read(src, dst);
    }
    keepDst_ = deletedInSrc_ && !deletedInDst_ && !this->dst().changed.empty();
}

bool PageMerger::changed() const {
    if (restore_) return true;
    if (keepDst_ || deletedInSrc_) return false;
    return OneObjectSpaceMerger::changed();
}

void PageMerger::merge() {
    if (restore_) {
        // The source's version comes back as a new page in the place of
        // the one the destination deleted.
        ObjectPtr metaObject;
        auto series = find_page_series(section_.res().alive, osid(), &metaObject);
        if (!metaObject) throw std::runtime_error("Unable to find page metadata while restoring page");
        if (!series) throw std::runtime_error("Unable to find page series while restoring page");
        auto source = metadataRoot(src());
        if (!source) throw std::runtime_error("Unable to find page metadata while restoring page");
        auto newMeta = MSONESTORE::copy_new(*source, JcidPageMetaData::CreatePageMetaGuid(restore_->osid()));
        if (!series->Replace(osid(), metaObject->GetOID(), restore_->osid(), newMeta->GetOID()))
            throw std::runtime_error("Unable to replace deleted page with copy");
        section_.changed(newMeta);
        // In its old place: after the page the source has before it, when
        // the result still has that page in the same series.
        section_.changed(placePageAfter(series->GetObjectSpaceObject(), restore_->osid(), newMeta->GetOID(),
                                        previousPage(section_.src().alive, osid())));
        return;
    }
    if (keepDst_ || deletedInSrc_ || deletedInDst_) return;
    OneObjectSpaceMerger::merge();
}

void PageMerger::write(StreamOS& dst) {
    if (restore_) {
        restore_->write(dst);
        return;
    }
    if (keepDst_ || deletedInSrc_ || deletedInDst_) return;
    OneObjectSpaceMerger::write(dst);
}

void PageMerger::_fix_metadata(ObjectMerger& merger) {
    // A page the section lists as present is not deleted.
    auto sectionMeta = create_as<JcidPageMetaData>(find_page_metadata_oso(section_.res().alive, osid()));
    if (!sectionMeta || sectionMeta->GetIsDeletedGraphSpaceContent()) return;
    auto role = res().roots.find(kMetaDataRole);
    if (role == res().roots.end()) throw std::runtime_error("Unable to find metadata in page");
    auto own = create_as<JcidPageMetaData>(lookup(res().alive, role->second));
    if (!own) throw std::runtime_error("Unable to find metadata in page");
    if (!own->GetIsDeletedGraphSpaceContent()) return;
    own->SetIsDeletedGraphSpaceContent(false);
    merger.changed(own->GetObjectSpaceObject());
}

void PageMerger::merge_conflicts(ObjectMerger& merger) {
    OneObjectSpaceMerger::merge_conflicts(merger);
    _fix_metadata(merger);
    // The merged content may show another title than either side cached:
    // the page's caches and the section's copy of its metadata follow it.
    merger.format_objects([&] {
        _FOF factory(&merger);
        page_title_update(
            osid(), section_.res().alive, factory,
            [&](FormatObject* node) { section_.changed(node->GetObjectSpaceObject()); },
            [&](FormatObject* node) { merger.format_object_changed(node); });
    });
}

// ------------------------------------------------------------------ entry points

std::shared_ptr<MSONESTORE::ObjectSpaceMerger> Merger::create_merger(const UUIDex& osid) {
    if (dst().is_toc()) return std::make_shared<TocMerger>(osid);
    if (dst().is_section() && MSONESTORE::is_root_osid(dst(), osid))
        return std::make_shared<SectionMerger>(osid, src(), dst());
    throw std::runtime_error("Unable to merge: unknown file format");
}

void Merger::write_through(const std::function<void()>& write) {
    if (writer_)
        writer_->WriteThroughCallbacks(write);
    else
        write();
}

namespace {

// Class names are plain ASCII.
String jcidName(unsigned int jcid) {
    const std::string name = PropertySetName(static_cast<int>(jcid));
    return String(std::wstring(name.begin(), name.end()));
}

}  // namespace

void trace_merge(StreamOS& src, StreamOS& dst, std::ostream& out) {
    MSONESTORE::trace_merge(src, dst, jcidName, out);
}

void trace_base(StreamOS& src, StreamOS& dst, std::ostream& out) {
    MSONESTORE::trace_base(src, dst, jcidName, out);
}

void _validate_page_deleted(JcidPageMetaData* meta, JcidPageManifestNode* manifest) {
    if (!meta) throw std::runtime_error("Unable to find page metadata");
    if (meta->GetIsDeletedGraphSpaceContent()) return;
    if (manifest && manifest->GetContentChildNodesIds().empty())
        throw std::runtime_error("Page isn't marked as deleted in metadata but page node doesn't exists");
}

bool merge(StreamOS& src, StreamOS& dst) {
    Merger merger(src, dst);
    return MSONESTORE::merge(src, dst, merger);
}

bool merge(Facade& src, Facade& dst) {
    auto source = src.fileStream(FileOpenModeRead | FileOpenModeBinary, MSONESTORE::FileReadModeAll);
    auto target = dst.fileStream(FileOpenModeRead | FileOpenModeWrite | FileOpenModeBinary,
                                 MSONESTORE::FileReadModeAll);
    if (!source || !target) throw std::runtime_error("Unable to merge: the files cannot be opened");
    Merger merger(*source, *target, &dst);
    return MSONESTORE::merge(*source, *target, merger);
}

}  // namespace Korvanth::MSONE
