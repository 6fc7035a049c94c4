#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/UtilsNS/Log/PYLogMain.h"
#include "shared/UtilsNS/NS/KRDate.h"

using namespace UtilsNS;
using std::chrono::milliseconds;

namespace {

// 2024-05-01 10:20:30 UTC.
constexpr int64_t kMay1 = 1714558830000LL;

KRDate at(int64_t ms) {
    return KRDate(milliseconds(ms));
}

// Sets TZ for one test and puts the old value back.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> old_;
};

class CountingPipe : public PYLogPipe {
public:
    bool passEntry(const std::shared_ptr<PYLogEntry>& entry) override {
        messages.push_back(entry->message());
        return true;
    }
    std::vector<std::string> messages;
};

}  // namespace

TEST(KRDate, RFC3339Cascade) {
    const struct {
        const char* text;
        std::optional<int64_t> ms;
    } cases[] = {
        {"2024-05-01T10:20:30Z", kMay1},
        {"2024-05-01t10:20:30z", kMay1},
        {"2024-05-01T10:20:30", kMay1},
        {"2024-05-01T10:20:30.123+02:00", kMay1 - 2 * 3600000 + 123},
        {"2024-05-01T10:20:30+0530", kMay1 - 330 * 60000},
        {"2024-05-01 10:20:30", kMay1},
        {"2024-05-01 10:20:30-01:00", kMay1 + 3600000},
        {"2024-05-01", std::nullopt},
        {"2024-05-01T10:20:30+02:00 trailing", std::nullopt},
        {"not a date", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = dateFromString_RFC3339(c.text);
        if (c.ms) {
            ASSERT_TRUE(parsed) << c.text;
            EXPECT_EQ(parsed->time_since_epoch().count(), *c.ms) << c.text;
        } else {
            EXPECT_FALSE(parsed) << c.text;
        }
    }
}

TEST(KRDate, RFC822CascadeAndItsLogLine) {
    auto pipe = std::make_shared<CountingPipe>();
    PYLogMain::Shared().setPipes({pipe});
    PYLogMain::Shared().setLevelRoot(2);
    const struct {
        const char* text;
        std::optional<int64_t> ms;
    } cases[] = {
        {"Wed, 1 May 2024 10:20:30 GMT", kMay1},      {"wed, 01 may 2024 10:20:30 gmt", kMay1},
        {"Wed, 1 May 2024 10:20 GMT", kMay1 - 30000}, {"Wed, 1 May 2024 10:20:30", kMay1},
        {"1 May 2024 10:20:30 GMT", kMay1},           {"1 May 2024 10:20", kMay1 - 30000},
    };
    for (const auto& c : cases) {
        const auto parsed = dateFromString_RFC822(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->time_since_epoch().count(), *c.ms) << c.text;
    }
    EXPECT_TRUE(pipe->messages.empty());
    EXPECT_FALSE(dateFromString_RFC822("yesterday"));
    ASSERT_EQ(pipe->messages.size(), 1u);
    EXPECT_EQ(pipe->messages[0], "Could not parse RFC822 date: \"YESTERDAY\" Possible invalid format.");
    PYLogMain::Shared().setPipes({});
    PYLogMain::Shared().setLevelRoot(1);
}

TEST(KRDate, WritesEachForm) {
    const KRDate d = at(kMay1 + 45);
    EXPECT_EQ(stringFromDate_RFC3339(d), "2024-05-01T10:20:30");
    EXPECT_EQ(stringFromDate_RFC822(d), "Wed, 1 May 2024 10:20:30 GMT");
    EXPECT_EQ(stringFromDate_LogSystem(d), "2024.05.01 10:20:30.045");
    EXPECT_EQ(stringFromDate_SharePoint2010(d), "20240501 10:20:30");
    EXPECT_EQ(stringFromDate_SharePoint2013(d), "2024-05-01T10:20:30+0000");
    EXPECT_FALSE(stringFromDate_RFC3339(std::nullopt));
    EXPECT_FALSE(stringFromDate(d, "yyyy"));
    EXPECT_FALSE(dateFromString("2024", "yyyy"));
    EXPECT_TRUE(hasSharedDateFormat("d MMM yyyy HH:mm"));
    EXPECT_FALSE(hasSharedDateFormat("d MMM yyyy"));

    // Round trips through the forms that keep the whole moment.
    EXPECT_EQ(dateFromString_LogSystem(*stringFromDate_LogSystem(d)), d);
    EXPECT_EQ(dateFromString_SharePoint2013("2024-05-01T12:20:30+0200"), at(kMay1));
    EXPECT_EQ(dateFromString_SharePoint2010("20240501 10:20:30"), at(kMay1));
}

TEST(KRDate, FileSystemFormFollowsTheCLibraryZone) {
    {
        ZoneScope zone("UTC");
        EXPECT_EQ(stringFromDate_FileSystem(at(kMay1)), "2024-05-01_10-20-30");
        EXPECT_EQ(dateFromString_FileSystem("2024-05-01_10-20-30"), at(kMay1));
    }
    {
        // A POSIX rule string, which ICU's own zone detection does not read.
        ZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
        EXPECT_EQ(stringFromDate_FileSystem(at(kMay1)), "2024-05-01_06-20-30");
        EXPECT_EQ(dateFromString_FileSystem("2024-05-01_06-20-30"), at(kMay1));
        // Winter: standard time, five hours behind.
        EXPECT_EQ(stringFromDate_FileSystem(at(kMay1 - 150LL * 86400000)), "2023-12-03_05-20-30");
    }
    {
        ZoneScope zone("<+0530>-5:30");
        EXPECT_EQ(stringFromDate_FileSystem(at(kMay1)), "2024-05-01_15-50-30");
        EXPECT_EQ(dateFromString_FileSystem("2024-05-01_15-50-30"), at(kMay1));
        // Log lines stay in UTC whatever the zone.
        EXPECT_EQ(stringFromDate_LogSystem(at(kMay1)), "2024.05.01 10:20:30.000");
    }
    EXPECT_FALSE(dateFromString_FileSystem("2024-05-01 10-20-30"));
}

TEST(KRDate, CalendarHelpers) {
    ZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
    const KRDate today = numberOfDaysAgo(0);
    const std::time_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(today.time_since_epoch()).count();
    std::tm local{};
    localtime_r(&seconds, &local);
    EXPECT_EQ(local.tm_hour, 0);
    EXPECT_EQ(local.tm_min, 0);
    EXPECT_LE(today, nowDate());
    EXPECT_GT(today + std::chrono::hours(25), nowDate());

    // More days than the month has so far: an earlier month.
    const KRDate earlier = numberOfDaysAgo(static_cast<unsigned>(local.tm_mday) + 1);
    const std::time_t earlierSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(earlier.time_since_epoch()).count();
    std::tm earlierFields{};
    localtime_r(&earlierSeconds, &earlierFields);
    EXPECT_NE(earlierFields.tm_mon, local.tm_mon);
    EXPECT_EQ(earlierFields.tm_hour, 0);
    EXPECT_EQ(numberOfWeeksAgo(2), numberOfDaysAgo(14));

    EXPECT_TRUE(isEmptyDate(emptyDate()));
    EXPECT_FALSE(isEmptyDate(nowDate()));
    EXPECT_EQ(yearStringFromDate(at(kMay1)), "2024");
}

TEST(KRDate, DateTimeSeparator) {
    EXPECT_EQ(dateTimeSeparator(KRDateStyle::Short, KRDateStyle::Short, "en_US_POSIX"), ", ");
    EXPECT_EQ(dateTimeSeparator(KRDateStyle::Long, KRDateStyle::Short, "en_US"), " at ");
}
