#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/MainQueue.h"

namespace Platform {
namespace {

TEST(MainQueueTest, ManualQueueRunsInOrderOnlyWhenDrained) {
    auto queue = std::make_shared<ManualMainQueue>();
    MainQueue::install(queue);
    std::string order;
    MainQueue::post([&] { order += "a"; });
    MainQueue::post([&] {
        order += "b";
        // Queued while draining: runs in the same drain, after the others.
        MainQueue::post([&] { order += "d"; });
        throw std::runtime_error("task failure");
    });
    MainQueue::post([&] { order += "c"; });
    EXPECT_EQ(order, "");
    EXPECT_EQ(queue->pending(), 3u);
    EXPECT_EQ(queue->drain(), 4u);
    EXPECT_EQ(order, "abcd");
    EXPECT_EQ(queue->drain(), 0u);
    MainQueue::install(nullptr);
}

TEST(MainQueueTest, WithoutAnInstalledQueueTasksRunAtOnce) {
    MainQueue::install(nullptr);
    bool ran = false;
    MainQueue::post([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(MainQueue::installed(), nullptr);
}

}  // namespace
}  // namespace Platform
