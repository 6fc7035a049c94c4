#include "shared/UtilsNS/NS/KRDate.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <ctime>
#include <memory>
#include <mutex>

#include "shared/UtilsNS/Log/PYLogMain.h"

namespace UtilsNS {
namespace {

using std::chrono::milliseconds;

constexpr std::array<const char*, 16> kFormats = {
    "yyyy-MM-dd_HH-mm-ss",
    "EEE, d MMM yyyy HH:mm:ss zzz",
    "EEE, d MMM yyyy HH:mm zzz",
    "EEE, d MMM yyyy HH:mm:ss",
    "EEE, d MMM yyyy HH:mm",
    "d MMM yyyy HH:mm:ss zzz",
    "d MMM yyyy HH:mm zzz",
    "d MMM yyyy HH:mm:ss",
    "d MMM yyyy HH:mm",
    "yyyy'-'MM'-'dd'T'HH':'mm':'ss",
    "yyyy'-'MM'-'dd'T'HH':'mm':'ssZZZ",
    "yyyy'-'MM'-'dd'T'HH':'mm':'ss.SSSZZZ",
    "yyyy'-'MM'-'dd' 'HH':'mm':'ss",
    "yyyy'-'MM'-'dd' 'HH':'mm':'ssZZZ",
    "yyyy'.'MM'.'dd' 'HH':'mm':'ss.SSS",
    "yyyyMMdd HH:mm:ss",
};
constexpr size_t kLocalFormat = 0;

struct SharedFormatter {
    std::mutex lock;
    std::unique_ptr<icu::SimpleDateFormat> format;
};

struct Table {
    std::array<SharedFormatter, kFormats.size()> formatters;

