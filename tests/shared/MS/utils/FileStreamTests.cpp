#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "shared/MS/utils/FileStream.h"
#include "shared/MS/utils/MemoryStream.h"

using Korvanth::FileOpenMode;
using Korvanth::SeekOrigin;
using Korvanth::SeekOriginBegin;
using Korvanth::SeekOriginCurrent;
using Korvanth::SeekOriginEnd;
using Korvanth::String;
using Korvanth::MSUTILS::FileStream;
using Korvanth::MSUTILS::MemoryStream;

namespace {

using Bytes = std::vector<unsigned char>;

const char* const kNotOpened = "Unable to read beyond the stream is not opened.";
const char* const kBeyondEnd = "Unable to read beyond the end of the stream.";

String pathOf(const std::filesystem::path& path) {
    return String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(path.string()));
}

Bytes counting(size_t count) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(i % 251);
    return bytes;
}

void expectError(const std::function<void()>& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "expected: " << message;
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), message);
    }
}

FileOpenMode mode(unsigned bits) {
    return static_cast<FileOpenMode>(bits);
}

// Records the blocks written to it and whether it was flushed.
class RecordingStream : public MemoryStream {
public:
    void Write(const std::vector<unsigned char>* src, int offset, int count) override {
        blocks.push_back(count);
        MemoryStream::Write(src, offset, count);
    }
    void Flush() override { ++flushes; }
    std::vector<int> blocks;
    int flushes = 0;
};

}  // namespace

TEST(FileStream, OpenReportsAFileThatCannotBeOpened) {
    TestSupport::TempDir dir;
    const std::string missing = (dir / "missing.one").string();
    FileStream stream(pathOf(dir / "missing.one"), Korvanth::FileOpenModeRead);
    expectError([&] { stream.Open(); }, "Unable to open file at path " + missing);
    EXPECT_FALSE(stream.Opened());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.one")) << "reading never makes a file";

    // Inside the vault only the part from the vault folder on is shown.
    std::filesystem::create_directory(dir / "Vaultmere");
    FileStream vault;
    expectError(
        [&] { vault.Open(pathOf(dir / "Vaultmere" / "Notes" / "a.one"), Korvanth::FileOpenModeRead); },
        "Unable to open file at path /Vaultmere/Notes/a.one");

    // Writing into a folder that does not exist fails the same way.
    FileStream nowhere(pathOf(dir / "no" / "such.one"), Korvanth::FileOpenModeWrite);
    expectError([&] { nowhere.Open(); }, "Unable to open file at path " + (dir / "no" / "such.one").string());
}

TEST(FileStream, OpenModesMakeKeepOrEmptyTheFile) {
    struct Case {
        const char* name;
        unsigned mode;
        bool exists;          // a file with "hello" is there before
        std::string after;    // content right after opening
        FileOpenMode stored;  // mode after normalisation
    };
    const Case cases[] = {
        {"read existing", 0x08, true, "hello", mode(0x08)},
        {"write makes a missing file", 0x10, false, "", mode(0x18)},
        {"write keeps an existing file", 0x10, true, "hello", mode(0x18)},
        {"read-write makes a missing file", 0x18, false, "", mode(0x18)},
        {"truncate empties", 0x20, true, "", mode(0x38)},
        {"append keeps", 0x01, true, "hello", mode(0x19)},
        {"create empties an existing file", 0x418, true, "", mode(0x418)},
        {"create makes a missing file", 0x418, false, "", mode(0x418)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const auto path = dir / "file.bin";
        if (c.exists) TestSupport::writeFile(path, Bytes{'h', 'e', 'l', 'l', 'o'});
        FileStream stream(pathOf(path), mode(c.mode));
        EXPECT_EQ(stream.mode(), c.stored);
        stream.Open();
        EXPECT_TRUE(stream.Opened());
        ASSERT_TRUE(std::filesystem::exists(path));
        const auto bytes = TestSupport::readFile(path);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.after);
        EXPECT_EQ(stream.Length(), static_cast<long long>(c.after.size()));
    }
}

