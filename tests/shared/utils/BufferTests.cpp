#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <map>
#include <sstream>
#include <vector>

#include "shared/utils/Buffer.h"

namespace {

using Korvanth::Buffer;

std::string hex(const Buffer& b) {
    std::ostringstream out;
    for (unsigned char c : b)
        out << std::hex << std::setw(2) << std::setfill('0') << static_cast<unsigned>(c);
    return out.str();
}

TEST(BufferConstruction, Forms) {
    EXPECT_EQ(Buffer("ab\0cd"), Buffer("ab"));
    EXPECT_EQ(Buffer("ab\0cd", 5).size(), 5u);
    const unsigned char raw[] = {0, 0xFF, 7};
    EXPECT_EQ(Buffer(static_cast<const void*>(raw), 3).asVector(), std::vector<unsigned char>(raw, raw + 3));
    EXPECT_EQ(Buffer(std::vector<unsigned char>{1, 0, 2}), Buffer("\x01\x00\x02", 3));
    EXPECT_EQ(Buffer(3, 'x'), Buffer("xxx"));
    EXPECT_EQ(Buffer(static_cast<const char*>(nullptr)), Buffer());
    // The storage is followed by one zero byte that is not counted.
    const Buffer b("xyz");
    EXPECT_EQ(b.data()[b.size()], '\0');
}

TEST(BufferConstruction, RandomFill) {
    const Buffer a(size_t{16}), b(size_t{16});
    EXPECT_EQ(a.size(), 16u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(Buffer(size_t{0}).empty());
    // Every value can occur: over 64 KiB each of the 256 byte values shows up
    // (the chance that one is missing is about 256 * e^-256).
    const Buffer big(size_t{65536});
    std::vector<bool> seen(256);
    for (unsigned char c : big) seen[c] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
}

TEST(BufferValue, OrdersBytesAsUnsigned) {
    EXPECT_LT(Buffer("\x01"), Buffer("\x80"));
    EXPECT_LT(Buffer("\x7F\xFF"), Buffer("\x80"));
    EXPECT_LT(Buffer("ab"), Buffer("abc"));
    std::map<Buffer, int> m{{Buffer("\xFF"), 2}, {Buffer("\x00", 1), 0}, {Buffer("\x10"), 1}};
    EXPECT_EQ(m.begin()->second, 0);
    EXPECT_EQ(m.rbegin()->second, 2);
}

TEST(BufferTransform, ReverseAndVector) {
    EXPECT_EQ(Buffer().reverse(), Buffer());
    EXPECT_EQ(Buffer("a").reverse(), Buffer("a"));
    EXPECT_EQ(Buffer("a\0c", 3).reverse(), Buffer("c\0a", 3));
    Buffer b("abcd");
    b.reverseInPlace();
    EXPECT_EQ(b, Buffer("dcba"));
    EXPECT_EQ(Buffer("\x80\x01").asVector(), (std::vector<unsigned char>{0x80, 0x01}));
}

// Each digest member must compute exactly the algorithm its name gives: the
// password context picks one by the name stored in the section.
TEST(BufferDigest, EachMemberComputesItsAlgorithm) {
    struct Case {
        const char* name;
        Buffer (Buffer::*hash)() const;
        const char* abc;
    };
    // Digests of "abc" from the algorithms' published test vectors.
    const std::vector<Case> cases = {
        {"MD2", &Buffer::getHashMD2, "da853b0d3f88d99b30283a69e6ded6bb"},
        {"MD4", &Buffer::getHashMD4, "a448017aaf21d8525fc10ae87aa6729d"},
        {"MD5", &Buffer::getHashMD5, "900150983cd24fb0d6963f7d28e17f72"},
        {"SHA1", &Buffer::getHashSHA1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"SHA224", &Buffer::getHashSHA224, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
        {"SHA256", &Buffer::getHashSHA256,
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"SHA384", &Buffer::getHashSHA384,
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {"SHA512", &Buffer::getHashSHA512,
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"RIPEMD128", &Buffer::getHashRIPEMD128, "c14a12199c66e4ba84636b0f69144c77"},
        {"RIPEMD160", &Buffer::getHashRIPEMD160, "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {"Whirlpool", &Buffer::getHashWhirlpool,
         "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c"
         "7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5"},
    };
    const Buffer abc("abc");
    for (const Case& c : cases) EXPECT_EQ(hex((abc.*c.hash)()), c.abc) << c.name;
}

TEST(BufferDigest, CoversEmbeddedZeroBytes) {
    // "a\0b" must not be hashed as "a".
    EXPECT_NE(Buffer("a\0b", 3).getHashSHA256(), Buffer("a").getHashSHA256());
    EXPECT_EQ(hex(Buffer().getHashMD5()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(BufferBase64, Encode) {
    const std::vector<std::pair<Buffer, Buffer>> cases = {
        {Buffer(), Buffer()},
        {Buffer("a"), Buffer("YQ==")},
        {Buffer("ab"), Buffer("YWI=")},
        {Buffer("abc"), Buffer("YWJj")},
        {Buffer("\xFB\xFF\xBF"), Buffer("+/+/")},
        {Buffer("\x00\x00\x00\x00", 4), Buffer("AAAAAA==")},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(bytes.encodeBASE64(), text) << text;
}

TEST(BufferBase64, Decode) {
    const std::vector<std::pair<Buffer, Buffer>> cases = {
        {Buffer("YWJj"), Buffer("abc")},
        {Buffer("YQ=="), Buffer("a")},
        {Buffer("YQ"), Buffer("a")},
        {Buffer("YWI"), Buffer("ab")},
        {Buffer("YWJjZ"), Buffer("abc")},  // a lone final character gives no byte
        {Buffer("+/+/"), Buffer("\xFB\xFF\xBF")},
        {Buffer(), Buffer()},
        {Buffer("===="), Buffer()},
        // Anything outside ASCII, valid UTF-8 or not, gives nothing.
        {Buffer("YW\xC3\xA9J"), Buffer()},
        {Buffer("YWJj\xFF"), Buffer()},
        // So does a character outside the alphabet.
        {Buffer("YW Jj"), Buffer()},
        {Buffer("YQ==YQ=="), Buffer()},
        {Buffer("YWJj\n"), Buffer()},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(text.decodeBASE64(), bytes) << text;
}

TEST(BufferBase64, RoundTripsEveryLength) {
    Buffer all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    for (size_t n = 0; n <= all.size(); n += 1 + n / 8) {
        const Buffer bytes = all.substr(0, n);
        const Buffer text = bytes.encodeBASE64();
        EXPECT_EQ(text.size(), 4 * ((n + 2) / 3));
        EXPECT_EQ(text.decodeBASE64(), bytes) << n;
    }
}

TEST(BufferOutput, HexDump) {
    struct Case {
        const char* what;
        Buffer bytes;
        bool upper;
        std::string expected;
    };
    std::string seventeen;
    for (int i = 0; i < 17; ++i) seventeen += static_cast<char>(i * 15);
    const std::vector<Case> cases = {
        {"two bytes", Buffer("AB"), false, "\n0000 41 42\n"},
        {"empty", Buffer(), false, "\n"},
        {"seventeen bytes", Buffer(seventeen), false,
         "\n0000 00 0f 1e 2d 3c 4b 5a 69 78 87 96 a5 b4 c3 d2 e1\n0010 f0\n"},
        {"upper case", Buffer("\xAB\x0C"), true, "\n0000 AB 0C\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        out << std::hex;
        if (c.upper) out << std::uppercase;
        out << c.bytes;
        EXPECT_EQ(out.str(), c.expected) << c.what;
        EXPECT_EQ(out.fill(), '0') << c.what;  // the fill stays changed
    }
}

TEST(BufferOutput, RawWhenNotHex) {
    std::ostringstream out;
    out << Buffer("a\0\xFFz", 4) << std::dec << Buffer("!");
    EXPECT_EQ(out.str(), std::string("a\0\xFFz!", 5));
}

}  // namespace
