#pragma once
// The few libcrypto calls the stand-ins make, reached through a table loaded
// on first use. Linking libcrypto directly costs every program that links
// the engine about as much start-up time as the rest of the engine together
// (the loader maps and relocates the whole library before main), while most
// runs read sections that are neither protected nor written and never need
// it. Platform-internal: callers use Digest, Cipher and Random.

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

namespace Platform::detail {

struct OpenSslCalls {
    decltype(&::OSSL_LIB_CTX_new) libCtxNew;
    decltype(&::OSSL_PROVIDER_load) providerLoad;
    decltype(&::EVP_MD_fetch) mdFetch;
    decltype(&::EVP_Digest) digest;
    decltype(&::EVP_CIPHER_CTX_new) cipherCtxNew;
    decltype(&::EVP_CIPHER_CTX_free) cipherCtxFree;
    decltype(&::EVP_CIPHER_CTX_set_padding) cipherCtxSetPadding;
    decltype(&::EVP_CipherInit_ex2) cipherInit;
    decltype(&::EVP_CipherUpdate) cipherUpdate;
    decltype(&::EVP_CipherFinal_ex) cipherFinal;
    decltype(&::EVP_aes_128_cbc) aes128Cbc;
    decltype(&::EVP_aes_192_cbc) aes192Cbc;
    decltype(&::EVP_aes_256_cbc) aes256Cbc;
    decltype(&::RAND_bytes) randBytes;
};

// The library's calls, loaded once (thread-safe) and kept for the life of
// the process. Throws std::runtime_error "Cryptography library is not
// available" when the library or one of its calls cannot be found; every
// later call throws the same.
const OpenSslCalls& openSsl();
// The same, or null where openSsl() throws.
const OpenSslCalls* tryOpenSsl();

}  // namespace Platform::detail
