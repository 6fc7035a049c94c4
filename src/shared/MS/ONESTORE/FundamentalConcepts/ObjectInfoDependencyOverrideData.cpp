#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectInfoDependencyOverrideData.h"

#include <algorithm>
#include <stdexcept>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/ByteCursor.h"
#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

namespace {

// The entry as Write puts it, built in place: the checksum of a group runs
// over every entry of every group read, so no stream is made per entry.
// The identifier is checked as its own writer checks it.
void entryBytes(const CompactID& oid, uint32_t cRef, size_t countBytes, std::vector<unsigned char>& out) {
    if (oid.GetN() > 255)
        throw std::runtime_error(
            "Trying to write CompactID.N that is more that Byte. This will corrupt the file");
    if (oid.GetGuidIndex() > CompactID::MAX_GUID_INDEX)
        throw std::runtime_error("CompactID index does not fit 24 bits");
    const uint32_t value = oid.GetValue();
    out.resize(4 + countBytes);
    for (size_t i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
    for (size_t i = 0; i < countBytes; ++i) out[4 + i] = static_cast<unsigned char>(cRef >> (8 * i));
}

// Bytes taken by the entries of the two counts.
uint64_t entriesSize(uint64_t c8, uint64_t c32) {
    return c8 * ObjectInfoDependencyOverride8::SIZE + c32 * ObjectInfoDependencyOverride32::SIZE;
}

}  // namespace

void ObjectInfoDependencyOverride8::Read(Stream& stream) {
    oid = CompactID();
    oid.Read(stream);
    cRef = StreamBytes::readU8(stream);
}

void ObjectInfoDependencyOverride8::Write(Stream& stream) const {
    oid.Write(stream);
    StreamBytes::writeU8(stream, cRef);
}

void ObjectInfoDependencyOverride8::GetBytes(std::vector<unsigned char>& out) const {
    entryBytes(oid, cRef, 1, out);
}

void ObjectInfoDependencyOverride32::Read(Stream& stream) {
    oid = CompactID();
    oid.Read(stream);
    cRef = StreamBytes::readU32(stream);
}

void ObjectInfoDependencyOverride32::Write(Stream& stream) const {
    oid.Write(stream);
    StreamBytes::writeUInt(stream, cRef, 4);
}

void ObjectInfoDependencyOverride32::GetBytes(std::vector<unsigned char>& out) const {
    entryBytes(oid, cRef, 4, out);
}

bool ObjectInfoDependencyOverrideData::ReadBytes(const unsigned char* bytes, uint64_t available) {
    if (available < FIXED_SIZE) return false;
    const uint32_t c8 = loadU32(bytes), c32 = loadU32(bytes + 4);
    if (entriesSize(c8, c32) > available - FIXED_SIZE) return false;
    crc = loadU32(bytes + 8);
    const unsigned char* at = bytes + FIXED_SIZE;
    overrides8.assign(c8, ObjectInfoDependencyOverride8());
    for (auto& entry : overrides8) {
        entry.oid.SetValue(loadU32(at));
        entry.cRef = at[4];
        at += ObjectInfoDependencyOverride8::SIZE;
    }
    overrides32.assign(c32, ObjectInfoDependencyOverride32());
    for (auto& entry : overrides32) {
        entry.oid.SetValue(loadU32(at));
        entry.cRef = loadU32(at + 4);
        at += ObjectInfoDependencyOverride32::SIZE;
    }
    return true;
}

void ObjectInfoDependencyOverrideData::Read(Stream& stream, uint64_t available) {
    // Bytes in memory are read where they lie; anything they do not hold
    // whole is read through the stream, which reports it.
    if (InPlaceBytes* bytes = stream.inPlace()) {
        const uint64_t room = std::min<uint64_t>(available, bytes->remaining());
        if (room >= FIXED_SIZE && bytes->readable(bytes->position, FIXED_SIZE)) {
            const unsigned char* at = bytes->data + bytes->position;
            const uint64_t needed = FIXED_SIZE + entriesSize(loadU32(at), loadU32(at + 4));
            if (needed <= room && bytes->readable(bytes->position, static_cast<size_t>(needed)) &&
                ReadBytes(at, needed)) {
                bytes->position += static_cast<size_t>(needed);
                return;
            }
        }
    }
    const uint32_t c8 = StreamBytes::readU32(stream);
    const uint32_t c32 = StreamBytes::readU32(stream);
    crc = StreamBytes::readU32(stream);
    // The counts come from the file: the entries they claim must be there
    // before any is made.
    const uint64_t needed = entriesSize(c8, c32);
    const uint64_t room = available >= FIXED_SIZE ? available - FIXED_SIZE : 0;
    if (needed > room || needed > StreamBytes::remaining(stream))
        throw DamagedFileError("ObjectInfoDependencyOverrideData counts more entries than its data holds");
    overrides8.assign(c8, ObjectInfoDependencyOverride8());
    overrides32.assign(c32, ObjectInfoDependencyOverride32());
    for (auto& entry : overrides8) entry.Read(stream);
    for (auto& entry : overrides32) entry.Read(stream);
}

void ObjectInfoDependencyOverrideData::Write(Stream& stream) const {
    StreamBytes::writeUInt(stream, C8BitOverrides(), 4);
    StreamBytes::writeUInt(stream, C32BitOverrides(), 4);
    StreamBytes::writeUInt(stream, crc, 4);
    for (const auto& entry : overrides8) entry.Write(stream);
    for (const auto& entry : overrides32) entry.Write(stream);
}

uint64_t ObjectInfoDependencyOverrideData::SerializedSize() const {
    return FIXED_SIZE + entriesSize(C8BitOverrides(), C32BitOverrides());
}

void ObjectInfoDependencyOverrideData::AddDependencyOverride(const UUIDex& id, unsigned cRef) {
    if (cRef > 255) {
        ObjectInfoDependencyOverride32& entry = overrides32.emplace_back();
        entry.guid = id;
        entry.cRef = cRef;
    } else {
        ObjectInfoDependencyOverride8& entry = overrides8.emplace_back();
        entry.guid = id;
        entry.cRef = static_cast<uint8_t>(cRef);
    }
}

void ObjectInfoDependencyOverrideData::AddDependencyOverride(const CompactID& id, unsigned cRef) {
    if (cRef > 255) {
        ObjectInfoDependencyOverride32& entry = overrides32.emplace_back();
        entry.oid = id;
        entry.cRef = cRef;
    } else {
        ObjectInfoDependencyOverride8& entry = overrides8.emplace_back();
        entry.oid = id;
        entry.cRef = static_cast<uint8_t>(cRef);
    }
}

}  // namespace Korvanth::MSONESTORE
