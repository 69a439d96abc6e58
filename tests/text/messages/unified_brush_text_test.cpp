// The unified brush's setting texts: English rows (quotes kept), the ids of the range without a
// text, and which ids each language translates.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include <QCoreApplication>

#include "tests/text/language/language_fixture.h"
#include "text/messages/unified_brush_text.h"

namespace unified_brush_text_test {

// The expected text is the English one, whatever language is in use, so the same rows can serve
// every language that falls back to English.
struct TUnifiedCase {
    int id;
    const char* english;
};

// A sample of the 198 texts, chosen across the range from 1000 to 3020. The escaped quotes in 1225
// and 1226 are part of the text and must come through unchanged.
const TUnifiedCase kUnifiedTexts[] = {
    {1000, "Drawing Destination"},
    {1003, "Layer (color mixture, single stroke)"},
    {1030, "Replace with Right"},
    {1041, "(Dual)"},
    {1042, "(Triple)"},
    {1054, "Texture"},
    {1110, "Multiple Stroke Composition (Dual,Triple)"},
    {1143, "Enabled"},
    {1225, "It is a \"Drawing Destination\" where colors cannot be mixed."},
    {1226,
     "To represent the moisture content of mixed colors, it is necessary to draw directly on a "
     "layer. Please specify \"Layer\" in the \"Drawing Destination\" field."},
    {1314, "Random (2,1,3,3,1,3,2...)"},
    {1325, "Drawing Count"},
    {1362, "Image File"},
    {1364, "----- (Nothing)"},
    {1371, "Select from Image Gallery"},
    {1381, "Edit..."},
    {1470, "Multiply 2 (Not Recommended)"},
    {1475, "[Source Image]"},
    {1486, "Inversion of density when transparent"},
    {1521, "Enabled"},
    {1600, "Do you want to expand the second and subsequent layers as brush tips?"},
    {2002, "Old-style bitmap texture applied"},
    {3010, "Cannot add file because the same file name exists."},
    {3020, "SVG path not parsed correctly"},
};

class UnifiedBrushTextTest : public LanguageTest {};

// Two different reasons lead to English: the first four languages have no texts of their own even
// with translation on, while Japanese has them all and shows English only because translation is
// off.
TEST_F(UnifiedBrushTextTest, EnglishTextsInLanguagesWithoutTheirOwn) {
    const struct {
        int language;
        bool translate;
    } cases[] = {{kLangEnglish, true},
                 {kLangRussian, true},
                 {kLangHindi, true},
                 {kLangPolish, true},
                 {kLangJapanese, false}};
    for (const auto& c : cases) {
        use(c.language, c.translate);
        for (const TUnifiedCase& t : kUnifiedTexts)
            EXPECT_EQ(uiTextUnifiedBrush(t.id), QString::fromUtf8(t.english))
                << t.id << " in " << c.language;
    }
}

TEST_F(UnifiedBrushTextTest, TheQuotesOf1225SurroundTheDestination) {
    use(kLangEnglish);
    const QString text = uiTextUnifiedBrush(1225);
    EXPECT_EQ(text.count('"'), 2);
    // 21 characters are the 19 of the destination's name plus the two quotes around it.
    EXPECT_EQ(text.mid(text.indexOf('"'), 21), "\"Drawing Destination\"");
}

TEST_F(UnifiedBrushTextTest, TwoHundredIdsOfWhichTwoAreEmpty) {
    use(kLangEnglish);
    int texts = 0;
    // The sweep goes well past both ends of the range, so a text at a stray id changes the total
    // of 198.
    for (int id = -10; id < 4000; ++id) texts += !uiTextUnifiedBrush(id).isEmpty();
    EXPECT_EQ(texts, 198);
    // 1463 and 1466 are the two ids meant by the test's name; the others lie in gaps or outside
    // the range.
    for (int id : {1463, 1466, 1004, 1471, 1524, 1999, 3021, 999, 111, 0, -1})
        EXPECT_TRUE(uiTextUnifiedBrush(id).isEmpty()) << id;
    for (int language = kLangJapanese; language <= kLangPolish; ++language) {
        use(language);
        // The two ids stay empty with translation on as well, so no language brings a text of its
        // own for them.
        for (int id : {1463, 1466}) EXPECT_TRUE(uiTextUnifiedBrush(id).isEmpty()) << id;
    }
}

// The ids of the range that have an English text.
std::vector<int> UnifiedIds() {
    std::vector<int> ids;
    // Reads the table in whatever language is in use, so callers switch to English first.
    for (int id = 1000; id <= 3020; ++id)
        if (!uiTextUnifiedBrush(id).isEmpty()) ids.push_back(id);
    return ids;
}

TEST_F(UnifiedBrushTextTest, EachLanguageTranslatesAllButItsListedIds) {
    // A marker set, compared as a whole. -1 is no id of the table, so it cannot be mistaken for a
    // real exception, while an empty set means the opposite: every id is translated.
    const std::set<int> all{-1};
    const struct {
        int language;
        std::set<int> english;  // {-1}: no id at all
    } cases[] = {
        {kLangJapanese, {}},
        {kLangZhHans, {1395, 1486}},
        {kLangZhHant, {1395, 1486, 1521}},
        {kLangKorean, {1395, 1486}},
        {kLangPortuguese, {1041, 1101, 1113, 1124, 1140, 1291, 1292, 1395, 1486}},
        {kLangSpanish, {1041, 1042, 1101, 1113, 1124, 1291, 1292, 1395, 1486}},
        {kLangGerman, {1041, 1042, 1101, 1130, 1291, 1292, 1315, 1395, 1467, 1486}},
        {kLangFrench, {1041, 1042, 1054, 1101, 1131, 1395, 1410, 1465, 1486}},
        {kLangRussian, all},
        {kLangEnglish, all},
        {kLangHindi, all},
        {kLangBengali, all},
        {kLangPolish, all},
    };
    use(kLangEnglish);
    const std::vector<int> ids = UnifiedIds();
    ASSERT_EQ(ids.size(), 198u);
    for (const auto& c : cases) {
        // Counts the translated ids as a second check on the lists. German has 10 exceptions, so
        // 188 must remain. An exception that names an id without a text would pass the loop
        // unnoticed but make this count one too high.
        int own = 0;
        for (int id : ids) {
            const bool english = c.english == all || c.english.count(id) > 0;
            EXPECT_EQ(unifiedBrushTextIsOwn(c.language, id), !english)
                << id << " in " << c.language;
            own += unifiedBrushTextIsOwn(c.language, id);
        }
        const int expected = c.english == all ? 0 : 198 - int(c.english.size());
        EXPECT_EQ(own, expected) << c.language;
        // An id without an English text must not be reported as translated, even for Japanese,
        // which translates all the others.
        for (int id : {1463, 1466, 1004, 3021, -1})
            EXPECT_FALSE(unifiedBrushTextIsOwn(c.language, id)) << id << " in " << c.language;
    }
}

// A language shows a text other than English only for an id it translates.
TEST_F(UnifiedBrushTextTest, TextsDifferFromEnglishOnlyWhereCovered) {
    use(kLangEnglish);
    const std::vector<int> ids = UnifiedIds();
    std::vector<QString> english;
    // The English texts are saved before the language changes, at the same positions as `ids`, so
    // `english[k]` belongs to `ids[k]`.
    for (int id : ids) english.push_back(uiTextUnifiedBrush(id));
    for (int language = kLangJapanese; language <= kLangRussian; ++language) {
        use(language);
        for (size_t k = 0; k < ids.size(); ++k) {
            const QString text = uiTextUnifiedBrush(ids[k]);
            EXPECT_FALSE(text.isEmpty()) << ids[k] << " in " << language;
            // The rule is checked in one direction only. A translation may be spelled like the
            // English text, so equal texts say nothing about whether the id is covered.
            if (text != english[k]) {
                EXPECT_TRUE(unifiedBrushTextIsOwn(language, ids[k]))
                    << ids[k] << " in " << language;
            }
        }
    }
    // 1521 is one of this language's three exceptions, so it shows the English word.
    use(kLangZhHant);
    EXPECT_EQ(uiTextUnifiedBrush(1521), "Enabled");
}

TEST_F(UnifiedBrushTextTest, TextsPassTheTranslationPass) {
    use(kLangEnglish);
    MarkingTranslator translator;
    translator.marked = "Drawing Order";
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    EXPECT_EQ(uiTextUnifiedBrush(1010), "<Drawing Order>");
    QCoreApplication::removeTranslator(&translator);
    // With the translator gone the plain text returns, so the marked answer was not kept from the
    // lookup before.
    EXPECT_EQ(uiTextUnifiedBrush(1010), "Drawing Order");
}

}  // namespace unified_brush_text_test
