#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "StoreBytes.h"
#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileStructure/CrcAlgorithm.h"
#include "shared/MS/ONESTORE/FileStructure/HashedChunkList.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/Utils/StoreReplace.h"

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

// A writable copy of a small real store in `dir`, under `name`, for tests
// that lock or change it.
fs::path copyOfSmallStore(const TestSupport::TempDir& dir, const char* name) {
    return TestSupport::copyInto(dir, TestSupport::fixture("onenote/apache-tika/testOneNote.one"), name);
}

std::shared_ptr<StreamOS> openStore(const fs::path& p, FileOpenMode mode = FileOpenModeRead,
                                    FileReadMode readMode = kLogOnly) {
    auto store = std::make_shared<StreamOS>();
    store->Open(pathText(p), mode, readMode);
    return store;
}

using TestSupport::packagedFixtures;

bool isFuzzed(const std::string& name) {
    return name.find("/fuzzed/") != std::string::npos;
}

// ---- real files ----

TEST(StreamOSFixtures, NativeHeadersAndLogsRead) {
    const auto files = TestSupport::fixturesWithExtension({".one", ".onetoc2"});
    ASSERT_EQ(files.size(), 61u) << "fixtures at " << TestSupport::fixturesDir();
    size_t native = 0;
    for (const fs::path& file : files) {
        const std::string name = TestSupport::fixtureName(file);
        if (packagedFixtures().count(name)) continue;
        SCOPED_TRACE(name);
        ++native;
        std::shared_ptr<StreamOS> store;
        ASSERT_NO_THROW(store = openStore(file));
        const Header& header = *store->header();
        // One fuzzed copy carries a table-of-contents header under a .one name.
        const bool toc =
            file.extension() == ".onetoc2" || name.find("testOneNote-fuzz1") != std::string::npos;
        const bool v2007 = toc || name.find("OneNote2007.one") != std::string::npos;
        EXPECT_EQ(header.fileType(String()), toc ? OneFileTypeToc : OneFileTypeSection);
        EXPECT_EQ(header.fileVersion(), v2007 ? FileVersion2007 : FileVersion2010);
        EXPECT_EQ(store->crc(), v2007 ? CrcAlgFactory::getMsoCrc32Compute() : CrcAlgFactory::getCrc32C());
        EXPECT_EQ(store->tLog()->TranCount(), header.cTransactionsInLog);
        if (!isFuzzed(name)) {
            EXPECT_FALSE(store->tLog()->crcMismatch());
            EXPECT_FALSE(store->tLog()->damaged());
            EXPECT_FALSE(store->tLog()->GetFNLists().empty());
        }
    }
    EXPECT_EQ(native, files.size() - packagedFixtures().size());
}

TEST(StreamOSFixtures, PackagedFilesAreRecognisedNotRead) {
    for (const std::string& name : packagedFixtures()) {
        SCOPED_TRACE(name);
        const fs::path file = TestSupport::fixture(name);
        auto store = openStore(file, FileOpenModeRead, FileReadModeHeader);
        EXPECT_EQ(store->header()->fileType(String()), OneFileTypeFSSHTTP);
        EXPECT_EQ(store->crc(), nullptr);
        auto full = std::make_shared<StreamOS>();
        EXPECT_THROW(full->Open(pathText(file), FileOpenModeRead, FileReadModeAll), UnsupportedFormatError);
    }
}

// ---- damaged and foreign files ----

class DamagedFiles : public ::testing::Test {
protected:
    fs::path write(const Bytes& bytes, const std::string& name = "damaged.one") {
        const fs::path p = dir_ / name;
        TestSupport::writeFile(p, bytes);
        return p;
    }
    TestSupport::TempDir dir_;
    const Bytes source_ = TestSupport::readFile(TestSupport::fixture("onenote/apache-tika/testOneNote.one"));
};

TEST_F(DamagedFiles, TruncatedHeaderThrows) {
    for (size_t size : {1u, 16u, 100u, 1023u}) {
        const fs::path p = write(Bytes(source_.begin(), source_.begin() + static_cast<long>(size)));
        EXPECT_THROW(openStore(p, FileOpenModeRead, FileReadModeAll), DamagedFileError) << size;
    }
}

