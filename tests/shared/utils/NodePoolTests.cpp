#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shared/utils/NodePool.h"

#if defined(__SANITIZE_ADDRESS__)
#define NODE_POOL_TESTS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NODE_POOL_TESTS_ASAN 1
#endif
#endif

namespace {

using Korvanth::NodePoolAllocator;

// A node type of the tests' own, so that no other code shares its list.
struct Probe {
    char bytes[48];
};
using ProbeAllocator = NodePoolAllocator<Probe>;

using PooledMap =
    std::map<int, std::string, std::less<int>, NodePoolAllocator<std::pair<const int, std::string>>>;

PooledMap filled(int from, int count) {
    PooledMap map;
    for (int i = from; i < from + count; ++i) map.emplace(i, std::to_string(i));
    return map;
}

TEST(NodePool, NodesGivenBackAreHandedOutAgainUpToTheCap) {
    ProbeAllocator allocator;
    const size_t before = ProbeAllocator::Kept();
    std::vector<Probe*> nodes;
    const size_t made = ProbeAllocator::kKeptNodes + 10;
    for (size_t i = 0; i < made; ++i) nodes.push_back(allocator.allocate(1));
    EXPECT_EQ(ProbeAllocator::Kept(), before > made ? before - made : 0u);
    for (Probe* node : nodes) allocator.deallocate(node, 1);
    // The list is full: the last ten went straight back.
    EXPECT_EQ(ProbeAllocator::Kept(), ProbeAllocator::kKeptNodes);

    // The node given back last among those kept comes out first.
    Probe* again = allocator.allocate(1);
    EXPECT_EQ(again, nodes[ProbeAllocator::kKeptNodes - 1]);
    EXPECT_EQ(ProbeAllocator::Kept(), ProbeAllocator::kKeptNodes - 1);
    again->bytes[0] = 1;  // whole and writable again
    again->bytes[sizeof again->bytes - 1] = 2;
    allocator.deallocate(again, 1);

    // Arrays are never kept.
    Probe* several = allocator.allocate(3);
    allocator.deallocate(several, 3);
    EXPECT_EQ(ProbeAllocator::Kept(), ProbeAllocator::kKeptNodes);
}

TEST(NodePool, ContainersMoveSwapAndMergeNodesBetweenThemselves) {
    PooledMap a = filled(0, 100);
    PooledMap b = filled(50, 100);
    a.merge(b);  // the 50 keys a holds stay in b
    EXPECT_EQ(a.size(), 150u);
    EXPECT_EQ(b.size(), 50u);
    EXPECT_EQ(a.at(149), "149");
    std::swap(a, b);
    EXPECT_EQ(b.size(), 150u);
    PooledMap c = std::move(b);
    EXPECT_EQ(c.at(0), "0");
    auto node = c.extract(7);
    a.insert(std::move(node));
    EXPECT_EQ(a.at(7), "7");
    EXPECT_EQ(c.count(7), 0u);

    // A copy is a container of its own.
    PooledMap d = c;
    d.erase(d.begin(), d.end());
    EXPECT_EQ(c.size(), 149u);
}

TEST(NodePool, NodesMadeOnOneThreadAreGivenBackOnAnother) {
    std::vector<PooledMap> maps;
    for (int i = 0; i < 8; ++i) maps.push_back(filled(i * 1000, 500));
    std::set<int> seen;
    std::thread reader([&] {
        for (PooledMap& map : maps) {
            for (const auto& [key, value] : map) {
                EXPECT_EQ(value, std::to_string(key));
                seen.insert(key);
            }
            map.clear();  // the nodes join this thread's list, or go back
        }
        // More maps than the list holds, filled from it and emptied again.
        for (int round = 0; round < 3; ++round) {
            PooledMap map = filled(0, 3000);
            EXPECT_EQ(map.size(), 3000u);
        }
    });
    reader.join();  // the thread's list goes back with it
    EXPECT_EQ(seen.size(), 4000u);
    for (const PooledMap& map : maps) EXPECT_TRUE(map.empty());
    // This thread's list still serves.
    PooledMap again = filled(0, 500);
    EXPECT_EQ(again.at(499), "499");
}

#ifdef NODE_POOL_TESTS_ASAN
TEST(NodePool, AKeptNodeIsPoisonedUntilHandedOutAgain) {
    ProbeAllocator allocator;
    Probe* node = allocator.allocate(1);
    allocator.deallocate(node, 1);
    ASSERT_GT(ProbeAllocator::Kept(), 0u);
    // A read of it past its link now would be reported.
    EXPECT_FALSE(__asan_address_is_poisoned(node->bytes));
    EXPECT_TRUE(__asan_address_is_poisoned(node->bytes + sizeof(void*)));
    EXPECT_TRUE(__asan_address_is_poisoned(node->bytes + sizeof node->bytes - 1));
    Probe* again = allocator.allocate(1);
    ASSERT_EQ(again, node);
    EXPECT_FALSE(__asan_address_is_poisoned(again->bytes + sizeof again->bytes - 1));
    allocator.deallocate(again, 1);
}
#endif

}  // namespace
