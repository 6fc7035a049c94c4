// Values read from a file share one block per property set: properties
// copied out of a set keep their values after the set is gone, nested sets
// are released with their holder, and values too long for the block's room
// are read whole all the same.

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "PropertyTestSupport.h"
#include "shared/MS/ONESTORE/OtherStructures/ObjectSpaceObjectStream.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace PropertyTest;

namespace {

constexpr uint32_t kText = 0x1C;    // FourBytesOfLengthFollowedByData, id 0x1C
constexpr uint32_t kOther = 0x1D;   // another of the same type
constexpr uint32_t kNested = 0x2A;  // PropertySet
constexpr uint32_t kIds = 0x3B;     // ArrayOfObjectIDs

const UUIDex kA = exid("11111111-2222-3333-4444-555555555555", 1);
const UUIDex kB = exid("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee", 7);

Bytes utf16(const char* text) {
    Bytes out;
    for (const char* c = text; *c; ++c) out.insert(out.end(), {static_cast<unsigned char>(*c), 0});
    out.insert(out.end(), {0, 0});
    return out;
}

// A set of: text "hello", 300 bytes of data, a nested set holding text "in",
// and an array of two object IDs.
Bytes storedSet() {
    const Bytes hello = utf16("hello");
    const Bytes inner = utf16("in");
    const Bytes nested = cat({u16(1), u32(word(PropertyType_FourBytesOfLengthFollowedByData, kText)),
                              u32(static_cast<uint32_t>(inner.size())), inner});
    return cat({u16(4), u32(word(PropertyType_FourBytesOfLengthFollowedByData, kText)),
                u32(word(PropertyType_FourBytesOfLengthFollowedByData, kOther)),
                u32(word(PropertyType_PropertySet, kNested)), u32(word(PropertyType_ArrayOfObjectIDs, kIds)),
                u32(static_cast<uint32_t>(hello.size())), hello, u32(300), seq(300), nested, u32(2)});
}

}  // namespace

TEST(PropertyValueLifetime, CopiesOutliveTheSetTheyWereReadWith) {
    const std::vector<UUIDex> oids{kA, kB};
    PropertyList kept;
    std::optional<PropertyID> nestedText;
    {
        auto stream = reading(storedSet());
        ObjectSpaceObjectStreamReader2 o(oids), os({}), c({});
        PropertySet set;
        set.Read(stream, o, os, c);
        kept = set.GetProperties();
        const PropertySet* nested = kept[2].GetAsPropertySet();
        ASSERT_NE(nested, nullptr);
        nestedText = nested->GetProperties().front();
        // The copies hold the very same values.
        EXPECT_EQ(kept, set.GetProperties());
    }
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[0].GetAsUnicodeString(), String(L"hello"));
    ASSERT_NE(kept[0].GetAsDataView(), nullptr);
    EXPECT_EQ(kept[0].GetAsDataView()->GetData(), utf16("hello"));
    EXPECT_EQ(kept[0].GetAsDataView()->GetCB(), 12u);
    // Longer than the room the set's block keeps for data.
    EXPECT_EQ(kept[1].GetAsDataView()->GetData(), seq(300));
    EXPECT_EQ(kept[1].GetAsDataContainer()->GetData(), seq(300));
    ASSERT_TRUE(nestedText);
    EXPECT_EQ(nestedText->GetAsUnicodeString(), String(L"in"));
    ASSERT_NE(kept[3].GetAsExtendedGuidsList(), nullptr);
    EXPECT_EQ(*kept[3].GetAsExtendedGuidsList(), oids);
    // Written back byte for byte.
    EXPECT_EQ(serialize(kept), storedSet());
}

TEST(PropertyValueLifetime, OwnCopiesOfDataAreEqualToTheBytesTheyCameFrom) {
    auto stream = reading(storedSet());
    const std::vector<UUIDex> oids{kA, kB};
    ObjectSpaceObjectStreamReader2 o(oids), os({}), c({});
    PropertySet set;
    set.Read(stream, o, os, c);
    const PrtFourBytesOfLengthFollowedByData* stored = set.GetProperties()[0].GetAsDataView();
    ASSERT_NE(stored, nullptr);
    const auto copy = set.GetProperties()[0].GetAsDataContainer();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(*copy, *stored);
    EXPECT_EQ(copy->View(), stored->View());
    // A copy changed is no longer equal, and the stored value is untouched.
    copy->GetDataMutable().push_back(0);
    EXPECT_NE(*copy, *stored);
    EXPECT_EQ(stored->GetData(), utf16("hello"));
    // Moving a value takes its bytes along.
    PrtFourBytesOfLengthFollowedByData moved(std::move(*copy));
    EXPECT_EQ(moved.GetData().size(), utf16("hello").size() + 1);
}

