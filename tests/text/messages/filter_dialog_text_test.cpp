// The filter dialogs' text table: all 122 rows in English, the ids around and between them
// empty without the translation pass, and the align dialog's preview text as id 503.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <vector>

#include "tests/text/language/language_fixture.h"
#include "text/messages/filter_dialog_text.h"

namespace {

// Checks the filter dialogs' text table by comparing uiTextFilter with one list of ids and English
// texts. That list serves three times: as the expected result under English, as the reference for
// finding which texts a language leaves in English, and as the expected result where no
// translation applies. Two further tests cover ids without a row, using a translator that counts
// its lookups, and the align dialog's preview text. The language stays as use() last set it, so it
// is chosen before any text is read.
struct TFilterTextCase {
    int id;
    const char* english;
};

// Texts repeat under different ids, such as "Reset" for 201, 303, 1110, 1206 and 1308. Each dialog
// has its own id, so a language can translate one and leave another in English.
const TFilterTextCase kFilterTexts[] = {
    {0, "Input"},
    {1, "Output"},
    {2, "Levels"},
    {3, "Extracting Lines"},
    {100, "Hue"},
    {101, "Saturation"},
    {102, "Brightness"},
    {103, "Hue Saturation Brightness"},
    {104, "Color Space"},
    {200, "Tone Curve"},
    {201, "Reset"},
    {300, "Channel Operation"},
    {301, "RGB Average"},
    {302, "255 - (RGB Average)"},
    {303, "Reset"},
    {304, "Preset"},
    {310, "R Component"},
    {311, "G Component"},
    {312, "B Component"},
    {313, "Line Extraction"},
    {314, "Monochromatization"},
    {400, "Chromatic Aberration"},
    {500, "Unsharp Mask"},
    {501, "Radius"},
    {502, "Amount"},
    {503, "Preview"},
    {600, "Gaussian Blur"},
    {601, "Value"},
    {602, "Preview"},
    {700, "Motion Blur"},
    {701, "Intensity"},
    {702, "Preview"},
    {800, "Lens Blur"},
    {801, "Radius"},
    {802, "Preview"},
    {803, "Brightness"},
    {900, "Mosaic"},
    {901, "Size"},
    {1000, "Sea (Seigaiha)"},
    {1001, "Sea (Hishi Seigaiha)"},
    {1002, "Sippou"},
    {1003, "Sippou 2"},
    {1004, "Sanki Kuzushi"},
    {1005, "Arrow (Yagasuri)"},
    {1006, "Arrow 2 (Yagasuri)"},
    {1007, "Scale (Uroko)"},
    {1008, "Hound's Tooth"},
    {1009, "Polka Dot"},
    {1010, "Suri Bitta"},
    {1011, "Turtle (Kikkou)"},
    {1012, "Checker Board"},
    {1013, "Asanoha"},
    {1014, "Tatewaku"},
    {1015, "Hundou Tsunagi"},
    {1016, "Sayagata"},
    {1017, "Vertical Stripes"},
    {1018, "Horizontal Stripes"},
    {1050, "Japanese Pattern"},
    {1051, "Name"},
    {1052, "Size"},
    {1053, "Transparent Background"},
    {1054, "Color Exchange"},
    {1055, "Random Color"},
    {1056, "Density"},
    {1057, "Angle"},
    {1058, "deg"},
    {1100, "Concentrated Line"},
    {1101, "Length"},
    {1102, "Length (Random)"},
    {1103, "Line Width"},
    {1104, "Density"},
    {1105, "Density (Random)"},
    {1106, "Aspect Ratio"},
    {1107, "Square"},
    {1108, "Landscape"},
    {1109, "Portrait"},
    {1110, "Reset"},
    {1111, "Update Randomness"},
    {1112, "Specify Center"},
    {1200, "Parallel Lines"},
    {1201, "Length"},
    {1202, "Length (Random)"},
    {1203, "Line Width"},
    {1204, "Density"},
    {1205, "Density (Random)"},
    {1206, "Reset"},
    {1207, "Update Randomness"},
    {1208, "Specify Direction"},
    {1300, "Sea Urchin Flash"},
    {1301, "Length"},
    {1302, "Length (Random)"},
    {1303, "Line Width"},
    {1304, "Density"},
    {1305, "Density (Random)"},
    {1306, "Offset (Random)"},
    {1307, "Fade In/Out Pos"},
    {1308, "Reset"},
    {1309, "Update Randomness"},
    {1400, "Swirl"},
    {1500, "Wave"},
    {1600, "Noise"},
    {1601, "Strength"},
    {1602, "Type"},
    {1603, "Color"},
    {1604, "Monochrome"},
    {1700, "Brightness/Contrast"},
    {1701, "Brightness"},
    {1702, "Contrast"},
    {1703, "Preview"},
    {1800, "Posterization"},
    {1801, "Steps"},
    {1900, "Align Selected Layers"},
    {1910, "Align Vertically (Left End)"},
    {1911, "Align Vertically (Center)"},
    {1912, "Align Vertically (Right End)"},
    {1913, "Align Horizontally (Top End)"},
    {1914, "Align Horizontally (Center)"},
    {1915, "Align Horizontally (Lower End)"},
    {1920, "Align with the edges of an image"},
    {1921, "Align with the center of the image"},
    {1930, "Based on a range of selected layers"},
    {1931, "Based on a selection"},
};

class FilterDialogTextTest : public LanguageTest {};

}  // namespace

