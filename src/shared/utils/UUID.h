#pragma once
// Korvanth::UUID, the engine's 16-byte GUID, and Korvanth::UUIDex (also
// written Guidex), the [MS-ONESTORE] ExtendedGUID: a GUID plus an unsigned
// 32-bit counter. Both are plain values used as keys of every identifier map
// of the revision store, so equality and order are byte comparisons that
// never allocate.
//
// Byte orders: g0 ... g15 are the bytes in the order the canonical text
// spells them. A UUID holds them reversed (g15 first), which makes the total
// order a plain lexicographic comparison of the held bytes. The stored form
// of files is the [MS-DTYP] GUID packet: g3 g2 g1 g0 g5 g4 g7 g6 g8 ... g15.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "shared/utils/String.h"

namespace Korvanth {

class Stream;

class UUID {
public:
    // The 16 held bytes, g15 first.
    using Bytes = std::array<uint8_t, 16>;

    // The all-zero GUID.
    constexpr UUID() noexcept = default;
    // Parses GUID text (any of the toString forms, see parseFormattedString);
    // text that does not parse gives the all-zero GUID.
    explicit UUID(const String& text);
    // Takes the 16-byte stored form; any other length gives the all-zero GUID.
    explicit UUID(const Buffer& stored);
    // Takes the 16 bytes of the stored form at `stored`, without copying
    // them anywhere first.
    static UUID FromStored(const unsigned char* stored);
    // A narrow literal would otherwise silently become a Buffer and so a zero
    // GUID: narrow text goes through Parse.
    UUID(const char*) = delete;

    // Narrow-text parse; the all-zero GUID when the text does not parse.
    static UUID Parse(const std::string& text);
    // A new random (version 4) GUID from the secure random source.
    static UUID Create();
    // The shared all-zero GUID.
    static const UUID& Empty();

    // Parses into this value: 0 on success, -1 on failure (value untouched).
    // Blanks, "(", ")", ",", "-", "{", "}" and the pair "0x" are dropped
    // wherever they stand; exactly 32 hex digits must remain.
    int parseFormattedString(const std::string& text);

    // Text by the first character of `format`: B {braced}, D (or empty)
    // hyphenated, N digits only, P (parenthesised), X {0x..., {0x.., ...}};
    // lower-case digits. Any other first character gives the empty string.
    String toString(const String& format) const;
    // The 16-byte stored form.
    Buffer toBuffer() const;

    // The held bytes (g15 first): the layout the object layer's identifier
    // objects copy unchanged.
    const Bytes& heldBytes() const noexcept { return bytes_; }

    explicit operator bool() const noexcept {
        for (uint8_t b : bytes_)
            if (b != 0) return true;
        return false;
    }

    // Held-byte order: g15 is the most significant byte.
    friend bool operator==(const UUID& a, const UUID& b) noexcept {
        return std::memcmp(a.bytes_.data(), b.bytes_.data(), 16) == 0;
    }
    friend std::strong_ordering operator<=>(const UUID& a, const UUID& b) noexcept {
        return std::memcmp(a.bytes_.data(), b.bytes_.data(), 16) <=> 0;
    }

    friend UUID operator^(const UUID& a, const UUID& b) noexcept {
        UUID r;
        for (size_t i = 0; i < 16; ++i) r.bytes_[i] = static_cast<uint8_t>(a.bytes_[i] ^ b.bytes_[i]);
        return r;
    }

private:
    Bytes bytes_{};
};

class UUIDex {
public:
    constexpr UUIDex() noexcept = default;
    constexpr UUIDex(const UUID& guid, uint32_t n) noexcept : guid_(guid), n_(n) {}
    // Reads the 20-byte stream form.
    explicit UUIDex(Stream& stream);
    // Parses the text form "<GUID>, <n>" (also "<GUID>,<n>" and "<GUID>, <<n>>",
    // found anywhere in the text). Throws std::runtime_error "Error while
    // parsing Guidex string" when no such text is found or the counter does
    // not fit 32 bits unsigned. A GUID part that does not parse gives the
    // zero GUID.
    explicit UUIDex(const String& text);

    // Stream form: the GUID's 16-byte stored form, then n (4 bytes LE).
    // Read throws std::runtime_error when the stream ends before 20 bytes.
    void Read(Stream& stream);
    void Write(Stream& stream) const;

    // "00112233-4455-6677-8899-AABBCCDDEEFF, 7"
    String toString() const;

    const UUID& ID() const noexcept { return guid_; }
    const UUID& Uuid() const noexcept { return guid_; }
    uint32_t N() const noexcept { return n_; }
    void SetUUID(const UUID& guid) noexcept { guid_ = guid; }
    void SetID(const UUID& guid) noexcept { guid_ = guid; }
    void SetN(uint32_t n) noexcept { n_ = n; }

    static const UUIDex& Empty();
    // The zero GUID with a non-zero counter is not null.
    bool IsNULL() const noexcept { return n_ == 0 && !guid_; }

    // A new random GUID with counter 1.
    static UUIDex Generate();
    static UUIDex GetNew() { return Generate(); }

    // Data1 of the GUID XOR n, the rest unchanged.
    UUID EncryptAsGuid() const;
    // GUIDs XORed byte by byte, counters XORed.
    static UUIDex ExGuidXOR(const UUIDex& a, const UUIDex& b) noexcept {
        return UUIDex(a.guid_ ^ b.guid_, a.n_ ^ b.n_);
    }

    // GUID first, then the counter.
    friend bool operator==(const UUIDex& a, const UUIDex& b) noexcept = default;
    friend std::strong_ordering operator<=>(const UUIDex& a, const UUIDex& b) noexcept {
        if (auto c = a.guid_ <=> b.guid_; c != 0) return c;
        return a.n_ <=> b.n_;
    }

private:
    UUID guid_;
    uint32_t n_ = 0;
};

using Guidex = UUIDex;

}  // namespace Korvanth

template <>
struct std::hash<Korvanth::UUID> {
    size_t operator()(const Korvanth::UUID& u) const noexcept {
        uint64_t lo, hi;
        std::memcpy(&lo, u.heldBytes().data(), 8);
        std::memcpy(&hi, u.heldBytes().data() + 8, 8);
        // GUIDs are mostly random already; mixing the halves is enough.
        return static_cast<size_t>(lo ^ (hi * 0x9E3779B97F4A7C15ULL));
    }
};

template <>
struct std::hash<Korvanth::UUIDex> {
    size_t operator()(const Korvanth::UUIDex& u) const noexcept {
        return std::hash<Korvanth::UUID>{}(u.ID()) ^ (static_cast<size_t>(u.N()) * 0xC2B2AE3D27D4EB4FULL);
    }
};
