#pragma once
// What every node class shares on top of FormatObject: keeping an identifier
// list in step with its object list, cutting a child with an action that puts
// it back, walking a tree to bind it without being led in circles by the
// file, and the frame node that stands in for a node class of its own until
// one is written for the JCID.
//
// A tree is built from references a file supplies. Every walk here visits a
// node at most once, never follows a reference back to a node on its own
// path and never goes deeper than Limits::MAX_TREE_DEPTH; what it refuses to
// follow is reported, and the object space the tree belongs to is then
// marked damaged.

#include <cstdint>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/ChildNodeInterfaces.h"
#include "shared/MS/ONE/ComplexTypes/FormatObject.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONE {

class FormatObjectMerger;
class IFormatObjectFactory;

// What a tree walk refused to follow.
struct TreeWalkReport {
    // One line per refused reference ("reference cycle at ...", "tree deeper
    // than ...").
    std::vector<std::string> problems;
    // Nodes the walk bound, in the order it reached them.
    size_t visited = 0;

    bool damaged() const { return !problems.empty(); }
};

// Binds every node reachable from `root` through GetAllChildren, each once,
// parents before children: BindChildrenIfNeeded, then AcceptChanges. A child
// that is an ancestor on the current path (a cycle) or would lie deeper than
// the limit is not entered. Problems are logged and, when the root belongs to
// an ObjectSpace, recorded there as damage.
TreeWalkReport build_hierarchy(FormatObject& root, IFormatObjectFactory* factory);

// Every node below `root` (and `root` itself) once, children before their
// parent, in GetAllChildren order. References back onto the current path and
// nodes deeper than the limit are skipped and reported.
std::vector<FormatObject*> tree_post_order(FormatObject& root, TreeWalkReport* report = nullptr);
// The same with each node before its children.
std::vector<FormatObject*> tree_pre_order(FormatObject& root, TreeWalkReport* report = nullptr);

// The format object behind a list element (a node class or one of the node
// interfaces); null for null.
template <class T>
FormatObject* node_object(T* object) {
    if constexpr (std::is_base_of_v<FormatObject, T>) {
        return object;
    } else {
        return object ? dynamic_cast<FormatObject*>(object) : nullptr;
    }
}

// Drops the first match of `value` (the caller guarantees one exists); the
// returned undo step reinserts it at its old index.
template <class List, class Value>
std::function<void()> delete_restorable(List& list, const Value& value) {
    auto it = list.begin();
    size_t index = 0;
    for (; it != list.end(); ++it, ++index) {
        if (*it == value) break;
    }
    if (it == list.end()) return {};
    Value kept = *it;
    list.erase(it);
    return [&list, kept, index]() {
        auto at = list.begin();
        std::advance(at, std::min(index, list.size()));
        list.insert(at, kept);
    };
}

// Keeps an identifier list in step with its object list: when the object side
// is set (or the node new) and changed, the identifiers of the objects are
// compared with the list; equal lists only clear the object's changed bit,
// different ones replace the identifier list and mark it changed. `idOf`
// gives the identifier stored for an object.
template <class T, class IdOf>
void refresh_list(FormatObject& node, std::list<T*>& objects, std::list<UUIDex>& ids, uint64_t objectBit,
                  uint64_t idBit, IdOf idOf) {
    if (!(node.IsNew() || node._notEmpty(objectBit)) || !node._changed(objectBit)) return;
    std::list<UUIDex> fresh;
    for (T* object : objects) fresh.push_back(idOf(object));
    if (fresh == ids) {
        node._unsetChangedMask(objectBit);
    } else {
        node._setChangedMask(idBit);
        ids = std::move(fresh);
    }
    if (!objects.empty() && !ids.empty()) node._setNotEmptyMask(idBit);
}

template <class T>
void refresh_list(FormatObject& node, std::list<T*>& objects, std::list<UUIDex>& ids, uint64_t objectBit,
                  uint64_t idBit) {
    refresh_list(node, objects, ids, objectBit, idBit, [](T* object) {
        FormatObject* node = node_object(object);
        return node ? node->GetOid() : UUIDex();
    });
}

