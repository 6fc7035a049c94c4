#pragma once
// Work handed to the main thread. The application installs a queue served by
// its main loop; tests install a ManualMainQueue and drain it themselves, so
// that nothing waits on a clock.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace Platform {

class MainQueue {
public:
    using Task = std::function<void()>;

    virtual ~MainQueue();

    // Queues `task` to run on the main thread after the tasks queued before
    // it; never waits for it.
    virtual void enqueue(Task task) = 0;

    // Makes `queue` the process's main queue (null removes it).
    static void install(std::shared_ptr<MainQueue> queue);
    static std::shared_ptr<MainQueue> installed();

    // Hands `task` to the installed queue. With none installed there is no
    // main loop that could ever run it, so it runs at once on the calling
    // thread rather than being lost.
    static void post(Task task);
};

// A queue that runs its tasks only when drained.
class ManualMainQueue : public MainQueue {
public:
    void enqueue(Task task) override;

    // Runs queued tasks in order, including those queued while draining,
    // until none is left; returns how many ran. A task that throws does not
    // keep the tasks after it from running.
    size_t drain();

    size_t pending() const;

private:
    mutable std::mutex lock_;
    std::deque<Task> tasks_;
};

}  // namespace Platform
