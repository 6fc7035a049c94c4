#pragma once
// Weighted progress operations and sequences of them.
//
// Each operation is worth a number of progress units. Its body reports
// either a ratio of its own work (done and total both non-zero, in any unit)
// or a bare step (a delta with done or total 0); a filter rescales that into
// the operation's units, never lets it go backwards, and reports the full
// weight when the body returns. A sequence runs its members one after
// another and reports the sum of their positions against the sum of their
// weights; a member may redirect it by throwing a break exception whose
// tail replaces the members not yet started.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/Threads/KROperation.h"

// (delta since the last report, done so far, total), in the reporter's units.
using KRProgressHandler = std::function<void(uint64_t delta, uint64_t done, uint64_t total)>;

class KRProgressOperation : public KROperation, public KRActiveObject {
public:
    using Body = std::function<void(KRProgressOperation&)>;

    // Runs the body; reports completion in units of the weight.
    static std::shared_ptr<KRProgressOperation> newWithWeight(uint64_t weight, Body body);
    // Weight 1; reports (1, 1, 1) once the body has run.
    static std::shared_ptr<KRProgressOperation> newAtomicWithBlock(Body body);
    // A wrapper with the inner operation's weight: it hands the inner
    // operation its filter and action handler, then runs the body with
    // itself (or, without a body, starts the inner operation). Cancelling
    // the wrapper cancels the inner operation.
    static std::shared_ptr<KRProgressOperation> newWithOperation(std::shared_ptr<KRProgressOperation> inner,
                                                                 Body body = nullptr);

    void cancel() override;

    uint64_t weight() const;
    void setWeight(uint64_t weight);
    KRProgressHandler onProgress() const;
    void setOnProgress(KRProgressHandler handler);
    // Calls the current onProgress, if any: how a body reports.
    void report(uint64_t delta, uint64_t done, uint64_t total) const;

protected:
    KRProgressOperation(uint64_t weight, Body body);
    void main() override;
    // The work of one run; a sequence replaces it with its own.
    virtual void runBody();
    // Whether a run that made no progress ends without a completion report
    // (a plain sequence of weightless members).
    virtual bool quietWhenNothingDone() const { return false; }

    // The lock of the operation's progress: recursive, because reports climb
    // from member to sequence and a sequence's own filter locks it again.
    std::recursive_mutex& progressLock() const { return *progressLock_; }

private:
    friend class KRProgressSequence;

    std::shared_ptr<std::recursive_mutex> progressLock_ = std::make_shared<std::recursive_mutex>();
    mutable std::mutex propertyLock_;
    KRProgressHandler onProgress_;
    uint64_t weight_ = 0;
    Body body_;
    std::weak_ptr<KRProgressOperation> inner_;
    std::shared_ptr<KRProgressOperation> innerUntilRun_;
};

class KRProgressSequence : public KRProgressOperation {
public:
    using Operations = std::vector<std::shared_ptr<KRProgressOperation>>;
    // Called with each member in turn instead of starting it (it may start it
    // elsewhere, on a queue).
    using StartBlock = std::function<void(const std::shared_ptr<KRProgressOperation>&)>;

    // Weight: the sum of the members' weights now.
    static std::shared_ptr<KRProgressSequence> newWithOperations(Operations operations,
                                                                 StartBlock start = nullptr);

    // Cancels the sequence and every member it was made with (not those of
    // a tail).
    void cancel() override;
    const Operations& operations() const { return operations_; }

protected:
    KRProgressSequence(Operations operations, StartBlock start);
    void runBody() override;
    bool quietWhenNothingDone() const override;

private:
    Operations operations_;
    StartBlock start_;
};
