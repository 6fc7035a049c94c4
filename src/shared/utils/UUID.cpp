#include "shared/utils/UUID.h"

#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "platform/Random.h"
#include "shared/utils/Stream.h"

namespace Korvanth {

namespace {

// Position in the stored form -> index k of the text-order byte gk found there:
// Data1, Data2 and Data3 are little-endian, Data4 is kept as written.
constexpr size_t kStoredToText[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

constexpr UUID kEmptyUUID{};
constexpr UUIDex kEmptyUUIDex{};

int hexValue(uint32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Separators are dropped wherever they stand; "0x" is dropped as a pair only
// with a lower-case x, so "0X" leaves an X behind and the text fails. The
// character after a kept "0" is always untouched input, so one forward pass
// with one character of look-ahead decides exactly as removing in place would.
template <class CharT>
bool parseGuidText(const CharT* text, size_t length, UUID::Bytes& held) {
    using U = std::make_unsigned_t<CharT>;
    uint8_t digits[32];
    size_t count = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint32_t c = static_cast<U>(text[i]);
        switch (c) {
            case ' ':
            case '(':
            case ')':
            case ',':
            case '-':
            case '{':
            case '}':
                continue;
            default:
                break;
        }
        if (c == '0' && i + 1 < length && static_cast<U>(text[i + 1]) == 'x') {
            ++i;
            continue;
        }
        const int v = hexValue(c);
        if (v < 0 || count == 32) return false;
        digits[count++] = static_cast<uint8_t>(v);
    }
    if (count != 32) return false;
    for (size_t k = 0; k < 16; ++k)
        held[15 - k] = static_cast<uint8_t>(digits[2 * k] * 16 + digits[2 * k + 1]);
    return true;
}

const wchar_t* formatTemplate(wchar_t letter) {
    switch (letter) {
        case L'B':
            return L"{%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x}";
        case L'D':
            return L"%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x";
        case L'N':
            return L"%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x";
        case L'P':
            return L"(%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x)";
        case L'X':
            return L"{0x%02x%02x%02x%02x, 0x%02x%02x, 0x%02x%02x, {0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, "
                   L"0x%02x, 0x%02x, 0x%02x}}";
        default:
            return nullptr;
    }
}

// The text form of a UUIDex is "GUID, N": a run of letters, digits, '_' and
// '-', a comma, optional white space, optional '<'s, the decimal counter and
// optional '>'s. It is looked for, not matched against the whole text: the
// first run followed by a comma and a counter is taken, surrounding text is
// allowed. Returns false when no run qualifies.
bool findGuidexParts(const String& text, String& guid, String& counter) {
    const auto isWord = [](wchar_t c) {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
               c == L'_' || c == L'-';
    };
    const auto isSpace = [](wchar_t c) {
        return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
    };
    const auto isDigit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    const size_t length = text.size();
    size_t i = 0;
    while (i < length) {
        if (!isWord(text[i])) {
            ++i;
            continue;
        }
        const size_t runStart = i;
        while (i < length && isWord(text[i])) ++i;
        if (i == length || text[i] != L',') continue;
        size_t k = i + 1;
        while (k < length && isSpace(text[k])) ++k;
        while (k < length && text[k] == L'<') ++k;
        const size_t digitsStart = k;
        while (k < length && isDigit(text[k])) ++k;
        if (k == digitsStart) continue;
        guid = text.substr(runStart, i - runStart);
        counter = text.substr(digitsStart, k - digitsStart);
        return true;
    }
    return false;
}

[[noreturn]] void throwGuidexParse() {
    throw std::runtime_error("Error while parsing Guidex string");
}

}  // namespace

// ---- UUID ----------------------------------------------------------------

UUID::UUID(const String& text) {
    parseGuidText(text.data(), text.size(), bytes_);
}

UUID::UUID(const Buffer& stored) {
    if (stored.size() != 16) return;
    *this = FromStored(stored.bytes());
}

UUID UUID::FromStored(const unsigned char* stored) {
    // The placement kStoredToText gives, written out: Data1..Data3 keep
    // their stored (little-endian) bytes at the top of the held bytes, Data4
    // lies reversed at the bottom. Identifiers are read by the thousand.
    UUID u;
    uint8_t* held = u.bytes_.data();
    std::memcpy(held + 12, stored, 4);
    std::memcpy(held + 10, stored + 4, 2);
    std::memcpy(held + 8, stored + 6, 2);
    for (size_t i = 0; i < 8; ++i) held[i] = stored[15 - i];
    return u;
}

UUID UUID::Parse(const std::string& text) {
    UUID u;
    u.parseFormattedString(text);
    return u;
}

int UUID::parseFormattedString(const std::string& text) {
    Bytes parsed{};
    if (!parseGuidText(text.data(), text.size(), parsed)) return -1;
    bytes_ = parsed;
    return 0;
}

UUID UUID::Create() {
    // A version-4 UUID p0 ... p15 in its own text order becomes g(k) = p(15-k):
    // its text shows the random UUID reversed. Held order is g15 first, so the
    // held bytes are p0 ... p15 unchanged.
    Bytes p;
    Platform::randomBytes(p.data(), p.size());
    p[6] = static_cast<uint8_t>((p[6] & 0x0F) | 0x40);  // version 4
    p[8] = static_cast<uint8_t>((p[8] & 0x3F) | 0x80);  // variant 10
    UUID u;
    u.bytes_ = p;
    return u;
}

const UUID& UUID::Empty() {
    return kEmptyUUID;
}

String UUID::toString(const String& format) const {
    const wchar_t* tmpl = formatTemplate(format.empty() ? L'D' : format[0]);
    if (!tmpl) return String();
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    String out;
    out.reserve(68);
    size_t k = 0;  // next text-order byte gk
    for (const wchar_t* p = tmpl; *p;) {
        if (p[0] == L'%' && p[1] == L'0' && p[2] == L'2' && p[3] == L'x') {
            const uint8_t g = bytes_[15 - k++];
            out.push_back(kHex[g >> 4]);
            out.push_back(kHex[g & 0x0F]);
            p += 4;
        } else {
            out.push_back(*p++);
        }
    }
    return out;
}

Buffer UUID::toBuffer() const {
    char stored[16];
    for (size_t i = 0; i < 16; ++i) stored[i] = static_cast<char>(bytes_[15 - kStoredToText[i]]);
    return Buffer(stored, sizeof stored);
}

// ---- UUIDex --------------------------------------------------------------

UUIDex::UUIDex(Stream& stream) {
    Read(stream);
}

UUIDex::UUIDex(const String& text) {
    String guidText, counterText;
    if (!findGuidexParts(text, guidText, counterText)) throwGuidexParse();
    // The counter is unsigned 32-bit: everything toString writes reads back.
    uint64_t n = 0;
    for (wchar_t c : counterText) {
        n = n * 10 + static_cast<uint64_t>(c - L'0');
        if (n > 0xFFFFFFFFull) throwGuidexParse();
    }
    guid_ = UUID(guidText);
    n_ = static_cast<uint32_t>(n);
}

void UUIDex::Read(Stream& stream) {
    std::vector<unsigned char> bytes;
    bytes.reserve(20);
    // A short stream would otherwise leave a GUID that looks valid but is not
    // the one on disk.
    if (stream.Read(bytes, 0, 20) != 20 || bytes.size() != 20)
        throw std::runtime_error("Unexpected end of stream while reading Guidex");
    guid_ = UUID(Buffer(bytes.data(), size_t{16}));
    n_ = static_cast<uint32_t>(bytes[16]) | static_cast<uint32_t>(bytes[17]) << 8 |
         static_cast<uint32_t>(bytes[18]) << 16 | static_cast<uint32_t>(bytes[19]) << 24;
}

void UUIDex::Write(Stream& stream) const {
    const Buffer stored = guid_.toBuffer();
    const std::vector<unsigned char> bytes(stored.bytes(), stored.bytes() + stored.size());
    stream.Write(&bytes, 0, static_cast<int>(bytes.size()));
    writeUInt32LE(stream, n_);
}

String UUIDex::toString() const {
    String out = guid_.toString(String(L"D"));
    for (wchar_t& c : out)
        if (c >= L'a' && c <= L'f') c = static_cast<wchar_t>(c - L'a' + L'A');
    out += L", ";
    out += std::to_wstring(n_);
    return out;
}

const UUIDex& UUIDex::Empty() {
    return kEmptyUUIDex;
}

UUIDex UUIDex::Generate() {
    return UUIDex(UUID::Create(), 1);
}

UUID UUIDex::EncryptAsGuid() const {
    Buffer stored = guid_.toBuffer();
    for (size_t i = 0; i < 4; ++i)
        stored[i] = static_cast<char>(stored[i] ^ static_cast<char>(n_ >> (8 * i)));
    return UUID(stored);
}

}  // namespace Korvanth
