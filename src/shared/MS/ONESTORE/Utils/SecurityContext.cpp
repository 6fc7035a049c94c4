#include "shared/MS/ONESTORE/Utils/SecurityContext.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <stdexcept>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/Limits.h"
#include "shared/MS/ONESTORE/OtherStructures/EncryptionData.h"
#include "shared/utils/Crypt.h"
#include "shared/utils/Log.h"
#include "shared/utils/Stream.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

namespace {

constexpr const char* PROJECT = "re_vivuzodo_zid";

// The envelope of encrypted object data: a GUID and the padding count lead
// the data.
constexpr size_t ENVELOPE_GUID_SIZE = 16;
constexpr size_t ENVELOPE_HEADER_SIZE = ENVELOPE_GUID_SIZE + 2;
// An encrypted stream starts with its plaintext length.
constexpr size_t STREAM_LENGTH_SIZE = 8;

Buffer le32(uint32_t value) {
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    return Buffer(bytes, sizeof bytes);
}

Buffer le64(uint64_t value) {
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    return Buffer(bytes, sizeof bytes);
}

uint64_t readLE64(const char* bytes) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// Shorter strings are padded with 0x36, longer ones cut.
Buffer fit(Buffer bytes, size_t length) {
    bytes.resize(length, '\x36');
    return bytes;
}

void padWithZeros(Buffer& bytes, size_t blockSize) {
    if (blockSize != 0 && bytes.size() % blockSize != 0)
        bytes.append(blockSize - bytes.size() % blockSize, '\0');
}

Buffer decodeBase64(const std::string& text) {
    return Buffer(text).decodeBASE64();
}

// A password whose bytes are not UTF-8 would decode to the empty text and so
// open whatever the empty password opens.
bool decodesAsUTF8(const CharBuffer<Encoding::UTF8>& password) {
    return password.empty() || !String(password).empty();
}

struct NamedHash {
    const char* name;
    Buffer (Buffer::*digest)() const;
    uint16_t size;
};

constexpr NamedHash HASHES[] = {
    {"SHA1", &Buffer::getHashSHA1, 20},
    {"SHA256", &Buffer::getHashSHA256, 32},
    {"SHA384", &Buffer::getHashSHA384, 48},
    {"SHA512", &Buffer::getHashSHA512, 64},
    {"MD5", &Buffer::getHashMD5, 16},
    {"MD4", &Buffer::getHashMD4, 16},
    {"MD2", &Buffer::getHashMD2, 16},
    {"RIPEMD-160", &Buffer::getHashRIPEMD160, 20},
    {"RIPEMD-128", &Buffer::getHashRIPEMD128, 16},
    {"WHIRLPOOL", &Buffer::getHashWhirlpool, 64},
};

const NamedHash* findHash(const std::string& name) {
    for (const auto& hash : HASHES)
        if (name == hash.name) return &hash;
    return nullptr;
}

// The iterated password hash before the block key is mixed in: the costly
// part, shared by the keys derived with different block keys.
Buffer spinPassword(const Buffer& salt, const CharBuffer<Encoding::UTF8>& password, uint32_t spinCount,
                    const HashFunction& hash) {
    if (spinCount > Limits::MAX_SPIN_COUNT) throw encryption_exception();
    Buffer h = SecurityContext::HashPassword(salt, password, hash);
    Buffer input;
    for (uint32_t i = 0; i < spinCount; ++i) {
        input = le32(i);
        input += h;
        h = hash(input);
    }
    return h;
}

Buffer finishKey(const Buffer& spun, const Buffer& blockKey, uint32_t keyBits, const HashFunction& hash) {
    return fit(SecurityContext::Hash(spun, blockKey, hash), keyBits / 8);
}

void wipe(Buffer& bytes) {
    if (!bytes.empty()) explicit_bzero(bytes.data(), bytes.size());
}

// A copy of the key that overwrites its bytes before its memory goes back
// to the allocator; the bytes given are wiped. Null for an empty key.
std::shared_ptr<const Buffer> holdKey(Buffer& key) {
    if (key.empty()) return nullptr;
    std::shared_ptr<const Buffer> held(new Buffer(key), [](const Buffer* bytes) {
        wipe(*const_cast<Buffer*>(bytes));
        delete bytes;
    });
    wipe(key);
    return held;
}

template <class Params>
Buffer runCipher(const Params& params, Cipher::Mode mode, const Buffer& input, bool encrypt) {
    if (mode == Cipher::CBC) {
        const Encrypt<Params, Cipher::CBC> encryptor(params);
        return encrypt ? encryptor(input) : (*!encryptor)(input);
    }
    const Encrypt<Params, Cipher::CFB> encryptor(params);
    return encrypt ? encryptor(input) : (*!encryptor)(input);
}

}  // namespace

