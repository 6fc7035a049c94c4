#include "shared/MS/ONESTORE/OtherStructures/PropertyReadContext.h"

#include <algorithm>
#include <stdexcept>

#include "shared/MS/ONESTORE/Limits.h"
#include "shared/utils/BitConverter.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

namespace {

// Runs this short are read and dropped rather than sought over: a seek on a
// buffered file stream throws its buffer away.
constexpr uint32_t kSkipByReading = 4096;
// Stream reads take an int count.
constexpr uint32_t kReadChunk = 1u << 28;

}  // namespace

PropertyReadContext::PropertyReadContext(Stream& s) : stream(s) {
    pos = stream.Position();
    end = stream.Length();
    if (pos < 0 || end < pos) throw std::runtime_error("Property data stream has no valid position");
}

PropertyReadContext::PropertyReadContext(Stream& s, ObjectSpaceObjectStreamReader& o,
                                         ObjectSpaceObjectStreamReader& os, ObjectSpaceObjectStreamReader& c)
    : PropertyReadContext(s) {
    oids = &o;
    osids = &os;
    contextIds = &c;
}

void PropertyReadContext::need(uint64_t n) const {
    if (n > remaining()) throw std::runtime_error("Property data runs past the end of the stream");
}

void PropertyReadContext::readExact(std::vector<unsigned char>& out, uint32_t n) {
    need(n);
    out.clear();
    uint32_t left = n;
    while (left > 0) {
        const uint32_t chunk = std::min(left, kReadChunk);
        const int got = stream.Read(out, static_cast<int>(out.size()), static_cast<int>(chunk));
        if (got != static_cast<int>(chunk))
            throw std::runtime_error("Property data runs past the end of the stream");
        left -= chunk;
    }
    if (out.size() != n) throw std::runtime_error("Property data runs past the end of the stream");
    pos += n;
}

uint8_t PropertyReadContext::readU8() {
    readExact(scratch_, 1);
    return scratch_[0];
}

uint16_t PropertyReadContext::readU16() {
    readExact(scratch_, 2);
    return BitConverter::ToUInt16(&scratch_, 0);
}

uint32_t PropertyReadContext::readU32() {
    readExact(scratch_, 4);
    return BitConverter::ToUInt32(&scratch_, 0);
}

void PropertyReadContext::readBytes(std::vector<unsigned char>& out, uint32_t n) {
    readExact(out, n);
}

void PropertyReadContext::skip(uint32_t n) {
    need(n);
    if (n <= kSkipByReading) {
        readExact(scratch_, n);
        return;
    }
    const int64_t target = pos + n;
    if (stream.Seek(target, SeekOriginBegin) != target)
        throw std::runtime_error("Property data runs past the end of the stream");
    pos = target;
}

PropertyReadContext::Nesting::Nesting(PropertyReadContext& ctx) : ctx_(ctx) {
    if (ctx_.depth >= Limits::MAX_PROPERTY_NESTING) throw std::runtime_error("Property sets nest too deeply");
    ++ctx_.depth;
}

}  // namespace Korvanth::MSONESTORE
