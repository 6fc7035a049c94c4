#pragma once
// Korvanth::Stream: the abstract byte stream every file and wire format of the
// engine is read and written through, with the little-endian writers and the
// helpers on standard streams.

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

enum SeekOrigin : int { SeekOriginBegin = 0, SeekOriginCurrent = 1, SeekOriginEnd = 2 };

class Stream {
public:
    explicit Stream(FileOpenMode mode = FileOpenModeNone) : mode_(mode) {}
    virtual ~Stream() = default;

    virtual long long Position() = 0;
    virtual long long Length() = 0;
    virtual std::shared_ptr<std::istream> istream() = 0;
    virtual std::shared_ptr<std::ostream> ostream() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual long long Seek(long long offset, SeekOrigin origin) = 0;
    virtual unsigned long long Expand(unsigned long long size) = 0;
    virtual unsigned char ReadByte() = 0;
    virtual void ReadBytes(char* dst, int count) = 0;
    virtual int Read(std::vector<unsigned char>& dst, int offset, int count) = 0;
    virtual void WriteByte(unsigned char value) = 0;
    virtual void Write(const std::vector<unsigned char>* src, int offset, int count) = 0;
    virtual void Flush() = 0;
    virtual void CopyTo(Stream& dst) { CopyTo(dst, 32768); }
    virtual void CopyTo(Stream& dst, int blockSize) = 0;

    FileOpenMode mode() const { return mode_; }

protected:
    FileOpenMode mode_;
};

void writeUInt16LE(Stream& stream, uint16_t value);
void writeUInt32LE(Stream& stream, uint32_t value);
void writeUInt64LE(Stream& stream, uint64_t value);

// Grows `out` with zero bytes to `size` bytes; throws when it already has them.
unsigned long long stream_expand(std::ostream& out, unsigned long long size);
// Length of `in`; leaves `in` at its beginning.
std::streampos size(std::istream& in);
void copy(std::istream& in, std::ostream& out);
void copy(std::shared_ptr<std::istream> in, std::shared_ptr<std::ostream> out);
void copy(std::istream& in, std::ostream& out, long count);
void copy(std::shared_ptr<std::istream> in, std::shared_ptr<std::ostream> out, long count);

}  // namespace Korvanth
