#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/FileManager.h"

namespace fs = std::filesystem;
using Platform::FileManager;

namespace {

using Bytes = std::vector<unsigned char>;

std::string textOf(const fs::path& path) {
    const Bytes bytes = TestSupport::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeText(const fs::path& path, const std::string& text) {
    TestSupport::writeFile(path, Bytes(text.begin(), text.end()));
}

// Everything in the folder, so that a test sees any temporary file left behind.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(FileManager, CreateFileReplacesAFileButNotAFolder) {
    TestSupport::TempDir dir;
    FileManager manager;
    const std::string path = (dir / "f.txt").string();
    EXPECT_TRUE(manager.createFile(path, "first"));
    EXPECT_EQ(textOf(dir / "f.txt"), "first");

    fs::permissions(dir / "f.txt", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(manager.createFile(path, std::string("sec\0nd", 6)));
    EXPECT_EQ(textOf(dir / "f.txt"), std::string("sec\0nd", 6));
    EXPECT_EQ(fs::status(dir / "f.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << "a replaced file keeps its permissions";

    fs::create_directory(dir / "folder");
    writeText(dir / "folder" / "inside", "x");
    std::error_code error;
    EXPECT_FALSE(manager.createFile((dir / "folder").string(), "", error));
    EXPECT_TRUE(error);
    EXPECT_EQ(textOf(dir / "folder" / "inside"), "x");

    EXPECT_FALSE(manager.createFile((dir / "missing" / "f").string(), "", error));
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"f.txt", "folder"}));
}

TEST(FileManager, CopyReplacesTheDestinationWithAWholeCopy) {
    struct Case {
        const char* name;
        bool sourceIsFolder;
        int destination;  // 0 none, 1 file, 2 folder with content
    };
    const Case cases[] = {
        {"file to nothing", false, 0},  {"file onto file", false, 1},    {"file onto folder", false, 2},
        {"folder to nothing", true, 0}, {"folder onto folder", true, 2}, {"folder onto file", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        if (c.sourceIsFolder) {
            fs::create_directories(dir / "src" / "sub");
            writeText(dir / "src" / "sub" / "deep", "deep");
            writeText(dir / "src" / "top", "top");
        } else {
            writeText(dir / "src", "source");
        }
        if (c.destination == 1) writeText(dir / "dst", "old");
        if (c.destination == 2) {
            fs::create_directory(dir / "dst");
            writeText(dir / "dst" / "old", "old");
        }
        FileManager manager;
        std::error_code error;
        ASSERT_TRUE(manager.copyItem((dir / "src").string(), (dir / "dst").string(), error))
            << error.message();
        if (c.sourceIsFolder) {
            EXPECT_EQ(namesIn(dir / "dst"), (std::vector<std::string>{"sub", "top"}));
            EXPECT_EQ(textOf(dir / "dst" / "sub" / "deep"), "deep");
            EXPECT_EQ(textOf(dir / "src" / "top"), "top");
        } else {
            EXPECT_EQ(textOf(dir / "dst"), "source");
            EXPECT_EQ(textOf(dir / "src"), "source");
        }
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"dst", "src"}));
    }
}

TEST(FileManager, CopyKeepsDatesAndLinks) {
    TestSupport::TempDir dir;
    writeText(dir / "src", "x");
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(dir / "src", stamp);
    fs::create_directory(dir / "folder");
    fs::create_symlink("../src", dir / "folder" / "link");
    FileManager manager;
    ASSERT_TRUE(manager.copyItem((dir / "src").string(), (dir / "copy").string()));
    EXPECT_EQ(fs::last_write_time(dir / "copy"), stamp);
    ASSERT_TRUE(manager.copyItem((dir / "folder").string(), (dir / "folder2").string()));
    EXPECT_TRUE(fs::is_symlink(dir / "folder2" / "link"));
    EXPECT_EQ(fs::read_symlink(dir / "folder2" / "link"), fs::path("../src"));
}

TEST(FileManager, CopyRefusesWhatItCannotDo) {
    TestSupport::TempDir dir;
    fs::create_directory(dir / "folder");
    writeText(dir / "folder" / "a", "a");
    FileManager manager;
    std::error_code error;
    EXPECT_FALSE(manager.copyItem((dir / "missing").string(), (dir / "x").string(), error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    // Into itself it would never end.
    error.clear();
    EXPECT_FALSE(manager.copyItem((dir / "folder").string(), (dir / "folder" / "inner").string(), error));
    EXPECT_TRUE(error);
    EXPECT_EQ(namesIn(dir / "folder"), std::vector<std::string>{"a"});
    // Into a folder that does not exist.
    EXPECT_FALSE(manager.copyItem((dir / "folder").string(), (dir / "no" / "x").string()));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"folder"});
}

