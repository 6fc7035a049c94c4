#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/KRFileManager.h"
#include "shared/UtilsNS/Log/PYLogMain.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/utils/FSManager.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

std::string textOf(const fs::path& path) {
    const Bytes bytes = TestSupport::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeText(const fs::path& path, const std::string& text) {
    TestSupport::writeFile(path, Bytes(text.begin(), text.end()));
}

Korvanth::String pathOf(const fs::path& path) {
    return Korvanth::String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(path.string()));
}

// Leaves the shared instance as a test found it.
class KRFileManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        KRFileManager::Shared()->setOnRemovingAllowed(nullptr);
        KRFileManager::Shared()->setOnAction(nullptr);
        Platform::FileManager::install(nullptr);
    }
    TestSupport::TempDir dir;
};

}  // namespace

TEST_F(KRFileManagerTest, SharedIsOneInstance) {
    EXPECT_EQ(KRFileManager::Shared(), KRFileManager::Shared());
}

TEST_F(KRFileManagerTest, CreateFileReplacesAnExistingFile) {
    const std::string path = (dir / "log.txt").string();
    EXPECT_TRUE(KRFileManager::Shared()->createFileAtPath(path, "one"));
    EXPECT_TRUE(KRFileManager::Shared()->createFileAtPath(path, "two"));
    EXPECT_EQ(textOf(dir / "log.txt"), "two");
    EXPECT_FALSE(KRFileManager::Shared()->createFileAtPath((dir / "none" / "x").string(), ""));
}

TEST_F(KRFileManagerTest, RemovalPassesTheSharedGuard) {
    writeText(dir / "keep", "k");
    std::vector<std::string> asked;
    KRFileManager::Shared()->setOnRemovingAllowed([&](const std::string& path) {
        asked.push_back(path);
        return false;
    });
    // Another instance consults the shared instance's guard.
    KRFileManager other;
    const std::string path = (dir / "keep").string();
    try {
        other.removeItemAtPath(path);
        FAIL() << "a refused removal throws";
    } catch (const KRException& refusal) {
        EXPECT_EQ(refusal.reason(), "Remove operation not allowed for path: '" + path + "'");
    }
    EXPECT_TRUE(fs::exists(dir / "keep"));
    EXPECT_EQ(asked, std::vector<std::string>{path});

    // Nothing there: no guard is asked.
    EXPECT_TRUE(other.removeItemAtPath((dir / "missing").string()));
    EXPECT_EQ(asked.size(), 1u);

    KRFileManager::Shared()->setOnRemovingAllowed([](const std::string&) { return true; });
    EXPECT_TRUE(other.removeItemAtPath(path));
    EXPECT_FALSE(fs::exists(dir / "keep"));
}

TEST_F(KRFileManagerTest, WithoutAGuardEveryRemovalIsAllowed) {
    fs::create_directories(dir / "folder" / "sub");
    writeText(dir / "folder" / "sub" / "f", "f");
    EXPECT_TRUE(KRFileManager::Shared()->removeItemAtPath((dir / "folder").string()));
    EXPECT_FALSE(fs::exists(dir / "folder"));
}

TEST_F(KRFileManagerTest, CopyAndMoveReplaceTheDestination) {
    struct Case {
        const char* name;
        bool move;
    };
    for (const Case c : {Case{"copy", false}, Case{"move", true}}) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir local;
        writeText(local / "src", "new");
        writeText(local / "dst", "old");
        KRFileManager manager;
        const std::string from = (local / "src").string();
        const std::string to = (local / "dst").string();
        EXPECT_TRUE(c.move ? manager.moveItemAtPath(from, to) : manager.copyItemAtPath(from, to));
        EXPECT_EQ(textOf(local / "dst"), "new");
        EXPECT_EQ(fs::exists(local / "src"), !c.move);
        // Onto itself: nothing to do, the item stays intact.
        EXPECT_TRUE(c.move ? manager.moveItemAtPath(to, to) : manager.copyItemAtPath(to, to));
        EXPECT_EQ(textOf(local / "dst"), "new");
    }
}

