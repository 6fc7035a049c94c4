#include "shared/UtilsNS/Threads/KRThread.h"

#include <exception>
#include <future>

#include "platform/Thread.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/Log/PYLogMain.h"

namespace {

thread_local KRThread* tCurrent = nullptr;

// How long a loop without an entry of its own sleeps between checks; work
// and stop wake it at once, so this only bounds an idle wait.
constexpr auto kIdleSlice = std::chrono::seconds(5);

}  // namespace

std::shared_ptr<KRThread> KRThread::start(std::string name, Entry entry) {
    std::shared_ptr<KRThread> thread(new KRThread(std::move(name)));
    std::promise<void> started;
    auto ready = started.get_future();
    // The thread holds itself while it runs, so its owner may let go first.
    thread->thread_ = std::thread([self = thread, entry = std::move(entry), &started]() mutable {
        self->id_ = std::this_thread::get_id();
        started.set_value();
        self->run(std::move(entry));
        // The last reference may be this one: then the handle is released on
        // its own thread, which detaches instead of joining itself.
        self.reset();
    });
    ready.wait();
    return thread;
}

KRThread::~KRThread() {
    loop_.stop();
    if (!thread_.joinable()) return;
    if (std::this_thread::get_id() == thread_.get_id()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

void KRThread::run(Entry entry) {
    tCurrent = this;
    if (!name_.empty()) Platform::setCurrentThreadName(name_);
    KRRunReporting("thread " + name_, [&] {
        if (entry) {
            entry(*this);
        } else {
            while (!loop_.stopped()) runUntil(std::chrono::steady_clock::now() + kIdleSlice);
        }
    });
    loop_.stop();
    tCurrent = nullptr;
    std::lock_guard<std::mutex> guard(finishLock_);
    finished_ = true;
    finishChanged_.notify_all();
}

void KRThread::runUntil(std::chrono::steady_clock::time_point deadline) {
    loop_.runUntil(deadline);
}

bool KRThread::isCurrent() const {
    return std::this_thread::get_id() == id_;
}

KRThread* KRThread::current() {
    return tCurrent;
}

void KRThread::deliver(KRWork work, bool wait) {
    if (!work) return;
    if (wait && isCurrent()) {
        work();
        return;
    }
    const std::string where = "thread " + name_;
    if (!wait) {
        if (!loop_.perform([where, work = std::move(work)] { KRRunReporting(where, work); }))
            KRReportUncaught(where,
                             std::make_exception_ptr(KRException("Work sent to a thread that has ended.")));
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto result = done->get_future();
    const bool queued = loop_.perform([done, work = std::move(work)] {
        try {
            work();
            done->set_value();
        } catch (...) {
            // The waiting caller gets it; it is its failure to handle.
            done->set_exception(std::current_exception());
        }
    });
    if (!queued) throw KRException("Work sent to a thread that has ended.");
    try {
        result.get();
    } catch (const std::future_error&) {
        // The thread ended before it came to the work.
        throw KRException("Work sent to a thread that has ended.");
    }
}

void KRThread::performAction(KRWork work, bool wait) {
    deliver(std::move(work), wait);
}

std::shared_ptr<KRBlockOperation> KRThread::performOperation(KRWork work, bool wait) {
    auto operation = KRBlockOperation::newWithBlock(std::move(work));
    deliver([operation] { operation->start(); }, wait);
    return operation;
}

void KRThread::wakeup() {
    loop_.wakeup();
}

void KRThread::stop() {
    loop_.stop();
}

bool KRThread::isFinished() const {
    std::lock_guard<std::mutex> guard(finishLock_);
    return finished_;
}

void KRThread::waitUntilFinished() const {
    std::unique_lock<std::mutex> guard(finishLock_);
    finishChanged_.wait(guard, [this] { return finished_; });
}
