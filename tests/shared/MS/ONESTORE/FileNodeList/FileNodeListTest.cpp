#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ScratchStore.h"
#include "TestSupport.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using Bytes = std::vector<unsigned char>;

namespace {

uint64_t getU64(const Bytes& bytes, uint64_t offset) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= uint64_t(bytes.at(offset + i)) << (8 * i);
    return value;
}

uint32_t getU32(const Bytes& bytes, uint64_t offset) {
    return static_cast<uint32_t>(getU64(bytes, offset) & 0xFFFFFFFFu);
}

void putU32(Bytes& bytes, uint64_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<unsigned char>(value >> (8 * i));
}

void putU64(Bytes& bytes, uint64_t offset, uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes.at(offset + i) = static_cast<unsigned char>(value >> (8 * i));
}

// A node of an unknown ID with `body` bytes; its first byte
// tells nodes apart.
std::shared_ptr<GenericFileNode> marker(uint8_t tag, size_t body = 12) {
    auto node = std::make_shared<GenericFileNode>(0x3A0);
    Bytes bytes(body, 0xEE);
    bytes[0] = tag;
    node->SetBody(bytes);
    return node;
}

std::vector<uint8_t> tags(FileNodeList& list) {
    std::vector<uint8_t> out;
    while (auto node = list.ReadNext()) {
        auto* generic = dynamic_cast<GenericFileNode*>(node.get());
        out.push_back(generic && !generic->GetBody().empty() ? generic->GetBody()[0] : 0);
    }
    return out;
}

// Appends the nodes to a new list (inside one committed transaction) and
// returns the list's first chunk.
std::shared_ptr<FileNodeChunkReference> newList(StreamOS& store,
                                                const std::vector<std::shared_ptr<FileNode>>& nodes) {
    TransactionLogger logger(store);
    auto chunk = store.GetNextEmptyChunk();
    auto list = store.fileNodeList(chunk, true, false);
    for (const auto& node : nodes) list->WriteNext(node.get());
    EXPECT_FALSE(list->ReadNext()) << "a list made by this object reads nothing";
    return chunk;
}

void appendAborted(StreamOS& store, const std::shared_ptr<FileNodeChunkReference>& chunk,
                   const std::vector<std::shared_ptr<FileNode>>& nodes) {
    try {
        TransactionLogger logger(store);
        auto list = store.fileNodeList(chunk, false, false);
        for (const auto& node : nodes) list->WriteNext(node.get());
        throw std::logic_error("abort");
    } catch (const std::logic_error&) {
    }
}

TEST(FileNodeList, ReadsAsManyNodesAsTheLogCounts) {
    ScratchStore::Copy copy;
    auto store = copy.open();
    auto chunk = newList(*store, {marker(1), marker(2), marker(3)});
    // Two more nodes are written behind them but never committed.
    appendAborted(*store, chunk, {marker(4), marker(5)});
    auto list = store->fileNodeList(chunk, false, false);
    EXPECT_EQ(tags(*list), (std::vector<uint8_t>{1, 2, 3}));

    // Appending goes after the last counted node, over what was not kept.
    {
        TransactionLogger logger(*store);
        store->fileNodeList(chunk, false, false)->WriteNext(marker(6).get());
    }
    store.reset();
    auto reopened = copy.open(false);
    EXPECT_EQ(tags(*reopened->fileNodeList(chunk, false, false)), (std::vector<uint8_t>{1, 2, 3, 6}));
}

TEST(FileNodeList, FullFragmentsChainToNewOnes) {
    ScratchStore::Copy copy;
    auto store = copy.open();
    const uint64_t end = static_cast<uint64_t>(store->Length());
    // A 1100-byte node does not fit the 288-byte first fragment: a
    // terminator closes it and a fragment of 1100 + 36 bytes follows at the
    // end of the file, holding the node right after its header.
    auto chunk = newList(*store, {marker(1, 1096), marker(2, 40)});
    store.reset();
    const Bytes bytes = copy.bytes();
    const uint64_t first = chunk->GetPosition();
    EXPECT_EQ(getU32(bytes, first + 16) & 0x3FF, 0x0FFu);
    const uint64_t nextField = first + chunk->GetSize() - 20;
    EXPECT_EQ(getU64(bytes, nextField), end + 288);
    EXPECT_EQ(getU32(bytes, nextField + 8), 1136u);
    EXPECT_EQ(getU32(bytes, end + 288 + 16) & 0x3FF, 0x3A0u);
    EXPECT_EQ(getU32(bytes, end + 288 + 12), 1u);  // nFragmentSequence

    auto reopened = copy.open(false);
    auto list = reopened->fileNodeList(chunk, false, false);
    EXPECT_EQ(tags(*list), (std::vector<uint8_t>{1, 2}));
    list->Reset();
    EXPECT_EQ(list->count(), 0u);
}

