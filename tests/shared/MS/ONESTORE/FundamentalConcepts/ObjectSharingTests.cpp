// Which objects may have more than one parent. 2010 sections mark shared
// objects in their JCIDs (read-only, file data); tables of contents and
// sections of the older layout name only the JCID index, and there an
// object's reference count is what says that it is shared. A real section of
// that layout validates, is not "repaired", and still fails when damaged.

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <tuple>
#include <vector>

#include "../Utils/ObjectResults.h"
#include "StoreFixture.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace RevisionTests;

namespace {

// A version-1 section: three of its objects (JCIDs 0x20001 and 0x2000e) have
// several parents without a read-only flag, each declaring as many
// references as it has parents.
const char* const kSection2007 = "onenote/aspose-note-net/Loading-and-Saving/OneNote2007.one";
const char* const kFileData = "onenote/interop-testsuites/Resources/OneWithFileData.one";

std::string text(const UUIDex& id) {
    return id.toString().utf8();
}

// Every object of every head of every object space, with its count.
struct Counted {
    std::shared_ptr<ObjectSpaceObject> object;
    uint32_t count;
};

std::vector<Counted> everyObject(StreamOS& stream) {
    std::vector<Counted> result;
    for (const auto& osid : copy_osids(stream)) {
        const auto list = read_rml(stream, osid);
        for (const auto& head : find_root_revisions(*list)) {
            ObjectsMap objects;
            RefCountsMap counts;
            std::tie(objects, counts) = split(objects_all_counted(head));
            for (const auto& [oid, object] : objects) result.push_back({object, counts[oid]});
        }
    }
    return result;
}

// ------------------------------------------------------------ is_multi_refs

TEST(ObjectSharing, OlderLayoutSharesByCount) {
    auto stream = openFixture(kSection2007);
    ASSERT_TRUE(stream->header()->is2007());
    size_t shared = 0;
    for (const auto& [object, count] : everyObject(*stream)) {
        SCOPED_TRACE(text(object->GetOID()) + " jcid " + object->GetJCID().getHEXValue());
        EXPECT_FALSE(object->GetJCID().GetIsReadonly());
        EXPECT_FALSE(object->GetJCIDMarksSharing());
        EXPECT_EQ(count, object->GetRefCount());
        EXPECT_EQ(is_multi_refs(*object), count > 1);
        if (is_multi_refs(*object)) ++shared;

        // A copy for another store shares as its source does.
        ObjectSpaceObjectNewCopy copy(object, object->GetOID(), nullptr, nullptr);
        EXPECT_EQ(is_multi_refs(copy), is_multi_refs(*object));
    }
    // One 0x20001 object of the larger page (21 references from 11
    // parents) and one 0x2000e object of each page (2 parents).
    EXPECT_EQ(shared, 3u);
}

TEST(ObjectSharing, NewerLayoutSharesByJCIDOnly) {
    for (const char* fixture : {kSection, kFileData}) {
        SCOPED_TRACE(fixture);
        auto stream = openFixture(fixture);
        size_t shared = 0, plain = 0;
        for (const auto& [object, count] : everyObject(*stream)) {
            SCOPED_TRACE(text(object->GetOID()));
            EXPECT_TRUE(object->GetJCIDMarksSharing());
            const bool marked = object->GetJCID().GetIsReadonly() || object->GetJCID().GetIsFileData();
            EXPECT_EQ(is_multi_refs(*object), marked);
            (marked ? shared : plain)++;
            if (marked) continue;
            // However many references an unmarked object declares, it has
            // one parent at most.
            const uint32_t declared = object->GetRefCount();
            object->SetRefCount(5);
            EXPECT_FALSE(is_multi_refs(*object));
            object->SetRefCount(declared);
        }
        EXPECT_GT(shared, 0u);
        EXPECT_GT(plain, 0u);
    }
}

TEST(ObjectSharing, ObjectsMadeInMemoryKeepWhatTheyWereGiven) {
    ObjectSpaceObjectNewWithProps plain(UUIDex::Generate(), JCID::CreateWithIndex(1), 3, {}, {});
    EXPECT_TRUE(plain.GetJCIDMarksSharing());
    EXPECT_FALSE(is_multi_refs(plain));
    plain.SetJCIDMarksSharing(false);
    EXPECT_TRUE(is_multi_refs(plain));
    EXPECT_TRUE(is_multi_refs(*plain.Copy()));
    plain.SetRefCount(1);
    EXPECT_FALSE(is_multi_refs(plain));

    ObjectSpaceObjectNewWithData data(UUIDex::Generate(), JCID::CreateWithIndex(1), 2, {}, {}, {}, {});
    data.SetJCIDMarksSharing(false);
    EXPECT_TRUE(is_multi_refs(*data.Copy()));
}

// ------------------------------------------------------------ validation

TEST(ObjectSharingValidation, TheOlderSectionIsSoundAndNeedsNoRepair) {
    auto stream = openFixture(kSection2007);
    EXPECT_TRUE(validate(*stream));
    for (const auto& osid : copy_osids(*stream)) {
        const auto list = read_rml(*stream, osid);
        EXPECT_TRUE(validate(*list));
        for (const auto& head : find_root_revisions(*list)) {
            EXPECT_TRUE(validate(head));
            // A repair would take the shared objects away from all parents
            // but the first.
            ObjectsVector repaired;
            repaired = fixed_objects(head);
            EXPECT_TRUE(repaired.empty());
        }
    }
}

enum class Damage { SecondParent, DanglingReference, WrongCount, SharedByCount };

struct DamageCase {
    Damage damage;
    const char* name;
    bool treeSound;
    bool countsSound;
};

class DamagedOlderSection : public ::testing::TestWithParam<DamageCase> {};

INSTANTIATE_TEST_SUITE_P(All, DamagedOlderSection,
                         ::testing::Values(
                             // An object declared with one reference gets a second parent.
                             DamageCase{Damage::SecondParent, "SecondParent", false, false},
                             DamageCase{Damage::DanglingReference, "DanglingReference", false, true},
                             DamageCase{Damage::WrongCount, "WrongCount", true, false},
                             // The same second parent, with the object declared again with the
                             // two references it now has: that is how this layout shares.
                             DamageCase{Damage::SharedByCount, "SharedByCount", true, true}),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             return std::string(info.param.name);
                         });

