// The rich-text node: its text and runs, UpdateText with its checks, the
// style at a caret position (hyperlink field codes left out), the run
// indexes' stored form, 2007 packed styles and per-run overrides, gathering
// and writing, and the paragraph's note tags.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../support/TestSpace.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/ParagraphStyle2007.h"
#include "shared/MS/ONE/ComplexTypes/RichTextOENode.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"

using namespace OMTest;
using MSONESTORE::PropertyID;
using MSONESTORE::PropertySet;
using MSONESTORE::PrtArrayOfPropertyValues;
using MSONESTORE::PrtFourBytesOfLengthFollowedByData;

namespace {

// Reaches the stored members a file would fill.
class Probe : public JcidRichTextOENode {
public:
    using JcidRichTextOENode::m_EmbeddedParagraphStyle2007;
    using JcidRichTextOENode::m_TextRunData;
    using JcidRichTextOENode::m_TextRunFormatting;
};

struct PageSpace {
    PageObjectSpace space{testId(900), nullptr, nullptr};

    Probe* node() {
        auto* node = new Probe();
        node->SetOid(space.GetNextId());
        node->SetObjectSpace(&space);
        space.RegisterFormatObject(node);
        return node;
    }
};

StyleDescriptor sized(uint16_t size) {
    StyleDescriptor style;
    style.SetFontSize(size);
    return style;
}

uint16_t sizeOf(JcidParagraphStyleObjectGenerated* style) {
    return style ? style->GetFontSize() : 0;
}

std::string messageOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

Bytes2007 hex(const std::string& text) {
    Bytes2007 out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

// Packed styles of a two-run paragraph of OneNote2007.one, as stored.
const char* const kTwoRunBlob =
    "ffffffff8c00000080883e00000081901800000041c012000000430061006c00"
    "6900620072006900849018000000948812000000401800004418dc0046200000"
    "00ff8f20ce19000ca1882e000000a8c00e000000ad9018000000ae2808000000"
    "00000000ae280100000000000000a3801c000000000000000000000000000000"
    "000000000000000000000000000000800200c91c0014c81c001c540000000500"
    "00000000000000";

std::shared_ptr<PrtFourBytesOfLengthFollowedByData> block(const Bytes2007& bytes) {
    auto data = std::make_shared<PrtFourBytesOfLengthFollowedByData>(0x1C001C23u);
    data->SetData(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    return data;
}

bool writes(JcidRichTextOENode& node, uint32_t id) {
    PropertyList list;
    node.GetProperties(list);
    for (const auto& p : list) {
        if (p.GetValue() == id) return true;
    }
    return false;
}

}  // namespace

TEST(RichTextText, TextComesFromUnicodeThenSingleByte) {
    PageSpace page;
    Probe* node = page.node();
    EXPECT_TRUE(empty(*node));
    EXPECT_FALSE(node->HasContent());
    node->SetTextExtendedAscii(String(L"abc"));
    EXPECT_EQ(text(*node), String(L"abc"));
    EXPECT_EQ(node->GetPlainText(), String(L"abc"));
    EXPECT_TRUE(node->HasContent());
    node->SetRichEditTextUnicode(String(L"xyz"));
    EXPECT_EQ(text(*node), String(L"xyz"));
    // Both held: only the Unicode text is written.
    EXPECT_TRUE(writes(*node, 0x1C001C22u));
    EXPECT_FALSE(writes(*node, 0x1C003498u));

    Probe* tagged = page.node();
    TagDefinitionDescriptor star;
    star.SetNoteTagShape(13);
    tagged->InsertTag(star, 0);
    EXPECT_TRUE(tagged->HasContent());
}

TEST(RichTextText, UpdateTextChecksBeforeChangingAnything) {
    PageSpace page;
    Probe* node = page.node();
    const std::vector<StyleDescriptor> one = {sized(20)};
    const std::vector<StyleDescriptor> two = {sized(20), sized(22)};
    const std::string order =
        "The value of each CP MUST be greater than the previous CP and it MUST be from 0 (zero) through the "
        "length of the string.";
    struct Case {
        const char* what;
        std::list<uint32_t> cps;
        std::vector<StyleDescriptor> runs;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"equal CPs", {1, 1}, {sized(1), sized(2), sized(3)}, order},
        {"more CPs than characters",
         {0, 1, 2, 3},
         std::vector<StyleDescriptor>(5, sized(1)),
         "Too many CPs for this string"},
        {"CP past the end", {10}, two, order},
        {"runs do not match CPs",
         {1, 2},
         two,
         "The number of textRunIndex elements MUST be the number of elements in the TextRunFormatting minus "
         "1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(messageOf([&] { node->UpdateText(String(L"abc"), nullptr, c.runs, c.cps); }), c.message);
        EXPECT_TRUE(node->GetPlainText().empty());
        EXPECT_TRUE(node->GetTextRunIndex()->empty());
        EXPECT_TRUE(node->GetTextRunFormatting()->empty());
    }

    node->UpdateText(String(), nullptr, one, {});
    EXPECT_EQ(node->GetTextRunFormatting()->size(), 1u);
    node->UpdateText(String(L"abc"), nullptr, two, {3});
    EXPECT_EQ(*node->GetTextRunIndex(), (std::list<uint32_t>{3}));
    EXPECT_EQ(node->GetTextRunFormatting()->size(), 2u);
}

TEST(RichTextText, StyleAtACaretPosition) {
    PageSpace page;
    Probe* node = page.node();
    const StyleDescriptor paragraph = sized(10);
    node->UpdateText(String(L"abcdefg"), &paragraph, {sized(11), sized(12), sized(13)}, {3, 5});
    const std::vector<std::pair<int, uint16_t>> expected = {{-4, 10}, {0, 10}, {1, 11}, {3, 11},  {4, 12},
                                                            {5, 12},  {6, 13}, {7, 13}, {100, 13}};
    for (auto [position, size] : expected) {
        EXPECT_EQ(sizeOf(node->GetParagraphStyleForPosition(position)), size) << position;
    }

    // No CPs: any position after the start is the first run's.
    Probe* single = page.node();
    single->UpdateText(String(L"ab"), &paragraph, {sized(11)}, {});
    EXPECT_EQ(sizeOf(single->GetParagraphStyleForPosition(0)), 10);
    EXPECT_EQ(sizeOf(single->GetParagraphStyleForPosition(2)), 11);
}

TEST(RichTextText, HyperlinkFieldCodesAreLeftOutOfPositions) {
    const String code = String(L"\xFDDFHYPERLINK \"http://x.example/a\"");
    const String linked = code + String(L"Click here");
    std::vector<HyperlinkFieldCode> codes;
    EXPECT_EQ(strip_hyperlink_field_codes(linked, &codes), String(L"Click here"));
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].address, String(L"http://x.example/a"));
    EXPECT_EQ(codes[0].start, 0u);
    EXPECT_EQ(codes[0].length, code.size());

