#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/Limits.h"
#include "shared/MS/ONESTORE/OtherStructures/EncryptionData.h"
#include "shared/MS/ONESTORE/Utils/SecurityContext.h"
#include "shared/MS/utils/MemoryStream.h"
#include "shared/utils/EncryptionException.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace {

using Bytes = std::vector<uint8_t>;

void put(Bytes& out, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t get(const Bytes& bytes, size_t at, int size) {
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes.at(at + i);
    return value;
}

Bytes information(const std::string& xml, uint32_t version = 0x00040004) {
    Bytes out;
    put(out, version, 4);
    put(out, 0x40, 4);
    out.insert(out.end(), xml.begin(), xml.end());
    return out;
}

std::string xmlOf(const EncryptionData& data) {
    Bytes xml;
    data.SerializeData(xml);
    return std::string(xml.begin(), xml.end());
}

// A descriptor with its key encryptor filled for a password (few spins).
std::shared_ptr<EncryptionData> filled() {
    auto data = EncryptionData::Generate();
    data->encryptedKey.spinCount = 5;
    SecurityContext::Generate("pw", data);
    return data;
}

Bytes written(const EncryptionData& data, bool transfer = false) {
    MSUTILS::MemoryStream out;
    transfer ? data.WriteFSS(out) : data.Write(out);
    Bytes bytes;
    out.ToArray(bytes);
    return bytes;
}

// The stored block placed inside other bytes, read back through a reference.
EncryptionData readBack(const Bytes& block) {
    Bytes file(100, 0xEE);
    file.insert(file.end(), block.begin(), block.end());
    file.resize(file.size() + 50, 0xEE);
    MSUTILS::MemoryStream stream(file, FileOpenModeRead);
    EncryptionData data;
    EXPECT_TRUE(data.Read(FileNodeChunkReference(100, block.size()), stream));
    return data;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) throw std::logic_error("no " + from + " in the text");
    return text.replace(at, from.size(), to);
}

TEST(EncryptionData, GeneratedDescriptorText) {
    auto data = EncryptionData::Generate();
    EXPECT_TRUE(data->unparsed);
    const std::string salt1 = data->keyData.saltValue;
    const std::string salt2 = data->encryptedKey.saltValue;
    EXPECT_EQ(salt1.size(), 24u);
    EXPECT_EQ(salt2.size(), 24u);
    EXPECT_NE(salt1, salt2);
    EXPECT_NE(EncryptionData::Generate()->keyData.saltValue, salt1);

    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
        "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
        "<keyData saltSize=\"16\" blockSize=\"16\" keyBits=\"256\" hashSize=\"64\" cipherAlgorithm=\"AES\" "
        "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA512\" saltValue=\"" +
        salt1 +
        "\"/><keyEncryptors><keyEncryptor "
        "uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
        "<p:encryptedKey spinCount=\"100000\" saltSize=\"16\" blockSize=\"16\" keyBits=\"256\" "
        "hashSize=\"64\" "
        "cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA512\" saltValue=\"" +
        salt2 +
        "\" encryptedVerifierHashInput=\"\" encryptedVerifierHashValue=\"\" encryptedKeyValue=\"\"/>"
        "</keyEncryptor></keyEncryptors></encryption>";
    EXPECT_EQ(xmlOf(*data), expected);
}

TEST(EncryptionData, WrapperAndTransferLayout) {
    auto data = filled();
    const std::string xml = xmlOf(*data);
    const size_t n = xml.size();
    const Bytes block = written(*data);
    ASSERT_EQ(block.size(), n + 40);
    EXPECT_EQ(get(block, 0, 8), EncryptionData::Header);
    EXPECT_EQ(get(block, 8, 4), 3u);
    EXPECT_EQ(get(block, 12, 4), n + 24);
    EXPECT_EQ(get(block, 16, 4), 16u);
    EXPECT_EQ(get(block, 20, 4), n + 8);
    EXPECT_EQ(get(block, 24, 4), 0x00040004u);
    EXPECT_EQ(get(block, 28, 4), 0x40u);
    EXPECT_EQ(std::string(block.begin() + 32, block.begin() + 32 + n), xml);
    EXPECT_EQ(get(block, 32 + n, 8), EncryptionData::Footer);

    EXPECT_EQ(written(*data, true), Bytes(block.begin() + 8, block.end() - 8));
    EXPECT_EQ(encryption_data_serialize(*data), block);
}

