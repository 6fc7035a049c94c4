#include "shared/MS/ONESTORE/OtherStructures/EncryptionData.h"

#include <algorithm>
#include <pugixml.hpp>
#include <sstream>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/Limits.h"
#include "shared/MS/ONESTORE/Utils/SecurityContext.h"
#include "shared/MS/utils/MemoryStream.h"
#include "shared/utils/BitConverter.h"
#include "shared/utils/Buffer.h"
#include "shared/utils/EncryptionException.h"
#include "shared/utils/Log.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

namespace {

constexpr const char* PROJECT = "re_vivuzodo_zid";

constexpr uint32_t FIRST_WORD = 3;
constexpr uint32_t SECOND_WORD = 16;
constexpr uint32_t VERSION = 0x00040004;
constexpr uint32_t RESERVED = 0x40;
// Header, first word, total length, second word, information length.
constexpr uint64_t PREFIX_SIZE = 24;
constexpr uint64_t FOOTER_SIZE = 8;
// Version and reserved word lead the encryption information.
constexpr size_t INFORMATION_HEADER_SIZE = 8;

constexpr const char* DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
constexpr const char* NAMESPACE = "http://schemas.microsoft.com/office/2006/encryption";
constexpr const char* PASSWORD_NAMESPACE = "http://schemas.microsoft.com/office/2006/keyEncryptor/password";

constexpr uint32_t SPIN_COUNT = 100000;
constexpr uint16_t SALT_SIZE = 16;

constexpr const char* READ_FAILURE = "Was not able to read Encryption Data";

[[noreturn]] void fail(const char* message) {
    KLOG(PROJECT, 1) << message << EndL;
    throw encryption_exception(message);
}

// --- Reading attributes --------------------------------------------------------

// Decimal digits only, within the field's range: OneNote writes nothing
// else, and a number with anything around it is damage.
template <class T>
bool readNumber(const pugi::xml_node& node, const char* name, T& out) {
    const pugi::xml_attribute attribute = node.attribute(name);
    const std::string text = attribute ? attribute.value() : "";
    if (text.empty() || text.size() > 10) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > static_cast<uint64_t>(static_cast<T>(~T(0)))) return false;
    out = static_cast<T>(value);
    return true;
}

bool readText(const pugi::xml_node& node, const char* name, std::string& out) {
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute || *attribute.value() == '\0') return false;
    out = attribute.value();
    return true;
}

bool readKeyData(const pugi::xml_node& node, KeyData& out) {
    return readNumber(node, "saltSize", out.saltSize) && readNumber(node, "blockSize", out.blockSize) &&
           readNumber(node, "keyBits", out.keyBits) && readNumber(node, "hashSize", out.hashSize) &&
           readText(node, "cipherAlgorithm", out.cipherAlgorithm) &&
           readText(node, "cipherChaining", out.cipherChaining) &&
           readText(node, "hashAlgorithm", out.hashAlgorithm) && readText(node, "saltValue", out.saltValue);
}

bool readEncryptedKey(const pugi::xml_node& node, EncryptedKey& out) {
    return readNumber(node, "spinCount", out.spinCount) && readKeyData(node, out) &&
           readText(node, "encryptedVerifierHashInput", out.encryptedVerifierHashInput) &&
           readText(node, "encryptedVerifierHashValue", out.encryptedVerifierHashValue) &&
           readText(node, "encryptedKeyValue", out.encryptedKeyValue);
}

// --- Checking parameters -------------------------------------------------------

size_t decodedSize(const std::string& base64) {
    return Buffer(base64).decodeBASE64().size();
}

// Sizes that the named cipher and hash do not allow would make the password
// context work on nonsense (or divide by a zero block size).
void checkKeyData(const KeyData& keyData) {
    _CipherBlockSize(keyData);
    const uint16_t hashSize = _HashSize(keyData.hashAlgorithm);
    if (hashSize == 0 || keyData.hashSize != hashSize) throw encryption_exception();
    if (keyData.saltSize == 0 || decodedSize(keyData.saltValue) != keyData.saltSize)
        throw encryption_exception();
}

bool wholeBlocks(size_t size, size_t blockSize) {
    return size != 0 && size % blockSize == 0;
}

void checkParameters(const KeyData& keyData, const EncryptedKey& encryptor) {
    checkKeyData(keyData);
    checkKeyData(encryptor);
    if (encryptor.spinCount > Limits::MAX_SPIN_COUNT) throw encryption_exception();
    const size_t hashValue = decodedSize(encryptor.encryptedVerifierHashValue);
    const size_t keyValue = decodedSize(encryptor.encryptedKeyValue);
    if (!wholeBlocks(decodedSize(encryptor.encryptedVerifierHashInput), encryptor.blockSize) ||
        !wholeBlocks(hashValue, encryptor.blockSize) || hashValue < encryptor.hashSize ||
        !wholeBlocks(keyValue, encryptor.blockSize) || keyValue < keyData.keyBits / 8)
        throw encryption_exception();
}

// --- Writing -------------------------------------------------------------------

