#include "shared/MS/ONESTORE/FileStructure/CrcAlgorithm.h"

#include <array>

#include "shared/MS/ONESTORE/FileStructure/Header.h"

namespace Korvanth::MSONESTORE {

namespace {

// Eight tables per checksum, made by the compiler: table k gives what a byte
// contributes when k more bytes follow it in the same step, so a step takes
// eight bytes with eight lookups instead of eight dependent rounds of one.
using Tables = std::array<std::array<uint32_t, ICrcAlgorithm::TABLE_SIZE>, 8>;

constexpr uint32_t reflect32(uint32_t v) {
    uint32_t r = 0;
    for (int bit = 0; bit < 32; ++bit) {
        r = (r << 1) | (v & 1u);
        v >>= 1;
    }
    return r;
}

constexpr Tables reflectedTables() {
    Tables t{};
    for (uint32_t i = 0; i < ICrcAlgorithm::TABLE_SIZE; ++i) {
        uint32_t v = reflect32(i);
        for (int k = 0; k < 8; ++k) v = (v & 0x80000000u) ? (v << 1) ^ CRC32c::STANDARD_POLYNOMIAL : (v << 1);
        t[0][i] = reflect32(v);
    }
    for (size_t k = 1; k < t.size(); ++k)
        for (uint32_t i = 0; i < ICrcAlgorithm::TABLE_SIZE; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
    return t;
}

// The Office checksum keeps the low 16 bits of each table entry; the tables
// stay linear in their index, which is all that taking several bytes a step
// relies on.
constexpr Tables officeTables() {
    Tables t{};
    for (uint32_t i = 0; i < ICrcAlgorithm::TABLE_SIZE; ++i) {
        uint32_t v = i << 24;
        for (int k = 0; k < 8; ++k)
            v = (v & 0x80000000u) ? (v << 1) ^ MsoCrc32Compute::STANDARD_POLYNOMIAL : (v << 1);
        t[0][i] = v & 0xFFFFu;
    }
    for (size_t k = 1; k < t.size(); ++k)
        for (uint32_t i = 0; i < ICrcAlgorithm::TABLE_SIZE; ++i)
            t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
    return t;
}

constexpr Tables kReflected = reflectedTables();
constexpr Tables kOffice = officeTables();

uint32_t littleEndian32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace

CRC32c::CRC32c() = default;

uint32_t CRC32c::InitialCrc() const {
    return 0xFFFFFFFFu;
}

uint32_t CRC32c::GenerateCrcPart(const uint8_t* bytes, size_t count, uint32_t start, bool finalize) const {
    uint32_t value = start;
    const Tables& t = kReflected;
    for (; count >= 8; bytes += 8, count -= 8) {
        const uint32_t one = littleEndian32(bytes) ^ value;
        const uint32_t two = littleEndian32(bytes + 4);
        value = t[7][one & 0xFFu] ^ t[6][(one >> 8) & 0xFFu] ^ t[5][(one >> 16) & 0xFFu] ^ t[4][one >> 24] ^
                t[3][two & 0xFFu] ^ t[2][(two >> 8) & 0xFFu] ^ t[1][(two >> 16) & 0xFFu] ^ t[0][two >> 24];
    }
    for (size_t i = 0; i < count; ++i) value = (value >> 8) ^ t[0][(value ^ bytes[i]) & 0xFFu];
    return finalize ? FinalizeCrc(value) : value;
}

uint32_t CRC32c::GenerateCrcPart(const std::vector<uint8_t>* bytes, uint32_t start, bool finalize) const {
    if (!bytes) return GenerateCrcPart(nullptr, 0, start, finalize);
    return GenerateCrcPart(bytes->data(), bytes->size(), start, finalize);
}

uint32_t CRC32c::GenerateCrc(const std::vector<uint8_t>* bytes) const {
    return GenerateCrcPart(bytes, InitialCrc(), true);
}

uint32_t CRC32c::FinalizeCrc(uint32_t value) const {
    return ~value;
}

MsoCrc32Compute::MsoCrc32Compute() = default;

uint32_t MsoCrc32Compute::InitialCrc() const {
    return 0;
}

uint32_t MsoCrc32Compute::GenerateCrcPart(const uint8_t* bytes, size_t count, uint32_t start, bool) const {
    uint32_t value = start;
    const Tables& t = kOffice;
    for (; count >= 8; bytes += 8, count -= 8) {
        const uint32_t one = bigEndian32(bytes) ^ value;
        const uint32_t two = bigEndian32(bytes + 4);
        value = t[7][one >> 24] ^ t[6][(one >> 16) & 0xFFu] ^ t[5][(one >> 8) & 0xFFu] ^ t[4][one & 0xFFu] ^
                t[3][two >> 24] ^ t[2][(two >> 16) & 0xFFu] ^ t[1][(two >> 8) & 0xFFu] ^ t[0][two & 0xFFu];
    }
    for (size_t i = 0; i < count; ++i) value = (value << 8) ^ t[0][((value >> 24) ^ bytes[i]) & 0xFFu];
    return value;
}

uint32_t MsoCrc32Compute::GenerateCrcPart(const std::vector<uint8_t>* bytes, uint32_t start,
                                          bool finalize) const {
    if (!bytes) return GenerateCrcPart(nullptr, 0, start, finalize);
    return GenerateCrcPart(bytes->data(), bytes->size(), start, finalize);
}

uint32_t MsoCrc32Compute::GenerateCrc(const std::vector<uint8_t>* bytes) const {
    return GenerateCrcPart(bytes, InitialCrc(), true);
}

uint32_t MsoCrc32Compute::FinalizeCrc(uint32_t value) const {
    return value;
}

const ICrcAlgorithm* CrcAlgFactory::getCrc32C() {
    static const CRC32c instance;
    return &instance;
}

const ICrcAlgorithm* CrcAlgFactory::getMsoCrc32Compute() {
    static const MsoCrc32Compute instance;
    return &instance;
}

const ICrcAlgorithm* CrcAlgFactory::GetAlg(OneFileType type, FileVersion version) {
    switch (type) {
        case OneFileTypeSection:
            // Sections written by OneNote 2007 (format code 0x1B) check their
            // transaction log with the Office checksum, as tables of contents
            // of that code do; real 2007 sections show it.
            return version == FileVersion2007 ? getMsoCrc32Compute() : getCrc32C();
        case OneFileTypeToc:
            return getMsoCrc32Compute();
        default:
            return nullptr;
    }
}

}  // namespace Korvanth::MSONESTORE
