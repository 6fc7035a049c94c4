#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <unordered_set>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/ObjectSpaceObjectFileNode.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Limits.h"
#include "shared/MS/ONESTORE/OtherStructures/ObjectSpaceObjectStream.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/StoreReplace.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/ONESTORE/Utils/Utils+FileNodes.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"
#include "shared/MS/utils/MemoryStream.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONESTORE {

namespace {

constexpr const char* kProject = "re_vivuzodo_zid";

// A lookup that must succeed. The message is the one callers of these
// functions have always seen for a key that is not there.
template <class Map>
const typename Map::mapped_type& at(const Map& map, const typename Map::key_type& key) {
    const auto it = map.find(key);
    if (it == map.end()) throw std::out_of_range("map::at:  key not found");
    return it->second;
}

void checkDepth(int depth) {
    if (depth > Limits::MAX_OBJECT_GRAPH_DEPTH) throw std::runtime_error("Object references nest too deeply");
}

bool isNone(const UUIDex& oid) {
    return oid == UUIDex::Empty();
}

// ------------------------------------------------------------ property walks

void checkNesting(uint32_t depth) {
    if (depth > Limits::MAX_PROPERTY_NESTING) throw std::runtime_error("Property sets nest too deeply");
}

void gatherList(const PropertyList& properties, ChildrenMap& out, uint32_t depth);

void gatherProperty(const PropertyID& property, ChildrenMap& out, uint32_t depth) {
    switch (property.GetType()) {
        case PropertyType_ObjectID:
            out[property.GetValue()].push_back(property.GetAsExtendedGuid());
            break;
        case PropertyType_ArrayOfObjectIDs: {
            const std::list<UUIDex>* ids = property.GetAsExtendedGuidsList();
            out[property.GetValue()] =
                ids ? std::vector<UUIDex>(ids->begin(), ids->end()) : std::vector<UUIDex>();
            break;
        }
        case PropertyType_ArrayOfPropertyValues:
            if (const auto* array = property.GetAsPropSetContainer())
                gatherList(array->GetProperties(), out, depth + 1);
            break;
        case PropertyType_PropertySet:
            if (const auto* set = property.GetAsPropertySet())
                gatherList(set->GetProperties(), out, depth + 1);
            break;
        default:
            break;
    }
}

void gatherList(const PropertyList& properties, ChildrenMap& out, uint32_t depth) {
    checkNesting(depth);
    for (const auto& property : properties)
        if (property) gatherProperty(*property, out, depth);
}

bool removeFromList(PropertyList& properties, const UUIDex& oid, uint32_t depth);

// Property values are shared between a property and its copies (an object
// built from another one's properties holds the very same values), so a
// property that references the OID is replaced by a changed copy instead of
// being changed where it is. Null when the property does not reference it.
std::shared_ptr<PropertyID> without(const PropertyID& property, const UUIDex& oid, uint32_t depth) {
    switch (property.GetType()) {
        case PropertyType_ArrayOfObjectIDs: {
            const std::list<UUIDex>* ids = property.GetAsExtendedGuidsList();
            if (!ids || std::find(ids->begin(), ids->end(), oid) == ids->end()) return nullptr;
            std::list<UUIDex> kept(*ids);
            kept.remove(oid);
            auto copy = PropertyID::Create(property);
            copy->SetAsExtendedGuidsList(&kept);
            return copy;
        }
        case PropertyType_ArrayOfPropertyValues: {
            const auto* array = property.GetAsPropSetContainer();
            if (!array) return nullptr;
            PropertyList elements = array->GetProperties();
            if (!removeFromList(elements, oid, depth + 1)) return nullptr;
            auto copy = PropertyID::Create(property);
            copy->GetAsPropSetContainer()->GetPropertiesMutable() = std::move(elements);
            return copy;
        }
        case PropertyType_PropertySet: {
            const auto* set = property.GetAsPropertySet();
            if (!set) return nullptr;
            PropertyList nested = set->GetProperties();
            if (!removeFromList(nested, oid, depth + 1)) return nullptr;
            auto copy = PropertyID::Create(property);
            copy->SetAsPropertySet(new PropertySet(nested));
            return copy;
        }
        default:
            return nullptr;
    }
}

// True when the list changed.
bool removeFromList(PropertyList& properties, const UUIDex& oid, uint32_t depth) {
    checkNesting(depth);
    bool changed = false;
    for (auto it = properties.begin(); it != properties.end();) {
        if (*it && (*it)->GetType() == PropertyType_ObjectID && (*it)->GetAsExtendedGuid() == oid) {
            it = properties.erase(it);
            changed = true;
            continue;
        }
        if (*it) {
            if (auto replacement = without(**it, oid, depth)) {
                *it = std::move(replacement);
                changed = true;
            }
        }
        ++it;
    }
    return changed;
}

// ------------------------------------------------------------ graph walks

void nodesFrom(const std::shared_ptr<ObjectSpaceObject>& object, const ObjectsMap& scope, NodesMap& out,
               int depth) {
    checkDepth(depth);
    std::set<UUIDex> pending;
    for (const auto& oid : object->GetOIDs())
        if (!isNone(oid)) pending.insert(oid);
    std::set<UUIDex> found;

    const ChildrenMap byProperty = children(*object);
    for (const auto& [property, ids] : byProperty) {
        std::set<UUIDex> seen;
        for (size_t k = 0; k < ids.size(); ++k) {
            const UUIDex& oid = ids[k];
            if (seen.count(oid) || !pending.count(oid)) continue;
            const auto it = scope.find(oid);
            if (it == scope.end() || !it->second) {
                KLOG(kProject, 2) << "⚠️ Warning: OID " << oid.toString()
                                  << " not found in scope. While walking object: "
                                  << object->GetOID().toString() << EndL;
                continue;
            }
            seen.insert(oid);
            found.insert(oid);
            const std::shared_ptr<ObjectSpaceObject>& child = it->second;
            const bool known = out.count(oid) != 0;
            if (known && is_multi_refs(*child)) continue;
            out[oid] = ObjectNode(oid, property, object->GetOID(), k > 0 ? ids[k - 1] : UUIDex::Empty(),
                                  k + 1 < ids.size() ? ids[k + 1] : UUIDex::Empty());
            if (!known) nodesFrom(child, scope, out, depth + 1);
        }
    }

    if (found != pending) {
        Log::Entry entry = KLOG(kProject, 1);
        entry << "Error: Not all objects have been found. Missing OIDs: ";
        for (const auto& oid : pending)
            if (!found.count(oid)) entry << oid.toString() << " ";
        entry << EndL;
    }
}

void referencedOsids(const std::shared_ptr<ObjectSpaceObject>& object, const ObjectsMap& scope,
                     std::vector<UUIDex>& out, std::set<UUIDex>& known, bool ignoreMissing,
                     std::set<UUIDex>& visited, int depth) {
    checkDepth(depth);
    for (const auto& osid : object->GetOSIDs())
        if (known.insert(osid).second) out.push_back(osid);
    ObjectsVector next;
    for (const auto& oid : object->GetOIDs()) {
        if (isNone(oid)) continue;
        const auto it = scope.find(oid);
        if (it == scope.end()) {
            if (ignoreMissing) continue;
            throw std::runtime_error("Unable to get object referenced osids: no referenced object in scope");
        }
        if (visited.insert(oid).second) next.push_back(it->second);
    }
    for (const auto& child : next)
        if (child) referencedOsids(child, scope, out, known, ignoreMissing, visited, depth + 1);
}

UUIDex findFirst(const ObjectsMap& scope, const UUIDex& start, unsigned short jcidIndex,
                 std::set<UUIDex>& visited, bool wantOsid, int depth) {
    checkDepth(depth);
    if (!visited.insert(start).second) return UUIDex::Empty();
    const auto& object = at(scope, start);
    if (!object) return UUIDex::Empty();
    if (object->GetJCID().GetIndex() == jcidIndex) {
        if (!wantOsid) return start;
        if (!object->GetOSIDs().empty()) return object->GetOSIDs().front();
    }
    for (const auto& oid : object->GetOIDs()) {
        if (isNone(oid)) continue;
        const UUIDex found = findFirst(scope, oid, jcidIndex, visited, wantOsid, depth + 1);
        if (!isNone(found)) return found;
    }
    return UUIDex::Empty();
}

void validateTree(const std::shared_ptr<ObjectSpaceObject>& node, const ObjectsMap& scope,
                  std::set<UUIDex>& visited, bool& stop, const TreeProblemCallback& missing,
                  const TreeProblemCallback& secondParent, int depth) {
    checkDepth(depth);
    visited.insert(node->GetOID());
    // A copy: the callbacks may repair the object being walked.
    const std::vector<UUIDex> oids = node->GetOIDs();
    for (const auto& oid : oids) {
        const auto it = scope.find(oid);
        if (it == scope.end() || !it->second) {
            missing(node, oid);
            continue;
        }
        if (stop) break;
        if (!is_multi_refs(*it->second) && visited.count(oid)) secondParent(node, oid);
        if (stop) break;
        if (!visited.count(oid))
            validateTree(it->second, scope, visited, stop, missing, secondParent, depth + 1);
        if (stop) break;
    }
}

// ------------------------------------------------------------ revision chains

// The chain from `start`, newest first, down to (not including) `stopRid`.
// Chains read from a file always lead to earlier revisions, but a chain built
// in memory may come back on itself; it ends at the first repetition.
std::vector<std::shared_ptr<RevisionManifest>> chain(std::shared_ptr<RevisionManifest> start,
                                                     const UUIDex& stopRid) {
    std::vector<std::shared_ptr<RevisionManifest>> result;
    std::unordered_set<const RevisionManifest*> seen;
    for (auto revision = std::move(start); revision && revision->GetRid() != stopRid;
         revision = revision->GetRevDependent()) {
        if (!seen.insert(revision.get()).second) break;
        result.push_back(revision);
    }
    return result;
}

}  // namespace

