#pragma once
// Reading a byte source through std::istream, and a source that shows a
// window of another stream as if it were a whole stream. Files embedded in a
// store are handed out this way, without copying their bytes out first.

#include <cstddef>
#include <istream>
#include <memory>
#include <streambuf>
#include <type_traits>
#include <utility>

namespace Korvanth {

// Reads `length` bytes of another input stream from `start` on, and
// nothing outside them. The underlying stream is either kept alive through a shared
// pointer or, when given by reference, kept alive by the caller.
class ByteStreamFragmentSource {
public:
    ByteStreamFragmentSource(std::shared_ptr<std::istream> stream, std::streampos start, long length);
    ByteStreamFragmentSource(std::istream& stream, std::streampos start, long length);
    ByteStreamFragmentSource(const ByteStreamFragmentSource&) = default;
    ByteStreamFragmentSource& operator=(const ByteStreamFragmentSource&) = default;

    // Up to `count` bytes from the current position; 0 at the end of the
    // fragment. When the underlying stream stands elsewhere it is moved
    // there and back again around the read.
    long read(char* dst, long count);
    // New position within the fragment. Positions are not held to the
    // fragment: one outside it reads nothing.
    std::streampos seek(long offset, std::ios_base::seekdir dir);

    std::streampos position() const { return position_; }
    long long length() const { return length_; }

private:
    std::shared_ptr<std::istream> owner_;
    std::istream* stream_;
    std::streampos position_;
    std::streampos start_;
    long long length_;
};

// Stream buffer that reads `Source` through a buffer of `BufferSize` bytes.
// `Source` offers `read(char*, long)` (below 1 is the end) and
// `seek(long, std::ios_base::seekdir)`.
template <class Source, std::size_t BufferSize = 4096>
class DeviceStreamBuf : public std::streambuf {
public:
    // The arguments build the source in place.
    template <class... Args>
    explicit DeviceStreamBuf(std::in_place_t, Args&&... args) : source_(std::forward<Args>(args)...) {
        setg(buffer_, buffer_, buffer_);
    }
    template <class First, class... Rest>
    requires(
        !std::is_same_v<std::remove_cvref_t<First>, DeviceStreamBuf> &&
        !std::is_same_v<std::remove_cvref_t<First>, std::in_place_t>) explicit DeviceStreamBuf(First&& first,
                                                                                               Rest&&... rest)
        : DeviceStreamBuf(std::in_place, std::forward<First>(first), std::forward<Rest>(rest)...) {}

    DeviceStreamBuf(const DeviceStreamBuf&) = delete;
    DeviceStreamBuf& operator=(const DeviceStreamBuf&) = delete;

    Source& source() { return source_; }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        const long got = source_.read(buffer_, static_cast<long>(BufferSize));
        if (got < 1) {
            setg(buffer_, buffer_, buffer_);
            return traits_type::eof();
        }
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(*gptr());
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        // The source stands after the buffered bytes; a relative seek counts
        // from what the reader has actually consumed.
        if (dir == std::ios_base::cur) offset -= static_cast<off_type>(egptr() - gptr());
        setg(buffer_, buffer_, buffer_);
        return pos_type(source_.seek(static_cast<long>(offset), dir));
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    Source source_;
    char buffer_[BufferSize];
};

// Input stream over a `DeviceStreamBuf` of its own.
template <class Source, std::size_t BufferSize = 4096>
class DeviceStream : public std::istream {
public:
    template <class... Args>
    explicit DeviceStream(Args&&... args) : std::istream(nullptr), buffer_(std::forward<Args>(args)...) {
        rdbuf(&buffer_);
    }

    DeviceStreamBuf<Source, BufferSize>& buffer() { return buffer_; }

private:
    DeviceStreamBuf<Source, BufferSize> buffer_;
};

}  // namespace Korvanth
