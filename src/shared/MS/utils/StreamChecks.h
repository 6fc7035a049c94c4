#pragma once
// Argument checks and the chunked read shared by the engine's streams.

#include <istream>
#include <vector>

namespace Korvanth::MSUTILS::detail {

// Throws when `offset` or `count` is negative.
void checkReadArguments(int offset, int count);
// Throws unless src[offset, offset + count) lies inside `src`.
void checkWriteArguments(const std::vector<unsigned char>* src, int offset, int count);
// Throws when `blockSize` is not positive (a zero block would never end).
void checkBlockSize(int blockSize);

// Reads up to `count` bytes of `in` into `dst` from index
// min(offset, dst.size()) on; `dst` grows to hold them and never shrinks.
// Memory grows with the bytes actually read, not with `count`.
int readInto(std::istream& in, std::vector<unsigned char>& dst, int offset, int count);

}  // namespace Korvanth::MSUTILS::detail
