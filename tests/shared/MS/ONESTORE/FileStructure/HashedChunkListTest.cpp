#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "TestSupport.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileStructure/HashedChunkList.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
namespace fs = std::filesystem;

namespace {

constexpr FileReadMode kWithHashes =
    FileReadModeHeader | FileReadModeTransactionLog | FileReadModeHashedChunkList;

String pathText(const fs::path& p) {
    return String(CharBuffer<Encoding::UTF8>(p.string()));
}

std::shared_ptr<StreamOS> openStore(const fs::path& p, FileOpenMode mode = FileOpenModeRead) {
    auto store = std::make_shared<StreamOS>();
    store->Open(pathText(p), mode, kWithHashes);
    return store;
}

std::shared_ptr<FileNodeChunkReference> chunk(uint64_t position, uint64_t size) {
    return std::make_shared<FileNodeChunkReference>(position, size);
}

TEST(HashedChunkList, KnownPositionsAreNotRecordedTwice) {
    HashedChunkList list;
    const UUID hash = UUID::Create();
    list.AddChunkIfNeeded(chunk(4096, 64), hash);
    list.AddChunkIfNeeded(chunk(4096, 64), hash);            // the same block again
    list.AddChunkIfNeeded(chunk(4096, 64), UUID::Create());  // a conflicting one: logged only
    list.AddChunkIfNeeded(chunk(4096, 128), hash);
    list.AddChunkIfNeeded(chunk(8192, 64), hash);  // same hash elsewhere: a block of its own
    EXPECT_EQ(list.known().size(), 2u);
    EXPECT_EQ(list.toWrite().size(), 2u);
}

TEST(HashedChunkList, FilesWithAndWithoutTheList) {
    auto with = openStore(TestSupport::fixture("onenote/apache-tika/testOneNote.one"));
    EXPECT_FALSE(with->hashedChunkList()->known().empty());
    auto without = openStore(TestSupport::fixture("onenote/aspose-note-net/Text/Open Notebook.onetoc2"));
    EXPECT_TRUE(without->hashedChunkList()->known().empty());
}

TEST(HashedChunkList, RecordedBlocksAreWrittenToTheFile) {
    TestSupport::TempDir dir;
    const fs::path p = dir / "copy.one";
    TestSupport::writeFile(
        p, TestSupport::readFile(TestSupport::fixture("onenote/apache-tika/testOneNote.one")));
    const UUID hash = UUID::Create();
    size_t before = 0;
    uint64_t position = 0;
    {
        auto store = openStore(p, FileOpenModeRead | FileOpenModeWrite);
        before = store->hashedChunkList()->known().size();
        TransactionLogger logger(*store);
        auto block = store->GetNextEmptyChunk(64);
        position = block->GetPosition();
        store->hashedChunkList()->AddChunkIfNeeded(block, hash);
        store->hashedChunkList()->Write(*store);
        EXPECT_TRUE(store->hashedChunkList()->toWrite().empty());
    }
    auto store = openStore(p);
    EXPECT_EQ(store->hashedChunkList()->known().size(), before + 1);
    bool found = false;
    for (const auto& [ref, h] : store->hashedChunkList()->known())
        found = found || (ref->GetPosition() == position && ref->GetSize() == 64 && h == hash);
    EXPECT_TRUE(found);
}

}  // namespace
