#include "shared/MS/ONE/ComplexTypes/OutlineNode.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/ComplexTypes/OutlineElementNode.h"
#include "shared/MS/ONE/ComplexTypes/ValueTypes.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONE {

namespace {

const char* kLogProject = "di_vav_uvu";

void bindElementChildren(ElementChildNodesContainer& self, std::list<IChildNodeOfOutline*>& objects,
                         const std::list<UUIDex>& ids, IFormatObjectFactory* factory, const char* kind,
                         bool boundedByIds) {
    if (!factory || ids.empty()) return;
    self._setNotEmptyMask(ElementChildNodesContainer::kElementChildNodesBit);
    objects.clear();
    for (const UUIDex& id : ids) {
        if (boundedByIds && objects.size() >= ids.size()) break;
        FormatObject* found = factory->GetFormatObject(&self, id, &ChildNodeOfOutlineTypeDetect);
        auto* child = found ? dynamic_cast<IChildNodeOfOutline*>(found) : nullptr;
        if (child) {
            objects.push_back(child);
        } else {
            KLOG(kLogProject, 1) << "Error when building hierarchy for " << kind << EndL;
        }
    }
}

void listChildren(const std::list<IChildNodeOfOutline*>& objects, std::list<FormatObject*>& out) {
    out.clear();
    for (auto* child : objects) {
        if (FormatObject* o = as_format_object(child)) out.push_back(o);
    }
}

void dropFrom(std::list<IChildNodeOfOutline*>& objects, std::list<UUIDex>& ids, const UUIDex& id) {
    ids.remove(id);
    objects.remove_if([&](IChildNodeOfOutline* c) {
        FormatObject* o = as_format_object(c);
        return o && o->GetOid() == id;
    });
}

// Floats compared so that NaN never equals, not even itself.
bool sameDistances(const std::list<float>& a, const std::list<float>& b) {
    if (a.size() != b.size()) return false;
    return std::equal(a.begin(), a.end(), b.begin(), [](float x, float y) { return x == y; });
}

// Empty means: children read and none named on either side. A container
// whose list was never bound, or whose identifiers did not resolve, still
// has them in the file.
bool isEmptyContainer(ElementChildNodesContainer& node) {
    return node.IsChildrenBound() && node.GetElementChildNodes()->empty() &&
           node.GetElementChildNodesIDs()->empty();
}

}  // namespace

void collect_empty_children(std::list<IChildNodeOfOutline*>& children, std::vector<FormatObject*>& noted) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (auto* element = ElementChildNodesContainer::AsElement(*it)) {
            element->deleteEmptyChildrenNodesRecursive();
            if (isEmptyContainer(*element) && element->GetContentChildNodes()->empty() &&
                element->GetContentChildNodesIDs().empty()) {
                noted.push_back(element);
            }
        } else if (auto* group = ElementChildNodesContainer::AsGroup(*it)) {
            group->deleteEmptyChildrenNodesRecursive();
            if (isEmptyContainer(*group)) noted.push_back(group);
        }
    }
}

// --- outline ---------------------------------------------------------------------------------------

void JcidOutlineNode::BindChildrenImpl(IFormatObjectFactory* factory) {
    FormatObject::BindChildrenImpl(factory);
    bindElementChildren(*this, m_ElementChildNodes, m_ElementChildNodesIDs, factory, "OutlineNode", false);
}

int JcidOutlineNode::newer(FormatObject* other) {
    auto* theirs = dynamic_cast<JcidOutlineNodeGenerated*>(other);
    if (!theirs) return 0;
    return GetLastModifiedTime().Subtract(theirs->GetLastModifiedTime()).seconds() > 0 ? 1 : 0;
}

bool JcidOutlineNode::merge_children(FormatObjectMerger& merger) {
    merge_list(merger, 0x24001C20, 2, m_ElementChildNodesIDs);
    _combine_groups(*this, merger);
    return true;
}

