#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "shared/MS/utils/MemoryStream.h"

using Korvanth::Buffer;
using Korvanth::FileOpenMode;
using Korvanth::FileOpenModeRead;
using Korvanth::FileOpenModeWrite;
using Korvanth::SeekOrigin;
using Korvanth::SeekOriginBegin;
using Korvanth::SeekOriginCurrent;
using Korvanth::SeekOriginEnd;
using Korvanth::MSUTILS::MemoryStream;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes contentOf(MemoryStream& stream) {
    Bytes out;
    stream.ToArray(out);
    return out;
}

void expectError(const std::function<void()>& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "expected: " << message;
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), message);
    }
}

}  // namespace

TEST(MemoryStream, ReadRunsIntoTheEndAndSeekRecovers) {
    MemoryStream stream(Bytes{1, 2, 3}, FileOpenModeRead);
    EXPECT_EQ(stream.Length(), 3);
    Bytes v;
    EXPECT_EQ(stream.Read(v, 0, 5), 3);
    EXPECT_EQ(v, (Bytes{1, 2, 3}));
    EXPECT_EQ(stream.Position(), -1);
    EXPECT_EQ(stream.Length(), 3) << "the length does not depend on the read state";
    EXPECT_EQ(stream.Seek(0, SeekOriginBegin), 0);
    v.clear();
    EXPECT_EQ(stream.Read(v, 0, 2), 2);
    EXPECT_EQ(v, (Bytes{1, 2}));
    EXPECT_EQ(stream.Position(), 2);
}