struct SecurityContext::DerivedKeys {
    Buffer iv;
    Buffer verifierInputKey;
    Buffer verifierValueKey;
    Buffer keyValueKey;
};

// --- Free functions ----------------------------------------------------------

HashFunction _Hash(const std::string& name) {
    if (const NamedHash* hash = findHash(name)) {
        const auto digest = hash->digest;
        return [digest](const Buffer& input) { return (input.*digest)(); };
    }
    KLOG(PROJECT, 1) << "HASH algorithm is not implemented: " << name << ". Critical." << EndL;
    // Empty digests would make every verifier match: refuse at first use.
    return [](const Buffer&) -> Buffer { throw encryption_exception("HASH algorithm is not implemented"); };
}

uint16_t _HashSize(const std::string& name) {
    const NamedHash* hash = findHash(name);
    return hash ? hash->size : 0;
}

uint16_t _CipherBlockSize(const KeyData& keyData) {
    const bool knownChaining =
        keyData.cipherChaining == "ChainingModeCBC" || keyData.cipherChaining == "ChainingModeCFB";
    uint16_t blockSize = 0;
    if (keyData.cipherAlgorithm == "AES" && (keyData.keyBits == 128 || keyData.keyBits == 256))
        blockSize = 16;
    else if (keyData.cipherAlgorithm == "3DES" && keyData.keyBits == 192)
        blockSize = 8;
    if (!knownChaining || blockSize == 0 || keyData.blockSize != blockSize) throw encryption_exception();
    return blockSize;
}

void _Crypt(const KeyData& keyData, const Buffer& iv, const Buffer& key, const Buffer& input, Buffer& output,
            bool encrypt) {
    if (key.empty()) throw std::runtime_error("Unable to crypt: empty key");
    _CipherBlockSize(keyData);
    const Cipher::Mode mode = keyData.cipherChaining == "ChainingModeCBC" ? Cipher::CBC : Cipher::CFB;
    // A cipher that refuses its input (a length that is no whole number of
    // blocks) throws: an empty result would pass for decrypted data.
    if (keyData.cipherAlgorithm == "3DES")
        output = runCipher(CipherDES(iv, key, key, key), mode, input, encrypt);
    else if (keyData.keyBits == 128)
        output = runCipher(CipherAES128(iv, key), mode, input, encrypt);
    else
        output = runCipher(CipherAES256(iv, key), mode, input, encrypt);
}

// --- SecurityContext -----------------------------------------------------------

SecurityContext::SecurityContext(std::shared_ptr<EncryptionData> data)
    : blockKeyEncryptedKeyValue_("\x14\x6E\x0B\xE7\xAB\xAC\xD0\xD6", 8),
      blockKeyVerifierHashInput_("\xFE\xA7\xD2\x76\x3B\x4B\x9E\x79", 8),
      blockKeyVerifierHashValue_("\xD7\xAA\x0F\x6D\x30\x61\x34\x4E", 8),
      data_(std::move(data)) {
    if (!data_) throw std::runtime_error("SecurityContext needs encryption data");
    keyDataHash_ = _Hash(data_->keyData.hashAlgorithm);
    keyEncryptorHash_ = _Hash(data_->encryptedKey.hashAlgorithm);
}

std::shared_ptr<SecurityContext> SecurityContext::Generate(const std::string& password) {
    return Generate(password, EncryptionData::Generate());
}

