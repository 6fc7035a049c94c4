#include "shared/MS/utils/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "shared/MS/utils/StreamChecks.h"
#include "shared/utils/FSManager.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSUTILS {

namespace {

const char* const kNotOpened = "Unable to read beyond the stream is not opened.";
const char* const kBeyondEnd = "Unable to read beyond the end of the stream.";

std::ios_base::openmode toOpenMode(unsigned mode) {
    std::ios_base::openmode result = std::ios_base::binary;
    if (mode & FileOpenModeAppend) result |= std::ios_base::app;
    if (mode & FileOpenModeAtEnd) result |= std::ios_base::ate;
    if (mode & FileOpenModeRead) result |= std::ios_base::in;
    if (mode & FileOpenModeWrite) result |= std::ios_base::out;
    if (mode & FileOpenModeTruncate) result |= std::ios_base::trunc;
    return result;
}

int stateNumber(std::ios_base::iostate state) {
    int number = 0;
    if (state & std::ios_base::badbit) number += 1;
    if (state & std::ios_base::eofbit) number += 2;
    if (state & std::ios_base::failbit) number += 4;
    return number;
}

// Paths inside the user's vault are shown from the vault folder on only.
std::string shownPath(const std::string& path) {
    const auto at = path.find("/Vaultmere");
    return at == std::string::npos ? path : path.substr(at);
}

// A read-only view of bytes in memory as a standard stream buffer, for
// callers that need a std::istream; it never writes.
class MemoryBuffer : public std::streambuf {
public:
    MemoryBuffer(const unsigned char* data, size_t size) {
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(data));
        setg(begin, begin, begin + size);
    }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
        if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
        off_type base = 0;
        if (dir == std::ios_base::cur)
            base = gptr() - eback();
        else if (dir == std::ios_base::end)
            base = egptr() - eback();
        const off_type target = base + offset;
        if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }
};

// The bytes of a file read whole. They live on the heap: a fresh mapping
// per file would fault in every page anew on each open (costly on virtual
// machines), while the allocator hands the same memory out again; it maps
// large blocks by itself and returns them when they are let go of.
struct FileBytes {
    explicit FileBytes(size_t wanted) : data(new unsigned char[wanted ? wanted : 1]) {}
    ~FileBytes() { delete[] data; }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    unsigned char* data = nullptr;
    size_t size = 0;
};

// A large file's bytes in memory, fetched a block at a time as readers reach
// them, through a descriptor of its own. The memory is taken whole but only
// what is fetched is ever written, so the rest costs nothing. Reading that
// goes on where the last fetch ended reads further ahead each time, so that
// a long run of bytes comes in a few reads. Bytes the file no longer holds
// (it was cut short since it was opened) read as missing.
class FetchedFile : public InPlaceFetcher {
public:
    FetchedFile(int descriptor, size_t size) : bytes_(size), descriptor_(descriptor), size_(size) {
        held_.assign((size_ + kBlockSize - 1) >> kBlockShift, 0);
    }
    ~FetchedFile() override { ::close(descriptor_); }
    FetchedFile(const FetchedFile&) = delete;
    FetchedFile& operator=(const FetchedFile&) = delete;

