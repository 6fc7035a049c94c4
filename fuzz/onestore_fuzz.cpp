// libFuzzer target: a revision store opened from memory, every object space's
// current revision read and the properties of each of its objects decoded.
// A clean read or a std::runtime_error is the only acceptable outcome; any
// other exception, crash, sanitizer report, hang or oversized allocation is a
// finding. Keep every input that ever failed in
// tests/shared/MS/ONESTORE/fuzz-regressions.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "support/StoreWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        TestSupport::walkBytes(data, size);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
