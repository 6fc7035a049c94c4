#include "shared/MS/ONE/ComplexTypes/ElementChildNodesContainer.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/ComplexTypes/OutlineElementNode.h"
#include "shared/MS/ONE/ComplexTypes/OutlineNode.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Generated/JcidReadOnlyPersistablePropertyContainerForAuthorGenerated.h"

namespace Korvanth::MSONE {

namespace {

FormatObject* objectOf(IChildNodeOfOutline* child) {
    return child ? child->AsFormatObject() : nullptr;
}

IChildNodeOfOutline* viewOf(ElementChildNodesContainer* container) {
    return container ? container->AsChildOfOutline() : nullptr;
}

DateTime now() {
    return DateTime::NowUTC();
}

}  // namespace

// --- virtual slots ---------------------------------------------------------------

std::function<void()> ElementChildNodesContainer::DeleteChildElementNode(const UUIDex& child) {
    return _deleteChildSoft(*this, m_ElementChildNodes, kElementChildNodesBit, m_ElementChildNodesIDs,
                            kElementChildNodesIDsBit, child);
}

void ElementChildNodesContainer::InsertOutlineElementIDAfter(const UUIDex& id, const UUIDex& after) {
    auto at = std::find(m_ElementChildNodesIDs.begin(), m_ElementChildNodesIDs.end(), after);
    if (at == m_ElementChildNodesIDs.end()) return;
    m_ElementChildNodesIDs.insert(std::next(at), id);
    _setFieldMask(kElementChildNodesIDsBit);
}

IChildNodeOfOutline* ElementChildNodesContainer::AsChildOfOutline() {
    return dynamic_cast<IChildNodeOfOutline*>(this);
}

int ElementChildNodesContainer::GetIndentLevel() {
    // Without a container above, nesting starts here.
    auto* above = dynamic_cast<ElementChildNodesContainer*>(GetParent());
    return GetOutlineElementChildLevel() + (above ? above->GetIndentLevel() : 0);
}

// --- lookups ---------------------------------------------------------------------

IChildNodeOfOutline* ElementChildNodesContainer::GetElementBefore(IChildNodeOfOutline* child) const {
    IChildNodeOfOutline* previous = nullptr;
    for (IChildNodeOfOutline* entry : m_ElementChildNodes) {
        if (entry == child) return previous;
        previous = entry;
    }
    return nullptr;
}

IChildNodeOfOutline* ElementChildNodesContainer::GetElementAfter(IChildNodeOfOutline* child) const {
    auto it = std::find(m_ElementChildNodes.begin(), m_ElementChildNodes.end(), child);
    if (it == m_ElementChildNodes.end() || std::next(it) == m_ElementChildNodes.end()) return nullptr;
    return *std::next(it);
}

bool ElementChildNodesContainer::HasElementChild(IChildNodeOfOutline* child) const {
    return std::find(m_ElementChildNodes.begin(), m_ElementChildNodes.end(), child) !=
           m_ElementChildNodes.end();
}

ElementChildNodesContainer* ElementChildNodesContainer::ElementParentOf(IChildNodeOfOutline* child) {
    FormatObject* object = objectOf(child);
    return object ? dynamic_cast<ElementChildNodesContainer*>(object->GetParent()) : nullptr;
}

ElementChildNodesContainer* ElementChildNodesContainer::AsContainer(IChildNodeOfOutline* child) {
    return dynamic_cast<ElementChildNodesContainer*>(objectOf(child));
}

JcidOutlineElementNode* ElementChildNodesContainer::AsElement(IChildNodeOfOutline* child) {
    return dynamic_cast<JcidOutlineElementNode*>(objectOf(child));
}

JcidOutlineGroup* ElementChildNodesContainer::AsGroup(IChildNodeOfOutline* child) {
    return dynamic_cast<JcidOutlineGroup*>(objectOf(child));
}

// --- small helpers -----------------------------------------------------------------

void ElementChildNodesContainer::touch() {
    MarkElementChildNodes();
    SetLastModifiedTime(now());
}

void ElementChildNodesContainer::setChildLevel(int level) {
    SetOutlineElementChildLevel(static_cast<uint8_t>(std::clamp(level, 1, kMaxChildLevel)));
}

void ElementChildNodesContainer::adopt(FormatObject* node) {
    if (auto* space = dynamic_cast<ObjectSpace*>(GetObjectSpace())) space->RegisterFormatObject(node);
}

bool ElementChildNodesContainer::unlinkRaw(IChildNodeOfOutline* child) {
    const size_t before = m_ElementChildNodes.size();
    m_ElementChildNodes.remove(child);
    if (m_ElementChildNodes.size() == before) return false;
    touch();
    return true;
}

// --- creating ------------------------------------------------------------------------

JcidOutlineElementNode* ElementChildNodesContainer::_createOutlineElement() {
    auto* element = new JcidOutlineElementNode();
    element->InitAsChild(this);
    adopt(element);
    // The element names the current author twice (first and most recent);
    // the lookup counted one reference, the second is counted here.
    IReadOnlyPersistablePropertyContainerForAuthor* current = GetObjectSpace() ? GetCurrentAuthor() : nullptr;
    auto* author = current ? dynamic_cast<JcidReadOnlyPersistablePropertyContainerForAuthorGenerated*>(
                                 current->AsFormatObject())
                           : nullptr;
    if (author) {
        author->IncreaseRefCount();
        element->SetAuthorOriginal(author);
        element->SetAuthorMostRecent(author);
    }
    touch();
    return element;
}

JcidOutlineGroup* ElementChildNodesContainer::_createOutlineGroup() {
    auto* group = new JcidOutlineGroup();
    group->InitAsChild(this);
    adopt(group);
    touch();
    return group;
}

JcidOutlineElementNode* ElementChildNodesContainer::CreateOutlineElement() {
    JcidOutlineElementNode* element = _createOutlineElement();
    m_ElementChildNodes.push_back(element);
    MarkElementChildNodes();
    return element;
}

JcidOutlineElementNode* ElementChildNodesContainer::CreateOutlineElementFront() {
    JcidOutlineElementNode* element = _createOutlineElement();
    m_ElementChildNodes.push_front(element);
    MarkElementChildNodes();
    return element;
}

JcidOutlineElementNode* ElementChildNodesContainer::CreateOutlineElementAfter(IChildNodeOfOutline* anchor,
                                                                              bool keepChildren) {
    JcidOutlineElementNode* element = _createOutlineElement();
    if (ElementParentOf(anchor)) {
        InsertOutlineElementAfter(element, anchor, keepChildren);
    } else {
        InsertOutlineElementIDAfter(element, anchor);
        SetLastModifiedTime(element->GetLastModifiedTime());
    }
    return element;
}

// --- unlinking -----------------------------------------------------------------------

void ElementChildNodesContainer::RemoveChildElementNode_NoUndo(IChildNodeOfOutline* child) {
    if (!unlinkRaw(child)) return;
    if (AsGroup(viewOf(this)) && m_ElementChildNodes.empty()) {
        // An emptied group leaves its container.
        if (GetParent()) Remove();
    } else if (m_ElementChildNodes.size() == 1 && AsGroup(m_ElementChildNodes.front())) {
        _unwrapOG(this);
    } else if (m_ElementChildNodes.empty()) {
        setChildLevel(1);
    }
    touch();
}

void ElementChildNodesContainer::ExtractElementsAfter(IChildNodeOfOutline* anchor,
                                                      std::list<IChildNodeOfOutline*>& out) {
    out.clear();
    auto from = m_ElementChildNodes.begin();
    if (anchor) {
        from = std::find(m_ElementChildNodes.begin(), m_ElementChildNodes.end(), anchor);
        if (from == m_ElementChildNodes.end()) return;
        ++from;
    }
    out.assign(from, m_ElementChildNodes.end());
    for (IChildNodeOfOutline* child : out) RemoveChildElementNode_NoUndo(child);
}

void ElementChildNodesContainer::ExtractElementsBefore(IChildNodeOfOutline* anchor,
                                                       std::list<IChildNodeOfOutline*>& out) {
    out.clear();
    auto to = m_ElementChildNodes.end();
    if (anchor) {
        to = std::find(m_ElementChildNodes.begin(), m_ElementChildNodes.end(), anchor);
        if (to == m_ElementChildNodes.end()) return;
    }
    out.assign(m_ElementChildNodes.begin(), to);
    for (IChildNodeOfOutline* child : out) RemoveChildElementNode_NoUndo(child);
}

// --- inserting -------------------------------------------------------------------------

void ElementChildNodesContainer::InsertOutlineElement(IChildNodeOfOutline* child) {
    FormatObject* object = objectOf(child);
    if (!object) return;
    if (m_ElementChildNodes.size() == 1 && m_ElementChildNodes.front() == child) return;
    JcidOutlineGroup* group = AsGroup(child);
    if (group && group != this) {
        if (HasElementChild(child)) unlinkRaw(child);
        ElementChildNodesContainer* last =
            m_ElementChildNodes.empty() ? nullptr : AsContainer(m_ElementChildNodes.back());
        if (last) {
            // A group never follows a sibling: its children hang from that
            // sibling's last row at the depth they are shown at. Emptied, the
            // group cuts itself from wherever it still stands; a group that
            // stood nowhere is let go here, so either way its one reference
            // is given up exactly once.
            _moveChildren(group, last, nullptr, true);
            if (!group->HasRestoreAction()) SendDeletedToTreeRoot(group);
            touch();
            return;
        }
    }
    if (ElementChildNodesContainer* from = ElementParentOf(child)) from->RemoveChildElementNode_NoUndo(child);
    m_ElementChildNodes.push_back(child);
    object->SetParent(this);
    touch();
}

void ElementChildNodesContainer::InsertOutlineElements(const std::list<IChildNodeOfOutline*>* children) {
    if (!children) return;
    for (IChildNodeOfOutline* child : *children) InsertOutlineElement(child);
}

void ElementChildNodesContainer::InsertOutlineElementFront(IChildNodeOfOutline* child) {
    FormatObject* object = objectOf(child);
    if (!object) return;
    if (ElementChildNodesContainer* from = ElementParentOf(child)) from->RemoveChildElementNode_NoUndo(child);
    if (!m_ElementChildNodes.empty()) {
        if (JcidOutlineGroup* group = AsGroup(m_ElementChildNodes.front())) {
            if (group->GetElementChildNodes()->empty()) {
                if (group->GetParent() == this) group->Remove();
                m_ElementChildNodes.remove(group);
            } else if (auto* host = AsContainer(child)) {
                // The group's rows now follow `child`'s subtree: hang them
                // from its last row, deep enough to keep their indentation.
                const int groupLevel = group->GetOutlineElementChildLevel();
                std::list<IChildNodeOfOutline*> taken;
                group->ExtractElementsAfter(nullptr, taken);
                m_ElementChildNodes.remove(group);
                ElementChildNodesContainer* target = host;
                int need = groupLevel;
                // Walk down the last rows while they are shallower than needed.
                while (!target->GetElementChildNodes()->empty() &&
                       need > target->GetOutlineElementChildLevel()) {
                    need -= target->GetOutlineElementChildLevel();
                    auto* deeper = AsContainer(target->GetElementChildNodes()->back());
                    if (!deeper) break;
                    target = deeper;
                }
                if (target->GetElementChildNodes()->empty()) {
                    target->setChildLevel(need);
                    for (IChildNodeOfOutline* moved : taken) target->InsertOutlineElement(moved);
                } else if (need == target->GetOutlineElementChildLevel()) {
                    for (IChildNodeOfOutline* moved : taken) target->InsertOutlineElement(moved);
                } else {
                    // Shallower than the existing children: their own
                    // depth moves into a group so the new rows fit.
                    _wrapOG(target, need);
                    for (IChildNodeOfOutline* moved : taken) target->InsertOutlineElement(moved);
                }
            }
        }
    }
    m_ElementChildNodes.push_front(child);
    object->SetParent(this);
    touch();
}

void ElementChildNodesContainer::InsertOutlineElementsFront(const std::list<IChildNodeOfOutline*>& children) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) InsertOutlineElementFront(*it);
}

