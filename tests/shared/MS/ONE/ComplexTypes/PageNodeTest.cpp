// Page, title and page manifest nodes: the defaults of a new page, the content
// it creates, its title made and removed with reference counts kept exact,
// the title-type rule, and a real section page edited, written and validated.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <tuple>
#include <vector>

#include "../support/ReadObjectSpace.h"
#include "../support/TestNodes.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/PageNodesSupport.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

using namespace OMTest;
namespace fs = std::filesystem;

namespace {

const char* kSection = "onenote/interop-testsuites/Resources/OneWithoutFileData.one";

// A new page object space with its three roots.
struct NewPage {
    std::shared_ptr<FormatObjectFactory> factory =
        std::make_shared<FormatObjectFactory>(testId(900), nullptr, std::vector<MSONESTORE::RootReference>{});
    PageObjectSpace space{testId(901), factory, nullptr};
    JcidPageManifestNode& manifest() { return *space.PageManifestNode(); }
};

std::shared_ptr<MSONESTORE::RevisionManifestNew> newManifest() {
    auto manifest = std::make_shared<MSONESTORE::RevisionManifestNew>(UUIDex::Generate());
    manifest->SetRoleAndContext(MSONESTORE::RoleAndContext::Default);
    return manifest;
}

struct ReadPage {
    std::shared_ptr<MSONESTORE::StreamOS> stream;
    UUIDex osid;
    ReadSpace read;
    PageObjectSpace& space() { return dynamic_cast<PageObjectSpace&>(*read.space); }
    JcidPageNode& node() { return *space().PageManifestNode()->GetPageNode(); }
};

ReadPage readFirstPage(const fs::path& path, bool write) {
    ReadPage page;
    page.stream = openStore(path, write);
    for (const auto& osid : MSONESTORE::copy_osids(*page.stream)) {
        if (MSONESTORE::is_root_osid(*page.stream, osid)) continue;
        page.read = readObjectSpace(*page.stream, osid);
        if (dynamic_cast<PageObjectSpace*>(page.read.space.get())) {
            page.osid = osid;
            break;
        }
    }
    return page;
}

void writeRevision(ReadPage& page) {
    auto manifest = newManifest();
    bool titleChanged = false;
    gather_changes(page.space(), manifest, titleChanged);
    ASSERT_TRUE(manifest->HasObjects() || manifest->HasDependencyOverrides());
    auto list = MSONESTORE::read_rml(*page.stream, page.osid);
    list->Insert(manifest, true);
    list->Write();
    accept_changes_for_os(page.space());
}

}  // namespace

TEST(PageNode, NewPageHasTheDocumentedSizeMarginsAndRules) {
    NewPage page;
    JcidPageNode* node = page.manifest().CreatePageNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetParent(), &page.manifest());
    EXPECT_EQ(page.manifest().GetPageNode(), node);
    EXPECT_TRUE(node->GetPortraitPage());
    EXPECT_EQ(node->GetPageWidth(), 20.944f);
    EXPECT_EQ(node->GetPageHeight(), 21.75f);
    EXPECT_EQ(node->GetPageMarginOriginX(), 1.0f);
    EXPECT_EQ(node->GetPageMarginOriginY(), 0.4f);
    EXPECT_EQ(node->GetPageMarginLeft(), 2.0f);
    EXPECT_EQ(node->GetPageMarginRight(), 2.0f);
    EXPECT_EQ(node->GetPageMarginTop(), 1.0f);
    EXPECT_EQ(node->GetPageMarginBottom(), 1.0f);
    EXPECT_TRUE(node->GetLayoutResolveChildCollisions());
    EXPECT_EQ(node->GetUnknown3ForPage(), 0.5f);
    EXPECT_EQ(node->GetUnknown4ForPage(), 0.5f);
    EXPECT_EQ(node->GetUnknown5ForPage(), 0.25f);
    EXPECT_EQ(node->GetUnknown6ForPage(), 0.25f);
    EXPECT_FALSE(node->GetEditRootRTL());
    EXPECT_EQ(node->GetRefCount(), 1u);

    page.manifest().GatherChanges();
    EXPECT_EQ(page.manifest().GetContentChildNodesIds(), (std::list<UUIDex>{node->GetOid()}));
    EXPECT_TRUE(page.manifest().HasOidReferences());
}

