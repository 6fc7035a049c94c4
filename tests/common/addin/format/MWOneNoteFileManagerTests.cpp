// The notebook-folder file managers on copies of real sections in scratch
// folders: staged copies cut to their header's length, conflicted copies
// merged into their section (on a move, and when the folder monitor finds
// them, on the merge thread), copies made on purpose left alone, the header
// attributes read against the file's own bytes, failed merges traced and
// their traces rotated, restores from the sync stage, and the product
// container's attachment folders carried along.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "../../../shared/MS/ONESTORE/Utils/MergeSupport.h"
#include "StoreFixtures.h"
#include "TestSupport.h"
#include "common/addin/format/MWFormat.h"
#include "common/addin/format/MWOneNoteFileManager.h"
#include "common/addin/format/MWPellaryFileManager.h"
#include "common/pellvoir/Converter.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/UtilsNS/FileSystem/KRFSMonitor.h"
#include "shared/UtilsNS/Log/PYLogEntry.h"
#include "shared/UtilsNS/Log/PYLogMain.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/UtilsNS/Threads/KRThread.h"
#include "shared/utils/FSManager.h"

namespace {

using namespace MergeSupport;
namespace ONE = Korvanth::MSONE;

const char* const kSection = "onenote/aspose-note-net/Pages/Aspose.one";
const char* const kOther = "onenote/apache-tika/testOneNote.one";

class KeepingPipe : public PYLogPipe {
public:
    bool passEntry(const std::shared_ptr<PYLogEntry>& entry) override {
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(entry->message());
        return true;
    }
    bool saw(const std::string& text) {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& line : seen)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::mutex lock;
    std::vector<std::string> seen;
};

std::vector<unsigned char> bytesOf(const fs::path& path) {
    return TestSupport::readFile(path);
}

uint64_t le(const std::vector<unsigned char>& bytes, size_t offset, size_t size) {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) value |= uint64_t(bytes.at(offset + i)) << (8 * i);
    return value;
}

// Each page's first editable object carries a marker, as an editor's save.
void markPage(const fs::path& file, size_t page, uint32_t value) {
    auto store = TestSupport::openStore(file, true);
    const auto pages = ONE::pages_ids(*store);
    ASSERT_GT(pages.size(), page);
    const auto objects = editable(*store, pages[page]);
    ASSERT_FALSE(objects.empty());
    save(*store, pages[page], {marked(*current(*store, pages[page]).at(objects.front()), value)});
}

bool hasMarker(const fs::path& file, size_t page, uint32_t value) {
    auto store = TestSupport::openStore(file);
    const auto pages = ONE::pages_ids(*store);
    if (pages.size() <= page) return false;
    for (const auto& [oid, object] : current(*store, pages[page]))
        if (markerOf(*object) == value) return true;
    return false;
}

struct Report {
    std::string path;
    int32_t code;
    std::optional<std::string> extra;
};

class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        MWPathConst::setStoreFolderForTesting((dir / "app").string());
        fs::create_directories(book);
        PYLogMain::Shared().setPipes({pipe});
        PYLogMain::Shared().setLevelRoot(2);
    }
    void TearDown() override {
        PYLogMain::Shared().setPipes({});
        PYLogMain::Shared().setLevelRoot(1);
        MWPathConst::setStoreFolderForTesting("");
    }

    std::shared_ptr<MWOneNoteFileManager> manager(std::shared_ptr<KRFSMonitor> monitor = nullptr) {
        auto fm = MWOneNoteFileManager::newWithMonitoredPath(book.string(), monitor);
        fm->setOnFSAction(
            [this](const std::string& path, bool, int32_t code, const std::optional<std::string>& extra) {
                std::lock_guard<std::mutex> guard(lock);
                reports.push_back({path, code, extra});
            });
        return fm;
    }
    // Two copies of one section in the notebook, each edited on another page.
    void conflictedPair(const std::string& copyName) {
        const auto notes = TestSupport::copyInto(dir, TestSupport::fixture(kSection), "Book/Notes.one");
        markPage(notes, 0, 11);
        const auto copy = TestSupport::copyInto(dir, notes, "Book/" + copyName);
        markPage(notes, 1, 12);
        markPage(copy, 2, 22);
    }
    std::vector<std::string> traceFiles(const std::string& kind) {
        std::vector<std::string> files;
        for (const auto& folder : MWMergeTrace::list(kind))
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).string());
        std::sort(files.begin(), files.end());
        return files;
    }

    TestSupport::TempDir dir;
    fs::path book = dir / "Book";
    std::shared_ptr<KeepingPipe> pipe = std::make_shared<KeepingPipe>();
    std::mutex lock;
    std::vector<Report> reports;
};

