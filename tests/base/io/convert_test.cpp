/*
 * Pins down the conversions between text and booleans, numbers, hexadecimal, colours, split lists,
 * language codes and UTF-8. Many tests walk a local table of inputs and expected results in one
 * loop and stream the input into the failure message, so that a failing row can be found. Others
 * compare with an independent reference, a classic-locale stream or printf, or send a writer's
 * text back through the matching parser. The tests share no state and need no order among
 * themselves.
 */
#include "base/io/convert.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace convert_test {

using neet::FormatDouble;

TEST(StringToBoolTest, OnlyExactLowerCaseWordsCount) {
    struct Case {
        const char* text;
        bool def;
        bool want;
    };
    // Where a word is recognised the default is its opposite, so a function that merely returned
    // the default would fail there. "0" with default true still gives true, which shows that
    // digits are not read as booleans.
    const Case cases[] = {
        {"true", false, true},   {"false", true, false},  {"TRUE", false, false},
        {"True", false, false},  {"", true, true},        {"", false, false},
        {" true", false, false}, {"true ", false, false}, {"1", false, false},
        {"0", true, true},       {"yes", true, true},     {"truex", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(neet::StringToBool(c.text, c.def), c.want) << '"' << c.text << '"';
    }
    // ParseBool takes no default, and unknown text gives false, so its result cannot tell
    // "garbage" from "false".
    EXPECT_TRUE(neet::ParseBool("true"));
    EXPECT_FALSE(neet::ParseBool("false"));
    EXPECT_FALSE(neet::ParseBool("garbage"));
    EXPECT_EQ(neet::BoolToString(true), "true");
    EXPECT_EQ(neet::BoolToString(false), "false");
    EXPECT_TRUE(neet::ParseBool(neet::BoolToString(true)));
}

TEST(IntTextTest, DecimalNarrowAndWide) {
    // INT_MIN is here because its magnitude does not fit in an int: a writer that negated first
    // and printed digits afterwards would overflow.
    const int values[] = {0, 7, -5, 123456, INT_MAX, INT_MIN};
    const char* narrow[] = {"0", "7", "-5", "123456", "2147483647", "-2147483648"};
    const wchar_t* wide[] = {L"0", L"7", L"-5", L"123456", L"2147483647", L"-2147483648"};
    // The three arrays run in parallel and the bound is written out, so a new value needs an entry
    // in each array and a higher bound.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(neet::IntToString(values[i]), narrow[i]);
        EXPECT_EQ(neet::ToWString(values[i]), wide[i]);
    }
}

TEST(DoubleToStringTest, StreamDefaultSixSignificantDigits) {
    struct Case {
        double x;
        const char* want;
    };
    // Six digits are counted from the first significant one, not from the point: 1234.567 keeps
    // four before it and two after, giving 1234.57. Exponent form starts at a million and below
    // 0.0001, so 123456 stays plain while 1234567 becomes 1.23457e+06.
    const Case cases[] = {
        {0.5, "0.5"},         {1234.567, "1234.57"},      {1e6, "1e+06"},
        {1e-5, "1e-05"},      {12.34567, "12.3457"},      {10.0, "10"},
        {0.0, "0"},           {-2.25, "-2.25"},           {1.0 / 3, "0.333333"},
        {123456.0, "123456"}, {1234567.0, "1.23457e+06"},
    };
    for (const Case& c : cases) EXPECT_EQ(neet::DoubleToString(c.x), c.want) << c.x;
}

