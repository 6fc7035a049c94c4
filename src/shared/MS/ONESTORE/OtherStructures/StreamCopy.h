#pragma once
// Internal to the property block code: byte-for-byte copies between streams.

#include <cstdint>

namespace Korvanth {
class Stream;
}

namespace Korvanth::MSONESTORE {

// Copies the next n bytes of src to dst in bounded blocks. Throws
// std::runtime_error when src ends first.
void stream_copy_bytes(Stream& src, Stream& dst, uint64_t n);

}  // namespace Korvanth::MSONESTORE
