#include "platform/Random.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "platform/OpenSsl.h"

namespace Platform {

void randomBytes(void* out, size_t count) {
    auto* p = static_cast<unsigned char*>(out);
    const detail::OpenSslCalls& calls = detail::openSsl();
    // RAND_bytes takes an int count.
    while (count > 0) {
        const size_t chunk = std::min<size_t>(count, INT_MAX);
        if (calls.randBytes(p, static_cast<int>(chunk)) != 1)
            throw std::runtime_error("Secure random generator failed");
        p += chunk;
        count -= chunk;
    }
}

}  // namespace Platform
