#pragma once
// Symmetric ciphers over byte buffers. A cipher object is a parameter record
// (initialisation vector and key) plus a direction and a chaining mode fixed
// by its type; `!cipher` gives the object that undoes it:
//
//   Encrypt<CipherAES256, Cipher::CBC> encrypt(CipherAES256(iv, key));
//   Buffer sealed = encrypt(plain);
//   Buffer back = (*!encrypt)(sealed);
//
// Failures throw encryption_exception; an empty input gives an empty output.

#include <memory>

#include "shared/utils/Buffer.h"
#include "shared/utils/EncryptionException.h"

namespace Korvanth {

// The salt serves as the initialisation vector (one 16-byte AES block).
struct CipherSalt {
    Buffer salt;
    explicit CipherSalt(const Buffer& salt) : salt(salt) {}
};

struct CipherAES128 : CipherSalt {
    Buffer key;  // 16 bytes
    CipherAES128(const Buffer& salt, const Buffer& key) : CipherSalt(salt), key(key) {}
};

struct CipherAES256 : CipherSalt {
    Buffer key;  // 32 bytes
    CipherAES256(const Buffer& salt, const Buffer& key) : CipherSalt(salt), key(key) {}
};

struct CipherDES : CipherSalt {
    Buffer key1, key2, key3;
    // An empty third key stands for the first (two-key triple DES).
    CipherDES(const Buffer& salt, const Buffer& key1, const Buffer& key2, const Buffer& key3)
        : CipherSalt(salt), key1(key1), key2(key2), key3(key3.empty() ? key1 : key3) {}
};

namespace Cipher {
enum Mode : int {
    CBC = 0,  // cipher block chaining
    CFB = 1,  // cipher feedback
};
}  // namespace Cipher

class Crypt {
public:
    virtual ~Crypt() = default;
    virtual Buffer operator()(const Buffer& input) const;
    // The cipher that undoes this one, owned by the caller.
    virtual std::unique_ptr<Crypt> operator!() const;
};

namespace CryptDetail {
enum class Direction { Encrypt, Decrypt };
// One transformation per parameter record; the mode is checked inside.
Buffer transform(Direction direction, Cipher::Mode mode, const CipherAES128& params, const Buffer& input);
Buffer transform(Direction direction, Cipher::Mode mode, const CipherAES256& params, const Buffer& input);
Buffer transform(Direction direction, Cipher::Mode mode, const CipherDES& params, const Buffer& input);
}  // namespace CryptDetail

template <class Own, class Inverse, class Params, Cipher::Mode M>
class CryptT : public Crypt {
public:
    explicit CryptT(const Params& params) : params_(params) {}
    std::unique_ptr<Crypt> operator!() const override { return std::make_unique<Inverse>(params_); }
    const Params& params() const { return params_; }

protected:
    Params params_;
};

template <class Params, Cipher::Mode M>
class Decrypt;

template <class Params, Cipher::Mode M>
class Encrypt : public CryptT<Encrypt<Params, M>, Decrypt<Params, M>, Params, M> {
public:
    explicit Encrypt(const Params& params)
        : CryptT<Encrypt<Params, M>, Decrypt<Params, M>, Params, M>(params) {}
    Buffer operator()(const Buffer& input) const override {
        return CryptDetail::transform(CryptDetail::Direction::Encrypt, M, this->params_, input);
    }
};

template <class Params, Cipher::Mode M>
class Decrypt : public CryptT<Decrypt<Params, M>, Encrypt<Params, M>, Params, M> {
public:
    explicit Decrypt(const Params& params)
        : CryptT<Decrypt<Params, M>, Encrypt<Params, M>, Params, M>(params) {}
    Buffer operator()(const Buffer& input) const override {
        return CryptDetail::transform(CryptDetail::Direction::Decrypt, M, this->params_, input);
    }
};

}  // namespace Korvanth
