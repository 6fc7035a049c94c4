#include "shared/MS/utils/StreamChecks.h"

#include <algorithm>
#include <stdexcept>

namespace Korvanth::MSUTILS::detail {

void checkReadArguments(int offset, int count) {
    if (offset < 0 || count < 0) throw std::runtime_error("Unable to read: negative offset or count.");
}

void checkWriteArguments(const std::vector<unsigned char>* src, int offset, int count) {
    if (count == 0) return;
    const long long end = static_cast<long long>(offset) + count;
    if (offset < 0 || count < 0 || src == nullptr || end > static_cast<long long>(src->size()))
        throw std::runtime_error("Unable to write: the bytes lie outside the source.");
}

void checkBlockSize(int blockSize) {
    if (blockSize <= 0) throw std::runtime_error("Unable to copy: the block size must be positive.");
}

int readInto(std::istream& in, std::vector<unsigned char>& dst, int offset, int count) {
    checkReadArguments(offset, count);
    // Reading in bounded steps keeps a large count on a short stream from
    // allocating the whole count up front.
    constexpr size_t kStep = size_t{1} << 20;
    const size_t oldSize = dst.size();
    const size_t start = std::min(static_cast<size_t>(offset), oldSize);
    size_t total = 0;
    const size_t wanted = static_cast<size_t>(count);
    while (total < wanted) {
        const size_t step = std::min(kStep, wanted - total);
        if (dst.size() < start + total + step) dst.resize(start + total + step);
        in.read(reinterpret_cast<char*>(dst.data() + start + total), static_cast<std::streamsize>(step));
        const auto got = static_cast<size_t>(in.gcount());
        total += got;
        if (got < step) break;
    }
    dst.resize(std::max(oldSize, start + total));
    return static_cast<int>(total);
}

}  // namespace Korvanth::MSUTILS::detail
