#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "shared/MS/ONESTORE/Errors.h"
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

// The longest a stream waits for a file that another stream or process
// holds; see StreamOS::setLockWait.
std::atomic<long long> lockWaitMillis{10000};

// One file's lock among the threads of this process: any number of readers
// or one writer. Its owners are known by thread, so that a thread asking for
// a lock that only it stands in the way of gets an error instead of waiting
// for itself. Writers that wait keep new readers out, so that a stream of
// readers cannot hold a writer off for ever.
struct FileLockState {
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id writer;
    bool written = false;
    unsigned waitingWriters = 0;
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
    const std::filesystem::path canonical =
        std::filesystem::weakly_canonical(std::filesystem::path(text), error);
    return error || canonical.empty() ? text : canonical.string();
}

// The same for a file open on `fd`: the kernel names the file it holds in
// one step, where resolving the path takes a step per folder. Empty when it
// cannot (no /proc, a file gone from its folder).
std::string lockKeyFor(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target || target[0] != '/') return {};
    std::string key(target, static_cast<size_t>(length));
    if (key.size() >= 10 && key.compare(key.size() - 10, 10, " (deleted)") == 0) return {};
    return key;
}

bool writes(FileOpenMode mode) {
    return (mode & (FileOpenModeWrite | FileOpenModeAppend | FileOpenModeTruncate | FileOpenModeCreate)) != 0;
}

// ---- the lock between processes

// Open-file-description locks on two bytes far past the end of any real
// file, so that the locks never touch the file's bytes. Readers hold the
// shared byte shared; a writer holds it exclusively. The gate byte is what
// keeps writers from starving: a reader passes through it (shared, for the
// moment it takes the shared byte) while a writer holds it exclusively from
// before it waits for the readers until it has the file, so readers that
// come later wait behind the writer.
constexpr off_t kGateByte = off_t(1) << 62;
constexpr off_t kSharedByte = kGateByte + 1;

enum class Try { Granted, Busy, Unsupported };

Try tryLock(int fd, short type, off_t start, off_t length = 1) {
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = start;
    request.l_len = length;
    if (::fcntl(fd, F_OFD_SETLK, &request) == 0) return Try::Granted;
    if (errno == EAGAIN || errno == EACCES || errno == EINTR) return Try::Busy;
    // A file system without such locks (some network mounts): the file is
    // then kept apart only from the other streams of this process.
    return Try::Unsupported;
}

void unlock(int fd, off_t start) {
    struct flock request {};
    request.l_type = F_UNLCK;
    request.l_whence = SEEK_SET;
    request.l_start = start;
    request.l_len = 1;
    ::fcntl(fd, F_OFD_SETLK, &request);
}

using Clock = std::chrono::steady_clock;

// Retries `attempt` until it is granted or the deadline passes, pausing a
// little longer each time (at most 20 ms, so a released file is taken soon).
Try waitFor(const Clock::time_point& deadline, const std::function<Try()>& attempt) {
    auto pause = std::chrono::microseconds(500);
    for (;;) {
        const Try result = attempt();
        if (result != Try::Busy) return result;
        if (Clock::now() >= deadline) return Try::Busy;
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(20));
    }
}

