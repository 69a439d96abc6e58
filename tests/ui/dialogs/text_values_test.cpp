// The text dialog's plain rules: the − and + size tables in both units, the editor's lines, the
// rotation in whole degrees, the edge enable states and the font chooser's filter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/dialogs/text/text_values.h"

using namespace textdialog;

// In points the step is 0.5 up to and including 20, and a whole number above: 20 gives 19.5, but
// 20.5 gives 19 because the fraction is dropped as well. In pixels the fraction is dropped at
// every size, so 7.6 gives 6. The result is held at 1, so 1.3 pt gives "1.0" instead of 0.8. Sizes
// of 1 or less and unreadable text give an empty string.
TEST(TextValuesTest, SizeMinusTable) {
    const struct {
        const char* text;
        bool pixels;
        const char* expected;  // empty: nothing happens
    } cases[] = {
        {"1", false, ""},      {"1", true, ""},       {"0.5", false, ""},   {"-3", true, ""},
        {"abc", false, ""},    {"nan", false, ""},    {"inf", false, ""},   {"1.3", false, "1.0"},
        {"1.5", false, "1.0"}, {"1.6", false, "1.1"}, {"10", false, "9.5"}, {"20", false, "19.5"},
        {"20.5", false, "19"}, {"25", false, "24"},   {"25", true, "24"},   {"7.6", true, "6"},
        {"2", true, "1"},      {"1.5", true, "1"},    {"1.01", true, "1"},  {"1024", false, "1023"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeMinusText(QString::fromLatin1(c.text), c.pixels),
                  QString::fromLatin1(c.expected))
            << c.text << (c.pixels ? " px" : " pt");
}

// The half steps end below 20 here, so 20 pt goes to 21 although minus takes it to 19.5. Pixels
// drop the fraction first: 7.6 gives 8. From 1024 up nothing happens. Unlike minus, unreadable or
// negative text gives the smallest size, "1.0" in points and "1" in pixels.
TEST(TextValuesTest, SizePlusTable) {
    const struct {
        const char* text;
        bool pixels;
        const char* expected;
    } cases[] = {
        {"19", false, "19.5"},     {"19.4", false, "19.9"}, {"19.5", false, "20"},
        {"20", false, "21"},       {"7.6", true, "8"},      {"7.6", false, "8.1"},
        {"1024", false, ""},       {"1024", true, ""},      {"2000", false, ""},
        {"1023.9", false, "1024"}, {"1023", true, "1024"},  {"abc", false, "1.0"},
        {"abc", true, "1"},        {"inf", false, "1.0"},   {"-5", true, "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizePlusText(QString::fromLatin1(c.text), c.pixels),
                  QString::fromLatin1(c.expected))
            << c.text << (c.pixels ? " px" : " pt");
}

// "1e999" is too large for a double and counts as bad text, like the written "inf".
TEST(TextValuesTest, SizeTextIsSixSignificantDigitsAndBadTextIsZero) {
    EXPECT_EQ(SizeText(10.0), "10");
    EXPECT_EQ(SizeText(12.25), "12.25");
    EXPECT_EQ(SizeText(1.0 / 3.0), "0.333333");
    EXPECT_EQ(SizeFromText("12.5"), 12.5);
    for (const char* bad : {"", "abc", "nan", "inf", "-inf", "1e999"})
        EXPECT_EQ(SizeFromText(QString::fromLatin1(bad)), 0.0) << bad;
}

// A final line break ends its line and doesn't open another, so "ab" and "ab\n" give the same
// single line. Only one empty part is dropped: "ab\n\n" keeps its second, empty line, and a lone
// "\n" is one empty line.
TEST(TextValuesTest, EditorLinesDropOnlyAFinalEmptyPart) {
    const struct {
        const char* text;
        std::vector<std::wstring> lines;
    } cases[] = {
        {"", {}},
        {"\n", {L""}},
        {"ab", {L"ab"}},
        {"ab\n", {L"ab"}},
        {"ab\n\n", {L"ab", L""}},
        {"ab\ncd", {L"ab", L"cd"}},
        {"\nab", {L"", L"ab"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorLines(QString::fromLatin1(c.text)), c.lines) << c.text;
    EXPECT_FALSE(EditorHasText(""));
    // One line break already counts as text, as it makes one line, though LinesAreBlank would call
    // that line blank.
    EXPECT_TRUE(EditorHasText("\n"));
    EXPECT_TRUE(EditorHasText("a"));
    // A round trip through the editor keeps every line, empty ones included.
    const std::vector<std::wstring> lines{L"ab", L"", L"\u6f22\u5b57 x"};
    EXPECT_EQ(EditorLines(LinesToEditor(lines)), lines);
}

// No lines at all count as blank too. White space goes beyond ASCII: the ideographic space U+3000
// is included.
TEST(TextValuesTest, BlankLinesHoldOnlySpaces) {
    EXPECT_TRUE(LinesAreBlank({}));
    EXPECT_TRUE(LinesAreBlank({L""}));
    EXPECT_TRUE(LinesAreBlank({L"  ", L"\t", L"\u3000"}));
    EXPECT_FALSE(LinesAreBlank({L" ", L" a"}));
    EXPECT_FALSE(LinesAreBlank({L"\u6f22"}));
}

// The slider runs from -180 to 180. Half a radian is 28.65 degrees and so 29; 4 radians are about
// 229 degrees and stop at 180.
TEST(TextValuesTest, RotationRoundsHalfAwayFromZeroAndStaysOnTheSlider) {
    EXPECT_EQ(RotationDegrees(-0.5), -29);
    EXPECT_EQ(RotationDegrees(0.5), 29);
    EXPECT_EQ(RotationDegrees(RotationRadians(15)), 15);
    EXPECT_EQ(RotationDegrees(RotationRadians(-180)), -180);
    EXPECT_EQ(RotationDegrees(RotationRadians(180)), 180);
    // 0.5 degrees exactly rounds away from zero on both sides.
    EXPECT_EQ(RotationDegrees(0.5 * M_PI / 180), 1);
    EXPECT_EQ(RotationDegrees(-0.5 * M_PI / 180), -1);
    EXPECT_EQ(RotationDegrees(4.0), 180);
    EXPECT_EQ(RotationDegrees(-4.0), -180);
    // Infinity gives 0, not the end of the slider, while the finite 1e300 stops at 180. The test
    // for finite values therefore has to come before the limits are applied.
    EXPECT_EQ(RotationDegrees(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(RotationDegrees(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(RotationDegrees(1e300), 180);
}

// Each colour follows its own width, but the second width field follows the first width. With 0
// and 1 the second colour is enabled while its width field is not. Exchanging needs both widths
// above 0.
TEST(TextValuesTest, EdgeStatesFollowTheTwoWidths) {
    const struct {
        int w1, w2;
        bool c1, c2, width2, exchange;
    } cases[] = {
        {0, 0, false, false, false, false},
        {1, 0, true, false, true, false},
        {0, 1, false, true, false, false},
        {2, 5, true, true, true, true},
    };
    for (const auto& c : cases) {
        const TEdgeStates s = EdgeStates(c.w1, c.w2);
        EXPECT_EQ(s.color1, c.c1) << c.w1 << "," << c.w2;
        EXPECT_EQ(s.color2, c.c2) << c.w1 << "," << c.w2;
        EXPECT_EQ(s.width2, c.width2) << c.w1 << "," << c.w2;
        EXPECT_EQ(s.exchange, c.exchange) << c.w1 << "," << c.w2;
    }
}

// "Go" is found anywhere in a name, so "MS UI Gothic" stays, and "ms gothic" goes because of its
// small g. The character sets are filtered along with the names, so both lists keep matching
// positions.
TEST(TextValuesTest, FilterIsCaseSensitiveAndKeepsTableOrder) {
    const std::vector<std::wstring> names{L"MS UI Gothic", L"ms gothic", L"@MS UI Gothic",
                                          L"DejaVu Sans", L"Gothic Go"};
    const std::vector<int32_t> sets{128, 128, 128, 0, 0};
    std::vector<std::wstring> shown;
    std::vector<int32_t> shownSets;
    FilterFonts(names, sets, "Go", shown, shownSets);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"MS UI Gothic", L"@MS UI Gothic", L"Gothic Go"}));
    EXPECT_EQ(shownSets, (std::vector<int32_t>{128, 128, 0}));
    // The same output lists are used again: each call must replace their content, not add to it.
    // An empty filter keeps every font.
    FilterFonts(names, sets, "", shown, shownSets);
    EXPECT_EQ(shown, names);
    EXPECT_EQ(shownSets, sets);
    FilterFonts(names, sets, "zzz", shown, shownSets);
    EXPECT_TRUE(shown.empty());
    // The lookup compares whole names exactly: the "@" counts as part of the name, and a
    // difference in case gives -1.
    EXPECT_EQ(FontIndexOf(names, L"@MS UI Gothic"), 2);
    EXPECT_EQ(FontIndexOf(names, L"ms UI Gothic"), -1);
}

// The preview shows the first two editor lines. An empty first line is replaced by the sample
// text, an empty second one stays empty, and a third line is not moved up: "abc\n\nxyz" shows only
// "abc".
TEST(TextValuesTest, ChooserPreviewTextRules) {
    const struct {
        const char* editor;
        const char* first;
        const char* second;
    } cases[] = {
        {"", "Hello, World! 12345", ""},
        {"abc", "abc", ""},
        {"abc\n", "abc", ""},
        {"abc\ndef", "abc", "def"},
        {"\ndef", "Hello, World! 12345", "def"},
        {"abc\n\nxyz", "abc", ""},
    };
    for (const auto& c : cases) {
        QString first, second;
        ChooserPreviewLines(QString::fromLatin1(c.editor), first, second);
        EXPECT_EQ(first, QString::fromLatin1(c.first)) << c.editor;
        EXPECT_EQ(second, QString::fromLatin1(c.second)) << c.editor;
    }
}