TEST(MWConflictedCopyName, OnlySyncClientNamesCount) {
    const struct {
        const char* copy;
        const char* original;
        bool conflicted;
    } cases[] = {
        {"Notes 1", "Notes", true},
        {"Notes 2", "Notes", true},
        {"Notes 07", "Notes", true},
        {"Notes (conflicted copy 2024-03-01)", "Notes", true},
        {"Notes (Anna's conflicted copy)", "Notes", true},
        {"Notes", "Notes", false},
        {"Notes copy", "Notes", false},
        {"Notes copy 2", "Notes", false},
        {"Notes (copy)", "Notes", false},
        {"Notes - Copy", "Notes", false},
        {"Notes (Conflicted Copy)", "Notes", false},
        {"Notes 0", "Notes", false},
        {"Notes -2", "Notes", false},
        {"Notes 2b", "Notes", false},
        {"Notes2", "Notes", false},
        {"Notes 2", "Note", false},
        {"Other 2", "Notes", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MWIsConflictedCopyName(c.copy, c.original), c.conflicted) << c.copy;
}

// A revision half-appended while the copy ran does not arrive: the copy is
// the file as its header describes it, and the stage folder is gone.
TEST_F(FileManagerTest, StagedCopyIsCutToTheLengthItsHeaderStates) {
    const auto original = bytesOf(TestSupport::fixture(kOther));
    ASSERT_EQ(le(original, 196, 8), original.size()) << "the fixture's header declares its own length";
    auto growing = original;
    growing.insert(growing.end(), 5000, 0xAB);
    TestSupport::writeFile(dir / "growing.one", growing);

    auto fm = manager();
    EXPECT_TRUE(fm->copyItemAtPath((dir / "growing.one").string(), (book / "Notes.one").string()));
    EXPECT_EQ(bytesOf(book / "Notes.one"), original);
    // Outside the watched folder the copy is a plain one, cut all the same.
    EXPECT_TRUE(fm->copyItemAtPath((dir / "growing.one").string(), (dir / "plain.one").string()));
    EXPECT_EQ(bytesOf(dir / "plain.one"), original);

    const fs::path stages = fs::path(MWPathConst::toSessionStage()) / "FileOps" / "OneCopy";
    if (fs::exists(stages)) {
        EXPECT_TRUE(fs::is_empty(stages));
    }
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().path, (book / "Notes.one").string());
    EXPECT_EQ(reports.back().code, KRFSActionCreated);
}

// A table of contents arrives with the section headers delivered beside it
// in reach of whoever hears of its arrival.
TEST_F(FileManagerTest, StagedTableOfContentsBringsItsHeadersFolder) {
    const auto toc = TestSupport::copyInto(
        dir, TestSupport::fixture("onenote/interop-testsuites/Resources/Open Notebook.onetoc2"));
    fs::create_directories(dir / "Open Notebook.onetoc2__headers");
    std::ofstream(dir / "Open Notebook.onetoc2__headers" / "S.one") << "header";
    auto fm = MWOneNoteFileManager::newWithMonitoredPath(book.string());
    bool headersBeside = false;
    fm->setOnFSAction(
        [&](const std::string& path, bool, int32_t code, const std::optional<std::string>& extra) {
            if (code == KRFSActionWillCreate && path == (book / "Open Notebook.onetoc2").string() && extra)
                headersBeside = fs::exists(*extra + "__headers/S.one");
        });
    EXPECT_TRUE(fm->copyItemAtPath(toc.string(), (book / "Open Notebook.onetoc2").string()));
    EXPECT_TRUE(headersBeside);
    EXPECT_EQ(bytesOf(book / "Open Notebook.onetoc2"), bytesOf(toc));
}

