#include "shared/MS/ONESTORE/OtherStructures/StreamCopy.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

void stream_copy_bytes(Stream& src, Stream& dst, uint64_t n) {
    constexpr uint64_t kBlock = 1 << 16;
    std::vector<unsigned char> block;
    while (n > 0) {
        const int want = static_cast<int>(std::min(n, kBlock));
        block.clear();
        if (src.Read(block, 0, want) != want || block.size() != static_cast<size_t>(want))
            throw DamagedFileError("Stored data runs past the end of the stream");
        dst.Write(&block, 0, want);
        n -= static_cast<uint64_t>(want);
    }
}

}  // namespace Korvanth::MSONESTORE
