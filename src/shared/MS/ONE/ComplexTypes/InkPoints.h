#pragma once
// The points of one ink stroke. They are kept twice: as absolute coordinate
// arrays (what the ink frames draw and fill) and as the packed integer list
// the file stores (coordinates as differences from the previous point, one
// column per channel). Packed integers travel as 7-bit groups, lowest group
// first, the high bit of a byte saying another one follows; signed values are
// doubled with the sign in the lowest bit.
//
// Everything read from a file is bounded by the bytes that are there: a code
// never runs past the end or past 64 bits, and a count never asks for more
// values than the remaining bytes can hold. What was read is written back as
// it came until the values change.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Korvanth::MSONE {

class InkPoints {
public:
    static constexpr size_t kExtendedChannels = 7;

    InkPoints() = default;

    // Decodes a stored points value into the packed list (replacing it).
    void Read(const std::vector<uint8_t>& bytes);
    // Encodes the packed list; the bytes as read while it is unchanged.
    void Write(std::vector<uint8_t>& out) const;
    void GetBytes(std::vector<uint8_t>& out) const { Write(out); }

    // Packed list -> coordinate arrays (appended to; extra values ignored).
    void ReadPoints(bool withPressure);
    void BuildPoints(bool withPressure) { ReadPoints(withPressure); }
    // Coordinate arrays -> packed list (replacing it).
    void WritePoints(bool withPressure);

    // The seven extra per-point channels. A value count that does not match
    // the points, or bytes that end early, change nothing.
    void SetExtendedData(const std::vector<uint8_t>& bytes);
    // Leaves `out` alone when any channel is empty.
    void GetExtendedData(std::vector<uint8_t>& out) const;

    uint64_t GetPointCount() const { return count_; }
    std::vector<int64_t>& X() { return x_; }
    std::vector<int64_t>& Y() { return y_; }
    std::vector<int64_t>& Pressure() { return pressure_; }
    const std::vector<int64_t>& X() const { return x_; }
    const std::vector<int64_t>& Y() const { return y_; }
    const std::vector<int64_t>& Pressure() const { return pressure_; }
    // Channel 0 to 6 in stored order.
    std::vector<int64_t>& Extended(size_t channel) { return extended_.at(channel); }
    const std::vector<int64_t>& Extended(size_t channel) const { return extended_.at(channel); }

    // The packed list.
    const std::vector<int64_t>& GetValues() const { return packed_; }
    void SetValues(const std::vector<int64_t>& values) { packed_ = values; }

    // Every channel and the packed list take part: a change to any of them
    // (pressure alone included) is a change of the points.
    bool operator==(const InkPoints& other) const;
    bool operator!=(const InkPoints& other) const { return !(*this == other); }
    bool operator<(const InkPoints& other) const { return count_ < other.count_; }

    // The byte codes. Decoders advance `pos` and answer false, leaving `value`
    // meaningless, when the bytes end inside a code or the code does not fit
    // 64 bits. The signed encoder takes magnitudes below 2^62.
    static void encodeUInt(std::vector<uint8_t>& out, uint64_t value);
    static bool decodeUInt(const std::vector<uint8_t>& bytes, size_t& pos, uint64_t& value);
    static void encodeInt(std::vector<uint8_t>& out, int64_t value);
    static bool decodeInt(const std::vector<uint8_t>& bytes, size_t& pos, int64_t& value);
    // The signed code appended to `out`.
    static void Encode(int64_t value, std::vector<uint8_t>& out) { encodeInt(out, value); }

private:
    uint64_t count_ = 0;
    std::vector<int64_t> x_;
    std::vector<int64_t> y_;
    std::vector<int64_t> pressure_;
    std::vector<std::vector<int64_t>> extended_ = std::vector<std::vector<int64_t>>(kExtendedChannels);
    std::vector<int64_t> packed_;

    // The stored forms as read and what they decoded to, so that unchanged
    // values are written back byte for byte.
    std::optional<std::vector<uint8_t>> raw_;
    std::vector<int64_t> rawPacked_;
    std::optional<std::vector<uint8_t>> rawExtended_;
    std::vector<std::vector<int64_t>> rawChannels_;
};

}  // namespace Korvanth::MSONE
