#pragma once
// A thread's run loop: a queue of tasks served by the thread that runs the
// loop, in order, one at a time. `runUntil` serves tasks until its deadline,
// a wakeup or a stop; other threads add tasks with `perform`.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace Platform {

class RunLoop {
public:
    using Task = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    // Queues the task; false (and the task dropped) once the loop is stopped.
    bool perform(Task task);
    // Makes the current or next runUntil return after the task it is running.
    void wakeup();
    // Refuses further tasks and wakes the loop; queued tasks are dropped.
    void stop();
    bool stopped() const;

    // Serves tasks until the deadline passes, wakeup is called or the loop is
    // stopped. Tasks must not throw (the caller wraps them); returns the
    // number of tasks run.
    size_t runUntil(Clock::time_point deadline);

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Task> tasks_;
    bool woken_ = false;
    bool stopped_ = false;
};

}  // namespace Platform
