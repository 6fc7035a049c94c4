#pragma once
// A long-lived thread with a run loop, and the thread action operations that
// send work to it. Work runs on the thread one piece at a time, in the order
// it was sent. Waiting for work from the thread itself runs it at once.
// Nothing thrown by a piece of work ends the thread: it is logged and
// reported (KRReportUncaught), and a caller who waits gets it rethrown.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/RunLoop.h"
#include "shared/UtilsNS/Threads/KROperation.h"

class KRThread : public std::enable_shared_from_this<KRThread> {
public:
    // The thread's body; it usually runs the run loop (runUntil) while its
    // owner needs it. Without a body the thread serves work until stopped.
    using Entry = std::function<void(KRThread&)>;

    // Starts a thread named `name` (empty: unnamed) that runs `entry`.
    static std::shared_ptr<KRThread> start(std::string name, Entry entry = nullptr);
    ~KRThread();

    // Runs the work on this thread; with `wait` the caller waits until it has
    // run and gets what it threw. Work sent after the thread has ended is
    // dropped (logged); a waiting caller then gets KRException.
    void performAction(KRWork work, bool wait = false);
    // Wraps the work in an operation, has this thread start it, waits when
    // asked, and returns the operation.
    std::shared_ptr<KRBlockOperation> performOperation(KRWork work, bool wait = false);
    // Makes the current run of the loop return.
    void wakeup();
    // Ends the loop for good: later work is dropped.
    void stop();

    // Serves work until the deadline, a wakeup or stop. Only on this thread.
    void runUntil(std::chrono::steady_clock::time_point deadline);

    bool isCurrent() const;
    const std::string& name() const { return name_; }
    bool isFinished() const;
    // Waits until the thread's body has returned.
    void waitUntilFinished() const;
    // The KRThread whose body is running on the calling thread, if any.
    static KRThread* current();

private:
    explicit KRThread(std::string name) : name_(std::move(name)) {}
    void run(Entry entry);
    void deliver(KRWork work, bool wait);

    std::string name_;
    Platform::RunLoop loop_;
    std::thread thread_;
    std::thread::id id_;
    mutable std::mutex finishLock_;
    mutable std::condition_variable finishChanged_;
    bool finished_ = false;
};
