#pragma once
// Walks over the object graph of an object space and over revision chains,
// and what is built on them: the object set, roots and live objects of a
// revision, the reference counts its live graph implies, and the
// consistency checks and repairs of revisions and revision manifest lists.
//
// A revision holds only the objects that changed in it; the objects of an
// object space at a revision are those of the revision and of every revision
// it depends on, the newest version of each object winning. Objects
// reference one another by OID (their GetOIDs); the empty OID means "no
// object". Graphs read from a file may share objects and may even be
// cyclic: the walks visit each object once and cut cycles where they close,
// and recursion deeper than Limits::MAX_OBJECT_GRAPH_DEPTH throws.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "shared/MS/ONESTORE/Utils/ObjectNode.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class ObjectSpaceObject;
class PropertyID;
class RevisionManifest;
class RevisionManifestList;
class RoleAndContext;
class StreamOS;

using ObjectsMap = std::map<UUIDex, std::shared_ptr<ObjectSpaceObject>>;
using RefCountsMap = std::map<UUIDex, uint32_t>;
// Root role to root OID.
using RootsMap = std::map<int, UUIDex>;
using NodesMap = std::map<UUIDex, ObjectNode>;
using ObjectsVector = std::vector<std::shared_ptr<ObjectSpaceObject>>;
// Property identifier to the OIDs referenced through it.
using ChildrenMap = std::map<uint32_t, std::vector<UUIDex>>;
using RolesAndContexts = std::set<RoleAndContext>;

// The object an OID stands for in some scope, or null when it is not there.
using ObjectResolver = std::function<std::shared_ptr<ObjectSpaceObject>(const UUIDex&)>;
using ObjectVisitor = std::function<void(std::shared_ptr<ObjectSpaceObject>, bool& stop)>;
using ObjectDepthVisitor = std::function<void(std::shared_ptr<ObjectSpaceObject>, int depth, bool& stop)>;
// (parent, object, depth); the parent is null for the start object.
using ObjectWalkVisitor =
    std::function<void(std::shared_ptr<ObjectSpaceObject>, std::shared_ptr<ObjectSpaceObject>, int)>;
// (referencing object, offending OID)
using TreeProblemCallback = std::function<void(std::shared_ptr<ObjectSpaceObject>, const UUIDex&)>;
using RevisionVisitor = std::function<void(std::shared_ptr<RevisionManifest>, bool& stop)>;

// ------------------------------------------------------------ object graph

// The resolver of a map: lookup, null when absent. It refers to the map,
// which must outlive it.
ObjectResolver _map_scope(const ObjectsMap& scope);

// Depth first from `node`: `enter` before an object's references, `leave`
// after them. Each object is entered once, at the first path that reaches
// it, so shared objects cost nothing more and cycles end where they close;
// `visited` holds the objects entered so far. Once a visitor sets `stop` no
// further object is entered, but `leave` still runs for the objects being
// walked. References the resolver does not resolve are skipped.
void _walk(std::shared_ptr<ObjectSpaceObject> parent, std::shared_ptr<ObjectSpaceObject> node,
           const ObjectResolver& resolver, int depth, bool& stop, std::set<UUIDex>& visited,
           const ObjectWalkVisitor& enter, const ObjectWalkVisitor& leave);
void _walk(std::shared_ptr<ObjectSpaceObject> node, const ObjectResolver& resolver, bool& stop,
           const ObjectWalkVisitor& enter, const ObjectWalkVisitor& leave);
// Pre-order.
void walk(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope, const ObjectVisitor& visitor);
void walk(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope,
          const ObjectDepthVisitor& visitor);
void walk(std::shared_ptr<ObjectSpaceObject> node, const ObjectResolver& resolver,
          const ObjectVisitor& visitor);
// Post-order: every object after everything it references.
void walk_reverse(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope,
                  const ObjectVisitor& visitor);

// The OIDs the object's properties reference, by property identifier
// (nested properties under their own identifier). Loads the properties for
// the time of the call.
ChildrenMap children(ObjectSpaceObject& object);
void _gather_oids(const PropertyID& property, ChildrenMap& out);
void _gather_oids(const std::list<std::shared_ptr<PropertyID>>& properties, ChildrenMap& out);