// The header keys against the header's own bytes; only non-empty sections
// and tables of contents carry them.
TEST_F(FileManagerTest, AttributesCarryTheHeaderIdentity) {
    auto fm = manager();
    for (const char* relative : {kOther, "onenote/interop-testsuites/Resources/Open Notebook.onetoc2"}) {
        const auto file = TestSupport::copyInto(dir, TestSupport::fixture(relative),
                                                "Book/" + fs::path(relative).filename().string());
        const auto bytes = bytesOf(file);
        const auto attrs = fm->attributesOfItemAtPath(file.string());
        EXPECT_EQ(attrs.size, bytes.size());
        EXPECT_EQ(SyncState::onenoteGuidFile(attrs.sync), KRUUID::fromData(bytes.data() + 16, 16))
            << relative;
        EXPECT_EQ(SyncState::onenoteTransactionsInLog(attrs.sync), le(bytes, 96, 4)) << relative;
        EXPECT_EQ(SyncState::onenoteExpectedFileLength(attrs.sync), le(bytes, 196, 8)) << relative;
        EXPECT_EQ(SyncState::onenoteFileVersionGeneration(attrs.sync), le(bytes, 228, 8)) << relative;
    }
    std::ofstream(book / "Empty.one").close();
    std::ofstream(book / "notes.txt") << "text";
    fs::create_directories(book / "Folder.one");
    for (const char* name : {"Empty.one", "notes.txt", "Folder.one"})
        EXPECT_TRUE(fm->attributesOfItemAtPath((book / name).string()).sync.empty()) << name;
    std::ofstream(book / "Broken.one") << "not a revision store";
    EXPECT_THROW(fm->attributesOfItemAtPath((book / "Broken.one").string()), KRException);
}

// The folder monitor finds a conflicted copy: the merge runs on the merge
// thread, keeps the edits of both, and removes the copy only afterwards.
TEST_F(FileManagerTest, ConflictedCopyFoundByTheMonitorMergesOnTheMergeThread) {
    conflictedPair("Notes 2.one");
    KRFSMonitorOptions options;
    options.events = false;
    auto monitor = KRFSMonitor::newPrivate({dir.path().string()}, 3600, options);
    auto store = KRThread::start("test.store");
    auto fm = manager(monitor);
    fm->setMergeThread(store);
    std::vector<std::pair<std::string, std::string>> merged;
    bool onStoreThread = false;
    fm->setOnFileMerged([&](const std::string& asked, const std::string& into) {
        merged.emplace_back(asked, into);
        onStoreThread = store->isCurrent();
    });

    const std::string copy = (book / "Notes 2.one").string();
    monitor->thread()->performAction([&] { fm->onFSAction()(copy, false, KRFSActionCreated, std::nullopt); },
                                     true);
    store->performAction([] {}, true);

    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(onStoreThread);
    const std::string notes = (book / "Notes.one").string();
    EXPECT_EQ(merged, (std::vector<std::pair<std::string, std::string>>{{copy, notes}}));
    EXPECT_EQ(fm->mergedFiles().at(copy), notes);
    EXPECT_TRUE(hasMarker(notes, 0, 11));
    EXPECT_TRUE(hasMarker(notes, 1, 12));
    EXPECT_TRUE(hasMarker(notes, 2, 22));
    // The model heard the merge's own changes, not the copy's arrival.
    for (const auto& report : reports) EXPECT_FALSE(report.path == copy && report.code == KRFSActionCreated);
    EXPECT_TRUE(pipe->saw("Merge 'Notes.one' files on move."));
    store->stop();
}

