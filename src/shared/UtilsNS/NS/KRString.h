#pragma once
// String, path and URL helpers of the object layer: paths and URLs, Unicode
// normal forms, timestamps, unique folder names, JSON web tokens (claims
// only, never verified), "$(key)" templates, PEM bodies, relative paths and
// the shared-data folders. Texts are UTF-8; where a length or a position is
// counted as the platform counts it, that is in UTF-16 units.

#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "shared/UtilsNS/NS/KRDate.h"

namespace Korvanth {
class String;
class UUIDex;
}  // namespace Korvanth

namespace UtilsNS {

// ---------------------------------------------------------------- timestamps

// "yyyy-MM-dd_HH-mm-ss" of now, in local time (see also DateText.h).
std::string timestampNow();
// The text read back as a local timestamp; none when it does not match.
std::optional<KRDate> timestampFromString(const std::string& text);
// Regex (built once, shared) for the shape timestampNow writes: digit runs
// of 4, 2 and 2 joined by "-", then "_", then three 2-digit runs joined by
// "-".
const std::regex& timestampRE();

// ---------------------------------------------------------------- joining and trimming

// No part: empty text; one: that part; more: the parts with `separator`
// between each two (empty parts stay).
std::string joinStrings(const std::string& separator, const std::vector<std::string>& parts);
// Appends each component with one "/" between (repeated slashes collapse).
std::string stringByAppendingPathComponents(const std::string& path,
                                            const std::vector<std::string>& components);
std::string stringByAppendingPathComponent(const std::string& path, const std::string& component);
// Joins with exactly one "/"; a component of just "/" leaves the base.
std::string stringByAppendingURLComponent(const std::string& base, const std::string& component);
// Removes from the end every character (code point) that occurs in `chars`.
std::string stringByTrimmingTrailingCharactersInString(const std::string& text, const std::string& chars);
// Removes white space and line breaks at both ends.
std::string stringByTrimmingWhitespace(const std::string& text);

// ---------------------------------------------------------------- URL escaping

// Percent-encodes every byte of the UTF-8 form outside the characters a URL
// query allows (unreserved, sub-delimiters, ":", "@", "/", "?").
std::string stringByURLPercentEscapingUsingUTF8(const std::string& text);
// Decodes percent escapes, then composes (NFC); none for a broken escape or
// bytes that are not UTF-8.
std::optional<std::string> stringByURLPercentRemovingUsingUTF8(const std::string& text);

// ---------------------------------------------------------------- paths

// Path without its last component: /a/b gives /a, /a gives "/", "/" stays,
// a single name gives "".
std::string pathParentDir(const std::string& path);
// Parent of a URL text (see the rules in the source).
std::string urlParentDir(const std::string& url);
// The last component: /a/b/ gives b, "/" gives "/".
std::string pathFileName(const std::string& path);
// pathFileName without its last extension only.
std::string pathFileNameNoExt(const std::string& path);
std::string pathNoExt(const std::string& path);
std::string pathParentName(const std::string& path);
std::string pathSlashTermd(const std::string& path);
std::string pathNotSlashTermd(const std::string& path);
bool pathIsSlashTermd(const std::string& path);
// Whether `path` is `folder` or lies inside it, compared on whole path
// components: "/nb2/x" is not inside "/nb".
bool pathIsInFolder(const std::string& path, const std::string& folder);
// The path relative to `base`, compared component by component exactly:
// /a/b/c/d against /a/b/x gives ../c/d; equal paths give "".
std::string stringWithPathRelativeTo(const std::string& path, const std::string& base);
// File name, "__" and the upper-case MD5 of the parent folder's text: the
// name of a notebook's stage and cache folders. The digest covers the first
// n bytes of the parent's UTF-8 form, n its length in UTF-16 units, as the
// folders of earlier launches were named.
std::string pathUniqueFileName(const std::string& path);

// ---------------------------------------------------------------- text

std::string upFirstLetter(const std::string& text);
std::string normalizeByDefault(const std::string& text);      // NFC
std::string normalizeForFileSystem(const std::string& text);  // NFD
std::string normalizeForCoreData(const std::string& text);    // NFD
bool isNormalizedByDefault(const std::string& text);
bool isNormalizedForFileSystem(const std::string& text);
bool isNormalizedForCoreData(const std::string& text);
// True when the text, once apostrophes are stripped, is harmless inside a
// quoted case-insensitive LIKE pattern. The value is always bound as a
// parameter; this check only rejects names that would alter what the pattern
// matches: it must be valid UTF-8 with no backslash, "%" or control
// character.
bool isSafeForCoreData(const std::string& text);
// Empty, or only white space and line breaks.
bool isEmpty(const std::string& text);
bool isEqualToStringCaseInsensitive(const std::string& a, const std::string& b);
// The whole text is one link (with a scheme, or a host name with a dot).
bool isValidURL(const std::string& text);
// The whole text is an RFC 5322 address (case-insensitive).
bool isValidEmail(const std::string& text);
// The leading hexadecimal number (blanks and "0x" skipped); 0 when none, the
// largest value on overflow.
uint32_t hexValue(const std::string& text);
// Length in UTF-16 units.
size_t utf16Length(const std::string& text);
Korvanth::String copyXX(const std::string& text);
// The engine's extended GUID of "<GUID>, <n>" text; the zero value when it
// does not parse.
Korvanth::UUIDex extendedGuid(const std::string& text);
// Replaces "$(key)" by the value, key by key in the order given; names
// without a value stay.
std::string expandWithValues(const std::string& text,
                             const std::vector<std::pair<std::string, std::string>>& values);
// A fresh GUID text, upper-case.
std::string newGuidString();
// Lower-case hexadecimal digests of the UTF-8 bytes.
std::string md5Hex(const std::string& text);
std::string sha1Hex(const std::string& text);
std::string sha256Hex(const std::string& text);

// ---------------------------------------------------------------- JSON web tokens

// The claims of a JSON web token, decoded WITHOUT checking its signature:
// anyone can forge them, so use them for hints only (when to refresh a
// token), never to decide what a user may do. Throws KRException for a token
// that has not 3 parts or whose claims are not base64url; none when the
// claims are not JSON.
std::optional<nlohmann::json> decodeJWTUnverified(const std::string& token);
// The unverified "exp" claim as a date; none when missing or not a number.
std::optional<KRDate> expireDateOfJWT(const std::string& token);
// True when there is no expiry date or it has passed (`now` for tests).
bool isJWTExpired(const std::string& token, KRDate now = nowDate());

// ---------------------------------------------------------------- data

bool isValidUTF8(const std::string& bytes);
// The bytes as text; none when they are not UTF-8.
std::optional<std::string> stringUsingUTF8(const std::string& bytes);
// Standard Base64, padded, no line breaks.
std::string stringUsingBASE64(const std::string& bytes);
// Strict standard Base64 decoding; none for anything else.
std::optional<std::string> newUsingBASE64String(const std::string& text);
// The Base64 body of a PEM file: the text between its first and last line,
// line feeds removed. Throws KRException when the file cannot be read.
std::string pemStringFromFileAtPath(const std::string& path);
// That body decoded; none when it is not valid Base64.
std::optional<std::string> dataWithPEMFileAtPath(const std::string& path);
std::vector<uint8_t> NSDataFromBVector8(const std::vector<uint8_t>& bytes);
// Appends (the vector is not cleared first).
void BVector8FromNSData(const std::string& data, std::vector<uint8_t>& bytes);

// ---------------------------------------------------------------- URLs, locale

// Scheme, host and port of the URL, without a path or a final "/".
std::string hostURL(const std::string& url);
std::string parentURL(const std::string& url);
// The first of the user's preferred languages ("en" when none is set).
std::string currentLanguage();

// A regular expression in which "." also matches line breaks; none when the
// pattern does not compile. Positions are in UTF-16 units.
class KRRegex {
public:
    struct Match {
        size_t location = 0, length = 0;  // UTF-16 units
        std::string text;
    };
    static std::optional<KRRegex> newWithPattern(const std::string& pattern);
    std::vector<Match> matchesInString(const std::string& text) const;
    std::optional<Match> firstMatchInString(const std::string& text) const;
    const std::string& pattern() const { return pattern_; }

private:
    explicit KRRegex(std::string pattern) : pattern_(std::move(pattern)) {}
    std::string pattern_;
};

// ---------------------------------------------------------------- shared folders

// The folders shared by the application and its helpers. On Linux the
// shared-data container is a folder of its own under the XDG data folder,
// named by the program's "ApplicationGroupIdentifier" (its identifier, or
// "app", when it declares none).
class KRUrl {
public:
    static std::string toAppGroupsContainer();
    static std::string toAppGroupLibrary();
    // Library/Inbox; made (with the folders above it) on the first call of
    // the process; a failure to make it is ignored.
    static std::string toImportFolder();
    static std::string toAppGroupPDFImportFolder();
    // Forgets that the import folder was made (tests change the data folder).
    static void resetForTesting();
};

// ---------------------------------------------------------------- small helpers

// Calls `setUp` with the object and hands the object back, so objects can be
// configured where they are made.
template <class T, class F>
T& setUp(T& object, F&& setUp) {
    std::forward<F>(setUp)(object);
    return object;
}

// Hooks for checks that do nothing in this build.
template <class T>
T verify(T value, const void* /*object*/, const char* /*method*/) {
    return value;
}
inline bool DebugNSAssert(bool condition) {
    return condition;
}

}  // namespace UtilsNS
