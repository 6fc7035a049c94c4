#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "shared/utils/DateTime.h"

using Korvanth::DateTime;
using Korvanth::TimeSpan;
using namespace std::chrono;

namespace {

using PlatformDate = DateTime::PlatformDate;

PlatformDate at(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
    return PlatformDate(sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss});
}

int64_t secondsOf(const DateTime& t) {
    return t.SecondsFrom1970().seconds();
}
uint64_t fractionOf(const DateTime& t) {
    return t.SecondsFrom1970().nanoseconds();
}
int64_t secondsOf(PlatformDate p) {
    return duration_cast<seconds>(p.time_since_epoch()).count();
}

}  // namespace

TEST(DateTimeBasics, FixedInstants) {
    EXPECT_EQ(DateTime(), DateTime::Min_1980_1_1());
    EXPECT_EQ(secondsOf(DateTime::Min_1970_1_1()), 0);
    EXPECT_EQ(fractionOf(DateTime::Min_1970_1_1()), 0u);
    EXPECT_EQ(secondsOf(DateTime::Min_1980_1_1()), 315532800);
    EXPECT_EQ(fractionOf(DateTime()), 0u);
}

TEST(DateTimeBasics, EqualityIsByWholeSecond) {
    const DateTime noon(at(2020, 5, 1, 12, 0, 0));
    EXPECT_NE(DateTime(at(2020, 5, 1, 12, 1, 0)), DateTime(at(2020, 5, 1, 12, 0, 31)));
    EXPECT_EQ(noon, noon.AddSeconds(0, 999999999));
    EXPECT_NE(noon, noon.AddSeconds(0, 1000000000));
}

TEST(DateTimeArithmetic, AddSecondsCarriesTheFraction) {
    struct Case {
        uint64_t startFraction;
        int64_t addSeconds;
        uint64_t addNanoseconds;
        int64_t expectSeconds;  // relative to the start
        uint64_t expectFraction;
    };
    const Case cases[] = {
        {0, 86400, 0, 86400, 0},
        {600000000, 0, 1500000000, 2, 100000000},
        {999999999, 0, 1, 1, 0},
        {0, -1, 0, -1, 0},
        {500000000, -10, 500000000, -9, 0},
        // A Time32 value above 2^31 - 1 must not turn negative.
        {0, 4294967295LL, 0, 4294967295LL, 0},
        // No wrap-around however large the nanosecond count.
        {999999999, 0, std::numeric_limits<uint64_t>::max(), 18446744074LL, 709551614},
    };
    for (const auto& c : cases) {
        const DateTime start = DateTime::Min_1980_1_1().AddSeconds(0, c.startFraction);
        const DateTime r = start.AddSeconds(c.addSeconds, c.addNanoseconds);
        EXPECT_EQ(secondsOf(r) - secondsOf(start), c.expectSeconds)
            << c.addSeconds << " " << c.addNanoseconds;
        EXPECT_EQ(fractionOf(r), c.expectFraction) << c.addSeconds << " " << c.addNanoseconds;
    }
    EXPECT_EQ(DateTime::Min_1980_1_1().AddSeconds(86400, 0), DateTime(at(1980, 1, 2)));
}

TEST(DateTimeArithmetic, SubtractBorrowsFromTheSeconds) {
    struct Case {
        int64_t aSeconds;
        uint64_t aFraction;
        int64_t bSeconds;
        uint64_t bFraction;
        int64_t seconds;
        uint64_t nanoseconds;
    };
    const Case cases[] = {
        {1, 200000000, 0, 500000000, 0, 700000000},
        {5, 500000000, 2, 200000000, 3, 300000000},
        {0, 0, 1, 1, -2, 999999999},
        {0, 0, 0, 0, 0, 0},
        {-100, 0, 100, 0, -200, 0},
    };
    for (const auto& c : cases) {
        const DateTime a = DateTime::Min_1970_1_1().AddSeconds(c.aSeconds, c.aFraction);
        const DateTime b = DateTime::Min_1970_1_1().AddSeconds(c.bSeconds, c.bFraction);
        const TimeSpan d = a.Subtract(b);
        EXPECT_EQ(d.seconds(), c.seconds) << c.aSeconds << " - " << c.bSeconds;
        EXPECT_EQ(d.nanoseconds(), c.nanoseconds) << c.aSeconds << " - " << c.bSeconds;
    }
    EXPECT_EQ(TimeSpan().seconds(), 0);
    EXPECT_EQ(TimeSpan().nanoseconds(), 0u);
}