void ElementChildNodesContainer::InsertOutlineElementAfter(IChildNodeOfOutline* child,
                                                           IChildNodeOfOutline* anchor, bool keepChildren) {
    FormatObject* object = objectOf(child);
    if (!object || child == anchor) return;
    if (ElementChildNodesContainer* from = ElementParentOf(child)) from->RemoveChildElementNode_NoUndo(child);
    ElementChildNodesContainer* target = ElementParentOf(anchor);
    if (!target) target = this;
    auto& list = target->m_ElementChildNodes;
    auto at = std::find(list.begin(), list.end(), anchor);
    list.insert(at == list.end() ? list.begin() : std::next(at), child);
    object->SetParent(target);
    ElementChildNodesContainer* anchorContainer = AsContainer(anchor);
    ElementChildNodesContainer* childContainer = AsContainer(child);
    if (!keepChildren && anchorContainer && childContainer &&
        !anchorContainer->GetElementChildNodes()->empty()) {
        _moveChildren(anchorContainer, childContainer, nullptr, true);
    }
    target->touch();
}

void ElementChildNodesContainer::InsertOutlineElementsAfter(const std::list<IChildNodeOfOutline*>& children,
                                                            IChildNodeOfOutline* anchor) {
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        InsertOutlineElementAfter(*it, anchor, false);
}