TEST(FileStream, ReadsAWholeFileAndRefusesAfterRunningIntoItsEnd) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "ten", counting(10));
    FileStream stream(pathOf(dir / "ten"), Korvanth::FileOpenModeRead);
    stream.Open();
    Bytes v;
    EXPECT_EQ(stream.Read(v, 0, 20), 10);
    EXPECT_EQ(v, counting(10));
    // The short read left the stream at its end and failed.
    expectError([&] { stream.Position(); }, kNotOpened);
    expectError([&] { stream.ReadByte(); }, kNotOpened);
    EXPECT_THROW(stream.Expand(20), std::runtime_error);
}

TEST(FileStream, RefusesToReadBeyondTheEnd) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "ten", counting(10));
    FileStream stream(pathOf(dir / "ten"), Korvanth::FileOpenModeRead);
    stream.Open();
    EXPECT_EQ(stream.Seek(11, SeekOriginBegin), 11);
    expectError([&] { stream.ReadByte(); }, kBeyondEnd);
    Bytes v;
    expectError([&] { stream.Read(v, 0, 1); }, kBeyondEnd);
    // At the end itself the check passes.
    stream.Seek(10, SeekOriginBegin);
    EXPECT_EQ(stream.Read(v, 0, 0), 0);
}

TEST(FileStream, RefusesNegativeReadArgumentsCleanly) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "ten", counting(10));
    FileStream stream(pathOf(dir / "ten"), Korvanth::FileOpenModeRead);
    stream.Open();
    Bytes v;
    EXPECT_THROW(stream.Read(v, -1, 4), std::runtime_error);
    EXPECT_THROW(stream.Read(v, 0, -4), std::runtime_error);
    char raw[4];
    EXPECT_THROW(stream.ReadBytes(raw, -4), std::runtime_error);
    EXPECT_TRUE(stream.Opened());
    EXPECT_EQ(stream.Position(), 0);
}

TEST(FileStream, WriteDropsTheCachedLength) {
    TestSupport::TempDir dir;
    FileStream stream(pathOf(dir / "grow"), Korvanth::FileOpenModeWrite);
    stream.Open();
    const Bytes four{1, 2, 3, 4};
    stream.Write(&four, 0, 4);
    stream.Seek(0, SeekOriginBegin);
    EXPECT_EQ(stream.ReadByte(), 1);  // the length (4) is now cached
    stream.Seek(0, SeekOriginEnd);
    stream.Write(&four, 0, 4);
    stream.WriteByte(5);
    EXPECT_EQ(stream.Position(), 9);
    stream.Seek(8, SeekOriginBegin);
    EXPECT_EQ(stream.ReadByte(), 5);
    stream.Close();
    EXPECT_EQ(TestSupport::readFile(dir / "grow"), (Bytes{1, 2, 3, 4, 1, 2, 3, 4, 5}));
}

TEST(FileStream, ExpandGrowsTheFileAndTakesThePresentLengthAsDone) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "f", counting(3));
    FileStream stream(pathOf(dir / "f"), Korvanth::FileOpenModeWrite);
    stream.Open();
    Bytes v;
    stream.Read(v, 0, 1);  // caches the length 3
    EXPECT_EQ(stream.Expand(8), 8u);
    EXPECT_EQ(stream.Expand(8), 8u);
    expectError([&] { stream.Expand(4); }, "Error occured. Please restart the app to avoid data loss.");
    // The grown bytes can be read: the cached length was dropped.
    stream.Seek(7, SeekOriginBegin);
    EXPECT_EQ(stream.ReadByte(), 0);
    stream.Close();
    EXPECT_EQ(TestSupport::readFile(dir / "f"), (Bytes{0, 1, 2, 0, 0, 0, 0, 0}));
}

TEST(FileStream, SeekMovesTheSharedPositionOnce) {
    struct Case {
        const char* name;
        long long offset;
        SeekOrigin origin;
        long long position;
    };
    // Every seek starts at position 4 of a 10-byte file.
    const Case cases[] = {
        {"begin", 2, SeekOriginBegin, 2},
        {"current", 3, SeekOriginCurrent, 7},
        {"end", -1, SeekOriginEnd, 9},
        {"unknown origin", 4, static_cast<SeekOrigin>(7), 4},
    };
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "ten", counting(10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileStream stream(pathOf(dir / "ten"), Korvanth::FileOpenModeRead);
        stream.Open();
        stream.Seek(4, SeekOriginBegin);
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.position);
        EXPECT_EQ(stream.ReadByte(), static_cast<unsigned char>(c.position));
    }
}