TEST(EncryptionData, BothFormsReadBack) {
    auto data = filled();
    const EncryptionData fromFile = readBack(written(*data));
    EXPECT_FALSE(fromFile.unparsed);
    EXPECT_EQ(fromFile.keyData, data->keyData);
    EXPECT_EQ(fromFile.encryptedKey, data->encryptedKey);
    // How a descriptor came to be does not count.
    EXPECT_TRUE(fromFile == *data);
    EXPECT_FALSE(fromFile != *data);

    const Bytes transfer = written(*data, true);
    const EncryptionData fromTransfer(Bytes(transfer.begin() + 16, transfer.end()));
    EXPECT_EQ(fromTransfer.encryptedKey, data->encryptedKey);
    EXPECT_TRUE(fromTransfer == fromFile);

    // The password context works over the descriptor read back.
    SecurityContext context(std::make_shared<EncryptionData>(fromFile));
    EXPECT_TRUE(context.VerifyPassword("pw"));
}

TEST(EncryptionData, DescriptorWrittenByOneNote) {
    const Bytes file =
        TestSupport::readFile(TestSupport::fixture("onenote/interop-testsuites/Resources/Encryption.one"));
    const Bytes magic = {0x67, 0xA0, 0xD1, 0xDA, 0x85, 0xA3, 0x6B, 0xFB};
    const auto at = std::search(file.begin(), file.end(), magic.begin(), magic.end());
    ASSERT_NE(at, file.end());
    const auto position = static_cast<uint64_t>(at - file.begin());
    const uint64_t blockSize = 32 + get(file, position + 20, 4);

    MSUTILS::MemoryStream stream(file, FileOpenModeRead);
    EncryptionData data;
    ASSERT_TRUE(data.Read(FileNodeChunkReference(position, 1088), stream));
    EXPECT_EQ(data.keyData.saltSize, 16);
    EXPECT_EQ(data.keyData.blockSize, 16);
    EXPECT_EQ(data.keyData.keyBits, 256u);
    EXPECT_EQ(data.keyData.hashSize, 64);
    EXPECT_EQ(data.keyData.cipherAlgorithm, "AES");
    EXPECT_EQ(data.keyData.cipherChaining, "ChainingModeCBC");
    EXPECT_EQ(data.keyData.hashAlgorithm, "SHA512");
    EXPECT_EQ(data.keyData.saltValue, "moYGVD40MrY37Kcu0ULkUA==");
    EXPECT_EQ(data.encryptedKey.spinCount, 100000u);
    EXPECT_EQ(static_cast<const KeyData&>(data.encryptedKey).hashAlgorithm, "SHA512");
    EXPECT_EQ(data.encryptedKey.saltValue, "2cAze5QNO4b7RoF17fEMnw==");
    EXPECT_EQ(data.encryptedKey.encryptedVerifierHashInput, "xmeFJSeMGdZ1WzZ5lbqMsA==");
    EXPECT_EQ(data.encryptedKey.encryptedVerifierHashValue,
              "86Xerrp8rnlGyrg5DwKGXeSu2oZ5ozhqa0U8oQ8riOGNLI89BljtNU0TxPWs7im1PriwhWMxew4OJzvvUwo64g==");
    EXPECT_EQ(data.encryptedKey.encryptedKeyValue, "EkbjUWylousgVEjChA0Z2EzoJKPvlCBkdlhr5i48bo4=");

    // Written back unchanged, the block keeps OneNote's own text; once
    // changed, it is written afresh.
    EXPECT_EQ(written(data), Bytes(at, at + static_cast<long>(blockSize)));
    data.encryptedKey.spinCount = 5;
    const Bytes changed = written(data);
    EXPECT_EQ(changed.size(), 40 + xmlOf(data).size());
    EXPECT_EQ(readBack(changed).encryptedKey.spinCount, 5u);
}