TEST(PageNode, CreatedContentIsPlacedAndListedInDrawingOrder) {
    NewPage page;
    JcidPageNode& node = *page.manifest().CreatePageNode();
    JcidOutlineNode* outline = node.CreateOutline(3, 4);
    ASSERT_EQ(node.GetElementChildNodes()->size(), 1u);
    EXPECT_EQ(outline->GetOffsetFromParentHoriz(), 3.0f);
    EXPECT_EQ(outline->GetOffsetFromParentVert(), 4.0f);
    EXPECT_EQ(outline->GetLayoutMaxWidth(), 14.375f);
    EXPECT_EQ(outline->GetParent(), &node);
    node.GatherChanges();
    EXPECT_EQ(node.GetElementChildNodesIDs(), (std::list<UUIDex>{outline->GetOid()}));

    JcidOutlineNode* pasted = node.CreateOutlineForPasting(5, 6);
    EXPECT_EQ(pasted->GetParent(), nullptr);
    EXPECT_EQ(pasted->GetObjectSpace(), &page.space);
    EXPECT_EQ(node.GetElementChildNodes()->size(), 1u);
    EXPECT_EQ(node.GetLastModifiedTime(), pasted->GetLastModifiedTime());
    node.addOutlineNode(pasted, 7, 8);
    EXPECT_EQ(pasted->GetParent(), &node);
    EXPECT_EQ(pasted->GetOffsetFromParentHoriz(), 7.0f);

    JcidImageNode* image = node.CreateImage(UUID::Parse("11111111-2222-3333-4444-555555555555"),
                                            L"/tmp/photo.png", 1, 2, 30, 40);
    EXPECT_EQ(image->GetPictureWidth(), 30.0f);
    EXPECT_EQ(image->GetLayoutMaxHeight(), 40.0f);
    EXPECT_EQ(image->GetImageFilename(), String(L"/tmp/photo.png"));
    auto* picture = dynamic_cast<JcidPictureContainer14*>(image->GetPictureContainer());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetEmbeddedFile(), UUID::Parse("11111111-2222-3333-4444-555555555555"));
    EXPECT_EQ(picture->GetExtension(), String(L".png"));

    JcidEmbeddedFileNode* file =
        node.CreateAttachment(UUID::Parse("aaaaaaaa-2222-3333-4444-555555555555"), L"report.pdf",
                              UUID::Parse("bbbbbbbb-2222-3333-4444-555555555555"), L"report.emf", 1, 2, 3, 4);
    EXPECT_EQ(file->GetEmbeddedFileName(), String(L"report.pdf"));
    EXPECT_EQ(file->GetRichEditTextLangID(), 1033);
    EXPECT_EQ(file->GetLanguageID(), 1033u);
    auto* container = dynamic_cast<JcidEmbeddedFileContainer*>(file->GetEmbeddedFileContainer());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetExtension(), String(L".pdf"));
    EXPECT_EQ(dynamic_cast<JcidPictureContainer14*>(file->GetPictureContainer())->GetExtension(),
              String(L".emf"));

    JcidInkNode* ink = node.CreateInk(9, 10);
    EXPECT_EQ(ink->GetOffsetFromParentHoriz(), 9.0f);
    EXPECT_EQ(node.GetElementChildNodes()->size(), 5u);

    // A child that stands twice ends once, on top.
    node.GetElementChildNodes()->push_front(ink);
    node.BringChildrenToFront(ink);
    EXPECT_EQ(std::count(node.GetElementChildNodes()->begin(), node.GetElementChildNodes()->end(),
                         static_cast<IChildNodeOfPage*>(ink)),
              1);
    EXPECT_EQ(node.GetElementChildNodes()->back(), static_cast<IChildNodeOfPage*>(ink));
}

TEST(PageNode, CutChildComesBackAtItsPlace) {
    NewPage page;
    JcidPageNode& node = *page.manifest().CreatePageNode();
    JcidOutlineNode* first = node.CreateOutline(0, 0);
    JcidOutlineNode* second = node.CreateOutline(0, 1);
    JcidOutlineNode* third = node.CreateOutline(0, 2);
    auto restore = node.DeleteChild(second->GetOid());
    ASSERT_TRUE(restore);
    EXPECT_EQ(node.GetElementChildNodes()->size(), 2u);
    EXPECT_EQ(second->GetRefCount(), 0u);
    restore();
    std::vector<IChildNodeOfPage*> order(node.GetElementChildNodes()->begin(),
                                         node.GetElementChildNodes()->end());
    EXPECT_EQ(order, (std::vector<IChildNodeOfPage*>{first, second, third}));
    EXPECT_EQ(second->GetRefCount(), 1u);
    EXPECT_FALSE(node.DeleteChild(testId(4242)));
}

