#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/OtherStructures/ObjectSpaceObjectStream.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compare.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"
#include "shared/MS/utils/MemoryStream.h"

namespace Korvanth::MSONESTORE {

namespace {

using Objects = std::vector<std::shared_ptr<ObjectSpaceObject>>;

std::string idText(const ObjectSpaceObject& object) {
    return object.GetOID().toString().utf8();
}

// The first object of each OID, as a lookup by identifier returns it.
std::map<UUIDex, ObjectSpaceObject*> indexOf(const Objects& objects) {
    std::map<UUIDex, ObjectSpaceObject*> index;
    for (const auto& object : objects)
        if (object) index.emplace(object->GetOID(), object.get());
    return index;
}

// Visits every object of `first` with its partner in `second` (either may
// be null), then the objects only `second` holds. Returns false when the
// visitor stopped.
bool visitRevisionPair(const RevisionManifest* first, const RevisionManifest* second,
                       const ObjectPairVisitor& visitor, bool& stop) {
    const Objects none;
    const Objects& firstObjects = first ? first->GetObjects() : none;
    const Objects& secondObjects = second ? second->GetObjects() : none;
    const auto partners = indexOf(secondObjects);
    std::set<UUIDex> seen;
    for (const auto& object : firstObjects) {
        if (!object) continue;
        seen.insert(object->GetOID());
        const auto partner = partners.find(object->GetOID());
        ObjectSpaceObject* other = partner == partners.end() ? nullptr : partner->second;
        visitor(object.get(), object->GetRefCount(), other, other ? other->GetRefCount() : 0, stop);
        if (stop) return false;
    }
    for (const auto& object : secondObjects) {
        if (!object || !seen.insert(object->GetOID()).second) continue;
        visitor(nullptr, 0, object.get(), object->GetRefCount(), stop);
        if (stop) return false;
    }
    return true;
}

void aliveOf(const RevisionManifestList& list, ObjectsMap& objects, RefCountsMap& counts) {
    if (auto head = DefaultBranch().FindRoot(list)) {
        CountedObjects live = objects_alive_counted(head);
        objects.merge(live.objects);
        counts.merge(live.refCounts);
    }
}

unsigned countOf(const RefCountsMap& counts, const UUIDex& oid) {
    const auto it = counts.find(oid);
    return it == counts.end() ? 0 : it->second;
}

// One object-level check over every pair of the two lists.
template <class Check>
bool everyPair(const RevisionManifestList& first, const RevisionManifestList& second, CompareOptions options,
               Check check) {
    bool result = true;
    _iterate_objects(first, second, options,
                     [&](ObjectSpaceObject* a, unsigned int countA, ObjectSpaceObject* b, unsigned int countB,
                         bool& stop) {
                         if (!check(a, countA, b, countB)) {
                             result = false;
                             stop = true;
                         }
                     });
    return result;
}

struct IdStreams {
    ObjectSpaceObjectStream oids;
    ObjectSpaceObjectStream osids;
    ObjectSpaceObjectStream contextIds;
    // Where the data after the ID streams starts.
    size_t end = 0;
};

IdStreams readIdStreams(const std::vector<unsigned char>& data) {
    IdStreams streams;
    if (data.empty()) return streams;
    MSUTILS::MemoryStream memory(data, FileOpenModeRead);
    // Compact IDs are only counted, never resolved: no real table is needed.
    object_space_object_read_ids(memory, std::make_shared<GlobalIdentificationTableStub>(), streams.oids,
                                 streams.osids, streams.contextIds);
    streams.end = static_cast<size_t>(memory.Position());
    return streams;
}

std::vector<unsigned char> encode(const PropertyID& property) {
    MSUTILS::MemoryStream memory;
    property.WriteHeader(memory);
    property.WriteData(memory);
    std::vector<unsigned char> bytes;
    memory.ToArray(bytes);
    return bytes;
}

const PropertyID* findByValue(const PropertyList& properties, uint32_t value) {
    for (const auto& property : properties)
        if (property.GetValue() == value) return &property;
    return nullptr;
}

std::shared_ptr<RevisionManifestList> listOf(StreamOS& stream, const UUIDex& osid) {
    auto list = read_rml_try(stream, osid);
    // An object space without a revision manifest list holds no revisions.
    return list ? list : std::make_shared<RevisionManifestList>(stream, osid);
}

}  // namespace

bool compare_throw_exception(CompareOptions options) {
    return (options & CompareThrowException) != 0;
}
bool compare_revisions_mutable(CompareOptions options) {
    return (options & CompareRevisionsMutable) != 0;
}
bool compare_only_default_role(CompareOptions options) {
    return (options & CompareOnlyDefaultRole) != 0;
}

bool _isequal_fail(CompareOptions options, const std::string& message) {
    if (compare_throw_exception(options)) throw std::runtime_error(message);
    return false;
}

// ---------------------------------------------------------------- stores

bool isequal(StreamOS& first, StreamOS& second, CompareOptions options) {
    if (!_isequal_object_spaces(first, second, options)) return false;
    for (const auto& osid : copy_osids(first)) {
        const auto a = listOf(first, osid);
        const auto b = listOf(second, osid);
        if (!isequal(*a, *b, options)) return false;
    }
    return true;
}

bool _isequal_object_spaces(StreamOS& first, StreamOS& second, CompareOptions options) {
    if (root_osid(first) != root_osid(second))
        return _isequal_fail(options, "Root object spaces are different");
    const auto a = copy_osids(first);
    const auto b = copy_osids(second);
    if (a.size() != b.size()) return _isequal_fail(options, "Object spaces number is different");
    // Both ways: equal counts do not make equal sets when one store names an
    // object space twice.
    for (const auto& osid : a)
        if (!has_osid(second, osid)) return _isequal_fail(options, "Object spaces mismatch");
    for (const auto& osid : b)
        if (!has_osid(first, osid)) return _isequal_fail(options, "Object spaces mismatch");
    return true;
}

// ---------------------------------------------------------------- lists

bool isequal(const RevisionManifestList& first, const RevisionManifestList& second, CompareOptions options) {
    return _isequal_revisions(first, second, options) && _isequal_objects_meta(first, second, options) &&
           _isequal_objects_refs(first, second, options) && _isequal_objects_data(first, second, options);
}

bool _revision_skip(const RevisionManifest& revision, CompareOptions options) {
    if (revision.HasRole(RoleAndContext::DefaultRole)) return false;
    return compare_only_default_role(options) && !revision.HadRole(RoleAndContext::DefaultRole);
}

bool _isequal_revisions(const RevisionManifest& first, const RevisionManifest& second,
                        CompareOptions options) {
    if (first.GetRid() != second.GetRid()) return _isequal_fail(options, "Revisions IDs mismatch");
    return true;
}

bool _isequal_revisions(const RevisionManifestList& first, const RevisionManifestList& second,
                        CompareOptions options) {
    if (compare_revisions_mutable(options)) return true;
    if (first.GetRevisions().size() != second.GetRevisions().size())
        return _isequal_fail(options, "Revisions number is different");
    const auto match = [&](const RevisionManifestList& from, const RevisionManifestList& in) {
        for (const auto& revision : from.GetRevisions()) {
            if (!revision || _revision_skip(*revision, options)) continue;
            const auto other = find_revision(in, revision->GetRid());
            if (!other) return _isequal_fail(options, "Revisions mismatch");
            if (!_isequal_revisions(*revision, *other, options))
                return _isequal_fail(options, "Revision mismatch");
        }
        return true;
    };
    return match(first, second) && match(second, first);
}

// ---------------------------------------------------------------- pairing

void _iterate_objects(const RevisionManifestList& first, const RevisionManifestList& second,
                      CompareOptions options, const ObjectPairVisitor& visitor) {
    if (compare_revisions_mutable(options))
        _iterate_objects_by_alive(first, second, options, visitor);
    else
        _iterate_objects_by_revisions(first, second, options, visitor);
}

void _iterate_objects_by_revisions(const RevisionManifestList& first, const RevisionManifestList& second,
                                   CompareOptions options, const ObjectPairVisitor& visitor) {
    bool stop = false;
    std::set<UUIDex> paired;
    for (const auto& revision : first.GetRevisions()) {
        if (!revision || _revision_skip(*revision, options)) continue;
        const auto other = find_revision(second, revision->GetRid());
        paired.insert(revision->GetRid());
        if (!visitRevisionPair(revision.get(), other.get(), visitor, stop)) return;
    }
    // Revisions of the second list that the first did not bring up: their
    // objects have no partner, or one in a revision the first list skips.
    for (const auto& revision : second.GetRevisions()) {
        if (!revision || _revision_skip(*revision, options) || paired.count(revision->GetRid())) continue;
        const auto other = find_revision(first, revision->GetRid());
        paired.insert(revision->GetRid());
        if (!visitRevisionPair(other.get(), revision.get(), visitor, stop)) return;
    }
}

void _iterate_objects_by_alive(const RevisionManifestList& first, const RevisionManifestList& second,
                               CompareOptions, const ObjectPairVisitor& visitor) {
    ObjectsMap firstObjects;
    RefCountsMap firstCounts;
    ObjectsMap secondObjects;
    RefCountsMap secondCounts;
    aliveOf(first, firstObjects, firstCounts);
    aliveOf(second, secondObjects, secondCounts);
    bool stop = false;
    for (const auto& [oid, object] : firstObjects) {
        const auto partner = secondObjects.find(oid);
        ObjectSpaceObject* other = partner == secondObjects.end() ? nullptr : partner->second.get();
        visitor(object.get(), countOf(firstCounts, oid), other, other ? countOf(secondCounts, oid) : 0, stop);
        if (stop) return;
    }
    for (const auto& [oid, object] : secondObjects) {
        if (firstObjects.count(oid)) continue;
        visitor(nullptr, 0, object.get(), countOf(secondCounts, oid), stop);
        if (stop) return;
    }
}

// ---------------------------------------------------------------- objects

bool _isequal_objects_isnotnull(const ObjectSpaceObject* first, const ObjectSpaceObject* second,
                                CompareOptions options) {
    if (!first) return _isequal_fail(options, "Object #1 is null");
    if (!second) return _isequal_fail(options, "Object #2 is null");
    return true;
}

bool _isequal_objects_meta(const ObjectSpaceObject* first, unsigned int firstRefCount,
                           const ObjectSpaceObject* second, unsigned int secondRefCount,
                           CompareOptions options) {
    if (!_isequal_objects_isnotnull(first, second, options)) return false;
    if (first->GetOID() != second->GetOID())
        return _isequal_fail(options, "Object OID mismatch " + idText(*first));
    if (first->GetJCID().GetValue() != second->GetJCID().GetValue())
        return _isequal_fail(options, "Object JCID mismatch " + idText(*first));
    if (firstRefCount != secondRefCount)
        return _isequal_fail(options, "Object Ref Count mismatch " + idText(*first));
    return true;
}

bool _isequal_objects_oids_refs(const std::vector<UUIDex>& first, const std::vector<UUIDex>& second,
                                CompareOptions options) {
    const UUIDex& none = UUIDex::Empty();
    size_t i = 0;
    size_t j = 0;
    while (true) {
        while (i < first.size() && first[i] == none) ++i;
        while (j < second.size() && second[j] == none) ++j;
        const bool moreFirst = i < first.size();
        const bool moreSecond = j < second.size();
        if (!moreFirst && !moreSecond) return true;
        // A reference that one list has beyond the other's last one is a
        // difference too, whichever list holds it.
        if (moreFirst != moreSecond || first[i] != second[j])
            return _isequal_fail(options, "Object OIDs mismatch");
        ++i;
        ++j;
    }
}

bool _isequal_objects_refs(ObjectSpaceObject* first, ObjectSpaceObject* second, CompareOptions options) {
    if (!_isequal_objects_isnotnull(first, second, options)) return false;
    const std::string id = idText(*first);
    if (first->GetOIDs().size() != second->GetOIDs().size())
        return _isequal_fail(options, "Object OIDs mismatch " + id);
    if (first->GetOSIDs().size() != second->GetOSIDs().size())
        return _isequal_fail(options, "Object OSIDs mismatch " + id);
    if (first->GetContextIDs().size() != second->GetContextIDs().size())
        return _isequal_fail(options, "Object CIDs mismatch " + id);
    if (!_isequal_objects_oids_refs(first->GetOIDs(), second->GetOIDs(), options)) return false;
    if (first->GetOSIDs() != second->GetOSIDs()) return _isequal_fail(options, "Object OSIDs mismatch");
    if (first->GetContextIDs() != second->GetContextIDs())
        return _isequal_fail(options, "Object CIDs mismatch");
    return true;
}

bool _isequal_object_streams(const ObjectSpaceObjectStream& first, const ObjectSpaceObjectStream& second,
                             CompareOptions options) {
    const auto& a = first.GetHeader();
    const auto& b = second.GetHeader();
    if (a.Count != b.Count || a.ExtendedStreamsPresent != b.ExtendedStreamsPresent ||
        a.OsidStreamNotPresent != b.OsidStreamNotPresent)
        return _isequal_fail(options, "Object IDs Streams header mismatch");
    if (first.GetBody().size() != second.GetBody().size())
        return _isequal_fail(options, "Object IDs Streams body mismatch");
    return true;
}

bool _isequal_objects_data(ObjectSpaceObject* first, ObjectSpaceObject* second, CompareOptions options) {
    if (!_isequal_objects_isnotnull(first, second, options)) return false;
    std::vector<unsigned char> a;
    std::vector<unsigned char> b;
    object_space_object_copy_data(*first, a);
    object_space_object_copy_data(*second, b);
    const IdStreams streamsA = readIdStreams(a);
    const IdStreams streamsB = readIdStreams(b);
    if (streamsA.end != streamsB.end) return _isequal_fail(options, "Object IDs Streams size mismatch");
    const std::string id = idText(*first);
    if (!_isequal_object_streams(streamsA.oids, streamsB.oids, options))
        return _isequal_fail(options, "Objects oids stream mismatch " + id);
    if (!_isequal_object_streams(streamsA.osids, streamsB.osids, options))
        return _isequal_fail(options, "Objects osids stream mismatch " + id);
    if (!_isequal_object_streams(streamsA.contextIds, streamsB.contextIds, options))
        return _isequal_fail(options, "Objects cids stream mismatch " + id);
    if (a.size() != b.size() || !std::equal(a.begin() + static_cast<long>(streamsA.end), a.end(),
                                            b.begin() + static_cast<long>(streamsB.end)))
        return _isequal_fail(options, "Object Data mismatch");
    return true;
}

bool _isequal_objects_meta(const RevisionManifestList& first, const RevisionManifestList& second,
                           CompareOptions options) {
    return everyPair(
        first, second, options,
        [options](ObjectSpaceObject* a, unsigned int countA, ObjectSpaceObject* b, unsigned int countB) {
            return _isequal_objects_meta(a, countA, b, countB, options);
        });
}

bool _isequal_objects_refs(const RevisionManifestList& first, const RevisionManifestList& second,
                           CompareOptions options) {
    return everyPair(first, second, options,
                     [options](ObjectSpaceObject* a, unsigned int, ObjectSpaceObject* b, unsigned int) {
                         return _isequal_objects_refs(a, b, options);
                     });
}

bool _isequal_objects_data(const RevisionManifestList& first, const RevisionManifestList& second,
                           CompareOptions options) {
    return everyPair(first, second, options,
                     [options](ObjectSpaceObject* a, unsigned int, ObjectSpaceObject* b, unsigned int) {
                         return _isequal_objects_data(a, b, options);
                     });
}

// ---------------------------------------------------------------- content

bool equals(ObjectSpaceObject& first, ObjectSpaceObject& second, const PropertyListComparator& comparator) {
    if (first.GetJCID().GetValue() != second.GetJCID().GetValue()) return false;
    if (first.GetOIDs() != second.GetOIDs() || first.GetOSIDs() != second.GetOSIDs() ||
        first.GetContextIDs() != second.GetContextIDs())
        return false;
    ObjectSpaceObjectFetcher fetchFirst(first);
    ObjectSpaceObjectFetcher fetchSecond(second);
    if (!comparator(first.GetProperties(), second.GetProperties())) return false;
    return comparator(second.GetProperties(), first.GetProperties());
}

bool equals(ObjectSpaceObject& first, ObjectSpaceObject& second, const PropertyComparator& comparator) {
    const PropertyListComparator lists = [&comparator](const PropertyList& a, const PropertyList& b) {
        for (const auto& property : a)
            if (!comparator(property, findByValue(b, property.GetValue()))) return false;
        return true;
    };
    return equals(first, second, lists);
}

bool equals(ObjectSpaceObject& first, ObjectSpaceObject& second) {
    const PropertyListComparator lists = [](const PropertyList& a, const PropertyList& b) {
        for (const auto& property : a) {
            const PropertyID* other = findByValue(b, property.GetValue());
            if (!other || !equals_data(property, *other)) return false;
        }
        return true;
    };
    return equals(first, second, lists);
}

bool equals_data(ObjectSpaceObject& first, ObjectSpaceObject& second) {
    if (first.GetOID() != second.GetOID()) return false;
    if (first.GetOIDs() != second.GetOIDs() || first.GetOSIDs() != second.GetOSIDs() ||
        first.GetContextIDs() != second.GetContextIDs())
        return false;
    if (first.GetAdditionalProperties() != second.GetAdditionalProperties()) return false;
    std::vector<unsigned char> a;
    std::vector<unsigned char> b;
    object_space_object_copy_data(first, a);
    object_space_object_copy_data(second, b);
    return a == b;
}

bool equals_data(const PropertyID& first, const PropertyID& second) {
    return encode(first) == encode(second);
}

}  // namespace Korvanth::MSONESTORE