// ID arrays read with a set lie in the set's own storage (nested sets' in
// vectors of their own); either way copies of the properties keep them, a
// copy of a list owns its identifiers, and an identifier replaced through the
// property is seen by every copy of that property, as a shared value is.
TEST(PropertyValueLifetime, IdArraysKeepTheirIdentifiersWhereverTheyLie) {
    const UUIDex kC = exid("cccccccc-0000-1111-2222-333333333333", 3);
    const UUIDex kD = exid("dddddddd-0000-1111-2222-333333333333", 4);
    const std::vector<UUIDex> oids{kA, kB, kC, kD};
    constexpr uint32_t kMoreIds = 0x3C;
    // Two arrays of the outer set (the second claims more than the stream
    // holds by then) and, between them, one of a nested set.
    const Bytes nested = cat({u16(1), u32(word(PropertyType_ArrayOfObjectIDs, kIds)), u32(1)});
    const Bytes stored = cat({u16(3), u32(word(PropertyType_ArrayOfObjectIDs, kIds)),
                              u32(word(PropertyType_PropertySet, kNested)),
                              u32(word(PropertyType_ArrayOfObjectIDs, kMoreIds)), u32(2), nested, u32(5)});
    PropertyList kept;
    ExtendedGuidList ownCopy;
    {
        auto stream = reading(stored);
        ObjectSpaceObjectStreamReader2 o(oids), os({}), c({});
        PropertySet set;
        set.Read(stream, o, os, c);
        kept = set.GetProperties();
        ASSERT_NE(kept[0].GetAsExtendedGuidsList(), nullptr);
        ownCopy = *kept[0].GetAsExtendedGuidsList();
    }
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(*kept[0].GetAsExtendedGuidsList(), (std::vector<UUIDex>{kA, kB}));
    const PropertySet* inner = kept[1].GetAsPropertySet();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(*inner->GetProperties().front().GetAsExtendedGuidsList(), std::vector<UUIDex>{kC});
    // Five claimed, one left in the stream.
    EXPECT_EQ(*kept[2].GetAsExtendedGuidsList(), std::vector<UUIDex>{kD});

    PropertyID alias = kept[0];
    (*kept[0].GetAsExtendedGuidsList())[1] = kD;
    EXPECT_EQ(*alias.GetAsExtendedGuidsList(), (std::vector<UUIDex>{kA, kD}));
    EXPECT_EQ(ownCopy, (std::vector<UUIDex>{kA, kB}));
    EXPECT_EQ(alias, kept[0]);
}

// The storage of a set let go serves the next set read on the same thread:
// sets kept meanwhile, and sets read on a thread that has ended, keep their
// own values whichever set is read or let go after them.
TEST(PropertyValueLifetime, StorageLetGoServesOnlyTheNextSet) {
    const std::vector<UUIDex> oids{kA, kB};
    const Bytes small = cat(
        {u16(1), u32(word(PropertyType_FourBytesOfLengthFollowedByData, kText)), u32(4), Bytes{1, 2, 3, 4}});
    auto read = [&](const Bytes& bytes) {
        auto stream = reading(bytes);
        ObjectSpaceObjectStreamReader2 o(oids), os({}), c({});
        PropertySet set;
        set.Read(stream, o, os, c);
        return set.GetProperties();
    };
    auto expectFull = [&](const PropertyList& list) {
        ASSERT_EQ(list.size(), 4u);
        EXPECT_EQ(list[0].GetAsUnicodeString(), String(L"hello"));
        EXPECT_EQ(list[1].GetAsDataView()->GetData(), seq(300));
        EXPECT_EQ(serialize(list), storedSet());
    };

    // A larger set never takes the smaller storage kept.
    read(small);
    expectFull(read(storedSet()));
    read(storedSet());  // let go at once: its storage is kept
    const PropertyList smallKept = read(small);
    PropertyList fullKept = read(storedSet());
    read(small);
    expectFull(fullKept);
    EXPECT_EQ(serialize(smallKept), small);
    fullKept.clear();
    EXPECT_EQ(serialize(smallKept), small);

    PropertyList fromWorker;
    std::thread worker([&] {
        read(storedSet());
        fromWorker = read(storedSet());
        read(small);
    });
    worker.join();
    expectFull(fromWorker);
    // Let go on this thread, long after the worker's end.
    fromWorker.clear();
    expectFull(read(storedSet()));
}
