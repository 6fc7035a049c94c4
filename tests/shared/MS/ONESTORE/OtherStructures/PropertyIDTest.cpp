// Properties and property sets: every property type read and written back
// byte for byte, identifiers taken from the ID streams in property order,
// broken references and lengths repaired, and damaged data refused.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "PropertyTestSupport.h"
#include "TestSupport.h"
#include "shared/MS/ONESTORE/OtherStructures/ObjectSpaceObjectStream.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"
#include "shared/MS/utils/FileStream.h"
#include "shared/utils/DateTime.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace PropertyTest;

namespace {

const UUIDex kA = exid("11111111-2222-3333-4444-555555555555", 1);
const UUIDex kB = exid("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee", 7);
const UUIDex kC = exid("01234567-89ab-cdef-0123-456789abcdef", 3);

// Reads a property set from bytes with identifier readers over the lists.
struct ReadResult {
    PropertySet set;
    long long position = 0;
};

ReadResult readSet(const Bytes& bytes, const std::vector<UUIDex>& oids = {},
                   const std::vector<UUIDex>& osids = {}, const std::vector<UUIDex>& cids = {}) {
    auto stream = reading(bytes);
    ObjectSpaceObjectStreamReader2 o(oids), os(osids), c(cids);
    ReadResult r;
    r.set.Read(stream, o, os, c);
    r.position = stream.Position();
    return r;
}

Bytes writeSet(const PropertySet& set) {
    MSUTILS::MemoryStream out;
    set.Write(out);
    return contents(out);
}

const PropertyID& only(const PropertySet& set) {
    return set.GetProperties().front();
}

struct TypeCase {
    const char* name;
    Bytes set;  // a stored property set holding the property under test
    std::vector<UUIDex> oids, osids, cids;
    std::function<void(const PropertyID&)> check;
};

Bytes single(uint32_t w, const Bytes& data) {
    return cat({u16(1), u32(w), data});
}

std::vector<TypeCase> typeCases() {
    const uint32_t nestedFour = word(0x5, 0x1C01);
    const Bytes innerA = cat({u16(1), u32(nestedFour), u32(0xDEADBEEF)});
    const Bytes innerB = cat({u16(1), u32(word(0x8, 0x1C02))});
    return {
        {"NoData",
         single(word(0x1, 0x10), {}),
         {},
         {},
         {},
         [](const PropertyID& p) {
             EXPECT_EQ(p.GetType(), 0x1u);
             EXPECT_FALSE(p.GetBoolValue());
         }},
        {"Bool",
         single(word(0x2, 0x1C02, true), {}),
         {},
         {},
         {},
         [](const PropertyID& p) {
             EXPECT_EQ(p.GetValue(), 0x08001C02u);
             EXPECT_TRUE(p.GetBoolValue());
         }},
        {"OneByteOfData",
         single(word(0x3, 0x1C03), u8(0xAB)),
         {},
         {},
         {},
         [](const PropertyID& p) { EXPECT_EQ(p.GetAsByte(), 0xAB); }},
        {"TwoBytesOfData",
         single(word(0x4, 0x1C04), u16(0x1234)),
         {},
         {},
         {},
         [](const PropertyID& p) { EXPECT_EQ(p.GetAsUInt16(), 0x1234); }},
        {"FourBytesOfData",
         single(word(0x5, 0x1C01), u32(0x01020304)),
         {},
         {},
         {},
         [](const PropertyID& p) {
             EXPECT_EQ(p.GetValue(), 0x14001C01u);
             EXPECT_EQ(p.GetAsUInt32(), 0x01020304u);
         }},
        {"EightBytesOfData",
         single(word(0x6, 0x1C05), seq(8)),
         {},
         {},
         {},
         [](const PropertyID& p) {
             std::vector<unsigned char> out;
             p.GetBytesFromPropData(8, out);
             EXPECT_EQ(out, seq(8));
         }},
        {"FourBytesOfLengthFollowedByData",
         single(word(0x7, 0x1C06), cat({u32(3), seq(3)})),
         {},
         {},
         {},
         [](const PropertyID& p) {
             auto data = p.GetAsDataContainer();
             ASSERT_TRUE(data);
             EXPECT_EQ(data->GetCB(), 3u);
             EXPECT_EQ(data->GetData(), seq(3));
         }},
        {"ObjectID",
         single(word(0x8, 0x1C07), {}),
         {kA},
         {},
         {},
         [](const PropertyID& p) { EXPECT_EQ(p.GetAsExtendedGuid(), kA); }},
        {"ArrayOfObjectIDs",
         single(word(0x9, 0x1C08), u32(2)),
         {kA, kB},
         {},
         {},
         [](const PropertyID& p) {
             ASSERT_TRUE(p.GetAsExtendedGuidsList());
             EXPECT_EQ(*p.GetAsExtendedGuidsList(), (std::vector<UUIDex>{kA, kB}));
         }},
        {"ObjectSpaceID",
         single(word(0xA, 0x1C09), {}),
         {},
         {kB},
         {},
         [](const PropertyID& p) { EXPECT_EQ(p.GetAsExtendedGuid(), kB); }},
        {"ArrayOfObjectSpaceIDs",
         single(word(0xB, 0x1C0A), u32(1)),
         {},
         {kC},
         {},
         [](const PropertyID& p) { EXPECT_EQ(p.GetAsFirstIDInList(), kC); }},
        {"ContextID",
         single(word(0xC, 0x1C0B), {}),
         {},
         {},
         {kC},
         [](const PropertyID& p) { EXPECT_EQ(p.GetAsExtendedGuid(), kC); }},
        {"ArrayOfContextIDs",
         single(word(0xD, 0x1C0C), u32(2)),
         {},
         {},
         {kB, kC},
         [](const PropertyID& p) {
             EXPECT_EQ(*p.GetAsExtendedGuidsList(), (std::vector<UUIDex>{kB, kC}));
         }},
        {"ArrayOfPropertyValues",
         single(word(0x10, 0x1C0D), cat({u32(2), u32(word(0x11, 0x1C0E)), innerA, innerB})),
         {kA},
         {},
         {},
         [](const PropertyID& p) {
             const PrtArrayOfPropertyValues* array = p.GetAsPropSetContainer();
             ASSERT_TRUE(array);
             ASSERT_EQ(array->GetProperties().size(), 2u);
             const PropertySet* first = array->GetProperties().front().GetAsPropertySet();
             const PropertySet* second = array->GetProperties().back().GetAsPropertySet();
             ASSERT_TRUE(first && second);
             EXPECT_EQ(first->GetProperties().front().GetAsUInt32(), 0xDEADBEEFu);
             EXPECT_EQ(second->GetProperties().front().GetAsExtendedGuid(), kA);
         }},
        {"PropertySet",
         single(word(0x11, 0x1C0F), cat({u16(2), u32(word(0x9, 0x1C10)), u32(nestedFour), u32(1), u32(42)})),
         {kB},
         {},
         {},
         [](const PropertyID& p) {
             const PropertySet* inner = p.GetAsPropertySet();
             ASSERT_TRUE(inner);
             EXPECT_EQ(inner->GetProperties().front().GetAsFirstIDInList(), kB);
             EXPECT_EQ(inner->GetProperties().back().GetAsUInt32(), 42u);
         }},
    };
}

}  // namespace

