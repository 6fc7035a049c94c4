#include "shared/utils/String.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Korvanth {
namespace {

bool isScalarValue(uint32_t c) {
    return c <= 0x10FFFFu && (c < 0xD800u || c > 0xDFFFu);
}

uint32_t load16(const unsigned char* p, bool littleEndian) {
    return littleEndian ? (p[0] | p[1] << 8) : (p[0] << 8 | p[1]);
}

uint32_t load32(const unsigned char* p, bool littleEndian) {
    const uint32_t b0 = p[0], b1 = p[1], b2 = p[2], b3 = p[3];
    return littleEndian ? (b0 | b1 << 8 | b2 << 16 | b3 << 24) : (b3 | b2 << 8 | b1 << 16 | b0 << 24);
}

void store16(std::string& out, uint32_t unit, bool littleEndian) {
    const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
    if (littleEndian) {
        out += lo;
        out += hi;
    } else {
        out += hi;
        out += lo;
    }
}

void store32(std::string& out, uint32_t value, bool littleEndian) {
    for (int i = 0; i < 4; ++i) {
        const int shift = littleEndian ? 8 * i : 8 * (3 - i);
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

bool decodeUtf8(const unsigned char* in, size_t n, std::wstring& out) {
    size_t i = 0;
    while (i < n) {
        const uint32_t b = in[i];
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        size_t extra;
        uint32_t c, minimum;
        if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F, minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, minimum = 0x10000;
        } else {
            return false;  // continuation byte without a lead, or 0xF8..0xFF
        }
        if (n - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const uint32_t cont = in[i + k];
            if ((cont & 0xC0) != 0x80) return false;
            c = c << 6 | (cont & 0x3F);
        }
        // Overlong forms, encoded surrogates and values past U+10FFFF.
        if (c < minimum || !isScalarValue(c)) return false;
        out += static_cast<wchar_t>(c);
        i += extra + 1;
    }
    return true;
}

bool decodeUtf16(const unsigned char* in, size_t n, bool littleEndian, std::wstring& out) {
    // A trailing odd byte is not a whole unit: no partial text.
    if (n % 2 != 0) return false;
    for (size_t i = 0; i < n; i += 2) {
        const uint32_t unit = load16(in + i, littleEndian);
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // low surrogate without a high one
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (n - i < 4) return false;
            const uint32_t low = load16(in + i + 2, littleEndian);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            out += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            i += 2;
        } else {
            out += static_cast<wchar_t>(unit);
        }
    }
    return true;
}

bool decodeUtf32(const unsigned char* in, size_t n, bool littleEndian, std::wstring& out) {
    if (n % 4 != 0) return false;
    for (size_t i = 0; i < n; i += 4) {
        const uint32_t c = load32(in + i, littleEndian);
        if (!isScalarValue(c)) return false;
        out += static_cast<wchar_t>(c);
    }
    return true;
}

// Strict decoding into code points; false (and `out` unspecified) on any fault.
bool decode(Encoding::ID id, const unsigned char* in, size_t n, std::wstring& out) {
    out.clear();
    switch (id) {
        case Encoding::ASCII:
            out.reserve(n);
            for (size_t i = 0; i < n; ++i) {
                if (in[i] > 0x7F) return false;
                out += static_cast<wchar_t>(in[i]);
            }
            return true;
        case Encoding::UTF8:
            out.reserve(n);
            return decodeUtf8(in, n, out);
        case Encoding::UTF16LE:
            out.reserve(n / 2);
            return decodeUtf16(in, n, true, out);
        case Encoding::UTF16BE:
            out.reserve(n / 2);
            return decodeUtf16(in, n, false, out);
        case Encoding::UTF32LE:
            out.reserve(n / 4);
            return decodeUtf32(in, n, true, out);
        case Encoding::UTF32BE:
            out.reserve(n / 4);
            return decodeUtf32(in, n, false, out);
    }
    return false;
}

// Strict encoding of code points; false (and `out` unspecified) on any fault.
bool encode(Encoding::ID id, const wchar_t* in, size_t n, std::string& out) {
    out.clear();
    out.reserve(id == Encoding::ASCII ? n : 4 * n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = static_cast<uint32_t>(in[i]);
        if (!isScalarValue(c)) return false;
        switch (id) {
            case Encoding::ASCII:
                if (c > 0x7F) return false;
                out += static_cast<char>(c);
                break;
            case Encoding::UTF8:
                if (c < 0x80) {
                    out += static_cast<char>(c);
                } else if (c < 0x800) {
                    out += static_cast<char>(0xC0 | c >> 6);
                    out += static_cast<char>(0x80 | (c & 0x3F));
                } else if (c < 0x10000) {
                    out += static_cast<char>(0xE0 | c >> 12);
                    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
                    out += static_cast<char>(0x80 | (c & 0x3F));
                } else {
                    out += static_cast<char>(0xF0 | c >> 18);
                    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
                    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
                    out += static_cast<char>(0x80 | (c & 0x3F));
                }
                break;
            case Encoding::UTF16LE:
            case Encoding::UTF16BE: {
                const bool le = id == Encoding::UTF16LE;
                if (c < 0x10000) {
                    store16(out, c, le);
                } else {
                    store16(out, 0xD800 + ((c - 0x10000) >> 10), le);
                    store16(out, 0xDC00 + ((c - 0x10000) & 0x3FF), le);
                }
                break;
            }
            case Encoding::UTF32LE:
                store32(out, c, true);
                break;
            case Encoding::UTF32BE:
                store32(out, c, false);
                break;
        }
    }
    return true;
}

template <typename Collection>
String joinAll(const String& separator, const Collection& parts) {
    String result;
    bool first = true;
    for (const String& part : parts) {
        if (!first) result += separator;
        result += part;
        first = false;
    }
    return result;
}

bool isAsciiLower(wchar_t c) {
    return c >= L'a' && c <= L'z';
}
bool isAsciiUpper(wchar_t c) {
    return c >= L'A' && c <= L'Z';
}

size_t lastSeparator(const String& s) {
    return s.find_last_of(L"/\\");
}

// Index of the extension's '.', or npos when the last '.' is not in the
// last path component.
size_t extensionDot(const String& s) {
    const size_t dot = s.rfind(L'.');
    if (dot == String::npos) return String::npos;
    const size_t sep = lastSeparator(s);
    if (sep != String::npos && dot < sep) return String::npos;
    return dot;
}

}  // namespace