void JcidOutlineNode::InitPropertyDefaults() {
    JcidOutlineNodeGenerated::InitPropertyDefaults();
    SetLastModifiedTime(DateTime::NowUTC());
    std::list<float> indents = {0.5f, 0.0f, 0.75f, 0.75f};
    SetRgOutlineIndentDistance(&indents);
    SetBodyTextAlignment(0);
    SetOutlineElementChildLevel(1);
    SetLayoutMaxHeight(0.6f);
    LayoutAlignment self;
    self.horizontal = 1;
    self.horizontalMargin = true;
    SetLayoutAlignmentSelf(self);
}

void JcidOutlineNode::BuildHierarchyRecursive(IFormatObjectFactory* factory) {
    build_hierarchy(*this, factory);
}

void JcidOutlineNode::DeleteFromCollections(UUIDex id) {
    dropFrom(m_ElementChildNodes, m_ElementChildNodesIDs, id);
}

bool JcidOutlineNode::HasContent() const {
    return !m_ElementChildNodes.empty() || !m_ElementChildNodesIDs.empty();
}

bool JcidOutlineNode::HasOidReferences() const {
    return !m_ElementChildNodes.empty();
}

void JcidOutlineNode::GetAllChildren(std::list<FormatObject*>& children) {
    listChildren(m_ElementChildNodes, children);
}

void JcidOutlineNode::ReadRgOutlineIndentDistance() {
    std::list<float> values;
    OutlineIndentDistance::Read(m_RgOutlineIndentDistanceData, values);
    SetRgOutlineIndentDistance(&values);
}

void JcidOutlineNode::GatherChanges_RgOutlineIndentDistance() {
    if (!m_RgOutlineIndentDistance.empty()) {
        std::list<float> stored;
        OutlineIndentDistance::Read(m_RgOutlineIndentDistanceData, stored);
        if (!m_RgOutlineIndentDistanceData || !sameDistances(stored, m_RgOutlineIndentDistance)) {
            _setChangedMask(kIndentDataBit);
            m_RgOutlineIndentDistanceData = OutlineIndentDistance::Write(&m_RgOutlineIndentDistance);
        }
    }
    if (m_RgOutlineIndentDistanceData) _setNotEmptyMask(kIndentDataBit);
}

void JcidOutlineNode::GatherChanges() {
    GatherChanges_RgOutlineIndentDistance();
    refresh_list(*this, m_ElementChildNodes, m_ElementChildNodesIDs, kElementChildNodesBit,
                 kElementChildNodesIDsBit);
    if (GetParent() && isEmptyContainer(*this)) {
        // An outline whose last element is gone leaves the page.
        if (!HasRestoreAction()) Remove();
        return;
    }
    if (GetChangedMask() != 0) SetLastModifiedTime(DateTime::NowUTC());
}

void JcidOutlineNode::deleteEmptyChildrenNodes() {
    std::vector<FormatObject*> noted;
    collect_empty_children(m_ElementChildNodes, noted);
    for (FormatObject* node : noted) DeleteChild(node->GetOid());
}

// --- group -----------------------------------------------------------------------------------------

void JcidOutlineGroup::BindChildrenImpl(IFormatObjectFactory* factory) {
    FormatObject::BindChildrenImpl(factory);
    bindElementChildren(*this, m_ElementChildNodes, m_ElementChildNodesIDs, factory, "OutlineGroup", true);
}

int JcidOutlineGroup::newer(FormatObject* other) {
    auto* theirs = dynamic_cast<JcidOutlineGroupGenerated*>(other);
    if (!theirs) return 0;
    return GetLastModifiedTime().Subtract(theirs->GetLastModifiedTime()).seconds() > 0 ? 1 : 0;
}

bool JcidOutlineGroup::merge_children(FormatObjectMerger& merger) {
    merge_list(merger, 0x24001C20, 2, m_ElementChildNodesIDs);
    return true;
}