    Table() {
        const icu::Locale posix("en_US_POSIX");
        for (size_t i = 0; i < kFormats.size(); ++i) {
            UErrorCode status = U_ZERO_ERROR;
            auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(kFormats[i]),
                                                                  posix, status);
            if (U_FAILURE(status)) continue;
            // The platform's formatters refuse what does not fit the pattern.
            format->setLenient(false);
            // Every formatter but the local one writes and reads UTC; the
            // local one gets the C library's offset for each moment (see
            // localOffset), so GMT is its starting point too.
            format->adoptTimeZone(icu::TimeZone::getGMT()->clone());
            formatters[i].format = std::move(format);
        }
    }
};

Table& table() {
    static Table t;
    return t;
}

int indexOf(const std::string& format) {
    for (size_t i = 0; i < kFormats.size(); ++i)
        if (format == kFormats[i]) return static_cast<int>(i);
    return -1;
}

// The offset from UTC, in milliseconds, that the C library applies at the
// moment: it follows TZ whether it names a zone or holds a POSIX rule.
int32_t localOffset(UDate moment) {
    const std::time_t seconds = static_cast<std::time_t>(std::floor(moment / 1000.0));
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return 0;
    return static_cast<int32_t>(local.tm_gmtoff) * 1000;
}

UDate toUDate(KRDate date) {
    return static_cast<UDate>(date.time_since_epoch().count());
}

KRDate fromUDate(UDate date) {
    return KRDate(milliseconds(static_cast<int64_t>(std::llround(date))));
}

// A wall-clock time read as if it were UTC, converted to the moment it names
// in the C library's zone.
std::optional<UDate> localWallToMoment(UDate wall) {
    const double wholeMs = std::floor(wall / 1000.0) * 1000.0;
    const std::time_t seconds = static_cast<std::time_t>(wholeMs / 1000.0);
    std::tm fields{};
    if (!gmtime_r(&seconds, &fields)) return std::nullopt;
    fields.tm_isdst = -1;
    const std::time_t moment = mktime(&fields);
    if (moment == static_cast<std::time_t>(-1) && fields.tm_year != 69) return std::nullopt;
    return static_cast<UDate>(moment) * 1000.0 + (wall - wholeMs);
}

std::optional<KRDate> parseAt(size_t index, const icu::UnicodeString& text) {
    SharedFormatter& shared = table().formatters[index];
    std::lock_guard<std::mutex> guard(shared.lock);
    if (!shared.format) return std::nullopt;
    if (index == kLocalFormat) shared.format->adoptTimeZone(icu::TimeZone::getGMT()->clone());
    icu::ParsePosition position(0);
    const UDate parsed = shared.format->parse(text, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) return std::nullopt;
    if (index == kLocalFormat) {
        auto moment = localWallToMoment(parsed);
        if (!moment) return std::nullopt;
        return fromUDate(*moment);
    }
    return fromUDate(parsed);
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<std::string> writeAt(size_t index, std::optional<KRDate> date) {
    if (!date) return std::nullopt;
    SharedFormatter& shared = table().formatters[index];
    std::lock_guard<std::mutex> guard(shared.lock);
    if (!shared.format) return std::nullopt;
    const UDate moment = toUDate(*date);
    if (index == kLocalFormat)
        shared.format->adoptTimeZone(new icu::SimpleTimeZone(localOffset(moment), "Local"));
    icu::UnicodeString out;
    shared.format->format(moment, out);
    return toUTF8(out);
}

void logUnparsed(const std::string& message) {
    PYLogMain::Shared().passEntry(PYLogEntry::newInProjectCalled(
        "UtilsNS_OSX", __FILE__, __PRETTY_FUNCTION__, __LINE__, 2, {}, [message] { return message; }));
}

std::optional<KRDate> firstThatParses(const icu::UnicodeString& text, std::initializer_list<size_t> formats) {
    for (size_t index : formats)
        if (auto date = parseAt(index, text)) return date;
    return std::nullopt;
}

icu::Locale userLocale(const std::string& name) {
    return name.empty() ? icu::Locale::getDefault() : icu::Locale(name.c_str());
}

icu::DateFormat::EStyle icuStyle(KRDateStyle style) {
    switch (style) {
        case KRDateStyle::Short:
            return icu::DateFormat::kShort;
        case KRDateStyle::Medium:
            return icu::DateFormat::kMedium;
        case KRDateStyle::Long:
            return icu::DateFormat::kLong;
        case KRDateStyle::Full:
            return icu::DateFormat::kFull;
        case KRDateStyle::None:
            break;
    }
    return icu::DateFormat::kNone;
}

// A private formatter's text of the moment in the C library's local time.
std::string writeLocal(icu::DateFormat* format, UDate moment) {
    if (!format) return std::string();
    format->adoptTimeZone(new icu::SimpleTimeZone(localOffset(moment), "Local"));
    icu::UnicodeString out;
    format->format(moment, out);
    return toUTF8(out);
}

void removeAll(std::string& text, const std::string& part) {
    if (part.empty()) return;
    for (size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
}

}  // namespace

bool hasSharedDateFormat(const std::string& format) {
    return indexOf(format) >= 0;
}

std::optional<KRDate> dateFromString(const std::string& text, const std::string& format) {
    const int index = indexOf(format);
    if (index < 0) return std::nullopt;
    return parseAt(static_cast<size_t>(index), icu::UnicodeString::fromUTF8(text));
}

std::optional<std::string> stringFromDate(std::optional<KRDate> date, const std::string& format) {
    const int index = indexOf(format);
    if (index < 0) return std::nullopt;
    return writeAt(static_cast<size_t>(index), date);
}

std::optional<KRDate> dateFromString_FileSystem(const std::string& text) {
    return dateFromString(text, KRDateFormat::FileSystem);
}
std::optional<KRDate> dateFromString_LogSystem(const std::string& text) {
    return dateFromString(text, KRDateFormat::LogSystem);
}
std::optional<KRDate> dateFromString_SharePoint2010(const std::string& text) {
    return dateFromString(text, KRDateFormat::SharePoint2010);
}
std::optional<KRDate> dateFromString_SharePoint2013(const std::string& text) {
    return dateFromString(text, KRDateFormat::SharePoint2013);
}

std::optional<KRDate> dateFromString_RFC822(const std::string& text) {
    icu::UnicodeString upper = icu::UnicodeString::fromUTF8(text);
    upper.toUpper(icu::Locale::getRoot());
    auto date = upper.indexOf(u',') >= 0 ? firstThatParses(upper, {1, 2, 3, 4})
                                         : firstThatParses(upper, {5, 6, 7, 8});
    if (!date) logUnparsed("Could not parse RFC822 date: \"" + toUTF8(upper) + "\" Possible invalid format.");
    return date;
}

std::optional<KRDate> dateFromString_RFC3339(const std::string& text) {
    icu::UnicodeString work = icu::UnicodeString::fromUTF8(text);
    work.toUpper(icu::Locale::getRoot());
    work.findAndReplace(u"Z", u"-0000");
    // Only the zone offset has a colon from position 20 on; the time of day
    // stays as written.
    if (work.length() > 20) {
        icu::UnicodeString tail = work.tempSubString(20);
        tail.findAndReplace(u":", u"");
        work.truncate(20);
        work.append(tail);
    }
    auto date = firstThatParses(work, {9, 10, 11, 12, 13});
    if (!date) logUnparsed("Could not parse RFC3339 date: \"" + toUTF8(work) + "\" Possible invalid format.");
    return date;
}

std::optional<std::string> stringFromDate_FileSystem(std::optional<KRDate> date) {
    return stringFromDate(date, KRDateFormat::FileSystem);
}
std::optional<std::string> stringFromDate_LogSystem(std::optional<KRDate> date) {
    return stringFromDate(date, KRDateFormat::LogSystem);
}
std::optional<std::string> stringFromDate_SharePoint2010(std::optional<KRDate> date) {
    return stringFromDate(date, KRDateFormat::SharePoint2010);
}
std::optional<std::string> stringFromDate_SharePoint2013(std::optional<KRDate> date) {
    return stringFromDate(date, KRDateFormat::SharePoint2013);
}
std::optional<std::string> stringFromDate_RFC822(std::optional<KRDate> date) {
    return stringFromDate(date, KRDateFormat::RFC822);
}
std::optional<std::string> stringFromDate_RFC3339(std::optional<KRDate> date) {
    return stringFromDate(date, KRDateFormat::RFC3339);
}

std::string yearStringFromDate(KRDate date) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(u"yyyy", icu::Locale::getDefault(), status);
    if (U_FAILURE(status)) return std::string();
    return writeLocal(&format, toUDate(date));
}

std::optional<std::string> dateTimeSeparator(KRDateStyle dateStyle, KRDateStyle timeStyle,
                                             const std::string& locale) {
    const icu::Locale where = userLocale(locale);
    const UDate now = toUDate(nowDate());
    std::unique_ptr<icu::DateFormat> dateOnly(
        icu::DateFormat::createDateInstance(icuStyle(dateStyle), where));
    std::unique_ptr<icu::DateFormat> timeOnly(
        icu::DateFormat::createTimeInstance(icuStyle(timeStyle), where));
    std::unique_ptr<icu::DateFormat> both(
        icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), where));
    const std::string d = writeLocal(dateOnly.get(), now);
    const std::string t = writeLocal(timeOnly.get(), now);
    std::string f = writeLocal(both.get(), now);
    if (f.size() < d.size() || f.size() < t.size() || f.compare(0, d.size(), d) != 0 ||
        f.compare(f.size() - t.size(), t.size(), t) != 0)
        return std::nullopt;
    removeAll(f, d);
    removeAll(f, t);
    return f;
}

KRDate numberOfDaysAgo(unsigned days) {
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    localtime_r(&now, &fields);
    fields.tm_mday -= static_cast<int>(std::min<unsigned>(days, 1u << 30));
    fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
    fields.tm_isdst = -1;
    return KRDate(std::chrono::seconds(mktime(&fields)));
}

KRDate numberOfWeeksAgo(unsigned weeks) {
    return numberOfDaysAgo(static_cast<unsigned>(std::min<uint64_t>(uint64_t(weeks) * 7, 1u << 30)));
}

KRDate emptyDate() {
    return KRDate(milliseconds(-62135596800000LL));
}

bool isEmptyDate(KRDate date) {
    return date == emptyDate();
}

KRDate nowDate() {
    return std::chrono::floor<milliseconds>(std::chrono::system_clock::now());
}

}  // namespace UtilsNS
