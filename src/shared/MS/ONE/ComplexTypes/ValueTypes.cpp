#include "shared/MS/ONE/ComplexTypes/ValueTypes.h"

#include <algorithm>
#include <cstring>

#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"

namespace Korvanth::MSONE {

namespace {

uint32_t le32(const std::vector<uint8_t>* bytes) {
    uint32_t v = 0;
    if (bytes == nullptr) return 0;
    for (size_t i = 0; i < 4 && i < bytes->size(); ++i) v |= uint32_t{(*bytes)[i]} << (8 * i);
    return v;
}

constexpr uint32_t kAlignmentFields = 0x7u | (1u << 3) | (1u << 16) | (1u << 19) | (1u << 31);
constexpr uint32_t kRestartMark = 0xFFFD;

}  // namespace

void LayoutAlignment::Read(uint32_t v) {
    horizontal = v & 0x7u;
    horizontalMargin = (v >> 3) & 1u;
    vertical = (v >> 16) & 1u;
    verticalMargin = (v >> 19) & 1u;
    notDefined = (v >> 31) & 1u;
    spare_ = v & ~kAlignmentFields;
}

void LayoutAlignment::Read(const std::vector<uint8_t>* bytes) {
    if (bytes == nullptr || bytes->size() < 4) return;
    Read(le32(bytes));
}

uint32_t LayoutAlignment::GetValue() const {
    return (horizontal & 0x7u) | (uint32_t{horizontalMargin} << 3) | (uint32_t{vertical & 1u} << 16) |
           (uint32_t{verticalMargin} << 19) | (uint32_t{notDefined} << 31);
}

void OutlineIndentDistance::Read(
    const std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData>& stored, std::list<float>& out) {
    if (!stored || stored->GetData().empty()) return;
    const auto& data = stored->GetData();
    out.clear();
    const size_t count = data[0];
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 4 + 4 * i;
        if (at + 4 > data.size()) break;
        uint32_t bits = 0;
        for (size_t k = 0; k < 4; ++k) bits |= uint32_t{data[at + k]} << (8 * k);
        float value;
        static_assert(sizeof(value) == sizeof(bits));
        std::memcpy(&value, &bits, sizeof(value));
        out.push_back(value);
    }
}

std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData> OutlineIndentDistance::Write(
    const std::list<float>* values) {
    if (values == nullptr) return nullptr;
    const size_t count = std::min(values->size(), kMaxValues);
    std::vector<unsigned char> data(4 + 4 * count, 0);
    data[0] = static_cast<unsigned char>(count);
    size_t i = 0;
    for (auto it = values->begin(); i < count; ++it, ++i) {
        uint32_t bits;
        std::memcpy(&bits, &*it, sizeof(bits));
        for (size_t k = 0; k < 4; ++k) data[4 + 4 * i + k] = static_cast<unsigned char>(bits >> (8 * k));
    }
    auto block = std::make_shared<MSONESTORE::PrtFourBytesOfLengthFollowedByData>(
        MSONESTORE::kRgOutlineIndentDistance);
    block->SetData(std::move(data));
    return block;
}

void NoteTagPropertyStatus::Read(const std::vector<uint8_t>* bytes) {
    value_ = le32(bytes);
}

void NoteTagPropertyStatus::SetFlag(unsigned bit, bool on) {
    if (bit > 31) return;
    if (on)
        value_ |= 1u << bit;
    else
        value_ &= ~(1u << bit);
}

void NumberListFormat::Read(const MSONESTORE::PrtFourBytesOfLengthFollowedByData* data) {
    if (data == nullptr) return;
    const auto& b = data->GetData();
    if (b.size() < 2) return;
    const size_t n = b[0] | (size_t{b[1]} << 8);
    if (b.size() != 2 * n + 2) return;
    size_t pos = 2;
    size_t units = n;
    if (n > 0) {
        restart_ = (b[2] | (uint32_t{b[3]} << 8)) == kRestartMark;
        if (restart_ && n >= 2) {
            restartFirst_ = b[4];
            restartSecond_ = b[5];
            pos = 6;
            units = n - 2;
        } else if (restart_) {
            return;
        }
    }
    text_ = String(CharBuffer<Encoding::UTF16LE>(
        std::vector<unsigned char>(b.begin() + pos, b.begin() + pos + 2 * units)));
    raw_ = b;
}

