#include "shared/MS/ONESTORE/FileStructure/CrcAlgorithm.h"

#include "shared/MS/ONESTORE/FileStructure/Header.h"

namespace Korvanth::MSONESTORE {

namespace {

uint32_t reflect32(uint32_t v) {
    uint32_t r = 0;
    for (int bit = 0; bit < 32; ++bit) {
        r = (r << 1) | (v & 1u);
        v >>= 1;
    }
    return r;
}

}  // namespace

CRC32c::CRC32c() {
    for (uint32_t i = 0; i < TABLE_SIZE; ++i) {
        uint32_t v = reflect32(i);
        for (int k = 0; k < 8; ++k) v = (v & 0x80000000u) ? (v << 1) ^ STANDARD_POLYNOMIAL : (v << 1);
        table_[i] = reflect32(v);
    }
}

uint32_t CRC32c::GenerateCrcPart(const uint8_t* bytes, size_t count, uint32_t start, bool finalize) const {
    // The format's running values start from 0; the algorithm's own start
    // value is all ones.
    uint32_t value = start == 0 ? 0xFFFFFFFFu : start;
    for (size_t i = 0; i < count; ++i) value = (value >> 8) ^ table_[(value ^ bytes[i]) & 0xFFu];
    return finalize ? FinalizeCrc(value) : value;
}

uint32_t CRC32c::GenerateCrcPart(const std::vector<uint8_t>* bytes, uint32_t start, bool finalize) const {
    if (!bytes) return GenerateCrcPart(nullptr, 0, start, finalize);
    return GenerateCrcPart(bytes->data(), bytes->size(), start, finalize);
}

uint32_t CRC32c::GenerateCrc(const std::vector<uint8_t>* bytes) const {
    return GenerateCrcPart(bytes, 0xFFFFFFFFu, true);
}

uint32_t CRC32c::FinalizeCrc(uint32_t value) const {
    return ~value;
}

MsoCrc32Compute::MsoCrc32Compute() {
    for (uint32_t i = 0; i < TABLE_SIZE; ++i) {
        uint32_t v = i << 24;
        for (int k = 0; k < 8; ++k) v = (v & 0x80000000u) ? (v << 1) ^ STANDARD_POLYNOMIAL : (v << 1);
        table_[i] = v & 0xFFFFu;
    }
}

uint32_t MsoCrc32Compute::GenerateCrcPart(const uint8_t* bytes, size_t count, uint32_t start, bool) const {
    uint32_t value = start;
    for (size_t i = 0; i < count; ++i) value = (value << 8) ^ table_[((value >> 24) ^ bytes[i]) & 0xFFu];
    return value;
}

uint32_t MsoCrc32Compute::GenerateCrcPart(const std::vector<uint8_t>* bytes, uint32_t start,
                                          bool finalize) const {
    if (!bytes) return GenerateCrcPart(nullptr, 0, start, finalize);
    return GenerateCrcPart(bytes->data(), bytes->size(), start, finalize);
}

uint32_t MsoCrc32Compute::GenerateCrc(const std::vector<uint8_t>* bytes) const {
    return GenerateCrcPart(bytes, 0, true);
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
