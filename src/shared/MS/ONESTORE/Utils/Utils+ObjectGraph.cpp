#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectGraph.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectsInternal.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONESTORE {

using namespace ObjectsInternal;

namespace {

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
            const ExtendedGuidList* ids = property.GetAsExtendedGuidsList();
            out[property.GetValue()] = ids ? ids->ToVector() : std::vector<UUIDex>();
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
    for (const auto& property : properties) gatherProperty(property, out, depth);
}

bool removeFromList(PropertyList& properties, const UUIDex& oid, uint32_t depth);

// Property values are shared between a property and its copies (an object
// built from another one's properties holds the very same values), so a
// property that references the OID is replaced by a changed copy instead of
// being changed where it is. Nothing when the property does not reference it.
std::optional<PropertyID> without(const PropertyID& property, const UUIDex& oid, uint32_t depth) {
    switch (property.GetType()) {
        case PropertyType_ArrayOfObjectIDs: {
            const ExtendedGuidList* ids = property.GetAsExtendedGuidsList();
            if (!ids || std::find(ids->begin(), ids->end(), oid) == ids->end()) return std::nullopt;
            std::vector<UUIDex> kept = ids->ToVector();
            std::erase(kept, oid);
            PropertyID copy(property);
            copy.SetAsExtendedGuidsList(&kept);
            return copy;
        }
        case PropertyType_ArrayOfPropertyValues: {
            const auto* array = property.GetAsPropSetContainer();
            if (!array) return std::nullopt;
            PropertyList elements = array->GetProperties();
            if (!removeFromList(elements, oid, depth + 1)) return std::nullopt;
            PropertyID copy(property);
            copy.GetAsPropSetContainer()->GetPropertiesMutable() = std::move(elements);
            return copy;
        }
        case PropertyType_PropertySet: {
            const auto* set = property.GetAsPropertySet();
            if (!set) return std::nullopt;
            PropertyList nested = set->GetProperties();
            if (!removeFromList(nested, oid, depth + 1)) return std::nullopt;
            PropertyID copy(property);
            copy.SetAsPropertySet(new PropertySet(std::move(nested)));
            return copy;
        }
        default:
            return std::nullopt;
    }
}

// True when the list changed.
bool removeFromList(PropertyList& properties, const UUIDex& oid, uint32_t depth) {
    checkNesting(depth);
    bool changed = false;
    for (auto it = properties.begin(); it != properties.end();) {
        if (it->GetType() == PropertyType_ObjectID && it->GetAsExtendedGuid() == oid) {
            it = properties.erase(it);
            changed = true;
            continue;
        }
        if (auto replacement = without(*it, oid, depth)) {
            *it = std::move(*replacement);
            changed = true;
        }
        ++it;
    }
    return changed;
}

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

// The walk behind every public walk: `visited` holds the objects entered
// so far.
void walkFrom(std::shared_ptr<ObjectSpaceObject> parent, std::shared_ptr<ObjectSpaceObject> node,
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
            walkFrom(node, std::move(child), resolver, depth + 1, stop, visited, enter, leave);
    }
    leave(parent, node, depth);
}

void descendantsInto(std::shared_ptr<ObjectSpaceObject> object, const ObjectsMap& scope, ObjectsMap& out) {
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

void nodesOfRoot(const UUIDex& oid, const ObjectsMap& scope, NodesMap& out) {
    if (scope.empty()) return;
    out[oid] = ObjectNode(oid, 0, UUIDex::Empty(), UUIDex::Empty(), UUIDex::Empty());
    if (const auto& object = at(scope, oid)) nodesFrom(object, scope, out, 0);
}

}  // namespace

ObjectResolver map_resolver(const ObjectsMap& scope) {
    return [&scope](const UUIDex& oid) -> std::shared_ptr<ObjectSpaceObject> {
        const auto it = scope.find(oid);
        return it == scope.end() ? nullptr : it->second;
    };
}

void walk(std::shared_ptr<ObjectSpaceObject> node, const ObjectResolver& resolver, bool& stop,
          const ObjectWalkVisitor& enter, const ObjectWalkVisitor& leave) {
    std::set<UUIDex> visited;
    walkFrom(nullptr, std::move(node), resolver, 0, stop, visited, enter, leave);
}

