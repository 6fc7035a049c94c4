#pragma once
// Encoding and decoding single file nodes in memory, for the node tests.

#include <cstdint>
#include <memory>
#include <vector>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/FileNode.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/utils/MemoryStream.h"

namespace NodeCoding {

using Bytes = std::vector<uint8_t>;

// Header and body as a list would append them; `file` receives any block the
// node places outside itself.
inline Bytes encode(Korvanth::MSONESTORE::FileNode& node, Korvanth::Stream& file) {
    Bytes out;
    node.ExtractContentsForWriting(out, file);
    return out;
}

inline Bytes encode(Korvanth::MSONESTORE::FileNode& node) {
    Korvanth::MSUTILS::MemoryStream file;
    return encode(node, file);
}

// A node read from its bytes as the list reader reads it: class by ID,
// header decoded, table attached, body read.
inline std::shared_ptr<Korvanth::MSONESTORE::FileNode> decode(
    const Bytes& bytes, std::shared_ptr<Korvanth::MSONESTORE::GlobalIdentificationTable> git = nullptr) {
    using namespace Korvanth;
    MSUTILS::MemoryStream stream(std::vector<unsigned char>(bytes.begin(), bytes.end()), FileOpenModeRead);
    const uint32_t header = uint32_t(bytes.at(0)) | uint32_t(bytes.at(1)) << 8 | uint32_t(bytes.at(2)) << 16 |
                            uint32_t(bytes.at(3)) << 24;
    auto node = MSONESTORE::FileNodeList::InstantiateFileNode(header & 0x3FF);
    node->SetHeaderValue(header);
    node->SetGIT(std::move(git));
    node->SetReadLimit(bytes.size());
    stream.Seek(4, SeekOriginBegin);
    node->ReadFn(stream);
    return node;
}

}  // namespace NodeCoding
