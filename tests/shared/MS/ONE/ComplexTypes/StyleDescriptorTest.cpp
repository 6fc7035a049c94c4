// Style descriptors: set and changed masks, the fixed default styles and the
// neutral style of an empty run.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/MS/ONE/ComplexTypes/StyleDescriptor.h"
#include "shared/MS/ONE/Generated/LocalizationAndSettingsManager.h"

using namespace Korvanth;
using namespace Korvanth::MSONE;

TEST(StyleDescriptor, SettersMarkSetAlwaysAndChangedOnlyOnADifference) {
    StyleDescriptor style;
    style.SetBold(false);
    EXPECT_EQ(style.GetSetMask(), 0x1u);
    EXPECT_EQ(style.GetChangedMask(), 0u);
    style.SetBold(true);
    EXPECT_EQ(style.GetChangedMask(), 0x1u);
    EXPECT_TRUE(style.boldSetted());

    // A NaN never equals what is held, so it counts as a change each time.
    StyleDescriptor spacing;
    spacing.SetParagraphSpaceBefore(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(spacing.GetChangedMask() & (uint64_t{1} << 14));
    StyleDescriptor again = spacing;
    EXPECT_EQ(again.GetSetMask(), spacing.GetSetMask());
    EXPECT_EQ(again.GetChangedMask(), spacing.GetChangedMask());

    // Strings compare by their characters.
    StyleDescriptor font;
    font.SetFont(String(L"Calibri"));
    font.SetFont(String(L"Calibri"));
    EXPECT_EQ(font.GetChangedMask(), uint64_t{1} << 7);
    font.SetInkSpaceHeigth(1.5f);
    EXPECT_TRUE(font.inkSpaceHeigthSetted());
    EXPECT_TRUE(font.GetSetMask() & (uint64_t{1} << 25));
    EXPECT_TRUE(font.unknown3ForFormattingSetted() == false);
}

TEST(StyleDescriptor, DefaultStylesFollowTheSettings) {
    StyleDescriptor paragraph;
    StyleDescriptor::GetDefaultParagraphStyle(paragraph);
    EXPECT_EQ(paragraph.GetParagraphStyleId(), String(L"p"));
    EXPECT_EQ(paragraph.GetFontSize(), 22);
    EXPECT_EQ(paragraph.GetFont(), String(L"Calibri"));
    EXPECT_TRUE(paragraph.fontColorSetted());
    EXPECT_FALSE(paragraph.underlineSetted());

    StyleDescriptor title;
    title.SetHidden(true);  // cleared away by the default
    StyleDescriptor::GetDefaultTitleTextStyle(title);
    EXPECT_EQ(title.GetFontSize(), 38);
    EXPECT_TRUE(title.GetBold());
    EXPECT_EQ(title.GetHighlight(), 0xFF000000u);
    EXPECT_EQ(title.GetParagraphStyleId(), String(L"PageTitle"));
    EXPECT_FALSE(title.hiddenSetted());

    StyleDescriptor date;
    StyleDescriptor::GetDefaultTitleDateStyle(date);
    EXPECT_EQ(date.GetFontSize(), 20);
    EXPECT_EQ(date.GetFontColor(), 0x00626262u);
    EXPECT_EQ(date.GetParagraphStyleId(), String(L"PageDateTime"));
}

TEST(StyleDescriptor, TitleDateSizeDoesNotWrapBelowTwo) {
    if (LocalizationAndSettingsManager::IsSealed()) GTEST_SKIP() << "settings sealed in this process";
    const LocalizationAndSettingsManager saved = LocalizationAndSettingsManager::Get();
    LocalizationAndSettingsManager tiny = saved;
    tiny.defaultFontSize = 1;
    ASSERT_TRUE(LocalizationAndSettingsManager::Apply(tiny));
    StyleDescriptor date;
    StyleDescriptor::GetDefaultTitleDateStyle(date);
    LocalizationAndSettingsManager::Apply(saved);
    EXPECT_EQ(date.GetFontSize(), 1);  // not 65535
}

TEST(StyleDescriptor, EmptyTextRunStyleSetsExactlyItsNineFields) {
    StyleDescriptor style;
    style.SetBold(true);
    StyleDescriptor::GetEmptyTextRunStyle(style);
    EXPECT_TRUE(style.GetBold());
    EXPECT_FALSE(style.boldSetted());
    EXPECT_EQ(style.GetSetMask(), (uint64_t{0x3F} << 17) | (uint64_t{0x7} << 35));
    EXPECT_EQ(style.GetLanguageID(), 1033u);
    // Only the language differed from what was held.
    EXPECT_EQ(style.GetChangedMask(), uint64_t{1} << 18);

    EXPECT_TRUE(StyleDescriptorFieldSetted(style.GetSetMask(), (uint64_t{1} << 17) | (uint64_t{1} << 18)));
    EXPECT_FALSE(StyleDescriptorFieldSetted(style.GetSetMask(), (uint64_t{1} << 0) | (uint64_t{1} << 18)));
}
