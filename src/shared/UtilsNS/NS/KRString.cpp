// GCC 12 at -O2 reports std::function members inside its own <regex>
// automaton as maybe uninitialised; the report is about the library header's
// code, instantiated here, not about this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "shared/UtilsNS/NS/KRString.h"

#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/Bundle.h"
#include "platform/BundleInfo.h"
#include "platform/Digest.h"
#include "shared/UtilsNS/Foundation/DateText.h"
#include "shared/UtilsNS/Foundation/FileText.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/KRUUID.h"
#include "shared/UtilsNS/Limits.h"
#include "shared/utils/Buffer.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace UtilsNS {
namespace {

std::u32string decode(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    int32_t i = 0;
    const int32_t length = static_cast<int32_t>(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    while (i < length) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        out.push_back(c < 0 ? 0xFFFD : static_cast<char32_t>(c));
    }
    return out;
}

std::string encode(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        char buffer[4];
        int32_t n = 0;
        UBool error = false;
        U8_APPEND(reinterpret_cast<uint8_t*>(buffer), n, 4, static_cast<UChar32>(c), error);
        if (!error) out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string hex(const std::vector<unsigned char>& bytes, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string digestHex(Platform::DigestAlgorithm algorithm, const void* data, size_t size,
                      bool upper = false) {
    return hex(Platform::digest(algorithm, data, size), upper);
}

const icu::Normalizer2* normalizer(bool composed) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n =
        composed ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
}

std::string normalize(const std::string& text, bool composed) {
    const icu::Normalizer2* n = normalizer(composed);
    if (!n) return text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString out = n->normalize(icu::UnicodeString::fromUTF8(text), status);
    return U_SUCCESS(status) ? toUTF8(out) : text;
}

bool isQueryAllowed(unsigned char c) {
    if (std::isalnum(c)) return true;
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':  // unreserved
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':  // sub-delimiters
        case '+':
        case ',':
        case ';':
        case '=':
        case ':':
        case '@':
        case '/':
        case '?':
            return true;
        default:
            return false;
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string stripTrailingSlashes(const std::string& path) {
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    return path.substr(0, end);
}

// Path components; a leading "/" is a component of its own.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> out;
    if (!path.empty() && path[0] == '/') out.push_back("/");
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

const char32_t kWhitespace[] =
    U" \t\n\r\v\f\u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006"
    U"\u2007\u2008\u2009\u200A\u2028\u2029\u202F\u205F\u3000";

bool isWhitespaceOrNewline(char32_t c) {
    return std::char_traits<char32_t>::find(kWhitespace, std::size(kWhitespace) - 1, c) != nullptr;
}

// Strict standard Base64: the alphabet, "=" padding only at the end, a
// length that is a multiple of four.
std::optional<std::string> strictBase64(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t accumulator = 0;
    int bits = 0;
    for (size_t i = 0; i < text.size() - padding; ++i) {
        const char c = text[i];
        int v;
        if (c >= 'A' && c <= 'Z') {
            v = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            v = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            v = c - '0' + 52;
        } else if (c == '+') {
            v = 62;
        } else if (c == '/') {
            v = 63;
        } else {
            return std::nullopt;
        }
        accumulator = (accumulator << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((accumulator >> bits) & 0xFF));
        }
    }
    return out;
}

// Deepest nesting of JSON arrays and objects, strings skipped.
size_t jsonDepth(const std::string& text) {
    size_t depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

bool isHostLabelChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
}

// host[:port][/path...] with a host of dotted labels whose last is letters.
bool isHostAndPath(const std::string& text) {
    size_t end = text.find_first_of("/?#");
    const std::string authority = text.substr(0, end);
    const size_t colon = authority.rfind(':');
    std::string host = authority.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit))
            return false;
    }
    if (host.empty() || host.front() == '.' || host.back() == '.') return false;
    if (host == "localhost") return true;
    const size_t lastDot = host.rfind('.');
    if (lastDot == std::string::npos) return false;
    for (size_t i = 0; i < host.size(); ++i) {
        if (host[i] == '.') {
            if (host[i + 1] == '.') return false;
            continue;
        }
        if (!isHostLabelChar(host[i])) return false;
    }
    const std::string top = host.substr(lastDot + 1);
    return top.size() >= 2 && std::all_of(top.begin(), top.end(), ::isalpha);
}

