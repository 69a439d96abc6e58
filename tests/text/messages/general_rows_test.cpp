// The general table with its translations: the rows without an English text, the rows whose
// characters matter to their callers, and which languages show English where.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <climits>
#include <vector>

#include "tests/text/language/language_fixture.h"
#include "text/messages/general_text.h"

namespace {

// The nine languages with texts of their own, by interface-language id.
const int kTranslating[] = {kLangJapanese, kLangZhHans, kLangZhHant, kLangKorean, kLangPortuguese,
                            kLangSpanish,  kLangGerman, kLangFrench, kLangRussian};

class GeneralRowsTest : public LanguageTest {
protected:
    // The text under English with translation on, whatever the test chose before.
    QString English(int id) {
        const int saved = language->languageId();
        const bool savedTranslate = language->translate();
        use(kLangEnglish);
        const QString text = uiTextGeneral(id);
        use(saved, savedTranslate);
        return text;
    }
};

}  // namespace

// Who sees a text of the two rows English lacks: the converter's title in the nine languages,
// the Russian-only word nowhere else; English, the three English-showing languages and
// translation off get nothing for either.
TEST_F(GeneralRowsTest, TheRowsWithoutEnglishAnswerOnlyInTheirLanguages) {
    const struct {
        int language;
        bool translate;
        bool title;   // 3300
        bool cached;  // 2601
    } cases[] = {
        {kLangEnglish, true, false, false},   {kLangEnglish, false, false, false},
        {kLangJapanese, false, false, false}, {kLangRussian, false, false, false},
        {kLangHindi, true, false, false},     {kLangBengali, true, false, false},
        {kLangPolish, true, false, false},    {kLangJapanese, true, true, false},
        {kLangZhHans, true, true, false},     {kLangZhHant, true, true, false},
        {kLangKorean, true, true, false},     {kLangPortuguese, true, true, false},
        {kLangSpanish, true, true, false},    {kLangGerman, true, true, false},
        {kLangFrench, true, true, false},     {kLangRussian, true, true, true},
    };
    for (const auto& c : cases) {
        use(c.language, c.translate);
        SCOPED_TRACE(testing::Message() << c.language << (c.translate ? "" : " off"));
        EXPECT_EQ(uiTextGeneral(3300).isEmpty(), !c.title);
        EXPECT_EQ(uiTextGeneral(2601).isEmpty(), !c.cached);
    }
    use(kLangRussian);
    EXPECT_EQ(uiTextGeneral(2601), QString::fromUtf8("Кэшировано"));
    EXPECT_EQ(uiTextGeneral(3300), QString::fromUtf8("Преобразование в анимированный GIF"));
    use(kLangJapanese);
    EXPECT_EQ(uiTextGeneral(3300), QString::fromUtf8("アニメーションGIFに変換"));
    use(kLangGerman);
    EXPECT_EQ(uiTextGeneral(3300), QString::fromUtf8("In animiertes GIF umwandeln"));
}

// Gaps, -1 and ids past the last row are empty in every language and never reach the
// translation pass; a row beside them does.
TEST_F(GeneralRowsTest, IdsWithoutARowAreEmptyWithoutTheTranslationPass) {
    MarkingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    const int gaps[] = {INT_MIN, -1,   3,    18,   44,   106,  817,  902,  1702,
                        1805,    2007, 2008, 2009, 2014, 2021, 2202, 2605, 2999,
                        3002,    3139, 3303, 3702, 3999, 4803, 4900, 5000, INT_MAX};
    for (int lang = kLangEnglish; lang <= kLangPolish; ++lang) {
        for (bool translate : {true, false}) {
            use(lang, translate);
            const int asked = translator.asked;
            for (int id : gaps) EXPECT_TRUE(uiTextGeneral(id).isEmpty()) << lang << " " << id;
            EXPECT_EQ(translator.asked, asked) << lang;
            EXPECT_FALSE(uiTextGeneral(4802).isEmpty());
            EXPECT_GT(translator.asked, asked) << lang;
        }
    }
    QCoreApplication::removeTranslator(&translator);
}

