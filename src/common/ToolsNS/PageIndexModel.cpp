#include "common/ToolsNS/PageIndexModel.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

namespace ToolsNS {

using nlohmann::json;

PageTextSnippetIndexModel::PageTextSnippetIndexModel(std::string objectId_, int32_t order_,
                                                     PageTextSnippetIndexType type_, std::string text_,
                                                     std::string author_, std::vector<PageTextIndexTag> tags_,
                                                     std::optional<IndexDate> objectLastModifiedTime_)
    : objectId(std::move(objectId_)),
      objectLastModifiedTime(objectLastModifiedTime_),
      order(order_),
      type(type_),
      text(std::move(text_)),
      author(std::move(author_)),
      tags(std::move(tags_)) {}

namespace {

IdList purgeList(const std::optional<IdList>& skipped, const IdList& actual) {
    IdList purge;
    if (!skipped) return purge;
    for (const auto& id : *skipped)
        if (std::find(actual.begin(), actual.end(), id) == actual.end()) purge.push_back(id);
    return purge;
}

json encodeTag(const PageTextIndexTag& tag) {
    return json{{"tagShapeIndex", tag.tagShapeIndex},
                {"tagLabel", tag.tagLabel},
                {"isCheckable", tag.isCheckable},
                {"isCompleted", tag.isCompleted},
                {"tagId", tag.tagId}};
}

json encodeSnippet(const PageTextSnippetIndexModel& s) {
    json tags = json::array();
    for (const auto& t : s.tags) tags.push_back(encodeTag(t));
    json j{{"objectId", s.objectId}, {"order", s.order},   {"type", static_cast<int>(s.type)},
           {"text", s.text},         {"author", s.author}, {"tags", std::move(tags)}};
    // Absent values are left out, never written as null.
    if (s.objectLastModifiedTime) j["objectLastModifiedTime"] = formatIndexDate(*s.objectLastModifiedTime);
    if (s.fileId) j["fileId"] = *s.fileId;
    if (s.extendedData) j["extendedData"] = *s.extendedData;
    return j;
}

json encodeSnippets(const Snippets& list) {
    json a = json::array();
    for (const auto& s : list) a.push_back(encodeSnippet(s));
    return a;
}

json encodeIds(const IdList& ids) {
    json a = json::array();
    for (const auto& id : ids) a.push_back(id);
    return a;
}

[[noreturn]] void fail(const std::string& what) {
    throw IndexDecodeError("Invalid page index: " + what);
}

const json& required(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) fail(std::string("missing member ") + key);
    return *it;
}

std::string requiredString(const json& obj, const char* key) {
    const json& v = required(obj, key);
    if (!v.is_string()) fail(std::string(key) + " is not a string");
    return v.get<std::string>();
}

bool requiredBool(const json& obj, const char* key) {
    const json& v = required(obj, key);
    if (!v.is_boolean()) fail(std::string(key) + " is not a Boolean");
    return v.get<bool>();
}

template <class Int>
Int requiredInt(const json& obj, const char* key) {
    const json& v = required(obj, key);
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<Int>::max()))
            fail(std::string(key) + " out of range");
        return static_cast<Int>(u);
    }
    if (!v.is_number_integer()) fail(std::string(key) + " is not an integer");
    auto i = v.get<int64_t>();
    if (i < std::numeric_limits<Int>::min() || i > std::numeric_limits<Int>::max())
        fail(std::string(key) + " out of range");
    return static_cast<Int>(i);
}

std::optional<std::string> optionalString(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) fail(std::string(key) + " is not a string");
    return it->get<std::string>();
}

const json& requiredArray(const json& obj, const char* key) {
    const json& v = required(obj, key);
    if (!v.is_array()) fail(std::string(key) + " is not an array");
    return v;
}

PageTextIndexTag decodeTag(const json& j) {
    if (!j.is_object()) fail("tag is not an object");
    PageTextIndexTag t;
    t.tagShapeIndex = requiredInt<int64_t>(j, "tagShapeIndex");
    t.tagLabel = requiredString(j, "tagLabel");
    t.isCheckable = requiredBool(j, "isCheckable");
    t.isCompleted = requiredBool(j, "isCompleted");
    t.tagId = requiredString(j, "tagId");
    return t;
}

PageTextSnippetIndexModel decodeSnippet(const json& j) {
    if (!j.is_object()) fail("snippet is not an object");
    PageTextSnippetIndexModel s;
    s.objectId = requiredString(j, "objectId");
    s.order = requiredInt<int32_t>(j, "order");
    auto type = requiredInt<int16_t>(j, "type");
    if (type < 0 || type > 6) fail("unknown snippet type");
    s.type = static_cast<PageTextSnippetIndexType>(type);
    s.text = requiredString(j, "text");
    s.author = requiredString(j, "author");
    for (const auto& t : requiredArray(j, "tags")) s.tags.push_back(decodeTag(t));
    if (auto date = optionalString(j, "objectLastModifiedTime"))
        s.objectLastModifiedTime = parseIndexDate(*date);
    s.fileId = optionalString(j, "fileId");
    s.extendedData = optionalString(j, "extendedData");
    return s;
}