void NumberListFormat::SetText(const String& text) {
    text_ = text;
    raw_.reset();
}

void NumberListFormat::SetRestart(bool restart, uint8_t first, uint8_t second) {
    restart_ = restart;
    restartFirst_ = first;
    restartSecond_ = second;
    raw_.reset();
}

std::vector<uint8_t> NumberListFormat::encode() const {
    if (raw_) return *raw_;
    const auto utf16 = text_.toUTF16LE();
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf16.data());
    size_t n = utf16.size() / 2 + (restart_ ? 2 : 0);
    std::vector<uint8_t> out{static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>((n >> 8) & 0xFF)};
    if (restart_) {
        out.push_back(0xFD);
        out.push_back(0xFF);
        out.push_back(restartFirst_);
        out.push_back(restartSecond_);
    }
    out.insert(out.end(), bytes, bytes + utf16.size());
    return out;
}

std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData> NumberListFormat::Write() const {
    auto block = std::make_shared<MSONESTORE::PrtFourBytesOfLengthFollowedByData>(0x1C001C1A);
    block->SetData(encode());
    block->SetCB(static_cast<uint32_t>(block->GetData().size()));
    return block;
}

bool NumberListFormat::operator!=(const NumberListFormat& other) const {
    return encode() != other.encode();
}

void InkPoints::Encode(int64_t v, std::vector<uint8_t>& out) {
    uint64_t u = v < 0 ? (uint64_t(-(v + 1)) + 1) * 2 + 1 : uint64_t(v) * 2;
    do {
        uint8_t byte = u & 0x7F;
        u >>= 7;
        if (u != 0) byte |= 0x80;
        out.push_back(byte);
    } while (u != 0);
}

namespace {

// One variable-length value; false when the run ends inside it or it does
// not fit 64 bits.
bool decode(const std::vector<uint8_t>& bytes, size_t& pos, uint64_t& raw) {
    raw = 0;
    for (unsigned shift = 0; pos < bytes.size(); shift += 7) {
        if (shift > 63) return false;
        uint8_t b = bytes[pos++];
        raw |= uint64_t(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return true;
    }
    return false;
}

}  // namespace

void InkPoints::Read(const std::vector<uint8_t>& bytes) {
    values_.clear();
    raw_ = bytes;
    size_t pos = 0;
    uint64_t count = 0;
    if (!decode(bytes, pos, count)) return;
    count /= 2;
    // Each value takes at least one byte: a count beyond what remains is a
    // damaged run, read as far as it goes.
    for (uint64_t i = 0; i < count && pos < bytes.size(); ++i) {
        uint64_t raw = 0;
        if (!decode(bytes, pos, raw)) break;
        int64_t half = static_cast<int64_t>(raw >> 1);
        values_.push_back((raw & 1) ? -half : half);
    }
}

void InkPoints::GetBytes(std::vector<uint8_t>& out) const {
    if (raw_) {
        out = *raw_;
        return;
    }
    out.clear();
    Encode(static_cast<int64_t>(values_.size()), out);
    for (int64_t v : values_) Encode(v, out);
}

void InkPoints::SetValues(const std::vector<int64_t>& values) {
    values_ = values;
    raw_.reset();
}

bool InkPoints::operator!=(const InkPoints& other) const {
    std::vector<uint8_t> a, b;
    GetBytes(a);
    other.GetBytes(b);
    return a != b || extended_ != other.extended_;
}

}  // namespace Korvanth::MSONE
