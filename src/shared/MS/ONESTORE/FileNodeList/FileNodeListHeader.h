#pragma once
// The 16-byte header that opens every fragment of a file node list
// ([MS-ONESTORE] FileNodeListHeader).

#include <cstdint>

namespace Korvanth {
class Stream;
}

namespace Korvanth::MSONESTORE {

class FileNodeListHeader {
public:
    static constexpr uint64_t MAGIC = 0xA4567AB1F5F7F4C4ull;
    static constexpr uint32_t SIZE = 16;
    // Identifiers below this are reserved; real lists start here.
    static constexpr uint32_t MIN_LIST_ID = 0x10;

    FileNodeListHeader() = default;
    FileNodeListHeader(uint32_t fileNodeListID, uint32_t nFragmentSequence);
    FileNodeListHeader(Stream& stream, bool lenient);

    // A wrong magic is logged, and thrown as std::runtime_error unless
    // `lenient`. A list identifier below MIN_LIST_ID is only logged: real
    // files use such identifiers.
    void Read(Stream& stream, bool lenient);
    // The same from the header's 16 bytes where they lie, `offset` in the
    // file.
    void Read(const unsigned char* bytes, uint64_t offset, bool lenient);
    // Always writes the magic constant.
    void Write(Stream& stream) const;

    uint64_t GetMagic() const { return uintMagic_; }
    uint32_t GetFileNodeListID() const { return fileNodeListID_; }
    uint32_t GetFragmentSequence() const { return nFragmentSequence_; }

private:
    uint64_t uintMagic_ = 0;
    uint32_t fileNodeListID_ = 0;
    uint32_t nFragmentSequence_ = 0;
};

}  // namespace Korvanth::MSONESTORE
