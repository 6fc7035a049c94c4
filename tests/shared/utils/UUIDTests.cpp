#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "shared/MS/utils/MemoryStream.h"
#include "shared/utils/UUID.h"

using Korvanth::Buffer;
using Korvanth::String;
using Korvanth::UUID;
using Korvanth::UUIDex;
using Korvanth::MSUTILS::MemoryStream;

namespace {

const char* const kD = "00112233-4455-6677-8899-aabbccddeeff";
const std::vector<unsigned char> kStored = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                            0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

UUID sample() {
    return UUID::Parse(kD);
}

// Upper-case hex digits; the "0x" prefixes of the X form stay as written.
std::string upperDigits(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::vector<unsigned char> bytesOf(MemoryStream& stream) {
    std::vector<unsigned char> out;
    stream.ToArray(out);
    return out;
}

}  // namespace

// ---- Text forms --------------------------------------------------------------

TEST(UUIDText, EachFormatWritesTheTemplateWithLowerCaseDigits) {
    struct Case {
        const wchar_t* format;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"B", L"{00112233-4455-6677-8899-aabbccddeeff}"},
        {L"D", L"00112233-4455-6677-8899-aabbccddeeff"},
        {L"", L"00112233-4455-6677-8899-aabbccddeeff"},
        {L"N", L"00112233445566778899aabbccddeeff"},
        {L"P", L"(00112233-4455-6677-8899-aabbccddeeff)"},
        {L"X", L"{0x00112233, 0x4455, 0x6677, {0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}}"},
        // Only the first character counts, and it is case-sensitive.
        {L"Braces", L"{00112233-4455-6677-8899-aabbccddeeff}"},
        {L"d", L""},
        {L"Z", L""},
        {L"b", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sample().toString(String(c.format)), String(c.expected))
            << "format '" << String(c.format).utf8() << "'";
}

TEST(UUIDText, EveryWrittenFormParsesBackInEitherCase) {
    const UUID guids[] = {sample(), UUID::Create(), UUID()};
    for (const UUID& g : guids) {
        for (const wchar_t* format : {L"B", L"D", L"N", L"P", L"X"}) {
            const std::string text = g.toString(String(format)).utf8();
            EXPECT_EQ(UUID::Parse(text), g) << text;
            EXPECT_EQ(UUID::Parse(upperDigits(text)), g) << upperDigits(text);
            EXPECT_EQ(UUID(String(g.toString(String(format)))), g) << text;
        }
    }
}

TEST(UUIDText, SeparatorsAreDroppedWherever) {
    const std::string accepted[] = {
        "00112233 4455 6677 8899 aabbccddeeff",
        "00112233,4455(6677)8899-aabbccddeeff",
        "{(00112233-4455-6677-8899-aabbccddeeff)}",
        "0011-2233-4455-6677-8899-aabb-ccdd-eeff",
        "  00112233-4455-6677-8899-AABBCCDDEEFF  ",
        // "0x" is dropped as a pair anywhere, even inside a digit run.
        "0x000x112233445566778899aabbccddeeff",
    };
    for (const auto& text : accepted) EXPECT_EQ(UUID::Parse(text), sample()) << text;
}

TEST(UUIDText, MalformedTextGivesTheZeroGuidAndLeavesTheValueAlone) {
    const std::string rejected[] = {
        "",
        "0011223344556677889aabbccddeeff",                                               // 31 digits
        "00112233445566778899aabbccddeeff0",                                             // 33 digits
        "0X00112233, 0x4455, 0x6677, {0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}",  // capital X stays
        "g0112233-4455-6677-8899-aabbccddeeff",
        "00112233-4455-6677-8899-aabbccddeeff\xc3\xa9",  // non-ASCII character
        "00112233_4455_6677_8899_aabbccddeeff",          // underscore is no separator
        "00112233-4455-6677-8899-aabbccddeeff\t",        // nor is a tab
        "0-x0112233-4455-6677-8899-aabbccddeeff",        // the pair must stand together
    };
    for (const auto& text : rejected) {
        EXPECT_EQ(UUID::Parse(text), UUID()) << text;
        UUID kept = sample();
        EXPECT_EQ(kept.parseFormattedString(text), -1) << text;
        EXPECT_EQ(kept, sample()) << text;
    }
    UUID target;
    EXPECT_EQ(target.parseFormattedString(kD), 0);
    EXPECT_EQ(target, sample());
}

TEST(UUIDText, WideTextWithCharactersBeyondAsciiFails) {
    EXPECT_EQ(UUID(String(L"00112233-4455-6677-8899-aabbccddeeff\u00e9")), UUID());
    EXPECT_EQ(UUID(String(L"00112233-4455-6677-8899-aabbccddeeff")), sample());
}

// ---- Stored form, value operations -------------------------------------------

TEST(UUIDStored, StoredFormSwapsTheFirstThreeGroups) {
    const Buffer stored = sample().toBuffer();
    ASSERT_EQ(stored.size(), 16u);
    EXPECT_EQ(stored.asVector(), kStored);
    EXPECT_EQ(UUID(Buffer(kStored)), sample());
}

TEST(UUIDStored, WrongLengthGivesTheZeroGuid) {
    for (size_t length : {0u, 15u, 17u, 20u}) EXPECT_EQ(UUID(Buffer(length, '\x5a')), UUID()) << length;
}

TEST(UUIDValue, HeldBytesAreTheTextBytesReversed) {
    const UUID::Bytes expected = {0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99, 0x88,
                                  0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00};
    EXPECT_EQ(sample().heldBytes(), expected);
}

TEST(UUIDValue, BoolIsTrueWhenAnyByteIsSet) {
    EXPECT_FALSE(static_cast<bool>(UUID()));
    EXPECT_FALSE(static_cast<bool>(UUID::Empty()));
    EXPECT_TRUE(static_cast<bool>(UUID::Parse("00000000-0000-0000-0000-000000000001")));
    EXPECT_TRUE(static_cast<bool>(UUID::Parse("80000000-0000-0000-0000-000000000000")));
    EXPECT_EQ(&UUID::Empty(), &UUID::Empty());
}

TEST(UUIDValue, OrderTakesTheLastTextByteAsMostSignificant) {
    const UUID low = UUID::Parse("ff000000-0000-0000-0000-000000000000");
    const UUID high = UUID::Parse("00000000-0000-0000-0000-000000000001");
    EXPECT_LT(low, high);
    EXPECT_GT(high, low);
    EXPECT_NE(low, high);
    // Bytes compare unsigned.
    EXPECT_LT(UUID::Parse("00000000-0000-0000-0000-00000000007f"),
              UUID::Parse("00000000-0000-0000-0000-000000000080"));

    std::map<UUID, int> byGuid;
    byGuid[high] = 2;
    byGuid[UUID()] = 0;
    byGuid[low] = 1;
    std::vector<int> order;
    for (const auto& [guid, value] : byGuid) order.push_back(value);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(UUIDValue, XorIsBytewise) {
    const UUID a = UUID::Parse("ffffffff-0000-ffff-0000-ffffffffffff");
    const UUID b = UUID::Parse("0f0f0f0f-f0f0-0000-1234-000000000001");
    EXPECT_EQ(a ^ b, UUID::Parse("f0f0f0f0-f0f0-ffff-1234-fffffffffffe"));
    EXPECT_EQ(a ^ a, UUID());
}

TEST(UUIDValue, HashAgreesWithEquality) {
    std::unordered_set<UUID> set{sample(), UUID::Parse(kD), UUID()};
    EXPECT_EQ(set.size(), 2u);
    std::unordered_set<UUIDex> exSet{UUIDex(sample(), 1), UUIDex(sample(), 1), UUIDex(sample(), 2)};
    EXPECT_EQ(exSet.size(), 2u);
}

TEST(UUIDCreate, IsRandomVersion4PlacedReversed) {
    std::set<UUID> seen;
    for (int i = 0; i < 64; ++i) {
        const UUID g = UUID::Create();
        const std::string d = g.toString(String(L"D")).utf8();
        ASSERT_EQ(d.size(), 36u);
        EXPECT_EQ(d[21], '4') << d;
        EXPECT_NE(std::string("89ab").find(d[16]), std::string::npos) << d;
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 64u);
}

// ---- UUIDex -----------------------------------------------------------------

TEST(UUIDexValue, ConstructionAndAccessors) {
    UUIDex x(sample(), 7);
    EXPECT_EQ(x.ID(), sample());
    EXPECT_EQ(x.Uuid(), sample());
    EXPECT_EQ(x.N(), 7u);
    x.SetN(9);
    x.SetUUID(UUID());
    EXPECT_EQ(x, UUIDex(UUID(), 9));
    x.SetID(sample());
    EXPECT_EQ(x, UUIDex(sample(), 9));
    EXPECT_EQ(UUIDex(), UUIDex::Empty());
}

TEST(UUIDexValue, IsNullNeedsZeroGuidAndZeroCounter) {
    EXPECT_TRUE(UUIDex::Empty().IsNULL());
    EXPECT_TRUE(UUIDex().IsNULL());
    EXPECT_FALSE(UUIDex(UUID(), 1).IsNULL());
    EXPECT_FALSE(UUIDex(sample(), 0).IsNULL());
}

TEST(UUIDexValue, OrderIsGuidThenCounter) {
    const UUID low = UUID::Parse("ff000000-0000-0000-0000-000000000000");
    const UUID high = UUID::Parse("00000000-0000-0000-0000-000000000001");
    EXPECT_LT(UUIDex(sample(), 1), UUIDex(sample(), 2147483648u));
    EXPECT_LT(UUIDex(sample(), 2147483647u), UUIDex(sample(), 4294967295u));
    EXPECT_LT(UUIDex(low, 4294967295u), UUIDex(high, 0));
    EXPECT_NE(UUIDex(sample(), 1), UUIDex(sample(), 2));
    EXPECT_FALSE(UUIDex(sample(), 3) < UUIDex(sample(), 3));
}

TEST(UUIDexValue, GenerateGivesANewGuidWithCounterOne) {
    const UUIDex a = UUIDex::Generate();
    const UUIDex b = UUIDex::GetNew();
    EXPECT_EQ(a.N(), 1u);
    EXPECT_EQ(b.N(), 1u);
    EXPECT_TRUE(static_cast<bool>(a.ID()));
    EXPECT_NE(a, b);
}

TEST(UUIDexValue, EncryptAsGuidXorsData1WithTheCounter) {
    struct Case {
        uint32_t n;
        const char* expected;
    };
    const Case cases[] = {
        {0, "00112233-4455-6677-8899-aabbccddeeff"},
        {1, "00112232-4455-6677-8899-aabbccddeeff"},
        {0x01020304, "01132137-4455-6677-8899-aabbccddeeff"},
        {0xffffffff, "ffeeddcc-4455-6677-8899-aabbccddeeff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UUIDex(sample(), c.n).EncryptAsGuid(), UUID::Parse(c.expected)) << c.n;
}

TEST(UUIDexValue, ExGuidXorCombinesBothParts) {
    const UUIDex a(UUID::Parse("ffffffff-ffff-ffff-ffff-ffffffffffff"), 0xF0F0F0F0);
    const UUIDex b(sample(), 0x0FF00001);
    EXPECT_EQ(UUIDex::ExGuidXOR(a, b),
              UUIDex(UUID::Parse("ffeeddcc-bbaa-9988-7766-554433221100"), 0xFF00F0F1));
    EXPECT_EQ(UUIDex::ExGuidXOR(b, b), UUIDex());
}

TEST(UUIDexText, TextFormIsUpperCaseGuidCommaCounter) {
    EXPECT_EQ(UUIDex(sample(), 7).toString(), String(L"00112233-4455-6677-8899-AABBCCDDEEFF, 7"));
    EXPECT_EQ(UUIDex(UUID(), 4294967295u).toString(),
              String(L"00000000-0000-0000-0000-000000000000, 4294967295"));
}

TEST(UUIDexText, ParsesTheTextFormAndItsVariants) {
    struct Case {
        const wchar_t* text;
        UUID guid;
        uint32_t n;
    };
    const Case cases[] = {
        {L"00112233-4455-6677-8899-AABBCCDDEEFF, 7", sample(), 7},
        {L"00112233-4455-6677-8899-aabbccddeeff,<7>", sample(), 7},
        {L"00112233-4455-6677-8899-aabbccddeeff,   \t7", sample(), 7},
        {L"object {x} 00112233445566778899aabbccddeeff, 12 and more", sample(), 12},
        {L"00112233-4455-6677-8899-aabbccddeeff, 007", sample(), 7},
        {L"zz, 5", UUID(), 5},  // a bad GUID part is the zero GUID, not an error
        {L"00112233-4455-6677-8899-aabbccddeeff, 2147483648", sample(), 2147483648u},
        {L"00112233-4455-6677-8899-aabbccddeeff, 4294967295", sample(), 4294967295u},
    };
    for (const auto& c : cases) {
        const UUIDex x{String(c.text)};
        EXPECT_EQ(x.ID(), c.guid) << String(c.text).utf8();
        EXPECT_EQ(x.N(), c.n) << String(c.text).utf8();
    }
}

TEST(UUIDexText, EveryCounterWrittenReadsBack) {
    for (uint32_t n : {0u, 1u, 2147483647u, 2147483648u, 4294967295u}) {
        const UUIDex x(UUID::Create(), n);
        EXPECT_EQ(UUIDex(x.toString()), x) << n;
    }
}

TEST(UUIDexText, MalformedTextThrows) {
    const wchar_t* rejected[] = {
        L"{00112233-4455-6677-8899-aabbccddeeff}, 7",  // the brace stands before the comma
        L"00112233-4455-6677-8899-aabbccddeeff 7",
        L"00112233-4455-6677-8899-aabbccddeeff, ",
        L"",
        L"00112233-4455-6677-8899-aabbccddeeff, 4294967296",
        L"00112233-4455-6677-8899-aabbccddeeff, 99999999999999999999999999",
    };
    for (const wchar_t* text : rejected) {
        try {
            UUIDex x{String(text)};
            ADD_FAILURE() << "accepted " << String(text).utf8();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Error while parsing Guidex string") << String(text).utf8();
        }
    }
}

// ---- UUIDex stream form ----------------------------------------------------

TEST(UUIDexStream, WritesStoredGuidThenCounterLittleEndian) {
    MemoryStream stream;
    UUIDex(sample(), 1).Write(stream);
    UUIDex(UUID(), 0x04030201).Write(stream);
    std::vector<unsigned char> expected = kStored;
    expected.insert(expected.end(), {0x01, 0x00, 0x00, 0x00});
    expected.insert(expected.end(), 16, 0x00);
    expected.insert(expected.end(), {0x01, 0x02, 0x03, 0x04});
    EXPECT_EQ(bytesOf(stream), expected);
}

TEST(UUIDexStream, ReadsWhatWasWritten) {
    MemoryStream stream;
    const UUIDex values[] = {UUIDex(sample(), 1), UUIDex::Generate(), UUIDex(UUID::Create(), 4294967295u)};
    for (const auto& v : values) v.Write(stream);
    stream.Seek(0, Korvanth::SeekOriginBegin);
    for (const auto& v : values) EXPECT_EQ(UUIDex(stream), v);
}

TEST(UUIDexStream, ShortStreamThrowsAndKeepsTheValue) {
    for (size_t length : {0u, 10u, 16u, 19u}) {
        std::vector<unsigned char> bytes = kStored;
        bytes.insert(bytes.end(), {0x01, 0x00, 0x00, 0x00});
        bytes.resize(length);
        MemoryStream stream(bytes, Korvanth::FileOpenModeRead);
        UUIDex target(sample(), 3);
        EXPECT_THROW(target.Read(stream), std::runtime_error) << length;
        EXPECT_EQ(target, UUIDex(sample(), 3)) << length;
    }
}
