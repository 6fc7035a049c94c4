#include "shared/MS/ONE/ComplexTypes/SectionNode.h"

#include <algorithm>
#include <iterator>
#include <list>
#include <set>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/PageNodesSupport.h"
#include "shared/utils/DateTime.h"

namespace Korvanth::MSONE {

// --- section node --------------------------------------------------------------------

void JcidSectionNode::BindChildrenImpl(IFormatObjectFactory* factory) {
    JcidSectionNodeGenerated::BindChildrenImpl(factory);
    if (m_PageSeriesIDs.empty()) return;
    MarkPageSeries();
    bind_typed_list<JcidPageSeriesNode>(*this, factory, m_PageSeriesIDs, m_PageSeries, kSeries,
                                        "SectionNode");
}

bool JcidSectionNode::merge_children(FormatObjectMerger& merger) {
    merge_list(merger, 0x24001C20, 2, m_PageSeriesIDs);
    return true;
}

void JcidSectionNode::InitPropertyDefaults() {
    JcidSectionNodeGenerated::InitPropertyDefaults();
    SetTopologyCreationTimeStamp(DateTime::NowUTC());
    SetNotebookManagementEntityGuid(UUID::Create());
}

void JcidSectionNode::BuildHierarchyRecursive(IFormatObjectFactory* factory) {
    build_hierarchy(*this, factory);
}

void JcidSectionNode::DeleteFromCollections(UUIDex id) {
    m_PageSeriesIDs.remove(id);
    m_PageSeries.remove_if(
        [&](JcidPageSeriesNodeGenerated* series) { return series && series->GetOid() == id; });
}

std::function<void()> JcidSectionNode::DeleteChild(const UUIDex& id) {
    return _deleteChildSoft(*this, m_PageSeries, kSeries, m_PageSeriesIDs, kSeriesIDs, id);
}

void JcidSectionNode::GatherChanges() {
    JcidSectionNodeGenerated::GatherChanges();
    refresh_list(*this, m_PageSeries, m_PageSeriesIDs, kSeries, kSeriesIDs);
}

void JcidSectionNode::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    for (auto* series : m_PageSeries) {
        if (series) children.push_back(series);
    }
}

JcidPageSeriesNode* JcidSectionNode::CreatePageSeries() {
    auto* series = new JcidPageSeriesNode();
    own_in_object_space(*this, series);
    series->SetParent(this);
    series->SetOid(GetNextID());
    series->SetRefCount(1);
    const DateTime now = DateTime::NowUTC();
    series->SetTopologyCreationTimeStamp(now);
    series->SetNotebookManagementEntityGuid(UUID::Create());
    series->SetLastModifiedTime(now);
    series->MarkPageOSIds();
    series->MarkPagesMetaData();
    m_PageSeries.push_back(series);
    MarkPageSeries();
    return series;
}

// --- section metadata ------------------------------------------------------------------

void JcidSectionMetaData::InitPropertyDefaults() {
    JcidSectionMetaDataGenerated::InitPropertyDefaults();
    SetSchemaRevisionInOrderToRead(40);
    SetSchemaRevisionInOrderToWrite(40);
}

// --- page series ---------------------------------------------------------------------

void JcidPageSeriesNode::BindChildrenImpl(IFormatObjectFactory* factory) {
    JcidPageSeriesNodeGenerated::BindChildrenImpl(factory);
    m_PageOSIds = m_PageOSIdsFile;
    if (m_PagesMetaDataIDs.empty()) return;
    MarkPagesMetaData();
    bind_typed_list<JcidPageMetaData>(*this, factory, m_PagesMetaDataIDs, m_PagesMetaData, kMetaData,
                                      "PageSeriesNode");
}

void JcidPageSeriesNode::GatherChanges() {
    JcidPageSeriesNodeGenerated::GatherChanges();
    refresh_list(*this, m_PagesMetaData, m_PagesMetaDataIDs, kMetaData, kMetaDataIDs);
    if (_changed(kPageOSIds)) {
        if (!m_PageOSIds.empty()) _setNotEmptyMask(kPageOSIdsFile);
        if (m_PageOSIds != m_PageOSIdsFile) {
            _setChangedMask(kPageOSIdsFile);
            m_PageOSIdsFile = m_PageOSIds;
        }
    }
    if (GetChangedMask() != 0) SetLastModifiedTime(DateTime::NowUTC());
}

