// The embedded files of real sections through FileExtractor: listing and
// extracting them byte for byte, storing new ones in both cases of a file
// data store (there, or not yet), protected sections, and the 2007 layout's
// picture cache.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EmbeddedFilesSupport.h"
#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileDataNodes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/FileDataProvider2010.h"
#include "shared/MS/ONESTORE/Utils/FileDataStoreObject.h"
#include "shared/MS/ONESTORE/Utils/FileExtractor.h"
#include "shared/MS/ONESTORE/Utils/PictureCache.h"
#include "shared/utils/Buffer.h"
#include "shared/utils/Stream.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using EmbeddedFiles::openFixture;
using EmbeddedFiles::pattern;
using EmbeddedFiles::readAll;
using EmbeddedFiles::StoreCopy;

UUID guid(const char* text) {
    return UUID::Parse(text);
}

std::string sha256(const std::string& bytes) {
    const Buffer digest = Buffer(bytes).getHashSHA256();
    std::ostringstream hex;
    for (unsigned char c : digest)
        hex << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(c);
    return hex.str();
}

std::string fileOf(FileExtractor& extractor, const UUID& id) {
    std::shared_ptr<std::istream> data = extractor.Get(id);
    return data ? readAll(*data) : std::string("<none>");
}

// What the bytes of an embedded file are, by their magic numbers and, where
// the format has one, the end marker that only a complete file carries.
std::string kindOf(const std::string& data) {
    auto ends = [&](const std::string& tail) {
        return data.size() >= tail.size() && data.compare(data.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (data.rfind("\x89PNG\r\n\x1a\n", 0) == 0)
        return ends(std::string("IEND\xAE\x42\x60\x82", 8)) ? "png" : "png?";
    if (data.rfind("\xFF\xD8\xFF", 0) == 0) return ends("\xFF\xD9") ? "jpeg" : "jpeg?";
    if (data.rfind(std::string("PK\x03\x04", 4), 0) == 0)
        return data.find(std::string("PK\x05\x06", 4),
                         data.size() > 64 * 1024 ? data.size() - 64 * 1024 : 0) != std::string::npos
                   ? "zip"
                   : "zip?";
    if (data.rfind("\x30\x26\xB2\x75\x8E\x66\xCF\x11", 0) == 0) return "asf";
    return "other";
}

struct ExpectedFile {
    const char* guid;
    size_t size;
    const char* kind;
    const char* sha256;  // empty: not checked
};

struct FixtureCase {
    const char* fixture;
    std::vector<ExpectedFile> files;
};

class EmbeddedFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(EmbeddedFixture, ListsAndExtractsEveryFileWhole) {
    auto store = openFixture(GetParam().fixture);
    auto extractor = store->fileExtractor();
    const std::list<UUID> listed = extractor->List();
    ASSERT_EQ(listed.size(), GetParam().files.size());
    auto it = listed.begin();
    for (const ExpectedFile& expected : GetParam().files) {
        SCOPED_TRACE(expected.guid);
        EXPECT_EQ(*it, guid(expected.guid));
        const std::string data = fileOf(*extractor, *it++);
        EXPECT_EQ(data.size(), expected.size);
        EXPECT_EQ(kindOf(data), expected.kind);
        if (*expected.sha256) {
            EXPECT_EQ(sha256(data), expected.sha256);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, EmbeddedFixture,
    testing::Values(
        // A Word document (a zip) and its PNG icon.
        FixtureCase{EmbeddedFiles::kStrelka,
                    {{"{506b3913-e390-1c40-b842-a39a8221e4a7}", 36980, "zip",
                      "0fca42a01639529d11c0ebfcd0fae4a9c0cb58088b0764ce850f216776c99e48"},
                     {"{6311ff72-d158-bb42-ae00-f0678b0422e0}", 1433, "png",
                      "32b628656994f3c43b5454859677d606770d6d604dcc763a4c852794257b343b"}}},
        FixtureCase{EmbeddedFiles::kWithFiles,
                    {{"{5b79bbb9-aeb8-444a-81ad-3a671634e27c}", 14660, "zip",
                      "8e99dc44681b8399608f7a181e44d3e41dc36fbacd35a9cfb2d1fc330ac68459"},
                     {"{869f8706-a464-4947-b774-e0a0ae40cd1e}", 718, "png",
                      "aa075cde449be8b020df256cac1eda81844f229b350b01749a130667c216b98d"}}},
        FixtureCase{"onenote/apache-tika/testOneNoteEmbeddedWordDoc.one",
                    {{"{af9f563b-4f3d-4e92-bb4b-72fc63dec5dc}", 11791, "zip", ""},
                     {"{6122054b-7836-4eb9-b5b2-8656da8eb220}", 670, "png", ""}}},
        FixtureCase{"onenote/interop-testsuites/SUT/InvalidData.one",
                    {{"{2efaf179-23f7-4658-865b-29f78ef223f9}", 1245, "png", ""},
                     {"{b9286ae7-29b2-432e-9e86-76cf58dde260}", 67854, "asf", ""},
                     {"{56803f64-2452-48ad-98e6-98e7fdce2449}", 173538, "jpeg", ""}}},
        FixtureCase{"onenote/aspose-note-net/Pages/Aspose.one",
                    {{"{039e2f8f-1328-407a-a746-5f27b802f6d2}", 620888, "jpeg", ""},
                     {"{2cf95486-cf04-44df-bb4d-e23d1ef5c3e4}", 845941, "jpeg", ""}}},
        FixtureCase{EmbeddedFiles::kWithoutFiles, {}}, FixtureCase{EmbeddedFiles::kSection2007, {}}));

// Every native section of the corpus: each listed file is delivered whole
// (as long as its object's cbLength says), and every file of an unfuzzed
// section is a complete image, document or media file.
TEST(FileExtractor, EveryNativeSectionDeliversEveryListedFileWhole) {
    size_t sections = 0;
    size_t files = 0;
    for (const auto& path : TestSupport::fixturesWithExtension({".one"})) {
        SCOPED_TRACE(path.string());
        std::shared_ptr<StreamOS> store;
        try {
            store = EmbeddedFiles::open(path);
        } catch (const std::runtime_error&) {
            continue;  // FSSHTTP packaging: not a native revision store
        }
        if (store->header()->fileType(String()) != OneFileTypeSection) continue;
        ++sections;
        auto extractor = store->fileExtractor();
        FileDataProvider2010 provider(*store);
        const std::list<UUID> listed = extractor->List();
        ASSERT_EQ(listed.size(), provider.references().size());
        auto reference = provider.references().begin();
        for (const UUID& id : listed) {
            ++files;
            FileDataStoreObject object;
            object.Read((*reference++)->GetFndChunkRef(), *store);
            const std::string data = fileOf(*extractor, id);
            EXPECT_EQ(data.size(), object.GetDataLength());
            if (path.string().find("fuzzed") == std::string::npos) {
                const std::string kind = kindOf(data);
                EXPECT_TRUE(kind == "png" || kind == "jpeg" || kind == "zip" || kind == "asf") << kind;
            }
        }
    }
    EXPECT_GE(sections, 25u);
    EXPECT_GE(files, 150u);
}

TEST(FileExtractor, TableOfContentsIsNotASection) {
    auto store = openFixture(EmbeddedFiles::kToc);
    auto extractor = store->fileExtractor();
    std::istringstream in("data");
    for (auto call : std::vector<std::function<void()>>{
             [&] { extractor->List(); },
             [&] { extractor->Get(guid("{5b79bbb9-aeb8-444a-81ad-3a671634e27c}")); },
             [&] { extractor->Put(in, UUID::Create()); }}) {
        EXPECT_THROW(call(), UnsupportedFormatError);
    }
}

TEST(FileExtractor, UnknownGuidGivesNoStream) {
    auto store = openFixture(EmbeddedFiles::kWithFiles);
    EXPECT_EQ(store->fileExtractor()->Get(UUID::Create()), nullptr);
    EXPECT_EQ(store->fileExtractor()->Get(UUID()), nullptr);
}

TEST(FileExtractor, RebuildKeepsTheGuidsOfTheFileDataStore) {
    auto store = openFixture(EmbeddedFiles::kWithFiles);
    auto extractor = store->fileExtractor();
    const std::list<UUID> before = extractor->List();
    extractor->Rebuild([](const UUID&) { return UUID::Create(); });
    EXPECT_EQ(extractor->List(), before);
    EXPECT_EQ(store->fileExtractor()->List(), before);
}

// --- Storing files -----------------------------------------------------------

uint32_t transactions(const StoreCopy& copy) {
    return copy.open(false)->header()->cTransactionsInLog;
}

TEST(FileExtractorPut, FirstFileOfASectionCreatesItsFileDataStore) {
    StoreCopy copy(EmbeddedFiles::kWithoutFiles);
    const uint32_t before = transactions(copy);
    const UUID id = UUID::Create();
    const std::string data = pattern(10);
    {
        auto store = copy.open();
        ASSERT_EQ(store->rootFN()->fileDataStoreListRef(), nullptr);
        std::istringstream in(data);
        EXPECT_EQ(store->fileExtractor()->Put(in, id), id);
        EXPECT_NE(store->rootFN()->fileDataStoreListRef(), nullptr);
        // Extractors made afterwards see the file.
        EXPECT_EQ(store->fileExtractor()->List(), std::list<UUID>{id});
    }
    auto reopened = copy.open(false);
    ASSERT_NE(reopened->rootFN()->fileDataStoreListRef(), nullptr);
    auto extractor = reopened->fileExtractor();
    EXPECT_EQ(extractor->List(), std::list<UUID>{id});
    EXPECT_EQ(fileOf(*extractor, id), data);
    // One transaction made the list, one stored the file.
    EXPECT_EQ(reopened->header()->cTransactionsInLog, before + 2);
}

TEST(FileExtractorPut, NewFileIsAppendedAfterTheFilesAlreadyStored) {
    StoreCopy copy(EmbeddedFiles::kWithFiles);
    auto originalStore = openFixture(EmbeddedFiles::kWithFiles);
    auto original = originalStore->fileExtractor();
    const std::list<UUID> old = original->List();
    const UUID id = UUID::Create();
    const std::string data = pattern(5000, 9);
    {
        auto store = copy.open();
        std::istringstream in(data);
        EXPECT_EQ(store->fileExtractor()->Put(in, id), id);
    }
    auto reopened = copy.open(false);
    auto extractor = reopened->fileExtractor();
    std::list<UUID> expected = old;
    expected.push_back(id);
    EXPECT_EQ(extractor->List(), expected);
    EXPECT_EQ(fileOf(*extractor, id), data);
    for (const UUID& kept : old) EXPECT_EQ(fileOf(*extractor, kept), fileOf(*original, kept));
}

TEST(FileExtractorPut, GuidAlreadyStoredWritesNothing) {
    StoreCopy copy(EmbeddedFiles::kWithFiles);
    const auto before = copy.bytes();
    const UUID stored = guid("{869f8706-a464-4947-b774-e0a0ae40cd1e}");
    {
        auto store = copy.open();
        std::istringstream in("other bytes");
        EXPECT_EQ(store->fileExtractor()->Put(in, stored), stored);
    }
    EXPECT_EQ(copy.bytes(), before);
}

// The second Put of a GUID through the same extractor stores nothing more.
TEST(FileExtractorPut, SameGuidTwiceThroughOneExtractorIsStoredOnce) {
    StoreCopy copy(EmbeddedFiles::kWithFiles);
    const UUID id = UUID::Create();
    size_t afterFirst = 0;
    {
        auto store = copy.open();
        auto extractor = store->fileExtractor();
        std::istringstream first(pattern(100));
        extractor->Put(first, id);
        afterFirst = static_cast<size_t>(store->Length());
        std::istringstream second(pattern(200, 2));
        EXPECT_EQ(extractor->Put(second, id), id);
        EXPECT_EQ(static_cast<size_t>(store->Length()), afterFirst);
        const std::list<UUID> listed = extractor->List();
        EXPECT_EQ(std::count(listed.begin(), listed.end(), id), 1);
    }
    auto reopened = copy.open(false);
    auto extractor = reopened->fileExtractor();
    const std::list<UUID> listed = extractor->List();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), id), 1);
    EXPECT_EQ(fileOf(*extractor, id), pattern(100));
}

// A 2007-layout section keeps no file data store; one written into it would
// be a structure of another format.
TEST(FileExtractorPut, SectionOfFileVersion1IsRefusedAndLeftAsItWas) {
    StoreCopy copy(EmbeddedFiles::kSection2007);
    const auto before = copy.bytes();
    {
        auto store = copy.open();
        std::istringstream in("data");
        EXPECT_THROW(store->fileExtractor()->Put(in, UUID::Create()), std::runtime_error);
        EXPECT_EQ(store->rootFN()->fileDataStoreListRef(), nullptr);
    }
    EXPECT_EQ(copy.bytes(), before);
}

// A file data store list that cannot be read is not replaced by a new, empty
// one: that would hide every file it lists.
TEST(FileExtractorPut, DamagedFileDataStoreListIsRefusedAndLeftAsItWas) {
    StoreCopy copy(EmbeddedFiles::kWithFiles);
    uint64_t listPosition = 0;
    {
        auto store = copy.open(false);
        listPosition = store->rootFN()->fileDataStoreListRef()->GetFndChunkRef()->GetPosition();
    }
    std::vector<unsigned char> bytes = copy.bytes();
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(listPosition), 8, 0);  // the fragment's magic
    copy.setBytes(bytes);
    {
        auto store = copy.open();
        std::istringstream in("data");
        EXPECT_THROW(store->fileExtractor()->Put(in, UUID::Create()), DamagedFileError);
    }
    EXPECT_EQ(copy.bytes(), bytes);
}

