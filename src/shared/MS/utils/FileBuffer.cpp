#include "shared/MS/utils/FileBuffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Korvanth::MSUTILS {

namespace {

// Memory taken when none was handed in before opening.
constexpr size_t kDefaultMemory = 65536;
// Small enough that the places a reader keeps coming back to all stay in
// memory, large enough that reading straight through costs few calls.
constexpr size_t kBlockSize = 16384;

// The open flags std::filebuf uses for each valid combination; -1 for the
// others. Append is done here, not by the system: see put().
int openFlags(std::ios_base::openmode mode) {
    using std::ios_base;
    const ios_base::openmode in = ios_base::in, out = ios_base::out, trunc = ios_base::trunc,
                             app = ios_base::app;
    const ios_base::openmode relevant = mode & (in | out | trunc | app);
    if (relevant == in) return O_RDONLY;
    if (relevant == out || relevant == (out | trunc)) return O_WRONLY | O_CREAT | O_TRUNC;
    if (relevant == app || relevant == (out | app)) return O_WRONLY | O_CREAT;
    if (relevant == (in | out)) return O_RDWR;
    if (relevant == (in | out | trunc)) return O_RDWR | O_CREAT | O_TRUNC;
    if (relevant == (in | app) || relevant == (in | out | app)) return O_RDWR | O_CREAT;
    return -1;
}

// Reads until `count` bytes are in or the file ends; returns how many came.
size_t readAt(int fd, char* dst, size_t count, long long offset) {
    size_t total = 0;
    while (total < count) {
        const ssize_t got = ::pread(fd, dst + total, count - total, static_cast<off_t>(offset + total));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += static_cast<size_t>(got);
    }
    return total;
}

bool writeAt(int fd, const char* src, size_t count, long long offset) {
    size_t total = 0;
    while (total < count) {
        const ssize_t put = ::pwrite(fd, src + total, count - total, static_cast<off_t>(offset + total));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        total += static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

FileBuffer::FileBuffer() = default;

FileBuffer::~FileBuffer() {
    close();
}

FileBuffer* FileBuffer::open(const std::string& path, std::ios_base::openmode mode) {
    if (is_open()) return nullptr;
    const int flags = openFlags(mode);
    if (flags < 0) return nullptr;
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return nullptr;
    }
    if (!memory_) {
        ownMemory_.reset(new char[kDefaultMemory]);
        memory_ = ownMemory_.get();
        capacity_ = kDefaultMemory;
    }
    blockSize_ = capacity_ >= 2 * kBlockSize ? kBlockSize : capacity_;
    blocks_.assign(capacity_ / blockSize_, Block{});
    clock_ = 0;
    fd_ = fd;
    readable_ = (mode & std::ios_base::in) != 0;
    writable_ = (mode & (std::ios_base::out | std::ios_base::app)) != 0;
    append_ = (mode & std::ios_base::app) != 0;
    size_ = stored_ = static_cast<long long>(status.st_size);
    setp(nullptr, nullptr);
    // Like std::filebuf, appending without reading starts at the end.
    detach((mode & std::ios_base::ate) || (append_ && !readable_) ? size_ : 0);
    return this;
}

FileBuffer* FileBuffer::close() {
    if (!is_open()) return nullptr;
    bool ok = writeAll();
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    readable_ = writable_ = append_ = false;
    blocks_.clear();
    size_ = stored_ = 0;
    // Nothing held may be read once the file is gone.
    detach(0);
    return ok ? this : nullptr;
}

long long FileBuffer::position() const {
    if (!is_open()) return -1;
    if (current_ < 0) return position_;
    return blocks_[static_cast<size_t>(current_)].start + static_cast<long long>(gptr() - eback());
}

std::streambuf* FileBuffer::setbuf(char* memory, std::streamsize size) {
    if (is_open()) return nullptr;
    ownMemory_.reset();
    if (memory && size > 0) {
        memory_ = memory;
        capacity_ = static_cast<size_t>(size);
    } else {
        memory_ = nullptr;
        capacity_ = 0;
    }
    return this;
}

void FileBuffer::show(int block, size_t offset) {
    Block& shown = blocks_[static_cast<size_t>(block)];
    shown.used = ++clock_;
    current_ = block;
    char* begin = data(static_cast<size_t>(block));
    // The get area ends at the position when the file may not be read, so
    // that every read asks underflow() and is refused.
    setg(begin, begin + offset, begin + (readable_ ? shown.valid : offset));
}

void FileBuffer::detach(long long position) {
    current_ = -1;
    position_ = position;
    setg(nullptr, nullptr, nullptr);
}

int FileBuffer::find(long long start) const {
    for (size_t i = 0; i < blocks_.size(); ++i)
        if (blocks_[i].start == start) return static_cast<int>(i);
    return -1;
}

void FileBuffer::moveTo(long long position) {
    if (current_ >= 0) {
        const Block& shown = blocks_[static_cast<size_t>(current_)];
        if (position >= shown.start && position <= shown.start + static_cast<long long>(shown.valid)) {
            show(current_, static_cast<size_t>(position - shown.start));
            return;
        }
    }
    const long long start = position - position % static_cast<long long>(blockSize_);
    const int block = find(start);
    if (block >= 0 && position - start <= static_cast<long long>(blocks_[static_cast<size_t>(block)].valid)) {
        show(block, static_cast<size_t>(position - start));
        return;
    }
    detach(position);
}

bool FileBuffer::complete(Block& block) {
    const long long span = std::min<long long>(static_cast<long long>(blockSize_), size_ - block.start);
    if (span <= static_cast<long long>(block.valid)) return true;
    char* begin = data(static_cast<size_t>(&block - blocks_.data()));
    const auto wanted = static_cast<size_t>(span);
    // Bytes of this span can only be pending in this block, so the file on
    // disk has the rest, up to its end there.
    block.valid += readAt(fd_, begin + block.valid, wanted - block.valid,
                          block.start + static_cast<long long>(block.valid));
    if (block.valid == wanted) return true;
    // Short of the end on disk the read failed.
    if (block.start + static_cast<long long>(block.valid) < stored_) return false;
    // Past it lies a gap a pending write left behind, which reads as zeros.
    std::memset(begin + block.valid, 0, wanted - block.valid);
    block.valid = wanted;
    return true;
}

int FileBuffer::load(long long position) {
    const long long start = position - position % static_cast<long long>(blockSize_);
    int index = find(start);
    if (index < 0) {
        // The block used longest ago makes room.
        size_t victim = 0;
        for (size_t i = 1; i < blocks_.size(); ++i)
            if (blocks_[i].used < blocks_[victim].used) victim = i;
        Block& block = blocks_[victim];
        if (!writeBlock(block)) return -1;
        if (current_ == static_cast<int>(victim)) detach(this->position());
        block = Block{};
        block.start = start;
        index = static_cast<int>(victim);
    }
    return complete(blocks_[static_cast<size_t>(index)]) ? index : -1;
}

bool FileBuffer::writeBlock(Block& block) {
    if (block.dirtyEnd <= block.dirtyBegin) return true;
    const char* begin = data(static_cast<size_t>(&block - blocks_.data()));
    if (!writeAt(fd_, begin + block.dirtyBegin, block.dirtyEnd - block.dirtyBegin,
                 block.start + static_cast<long long>(block.dirtyBegin)))
        return false;
    stored_ = std::max(stored_, block.start + static_cast<long long>(block.dirtyEnd));
    block.dirtyBegin = block.dirtyEnd = 0;
    return true;
}

bool FileBuffer::writeAll() {
    bool ok = true;
    for (Block& block : blocks_) ok = writeBlock(block) && ok;
    return ok;
}

FileBuffer::int_type FileBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!is_open() || !readable_) return traits_type::eof();
    const long long position = this->position();
    if (position >= size_) return traits_type::eof();
    const int block = load(position);
    if (block < 0) return traits_type::eof();
    show(block, static_cast<size_t>(position - blocks_[static_cast<size_t>(block)].start));
    return traits_type::to_int_type(*gptr());
}