TEST(DateTimePlatform, FromPlatformDateTruncatesTheOffsetFrom1980TowardZero) {
    struct Case {
        PlatformDate date;
        PlatformDate expected;
    };
    const Case cases[] = {
        {at(2021, 6, 15, 12, 30, 45) + milliseconds{999}, at(2021, 6, 15, 12, 30, 45)},
        {at(1979, 12, 31, 23, 59, 59) + milliseconds{500}, at(1980, 1, 1)},
        {at(1960, 1, 1) + milliseconds{500}, at(1960, 1, 1, 0, 0, 1)},
        {at(1969, 12, 31, 23, 59, 59) + milliseconds{500}, at(1970, 1, 1)},
        // Beyond what a 32-bit offset from 1980 could hold.
        {at(1900, 3, 1, 8), at(1900, 3, 1, 8)},
        {at(2100, 1, 1), at(2100, 1, 1)},
        {at(2262, 1, 1), at(2262, 1, 1)},
    };
    for (const auto& c : cases) {
        const DateTime t(c.date);
        EXPECT_EQ(secondsOf(t), secondsOf(c.expected)) << secondsOf(c.date);
        EXPECT_EQ(fractionOf(t), 0u);
    }
    EXPECT_EQ(DateTime(at(2000, 2, 29, 1, 2, 3)),
              DateTime::Min_1970_1_1().AddSeconds(secondsOf(at(2000, 2, 29, 1, 2, 3)), 0));
    // The earliest and latest platform dates convert without overflow.
    EXPECT_LT(secondsOf(DateTime(PlatformDate::min())), 0);
    EXPECT_GT(secondsOf(DateTime(PlatformDate::max())), 0);
}

TEST(DateTimePlatform, CopyNSGivesDistantPastBefore1971) {
    struct Case {
        DateTime t;
        PlatformDate expected;
    };
    const Case cases[] = {
        {DateTime::Min_1970_1_1(), DateTime::DistantPast()},
        {DateTime(at(1970, 12, 31, 23, 59, 59)), DateTime::DistantPast()},
        {DateTime(at(1950, 1, 1)), DateTime::DistantPast()},
        {DateTime(at(1971, 1, 1)), at(1971, 1, 1)},
        {DateTime(at(2021, 6, 15)).AddSeconds(0, 750000000), at(2021, 6, 15)},
        // Beyond the platform date's range: its largest value, not an overflow.
        {DateTime::Min_1970_1_1().AddSeconds(int64_t{40000} * 366 * 86400, 0), PlatformDate::max()},
    };
    for (const auto& c : cases) EXPECT_EQ(c.t.copyNS(), c.expected) << secondsOf(c.t);
}

TEST(DateTimePlatform, NowAgreesWithTheSystemClock) {
    const int64_t before = secondsOf(system_clock::now());
    const DateTime now = DateTime::NowUTC();
    const int64_t after = secondsOf(system_clock::now());
    EXPECT_GE(secondsOf(now), before - 1);
    EXPECT_LE(secondsOf(now), after + 1);
    EXPECT_EQ(fractionOf(now), 0u);
}

TEST(DateTimeEncodings, Time32) {
    struct Case {
        uint32_t value;
        PlatformDate date;
    };
    const Case cases[] = {
        {0, at(1980, 1, 1)},
        {86400, at(1980, 1, 2)},
        {2147483647u, at(2048, 1, 19, 3, 14, 7)},
        {2147483648u, at(2048, 1, 19, 3, 14, 8)},
        {4294967295u, at(2116, 2, 7, 6, 28, 15)},
    };
    for (const auto& c : cases) {
        const DateTime t = DateTime::FromTime32(c.value);
        EXPECT_EQ(secondsOf(t), secondsOf(c.date)) << c.value;
        EXPECT_EQ(t.ToTime32(), c.value);
    }
    // Instants Time32 cannot hold give its nearest end rather than wrapping.
    EXPECT_EQ(DateTime(at(1979, 12, 31, 23, 59, 59)).ToTime32(), 0u);
    EXPECT_EQ(DateTime(at(2200, 1, 1)).ToTime32(), 4294967295u);
    EXPECT_EQ(DateTime::Min_1980_1_1().AddSeconds(5, 999999999).ToTime32(), 5u);
}

