// Recounting a node tree's references from its structure.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../support/TestNodes.h"
#include "shared/MS/ONE/Utils/RefCounts.h"

using namespace OMTest;

namespace {

struct Tree {
    std::vector<std::unique_ptr<TestNode>> nodes;
    TestNode* add(uint32_t n, uint32_t stored = 7) {
        nodes.push_back(std::unique_ptr<TestNode>(TestNode::Read(testId(n), stored)));
        return nodes.back().get();
    }
};

}  // namespace

TEST(RefCounts, SingleNodeCountsOnce) {
    Tree t;
    auto* root = t.add(1);
    ref_counts_fix(*root);
    EXPECT_EQ(root->GetRefCount(), 1u);
}

TEST(RefCounts, NodeBelowASharedNodeCountsTheReferencesNotThePaths) {
    // root -> a, b; a -> shared; b -> shared; shared -> leaf -> tip
    Tree t;
    auto* root = t.add(1);
    auto* a = t.add(2);
    auto* b = t.add(3);
    auto* shared = t.add(4);
    auto* leaf = t.add(5);
    auto* tip = t.add(6);
    root->Link(a);
    root->Link(b);
    a->Link(shared);
    b->Link(shared);
    shared->Link(leaf);
    leaf->Link(tip);
    ref_counts_fix(*root);
    EXPECT_EQ(root->GetRefCount(), 1u);
    EXPECT_EQ(a->GetRefCount(), 1u);
    EXPECT_EQ(shared->GetRefCount(), 2u);
    EXPECT_EQ(leaf->GetRefCount(), 1u);
    EXPECT_EQ(tip->GetRefCount(), 1u);

    std::set<FormatObject*> all;
    gather_all(*root, all);
    EXPECT_EQ(all.size(), 6u);
}

TEST(RefCounts, WideSharedLayersStayLinear) {
    // Twenty layers, each of two nodes that both reference both nodes of the
    // next layer: 2^20 paths, 40 nodes.
    Tree t;
    std::vector<TestNode*> layer{t.add(1)};
    uint32_t n = 2;
    for (int depth = 0; depth < 20; ++depth) {
        std::vector<TestNode*> next{t.add(n++), t.add(n++)};
        for (auto* parent : layer) {
            for (auto* child : next) parent->Link(child);
        }
        layer = next;
    }
    std::map<UUIDex, int> counts;
    ref_counts_calc(*t.nodes.front(), counts);
    EXPECT_EQ(counts.size(), t.nodes.size());
    EXPECT_EQ(counts.at(layer.front()->GetOid()), 2);
}

TEST(RefCounts, CountingTwiceIntoOneMapDoubles) {
    Tree t;
    auto* root = t.add(1);
    auto* child = t.add(2);
    root->Link(child);
    std::map<UUIDex, int> counts;
    ref_counts_calc(*root, counts);
    ref_counts_calc(*root, counts);
    EXPECT_EQ(counts.at(testId(1)), 2);
    EXPECT_EQ(counts.at(testId(2)), 2);
}

TEST(RefCounts, CycleEnds) {
    Tree t;
    auto* a = t.add(1);
    auto* b = t.add(2);
    a->Link(b);
    b->Link(a);
    ref_counts_fix(*a);
    EXPECT_EQ(a->GetRefCount(), 2u);  // once as the root, once from b
    EXPECT_EQ(b->GetRefCount(), 1u);
}