TEST(FileExtractorPut, ProtectedSectionStoresTheFileEncryptedAndGivesItBackPlain) {
    StoreCopy copy(EmbeddedFiles::kWithoutFiles);
    auto context = EmbeddedFiles::quickContext();
    const UUID id = UUID::Create();
    const std::string data = pattern(6000, 4);
    {
        auto store = copy.open();
        store->setSecurityContext(context);
        std::istringstream in(data);
        store->fileExtractor()->Put(in, id);
        EXPECT_EQ(fileOf(*store->fileExtractor(), id), data);
    }
    auto store = copy.open(false);
    store->setSecurityContext(context);
    EXPECT_EQ(fileOf(*store->fileExtractor(), id), data);

    // On disk: the encrypted form, its cbLength the encrypted length.
    FileDataProvider2010 provider(*store);
    ASSERT_EQ(provider.references().size(), 1u);
    FileDataStoreObject object;
    const std::string raw = readAll(*object.Read(provider.references().front()->GetFndChunkRef(), *store));
    EXPECT_EQ(object.GetDataLength(), 6016u);
    EXPECT_EQ(raw.size(), 6016u);
    EXPECT_EQ(raw.find(data.substr(0, 64)), std::string::npos);
    const std::vector<unsigned char> bytes = copy.bytes();
    const std::string file(bytes.begin(), bytes.end());
    EXPECT_EQ(file.find(data.substr(0, 64)), std::string::npos);
}