std::shared_ptr<SecurityContext> SecurityContext::Generate(const std::string& password,
                                                           std::shared_ptr<EncryptionData> data) {
    const CharBuffer<Encoding::UTF8> utf8(password);
    if (!decodesAsUTF8(utf8)) throw std::runtime_error("The password is not valid UTF-8");
    auto context = std::make_shared<SecurityContext>(std::move(data));
    EncryptedKey& encryptor = context->data_->encryptedKey;
    const DerivedKeys keys = context->deriveKeys(encryptor, utf8, true);

    const Buffer verifierInput(static_cast<size_t>(encryptor.saltSize));
    Buffer sealed;
    _Crypt(encryptor, keys.iv, keys.verifierInputKey, verifierInput, sealed, true);
    const std::string hashInput = sealed.encodeBASE64();

    Buffer verifierHash = context->keyEncryptorHash_(verifierInput);
    padWithZeros(verifierHash, encryptor.blockSize);
    _Crypt(encryptor, keys.iv, keys.verifierValueKey, verifierHash, sealed, true);
    const std::string hashValue = sealed.encodeBASE64();

    const Buffer intermediateKey(static_cast<size_t>(encryptor.keyBits / 8));
    _Crypt(encryptor, keys.iv, keys.keyValueKey, intermediateKey, sealed, true);

    encryptor.encryptedVerifierHashInput = hashInput;
    encryptor.encryptedVerifierHashValue = hashValue;
    encryptor.encryptedKeyValue = sealed.encodeBASE64();
    return context;
}

std::shared_ptr<EncryptionData> SecurityContext::GetEncryptionData() const {
    return data_;
}

uint16_t SecurityContext::GetBlockSize() const {
    return data_->keyData.blockSize;
}

bool SecurityContext::HasKey() const {
    return loadedKey() != nullptr;
}

void SecurityContext::ForgetKey() {
    replaceKey(nullptr);
}

SecurityContext::Key SecurityContext::loadedKey() const {
    std::lock_guard<std::mutex> guard(keyLock_);
    return intermediateKey_;
}

SecurityContext::Key SecurityContext::requireKey() const {
    Key key = loadedKey();
    if (!key) throw std::runtime_error("Unable to crypt: empty key");
    return key;
}

void SecurityContext::replaceKey(Key key) {
    {
        std::lock_guard<std::mutex> guard(keyLock_);
        intermediateKey_.swap(key);
    }
    // `key` now holds the one replaced: it is wiped as it goes out of scope
    // here, outside the lock, or by the last call still using it.
}

bool SecurityContext::TestPassword(const std::string& password) {
    // A test that does not succeed leaves no key, whatever was loaded.
    ForgetKey();
    const CharBuffer<Encoding::UTF8> utf8(password);
    if (!decodesAsUTF8(utf8)) return false;
    const EncryptedKey& encryptor = data_->encryptedKey;
    const DerivedKeys keys = deriveKeys(encryptor, utf8, true);
    if (!verify(encryptor, keys)) return false;
    Buffer key;
    _Crypt(encryptor, keys.iv, keys.keyValueKey, decodeBase64(encryptor.encryptedKeyValue), key, false);
    replaceKey(holdKey(key));
    return true;
}

bool SecurityContext::VerifyPassword(const std::string& password) const {
    const CharBuffer<Encoding::UTF8> utf8(password);
    if (!decodesAsUTF8(utf8)) return false;
    return VerifyPassword(data_->encryptedKey, utf8);
}

bool SecurityContext::VerifyPassword(const EncryptedKey& encryptor,
                                     const CharBuffer<Encoding::UTF8>& password) const {
    return verify(encryptor, deriveKeys(encryptor, password, false));
}

Buffer SecurityContext::DecryptIntermediateKey(const EncryptedKey& encryptor,
                                               const CharBuffer<Encoding::UTF8>& password) const {
    const DerivedKeys keys = deriveKeys(encryptor, password, true);
    Buffer key;
    _Crypt(encryptor, keys.iv, keys.keyValueKey, decodeBase64(encryptor.encryptedKeyValue), key, false);
    return key;
}

SecurityContext::DerivedKeys SecurityContext::deriveKeys(const EncryptedKey& encryptor,
                                                         const CharBuffer<Encoding::UTF8>& password,
                                                         bool withKeyValueKey) const {
    const Buffer salt = decodeBase64(encryptor.saltValue);
    const HashFunction& hash = keyEncryptorHash_;
    const Buffer spun = spinPassword(salt, password, encryptor.spinCount, hash);
    DerivedKeys keys;
    keys.iv = GenerateIV(salt, nullptr, encryptor.blockSize, hash);
    keys.verifierInputKey = finishKey(spun, blockKeyVerifierHashInput_, encryptor.keyBits, hash);
    keys.verifierValueKey = finishKey(spun, blockKeyVerifierHashValue_, encryptor.keyBits, hash);
    if (withKeyValueKey)
        keys.keyValueKey = finishKey(spun, blockKeyEncryptedKeyValue_, encryptor.keyBits, hash);
    return keys;
}

