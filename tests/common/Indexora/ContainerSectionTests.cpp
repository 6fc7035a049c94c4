// Product-container sections handed over as a descriptor: pages read through
// the container's store, files kept beside the section reported unavailable.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "StoreFixtures.h"
#include "TestSupport.h"
#include "common/Indexora/FacadePageSource.h"
#include "common/Indexora/PYSearchDaemonImpl.h"
#include "common/pellvoir/Header.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONESTORE/Utils/FileExtractor.h"
#include "shared/MS/utils/MemoryStream.h"

using namespace Indexora;
using namespace Korvanth;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

const char* const kSection = "onenote/apache-tika/testOneNote.one";

// A container section made from a real section: its header stored the
// container's way, the rest unchanged.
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

struct OpenFile {
    explicit OpenFile(const fs::path& p) : fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
};

// Runs in `dir` and returns to the folder it came from.
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~WorkingFolder() { fs::current_path(old_); }

private:
    fs::path old_;
};

}  // namespace

TEST(ContainerSection, APageOfAContainerSectionIsIndexed) {
    TestSupport::TempDir dir;
    const fs::path container = containerOf(dir, kSection);
    auto store = TestSupport::openStore(TestSupport::fixture(kSection));
    SearchRequest request;
    request.page = MSONE::pages(*store).at(0).id;
    request.format = "PELLARY";
    OpenFile file(container);
    auto reply = PYSearchDaemonImpl().readPage(file.fd, request);
    ASSERT_FALSE(reply.error) << reply.error->domain;
    EXPECT_NE(reply.data->find("Nicole Knox"), std::string::npos);
    EXPECT_TRUE(reply.created);
    EXPECT_TRUE(reply.lastModified);

    // A plain OneNote section is no container, and a container no plain
    // section: each is refused by the reader of the other.
    OpenFile plain(TestSupport::fixture(kSection));
    reply = PYSearchDaemonImpl().readPage(plain.fd, request);
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->domain, "The file is not a product container");
    request.format = "ONENOTE";
    reply = PYSearchDaemonImpl().readPage(file.fd, request);
    ASSERT_TRUE(reply.error);
    EXPECT_FALSE(reply.data);
}

TEST(ContainerSection, FilesBesideTheSectionAreUnavailableNeverLookedUpRelatively) {
    TestSupport::TempDir dir;
    const fs::path container =
        containerOf(dir, "onenote/interop-testsuites/history/6b92f0cd/OneWithFileData.one");
    OpenFile file(container);
    auto source = makeFacadePageSource(file.fd, SectionFormat::Pellary);

    // A file of the store is read from the store.
    auto store = TestSupport::openStore(
        TestSupport::fixture("onenote/interop-testsuites/history/6b92f0cd/OneWithFileData.one"));
    const auto inStore = MSONESTORE::FileExtractor(*store).List();
    ASSERT_FALSE(inStore.empty());
    std::ostringstream expected;
    expected << MSONESTORE::FileExtractor(*store).Get(inStore.front())->rdbuf();
    const fs::path out = dir / "out";
    source->ExtractFile(inStore.front(), out.string());
    const std::string want = expected.str();
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(TestSupport::readFile(out), Bytes(want.begin(), want.end()));

    // A file that is not in the store lives beside the section. A folder of
    // that name in the working folder is not it.
    const UUID beside = UUID::Create();
    const std::string name = beside.toString(String(L"D")).toUpper().utf8();
    for (const fs::path& folder : {dir / "__files", dir / "S.pyldoc__files"}) {
        fs::create_directories(folder);
        std::ofstream(folder / name) << "not this";
    }
    WorkingFolder here(dir.path());
    EXPECT_THROW(source->ExtractFile(beside, (dir / "out2").string()), ToolsNS::ExternalFileUnavailable);
}