TEST(MemoryStream, ReadPlacesBytesAtTheOffsetOrAppends) {
    struct Case {
        const char* name;
        Bytes before;
        int offset;
        int count;
        int read;
        Bytes after;
    };
    const Case cases[] = {
        {"offset beyond an empty vector appends", {}, 10, 2, 2, {1, 2}},
        {"overwrites inside", {9, 9, 9, 9}, 1, 2, 2, {9, 1, 2, 9}},
        {"overwrites then appends", {9, 9}, 1, 3, 3, {9, 1, 2, 3}},
        {"never shrinks", {9, 9, 9, 9, 9, 9, 9, 9}, 0, 8, 4, {1, 2, 3, 4, 9, 9, 9, 9}},
        {"zero count reads nothing", {9}, 0, 0, 0, {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream(Bytes{1, 2, 3, 4}, FileOpenModeRead);
        Bytes v = c.before;
        EXPECT_EQ(stream.Read(v, c.offset, c.count), c.read);
        EXPECT_EQ(v, c.after);
    }
}

TEST(MemoryStream, RefusesNegativeReadArgumentsWithoutReading) {
    MemoryStream stream(Bytes{1, 2, 3}, FileOpenModeRead);
    Bytes v{7};
    EXPECT_THROW(stream.Read(v, -1, 2), std::runtime_error);
    EXPECT_THROW(stream.Read(v, 0, -2), std::runtime_error);
    char raw[4];
    EXPECT_THROW(stream.ReadBytes(raw, -1), std::runtime_error);
    EXPECT_EQ(v, Bytes{7});
    EXPECT_EQ(stream.Position(), 0);
}

TEST(MemoryStream, RefusesToWriteBytesOutsideTheSource) {
    MemoryStream stream;
    const Bytes src{1, 2, 3};
    EXPECT_THROW(stream.Write(&src, 2, 2), std::runtime_error);
    EXPECT_THROW(stream.Write(&src, -1, 1), std::runtime_error);
    EXPECT_THROW(stream.Write(nullptr, 0, 1), std::runtime_error);
    stream.Write(nullptr, 0, 0);
    stream.Write(&src, 1, 2);
    EXPECT_EQ(contentOf(stream), (Bytes{2, 3}));
}

TEST(MemoryStream, PositionFollowsTheMode) {
    struct Case {
        const char* name;
        FileOpenMode mode;
        long long position;
    };
    // Read side at 1, write side at 3 after one byte read from "abc" built
    // from a vector (write position at its end).
    const Case cases[] = {
        {"read", FileOpenModeRead, 1},
        {"write", FileOpenModeWrite, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream(Bytes{'a', 'b', 'c'}, c.mode);
        stream.ReadByte();
        EXPECT_EQ(stream.Position(), c.position);
    }
    MemoryStream both(Bytes{1}, static_cast<FileOpenMode>(0x18));
    expectError([&] { both.Position(); }, "MemoryStream: unknown file open mode: 24");
    expectError([&] { both.Seek(0, SeekOriginBegin); }, "MemoryStream: unknown file open mode: 24");
}

TEST(MemoryStream, ConstructorsPlaceTheWritePosition) {
    MemoryStream empty;
    EXPECT_EQ(empty.mode(), FileOpenModeWrite);
    EXPECT_EQ(empty.Length(), 0);

    MemoryStream fromVector(Bytes{1, 2, 3}, FileOpenModeWrite);
    fromVector.WriteByte(4);
    EXPECT_EQ(contentOf(fromVector), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(fromVector.ReadByte(), 1) << "writing does not move the read position";

    MemoryStream fromBuffer(Buffer("\x01\x02\x03", 3), FileOpenModeWrite);
    fromBuffer.WriteByte(9);
    EXPECT_EQ(contentOf(fromBuffer), (Bytes{9, 2, 3}));
    EXPECT_EQ(fromBuffer.buffer(), Buffer("\x09\x02\x03", 3));
}

TEST(MemoryStream, ExpandGrowsAndTakesThePresentLengthAsDone) {
    MemoryStream stream(Bytes{1, 2, 3}, FileOpenModeWrite);
    EXPECT_EQ(stream.Expand(10), 10u);
    EXPECT_EQ(contentOf(stream), (Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(stream.Position(), 10);
    EXPECT_EQ(stream.Expand(10), 10u);
    EXPECT_EQ(stream.Length(), 10);
    expectError([&] { stream.Expand(3); }, "Error occured. Please restart the app to avoid data loss.");
    EXPECT_EQ(stream.Length(), 10);
}

TEST(MemoryStream, SeekMovesBothSidesForKnownOrigins) {
    struct Case {
        const char* name;
        long long offset;
        SeekOrigin origin;
        long long read;   // read position after the seek
        long long write;  // write position after the seek
    };
    // Start: read side at 2, write side at 6 (the end of the six bytes).
    const Case cases[] = {
        {"begin", 4, SeekOriginBegin, 4, 4},
        {"end", -2, SeekOriginEnd, 4, 4},
        {"current, back", -1, SeekOriginCurrent, 1, 5},
        // The write side cannot pass the end; reading goes on regardless.
        {"current, forward", 1, SeekOriginCurrent, 3, 6},
        {"unknown origin", 4, static_cast<SeekOrigin>(7), 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream(Bytes{0, 1, 2, 3, 4, 5}, FileOpenModeRead);
        stream.ReadByte();
        stream.ReadByte();
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.read);
        EXPECT_EQ(stream.ostream()->tellp(), std::streampos(c.write));
        EXPECT_EQ(stream.ReadByte(), static_cast<unsigned char>(c.read));
    }
}

TEST(MemoryStream, SeekInWriteModeReportsTheWriteSide) {
    MemoryStream stream;
    const Bytes src{1, 2, 3, 4};
    stream.Write(&src, 0, 4);
    EXPECT_EQ(stream.Seek(1, SeekOriginBegin), 1);
    stream.WriteByte(9);
    EXPECT_EQ(contentOf(stream), (Bytes{1, 9, 3, 4}));
    // Past the end of the data the write side cannot go.
    EXPECT_EQ(stream.Seek(10, SeekOriginCurrent), -1);
}

TEST(MemoryStream, SeekAfterRunningIntoTheEnd) {
    struct Case {
        const char* name;
        long long offset;
        SeekOrigin origin;
        long long position;
    };
    const Case cases[] = {
        {"begin", 1, SeekOriginBegin, 1},
        // The read side stands at the end of the data.
        {"current counts from the end", -2, SeekOriginCurrent, 2},
        {"end", -1, SeekOriginEnd, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream(Bytes{1, 2, 3, 4}, FileOpenModeRead);
        Bytes v;
        stream.Read(v, 0, 10);
        ASSERT_EQ(stream.Position(), -1);
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.position);
    }
}

TEST(MemoryStream, CopyToCopiesFromTheReadPosition) {
    MemoryStream source(Bytes{1, 2, 3, 4, 5, 6, 7}, FileOpenModeRead);
    source.ReadByte();
    MemoryStream target;
    source.CopyTo(target, 2);
    EXPECT_EQ(contentOf(target), (Bytes{2, 3, 4, 5, 6, 7}));

    MemoryStream whole(Bytes(70000, 0xAB), FileOpenModeRead);
    MemoryStream target2;
    whole.CopyTo(target2);
    EXPECT_EQ(contentOf(target2), Bytes(70000, 0xAB));

    EXPECT_THROW(source.CopyTo(target, 0), std::runtime_error);
}

TEST(MemoryStream, ToArrayAndGetBufferIgnoreThePositions) {
    MemoryStream stream(Bytes{1, 2, 3}, FileOpenModeRead);
    stream.ReadByte();
    Bytes out{9, 9, 9, 9, 9};
    stream.ToArray(out);
    EXPECT_EQ(out, (Bytes{1, 2, 3}));

    struct Case {
        size_t length;
        size_t capacity;
    };
    for (const Case c : {Case{3, 256}, Case{256, 256}, Case{257, 512}, Case{1000, 1024}}) {
        MemoryStream sized(Bytes(c.length, 1), FileOpenModeRead);
        Bytes buffer;
        sized.GetBuffer(buffer);
        EXPECT_EQ(buffer.size(), c.length);
        EXPECT_GE(buffer.capacity(), c.capacity);
    }
}

TEST(MemoryStream, StandardStreamsShareThePositions) {
    MemoryStream stream(Bytes{1, 2, 3, 4}, FileOpenModeRead);
    auto in = stream.istream();
    EXPECT_EQ(in->get(), 1);
    EXPECT_EQ(stream.Position(), 1);
    auto out = stream.ostream();
    out->put(5);
    Bytes content = contentOf(stream);
    EXPECT_EQ(content, (Bytes{1, 2, 3, 4, 5}));
}