    // Two links and text around them; unfinished codes stay text.
    const String two =
        String(L"see ") + code + String(L"A and ") + code + String(L"B \xFDDFHYPERLINK \"open");
    codes.clear();
    EXPECT_EQ(strip_hyperlink_field_codes(two, &codes), String(L"see A and B \xFDDFHYPERLINK \"open"));
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[1].start, 10u);

    // A long paragraph of codes costs no stack.
    String many;
    for (int i = 0; i < 20000; ++i) many += code + String(L"x");
    EXPECT_EQ(strip_hyperlink_field_codes(many).size(), 20000u);

    // The field code's run precedes the visible text's run.
    PageSpace page;
    Probe* node = page.node();
    const StyleDescriptor paragraph = sized(10);
    const uint32_t end = static_cast<uint32_t>(code.size());
    node->UpdateText(linked, &paragraph, {sized(11), sized(12)}, {end});
    EXPECT_EQ(sizeOf(node->GetParagraphStyleForPosition(1)), 12);

    std::list<uint32_t> cps = {3, 5, 9};
    _move_texruns_left(cps, 4, 2);
    EXPECT_EQ(cps, (std::list<uint32_t>{3, 3, 7}));
}

TEST(RichTextText, RunIndexesInTheirStoredForm) {
    auto raw = JcidRichTextOENode::WriteTextRunIndexes({3, 5});
    EXPECT_EQ(raw->GetData(), (std::vector<unsigned char>{3, 0, 0, 0, 5, 0, 0, 0}));
    EXPECT_EQ(raw->GetValueNumber(), 0x1C001E12u);
    EXPECT_TRUE(JcidRichTextOENode::WriteTextRunIndexes({})->GetData().empty());
    auto ten = std::make_shared<PrtFourBytesOfLengthFollowedByData>();
    ten->SetData({1, 0, 0, 0, 2, 0, 0, 0, 9, 9});
    std::list<uint32_t> cps = {7};
    JcidRichTextOENode::ReadTextRunIndexes(ten, cps);
    EXPECT_EQ(cps, (std::list<uint32_t>{1, 2}));
    JcidRichTextOENode::ReadTextRunIndexes(nullptr, cps);
    EXPECT_EQ(cps.size(), 2u);
    EXPECT_EQ(JcidRichTextOENode::BuildRecognizedTextString({'h', 0, 'i', 0}), String(L"hi"));
}