// A copy somebody made on purpose, and another section that merely starts
// with the same name, both stay as they are.
TEST_F(FileManagerTest, CopiesThatAreNoConflictedCopiesStay) {
    conflictedPair("Notes copy.one");
    TestSupport::copyInto(dir, TestSupport::fixture(kOther), "Book/Notes 3.one");
    const auto before = bytesOf(book / "Notes.one");
    const auto copyBefore = bytesOf(book / "Notes copy.one");
    auto fm = manager();
    for (const char* name : {"Notes copy.one", "Notes 3.one"}) {
        const std::string path = (book / name).string();
        EXPECT_FALSE(fm->resPathIfMergeFileAtPath(path, path)) << name;
        EXPECT_TRUE(fm->moveItemAtPath(path, path)) << name;
        EXPECT_TRUE(fs::exists(path)) << name;
    }
    EXPECT_EQ(bytesOf(book / "Notes.one"), before);
    EXPECT_EQ(bytesOf(book / "Notes copy.one"), copyBefore);
    EXPECT_TRUE(fm->mergedFiles().empty());
    EXPECT_TRUE(pipe->saw("Keeping 'Notes copy.one' beside 'Notes.one'"));
}

// A conflicted copy moved in from elsewhere under a free name merges into
// the section it copies; the shortest conflicted name wins.
TEST_F(FileManagerTest, ConflictedCopyMovedInMergesIntoItsSection) {
    conflictedPair("Notes (Anna's conflicted copy).one");
    fs::create_directories(dir / "elsewhere");
    TestSupport::copyInto(dir, TestSupport::fixture(kSection), "Book/Notes 2.one");
    fs::rename(book / "Notes (Anna's conflicted copy).one",
               dir / "elsewhere" / "Notes (Anna's conflicted copy).one");
    auto fm = manager();
    const std::string from = (dir / "elsewhere" / "Notes (Anna's conflicted copy).one").string();
    const std::string to = (book / "Notes (Anna's conflicted copy).one").string();
    EXPECT_EQ(fm->resPathIfMergeFileAtPath(from, to), (book / "Notes.one").string());
    std::vector<std::string> events;
    MWOneNoteFileManager::setOnMergeEvent(
        [&](const std::string& event, const std::string& circumstance, const std::string& storage,
            const MWOneNoteFileManager&) { events.push_back(event + " " + circumstance + " " + storage); });
    EXPECT_TRUE(fm->moveItemAtPath(from, to));
    MWOneNoteFileManager::setOnMergeEvent(nullptr);
    EXPECT_EQ(events,
              (std::vector<std::string>{"section_merge_started auto FS", "section_merge_succeed auto FS"}));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_FALSE(fs::exists(to));
    EXPECT_TRUE(hasMarker(book / "Notes.one", 1, 12));
    EXPECT_TRUE(hasMarker(book / "Notes.one", 2, 22));
    EXPECT_EQ(fm->mergedFiles().at(to), (book / "Notes.one").string());
}

// A merge that cannot be made (two sections that claim one file GUID) keeps
// both files, fails, and leaves a trace of both.
TEST_F(FileManagerTest, FailedMergeKeepsBothFilesAndLeavesATrace) {
    const auto notes = TestSupport::copyInto(dir, TestSupport::fixture(kSection), "Book/Notes.one");
    auto copy = bytesOf(TestSupport::fixture(kOther));
    const auto own = bytesOf(notes);
    std::copy(own.begin() + 16, own.begin() + 32, copy.begin() + 16);
    TestSupport::writeFile(book / "Notes 2.one", copy);
    auto fm = manager();
    const std::string path = (book / "Notes 2.one").string();
    EXPECT_THROW(fm->moveItemAtPath(path, path), KRException);
    EXPECT_EQ(bytesOf(notes), own);
    EXPECT_EQ(bytesOf(path), copy);
    EXPECT_TRUE(fm->mergedFiles().empty());
    EXPECT_EQ(traceFiles("_FAIL_"),
              (std::vector<std::string>{"dst/Notes.one", "src/Notes 2.one", "stk/stack_trace.txt"}));
    EXPECT_TRUE(pipe->saw("Failed to merge 'Notes.one' files on move."));
}

