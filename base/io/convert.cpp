#include "base/io/convert.h"

#include <QString>
#include <boost/lexical_cast.hpp>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

namespace neet {

namespace {

// The cut 0.1^(decimals + 1) must stay a normal double (past 10^-307 it underflows towards
// zero and integers would grow a ".0"); also keeps absurd requests from allocating gigabytes.
constexpr int kMaxDecimals = -DBL_MIN_10_EXP - 1;

// Fixed notation in the classic locale: the files must not depend on the user's locale.
std::string FixedText(double x, int decimals) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << std::fixed << std::setprecision(decimals) << x;
    return os.str();
}

// An integral double as "%d" when it fits an int, else as a fixed number without decimals.
std::string IntegralText(double t) {
    if (t >= double(std::numeric_limits<int>::min()) &&
        t <= double(std::numeric_limits<int>::max())) {
        return IntToString(int(t));
    }
    return FixedText(t, 0);
}

// Cuts trailing zeros after a decimal point, the point itself when nothing follows, and the
// sign of a zero.
std::string TrimFraction(std::string text) {
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

std::wstring Widen(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::wstring Utf8ToWString(const std::string& text) {
    return QString::fromUtf8(text.data(), int(text.size())).toStdWString();
}

std::string WStringToUtf8(const std::wstring& text) {
    return QString::fromStdWString(text).toUtf8().toStdString();
}

std::string BoolToString(bool b) {
    return b ? "true" : "false";
}

bool StringToBool(const std::string& text, bool def) {
    if (text == "true") return true;
    if (text == "false") return false;
    return def;
}

bool ParseBool(const std::string& text) {
    return StringToBool(text, false);
}

std::string IntToString(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", v);
    return buf;
}

std::wstring ToWString(int v) {
    try {
        return boost::lexical_cast<std::wstring>(v);
    } catch (const boost::bad_lexical_cast&) {
        return std::wstring();
    }
}

std::string DoubleToString(double x) {
    // The stream's default form is %g with six digits; to_chars writes the same characters
    // without a stream, a locale or an allocation per call, which brush lists of thousands of
    // numbers notice. The stream stays as the fallback should the buffer ever be short.
    char text[32];
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, x, std::chars_format::general, 6);
    if (r.ec == std::errc()) return std::string(text, r.ptr);
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << x;
    return os.str();
}

std::string FormatDouble(double x, int decimals) {
    if (decimals > kMaxDecimals) decimals = kMaxDecimals;
    const double t = std::trunc(x);
    const double frac = std::fabs(x - t);  // NaN for infinities and NaN: they print in fixed form
    const double limit = decimals >= 0 ? std::pow(0.1, decimals + 1) : 1.0;
    if (limit > frac) return IntegralText(t);
    double scale = 1.0;
    for (int i = 1; i < decimals; ++i) {
        scale *= 10.0;
        const double s = x * scale;
        if (!std::isfinite(s)) break;  // larger scales cannot become integral again
        // 0.07 * 100 is not integral in binary but 0.07 * 1000 is: that text ends in a zero.
        if (s == std::trunc(s)) return TrimFraction(FixedText(x, i));
    }
    // A value such as 1.1 is never integral after scaling in binary, and would print as 1.100.
    return TrimFraction(FixedText(x, decimals < 0 ? 0 : decimals));
}

std::wstring FormatDoubleW(double x, int decimals) {
    return Widen(FormatDouble(x, decimals));
}

bool TryParseInt(const std::string& text, int* out) {
    if (text.empty()) return false;
    try {
        const int v = boost::lexical_cast<int>(text);
        if (out) *out = v;
        return true;
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
}

bool TryParseDouble(const std::string& text, double* out) {
    if (text.empty()) return false;
    try {
        const double v = boost::lexical_cast<double>(text);
        if (!std::isfinite(v)) return false;  // "nan" and "inf" would poison geometry downstream
        if (out) *out = v;
        return true;
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
}

bool IsHexString(const std::string& text) {
    for (char c : text) {
        if (HexDigitValue(c) < 0) return false;
    }
    return true;
}

uint32_t ParseHex(const std::string& text) {
    uint32_t v = 0;
    for (char c : text) {
        const int d = HexDigitValue(c);
        v = v * 16u + uint32_t(d < 0 ? 1 : d);  // wraps: only the low 32 bits are kept
    }
    return v;
}

std::string IntToHex(uint32_t v, int digits) {
    if (digits < 0) digits = 0;
    if (digits > 32) digits = 32;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%0*X", digits, unsigned(v));
    return buf;
}

std::string ByteToHex(uint32_t v) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x", unsigned(v & 0xFFu));
    return buf;
}

std::string ColorToString(uint32_t colour) {
    return "#" + IntToHex((colour >> 16) & 0xFFu, 2) + IntToHex((colour >> 8) & 0xFFu, 2) +
           IntToHex(colour & 0xFFu, 2);
}

bool TryParseColor(const std::wstring& text, uint32_t* out) {
    if (text.size() != 6 && text.size() != 7) return false;
    std::string digits;
    for (size_t i = text.size() - 6; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c > 0x7F) return false;
        digits.push_back(char(c));
    }
    if (!IsHexString(digits)) return false;
    *out = 0xFF000000u | (ParseHex(digits) & 0xFFFFFFu);
    return true;
}

bool TryParseColor(const std::string& text, uint32_t* out) {
    return TryParseColor(Utf8ToWString(text), out);
}

uint32_t ParseColor(const std::string& text) {
    uint32_t colour = 0xFF000000u;
    TryParseColor(text, &colour);
    return colour;
}

std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    if (delimiter.empty()) {  // would never advance
        pieces.push_back(text);
        return pieces;
    }
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t hit = text.find(delimiter, pos);
        if (hit == std::string::npos) {
            pieces.push_back(text.substr(pos));
            break;
        }
        pieces.push_back(text.substr(pos, hit - pos));
        pos = hit + delimiter.size();
    }
    return pieces;
}

std::string LanguageCode(int index) {
    static const char* const kCodes[] = {"en", "ja", "zh_Hans", "zh_Hant", "ko", "pt", "es",
                                         "de", "fr", "ru",      "hi",      "bn", "pl"};
    constexpr int kCount = int(sizeof kCodes / sizeof kCodes[0]);
    if (index < 0 || index >= kCount) return std::string();
    return kCodes[index];
}

}  // namespace neet