TEST(PageNode, TitleUnlinkedAndLinkedAgainCountsOnce) {
    NewPage page;
    JcidPageNode& node = *page.manifest().CreatePageNode();
    JcidTitleNode* title = node.CreateTitleNodes(L"Title", L"Monday", L"10:00");
    ASSERT_EQ(node.GetTitle(), title);
    EXPECT_EQ(title->GetRefCount(), 1u);
    auto restore = node.DeleteChild(title->GetOid());
    ASSERT_TRUE(restore);
    EXPECT_EQ(node.GetTitle(), nullptr);
    EXPECT_EQ(title->GetRefCount(), 0u);
    node.GatherChanges();
    EXPECT_FALSE(node._notEmpty(JcidPageNode::kTitleID));
    restore();
    EXPECT_EQ(node.GetTitle(), title);
    EXPECT_EQ(title->GetRefCount(), 1u);
    node.GatherChanges();
    EXPECT_EQ(node.GetPageTitleID(), title->GetOid());

    // A title replaced by a new one is released.
    JcidTitleNode* next = node.CreateTitleNodes(L"Other", L"", L"");
    EXPECT_EQ(title->GetRefCount(), 0u);
    EXPECT_EQ(next->GetRefCount(), 1u);
}

TEST(TitleNode, DefaultsAndTheTitleAndDateOutlines) {
    NewPage page;
    JcidPageNode& node = *page.manifest().CreatePageNode();
    JcidTitleNode* title = node.CreateTitleNodes(L"Title", L"", L"");
    EXPECT_EQ(title->GetLayoutAlignmentInParent().GetValue(), 0x0009000Cu);
    EXPECT_EQ(title->GetLayoutAlignmentSelf().GetValue(), 0u);
    ASSERT_EQ(title->GetElementChildNodes()->size(), 1u);
    JcidOutlineNode* text = title->GetTitleText();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->GetIsTitleText());
    EXPECT_EQ(text->GetLayoutMinimumOutlineWidth(), 4.5f);
    EXPECT_EQ(text->GetLayoutAlignmentSelf().GetValue(), 0x0000000Cu);
    EXPECT_EQ(title->GetTitleDate(), nullptr);

    const uint64_t changed = title->GetChangedMask();
    const uint64_t notEmpty = title->GetNotEmptyMask();
    EXPECT_EQ(title->CreateTitleDate(L"", L""), nullptr);
    EXPECT_EQ(title->GetElementChildNodes()->size(), 1u);
    EXPECT_EQ(title->GetChangedMask(), changed);
    EXPECT_EQ(title->GetNotEmptyMask(), notEmpty);

    JcidOutlineNode* dateOnly = title->CreateTitleDate(L"Monday", L"");
    ASSERT_NE(dateOnly, nullptr);
    EXPECT_EQ(dateOnly->GetElementChildNodes()->size(), 1u);
    EXPECT_TRUE(dateOnly->GetIsReadOnly());
    EXPECT_EQ(title->GetTitleDate(), dateOnly);
    title->DeleteTitleDate();
    EXPECT_EQ(title->GetTitleDate(), nullptr);
    EXPECT_EQ(dateOnly->GetRefCount(), 0u);
    title->DeleteTitleDate();  // nothing left to delete

    JcidOutlineNode* both = title->CreateTitleDate(L"Monday", L"10:00");
    ASSERT_EQ(both->GetElementChildNodes()->size(), 2u);
    auto* dateLine =
        dynamic_cast<JcidOutlineElementNode*>(as_format_object(both->GetElementChildNodes()->front()));
    auto* timeLine =
        dynamic_cast<JcidOutlineElementNode*>(as_format_object(both->GetElementChildNodes()->back()));
    ASSERT_TRUE(dateLine && timeLine);
    auto* dateText =
        dynamic_cast<JcidRichTextOENode*>(as_format_object(dateLine->GetContentChildNodes()->front()));
    auto* timeText =
        dynamic_cast<JcidRichTextOENode*>(as_format_object(timeLine->GetContentChildNodes()->front()));
    ASSERT_TRUE(dateText && timeText);
    EXPECT_TRUE(dateText->GetIsTitleDate());
    EXPECT_EQ(dateText->GetRichEditTextUnicode(), String(L"Monday"));
    EXPECT_TRUE(timeText->GetIsTitleTime());
    EXPECT_EQ(timeText->GetRichEditTextUnicode(), String(L"10:00"));
}