// The fragments of the list that starts at `chunk`, by the chain of
// next-fragment references in the bytes: their sizes.
std::vector<uint64_t> fragmentSizes(const Bytes& bytes, const FileNodeChunkReference& chunk) {
    std::vector<uint64_t> sizes;
    uint64_t at = chunk.GetPosition(), size = chunk.GetSize();
    while (size >= 36 && at + size <= bytes.size() && sizes.size() < 10000) {
        sizes.push_back(size);
        const uint64_t next = at + size - 20;
        at = getU64(bytes, next);
        size = getU32(bytes, next + 8);
    }
    return sizes;
}

// A list grown a node at a time, or by many nodes in one write, lies in
// fragments that grow with it: their number grows with the log of its length
// (fragments of a fixed 1 KiB would be about 26 here), the room they leave
// unused stays in proportion, and every node reads back in order.
TEST(FileNodeList, FragmentsGrowWithTheirList) {
    constexpr int kNodes = 600;  // 44 bytes each: 26,400 bytes of nodes
    for (const bool oneWrite : {false, true}) {
        SCOPED_TRACE(oneWrite ? "one write" : "a node per transaction");
        ScratchStore::Copy copy;
        std::shared_ptr<FileNodeChunkReference> chunk;
        {
            auto store = copy.open();
            chunk = newList(*store, {marker(0, 40)});
            if (oneWrite) {
                TransactionLogger logger(*store);
                auto list = store->fileNodeList(chunk, false, false);
                for (int i = 1; i < kNodes; ++i) list->WriteNext(marker(static_cast<uint8_t>(i), 40).get());
            } else {
                for (int i = 1; i < kNodes; ++i) {
                    TransactionLogger logger(*store);
                    store->fileNodeList(chunk, false, false)
                        ->WriteNext(marker(static_cast<uint8_t>(i), 40).get());
                }
            }
        }
        const auto sizes = fragmentSizes(copy.bytes(), *chunk);
        EXPECT_LE(sizes.size(), 11u);
        uint64_t room = 0;
        for (const uint64_t size : sizes) room += size;
        EXPECT_LE(room, 2u * kNodes * 44u);
        for (size_t i = 1; i < sizes.size(); ++i) {
            EXPECT_GE(sizes[i], uint64_t{FileNodeList::DEFAULT_FRAGMENT_SIZE});
            EXPECT_EQ(sizes[i] % 8, 0u);
        }

        auto store = copy.open(false);
        const auto read = tags(*store->fileNodeList(chunk, false, false));
        ASSERT_EQ(read.size(), static_cast<size_t>(kNodes));
        for (int i = 0; i < kNodes; ++i) EXPECT_EQ(read[i], static_cast<uint8_t>(i)) << i;
    }
}