TEST(FileStream, CopyToCopiesEverythingInBlocksAndFlushes) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "big", counting(65536));
    FileStream stream(pathOf(dir / "big"), Korvanth::FileOpenModeRead);
    stream.Open();
    stream.Seek(100, SeekOriginBegin);
    RecordingStream target;
    stream.CopyTo(target);
    EXPECT_EQ(target.blocks, (std::vector<int>{32768, 32768, 0}));
    EXPECT_EQ(target.flushes, 1);
    Bytes copied;
    target.ToArray(copied);
    EXPECT_EQ(copied, counting(65536));

    RecordingStream odd;
    stream.CopyTo(odd, 30000);
    EXPECT_EQ(odd.blocks, (std::vector<int>{30000, 30000, 5536}));
    EXPECT_THROW(stream.CopyTo(odd, 0), std::runtime_error);
}

TEST(FileStream, WorksOnAHandedInStream) {
    auto memory = std::make_shared<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
    *memory << "abcdef";
    FileStream stream(memory);
    EXPECT_EQ(stream.mode(), mode(0x18));
    EXPECT_TRUE(stream.Opened());
    EXPECT_EQ(stream.Length(), 6);
    Bytes v;
    EXPECT_EQ(stream.Read(v, 0, 2), 2);
    // Reading moved the write side to the new read position.
    stream.WriteByte('X');
    EXPECT_EQ(memory->str(), "abXdef");
    const Bytes two{'Y', 'Z'};
    stream.Write(&two, 0, 2);
    // Writing moved the read side along.
    EXPECT_EQ(stream.ReadByte(), 'f');
    stream.Close();
    EXPECT_TRUE(stream.Opened()) << "closing leaves a handed-in stream alone";
    EXPECT_EQ(stream.istream(), memory);
}

TEST(FileStream, ANeverOpenedStreamRefusesEveryOperation) {
    FileStream stream;
    Bytes v;
    char raw[1];
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"Position", [&] { stream.Position(); }},
        {"Length", [&] { stream.Length(); }},
        {"Seek", [&] { stream.Seek(0, SeekOriginBegin); }},
        {"ReadByte", [&] { stream.ReadByte(); }},
        {"ReadBytes", [&] { stream.ReadBytes(raw, 1); }},
        {"Read", [&] { stream.Read(v, 0, 1); }},
        {"WriteByte", [&] { stream.WriteByte(1); }},
        {"Write", [&] { stream.Write(&v, 0, 0); }},
        {"Flush", [&] { stream.Flush(); }},
        {"Expand", [&] { stream.Expand(1); }},
        {"istream", [&] { stream.istream(); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        expectError(operation, kNotOpened);
    }
    EXPECT_FALSE(stream.Opened());
    stream.Close();
}

TEST(FileStream, IsOpenedOnlyOnce) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "a", counting(4));
    FileStream stream(pathOf(dir / "a"), Korvanth::FileOpenModeRead);
    stream.Open();
    stream.Close();
    stream.Open();
    // The attached stream is over the closed file: nothing can be read, and
    // the failed attempt leaves the stream refusing.
    Bytes v;
    EXPECT_EQ(stream.Read(v, 0, 4), 0);
    EXPECT_TRUE(v.empty());
    expectError([&] { stream.Position(); }, kNotOpened);
}

TEST(FileStream, ReadsARealSectionFile) {
    const auto path = TestSupport::fixture("onenote/apache-tika/testOneNote1.one");
    FileStream stream(pathOf(path), Korvanth::FileOpenModeRead);
    stream.Open();
    EXPECT_EQ(stream.Length(), static_cast<long long>(std::filesystem::file_size(path)));
    Bytes header;
    ASSERT_EQ(stream.Read(header, 0, 16), 16);
    // The section file type GUID {7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}.
    const Bytes expected{0xe4, 0x52, 0x5c, 0x7b, 0x8c, 0xd8, 0xa7, 0x4d,
                         0xae, 0xb1, 0x53, 0x78, 0xd0, 0x29, 0x96, 0xd3};
    EXPECT_EQ(header, expected);
    EXPECT_EQ(stream.Position(), 16);
}