Snippets decodeSnippets(const json& obj, const char* key) {
    Snippets list;
    for (const auto& s : requiredArray(obj, key)) list.push_back(decodeSnippet(s));
    return list;
}

IdList decodeIds(const json& obj, const char* key) {
    IdList ids;
    for (const auto& id : requiredArray(obj, key)) {
        if (!id.is_string()) fail(std::string(key) + " holds a non-string");
        ids.push_back(id.get<std::string>());
    }
    return ids;
}

// The solidus is written escaped, as the receiver's original encoder did. A
// '/' can only stand inside a string in the compact output, so every one is
// escaped.
std::string escapeSolidus(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

OneStoreIndexDataModel::OneStoreIndexDataModel(Snippets regular, Snippets image,
                                               const std::optional<IdList>& skippedImageIds,
                                               const IdList& actualImageIds, Snippets ink,
                                               const std::optional<IdList>& skippedInkIds,
                                               const IdList& actualInkIds, Snippets file,
                                               const std::optional<IdList>& skippedFileIds,
                                               const IdList& actualFileIds)
    : regularContentSnippets(std::move(regular)),
      imageContentSnippets(std::move(image)),
      imageIdsToPurgeIndex(purgeList(skippedImageIds, actualImageIds)),
      inkContentSnippets(std::move(ink)),
      inkIdsToPurgeIndex(purgeList(skippedInkIds, actualInkIds)),
      fileContentSnippets(std::move(file)),
      fileIdsToPurgeIndex(purgeList(skippedFileIds, actualFileIds)) {}

Snippets OneStoreIndexDataModel::getAllSnippets() const {
    Snippets all = regularContentSnippets;
    all.insert(all.end(), imageContentSnippets.begin(), imageContentSnippets.end());
    all.insert(all.end(), inkContentSnippets.begin(), inkContentSnippets.end());
    all.insert(all.end(), fileContentSnippets.begin(), fileContentSnippets.end());
    return all;
}

std::optional<std::string> Serializer::serialize(const OneStoreIndexDataModel& model) {
    try {
        json j{{"regularContentSnippets", encodeSnippets(model.regularContentSnippets)},
               {"imageContentSnippets", encodeSnippets(model.imageContentSnippets)},
               {"imageIdsToPurgeIndex", encodeIds(model.imageIdsToPurgeIndex)},
               {"inkContentSnippets", encodeSnippets(model.inkContentSnippets)},
               {"inkIdsToPurgeIndex", encodeIds(model.inkIdsToPurgeIndex)},
               {"fileContentSnippets", encodeSnippets(model.fileContentSnippets)},
               {"fileIdsToPurgeIndex", encodeIds(model.fileIdsToPurgeIndex)}};
        return escapeSolidus(j.dump());
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

OneStoreIndexDataModel Serializer::deserialize(const std::string& text) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {
        fail(e.what());
    }
    if (!j.is_object()) fail("not an object");
    OneStoreIndexDataModel m;
    m.regularContentSnippets = decodeSnippets(j, "regularContentSnippets");
    m.imageContentSnippets = decodeSnippets(j, "imageContentSnippets");
    m.imageIdsToPurgeIndex = decodeIds(j, "imageIdsToPurgeIndex");
    m.inkContentSnippets = decodeSnippets(j, "inkContentSnippets");
    m.inkIdsToPurgeIndex = decodeIds(j, "inkIdsToPurgeIndex");
    m.fileContentSnippets = decodeSnippets(j, "fileContentSnippets");
    m.fileIdsToPurgeIndex = decodeIds(j, "fileIdsToPurgeIndex");
    return m;
}

std::string formatIndexDate(IndexDate date) {
    auto days = std::chrono::floor<std::chrono::days>(date);
    std::chrono::year_month_day ymd{days};
    std::chrono::hh_mm_ss hms{date - days};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buf;
}

IndexDate parseIndexDate(const std::string& text) {
    int y, mo, d, h, mi, s;
    char z = 0;
    int used = 0;
    if (text.size() != 20 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &y, &mo, &d, &h, &mi, &s, &z, &used) != 7 ||
        used != 20 || z != 'Z')
        fail("date is not ISO 8601: " + text);
    std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                                    std::chrono::day{static_cast<unsigned>(d)}};
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
        fail("date out of range: " + text);
    return std::chrono::sys_days{ymd} + std::chrono::hours{h} + std::chrono::minutes{mi} +
           std::chrono::seconds{s};
}

}  // namespace ToolsNS