std::streamsize FileBuffer::xsgetn(char* dst, std::streamsize count) {
    std::streamsize done = 0;
    while (done < count) {
        const std::streamsize ready = egptr() - gptr();
        if (ready > 0) {
            const std::streamsize step = std::min(ready, count - done);
            std::memcpy(dst + done, gptr(), static_cast<size_t>(step));
            setg(eback(), gptr() + step, egptr());
            done += step;
            continue;
        }
        const std::streamsize left = count - done;
        if (is_open() && readable_ && left >= static_cast<std::streamsize>(capacity_ / 4)) {
            // A large read goes straight to the caller, once the file holds
            // every pending byte; the blocks held stay as they are.
            const long long position = this->position();
            if (position >= size_ || !writeAll()) break;
            const auto wanted = static_cast<size_t>(std::min<long long>(left, size_ - position));
            const size_t got = readAt(fd_, dst + done, wanted, position);
            done += static_cast<std::streamsize>(got);
            moveTo(position + static_cast<long long>(got));
            break;
        }
        if (traits_type::eq_int_type(underflow(), traits_type::eof())) break;
    }
    return done;
}

FileBuffer::int_type FileBuffer::pbackfail(int_type c) {
    if (!is_open() || !readable_) return traits_type::eof();
    const long long position = this->position();
    if (position <= 0) return traits_type::eof();
    // As with std::filebuf, the position stays one back when no byte is there.
    moveTo(position - 1);
    if (traits_type::eq_int_type(underflow(), traits_type::eof())) return traits_type::eof();
    const int_type previous = traits_type::to_int_type(*gptr());
    if (traits_type::eq_int_type(c, traits_type::eof())) return previous;
    if (traits_type::eq_int_type(c, previous)) return c;
    // The file keeps its bytes: a different one cannot be put back.
    moveTo(position);
    return traits_type::eof();
}