// ============================================================ object graph

ObjectResolver _map_scope(const ObjectsMap& scope) {
    return [&scope](const UUIDex& oid) -> std::shared_ptr<ObjectSpaceObject> {
        const auto it = scope.find(oid);
        return it == scope.end() ? nullptr : it->second;
    };
}

void _walk(std::shared_ptr<ObjectSpaceObject> parent, std::shared_ptr<ObjectSpaceObject> node,
           const ObjectResolver& resolver, int depth, bool& stop, std::set<UUIDex>& visited,
           const ObjectWalkVisitor& enter, const ObjectWalkVisitor& leave) {
    if (stop || !node) return;
    // Once per object, not once per path: graphs that share objects would
    // otherwise cost exponential time, and a cycle closes here.
    if (!visited.insert(node->GetOID()).second) return;
    checkDepth(depth);
    enter(parent, node, depth);
    const std::vector<UUIDex> oids = node->GetOIDs();
    for (const auto& oid : oids) {
        if (isNone(oid)) continue;
        if (auto child = resolver(oid))
            _walk(node, std::move(child), resolver, depth + 1, stop, visited, enter, leave);
    }
    leave(parent, node, depth);
}

void _walk(std::shared_ptr<ObjectSpaceObject> node, const ObjectResolver& resolver, bool& stop,
           const ObjectWalkVisitor& enter, const ObjectWalkVisitor& leave) {
    std::set<UUIDex> visited;
    _walk(nullptr, std::move(node), resolver, 0, stop, visited, enter, leave);
}

