#pragma once
// Three-way merge of two copies of one revision store. The source (src) is
// the other copy and is only ever read; the destination (dst) is changed in
// place. For each object space the merge finds the revision both copies grew
// from, works out what each side wrote, moved and deleted since, folds both
// into a result built on dst's tree and writes that result as one new
// revision on top of dst's current one, in one transaction.
//
// This layer knows stores, revisions and objects but not what an object
// means: two versions of one object and two child lists are reconciled by an
// ObjectMerger that the caller supplies with its own Merger and
// ObjectSpaceMerger subclasses.

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "shared/MS/ONESTORE/Utils/ObjectNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectGraph.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class ObjectMerger;
class ObjectSpaceObject;
class RevisionManifest;
class RevisionManifestList;
class StreamOS;

using ParentsMap = std::map<UUIDex, UUIDex>;
using IdSet = std::set<UUIDex>;

// One tree at one revision.
struct ObjectSpaceMergerData {
    // Null for a missing base.
    std::shared_ptr<RevisionManifest> revision;
    std::shared_ptr<RevisionManifestList> list;
    RootsMap roots;
    // Every object the revision's chain holds, newest version of each.
    ObjectsMap all;
    // The objects reachable from the roots.
    ObjectsMap alive;
    // Object to the object that references it.
    ParentsMap parents;
    NodesMap nodes;
};

// One side of the merge: its tree and what it did since the base.
struct ObjectSpaceMergerChanges : ObjectSpaceMergerData {
    // Written after the base revision.
    ObjectsMap changed;
    // Placed elsewhere than in the base, new, or to be restored.
    IdSet moved;
    // Parent to the moved object put first in its list.
    ParentsMap heads;
    // Previous object to the moved object put right after it.
    ParentsMap followers;
    // Moved object to the unmoved objects that follow it, in order.
    std::map<UUIDex, std::vector<UUIDex>> tails;
    // Changed and kept alive here while the other side deleted them.
    IdSet restored;
    // Alive in the reference tree but not here, with the reference node.
    NodesMap deleted;
};

// The merge of one object space. Subclasses may override every virtual
// operation; each override is expected to call the base one.
class ObjectSpaceMerger {
public:
    ObjectSpaceMerger(const UUIDex& osid, ObjectSpaceMerger* parent);
    virtual ~ObjectSpaceMerger();
    ObjectSpaceMerger(const ObjectSpaceMerger&) = delete;
    ObjectSpaceMerger& operator=(const ObjectSpaceMerger&) = delete;

    // Creates this object space's object merger, runs the structural merge
    // with it and returns it; null when there is none.
    virtual std::shared_ptr<ObjectMerger> merge_conflicts() = 0;
    // Classification and structural merge.
    virtual void merge_conflicts(ObjectMerger& merger);
    // Runs first in read.
    virtual void init();
    // Whether there is anything to write.
    virtual bool changed() const;
    virtual void read(StreamOS& src, StreamOS& dst);
    virtual void merge();
    virtual void write(StreamOS& dst);
    // Final repairs of the result before writing.
    virtual void complete();
    // Repairs the revision just built; the base fixes its reference counts.
    virtual void fix(std::shared_ptr<RevisionManifest> revision) const;

    const UUIDex& osid() const { return osid_; }
    ObjectSpaceMerger* parent_merger() const { return parent_; }
    const ObjectSpaceMergerData& cmn() const { return cmn_; }
    const ObjectSpaceMergerChanges& src() const { return src_; }
    const ObjectSpaceMergerChanges& dst() const { return dst_; }
    const ObjectSpaceMergerChanges& res() const { return res_; }
    const std::vector<UUIDex>& conflicts() const { return conflicts_; }
    const ObjectsVector& changes() const { return changes_; }
    const IdSet& immortals() const { return immortals_; }
    ObjectSpaceMergerChanges& src_mutable() { return src_; }
    ObjectSpaceMergerChanges& dst_mutable() { return dst_; }
    ObjectSpaceMergerChanges& res_mutable() { return res_; }
    ObjectsVector& changes_mutable() { return changes_; }

    // Starts the result from one side only: nothing counts as changed.
    void init(std::shared_ptr<RevisionManifest> revision, std::shared_ptr<RevisionManifestList> list);
    // A true three-way merge from the base (may be null) and both sides.
    void init(std::shared_ptr<RevisionManifest> base, std::shared_ptr<RevisionManifest> srcRevision,
              std::shared_ptr<RevisionManifest> dstRevision, std::shared_ptr<RevisionManifestList> srcList,
              std::shared_ptr<RevisionManifestList> dstList);
    // Takes the object into the result and the changes to write.
    void changed(std::shared_ptr<ObjectSpaceObject> object);
    // Records an object changed on both sides (once).
    void conflicted(const UUIDex& oid);

private:
    UUIDex osid_;
    ObjectSpaceMerger* parent_;
    ObjectSpaceMergerData cmn_;
    ObjectSpaceMergerChanges src_;
    ObjectSpaceMergerChanges dst_;
    ObjectSpaceMergerChanges res_;
    std::vector<UUIDex> conflicts_;
    ObjectsVector changes_;
    IdSet immortals_;
};

