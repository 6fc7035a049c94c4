// List markers: the number-list format against fixed bytes, bullet and
// numbered modes, restart, style copying and applying a character style.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../support/TestNodes.h"
#include "../support/TestSpace.h"
#include "shared/MS/ONE/ComplexTypes/NumberListNode.h"
#include "shared/MS/ONE/Generated/LocalizationAndSettingsManager.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"

using namespace OMTest;
using Korvanth::MSONESTORE::PrtFourBytesOfLengthFollowedByData;

namespace {

using Bytes = std::vector<unsigned char>;

NumberListFormat readFormat(const Bytes& bytes, NumberListFormat start = NumberListFormat()) {
    PrtFourBytesOfLengthFollowedByData data(0x1C001C1A);
    data.SetData(bytes);
    data.SetCB(static_cast<uint32_t>(bytes.size()));
    start.Read(&data);
    return start;
}

NumberListFormat numbered(uint16_t style, const String& text) {
    NumberListFormat value;
    value.SetNumbered(true);
    value.SetNumberFormat(style);
    value.SetFormatString(text);
    return value;
}

struct ListFixture {
    Space s;
    TestNode* holder = s.own(TestNode::Read(testId(1)));

    JcidNumberListNode* make() {
        auto* node = new JcidNumberListNode();
        node->InitAsChild(holder);
        s.space.RegisterFormatObject(node);
        return node;
    }
};

Bytes storedFormat(JcidNumberListNode& node) {
    PropertyList written;
    node.GetProperties(written);
    auto p = MSONESTORE::property_id_find_first_with_value(written, 0x1C001C1A);
    return p ? p->GetAsDataContainer()->GetData() : Bytes{};
}

}  // namespace

TEST(NumberListFormat, ReadsAndWritesFixedBytes) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool numbered;
        uint16_t style;
        String text;
    };
    const std::vector<Case> cases{
        {"number followed by a dot", {0x03, 0x00, 0xFD, 0xFF, 0x00, 0x00, 0x2E, 0x00}, true, 0, String(L".")},
        {"bullet dot", {0x01, 0x00, 0x2E, 0x00}, false, 0, String(L".")},
        {"roman numbers with a parenthesis",
         {0x03, 0x00, 0xFD, 0xFF, 0x02, 0x01, 0x29, 0x00},
         true,
         0x0102,
         String(L")")},
        {"bullet glyph", {0x01, 0x00, 0xA7, 0x00}, false, 0, String(L"\u00A7")},
        {"number without text", {0x02, 0x00, 0xFD, 0xFF, 0x04, 0x00}, true, 4, String()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto value = readFormat(c.bytes);
        EXPECT_EQ(value.IsNumbered(), c.numbered);
        EXPECT_EQ(value.GetNumberFormat(), c.style);
        EXPECT_EQ(value.GetFormatString(), c.text);
        NumberListFormat built;
        built.SetNumbered(c.numbered);
        built.SetNumberFormat(c.style);
        built.SetFormatString(c.text);
        EXPECT_EQ(built.Write()->GetData(), c.bytes);
        EXPECT_EQ(built, value);
        EXPECT_EQ(value.Write()->GetValueNumber(), 0x1C001C1Au);
    }
}

TEST(NumberListFormat, MalformedValuesLeaveItUnchanged) {
    const auto start = numbered(3, String(L")"));
    // Count 2 asks for six bytes; four are there.
    EXPECT_EQ(readFormat({0x02, 0x00, 0x2E, 0x00}, start), start);
    // One unit that only announces a number: nothing past the value is read.
    EXPECT_EQ(readFormat({0x01, 0x00, 0xFD, 0xFF}, start), start);
    EXPECT_EQ(readFormat({0x05}, start), start);
    EXPECT_EQ(readFormat({}, start), start);
    // Count 0 empties the text and keeps the rest.
    const auto emptied = readFormat({0x00, 0x00}, start);
    EXPECT_TRUE(emptied.IsNumbered());
    EXPECT_EQ(emptied.GetNumberFormat(), 3);
    EXPECT_TRUE(emptied.GetFormatString().empty());
}

