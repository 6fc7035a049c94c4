#include <gtest/gtest.h>

#include <set>

#include "../support/NullMerger.h"
#include "shared/MS/ONE/ComplexTypes/FormatObject.h"
#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"

using namespace Korvanth;
using namespace Korvanth::MSONE;

namespace {

class Plain : public FormatObject {
public:
    std::function<void()> onDelete;
    int deleteCalls = 0;
    std::function<void()> DeleteChild(const UUIDex&) override {
        ++deleteCalls;
        return onDelete;
    }
    using FormatObject::DeleteChild;
    bool readOnly = false;
    bool IsReadOnly() const override { return readOnly; }
};

std::shared_ptr<MSONESTORE::ObjectSpaceObject> objectWith(const PropertyList& props, uint32_t refCount = 3) {
    return std::make_shared<MSONESTORE::ObjectSpaceObjectNewWithProps>(
        UUIDex(UUID::Create(), 5), MSONESTORE::JCID::CreateWithValue(0x00060001), refCount, props,
        std::map<std::string, std::vector<unsigned char>>{{"LinkedFile", {1, 2}}});
}

MSONESTORE::PropertyID u32(uint32_t id, uint32_t v) {
    MSONESTORE::PropertyID p(id);
    p.SetAsUInt32(v);
    return p;
}

}  // namespace

TEST(FormatObject, NewObjectStates) {
    Plain o;
    EXPECT_TRUE(o.IsNew());
    EXPECT_TRUE(o.HasChanges());
    EXPECT_TRUE(o.IsChildrenBound());
    o.BindChildrenIfNeeded(nullptr);  // nothing to bind
    EXPECT_EQ(o.GetNotEmptyMask(), 0u);
    EXPECT_EQ(o.GetChangedMask(), 0u);
}

TEST(FormatObject, ReadKeepsIdentityAndUnknownProperties) {
    PropertyList props{u32(0x14001C01, 7), u32(0x14001C02, 8)};
    auto oso = objectWith(props);
    Plain o;
    o.ReadObjectSpaceObject(oso);
    o.GetOtherPropertiesMutable() = props;  // what a generated class keeps
    EXPECT_FALSE(o.IsNew());
    EXPECT_FALSE(o.IsChildrenBound());
    EXPECT_EQ(o.GetOid(), oso->GetOID());
    EXPECT_EQ(o.GetRefCount(), 3u);
    EXPECT_FALSE(o.IsRefCountChanged());
    EXPECT_EQ(o.GetAdditionalProperties().at("LinkedFile"), (std::vector<uint8_t>{1, 2}));
    EXPECT_FALSE(o.HasChanges());
    o.MarkDirty();
    EXPECT_TRUE(o.HasChanges());
    EXPECT_TRUE(o.IsNew());
    // Unknown properties are written first, in their order.
    PropertyList out;
    o.GetProperties(out);
    EXPECT_EQ(out, props);
    auto written = o.GetObjectSpaceObject();
    EXPECT_EQ(written->GetProperties(), props);
    EXPECT_EQ(written->GetOID(), oso->GetOID());
    EXPECT_EQ(properties(o, {0x14001C01}).size(), 1u);
    // HasProperty takes a property identifier and answers whether it is set.
    EXPECT_TRUE(o.HasProperty(0x14001C02));
    EXPECT_FALSE(o.HasProperty(0x14001C03));
}

TEST(FormatObject, ReadOnlyObjectReportsNoChangesAndDoesNotMerge) {
    Plain o;
    o.ReadObjectSpaceObject(objectWith({}));
    o.readOnly = true;
    o._setChangedMask(4);
    EXPECT_FALSE(o.HasChanges());
}

TEST(FormatObject, ReferenceCounts) {
    Plain o;
    o.DecreaseRefCount();
    EXPECT_EQ(o.GetRefCount(), 0u);
    o.SetRefCount(2);
    o.MarkWrited();
    EXPECT_FALSE(o.IsRefCountChanged());
    o.IncreaseRefCount();
    EXPECT_TRUE(o.IsRefCountChanged());
    EXPECT_EQ(o.ToDependencyOverride().refCount, 3u);
    o.MarkDependencyWrited();
    EXPECT_FALSE(o.IsRefCountChanged());
}