    const unsigned char* data() const { return bytes_.data; }

protected:
    bool fetchBlocks(size_t first, size_t last) override {
        static constexpr size_t kMostAhead = 64;
        ahead_ = first == next_ ? std::min(ahead_ ? ahead_ * 2 : 4, kMostAhead) : 0;
        // Bytes a reader asks for lie near other bytes it asks for soon
        // after (a list's fragment and the lists it names, an object group
        // and its objects), and on a virtual machine a system call costs
        // as much as copying some tens of kilobytes: a read that jumps
        // elsewhere takes the window from there on that is not held yet.
        static constexpr size_t kWindow = 8;
        const size_t until = std::min(held_.size() - 1, std::max(last + ahead_, first + kWindow - 1));
        for (size_t block = first; block <= until; ++block) {
            if (isHeld(block)) {
                if (block > last) break;
                continue;
            }
            size_t end = block;
            while (end < until && !isHeld(end + 1)) ++end;
            const size_t from = block << kBlockShift;
            const size_t to = std::min(size_, (end + 1) << kBlockShift);
            const size_t got = readRange(from, to);
            // Whole blocks only (the file's last one ends with the file).
            const size_t whole = from + got == size_ ? end + 1 : block + (got >> kBlockShift);
            markHeld(block, whole);
            next_ = whole;
            if (whole <= end) return whole > last;
            block = end;
        }
        return true;
    }

private:
    // Reads what it can of [from, to); returns how many bytes it read.
    size_t readRange(size_t from, size_t to) {
        size_t done = 0;
        while (from + done < to) {
            const ssize_t got = ::pread(descriptor_, bytes_.data + from + done, to - from - done,
                                        static_cast<off_t>(from + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        return done;
    }

    FileBytes bytes_;
    int descriptor_;
    size_t size_;
    // Where the last fetch ended, and how far the next one reads ahead.
    size_t next_ = static_cast<size_t>(-1);
    size_t ahead_ = 0;
};

std::atomic<unsigned long long> fetchOnDemandFrom{FileStream::kFetchOnDemandFrom};

}  // namespace

unsigned long long FileStream::SetFetchOnDemandFrom(unsigned long long size) {
    return fetchOnDemandFrom.exchange(size);
}

FileStream::FileStream() : Stream(FileOpenModeNone) {}

FileStream::FileStream(std::shared_ptr<std::iostream> stream)
    : Stream(FileOpenModeRead | FileOpenModeWrite), stream_(std::move(stream)) {}

FileStream::FileStream(const String& path, FileOpenMode mode) : Stream(FileOpenModeNone) {
    prepare(path, mode);
}

FileStream::~FileStream() {
    // A subclass settles its work in its own destructor, while it is whole;
    // what is left here can no longer be done.
    for (auto& held : deferred_)
        if (auto work = held.lock()) work->Abandon();
    deferred_.clear();
    FileStream::Close();
}

void FileStream::prepare(const String& path, FileOpenMode mode) {
    path_ = path;
    // Only a mode that reads without writing needs the file to be there; any
    // writing mode (read and write included) makes a missing file.
    const unsigned writing =
        FileOpenModeWrite | FileOpenModeAppend | FileOpenModeTruncate | FileOpenModeCreate;
    missing_ = (mode & FileOpenModeRead) && !(mode & writing) && !FSManager::fileExists(path);
    if (missing_) return;
    unsigned normalised = mode;
    if (normalised & (FileOpenModeAppend | FileOpenModeTruncate | FileOpenModeCreate))
        normalised |= FileOpenModeWrite;
    if (normalised & FileOpenModeWrite) normalised |= FileOpenModeRead;
    mode_ = static_cast<FileOpenMode>(normalised);
}

void FileStream::Defer(std::weak_ptr<Deferred> work) {
    // Work dropped by its holders is forgotten now and then, so that a long
    // open stream does not collect it.
    if (deferred_.size() >= 64 && deferred_.size() == deferred_.capacity())
        std::erase_if(deferred_, [](const std::weak_ptr<Deferred>& held) { return held.expired(); });
    deferred_.push_back(std::move(work));
}

void FileStream::settleDeferred(bool closing) {
    if (deferred_.empty()) return;
    std::vector<std::weak_ptr<Deferred>> pending;
    pending.swap(deferred_);
    long long position = -1;
    try {
        if (Opened()) position = Position();
    } catch (...) {
    }
    for (auto& held : pending) {
        auto work = held.lock();
        if (!work) continue;
        try {
            work->Settle();
        } catch (...) {
            if (closing)
                work->Abandon();
            else
                deferred_.push_back(held);
        }
    }
    try {
        if (position >= 0 && Opened()) Seek(position, SeekOriginBegin);
    } catch (...) {
    }
}

void FileStream::Open(std::shared_ptr<std::iostream> stream) {
    settleDeferred(false);
    dropMemory();
    stream_ = std::move(stream);
    mode_ = FileOpenModeRead | FileOpenModeWrite;
    lengthValid_ = false;
    Open();
}

void FileStream::Open(const String& path, FileOpenMode mode) {
    prepare(path, mode);
    Open();
}

void FileStream::OpenBytes(const unsigned char* data, size_t size, std::shared_ptr<const void> owner) {
    settleDeferred(false);
    dropMemory();
    stream_.reset();
    path_ = String();
    missing_ = false;
    mode_ = FileOpenModeRead;
    inMemory_ = true;
    memory_ = InPlaceBytes{size ? data : nullptr, size, 0};
    memoryOwner_ = std::move(owner);
}

void FileStream::dropMemory() {
    inMemory_ = false;
    memoryFailed_ = false;
    memory_ = InPlaceBytes{};
    memoryStream_.reset();
    memoryBuffer_.reset();
    memoryOwner_.reset();
}

bool FileStream::loadWholeFile(const std::string& path, const std::string& failure) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(failure);
    bool loaded = false;
    try {
        loaded = loadWholeFile(fd, failure);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return loaded;
}

bool FileStream::loadWholeFile(int fd, const std::string& failure, const struct stat* known) {
    struct stat info {};
    if (known)
        info = *known;
    else if (::fstat(fd, &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<unsigned long long>(info.st_size) > kWholeFileLimit)
        return false;
    const size_t size = static_cast<size_t>(info.st_size);
    if (size > 0 && size >= fetchOnDemandFrom.load()) return fetchOnDemand(fd, info, failure);
    std::shared_ptr<FileBytes> bytes;
    try {
        bytes = std::make_shared<FileBytes>(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The file may change length while it is read: what read() gives up to
    // the length measured is what the stream holds. Read by offset, so that
    // a descriptor shared with its holder keeps its own position.
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes->data + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::runtime_error(failure);
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    bytes->size = done;
    const unsigned char* data = bytes->data;
    const String keptPath = path_;
    const FileOpenMode keptMode = mode_;
    // Not the virtual OpenBytes: a subclass reads its structures after
    // Open(), as it does for a file read through the buffer.
    FileStream::OpenBytes(data, done, std::move(bytes));
    path_ = keptPath;
    mode_ = keptMode;
    if (mode_ & FileOpenModeAtEnd) memory_.position = memory_.size;
    return true;
}

bool FileStream::fetchOnDemand(int fd, const struct stat& info, const std::string& failure) {
    // A descriptor of its own: the caller's may be closed while the bytes
    // are still read.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) throw std::runtime_error(failure);
    std::shared_ptr<FetchedFile> fetched;
    try {
        fetched = std::make_shared<FetchedFile>(own, static_cast<size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        ::close(own);
        return false;
    }
    const String keptPath = path_;
    const FileOpenMode keptMode = mode_;
    InPlaceFetcher* fetcher = fetched.get();
    const unsigned char* data = fetched->data();
    FileStream::OpenBytes(data, static_cast<size_t>(info.st_size), std::move(fetched));
    memory_.fetcher = fetcher;
    path_ = keptPath;
    mode_ = keptMode;
    if (mode_ & FileOpenModeAtEnd) memory_.position = memory_.size;
    return true;
}

std::shared_ptr<std::iostream> FileStream::memoryStream() {
    // A standard stream reads anywhere: every byte comes in first.
    if (!memory_.readable(0, memory_.size)) {
        failMemory();
        checkOpened();
    }
    if (!memoryStream_) {
        memoryBuffer_ = std::make_unique<MemoryBuffer>(memory_.data, memory_.size);
        memoryStream_ = std::make_shared<std::iostream>(memoryBuffer_.get());
    }
    memoryStream_->clear();
    memoryStream_->seekg(static_cast<std::streamoff>(std::min(memory_.position, memory_.size)));
    return memoryStream_;
}

void FileStream::OpenReading(const String& path, FileOpenMode mode, int descriptor,
                             const struct stat* known) {
    // The file is there (the caller has it open): no need to look for it.
    path_ = path;
    missing_ = false;
    mode_ = mode;
    if (stream_ || inMemory_) return;
    const std::string failure = "Unable to open file at path " + shownPath(path_.utf8());
    if (descriptor >= 0 && loadWholeFile(descriptor, failure, known)) return;
    // Too large to hold whole, or no descriptor: the usual way.
    prepare(path, mode);
    Open();
}

void FileStream::Open() {
    if (stream_ || inMemory_) return;
    const std::string path = path_.utf8();
    const std::string failure = "Unable to open file at path " + shownPath(path);
    if (missing_) throw std::runtime_error(failure);

    if (!(mode_ & (FileOpenModeWrite | FileOpenModeAppend | FileOpenModeTruncate | FileOpenModeCreate)) &&
        loadWholeFile(path, failure))
        return;
    if (mode_ & FileOpenModeCreate) FSManager().makeFile(path_);
    if (mode_ & FileOpenModeWrite) {
        // Makes the file when it is missing and leaves an existing one as it is.
        std::filebuf touch;
        if (touch.open(path, std::ios_base::out | std::ios_base::app | std::ios_base::binary)) touch.close();
    }
    if (!ioBuffer_) ioBuffer_ = std::make_unique_for_overwrite<char[]>(kIOBufferSize);
    file_.pubsetbuf(ioBuffer_.get(), static_cast<std::streamsize>(kIOBufferSize));
    if (!file_.open(path, toOpenMode(mode_ & 0x3FFu))) throw std::runtime_error(failure);
    stream_ = std::make_shared<std::iostream>(&file_);
    lengthValid_ = false;
}

void FileStream::Close() {
    settleDeferred(true);
    if (inMemory_ && !path_.empty()) {
        // The own file is closed: nothing of it can be read any more.
        const size_t position = memory_.position;
        dropMemory();
        inMemory_ = true;
        memory_.position = position;
        return;
    }
    if (!file_.is_open()) return;
    if (stream_) stream_->flush();
    if (!file_.close() && stream_) stream_->setstate(std::ios_base::failbit);
}

void FileStream::detach() {
    Close();
    stream_.reset();
    dropMemory();
    lengthValid_ = false;
}

bool FileStream::Opened() const {
    if (inMemory_) return !memoryFailed_;
    return stream_ && stream_->good();
}

void FileStream::checkOpened() const {
    if (inMemory_) {
        if (memoryFailed_) {
            KLOG("ms_utils_osx", 1) << "stream has invalid state "
                                    << stateNumber(std::ios_base::eofbit | std::ios_base::failbit) << EndL;
            throw std::runtime_error(kNotOpened);
        }
        return;
    }
    if (!stream_) throw std::runtime_error(kNotOpened);
    if (!stream_->good()) {
        KLOG("ms_utils_osx", 1) << "stream has invalid state " << stateNumber(stream_->rdstate()) << EndL;
        throw std::runtime_error(kNotOpened);
    }
}

long long FileStream::measureLength() {
    if (inMemory_) return static_cast<long long>(memory_.size);
    // The own file's buffer knows its length; seeking there and back would
    // give the same.
    if (onOwnFile()) return file_.size();
    const std::streampos here = stream_->tellg();
    stream_->seekg(0, std::ios_base::end);
    const std::streampos end = stream_->tellg();
    stream_->seekg(here);
    return static_cast<long long>(end);
}

void FileStream::checkLocation() {
    if (inMemory_) {
        if (memory_.position > memory_.size) {
            KLOG("ms_utils_osx", 1) << kBeyondEnd << EndL;
            throw std::runtime_error(kBeyondEnd);
        }
        return;
    }
    if (!lengthValid_) {
        length_ = measureLength();
        lengthValid_ = true;
    }
    const long long position = onOwnFile() ? file_.position() : static_cast<long long>(stream_->tellg());
    if (position > length_) {
        KLOG("ms_utils_osx", 1) << kBeyondEnd << EndL;
        throw std::runtime_error(kBeyondEnd);
    }
}

long long FileStream::Position() {
    checkOpened();
    if (inMemory_) return static_cast<long long>(memory_.position);
    // On a good stream tellg() asks the buffer for its position; the own
    // file's buffer is asked directly.
    if (onOwnFile()) return file_.position();
    return static_cast<long long>(stream_->tellg());
}

long long FileStream::Length() {
    checkOpened();
    return measureLength();
}

std::shared_ptr<std::istream> FileStream::istream() {
    checkOpened();
    if (inMemory_) return memoryStream();
    return stream_;
}

std::shared_ptr<std::ostream> FileStream::ostream() {
    checkOpened();
    // Bytes in memory are read only: writes through this stream fail it.
    if (inMemory_) return memoryStream();
    return stream_;
}

long long FileStream::Seek(long long offset, SeekOrigin origin) {
    checkOpened();
    std::ios_base::seekdir dir;
    switch (origin) {
        case SeekOriginBegin:
            dir = std::ios_base::beg;
            break;
        case SeekOriginEnd:
            dir = std::ios_base::end;
            break;
        case SeekOriginCurrent:
            // Read and write side may share one position: move it once.
            offset += Position();
            dir = std::ios_base::beg;
            break;
        default:
            return Position();
    }
    if (inMemory_) {
        if (dir == std::ios_base::end) offset += static_cast<long long>(memory_.size);
        if (offset < 0) {
            failMemory();
            return -1;
        }
        memory_.position = static_cast<size_t>(offset);
        return offset;
    }
    if (onOwnFile()) {
        // Reading and writing share the own file's one position, so the
        // write side's seek would land where the read side's did: one is
        // enough. A failed seek fails the stream, as seekg() does.
        const auto target = file_.pubseekoff(offset, dir, std::ios_base::in | std::ios_base::out);
        if (target == std::streampos(-1)) {
            stream_->setstate(std::ios_base::failbit);
            return -1;
        }
        return static_cast<long long>(target);
    }
    stream_->seekg(offset, dir);
    stream_->seekp(offset, dir);
    return static_cast<long long>(stream_->tellg());
}

unsigned long long FileStream::Expand(unsigned long long size) {
    settleDeferred(false);
    if (inMemory_) {
        checkOpened();
        if (size < memory_.size)
            throw std::runtime_error("Error occured. Please restart the app to avoid data loss.");
        if (size == memory_.size) return size;
        failMemory();
        return ~0ull;
    }
    if (!stream_) throw std::runtime_error(kNotOpened);
    lengthValid_ = false;
    return stream_expand(*stream_, size);
}

unsigned char FileStream::ReadByte() {
    checkOpened();
    checkLocation();
    if (inMemory_) {
        if (memory_.position >= memory_.size || !memory_.readable(memory_.position, 1)) {
            failMemory();
            return 0xFF;
        }
        return memory_.data[memory_.position++];
    }
    return static_cast<unsigned char>(stream_->get());
}

void FileStream::ReadBytes(char* dst, int count) {
    detail::checkReadArguments(0, count);
    checkOpened();
    checkLocation();
    if (inMemory_) {
        size_t got = std::min(static_cast<size_t>(count), memory_.remaining());
        if (!memory_.readable(memory_.position, got)) got = 0;
        if (got) std::memcpy(dst, memory_.data + memory_.position, got);
        memory_.position += got;
        if (got < static_cast<size_t>(count)) failMemory();
        return;
    }
    stream_->read(dst, count);
}

int FileStream::Read(std::vector<unsigned char>& dst, int offset, int count) {
    detail::checkReadArguments(offset, count);
    checkOpened();
    checkLocation();
    if (inMemory_) {
        size_t got = std::min(static_cast<size_t>(count), memory_.remaining());
        if (!memory_.readable(memory_.position, got)) got = 0;
        const size_t start = std::min(static_cast<size_t>(offset), dst.size());
        if (dst.size() < start + got) dst.resize(start + got);
        if (got) std::memcpy(dst.data() + start, memory_.data + memory_.position, got);
        memory_.position += got;
        if (got < static_cast<size_t>(count)) failMemory();
        return static_cast<int>(got);
    }
    const int got = detail::readInto(*stream_, dst, offset, count);
    // A handed-in stream may keep separate read and write positions.
    if (path_.empty()) stream_->seekp(stream_->tellg());
    return got;
}

void FileStream::WriteByte(unsigned char value) {
    checkOpened();
    settleDeferred(false);
    if (inMemory_) return failMemory();
    lengthValid_ = false;
    stream_->put(static_cast<char>(value));
}

void FileStream::Write(const std::vector<unsigned char>* src, int offset, int count) {
    checkOpened();
    settleDeferred(false);
    detail::checkWriteArguments(src, offset, count);
    if (inMemory_) {
        if (count > 0) failMemory();
        return;
    }
    lengthValid_ = false;
    if (count > 0) stream_->write(reinterpret_cast<const char*>(src->data() + offset), count);
    stream_->seekg(stream_->tellp());
}

void FileStream::Flush() {
    checkOpened();
    if (inMemory_) return;
    stream_->flush();
}

void FileStream::CopyTo(Stream& dst, int blockSize) {
    checkOpened();
    detail::checkBlockSize(blockSize);
    const long long total = Length();
    Seek(0, SeekOriginBegin);
    std::vector<unsigned char> block;
    block.reserve(static_cast<size_t>(blockSize));
    for (;;) {
        const long long left = total - Position();
        const int wanted = static_cast<int>(std::min<long long>(blockSize, left > 0 ? left : 0));
        block.clear();
        const int got = Read(block, 0, wanted);
        dst.Write(&block, 0, got);
        if (got < blockSize) break;
    }
    dst.Flush();
}

}  // namespace Korvanth::MSUTILS