// Byte for byte what a classic-locale stream writes, across magnitudes, signs, rounding edges
// and the values that are not finite.
TEST(DoubleToStringTest, SameAsTheClassicStream) {
    // 9.999995 and 9.9999949 sit around the point where six digits carry over to 10. Rounding
    // 999999.5 up also switches the text to exponent form. 123456.5 is held exactly in binary, so
    // it is a true tie between two neighbours. Negative zero has to keep its sign.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.1,
                                  0.01,
                                  9.999995,
                                  9.9999949,
                                  999999.5,
                                  123456.5,
                                  1e-4,
                                  0.0001234565,
                                  1e21,
                                  -1e-300,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::lowest(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    // The fixed seed repeats the same values from run to run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937_64 rng(46);
    for (int i = 0; i < 2000; ++i) {
        // The mantissa is then scaled by a power of two between -100 and 99, which spreads the
        // values over some sixty decimal magnitudes. The remainder is cast to int before 100 is
        // taken off, since the generator's type is unsigned.
        const double mantissa = std::uniform_real_distribution<double>(-10.0, 10.0)(rng);
        values.push_back(std::ldexp(mantissa, int(rng() % 200) - 100));
    }
    for (double x : values) {
        std::ostringstream os;
        // A new stream takes the global locale, which might write a decimal comma or group digits,
        // so the reference is set to the classic one explicitly.
        os.imbue(std::locale::classic());
        os << x;
        // Hexfloat shows the exact double in the message; two different values can look alike in
        // six decimal digits.
        EXPECT_EQ(neet::DoubleToString(x), os.str()) << std::hexfloat << x;
    }
}

TEST(FormatDoubleTest, FewestDecimalsWithoutTrailingZeros) {
    struct Case {
        double x;
        int decimals;
        const char* want;
    };
    // 2.999 with two decimals has a fraction above the cut of 0.001, so it rounds to 3.00 and then
    // loses both zeros and the point. -0.004 rounds to zero in the same way and must lose its
    // minus sign too.
    const Case cases[] = {
        {2.5, 3, "2.5"},
        {2.0, 3, "2"},
        {1.23456, 2, "1.23"},
        {0.25, 3, "0.25"},
        {0.1, 3, "0.1"},
        {12.0, 1, "12"},
        {12.5, 1, "12.5"},
        {-2.5, 1, "-2.5"},
        {-7.0, 2, "-7"},
        {1234.5, 1, "1234.5"},
        // Fraction below 0.1^(decimals + 1): the integer part alone, truncated.
        {3.00004, 3, "3"},
        {-3.00004, 3, "-3"},
        {-0.0001, 2, "0"},
        // Zero decimals: rounded when the fraction is at least 0.1, else truncated.
        {2.6, 0, "3"},
        {2.05, 0, "2"},
        // Negative decimals: always the integer part.
        {2.7, -1, "2"},
        // Not exactly integral after scaling in binary, yet printed without padding zeros.
        {1.1, 3, "1.1"},
        {2.999, 2, "3"},
        {-0.004, 2, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDouble(c.x, c.decimals), c.want) << c.x << " with " << c.decimals;
    }
}

// printf's rounding with every trailing zero (and a bare point) cut.
std::string TrimmedFixed(double x, int decimals) {
    // Large enough for the caller here, whose longest text has two digits, a point and nine
    // decimals. snprintf would cut longer output to fit the buffer.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    std::string text = buf;
    // Zeros may go only when there is a point: "10" printed with no decimals would otherwise
    // shrink to "1". With a point the search always finds a character to stop at, so "0.50"
    // becomes "0.5" and "3.00" becomes "3." before the point is popped.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

TEST(FormatDoubleTest, HundredthsMatchPrintfWithoutTrailingZeros) {
    // Scaling 0.07 by 1000 is exactly 70 in binary, which once printed "0.070".
    EXPECT_EQ(FormatDouble(0.07, 6), "0.07");
    // Ten decimal counts times 10000 hundredths from 0 to 99.99. Dropping a small fraction and
    // rounding it agree on these values: with one decimal, 0.01 vanishes either way. ASSERT ends
    // the test at the first mismatch instead of reporting thousands.
    for (int decimals = 0; decimals <= 9; ++decimals) {
        for (int k = 0; k <= 9999; ++k) {
            const double x = k / 100.0;
            ASSERT_EQ(FormatDouble(x, decimals), TrimmedFixed(x, decimals))
                << x << " with " << decimals;
        }
    }
}

TEST(FormatDoubleTest, IntegralValuesStayBareAtEveryDecimalCount) {
    // 0.1^(decimals + 1) once underflowed to zero from 323 decimals on, so that integers came
    // out as "5.0".
    const int counts[] = {15, 16, 17, 100, 305, 306, 307, 322, 323, 324, 340, 341, 1000, INT_MAX};
    // The counts crowd around the places where powers of ten leave the range of normal doubles,
    // near 1e-308, and then become zero, near 1e-324. INT_MAX adds the case where decimals + 1 no
    // longer fits in an int.
    for (int decimals : counts) {
        EXPECT_EQ(FormatDouble(5.0, decimals), "5") << decimals;
        EXPECT_EQ(FormatDouble(-7.0, decimals), "-7") << decimals;
        EXPECT_EQ(FormatDouble(0.0, decimals), "0") << decimals;
        EXPECT_EQ(FormatDouble(1e20, decimals), "100000000000000000000") << decimals;
        EXPECT_EQ(FormatDouble(0.5, decimals), "0.5") << decimals;
        EXPECT_EQ(FormatDouble(-0.25, decimals), "-0.25") << decimals;
        // 0.07 has no exact binary form, so its text may grow with the count and no single string
        // can be expected. What must hold at each count is that no zero trails and that the text
        // reads back as the very same double. 5, 0.5 and -0.25 are exact, which is why their text
        // is fixed above.
        const std::string text = FormatDouble(0.07, decimals);
        EXPECT_NE(text.back(), '0') << decimals;
        double back = 0;
        ASSERT_TRUE(neet::TryParseDouble(text, &back)) << text;
        EXPECT_EQ(back, 0.07) << decimals;
    }
}

TEST(FormatDoubleTest, FractionOnTheCutIsDropped) {
    // A fraction of exactly 0.1^(decimals + 1) is below what the decimals can show.
    EXPECT_EQ(FormatDouble(0.001, 2), "0");
    EXPECT_EQ(FormatDouble(-0.001, 2), "0");
    // A fraction of 0.5 is over the cut of 0.1, so this value is rounded rather than truncated,
    // and the exact tie goes to the even 4.
    EXPECT_EQ(FormatDouble(4.5, 0), "4");
    EXPECT_EQ(FormatDouble(0.1, 0), "0");
    // The double nearest to 0.005 lies slightly above it, so this is no tie and rounds up.
    EXPECT_EQ(FormatDouble(0.005, 2), "0.01");
}

TEST(FormatDoubleTest, WideFormMatchesNarrow) {
    EXPECT_EQ(neet::FormatDoubleW(12.5, 1), L"12.5");
    EXPECT_EQ(neet::FormatDoubleW(12.0, 1), L"12");
    EXPECT_EQ(neet::FormatDoubleW(-1.23456, 2), L"-1.23");
}

TEST(FormatDoubleTest, AbsurdValuesStayDefined) {
    // Integer parts beyond int still print whole instead of overflowing a conversion.
    EXPECT_EQ(FormatDouble(1e20, 2), "100000000000000000000");
    // 1e20 is held exactly by a double, so all its digits are known, and it is beyond 64-bit
    // integers as well as int.
    EXPECT_EQ(FormatDouble(-1e20, 0), "-100000000000000000000");
    EXPECT_EQ(FormatDouble(2147483647.0, 2), "2147483647");
    EXPECT_EQ(FormatDouble(-2147483648.0, 2), "-2147483648");
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FormatDouble(inf, 2), "inf");
    EXPECT_EQ(FormatDouble(-inf, 2), "-inf");
    // Only the letters are looked for, because C libraries differ in whether they print a sign
    // with a NaN.
    EXPECT_NE(FormatDouble(std::nan(""), 2).find("nan"), std::string::npos);
    // A huge decimal count is capped rather than building a gigabyte string.
    const std::string third = FormatDouble(1.0 / 3, INT_MAX);
    EXPECT_EQ(third.compare(0, 8, "0.333333"), 0);
    // The bound leaves the exact cap open but rules out text that grows with the requested count.
    EXPECT_LT(third.size(), 400u);
    EXPECT_EQ(FormatDouble(0.5, INT_MAX), "0.5");
}

TEST(TryParseTest, IntAcceptsWholeDecimalTextOnly) {
    struct Case {
        const char* text;
        bool ok;
        int want;
    };
    // The accepted range ends exactly at the limits of int: one step past either end is refused,
    // not wrapped or clamped. The want of a refused row is not used.
    const Case cases[] = {
        {"-12", true, -12},
        {"+3", true, 3},
        {"0", true, 0},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"", false, 0},
        {"12a", false, 0},
        {" 12", false, 0},
        {"12 ", false, 0},
        {"1.5", false, 0},
        {"0x10", false, 0},
        {"-", false, 0},
        {"abc", false, 0},
    };
    for (const Case& c : cases) {
        // 77 is no row's expected value, so a failed parse that wrote 0 or a partial result would
        // show.
        int v = 77;
        EXPECT_EQ(neet::TryParseInt(c.text, &v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.ok ? c.want : 77) << '"' << c.text << "\" must leave the value on failure";
    }
}

TEST(TryParseTest, DoubleAcceptsWholeNumberTextOnly) {
    struct Case {
        const char* text;
        bool ok;
        double want;
    };
    // "nan" and "inf" are refused although DoubleToString can write them, so values that are not
    // finite do not survive a round trip. "1e999" is well formed but too large for a double.
    const Case cases[] = {
        {"2.5", true, 2.5},  {"-0.125", true, -0.125}, {"1e+06", true, 1e6}, {"3", true, 3.0},
        {".5", true, 0.5},   {"", false, 0},           {"abc", false, 0},    {"1.5x", false, 0},
        {" 1", false, 0},    {"1 ", false, 0},         {"-", false, 0},      {".", false, 0},
        {"1,5", false, 0},   {"nan", false, 0},        {"inf", false, 0},    {"-inf", false, 0},
        {"1e999", false, 0},
    };
    for (const Case& c : cases) {
        double v = 77;
        EXPECT_EQ(neet::TryParseDouble(c.text, &v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.ok ? c.want : 77.0) << '"' << c.text << '"';
    }
}

TEST(TryParseTest, DoubleReadsBackWhatTheWritersWrite) {
    // Each value has at most six significant digits, so DoubleToString loses nothing and the text
    // reads back equal.
    const double values[] = {0.5, -1234.57, 1e+06, 1e-05, 0.333333, 12.0};
    for (double x : values) {
        double back = 0;
        ASSERT_TRUE(neet::TryParseDouble(neet::DoubleToString(x), &back));
        EXPECT_DOUBLE_EQ(back, x);
        ASSERT_TRUE(neet::TryParseDouble(FormatDouble(x, 3), &back));
        // Three decimals can be off by half a unit in the last place, hence 0.0005. 1e-05 falls
        // below the cut and comes back as 0, still within that tolerance.
        EXPECT_NEAR(back, x, 0.0005);
    }
}

TEST(HexTest, DigitsTestAndParse) {
    // Empty text passes because it contains no wrong character, so a caller that needs at least
    // one digit has to check the length as well.
    EXPECT_TRUE(neet::IsHexString(""));
    EXPECT_TRUE(neet::IsHexString("0123456789abcdefABCDEF"));
    EXPECT_FALSE(neet::IsHexString("12g4"));
    EXPECT_FALSE(neet::IsHexString("#ff"));
    EXPECT_FALSE(neet::IsHexString(" 1"));

    // ParseHex reports no errors: empty text gives 0, and in "1z" the 1 moves up to 16 and the z
    // adds 1, making 0x11. Bad digits have to be caught beforehand with IsHexString.
    EXPECT_EQ(neet::ParseHex(""), 0u);
    EXPECT_EQ(neet::ParseHex("ff8000"), 0xFF8000u);
    EXPECT_EQ(neet::ParseHex("FF8000"), 0xFF8000u);
    EXPECT_EQ(neet::ParseHex("DEADBEEF"), 0xDEADBEEFu);
    // Digits beyond the eighth from the right drop out of the 32-bit result.
    EXPECT_EQ(neet::ParseHex("123456789"), 0x23456789u);
    // Non-digits count as 1 rather than reading outside any table.
    EXPECT_EQ(neet::ParseHex("1z"), 0x11u);
}

TEST(HexTest, PaddedUpperCaseNeverCut) {
    // The width is a minimum, so 4096 keeps its four digits at width 2, and a zero or negative
    // width simply adds no padding.
    EXPECT_EQ(neet::IntToHex(255, 4), "00FF");
    EXPECT_EQ(neet::IntToHex(4096, 2), "1000");
    EXPECT_EQ(neet::IntToHex(0, 2), "00");
    EXPECT_EQ(neet::IntToHex(0xABCDEFu, 0), "ABCDEF");
    EXPECT_EQ(neet::IntToHex(0xFFFFFFFFu, 8), "FFFFFFFF");
    EXPECT_EQ(neet::IntToHex(1, 32), std::string(31, '0') + "1");
    EXPECT_EQ(neet::IntToHex(1, 1000), std::string(31, '0') + "1");  // capped at 32
    EXPECT_EQ(neet::IntToHex(10, -3), "A");
    // Only the low eight bits count, so 0x1AB gives ab. The letters are lower case here, unlike
    // those of IntToHex.
    EXPECT_EQ(neet::ByteToHex(0x1AB), "ab");
    EXPECT_EQ(neet::ByteToHex(0), "00");
    EXPECT_EQ(neet::ByteToHex(0xF), "0f");
}

TEST(ColourTest, TextForms) {
    EXPECT_EQ(neet::ColorToString(0xFF1A2B3Cu), "#1A2B3C");
    EXPECT_EQ(neet::ColorToString(0x00000000u), "#000000");
    EXPECT_EQ(neet::ColorToString(0x80FFFFFFu), "#FFFFFF");  // alpha is dropped

    struct Case {
        const char* text;
        uint32_t want;
    };
    // A refused text gives opaque black, the same value as "#000000", so ParseColor cannot report
    // failure. Accepted text always gets full alpha.
    const Case cases[] = {
        {"#ff8000", 0xFFFF8000u},
        {"ff8000", 0xFFFF8000u},
        {"xff8000", 0xFFFF8000u},  // the first of seven characters is dropped unchecked
        {"#FF8000", 0xFFFF8000u},
        {"#000000", 0xFF000000u},
        {"#ffffff", 0xFFFFFFFFu},
        {"#ff800", 0xFF000000u},    // six characters, one of them not a digit
        {"#gg8000", 0xFF000000u},   // non-hexadecimal digits
        {"#ff80001", 0xFF000000u},  // too long
        {"#ff80", 0xFF000000u},     // too short
        {"", 0xFF000000u},
        {"#", 0xFF000000u},
        {"#ff 000", 0xFF000000u},
        {"-12345", 0xFF000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(neet::ParseColor(c.text), c.want) << '"' << c.text << '"';
    }
}

TEST(ColourTest, RoundTripOfEveryChannelValue) {
    for (uint32_t v = 0; v < 256; ++v) {
        // The first three colours move one channel at a time. The fourth puts v in all three and
        // flips different bits in two of them, so v = 1 gives 0x5B3D01 and swapped channels would
        // show. None reaches the alpha byte, which the text cannot carry.
        const uint32_t colours[] = {v << 16, v << 8, v, v * 0x010101u ^ 0x5A3C00u};
        for (uint32_t c : colours) {
            const std::string text = neet::ColorToString(c);
            ASSERT_EQ(text.size(), 7u);
            EXPECT_EQ(neet::ParseColor(text), 0xFF000000u | c) << text;
        }
    }
    // Lower-case input comes back upper-case.
    EXPECT_EQ(neet::ColorToString(neet::ParseColor("#abcdef")), "#ABCDEF");
}

TEST(ColourTest, ColourCodeTable) {
    struct Case {
        const char* text;  // UTF-8
        bool ok;
        uint32_t want;
    };
    // Length is counted in characters: the three-byte lead before "000000" is one character,
    // making seven in nine bytes. That literal is split so that the hex escape does not swallow
    // the zeros after it.
    const Case cases[] = {
        {"A1b2C3", true, 0xFFA1B2C3u},
        {"#a1B2c3", true, 0xFFA1B2C3u},
        // Any first character of seven is dropped, a non-ASCII one too.
        {"xffffff", true, 0xFFFFFFFFu},
        {"\xef\xbc\x83"
         "000000",
         true, 0xFF000000u},
        {"0123456", true, 0xFF123456u},
        {"12345", false, 0},
        {"#12345", false, 0},
        {"#1234567", false, 0},
        {"12345678", false, 0},
        {"", false, 0},
        {"12345g", false, 0},
        {"#12 456", false, 0},
        // Six characters are not six bytes: a non-ASCII digit look-alike is refused.
        {"12345\xef\xbc\x99", false, 0},
    };
    for (const Case& c : cases) {
        // The start value matches no expected colour, so a write on failure would be noticed.
        uint32_t got = 0x12345678u;
        EXPECT_EQ(neet::TryParseColor(std::string(c.text), &got), c.ok) << c.text;
        EXPECT_EQ(got, c.ok ? c.want : 0x12345678u) << c.text;
        // ParseColor must accept and refuse the same texts as TryParseColor, with opaque black in
        // place of the failure result.
        EXPECT_EQ(neet::ParseColor(c.text), c.ok ? c.want : 0xFF000000u) << c.text;
    }
}

TEST(SplitStringTest, Pieces) {
    using V = std::vector<std::string>;
    // Empty text gives no pieces at all. A delimiter at the end adds no empty piece, while one at
    // the start or doubled does, so " " yields a single empty piece.
    EXPECT_EQ(neet::SplitString("", " "), V{});
    // The extra parentheses keep the macro from taking the commas inside the braces as argument
    // separators; lists of one element do not need them.
    EXPECT_EQ(neet::SplitString("a  b", " "), (V{"a", "", "b"}));
    EXPECT_EQ(neet::SplitString("a ", " "), V{"a"});
    EXPECT_EQ(neet::SplitString(" a", " "), (V{"", "a"}));
    EXPECT_EQ(neet::SplitString("a b c", " "), (V{"a", "b", "c"}));
    EXPECT_EQ(neet::SplitString("abc", " "), V{"abc"});
    EXPECT_EQ(neet::SplitString(" ", " "), V{""});
    EXPECT_EQ(neet::SplitString("1, 2, 3", ", "), (V{"1", "2", "3"}));
    // An empty delimiter cannot advance: the whole text is one piece.
    EXPECT_EQ(neet::SplitString("ab", ""), V{"ab"});
}

TEST(LanguageCodeTest, TableAndOutOfRange) {
    // A code's position is its index, so inserting one in the middle would change the meaning of
    // the numbers after it.
    const char* codes[] = {"en", "ja", "zh_Hans", "zh_Hant", "ko", "pt", "es",
                           "de", "fr", "ru",      "hi",      "bn", "pl"};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(neet::LanguageCode(i), codes[i]);
    // The first index past the table and negative ones give empty text instead of reading outside
    // it.
    EXPECT_EQ(neet::LanguageCode(13), "");
    EXPECT_EQ(neet::LanguageCode(-1), "");
    EXPECT_EQ(neet::LanguageCode(INT_MIN), "");
}

TEST(WideTextTest, Utf8RoundTrip) {
    const std::string utf8 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E a\xC3\xA9 \xF0\x9F\x8E\xA8";
    const std::wstring wide = neet::Utf8ToWString(utf8);
    // The text has eight characters. The last lies beyond 16 bits and takes two units where
    // wchar_t is 16 bits wide, so the size is eight or nine. Stopping here on a short result also
    // protects the indexing below.
    ASSERT_GE(wide.size(), 8u);
    EXPECT_EQ(wide[0], wchar_t(0x65E5));
    EXPECT_EQ(wide[1], wchar_t(0x672C));
    EXPECT_EQ(wide[2], wchar_t(0x8A9E));
    EXPECT_EQ(neet::WStringToUtf8(wide), utf8);
    EXPECT_EQ(neet::Utf8ToWString(""), L"");
    EXPECT_EQ(neet::Utf8ToWString("plain"), L"plain");
    // Bytes that are not UTF-8 decode to the replacement character, not to garbage or a crash.
    EXPECT_EQ(neet::Utf8ToWString("a\xFF"), std::wstring(L"a") + wchar_t(0xFFFD));
    // Embedded NULs survive.
    EXPECT_EQ(neet::Utf8ToWString(std::string("a\0b", 3)).size(), 3u);
}

}  // namespace convert_test