// Copies a whole object space of src that dst does not have.
class ObjectSpaceMergerCopy : public ObjectSpaceMerger {
public:
    explicit ObjectSpaceMergerCopy(std::shared_ptr<RevisionManifestList> source);
    ObjectSpaceMergerCopy(std::shared_ptr<RevisionManifestList> source, const UUIDex& osid);

    std::shared_ptr<ObjectMerger> merge_conflicts() override;
    using ObjectSpaceMerger::merge_conflicts;
    bool changed() const override;
    using ObjectSpaceMerger::changed;
    void read(StreamOS& src, StreamOS& dst) override;
    void write(StreamOS& dst) override;

    const std::shared_ptr<RevisionManifestList>& source() const { return source_; }
    const std::shared_ptr<RevisionManifestList>& target() const { return target_; }

private:
    std::shared_ptr<RevisionManifestList> source_;
    std::shared_ptr<RevisionManifestList> target_;
};

// Keeps an object space of dst as it is.
class ObjectSpaceMergerSkip : public ObjectSpaceMerger {
public:
    explicit ObjectSpaceMergerSkip(std::shared_ptr<RevisionManifestList> list);

    std::shared_ptr<ObjectMerger> merge_conflicts() override;
    using ObjectSpaceMerger::merge_conflicts;
    bool changed() const override;
    using ObjectSpaceMerger::changed;
    void read(StreamOS& src, StreamOS& dst) override;
    void write(StreamOS& dst) override;

private:
    std::shared_ptr<RevisionManifestList> list_;
};

// One store merge: names the object-space merger of each object space.
class Merger {
public:
    Merger(StreamOS& src, StreamOS& dst);
    virtual ~Merger();
    Merger(const Merger&) = delete;
    Merger& operator=(const Merger&) = delete;

    // May throw to refuse a file it does not know.
    virtual std::shared_ptr<ObjectSpaceMerger> create_merger(const UUIDex& osid) = 0;
    // Merges dst's root object space and writes the result when it changed.
    virtual void merge();
    // Runs the write of a changed result; a merger whose dst has a write
    // hook runs it through that hook.
    virtual void write_through(const std::function<void()>& write) { write(); }

    StreamOS& src() const { return src_; }
    StreamOS& dst() const { return dst_; }

private:
    StreamOS& src_;
    StreamOS& dst_;
};

// Merges src into dst with the caller's merger. Answers false, touching
// nothing, for two stores that do not share a root object space. A protected
// store that was not opened with its password makes it throw LockedError.
bool merge(StreamOS& src, StreamOS& dst, Merger& merger);
// init, then the three-way load of the object space.
void read(ObjectSpaceMerger& merger, StreamOS& src, StreamOS& dst);
// Writes the merger's changes as a new revision of dst's list.
void write(const ObjectSpaceMerger& merger, StreamOS& dst);
// Every object space of the store but the root one, in file order; those
// with a bad reference are left out.
void read_children(StreamOS& store, const std::function<void(const UUIDex&)>& callback);
void _merge_revisions(StreamOS& src, StreamOS& dst, ObjectSpaceMerger& merger);
// The revision of a's chain that b is or rests on; null when none.
std::shared_ptr<RevisionManifest> _find_base(std::shared_ptr<RevisionManifest> a,
                                             std::shared_ptr<RevisionManifest> b);
// The same, searching the store's older lists of the object space as well.
std::shared_ptr<RevisionManifest> _find_base(StreamOS& store, const UUIDex& osid,
                                             std::shared_ptr<RevisionManifest> a,
                                             std::shared_ptr<RevisionManifest> b);
void _merge_objects(ObjectSpaceMerger& merger);
// Unprotected, or protected and unlocked by a context over its own
// descriptor.
bool _merge_encrypted_possible(StreamOS& store);
bool _merge_encrypted_possible(StreamOS& first, StreamOS& second);
void _merge_embedded_files(StreamOS& src, StreamOS& dst);

// ------------------------------------------------------------ classification

void _gather_parents(const NodesMap& nodes, ParentsMap& parents);
// Throws std::runtime_error when following parents comes back to an object:
// the object graph of that side has a cycle and cannot be merged.
void _check_parents(const ParentsMap& parents, const char* side);
void _gather_restored(const UUIDex& oid, ObjectSpaceMergerChanges& side,
                      const ObjectSpaceMergerChanges& other);
