#pragma once
// File nodes of the root file node list and of object space manifest lists.

#include <cstdint>
#include <memory>

#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/FileNode.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeIDs.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

// 0x004: names the root object space.
class ObjectSpaceManifestRootFND : public FileNode {
public:
    ObjectSpaceManifestRootFND() : FileNode(FileNodeIDs::ObjectSpaceManifestRootFND, BASETYPE_NO_REF) {}
    // Header values, additional properties and gosidRoot of `other`.
    explicit ObjectSpaceManifestRootFND(const std::shared_ptr<ObjectSpaceManifestRootFND>& other);
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    UUIDex gosidRoot;
};

// 0x008: an object space, its reference pointing at its manifest list.
class ObjectSpaceManifestListReferenceFND : public FileNode {
public:
    ObjectSpaceManifestListReferenceFND()
        : FileNode(FileNodeIDs::ObjectSpaceManifestListReferenceFND, BASETYPE_LIST_REF) {}
    ObjectSpaceManifestListReferenceFND(const ObjectSpaceManifestListReferenceFND& other) = default;
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    UUIDex gosid;
};

// 0x00C: opens an object space manifest list.
class ObjectSpaceManifestListStartFND : public FileNode {
public:
    ObjectSpaceManifestListStartFND()
        : FileNode(FileNodeIDs::ObjectSpaceManifestListStartFND, BASETYPE_NO_REF) {}
    explicit ObjectSpaceManifestListStartFND(const UUIDex& id) : ObjectSpaceManifestListStartFND() {
        gosid = id;
    }
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    UUIDex gosid;
};

// 0x010: its reference points at a revision manifest list.
class RevisionManifestListReferenceFND : public FileNode {
public:
    RevisionManifestListReferenceFND()
        : FileNode(FileNodeIDs::RevisionManifestListReferenceFND, BASETYPE_LIST_REF) {}
    RevisionManifestListReferenceFND(const RevisionManifestListReferenceFND& other) = default;
};

// 0x014: opens a revision manifest list.
class RevisionManifestListStartFND : public FileNode {
public:
    RevisionManifestListStartFND() : FileNode(FileNodeIDs::RevisionManifestListStartFND, BASETYPE_NO_REF) {}
    explicit RevisionManifestListStartFND(const UUIDex& id) : RevisionManifestListStartFND() { gosid = id; }
    void ReadFn(Stream& stream) override;
    void WriteFn(Stream& body, Stream& file) override;

    UUIDex gosid;
    uint32_t nInstance = 0;
};

}  // namespace Korvanth::MSONESTORE
