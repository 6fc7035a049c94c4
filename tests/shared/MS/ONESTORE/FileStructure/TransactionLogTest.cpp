#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "StoreBytes.h"
#include "TestSupport.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using StoreBytes::Bytes;
namespace fs = std::filesystem;

namespace {

constexpr FileReadMode kLogOnly = FileReadModeHeader | FileReadModeTransactionLog;
const FileOpenMode kReadWrite = FileOpenModeRead | FileOpenModeWrite;

String pathText(const fs::path& p) {
    return String(CharBuffer<Encoding::UTF8>(p.string()));
}

std::shared_ptr<StreamOS> openStore(const fs::path& p, FileOpenMode mode = FileOpenModeRead,
                                    FileReadMode readMode = kLogOnly) {
    auto store = std::make_shared<StreamOS>();
    store->Open(pathText(p), mode, readMode);
    return store;
}

// ---- the log as read from stores laid out by hand ----

class SyntheticLog : public ::testing::Test {
protected:
    fs::path write(const Bytes& bytes) {
        const fs::path p = dir_ / ("store" + std::to_string(++n_) + ".one");
        TestSupport::writeFile(p, bytes);
        return p;
    }
    TestSupport::TempDir dir_;
    int n_ = 0;
};

TEST_F(SyntheticLog, SentinelCarriesTheComplementedRunningCrc) {
    Bytes bytes = StoreBytes::syntheticStore(false, 1);
    StoreBytes::putU32(bytes, 1024, 0x10);
    StoreBytes::putU32(bytes, 1028, 3);
    StoreBytes::putU32(bytes, 1032, 1);
    StoreBytes::putU32(bytes, 1036, 0x0B2C41AC);  // zlib crc32 of the entry's 8 bytes
    auto store = openStore(write(bytes));
    EXPECT_FALSE(store->tLog()->crcMismatch());
    EXPECT_FALSE(store->tLog()->damaged());
    EXPECT_EQ(store->tLog()->FileNodesCount(0x10), 3u);
    EXPECT_EQ(store->tLog()->TranCount(), 1u);
}

// The checksum runs on over every entry of the log. Here the first
// transaction's entry brings it to exactly 0 (the count is the running value
// after the list's ID, which cancels it), and the sentinels carry zlib's
// crc32 of all the bytes before them: a log another program writes so must
// read without a mismatch.
TEST_F(SyntheticLog, RunningCrcOfZeroBeforeASentinel) {
    Bytes bytes = StoreBytes::syntheticStore(false, 2);
    const uint32_t words[] = {0x10, 0x8EA2777C, 1, 0xFFFFFFFF, 0x11, 1, 1, 0xDD10012E};
    for (size_t i = 0; i < std::size(words); ++i) StoreBytes::putU32(bytes, 1024 + 4 * i, words[i]);
    auto store = openStore(write(bytes));
    EXPECT_FALSE(store->tLog()->crcMismatch());
    EXPECT_FALSE(store->tLog()->damaged());
    EXPECT_EQ(store->tLog()->FileNodesCount(0x11), 1u);
    EXPECT_EQ(store->tLog()->TranCount(), 2u);
}

TEST_F(SyntheticLog, WrongCrcIsReportedAndCountsAreKept) {
    Bytes bytes = StoreBytes::syntheticStore(false, 1);
    StoreBytes::writeLog(bytes, 1024, false, {{{0x10, 3}}}, /*breakCrc=*/true);
    auto store = openStore(write(bytes));
    EXPECT_TRUE(store->tLog()->crcMismatch());
    EXPECT_EQ(store->tLog()->FileNodesCount(0x10), 3u);
}

TEST_F(SyntheticLog, LaterTransactionReplacesCount) {
    for (bool toc : {false, true}) {
        Bytes bytes = StoreBytes::syntheticStore(toc, 2);
        StoreBytes::writeLog(bytes, 1024, toc, {{{0x10, 3}, {0x11, 1}}, {{0x10, 5}}});
        auto store = openStore(write(bytes));
        EXPECT_FALSE(store->tLog()->crcMismatch()) << toc;
        EXPECT_EQ(store->tLog()->FileNodesCount(0x10), 5u);
        EXPECT_EQ(store->tLog()->FileNodesCount(0x11), 1u);
        EXPECT_EQ(store->tLog()->FileNodesCount(0x12), 0u);
    }
}

// Lists come in any order across and within transactions: each keeps the
// count it was given last, lists met out of order included.
TEST_F(SyntheticLog, CountsInAnyOrderKeepTheLastOfEachList) {
    Bytes bytes = StoreBytes::syntheticStore(false, 3);
    StoreBytes::writeLog(bytes, 1024, false,
                         {{{0x30, 3}, {0x10, 1}}, {{0x20, 4}, {0x10, 2}, {0x20, 6}, {0x30, 7}}, {{0x15, 1}}});
    auto store = openStore(write(bytes));
    EXPECT_FALSE(store->tLog()->crcMismatch());
    const std::map<uint32_t, uint32_t> expected{{0x10, 2}, {0x15, 1}, {0x20, 6}, {0x30, 7}};
    EXPECT_EQ(store->tLog()->GetFNLists(), expected);
    for (const auto& [list, count] : expected) EXPECT_EQ(store->tLog()->FileNodesCount(list), count) << list;
    EXPECT_EQ(store->tLog()->FileNodesCount(0x11), 0u);
    EXPECT_EQ(store->tLog()->GetNextListId(), 0x31u);
}

// Counts and links of the log come from the file: a log that cannot hold
// what its header claims is damaged, never read past its fragments.
TEST_F(SyntheticLog, LogShorterThanItsTransactionCountIsDamaged) {
    struct Case {
        const char* name;
        uint32_t transactions;
        uint64_t link;  // written where the first fragment's entries end
        uint32_t linkSize;
    } cases[] = {
        {"no_next_fragment", 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull, 0},
        {"fragment_links_itself", 0xFFFFFFFFu, 1024, 1024},
        {"link_beyond_file", 3000, 1u << 20, 1024},
    };
    for (const Case& c : cases) {
        Bytes bytes = StoreBytes::syntheticStore(false, c.transactions);
        StoreBytes::writeLog(bytes, 1024, false, {{{0x10, 2}}});
        StoreBytes::putU64(bytes, 1024 + 1008, c.link);
        StoreBytes::putU32(bytes, 1024 + 1016, c.linkSize);
        auto store = openStore(write(bytes), kReadWrite);
        EXPECT_TRUE(store->tLog()->damaged()) << c.name;
        EXPECT_EQ(store->tLog()->FileNodesCount(0x10), 2u) << c.name;
        EXPECT_THROW(TransactionLogger logger(*store), std::runtime_error) << c.name;
    }
}

TEST_F(SyntheticLog, LogReferenceOutsideTheFileThrows) {
    struct Case {
        const char* name;
        uint64_t position;
        uint64_t size;
        uint32_t transactions;
    } cases[] = {
        {"beyond_end", 4096, 1024, 1},
        {"runs_past_end", 1024, 4096, 1},
        {"too_small", 1024, 8, 1},
        {"nil_with_transactions", 0xFFFFFFFFFFFFFFFFull, 0, 1},
        {"position_overflows", 0xFFFFFFFFFFFFFF00ull, 0x200, 1},
    };
    for (const Case& c : cases) {
        Bytes bytes = StoreBytes::syntheticStore(false, c.transactions);
        StoreBytes::putU64(bytes, 160, c.position);
        StoreBytes::putU32(bytes, 168, static_cast<uint32_t>(c.size));
        EXPECT_THROW(openStore(write(bytes)), std::runtime_error) << c.name;
    }
}

TEST_F(SyntheticLog, EntryThatDoesNotFitGoesToANewFragment) {
    const fs::path p = write(StoreBytes::syntheticStore(false, 0));
    {
        auto store = openStore(p, kReadWrite);
        TransactionLogger logger(*store);
        // 126 list entries fill the fragment's entry area up to offset 1008;
        // the sentinel is the 127th entry.
        for (int i = 0; i < 126; ++i) store->tLog()->GetNextListId();
    }
    const Bytes bytes = TestSupport::readFile(p);
    ASSERT_EQ(bytes.size(), 3072u);
    EXPECT_EQ(StoreBytes::getU64(bytes, 1024 + 1008), 2048u);
    EXPECT_EQ(StoreBytes::getU32(bytes, 1024 + 1016), 1024u);
    EXPECT_EQ(StoreBytes::getU32(bytes, 2048), 1u);  // the sentinel

    auto store = openStore(p, kReadWrite);
    EXPECT_FALSE(store->tLog()->crcMismatch());
    EXPECT_FALSE(store->tLog()->damaged());
    EXPECT_EQ(store->tLog()->GetFNLists().size(), 126u);
    EXPECT_EQ(store->header()->cbExpectedFileLength, 3072u);
}

TEST_F(SyntheticLog, FullFragmentWithoutLinkGetsOneOnTheNextCommit) {
    Bytes bytes = StoreBytes::syntheticStore(false, 1);
    std::vector<StoreBytes::Entry> entries;
    for (uint32_t i = 0; i < 126; ++i) entries.push_back({0x10 + i, i});
    StoreBytes::writeLog(bytes, 1024, false,
                         {std::vector<StoreBytes::Entry>(entries.begin(), entries.end() - 1)});
    const fs::path p = write(bytes);
    {
        auto store = openStore(p, kReadWrite);
        ASSERT_FALSE(store->tLog()->damaged());
        TransactionLogger logger(*store);
        store->tLog()->IncrementFnCount(0x10);
    }
    auto store = openStore(p);
    EXPECT_FALSE(store->tLog()->crcMismatch());
    EXPECT_FALSE(store->tLog()->damaged());
    EXPECT_EQ(store->tLog()->FileNodesCount(0x10), 1u);
    EXPECT_EQ(store->tLog()->TranCount(), 2u);
}

// ---- the log in memory ----

TEST(TransactionLog, ListIdentifiers) {
    TransactionLog log;
    log.StartTran();
    EXPECT_EQ(log.GetNextListId(), 0x10u);
    EXPECT_EQ(log.GetNextListId(), 0x11u);

    TransactionLog used;
    used.UpdateFnList(0x23, 4);
    used.StartTran();
    EXPECT_EQ(used.GetNextListId(), 0x24u);
}

TEST(TransactionLog, CountsPreferTheOpenTransaction) {
    TransactionLog log;
    log.UpdateFnList(0x10, 4);
    log.StartTran();
    log.IncrementFnCount(0x10);
    log.IncrementFnCount(0x30);
    EXPECT_EQ(log.FileNodesCount(0x10), 5u);
    EXPECT_EQ(log.FileNodesCount(0x30), 1u);
    log.AbortTran();
    EXPECT_EQ(log.FileNodesCount(0x10), 4u);
    EXPECT_EQ(log.FileNodesCount(0x30), 0u);
    EXPECT_EQ(log.TranCount(), 0u);
}

TEST(TransactionLog, MisuseThrows) {
    TransactionLog log;
    try {
        log.StartTran();
        log.StartTran();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Transaction already opened.");
    }
    TransactionLog closed;
    StreamOS store;
    try {
        closed.EndTranAndWrite(store);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No opened transactions to close.");
    }
}

// ---- committing and dropping changes on copies of real files ----

struct CommitCase {
    const char* fixture;
    const char* name;
};

class CommitOnCopy : public ::testing::TestWithParam<CommitCase> {
protected:
    void SetUp() override {
        copy_ = dir_ / (std::string("copy") + fs::path(GetParam().fixture).extension().string());
        TestSupport::writeFile(copy_, TestSupport::readFile(TestSupport::fixture(GetParam().fixture)));
    }
    TestSupport::TempDir dir_;
    fs::path copy_;
};

TEST_P(CommitOnCopy, CommittedTransactionReadsBack) {
    uint32_t tranCount = 0;
    uint64_t generation = 0;
    uint32_t newList = 0;
    uint32_t existingList = 0;
    uint32_t existingCount = 0;
    {
        auto store = openStore(copy_, kReadWrite);
        ASSERT_FALSE(store->tLog()->crcMismatch());
        tranCount = store->tLog()->TranCount();
        generation = store->header()->nFileVersionGeneration;
        const auto lists = store->tLog()->GetFNLists();
        ASSERT_FALSE(lists.empty());
        existingList = lists.begin()->first;
        existingCount = lists.begin()->second;
        TransactionLogger outer(*store);
        {
            TransactionLogger inner(*store);  // joins the outer transaction
            newList = store->tLog()->GetNextListId();
            for (int i = 0; i < 3; ++i) store->tLog()->IncrementFnCount(newList);
        }
        store->tLog()->IncrementFnCount(existingList);
        EXPECT_TRUE(store->tLog()->TranOpened());
    }
    auto store = openStore(copy_);
    EXPECT_FALSE(store->tLog()->crcMismatch());
    EXPECT_FALSE(store->tLog()->damaged());
    EXPECT_EQ(store->tLog()->TranCount(), tranCount + 1);
    EXPECT_EQ(store->header()->cTransactionsInLog, tranCount + 1);
    EXPECT_EQ(store->header()->nFileVersionGeneration, generation + 1);
    EXPECT_EQ(store->header()->cbExpectedFileLength, fs::file_size(copy_));
    EXPECT_EQ(store->tLog()->FileNodesCount(newList), 3u);
    EXPECT_EQ(store->tLog()->FileNodesCount(existingList), existingCount + 1);
}

TEST_P(CommitOnCopy, ManyTransactionsGrowTheLog) {
    uint32_t tranCount = 0;
    {
        auto store = openStore(copy_, kReadWrite);
        tranCount = store->tLog()->TranCount();
        for (uint32_t i = 0; i < 300; ++i) {
            TransactionLogger logger(*store);
            store->tLog()->UpdateFnList(0x7000, i);
            store->tLog()->IncrementFnCount(0x7000);
        }
    }
    auto store = openStore(copy_);
    EXPECT_FALSE(store->tLog()->crcMismatch());
    EXPECT_FALSE(store->tLog()->damaged());
    EXPECT_EQ(store->tLog()->TranCount(), tranCount + 300);
    EXPECT_EQ(store->tLog()->FileNodesCount(0x7000), 300u);
}

TEST_P(CommitOnCopy, ChangeLeftByAnExceptionIsNotCommitted) {
    const Bytes before = TestSupport::readFile(copy_);
    uint32_t list = 0;
    uint32_t count = 0;
    {
        auto store = openStore(copy_, kReadWrite);
        const uint32_t tranCount = store->tLog()->TranCount();
        const auto lists = store->tLog()->GetFNLists();
        list = lists.begin()->first;
        count = lists.begin()->second;
        EXPECT_THROW(
            {
                TransactionLogger logger(*store);
                store->tLog()->IncrementFnCount(list);
                store->GetNextEmptyChunk();
                throw std::runtime_error("interrupted");
            },
            std::runtime_error);
        EXPECT_FALSE(store->tLog()->TranOpened());
        EXPECT_EQ(store->tLog()->TranCount(), tranCount);
        EXPECT_EQ(store->tLog()->FileNodesCount(list), count);
    }
    const Bytes after = TestSupport::readFile(copy_);
    ASSERT_GE(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));