void JcidOutlineGroup::InitPropertyDefaults() {
    JcidOutlineGroupGenerated::InitPropertyDefaults();
    SetLastModifiedTime(DateTime::NowUTC());
    SetOutlineElementChildLevel(1);
}

void JcidOutlineGroup::BuildHierarchyRecursive(IFormatObjectFactory* factory) {
    build_hierarchy(*this, factory);
}

void JcidOutlineGroup::DeleteFromCollections(UUIDex id) {
    dropFrom(m_ElementChildNodes, m_ElementChildNodesIDs, id);
}

std::function<void()> JcidOutlineGroup::DeleteChild(const UUIDex& child) {
    std::function<void()> restore = ElementChildNodesContainer::DeleteChild(child);
    if (GetParent() && isEmptyContainer(*this) && !HasRestoreAction()) Remove();
    return restore;
}

bool JcidOutlineGroup::HasContent() const {
    return !m_ElementChildNodes.empty() || !m_ElementChildNodesIDs.empty();
}

bool JcidOutlineGroup::HasOidReferences() const {
    return !m_ElementChildNodes.empty();
}

void JcidOutlineGroup::GatherChanges() {
    refresh_list(*this, m_ElementChildNodes, m_ElementChildNodesIDs, kElementChildNodesBit,
                 kElementChildNodesIDsBit);
    if (GetParent() && isEmptyContainer(*this)) {
        if (!HasRestoreAction()) Remove();
        return;
    }
    if (GetChangedMask() != 0) SetLastModifiedTime(DateTime::NowUTC());
}

void JcidOutlineGroup::GetAllChildren(std::list<FormatObject*>& children) {
    listChildren(m_ElementChildNodes, children);
}

int JcidOutlineGroup::GetIndentLevel() {
    return ElementChildNodesContainer::GetIndentLevel();
}

ElementChildNodesContainer* JcidOutlineGroup::GetElementParent() {
    return dynamic_cast<ElementChildNodesContainer*>(GetParent());
}

void JcidOutlineGroup::deleteEmptyChildrenNodesRecursive() {
    std::vector<FormatObject*> noted;
    collect_empty_children(m_ElementChildNodes, noted);
    for (FormatObject* node : noted) {
        if (node->GetParent() && !node->HasRestoreAction()) node->Remove();
    }
}

// --- merge ------------------------------------------------------------------------------------------

void _combine_groups(ElementChildNodesContainer& container, FormatObjectMerger& merger) {
    std::vector<JcidOutlineGroup*> groups;
    for (const UUIDex& id : std::list<UUIDex>(*container.GetElementChildNodesIDs())) {
        if (auto* group = dynamic_cast<JcidOutlineGroup*>(merger.format_object_create(id, &container))) {
            groups.push_back(group);
        }
    }
    if (groups.size() < 2) return;
    JcidOutlineGroup* first = groups.front();
    std::list<UUIDex> combined = *first->GetElementChildNodesIDs();
    std::list<UUIDex> remaining = *container.GetElementChildNodesIDs();
    for (size_t g = 1; g < groups.size(); ++g) {
        for (const UUIDex& id : *groups[g]->GetElementChildNodesIDs()) {
            if (std::find(combined.begin(), combined.end(), id) != combined.end()) continue;
            combined.push_back(id);
            // The first group now references the child: one more reference.
            if (FormatObject* child = merger.format_object_create(id, first)) child->IncreaseRefCount();
        }
        remaining.remove(groups[g]->GetOid());
        // The further group is no longer referenced by the container; at
        // zero its own references to its children go with it.
        container.SendDeletedToTreeRoot(groups[g]);
    }
    first->SetElementChildNodesIDs(combined);
    container.SetElementChildNodesIDs(remaining);
    merger.format_object_merged(first);
}

}  // namespace Korvanth::MSONE