// The rows whose exact characters their callers rely on, in English and, where a language has
// its own text, kept there too.
TEST_F(GeneralRowsTest, ExactRows) {
    use(kLangEnglish);
    // An ideographic space, not a blank, stands between the words and the bracket.
    EXPECT_EQ(uiTextGeneral(2003), QString::fromUtf8("Save as\u3000(Executable script only)"));
    EXPECT_NE(uiTextGeneral(2003), QString("Save as (Executable script only)"));
    EXPECT_EQ(uiTextGeneral(2003).count(QChar(0x3000)), 1);
    // The readout appends the number straight after the blank.
    EXPECT_EQ(uiTextGeneral(3038), QString("Position: "));
    EXPECT_EQ(uiTextGeneral(4301), QString("Fail to delete RUR file: "));
    EXPECT_EQ(uiTextGeneral(2300), QString("Copy"));
    EXPECT_EQ(uiTextGeneral(2301), QString("Paste"));
    EXPECT_EQ(uiTextGeneral(38),
              QString("Your post is not ready. Please check your network connection and try "
                      "again later. [%1] may also be at fault."));
    EXPECT_EQ(uiTextGeneral(3137), QString("Dawing Sky"));
    EXPECT_EQ(uiTextGeneral(811), QString("Relative Colormetric"));
    EXPECT_EQ(uiTextGeneral(2026), QString("Sample 6 (last() function)"));
    EXPECT_EQ(uiTextGeneral(3060), QString("Fore Color -> BG Color"));

    for (int lang : kTranslating) {
        use(lang);
        SCOPED_TRACE(lang);
        // Every language names the service host in brackets, as English does.
        EXPECT_TRUE(uiTextGeneral(38).contains("[%1]"));
        EXPECT_NE(uiTextGeneral(38), English(38));
        // Trailing blanks stay, whether the text is the language's own or English.
        EXPECT_TRUE(uiTextGeneral(3038).endsWith(' '));
        EXPECT_TRUE(uiTextGeneral(4301).endsWith(' '));
        EXPECT_FALSE(uiTextGeneral(3038).startsWith(' '));
        // The file filter keeps its pattern for the file dialog.
        EXPECT_TRUE(uiTextGeneral(2023).endsWith("(*.bs)"));
        // The smooth steps keep their percentages.
        EXPECT_TRUE(uiTextGeneral(3042).contains("(50%)"));
        EXPECT_TRUE(uiTextGeneral(3043).contains("(100%)"));
    }
}

// Where the languages show English, as each group's coverage says, beside rows of the same
// dialog that are the language's own.
TEST_F(GeneralRowsTest, LanguagesShowEnglishWhereTheirCoverageSays) {
    const struct {
        int language;
        std::vector<int> english;
        std::vector<int> own;
    } cases[] = {
        // Russian: the Brush menu's opacity entries and their submenu, the anti-aliasing row, the
        // MP4 failure and bit rate; the rest of the menu, panel and dialogs are Russian.
        {kLangRussian,
         {2112, 2113, 2114, 2205, 2206, 2207, 2720, 2721},
         {2100, 2101, 2110, 2111, 2201, 2700, 2705}},
        // Russian: the dialogs from the image gallery up are English, the gradient editor not.
        {kLangRussian,
         {3310, 3403, 3700, 3800, 3813, 4100, 4200, 4220, 4400, 4403, 4800},
         {3000, 3038, 3151, 3301, 3400, 3604}},
        // Portuguese: the anti-aliasing label and entries, but not the first entry.
        {kLangPortuguese, {2205, 2206, 2207, 809}, {2201, 808, 810}},
        // Japanese: the four interpolation curves.
        {kLangJapanese, {3042, 3043, 3044, 3045}, {3040, 3041, 2028, 2721, 2810, 2811}},
        {kLangKorean, {3042, 3045, 2028, 2603, 2604}, {3040, 3041, 2602}},
        {kLangZhHans, {3045, 4600, 4802}, {3042, 3044, 3300}},
        {kLangZhHant, {3045, 3701, 4700}, {3043, 3700, 4403}},
        {kLangSpanish, {36, 2105, 2200, 3813}, {35, 2104, 2201, 3812}},
        {kLangGerman, {2501, 3005, 3038, 3302, 3604}, {2500, 3006, 3301, 3602}},
        {kLangFrench, {12, 35, 810, 1804, 3038, 3920}, {13, 34, 809, 1803, 3921}},
    };
    for (const auto& c : cases) {
        use(c.language);
        for (int id : c.english)
            EXPECT_EQ(uiTextGeneral(id), English(id)) << c.language << " " << id;
        for (int id : c.own) {
            EXPECT_FALSE(uiTextGeneral(id).isEmpty()) << c.language << " " << id;
            EXPECT_NE(uiTextGeneral(id), English(id)) << c.language << " " << id;
        }
    }
}

// Hindi, Bengali, Polish and translation off show English for every row.
TEST_F(GeneralRowsTest, TheEnglishShowingLanguagesShowEveryEnglishRow) {
    std::vector<QString> english;
    use(kLangEnglish);
    for (int id = 0; id < 5000; ++id) english.push_back(uiTextGeneral(id));
    int rows = 0;
    for (const QString& t : english) rows += !t.isEmpty();
    EXPECT_EQ(rows, 302);
    const struct {
        int language;
        bool translate;
    } cases[] = {{kLangHindi, true},
                 {kLangBengali, true},
                 {kLangPolish, true},
                 {kLangJapanese, false},
                 {kLangRussian, false}};
    for (const auto& c : cases) {
        use(c.language, c.translate);
        int differing = 0;
        for (int id = 0; id < 5000; ++id) differing += uiTextGeneral(id) != english[size_t(id)];
        EXPECT_EQ(differing, 0) << c.language;
    }
}
