#pragma once
// Collection, data and range helpers of the object layer: digests and
// Base64 of bytes, form-encoded query strings, lookups and derived
// dictionaries, array editing, and the comparison and union of ranges.
// Bytes travel in std::string; dictionaries of text are std::map (sorted
// enumeration) unless the order is the caller's, then a vector of pairs.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace UtilsNS {

// ---------------------------------------------------------------- data

// Lower-case hexadecimal digests: 32, 40 and 64 digits.
std::string ssMD5Sum(const std::string& bytes);
std::string SHA1Sum(const std::string& bytes);
std::string SHA256Sum(const std::string& bytes);
// Standard Base64 with "=" padding, no line breaks.
std::string base64EncodedString(const std::string& bytes);
// Decodes Base64 text; trailing "=" are ignored and a text ending inside a
// group decodes as far as it goes. White space (line breaks of wrapped
// text) is skipped. None for text that is not ASCII or holds other
// characters outside the alphabet.
std::optional<std::string> dataWithBase64String(const std::string& text);

// ---------------------------------------------------------------- form encoding

// Escapes everything but the unreserved characters, so that "&", "=" and "+"
// inside a key or value cannot change the structure of the form text.
std::string stringByEscapingForURLArgument(const std::string& text);
// "+" is a blank, then percent escapes are decoded; none for a broken escape.
std::optional<std::string> stringByUnescapingFromURLArgument(const std::string& text);
// "a=1&b&&a=3" gives {a: 3, b: ""}; pairs whose key or value does not
// unescape are skipped.
std::map<std::string, std::string> dictionaryWithFormEncodedString(const std::string& text);
// "key=value" pairs, escaped, joined by "&", in the order given.
std::string stringWithFormEncodedComponents(const std::vector<std::pair<std::string, std::string>>& entries);
std::string stringWithFormEncodedComponents(const std::map<std::string, std::string>& entries);

// ---------------------------------------------------------------- dictionaries

template <class Map, class Key>
std::optional<typename Map::mapped_type> safeObjectForKey(const Map& map, const Key& key) {
    auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

// The receiver's entries, replaced and extended by the other's.
template <class Map>
Map dictionaryByAddingObjectsFromDictionary(Map map, const Map& other) {
    for (const auto& [key, value] : other) map.insert_or_assign(key, value);
    return map;
}

template <class Map, class Key>
Map dictionaryByRemovigObjectForKey(Map map, const Key& key) {
    map.erase(key);
    return map;
}

// ---------------------------------------------------------------- arrays

// A copy without every element equal to `object`.
template <class T>
std::vector<T> arrayByRemovingObject(const std::vector<T>& array, const T& object) {
    std::vector<T> out;
    for (const auto& element : array)
        if (!(element == object)) out.push_back(element);
    return out;
}
// Every element equal to the first (or last) goes.
template <class T>
std::vector<T> arrayByRemovingFirst(const std::vector<T>& array) {
    return array.empty() ? array : arrayByRemovingObject(array, array.front());
}
template <class T>
std::vector<T> arrayByRemovingLast(const std::vector<T>& array) {
    return array.empty() ? array : arrayByRemovingObject(array, array.back());
}
template <class T>
std::optional<T> minObject(const std::vector<T>& array) {
    if (array.empty()) return std::nullopt;
    return *std::min_element(array.begin(), array.end());
}
template <class T>
std::optional<T> maxObject(const std::vector<T>& array) {
    if (array.empty()) return std::nullopt;
    // The last of equal largest elements, as after a stable sort.
    auto best = array.begin();
    for (auto it = array.begin(); it != array.end(); ++it)
        if (!(*it < *best)) best = it;
    return *best;
}
// Takes the element at `from` out and puts it in front of the element that
// stood at `to`. Throws std::out_of_range for an index outside the array.
template <class T>
void moveObjectFromIndex(std::vector<T>& array, size_t from, size_t to) {
    if (from >= array.size() || to > array.size())
        throw std::out_of_range("moveObjectFromIndex: index outside the array");
    T element = std::move(array[from]);
    array.erase(array.begin() + static_cast<std::ptrdiff_t>(from));
    const size_t at = from < to ? to - 1 : to;
    array.insert(array.begin() + static_cast<std::ptrdiff_t>(at), std::move(element));
}

// ---------------------------------------------------------------- ranges

// Positions from location up to, not including, location + length.
struct CFRange {
    int64_t location = 0;
    int64_t length = 0;
    friend bool operator==(const CFRange&, const CFRange&) = default;
};

inline CFRange CFRangeMake(int64_t location, int64_t length) {
    return CFRange{location, length};
}
inline CFRange CFRangeZero() {
    return CFRange{};
}
inline int64_t CFMaxRange(CFRange range) {
    return range.location + range.length;
}
inline bool CFRangeContainsPosition(CFRange range, int64_t position) {
    return range.location <= position && position < range.location + range.length;
}
inline bool CFRangeContainsRange(CFRange outer, CFRange inner) {
    return inner.location >= outer.location && inner.location + inner.length <= outer.location + outer.length;
}
inline bool CFRangesEqual(CFRange a, CFRange b) {
    return a == b;
}
bool CFRangesIntersects(CFRange a, CFRange b);
CFRange CFRangeExtendWithLocation(CFRange range, int64_t position);
CFRange CFRangeUnion(CFRange a, CFRange b);

}  // namespace UtilsNS