bool SecurityContext::verify(const EncryptedKey& encryptor, const DerivedKeys& keys) const {
    Buffer input;
    _Crypt(encryptor, keys.iv, keys.verifierInputKey, decodeBase64(encryptor.encryptedVerifierHashInput),
           input, false);
    Buffer value;
    _Crypt(encryptor, keys.iv, keys.verifierValueKey, decodeBase64(encryptor.encryptedVerifierHashValue),
           value, false);
    const Buffer expected = keyEncryptorHash_(input);
    // The stored value may carry padding up to the block size.
    return !expected.empty() && value.size() >= expected.size() &&
           std::memcmp(value.data(), expected.data(), expected.size()) == 0;
}

Buffer SecurityContext::GenerateIV(const Buffer& salt, const Buffer* blockKey, uint16_t blockSize,
                                   const HashFunction& hash) {
    return fit(blockKey ? Hash(salt, *blockKey, hash) : salt, blockSize);
}

Buffer SecurityContext::GeneratePasswordHash(const Buffer& salt, const CharBuffer<Encoding::UTF8>& password,
                                             uint32_t keyBits, uint32_t spinCount, const Buffer& blockKey,
                                             const HashFunction& hash) {
    return finishKey(spinPassword(salt, password, spinCount, hash), blockKey, keyBits, hash);
}

Buffer SecurityContext::Hash(const Buffer& a, const Buffer& b, const HashFunction& hash) {
    Buffer input = a;
    input += b;
    return hash(input);
}

Buffer SecurityContext::HashPassword(const Buffer& salt, const CharBuffer<Encoding::UTF8>& password,
                                     const HashFunction& hash) {
    if (!decodesAsUTF8(password)) throw std::runtime_error("The password is not valid UTF-8");
    return Hash(salt, String(password).toUTF16LE(), hash);
}

Buffer SecurityContext::segmentIV(uint32_t index) const {
    const KeyData& keyData = data_->keyData;
    const Buffer blockKey = le32(index);
    return GenerateIV(decodeBase64(keyData.saltValue), &blockKey, keyData.blockSize, keyDataHash_);
}

Buffer SecurityContext::Encrypt(const Buffer& data) const {
    if (data.empty()) return Buffer();
    const Key key = requireKey();
    const KeyData& keyData = data_->keyData;
    const size_t blockSize = _CipherBlockSize(keyData);

    const size_t padding = (blockSize - (data.size() + ENVELOPE_HEADER_SIZE) % blockSize) % blockSize;
    Buffer envelope = UUID::Create().toBuffer();
    envelope.reserve(ENVELOPE_HEADER_SIZE + data.size() + padding);
    envelope += static_cast<char>(padding & 0xFF);
    envelope += static_cast<char>(padding >> 8);
    envelope += data;
    envelope.append(padding, '\0');

    Buffer result;
    result.reserve(envelope.size());
    uint32_t index = 0;
    for (size_t at = 0; at < envelope.size(); at += SEGMENT_LENGTH, ++index) {
        const Buffer segment = envelope.substr(at, SEGMENT_LENGTH);
        if (segment.size() % blockSize != 0)
            KLOG(PROJECT, 1) << "Segment length is not divisible by block size!" << EndL;
        result += EncryptSegment(*key, keyData, segment, index);
    }
    return result;
}

Buffer SecurityContext::Decrypt(const Buffer& data) const {
    if (data.empty()) return Buffer();
    const Key key = requireKey();
    Buffer result;
    result.reserve(data.size());
    uint32_t index = 0;
    for (size_t at = 0; at < data.size(); at += SEGMENT_LENGTH, ++index)
        result += DecryptSegment(*key, data_->keyData, data.substr(at, SEGMENT_LENGTH), index, nullptr);
    return result;
}

