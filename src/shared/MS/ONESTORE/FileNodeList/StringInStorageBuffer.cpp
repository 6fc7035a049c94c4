#include "shared/MS/ONESTORE/FileNodeList/StringInStorageBuffer.h"

#include <algorithm>
#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

StringInStorageBuffer::StringInStorageBuffer(const std::vector<uint8_t>& bytes) {
    setString(bytes);
}

void StringInStorageBuffer::setString(const std::vector<uint8_t>& bytes) {
    cch_ = static_cast<uint32_t>(bytes.size() / 2);
    bytes_.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cch_) * 2);
}

void StringInStorageBuffer::Read(Stream& stream, uint64_t available) {
    const uint32_t cch = StreamBytes::readU32(stream);
    const uint64_t byteCount = static_cast<uint64_t>(cch) * 2;
    // The count comes from the file: it is held against what is there before
    // anything is allocated.
    available = available >= 4 ? available - 4 : 0;
    if (byteCount > available || byteCount > StreamBytes::remaining(stream))
        throw std::runtime_error("StringInStorageBuffer runs past its data");
    bytes_ = StreamBytes::readVector(stream, static_cast<size_t>(byteCount));
    cch_ = cch;
}

void StringInStorageBuffer::Write(Stream& stream) const {
    StreamBytes::writeUInt(stream, cch_, 4);
    StreamBytes::writeBytes(stream, bytes_.data(),
                            std::min<size_t>(bytes_.size(), static_cast<size_t>(cch_) * 2));
    stream.Flush();
}

}  // namespace Korvanth::MSONESTORE
