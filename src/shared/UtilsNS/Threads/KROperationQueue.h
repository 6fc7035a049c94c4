#pragma once
// A queue that runs operations on worker threads of its own, up to a fixed
// number at once, in the order they were added. What an operation throws is
// logged and reported; it never ends a worker.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/UtilsNS/Threads/KROperation.h"

class KROperationQueue {
public:
    explicit KROperationQueue(std::string name, size_t maxConcurrent = 1);
    // Waits for the running operations; those not started are cancelled.
    ~KROperationQueue();
    KROperationQueue(const KROperationQueue&) = delete;
    KROperationQueue& operator=(const KROperationQueue&) = delete;

    void addOperation(std::shared_ptr<KROperation> operation);
    // Wraps the callable in an operation, queues it and returns it, so the
    // caller can wait for it or cancel it.
    std::shared_ptr<KRBlockOperation> performOperationWithBlock(KRWork work);
    // Waits until every operation added so far has run.
    void waitUntilAllOperationsAreFinished();

private:
    void work();

    std::string name_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<KROperation>> pending_;
    size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};
