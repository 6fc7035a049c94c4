#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "TestSupport.h"
#include "shared/utils/FSManager.h"
#include "shared/utils/SafeReplace.h"

using namespace Korvanth;
namespace fs = std::filesystem;

namespace {

String text(const fs::path& p) {
    return String(CharBuffer<Encoding::UTF8>(p.string()));
}

std::string contentOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

size_t entriesIn(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

TEST(SafeReplace, CommitPutsTheNewBytesInPlaceWithTheOldPermissions) {
    TestSupport::TempDir dir;
    const fs::path target = dir / "note.one";
    put(target, "old bytes");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    SafeReplace replacement(text(target));
    const fs::path temporary(replacement.temporary().utf8());
    // Beside the target, hidden, and the only other entry of the folder.
    EXPECT_EQ(temporary.parent_path(), target.parent_path());
    EXPECT_EQ(temporary.filename().string().front(), '.');
    EXPECT_EQ(entriesIn(dir.path()), 2u);
    const auto stream = replacement.stream();
    *stream << "new bytes";
    // Nothing shows at the target before the commit.
    EXPECT_EQ(contentOf(target), "old bytes");
    replacement.commit();

    EXPECT_EQ(contentOf(target), "new bytes");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The stream goes on working on the file now at the target.
    stream->seekp(0);
    *stream << "NEW";
    stream->flush();
    EXPECT_EQ(contentOf(target), "NEW bytes");
}

TEST(SafeReplace, WithoutCommitTheTargetStaysAndNothingIsLeftBeside) {
    TestSupport::TempDir dir;
    const fs::path target = dir / "note.one";
    put(target, "old bytes");
    {
        SafeReplace replacement(text(target));
        *replacement.stream() << "half of the new";
    }
    EXPECT_EQ(contentOf(target), "old bytes");
    EXPECT_EQ(entriesIn(dir.path()), 1u);

    // A new file comes into being only with the commit.
    const fs::path fresh = dir / "fresh.one";
    {
        SafeReplace replacement(text(fresh));
        *replacement.stream() << "x";
    }
    EXPECT_FALSE(fs::exists(fresh));
    SafeReplace replacement(text(fresh));
    replacement.commit();
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_EQ(contentOf(fresh), "");
}

TEST(SafeReplace, TargetsThatCannotBeReplacedThrowAndLeaveNothing) {
    TestSupport::TempDir dir;
    fs::create_directory(dir / "folder");
    put(dir / "folder" / "inside", "kept");
    // A folder that does not exist; a folder in the target's place.
    EXPECT_THROW(SafeReplace(text(dir / "missing" / "note.one")), std::runtime_error);
    SafeReplace overFolder(text(dir / "folder"));
    EXPECT_THROW(overFolder.commit(), std::runtime_error);
    EXPECT_EQ(contentOf(dir / "folder" / "inside"), "kept");
}

TEST(SafeReplace, FileManagerReplaceGoesThroughIt) {
    TestSupport::TempDir dir;
    const fs::path target = dir / "picture.png";
    put(target, "old");
    const FSManager files;
    files.replace(text(target), [](std::ostream& out) { out << "new"; });
    EXPECT_EQ(contentOf(target), "new");
    EXPECT_THROW(files.replace(text(target),
                               [](std::ostream& out) {
                                   out << "partial";
                                   throw std::runtime_error("writer failed");
                               }),
                 std::runtime_error);
    EXPECT_EQ(contentOf(target), "new");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}
