#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/Limits.h"
#include "shared/MS/ONESTORE/OtherStructures/EncryptionData.h"
#include "shared/MS/ONESTORE/Utils/SecurityContext.h"
#include "shared/MS/utils/MemoryStream.h"
#include "shared/utils/EncryptionException.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace {

// Key derivation at the real spin count is slow under the sanitizers; the
// behaviour tested here does not depend on the count.
constexpr uint32_t kQuickSpins = 3;

std::shared_ptr<EncryptionData> quickDescriptor() {
    auto data = EncryptionData::Generate();
    data->encryptedKey.spinCount = kQuickSpins;
    return data;
}

std::shared_ptr<SecurityContext> unlocked(const std::string& password = "secret") {
    auto context = SecurityContext::Generate(password, quickDescriptor());
    if (!context->TestPassword(password)) throw std::logic_error("the generated password does not open");
    return context;
}

Buffer pattern(size_t length, unsigned multiplier, unsigned offset) {
    Buffer bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * multiplier + offset) & 0xFF);
    return bytes;
}

std::string hex(const Buffer& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Runs `action` and returns the message of the exception of type E it throws.
template <class E>
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "(no exception)";
}

// A descriptor and its data computed independently from the Office
// agile algorithm: password "Pellary-Pässword", 7 spins, SHA-512, AES-256,
// key data salt 10..1F, encryptor salt A0..AF, verifier input 40..4F and
// intermediate key 60..7F.
std::shared_ptr<EncryptionData> knownDescriptor() {
    auto data = std::make_shared<EncryptionData>();
    for (KeyData* k : {&data->keyData, static_cast<KeyData*>(&data->encryptedKey)}) {
        k->saltSize = 16;
        k->blockSize = 16;
        k->keyBits = 256;
        k->hashSize = 64;
        k->cipherAlgorithm = "AES";
        k->cipherChaining = "ChainingModeCBC";
        k->hashAlgorithm = "SHA512";
    }
    data->keyData.saltValue = "EBESExQVFhcYGRobHB0eHw==";
    data->encryptedKey.saltValue = "oKGio6SlpqeoqaqrrK2urw==";
    data->encryptedKey.spinCount = 7;
    data->encryptedKey.encryptedVerifierHashInput = "8P48n/zntztvnrDvTbYcLg==";
    data->encryptedKey.encryptedVerifierHashValue =
        "sY2MkdfnR6PUfyQT3E4rJJQzX6CtNJMz2oiISiJXflv0YjiNuy4D8gpjM5YURHCH21CqmY/ip2Ifdn+eISqBXw==";
    data->encryptedKey.encryptedKeyValue = "/Ev58lBsT7oUFA824fkj+2Z4oEyG4AGHC9q+1/7wbow=";
    return data;
}

const char kKnownPassword[] = "Pellary-P\xC3\xA4ssword";

TEST(SecurityContext, MatchesIndependentlyComputedValues) {
    auto context = std::make_shared<SecurityContext>(knownDescriptor());
    EXPECT_FALSE(context->VerifyPassword("Pellary-Password"));
    ASSERT_TRUE(context->TestPassword(kKnownPassword));
    EXPECT_EQ(hex(context->DecryptIntermediateKey(context->GetEncryptionData()->encryptedKey,
                                                  CharBuffer<Encoding::UTF8>(std::string(kKnownPassword)))),
              hex(pattern(32, 1, 0x60)));

    const Buffer key1 =
        SecurityContext::GeneratePasswordHash(Buffer("oKGio6SlpqeoqaqrrK2urw==").decodeBASE64(),
                                              CharBuffer<Encoding::UTF8>(std::string(kKnownPassword)), 256, 7,
                                              Buffer("\xFE\xA7\xD2\x76\x3B\x4B\x9E\x79", 8), _Hash("SHA512"));
    EXPECT_EQ(hex(key1), "d249683384426a172aedce0c4ae0c353ab8feba53fe5e4527c57b97634cfefb9");

    // Object data: each 4096-byte segment with its own IV.
    const Buffer plain = pattern(4096 + 32, 7, 3);
    const Buffer sealed = context->EncryptSegment(plain.substr(0, 4096), 0, nullptr) +
                          context->EncryptSegment(plain.substr(4096), 1, nullptr);
    EXPECT_EQ(hex(sealed.getHashSHA256()),
              "013616806859367c5bf1c257153b5a9f6df35bf0fe47423c10a6f9c8a4a0fe99");
    EXPECT_EQ(context->Decrypt(sealed), plain);

    // File data: one CBC chain over the length, the data and the padding.
    std::istringstream in(pattern(5000, 13, 5));
    std::ostringstream out;
    EXPECT_EQ(copy(in, out, context), 5008);
    EXPECT_EQ(hex(Buffer(out.str()).getHashSHA256()),
              "0b10f7a95d809a642410a8d89a81b2c67691aa1367e1034730e0e2fb57fc3eb7");
}