// ---- conversion primitive --------------------------------------------------

template <Encoding::ID From, Encoding::ID To>
size_t String::Converter<From, To>::operator()(const char* input, size_t inputBytes, char* output,
                                               size_t outputCapacity) const {
    std::wstring codePoints;
    if (!decode(From, reinterpret_cast<const unsigned char*>(input), inputBytes, codePoints)) return 0;
    std::string bytes;
    if (!encode(To, codePoints.data(), codePoints.size(), bytes) || bytes.size() > outputCapacity) return 0;
    if (!bytes.empty()) std::memcpy(output, bytes.data(), bytes.size());
    return bytes.size();
}

template struct String::Converter<Encoding::ASCII, Encoding::UTF32LE>;
template struct String::Converter<Encoding::UTF8, Encoding::UTF32LE>;
template struct String::Converter<Encoding::UTF16LE, Encoding::UTF32LE>;
template struct String::Converter<Encoding::UTF16BE, Encoding::UTF32LE>;
template struct String::Converter<Encoding::UTF32LE, Encoding::UTF32LE>;
template struct String::Converter<Encoding::UTF32BE, Encoding::UTF32LE>;
template struct String::Converter<Encoding::UTF32LE, Encoding::ASCII>;
template struct String::Converter<Encoding::UTF32LE, Encoding::UTF8>;
template struct String::Converter<Encoding::UTF32LE, Encoding::UTF16LE>;
template struct String::Converter<Encoding::UTF32LE, Encoding::UTF16BE>;
template struct String::Converter<Encoding::UTF32LE, Encoding::UTF32BE>;

