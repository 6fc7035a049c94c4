#pragma once
// Count overrides: a revision that changes how often an earlier object is
// referenced, without storing the object again, lists the object with its
// new count here. Small counts take one byte and larger ones four, in two
// separate runs of entries.

#include <cstdint>
#include <limits>
#include <vector>

#include "shared/MS/ONESTORE/FundamentalConcepts/CompactID.h"
#include "shared/utils/UUID.h"

namespace Korvanth {
class Stream;
}

namespace Korvanth::MSONESTORE {

// oid CompactID (4), cRef (1).
class ObjectInfoDependencyOverride8 {
public:
    static constexpr uint32_t SIZE = 5;

    void Read(Stream& stream);
    void Write(Stream& stream) const;
    void GetBytes(std::vector<unsigned char>& out) const;

    // Read from a file: the CompactID only (not resolved). Added by the
    // system: the extended GUID only. The object group fills the other side.
    CompactID oid;
    UUIDex guid;
    uint8_t cRef = 0;
};

// oid CompactID (4), cRef (4).
class ObjectInfoDependencyOverride32 {
public:
    static constexpr uint32_t SIZE = 8;

    void Read(Stream& stream);
    void Write(Stream& stream) const;
    void GetBytes(std::vector<unsigned char>& out) const;

    CompactID oid;
    UUIDex guid;
    uint32_t cRef = 0;
};

class ObjectInfoDependencyOverrideData {
public:
    // c8BitOverrides, c32BitOverrides, crc.
    static constexpr uint32_t FIXED_SIZE = 12;

    ObjectInfoDependencyOverrideData() = default;
    ObjectInfoDependencyOverrideData(const ObjectInfoDependencyOverrideData&) = default;
    ObjectInfoDependencyOverrideData& operator=(const ObjectInfoDependencyOverrideData&) = default;

    ObjectInfoDependencyOverrideData(ObjectInfoDependencyOverrideData&&) = default;
    ObjectInfoDependencyOverrideData& operator=(ObjectInfoDependencyOverrideData&&) = default;

    uint32_t C8BitOverrides() const { return static_cast<uint32_t>(overrides8.size()); }
    uint32_t C32BitOverrides() const { return static_cast<uint32_t>(overrides32.size()); }

    // Throws std::runtime_error when the counts claim more entries than the
    // stream holds from its position, or than `available` bytes.
    void Read(Stream& stream, uint64_t available = std::numeric_limits<uint64_t>::max());
    // Reads the data from `available` bytes in memory; false, with nothing
    // changed, when they do not hold it whole.
    bool ReadBytes(const unsigned char* bytes, uint64_t available);
    void Write(Stream& stream) const;
    // Bytes `Write` produces.
    uint64_t SerializedSize() const;

    // cRef above 255 makes a 32-bit entry, else an 8-bit one.
    void AddDependencyOverride(const UUIDex& id, unsigned cRef);
    void AddDependencyOverride(const CompactID& id, unsigned cRef);

    uint32_t crc = 0;
    std::vector<ObjectInfoDependencyOverride8> overrides8;
    std::vector<ObjectInfoDependencyOverride32> overrides32;
};

}  // namespace Korvanth::MSONESTORE