TEST(PropertyID, HeaderWordHoldsIdTypeAndBool) {
    struct Case {
        Bytes bytes;
        uint32_t type, value;
        bool boolValue;
    };
    for (const Case& c : {Case{{0x02, 0x1C, 0x00, 0x88}, 0x2, 0x08001C02, true},
                          Case{{0x01, 0x1C, 0x00, 0x14}, 0x5, 0x14001C01, false}}) {
        auto stream = reading(c.bytes);
        PropertyID p(stream);
        EXPECT_EQ(p.GetType(), c.type);
        EXPECT_EQ(p.GetValue(), c.value);
        EXPECT_EQ(p.GetBoolValue(), c.boolValue);
        MSUTILS::MemoryStream out;
        p.WriteHeader(out);
        EXPECT_EQ(contents(out), c.bytes);
    }
    // From a number the bool bit is not taken; SetValue keeps the bool.
    PropertyID fromNumber(0x88001C02);
    EXPECT_EQ(fromNumber.GetValue(), 0x08001C02u);
    EXPECT_FALSE(fromNumber.GetBoolValue());
    fromNumber.SetBoolValue(true);
    fromNumber.SetValue(0x14001C01);
    EXPECT_EQ(fromNumber.GetType(), 0x5u);
    EXPECT_TRUE(fromNumber.GetBoolValue());
    EXPECT_EQ(fromNumber.getHEXProprtyValue(), "14001c01");
    EXPECT_EQ(PropertyID(0x1C001C12).GetPropertyTypeName(), "RgOutlineIndentDistance");
}