void ElementChildNodesContainer::InsertOutlineElementBefore(IChildNodeOfOutline* child,
                                                            IChildNodeOfOutline* anchor) {
    ElementChildNodesContainer* target = ElementParentOf(anchor);
    if (!target) return;
    if (IChildNodeOfOutline* previous = target->GetElementBefore(anchor)) {
        if (previous == child) return;
        target->InsertOutlineElementAfter(child, previous, true);
    } else {
        target->InsertOutlineElementFront(child);
    }
}

bool ElementChildNodesContainer::InsertOutlineElementIDAfter(IChildNodeOfOutline* child,
                                                             IChildNodeOfOutline* anchor) {
    FormatObject* object = objectOf(child);
    FormatObject* anchorObject = objectOf(anchor);
    if (!object || !anchorObject) return false;
    auto at = std::find(m_ElementChildNodes.begin(), m_ElementChildNodes.end(), anchor);
    if (at != m_ElementChildNodes.end()) {
        m_ElementChildNodes.insert(std::next(at), child);
        object->SetParent(this);
        _setFieldMask(kElementChildNodesBit);
        return true;
    }
    auto id = std::find(m_ElementChildNodesIDs.begin(), m_ElementChildNodesIDs.end(), anchorObject->GetOid());
    if (id == m_ElementChildNodesIDs.end()) return false;
    m_ElementChildNodesIDs.insert(std::next(id), object->GetOid());
    _setFieldMask(kElementChildNodesIDsBit);
    return true;
}

