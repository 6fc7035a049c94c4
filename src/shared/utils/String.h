#pragma once
// Korvanth::String: text as the engine passes it around. Each element holds a
// whole code point, so indexes never split a character, and conversions to
// and from the six byte encodings files use refuse malformed bytes instead
// of guessing.

#include <array>
#include <cstddef>
#include <list>
#include <string>
#include <vector>

#include "shared/utils/Buffer.h"

namespace Korvanth {

namespace Encoding {
enum ID : int { ASCII = 0, UTF8 = 1, UTF16LE = 2, UTF16BE = 3, UTF32LE = 4, UTF32BE = 5 };
}

static_assert(sizeof(wchar_t) == 4, "the engine's String holds one code point per wchar_t");

// Text bytes in encoding `ID`: no byte-order mark, no terminator.
template <Encoding::ID ID>
class CharBuffer : public Buffer {
public:
    CharBuffer() = default;
    CharBuffer(const char* data, size_t count) : Buffer(data, count) {}
    CharBuffer(size_t count, char fill) : Buffer(count, fill) {}
    CharBuffer(const std::string& bytes) : Buffer(bytes) {}
    CharBuffer(const std::vector<unsigned char>& bytes) : Buffer(bytes) {}
    explicit CharBuffer(const Buffer& bytes) : Buffer(bytes) {}
};

class String : public std::wstring {
public:
    // The conversion primitive: decodes `inputBytes` bytes in encoding `From`
    // and writes them in encoding `To` to `output`; returns the bytes written.
    // All or nothing: invalid input, or an output area too small for the
    // whole text, writes nothing and returns 0. Four output bytes per input
    // byte always suffice. Instances exist for To = UTF32LE with every From,
    // and for From = UTF32LE with every To.
    template <Encoding::ID From, Encoding::ID To>
    struct Converter {
        size_t operator()(const char* input, size_t inputBytes, char* output, size_t outputCapacity) const;
    };

    String() = default;
    String(const wchar_t* text);
    String(const wchar_t* text, size_t count);
    String(const std::wstring& text);
    String(std::wstring&& text);
    // Strict decoding: text that cannot be decoded gives the empty string.
    template <Encoding::ID ID>
    String(const CharBuffer<ID>& bytes);

    // Strict encoding: a code point the target cannot hold gives an empty buffer.
    template <Encoding::ID ID>
    CharBuffer<ID> toCharBuffer() const;
    CharBuffer<Encoding::ASCII> toASCII() const;
    CharBuffer<Encoding::UTF8> toUTF8() const;
    CharBuffer<Encoding::UTF16LE> toUTF16LE() const;
    CharBuffer<Encoding::UTF16BE> toUTF16BE() const;
    CharBuffer<Encoding::UTF32LE> toUTF32LE() const;
    CharBuffer<Encoding::UTF32BE> toUTF32BE() const;
    std::vector<unsigned char> toUTFMS() const;    // UTF-16LE bytes
    std::vector<unsigned char> toASCIIMS() const;  // ASCII bytes
    // UTF-8 as a std::string, for messages and paths handed to the C library.
    std::string utf8() const;

    bool startsWith(const String& other) const;
    bool endsWith(const String& other) const;

    // `chars` is a set of code points.
    String trimRight(const String& chars) const;
    String trimLeft(const String& chars) const;
    String trim(const String& chars) const;
    String& trimRightInPlace(const String& chars);
    String& trimLeftInPlace(const String& chars);
    String& trimInPlace(const String& chars);

    // ASCII letters only, as the C locale maps them.
    String toUpper() const;
    String toLower() const;
    String& toUpperInPlace();
    String& toLowerInPlace();

    String substr(size_t pos, size_t count = npos) const;

    String pathFileName() const;
    String pathParentDir() const;
    String pathNoExt() const;
    String pathExtension() const;

    // The string this is called on is the separator.
    String join(const std::vector<String>& parts) const;
    String join(const std::list<String>& parts) const;
    template <size_t N>
    String join(const std::array<String, N>& parts) const {
        return join(std::vector<String>(parts.begin(), parts.end()));
    }
    String join(const String& a, const String& b) const;
    String join(const String& a, const String& b, const String& c) const;
};

String first_or_default(const std::vector<String>& strings);
String last_or_default(const std::vector<String>& strings);

}  // namespace Korvanth

// Type-name helpers for diagnostic listings.
std::string demangle(const char* name);
std::string shortenType(const std::string& type);
std::string trimNamespaces(const std::string& name);
std::string _joinElementsByDelimiter(const std::vector<std::string>& parts, const std::string& delimiter);
