#pragma once
// Where a page object space starts: the manifest points at the one page node
// and keeps, unbound, the identifiers of conflict-page object spaces and of
// the version-history context, which live elsewhere.

#include <functional>
#include <list>

#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/Generated/GeneratedAccessors.h"

namespace Korvanth::MSONE {

class JcidPageNode;

class JcidPageManifestNode : public JcidPageManifestNodeGenerated {
public:
    static constexpr uint64_t kPages = uint64_t{1} << 0;
    static constexpr uint64_t kPageIDs = uint64_t{1} << 1;

    JcidPageManifestNode() = default;

    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    int newer(FormatObject*) override { return 2; }
    bool merge_children(FormatObjectMerger& merger) override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override;
    void DeleteFromCollections(UUIDex id) override;
    bool HasOidReferences() const override { return !m_ContentChildNodesIDs.empty(); }
    bool HasOsidReferences() const override { return !m_ConflictPagesOSIds.empty(); }
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;

    // A new page node, now the manifest's content.
    JcidPageNode* CreatePageNode();
    // The first content child, or null.
    JcidPageNode* GetPageNode();
    // Cuts the page node (its count goes down, it is listed as deleted); no
    // way back is kept.
    void DeletePageNode();
    const std::list<UUIDex>& GetContentChildNodesIds() const { return m_ContentChildNodesIDs; }
    // Replaces the stored identifiers without counting it as a change.
    void SetContentChildNodesIds(const std::list<UUIDex>& ids);
};

}  // namespace Korvanth::MSONE
