// The interface language: the start-up choice, the predicates, codes and locales, the stored
// index text and the percentage labels.
#include "text/language/ui_language.h"

#include <gtest/gtest.h>

#include "tests/text/language/language_fixture.h"

namespace ui_language_test {

// Checks how a menu index and a system locale become a language id with a translate flag, and how
// the UILanguage instance answers from that pair. The stored text is first parsed to an index, the
// index and locale then give the pair, and choose() writes it into the instance. The predicates
// and the text language depend on both values, while code and locale depend on the id alone. Tests
// that change the instance use the fixture, which restores the pair; the others are plain tests.
TEST(InterfaceLanguage, ChoiceByIndexAndSystemLocale) {
    // Index 0 follows the system locale, 1 is English, and 2 to 13 stand for the ids 1 to 12, so
    // index 4 gives id 3. Id 0 comes with either flag value: off when English was really chosen or
    // detected, on when nothing matched.
    const struct {
        int index;
        QLocale locale;
        int id;
        bool translate;
    } cases[] = {
        {0, QLocale(QLocale::English, QLocale::UnitedStates), 0, false},
        {0, QLocale(QLocale::English, QLocale::UnitedKingdom), 0, false},
        {0, QLocale(QLocale::Japanese, QLocale::Japan), 1, true},
        {0, QLocale(QLocale::Chinese, QLocale::China), 2, true},
        {0, QLocale(QLocale::Chinese, QLocale::Singapore), 2, true},
        {0, QLocale(QLocale::Chinese, QLocale::Macau), 2, true},
        {0, QLocale(QLocale::Chinese, QLocale::HongKong), 3, true},
        {0, QLocale(QLocale::Chinese, QLocale::Taiwan), 3, true},
        {0, QLocale(QLocale::Korean, QLocale::SouthKorea), 4, true},
        {0, QLocale(QLocale::Portuguese, QLocale::Brazil), 5, true},
        {0, QLocale(QLocale::Spanish, QLocale::Mexico), 6, true},
        {0, QLocale(QLocale::German, QLocale::Austria), 7, true},
        {0, QLocale(QLocale::French, QLocale::Canada), 8, true},
        {0, QLocale(QLocale::Russian, QLocale::Russia), 9, true},
        {0, QLocale(QLocale::Hindi, QLocale::India), 10, true},
        {0, QLocale(QLocale::Bengali, QLocale::Bangladesh), 11, true},
        {0, QLocale(QLocale::Polish, QLocale::Poland), 12, true},
        // A system language without texts: nothing is written, the tables answer in English.
        {0, QLocale(QLocale::Italian, QLocale::Italy), 0, true},
        {0, QLocale::c(), 0, true},
        // English chosen outright, whatever the system speaks.
        {1, QLocale(QLocale::Japanese, QLocale::Japan), 0, false},
        {1, QLocale(QLocale::English, QLocale::UnitedStates), 0, false},
        // A fixed language ignores the system locale.
        {2, QLocale(QLocale::English, QLocale::UnitedStates), 1, true},
        {4, QLocale(QLocale::Chinese, QLocale::China), 3, true},
        {13, QLocale(QLocale::German, QLocale::Germany), 12, true},
        // Outside the menu: English texts with the translate flag on.
        {14, QLocale(QLocale::German, QLocale::Germany), 0, true},
        {99, QLocale(QLocale::Japanese, QLocale::Japan), 0, true},
        {-1, QLocale(QLocale::English, QLocale::UnitedStates), 0, true},
        {INT_MIN, QLocale(QLocale::German, QLocale::Germany), 0, true},
        {INT_MAX, QLocale(QLocale::German, QLocale::Germany), 0, true},
    };
    for (const auto& c : cases) {
        const TInterfaceLanguage choice = interfaceLanguageFor(c.index, c.locale);
        // Index and locale name together identify the failing row, since many rows share index 0.
        const std::string where = std::to_string(c.index) + " " + c.locale.name().toStdString();
        EXPECT_EQ(choice.id, c.id) << where;
        EXPECT_EQ(choice.translate, c.translate) << where;
    }
}

// The whole text must be a number, though blanks around it are accepted: " 3 " gives 3 but "3x"
// gives 0. A number too large for int also gives 0, and so does an absent setting, whatever its
// text. The range is not checked here, so 99 and -1 pass through and are dealt with when the
// language is chosen.
TEST(InterfaceLanguage, StoredIndexText) {
    const struct {
        const char* text;
        bool present;
        int index;
    } cases[] = {
        {"7", true, 7},   {" 3 ", true, 3}, {"abc", true, 0},
        {"", true, 0},    {"3x", true, 0},  {"99999999999999", true, 0},
        {"99", true, 99}, {"-1", true, -1}, {"5", false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(languageIndexFromText(c.text, c.present), c.index) << c.text;
    }
}

// A stored "abc" is the automatic choice; 99 is English with the translate flag on.
TEST_F(LanguageTest, GarbageStoredIndexGivesEnglish) {
    // With an English system the automatic choice ends in English, so the fallback from "abc" to
    // index 0 shows up as id 0.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    language->choose(languageIndexFromText("abc", true), english);
    EXPECT_EQ(language->languageId(), 0);
    EXPECT_EQ(language->textLanguage(), 0);
    EXPECT_EQ(language->code(), "en");

    // Starts from another language, so that id 0 below must come from choose() and can't be left
    // over from the first half.
    use(5);
    language->choose(languageIndexFromText("99", true), english);
    EXPECT_EQ(language->languageId(), 0);
    EXPECT_TRUE(language->translate());
    EXPECT_EQ(language->textLanguage(), 0);
    EXPECT_EQ(language->code(), "en");
}

TEST_F(LanguageTest, PredicatesFollowIdAndTranslateFlag) {
    using Pred = bool (UILanguage::*)() const;
    // The order matters: the predicate at position p must belong to id p + 1, so isJa at 0 answers
    // for id 1 and isPl at 11 for id 12. A new language goes at the end, and the loop bound of 12
    // grows with it.
    const Pred preds[] = {&UILanguage::isJa, &UILanguage::isZhHans, &UILanguage::isZhHant,
                          &UILanguage::isKo, &UILanguage::isPt,     &UILanguage::isEs,
                          &UILanguage::isDe, &UILanguage::isFr,     &UILanguage::isRu,
                          &UILanguage::isHi, &UILanguage::isBn,     &UILanguage::isPl};
    for (int id = -1; id <= 13; ++id) {
        for (bool translate : {true, false}) {
            use(id, translate);
            for (int p = 0; p < 12; ++p) {
                // At most one predicate holds at a time. With the flag off none does, nor for the
                // ids -1, 0 and 13, so English is recognised by the absence of all twelve.
                EXPECT_EQ((language->*preds[p])(), translate && id == p + 1)
                    << "id " << id << " predicate " << p << " translate " << translate;
            }
        }
    }
}

// Only ids 1 to 9 with the flag on select a column of their own. Ids 10 to 12 are valid languages
// but read the English texts, as does any id outside the range.
TEST_F(LanguageTest, TextLanguageOnlyForLanguagesWithTexts) {
    const struct {
        int id;
        bool translate;
        int text;
    } cases[] = {{0, true, 0},  {1, true, 1},  {9, true, 9},  {10, true, 0},
                 {11, true, 0}, {12, true, 0}, {13, true, 0}, {-1, true, 0},
                 {1, false, 0}, {9, false, 0}, {5, true, 5},  {100, true, 0}};
    for (const auto& c : cases) {
        use(c.id, c.translate);
        EXPECT_EQ(language->textLanguage(), c.text) << c.id << " " << c.translate;
    }
}

// A language keeps its code and locale even while its texts are switched off: id 1 with the flag
// off still answers "ja", although its text language is 0.
TEST_F(LanguageTest, CodeAndLocaleIgnoreTheTranslateFlag) {
    const struct {
        int id;
        const char* code;
        QLocale::Language language;
        QLocale::Script script;
    } cases[] = {
        {0, "en", QLocale::English, QLocale::AnyScript},
        {1, "ja", QLocale::Japanese, QLocale::AnyScript},
        {2, "zh_Hans", QLocale::Chinese, QLocale::SimplifiedHanScript},
        {3, "zh_Hant", QLocale::Chinese, QLocale::TraditionalHanScript},
        {9, "ru", QLocale::Russian, QLocale::AnyScript},
        {12, "pl", QLocale::Polish, QLocale::AnyScript},
    };
    for (const auto& c : cases) {
        for (bool translate : {true, false}) {
            use(c.id, translate);
            EXPECT_EQ(language->code(), c.code);
            const QLocale locale = language->locale();
            EXPECT_EQ(locale.language(), c.language) << c.code;
            // QLocale fills in a script by itself, such as Latin for English, so comparing with
            // AnyScript would fail. Only the two Chinese rows, which differ in nothing but the
            // script, are checked.
            if (c.script != QLocale::AnyScript) {
                EXPECT_EQ(locale.script(), c.script) << c.code;
            }
        }
    }
    // Unknown ids give an empty code and not "en", so a caller can't take the code as always
    // filled.
    for (int id : {-1, 13, 1000}) {
        use(id);
        EXPECT_TRUE(language->code().isEmpty()) << id;
    }
}

TEST_F(LanguageTest, ChooseRewritesAnEarlierChoice) {
    // Both values start out different from what the next call must produce, which shows that
    // choose() writes the id and the flag even when no language matches.
    use(7, false);
    language->choose(0, QLocale(QLocale::Italian, QLocale::Italy));
    EXPECT_EQ(language->languageId(), 0);
    EXPECT_TRUE(language->translate());
    language->choose(0, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_FALSE(language->translate());
    // Index 13 is the last menu entry and gives id 12; the English locale has no say in it.
    language->choose(13, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(language->languageId(), 12);
    EXPECT_TRUE(language->isPl());
    EXPECT_EQ(language->code(), "pl");
}

TEST_F(LanguageTest, TextArgumentKeepsTheLastName) {
    language->setTextArgument("one.mdp");
    language->setTextArgument("two.mdp");
    EXPECT_EQ(language->textArgument(), "two.mdp");
}

// Maps 0 to 255 onto 0 to 100 percent, rounded to the nearest whole number: 127 is 49.8 and shows
// 50, 1 is 0.39 and shows 0, 253 is 99.2 and shows 99. Values outside are clamped, and this must
// happen before any scaling in int, because INT_MAX times 100 would overflow.
TEST(InterfaceLanguage, PercentText) {
    const struct {
        int value;
        const char* text;
    } cases[] = {{0, "0 %"},       {1, "0 %"},         {2, "1 %"},     {127, "50 %"}, {128, "50 %"},
                 {254, "100 %"},   {255, "100 %"},     {300, "100 %"}, {-10, "0 %"},  {3, "1 %"},
                 {INT_MIN, "0 %"}, {INT_MAX, "100 %"}, {253, "99 %"},  {64, "25 %"}};
    for (const auto& c : cases) {
        EXPECT_EQ(UILanguage::instance()->percentText(c.value), c.text) << c.value;
    }
}

// The fixture relies on this: what it sets through its own pointer has to reach every lookup that
// asks for the instance.
TEST(InterfaceLanguage, OneInstance) {
    EXPECT_EQ(UILanguage::instance(), UILanguage::instance());
}

}  // namespace ui_language_test
