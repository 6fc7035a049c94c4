#pragma once
// Base of the two root object references of a revision.

#include <cstdint>

#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/FileNode.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class RootObjectFileNode : public FileNode {
public:
    using FileNode::FileNode;

    UUIDex oidRoot;
    uint32_t RootRole = 0;
};

}  // namespace Korvanth::MSONESTORE
