// Search text: reading-order keys of outlines, paragraphs and placed objects,
// hyperlink field codes taken out, and the search view of real pages.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../support/TestNodes.h"
#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SearchTextExtractor.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"

using namespace OMTest;

namespace {

struct NewPage {
    std::shared_ptr<FormatObjectFactory> factory =
        std::make_shared<FormatObjectFactory>(testId(900), nullptr, std::vector<MSONESTORE::RootReference>{});
    PageObjectSpace space{testId(901), factory, nullptr};
    JcidPageManifestNode& manifest() { return *space.PageManifestNode(); }
};

JcidRichTextOENode* paragraph(JcidOutlineNode& outline, const wchar_t* text) {
    JcidRichTextOENode* rich = outline.CreateOutlineElement()->CreateRichTextElement();
    rich->SetRichEditTextUnicode(String(text));
    return rich;
}

struct Found {
    std::wstring text;
    int order;
    uint32_t type;
    bool operator==(const Found&) const = default;
};

std::vector<Found> found(const PageObjectsForSearch& result) {
    std::vector<Found> out;
    for (const auto& s : result.GetPageText()) out.push_back({s.text, s.order, s.type});
    return out;
}

TEST(SearchText, OrdersFollowOutlinesParagraphsAndPlacedObjects) {
    NewPage page;
    JcidPageNode& node = *page.manifest().CreatePageNode();
    JcidOutlineNode& first = *node.CreateOutline(0, 1.5f);
    paragraph(first, L"one");
    paragraph(first, L"two");
    JcidImageNode* inside = first.CreateOutlineElement()->CreateImageElement();
    inside->SetImageFilename(String(L"inside.png"));
    paragraph(first, L"three");
    JcidOutlineNode& second = *node.CreateOutline(0, 0.5f);
    paragraph(second, L"  again \x0003");
    paragraph(second, L" \t\x0003 ");

    SearchTextExtractor extractor;
    const auto result = extractor.ExtractPageObjectsForSearch(&page.manifest());
    const std::vector<Found> expected = {
        {L"one", 72, 0},   {L"two", 82, 0},   {L"inside.png", 92, 1},
        {L"three", 93, 0}, {L"again", 24, 0}, {L"", 34, 0},
    };
    EXPECT_EQ(found(result), expected);
    EXPECT_TRUE(result.GetImageIds().empty()) << "an image without stored picture has no file reference";
}

TEST(SearchText, ImagePlacedOnThePageTakesItsOwnOffset) {
    NewPage page;
    JcidPageNode& node = *page.manifest().CreatePageNode();
    JcidOutlineNode& outline = *node.CreateOutline(0, 1);
    paragraph(outline, L"text");
    JcidImageNode* image = node.CreateImage(UUID::Create(), String(), 0, 2, 1, 1);
    image->SetImageFilename(String(L"placed.png"));
    SearchTextExtractor extractor;
    const auto result = extractor.ExtractPageObjectsForSearch(&page.manifest());
    const std::vector<Found> expected = {{L"text", 48, 0}, {L"placed.png", 96, 1}};
    EXPECT_EQ(found(result), expected);
}

TEST(SearchText, HyperlinkFieldCodesAreRemoved) {
    struct Case {
        std::wstring in;
        std::wstring out;
    };
    const std::vector<Case> cases = {
        {L"\uFDDFHYPERLINK \"https://example.org/a\"Click here", L"Click here"},
        {L"\uFDDFHYPERLINK \"https://example.org/a\" Click here", L" Click here"},
        {L"see \uFDDFHYPERLINK \"a\"A and \uFDDFHYPERLINK \"b\"B", L"see A and B"},
        {L"no field codes \"quoted\"", L"no field codes \"quoted\""},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(std::wstring(remove_hyperlinks(String(c.in))), c.out);
}

TEST(SearchText, AllTextJoinsWithTheSeparator) {
    std::vector<PageTextSnippet> snippets(1);
    snippets[0].text = String(L"only");
    EXPECT_EQ(page_text_all(snippets, String(L" | ")), String(L"only"));
    snippets.resize(3);
    snippets[1].text = String(L"b");
    snippets[2].text = String(L"c");
    EXPECT_EQ(page_text_all(snippets, String(L"/")), String(L"only/b/c"));
    EXPECT_TRUE(page_text_all({}, String(L"/")).empty());
}

// Values read from real pages: order keys, file names of pictures, note tags.
TEST(SearchText, RealPagesGiveTheirTextsOrdersAndTags) {
    {
        auto facade =
            Facade::Create(String(TestSupport::fixture("onenote/apache-tika/testOneNote.one").wstring()));
        const auto index = pages(*facade->fileStream(MSONESTORE::FileReadModeAll));
        ASSERT_EQ(index.size(), 1u);
        const auto result = facade->GetPageObjectsForSearch(index[0].id, nullptr);
        const auto texts = found(result);
        ASSERT_GE(texts.size(), 9u);
        EXPECT_EQ(texts[0], (Found{L"clip_image001.png", 187, 1}));
        EXPECT_EQ(texts[1], (Found{L"", 188, 0}));
        EXPECT_EQ(texts[8], (Found{L"Print Name: Nicole Knox", 240, 0}));
        EXPECT_EQ(result.GetImageIds().size(), 3u);
        EXPECT_EQ(result.GetImageIds()[0].order, 187);
    }
    auto facade =
        Facade::Create(String(TestSupport::fixture("onenote/aspose-note-net/Tasks/Aspose.one").wstring()));
    const auto index = pages(*facade->fileStream(MSONESTORE::FileReadModeAll));
    ASSERT_FALSE(index.empty());
    EXPECT_EQ(index[0].title, String(L"My Page One"));
    const auto first = facade->GetPageObjectsForSearch(index[0].id, nullptr);
    const auto second = facade->GetPageObjectsForSearch(index[0].id, nullptr);
    ASSERT_GE(first.GetPageText().size(), 2u);
    const PageTextSnippet task = first.GetPageText()[1];
    EXPECT_EQ(task.text, String(L"Another task for forum queries"));
    EXPECT_EQ(task.order, 125);
    ASSERT_EQ(task.tags.size(), 1u);
    EXPECT_EQ(task.tags[0].shapeIndex, 3);
    EXPECT_EQ(task.tags[0].label, String(L"To Do"));
    EXPECT_FALSE(task.tags[0].completed);
    ASSERT_EQ(second.GetPageText()[1].tags.size(), 1u);
    EXPECT_NE(task.tags[0].tagId, second.GetPageText()[1].tags[0].tagId)
        << "a new tag identifier on every read";
}

}  // namespace