// The place in the tree of every object reachable from the object, the OID
// or the roots. A multi-referenced object keeps the node of its first
// parent; any other object referenced by a second parent gets the later
// one. Referenced OIDs that are out of scope, or that no property names,
// are logged. The OID and roots forms throw std::out_of_range when a root
// is not in the (non-empty) scope.
void nodes(std::shared_ptr<ObjectSpaceObject> object, const ObjectsMap& scope, NodesMap& out);
void nodes(const UUIDex& oid, const ObjectsMap& scope, NodesMap& out);
void nodes(const RootsMap& roots, const ObjectsMap& scope, NodesMap& out);

// Every object in scope reachable from the object (not the object itself,
// unless a cycle leads back to it), each once. The OID form throws
// std::out_of_range when the OID is not in scope.
void descendants(std::shared_ptr<ObjectSpaceObject> object, const ObjectsMap& scope, ObjectsMap& out);
void descendants(const UUIDex& oid, const ObjectsMap& scope, ObjectsMap& out);

// The object space IDs the object and everything it reaches reference, in
// first-seen order without repeats. A referenced OID out of scope is
// skipped with `ignoreMissing`, else throws std::runtime_error.
void _referenced_osids(std::shared_ptr<ObjectSpaceObject> object, const ObjectsMap& scope,
                       std::vector<UUIDex>& out, bool ignoreMissing, std::set<UUIDex>& visited);

// The first object whose JCID index is `jcidIndex` (vector order, or
// ascending OID), or null.
std::shared_ptr<ObjectSpaceObject> find(unsigned short jcidIndex, const ObjectsVector& objects);
std::shared_ptr<ObjectSpaceObject> find(unsigned short jcidIndex, const ObjectsMap& objects);
// The last object of the vector with that OID, or null.
std::shared_ptr<ObjectSpaceObject> find_last(const UUIDex& oid, const ObjectsVector& objects);
// Every object with that JCID index, ascending OID.
ObjectsVector find_all(const ObjectsMap& objects, unsigned short jcidIndex);
// Depth first from `start`: the first object with that JCID index (its OID),
// respectively the first such object that references an object space (its
// first object space ID); the empty OID when none. Every OID reached must be
// in scope (else std::out_of_range).
UUIDex find_first_oid(const ObjectsMap& scope, const UUIDex& start, unsigned short jcidIndex);
UUIDex find_first_osid(const ObjectsMap& scope, const UUIDex& start, unsigned short jcidIndex);
UUIDex _find_first_oid(const ObjectsMap& scope, const UUIDex& start, unsigned short jcidIndex,
                       std::set<UUIDex>& visited);
UUIDex _find_first_osid(const ObjectsMap& scope, const UUIDex& start, unsigned short jcidIndex,
                        std::set<UUIDex>& visited);

// Removes every object with that OID, keeping the order of the others.
void remove(ObjectsVector& objects, const UUIDex& oid);
// Removes every reference to the OID from the properties: ObjectID
// properties equal to it are taken out, arrays of object IDs lose the
// entries (and stay, even when empty), nested sets are processed likewise.
void remove(std::list<std::shared_ptr<PropertyID>>& properties, const UUIDex& oid);

// ------------------------------------------------------------ revision chains

// Newest first, from `start` through its bases until a revision whose rid is
// `stopRid` (not visited) or the first revision of the chain. A chain that
// comes back to a revision already visited ends there.
void walk_revisions(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid,
                    const RevisionVisitor& visitor);
void walk_revisions(std::shared_ptr<RevisionManifest> start, const RevisionVisitor& visitor);
// The same revisions, oldest first.
void walk_reverse(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid,
                  const RevisionVisitor& visitor);
void walk_reverse(std::shared_ptr<RevisionManifest> start, const RevisionVisitor& visitor);

// The object set of a revision and the reference count of each object (the
// newest revision that mentions an OID decides; within one revision a
// dependency override beats the count declared with the object). Maps are
// filled, not cleared.
void _objects_all(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid, ObjectsMap& objects,
                  RefCountsMap& refCounts);
