#include "shared/MS/ONESTORE/FileNodeTypes/RevisionManifestNodes.h"

#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectInfoDependencyOverrideData.h"
#include "shared/MS/ONESTORE/OtherStructures/EncryptionData.h"
#include "shared/MS/utils/MemoryStream.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

namespace {

// Places `bytes` in a new block at the end of `file`, keeping the file's
// position, and returns the block's reference.
std::shared_ptr<FileNodeChunkReference> appendBlock(Stream& file, const std::vector<unsigned char>& bytes) {
    const long long remembered = file.Position();
    const long long position = file.Length();
    file.Seek(position, SeekOriginBegin);
    StreamBytes::writeBytes(file, bytes);
    file.Flush();
    file.Seek(remembered, SeekOriginBegin);
    return std::make_shared<FileNodeChunkReference>(static_cast<uint64_t>(position), bytes.size());
}

}  // namespace

void RevisionManifestStart4FND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    rid = StreamBytes::readExGuid(stream);
    ridDependent = StreamBytes::readExGuid(stream);
    timeCreation = StreamBytes::readU64(stream);
    RevisionRole = StreamBytes::readU32(stream);
    odcsDefault = StreamBytes::readU16(stream);
}

void RevisionManifestStart4FND::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    StreamBytes::writeExGuid(body, rid);
    StreamBytes::writeExGuid(body, ridDependent);
    StreamBytes::writeUInt(body, timeCreation, 8);
    StreamBytes::writeUInt(body, RevisionRole, 4);
    StreamBytes::writeUInt(body, odcsDefault, 2);
}

RevisionManifestStart6FND::RevisionManifestStart6FND(uint32_t stpFormat, uint32_t cbFormat,
                                                     std::shared_ptr<GlobalIdentificationTable> git)
    : RevisionManifestStart6FND() {
    stpFormat_ = stpFormat;
    cbFormat_ = cbFormat;
    git_ = std::move(git);
}

void RevisionManifestStart6FND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    rid = StreamBytes::readExGuid(stream);
    ridDependent = StreamBytes::readExGuid(stream);
    RevisionRole = StreamBytes::readU32(stream);
    odcsDefault = StreamBytes::readU16(stream);
}

void RevisionManifestStart6FND::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    StreamBytes::writeExGuid(body, rid);
    StreamBytes::writeExGuid(body, ridDependent);
    StreamBytes::writeUInt(body, RevisionRole, 4);
    StreamBytes::writeUInt(body, odcsDefault, 2);
}

void RevisionManifestStart7FND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    base = RevisionManifestStart6FND(stpFormat_, cbFormat_, git_);
    base.ReadFn(stream);
    gctxid = StreamBytes::readExGuid(stream);
}

void RevisionManifestStart7FND::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    write_fn_and_assert_size(body, file, &base, RevisionManifestStart6FND::BODY_SIZE);
    StreamBytes::writeExGuid(body, gctxid);
}

void RootObjectReference2FNDX::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    oidRootCompact = CompactID(git_);
    oidRootCompact.Read(stream);
    oidRoot = oidRootCompact.GetExtendedGuid();
    RootRole = StreamBytes::readU32(stream);
}

void RootObjectReference2FNDX::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    oidRootCompact.Write(body);
    StreamBytes::writeUInt(body, RootRole, 4);
}

void RootObjectReference3FND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    oidRoot = StreamBytes::readExGuid(stream);
    RootRole = StreamBytes::readU32(stream);
}

void RootObjectReference3FND::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    StreamBytes::writeExGuid(body, oidRoot);
    StreamBytes::writeUInt(body, RootRole, 4);
}

RevisionRoleDeclarationFND::RevisionRoleDeclarationFND(uint32_t stpFormat, uint32_t cbFormat,
                                                       std::shared_ptr<GlobalIdentificationTable> git)
    : RevisionRoleDeclarationFND() {
    stpFormat_ = stpFormat;
    cbFormat_ = cbFormat;
    git_ = std::move(git);
}

