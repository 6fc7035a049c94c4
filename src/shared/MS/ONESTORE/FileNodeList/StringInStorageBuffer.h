#pragma once
// A length-prefixed UTF-16LE string embedded in file nodes
// ([MS-ONESTORE] StringInStorageBuffer): cch code units, then cch * 2 bytes.

#include <cstdint>
#include <limits>
#include <vector>

namespace Korvanth {
class Stream;
}

namespace Korvanth::MSONESTORE {

class StringInStorageBuffer {
public:
    StringInStorageBuffer() = default;
    // cch becomes the byte count divided by 2, rounded down.
    explicit StringInStorageBuffer(const std::vector<uint8_t>& bytes);
    void setString(const std::vector<uint8_t>& bytes);

    // Throws std::runtime_error when the text would run past the stream or
    // past `available` bytes from the current position.
    void Read(Stream& stream, uint64_t available = std::numeric_limits<uint64_t>::max());
    // cch, then cch * 2 bytes, then a flush.
    void Write(Stream& stream) const;

    uint32_t GetCch() const { return cch_; }
    std::vector<uint8_t> GetString() const { return bytes_; }

private:
    uint32_t cch_ = 0;
    std::vector<uint8_t> bytes_;
};

}  // namespace Korvanth::MSONESTORE
