#pragma once
// Base of every file node ([MS-ONESTORE] FileNode): the 4-byte header, the
// members every node has and the operations through which file node lists
// read and write nodes.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Korvanth {
class Stream;
}

namespace Korvanth::MSONESTORE {

class FileNodeChunkReference;
class GlobalIdentificationTable;

class FileNode {
public:
    using Ptr = std::shared_ptr<FileNode>;
    using AdditionalProperties = std::map<std::string, std::vector<uint8_t>>;

    // Writing a node larger than this is logged.
    static constexpr uint32_t MAXSIZE = 1024;
    // The Size field has 13 bits: a node this large or larger cannot be
    // encoded and is refused.
    static constexpr uint32_t MAX_ENCODABLE_SIZE = 0x1FFF;
    static constexpr uint32_t HEADER_SIZE = 4;

    // BaseType values.
    static constexpr uint32_t BASETYPE_NO_REF = 0;
    static constexpr uint32_t BASETYPE_DATA_REF = 1;
    static constexpr uint32_t BASETYPE_LIST_REF = 2;

    // The fields of a node's 4-byte header as it is stored, for readers that
    // look at a node where it lies before (or instead of) making it.
    static constexpr uint32_t HeaderId(uint32_t header) { return header & 0x3FF; }
    static constexpr uint32_t HeaderSize(uint32_t header) { return (header >> 10) & 0x1FFF; }
    static constexpr uint32_t HeaderStpFormat(uint32_t header) { return (header >> 23) & 3; }
    static constexpr uint32_t HeaderCbFormat(uint32_t header) { return (header >> 25) & 3; }
    static constexpr uint32_t HeaderBaseType(uint32_t header) { return (header >> 27) & 0xF; }

    FileNode() = default;
    FileNode(uint32_t fileNodeID, uint32_t baseType) : fileNodeID_(fileNodeID), baseType_(baseType) {}
    // Copies every member; chunk reference and table are shared.
    FileNode(const FileNode& other) = default;
    FileNode& operator=(const FileNode& other) = default;
    virtual ~FileNode() = default;

    virtual void SetHeaderValue(uint32_t value);
    virtual std::shared_ptr<FileNodeChunkReference> GetFndChunkRef() const { return chunkRef_; }
    virtual void SetFndChunkRef(std::shared_ptr<FileNodeChunkReference> ref) { chunkRef_ = std::move(ref); }
    virtual uint32_t GetSize() const { return size_; }
    virtual void SetSize(uint32_t size) { size_ = size; }
    virtual bool GetKnownFileNodeType() const { return knownType_; }
    virtual void SetKnownFileNodeType(bool known) { knownType_ = known; }
    virtual uint32_t GetFileNodeId() const { return fileNodeID_; }
    virtual void SetFileNodeId(uint32_t id) { fileNodeID_ = id; }
    virtual std::shared_ptr<GlobalIdentificationTable> GetGIT() const { return git_; }
    virtual void SetGIT(std::shared_ptr<GlobalIdentificationTable> git) { git_ = std::move(git); }
    virtual uint32_t GetStpFormat() const { return stpFormat_; }
    virtual void SetStpFormat(uint32_t format) { stpFormat_ = format; }
    virtual uint32_t GetCbFormat() const { return cbFormat_; }
    virtual void SetCbFormat(uint32_t format) { cbFormat_ = format; }
    virtual uint32_t GetBaseType() const { return baseType_; }
    virtual void SetBaseType(uint32_t baseType) { baseType_ = baseType; }

    // Reads the node after its header: the base reads the chunk reference
    // (BaseType 1 or 2) through ReadFnRef; typed nodes read their fields.
    virtual void ReadFn(Stream& stream);
    virtual void ReadFnRef(Stream& stream);
    // Writes the body (reference, then fields) into `body`; `file` is the
    // store, where a node may place a data block first.
    virtual void WriteFn(Stream& body, Stream& file);
    // Header and body as they go into a list. Throws std::runtime_error for
    // a node whose Size would not fit the header's 13 bits.
    virtual void ExtractContentsForWriting(std::vector<uint8_t>& out, Stream& file);

    // The 31 low header bits are all zero.
    bool IsFNZero() const;
    uint32_t GetHeaderValue() const;
    uint32_t ConstructHeader() const { return GetHeaderValue(); }
    void DeconstructHeader(uint32_t value) { SetHeaderValue(value); }

    const AdditionalProperties& GetAdditionalProperties() const { return additionalProperties_; }
    AdditionalProperties& GetAdditionalProperties() { return additionalProperties_; }
    void SetAdditionalProperties(const AdditionalProperties& properties) {
        additionalProperties_ = properties;
    }

    // Position in the stream where this node's bytes end, set by the list
    // reader before the body is read; bodies never read past it. Unknown
    // (the maximum) for a node not read through a list.
    void SetReadLimit(uint64_t endPosition) { readLimit_ = endPosition; }
    uint64_t GetReadLimit() const { return readLimit_; }
    // Bytes the body may still read from the stream's position: up to the
    // read limit, and never past the end of the stream.
    uint64_t RemainingBytes(Stream& stream) const;

protected:
    uint32_t fileNodeID_ = 0;
    uint32_t size_ = 0;
    uint32_t stpFormat_ = 0;
    uint32_t cbFormat_ = 0;
    uint32_t baseType_ = 0;
    std::shared_ptr<FileNodeChunkReference> chunkRef_;
    std::shared_ptr<GlobalIdentificationTable> git_;
    bool knownType_ = false;
    AdditionalProperties additionalProperties_;
    uint64_t readLimit_ = std::numeric_limits<uint64_t>::max();
};

// A node of a FileNodeID the system does not know. Its body is kept as read
// and written back unchanged, so unknown nodes survive list copies.
class GenericFileNode : public FileNode {
public:
    GenericFileNode() = default;
    explicit GenericFileNode(uint32_t fileNodeID) : FileNode(fileNodeID, 0) {}

    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    // Body bytes after the header, the chunk reference included.
    const std::vector<uint8_t>& GetBody() const { return body_; }
    void SetBody(std::vector<uint8_t> body) { body_ = std::move(body); }

private:
    std::vector<uint8_t> body_;
};

// BaseType is 1 or 2.
bool file_node_wants_ref(const FileNode& node);
// Runs the node's WriteFn and returns the bytes it added to `body`.
uint32_t write_fn_and_return_size(Stream& body, Stream& file, FileNode* node);
// Runs the node's WriteFn; the expected size is for the reader of the code.
void write_fn_and_assert_size(Stream& body, Stream& file, FileNode* node, int expected);

}  // namespace Korvanth::MSONESTORE