TEST(TitleNode, TitleTypeFollowsTextDateAndTime) {
    struct Case {
        bool text;
        const wchar_t* date;
        const wchar_t* time;
        MWPageTitleType expected;
    };
    const std::vector<Case> cases = {
        {false, L"", L"", MWPageTitleTypeNone},
        {true, L"", L"", MWPageTitleTypeText},
        {true, L"Monday", L"", MWPageTitleTypeTextAndDate},
        {true, L"", L"10:00", MWPageTitleTypeTimeOrDateOnly},
        {true, L"Monday", L"10:00", MWPageTitleTypeTimeOrDateOnly},
        {false, L"Monday", L"", MWPageTitleTypeTimeOrDateOnly},
        // Blanks and the end-of-text mark are no date.
        {true, L" \t", L"", MWPageTitleTypeText},
        {true, L"\x03", L"", MWPageTitleTypeText},
        {true, L"", L" \r\n", MWPageTitleTypeText},
    };
    for (const auto& c : cases) {
        NewPage page;
        JcidPageNode& node = *page.manifest().CreatePageNode();
        auto* title = make_child_node<JcidTitleNode>(node);
        node.SetPageTitle(title);
        if (c.text) title->CreateTitleText(L"Title");
        title->CreateTitleDate(c.date, c.time);
        EXPECT_EQ(title->determineMWPageTitleType(), c.expected)
            << c.text << " '" << String(c.date).utf8() << "' '" << String(c.time).utf8() << "'";
    }
}

TEST(PageManifest, PageNodeDeletedAndIdentifiersSetWithoutAChange) {
    auto page = readFirstPage(TestSupport::fixture(kSection), false);
    ASSERT_TRUE(page.read.space);
    JcidPageManifestNode& manifest = *page.space().PageManifestNode();
    JcidPageNode* node = manifest.GetPageNode();
    ASSERT_NE(node, nullptr);
    const uint32_t count = node->GetRefCount();
    manifest.DeletePageNode();
    EXPECT_EQ(manifest.GetPageNode(), nullptr);
    EXPECT_EQ(node->GetRefCount(), count - 1);
    const auto& deleted = page.space().DeletedObjects();
    EXPECT_NE(std::find(deleted.begin(), deleted.end(), node), deleted.end());
    manifest.DeletePageNode();  // empty: nothing happens

    auto other = readFirstPage(TestSupport::fixture(kSection), false);
    JcidPageManifestNode& fresh = *other.space().PageManifestNode();
    const std::list<UUIDex> ids{testId(1), testId(2)};
    fresh.SetContentChildNodesIds(ids);
    EXPECT_EQ(fresh.GetContentChildNodesIds(), ids);
    EXPECT_TRUE(fresh.HasOidReferences());
    EXPECT_FALSE(fresh.HasChanges());
}

TEST(PageFixture, TitlesCreatedAndDeletedLeaveAValidSection) {
    TestSupport::TempDir dir;
    const fs::path copy = dir / "Section.one";
    fs::copy_file(TestSupport::fixture(kSection), copy);
    {
        auto page = readFirstPage(copy, true);
        ASSERT_TRUE(page.read.space);
        JcidPageNode& node = page.node();
        ASSERT_NE(node.GetTitle(), nullptr);
        JcidTitleNode* old = node.GetTitle();
        node.CreateTitleNodes(L"New title", L"Monday", L"10:00");
        EXPECT_EQ(old->GetRefCount(), 0u);
        auto restore = node.DeleteAllTitleNodes();
        EXPECT_TRUE(restore);
        writeRevision(page);
    }
    auto written = openStore(copy, false);
    EXPECT_TRUE(MSONESTORE::validate(*written));
    auto reread = readFirstPage(copy, false);
    ASSERT_TRUE(reread.read.space);
    EXPECT_EQ(reread.node().GetTitle(), nullptr);
    EXPECT_TRUE(reread.node().GetPageTitleID().IsNULL());
}

