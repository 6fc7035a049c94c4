#pragma once
// Korvanth::Stream: the abstract byte stream every file and wire format of the
// engine is read and written through, with the little-endian writers and the
// helpers on standard streams.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <vector>

namespace Korvanth {

// Standard open-mode bits, plus 0x400: make the file afresh before opening.
enum FileOpenMode : unsigned int {
    FileOpenModeNone = 0,
    FileOpenModeAppend = 0x01,
    FileOpenModeAtEnd = 0x02,
    FileOpenModeBinary = 0x04,
    FileOpenModeRead = 0x08,
    FileOpenModeWrite = 0x10,
    FileOpenModeTruncate = 0x20,
    FileOpenModeCreate = 0x400,
};
inline FileOpenMode operator|(FileOpenMode a, FileOpenMode b) {
    return static_cast<FileOpenMode>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
inline FileOpenMode operator&(FileOpenMode a, FileOpenMode b) {
    return static_cast<FileOpenMode>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}

enum SeekOrigin : int { SeekOriginBegin = 0, SeekOriginCurrent = 1, SeekOriginEnd = 2 };

// Brings the bytes of a large file into memory a block at a time, as readers
// first reach them, instead of all at once on open: a file of many old
// versions costs the reading of the parts that are looked at. A block once
// fetched stays where it is until the bytes are let go of. Blocks are small
// (the parts a reader needs of a long history lie scattered, a few hundred
// bytes here and there); the fetcher reads ahead where reading goes on.
class InPlaceFetcher {
public:
    static constexpr unsigned kBlockShift = 12;
    static constexpr size_t kBlockSize = size_t{1} << kBlockShift;

    virtual ~InPlaceFetcher() = default;

    // Makes the `count` bytes at `at` readable where they are not yet; false
    // when the file no longer holds them (it was cut short since). Objects
    // read their properties late, from whichever thread asks, so several
    // threads may read through one fetcher at once.
    bool fetch(size_t at, size_t count) {
        // Readers go on where they were: most reads fall in one of the two
        // runs of fetched blocks the last ones met (a list's nodes in one
        // place, the data they name in another). A run is published whole,
        // after its bytes: whoever sees it sees them.
        if (within(ready_[0].load(std::memory_order_acquire), at, count) ||
            within(ready_[1].load(std::memory_order_acquire), at, count))
            return true;
        return fetchSlow(at, count);
    }

protected:
    // Fetches every block of first..last not held yet and marks it held.
    // Called with the fetcher's lock held.
    virtual bool fetchBlocks(size_t first, size_t last) = 0;
    // One flag per block, sized once before any reading. A flag is set (under
    // the lock) only once its block's bytes are in place, and never cleared:
    // a reader that sees it set reads the block without taking the lock.
    bool isHeld(size_t block) const {
        return std::atomic_ref<unsigned char>(const_cast<unsigned char&>(held_[block]))
                   .load(std::memory_order_acquire) != 0;
    }
    void markHeld(size_t from, size_t to) {
        for (size_t block = from; block < to; ++block)
            std::atomic_ref<unsigned char>(held_[block]).store(1, std::memory_order_release);
    }
    std::vector<unsigned char> held_;

private:
    bool fetchSlow(size_t at, size_t count);

    std::mutex lock_;
    static bool within(uint64_t run, size_t at, size_t count) {
        const size_t from = static_cast<size_t>(run >> 32) << kBlockShift;
        const size_t to = static_cast<size_t>(run & 0xFFFFFFFFu) << kBlockShift;
        return at >= from && at <= to && count <= to - at;
    }

    // The runs of fetched blocks the last two slow fetches met, the latest
    // first: first block in the high half, one past its last in the low half.
    std::atomic<uint64_t> ready_[2] = {0, 0};
};

// The bytes of a stream that holds all of them in memory at once, with the
// stream's read position: readers decode fields where they lie instead of
// asking the stream for each one. The position may lie past the end (a seek
// may go there); whoever reads checks `remaining()` first, then, for bytes
// it reads where they lie, `readable()`.
struct InPlaceBytes {
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    // Set when the bytes come in as they are first read: they lie at `data`
    // only once fetched.
    InPlaceFetcher* fetcher = nullptr;
    size_t remaining() const { return position < size ? size - position : 0; }
    // Whether the `count` bytes at `at`, which lie within `size`, can be read
    // where they lie (fetching them first where need be). When they cannot,
    // the file lost them since it was opened: the reader reports them
    // missing as it does bytes past the end.
    bool readable(size_t at, size_t count) const { return !fetcher || fetcher->fetch(at, count); }
    // Whether the `count` bytes at `at` lie within `size` and can be read
    // where they lie.
    bool holds(uint64_t at, uint64_t count) const {
        return at <= size && count <= size - at &&
               readable(static_cast<size_t>(at), static_cast<size_t>(count));
    }
};

class Stream {
public:
    using Ptr = std::shared_ptr<Stream>;

    explicit Stream(FileOpenMode mode = FileOpenModeNone) : mode_(mode) {}
    virtual ~Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    virtual long long Position() = 0;
    virtual long long Length() = 0;
    virtual std::shared_ptr<std::istream> istream() = 0;
    virtual std::shared_ptr<std::ostream> ostream() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    // Returns the new position.
    virtual long long Seek(long long offset, SeekOrigin origin) = 0;
    // Grows the stream with zero bytes to `size` bytes; returns the new write position.
    virtual unsigned long long Expand(unsigned long long size) = 0;
    // At the end of the data the value is undefined; the stream's state tells.
    virtual unsigned char ReadByte() = 0;
    virtual void ReadBytes(char* dst, int count) = 0;
    // Reads up to `count` bytes into `dst` from index min(offset, dst.size())
    // on, growing `dst` as needed; returns how many were read. A negative
    // offset or count is refused with std::runtime_error.
    virtual int Read(std::vector<unsigned char>& dst, int offset, int count) = 0;
    virtual void WriteByte(unsigned char value) = 0;
    // Writes src[offset, offset + count).
    virtual void Write(const std::vector<unsigned char>* src, int offset, int count) = 0;
    virtual void Flush() = 0;
    virtual void CopyTo(Stream& dst) { CopyTo(dst, 32768); }
    // `blockSize` must be positive.
    virtual void CopyTo(Stream& dst, int blockSize) = 0;

    // The stream's bytes when it holds them all in memory and is good for
    // reading; null otherwise. Moving the position moves the stream.
    virtual InPlaceBytes* inPlace() { return nullptr; }

    FileOpenMode mode() const { return mode_; }

protected:
    FileOpenMode mode_;
};

// Every writer of the engine's file and wire formats emits its integers
// through these; they write at the current position and move it on.
void writeUInt16LE(Stream& stream, uint16_t value);
void writeUInt32LE(Stream& stream, uint32_t value);
void writeUInt64LE(Stream& stream, uint64_t value);

// Grows `out` with zero bytes to `size` bytes and returns the new write
// position (all ones when the write failed). Asking for the present length
// changes nothing and returns it; asking for less, or a stream that is not
// good, throws.
unsigned long long stream_expand(std::ostream& out, unsigned long long size);
// Length of `in`; leaves `in` at its beginning.
std::streampos size(std::istream& in);
// Copy from `in`'s read position to its end, or at most `count` bytes of it.
// Copying no byte at all marks `out` failed, as any stream-buffer insertion does.
void copy(std::istream& in, std::ostream& out);
void copy(std::shared_ptr<std::istream> in, std::shared_ptr<std::ostream> out);
void copy(std::istream& in, std::ostream& out, long count);
void copy(std::shared_ptr<std::istream> in, std::shared_ptr<std::ostream> out, long count);

}  // namespace Korvanth
