#pragma once
// The FileNodeID of every file node type the system knows.

#include <cstdint>

namespace Korvanth::MSONESTORE::FileNodeIDs {

inline constexpr uint32_t ObjectSpaceManifestRootFND = 0x004;
inline constexpr uint32_t ObjectSpaceManifestListReferenceFND = 0x008;
inline constexpr uint32_t ObjectSpaceManifestListStartFND = 0x00C;
inline constexpr uint32_t RevisionManifestListReferenceFND = 0x010;
inline constexpr uint32_t RevisionManifestListStartFND = 0x014;
inline constexpr uint32_t RevisionManifestStart4FND = 0x01B;
inline constexpr uint32_t RevisionManifestEndFND = 0x01C;
inline constexpr uint32_t RevisionManifestStart6FND = 0x01E;
inline constexpr uint32_t RevisionManifestStart7FND = 0x01F;
inline constexpr uint32_t GlobalIdTableStartFNDX = 0x021;
inline constexpr uint32_t GlobalIdTableStart2FND = 0x022;
inline constexpr uint32_t GlobalIdTableEntryFNDX = 0x024;
inline constexpr uint32_t GlobalIdTableEntry2FNDX = 0x025;
inline constexpr uint32_t GlobalIdTableEntry3FNDX = 0x026;
inline constexpr uint32_t GlobalIdTableEndFNDX = 0x028;
inline constexpr uint32_t ObjectDeclarationWithRefCountFNDX = 0x02D;
inline constexpr uint32_t ObjectDeclarationWithRefCount2FNDX = 0x02E;
inline constexpr uint32_t ObjectRevisionWithRefCountFNDX = 0x041;
inline constexpr uint32_t ObjectRevisionWithRefCount2FNDX = 0x042;
inline constexpr uint32_t RootObjectReference2FNDX = 0x059;
inline constexpr uint32_t RootObjectReference3FND = 0x05A;
inline constexpr uint32_t RevisionRoleDeclarationFND = 0x05C;
inline constexpr uint32_t RevisionRoleAndContextDeclarationFND = 0x05D;
inline constexpr uint32_t ObjectDeclarationFileData2RefCountFND = 0x071;
inline constexpr uint32_t ObjectDeclarationFileData3RefCountFND = 0x072;
inline constexpr uint32_t ObjectDeclarationFileData3LargeRefCountFND = 0x073;
inline constexpr uint32_t ObjectDeclarationFileDataWithRefCountFNDX = 0x079;
inline constexpr uint32_t ObjectDataEncryptionKeyV2FNDX = 0x07C;
inline constexpr uint32_t ObjectInfoDependencyOverridesFND = 0x084;
inline constexpr uint32_t DataSignatureGroupDefinitionFND = 0x08C;
inline constexpr uint32_t FileDataStoreListReferenceFND = 0x090;
inline constexpr uint32_t FileDataStoreObjectReferenceFND = 0x094;
inline constexpr uint32_t ObjectDeclaration2RefCountFND = 0x0A4;
inline constexpr uint32_t ObjectDeclaration2LargeRefCountFND = 0x0A5;
inline constexpr uint32_t ObjectGroupListReferenceFND = 0x0B0;
inline constexpr uint32_t ObjectGroupStartFND = 0x0B4;
inline constexpr uint32_t ObjectGroupEndFND = 0x0B8;
inline constexpr uint32_t HashedChunkDescriptor2FND = 0x0C2;
inline constexpr uint32_t ReadOnlyObjectDeclaration2RefCountFND = 0x0C4;
inline constexpr uint32_t ReadOnlyObjectDeclaration2LargeRefCountFND = 0x0C5;
inline constexpr uint32_t ChunkTerminatorFND = 0x0FF;

}  // namespace Korvanth::MSONESTORE::FileNodeIDs