RevisionRoleDeclarationFND& RevisionRoleDeclarationFND::operator=(const RevisionRoleDeclarationFND& other) {
    rid = other.rid;
    RevisionRole = other.RevisionRole;
    return *this;
}

void RevisionRoleDeclarationFND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    rid = StreamBytes::readExGuid(stream);
    RevisionRole = StreamBytes::readU32(stream);
}

void RevisionRoleDeclarationFND::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    StreamBytes::writeExGuid(body, rid);
    StreamBytes::writeUInt(body, RevisionRole, 4);
}

void RevisionRoleAndContextDeclarationFND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    RevisionRoleDeclarationFND part(stpFormat_, cbFormat_, git_);
    part.ReadFn(stream);
    base = part;
    gctxid = StreamBytes::readExGuid(stream);
}

void RevisionRoleAndContextDeclarationFND::WriteFn(Stream& body, Stream& file) {
    FileNode::WriteFn(body, file);
    write_fn_and_assert_size(body, file, &base, RevisionRoleDeclarationFND::BODY_SIZE);
    StreamBytes::writeExGuid(body, gctxid);
}

void ObjectDataEncryptionKeyV2FNDX::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
}

void ObjectDataEncryptionKeyV2FNDX::WriteFn(Stream& body, Stream& file) {
    if (encryptionData_) {
        MSUTILS::MemoryStream serialised;
        encryptionData_->Write(serialised);
        std::vector<unsigned char> bytes;
        serialised.ToArray(bytes);
        chunkRef_ = appendBlock(file, bytes);
    } else if (!chunkRef_) {
        throw std::runtime_error("ObjectDataEncryptionKeyV2FNDX has no encryption data to write");
    }
    FileNode::WriteFn(body, file);
}

std::shared_ptr<EncryptionData> ObjectDataEncryptionKeyV2FNDX::ReadEncryptionData(Stream& stream) {
    if (!chunkRef_) return nullptr;
    auto data = std::make_shared<EncryptionData>();
    if (!data->Read(*chunkRef_, stream)) return nullptr;
    return data;
}

ObjectInfoDependencyOverridesFND::ObjectInfoDependencyOverridesFND()
    : FileNode(FileNodeIDs::ObjectInfoDependencyOverridesFND, BASETYPE_DATA_REF),
      data(std::make_shared<ObjectInfoDependencyOverrideData>()) {}

void ObjectInfoDependencyOverridesFND::ReadFn(Stream& stream) {
    FileNode::ReadFn(stream);
    // The data the node was made with is read into when no one else holds it.
    if (!data || data.use_count() != 1) data = std::make_shared<ObjectInfoDependencyOverrideData>();
    if (!chunkRef_ || chunkRef_->IsFcrNil()) {
        data->Read(stream, RemainingBytes(stream));
        return;
    }
    const long long remembered = stream.Position();
    const long long length = stream.Length();
    if (length < 0 || chunkRef_->GetPosition() > static_cast<uint64_t>(length) ||
        chunkRef_->GetSize() > static_cast<uint64_t>(length) - chunkRef_->GetPosition())
        throw std::runtime_error("ObjectInfoDependencyOverrideData lies outside the file");
    stream.Seek(static_cast<long long>(chunkRef_->GetPosition()), SeekOriginBegin);
    data->Read(stream, chunkRef_->GetSize());
    stream.Seek(remembered, SeekOriginBegin);
}

void ObjectInfoDependencyOverridesFND::WriteFn(Stream& body, Stream& file) {
    if (!data) data = std::make_shared<ObjectInfoDependencyOverrideData>();
    MSUTILS::MemoryStream serialised;
    data->Write(serialised);
    std::vector<unsigned char> bytes;
    serialised.ToArray(bytes);
    chunkRef_ = std::make_shared<FileNodeChunkReference>();
    if (bytes.size() > MAX_INLINE_DATA) chunkRef_ = appendBlock(file, bytes);
    FileNode::WriteFn(body, file);
    if (chunkRef_->GetSize() == 0) StreamBytes::writeBytes(body, bytes);
}

}  // namespace Korvanth::MSONESTORE
