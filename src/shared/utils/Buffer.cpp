#include "shared/utils/Buffer.h"

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <ostream>

#include "platform/Digest.h"
#include "platform/Random.h"

namespace Korvanth {
namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 6-bit value of a Base64 character, or -1 outside the alphabet.
int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

Buffer hashOf(const Buffer& buffer, Platform::DigestAlgorithm algorithm) {
    const std::vector<unsigned char> digest = Platform::digest(algorithm, buffer.data(), buffer.size());
    return Buffer(digest);
}

}  // namespace

Buffer::Buffer(const char* text) : std::string(text ? text : "") {}
Buffer::Buffer(const char* data, size_t count) : std::string(data, count) {}
Buffer::Buffer(const void* data, size_t count) : std::string(static_cast<const char*>(data), count) {}
Buffer::Buffer(const std::string& bytes) : std::string(bytes) {}
Buffer::Buffer(const std::vector<unsigned char>& bytes)
    : std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {}
Buffer::Buffer(size_t count, char fill) : std::string(count, fill) {}

Buffer::Buffer(size_t count) : std::string(count, '\0') {
    if (count > 0) Platform::randomBytes(data(), count);
}

std::vector<unsigned char> Buffer::asVector() const {
    return std::vector<unsigned char>(bytes(), bytes() + size());
}

Buffer Buffer::reverse() const {
    return Buffer(std::string(rbegin(), rend()));
}

void Buffer::reverseInPlace() {
    std::reverse(begin(), end());
}

Buffer Buffer::getHashMD2() const {
    return hashOf(*this, Platform::DigestAlgorithm::MD2);
}
Buffer Buffer::getHashMD4() const {
    return hashOf(*this, Platform::DigestAlgorithm::MD4);
}
Buffer Buffer::getHashMD5() const {
    return hashOf(*this, Platform::DigestAlgorithm::MD5);
}
Buffer Buffer::getHashSHA1() const {
    return hashOf(*this, Platform::DigestAlgorithm::SHA1);
}
Buffer Buffer::getHashSHA224() const {
    return hashOf(*this, Platform::DigestAlgorithm::SHA224);
}
Buffer Buffer::getHashSHA256() const {
    return hashOf(*this, Platform::DigestAlgorithm::SHA256);
}
Buffer Buffer::getHashSHA384() const {
    return hashOf(*this, Platform::DigestAlgorithm::SHA384);
}
Buffer Buffer::getHashSHA512() const {
    return hashOf(*this, Platform::DigestAlgorithm::SHA512);
}
Buffer Buffer::getHashRIPEMD128() const {
    return hashOf(*this, Platform::DigestAlgorithm::RIPEMD128);
}
Buffer Buffer::getHashRIPEMD160() const {
    return hashOf(*this, Platform::DigestAlgorithm::RIPEMD160);
}
Buffer Buffer::getHashWhirlpool() const {
    return hashOf(*this, Platform::DigestAlgorithm::Whirlpool);
}

Buffer Buffer::encodeBASE64() const {
    Buffer text;
    text.reserve((size() + 2) / 3 * 4);
    const unsigned char* p = bytes();
    size_t i = 0;
    for (; i + 3 <= size(); i += 3) {
        const uint32_t group = p[i] << 16 | p[i + 1] << 8 | p[i + 2];
        text += kBase64Alphabet[group >> 18 & 63];
        text += kBase64Alphabet[group >> 12 & 63];
        text += kBase64Alphabet[group >> 6 & 63];
        text += kBase64Alphabet[group & 63];
    }
    const size_t rest = size() - i;
    if (rest > 0) {
        const uint32_t group = p[i] << 16 | (rest == 2 ? p[i + 1] << 8 : 0);
        text += kBase64Alphabet[group >> 18 & 63];
        text += kBase64Alphabet[group >> 12 & 63];
        text += rest == 2 ? kBase64Alphabet[group >> 6 & 63] : '=';
        text += '=';
    }
    return text;
}

Buffer Buffer::decodeBASE64() const {
    // Anything but ASCII (valid UTF-8 or not) gives the empty result, as does
    // a character outside the alphabet: only well-formed text is decoded.
    size_t n = size();
    while (n > 0 && (*this)[n - 1] == '=') --n;
    std::vector<uint8_t> values(n);
    for (size_t i = 0; i < n; ++i) {
        const int v = base64Value(static_cast<unsigned char>((*this)[i]));
        if (v < 0) return Buffer();
        values[i] = static_cast<uint8_t>(v);
    }

    // Padded and unpadded texts decode alike; a lone final character gives
    // no byte.
    const size_t length = 3 * n / 4;
    Buffer result(length, '\0');
    for (size_t group = 0; 4 * group < n; ++group) {
        const size_t at = 4 * group;
        const uint32_t a = values[at];
        const uint32_t b = at + 1 < n ? values[at + 1] : 0;
        const uint32_t c = at + 2 < n ? values[at + 2] : 0;
        const uint32_t d = at + 3 < n ? values[at + 3] : 0;
        const uint8_t out[3] = {static_cast<uint8_t>(a << 2 | b >> 4),
                                static_cast<uint8_t>((b & 15) << 4 | c >> 2),
                                static_cast<uint8_t>((c & 3) << 6 | d)};
        for (size_t k = 0; k < 3 && 3 * group + k < length; ++k)
            result[3 * group + k] = static_cast<char>(out[k]);
    }
    return result;
}

std::ostream& operator<<(std::ostream& os, const Buffer& buffer) {
    if ((os.flags() & std::ios_base::basefield) != std::ios_base::hex) {
        os.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        return os;
    }
    os.fill('0');
    for (size_t i = 0; i < buffer.size(); ++i) {
        if (i % 16 == 0) os << std::endl << std::setw(4) << i;
        os << ' ' << std::setw(2) << static_cast<unsigned>(buffer.bytes()[i]);
    }
    os << std::endl;
    return os;
}

}  // namespace Korvanth
