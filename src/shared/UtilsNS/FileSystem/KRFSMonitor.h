#pragma once
// KRFSMonitor keeps a tree per watched folder hierarchy, with type, times,
// size and inode of each file, and finds what changed by building a new tree
// and merging it against the kept one. Only the trees decide what is
// reported: inotify over the root folders merely picks which folder to look
// at, and watched folders elsewhere are polled on a timer. The application
// describes its own edits to the monitor, which patches the kept tree so they
// never show up as differences; a patched tree then waits out a quiet period
// before it is compared again.
//
// All state lives on the monitor's own thread; the public operations queue
// their work there without waiting, and callbacks run there.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shared/UtilsNS/Threads/KRThread.h"
#include "shared/UtilsNS/Tree/KRTreeWalker.h"

// Action codes of the monitor's reports.
enum KRFSMonitorAction : int32_t {
    KRFSMonitorCreated = 1,
    KRFSMonitorFolderGone = 2,  // the watched folder itself; sent just before 3
    KRFSMonitorRemoved = 3,
    KRFSMonitorChanged = 5,
    KRFSMonitorMoved = 6,    // suppression only
    KRFSMonitorRenamed = 7,  // suppression only
};

// What the application did to an item, handed over so the monitor does not
// report it.
struct KRFSMonitorArgs {
    int32_t action = 0;  // 1 created, 3 removed, 5 changed, 6 moved, 7 new name
    bool isdir = false;
    std::string newPath;  // with 6
    std::string newName;  // with 7
};

// Compares two snapshots: descends where both have a folder; hands out
// positions where only one has an item, or where both have a file whose
// modification time, size, change time or inode differ.
class KRMonitorStrategyForSnapshot : public KRTreeStrategy {
public:
    bool shouldGoDownWithIter(const KRTreeIter& iter) const override;
    bool shouldProcessIter(const KRTreeIter& iter, int32_t stage) const override;
};

struct KRFSMonitorOptions {
    using Clock = std::chrono::steady_clock;
    // The clock of the marks and of the timer (tests move it on).
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    // How long a snapshot changed by a suppression is left alone.
    std::chrono::duration<double> markInterval{5.0};
    // Watch the root folders with inotify.
    bool events = true;
};

class KRFSMonitor {
public:
    // (item path, is folder, action code)
    using Slot = std::function<void(const std::string& path, bool isDir, int32_t action)>;
    using Clock = KRFSMonitorOptions::Clock;
    using Options = KRFSMonitorOptions;
    static constexpr std::chrono::seconds kSlice{5};

    // The process's monitor; unconfigured (and doing nothing) until the
    // first newWithPaths.
    static std::shared_ptr<KRFSMonitor> Daemon();
    // Configures and starts the process's monitor on the first call (the
    // root snapshots are made on the caller's thread); later calls return it
    // unchanged.
    static std::shared_ptr<KRFSMonitor> newWithPaths(const std::vector<std::string>& paths, double period,
                                                     Options options = {});
    // A monitor of its own, configured and started at once; stopped when
    // released.
    static std::shared_ptr<KRFSMonitor> newPrivate(const std::vector<std::string>& paths, double period,
                                                   Options options = {});
    ~KRFSMonitor();
    KRFSMonitor(const KRFSMonitor&) = delete;
    KRFSMonitor& operator=(const KRFSMonitor&) = delete;

    // Queued on the monitor thread; nothing happens before configuration.
    void appendSlot(Slot slot, const std::string& path);
    void removeSlotForPath(const std::string& path);
    void suppressNotificationForPath(const std::string& path, KRFSMonitorArgs args);
    void forceCheck();
    // Waits until the work queued so far on the monitor thread has run.
    void waitUntilIdle();

    double period() const { return period_; }
    std::shared_ptr<KRThread> thread() const;

private:
    KRFSMonitor() = default;
    void configure(const std::vector<std::string>& paths, double period, Options options);
    void perform(KRWork work);

    // On the monitor thread.
    void onTimer();
    void checkDelta();
    void checkDeltaForPath(const std::string& path);
    void checkOrReport(const std::string& path);
    void addTreeForPath(const std::string& key);
    std::shared_ptr<KRTreeWithPaths> makeSnapshotForPath(const std::string& key);
    KRTreeIter addNodeAtPath(const std::string& path, bool isDir, KRTreeWithPaths& tree,
                             const std::string& key);
    void doAppendSlot(const Slot& slot, const std::string& path);
    void doRemoveSlot(const std::string& path);
    void doSuppress(const std::string& path, const KRFSMonitorArgs& args);
    template <class Map>
    static std::string findRootForPath(const std::string& path, const Map& keys);

    // inotify, on a reader thread of its own.
    void startEvents();
    void stopEvents();
    void readEvents();
    void watchTree(const std::string& folder);
    void queueEventCheck(const std::string& folder);

    Options options_;
    double period_ = 0;
    std::vector<std::string> paths_;
    std::map<std::string, Slot> slots_;
    std::map<std::string, std::shared_ptr<KRTreeWithPaths>> trees_;
    std::map<std::string, Clock::time_point> defered_;

    mutable std::mutex lock_;  // guards thread_ and the configured state
    std::shared_ptr<KRThread> thread_;
    std::atomic<bool> stopping_{false};

    int inotify_ = -1;
    int wakeFd_ = -1;
    std::thread reader_;
    std::mutex watchLock_;
    std::map<int, std::string> watches_;
    std::set<std::string> pendingChecks_;
};