// Found by the monitor, a copy that fails to merge stays, and the model
// still hears that it arrived.
TEST_F(FileManagerTest, FailedMergeOfAnAddedFileIsStillReported) {
    const auto notes = TestSupport::copyInto(dir, TestSupport::fixture(kSection), "Book/Notes.one");
    auto copy = bytesOf(TestSupport::fixture(kOther));
    const auto own = bytesOf(notes);
    std::copy(own.begin() + 16, own.begin() + 32, copy.begin() + 16);
    TestSupport::writeFile(book / "Notes 2.one", copy);
    KRFSMonitorOptions options;
    options.events = false;
    auto monitor = KRFSMonitor::newPrivate({dir.path().string()}, 3600, options);
    auto fm = manager(monitor);
    const std::string path = (book / "Notes 2.one").string();
    monitor->thread()->performAction([&] { fm->onFSAction()(path, false, KRFSActionCreated, std::nullopt); },
                                     true);
    EXPECT_EQ(bytesOf(path), copy);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().path, path);
    EXPECT_EQ(reports.back().code, KRFSActionCreated);
}

TEST_F(FileManagerTest, MergeTracesAreRotated) {
    std::ofstream(dir / "a.one") << "a";
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(MWMergeTrace::write("_FAIL_", "a", (dir / "a.one").string(), std::nullopt));
    EXPECT_EQ(MWMergeTrace::list("_FAIL_").size(), 20u);
}

// A locked section cannot be merged: the copy is moved as it is and stays.
TEST_F(FileManagerTest, ConflictedCopyOfALockedSectionIsMovedAsItIs) {
    const auto locked = TestSupport::fixture("onenote/interop-testsuites/Resources/Encryption.one");
    TestSupport::copyInto(dir, locked, "Book/Secret.one");
    TestSupport::copyInto(dir, locked, "Book/Secret 2.one");
    auto fm = manager();
    const std::string path = (book / "Secret 2.one").string();
    EXPECT_TRUE(fm->moveItemAtPath(path, path));
    EXPECT_EQ(bytesOf(path), bytesOf(locked));
    EXPECT_EQ(bytesOf(book / "Secret.one"), bytesOf(locked));
    EXPECT_TRUE(pipe->saw("Skipping conflicted-copy merge for locked section 'Secret 2.one'"));
    EXPECT_TRUE(traceFiles("_FAIL_").empty());
}

