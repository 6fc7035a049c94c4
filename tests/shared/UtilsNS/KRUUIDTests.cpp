#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shared/UtilsNS/KRUUID.h"
#include "shared/utils/UUID.h"

using Korvanth::UUID;
using Korvanth::UUIDex;

TEST(KRUUIDBridge, KeepsTheEngineHeldBytesUnchanged) {
    const UUID guid = UUID::Parse("00112233-4455-6677-8899-aabbccddeeff");
    const KRUUID::Bytes stored = {0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99, 0x88,
                                  0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00};
    EXPECT_EQ(KRUUID(guid).bytes(), stored);
    EXPECT_EQ(KRUUID(stored).bytes(), stored);
    EXPECT_EQ(KRUUID(UUID()).bytes(), KRUUID::Bytes{});
}

TEST(KRUUIDBridge, ExtendedIdentifierKeepsGuidAndIndex) {
    const UUIDex ex(UUID::Create(), 4294967295u);
    const KRUUIDex fromEngine(ex);
    EXPECT_EQ(fromEngine.bytes(), ex.ID().heldBytes());
    EXPECT_EQ(fromEngine.index(), 4294967295u);

    const auto made = KRUUIDex::newWithUUIDAndIndex(KRUUID(ex.ID()), 7);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->bytes(), ex.ID().heldBytes());
    EXPECT_EQ(made->index(), 7u);
    // Made from an extended identifier, only its GUID bytes are taken.
    EXPECT_EQ(KRUUIDex(fromEngine, 2).index(), 2u);
    const KRUUID& base = *made;
    EXPECT_EQ(base.bytes(), ex.ID().heldBytes());
}

#include <unordered_set>

#include "shared/UtilsNS/KRException.h"

TEST(KRUUIDText, ParsesLenientlyExactly32Digits) {
    const std::string expected = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
    for (const char* text : {"{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9",
                             "0A1B2C3D4E5F60718293A4B5C6D7E8F9", " 0a1b2c3d 4e5f:6071 8293 a4b5c6d7e8f9 "})
        EXPECT_EQ(KRUUID::newWithString(text).osgstring(), expected) << text;

    const std::string zero = "00000000-0000-0000-0000-000000000000";
    EXPECT_EQ(KRUUID::Empty().osgstring(), zero);
    for (const char* text :
         {"", "0A1B2C3D4E5F60718293A4B5C6D7E8F", "0A1B2C3D4E5F60718293A4B5C6D7E8F90", "not a guid"})
        EXPECT_EQ(KRUUID::newWithString(text), KRUUID::Empty()) << text;
}

TEST(KRUUIDBytes, ThreeOrdersOfOneValue) {
    const uint8_t wire[] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                            0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    const KRUUID id = KRUUID::fromData(wire, sizeof wire);
    EXPECT_EQ(id.osgstring(), "00112233-4455-6677-8899-AABBCCDDEEFF");
    const KRUUID::Bytes text = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    EXPECT_EQ(id.osguid(), text);
    EXPECT_EQ(KRUUID::fromUUIDBytes(text), id);
    EXPECT_EQ(id.bytes()[0], 0xFF);
    EXPECT_EQ(std::memcmp(id.wireBytes().data(), wire, 16), 0);

    // Longer data: its first 16 bytes. Shorter data is refused, never read past.
    std::vector<uint8_t> longer(wire, wire + 16);
    longer.push_back(0x42);
    EXPECT_EQ(KRUUID::fromData(longer.data(), longer.size()), id);
    EXPECT_THROW(KRUUID::fromData(wire, 15), KRException);
    EXPECT_THROW(KRUUID::fromData(nullptr, 16), KRException);
}

TEST(KRUUIDBridge, EngineRoundTrip) {
    const KRUUID id = KRUUID::newWithString("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    const UUID engine = id.copyXX();
    EXPECT_EQ(engine.toString(Korvanth::String(L"D")).toUTF8(), "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    EXPECT_EQ(KRUUID(engine), id);

    const KRUUIDex ex(id, 4294967295u);
    const UUIDex engineEx = ex.copyXX();
    EXPECT_EQ(engineEx.N(), 4294967295u);
    EXPECT_EQ(KRUUIDex(engineEx), ex);

    const KRUUID random, other;
    EXPECT_FALSE(random.isZero());
    EXPECT_NE(random, other);
    EXPECT_EQ(KRUUIDex().index(), 1u);
}

TEST(KRUUIDex, TextRoundTripKeepsTheWholeIndex) {
    const KRUUID id = KRUUID::newWithString("00112233-4455-6677-8899-AABBCCDDEEFF");
    const struct {
        std::string suffix;
        uint32_t index;
    } cases[] = {
        {"1", 1},
        {"4294967295", 4294967295u},
        {"2147483648", 2147483648u},
        {"-1", 4294967295u},
        {" +7xyz", 7},
        {"", 0},
        {"abc", 0},
        {"99999999999", 4294967295u},
        {"-99999999999", 2147483648u},
    };
    for (const auto& c : cases) {
        const KRUUIDex parsed = KRUUIDex::newWithString(id.osgstring() + ", " + c.suffix);
        EXPECT_EQ(parsed.index(), c.index) << c.suffix;
        EXPECT_TRUE(parsed.sameGuid(id));
    }
    const KRUUIDex max(id, 4294967295u);
    EXPECT_EQ(max.toString(), "00112233-4455-6677-8899-AABBCCDDEEFF, 4294967295");
    EXPECT_EQ(KRUUIDex::newWithString(max.toString()), max);
    EXPECT_EQ(KRUUIDex(id, 1).toString(), id.osgstring() + ", 1");
    // No separator: the empty extended identifier.
    EXPECT_EQ(KRUUIDex::newWithString(id.osgstring()), KRUUIDex::Empty());
    EXPECT_EQ(KRUUIDex::Empty().index(), 0u);
    EXPECT_TRUE(KRUUIDex::Empty().isZero());
}

TEST(KRUUIDex, EqualityIsSymmetricAndCodingKeepsTheIndex) {
    const KRUUID id = KRUUID::newWithString("00112233-4455-6677-8899-AABBCCDDEEFF");
    const KRUUIDex one(id, 1), two(id, 2), oneAgain(id, 1);
    const KRUUID& asPlain = one;
    EXPECT_FALSE(id == asPlain);
    EXPECT_FALSE(asPlain == id);
    EXPECT_TRUE(id.sameGuid(one) && one.sameGuid(id));
    EXPECT_NE(one, two);
    EXPECT_EQ(one, oneAgain);
    EXPECT_EQ(id.hash(), one.hash());

    std::unordered_set<KRUUIDex> set{one, two, oneAgain};
    EXPECT_EQ(set.size(), 2u);

    // Archiving keeps the kind and the index; an older GUID-only text reads as index 0.
    EXPECT_EQ(KRUUIDex::decode(two.encode()), two);
    EXPECT_EQ(KRUUID::decode(id.encode()), id);
    EXPECT_EQ(KRUUIDex::decode(id.encode()), KRUUIDex(id, 0));

    // Copies keep their kind.
    const KRUUIDex copy = two;
    EXPECT_EQ(copy.index(), 2u);
    const KRUUID plainCopy = id;
    EXPECT_FALSE(plainCopy.extendedIndex());
}
