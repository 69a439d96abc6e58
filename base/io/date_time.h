// Local timestamps as YYYY-MM-DDThh:mm:ss text, and strict decimal integer parsing of
// attribute text.
#pragma once

#include <cstdint>
#include <string>

namespace neet {

// Decimal n with one "0" in front for each of: n < 1000 and width > 3, n < 100 and width > 2,
// n < 10 and width > 1 (so widths up to 4; a negative n gets its zeros before the sign).
std::string PadNumber(int n, int width);
std::string FormatDate(int year, int month, int day, const std::string& separator);
std::string FormatTime(int hour, int minute, int second);
// Local calendar time of a time value in seconds, e.g. 2015-03-07T09:05:02; empty when the
// value has no calendar time or its year does not fit four digits (0000 to 9999).
std::string FormatTimestamp(int64_t seconds);

// Strict conversion: an optional sign and decimal digits filling the whole text, within the int
// range. Empty text gives 0. On any other text false is returned and value is left as it was,
// so `ParseInt(text, field)` keeps the field's previous value on bad input.
bool ParseInt(const std::string& text, int& value);
// As ParseInt, but empty text gives defaultValue.
bool ParseIntDefault(const std::string& text, int defaultValue, int& value);

}  // namespace neet