TEST_F(FilterDialogTextTest, EveryRowInEnglish) {
    use(kLangEnglish);
    // Pins the length of the list itself; without it, a row deleted from the list would simply no
    // longer be checked.
    EXPECT_EQ(sizeof(kFilterTexts) / sizeof(kFilterTexts[0]), 122u);
    for (const TFilterTextCase& c : kFilterTexts)
        EXPECT_EQ(uiTextFilter(c.id), QString::fromUtf8(c.english)) << c.id;
}

TEST_F(FilterDialogTextTest, IdsWithoutARowAreEmptyWithoutTheTranslationPass) {
    use(kLangEnglish);
    MarkingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    // Taken after the translator is installed, so the comparison below measures only the lookups
    // made by the loop.
    const int asked = translator.asked;
    // The ids sit just past the end of a group (4, 105, 1113), just before one (1049), past the
    // last row (1932, 2000) and below zero.
    for (int id : {4, 105, 305, 315, 1019, 1049, 1059, 1113, 1916, 1922, 1932, 2000, -1, -100})
        EXPECT_TRUE(uiTextFilter(id).isEmpty()) << id;
    EXPECT_EQ(translator.asked, asked);
    QCoreApplication::removeTranslator(&translator);
    int count = 0;
    // Complements the row-by-row test: if the 122 listed ids all have a text and the whole range
    // holds 122, no unlisted id has one.
    for (int id = -10; id < 2100; ++id) count += !uiTextFilter(id).isEmpty();
    EXPECT_EQ(count, 122);
}

TEST_F(FilterDialogTextTest, AlignPreviewIsId503InEveryLanguage) {
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        // The preview text must follow id 503 with translation on and off, so the two may not take
        // different routes to their text.
        for (bool translate : {false, true}) {
            use(language, translate);
            EXPECT_EQ(uiTextAlignPreview(), uiTextFilter(503)) << language;
            EXPECT_FALSE(uiTextAlignPreview().isEmpty()) << language;
        }
    }
}

TEST_F(FilterDialogTextTest, EachLanguageShowsEnglishExactlyWhereItsCoverageSays) {
    // Each list holds the ids whose displayed text equals the English one. An empty list, as for
    // Japanese, demands that all 122 rows differ from English.
    const struct {
        int language;
        std::vector<int> english;
    } cases[] = {
        {kLangJapanese, {}},
        {kLangZhHans, {}},
        {kLangZhHant, {}},
        {kLangKorean, {}},
        {kLangPortuguese, {1013, 1016}},
        {kLangSpanish, {1013, 1016, 1603}},
        {kLangGerman, {501, 801, 1002, 1003, 1004, 1008, 1010, 1013, 1014, 1015, 1016, 1051, 1058}},
        {kLangFrench,
         {101, 1002, 1003, 1004, 1010, 1013, 1014, 1015, 1016, 1057, 1109, 1602, 1604}},
        {kLangRussian, {104}},
    };
    for (const auto& c : cases) {
        use(c.language);
        for (const TFilterTextCase& t : kFilterTexts) {
            const QString text = uiTextFilter(t.id);
            const bool english =
                std::find(c.english.begin(), c.english.end(), t.id) != c.english.end();
            // Needed beside the comparison below: an empty text also differs from English and
            // would pass there for any id not listed.
            EXPECT_FALSE(text.isEmpty()) << t.id << " in " << c.language;
            // Works in both directions. German 501 must read "Radius" because it is listed, while
            // German 502 must not read "Amount". Translating a listed row, or giving an unlisted
            // one a text identical to English, therefore means updating the list.
            EXPECT_EQ(text == QString::fromUtf8(t.english), english)
                << t.id << " in " << c.language;
        }
    }
}

TEST_F(FilterDialogTextTest, LanguagesWithoutTextsAndTranslationOffShowEnglish) {
    // Two separate reasons lead to English here: the first three languages have no texts of their
    // own even with translation on, while the last three have them but translation is off.
    const struct {
        int language;
        bool translate;
    } cases[] = {{kLangHindi, true},     {kLangBengali, true}, {kLangPolish, true},
                 {kLangJapanese, false}, {kLangGerman, false}, {kLangRussian, false}};
    for (const auto& c : cases) {
        use(c.language, c.translate);
        for (const TFilterTextCase& t : kFilterTexts)
            EXPECT_EQ(uiTextFilter(t.id), QString::fromUtf8(t.english))
                << t.id << " in " << c.language;
    }
}