// --- groups ------------------------------------------------------------------------------

void ElementChildNodesContainer::_wrapOG(ElementChildNodesContainer* container, int level) {
    if (!container) return;
    const int current = container->GetOutlineElementChildLevel();
    if (level >= current || container->GetElementChildNodes()->empty()) return;
    // Moved by hand rather than through the clean-ups of unlinking, so no
    // stand-in element is needed to keep `container` from normalising
    // itself half-way.
    JcidOutlineGroup* group = _createOutlineGroup();
    std::list<IChildNodeOfOutline*> children = *container->GetElementChildNodes();
    for (IChildNodeOfOutline* child : children) container->unlinkRaw(child);
    for (IChildNodeOfOutline* child : children) {
        group->m_ElementChildNodes.push_back(child);
        objectOf(child)->SetParent(group);
    }
    group->setChildLevel(current - level);
    group->touch();
    container->m_ElementChildNodes.push_front(group);
    group->SetParent(container);
    container->setChildLevel(level);
    container->touch();
}

int ElementChildNodesContainer::_unwrapOG(ElementChildNodesContainer* container) {
    if (!container) return 1;
    const int level = container->GetOutlineElementChildLevel();
    auto* list = container->GetElementChildNodes();
    if (list->size() != 1) return level;
    JcidOutlineGroup* group = AsGroup(list->front());
    if (!group) return level;
    const int groupLevel = group->GetOutlineElementChildLevel();
    std::list<IChildNodeOfOutline*> children = *group->GetElementChildNodes();
    for (IChildNodeOfOutline* child : children) group->unlinkRaw(child);
    // The emptied group is cut: one reference fewer, listed as deleted.
    container->DeleteChildElementNode(group->GetOid());
    container->m_ElementChildNodes.remove(group);
    for (IChildNodeOfOutline* child : children) {
        container->m_ElementChildNodes.push_back(child);
        objectOf(child)->SetParent(container);
    }
    container->setChildLevel(level + groupLevel);
    container->touch();
    return level;
}

