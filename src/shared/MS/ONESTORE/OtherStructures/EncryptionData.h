#pragma once
// Korvanth::MSONESTORE::EncryptionData: how a password-protected section says
// it is encrypted (the agile descriptor of Office documents: cipher, hash,
// salts, spin count, wrapped keys), read from the block a revision's
// encryption key node refers to. Shared by pointer; no descriptor at all is
// how a store, revision or object without protection is told apart. The
// descriptor does no cryptography itself (SecurityContext does): it holds the
// parameters, reads and writes them, and makes fresh ones.
//
// Reading is all or nothing: a block or an XML text that is damaged, or
// parameters that no supported cipher and hash allow, throw
// encryption_exception and leave the descriptor as it was.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Korvanth {
class Stream;
}

namespace Korvanth::MSONESTORE {

class FileNodeChunkReference;

// The parameters of one key description (the XML attributes of [MS-OFFCRYPTO]).
struct KeyData {
    uint16_t saltSize = 0;
    uint16_t blockSize = 0;
    uint32_t keyBits = 0;
    uint16_t hashSize = 0;
    std::string cipherAlgorithm;  // "AES"
    std::string cipherChaining;   // "ChainingModeCBC"
    std::string hashAlgorithm;    // "SHA512"
    std::string saltValue;        // Base64 text, as stored

    bool operator==(const KeyData&) const = default;
};

// The password key encryptor.
struct EncryptedKey : KeyData {
    uint32_t spinCount = 0;
    std::string encryptedVerifierHashInput;  // Base64 texts, as stored
    std::string encryptedVerifierHashValue;
    std::string encryptedKeyValue;

    bool operator==(const EncryptedKey&) const = default;
};

class EncryptionData {
public:
    using Ptr = std::shared_ptr<EncryptionData>;

    // The binary wrapper around the descriptor in a file.
    static constexpr uint64_t Header = 0xFB6BA385DAD1A067ull;
    static constexpr uint64_t Footer = 0x2649294F8E198B3Cull;

    // Empty texts, zero numbers.
    EncryptionData() = default;
    // Parses encryption information (version, reserved word, XML), as the
    // transfer form carries it after its first 16 bytes.
    explicit EncryptionData(const std::vector<uint8_t>& information);

    // Fresh parameters: AES-256 in CBC chaining, SHA-512, 16-byte salts and
    // blocks, 100000 spins, new random salts. The three encrypted values of
    // the key encryptor stay empty until SecurityContext::Generate fills them.
    static std::shared_ptr<EncryptionData> Generate();

    // Fills the fields from encryption information; returns true or throws
    // encryption_exception (the fields then keep their values).
    bool ParseData(const std::vector<uint8_t>& information);
    // The XML descriptor text.
    void SerializeData(std::vector<uint8_t>& xml) const;

    // Reads the binary wrapper at the reference's position; returns true or
    // throws encryption_exception (the fields then keep their values).
    bool Read(const FileNodeChunkReference& reference, Stream& stream);
    // The binary wrapper at the stream's current position.
    void Write(Stream& stream) const;
    // The transfer form: the wrapper without its header and footer.
    void WriteFSS(Stream& stream) const;

    // Compares the parameters and the encrypted values; how the descriptor
    // came to be (read or generated) does not count.
    bool operator==(const EncryptionData& other) const;
    bool operator!=(const EncryptionData& other) const { return !(*this == other); }

    // True until information has been parsed into the descriptor.
    bool unparsed = true;
    KeyData keyData;
    EncryptedKey encryptedKey;

private:
    std::vector<uint8_t> information() const;

    // The encryption information as parsed, and the fields it gave. OneNote's
    // XML text differs from the one written here (it declares one namespace
    // more), so a descriptor written back unchanged keeps the bytes it was
    // read from.
    std::vector<uint8_t> parsedInformation_;
    KeyData parsedKeyData_;
    EncryptedKey parsedEncryptedKey_;
};

// The binary wrapper as bytes.
std::vector<uint8_t> encryption_data_serialize(const EncryptionData& data);

}  // namespace Korvanth::MSONESTORE