void walk(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope, const ObjectVisitor& visitor) {
    walk(std::move(node), _map_scope(scope), visitor);
}

void walk(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope,
          const ObjectDepthVisitor& visitor) {
    bool stop = false;
    _walk(
        std::move(node), _map_scope(scope), stop,
        [&](const std::shared_ptr<ObjectSpaceObject>&, std::shared_ptr<ObjectSpaceObject> object, int depth) {
            visitor(std::move(object), depth, stop);
        },
        [](const std::shared_ptr<ObjectSpaceObject>&, const std::shared_ptr<ObjectSpaceObject>&, int) {});
}

void walk(std::shared_ptr<ObjectSpaceObject> node, const ObjectResolver& resolver,
          const ObjectVisitor& visitor) {
    bool stop = false;
    _walk(
        std::move(node), resolver, stop,
        [&](const std::shared_ptr<ObjectSpaceObject>&, std::shared_ptr<ObjectSpaceObject> object, int) {
            visitor(std::move(object), stop);
        },
        [](const std::shared_ptr<ObjectSpaceObject>&, const std::shared_ptr<ObjectSpaceObject>&, int) {});
}

void walk_reverse(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope,
                  const ObjectVisitor& visitor) {
    bool stop = false;
    _walk(
        std::move(node), _map_scope(scope), stop,
        [](const std::shared_ptr<ObjectSpaceObject>&, const std::shared_ptr<ObjectSpaceObject>&, int) {},
        [&](const std::shared_ptr<ObjectSpaceObject>&, std::shared_ptr<ObjectSpaceObject> object, int) {
            visitor(std::move(object), stop);
        });
}

ChildrenMap children(ObjectSpaceObject& object) {
    ChildrenMap out;
    ObjectSpaceObjectFetcher fetcher(object);
    _gather_oids(object.GetProperties(), out);
    return out;
}

void _gather_oids(const PropertyID& property, ChildrenMap& out) {
    gatherProperty(property, out, 0);
}

void _gather_oids(const std::list<std::shared_ptr<PropertyID>>& properties, ChildrenMap& out) {
    gatherList(properties, out, 0);
}

void nodes(std::shared_ptr<ObjectSpaceObject> object, const ObjectsMap& scope, NodesMap& out) {
    if (object) nodesFrom(object, scope, out, 0);
}

void nodes(const UUIDex& oid, const ObjectsMap& scope, NodesMap& out) {
    if (scope.empty()) return;
    out[oid] = ObjectNode(oid, 0, UUIDex::Empty(), UUIDex::Empty(), UUIDex::Empty());
    nodes(at(scope, oid), scope, out);
}

void nodes(const RootsMap& roots, const ObjectsMap& scope, NodesMap& out) {
    for (const auto& [role, oid] : roots) nodes(oid, scope, out);
}

void descendants(std::shared_ptr<ObjectSpaceObject> object, const ObjectsMap& scope, ObjectsMap& out) {
    // Which objects are reached does not depend on the order, so an explicit
    // stack serves and no depth limit is needed.
    ObjectsVector pending;
    if (object) pending.push_back(std::move(object));
    while (!pending.empty()) {
        const auto current = std::move(pending.back());
        pending.pop_back();
        for (const auto& oid : current->GetOIDs()) {
            if (isNone(oid)) continue;
            const auto it = scope.find(oid);
            if (it == scope.end() || out.count(oid)) continue;
            if (!it->second) {
                KLOG(kProject, 1) << "Unable to find referenced object" << EndL;
                continue;
            }
            out.emplace(oid, it->second);
            pending.push_back(it->second);
        }
    }
}

void descendants(const UUIDex& oid, const ObjectsMap& scope, ObjectsMap& out) {
    descendants(at(scope, oid), scope, out);
}

void _referenced_osids(std::shared_ptr<ObjectSpaceObject> object, const ObjectsMap& scope,
                       std::vector<UUIDex>& out, bool ignoreMissing, std::set<UUIDex>& visited) {
    if (!object) return;
    std::set<UUIDex> known(out.begin(), out.end());
    referencedOsids(object, scope, out, known, ignoreMissing, visited, 0);
}

