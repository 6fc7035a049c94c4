#pragma once
// Digests that OpenSSL 3 does not provide here, written from their public
// descriptions: MD2 (RFC 1319) and RIPEMD-128 (Dobbertin, Bosselaers and
// Preneel; ISO/IEC 10118-3).

#include <cstddef>

namespace Platform::detail {

// Writes the 16-byte digest of `size` bytes at `data` to `out`.
void md2(const unsigned char* data, size_t size, unsigned char out[16]);
void ripemd128(const unsigned char* data, size_t size, unsigned char out[16]);

}  // namespace Platform::detail
