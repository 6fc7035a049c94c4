#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+FileNodes.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectsInternal.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"
#include "shared/utils/Log.h"
#include "shared/utils/ReserveMore.h"

namespace Korvanth::MSONESTORE {

using namespace ObjectsInternal;

namespace {

// The chain from `start`, newest first, down to (not including) `stopRid`.
// Chains read from a file always lead to earlier revisions, but a chain built
// in memory may come back on itself; it ends at the first repetition.
std::vector<std::shared_ptr<RevisionManifest>> chain(std::shared_ptr<RevisionManifest> start,
                                                     const UUIDex& stopRid) {
    // Repetitions are looked for in the chain itself while it is short (as
    // nearly every chain is), and in a set once it grows long.
    constexpr size_t kSearchedInPlace = 64;
    std::vector<std::shared_ptr<RevisionManifest>> result;
    result.reserve(16);
    std::unordered_set<const RevisionManifest*> seen;
    for (auto revision = std::move(start); revision && revision->GetRid() != stopRid;
         revision = revision->GetRevDependent()) {
        if (result.size() < kSearchedInPlace) {
            if (std::any_of(result.begin(), result.end(),
                            [&](const auto& earlier) { return earlier == revision; }))
                break;
        } else {
            if (seen.empty())
                for (const auto& earlier : result) seen.insert(earlier.get());
            if (!seen.insert(revision.get()).second) break;
        }
        result.push_back(revision);
    }
    return result;
}

}  // namespace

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

CountedObjects objects_all_counted(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid) {
    CountedObjects result;
    walk_revisions(std::move(start), stopRid, [&](std::shared_ptr<RevisionManifest> revision, bool&) {
        for (const auto& object : revision->GetObjects())
            if (object) result.objects.emplace(object->GetOID(), object);
        for (const auto& value : revision->GetDependencyOverrides())
            result.refCounts.emplace(value.oid, value.refCount);
        for (const auto& object : revision->GetObjects())
            if (object) result.refCounts.emplace(object->GetOID(), object->GetRefCount());
    });
    return result;
}

namespace {

// An object of a chain with its OID as a key that orders as the OID does
// (its GUID's held bytes, most significant first, then n) and its place in
// the chain, newest first; the place finds the object again.
struct ChainEntry {
    uint64_t high;
    uint64_t low;
    uint64_t nAndOrder;

