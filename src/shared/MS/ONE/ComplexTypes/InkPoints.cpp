#include "shared/MS/ONE/ComplexTypes/InkPoints.h"

#include <algorithm>

namespace Korvanth::MSONE {

void InkPoints::encodeUInt(std::vector<uint8_t>& out, uint64_t value) {
    do {
        uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value != 0) byte |= 0x80;
        out.push_back(byte);
    } while (value != 0);
}

bool InkPoints::decodeUInt(const std::vector<uint8_t>& bytes, size_t& pos, uint64_t& value) {
    value = 0;
    for (unsigned shift = 0; pos < bytes.size(); shift += 7) {
        const uint8_t byte = bytes[pos++];
        const uint64_t group = byte & 0x7F;
        if (shift >= 64) return false;
        // The tenth byte holds the single top bit; anything more would be
        // shifted out of the value.
        if (shift == 63 && group > 1) return false;
        value |= group << shift;
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

void InkPoints::encodeInt(std::vector<uint8_t>& out, int64_t value) {
    const uint64_t magnitude = value < 0 ? uint64_t(-(value + 1)) + 1 : uint64_t(value);
    encodeUInt(out, (magnitude << 1) | (value < 0 ? 1u : 0u));
}

bool InkPoints::decodeInt(const std::vector<uint8_t>& bytes, size_t& pos, int64_t& value) {
    uint64_t code = 0;
    if (!decodeUInt(bytes, pos, code)) return false;
    const auto half = static_cast<int64_t>(code >> 1);
    value = (code & 1) ? -half : half;
    return true;
}

void InkPoints::Read(const std::vector<uint8_t>& bytes) {
    packed_.clear();
    raw_ = bytes;
    size_t pos = 0;
    uint64_t n = 0;
    if (decodeUInt(bytes, pos, n)) {
        // Every value takes at least one byte.
        const uint64_t wanted = n / 2;
        const uint64_t room = bytes.size() - pos;
        const uint64_t count = wanted < room ? wanted : room;
        packed_.reserve(static_cast<size_t>(count));
        for (uint64_t i = 0; i < count; ++i) {
            int64_t value = 0;
            if (!decodeInt(bytes, pos, value)) break;
            packed_.push_back(value);
        }
    }
    rawPacked_ = packed_;
}

void InkPoints::Write(std::vector<uint8_t>& out) const {
    if (raw_ && packed_ == rawPacked_) {
        out = *raw_;
        return;
    }
    out.clear();
    encodeInt(out, static_cast<int64_t>(packed_.size()));
    for (int64_t value : packed_) encodeInt(out, value);
}

void InkPoints::ReadPoints(bool withPressure) {
    const size_t n = packed_.size() / (withPressure ? 3 : 2);
    count_ = n;
    if (n == 0) return;
    for (size_t i = 0; i < n; ++i) {
        const int64_t dx = packed_[i];
        const int64_t dy = packed_[n + i];
        if (withPressure) pressure_.push_back(packed_[2 * n + i]);
        // Sums of file values wrap rather than overflow.
        x_.push_back(i == 0 ? dx : static_cast<int64_t>(uint64_t(x_.back()) + uint64_t(dx)));
        y_.push_back(i == 0 ? dy : static_cast<int64_t>(uint64_t(y_.back()) + uint64_t(dy)));
    }
}

void InkPoints::WritePoints(bool withPressure) {
    const size_t n = x_.size();
    count_ = n;
    std::vector<int64_t> fresh(withPressure ? 3 * n : 2 * n, 0);
    for (size_t i = 0; i < n; ++i) {
        const int64_t y = i < y_.size() ? y_[i] : 0;
        fresh[i] = i == 0 ? x_[0] : static_cast<int64_t>(uint64_t(x_[i]) - uint64_t(x_[i - 1]));
        const int64_t previousY = i == 0 ? 0 : (i - 1 < y_.size() ? y_[i - 1] : 0);
        fresh[n + i] = static_cast<int64_t>(uint64_t(y) - uint64_t(previousY));
        if (withPressure) fresh[2 * n + i] = i < pressure_.size() ? pressure_[i] : 0;
    }
    // Values a stored list carries beyond its last whole point are kept as
    // long as the points themselves are unchanged.
    const size_t columns = withPressure ? 3 : 2;
    if (fresh.size() <= packed_.size() && packed_.size() - fresh.size() < columns &&
        std::equal(fresh.begin(), fresh.end(), packed_.begin())) {
        return;
    }
    packed_ = std::move(fresh);
}

void InkPoints::SetExtendedData(const std::vector<uint8_t>& bytes) {
    size_t pos = 0;
    uint64_t m = 0;
    if (!decodeUInt(bytes, pos, m)) return;
    if (m == 0 || m / kExtendedChannels != count_) return;
    // Each value takes at least one byte.
    if (m > bytes.size() - pos) return;
    std::vector<int64_t> values;
    values.reserve(static_cast<size_t>(m));
    for (uint64_t i = 0; i < m; ++i) {
        int64_t value = 0;
        if (!decodeInt(bytes, pos, value)) return;
        values.push_back(value);
    }
    const size_t n = static_cast<size_t>(count_);
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = 0; k < kExtendedChannels; ++k) extended_[k].push_back(values[i + n * k]);
    }
    rawExtended_ = bytes;
    rawChannels_ = extended_;
}

void InkPoints::GetExtendedData(std::vector<uint8_t>& out) const {
    for (const auto& channel : extended_) {
        if (channel.empty()) return;
    }
    if (rawExtended_ && extended_ == rawChannels_) {
        out = *rawExtended_;
        return;
    }
    const size_t n = static_cast<size_t>(count_);
    std::vector<uint8_t> bytes;
    encodeUInt(bytes, uint64_t(kExtendedChannels) * n);
    for (size_t k = 0; k < kExtendedChannels; ++k) {
        for (size_t i = 0; i < n; ++i) encodeInt(bytes, i < extended_[k].size() ? extended_[k][i] : 0);
    }
    out = std::move(bytes);
}

bool InkPoints::operator==(const InkPoints& other) const {
    return count_ == other.count_ && x_ == other.x_ && y_ == other.y_ && pressure_ == other.pressure_ &&
           extended_ == other.extended_ && packed_ == other.packed_;
}

}  // namespace Korvanth::MSONE
