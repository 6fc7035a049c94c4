#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyReadContext.h"
#include "shared/utils/Log.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

namespace {

constexpr const char* kLogProject = "re_vivuzodo_zid";

// UnknownProperty1 is known only with short values; a longer length is
// taken for damage.
constexpr uint32_t kUnknownProperty1MaxCb = 1000;

bool sizeFromFirstByte(uint32_t valueNumber) {
    return valueNumber == kRgOutlineIndentDistance || valueNumber == kTableColumnWidths ||
           valueNumber == kTableColumnsLocked;
}

// Bytes that belong to the value when its first data byte is n.
uint32_t sizeForFirstByte(uint32_t valueNumber, uint32_t n) {
    switch (valueNumber) {
        case kRgOutlineIndentDistance:
            return n * 4 + 4;
        case kTableColumnWidths:
            return n * 4 + 1;
        default:  // kTableColumnsLocked: one bit per column after the count
            return ((n + 7) >> 3) + 1;
    }
}

struct DataSize {
    uint32_t cb = 0;
    uint32_t size = 0;
    // The first data byte had to be read to find the size; it belongs to the
    // data.
    bool firstByteRead = false;
    uint8_t firstByte = 0;
};

// The rule once cb has been read.
DataSize dataSizeRule(PropertyReadContext& ctx, uint32_t valueNumber, uint32_t cb) {
    DataSize r;
    r.cb = cb;
    if (valueNumber == kUnknownProperty1) {
        if (r.cb <= kUnknownProperty1MaxCb) {
            r.size = r.cb;
            return r;
        }
        KLOG(kLogProject, 1) << "UnknownProperty1 (0x1C001DBE) claims " << r.cb
                             << " data bytes; its data is taken as empty" << Korvanth::EndL;
        r.size = 0;
    } else if (sizeFromFirstByte(valueNumber)) {
        // A length past the bound empties the value whatever the first byte
        // says, so the byte need not be read then.
        if (r.cb <= kMaxFourBytesOfLengthCb) {
            r.firstByte = ctx.readU8();
            r.firstByteRead = true;
            r.size = sizeForFirstByte(valueNumber, r.firstByte);
        }
    } else {
        r.size = r.cb;
    }
    if (r.cb > kMaxFourBytesOfLengthCb) {
        KLOG(kLogProject, 1)
            << "Coudn't read the property. prtFourBytesOfLengthFollowedByData.cb must be less than 0x40000000"
            << Korvanth::EndL;
        r.size = 0;
    }
    if (r.cb != r.size)
        KLOG(kLogProject, 1) << "PrtFourBytesOfLengthFollowedByData CB1 != CB" << Korvanth::EndL;
    // The whole value must lie inside the stream.
    ctx.need(r.size - (r.firstByteRead ? 1u : 0u));
    return r;
}

DataSize dataSizeRule(PropertyReadContext& ctx, uint32_t valueNumber) {
    const uint32_t cb = ctx.readU32();
    return dataSizeRule(ctx, valueNumber, cb);
}

}  // namespace

void prt_four_bytes_read(PropertyReadContext& ctx, PrtFourBytesOfLengthFollowedByData& value) {
    const uint32_t valueNumber = value.GetValueNumber();
    const uint32_t cb = ctx.readU32();
    // Most values are as long as their length says and lie within what
    // remains: the rule has nothing to decide or report for them.
    if (valueNumber != kUnknownProperty1 && !sizeFromFirstByte(valueNumber) &&
        cb <= kMaxFourBytesOfLengthCb && cb <= ctx.remaining()) {
        value.SetCB(cb);
        if (unsigned char* room = cb > 0 ? ctx.takeBytes(cb) : nullptr) {
            std::memcpy(room, ctx.view(cb), cb);
            value.BorrowData(room, cb);
            return;
        }
        ctx.readBytes(value.GetDataMutable(), cb);
        return;
    }
    const DataSize r = dataSizeRule(ctx, valueNumber, cb);
    value.SetCB(r.cb);
    if (unsigned char* room = r.size > 0 ? ctx.takeBytes(r.size) : nullptr) {
        const uint32_t rest = r.size - (r.firstByteRead ? 1u : 0u);
        if (r.firstByteRead) room[0] = r.firstByte;
        if (rest > 0) std::memcpy(room + (r.size - rest), ctx.view(rest), rest);
        value.BorrowData(room, r.size);
        return;
    }
    std::vector<unsigned char>& data = value.GetDataMutable();
    if (r.firstByteRead) {
        std::vector<unsigned char> rest;
        ctx.readBytes(rest, r.size - 1);
        data.clear();
        data.reserve(r.size);
        data.push_back(r.firstByte);
        data.insert(data.end(), rest.begin(), rest.end());
    } else {
        ctx.readBytes(data, r.size);
    }
}

uint32_t prt_four_bytes_read_size(PropertyReadContext& ctx, uint32_t valueNumber) {
    const DataSize r = dataSizeRule(ctx, valueNumber);
    ctx.skip(r.size - (r.firstByteRead ? 1u : 0u));
    return r.size + 4;
}

