// The local-time texts of DateTime, apart from the rest of the class: they
// alone need ICU, and a program that never shows a date does not load it.

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/unistr.h>

#include <ctime>
#include <memory>

#include "shared/utils/DateTime.h"

namespace Korvanth {

namespace {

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