// A file opened for reading only is held in memory: its bytes are handed out
// in place, and every operation behaves as on the buffered file.
TEST(FileStream, AFileOpenedForReadingIsReadInPlace) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "ten", counting(10));
    FileStream reading(pathOf(dir / "ten"), Korvanth::FileOpenModeRead);
    reading.Open();
    Korvanth::InPlaceBytes* bytes = reading.inPlace();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(Bytes(bytes->data, bytes->data + bytes->size), counting(10));
    bytes->position = 7;
    EXPECT_EQ(reading.Position(), 7) << "moving the position in place moves the stream";
    EXPECT_EQ(reading.ReadByte(), 7);

    // A stream that writes keeps going through its buffer.
    FileStream writing(pathOf(dir / "ten"), Korvanth::FileOpenModeWrite);
    writing.Open();
    EXPECT_EQ(writing.inPlace(), nullptr);
}

TEST(FileStream, ReadsBytesInMemoryWithoutCopyingThem) {
    const Bytes ten = counting(10);
    FileStream stream;
    stream.OpenBytes(ten.data(), ten.size(), nullptr);
    EXPECT_EQ(stream.mode(), mode(0x08));
    EXPECT_TRUE(stream.Opened());
    ASSERT_NE(stream.inPlace(), nullptr);
    EXPECT_EQ(stream.inPlace()->data, ten.data());
    EXPECT_EQ(stream.Length(), 10);
    EXPECT_EQ(stream.Seek(-3, SeekOriginEnd), 7);
    EXPECT_EQ(stream.ReadByte(), 7);
    char two[2];
    stream.ReadBytes(two, 2);
    EXPECT_EQ(two[1], 9);
    // A seek past the end is allowed; reading there is refused, as on a file.
    EXPECT_EQ(stream.Seek(11, SeekOriginBegin), 11);
    expectError([&] { stream.ReadByte(); }, kBeyondEnd);
    // The standard stream over the bytes starts where the stream stands.
    stream.Seek(4, SeekOriginBegin);
    auto in = stream.istream();
    EXPECT_EQ(in->get(), 4);
    // A short read fails the stream, as it fails a file's.
    Bytes v;
    EXPECT_EQ(stream.Read(v, 0, 20), 6);
    EXPECT_EQ(v, Bytes(ten.begin() + 4, ten.end()));
    expectError([&] { stream.Position(); }, kNotOpened);
    EXPECT_EQ(stream.inPlace(), nullptr);
}

TEST(FileStream, BytesInMemoryAreNeverWritten) {
    const Bytes ten = counting(10);
    const std::vector<std::pair<const char*, std::function<void(FileStream&)>>> writes = {
        {"WriteByte", [](FileStream& s) { s.WriteByte(1); }},
        {"Write",
         [](FileStream& s) {
             const Bytes one{1};
             s.Write(&one, 0, 1);
         }},
        {"Expand", [](FileStream& s) { EXPECT_EQ(s.Expand(20), ~0ull); }},
        {"negative seek", [](FileStream& s) { EXPECT_EQ(s.Seek(-1, SeekOriginBegin), -1); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        FileStream stream;
        stream.OpenBytes(ten.data(), ten.size(), nullptr);
        write(stream);
        EXPECT_FALSE(stream.Opened());
        expectError([&] { stream.ReadByte(); }, kNotOpened);
    }
    EXPECT_EQ(ten, counting(10));
    // The owner given keeps the bytes alive as long as the stream reads them.
    auto owned = std::make_shared<Bytes>(counting(5));
    FileStream stream;
    stream.OpenBytes(owned->data(), owned->size(), owned);
    std::weak_ptr<Bytes> watch = owned;
    owned.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(stream.ReadByte(), 0);
}
