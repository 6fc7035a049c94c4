#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/pellvoir/FileExtractor.h"
#include "common/pellvoir/Header.h"
#include "common/pellvoir/Stream.h"
#include "shared/MS/utils/MemoryStream.h"

using namespace Korvanth;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A container section made from a real OneNote section: its header stored
// the container's way, the rest unchanged.
fs::path containerOf(const TestSupport::TempDir& dir, const std::string& fixture) {
    Bytes bytes = TestSupport::readFile(TestSupport::fixture(fixture));
    MSONESTORE::Header plain;
    {
        MSUTILS::MemoryStream in(bytes, FileOpenModeRead);
        plain.Read(in);
    }
    Pellvoir::Header container;
    static_cast<MSONESTORE::Header&>(container) = plain;
    MSUTILS::MemoryStream out;
    container.Write(out);
    Bytes stored;
    out.ToArray(stored);
    std::copy(stored.begin(), stored.end(), bytes.begin());
    const fs::path path = dir / "S.pyldoc";
    TestSupport::writeFile(path, bytes);
    return path;
}

String text(const fs::path& p) {
    return String(CharBuffer<Encoding::UTF8>(p.string()));
}

std::string readAll(std::istream& in) {
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(PellvoirFileExtractor, LargeFilesGoBesideTheSectionUnderTheirGuid) {
    TestSupport::TempDir dir;
    const auto path = containerOf(dir, "onenote/apache-tika/testOneNote.one");
    Pellvoir::Stream stream(nullptr);
    stream.Open(text(path), FileOpenModeRead | FileOpenModeWrite | FileOpenModeBinary,
                MSONESTORE::FileReadModeAll);
    auto extractor = stream.fileExtractor();
    const auto inStore = extractor->List();

    const UUID large = UUID::Create();
    std::istringstream data(std::string(131072, 'L'));
    EXPECT_EQ(extractor->Put(data, large), large);
    const auto expected = dir / "S.pyldoc__files" / large.toString(String(L"D")).toUpper().utf8();
    ASSERT_TRUE(fs::exists(expected));
    EXPECT_EQ(fs::file_size(expected), 131072u);
    auto back = extractor->Get(large);
    ASSERT_TRUE(back);
    EXPECT_EQ(readAll(*back), std::string(131072, 'L'));

    // Names beside the section that are no GUIDs, or the zero GUID, are not files of the section.
    std::ofstream(dir / "S.pyldoc__files" / "notes.txt") << "x";
    std::ofstream(dir / "S.pyldoc__files" / "00000000-0000-0000-0000-000000000000") << "x";
    auto listed = extractor->List();
    std::list<UUID> want = inStore;
    want.push_back(large);
    EXPECT_EQ(listed, want);

    // A rebuild renames the files beside the section and nothing else.
    const UUID fresh = UUID::Create();
    extractor->Rebuild([&](const UUID& g) { return g == large ? fresh : g; });
    EXPECT_FALSE(fs::exists(expected));
    EXPECT_TRUE(fs::exists(dir / "S.pyldoc__files" / fresh.toString(String(L"D")).toUpper().utf8()));
    EXPECT_TRUE(fs::exists(dir / "S.pyldoc__files" / "notes.txt"));
    EXPECT_TRUE(fs::exists(dir / "S.pyldoc__files" / "00000000-0000-0000-0000-000000000000"));

    auto typed = std::dynamic_pointer_cast<Pellvoir::FileExtractor>(extractor);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->pathToAttachment(UUID::Empty()), String());
}

TEST(PellvoirFileExtractor, SmallFilesStayInTheStore) {
    TestSupport::TempDir dir;
    const auto path = containerOf(dir, "onenote/apache-tika/testOneNote.one");
    Pellvoir::Stream stream(nullptr);
    stream.Open(text(path), FileOpenModeRead | FileOpenModeWrite | FileOpenModeBinary,
                MSONESTORE::FileReadModeAll);
    auto extractor = stream.fileExtractor();
    std::istringstream data(std::string(131071, 's'));
    const UUID guid = extractor->Put(data, UUID::Create());
    EXPECT_FALSE(fs::exists(dir / "S.pyldoc__files"));
    auto back = extractor->Get(guid);
    ASSERT_TRUE(back);
    EXPECT_EQ(readAll(*back).size(), 131071u);
}

}  // namespace