// Restoring from the sync stage: the stage's copy, cut to the recorded
// length; what it replaces is kept; a result that is not what the sync
// engine recorded is set aside, not lost.
TEST_F(FileManagerTest, RestoreFromTheSyncStage) {
    const fs::path target = dir / "Q" / "st01" / "x" / "Notes.one";
    const fs::path staged = dir / "Q" / "tmp" / "1" / "x" / "Notes.one";
    fs::create_directories(target.parent_path());
    fs::create_directories(staged.parent_path());
    const auto original = bytesOf(TestSupport::fixture(kOther));
    auto longer = original;
    longer.insert(longer.end(), 777, 0x5A);
    TestSupport::writeFile(staged, longer);
    const auto replaced = bytesOf(TestSupport::fixture(kSection));
    TestSupport::writeFile(target, replaced);

    auto fm = MWOneNoteFileManager::newWithMonitoredPath((dir / "Q" / "st01").string());
    nlohmann::json recorded = fm->attributesOfItemAtPath(TestSupport::fixture(kOther).string()).sync;
    SyncState::setOnenoteFileHash(
        recorded, FSSStructureHash::buildStructureMeta(TestSupport::fixture(kOther).string()));
    ASSERT_FALSE(SyncState::onenoteFileHash(recorded).is_null());
    std::ofstream(staged.string() + ".attrs") << recorded.dump();

    fm->restoreFileAtPath(target.string(), "/x/Notes.one", nlohmann::json::object());
    EXPECT_EQ(bytesOf(target), original);
    EXPECT_EQ(traceFiles("_RESTORE_"), (std::vector<std::string>{"dst/Notes.one", "stk/stack_trace.txt"}));

    // Another file GUID: nothing happens.
    nlohmann::json other = recorded;
    SyncState::setOnenoteGuidFile(other, KRUUID());
    fs::remove(staged.string() + ".attrs");
    TestSupport::writeFile(target, replaced);
    fm->restoreFileAtPath(target.string(), "/x/Notes.one", other);
    EXPECT_EQ(bytesOf(target), replaced);

    // A digest that does not match: the restored file leaves the notebook
    // and stays in the traces.
    nlohmann::json wrong = recorded;
    SyncState::setOnenoteFileHash(wrong, nlohmann::json{{"sha256", "0"}});
    fm->restoreFileAtPath(target.string(), "/x/Notes.one", wrong);
    EXPECT_FALSE(fs::exists(target));
    const auto traces = MWMergeTrace::list("_RESTORE_");
    ASSERT_EQ(traces.size(), 3u);
    EXPECT_EQ(bytesOf(fs::path(traces.back()) / "src" / "Notes.one"), original);
}

// Two copies of one section side by side in the session cache would share
// every identity: the one with the longer name is given its own.
TEST_F(FileManagerTest, CopiesInTheSessionCacheGetTheirOwnIdentities) {
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    MWPathConst::resetForTesting();
    const fs::path res = fs::path(MWPathConst::toSessionCache()) / "Notes.one" / "res";
    fs::create_directories(res);
    TestSupport::copyInto(dir, TestSupport::fixture(kOther), "Notes.one");
    fs::copy_file(dir / "Notes.one", res / "Notes.one");
    auto fm = manager();
    EXPECT_TRUE(fm->moveItemAtPath((dir / "Notes.one").string(), (res / "Notes longer.one").string()));
    auto kept = TestSupport::openStore(res / "Notes.one");
    auto renewed = TestSupport::openStore(res / "Notes longer.one");
    EXPECT_EQ(bytesOf(res / "Notes.one"), bytesOf(TestSupport::fixture(kOther)));
    EXPECT_NE(root_osid(*kept), root_osid(*renewed));
    if (before) {
        setenv("XDG_CACHE_HOME", before->c_str(), 1);
    } else {
        unsetenv("XDG_CACHE_HOME");
    }
    MWPathConst::resetForTesting();
}

TEST(MWFileManagers, EachFormatMakesItsOwn) {
    TestSupport::TempDir dir;
    auto onenote = MWOneNote::Format()->traits()->fileManagerAtMonitoredPath(dir.path().string());
    auto pellary = MWPellary::Format()->traits()->fileManagerAtMonitoredPath(dir.path().string());
    EXPECT_FALSE(std::dynamic_pointer_cast<MWPellaryFileManager>(onenote));
    EXPECT_TRUE(std::dynamic_pointer_cast<MWPellaryFileManager>(pellary));
    EXPECT_EQ(onenote->format(), MWOneNote::Format());
    EXPECT_EQ(pellary->format(), MWPellary::Format());
    EXPECT_EQ(onenote->monitoredPath(), dir.path().string());
    EXPECT_TRUE(std::dynamic_pointer_cast<MWPellaryFileManager>(
        MWOneNoteFileManager::newWithMonitoredPath(dir.path().string(), MWPellary::Format())));
}

