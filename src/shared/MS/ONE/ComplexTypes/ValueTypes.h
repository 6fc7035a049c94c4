#pragma once
// Structured property values the accessors read through PropertyConverter:
// layout alignment, note-tag status, number-list format and ink points. Each
// decodes its stored form into fields and keeps whatever it does not
// interpret (spare bits, the bytes as read), so an unchanged value is written
// back exactly as it came.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "shared/utils/String.h"

namespace Korvanth::MSONESTORE {
class PrtFourBytesOfLengthFollowedByData;
}

namespace Korvanth::MSONE {

class LayoutAlignment {
public:
    LayoutAlignment() = default;
    // A little-endian word from the first 4 bytes (missing bytes read as 0).
    void Read(const std::vector<uint8_t>* bytes);
    uint32_t GetValue() const;
    void SetValue(uint32_t value);

    uint8_t horizontal = 0;         // bits 0-2
    bool horizontalMargin = false;  // bit 3
    uint8_t vertical = 0;           // bit 16
    bool verticalMargin = false;    // bit 19
    bool notDefined = false;        // bit 31

    bool operator!=(const LayoutAlignment& other) const { return GetValue() != other.GetValue(); }
    bool operator==(const LayoutAlignment& other) const { return GetValue() == other.GetValue(); }

private:
    uint32_t spare_ = 0;  // bits the fields do not cover, kept as read
};

class NoteTagPropertyStatus {
public:
    NoteTagPropertyStatus() = default;
    // The bits that carry flags: 0 to 3 and 6 to 11.
    static constexpr uint32_t kFlagBits = 0x0FCFu;

    void Read(const std::vector<uint8_t>* bytes);
    // The flags only; the other bits of the stored word take no part in
    // comparisons.
    uint32_t GetValue() const { return value_ & kFlagBits; }
    // The word as stored, the bits no flag covers included, so an unchanged
    // value is written back exactly.
    uint32_t GetStoredValue() const { return value_; }
    void SetValue(uint32_t value) { value_ = value; }
    // One flag per bit 0, 1, 2, 3, 6, 7, 8, 9, 10, 11.
    bool GetFlag(unsigned bit) const { return (value_ >> bit) & 1u; }
    void SetFlag(unsigned bit, bool on);

    bool operator!=(const NoteTagPropertyStatus& other) const { return GetValue() != other.GetValue(); }
    bool operator==(const NoteTagPropertyStatus& other) const { return GetValue() == other.GetValue(); }
    bool operator<(const NoteTagPropertyStatus& other) const { return GetValue() < other.GetValue(); }

private:
    uint32_t value_ = 0;
};

class NumberListFormat {
public:
    NumberListFormat() = default;
    // Leaves the value unchanged when the data is not the count plus exactly
    // that many UTF-16 code units.
    void Read(const MSONESTORE::PrtFourBytesOfLengthFollowedByData* data);
    // The block for property 0x1C001C1A; the bytes as read while unchanged.
    std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData> Write() const;

    const String& GetText() const { return text_; }
    void SetText(const String& text);
    bool GetRestart() const { return restart_; }
    void SetRestart(bool restart, uint8_t first = 0, uint8_t second = 0);
    uint8_t GetRestartFirst() const { return restartFirst_; }
    uint8_t GetRestartSecond() const { return restartSecond_; }

    bool operator!=(const NumberListFormat& other) const;
    bool operator==(const NumberListFormat& other) const { return !(*this != other); }

private:
    std::vector<uint8_t> encode() const;
    String text_;
    bool restart_ = false;
    uint8_t restartFirst_ = 0;
    uint8_t restartSecond_ = 0;
    std::optional<std::vector<uint8_t>> raw_;
};

// The points of an ink stroke: a run of variable-length signed integers.
class InkPoints {
public:
    InkPoints() = default;
    void Read(const std::vector<uint8_t>& bytes);
    // The encoded run; the bytes as read while the points are unchanged.
    void GetBytes(std::vector<uint8_t>& out) const;
    const std::vector<int64_t>& GetValues() const { return values_; }
    void SetValues(const std::vector<int64_t>& values);
    void SetExtendedData(const std::vector<uint8_t>& bytes) { extended_ = bytes; }
    const std::vector<uint8_t>& GetExtendedData() const { return extended_; }

    bool operator!=(const InkPoints& other) const;
    bool operator==(const InkPoints& other) const { return !(*this != other); }

    static void Encode(int64_t value, std::vector<uint8_t>& out);

private:
    std::vector<int64_t> values_;
    std::vector<uint8_t> extended_;
    std::optional<std::vector<uint8_t>> raw_;
};

}  // namespace Korvanth::MSONE
