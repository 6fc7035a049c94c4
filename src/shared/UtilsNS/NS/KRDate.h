#pragma once
// Fixed-format date text used by the object layer: names of files and
// folders, log lines, WebDAV and SharePoint date fields, and RFC 822 / RFC
// 3339 forms. Each form has a single shared ICU formatter ("en_US_POSIX"
// locale) guarded by a lock of its own, since ICU formatters are not
// thread-safe.
//
// Dates are milliseconds since 1970 UTC, so that the platform's distant past
// (year 1), which stands for "no date", fits.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace UtilsNS {

using KRDate = std::chrono::sys_time<std::chrono::milliseconds>;

// The formats of the shared table, in its order.
namespace KRDateFormat {
inline constexpr char FileSystem[] = "yyyy-MM-dd_HH-mm-ss";  // the one in local time
inline constexpr char RFC822[] = "EEE, d MMM yyyy HH:mm:ss zzz";
inline constexpr char RFC3339[] = "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
inline constexpr char SharePoint2013[] = "yyyy'-'MM'-'dd'T'HH':'mm':'ssZZZ";
inline constexpr char LogSystem[] = "yyyy'.'MM'.'dd' 'HH':'mm':'ss.SSS";
inline constexpr char SharePoint2010[] = "yyyyMMdd HH:mm:ss";
}  // namespace KRDateFormat

// Whether the format is one of the 16 of the shared table.
bool hasSharedDateFormat(const std::string& format);

// Parses with the shared formatter of the format; none for a format not in
// the table and for text that does not parse as a whole.
std::optional<KRDate> dateFromString(const std::string& text, const std::string& format);
// Writes with the shared formatter; none without a date or for a format not
// in the table.
std::optional<std::string> stringFromDate(std::optional<KRDate> date, const std::string& format);

std::optional<KRDate> dateFromString_FileSystem(const std::string& text);
std::optional<KRDate> dateFromString_LogSystem(const std::string& text);
std::optional<KRDate> dateFromString_SharePoint2010(const std::string& text);
std::optional<KRDate> dateFromString_SharePoint2013(const std::string& text);
// Upper-cased, then tried with and without the day name, with and without
// seconds and zone; logs one line at level 2 when nothing parses.
std::optional<KRDate> dateFromString_RFC822(const std::string& text);
// Upper-cased, "Z" read as "-0000", the colon of a zone offset dropped; then
// tried with and without zone and fractions, with "T" or a blank; logs one
// line at level 2 when nothing parses.
std::optional<KRDate> dateFromString_RFC3339(const std::string& text);

// Local time of the C library's zone (also a POSIX TZ rule string).
std::optional<std::string> stringFromDate_FileSystem(std::optional<KRDate> date);
std::optional<std::string> stringFromDate_LogSystem(std::optional<KRDate> date);
std::optional<std::string> stringFromDate_SharePoint2010(std::optional<KRDate> date);
std::optional<std::string> stringFromDate_SharePoint2013(std::optional<KRDate> date);
std::optional<std::string> stringFromDate_RFC822(std::optional<KRDate> date);
std::optional<std::string> stringFromDate_RFC3339(std::optional<KRDate> date);

// The year of the date in local time, written for the user's locale.
std::string yearStringFromDate(KRDate date);

// Styles of a date or time written for the user: none, short, medium, long,
// full (as the platform numbers them).
enum class KRDateStyle { None = 0, Short = 1, Medium = 2, Long = 3, Full = 4 };
// What a formatter with both styles puts between date and time, found by
// writing now with the date style alone, the time style alone and both;
// none when the whole does not begin with the date and end with the time.
// An empty locale name means the user's locale.
std::optional<std::string> dateTimeSeparator(KRDateStyle dateStyle, KRDateStyle timeStyle,
                                             const std::string& locale = std::string());

// Midnight, local time, of the day `days` days before today; the calendar
// carries into earlier months and years.
KRDate numberOfDaysAgo(unsigned days);
KRDate numberOfWeeksAgo(unsigned weeks);

// The empty date: the platform's distant past, 0001-01-01 00:00:00 UTC.
KRDate emptyDate();
bool isEmptyDate(KRDate date);

KRDate nowDate();

}  // namespace UtilsNS