std::string xdgDataHome() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return data;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "/tmp") + "/.local/share";
}

std::mutex& importFolderLock() {
    static std::mutex lock;
    return lock;
}
bool gImportFolderMade = false;

}  // namespace

// ---------------------------------------------------------------- timestamps

std::string timestampNow() {
    return timestamp();
}

std::optional<KRDate> timestampFromString(const std::string& text) {
    if (!std::regex_match(text, timestampRE())) return std::nullopt;
    return dateFromString_FileSystem(text);
}

const std::regex& timestampRE() {
    static const std::regex pattern(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})");
    return pattern;
}

// ---------------------------------------------------------------- joining and trimming

std::string joinStrings(const std::string& separator, const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::string stringByAppendingPathComponent(const std::string& path, const std::string& component) {
    std::string joined = path.empty() ? component : (component.empty() ? path : path + "/" + component);
    std::string out;
    out.reserve(joined.size());
    for (char c : joined)
        if (!(c == '/' && !out.empty() && out.back() == '/')) out.push_back(c);
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string stringByAppendingPathComponents(const std::string& path,
                                            const std::vector<std::string>& components) {
    std::string out = path;
    for (const auto& component : components) out = stringByAppendingPathComponent(out, component);
    return out;
}

std::string stringByAppendingURLComponent(const std::string& base, const std::string& component) {
    if (component == "/") return base;
    const bool baseSlash = !base.empty() && base.back() == '/';
    const bool componentSlash = !component.empty() && component.front() == '/';
    if (baseSlash && componentSlash) return base + component.substr(1);
    if (!baseSlash && !componentSlash) return base + "/" + component;
    return base + component;
}

std::string stringByTrimmingTrailingCharactersInString(const std::string& text, const std::string& chars) {
    std::u32string points = decode(text);
    const std::u32string set = decode(chars);
    while (!points.empty() && set.find(points.back()) != std::u32string::npos) points.pop_back();
    return encode(points);
}

std::string stringByTrimmingWhitespace(const std::string& text) {
    std::u32string points = decode(text);
    size_t start = 0, end = points.size();
    while (start < end && isWhitespaceOrNewline(points[start])) ++start;
    while (end > start && isWhitespaceOrNewline(points[end - 1])) --end;
    return encode(points.substr(start, end - start));
}

// ---------------------------------------------------------------- URL escaping

std::string stringByURLPercentEscapingUsingUTF8(const std::string& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (isQueryAllowed(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 15]);
        }
    }
    return out;
}

std::optional<std::string> stringByURLPercentRemovingUsingUTF8(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    if (!isValidUTF8(out)) return std::nullopt;
    return normalizeByDefault(out);
}

// ---------------------------------------------------------------- paths

std::string pathParentDir(const std::string& path) {
    const std::string trimmed = stripTrailingSlashes(path);
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) return std::string();
    if (slash == 0) return "/";
    return stripTrailingSlashes(trimmed.substr(0, slash));
}

std::string urlParentDir(const std::string& url) {
    const size_t slash = url.rfind('/');
    if (slash == std::string::npos) return url;
    if (slash == 0) return "/";
    if (slash >= 2 && url.compare(slash - 2, 3, "://") == 0) return url;
    return url.substr(0, slash);
}

