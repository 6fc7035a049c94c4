#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "../FileNodeList/ScratchStore.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/GlobalIdTableNodes.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/utils/MemoryStream.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace {

const UUID A = UUID::Parse("aaaaaaaa-0000-0000-0000-000000000001");
const UUID B = UUID::Parse("bbbbbbbb-0000-0000-0000-000000000002");
const UUID C = UUID::Parse("cccccccc-0000-0000-0000-000000000003");
const UUID D = UUID::Parse("dddddddd-0000-0000-0000-000000000004");

uint32_t written(const CompactID& id) {
    MSUTILS::MemoryStream out;
    id.Write(out);
    std::vector<unsigned char> bytes;
    out.ToArray(bytes);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

std::shared_ptr<GlobalIdentificationTable> tableOf(const std::map<uint32_t, UUID>& entries) {
    auto git = std::make_shared<GlobalIdentificationTable>();
    for (const auto& [index, guid] : entries) git->EntryAdd(index, guid);
    return git;
}

TEST(GlobalIdentificationTable, EntriesAreFoundByIndexWhateverOrderTheyCameIn) {
    // Dense, sparse with small indexes where a dense table would have others,
    // out of order, and one index set twice.
    GitEntries entries;
    entries.assign(0, A);
    entries.assign(1, B);
    entries.assign(7, C);
    entries.assign(3, D);
    entries.assign(1, C);
    entries.assign(2, A);
    EXPECT_EQ(entries, (GitEntries{{0, A}, {1, C}, {2, A}, {3, D}, {7, C}}));
    const std::vector<std::pair<uint32_t, UUID>> order(entries.begin(), entries.end());
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[3].first, 3u);
    EXPECT_EQ(order[4].first, 7u);
    EXPECT_EQ(entries.at(1), C);
    EXPECT_EQ(entries.at(3), D);
    EXPECT_EQ(entries.at(7), C);
    for (const uint32_t missing : {4u, 5u, 6u, 8u, 0xFFFFFFu}) {
        EXPECT_EQ(entries.count(missing), 0u) << missing;
        EXPECT_THROW(entries.at(missing), std::out_of_range) << missing;
    }

    // A table whose small indexes are missing: index 1 is not the second
    // entry.
    const GitEntries sparse{{5, A}, {1000, B}, {2, C}};
    EXPECT_EQ(sparse.count(1), 0u);
    EXPECT_EQ(sparse.at(2), C);
    EXPECT_EQ(sparse.at(5), A);
    EXPECT_EQ(sparse.at(1000), B);

    // Tables resolve through them.
    auto git = tableOf({{0, A}, {4, B}});
    CompactID id(git);
    id.SetN(9);
    id.SetGuidIndex(4);
    EXPECT_EQ(git->ResolveGuid(id), UUIDex(B, 9));
}

TEST(GlobalIdentificationTable, CreateCompactIDFindsOrEntersTheGuid) {
    auto git = tableOf({{0, A}, {1, B}});
    const CompactID b = git->CreateCompactID(UUIDex(B, 7));
    EXPECT_EQ(b.GetN(), 7);
    EXPECT_EQ(b.GetGuidIndex(), 1u);
    EXPECT_EQ(written(b), 0x00000107u);

    const CompactID c = git->CreateCompactID(UUIDex(C, 2));
    EXPECT_EQ(c.GetGuidIndex(), 2u);
    EXPECT_EQ(git->Entries().at(2), C);

    EXPECT_EQ(written(git->CreateCompactID(UUIDex(A, 0))), 0u);
    EXPECT_EQ(git->CreateCompactID().GetN(), 0);
    EXPECT_EQ(git->CreateCompactID().GetTable(), git);
}

TEST(GlobalIdentificationTable, CreateCompactIDNeverReusesATakenIndex) {
    // Tables read from files may skip indexes: the entry count can then be
    // an index that is taken.
    const std::vector<std::map<uint32_t, UUID>> tables = {
        {{0, A}, {2, B}},
        {{1, A}, {2, B}, {3, C}},
        {{2, A}, {3, B}, {4, C}},
    };
    for (const auto& entries : tables) {
        auto git = tableOf(entries);
        const CompactID id = git->CreateCompactID(UUIDex(D, 1));
        SCOPED_TRACE(id.GetGuidIndex());
        EXPECT_EQ(entries.count(id.GetGuidIndex()), 0u);
        EXPECT_EQ(git->ResolveGuid(id), UUIDex(D, 1));
        for (const auto& [index, guid] : entries) EXPECT_EQ(git->Entries().at(index), guid);
        EXPECT_EQ(git->Entries().size(), entries.size() + 1);
    }
}

