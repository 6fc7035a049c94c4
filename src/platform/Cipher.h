#pragma once
// Block cipher of the platform crypto service: AES in CBC chaining without
// padding, the one combination the engine's ciphers ask for. OpenSSL 3 does
// the work.

#include <cstddef>

namespace Platform {

enum class CipherOperation { Encrypt, Decrypt };

enum class CipherStatus {
    Success,
    ParamError,      // key or initialisation vector of the wrong size
    AlignmentError,  // input not a whole number of 16-byte blocks
    BufferTooSmall,  // output space shorter than the input
    Failure,         // the crypto library reported an error
};

constexpr size_t kAESBlockSize = 16;

// Runs AES-CBC once over `length` bytes at `in` with a 16-, 24- or 32-byte
// key and a 16-byte initialisation vector; every call starts afresh from the
// vector. Writes `length` bytes to `out` (which must have room for
// `outCapacity` bytes) and sets `written` on success; nothing is padded or
// unpadded. Throws nothing.
CipherStatus aesCbcNoPadding(CipherOperation operation, const void* key, size_t keyLength, const void* iv,
                             const void* in, size_t length, void* out, size_t outCapacity, size_t& written);

}  // namespace Platform