TEST(PropertySet, EveryTypeReadsSizesAndWritesBackByteForByte) {
    for (const TypeCase& c : typeCases()) {
        SCOPED_TRACE(c.name);
        ReadResult r = readSet(c.set, c.oids, c.osids, c.cids);
        ASSERT_EQ(r.set.GetProperties().size(), 1u);
        c.check(only(r.set));
        EXPECT_EQ(r.position, static_cast<long long>(c.set.size()));
        EXPECT_EQ(writeSet(r.set), c.set);

        auto sizing = reading(c.set);
        EXPECT_EQ(PropertySet().ReadSize(sizing), c.set.size());
        EXPECT_EQ(sizing.Position(), static_cast<long long>(c.set.size()));

        // Writing the identifiers back gives the lists the set was read with.
        std::vector<UUIDex> oids, osids, cids;
        property_id_list_get_ids(r.set.GetProperties(), oids, osids, cids);
        EXPECT_EQ(oids, c.oids);
        EXPECT_EQ(osids, c.osids);
        EXPECT_EQ(cids, c.cids);
    }
}

TEST(PropertySet, IdentifiersAreTakenInPropertyOrderDepthFirst) {
    // ObjectID, a nested set holding an ObjectID, then an array of two.
    const Bytes bytes = cat({u16(3), u32(word(0x8, 1)), u32(word(0x11, 2)), u32(word(0x9, 3)),
                             cat({u16(1), u32(word(0x8, 4))}), u32(2)});
    ReadResult r = readSet(bytes, {kA, kB, kC, kA});
    auto it = r.set.GetProperties().begin();
    EXPECT_EQ((*it++).GetAsExtendedGuid(), kA);
    EXPECT_EQ((*it++).GetAsPropertySet()->GetProperties().front().GetAsExtendedGuid(), kB);
    EXPECT_EQ(*(*it).GetAsExtendedGuidsList(), (std::vector<UUIDex>{kC, kA}));

    std::vector<UUIDex> oids, osids, cids;
    property_id_list_get_ids(r.set.GetProperties(), oids, osids, cids);
    EXPECT_EQ(oids, (std::vector<UUIDex>{kA, kB, kC, kA}));
}

TEST(PropertySet, FourBytesFollowedByNoDataIsFourteenBytes) {
    const Bytes bytes = cat({u16(2), u32(word(0x5, 1)), u32(word(0x1, 2)), u32(7)});
    ReadResult r = readSet(bytes);
    EXPECT_EQ(r.set.GetProperties().back().GetType(), 0x1u);
    EXPECT_EQ(bytes.size(), 14u);
    EXPECT_EQ(r.position, 14);
}

TEST(PropertySet, UnknownTypeEndsReadingAndSizing) {
    // FourBytes, an unknown type 0xE, then FourBytes whose data is never reached.
    const Bytes bytes =
        cat({u16(3), u32(word(0x5, 1)), u32(word(0xE, 2)), u32(word(0x5, 3)), u32(9), u32(10)});
    ReadResult r = readSet(bytes);
    ASSERT_EQ(r.set.GetProperties().size(), 3u);
    EXPECT_EQ(r.set.GetProperties().front().GetAsUInt32(), 9u);
    EXPECT_EQ(r.set.GetProperties().back().GetValue(), word(0x5, 3));
    EXPECT_EQ(r.set.GetProperties().back().GetAsUInt32(), 0u);
    EXPECT_EQ(r.position, 2 + 12 + 4);

    auto sizing = reading(bytes);
    EXPECT_EQ(PropertySet().ReadSize(sizing), 2u + 12 + 4);
}

