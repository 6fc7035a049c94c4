#pragma once
// The embedded files of a whole store: which files its file data store
// holds, which files its objects reference, and reading, adding and copying
// them between stores.

#include <functional>
#include <iosfwd>
#include <list>

#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class StreamOS;
struct FileNodeRef;

// The GUIDs of every file in the store's file data store.
std::list<UUID> embedded_list_read(StreamOS& stream);

// The GUIDs of the files that file data declarations reference, in walk
// order, anywhere in the store or in one object space only (nothing when the
// store has no such object space). A GUID repeated by the next reference is
// given once; repeats further apart stay.
std::list<UUID> embedded_list_find(StreamOS& stream);
std::list<UUID> embedded_list_find(StreamOS& stream, const UUIDex& osid);
// The file node visitor that appends to `out` the file each file data
// declaration references.
std::function<void(const FileNodeRef&)> _embedded_list_find_func(StreamOS& stream, std::list<UUID>& out);

// Writes the file's bytes to `out` and flushes it; an unknown GUID writes
// nothing.
void embedded_extract(StreamOS& stream, std::ostream& out, const UUID& guid);
// Writes the file's bytes to the file at `path` (an unknown GUID leaves an
// empty file). The file is written beside its destination and renamed over
// it once complete, so a failure leaves the destination as it was.
void embedded_extract(StreamOS& stream, const String& path, const UUID& guid);

// Stores the bytes of `in` under `guid`; returns the GUID under which they
// are stored.
UUID embedded_append(std::istream& in, StreamOS& stream, const UUID& guid);
// The same for the file at `path`; the all-zero GUID, and nothing stored,
// for a path that does not exist, a folder or an empty file.
UUID embedded_append(const String& path, StreamOS& stream, const UUID& guid);

// Copies from `source` into `destination` every file of the source whose
// GUID, passed through the destination's resolver, is wanted, under that
// resolved GUID. Without a list every file of the source is wanted; an empty
// list copies nothing. Empty files are not copied. Throws std::runtime_error
// "Unable to extract embedded file" for a listed file the source cannot
// deliver (the files copied before it stay).
void embedded_copy(StreamOS& source, StreamOS& destination);
void embedded_copy(StreamOS& source, StreamOS& destination, const std::list<UUID>& wanted);
void _embedded_copy(StreamOS& source, StreamOS& destination, const std::list<UUID>& wanted);

// Whether every GUID of `guids`, passed through the store's resolver, is in
// `in`.
bool _check(StreamOS& stream, const std::list<UUID>& guids, const std::list<UUID>& in);

}  // namespace Korvanth::MSONESTORE
