#pragma once
// Walks over every file node of a store, of one object space or of one file
// node list, following the references to further lists depth first, and the
// re-reading or rewriting of one visited node in place.

#include <functional>
#include <memory>

#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class FileNodeChunkReference;
class StreamOS;
struct FileNodeRef;

using FileNodeVisitor = std::function<void(const FileNodeRef&)>;

// The root file node list and, when the header names one, the hashed chunk
// list, with everything they reference. A list that references a list being
// walked (a cycle) is not entered again.
void walk_file_nodes(StreamOS& stream, const FileNodeVisitor& visitor);
// The file node list at `chunk` and everything it references.
void walk_file_nodes(StreamOS& stream, std::shared_ptr<FileNodeChunkReference> chunk,
                     const FileNodeVisitor& visitor);
// Only the lists of one object space, from its manifest list down; a store
// without that object space gives no call.
void object_space_walk_file_nodes(StreamOS& stream, const UUIDex& osid, const FileNodeVisitor& visitor);

// Reads the node's fields again from its place in the stream.
void fnd_ref_read(StreamOS& stream, const FileNodeRef& ref);
// Writes the node over its place in the stream. Throws std::runtime_error
// "FileNode (<id>) should keep it size when rewriting", writing nothing, when
// its encoding no longer has the size it had.
void fnd_ref_write(StreamOS& stream, const FileNodeRef& ref);

}  // namespace Korvanth::MSONESTORE
