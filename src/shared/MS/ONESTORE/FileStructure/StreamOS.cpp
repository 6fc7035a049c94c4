#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"

#include <filesystem>
#include <map>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileStructure/CrcAlgorithm.h"
#include "shared/MS/ONESTORE/FileStructure/HashedChunkList.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Limits.h"
#include "shared/MS/ONESTORE/Utils/FileExtractor.h"
#include "shared/MS/ONESTORE/Utils/ISecurityContext.h"
#include "shared/MS/ONESTORE/Utils/PictureCache.h"

namespace Korvanth::MSONESTORE {

namespace {

// One file's lock: any number of readers or one writer. Its owners are
// known by thread, so that a thread asking for a lock that only it stands
// in the way of gets an error instead of waiting for itself forever.
struct FileLockState {
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id writer;
    bool written = false;
    std::map<std::thread::id, unsigned> readers;
    unsigned readerCount = 0;
};

// The process-wide registry of file locks, keyed by file; an entry lives
// while some stream holds it.
std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::weak_ptr<FileLockState>>& registry() {
    static std::map<std::string, std::weak_ptr<FileLockState>> entries;
    return entries;
}

// One key per file, however the path was spelled.
std::string lockKeyFor(const String& path) {
    const std::string text = path.utf8();
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::path(text), error);
    return error || canonical.empty() ? text : canonical.string();
}

bool writes(FileOpenMode mode) {
    return (mode & (FileOpenModeWrite | FileOpenModeAppend | FileOpenModeTruncate | FileOpenModeCreate)) != 0;
}

}  // namespace

StreamOS::StreamOS()
    : header_(std::make_shared<Header>()),
      tLog_(std::make_shared<TransactionLog>()),
      rootFN_(std::make_shared<RootFileNode>()),
      hashedChunkList_(std::make_shared<HashedChunkList>()),
      fileNodeListFactory_([this](std::shared_ptr<FileNodeChunkReference> chunk, bool create, bool lenient) {
          return std::make_shared<FileNodeList>(std::move(chunk), *this, create, lenient);
      }),
      resolver_([](const UUID& guid) { return guid; }),
      pictureCache_(std::make_shared<PictureCache>()) {}

// A reader or writer lock on one file. Waits while another thread holds a
// conflicting lock; throws when the conflicting lock is the calling
// thread's own.
struct StreamOS::FileLock {
    FileLock(const String& path, bool exclusive)
        : key(lockKeyFor(path)), exclusive(exclusive), owner(std::this_thread::get_id()) {
        {
            std::lock_guard<std::mutex> guard(registryMutex());
            std::weak_ptr<FileLockState>& entry = registry()[key];
            state = entry.lock();
            if (!state) {
                state = std::make_shared<FileLockState>();
                entry = state;
            }
        }
        std::unique_lock<std::mutex> lock(state->mutex);
        const bool ownWriter = state->written && state->writer == owner;
        const bool ownReader = state->readers.count(owner) != 0;
        if (ownWriter || (exclusive && ownReader)) {
            lock.unlock();
            drop();
            throw std::runtime_error("The file is already open in this thread");
        }
        if (exclusive) {
            state->released.wait(lock, [this] { return !state->written && state->readerCount == 0; });
            state->written = true;
            state->writer = owner;
        } else {
            state->released.wait(lock, [this] { return !state->written; });
            ++state->readers[owner];
            ++state->readerCount;
        }
    }
    ~FileLock() {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (exclusive) {
                state->written = false;
            } else {
                auto it = state->readers.find(owner);
                if (it != state->readers.end() && --it->second == 0) state->readers.erase(it);
                --state->readerCount;
            }
        }
        state->released.notify_all();
        drop();
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Lets go of the state and of its registry entry once nobody holds it.
    void drop() {
        state.reset();
        std::lock_guard<std::mutex> guard(registryMutex());
        auto it = registry().find(key);
        if (it != registry().end() && it->second.expired()) registry().erase(it);
    }

    std::string key;
    bool exclusive;
    std::thread::id owner;
    std::shared_ptr<FileLockState> state;
};

StreamOS::~StreamOS() {
    // The file is flushed before another writer may have it.
    try {
        MSUTILS::FileStream::Close();
    } catch (...) {
    }
    _unlock();
}

void StreamOS::_lock(const String& path, FileOpenMode mode) {
    // A stream handed in by the caller has no file to keep apart from others.
    if (path.empty() || lock_) return;
    lock_ = std::make_unique<FileLock>(path, writes(mode));
}

