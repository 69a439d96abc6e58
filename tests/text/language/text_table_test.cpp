// The lookup rule every text table shares, on a small table of its own.
#include "text/language/text_table.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "tests/text/language/language_fixture.h"

namespace text_table_test {

const TTextRow kRows[] = {
    {0,
     {"zero", "zero-ja", "zero-hans", "zero-hant", "zero-ko", "zero-pt", "zero-es", "zero-de",
      "zero-fr", "zero-ru"}},
    {2, {"two", "two-ja", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    // An id that only some languages have.
    {5,
     {nullptr, "five-ja", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {100,
     {"hundred", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      "hundred-ru"}},
};

using TextTable = LanguageTest;

TEST_F(TextTable, ChosenLanguageThenEnglishThenNothing) {
    const struct {
        int language;
        bool translate;
        int id;
        const char* text;  // null: empty
    } cases[] = {
        {1, true, 0, "zero-ja"},
        {2, true, 0, "zero-hans"},
        {3, true, 0, "zero-hant"},
        {4, true, 0, "zero-ko"},
        {5, true, 0, "zero-pt"},
        {6, true, 0, "zero-es"},
        {7, true, 0, "zero-de"},
        {8, true, 0, "zero-fr"},
        {9, true, 0, "zero-ru"},
        // Hindi, Bengali and Polish have no texts of their own.
        {10, true, 0, "zero"},
        {11, true, 0, "zero"},
        {12, true, 0, "zero"},
        // English chosen outright, or translation off, or an id the language lacks.
        {0, false, 0, "zero"},
        {1, false, 0, "zero"},
        {0, true, 0, "zero"},
        {2, true, 2, "two"},
        {1, true, 2, "two-ja"},
        {9, true, 100, "hundred-ru"},
        {8, true, 100, "hundred"},
        // Only some languages have id 5: English and the others get nothing.
        {1, true, 5, "five-ja"},
        {0, true, 5, nullptr},
        {2, true, 5, nullptr},
        {1, false, 5, nullptr},
        // Gaps and ids outside the table.
        {1, true, 1, nullptr},
        {0, true, -1, nullptr},
        {0, true, 101, nullptr},
        {0, true, INT_MIN, nullptr},
        {0, true, INT_MAX, nullptr},
    };
    for (const auto& c : cases) {
        use(c.language, c.translate);
        const QString text = lookUpText(kRows, c.id);
        if (c.text) {
            EXPECT_EQ(text, c.text) << c.language << " " << c.id;
        } else {
            EXPECT_TRUE(text.isEmpty()) << c.language << " " << c.id;
        }
    }
}

TEST_F(TextTable, FoundTextsGoThroughTheTranslationPassOnly) {
    MarkingTranslator translator;
    translator.marked = "two";
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    use(0);
    EXPECT_EQ(lookUpText(kRows, 2), "<two>");
    EXPECT_EQ(lookUpText(kRows, 0), "zero");
    const int asked = translator.asked;
    EXPECT_GE(asked, 2);
    // Nothing to translate for an id without a text.
    EXPECT_TRUE(lookUpText(kRows, 1).isEmpty());
    EXPECT_TRUE(lookUpText(kRows, -5).isEmpty());
    EXPECT_EQ(translator.asked, asked);
    QCoreApplication::removeTranslator(&translator);
}

TEST_F(TextTable, ExplicitLanguageOutOfRangeCountsAsEnglish) {
    EXPECT_STREQ(selectText(kRows, 4, 0, -1), "zero");
    EXPECT_STREQ(selectText(kRows, 4, 0, 10), "zero");
    EXPECT_STREQ(selectText(kRows, 4, 0, 3), "zero-hant");
    EXPECT_EQ(selectText(kRows, 0, 0, 0), nullptr);
}

}  // namespace text_table_test
