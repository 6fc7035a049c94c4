#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"

#include <algorithm>
#include <typeinfo>
#include <unordered_set>

#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Limits.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONE {

using MSONESTORE::PropertyID;

namespace {

const char* kLogProject = "di_vav_uvu";

std::string oidText(const FormatObject& node) {
    return node.GetOid().toString().toUTF8();
}

// One depth-first walk over GetAllChildren with an explicit stack: each node
// is entered once; a child already on the path (a cycle) or below the depth
// limit is refused and reported.
void walkTree(FormatObject& root, TreeWalkReport& report, const std::function<void(FormatObject&)>& enter,
              const std::function<void(FormatObject&)>& leave) {
    struct Frame {
        FormatObject* node;
        std::vector<FormatObject*> children;
        size_t next = 0;
    };
    std::unordered_set<FormatObject*> visited;
    std::unordered_set<FormatObject*> onPath;
    std::vector<Frame> stack;

    auto push = [&](FormatObject* node) {
        visited.insert(node);
        onPath.insert(node);
        ++report.visited;
        if (enter) enter(*node);
        std::list<FormatObject*> children;
        node->GetAllChildren(children);
        stack.push_back(Frame{node, std::vector<FormatObject*>(children.begin(), children.end())});
    };

    push(&root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.children.size()) {
            FormatObject* done = top.node;
            stack.pop_back();
            onPath.erase(done);
            if (leave) leave(*done);
            continue;
        }
        FormatObject* child = top.children[top.next++];
        if (!child) continue;
        if (onPath.count(child)) {
            report.problems.push_back("reference cycle: " + oidText(*child) +
                                      " is referenced by its descendant " + oidText(*top.node));
            continue;
        }
        if (visited.count(child)) continue;
        if (stack.size() >= Limits::MAX_TREE_DEPTH) {
            report.problems.push_back("tree deeper than " + std::to_string(Limits::MAX_TREE_DEPTH) +
                                      " levels at " + oidText(*child));
            continue;
        }
        push(child);
    }
}

void reportDamage(FormatObject& root, const TreeWalkReport& report) {
    if (!report.damaged()) return;
    auto* space = dynamic_cast<ObjectSpace*>(root.GetObjectSpace());
    for (const auto& problem : report.problems) {
        KLOG(kLogProject, 1) << "Damaged object space: " << problem << EndL;
        if (space) space->ReportDamage(problem);
    }
}

}  // namespace

TreeWalkReport build_hierarchy(FormatObject& root, IFormatObjectFactory* factory) {
    TreeWalkReport report;
    walkTree(root, report,
             [factory](FormatObject& node) {
                 node.BindChildrenIfNeeded(factory);
                 node.AcceptChanges();
             },
             {});
    reportDamage(root, report);
    return report;
}

std::vector<FormatObject*> tree_post_order(FormatObject& root, TreeWalkReport* report) {
    TreeWalkReport local;
    std::vector<FormatObject*> out;
    walkTree(root, report ? *report : local, {}, [&out](FormatObject& node) { out.push_back(&node); });
    return out;
}

std::vector<FormatObject*> tree_pre_order(FormatObject& root, TreeWalkReport* report) {
    TreeWalkReport local;
    std::vector<FormatObject*> out;
    walkTree(root, report ? *report : local, [&out](FormatObject& node) { out.push_back(&node); }, {});
    return out;
}

std::string node_kind_word(const FormatObject& node) {
    return node_kind_word(node.GetJCID().Empty() ? 0u : node.GetJCID().GetValue());
}

void merge_gather_changes(FormatObjectMerger& merger, FormatObject* root) {
    if (!root) return;
    for (FormatObject* node : tree_pre_order(*root)) {
        if (node->HasChanges()) merger.format_object_changed(node);
    }
}

// --- NodeFrameState --------------------------------------------------------

void NodeFrameState::ReadReferences(MSONESTORE::ObjectSpaceObject& object) {
    references_.clear();
    MSONESTORE::ObjectSpaceObjectFetcher fetcher(object);
    for (const auto& property : object.GetProperties()) {
        Reference reference;
        reference.propertyId = property.GetValue();
        switch (property.GetType()) {
            case MSONESTORE::PropertyType_ObjectID: {
                reference.direct = true;
                reference.single = true;
                UUIDex id = property.GetAsExtendedGuid();
                if (!id.IsNULL()) reference.ids.push_back(id);
                break;
            }
            case MSONESTORE::PropertyType_ArrayOfObjectIDs: {
                reference.direct = true;
                if (const auto* ids = property.GetAsExtendedGuidsList())
                    reference.ids.assign(ids->begin(), ids->end());
                break;
            }
            default: {
                // References inside nested property sets (note-tag states
                // name their tag definitions this way).
                const MSONESTORE::ChildrenMap nested = MSONESTORE::references(property);
                for (const auto& [id, oids] : nested) {
                    for (const auto& oid : oids) {
                        if (!oid.IsNULL()) reference.ids.push_back(oid);
                    }
                }
                if (reference.ids.empty()) continue;
                break;
            }
        }
        references_.push_back(std::move(reference));
    }
}

