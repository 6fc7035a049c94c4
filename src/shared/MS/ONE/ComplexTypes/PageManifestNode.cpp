#include "shared/MS/ONE/ComplexTypes/PageManifestNode.h"

#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/PageNodesSupport.h"

namespace Korvanth::MSONE {

void JcidPageManifestNode::BindChildrenImpl(IFormatObjectFactory* factory) {
    JcidPageManifestNodeGenerated::BindChildrenImpl(factory);
    if (m_ContentChildNodesIDs.empty()) return;
    MarkContentChildNodes();
    // Conflict pages and the version history live in other object spaces
    // and are never bound here.
    bind_typed_list<JcidPageNode>(*this, factory, m_ContentChildNodesIDs, m_ContentChildNodes, kPages,
                                  "PageManifestNode");
}

bool JcidPageManifestNode::merge_children(FormatObjectMerger& merger) {
    merge_list(merger, 0x2C001D63, 2, m_ConflictPagesOSIds);
    merge_list(merger, 0x24001C1F, 1, m_ContentChildNodesIDs);
    return true;
}

void JcidPageManifestNode::BuildHierarchyRecursive(IFormatObjectFactory* factory) {
    build_hierarchy(*this, factory);
}

void JcidPageManifestNode::DeleteFromCollections(UUIDex id) {
    m_ContentChildNodesIDs.remove(id);
    m_ContentChildNodes.remove_if([&](JcidPageNodeGenerated* page) { return page && page->GetOid() == id; });
}

void JcidPageManifestNode::GatherChanges() {
    JcidPageManifestNodeGenerated::GatherChanges();
    refresh_list(*this, m_ContentChildNodes, m_ContentChildNodesIDs, kPages, kPageIDs);
}

void JcidPageManifestNode::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    for (auto* page : m_ContentChildNodes) {
        if (page) children.push_back(page);
    }
}

JcidPageNode* JcidPageManifestNode::CreatePageNode() {
    auto* page = make_child_node<JcidPageNode>(*this);
    MarkContentChildNodes();
    m_ContentChildNodes.push_back(page);
    return page;
}

JcidPageNode* JcidPageManifestNode::GetPageNode() {
    if (m_ContentChildNodes.empty()) return nullptr;
    return dynamic_cast<JcidPageNode*>(m_ContentChildNodes.front());
}

void JcidPageManifestNode::DeletePageNode() {
    if (m_ContentChildNodes.empty() || m_ContentChildNodes.front() == nullptr) return;
    FormatObject* page = m_ContentChildNodes.front();
    SendDeletedToTreeRoot(page);
    m_ContentChildNodes.pop_front();
    MarkContentChildNodes();
}

void JcidPageManifestNode::SetContentChildNodesIds(const std::list<UUIDex>& ids) {
    m_ContentChildNodesIDs = ids;
    _setNotEmptyMask(kPageIDs);
}

}  // namespace Korvanth::MSONE
