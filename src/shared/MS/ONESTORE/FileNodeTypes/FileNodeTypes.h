#pragma once
// Every file node type the system knows, and their names for diagnostics.

#include "shared/MS/ONESTORE/FileNodeTypes/FileDataNodes.h"
#include "shared/MS/ONESTORE/FileNodeTypes/GlobalIdTableNodes.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectDeclarationNodes.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectGroupNodes.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"
#include "shared/MS/ONESTORE/FileNodeTypes/RevisionManifestNodes.h"
#include "shared/utils/String.h"

namespace Korvanth::MSONESTORE {

// "Korvanth.OneStore.ComplexTypes.StoreStructures.FileNodeList.FileNodeTypes."
// followed by the class name of the ID, or by "UnknownFND".
String FileNodeTypeName(unsigned fileNodeID);

// Whether a class of its own reads the ID.
bool IsKnownFileNodeID(unsigned fileNodeID);

}  // namespace Korvanth::MSONESTORE
