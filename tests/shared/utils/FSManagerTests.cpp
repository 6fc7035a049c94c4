#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/FileManager.h"
#include "shared/utils/FSManager.h"

using Korvanth::FSManager;
using Korvanth::FSNode;
using Korvanth::String;

namespace fs = std::filesystem;

namespace {

String pathOf(const fs::path& path) {
    return String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(path.string()));
}

std::string utf8(const String& text) {
    return text.utf8();
}

std::vector<std::string> walked(const FSManager& manager, const fs::path& root,
                                const std::function<bool(const std::string&)>& accept = nullptr) {
    std::vector<std::string> seen;
    const std::string prefix = root.string();
    manager.walk(
        pathOf(root),
        [&](const String& path, const FSNode&) {
            const std::string text = utf8(path);
            seen.push_back(text.size() > prefix.size() ? text.substr(prefix.size() + 1) : ".");
        },
        [&](const String& path, const FSNode&) { return !accept || accept(utf8(path)); });
    return seen;
}

// Remembers what reached it.
class RecordingFileManager : public Platform::FileManager {
public:
    bool exists(const std::string& path) override {
        calls.push_back("exists " + path);
        return Platform::FileManager::exists(path);
    }
    bool removeItem(const std::string& path, std::error_code& error) override {
        calls.push_back("remove " + path);
        return Platform::FileManager::removeItem(path, error);
    }
    using Platform::FileManager::removeItem;
    std::vector<std::string> calls;
};

}  // namespace

TEST(FSManager, WalksBreadthFirst) {
    TestSupport::TempDir dir;
    const fs::path root = dir / "root";
    fs::create_directories(root / "b" / "d");
    TestSupport::writeFile(root / "a", {1});
    TestSupport::writeFile(root / "b" / "c", {1});
    TestSupport::writeFile(root / "b" / "d" / "e", {1});
    TestSupport::writeFile(root / "f", {1});
    FSManager manager;
    EXPECT_EQ(walked(manager, root), (std::vector<std::string>{".", "a", "b", "f", "b/c", "b/d", "b/d/e"}));
}

TEST(FSManager, FilterDropsAnItemAndEverythingBelowIt) {
    TestSupport::TempDir dir;
    fs::create_directories(dir / "b");
    TestSupport::writeFile(dir / "a", {1});
    TestSupport::writeFile(dir / "b" / "c", {1});
    FSManager manager;
    const auto notB = [&](const std::string& path) { return path != (dir / "b").string(); };
    EXPECT_EQ(walked(manager, dir.path(), notB), (std::vector<std::string>{".", "a"}));
    EXPECT_TRUE(walked(manager, dir / "missing").empty());
    const auto nothing = [](const std::string&) { return false; };
    EXPECT_TRUE(walked(manager, dir.path(), nothing).empty());
}

TEST(FSManager, WalkRejectsEmptyCallbacksWhenItNeedsThem) {
    TestSupport::TempDir dir;
    FSManager manager;
    const FSManager::Callback none;
    const FSManager::Filter all = [](const String&, const FSNode&) { return true; };
    EXPECT_THROW(manager.walk(pathOf(dir.path()), none, all), std::bad_function_call);
    EXPECT_THROW(manager.walk(
                     pathOf(dir.path()), [](const String&, const FSNode&) {}, nullptr),
                 std::bad_function_call);
    // A missing root needs neither.
    EXPECT_NO_THROW(manager.walk(pathOf(dir / "missing"), none, nullptr));
}

TEST(FSManager, WalkDoesNotFollowLinksToFolders) {
    TestSupport::TempDir dir;
    fs::create_directories(dir / "sub");
    fs::create_directory_symlink(dir.path(), dir / "sub" / "loop");
    FSManager manager;
    EXPECT_EQ(walked(manager, dir.path()), (std::vector<std::string>{".", "sub", "sub/loop"}));
}

TEST(FSManager, DescribesItems) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "five", {1, 2, 3, 4, 5});
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(50);
    fs::last_write_time(dir / "five", stamp);
    FSManager manager;

    const FSNode file = manager.getNode(pathOf(dir / "five"));
    EXPECT_FALSE(file.isDirectory);
    EXPECT_EQ(file.size, 5u);
    const auto expected = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(stamp).time_since_epoch());
    EXPECT_EQ(file.modified.SecondsFrom1970().seconds(), expected.count());

    EXPECT_TRUE(manager.getNode(pathOf(dir.path())).isDirectory);

    const FSNode missing = manager.getNode(pathOf(dir / "missing"));
    EXPECT_FALSE(missing.isDirectory);
    EXPECT_EQ(missing.size, 0u);
    EXPECT_EQ(missing.modified, Korvanth::DateTime::Min_1970_1_1());
}

