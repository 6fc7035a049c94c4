#include "shared/UtilsNS/Foundation/DateText.h"

#include <fmt/format.h>

#include <ctime>

namespace UtilsNS {
namespace {

using Clock = std::chrono::system_clock;

// Whole seconds and the milliseconds within them, also before 1970.
std::time_t splitMillis(Clock::time_point time, long long& millis) {
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
    long long seconds = ms / 1000;
    millis = ms % 1000;
    if (millis < 0) millis += 1000, --seconds;
    return static_cast<std::time_t>(seconds);
}

}  // namespace

std::string timestamp() {
    return timestamp(Clock::now());
}

std::string timestamp(Clock::time_point time) {
    long long millis = 0;
    const std::time_t seconds = splitMillis(time, millis);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return std::string();
    return fmt::format("{:04d}-{:02d}-{:02d}_{:02d}-{:02d}-{:02d}", local.tm_year + 1900, local.tm_mon + 1,
                       local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

std::string toString_LogSystem(Clock::time_point time) {
    long long millis = 0;
    const std::time_t seconds = splitMillis(time, millis);
    std::tm utc{};
    if (!gmtime_r(&seconds, &utc)) return std::string();
    return fmt::format("{:04d}.{:02d}.{:02d} {:02d}:{:02d}:{:02d}.{:03d}", utc.tm_year + 1900, utc.tm_mon + 1,
                       utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
}

}  // namespace UtilsNS
