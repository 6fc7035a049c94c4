#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Bundle.h"
#include "platform/Thread.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/Threads/KRDaemon.h"
#include "shared/UtilsNS/Threads/KRThread.h"

namespace {

// Collects what KRReportUncaught hands over.
class Reports {
public:
    Reports() {
        KRSetUncaughtReporter([this](const std::string& where, std::exception_ptr) {
            std::lock_guard<std::mutex> guard(lock);
            wheres.push_back(where);
            changed.notify_all();
        });
    }
    ~Reports() { KRSetUncaughtReporter(nullptr); }
    void waitFor(size_t count) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return wheres.size() >= count; });
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> wheres;
};

}  // namespace

TEST(KRThread, RunsWorkInOrderOnItsThread) {
    auto thread = KRThread::start("tests.worker");
    std::vector<int> order;
    std::thread::id where;
    for (int i = 0; i < 5; ++i) thread->performAction([&, i] { order.push_back(i); });
    thread->performAction([&] { where = std::this_thread::get_id(); }, true);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_NE(where, std::this_thread::get_id());

    std::string name;
    thread->performAction([&] { name = Platform::currentThreadName(); }, true);
    EXPECT_EQ(name, "tests.worker");

    // Waiting from the thread itself runs the work at once.
    bool nestedRan = false;
    thread->performAction(
        [&] {
            thread->performAction([&] { nestedRan = true; }, true);
            EXPECT_TRUE(nestedRan);
        },
        true);

    auto operation = thread->performOperation([] {}, true);
    EXPECT_TRUE(operation->isFinished());
    thread->stop();
    thread->waitUntilFinished();
}

TEST(KRThread, ExceptionsAreCaughtLoggedAndReported) {
    Reports reports;
    auto thread = KRThread::start("tests.failing");
    thread->performAction([] { throw std::runtime_error("boom"); });
    reports.waitFor(1);
    EXPECT_EQ(reports.wheres[0], "thread tests.failing");
    // The thread lives on, and a waiting caller gets the failure itself.
    EXPECT_THROW(thread->performAction([] { throw KRException("waited"); }, true), KRException);
    bool alive = false;
    thread->performAction([&] { alive = true; }, true);
    EXPECT_TRUE(alive);

    thread->stop();
    thread->waitUntilFinished();
    EXPECT_THROW(thread->performAction([] {}, true), KRException);
    thread->performAction([] {});  // dropped, reported
    reports.waitFor(2);

    // An entry that throws ends its thread cleanly, reported.
    auto entryFails = KRThread::start("tests.entry", [](KRThread&) { throw std::logic_error("entry"); });
    entryFails->waitUntilFinished();
    reports.waitFor(3);
    EXPECT_EQ(reports.wheres[2], "thread tests.entry");
}

TEST(KRThread, WakeupEndsTheCurrentRun) {
    std::mutex lock;
    std::condition_variable changed;
    int runs = 0;
    auto thread = KRThread::start("", [&](KRThread& self) {
        for (int i = 0; i < 2; ++i) {
            self.runUntil(std::chrono::steady_clock::now() + std::chrono::hours(1));
            std::lock_guard<std::mutex> guard(lock);
            ++runs;
            changed.notify_all();
        }
    });
    thread->wakeup();
    thread->wakeup();
    // Two wakeups may fold into one while the first run has not started:
    // keep waking until both runs returned.
    std::unique_lock<std::mutex> guard(lock);
    while (runs < 2) {
        guard.unlock();
        thread->wakeup();
        guard.lock();
        changed.wait_for(guard, std::chrono::milliseconds(10), [&] { return runs >= 2; });
    }
    guard.unlock();
    thread->waitUntilFinished();
    EXPECT_EQ(runs, 2);
}

TEST(KRDaemon, NamedThreadEndsWithTheDaemon) {
    Platform::setBundleIdentifier("com.example.notes");
    auto daemon = KRDaemon::newWithName("agent");
    std::string name;
    daemon->thread()->performAction([&] { name = Platform::currentThreadName(); }, true);
    EXPECT_EQ(name, "com.example.notes.agent");
    Platform::setBundleIdentifier("");
    auto plain = KRDaemon::newWithName("agent");
    plain->thread()->performAction([&] { name = Platform::currentThreadName(); }, true);
    EXPECT_EQ(name, "app.agent");
    auto unnamed = KRDaemon::newWithName("");
    unnamed->thread()->performAction([&] { name = Platform::currentThreadName(); }, true);
    EXPECT_EQ(name, "");

    // Releasing the last reference ends the thread without waiting a slice.
    const auto thread = daemon->thread();
    const auto before = std::chrono::steady_clock::now();
    daemon.reset();
    thread->waitUntilFinished();
    EXPECT_LT(std::chrono::steady_clock::now() - before, KRDaemon::kSlice);
}

TEST(KRArtifact, EarlierHandlersSeeCommandsFirst) {
    std::vector<std::string> seen;
    KRArtifact& artifact = KRArtifact::Shared();
    EXPECT_EQ(&artifact, &KRArtifact::Shared());
    artifact.setOnCommand([&](const std::string& command, const void*) {
        seen.push_back("first:" + command);
        return command == "one";
    });
    artifact.setOnCommand([&](const std::string& command, const void*) {
        seen.push_back("second:" + command);
        return command == "two";
    });
    const auto handler = artifact.onCommand();
    ASSERT_TRUE(handler);
    EXPECT_TRUE(handler("one", nullptr));
    EXPECT_TRUE(handler("two", nullptr));
    EXPECT_FALSE(handler("three", nullptr));
    EXPECT_EQ(seen, (std::vector<std::string>{"first:one", "first:two", "second:two", "first:three",
                                              "second:three"}));
}

TEST(KRClock, LabelsShareCountersUpToTheSlots) {
    KRClock::setLabels({});
    const auto a = KRClock::registerLabel("load");
    const auto again = KRClock::registerLabel("load");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, again);
    const uint64_t total = KRClock::addMicroseconds(*a, 3723004000ull);
    EXPECT_EQ(total, KRClock::timer(*a));
    EXPECT_EQ(KRClock::addMicroseconds(*a, 1000), total + 1000);
    EXPECT_EQ(KRClock::formatTotal(3723004000ull), "01:02:03.004");
    for (size_t i = 1; i < KRClock::kSlots; ++i) EXPECT_TRUE(KRClock::registerLabel("l" + std::to_string(i)));
    EXPECT_FALSE(KRClock::registerLabel("one too many"));
    EXPECT_EQ(KRClock::labels().size(), KRClock::kSlots);
    KRClock::setLabels({});
}