TEST_F(KRFileManagerTest, PlatformErrorsAreThrownAndStored) {
    KRFileManager manager;
    EXPECT_THROW(manager.copyItemAtPath((dir / "missing").string(), (dir / "x").string()), KRException);
    EXPECT_THROW(manager.moveItemAtPath((dir / "missing").string(), (dir / "x").string()), KRException);
    std::error_code error;
    try {
        manager.copyItem((dir / "missing").string(), (dir / "x").string(), error);
    } catch (const KRException& failure) {
        ASSERT_TRUE(failure.error());
        EXPECT_EQ(*failure.error(), error);
        EXPECT_EQ(failure.reason(), "error occured: " + error.message());
    }
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST_F(KRFileManagerTest, ActionCallbackPerformsOrRefusesTheStep) {
    writeText(dir / "src", "s");
    KRFileManager manager;
    int steps = 0;
    manager.setOnAction([&](const KRFileManager::Step& step) {
        ++steps;
        step();
        step();  // a second call does nothing
    });
    EXPECT_TRUE(manager.copyItemAtPath((dir / "src").string(), (dir / "copy").string()));
    EXPECT_TRUE(manager.moveItemAtPath((dir / "copy").string(), (dir / "moved").string()));
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(textOf(dir / "moved"), "s");

    manager.setOnAction([](const KRFileManager::Step&) {});
    EXPECT_FALSE(manager.copyItemAtPath((dir / "src").string(), (dir / "never").string()));
    EXPECT_FALSE(fs::exists(dir / "never"));

    manager.setOnAction([](const KRFileManager::Step&) { throw std::runtime_error("cancelled"); });
    EXPECT_THROW(manager.moveItemAtPath((dir / "src").string(), (dir / "never").string()),
                 std::runtime_error);
    EXPECT_TRUE(fs::exists(dir / "src"));
}

TEST_F(KRFileManagerTest, InstalledAsTheEngineDefault) {
    Platform::FileManager::install(KRFileManager::Shared());
    writeText(dir / "guarded", "g");
    KRFileManager::Shared()->setOnRemovingAllowed([](const std::string&) { return false; });
    Korvanth::FSManager engine;
    EXPECT_THROW(engine.remove(pathOf(dir / "guarded")), KRException);
    EXPECT_TRUE(engine.exists(pathOf(dir / "guarded")));
    EXPECT_THROW(engine.copy(pathOf(dir / "missing"), pathOf(dir / "x")), KRException);
    writeText(dir / "old", "old");
    engine.copy(pathOf(dir / "guarded"), pathOf(dir / "old"));
    EXPECT_EQ(textOf(dir / "old"), "g");
}

namespace {

// Keeps the removal log's entries that reach the hub.
class RemovalLog : public PYLogPipe {
public:
    bool passEntry(const std::shared_ptr<PYLogEntry>& entry) override {
        const std::string* mark = PYLogContextText(entry->context(), PYLOG_cFILEMARK);
        if (mark && *mark == "Remv") {
            const std::string* path = PYLogContextText(entry->context(), PYLOG_cFILEPATH);
            EXPECT_TRUE(path && *path == KRFileManager::pathToRemoveLog());
            EXPECT_EQ(entry->level(), 1);
            messages.push_back(entry->message());
        }
        return true;
    }
    std::vector<std::string> messages;
};

class KRFileManagerLogTest : public KRFileManagerTest {
protected:
    void SetUp() override { PYLogMain::Shared().setPipes({log}); }
    void TearDown() override {
        PYLogMain::Shared().setPipes({});
        KRFileManagerTest::TearDown();
    }
    std::shared_ptr<RemovalLog> log = std::make_shared<RemovalLog>();
};

}  // namespace

TEST_F(KRFileManagerLogTest, RemovalsAreLoggedAndRefusalsKeepTheItem) {
    const std::string home = MWPathConst::toData();
    ASSERT_EQ(dir.path().string().rfind(home, 0), std::string::npos) << "scratch folder inside the home";
    writeText(dir / "keep", "k");
    const std::string keep = (dir / "keep").string();
    KRFileManager::Shared()->setOnRemovingAllowed([](const std::string&) { return false; });
    KRFileManager manager;
    EXPECT_THROW(manager.removeItemAtPath(keep), KRException);
    EXPECT_TRUE(fs::exists(keep));
    ASSERT_EQ(log->messages.size(), 1u);
    EXPECT_EQ(log->messages[0].rfind("Suppressed for path: " + keep + "\n(", 0), 0u) << log->messages[0];

    // Without confirmation the guard is not asked; the removal is logged
    // with the remover's stack.
    EXPECT_TRUE(manager.removeItemAtPath_WithConfirm(keep, false));
    EXPECT_FALSE(fs::exists(keep));
    ASSERT_EQ(log->messages.size(), 2u);
    EXPECT_EQ(log->messages[1].rfind("Performed for path: " + keep + "\n(", 0), 0u);

    // Nothing there: no guard, no log line.
    EXPECT_TRUE(manager.removeItemAtPath(keep));
    EXPECT_EQ(log->messages.size(), 2u);
}

TEST_F(KRFileManagerLogTest, CacheRemovalsCarryNoStackAndHomePathsAreShortened) {
    const std::string cache = MWPathConst::toCaches() + "/krfm-test-" + std::to_string(::getpid());
    fs::create_directories(cache);
    KRFileManager manager;
    EXPECT_TRUE(manager.removeItemAtPath(cache));
    ASSERT_EQ(log->messages.size(), 1u);
    const std::string home = MWPathConst::toData();
    const std::string shown = cache.rfind(home, 0) == 0 ? cache.substr(home.size()) : cache;
    EXPECT_EQ(log->messages[0], "Performed for path: " + shown);
}

TEST_F(KRFileManagerTest, NothingToDoSucceedsUnlessNopAsError) {
    KRFileManager manager;
    fs::create_directories(dir / "there");
    EXPECT_TRUE(manager.createDirectoryAtPath_WithError((dir / "there").string()));
    EXPECT_TRUE(manager.removeItemAtPath((dir / "missing").string()));
    manager.setNopAsError(true);
    // Handed on: removing what is not there is the platform's error.
    EXPECT_THROW(manager.removeItemAtPath((dir / "missing").string()), KRException);
    std::error_code error;
    EXPECT_TRUE(manager.createDirectoryAtPath((dir / "there").string(), true, error));
    EXPECT_THROW(manager.createDirectoryAtPath((dir / "there").string(), false, error), KRException);
    EXPECT_EQ(error, std::errc::file_exists);
}

// Creating a folder where a file stands refuses and keeps the file.
TEST_F(KRFileManagerTest, FolderOverAFileIsRefusedAndTheFileKept) {
    writeText(dir / "file", "data");
    KRFileManager manager;
    const std::string path = (dir / "file").string();
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form);
        EXPECT_THROW(form == 0 ? manager.createDirectoryIfNotExistsAtPath_WithError(path)
                               : manager.createDirectoryAtPath_WithError(path),
                     KRException);
        EXPECT_EQ(textOf(dir / "file"), "data");
    }
    EXPECT_EQ(manager.dirNotExistsAtPath(path), -1);
    EXPECT_EQ(manager.dirNotExistsAtPath((dir / "none").string()), 1);
    EXPECT_EQ(manager.dirNotExistsAtPath(dir.path().string()), 0);
    EXPECT_TRUE(manager.createDirectoryIfNotExistsAtPath_WithError((dir / "none").string()));
    EXPECT_EQ(manager.dirNotExistsAtPath((dir / "none").string()), 0);
}