TEST(NumberListFormat, ComparesFieldsAndOrdersByStyle) {
    EXPECT_NE(numbered(1, String(L".")), numbered(2, String(L".")));
    EXPECT_NE(numbered(1, String(L".")), numbered(1, String(L")")));
    NumberListFormat bullet;
    bullet.SetFormatString(String(L"."));
    EXPECT_NE(bullet, numbered(0, String(L".")));
    EXPECT_LT(bullet, numbered(0, String(L".")));
    EXPECT_LT(numbered(1, String(L".")), numbered(3, String(L".")));
    EXPECT_FALSE(numbered(3, String(L".")) < numbered(3, String(L")")));
}

TEST(NumberListNode, NewNodeIsABulletWithTheDefaultFont) {
    ListFixture f;
    auto* node = f.make();
    const auto& settings = LocalizationAndSettingsManager::Get();
    EXPECT_EQ(node->GetListFont(), settings.defaultFontName);
    EXPECT_EQ(node->GetListFont(), String(L"Calibri"));
    EXPECT_EQ(node->GetFontSize(), 22);
    EXPECT_EQ(node->GetFontColor(), 0u);
    EXPECT_FALSE(node->GetNumberListFormat().IsNumbered());
    EXPECT_TRUE(node->GetNumberListFormat().GetFormatString().empty());
}

TEST(NumberListNode, SwitchingModes) {
    ListFixture f;
    auto* node = f.make();
    node->SetNumberedListMode();
    EXPECT_EQ(storedFormat(*node), (Bytes{0x03, 0x00, 0xFD, 0xFF, 0x00, 0x00, 0x2E, 0x00}));
    node->SetBulletListMode();
    EXPECT_EQ(storedFormat(*node), (Bytes{0x01, 0x00, 0x2E, 0x00}));

    node->SetNumberListFormat(numbered(3, String(L")")));
    node->AcceptChanges();
    node->SetNumberedListMode();
    EXPECT_EQ(node->GetNumberListFormat(), numbered(3, String(L")")));
    EXPECT_EQ(node->GetChangedMask(), 0u);
}

TEST(NumberListNode, RemovedRestartIsNotWritten) {
    ListFixture f;
    auto* node = f.make();
    node->SetListRestart(5);
    EXPECT_TRUE(node->IsListRestartSetted());
    node->RemoveListRestart();
    EXPECT_FALSE(node->IsListRestartSetted());
    EXPECT_EQ(node->GetListRestart(), 5u);
    PropertyList written;
    node->GetProperties(written);
    EXPECT_EQ(MSONESTORE::property_id_find_first_with_value(written, 0x14001CB7), nullptr);
}

TEST(NumberListNode, CopyStyleFromTakesOnlyWhatIsSet) {
    ListFixture f;
    auto* source = new JcidNumberListNode();  // not initialised: nothing set
    f.s.space.RegisterFormatObject(source);
    source->SetBold(true);
    source->SetFontSize(40);
    auto* target = f.make();
    target->AcceptChanges();
    const auto font = target->GetListFont();
    target->CopyStyleFrom(source);
    EXPECT_TRUE(target->GetBold());
    EXPECT_EQ(target->GetFontSize(), 40);
    EXPECT_EQ(target->GetListFont(), font);
    EXPECT_EQ(target->GetChangedMask(), 0x80u | 0x800u);
}

TEST(NumberListNode, StyleFontGoesToFontOnlyForNumbers) {
    ListFixture f;
    NumberListMarkerStyle style;
    style.font = String(L"Cambria");
    style.italic = true;

    auto* bullet = f.make();
    bullet->SetStyle(style);
    EXPECT_EQ(bullet->GetListFont(), String(L"Cambria"));
    EXPECT_FALSE(bullet->_notEmpty(0x400));
    EXPECT_TRUE(bullet->GetItalic());

    auto* number = f.make();
    number->SetNumberedListMode();
    number->SetStyle(style);
    EXPECT_EQ(number->GetListFont(), String(L"Cambria"));
    EXPECT_EQ(number->GetFont(), String(L"Cambria"));
}

TEST(NumberListNode, NewerByWholeSeconds) {
    ListFixture f;
    auto* a = f.make();
    auto* b = f.make();
    const auto t = DateTime::FromTime32(1000);
    a->SetLastModifiedTime(t.AddSeconds(1, 0));
    b->SetLastModifiedTime(t);
    EXPECT_EQ(a->newer(b), 1);
    EXPECT_EQ(b->newer(a), 0);
}
