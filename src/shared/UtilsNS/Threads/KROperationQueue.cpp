#include "shared/UtilsNS/Threads/KROperationQueue.h"

#include "platform/Thread.h"

KROperationQueue::KROperationQueue(std::string name, size_t maxConcurrent) : name_(std::move(name)) {
    for (size_t i = 0; i < std::max<size_t>(maxConcurrent, 1); ++i) workers_.emplace_back([this] { work(); });
}

KROperationQueue::~KROperationQueue() {
    std::deque<std::shared_ptr<KROperation>> dropped;
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        dropped.swap(pending_);
    }
    changed_.notify_all();
    for (auto& operation : dropped) operation->cancel();
    for (auto& worker : workers_) worker.join();
}

void KROperationQueue::addOperation(std::shared_ptr<KROperation> operation) {
    if (!operation) return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopping_) return;
        pending_.push_back(std::move(operation));
    }
    changed_.notify_all();
}

std::shared_ptr<KRBlockOperation> KROperationQueue::performOperationWithBlock(KRWork work) {
    auto operation = KRBlockOperation::newWithBlock(std::move(work));
    addOperation(operation);
    return operation;
}

void KROperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return pending_.empty() && running_ == 0; });
}

void KROperationQueue::work() {
    if (!name_.empty()) Platform::setCurrentThreadName(name_);
    for (;;) {
        std::shared_ptr<KROperation> operation;
        {
            std::unique_lock<std::mutex> guard(lock_);
            changed_.wait(guard, [this] { return stopping_ || !pending_.empty(); });
            if (pending_.empty()) return;
            operation = std::move(pending_.front());
            pending_.pop_front();
            ++running_;
        }
        KRRunReporting("queue " + name_, [&] { operation->start(); });
        operation.reset();
        {
            std::lock_guard<std::mutex> guard(lock_);
            --running_;
        }
        changed_.notify_all();
    }
}