TEST(RichTextStyles, PackedStylesBecomePrivateRunsThatAreNeverWritten) {
    PageSpace page;
    Probe* node = page.node();
    node->SetTextExtendedAscii(String(L"abcdefgh."));
    node->m_EmbeddedParagraphStyle2007 = block(hex(kTwoRunBlob));
    node->_setNotEmptyMask(uint64_t{1} << 30);
    node->ReadTextRunFormatting();
    node->ReadTextRunIndex();  // runs the decoding once only
    EXPECT_TRUE(node->Styles2007Read());
    EXPECT_EQ(*node->GetTextRunIndex(), (std::list<uint32_t>{8, 9}));
    ASSERT_EQ(node->GetTextRunFormatting()->size(), 2u);
    for (auto* style : *node->GetTextRunFormatting()) {
        EXPECT_TRUE(node->IsPrivateStyle(style));
        EXPECT_EQ(style->GetFont(), String(L"Calibri"));
    }
    EXPECT_EQ(sizeOf(node->GetParagraphStyleForPosition(9)), 22);

    // Copies without identity are no children and give no identifiers.
    std::list<FormatObject*> children;
    node->GetAllChildren(children);
    EXPECT_TRUE(children.empty());
    node->MarkTextRunFormatting();
    EXPECT_FALSE(writes(*node, 0x24001E13u));
    EXPECT_TRUE(writes(*node, 0x1C001C23u));

    // Replacing the runs takes the packed styles away with them.
    LogCapture log;
    node->UpdateText(String(L"new"), nullptr, {sized(9)}, {});
    EXPECT_EQ(log.count("Trying to decrease zero ref count"), 0u);
    EXPECT_FALSE(writes(*node, 0x1C001C23u));
    EXPECT_TRUE(writes(*node, 0x24001E13u));
}

TEST(RichTextStyles, DamagedPackedStylesCostOnlyThatParagraphsRuns) {
    PageSpace page;
    Probe* node = page.node();
    Bytes2007 damaged = hex(kTwoRunBlob);
    damaged[16] = 0xFF;  // the font list claims far more bytes than there are
    node->m_EmbeddedParagraphStyle2007 = block(damaged);
    node->SetTextExtendedAscii(String(L"abcdefgh."));
    LogCapture log;
    node->ReadTextRunFormatting();
    EXPECT_EQ(log.count("Unreadable 2007 paragraph styles"), 1u);
    EXPECT_TRUE(node->GetTextRunFormatting()->empty());
    EXPECT_EQ(node->GetPlainText(), String(L"abcdefgh."));
}

TEST(RichTextStyles, OverridesAreDroppedAndSharedStylesReleasedWhenRunsAreReplaced) {
    PageSpace page;
    Probe* node = page.node();
    node->UpdateText(String(L"ab"), nullptr, {sized(11), sized(12)}, {1});
    std::vector<JcidParagraphStyleObjectGenerated*> shared(node->GetTextRunFormatting()->begin(),
                                                           node->GetTextRunFormatting()->end());
    for (auto* style : shared) EXPECT_EQ(style->GetRefCount(), 1u);

    // One override per run, as a file stores them.
    auto array = std::make_shared<PrtArrayOfPropertyValues>();
    for (int i = 0; i < 2; ++i) {
        PropertyID bold(0x08001C04u);
        bold.SetBoolValue(true);
        PropertyID element(0x44000811u);
        element.SetAsPropertySet(new PropertySet(PropertyList{bold}));
        array->GetPropertiesMutable().push_back(element);
    }
    node->m_TextRunData = array;
    node->_setNotEmptyMask(uint64_t{1} << 24);
    node->ApplyStylesOverrides();
    ASSERT_TRUE(node->OverridesApplied());
    EXPECT_EQ(node->SharedRunStyles().size(), 2u);
    EXPECT_TRUE(node->GetTextRunFormatting()->front()->GetBold());
    EXPECT_EQ(sizeOf(node->GetTextRunFormatting()->front()), 11);
    std::list<FormatObject*> children;
    node->GetAllChildren(children);
    EXPECT_EQ(children.size(), 2u);  // the shared styles, not the copies
    EXPECT_TRUE(writes(*node, 0x40003499u));

    LogCapture log;
    node->UpdateText(String(L"xy"), nullptr, {sized(13)}, {});
    EXPECT_EQ(log.count("Trying to decrease zero ref count"), 0u);
    for (auto* style : shared) EXPECT_EQ(style->GetRefCount(), 0u);
    EXPECT_FALSE(node->OverridesApplied());
    EXPECT_FALSE(writes(*node, 0x40003499u));

    // A count of overrides that does not match the runs changes nothing.
    Probe* other = page.node();
    other->UpdateText(String(L"ab"), nullptr, {sized(11), sized(12)}, {1});
    auto single = std::make_shared<PrtArrayOfPropertyValues>(*array);
    single->GetPropertiesMutable().pop_back();
    other->m_TextRunData = single;
    other->ApplyStylesOverrides();
    EXPECT_EQ(log.count("Number of style virtuals is not equal to a number of styles"), 1u);
    EXPECT_FALSE(other->OverridesApplied());
}

