// Text and number conversions against plain references: strict int parsing (optional sign and
// digits within range), double parsing that never yields NaN or infinity, FormatDouble (at most
// the decimals asked, no needless zeros, the value back when parsed), hex and colour texts,
// UTF-8 round trips and splitting. The input's first byte picks what is tried.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/io/convert.h"
#include "fuzz/fuzz_input.h"

namespace convert_fuzz {

// Optional sign, at least one digit, nothing else, within the int range.
bool ReferenceParseInt(const std::string& text, int& out) {
    size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    // Leading zeros do not change the value; long texts are out of range unless they are zeros.
    size_t first = i;
    while (first + 1 < text.size() && text[first] == '0') ++first;
    if (text.size() - first > 10) return false;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v < INT_MIN || v > INT_MAX) return false;
    out = int(v);
    return true;
}

// The fixed text of x at d decimals with trailing zeros and a bare point cut, "-0" as "0".
std::string ReferenceFormat(double x, int d) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", d, x);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

void CheckInt(const std::string& text) {
    int got = 12345;
    const bool ok = neet::TryParseInt(text, &got);
    int want = 12345;
    const bool wantOk = ReferenceParseInt(text, want);
    FUZZ_CHECK(ok == wantOk);
    FUZZ_CHECK(got == want);
    FUZZ_CHECK(neet::TryParseInt(neet::IntToString(got), &want) && want == got);
}

void CheckDouble(const std::string& text) {
    double got = 0.25;
    if (!neet::TryParseDouble(text, &got)) {
        FUZZ_CHECK(got == 0.25);
        return;
    }
    FUZZ_CHECK(std::isfinite(got));
    // Whatever it accepts, the C library reads as the same number.
    char* end = nullptr;
    const double ref = std::strtod(text.c_str(), &end);
    FUZZ_CHECK(text.find('\0') == std::string::npos && end == text.c_str() + text.size());
    FUZZ_CHECK(ref == got || std::fabs(ref - got) <= std::fabs(ref) * 1e-15);
}

void CheckFormat(double x, int decimals) {
    const std::string text = neet::FormatDouble(x, decimals);
    FUZZ_CHECK(!text.empty());
    if (!std::isfinite(x)) return;
    const size_t dot = text.find('.');
    if (dot != std::string::npos) {
        // No needless zero, and no more decimals than asked.
        FUZZ_CHECK(text.back() != '0');
        FUZZ_CHECK(text.back() != '.');
        FUZZ_CHECK(decimals > 0 && int(text.size() - dot - 1) <= decimals);
    }
    FUZZ_CHECK(text != "-0");
    double back = 0;
    FUZZ_CHECK(neet::TryParseDouble(text, &back));
    if (decimals >= 0 && decimals <= 15 && std::fabs(x) < 1e15) {
        const double step = std::pow(10.0, -decimals);
        FUZZ_CHECK(std::fabs(back - x) <= step * 0.5 + std::fabs(x) * 1e-15);
        // Where a double holds every digit shown, the text is the rounded fixed text.
        int digits = decimals;
        for (double a = std::fabs(x); a >= 1; a /= 10) ++digits;
        if (digits <= 15) FUZZ_CHECK(text == ReferenceFormat(x, decimals));
    }
    FUZZ_CHECK(neet::FormatDoubleW(x, decimals) == std::wstring(text.begin(), text.end()));
}