std::shared_ptr<ObjectSpaceObject> find(unsigned short jcidIndex, const ObjectsVector& objects) {
    for (const auto& object : objects)
        if (object && object->GetJCID().GetIndex() == jcidIndex) return object;
    return nullptr;
}

std::shared_ptr<ObjectSpaceObject> find(unsigned short jcidIndex, const ObjectsMap& objects) {
    for (const auto& [oid, object] : objects)
        if (object && object->GetJCID().GetIndex() == jcidIndex) return object;
    return nullptr;
}

std::shared_ptr<ObjectSpaceObject> find_last(const UUIDex& oid, const ObjectsVector& objects) {
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (*it && (*it)->GetOID() == oid) return *it;
    return nullptr;
}

ObjectsVector find_all(const ObjectsMap& objects, unsigned short jcidIndex) {
    ObjectsVector result;
    for (const auto& [oid, object] : objects)
        if (object && object->GetJCID().GetIndex() == jcidIndex) result.push_back(object);
    return result;
}

UUIDex find_first_oid(const ObjectsMap& scope, const UUIDex& start, unsigned short jcidIndex) {
    std::set<UUIDex> visited;
    return _find_first_oid(scope, start, jcidIndex, visited);
}

UUIDex find_first_osid(const ObjectsMap& scope, const UUIDex& start, unsigned short jcidIndex) {
    std::set<UUIDex> visited;
    return _find_first_osid(scope, start, jcidIndex, visited);
}

UUIDex _find_first_oid(const ObjectsMap& scope, const UUIDex& start, unsigned short jcidIndex,
                       std::set<UUIDex>& visited) {
    return findFirst(scope, start, jcidIndex, visited, false, 0);
}

UUIDex _find_first_osid(const ObjectsMap& scope, const UUIDex& start, unsigned short jcidIndex,
                        std::set<UUIDex>& visited) {
    return findFirst(scope, start, jcidIndex, visited, true, 0);
}

void remove(ObjectsVector& objects, const UUIDex& oid) {
    std::erase_if(objects, [&](const std::shared_ptr<ObjectSpaceObject>& object) {
        return object && object->GetOID() == oid;
    });
}

void remove(std::list<std::shared_ptr<PropertyID>>& properties, const UUIDex& oid) {
    removeFromList(properties, oid, 0);
}

// ============================================================ revision chains

void walk_revisions(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid,
                    const RevisionVisitor& visitor) {
    bool stop = false;
    for (const auto& revision : chain(std::move(start), stopRid)) {
        visitor(revision, stop);
        if (stop) return;
    }
}

void walk_revisions(std::shared_ptr<RevisionManifest> start, const RevisionVisitor& visitor) {
    walk_revisions(std::move(start), UUIDex::Empty(), visitor);
}

void walk_reverse(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid,
                  const RevisionVisitor& visitor) {
    const auto revisions = chain(std::move(start), stopRid);
    bool stop = false;
    for (auto it = revisions.rbegin(); it != revisions.rend(); ++it) {
        visitor(*it, stop);
        if (stop) return;
    }
}

void walk_reverse(std::shared_ptr<RevisionManifest> start, const RevisionVisitor& visitor) {
    walk_reverse(std::move(start), UUIDex::Empty(), visitor);
}

void _objects_all(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid, ObjectsMap& objects,
                  RefCountsMap& refCounts) {
    walk_revisions(std::move(start), stopRid, [&](std::shared_ptr<RevisionManifest> revision, bool&) {
        for (const auto& object : revision->GetObjects())
            if (object) objects.emplace(object->GetOID(), object);
        for (const auto& value : revision->GetDependencyOverrides())
            refCounts.emplace(value.oid, value.refCount);
        for (const auto& object : revision->GetObjects())
            if (object) refCounts.emplace(object->GetOID(), object->GetRefCount());
    });
}

void objects_all(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid, ObjectsMap& objects) {
    RefCountsMap refCounts;
    _objects_all(std::move(start), stopRid, objects, refCounts);
}

void objects_all(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid, ObjectsMap& objects,
                 RefCountsMap& refCounts) {
    _objects_all(std::move(start), stopRid, objects, refCounts);
}

void objects_all(std::shared_ptr<RevisionManifest> start, ObjectsMap& objects) {
    objects_all(std::move(start), UUIDex::Empty(), objects);
}

void objects_all(std::shared_ptr<RevisionManifest> start, ObjectsMap& objects, RefCountsMap& refCounts) {
    _objects_all(std::move(start), UUIDex::Empty(), objects, refCounts);
}

void objects_all(StreamOS& stream, const UUIDex& osid, ObjectsMap& objects) {
    const auto list = read_rml(stream, osid);
    if (!list) return;
    if (auto head = DefaultBranch().FindRoot(*list)) objects_all(std::move(head), objects);
}

void objects_all(StreamOS& stream, ObjectsMap& objects) {
    objects_all(stream, root_osid(stream), objects);
}

void roots(std::shared_ptr<RevisionManifest> start, RootsMap& out) {
    walk_revisions(std::move(start), [&](std::shared_ptr<RevisionManifest> revision, bool&) {
        for (const auto& reference : revision->GetRootObjectReferences())
            out.emplace(reference.role, reference.oid);
    });
}

