#include "shared/UtilsNS/KRException.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "platform/Bundle.h"
#include "shared/UtilsNS/Log/PYLogMain.h"

// ---------------------------------------------------------------- KRError

KRError::KRError(std::string domain, int64_t code, std::string description)
    : domain_(std::move(domain)), code_(code), description_(std::move(description)) {}

KRError::KRError(const std::error_code& error)
    : domain_(error.category().name()),
      code_(error.value()),
      description_(error.message()),
      errorCode_(error) {}

KRError KRError::newWithString(const std::string& text, int64_t code) {
    return KRError(genericDomain(), code, text);
}

const KRError& KRError::Unknown() {
    // A function-local static is made once, also under concurrent first calls.
    static const KRError unknown;
    return unknown;
}

std::string KRError::genericDomain() {
    std::string identifier = Platform::bundleIdentifier();
    if (identifier.empty()) identifier = "app";
    return identifier + ".generic";
}

std::string KRError::localizedDescription() const {
    if (!description_.empty()) return description_;
    return "The operation couldn't be completed. (" + (domain_.empty() ? std::string("(null)") : domain_) +
           " error " + std::to_string(code_) + ".)";
}

// ---------------------------------------------------------------- redaction

namespace {

bool isUrlEnd(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '<' || c == '>' ||
           c == ')' || c == ']' || c == '}' || c == ',' || c == ';';
}

bool isValueEnd(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '&' || c == ';' || c == ',' || c == '"' ||
           c == '\'' || c == '}' || c == ')' || c == ']' || c == '<' || c == '>';
}

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool startsWithNoCase(std::string_view text, size_t at, std::string_view word) {
    if (at + word.size() > text.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    return true;
}

constexpr std::string_view kRedacted = "<redacted>";

// Query of every "scheme://..." URL.
std::string redactQueries(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t scheme = text.find("://", i);
        if (scheme == std::string::npos) break;
        size_t end = scheme + 3;
        while (end < text.size() && !isUrlEnd(text[end])) ++end;
        const size_t query = text.find('?', scheme + 3);
        if (query != std::string::npos && query < end) {
            size_t fragment = text.find('#', query);
            if (fragment == std::string::npos || fragment > end) fragment = end;
            out.append(text, i, query + 1 - i);
            out.append(kRedacted);
            out.append(text, fragment, end - fragment);
        } else {
            out.append(text, i, end - i);
        }
        i = end;
    }
    out.append(text, std::min(i, text.size()), std::string::npos);
    return out;
}

// Names whose value, after ":" or "=", is a secret. Matched at the end of a
// word, so "access_token", "x-api-key" and "client_secret" are caught too.
constexpr std::array<std::string_view, 10> kSecretNames = {
    "authorization", "password", "passwd", "token", "secret", "apikey", "api_key", "api-key", "cookie", "pwd",
};
// Authentication schemes that precede the secret word of a header value.
constexpr std::array<std::string_view, 5> kSchemes = {"bearer", "basic", "digest", "negotiate", "ntlm"};

// Skips one authentication scheme word and the blanks after it.
size_t skipScheme(const std::string& text, size_t at) {
    for (std::string_view scheme : kSchemes) {
        if (startsWithNoCase(text, at, scheme) && at + scheme.size() < text.size() &&
            text[at + scheme.size()] == ' ') {
            at += scheme.size();
            while (at < text.size() && text[at] == ' ') ++at;
            return at;
        }
    }
    return at;
}

std::string redactValues(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t valueStart = std::string::npos;
        for (std::string_view name : kSecretNames) {
            if (!startsWithNoCase(text, i, name)) continue;
            size_t j = i + name.size();
            if (j < text.size() && isWordChar(text[j])) continue;
            while (j < text.size() && (text[j] == ' ' || text[j] == '"' || text[j] == '\'')) ++j;
            if (j >= text.size() || (text[j] != ':' && text[j] != '=')) continue;
            ++j;
            while (j < text.size() && (text[j] == ' ' || text[j] == '"' || text[j] == '\'')) ++j;
            valueStart = skipScheme(text, j);
            out.append(text, i, valueStart - i);
            break;
        }
        // "Bearer <token>" also stands alone.
        if (valueStart == std::string::npos && (i == 0 || !isWordChar(text[i - 1])) &&
            startsWithNoCase(text, i, "bearer ")) {
            valueStart = skipScheme(text, i);
            out.append(text, i, valueStart - i);
        }
        if (valueStart == std::string::npos) {
            out.push_back(text[i++]);
            continue;
        }
        size_t end = valueStart;
        while (end < text.size() && !isValueEnd(text[end])) ++end;
        if (end > valueStart) out.append(kRedacted);
        i = end;
    }
    return out;
}

