#pragma once
// Identifier values of the object layer: KRUUID is a plain GUID, KRUUIDex
// the [MS-ONESTORE] extended form (GUID plus a 32-bit unsigned counter).
// Whatever identifies a model object, a contents entry, a sync record or a
// page crosses into the engine as one of these values; the classes
// themselves stay on this side.
//
// Three byte orders of one value:
// - text order T0..T15: the bytes the 36-character text spells, left to right;
// - wire order (files): first three groups byte-swapped (T3 T2 T1 T0, T5 T4,
//   T7 T6), then T8..T15 as they are;
// - stored order: T15..T0, the field kept here and the layout of the engine's
//   UUID, so the two copy it unchanged.
//
// Equality is symmetric: a plain identifier equals only a plain identifier
// with the same bytes, an extended one only an extended one with the same
// bytes and index (sameGuid compares the GUIDs alone).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Korvanth {
class UUID;
class UUIDex;
}  // namespace Korvanth

class KRUUID {
public:
    using Bytes = std::array<uint8_t, 16>;

    // A new random identifier.
    KRUUID();
    // Keeps the 16 stored-order bytes as they are.
    explicit KRUUID(const Bytes& storedBytes) noexcept : bytes_(storedBytes) {}
    explicit KRUUID(const Korvanth::UUID& uuid) noexcept;
    virtual ~KRUUID() = default;
    KRUUID(const KRUUID&) = default;
    KRUUID& operator=(const KRUUID&) = default;

    // From the 16 bytes in text order.
    static KRUUID fromUUIDBytes(const Bytes& textOrder) noexcept;
    // From the first 16 bytes of `data`, read in wire order. Throws
    // KRException when fewer than 16 bytes are given.
    static KRUUID fromData(const void* data, size_t size);
    // Any text holding exactly 32 hexadecimal digits among other characters
    // (braces, hyphens, blanks) parses; any other text gives Empty().
    static KRUUID newWithString(const std::string& text);
    // The all-zero identifier.
    static const KRUUID& Empty();

    const Bytes& bytes() const noexcept { return bytes_; }
    // The 16 bytes in text order.
    Bytes osguid() const noexcept;
    // The 16 bytes in wire order.
    Bytes wireBytes() const noexcept;
    // "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9": upper-case digits.
    std::string osgstring() const;
    // The engine's value of the same GUID.
    Korvanth::UUID copyXX() const;
    bool isZero() const noexcept;

    // The counter of an extended identifier; none for a plain one.
    virtual std::optional<uint32_t> extendedIndex() const noexcept { return std::nullopt; }
    // The text an archive keeps: the GUID text for a plain identifier, the
    // GUID text with its index for an extended one.
    virtual std::string encode() const { return osgstring(); }
    // Reads what encode wrote (any text newWithString accepts).
    static KRUUID decode(const std::string& text) { return newWithString(text); }

    bool sameGuid(const KRUUID& other) const noexcept { return bytes_ == other.bytes_; }
    bool isEqual(const KRUUID& other) const noexcept {
        return bytes_ == other.bytes_ && extendedIndex() == other.extendedIndex();
    }
    friend bool operator==(const KRUUID& a, const KRUUID& b) noexcept { return a.isEqual(b); }
    // Equal identifiers hash equally; the index is not part of the hash.
    size_t hash() const noexcept;

private:
    Bytes bytes_;
};

class KRUUIDex : public KRUUID {
public:
    // A new random GUID with index 1.
    KRUUIDex() : KRUUID(), index_(1) {}
    // Copies the identifier's GUID and sets the index.
    KRUUIDex(const KRUUID& uuid, uint32_t index) noexcept : KRUUID(uuid.bytes()), index_(index) {}
    explicit KRUUIDex(const Korvanth::UUIDex& uuidex) noexcept;

    static std::shared_ptr<KRUUIDex> newWithUUIDAndIndex(const KRUUID& uuid, uint32_t index) {
        return std::make_shared<KRUUIDex>(uuid, index);
    }
    // "<GUID text>, <index>". Without ", " the result is Empty(). The index
    // is read as a decimal number with an optional sign; negative numbers
    // down to -2147483648 give their 32-bit pattern (-1 is 4294967295), and
    // numbers outside the 32-bit range are clamped to its ends.
    static KRUUIDex newWithString(const std::string& text);
    // The all-zero GUID with index 0.
    static const KRUUIDex& Empty();

    uint32_t index() const noexcept { return index_; }
    // The GUID text, ", " and the index in unsigned decimal.
    std::string toString() const;
    Korvanth::UUIDex copyXX() const;

    std::optional<uint32_t> extendedIndex() const noexcept override { return index_; }
    std::string encode() const override { return toString(); }
    // Reads what encode wrote; a text of a GUID alone (older archives) gives
    // index 0.
    static KRUUIDex decode(const std::string& text);

private:
    uint32_t index_;
};

template <>
struct std::hash<KRUUID> {
    size_t operator()(const KRUUID& id) const noexcept { return id.hash(); }
};
template <>
struct std::hash<KRUUIDex> {
    size_t operator()(const KRUUIDex& id) const noexcept { return id.hash(); }
};
