// The classification and list-placement rules of the merge on small trees
// given as nodes: where moved objects end, what follows them, and that
// looping links end every walk.

#include <gtest/gtest.h>

#include <list>

#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/Utils/Utils+Merge.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

constexpr uint32_t kProperty = 0x24001C10;

UUIDex id(uint32_t n = 0) {
    return n ? UUIDex(UUID(), n) : UUIDex();
}

// Object n in parent p after previous v, before next x (0 for none).
ObjectNode node(uint32_t n, uint32_t p, uint32_t v = 0, uint32_t x = 0) {
    return ObjectNode(id(n), kProperty, id(p), id(v), id(x));
}

void place(ObjectSpaceMergerChanges& side, const ObjectNode& n, bool moved) {
    side.nodes[n.oid] = n;
    if (moved) side.moved.insert(n.oid);
}

TEST(MergeClassify, MoveParentFollowsMovedPredecessors) {
    struct Case {
        const char* name;
        std::vector<std::pair<ObjectNode, bool>> src;
        std::vector<std::pair<ObjectNode, bool>> dst;
        ObjectNode start;
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"predecessor unmoved", {}, {{node(2, 10), false}}, node(1, 20, 2), 20},
        {"behind an object dst moved", {}, {{node(2, 30), true}}, node(1, 20, 2), 30},
        {"behind an object src moved", {{node(2, 40), true}}, {}, node(1, 20, 2), 40},
        {"dst's move is looked at first", {{node(2, 40), true}}, {{node(2, 30), true}}, node(1, 20, 2), 30},
        {"through a chain", {}, {{node(2, 30, 3), true}, {node(3, 50), true}}, node(1, 20, 2), 50},
        // 2 after 3 and 3 after 2, both moved by dst: the walk stops where
        // it comes back to 2, with 2's parent as the last dst parent seen.
        {"looping previous links", {}, {{node(2, 30, 3), true}, {node(3, 31, 2), true}}, node(1, 20, 2), 30},
        {"loop back to the start", {{node(1, 20, 2), true}}, {{node(2, 30, 1), true}}, node(1, 20, 2), 30},
    };
    for (const auto& c : cases) {
        ObjectSpaceMergerChanges src;
        ObjectSpaceMergerChanges dst;
        for (const auto& [n, moved] : c.src) place(src, n, moved);
        for (const auto& [n, moved] : c.dst) place(dst, n, moved);
        EXPECT_EQ(_gather_move_parent(c.start, dst, src), id(c.expected)) << c.name;
    }
}

TEST(MergeClassify, TailsStopAtMovedObjectsAndLoops) {
    ObjectSpaceMergerChanges side;
    ObjectSpaceMergerChanges other;
    // 1 moved, then 2 and 3 unmoved, 4 moved by the other side.
    place(side, node(1, 10, 0, 2), true);
    place(side, node(2, 10, 1, 3), false);
    place(side, node(3, 10, 2, 4), false);
    place(side, node(4, 10, 3, 0), false);
    other.moved.insert(id(4));
    // 5 moved, followed by 6 whose next link points back to 6's
    // predecessor: a damaged list that loops.
    place(side, node(5, 11, 0, 6), true);
    place(side, node(6, 11, 5, 7), false);
    place(side, node(7, 11, 6, 6), false);
    _gather_tails(side, other);
    EXPECT_EQ(side.tails[id(1)], (std::vector<UUIDex>{id(2), id(3)}));
    EXPECT_EQ(side.tails[id(5)], (std::vector<UUIDex>{id(6), id(7)}));
}

TEST(MergeClassify, BaseIsTheNewestRevisionBothChainsShare) {
    const auto revision = [](uint32_t n, std::shared_ptr<RevisionManifest> base) {
        auto r = std::make_shared<RevisionManifestNew>(id(n));
        r->SetRoleAndContext(RoleAndContext::Default);
        if (base) r->SetRevDependent(std::move(base));
        return std::shared_ptr<RevisionManifest>(r);
    };
    // 1 <- 2 <- 3 on one side, 1 <- 2 <- 4 <- 5 on the other; 6 alone.
    const auto r1 = revision(1, nullptr);
    const auto r2 = revision(2, r1);
    const auto r3 = revision(3, r2);
    const auto r4 = revision(4, r2);
    const auto r5 = revision(5, r4);
    const auto r6 = revision(6, nullptr);
    EXPECT_EQ(_find_base(r3, r5), r2);
    EXPECT_EQ(_find_base(r5, r3), r2);
    EXPECT_EQ(_find_base(r5, r4), r4);
    EXPECT_EQ(_find_base(r4, r5), r4);
    EXPECT_EQ(_find_base(r3, r6), nullptr);
    EXPECT_EQ(_find_base(r3, nullptr), nullptr);
}

TEST(MergeClassify, ParentCycleIsRefused) {
    ParentsMap sound{{id(1), id()}, {id(2), id(1)}, {id(3), id(2)}};
    EXPECT_NO_THROW(_check_parents(sound, "src"));
    ParentsMap looping{{id(1), id()}, {id(2), id(3)}, {id(3), id(2)}};
    EXPECT_THROW(_check_parents(looping, "src"), std::runtime_error);

    // The ancestor walks end at such a loop as well.
    IdSet ancestors;
    _gather_ancestors(id(2), looping, ancestors);
    EXPECT_EQ(ancestors, (IdSet{id(2), id(3)}));
}

TEST(MergeClassify, ListMergePlacesBothSidesMovesWithDstFirst) {
    // Base list of parent 10: 1 2 3. src puts new 4 after 1; dst puts new 5
    // at the front and moves 3 behind 5.
    ObjectSpaceMergerData base;
    ObjectSpaceMergerChanges src;
    ObjectSpaceMergerChanges dst;
    ObjectSpaceMergerChanges res;
    place(src, node(4, 10, 1, 2), true);
    place(dst, node(5, 10, 0, 3), true);
    place(dst, node(3, 10, 5, 1), true);
    for (uint32_t n : {1, 2, 3, 4, 5}) res.parents[id(n)] = id(10);
    _gather_moves(src.nodes, src.moved, src.heads, src.followers);
    _gather_moves(dst.nodes, dst.moved, dst.heads, dst.followers);

    std::list<UUIDex> list{id(1), id(2), id(3)};
    IdSet placed;
    merge_lists(base, dst, src, res, id(10), kProperty, list, placed);
    EXPECT_EQ(list, (std::list<UUIDex>{id(5), id(3), id(1), id(4), id(2)}));
    EXPECT_EQ(placed, (IdSet{id(3), id(4), id(5)}));
}

}  // namespace