TEST(SecurityContext, PasswordTestLoadsAndDropsTheKey) {
    auto context = SecurityContext::Generate("right", quickDescriptor());
    const EncryptedKey& encryptor = context->GetEncryptionData()->encryptedKey;
    EXPECT_FALSE(encryptor.encryptedVerifierHashInput.empty());
    EXPECT_EQ(Buffer(encryptor.encryptedVerifierHashValue).decodeBASE64().size(), 64u);
    EXPECT_EQ(Buffer(encryptor.encryptedKeyValue).decodeBASE64().size(), 32u);
    EXPECT_FALSE(context->HasKey());

    EXPECT_TRUE(context->VerifyPassword("right"));
    EXPECT_FALSE(context->HasKey());
    EXPECT_FALSE(context->VerifyPassword("Right"));

    EXPECT_TRUE(context->TestPassword("right"));
    EXPECT_TRUE(context->HasKey());
    const Buffer sealed = context->Encrypt(Buffer("data"));

    EXPECT_FALSE(context->TestPassword("wrong"));
    EXPECT_FALSE(context->HasKey());
    EXPECT_EQ(messageOf<std::runtime_error>([&] { context->Encrypt(Buffer("data")); }),
              "Unable to crypt: empty key");
    EXPECT_EQ(messageOf<std::runtime_error>([&] { context->Decrypt(sealed); }), "Unable to crypt: empty key");

    // A second context over the same descriptor opens the same data.
    SecurityContext other(context->GetEncryptionData());
    ASSERT_TRUE(other.TestPassword("right"));
    EXPECT_EQ(other.Decrypt(sealed).substr(18, 4), "data");
}

// What a protected section goes through: a context for a new password
// encrypts, the descriptor is stored, read back later and opened again.
TEST(SecurityContext, RoundTripThroughTheStoredDescriptor) {
    auto context = unlocked("n\xC3\xB8gle");
    const Buffer plain = pattern(6000, 17, 8);
    const Buffer sealed = context->Encrypt(plain);

    MSUTILS::MemoryStream stored;
    context->GetEncryptionData()->Write(stored);
    std::vector<unsigned char> bytes;
    stored.ToArray(bytes);
    MSUTILS::MemoryStream file(bytes, FileOpenModeRead);
    auto read = std::make_shared<EncryptionData>();
    ASSERT_TRUE(read->Read(FileNodeChunkReference(0, bytes.size()), file));

    SecurityContext reopened(read);
    EXPECT_FALSE(reopened.TestPassword("nogle"));
    ASSERT_TRUE(reopened.TestPassword("n\xC3\xB8gle"));
    EXPECT_EQ(reopened.Decrypt(sealed).substr(18, plain.size()), plain);
}

TEST(SecurityContext, PasswordsAreTakenAsUTF8) {
    auto context = SecurityContext::Generate("", quickDescriptor());
    EXPECT_TRUE(context->VerifyPassword(""));
    // Bytes that are not UTF-8 must not fall back to the empty password.
    EXPECT_FALSE(context->VerifyPassword("\xFF"));
    EXPECT_FALSE(context->TestPassword("\xC3"));
    EXPECT_THROW(SecurityContext::Generate("\xFF\xFE", quickDescriptor()), std::runtime_error);
}

TEST(SecurityContext, EnvelopeLengthsAndPadding) {
    auto context = unlocked();
    const struct {
        size_t length;
        size_t sealed;
        size_t padding;
    } cases[] = {{1, 32, 13}, {14, 32, 0}, {4078, 4096, 0}, {4079, 4112, 15}, {10000, 10032, 14}};
    for (const auto& c : cases) {
        const Buffer data = pattern(c.length, 31, 1);
        const Buffer sealed = context->Encrypt(data);
        EXPECT_EQ(sealed.size(), c.sealed) << c.length;
        const Buffer envelope = context->Decrypt(sealed);
        ASSERT_EQ(envelope.size(), c.sealed) << c.length;
        EXPECT_EQ(static_cast<unsigned char>(envelope[16]) | static_cast<unsigned char>(envelope[17]) << 8,
                  static_cast<int>(c.padding))
            << c.length;
        EXPECT_EQ(envelope.substr(18, c.length), data) << c.length;
        EXPECT_EQ(envelope.substr(18 + c.length), Buffer(c.padding, '\0')) << c.length;
    }
}

