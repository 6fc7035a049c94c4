#include "platform/RunLoop.h"

#include <utility>

namespace Platform {

bool RunLoop::perform(Task task) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopped_) return false;
        tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
    return true;
}

void RunLoop::wakeup() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        woken_ = true;
    }
    changed_.notify_all();
}

void RunLoop::stop() {
    std::deque<Task> dropped;
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopped_ = true;
        dropped.swap(tasks_);
    }
    changed_.notify_all();
    // Dropped outside the lock: a task's captures may call back into the loop.
    dropped.clear();
}

bool RunLoop::stopped() const {
    std::lock_guard<std::mutex> guard(lock_);
    return stopped_;
}

size_t RunLoop::runUntil(Clock::time_point deadline) {
    size_t ran = 0;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        if (stopped_) return ran;
        if (!tasks_.empty()) {
            Task task = std::move(tasks_.front());
            tasks_.pop_front();
            guard.unlock();
            task();
            task = nullptr;
            ++ran;
            guard.lock();
            continue;
        }
        if (woken_) {
            woken_ = false;
            return ran;
        }
        if (changed_.wait_until(guard, deadline) == std::cv_status::timeout && tasks_.empty() && !woken_)
            return ran;
    }
}

}  // namespace Platform
