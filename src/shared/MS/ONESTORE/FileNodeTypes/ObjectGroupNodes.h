#pragma once
// File nodes of object groups and data signature groups.

#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/FileNode.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeIDs.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

// 0x08C: starts a data signature group.
class DataSignatureGroupDefinitionFND : public FileNode {
public:
    DataSignatureGroupDefinitionFND()
        : FileNode(FileNodeIDs::DataSignatureGroupDefinitionFND, BASETYPE_NO_REF) {}
    explicit DataSignatureGroupDefinitionFND(const UUIDex& id) : DataSignatureGroupDefinitionFND() {
        DataSignatureGroup = id;
    }
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    UUIDex DataSignatureGroup;
};

// 0x0B0: its reference points at an object group list.
class ObjectGroupListReferenceFND : public FileNode {
public:
    ObjectGroupListReferenceFND() : FileNode(FileNodeIDs::ObjectGroupListReferenceFND, BASETYPE_LIST_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    UUIDex ObjectGroupID;
};

// 0x0B4: opens an object group.
class ObjectGroupStartFND : public FileNode {
public:
    ObjectGroupStartFND() : FileNode(FileNodeIDs::ObjectGroupStartFND, BASETYPE_NO_REF) {}
    explicit ObjectGroupStartFND(const UUIDex& id) : ObjectGroupStartFND() { oid = id; }
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    UUIDex oid;
};

// 0x0B8: closes an object group.
class ObjectGroupEndFND : public FileNode {
public:
    ObjectGroupEndFND() : FileNode(FileNodeIDs::ObjectGroupEndFND, BASETYPE_NO_REF) {}
};

// 0x0C2: a block's reference and the MD5 hash of its bytes.
class HashedChunkDescriptor2FND : public FileNode {
public:
    HashedChunkDescriptor2FND() : FileNode(FileNodeIDs::HashedChunkDescriptor2FND, BASETYPE_DATA_REF) {}
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    UUID guidHash;
};

// 0x0FF: ends the nodes of a full fragment.
class ChunkTerminatorFND : public FileNode {
public:
    ChunkTerminatorFND() : FileNode(FileNodeIDs::ChunkTerminatorFND, BASETYPE_NO_REF) {}
};

}  // namespace Korvanth::MSONESTORE