void _gather_restored(ObjectSpaceMergerChanges& side, const ObjectSpaceMergerChanges& other);
void _gather_moves(const NodesMap& base, const NodesMap& nodes, IdSet& moved);
void _gather_moves(const NodesMap& nodes, const IdSet& moved, ParentsMap& heads, ParentsMap& followers);
void _gather_tails(ObjectSpaceMergerChanges& side, const ObjectSpaceMergerChanges& other);
void _gather_deleted(const ObjectSpaceMergerData& reference, ObjectSpaceMergerChanges& side);
void _gather_restored_ancestors(ObjectSpaceMergerChanges& side, const ObjectSpaceMergerChanges& other,
                                const ObjectSpaceMergerChanges& res);
UUIDex _gather_move_parent(const ObjectNode& node, const ObjectSpaceMergerChanges& dst,
                           const ObjectSpaceMergerChanges& src);
void _gather_move_parents(const ObjectSpaceMergerChanges& dst, const ObjectSpaceMergerChanges& src,
                          ParentsMap& parents);
void _gather_tail_parents(const ObjectSpaceMergerChanges& side, ParentsMap& parents);
void _gather_ancestors(const UUIDex& oid, const ParentsMap& parents, IdSet& ancestors);
void _gather_immortals(const ObjectSpaceMerger& merger, const ObjectsMap& alive, const ObjectsMap& changed,
                       IdSet& immortals);

// ------------------------------------------------------------ merge steps

// Parent to the children to take out of it, and the parents in the order
// they were registered (once per registration).
struct RemovalRegister {
    std::map<UUIDex, IdSet> children;
    std::vector<UUIDex> order;
    void add(const UUIDex& parent, const UUIDex& child);
};

// Fills `list` with the merged children of `parent` through `property`;
// `winner` decides where both sides placed an object.
void merge_lists(const ObjectSpaceMergerData& base, const ObjectSpaceMergerChanges& winner,
                 const ObjectSpaceMergerChanges& other, const ObjectSpaceMergerChanges& res,
                 const UUIDex& parent, const unsigned int& property, std::list<UUIDex>& list, IdSet& placed);
void _merge_move_former(const ObjectSpaceMergerChanges& mover, const ObjectSpaceMergerChanges* excluded,
                        const ObjectSpaceMergerChanges& res, const UUIDex& parent, unsigned int property,
                        std::list<UUIDex>& list, IdSet& placed);
void _merge_move_followers(const ObjectSpaceMergerChanges& mover, const ObjectSpaceMergerChanges* excluded,
                           const ObjectSpaceMergerChanges* waiting, const ObjectSpaceMergerChanges& res,
                           const UUIDex& parent, std::list<UUIDex>& list, IdSet& placed);
void _merge_move(ObjectSpaceMerger& merger, ObjectMerger& objectMerger, const ObjectSpaceMergerChanges& side);
void _merge_move_cleanup(ObjectMerger& objectMerger, const ObjectSpaceMergerData& cmn,
                         const ObjectSpaceMergerChanges& src, const ObjectSpaceMergerChanges& dst,
                         const ObjectSpaceMergerChanges& res, const IdSet& moved);
void _merge_delete(ObjectMerger& objectMerger, const ObjectSpaceMergerChanges& side,
                   const ObjectSpaceMergerChanges& other, const IdSet& immortals);
void _merge_delete_children(ObjectMerger& objectMerger, const RemovalRegister& removals);
void _merge_conflicts(ObjectSpaceMerger& merger, ObjectMerger& objectMerger, std::vector<UUIDex>& conflicts);
void _merge_conflicts_push_deleted(const ObjectsMap& alive, const ObjectsMap& changed,
                                   const IdSet& conflicted, std::vector<UUIDex>& list);
bool merge_descendants_merged(const UUIDex& oid, const IdSet& set, const ObjectsMap& objects);
bool moved_by_src(const ObjectSpaceMerger& merger, const UUIDex& oid);
void _add_missed_objects(const RootsMap& roots, const ObjectsMap& srcAlive, const ObjectsMap& resAll,
                         ObjectSpaceMerger& merger);
void _find_missed_objects(const RootsMap& roots, const ObjectsMap& srcAlive, const ObjectsMap& resAll,
                          ObjectsMap& found);
void _find_missed_objects(const UUIDex& root, const ObjectsMap& srcAlive, const ObjectsMap& resAll,
                          ObjectsMap& found);
void _rebuild_dst_restored_ids(ObjectSpaceMerger& merger, ObjectsVector& changes);
void _cleanup_changes(ObjectsVector& changes, const ObjectSpaceMergerChanges& res,
                      const ObjectSpaceMergerChanges& dst);
void _refresh_alive(ObjectSpaceMergerData& side);

}  // namespace Korvanth::MSONESTORE
