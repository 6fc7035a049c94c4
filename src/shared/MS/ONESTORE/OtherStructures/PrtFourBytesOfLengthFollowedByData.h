#pragma once
// [MS-ONESTORE] prtFourBytesOfLengthFollowedByData: a 4-byte length and that
// many bytes. For three properties of the object model the first data byte,
// not the stored length, decides how many bytes belong to the value.

#include <cstdint>
#include <memory>
#include <vector>

namespace Korvanth {
class Stream;
}

namespace Korvanth::MSONESTORE {

// Value numbers whose data size is computed from the first data byte (or,
// for UnknownProperty1, checked against a fixed bound).
inline constexpr uint32_t kRgOutlineIndentDistance = 0x1C001C12;
inline constexpr uint32_t kTableColumnWidths = 0x1C001D66;
inline constexpr uint32_t kTableColumnsLocked = 0x1C001D7D;
inline constexpr uint32_t kUnknownProperty1 = 0x1C001DBE;

// The largest stored length accepted; a larger one reads as an empty value.
inline constexpr uint32_t kMaxFourBytesOfLengthCb = 0x40000000;

class PrtFourBytesOfLengthFollowedByData {
public:
    using Ptr = std::shared_ptr<PrtFourBytesOfLengthFollowedByData>;

    PrtFourBytesOfLengthFollowedByData() = default;
    explicit PrtFourBytesOfLengthFollowedByData(uint32_t valueNumber) : valueNumber_(valueNumber) {}
    PrtFourBytesOfLengthFollowedByData(const PrtFourBytesOfLengthFollowedByData&) = default;
    PrtFourBytesOfLengthFollowedByData& operator=(const PrtFourBytesOfLengthFollowedByData&) = default;
    PrtFourBytesOfLengthFollowedByData(PrtFourBytesOfLengthFollowedByData&&) noexcept = default;
    PrtFourBytesOfLengthFollowedByData& operator=(PrtFourBytesOfLengthFollowedByData&&) noexcept = default;

    bool operator==(const PrtFourBytesOfLengthFollowedByData& other) const;
    bool operator!=(const PrtFourBytesOfLengthFollowedByData& other) const { return !(*this == other); }

    // Reads cb and the data at the stream's position (data size rule of the
    // holding property). Throws std::runtime_error when the data would run
    // past the end of the stream.
    void Read(Stream& stream);
    // Moves over the stored form and returns its whole size, length included.
    uint32_t ReadSize(Stream& stream);
    // Writes the computed length and the data. For the three properties whose
    // size comes from the first data byte, exactly that many bytes are
    // written (the data cut or zero-filled to it), so the block always reads
    // back as written.
    void Write(Stream& stream) const;

    uint32_t GetCB() const { return cb_; }
    void SetCB(uint32_t cb) { cb_ = cb; }
    uint32_t GetValueNumber() const { return valueNumber_; }
    void SetValueNumber(uint32_t valueNumber) { valueNumber_ = valueNumber; }
    const std::vector<unsigned char>& GetData() const { return data_; }
    std::vector<unsigned char>& GetDataMutable() { return data_; }
    void SetData(const std::vector<unsigned char>& data) { data_ = data; }
    void SetData(std::vector<unsigned char>&& data) { data_ = std::move(data); }

    // The length field the writer stores for the current data.
    uint32_t ComputedCB() const;

private:
    uint32_t cb_ = 0;  // as read; 0 in values made in memory
    std::vector<unsigned char> data_;
    uint32_t valueNumber_ = 0;
};

// Data size rule: reads cb at the stream's position and returns the number
// of data bytes that belong to the value of the property `valueNumber`
// (leaving the stream after cb). totalSize becomes dataSize + 4. Throws
// std::runtime_error when the data would run past the end of the stream.
uint32_t _read_size_only(Stream& stream, const uint32_t& valueNumber, uint32_t& cb, uint32_t& totalSize,
                         uint32_t& dataSize);
uint32_t _read_data_size_only(Stream& stream, const uint32_t& valueNumber, uint32_t& cb);

}  // namespace Korvanth::MSONESTORE
