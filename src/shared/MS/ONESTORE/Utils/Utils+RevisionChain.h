#pragma once
// Walks over revision chains and what is built on them: the object set,
// roots and live objects of a revision, searches along a chain, roles and
// contexts, and adding revisions to a list.
//
// A revision stores only what changed in it. To know every object as of one
// revision, its chain of bases is followed back and merged, a later copy of
// an object hiding the earlier ones.

#include <functional>
#include <memory>
#include <vector>

#include "shared/MS/ONESTORE/Utils/Utils+ObjectGraph.h"

namespace Korvanth::MSONESTORE {

class RevisionManifest;
class RevisionManifestList;
class StreamOS;

using RevisionVisitor = std::function<void(std::shared_ptr<RevisionManifest>, bool& stop)>;

// Objects with the reference count each one is declared with.
struct CountedObjects {
    ObjectsMap objects;
    RefCountsMap refCounts;
};

// The tree of a revision: the place of every object reachable from its
// roots, and its object set.
struct ObjectTree {
    NodesMap nodes;
    ObjectsMap objects;
};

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

// The object set of a revision, of the revisions after `stopRid` only when
// one is given, with the reference count of each object in the counted form
// (the newest revision that mentions an OID decides; within one revision a
// dependency override beats the count declared with the object).
ObjectsMap objects_all(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid = UUIDex::Empty());
CountedObjects objects_all_counted(std::shared_ptr<RevisionManifest> start,
                                   const UUIDex& stopRid = UUIDex::Empty());
// For an open store: the objects as of the revision its default branch
// currently points at, in the given object space or else the root one;
// empty when that object space has no such revision.
ObjectsMap objects_all(StreamOS& stream, const UUIDex& osid);
ObjectsMap objects_all(StreamOS& stream);

// The root OID of each role; the newest revision that names a role decides.
RootsMap roots(std::shared_ptr<RevisionManifest> start);
// Adds the roots of `start` to `target` as root references, ascending role.
void add_roots(std::shared_ptr<RevisionManifest> start, RevisionManifest& target);

// The objects reachable from the roots (each root included), with their
// counts in the counted form (none when no counts are given). A root without
// an object is logged and contributes nothing; a live object without a
// count throws std::out_of_range.
CountedObjects alive(const RootsMap& roots, const ObjectsMap& objects, const RefCountsMap& refCounts);
ObjectsMap alive(const RootsMap& roots, const ObjectsMap& objects);

// The live objects of a revision, with their declared counts in the counted
// form. With a stop rid: the objects of the revisions after it that are
// live at `start`.
ObjectsMap objects_alive(std::shared_ptr<RevisionManifest> start);
CountedObjects objects_alive_counted(std::shared_ptr<RevisionManifest> start);
ObjectsMap objects_alive(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid);
CountedObjects objects_alive_counted(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid);
ObjectsMap objects_alive(StreamOS& stream, const UUIDex& osid);
ObjectsMap objects_alive(StreamOS& stream);

// The node map of a revision's tree and its object set.
ObjectTree nodes_all(std::shared_ptr<RevisionManifest> start);

// The first revision of the vector with that rid, or null.
std::shared_ptr<RevisionManifest> find_revision(
    const std::vector<std::shared_ptr<RevisionManifest>>& revisions, const UUIDex& rid);
// The nearest revision with that rid among those the given one depends on.
std::shared_ptr<RevisionManifest> find_base(const RevisionManifest& revision, const UUIDex& rid);
// The newest version of the object in the chain from the revision, or null.
std::shared_ptr<ObjectSpaceObject> find_object(const RevisionManifest& revision, const UUIDex& oid);
// The object as first declared along the chain (its earliest version), or
// null.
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

}  // namespace Korvanth::MSONESTORE
