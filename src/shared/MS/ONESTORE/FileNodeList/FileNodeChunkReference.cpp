#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"

#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

namespace {

// Field widths by format: StpFormat 0-3 and CbFormat 0-3.
constexpr unsigned STP_FIELD_WIDTH[4] = {8, 4, 2, 4};
constexpr unsigned CB_FIELD_WIDTH[4] = {4, 8, 1, 2};

// Formats 2 and 3 store the value divided by 8.
bool compressed(uint32_t format) {
    return format == 2 || format == 3;
}

}  // namespace

FileNodeChunkReference::FileNodeChunkReference() : position_(NIL_POSITION) {}

FileNodeChunkReference::FileNodeChunkReference(uint64_t position, uint64_t size)
    : position_(position), size_(size) {}

FileNodeChunkReference::FileNodeChunkReference(Stream& stream, uint32_t stpFormat, uint32_t cbFormat)
    : position_(NIL_POSITION) {
    Read(stream, stpFormat, cbFormat);
}

FileNodeChunkReference::FileNodeChunkReference(const unsigned char* bytes, uint32_t stpFormat,
                                               uint32_t cbFormat)
    : position_(0), stpFormat_(stpFormat), cbFormat_(cbFormat) {
    // Little-endian fields of the widths the formats give, as Read takes them.
    const auto field = [&bytes](unsigned width) {
        uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i) value |= uint64_t{bytes[i]} << (8 * i);
        bytes += width;
        return value;
    };
    if (stpFormat < 4) {
        position_ = field(STP_FIELD_WIDTH[stpFormat]);
        if (compressed(stpFormat)) position_ *= 8;
    }
    if (cbFormat < 4) {
        size_ = field(CB_FIELD_WIDTH[cbFormat]);
        if (compressed(cbFormat)) size_ *= 8;
    }
    keepAsRead();
}

void FileNodeChunkReference::keepAsRead() {
    wasRead_ = true;
    readPosition_ = position_;
    readSize_ = size_;
    readStpFormat_ = stpFormat_;
    readCbFormat_ = cbFormat_;
}

void FileNodeChunkReference::Read(Stream& stream, uint32_t stpFormat, uint32_t cbFormat) {
    stpFormat_ = stpFormat;
    cbFormat_ = cbFormat;
    position_ = 0;
    size_ = 0;
    if (stpFormat < 4) {
        position_ = StreamBytes::readUInt(stream, STP_FIELD_WIDTH[stpFormat]);
        if (compressed(stpFormat)) position_ *= 8;
    }
    if (cbFormat < 4) {
        size_ = StreamBytes::readUInt(stream, CB_FIELD_WIDTH[cbFormat]);
        if (compressed(cbFormat)) size_ *= 8;
    }
    keepAsRead();
}

uint32_t FileNodeChunkReference::CompactCbFormat(uint64_t size) {
    if (size % 8 == 0 && size <= 0x7FFF8) return size <= 2040 ? 2 : 3;
    return size <= 0xFFFFFFFFull ? 0 : 1;
}

uint32_t FileNodeChunkReference::CompactStpFormat(uint64_t position) {
    if (position % 8 == 0 && position < 0x7FFFFFFF8ull) return position <= 524280 ? 2 : 3;
    return position <= 0xFFFFFFFFull ? 1 : 0;
}

uint32_t FileNodeChunkReference::EncodedSize(uint32_t stpFormat, uint32_t cbFormat) {
    if (stpFormat > 3 || cbFormat > 3) return 0;
    return STP_FIELD_WIDTH[stpFormat] + CB_FIELD_WIDTH[cbFormat];
}

void FileNodeChunkReference::Write(Stream& stream, uint32_t& stpFormat, uint32_t& cbFormat) {
    const bool untouched = wasRead_ && position_ == readPosition_ && size_ == readSize_ &&
                           stpFormat_ == readStpFormat_ && cbFormat_ == readCbFormat_ && stpFormat_ < 4 &&
                           cbFormat_ < 4;
    if (!untouched) {
        stpFormat_ = CompactStpFormat(position_);
        cbFormat_ = CompactCbFormat(size_);
    }
    const uint64_t position = compressed(stpFormat_) ? position_ / 8 : position_;
    const uint64_t size = compressed(cbFormat_) ? size_ / 8 : size_;
    StreamBytes::writeUInt(stream, position, STP_FIELD_WIDTH[stpFormat_]);
    StreamBytes::writeUInt(stream, size, CB_FIELD_WIDTH[cbFormat_]);
    stpFormat = stpFormat_;
    cbFormat = cbFormat_;
}

FileNodeChunkReference::Ptr FileNodeChunkReference::CreateNew(uint64_t position, uint64_t size) {
    auto reference = std::make_shared<FileNodeChunkReference>(position, size);
    reference->stpFormat_ = CompactStpFormat(position);
    reference->cbFormat_ = CompactCbFormat(size);
    return reference;
}

bool FileNodeChunkReference::IsFcrNil() const {
    return position_ == NIL_POSITION && size_ == 0;
}

FileChunkReference32::FileChunkReference32() : FileNodeChunkReference(NIL_POSITION32, 0) {}

FileChunkReference32::FileChunkReference32(uint64_t position, uint64_t size)
    : FileNodeChunkReference(position, size) {}

FileChunkReference32::FileChunkReference32(Stream& stream) : FileChunkReference32() {
    Read(stream);
}

void FileChunkReference32::Read(Stream& stream) {
    position_ = StreamBytes::readU32(stream);
    size_ = StreamBytes::readU32(stream);
}

void FileChunkReference32::Write(Stream& stream) const {
    StreamBytes::writeUInt(stream, position_, 4);
    StreamBytes::writeUInt(stream, size_, 4);
}

// A reference made with the 64-bit nil position is nil as well: it is
// written as 0xFFFFFFFF.
bool FileChunkReference32::IsFcrNil() const {
    return (position_ == NIL_POSITION32 || position_ == NIL_POSITION) && size_ == 0;
}

FileChunkReference64x32::FileChunkReference64x32(uint64_t position, uint64_t size)
    : FileNodeChunkReference(position, size) {}

FileChunkReference64x32::FileChunkReference64x32(Stream& stream) {
    Read(stream);
}

void FileChunkReference64x32::Read(Stream& stream) {
    position_ = StreamBytes::readU64(stream);
    size_ = StreamBytes::readU32(stream);
}

void FileChunkReference64x32::Write(Stream& stream) const {
    StreamBytes::writeUInt(stream, position_, 8);
    StreamBytes::writeUInt(stream, size_, 4);
}

bool FileChunkReference64x32::IsFcrNil() const {
    return position_ == NIL_POSITION && size_ == 0;
}

bool is_bad(const FileNodeChunkReference* reference) {
    return reference == nullptr || reference->IsFcrNil() || reference->IsFcrZero();
}

bool is_bad(const std::shared_ptr<FileNodeChunkReference>& reference) {
    return is_bad(reference.get());
}

}  // namespace Korvanth::MSONESTORE
