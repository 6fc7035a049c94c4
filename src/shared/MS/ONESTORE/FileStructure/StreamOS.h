#pragma once
// Korvanth::MSONESTORE::StreamOS: a revision store while it is open. Besides
// the bytes it keeps what every reader and writer of the store needs at
// hand: the four structures found from the header (the header itself, the
// log, the root list, the hashed chunks), the checksum kind of the file's
// format, the keys of a protected section, and two hooks that copies and
// identifier rebuilds swap out (opening a node list, mapping a GUID). It
// also keeps other streams and processes from writing the file while it
// reads it, and from reading it while it writes. Shared by pointer; the
// structures it owns refer back to it by reference.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>

#include "shared/MS/utils/FileStream.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class Header;
class TransactionLog;
class RootFileNode;
class HashedChunkList;
class ICrcAlgorithm;
class ISecurityContext;
class FileNodeChunkReference;
class FileNodeList;
class FileExtractor;
class PictureCache;

// What opening a store reads.
enum FileReadMode : unsigned int {
    FileReadModeNone = 0,
    FileReadModeHeader = 1,
    FileReadModeTransactionLog = 2,
    FileReadModeRootFileNode = 4,
    FileReadModeHashedChunkList = 8,
    FileReadModeAll = 15,
};
inline constexpr FileReadMode operator|(FileReadMode a, FileReadMode b) {
    return static_cast<FileReadMode>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

class StreamOS : public MSUTILS::FileStream {
public:
    using Ptr = std::shared_ptr<StreamOS>;
    // (chunk of the list, create a new list, log rather than throw on a bad
    // list header or footer)
    using FileNodeListFactory =
        std::function<std::shared_ptr<FileNodeList>(std::shared_ptr<FileNodeChunkReference>, bool, bool)>;
    using GuidResolver = std::function<UUID(const UUID&)>;

    // The default size of a reserved block: the first fragment of a list.
    static constexpr uint64_t DEFAULT_CHUNK_SIZE = 288;

    StreamOS();
    ~StreamOS() override;
    StreamOS(const StreamOS&) = delete;
    StreamOS& operator=(const StreamOS&) = delete;

    // Locks the file (shared for readers, exclusive when the mode writes),
    // opens it and reads what `readMode` names. The lock keeps other streams
    // of this process and other processes apart alike; it waits at most
    // lockWait() for a conflicting one to go, then throws StoreBusyError
    // "file busy" (at once when the conflicting lock is the calling
    // thread's own). A stream that was open before lets go of its file and
    // of what it read from it first.
    void Open(const String& path, FileOpenMode mode, FileReadMode readMode);
    // Opens over a stream held by the caller and reads all four parts (the
    // read mode is not consulted). Such a stream has no path and takes no
    // file lock; a file the stream had open before is let go.
    void Open(std::shared_ptr<std::iostream> stream, FileReadMode readMode);
    // The file stream's own ways of opening, with the lock taken and all
    // four parts read.
    void Open(const String& path, FileOpenMode mode) override;
    void Open(std::shared_ptr<std::iostream> stream) override;
    // Reads the store from bytes in memory, in place, and reads all four
    // parts. No path, no file lock; see FileStream::OpenBytes.
    void OpenBytes(const unsigned char* data, size_t size, std::shared_ptr<const void> owner) override;
    void Open() override;

    // Reads the parts `mode` names. Nothing is read when the header already
    // holds a file identity, when the mode does not read the header, or when
    // the file holds no more than its header. Files that are not native
    // revision stores (FSSHTTP packaging, unknown file type) throw before
    // anything past the header is read.
    void ReadOS(FileReadMode mode);
    // Chooses the checksum from the header's file type.
    void resetCRC();

    std::shared_ptr<Header> header() const { return header_; }
    void setHeader(std::shared_ptr<Header> header);
    TransactionLog* tLog() const { return tLog_.get(); }
    HashedChunkList* hashedChunkList() const { return hashedChunkList_.get(); }
    RootFileNode* rootFN() const { return rootFN_.get(); }
    // Null until resetCRC ran, and for a file type without a checksum.
    const ICrcAlgorithm* crc() const { return crc_; }

    std::shared_ptr<ISecurityContext> securityContext() const { return securityContext_; }
    void setSecurityContext(std::shared_ptr<ISecurityContext> context) {
        securityContext_ = std::move(context);
    }

    // Every reader and writer opens file node lists through this call.
    std::shared_ptr<FileNodeList> fileNodeList(std::shared_ptr<FileNodeChunkReference> chunk, bool create,
                                               bool lenient) const;
    void setFileNodeList(FileNodeListFactory factory) { fileNodeListFactory_ = std::move(factory); }
    // The count of file node lists open on this stream at once, taken by a
    // list as it opens and let go as it closes (a list may outlive its
    // stream, so it holds the count itself): lists that refer to one another
    // in a cycle would nest without end, so one past
    // Limits::MAX_OPEN_FILE_NODE_LISTS throws instead of opening.
    using OpenLists = std::shared_ptr<std::atomic<unsigned>>;
    OpenLists openList();
    // Runs `fn` and then restores the factory installed when it began, also
    // when `fn` throws.
    void kepFileNodeList(const std::function<void()>& fn);

    UUID resolve(const UUID& guid) const { return resolver_(guid); }
    void resolve(GuidResolver resolver) { resolver_ = std::move(resolver); }

    // Reserves `size` zero bytes at the end of the file; the position is
    // kept. Space is only ever taken at the end.
    std::shared_ptr<FileNodeChunkReference> GetNextEmptyChunk(uint64_t size);
    std::shared_ptr<FileNodeChunkReference> GetNextEmptyChunk() {
        return GetNextEmptyChunk(DEFAULT_CHUNK_SIZE);
    }

    // Copies this file's bytes into `target` and makes it read them.
    void copy(StreamOS& target);

    // By the path's extension (case-sensitive); false without a path.
    virtual bool is_toc() const;
    virtual bool is_section() const;

    // The embedded files of this store; a product container's stream
    // supplies its own extractor.
    virtual std::shared_ptr<FileExtractor> fileExtractor();
    // Makes an extractor for the duration of the call.
    virtual void fileExtractor(const std::function<void(FileExtractor&)>& fn);
    // The picture blocks of the 2007-layout page read last from this store.
    PictureCache& pictureCache() const { return *pictureCache_; }

    // Does nothing: the file is flushed and closed when the stream goes.
    void Close() override;

    // How long opening waits for a file that another stream or process
    // holds: ten seconds unless set (a search service reading a section
    // holds it that long at most; a user waits no longer).
    static void setLockWait(std::chrono::milliseconds wait);
    static std::chrono::milliseconds lockWait();

    // For a whole-file rewrite: takes this stream's lock on the complete
    // replacement at `replacement` as well, before it is renamed over the
    // file (false when it cannot be locked); once the rename is done or has
    // failed, replacementDone keeps the lock of the file now at the path.
    // The old file stays locked until the new one is, so that no other
    // process slips in between; one that waited on the old file sees it
    // gone from the path and waits on the new one.
    bool lockReplacement(const String& replacement);
    void replacementDone(bool replaced);

private:
    // Throws DamagedFileError when the stream is shorter than a header.
    void requireHeaderBytes();
    void _lock(const String& path, FileOpenMode mode);
    void _unlock();
    // Flushes and closes the file this stream holds and lets go of its lock.
    void _release();
    // Forgets the stream and the structures read from a file opened before.
    void _forget();

    std::shared_ptr<Header> header_;
    std::shared_ptr<TransactionLog> tLog_;
    std::shared_ptr<RootFileNode> rootFN_;
    std::shared_ptr<HashedChunkList> hashedChunkList_;
    const ICrcAlgorithm* crc_ = nullptr;
    std::shared_ptr<ISecurityContext> securityContext_;
    FileNodeListFactory fileNodeListFactory_;
    OpenLists openLists_ = std::make_shared<std::atomic<unsigned>>(0);
    GuidResolver resolver_;
    std::shared_ptr<PictureCache> pictureCache_;

    // The file lock held by this stream, if any.
    struct FileLock;
    std::unique_ptr<FileLock> lock_;
};

}  // namespace Korvanth::MSONESTORE
