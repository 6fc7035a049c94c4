#pragma once
// A bounds-checked cursor over the bytes of a store held in memory: fixed
// fields are decoded where they lie, with one comparison per field instead of
// a trip through a stream. Reading past the end throws DamagedFileError with
// the caller's message and moves nothing.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

inline uint16_t loadU16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t loadU32(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline uint64_t loadU64(const unsigned char* p) {
    return uint64_t{loadU32(p)} | uint64_t{loadU32(p + 4)} << 32;
}

class ByteCursor {
public:
    explicit ByteCursor(InPlaceBytes& bytes) : bytes_(bytes) {}

    size_t position() const { return bytes_.position; }
    size_t size() const { return bytes_.size; }
    size_t remaining() const { return bytes_.remaining(); }

    // The next `count` bytes; the position moves past them.
    const unsigned char* take(size_t count, const char* what) {
        if (count > bytes_.remaining() || !bytes_.readable(bytes_.position, count))
            throw DamagedFileError(what);
        const unsigned char* at = bytes_.data + bytes_.position;
        bytes_.position += count;
        return at;
    }
    void read(void* dst, size_t count, const char* what) {
        if (count) std::memcpy(dst, take(count, what), count);
    }
    uint8_t u8(const char* what) { return *take(1, what); }
    uint16_t u16(const char* what) { return loadU16(take(2, what)); }
    uint32_t u32(const char* what) { return loadU32(take(4, what)); }
    uint64_t u64(const char* what) { return loadU64(take(8, what)); }

private:
    InPlaceBytes& bytes_;
};

}  // namespace Korvanth::MSONESTORE