void objects_all(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid, ObjectsMap& objects);
void objects_all(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid, ObjectsMap& objects,
                 RefCountsMap& refCounts);
void objects_all(std::shared_ptr<RevisionManifest> start, ObjectsMap& objects);
void objects_all(std::shared_ptr<RevisionManifest> start, ObjectsMap& objects, RefCountsMap& refCounts);
// The object set of the default branch's current revision of an object
// space of an open store (the root object space when none is given);
// nothing when the object space has no such revision.
void objects_all(StreamOS& stream, const UUIDex& osid, ObjectsMap& objects);
void objects_all(StreamOS& stream, ObjectsMap& objects);

// The root OID of each role; the newest revision that names a role decides.
void roots(std::shared_ptr<RevisionManifest> start, RootsMap& out);
// Adds the roots of `start` to `target` as root references, ascending role.
void _fill_roots(std::shared_ptr<RevisionManifest> start, RevisionManifest& target);

// The objects reachable from the roots (each root included), with their
// counts when counts are given. A root without an object is logged and
// contributes nothing; a live object without a count throws
// std::out_of_range.
void alive(const RootsMap& roots, const ObjectsMap& objects, const RefCountsMap& refCounts,
           ObjectsMap& aliveOut, RefCountsMap& refCountsOut);
void alive(const RootsMap& roots, const ObjectsMap& objects, ObjectsMap& aliveOut);

// The live objects of a revision with their declared counts. With a stop
// rid: the objects of the revisions after it that are live at `start`.
void objects_alive(std::shared_ptr<RevisionManifest> start, ObjectsMap& objects, RefCountsMap& refCounts);
void objects_alive(std::shared_ptr<RevisionManifest> start, ObjectsMap& objects);
void objects_alive(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid, ObjectsMap& objects,
                   RefCountsMap& refCounts);
void objects_alive(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid, ObjectsMap& objects);
void objects_alive(StreamOS& stream, const UUIDex& osid, ObjectsMap& objects);
void objects_alive(StreamOS& stream, ObjectsMap& objects);

// The node map of a revision's tree; `objects` receives its object set.
void nodes_all(std::shared_ptr<RevisionManifest> start, NodesMap& out, ObjectsMap& objects);

// The first revision of the vector with that rid, or null.
std::shared_ptr<RevisionManifest> find_revision(
    const std::vector<std::shared_ptr<RevisionManifest>>& revisions, const UUIDex& rid);
// The nearest revision with that rid among those the given one depends on.
std::shared_ptr<RevisionManifest> find_base(const RevisionManifest& revision, const UUIDex& rid);
// The newest version of the object in the chain from the revision, or null.
std::shared_ptr<ObjectSpaceObject> find_object(const RevisionManifest& revision, const UUIDex& oid);
// The version from the oldest revision of the chain that declares the
// object, or null.
std::shared_ptr<ObjectSpaceObject> find_oldest_object(const RevisionManifest& revision, const UUIDex& oid);

// The revision's current role and context and every earlier one.
RolesAndContexts roles_and_contexts(const RevisionManifest& revision);
bool role_and_context_equal(const RevisionManifest& a, const RevisionManifest& b);
// Compares only the entries of that role.
bool role_and_context_equal(const RevisionManifest& a, const RevisionManifest& b, int role);

// A new revision (new rid, the base's role and context, depending on the
// base) holding the objects, added to the list; nothing is written until the
// list's Write. Without a base the default branch's current revision is the
// base; when the list has none the revision depends on nothing and takes the
// default role and context. The _if forms do nothing and return null for an
// empty vector.
std::shared_ptr<RevisionManifest> insert(RevisionManifestList& list, std::shared_ptr<RevisionManifest> base,
                                         const ObjectsVector& objects);
std::shared_ptr<RevisionManifest> insert(RevisionManifestList& list, const ObjectsVector& objects);
std::shared_ptr<RevisionManifest> insert_if(RevisionManifestList& list,
                                            std::shared_ptr<RevisionManifest> base,
                                            const ObjectsVector& objects);
