// The embedded files of whole stores: which files the objects reference,
// extraction into streams and files, adding files by stream and by path,
// and copying files between stores through the destination's resolver.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "EmbeddedFilesSupport.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/FileExtractor.h"
#include "shared/MS/ONESTORE/Utils/Utils+Embedded.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using EmbeddedFiles::openFixture;
using EmbeddedFiles::pattern;
using EmbeddedFiles::readAll;
using EmbeddedFiles::StoreCopy;
using EmbeddedFiles::text;
namespace fs = std::filesystem;

const UUID kDocx = UUID::Parse("{506b3913-e390-1c40-b842-a39a8221e4a7}");
const UUID kIcon = UUID::Parse("{6311ff72-d158-bb42-ae00-f0678b0422e0}");

std::string extracted(StreamOS& store, const UUID& id) {
    std::ostringstream out;
    embedded_extract(store, out, id);
    return out.str();
}

std::string fileText(const fs::path& path) {
    const std::vector<unsigned char> bytes = TestSupport::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// --- Which files are referenced ------------------------------------------------

TEST(EmbeddedList, ReadListsTheFileDataStore) {
    auto store = openFixture(EmbeddedFiles::kStrelka);
    EXPECT_EQ(embedded_list_read(*store), (std::list<UUID>{kDocx, kIcon}));
    EXPECT_TRUE(embedded_list_read(*openFixture(EmbeddedFiles::kWithoutFiles)).empty());
}

TEST(EmbeddedList, FindGivesTheFilesThatObjectsReference) {
    auto store = openFixture(EmbeddedFiles::kStrelka);
    const std::list<UUID> found = embedded_list_find(*store);
    EXPECT_EQ(std::set<UUID>(found.begin(), found.end()), (std::set<UUID>{kDocx, kIcon}));

    // The same files, object space by object space.
    std::multiset<UUID> perSpace;
    for (const UUIDex& osid : copy_osids(*store))
        for (const UUID& id : embedded_list_find(*store, osid)) perSpace.insert(id);
    EXPECT_EQ(perSpace, std::multiset<UUID>(found.begin(), found.end()));

    EXPECT_TRUE(embedded_list_find(*store, UUIDex::Generate()).empty());
    EXPECT_TRUE(embedded_list_find(*openFixture(EmbeddedFiles::kWithoutFiles)).empty());
}

// Revisions of a section reference a file again and again: a reference that
// repeats the one before it is given once, others stay.
TEST(EmbeddedList, FindMergesOnlyAdjacentRepeats) {
    auto store = openFixture("onenote/interop-testsuites/history/6b92f0cd/OneWithFileData.one");
    const std::list<UUID> found = embedded_list_find(*store);
    EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end());
    const std::set<UUID> distinct(found.begin(), found.end());
    EXPECT_LT(distinct.size(), found.size());
    const std::list<UUID> stored = embedded_list_read(*store);
    for (const UUID& id : stored) EXPECT_EQ(distinct.count(id), 1u);
}

// --- Extraction -------------------------------------------------------------------

TEST(EmbeddedExtract, StreamGetsTheFileAndUnknownGuidWritesNothing) {
    auto store = openFixture(EmbeddedFiles::kStrelka);
    const std::string docx = extracted(*store, kDocx);
    EXPECT_EQ(docx.size(), 36980u);
    EXPECT_EQ(docx.substr(0, 4), std::string("PK\x03\x04", 4));

    std::ostringstream out;
    embedded_extract(*store, out, UUID::Create());
    EXPECT_TRUE(out.good());
    EXPECT_TRUE(out.str().empty());
}