// ---- construction and encoding ----------------------------------------------

String::String(const wchar_t* text) : std::wstring(text ? text : L"") {}
String::String(const wchar_t* text, size_t count) : std::wstring(text, count) {}
String::String(const std::wstring& text) : std::wstring(text) {}
String::String(std::wstring&& text) : std::wstring(std::move(text)) {}

template <Encoding::ID ID>
String::String(const CharBuffer<ID>& bytes) {
    std::wstring decoded;
    if (decode(ID, bytes.bytes(), bytes.size(), decoded)) std::wstring::operator=(std::move(decoded));
}

template <Encoding::ID ID>
CharBuffer<ID> String::toCharBuffer() const {
    std::string encoded;
    if (!encode(ID, data(), size(), encoded)) return CharBuffer<ID>();
    return CharBuffer<ID>(encoded);
}

template String::String(const CharBuffer<Encoding::ASCII>&);
template String::String(const CharBuffer<Encoding::UTF8>&);
template String::String(const CharBuffer<Encoding::UTF16LE>&);
template String::String(const CharBuffer<Encoding::UTF16BE>&);
template String::String(const CharBuffer<Encoding::UTF32LE>&);
template String::String(const CharBuffer<Encoding::UTF32BE>&);
template CharBuffer<Encoding::ASCII> String::toCharBuffer<Encoding::ASCII>() const;
template CharBuffer<Encoding::UTF8> String::toCharBuffer<Encoding::UTF8>() const;
template CharBuffer<Encoding::UTF16LE> String::toCharBuffer<Encoding::UTF16LE>() const;
template CharBuffer<Encoding::UTF16BE> String::toCharBuffer<Encoding::UTF16BE>() const;
template CharBuffer<Encoding::UTF32LE> String::toCharBuffer<Encoding::UTF32LE>() const;
template CharBuffer<Encoding::UTF32BE> String::toCharBuffer<Encoding::UTF32BE>() const;

CharBuffer<Encoding::ASCII> String::toASCII() const {
    return toCharBuffer<Encoding::ASCII>();
}
CharBuffer<Encoding::UTF8> String::toUTF8() const {
    return toCharBuffer<Encoding::UTF8>();
}
CharBuffer<Encoding::UTF16LE> String::toUTF16LE() const {
    return toCharBuffer<Encoding::UTF16LE>();
}
CharBuffer<Encoding::UTF16BE> String::toUTF16BE() const {
    return toCharBuffer<Encoding::UTF16BE>();
}
CharBuffer<Encoding::UTF32LE> String::toUTF32LE() const {
    return toCharBuffer<Encoding::UTF32LE>();
}
CharBuffer<Encoding::UTF32BE> String::toUTF32BE() const {
    return toCharBuffer<Encoding::UTF32BE>();
}

std::vector<unsigned char> String::toUTFMS() const {
    return toUTF16LE().asVector();
}
std::vector<unsigned char> String::toASCIIMS() const {
    return toASCII().asVector();
}
std::string String::utf8() const {
    return toUTF8();
}

// ---- tests and edits ----------------------------------------------------------

bool String::startsWith(const String& other) const {
    return size() >= other.size() && compare(0, other.size(), other) == 0;
}

bool String::endsWith(const String& other) const {
    return size() >= other.size() && compare(size() - other.size(), other.size(), other) == 0;
}

String String::trimRight(const String& chars) const {
    return String(*this).trimRightInPlace(chars);
}
String String::trimLeft(const String& chars) const {
    return String(*this).trimLeftInPlace(chars);
}
String String::trim(const String& chars) const {
    return String(*this).trimInPlace(chars);
}

String& String::trimRightInPlace(const String& chars) {
    // find_last_not_of with a length keeps U+0000 members of the set.
    const size_t keep = find_last_not_of(chars.data(), npos, chars.size());
    erase(keep == npos ? 0 : keep + 1);
    return *this;
}

