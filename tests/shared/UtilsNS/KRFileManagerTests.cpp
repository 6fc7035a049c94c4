#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/KRFileManager.h"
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
