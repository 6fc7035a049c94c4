#pragma once
// Identifier rebuild: giving a store, or one object, new GUIDs through an
// identifier source, consistently wherever an old GUID occurs, so that copies
// of a store never collide with the store they came from.

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class FileNode;
class PropertyID;
class StreamOS;
struct FileNodeRef;

// Given an old GUID, the GUID to use instead.
using IdSource = std::function<UUID(const UUID&)>;
using IdMap = std::shared_ptr<std::map<UUID, UUID>>;

// A new random GUID on every call, whatever it is given.
IdSource ids_src_generate();
// Every GUID unchanged.
IdSource ids_src_no_rebuild();
// The GUIDs of the default and the version-history context unchanged, `source`
// for every other one.
IdSource ids_src_hardcode(IdSource source);
IdSource ids_src();
IdSource ids_src(IdSource source);
// The map's value for a GUID it holds, `source` (by default a new random
// GUID) for any other; the map is only read.
IdSource ids_src(IdMap map);
IdSource ids_src(IdMap map, IdSource source);
// The vector's GUIDs one after the other, whatever it is given; copies of the
// source share their place in the vector. Throws std::runtime_error
// "The identifier source has no identifiers left" once the vector is used up.
IdSource ids_src(std::shared_ptr<std::vector<UUID>> guids);
// Memoising: the map's value for a GUID it holds; otherwise `source`'s answer
// N, recorded as the value of the GUID and of N itself. The nil GUID always
// stays the nil GUID: it stands for "none" (no base revision, the default
// context) wherever the format has it.
IdSource _ids_generator(IdMap map, IdSource source);

// Calls `apply` once per identifier field of the node (in the field order of
// the format), with an action that replaces that one field through `guid` or
// `exguid`. Nodes without identifier fields, and a null node, cause no call.
void fnd_ids_visit(FileNode* node, const std::function<void(std::function<void()>)>& apply,
                   const std::function<void(UUID&)>& guid, const std::function<void(UUIDex&)>& exguid);

// Rebuilds every identifier of the store: the file GUID, the identifiers of
// its file nodes and those of its file data store. The rebuild works on a
// copy of the store's bytes (beside the file, for a store opened by path)
// and replaces the store only once the copy is complete, so a failure leaves
// the store as it was; afterwards the stream works on the rebuilt file.
void ids_rebuild(StreamOS& stream, const IdSource& source);
// Copies the source store into `destination`, rebuilds the destination and
// positions it at 0. The source is not changed.
void ids_rebuild(StreamOS& source, StreamOS& destination, const IdSource& ids);
// Makes every later write through the stream carry rebuilt identifiers, and
// the stream's resolver answer the same new GUIDs.
void ids_rebuild_on_write(StreamOS& stream, const IdSource& source);
// Gives the header a new file GUID and rewrites it.
void _rebuild_ids_header(StreamOS& stream, const IdSource& generator);
// The file node visitor of the in-place rebuild: rewrites each identifier
// field of a node in the stream, keeping the node's size.
std::function<void(const FileNodeRef&)> _rebuild_ids_file_nodes(StreamOS& stream, const IdSource& generator);

// Gives the object identifier and the object IDs in its properties their
// new values through `source`, and rebuilds `oids` from the properties.
void ids_rebuild(UUIDex& oid, std::vector<UUIDex>& oids, std::vector<PropertyID>& properties,
                 const std::function<UUIDex(const UUIDex&)>& source);
// The property walk of the object rebuild.
void _ids_rebuild(std::vector<PropertyID>& properties, std::vector<UUIDex>& oids,
                  const std::function<UUIDex(const UUIDex&)>& source);
void _ids_rebuild(PropertyID& property, std::vector<UUIDex>& oids,
                  const std::function<UUIDex(const UUIDex&)>& source);

}  // namespace Korvanth::MSONESTORE
