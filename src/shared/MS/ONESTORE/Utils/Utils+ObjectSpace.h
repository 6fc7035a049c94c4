#pragma once
// Making stores and object spaces, and asking what they hold. A new file
// gets the four structures every store starts with laid out at fixed places
// (and, when asked, a root object space whose lists are still empty); object
// spaces are added to a store later as pages and sections need them. Also
// here: the object-space queries and how .one and .onetoc2 names are told
// apart.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "shared/MS/ONESTORE/Utils/ObjectsMap.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class ObjectSpaceManifestListReferenceFND;
class ObjectSpaceObject;
class RevisionManifestList;
class StreamOS;

// Initialises the header from the stream's file name and the given GUIDs (a
// zero file GUID is replaced by a new one, a zero file type is taken from
// the name) and writes a new store into the empty stream; a non-empty root
// object space identifier gives it that root object space. A format version
// other than 0 replaces the header's ffvLastCodeThatWroteToThisFile.
void write_new(StreamOS& stream, const UUID& fileType, const UUID& file, const UUID& ancestor,
               const UUIDex& rootOsid, uint32_t fileFormatVersion);
// The same with the header the stream already holds.
void write_new(StreamOS& stream, const UUIDex& rootOsid);
// With a root object space exactly when the identifier is not empty.
void _write_new_f(StreamOS& stream, const UUIDex& rootOsid);
// With a root object space of a new identifier, or without one.
void _write_new(StreamOS& stream, bool withRootObjectSpace);
// The store skeleton and, with the flag, the root object space `rootOsid`.
void _write_new(StreamOS& stream, const UUIDex& rootOsid, bool withRootObjectSpace);

// Whether the root file node list references that object space.
bool object_space_exists(StreamOS& stream, const UUIDex& osid);
// Adds an object space reference to the root file node list and writes its
// empty object space manifest list; an empty identifier is replaced by a new
// one.
std::shared_ptr<ObjectSpaceManifestListReferenceFND> object_space_write_new_ref(StreamOS& stream,
                                                                                const UUIDex& osid);
// A further object space (never the root) with an empty revision list,
// which is returned for the caller to fill.
std::shared_ptr<RevisionManifestList> object_space_write_new(StreamOS& stream, const UUIDex& osid);
std::shared_ptr<RevisionManifestList> object_space_write_new(StreamOS& stream);

// The object spaces that the root object space's current revision (default
// branch) references from its root object of `role` and everything alive
// below it, in first-seen order without repeats. Throws std::runtime_error
// "Unable to find referenced osids: no revision list" (the store has no
// root object space or it has no revision manifest list), "...: no root
// revision", "...: no root object id" (no root of that role) or "...: no
// root object" (the root is not among the revision's objects).
std::vector<UUIDex> object_space_get_referenced_osids(StreamOS& stream, unsigned int role);
// Adds to `out` the object space identifiers referenced from the object and
// the objects in scope below it, each once. A reference out of scope is
// skipped when `ignoreMissing` is not 0, else throws std::runtime_error.
void referenced_osids(ObjectSpaceObject& object, const ObjectsMap& objects, std::vector<UUIDex>& out,
                      int ignoreMissing);

// Adds to `objects` the objects of every head revision's history, heads in
// list order.
void object_space_get_objects_all(const RevisionManifestList& list, ObjectsMap& objects);
// Adds to `objects` the live objects of every head revision, heads in list
// order (a later head's version of an object replaces an earlier one's).
void object_space_get_objects_alive(const RevisionManifestList& list, ObjectsMap& objects);

extern const String onenote_toc_extension;      // ".onetoc2"
extern const String onenote_section_extension;  // ".one"
extern const std::vector<String> onenote_extensions;

// By the name's ending, case as it stands.
bool is_onenote_toc(const String& name);
bool is_onenote_section(const String& name);
bool is_onenote_file(const String& name);

}  // namespace Korvanth::MSONESTORE
