#pragma once
// Object nodes that wrap a declaration node and the MD5 hash of the object's
// data.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/ObjectDeclarationFileNode.h"

namespace Korvanth::MSONESTORE {

class ReadOnlyObjectDeclarationFileNode : public ObjectSpaceObjectFileNode {
public:
    using ObjectSpaceObjectFileNode::ObjectSpaceObjectFileNode;

    // The reference is the inner node's.
    std::shared_ptr<FileNodeChunkReference> GetFndChunkRef() const override;
    void SetFndChunkRef(std::shared_ptr<FileNodeChunkReference> ref) override;

    JCID GetJCID() const override;
    UUIDex GetOID() const override;
    std::shared_ptr<FileNodeChunkReference> GetPropSetRef() const override;
    bool HasOidReferences() const override;
    bool HasOsidReferences() const override;

    // Stores the MD5 digest of the bytes.
    void CalcMd5Hash(const std::vector<uint8_t>* bytes);
    // The 16 hash bytes taken as the stored form of a GUID.
    UUID GetMD5HashGuid() const;

    std::shared_ptr<ObjectDeclarationFileNode> inner;
    std::array<uint8_t, 16> md5Hash{};
};

}  // namespace Korvanth::MSONESTORE