void setKeyDataAttributes(pugi::xml_node node, const KeyData& k) {
    node.append_attribute("saltSize") = std::to_string(k.saltSize).c_str();
    node.append_attribute("blockSize") = std::to_string(k.blockSize).c_str();
    node.append_attribute("keyBits") = std::to_string(k.keyBits).c_str();
    node.append_attribute("hashSize") = std::to_string(k.hashSize).c_str();
    node.append_attribute("cipherAlgorithm") = k.cipherAlgorithm.c_str();
    node.append_attribute("cipherChaining") = k.cipherChaining.c_str();
    node.append_attribute("hashAlgorithm") = k.hashAlgorithm.c_str();
    node.append_attribute("saltValue") = k.saltValue.c_str();
}

void writeBytes(Stream& stream, const std::vector<uint8_t>& bytes) {
    stream.Write(&bytes, 0, static_cast<int>(bytes.size()));
}

void writeInformationPrefix(Stream& stream, size_t informationSize) {
    const auto length = static_cast<uint32_t>(informationSize);
    writeUInt32LE(stream, FIRST_WORD);
    writeUInt32LE(stream, length + 16);
    writeUInt32LE(stream, SECOND_WORD);
    writeUInt32LE(stream, length);
}

KeyData generatedKeyData() {
    KeyData k;
    k.saltSize = SALT_SIZE;
    k.blockSize = 16;
    k.keyBits = 256;
    k.hashSize = 64;
    k.cipherAlgorithm = "AES";
    k.cipherChaining = "ChainingModeCBC";
    k.hashAlgorithm = "SHA512";
    k.saltValue = Buffer(static_cast<size_t>(SALT_SIZE)).encodeBASE64();
    return k;
}

}  // namespace

EncryptionData::EncryptionData(const std::vector<uint8_t>& information) {
    ParseData(information);
}

std::shared_ptr<EncryptionData> EncryptionData::Generate() {
    auto data = std::make_shared<EncryptionData>();
    data->keyData = generatedKeyData();
    static_cast<KeyData&>(data->encryptedKey) = generatedKeyData();
    data->encryptedKey.spinCount = SPIN_COUNT;
    return data;
}

bool EncryptionData::ParseData(const std::vector<uint8_t>& information) {
    if (information.size() < INFORMATION_HEADER_SIZE) fail(READ_FAILURE);
    if (BitConverter::ToUInt32(&information, 0) != VERSION)
        KLOG(PROJECT, 1) << "Encryption data : Version info should be 0x00040004" << EndL;
    if (BitConverter::ToUInt32(&information, 4) != RESERVED)
        KLOG(PROJECT, 1) << "Encryption data : 4 bytes after version info should be 0x00000040" << EndL;

    // The text ends at a zero byte, if there is one.
    const auto begin = information.begin() + INFORMATION_HEADER_SIZE;
    const auto end = std::find(begin, information.end(), 0);
    pugi::xml_document document;
    if (!document.load_buffer(information.data() + INFORMATION_HEADER_SIZE, static_cast<size_t>(end - begin),
                              pugi::parse_default, pugi::encoding_utf8))
        fail(READ_FAILURE);

    // The elements are found by position: keyData first, the password key
    // encryptor inside the last child (keyEncryptors).
    const pugi::xml_node root = document.document_element();
    KeyData parsedKeyData;
    EncryptedKey parsedEncryptedKey;
    if (!readKeyData(root.first_child(), parsedKeyData) ||
        !readEncryptedKey(root.last_child().first_child().first_child(), parsedEncryptedKey))
        fail(READ_FAILURE);
    try {
        checkParameters(parsedKeyData, parsedEncryptedKey);
    } catch (const encryption_exception&) {
        KLOG(PROJECT, 1) << "Encryption data : parameters outside the supported ciphers and hashes" << EndL;
        throw;
    }

    unparsed = false;
    keyData = parsedKeyData;
    encryptedKey = parsedEncryptedKey;
    parsedInformation_ = information;
    parsedKeyData_ = std::move(parsedKeyData);
    parsedEncryptedKey_ = std::move(parsedEncryptedKey);
    return true;
}

void EncryptionData::SerializeData(std::vector<uint8_t>& xml) const {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("encryption");
    pugi::xml_node keyDataNode = root.append_child("keyData");
    pugi::xml_node encryptors = root.append_child("keyEncryptors");
    pugi::xml_node encryptor = encryptors.append_child("keyEncryptor");
    pugi::xml_node encryptedKeyNode = encryptor.append_child("p:encryptedKey");

    root.append_attribute("xmlns") = NAMESPACE;
    root.append_attribute("xmlns:p") = PASSWORD_NAMESPACE;
    setKeyDataAttributes(keyDataNode, keyData);
    encryptor.append_attribute("uri") = PASSWORD_NAMESPACE;
    encryptedKeyNode.append_attribute("spinCount") = std::to_string(encryptedKey.spinCount).c_str();
    setKeyDataAttributes(encryptedKeyNode, encryptedKey);
    encryptedKeyNode.append_attribute("encryptedVerifierHashInput") =
        encryptedKey.encryptedVerifierHashInput.c_str();
    encryptedKeyNode.append_attribute("encryptedVerifierHashValue") =
        encryptedKey.encryptedVerifierHashValue.c_str();
    encryptedKeyNode.append_attribute("encryptedKeyValue") = encryptedKey.encryptedKeyValue.c_str();

    std::ostringstream out;
    out << DECLARATION;
    root.print(out, "", pugi::format_raw);
    std::string text = out.str();
    // Empty elements end right after their last attribute's quote.
    for (size_t at; (at = text.find("\" />")) != std::string::npos;) text.erase(at + 1, 1);
    xml.assign(text.begin(), text.end());
}