Buffer SecurityContext::EncryptSegment(const Buffer& segment, uint32_t index, const Buffer* iv) const {
    if (segment.empty()) return Buffer();
    const Key key = requireKey();
    const KeyData& keyData = data_->keyData;
    Buffer padded = segment;
    padWithZeros(padded, _CipherBlockSize(keyData));
    Buffer output;
    _Crypt(keyData, iv ? *iv : segmentIV(index), *key, padded, output, true);
    return output;
}

Buffer SecurityContext::DecryptSegment(const Buffer& segment, uint32_t index, const Buffer* iv) const {
    if (segment.empty()) return Buffer();
    const Key key = requireKey();
    return DecryptSegment(*key, data_->keyData, segment, index, iv);
}

Buffer SecurityContext::EncryptSegment(const Buffer& key, const KeyData& keyData, const Buffer& segment,
                                       uint32_t index) const {
    const Buffer blockKey = le32(index);
    Buffer output;
    _Crypt(keyData, GenerateIV(decodeBase64(keyData.saltValue), &blockKey, keyData.blockSize, keyDataHash_),
           key, segment, output, true);
    return output;
}

Buffer SecurityContext::DecryptSegment(const Buffer& key, const KeyData& keyData, const Buffer& segment,
                                       uint32_t index, const Buffer* iv) const {
    Buffer output;
    if (iv) {
        _Crypt(keyData, *iv, key, segment, output, false);
    } else {
        const Buffer blockKey = le32(index);
        _Crypt(keyData,
               GenerateIV(decodeBase64(keyData.saltValue), &blockKey, keyData.blockSize, keyDataHash_), key,
               segment, output, false);
    }
    return output;
}

// --- Stream copies -------------------------------------------------------------