// Cuts the child `oid` from one reference list of `node`. When the object
// side is set the object leaves the object list (its position goes to
// `index`) and the object space learns of the deletion; otherwise only the
// identifier leaves the identifier list. Returns the action that undoes the
// cut, or an empty action when the object list does not hold the child.
template <class T>
std::function<void()> _deleteChildSoft(FormatObject& node, std::list<T*>& objects, uint64_t objectBit,
                                       std::list<UUIDex>& ids, uint64_t idBit, const UUIDex& oid,
                                       int* index = nullptr) {
    auto it = objects.begin();
    int at = 0;
    for (; it != objects.end(); ++it, ++at) {
        FormatObject* node = node_object(*it);
        if (node && node->GetOid() == oid) break;
    }
    if (it == objects.end()) return {};
    if (node._notEmpty(objectBit)) {
        T* child = *it;
        objects.erase(it);
        if (index) *index = at;
        node._setChangedMask(objectBit);
        node.SendDeletedToTreeRoot(node_object(child));
        FormatObject* self = &node;
        return [self, &objects, child, at, objectBit]() {
            auto pos = objects.begin();
            std::advance(pos, std::min(static_cast<size_t>(at), objects.size()));
            objects.insert(pos, child);
            self->_setFieldMask(objectBit);
            self->SendRestoredToTreeRoot(node_object(child));
        };
    }
    if (node._notEmpty(idBit)) {
        auto putBack = delete_restorable(ids, oid);
        node._setChangedMask(idBit);
        if (!putBack) return {};
        FormatObject* self = &node;
        return [self, putBack, idBit]() {
            putBack();
            self->_setFieldMask(idBit);
        };
    }
    return {};
}

// Reports every changed node of the tree under `root` to the merge, in the
// order a gathering walk meets them (each node before its children).
void merge_gather_changes(FormatObjectMerger& merger, FormatObject* root);

// The kind word a node class uses in its binding messages.
std::string node_kind_word(const FormatObject& node);

// The frame node: the hooks every node class needs, for JCIDs whose own node
// class is not written yet. It keeps the references its stored object makes
// (in property order, nested ones under their top-level property), binds
// each to a format object through the factory, lists them as its children,
// and cuts and restores them by rewriting the stored identifier list through
// the accessor class. It cannot tell which of two versions is newer.
class NodeFrameState {
public:
    struct Reference {
        uint32_t propertyId = 0;
        // Whether the identifiers stand directly in this property (and can
        // therefore be rewritten when a child is cut).
        bool direct = false;
        bool single = false;
        std::list<UUIDex> ids;
        std::list<FormatObject*> objects;
    };

    // Takes the references of the stored object.
    void ReadReferences(MSONESTORE::ObjectSpaceObject& object);
    // Resolves every reference; an identifier the factory cannot resolve is
    // logged with the node's kind word and stays stored.
    void Bind(FormatObject& self, IFormatObjectFactory* factory);
    void Children(std::list<FormatObject*>& out) const;
    std::function<void()> Cut(FormatObject& self, const UUIDex& child);
    void Drop(FormatObject& self, const UUIDex& child);
    bool HasReferences() const;
    const std::vector<Reference>& References() const { return references_; }

private:
    // Writes the identifier list of a direct reference back through the
    // accessor class (changed bit where it differs).
    void Store(FormatObject& self, Reference& reference);

    std::vector<Reference> references_;
};

// What every frame node offers whatever its accessor class.
class IFrameNode {
public:
    virtual ~IFrameNode() = default;
    virtual const NodeFrameState& Frame() const = 0;
};

template <class Generated>
class NodeFrame : public Generated, public IFrameNode {
public:
    using Generated::Generated;

    int newer(FormatObject*) override { return 2; }
    void ReadObjectSpaceObject(std::shared_ptr<MSONESTORE::ObjectSpaceObject> object) override {
        Generated::ReadObjectSpaceObject(object);
        if (object) frame_.ReadReferences(*object);
    }
    void BindChildrenImpl(IFormatObjectFactory* factory) override {
        Generated::BindChildrenImpl(factory);
        frame_.Bind(*this, factory);
    }
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override { build_hierarchy(*this, factory); }
    void GetAllChildren(std::list<FormatObject*>& children) override { frame_.Children(children); }
    std::function<void()> DeleteChild(const UUIDex& child) override { return frame_.Cut(*this, child); }
    void DeleteFromCollections(UUIDex child) override { frame_.Drop(*this, child); }
    bool HasOidReferences() const override { return frame_.HasReferences(); }

    const NodeFrameState& Frame() const override { return frame_; }

private:
    NodeFrameState frame_;
};

}  // namespace Korvanth::MSONE
