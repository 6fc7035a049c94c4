#pragma once
// Walks over the object graph of an object space: which objects an object
// references, the place of each object in the tree, what an object reaches,
// and searches over a set of objects.
//
// Objects reference one another by OID (their GetOIDs); the empty OID means
// "no object". Graphs read from a file may share objects and may even be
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
#include "shared/MS/ONESTORE/Utils/ObjectsMap.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class ObjectSpaceObject;
class PropertyID;
class RoleAndContext;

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

// The resolver of a map: lookup, null when absent. It refers to the map,
// which must outlive it.
ObjectResolver map_resolver(const ObjectsMap& scope);

// Depth first from `node`: `enter` before an object's references, `leave`
// after them. Each object is entered once, at the first path that reaches
// it, so shared objects cost nothing more and cycles end where they close.
// Once a visitor sets `stop` no further object is entered, but `leave` still
// runs for the objects being walked. References the resolver does not
// resolve are skipped.
void walk(std::shared_ptr<ObjectSpaceObject> node, const ObjectResolver& resolver, bool& stop,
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
// The OIDs one property references, nested property sets included, keyed by
// the identifier of the property that holds them.
ChildrenMap references(const PropertyID& property);

// The place in the tree of every object reachable from the object, the OID
// or the roots. A multi-referenced object keeps the node of its first
// parent; any other object referenced by a second parent gets the later
// one. Referenced OIDs that are out of scope, or that no property names,
// are logged. The OID and roots forms include the roots themselves and
// throw std::out_of_range when a root is not in the (non-empty) scope.
NodesMap nodes(std::shared_ptr<ObjectSpaceObject> object, const ObjectsMap& scope);
NodesMap nodes(const UUIDex& oid, const ObjectsMap& scope);
NodesMap nodes(const RootsMap& roots, const ObjectsMap& scope);

// Every object in scope reachable from the object (not the object itself,
// unless a cycle leads back to it), each once. The OID form throws
// std::out_of_range when the OID is not in scope.
ObjectsMap descendants(std::shared_ptr<ObjectSpaceObject> object, const ObjectsMap& scope);
ObjectsMap descendants(const UUIDex& oid, const ObjectsMap& scope);

// The object space IDs the object and everything it reaches reference, in
// first-seen order without repeats. A referenced OID out of scope is
// skipped with `ignoreMissing`, else throws std::runtime_error.
std::vector<UUIDex> reachable_osids(std::shared_ptr<ObjectSpaceObject> object, const ObjectsMap& scope,
                                    bool ignoreMissing);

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

// Drops the objects carrying that OID; the rest stay in their order.
void remove(ObjectsVector& objects, const UUIDex& oid);
// Removes every reference to the OID from the properties: ObjectID
// properties equal to it are taken out, arrays of object IDs lose the
// entries (and stay, even when empty), nested sets are processed likewise.
void remove(std::vector<PropertyID>& properties, const UUIDex& oid);

}  // namespace Korvanth::MSONESTORE
