#pragma once
// Message digests for the engine's byte buffers. OpenSSL 3 computes most of
// them; MD2 and RIPEMD-128, which OpenSSL does not offer here, are our own.

#include <cstddef>
#include <vector>

namespace Platform {

enum class DigestAlgorithm {
    MD2,
    MD4,
    MD5,
    SHA1,
    SHA224,
    SHA256,
    SHA384,
    SHA512,
    RIPEMD128,
    RIPEMD160,
    Whirlpool,
};

// Number of bytes the algorithm's digest has.
size_t digestSize(DigestAlgorithm algorithm);

// The raw digest of `size` bytes at `data`. Throws std::runtime_error when the
// crypto library cannot provide the algorithm (e.g. its legacy provider is
// missing): a wrong or empty digest would silently break key derivation.
std::vector<unsigned char> digest(DigestAlgorithm algorithm, const void* data, size_t size);

}  // namespace Platform
