#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/Threads/KRProgressOperation.h"

namespace {

using Report = std::tuple<uint64_t, uint64_t, uint64_t>;

struct Recorder {
    std::vector<Report> reports;
    KRProgressHandler handler() {
        return [this](uint64_t d, uint64_t done, uint64_t total) { reports.emplace_back(d, done, total); };
    }
};

}  // namespace

TEST(KRProgressOperation, FilterMapsReportsIntoItsWeight) {
    const struct {
        const char* name;
        uint64_t weight;
        std::vector<Report> body;
        std::vector<Report> expected;
    } cases[] = {
        {"silent body completes once", 10, {}, {{10, 10, 10}}},
        {"fractions never move backwards", 10, {{0, 3, 4}, {0, 2, 4}}, {{7, 7, 10}, {0, 7, 10}, {3, 10, 10}}},
        {"plain deltas grow the total", 10, {{12, 0, 0}}, {{12, 12, 12}}},
        {"whole fraction is exact", 3, {{0, 2, 2}}, {{3, 3, 3}}},
        {"done beyond the weight grows the total", 3, {{0, 7, 7}}, {{7, 7, 7}}},
        {"weightless silent body says nothing", 0, {}, {}},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        auto op = KRProgressOperation::newWithWeight(c.weight, [&](KRProgressOperation& self) {
            for (auto [d, done, total] : c.body) self.report(d, done, total);
        });
        op->setOnProgress(recorder.handler());
        op->start();
        EXPECT_EQ(recorder.reports, c.expected) << c.name;
        EXPECT_TRUE(op->isFinished());
    }
}

TEST(KRProgressOperation, CancelStopsAndErrorsComplete) {
    Recorder cancelled;
    bool ran = false;
    auto op = KRProgressOperation::newWithWeight(10, [&](KRProgressOperation&) { ran = true; });
    op->setOnProgress(cancelled.handler());
    op->cancel();
    op->start();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(cancelled.reports.empty());
    EXPECT_TRUE(op->isFinished());

    // Cancelled while running: no completion report.
    Recorder midway;
    auto self = KRProgressOperation::newWithWeight(4, [](KRProgressOperation& me) {
        me.report(1, 0, 0);
        me.cancel();
    });
    self->setOnProgress(midway.handler());
    self->start();
    EXPECT_EQ(midway.reports, (std::vector<Report>{{1, 1, 4}}));

    // Another failure completes the progress first, then passes on.
    Recorder failing;
    auto broken =
        KRProgressOperation::newWithWeight(5, [](KRProgressOperation&) { throw std::runtime_error("x"); });
    broken->setOnProgress(failing.handler());
    EXPECT_THROW(broken->start(), std::runtime_error);
    EXPECT_EQ(failing.reports, (std::vector<Report>{{5, 5, 5}}));

    // A stop passes on without completion.
    Recorder stopped;
    auto stopping = KRProgressOperation::newWithWeight(
        5, [](KRProgressOperation&) { throw KRProgressOperationStopException(); });
    stopping->setOnProgress(stopped.handler());
    EXPECT_THROW(stopping->start(), KRProgressOperationStopException);
    EXPECT_TRUE(stopped.reports.empty());

    // Atomic: (1, 1, 1) and nothing more; runs once only.
    Recorder atomic;
    int runs = 0;
    auto once = KRProgressOperation::newAtomicWithBlock([&](KRProgressOperation&) { ++runs; });
    once->setOnProgress(atomic.handler());
    once->start();
    once->start();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(atomic.reports, (std::vector<Report>{{1, 1, 1}}));
}

TEST(KRProgressOperation, WrapperPassesFilterActionAndCancel) {
    Recorder recorder;
    auto inner = KRProgressOperation::newWithWeight(4, [](KRProgressOperation& me) { me.report(0, 1, 2); });
    auto wrapper = KRProgressOperation::newWithOperation(inner);
    EXPECT_EQ(wrapper->weight(), 4u);
    int actions = 0;
    wrapper->setOnAction([&](KRWork work) {
        ++actions;
        work();
    });
    wrapper->setOnProgress(recorder.handler());
    wrapper->start();
    EXPECT_TRUE(inner->isFinished());
    EXPECT_TRUE(inner->onAction());
    EXPECT_EQ(recorder.reports, (std::vector<Report>{{2, 2, 4}, {2, 4, 4}}));

    auto inner2 = KRProgressOperation::newWithWeight(1, nullptr);
    auto wrapper2 = KRProgressOperation::newWithOperation(inner2, [](KRProgressOperation&) {});
    wrapper2->cancel();
    EXPECT_TRUE(inner2->isCancelled());
}