PrtFourBytesOfLengthFollowedByData::PrtFourBytesOfLengthFollowedByData(
    const PrtFourBytesOfLengthFollowedByData& other)
    : cb_(other.cb_), valueNumber_(other.valueNumber_), data_(other.View().ToVector()) {}

PrtFourBytesOfLengthFollowedByData& PrtFourBytesOfLengthFollowedByData::operator=(
    const PrtFourBytesOfLengthFollowedByData& other) {
    if (this == &other) return *this;
    cb_ = other.cb_;
    valueNumber_ = other.valueNumber_;
    data_ = other.View().ToVector();
    borrowed_ = nullptr;
    borrowedSize_ = 0;
    return *this;
}

// Borrowed bytes stay where they are only as long as their holder keeps
// them: a moved value takes its own copy.
PrtFourBytesOfLengthFollowedByData::PrtFourBytesOfLengthFollowedByData(
    PrtFourBytesOfLengthFollowedByData&& other) noexcept
    : cb_(other.cb_), valueNumber_(other.valueNumber_) {
    if (other.borrowed_)
        data_.assign(other.borrowed_, other.borrowed_ + other.borrowedSize_);
    else
        data_ = std::move(other.data_);
}

PrtFourBytesOfLengthFollowedByData& PrtFourBytesOfLengthFollowedByData::operator=(
    PrtFourBytesOfLengthFollowedByData&& other) noexcept {
    if (this == &other) return *this;
    cb_ = other.cb_;
    valueNumber_ = other.valueNumber_;
    if (other.borrowed_)
        data_.assign(other.borrowed_, other.borrowed_ + other.borrowedSize_);
    else
        data_ = std::move(other.data_);
    borrowed_ = nullptr;
    borrowedSize_ = 0;
    return *this;
}

void PrtFourBytesOfLengthFollowedByData::materialise() const {
    std::call_once(materialised_, [this] { data_.assign(borrowed_, borrowed_ + borrowedSize_); });
}

std::vector<unsigned char>& PrtFourBytesOfLengthFollowedByData::GetDataMutable() {
    if (borrowed_) {
        materialise();
        borrowed_ = nullptr;
        borrowedSize_ = 0;
    }
    return data_;
}

bool PrtFourBytesOfLengthFollowedByData::operator==(const PrtFourBytesOfLengthFollowedByData& other) const {
    return cb_ == other.cb_ && valueNumber_ == other.valueNumber_ && View() == other.View();
}

void PrtFourBytesOfLengthFollowedByData::Read(Stream& stream) {
    PropertyReadContext ctx(stream);
    prt_four_bytes_read(ctx, *this);
}

uint32_t PrtFourBytesOfLengthFollowedByData::ReadSize(Stream& stream) {
    PropertyReadContext ctx(stream);
    return prt_four_bytes_read_size(ctx, valueNumber_);
}

uint32_t PrtFourBytesOfLengthFollowedByData::ComputedCB() const {
    const PropertyDataView data = View();
    if (sizeFromFirstByte(valueNumber_)) return sizeForFirstByte(valueNumber_, data.empty() ? 0u : data[0]);
    return static_cast<uint32_t>(data.size());
}

void PrtFourBytesOfLengthFollowedByData::Write(Stream& stream) const {
    const uint32_t cb = ComputedCB();
    writeUInt32LE(stream, cb);
    const PropertyDataView data = View();
    if (sizeFromFirstByte(valueNumber_) && data.size() != cb) {
        // A reader takes exactly cb bytes here whatever the data holds, so
        // the data is fitted to it; otherwise the next property would be
        // misread.
        std::vector<unsigned char> fitted(cb, 0);
        std::copy_n(data.begin(), std::min<size_t>(cb, data.size()), fitted.begin());
        stream.Write(&fitted, 0, static_cast<int>(cb));
        return;
    }
    if (data.empty()) return;
    if (borrowed_)
        StreamBytes::writeBytes(stream, data.data(), data.size());
    else
        stream.Write(&data_, 0, static_cast<int>(data_.size()));
}

uint32_t _read_size_only(Stream& stream, const uint32_t& valueNumber, uint32_t& cb, uint32_t& totalSize,
                         uint32_t& dataSize) {
    PropertyReadContext ctx(stream);
    const DataSize r = dataSizeRule(ctx, valueNumber);
    // The first data byte stays part of the data: step back over it.
    if (r.firstByteRead) stream.Seek(ctx.pos - 1, SeekOriginBegin);
    cb = r.cb;
    dataSize = r.size;
    totalSize = r.size + 4;
    return dataSize;
}

uint32_t _read_data_size_only(Stream& stream, const uint32_t& valueNumber, uint32_t& cb) {
    uint32_t totalSize = 0;
    uint32_t dataSize = 0;
    return _read_size_only(stream, valueNumber, cb, totalSize, dataSize);
}

}  // namespace Korvanth::MSONESTORE
