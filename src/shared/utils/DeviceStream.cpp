#include "shared/utils/DeviceStream.h"

#include <algorithm>

namespace Korvanth {

ByteStreamFragmentSource::ByteStreamFragmentSource(std::shared_ptr<std::istream> stream, std::streampos start,
                                                   long length)
    : owner_(std::move(stream)), stream_(owner_.get()), position_(0), start_(start), length_(length) {}

ByteStreamFragmentSource::ByteStreamFragmentSource(std::istream& stream, std::streampos start, long length)
    : stream_(&stream), position_(0), start_(start), length_(length) {}

long ByteStreamFragmentSource::read(char* dst, long count) {
    const long long position = static_cast<long long>(std::streamoff(position_));
    // A position before the fragment would read the bytes in front of it
    // (and more than the fragment holds): nothing is there to read.
    if (stream_ == nullptr || count <= 0 || position < 0 || position >= length_) return 0;
    const long long wanted = std::min<long long>(count, length_ - position);

    std::istream& in = *stream_;
    const std::streampos target = start_ + std::streamoff(position);
    const std::streampos current = in.tellg();
    // A failed underlying stream has no position to read from.
    if (current == std::streampos(-1)) return 0;

    std::streamsize got = 0;
    if (current != target) {
        in.seekg(target);
        if (in) {
            in.read(dst, static_cast<std::streamsize>(wanted));
            got = in.gcount();
        }
        // Put the stream back where its owner left it, as it was before.
        in.clear();
        in.seekg(current);
    } else {
        in.read(dst, static_cast<std::streamsize>(wanted));
        got = in.gcount();
    }
    position_ += std::streamoff(got);
    return static_cast<long>(got);
}

std::streampos ByteStreamFragmentSource::seek(long offset, std::ios_base::seekdir dir) {
    if (dir == std::ios_base::beg) {
        position_ = std::streampos(offset);
    } else if (dir == std::ios_base::cur) {
        position_ += std::streamoff(offset);
    } else if (dir == std::ios_base::end) {
        position_ = std::streampos(static_cast<std::streamoff>(length_ + offset));
    }
    return position_;
}

}  // namespace Korvanth
