#include "shared/MS/ONE/ComplexTypes/InkNode.h"

#include <algorithm>

#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONE {

namespace {

const char* kLogProject = "di_vav_uvu";

constexpr uint64_t kStrokesObjects = uint64_t{1} << 0;
constexpr uint64_t kStrokesIds = uint64_t{1} << 1;

constexpr uint64_t kContainerObject = uint64_t{1} << 1;
constexpr uint64_t kContainerId = uint64_t{1} << 2;
constexpr uint64_t kNestedObjects = uint64_t{1} << 9;
constexpr uint64_t kNestedIds = uint64_t{1} << 10;
constexpr uint64_t kWidth = uint64_t{1} << 5;
constexpr uint64_t kHeight = uint64_t{1} << 6;

constexpr uint64_t kNoteTagStates = uint64_t{1} << 16;
constexpr uint64_t kNoteTagStatesArray = uint64_t{1} << 17;

// Takes the object `oid` out of `objects` and its identifier out of `ids`,
// marking what changed; no count changes.
template <class T>
void drop_from(FormatObject& node, std::list<T*>& objects, uint64_t objectBit, std::list<UUIDex>& ids,
               uint64_t idBit, const UUIDex& oid) {
    const auto before = objects.size();
    objects.remove_if([&](T* object) {
        FormatObject* format = node_object(object);
        return format != nullptr && format->GetOid() == oid;
    });
    if (objects.size() != before) node._setChangedMask(objectBit);
    const auto idsBefore = ids.size();
    ids.remove(oid);
    if (ids.size() != idsBefore) node._setChangedMask(idBit);
}

}  // namespace

int grandparent_indent_level(const FormatObject& node) {
    FormatObject* parent = node.GetParent();
    FormatObject* grandparent = parent != nullptr ? parent->GetParent() : nullptr;
    return grandparent != nullptr ? grandparent->GetIndentLevel() : 0;
}

int newer_by_last_modified(const DateTime& mine, const DateTime& theirs) {
    return mine.SecondsFrom1970().seconds() - theirs.SecondsFrom1970().seconds() > 0 ? 1 : 0;
}

// --- container ---------------------------------------------------------------------

JcidInkContainer::JcidInkContainer() = default;
JcidInkContainer::~JcidInkContainer() = default;

void JcidInkContainer::BindChildrenImpl(IFormatObjectFactory* factory) {
    JcidInkContainerGenerated::BindChildrenImpl(factory);
    if (factory == nullptr || m_InkStrokesIDs.empty()) return;
    MarkInkStrokes();
    m_InkStrokes.clear();
    for (const UUIDex& id : m_InkStrokesIDs) {
        auto* stroke =
            dynamic_cast<JcidInkStroke*>(factory->GetFormatObject(this, id, typeid(JcidInkStroke)));
        if (stroke != nullptr) {
            m_InkStrokes.push_back(stroke);
        } else {
            KLOG(kLogProject, 1) << "Error when building hierarchy for InkContainer" << EndL;
        }
    }
}

bool JcidInkContainer::merge_children(FormatObjectMerger& merger) {
    merge_list(merger, 0x24003416, 1, m_InkStrokesIDs);
    return true;
}

void JcidInkContainer::DeleteFromCollections(UUIDex child) {
    drop_from(*this, m_InkStrokes, kStrokesObjects, m_InkStrokesIDs, kStrokesIds, child);
}

std::function<void()> JcidInkContainer::DeleteChild(const UUIDex& child) {
    return _deleteChildSoft(*this, m_InkStrokes, kStrokesObjects, m_InkStrokesIDs, kStrokesIds, child);
}

bool JcidInkContainer::HasOidReferences() const {
    return !m_InkStrokes.empty() || !m_InkStrokesIDs.empty();
}

void JcidInkContainer::GatherChanges() {
    JcidInkContainerGenerated::GatherChanges();
    refresh_list(*this, m_InkStrokes, m_InkStrokesIDs, kStrokesObjects, kStrokesIds);
}

void JcidInkContainer::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    for (auto* stroke : m_InkStrokes) {
        if (stroke != nullptr) children.push_back(stroke);
    }
}

JcidInkStroke* JcidInkContainer::CreateInkStroke(const InkStyleDescriptor* style) {
    install_ink_style_sharing();
    auto* stroke = new JcidInkStroke();
    auto* inkNode = dynamic_cast<JcidInkNode*>(GetParent());
    adopt_new_child(*this, stroke);
    if (style != nullptr) {
        IInkStrokeProperties* shared = GetInkStyle(*style);
        auto* properties =
            shared != nullptr ? dynamic_cast<JcidInkStrokeProperties*>(shared->AsFormatObject()) : nullptr;
        if (properties != nullptr) stroke->SetInkStrokeProperties(properties);
        stroke->SetPenType(style->getPenType());
        if (style->getPenType() == 2) stroke->SetInkStrokeProp2(2);
    }
    MarkInkStrokes();
    m_InkStrokes.push_back(stroke);
    if (inkNode != nullptr) inkNode->SetInkStrokeCounter(inkNode->GetInkStrokeCounter() + 1);
    return stroke;
}

void JcidInkContainer::DeleteInkStroke(JcidInkStroke* stroke) {
    if (stroke == nullptr) return;
    auto it = std::find_if(m_InkStrokes.begin(), m_InkStrokes.end(), [&](JcidInkStrokeGenerated* held) {
        return held != nullptr && held->GetOid() == stroke->GetOid();
    });
    if (it == m_InkStrokes.end()) return;
    FormatObject* cut = *it;
    m_InkStrokes.erase(it);
    MarkInkStrokes();
    SendDeletedToTreeRoot(cut);
}

