#pragma once
// Small object graphs and revision chains built in memory for the tests of
// the walks, object sets and checks: objects are numbered, and each one
// references its children through one array-of-object-IDs property.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "shared/MS/ONESTORE/FundamentalConcepts/JCID.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"
#include "shared/utils/UUID.h"

namespace ObjectGraph {

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

using ObjectPtr = std::shared_ptr<ObjectSpaceObject>;

// The property through which `object` lists its children.
inline constexpr uint32_t kChildren = (PropertyType_ArrayOfObjectIDs << 26) | 0x1C10;
inline constexpr uint32_t kOneChild = (PropertyType_ObjectID << 26) | 0x1C11;
inline constexpr uint32_t kNested = (PropertyType_PropertySet << 26) | 0x1C12;

// Object n: one GUID for all, n as the counter.
inline UUIDex oid(uint32_t n) {
    return UUIDex(UUID::Parse("{3C1B2A90-5E4F-4A6B-8C7D-1E2F3A4B5C6D}"), n);
}
inline UUIDex osid(uint32_t n) {
    return UUIDex(UUID::Parse("{9A8B7C6D-5E4F-4321-8765-0FEDCBA98765}"), n);
}
inline UUIDex rid(uint32_t n) {
    return UUIDex(UUID::Parse("{11223344-5566-4778-899A-ABBCCDDEEFF0}"), n);
}

inline PropertyID refs(uint32_t property, const std::vector<UUIDex>& ids) {
    PropertyID p(property);
    const std::list<UUIDex> list(ids.begin(), ids.end());
    p.SetAsExtendedGuidsList(&list);
    return p;
}

inline PropertyID ref(uint32_t property, const UUIDex& id) {
    PropertyID p(property);
    p.SetAsExtendedGuid(id);
    return p;
}

inline PropertyID nested(uint32_t property, const PropertyList& inner) {
    PropertyID p(property);
    p.SetAsPropertySet(new PropertySet(inner));
    return p;
}

struct Options {
    bool readOnly = false;
    unsigned short jcidIndex = 7;
    uint32_t refCount = 1;
};

inline ObjectPtr objectWith(const UUIDex& id, const PropertyList& properties, const Options& options = {}) {
    JCID jcid = JCID::CreateWithIndex(options.jcidIndex);
    jcid.SetIsReadonly(options.readOnly);
    return std::make_shared<ObjectSpaceObjectNewWithProps>(
        id, jcid, options.refCount, properties, std::map<std::string, std::vector<unsigned char>>());
}

// Object n whose children are `children`, in order (none: no property).
inline ObjectPtr object(uint32_t n, const std::vector<uint32_t>& children = {}, const Options& options = {}) {
    PropertyList properties;
    if (!children.empty()) {
        std::vector<UUIDex> ids;
        for (uint32_t child : children) ids.push_back(oid(child));
        properties.push_back(refs(kChildren, ids));
    }
    return objectWith(oid(n), properties, options);
}

inline ObjectsMap scopeOf(std::initializer_list<ObjectPtr> objects) {
    ObjectsMap scope;
    for (const auto& o : objects) scope[o->GetOID()] = o;
    return scope;
}

// The numbers (OID counters) of the objects, in order.
inline std::vector<uint32_t> numbers(const ObjectsVector& objects) {
    std::vector<uint32_t> out;
    for (const auto& o : objects) out.push_back(o->GetOID().N());
    return out;
}

inline std::vector<uint32_t> numbers(const ObjectsMap& objects) {
    std::vector<uint32_t> out;
    for (const auto& [id, o] : objects) out.push_back(id.N());
    return out;
}

inline std::vector<uint32_t> numbers(const std::vector<UUIDex>& ids) {
    std::vector<uint32_t> out;
    for (const auto& id : ids) out.push_back(id.N());
    return out;
}

// A revision n of the default role and context, depending on `base`.
inline std::shared_ptr<RevisionManifestNew> revision(uint32_t n,
                                                     std::shared_ptr<RevisionManifest> base = nullptr) {
    auto r = std::make_shared<RevisionManifestNew>(rid(n));
    r->SetRoleAndContext(RoleAndContext::Default);
    if (base) r->SetRevDependent(std::move(base));
    return r;
}

}  // namespace ObjectGraph
