#include <gtest/gtest.h>

#include "shared/UtilsNS/NS/KRCollections.h"

using namespace UtilsNS;

TEST(KRCollectionsData, DigestsAndBase64) {
    EXPECT_EQ(ssMD5Sum("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(SHA1Sum("abc").size(), 40u);
    EXPECT_EQ(SHA256Sum("abc").size(), 64u);
    EXPECT_EQ(base64EncodedString("abc"), "YWJj");
    EXPECT_EQ(base64EncodedString("ab"), "YWI=");
    const struct {
        const char* text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"YWI=", "ab"},
        {"YWI", "ab"},
        {"YWJj", "abc"},
        {"YW\nJj", "abc"},
        {"", ""},
        {"YQ", "a"},
        {"Y", ""},
        {"YW*j", std::nullopt},
        {"YW\xC3\xA9", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(dataWithBase64String(c.text), c.bytes) << c.text;
}

TEST(KRCollectionsForm, ParsesAndWrites) {
    EXPECT_EQ(dictionaryWithFormEncodedString("a=1&b&&a=3"),
              (std::map<std::string, std::string>{{"a", "3"}, {"b", ""}}));
    EXPECT_EQ(dictionaryWithFormEncodedString("k%20x=v+w%26&bad=%zz"),
              (std::map<std::string, std::string>{{"k x", "v w&"}}));
    EXPECT_EQ(stringWithFormEncodedComponents(std::map<std::string, std::string>{}), "");
    // Separators inside keys and values are escaped, so the text reads back.
    const std::vector<std::pair<std::string, std::string>> entries = {{"q", "a&b=c+d"}, {"n", "é"}};
    const std::string text = stringWithFormEncodedComponents(entries);
    EXPECT_EQ(text, "q=a%26b%3Dc%2Bd&n=%C3%A9");
    EXPECT_EQ(dictionaryWithFormEncodedString(text),
              (std::map<std::string, std::string>{{"q", "a&b=c+d"}, {"n", "é"}}));
}

TEST(KRCollectionsDictionaries, LookupsAndDerivedCopies) {
    const std::map<std::string, int> map{{"a", 1}, {"b", 2}};
    EXPECT_EQ(safeObjectForKey(map, "a"), 1);
    EXPECT_EQ(safeObjectForKey(map, "z"), std::nullopt);
    EXPECT_EQ(dictionaryByAddingObjectsFromDictionary(map, {{"b", 3}, {"c", 4}}),
              (std::map<std::string, int>{{"a", 1}, {"b", 3}, {"c", 4}}));
    EXPECT_EQ(dictionaryByRemovigObjectForKey(map, "a"), (std::map<std::string, int>{{"b", 2}}));
    EXPECT_EQ(dictionaryByRemovigObjectForKey(map, "missing"), map);
}

TEST(KRCollectionsArrays, Editing) {
    using V = std::vector<std::string>;
    EXPECT_EQ(arrayByRemovingFirst(V{"x", "y", "x"}), V{"y"});
    EXPECT_EQ(arrayByRemovingLast(V{"x", "y", "x"}), V{"y"});
    EXPECT_EQ(arrayByRemovingObject(V{"x", "y"}, std::string("q")), (V{"x", "y"}));
    EXPECT_EQ(minObject(std::vector<int>{3, 1, 2}), 1);
    EXPECT_EQ(maxObject(std::vector<int>{3, 1, 2}), 3);
    EXPECT_EQ(maxObject(std::vector<int>{}), std::nullopt);

    V moved{"A", "B", "C", "D"};
    moveObjectFromIndex(moved, 0, 2);
    EXPECT_EQ(moved, (V{"B", "A", "C", "D"}));
    moved = {"A", "B", "C", "D"};
    moveObjectFromIndex(moved, 3, 1);
    EXPECT_EQ(moved, (V{"A", "D", "B", "C"}));
    moveObjectFromIndex(moved, 0, 4);
    EXPECT_EQ(moved, (V{"D", "B", "C", "A"}));
    EXPECT_THROW(moveObjectFromIndex(moved, 4, 0), std::out_of_range);
    EXPECT_THROW(moveObjectFromIndex(moved, 0, 5), std::out_of_range);
}

TEST(KRCollectionsRanges, Functions) {
    EXPECT_FALSE(CFRangesIntersects({5, 0}, {5, 0}));
    EXPECT_TRUE(CFRangesIntersects({5, 1}, {5, 0}));
    EXPECT_TRUE(CFRangesIntersects({3, 4}, {6, 2}));
    EXPECT_FALSE(CFRangesIntersects({3, 3}, {6, 2}));
    EXPECT_EQ(CFRangeUnion({10, 5}, {5, 3}), CFRangeMake(5, 10));
    EXPECT_EQ(CFRangeUnion({10, 5}, {20, 0}), CFRangeMake(10, 11));
    EXPECT_EQ(CFRangeExtendWithLocation({10, 5}, 12), CFRangeMake(10, 5));
    EXPECT_EQ(CFMaxRange({10, 5}), 15);
    EXPECT_TRUE(CFRangeContainsPosition({10, 5}, 14));
    EXPECT_FALSE(CFRangeContainsPosition({10, 5}, 15));
    EXPECT_TRUE(CFRangeContainsRange({10, 5}, {11, 4}));
    EXPECT_FALSE(CFRangeContainsRange({10, 5}, {11, 5}));
    EXPECT_TRUE(CFRangesEqual(CFRangeZero(), {0, 0}));
}
