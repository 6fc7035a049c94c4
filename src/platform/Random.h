#pragma once
// Cryptographically secure random bytes.

#include <cstddef>

namespace Platform {

// Fills `count` bytes at `out` from OpenSSL's CSPRNG. Throws
// std::runtime_error when the generator fails; there is deliberately no
// weaker fallback, since these bytes become salts and keys.
void randomBytes(void* out, size_t count);

}  // namespace Platform
