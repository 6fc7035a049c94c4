#pragma once
// An ink drawing: the ink node places it (offset, size, scale) on a page or
// in an outline element and owns one ink container; the container lists the
// strokes in drawing order. Ink containers also hang directly under rich
// text. Ink nodes may nest.

#include <functional>
#include <list>

#include "shared/MS/ONE/ComplexTypes/InkStroke.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/ComplexTypes/NoteTagStateOwner.h"
#include "shared/MS/ONE/Generated/JcidInkContainerGenerated.h"
#include "shared/MS/ONE/Generated/JcidInkNodeGenerated.h"

namespace Korvanth::MSONE {

class JcidInkContainer : public JcidInkContainerGenerated {
public:
    JcidInkContainer();
    ~JcidInkContainer() override;

    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    int newer(FormatObject*) override { return 2; }
    bool merge_children(FormatObjectMerger& merger) override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override { build_hierarchy(*this, factory); }
    void DeleteFromCollections(UUIDex child) override;
    std::function<void()> DeleteChild(const UUIDex& child) override;
    bool HasOidReferences() const override;
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;

    // A new stroke at the end, drawn in `style` (its look shared through the
    // page); raises the stroke counter of the ink node above, if any. The
    // stroke has no points yet.
    JcidInkStroke* CreateInkStroke(const InkStyleDescriptor* style);
    // Cuts the stroke (nothing when the container does not hold it).
    void DeleteInkStroke(JcidInkStroke* stroke);
    void DeleteAllStrokes();
    // Cuts every stroke whose identifier is not in `keep`.
    void DeleteStrokesExcluding(std::list<UUIDex> keep);

    const std::list<UUIDex>& GetInkStrokesIDs() const { return m_InkStrokesIDs; }
};

class JcidInkNode : public NodeFrame<JcidInkNodeGenerated>,
                    public INoteTagStateParent,
                    public INoteTagStateOwnerNode {
public:
    JcidInkNode();
    ~JcidInkNode() override;

    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    // 1 when this node changed later (by whole seconds) than `other`.
    int newer(FormatObject* other) override;
    bool merge_children(FormatObjectMerger& merger) override;
    void InitPropertyDefaults() override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override { build_hierarchy(*this, factory); }
    void DeleteFromCollections(UUIDex child) override;
    std::function<void()> DeleteChild(const UUIDex& child) override;
    bool HasOidReferences() const override;
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;
    int GetIndentLevel() override;
    FormatObject* merge(FormatObject* other, FormatObjectMerger& merger) override;
    void ReadNoteTagStates() override;

    // --- note tags (kept by the owner) -----------------------------------------
    NoteTagState* InsertTag(const TagDefinitionDescriptor& descriptor, int position) {
        return tags_.InsertTag(descriptor, position);
    }
    void InsertTag(NoteTagState* state, int position) { tags_.InsertTag(state, position); }
    void ReplaceTag(int index, const TagDefinitionDescriptor& descriptor) {
        tags_.ReplaceTag(index, descriptor);
    }
    std::function<void()> DeleteTag(NoteTagState* state) override { return tags_.DeleteTag(state); }
    NoteTagStateOwner& NoteTags() override { return tags_; }

    bool isInkNodeWidthSetted() const;
    bool isInkNodeHeightSetted() const;
    // A new empty container in place of any held one (which loses this
    // node's reference).
    JcidInkContainer* CreateInkContainer();
    JcidInkContainer* Container() const;
    const std::list<UUIDex>& GetNestedInkNodesIDs() const { return m_NestedInkNodesIDs; }
    const UUIDex& GetInkContainerID() const { return m_InkContainerID; }

private:
    NoteTagStateOwner tags_;
};

// The grandparent's indent level, 0 without parent or grandparent.
int grandparent_indent_level(const FormatObject& node);

// Whether `node` changed later than `other` by at least a whole second.
int newer_by_last_modified(const DateTime& mine, const DateTime& theirs);

}  // namespace Korvanth::MSONE