TEST(EmbeddedExtract, PathGetsTheFileReplacingWhatWasThere) {
    auto store = openFixture(EmbeddedFiles::kStrelka);
    TestSupport::TempDir dir;
    const fs::path target = dir / "icon.png";
    TestSupport::writeFile(target, std::vector<unsigned char>(100000, 'x'));
    embedded_extract(*store, text(target), kIcon);
    EXPECT_EQ(fileText(target), extracted(*store, kIcon));

    const fs::path missing = dir / "missing.bin";
    embedded_extract(*store, text(missing), UUID::Create());
    EXPECT_TRUE(fs::exists(missing));
    EXPECT_EQ(fs::file_size(missing), 0u);

    // Nothing is left beside the files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(EmbeddedExtract, DestinationThatCannotBeWrittenFailsAndLeavesNothingBeside) {
    auto store = openFixture(EmbeddedFiles::kStrelka);
    TestSupport::TempDir dir;
    fs::create_directory(dir / "folder");
    for (const fs::path& target : {dir / "no" / "icon.png", dir / "folder"}) {
        SCOPED_TRACE(target.string());
        EXPECT_THROW(embedded_extract(*store, text(target), kIcon), std::runtime_error);
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A stream whose reading fails after some bytes.
class FailingBuffer : public std::streambuf {
protected:
    int_type underflow() override {
        if (served_) throw std::runtime_error("device error");
        served_ = true;
        setg(bytes_, bytes_, bytes_ + sizeof bytes_);
        return traits_type::to_int_type(bytes_[0]);
    }

private:
    char bytes_[16] = "partial content";
    bool served_ = false;
};

class FailingStream : public std::istream {
public:
    FailingStream() : std::istream(&buffer_) {}

private:
    FailingBuffer buffer_;
};

// An extractor whose files are the test's: `broken` cannot be delivered at
// all, `failing` breaks off while it is read.
class TestExtractor : public FileExtractor {
public:
    TestExtractor(StreamOS& stream, UUID broken, UUID failing)
        : FileExtractor(stream), broken_(broken), failing_(failing) {}

protected:
    std::shared_ptr<std::istream> get_stream(const UUID& guid) override {
        if (guid == broken_) return nullptr;
        if (guid == failing_) return std::make_shared<FailingStream>();
        return FileExtractor::get_stream(guid);
    }
    std::list<UUID> get_list() override {
        std::list<UUID> guids = FileExtractor::get_list();
        guids.push_back(broken_);
        return guids;
    }

private:
    UUID broken_;
    UUID failing_;
};

class TestStore : public StreamOS {
public:
    using StreamOS::fileExtractor;
    std::shared_ptr<FileExtractor> fileExtractor() override {
        return std::make_shared<TestExtractor>(*this, broken, failing);
    }
    UUID broken = UUID::Create();
    UUID failing = UUID::Create();
};

std::shared_ptr<TestStore> openTestStore(const fs::path& path) {
    auto store = std::make_shared<TestStore>();
    store->Open(text(path), FileOpenModeRead, FileReadModeAll);
    return store;
}

TEST(EmbeddedExtract, FileCutShortFailsAndLeavesTheDestinationAsItWas) {
    auto store = openTestStore(TestSupport::fixture(EmbeddedFiles::kStrelka));
    TestSupport::TempDir dir;
    const fs::path target = dir / "kept.bin";
    TestSupport::writeFile(target, {'o', 'l', 'd'});
    EXPECT_THROW(embedded_extract(*store, text(target), store->failing), std::runtime_error);
    EXPECT_EQ(fileText(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// --- Adding files -------------------------------------------------------------------

TEST(EmbeddedAppend, StreamIsStoredUnderItsGuid) {
    StoreCopy copy(EmbeddedFiles::kWithoutFiles);
    const UUID id = UUID::Create();
    {
        auto store = copy.open();
        std::istringstream in(pattern(3000));
        EXPECT_EQ(embedded_append(in, *store, id), id);
    }
    auto store = copy.open(false);
    EXPECT_EQ(embedded_list_read(*store), std::list<UUID>{id});
    EXPECT_EQ(extracted(*store, id), pattern(3000));
}

TEST(EmbeddedAppend, PathStoresTheFileButNotMissingPathsFoldersOrEmptyFiles) {
    StoreCopy copy(EmbeddedFiles::kWithoutFiles);
    TestSupport::TempDir dir;
    const fs::path empty = dir / "empty.bin";
    TestSupport::writeFile(empty, {});
    fs::create_directory(dir / "folder");
    const fs::path file = dir / "file.bin";
    const std::string data = pattern(777);
    TestSupport::writeFile(file, std::vector<unsigned char>(data.begin(), data.end()));
    const auto before = copy.bytes();

    const UUID id = UUID::Create();
    {
        auto store = copy.open();
        for (const fs::path& path : {dir / "missing.bin", dir / "folder", empty}) {
            SCOPED_TRACE(path.string());
            EXPECT_EQ(embedded_append(text(path), *store, UUID::Create()), UUID::Empty());
        }
        EXPECT_EQ(copy.bytes(), before);
        EXPECT_EQ(embedded_append(text(file), *store, id), id);
    }
    EXPECT_EQ(extracted(*copy.open(false), id), data);
}

// --- Copying between stores ------------------------------------------------------

TEST(EmbeddedCopy, EveryFileOfTheSourceUnderItsOwnGuid) {
    auto source = openFixture(EmbeddedFiles::kWithFiles);
    StoreCopy copy(EmbeddedFiles::kWithoutFiles);
    const std::list<UUID> files = embedded_list_read(*source);
    {
        auto destination = copy.open();
        embedded_copy(*source, *destination);
    }
    size_t length = 0;
    {
        auto destination = copy.open();
        EXPECT_EQ(embedded_list_read(*destination), files);
        for (const UUID& id : files) EXPECT_EQ(extracted(*destination, id), extracted(*source, id));
        length = copy.bytes().size();
        // Files the destination holds already are not stored again.
        embedded_copy(*source, *destination);
    }
    EXPECT_EQ(copy.bytes().size(), length);
}

// With a resolver in place (identifiers rebuilt on write) a source file is
// copied when its resolved GUID is wanted, and stored under that GUID.
TEST(EmbeddedCopy, WantedFilesGoUnderTheirResolvedGuids) {
    auto source = openFixture(EmbeddedFiles::kStrelka);
    StoreCopy copy(EmbeddedFiles::kWithoutFiles);
    const UUID renamed = UUID::Create();
    {
        auto destination = copy.open();
        destination->resolve([&](const UUID& id) { return id == kDocx ? renamed : UUID::Create(); });
        embedded_copy(*source, *destination, {renamed});
    }
    auto destination = copy.open(false);
    EXPECT_EQ(embedded_list_read(*destination), std::list<UUID>{renamed});
    EXPECT_EQ(extracted(*destination, renamed), extracted(*source, kDocx));
}

TEST(EmbeddedCopy, EmptyWantedListCopiesNothing) {
    auto source = openFixture(EmbeddedFiles::kStrelka);
    StoreCopy copy(EmbeddedFiles::kWithoutFiles);
    const auto before = copy.bytes();
    {
        auto destination = copy.open();
        embedded_copy(*source, *destination, {});
    }
    EXPECT_EQ(copy.bytes(), before);
}

TEST(EmbeddedCopy, EmptyFilesAreNotCopied) {
    StoreCopy sourceCopy(EmbeddedFiles::kWithoutFiles);
    const UUID empty = UUID::Create();
    const UUID full = UUID::Create();
    {
        auto source = sourceCopy.open();
        std::istringstream none("");
        std::istringstream some(pattern(40));
        embedded_append(none, *source, empty);
        embedded_append(some, *source, full);
    }
    auto source = sourceCopy.open(false);
    ASSERT_EQ(embedded_list_read(*source), (std::list<UUID>{empty, full}));
    StoreCopy copy(EmbeddedFiles::kWithoutFiles);
    {
        auto destination = copy.open();
        embedded_copy(*source, *destination);
    }
    EXPECT_EQ(embedded_list_read(*copy.open(false)), std::list<UUID>{full});
}

TEST(EmbeddedCopy, FileTheSourceCannotDeliverStopsTheCopyAfterTheFilesBefore) {
    auto source = openTestStore(TestSupport::fixture(EmbeddedFiles::kStrelka));
    StoreCopy copy(EmbeddedFiles::kWithoutFiles);
    {
        auto destination = copy.open();
        try {
            embedded_copy(*source, *destination);
            FAIL() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Unable to extract embedded file");
        }
    }
    EXPECT_EQ(embedded_list_read(*copy.open(false)), (std::list<UUID>{kDocx, kIcon}));
}

struct CheckCase {
    const char* name;
    std::list<UUID> guids;
    std::list<UUID> in;
    bool expected;
};

class EmbeddedCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(EmbeddedCheck, EveryResolvedGuidMustBeListed) {
    auto store = openFixture(EmbeddedFiles::kWithoutFiles);
    // The resolver swaps the two sample GUIDs.
    store->resolve([](const UUID& id) { return id == kDocx ? kIcon : id == kIcon ? kDocx : id; });
    EXPECT_EQ(_check(*store, GetParam().guids, GetParam().in), GetParam().expected);
}

const UUID kOther = UUID::Parse("{00000000-0000-0000-0000-0000000000aa}");

INSTANTIATE_TEST_SUITE_P(Cases, EmbeddedCheck,
                         testing::Values(CheckCase{"NothingToFind", {}, {}, true},
                                         CheckCase{"NothingToFindInSome", {}, {kDocx}, true},
                                         CheckCase{"SomethingInNothing", {kDocx}, {}, false},
                                         CheckCase{"ResolvedFound", {kDocx}, {kIcon}, true},
                                         CheckCase{"UnresolvedNotEnough", {kDocx}, {kDocx}, false},
                                         CheckCase{"OneMissing", {kDocx, kOther}, {kIcon}, false},
                                         CheckCase{"AllFound", {kDocx, kOther}, {kOther, kIcon}, true}),
                         [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

}  // namespace
