// The node classes working together: outline elements making real
// paragraphs, inks, pictures and attachments, and shared styles and tag
// definitions owned by the object space that hands them out.

#include <gtest/gtest.h>

#include "../support/TestSpace.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/StyleDescriptor.h"

using namespace OMTest;

namespace {

struct Outline {
    Space owner;
    JcidOutlineNode* outline = nullptr;
    Outline() { outline = owner.newOutline(); }
};

StyleDescriptor descriptorOf(void (*fill)(StyleDescriptor&)) {
    StyleDescriptor d;
    fill(d);
    return d;
}

template <class T>
T* firstContent(JcidOutlineElementNode* element) {
    if (element->GetContentChildNodes()->empty()) return nullptr;
    return dynamic_cast<T*>(as_format_object(element->GetContentChildNodes()->front()));
}

}  // namespace

TEST(ContentConnections, NewParagraphsShareTheDefaultStylesAndCountThem) {
    Outline o;
    JcidRichTextOENode* first = o.outline->CreateRichTextElement();
    JcidRichTextOENode* second = o.outline->CreateRichTextElement();
    ASSERT_TRUE(first && second);

    auto* paragraph = dynamic_cast<JcidParagraphStyleObject*>(first->GetParagraphStyle());
    ASSERT_NE(paragraph, nullptr);
    EXPECT_TRUE(paragraph->EqualToStyleDescriptor(descriptorOf(&StyleDescriptor::GetDefaultParagraphStyle)));
    EXPECT_EQ(first->DefaultParagraphStyle(), paragraph);
    EXPECT_EQ(second->GetParagraphStyle(), paragraph);

    ASSERT_EQ(first->GetTextRunFormatting()->size(), 1u);
    auto* run = dynamic_cast<JcidParagraphStyleObject*>(first->GetTextRunFormatting()->front());
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->EqualToStyleDescriptor(descriptorOf(&StyleDescriptor::GetEmptyTextRunStyle)));
    EXPECT_EQ(second->GetTextRunFormatting()->front(), run);

    // One reference per paragraph, and the object space owns both styles.
    EXPECT_EQ(paragraph->GetRefCount(), 2u);
    EXPECT_EQ(run->GetRefCount(), 2u);
    EXPECT_TRUE(o.owner.space.Contains(paragraph));
    EXPECT_TRUE(o.owner.space.Contains(run));
    EXPECT_EQ(paragraph->GetObjectSpace(), &o.owner.space);

    // The new paragraph is the element's content and its child.
    auto* element = dynamic_cast<JcidOutlineElementNode*>(first->GetParent());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(firstContent<JcidRichTextOENode>(element), first);
    EXPECT_TRUE(o.owner.space.Contains(first));
    EXPECT_EQ(first->GetRefCount(), 1u);
}

TEST(ContentConnections, SharedObjectsMadeOnDemandBelongToTheObjectSpace) {
    Outline o;
    JcidRichTextOENode* text = o.outline->CreateRichTextElement();
    StyleDescriptor bold;
    bold.SetBold(true);
    IParagraphStyleObject* style = text->GetStyle(bold);
    ASSERT_NE(style, nullptr);
    EXPECT_TRUE(o.owner.space.Contains(style->AsFormatObject()));
    EXPECT_EQ(style->AsFormatObject()->GetRefCount(), 1u);
    // Asked again, the same object with one more reference.
    EXPECT_EQ(text->GetStyle(bold), style);
    EXPECT_EQ(style->AsFormatObject()->GetRefCount(), 2u);

    TagDefinitionDescriptor star;
    star.SetNoteTagShape(13);
    NoteTagState* state = text->InsertTag(star, 0);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->GetDefinition(), nullptr);
    EXPECT_TRUE(o.owner.space.Contains(state->GetDefinition()));
}

