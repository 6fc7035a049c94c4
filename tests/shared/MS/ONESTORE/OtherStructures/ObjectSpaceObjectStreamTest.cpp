// The three ID streams of a property block: header flags, which streams are
// present, the readers that hand out identifiers, and damaged counts.

#include <gtest/gtest.h>

#include <stdexcept>

#include "PropertyTestSupport.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/OtherStructures/ObjectSpaceObjectStream.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace PropertyTest;

namespace {

const UUIDex kA = exid("11111111-2222-3333-4444-555555555555", 1);
const UUIDex kB = exid("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee", 2);
const UUIDex kC = exid("01234567-89ab-cdef-0123-456789abcdef", 3);

}  // namespace

TEST(ObjectSpaceObjectStream, WrittenFlagsFollowWhichListsAreEmpty) {
    struct Case {
        const char* name;
        std::vector<UUIDex> oids, osids, cids;
        Bytes written;  // with a fresh table, kA, kB, kC take indexes 0, 1, 2 in order of first use
    };
    const std::vector<Case> cases = {
        {"no object space or context IDs: only the OIDs stream",
         {kA},
         {},
         {},
         cat({u32(0x80000001), u32(0x00000001)})},
        {"context IDs without object space IDs",
         {kA},
         {},
         {kB},
         cat({u32(0x40000001), u32(0x00000001), u32(0x40000000), u32(0x00000001), u32(0x00000102)})},
        {"object space IDs only",
         {},
         {kA, kC},
         {},
         cat({u32(0), u32(0x00000002), u32(0x00000001), u32(0x00000103)})},
        {"all three",
         {kA},
         {kB},
         {kC},
         cat({u32(0x00000001), u32(0x00000001), u32(0x40000001), u32(0x00000102), u32(0x00000001),
              u32(0x00000203)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = std::make_shared<GlobalIdentificationTable>();
        MSUTILS::MemoryStream out;
        object_space_object_write_ids(out, table, c.oids, c.osids, c.cids);
        const Bytes written = contents(out);
        EXPECT_EQ(written, c.written);

        auto in = reading(written);
        ObjectSpaceObjectStream oids, osids, cids;
        object_space_object_read_ids(in, table, oids, osids, cids);
        EXPECT_EQ(in.Position(), static_cast<long long>(written.size()));
        EXPECT_EQ(object_space_object_stream_get_ids(oids), c.oids);
        EXPECT_EQ(object_space_object_stream_get_ids(osids), c.osids);
        EXPECT_EQ(object_space_object_stream_get_ids(cids), c.cids);

        auto src = reading(cat({written, u32(0xFFFFFFFF)}));
        MSUTILS::MemoryStream dst;
        EXPECT_EQ(object_space_object_copy_ids(src, dst), written.size());
        EXPECT_EQ(contents(dst), written);
    }
}

TEST(ObjectSpaceObjectStream, CountWrittenIsTheBodySize) {
    ObjectSpaceObjectStream stream;
    stream.GetHeaderMutable().Count = 9;
    stream.GetHeaderMutable().OsidStreamNotPresent = false;
    stream.Add(std::make_shared<GlobalIdentificationTable>(), kA);
    MSUTILS::MemoryStream out;
    stream.Write(out);
    EXPECT_EQ(contents(out), cat({u32(1), u32(0x00000001)}));
}

TEST(ObjectSpaceObjectStreamReader, HandsOutIdentifiersInOrderThenEmpty) {
    auto table = std::make_shared<GlobalIdentificationTable>();
    ObjectSpaceObjectStream stream;
    stream.Add(table, std::vector<UUIDex>{kA, kB});
    ObjectSpaceObjectStreamReader1 r1(stream, table);
    const std::vector<UUIDex> ids{kA, kB};
    ObjectSpaceObjectStreamReader2 r2(ids);
    for (ObjectSpaceObjectStreamReader* r : {static_cast<ObjectSpaceObjectStreamReader*>(&r1),
                                             static_cast<ObjectSpaceObjectStreamReader*>(&r2)}) {
        EXPECT_EQ(r->GetCount(), 2u);
        EXPECT_EQ(r->ReadNext().GetExtendedGuid(), kA);
        EXPECT_EQ(r->ReadNext().GetExtendedGuid(), kB);
        EXPECT_EQ(r->GetCurrent(), 2u);
        EXPECT_TRUE(r->ReadNext().IsEmpty());
    }
    const std::vector<UUIDex> none;
    ObjectSpaceObjectStreamReader2 empty(none);
    EXPECT_EQ(empty.GetCount(), 0u);
    EXPECT_TRUE(empty.ReadNext().IsEmpty());
}

// Properties take their identifiers as extended GUIDs straight from the
// reader; what they get must be what the reader's CompactIDs give, counters
// past 16 bits included, and nothing once the stream is used up.
TEST(ObjectSpaceObjectStream, ReadersHandOutTheGuidsTheirCompactIDsGive) {
    auto table = std::make_shared<GlobalIdentificationTable>();
    ObjectSpaceObjectStream stream;
    stream.Add(table, std::vector<UUIDex>{kA, kB});
    const std::vector<UUIDex> ids{kA, UUIDex(kB.ID(), 0x12345), UUIDex(kA.ID(), 0xFFFF)};
    const std::vector<UUIDex> same(ids);
    ObjectSpaceObjectStreamReader2 direct(ids), viaCompact(same);
    for (size_t i = 0; i < ids.size(); ++i) {
        UUIDex got;
        ASSERT_TRUE(direct.ReadNextExtendedGuid(got));
        EXPECT_EQ(got, viaCompact.ReadNext().GetExtendedGuid()) << i;
    }
    UUIDex untouched = kC;
    EXPECT_FALSE(direct.ReadNextExtendedGuid(untouched));
    EXPECT_EQ(untouched, kC);

    ObjectSpaceObjectStreamReader1 fromStream(stream, table);
    UUIDex first, second, third = kC;
    ASSERT_TRUE(fromStream.ReadNextExtendedGuid(first));
    ASSERT_TRUE(fromStream.ReadNextExtendedGuid(second));
    EXPECT_EQ(first, kA);
    EXPECT_EQ(second, kB);
    EXPECT_FALSE(fromStream.ReadNextExtendedGuid(third));
    EXPECT_EQ(third, kC);
}

TEST(ObjectSpaceObjectStream, DamagedStreamsAreRefused) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"no header", {0x01, 0x00}},
        {"count past the end", cat({u32(0x80FFFFFF), u32(0x101)})},
        {"OSIDs stream announced but missing", cat({u32(0x00000000)})},
        {"ContextIDs stream announced but missing", cat({u32(0x00000000), u32(0x40000000)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto in = reading(c.bytes);
        ObjectSpaceObjectStream oids, osids, cids;
        EXPECT_THROW(object_space_object_read_ids(in, std::make_shared<GlobalIdentificationTableStub>(), oids,
                                                  osids, cids),
                     std::runtime_error);
        auto skip = reading(c.bytes);
        EXPECT_THROW(object_space_object_skip_ids(skip), std::runtime_error);
    }
}
