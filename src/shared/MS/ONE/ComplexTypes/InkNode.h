#pragma once
// An ink drawing: the ink node places it (offset, size, scale) on a page or
// in an outline element and owns one ink container; the container lists the
// strokes in drawing order. Ink containers also hang directly under rich
// text. Ink nodes may nest.

#include <functional>
#include <list>

#include "shared/MS/ONE/ComplexTypes/InkStroke.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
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

// Nested tag definitions and other references of the note-tag list are kept
// by the node frame; the typed references are the node's own.
class JcidInkNode : public NodeFrame<JcidInkNodeGenerated> {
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

    bool isInkNodeWidthSetted() const;
    bool isInkNodeHeightSetted() const;
    // A new empty container in place of any held one (which loses this
    // node's reference).
    JcidInkContainer* CreateInkContainer();
    JcidInkContainer* Container() const;
    const std::list<UUIDex>& GetNestedInkNodesIDs() const { return m_NestedInkNodesIDs; }
    const UUIDex& GetInkContainerID() const { return m_InkContainerID; }
};

// The objects a node's note-tag list refers to (tag definitions), as bound by
// the node frame.
void note_tag_children(const NodeFrameState& frame, std::list<FormatObject*>& out);

// The grandparent's indent level, 0 without parent or grandparent.
int grandparent_indent_level(const FormatObject& node);

// Whether `node` changed later than `other` by at least a whole second.
int newer_by_last_modified(const DateTime& mine, const DateTime& theirs);

}  // namespace Korvanth::MSONE
