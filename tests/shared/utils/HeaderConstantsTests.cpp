#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "shared/utils/HeaderConstants.h"

namespace HC = Korvanth::HeaderConstants;
using Korvanth::String;
using Korvanth::UUID;
using Korvanth::UUIDex;

TEST(HeaderConstants, Identifiers) {
    const UUID extracted = UUID::Parse("071d81e9-6ad8-4fe4-81a2-83156fe2477c");
    EXPECT_EQ(HC::ExtractedObjectSpaceId, UUIDex(extracted, 0));
    EXPECT_NE(HC::ExtractedObjectSpaceId, UUIDex(extracted, 1));
    EXPECT_EQ(HC::ReservedGuid.toString(String(L"D")), String(L"9488c49e-f007-4350-bf31-e8f74586eb88"));
}

TEST(HeaderConstants, EmptyTexts) {
    EXPECT_EQ(HC::EmptyWide, String());
    EXPECT_TRUE(HC::EmptyNarrow.empty());
    static_assert(std::is_same_v<decltype(HC::EmptyWide), const String>);
    static_assert(std::is_same_v<decltype(HC::EmptyNarrow), const std::string>);
}

TEST(HeaderConstants, TextsAreExactlyAsLookedUp) {
    // Values whose spelling is easy to "correct" by mistake.
    const std::pair<const std::string*, const char*> narrow[] = {
        {&HC::DeleteForward, "delete_Forward"},
        {&HC::DeleteWordForward, "delete_word_forward"},
        {&HC::MoveLeft, "move_left"},
        {&HC::MoveLeftAndModifySelection, "moveLeftAndModifySelection"},
        {&HC::PageMove, "Page::Move"},
        {&HC::TapToCreateText, "TAP_TO_CREATE_TEXT"},
        {&HC::ActionOpenWill, "ActionOpenWill"},
        {&HC::ActionQuicklook, "action_quicklook"},
        {&HC::Pan1Finger, "pan_1_finger"},
        {&HC::PastePlain, "pastePlain"},
    };
    for (const auto& [value, expected] : narrow) EXPECT_EQ(*value, expected);

    const std::pair<const String*, const wchar_t*> wide[] = {
        {&HC::KeyOidParent, L"KEY_OID_PARENT"},
        {&HC::DefaultFontName, L"Calibri"},
        {&HC::MenuImageBG, L"ImageBG"},
        {&HC::StylePageTitle, L"PageTitle"},
        {&HC::StyleP, L"p"},
    };
    for (const auto& [value, expected] : wide) EXPECT_EQ(*value, String(expected)) << value->utf8();

    EXPECT_EQ(HC::TypeDefault, Korvanth::Buffer("TYPE_DEFAULT"));
    EXPECT_EQ(HC::TypeDefault.size(), 12u);
}