void _fill_roots(std::shared_ptr<RevisionManifest> start, RevisionManifest& target) {
    RootsMap found;
    roots(std::move(start), found);
    for (const auto& [role, oid] : found) target.AddRootReference(RootReference(oid, role));
}

void alive(const RootsMap& roots, const ObjectsMap& objects, const RefCountsMap& refCounts,
           ObjectsMap& aliveOut, RefCountsMap& refCountsOut) {
    ObjectsMap result;
    for (const auto& [role, oid] : roots) {
        const auto it = objects.find(oid);
        if (it == objects.end() || !it->second) {
            KLOG(kProject, 1) << "Unable to find root object" << EndL;
            continue;
        }
        result[oid] = it->second;
        descendants(it->second, objects, result);
    }
    for (const auto& [oid, object] : result) aliveOut[oid] = object;
    if (refCounts.empty()) return;
    for (const auto& [oid, object] : result) refCountsOut[oid] = at(refCounts, oid);
}

void alive(const RootsMap& roots, const ObjectsMap& objects, ObjectsMap& aliveOut) {
    RefCountsMap none;
    alive(roots, objects, none, aliveOut, none);
}

void objects_alive(std::shared_ptr<RevisionManifest> start, ObjectsMap& objects, RefCountsMap& refCounts) {
    RootsMap found;
    roots(start, found);
    ObjectsMap all;
    RefCountsMap counts;
    _objects_all(std::move(start), UUIDex::Empty(), all, counts);
    alive(found, all, counts, objects, refCounts);
}

void objects_alive(std::shared_ptr<RevisionManifest> start, ObjectsMap& objects) {
    RefCountsMap refCounts;
    objects_alive(std::move(start), objects, refCounts);
}

void objects_alive(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid, ObjectsMap& objects,
                   RefCountsMap& refCounts) {
    ObjectsMap live;
    RefCountsMap liveCounts;
    objects_alive(start, live, liveCounts);
    ObjectsMap partial;
    RefCountsMap partialCounts;
    _objects_all(std::move(start), stopRid, partial, partialCounts);
    for (const auto& [oid, object] : partial) {
        if (!live.count(oid)) continue;
        objects[oid] = object;
        const auto count = partialCounts.find(oid);
        if (count != partialCounts.end()) refCounts[oid] = count->second;
    }
}

void objects_alive(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid, ObjectsMap& objects) {
    RefCountsMap refCounts;
    objects_alive(std::move(start), stopRid, objects, refCounts);
}

void objects_alive(StreamOS& stream, const UUIDex& osid, ObjectsMap& objects) {
    const auto list = read_rml(stream, osid);
    if (!list) return;
    if (auto head = DefaultBranch().FindRoot(*list)) objects_alive(std::move(head), objects);
}

void objects_alive(StreamOS& stream, ObjectsMap& objects) {
    objects_alive(stream, root_osid(stream), objects);
}

void nodes_all(std::shared_ptr<RevisionManifest> start, NodesMap& out, ObjectsMap& objects) {
    RootsMap found;
    roots(start, found);
    objects_all(std::move(start), objects);
    nodes(found, objects, out);
}

std::shared_ptr<RevisionManifest> find_revision(
    const std::vector<std::shared_ptr<RevisionManifest>>& revisions, const UUIDex& rid) {
    for (const auto& revision : revisions)
        if (revision && revision->GetRid() == rid) return revision;
    return nullptr;
}

std::shared_ptr<RevisionManifest> find_base(const RevisionManifest& revision, const UUIDex& rid) {
    std::shared_ptr<RevisionManifest> found;
    walk_revisions(revision.GetRevDependent(), [&](std::shared_ptr<RevisionManifest> base, bool& stop) {
        if (base->GetRid() == rid) {
            found = base;
            stop = true;
        }
    });
    return found;
}

std::shared_ptr<ObjectSpaceObject> find_object(const RevisionManifest& revision, const UUIDex& oid) {
    if (auto object = find_object(revision.GetObjects(), oid)) return object;
    std::shared_ptr<ObjectSpaceObject> found;
    walk_revisions(revision.GetRevDependent(), [&](std::shared_ptr<RevisionManifest> base, bool& stop) {
        if (base.get() == &revision) {
            stop = true;
            return;
        }
        found = find_object(base->GetObjects(), oid);
        stop = found != nullptr;
    });
    return found;
}

std::shared_ptr<ObjectSpaceObject> find_oldest_object(const RevisionManifest& revision, const UUIDex& oid) {
    std::shared_ptr<ObjectSpaceObject> found;
    walk_reverse(revision.GetRevDependent(), [&](std::shared_ptr<RevisionManifest> base, bool& stop) {
        if (base.get() == &revision) return;
        found = find_object(base->GetObjects(), oid);
        stop = found != nullptr;
    });
    return found ? found : find_object(revision.GetObjects(), oid);
}

RolesAndContexts roles_and_contexts(const RevisionManifest& revision) {
    RolesAndContexts result{revision.GetRoleAndContext()};
    result.insert(revision.GetRoleAndContextHistory().begin(), revision.GetRoleAndContextHistory().end());
    return result;
}

bool role_and_context_equal(const RevisionManifest& a, const RevisionManifest& b) {
    return roles_and_contexts(a) == roles_and_contexts(b);
}

