// Stores read a block at a time as the reader reaches their parts, instead of
// whole on open (what large files get): every real store reads the same
// either way, damaged ones fail the same way, and a file cut short while it
// is open reads as missing bytes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../support/StoreWalk.h"
#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/ByteCursor.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/Utils/StoreReader.h"
#include "shared/MS/utils/FileStream.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Every file opened while it lives is fetched by block, whatever its size.
class FetchEveryFile {
public:
    FetchEveryFile() : kept_(MSUTILS::FileStream::SetFetchOnDemandFrom(1)) {}
    ~FetchEveryFile() { MSUTILS::FileStream::SetFetchOnDemandFrom(kept_); }
    FetchEveryFile(const FetchEveryFile&) = delete;
    FetchEveryFile& operator=(const FetchEveryFile&) = delete;

private:
    unsigned long long kept_;
};

String pathOf(const fs::path& path) {
    return String(path.wstring());
}

Bytes counting(size_t count) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(i * 7 % 251);
    return bytes;
}

std::string failureText(const StoreContents& contents) {
    std::string text;
    for (const auto& failure : contents.failures) text += failure.message + "\n";
    return text;
}

constexpr size_t kBlock = InPlaceFetcher::kBlockSize;

TEST(FetchOnDemand, ReadsAcrossBlocksAndCopiesWhole) {
    TestSupport::TempDir dir;
    const Bytes bytes = counting(100 * kBlock + 123);
    TestSupport::writeFile(dir / "blocks", bytes);
    FetchEveryFile fetching;
    MSUTILS::FileStream stream(pathOf(dir / "blocks"), FileOpenModeRead);
    stream.Open();
    InPlaceBytes* in = stream.inPlace();
    ASSERT_NE(in, nullptr);
    ASSERT_NE(in->fetcher, nullptr) << "a file from the size set on is fetched by block";
    EXPECT_EQ(stream.Length(), static_cast<long long>(bytes.size()));

    // Fields across two blocks, read where they lie, here and there.
    for (const size_t at : {50 * kBlock - 3, kBlock - 3, 99 * kBlock - 3, 2 * kBlock - 3}) {
        in->position = at;
        const unsigned char* field = ByteCursor(*in).take(8, "past");
        EXPECT_EQ(Bytes(field, field + 8), Bytes(bytes.begin() + at, bytes.begin() + at + 8)) << at;
    }
    // A long run read field by field, as readers go on through a file.
    in->position = 10 * kBlock + 1;
    for (size_t i = 0; i < 40 * kBlock / 16; ++i) {
        const size_t at = in->position;
        const unsigned char* field = ByteCursor(*in).take(16, "past");
        ASSERT_EQ(Bytes(field, field + 16), Bytes(bytes.begin() + at, bytes.begin() + at + 16)) << at;
    }
    // The stream's own reads, a standard stream and a copy see every byte.
    stream.Seek(100 * kBlock + 100, SeekOriginBegin);
    Bytes tail;
    EXPECT_EQ(stream.Read(tail, 0, 23), 23);
    EXPECT_EQ(tail, Bytes(bytes.end() - 23, bytes.end()));
    stream.Seek(0, SeekOriginBegin);
    auto whole = stream.istream();
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(*whole), std::istreambuf_iterator<char>()), bytes);
}

// Objects read their properties late, from whichever thread asks: readers on
// several threads fetch through one file's blocks at once and each sees the
// file's own bytes.
TEST(FetchOnDemand, ReadersOnSeveralThreadsSeeTheFilesBytes) {
    TestSupport::TempDir dir;
    const Bytes bytes = counting(300 * kBlock + 5);
    TestSupport::writeFile(dir / "shared", bytes);
    FetchEveryFile fetching;
    MSUTILS::FileStream stream(pathOf(dir / "shared"), FileOpenModeRead);
    stream.Open();
    InPlaceBytes* in = stream.inPlace();
    ASSERT_NE(in, nullptr);
    ASSERT_NE(in->fetcher, nullptr);

    std::atomic<size_t> wrong{0};
    std::vector<std::thread> readers;
    for (size_t t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            // Each thread its own cursor over the shared bytes, and its own
            // order through the file, so that fetches overlap.
            InPlaceBytes mine = *in;
            for (size_t i = 0; i < 2000; ++i) {
                const size_t at = (i * 7919 + t * 104729) % (bytes.size() - 24);
                mine.position = at;
                if (!mine.readable(at, 24) ||
                    !std::equal(mine.data + at, mine.data + at + 24, bytes.begin() + at))
                    ++wrong;
            }
        });
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(wrong.load(), 0u);
}

