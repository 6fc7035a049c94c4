#pragma once
// Korvanth::Buffer: a plain run of bytes with value semantics. Whatever is
// not text (what is read from a file, cipher keys and salts, hash results,
// Base64 before decoding) is handed between the engine's parts in this one
// type.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace Korvanth {

class Buffer : public std::string {
public:
    Buffer() = default;
    Buffer(const char* text);  // bytes up to the first zero byte
    Buffer(const char* data, size_t count);
    Buffer(const void* data, size_t count);
    Buffer(const std::string& bytes);
    Buffer(const std::vector<unsigned char>& bytes);
    // `count` bytes from the cryptographically secure random generator.
    explicit Buffer(size_t count);
    Buffer(size_t count, char fill);

    char* data() { return std::string::data(); }
    const char* data() const { return std::string::data(); }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(data()); }

    std::vector<unsigned char> asVector() const;
    Buffer reverse() const;
    void reverseInPlace();

    Buffer getHashMD2() const;
    Buffer getHashMD4() const;
    Buffer getHashMD5() const;
    Buffer getHashSHA1() const;
    Buffer getHashSHA224() const;
    Buffer getHashSHA256() const;
    Buffer getHashSHA384() const;
    Buffer getHashSHA512() const;
    Buffer getHashRIPEMD128() const;
    Buffer getHashRIPEMD160() const;
    Buffer getHashWhirlpool() const;

    Buffer encodeBASE64() const;
    Buffer decodeBASE64() const;
};

// Raw bytes, or a hex dump when the stream's base field is hexadecimal.
std::ostream& operator<<(std::ostream& os, const Buffer& buffer);

}  // namespace Korvanth
