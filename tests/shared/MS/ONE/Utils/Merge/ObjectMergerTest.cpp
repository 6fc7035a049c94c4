// The object model's object merger driven by the store merge over copies of
// a real section: what a merge of identical copies writes, edits of
// different objects on both sides, and one page node changed on both sides.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ObjectMergeSupport.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"

using namespace ObjectMergeSupport;
using MergeSupport::ObjectPtr;
namespace fs = std::filesystem;

namespace {

constexpr unsigned short kPageNodeIndex = 0x0B;
constexpr uint32_t kLastModifiedTime = 0x14001D7A;

std::vector<char> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first page object space of the section (file order).
UUIDex firstPage(const fs::path& path) {
    auto store = TestSupport::openStore(path);
    UUIDex page;
    STORE::read_children(*store, [&](const UUIDex& osid) {
        if (page == UUIDex::Empty()) page = osid;
    });
    return page;
}

ObjectPtr aliveWithIndex(STORE::StreamOS& store, const UUIDex& osid, unsigned short index) {
    for (const auto& [oid, object] : MergeSupport::current(store, osid))
        if (object->GetJCID().GetIndex() == index) return object;
    return nullptr;
}

// Saves one changed object as a new revision of the copy, as an editor does.
void saveEdit(const fs::path& path, const UUIDex& osid,
              const std::function<ObjectPtr(STORE::StreamOS&)>& edit) {
    auto store = TestSupport::openStore(path, true);
    MergeSupport::save(*store, osid, {edit(*store)});
}

uint32_t markerNow(const fs::path& path, const UUIDex& osid, const UUIDex& oid) {
    auto store = TestSupport::openStore(path);
    return MergeSupport::markerOf(*MergeSupport::current(*store, osid).at(oid));
}

// The object with its last-modified time set to `seconds` and a marker.
ObjectPtr touched(STORE::ObjectSpaceObject& object, uint32_t seconds, uint32_t marker) {
    MergeSupport::PropertyList properties;
    for (const auto& property : MergeSupport::propertiesOf(*MergeSupport::marked(object, marker)))
        if (property.GetValue() != kLastModifiedTime) properties.push_back(property);
    STORE::PropertyID time(kLastModifiedTime);
    time.SetAsUInt32(seconds);
    properties.push_back(time);
    return MergeSupport::rebuilt(object, properties);
}

uint32_t lastModified(STORE::ObjectSpaceObject& object) {
    for (const auto& property : MergeSupport::propertiesOf(object))
        if (property.GetValue() == kLastModifiedTime) return property.GetAsUInt32();
    return 0;
}

}  // namespace

TEST(ObjectMergerSection, IdenticalCopiesWriteNothing) {
    Copies copies;
    const auto before = bytesOf(copies.dst);
    ASSERT_TRUE(mergeSections(copies.src, copies.dst));
    EXPECT_EQ(bytesOf(copies.dst), before);
}

TEST(ObjectMergerSection, EditsOfDifferentObjectsBothArrive) {
    Copies copies;
    const UUIDex page = firstPage(copies.dst);
    ASSERT_NE(page, UUIDex::Empty());
    std::vector<UUIDex> editable;
    {
        auto store = TestSupport::openStore(copies.dst);
        editable = MergeSupport::editable(*store, page);
    }
    ASSERT_GE(editable.size(), 2u);
    const UUIDex mine = editable.front(), theirs = editable.back();
    saveEdit(copies.dst, page, [&](STORE::StreamOS& s) {
        return MergeSupport::marked(*MergeSupport::current(s, page).at(mine), 11);
    });
    saveEdit(copies.src, page, [&](STORE::StreamOS& s) {
        return MergeSupport::marked(*MergeSupport::current(s, page).at(theirs), 22);
    });

    ASSERT_TRUE(mergeSections(copies.src, copies.dst));
    EXPECT_EQ(markerNow(copies.dst, page, mine), 11u);
    EXPECT_EQ(markerNow(copies.dst, page, theirs), 22u);

    // The pair is merged: doing it again changes nothing.
    const auto merged = bytesOf(copies.dst);
    ASSERT_TRUE(mergeSections(copies.src, copies.dst));
    EXPECT_EQ(bytesOf(copies.dst), merged);
}

TEST(ObjectMergerSection, PageNodeChangedOnBothSidesTakesTheNewerVersion) {
    struct Case {
        const char* name;
        uint32_t dstDelta, srcDelta;
        uint32_t expectedMarker;
    };
    const Case cases[] = {
        {"source newer", 100, 200, 2},
        {"destination newer", 300, 200, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Copies copies;
        const UUIDex page = firstPage(copies.dst);
        UUIDex node;
        uint32_t base = 0;
        {
            auto store = TestSupport::openStore(copies.dst);
            auto object = aliveWithIndex(*store, page, kPageNodeIndex);
            ASSERT_TRUE(object);
            node = object->GetOID();
            base = lastModified(*object);
        }
        saveEdit(copies.dst, page, [&](STORE::StreamOS& s) {
            return touched(*MergeSupport::current(s, page).at(node), base + c.dstDelta, 1);
        });
        saveEdit(copies.src, page, [&](STORE::StreamOS& s) {
            return touched(*MergeSupport::current(s, page).at(node), base + c.srcDelta, 2);
        });

        {
            auto source = TestSupport::openStore(copies.src);
            auto target = TestSupport::openStore(copies.dst, true);
            SectionMerger merger(*source, *target);
            ASSERT_TRUE(STORE::merge(*source, *target, merger));
            // The page node was a conflict, and the object merger settled it.
            bool settled = false;
            for (const auto& child : merger.root()->children())
                if (child->osid() == page) settled = child->last() && child->last()->resolved(node);
            EXPECT_TRUE(settled);
        }
        auto store = TestSupport::openStore(copies.dst);
        auto merged = MergeSupport::current(*store, page).at(node);
        EXPECT_EQ(MergeSupport::markerOf(*merged), c.expectedMarker);
        EXPECT_EQ(lastModified(*merged), base + std::max(c.dstDelta, c.srcDelta));
    }
}
