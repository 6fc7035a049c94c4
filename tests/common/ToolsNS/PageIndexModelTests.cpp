#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/ToolsNS/PageIndexModel.h"

using namespace ToolsNS;
using nlohmann::json;

namespace {

OneStoreIndexDataModel emptyModel() {
    return OneStoreIndexDataModel({}, {}, std::nullopt, {}, {}, std::nullopt, {}, {}, std::nullopt, {});
}

PageTextSnippetIndexModel snippet(const std::string& id, PageTextSnippetIndexType type) {
    return PageTextSnippetIndexModel(id, 10, type, "text of " + id, "", {}, std::nullopt);
}

json encoded(const OneStoreIndexDataModel& m) {
    return json::parse(Serializer::serialize(m).value());
}

}  // namespace

TEST(PageIndexModel, EmptyPageEncodesToExactlySevenEmptyArrays) {
    EXPECT_EQ(Serializer::serialize(emptyModel()).value(),
              R"({"fileContentSnippets":[],"fileIdsToPurgeIndex":[],"imageContentSnippets":[],)"
              R"("imageIdsToPurgeIndex":[],"inkContentSnippets":[],"inkIdsToPurgeIndex":[],)"
              R"("regularContentSnippets":[]})");
}

TEST(PageIndexModel, PurgeListsKeepSkippedOrderAndRepeats) {
    struct Case {
        std::optional<IdList> skipped;
        IdList actual;
        IdList purge;
    };
    const std::vector<Case> cases{
        {IdList{"a", "b", "a"}, {"b"}, {"a", "a"}},
        {std::nullopt, {"x"}, {}},
        {IdList{}, {"x"}, {}},
        {IdList{"gone"}, {}, {"gone"}},
        {IdList{"b", "c"}, {"c", "b"}, {}},
    };
    for (const auto& c : cases) {
        OneStoreIndexDataModel m({}, {}, c.skipped, c.actual, {}, c.skipped, c.actual, {}, c.skipped,
                                 c.actual);
        EXPECT_EQ(m.imageIdsToPurgeIndex, c.purge);
        EXPECT_EQ(m.inkIdsToPurgeIndex, c.purge);
        EXPECT_EQ(m.fileIdsToPurgeIndex, c.purge);
    }
}

TEST(PageIndexModel, AllSnippetsComeRegularImageInkFile) {
    OneStoreIndexDataModel m({snippet("r", PageTextSnippetIndexType::paragraph)},
                             {snippet("i", PageTextSnippetIndexType::imageContent)}, std::nullopt, {},
                             {snippet("k", PageTextSnippetIndexType::ink)}, std::nullopt, {},
                             {snippet("f", PageTextSnippetIndexType::fileContent)}, std::nullopt, {});
    auto all = m.getAllSnippets();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].objectId, "r");
    EXPECT_EQ(all[1].objectId, "i");
    EXPECT_EQ(all[2].objectId, "k");
    EXPECT_EQ(all[3].objectId, "f");
}

TEST(PageIndexModel, SnippetMembersRequiredAndOptional) {
    auto bare = snippet("{A}", PageTextSnippetIndexType::fileName);
    auto full = snippet("{B}", PageTextSnippetIndexType::imageContent);
    full.objectLastModifiedTime = parseIndexDate("2024-05-01T10:20:30Z");
    full.fileId = "0f1e2d3c-0000-4000-8000-000000000001";
    full.extendedData = "";
    full.tags.push_back(PageTextIndexTag{13, "To Do", true, true, "{T}"});
    OneStoreIndexDataModel m({bare}, {full}, std::nullopt, {}, {}, std::nullopt, {}, {}, std::nullopt, {});
    json j = encoded(m);

    const json& b = j["regularContentSnippets"][0];
    EXPECT_EQ(b.size(), 6u) << b.dump();
    for (const char* key : {"objectId", "order", "type", "text", "author", "tags"})
        EXPECT_TRUE(b.contains(key));
    EXPECT_EQ(b["type"], 3);
    EXPECT_EQ(b["order"], 10);
    EXPECT_TRUE(b["tags"].is_array());

    const json& f = j["imageContentSnippets"][0];
    EXPECT_EQ(f["objectLastModifiedTime"], "2024-05-01T10:20:30Z");
    EXPECT_EQ(f["extendedData"], "");  // empty text is present, not absent
    EXPECT_EQ(f["tags"][0], (json{{"tagShapeIndex", 13},
                                  {"tagLabel", "To Do"},
                                  {"isCheckable", true},
                                  {"isCompleted", true},
                                  {"tagId", "{T}"}}));

    EXPECT_EQ(Serializer::deserialize(Serializer::serialize(m).value()), m);
}

