// Timestamps and attribute integers: FormatTimestamp of any time value gives empty text or
// YYYY-MM-DDThh:mm:ss with fields in range (never overflowing the year), PadNumber pads as
// documented, and ParseInt / ParseIntDefault keep the previous value on bad text.
#include <cctype>
#include <climits>
#include <string>

#include "base/io/convert.h"
#include "base/io/date_time.h"
#include "fuzz/fuzz_input.h"

namespace date_time_fuzz {

bool AllDigits(const std::string& s, size_t from, size_t n) {
    if (from + n > s.size()) return false;
    for (size_t i = from; i < from + n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

void CheckTimestamp(int64_t seconds) {
    const std::string text = neet::FormatTimestamp(seconds);
    if (text.empty()) return;
    // The year takes four digits or more (and a sign before year 0); the rest is fixed.
    const size_t t = text.find('T');
    FUZZ_CHECK(t != std::string::npos && t >= 10 && text.size() == t + 9);
    const size_t yearEnd = t - 6;
    FUZZ_CHECK(text[yearEnd] == '-' && text[t - 3] == '-');
    const size_t yearStart = text[0] == '-' ? 1 : 0;
    FUZZ_CHECK(yearEnd > yearStart && AllDigits(text, yearStart, yearEnd - yearStart));
    FUZZ_CHECK(AllDigits(text, yearEnd + 1, 2) && AllDigits(text, t - 2, 2));
    FUZZ_CHECK(text[t + 3] == ':' && text[t + 6] == ':');
    FUZZ_CHECK(AllDigits(text, t + 1, 2) && AllDigits(text, t + 4, 2) && AllDigits(text, t + 7, 2));
    const int month = std::stoi(text.substr(yearEnd + 1, 2));
    const int day = std::stoi(text.substr(t - 2, 2));
    FUZZ_CHECK(month >= 1 && month <= 12 && day >= 1 && day <= 31);
    FUZZ_CHECK(std::stoi(text.substr(t + 1, 2)) <= 23 && std::stoi(text.substr(t + 4, 2)) <= 59 &&
               std::stoi(text.substr(t + 7, 2)) <= 60);
}

void CheckPad(int n, int width) {
    const std::string text = neet::PadNumber(n, width);
    const std::string plain = neet::IntToString(n);
    int zeros = 0;
    if (n < 1000 && width > 3) ++zeros;
    if (n < 100 && width > 2) ++zeros;
    if (n < 10 && width > 1) ++zeros;
    FUZZ_CHECK(text == std::string(size_t(zeros), '0') + plain);
}

void CheckParse(const std::string& text, int def) {
    int value = 777;
    int reference = 777;
    const bool ok = neet::ParseInt(text, value);
    if (text.empty()) {
        FUZZ_CHECK(ok && value == 0);
    } else {
        FUZZ_CHECK(ok == neet::TryParseInt(text, &reference));
        FUZZ_CHECK(value == reference);
    }
    int withDefault = 555;
    const bool okDefault = neet::ParseIntDefault(text, def, withDefault);
    FUZZ_CHECK(okDefault == ok);
    FUZZ_CHECK(withDefault == (text.empty() ? def : ok ? value : 555));
}

}  // namespace date_time_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace date_time_fuzz;
    TFuzzInput in(data, size);
    switch (in.Byte() % 3) {
        case 0: {
            // Raw 64-bit values, and the edges of the years an int can hold.
            const int kind = in.Byte() % 3;
            const int64_t yearSeconds = 31556952;  // mean Gregorian year
            const int64_t s =
                kind == 0   ? int64_t(in.U64())
                : kind == 1 ? (int64_t(INT_MAX) - 1900 - in.Range(-3, 3)) * yearSeconds + in.I32()
                            : int64_t(in.I32()) * in.Range(-100000, 100000);
            CheckTimestamp(s);
            break;
        }
        case 1: {
            const int n = in.I32();
            CheckPad(in.Bool() ? n : n % 20000, in.Range(-2, 6));
            break;
        }
        default: {
            const int def = in.I32();
            CheckParse(in.Rest(), def);
            break;
        }
    }
    return 0;
}
