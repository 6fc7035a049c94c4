#include <gtest/gtest.h>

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
