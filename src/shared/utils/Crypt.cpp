#include "shared/utils/Crypt.h"

#include "platform/Cipher.h"

namespace Korvanth {

Buffer Crypt::operator()(const Buffer&) const {
    return Buffer();
}

std::unique_ptr<Crypt> Crypt::operator!() const {
    return nullptr;
}

namespace CryptDetail {
namespace {

// A key longer than the cipher needs contributes its leading bytes, as does
// a longer salt; shorter ones cannot be used.
Buffer aesCbc(Direction direction, Cipher::Mode mode, const Buffer& salt, const Buffer& key, size_t keyLength,
              const Buffer& input) {
    // Cipher feedback is not implemented; see the triple-DES transform.
    if (mode != Cipher::CBC) throw encryption_exception();
    if (key.size() < keyLength || salt.size() < Platform::kAESBlockSize) throw encryption_exception();
    if (input.empty()) return Buffer();
    if (input.size() % Platform::kAESBlockSize != 0) throw encryption_exception();
    Buffer output(input.size(), '\0');
    size_t written = 0;
    const auto status =
        Platform::aesCbcNoPadding(direction == Direction::Encrypt ? Platform::CipherOperation::Encrypt
                                                                  : Platform::CipherOperation::Decrypt,
                                  key.data(), keyLength, salt.data(), input.data(), input.size(),
                                  output.data(), output.size(), written);
    if (status != Platform::CipherStatus::Success || written != input.size()) throw encryption_exception();
    return output;
}

}  // namespace

Buffer transform(Direction direction, Cipher::Mode mode, const CipherAES128& params, const Buffer& input) {
    return aesCbc(direction, mode, params.salt, params.key, 16, input);
}

Buffer transform(Direction direction, Cipher::Mode mode, const CipherAES256& params, const Buffer& input) {
    return aesCbc(direction, mode, params.salt, params.key, 32, input);
}

// Neither triple DES nor cipher feedback is implemented: refusing is safer
// than handing back bytes that a caller might store as if encrypted.
Buffer transform(Direction, Cipher::Mode, const CipherDES&, const Buffer&) {
    throw encryption_exception();
}

}  // namespace CryptDetail
}  // namespace Korvanth
