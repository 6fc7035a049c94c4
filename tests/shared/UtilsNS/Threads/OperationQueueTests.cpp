#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "shared/UtilsNS/Threads/KROperationQueue.h"

TEST(KROperationQueue, RunsQueuedBlocksAndSurvivesFailures) {
    std::vector<std::string> where;
    KRSetUncaughtReporter([&](const std::string& w, std::exception_ptr) { where.push_back(w); });
    std::atomic<int> ran{0};
    {
        KROperationQueue queue("tests.queue", 2);
        auto failing = queue.performOperationWithBlock([] { throw std::runtime_error("task"); });
        for (int i = 0; i < 10; ++i) queue.performOperationWithBlock([&] { ++ran; });
        auto last = queue.performOperationWithBlock([&] { ++ran; });
        last->waitUntilFinished();
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_TRUE(failing->isFinished());
        EXPECT_EQ(ran.load(), 11);
    }
    KRSetUncaughtReporter(nullptr);
    EXPECT_EQ(where, std::vector<std::string>{"queue tests.queue"});

    // A cancelled operation is finished without running.
    KROperationQueue serial("tests.serial");
    bool cancelledRan = false;
    auto op = KRBlockOperation::newWithBlock([&] { cancelledRan = true; });
    op->cancel();
    serial.addOperation(op);
    serial.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(op->isFinished());
    EXPECT_FALSE(cancelledRan);
}