TEST(PageManifest, ConflictPagesAreWrittenBackAsRead) {
    JcidPageManifestNode manifest;
    std::vector<UUIDex> conflicts{testId(11, 1), testId(12, 1)};
    MSONESTORE::PropertyID property(0x2C001D63);
    property.SetAsExtendedGuidsList(&conflicts);
    const PropertyList read{property};
    manifest.InitProperties(&read);
    manifest.AcceptChanges();
    EXPECT_TRUE(manifest.HasOsidReferences());
    EXPECT_FALSE(manifest.HasOidReferences());
    PropertyList written;
    manifest.GetProperties(written);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.front().GetValue(), 0x2C001D63u);
    ASSERT_NE(written.front().GetAsExtendedGuidsList(), nullptr);
    EXPECT_EQ(*written.front().GetAsExtendedGuidsList(), conflicts);
}

TEST(TitleNode, TitlesShareTheirStylesAndCountEachUse) {
    NewPage page;
    JcidPageNode& node = *page.manifest().CreatePageNode();
    auto* title = make_child_node<JcidTitleNode>(node);
    node.SetPageTitle(title);
    auto richTextOf = [](JcidOutlineNode* outline, bool last) {
        auto* lines = outline->GetElementChildNodes();
        auto* element =
            dynamic_cast<JcidOutlineElementNode*>(as_format_object(last ? lines->back() : lines->front()));
        return dynamic_cast<JcidRichTextOENode*>(as_format_object(element->GetContentChildNodes()->front()));
    };
    JcidRichTextOENode* first = richTextOf(title->CreateTitleText(L"One"), false);
    JcidRichTextOENode* second = richTextOf(title->CreateTitleText(L"Two"), false);
    ASSERT_NE(first->GetParagraphStyle(), nullptr);
    EXPECT_EQ(first->GetParagraphStyle(), second->GetParagraphStyle());
    EXPECT_EQ(first->GetParagraphStyle()->GetRefCount(), 2u);
    EXPECT_TRUE(page.space.Contains(first->GetParagraphStyle()));

    JcidOutlineNode* date = title->CreateTitleDate(L"Monday", L"10:00");
    JcidRichTextOENode* day = richTextOf(date, false);
    JcidRichTextOENode* time = richTextOf(date, true);
    EXPECT_EQ(day->GetParagraphStyle(), time->GetParagraphStyle());
    EXPECT_NE(day->GetParagraphStyle(), first->GetParagraphStyle());
    EXPECT_EQ(day->GetParagraphStyle()->GetRefCount(), 2u);
}

TEST(TitleNode, TitleLinesAreRealParagraphsWithTheTitleStylesInPlaceOfTheDefault) {
    NewPage page;
    JcidPageNode& node = *page.manifest().CreatePageNode();
    JcidTitleNode* title = node.CreateTitleNodes(L"Title", L"Monday", L"");
    ASSERT_NE(title, nullptr);
    StyleDescriptor defaults;
    StyleDescriptor::GetDefaultParagraphStyle(defaults);
    StyleDescriptor emptyRun;
    StyleDescriptor::GetEmptyTextRunStyle(emptyRun);
    for (JcidOutlineNode* outline : {title->GetTitleText(), title->GetTitleDate()}) {
        ASSERT_NE(outline, nullptr);
        std::list<JcidOutlineElementNode*> elements;
        ElementChildNodesContainer::CopyAllChildren(outline, elements);
        ASSERT_EQ(elements.size(), 1u);
        auto* rich = dynamic_cast<JcidRichTextOENode*>(
            as_format_object(elements.front()->GetContentChildNodes()->front()));
        ASSERT_NE(rich, nullptr);
        auto* style = dynamic_cast<JcidParagraphStyleObject*>(rich->GetParagraphStyle());
        ASSERT_NE(style, nullptr);
        EXPECT_FALSE(style->EqualToStyleDescriptor(defaults));
        ASSERT_EQ(rich->GetTextRunFormatting()->size(), 1u);
        auto* run = dynamic_cast<JcidParagraphStyleObject*>(rich->GetTextRunFormatting()->front());
        ASSERT_NE(run, nullptr);
        EXPECT_TRUE(run->EqualToStyleDescriptor(emptyRun));
        EXPECT_TRUE(page.space.Contains(run));
    }
    // The default paragraph style each new line took first was given back
    // when the title style replaced it.
    for (JcidParagraphStyleObject* style : page.space.PageStyles()) {
        if (style->EqualToStyleDescriptor(defaults)) {
            EXPECT_EQ(style->GetRefCount(), 0u);
        }
    }
    EXPECT_EQ(title->determineMWPageTitleType(), MWPageTitleTypeTextAndDate);
}
