#include "shared/UtilsNS/Threads/KRProgressOperation.h"

#include <algorithm>
#include <map>
#include <typeinfo>

// ---------------------------------------------------------------- KRProgressOperation

KRProgressOperation::KRProgressOperation(uint64_t weight, Body body)
    : weight_(weight), body_(std::move(body)) {}

std::shared_ptr<KRProgressOperation> KRProgressOperation::newWithWeight(uint64_t weight, Body body) {
    return std::shared_ptr<KRProgressOperation>(new KRProgressOperation(weight, std::move(body)));
}

std::shared_ptr<KRProgressOperation> KRProgressOperation::newAtomicWithBlock(Body body) {
    // The filter's completion report after the body is the (1, 1, 1).
    return newWithWeight(1, std::move(body));
}

std::shared_ptr<KRProgressOperation> KRProgressOperation::newWithOperation(
    std::shared_ptr<KRProgressOperation> inner, Body body) {
    auto wrapper = newWithWeight(inner ? inner->weight() : 0, std::move(body));
    wrapper->inner_ = inner;
    wrapper->innerUntilRun_ = std::move(inner);
    return wrapper;
}

void KRProgressOperation::cancel() {
    KROperation::cancel();
    std::shared_ptr<KRProgressOperation> inner;
    {
        std::lock_guard<std::mutex> guard(propertyLock_);
        inner = inner_.lock();
    }
    if (inner) inner->cancel();
}

uint64_t KRProgressOperation::weight() const {
    std::lock_guard<std::mutex> guard(propertyLock_);
    return weight_;
}

void KRProgressOperation::setWeight(uint64_t weight) {
    std::lock_guard<std::mutex> guard(propertyLock_);
    weight_ = weight;
}

KRProgressHandler KRProgressOperation::onProgress() const {
    std::lock_guard<std::mutex> guard(propertyLock_);
    return onProgress_;
}

void KRProgressOperation::setOnProgress(KRProgressHandler handler) {
    std::lock_guard<std::mutex> guard(propertyLock_);
    onProgress_ = std::move(handler);
}

void KRProgressOperation::report(uint64_t delta, uint64_t done, uint64_t total) const {
    if (KRProgressHandler handler = onProgress()) handler(delta, done, total);
}

void KRProgressOperation::main() {
    struct Counters {
        uint64_t total, position = 0, received = 0;
    };
    auto counters = std::make_shared<Counters>(Counters{weight()});
    const KRProgressHandler outer = onProgress();
    auto lock = progressLock_;
    // The filter stays installed after the run: late reports of a member
    // started elsewhere still land in the right units.
    setOnProgress([counters, lock, outer](uint64_t delta, uint64_t done, uint64_t total) {
        std::lock_guard<std::recursive_mutex> guard(*lock);
        Counters& c = *counters;
        c.received += delta;
        uint64_t position = std::max({c.received, c.position, done});
        const uint64_t grown = std::max({c.total, position, total});
        uint64_t passed;
        if (done != 0 && total != 0) {
            position = done == total
                           ? grown
                           : static_cast<uint64_t>(static_cast<double>(grown) *
                                                   (static_cast<double>(done) / static_cast<double>(total)));
            passed = position >= c.position ? position - c.position : 0;
        } else {
            passed = position - c.position;
        }
        c.position = std::max(c.position, position);
        c.total = grown;
        if (outer) outer(passed, c.position, c.total);
    });

    const auto complete = [&] {
        uint64_t position, total;
        {
            std::lock_guard<std::recursive_mutex> guard(*lock);
            position = counters->position;
            total = counters->total;
        }
        if (position < total) report(total - position, total, total);
    };

    try {
        runBody();
    } catch (const KRProgressOperationStopException&) {
        throw;
    } catch (...) {
        // The user's progress still reaches its end; the failure goes on.
        complete();
        throw;
    }
    if (isCancelled()) return;
    if (quietWhenNothingDone()) {
        std::lock_guard<std::recursive_mutex> guard(*lock);
        if (counters->position == 0) return;
    }
    complete();
}

