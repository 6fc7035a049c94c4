#include "shared/UtilsNS/NS/KRCollections.h"

#include "shared/UtilsNS/NS/KRString.h"

namespace UtilsNS {

std::string ssMD5Sum(const std::string& bytes) {
    return md5Hex(bytes);
}
std::string SHA1Sum(const std::string& bytes) {
    return sha1Hex(bytes);
}
std::string SHA256Sum(const std::string& bytes) {
    return sha256Hex(bytes);
}
std::string base64EncodedString(const std::string& bytes) {
    return stringUsingBASE64(bytes);
}

std::optional<std::string> dataWithBase64String(const std::string& text) {
    std::string symbols;
    for (unsigned char c : text) {
        if (c >= 0x80) return std::nullopt;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') continue;
        symbols.push_back(static_cast<char>(c));
    }
    while (!symbols.empty() && symbols.back() == '=') symbols.pop_back();
    const size_t n = symbols.size();
    std::vector<uint8_t> values(n);
    for (size_t i = 0; i < n; ++i) {
        const char c = symbols[i];
        if (c >= 'A' && c <= 'Z') {
            values[i] = static_cast<uint8_t>(c - 'A');
        } else if (c >= 'a' && c <= 'z') {
            values[i] = static_cast<uint8_t>(c - 'a' + 26);
        } else if (c >= '0' && c <= '9') {
            values[i] = static_cast<uint8_t>(c - '0' + 52);
        } else if (c == '+') {
            values[i] = 62;
        } else if (c == '/') {
            values[i] = 63;
        } else {
            return std::nullopt;
        }
    }
    const size_t length = n * 3 / 4;
    std::string out(length, '\0');
    for (size_t group = 0; 4 * group < n; ++group) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k) word = word << 6 | (4 * group + k < n ? values[4 * group + k] : 0);
        for (size_t k = 0; k < 3 && 3 * group + k < length; ++k)
            out[3 * group + k] = static_cast<char>((word >> (16 - 8 * k)) & 0xFF);
    }
    return out;
}

std::string stringByEscapingForURLArgument(const std::string& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 15]);
        }
    }
    return out;
}

std::optional<std::string> stringByUnescapingFromURLArgument(const std::string& text) {
    std::string blanks = text;
    std::replace(blanks.begin(), blanks.end(), '+', ' ');
    return stringByURLPercentRemovingUsingUTF8(blanks);
}

std::map<std::string, std::string> dictionaryWithFormEncodedString(const std::string& text) {
    std::map<std::string, std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        const size_t equals = part.find('=');
        const auto key = stringByUnescapingFromURLArgument(part.substr(0, equals));
        const auto value = equals == std::string::npos
                               ? std::optional<std::string>("")
                               : stringByUnescapingFromURLArgument(part.substr(equals + 1));
        if (key && value) out[*key] = *value;
    }
    return out;
}

std::string stringWithFormEncodedComponents(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out;
    for (const auto& [key, value] : entries) {
        if (!out.empty()) out += "&";
        out += stringByEscapingForURLArgument(key) + "=" + stringByEscapingForURLArgument(value);
    }
    return out;
}

std::string stringWithFormEncodedComponents(const std::map<std::string, std::string>& entries) {
    return stringWithFormEncodedComponents(
        std::vector<std::pair<std::string, std::string>>(entries.begin(), entries.end()));
}

bool CFRangesIntersects(CFRange a, CFRange b) {
    const double d = static_cast<double>(a.location) - static_cast<double>(b.location);
    return (d >= 0 && d < static_cast<double>(b.length)) || (d <= 0 && static_cast<double>(a.length) > -d);
}

CFRange CFRangeExtendWithLocation(CFRange range, int64_t position) {
    if (position < range.location) return CFRange{position, range.location + range.length - position};
    if (CFRangeContainsPosition(range, position)) return range;
    return CFRange{range.location, position - range.location + 1};
}

CFRange CFRangeUnion(CFRange a, CFRange b) {
    CFRange out = CFRangeExtendWithLocation(a, b.location);
    if (b.length != 0) out = CFRangeExtendWithLocation(out, b.location + b.length - 1);
    return out;
}

}  // namespace UtilsNS
