#pragma once
// The time one page request may take. Recognition and document readers run
// on content we did not write; each checks the deadline before it starts
// and the recogniser also while it runs, so that one hostile page cannot hold
// the service.

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace ToolsNS {

class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    // No deadline.
    Deadline() = default;
    explicit Deadline(std::chrono::milliseconds budget) : end_(Clock::now() + budget) {}

    bool passed() const { return end_ && Clock::now() >= *end_; }
    // Milliseconds left, at least 1; nullopt without a deadline.
    std::optional<long> remainingMs() const {
        if (!end_) return std::nullopt;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*end_ - Clock::now()).count();
        return left < 1 ? 1 : static_cast<long>(left);
    }

private:
    std::optional<Clock::time_point> end_;
};

// A bound of Limits.h was reached: the object is left out of the index and
// the request goes on with the next one.
class LimitExceeded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ToolsNS
