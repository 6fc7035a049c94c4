// The title a page shows: its title area before anything else, else the
// topmost (then leftmost) content; blanks, a lone paragraph mark and
// hyperlink field codes make no title; the caches follow the actual title.

#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/StyleDescriptor.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/PageTitles.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"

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

namespace {

TEST(PageSeriesEntries, NeighboursOfOnePageKeepItsObjectSpace) {
    UUIDex osid(UUID::Create(), 1);
    auto factory =
        std::make_shared<FormatObjectFactory>(osid, nullptr, std::vector<MSONESTORE::RootReference>{});
    SectionObjectSpace section(osid, factory, nullptr);
    JcidPageSeriesNode& series = *section.SectionNode()->CreatePageSeries();
    const UUID a = UUID::Create();
    const UUID b = UUID::Create();
    auto add = [&](const UUID& entity) {
        JcidPageMetaData* meta = series.CreatePageMeta(UUIDex(UUID::Create(), 1));
        meta->SetNotebookManagementEntityGuid(entity);
        return meta;
    };
    JcidPageMetaData* a1 = add(a);
    JcidPageMetaData* a2 = add(a);
    JcidPageMetaData* b1 = add(b);
    EXPECT_FALSE(_should_delete_osid(&series, a1));
    EXPECT_FALSE(_should_delete_osid(&series, a2));
    EXPECT_TRUE(_should_delete_osid(&series, b1));
    EXPECT_EQ(_gather_page_metas(series, a), (std::vector<UUIDex>{a1->GetOid(), a2->GetOid()}));
    EXPECT_EQ(_gather_page_metas(series, UUID::Create()), std::vector<UUIDex>{});
}

TEST(PageSeriesEntries, BoundSeriesFindsEachPagesMetadata) {
    Facade facade(String(TestSupport::fixture("onenote/aspose-note-net/Pages/Aspose.one").wstring()),
                  nullptr);
    auto section = facade.GetSectionData(nullptr);
    ASSERT_NE(section, nullptr);
    const auto listed = pages(*facade.fileStream(MSONESTORE::FileReadModeAll));
    size_t found = 0;
    for (auto* generated : *section->SectionNode()->GetPageSeries()) {
        auto* series = dynamic_cast<JcidPageSeriesNode*>(generated);
        if (!series) continue;
        for (const UUIDex& page : *series->GetPageOSIds()) {
            JcidPageMetaData* meta = find_page_metadata(*series, page);
            ASSERT_NE(meta, nullptr);
            for (const auto& entry : listed)
                if (entry.id == page) {
                    EXPECT_EQ(meta->GetCachedTitleString(), entry.title);
                }
            ++found;
        }
    }
    EXPECT_EQ(found, listed.size());
    auto* first = dynamic_cast<JcidPageSeriesNode*>(section->SectionNode()->GetPageSeries()->front());
    EXPECT_EQ(find_page_metadata(*first, UUIDex(UUID::Create(), 1)), nullptr);
}

}  // namespace