TEST(FSManager, ListsBareNames) {
    TestSupport::TempDir dir;
    fs::create_directories(dir / "sub");
    TestSupport::writeFile(dir / "x.one", {1});
    FSManager manager;
    const std::list<String> names = manager.getChilds(pathOf(dir.path()));
    EXPECT_EQ(names, (std::list<String>{L"sub", L"x.one"}));
    EXPECT_TRUE(manager.getChilds(pathOf(dir / "x.one")).empty());
    EXPECT_TRUE(manager.getChilds(pathOf(dir / "missing")).empty());
}

TEST(FSManager, LeavesOutNamesThatAreNotUtf8) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "good", {1});
    TestSupport::writeFile(dir / std::string("bad\xff"), {1});
    FSManager manager;
    EXPECT_EQ(manager.getChilds(pathOf(dir.path())), (std::list<String>{L"good"}));
    // Joined to its folder, an undecodable name would have named the folder.
    EXPECT_EQ(walked(manager, dir.path()), (std::vector<std::string>{".", "good"}));
}

TEST(FSManager, LooksNamesUpAsGiven) {
    TestSupport::TempDir dir;
    FSManager manager;
    const String composed = pathOf(dir.path()) + L"/caf\u00e9";
    const String decomposed = pathOf(dir.path()) + L"/cafe\u0301";
    manager.makeFile(composed);
    EXPECT_TRUE(manager.exists(composed));
    EXPECT_FALSE(manager.exists(decomposed));
    manager.makeFile(decomposed);
    EXPECT_EQ(manager.getChilds(pathOf(dir.path())).size(), 2u);
    EXPECT_FALSE(manager.exists(pathOf(dir / "CAF\u00c9")));
}

TEST(FSManager, MakesRemovesMovesAndCopies) {
    TestSupport::TempDir dir;
    FSManager manager;
    manager.makeDir(pathOf(dir / "a" / "b" / "c"));
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));

    TestSupport::writeFile(dir / "a" / "f", {1, 2, 3});
    manager.makeFile(pathOf(dir / "a" / "f"));
    EXPECT_EQ(fs::file_size(dir / "a" / "f"), 0u) << "an existing file is replaced by an empty one";

    TestSupport::writeFile(dir / "src", {7});
    manager.copy(pathOf(dir / "src"), pathOf(dir / "a" / "f"));
    EXPECT_EQ(TestSupport::readFile(dir / "a" / "f"), std::vector<unsigned char>{7});
    manager.move(pathOf(dir / "a" / "b"), pathOf(dir / "moved"));
    EXPECT_TRUE(fs::is_directory(dir / "moved" / "c"));
    EXPECT_FALSE(manager.exists(pathOf(dir / "a" / "b")));

    manager.remove(pathOf(dir / "a"));
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_TRUE(FSManager::fileExists(pathOf(dir / "src")));
    // Failures are not reported; callers check.
    EXPECT_NO_THROW(manager.remove(pathOf(dir / "a")));
    EXPECT_NO_THROW(manager.copy(pathOf(dir / "missing"), pathOf(dir / "x")));
    EXPECT_FALSE(manager.exists(pathOf(dir / "x")));
}

TEST(FSManager, WorksThroughTheFileManagerItIsGiven) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "f", {1});
    auto recording = std::make_shared<RecordingFileManager>();
    FSManager manager(recording);
    EXPECT_TRUE(manager.exists(pathOf(dir / "f")));
    manager.remove(pathOf(dir / "f"));
    EXPECT_EQ(recording->calls,
              (std::vector<std::string>{"exists " + (dir / "f").string(), "remove " + (dir / "f").string()}));

    // The default manager takes whatever the object layer installed.
    Platform::FileManager::install(recording);
    FSManager byDefault;
    EXPECT_EQ(byDefault.fileManager(), recording);
    FSManager::fileExists(pathOf(dir / "g"));
    Platform::FileManager::install(nullptr);
    EXPECT_EQ(recording->calls.back(), "exists " + (dir / "g").string());
    EXPECT_NE(FSManager().fileManager(), recording);
}
