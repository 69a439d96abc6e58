// The size fields' rules: a field's text to a pixel count at a resolution, and back.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <cmath>
#include <limits>

#include "ui/dialogs/size_fields.h"

namespace {

// One row feeds a text to readSizeField and gives both results: the count, and the field's text,
// which the call may rewrite.
struct ReadCase {
    int unit;
    int dpi;
    const char* text;
    int pixels;           // expected count (starting from 777)
    const char* shownAs;  // expected field text afterwards
};

// Fractions are cut: 21 cm at 350 dpi is 21 / 2.54 * 350 = 2893.7, read as 2893. A tiny positive
// length still gives 1, as 0.001 cm is only 0.14 pixel. Counts above 20000 are held there; in
// pixels the text is rewritten to match, in cm and inch it stays. Text that can't be read, or an
// unknown unit such as 3 or -1, leaves both count and text alone.
const ReadCase kReadCases[] = {
    {kUnitPixel, 350, "1600", 1600, "1600"},
    {kUnitPixel, 350, "20000", 20000, "20000"},
    {kUnitPixel, 350, "20001", 20000, "20000"},
    {kUnitPixel, 350, "25000", 20000, "20000"},
    {kUnitPixel, 350, "100000", 20000, "20000"},
    {kUnitPixel, 350, "99999999999999", 20000, "20000"},
    {kUnitPixel, 350, "0", 0, "0"},  // no lower limit here; the command makes a side at least 1
    {kUnitPixel, 350, "12.5", 777, "12.5"},
    {kUnitPixel, 350, "abc", 777, "abc"},
    {kUnitPixel, 350, "", 777, ""},
    {kUnitCm, 350, "21", 2893, "21"},
    {kUnitCm, 350, "29.7", 4092, "29.7"},
    {kUnitCm, 600, "21", 4960, "21"},
    {kUnitCm, 350, "200", 20000, "200"},  // held, the text stays
    {kUnitCm, 350, "0.001", 1, "0.001"},
    {kUnitCm, 350, "nan", 777, "nan"},
    {kUnitCm, 350, "inf", 777, "inf"},
    {kUnitCm, 350, "1e300", 20000, "1e300"},
    {kUnitCm, 350, "x", 777, "x"},
    {kUnitInch, 350, "1", 350, "1"},
    {kUnitInch, 400, "50", 20000, "50"},  // exactly on the limit
    {kUnitInch, 400, "50.01", 20000, "50.01"},
    {kUnitInch, 400, "49.9999", 19999, "49.9999"},
    {kUnitInch, 350, "-nan", 777, "-nan"},
    {3, 350, "100", 777, "100"},
    {-1, 350, "100", 777, "100"},
};

// The other direction: a pixel count and the text it should show in a unit.
struct ShowCase {
    int pixels;
    int dpi;
    int unit;
    const char* text;
};

// At most two decimals remain, so a round trip can lose a little: 21 cm reads as 2893 pixels, and
// those show as 20.99. A resolution of 0 shows "0" instead of dividing by it.
const ShowCase kShowCases[] = {
    {1600, 350, kUnitPixel, "1600"}, {1600, 350, kUnitCm, "11.61"},  // 11.6114..., cut
    {1600, 350, kUnitInch, "4.57"},                                  // 4.5714...
    {350, 350, kUnitInch, "1"},                                      // no trailing zeros
    {2893, 350, kUnitCm, "20.99"},   {1000, 0, kUnitCm, "0"},
    {1000, 0, kUnitInch, "0"},       {-5, 350, kUnitPixel, "-5"},
};

}  // namespace

// The unit constants double as positions in the list, so a new order of the items would change
// what a chosen index means.
TEST(SizeFields, UnitList) {
    QComboBox combo;
    fillUnitCombo(&combo);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(kUnitPixel), QStringLiteral("pixel"));
    EXPECT_EQ(combo.itemText(kUnitCm), QStringLiteral("cm"));
    EXPECT_EQ(combo.itemText(kUnitInch), QStringLiteral("inch"));
}

TEST(SizeFields, ReadingATypedSize) {
    for (const ReadCase& c : kReadCases) {
        QLineEdit field(QString::fromLatin1(c.text));
        // 777 is no expected result of a valid row, so finding it afterwards proves the count was
        // not written.
        int pixels = 777;
        readSizeField(pixels, c.dpi, c.unit, &field);
        EXPECT_EQ(pixels, c.pixels) << c.text << " unit " << c.unit;
        EXPECT_EQ(field.text(), QString::fromLatin1(c.shownAs)) << c.text << " unit " << c.unit;
    }
}

// True only when the count was held from above, exactly past the limit.
TEST(SizeFields, ReadingTellsWhenTheCountWasHeld) {
    // The limit itself is not held: 50 inch at 400 dpi is exactly 20000, while 50.01 inch is 20004
    // and is. Raising 0.001 cm to one pixel doesn't count as held, nor does text that is not read
    // at all, such as "inf".
    const struct {
        int unit;
        int dpi;
        const char* text;
        bool held;
    } cases[] = {
        {kUnitPixel, 350, "20000", false},
        {kUnitPixel, 350, "20001", true},
        {kUnitPixel, 350, "99999999999999", true},
        {kUnitPixel, 350, "0", false},
        {kUnitPixel, 350, "abc", false},
        {kUnitInch, 400, "50", false},
        {kUnitInch, 400, "50.01", true},
        {kUnitCm, 350, "1e300", true},
        {kUnitCm, 350, "0.001", false},
        {kUnitCm, 350, "inf", false},
        {3, 350, "100000", false},
    };
    for (const auto& c : cases) {
        QLineEdit field(QString::fromLatin1(c.text));
        int pixels = 777;
        EXPECT_EQ(readSizeField(pixels, c.dpi, c.unit, &field), c.held)
            << c.text << " unit " << c.unit;
    }
}

TEST(SizeFields, ShowingACountInAUnit) {
    for (const ShowCase& c : kShowCases) {
        QLineEdit field(QStringLiteral("old"));
        showSizeInUnit(c.pixels, c.dpi, c.unit, &field);
        EXPECT_EQ(field.text(), QString::fromLatin1(c.text)) << c.pixels << " unit " << c.unit;
    }
    // An unknown unit must leave the field as it was; the starting text "old" makes that visible.
    QLineEdit field(QStringLiteral("old"));
    showSizeInUnit(100, 350, 3, &field);
    EXPECT_EQ(field.text(), QStringLiteral("old"));
}

TEST(SizeFields, AbsurdLengthsSaturate) {
    // The conversion itself knows no 20000 limit, which readSizeField adds. It stops at the ends
    // of int, since casting a larger double to int is undefined in C++.
    EXPECT_EQ(sizeToPixels(1e300, kUnitCm, 2400), std::numeric_limits<int>::max());
    EXPECT_EQ(sizeToPixels(-1e300, kUnitInch, 2400), std::numeric_limits<int>::min());
    // Not-a-number and an unknown unit both give 0 here, where readSizeField leaves the count
    // alone.
    EXPECT_EQ(sizeToPixels(std::nan(""), kUnitPixel, 350), 0);
    EXPECT_EQ(sizeToPixels(10, 7, 350), 0);
}
