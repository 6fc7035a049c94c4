// Paragraph style objects: comparison with and copying to and from style
// descriptors, per-run override properties, and the page's style table that
// shares one object per distinct style.

#include <gtest/gtest.h>

#include <limits>

#include "../support/TestSpace.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/ParagraphStyleObject.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"

using namespace OMTest;

TEST(ParagraphStyleObject, EqualityNeedsTheSameFieldsWithEqualValues) {
    JcidParagraphStyleObject style;
    style.SetBold(true);
    StyleDescriptor bold;
    bold.SetBold(true);
    EXPECT_TRUE(style.EqualToStyleDescriptor(bold));
    EXPECT_FALSE(style.EqualToStyleDescriptor(StyleDescriptor()));
    StyleDescriptor notBold;
    notBold.SetBold(false);
    EXPECT_FALSE(style.EqualToStyleDescriptor(notBold));
    StyleDescriptor boldAndItalic = bold;
    boldAndItalic.SetItalic(false);
    EXPECT_FALSE(style.EqualToStyleDescriptor(boldAndItalic));

    JcidParagraphStyleObject nan;
    StyleDescriptor nanDescriptor;
    nanDescriptor.SetParagraphSpaceBefore(std::numeric_limits<float>::quiet_NaN());
    nan.CopyDataFromStyleDescriptor(nanDescriptor);
    EXPECT_FALSE(nan.EqualToStyleDescriptor(nanDescriptor));
}

TEST(ParagraphStyleObject, CopiesTakeOnlyTheSetFields) {
    JcidParagraphStyleObject style;
    style.CopyDataFromStyleDescriptor(StyleDescriptor());
    EXPECT_EQ(style.GetNotEmptyMask(), 0u);
    StyleDescriptor font;
    font.SetFont(String(L"Calibri"));
    style.CopyDataFromStyleDescriptor(font);
    EXPECT_EQ(style.GetNotEmptyMask(), uint64_t{1} << 7);
    EXPECT_TRUE(style.fontSetted());
    EXPECT_TRUE(style.fieldSetted(uint64_t{1} << 7));

    StyleDescriptor paragraph;
    StyleDescriptor::GetDefaultParagraphStyle(paragraph);
    JcidParagraphStyleObject full;
    full.CopyDataFromStyleDescriptor(paragraph);
    StyleDescriptor back;
    full.CopyDataToStyleDescriptor(back);
    EXPECT_EQ(back.GetSetMask(), paragraph.GetSetMask());
    EXPECT_TRUE(full.EqualToStyleDescriptor(back));
}

TEST(ParagraphStyleObject, OverridesSetTheirFieldsAndKeepTheRest) {
    JcidParagraphStyleObject base;
    base.SetFont(String(L"Calibri"));
    JcidParagraphStyleObject copy;
    copy.CopyData(&base);
    MSONESTORE::PropertyID bold(0x08001C04u);
    bold.SetBoolValue(true);
    MSONESTORE::PropertyID size(0x10001C0Bu);
    size.SetAsUInt16(28);
    MSONESTORE::PropertyID link(0x1C00345Au);
    link.SetAsUnicodeString(String(L"h1"));
    MSONESTORE::PropertyID unknown(0x14001C99u);
    unknown.SetAsUInt32(7);
    copy.ApplyOverridenProperties({bold, size, link, unknown});
    EXPECT_TRUE(copy.GetBold());
    EXPECT_TRUE(copy.boldSetted());
    EXPECT_EQ(copy.GetFontSize(), 28);
    EXPECT_EQ(copy.GetParagraphStyleId(), String(L"h1"));
    EXPECT_EQ(copy.GetFont(), String(L"Calibri"));
    EXPECT_EQ(copy.GetOverriddenMask(), (uint64_t{1} << 0) | (uint64_t{1} << 8) | (uint64_t{1} << 12));
    ASSERT_EQ(copy.GetOtherProperties().size(), 1u);
    EXPECT_EQ(copy.GetOtherProperties().front().GetValue(), 0x14001C99u);
}

TEST(ParagraphStyleObject, TheStyleTableSharesOneObjectPerStyle) {
    Space space;
    TestNode* node = space.own(new TestNode(testId(1)));
    StyleDescriptor bold;
    bold.SetBold(true);
    auto* first = node->GetStyle(bold);
    auto* second = node->GetStyle(bold);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    FormatObject* object = first->AsFormatObject();
    space.space.RegisterFormatObject(object);
    EXPECT_EQ(object->GetRefCount(), 2u);
    EXPECT_FALSE(object->GetOid() == UUIDex());
    EXPECT_TRUE(dynamic_cast<JcidParagraphStyleObject*>(object)->EqualToStyleDescriptor(bold));

    // Same values, different set fields: another object.
    StyleDescriptor boldNotItalic = bold;
    boldNotItalic.SetItalic(false);
    auto* third = node->GetStyle(boldNotItalic);
    space.space.RegisterFormatObject(third->AsFormatObject());
    EXPECT_NE(third, first);

    // A NaN never matches, so each lookup makes a new object.
    StyleDescriptor nan;
    nan.SetParagraphSpaceBefore(std::numeric_limits<float>::quiet_NaN());
    auto* a = node->GetStyle(nan);
    auto* b = node->GetStyle(nan);
    space.space.RegisterFormatObject(a->AsFormatObject());
    space.space.RegisterFormatObject(b->AsFormatObject());
    EXPECT_NE(a, b);
}
