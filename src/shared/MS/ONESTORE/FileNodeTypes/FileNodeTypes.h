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

// Readers of lists dispatch on a node's type identifier instead of trying one
// cast after another. A list makes every node of a known identifier as that
// identifier's own class and flags it known, so the identifier names the
// class; a node not flagged known is of no type here.

// The node as T when it is a known node of the identifier `id`, else null.
template <class T>
T* file_node_as(FileNode* node, uint32_t id) {
    return node && node->GetKnownFileNodeType() && node->GetFileNodeId() == id ? static_cast<T*>(node)
                                                                               : nullptr;
}

// The node as an object declaration (any of the twelve declaring identifiers),
// else null.
ObjectSpaceObjectFileNode* file_node_as_declaration(FileNode* node);
// The node as a root object reference, else null.
RootObjectFileNode* file_node_as_root(FileNode* node);
// A known node of the identifier `id`.
inline bool file_node_is(const FileNode* node, uint32_t id) {
    return node && node->GetKnownFileNodeType() && node->GetFileNodeId() == id;
}

}  // namespace Korvanth::MSONESTORE