// A copy that fails part-way leaves the old destination as it was.
TEST_F(KRFileManagerTest, FailedCopyKeepsTheDestination) {
    fs::create_directories(dir / "src");
    writeText(dir / "src" / "a", "a");
    ASSERT_EQ(::mkfifo((dir / "src" / "pipe").c_str(), 0600), 0);  // cannot be copied
    fs::create_directories(dir / "dst");
    writeText(dir / "dst" / "old", "old");
    KRFileManager manager;
    EXPECT_THROW(manager.copyItemAtPath((dir / "src").string(), (dir / "dst").string()), KRException);
    EXPECT_EQ(textOf(dir / "dst" / "old"), "old");
    EXPECT_FALSE(fs::exists(dir / "dst" / "a"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"dst", "src"}));  // no temporary left behind
}

// "a" and "A" are two files: neither a copy nor a move treats one as the other.
TEST_F(KRFileManagerTest, NamesDifferingInCaseAreTwoFiles) {
    KRFileManager manager;
    writeText(dir / "a", "lower");
    writeText(dir / "A", "upper");
    EXPECT_TRUE(manager.copyItemAtPath((dir / "a").string(), (dir / "A").string()));
    EXPECT_EQ(textOf(dir / "A"), "lower");
    EXPECT_EQ(textOf(dir / "a"), "lower");
    writeText(dir / "b", "b");
    EXPECT_TRUE(manager.moveItemAtPath((dir / "b").string(), (dir / "B").string()));
    EXPECT_FALSE(fs::exists(dir / "b"));
    EXPECT_EQ(textOf(dir / "B"), "b");
    EXPECT_FALSE(manager.dirExistsAtPath((dir / "SUB").string()));
    fs::create_directories(dir / "sub");
    EXPECT_FALSE(manager.dirExistsAtPath((dir / "SUB").string()));
    EXPECT_TRUE(manager.dirExistsAtPath((dir / "sub").string()));
}

