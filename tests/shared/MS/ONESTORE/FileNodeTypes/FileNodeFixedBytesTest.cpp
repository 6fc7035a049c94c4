// One file node of each family exactly as a real file stores it, decoded
// into known values and encoded back to the same bytes. The round-trip tests
// pass a mistake that reader and writer share; these do not.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NodeCoding.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using NodeCoding::Bytes;

namespace {

Bytes hexBytes(const std::string& hex) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

UUIDex id(const char* guid, uint32_t n) {
    return UUIDex(UUID::Parse(guid), n);
}

void expectChunk(const FileNode& node, uint64_t position, uint64_t size) {
    const auto chunk = node.GetFndChunkRef();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->GetPosition(), position);
    EXPECT_EQ(chunk->GetSize(), size);
}

// The entry of the global identification table a declaration below names,
// with the GUID its file gives it there.
std::shared_ptr<GlobalIdentificationTable> tableOf(uint32_t index, const char* guid) {
    auto table = std::make_shared<GlobalIdentificationTable>();
    table->EntryAdd(index, UUID::Parse(guid));
    return table;
}

struct Case {
    const char* family;
    const char* source;  // the fixture and the node's offset in it
    const char* hex;
    std::shared_ptr<GlobalIdentificationTable> table;
    std::function<void(const FileNode&)> check;
};

TEST(FileNodeFixedBytes, EachFamilyDecodesARealNode) {
    const std::vector<Case> cases = {
        {"object space manifest: ObjectSpaceManifestListReferenceFND",
         "apache-tika/testOneNote2016.one @ 1040", "086c00952d0224eda203fa3687a44db4c1784934baa10001000000",
         nullptr,
         [](const FileNode& node) {
             const auto& n = dynamic_cast<const ObjectSpaceManifestListReferenceFND&>(node);
             expectChunk(n, 0x1168, 288);
             EXPECT_EQ(n.gosid, id("FA03A2ED-8736-4DA4-B4C1-784934BAA100", 1));
         }},
        {"revision manifest: RevisionManifestStart6FND", "apache-tika/testOneNote2016.one @ 4788",
         "1ec880809e72b303cd4b244fb6889e6799d18f4701000000000000000000000000000000000000000000000001000000"
         "0000",
         nullptr,
         [](const FileNode& node) {
             const auto& n = dynamic_cast<const RevisionManifestStart6FND&>(node);
             EXPECT_EQ(n.rid, id("03B3729E-4BCD-4F24-B688-9E6799D18F47", 1));
             EXPECT_EQ(n.ridDependent, UUIDex());
             EXPECT_EQ(n.RevisionRole, 1u);
             EXPECT_FALSE(n.GetIsEncrypted());
         }},
        {"global identification table: GlobalIdTableEntryFNDX", "apache-tika/testOneNote2016.one @ 5316",
         "2460808000000000abb2e75b865af1031172b64659f02894", nullptr,
         [](const FileNode& node) {
             const auto& n = dynamic_cast<const GlobalIdTableEntryFNDX&>(node);
             EXPECT_EQ(n.index, 0u);
             EXPECT_EQ(n.guid, UUID::Parse("5BE7B2AB-5A86-03F1-1172-B64659F02894"));
         }},
        {"object declaration: ObjectDeclaration2RefCountFND", "apache-tika/testOneNote2016.one @ 5416",
         "a444008d8602040b010000310002000001", tableOf(1, "9F62D32C-5B1F-416E-BF92-5D4BD7FF8318"),
         [](const FileNode& node) {
             const auto& n = dynamic_cast<const ObjectDeclaration2RefCountFND&>(node);
             expectChunk(n, 0x1430, 32);
             EXPECT_EQ(n.GetOID(), id("9F62D32C-5B1F-416E-BF92-5D4BD7FF8318", 11));
             EXPECT_EQ(n.GetJCID().GetValue(), 0x00020031u);
             EXPECT_FALSE(n.body.fHasOidReferences);
             EXPECT_FALSE(n.body.fHasOsidReferences);
             EXPECT_EQ(n.cRef, 1);
         }},
        {"object group: ObjectGroupListReferenceFND", "apache-tika/testOneNote2016.one @ 4838",
         "b06c009593021e86f7075d9cb89c0c183302d2af59b99a00000000", nullptr,
         [](const FileNode& node) {
             const auto& n = dynamic_cast<const ObjectGroupListReferenceFND&>(node);
             expectChunk(n, 0x1498, 240);
             EXPECT_EQ(n.ObjectGroupID, id("5D07F786-B89C-0C9C-1833-02D2AF59B99A", 0));
         }},
        {"file data: FileDataStoreObjectReferenceFND",
         "interop-testsuites/Resources/OneWithFileData.one @ 29288",
         "9460008f1c072f07b9bb795bb8ae4a4481ad3a671634e27c", nullptr,
         [](const FileNode& node) {
             const auto& n = dynamic_cast<const FileDataStoreObjectReferenceFND&>(node);
             expectChunk(n, 0x38E0, 0x3978);
             EXPECT_EQ(n.guidReference, UUID::Parse("5B79BBB9-AEB8-444A-81AD-3A671634E27C"));
         }},
        {"file data: ObjectDeclarationFileData3RefCountFND",
         "interop-testsuites/Resources/OneWithFileData.one @ 13532",
         "72dc81802300000039000800012d0000003c00690066006e00640066003e007b00380036003900460038003700300036"
         "002d0041003400360034002d0034003900340037002d0042003700370034002d00450030004100300041004500340030"
         "0043004400310045007d00040000002e0070006e006700",
         tableOf(0, "29F8D158-BEE6-4DF7-9F4B-2F7513B94903"),
         [](const FileNode& node) {
             const auto& n = dynamic_cast<const ObjectDeclarationFileData3RefCountFND&>(node);
             EXPECT_EQ(n.GetOID(), id("29F8D158-BEE6-4DF7-9F4B-2F7513B94903", 0x23));
             EXPECT_EQ(n.GetJCID().GetValue(), 0x00080039u);
             EXPECT_EQ(n.cRef, 1);
             EXPECT_EQ(n.GetEmbeddedFile(), UUID::Parse("869F8706-A464-4947-B774-E0A0AE40CD1E"));
             const Bytes png = {'.', 0, 'p', 0, 'n', 0, 'g', 0};
             EXPECT_EQ(Bytes(n.Extension.begin(), n.Extension.end()), png);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " from " + c.source);
        const Bytes bytes = hexBytes(c.hex);
        std::shared_ptr<FileNode> node;
        ASSERT_NO_THROW(node = NodeCoding::decode(bytes, c.table));
        EXPECT_EQ(node->GetSize(), bytes.size());
        c.check(*node);
        // Written again, the node is the bytes it came from.
        EXPECT_EQ(NodeCoding::encode(*node), bytes);
    }
}

}  // namespace
