#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ScratchStore.h"
#include "TestSupport.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/utils/MemoryStream.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

// guidFileFormat {638DE92F-A6D4-4BC1-9A36-B3FC2511A5B7} at offset 48 marks
// the FSSHTTP packaging, which is not a native revision store.
bool packaged(const Bytes& bytes) {
    static const Bytes fsshttp = {0x2F, 0xE9, 0x8D, 0x63, 0xD4, 0xA6, 0xC1, 0x4B,
                                  0x9A, 0x36, 0xB3, 0xFC, 0x25, 0x11, 0xA5, 0xB7};
    return bytes.size() >= 64 && std::equal(fsshttp.begin(), fsshttp.end(), bytes.begin() + 48);
}

struct WalkResult {
    size_t lists = 0;
    size_t nodes = 0;
    std::map<uint32_t, size_t> types;
    size_t generic = 0;
    // Nodes whose encoding differs from their bytes in the file, by type.
    std::map<uint32_t, size_t> reencodedDiffering;
};

// Reads the list at `chunk` and every list its nodes refer to, each once.
void walkList(StreamOS& store, const Bytes& file, const std::shared_ptr<FileNodeChunkReference>& chunk,
              std::set<uint64_t>& seen, WalkResult& result) {
    if (!seen.insert(chunk->GetPosition()).second) return;
    ++result.lists;
    auto list = store.fileNodeList(chunk, false, false);
    std::vector<std::shared_ptr<FileNodeChunkReference>> children;
    while (true) {
        const FileNodeRef ref = list->ReadNextRef(FileNodeList::ModeFull, false);
        if (!ref.node) break;
        FileNode& node = *ref.node;
        ++result.nodes;
        ++result.types[node.GetFileNodeId()];
        const bool generic = dynamic_cast<GenericFileNode*>(&node) != nullptr;
        EXPECT_EQ(generic, !IsKnownFileNodeID(node.GetFileNodeId())) << node.GetFileNodeId();
        EXPECT_EQ(node.GetKnownFileNodeType(), !generic);
        if (generic) ++result.generic;

        // Written again, a node read from a file gives its bytes back.
        MSUTILS::MemoryStream scratch;
        std::vector<uint8_t> encoded;
        node.ExtractContentsForWriting(encoded, scratch);
        Bytes original(file.begin() + static_cast<long>(ref.position),
                       file.begin() + static_cast<long>(ref.position + ref.size));
        if (node.GetFileNodeId() == 0x02D || node.GetFileNodeId() == 0x02E) {
            // The two bytes after the declaration word are reserved and
            // written as zero; OneNote 2007 leaves 0xFFFF in them.
            const size_t reserved =
                4 + FileNodeChunkReference::EncodedSize(node.GetStpFormat(), node.GetCbFormat()) + 8;
            if (reserved + 2 <= original.size()) original[reserved] = original[reserved + 1] = 0;
        }
        if (Bytes(encoded.begin(), encoded.end()) != original)
            ++result.reencodedDiffering[node.GetFileNodeId()];

        if (node.GetBaseType() == FileNode::BASETYPE_LIST_REF && !is_bad(node.GetFndChunkRef()))
            children.push_back(node.GetFndChunkRef());
    }
    for (const auto& child : children) walkList(store, file, child, seen, result);
}

WalkResult walkStore(const fs::path& path) {
    const Bytes file = TestSupport::readFile(path);
    auto store = ScratchStore::open(path, false);
    const auto& root = store->header()->fcrFileNodeListRoot;
    std::set<uint64_t> seen;
    WalkResult result;
    walkList(*store, file, std::make_shared<FileNodeChunkReference>(root->GetPosition(), root->GetSize()),
             seen, result);
    return result;
}

TEST(FileNodeListFixtures, EveryListOfEveryNativeStoreWalks) {
    const auto files = TestSupport::fixturesWithExtension({".one", ".onetoc2"});
    ASSERT_FALSE(files.empty()) << "fixtures at " << TestSupport::fixturesDir();
    size_t stores = 0;
    std::map<uint32_t, size_t> seenTypes;
    for (const fs::path& path : files) {
        const std::string name = TestSupport::fixtureName(path);
        if (name.find("/fuzzed/") != std::string::npos || packaged(TestSupport::readFile(path))) continue;
        SCOPED_TRACE(name);
        ++stores;
        WalkResult result;
        ASSERT_NO_THROW(result = walkStore(path));
        EXPECT_GE(result.lists, 2u);  // the root list and at least one it names
        EXPECT_EQ(result.generic, 0u);
        for (const auto& [type, count] : result.types) seenTypes[type] += count;
        for (const auto& [type, count] : result.reencodedDiffering)
            ADD_FAILURE() << count << " nodes of type " << FileNodeTypeName(type).utf8()
                          << " wrote back differently";

        // The root list names the object spaces, the root one among them.
        auto store = ScratchStore::open(path, false);
        const RootFileNode& root = *store->rootFN();
        EXPECT_FALSE(root.osRefs().empty());
        EXPECT_TRUE(has_root(*store));
        ASSERT_NE(find_root_osref(root), nullptr);
        EXPECT_EQ(find_os_ref(*store, UUIDex::Empty()), find_root_osref(root));
        EXPECT_TRUE(is_root_osid(*store, root_osid(*store)));
        const auto ids = copy_osids(*store);
        EXPECT_EQ(ids.size(), root.osRefs().size());
        for (const auto& id : ids) EXPECT_EQ(find_os_ref(*store, id)->gosid, id);
    }
    EXPECT_GE(stores, 40u);
    // The corpus holds the common types of both layouts.
    for (const uint32_t type :
         {0x004u, 0x008u, 0x00Cu, 0x010u, 0x014u, 0x01Bu, 0x01Eu, 0x01Fu, 0x021u, 0x022u, 0x024u,
          0x028u, 0x041u, 0x059u, 0x05Au, 0x05Cu, 0x072u, 0x084u, 0x0A4u, 0x0B0u, 0x0B4u, 0x0C4u})
        EXPECT_GT(seenTypes[type], 0u) << FileNodeTypeName(type).utf8();
}

TEST(FileNodeListFixtures, FuzzedStores) {
    // The fragment with the bad magic makes the walk fail clearly; the other
    // fuzzed copies keep their lists intact.
    EXPECT_THROW(walkStore(TestSupport::fixture("onenote/apache-tika/fuzzed/testOneNote-fuzz2.one")),
                 std::runtime_error);
    EXPECT_NO_THROW(walkStore(TestSupport::fixture("onenote/apache-tika/fuzzed/testOneNote-fuzz3.one")));
    EXPECT_NO_THROW(walkStore(TestSupport::fixture("onenote/apache-tika/fuzzed/testOneNote-fuzz1.one")));
}

}  // namespace
