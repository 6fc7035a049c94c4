#pragma once
// Korvanth::Stream: the abstract byte stream every file and wire format of the
// engine is read and written through, with the little-endian writers and the
// helpers on standard streams.

#include <cstddef>
#include <cstdint>
#include <ios>
#include <iosfwd>
#include <memory>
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

// The bytes of a stream that holds all of them in memory at once, with the
// stream's read position: readers decode fields where they lie instead of
// asking the stream for each one. The position may lie past the end (a seek
// may go there); whoever reads checks `remaining()` first.
struct InPlaceBytes {
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    size_t remaining() const { return position < size ? size - position : 0; }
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
