// Every real OneNote file of the fixture corpus, read end to end by the
// engine's store reader: native stores open with every read mode without a
// checksum complaint, read without a failure, every object space has a
// current revision and every object's properties decode and match the golden
// summary (property IDs and a digest of their values per object);
// FSSHTTP-packaged files are recognised from their header; the fuzzed files
// come back with a report, never an exception.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/Utils/StoreReader.h"
#include "support/StoreWalk.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
namespace fs = std::filesystem;

namespace {

// The password-protected section: its objects stay locked without a key.
const std::string kProtected = "onenote/interop-testsuites/Resources/Encryption.one";

const std::string kFuzzedFolder = "onenote/apache-tika/fuzzed/";

// A table of contents whose only object space has an empty object space
// manifest list: the file holds three file nodes and no revision at all.
const std::string kWithoutRevisions = "onenote/onenote.rs/non-legacy/Open Notebook.onetoc2";

std::shared_ptr<StreamOS> openStore(const fs::path& path, FileReadMode mode) {
    auto stream = std::make_shared<StreamOS>();
    stream->Open(String(path.wstring()), FileOpenModeRead | FileOpenModeBinary, mode);
    return stream;
}

fs::path goldenFile(const std::string& relative) {
    std::string name = relative;
    for (char& c : name)
        if (c == '/' || c == ' ') c = '_';
    return fs::path(PELLARY_ONESTORE_TEST_DIR) / "golden" / (name + ".txt");
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class FixtureCorpus : public ::testing::TestWithParam<fs::path> {};

TEST(FixtureCorpusList, HoldsEveryKindOfFile) {
    const auto files = TestSupport::fixturesWithExtension({".one", ".onetoc2"});
    ASSERT_FALSE(files.empty()) << "no fixtures below " << TestSupport::fixturesDir();
    std::set<std::string> names;
    for (const auto& file : files) names.insert(TestSupport::fixtureName(file));
    for (const auto& packaged : TestSupport::packagedFixtures())
        EXPECT_TRUE(names.count(packaged)) << packaged;
    EXPECT_TRUE(names.count(kProtected));
    EXPECT_TRUE(names.count("onenote/aspose-note-net/Loading-and-Saving/OneNote2007.one"));
}

TEST_P(FixtureCorpus, Reads) {
    const fs::path path = GetParam();
    const std::string relative = TestSupport::fixtureName(path);

    if (relative.rfind(kFuzzedFolder, 0) == 0) {
        // Damaged on purpose: what reads, and a report of what does not.
        const auto bytes = TestSupport::readFile(path);
        EXPECT_NO_THROW(StoreReader().read(bytes.data(), bytes.size()));
        return;
    }

    if (TestSupport::packagedFixtures().count(relative)) {
        auto stream = openStore(path, FileReadModeHeader);
        EXPECT_EQ(stream->header()->fileType(String()), OneFileTypeFSSHTTP);
        EXPECT_THROW(openStore(path, FileReadModeAll), UnsupportedFormatError);
        return;
    }

    for (unsigned mode = 0; mode <= FileReadModeAll; ++mode) {
        SCOPED_TRACE("read mode " + std::to_string(mode));
        std::shared_ptr<StreamOS> stream;
        ASSERT_NO_THROW(stream = openStore(path, static_cast<FileReadMode>(mode)));
        EXPECT_FALSE(stream->tLog()->crcMismatch());
        EXPECT_FALSE(stream->tLog()->damaged());
    }

    auto stream = openStore(path, FileReadModeAll);
    const int type = stream->header()->fileType(String());
    EXPECT_TRUE(type == OneFileTypeSection || type == OneFileTypeToc);
    const auto contents = StoreReader().read(stream);
    for (const auto& failure : contents.failures) ADD_FAILURE() << failure.message;
    ASSERT_TRUE(contents.intact());
    TestSupport::StoreSummary summary;
    ASSERT_NO_THROW(summary = TestSupport::summarize(contents));
    ASSERT_FALSE(summary.spaces.empty());
    if (relative == kWithoutRevisions) {
        ASSERT_EQ(summary.spaces.size(), 1u);
        EXPECT_FALSE(summary.spaces[0].hasRevisionList);
        EXPECT_TRUE(summary.spaces[0].root);
    } else {
        for (const auto& space : summary.spaces) {
            EXPECT_FALSE(space.revisions.empty()) << space.osid;
            EXPECT_FALSE(space.current.empty()) << "no current revision in object space " << space.osid;
        }
        EXPECT_GT(summary.objects(), 0u);
    }
    if (relative == kProtected) {
        EXPECT_EQ(summary.locked(), summary.objects())
            << "objects of a locked section must not read as plain";
    } else {
        EXPECT_EQ(summary.locked(), 0u);
    }

    // The structure as a whole is compared with the summary checked in; set
    // PELLARY_UPDATE_GOLDEN=1 to write the summaries afresh.
    const fs::path golden = goldenFile(relative);
    const std::string text = summary.text();
    if (const char* update = std::getenv("PELLARY_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(golden, std::ios::binary) << text;
        return;
    }
    ASSERT_TRUE(fs::exists(golden)) << "missing golden summary " << golden;
    EXPECT_EQ(readText(golden), text) << relative;
}

INSTANTIATE_TEST_SUITE_P(Native, FixtureCorpus,
                         ::testing::ValuesIn(TestSupport::fixturesWithExtension({".one", ".onetoc2"})),
                         TestSupport::FixtureTestName());

TEST(FixtureCorpusList, OtherFilesAreRefused) {
    // A cabinet of sections is not a revision store.
    const auto packages = TestSupport::fixturesWithExtension({".onepkg"});
    ASSERT_FALSE(packages.empty());
    for (const auto& package : packages)
        EXPECT_THROW(openStore(package, FileReadModeAll), std::runtime_error);
}

}  // namespace