std::streamsize FileBuffer::put(const char* src, std::streamsize count) {
    if (!is_open() || !writable_ || count <= 0) return 0;
    if (append_) moveTo(size_);
    std::streamsize done = 0;
    while (done < count) {
        const long long position = this->position();
        const std::streamsize left = count - done;
        if (left >= static_cast<std::streamsize>(capacity_ / 4) || !readable_) {
            // A large write goes straight to the file. The blocks it covers
            // are written first, for their bytes beside it, and then dropped.
            // A file that may not be read cannot fill the rest of a block,
            // so all its writes go this way.
            const long long end = position + left;
            bool ok = true;
            for (Block& block : blocks_) {
                if (block.start < 0 || block.start >= end ||
                    block.start + static_cast<long long>(blockSize_) <= position)
                    continue;
                ok = writeBlock(block) && ok;
                block = Block{};
            }
            detach(position);
            if (!ok || !writeAt(fd_, src + done, static_cast<size_t>(left), position)) break;
            size_ = std::max(size_, end);
            stored_ = std::max(stored_, end);
            done += left;
            moveTo(end);
            break;
        }
        const int index = load(position);
        if (index < 0) break;
        Block& block = blocks_[static_cast<size_t>(index)];
        char* begin = data(static_cast<size_t>(index));
        const auto at = static_cast<size_t>(position - block.start);
        // Writing past the end leaves a gap of zeros.
        if (at > block.valid) std::memset(begin + block.valid, 0, at - block.valid);
        const size_t step = std::min(blockSize_ - at, static_cast<size_t>(left));
        std::memcpy(begin + at, src + done, step);
        if (block.dirtyEnd <= block.dirtyBegin) {
            block.dirtyBegin = at;
            block.dirtyEnd = at + step;
        } else {
            block.dirtyBegin = std::min(block.dirtyBegin, at);
            block.dirtyEnd = std::max(block.dirtyEnd, at + step);
        }
        block.valid = std::max(block.valid, at + step);
        size_ = std::max(size_, block.start + static_cast<long long>(block.valid));
        show(index, at + step);
        done += static_cast<std::streamsize>(step);
    }
    return done;
}

FileBuffer::int_type FileBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
    const char byte = traits_type::to_char_type(c);
    return put(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize FileBuffer::xsputn(const char* src, std::streamsize count) {
    return put(src, count);
}

FileBuffer::pos_type FileBuffer::seekoff(off_type offset, std::ios_base::seekdir dir,
                                         std::ios_base::openmode) {
    const pos_type failed(off_type(-1));
    if (!is_open()) return failed;
    long long from;
    if (dir == std::ios_base::beg)
        from = 0;
    else if (dir == std::ios_base::cur)
        from = position();
    else if (dir == std::ios_base::end)
        from = size_;
    else
        return failed;
    // A question for the position moves nothing.
    if (dir == std::ios_base::cur && offset == 0) return pos_type(off_type(from));
    long long target;
    if (__builtin_add_overflow(from, static_cast<long long>(offset), &target) || target < 0) return failed;
    moveTo(target);
    return pos_type(off_type(target));
}

FileBuffer::pos_type FileBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

int FileBuffer::sync() {
    if (!is_open()) return 0;
    return writeAll() ? 0 : -1;
}

}  // namespace Korvanth::MSUTILS