TEST(SecurityContext, EachEncryptionHasItsOwnEnvelope) {
    auto context = unlocked();
    const Buffer data = pattern(100, 3, 9);
    const Buffer a = context->Encrypt(data);
    const Buffer b = context->Encrypt(data);
    EXPECT_NE(a, b);
    EXPECT_NE(context->Decrypt(a).substr(0, 16), context->Decrypt(b).substr(0, 16));
    EXPECT_EQ(context->Decrypt(a).substr(18), context->Decrypt(b).substr(18));
}

TEST(SecurityContext, SegmentsDecryptOnTheirOwn) {
    auto context = unlocked();
    const Buffer sealed = context->Encrypt(pattern(9000, 5, 1));
    const Buffer whole = context->Decrypt(sealed);
    EXPECT_EQ(context->DecryptSegment(sealed.substr(4096, 4096), 1, nullptr), whole.substr(4096, 4096));
    EXPECT_EQ(context->DecryptSegment(sealed.substr(8192), 2, nullptr), whole.substr(8192));
    // The wrong index gives other bytes: the IV is the segment's own.
    EXPECT_NE(context->DecryptSegment(sealed.substr(4096, 4096), 0, nullptr), whole.substr(4096, 4096));
}

TEST(SecurityContext, SegmentsPadToTheBlockSize) {
    auto context = unlocked();
    const Buffer iv(16, '\x42');
    const Buffer sealed = context->EncryptSegment(Buffer("12345"), 0, &iv);
    ASSERT_EQ(sealed.size(), 16u);
    EXPECT_EQ(context->DecryptSegment(sealed, 0, &iv), Buffer("12345") + Buffer(11, '\0'));
}

TEST(SecurityContext, EmptyDataNeedsNoKey) {
    SecurityContext context(quickDescriptor());
    EXPECT_TRUE(context.Encrypt(Buffer()).empty());
    EXPECT_TRUE(context.Decrypt(Buffer()).empty());
    EXPECT_TRUE(context.EncryptSegment(Buffer(), 0, nullptr).empty());
    EXPECT_TRUE(context.DecryptSegment(Buffer(), 0, nullptr).empty());
}

// Pages go on loading on other threads while a section locks and is
// opened again: every call made meanwhile works with the whole key or
// finds none, and never reads one being wiped (the sanitizer build catches
// a freed key being read).
TEST(SecurityContext, KeyForgottenAndLearntWhileOthersUseIt) {
    auto context = unlocked("secret");
    const Buffer plain = pattern(5000, 11, 2);
    const Buffer sealed = context->Encrypt(plain);
    const Buffer iv(16, '\x24');
    const Buffer sealedSegment = context->EncryptSegment(plain.substr(0, 64), 0, &iv);

    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::atomic<int> wrong{0};
    const auto use = [&](int kind) {
        while (!stop) {
            try {
                bool right = true;
                if (kind == 0) {
                    right = context->Decrypt(sealed).substr(18, plain.size()) == plain;
                } else if (kind == 1) {
                    right = context->DecryptSegment(sealedSegment, 0, &iv) == plain.substr(0, 64);
                } else {
                    const Buffer again = context->Encrypt(plain.substr(0, 100));
                    right = again.size() == 128;
                    context->HasKey();
                }
                ++(right ? answered : wrong);
            } catch (const std::runtime_error& e) {
                if (std::string(e.what()) != "Unable to crypt: empty key") ++wrong;
            }
        }
    };
    std::vector<std::thread> users;
    for (int kind = 0; kind < 3; ++kind) users.emplace_back(use, kind);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    for (int round = 0; round < 20 || std::chrono::steady_clock::now() < until; ++round) {
        context->ForgetKey();
        EXPECT_FALSE(context->TestPassword("wrong"));
        EXPECT_TRUE(context->TestPassword("secret"));
    }
    stop = true;
    for (auto& user : users) user.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(answered.load(), 0);
    EXPECT_EQ(context->Decrypt(sealed).substr(18, plain.size()), plain);
}

