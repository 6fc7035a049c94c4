#include "platform/Cipher.h"

#include <climits>
#include <memory>

#include "platform/OpenSsl.h"

namespace Platform {
namespace {

struct ContextDeleter {
    decltype(&::EVP_CIPHER_CTX_free) free;
    void operator()(EVP_CIPHER_CTX* context) const { free(context); }
};

const EVP_CIPHER* aesCbc(const detail::OpenSslCalls& calls, size_t keyLength) {
    switch (keyLength) {
        case 16:
            return calls.aes128Cbc();
        case 24:
            return calls.aes192Cbc();
        case 32:
            return calls.aes256Cbc();
        default:
            return nullptr;
    }
}

}  // namespace

CipherStatus aesCbcNoPadding(CipherOperation operation, const void* key, size_t keyLength, const void* iv,
                             const void* in, size_t length, void* out, size_t outCapacity, size_t& written) {
    written = 0;
    if ((keyLength != 16 && keyLength != 24 && keyLength != 32) || !key || !iv)
        return CipherStatus::ParamError;
    if (length % kAESBlockSize != 0) return CipherStatus::AlignmentError;
    if (outCapacity < length) return CipherStatus::BufferTooSmall;
    if (length == 0) return CipherStatus::Success;
    if (!in || !out) return CipherStatus::ParamError;
    // Without the library nothing can be done: a failure, as for any other
    // that the library reports.
    const detail::OpenSslCalls* loaded = detail::tryOpenSsl();
    if (!loaded) return CipherStatus::Failure;
    const detail::OpenSslCalls& calls = *loaded;
    const EVP_CIPHER* cipher = aesCbc(calls, keyLength);
    if (!cipher) return CipherStatus::ParamError;
    // EVP takes int lengths; data beyond that is processed in slices, the
    // context carrying the chain from one slice to the next.
    std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> context(calls.cipherCtxNew(),
                                                            ContextDeleter{calls.cipherCtxFree});
    if (!context) return CipherStatus::Failure;
    const int encrypt = operation == CipherOperation::Encrypt ? 1 : 0;
    if (calls.cipherInit(context.get(), cipher, static_cast<const unsigned char*>(key),
                         static_cast<const unsigned char*>(iv), encrypt, nullptr) != 1)
        return CipherStatus::Failure;
    if (calls.cipherCtxSetPadding(context.get(), 0) != 1) return CipherStatus::Failure;

    const auto* src = static_cast<const unsigned char*>(in);
    auto* dst = static_cast<unsigned char*>(out);
    constexpr size_t kSlice = (INT_MAX / kAESBlockSize) * kAESBlockSize;
    size_t done = 0;
    while (done < length) {
        const size_t slice = length - done < kSlice ? length - done : kSlice;
        int moved = 0;
        if (calls.cipherUpdate(context.get(), dst + done, &moved, src + done, static_cast<int>(slice)) != 1)
            return CipherStatus::Failure;
        done += static_cast<size_t>(moved);
        if (static_cast<size_t>(moved) != slice) return CipherStatus::Failure;
    }
    int tail = 0;
    if (calls.cipherFinal(context.get(), dst + done, &tail) != 1 || tail != 0) return CipherStatus::Failure;
    written = done;
    return CipherStatus::Success;
}

}  // namespace Platform
