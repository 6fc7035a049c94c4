#include <gtest/gtest.h>

#include "TestSupport.h"
#include "TextPictures.h"
#include "common/ToolsNS/Limits.h"
#include "common/ToolsNS/OneStoreAttachmentIndexer.h"

using namespace ToolsNS;

namespace {

std::optional<std::string> textOf(const TestSupport::TempDir& dir, const std::string& name,
                                  const std::string& bytes) {
    TestSupport::writeFile(dir / name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    return OneStoreAttachmentIndexer().indexFile((dir / name).string());
}

}  // namespace

TEST(AttachmentText, PlainTextIsUtf8Only) {
    TestSupport::TempDir dir;
    EXPECT_EQ(textOf(dir, "a.txt", "caf\xc3\xa9 list\n"), "caf\xc3\xa9 list\n");
    EXPECT_EQ(textOf(dir, "b.TXT", ""), "");
    EXPECT_FALSE(textOf(dir, "latin1.txt", "caf\xe9").has_value());
    EXPECT_FALSE(textOf(dir, "surrogate.txt", "\xed\xa0\x80").has_value());
}

TEST(AttachmentText, UnsupportedAndMissingFilesGiveNothing) {
    TestSupport::TempDir dir;
    EXPECT_FALSE(textOf(dir, "archive.zip", "PK\x03\x04").has_value());
    EXPECT_FALSE(textOf(dir, "noext", "text").has_value());
    EXPECT_FALSE(OneStoreAttachmentIndexer().indexFile((dir / "missing.txt").string()).has_value());
}

TEST(AttachmentText, HtmlGivesShownTextWithoutScripts) {
    TestSupport::TempDir dir;
    auto text = textOf(dir, "page.html",
                       "<html><head><title>T</title><script>var x=1;</script><style>p{}</style></head>"
                       "<body><p>Hello &amp; <b>bold</b></p><p>second</p></body></html>");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "Hello & bold\nsecond\n");
}

TEST(AttachmentText, RtfReaderCases) {
    struct Case {
        const char* rtf;
        const char* text;
    };
    const std::vector<Case> cases{
        {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue0;}\f0 Hello\par World})",
         "Hello\nWorld"},
        {R"({\rtf1 caf\'e9 \'93q\'94})", "caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d"},
        {R"({\rtf1\uc1 \u8364?\u-10179?\u-8704? x})", "\xe2\x82\xac\xef\xbf\xbd\xef\xbf\xbd x"},
        {R"({\rtf1\uc2 \u233xx!})", "\xc3\xa9!"},
        {R"({\rtf1 a{\*\generator Word;}b{\*\unknowndest keep out}c})", "abc"},
        {R"({\rtf1 \{braces\} \\ back\tab t})", "{braces} \\ back\tt"},
        {R"({\rtf1 {\b bold} plain{\pict\pngblip 89504e47}!})", "bold plain!"},
    };
    for (const auto& c : cases) EXPECT_EQ(rtfPlainText(c.rtf), c.text) << c.rtf;
    std::string deep = "{\\rtf1 " + std::string(Limits::kMaxRtfDepth + 5, '{');
    EXPECT_THROW(rtfPlainText(deep), std::runtime_error);
}

TEST(AttachmentText, RtfFileThroughTheIndexer) {
    TestSupport::TempDir dir;
    EXPECT_EQ(textOf(dir, "memo.rtf", R"({\rtf1\ansi Memo\par text})"), "Memo\ntext");
}

TEST(AttachmentText, PdfPagesEachEndWithLineFeed) {
    TestSupport::TempDir dir;
    EXPECT_EQ(textOf(dir, "two.pdf", TextPictures::pdf({"Alpha", "", "Beta"})), "Alpha\nBeta\n");
    EXPECT_FALSE(textOf(dir, "broken.pdf", "%PDF-1.4 nothing").has_value());
}

TEST(AttachmentText, PassedDeadlineStopsReading) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "a.txt", {'x'});
    EXPECT_THROW(OneStoreAttachmentIndexer(Deadline(std::chrono::milliseconds(-1)))
                     .indexFile((dir / "a.txt").string()),
                 LimitExceeded);
}