TEST(FileManager, MoveReplacesTheDestination) {
    struct Case {
        const char* name;
        bool sourceIsFolder;
        int destination;  // 0 none, 1 file, 2 folder with content
    };
    const Case cases[] = {
        {"file to nothing", false, 0},  {"file onto file", false, 1},    {"file onto folder", false, 2},
        {"folder to nothing", true, 0}, {"folder onto folder", true, 2}, {"folder onto file", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        if (c.sourceIsFolder) {
            fs::create_directory(dir / "src");
            writeText(dir / "src" / "in", "in");
        } else {
            writeText(dir / "src", "source");
        }
        if (c.destination == 1) writeText(dir / "dst", "old");
        if (c.destination == 2) {
            fs::create_directory(dir / "dst");
            writeText(dir / "dst" / "old", "old");
        }
        FileManager manager;
        std::error_code error;
        ASSERT_TRUE(manager.moveItem((dir / "src").string(), (dir / "dst").string(), error))
            << error.message();
        EXPECT_EQ(c.sourceIsFolder ? textOf(dir / "dst" / "in") : textOf(dir / "dst"),
                  c.sourceIsFolder ? "in" : "source");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"dst"});
    }
}

TEST(FileManager, NamesThatDifferInCaseAreDifferentItems) {
    TestSupport::TempDir dir;
    writeText(dir / "a", "lower");
    writeText(dir / "A", "upper");
    FileManager manager;
    EXPECT_TRUE(manager.exists((dir / "a").string()));
    EXPECT_FALSE(manager.exists((dir / "B").string()));
    ASSERT_TRUE(manager.copyItem((dir / "a").string(), (dir / "b").string()));
    EXPECT_FALSE(manager.exists((dir / "B").string()));
    ASSERT_TRUE(manager.moveItem((dir / "a").string(), (dir / "A").string()));
    EXPECT_EQ(textOf(dir / "A"), "lower");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"A", "b"}));
}

TEST(FileManager, MoveOfSomethingMissingFails) {
    TestSupport::TempDir dir;
    writeText(dir / "dst", "keep");
    FileManager manager;
    std::error_code error;
    EXPECT_FALSE(manager.moveItem((dir / "missing").string(), (dir / "dst").string(), error));
    EXPECT_TRUE(error);
    EXPECT_EQ(textOf(dir / "dst"), "keep");
}

TEST(FileManager, RemovesFilesFoldersAndLinks) {
    TestSupport::TempDir dir;
    fs::create_directories(dir / "folder" / "sub");
    writeText(dir / "folder" / "sub" / "f", "x");
    writeText(dir / "target", "t");
    fs::create_symlink(dir / "target", dir / "link");
    fs::create_symlink(dir / "gone", dir / "dangling");
    FileManager manager;
    EXPECT_TRUE(manager.removeItem((dir / "folder").string()));
    EXPECT_TRUE(manager.removeItem((dir / "link").string()));
    EXPECT_TRUE(manager.removeItem((dir / "dangling").string()));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"target"}) << "a link goes, never its target";
    std::error_code error;
    EXPECT_FALSE(manager.removeItem((dir / "folder").string(), error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST(FileManager, ListsAndCreatesFolders) {
    TestSupport::TempDir dir;
    FileManager manager;
    EXPECT_TRUE(manager.createDirectory((dir / "x" / "y" / "z").string()));
    EXPECT_TRUE(manager.createDirectory((dir / "x" / "y" / "z/").string())) << "an existing folder is fine";
    writeText(dir / "x" / "b", "");
    writeText(dir / "x" / "B", "");
    writeText(dir / "x" / "a", "");
    EXPECT_EQ(manager.contentsOfDirectory((dir / "x").string()),
              (std::vector<std::string>{"B", "a", "b", "y"}));
    EXPECT_FALSE(manager.contentsOfDirectory((dir / "x" / "a").string()));
    EXPECT_FALSE(manager.contentsOfDirectory((dir / "none").string()));
    std::error_code error;
    EXPECT_FALSE(manager.createDirectory((dir / "x" / "a").string(), error)) << "a file is in the way";
    EXPECT_TRUE(error);
}

TEST(FileManager, AttributesDescribeTheItemItself) {
    TestSupport::TempDir dir;
    writeText(dir / "f", "12345");
    fs::create_symlink(dir.path(), dir / "link");
    FileManager manager;
    const auto file = manager.attributes((dir / "f").string());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->type, Platform::FileAttributes::Type::Regular);
    EXPECT_EQ(file->size, 5u);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "f").c_str(), &info), 0);
    EXPECT_EQ(std::chrono::system_clock::to_time_t(file->modified), info.st_mtim.tv_sec);

    const auto link = manager.attributes((dir / "link").string());
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->isDirectory());
    EXPECT_EQ(link->type, Platform::FileAttributes::Type::SymbolicLink);
    EXPECT_TRUE(manager.attributes(dir.path().string())->isDirectory());
    EXPECT_FALSE(manager.attributes((dir / "none").string()));
    EXPECT_TRUE(manager.exists((dir / "link").string()));
    EXPECT_FALSE(manager.exists(""));
}

TEST(FileManager, SharedIsReplaceable) {
    const auto plain = FileManager::shared();
    EXPECT_EQ(FileManager::shared(), plain);
    auto mine = std::make_shared<FileManager>();
    FileManager::install(mine);
    EXPECT_EQ(FileManager::shared(), mine);
    FileManager::install(nullptr);
    EXPECT_EQ(FileManager::shared(), plain);
}