void StreamOS::_unlock() { lock_.reset(); }

void StreamOS::Open(const String& path, FileOpenMode mode, FileReadMode readMode) {
    _lock(path, mode);
    MSUTILS::FileStream::Open(path, mode);
    ReadOS(readMode);
}

void StreamOS::Open(std::shared_ptr<std::iostream> stream, FileReadMode) {
    MSUTILS::FileStream::Open(std::move(stream));
    ReadOS(FileReadModeAll);
}

void StreamOS::Open(const String& path, FileOpenMode mode) { Open(path, mode, FileReadModeAll); }

void StreamOS::Open(std::shared_ptr<std::iostream> stream) { Open(std::move(stream), FileReadModeAll); }

void StreamOS::Open() { MSUTILS::FileStream::Open(); }

void StreamOS::OpenBytes(const unsigned char* data, size_t size, std::shared_ptr<const void> owner) {
    MSUTILS::FileStream::OpenBytes(data, size, std::move(owner));
    ReadOS(FileReadModeAll);
}

void StreamOS::Close() {}

void StreamOS::ReadOS(FileReadMode mode) {
    const bool hadIdentity = static_cast<bool>(header_->guidFile);
    const long long length = Length();
    bool headerRead = false;
    if ((mode & FileReadModeHeader) && !hadIdentity && length > 0) {
        Seek(0, SeekOriginBegin);
        header_->Read(*this);
        resetCRC();
        headerRead = true;
    }
    if (hadIdentity || length <= static_cast<long long>(Limits::HEADER_SIZE)) return;

    // The structures are found through the header: without one read from
    // the file there is nothing to find them by.
    if (!headerRead) return;
    const unsigned structures = FileReadModeTransactionLog | FileReadModeRootFileNode | FileReadModeHashedChunkList;
    if ((mode & structures) == 0) return;
    // Only native stores are read past their header: an FSSHTTP package and
    // a file of unknown type lay out their bytes otherwise, and have no
    // checksum for a transaction log.
    if (header_->fileType(String()) == OneFileTypeFSSHTTP)
        throw std::runtime_error("The file is in the FSSHTTP packaging, not a native revision store");
    if (!crc_) throw std::runtime_error("The file is not a revision store of a known type");

    if (mode & FileReadModeTransactionLog) tLog_->Read(*this);
    if (mode & FileReadModeHashedChunkList) hashedChunkList_->Read(*this);
    if (mode & FileReadModeRootFileNode) rootFN_->Read(*this);
}

void StreamOS::resetCRC() { crc_ = CrcAlgFactory::GetAlg(header_->fileType(String()), header_->fileVersion()); }

void StreamOS::setHeader(std::shared_ptr<Header> header) { header_ = std::move(header); }

std::shared_ptr<FileNodeList> StreamOS::fileNodeList(std::shared_ptr<FileNodeChunkReference> chunk, bool create,
                                                     bool lenient) const {
    return fileNodeListFactory_(std::move(chunk), create, lenient);
}

void StreamOS::kepFileNodeList(const std::function<void()>& fn) {
    FileNodeListFactory saved = fileNodeListFactory_;
    try {
        fn();
    } catch (...) {
        fileNodeListFactory_ = std::move(saved);
        throw;
    }
    fileNodeListFactory_ = std::move(saved);
}

std::shared_ptr<FileNodeChunkReference> StreamOS::GetNextEmptyChunk(uint64_t size) {
    const uint64_t position = static_cast<uint64_t>(Length());
    auto chunk = std::make_shared<FileNodeChunkReference>(position, size);
    const long long current = Position();
    Expand(position + size - 1);
    WriteByte(0);
    Seek(current, SeekOriginBegin);
    return chunk;
}

void StreamOS::copy(StreamOS& target) {
    Seek(0, SeekOriginBegin);
    CopyTo(target);
    Seek(0, SeekOriginBegin);
    target.ReadOS(FileReadModeAll);
    Seek(0, SeekOriginBegin);
}

std::shared_ptr<FileExtractor> StreamOS::fileExtractor() { return std::make_shared<FileExtractor>(*this); }

void StreamOS::fileExtractor(const std::function<void(FileExtractor&)>& fn) {
    FileExtractor extractor(*this);
    fn(extractor);
}

bool StreamOS::is_toc() const { return path().endsWith(String(L".onetoc2")); }

bool StreamOS::is_section() const { return path().endsWith(String(L".one")); }

}  // namespace Korvanth::MSONESTORE