// One list damaged in one way, and what reading it must report.
TEST(FileNodeList, DamagedListsEndInAClearError) {
    struct Case {
        const char* name;
        // Patches the file; `first` is the list's first chunk, `second` and
        // `third` the positions of the fragments that follow it.
        std::function<void(Bytes&, uint64_t first, uint64_t second, uint64_t third)> patch;
        const char* message;
        bool lenientReads;
    };
    const Case cases[] = {
        {"wrong magic", [](Bytes& b, uint64_t first, uint64_t, uint64_t) { b[first] ^= 0xFF; },
         "Wrong uintMagic of FileNodeListHeader", true},
        {"wrong footer", [](Bytes& b, uint64_t first, uint64_t, uint64_t) { b[first + 288 - 1] ^= 0xFF; },
         "Footer of FileNodeListFragment MUST be 0x8BC215C38233BA4B", true},
        {"node smaller than its header",
         [](Bytes& b, uint64_t, uint64_t second, uint64_t) {
             putU32(b, second + 16, 0x800003A0u | 2u << 10);
         },
         "File node is smaller than its header", false},
        {"node past its fragment",
         [](Bytes& b, uint64_t, uint64_t second, uint64_t) {
             putU32(b, second + 16, 0x800003A0u | 0x1FFFu << 10);
         },
         "File node runs past its fragment", false},
        {"fragments in a loop",
         [](Bytes& b, uint64_t first, uint64_t second, uint64_t) {
             // The second fragment leads back to the first one.
             putU64(b, second + 1136 - 20, first);
             putU32(b, second + 1136 - 12, 288);
         },
         "File node list fragments form a loop", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchStore::Copy copy;
        std::shared_ptr<FileNodeChunkReference> chunk;
        {
            auto store = copy.open();
            chunk = newList(*store, {marker(1, 1096), marker(2, 1096), marker(3, 1096)});
        }
        Bytes bytes = copy.bytes();
        const uint64_t first = chunk->GetPosition();
        const uint64_t second = getU64(bytes, first + 288 - 20);
        const uint64_t third = getU64(bytes, second + 1136 - 20);
        c.patch(bytes, first, second, third);
        copy.setBytes(bytes);

        auto store = copy.open(false);
        try {
            auto list = store->fileNodeList(chunk, false, false);
            tags(*list);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        if (c.lenientReads) {
            EXPECT_NO_THROW(store->fileNodeList(chunk, false, true));
        }
    }
}

TEST(FileNodeList, ChunksOutsideTheFile) {
    ScratchStore::Copy copy;
    std::shared_ptr<FileNodeChunkReference> chunk;
    {
        auto store = copy.open();
        chunk = newList(*store, {marker(1, 1096), marker(2, 1096)});
    }
    auto store = copy.open(false);
    const uint64_t length = static_cast<uint64_t>(store->Length());
    struct Case {
        uint64_t position, size;
        const char* message;
    };
    for (const Case c :
         {Case{length - 100, 288, "FileNodeListFragment lies outside the file"},
          Case{length + 1024, 288, "FileNodeListFragment lies outside the file"},
          Case{chunk->GetPosition(), 0xFFFFFFFFFFFFFFF0ull, "FileNodeListFragment lies outside the file"},
          Case{chunk->GetPosition(), 35, "FileNodeListFragment is too small"}}) {
        try {
            store->fileNodeList(std::make_shared<FileNodeChunkReference>(c.position, c.size), false, true);
            ADD_FAILURE() << c.position << " " << c.size;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }

    // A next fragment that would run past the end of the file ends the list
    // where it stands.
    Bytes bytes = copy.bytes();
    const uint64_t second = getU64(bytes, chunk->GetPosition() + 288 - 20);
    putU32(bytes, second + 1136 - 12, 0x7FFFFFFF);
    copy.setBytes(bytes);
    auto damaged = copy.open(false);
    EXPECT_EQ(tags(*damaged->fileNodeList(chunk, false, false)), (std::vector<uint8_t>{1}));
}

TEST(FileNodeList, ListsThatReferToThemselvesDoNotRecurseForever) {
    ScratchStore::Copy copy;
    std::shared_ptr<FileNodeChunkReference> chunk;
    {
        auto store = copy.open();
        TransactionLogger logger(*store);
        chunk = store->GetNextEmptyChunk();
        auto list = store->fileNodeList(chunk, true, false);
        ObjectSpaceManifestListReferenceFND self;
        self.SetFndChunkRef(std::make_shared<FileNodeChunkReference>(chunk->GetPosition(), chunk->GetSize()));
        list->WriteNext(&self);
    }
    auto store = copy.open(false);
    // A walk that follows every list reference and keeps no record of where
    // it has been.
    std::function<void(std::shared_ptr<FileNodeChunkReference>)> follow = [&](auto at) {
        auto list = store->fileNodeList(at, false, false);
        while (auto node = list->ReadNext())
            if (node->GetBaseType() == FileNode::BASETYPE_LIST_REF) follow(node->GetFndChunkRef());
    };
    EXPECT_THROW(follow(chunk), std::runtime_error);
    // Once the walk has given up, lists open again.
    EXPECT_NO_THROW(store->fileNodeList(chunk, false, false));
}

}  // namespace
