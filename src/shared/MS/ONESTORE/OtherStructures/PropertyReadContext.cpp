#include "shared/MS/ONESTORE/OtherStructures/PropertyReadContext.h"

#include <algorithm>
#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/ByteCursor.h"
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
constexpr const char* kPastEnd = "Property data runs past the end of the stream";

}  // namespace

PropertyReadContext::PropertyReadContext(Stream& s) : stream(&s), in(s.inPlace()) {
    pos = in ? static_cast<int64_t>(in->position) : stream->Position();
    end = in ? static_cast<int64_t>(in->size) : stream->Length();
    if (pos < 0 || end < pos) throw DamagedFileError("Property data stream has no valid position");
}

PropertyReadContext::PropertyReadContext(Stream& s, ObjectSpaceObjectStreamReader& o,
                                         ObjectSpaceObjectStreamReader& os, ObjectSpaceObjectStreamReader& c)
    : PropertyReadContext(s) {
    oids = &o;
    osids = &os;
    contextIds = &c;
}

PropertyReadContext::PropertyReadContext(InPlaceBytes& bytes, ObjectSpaceObjectStreamReader& o,
                                         ObjectSpaceObjectStreamReader& os, ObjectSpaceObjectStreamReader& c)
    : in(&bytes), oids(&o), osids(&os), contextIds(&c) {
    pos = static_cast<int64_t>(bytes.position);
    end = static_cast<int64_t>(bytes.size);
    if (end < pos) throw DamagedFileError("Property data stream has no valid position");
}

void PropertyReadContext::pastEnd() {
    throw DamagedFileError(kPastEnd);
}

const unsigned char* PropertyReadContext::take(uint32_t n) {
    const unsigned char* at = ByteCursor(*in).take(n, kPastEnd);
    pos += n;
    return at;
}

void PropertyReadContext::readExact(std::vector<unsigned char>& out, uint32_t n) {
    need(n);
    if (in) {
        const unsigned char* at = take(n);
        out.assign(at, at + n);
        return;
    }
    out.clear();
    uint32_t left = n;
    while (left > 0) {
        const uint32_t chunk = std::min(left, kReadChunk);
        const int got = stream->Read(out, static_cast<int>(out.size()), static_cast<int>(chunk));
        if (got != static_cast<int>(chunk)) throw DamagedFileError(kPastEnd);
        left -= chunk;
    }
    if (out.size() != n) throw DamagedFileError(kPastEnd);
    pos += n;
}

uint8_t PropertyReadContext::readU8Slow() {
    if (in) {
        need(1);
        return *take(1);
    }
    readExact(scratch_, 1);
    return scratch_[0];
}

uint16_t PropertyReadContext::readU16Slow() {
    if (in) {
        need(2);
        return loadU16(take(2));
    }
    readExact(scratch_, 2);
    return BitConverter::ToUInt16(&scratch_, 0);
}

uint32_t PropertyReadContext::readU32Slow() {
    if (in) {
        need(4);
        return loadU32(take(4));
    }
    readExact(scratch_, 4);
    return BitConverter::ToUInt32(&scratch_, 0);
}

const unsigned char* PropertyReadContext::viewSlow(uint32_t n) {
    need(n);
    if (in) return take(n);
    readExact(scratch_, n);
    return scratch_.data();
}

void PropertyReadContext::readBytes(std::vector<unsigned char>& out, uint32_t n) {
    readExact(out, n);
}

void PropertyReadContext::skip(uint32_t n) {
    need(n);
    if (in) {
        take(n);
        return;
    }
    if (n <= kSkipByReading) {
        readExact(scratch_, n);
        return;
    }
    const int64_t target = pos + n;
    if (stream->Seek(target, SeekOriginBegin) != target) throw DamagedFileError(kPastEnd);
    pos = target;
}

PropertyReadContext::Nesting::Nesting(PropertyReadContext& ctx) : ctx_(ctx) {
    if (ctx_.depth >= Limits::MAX_PROPERTY_NESTING) throw std::runtime_error("Property sets nest too deeply");
    ++ctx_.depth;
}

}  // namespace Korvanth::MSONESTORE
