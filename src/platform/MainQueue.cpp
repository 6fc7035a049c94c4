#include "platform/MainQueue.h"

#include <utility>

namespace Platform {
namespace {

std::mutex& installLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<MainQueue>& installedQueue() {
    static std::shared_ptr<MainQueue> queue;
    return queue;
}

}  // namespace

MainQueue::~MainQueue() = default;

void MainQueue::install(std::shared_ptr<MainQueue> queue) {
    std::lock_guard<std::mutex> guard(installLock());
    installedQueue() = std::move(queue);
}

std::shared_ptr<MainQueue> MainQueue::installed() {
    std::lock_guard<std::mutex> guard(installLock());
    return installedQueue();
}

void MainQueue::post(Task task) {
    if (!task) return;
    if (auto queue = installed()) {
        queue->enqueue(std::move(task));
        return;
    }
    task();
}

void ManualMainQueue::enqueue(Task task) {
    if (!task) return;
    std::lock_guard<std::mutex> guard(lock_);
    tasks_.push_back(std::move(task));
}

size_t ManualMainQueue::drain() {
    size_t ran = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (tasks_.empty()) return ran;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Tasks report their own failures; one that throws must not strand
        // the ones queued after it.
        try {
            task();
        } catch (...) {
        }
        ++ran;
    }
}

size_t ManualMainQueue::pending() const {
    std::lock_guard<std::mutex> guard(lock_);
    return tasks_.size();
}

}  // namespace Platform
