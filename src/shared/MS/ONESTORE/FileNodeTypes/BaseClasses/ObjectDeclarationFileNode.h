#pragma once
// Object nodes that carry an ObjectDeclaration2Body.

#include <memory>

#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/ObjectSpaceObjectFileNode.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectDeclaration.h"

namespace Korvanth::MSONESTORE {

class ObjectDeclarationFileNode : public ObjectSpaceObjectFileNode {
public:
    using ObjectSpaceObjectFileNode::ObjectSpaceObjectFileNode;

    JCID GetJCID() const override { return body.jcid; }
    UUIDex GetOID() const override { return body.oid.GetExtendedGuid(); }
    std::shared_ptr<FileNodeChunkReference> GetPropSetRef() const override { return GetFndChunkRef(); }
    bool HasOidReferences() const override { return body.fHasOidReferences; }
    bool HasOsidReferences() const override { return body.fHasOsidReferences; }

    ObjectDeclaration2Body body;
};

}  // namespace Korvanth::MSONESTORE
