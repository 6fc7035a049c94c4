#pragma once
// Korvanth::MSONESTORE::SecurityContext: the keys of one protected section
// and the work done with them. A password is checked by deriving its key
// and unwrapping the verifier the descriptor stores; a right one unlocks
// the key the data is encrypted with. Object data is ciphered segment by
// segment of 4096 bytes, embedded files as a single chain read 4096 bytes
// at a time. The password is not kept.

#include <cstdint>
#include <functional>
#include <ios>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/MS/ONESTORE/Utils/ISecurityContext.h"
#include "shared/utils/String.h"

namespace Korvanth::MSONESTORE {

class EncryptionData;
struct KeyData;
struct EncryptedKey;

using HashFunction = std::function<Buffer(const Buffer&)>;

class SecurityContext : public ISecurityContext {
public:
    // `data` must not be null. The new context holds no key.
    explicit SecurityContext(std::shared_ptr<EncryptionData> data);

    // A context over a new descriptor (EncryptionData::Generate) whose
    // password key encryptor is filled for `password` (UTF-8). The context
    // holds no key: call TestPassword with the same password before use.
    static std::shared_ptr<SecurityContext> Generate(const std::string& password);
    // The same over a descriptor made by EncryptionData::Generate (its
    // parameters possibly changed, such as a lower spin count); fills the
    // descriptor's key encryptor.
    static std::shared_ptr<SecurityContext> Generate(const std::string& password,
                                                     std::shared_ptr<EncryptionData> data);

    std::shared_ptr<EncryptionData> GetEncryptionData() const override;
    Buffer Decrypt(const Buffer& data) const override;
    Buffer DecryptSegment(const Buffer& segment, uint32_t index, const Buffer* iv) const override;
    Buffer Encrypt(const Buffer& data) const override;
    Buffer EncryptSegment(const Buffer& segment, uint32_t index, const Buffer* iv) const override;
    uint16_t GetBlockSize() const override;
    bool TestPassword(const std::string& password) override;
    bool VerifyPassword(const std::string& password) const override;
    bool HasKey() const override;
    void ForgetKey() override;

    // The password test and the intermediate key of one key encryptor.
    bool VerifyPassword(const EncryptedKey& encryptor, const CharBuffer<Encoding::UTF8>& password) const;
    Buffer DecryptIntermediateKey(const EncryptedKey& encryptor,
                                  const CharBuffer<Encoding::UTF8>& password) const;

    // One segment with an explicit key; a null `iv` means IV(index). The
    // encrypting form does not pad.
    Buffer DecryptSegment(const Buffer& key, const KeyData& keyData, const Buffer& segment, uint32_t index,
                          const Buffer* iv) const;
    Buffer EncryptSegment(const Buffer& key, const KeyData& keyData, const Buffer& segment,
                          uint32_t index) const;

    // hash(salt || blockKey) fitted to `blockSize`, or the salt itself fitted
    // when there is no block key.
    static Buffer GenerateIV(const Buffer& salt, const Buffer* blockKey, uint16_t blockSize,
                             const HashFunction& hash);
    // The Office agile key derivation from a password.
    static Buffer GeneratePasswordHash(const Buffer& salt, const CharBuffer<Encoding::UTF8>& password,
                                       uint32_t keyBits, uint32_t spinCount, const Buffer& blockKey,
                                       const HashFunction& hash);
    // hash(a || b).
    static Buffer Hash(const Buffer& a, const Buffer& b, const HashFunction& hash);
    // hash(salt || UTF-16LE password).
    static Buffer HashPassword(const Buffer& salt, const CharBuffer<Encoding::UTF8>& password,
                               const HashFunction& hash);

private:
    struct DerivedKeys;
    DerivedKeys deriveKeys(const EncryptedKey& encryptor, const CharBuffer<Encoding::UTF8>& password,
                           bool withKeyValueKey) const;
    bool verify(const EncryptedKey& encryptor, const DerivedKeys& keys) const;
    Buffer segmentIV(uint32_t index) const;

    // The loaded key is never changed in place: learning or forgetting it
    // swaps the pointer under `keyLock_`, and each call holds the key it
    // took for as long as it works with it. The bytes are wiped when the
    // last holder lets them go.
    using Key = std::shared_ptr<const Buffer>;
    Key loadedKey() const;
    // The loaded key; throws std::runtime_error "Unable to crypt: empty key"
    // when there is none.
    Key requireKey() const;
    void replaceKey(Key key);

    // The fixed block keys of Office agile encryption.
    const Buffer blockKeyEncryptedKeyValue_;
    const Buffer blockKeyVerifierHashInput_;
    const Buffer blockKeyVerifierHashValue_;
    std::shared_ptr<EncryptionData> data_;
    mutable std::mutex keyLock_;
    Key intermediateKey_;
    // Makes the segment IVs.
    HashFunction keyDataHash_;
    // Hashes the password and the verifier.
    HashFunction keyEncryptorHash_;
};

// Encrypts (`encrypt` true) or decrypts `input` into `output` with the
// cipher that the key data names. Throws std::runtime_error "Unable to crypt:
// empty key" for an empty key and encryption_exception for parameters
// outside the supported ciphers or data the cipher refuses.
void _Crypt(const KeyData& keyData, const Buffer& iv, const Buffer& key, const Buffer& input, Buffer& output,
            bool encrypt);
// The digest named by an Office encryption hash name (case matters). An
// unknown name gives a function that throws encryption_exception, so that a
// descriptor naming it can never pass a password test.
HashFunction _Hash(const std::string& name);
// The digest length of a known hash name; 0 for an unknown one.
uint16_t _HashSize(const std::string& name);
// The block size of the cipher that the key data names. Throws
// encryption_exception "invalid encryption data" when the cipher, its
// chaining, its key bits and the block size are not a supported combination.
uint16_t _CipherBlockSize(const KeyData& keyData);

// Copies the whole input (from its beginning) to `out`: unchanged without a
// context, as an encrypted stream with one. Returns the bytes written.
long copy(std::istream& in, std::ostream& out, std::shared_ptr<ISecurityContext> context);
long _copy_encrypted(std::istream& in, std::ostream& out, ISecurityContext& context);
long _copy_regular(std::istream& in, std::ostream& out);

// Reads the plaintext of an encrypted stream lazily, a chunk at a time.
// Positions count plaintext data bytes from 0 (the stored length excluded).
class ByteStreamDecryptedSource {
public:
    // Throws encryption_exception when the stream's stored length does not
    // fit the encrypted bytes (a damaged stream or a wrong key).
    ByteStreamDecryptedSource(std::shared_ptr<std::istream> input, std::shared_ptr<ISecurityContext> context);

    // Copies up to `count` bytes; 0 at the end.
    long read(char* buffer, long count);
    // Returns the new position; a target before the start returns -1 and
    // leaves the position as it was.
    long long seek(long long offset, std::ios_base::seekdir direction);

    // The plaintext data length.
    uint64_t size() const { return decryptedSize_; }

    uint64_t _read_decrypted_size();
    // Decrypts into the cache at least `count` bytes from `offset` on and
    // returns the cache. Offsets count plaintext bytes from the very start,
    // the 8-byte length prefix being the first eight.
    const std::vector<char>& _decrypt_fragment(uint64_t offset, uint64_t count);

private:
    std::shared_ptr<std::istream> input_;
    std::shared_ptr<ISecurityContext> context_;
    long long position_ = 0;
    uint64_t encryptedSize_ = 0;
    uint64_t decryptedSize_ = 0;
    std::vector<char> cache_;
    uint64_t cacheStart_ = 0;
};

}  // namespace Korvanth::MSONESTORE
