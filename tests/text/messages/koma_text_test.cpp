// The comic-panel text table: English rows, the promised coverage of the nine translations, the
// French "Position", ids without rows and the translation pass.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tests/text/language/language_fixture.h"
#include "text/messages/koma_text.h"

namespace {

// Checks the comic-panel text table through two functions: uiTextKoma gives the displayed text and
// komaTextTranslated tells whether a language has its own. The English texts are read first and
// kept, then the language is switched and the same ids are read again for comparison. The last
// test uses a counting translator to show that ids without a row cause no lookup.
class KomaTextTest : public LanguageTest {};

// The saved English texts are paired with these ids by position, so the loops use one index for
// both.
const int kIds[] = {0, 1, 2, 1300, 1301, 1302, 1303, 1304, 1305, 1306, 1307, 1308};

}  // namespace

TEST_F(KomaTextTest, EnglishRows) {
    use(kLangEnglish);
    EXPECT_EQ(uiTextKoma(0), "Divide Comic Panel");
    EXPECT_EQ(uiTextKoma(1), "Number of vertical divisions");
    EXPECT_EQ(uiTextKoma(2), "Number of horizontal divisions");
    EXPECT_EQ(uiTextKoma(1300), "Comic Panel Property");
    EXPECT_EQ(uiTextKoma(1303), "Black");
    EXPECT_EQ(uiTextKoma(1304), "Foreground Color");
    EXPECT_EQ(uiTextKoma(1305), "Position");
    EXPECT_EQ(uiTextKoma(1306), "Unspecified");
    EXPECT_EQ(uiTextKoma(1307), "Safe Line");
    EXPECT_EQ(uiTextKoma(1308), "Finish Line");
}

TEST_F(KomaTextTest, EveryLanguageTranslatesAllButFrenchPosition) {
    for (int language = kLangJapanese; language <= kLangRussian; ++language) {
        // Back to English on each pass, because the previous pass left its own language selected.
        use(kLangEnglish);
        std::vector<QString> english;
        for (int id : kIds) english.push_back(uiTextKoma(id));
        use(language);
        for (size_t i = 0; i < std::size(kIds); ++i) {
            const int id = kIds[i];
            const bool own = !(language == kLangFrench && id == 1305);
            EXPECT_EQ(komaTextTranslated(language, id), own) << id << " in " << language;
            const QString text = uiTextKoma(id);
            EXPECT_FALSE(text.isEmpty()) << id << " in " << language;
            // "Position" (1305) is left out: there a language's own word may match the English
            // one, so only komaTextTranslated is checked.
            if (own && id != 1305) EXPECT_NE(text, english[i]) << id << " in " << language;
            if (!own) EXPECT_EQ(text, english[i]);
        }
    }
    EXPECT_FALSE(komaTextTranslated(kLangEnglish, 0));
    EXPECT_FALSE(komaTextTranslated(10, 0));
    // Even a translating language answers no for an id that has no row.
    EXPECT_FALSE(komaTextTranslated(kLangJapanese, 3));
}

TEST_F(KomaTextTest, UntranslatedLanguagesAndSwitchedOffTranslationShowEnglish) {
    use(kLangEnglish);
    std::vector<QString> english;
    for (int id : kIds) english.push_back(uiTextKoma(id));
    for (int language : {10, 11, 12}) {
        use(language);
        for (size_t i = 0; i < std::size(kIds); ++i) EXPECT_EQ(uiTextKoma(kIds[i]), english[i]);
    }
    for (int language = kLangJapanese; language <= kLangRussian; ++language) {
        use(language, false);
        for (size_t i = 0; i < std::size(kIds); ++i)
            EXPECT_EQ(uiTextKoma(kIds[i]), english[i]) << language;
    }
}

TEST_F(KomaTextTest, IdsWithoutRowsAreEmptyAndNeverTranslated) {
    MarkingTranslator translator;
    translator.marked = "";
    QCoreApplication::installTranslator(&translator);
    for (int language : {kLangEnglish, kLangJapanese, kLangFrench}) {
        use(language);
        for (int id : {-1, -1300, 3, 100, 1299, 1309, 2000}) {
            // Reset for each id, so a single lookup is enough to fail and the message names the id
            // that caused it.
            translator.asked = 0;
            EXPECT_TRUE(uiTextKoma(id).isEmpty()) << id;
            EXPECT_EQ(translator.asked, 0) << id;
        }
    }
    use(kLangEnglish);
    translator.marked = "Line Width";
    // The counterpart to the zero counts: a real row does reach the translator, which returns it
    // in brackets.
    EXPECT_EQ(uiTextKoma(1301), "<Line Width>");
    QCoreApplication::removeTranslator(&translator);
}
