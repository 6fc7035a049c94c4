// File data store objects: their layout on disk, the checks of the reader,
// encrypted data, and the picture data of 2007-layout picture blocks.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "EmbeddedFilesSupport.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileDataNodes.h"
#include "shared/MS/ONESTORE/Utils/FileDataStoreObject.h"
#include "shared/MS/ONESTORE/Utils/SecurityContext.h"
#include "shared/utils/DeviceStream.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using EmbeddedFiles::memoryStore;
using EmbeddedFiles::pattern;
using EmbeddedFiles::readAll;

std::string bytesAt(StreamOS& store, uint64_t position, size_t count) {
    std::vector<unsigned char> bytes;
    store.Seek(static_cast<long long>(position), SeekOriginBegin);
    store.Read(bytes, 0, static_cast<int>(count));
    return std::string(bytes.begin(), bytes.end());
}

void putBytesAt(StreamOS& store, uint64_t position, const std::string& bytes) {
    const std::vector<unsigned char> data(bytes.begin(), bytes.end());
    store.Seek(static_cast<long long>(position), SeekOriginBegin);
    store.Write(&data, 0, static_cast<int>(data.size()));
}

std::string le64(uint64_t value) {
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

std::string stored(const UUID& guid) {
    return guid.toBuffer();
}

// An object written at the start of a fresh block of `store`; the block's
// size is the object's.
std::shared_ptr<FileNodeChunkReference> writeObject(StreamOS& store, const std::string& data) {
    std::shared_ptr<FileNodeChunkReference> block = store.GetNextEmptyChunk();
    std::istringstream in(data);
    block->SetSize(FileDataStoreObject().Write(block, in, store));
    return block;
}

struct LayoutCase {
    size_t length;
    uint64_t objectSize;
};

class FileDataStoreObjectLayout : public testing::TestWithParam<LayoutCase> {};

// Like the objects OneNote writes, the data is padded so that the footer
// ends the object at a multiple of 8 bytes.
TEST_P(FileDataStoreObjectLayout, WritesFramedPaddedDataAndReadsItBack) {
    const LayoutCase c = GetParam();
    auto store = memoryStore();
    const std::string data = pattern(c.length);
    std::shared_ptr<FileNodeChunkReference> block = store->GetNextEmptyChunk();
    // The caller's stream has been read already: the whole of it is stored.
    std::istringstream in(data);
    readAll(in);

    FileDataStoreObject object;
    const uint64_t size = object.Write(block, in, *store);
    EXPECT_EQ(size, c.objectSize);
    EXPECT_EQ(object.GetDataLength(), c.length);

    const uint64_t start = block->GetPosition();
    EXPECT_EQ(bytesAt(*store, start, 16), stored(FileDataStoreObject::GuidHeader));
    EXPECT_EQ(bytesAt(*store, start + 16, 8), le64(c.length));
    EXPECT_EQ(bytesAt(*store, start + 24, 12), std::string(12, '\0'));
    EXPECT_EQ(bytesAt(*store, start + 36, c.length), data);
    EXPECT_EQ(bytesAt(*store, start + 36 + c.length, size - 52 - c.length),
              std::string(size - 52 - c.length, '\0'));
    EXPECT_EQ(bytesAt(*store, start + size - 16, 16), stored(FileDataStoreObject::GuidFooter));

    block->SetSize(size);
    FileDataStoreObject reader;
    std::shared_ptr<std::istream> back = reader.Read(block, *store);
    ASSERT_TRUE(back);
    EXPECT_EQ(readAll(*back), data);
    EXPECT_EQ(reader.GetDataLength(), c.length);
}

INSTANTIATE_TEST_SUITE_P(Lengths, FileDataStoreObjectLayout,
                         testing::Values(LayoutCase{0, 56}, LayoutCase{1, 56}, LayoutCase{4, 56},
                                         LayoutCase{10, 64}, LayoutCase{12, 64}, LayoutCase{300, 352},
                                         LayoutCase{4100, 4152}));

TEST(FileDataStoreObject, ObjectLargerThanItsFirstBlockGrowsTheFileAndKeepsWhatFollows) {
    auto store = memoryStore();
    const std::string data = pattern(5000, 3);
    std::shared_ptr<FileNodeChunkReference> block = writeObject(*store, data);
    EXPECT_EQ(store->Length(), static_cast<long long>(block->GetPosition() + block->GetSize()));
    // The next block starts after the object.
    std::shared_ptr<FileNodeChunkReference> next = writeObject(*store, "next");
    EXPECT_GE(next->GetPosition(), block->GetPosition() + block->GetSize());
    EXPECT_EQ(readAll(*FileDataStoreObject().Read(block, *store)), data);
    EXPECT_EQ(readAll(*FileDataStoreObject().Read(next, *store)), "next");
}

struct DamageCase {
    const char* name;
    // Changes the store or the block after a 10-byte object was written.
    void (*damage)(StreamOS& store, FileNodeChunkReference& block);
    const char* message;
};

class FileDataStoreObjectDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(FileDataStoreObjectDamage, IsRefusedBeforeAnyDataIsReturned) {
    auto store = memoryStore();
    std::shared_ptr<FileNodeChunkReference> block = writeObject(*store, pattern(10));
    GetParam().damage(*store, *block);
    try {
        FileDataStoreObject().Read(block, *store);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileDataStoreObjectDamage,
    testing::Values(
        DamageCase{"WrongHeader",
                   [](StreamOS& s, FileNodeChunkReference& b) { putBytesAt(s, b.GetPosition() + 3, "x"); },
                   "FileDataStoreObject.guidHeader must be {BDE316E7-2665-4511-A4C4-8D4D0B7A9EAC}"},
        DamageCase{"WrongFooter",
                   [](StreamOS& s, FileNodeChunkReference& b) {
                       putBytesAt(s, b.GetPosition() + b.GetSize() - 1, "x");
                   },
                   "FileDataStoreObject.guidFooter must be {71FBA722-0F79-4A0B-BB13-899256426B24}"},
        // The footer is taken from the end of the block as the reference
        // sizes it.
        DamageCase{"BlockSizedPastTheFooter",
                   [](StreamOS&, FileNodeChunkReference& b) { b.SetSize(b.GetSize() + 8); },
                   "FileDataStoreObject.guidFooter must be {71FBA722-0F79-4A0B-BB13-899256426B24}"},
        DamageCase{
            "LengthBeyondTheBlock",
            [](StreamOS& s, FileNodeChunkReference& b) { putBytesAt(s, b.GetPosition() + 16, le64(13)); },
            "FileDataStoreObject.cbLength exceeds its block"},
        DamageCase{
            "HugeLength",
            [](StreamOS& s, FileNodeChunkReference& b) { putBytesAt(s, b.GetPosition() + 16, le64(~0ull)); },
            "FileDataStoreObject.cbLength exceeds its block"},
        DamageCase{"BlockPastTheEndOfTheFile",
                   [](StreamOS& s, FileNodeChunkReference& b) {
                       b.SetSize(static_cast<uint64_t>(s.Length()) - b.GetPosition() + 1);
                   },
                   "FileDataStoreObject lies outside the file"},
        DamageCase{"BlockPositionPastTheEnd",
                   [](StreamOS&, FileNodeChunkReference& b) { b.SetPosition(~0ull - 8); },
                   "FileDataStoreObject lies outside the file"},
        DamageCase{"BlockShorterThanItsFrame", [](StreamOS&, FileNodeChunkReference& b) { b.SetSize(51); },
                   "FileDataStoreObject is shorter than its frame"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(FileDataStoreObject, ProtectedStoreKeepsTheEncryptedFormWhoseLengthCountsEncryptedBytes) {
    auto store = memoryStore();
    auto context = EmbeddedFiles::quickContext();
    store->setSecurityContext(context);
    const std::string data = pattern(10);
    std::shared_ptr<FileNodeChunkReference> block = writeObject(*store, data);

    // 8 bytes of length and the data, padded to the 16-byte cipher block.
    EXPECT_EQ(bytesAt(*store, block->GetPosition() + 16, 8), le64(32));
    EXPECT_EQ(block->GetSize(), 36u + 32u + 4u + 16u);
    const std::string raw = readAll(*FileDataStoreObject().Read(block, *store));
    ASSERT_EQ(raw.size(), 32u);
    EXPECT_EQ(raw.find(data), std::string::npos);

    DeviceStream<ByteStreamDecryptedSource> plain(FileDataStoreObject().Read(block, *store), context);
    EXPECT_EQ(readAll(plain), data);
}

TEST(FileDataStoreObjectReferenceFND, WriteFileReferencesTheObjectAtTheEndAndKeepsThePosition) {
    auto store = memoryStore();
    store->GetNextEmptyChunk(100);
    store->Seek(40, SeekOriginBegin);
    FileDataStoreObjectReferenceFND node;
    std::istringstream in(pattern(10));
    node.WriteFile(in, *store);

    EXPECT_EQ(store->Position(), 40);
    ASSERT_TRUE(node.GetFndChunkRef());
    EXPECT_EQ(node.GetFndChunkRef()->GetPosition(), 100u);
    EXPECT_EQ(node.GetFndChunkRef()->GetSize(), 64u);
    EXPECT_EQ(readAll(*node.ReadFile(*store)), pattern(10));
}

struct PictureCase {
    uint64_t size;
    uint64_t dataLength;
};

class FileDataStoreObject2007Read : public testing::TestWithParam<PictureCase> {};

// A picture's data is its block without the first 37 and the last 7 bytes;
// a block too short for that holds no data.
TEST_P(FileDataStoreObject2007Read, GivesTheBlockWithoutItsFrame) {
    auto store = memoryStore();
    const std::string block = pattern(200, 5);
    putBytesAt(*store, 0, block);
    auto reference = std::make_shared<FileNodeChunkReference>(16, GetParam().size);
    FileDataStoreObject2007 picture;
    const std::string data = readAll(*picture.Read(reference, *store));
    EXPECT_EQ(data, block.substr(16 + 37, GetParam().dataLength));
    EXPECT_EQ(picture.GetDataLength(), GetParam().dataLength);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileDataStoreObject2007Read,
                         testing::Values(PictureCase{100, 56}, PictureCase{45, 1}, PictureCase{44, 0},
                                         PictureCase{20, 0}, PictureCase{0, 0}));

TEST(FileDataStoreObject2007, BlockOutsideTheFileIsRefused) {
    auto store = memoryStore();
    putBytesAt(*store, 0, pattern(100));
    EXPECT_THROW(FileDataStoreObject2007().Read(std::make_shared<FileNodeChunkReference>(50, 51), *store),
                 std::runtime_error);
}

}  // namespace