// Whether the descriptor's file is still the one at the path: a writer that
// replaces the file renames a new one over it, and a lock taken on the old
// file no longer keeps anyone from the new one.
// `open` receives what the descriptor's file is, for the reader to size
// its read by.
bool stillAtPath(int fd, const std::string& path, struct stat& open) {
    struct stat named {};
    if (::fstat(fd, &open) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// The locks of this stream on one file, between processes. Holds its own
// descriptor of the file: the lock lives exactly as long as it.
class ProcessLock {
public:
    // No lock (and no error) when the file cannot be opened: opening the
    // store reports that itself.
    // `opened`: a descriptor of the file at `path` opened by the caller for
    // this lock (or -1), taken over for the first attempt.
    ProcessLock(const std::string& path, bool exclusive, bool create, const Clock::time_point& deadline,
                int opened = -1)
        : exclusive_(exclusive) {
        for (;;) {
            const int flags = (exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC | (create ? O_CREAT : 0);
            fd_ = opened >= 0 ? opened : ::open(path.c_str(), flags, 0666);
            opened = -1;
            if (fd_ < 0) return;
            const Try result = acquire(fd_, exclusive, deadline);
            if (result == Try::Unsupported) {
                close();
                return;
            }
            if (result == Try::Busy) {
                close();
                throw StoreBusyError("file busy");
            }
            if (stillAtPath(fd_, path, status_)) return;
            close();
            if (Clock::now() >= deadline) throw StoreBusyError("file busy");
        }
    }
    ~ProcessLock() {
        finish(false);
        close();
    }
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    // Takes the same lock on the file at `path` as well: a replacement
    // nobody else has opened yet, so it is granted at once. False, and
    // nothing changed, when it cannot be locked.
    bool lockAlso(const std::string& path) {
        if (fd_ < 0) return true;
        const int fd = ::open(path.c_str(), (exclusive_ ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (fd < 0) return false;
        if (acquire(fd, exclusive_, Clock::now()) != Try::Granted) {
            ::close(fd);
            return false;
        }
        if (next_ >= 0) ::close(next_);
        next_ = fd;
        return true;
    }
    // After the replacement took the file's place: holds only its lock.
    // Otherwise: lets go of the replacement's lock.
    // The descriptor the lock is held on; -1 when there is none.
    int descriptor() const { return fd_; }
    // What the descriptor's file was when the lock was granted.
    const struct stat& status() const { return status_; }
    void finish(bool replaced) {
        if (next_ < 0) return;
        if (replaced) {
            close();
            fd_ = next_;
        } else {
            ::close(next_);
        }
        next_ = -1;
    }

private:
    static Try acquire(int fd, bool exclusive, const Clock::time_point& deadline) {
        const short type = exclusive ? F_WRLCK : F_RDLCK;
        // A reader that meets no writer passes the gate and takes the shared
        // byte in one call: the two bytes lie side by side, and a lock over
        // a range is granted whole or not at all, so others see the same
        // states as in two steps. Held up, it waits the usual way, gate
        // first, so that it keeps its place before writers that come later.
        if (!exclusive) {
            const Try both = tryLock(fd, type, kGateByte, 2);
            if (both == Try::Granted) {
                unlock(fd, kGateByte);
                return both;
            }
            if (both == Try::Unsupported) return both;
        }
        Try result = waitFor(deadline, [&] { return tryLock(fd, type, kGateByte); });
        if (result != Try::Granted) return result;
        result = waitFor(deadline, [&] { return tryLock(fd, type, kSharedByte); });
        // Held shared or exclusive, the shared byte alone decides from now on.
        unlock(fd, kGateByte);
        return result;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool exclusive_;
    int fd_ = -1;
    int next_ = -1;
    struct stat status_ {};
};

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

// A reader or writer lock on one file, first among the threads of this
// process, then between processes. Waits at most the lock wait for a
// conflicting lock to go, then throws StoreBusyError; throws at once when
// the conflicting lock is the calling thread's own.
struct StreamOS::FileLock {
    FileLock(const String& path, bool exclusive, bool create)
        : exclusive(exclusive), owner(std::this_thread::get_id()) {
        // The file is opened first, as the lock between processes opens it:
        // its descriptor names the file for the key, and the lock takes it.
        int opened = ::open(path.utf8().c_str(), (exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (opened >= 0) key = lockKeyFor(opened);
        if (key.empty()) key = lockKeyFor(path);
        try {
            enter(create, opened);
        } catch (...) {
            if (opened >= 0 && !process) ::close(opened);
            throw;
        }
    }

    void enter(bool create, int& opened) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(lockWaitMillis.load());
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
            throw StoreBusyError("The file is already open in this thread");
        }
        bool granted;
        if (exclusive) {
            ++state->waitingWriters;
            granted = state->released.wait_until(
                lock, deadline, [this] { return !state->written && state->readerCount == 0; });
            --state->waitingWriters;
            if (granted) {
                state->written = true;
                state->writer = owner;
            }
        } else {
            // A thread that reads already goes on reading: making it wait for
            // a writer that waits for it would stall both.
            granted = ownReader || state->released.wait_until(lock, deadline, [this] {
                return !state->written && state->waitingWriters == 0;
            });
            if (granted) {
                ++state->readers[owner];
                ++state->readerCount;
            }
        }
        if (!granted) {
            lock.unlock();
            // A writer that gave up may have kept readers waiting.
            state->released.notify_all();
            drop();
            throw StoreBusyError("file busy");
        }
        lock.unlock();
        try {
            // The lock owns the descriptor from here on, also when it fails.
            const int adopted = opened;
            opened = -1;
            process = std::make_unique<ProcessLock>(key, exclusive, create, deadline, adopted);
        } catch (...) {
            release();
            throw;
        }
    }
    ~FileLock() {
        process.reset();
        release();
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    void release() {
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
    std::unique_ptr<ProcessLock> process;
};

StreamOS::~StreamOS() {
    // Nothing reads the hashed chunk list any more: closing need not.
    if (hashedChunkList_) hashedChunkList_->Forget();
    // The file is flushed before another writer may have it.
    try {
        MSUTILS::FileStream::Close();
    } catch (...) {
    }
    _unlock();
}

void StreamOS::_lock(const String& path, FileOpenMode mode) {
    // A stream reopened lets go of the file it had first: its lock would
    // otherwise keep that file from others and leave the new one unguarded.
    // The old file is flushed before anyone else may have it.
    _release();
    // A stream handed in by the caller has no file to keep apart from others.
    if (path.empty()) return;
    lock_ = std::make_unique<FileLock>(path, writes(mode), (mode & FileOpenModeCreate) != 0);
}

void StreamOS::_unlock() {
    lock_.reset();
}

void StreamOS::_release() {
    if (!lock_) return;
    // The structures read from the file are dropped with it.
    if (hashedChunkList_) hashedChunkList_->Forget();
    try {
        MSUTILS::FileStream::Close();
    } catch (...) {
    }
    _unlock();
}

bool StreamOS::lockReplacement(const String& replacement) {
    return !lock_ || !lock_->process || lock_->process->lockAlso(replacement.utf8());
}

void StreamOS::replacementDone(bool replaced) {
    if (lock_ && lock_->process) lock_->process->finish(replaced);
}

void StreamOS::setLockWait(std::chrono::milliseconds wait) {
    lockWaitMillis = wait.count();
}

std::chrono::milliseconds StreamOS::lockWait() {
    return std::chrono::milliseconds(lockWaitMillis.load());
}

void StreamOS::_forget() {
    if (!attached()) return;
    if (hashedChunkList_) hashedChunkList_->Forget();
    detach();
    header_ = std::make_shared<Header>();
    tLog_ = std::make_shared<TransactionLog>();
    rootFN_ = std::make_shared<RootFileNode>();
    hashedChunkList_ = std::make_shared<HashedChunkList>();
    crc_ = nullptr;
    pictureCache_ = std::make_shared<PictureCache>();
}

void StreamOS::Open(const String& path, FileOpenMode mode, FileReadMode readMode) {
    _lock(path, mode);
    _forget();
    // A reader reads through the descriptor its lock holds, rather than
    // opening the file once more.
    const int descriptor = lock_ && lock_->process ? lock_->process->descriptor() : -1;
    if (!writes(mode) && descriptor >= 0)
        OpenReading(path, mode, descriptor, &lock_->process->status());
    else
        MSUTILS::FileStream::Open(path, mode);
    // A file opened for writing may be empty: the writer is about to make a
    // new store in it. Read only, it must at least hold a header.
    if (!writes(mode) && (readMode & FileReadModeHeader)) requireHeaderBytes();
    ReadOS(readMode);
}

void StreamOS::Open(std::shared_ptr<std::iostream> stream, FileReadMode) {
    _release();
    _forget();
    MSUTILS::FileStream::Open(std::move(stream));
    ReadOS(FileReadModeAll);
}

void StreamOS::Open(const String& path, FileOpenMode mode) {
    Open(path, mode, FileReadModeAll);
}

void StreamOS::Open(std::shared_ptr<std::iostream> stream) {
    Open(std::move(stream), FileReadModeAll);
}

void StreamOS::Open() {
    MSUTILS::FileStream::Open();
}

void StreamOS::OpenBytes(const unsigned char* data, size_t size, std::shared_ptr<const void> owner) {
    _release();
    _forget();
    MSUTILS::FileStream::OpenBytes(data, size, std::move(owner));
    requireHeaderBytes();
    ReadOS(FileReadModeAll);
}

void StreamOS::requireHeaderBytes() {
    // Without this an empty file would open as a store with nothing in it.
    if (Length() < static_cast<long long>(Limits::HEADER_SIZE))
        throw DamagedFileError("The file is too short to be a revision store");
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
    const unsigned structures =
        FileReadModeTransactionLog | FileReadModeRootFileNode | FileReadModeHashedChunkList;
    if ((mode & structures) == 0) return;
    // Only native stores are read past their header: an FSSHTTP package and
    // a file of unknown type lay out their bytes otherwise, and have no
    // checksum for a transaction log.
    if (header_->fileType(String()) == OneFileTypeFSSHTTP)
        throw UnsupportedFormatError("The file is in the FSSHTTP packaging, not a native revision store");
    if (!crc_) throw UnsupportedFormatError("The file is not a revision store of a known type");

    if (mode & FileReadModeTransactionLog) tLog_->Read(*this);
    if (mode & FileReadModeHashedChunkList) hashedChunkList_->Read(*this);
    if (mode & FileReadModeRootFileNode) rootFN_->Read(*this);
}

void StreamOS::resetCRC() {
    crc_ = CrcAlgFactory::GetAlg(header_->fileType(String()), header_->fileVersion());
}

void StreamOS::setHeader(std::shared_ptr<Header> header) {
    header_ = std::move(header);
}

std::shared_ptr<FileNodeList> StreamOS::fileNodeList(std::shared_ptr<FileNodeChunkReference> chunk,
                                                     bool create, bool lenient) const {
    return fileNodeListFactory_(std::move(chunk), create, lenient);
}

StreamOS::OpenLists StreamOS::openList() {
    if (openLists_->fetch_add(1, std::memory_order_relaxed) >= Limits::MAX_OPEN_FILE_NODE_LISTS) {
        openLists_->fetch_sub(1, std::memory_order_relaxed);
        throw std::runtime_error("File node lists refer to one another in a cycle");
    }
    return openLists_;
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

std::shared_ptr<FileExtractor> StreamOS::fileExtractor() {
    return std::make_shared<FileExtractor>(*this);
}

void StreamOS::fileExtractor(const std::function<void(FileExtractor&)>& fn) {
    FileExtractor extractor(*this);
    fn(extractor);
}

bool StreamOS::is_toc() const {
    return path().endsWith(String(L".onetoc2"));
}

bool StreamOS::is_section() const {
    return path().endsWith(String(L".one"));
}

}  // namespace Korvanth::MSONESTORE
