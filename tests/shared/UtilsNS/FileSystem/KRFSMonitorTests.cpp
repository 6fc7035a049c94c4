#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "shared/UtilsNS/FileSystem/KRFSMonitor.h"

namespace fs = std::filesystem;

namespace {

using Report = std::tuple<std::string, bool, int32_t>;

// Collects the monitor's reports; they arrive on the monitor thread.
class Recorder {
public:
    KRFSMonitor::Slot slot() {
        return [this](const std::string& path, bool isDir, int32_t action) {
            std::lock_guard<std::mutex> guard(lock_);
            reports_.emplace_back(path, isDir, action);
            changed_.notify_all();
        };
    }
    std::vector<Report> take() {
        std::lock_guard<std::mutex> guard(lock_);
        return std::exchange(reports_, {});
    }
    // Waits (up to a bound far above any real delay) for `count` reports.
    bool waitFor(size_t count) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(20), [&] { return reports_.size() >= count; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Report> reports_;
};

// A clock the tests move on instead of waiting for the marks to age.
std::atomic<int64_t> gClockOffsetSeconds{0};
KRFSMonitor::Options movableClock(bool events = false) {
    KRFSMonitor::Options options;
    options.now = [] { return KRFSMonitor::Clock::now() + std::chrono::seconds(gClockOffsetSeconds.load()); };
    options.events = events;
    return options;
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void setModified(const fs::path& path, time_t seconds) {
    using FileTime = decltype(stat::st_mtim);  // seconds and nanoseconds
    const FileTime times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A monitor without roots (so the watched folder is polled), an hour-long
// period (so only forced checks run) and a watched folder holding f.
struct Watched {
    Watched() {
        fs::create_directory(folder);
        writeText(folder / "f", "hello");
        setModified(folder / "f", 1'000'000'000);
        monitor = KRFSMonitor::newPrivate({}, 3600, movableClock());
        monitor->appendSlot(recorder.slot(), folder.string());
        monitor->waitUntilIdle();
    }
    std::vector<Report> check() {
        monitor->forceCheck();
        monitor->waitUntilIdle();
        return recorder.take();
    }
    std::string at(const std::string& name) const { return (folder / name).string(); }

    TestSupport::TempDir dir;
    fs::path folder = dir / "w";
    Recorder recorder;
    std::shared_ptr<KRFSMonitor> monitor;
};

}  // namespace

TEST(KRFSMonitorTest, ReportsCreationRemovalAndChange) {
    Watched w;
    EXPECT_TRUE(w.check().empty());

    struct Case {
        std::string what;
        std::function<void()> change;
        std::vector<Report> expected;
    };
    const std::vector<Case> cases = {
        {"create g", [&] { writeText(w.folder / "g", "x"); }, {{w.at("g"), false, 1}}},
        {"touch f", [&] { setModified(w.folder / "f", 1'000'000'100); }, {{w.at("f"), false, 5}}},
        // Same length, same modification time: only the change time and the
        // inode of the replacement tell.
        {"rewrite f keeping its time",
         [&] {
             writeText(w.folder / "f.new", "HELLO");
             setModified(w.folder / "f.new", 1'000'000'100);
             fs::rename(w.folder / "f.new", w.folder / "f");
         },
         {{w.at("f"), false, 5}}},
        {"new folder with three files",
         [&] {
             fs::create_directory(w.folder / "d");
             for (const char* name : {"1", "2", "3"}) writeText(w.folder / "d" / name, name);
         },
         {{w.at("d"), true, 1}}},
        {"file in the new folder", [&] { writeText(w.folder / "d" / "4", "4"); }, {{w.at("d/4"), false, 1}}},
        {"hidden file", [&] { writeText(w.folder / ".hidden", "x"); }, {}},
        {"delete f and g",
         [&] {
             fs::remove(w.folder / "f");
             fs::remove(w.folder / "g");
         },
         {{w.at("f"), false, 3}, {w.at("g"), false, 3}}},
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_EQ(w.check(), c.expected) << c.what;
    }
}

TEST(KRFSMonitorTest, AFileTurnedFolderIsRemovedAndCreatedAndTheThreadGoesOn) {
    Watched w;
    fs::remove(w.folder / "f");
    fs::create_directory(w.folder / "f");
    writeText(w.folder / "f" / "inside", "x");
    EXPECT_EQ(w.check(), (std::vector<Report>{{w.at("f"), false, 3}, {w.at("f"), true, 1}}));
    EXPECT_TRUE(w.check().empty());
    fs::remove_all(w.folder / "f");
    writeText(w.folder / "f", "back to a file");
    EXPECT_EQ(w.check(), (std::vector<Report>{{w.at("f"), true, 3}, {w.at("f"), false, 1}}));
    writeText(w.folder / "h", "x");
    EXPECT_EQ(w.check(), (std::vector<Report>{{w.at("h"), false, 1}}));
}

TEST(KRFSMonitorTest, AWatchedFolderThatGoesIsReportedAndUnregistered) {
    Watched w;
    fs::remove_all(w.folder);
    const std::string key = w.folder.string() + "/";
    EXPECT_EQ(w.check(), (std::vector<Report>{{key, true, 2}, {key, true, 3}}));
    fs::create_directory(w.folder);
    writeText(w.folder / "new", "x");
    EXPECT_TRUE(w.check().empty());
}

TEST(KRFSMonitorTest, SuppressedChangesAreNotReportedAndTheMarkDefersOthers) {
    Watched w;
    writeText(w.folder / "mine", "x");
    w.monitor->suppressNotificationForPath(w.at("mine"), {KRFSMonitorCreated, false, {}, {}});
    fs::create_directories(w.folder / "copied" / "sub");
    writeText(w.folder / "copied" / "sub" / "x", "x");
    w.monitor->suppressNotificationForPath(w.at("copied"), {KRFSMonitorCreated, true, {}, {}});
    fs::rename(w.folder / "f", w.folder / "renamed");
    w.monitor->suppressNotificationForPath(w.at("f"), {KRFSMonitorRenamed, false, {}, "renamed"});
    fs::rename(w.folder / "renamed", w.folder / "copied" / "moved");
    w.monitor->suppressNotificationForPath(w.at("renamed"),
                                           {KRFSMonitorMoved, false, w.at("copied/moved"), {}});
    EXPECT_TRUE(w.check().empty());

    // Someone else's change within the mark waits for it to pass.
    writeText(w.folder / "theirs", "x");
    EXPECT_TRUE(w.check().empty());
    gClockOffsetSeconds += 6;
    EXPECT_EQ(w.check(), (std::vector<Report>{{w.at("theirs"), false, 1}}));
    EXPECT_TRUE(w.check().empty());

    setModified(w.folder / "mine", 1'000'000'500);
    w.monitor->suppressNotificationForPath(w.at("mine"), {KRFSMonitorChanged, false, {}, {}});
    fs::remove(w.folder / "theirs");
    w.monitor->suppressNotificationForPath(w.at("theirs"), {KRFSMonitorRemoved, false, {}, {}});
    gClockOffsetSeconds += 6;
    EXPECT_TRUE(w.check().empty());
}

TEST(KRFSMonitorTest, RegistrationRules) {
    TestSupport::TempDir dir;
    fs::create_directories(dir / "root" / "sub");
    fs::create_directories(dir / "root" / "other");
    Recorder root, sub, refused;
    auto monitor = KRFSMonitor::newPrivate({(dir / "root").string()}, 3600, movableClock(true));
    monitor->appendSlot(root.slot(), (dir / "root").string());
    monitor->appendSlot(sub.slot(), (dir / "root" / "sub").string());
    monitor->appendSlot(refused.slot(), dir.path().string());  // above the root: refused
    monitor->waitUntilIdle();

    // Root folders are looked at on their inotify events, without a forced
    // check; each change goes to the nearest registered folder.
    writeText(dir / "root" / "sub" / "x", "x");
    ASSERT_TRUE(sub.waitFor(1));
    EXPECT_EQ(sub.take(), (std::vector<Report>{{(dir / "root" / "sub" / "x").string(), false, 1}}));
    writeText(dir / "root" / "other" / "y", "y");
    ASSERT_TRUE(root.waitFor(1));
    EXPECT_EQ(root.take(), (std::vector<Report>{{(dir / "root" / "other" / "y").string(), false, 1}}));
    EXPECT_TRUE(refused.take().empty());

    // A second registration replaces the callback.
    Recorder replaced;
    monitor->appendSlot(replaced.slot(), (dir / "root" / "sub").string());
    monitor->waitUntilIdle();
    fs::remove(dir / "root" / "sub" / "x");
    ASSERT_TRUE(replaced.waitFor(1));
    EXPECT_EQ(replaced.take(), (std::vector<Report>{{(dir / "root" / "sub" / "x").string(), false, 3}}));
    monitor->waitUntilIdle();
    EXPECT_TRUE(sub.take().empty());
}

TEST(KRFSMonitorTest, TheTimerChecksWatchedFoldersOutsideTheRoots) {
    TestSupport::TempDir dir;
    Recorder recorder;
    // The period is the application's 15 seconds there; a short one here.
    auto monitor = KRFSMonitor::newPrivate({}, 0.05, movableClock());
    monitor->appendSlot(recorder.slot(), dir.path().string());
    monitor->waitUntilIdle();
    writeText(dir / "n", "x");
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.take(), (std::vector<Report>{{(dir / "n").string(), false, 1}}));
    EXPECT_DOUBLE_EQ(monitor->period(), 0.05);
}

TEST(KRFSMonitorTest, TheProcessMonitorIsConfiguredOnce) {
    const auto shared = KRFSMonitor::Daemon();
    EXPECT_EQ(shared, KRFSMonitor::Daemon());
    if (!shared->thread()) {
        // Before configuration every operation does nothing.
        shared->forceCheck();
        shared->appendSlot([](const std::string&, bool, int32_t) {}, "/");
        shared->waitUntilIdle();
    }
    const auto configured = KRFSMonitor::newWithPaths({}, 15);
    EXPECT_EQ(configured, shared);
    EXPECT_EQ(KRFSMonitor::newWithPaths({"/tmp"}, 1), shared);
    EXPECT_DOUBLE_EQ(shared->period(), 15);
    ASSERT_NE(shared->thread(), nullptr);
    EXPECT_NE(shared->thread()->name().find(".fsmonitor"), std::string::npos);
}