// --- cutting ---------------------------------------------------------------------------

std::function<void()> ElementChildNodesContainer::DeleteChild(const UUIDex& oid) {
    auto found =
        std::find_if(m_ElementChildNodes.begin(), m_ElementChildNodes.end(), [&](IChildNodeOfOutline* c) {
            FormatObject* object = objectOf(c);
            return object && object->GetOid() == oid;
        });
    if (found == m_ElementChildNodes.end()) {
        // A child known only by identifier (never bound) is cut from the
        // identifier list alone.
        return DeleteChildElementNode(oid);
    }
    std::function<void()> cut = DeleteChildElementNode(oid);
    if (!cut) return {};
    std::vector<std::function<void()>> steps;
    if (m_ElementChildNodes.size() == 1 && AsGroup(m_ElementChildNodes.front())) {
        const int level = _unwrapOG(this);
        steps.push_back([this, level]() { _wrapOG(this, level); });
    } else if (m_ElementChildNodes.empty()) {
        const int level = GetOutlineElementChildLevel();
        setChildLevel(1);
        steps.push_back([this, level]() { setChildLevel(level); });
    }
    touch();
    steps.push_back(std::move(cut));
    return [steps, this]() {
        for (const auto& step : steps) step();
        touch();
    };
}

// --- display order ------------------------------------------------------------------------

void ElementChildNodesContainer::CopyAllChildren(ElementChildNodesContainer* container,
                                                 std::list<JcidOutlineElementNode*>& out) {
    if (!container) return;
    for (IChildNodeOfOutline* child : *container->GetElementChildNodes()) {
        if (JcidOutlineElementNode* element = AsElement(child)) out.push_back(element);
        CopyAllChildren(AsContainer(child), out);
    }
}

JcidOutlineElementNode* ElementChildNodesContainer::_findLastOE(ElementChildNodesContainer* container) {
    while (container && !container->GetElementChildNodes()->empty()) {
        IChildNodeOfOutline* last = container->GetElementChildNodes()->back();
        ElementChildNodesContainer* lastContainer = AsContainer(last);
        if (!lastContainer || lastContainer->GetElementChildNodes()->empty()) return AsElement(last);
        container = lastContainer;
    }
    return nullptr;
}