TEST(KRProgressSequence, SumsMembersIntoItsWeight) {
    Recorder recorder;
    auto first = KRProgressOperation::newWithWeight(2, [](KRProgressOperation& me) { me.report(0, 1, 2); });
    auto second = KRProgressOperation::newWithWeight(3, nullptr);
    auto sequence = KRProgressSequence::newWithOperations({first, second});
    EXPECT_EQ(sequence->weight(), 5u);
    sequence->setOnProgress(recorder.handler());
    sequence->start();
    EXPECT_EQ(recorder.reports, (std::vector<Report>{{1, 1, 5}, {1, 2, 5}, {3, 5, 5}}));

    // Weightless or empty plain sequences say nothing, not even at the end.
    Recorder silent;
    auto empty = KRProgressSequence::newWithOperations({});
    empty->setOnProgress(silent.handler());
    empty->start();
    auto weightless = KRProgressSequence::newWithOperations({KRProgressOperation::newWithWeight(0, nullptr)});
    weightless->setOnProgress(silent.handler());
    weightless->start();
    EXPECT_TRUE(silent.reports.empty());
}

TEST(KRProgressSequence, StartBlockAndCancel) {
    std::vector<KRProgressOperation*> started;
    auto a = KRProgressOperation::newWithWeight(1, nullptr);
    auto b = KRProgressOperation::newWithWeight(1, nullptr);
    auto sequence = KRProgressSequence::newWithOperations({a, b}, [&](const auto& member) {
        started.push_back(member.get());
        member->start();
    });
    int actions = 0;
    sequence->setOnAction([&](KRWork work) {
        ++actions;
        work();
    });
    sequence->start();
    EXPECT_EQ(started, (std::vector<KRProgressOperation*>{a.get(), b.get()}));
    EXPECT_TRUE(a->onAction() && b->onAction());

    auto c = KRProgressOperation::newWithWeight(1, nullptr);
    auto cancelled = KRProgressSequence::newWithOperations({c});
    cancelled->cancel();
    EXPECT_TRUE(c->isCancelled());
}

TEST(KRProgressSequence, BreakRedirectsToTheTail) {
    std::vector<std::string> ran;
    Recorder recorder;
    auto tailA = KRProgressOperation::newWithWeight(1, [&](KRProgressOperation&) { ran.push_back("tailA"); });
    auto tailB = KRProgressOperation::newWithWeight(1, [&](KRProgressOperation&) { ran.push_back("tailB"); });
    auto breaker = KRProgressOperation::newWithWeight(2, [&](KRProgressOperation& me) {
        ran.push_back("breaker");
        me.report(0, 1, 1);
        throw KRProgressSequenceBreakException({tailA, tailB});
    });
    auto dropped =
        KRProgressOperation::newWithWeight(5, [&](KRProgressOperation&) { ran.push_back("dropped"); });
    auto sequence = KRProgressSequence::newWithOperations({breaker, dropped});
    sequence->setOnProgress(recorder.handler());
    EXPECT_NO_THROW(sequence->start());
    EXPECT_EQ(ran, (std::vector<std::string>{"breaker", "tailA", "tailB"}));
    EXPECT_FALSE(dropped->isFinished());
    ASSERT_FALSE(recorder.reports.empty());
    // The redirected sequence ends complete: breaker's 2 and the tail's 2 of 4.
    EXPECT_EQ(std::get<1>(recorder.reports.back()), std::get<2>(recorder.reports.back()));

    // A break outside any sequence reaches the caller.
    auto lone = KRProgressOperation::newWithWeight(
        1, [](KRProgressOperation&) { throw KRProgressSequenceBreakException({}); });
    EXPECT_THROW(lone->start(), KRProgressSequenceBreakException);

    // A stop in a member ends the whole sequence.
    auto stopper = KRProgressOperation::newWithWeight(
        1, [](KRProgressOperation&) { throw KRProgressOperationStopException(); });
    auto after = KRProgressOperation::newWithWeight(1, nullptr);
    auto stoppedSequence = KRProgressSequence::newWithOperations({stopper, after});
    EXPECT_THROW(stoppedSequence->start(), KRProgressOperationStopException);
    EXPECT_FALSE(after->isFinished());
}