// The object space of the larger page.
UUIDex largestPage(StreamOS& stream) {
    UUIDex best;
    size_t most = 0;
    for (const auto& osid : copy_osids(stream)) {
        ObjectsMap objects;
        objects = objects_all(stream, osid);
        if (!is_root_osid(stream, osid) && objects.size() > most) {
            most = objects.size();
            best = osid;
        }
    }
    return best;
}

std::shared_ptr<ObjectSpaceObject> withProperties(ObjectSpaceObject& object, uint32_t count,
                                                  PropertyList extra) {
    ObjectSpaceObjectFetcher fetcher(object);
    auto properties = object.GetProperties();
    properties.insert(properties.end(), extra.begin(), extra.end());
    return std::make_shared<ObjectSpaceObjectNewWithProps>(object.GetOID(), object.GetJCID(), count,
                                                           properties, object.GetAdditionalProperties());
}

PropertyID referenceTo(const UUIDex& oid) {
    PropertyID property((PropertyType_ObjectID << 26) | 0x1C0F);
    property.SetAsExtendedGuid(oid);
    return property;
}

TEST_P(DamagedOlderSection, FailsWhereTheStoreContradictsItself) {
    TestSupport::TempDir dir;
    const auto path = copyFixture(dir, kSection2007);
    UUIDex page;
    {
        auto stream = open(path, true);
        page = largestPage(*stream);
        auto list = read_rml(*stream, page);
        auto head = DefaultBranch().FindRoot(*list);
        ASSERT_NE(head, nullptr);
        RootsMap found;
        found = roots(head);
        ObjectsMap live;
        RefCountsMap counts;
        std::tie(live, counts) = split(objects_alive_counted(head));
        // A single-parent object below the page's root object, and another
        // object there with properties that does not reference it yet (the
        // tree of each root is checked on its own).
        ObjectsMap tree;
        tree = descendants(live.at(found.at(RoleAndContext::DefaultRole)), live);
        std::shared_ptr<ObjectSpaceObject> child, parent;
        for (const auto& [oid, object] : tree)
            if (!child && counts.at(oid) == 1 && object->GetRefToPropertySet()) child = object;
        ASSERT_NE(child, nullptr);
        for (const auto& [oid, object] : tree) {
            const auto& ids = object->GetOIDs();
            if (!parent && object != child && object->GetRefToPropertySet() && !is_multi_refs(*object) &&
                std::find(ids.begin(), ids.end(), child->GetOID()) == ids.end())
                parent = object;
        }
        ASSERT_NE(parent, nullptr);

        ObjectsVector changed;
        switch (GetParam().damage) {
            case Damage::SecondParent:
                changed = {
                    withProperties(*parent, counts.at(parent->GetOID()), {referenceTo(child->GetOID())})};
                break;
            case Damage::DanglingReference:
                changed = {
                    withProperties(*parent, counts.at(parent->GetOID()), {referenceTo(UUIDex::Generate())})};
                break;
            case Damage::WrongCount:
                changed = {withProperties(*child, 4, {})};
                break;
            case Damage::SharedByCount:
                changed = {
                    withProperties(*parent, counts.at(parent->GetOID()), {referenceTo(child->GetOID())}),
                    withProperties(*child, 2, {})};
                break;
        }
        write(*list, head, changed);
    }
    auto stream = open(path);
    const auto list = read_rml(*stream, page);
    const auto head = DefaultBranch().FindRoot(*list);
    ASSERT_NE(head, nullptr);
    ASSERT_TRUE(head->HasRevDependent());
    EXPECT_EQ(validate(head), GetParam().treeSound);
    EXPECT_EQ(ref_counts_check(head), GetParam().countsSound);
    EXPECT_EQ(validate(*stream), GetParam().treeSound && GetParam().countsSound);
}

}  // namespace