std::string pathFileName(const std::string& path) {
    if (path.empty()) return path;
    const std::string trimmed = stripTrailingSlashes(path);
    if (trimmed == "/") return "/";
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string pathFileNameNoExt(const std::string& path) {
    const std::string name = pathFileName(path);
    const size_t dot = name.rfind('.');
    // A leading dot names a hidden file; it is no extension.
    if (dot == std::string::npos || dot == 0 || name == "/") return name;
    return name.substr(0, dot);
}

std::string pathNoExt(const std::string& path) {
    return stringByAppendingPathComponent(pathParentDir(path), pathFileNameNoExt(path));
}

std::string pathParentName(const std::string& path) {
    return pathFileName(pathParentDir(path));
}

std::string pathSlashTermd(const std::string& path) {
    return pathIsSlashTermd(path) ? path : path + "/";
}

std::string pathNotSlashTermd(const std::string& path) {
    return pathIsSlashTermd(path) ? path.substr(0, path.size() - 1) : path;
}

bool pathIsSlashTermd(const std::string& path) {
    return !path.empty() && path.back() == '/';
}

bool pathIsInFolder(const std::string& path, const std::string& folder) {
    const std::string base = folder == "/" ? folder : pathNotSlashTermd(folder);
    if (base.empty()) return false;
    if (path.compare(0, base.size(), base) != 0) return false;
    if (path.size() == base.size()) return true;
    return base.back() == '/' || path[base.size()] == '/';
}

std::string stringWithPathRelativeTo(const std::string& path, const std::string& base) {
    const auto mine = components(path);
    const auto theirs = components(base);
    size_t common = 0;
    while (common < mine.size() && common < theirs.size() && mine[common] == theirs[common]) ++common;
    std::vector<std::string> out(theirs.size() - common, "..");
    out.insert(out.end(), mine.begin() + static_cast<std::ptrdiff_t>(common), mine.end());
    return joinStrings("/", out);
}

std::string pathUniqueFileName(const std::string& path) {
    const std::string parent = pathParentDir(path);
    const size_t n = std::min(parent.size(), utf16Length(parent));
    return pathFileName(path) + "__" + digestHex(Platform::DigestAlgorithm::MD5, parent.data(), n, true);
}

// ---------------------------------------------------------------- text

std::string upFirstLetter(const std::string& text) {
    if (text.empty()) return text;
    icu::UnicodeString units = icu::UnicodeString::fromUTF8(text);
    const UChar first = units.charAt(0);
    if (U16_IS_SURROGATE(first)) return text;
    const UChar32 upper = u_toupper(first);
    if (upper > 0xFFFF) return text;
    units.setCharAt(0, static_cast<UChar>(upper));
    return toUTF8(units);
}

std::string normalizeByDefault(const std::string& text) {
    return normalize(text, true);
}
std::string normalizeForFileSystem(const std::string& text) {
    return normalize(text, false);
}
std::string normalizeForCoreData(const std::string& text) {
    return normalize(text, false);
}
bool isNormalizedByDefault(const std::string& text) {
    return normalizeByDefault(text) == text;
}
bool isNormalizedForFileSystem(const std::string& text) {
    return normalizeForFileSystem(text) == text;
}
bool isNormalizedForCoreData(const std::string& text) {
    return normalizeForCoreData(text) == text;
}

bool isSafeForCoreData(const std::string& text) {
    if (!isValidUTF8(text)) return false;
    for (char32_t c : decode(text)) {
        if (c == '\'') continue;  // removed before the text is used
        if (c == '\\' || c == '%' || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return false;
    }
    return true;
}

bool isEmpty(const std::string& text) {
    for (char32_t c : decode(text))
        if (!isWhitespaceOrNewline(c)) return false;
    return true;
}

bool isEqualToStringCaseInsensitive(const std::string& a, const std::string& b) {
    return icu::UnicodeString::fromUTF8(a).caseCompare(icu::UnicodeString::fromUTF8(b),
                                                       U_FOLD_CASE_DEFAULT) == 0;
}

bool isValidURL(const std::string& text) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>') return false;
    const size_t colon = text.find(':');
    if (colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(text[0])) &&
        std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '.' || c == '-';
        })) {
        std::string scheme = text.substr(0, colon);
        std::transform(scheme.begin(), scheme.end(), scheme.begin(), ::tolower);
        if (scheme == "mailto") return isValidEmail(text.substr(colon + 1));
        if (text.compare(colon, 3, "://") == 0) {
            std::string rest = text.substr(colon + 3);
            const size_t at = rest.find('@');
            if (at != std::string::npos && at < rest.find('/')) rest = rest.substr(at + 1);
            if (scheme == "file") return rest.empty() || rest[0] == '/' || isHostAndPath(rest);
            return isHostAndPath(rest);
        }
    }
    return isHostAndPath(text);
}

