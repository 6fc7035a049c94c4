#include "shared/UtilsNS/KRUUID.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "shared/UtilsNS/KRException.h"
#include "shared/utils/Buffer.h"
#include "shared/utils/UUID.h"

namespace {

// Wire position i holds text byte kWireToText[i].
constexpr std::array<size_t, 16> kWireToText = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

KRUUID::Bytes reversed(const KRUUID::Bytes& bytes) {
    KRUUID::Bytes out;
    std::reverse_copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decimal number with optional blanks and sign, clamped to [INT32_MIN,
// UINT32_MAX]; the 32-bit pattern of the result.
uint32_t parseIndex(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(UINT32_MAX)) {
            value = int64_t(UINT32_MAX) + 1;  // beyond both ends already
        }
    }
    if (negative) {
        value = -value;
        if (value < int64_t(INT32_MIN)) value = INT32_MIN;
        return static_cast<uint32_t>(static_cast<int32_t>(value));
    }
    return static_cast<uint32_t>(std::min<int64_t>(value, UINT32_MAX));
}

}  // namespace

KRUUID::KRUUID() : KRUUID(Korvanth::UUID::Create()) {}

KRUUID::KRUUID(const Korvanth::UUID& uuid) noexcept : bytes_(uuid.heldBytes()) {}

KRUUID KRUUID::fromUUIDBytes(const Bytes& textOrder) noexcept {
    return KRUUID(reversed(textOrder));
}

KRUUID KRUUID::fromData(const void* data, size_t size) {
    if (!data || size < 16)
        throw KRException("Identifier data holds " + std::to_string(data ? size : 0) +
                          " bytes; 16 are needed.");
    const auto* p = static_cast<const uint8_t*>(data);
    Bytes text;
    for (size_t i = 0; i < 16; ++i) text[kWireToText[i]] = p[i];
    return fromUUIDBytes(text);
}

KRUUID KRUUID::newWithString(const std::string& text) {
    Bytes textOrder{};
    size_t digits = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0) continue;
        if (digits == 32) return Empty();
        textOrder[digits / 2] = static_cast<uint8_t>(textOrder[digits / 2] * 16 + d);
        ++digits;
    }
    if (digits != 32) return Empty();
    return fromUUIDBytes(textOrder);
}

const KRUUID& KRUUID::Empty() {
    static const KRUUID empty{Bytes{}};
    return empty;
}

KRUUID::Bytes KRUUID::osguid() const noexcept {
    return reversed(bytes_);
}

KRUUID::Bytes KRUUID::wireBytes() const noexcept {
    const Bytes text = osguid();
    Bytes wire;
    for (size_t i = 0; i < 16; ++i) wire[i] = text[kWireToText[i]];
    return wire;
}

std::string KRUUID::osgstring() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const Bytes text = osguid();
    std::string out;
    out.reserve(36);
    for (size_t k = 0; k < 16; ++k) {
        out.push_back(kDigits[text[k] >> 4]);
        out.push_back(kDigits[text[k] & 15]);
        if (k == 3 || k == 5 || k == 7 || k == 9) out.push_back('-');
    }
    return out;
}

Korvanth::UUID KRUUID::copyXX() const {
    const Bytes wire = wireBytes();
    return Korvanth::UUID(Korvanth::Buffer(wire.data(), wire.size()));
}

bool KRUUID::isZero() const noexcept {
    return bytes_ == Bytes{};
}

size_t KRUUID::hash() const noexcept {
    // FNV-1a over the stored bytes.
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes_) h = (h ^ b) * 1099511628211ull;
    return static_cast<size_t>(h);
}

KRUUIDex::KRUUIDex(const Korvanth::UUIDex& uuidex) noexcept : KRUUIDex(KRUUID(uuidex.Uuid()), uuidex.N()) {}

KRUUIDex KRUUIDex::newWithString(const std::string& text) {
    const size_t separator = text.find(", ");
    if (separator == std::string::npos) return Empty();
    return KRUUIDex(KRUUID::newWithString(text.substr(0, separator)), parseIndex(text.substr(separator + 2)));
}

const KRUUIDex& KRUUIDex::Empty() {
    static const KRUUIDex empty(KRUUID::Empty(), 0);
    return empty;
}

std::string KRUUIDex::toString() const {
    return osgstring() + ", " + std::to_string(index_);
}

Korvanth::UUIDex KRUUIDex::copyXX() const {
    return Korvanth::UUIDex(KRUUID::copyXX(), index_);
}

KRUUIDex KRUUIDex::decode(const std::string& text) {
    if (text.find(", ") == std::string::npos) return KRUUIDex(KRUUID::newWithString(text), 0);
    return newWithString(text);
}
