// Every native section of the corpus converted into the product container
// and back: the container's facade reads the pages the section had, and so
// does the OneNote file made from the container again.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "../../shared/MS/ONE/support/OneDump.h"
#include "StoreFixtures.h"
#include "TestSupport.h"
#include "common/pellvoir/Converter.h"
#include "common/pellvoir/Facade.h"
#include "common/pellvoir/FileExtractor.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/ONESTORE/Utils/Utils+Encryption.h"
#include "shared/utils/FSManager.h"

using namespace Korvanth;
namespace fs = std::filesystem;

namespace {

String text(const fs::path& p) {
    return String(CharBuffer<Encoding::UTF8>(p.string()));
}

std::string dumpOf(MSONE::Facade& facade) {
    std::ostringstream out;
    OMTest::dumpFacade(facade, out);
    return out.str();
}

std::multiset<std::pair<size_t, std::string>> storedFiles(MSONE::Facade& facade) {
    std::multiset<std::pair<size_t, std::string>> result;
    auto stream = MSONE::stream_inp(facade);
    auto extractor = stream->fileExtractor();
    for (const UUID& guid : extractor->List()) {
        auto in = extractor->Get(guid);
        if (!in) continue;
        std::ostringstream bytes;
        bytes << in->rdbuf();
        const std::string data = bytes.str();
        result.emplace(data.size(), std::to_string(std::hash<std::string>{}(data)));
    }
    return result;
}

std::vector<fs::path> nativeSections() {
    std::vector<fs::path> sections;
    for (const auto& path : TestSupport::nativeStores())
        if (path.extension() == ".one") sections.push_back(path);
    return sections;
}

// The stored files of a section, by content (their GUIDs change with every
// conversion): size and digest of each.
std::multiset<std::pair<size_t, std::string>> storedFiles(MSONE::Facade&& facade) {
    return storedFiles(facade);
}

bool isProtected(const fs::path& path) {
    MSONE::Facade facade(text(path), nullptr);
    return MSONESTORE::encrypted(*MSONE::stream_inp(facade));
}

class ContainerRoundTrip : public ::testing::TestWithParam<fs::path> {};

TEST_P(ContainerRoundTrip, PagesReadTheSameInTheContainerAndBack) {
    const fs::path source = GetParam();
    TestSupport::TempDir dir;
    const fs::path notebook = dir / "Notebook";
    fs::create_directory(notebook);
    const fs::path one = TestSupport::copyInto(dir, source, "Notebook/Section.one");
    auto fm = std::make_shared<FSManager>();

    if (isProtected(source)) {
        const auto before = TestSupport::readFile(one);
        EXPECT_THROW(Pellvoir::FolderConverterFromOneNote(fm, fm).process(text(notebook)),
                     Pellvoir::ProtectedSectionException);
        EXPECT_EQ(TestSupport::readFile(one), before);
        EXPECT_FALSE(fs::exists(notebook / "Section.pyldoc"));
        return;
    }

    std::string expected;
    {
        MSONE::Facade facade(text(one), nullptr);
        expected = dumpOf(facade);
    }
    ASSERT_FALSE(expected.empty());
    if (expected.rfind("error:", 0) != 0) {
        EXPECT_NE(expected.find("page 1 "), std::string::npos) << expected;
    }
    // The files a compacted copy keeps (files no page refers to are dropped
    // by compaction, whatever the format).
    std::multiset<std::pair<size_t, std::string>> files;
    {
        MSONE::Facade src(text(one), nullptr);
        MSONE::Facade copy(text(dir / "Compacted.one"), nullptr);
        MSONESTORE::copy_and_compress(*MSONE::stream_inp(src), *MSONE::stream_new(copy), nullptr);
        files = storedFiles(copy);
    }

    Pellvoir::FolderConverterFromOneNote(fm, fm).process(text(notebook));
    const fs::path container = notebook / "Section.pyldoc";
    ASSERT_TRUE(fs::exists(container));
    EXPECT_FALSE(fs::exists(one));
    EXPECT_EQ(TestSupport::readFile(container).size() >= 8
                  ? std::string(reinterpret_cast<const char*>(TestSupport::readFile(container).data()), 8)
                  : std::string(),
              "pellvoir");
    {
        Pellvoir::Facade facade(fm, text(container), nullptr);
        EXPECT_EQ(dumpOf(facade), expected);
    }
    // Large files went beside the section, and every file still reads.
    EXPECT_EQ(storedFiles(Pellvoir::Facade(fm, text(container), nullptr)), files);
    for (const auto& [size, count] : files) {
        if (size > Pellvoir::FileExtractor::kMaxInStoreBytes) {
            EXPECT_TRUE(fs::is_directory(notebook / "Section.pyldoc__files"));
        }
    }

    Pellvoir::FolderConverterToOneNote(fm, fm).process(text(notebook));
    EXPECT_FALSE(fs::exists(container));
    EXPECT_FALSE(fs::exists(notebook / "Section.pyldoc__files"));
    ASSERT_TRUE(fs::exists(one));
    MSONE::Facade back(text(one), nullptr);
    EXPECT_EQ(dumpOf(back), expected);
    EXPECT_EQ(storedFiles(back), files);
}

INSTANTIATE_TEST_SUITE_P(NativeSections, ContainerRoundTrip, ::testing::ValuesIn(nativeSections()),
                         TestSupport::FixtureTestName());

}  // namespace