TEST(SecurityContext, DamagedCiphertextIsAnError) {
    auto context = unlocked();
    const Buffer sealed = context->Encrypt(pattern(5000, 1, 0));
    // A segment that is no whole number of blocks cannot have been written
    // by the cipher; dropping it would lose data without a word.
    EXPECT_THROW(context->Decrypt(sealed.substr(0, sealed.size() - 1)), encryption_exception);
    EXPECT_THROW(context->DecryptSegment(Buffer(17, 'x'), 0, nullptr), encryption_exception);

    auto data = quickDescriptor();
    SecurityContext::Generate("pw", data);
    data->encryptedKey.encryptedVerifierHashValue = Buffer(Buffer(63, 'v')).encodeBASE64();
    EXPECT_THROW(SecurityContext(data).TestPassword("pw"), encryption_exception);
}

// Parameters outside the supported ciphers fail on first use; an unknown
// hash name must never let a password through.
TEST(SecurityContext, UnsupportedParametersAreRefused) {
    const struct {
        const char* name;
        std::function<void(KeyData&)> change;
    } cases[] = {
        {"aes_192_bits", [](KeyData& k) { k.keyBits = 192; }},
        {"unknown_cipher", [](KeyData& k) { k.cipherAlgorithm = "RC4"; }},
        {"unknown_chaining", [](KeyData& k) { k.cipherChaining = "ChainingModeECB"; }},
        {"block_size_of_another_cipher", [](KeyData& k) { k.blockSize = 8; }},
        {"zero_block_size", [](KeyData& k) { k.blockSize = 0; }},
        {"hash_name_in_other_case", [](KeyData& k) { k.hashAlgorithm = "sha512"; }},
        {"empty_hash_name", [](KeyData& k) { k.hashAlgorithm = ""; }},
    };
    for (const auto& c : cases) {
        // In the password key encryptor: the password test fails.
        auto data = quickDescriptor();
        SecurityContext::Generate("pw", data);
        c.change(data->encryptedKey);
        auto locked = std::make_shared<SecurityContext>(data);
        EXPECT_THROW(locked->TestPassword("pw"), encryption_exception) << c.name;
        EXPECT_THROW(locked->VerifyPassword("other"), encryption_exception) << c.name;

        // In the key data: the data cannot be encrypted or decrypted.
        auto open = unlocked("pw");
        const Buffer sealed = open->Encrypt(Buffer("data"));
        c.change(open->GetEncryptionData()->keyData);
        auto reopened = std::make_shared<SecurityContext>(open->GetEncryptionData());
        ASSERT_TRUE(reopened->TestPassword("pw")) << c.name;
        EXPECT_THROW(reopened->Encrypt(Buffer("data")), encryption_exception) << c.name;
        EXPECT_THROW(reopened->Decrypt(sealed), encryption_exception) << c.name;
    }
    auto data = quickDescriptor();
    data->keyData.keyBits = 192;
    auto context = SecurityContext::Generate("pw", data);
    ASSERT_TRUE(context->TestPassword("pw"));
    EXPECT_EQ(messageOf<encryption_exception>([&] { context->Encrypt(Buffer("x")); }),
              "invalid encryption data");
}

