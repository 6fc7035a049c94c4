// RIPEMD-128: the 128-bit member of the RIPEMD family, two parallel lines of
// four rounds over an MD4-style padded message.

#include <cstdint>
#include <cstring>

#include "platform/OwnDigests.h"

namespace Platform::detail {
namespace {

// clang-format off
// Message word used at each of the 64 steps, and the rotation of each step,
// for the left and the right line.
constexpr uint8_t kLeftWord[64] = {
     0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14, 15,
     7,  4, 13,  1, 10,  6, 15,  3, 12,  0,  9,  5,  2, 14, 11,  8,
     3, 10, 14,  4,  9, 15,  8,  1,  2,  7,  0,  6, 13, 11,  5, 12,
     1,  9, 11, 10,  0,  8, 12,  4, 13,  3,  7, 15, 14,  5,  6,  2,
};
constexpr uint8_t kRightWord[64] = {
     5, 14,  7,  0,  9,  2, 11,  4, 13,  6, 15,  8,  1, 10,  3, 12,
     6, 11,  3,  7,  0, 13,  5, 10, 14, 15,  8, 12,  4,  9,  1,  2,
    15,  5,  1,  3,  7, 14,  6,  9, 11,  8, 12,  2, 10,  0,  4, 13,
     8,  6,  4,  1,  3, 11, 15,  0,  5, 12,  2, 13,  9,  7, 10, 14,
};
constexpr uint8_t kLeftShift[64] = {
    11, 14, 15, 12,  5,  8,  7,  9, 11, 13, 14, 15,  6,  7,  9,  8,
     7,  6,  8, 13, 11,  9,  7, 15,  7, 12, 15,  9, 11,  7, 13, 12,
    11, 13,  6,  7, 14,  9, 13, 15, 14,  8, 13,  6,  5, 12,  7,  5,
    11, 12, 14, 15, 14, 15,  9,  8,  9, 14,  5,  6,  8,  6,  5, 12,
};
constexpr uint8_t kRightShift[64] = {
     8,  9,  9, 11, 13, 15, 15,  5,  7,  7,  8, 11, 14, 14, 12,  6,
     9, 13, 15,  7, 12,  8,  9, 11,  7,  7, 12,  7,  6, 15, 13, 11,
     9,  7, 15, 11,  8,  6,  6, 14, 12, 13,  5, 14, 13, 13,  7,  5,
    15,  5,  8, 11, 14, 14,  6, 14,  6,  9, 12,  9, 12,  5, 15,  8,
};
constexpr uint32_t kLeftConst[4] = {0x00000000u, 0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu};
constexpr uint32_t kRightConst[4] = {0x50A28BE6u, 0x5C4DD124u, 0x6D703EF3u, 0x00000000u};

// clang-format on

inline uint32_t rotl(uint32_t x, unsigned n) {
    return (x << n) | (x >> (32 - n));
}

// The four Boolean functions; the right line uses them in reverse order.
inline uint32_t f(int round, uint32_t x, uint32_t y, uint32_t z) {
    switch (round) {
        case 0:
            return x ^ y ^ z;
        case 1:
            return (x & y) | (~x & z);
        case 2:
            return (x | ~y) ^ z;
        default:
            return (x & z) | (y & ~z);
    }
}

inline uint32_t loadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void compress(uint32_t h[4], const uint8_t* block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = loadLE32(block + 4 * i);

    uint32_t al = h[0], bl = h[1], cl = h[2], dl = h[3];
    uint32_t ar = h[0], br = h[1], cr = h[2], dr = h[3];
    for (int j = 0; j < 64; ++j) {
        const int round = j / 16;
        uint32_t t = rotl(al + f(round, bl, cl, dl) + x[kLeftWord[j]] + kLeftConst[round], kLeftShift[j]);
        al = dl;
        dl = cl;
        cl = bl;
        bl = t;
        t = rotl(ar + f(3 - round, br, cr, dr) + x[kRightWord[j]] + kRightConst[round], kRightShift[j]);
        ar = dr;
        dr = cr;
        cr = br;
        br = t;
    }
    const uint32_t t = h[1] + cl + dr;
    h[1] = h[2] + dl + ar;
    h[2] = h[3] + al + br;
    h[3] = h[0] + bl + cr;
    h[0] = t;
}

}  // namespace

void ripemd128(const unsigned char* data, size_t size, unsigned char out[16]) {
    uint32_t h[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
    const size_t whole = size - size % 64;
    for (size_t i = 0; i < whole; i += 64) compress(h, data + i);

    // MD4-style padding: 0x80, zeros, then the bit length little-endian.
    uint8_t tail[128] = {};
    const size_t rest = size - whole;
    if (rest > 0) std::memcpy(tail, data + whole, rest);
    tail[rest] = 0x80;
    const size_t tailSize = rest < 56 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(size) * 8;
    for (int i = 0; i < 8; ++i) tail[tailSize - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
    for (size_t i = 0; i < tailSize; i += 64) compress(h, tail + i);

    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<uint8_t>(h[i] >> (8 * k));
}

}  // namespace Platform::detail