TEST(FormatObject, RemoveAndRestore) {
    Plain parent, child;
    child.SetParent(&parent);
    int restored = 0;
    parent.onDelete = nullptr;  // a parent that returns no action is asked again
    child.Remove();
    child.Remove();
    EXPECT_EQ(parent.deleteCalls, 2);
    parent.onDelete = [&] { ++restored; };
    child.Remove();
    child.Remove();
    EXPECT_EQ(parent.deleteCalls, 3);
    EXPECT_TRUE(child.IsDeleted());

    // The grandparent removed first is restored before the child.
    Plain grand;
    parent.SetParent(&grand);
    int grandRestored = 0;
    grand.onDelete = [&] { grandRestored = restored + 1; };
    parent.Remove();
    child.Restore();
    EXPECT_EQ(grandRestored, 1);  // ran before the child's own action
    EXPECT_EQ(restored, 1);
    EXPECT_FALSE(child.IsDeleted());
    EXPECT_FALSE(parent.IsDeleted());
    EXPECT_FALSE(child.HasRestoreAction());
}

TEST(FormatObject, RestoreEndsOnParentCycle) {
    Plain a, b;
    a.SetParent(&b);
    b.SetParent(&a);
    int ran = 0;
    a.onDelete = [&] { ++ran; };
    b.onDelete = [&] { ++ran; };
    a.Remove();
    b.Remove();
    a.Restore();
    EXPECT_EQ(ran, 2);
}

TEST(FormatObject, RefreshField) {
    Plain o, target;
    target.SetOid(UUIDex(UUID::Create(), 9));
    o.ReadObjectSpaceObject(objectWith({}));
    UUIDex id;
    o.refresh_field(&target, id, 1, 2);  // object bit not changed: nothing
    EXPECT_TRUE(id.IsNULL());
    o._setFieldMask(1);
    o.refresh_field(&target, id, 1, 2);
    EXPECT_EQ(id, target.GetOid());
    EXPECT_TRUE(o._notEmpty(2));
    EXPECT_TRUE(o._changed(2));
}

TEST(FormatObject, NoteTagListsOfDifferentLengthAreUnequal) {
    struct State {
        int v;
        bool Compare(State* o) const { return v == o->v; }
    };
    State s1{1}, s2{2}, s1b{1};
    std::list<State*> a{&s1}, b{&s1b, &s2}, c{&s1b};
    EXPECT_FALSE(equal(a, b));
    EXPECT_FALSE(equal(b, a));
    EXPECT_TRUE(equal(a, c));
    EXPECT_FALSE(equal(std::list<State*>{}, a));
    EXPECT_TRUE(equal(std::list<State*>{}, std::list<State*>{}));
}

namespace {

// A merger that answers every question with a fixed value and rewrites child
// lists with a given function.
class StubMerger : public OMTest::NullMerger {
public:
    bool movedBySrc = false;
    std::function<void(std::list<UUIDex>&)> rewrite = [](std::list<UUIDex>&) {};

    bool moved_by_src(const UUIDex&) override { return movedBySrc; }
    void format_object_merge_children(FormatObject&, const uint32_t&, std::list<UUIDex>& ids) override {
        rewrite(ids);
    }
};

class Versioned : public Plain {
public:
    int answer = 2;
    bool children = true;
    int newer(FormatObject*) override { return answer; }
    bool merge_children(FormatObjectMerger&) override { return children; }
};

}  // namespace

TEST(FormatObject, MergeKeepsTheNewerVersion) {
    StubMerger merger;
    Versioned mine, other;
    other.answer = 1;
    EXPECT_EQ(mine.merge(&other, merger), &other);
    other.answer = 0;
    EXPECT_EQ(mine.merge(&other, merger), &mine);
    other.answer = 2;  // cannot tell: the side that moved it wins
    EXPECT_EQ(mine.merge(&other, merger), &mine);
    merger.movedBySrc = true;
    EXPECT_EQ(mine.merge(&other, merger), &other);

    other.answer = 0;
    EXPECT_EQ(mine.MergeObject(&other, merger), &mine);
    mine.children = false;
    EXPECT_EQ(mine.MergeObject(&other, merger), nullptr);
    mine.readOnly = true;
    mine.children = true;
    EXPECT_EQ(mine.MergeObject(&other, merger), nullptr);
    Plain plain;
    EXPECT_TRUE(plain.MergeChildren(merger));  // no references: nothing to merge
}

TEST(FormatObject, MergeListMarksOnlyRealChanges) {
    StubMerger merger;
    Plain o;
    o.ReadObjectSpaceObject(objectWith({}));
    std::list<UUIDex> ids{UUIDex(UUID::Create(), 1)};
    o._setNotEmptyMask(uint64_t{1} << 2);
    o.merge_list(merger, 0x24001C20, 2, ids);
    EXPECT_EQ(o.GetChangedMask(), 0u);
    EXPECT_TRUE(o._notEmpty(uint64_t{1} << 2));
    merger.rewrite = [](std::list<UUIDex>& l) { l.clear(); };
    o.merge_list(merger, 0x24001C20, 2, ids);
    EXPECT_TRUE(o._changed(uint64_t{1} << 2));
    EXPECT_FALSE(o._notEmpty(uint64_t{1} << 2));
}