// --- moving all children -----------------------------------------------------------------

void ElementChildNodesContainer::_moveChildren(ElementChildNodesContainer* source,
                                               ElementChildNodesContainer* target,
                                               IChildNodeOfOutline* anchor, bool append) {
    if (!source || !target || source == target) return;
    const int from = source->GetOutlineElementChildLevel();
    const int to = target->GetOutlineElementChildLevel();
    std::list<JcidOutlineElementNode*> all;
    CopyAllChildren(source, all);
    std::list<IChildNodeOfOutline*> children;
    source->ExtractElementsAfter(nullptr, children);
    if (append) {
        target->InsertOutlineElements(&children);
    } else if (anchor) {
        target->InsertOutlineElementsAfter(children, anchor);
    } else {
        target->InsertOutlineElementsFront(children);
    }
    // Each indent or outdent leaves the rows below the moved one where they
    // are shown, so every row of the moved subtree is corrected by itself.
    _adjustLevel(all, from, to);
    source->touch();
    target->touch();
}

void ElementChildNodesContainer::MoveOutlineElementsFrom(ElementChildNodesContainer* source) {
    _moveChildren(source, this, nullptr, true);
}

void ElementChildNodesContainer::MoveOutlineElementsFromAndInsertAfter(ElementChildNodesContainer* source,
                                                                       IChildNodeOfOutline* anchor) {
    _moveChildren(source, this, anchor, false);
}

void ElementChildNodesContainer::_adjustLevel(JcidOutlineElementNode* element, int from, int to) {
    if (!element) return;
    for (int i = to; i < from; ++i) IncreaseOutlineElementChildLevel(element);
    for (int i = from; i < to; ++i) DecreaseOutlineElementChildLevel(element);
}

void ElementChildNodesContainer::_adjustLevel(const std::list<JcidOutlineElementNode*>& elements, int from,
                                              int to) {
    for (JcidOutlineElementNode* element : elements) _adjustLevel(element, from, to);
}

// --- indent and outdent ------------------------------------------------------------------

void ElementChildNodesContainer::IncreaseOutlineElementChildLevel(JcidOutlineElementNode* element) {
    ElementChildNodesContainer* parent = element ? element->GetElementParent() : nullptr;
    if (!parent || !parent->HasElementChild(element)) return;
    // A row already at the deepest level a byte can store stays there.
    if (parent->GetIndentLevel() >= kMaxChildLevel) return;
    IChildNodeOfOutline* previous = parent->GetElementBefore(element);
    auto& siblings = *parent->GetElementChildNodes();
    if (!previous) {
        if (siblings.size() == 1) {
            parent->setChildLevel(parent->GetOutlineElementChildLevel() + 1);
            parent->touch();
        } else {
            // The group goes in first, so the parent never holds fewer than
            // two children while the element moves into it.
            JcidOutlineGroup* group = _createOutlineGroup();
            parent->m_ElementChildNodes.push_front(group);
            group->SetParent(parent);
            parent->unlinkRaw(element);
            group->m_ElementChildNodes.push_back(element);
            element->SetParent(group);
            group->touch();
            parent->touch();
        }
    } else if (JcidOutlineGroup* group = AsGroup(previous); group && siblings.back() == element) {
        if (group->GetOutlineElementChildLevel() >= 2) {
            group->setChildLevel(group->GetOutlineElementChildLevel() - 1);
        } else {
            std::list<IChildNodeOfOutline*> taken;
            group->ExtractElementsAfter(nullptr, taken);
            for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
                parent->m_ElementChildNodes.push_front(*it);
                objectOf(*it)->SetParent(parent);
            }
        }
        parent->setChildLevel(parent->GetOutlineElementChildLevel() + 1);
        parent->touch();
    } else {
        ElementChildNodesContainer* host = AsContainer(previous);
        if (!host) return;
        if (host->GetOutlineElementChildLevel() >= 2) {
            if (!host->GetElementChildNodes()->empty()) {
                _wrapOG(host, 1);
            } else {
                host->setChildLevel(1);
            }
        }
        host->InsertOutlineElement(element);
    }
    // The element's own children stay where they were shown.
    if (!element->GetElementChildNodes()->empty()) {
        if (element->GetOutlineElementChildLevel() >= 2) {
            element->setChildLevel(element->GetOutlineElementChildLevel() - 1);
        } else if (ElementChildNodesContainer* now = element->GetElementParent()) {
            std::list<IChildNodeOfOutline*> taken;
            element->ExtractElementsAfter(nullptr, taken);
            for (IChildNodeOfOutline* child : taken) now->InsertOutlineElement(child);
        }
    }
}

