#pragma once
// Chunk references: where a block of a revision-store file lies and how long
// it is ([MS-ONESTORE] FileChunkReference32, FileChunkReference64x32 and the
// variable-width FileNodeChunkReference that file nodes embed).

#include <cstdint>
#include <memory>

namespace Korvanth {
class Stream;
}

namespace Korvanth::MSONESTORE {

class FileNodeChunkReference {
public:
    using Ptr = std::shared_ptr<FileNodeChunkReference>;

    // Position of a nil reference (size 0).
    static constexpr uint64_t NIL_POSITION = 0xFFFFFFFFFFFFFFFFull;

    // Nil.
    FileNodeChunkReference();
    FileNodeChunkReference(uint64_t position, uint64_t size);
    // Reads the node encoding chosen by the two formats.
    FileNodeChunkReference(Stream& stream, uint32_t stpFormat, uint32_t cbFormat);
    // The same from bytes in memory, which hold at least
    // EncodedSize(stpFormat, cbFormat) of them.
    FileNodeChunkReference(const unsigned char* bytes, uint32_t stpFormat, uint32_t cbFormat);
    virtual ~FileNodeChunkReference() = default;

    uint64_t GetPosition() const { return position_; }
    void SetPosition(uint64_t position) { position_ = position; }
    uint64_t GetSize() const { return size_; }
    void SetSize(uint64_t size) { size_ = size; }
    uint32_t GetStpFormat() const { return stpFormat_; }
    uint32_t GetCbFormat() const { return cbFormat_; }

    // Node encoding: position then size, widths by format (8/4/2/4 and
    // 4/8/1/2 bytes; formats 2 and 3 hold the value divided by 8).
    void Read(Stream& stream, uint32_t stpFormat, uint32_t cbFormat);
    // Writes the node encoding and returns the formats used. A reference read
    // from a file and not changed since keeps its encoding; any other one
    // takes the most compact formats that hold its values.
    void Write(Stream& stream, uint32_t& stpFormat, uint32_t& cbFormat);

    // A reference made in memory with the compact formats already chosen.
    static Ptr CreateNew(uint64_t position, uint64_t size);

    // Bytes the node encoding takes with these formats (0 for formats above 3).
    static uint32_t EncodedSize(uint32_t stpFormat, uint32_t cbFormat);
    // The compact formats for a position and a size.
    static uint32_t CompactStpFormat(uint64_t position);
    static uint32_t CompactCbFormat(uint64_t size);

    virtual bool IsFcrNil() const;
    bool IsFcrZero() const { return position_ == 0 && size_ == 0; }

protected:
    uint64_t position_;
    uint64_t size_ = 0;
    uint32_t stpFormat_ = 0;
    uint32_t cbFormat_ = 0;

private:
    // Remembers the values just read, so that writing back keeps their form.
    void keepAsRead();

    // The values as read; meaningful only when `wasRead_`.
    bool wasRead_ = false;
    uint64_t readPosition_ = 0;
    uint64_t readSize_ = 0;
    uint32_t readStpFormat_ = 0;
    uint32_t readCbFormat_ = 0;
};

// 4-byte position, 4-byte size.
class FileChunkReference32 : public FileNodeChunkReference {
public:
    static constexpr uint64_t NIL_POSITION32 = 0xFFFFFFFFull;

    // Nil (position 0xFFFFFFFF), so that it writes and reads back as nil.
    FileChunkReference32();
    FileChunkReference32(uint64_t position, uint64_t size);
    explicit FileChunkReference32(Stream& stream);

    void Read(Stream& stream);
    void Write(Stream& stream) const;
    bool IsFcrNil() const override;
};

// 8-byte position, 4-byte size.
class FileChunkReference64x32 : public FileNodeChunkReference {
public:
    static constexpr uint32_t ENCODED_SIZE = 12;

    FileChunkReference64x32() = default;
    FileChunkReference64x32(uint64_t position, uint64_t size);
    explicit FileChunkReference64x32(Stream& stream);

    void Read(Stream& stream);
    void Write(Stream& stream) const;
    bool IsFcrNil() const override;
};

// True when the reference is missing, nil or zero.
bool is_bad(const FileNodeChunkReference* reference);
bool is_bad(const std::shared_ptr<FileNodeChunkReference>& reference);

}  // namespace Korvanth::MSONESTORE