bool isValidEmail(const std::string& text) {
    if (text.empty() || text.size() > Limits::kMaxEmailBytes) return false;
    static const std::regex pattern(
        R"((?:[a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*|"(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x20\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*")@(?:(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?|\[(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?|[a-z0-9-]*[a-z0-9]:(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))",
        std::regex::ECMAScript | std::regex::icase | std::regex::optimize);
    return std::regex_match(text, pattern);
}

uint32_t hexValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    uint64_t value = 0;
    for (int d; i < text.size() && (d = hexDigit(text[i])) >= 0; ++i) {
        value = value * 16 + static_cast<uint64_t>(d);
        if (value > UINT32_MAX) return UINT32_MAX;
    }
    return static_cast<uint32_t>(value);
}

size_t utf16Length(const std::string& text) {
    size_t units = 0;
    for (char32_t c : decode(text)) units += c > 0xFFFF ? 2 : 1;
    return units;
}

Korvanth::String copyXX(const std::string& text) {
    return Korvanth::String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(Korvanth::Buffer(text)));
}

Korvanth::UUIDex extendedGuid(const std::string& text) {
    return KRUUIDex::newWithString(text).copyXX();
}

std::string expandWithValues(const std::string& text,
                             const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out = text;
    for (const auto& [key, value] : values) {
        const std::string placeholder = "$(" + key + ")";
        std::string next;
        size_t start = 0;
        for (size_t at; (at = out.find(placeholder, start)) != std::string::npos;
             start = at + placeholder.size())
            next.append(out, start, at - start).append(value);
        next.append(out, start, std::string::npos);
        out = std::move(next);
    }
    return out;
}

std::string newGuidString() {
    return KRUUID().osgstring();
}

std::string md5Hex(const std::string& text) {
    return digestHex(Platform::DigestAlgorithm::MD5, text.data(), text.size());
}
std::string sha1Hex(const std::string& text) {
    return digestHex(Platform::DigestAlgorithm::SHA1, text.data(), text.size());
}
std::string sha256Hex(const std::string& text) {
    return digestHex(Platform::DigestAlgorithm::SHA256, text.data(), text.size());
}

// ---------------------------------------------------------------- JSON web tokens