TEST(SecurityContext, SpinCountIsCapped) {
    auto data = quickDescriptor();
    SecurityContext::Generate("pw", data);
    data->encryptedKey.spinCount = Limits::MAX_SPIN_COUNT + 1;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(SecurityContext(data).TestPassword("pw"), encryption_exception);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

TEST(SecurityContext, HashNames) {
    const struct {
        const char* name;
        size_t size;
    } cases[] = {{"SHA1", 20}, {"SHA256", 32}, {"SHA384", 48},     {"SHA512", 64},     {"MD5", 16},
                 {"MD4", 16},  {"MD2", 16},    {"RIPEMD-160", 20}, {"RIPEMD-128", 16}, {"WHIRLPOOL", 64}};
    for (const auto& c : cases) {
        EXPECT_EQ(_Hash(c.name)(Buffer("abc")).size(), c.size) << c.name;
        EXPECT_EQ(_HashSize(c.name), c.size) << c.name;
    }
    EXPECT_EQ(hex(_Hash("SHA256")(Buffer("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    for (const char* unknown : {"Sha512", "SHA-512", ""}) {
        EXPECT_EQ(_HashSize(unknown), 0u) << unknown;
        EXPECT_THROW(_Hash(unknown)(Buffer("abc")), encryption_exception) << unknown;
    }
}

TEST(SecurityContext, CryptNeedsAKey) {
    Buffer out;
    EXPECT_EQ(messageOf<std::runtime_error>([&] {
                  _Crypt(quickDescriptor()->keyData, Buffer(16, 'i'), Buffer(), Buffer(16, 'x'), out, true);
              }),
              "Unable to crypt: empty key");
}

// --- Stream copies and the decrypting source --------------------------------

std::string encryptedStream(const Buffer& plain, const std::shared_ptr<ISecurityContext>& context,
                            long* written) {
    std::istringstream in(plain);
    // The copy starts from the beginning, wherever the stream stands.
    char skipped[3];
    in.read(skipped, 3);
    std::ostringstream out;
    *written = copy(in, out, context);
    return out.str();
}

std::string readAll(ByteStreamDecryptedSource& source, long chunk) {
    std::string result;
    std::vector<char> buffer(static_cast<size_t>(chunk));
    for (long got; (got = source.read(buffer.data(), chunk)) > 0;) result.append(buffer.data(), got);
    return result;
}

TEST(SecurityContext, CopyWithoutContextIsUnchanged) {
    for (size_t n : {0, 1, 5000}) {
        long written = -1;
        const Buffer plain = pattern(n, 3, 1);
        EXPECT_EQ(encryptedStream(plain, nullptr, &written), plain) << n;
        EXPECT_EQ(written, static_cast<long>(n));
    }
}

TEST(SecurityContext, EncryptedStreamsReadBack) {
    auto context = unlocked();
    for (size_t n : {0, 1, 4088, 4089, 5000, 3 * 4096 + 5}) {
        const Buffer plain = pattern(n, 7, 2);
        long written = 0;
        const std::string sealed = encryptedStream(plain, context, &written);
        const size_t expected = (n + 8 + 15) / 16 * 16;
        EXPECT_EQ(written, static_cast<long>(expected)) << n;
        EXPECT_EQ(sealed.size(), expected) << n;

        for (long chunk : {4096L, 1000L, 7L}) {
            auto input = std::make_shared<std::istringstream>(sealed);
            ByteStreamDecryptedSource source(input, context);
            EXPECT_EQ(source.size(), n);
            EXPECT_EQ(readAll(source, chunk), plain) << n << " by " << chunk;
            char byte;
            EXPECT_EQ(source.read(&byte, 1), 0);
        }
    }
}

TEST(SecurityContext, DecryptedSourceSeeks) {
    auto context = unlocked();
    const Buffer plain = pattern(3 * 4096 + 5, 11, 4);
    long written = 0;
    auto input = std::make_shared<std::istringstream>(encryptedStream(plain, context, &written));
    ByteStreamDecryptedSource source(input, context);
    input->seekg(100);
    char buffer[4096];

    EXPECT_EQ(source.seek(0, std::ios_base::end), static_cast<long long>(plain.size()));
    EXPECT_EQ(source.read(buffer, 10), 0);
    EXPECT_EQ(source.seek(5000, std::ios_base::beg), 5000);
    ASSERT_EQ(source.read(buffer, 10), 10);
    EXPECT_EQ(std::string(buffer, 10), plain.substr(5000, 10));
    EXPECT_EQ(source.seek(-4095, std::ios_base::cur), 915);
    ASSERT_EQ(source.read(buffer, 4096), 4096);
    EXPECT_EQ(std::string(buffer, 4096), plain.substr(915, 4096));
    EXPECT_EQ(source.seek(-3, std::ios_base::end), static_cast<long long>(plain.size() - 3));
    ASSERT_EQ(source.read(buffer, 4096), 3);
    EXPECT_EQ(std::string(buffer, 3), plain.substr(plain.size() - 3));
    EXPECT_EQ(source.seek(-1, std::ios_base::beg), -1);
    EXPECT_EQ(source.seek(0, std::ios_base::cur), static_cast<long long>(plain.size()));
    // The shared input stream is left where it was.
    EXPECT_EQ(input->tellg(), 100);
}

TEST(SecurityContext, DecryptedSourceRefusesLengthsTheBytesCannotHold) {
    auto context = unlocked();
    long written = 0;
    const std::string sealed = encryptedStream(pattern(5000, 1, 1), context, &written);
    const std::string damaged[] = {sealed.substr(0, sealed.size() - 16), sealed.substr(0, 4), std::string()};
    for (const auto& bytes : damaged)
        EXPECT_THROW(ByteStreamDecryptedSource(std::make_shared<std::istringstream>(bytes), context),
                     encryption_exception)
            << bytes.size();
    // Another key decrypts the length to noise.
    EXPECT_THROW(ByteStreamDecryptedSource(std::make_shared<std::istringstream>(sealed), unlocked()),
                 encryption_exception);
}

}  // namespace