TEST_F(DamagedFiles, FileCutInsideItsLogThrows) {
    Header header;
    {
        auto store = openStore(TestSupport::fixture("onenote/apache-tika/testOneNote.one"), FileOpenModeRead,
                               FileReadModeHeader);
        header = *store->header();
    }
    const uint64_t logEnd = header.fcrTransactionLog->GetPosition() + header.fcrTransactionLog->GetSize();
    ASSERT_GT(logEnd, 1025u);
    const fs::path p = write(Bytes(source_.begin(), source_.begin() + static_cast<long>(logEnd - 1)));
    EXPECT_THROW(openStore(p), std::runtime_error);
}

TEST_F(DamagedFiles, ForeignBytesThrow) {
    Bytes garbage(4096);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 131 + 7);
    Bytes textFile(2000, 'a');
    Bytes unknownFormat = source_;
    unknownFormat[0] ^= 0xFF;  // guidFileType no longer names a section
    for (const Bytes* bytes : {&garbage, &textFile, &unknownFormat})
        EXPECT_THROW(openStore(write(*bytes), FileOpenModeRead, FileReadModeAll), std::runtime_error);
    // A well-formed header of a type this reader does not know.
    EXPECT_THROW(openStore(write(unknownFormat), FileOpenModeRead, FileReadModeAll), UnsupportedFormatError);
}

TEST_F(DamagedFiles, EmptyFileAndBareHeaderReadNoFurther) {
    // Read as a store, an empty file is damaged; opened for writing it is
    // where a new store is made.
    EXPECT_THROW(openStore(write({}, "empty.one"), FileOpenModeRead, FileReadModeAll), DamagedFileError);
    auto empty = openStore(write({}, "empty.one"), kReadWrite, FileReadModeAll);
    EXPECT_FALSE(empty->header()->guidFile);
    EXPECT_EQ(empty->crc(), nullptr);

    auto bare = openStore(write(Bytes(source_.begin(), source_.begin() + 1024), "bare.one"), FileOpenModeRead,
                          FileReadModeAll);
    EXPECT_TRUE(bare->header()->guidFile);
    EXPECT_EQ(bare->crc(), CrcAlgFactory::getCrc32C());
    EXPECT_EQ(bare->tLog()->TranCount(), 0u);
}

TEST(StreamOSFixtures, StructuresAreReadOnlyThroughTheHeader) {
    const fs::path file = TestSupport::fixture("onenote/apache-tika/testOneNote.one");
    auto store = openStore(file, FileOpenModeRead, FileReadModeTransactionLog | FileReadModeHashedChunkList);
    EXPECT_FALSE(store->header()->guidFile);
    EXPECT_EQ(store->tLog()->TranCount(), 0u);
    EXPECT_TRUE(store->hashedChunkList()->known().empty());
}

// ---- the stream's own operations ----