// A file read from the store and stored again under another GUID: the store
// reads and writes its own file at once.
TEST(FileExtractorPut, FileOfTheSameStoreIsCopiedUnderANewGuid) {
    StoreCopy copy(EmbeddedFiles::kStrelka);
    const UUID source = guid("{506b3913-e390-1c40-b842-a39a8221e4a7}");
    const UUID target = UUID::Create();
    const std::string expected = fileOf(*openFixture(EmbeddedFiles::kStrelka)->fileExtractor(), source);
    {
        auto store = copy.open();
        auto extractor = store->fileExtractor();
        std::shared_ptr<std::istream> data = extractor->Get(source);
        extractor->Put(*data, target);
    }
    EXPECT_EQ(fileOf(*copy.open(false)->fileExtractor(), target), expected);
}

// A source that says it holds 100 bytes and breaks off after 16.
class BreakingBuffer : public std::streambuf {
protected:
    int_type underflow() override {
        if (served_) throw std::runtime_error("device error");
        served_ = true;
        setg(bytes_, bytes_, bytes_ + sizeof bytes_);
        return traits_type::to_int_type(bytes_[0]);
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        if (dir == std::ios_base::end) position_ = 100 + offset;
        if (dir == std::ios_base::beg) position_ = offset;
        return pos_type(position_);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    char bytes_[16] = {};
    bool served_ = false;
    off_type position_ = 0;
};

TEST(FileExtractorPut, SourceThatBreaksOffStoresNothingAndTheStoreStaysUsable) {
    StoreCopy copy(EmbeddedFiles::kWithFiles);
    const std::list<UUID> before = openFixture(EmbeddedFiles::kWithFiles)->fileExtractor()->List();
    const UUID broken = UUID::Create();
    const UUID good = UUID::Create();
    {
        auto store = copy.open();
        BreakingBuffer buffer;
        std::istream in(&buffer);
        EXPECT_THROW(store->fileExtractor()->Put(in, broken), std::runtime_error);
        std::istringstream data(pattern(30));
        EXPECT_EQ(store->fileExtractor()->Put(data, good), good);
    }
    auto reopened = copy.open(false);
    std::list<UUID> expected = before;
    expected.push_back(good);
    EXPECT_EQ(reopened->fileExtractor()->List(), expected);
    EXPECT_EQ(fileOf(*reopened->fileExtractor(), good), pattern(30));
}

TEST(FileExtractorPut, ProviderOf2007LayoutIsNotWritten) {
    auto store = openFixture(EmbeddedFiles::kSection2007);
    std::istringstream in("data");
    EXPECT_THROW(FileDataProvider2007(*store).Put(in, UUID::Create()), UnsupportedFormatError);
}

// --- 2007 layout: the picture cache -------------------------------------------

TEST(PictureCache, ServesPictureBlocksOfItsOwnStoreOnly) {
    const UUID picture = UUID::Create();
    auto reader = openFixture(EmbeddedFiles::kSection2007);
    auto other = openFixture(EmbeddedFiles::kSection2007);
    EXPECT_TRUE(reader->pictureCache().Insert(picture, std::make_shared<FileNodeChunkReference>(1024, 200)));

    auto extractor = reader->fileExtractor();
    EXPECT_EQ(extractor->List(), std::list<UUID>{picture});
    const std::vector<unsigned char> file =
        TestSupport::readFile(TestSupport::fixture(EmbeddedFiles::kSection2007));
    EXPECT_EQ(fileOf(*extractor, picture),
              std::string(file.begin() + 1024 + 37, file.begin() + 1024 + 200 - 7));

    // Another store of the same file has its own, empty cache.
    EXPECT_TRUE(other->pictureCache().Empty());
    EXPECT_TRUE(other->fileExtractor()->List().empty());
    EXPECT_EQ(other->fileExtractor()->Get(picture), nullptr);

    reader->pictureCache().ResetImagesRefs2007();
    EXPECT_TRUE(reader->fileExtractor()->List().empty());
    EXPECT_EQ(reader->fileExtractor()->Get(picture), nullptr);
}

TEST(PictureCache, KeepsTheFirstBlockOfAGuidAndListsInGuidOrder) {
    PictureCache cache;
    const UUID a = guid("{00000000-0000-0000-0000-000000000001}");
    const UUID b = guid("{00000000-0000-0000-0000-000000000002}");
    EXPECT_TRUE(cache.Insert(b, std::make_shared<FileNodeChunkReference>(10, 50)));
    EXPECT_TRUE(cache.Insert(a, std::make_shared<FileNodeChunkReference>(20, 50)));
    EXPECT_FALSE(cache.Insert(b, std::make_shared<FileNodeChunkReference>(30, 50)));
    EXPECT_EQ(cache.Find(b)->GetPosition(), 10u);
    EXPECT_EQ(cache.Guids(), (std::list<UUID>{a, b}));
    EXPECT_EQ(cache.Find(UUID::Create()), nullptr);
}

// The extractor takes the cache's GUIDs when it is made, after the file data
// store's; a GUID that follows itself is listed once.
TEST(PictureCache, GuidsFollowTheFileDataStoreAndAdjacentRepeatsMerge) {
    auto store = openFixture(EmbeddedFiles::kWithFiles);
    const std::list<UUID> stored = store->fileExtractor()->List();
    const UUID extra = UUID::Create();
    store->pictureCache().Insert(stored.back(), std::make_shared<FileNodeChunkReference>(1024, 100));
    EXPECT_EQ(store->fileExtractor()->List(), stored);
    store->pictureCache().Insert(extra, std::make_shared<FileNodeChunkReference>(1024, 100));
    // The cache lists its GUIDs in GUID order, so the extra GUID, which is
    // random, may come before or after the repeated one; only a repeat that
    // ends up next to its first mention merges with it.
    std::list<UUID> cached{stored.back(), extra};
    cached.sort();
    std::list<UUID> expected = stored;
    expected.insert(expected.end(), cached.begin(), cached.end());
    expected.unique();
    EXPECT_EQ(store->fileExtractor()->List(), expected);
}

}  // namespace
