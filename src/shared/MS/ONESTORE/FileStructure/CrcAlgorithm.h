#pragma once
// The two checksums of revision-store files: CRC32c (the zlib CRC-32, used
// for .one files and for every header name checksum) and MsoCrc32Compute
// (used for .onetoc2 files), behind one interface, and the factory that
// picks one for a file.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Korvanth::MSONESTORE {

enum OneFileType : int;
enum FileVersion : int;

class ICrcAlgorithm {
public:
    static constexpr size_t TABLE_SIZE = 256;

    virtual ~ICrcAlgorithm() = default;
    // The complete checksum of the bytes.
    virtual uint32_t GenerateCrc(const std::vector<uint8_t>* bytes) const = 0;
    // The running value before any byte. A checksum fed in pieces starts
    // from it and hands each result on to the next piece as it is: every
    // 32-bit value, 0 included, is an ordinary running value.
    virtual uint32_t InitialCrc() const = 0;
    // Continues the running value `start` over more bytes; `finalize` applies
    // FinalizeCrc to the result.
    virtual uint32_t GenerateCrcPart(const std::vector<uint8_t>* bytes, uint32_t start,
                                     bool finalize) const = 0;
    virtual uint32_t FinalizeCrc(uint32_t value) const = 0;

    // The same over a plain byte range, for callers that hold no vector.
    virtual uint32_t GenerateCrcPart(const uint8_t* bytes, size_t count, uint32_t start,
                                     bool finalize) const = 0;
};

// CRC-32 of ISO-HDLC: reflected, polynomial 0x04C11DB7, start 0xFFFFFFFF,
// result complemented.
class CRC32c : public ICrcAlgorithm {
public:
    static constexpr uint32_t STANDARD_POLYNOMIAL = 0x04C11DB7;
    CRC32c();
    uint32_t GenerateCrc(const std::vector<uint8_t>* bytes) const override;
    uint32_t InitialCrc() const override;
    uint32_t GenerateCrcPart(const std::vector<uint8_t>* bytes, uint32_t start, bool finalize) const override;
    uint32_t GenerateCrcPart(const uint8_t* bytes, size_t count, uint32_t start,
                             bool finalize) const override;
    uint32_t FinalizeCrc(uint32_t value) const override;
};

// The Office checksum of .onetoc2 files: polynomial 0xAF, not reflected,
// start 0, no final step.
class MsoCrc32Compute : public ICrcAlgorithm {
public:
    static constexpr uint32_t STANDARD_POLYNOMIAL = 0xAF;
    MsoCrc32Compute();
    uint32_t GenerateCrc(const std::vector<uint8_t>* bytes) const override;
    uint32_t InitialCrc() const override;
    uint32_t GenerateCrcPart(const std::vector<uint8_t>* bytes, uint32_t start, bool finalize) const override;
    uint32_t GenerateCrcPart(const uint8_t* bytes, size_t count, uint32_t start,
                             bool finalize) const override;
    uint32_t FinalizeCrc(uint32_t value) const override;
};

class CrcAlgFactory {
public:
    // Sections of file version 2 use CRC32c; tables of contents and sections
    // of file version 1 (OneNote 2007) use MsoCrc32Compute; any other type
    // has no checksum (null).
    static const ICrcAlgorithm* GetAlg(OneFileType type, FileVersion version);
    // The process-wide instances, made on first use.
    static const ICrcAlgorithm* getCrc32C();
    static const ICrcAlgorithm* getMsoCrc32Compute();
};

}  // namespace Korvanth::MSONESTORE