std::shared_ptr<RevisionManifest> insert_if(RevisionManifestList& list, const ObjectsVector& objects);
// insert, then the list's Write.
void write(RevisionManifestList& list, std::shared_ptr<RevisionManifest> base, const ObjectsVector& objects);
void write_if(RevisionManifestList& list, std::shared_ptr<RevisionManifest> base,
              const ObjectsVector& objects);

// ------------------------------------------------------------ reference counts

// Computed counts: 1 for a root, plus one per reference from a live object
// (repeats counted), 0 for an object of the set that is not live. `live`
// receives the live objects, `declared` the declared count of every object
// of the set.
void _ref_counts_calc(std::shared_ptr<RevisionManifest> revision, RefCountsMap& computed, ObjectsMap& live,
                      RefCountsMap& declared);
void ref_counts_calc(std::shared_ptr<RevisionManifest> revision, RefCountsMap& computed);

// Whether every live object's declared count is its computed count.
bool _ref_counts_check(std::shared_ptr<RevisionManifest> revision);
bool ref_counts_check(std::shared_ptr<RevisionManifest> revision);
// Every head of the object space's list (a missing list passes), of every
// object space of the store.
bool ref_counts_check(StreamOS& stream, const UUIDex& osid);
bool ref_counts_check(StreamOS& stream);

// Writes the computed count of every object whose declared count differs
// into `target`: onto the target's own object when it holds one, else as a
// dependency override.
void ref_counts_fix(std::shared_ptr<RevisionManifest> revision, RevisionManifest& target);
// The revision corrects itself.
void ref_counts_fix(std::shared_ptr<RevisionManifest> revision);
// On top of every head whose counts are wrong, a new revision of overrides.
void ref_counts_fix(RevisionManifestList& list);
// Reads, corrects and writes the list of one object space, of all of them,
// or (for the empty identifier) all of them.
void _ref_counts_fix(StreamOS& stream, const UUIDex& osid);
void _ref_counts_fix(StreamOS& stream);
void ref_counts_fix(StreamOS& stream, const UUIDex& osid);

// ------------------------------------------------------------ checks

// Every root is live and heads a sound tree; validate_zombies and
// validate_readonly pass.
bool validate(std::shared_ptr<RevisionManifest> revision);
// No object of the revision is one that died in the revision it depends on.
bool validate_zombies(const RevisionManifest& revision);
// No read-only object of the revision is declared again by it.
bool validate_readonly(const RevisionManifest& revision);
// No dependency chain of a head comes back on itself; a non-empty list
// without heads fails.
bool validate_revisions_cycles(const RevisionManifestList& list);
// No two heads share their role and context.
bool validate_branches(const RevisionManifestList& list);

// Walks the tree below `node` once per object: `missing` for a reference
// that is out of scope, `secondParent` for an object met again that may
// have only one parent. Ends when `stop` is set.
void _validate_tree(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope,
                    std::set<UUIDex>& visited, bool& stop, const TreeProblemCallback& missing,
                    const TreeProblemCallback& secondParent);
bool validate_tree(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope);

// ------------------------------------------------------------ repairs

// For every object with bad references below `node`, one copy (made outside
// any store, same OID) without all of them, added to `out` or merged into
// the copy `out` already holds for that object.
void fix_tree(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope, ObjectsVector& out);
// fix_tree from every root of the revision over its object set; throws
// std::out_of_range when a root is not in the set.
void fix_objects(std::shared_ptr<RevisionManifest> revision, ObjectsVector& out);
// The same, the copies added to the revision in place of the objects.
void fix_objects(std::shared_ptr<RevisionManifest> revision);

// Rewrites in place the flags of the identifier stream headers of every
// property set whose flags disagree with the streams; returns how many.
int fix_extended_streams(StreamOS& stream);

// Recovers transactions that the log holds beyond the header's count (a
// header write that was lost): tries up to `attempts` more transactions,
// keeps the largest count with which the log and every file node read
// cleanly, writes it to the header and reads it back. Returns how many
// transactions were recovered (0 changes nothing); throws
// std::runtime_error when the result does not read back.
int repaire_lost_transactions(StreamOS& stream, int attempts);

}  // namespace Korvanth::MSONESTORE