bool role_and_context_equal(const RevisionManifest& a, const RevisionManifest& b, int role) {
    const auto first = roles_and_contexts(a);
    const auto second = roles_and_contexts(b);
    const auto within = [role](const RolesAndContexts& from, const RolesAndContexts& in) {
        return std::all_of(from.begin(), from.end(), [&](const RoleAndContext& value) {
            return value.role != role || in.count(value) != 0;
        });
    };
    return within(first, second) && within(second, first);
}

std::shared_ptr<RevisionManifest> insert(RevisionManifestList& list, std::shared_ptr<RevisionManifest> base,
                                         const ObjectsVector& objects) {
    auto revision = std::make_shared<RevisionManifestNew>(UUIDex::Generate());
    if (base) {
        revision->SetRoleAndContext(base->GetRoleAndContext());
        revision->SetRevDependent(std::move(base));
    } else {
        // The first revision of an object space holds its default content.
        revision->SetRoleAndContext(RoleAndContext::Default);
    }
    insert(*revision, objects);
    list.Insert(revision, false);
    return revision;
}

std::shared_ptr<RevisionManifest> insert(RevisionManifestList& list, const ObjectsVector& objects) {
    return insert(list, DefaultBranch().FindRoot(list), objects);
}

std::shared_ptr<RevisionManifest> insert_if(RevisionManifestList& list,
                                            std::shared_ptr<RevisionManifest> base,
                                            const ObjectsVector& objects) {
    return objects.empty() ? nullptr : insert(list, std::move(base), objects);
}

std::shared_ptr<RevisionManifest> insert_if(RevisionManifestList& list, const ObjectsVector& objects) {
    return objects.empty() ? nullptr : insert(list, objects);
}

void write(RevisionManifestList& list, std::shared_ptr<RevisionManifest> base, const ObjectsVector& objects) {
    insert(list, std::move(base), objects);
    list.Write();
}

void write_if(RevisionManifestList& list, std::shared_ptr<RevisionManifest> base,
              const ObjectsVector& objects) {
    if (!objects.empty()) write(list, std::move(base), objects);
}

// ============================================================ reference counts

void _ref_counts_calc(std::shared_ptr<RevisionManifest> revision, RefCountsMap& computed, ObjectsMap& live,
                      RefCountsMap& declared) {
    RootsMap found;
    roots(revision, found);
    // However many roles name an object, being a root counts once.
    for (const auto& [role, oid] : found) computed[oid] = 1;

    objects_alive(revision, live, declared);
    for (const auto& [oid, object] : live)
        for (const auto& reference : object->GetOIDs())
            if (!isNone(reference)) ++computed[reference];

    ObjectsMap all;
    RefCountsMap allCounts;
    objects_all(std::move(revision), all, allCounts);
    for (const auto& [oid, object] : all) {
        if (live.count(oid)) continue;
        computed[oid] = 0;
        const auto count = allCounts.find(oid);
        if (count != allCounts.end()) declared[oid] = count->second;
    }
}

void ref_counts_calc(std::shared_ptr<RevisionManifest> revision, RefCountsMap& computed) {
    ObjectsMap live;
    RefCountsMap declared;
    _ref_counts_calc(std::move(revision), computed, live, declared);
}

bool _ref_counts_check(std::shared_ptr<RevisionManifest> revision) {
    RefCountsMap computed;
    ObjectsMap live;
    RefCountsMap declared;
    _ref_counts_calc(std::move(revision), computed, live, declared);
    for (const auto& [oid, object] : live) {
        const auto d = declared.find(oid);
        const auto c = computed.find(oid);
        if (d == declared.end() || c == computed.end() || d->second != c->second) return false;
    }
    return true;
}

bool ref_counts_check(std::shared_ptr<RevisionManifest> revision) {
    return _ref_counts_check(std::move(revision));
}

bool ref_counts_check(StreamOS& stream, const UUIDex& osid) {
    const auto list = read_rml_try(stream, osid);
    if (!list) return true;
    for (const auto& head : find_root_revisions(*list))
        if (!_ref_counts_check(head)) return false;
    return true;
}

bool ref_counts_check(StreamOS& stream) {
    for (const auto& osid : copy_osids(stream))
        if (!ref_counts_check(stream, osid)) return false;
    return true;
}

void ref_counts_fix(std::shared_ptr<RevisionManifest> revision, RevisionManifest& target) {
    RefCountsMap computed;
    ObjectsMap live;
    RefCountsMap declared;
    _ref_counts_calc(std::move(revision), computed, live, declared);
    for (const auto& [oid, count] : computed) {
        const auto d = declared.find(oid);
        // An OID that is referenced but never declared has no count to fix.
        if (d == declared.end() || d->second == count) continue;
        if (auto own = find_object(target.GetObjects(), oid))
            own->SetRefCount(count);
        else
            target.AddDependencyOverride(DependencyOverride(oid, count));
    }
}

void ref_counts_fix(std::shared_ptr<RevisionManifest> revision) {
    RevisionManifest& target = *revision;
    ref_counts_fix(std::move(revision), target);
}

