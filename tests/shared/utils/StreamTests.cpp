// The little-endian writers, the helpers on standard streams, the fragment
// source and the device stream over it.

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/MS/utils/MemoryStream.h"
#include "shared/utils/DeviceStream.h"
#include "shared/utils/Stream.h"

using Korvanth::ByteStreamFragmentSource;
using Korvanth::DeviceStream;
using Korvanth::DeviceStreamBuf;
using Korvanth::MSUTILS::MemoryStream;

namespace {

using Bytes = std::vector<unsigned char>;

std::string counting(size_t count) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

Bytes bytesOf(MemoryStream& stream) {
    Bytes out;
    stream.ToArray(out);
    return out;
}

const char* const kExpandError = "Error occured. Please restart the app to avoid data loss.";

}  // namespace

TEST(LittleEndianWriters, WriteLowestByteFirstAtThePosition) {
    struct Case {
        const char* name;
        void (*write)(MemoryStream&);
        Bytes expected;
    };
    const Case cases[] = {
        {"16-bit 258", [](MemoryStream& s) { Korvanth::writeUInt16LE(s, 258); }, {0x02, 0x01}},
        {"32-bit 258", [](MemoryStream& s) { Korvanth::writeUInt32LE(s, 258); }, {0x02, 0x01, 0x00, 0x00}},
        {"64-bit 258",
         [](MemoryStream& s) { Korvanth::writeUInt64LE(s, 258); },
         {0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"16-bit max", [](MemoryStream& s) { Korvanth::writeUInt16LE(s, 0xFFFF); }, {0xFF, 0xFF}},
        {"32-bit order",
         [](MemoryStream& s) { Korvanth::writeUInt32LE(s, 0x11223344u); },
         {0x44, 0x33, 0x22, 0x11}},
        {"64-bit order",
         [](MemoryStream& s) { Korvanth::writeUInt64LE(s, 0x0102030405060708ull); },
         {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream;
        c.write(stream);
        EXPECT_EQ(bytesOf(stream), c.expected);
        EXPECT_EQ(stream.Position(), static_cast<long long>(c.expected.size()));
    }
}

TEST(LittleEndianWriters, FollowEachOtherAtTheWritePosition) {
    MemoryStream stream;
    Korvanth::writeUInt16LE(stream, 0x0A0B);
    Korvanth::writeUInt32LE(stream, 0x01020304);
    EXPECT_EQ(bytesOf(stream), (Bytes{0x0B, 0x0A, 0x04, 0x03, 0x02, 0x01}));
}

TEST(StreamExpand, GrowsWithZeroBytesAndTakesThePresentLengthAsDone) {
    struct Case {
        const char* name;
        unsigned long long size;
        unsigned long long result;
        std::string content;
    };
    const Case cases[] = {
        {"grows", 10, 10, std::string("abc") + std::string(7, '\0')},
        // Asking for the length the stream already has changes nothing.
        {"present length", 3, 3, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::stringstream stream("abc", std::ios::in | std::ios::out | std::ios::binary);
        EXPECT_EQ(Korvanth::stream_expand(stream, c.size), c.result);
        EXPECT_EQ(stream.str(), c.content);
        EXPECT_TRUE(stream.good());
    }
}

TEST(StreamExpand, RefusesToShrinkOrToWorkOnABadStream) {
    std::stringstream shorter("abcdef", std::ios::in | std::ios::out | std::ios::binary);
    try {
        Korvanth::stream_expand(shorter, 2);
        FAIL() << "shrinking must throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), kExpandError);
    }
    EXPECT_EQ(shorter.str(), "abcdef");

    std::stringstream failed("abc", std::ios::in | std::ios::out | std::ios::binary);
    failed.setstate(std::ios::failbit);
    // Even the present length is refused: a failed stream has no length.
    EXPECT_THROW(Korvanth::stream_expand(failed, 3), std::runtime_error);
    EXPECT_THROW(Korvanth::stream_expand(failed, 10), std::runtime_error);
}

TEST(StreamSize, MeasuresAndLeavesTheStreamAtItsBeginning) {
    std::istringstream in(counting(40));
    in.seekg(5);
    EXPECT_EQ(Korvanth::size(in), std::streampos(40));
    EXPECT_EQ(in.tellg(), std::streampos(0));
}

TEST(StreamCopy, CopiesFromTheReadPositionAndMovesItOn) {
    struct Case {
        const char* name;
        long count;  // negative: copy everything
        std::string copied;
        std::streamoff positionAfter;  // -1: the source ran into its end
    };
    const std::string source = counting(10000);
    const Case cases[] = {
        {"count", 5000, source.substr(100, 5000), 5100},
        {"count past the end", 20000, source.substr(100), -1},
        {"everything", -1, source.substr(100), 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(source);
        in.seekg(100);
        std::ostringstream out;
        if (c.count < 0)
            Korvanth::copy(in, out);
        else
            Korvanth::copy(in, out, c.count);
        EXPECT_EQ(out.str(), c.copied);
        EXPECT_TRUE(out.good());
        if (c.positionAfter >= 0) {
            EXPECT_EQ(in.tellg(), std::streampos(c.positionAfter));
        }
    }
}

TEST(StreamCopy, SharedPointerFormsCopyTheSame) {
    auto in = std::make_shared<std::istringstream>(counting(300));
    auto out = std::make_shared<std::ostringstream>();
    Korvanth::copy(in, out, 120);
    EXPECT_EQ(out->str(), counting(120));
    Korvanth::copy(in, out);
    EXPECT_EQ(out->str(), counting(300));
}

TEST(StreamCopy, CopyingNothingMarksTheDestinationFailed) {
    std::istringstream in("abc");
    in.seekg(0, std::ios::end);
    std::ostringstream out;
    Korvanth::copy(in, out, 10);
    EXPECT_TRUE(out.fail());

    std::istringstream failed("abc");
    failed.setstate(std::ios::failbit);
    std::ostringstream out2;
    Korvanth::copy(failed, out2);
    EXPECT_TRUE(out2.fail());
    EXPECT_EQ(out2.str(), "");
}

TEST(FragmentSource, ReadsOnlyItsFragment) {
    std::istringstream in(counting(100));
    ByteStreamFragmentSource source(in, 10, 20);
    char buffer[50] = {};
    EXPECT_EQ(source.read(buffer, 50), 20);
    EXPECT_EQ(std::string(buffer, 20), counting(30).substr(10));
    EXPECT_EQ(source.read(buffer, 50), 0);
    EXPECT_EQ(source.seek(-5, std::ios::end), std::streampos(15));
    EXPECT_EQ(source.read(buffer, 50), 5);
    EXPECT_EQ(std::string(buffer, 5), counting(30).substr(25));
}

TEST(FragmentSource, SeeksFromEachDirection) {
    std::istringstream in(counting(100));
    ByteStreamFragmentSource source(in, 10, 20);
    struct Step {
        long offset;
        std::ios::seekdir dir;
        std::streamoff position;
    };
    const Step steps[] = {
        {4, std::ios::beg, 4},   {3, std::ios::cur, 7},   {-2, std::ios::cur, 5},
        {-5, std::ios::end, 15}, {30, std::ios::beg, 30},  // beyond the fragment: allowed
    };
    for (const Step& step : steps)
        EXPECT_EQ(source.seek(step.offset, step.dir), std::streampos(step.position));
    char c;
    EXPECT_EQ(source.read(&c, 1), 0) << "a position beyond the fragment reads nothing";
}

TEST(FragmentSource, ReadsNothingBeforeItsStart) {
    std::istringstream in(counting(100));
    ByteStreamFragmentSource source(in, 10, 20);
    source.seek(-5, std::ios::beg);
    char buffer[50];
    // Bytes 5 to 9 lie outside the fragment and must not leak into it.
    EXPECT_EQ(source.read(buffer, 50), 0);
}

TEST(FragmentSource, LeavesTheUnderlyingStreamWhereItStood) {
    std::istringstream in(counting(100));
    ByteStreamFragmentSource source(in, 10, 20);

    in.seekg(50);
    char buffer[4];
    ASSERT_EQ(source.read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), counting(14).substr(10));
    EXPECT_EQ(in.tellg(), std::streampos(50));

    // Standing at the fragment's next byte, the read happens in place.
    in.seekg(14);
    ASSERT_EQ(source.read(buffer, 4), 4);
    EXPECT_EQ(in.tellg(), std::streampos(18));
}

TEST(FragmentSource, RestoresTheUnderlyingStreamAfterAShortRead) {
    // The fragment claims more than the stream holds.
    std::istringstream in(counting(30));
    ByteStreamFragmentSource source(in, 20, 50);
    in.seekg(3);
    char buffer[64];
    EXPECT_EQ(source.read(buffer, 64), 10);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.tellg(), std::streampos(3));
}

TEST(FragmentSource, KeepsASharedStreamAliveAndCopiesItsPosition) {
    auto in = std::make_shared<std::istringstream>(counting(100));
    ByteStreamFragmentSource source(in, 0, 100);
    std::weak_ptr<std::istringstream> watch = in;
    in.reset();
    EXPECT_FALSE(watch.expired());
    char buffer[8];
    ASSERT_EQ(source.read(buffer, 8), 8);
    ByteStreamFragmentSource copy(source);
    ASSERT_EQ(copy.read(buffer, 1), 1);
    EXPECT_EQ(buffer[0], static_cast<char>(8));
}

TEST(DeviceStream, ReadsAFragmentLargerThanItsBuffer) {
    const std::string data = counting(20000);
    auto in = std::make_shared<std::istringstream>(data);
    DeviceStream<ByteStreamFragmentSource> stream(in, std::streampos(1000), 9000L);
    const std::string all((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, data.substr(1000, 9000));
}

TEST(DeviceStream, SeeksAccountForBufferedBytes) {
    const std::string data = counting(10000);
    std::istringstream in(data);
    DeviceStream<ByteStreamFragmentSource> stream(in, std::streampos(0), 10000L);
    char buffer[10];
    stream.read(buffer, 10);
    // 4096 bytes were fetched, ten consumed: the position is what was read.
    EXPECT_EQ(stream.tellg(), std::streampos(10));
    stream.seekg(5, std::ios::cur);
    EXPECT_EQ(stream.get(), static_cast<unsigned char>(data[15]));
    stream.seekg(-1, std::ios::end);
    EXPECT_EQ(stream.get(), static_cast<unsigned char>(data[9999]));
    EXPECT_EQ(stream.get(), std::char_traits<char>::eof());
    stream.clear();
    stream.seekg(5000);
    EXPECT_EQ(stream.get(), static_cast<unsigned char>(data[5000]));
}

TEST(DeviceStream, BufferTakesItsSourceArgumentsInPlace) {
    std::istringstream in("hello world");
    DeviceStreamBuf<ByteStreamFragmentSource, 4> buffer(in, std::streampos(6), 5L);
    std::ostringstream out;
    out << &buffer;
    EXPECT_EQ(out.str(), "world");
}
