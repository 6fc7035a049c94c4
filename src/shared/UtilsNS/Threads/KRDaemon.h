#pragma once
// Process-wide helpers of the toolbox: named daemons with a thread of their
// own, the chained handler of hidden diagnostic commands, and named time
// accumulators.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shared/UtilsNS/Threads/KRThread.h"

// A named worker whose thread turns its run loop, in 5-second slices, for as
// long as the daemon exists. Subclasses send their work to `thread()`.
class KRDaemon {
public:
    // Makes a daemon (or a subclass, constructed with `args`) and starts its
    // thread, named "<program identifier or app>.<name>" (unnamed for an
    // empty name).
    template <class D = KRDaemon, class... Args>
    static std::shared_ptr<D> newWithName(const std::string& name, Args&&... args) {
        std::shared_ptr<D> daemon(new D(std::forward<Args>(args)...));
        daemon->startThread(name, daemon);
        return daemon;
    }
    virtual ~KRDaemon();

    const std::shared_ptr<KRThread>& thread() const { return thread_; }

    // The length of one run-loop slice.
    static constexpr std::chrono::seconds kSlice{5};

protected:
    KRDaemon() = default;

private:
    void startThread(const std::string& name, const std::shared_ptr<KRDaemon>& self);
    std::shared_ptr<KRThread> thread_;
};

// The dispatcher of hidden diagnostic commands typed where a user can type
// text. Handlers registered earlier see each command first; a command is
// handled by the first handler that accepts it.
class KRArtifact {
public:
    // (command text, sender) → whether the command was handled.
    using Handler = std::function<bool(const std::string& command, const void* sender)>;

    static KRArtifact& Shared();
    Handler onCommand() const;
    // Adds a handler behind those already there; nothing is ever removed.
    void setOnCommand(Handler handler);

private:
    KRArtifact() = default;
    mutable std::mutex lock_;
    Handler onCommand_;
};

// Per-label stopwatch totals: timed code adds its elapsed microseconds under
// a label, and the sum so far is logged each time.
class KRClock {
public:
    static constexpr size_t kSlots = 100;

    static KRClock& Shared();
    static std::vector<std::string> labels();
    static void setLabels(std::vector<std::string> labels);
    // The position of the label's counter, registering it when new; none
    // once all slots are taken (a 101st label gets no counter).
    static std::optional<size_t> registerLabel(const std::string& label);
    // Adds to the counter at `slot`, logs "CLOCK '<label>': hh:mm:ss.mmm" and
    // returns the new total in microseconds.
    static uint64_t addMicroseconds(size_t slot, uint64_t microseconds);
    static uint64_t timer(size_t slot);
    // "hh:mm:ss.mmm" of a microsecond total.
    static std::string formatTotal(uint64_t microseconds);

private:
    KRClock() = default;
    std::mutex lock_;
    std::vector<std::string> labels_;
    std::array<uint64_t, kSlots> timers_{};
};
