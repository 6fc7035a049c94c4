#pragma once
// Reference counts of a revision: the counts its live graph implies, the
// check against the counts its objects declare, and the fix that writes the
// implied counts. A wrong count makes OneNote drop an object that is still
// referenced, or keep one that is not, so a store is checked and fixed
// before it is handed on.

#include <memory>

#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"

namespace Korvanth::MSONESTORE {

class RevisionManifest;
class RevisionManifestList;
class StreamOS;

// What the count check of one revision works from.
struct RefCountsReport {
    // 1 for a root, plus one per reference from a live object (repeats
    // counted), 0 for an object of the set that is not live.
    RefCountsMap computed;
    // The live objects.
    ObjectsMap live;
    // The declared count of every object of the set.
    RefCountsMap declared;
};

RefCountsReport ref_counts(std::shared_ptr<RevisionManifest> revision);
RefCountsMap ref_counts_calc(std::shared_ptr<RevisionManifest> revision);

// Whether every live object's declared count is its computed count.
bool ref_counts_check(std::shared_ptr<RevisionManifest> revision);
// Every head of the object space's list (a missing list passes), of every
// object space of the store.
bool ref_counts_check(StreamOS& stream, const UUIDex& osid);
bool ref_counts_check(StreamOS& stream);

// Writes the computed count of every object whose declared count differs
// into `target`: onto the target's own object when it holds one, else as a
// dependency override.
void ref_counts_fix(std::shared_ptr<RevisionManifest> revision, RevisionManifest& target);
// The revision corrects itself.
void ref_counts_fix(std::shared_ptr<RevisionManifest> revision);
// On top of every head whose counts are wrong, a new revision of overrides.
void ref_counts_fix(RevisionManifestList& list);
// Reads, corrects and writes the list of one object space, or of every
// object space for the empty identifier.
void ref_counts_fix(StreamOS& stream, const UUIDex& osid);

}  // namespace Korvanth::MSONESTORE
