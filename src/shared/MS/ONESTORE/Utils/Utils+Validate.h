#pragma once
// Whole-store consistency: validation of every object space and every head
// revision of a store (object trees, objects that come back after they
// died, read-only objects declared again, dependency cycles, reference
// counts), repair in place or into a compacted copy, and a printout of a
// store's object trees for diagnosis.
//
// An object space whose manifest list names no revision manifest list holds
// no revisions: it validates, needs no repair and prints nothing.

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>

#include "shared/MS/ONESTORE/Utils/ObjectsMap.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class Branch;
class ObjectSpaceObject;
class RevisionManifest;
class RevisionManifestList;
class StreamOS;

// The text to print for a JCID value.
using JcidNameFunction = std::function<String(unsigned int)>;
// Called by the repair into a copy for every object space copied, with the
// default branch's current revision of the new list (null when it has none).
using RepairCallback = std::function<void(const UUIDex&, std::shared_ptr<RevisionManifest>)>;

// Every object space passes the list validation and the reference count
// check, one object space after the other.
bool validate(StreamOS& stream);
// No dependency cycle among the revisions, and every head revision passes
// the revision validation.
bool validate(const RevisionManifestList& list);
// Every head revision's declared reference counts are the computed ones.
bool ref_counts_check(const RevisionManifestList& list);

// Repairs every object space of the store: broken object trees, then
// reference counts, each repair added as a new revision on top of the head
// it repairs. The repair is made on a scratch copy of the store that takes
// the store's place only once every object space is repaired and written;
// when it fails the store is left as it was.
void fix(StreamOS& stream);
// On top of every head with broken object trees, a new revision holding the
// repaired objects (nothing is written until the list's Write).
void fix_objects(RevisionManifestList& list);
// Compacts the source into the destination and repairs the default branch's
// current revision of each object space in the copy; `callback`, when set,
// runs first for each object space. A destination that is not complete is
// never left behind.
void fix(StreamOS& source, StreamOS& destination, const RepairCallback& callback);

// Prints the object trees of every object space of the store on the branch
// (the default branch when none is given), of one object space, or the tree
// under one object. Each object that may have only one parent gets a line:
// four spaces per level, the name of its JCID and its identifier; read-only
// and file data objects are left out, their children are not. Throws
// std::out_of_range "map::at:  key not found" for a revision without a
// default-content root or whose root object is missing, after the object
// space's header lines.
void trace(StreamOS& stream, const JcidNameFunction& names, std::ostream& out);
void trace(StreamOS& stream, const Branch& branch, const JcidNameFunction& names, std::ostream& out);
void trace(StreamOS& stream, const UUIDex& osid, const JcidNameFunction& names, std::ostream& out);
void trace(StreamOS& stream, const UUIDex& osid, const Branch& branch, const JcidNameFunction& names,
           std::ostream& out);
void trace(std::shared_ptr<ObjectSpaceObject> root, const ObjectsMap& objects, const JcidNameFunction& names,
           std::ostream& out);

}  // namespace Korvanth::MSONESTORE