namespace {

// The whole input counts, also after an earlier read ran into its end.
uint64_t inputLength(std::istream& in) {
    in.clear();
    const std::streamoff length = Korvanth::size(in);
    if (length < 0 || !in) throw StoreIOError("Unable to read the input stream");
    return static_cast<uint64_t>(length);
}

void writeAll(std::ostream& out, const Buffer& bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Buffer readUpTo(std::istream& in, size_t count) {
    Buffer bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

}  // namespace

long copy(std::istream& in, std::ostream& out, std::shared_ptr<ISecurityContext> context) {
    return context ? _copy_encrypted(in, out, *context) : _copy_regular(in, out);
}

long _copy_regular(std::istream& in, std::ostream& out) {
    const uint64_t length = inputLength(in);
    // Copying nothing through the stream buffer would mark `out` failed.
    if (length > 0) Korvanth::copy(in, out);
    return static_cast<long>(length);
}

long _copy_encrypted(std::istream& in, std::ostream& out, ISecurityContext& context) {
    const uint64_t length = inputLength(in);
    const size_t blockSize = context.GetBlockSize();
    if (blockSize == 0) throw encryption_exception();

    // One CBC chain over the whole stream, cut into chunks: each chunk after
    // the first continues from the last cipher block of the one before.
    Buffer chunk = le64(length);
    chunk += readUpTo(in, ISecurityContext::SEGMENT_LENGTH - STREAM_LENGTH_SIZE);
    Buffer sealed = context.EncryptSegment(chunk, 0, nullptr);
    writeAll(out, sealed);
    Buffer iv = sealed.substr(sealed.size() - blockSize);
    for (;;) {
        chunk = readUpTo(in, ISecurityContext::SEGMENT_LENGTH);
        if (chunk.empty()) break;
        sealed = context.EncryptSegment(chunk, 0, &iv);
        writeAll(out, sealed);
        iv = sealed.substr(sealed.size() - blockSize);
    }
    const uint64_t total = length + STREAM_LENGTH_SIZE;
    return static_cast<long>((total + blockSize - 1) / blockSize * blockSize);
}

// --- ByteStreamDecryptedSource -------------------------------------------------

ByteStreamDecryptedSource::ByteStreamDecryptedSource(std::shared_ptr<std::istream> input,
                                                     std::shared_ptr<ISecurityContext> context)
    : input_(std::move(input)), context_(std::move(context)) {
    if (!input_ || !context_)
        throw std::runtime_error("ByteStreamDecryptedSource needs a stream and a context");
    encryptedSize_ = inputLength(*input_);
    decryptedSize_ = _read_decrypted_size();
}

uint64_t ByteStreamDecryptedSource::_read_decrypted_size() {
    if (encryptedSize_ < STREAM_LENGTH_SIZE) throw encryption_exception();
    const std::vector<char>& plain = _decrypt_fragment(0, STREAM_LENGTH_SIZE);
    if (cacheStart_ != 0 || plain.size() < STREAM_LENGTH_SIZE) throw encryption_exception();
    const uint64_t length = readLE64(plain.data());
    // A damaged stream or a wrong key gives a length the bytes cannot hold.
    if (length > encryptedSize_ - STREAM_LENGTH_SIZE) throw encryption_exception();
    return length;
}

const std::vector<char>& ByteStreamDecryptedSource::_decrypt_fragment(uint64_t offset, uint64_t count) {
    const uint64_t chunkLength = ISecurityContext::SEGMENT_LENGTH;
    // Nothing lies beyond the encrypted bytes.
    if (offset >= encryptedSize_) return cache_;
    const uint64_t end = offset + std::min(count, encryptedSize_);
    if (offset >= cacheStart_ && end <= cacheStart_ + cache_.size()) return cache_;

    const size_t blockSize = context_->GetBlockSize();
    if (blockSize == 0 || chunkLength % blockSize != 0) throw encryption_exception();
    const uint64_t first = offset / chunkLength;
    if (!cache_.empty() && offset >= cacheStart_ && offset < cacheStart_ + cache_.size()) {
        // Reading on: keep the decrypted chunks from the one holding `offset`.
        const uint64_t drop = first * chunkLength - cacheStart_;
        cache_.erase(cache_.begin(), cache_.begin() + static_cast<std::ptrdiff_t>(drop));
        cacheStart_ = first * chunkLength;
    } else {
        cache_.clear();
        cacheStart_ = first * chunkLength;
    }

    std::istream& in = *input_;
    in.clear();
    const std::streampos saved = in.tellg();
    uint64_t next = (cacheStart_ + cache_.size()) / chunkLength;
    Buffer iv;
    if (next > 0 && next * chunkLength <= encryptedSize_) {
        // A chunk continues the chain from the last cipher block before it.
        in.seekg(static_cast<std::streamoff>(next * chunkLength - blockSize));
        iv = readUpTo(in, blockSize);
        if (iv.size() != blockSize) throw DamagedFileError("Unable to read the encrypted stream");
    } else {
        in.seekg(static_cast<std::streamoff>(next * chunkLength));
    }
    while (cacheStart_ + cache_.size() < end && next * chunkLength < encryptedSize_) {
        const uint64_t length = std::min<uint64_t>(chunkLength, encryptedSize_ - next * chunkLength);
        const Buffer sealed = readUpTo(in, static_cast<size_t>(length));
        if (sealed.size() != length) throw DamagedFileError("Unable to read the encrypted stream");
        const Buffer plain = context_->DecryptSegment(sealed, 0, next == 0 ? nullptr : &iv);
        cache_.insert(cache_.end(), plain.begin(), plain.end());
        iv = sealed.substr(sealed.size() - std::min(blockSize, sealed.size()));
        ++next;
    }
    in.clear();
    if (saved >= 0) in.seekg(saved);
    return cache_;
}

long ByteStreamDecryptedSource::read(char* buffer, long count) {
    if (count <= 0 || position_ < 0 || static_cast<uint64_t>(position_) >= decryptedSize_) return 0;
    const uint64_t wanted = std::min<uint64_t>(static_cast<uint64_t>(count), decryptedSize_ - position_);
    const uint64_t offset = static_cast<uint64_t>(position_) + STREAM_LENGTH_SIZE;
    const std::vector<char>& plain = _decrypt_fragment(offset, wanted);
    if (offset < cacheStart_ || offset + wanted > cacheStart_ + plain.size()) throw encryption_exception();
    std::memcpy(buffer, plain.data() + (offset - cacheStart_), static_cast<size_t>(wanted));
    position_ += static_cast<long long>(wanted);
    return static_cast<long>(wanted);
}

long long ByteStreamDecryptedSource::seek(long long offset, std::ios_base::seekdir direction) {
    long long base = 0;
    if (direction == std::ios_base::cur)
        base = position_;
    else if (direction == std::ios_base::end)
        base = static_cast<long long>(decryptedSize_);
    long long target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
    position_ = target;
    return position_;
}

}  // namespace Korvanth::MSONESTORE