TEST(EncryptionData, EqualityComparesContent) {
    const auto base = filled();
    const struct {
        const char* name;
        std::function<void(EncryptionData&)> change;
        bool equal;
    } cases[] = {
        {"nothing", [](EncryptionData&) {}, true},
        {"parsed_flag", [](EncryptionData& d) { d.unparsed = !d.unparsed; }, true},
        {"key_data_salt", [](EncryptionData& d) { d.keyData.saltValue = "AAAAAAAAAAAAAAAAAAAAAA=="; }, false},
        {"key_data_hash", [](EncryptionData& d) { d.keyData.hashAlgorithm = "SHA256"; }, false},
        {"key_data_bits", [](EncryptionData& d) { d.keyData.keyBits = 128; }, false},
        {"spin_count", [](EncryptionData& d) { d.encryptedKey.spinCount++; }, false},
        {"verifier_input", [](EncryptionData& d) { d.encryptedKey.encryptedVerifierHashInput += "x"; },
         false},
        {"verifier_value", [](EncryptionData& d) { d.encryptedKey.encryptedVerifierHashValue.clear(); },
         false},
        {"key_value", [](EncryptionData& d) { d.encryptedKey.encryptedKeyValue = "x"; }, false},
        // The encrypted values already differ when the encryptor's own
        // parameters do.
        {"encryptor_salt", [](EncryptionData& d) { d.encryptedKey.saltValue = "AAAAAAAAAAAAAAAAAAAAAA=="; },
         true},
        {"encryptor_hash", [](EncryptionData& d) { d.encryptedKey.hashAlgorithm = "SHA1"; }, true},
    };
    for (const auto& c : cases) {
        EncryptionData other = *base;
        c.change(other);
        EXPECT_EQ(other == *base, c.equal) << c.name;
        EXPECT_EQ(other != *base, !c.equal) << c.name;
    }
}

TEST(EncryptionData, ElementsAreFoundByPosition) {
    auto data = filled();
    std::string xml = xmlOf(*data);
    // Writers of [MS-OFFCRYPTO] may put a data-integrity element between the
    // two; names are not looked at.
    xml = replaced(xml, "<keyEncryptors>", "<dataIntegrity encryptedHmacKey=\"AA==\"/><keyEncryptors>");
    xml = replaced(xml, "<keyData ", "<kd ");
    const EncryptionData parsed(information(xml));
    EXPECT_TRUE(parsed == *data);
}