String& String::trimLeftInPlace(const String& chars) {
    const size_t first = find_first_not_of(chars.data(), 0, chars.size());
    erase(0, first == npos ? size() : first);
    return *this;
}

String& String::trimInPlace(const String& chars) {
    return trimRightInPlace(chars).trimLeftInPlace(chars);
}

String String::toUpper() const {
    return String(*this).toUpperInPlace();
}
String String::toLower() const {
    return String(*this).toLowerInPlace();
}

// Only A-Z and a-z change, as in the C locale; done by hand so that a locale
// set elsewhere in the process cannot change the result.
String& String::toUpperInPlace() {
    for (wchar_t& c : *this)
        if (isAsciiLower(c)) c = static_cast<wchar_t>(c - L'a' + L'A');
    return *this;
}

String& String::toLowerInPlace() {
    for (wchar_t& c : *this)
        if (isAsciiUpper(c)) c = static_cast<wchar_t>(c - L'A' + L'a');
    return *this;
}

String String::substr(size_t pos, size_t count) const {
    return String(std::wstring::substr(pos, count));
}

String String::pathFileName() const {
    const size_t sep = lastSeparator(*this);
    return sep == npos ? *this : substr(sep + 1);
}

String String::pathParentDir() const {
    // A separator at index 0 or 1 ("/a", "x/a") leaves the path as it is.
    const size_t sep = lastSeparator(*this);
    return sep == npos || sep < 2 ? *this : substr(0, sep);
}

String String::pathNoExt() const {
    const size_t dot = extensionDot(*this);
    return dot == npos ? *this : substr(0, dot);
}

String String::pathExtension() const {
    const size_t dot = extensionDot(*this);
    return dot == npos ? String() : substr(dot);
}

String String::join(const std::vector<String>& parts) const {
    return joinAll(*this, parts);
}
String String::join(const std::list<String>& parts) const {
    return joinAll(*this, parts);
}
String String::join(const String& a, const String& b) const {
    return join(std::vector<String>{a, b});
}
String String::join(const String& a, const String& b, const String& c) const {
    return join(std::vector<String>{a, b, c});
}

String first_or_default(const std::vector<String>& strings) {
    return strings.empty() ? String() : strings.front();
}
String last_or_default(const std::vector<String>& strings) {
    return strings.empty() ? String() : strings.back();
}

}  // namespace Korvanth

// ---- type-name helpers ----------------------------------------------------------

std::string demangle(const char* name) {
    if (name == nullptr) return std::string();
    int status = 0;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || demangled == nullptr) {
        std::free(demangled);
        return name;
    }
    std::string result(demangled);
    std::free(demangled);
    return result;
}

std::string _joinElementsByDelimiter(const std::vector<std::string>& parts, const std::string& delimiter) {
    std::string result;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += delimiter;
        result += parts[i];
    }
    return result;
}

std::string trimNamespaces(const std::string& name) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t colon = name.find(':', start);
        const size_t end = colon == std::string::npos ? name.size() : colon;
        if (end > start) pieces.push_back(name.substr(start, end - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (pieces.empty()) return name;
    if (pieces.size() == 1) return pieces.front();
    return pieces[pieces.size() - 2] + "::" + pieces.back();
}

std::string shortenType(const std::string& type) {
    const size_t open = type.find('<');
    const size_t close = type.rfind('>');
    if (open == std::string::npos || close == std::string::npos || open >= close) return trimNamespaces(type);

    const std::string head = type.substr(0, open);
    const std::string arguments = type.substr(open + 1, close - open - 1);

    std::vector<std::string> parts;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= arguments.size(); ++i) {
        const char c = i < arguments.size() ? arguments[i] : ',';
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            --depth;
        } else if (c == ',' && (depth == 0 || i == arguments.size())) {
            std::string argument = arguments.substr(start, i - start);
            argument.erase(0, std::min(argument.find_first_not_of(" \t"), argument.size()));
            parts.push_back(trimNamespaces(argument));
            start = i + 1;
        }
    }
    return trimNamespaces(head) + "<" + _joinElementsByDelimiter(parts, ", ") + ">";
}
