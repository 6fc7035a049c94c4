// Revision chains built in memory: walks with stop revisions, object sets and
// their reference counts, roots, live objects, lookups of one version, roles
// and contexts, and new revisions added to a list.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ObjectGraphSupport.h"
#include "ObjectResults.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"

namespace {

using namespace ObjectGraph;

// A (first) <- B <- C (head).
struct Chain {
    std::shared_ptr<RevisionManifestNew> a = revision(1);
    std::shared_ptr<RevisionManifestNew> b = revision(2, a);
    std::shared_ptr<RevisionManifestNew> c = revision(3, b);
};

std::vector<uint32_t> visited(const std::shared_ptr<RevisionManifest>& start, const UUIDex& stopRid,
                              bool reverse) {
    std::vector<uint32_t> out;
    const RevisionVisitor visitor = [&](std::shared_ptr<RevisionManifest> r, bool&) {
        out.push_back(r->GetRid().N());
    };
    if (reverse)
        walk_reverse(start, stopRid, visitor);
    else
        walk_revisions(start, stopRid, visitor);
    return out;
}

struct StopCase {
    uint32_t stop;  // 0: the empty rid
    std::vector<uint32_t> forward;
};
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << "stop " << c.stop;
}

class RevisionWalks : public ::testing::TestWithParam<StopCase> {};

TEST_P(RevisionWalks, StopBeforeTheStopRevision) {
    Chain chain;
    const UUIDex stopRid = GetParam().stop ? rid(GetParam().stop) : UUIDex::Empty();
    EXPECT_EQ(visited(chain.c, stopRid, false), GetParam().forward);
    const std::vector<uint32_t> backward(GetParam().forward.rbegin(), GetParam().forward.rend());
    EXPECT_EQ(visited(chain.c, stopRid, true), backward);
}

INSTANTIATE_TEST_SUITE_P(StopRids, RevisionWalks,
                         ::testing::Values(StopCase{0, {3, 2, 1}}, StopCase{2, {3}}, StopCase{1, {3, 2}},
                                           StopCase{3, {}}, StopCase{9, {3, 2, 1}}));

TEST(RevisionWalks, VisitorStopsTheWalk) {
    Chain chain;
    int calls = 0;
    walk_revisions(chain.c, [&](std::shared_ptr<RevisionManifest>, bool& stop) {
        ++calls;
        stop = true;
    });
    EXPECT_EQ(calls, 1);
    calls = 0;
    walk_reverse(chain.c, [&](std::shared_ptr<RevisionManifest> r, bool& stop) {
        ++calls;
        EXPECT_EQ(r->GetRid(), rid(1));
        stop = true;
    });
    EXPECT_EQ(calls, 1);
}

TEST(RevisionWalks, ChainsThatComeBackEnd) {
    Chain chain;
    chain.a->SetRevDependent(chain.c);
    EXPECT_EQ(visited(chain.c, UUIDex::Empty(), false), (std::vector<uint32_t>{3, 2, 1}));
    chain.a->SetRevDependent(nullptr);
}

// ------------------------------------------------------------ object sets

TEST(RevisionObjects, NewestVersionWins) {
    Chain chain;
    auto xa = object(10), xb = object(10), xc = object(10), y = object(11);
    chain.a->AddObject(xa);
    chain.a->AddObject(y);
    chain.b->AddObject(xb);
    chain.c->AddObject(xc);

    ObjectsMap atC, atB;
    atC = objects_all(chain.c);
    atB = objects_all(chain.b);
    EXPECT_EQ(atC.at(oid(10)), xc);
    EXPECT_EQ(atB.at(oid(10)), xb);
    EXPECT_EQ(atC.at(oid(11)), y);
    ObjectsMap afterA;
    afterA = objects_all(chain.c, rid(1));
    EXPECT_EQ(numbers(afterA), std::vector<uint32_t>{10});

    EXPECT_EQ(find_object(*chain.c, oid(10)), xc);
    EXPECT_EQ(find_object(*chain.c, oid(11)), y);
    EXPECT_EQ(find_object(*chain.c, oid(12)), nullptr);
    EXPECT_EQ(find_oldest_object(*chain.c, oid(10)), xa);
    EXPECT_EQ(find_oldest_object(*chain.b, oid(10)), xa);
    EXPECT_EQ(find_oldest_object(*chain.a, oid(10)), xa);

    EXPECT_EQ(find_base(*chain.c, rid(1)), chain.a);
    EXPECT_EQ(find_base(*chain.c, rid(3)), nullptr);
    EXPECT_EQ(find_revision({chain.a, chain.b}, rid(2)), chain.b);
    EXPECT_EQ(find_revision({chain.a, chain.b}, rid(3)), nullptr);
}

