// MD2 as RFC 1319 describes it. MD2 is long broken; it exists here only
// because protected sections may name it as their hash algorithm.

#include <cstdint>
#include <cstring>

#include "platform/OwnDigests.h"

namespace Platform::detail {
namespace {

// clang-format off
// The substitution permutation of 0..255 built from the digits of pi.
constexpr uint8_t kPiSubst[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,
    98,  167, 5,   243, 192, 199, 115, 140, 152, 147, 43,  217, 188, 76,  130, 202,
    30,  155, 87,  60,  253, 212, 224, 22,  103, 66,  111, 24,  138, 23,  229, 18,
    190, 78,  196, 214, 218, 158, 222, 73,  160, 251, 245, 142, 187, 47,  238, 122,
    169, 104, 121, 145, 21,  178, 7,   63,  148, 194, 16,  137, 11,  34,  95,  33,
    128, 127, 93,  154, 90,  144, 50,  39,  53,  62,  204, 231, 191, 247, 151, 3,
    255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,  170, 198,
    79,  184, 56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241,
    69,  157, 112, 89,  100, 113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,
    27,  96,  37,  173, 174, 176, 185, 246, 28,  70,  97,  105, 52,  64,  126, 15,
    85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249, 206, 186, 197, 234, 38,
    44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129, 77,  82,
    106, 220, 55,  200, 108, 193, 171, 250, 36,  225, 123, 8,   12,  189, 177, 74,
    120, 136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254, 59,  0,   29,  57,
    242, 239, 183, 14,  102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,
    49,  68,  80,  180, 143, 237, 31,  26,  219, 153, 141, 51,  159, 17,  131, 20,
};

// clang-format on

struct Md2State {
    uint8_t x[48] = {};
    uint8_t checksum[16] = {};
    uint8_t last = 0;  // L of the checksum loop

    void block(const uint8_t* m, bool updateChecksum) {
        if (updateChecksum) {
            // The checksum byte is XORed with the substitution, as the
            // reference code (and the RFC's errata) have it.
            for (int j = 0; j < 16; ++j) {
                checksum[j] ^= kPiSubst[m[j] ^ last];
                last = checksum[j];
            }
        }
        for (int j = 0; j < 16; ++j) {
            x[16 + j] = m[j];
            x[32 + j] = static_cast<uint8_t>(x[16 + j] ^ x[j]);
        }
        uint8_t t = 0;
        for (int round = 0; round < 18; ++round) {
            for (int k = 0; k < 48; ++k) {
                x[k] ^= kPiSubst[t];
                t = x[k];
            }
            t = static_cast<uint8_t>(t + round);
        }
    }
};

}  // namespace

void md2(const unsigned char* data, size_t size, unsigned char out[16]) {
    Md2State state;
    size_t whole = size - size % 16;
    for (size_t i = 0; i < whole; i += 16) state.block(data + i, true);

    // Padding: n bytes of value n, 1 <= n <= 16, always present.
    uint8_t last[16];
    const size_t rest = size - whole;
    const uint8_t pad = static_cast<uint8_t>(16 - rest);
    if (rest > 0) std::memcpy(last, data + whole, rest);
    std::memset(last + rest, pad, pad);
    state.block(last, true);

    uint8_t checksum[16];
    std::memcpy(checksum, state.checksum, 16);
    state.block(checksum, false);
    std::memcpy(out, state.x, 16);
}

}  // namespace Platform::detail
