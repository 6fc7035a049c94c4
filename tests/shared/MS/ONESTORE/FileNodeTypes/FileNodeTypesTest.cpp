#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NodeCoding.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectInfoDependencyOverrideData.h"
#include "shared/utils/String.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using NodeCoding::Bytes;

namespace {

const UUID kGuidA = UUID::Parse("00112233-4455-6677-8899-aabbccddeeff");
const UUID kGuidB = UUID::Parse("ffeeddcc-bbaa-9988-7766-554433221100");

Bytes utf16(const String& text) {
    const auto bytes = text.toUTFMS();
    return Bytes(bytes.begin(), bytes.end());
}

std::shared_ptr<GlobalIdentificationTable> table() {
    auto git = std::make_shared<GlobalIdentificationTable>();
    git->EntryAdd(0, kGuidA);
    git->EntryAdd(1, kGuidB);
    return git;
}

std::shared_ptr<FileNodeChunkReference> ref(uint64_t position, uint64_t size) {
    return std::make_shared<FileNodeChunkReference>(position, size);
}

// Every node below is written, read back through the list reader's path and
// written again: both encodings must match byte for byte, so a field the
// reader drops or the writer mangles shows.
TEST(FileNodeTypes, RepresentativeNodesRoundTrip) {
    auto git = table();
    struct Case {
        const char* name;
        std::function<std::shared_ptr<FileNode>()> make;
        size_t size;  // 0: not checked
    };
    const std::vector<Case> cases = {
        {"ObjectSpaceManifestRootFND",
         [] {
             auto n = std::make_shared<ObjectSpaceManifestRootFND>();
             n->gosidRoot = UUIDex(kGuidA, 1);
             return n;
         },
         24},
        {"ObjectSpaceManifestListReferenceFND",
         [] {
             auto n = std::make_shared<ObjectSpaceManifestListReferenceFND>();
             n->SetFndChunkRef(ref(0x2000, 0x120));
             n->gosid = UUIDex(kGuidB, 2);
             return n;
         },
         27},
        {"RevisionManifestListStartFND",
         [] {
             auto n = std::make_shared<RevisionManifestListStartFND>(UUIDex(kGuidA, 3));
             n->nInstance = 7;
             return n;
         },
         28},
        {"RevisionManifestStart4FND",
         [] {
             auto n = std::make_shared<RevisionManifestStart4FND>();
             n->rid = UUIDex(kGuidA, 1);
             n->ridDependent = UUIDex(kGuidB, 2);
             n->timeCreation = 0x0102030405060708ull;
             n->RevisionRole = 1;
             n->odcsDefault = 2;
             return n;
         },
         4 + 54},
        {"RevisionManifestStart7FND",
         [] {
             auto n = std::make_shared<RevisionManifestStart7FND>();
             n->base.rid = UUIDex(kGuidA, 4);
             n->base.RevisionRole = 1;
             n->base.SetIsEncrypted(true);
             n->gctxid = UUIDex(kGuidB, 5);
             return n;
         },
         4 + 66},
        {"RevisionRoleAndContextDeclarationFND",
         [] {
             auto n = std::make_shared<RevisionRoleAndContextDeclarationFND>();
             n->base.rid = UUIDex(kGuidA, 4);
             n->base.RevisionRole = 2;
             n->gctxid = UUIDex(kGuidB, 5);
             return n;
         },
         4 + 44},
        {"GlobalIdTableStartFNDX",
         [] {
             auto n = std::make_shared<GlobalIdTableStartFNDX>();
             n->Reserved = 0x5A;
             return n;
         },
         5},
        {"GlobalIdTableEntryFNDX", [] { return std::make_shared<GlobalIdTableEntryFNDX>(9, kGuidB); }, 24},
        {"GlobalIdTableEntry3FNDX",
         [] {
             auto n = std::make_shared<GlobalIdTableEntry3FNDX>();
             n->iIndexCopyFromStart = 1;
             n->cEntriesToCopy = 2;
             n->iIndexCopyToStart = 3;
             return n;
         },
         16},
        {"ObjectDeclarationWithRefCountFNDX",
         [git] {
             auto n = std::make_shared<ObjectDeclarationWithRefCountFNDX>();
             n->SetFndChunkRef(ref(0x3000, 0x40));
             n->body.oid = git->CreateCompactID(UUIDex(kGuidB, 6));
             n->body.jci = 0x3FF;
             n->body.odcs = 2;
             n->body.fHasOidReferences = true;
             n->cRef = 63;
             return n;
         },
         4 + 3 + 10 + 1},
        {"ObjectRevisionWithRefCountFNDX",
         [git] {
             auto n = std::make_shared<ObjectRevisionWithRefCountFNDX>();
             n->SetFndChunkRef(ref(0x3000, 0x40));
             n->oid = git->CreateCompactID(UUIDex(kGuidA, 6));
             n->fHasOidReferences = n->fHasOsidReferences = true;
             n->cRef = 63;
             return n;
         },
         4 + 3 + 4 + 1},
        {"ObjectRevisionWithRefCount2FNDX",
         [git] {
             auto n = std::make_shared<ObjectRevisionWithRefCount2FNDX>();
             n->SetFndChunkRef(ref(0x3000, 0x40));
             n->oid = git->CreateCompactID(UUIDex(kGuidA, 6));
             n->fHasOsidReferences = true;
             n->cRef = 64;
             return n;
         },
         4 + 3 + 12},
        {"RootObjectReference2FNDX",
         [git] {
             auto n = std::make_shared<RootObjectReference2FNDX>();
             n->oidRootCompact = git->CreateCompactID(UUIDex(kGuidB, 1));
             n->RootRole = 2;
             return n;
         },
         12},
        {"RootObjectReference3FND",
         [] {
             auto n = std::make_shared<RootObjectReference3FND>();
             n->oidRoot = UUIDex(kGuidB, 1);
             n->RootRole = 1;
             return n;
         },
         28},
        {"ObjectDeclarationFileData2RefCountFND",
         [git] {
             auto n = std::make_shared<ObjectDeclarationFileData2RefCountFND>();
             n->oid = git->CreateCompactID(UUIDex(kGuidA, 2));
             n->jcid = JCID::CreateWithValue(0x00080039);
             n->cRef = 3;
             n->FileDataReference = utf16(L"<ifndf>{00112233-4455-6677-8899-aabbccddeeff}");
             n->Extension = utf16(L".jpg");
             return n;
         },
         0},
        {"ObjectDeclarationFileData3LargeRefCountFND",
         [git] {
             auto n = std::make_shared<ObjectDeclarationFileData3LargeRefCountFND>();
             n->oid = git->CreateCompactID(UUIDex(kGuidA, 2));
             n->jcid = JCID::CreateWithValue(0x00080036);
             n->cRef = 300;
             n->FileDataReference = utf16(L"<file>note.txt");
             n->Extension = utf16(L".txt");
             return n;
         },
         4 + 4 + 4 + 4 + 4 + 28 + 4 + 8},
        {"ObjectDeclarationFileDataWithRefCountFNDX",
         [git] {
             auto n = std::make_shared<ObjectDeclarationFileDataWithRefCountFNDX>();
             n->SetFndChunkRef(ref(0x4000, 0x80));
             n->oid = git->CreateCompactID(UUIDex(kGuidB, 3));
             n->jci = 0x39;
             n->value1 = 1;
             n->cRef = 2;
             n->guid = kGuidA;
             n->value2 = 3;
             n->value3 = 4;
             return n;
         },
         4 + 3 + 38},
        {"ObjectInfoDependencyOverridesFND inline",
         [git] {
             auto n = std::make_shared<ObjectInfoDependencyOverridesFND>();
             n->data->AddDependencyOverride(git->CreateCompactID(UUIDex(kGuidA, 1)), 255);
             n->data->AddDependencyOverride(git->CreateCompactID(UUIDex(kGuidB, 1)), 256);
             n->data->crc = 0xDEADBEEF;
             return n;
         },
         4 + 9 + 25},
        {"DataSignatureGroupDefinitionFND",
         [] { return std::make_shared<DataSignatureGroupDefinitionFND>(UUIDex(kGuidA, 9)); }, 24},
        {"FileDataStoreObjectReferenceFND",
         [] {
             auto n = std::make_shared<FileDataStoreObjectReferenceFND>();
             n->SetFndChunkRef(ref(0x5000, 0x1000));
             n->guidReference = kGuidB;
             return n;
         },
         4 + 4 + 16},
        {"ObjectGroupListReferenceFND",
         [] {
             auto n = std::make_shared<ObjectGroupListReferenceFND>();
             n->SetFndChunkRef(ref(0x6000, 0x400));
             n->ObjectGroupID = UUIDex(kGuidA, 2);
             return n;
         },
         4 + 3 + 20},
        {"ObjectDeclaration2LargeRefCountFND",
         [git] {
             auto n = std::make_shared<ObjectDeclaration2LargeRefCountFND>();
             n->SetFndChunkRef(ref(0x7000, 0x30));
             n->body.oid = git->CreateCompactID(UUIDex(kGuidA, 8));
             n->body.jcid = JCID::CreateWithIndex(0x0C);
             n->body.fHasOsidReferences = true;
             n->cRef = 1000;
             return n;
         },
         4 + 3 + 9 + 4},
        {"ReadOnlyObjectDeclaration2RefCountFND",
         [git] {
             auto n = std::make_shared<ReadOnlyObjectDeclaration2RefCountFND>();
             n->SetFndChunkRef(ref(0x7000, 0x30));
             auto& inner = n->declaration();
             inner.body.oid = git->CreateCompactID(UUIDex(kGuidB, 8));
             inner.body.jcid = JCID::CreateWithValue(0x00120001);
             inner.cRef = 200;
             const std::vector<uint8_t> data = {1, 2, 3};
             n->CalcMd5Hash(&data);
             return n;
         },
         4 + 3 + 9 + 1 + 16},
        {"HashedChunkDescriptor2FND",
         [] {
             auto n = std::make_shared<HashedChunkDescriptor2FND>();
             n->SetFndChunkRef(ref(0x7000, 0x30));
             n->guidHash = kGuidA;
             return n;
         },
         4 + 3 + 16},
        {"RevisionManifestListReferenceFND (no fields)",
         [] {
             auto n = std::make_shared<RevisionManifestListReferenceFND>();
             n->SetFndChunkRef(ref(0x8000, 0x120));
             return n;
         },
         4 + 3},
        {"ChunkTerminatorFND", [] { return std::make_shared<ChunkTerminatorFND>(); }, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = c.make();
        const Bytes first = NodeCoding::encode(*node);
        if (c.size) {
            EXPECT_EQ(first.size(), c.size);
        }
        auto back = NodeCoding::decode(first, git);
        EXPECT_TRUE(back->GetKnownFileNodeType());
        EXPECT_EQ(back->GetFileNodeId(), node->GetFileNodeId());
        EXPECT_EQ(NodeCoding::encode(*back), first);
        EXPECT_TRUE(IsKnownFileNodeID(node->GetFileNodeId()));
    }
}

TEST(FileNodeTypes, ObjectNodesAnswerFromTheirFields) {
    auto git = table();

    ObjectRevisionWithRefCountFNDX revision;
    revision.SetFndChunkRef(ref(0x3000, 0x40));
    revision.oid = git->CreateCompactID(UUIDex(kGuidA, 6));
    revision.fHasOidReferences = revision.fHasOsidReferences = true;
    revision.cRef = 63;
    const Bytes bytes = NodeCoding::encode(revision);
    EXPECT_EQ(bytes.back(), 0xFF);  // both flags and cRef 63 in one byte
    auto back = std::dynamic_pointer_cast<ObjectRevisionWithRefCountFNDX>(NodeCoding::decode(bytes, git));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->HasOidReferences());
    EXPECT_TRUE(back->HasOsidReferences());
    EXPECT_EQ(back->GetRefCount(), 63u);
    EXPECT_EQ(back->GetOID(), UUIDex(kGuidA, 6));
    EXPECT_TRUE(back->GetJCID().Empty());
    revision.cRef = 64;  // does not fit the six bits
    EXPECT_THROW(NodeCoding::encode(revision), std::runtime_error);

    ObjectDeclarationFileDataWithRefCountFNDX fileData;
    fileData.jci = 0x0039;
    EXPECT_EQ(fileData.GetJCID().GetValue(), 0x00020039u);

    RevisionManifestStart6FND start;
    start.SetIsEncrypted(true);
    EXPECT_EQ(start.odcsDefault, 2);
    start.odcsDefault = 1;
    EXPECT_FALSE(start.GetIsEncrypted());

    // The CompactID read is what is written, whatever oidRoot became.
    RootObjectReference2FNDX root;
    root.oidRootCompact = git->CreateCompactID(UUIDex(kGuidB, 1));
    const Bytes rootBytes = NodeCoding::encode(root);
    auto rootBack = std::dynamic_pointer_cast<RootObjectReference2FNDX>(NodeCoding::decode(rootBytes, git));
    ASSERT_TRUE(rootBack);
    EXPECT_EQ(rootBack->oidRoot, UUIDex(kGuidB, 1));
    rootBack->oidRoot = UUIDex(kGuidA, 9);
    EXPECT_EQ(NodeCoding::encode(*rootBack), rootBytes);

    ReadOnlyObjectDeclaration2LargeRefCountFND readOnly;
    readOnly.declaration().cRef = 70000;
    readOnly.declaration().body.jcid = JCID::CreateWithIndex(0x43);
    EXPECT_EQ(readOnly.GetRefCount(), 70000u);
    EXPECT_EQ(readOnly.GetJCID().GetIndex(), 0x43);
}

TEST(FileNodeTypes, DependencyOverridesMoveOutOfLineAbove1008Bytes) {
    // 12 + 5 * 196 + 8 * 2 = 1008 bytes stay in the node; 12 + 5 * 193 +
    // 8 * 4 = 1009 go to a block at the end of the file.
    struct Case {
        int small, large;
        bool inlined;
    };
    for (const Case c : {Case{196, 2, true}, Case{193, 4, false}}) {
        SCOPED_TRACE(c.inlined ? "1008 bytes" : "1009 bytes");
        ObjectInfoDependencyOverridesFND node;
        for (int i = 0; i < c.small; ++i) node.data->AddDependencyOverride(UUIDex(kGuidA, 1), 1);
        for (int i = 0; i < c.large; ++i) node.data->AddDependencyOverride(UUIDex(kGuidA, 1), 1000);
        ASSERT_EQ(node.data->SerializedSize(), c.inlined ? 1008u : 1009u);
        MSUTILS::MemoryStream file(std::vector<unsigned char>(64, 0), FileOpenModeWrite);
        const Bytes bytes = NodeCoding::encode(node, file);
        if (c.inlined) {
            EXPECT_EQ(bytes.size(), 4u + 9u + 1008u);
            EXPECT_TRUE(node.GetFndChunkRef()->IsFcrNil());
            EXPECT_EQ(file.Length(), 64);
        } else {
            EXPECT_EQ(bytes.size(),
                      4u + FileNodeChunkReference::EncodedSize(node.GetStpFormat(), node.GetCbFormat()));
            EXPECT_EQ(node.GetFndChunkRef()->GetPosition(), 64u);
            EXPECT_EQ(node.GetFndChunkRef()->GetSize(), 1009u);
            EXPECT_EQ(file.Length(), 64 + 1009);
        }
    }
}

TEST(FileNodeTypes, ObjectDeclarationFileData2KeepsOnlyTheExtensionOfItsName) {
    struct Case {
        const wchar_t* name;
        const wchar_t* extension;
    };
    const Case cases[] = {
        {L"C:\\pictures\\holiday.jpg", L".jpg"},
        {L"C:\\pictures.old\\holiday", L""},
        {L"noextension", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(String(c.name).utf8());
        // Build the stored node by hand: oid, jcid, 22 reserved bytes, cRef,
        // FileDataReference, the file name.
        Bytes bytes(4, 0);
        auto u32 = [&bytes](uint32_t v) {
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        auto text = [&](const String& s) {
            const Bytes t = utf16(s);
            u32(static_cast<uint32_t>(t.size() / 2));
            bytes.insert(bytes.end(), t.begin(), t.end());
        };
        u32(0);
        u32(0x00080039);
        bytes.insert(bytes.end(), 22, 0);
        u32(1);
        text(L"<invfdo>");
        text(c.name);
        const uint32_t header = 0x071u | uint32_t(bytes.size()) << 10 | 0x80000000u;
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(header >> (8 * i));

        auto node =
            std::dynamic_pointer_cast<ObjectDeclarationFileData2RefCountFND>(NodeCoding::decode(bytes));
        ASSERT_TRUE(node);
        EXPECT_EQ(node->Extension, utf16(c.extension));
        EXPECT_EQ(node->GetRefCount(), 1u);
        // Written back, the name is rebuilt from the extension.
        const Bytes written = NodeCoding::encode(*node);
        const Bytes name = utf16(String(L"Attachment_From_OneNote") + String(c.extension));
        ASSERT_GE(written.size(), name.size());
        EXPECT_TRUE(std::equal(name.begin(), name.end(), written.end() - static_cast<long>(name.size())));
    }
}

TEST(FileNodeTypes, TypeNamesForDiagnostics) {
    const String prefix = L"Korvanth.OneStore.ComplexTypes.StoreStructures.FileNodeList.FileNodeTypes.";
    EXPECT_EQ(FileNodeTypeName(0x0FF), prefix + L"ChunkTerminatorFND");
    EXPECT_EQ(FileNodeTypeName(0x0C5), prefix + L"ReadOnlyObjectDeclaration2LargeRefCountFND");
    EXPECT_EQ(FileNodeTypeName(0x000), prefix + L"UnknownFND");
    // Every known ID gets its own class from the list reader.
    for (unsigned id = 0; id < 0x400; ++id) {
        auto node = FileNodeList::InstantiateFileNode(id);
        EXPECT_EQ(node->GetKnownFileNodeType(), IsKnownFileNodeID(id)) << id;
        if (IsKnownFileNodeID(id)) {
            EXPECT_EQ(node->GetFileNodeId(), id);
        }
    }
}

}  // namespace
