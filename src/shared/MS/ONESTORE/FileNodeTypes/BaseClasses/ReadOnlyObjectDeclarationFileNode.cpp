#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/ReadOnlyObjectDeclarationFileNode.h"

#include <algorithm>

#include "shared/utils/Buffer.h"

namespace Korvanth::MSONESTORE {

std::shared_ptr<FileNodeChunkReference> ReadOnlyObjectDeclarationFileNode::GetFndChunkRef() const {
    return inner ? inner->GetFndChunkRef() : FileNode::GetFndChunkRef();
}

void ReadOnlyObjectDeclarationFileNode::SetFndChunkRef(std::shared_ptr<FileNodeChunkReference> ref) {
    if (inner) inner->SetFndChunkRef(ref);
    FileNode::SetFndChunkRef(std::move(ref));
}

JCID ReadOnlyObjectDeclarationFileNode::GetJCID() const {
    return inner ? inner->GetJCID() : JCID();
}

UUIDex ReadOnlyObjectDeclarationFileNode::GetOID() const {
    return inner ? inner->GetOID() : UUIDex();
}

std::shared_ptr<FileNodeChunkReference> ReadOnlyObjectDeclarationFileNode::GetPropSetRef() const {
    return inner ? inner->GetPropSetRef() : nullptr;
}

bool ReadOnlyObjectDeclarationFileNode::HasOidReferences() const {
    return inner && inner->HasOidReferences();
}

bool ReadOnlyObjectDeclarationFileNode::HasOsidReferences() const {
    return inner && inner->HasOsidReferences();
}

void ReadOnlyObjectDeclarationFileNode::CalcMd5Hash(const std::vector<uint8_t>* bytes) {
    const Buffer digest = bytes ? Buffer(bytes->data(), bytes->size()).getHashMD5() : Buffer().getHashMD5();
    std::copy_n(digest.bytes(), std::min<size_t>(digest.size(), md5Hash.size()), md5Hash.begin());
}

UUID ReadOnlyObjectDeclarationFileNode::GetMD5HashGuid() const {
    return UUID(Buffer(md5Hash.data(), md5Hash.size()));
}

}  // namespace Korvanth::MSONESTORE
