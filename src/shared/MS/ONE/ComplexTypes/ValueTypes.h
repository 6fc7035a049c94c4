#pragma once
// Structured property values the accessors read through PropertyConverter:
// layout alignment, note-tag status, number-list format and ink points. Each
// decodes its stored form into fields and keeps whatever it does not
// interpret (spare bits, the bytes as read), so an unchanged value is written
// back exactly as it came.

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/InkPoints.h"
#include "shared/utils/String.h"

namespace Korvanth::MSONESTORE {
class PrtFourBytesOfLengthFollowedByData;
}

namespace Korvanth::MSONE {

// The alignment word of an outline, image or attachment. Only the five
// fields take part in the value and in comparisons; the bits between them are
// kept aside solely so that a word read from a file is stored back unchanged.
class LayoutAlignment {
public:
    LayoutAlignment() = default;
    void Read(uint32_t word);
    // A little-endian word from the first 4 bytes; fewer bytes leave the
    // value as it is.
    void Read(const std::vector<uint8_t>* bytes);
    // The fields packed into a word.
    uint32_t GetValue() const;
    // The word to store: the fields plus whatever other bits the word they
    // were read from carried.
    uint32_t GetStoredValue() const { return GetValue() | spare_; }
    void SetValue(uint32_t value) { Read(value); }

    uint8_t horizontal = 0;         // bits 0-2
    bool horizontalMargin = false;  // bit 3
    uint8_t vertical = 0;           // bit 16
    bool verticalMargin = false;    // bit 19
    bool notDefined = false;        // bit 31

    bool operator!=(const LayoutAlignment& other) const { return GetValue() != other.GetValue(); }
    bool operator==(const LayoutAlignment& other) const { return GetValue() == other.GetValue(); }
    bool operator<(const LayoutAlignment& other) const { return GetValue() < other.GetValue(); }

private:
    uint32_t spare_ = 0;  // bits the fields do not cover, kept as read
};

// The per-level indent distances of an outline or table cell, stored as a
// count byte, three zero bytes and that many little-endian floats.
class OutlineIndentDistance {
public:
    // At most this many distances fit the count byte.
    static constexpr size_t kMaxValues = 255;

    // Replaces `out` with the stored distances; leaves it alone when nothing
    // is stored. A count naming more values than the data holds yields the
    // values present.
    static void Read(const std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData>& stored,
                     std::list<float>& out);
    // The stored form of `values` (null for null). Lists longer than the count
    // byte can say are cut to kMaxValues rather than written with a count
    // that wraps and no longer matches the data.
    static std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData> Write(
        const std::list<float>* values);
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

    // The same fields by what they mean to a list marker: a number (true) or
    // a bullet; the text after the number, or the bullet's text; the
    // numbering style of a number (its two bytes in stored order).
    bool IsNumbered() const { return restart_; }
    void SetNumbered(bool numbered);
    const String& GetFormatString() const { return text_; }
    void SetFormatString(const String& text) { SetText(text); }
    uint16_t GetNumberFormat() const { return static_cast<uint16_t>(restartFirst_ | (restartSecond_ << 8)); }
    void SetNumberFormat(uint16_t numberFormat);

    // Equal when number flag, text and numbering style are equal.
    bool operator!=(const NumberListFormat& other) const;
    bool operator==(const NumberListFormat& other) const { return !(*this != other); }
    // Orders by numbering style plus number flag.
    bool operator<(const NumberListFormat& other) const;

private:
    std::vector<uint8_t> encode() const;
    String text_;
    bool restart_ = false;
    uint8_t restartFirst_ = 0;
    uint8_t restartSecond_ = 0;
    std::optional<std::vector<uint8_t>> raw_;
};

}  // namespace Korvanth::MSONE
