#pragma once
// [MS-ONESTORE] prtFourBytesOfLengthFollowedByData: a 4-byte length and that
// many bytes. For three properties of the object model the first data byte,
// not the stored length, decides how many bytes belong to the value.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "shared/MS/ONESTORE/OtherStructures/PropertyDataView.h"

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
    // A copy owns its bytes, whether or not the source does.
    PrtFourBytesOfLengthFollowedByData(const PrtFourBytesOfLengthFollowedByData& other);
    PrtFourBytesOfLengthFollowedByData& operator=(const PrtFourBytesOfLengthFollowedByData& other);
    PrtFourBytesOfLengthFollowedByData(PrtFourBytesOfLengthFollowedByData&& other) noexcept;
    PrtFourBytesOfLengthFollowedByData& operator=(PrtFourBytesOfLengthFollowedByData&& other) noexcept;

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
    // The bytes as a vector. A value read from a file keeps its bytes in
    // the block of the set that holds it; the first call makes the vector.
    const std::vector<unsigned char>& GetData() const {
        if (borrowed_) materialise();
        return data_;
    }
    // The bytes where they lie, without making a vector; valid while this
    // value lives and is not changed.
    PropertyDataView View() const {
        return borrowed_ ? PropertyDataView(borrowed_, borrowedSize_) : PropertyDataView(data_);
    }
    std::vector<unsigned char>& GetDataMutable();
    void SetData(const std::vector<unsigned char>& data) {
        data_ = data;
        borrowed_ = nullptr;
    }
    void SetData(std::vector<unsigned char>&& data) {
        data_ = std::move(data);
        borrowed_ = nullptr;
    }
    // Takes bytes held elsewhere without copying them, on a value just made:
    // whoever calls this keeps them alive and unchanged for as long as this
    // value lives.
    void BorrowData(const unsigned char* data, uint32_t size) {
        data_.clear();
        borrowed_ = data;
        borrowedSize_ = size;
    }

    // The length field the writer stores for the current data.
    uint32_t ComputedCB() const;

private:
    uint32_t cb_ = 0;  // as read; 0 in values made in memory
    uint32_t valueNumber_ = 0;
    void materialise() const;

    // Made from the borrowed bytes on first demand, once, whichever thread
    // asks first.
    mutable std::vector<unsigned char> data_;
    mutable std::once_flag materialised_;
    // Bytes read from a file live in the block of the property set that
    // holds this value, rather than in a vector of their own.
    const unsigned char* borrowed_ = nullptr;
    uint32_t borrowedSize_ = 0;
};

// Data size rule: reads cb at the stream's position and returns the number
// of data bytes that belong to the value of the property `valueNumber`
// (leaving the stream after cb). totalSize becomes dataSize + 4. Throws
// std::runtime_error when the data would run past the end of the stream.
uint32_t _read_size_only(Stream& stream, const uint32_t& valueNumber, uint32_t& cb, uint32_t& totalSize,
                         uint32_t& dataSize);
uint32_t _read_data_size_only(Stream& stream, const uint32_t& valueNumber, uint32_t& cb);

}  // namespace Korvanth::MSONESTORE
