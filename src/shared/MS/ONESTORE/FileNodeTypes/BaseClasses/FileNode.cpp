#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/FileNode.h"

#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"
#include "shared/MS/utils/MemoryStream.h"
#include "shared/utils/Log.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

void FileNode::SetHeaderValue(uint32_t value) {
    fileNodeID_ = FileNode::HeaderId(value);
    size_ = FileNode::HeaderSize(value);
    stpFormat_ = FileNode::HeaderStpFormat(value);
    cbFormat_ = FileNode::HeaderCbFormat(value);
    baseType_ = FileNode::HeaderBaseType(value);
}

uint32_t FileNode::GetHeaderValue() const {
    return fileNodeID_ | size_ << 10 | stpFormat_ << 23 | cbFormat_ << 25 | baseType_ << 27 | 0x80000000u;
}

bool FileNode::IsFNZero() const {
    return fileNodeID_ == 0 && size_ == 0 && stpFormat_ == 0 && cbFormat_ == 0 && baseType_ == 0;
}

uint64_t FileNode::RemainingBytes(Stream& stream) const {
    const uint64_t inStream = StreamBytes::remaining(stream);
    const long long position = stream.Position();
    if (readLimit_ == std::numeric_limits<uint64_t>::max() || position < 0) return inStream;
    const uint64_t pos = static_cast<uint64_t>(position);
    const uint64_t inNode = readLimit_ > pos ? readLimit_ - pos : 0;
    return inNode < inStream ? inNode : inStream;
}

void FileNode::ReadFn(Stream& stream) {
    ReadFnRef(stream);
}

void FileNode::ReadFnRef(Stream& stream) {
    if (file_node_wants_ref(*this))
        chunkRef_ = std::make_shared<FileNodeChunkReference>(stream, stpFormat_, cbFormat_);
}

void FileNode::WriteFn(Stream& body, Stream&) {
    if (!file_node_wants_ref(*this)) return;
    // A node made in memory without a reference still needs one on disk.
    if (!chunkRef_) chunkRef_ = std::make_shared<FileNodeChunkReference>();
    chunkRef_->Write(body, stpFormat_, cbFormat_);
}

void FileNode::ExtractContentsForWriting(std::vector<uint8_t>& out, Stream& file) {
    MSUTILS::MemoryStream body;
    WriteFn(body, file);
    std::vector<unsigned char> bytes;
    body.ToArray(bytes);
    const uint64_t size = bytes.size() + HEADER_SIZE;
    if (size > MAXSIZE)
        KLOG("re_vivuzodo_zid", 1) << "Attempt to write too large filenode. The size should not exceed "
                                   << MAXSIZE << " bytes!" << Korvanth::EndL;
    // A larger Size would spill into StpFormat and corrupt the list.
    if (size > MAX_ENCODABLE_SIZE) throw std::runtime_error("File node is too large to be written");
    size_ = static_cast<uint32_t>(size);
    out.clear();
    out.reserve(size);
    const uint32_t header = GetHeaderValue();
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(header >> (8 * i)));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void GenericFileNode::ReadFn(Stream& stream) {
    body_.clear();
    if (size_ <= HEADER_SIZE) return;
    const long long start = stream.Position();
    // The reference is decoded too (and the stream put back), so that walks
    // can follow references of nodes they do not know.
    if (file_node_wants_ref(*this) &&
        FileNodeChunkReference::EncodedSize(stpFormat_, cbFormat_) <= size_ - HEADER_SIZE) {
        ReadFnRef(stream);
        stream.Seek(start, SeekOriginBegin);
    }
    body_ = StreamBytes::readVector(stream, size_ - HEADER_SIZE);
}

void GenericFileNode::WriteFn(Stream& body, Stream&) {
    StreamBytes::writeBytes(body, body_);
}

bool file_node_wants_ref(const FileNode& node) {
    return node.GetBaseType() == FileNode::BASETYPE_DATA_REF ||
           node.GetBaseType() == FileNode::BASETYPE_LIST_REF;
}

uint32_t write_fn_and_return_size(Stream& body, Stream& file, FileNode* node) {
    const long long before = body.Length();
    node->WriteFn(body, file);
    return static_cast<uint32_t>(body.Length() - before);
}

void write_fn_and_assert_size(Stream& body, Stream& file, FileNode* node, int) {
    node->WriteFn(body, file);
}

}  // namespace Korvanth::MSONESTORE