bool isBase64UrlChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// "eyJ..." header, ".", claims, "." and a signature: a JSON web token.
std::string redactJWTs(const std::string& text) {
    std::string out;
    size_t i = 0;
    for (;;) {
        const size_t start = text.find("eyJ", i);
        if (start == std::string::npos) break;
        size_t end = start;
        int dots = 0;
        while (end < text.size() && (isBase64UrlChar(text[end]) || (text[end] == '.' && dots < 2))) {
            if (text[end] == '.') ++dots;
            ++end;
        }
        out.append(text, i, start - i);
        if (dots == 2) {
            out.append(kRedacted);
        } else {
            out.append(text, start, end - start);
        }
        i = std::max(end, start + 3);
    }
    out.append(text, std::min(i, text.size()), std::string::npos);
    return out;
}

bool isSecretKey(const std::string& key) {
    std::string lower(key.size(), '\0');
    std::transform(key.begin(), key.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::string_view name : kSecretNames)
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

std::string describeUserInfo(const std::optional<KRUserInfo>& userInfo, const std::optional<KRError>& error) {
    if (!userInfo && !error) return "(null)";
    std::string text = "{";
    if (error) text += "KRError = " + error->localizedDescription() + "; ";
    if (userInfo) {
        for (const auto& [key, value] : *userInfo)
            text += key + " = " + (isSecretKey(key) ? std::string(kRedacted) : value) + "; ";
    }
    if (text.size() > 1) text.resize(text.size() - 1);
    return text + "}";
}

void logCreation(const std::string& description, const std::string& userInfoText) {
    std::string message = KRRedactForLog(description + " user info: " + userInfoText);
    PYLogMain::Shared().passEntry(
        PYLogEntry::newInProjectCalled("UtilsNS_OSX", "src/shared/UtilsNS/Exceptions",
                                       "-[KRException initWithName:Module:Reason:AndUserInfo:]", 42, 1, {},
                                       [message = std::move(message)] { return message; }));
}

std::optional<KRUserInfo> withModule(std::optional<KRUserInfo> userInfo, const std::string& module) {
    if (!userInfo) return userInfo;
    if (module.empty()) {
        userInfo->erase(KRModuleKey);
    } else {
        (*userInfo)[KRModuleKey] = module;
    }
    return userInfo;
}

}  // namespace

std::string KRRedactForLog(const std::string& text) {
    return redactJWTs(redactValues(redactQueries(text)));
}

// ---------------------------------------------------------------- KRException

KRException::KRException(std::string name, std::string module, const std::string& reason,
                         std::optional<KRUserInfo> userInfo, std::optional<KRError> error)
    : std::runtime_error(reason),
      name_(std::move(name)),
      userInfo_(withModule(userInfo, module)),
      error_(std::move(error)) {
    logCreation(description(), describeUserInfo(userInfo, error_));
}

KRException::KRException(std::string name, std::string module, const std::string& reason,
                         std::optional<KRUserInfo> userInfo)
    : KRException(std::move(name), std::move(module), reason, std::move(userInfo), std::nullopt) {}

KRException::KRException(std::string name, const std::string& reason, std::optional<KRUserInfo> userInfo)
    : KRException(std::move(name), "utils", reason, std::move(userInfo)) {}

KRException::KRException(const std::string& reason, std::optional<KRUserInfo> userInfo)
    : KRException("base", reason, std::move(userInfo)) {}

KRException::KRException(const std::string& reason) : KRException(reason, KRUserInfo{}) {}

KRException::KRException() : KRException(std::string("Reason unknown.")) {}

KRException::KRException(const KRError& error)
    : KRException("base", "utils", "error occured: " + error.localizedDescription(), KRUserInfo{}, error) {}

KRException::KRException(const std::string& reason, const std::optional<KRError>& error)
    : KRException("base", "utils", reason, KRUserInfo{}, error) {}

KRException::KRException(Quiet, std::string name, const std::string& reason)
    : std::runtime_error(reason), name_(std::move(name)) {}

KRException::~KRException() = default;

std::optional<std::string> KRException::module() const {
    if (!userInfo_) return std::nullopt;
    auto found = userInfo_->find(KRModuleKey);
    if (found == userInfo_->end()) return std::nullopt;
    return found->second;
}

std::string KRException::description() const {
    return error_ ? error_->localizedDescription() : reason();
}

// ---------------------------------------------------------------- subclasses

KRProgressOperationStopException::KRProgressOperationStopException()
    : KRProgressOperationStopException(std::string(), KRUserInfo{}) {}

KRProgressOperationStopException::KRProgressOperationStopException(const std::string&,
                                                                   std::optional<KRUserInfo> userInfo)
    : KRException("progress_stop", "utils", "Progress operation stopped.", std::move(userInfo),
                  std::nullopt) {}

KRProgressOperationStopException::KRProgressOperationStopException(const KRError& error)
    : KRException("progress_stop", "utils", "Progress operation stopped.", KRUserInfo{}, error) {}

KRProgressSequenceBreakException::KRProgressSequenceBreakException(Tail tail)
    : KRProgressOperationStopException(Quiet{}, "Utils", "Progress sequence has been changed."),
      tail_(std::move(tail)) {}

KRError KRErrorFromException(const std::exception& exception) {
    if (auto* own = dynamic_cast<const KRException*>(&exception))
        return KRError::newWithString(own->description());
    return KRError::newWithString(exception.what());
}
