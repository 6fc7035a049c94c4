#include "shared/MS/utils/MemoryStream.h"

#include <stdexcept>
#include <string>

#include "shared/MS/utils/StreamChecks.h"

namespace Korvanth::MSUTILS {

namespace {

constexpr auto kInOut = std::ios_base::in | std::ios_base::out | std::ios_base::binary;

std::ios_base::seekdir toSeekDir(SeekOrigin origin) {
    switch (origin) {
        case SeekOriginBegin:
            return std::ios_base::beg;
        case SeekOriginCurrent:
            return std::ios_base::cur;
        default:
            return std::ios_base::end;
    }
}

}  // namespace

MemoryStream::MemoryStream() : Stream(FileOpenModeWrite), stream_(kInOut) {}

MemoryStream::MemoryStream(const std::vector<unsigned char>& bytes, FileOpenMode mode)
    : Stream(mode), stream_(std::string(bytes.begin(), bytes.end()), kInOut | std::ios_base::ate) {}

MemoryStream::MemoryStream(const Buffer& bytes, FileOpenMode mode)
    : Stream(mode), stream_(static_cast<const std::string&>(bytes), kInOut) {}

MemoryStream::~MemoryStream() = default;

long long MemoryStream::Position() {
    if (mode_ == FileOpenModeRead) return static_cast<long long>(stream_.tellg());
    if (mode_ == FileOpenModeWrite) return static_cast<long long>(stream_.tellp());
    throw std::runtime_error("MemoryStream: unknown file open mode: " +
                             std::to_string(static_cast<unsigned>(mode_)));
}

long long MemoryStream::Length() {
    // Measured on the buffer itself, so that a stream whose read ran into
    // the end still knows how many bytes it holds.
    std::stringbuf* buffer = stream_.rdbuf();
    const auto here = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    const auto end = buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in);
    if (here != std::streampos(-1)) buffer->pubseekpos(here, std::ios_base::in);
    return static_cast<long long>(end);
}

std::shared_ptr<std::istream> MemoryStream::istream() {
    return std::make_shared<std::istream>(stream_.rdbuf());
}

std::shared_ptr<std::ostream> MemoryStream::ostream() {
    return std::make_shared<std::ostream>(stream_.rdbuf());
}

void MemoryStream::Open() {}

void MemoryStream::Close() {}

long long MemoryStream::Seek(long long offset, SeekOrigin origin) {
    if (stream_.eof()) {
        // The read side ran into the end of the data; it stands there now.
        stream_.clear();
        if (origin == SeekOriginBegin) {
            stream_.seekg(offset, std::ios_base::beg);
            return Position();
        }
        if (origin == SeekOriginCurrent) {
            stream_.seekg(offset, std::ios_base::cur);
            return Position();
        }
        if (origin != SeekOriginEnd) return Position();
    }
    if (origin == SeekOriginBegin || origin == SeekOriginCurrent || origin == SeekOriginEnd) {
        const std::ios_base::seekdir dir = toSeekDir(origin);
        // Both sides move, but only the side the mode reports may fail the
        // stream: a stream read from bytes it was built with has its write
        // side at their end, where any forward move fails, and that must not
        // stop the reading.
        std::ios_base::iostate before = stream_.rdstate();
        if (static_cast<long long>(stream_.tellg()) + offset >= 0) {
            stream_.seekg(offset, dir);
            if (mode_ == FileOpenModeWrite && stream_.fail()) stream_.clear(before);
        }
        before = stream_.rdstate();
        if (static_cast<long long>(stream_.tellp()) + offset >= 0) {
            stream_.seekp(offset, dir);
            if (mode_ == FileOpenModeRead && stream_.fail()) stream_.clear(before);
        }
    }
    return Position();
}

unsigned long long MemoryStream::Expand(unsigned long long size) {
    return stream_expand(stream_, size);
}

unsigned char MemoryStream::ReadByte() {
    return static_cast<unsigned char>(stream_.get());
}

void MemoryStream::ReadBytes(char* dst, int count) {
    detail::checkReadArguments(0, count);
    stream_.read(dst, count);
}

int MemoryStream::Read(std::vector<unsigned char>& dst, int offset, int count) {
    return detail::readInto(stream_, dst, offset, count);
}

void MemoryStream::WriteByte(unsigned char value) {
    stream_.put(static_cast<char>(value));
}

void MemoryStream::Write(const std::vector<unsigned char>* src, int offset, int count) {
    detail::checkWriteArguments(src, offset, count);
    if (count == 0) return;
    stream_.write(reinterpret_cast<const char*>(src->data() + offset), count);
}

void MemoryStream::Flush() {
    stream_.flush();
}

void MemoryStream::CopyTo(Stream& dst, int blockSize) {
    detail::checkBlockSize(blockSize);
    std::vector<unsigned char> block(static_cast<size_t>(blockSize));
    for (;;) {
        stream_.read(reinterpret_cast<char*>(block.data()), blockSize);
        const auto got = static_cast<int>(stream_.gcount());
        if (got > 0) dst.Write(&block, 0, got);
        if (got < blockSize) break;
    }
}

void MemoryStream::ToArray(std::vector<unsigned char>& out) {
    const std::string bytes = stream_.str();
    out.assign(bytes.begin(), bytes.end());
}

void MemoryStream::GetBuffer(std::vector<unsigned char>& out) {
    const long long length = Length();
    size_t capacity = 256;
    while (static_cast<long long>(capacity) < length) capacity <<= 1;
    out.reserve(capacity);
    ToArray(out);
}

Buffer MemoryStream::buffer() const {
    return Buffer(stream_.str());
}

}  // namespace Korvanth::MSUTILS