TEST(DateTimeEncodings, FileTime) {
    struct Case {
        uint64_t value;
        int64_t seconds;  // since 1970
        uint64_t fraction;
    };
    const Case cases[] = {
        {116444736000000000ull, 0, 0},
        {116444736000000001ull, 0, 100},
        {116444735999999999ull, -1, 999999900},
        {0, -11644473600LL, 0},
        {132682338450000000ull, secondsOf(at(2021, 6, 15, 12, 30, 45)), 0},
        // After 2038 the seconds no longer fit 32 bits.
        {139000000000000000ull, 2255526400LL, 0},
        {std::numeric_limits<uint64_t>::max(), 1833029933770LL, 955161500},
    };
    for (const auto& c : cases) {
        const DateTime t = DateTime::FromFileTime(c.value);
        EXPECT_EQ(secondsOf(t), c.seconds) << c.value;
        EXPECT_EQ(fractionOf(t), c.fraction) << c.value;
        EXPECT_EQ(t.ToFileTime(), c.value) << c.value;
    }
    // Instants FILETIME cannot hold give its nearest end.
    EXPECT_EQ(DateTime::Min_1970_1_1().AddSeconds(-11644473601LL, 999999999).ToFileTime(), 0u);
    EXPECT_EQ(DateTime::FromFileTime(std::numeric_limits<uint64_t>::max()).AddSeconds(1, 0).ToFileTime(),
              std::numeric_limits<uint64_t>::max());
}

TEST(DateTimeLocalText, FormatsTheInstantNotTheEpoch) {
    // Locale and time zone are the machine's, so only what holds in every
    // locale with Latin digits is checked: mid-June 2021 stays in 2021 in
    // every time zone.
    const DateTime t(at(2021, 6, 15, 12, 0, 0));
    const std::string longDate = t.ToLongDateStringAsLocalTime().utf8();
    EXPECT_NE(longDate.find("2021"), std::string::npos) << longDate;
    const std::string dateTime = t.ToLongDateTimeStringAsLocalTime().utf8();
    EXPECT_NE(dateTime.find("21"), std::string::npos) << dateTime;
    const std::string time = t.ToTimeStringAsLocalTime().utf8();
    EXPECT_FALSE(time.empty());
    EXPECT_EQ(time.find("2021"), std::string::npos) << time;
    EXPECT_FALSE(DateTime::NowTimeString().empty());
    EXPECT_FALSE(DateTime::NowLongDateString().empty());
    EXPECT_FALSE(DateTime::NowLongDateTimeString().empty());
}

// Sets TZ for the life of the object and puts the previous value back.
class ScopedTZ {
public:
    explicit ScopedTZ(const char* value) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", value, 1);
        ::tzset();
    }
    ~ScopedTZ() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTZ(const ScopedTZ&) = delete;
    ScopedTZ& operator=(const ScopedTZ&) = delete;

private:
    std::optional<std::string> old_;
};

TEST(DateTimeLocalText, FollowsTheZoneOfTheCLibrary) {
    // 10:00 UTC; the minutes of the local time show which offset was used,
    // whatever the locale's hour format. POSIX rules name no zone ICU knows,
    // yet the C library (and every other program) honours them.
    struct Case {
        const char* tz;
        const char* minutes;
    };
    const Case cases[] = {
        {"XYZ-5:45", ":45"},  // 15:45
        {"ABC+3:30", ":30"},  // 06:30
        {"UTC0", ":00"},
        {"Asia/Kathmandu", ":45"},  // a named zone still works (+5:45)
    };
    const DateTime t(at(2021, 1, 15, 10, 0, 0));
    for (const auto& c : cases) {
        ScopedTZ zone(c.tz);
        const std::string time = t.ToTimeStringAsLocalTime().utf8();
        EXPECT_NE(time.find(c.minutes), std::string::npos) << c.tz << ": " << time;
        const std::string dateTime = t.ToLongDateTimeStringAsLocalTime().utf8();
        EXPECT_NE(dateTime.find(c.minutes), std::string::npos) << c.tz << ": " << dateTime;
    }
}
