#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"

#include <algorithm>

#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/PageNodesSupport.h"

namespace Korvanth::MSONE {

namespace {

// Binds a single author reference and registers the author with the page, so
// that every node of the page shares one author object.
template <class Node>
void bind_author(Node& node, IFormatObjectFactory* factory, const UUIDex& id) {
    if (!factory || id.IsNULL()) return;
    FormatObject* found =
        factory->GetFormatObject(&node, id, typeid(JcidReadOnlyPersistablePropertyContainerForAuthor));
    auto* author = dynamic_cast<JcidReadOnlyPersistablePropertyContainerForAuthor*>(found);
    if (!author) return;
    node.SetAuthorMostRecent(author);
    node.RegisterAuthorInTreeRoot(author);
}

}  // namespace

// --- page metadata ---------------------------------------------------------------

const UUID& JcidPageMetaData::PageMetaGuid() {
    static const UUID guid = UUID::Parse("22a8c031-3600-42ee-b714-d7acda2435e8");
    return guid;
}

void JcidPageMetaData::InitPropertyDefaults() {
    JcidPageMetaDataGenerated::InitPropertyDefaults();
    SetSchemaRevisionInOrderToRead(40);
    SetSchemaRevisionInOrderToWrite(40);
}

bool JcidPageMetaData::IsValid() {
    return GetTopologyCreationTimeStamp() != DateTime();
}

int JcidPageMetaData::newer(FormatObject* other) {
    auto* theirs = dynamic_cast<JcidPageMetaData*>(other);
    if (!theirs) return 2;
    return newer_by_time(GetTopologyCreationTimeStamp(), theirs->GetTopologyCreationTimeStamp());
}

FormatObject* JcidPageMetaData::merge(FormatObject* other, FormatObjectMerger& merger) {
    const UUIDex manifestId = merger.format_object_id(RootRole::Content);
    FormatObject* root = manifestId.IsNULL() ? nullptr : merger.format_object_create(manifestId, nullptr);
    auto* manifest = dynamic_cast<JcidPageManifestNode*>(root);
    // The metadata follows its manifest: whether the page still has content
    // is only known once the manifest is merged.
    if (manifest && !merger.format_object_merged(manifestId)) return nullptr;
    auto* winner = dynamic_cast<JcidPageMetaData*>(FormatObject::merge(other, merger));
    if (winner && manifest) {
        winner->SetIsDeletedGraphSpaceContent(manifest->GetContentChildNodesIds().empty());
    }
    return winner;
}

UUID JcidPageMetaData::GuidXOR(const UUID& a, const UUID& b) {
    return a ^ b;
}

UUIDex JcidPageMetaData::CreatePageMetaGuid(const UUIDex& pageOsid) {
    return UUIDex(GuidXOR(pageOsid.ID(), PageMetaGuid()), pageOsid.N());
}

bool JcidPageMetaData::IsPageTitleEmpty(const String& title) {
    return title.empty() || (title.size() == 1 && title[0] == L'\r');
}

// --- conflict page metadata --------------------------------------------------------

int JcidConflictPageMetaData::newer(FormatObject* other) {
    auto* theirs = dynamic_cast<JcidConflictPageMetaData*>(other);
    if (!theirs) return 2;
    return newer_by_time(GetTopologyCreationTimeStamp(), theirs->GetTopologyCreationTimeStamp());
}

// --- revision metadata ---------------------------------------------------------------

void JcidRevisionMetaData::BindChildrenImpl(IFormatObjectFactory* factory) {
    JcidRevisionMetaDataGenerated::BindChildrenImpl(factory);
    bind_author(*this, factory, m_AuthorMostRecentID);
}

void JcidRevisionMetaData::BuildHierarchyRecursive(IFormatObjectFactory* factory) {
    build_hierarchy(*this, factory);
}

int JcidRevisionMetaData::newer(FormatObject* other) {
    auto* theirs = dynamic_cast<JcidRevisionMetaData*>(other);
    if (!theirs) return 2;
    return newer_by_time(GetLastModifiedTimeStamp(), theirs->GetLastModifiedTimeStamp());
}

void JcidRevisionMetaData::GatherChanges() {
    JcidRevisionMetaDataGenerated::GatherChanges();
    refresh_field(node_object(m_AuthorMostRecent), m_AuthorMostRecentID, kAuthor, kAuthorID);
}

void JcidRevisionMetaData::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    if (m_AuthorMostRecent) children.push_back(m_AuthorMostRecent);
}

// --- version proxy -------------------------------------------------------------------

void JcidVersionProxy::BindChildrenImpl(IFormatObjectFactory* factory) {
    JcidVersionProxyGenerated::BindChildrenImpl(factory);
    bind_author(*this, factory, m_AuthorMostRecentID);
}

void JcidVersionProxy::BuildHierarchyRecursive(IFormatObjectFactory* factory) {
    build_hierarchy(*this, factory);
}

void JcidVersionProxy::GatherChanges() {
    JcidVersionProxyGenerated::GatherChanges();
    refresh_field(node_object(m_AuthorMostRecent), m_AuthorMostRecentID, kAuthor, kAuthorID);
}

void JcidVersionProxy::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    if (m_AuthorMostRecent) children.push_back(m_AuthorMostRecent);
}

// --- version history -----------------------------------------------------------------

void JcidVersionHistoryContent::BindChildrenImpl(IFormatObjectFactory* factory) {
    JcidVersionHistoryContentGenerated::BindChildrenImpl(factory);
    if (m_ElementChildNodesIDs.empty()) return;
    // Reading leaves the stored list unmarked; a bound history writes its
    // versions back like every other list of identifiers.
    _setNotEmptyMask(kProxyIDs);
    MarkElementChildNodes();
    bind_typed_list<JcidVersionProxy>(*this, factory, m_ElementChildNodesIDs, m_ElementChildNodes, kProxies,
                                      "VersionHistoryContent");
}

bool JcidVersionHistoryContent::merge_children(FormatObjectMerger& merger) {
    merge_list(merger, 0x24001C20, 1, m_ElementChildNodesIDs);
    return true;
}

void JcidVersionHistoryContent::BuildHierarchyRecursive(IFormatObjectFactory* factory) {
    build_hierarchy(*this, factory);
}

void JcidVersionHistoryContent::DeleteFromCollections(UUIDex id) {
    m_ElementChildNodesIDs.remove(id);
    m_ElementChildNodes.remove_if(
        [&](JcidVersionProxyGenerated* proxy) { return proxy && proxy->GetOid() == id; });
}

void JcidVersionHistoryContent::GatherChanges() {
    JcidVersionHistoryContentGenerated::GatherChanges();
    refresh_list(*this, m_ElementChildNodes, m_ElementChildNodesIDs, kProxies, kProxyIDs);
}

void JcidVersionHistoryContent::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    for (auto* proxy : m_ElementChildNodes) children.push_back(proxy);
}

void JcidVersionHistoryMetaData::InitPropertyDefaults() {
    JcidVersionHistoryMetaDataGenerated::InitPropertyDefaults();
    SetSchemaRevisionInOrderToRead(40);
    SetSchemaRevisionInOrderToWrite(40);
}

}  // namespace Korvanth::MSONE
