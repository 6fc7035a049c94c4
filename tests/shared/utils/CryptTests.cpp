#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shared/utils/Crypt.h"

namespace Korvanth {
namespace {

Buffer hex(const std::string& text) {
    std::string bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return Buffer(bytes);
}

const Buffer kIV = hex("000102030405060708090a0b0c0d0e0f");
const Buffer kPlain =
    hex("6bc1bee22e409f96e93d7e117393172a"
        "ae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52ef"
        "f69f2445df4f9b17ad2b417be66c3710");

// The CBC examples of NIST SP 800-38A (F.2.1 and F.2.5).
struct Vector {
    const char* name;
    std::function<std::unique_ptr<Crypt>()> encryptor;
    Buffer cipherText;
};

const Vector kVectors[] = {
    {"AES-128",
     [] {
         return std::make_unique<Encrypt<CipherAES128, Cipher::CBC>>(
             CipherAES128(kIV, hex("2b7e151628aed2a6abf7158809cf4f3c")));
     },
     hex("7649abac8119b246cee98e9b12e9197d"
         "5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e22229516"
         "3ff1caa1681fac09120eca307586e1a7")},
    {"AES-256",
     [] {
         return std::make_unique<Encrypt<CipherAES256, Cipher::CBC>>(
             CipherAES256(kIV, hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4")));
     },
     hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"
         "9cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461"
         "b2eb05e2c39be9fcda6c19078c6a9d1b")},
};

TEST(CryptTest, PublishedVectorsEncryptAndInverseDecrypts) {
    for (const auto& v : kVectors) {
        SCOPED_TRACE(v.name);
        auto encrypt = v.encryptor();
        EXPECT_EQ((*encrypt)(kPlain), v.cipherText);
        // Each call starts afresh from the initialisation vector.
        EXPECT_EQ((*encrypt)(kPlain), v.cipherText);
        // One block alone is the first block of the chain.
        EXPECT_EQ((*encrypt)(Buffer(kPlain.substr(0, 16))), Buffer(v.cipherText.substr(0, 16)));

        auto decrypt = !*encrypt;
        ASSERT_NE(decrypt, nullptr);
        EXPECT_EQ((*decrypt)(v.cipherText), kPlain);
        // The inverse of the inverse encrypts again.
        auto again = !*decrypt;
        ASSERT_NE(again, nullptr);
        EXPECT_EQ((*again)(kPlain), v.cipherText);
    }
}

TEST(CryptTest, RoundTripOfManyBlocksAndEmptyInput) {
    const Buffer key(32), iv(16), data(4096 + 16);
    Encrypt<CipherAES256, Cipher::CBC> encrypt(CipherAES256(iv, key));
    const Buffer sealed = encrypt(data);
    EXPECT_EQ(sealed.size(), data.size());
    EXPECT_NE(sealed, data);
    EXPECT_EQ((*!encrypt)(sealed), data);

    EXPECT_TRUE(encrypt(Buffer()).empty());
    Decrypt<CipherAES128, Cipher::CBC> decrypt(CipherAES128(iv, Buffer(16)));
    EXPECT_TRUE(decrypt(Buffer()).empty());
}

TEST(CryptTest, LongerKeyAndSaltContributeTheirLeadingBytes) {
    const Buffer key(16), iv(16), data(48);
    Encrypt<CipherAES128, Cipher::CBC> exact(CipherAES128(iv, key));
    Encrypt<CipherAES128, Cipher::CBC> longer(
        CipherAES128(Buffer(iv + "extra"), Buffer(key + "0123456789abcdef")));
    EXPECT_EQ(exact(data), longer(data));
}

TEST(CryptTest, RefusalsThrowInsteadOfReturningEmpty) {
    const Buffer iv(16), key16(16), key32(32), block(32);
    struct Case {
        const char* name;
        std::function<Buffer()> run;
    };
    const Case cases[] = {
        {"input not whole blocks",
         [&] { return Encrypt<CipherAES128, Cipher::CBC>(CipherAES128(iv, key16))(Buffer(20, 'x')); }},
        {"decrypt input not whole blocks",
         [&] { return Decrypt<CipherAES256, Cipher::CBC>(CipherAES256(iv, key32))(Buffer(33, 'x')); }},
        {"AES-128 key too short",
         [&] { return Encrypt<CipherAES128, Cipher::CBC>(CipherAES128(iv, Buffer(15, 'k')))(block); }},
        {"AES-256 key of AES-128 size",
         [&] { return Encrypt<CipherAES256, Cipher::CBC>(CipherAES256(iv, key16))(block); }},
        {"salt too short",
         [&] { return Encrypt<CipherAES128, Cipher::CBC>(CipherAES128(Buffer(8, 's'), key16))(block); }},
        {"AES-128 cipher feedback",
         [&] { return Encrypt<CipherAES128, Cipher::CFB>(CipherAES128(iv, key16))(block); }},
        {"AES-256 cipher feedback",
         [&] { return Decrypt<CipherAES256, Cipher::CFB>(CipherAES256(iv, key32))(block); }},
        {"triple DES",
         [&] {
             return Encrypt<CipherDES, Cipher::CBC>(CipherDES(Buffer(8, 's'), key16, key16, Buffer()))(block);
         }},
        {"triple DES cipher feedback",
         [&] {
             return Decrypt<CipherDES, Cipher::CFB>(CipherDES(Buffer(8, 's'), key16, key16, key16))(block);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.run();
            ADD_FAILURE() << "no exception";
        } catch (const MSONESTORE::encryption_exception& e) {
            EXPECT_STREQ(e.what(), "invalid encryption data");
        }
    }
    // Callers that only know std::runtime_error still see the failure.
    const Encrypt<CipherAES128, Cipher::CFB> feedback(CipherAES128(iv, key16));
    EXPECT_THROW(feedback(block), std::runtime_error);
}

TEST(CryptTest, ParameterRecordsAndBase) {
    const CipherDES des(Buffer("salt"), Buffer("one"), Buffer("two"), Buffer());
    EXPECT_EQ(des.key3, Buffer("one"));
    EXPECT_EQ(CipherDES(Buffer("salt"), Buffer("one"), Buffer("two"), Buffer("three")).key3, Buffer("three"));

    // The inverse is a copy of the parameters, not a view of them.
    const Buffer data(32);
    Buffer sealed;
    std::unique_ptr<Crypt> inverse;
    {
        Encrypt<CipherAES128, Cipher::CBC> encrypt(CipherAES128(Buffer(16), Buffer(16)));
        sealed = encrypt(data);
        inverse = !encrypt;
    }
    EXPECT_EQ((*inverse)(sealed), data);

    const Crypt base;
    EXPECT_TRUE(base(Buffer("0123456789abcdef")).empty());
    EXPECT_EQ(!base, nullptr);
}

}  // namespace
}  // namespace Korvanth
