// The rules a new child's name must pass, with the messages the user sees.

#include <gtest/gtest.h>

#include <string>

#include "common/PellaryNS/Model/MWModel/MWModelObjectBase.h"

namespace {

struct NameCase {
    const char* label;
    std::string name;
    const char* message;  // null: accepted
};

std::string repeat(const std::string& unit, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += unit;
    return out;
}

}  // namespace

TEST(NameRules, EachRuleAndItsMessage) {
    const NameCase cases[] = {
        {"empty", "", "Section name shouldn't be empty"},
        {"100 units", repeat("a", 100), nullptr},
        {"101 units", repeat("a", 101), "Section name length should be less than 100 characters"},
        // Length is counted in UTF-16 units: 50 letters outside the basic
        // plane are 100 units, 51 are too many.
        {"100 units astral", repeat("\xF0\x9D\x90\x80", 50), nullptr},
        {"102 units astral", repeat("\xF0\x9D\x90\x80", 51),
         "Section name length should be less than 100 characters"},
        {"long and slash", repeat("a", 100) + "/", "Section name length should be less than 100 characters"},
        {"slash", "a/b", "Section name cannot contain ?*\\/:<>|&#"},
        {"hash", "a#b", "Section name cannot contain ?*\\/:<>|&#"},
        {"ampersand", "a&b", "Section name cannot contain ?*\\/:<>|&#"},
        {"spaces", "   ", "Section name cannot contain only whitespaces"},
        {"tabs", "\t\t", "Section name cannot contain only whitespaces"},
        {"leading dot", ".x", "Section name cannot begin/end with dot"},
        {"trailing dot", "x.", "Section name cannot begin/end with dot"},
        {"space then dot", " .x", nullptr},
        {"percent", "50%", "Section name contains illegal symbols"},
        {"control",
         "a\x01"
         "b",
         "Section name contains illegal symbols"},
        {"emoji", "Notes \xF0\x9F\x98\x80", "Section name cannot contain emoji"},
        {"plain", "Notes 2024", nullptr},
        {"accents", "R\xC3\xA9sum\xC3\xA9", nullptr},
        {"apostrophe", "Tom's notes", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto error = MWModelObjectBase::validateChildName(c.name, "Section");
        if (!c.message) {
            EXPECT_FALSE(error.has_value()) << error->domain();
            continue;
        }
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->domain(), c.message);
        EXPECT_EQ(error->code(), 0);
    }
}

TEST(NameRules, ObjectWordAndLineBreaks) {
    EXPECT_EQ(MWModelObjectBase::validateChildName("a:b", "Section group")->domain(),
              "Section group name cannot contain ?*\\/:<>|&#");
    // Line breaks are not white space for the white-space rule; they fail
    // later, as control characters.
    EXPECT_EQ(MWModelObjectBase::validateChildName("\n\n", "Section")->domain(),
              "Section name contains illegal symbols");
}

TEST(NameRules, CaseInsensitiveEqualityAndStandardOrder) {
    EXPECT_TRUE(MWNamesEqualCaseInsensitive("new section 2", "New Section 2"));
    EXPECT_FALSE(MWNamesEqualCaseInsensitive("Notes", "Notes copy"));
    // Digits by value, letters without case.
    EXPECT_LT(MWLocalizedStandardCompare("Group 2", "group 10"), 0);
    EXPECT_GT(MWLocalizedStandardCompare("b", "A"), 0);
}