TEST(ContentConnections, ElementsHoldInks) {
    Outline o;
    JcidOutlineElementNode* element = o.outline->CreateOutlineElement();
    JcidInkNode* ink = element->CreateInkElement();
    ASSERT_NE(ink, nullptr);
    EXPECT_EQ(firstContent<JcidInkNode>(element), ink);
    EXPECT_EQ(ink->GetParent(), element);
    EXPECT_TRUE(o.owner.space.Contains(ink));

    JcidInkNode* another = o.outline->CreateInkElement();
    ASSERT_NE(another, nullptr);
    EXPECT_EQ(o.outline->GetElementChildNodes()->size(), 2u);

    // Cut from its element and put back, with its count.
    auto restore = element->DeleteChildContentNode(ink);
    EXPECT_TRUE(element->GetContentChildNodes()->empty());
    ASSERT_TRUE(restore);
    restore();
    EXPECT_EQ(firstContent<JcidInkNode>(element), ink);
}

TEST(ContentConnections, ImagesAndAttachmentsGetRealContainers) {
    Outline o;
    JcidOutlineElementNode* element = o.outline->CreateOutlineElement();
    const UUID picture = UUID::Parse("7c1e0a52-2b6d-4f0e-9a11-100000000001");
    const UUID web = UUID::Parse("7c1e0a52-2b6d-4f0e-9a11-100000000002");
    const UUID file = UUID::Parse("7c1e0a52-2b6d-4f0e-9a11-100000000003");
    const UUID icon = UUID::Parse("7c1e0a52-2b6d-4f0e-9a11-100000000004");

    JcidImageNode* image = element->AddImage(picture, web, String(L"dir/photo.png"), 4, 3);
    ASSERT_TRUE(image && image->Picture() && image->WebPicture());
    EXPECT_EQ(image->Picture()->GetEmbeddedFile(), picture);
    EXPECT_EQ(image->Picture()->GetExtension(), String(L".png"));
    EXPECT_EQ(image->WebPicture()->GetEmbeddedFile(), web);
    EXPECT_EQ(image->WebPicture()->GetExtension(), String(L".png"));
    EXPECT_EQ(embedded_id(*image->Picture()), picture);
    EXPECT_TRUE(o.owner.space.Contains(image->Picture()));

    JcidImageNode* bare = element->AddImage(UUID::Empty(), UUID::Empty(), String(L"x.jpg"), 1, 1);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->Picture(), nullptr);
    EXPECT_EQ(bare->WebPicture(), nullptr);

    // The file container names the attached file by its own extension, not
    // the icon's.
    JcidEmbeddedFileNode* attached =
        element->AddFile(file, String(L"report.pdf"), icon, String(L"icon.emf"), 2, 2);
    ASSERT_TRUE(attached && attached->File() && attached->Picture());
    EXPECT_EQ(attached->File()->GetEmbeddedFile(), file);
    EXPECT_EQ(attached->File()->GetExtension(), String(L".pdf"));
    EXPECT_EQ(attached->Picture()->GetEmbeddedFile(), icon);
    EXPECT_EQ(attached->Picture()->GetExtension(), String(L".emf"));
    EXPECT_TRUE(o.owner.space.Contains(attached->File()));

    // Files still to be stored keep their paths and get no container yet.
    JcidImageNode* pending = o.outline->AddImage(String(L"/tmp/new.png"), String(L"new.png"), 2, 2);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->GetPendingImagePath(), String(L"/tmp/new.png"));
    EXPECT_EQ(pending->Picture(), nullptr);
    JcidEmbeddedFileNode* waiting = element->AddFile(String(L"/tmp/a.docx"), String(L"a.docx"),
                                                     String(L"/tmp/a.emf"), String(L"a.emf"), 2, 2);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->GetPendingFilePath(), String(L"/tmp/a.docx"));
    EXPECT_EQ(waiting->GetPendingPicturePath(), String(L"/tmp/a.emf"));
    EXPECT_EQ(waiting->File(), nullptr);
}