void walk(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope, const ObjectVisitor& visitor) {
    walk(std::move(node), map_resolver(scope), visitor);
}

void walk(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope,
          const ObjectDepthVisitor& visitor) {
    bool stop = false;
    walk(
        std::move(node), map_resolver(scope), stop,
        [&](const std::shared_ptr<ObjectSpaceObject>&, std::shared_ptr<ObjectSpaceObject> object, int depth) {
            visitor(std::move(object), depth, stop);
        },
        [](const std::shared_ptr<ObjectSpaceObject>&, const std::shared_ptr<ObjectSpaceObject>&, int) {});
}

void walk(std::shared_ptr<ObjectSpaceObject> node, const ObjectResolver& resolver,
          const ObjectVisitor& visitor) {
    bool stop = false;
    walk(
        std::move(node), resolver, stop,
        [&](const std::shared_ptr<ObjectSpaceObject>&, std::shared_ptr<ObjectSpaceObject> object, int) {
            visitor(std::move(object), stop);
        },
        [](const std::shared_ptr<ObjectSpaceObject>&, const std::shared_ptr<ObjectSpaceObject>&, int) {});
}

void walk_reverse(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope,
                  const ObjectVisitor& visitor) {
    bool stop = false;
    walk(
        std::move(node), map_resolver(scope), stop,
        [](const std::shared_ptr<ObjectSpaceObject>&, const std::shared_ptr<ObjectSpaceObject>&, int) {},
        [&](const std::shared_ptr<ObjectSpaceObject>&, std::shared_ptr<ObjectSpaceObject> object, int) {
            visitor(std::move(object), stop);
        });
}

ChildrenMap children(ObjectSpaceObject& object) {
    ChildrenMap out;
    ObjectSpaceObjectFetcher fetcher(object);
    gatherList(object.GetProperties(), out, 0);
    return out;
}

ChildrenMap references(const PropertyID& property) {
    ChildrenMap out;
    gatherProperty(property, out, 0);
    return out;
}

NodesMap nodes(std::shared_ptr<ObjectSpaceObject> object, const ObjectsMap& scope) {
    NodesMap out;
    if (object) nodesFrom(object, scope, out, 0);
    return out;
}

NodesMap nodes(const UUIDex& oid, const ObjectsMap& scope) {
    NodesMap out;
    nodesOfRoot(oid, scope, out);
    return out;
}

NodesMap nodes(const RootsMap& roots, const ObjectsMap& scope) {
    NodesMap out;
    for (const auto& [role, oid] : roots) nodesOfRoot(oid, scope, out);
    return out;
}

ObjectsMap descendants(std::shared_ptr<ObjectSpaceObject> object, const ObjectsMap& scope) {
    ObjectsMap out;
    descendantsInto(std::move(object), scope, out);
    return out;
}

ObjectsMap descendants(const UUIDex& oid, const ObjectsMap& scope) {
    return descendants(at(scope, oid), scope);
}

std::vector<UUIDex> reachable_osids(std::shared_ptr<ObjectSpaceObject> object, const ObjectsMap& scope,
                                    bool ignoreMissing) {
    std::vector<UUIDex> out;
    if (!object) return out;
    std::set<UUIDex> known;
    std::set<UUIDex> visited;
    referencedOsids(object, scope, out, known, ignoreMissing, visited, 0);
    return out;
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
    return findFirst(scope, start, jcidIndex, visited, false, 0);
}

UUIDex find_first_osid(const ObjectsMap& scope, const UUIDex& start, unsigned short jcidIndex) {
    std::set<UUIDex> visited;
    return findFirst(scope, start, jcidIndex, visited, true, 0);
}

void remove(ObjectsVector& objects, const UUIDex& oid) {
    std::erase_if(objects, [&](const std::shared_ptr<ObjectSpaceObject>& object) {
        return object && object->GetOID() == oid;
    });
}

void remove(PropertyList& properties, const UUIDex& oid) {
    removeFromList(properties, oid, 0);
}

}  // namespace Korvanth::MSONESTORE
