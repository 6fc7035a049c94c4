#pragma once
// Node bases of the outline-like containers (outlines, outline elements,
// outline groups, table cells): they hold the element-children members and
// the layout values these share and leave the setters to the generated
// classes, which own the mask bits.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

#include "shared/MS/ONE/ComplexTypes/ChildNodeInterfaces.h"
#include "shared/MS/ONE/ComplexTypes/FormatObject.h"
#include "shared/utils/DateTime.h"

namespace Korvanth::MSONESTORE {
class PrtFourBytesOfLengthFollowedByData;
}

namespace Korvanth::MSONE {

class ElementChildNodesContainer : public FormatObject {
public:
    virtual std::list<IChildNodeOfOutline*>* GetElementChildNodes() { return &m_ElementChildNodes; }
    virtual std::list<UUIDex>* GetElementChildNodesIDs() { return &m_ElementChildNodesIDs; }
    virtual uint8_t GetOutlineElementChildLevel() const { return m_OutlineElementChildLevel; }
    // Takes the element child out; the node classes give it a body.
    virtual std::function<void()> DeleteChildElementNode(const UUIDex& child);
    virtual void SetElementChildNodesIDs(std::list<UUIDex>& ids) = 0;
    virtual void SetElementChildNodes(std::list<IChildNodeOfOutline*>* nodes) = 0;
    virtual void SetOutlineElementChildLevel(uint8_t level) = 0;
    virtual void SetLastModifiedTime(DateTime time) = 0;
    virtual void MarkElementChildNodes() = 0;
    // Inserts an element identifier after another; the node classes give it a body.
    virtual void InsertOutlineElementIDAfter(const UUIDex& id, const UUIDex& after);
    virtual IChildNodeOfOutline* AsChildOfOutline();

protected:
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

protected:
    bool m_EnforceOutlineStructure = false;
    float m_LayoutMaxWidth = 0.0f;
    std::list<float> m_RgOutlineIndentDistance;
    std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData> m_RgOutlineIndentDistanceData;
    uint8_t m_BodyTextAlignment = 0;
};

}  // namespace Korvanth::MSONE
