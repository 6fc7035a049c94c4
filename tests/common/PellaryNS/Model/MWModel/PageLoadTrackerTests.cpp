// The process-wide record of pages being loaded into a renderer.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/PellaryNS/Model/MWModel/MWPage/MWPageLoadTracker.h"

TEST(PageLoadTracker, OneEndClearsAnyNumberOfStarts) {
    MWPageLoadTracker tracker;
    tracker.markLoadingStart("A");
    tracker.markLoadingStart("A");
    EXPECT_TRUE(tracker.isLoading("A"));
    EXPECT_FALSE(tracker.isLoading("B"));
    tracker.markLoadingEnd("A");
    EXPECT_FALSE(tracker.isLoading("A"));
    // An end without a start changes nothing.
    tracker.markLoadingEnd("B");
    EXPECT_FALSE(tracker.isLoading("B"));
}

// Marks from many threads are all seen by a query that follows them.
TEST(PageLoadTracker, QueriesSeeEveryMarkQueuedBeforeThem) {
    MWPageLoadTracker tracker;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&tracker, i] {
            for (int n = 0; n < 50; ++n) tracker.markLoadingStart(std::to_string(i * 100 + n));
            for (int n = 0; n < 50; n += 2) tracker.markLoadingEnd(std::to_string(i * 100 + n));
        });
    for (auto& thread : threads) thread.join();
    for (int i = 0; i < 8; ++i)
        for (int n = 0; n < 50; ++n) EXPECT_EQ(tracker.isLoading(std::to_string(i * 100 + n)), n % 2 == 1);
}
