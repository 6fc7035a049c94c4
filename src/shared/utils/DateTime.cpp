#include "shared/utils/DateTime.h"

#include <ctime>
#include <limits>
#include <memory>

namespace Korvanth {

namespace {

constexpr uint64_t kNanosPerSecond = 1000000000;
constexpr uint64_t kTicksPerSecond = 10000000;  // FILETIME ticks are 100 ns
constexpr int64_t kSeconds1601To1970 = 11644473600;
// Before this (1971-01-01 00:00:00 UTC) a date counts as no real date.
constexpr int64_t kLastDistantPastSecond = 31535999;

}  // namespace

DateTime::DateTime(PlatformDate date) noexcept {
    // 64-bit throughout: every date the platform can hold converts. The offset
    // from 1980 is truncated toward zero, so a date just before 1980 with a
    // sub-second part rounds up to the next whole second.
    using std::chrono::seconds;
    const auto sinceEpoch = date.time_since_epoch();
    const auto whole = std::chrono::duration_cast<seconds>(sinceEpoch);  // toward zero
    const auto rest = sinceEpoch - whole;                                // same sign as sinceEpoch
    int64_t offset = static_cast<int64_t>(whole.count()) - kSeconds1970To1980;
    if (offset < 0 && rest.count() > 0) ++offset;
    if (offset > 0 && rest.count() < 0) --offset;
    seconds_ = kSeconds1970To1980 + offset;
    fraction_ = 0;
}

DateTime DateTime::NowUTC() {
    return DateTime(static_cast<int64_t>(std::time(nullptr)), 0);
}

DateTime DateTime::Min_1970_1_1() noexcept {
    return DateTime(0, 0);
}

DateTime DateTime::Min_1980_1_1() noexcept {
    return DateTime(kSeconds1970To1980, 0);
}

DateTime DateTime::AddSeconds(int64_t seconds, uint64_t nanoseconds) const noexcept {
    // Split before adding so that no nanosecond count can wrap.
    uint64_t carry = nanoseconds / kNanosPerSecond;
    uint64_t fraction = fraction_ + nanoseconds % kNanosPerSecond;
    if (fraction >= kNanosPerSecond) {
        fraction -= kNanosPerSecond;
        ++carry;
    }
    return DateTime(seconds_ + seconds + static_cast<int64_t>(carry), fraction);
}

TimeSpan DateTime::Subtract(const DateTime& other) const noexcept {
    int64_t d = seconds_ - other.seconds_;
    if (fraction_ < other.fraction_) return TimeSpan(d - 1, fraction_ + kNanosPerSecond - other.fraction_);
    return TimeSpan(d, fraction_ - other.fraction_);
}

DateTime DateTime::FromTime32(uint32_t value) noexcept {
    return Min_1980_1_1().AddSeconds(value, 0);
}

uint32_t DateTime::ToTime32() const noexcept {
    // Wrapping would store a pre-1980 date as one in the 22nd century.
    const int64_t s = Subtract(Min_1980_1_1()).seconds();
    if (s < 0) return 0;
    if (s > int64_t{std::numeric_limits<uint32_t>::max()}) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(s);
}

DateTime DateTime::FromFileTime(uint64_t value) noexcept {
    return Min_1970_1_1().AddSeconds(static_cast<int64_t>(value / kTicksPerSecond) - kSeconds1601To1970,
                                     (value % kTicksPerSecond) * 100);
}

uint64_t DateTime::ToFileTime() const noexcept {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    const TimeSpan t = Subtract(Min_1970_1_1());
    if (t.seconds() < -kSeconds1601To1970) return 0;
    if (t.seconds() > static_cast<int64_t>(kMax / kTicksPerSecond) - kSeconds1601To1970) return kMax;
    const uint64_t ticks = static_cast<uint64_t>(t.seconds() + kSeconds1601To1970) * kTicksPerSecond;
    const uint64_t sub = t.nanoseconds() / 100;
    if (ticks > kMax - sub) return kMax;
    return ticks + sub;
}

DateTime::PlatformDate DateTime::copyNS() const noexcept {
    if (seconds_ <= kLastDistantPastSecond) return DistantPast();
    using PlatformDuration = PlatformDate::duration;
    constexpr auto kLast = std::chrono::duration_cast<std::chrono::seconds>(PlatformDuration::max()).count();
    if (seconds_ > kLast) return PlatformDate::max();
    return PlatformDate(std::chrono::duration_cast<PlatformDuration>(std::chrono::seconds(seconds_)));
}

}  // namespace Korvanth
