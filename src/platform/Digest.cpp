#include "platform/Digest.h"

#include <stdexcept>

#include "platform/OpenSsl.h"
#include "platform/OwnDigests.h"

namespace Platform {
namespace {

constexpr int kAlgorithmCount = static_cast<int>(DigestAlgorithm::Whirlpool) + 1;

// OpenSSL names of the algorithms; null for those we compute ourselves.
const char* openSslName(DigestAlgorithm algorithm) {
    switch (algorithm) {
        case DigestAlgorithm::MD4:
            return "MD4";
        case DigestAlgorithm::MD5:
            return "MD5";
        case DigestAlgorithm::SHA1:
            return "SHA1";
        case DigestAlgorithm::SHA224:
            return "SHA224";
        case DigestAlgorithm::SHA256:
            return "SHA256";
        case DigestAlgorithm::SHA384:
            return "SHA384";
        case DigestAlgorithm::SHA512:
            return "SHA512";
        case DigestAlgorithm::RIPEMD160:
            return "RIPEMD160";
        case DigestAlgorithm::Whirlpool:
            return "WHIRLPOOL";
        case DigestAlgorithm::MD2:
        case DigestAlgorithm::RIPEMD128:
            break;
    }
    return nullptr;
}

// MD4 and Whirlpool live in OpenSSL's legacy provider. Loading it into the
// process's default context would change what every other OpenSSL user in
// the process sees, so we keep a library context of our own with the
// default and legacy providers, and fetch each algorithm from it once.
// The function-local static makes the set-up thread-safe; the fetched
// digests are immutable and may be used from any thread. They are kept for
// the life of the process on purpose: freeing them from a static destructor
// could run after OpenSSL's own exit clean-up.
class OpenSslDigests {
public:
    explicit OpenSslDigests(const detail::OpenSslCalls& calls) : calls_(calls) {
        context_ = calls.libCtxNew();
        if (context_ == nullptr) return;
        calls.providerLoad(context_, "default");
        calls.providerLoad(context_, "legacy");
        for (int i = 0; i < kAlgorithmCount; ++i) {
            if (const char* name = openSslName(static_cast<DigestAlgorithm>(i)))
                digests_[i] = calls.mdFetch(context_, name, nullptr);
        }
    }
    OpenSslDigests(const OpenSslDigests&) = delete;
    OpenSslDigests& operator=(const OpenSslDigests&) = delete;

    const EVP_MD* get(DigestAlgorithm algorithm) const { return digests_[static_cast<int>(algorithm)]; }
    const detail::OpenSslCalls& calls() const { return calls_; }

private:
    const detail::OpenSslCalls& calls_;
    OSSL_LIB_CTX* context_ = nullptr;
    EVP_MD* digests_[kAlgorithmCount] = {};
};

const OpenSslDigests& openSslDigests() {
    static const OpenSslDigests* instance = new OpenSslDigests(detail::openSsl());
    return *instance;
}

}  // namespace

size_t digestSize(DigestAlgorithm algorithm) {
    switch (algorithm) {
        case DigestAlgorithm::MD2:
        case DigestAlgorithm::MD4:
        case DigestAlgorithm::MD5:
        case DigestAlgorithm::RIPEMD128:
            return 16;
        case DigestAlgorithm::SHA1:
        case DigestAlgorithm::RIPEMD160:
            return 20;
        case DigestAlgorithm::SHA224:
            return 28;
        case DigestAlgorithm::SHA256:
            return 32;
        case DigestAlgorithm::SHA384:
            return 48;
        case DigestAlgorithm::SHA512:
        case DigestAlgorithm::Whirlpool:
            return 64;
    }
    throw std::invalid_argument("Unknown digest algorithm");
}

std::vector<unsigned char> digest(DigestAlgorithm algorithm, const void* data, size_t size) {
    static const unsigned char kNothing = 0;
    const auto* bytes = size == 0 ? &kNothing : static_cast<const unsigned char*>(data);
    std::vector<unsigned char> out(digestSize(algorithm));

    if (algorithm == DigestAlgorithm::MD2) {
        detail::md2(bytes, size, out.data());
        return out;
    }
    if (algorithm == DigestAlgorithm::RIPEMD128) {
        detail::ripemd128(bytes, size, out.data());
        return out;
    }

    const OpenSslDigests& digests = openSslDigests();
    const EVP_MD* md = digests.get(algorithm);
    if (md == nullptr) throw std::runtime_error("Digest algorithm is not available");
    unsigned int length = 0;
    if (digests.calls().digest(bytes, size, out.data(), &length, md, nullptr) != 1 || length != out.size())
        throw std::runtime_error("Digest computation failed");
    return out;
}

}  // namespace Platform
