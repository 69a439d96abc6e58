/*
 * Checks the writing of dates and times as padded text and the strict reading of decimal integers.
 * Timestamps are built from local calendar fields by LocalTime and passed to FormatTimestamp,
 * which has to give the same fields back, or empty text where no four-digit year exists. The
 * integer tests preset the output variable, so they can tell a written value from one left alone
 * after a failure.
 */
#include "base/io/date_time.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <string>

namespace date_time_test {

TEST(PadNumber, AddsZerosUpToWidthFour) {
    struct Case {
        int n, width;
        const char* expected;
    };
    // The width is a minimum with a ceiling of four: 7 at width 9 gives 0007, while 12345 at width
    // 4 keeps its five digits.
    const Case cases[] = {
        {7, 2, "07"}, {7, 4, "0007"}, {123, 2, "123"}, {-5, 2, "0-5"},
        {0, 2, "00"}, {10, 2, "10"},  {99, 4, "0099"}, {1000, 4, "1000"},
        {7, 1, "7"},  {7, 0, "7"},    {7, 9, "0007"},  {12345, 4, "12345"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(neet::PadNumber(c.n, c.width), c.expected) << c.n << " width " << c.width;
    }
}

TEST(FormatDate, JoinsPaddedParts) {
    EXPECT_EQ(neet::FormatDate(2015, 3, 7, "-"), "2015-03-07");
    EXPECT_EQ(neet::FormatDate(987, 12, 31, "/"), "0987/12/31");
    EXPECT_EQ(neet::FormatTime(9, 5, 2), "09:05:02");
    EXPECT_EQ(neet::FormatTime(23, 59, 59), "23:59:59");
}

// Inverse of FormatTimestamp: both work in local time, so the expected texts do not depend on one
// time zone. struct tm counts years from 1900 and months from 0, hence the two subtractions.
int64_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies; a fixed 0 would shift
    // summer dates by an hour in zones that have it.
    t.tm_isdst = -1;
    return int64_t(mktime(&t));
}

TEST(FormatTimestamp, LocalCalendarTime) {
    EXPECT_EQ(neet::FormatTimestamp(LocalTime(2015, 3, 7, 9, 5, 2)), "2015-03-07T09:05:02");
    EXPECT_EQ(neet::FormatTimestamp(LocalTime(1999, 12, 31, 23, 59, 59)), "1999-12-31T23:59:59");
    EXPECT_EQ(neet::FormatTimestamp(LocalTime(2000, 1, 1, 0, 0, 0)), "2000-01-01T00:00:00");
    // Beyond 2038: the time value is 64-bit.
    EXPECT_EQ(neet::FormatTimestamp(LocalTime(2100, 2, 28, 12, 0, 0)), "2100-02-28T12:00:00");
}

TEST(FormatTimestamp, ValueWithoutCalendarTimeGivesEmptyText) {
    // The year for this many seconds does not fit in the int of struct tm, so there is no calendar
    // time to print.
    EXPECT_EQ(neet::FormatTimestamp(INT64_MAX), "");
}

TEST(FormatTimestamp, OnlyFourDigitYears) {
    // The text holds a four-digit year: 0000 to 9999, both ends included.
    EXPECT_EQ(neet::FormatTimestamp(LocalTime(9999, 12, 31, 23, 59, 59)), "9999-12-31T23:59:59");
    // One second later the year is 10000, which needs a fifth digit.
    EXPECT_EQ(neet::FormatTimestamp(LocalTime(9999, 12, 31, 23, 59, 59) + 1), "");
    EXPECT_EQ(neet::FormatTimestamp(LocalTime(0, 1, 1, 0, 0, 0)), "0000-01-01T00:00:00");
    EXPECT_EQ(neet::FormatTimestamp(LocalTime(0, 1, 1, 0, 0, 0) - 1), "");
    EXPECT_EQ(neet::FormatTimestamp(INT64_MIN), "");
}

TEST(FormatTimestamp, LargestCalendarTimeDoesNotOverflowTheYear) {
    // The last second the C library still turns into a calendar time has a year near INT_MAX,
    // where adding 1900 would overflow.
    int64_t good = 0;
    int64_t bad = INT64_MAX;
    // Bisection that keeps good convertible and bad not, until they are neighbours. good never
    // drops below 0, so bad - good cannot overflow.
    while (bad - good > 1) {
        const int64_t mid = good + (bad - good) / 2;
        const time_t t = time_t(mid);
        // localtime_r returns null when the year does not fit, and the conditional expression
        // below is itself assignable, so mid replaces the bound on its own side.
        struct tm local;
        (localtime_r(&t, &local) != nullptr ? good : bad) = mid;
    }
    const time_t last = time_t(good);
    struct tm local;
    ASSERT_NE(localtime_r(&last, &local), nullptr);
    // Confirms that the search reached the range where adding 1900 exceeds int; otherwise the
    // checks below would prove nothing about overflow.
    EXPECT_GT(local.tm_year, INT_MAX - 1900);
    EXPECT_EQ(neet::FormatTimestamp(good), "");
    EXPECT_EQ(neet::FormatTimestamp(good - 86400 * 366), "");
}

TEST(ParseInt, AcceptsWholeDecimalIntegers) {
    struct Case {
        const char* text;
        int expected;
    };
    // Empty text succeeds as 0 here, whereas TryParseInt refuses it. Leading zeros do not switch
    // to octal.
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"-12", -12},
        {"+3", 3},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    for (const Case& c : cases) {
        int value = 999;
        EXPECT_TRUE(neet::ParseInt(c.text, value)) << '"' << c.text << '"';
        EXPECT_EQ(value, c.expected) << '"' << c.text << '"';
    }
}

TEST(ParseInt, BadTextFailsAndKeepsThePreviousValue) {
    const char* bad[] = {"12a", " 12",  "12 ", "1.5", "1e3",        "-",           "+",
                         "--1", "0x10", "abc", "\t1", "2147483648", "-2147483649", "99999999999"};
    for (const char* text : bad) {
        int value = 42;
        EXPECT_FALSE(neet::ParseInt(text, value)) << '"' << text << '"';
        EXPECT_EQ(value, 42) << '"' << text << '"';
        int withDefault = 43;
        // The default stands in for empty text only; bad text must neither yield 5 nor touch the
        // variable.
        EXPECT_FALSE(neet::ParseIntDefault(text, 5, withDefault)) << '"' << text << '"';
        EXPECT_EQ(withDefault, 43) << '"' << text << '"';
    }
    int value = 42;
    // The explicit length keeps the zero inside the string; a parser that stopped there would
    // wrongly accept 1. The literal is split because \02 would be read as one octal escape.
    EXPECT_FALSE(neet::ParseInt(std::string("1\0"
                                            "2",
                                            3),
                                value));  // embedded zero
    EXPECT_EQ(value, 42);
}

TEST(ParseIntDefault, EmptyTextGivesTheDefault) {
    int value = 1;
    EXPECT_TRUE(neet::ParseIntDefault("", 5, value));
    EXPECT_EQ(value, 5);
    // A written zero is a value of its own and must not be replaced by the default.
    EXPECT_TRUE(neet::ParseIntDefault("0", 5, value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(neet::ParseIntDefault("-7", 5, value));
    EXPECT_EQ(value, -7);
}

}  // namespace date_time_test
