#include "shared/utils/DateTime.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/unistr.h>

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

// The zone the C library takes for local time at that instant, as a fixed
// offset. ICU reads TZ itself but knows only zone names: a POSIX rule such
// as "XYZ-5:45" leaves it at UTC while every other program on the machine
// shows the rule's time. The C library's offset at the instant is what the
// user sees elsewhere, so the text follows it; the formats used here name
// no zone, so a fixed offset loses nothing.
icu::TimeZone* libcZoneAt(int64_t secondsSince1970) {
    // tzset, because localtime_r need not look at TZ again after a change.
    ::tzset();
    const std::time_t instant = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    if (!::localtime_r(&instant, &local)) return nullptr;
    const icu::UnicodeString id(local.tm_zone ? local.tm_zone : "");
    return new icu::SimpleTimeZone(static_cast<int32_t>(local.tm_gmtoff * 1000), id);
}

String formatLocal(int64_t secondsSince1970, icu::DateFormat::EStyle dateStyle,
                   icu::DateFormat::EStyle timeStyle) {
    // A new formatter per call: formatters are not safe to share between
    // threads, and the locale or time zone may have changed since the last.
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, icu::Locale::getDefault()));
    if (!formatter) return String();
    if (icu::TimeZone* zone = libcZoneAt(secondsSince1970)) formatter->adoptTimeZone(zone);
    icu::UnicodeString text;
    formatter->format(static_cast<UDate>(secondsSince1970) * 1000.0, text);
    String out;
    out.reserve(static_cast<size_t>(text.length()));
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
        out.push_back(static_cast<wchar_t>(text.char32At(i)));
    return out;
}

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

String DateTime::ToTimeStringAsLocalTime() const {
    return formatLocal(seconds_, icu::DateFormat::kNone, icu::DateFormat::kShort);
}

String DateTime::ToLongDateStringAsLocalTime() const {
    return formatLocal(seconds_, icu::DateFormat::kFull, icu::DateFormat::kNone);
}

String DateTime::ToLongDateTimeStringAsLocalTime() const {
    return formatLocal(seconds_, icu::DateFormat::kShort, icu::DateFormat::kMedium);
}

String DateTime::NowTimeString() {
    return NowUTC().ToTimeStringAsLocalTime();
}

String DateTime::NowLongDateString() {
    return NowUTC().ToLongDateStringAsLocalTime();
}

String DateTime::NowLongDateTimeString() {
    return NowUTC().ToLongDateTimeStringAsLocalTime();
}

}  // namespace Korvanth