TEST(FetchOnDemand, AFileCutShortWhileOpenReadsAsMissing) {
    TestSupport::TempDir dir;
    const Bytes bytes = counting(40 * kBlock);
    const fs::path path = dir / "cut";
    TestSupport::writeFile(path, bytes);
    FetchEveryFile fetching;
    MSUTILS::FileStream stream(pathOf(path), FileOpenModeRead);
    stream.Open();
    EXPECT_EQ(stream.ReadByte(), bytes[0]);
    fs::resize_file(path, kBlock + 10);
    // What was fetched before stays readable; the rest is missing.
    InPlaceBytes* in = stream.inPlace();
    ASSERT_NE(in, nullptr);
    in->position = 10;
    EXPECT_EQ(ByteCursor(*in).u8("gone"), bytes[10]);
    in->position = 30 * kBlock;
    try {
        ByteCursor(*in).u32("Unexpected end of data");
        ADD_FAILURE() << "a lost byte was read";
    } catch (const DamagedFileError& error) {
        EXPECT_STREQ(error.what(), "Unexpected end of data");
    }
    EXPECT_EQ(in->position, 30 * kBlock) << "a failed read moves nothing";
    stream.Seek(20 * kBlock, SeekOriginBegin);
    char four[4];
    stream.ReadBytes(four, 4);
    EXPECT_FALSE(stream.Opened()) << "a short read fails the stream";
}

class FetchOnDemandStore : public ::testing::TestWithParam<fs::path> {};

// The engine's reader gives the same summary, and the late reads of the
// current revision the same objects, when the store is fetched by block.
TEST_P(FetchOnDemandStore, ReadsAsWhenReadWhole) {
    const fs::path path = GetParam();
    const std::string whole = TestSupport::walkStore(*TestSupport::openStore(path)).text();
    FetchEveryFile fetching;
    auto stream = TestSupport::openStore(path);
    ASSERT_NE(stream->inPlace(), nullptr);
    ASSERT_NE(stream->inPlace()->fetcher, nullptr);
    EXPECT_EQ(TestSupport::walkStore(*stream).text(), whole);
}

INSTANTIATE_TEST_SUITE_P(Native, FetchOnDemandStore, ::testing::ValuesIn(TestSupport::nativeStores()),
                         TestSupport::FixtureTestName());

TEST(FetchOnDemand, DamagedStoresFailAlike) {
    size_t files = 0;
    for (const auto& path : TestSupport::fixturesWithExtension({".one", ".onetoc2"})) {
        if (path.generic_string().find("/fuzzed/") == std::string::npos) continue;
        SCOPED_TRACE(TestSupport::fixtureName(path));
        ++files;
        const auto whole = StoreReader().read(pathOf(path));
        FetchEveryFile fetching;
        const auto fetched = StoreReader().read(pathOf(path));
        EXPECT_EQ(failureText(fetched), failureText(whole));
        if (whole.intact() && fetched.intact()) {
            EXPECT_EQ(TestSupport::summarize(fetched).text(), TestSupport::summarize(whole).text());
        }
    }
    EXPECT_GT(files, 0u);
}

// A store whose later parts are lost while it is open reports them as
// damage when they are read; nothing is read from bytes it never held.
TEST(FetchOnDemand, AStoreCutShortWhileOpenFailsItsLaterReads) {
    TestSupport::TempDir dir;
    const fs::path path = TestSupport::copyInto(
        dir, TestSupport::fixture("onenote/interop-testsuites/history/cd1e1e01/OneWithFileData.one"));
    FetchEveryFile fetching;
    auto stream = TestSupport::openStore(path);
    fs::resize_file(path, 4096);
    EXPECT_THROW(TestSupport::walkStore(*stream), std::exception);
}

}  // namespace
