#pragma once
// Korvanth::MSUTILS::MemoryStream: a byte stream held in memory, used to
// assemble and parse object data, property sets and packets. It keeps a read
// position and a separate write position.

#include <sstream>
#include <vector>

#include "shared/utils/Buffer.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSUTILS {

class MemoryStream : public Stream {
public:
    using Ptr = std::shared_ptr<MemoryStream>;

    // Empty, mode write.
    MemoryStream();
    // Reads from the first byte; writes append after the last.
    MemoryStream(const std::vector<unsigned char>& bytes, FileOpenMode mode);
    // Reads and writes from the first byte, so writing overwrites.
    MemoryStream(const Buffer& bytes, FileOpenMode mode);
    ~MemoryStream() override;

    // With mode read the read position, with mode write the write position
    // (-1 while the stream is failed); any other mode throws.
    long long Position() override;
    long long Length() override;
    // New wrappers over the same bytes and positions; this stream must
    // outlive them.
    std::shared_ptr<std::istream> istream() override;
    std::shared_ptr<std::ostream> ostream() override;
    void Open() override;
    void Close() override;
    long long Seek(long long offset, SeekOrigin origin) override;
    unsigned long long Expand(unsigned long long size) override;
    unsigned char ReadByte() override;
    void ReadBytes(char* dst, int count) override;
    int Read(std::vector<unsigned char>& dst, int offset, int count) override;
    void WriteByte(unsigned char value) override;
    void Write(const std::vector<unsigned char>* src, int offset, int count) override;
    void Flush() override;
    using Stream::CopyTo;
    // From the read position to the end; `dst` is not flushed.
    void CopyTo(Stream& dst, int blockSize) override;

    // All bytes of the stream, whatever the positions.
    virtual void ToArray(std::vector<unsigned char>& out);
    // As ToArray, with `out` first reserving the smallest power of two that
    // is at least 256 and at least Length().
    virtual void GetBuffer(std::vector<unsigned char>& out);

    Buffer buffer() const;

protected:
    std::stringstream stream_;
};

}  // namespace Korvanth::MSUTILS