void NodeFrameState::Bind(FormatObject& self, IFormatObjectFactory* factory) {
    if (!factory) return;
    for (auto& reference : references_) {
        reference.objects.clear();
        const TypeInfo& type = reference_type_hint(self.GetJCID().GetValue(), reference.propertyId);
        for (const auto& id : reference.ids) {
            FormatObject* child = factory->GetFormatObject(&self, id, type);
            if (child) {
                reference.objects.push_back(child);
            } else {
                KLOG(kLogProject, 1) << "Error when building hierarchy for " << node_kind_word(self) << EndL;
            }
        }
    }
}

void NodeFrameState::Children(std::list<FormatObject*>& out) const {
    out.clear();
    for (const auto& reference : references_) {
        for (FormatObject* object : reference.objects) out.push_back(object);
    }
}

bool NodeFrameState::HasReferences() const {
    return std::any_of(references_.begin(), references_.end(),
                       [](const Reference& reference) { return !reference.ids.empty(); });
}

void NodeFrameState::Store(FormatObject& self, Reference& reference) {
    if (!reference.direct || self.PropertyBit(reference.propertyId) < 0) return;
    PropertyList list(1, PropertyID(reference.propertyId));
    if (reference.single) {
        list.front().SetAsExtendedGuid(reference.ids.empty() ? UUIDex() : reference.ids.front());
    } else {
        list.front().SetAsExtendedGuidsList(&reference.ids);
    }
    self.InitProperties(&list);
    // Reading a list in does not mark it; a stored list that was rewritten
    // is a change of the node.
    const uint64_t bit = uint64_t(1) << self.PropertyBit(reference.propertyId);
    self._setChangedMask(bit);
    // A cut single reference is written without the property.
    if (reference.single && reference.ids.empty()) self._unsetNotEmptyMask(bit);
}

std::function<void()> NodeFrameState::Cut(FormatObject& self, const UUIDex& childId) {
    for (size_t r = 0; r < references_.size(); ++r) {
        auto& reference = references_[r];
        auto object = std::find_if(reference.objects.begin(), reference.objects.end(),
                                   [&](FormatObject* o) { return o && o->GetOid() == childId; });
        auto idIt = std::find(reference.ids.begin(), reference.ids.end(), childId);
        if (object == reference.objects.end() && idIt == reference.ids.end()) continue;

        FormatObject* child = object == reference.objects.end() ? nullptr : *object;
        const size_t objectIndex =
            child ? static_cast<size_t>(std::distance(reference.objects.begin(), object)) : 0;
        const size_t idIndex = static_cast<size_t>(std::distance(reference.ids.begin(), idIt));
        const bool hadId = idIt != reference.ids.end();
        if (child) reference.objects.erase(object);
        if (hadId) reference.ids.erase(idIt);
        Store(self, reference);
        if (child) self.SendDeletedToTreeRoot(child);

        FormatObject* owner = &self;
        return [this, owner, r, child, objectIndex, idIndex, hadId, childId]() {
            auto& ref = references_[r];
            UUIDex id = childId;
            if (child) {
                auto at = ref.objects.begin();
                std::advance(at, std::min(objectIndex, ref.objects.size()));
                ref.objects.insert(at, child);
                // A restored child comes back under a new identifier.
                owner->SendRestoredToTreeRoot(child);
                id = child->GetOid();
            }
            if (hadId) {
                auto at = ref.ids.begin();
                std::advance(at, std::min(idIndex, ref.ids.size()));
                ref.ids.insert(at, id);
            }
            Store(*owner, ref);
        };
    }
    return {};
}

void NodeFrameState::Drop(FormatObject& self, const UUIDex& childId) {
    const uint64_t changed = self.GetChangedMask();
    const uint64_t notEmpty = self.GetNotEmptyMask();
    for (auto& reference : references_) {
        const size_t before = reference.ids.size() + reference.objects.size();
        reference.objects.remove_if([&](FormatObject* o) { return o && o->GetOid() == childId; });
        reference.ids.remove(childId);
        if (reference.ids.size() + reference.objects.size() != before) Store(self, reference);
    }
    // Dropping a dangling reference is not an edit of its own.
    self._unsetFieldMask(~uint64_t(0));
    self._setChangedMask(changed);
    self._setNotEmptyMask(notEmpty);
}

}  // namespace Korvanth::MSONE
