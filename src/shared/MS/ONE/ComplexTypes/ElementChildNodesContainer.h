#pragma once
// Node bases of the outline-like containers (outlines, outline elements,
// outline groups, table cells): they hold the element-children members and
// the layout values these share and leave the setters to the generated
// classes, which own the mask bits.
//
// Every edit of an element child list goes through this base so that the
// tree stays in its normal form: no outline group stays empty, no container
// keeps a group as its only child, an emptied container has child level 1,
// and every row keeps the indentation at which it is shown. Unlinking and
// moving never change reference counts; only cutting does, once per cut.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

#include "shared/MS/ONE/ComplexTypes/ChildNodeInterfaces.h"
#include "shared/MS/ONE/ComplexTypes/FormatObject.h"
#include "shared/utils/DateTime.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {
class PrtFourBytesOfLengthFollowedByData;
}

namespace Korvanth::MSONE {

class JcidOutlineElementNode;
class JcidOutlineGroup;
class JcidRichTextOENode;
class JcidTableNode;
class JcidInkNode;
class JcidImageNode;
class JcidEmbeddedFileNode;

class ElementChildNodesContainer : public FormatObject {
public:
    // Mask bits every container class gives its element child list.
    static constexpr uint64_t kElementChildNodesBit = 0x2;
    static constexpr uint64_t kElementChildNodesIDsBit = 0x4;
    // Child levels are stored in one byte.
    static constexpr int kMaxChildLevel = 255;

    virtual std::list<IChildNodeOfOutline*>* GetElementChildNodes() { return &m_ElementChildNodes; }
    virtual std::list<UUIDex>* GetElementChildNodesIDs() { return &m_ElementChildNodesIDs; }
    virtual uint8_t GetOutlineElementChildLevel() const { return m_OutlineElementChildLevel; }
    // Cuts one element child with an action that puts it back.
    virtual std::function<void()> DeleteChildElementNode(const UUIDex& child);
    virtual void SetElementChildNodesIDs(std::list<UUIDex>& ids) = 0;
    virtual void SetElementChildNodes(std::list<IChildNodeOfOutline*>* nodes) = 0;
    virtual void SetOutlineElementChildLevel(uint8_t level) = 0;
    virtual void SetLastModifiedTime(DateTime time) = 0;
    virtual void MarkElementChildNodes() = 0;
    // Puts the identifier of `id` after `after` in the identifier list when
    // `after` is only known by identifier (an unbound list).
    virtual void InsertOutlineElementIDAfter(const UUIDex& id, const UUIDex& after);
    virtual IChildNodeOfOutline* AsChildOfOutline();

    // --- the container as a whole --------------------------------------------
    std::function<void()> DeleteChild(const UUIDex& child) override;
    // The sum of the child levels from this container up to the nearest
    // outline or table cell: the level its children are shown at.
    int GetIndentLevel() override;
    int GetNestingLevel() { return GetIndentLevel(); }
    // Outlines and table cells: where nesting starts.
    virtual bool IsTopContentContainer() const { return false; }

    // --- lookups ---------------------------------------------------------------
    IChildNodeOfOutline* GetElementBefore(IChildNodeOfOutline* child) const;
    IChildNodeOfOutline* GetElementAfter(IChildNodeOfOutline* child) const;
    bool HasElementChild(IChildNodeOfOutline* child) const;
    // The container `child` stands in (null when its parent is none).
    static ElementChildNodesContainer* ElementParentOf(IChildNodeOfOutline* child);
    static ElementChildNodesContainer* AsContainer(IChildNodeOfOutline* child);
    static JcidOutlineElementNode* AsElement(IChildNodeOfOutline* child);
    static JcidOutlineGroup* AsGroup(IChildNodeOfOutline* child);

    // --- creating ----------------------------------------------------------------
    JcidOutlineElementNode* CreateOutlineElement();
    JcidOutlineElementNode* CreateOutlineElementFront();
    JcidOutlineElementNode* CreateOutlineElementAfter(IChildNodeOfOutline* anchor, bool keepChildren = false);

    // --- moving children between containers (no reference count change) ---
    void InsertOutlineElement(IChildNodeOfOutline* child);
    void InsertOutlineElements(const std::list<IChildNodeOfOutline*>* children);
    void InsertOutlineElementFront(IChildNodeOfOutline* child);
    void InsertOutlineElementsFront(const std::list<IChildNodeOfOutline*>& children);
    void InsertOutlineElementAfter(IChildNodeOfOutline* child, IChildNodeOfOutline* anchor,
                                   bool keepChildren = false);
    void InsertOutlineElementsAfter(const std::list<IChildNodeOfOutline*>& children,
                                    IChildNodeOfOutline* anchor);
    void InsertOutlineElementBefore(IChildNodeOfOutline* child, IChildNodeOfOutline* anchor);
    // Places `child` directly after `anchor` in this container's lists (the
    // object list when `anchor` is there, else the identifier list); false
    // when neither holds it.
    bool InsertOutlineElementIDAfter(IChildNodeOfOutline* child, IChildNodeOfOutline* anchor);
    void RemoveChildElementNode_NoUndo(IChildNodeOfOutline* child);
    void ExtractElements(std::list<IChildNodeOfOutline*>& out) { ExtractElementsAfter(nullptr, out); }
    void ExtractElementsAfter(IChildNodeOfOutline* anchor, std::list<IChildNodeOfOutline*>& out);
    void ExtractElementsBefore(IChildNodeOfOutline* anchor, std::list<IChildNodeOfOutline*>& out);
    void MoveOutlineElementsFrom(ElementChildNodesContainer* source);
    void MoveOutlineElementsFromAndInsertAfter(ElementChildNodesContainer* source,
                                               IChildNodeOfOutline* anchor);