void ElementChildNodesContainer::DecreaseOutlineElementChildLevel(JcidOutlineElementNode* element) {
    ElementChildNodesContainer* parent = element ? element->GetElementParent() : nullptr;
    if (!parent || !parent->HasElementChild(element)) return;
    const bool top = parent->AsChildOfOutline() == nullptr;
    if (top && parent->GetOutlineElementChildLevel() <= 1) return;
    const bool hasChildren = !element->GetElementChildNodes()->empty();
    if (parent->GetElementChildNodes()->back() != element) {
        if (hasChildren) {
            element->setChildLevel(element->GetOutlineElementChildLevel() + 1);
            _wrapOG(element, 1);
        }
        std::list<IChildNodeOfOutline*> following;
        parent->ExtractElementsAfter(element, following);
        for (IChildNodeOfOutline* child : following) element->InsertOutlineElement(child);
    } else if (hasChildren) {
        element->setChildLevel(element->GetOutlineElementChildLevel() + 1);
    }
    // The parent may have normalised itself while its list was cut short.
    parent = element->GetElementParent();
    if (!parent) return;
    if (parent->GetOutlineElementChildLevel() >= 2) {
        parent->setChildLevel(parent->GetOutlineElementChildLevel() - 1);
        IChildNodeOfOutline* previous = parent->GetElementBefore(element);
        if (JcidOutlineGroup* group = AsGroup(previous)) {
            group->setChildLevel(group->GetOutlineElementChildLevel() + 1);
        } else if (previous) {
            std::list<IChildNodeOfOutline*> before;
            parent->ExtractElementsBefore(element, before);
            JcidOutlineGroup* group = _createOutlineGroup();
            for (IChildNodeOfOutline* child : before) {
                group->m_ElementChildNodes.push_back(child);
                objectOf(child)->SetParent(group);
            }
            group->touch();
            parent->m_ElementChildNodes.push_front(group);
            group->SetParent(parent);
        }
        parent->touch();
    } else if (ElementChildNodesContainer* grand = ElementParentOf(viewOf(parent))) {
        grand->InsertOutlineElementAfter(element, viewOf(parent), true);
    }
}

// --- moves ------------------------------------------------------------------------------

bool ElementChildNodesContainer::MoveUp(JcidOutlineElementNode* element, bool withChildren) {
    ElementChildNodesContainer* parent = element ? element->GetElementParent() : nullptr;
    if (!parent || !parent->HasElementChild(element)) return false;
    const int level = parent->GetIndentLevel();
    IChildNodeOfOutline* previous = parent->GetElementBefore(element);
    JcidOutlineElementNode* target = nullptr;
    if (previous) {
        ElementChildNodesContainer* previousContainer = AsContainer(previous);
        if (previousContainer && !previousContainer->GetElementChildNodes()->empty()) {
            target = _findLastOE(previousContainer);
        } else {
            target = AsElement(previous);
        }
    } else {
        ElementChildNodesContainer* at = parent;
        while (at && !dynamic_cast<JcidOutlineElementNode*>(at)) {
            if (at->AsChildOfOutline() == nullptr) return false;
            at = ElementParentOf(at->AsChildOfOutline());
        }
        target = dynamic_cast<JcidOutlineElementNode*>(at);
    }
    if (!target) return false;
    if (!withChildren && !element->GetElementChildNodes()->empty()) {
        std::list<JcidOutlineElementNode*> below;
        CopyAllChildren(element, below);
        for (JcidOutlineElementNode* row : below) MoveUp(row, false);
    }
    InsertOutlineElementBefore(element, target);
    if (ElementChildNodesContainer* now = element->GetElementParent()) {
        _adjustLevel(element, level, now->GetIndentLevel());
    }
    return true;
}

