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

    HashedChunkList();
    // A copy holds the source's descriptors, read from its file first when
    // they were still unread.
    HashedChunkList(const HashedChunkList& other);
    HashedChunkList& operator=(const HashedChunkList& other);
    ~HashedChunkList();

    // Adds the descriptors of the file's list to the known ones; nothing
    // when the header has no list. The list grows with every block the
    // store ever wrote and a reader never needs it, so it is read when the
    // known descriptors are first asked for, and at the latest before the
    // store writes or takes other bytes; a damaged list then fails there.
    void Read(StreamOS& store);
    // Leaves a list not read yet unread: the store closes.
    void Forget();
    // Creates the list of a new file at the header's fcrHashedChunkList;
    // must run inside the transaction that lays the file out.
    void Init(StreamOS& store);
    // Appends the descriptors recorded since the last write to the list in
    // the file (inside the caller's transaction).
    void Write(StreamOS& store);
    // Records a block and its hash unless a block at that position is known
    // already; a known one with another size or hash is logged as corrupt.
    void AddChunkIfNeeded(std::shared_ptr<FileNodeChunkReference> reference, UUID hash);

    const Table& known() const {
        load();
        return known_;
    }
    const Table& toWrite() const { return toWrite_; }

private:
    struct Pending;
    // Reads the file's list when Read left it for later (the store's
    // position is kept). A failed read is tried again on the next call.
    void load() const {
        if (pending_) const_cast<HashedChunkList*>(this)->readNow();
    }
    void readNow();

    Table known_;
    Table toWrite_;
    StreamOS* pending_ = nullptr;
    std::shared_ptr<Pending> work_;
};

}  // namespace Korvanth::MSONESTORE