TEST(RichTextStyles, GatheringWritesRunIndexesOnlyWhenTheyDiffer) {
    PageSpace page;
    Probe* node = page.node();
    node->UpdateText(String(L"abcdef"), nullptr, {sized(1), sized(2), sized(3)}, {3, 5});
    node->GatherChanges();
    PropertyList list;
    node->GetProperties(list);
    bool found = false;
    for (const auto& p : list) {
        if (p.GetValue() != 0x1C001E12u) continue;
        found = true;
        EXPECT_EQ(p.GetAsDataContainer()->GetData(), (std::vector<unsigned char>{3, 0, 0, 0, 5, 0, 0, 0}));
    }
    EXPECT_TRUE(found);
    node->AcceptChanges();
    std::list<uint32_t> same = {3, 5};
    node->SetTextRunIndex(&same);
    node->GatherChanges();
    EXPECT_FALSE(node->_changed(uint64_t{1} << 5));
}

TEST(RichTextTags, InsertDeleteRestoreAndReplace) {
    PageSpace page;
    Probe* node = page.node();
    auto tag = [](uint16_t shape) {
        TagDefinitionDescriptor d;
        d.SetNoteTagShape(shape);
        return d;
    };
    auto shapes = [&] {
        std::vector<uint16_t> out;
        for (auto* state : *node->GetNoteTagStates()) out.push_back(state->GetNoteTagShape());
        return out;
    };
    NoteTagState* a = node->InsertTag(tag(1), 0);
    node->InsertTag(tag(2), 5);
    node->InsertTag(tag(3), 0);
    node->InsertTag(tag(4), 1);
    EXPECT_EQ(shapes(), (std::vector<uint16_t>{3, 4, 1, 2}));
    ASSERT_NE(a->GetDefinition(), nullptr);
    EXPECT_EQ(a->GetParent(), node);
    FormatObject* definition = a->GetDefinition();
    EXPECT_EQ(definition->GetRefCount(), 1u);
    // Asking again for the same definition shares it.
    NoteTagState* again = node->InsertTag(tag(1), 9);
    EXPECT_EQ(again->GetDefinition(), a->GetDefinition());
    EXPECT_EQ(definition->GetRefCount(), 2u);
    node->DeleteTag(again);
    EXPECT_EQ(definition->GetRefCount(), 1u);

    a->SetCompleted(true);
    a->Remove();
    EXPECT_EQ(shapes(), (std::vector<uint16_t>{3, 4, 2}));
    EXPECT_EQ(definition->GetRefCount(), 0u);
    a->SetCompleted(false);
    a->Restore();
    EXPECT_EQ(shapes(), (std::vector<uint16_t>{3, 4, 1, 2}));
    EXPECT_TRUE(a->GetCompleted());
    EXPECT_EQ(definition->GetRefCount(), 1u);

    // A state the node does not hold leaves every count alone.
    NoteTagState stranger;
    stranger.SetDefinition(a->GetDefinition());
    EXPECT_FALSE(static_cast<bool>(node->DeleteTag(&stranger)));
    EXPECT_EQ(definition->GetRefCount(), 1u);

    // Replacing drops the old definition's reference once.
    node->ReplaceTag(2, tag(7));
    EXPECT_EQ(shapes(), (std::vector<uint16_t>{3, 4, 7, 2}));
    EXPECT_EQ(definition->GetRefCount(), 0u);
    node->ReplaceTag(4, tag(8));
    node->ReplaceTag(-1, tag(8));
    EXPECT_EQ(shapes(), (std::vector<uint16_t>{3, 4, 7, 2}));

    // The tags are written; the definitions are children.
    EXPECT_TRUE(writes(*node, 0x40003489u));
    std::list<FormatObject*> children;
    node->GetAllChildren(children);
    EXPECT_EQ(children.size(), 4u);
}
