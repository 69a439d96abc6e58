// The conversions of settings values: each form's rule on hand-edited text, the ranges of the
// main settings file's keys, and the keys read back from a real INI file.
#include <gtest/gtest.h>
#include <QFile>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "base/io/settings_file.h"
#include "ui/settings/setting_values.h"

namespace {

// Text counts as false only when it is null, "0" or "false" in any case; other text is true, so
// "no" and even "00" are true. Numbers go by being non-zero, and a list of several entries is
// true.
TEST(SettingValues, BoolFollowsThePlatformRule) {
    const struct {
        QVariant stored;
        bool value;
    } cases[] = {
        {QString(), false},
        {QString("0"), false},
        {QString("false"), false},
        {QString("FaLsE"), false},
        {QString("true"), true},
        {QString("1"), true},
        {QString("no"), true},
        {QString("00"), true},
        {QVariant(), false},
        {QVariant(true), true},
        {QVariant(0), false},
        {QVariant(7), true},
        {QStringList{"a", "b"}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settingToBool(c.stored), c.value) << c.stored.toString().toStdString();
}

// Blanks around the number are ignored, but the rest must be a whole number from end to end: "12a"
// and "1e3" give 0 and not 12 or 1. A real number that does not fit goes to the nearest limit, as
// 2147483648, one past the largest int, does.
TEST(SettingValues, IntTextThatIsNotANumberReadsZeroAndHugeNumbersSaturate) {
    const struct {
        QVariant stored;
        int value;
    } cases[] = {
        {QString("42"), 42},
        {QString(" -7 "), -7},
        {QString("abc"), 0},
        {QString("3.7"), 0},
        {QString("1e3"), 0},
        {QString(""), 0},
        {QString("2147483648"), std::numeric_limits<int>::max()},
        {QString("-99999999999999999999999"), std::numeric_limits<int>::min()},
        {QString("99999999999999999999999"), std::numeric_limits<int>::max()},
        {QString("12a"), 0},
        {QString("-"), 0},
        {QVariant(qlonglong(1) << 40), std::numeric_limits<int>::max()},
        {QVariant(true), 1},
        {QStringList{"1", "2"}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settingToInt(c.stored), c.value) << c.stored.toString().toStdString();
}

TEST(SettingValues, UIntByteAndDouble) {
    // This value is above the largest int, so reading it through settingToInt would hold it at
    // 0x7FFFFFFF and lose the colour.
    EXPECT_EQ(settingToUInt(QString("4278190335")), 0xFF0000FFu);
    // A negative number is held at 0 and does not wrap round to the largest value.
    EXPECT_EQ(settingToUInt(QString("-1")), 0u);
    EXPECT_EQ(settingToUInt(QString("99999999999")), 0xFFFFFFFFu);
    EXPECT_EQ(settingToUInt(QString("x")), 0u);
    // The low 8 bits of the integer.
    EXPECT_EQ(settingToByte(QString("255")), 255);
    EXPECT_EQ(settingToByte(QString("256")), 0);
    // 300 - 256 = 44: unlike the int and uint forms, a byte wraps and does not saturate.
    EXPECT_EQ(settingToByte(QString("300")), 44);
    EXPECT_EQ(settingToByte(QVariant::fromValue<uchar>(200)), 200);
    EXPECT_EQ(settingToByte(QString("red")), 0);
    EXPECT_DOUBLE_EQ(settingToDouble(QString("2.5")), 2.5);
    EXPECT_DOUBLE_EQ(settingToDouble(QString("x")), 0.0);
    // NaN and the infinities are refused like any other text that is not a number.
    for (const char* text : {"nan", "NaN", "inf", "-inf", "infinity", "1e999"})
        EXPECT_EQ(settingToDouble(QString(text)), 0.0) << text;
    EXPECT_EQ(settingToDouble(QVariant(std::numeric_limits<double>::quiet_NaN())), 0.0);
    EXPECT_EQ(settingToDouble(QVariant(std::numeric_limits<double>::infinity())), 0.0);
    // QSettings splits an unquoted value at its commas into a list, so joining it again gives back
    // the text as typed.
    EXPECT_EQ(settingToText(QStringList{"a", "b"}), "a,b");
}

// Conversion comes first and the range second: "abc" and "nan" both turn into 0, which is then
// raised to the lower limit, 1 or 0.2. The result for bad text is therefore the minimum and not a
// default.
TEST(SettingValues, ClampsComboIndexAndPercent) {
    EXPECT_EQ(settingClamped(QString("0"), 1, 90), 1);
    EXPECT_EQ(settingClamped(QString("-5"), 1, 90), 1);
    EXPECT_EQ(settingClamped(QString("abc"), 1, 90), 1);
    EXPECT_EQ(settingClamped(QString("200"), 1, 90), 90);
    EXPECT_EQ(settingClamped(QString("90"), 1, 90), 90);
    EXPECT_DOUBLE_EQ(settingClamped(QString("10"), 0.2, 4.0), 4.0);
    EXPECT_DOUBLE_EQ(settingClamped(QString("0.1"), 0.2, 4.0), 0.2);
    EXPECT_DOUBLE_EQ(settingClamped(QString("nan"), 0.2, 4.0), 0.2);
    EXPECT_EQ(settingPercent(QString("101")), 100);
    EXPECT_EQ(settingPercent(QString("-1")), 0);
    // An index outside the items keeps the current one, never -1.
    const struct {
        const char* stored;
        int value;
    } combo[] = {{"0", 0}, {"4", 4}, {"5", 1}, {"-1", 1}, {"x", 1}, {"", 1}};
    // Five items with 1 as the current index. "x" keeps 1 although settingToInt would make it 0, a
    // valid index, so text that is not a number is told apart from a real zero.
    for (const auto& c : combo)
        EXPECT_EQ(settingComboIndex(QString(c.stored), 5, 1), c.value) << c.stored;
}

TEST(SettingValues, GridUnitStabilizerAndMoveStep) {
    // File 0 pixels, 1 cm, 2 divisions, 3 mm; the grid's own units swap the last two.
    const int fromFile[][2] = {{0, 0}, {1, 1}, {2, 3}, {3, 2}, {4, 9}, {-1, 9}};
    // The second argument is the answer for an unknown unit. 9 is no unit at all, so the fallback
    // cannot be mistaken for a real result.
    for (const auto& c : fromFile) EXPECT_EQ(gridUnitFromFile(c[0], 9), c[1]) << c[0];
    // Writing a unit and reading it back must return the same one, which fails if only one
    // direction makes the swap.
    for (int unit = 0; unit < 4; ++unit) EXPECT_EQ(gridUnitFromFile(gridUnitToFile(unit), 9), unit);
    EXPECT_EQ(gridUnitToFile(2), 3);
    EXPECT_EQ(gridUnitToFile(3), 2);
    // A unit outside the four is written as 0, pixels.
    EXPECT_EQ(gridUnitToFile(7), 0);

    // Up to 40 the index is the level itself; above that each item covers ten levels: 40 + (55 -
    // 40) / 10 = 41 in whole numbers, while 49 still gives 40. Level 100 reaches the last index,
    // 46, and larger levels stay there.
    const int levels[][2] = {{0, 0},   {2, 2},   {40, 40},  {41, 40},   {49, 40},
                             {50, 41}, {55, 41}, {100, 46}, {1000, 46}, {-3, 0}};
    for (const auto& c : levels) EXPECT_EQ(stabilizerIndexForLevel(c[0]), c[1]) << c[0];
    // Index to level and back is exact, but the other way may lose detail: level 55 goes to index
    // 41, which stands for 50.
    for (int index = 0; index < kStabilizerItems; ++index)
        EXPECT_EQ(stabilizerIndexForLevel(stabilizerLevelForIndex(index)), index);
    EXPECT_EQ(stabilizerLevelForIndex(41), 50);
    EXPECT_EQ(stabilizerLevelForIndex(46), 100);

    const struct {
        const char* text;
        int step;
    } steps[] = {{"10", 10},
                 {"abc", 10},
                 {"", 10},
                 {"0", 1},
                 {"-5", 1},
                 {"1", 1},
                 {"10000", 10000},
                 {"10001", 10000},
                 {"20000", 10000},
                 {"7.5", 10},
                 {"999999999999999999999", 10000}};
    // Text that is not a whole number gives the default of 10, while a whole number out of range
    // is held to 1 to 10000. The long row of nines counts as a number and so gives 10000, not 10.
    for (const auto& c : steps) EXPECT_EQ(moveUnitFromText(QString(c.text)), c.step) << c.text;
    // 255 is 0x000000FF, blue with zero alpha; the alpha byte is filled in and the colour kept.
    EXPECT_EQ(settingOpaqueColor(QString("255")), 0xFF0000FFu);
}

TEST(SettingValues, KeyTableHoldsEveryKeyOnceAndRulesKeepTheirRanges) {
    QSet<QString> names;
    for (const SettingKey& key : mainSettingKeys()) {
        EXPECT_FALSE(names.contains(key.name)) << key.name;
        names.insert(key.name);
        // Addresses are compared, so the lookup must return the table's own entry and not a copy.
        // The loop takes references for the same reason.
        EXPECT_EQ(findSettingKey(key.name), &key);
    }
    EXPECT_EQ(findSettingKey("tool/unknown"), nullptr);
    EXPECT_EQ(findSettingKey("language/index"), nullptr);
    // The cases, through the one conversion.
    const struct {
        const char* key;
        QVariant stored;
        // The value in use before the read. Rules that clamp ignore it: "abc" for env/rotate gives
        // 1 and not 30. Rules that choose from a list fall back on it: view/rulerType 3 and
        // view/gridUnit 5 both keep 1, and so does an absent value, as the last case shows.
        QVariant current;
        QVariant value;
    } cases[] = {
        {"env/rotate", QString("abc"), 30, 1},
        {"env/rotate", QString("200"), 30, 90},
        {"env/wheelSmoothSens", QString("10"), 100, 30},
        {"env/brushPressureGamma", QString("inf"), 1.0, 0.2},
        {"env/brushPressureGamma", QString("10"), 1.0, 4.0},
        {"etc/transformFilter", QString("0"), 2, 1},
        {"etc/transformFilter", QString("7"), 2, 2},
        {"etc/meshFilter", QString("2"), 1, 2},
        {"color/paletteIndex", QString("20"), 0, 15},
        {"color/paletteIndex", QString("-3"), 0, 0},
        {"env/autoThumbMax", QString("1000000000"), 512, 8192},
        {"env/autoThumbMax", QString("1"), 512, 16},
        {"env/jpeg", QString("400"), 95, 100},
        {"env/layerCustomOpacity", QString("-20"), 66, 0},
        {"view/rulerType", QString("3"), 1, 1},
        {"view/rulerType", QString("2"), 1, 2},
        {"view/gridUnit", QString("2"), 1, 3},
        {"view/gridUnit", QString("5"), 1, 1},
        {"view/gridCmX", QString("nan"), 1.0, 0.1},
        {"tool/brushCorrection", QString("55"), 2, 41},
        {"tool/moveUnit", QString("20000"), 10, 10000},
        {"tool/BucketLeakCmbIdx", QString("9"), 0, 0},
        {"env/tabletAPI3", QString("-2"), -1, -1},
        {"anime/onionColorPrev", QString("255"), 0u, 0xFF0000FFu},
        {"etc/colorForeR", QString("511"), 0, 255},
        {"env/autoThumbFolder", QVariant(), QString("_thumb_"), QString("_thumb_")},
    };
    for (const auto& c : cases) {
        const SettingKey* key = findSettingKey(c.key);
        ASSERT_NE(key, nullptr) << c.key;
        const QVariant value = settingValue(*key, c.stored, c.current);
        EXPECT_EQ(value, c.value) << c.key << " " << c.stored.toString().toStdString();
        // Whatever the input, the converted value must pass the key's own range check, so
        // settingValue and settingInRange cannot drift apart.
        EXPECT_TRUE(settingInRange(*key, value)) << c.key;
    }
}

TEST(SettingValues, ReadFromAHandEditedFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/Config.ini";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The comma is left unquoted on purpose, as someone typing into the file would leave it;
    // QSettings reads that value as a list of two.
    file.write(
        "[env]\nrotate=abc\nautoThumbFolder=my,folder\nbrushPressureGamma=nan\n"
        "[view]\ngridUnit=3\n[color]\npaletteIndex=20\n");
    // Closing flushes the text to disk before QSettings opens the same path.
    file.close();
    const auto settings = neet::NewIniSettings(path.toStdWString());
    int rotate = 30;
    // The key is present, so the call returns true and overwrites the 30, even though its text is
    // no number: "abc" becomes 0 and is raised to 1.
    EXPECT_TRUE(readSettingInt(*settings, "env/rotate", rotate));
    EXPECT_EQ(rotate, 1);
    QString folder = "_thumb_";
    EXPECT_TRUE(readSettingText(*settings, "env/autoThumbFolder", folder));
    EXPECT_EQ(folder, "my,folder");
    double gamma = 1.0;
    EXPECT_TRUE(readSettingDouble(*settings, "env/brushPressureGamma", gamma));
    EXPECT_DOUBLE_EQ(gamma, 0.2);
    // The file's 3 is the grid's own 2, so readSetting applies the same conversion as settingValue
    // and does not return the raw text.
    EXPECT_EQ(readSetting(*settings, "view/gridUnit", 1).toInt(), 2);
    EXPECT_EQ(readSetting(*settings, "color/paletteIndex", 0).toInt(), 15);
    // Absent keys leave the target as it was.
    bool grid = true;
    // The file has a [view] group but no grid key in it; the false return is how a caller tells
    // this from a stored value.
    EXPECT_FALSE(readSettingBool(*settings, "view/grid", grid));
    EXPECT_TRUE(grid);
    // readSetting has no return flag, so for an absent key it hands back the current value it was
    // given.
    EXPECT_EQ(readSetting(*settings, "view/rulerType", 2).toInt(), 2);
}

}  // namespace
