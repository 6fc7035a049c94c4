// The structural steps of the merge of one object space once both sides are
// classified: placing moved objects in the merged child lists, taking them
// out of their old parents, deletions that the other side does not need
// kept, the conflict queue, and the repairs run before the result is written.

#include <algorithm>
#include <deque>
#include <stdexcept>

#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/Utils/ObjectMerger.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compare.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/ONESTORE/Utils/Utils+IDs.h"
#include "shared/MS/ONESTORE/Utils/Utils+Merge.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"

namespace Korvanth::MSONESTORE {

namespace {

// Takes the first occurrence of `oid` out of the list, unless it stands at
// `keep` (the element a walk is on).
void removeFirst(std::list<UUIDex>& list, const UUIDex& oid, std::list<UUIDex>::iterator keep) {
    const auto it = std::find(list.begin(), list.end(), oid);
    if (it != list.end() && it != keep) list.erase(it);
}

bool movedBy(const ObjectSpaceMergerChanges* side, const UUIDex& oid) {
    return side && side->moved.count(oid);
}

bool multiRefs(const ObjectsMap& objects, const UUIDex& oid) {
    const auto it = objects.find(oid);
    return it != objects.end() && is_multi_refs(*it->second);
}

}  // namespace

void RemovalRegister::add(const UUIDex& parent, const UUIDex& child) {
    if (parent == UUIDex::Empty()) return;
    children[parent].insert(child);
    order.push_back(parent);
}

// ------------------------------------------------------------ child lists

void merge_lists(const ObjectSpaceMergerData& base, const ObjectSpaceMergerChanges& winner,
                 const ObjectSpaceMergerChanges& other, const ObjectSpaceMergerChanges& res,
                 const UUIDex& parent, const unsigned int& property, std::list<UUIDex>& list, IdSet& placed) {
    if (const auto it = base.all.find(parent); it != base.all.end()) {
        const ChildrenMap baseChildren = children(*it->second);
        if (const auto entry = baseChildren.find(property); entry != baseChildren.end())
            list.assign(entry->second.begin(), entry->second.end());
    }
    _merge_move_former(other, &winner, res, parent, property, list, placed);
    _merge_move_former(winner, nullptr, res, parent, property, list, placed);
    size_t before = 0;
    do {
        before = placed.size();
        _merge_move_followers(winner, nullptr, &other, res, parent, list, placed);
        _merge_move_followers(other, &winner, &winner, res, parent, list, placed);
    } while (placed.size() != before);
}

void _merge_move_former(const ObjectSpaceMergerChanges& mover, const ObjectSpaceMergerChanges* excluded,
                        const ObjectSpaceMergerChanges& res, const UUIDex& parent, unsigned int property,
                        std::list<UUIDex>& list, IdSet& placed) {
    const auto head = mover.heads.find(parent);
    if (head == mover.heads.end()) return;
    const UUIDex& oid = head->second;
    const auto node = mover.nodes.find(oid);
    if (node == mover.nodes.end() || node->second.property != property) return;
    if (movedBy(excluded, oid)) return;
    const auto resParent = res.parents.find(oid);
    if (resParent == res.parents.end() || resParent->second != parent) return;
    removeFirst(list, oid, list.end());
    list.push_front(oid);
    placed.insert(oid);
}

void _merge_move_followers(const ObjectSpaceMergerChanges& mover, const ObjectSpaceMergerChanges* excluded,
                           const ObjectSpaceMergerChanges* waiting, const ObjectSpaceMergerChanges& res,
                           const UUIDex& parent, std::list<UUIDex>& list, IdSet& placed) {
    IdSet inList(list.begin(), list.end());
    const auto moveBehind = [&](std::list<UUIDex>::iterator at, const UUIDex& oid) {
        if (inList.count(oid)) removeFirst(list, oid, at);
        inList.insert(oid);
        placed.insert(oid);
        return list.insert(std::next(at), oid);
    };

    for (auto it = list.begin(); it != list.end(); ++it) {
        const UUIDex element = *it;
        const auto follower = mover.followers.find(element);
        if (follower == mover.followers.end() || follower->second == UUIDex::Empty()) continue;
        const UUIDex first = follower->second;
        if (first == element) continue;

        // An element that is itself still to be placed behind an anchor that
        // stayed put gets its followers once it stands in its place.
        if (!placed.count(element) && (mover.moved.count(element) || movedBy(waiting, element))) {
            IdSet seen{element};
            UUIDex current = element;
            bool later = false;
            while (true) {
                UUIDex previous;
                if (mover.moved.count(current))
                    previous = mover.nodes.at(current).previous;
                else if (movedBy(waiting, current))
                    previous = waiting->nodes.at(current).previous;
                else {
                    later = true;
                    break;
                }
                if (previous == first || seen.count(previous)) break;
                if (previous == UUIDex::Empty() ||
                    (!mover.moved.count(previous) && !movedBy(waiting, previous))) {
                    later = true;
                    break;
                }
                seen.insert(previous);
                current = previous;
            }
            if (later) continue;
        }

        if (placed.count(first) || movedBy(excluded, first)) continue;
        const auto resParent = res.parents.find(first);
        if (resParent == res.parents.end() || resParent->second != parent) continue;
        auto last = moveBehind(it, first);
        const auto tails = mover.tails.find(first);
        if (tails == mover.tails.end()) continue;
        for (const UUIDex& tail : tails->second) {
            if (tail == element) continue;
            last = moveBehind(last, tail);
        }
    }
}

// ------------------------------------------------------------ moves and deletions

void _merge_move(ObjectSpaceMerger&, ObjectMerger& objectMerger, const ObjectSpaceMergerChanges& side) {
    for (const UUIDex& oid : side.moved) {
        const auto node = side.nodes.find(oid);
        if (node == side.nodes.end() || node->second.parent == UUIDex::Empty()) continue;
        objectMerger.merge_children(node->second.parent);
    }
}

void _merge_move_cleanup(ObjectMerger& objectMerger, const ObjectSpaceMergerData& cmn,
                         const ObjectSpaceMergerChanges& src, const ObjectSpaceMergerChanges& dst,
                         const ObjectSpaceMergerChanges& res, const IdSet& moved) {
    RemovalRegister removals;
    const auto check = [&](const ObjectNode& node, const ObjectSpaceMergerData& side) {
        const UUIDex& oid = node.oid;
        if (multiRefs(side.all, oid) || multiRefs(src.all, oid) || multiRefs(dst.all, oid)) return;
        const UUIDex& parent = res.parents.at(oid);
        if (parent != node.parent) removals.add(node.parent, oid);
        const auto base = cmn.parents.find(oid);
        if (base != cmn.parents.end() && base->second != UUIDex::Empty() && parent != base->second)
            removals.add(base->second, oid);
    };
    for (const UUIDex& oid : moved)
        if (const auto node = cmn.nodes.find(oid); node != cmn.nodes.end()) check(node->second, cmn);
    for (const UUIDex& oid : src.moved) check(src.nodes.at(oid), src);
    for (const UUIDex& oid : dst.moved) check(dst.nodes.at(oid), dst);
    _merge_delete_children(objectMerger, removals);
}

void _merge_delete_children(ObjectMerger& objectMerger, const RemovalRegister& removals) {
    for (const UUIDex& parent : removals.order)
        objectMerger.delete_child_if_needed(parent, removals.children.at(parent));
}

void _merge_delete(ObjectMerger& objectMerger, const ObjectSpaceMergerChanges& side,
                   const ObjectSpaceMergerChanges& other, const IdSet& immortals) {
    RemovalRegister removals;
    for (const auto& [oid, node] : side.deleted) {
        if (immortals.count(oid)) continue;
        if (other.changed.count(oid) && !other.deleted.count(oid)) continue;
        if (side.restored.count(oid) || other.restored.count(oid)) continue;
        const auto object = side.all.find(oid);
        if (object == side.all.end() || is_multi_refs(*object->second)) continue;
        removals.add(node.parent, oid);
    }
    _merge_delete_children(objectMerger, removals);
}

// ------------------------------------------------------------ conflicts

void _merge_conflicts(ObjectSpaceMerger& merger, ObjectMerger& objectMerger, std::vector<UUIDex>& conflicts) {
    const IdSet conflicted(conflicts.begin(), conflicts.end());
    const auto& src = merger.src();
    const auto& dst = merger.dst();

    // Children before their parents, in dst's tree.
    std::vector<UUIDex> order;
    IdSet listed;
    for (const auto& [role, root] : dst.roots) {
        const auto object = dst.all.find(root);
        if (object == dst.all.end()) continue;
        walk_reverse(object->second, dst.all, [&](std::shared_ptr<ObjectSpaceObject> visited, bool&) {
            const UUIDex& oid = visited->GetOID();
            if (conflicted.count(oid) && listed.insert(oid).second) order.push_back(oid);
        });
    }
    _merge_conflicts_push_deleted(src.alive, src.changed, conflicted, order);
    _merge_conflicts_push_deleted(dst.alive, dst.changed, conflicted, order);

    using Pair = std::pair<std::shared_ptr<ObjectSpaceObject>, std::shared_ptr<ObjectSpaceObject>>;
    std::deque<Pair> queue;
    IdSet resolved;
    for (const UUIDex& oid : order) {
        Pair pair{src.all.at(oid), dst.all.at(oid)};
        if (objectMerger.merge(pair.first, pair.second))
            resolved.insert(oid);
        else
            queue.push_back(std::move(pair));
    }

    while (true) {
        if (queue.empty()) {
            if (resolved.size() != conflicted.size())
                throw std::runtime_error("Not all objects has been merged");
            conflicts.clear();
            return;
        }
        std::vector<bool> done(queue.size(), false);
        bool any = false;
        for (size_t i = 0; i < queue.size(); ++i)
            if (objectMerger.merge(queue[i].first, queue[i].second)) done[i] = any = true;
        if (!any) {
            for (size_t i = queue.size(); i-- > 0;)
                if (objectMerger.merge(queue[i].first, queue[i].second)) done[i] = any = true;
        }
        if (!any) throw std::runtime_error("Merge can't be completed");
        std::deque<Pair> rest;
        for (size_t i = 0; i < queue.size(); ++i) {
            if (done[i])
                resolved.insert(queue[i].first->GetOID());
            else
                rest.push_back(std::move(queue[i]));
        }
        queue = std::move(rest);
    }
}

void _merge_conflicts_push_deleted(const ObjectsMap& alive, const ObjectsMap& changed,
                                   const IdSet& conflicted, std::vector<UUIDex>& list) {
    for (const auto& [oid, object] : changed) {
        if (alive.count(oid) || !conflicted.count(oid)) continue;
        if (std::find(list.begin(), list.end(), oid) == list.end()) list.push_back(oid);
    }
}

bool merge_descendants_merged(const UUIDex& oid, const IdSet& set, const ObjectsMap& objects) {
    if (!objects.count(oid)) return true;
    for (const auto& [descendant, object] : descendants(oid, objects))
        if (set.count(descendant)) return false;
    return true;
}

bool moved_by_src(const ObjectSpaceMerger& merger, const UUIDex& oid) {
    const auto& src = merger.src();
    IdSet visited;
    UUIDex current = oid;
    while (visited.insert(current).second) {
        const auto node = src.nodes.find(current);
        if (node == src.nodes.end()) return false;
        if (src.moved.count(current)) return node->second.parent == merger.dst().nodes.at(current).parent;
        const auto parent = merger.res().parents.find(current);
        if (parent == merger.res().parents.end()) return false;
        current = parent->second;
    }
    return false;
}

// ------------------------------------------------------------ repairs

void _add_missed_objects(const RootsMap& roots, const ObjectsMap& srcAlive, const ObjectsMap& resAll,
                         ObjectSpaceMerger& merger) {
    ObjectsMap found;
    _find_missed_objects(roots, srcAlive, resAll, found);
    for (const auto& [oid, object] : found) merger.changed(copy(object, nullptr));
}

void _find_missed_objects(const RootsMap& roots, const ObjectsMap& srcAlive, const ObjectsMap& resAll,
                          ObjectsMap& found) {
    for (const auto& [role, root] : roots) _find_missed_objects(root, srcAlive, resAll, found);
}

void _find_missed_objects(const UUIDex& root, const ObjectsMap& srcAlive, const ObjectsMap& resAll,
                          ObjectsMap& found) {
    const ObjectResolver fetch = [&](const UUIDex& oid) -> std::shared_ptr<ObjectSpaceObject> {
        if (const auto it = resAll.find(oid); it != resAll.end()) return it->second;
        if (const auto it = srcAlive.find(oid); it != srcAlive.end()) {
            found.emplace(oid, it->second);
            return it->second;
        }
        return nullptr;
    };
    walk(resAll.at(root), fetch, [](std::shared_ptr<ObjectSpaceObject>, bool&) {});
}

void _rebuild_dst_restored_ids(ObjectSpaceMerger& merger, ObjectsVector& changes) {
    const auto& src = merger.src();
    const IdSource source = ids_src(std::make_shared<std::map<UUID, UUID>>());
    std::map<UUIDex, UUIDex> renamed;
    for (const UUIDex& oid : src.restored) {
        if (!src.alive.count(oid)) continue;
        UUIDex renewed = oid;
        renewed.SetID(source(oid.ID()));
        renamed[oid] = renewed;
    }
    if (renamed.empty()) return;
    for (const UUIDex& oid : src.restored) {
        const auto name = renamed.find(oid);
        if (name == renamed.end() || find_last(oid, changes) || !merger.res().alive.count(oid)) continue;
        insert_or_replace(changes, copy(src.alive.at(oid), name->second, nullptr));
    }
    const auto rename = [&](const UUIDex& oid) {
        const auto it = renamed.find(oid);
        return it == renamed.end() ? oid : it->second;
    };
    for (const auto& object : changes) {
        // Objects that neither are nor reference a restored object stay as
        // they are (and need not allow their identifiers to be changed).
        bool touched = renamed.count(object->GetOID()) != 0;
        for (const UUIDex& oid : object->GetOIDs()) touched = touched || renamed.count(oid);
        if (touched) object->RebuildOIDs(rename);
    }
}

void _cleanup_changes(ObjectsVector& changes, const ObjectSpaceMergerChanges& res,
                      const ObjectSpaceMergerChanges& dst) {
    std::erase_if(changes, [&](const std::shared_ptr<ObjectSpaceObject>& object) {
        const UUIDex& oid = object->GetOID();
        const auto mine = dst.all.find(oid);
        if (mine == dst.all.end()) return false;
        if (!res.alive.count(oid)) return true;
        return equals(*object, *mine->second);
    });
}

}  // namespace Korvanth::MSONESTORE
