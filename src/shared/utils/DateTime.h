#pragma once
// Korvanth::DateTime and Korvanth::TimeSpan: points in time and distances
// between them, kept as whole seconds plus nanoseconds in UTC, so that no
// page date depends on the machine's zone until it is shown. OneNote files
// carry times in two counts, seconds from the start of 1980 and tenths of
// microseconds from the start of 1601; both convert through this type.
//
// The platform date is std::chrono::system_clock::time_point.

#include <chrono>
#include <cstdint>

#include "shared/utils/String.h"

namespace Korvanth {

class TimeSpan {
public:
    constexpr TimeSpan() noexcept = default;
    constexpr TimeSpan(int64_t seconds, uint64_t nanoseconds) noexcept
        : seconds_(seconds), nanoseconds_(nanoseconds) {}

    constexpr int64_t seconds() const noexcept { return seconds_; }
    constexpr uint64_t nanoseconds() const noexcept { return nanoseconds_; }

private:
    int64_t seconds_ = 0;
    uint64_t nanoseconds_ = 0;
};

class DateTime {
public:
    using PlatformDate = std::chrono::system_clock::time_point;

    // 1980-01-01 00:00:00 UTC.
    DateTime() noexcept = default;
    // The platform date cut to whole seconds, rounding toward the 1980 epoch
    // (half a second before it gives the epoch itself); no fraction is kept.
    // Every date the platform can hold is taken.
    explicit DateTime(PlatformDate date) noexcept;
    DateTime(const DateTime&) noexcept = default;
    DateTime& operator=(const DateTime&) noexcept = default;
    virtual ~DateTime() = default;

    // The current system time, whole seconds.
    static DateTime NowUTC();
    static DateTime Min_1970_1_1() noexcept;
    static DateTime Min_1980_1_1() noexcept;

    // This instant plus `seconds` and `nanoseconds`; the fraction stays below
    // one second.
    DateTime AddSeconds(int64_t seconds, uint64_t nanoseconds) const noexcept;
    // This instant minus `other`; nanoseconds is always below one second.
    TimeSpan Subtract(const DateTime& other) const noexcept;
    TimeSpan SecondsFrom1970() const noexcept { return TimeSpan(seconds_, fraction_); }

    // Time32: seconds since 1980-01-01 UTC.
    static DateTime FromTime32(uint32_t value) noexcept;
    // Instants outside the Time32 range give its nearest end (0 or 0xFFFFFFFF).
    uint32_t ToTime32() const noexcept;
    // FILETIME: 100-nanosecond ticks since 1601-01-01 UTC.
    static DateTime FromFileTime(uint64_t value) noexcept;
    // Instants outside the FILETIME range give its nearest end.
    uint64_t ToFileTime() const noexcept;

    // DistantPast() before 1971-01-01 00:00:00 UTC, else the whole seconds;
    // instants beyond the platform date's range give its largest value.
    PlatformDate copyNS() const noexcept;
    // Stands for "no real date": the earliest platform date.
    static PlatformDate DistantPast() noexcept { return PlatformDate::min(); }

    // Local time in the current locale and time zone; empty when the
    // formatter gives nothing.
    String ToTimeStringAsLocalTime() const;          // time short
    String ToLongDateStringAsLocalTime() const;      // date full
    String ToLongDateTimeStringAsLocalTime() const;  // date short, time medium
    static String NowTimeString();
    static String NowLongDateString();
    static String NowLongDateTimeString();

    // The same whole second; the fraction is not compared.
    friend bool operator==(const DateTime& a, const DateTime& b) noexcept { return a.seconds_ == b.seconds_; }

private:
    constexpr DateTime(int64_t secondsSince1970, uint64_t fraction) noexcept
        : seconds_(secondsSince1970), fraction_(fraction) {}

    static constexpr int64_t kSeconds1970To1980 = 315532800;

    int64_t seconds_ = kSeconds1970To1980;  // since 1970-01-01 00:00:00 UTC
    uint64_t fraction_ = 0;                 // nanoseconds, below 1000000000
};

}  // namespace Korvanth
