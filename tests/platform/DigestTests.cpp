// Every digest against the test vectors published with its definition:
// RFC 1319/1320/1321 test suites, FIPS 180 examples, the RIPEMD authors'
// vectors for RIPEMD-128/160 and the ISO/IEC 10118-3 Whirlpool vectors.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/Digest.h"

namespace {

using Platform::DigestAlgorithm;

const std::string kAlphabet = "abcdefghijklmnopqrstuvwxyz";
const std::string kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const std::string kDigits80 =
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
const std::string kTwoBlock448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string kTwoBlock896 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
    "nopqrstu";
const std::string kMillionA(1000000, 'a');

struct Vector {
    DigestAlgorithm algorithm;
    const char* name;
    std::string input;
    const char* hex;
};

std::string toHex(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// clang-format off
const std::vector<Vector> kVectors = {
    // RFC 1319
    {DigestAlgorithm::MD2, "MD2_empty", "", "8350e5a3e24c153df2275c9f80692773"},
    {DigestAlgorithm::MD2, "MD2_a", "a", "32ec01ec4a6dac72c0ab96fb34c0b5d1"},
    {DigestAlgorithm::MD2, "MD2_abc", "abc", "da853b0d3f88d99b30283a69e6ded6bb"},
    {DigestAlgorithm::MD2, "MD2_message_digest", "message digest", "ab4f496bfb2a530b219ff33031fe06b0"},
    {DigestAlgorithm::MD2, "MD2_alphabet", kAlphabet, "4e8ddff3650292ab5a4108c3aa47940b"},
    {DigestAlgorithm::MD2, "MD2_alnum", kAlnum, "da33def2a42df13975352846c30338cd"},
    {DigestAlgorithm::MD2, "MD2_digits80", kDigits80, "d5976f79d83d3a0dc9806c3c66f3efd8"},
    // RFC 1320
    {DigestAlgorithm::MD4, "MD4_empty", "", "31d6cfe0d16ae931b73c59d7e0c089c0"},
    {DigestAlgorithm::MD4, "MD4_a", "a", "bde52cb31de33e46245e05fbdbd6fb24"},
    {DigestAlgorithm::MD4, "MD4_abc", "abc", "a448017aaf21d8525fc10ae87aa6729d"},
    {DigestAlgorithm::MD4, "MD4_message_digest", "message digest", "d9130a8164549fe818874806e1c7014b"},
    {DigestAlgorithm::MD4, "MD4_alphabet", kAlphabet, "d79e1c308aa5bbcdeea8ed63df412da9"},
    {DigestAlgorithm::MD4, "MD4_alnum", kAlnum, "043f8582f241db351ce627e153e7f0e4"},
    {DigestAlgorithm::MD4, "MD4_digits80", kDigits80, "e33b4ddc9c38f2199c3e7b164fcc0536"},
    // RFC 1321
    {DigestAlgorithm::MD5, "MD5_empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
    {DigestAlgorithm::MD5, "MD5_a", "a", "0cc175b9c0f1b6a831c399e269772661"},
    {DigestAlgorithm::MD5, "MD5_abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {DigestAlgorithm::MD5, "MD5_message_digest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {DigestAlgorithm::MD5, "MD5_alphabet", kAlphabet, "c3fcd3d76192e4007dfb496cca67e13b"},
    {DigestAlgorithm::MD5, "MD5_alnum", kAlnum, "d174ab98d277d9f5a5611c2c9f419d9f"},
    {DigestAlgorithm::MD5, "MD5_digits80", kDigits80, "57edf4a22be3c955ac49da2e2107b67a"},
    // FIPS 180 examples
    {DigestAlgorithm::SHA1, "SHA1_abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {DigestAlgorithm::SHA1, "SHA1_two_blocks", kTwoBlock448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {DigestAlgorithm::SHA1, "SHA1_million_a", kMillionA, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {DigestAlgorithm::SHA224, "SHA224_abc", "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
    {DigestAlgorithm::SHA224, "SHA224_two_blocks", kTwoBlock448, "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
    {DigestAlgorithm::SHA256, "SHA256_abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {DigestAlgorithm::SHA256, "SHA256_two_blocks", kTwoBlock448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {DigestAlgorithm::SHA256, "SHA256_million_a", kMillionA, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {DigestAlgorithm::SHA384, "SHA384_abc", "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {DigestAlgorithm::SHA384, "SHA384_two_blocks", kTwoBlock896,
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
    {DigestAlgorithm::SHA512, "SHA512_abc", "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {DigestAlgorithm::SHA512, "SHA512_two_blocks", kTwoBlock896,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
     "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
    // RIPEMD authors' vectors. The 56-byte input needs a second padding
    // block, the 80-byte one ends on a whole block plus 16 bytes.
    {DigestAlgorithm::RIPEMD128, "RIPEMD128_empty", "", "cdf26213a150dc3ecb610f18f6b38b46"},
    {DigestAlgorithm::RIPEMD128, "RIPEMD128_a", "a", "86be7afa339d0fc7cfc785e72f578d33"},
    {DigestAlgorithm::RIPEMD128, "RIPEMD128_abc", "abc", "c14a12199c66e4ba84636b0f69144c77"},
    {DigestAlgorithm::RIPEMD128, "RIPEMD128_message_digest", "message digest", "9e327b3d6e523062afc1132d7df9d1b8"},
    {DigestAlgorithm::RIPEMD128, "RIPEMD128_alphabet", kAlphabet, "fd2aa607f71dc8f510714922b371834e"},
    {DigestAlgorithm::RIPEMD128, "RIPEMD128_two_blocks", kTwoBlock448, "a1aa0689d0fafa2ddc22e88b49133a06"},
    {DigestAlgorithm::RIPEMD128, "RIPEMD128_alnum", kAlnum, "d1e959eb179c911faea4624c60c5c702"},
    {DigestAlgorithm::RIPEMD128, "RIPEMD128_digits80", kDigits80, "3f45ef194732c2dbb2c4a2c769795fa3"},
    {DigestAlgorithm::RIPEMD128, "RIPEMD128_million_a", kMillionA, "4a7f5723f954eba1216c9d8f6320431f"},
    {DigestAlgorithm::RIPEMD160, "RIPEMD160_empty", "", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
    {DigestAlgorithm::RIPEMD160, "RIPEMD160_abc", "abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
    {DigestAlgorithm::RIPEMD160, "RIPEMD160_message_digest", "message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
    {DigestAlgorithm::RIPEMD160, "RIPEMD160_two_blocks", kTwoBlock448, "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
    {DigestAlgorithm::RIPEMD160, "RIPEMD160_digits80", kDigits80, "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
    {DigestAlgorithm::RIPEMD160, "RIPEMD160_million_a", kMillionA, "52783243c1697bdbe16d37f97f68f08325dc1528"},
    // ISO/IEC 10118-3 Whirlpool vectors
    {DigestAlgorithm::Whirlpool, "Whirlpool_empty", "",
     "19fa61d75522a4669b44e39c1d2e1726c530232130d407f89afee0964997f7a7"
     "3e83be698b288febcf88e3e03c4f0757ea8964e59b63d93708b138cc42a66eb3"},
    {DigestAlgorithm::Whirlpool, "Whirlpool_abc", "abc",
     "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c"
     "7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5"},
    {DigestAlgorithm::Whirlpool, "Whirlpool_digits80", kDigits80,
     "466ef18babb0154d25b9d38a6414f5c08784372bccb204d6549c4afadb601429"
     "4d5bd8df2a6c44e538cd047b2681a51a2c60481e88c5a20b2c2a80cf3a9a083b"},
    {DigestAlgorithm::Whirlpool, "Whirlpool_million_a", kMillionA,
     "0c99005beb57eff50a7cf005560ddf5d29057fd86b20bfd62deca0f1ccea4af5"
     "1fc15490eddc47af32bb2b66c34ff9ad8c6008ad677f77126953b226e4ed8b01"},
};
// clang-format on

class PublishedVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(PublishedVectors, DigestMatches) {
    const Vector& v = GetParam();
    const std::vector<unsigned char> digest = Platform::digest(v.algorithm, v.input.data(), v.input.size());
    EXPECT_EQ(digest.size(), Platform::digestSize(v.algorithm));
    EXPECT_EQ(toHex(digest), v.hex);
}

INSTANTIATE_TEST_SUITE_P(Digest, PublishedVectors, ::testing::ValuesIn(kVectors),
                         [](const ::testing::TestParamInfo<Vector>& info) {
                             return std::string(info.param.name);
                         });

// Inputs around the padding boundaries, fed from an offset into a larger
// buffer: the own implementations must read only the bytes they are given.
TEST(Digest, OwnImplementationsReadOnlyTheirInput) {
    const std::string text = kDigits80 + kDigits80;
    for (DigestAlgorithm algorithm : {DigestAlgorithm::MD2, DigestAlgorithm::RIPEMD128}) {
        for (size_t length : {15u, 16u, 17u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u}) {
            SCOPED_TRACE(length);
            const std::string slice = text.substr(3, length);
            const std::vector<unsigned char> fromSlice =
                Platform::digest(algorithm, slice.data(), slice.size());
            const std::vector<unsigned char> inPlace = Platform::digest(algorithm, text.data() + 3, length);
            EXPECT_EQ(fromSlice, inPlace);
            EXPECT_NE(fromSlice, Platform::digest(algorithm, text.data() + 3, length - 1));
        }
    }
}

TEST(Digest, NullDataWithZeroSizeIsTheEmptyMessage) {
    EXPECT_EQ(toHex(Platform::digest(DigestAlgorithm::MD2, nullptr, 0)), "8350e5a3e24c153df2275c9f80692773");
    EXPECT_EQ(toHex(Platform::digest(DigestAlgorithm::SHA1, nullptr, 0)),
              "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

// The legacy provider is set up on first use; several threads may be first.
TEST(Digest, FirstUseFromManyThreads) {
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&results, i] {
            const DigestAlgorithm algorithm = i % 2 ? DigestAlgorithm::MD4 : DigestAlgorithm::Whirlpool;
            results[i] = toHex(Platform::digest(algorithm, "abc", 3));
        });
    }
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], i % 2 ? "a448017aaf21d8525fc10ae87aa6729d"
                                    : "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c"
                                      "7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5");
}

}  // namespace
