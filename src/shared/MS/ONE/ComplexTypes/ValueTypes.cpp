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

void NumberListFormat::SetNumbered(bool numbered) {
    restart_ = numbered;
    raw_.reset();
}

void NumberListFormat::SetNumberFormat(uint16_t numberFormat) {
    restartFirst_ = static_cast<uint8_t>(numberFormat & 0xFF);
    restartSecond_ = static_cast<uint8_t>(numberFormat >> 8);
    raw_.reset();
}

bool NumberListFormat::operator!=(const NumberListFormat& other) const {
    return restart_ != other.restart_ || text_ != other.text_ || GetNumberFormat() != other.GetNumberFormat();
}

bool NumberListFormat::operator<(const NumberListFormat& other) const {
    return GetNumberFormat() + (restart_ ? 1 : 0) < other.GetNumberFormat() + (other.restart_ ? 1 : 0);
}

}  // namespace Korvanth::MSONE
