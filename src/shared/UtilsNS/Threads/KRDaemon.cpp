#include "shared/UtilsNS/Threads/KRDaemon.h"

#include <fmt/format.h>

#include "platform/Bundle.h"
#include "shared/UtilsNS/Log/PYLogMain.h"

// ---------------------------------------------------------------- KRDaemon

void KRDaemon::startThread(const std::string& name, const std::shared_ptr<KRDaemon>& self) {
    std::string threadName;
    if (!name.empty()) {
        std::string identifier = Platform::bundleIdentifier();
        threadName = (identifier.empty() ? std::string("app") : identifier) + "." + name;
    }
    // The thread holds the daemon only weakly: the daemon may go while the
    // thread waits, and the loop then ends.
    std::weak_ptr<KRDaemon> weak = self;
    thread_ = KRThread::start(threadName, [weak](KRThread& thread) {
        while (!weak.expired()) thread.runUntil(std::chrono::steady_clock::now() + kSlice);
    });
}

KRDaemon::~KRDaemon() {
    // Ends the current slice at once rather than up to a slice later.
    if (thread_) thread_->wakeup();
}

// ---------------------------------------------------------------- KRArtifact

KRArtifact& KRArtifact::Shared() {
    static KRArtifact* shared = new KRArtifact();  // lives for the whole process
    return *shared;
}

KRArtifact::Handler KRArtifact::onCommand() const {
    std::lock_guard<std::mutex> guard(lock_);
    return onCommand_;
}

void KRArtifact::setOnCommand(Handler handler) {
    if (!handler) return;
    std::lock_guard<std::mutex> guard(lock_);
    if (!onCommand_) {
        onCommand_ = std::move(handler);
        return;
    }
    onCommand_ = [first = std::move(onCommand_), then = std::move(handler)](const std::string& command,
                                                                            const void* sender) {
        return first(command, sender) || then(command, sender);
    };
}

// ---------------------------------------------------------------- KRClock

KRClock& KRClock::Shared() {
    static KRClock* shared = new KRClock();  // lives for the whole process
    return *shared;
}

std::vector<std::string> KRClock::labels() {
    std::lock_guard<std::mutex> guard(Shared().lock_);
    return Shared().labels_;
}

void KRClock::setLabels(std::vector<std::string> labels) {
    std::lock_guard<std::mutex> guard(Shared().lock_);
    if (labels.size() > kSlots) labels.resize(kSlots);
    Shared().labels_ = std::move(labels);
}

std::optional<size_t> KRClock::registerLabel(const std::string& label) {
    KRClock& clock = Shared();
    std::lock_guard<std::mutex> guard(clock.lock_);
    for (size_t i = 0; i < clock.labels_.size(); ++i)
        if (clock.labels_[i] == label) return i;
    if (clock.labels_.size() >= kSlots) return std::nullopt;
    clock.labels_.push_back(label);
    return clock.labels_.size() - 1;
}

std::string KRClock::formatTotal(uint64_t microseconds) {
    const uint64_t ms = microseconds / 1000;
    return fmt::format("{:02}:{:02}:{:02}.{:03}", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

uint64_t KRClock::addMicroseconds(size_t slot, uint64_t microseconds) {
    KRClock& clock = Shared();
    uint64_t total;
    std::string label;
    {
        std::lock_guard<std::mutex> guard(clock.lock_);
        if (slot >= kSlots) return 0;
        total = clock.timers_[slot] += microseconds;
        if (slot < clock.labels_.size()) label = clock.labels_[slot];
    }
    std::string message = "CLOCK '" + label + "': " + formatTotal(total);
    PYLogMain::Shared().passEntry(PYLogEntry::newInProjectCalled(
        "UtilsNS_OSX", __FILE__, __PRETTY_FUNCTION__, __LINE__, 2, {}, [message] { return message; }));
    return total;
}

uint64_t KRClock::timer(size_t slot) {
    std::lock_guard<std::mutex> guard(Shared().lock_);
    return slot < kSlots ? Shared().timers_[slot] : 0;
}
