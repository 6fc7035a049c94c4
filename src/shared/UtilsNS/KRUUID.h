#pragma once
// The object layer's identifier objects, as far as they are built so far: a
// GUID (KRUUID) and an [MS-ONESTORE] extended GUID (KRUUIDex), made from the
// engine's values. The engine never sees these classes; the object layer
// builds them from Korvanth::UUID and Korvanth::UUIDex.
//
// The 16 bytes are kept in stored order, the text-order bytes reversed (last
// text byte first): the same layout as the engine's UUID, copied unchanged.

#include <array>
#include <cstdint>
#include <memory>

namespace Korvanth {
class UUID;
class UUIDex;
}  // namespace Korvanth

class KRUUID {
public:
    using Bytes = std::array<uint8_t, 16>;

    // Keeps the 16 stored-order bytes as they are.
    explicit KRUUID(const Bytes& storedBytes) noexcept : bytes_(storedBytes) {}
    explicit KRUUID(const Korvanth::UUID& uuid) noexcept;
    virtual ~KRUUID() = default;

    const Bytes& bytes() const noexcept { return bytes_; }

private:
    Bytes bytes_;
};

class KRUUIDex : public KRUUID {
public:
    // Copies the identifier's bytes and sets the index.
    KRUUIDex(const KRUUID& uuid, uint32_t index) noexcept : KRUUID(uuid.bytes()), index_(index) {}
    explicit KRUUIDex(const Korvanth::UUIDex& uuidex) noexcept;

    static std::shared_ptr<KRUUIDex> newWithUUIDAndIndex(const KRUUID& uuid, uint32_t index) {
        return std::make_shared<KRUUIDex>(uuid, index);
    }

    uint32_t index() const noexcept { return index_; }

private:
    uint32_t index_;
};
