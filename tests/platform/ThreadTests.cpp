#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <thread>

#include "platform/Thread.h"

namespace Platform {
namespace {

TEST(ThreadTest, FullNamesAndIdentity) {
    EXPECT_TRUE(isMainThread());
    const unsigned long mainNumber = currentThreadNumber();
    std::string name, kernel;
    bool main = true;
    unsigned long number = mainNumber;
    std::thread([&] {
        EXPECT_EQ(currentThreadName(), "");  // never named: nothing borrowed from the kernel
        setCurrentThreadName("com.example.pellary.fsmonitor");
        name = currentThreadName();
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        kernel = buffer;
        main = isMainThread();
        number = currentThreadNumber();
    }).join();
    EXPECT_EQ(name, "com.example.pellary.fsmonitor");
    EXPECT_EQ(kernel, "com.example.pel");  // the kernel keeps 15 bytes
    EXPECT_FALSE(main);
    EXPECT_NE(number, mainNumber);
    EXPECT_EQ(currentThreadName(), "");  // names belong to their thread
}

}  // namespace
}  // namespace Platform
