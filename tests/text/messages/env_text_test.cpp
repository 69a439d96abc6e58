// The preferences text table: its 109 rows, the ids between them that have none, the texts the two
// preference windows show, and English where a language has no text of its own.
#include <gtest/gtest.h>

#include "tests/text/language/language_fixture.h"
#include "text/messages/env_text.h"
#include "text/messages/general_text.h"

namespace {

// Checks the preferences text table through uiTextEnv, with translation switched off throughout by
// the second argument of use(). One test counts the rows and probes gaps, one compares sample
// texts, and the last confirms that the language chosen makes no difference for three languages
// from kLangHindi on.
class EnvTextTest : public LanguageTest {};

TEST_F(EnvTextTest, TheTableHolds109RowsAndNothingBetweenThem) {
    use(kLangEnglish, false);
    int count = 0;
    // Adds one for each id with a text. The probed range starts below zero and ends past 1002, so
    // stray rows near either end would raise the count.
    for (int id = -5; id <= 1100; ++id) count += !uiTextEnv(id).isEmpty();
    EXPECT_EQ(count, 109);
    for (int id : {23, 24, 25, 40, 55, 64, 103, 302, 999, 1003, -1})
        EXPECT_TRUE(uiTextEnv(id).isEmpty()) << id;
}

TEST_F(EnvTextTest, EnglishRowsOfBothWindows) {
    use(kLangEnglish, false);
    const struct {
        int id;
        const char* text;
    } cases[] = {{0, "Wheel Direction"},
                 {4, "Environment Setting"},
                 {14, "Sensitivity of Wheel Operation"},
                 {54, "Show skrawl Button"},
                 {60, "Brush Environment Settings"},
                 {73, "Tablet PC"},
                 {190, "Automatic Thumbnail Saving (In Brelvane Format)"},
                 {291, "Hold down the \"Ctrl\" key to deselect"},
                 {301, "Display memory usage on the canvas tab"},
                 {1000, "User Interface"},
                 {1002, "Others"}};
    for (const auto& c : cases) EXPECT_EQ(uiTextEnv(c.id), QString::fromUtf8(c.text)) << c.id;
    // This label is put together from two tables: "Pressure Sensitivity" here and "(Global)" from
    // the general table, with the blank supplied by the caller.
    EXPECT_EQ(uiTextEnv(61) + " " + uiTextGeneral(2200), "Pressure Sensitivity (Global)");
}

TEST_F(EnvTextTest, LanguagesWithoutTheirOwnTextShowEnglish) {
    for (int lang : {int(kLangHindi), kLangHindi + 1, kLangHindi + 2}) {
        use(lang, false);
        EXPECT_EQ(uiTextEnv(1001), "Layer") << lang;
        EXPECT_EQ(uiTextEnv(71), "Touch PC + Pen Tablet (Wintab)") << lang;
    }
}

}  // namespace
