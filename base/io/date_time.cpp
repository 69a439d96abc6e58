/*
 * Turns calendar fields into fixed-width text and decimal text into ints. FormatTimestamp breaks
 * the seconds down into local time, rejects years outside four digits, then joins the FormatDate
 * and FormatTime results, which are both built from PadNumber pieces. ParseInt is ParseIntDefault
 * with a default of 0.
 */
#include "base/io/date_time.h"

#include <ctime>

#include "base/io/convert.h"

namespace neet {

std::string PadNumber(int n, int width) {
    std::string text;
    if (n < 1000 && width > 3) text += '0';
    if (n < 100 && width > 2) text += '0';
    if (n < 10 && width > 1) text += '0';
    return text + IntToString(n);
}

std::string FormatDate(int year, int month, int day, const std::string& separator) {
    return PadNumber(year, 4) + separator + PadNumber(month, 2) + separator + PadNumber(day, 2);
}

std::string FormatTime(int hour, int minute, int second) {
    return PadNumber(hour, 2) + ":" + PadNumber(minute, 2) + ":" + PadNumber(second, 2);
}

std::string FormatTimestamp(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm local;
    if (localtime_r(&t, &local) == nullptr) return std::string();
    // tm_year counts from 1900 and may be near INT_MAX: widen before adding.
    const int64_t year = int64_t(local.tm_year) + 1900;
    if (year < 0 || year > 9999) return std::string();
    // tm_mon runs from 0 to 11, so March arrives as 2 and prints as 03.
    return FormatDate(int(year), local.tm_mon + 1, local.tm_mday, "-") + "T" +
           FormatTime(local.tm_hour, local.tm_min, local.tm_sec);
}

bool ParseInt(const std::string& text, int& value) {
    return ParseIntDefault(text, 0, value);
}

bool ParseIntDefault(const std::string& text, int defaultValue, int& value) {
    // TryParseInt refuses empty text, so the default has to be applied before the call.
    if (text.empty()) {
        value = defaultValue;
        return true;
    }
    return TryParseInt(text, &value);
}

}  // namespace neet