// The product container's attachments follow their section; those of an
// item that is no section are left alone.
class PellaryFileManagerTest : public FileManagerTest {
protected:
    void SetUp() override {
        FileManagerTest::SetUp();
        TestSupport::copyInto(dir, TestSupport::fixture(kOther), "Book/A.one");
        auto fm = std::make_shared<Korvanth::FSManager>();
        Korvanth::Pellvoir::FolderConverterFromOneNote(fm, fm).process(
            Korvanth::String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(book.string())));
        fs::remove(book / "A.one");
        ASSERT_TRUE(fs::exists(book / "A.pyldoc"));
        fs::create_directories(book / "A.pyldoc__files");
        std::ofstream(book / "A.pyldoc__files" / "big.bin") << "attachment";
        saved = std::getenv("XDG_DATA_HOME") ? std::optional<std::string>(std::getenv("XDG_DATA_HOME"))
                                             : std::nullopt;
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        fm_ = MWPellaryFileManager::newWithMonitoredPath(book.string());
    }
    void TearDown() override {
        if (saved)
            setenv("XDG_DATA_HOME", saved->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        FileManagerTest::TearDown();
    }
    std::optional<std::string> saved;
    std::shared_ptr<MWPellaryFileManager> fm_;
};

TEST_F(PellaryFileManagerTest, CopyAndMoveCarryTheAttachments) {
    fs::create_directories(book / "Group");
    EXPECT_TRUE(fm_->copyItemAtPath((book / "A.pyldoc").string(), (book / "Group" / "B.pyldoc").string()));
    EXPECT_TRUE(fs::exists(book / "Group" / "B.pyldoc__files" / "big.bin"));
    EXPECT_EQ(bytesOf(book / "Group" / "B.pyldoc"), bytesOf(book / "A.pyldoc"));
    EXPECT_TRUE(fm_->moveItemAtPath((book / "Group" / "B.pyldoc").string(), (book / "C.pyldoc").string()));
    EXPECT_TRUE(fs::exists(book / "C.pyldoc__files" / "big.bin"));
    EXPECT_FALSE(fs::exists(book / "Group" / "B.pyldoc__files"));
    EXPECT_TRUE(fm_->removeItemAtPath((book / "C.pyldoc").string()));
    EXPECT_FALSE(fs::exists(book / "C.pyldoc__files"));
    EXPECT_TRUE(fs::exists(book / "A.pyldoc__files"));
}

TEST_F(PellaryFileManagerTest, TrashTakesASectionsAttachmentsAlongAndOnlyThose) {
    fs::create_directories(book / "Other__files");
    std::ofstream(book / "Other") << "not a section";
    std::error_code error;
    EXPECT_TRUE(fm_->trashItemAtPath((book / "Other").string(), nullptr, error));
    EXPECT_TRUE(fs::exists(book / "Other__files"));
    std::optional<std::string> resulting;
    EXPECT_TRUE(fm_->trashItemAtPath((book / "A.pyldoc").string(), &resulting, error));
    EXPECT_FALSE(fs::exists(book / "A.pyldoc"));
    EXPECT_FALSE(fs::exists(book / "A.pyldoc__files"));
    const fs::path trash = dir / "data" / "Trash" / "files";
    EXPECT_TRUE(fs::exists(trash / "A.pyldoc"));
    EXPECT_TRUE(fs::exists(trash / "A.pyldoc__files" / "big.bin"));
}

// A conflicted copy of a container section merges with the attachments of
// both at hand, and the copy's attachments folder goes with the copy.
TEST_F(PellaryFileManagerTest, ConflictedContainerCopyMerges) {
    fs::copy_file(book / "A.pyldoc", book / "A 2.pyldoc");
    fs::create_directories(book / "A 2.pyldoc__files");
    const std::string copy = (book / "A 2.pyldoc").string();
    EXPECT_EQ(fm_->resPathIfMergeFileAtPath(copy, copy), (book / "A.pyldoc").string());
    EXPECT_TRUE(fm_->moveItemAtPath(copy, copy));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(copy + "__files"));
    EXPECT_TRUE(fs::exists(book / "A.pyldoc"));
    EXPECT_TRUE(fs::exists(book / "A.pyldoc__files" / "big.bin"));
    EXPECT_EQ(fm_->mergedFiles().at(copy), (book / "A.pyldoc").string());
}

}  // namespace