TEST(GlobalIdentificationTable, ResolvingAndWritingCompactIDs) {
    auto git = tableOf({{0, A}});
    CompactID missing(git);
    missing.SetN(3);
    missing.SetGuidIndex(12);
    EXPECT_EQ(git->ResolveGuid(missing), UUIDex(UUID(), 3));  // logged
    missing.SetN(0);
    EXPECT_EQ(git->ResolveGuid(missing), UUIDex::Empty());

    CompactID wide(UUIDex(A, 256));
    try {
        written(wide);
        ADD_FAILURE() << "n of 256 was written";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "Trying to write CompactID.N that is more that Byte. This will corrupt the file");
    }
    EXPECT_EQ(written(CompactID(UUIDex(A, 255))), 0xFFu);

    // Reading resolves through the bound table; the stub resolves nothing.
    MSUTILS::MemoryStream in(std::vector<unsigned char>{0x05, 0x00, 0x00, 0x00}, FileOpenModeRead);
    CompactID read(git);
    read.Read(in);
    EXPECT_EQ(read.GetExtendedGuid(), UUIDex(A, 5));
    GlobalIdentificationTableStub stub;
    EXPECT_EQ(stub.ResolveGuid(read), UUIDex::Empty());
}

TEST(IdRegistry, HandsOutCountersThatFitAByte) {
    IdRegistry registry;
    const UUIDex first = registry.GetNext();
    EXPECT_EQ(first.N(), 1u);
    UUIDex last = first;
    for (int i = 2; i <= 255; ++i) {
        last = registry.GetNext();
        ASSERT_EQ(last.N(), static_cast<uint32_t>(i));
        ASSERT_EQ(last.ID(), first.ID());
    }
    const UUIDex next = registry.GetNext();
    EXPECT_EQ(next.N(), 1u);
    EXPECT_NE(next.ID(), first.ID());
}

// Writes the nodes into a new list of the store and commits.
std::shared_ptr<FileNodeChunkReference> writeList(StreamOS& store,
                                                  const std::vector<std::shared_ptr<FileNode>>& nodes) {
    TransactionLogger logger(store);
    auto chunk = store.GetNextEmptyChunk();
    auto list = store.fileNodeList(chunk, true, false);
    for (const auto& node : nodes) list->WriteNext(node.get());
    return chunk;
}

TEST(GlobalIdentificationTable, WritesCompleteTablesAndReadsCopyInstructions) {
    struct Case {
        const char* fixture;
        uint32_t startID;
    };
    for (const Case c : {Case{"onenote/apache-tika/testOneNote.one", 0x022},
                         Case{"onenote/aspose-note-net/Text/Open Notebook.onetoc2", 0x021}}) {
        SCOPED_TRACE(c.fixture);
        ScratchStore::Copy copy(c.fixture);
        auto store = copy.open();
        auto dependency = tableOf({{0, A}, {1, B}, {2, C}});
        auto git = std::make_shared<GlobalIdentificationTable>(dependency);
        git->EntryAdd(4, D);
        git->EntryAdd(7, A);
        std::shared_ptr<FileNodeChunkReference> chunk;
        {
            TransactionLogger logger(*store);
            chunk = store->GetNextEmptyChunk();
            auto list = store->fileNodeList(chunk, true, false);
            git->Write(list.get(), *store);
        }
        std::vector<uint32_t> ids;
        auto list = store->fileNodeList(chunk, false, false);
        walk(*list, [&ids](FileNode* node) { ids.push_back(node->GetFileNodeId()); });
        EXPECT_EQ(ids, (std::vector<uint32_t>{c.startID, 0x024, 0x024, 0x028}));

        auto back = std::make_shared<GlobalIdentificationTable>();
        auto again = store->fileNodeList(chunk, false, false);
        back->Read(again.get(), false);
        EXPECT_EQ(back->Entries(), git->Entries());
    }

    // Map and copy instructions against a dependency of three entries: the
    // copy of five is cut to three (logged).
    ScratchStore::Copy copy;
    auto store = copy.open();
    auto map = std::make_shared<GlobalIdTableEntry2FNDX>();
    map->iIndexMapFrom = 1;
    map->iIndexMapTo = 20;
    auto run = std::make_shared<GlobalIdTableEntry3FNDX>();
    run->iIndexCopyFromStart = 0;
    run->cEntriesToCopy = 5;
    run->iIndexCopyToStart = 10;
    auto chunk = writeList(
        *store,
        {std::make_shared<GlobalIdTableStart2FND>(), map, run, std::make_shared<GlobalIdTableEntryFNDX>(3, D),
         std::make_shared<GlobalIdTableEndFNDX>(), std::make_shared<GlobalIdTableEntryFNDX>(99, D)});
    auto list = store->fileNodeList(chunk, false, false);
    auto git = std::make_shared<GlobalIdentificationTable>(tableOf({{0, A}, {1, B}, {2, C}}));
    git->Read(list.get(), false);
    EXPECT_EQ(git->Entries(), (GitEntries{{3, D}, {10, A}, {11, B}, {12, C}, {20, B}}));
    // The reader stops after the end node.
    auto rest = list->ReadNext();
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->GetFileNodeId(), 0x024u);

    // Without a dependency the instructions are passed over (logged).
    auto orphan = std::make_shared<GlobalIdentificationTable>();
    auto again = store->fileNodeList(chunk, false, false);
    orphan->Read(again.get(), true);
    EXPECT_EQ(orphan->Entries(), (GitEntries{{3, D}}));
}

}  // namespace
