// Reference counts, liveness and the consistency checks and repairs of
// revisions and revision manifest lists, on revisions built in memory.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "../OtherStructures/PropertyTestSupport.h"
#include "ObjectGraphSupport.h"
#include "ObjectResults.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"

namespace {

using namespace ObjectGraph;
using PropertyTest::LogCapture;

Options counted(uint32_t refCount, bool readOnly = false) {
    return Options{readOnly, 7, refCount};
}

// ------------------------------------------------------------ counts

TEST(ReferenceCounts, RepeatedReferencesCountEachTime) {
    // Root 1 references 2 twice; 2 declares a count of 1.
    auto r = revision(1);
    r->AddRootReference(RootReference(oid(1), 1));
    r->AddObject(object(1, {2, 2}));
    r->AddObject(object(2, {}, counted(1)));
    RefCountsMap computed;
    computed = ref_counts_calc(r);
    EXPECT_EQ(computed, (RefCountsMap{{oid(1), 1}, {oid(2), 2}}));
    EXPECT_FALSE(ref_counts_check(r));
}

struct FixCase {
    const char* name;
    bool ownObject;  // 2 is declared by the revision fixed, else by its base
};
void PrintTo(const FixCase& c, std::ostream* os) {
    *os << c.name;
}

class ReferenceCountFix : public ::testing::TestWithParam<FixCase> {};

TEST_P(ReferenceCountFix, OntoTheObjectOrAsAnOverride) {
    auto base = revision(1);
    auto head = revision(2, base);
    head->AddRootReference(RootReference(oid(1), 1));
    head->AddObject(object(1, {2, 2}));
    auto two = object(2, {}, counted(1));
    (GetParam().ownObject ? head : base)->AddObject(two);

    ref_counts_fix(head);
    if (GetParam().ownObject) {
        EXPECT_EQ(two->GetRefCount(), 2u);
        EXPECT_TRUE(head->GetDependencyOverrides().empty());
    } else {
        EXPECT_EQ(two->GetRefCount(), 1u);
        ASSERT_EQ(head->GetDependencyOverrides().size(), 1u);
        EXPECT_EQ(head->GetDependencyOverrides()[0].oid, oid(2));
        EXPECT_EQ(head->GetDependencyOverrides()[0].refCount, 2u);
    }
    EXPECT_TRUE(ref_counts_check(head));
}

INSTANTIATE_TEST_SUITE_P(Targets, ReferenceCountFix,
                         ::testing::Values(FixCase{"OwnObject", true}, FixCase{"BaseObject", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReferenceCounts, DeadObjectsCountZero) {
    // 3 was declared in the base with a count of 3; nothing references it now.
    auto base = revision(1);
    base->AddObject(object(3, {}, counted(3)));
    auto head = revision(2, base);
    head->AddRootReference(RootReference(oid(1), 1));
    head->AddObject(object(1));
    RefCountsMap computed, declared;
    ObjectsMap live;
    std::tie(computed, live, declared) = split(ref_counts(head));
    EXPECT_EQ(computed.at(oid(3)), 0u);
    EXPECT_EQ(declared.at(oid(3)), 3u);
    EXPECT_EQ(numbers(live), std::vector<uint32_t>{1});
    // Dead objects are not checked, but they are fixed.
    EXPECT_TRUE(ref_counts_check(head));
    auto target = revision(3, head);
    ref_counts_fix(head, *target);
    ASSERT_EQ(target->GetDependencyOverrides().size(), 1u);
    EXPECT_EQ(target->GetDependencyOverrides()[0].oid, oid(3));
    EXPECT_EQ(target->GetDependencyOverrides()[0].refCount, 0u);
}

TEST(ReferenceCounts, ARootNamedByTwoRolesCountsOnce) {
    auto r = revision(1);
    r->AddRootReference(RootReference(oid(1), 1));
    r->AddRootReference(RootReference(oid(1), 2));
    r->AddObject(object(1));
    RefCountsMap computed;
    computed = ref_counts_calc(r);
    EXPECT_EQ(computed.at(oid(1)), 1u);
    EXPECT_TRUE(ref_counts_check(r));
}

TEST(ReferenceCounts, ListFixAddsOneRevisionPerWrongHead) {
    StreamOS stream;
    RevisionManifestList list(stream, osid(1));
    const UUIDex context = UUIDex(UUID::Parse("{0F1E2D3C-4B5A-4968-8776-655443322110}"), 1);
    auto right = revision(1), wrong = revision(2);
    wrong->SetRoleAndContext(RoleAndContext(context, 1));
    for (const auto& head : {right, wrong}) {
        head->AddRootReference(RootReference(oid(1), 1));
        head->AddObject(object(1, {2}));
        list.Insert(head, false);
    }
    right->AddObject(object(2, {}, counted(1)));
    wrong->AddObject(object(2, {}, counted(4)));

    ref_counts_fix(list);
    ASSERT_EQ(list.GetRevisions().size(), 3u);
    const auto added = list.GetRevisions().back();
    EXPECT_EQ(added->GetRevDependent(), wrong);
    EXPECT_NE(added->GetRid(), wrong->GetRid());
    EXPECT_EQ(added->GetRoleAndContext(), RoleAndContext(context, 1));
    ASSERT_EQ(added->GetDependencyOverrides().size(), 1u);
    EXPECT_EQ(added->GetDependencyOverrides()[0].refCount, 1u);
    EXPECT_TRUE(added->GetObjects().empty());

    ref_counts_fix(list);
    EXPECT_EQ(list.GetRevisions().size(), 3u);
}

// ------------------------------------------------------------ trees

TEST(RevisionValidation, MissingRootFails) {
    LogCapture log;
    auto r = revision(1);
    r->AddRootReference(RootReference(oid(1), 1));
    r->AddRootReference(RootReference(oid(5), 2));
    r->AddObject(object(1));
    EXPECT_FALSE(validate(r));
    EXPECT_GE(log.count("Unable to find root object"), 1u);
}

TEST(RevisionValidation, SoundRevisionPasses) {
    auto r = revision(1);
    r->AddRootReference(RootReference(oid(1), 1));
    r->AddObject(object(1, {2, 3}));
    r->AddObject(object(2, {4}));
    r->AddObject(object(3, {4}));
    r->AddObject(object(4, {}, counted(2, true)));
    EXPECT_TRUE(validate(r));
}

struct TreeCase {
    const char* name;
    bool sharedReadOnly;
    bool valid;
};
void PrintTo(const TreeCase& c, std::ostream* os) {
    *os << c.name;
}

class ObjectTrees : public ::testing::TestWithParam<TreeCase> {};

TEST_P(ObjectTrees, AnObjectHasOneParentUnlessItMayBeShared) {
    // 1 -> 2 -> 4 -> 5, 1 -> 3 -> 4
    const auto scope = scopeOf({object(1, {2, 3}), object(2, {4}), object(3, {4}),
                                object(4, {5}, Options{GetParam().sharedReadOnly}), object(5)});
    EXPECT_EQ(validate_tree(scope.at(oid(1)), scope), GetParam().valid);
    ObjectsVector copies;
    copies = fix_tree(scope.at(oid(1)), scope);
    if (GetParam().valid) {
        EXPECT_TRUE(copies.empty());
        return;
    }
    // One copy of the later parent, without the shared object; the shared
    // object's own children are not reported.
    ASSERT_EQ(numbers(copies), std::vector<uint32_t>{3});
    EXPECT_TRUE(copies[0]->GetOIDs().empty());
    EXPECT_EQ(numbers(scope.at(oid(3))->GetOIDs()), std::vector<uint32_t>{4});
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectTrees,
                         ::testing::Values(TreeCase{"PlainObjectWithTwoParents", false, false},
                                           TreeCase{"ReadOnlyObjectWithTwoParents", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ObjectTrees, ValidationStopsAtTheFirstProblem) {
    // 1 -> 9 (missing), 1 -> 2 -> 3
    const auto scope = scopeOf({object(1, {9, 2}), object(2, {3}), object(3)});
    std::vector<std::string> reports;
    bool stop = false;
    const TreeProblemCallback missing = [&](ObjectPtr o, const UUIDex& id) {
        reports.push_back(std::to_string(o->GetOID().N()) + "->" + std::to_string(id.N()));
        stop = true;
    };
    const std::set<UUIDex> visited = check_tree(scope.at(oid(1)), scope, stop, missing, missing);
    EXPECT_EQ(reports, std::vector<std::string>{"1->9"});
    EXPECT_EQ(visited.size(), 1u);
}

TEST(ObjectTrees, EveryBadReferenceOfAnObjectLeavesOneCopy) {
    // 3 references a missing object twice over and also a plain object that
    // 2 references first: all three references go, from one copy of 3.
    auto r = revision(1);
    r->AddRootReference(RootReference(oid(1), 1));
    r->AddObject(object(1, {2, 3}));
    r->AddObject(object(2, {4}));
    r->AddObject(object(3, {8, 4, 9, 5}));
    r->AddObject(object(4));
    r->AddObject(object(5));
    EXPECT_FALSE(validate(r));

    ObjectsVector copies;
    copies = fixed_objects(r);
    ASSERT_EQ(numbers(copies), std::vector<uint32_t>{3});
    EXPECT_EQ(numbers(copies[0]->GetOIDs()), std::vector<uint32_t>{5});

    fix_objects(r);
    EXPECT_EQ(numbers(find_object(*r, oid(3))->GetOIDs()), std::vector<uint32_t>{5});
    EXPECT_TRUE(validate(r));
    ObjectsVector none;
    none = fixed_objects(r);
    EXPECT_TRUE(none.empty());
}

TEST(ObjectTrees, RepairsOfSeveralRootsMeetInOneCopy) {
    // 3 is reached from both roots; each root's tree reports one of its
    // missing references.
    auto r = revision(1);
    r->AddRootReference(RootReference(oid(1), 1));
    r->AddRootReference(RootReference(oid(2), 2));
    r->AddObject(object(1, {3}));
    r->AddObject(object(2, {3}));
    r->AddObject(object(3, {8, 9}));
    ObjectsVector copies;
    copies = fixed_objects(r);
    ASSERT_EQ(numbers(copies), std::vector<uint32_t>{3});
    EXPECT_TRUE(copies[0]->GetOIDs().empty());
}

TEST(ObjectTrees, RootsMissingFromTheObjectSetCannotBeRepaired) {
    auto r = revision(1);
    r->AddRootReference(RootReference(oid(1), 1));
    EXPECT_THROW(fixed_objects(r), std::out_of_range);
}

// ------------------------------------------------------------ revisions and lists

TEST(RevisionValidation, ObjectsDoNotComeBackAfterTheyDied) {
    // Base: 1 -> 2. Middle: 1 drops 2. Head: declares 2 again.
    auto base = revision(1);
    base->AddRootReference(RootReference(oid(1), 1));
    base->AddObject(object(1, {2}));
    base->AddObject(object(2));
    auto middle = revision(2, base);
    middle->AddObject(object(1));
    auto head = revision(3, middle);
    EXPECT_TRUE(validate_zombies(*head));
    EXPECT_TRUE(validate_zombies(*base));
    head->AddObject(object(2));
    EXPECT_FALSE(validate_zombies(*head));
    EXPECT_FALSE(validate(head));
}

TEST(RevisionValidation, ReadOnlyObjectsAreDeclaredOnce) {
    auto base = revision(1);
    base->AddObject(object(2, {}, counted(1, true)));
    base->AddObject(object(3));
    auto head = revision(2, base);
    head->AddObject(object(3));
    EXPECT_TRUE(validate_readonly(*head));
    head->AddObject(object(2, {}, counted(1, true)));
    EXPECT_FALSE(validate_readonly(*head));
    EXPECT_TRUE(validate_readonly(*base));
}

TEST(ListValidation, DependencyCycles) {
    StreamOS stream;
    RevisionManifestList empty(stream, osid(1));
    EXPECT_TRUE(validate_revisions_cycles(empty));

    // Every revision depends on another one: no head at all.
    RevisionManifestList circle(stream, osid(2));
    auto a = revision(1), b = revision(2);
    circle.Insert(a, false);
    circle.Insert(b, false);
    EXPECT_TRUE(validate_revisions_cycles(circle));
    a->SetRevDependent(b);
    b->SetRevDependent(a);
    EXPECT_FALSE(validate_revisions_cycles(circle));

    // A head whose chain comes back on itself.
    RevisionManifestList loop(stream, osid(3));
    auto c = revision(3), d = revision(4), head = revision(5);
    for (const auto& r : {c, d, head}) loop.Insert(r, false);
    head->SetRevDependent(c);
    c->SetRevDependent(d);
    d->SetRevDependent(c);
    EXPECT_FALSE(validate_revisions_cycles(loop));

    // Chains of two heads may share revisions.
    RevisionManifestList fork(stream, osid(4));
    auto root = revision(6), left = revision(7), right = revision(8);
    for (const auto& r : {root, left, right}) fork.Insert(r, false);
    left->SetRevDependent(root);
    right->SetRevDependent(root);
    EXPECT_TRUE(validate_revisions_cycles(fork));

    // Release the cycles built above.
    for (const auto& r : {a, b, c, d}) r->SetRevDependent(nullptr);
}

TEST(ListValidation, HeadsMayNotShareRoleAndContext) {
    StreamOS stream;
    RevisionManifestList list(stream, osid(1));
    list.Insert(revision(1), false);
    auto other = revision(2);
    other->SetRoleAndContext(
        RoleAndContext(UUIDex(UUID::Parse("{0F1E2D3C-4B5A-4968-8776-655443322110}"), 1), 1));
    list.Insert(other, false);
    EXPECT_TRUE(validate_branches(list));
    list.Insert(revision(3), false);
    EXPECT_FALSE(validate_branches(list));
}

}  // namespace
