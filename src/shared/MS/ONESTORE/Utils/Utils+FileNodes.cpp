#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/FileNode.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+FileNodes.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONESTORE {

namespace {

// `path` holds the positions of the lists being walked, outermost first: a
// reference back to one of them would make the walk endless.
void _walk_file_nodes(StreamOS& stream, const std::shared_ptr<FileNodeChunkReference>& chunk,
                      const FileNodeVisitor& visitor, std::set<uint64_t>& path) {
    if (!path.insert(chunk->GetPosition()).second) {
        KLOG("re_vivuzodo_zid", 1) << "File node lists refer to one another in a cycle at "
                                   << chunk->GetPosition() << Korvanth::EndL;
        return;
    }
    auto list = stream.fileNodeList(chunk, false, false);
    for (FileNodeRef ref = list->ReadNextRef(FileNodeList::ModeFull, false); ref.node;
         ref = list->ReadNextRef(FileNodeList::ModeFull, false)) {
        const bool hadReference = ref.node->GetFndChunkRef() != nullptr;
        visitor(ref);
        // The visitor may have rewritten the node; the reference it holds
        // now is the one followed.
        const auto reference = ref.node->GetFndChunkRef();
        if (!hadReference || is_bad(reference) || ref.node->GetBaseType() != FileNode::BASETYPE_LIST_REF)
            continue;
        _walk_file_nodes(
            stream, std::make_shared<FileNodeChunkReference>(reference->GetPosition(), reference->GetSize()),
            visitor, path);
    }
    path.erase(chunk->GetPosition());
}

std::shared_ptr<FileNodeChunkReference> plain(const std::shared_ptr<FileChunkReference64x32>& reference) {
    return std::make_shared<FileNodeChunkReference>(reference->GetPosition(), reference->GetSize());
}

}  // namespace

void walk_file_nodes(StreamOS& stream, const FileNodeVisitor& visitor) {
    const auto header = stream.header();
    if (!header->fcrFileNodeListRoot || is_bad(header->fcrFileNodeListRoot))
        throw DamagedFileError("Store has no root file node list");
    walk_file_nodes(stream, plain(header->fcrFileNodeListRoot), visitor);
    if (header->fcrHashedChunkList && !header->fcrHashedChunkList->IsFcrNil())
        walk_file_nodes(stream, plain(header->fcrHashedChunkList), visitor);
}

void walk_file_nodes(StreamOS& stream, std::shared_ptr<FileNodeChunkReference> chunk,
                     const FileNodeVisitor& visitor) {
    if (!chunk) throw DamagedFileError("File node list has no chunk");
    std::set<uint64_t> path;
    _walk_file_nodes(stream, chunk, visitor, path);
}

void object_space_walk_file_nodes(StreamOS& stream, const UUIDex& osid, const FileNodeVisitor& visitor) {
    const RootFileNode* root = stream.rootFN();
    if (!root) return;
    const auto reference = find_osref(*root, osid);
    if (!reference || is_bad(reference->GetFndChunkRef())) return;
    const auto& chunk = reference->GetFndChunkRef();
    walk_file_nodes(stream, std::make_shared<FileNodeChunkReference>(chunk->GetPosition(), chunk->GetSize()),
                    visitor);
}

void fnd_ref_read(StreamOS& stream, const FileNodeRef& ref) {
    if (!ref.node) throw std::runtime_error("No file node to read");
    stream.Seek(static_cast<long long>(ref.position + FileNode::HEADER_SIZE), SeekOriginBegin);
    ref.node->ReadFn(stream);
}

void fnd_ref_write(StreamOS& stream, const FileNodeRef& ref) {
    if (!ref.node) throw std::runtime_error("No file node to write");
    std::vector<uint8_t> bytes;
    ref.node->ExtractContentsForWriting(bytes, stream);
    if (bytes.size() != ref.size)
        throw std::runtime_error("FileNode (" + std::to_string(ref.node->GetFileNodeId()) +
                                 ") should keep it size when rewriting");
    const std::vector<unsigned char> data(bytes.begin(), bytes.end());
    stream.Seek(static_cast<long long>(ref.position), SeekOriginBegin);
    stream.Write(&data, 0, static_cast<int>(data.size()));
    stream.Flush();
}

}  // namespace Korvanth::MSONESTORE
