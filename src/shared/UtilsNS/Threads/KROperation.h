#pragma once
// Operations: a piece of work that runs at most once, can be cancelled
// before it starts and can be waited for; and the action-handler convention
// by which an owner lets its user decide where work runs.

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

using KRWork = std::function<void()>;
// Takes a piece of work and runs it: at once, later, or on another thread.
using KRActionHandler = std::function<void(KRWork)>;

// Something that offers an action handler: it hands each piece of work to
// the handler when one is set and runs the work itself when not.
class KRActiveObject {
public:
    KRActiveObject() = default;
    explicit KRActiveObject(KRActionHandler handler) : onAction_(std::move(handler)) {}
    virtual ~KRActiveObject() = default;

    KRActionHandler onAction() const;
    void setOnAction(KRActionHandler handler);

protected:
    // Through the handler, or at once without one.
    void performAction(KRWork work) const;

private:
    mutable std::mutex actionLock_;
    KRActionHandler onAction_;
};

class KROperation : public std::enable_shared_from_this<KROperation> {
public:
    KROperation() = default;
    KROperation(const KROperation&) = delete;
    KROperation& operator=(const KROperation&) = delete;
    virtual ~KROperation();

    // Runs the work on the calling thread, once: a cancelled operation that
    // has not started only becomes finished, and a second start does
    // nothing. An exception of the work marks the operation finished and
    // then leaves start.
    void start();
    virtual void cancel();

    bool isCancelled() const;
    bool isExecuting() const;
    bool isFinished() const;
    void waitUntilFinished() const;

protected:
    virtual void main() = 0;

private:
    mutable std::mutex stateLock_;
    mutable std::condition_variable finishedChanged_;
    bool cancelled_ = false;
    bool executing_ = false;
    bool finished_ = false;
};

// An operation that runs one callable.
class KRBlockOperation : public KROperation {
public:
    explicit KRBlockOperation(KRWork work) : work_(std::move(work)) {}
    static std::shared_ptr<KRBlockOperation> newWithBlock(KRWork work) {
        return std::make_shared<KRBlockOperation>(std::move(work));
    }

protected:
    void main() override;

private:
    KRWork work_;
};

// Logs an exception that reached the top of a thread or a queued task at
// level 1 and hands it to the installed reporter, if any. `where` names the
// thread or queue.
void KRReportUncaught(const std::string& where, std::exception_ptr exception);
using KRUncaughtReporter = std::function<void(const std::string& where, std::exception_ptr)>;
void KRSetUncaughtReporter(KRUncaughtReporter reporter);
// Runs the work and reports whatever it throws; true when it returned.
bool KRRunReporting(const std::string& where, const KRWork& work);