void CheckHex(const std::string& text, uint32_t v, int digits) {
    const bool hex = neet::IsHexString(text);
    bool all = true;
    for (char c : text) all = all && std::isxdigit(static_cast<unsigned char>(c));
    FUZZ_CHECK(hex == all);
    if (hex && !text.empty() && text.size() <= 8)
        FUZZ_CHECK(neet::ParseHex(text) == uint32_t(std::strtoul(text.c_str(), nullptr, 16)));
    const std::string h = neet::IntToHex(v, digits);
    FUZZ_CHECK(neet::IsHexString(h) && neet::ParseHex(h) == v);
    FUZZ_CHECK(int(h.size()) >= std::min(std::max(digits, 0), 32));
    FUZZ_CHECK(neet::ByteToHex(v).size() == 2 && neet::ParseHex(neet::ByteToHex(v)) == (v & 0xFF));
    const std::string colour = neet::ColorToString(v);
    FUZZ_CHECK(colour.size() == 7 && colour[0] == '#');
    FUZZ_CHECK(neet::ParseColor(colour) == (v | 0xFF000000u));
    const uint32_t parsed = neet::ParseColor(text);
    FUZZ_CHECK((parsed >> 24) == 0xFF);
    // A colour code: the last six of 6 or 7 characters, all hexadecimal digits.
    const std::wstring wide = neet::Utf8ToWString(text);
    bool code = wide.size() == 6 || wide.size() == 7;
    for (size_t i = wide.size() >= 6 ? wide.size() - 6 : 0; code && i < wide.size(); ++i)
        code = wide[i] < 0x80 && std::isxdigit(int(wide[i]));
    uint32_t got = 0x12345678u;
    FUZZ_CHECK(neet::TryParseColor(text, &got) == code);
    FUZZ_CHECK(got == (code ? parsed : 0x12345678u));
    if (code) FUZZ_CHECK(neet::TryParseColor(colour.substr(1), &got) && got == (v | 0xFF000000u));
}

void CheckText(const std::string& text, const std::string& delimiter) {
    const std::wstring wide = neet::Utf8ToWString(text);
    const std::string narrow = neet::WStringToUtf8(wide);
    // Decoding what was encoded changes nothing, whatever the first decoding replaced.
    FUZZ_CHECK(neet::Utf8ToWString(narrow) == wide);
    FUZZ_CHECK(neet::WStringToUtf8(neet::Utf8ToWString(narrow)) == narrow);

    const std::vector<std::string> pieces = neet::SplitString(text, delimiter);
    if (text.empty()) {
        FUZZ_CHECK(pieces.empty());
        return;
    }
    if (delimiter.empty()) {
        FUZZ_CHECK(pieces.size() == 1 && pieces[0] == text);
        return;
    }
    // Joining gives the text back, less one final delimiter.
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) joined += delimiter;
        joined += pieces[i];
        if (i + 1 < pieces.size()) FUZZ_CHECK(pieces[i].find(delimiter) == std::string::npos);
    }
    const bool trailing =
        text.size() >= delimiter.size() &&
        text.compare(text.size() - delimiter.size(), delimiter.size(), delimiter) == 0 &&
        joined.size() < text.size();
    FUZZ_CHECK(joined + (trailing ? delimiter : "") == text);
}

}  // namespace convert_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace convert_fuzz;
    TFuzzInput in(data, size);
    switch (in.Byte() % 6) {
        case 0:
            CheckInt(in.Rest());
            break;
        case 1:
            CheckDouble(in.Rest());
            break;
        case 2: {
            const int decimals = in.Bool() ? in.Range(-2, 20) : in.Range(-1000, 1000);
            const int kind = in.Byte() % 3;
            // Raw bits reach NaN, infinities and subnormals; hundredths and small ratios reach
            // the values that are printed most.
            const double x = kind == 0   ? in.Double()
                             : kind == 1 ? in.Range(-100000, 100000) / 100.0
                                         : double(in.I32()) / double(in.Range(1, 1 << 20));
            CheckFormat(x, decimals);
            break;
        }
        case 3: {
            const uint32_t v = in.U32();
            const int digits = in.Range(-5, 40);
            CheckHex(in.Rest(), v, digits);
            break;
        }
        case 4: {
            const std::string delimiter = in.Text(4);
            CheckText(in.Rest(), delimiter);
            break;
        }
        default: {
            const std::string text = in.Rest();
            const bool b = neet::StringToBool(text, true);
            FUZZ_CHECK(b == (text != "false"));
            FUZZ_CHECK(neet::ParseBool(neet::BoolToString(b)) == b);
            const int index = text.empty() ? 0 : static_cast<signed char>(text[0]);
            FUZZ_CHECK(neet::LanguageCode(index).empty() == (index < 0 || index > 12));
            FUZZ_CHECK(neet::ToWString(index) == std::to_wstring(index));
            break;
        }
    }
    return 0;
}
