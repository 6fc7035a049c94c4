#pragma once
// Equality of stores and of their parts, used to prove that a copy, a
// compaction or a repair kept what it had to keep. Stores and revision lists
// are compared from the outside in (which object spaces, which revisions,
// then each object's declaration, its references and its bytes); single
// objects and properties by what they hold.
//
// Every level compares both ways: an object space, a revision or an object
// that only the second side holds is a difference just as one that only the
// first side holds.

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class ObjectSpaceObject;
class ObjectSpaceObjectStream;
class PropertyID;
class RevisionManifest;
class RevisionManifestList;
class StreamOS;

// A bit set, passed by value.
enum CompareOptions : unsigned int {
    CompareOptionsNone = 0,
    // Every difference throws std::runtime_error with its message; without
    // it a difference only makes the comparison false.
    CompareThrowException = 1,
    // Compacted lists have other revisions than their source: compare what
    // is alive at the current revision of each side's default branch, not
    // the revisions themselves.
    CompareRevisionsMutable = 2,
    // Revisions that neither carry nor ever carried the default-content role
    // are skipped.
    CompareOnlyDefaultRole = 4,
};
inline constexpr CompareOptions operator|(CompareOptions a, CompareOptions b) {
    return static_cast<CompareOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

bool compare_throw_exception(CompareOptions options);
bool compare_revisions_mutable(CompareOptions options);
bool compare_only_default_role(CompareOptions options);

// (object of the first list or null, its count, object of the second list
// or null, its count, stop)
using ObjectPairVisitor =
    std::function<void(ObjectSpaceObject*, unsigned int, ObjectSpaceObject*, unsigned int, bool& stop)>;
// A property and the property of the other object with the same ID, or null.
using PropertyComparator = std::function<bool(const PropertyID&, const PropertyID*)>;
using PropertyListComparator =
    std::function<bool(const std::vector<PropertyID>&, const std::vector<PropertyID>&)>;

// Both stores' object spaces, then each object space's lists. An object
// space without a revision manifest list compares as one without revisions.
bool isequal(StreamOS& first, StreamOS& second, CompareOptions options);
// Revisions, then object metadata, references and data.
bool isequal(const RevisionManifestList& first, const RevisionManifestList& second, CompareOptions options);

bool _isequal_object_spaces(StreamOS& first, StreamOS& second, CompareOptions options);
bool _isequal_revisions(const RevisionManifestList& first, const RevisionManifestList& second,
                        CompareOptions options);
bool _isequal_revisions(const RevisionManifest& first, const RevisionManifest& second,
                        CompareOptions options);
// Whether the revision is left out of the comparison.
bool _revision_skip(const RevisionManifest& revision, CompareOptions options);

// Pairs the objects of the two lists, by revision or by the alive objects of
// the default branch; objects that one side lacks are paired with null.
void _iterate_objects(const RevisionManifestList& first, const RevisionManifestList& second,
                      CompareOptions options, const ObjectPairVisitor& visitor);
void _iterate_objects_by_revisions(const RevisionManifestList& first, const RevisionManifestList& second,
                                   CompareOptions options, const ObjectPairVisitor& visitor);
void _iterate_objects_by_alive(const RevisionManifestList& first, const RevisionManifestList& second,
                               CompareOptions options, const ObjectPairVisitor& visitor);

// Identifier, JCID and reference count.
bool _isequal_objects_meta(const ObjectSpaceObject* first, unsigned int firstRefCount,
                           const ObjectSpaceObject* second, unsigned int secondRefCount,
                           CompareOptions options);
// The OID, OSID and context-ID lists.
bool _isequal_objects_refs(ObjectSpaceObject* first, ObjectSpaceObject* second, CompareOptions options);
// The stored object data: ID stream headers and sizes, and the bytes after
// the ID streams.
bool _isequal_objects_data(ObjectSpaceObject* first, ObjectSpaceObject* second, CompareOptions options);
bool _isequal_objects_meta(const RevisionManifestList& first, const RevisionManifestList& second,
                           CompareOptions options);
bool _isequal_objects_refs(const RevisionManifestList& first, const RevisionManifestList& second,
                           CompareOptions options);
bool _isequal_objects_data(const RevisionManifestList& first, const RevisionManifestList& second,
                           CompareOptions options);
bool _isequal_objects_isnotnull(const ObjectSpaceObject* first, const ObjectSpaceObject* second,
                                CompareOptions options);
// The non-empty identifiers of both lists in order; empty identifiers are
// ignored wherever they stand.
bool _isequal_objects_oids_refs(const std::vector<UUIDex>& first, const std::vector<UUIDex>& second,
                                CompareOptions options);
// Header flags and count, and body length; the compact IDs themselves are
// not compared (they index each store's own tables).
bool _isequal_object_streams(const ObjectSpaceObjectStream& first, const ObjectSpaceObjectStream& second,
                             CompareOptions options);
// Throws std::runtime_error with the message under CompareThrowException;
// otherwise returns false.
bool _isequal_fail(CompareOptions options, const std::string& message);

// Content equality: JCID, the three identifier lists and the properties
// (each property of either object matched by ID in the other); identifiers
// and reference counts are not compared.
bool equals(ObjectSpaceObject& first, ObjectSpaceObject& second);
bool equals(ObjectSpaceObject& first, ObjectSpaceObject& second, const PropertyComparator& comparator);
bool equals(ObjectSpaceObject& first, ObjectSpaceObject& second, const PropertyListComparator& comparator);
// Identity and stored data: OID, identifier lists, additional properties and
// the stored bytes; JCID and reference count are not compared.
bool equals_data(ObjectSpaceObject& first, ObjectSpaceObject& second);
// The two properties encode to the same bytes.
bool equals_data(const PropertyID& first, const PropertyID& second);

}  // namespace Korvanth::MSONESTORE
