#include "shared/utils/Stream.h"

#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "shared/utils/BitConverter.h"
#include "shared/utils/DeviceStream.h"
#include "shared/utils/Log.h"

namespace Korvanth {

bool InPlaceFetcher::fetchSlow(size_t at, size_t count) {
    if (count == 0) return true;
    const size_t first = at >> kBlockShift;
    const size_t last = (at + count - 1) >> kBlockShift;
    if (last >= held_.size() || last < first) return false;
    // Readers mostly come back to blocks fetched before, elsewhere in the
    // file than the last run they met: those need no lock.
    size_t block = first;
    while (block <= last && isHeld(block)) ++block;
    if (block <= last) {
        std::lock_guard<std::mutex> guard(lock_);
        while (block <= last && isHeld(block)) ++block;
        if (block <= last && !fetchBlocks(first, last)) return false;
    }
    // The run of fetched blocks around them, within a fetch's reach, for
    // the readers that go on from here. Block numbers fit in half the word:
    // files held in memory are far smaller than 2^44 bytes.
    static constexpr size_t kReach = 64;
    size_t low = first, high = last;
    while (low > 0 && first - low < kReach && isHeld(low - 1)) --low;
    while (high + 1 < held_.size() && high - last < kReach && isHeld(high + 1)) ++high;
    const uint64_t run = (static_cast<uint64_t>(low) << 32) | static_cast<uint64_t>(high + 1);
    // Threads that publish at once may lose one of the runs: a later read
    // there only takes this way again.
    const uint64_t previous = ready_[0].load(std::memory_order_acquire);
    if (previous != run) ready_[1].store(previous, std::memory_order_release);
    ready_[0].store(run, std::memory_order_release);
    return true;
}

namespace {

template <class T>
void writeLE(Stream& stream, const T& value) {
    std::vector<unsigned char> bytes;
    BitConverter::GetBytes(&bytes, value);
    stream.Write(&bytes, 0, static_cast<int>(bytes.size()));
}

}  // namespace

void writeUInt16LE(Stream& stream, uint16_t value) {
    writeLE(stream, static_cast<unsigned short>(value));
}
void writeUInt32LE(Stream& stream, uint32_t value) {
    writeLE(stream, static_cast<unsigned int>(value));
}
void writeUInt64LE(Stream& stream, uint64_t value) {
    writeLE(stream, static_cast<unsigned long long>(value));
}

unsigned long long stream_expand(std::ostream& out, unsigned long long size) {
    out.seekp(0, std::ios_base::end);
    const std::streampos end = out.tellp();
    if (out.good() && end != std::streampos(-1)) {
        const auto length = static_cast<unsigned long long>(std::streamoff(end));
        // Growing to the present length has nothing to do; treating it as a
        // second expansion of the same file would stop a caller that merely
        // makes sure the file is long enough.
        if (size == length) return length;
        if (size > length) {
            const std::string zeros(size - length, '\0');
            out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
            if (!out) return ~0ULL;
            return static_cast<unsigned long long>(std::streamoff(out.tellp()));
        }
    }
    KLOG("utils_osx", 1) << "--------------- File already has been expanded -------------" << EndL;
    throw std::runtime_error("Error occured. Please restart the app to avoid data loss.");
}

std::streampos size(std::istream& in) {
    in.seekg(0, std::ios_base::end);
    const std::streampos length = in.tellg();
    in.seekg(0, std::ios_base::beg);
    return length;
}

void copy(std::istream& in, std::ostream& out) {
    // A failed stream has no read position to copy from.
    if (!in || in.rdbuf() == nullptr) {
        out.setstate(std::ios_base::failbit);
        return;
    }
    out << in.rdbuf();
}

void copy(std::shared_ptr<std::istream> in, std::shared_ptr<std::ostream> out) {
    copy(*in, *out);
}

void copy(std::istream& in, std::ostream& out, long count) {
    DeviceStreamBuf<ByteStreamFragmentSource, 4096> buffer(in, in.tellg(), count);
    out << &buffer;
}

void copy(std::shared_ptr<std::istream> in, std::shared_ptr<std::ostream> out, long count) {
    copy(*in, *out, count);
}

}  // namespace Korvanth
