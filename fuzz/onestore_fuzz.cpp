// libFuzzer target: a revision store read from memory by the engine's store
// reader, every object space's current revision read and the properties of
// each of its objects decoded. The reader turns every error of the
// std::runtime_error family into a failure of its report; anything that
// escapes it (another exception, a crash, a sanitizer report, a hang or an
// oversized allocation) is a finding. Keep every input that ever failed in
// tests/shared/MS/ONESTORE/fuzz-regressions.

#include <cstddef>
#include <cstdint>

#include "shared/MS/ONESTORE/Utils/StoreReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto contents = Korvanth::MSONESTORE::StoreReader().readInPlace(data, size);
    (void)contents;
    return 0;
}
