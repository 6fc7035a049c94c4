#pragma once
// Outlines (the text boxes of a page) and outline groups (structural nodes
// holding elements that stand deeper than anything above them allows).

#include <functional>
#include <list>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/ElementChildNodesContainer.h"
#include "shared/MS/ONE/Generated/JcidOutlineGroupGenerated.h"
#include "shared/MS/ONE/Generated/JcidOutlineNodeGenerated.h"

namespace Korvanth::MSONE {

class JcidOutlineNode : public JcidOutlineNodeGenerated {
public:
    static constexpr uint64_t kLevelBit = 0x10;
    static constexpr uint64_t kIndentListBit = 0x200;
    static constexpr uint64_t kIndentDataBit = 0x400;

    JcidOutlineNode() = default;
    FormatObject* AsFormatObject() override { return this; }

    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    int newer(FormatObject* other) override;
    bool merge_children(FormatObjectMerger& merger) override;
    void InitPropertyDefaults() override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override;
    void DeleteFromCollections(UUIDex id) override;
    bool HasContent() const override;
    bool HasOidReferences() const override;
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;
    void ReadRgOutlineIndentDistance() override;

    void GatherChanges_RgOutlineIndentDistance();
    // Cuts empty elements and groups below the outline (not the outline).
    void deleteEmptyChildrenNodes();
};

class JcidOutlineGroup : public JcidOutlineGroupGenerated {
public:
    JcidOutlineGroup() = default;
    FormatObject* AsFormatObject() override { return this; }

    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    int newer(FormatObject* other) override;
    bool merge_children(FormatObjectMerger& merger) override;
    void InitPropertyDefaults() override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override;
    void DeleteFromCollections(UUIDex id) override;
    std::function<void()> DeleteChild(const UUIDex& child) override;
    bool HasContent() const override;
    bool HasOidReferences() const override;
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;
    int GetIndentLevel() override;

    ElementChildNodesContainer* GetElementParent();
    ElementChildNodesContainer* AsElementsContainer() { return this; }
    void deleteEmptyChildrenNodesRecursive();
};

// After a merge: folds the further outline groups among `container`'s
// children into the first one, by identifier.
void _combine_groups(ElementChildNodesContainer& container, FormatObjectMerger& merger);

// Prunes each element and group of `children` (last first) of its own empty
// descendants, then notes in `noted` those left with nothing in them, for
// the holder of the list to cut.
void collect_empty_children(std::list<IChildNodeOfOutline*>& children, std::vector<FormatObject*>& noted);

}  // namespace Korvanth::MSONE