TEST(StreamOS, GetNextEmptyChunkAppendsZeros) {
    TestSupport::TempDir dir;
    const fs::path p = dir / "space.bin";
    TestSupport::writeFile(p, Bytes(4096, 0x5A));
    {
        auto store = openStore(p, kReadWrite, FileReadModeNone);
        store->Seek(100, SeekOriginBegin);
        auto chunk = store->GetNextEmptyChunk();
        EXPECT_EQ(chunk->GetPosition(), 4096u);
        EXPECT_EQ(chunk->GetSize(), 288u);
        EXPECT_EQ(store->Length(), 4384);
        EXPECT_EQ(store->Position(), 100);
    }
    const Bytes bytes = TestSupport::readFile(p);
    ASSERT_EQ(bytes.size(), 4384u);
    EXPECT_TRUE(std::all_of(bytes.begin() + 4096, bytes.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(bytes[4095], 0x5A);
}

TEST(StreamOS, ExtensionsAreJudgedCaseSensitively) {
    TestSupport::TempDir dir;
    const struct {
        const char* name;
        bool section;
        bool toc;
    } cases[] = {{"a.one", true, false},
                 {"a.ONE", false, false},
                 {"a.onetoc2", false, true},
                 {"a.one.bak", false, false}};
    for (const auto& c : cases) {
        TestSupport::writeFile(dir / c.name, {});
        auto store = openStore(dir / c.name, FileOpenModeRead, FileReadModeNone);
        EXPECT_EQ(store->is_section(), c.section) << c.name;
        EXPECT_EQ(store->is_toc(), c.toc) << c.name;
    }
    StreamOS unopened;
    EXPECT_FALSE(unopened.is_section());
    EXPECT_FALSE(unopened.is_toc());
}

TEST(StreamOS, KepFileNodeListRestoresTheFactoryOnThrow) {
    StreamOS store;
    int calls = 0;
    store.setFileNodeList([&](std::shared_ptr<FileNodeChunkReference>, bool, bool) {
        ++calls;
        return std::shared_ptr<FileNodeList>();
    });
    EXPECT_THROW(store.kepFileNodeList([&] {
        store.setFileNodeList(
            [](std::shared_ptr<FileNodeChunkReference>, bool, bool) -> std::shared_ptr<FileNodeList> {
                throw std::logic_error("temporary factory");
            });
        throw std::runtime_error("merge failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(store.fileNodeList(nullptr, false, false), nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(StreamOS, ResolverDefaultsToIdentity) {
    StreamOS store;
    const UUID guid = UUID::Create();
    EXPECT_EQ(store.resolve(guid), guid);
    const UUID other = UUID::Create();
    store.resolve([&](const UUID&) { return other; });
    EXPECT_EQ(store.resolve(guid), other);
}

TEST(StreamOS, HeaderSetBeforeOpenIsNotReread) {
    TestSupport::TempDir dir;
    const fs::path p = copyOfSmallStore(dir, "new.one");
    auto store = std::make_shared<StreamOS>();
    auto header = std::make_shared<Header>();
    header->Init(pathText(p), UUID(), UUID::Create(), UUID());
    const UUID identity = header->guidFile;
    store->setHeader(header);
    store->Open(pathText(p), FileOpenModeRead, FileReadModeAll);
    EXPECT_EQ(store->header()->guidFile, identity);
    EXPECT_EQ(store->tLog()->TranCount(), 0u);
}

// ---- the file lock ----

TEST(StreamOSLock, ReadersShareAFile) {
    const fs::path file = TestSupport::fixture("onenote/apache-tika/testOneNote.one");
    auto a = openStore(file);
    auto b = openStore(file);
    EXPECT_EQ(a->header()->guidFile, b->header()->guidFile);
}

TEST(StreamOSLock, WritersOfOneFileAreKeptApart) {
    TestSupport::TempDir dir;
    const fs::path p = copyOfSmallStore(dir, "locked.one");

    auto first = openStore(p, kReadWrite);
    std::atomic<bool> started{false};
    std::atomic<bool> opened{false};
    std::atomic<bool> released{false};
    bool releasedWhenOpened = false;
    std::thread second([&] {
        started = true;
        // The same file under another spelling of its path.
        auto store = openStore(p.parent_path() / "." / p.filename(), kReadWrite);
        releasedWhenOpened = released;
        opened = true;
    });
    while (!started) std::this_thread::yield();
    for (int i = 0; i < 10000 && !opened; ++i) std::this_thread::yield();
    EXPECT_FALSE(opened);
    released = true;
    first.reset();
    second.join();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(releasedWhenOpened);
}

// A thread that would wait for a lock only it holds gets an error instead.
TEST(StreamOSLock, ConflictWithinOneThreadThrows) {
    TestSupport::TempDir dir;
    const fs::path p = copyOfSmallStore(dir, "own.one");
    {
        auto reader = openStore(p);
        EXPECT_THROW(openStore(p, kReadWrite), std::runtime_error);
        auto secondReader = openStore(p);
    }
    {
        auto writer = openStore(p, kReadWrite);
        EXPECT_THROW(openStore(p), std::runtime_error);
        EXPECT_THROW(openStore(p, kReadWrite), std::runtime_error);
    }
    auto writer = openStore(p, kReadWrite);  // everything was released
    EXPECT_TRUE(writer->Opened());
}

TEST(StreamOSLock, WritersOfDifferentFilesDoNotWait) {
    TestSupport::TempDir dir;
    const Bytes bytes = TestSupport::readFile(TestSupport::fixture("onenote/apache-tika/testOneNote.one"));
    TestSupport::writeFile(dir / "a.one", bytes);
    TestSupport::writeFile(dir / "b.one", bytes);
    auto a = openStore(dir / "a.one", kReadWrite);
    auto b = openStore(dir / "b.one", kReadWrite);
    EXPECT_TRUE(a->Opened());
    EXPECT_TRUE(b->Opened());
}

// ---- reopening and the lock between processes ----

// A stream opened on a second file lets go of the first and holds the second.
TEST(StreamOSLock, ReopenMovesTheLockToTheNewFile) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(
        dir / "a.one", TestSupport::readFile(TestSupport::fixture("onenote/apache-tika/testOneNote.one")));
    TestSupport::writeFile(
        dir / "b.one", TestSupport::readFile(TestSupport::fixture("onenote/apache-tika/testOneNote2.one")));
    auto reference = openStore(dir / "b.one");
    const UUID identityOfB = reference->header()->guidFile;
    reference.reset();

    auto store = openStore(dir / "a.one", kReadWrite);
    store->Open(pathText(dir / "b.one"), kReadWrite, kLogOnly);
    EXPECT_EQ(store->header()->guidFile, identityOfB);
    EXPECT_EQ(store->path(), pathText(dir / "b.one"));
    // The first file is free, the second is held (by this thread: at once).
    EXPECT_NO_THROW(openStore(dir / "a.one", kReadWrite));
    EXPECT_THROW(openStore(dir / "b.one", kReadWrite), StoreBusyError);

    // Over a caller's stream, no file is held any more.
    const Bytes bytes = TestSupport::readFile(dir / "a.one");
    store->Open(std::make_shared<std::stringstream>(std::string(bytes.begin(), bytes.end()),
                                                    std::ios::in | std::ios::out | std::ios::binary),
                FileReadModeAll);
    EXPECT_NO_THROW(openStore(dir / "b.one", kReadWrite));
}

namespace {

// A child process that opens and closes a store on command, so that the
// lock is held by another process. Commands and answers are single bytes
// over pipes: 'r'/'w' open for reading/writing, 'c' closes, 'q' ends the
// child; the answer is '1' opened, 'b' busy, 'e' another failure, '.'
// closed.
class LockingProcess {
public:
    explicit LockingProcess(const fs::path& file) {
        int commands[2];
        int answers[2];
        if (::pipe(commands) != 0 || ::pipe(answers) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(commands[1]);
            ::close(answers[0]);
            serve(file, commands[0], answers[1]);
            ::_exit(0);
        }
        ::close(commands[0]);
        ::close(answers[1]);
        to_ = commands[1];
        from_ = answers[0];
    }
    ~LockingProcess() {
        // 'q' ends the child; so does the pipe closing, once no other child
        // holds a copy of its end.
        const char quit = 'q';
        if (::write(to_, &quit, 1) != 1) ADD_FAILURE() << "the child is gone";
        ::close(to_);
        ::close(from_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    LockingProcess(const LockingProcess&) = delete;
    LockingProcess& operator=(const LockingProcess&) = delete;

    char ask(char command) {
        if (::write(to_, &command, 1) != 1) return '?';
        char answer = '?';
        if (::read(from_, &answer, 1) != 1) return '?';
        return answer;
    }

private:
    static void serve(const fs::path& file, int in, int out) {
        StreamOS::setLockWait(std::chrono::milliseconds(20));
        std::shared_ptr<StreamOS> store;
        char command;
        while (::read(in, &command, 1) == 1 && command != 'q') {
            char answer = '.';
            if (command == 'c') {
                store.reset();
            } else {
                try {
                    store = openStore(file, command == 'w' ? kReadWrite : FileOpenModeRead);
                    answer = '1';
                } catch (const StoreBusyError&) {
                    answer = 'b';
                } catch (...) {
                    answer = 'e';
                }
            }
            if (::write(out, &answer, 1) != 1) break;
        }
    }

    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
};

// Sets the lock wait for one test.
class ScopedLockWait {
public:
    explicit ScopedLockWait(std::chrono::milliseconds wait) : old_(StreamOS::lockWait()) {
        StreamOS::setLockWait(wait);
    }
    ~ScopedLockWait() { StreamOS::setLockWait(old_); }

private:
    std::chrono::milliseconds old_;
};

}  // namespace

TEST(StreamOSLock, OtherProcessesAreKeptApart) {
    TestSupport::TempDir dir;
    const fs::path p = copyOfSmallStore(dir, "shared.one");
    ScopedLockWait wait(std::chrono::milliseconds(30));
    LockingProcess other(p);

    struct Case {
        char held;      // what the other process holds
        bool readable;  // whether this process may read meanwhile
    };
    for (const Case c : {Case{'w', false}, Case{'r', true}}) {
        SCOPED_TRACE(c.held);
        ASSERT_EQ(other.ask(c.held), '1');
        if (c.readable) {
            EXPECT_NO_THROW(openStore(p));
        } else {
            try {
                openStore(p);
                ADD_FAILURE() << "a reader got a file another process writes";
            } catch (const StoreBusyError& error) {
                EXPECT_STREQ(error.what(), "file busy");
            }
        }
        EXPECT_THROW(openStore(p, kReadWrite), StoreBusyError);
        ASSERT_EQ(other.ask('c'), '.');
        EXPECT_NO_THROW(openStore(p, kReadWrite));
        EXPECT_NO_THROW(openStore(p));
    }
    // And the other way round.
    {
        auto writer = openStore(p, kReadWrite);
        EXPECT_EQ(other.ask('r'), 'b');
        EXPECT_EQ(other.ask('w'), 'b');
    }
    EXPECT_EQ(other.ask('w'), '1');
}

// A whole-file rewrite renames a new file over the store: the lock goes
// with it, so other processes stay out of the new file, and one that waited
// on the old file waits on the new one.
TEST(StreamOSLock, AReplacedStoreStaysLocked) {
    TestSupport::TempDir dir;
    const fs::path p = copyOfSmallStore(dir, "replaced.one");
    ScopedLockWait wait(std::chrono::milliseconds(30));
    LockingProcess other(p);
    {
        auto writer = openStore(p, kReadWrite);
        struct stat before {};
        ASSERT_EQ(::stat(p.c_str(), &before), 0);
        _replace_on_success(*writer, [&] { writer->Flush(); });
        struct stat after {};
        ASSERT_EQ(::stat(p.c_str(), &after), 0);
        EXPECT_NE(before.st_ino, after.st_ino);  // a new file stands at the path
        EXPECT_EQ(other.ask('r'), 'b');
        EXPECT_EQ(other.ask('w'), 'b');
    }
    EXPECT_EQ(other.ask('w'), '1');
}

// A reader that waited for a writer of another process reads the file as
// the writer left it: its size is taken once the lock is granted, not when
// the file was opened.
TEST(StreamOSLock, AReaderThatWaitedSeesTheFileAsTheWriterLeftIt) {
    TestSupport::TempDir dir;
    const fs::path p = copyOfSmallStore(dir, "grown.one");
    ScopedLockWait wait(std::chrono::seconds(20));  // ends as soon as the writer goes
    LockingProcess writer(p);
    ASSERT_EQ(writer.ask('w'), '1');
    std::shared_ptr<StreamOS> reader;
    std::thread reading([&] { reader = openStore(p); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        // Written while the other process holds the file, as its writer would.
        std::ofstream append(p, std::ios::binary | std::ios::app);
        const std::string tail(4096, '\0');
        append.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    }
    const auto grown = static_cast<long long>(fs::file_size(p));
    ASSERT_EQ(writer.ask('c'), '.');
    reading.join();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Length(), grown);
}

// A writer waiting for a reader of another process keeps later readers out,
// so that a stream of readers cannot hold it off.
TEST(StreamOSLock, AWaitingWriterGoesBeforeLaterReaders) {
    TestSupport::TempDir dir;
    const fs::path p = copyOfSmallStore(dir, "busy.one");
    ScopedLockWait wait(std::chrono::seconds(20));  // ends as soon as the reader goes
    LockingProcess firstReader(p);
    LockingProcess laterReader(p);
    ASSERT_EQ(firstReader.ask('r'), '1');

    std::atomic<bool> written{false};
    std::thread writer([&] {
        try {
            auto store = openStore(p, kReadWrite);
            written = true;
        } catch (...) {
        }
    });
    // Readers pass until the writer queues; from then on they wait.
    char answer = '1';
    for (int i = 0; i < 2000 && answer == '1'; ++i) {
        answer = laterReader.ask('r');
        if (answer == '1') laterReader.ask('c');
    }
    EXPECT_EQ(answer, 'b');
    EXPECT_FALSE(written);
    EXPECT_EQ(firstReader.ask('c'), '.');
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(laterReader.ask('r'), '1');
}

// Within one process too: a writer waiting for a reader thread keeps new
// reader threads out.
TEST(StreamOSLock, AWaitingWriterGoesBeforeLaterReaderThreads) {
    TestSupport::TempDir dir;
    const fs::path p = copyOfSmallStore(dir, "threads.one");
    ScopedLockWait wait(std::chrono::seconds(20));  // ends as soon as the first reader goes
    auto firstReader = openStore(p);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        auto store = openStore(p, kReadWrite);
        written = true;
    });
    // A reader that starts before the writer queues gets in at once; one
    // that starts after waits, and must come after the writer.
    std::atomic<bool> readerDone{false};
    std::atomic<bool> readAfterWriter{false};
    std::thread later;
    for (int i = 0; i < 1000; ++i) {
        readerDone = false;
        later = std::thread([&] {
            auto store = openStore(p);
            readAfterWriter = written.load();
            readerDone = true;
        });
        for (int k = 0; k < 200 && !readerDone; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!readerDone) break;
        later.join();
    }
    EXPECT_FALSE(readerDone);
    EXPECT_FALSE(written);
    firstReader.reset();
    writer.join();
    if (later.joinable()) later.join();
    EXPECT_TRUE(written);
    EXPECT_TRUE(readAfterWriter);
}

// ---- streams handed in by the caller ----

TEST(StreamOS, OpenOverAStreamReadsEverything) {
    const Bytes bytes = TestSupport::readFile(TestSupport::fixture("onenote/apache-tika/testOneNote.one"));
    auto stream = std::make_shared<std::stringstream>(std::string(bytes.begin(), bytes.end()),
                                                      std::ios::in | std::ios::out | std::ios::binary);
    StreamOS store;
    store.Open(stream, FileReadModeHeader);
    EXPECT_EQ(store.tLog()->TranCount(), store.header()->cTransactionsInLog);
    EXPECT_FALSE(store.tLog()->GetFNLists().empty());
    EXPECT_FALSE(store.is_section());
}

TEST(StreamOS, CopyReproducesTheFile) {
    const fs::path file = TestSupport::fixture("onenote/apache-tika/testOneNote.one");
    auto source = openStore(file);
    auto stream = std::make_shared<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
    StreamOS target;
    target.Open(stream, FileReadModeAll);
    source->copy(target);
    const Bytes expected = TestSupport::readFile(file);
    const std::string copied = stream->str();
    EXPECT_EQ(Bytes(copied.begin(), copied.end()), expected);
    EXPECT_EQ(target.header()->guidFile, source->header()->guidFile);
    EXPECT_EQ(target.tLog()->GetFNLists(), source->tLog()->GetFNLists());
}

}  // namespace
