// The title a page shows: its title area before anything else, else the
// topmost (then leftmost) content; blanks, a lone paragraph mark and
// hyperlink field codes make no title; the caches follow the actual title.

#include <gtest/gtest.h>

#include <memory>

#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/StyleDescriptor.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/PageTitles.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONE;

struct NewPage {
    UUIDex osid{UUID::Create(), 1};
    std::shared_ptr<FormatObjectFactory> factory =
        std::make_shared<FormatObjectFactory>(osid, nullptr, std::vector<MSONESTORE::RootReference>{});
    PageObjectSpace space{osid, factory, nullptr};
    JcidPageNode* page = space.PageManifestNode()->CreatePageNode();
    ObjectSpaceFOF roots{&space};

    JcidOutlineNode* outline(float x, float y, const String& text) {
        JcidOutlineNode* made = page->CreateOutline(x, y);
        JcidRichTextOENode* rich = made->CreateOutlineElement()->CreateRichTextElement();
        StyleDescriptor run;
        StyleDescriptor::GetEmptyTextRunStyle(run);
        rich->UpdateText(text, nullptr, {run}, {});
        return made;
    }
    String actual(bool& fromContent) { return page_title_get_actual(roots, fromContent); }
};

TEST(PageTitles, TitleAreaWinsAndTheBodyCopyIsDropped) {
    NewPage p;
    p.outline(1, 0.5f, L"Body text above everything");
    p.page->CreateTitleNodes(L"  Heading  ", L"", L"");
    bool fromContent = true;
    EXPECT_EQ(p.actual(fromContent), String(L"  Heading  ")) << "blanks around a title are kept";
    EXPECT_FALSE(fromContent);

    p.page->SetCachedTitleStringFromPage(L"stale");
    std::vector<FormatObject*> changed;
    page_title_update(L"  Heading  ", false, p.roots, changed);
    EXPECT_EQ(changed.size(), 2u);
    EXPECT_TRUE(p.page->GetCachedTitleStringFromPage().empty());
    EXPECT_EQ(p.space.PageMetaData()->GetCachedTitleString(), String(L"  Heading  "));
    EXPECT_FALSE(page_title_update(p.space)) << "already in step: nothing to change";
}

TEST(PageTitles, TopmostThenLeftmostContentGivesTheTitle) {
    struct Outline {
        float x, y;
        const wchar_t* text;
    };
    struct Case {
        std::vector<Outline> outlines;
        const wchar_t* title;
    } cases[] = {
        {{{5, 3.5f, L"lower"}, {9, 2.9f, L"higher"}}, L"higher"},
        {{{9, 2.9f, L"higher"}, {5, 3.5f, L"lower"}}, L"higher"},
        // Same line (whole units): further left wins, only when it comes later.
        {{{5, 3.2f, L"first"}, {1, 3.7f, L"left"}}, L"left"},
        {{{5, 3.2f, L"first"}, {9, 3.7f, L"right"}}, L"first"},
        {{{1, 3.7f, L"left"}, {5, 3.2f, L"first"}}, L"first"},
        // Blank text is no candidate.
        {{{1, 1, L" \t\r\x03"}, {2, 2, L"real"}}, L"real"},
        {{{1, 1, L"\r"}}, L""},
        {{{1, 1, L"\uFDDFHYPERLINK \"https://example.org\"Linked"}}, L"Linked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.title)));
        NewPage p;
        for (const auto& o : c.outlines) p.outline(o.x, o.y, o.text);
        bool fromContent = false;
        EXPECT_EQ(std::wstring(p.actual(fromContent)), std::wstring(c.title));
        EXPECT_EQ(fromContent, !std::wstring(c.title).empty());
    }
}

TEST(PageTitles, ContentTitleIsCachedOnThePageToo) {
    NewPage p;
    p.outline(1, 1, L"From the body");
    bool fromContent = false;
    const String title = p.actual(fromContent);
    ASSERT_TRUE(fromContent);
    std::vector<FormatObject*> changed;
    page_title_update(title, fromContent, p.roots, changed);
    EXPECT_EQ(p.page->GetCachedTitleStringFromPage(), String(L"From the body"));
    EXPECT_EQ(p.space.PageMetaData()->GetCachedTitleString(), String(L"From the body"));
}

TEST(PageTitles, APageWithoutPageNodeHasNoTitle) {
    UUIDex osid(UUID::Create(), 1);
    auto factory =
        std::make_shared<FormatObjectFactory>(osid, nullptr, std::vector<MSONESTORE::RootReference>{});
    PageObjectSpace space(osid, factory, nullptr);
    ObjectSpaceFOF roots(&space);
    bool fromContent = false;
    try {
        page_title_get_actual(roots, fromContent);
        FAIL() << "a title without a page";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Page title: unable to find page node");
    }
}

}  // namespace
