#include <gtest/gtest.h>

#include <map>
#include <string>

#include "shared/UtilsNS/NS/KROrderedDictionary.h"

using Dict = KRMutableOrderedDictionary<std::string, int>;
using Keys = std::vector<std::string>;

TEST(KROrderedDictionary, KeepsInsertionOrder) {
    Dict d;
    d.setObject(1, "b");
    d.setObject(2, "a");
    d.setObject(3, "c");
    d.setObject(20, "a");  // existing key keeps its place
    EXPECT_EQ(d.allKeys(), (Keys{"b", "a", "c"}));
    EXPECT_EQ(d.allValues(), (std::vector<int>{1, 20, 3}));
    d.removeObjectForKey("b");
    d.setObject(10, "b");  // removed and set again: at the end
    EXPECT_EQ(d.allKeys(), (Keys{"a", "c", "b"}));
    EXPECT_EQ(*d.objectForKey("c"), 3);
    EXPECT_EQ(d.objectForKey("zz"), nullptr);
    EXPECT_EQ(d.indexOfKey("b"), 2u);
    EXPECT_EQ(d.indexOfKey("zz"), std::nullopt);

    // Inserting a key that stood before the position shifts the target by one.
    d.insertObject(30, "a", 2);
    EXPECT_EQ(d.allKeys(), (Keys{"c", "b", "a"}));
    d.exchangeObjectAtIndex(0, 2);
    EXPECT_EQ(d.allKeys(), (Keys{"a", "b", "c"}));
    EXPECT_EQ(d.objectAtIndex(0), 30);
    d.replaceObjectAtIndex(0, 31);
    EXPECT_EQ(*d.objectForKey("a"), 31);
    d.setValue(std::nullopt, "b");
    EXPECT_EQ(d.allKeys(), (Keys{"a", "c"}));
    d.removeObjectsForKeys(d.allKeys());
    EXPECT_EQ(d.count(), 0u);
    EXPECT_THROW(d.removeObjectAtIndex(0), std::out_of_range);
}

TEST(KROrderedDictionary, EqualityIgnoresOrderAndCopiesKeepIt) {
    const Dict a({1, 2}, {"x", "y"});
    const Dict b({2, 1}, {"y", "x"});
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a.isEqualToDictionary(std::map<std::string, int>{{"y", 2}, {"x", 1}}));
    EXPECT_FALSE(a.isEqualToDictionary(std::map<std::string, int>{{"y", 2}, {"x", 3}}));
    Dict copy = a;
    copy.setObject(3, "z");
    const Dict frozen = copy;
    EXPECT_EQ(frozen.allKeys(), (Keys{"x", "y", "z"}));
    EXPECT_EQ(a.count(), 2u);

    // A key given twice keeps its first place and its last value.
    const Dict twice({1, 2, 3}, {"k", "j", "k"});
    EXPECT_EQ(twice.allKeys(), (Keys{"k", "j"}));
    EXPECT_EQ(*twice.objectForKey("k"), 3);
    EXPECT_THROW(Dict({1}, {}), std::invalid_argument);
}

TEST(KROrderedDictionary, SortEnumerateAndArchive) {
    Dict d({1, 2, 3}, {"a", "b", "c"});
    d.sortByKeyUsingComparator([](const std::string& x, const std::string& y) { return x > y; });
    EXPECT_EQ(d.allKeys(), (Keys{"c", "b", "a"}));
    EXPECT_EQ(d.allValues(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(d.reverseKeys(), (Keys{"a", "b", "c"}));

    Keys seen;
    d.enumerateKeysAndObjectsWithIndex([&](const std::string& key, const int&, size_t index, bool& stop) {
        seen.push_back(key);
        stop = index == 1;
    });
    EXPECT_EQ(seen, (Keys{"c", "b"}));

    const Dict back = Dict::decode(d.encode());
    EXPECT_EQ(back.allKeys(), d.allKeys());
    EXPECT_EQ(back.allValues(), d.allValues());
    EXPECT_THROW(Dict::decode(nlohmann::json::parse(R"({"keys":["a"],"values":["x"]})")),
                 std::invalid_argument);
    EXPECT_THROW(Dict::decode(nlohmann::json::array()), std::invalid_argument);

    Dict merged;
    merged.setObject(0, "b");
    merged.addEntriesFromDictionary(std::map<std::string, int>{{"a", 1}, {"b", 2}});
    EXPECT_EQ(merged.allKeys(), (Keys{"b", "a"}));
    merged.setDictionary(std::map<std::string, int>{{"z", 9}});
    EXPECT_EQ(merged.allKeys(), Keys{"z"});
}
