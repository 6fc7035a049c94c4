#pragma once
// The [MS-ONESTORE] hashed chunk list of one store: for each block of object
// data stored under a read-only object declaration, its chunk reference and
// the MD5 hash of its bytes, kept in one file node list of
// HashedChunkDescriptor2FND nodes that the header's fcrHashedChunkList
// points at.

#include <map>
#include <memory>

#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class StreamOS;
class FileNodeChunkReference;

class HashedChunkList {
public:
    // Ordered by the reference object, so that two descriptors read for the
    // same position are both kept.
    using Table = std::map<std::shared_ptr<FileNodeChunkReference>, UUID>;

    // Adds the descriptors of the file's list to the known ones; nothing
    // when the header has no list.
    void Read(StreamOS& store);
    // Creates the list of a new file at the header's fcrHashedChunkList;
    // must run inside the transaction that lays the file out.
    void Init(StreamOS& store);
    // Appends the descriptors recorded since the last write to the list in
    // the file (inside the caller's transaction).
    void Write(StreamOS& store);
    // Records a block and its hash unless a block at that position is known
    // already; a known one with another size or hash is logged as corrupt.
    void AddChunkIfNeeded(std::shared_ptr<FileNodeChunkReference> reference, UUID hash);

    const Table& known() const { return known_; }
    const Table& toWrite() const { return toWrite_; }

private:
    Table known_;
    Table toWrite_;
};

}  // namespace Korvanth::MSONESTORE