    // --- levels and moves ----------------------------------------------------
    void IncreaseOutlineElementChildLevel(JcidOutlineElementNode* element);
    void DecreaseOutlineElementChildLevel(JcidOutlineElementNode* element);
    bool MoveUp(JcidOutlineElementNode* element, bool withChildren);
    bool MoveDown(JcidOutlineElementNode* element, bool withChildren);
    // Every outline element below `container`, in display order.
    static void CopyAllChildren(ElementChildNodesContainer* container,
                                std::list<JcidOutlineElementNode*>& out);

protected:
    JcidOutlineElementNode* _createOutlineElement();
    JcidOutlineGroup* _createOutlineGroup();
    // Puts `container`'s children into a new group at the depth they are
    // shown at, so that new children of `container` stand `level` below it.
    void _wrapOG(ElementChildNodesContainer* container, int level);
    // Lifts the children of `container`'s only child, a group, into it;
    // returns the former child level.
    int _unwrapOG(ElementChildNodesContainer* container);
    void _moveChildren(ElementChildNodesContainer* source, ElementChildNodesContainer* target,
                       IChildNodeOfOutline* anchor = nullptr, bool append = true);
    void _adjustLevel(JcidOutlineElementNode* element, int from, int to);
    void _adjustLevel(const std::list<JcidOutlineElementNode*>& elements, int from, int to);
    static JcidOutlineElementNode* _findLastOE(ElementChildNodesContainer* container);

    // Takes `child` out of the list without any clean-up; true when it was there.
    bool unlinkRaw(IChildNodeOfOutline* child);
    // Marks the list changed and stamps the time.
    void touch();
    void setChildLevel(int level);
    // A new node created below this one and owned by its object space.
    void adopt(FormatObject* node);

    std::list<IChildNodeOfOutline*> m_ElementChildNodes;
    std::list<UUIDex> m_ElementChildNodesIDs;
    uint8_t m_OutlineElementChildLevel = 0;
};

class TopContentContainer : public ElementChildNodesContainer {
public:
    virtual bool GetEnforceOutlineStructure() const { return m_EnforceOutlineStructure; }
    virtual float GetLayoutMaxWidth() const { return m_LayoutMaxWidth; }
    virtual std::list<float>* GetRgOutlineIndentDistance() { return &m_RgOutlineIndentDistance; }
    virtual uint8_t GetBodyTextAlignment() const { return m_BodyTextAlignment; }
    virtual void SetEnforceOutlineStructure(bool value) = 0;
    virtual void SetLayoutMaxWidth(float value) = 0;
    virtual void SetRgOutlineIndentDistance(std::list<float>* value) = 0;
    virtual void SetBodyTextAlignment(uint8_t value) = 0;
    IChildNodeOfOutline* AsChildOfOutline() override { return nullptr; }
    bool IsTopContentContainer() const override { return true; }
    int GetIndentLevel() override { return GetOutlineElementChildLevel(); }

    // The stored form of the indent distances (null until read or gathered).
    const std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData>& GetRgOutlineIndentDistanceData()
        const {
        return m_RgOutlineIndentDistanceData;
    }

    // A new element with new content, at the end (or the front).
    JcidRichTextOENode* CreateRichTextElement();
    JcidRichTextOENode* CreateRichTextElementFront();
    JcidTableNode* CreateTableElement();
    JcidInkNode* CreateInkElement();
    JcidImageNode* AddImage(const UUID& picture, const UUID& webPicture, const String& fileName, float width,
                            float height);
    JcidImageNode* AddImage(const String& sourcePath, const String& fileName, float width, float height);
    JcidEmbeddedFileNode* AddFile(const UUID& file, const String& fileName, const UUID& icon,
                                  const String& iconName, float width, float height);
    JcidEmbeddedFileNode* AddFile(const String& filePath, const String& fileName, const String& iconPath,
                                  const String& iconName, float width, float height);

protected:
    bool m_EnforceOutlineStructure = false;
    float m_LayoutMaxWidth = 0.0f;
    std::list<float> m_RgOutlineIndentDistance;
    std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData> m_RgOutlineIndentDistanceData;
    uint8_t m_BodyTextAlignment = 0;
};

}  // namespace Korvanth::MSONE