TEST(ContentConnections, TableCellsStartWithARealParagraph) {
    Outline o;
    JcidTableNode* table = o.outline->CreateTableElement();
    ASSERT_NE(table, nullptr);
    unsigned rows = 1, columns = 2;
    table->InitTable(rows, columns);
    JcidTableCellNode* cell = table->GetCellAt(0, 0);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->GetElementChildNodes()->size(), 1u);
    auto* element = ElementChildNodesContainer::AsElement(cell->GetElementChildNodes()->front());
    ASSERT_NE(element, nullptr);
    auto* text = firstContent<JcidRichTextOENode>(element);
    ASSERT_NE(text, nullptr);
    // The same shared default styles as a paragraph of the outline.
    JcidRichTextOENode* outside = o.outline->CreateRichTextElement();
    ASSERT_NE(text->GetParagraphStyle(), nullptr);
    EXPECT_EQ(text->GetParagraphStyle(), outside->GetParagraphStyle());
    ASSERT_EQ(text->GetTextRunFormatting()->size(), 1u);
    EXPECT_EQ(text->GetTextRunFormatting()->front(), outside->GetTextRunFormatting()->front());
    EXPECT_EQ(text->GetParagraphStyle()->GetRefCount(), 3u);  // two cells and the outline's paragraph
    EXPECT_EQ(element->GetTopContentContainer(), cell);
}

TEST(ContentConnections, CellsPruneEmptyRowsAtEveryDepth) {
    Outline o;
    JcidTableNode* table = o.outline->CreateTableElement();
    unsigned rows = 1, columns = 1;
    table->InitTable(rows, columns);
    JcidTableCellNode* cell = table->GetCellAt(0, 0);
    auto* first = ElementChildNodesContainer::AsElement(cell->GetElementChildNodes()->front());
    ASSERT_NE(first, nullptr);
    // first keeps its paragraph; below it a row emptied of its content.
    JcidOutlineElementNode* nested = first->CreateOutlineElement();
    JcidRichTextOENode* nestedText = nested->CreateRichTextElement();
    auto cut = nested->DeleteChildContentNode(nestedText);
    ASSERT_TRUE(nested->GetContentChildNodes()->empty());
    ASSERT_EQ(first->GetElementChildNodes()->size(), 1u);

    cell->deleteEmptyChildrenNodes();
    // The emptied row below the first goes; the first, with its text, stays.
    EXPECT_TRUE(first->GetElementChildNodes()->empty());
    ASSERT_EQ(cell->GetElementChildNodes()->size(), 1u);
    EXPECT_EQ(ElementChildNodesContainer::AsElement(cell->GetElementChildNodes()->front()), first);
}

TEST(ContentConnections, ListMarkersTakeTheSetFieldsOfATextStyle) {
    Outline o;
    JcidOutlineElementNode* element = o.outline->CreateOutlineElement();
    struct Case {
        bool numbered;
        bool expectFont;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        JcidNumberListNode* marker = element->CreateListNode();
        if (c.numbered) marker->SetNumberedListMode();
        const uint32_t colorBefore = marker->GetFontColor();
        StyleDescriptor style;
        style.SetFont(String(L"Cambria"));
        style.SetBold(true);
        style.SetFontSize(28);
        marker->SetStyle(&style);
        EXPECT_EQ(marker->GetListFont(), String(L"Cambria"));
        EXPECT_TRUE(marker->GetBold());
        EXPECT_EQ(marker->GetFontSize(), 28);
        // Fields the style leaves unset stay as they were.
        EXPECT_EQ(marker->GetFontColor(), colorBefore);
        EXPECT_EQ(marker->GetFont() == String(L"Cambria"), c.expectFont) << c.numbered;
        marker->SetStyle(static_cast<const StyleDescriptor*>(nullptr));
        EXPECT_EQ(marker->GetListFont(), String(L"Cambria"));
    }
}
