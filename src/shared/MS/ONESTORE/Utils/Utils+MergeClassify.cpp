// What each side of a merge did since the base: where every alive object
// hangs, which objects moved, which were deleted, which must come back, and
// the parent each moved object ends under in the result. Every walk here
// keeps the objects it has seen, so a damaged store with a loop in its links
// ends the walk instead of running for ever.

#include <stdexcept>
#include <string>

#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/Utils/ObjectMerger.h"
#include "shared/MS/ONESTORE/Utils/Utils+Merge.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"

namespace Korvanth::MSONESTORE {

void ObjectSpaceMerger::merge_conflicts(ObjectMerger& merger) {
    cmn_.nodes = nodes(cmn_.roots, cmn_.alive);
    src_.nodes = nodes(src_.roots, src_.alive);
    dst_.nodes = nodes(dst_.roots, dst_.alive);

    _gather_parents(cmn_.nodes, cmn_.parents);
    _gather_parents(src_.nodes, src_.parents);
    _gather_parents(dst_.nodes, dst_.parents);
    _check_parents(cmn_.parents, "base");
    _check_parents(src_.parents, "src");
    _check_parents(dst_.parents, "dst");

    res_.parents = src_.parents;
    res_.parents.insert(dst_.parents.begin(), dst_.parents.end());

    _gather_restored(src_, dst_);
    _gather_restored(dst_, src_);
    _gather_moves(cmn_.nodes, src_.nodes, src_.moved);
    _gather_moves(cmn_.nodes, dst_.nodes, dst_.moved);
    _gather_tails(src_, dst_);
    _gather_tails(dst_, src_);
    _gather_deleted(cmn_, src_);
    _gather_deleted(cmn_, dst_);
    _gather_restored_ancestors(src_, dst_, res_);
    _gather_restored_ancestors(dst_, src_, res_);
    _gather_move_parents(dst_, src_, res_.parents);
    _gather_tail_parents(src_, res_.parents);
    _gather_tail_parents(dst_, res_.parents);
    _gather_moves(src_.nodes, src_.moved, src_.heads, src_.followers);
    _gather_moves(dst_.nodes, dst_.moved, dst_.heads, dst_.followers);

    _merge_move(*this, merger, dst_);
    _merge_move(*this, merger, src_);
    _merge_move_cleanup(merger, cmn_, src_, dst_, res_, merger.moved());

    _gather_immortals(*this, src_.alive, src_.changed, immortals_);
    _gather_immortals(*this, dst_.alive, dst_.changed, immortals_);
    _merge_delete(merger, src_, dst_, immortals_);
    _merge_delete(merger, dst_, src_, immortals_);

    _refresh_alive(res_);
    _gather_deleted(src_, res_);
    _gather_deleted(dst_, res_);

    _merge_conflicts(*this, merger, conflicts_);

    std::map<UUIDex, IdSet> deletedByParent;
    for (const auto& [oid, node] : res_.deleted)
        if (node.parent != UUIDex::Empty()) deletedByParent[node.parent].insert(oid);
    for (const auto& [parent, children] : deletedByParent) merger.delete_child_if_empty(parent, children);

    _merge_move_cleanup(merger, cmn_, src_, dst_, res_, merger.moved());

    const ObjectsVector done = merger.changes();
    for (const auto& object : done) merger.completed(object);
}

void _gather_parents(const NodesMap& nodes, ParentsMap& parents) {
    for (const auto& [oid, node] : nodes) parents[oid] = node.parent;
}

void _check_parents(const ParentsMap& parents, const char* side) {
    // Objects whose chain is known to end at a root.
    IdSet settled;
    for (const auto& [oid, parent] : parents) {
        IdSet path;
        UUIDex current = oid;
        while (current != UUIDex::Empty() && !settled.count(current)) {
            if (!path.insert(current).second)
                throw std::runtime_error(std::string("Unable to merge: the object tree of ") + side +
                                         " has a cycle at " + current.toString().utf8());
            const auto it = parents.find(current);
            if (it == parents.end()) break;
            current = it->second;
        }
        settled.insert(path.begin(), path.end());
    }
}

void _gather_restored(const UUIDex& oid, ObjectSpaceMergerChanges& side,
                      const ObjectSpaceMergerChanges& other) {
    if (!other.alive.count(oid) && other.all.count(oid) && side.alive.count(oid)) side.restored.insert(oid);
}

void _gather_restored(ObjectSpaceMergerChanges& side, const ObjectSpaceMergerChanges& other) {
    for (const auto& [oid, object] : side.changed) _gather_restored(oid, side, other);
    side.moved.insert(side.restored.begin(), side.restored.end());
}

void _gather_moves(const NodesMap& base, const NodesMap& nodes, IdSet& moved) {
    for (const auto& [oid, node] : nodes) {
        const auto it = base.find(oid);
        if (it == base.end() || it->second.parent != node.parent || it->second.previous != node.previous)
            moved.insert(oid);
    }
}

void _gather_moves(const NodesMap& nodes, const IdSet& moved, ParentsMap& heads, ParentsMap& followers) {
    for (const UUIDex& oid : moved) {
        const ObjectNode& node = nodes.at(oid);
        if (node.previous == UUIDex::Empty())
            heads[node.parent] = oid;
        else
            followers[node.previous] = oid;
    }
}

void _gather_tails(ObjectSpaceMergerChanges& side, const ObjectSpaceMergerChanges& other) {
    for (const UUIDex& moved : side.moved) {
        IdSet visited{moved};
        UUIDex last = moved;
        UUIDex next = side.nodes.at(moved).next;
        while (next != UUIDex::Empty() && next != last && !visited.count(next) && !side.moved.count(next) &&
               !other.moved.count(next)) {
            visited.insert(next);
            side.tails[moved].push_back(next);
            last = next;
            const auto it = side.nodes.find(next);
            if (it == side.nodes.end()) break;
            next = it->second.next;
        }
    }
}

void _gather_deleted(const ObjectSpaceMergerData& reference, ObjectSpaceMergerChanges& side) {
    for (const auto& [oid, object] : reference.alive) {
        if (side.alive.count(oid)) continue;
        const auto node = reference.nodes.find(oid);
        if (node != reference.nodes.end()) side.deleted[oid] = node->second;
    }
}

void _gather_restored_ancestors(ObjectSpaceMergerChanges& side, const ObjectSpaceMergerChanges& other,
                                const ObjectSpaceMergerChanges& res) {
    // Members added on the way are visited as well when they sort later.
    for (auto it = side.restored.begin(); it != side.restored.end(); ++it) {
        IdSet visited;
        UUIDex current = res.parents.at(*it);
        while (visited.insert(current).second) {
            if (other.all.count(current) && !other.alive.count(current)) {
                side.moved.insert(current);
                side.restored.insert(current);
            }
            const auto parent = res.parents.find(current);
            if (parent == res.parents.end()) break;
            current = parent->second;
        }
    }
}

UUIDex _gather_move_parent(const ObjectNode& node, const ObjectSpaceMergerChanges& dst,
                           const ObjectSpaceMergerChanges& src) {
    const ObjectNode* current = &node;
    const UUIDex* dstParent = nullptr;
    const UUIDex* srcParent = nullptr;
    IdSet visited;
    while (visited.insert(current->oid).second) {
        const UUIDex& previous = current->previous;
        if (previous != UUIDex::Empty() && dst.moved.count(previous)) {
            current = &dst.nodes.at(previous);
            dstParent = &current->parent;
        } else if (previous != UUIDex::Empty() && src.moved.count(previous)) {
            current = &src.nodes.at(previous);
            srcParent = &current->parent;
        } else {
            return current->parent;
        }
        if (current->oid == node.oid) break;
    }
    if (dstParent) return *dstParent;
    if (srcParent) return *srcParent;
    return node.parent;
}

void _gather_move_parents(const ObjectSpaceMergerChanges& dst, const ObjectSpaceMergerChanges& src,
                          ParentsMap& parents) {
    for (const UUIDex& oid : src.moved) parents[oid] = _gather_move_parent(src.nodes.at(oid), dst, src);
    for (const UUIDex& oid : dst.moved) parents[oid] = _gather_move_parent(dst.nodes.at(oid), dst, src);
}

void _gather_tail_parents(const ObjectSpaceMergerChanges& side, ParentsMap& parents) {
    for (const auto& [moved, tail] : side.tails) {
        if (tail.empty()) continue;
        const UUIDex parent = parents.at(moved);
        for (const UUIDex& oid : tail) parents[oid] = parent;
    }
}

void _gather_ancestors(const UUIDex& oid, const ParentsMap& parents, IdSet& ancestors) {
    UUIDex current = parents.at(oid);
    while (current != UUIDex::Empty() && ancestors.insert(current).second) {
        const auto it = parents.find(current);
        if (it == parents.end()) break;
        current = it->second;
    }
}

void _gather_immortals(const ObjectSpaceMerger& merger, const ObjectsMap& alive, const ObjectsMap& changed,
                       IdSet& immortals) {
    for (const auto& [oid, object] : changed) {
        if (is_multi_refs(*object) || !alive.count(oid)) continue;
        immortals.insert(oid);
        _gather_ancestors(oid, merger.res().parents, immortals);
    }
}

void _refresh_alive(ObjectSpaceMergerData& side) {
    side.alive = alive(side.roots, side.all);
}

}  // namespace Korvanth::MSONESTORE