std::optional<nlohmann::json> decodeJWTUnverified(const std::string& token) {
    if (token.size() > Limits::kMaxJWTBytes) throw KRException("Invalid id_token. Token is too long");
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = token.find('.', start);
        parts.push_back(token.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (parts.size() != 3) throw KRException("Invalid id_token. Not enough parts  (Required 3 parts)");
    std::string claims = parts[1];
    for (char& c : claims) {
        if (c == '-') {
            c = '+';
        } else if (c == '_') {
            c = '/';
        }
    }
    while (claims.size() % 4 != 0) claims.push_back('=');
    const auto bytes = strictBase64(claims);
    if (!bytes) throw KRException("Invalid id_token claims part. Failed to decode base64");
    if (jsonDepth(*bytes) > Limits::kMaxJSONDepth) return std::nullopt;
    nlohmann::json parsed = nlohmann::json::parse(*bytes, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

std::optional<KRDate> expireDateOfJWT(const std::string& token) {
    const auto claims = decodeJWTUnverified(token);
    if (!claims || !claims->is_object()) return std::nullopt;
    const auto found = claims->find("exp");
    if (found == claims->end() || !found->is_number()) return std::nullopt;
    const double seconds = found->get<double>();
    // Far outside any real expiry: a date cannot hold it.
    if (!(seconds > -1e13 && seconds < 1e13)) return std::nullopt;
    return KRDate(std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000.0)));
}

bool isJWTExpired(const std::string& token, KRDate now) {
    const auto expiry = expireDateOfJWT(token);
    return !expiry || *expiry < now;
}

// ---------------------------------------------------------------- data

bool isValidUTF8(const std::string& bytes) {
    int32_t i = 0;
    const int32_t length = static_cast<int32_t>(bytes.size());
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    while (i < length) {
        UChar32 c;
        U8_NEXT(p, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::optional<std::string> stringUsingUTF8(const std::string& bytes) {
    if (!isValidUTF8(bytes)) return std::nullopt;
    return bytes;
}

std::string stringUsingBASE64(const std::string& bytes) {
    const Korvanth::Buffer encoded = Korvanth::Buffer(bytes).encodeBASE64();
    return std::string(encoded.begin(), encoded.end());
}

std::optional<std::string> newUsingBASE64String(const std::string& text) {
    return strictBase64(text);
}

std::string pemStringFromFileAtPath(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size > Limits::kMaxPEMBytes) throw KRException("PEM file is too large: " + path);
    const std::string text = stringByTrimmingWhitespace(readFromFile(path));
    const size_t first = text.find('\n');
    const size_t last = text.rfind('\n');
    if (first == std::string::npos || last <= first) return std::string();
    std::string body = text.substr(first + 1, last - first - 1);
    body.erase(std::remove(body.begin(), body.end(), '\n'), body.end());
    return body;
}

std::optional<std::string> dataWithPEMFileAtPath(const std::string& path) {
    return strictBase64(pemStringFromFileAtPath(path));
}

std::vector<uint8_t> NSDataFromBVector8(const std::vector<uint8_t>& bytes) {
    return bytes;
}

void BVector8FromNSData(const std::string& data, std::vector<uint8_t>& bytes) {
    bytes.insert(bytes.end(), data.begin(), data.end());
}

// ---------------------------------------------------------------- URLs, locale

std::string hostURL(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const size_t authorityEnd = url.find_first_of("/?#", scheme + 3);
    std::string out = url.substr(0, authorityEnd) + "/";
    if (authorityEnd != std::string::npos) {
        const size_t query = url.find_first_of("?#", authorityEnd);
        if (query != std::string::npos) out += url.substr(query);
    }
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

std::string parentURL(const std::string& url) {
    return urlParentDir(url);
}

std::string currentLanguage() {
    std::string value;
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            value = v;
            break;
        }
    }
    value = value.substr(0, value.find(':'));
    value = value.substr(0, value.find('.'));
    value = value.substr(0, value.find('@'));
    if (value.empty() || value == "C" || value == "POSIX") return "en";
    std::replace(value.begin(), value.end(), '_', '-');
    return value;
}

std::optional<KRRegex> KRRegex::newWithPattern(const std::string& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), UREGEX_DOTALL, status));
    if (U_FAILURE(status) || !compiled) return std::nullopt;
    return KRRegex(pattern);
}

std::vector<KRRegex::Match> KRRegex::matchesInString(const std::string& text) const {
    std::vector<Match> out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern_), UREGEX_DOTALL, status));
    if (U_FAILURE(status)) return out;
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(units, status));
    if (U_FAILURE(status)) return out;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t start = matcher->start(status), end = matcher->end(status);
        if (U_FAILURE(status)) break;
        out.push_back({static_cast<size_t>(start), static_cast<size_t>(end - start),
                       toUTF8(units.tempSubString(start, end - start))});
    }
    return out;
}

std::optional<KRRegex::Match> KRRegex::firstMatchInString(const std::string& text) const {
    auto all = matchesInString(text);
    if (all.empty()) return std::nullopt;
    return all.front();
}

// ---------------------------------------------------------------- shared folders

std::string KRUrl::toAppGroupsContainer() {
    auto group = Platform::bundleInfoValue(Platform::kBundleApplicationGroup);
    std::string name = group && !group->empty() ? *group : Platform::bundleIdentifier();
    if (name.empty()) name = "app";
    return stringByAppendingPathComponent(xdgDataHome(), name);
}

std::string KRUrl::toAppGroupLibrary() {
    return stringByAppendingPathComponent(toAppGroupsContainer(), "Library");
}

std::string KRUrl::toImportFolder() {
    const std::string folder = stringByAppendingPathComponent(toAppGroupLibrary(), "Inbox");
    std::lock_guard<std::mutex> guard(importFolderLock());
    if (!gImportFolderMade) {
        gImportFolderMade = true;
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    return folder;
}

std::string KRUrl::toAppGroupPDFImportFolder() {
    return stringByAppendingPathComponent(toImportFolder(), "PDF");
}

void KRUrl::resetForTesting() {
    std::lock_guard<std::mutex> guard(importFolderLock());
    gImportFolderMade = false;
}

}  // namespace UtilsNS