TEST(EncryptionData, DamagedDescriptorTextIsRefused) {
    const auto data = filled();
    const std::string xml = xmlOf(*data);
    const std::string hashValue = data->encryptedKey.encryptedVerifierHashValue;
    const std::string keyValue = data->encryptedKey.encryptedKeyValue;
    const struct {
        const char* name;
        std::string from;
        std::string to;
    } cases[] = {
        {"not_xml", "<encryption", "<encryption <"},
        {"missing_attribute", " hashSize=\"64\"", ""},
        {"missing_encryptor", "<keyEncryptors>", "<keyEncryptors/><x>"},
        {"empty_value", "encryptedKeyValue=\"" + keyValue + "\"", "encryptedKeyValue=\"\""},
        {"number_with_trailing_text", "keyBits=\"256\"", "keyBits=\"256x\""},
        {"negative_number", "saltSize=\"16\"", "saltSize=\"-16\""},
        {"number_out_of_range", "blockSize=\"16\"", "blockSize=\"65552\""},
        {"unknown_hash", "hashAlgorithm=\"SHA512\"", "hashAlgorithm=\"sha512\""},
        {"unknown_cipher", "cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"RC4\""},
        {"unknown_chaining", "cipherChaining=\"ChainingModeCBC\"", "cipherChaining=\"ChainingModeECB\""},
        {"hash_size_of_another_hash", "hashSize=\"64\"", "hashSize=\"32\""},
        {"key_bits_aes_does_not_have", "keyBits=\"256\"", "keyBits=\"192\""},
        {"block_size_aes_does_not_have", "blockSize=\"16\"", "blockSize=\"8\""},
        {"zero_block_size", "blockSize=\"16\"", "blockSize=\"0\""},
        {"salt_size_beyond_salt", "saltSize=\"16\"", "saltSize=\"20\""},
        {"zero_salt_size", "saltSize=\"16\"", "saltSize=\"0\""},
        {"spin_count_above_cap", "spinCount=\"5\"",
         "spinCount=\"" + std::to_string(Limits::MAX_SPIN_COUNT + 1) + "\""},
        {"verifier_value_shorter_than_hash", hashValue, hashValue.substr(0, 44)},
        {"key_value_shorter_than_key", keyValue, keyValue.substr(0, 24)},
        {"verifier_input_not_whole_blocks", "encryptedVerifierHashInput=\"",
         "encryptedVerifierHashInput=\"AAAA"},
    };
    for (const auto& c : cases) {
        EncryptionData target = *data;
        EXPECT_THROW(target.ParseData(information(replaced(xml, c.from, c.to))), encryption_exception)
            << c.name;
        // Nothing half-filled is handed on.
        EXPECT_EQ(target.keyData, data->keyData) << c.name;
        EXPECT_EQ(target.encryptedKey, data->encryptedKey) << c.name;
        EXPECT_TRUE(target.unparsed) << c.name;
    }
    EXPECT_THROW(EncryptionData(Bytes{4, 0, 4, 0}), encryption_exception);
    // A generated descriptor whose encryptor is not filled is no descriptor
    // a file can hold.
    EXPECT_THROW(EncryptionData(information(xmlOf(*EncryptionData::Generate()))), encryption_exception);
    // The version and the reserved word are only logged.
    EXPECT_TRUE(EncryptionData(information(xml, 0x00030004)) == *data);
}

TEST(EncryptionData, DamagedWrapperIsRefused) {
    const Bytes block = written(*filled());
    const struct {
        const char* name;
        size_t at;
        uint64_t value;
        int size;
        uint64_t position;
        size_t cut;
    } cases[] = {
        {"header", 0, 0x1122334455667788ull, 8, 0, 0},
        {"footer", block.size() - 8, 0, 8, 0, 0},
        {"information_past_end", 20, block.size(), 4, 0, 0},
        {"information_too_short", 20, 4, 4, 0, 0},
        {"information_huge", 20, 0xFFFFFFF0u, 4, 0, 0},
        {"file_cut_short", 0, EncryptionData::Header, 8, 0, 1},
        {"position_past_end", 0, EncryptionData::Header, 8, block.size() + 10, 0},
        {"position_near_end", 0, EncryptionData::Header, 8, block.size() - 20, 0},
    };
    for (const auto& c : cases) {
        Bytes bytes = block;
        for (int i = 0; i < c.size; ++i) bytes[c.at + i] = static_cast<uint8_t>(c.value >> (8 * i));
        bytes.resize(bytes.size() - c.cut);
        MSUTILS::MemoryStream stream(bytes, FileOpenModeRead);
        EncryptionData data;
        EXPECT_THROW(data.Read(FileNodeChunkReference(c.position, block.size()), stream),
                     encryption_exception)
            << c.name;
        EXPECT_TRUE(data.unparsed) << c.name;
        EXPECT_TRUE(data.keyData.saltValue.empty()) << c.name;
    }
}

}  // namespace