bool ElementChildNodesContainer::MoveDown(JcidOutlineElementNode* element, bool withChildren) {
    ElementChildNodesContainer* parent = element ? element->GetElementParent() : nullptr;
    if (!parent || !parent->HasElementChild(element)) return false;
    const int level = parent->GetIndentLevel();
    const bool hasChildren = !element->GetElementChildNodes()->empty();
    JcidOutlineElementNode* target = nullptr;
    if (withChildren || !hasChildren) {
        IChildNodeOfOutline* next = parent->GetElementAfter(element);
        ElementChildNodesContainer* at = parent;
        while (!next) {
            IChildNodeOfOutline* view = at->AsChildOfOutline();
            if (!view) return false;
            ElementChildNodesContainer* above = ElementParentOf(view);
            if (!above) return false;
            next = above->GetElementAfter(view);
            at = above;
        }
        target = AsElement(next);
    } else {
        ElementChildNodesContainer* at = element;
        while (at) {
            auto* list = at->GetElementChildNodes();
            if (list->empty()) return false;
            if (JcidOutlineElementNode* first = AsElement(list->front())) {
                target = first;
                break;
            }
            at = AsContainer(list->front());
        }
    }
    if (!target) return false;
    if (!withChildren && hasChildren) {
        std::list<JcidOutlineElementNode*> below;
        CopyAllChildren(element, below);
        for (JcidOutlineElementNode* row : below) MoveUp(row, false);
    }
    InsertOutlineElementAfter(element, target, false);
    if (ElementChildNodesContainer* now = element->GetElementParent()) {
        _adjustLevel(element, level, now->GetIndentLevel());
    }
    return true;
}

// --- top content container ------------------------------------------------------------

JcidRichTextOENode* TopContentContainer::CreateRichTextElement() {
    return CreateOutlineElement()->CreateRichTextElement();
}

JcidRichTextOENode* TopContentContainer::CreateRichTextElementFront() {
    return CreateOutlineElementFront()->CreateRichTextElement();
}

JcidTableNode* TopContentContainer::CreateTableElement() {
    return CreateOutlineElement()->CreateTableElement();
}

JcidInkNode* TopContentContainer::CreateInkElement() {
    return CreateOutlineElement()->CreateInkElement();
}

JcidImageNode* TopContentContainer::AddImage(const UUID& picture, const UUID& webPicture,
                                             const String& fileName, float width, float height) {
    return CreateOutlineElement()->AddImage(picture, webPicture, fileName, width, height);
}

JcidImageNode* TopContentContainer::AddImage(const String& sourcePath, const String& fileName, float width,
                                             float height) {
    return CreateOutlineElement()->AddImage(sourcePath, fileName, width, height);
}

JcidEmbeddedFileNode* TopContentContainer::AddFile(const UUID& file, const String& fileName, const UUID& icon,
                                                   const String& iconName, float width, float height) {
    return CreateOutlineElement()->AddFile(file, fileName, icon, iconName, width, height);
}

JcidEmbeddedFileNode* TopContentContainer::AddFile(const String& filePath, const String& fileName,
                                                   const String& iconPath, const String& iconName,
                                                   float width, float height) {
    return CreateOutlineElement()->AddFile(filePath, fileName, iconPath, iconName, width, height);
}

}  // namespace Korvanth::MSONE