    // The store takes the next change as if nothing had happened.
    {
        auto store = openStore(copy_, kReadWrite);
        EXPECT_EQ(store->tLog()->FileNodesCount(list), count);
        TransactionLogger logger(*store);
        store->tLog()->IncrementFnCount(list);
    }
    auto store = openStore(copy_);
    EXPECT_FALSE(store->tLog()->crcMismatch());
    EXPECT_EQ(store->tLog()->FileNodesCount(list), count + 1);
}

TEST_P(CommitOnCopy, FailedCommitIsReportedAndDropped) {
    // Opened without its log, the store has nowhere to commit to.
    auto store = openStore(copy_, kReadWrite, FileReadModeHeader);
    const uint64_t generation = store->header()->nFileVersionGeneration;
    EXPECT_THROW(
        {
            TransactionLogger logger(*store);
            store->tLog()->IncrementFnCount(0x10);
        },
        std::runtime_error);
    EXPECT_FALSE(store->tLog()->TranOpened());
    EXPECT_EQ(store->header()->nFileVersionGeneration, generation);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CommitOnCopy,
    ::testing::Values(CommitCase{"onenote/apache-tika/testOneNote.one", "section2010"},
                      CommitCase{"onenote/aspose-note-net/Loading-and-Saving/OneNote2007.one", "section2007"},
                      CommitCase{"onenote/aspose-note-net/Text/Open Notebook.onetoc2", "toc"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
