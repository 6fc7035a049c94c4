#pragma once
// Checks of revisions, revision lists and object trees, and the repairs
// that make a damaged store readable again: references to objects that are
// not there, objects with two parents that may have only one, identifier
// stream flags that disagree with the streams, and transactions that the
// header lost count of.

#include <memory>
#include <set>

#include "shared/MS/ONESTORE/Utils/Utils+ObjectGraph.h"

namespace Korvanth::MSONESTORE {

class RevisionManifest;
class RevisionManifestList;
class StreamOS;

// ------------------------------------------------------------ checks

// Every root is live and heads a sound tree; validate_zombies and
// validate_readonly pass.
bool validate(std::shared_ptr<RevisionManifest> revision);
// No object of the revision is one that died in the revision it depends on.
bool validate_zombies(const RevisionManifest& revision);
// No read-only object of the revision is declared again by it.
bool validate_readonly(const RevisionManifest& revision);
// No dependency chain of a head comes back on itself; a non-empty list
// without heads fails.
bool validate_revisions_cycles(const RevisionManifestList& list);
// No two heads share their role and context.
bool validate_branches(const RevisionManifestList& list);

// Walks the tree below `node` once per object: `missing` for a reference
// that is out of scope, `secondParent` for an object met again that may
// have only one parent. Ends when a callback sets `stop`. Returns the
// objects walked.
std::set<UUIDex> check_tree(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope, bool& stop,
                            const TreeProblemCallback& missing, const TreeProblemCallback& secondParent);
bool validate_tree(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope);

// ------------------------------------------------------------ repairs

// For every object with bad references below `node`, one copy (made outside
// any store, same OID) without all of them.
ObjectsVector fix_tree(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope);
// fix_tree from every root of the revision over its object set, one copy
// per object however many roots reach it; throws std::out_of_range when a
// root is not in the set.
ObjectsVector fixed_objects(std::shared_ptr<RevisionManifest> revision);
// The same, the copies added to the revision in place of the objects.
void fix_objects(std::shared_ptr<RevisionManifest> revision);

// Rewrites in place the flags of the identifier stream headers of every
// property set whose flags disagree with the streams; returns how many.
int fix_extended_streams(StreamOS& stream);

// Recovers transactions that the log holds beyond the header's count (a
// header write that was lost): tries up to `attempts` more transactions,
// keeps the largest count with which the log and every file node read
// cleanly, writes it to the header and reads it back. Returns how many
// transactions were recovered (0 changes nothing); throws
// std::runtime_error when the result does not read back.
int repaire_lost_transactions(StreamOS& stream, int attempts);

}  // namespace Korvanth::MSONESTORE