TEST(PropertySet, BrokenIdentifierReferencesAreRepairedAndLogged) {
    struct Case {
        const char* name;
        Bytes set;
        std::vector<UUIDex> oids, osids, cids;
        const char* log;  // expected entry, or null for none
        std::function<void(const PropertySet&)> check;
    };
    const std::vector<Case> cases = {
        {"array longer than the identifiers left",
         cat({u16(2), u32(word(0x8, 1)), u32(word(0x9, 2)), u32(5)}),
         {kA, kB, kC},
         {},
         {},
         "Broken PropertyType_ArrayOfObjectIDs. Incorrect count read from file.",
         [](const PropertySet& s) {
             EXPECT_EQ(*s.GetProperties().back().GetAsExtendedGuidsList(), (std::vector<UUIDex>{kB, kC}));
         }},
        {"context array without a ContextIDs stream",
         single(word(0xD, 1), u32(2)),
         {},
         {},
         {},
         "Broken PropertyType_ArrayOfContextIDs. Skipping this property.",
         [](const PropertySet& s) {
             EXPECT_TRUE(s.GetProperties().front().GetAsExtendedGuidsList()->empty());
         }},
        {"empty context array without a stream",
         single(word(0xD, 1), u32(0)),
         {},
         {},
         {},
         nullptr,
         [](const PropertySet& s) {
             EXPECT_TRUE(s.GetProperties().front().GetAsExtendedGuidsList()->empty());
         }},
        {"object space ID without an OSIDs stream",
         single(word(0xA, 1), {}),
         {},
         {},
         {},
         "Broken PropertyType_ObjectSpaceID. Skipping this property.",
         [](const PropertySet& s) {
             EXPECT_EQ(s.GetProperties().front().GetAsExtendedGuid(), UUIDex::Empty());
         }},
        {"object ID after the OIDs stream is used up",
         cat({u16(2), u32(word(0x8, 1)), u32(word(0x8, 2))}),
         {kA},
         {},
         {},
         nullptr,
         [](const PropertySet& s) {
             EXPECT_EQ(s.GetProperties().front().GetAsExtendedGuid(), kA);
             EXPECT_EQ(s.GetProperties().back().GetAsExtendedGuid(), UUIDex::Empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ReadResult r = readSet(c.set, c.oids, c.osids, c.cids);
        c.check(r.set);
        EXPECT_EQ(r.position, static_cast<long long>(c.set.size()));
        if (c.log) {
            EXPECT_EQ(log.count(c.log), 1u);
        } else {
            EXPECT_EQ(log.count("Broken"), 0u);
        }
    }
}

TEST(PropertySet, PropertyLeftWithoutReferenceKeepsLaterIdentifiersInPlace) {
    // The first ObjectID lost its reference (stream used up); written back it
    // takes an empty place, so the second keeps its own identifier.
    PropertyID lost(word(0x8, 1));
    PropertyID kept(word(0x8, 2));
    kept.SetAsExtendedGuid(kB);
    std::vector<UUIDex> oids, osids, cids;
    property_id_list_get_ids({lost, kept}, oids, osids, cids);
    ASSERT_EQ(oids.size(), 2u);
    EXPECT_EQ(oids[1], kB);
}

TEST(PrtFourBytesOfLengthFollowedByData, DataSizeRule) {
    struct Case {
        const char* name;
        uint32_t valueNumber;
        Bytes stored;     // cb and the bytes after it
        size_t dataSize;  // bytes taken as the value
        size_t consumed;  // bytes the reader moves over
        std::vector<const char*> logs;
    };
    const std::vector<Case> cases = {
        {"plain", 0x1C001C22, cat({u32(3), seq(3)}), 3, 7, {}},
        {"RgOutlineIndentDistance sized by its first byte",
         kRgOutlineIndentDistance,
         cat({u32(12), u8(3), seq(15)}),
         16,
         20,
         {"PrtFourBytesOfLengthFollowedByData CB1 != CB"}},
        {"TableColumnWidths", kTableColumnWidths, cat({u32(9), u8(2), seq(8)}), 9, 13, {}},
        {"TableColumnsLocked", kTableColumnsLocked, cat({u32(3), u8(9), seq(2)}), 3, 7, {}},
        {"length past the bound",
         0x1C001C22,
         cat({u32(0x40000001), seq(4)}),
         0,
         4,
         {"Coudn't read the property. prtFourBytesOfLengthFollowedByData.cb must be less than 0x40000000",
          "PrtFourBytesOfLengthFollowedByData CB1 != CB"}},
        {"computed property with a length past the bound",
         kRgOutlineIndentDistance,
         cat({u32(0x80000000), u8(1), seq(7)}),
         0,
         4,
         {"Coudn't read the property", "PrtFourBytesOfLengthFollowedByData CB1 != CB"}},
        {"UnknownProperty1 of 1000 bytes", kUnknownProperty1, cat({u32(1000), zeros(1000)}), 1000, 1004, {}},
        {"UnknownProperty1 of 1001 bytes",
         kUnknownProperty1,
         cat({u32(1001), zeros(1001)}),
         0,
         4,
         {"UnknownProperty1", "PrtFourBytesOfLengthFollowedByData CB1 != CB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        PrtFourBytesOfLengthFollowedByData value(c.valueNumber);
        auto stream = reading(c.stored);
        value.Read(stream);
        EXPECT_EQ(value.GetData().size(), c.dataSize);
        EXPECT_EQ(stream.Position(), static_cast<long long>(c.consumed));
        EXPECT_EQ(log.lines.size(), c.logs.size());
        for (const char* l : c.logs) EXPECT_EQ(log.count(l), 1u) << l;

        auto sizing = reading(c.stored);
        EXPECT_EQ(PrtFourBytesOfLengthFollowedByData(c.valueNumber).ReadSize(sizing), c.dataSize + 4);

        // The size rule alone leaves the stream after the length field.
        auto ruleOnly = reading(c.stored);
        uint32_t cb = 0;
        EXPECT_EQ(_read_data_size_only(ruleOnly, c.valueNumber, cb), c.dataSize);
        EXPECT_EQ(ruleOnly.Position(), 4);
    }
}

TEST(PrtFourBytesOfLengthFollowedByData, LengthAtTheBoundIsTakenAsIs) {
    // 0x40000000 is allowed: the reader then wants that many bytes, which a
    // short stream does not have.
    LogCapture log;
    auto stream = reading(cat({u32(0x40000000), seq(8)}));
    PrtFourBytesOfLengthFollowedByData value;
    EXPECT_THROW(value.Read(stream), std::runtime_error);
    EXPECT_EQ(log.count("Coudn't read"), 0u);
}

TEST(PrtFourBytesOfLengthFollowedByData, WriteComputesTheLength) {
    struct Case {
        const char* name;
        uint32_t valueNumber;
        Bytes data;
        Bytes written;
    };
    const std::vector<Case> cases = {
        {"plain length is the data size", 0x1C001C22, seq(3), cat({u32(3), seq(3)})},
        {"RgOutlineIndentDistance read with cb 12 writes cb 16", kRgOutlineIndentDistance,
         cat({u8(3), seq(15)}), cat({u32(16), u8(3), seq(15)})},
        {"TableColumnsLocked", kTableColumnsLocked, cat({u8(9), seq(2)}), cat({u32(3), u8(9), seq(2)})},
        // Data that disagrees with its first byte is fitted, so it reads back.
        {"short data is zero-filled", kTableColumnWidths, u8(1), cat({u32(5), u8(1), zeros(4)})},
        {"empty computed data is a zero count", kRgOutlineIndentDistance, {}, cat({u32(4), zeros(4)})},
        {"long data is cut", kTableColumnsLocked, cat({u8(1), seq(5)}), cat({u32(2), u8(1), seq(1)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrtFourBytesOfLengthFollowedByData value(c.valueNumber);
        value.SetData(c.data);
        MSUTILS::MemoryStream out;
        value.Write(out);
        const Bytes written = contents(out);
        EXPECT_EQ(written, c.written);
        PrtFourBytesOfLengthFollowedByData back(c.valueNumber);
        auto in = reading(written);
        back.Read(in);
        EXPECT_EQ(in.Position(), static_cast<long long>(written.size()));
    }
}

TEST(PropertyID, TypedSettersStoreTheBytesGettersRead) {
    struct Case {
        const char* name;
        uint32_t valueNumber;
        std::function<void(PropertyID&)> set;
        Bytes data;  // what WriteData writes
        std::function<void(const PropertyID&)> check;
    };
    const DateTime jan2 = DateTime::Min_1980_1_1().AddSeconds(86400, 0);
    const UUID guid = UUID::Parse("00112233-4455-6677-8899-aabbccddeeff");
    const Bytes guidStored = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                              0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    const std::vector<Case> cases = {
        {"unicode string", 0x1C001C22, [](PropertyID& p) { p.SetAsUnicodeString(L"ab"); },
         cat({u32(6), Bytes{0x61, 0, 0x62, 0, 0, 0}}),
         [](const PropertyID& p) { EXPECT_EQ(p.GetAsUnicodeString(), String(L"ab")); }},
        {"empty unicode string", 0x1C001C22, [](PropertyID& p) { p.SetAsUnicodeString(L""); },
         cat({u32(2), zeros(2)}), [](const PropertyID& p) { EXPECT_EQ(p.GetAsUnicodeString(), String()); }},
        {"ascii string", 0x1C001C40, [](PropertyID& p) { p.SetAsASCIIString(L"Hi"); },
         cat({u32(2), Bytes{'H', 'i'}}),
         [](const PropertyID& p) {
             EXPECT_EQ(p.GetAsASCIIString(), String(L"Hi"));
             EXPECT_EQ(p.getTextASCII(), String(L"Hi"));
         }},
        {"ascii of non-ASCII text drops the UTF-8 lead bytes", 0x1C001C40,
         [](PropertyID& p) { p.SetAsASCIIString(L"a\u00b0b"); }, cat({u32(3), Bytes{'a', 0xB0, 'b'}}),
         nullptr},
        {"time32", 0x14001D09, [&](PropertyID& p) { p.SetAsTime32(jan2); }, Bytes{0x80, 0x51, 0x01, 0x00},
         [&](const PropertyID& p) { EXPECT_TRUE(p.GetAsTime32() == jan2); }},
        {"filetime", 0x18001C65, [](PropertyID& p) { p.SetAsFileTime(DateTime::Min_1970_1_1()); },
         Bytes{0x00, 0x80, 0x3E, 0xD5, 0xDE, 0xB1, 0x9D, 0x01},
         [](const PropertyID& p) { EXPECT_TRUE(p.GetAsFileTime() == DateTime::Min_1970_1_1()); }},
        {"guid", 0x1C001C30, [&](PropertyID& p) { p.SetAsGuid(guid); }, cat({u32(16), guidStored}),
         [&](const PropertyID& p) { EXPECT_EQ(p.GetAsGuid(), guid); }},
        {"guid list", 0x1C001C30,
         [&](PropertyID& p) {
             p.SetAsGuidsList({guid, UUID()});
         },
         cat({u32(32), guidStored, zeros(16)}),
         [&](const PropertyID& p) {
             EXPECT_EQ(p.GetAsGuidsList(), (std::list<UUID>{guid, UUID()}));
         }},
        {"uint16", 0x10001C0B, [](PropertyID& p) { p.SetAsUInt16(0xBEEF); }, Bytes{0xEF, 0xBE},
         [](const PropertyID& p) { EXPECT_EQ(p.GetAsUInt16(), 0xBEEF); }},
        {"float", 0x14001C01, [](PropertyID& p) { p.SetAsFloat(1.5f); }, Bytes{0x00, 0x00, 0xC0, 0x3F},
         [](const PropertyID& p) { EXPECT_EQ(p.GetAsFloat(), 1.5f); }},
        {"byte", 0x0C001C03, [](PropertyID& p) { p.SetAsByte(7); }, Bytes{7},
         [](const PropertyID& p) { EXPECT_EQ(p.GetAsByte(), 7); }},
        {"first ID in list", 0x24001C1F, [](PropertyID& p) { p.SetAsFirstIDInList(kA); }, u32(1),
         [](const PropertyID& p) { EXPECT_EQ(p.GetAsFirstIDInList(), kA); }},
        {"extended guid list of two", 0x24001C1F,
         [](PropertyID& p) {
             const std::list<UUIDex> ids{kA, kB};
             p.SetAsExtendedGuidsList(&ids);
         },
         u32(2), [](const PropertyID& p) { EXPECT_EQ(p.GetAsFirstIDInList(), UUIDex()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyID p(c.valueNumber);
        c.set(p);
        MSUTILS::MemoryStream out;
        p.WriteData(out);
        EXPECT_EQ(contents(out), c.data);
        if (c.check) c.check(p);
    }
    EXPECT_EQ(PropertyID(0x1C001C22).getTextUnicode(), String());
    PropertyID maxTime(0x14001D09);
    maxTime.SetAsUInt32(0xFFFFFFFF);
    EXPECT_EQ(maxTime.GetAsTime32().SecondsFrom1970().seconds(),
              315532800LL + 0xFFFFFFFFLL);  // 2116-02-07 06:28:15
}

TEST(PropertyID, GettersOfAPropertyWithoutValueGiveZero) {
    PropertyID p(0x14001C01);
    EXPECT_EQ(p.GetAsUInt32(), 0u);
    EXPECT_EQ(p.GetAsFloat(), 0.0f);
    EXPECT_EQ(p.GetAsByte(), 0);
    EXPECT_EQ(p.GetAsGuid(), UUID::Empty());
    EXPECT_TRUE(p.GetAsGuidsList().empty());
    EXPECT_EQ(p.GetAsUnicodeString(), String());
    EXPECT_EQ(p.GetAsExtendedGuid(), UUIDex::Empty());
    EXPECT_EQ(p.GetAsExtendedGuidsList(), nullptr);
    EXPECT_EQ(p.GetAsPropertySet(), nullptr);
    EXPECT_EQ(p.GetAsPropSetContainer(), nullptr);
    EXPECT_EQ(p.GetAsDataContainer(), nullptr);
    // A value of another kind counts as none.
    p.SetAsByte(5);
    EXPECT_EQ(p.GetAsUInt32(), 0u);
}

TEST(PropertyID, ValuelessCompoundPropertiesStillWriteReadableData) {
    struct Case {
        uint32_t valueNumber;
        Bytes data;
    };
    for (const Case& c : {Case{word(0x7, 1), u32(0)}, Case{word(0x9, 2), u32(0)}, Case{word(0x10, 3), u32(0)},
                          Case{word(0x11, 4), u16(0)}, Case{word(0x6, 5), zeros(8)}}) {
        SCOPED_TRACE(c.valueNumber);
        const PropertyID p(c.valueNumber);
        const Bytes written = serialize(PropertyList{p});
        EXPECT_EQ(written, cat({u16(1), u32(c.valueNumber), c.data}));
        EXPECT_NO_THROW(readSet(written));
    }
}

TEST(PropertyID, CopiesShareTheValueAndKeepTheArray) {
    const Bytes bytes =
        single(word(0x10, 1), cat({u32(1), u32(word(0x11, 2)), cat({u16(1), u32(word(0x5, 3)), u32(4)})}));
    ReadResult r = readSet(bytes);
    const PropertyID& original = only(r.set);
    PropertyID copy(original);
    ASSERT_TRUE(copy.GetAsPropSetContainer());
    EXPECT_NE(copy.GetAsPropSetContainer(), original.GetAsPropSetContainer());
    EXPECT_TRUE(*copy.GetAsPropSetContainer() == *original.GetAsPropSetContainer());
    EXPECT_EQ(serialize(PropertyList{copy}), bytes);

    PropertyID a(0x14001C01);
    a.SetAsUInt32(1);
    PropertyID b(a);
    EXPECT_TRUE(a == b);  // the very same value object
    PropertyID c(0x14001C01);
    c.SetAsUInt32(1);
    EXPECT_FALSE(a == c);  // equal content, another object
    b.DeleteData();
    EXPECT_EQ(a.GetAsUInt32(), 1u);
    // Assigned and moved properties keep sharing the value.
    PropertyID assigned(0x08001C04);
    assigned = a;
    EXPECT_TRUE(assigned == a);
    PropertyID moved(std::move(assigned));
    EXPECT_TRUE(moved == a);
}

TEST(PropertyList, FreeFunctions) {
    // p1 and p3 share the value number but hold values of their own, so the
    // comparisons below tell them apart.
    PropertyID p1(0x14001C02);
    p1.SetAsUInt32(1);
    const PropertyID p2(0x08001C04);
    PropertyID p3(0x14001C02);
    p3.SetAsUInt32(1);
    ASSERT_FALSE(p1 == p3);
    const PropertyList list{p1, p2, p3};
    const PropertyList sorted = sort(list);
    EXPECT_EQ(sorted, (PropertyList{p2, p1, p3}));
    EXPECT_EQ(property_id_find_first_with_value(list, 0x14001C02), &list[0]);
    EXPECT_EQ(property_id_find_first_with_value(list, 0x1), nullptr);
    EXPECT_EQ(serialize(PropertyList{}), (Bytes{0, 0}));
}

namespace {

// One property of each data-carrying type, the last one with data.
Bytes sampleSet() {
    const Bytes inner = cat({u16(1), u32(word(0x3, 9)), u8(1)});
    return cat({u16(9), u32(word(0x3, 1)), u32(word(0x4, 2)), u32(word(0x6, 3)), u32(word(0x7, 4)),
                u32(word(0x9, 5)), u32(word(0x10, 6)), u32(word(0x11, 7)), u32(word(0x7, 0x1C12)),
                u32(word(0x5, 8)),
                // data
                u8(1), u16(2), seq(8), cat({u32(2), seq(2)}), u32(1),
                cat({u32(1), u32(word(0x11, 10)), inner}), inner, cat({u32(4), u8(0), zeros(3)}), u32(5)});
}

}  // namespace

TEST(PropertySet, TruncationAtEveryOffsetIsRefused) {
    const Bytes bytes = sampleSet();
    ASSERT_NO_THROW(readSet(bytes, {kA}));
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_THROW(readSet(prefix, {kA}), std::runtime_error);
        auto sizing = reading(prefix);
        EXPECT_THROW(PropertySet().ReadSize(sizing), std::runtime_error);
    }
}

TEST(PropertySet, HostileCountsAndDepthsAreRefused) {
    struct Case {
        const char* name;
        Bytes set;
    };
    Bytes deep = u16(0);
    for (int i = 0; i < 40; ++i) deep = cat({u16(1), u32(word(0x11, 1)), deep});
    const std::vector<Case> cases = {
        {"more property words than bytes", cat({u16(0xFFFF), u32(word(0x1, 1))})},
        {"array of property sets longer than the data",
         single(word(0x10, 1), cat({u32(0xFFFFFFFF), u32(word(0x11, 2)), u16(0)}))},
        {"array of data-less values past the limit",
         single(word(0x10, 1), cat({u32(0x10000), u32(word(0x1, 2))}))},
        {"array of an unknown type past the limit",
         single(word(0x10, 1), cat({u32(0xFFFFFFFF), u32(word(0xE, 2))}))},
        {"length past the end", single(word(0x7, 1), cat({u32(0x3FFFFFFF), seq(4)}))},
        {"nesting past the limit", deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(readSet(c.set), std::runtime_error);
        auto sizing = reading(c.set);
        EXPECT_THROW(PropertySet().ReadSize(sizing), std::runtime_error);
    }
    // Arrays of data-less values up to the limit and moderate nesting read.
    EXPECT_NO_THROW(readSet(single(word(0x10, 1), cat({u32(0xFFFF), u32(word(0x2, 2, true))}))));
    Bytes nested = u16(0);
    for (int i = 0; i < 20; ++i) nested = cat({u16(1), u32(word(0x11, 1)), nested});
    EXPECT_NO_THROW(readSet(nested));
}

TEST(PropertySet, DamagedDataLeavesAFileStreamUsable) {
    TestSupport::TempDir dir;
    const Bytes bytes = cat({u32(0), single(word(0x7, 1), cat({u32(100), seq(4)}))});
    TestSupport::writeFile(dir / "set.bin", bytes);
    MSUTILS::FileStream stream(String((dir / "set.bin").wstring()), FileOpenModeRead);
    stream.Open();
    stream.Seek(4, SeekOriginBegin);
    const std::vector<UUIDex> none;
    ObjectSpaceObjectStreamReader2 o(none), os(none), c(none);
    PropertySet set;
    EXPECT_THROW(set.Read(stream, o, os, c), std::runtime_error);
    // The length was checked before reading, so the stream never ran off its end.
    EXPECT_EQ(stream.Seek(0, SeekOriginBegin), 0);
    EXPECT_EQ(stream.Length(), static_cast<long long>(bytes.size()));
}

TEST(PropertySet, DamagedBytesReadOrFailCleanlyAndSizeAsRead) {
    // Every byte of the sample set set to a few telling values: the set reads
    // or fails with std::runtime_error, and when it reads, sizing without
    // decoding moves over exactly the bytes reading took.
    const Bytes sample = sampleSet();
    for (size_t at = 0; at < sample.size(); ++at) {
        for (unsigned char value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            Bytes bytes = sample;
            bytes[at] = value;
            SCOPED_TRACE(testing::Message() << "byte " << at << " = " << int(value));
            ReadResult r;
            try {
                r = readSet(bytes, {kA, kB});
            } catch (const std::runtime_error&) {
                auto sizing = reading(bytes);
                EXPECT_THROW(PropertySet().ReadSize(sizing), std::runtime_error);
                continue;
            }
            auto sizing = reading(bytes);
            EXPECT_EQ(PropertySet().ReadSize(sizing), static_cast<uint32_t>(r.position));
        }
    }
}
