// The pure decisions of the start-up: interface scale, interface language, the idle-render gap.
#include "app/start/start_values.h"

#include <gtest/gtest.h>
#include <limits>

namespace start_values_test {

// The expected scale is the whole part of the dpi over 96, held between 0.1 and 3.0. For 9.6 that
// is 9 / 96 = 0.094, raised to 0.1. Zero, negative and non-finite values give 1.0 instead of a
// clamped result.
TEST(StartValues, UiScaleFromTheScreensDpi) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double dpi;
        double scale;
    } cases[] = {
        {96, 1.0},       {144, 1.5},   {144.9, 1.5},  // truncated before the division
        {8, 0.1},        {9, 0.1},     {9.6, 0.1},    // 9 / 96 is still below the floor
        {10, 10 / 96.0},                              // the first dpi above the floor
        {288, 3.0},      {288.5, 3.0}, {400, 3.0},   {287, 287 / 96.0},
        {0, 1.0},        {-96, 1.0},   {nan, 1.0},   {inf, 1.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(uiScaleForDpi(c.dpi), c.scale) << c.dpi;
}

// Index 0 follows the locale, and the listed indexes 1, 2 and 13 give the id one below them,
// whatever the locale. Chinese splits by territory: China gives 2, Taiwan and Hong Kong 3.
TEST(StartValues, LanguageByIndexAndSystemLocale) {
    const struct {
        int index;
        QLocale locale;
        int id;
        // Id 0 alone does not settle this flag. It is false when English is matched or picked by
        // index 1, but true when 0 is the fallback, as for Italian or index 99.
        bool translate;
    } cases[] = {
        {0, QLocale(QLocale::German, QLocale::Germany), 7, true},
        {0, QLocale(QLocale::Italian, QLocale::Italy), 0, true},
        {0, QLocale(QLocale::English, QLocale::UnitedStates), 0, false},
        {0, QLocale(QLocale::Japanese, QLocale::Japan), 1, true},
        {0, QLocale(QLocale::Chinese, QLocale::China), 2, true},
        {0, QLocale(QLocale::Chinese, QLocale::Taiwan), 3, true},
        {0, QLocale(QLocale::Chinese, QLocale::HongKong), 3, true},
        {0, QLocale(QLocale::Korean, QLocale::SouthKorea), 4, true},
        {0, QLocale(QLocale::Portuguese, QLocale::Brazil), 5, true},
        {0, QLocale(QLocale::Spanish, QLocale::Spain), 6, true},
        {0, QLocale(QLocale::French, QLocale::France), 8, true},
        {0, QLocale(QLocale::Russian, QLocale::Russia), 9, true},
        {0, QLocale(QLocale::Hindi, QLocale::India), 10, true},
        {0, QLocale(QLocale::Bengali, QLocale::Bangladesh), 11, true},
        {0, QLocale(QLocale::Polish, QLocale::Poland), 12, true},
        {0, QLocale::c(), 0, true},
        {1, QLocale(QLocale::German, QLocale::Germany), 0, false},
        {2, QLocale(QLocale::English, QLocale::UnitedStates), 1, true},
        {13, QLocale(QLocale::German, QLocale::Germany), 12, true},
        {14, QLocale(QLocale::German, QLocale::Germany), 0, true},
        {99, QLocale(QLocale::English, QLocale::UnitedStates), 0, true},
        {-1, QLocale(QLocale::German, QLocale::Germany), 0, true},
    };
    for (const auto& c : cases) {
        const TLanguageChoice choice = chooseLanguage(c.index, c.locale);
        EXPECT_EQ(choice.id, c.id) << c.index << " " << c.locale.name().toStdString();
        EXPECT_EQ(choice.translate, c.translate) << c.index << " " << c.locale.name().toStdString();
    }
}

TEST(StartValues, StoredLanguageIndexText) {
    EXPECT_EQ(parseLanguageIndex("7", true), 7);
    EXPECT_EQ(parseLanguageIndex(" 3 ", true), 3);
    EXPECT_EQ(parseLanguageIndex("abc", true), 0);
    EXPECT_EQ(parseLanguageIndex("", true), 0);
    // Too large for a 32-bit int, so it ends as 0 like text that is no number; chooseLanguage then
    // follows the system locale.
    EXPECT_EQ(parseLanguageIndex("99999999999999", true), 0);
    // Parsing does no range check: 99 passes through, and chooseLanguage turns it into id 0.
    EXPECT_EQ(parseLanguageIndex("99", true), 99);
    // With the second argument false the result is 0 even for a valid number.
    EXPECT_EQ(parseLanguageIndex("5", false), 0);
}

// Each step limit belongs to the shorter interval: 100 still gives 150, 101 already 500. The
// largest step guards against narrowing to a signed type, where it would become -1 and fall into
// the shortest interval.
TEST(StartValues, IdleRenderIntervalFromTheLastStep) {
    const struct {
        uint64_t step;
        uint64_t interval;
    } cases[] = {{0, 150},    {100, 150},  {101, 500},   {200, 500},        {201, 1000},
                 {300, 1000}, {301, 1500}, {5000, 1500}, {UINT64_MAX, 1500}};
    for (const auto& c : cases) EXPECT_EQ(idleRenderIntervalFor(c.step), c.interval) << c.step;
}

}  // namespace start_values_test