TEST(RevisionObjects, OldestVersionSkipsRevisionsWithoutIt) {
    Chain chain;
    auto xb = object(10), xc = object(10);
    chain.b->AddObject(xb);
    chain.c->AddObject(xc);
    EXPECT_EQ(find_oldest_object(*chain.c, oid(10)), xb);
}

struct CountCase {
    const char* name;
    int declaredIn;    // revision (1-3) that declares X, with count 2
    int overriddenIn;  // revision that overrides X with count 5, 0: none
    uint32_t expected;
};
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class RevisionCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(RevisionCounts, NewestMentionDecides) {
    Chain chain;
    const std::shared_ptr<RevisionManifestNew> byNumber[] = {nullptr, chain.a, chain.b, chain.c};
    byNumber[GetParam().declaredIn]->AddObject(object(10, {}, Options{false, 7, 2}));
    if (GetParam().overriddenIn)
        byNumber[GetParam().overriddenIn]->AddDependencyOverride(DependencyOverride(oid(10), 5));
    ObjectsMap objects;
    RefCountsMap counts;
    std::tie(objects, counts) = split(objects_all_counted(chain.c));
    EXPECT_EQ(counts.at(oid(10)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RevisionCounts,
                         ::testing::Values(CountCase{"OverrideBeatsTheObjectInOneRevision", 3, 3, 5},
                                           CountCase{"NewerDeclarationBeatsOlderOverride", 3, 2, 2},
                                           CountCase{"NewerOverrideBeatsOlderDeclaration", 1, 2, 5},
                                           CountCase{"DeclarationAlone", 2, 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RevisionRoots, NewestRevisionNamingARoleWins) {
    Chain chain;
    chain.a->AddRootReference(RootReference(oid(1), 1));
    chain.a->AddRootReference(RootReference(oid(2), 2));
    chain.c->AddRootReference(RootReference(oid(3), 1));
    RootsMap found;
    found = roots(chain.c);
    EXPECT_EQ(found, (RootsMap{{1, oid(3)}, {2, oid(2)}}));

    auto target = revision(9);
    add_roots(chain.c, *target);
    ASSERT_EQ(target->GetRootObjectReferences().size(), 2u);
    EXPECT_EQ(target->GetRootObjectReferences()[0].oid, oid(3));
    EXPECT_EQ(target->GetRootObjectReferences()[0].role, 1);
    EXPECT_EQ(target->GetRootObjectReferences()[1].oid, oid(2));
    EXPECT_EQ(target->GetRootObjectReferences()[1].role, 2);
}

TEST(RevisionLiveObjects, ReachableFromTheRoots) {
    // A: root 1 -> 2 -> 3, and 4 that nothing references. B: a new version
    // of 2 that drops 3. C: a new version of 4.
    Chain chain;
    chain.a->AddRootReference(RootReference(oid(1), 1));
    for (const auto& o : {object(1, {2}), object(2, {3}), object(3), object(4)}) chain.a->AddObject(o);
    auto twoB = object(2, {}, Options{false, 7, 3});
    chain.b->AddObject(twoB);
    chain.c->AddObject(object(4));

    ObjectsMap live;
    RefCountsMap counts;
    std::tie(live, counts) = split(objects_alive_counted(chain.b));
    EXPECT_EQ(numbers(live), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(live.at(oid(2)), twoB);
    EXPECT_EQ(counts, (RefCountsMap{{oid(1), 1}, {oid(2), 3}}));

    ObjectsMap liveA;
    liveA = objects_alive(chain.a);
    EXPECT_EQ(numbers(liveA), (std::vector<uint32_t>{1, 2, 3}));

    // After A: only what B and C declare that is live at C.
    ObjectsMap recent;
    RefCountsMap recentCounts;
    std::tie(recent, recentCounts) = split(objects_alive_counted(chain.c, rid(1)));
    EXPECT_EQ(numbers(recent), std::vector<uint32_t>{2});
    EXPECT_EQ(recentCounts, (RefCountsMap{{oid(2), 3}}));

    NodesMap tree;
    ObjectsMap all;
    std::tie(tree, all) = split(nodes_all(chain.b));
    EXPECT_EQ(numbers(all), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree.at(oid(2)).parent, oid(1));
}

TEST(RevisionLiveObjects, MissingRootIsLoggedAndContributesNothing) {
    auto r = revision(1);
    r->AddRootReference(RootReference(oid(1), 1));
    r->AddRootReference(RootReference(oid(5), 2));
    r->AddObject(object(1));
    ObjectsMap live;
    live = objects_alive(r);
    EXPECT_EQ(numbers(live), std::vector<uint32_t>{1});
    // Counts are required of every live object once counts are asked for.
    EXPECT_THROW(alive(RootsMap{{1, oid(1)}}, scopeOf({object(1)}), RefCountsMap{{oid(9), 1}}),
                 std::out_of_range);
}

// ------------------------------------------------------------ roles and contexts

TEST(RevisionRolesAndContexts, CompareAllOrOneRole) {
    const UUIDex context = UUIDex(UUID::Parse("{0F1E2D3C-4B5A-4968-8776-655443322110}"), 1);
    auto a = revision(1), b = revision(2);
    a->OverrideRoleAndContext(RoleAndContext(context, 2));
    b->OverrideRoleAndContext(RoleAndContext(UUIDex::Empty(), 2));
    EXPECT_EQ(roles_and_contexts(*a).size(), 2u);
    EXPECT_FALSE(role_and_context_equal(*a, *b));
    EXPECT_TRUE(role_and_context_equal(*a, *b, 1));
    EXPECT_FALSE(role_and_context_equal(*a, *b, 2));
    auto c = revision(3);
    c->OverrideRoleAndContext(RoleAndContext(context, 2));
    EXPECT_TRUE(role_and_context_equal(*a, *c));
    EXPECT_TRUE(role_and_context_equal(*revision(4), *revision(5)));
}

// ------------------------------------------------------------ new revisions

TEST(RevisionInsert, OnTopOfABase) {
    StreamOS stream;
    RevisionManifestList list(stream, osid(1));
    auto base = revision(1);
    const UUIDex context = UUIDex(UUID::Parse("{0F1E2D3C-4B5A-4968-8776-655443322110}"), 1);
    base->SetRoleAndContext(RoleAndContext(context, 1));
    list.Insert(base, false);

    EXPECT_EQ(insert_if(list, base, {}), nullptr);
    write_if(list, base, {});
    EXPECT_EQ(list.GetRevisions().size(), 1u);

    const auto added = insert(list, base, {object(7), object(8)});
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added->GetRid(), base->GetRid());
    EXPECT_EQ(added->GetRevDependent(), base);
    EXPECT_EQ(added->GetRoleAndContext(), RoleAndContext(context, 1));
    EXPECT_EQ(numbers(added->GetObjects()), (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(list.GetRevisions().back(), added);
}

TEST(RevisionInsert, OnTheDefaultBranchOrOnNothing) {
    StreamOS stream;
    RevisionManifestList list(stream, osid(1));
    // An empty list: the first revision depends on nothing.
    EXPECT_EQ(insert_if(list, ObjectsVector{}), nullptr);
    const auto first = insert(list, {object(7)});
    EXPECT_EQ(first->GetRevDependent(), nullptr);
    EXPECT_EQ(first->GetRoleAndContext(), RoleAndContext::Default);
    const auto second = insert_if(list, {object(8)});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetRevDependent(), first);
}

}  // namespace