void ref_counts_fix(RevisionManifestList& list) {
    for (const auto& head : find_root_revisions(list)) {
        auto revision = std::make_shared<RevisionManifestNew>(UUIDex::Generate());
        revision->SetRoleAndContext(head->GetRoleAndContext());
        revision->SetRevDependent(head);
        ref_counts_fix(head, *revision);
        if (revision->HasDependencyOverrides()) list.Insert(revision, false);
    }
}

void _ref_counts_fix(StreamOS& stream, const UUIDex& osid) {
    const auto list = read_rml(stream, osid);
    if (!list) return;
    ref_counts_fix(*list);
    list->Write();
}

void _ref_counts_fix(StreamOS& stream) {
    for (const auto& osid : copy_osids(stream)) _ref_counts_fix(stream, osid);
}

void ref_counts_fix(StreamOS& stream, const UUIDex& osid) {
    if (isNone(osid))
        _ref_counts_fix(stream);
    else
        _ref_counts_fix(stream, osid);
}

// ============================================================ checks

bool validate(std::shared_ptr<RevisionManifest> revision) {
    if (!revision) return false;
    RootsMap found;
    roots(revision, found);
    ObjectsMap live;
    objects_alive(revision, live);
    for (const auto& [role, oid] : found) {
        const auto it = live.find(oid);
        if (it == live.end() || !validate_tree(it->second, live)) return false;
    }
    return validate_zombies(*revision) && validate_readonly(*revision);
}

bool validate_zombies(const RevisionManifest& revision) {
    const auto base = revision.GetRevDependent();
    if (!base) return true;
    ObjectsMap all;
    objects_all(base, all);
    ObjectsMap live;
    objects_alive(base, live);
    for (const auto& object : revision.GetObjects()) {
        if (!object) continue;
        const UUIDex& oid = object->GetOID();
        if (all.count(oid) && !live.count(oid)) return false;
    }
    return true;
}

bool validate_readonly(const RevisionManifest& revision) {
    const auto base = revision.GetRevDependent();
    if (!base) return true;
    // The object set of the base answers for the whole chain at once.
    ObjectsMap earlier;
    objects_all(base, earlier);
    for (const auto& object : revision.GetObjects())
        if (object && object->GetJCID().GetIsReadonly() && earlier.count(object->GetOID())) return false;
    return true;
}

bool validate_revisions_cycles(const RevisionManifestList& list) {
    const auto heads = find_root_revisions(list);
    if (heads.empty()) return list.GetRevisions().empty();
    for (const auto& head : heads) {
        std::set<UUIDex> rids;
        for (auto revision = head; revision; revision = revision->GetRevDependent())
            if (!rids.insert(revision->GetRid()).second) return false;
    }
    return true;
}

bool validate_branches(const RevisionManifestList& list) {
    std::set<RoleAndContext> seen;
    for (const auto& head : find_root_revisions(list))
        if (!seen.insert(head->GetRoleAndContext()).second) return false;
    return true;
}

void _validate_tree(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope,
                    std::set<UUIDex>& visited, bool& stop, const TreeProblemCallback& missing,
                    const TreeProblemCallback& secondParent) {
    if (node) validateTree(node, scope, visited, stop, missing, secondParent, 0);
}

bool validate_tree(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope) {
    bool sound = true;
    bool stop = false;
    std::set<UUIDex> visited;
    const TreeProblemCallback fail = [&](const std::shared_ptr<ObjectSpaceObject>&, const UUIDex&) {
        sound = false;
        stop = true;
    };
    _validate_tree(std::move(node), scope, visited, stop, fail, fail);
    return sound;
}

// ============================================================ repairs

void fix_tree(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope, ObjectsVector& out) {
    // Every bad reference of one object is taken out of one copy of it, so
    // that the copy that replaces the object carries none of them.
    std::map<UUIDex, size_t> copies;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i]) copies[out[i]->GetOID()] = i;
    const TreeProblemCallback repair = [&](const std::shared_ptr<ObjectSpaceObject>& object,
                                           const UUIDex& oid) {
        const auto known = copies.find(object->GetOID());
        std::shared_ptr<ObjectSpaceObject> copy;
        if (known != copies.end()) {
            copy = out[known->second];
        } else {
            copy = copy_new(*object);
            copies[object->GetOID()] = out.size();
            out.push_back(copy);
        }
        copy->DeleteOID(oid);
    };
    bool stop = false;
    std::set<UUIDex> visited;
    _validate_tree(std::move(node), scope, visited, stop, repair, repair);
}

void fix_objects(std::shared_ptr<RevisionManifest> revision, ObjectsVector& out) {
    ObjectsMap all;
    objects_all(revision, all);
    RootsMap found;
    roots(std::move(revision), found);
    for (const auto& [role, oid] : found) fix_tree(at(all, oid), all, out);
}

void fix_objects(std::shared_ptr<RevisionManifest> revision) {
    ObjectsVector copies;
    fix_objects(revision, copies);
    for (const auto& copy : copies) revision->AddObject(copy);
}