std::vector<uint8_t> EncryptionData::information() const {
    if (!parsedInformation_.empty() && keyData == parsedKeyData_ && encryptedKey == parsedEncryptedKey_)
        return parsedInformation_;
    std::vector<uint8_t> xml;
    SerializeData(xml);
    std::vector<uint8_t> result;
    BitConverter::GetBytes(&result, static_cast<unsigned int>(VERSION));
    std::vector<uint8_t> reserved;
    BitConverter::GetBytes(&reserved, static_cast<unsigned int>(RESERVED));
    result.insert(result.end(), reserved.begin(), reserved.end());
    result.insert(result.end(), xml.begin(), xml.end());
    return result;
}

bool EncryptionData::Read(const FileNodeChunkReference& reference, Stream& stream) {
    const uint64_t position = reference.GetPosition();
    const long long lengthSigned = stream.Length();
    const uint64_t length = lengthSigned > 0 ? static_cast<uint64_t>(lengthSigned) : 0;
    if (position > length || length - position < PREFIX_SIZE + INFORMATION_HEADER_SIZE + FOOTER_SIZE)
        fail("Encryption data lies outside the file");

    std::vector<uint8_t> prefix;
    stream.Seek(static_cast<long long>(position), SeekOriginBegin);
    if (stream.Read(prefix, 0, static_cast<int>(PREFIX_SIZE)) != static_cast<int>(PREFIX_SIZE))
        fail("Encryption data lies outside the file");
    if (BitConverter::ToUInt64(&prefix, 0) != Header)
        fail("Encryption data Header MUST be 0xFB6BA385DAD1A067");
    if (BitConverter::ToUInt32(&prefix, 8) != FIRST_WORD)
        KLOG(PROJECT, 1)
            << "Encryption data : First unknown 4 bytes should be 0x00000003 (not sure about this)" << EndL;
    if (BitConverter::ToUInt32(&prefix, 16) != SECOND_WORD)
        KLOG(PROJECT, 1)
            << "Encryption data : Second unknown 4 bytes should be 0x00000010 (not sure about this)" << EndL;

    // The information length comes from the file: it must fit the bytes there.
    const uint64_t informationSize = BitConverter::ToUInt32(&prefix, 20);
    if (informationSize < INFORMATION_HEADER_SIZE || informationSize > Limits::MAX_ENCRYPTION_DATA_SIZE ||
        informationSize > length - position - PREFIX_SIZE - FOOTER_SIZE)
        fail("Encryption data lies outside the file");
    std::vector<uint8_t> information;
    std::vector<uint8_t> footer;
    if (stream.Read(information, 0, static_cast<int>(informationSize)) != static_cast<int>(informationSize) ||
        stream.Read(footer, 0, static_cast<int>(FOOTER_SIZE)) != static_cast<int>(FOOTER_SIZE))
        fail("Encryption data lies outside the file");
    if (BitConverter::ToUInt64(&footer, 0) != Footer)
        fail("Encryption data Footer MUST be 0x2649294F8E198B3C");
    return ParseData(information);
}

void EncryptionData::Write(Stream& stream) const {
    const std::vector<uint8_t> bytes = information();
    writeUInt64LE(stream, Header);
    writeInformationPrefix(stream, bytes.size());
    writeBytes(stream, bytes);
    stream.Flush();
    writeUInt64LE(stream, Footer);
}

void EncryptionData::WriteFSS(Stream& stream) const {
    const std::vector<uint8_t> bytes = information();
    writeInformationPrefix(stream, bytes.size());
    writeBytes(stream, bytes);
    stream.Flush();
}

bool EncryptionData::operator==(const EncryptionData& other) const {
    // The encryptor's salt, sizes and algorithm names do not take part: the
    // encrypted values already differ when those do.
    return keyData == other.keyData && encryptedKey.spinCount == other.encryptedKey.spinCount &&
           encryptedKey.encryptedVerifierHashInput == other.encryptedKey.encryptedVerifierHashInput &&
           encryptedKey.encryptedVerifierHashValue == other.encryptedKey.encryptedVerifierHashValue &&
           encryptedKey.encryptedKeyValue == other.encryptedKey.encryptedKeyValue;
}

std::vector<uint8_t> encryption_data_serialize(const EncryptionData& data) {
    MSUTILS::MemoryStream stream;
    data.Write(stream);
    std::vector<uint8_t> bytes;
    stream.ToArray(bytes);
    return bytes;
}

}  // namespace Korvanth::MSONESTORE