TEST_F(KRFileManagerTest, FolderCopyHandsEachStepToTheCallback) {
    fs::create_directories(dir / "src" / "inner");
    writeText(dir / "src" / "one", "1");
    writeText(dir / "src" / "inner" / "two", "2");
    KRFileManager manager;
    int steps = 0;
    manager.setOnAction([&](const KRFileManager::Step& step) {
        ++steps;
        step();
    });
    EXPECT_TRUE(manager.copyItemAtPath((dir / "src").string(), (dir / "dst").string()));
    EXPECT_EQ(steps, 4);  // two folders, two files
    EXPECT_EQ(textOf(dir / "dst" / "inner" / "two"), "2");
    // A file already at its destination fails its step: false, no exception,
    // the file there untouched.
    fs::create_directories(dir / "dst2");
    writeText(dir / "dst2" / "one", "mine");
    EXPECT_FALSE(manager.copyDirAtPath_ToDirAtPath((dir / "src").string(), (dir / "dst2").string()));
    EXPECT_EQ(textOf(dir / "dst2" / "one"), "mine");
    // A callback that never runs the step: false after the first step.
    steps = 0;
    manager.setOnAction([&](const KRFileManager::Step&) { ++steps; });
    EXPECT_FALSE(manager.copyDirAtPath_ToDirAtPath((dir / "src").string(), (dir / "dst3").string()));
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(fs::exists(dir / "dst3"));
}

TEST_F(KRFileManagerTest, EnumerateVisitsAFolderBeforeItsContents) {
    fs::create_directories(dir / "b" / "c");
    writeText(dir / "a", "");
    writeText(dir / "b" / "c" / "d", "");
    writeText(dir / "e", "");
    KRFileManager manager;
    const std::string root = dir.path().string();
    for (const bool recursive : {false, true}) {
        std::vector<std::string> seen;
        std::error_code error;
        manager.enumerateItemsAtPath(
            root, recursive ? std::vector<std::string>{"kEnumerationRecursive"} : std::vector<std::string>{},
            error, [&](const std::string& path) { seen.push_back(path.substr(root.size())); });
        EXPECT_FALSE(error);
        const std::vector<std::string> all{"/a", "/b", "/b/c", "/b/c/d", "/e"};
        const std::vector<std::string> top{"/a", "/b", "/e"};
        EXPECT_EQ(seen, recursive ? all : top);
    }
    std::error_code error;
    int calls = 0;
    manager.enumerateItemsAtPath(root + "/missing", {}, error, [&](const std::string&) { ++calls; });
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(calls, 0);
}

TEST_F(KRFileManagerTest, TruncateVolumesAndEngineBridge) {
    writeText(dir / "f", "0123456789");
    KRFileManager manager;
    manager.truncateFileAtPath_ToLength((dir / "f").string(), 20);
    EXPECT_EQ(textOf(dir / "f"), "0123456789");
    manager.truncateFileAtPath_ToLength((dir / "f").string(), 4);
    EXPECT_EQ(textOf(dir / "f"), "0123");

    EXPECT_TRUE(manager.isLocalPath(dir.path().string()));
    EXPECT_EQ(manager.isConnectedRemovableVolumeAtPath(dir.path().string()),
              !manager.isInternalVolumeAtPath(dir.path().string()));
    EXPECT_FALSE(manager.isExternalVolumeAtPath((dir / "missing").string()));
    EXPECT_FALSE(manager.shouldAccessSecurityScopedResourceForPath(dir.path().string()));

    // The engine manager goes through this manager's guard.
    KRFileManager::Shared()->setOnRemovingAllowed([](const std::string&) { return false; });
    const auto engine = manager.copyXX();
    EXPECT_NE(engine, manager.copyXX());
    EXPECT_THROW(engine->remove(pathOf(dir / "f")), KRException);
    EXPECT_TRUE(fs::exists(dir / "f"));
}

TEST_F(KRFileManagerTest, UnlockAllReleasesRecordedLocks) {
    MWPathConst::setStoreFolderForTesting((dir / "Library").string());
    fs::create_directories(dir / "Library" / "Notes");
    writeText(dir / "Library" / "Notes" / "s.one", "s");
    writeText(dir / "outside.one", "o");
    const fs::path locks = dir / "Library" / "locks.json";
    KRFileManager manager;
    manager.unlockAll();  // no registry: nothing written
    EXPECT_FALSE(fs::exists(locks));
    writeText(locks, "{\"Library/Notes/s.one\": null, \"" + (dir / "outside.one").string() + "\": null}");
    manager.unlockAll();
    // Neither file carries the immutable flag: both released, the registry gone.
    EXPECT_FALSE(fs::exists(locks));
    EXPECT_TRUE(fs::exists(dir / "Library" / "Notes" / "s.one"));
    MWPathConst::setStoreFolderForTesting("");
}
