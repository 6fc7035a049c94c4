#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"

#include <map>
#include <string>

namespace Korvanth::MSONESTORE {

namespace {

const std::map<unsigned, const wchar_t*>& typeNames() {
    static const std::map<unsigned, const wchar_t*> names = {
        {FileNodeIDs::ObjectSpaceManifestRootFND, L"ObjectSpaceManifestRootFND"},
        {FileNodeIDs::ObjectSpaceManifestListReferenceFND, L"ObjectSpaceManifestListReferenceFND"},
        {FileNodeIDs::ObjectSpaceManifestListStartFND, L"ObjectSpaceManifestListStartFND"},
        {FileNodeIDs::RevisionManifestListReferenceFND, L"RevisionManifestListReferenceFND"},
        {FileNodeIDs::RevisionManifestListStartFND, L"RevisionManifestListStartFND"},
        {FileNodeIDs::RevisionManifestStart4FND, L"RevisionManifestStart4FND"},
        {FileNodeIDs::RevisionManifestEndFND, L"RevisionManifestEndFND"},
        {FileNodeIDs::RevisionManifestStart6FND, L"RevisionManifestStart6FND"},
        {FileNodeIDs::RevisionManifestStart7FND, L"RevisionManifestStart7FND"},
        {FileNodeIDs::GlobalIdTableStartFNDX, L"GlobalIdTableStartFNDX"},
        {FileNodeIDs::GlobalIdTableStart2FND, L"GlobalIdTableStart2FND"},
        {FileNodeIDs::GlobalIdTableEntryFNDX, L"GlobalIdTableEntryFNDX"},
        {FileNodeIDs::GlobalIdTableEntry2FNDX, L"GlobalIdTableEntry2FNDX"},
        {FileNodeIDs::GlobalIdTableEntry3FNDX, L"GlobalIdTableEntry3FNDX"},
        {FileNodeIDs::GlobalIdTableEndFNDX, L"GlobalIdTableEndFNDX"},
        {FileNodeIDs::ObjectDeclarationWithRefCountFNDX, L"ObjectDeclarationWithRefCountFNDX"},
        {FileNodeIDs::ObjectDeclarationWithRefCount2FNDX, L"ObjectDeclarationWithRefCount2FNDX"},
        {FileNodeIDs::ObjectRevisionWithRefCountFNDX, L"ObjectRevisionWithRefCountFNDX"},
        {FileNodeIDs::ObjectRevisionWithRefCount2FNDX, L"ObjectRevisionWithRefCount2FNDX"},
        {FileNodeIDs::RootObjectReference2FNDX, L"RootObjectReference2FNDX"},
        {FileNodeIDs::RootObjectReference3FND, L"RootObjectReference3FND"},
        {FileNodeIDs::RevisionRoleDeclarationFND, L"RevisionRoleDeclarationFND"},
        {FileNodeIDs::RevisionRoleAndContextDeclarationFND, L"RevisionRoleAndContextDeclarationFND"},
        {FileNodeIDs::ObjectDeclarationFileData2RefCountFND, L"ObjectDeclarationFileData2RefCountFND"},
        {FileNodeIDs::ObjectDeclarationFileData3RefCountFND, L"ObjectDeclarationFileData3RefCountFND"},
        {FileNodeIDs::ObjectDeclarationFileData3LargeRefCountFND,
         L"ObjectDeclarationFileData3LargeRefCountFND"},
        {FileNodeIDs::ObjectDeclarationFileDataWithRefCountFNDX,
         L"ObjectDeclarationFileDataWithRefCountFNDX"},
        {FileNodeIDs::ObjectDataEncryptionKeyV2FNDX, L"ObjectDataEncryptionKeyV2FNDX"},
        {FileNodeIDs::ObjectInfoDependencyOverridesFND, L"ObjectInfoDependencyOverridesFND"},
        {FileNodeIDs::DataSignatureGroupDefinitionFND, L"DataSignatureGroupDefinitionFND"},
        {FileNodeIDs::FileDataStoreListReferenceFND, L"FileDataStoreListReferenceFND"},
        {FileNodeIDs::FileDataStoreObjectReferenceFND, L"FileDataStoreObjectReferenceFND"},
        {FileNodeIDs::ObjectDeclaration2RefCountFND, L"ObjectDeclaration2RefCountFND"},
        {FileNodeIDs::ObjectDeclaration2LargeRefCountFND, L"ObjectDeclaration2LargeRefCountFND"},
        {FileNodeIDs::ObjectGroupListReferenceFND, L"ObjectGroupListReferenceFND"},
        {FileNodeIDs::ObjectGroupStartFND, L"ObjectGroupStartFND"},
        {FileNodeIDs::ObjectGroupEndFND, L"ObjectGroupEndFND"},
        {FileNodeIDs::HashedChunkDescriptor2FND, L"HashedChunkDescriptor2FND"},
        {FileNodeIDs::ReadOnlyObjectDeclaration2RefCountFND, L"ReadOnlyObjectDeclaration2RefCountFND"},
        {FileNodeIDs::ReadOnlyObjectDeclaration2LargeRefCountFND,
         L"ReadOnlyObjectDeclaration2LargeRefCountFND"},
        {FileNodeIDs::ChunkTerminatorFND, L"ChunkTerminatorFND"},
    };
    return names;
}

}  // namespace

String FileNodeTypeName(unsigned fileNodeID) {
    const auto& names = typeNames();
    const auto it = names.find(fileNodeID);
    String name = L"Korvanth.OneStore.ComplexTypes.StoreStructures.FileNodeList.FileNodeTypes.";
    name += it != names.end() ? it->second : L"UnknownFND";
    return name;
}

bool IsKnownFileNodeID(unsigned fileNodeID) {
    return typeNames().count(fileNodeID) != 0;
}

ObjectSpaceObjectFileNode* file_node_as_declaration(FileNode* node) {
    if (!node || !node->GetKnownFileNodeType()) return nullptr;
    switch (node->GetFileNodeId()) {
        case FileNodeIDs::ObjectDeclarationWithRefCountFNDX:
        case FileNodeIDs::ObjectDeclarationWithRefCount2FNDX:
        case FileNodeIDs::ObjectRevisionWithRefCountFNDX:
        case FileNodeIDs::ObjectRevisionWithRefCount2FNDX:
        case FileNodeIDs::ObjectDeclarationFileDataWithRefCountFNDX:
        case FileNodeIDs::ObjectDeclaration2RefCountFND:
        case FileNodeIDs::ObjectDeclaration2LargeRefCountFND:
        case FileNodeIDs::ReadOnlyObjectDeclaration2RefCountFND:
        case FileNodeIDs::ReadOnlyObjectDeclaration2LargeRefCountFND:
        case FileNodeIDs::ObjectDeclarationFileData2RefCountFND:
        case FileNodeIDs::ObjectDeclarationFileData3RefCountFND:
        case FileNodeIDs::ObjectDeclarationFileData3LargeRefCountFND:
            return static_cast<ObjectSpaceObjectFileNode*>(node);
        default:
            return nullptr;
    }
}

RootObjectFileNode* file_node_as_root(FileNode* node) {
    if (!node || !node->GetKnownFileNodeType()) return nullptr;
    switch (node->GetFileNodeId()) {
        case FileNodeIDs::RootObjectReference2FNDX:
        case FileNodeIDs::RootObjectReference3FND:
            return static_cast<RootObjectFileNode*>(node);
        default:
            return nullptr;
    }
}

}  // namespace Korvanth::MSONESTORE
