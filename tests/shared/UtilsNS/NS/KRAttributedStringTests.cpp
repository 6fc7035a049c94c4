#include <gtest/gtest.h>

#include "shared/UtilsNS/NS/KRAttributedString.h"

namespace {

std::optional<KRAttributeValue> linkAt(const KRAttributedString& text, size_t position) {
    return text.attribute(KRLinkAttributeName, position);
}

}  // namespace

TEST(KRAttributedString, LinkSchemesSwapBothWays) {
    KRAttributedString text("see here and there");
    text.addAttribute(KRLinkAttributeName, std::string("pellary:///a?b"), 4, 4);
    text.addAttribute(KRLinkAttributeName, KRURLValue{"onenote:///x"}, 13, 5);
    text.addAttribute(KRLinkAttributeName, std::string("PELLARY:/upper"), 0, 3);
    text.enforceOneNoteLinks();
    EXPECT_EQ(linkAt(text, 4), KRAttributeValue(std::string("onenote:///a?b")));
    // Already onenote: left alone (still a URL value); the prefix test is case-sensitive.
    EXPECT_EQ(linkAt(text, 13), KRAttributeValue(KRURLValue{"onenote:///x"}));
    EXPECT_EQ(linkAt(text, 0), KRAttributeValue(std::string("PELLARY:/upper")));

    text.enforcePellaryLinks();
    EXPECT_EQ(linkAt(text, 4), KRAttributeValue(std::string("pellary:///a?b")));
    EXPECT_EQ(linkAt(text, 13), KRAttributeValue(std::string("pellary:///x")));
    EXPECT_EQ(text.string(), "see here and there");
}

TEST(KRAttributedString, LinkTextHelpers) {
    KRAttributedString text("ab");
    text.addAttribute(KRLinkAttributeName, std::string("a%20b"), 0, 1);
    text.addAttribute(KRLinkAttributeName, KRURLValue{"https://h/%C3%A9"}, 1, 1);
    text.replaceLinksPercentEscapesInRange(0, 2);
    EXPECT_EQ(linkAt(text, 0), KRAttributeValue(std::string("a b")));
    EXPECT_EQ(linkAt(text, 1), KRAttributeValue(KRURLValue{"https://h/%C3%A9"}));
    text.replaceLinksUrlWithStringInRange(0, 2);
    EXPECT_EQ(linkAt(text, 1), KRAttributeValue(std::string("https://h/\xC3\xA9")));

    KRAttributedString broken("x");
    broken.addAttribute(KRLinkAttributeName, std::string("%zz"), 0, 1);
    broken.replaceLinksPercentEscapesInRange(0, 1);
    EXPECT_EQ(linkAt(broken, 0), KRAttributeValue(std::string("%zz")));
}

TEST(KRAttributedString, ChangeAttributesCollectsFirst) {
    KRAttributedString text("abcdef");
    text.addAttribute("size", int64_t(10), 0, 3);
    text.addAttribute("size", int64_t(12), 3, 3);
    int calls = 0;
    text.changeAttributes({"size", "absent"}, 1, 4,
                          [&](const std::string&, const KRAttributeValue& v, bool& skip) {
                              ++calls;
                              const int64_t size = std::get<int64_t>(v);
                              if (size == 12) skip = true;
                              return std::optional<KRAttributeValue>(int64_t(size * 2));
                          });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(text.attribute("size", 0), KRAttributeValue(int64_t(10)));
    EXPECT_EQ(text.attribute("size", 1), KRAttributeValue(int64_t(20)));
    EXPECT_EQ(text.attribute("size", 2), KRAttributeValue(int64_t(20)));
    EXPECT_EQ(text.attribute("size", 4), KRAttributeValue(int64_t(12)));
    EXPECT_EQ(text.runs(0, 6).size(), 3u);
}

TEST(KRAttributedString, TrimTrailingSpace) {
    KRAttributedString text("word \n");
    text.addAttribute("b", int64_t(1), 0, 6);
    const auto trimmed = text.trimTrailingSpace();
    EXPECT_EQ(trimmed.string(), "word");
    EXPECT_EQ(trimmed.runs(0, 10).size(), 1u);
    EXPECT_EQ(text.string(), "word \n");
    EXPECT_EQ(KRAttributedString("   ").trimTrailingSpace().string(), "   ");
    EXPECT_EQ(KRAttributedString("").trimTrailingSpace().string(), "");
}