void KRProgressOperation::runBody() {
    std::shared_ptr<KRProgressOperation> inner;
    {
        std::lock_guard<std::mutex> guard(propertyLock_);
        inner = std::move(innerUntilRun_);
    }
    if (inner) {
        inner->setOnProgress(onProgress());
        inner->setOnAction(onAction());
        if (body_) {
            body_(*this);
        } else {
            inner->start();
        }
        return;
    }
    if (body_) body_(*this);
}

// ---------------------------------------------------------------- KRProgressSequence

namespace {

uint64_t sumOfWeights(const KRProgressSequence::Operations& operations) {
    uint64_t sum = 0;
    for (const auto& operation : operations)
        if (operation) sum += operation->weight();
    return sum;
}

bool hasRun(const KRProgressOperation& operation) {
    return operation.isFinished() || operation.isExecuting();
}

}  // namespace

KRProgressSequence::KRProgressSequence(Operations operations, StartBlock start)
    : KRProgressOperation(sumOfWeights(operations), nullptr), start_(std::move(start)) {
    for (auto& operation : operations)
        if (operation) operations_.push_back(std::move(operation));
}

std::shared_ptr<KRProgressSequence> KRProgressSequence::newWithOperations(Operations operations,
                                                                          StartBlock start) {
    return std::shared_ptr<KRProgressSequence>(
        new KRProgressSequence(std::move(operations), std::move(start)));
}

void KRProgressSequence::cancel() {
    KRProgressOperation::cancel();
    for (const auto& operation : operations_) operation->cancel();
}

bool KRProgressSequence::quietWhenNothingDone() const {
    return typeid(*this) == typeid(KRProgressSequence);
}

void KRProgressSequence::runBody() {
    struct Record {
        uint64_t weight = 0, position = 0;
    };
    struct Pass {
        uint64_t number = 0, total = 0, done = 0;
        std::map<const KRProgressOperation*, Record> records;
    };
    auto pass = std::make_shared<Pass>();
    auto lock = progressLock_;
    const std::weak_ptr<KROperation> weakSelf = weak_from_this();

    Operations pending = operations_;
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> guard(*lock);
            ++pass->number;
            pass->total = pass->done = 0;
            std::map<const KRProgressOperation*, Record> records;
            for (const auto& member : pending) {
                Record record;
                if (hasRun(*member)) {
                    auto found = pass->records.find(member.get());
                    if (found != pass->records.end()) record = found->second;
                    pass->done += record.weight;
                    member->setOnProgress(nullptr);
                } else {
                    record.weight = member->weight();
                    const uint64_t number = pass->number;
                    const KRProgressOperation* key = member.get();
                    member->setOnProgress([pass, lock, weakSelf, number, key](uint64_t delta, uint64_t done,
                                                                              uint64_t total) {
                        std::lock_guard<std::recursive_mutex> guard(*lock);
                        if (pass->number != number) return;  // a handler of an earlier pass
                        Record& r = pass->records[key];
                        pass->done = pass->done + done - r.position;
                        r.position = done;
                        if (total != r.weight) {
                            pass->total = pass->total + total - r.weight;
                            r.weight = total;
                        }
                        if (auto self = weakSelf.lock())
                            static_cast<KRProgressSequence&>(*self).report(delta, pass->done, pass->total);
                    });
                }
                records[member.get()] = record;
                pass->total += record.weight;
            }
            pass->records = std::move(records);
        }
        try {
            while (!pending.empty()) {
                const auto member = pending.front();
                if (!hasRun(*member)) {
                    member->setOnAction(onAction());
                    if (start_) {
                        start_(member);
                    } else {
                        member->start();
                    }
                }
                pending.erase(pending.begin());
            }
            return;
        } catch (const KRProgressSequenceBreakException& redirect) {
            Operations next;
            for (const auto& member : pending) {
                if (!hasRun(*member)) break;
                next.push_back(member);
            }
            for (const auto& member : redirect.tail())
                if (member) next.push_back(member);
            pending = std::move(next);
        }
    }
}
