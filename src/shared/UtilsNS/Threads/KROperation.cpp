#include "shared/UtilsNS/Threads/KROperation.h"

#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/Log/PYLogMain.h"

KRActionHandler KRActiveObject::onAction() const {
    std::lock_guard<std::mutex> guard(actionLock_);
    return onAction_;
}

void KRActiveObject::setOnAction(KRActionHandler handler) {
    std::lock_guard<std::mutex> guard(actionLock_);
    onAction_ = std::move(handler);
}

void KRActiveObject::performAction(KRWork work) const {
    if (!work) return;
    if (KRActionHandler handler = onAction()) {
        handler(std::move(work));
    } else {
        work();
    }
}

KROperation::~KROperation() = default;

void KROperation::start() {
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        if (executing_ || finished_) return;
        if (cancelled_) {
            finished_ = true;
            finishedChanged_.notify_all();
            return;
        }
        executing_ = true;
    }
    const auto finish = [this] {
        std::lock_guard<std::mutex> guard(stateLock_);
        executing_ = false;
        finished_ = true;
        finishedChanged_.notify_all();
    };
    try {
        main();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void KROperation::cancel() {
    std::lock_guard<std::mutex> guard(stateLock_);
    cancelled_ = true;
}

bool KROperation::isCancelled() const {
    std::lock_guard<std::mutex> guard(stateLock_);
    return cancelled_;
}

bool KROperation::isExecuting() const {
    std::lock_guard<std::mutex> guard(stateLock_);
    return executing_;
}

bool KROperation::isFinished() const {
    std::lock_guard<std::mutex> guard(stateLock_);
    return finished_;
}

void KROperation::waitUntilFinished() const {
    std::unique_lock<std::mutex> guard(stateLock_);
    finishedChanged_.wait(guard, [this] { return finished_; });
}

void KRBlockOperation::main() {
    if (work_) work_();
}

namespace {

std::mutex& reporterLock() {
    static std::mutex lock;
    return lock;
}
KRUncaughtReporter& reporter() {
    static KRUncaughtReporter installed;
    return installed;
}

std::string describe(std::exception_ptr exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const KRException& e) {
        return e.name() + ": " + e.description();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown";
    }
}

}  // namespace

void KRReportUncaught(const std::string& where, std::exception_ptr exception) {
    if (!exception) return;
    const std::string message = KRRedactForLog("Uncaught exception in " + where + ": " + describe(exception));
    PYLogMain::Shared().passEntry(PYLogEntry::newInProjectCalled(
        "UtilsNS_OSX", __FILE__, __PRETTY_FUNCTION__, __LINE__, 1, {}, [message] { return message; }));
    KRUncaughtReporter handler;
    {
        std::lock_guard<std::mutex> guard(reporterLock());
        handler = reporter();
    }
    if (!handler) return;
    // A reporter that fails must not take the thread down either.
    try {
        handler(where, exception);
    } catch (...) {
    }
}

void KRSetUncaughtReporter(KRUncaughtReporter handler) {
    std::lock_guard<std::mutex> guard(reporterLock());
    reporter() = std::move(handler);
}

bool KRRunReporting(const std::string& where, const KRWork& work) {
    try {
        if (work) work();
        return true;
    } catch (...) {
        KRReportUncaught(where, std::current_exception());
        return false;
    }
}