void JcidInkContainer::DeleteAllStrokes() {
    std::list<JcidInkStrokeGenerated*> cut;
    cut.swap(m_InkStrokes);
    for (auto* stroke : cut) SendDeletedToTreeRoot(stroke);
    MarkInkStrokes();
}

void JcidInkContainer::DeleteStrokesExcluding(std::list<UUIDex> keep) {
    for (auto it = m_InkStrokes.begin(); it != m_InkStrokes.end();) {
        JcidInkStrokeGenerated* stroke = *it;
        const bool kept =
            stroke != nullptr && std::find(keep.begin(), keep.end(), stroke->GetOid()) != keep.end();
        if (kept) {
            ++it;
            continue;
        }
        it = m_InkStrokes.erase(it);
        SendDeletedToTreeRoot(stroke);
    }
    MarkInkStrokes();
}

// --- ink node ------------------------------------------------------------------------

JcidInkNode::JcidInkNode()
    : tags_(*this, m_NoteTagStates, m_NoteTagStatesArray, kNoteTagStates, kNoteTagStatesArray) {}
JcidInkNode::~JcidInkNode() = default;

JcidInkContainer* JcidInkNode::Container() const {
    return dynamic_cast<JcidInkContainer*>(GetInkContainer());
}

void JcidInkNode::InitPropertyDefaults() {
    NodeFrame<JcidInkNodeGenerated>::InitPropertyDefaults();
    SetLastModifiedTime(DateTime::NowUTC());
    CreateInkContainer();
}

JcidInkContainer* JcidInkNode::CreateInkContainer() {
    auto* container = new JcidInkContainer();
    adopt_new_child(*this, container);
    FormatObject* replaced = GetInkContainer();
    SetInkContainer(container);
    // The replaced container loses this node's reference, once.
    if (replaced != nullptr && replaced != container) SendDeletedToTreeRoot(replaced);
    return container;
}

void JcidInkNode::BindChildrenImpl(IFormatObjectFactory* factory) {
    NodeFrame<JcidInkNodeGenerated>::BindChildrenImpl(factory);
    if (factory == nullptr) return;
    tags_.Bind(factory, false);
    if (!m_InkContainerID.IsNULL()) {
        SetInkContainer(dynamic_cast<JcidInkContainer*>(
            factory->GetFormatObject(this, m_InkContainerID, typeid(JcidInkContainer))));
    }
    if (!m_NestedInkNodesIDs.empty()) {
        MarkNestedInkNodes();
        m_NestedInkNodes.clear();
        for (const UUIDex& id : m_NestedInkNodesIDs) {
            FormatObject* object = factory->GetFormatObject(this, id, typeid(JcidInkNode));
            if (auto* nested = dynamic_cast<JcidInkNode*>(object)) {
                m_NestedInkNodes.push_back(nested);
            } else if (object != nullptr) {
                // An identifier that resolves to nothing was reported by the frame.
                KLOG(kLogProject, 1) << "Error when building hierarchy for JcidInkNode" << EndL;
            }
        }
    }
}

int JcidInkNode::newer(FormatObject* other) {
    auto* node = dynamic_cast<JcidInkNode*>(other);
    if (node == nullptr) return 2;
    return newer_by_last_modified(GetLastModifiedTime(), node->GetLastModifiedTime());
}

FormatObject* JcidInkNode::merge(FormatObject* other, FormatObjectMerger& merger) {
    return merge_newer_with_note_tags(*this, other, merger);
}

void JcidInkNode::ReadNoteTagStates() {
    tags_.Read();
}

bool JcidInkNode::merge_children(FormatObjectMerger& merger) {
    merge_list(merger, 0x24001C1F, 10, m_NestedInkNodesIDs);
    return true;
}

void JcidInkNode::DeleteFromCollections(UUIDex child) {
    drop_from(*this, m_NestedInkNodes, kNestedObjects, m_NestedInkNodesIDs, kNestedIds, child);
}

std::function<void()> JcidInkNode::DeleteChild(const UUIDex& child) {
    return _deleteChildSoft(*this, m_NestedInkNodes, kNestedObjects, m_NestedInkNodesIDs, kNestedIds, child);
}

bool JcidInkNode::HasOidReferences() const {
    return GetInkContainer() != nullptr || !m_InkContainerID.IsNULL() || !m_NestedInkNodes.empty() ||
           !m_NestedInkNodesIDs.empty() || tags_.HasOidReferences();
}

void JcidInkNode::GatherChanges() {
    NodeFrame<JcidInkNodeGenerated>::GatherChanges();
    refresh_field(GetInkContainer(), m_InkContainerID, kContainerObject, kContainerId);
    refresh_list(*this, m_NestedInkNodes, m_NestedInkNodesIDs, kNestedObjects, kNestedIds);
    tags_.Gather();
    if (GetChangedMask() != 0) SetLastModifiedTime(DateTime::NowUTC());
}

void JcidInkNode::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    if (GetInkContainer() != nullptr) children.push_back(GetInkContainer());
    for (auto* nested : m_NestedInkNodes) {
        if (nested != nullptr) children.push_back(nested);
    }
    tags_.Children(children);
}

int JcidInkNode::GetIndentLevel() {
    return grandparent_indent_level(*this);
}

bool JcidInkNode::isInkNodeWidthSetted() const {
    return _notEmpty(kWidth);
}

bool JcidInkNode::isInkNodeHeightSetted() const {
    return _notEmpty(kHeight);
}

}  // namespace Korvanth::MSONE
