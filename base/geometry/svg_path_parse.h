// Decimal text to double as the path-data parser and the settings readers take it; the SVG path
// parser itself is CVectorPath::ParseSvg.
#pragma once

#include <string>

namespace neet {

// The whole text as a decimal number: an optional sign, digits with at most one point, an
// optional exponent; no blanks. An empty text gives 0. Anything else (blanks, trailing
// characters, a value beyond the range of double, "nan", "inf") returns false and leaves *out as
// it was. Does not depend on the process locale.
bool ParseDouble(const std::string& text, double* out);

}  // namespace neet