JcidPageMetaData* JcidPageSeriesNode::CreatePageMeta(const UUIDex& osid) {
    auto* meta = new JcidPageMetaData();
    own_in_object_space(*this, meta);
    meta->SetParent(this);
    meta->SetOid(JcidPageMetaData::CreatePageMetaGuid(osid));
    meta->SetRefCount(1);
    meta->SetTopologyCreationTimeStamp(DateTime::NowUTC());
    meta->SetNotebookManagementEntityGuid(UUID::Create());
    meta->SetSchemaRevisionInOrderToRead(40);
    meta->SetSchemaRevisionInOrderToWrite(40);
    m_PagesMetaData.push_back(meta);
    m_PageOSIds.push_back(osid);
    MarkPageOSIds();
    MarkPagesMetaData();
    return meta;
}

bool JcidPageSeriesNode::Replace(const UUIDex& oldOsid, const UUIDex& oldMetaOid, const UUIDex& newOsid,
                                 const UUIDex& newMetaOid) {
    // A page is one entry in each list: re-identifying it in one list only
    // would leave the lists describing different pages.
    const bool hasOsid =
        std::find(m_PageOSIdsFile.begin(), m_PageOSIdsFile.end(), oldOsid) != m_PageOSIdsFile.end();
    const bool hasMeta = std::find(m_PagesMetaDataIDs.begin(), m_PagesMetaDataIDs.end(), oldMetaOid) !=
                         m_PagesMetaDataIDs.end();
    if (!hasOsid || !hasMeta) return false;
    std::replace(m_PageOSIdsFile.begin(), m_PageOSIdsFile.end(), oldOsid, newOsid);
    std::replace(m_PagesMetaDataIDs.begin(), m_PagesMetaDataIDs.end(), oldMetaOid, newMetaOid);
    return true;
}

bool JcidPageSeriesNode::_should_delete_osid(JcidPageMetaDataGenerated* meta) const {
    for (auto it = m_PagesMetaData.begin(); it != m_PagesMetaData.end(); ++it) {
        if (*it != meta) continue;
        const UUID entity = meta->GetNotebookManagementEntityGuid();
        if (it != m_PagesMetaData.begin()) {
            auto before = std::prev(it);
            if (*before && (*before)->GetNotebookManagementEntityGuid() == entity) return false;
        }
        auto after = std::next(it);
        if (after != m_PagesMetaData.end() && *after &&
            (*after)->GetNotebookManagementEntityGuid() == entity) {
            return false;
        }
        return true;
    }
    return true;
}

std::function<void()> JcidPageSeriesNode::DeleteChild(const UUIDex& id) {
    JcidPageMetaDataGenerated* meta = nullptr;
    // The page of a metadata object stands at the position of its run: a page
    // with several metadata objects in a row has one page identifier, so
    // positions in the two lists part after it.
    size_t pageIndex = 0;
    size_t runs = 0;
    const JcidPageMetaDataGenerated* previous = nullptr;
    for (auto* candidate : m_PagesMetaData) {
        if (!previous || !candidate ||
            candidate->GetNotebookManagementEntityGuid() != previous->GetNotebookManagementEntityGuid()) {
            ++runs;
        }
        previous = candidate;
        if (candidate && candidate->GetOid() == id) {
            meta = candidate;
            pageIndex = runs - 1;
            break;
        }
    }
    if (!meta) return {};
    const bool dropOsid = _should_delete_osid(meta);
    std::function<void()> r1 =
        _deleteChildSoft(*this, m_PagesMetaData, kMetaData, m_PagesMetaDataIDs, kMetaDataIDs, id);
    std::function<void()> r2;
    std::function<void()> r3;
    if (dropOsid) {
        const bool working = _notEmpty(kPageOSIds);
        std::list<UUIDex>& pages = working ? m_PageOSIds : m_PageOSIdsFile;
        const uint64_t bit = working ? kPageOSIds : kPageOSIdsFile;
        // In a damaged file the page list may be shorter than the metadata
        // list; then there is no page to drop with this metadata.
        if (pageIndex < pages.size()) {
            const UUIDex page = *std::next(pages.begin(), static_cast<long>(pageIndex));
            _setChangedMask(bit);
            r2 = delete_restorable(pages, page);
            r3 = [this, bit]() { _setFieldMask(bit); };
        }
    }
    return [r1, r2, r3]() {
        if (r1) r1();
        if (r2) r2();
        if (r3) r3();
    };
}