    friend bool operator<(const ChainEntry& a, const ChainEntry& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        return a.nAndOrder < b.nAndOrder;
    }
    bool sameOid(const ChainEntry& other) const {
        return high == other.high && low == other.low && (nAndOrder >> 32) == (other.nAndOrder >> 32);
    }
};

uint64_t bigEndian(const uint8_t* bytes) {
    uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
    return value;
}

}  // namespace

ObjectsMap objects_all(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid) {
    // As objects_all_counted, without gathering the counts nobody asked for.
    // The objects are put in OID order first, the newest of each OID first,
    // so that each goes in at the map's end without a search.
    std::vector<ChainEntry> entries;
    std::vector<const std::shared_ptr<ObjectSpaceObject>*> objectAt;
    std::vector<std::shared_ptr<RevisionManifest>> held;
    held.reserve(16);
    walk_revisions(start, stopRid, [&](std::shared_ptr<RevisionManifest> revision, bool&) {
        const auto& objects = revision->GetObjects();
        if (reserveMore(entries, objects.size(), 64)) objectAt.reserve(entries.capacity());
        for (const auto& object : objects) {
            if (!object) continue;
            if (objectAt.size() >= UINT32_MAX)
                throw std::runtime_error("Revision chain holds too many objects");
            const UUIDex& oid = object->GetOID();
            const auto& bytes = oid.ID().heldBytes();
            entries.push_back({bigEndian(bytes.data()), bigEndian(bytes.data() + 8),
                               uint64_t{oid.N()} << 32 | objectAt.size()});
            objectAt.push_back(&object);
        }
        // The entries point into the revision's objects: it is kept while
        // they are used.
        held.push_back(std::move(revision));
    });
    std::sort(entries.begin(), entries.end());
    ObjectsMap objects;
    const ChainEntry* previous = nullptr;
    for (const ChainEntry& entry : entries) {
        if (previous && previous->sameOid(entry)) continue;
        const std::shared_ptr<ObjectSpaceObject>& object = *objectAt[entry.nAndOrder & 0xFFFFFFFFu];
        objects.emplace_hint(objects.end(), object->GetOID(), object);
        previous = &entry;
    }
    return objects;
}

ObjectsMap objects_all(StreamOS& stream, const UUIDex& osid) {
    const auto list = read_rml(stream, osid);
    if (!list) return {};
    if (auto head = DefaultBranch().FindRoot(*list)) return objects_all(std::move(head));
    return {};
}

ObjectsMap objects_all(StreamOS& stream) {
    return objects_all(stream, root_osid(stream));
}

RootsMap roots(std::shared_ptr<RevisionManifest> start) {
    RootsMap out;
    walk_revisions(std::move(start), [&](std::shared_ptr<RevisionManifest> revision, bool&) {
        for (const auto& reference : revision->GetRootObjectReferences())
            out.emplace(reference.role, reference.oid);
    });
    return out;
}

void add_roots(std::shared_ptr<RevisionManifest> start, RevisionManifest& target) {
    for (const auto& [role, oid] : roots(std::move(start))) target.AddRootReference(RootReference(oid, role));
}

CountedObjects alive(const RootsMap& roots, const ObjectsMap& objects, const RefCountsMap& refCounts) {
    CountedObjects result;
    for (const auto& [role, oid] : roots) {
        const auto it = objects.find(oid);
        if (it == objects.end() || !it->second) {
            KLOG(kProject, 1) << "Unable to find root object" << EndL;
            continue;
        }
        result.objects[oid] = it->second;
        result.objects.merge(descendants(it->second, objects));
    }
    if (refCounts.empty()) return result;
    for (const auto& [oid, object] : result.objects) result.refCounts[oid] = at(refCounts, oid);
    return result;
}

ObjectsMap alive(const RootsMap& roots, const ObjectsMap& objects) {
    return alive(roots, objects, RefCountsMap()).objects;
}

CountedObjects objects_alive_counted(std::shared_ptr<RevisionManifest> start) {
    const RootsMap found = roots(start);
    const CountedObjects all = objects_all_counted(std::move(start));
    return alive(found, all.objects, all.refCounts);
}

ObjectsMap objects_alive(std::shared_ptr<RevisionManifest> start) {
    return objects_alive_counted(std::move(start)).objects;
}

CountedObjects objects_alive_counted(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid) {
    const CountedObjects live = objects_alive_counted(start);
    const CountedObjects partial = objects_all_counted(std::move(start), stopRid);
    CountedObjects result;
    for (const auto& [oid, object] : partial.objects) {
        if (!live.objects.count(oid)) continue;
        result.objects[oid] = object;
        const auto count = partial.refCounts.find(oid);
        if (count != partial.refCounts.end()) result.refCounts[oid] = count->second;
    }
    return result;
}

ObjectsMap objects_alive(std::shared_ptr<RevisionManifest> start, const UUIDex& stopRid) {
    return objects_alive_counted(std::move(start), stopRid).objects;
}

ObjectsMap objects_alive(StreamOS& stream, const UUIDex& osid) {
    const auto list = read_rml(stream, osid);
    if (!list) return {};
    if (auto head = DefaultBranch().FindRoot(*list)) return objects_alive(std::move(head));
    return {};
}

ObjectsMap objects_alive(StreamOS& stream) {
    return objects_alive(stream, root_osid(stream));
}

ObjectTree nodes_all(std::shared_ptr<RevisionManifest> start) {
    ObjectTree tree;
    const RootsMap found = roots(start);
    tree.objects = objects_all(std::move(start));
    tree.nodes = nodes(found, tree.objects);
    return tree;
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

}  // namespace Korvanth::MSONESTORE
