#include "platform/OpenSsl.h"

#include <dlfcn.h>
#include <openssl/opensslv.h>

#include <stdexcept>

namespace Platform::detail {

namespace {

#define PLATFORM_STRINGIFY2(x) #x
#define PLATFORM_STRINGIFY(x) PLATFORM_STRINGIFY2(x)
// The library of the major version the headers describe, so that the calls'
// types above match what is loaded.
constexpr const char* kLibrary = "libcrypto.so." PLATFORM_STRINGIFY(OPENSSL_SHLIB_VERSION);

template <typename Fn>
bool resolve(void* library, const char* name, Fn& target) {
    target = reinterpret_cast<Fn>(::dlsym(library, name));
    return target != nullptr;
}

// Null when the library or any call is missing.
const OpenSslCalls* load() {
    // Never closed: digests fetched from it are kept for the process's life.
    void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static OpenSslCalls calls{};
    const bool all = resolve(library, "OSSL_LIB_CTX_new", calls.libCtxNew) &&
                     resolve(library, "OSSL_PROVIDER_load", calls.providerLoad) &&
                     resolve(library, "EVP_MD_fetch", calls.mdFetch) &&
                     resolve(library, "EVP_Digest", calls.digest) &&
                     resolve(library, "EVP_CIPHER_CTX_new", calls.cipherCtxNew) &&
                     resolve(library, "EVP_CIPHER_CTX_free", calls.cipherCtxFree) &&
                     resolve(library, "EVP_CIPHER_CTX_set_padding", calls.cipherCtxSetPadding) &&
                     resolve(library, "EVP_CipherInit_ex2", calls.cipherInit) &&
                     resolve(library, "EVP_CipherUpdate", calls.cipherUpdate) &&
                     resolve(library, "EVP_CipherFinal_ex", calls.cipherFinal) &&
                     resolve(library, "EVP_aes_128_cbc", calls.aes128Cbc) &&
                     resolve(library, "EVP_aes_192_cbc", calls.aes192Cbc) &&
                     resolve(library, "EVP_aes_256_cbc", calls.aes256Cbc) &&
                     resolve(library, "RAND_bytes", calls.randBytes);
    return all ? &calls : nullptr;
}

}  // namespace

const OpenSslCalls* tryOpenSsl() {
    static const OpenSslCalls* const calls = load();
    return calls;
}

const OpenSslCalls& openSsl() {
    const OpenSslCalls* calls = tryOpenSsl();
    if (!calls) throw std::runtime_error("Cryptography library is not available");
    return *calls;
}

}  // namespace Platform::detail