TEST(PageIndexModel, DatesAreWholeSecondsUtcWithZ) {
    struct Case {
        IndexDate date;
        const char* text;
    };
    using namespace std::chrono;
    const std::vector<Case> cases{
        {sys_days{1980y / January / 1}, "1980-01-01T00:00:00Z"},
        {sys_days{2024y / February / 29} + 23h + 59min + 58s, "2024-02-29T23:59:58Z"},
        {sys_days{1970y / January / 1}, "1970-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatIndexDate(c.date), c.text);
        EXPECT_EQ(parseIndexDate(c.text), c.date);
    }
    for (const char* bad : {"2024-02-29T23:59:58.5Z", "2024-02-29T23:59:58", "2024-02-30T00:00:00Z",
                            "2024-02-29 23:59:58Z", "", "2024-13-01T00:00:00Z"})
        EXPECT_THROW(parseIndexDate(bad), IndexDecodeError) << bad;
}

TEST(PageIndexModel, SolidusIsEscapedAndTextRoundTrips) {
    auto s = snippet("{A}", PageTextSnippetIndexType::paragraph);
    s.text = "a/b \xc3\xa9t\xc3\xa9 \xe2\x82\xac \"q\" \\";
    OneStoreIndexDataModel m({s}, {}, std::nullopt, {}, {}, std::nullopt, {}, {}, std::nullopt, {});
    std::string out = Serializer::serialize(m).value();
    EXPECT_NE(out.find(R"(a\/b )"), std::string::npos) << out;
    EXPECT_EQ(out.find("a/b"), std::string::npos);
    EXPECT_NE(out.find("\xc3\xa9t\xc3\xa9"), std::string::npos);  // plain UTF-8, not \u escapes
    EXPECT_EQ(Serializer::deserialize(out).regularContentSnippets[0].text, s.text);
}

TEST(PageIndexModel, TextThatIsNotUtf8CannotBeEncoded) {
    auto s = snippet("{A}", PageTextSnippetIndexType::paragraph);
    s.text = "\xff\xfe";
    OneStoreIndexDataModel m({s}, {}, std::nullopt, {}, {}, std::nullopt, {}, {}, std::nullopt, {});
    EXPECT_FALSE(Serializer::serialize(m).has_value());
}

TEST(PageIndexModel, DecodingAcceptsTypesZeroToSixAndRejectsTheRest) {
    auto withSnippet = [](const std::string& snippetJson) {
        return R"({"regularContentSnippets":[)" + snippetJson +
               R"(],"imageContentSnippets":[],"imageIdsToPurgeIndex":[],"inkContentSnippets":[],)"
               R"("inkIdsToPurgeIndex":[],"fileContentSnippets":[],"fileIdsToPurgeIndex":[]})";
    };
    auto base = [](const std::string& type, const std::string& extra = "") {
        return R"({"objectId":"x","order":1,"type":)" + type + R"(,"text":"t","author":"","tags":[])" +
               extra + "}";
    };
    for (int t = 0; t <= 6; ++t) {
        auto m = Serializer::deserialize(withSnippet(base(std::to_string(t))));
        EXPECT_EQ(static_cast<int>(m.regularContentSnippets[0].type), t);
    }
    // null optional members read as absent; unknown members are ignored.
    auto m = Serializer::deserialize(withSnippet(
        base("2", R"(,"fileId":null,"extendedData":null,"objectLastModifiedTime":null,"other":5)")));
    EXPECT_FALSE(m.regularContentSnippets[0].fileId.has_value());
    EXPECT_FALSE(m.regularContentSnippets[0].objectLastModifiedTime.has_value());

    const std::vector<std::string> bad{
        withSnippet(base("7")),
        withSnippet(base("-1")),
        withSnippet(base("\"2\"")),
        withSnippet(R"({"objectId":"x","order":1,"type":0,"text":"t","tags":[]})"),  // no author
        withSnippet(R"({"objectId":null,"order":1,"type":0,"text":"t","author":"","tags":[]})"),
        withSnippet(R"({"objectId":"x","order":2147483648,"type":0,"text":"t","author":"","tags":[]})"),
        withSnippet(R"({"objectId":"x","order":1.5,"type":0,"text":"t","author":"","tags":[]})"),
        withSnippet(base("0", R"(,"objectLastModifiedTime":"yesterday")")),
        withSnippet(
            R"({"objectId":"x","order":1,"type":0,"text":"t","author":"","tags":[{"tagShapeIndex":1}]})"),
        R"({"regularContentSnippets":[]})",
        "[]",
        "{",
    };
    for (const auto& text : bad) EXPECT_THROW(Serializer::deserialize(text), IndexDecodeError) << text;
}