void JcidPageSeriesNode::DeleteFromCollections(UUIDex id) {
    std::set<size_t> removed;
    size_t position = 0;
    for (auto it = m_PagesMetaDataIDs.begin(); it != m_PagesMetaDataIDs.end(); ++position) {
        if (*it == id) {
            removed.insert(position);
            it = m_PagesMetaDataIDs.erase(it);
        } else {
            ++it;
        }
    }
    m_PagesMetaData.remove_if([&](JcidPageMetaDataGenerated* meta) { return meta && meta->GetOid() == id; });
    position = 0;
    for (auto it = m_PageOSIdsFile.begin(); it != m_PageOSIdsFile.end(); ++position) {
        it = removed.count(position) ? m_PageOSIdsFile.erase(it) : std::next(it);
    }
    m_PageOSIds = m_PageOSIdsFile;
}

std::list<UUIDex> JcidPageSeriesNode::_gather_page_metas(const UUID& entity) const {
    std::list<UUIDex> out;
    for (auto* meta : m_PagesMetaData) {
        if (meta && meta->GetNotebookManagementEntityGuid() == entity) out.push_back(meta->GetOid());
    }
    return out;
}

void JcidPageSeriesNode::FixAfterMerge() {
    JcidPageSeriesNodeGenerated::FixAfterMerge();
    const std::list<UUIDex> snapshot = m_PageOSIds.empty() ? m_PageOSIdsFile : m_PageOSIds;
    if (m_PageOSIds.size() == m_PagesMetaData.size()) return;
    const std::list<JcidPageMetaDataGenerated*> metas = m_PagesMetaData;
    for (auto* meta : metas) {
        if (!meta) continue;
        std::list<UUIDex> same = _gather_page_metas(meta->GetNotebookManagementEntityGuid());
        // The last metadata of a page survives.
        if (!same.empty()) same.pop_back();
        for (const UUIDex& oid : same) DeleteChild(oid);
    }
    if (!snapshot.empty() && metas.empty()) {
        std::list<UUIDex> none;
        SetPageOSIds(&none);
    }
}

bool JcidPageSeriesNode::merge_children(FormatObjectMerger& merger) {
    merge_list(merger, 0x24003442, 5, m_PagesMetaDataIDs);
    std::list<UUIDex> pages;
    UUIDex last;
    for (const UUIDex& id : m_PagesMetaDataIDs) {
        if (!merger.format_object_has_osid(id)) continue;
        const UUIDex osid = merger.format_object_ref_osid(id);
        // Runs of metadata of one page name the page once.
        if (osid != last) {
            pages.push_back(osid);
            last = osid;
        }
    }
    // A series whose pages come out as they were is not changed by the
    // merge: marking it would stamp it with the current time, and merging
    // the same copies again would then write a new revision whenever the
    // clock had moved on to the next second.
    if (pages != m_PageOSIdsFile) {
        m_PageOSIdsFile = std::move(pages);
        MarkPageOSIds();
    }
    m_PageOSIds = m_PageOSIdsFile;
    return true;
}

void JcidPageSeriesNode::BuildHierarchyRecursive(IFormatObjectFactory* factory) {
    build_hierarchy(*this, factory);
}

void JcidPageSeriesNode::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    for (auto* meta : m_PagesMetaData) {
        if (meta) children.push_back(meta);
    }
}

}  // namespace Korvanth::MSONE
