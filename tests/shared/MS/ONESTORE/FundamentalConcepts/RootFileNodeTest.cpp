#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../FileNodeList/ScratchStore.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using Bytes = std::vector<unsigned char>;

namespace {

const UUIDex kSpace(UUID::Parse("12345678-9abc-def0-1234-56789abcdef0"), 1);

std::string notFound(const UUIDex& id) {
    return "Object Space [" + id.toString().utf8() + "] was not found";
}

TEST(RootFileNode, AddedObjectSpacesReadBackInOrder) {
    ScratchStore::Copy copy;
    std::vector<UUIDex> before;
    {
        auto store = copy.open();
        before = copy_osids(*store);
        ASSERT_FALSE(before.empty());
        EXPECT_FALSE(has_osid(*store, kSpace));
        try {
            find_os_ref(*store, kSpace);
            ADD_FAILURE() << "unknown object space found";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), notFound(kSpace));
        }

        TransactionLogger logger(*store);
        auto reference = std::make_shared<ObjectSpaceManifestListReferenceFND>();
        reference->gosid = kSpace;
        reference->SetFndChunkRef(store->GetNextEmptyChunk());
        store->rootFN()->WriteAddOS(reference, *store);
        EXPECT_EQ(copy_osids(*store).back(), kSpace);
    }
    auto store = copy.open(false);
    auto after = copy_osids(*store);
    before.push_back(kSpace);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(has_osid(*store, kSpace));
    EXPECT_FALSE(is_root_osid(*store, kSpace));
}

// Points the header's root list at a new list holding `nodes`.
void replaceRootList(const ScratchStore::Copy& copy, const std::vector<std::shared_ptr<FileNode>>& nodes) {
    std::shared_ptr<FileNodeChunkReference> chunk;
    {
        auto store = copy.open();
        TransactionLogger logger(*store);
        chunk = store->GetNextEmptyChunk();
        auto list = store->fileNodeList(chunk, true, false);
        for (const auto& node : nodes) list->WriteNext(node.get());
    }
    Bytes bytes = copy.bytes();
    for (int i = 0; i < 8; ++i) bytes[172 + i] = static_cast<unsigned char>(chunk->GetPosition() >> (8 * i));
    for (int i = 0; i < 4; ++i) bytes[180 + i] = static_cast<unsigned char>(chunk->GetSize() >> (8 * i));
    copy.setBytes(bytes);
}

TEST(RootFileNode, RootListsWithoutReferencesOrRoot) {
    {
        SCOPED_TRACE("only a root node");
        ScratchStore::Copy copy;
        auto root = std::make_shared<ObjectSpaceManifestRootFND>();
        root->gosidRoot = kSpace;
        replaceRootList(copy, {root});
        auto store = copy.open(false);  // logs that no object space is listed
        EXPECT_TRUE(has_root(*store));
        EXPECT_EQ(root_osid(*store), kSpace);
        EXPECT_TRUE(copy_osids(*store).empty());
        EXPECT_EQ(find_root_osref(*store->rootFN()), nullptr);  // logged
        try {
            find_os_ref(*store, UUIDex::Empty());
            ADD_FAILURE() << "root object space found";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), notFound(UUIDex::Empty()));
        }
    }
    {
        SCOPED_TRACE("empty");
        ScratchStore::Copy copy;
        replaceRootList(copy, {});
        auto store = copy.open(false);  // logs both messages
        EXPECT_FALSE(has_root(*store));
        EXPECT_EQ(root_osid(*store), UUIDex::Empty());
        EXPECT_FALSE(is_root_osid(*store, UUIDex::Empty()));
        EXPECT_TRUE(copy_osids(*store).empty());
        EXPECT_TRUE(store->rootFN()->nodes().empty());
    }
    {
        SCOPED_TRACE("the same object space twice, and a node of another type");
        ScratchStore::Copy copy;
        auto first = std::make_shared<ObjectSpaceManifestListReferenceFND>();
        first->gosid = kSpace;
        first->SetFndChunkRef(std::make_shared<FileNodeChunkReference>(0x1000, 0x120));
        auto second = std::make_shared<ObjectSpaceManifestListReferenceFND>(*first);
        second->SetFndChunkRef(std::make_shared<FileNodeChunkReference>(0x2000, 0x120));
        auto other = std::make_shared<ObjectSpaceManifestListStartFND>(kSpace);
        replaceRootList(copy, {first, other, second});
        auto store = copy.open(false);
        EXPECT_EQ(copy_osids(*store), (std::vector<UUIDex>{kSpace, kSpace}));
        EXPECT_EQ(find_osref(*store->rootFN(), kSpace)->GetFndChunkRef()->GetPosition(), 0x1000u);
        EXPECT_EQ(store->rootFN()->nodes().size(), 3u);
    }
}

}  // namespace
