#pragma once
// Base of the file nodes that declare or revise an object.

#include <memory>

#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/FileNode.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/JCID.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class ObjectSpaceObjectFileNode : public FileNode {
public:
    using FileNode::FileNode;

    virtual JCID GetJCID() const = 0;
    virtual UUIDex GetOID() const = 0;
    // The object's property set (or data) block; null when it has none.
    virtual std::shared_ptr<FileNodeChunkReference> GetPropSetRef() const = 0;
    virtual bool HasOidReferences() const = 0;
    virtual bool HasOsidReferences() const = 0;
    virtual unsigned GetRefCount() const = 0;
};

}  // namespace Korvanth::MSONESTORE