// The rewrites of fix_extended_streams, made on whatever bytes the stream
// works on.
static int fixExtendedStreamsHere(StreamOS& stream) {
    stream.Seek(0, SeekOriginBegin);
    int count = 0;
    walk_file_nodes(stream, [&](const FileNodeRef& ref) {
        auto* node = dynamic_cast<ObjectSpaceObjectFileNode*>(ref.node.get());
        if (!node) return;
        // Read again against a table that leaves CompactIDs as they are: the
        // streams are written back exactly as they were read.
        auto table = std::make_shared<GlobalIdentificationTableStub>();
        node->SetGIT(table);
        fnd_ref_read(stream, ref);
        const auto reference = node->GetFndChunkRef();
        if (!reference || is_bad(reference)) return;

        const uint64_t p = reference->GetPosition();
        stream.Seek(static_cast<long long>(p), SeekOriginBegin);
        ObjectSpaceObjectStream oids, osids, contextIds;
        object_space_object_read_ids(stream, table, oids, osids, contextIds);
        const uint64_t e = static_cast<uint64_t>(stream.Position());
        if (e - p > reference->GetSize()) {
            // Rewriting would touch bytes that are not this property set's.
            KLOG(kProject, 1) << "Identifier streams run past their property set at " << p << EndL;
            return;
        }

        bool changed = false;
        const auto settle = [&changed](bool& flag, bool value) {
            if (flag == value) return;
            flag = value;
            changed = true;
        };
        settle(oids.GetHeaderMutable().OsidStreamNotPresent, oids_osid_stream_not_present(osids, contextIds));
        settle(oids.GetHeaderMutable().ExtendedStreamsPresent,
               oids_extended_streams_present(osids, contextIds));
        settle(osids.GetHeaderMutable().OsidStreamNotPresent,
               osids_osid_stream_not_present(osids, contextIds));
        settle(osids.GetHeaderMutable().ExtendedStreamsPresent,
               osids_extended_streams_present(osids, contextIds));
        settle(contextIds.GetHeaderMutable().OsidStreamNotPresent,
               cids_osid_stream_not_present(osids, contextIds));
        settle(contextIds.GetHeaderMutable().ExtendedStreamsPresent,
               cids_extended_streams_present(osids, contextIds));
        if (!changed) return;

        MSUTILS::MemoryStream memory;
        object_space_object_write_ids(memory, oids, osids, contextIds);
        std::vector<unsigned char> bytes;
        memory.ToArray(bytes);
        if (bytes.size() != e - p)
            throw std::runtime_error(
                "Error while fixing extended streams: data to be written doesn't match read data");
        stream.Seek(static_cast<long long>(p), SeekOriginBegin);
        stream.Write(&bytes, 0, static_cast<int>(bytes.size()));
        stream.Flush();
        ++count;
    });
    return count;
}

int fix_extended_streams(StreamOS& stream) {
    // Node by node on a scratch copy that takes the store's place only once
    // every node is done: a failure midway leaves the store as it was.
    int count = 0;
    _replace_on_success(stream, [&] { count = fixExtendedStreamsHere(stream); });
    return count;
}

int repaire_lost_transactions(StreamOS& stream, int attempts) {
    if (attempts < 1) return 0;
    const auto header = stream.header();
    TransactionLog* log = stream.tLog();
    if (!header || !log)
        throw std::runtime_error("Unable to repair lost transactions: the store is not open");

    const uint32_t original = header->cTransactionsInLog;
    const TransactionLog originalLog = *log;
    uint32_t best = original;
    TransactionLog bestLog = originalLog;
    auto lists = originalLog.GetFNLists();

    // One more transaction at a time: a count is taken only when the log
    // holds that many committed transactions (every sentinel's CRC right),
    // the last one changes some list, and every file node then reads. The
    // first count that fails ends the search: transactions follow one
    // another, so none can read after one that does not.
    for (int more = 1; more <= attempts && best < UINT32_MAX; ++more) {
        header->cTransactionsInLog = best + 1;
        TransactionLog candidate;
        try {
            candidate.Read(stream);
        } catch (const std::exception&) {
            break;
        }
        if (candidate.damaged() || candidate.crcMismatch() || candidate.GetFNLists() == lists) break;
        *log = candidate;
        try {
            walk_file_nodes(stream, [](const FileNodeRef&) {});
        } catch (const std::exception&) {
            break;
        }
        best = header->cTransactionsInLog;
        bestLog = candidate;
        lists = candidate.GetFNLists();
    }

    header->cTransactionsInLog = best;
    *log = bestLog;
    if (best == original) return 0;

    // Puts the count that was read back, in memory and, as far as the store
    // still takes writes, in the file.
    const auto restore = [&]() {
        header->cTransactionsInLog = original;
        *log = originalLog;
        try {
            header->Write(stream);
            stream.Flush();
        } catch (const std::exception&) {
        }
    };
    bool verified = false;
    try {
        header->Write(stream);
        stream.Flush();
        // Read the header back from the file, then the log it now names.
        stream.Seek(0, SeekOriginBegin);
        header->Read(stream);
        TransactionLog reread;
        if (header->cTransactionsInLog == best) {
            reread.Read(stream);
            verified =
                !reread.damaged() && !reread.crcMismatch() && reread.GetFNLists() == bestLog.GetFNLists();
        }
        if (verified) *log = reread;
    } catch (const std::exception&) {
        verified = false;
    }
    if (!verified) {
        restore();
        throw std::runtime_error("Unable to repair lost transactions");
    }
    return static_cast<int>(best - original);
}

}  // namespace Korvanth::MSONESTORE
