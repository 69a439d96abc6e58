// The layer text table: the rows each window asks for, the ids between and around the groups,
// the colour names' leading blanks, and the blend-mode names with the modes that have none.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tests/text/language/language_fixture.h"
#include "text/messages/layer_text.h"

namespace {

// One expected row. The text is compared whole after conversion from UTF-8, so the leading blanks
// of "  Orange" are part of the expectation.
struct TLayerCase {
    int id;
    const char* english;
};

// First and last of each group, the rows the windows look up by hand, and the ones with blanks.
const TLayerCase kLayerTexts[] = {
    {0, "Add Layer (ARGB/Color)"},
    {3, "Delete Layer"},
    {8, "Add Layer Mask"},
    {12, "Add Layer (1 bit)"},
    {100, "Set foreground color as layer color"},
    {108, "Cannot add to this layer position"},
    {117, "Apply Copied Style"},
    {120, "None (UI Color)"},
    {121, "  Light Blue"},
    {125, "  Orange"},
    {130, "  Gray"},
    {200, "Merge All Layers"},
    {203, "Merge Including Background Color (Recommended)"},
    {205, "Preserve Text Layers"},
    {300, "Opacity"},
    {309, "Add Below"},
    {315, "Pass Through"},
    {331, "Show only Active Layer"},
    {335, "Emission"},
    {350, "Do not change opacity when drawing"},
    {355,
     "Add a layer below the active layer (or use the Add button while holding down the Shift "
     "key)"},
    {400, "Name"},
    {412, "None"},
    {431, "Color (Palette)"},
};

// Adds nothing to the fixture; it gives these tests a suite name of their own and lets them call
// use().
class LayerTextTest : public LanguageTest {};

}  // namespace

TEST_F(LayerTextTest, EnglishRowsInEveryLanguageWithoutItsOwn) {
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        // The false turns translation off, so one list of English texts serves all languages of
        // the loop, those with texts of their own included.
        use(language, false);
        for (const TLayerCase& c : kLayerTexts)
            EXPECT_EQ(uiTextLayer(c.id), QString::fromUtf8(c.english))
                << c.id << " in " << language;
    }
}

TEST_F(LayerTextTest, TableHoldsItsRowsAndNothingBetweenThem) {
    use(kLangEnglish);
    // Most of these ids touch a filled one: 9 follows 8, 118 and 119 lie between 117 and 120, 349
    // comes just before 350. The last, 1048576, is far past the table.
    for (int id : {9, 13, 99, 118, 119, 131, 206, 336, 349, 356, 432, -1, 1 << 20})
        EXPECT_TRUE(uiTextLayer(id).isEmpty()) << id;
    int count = 0;
    // Each filled id adds one. The total notices a lost or extra row that kLayerTexts doesn't
    // list, but only up to id 999, so a group placed higher needs a wider scan.
    for (int id = -10; id < 1000; ++id) count += !uiTextLayer(id).isEmpty();
    EXPECT_EQ(count, 121);
}

TEST_F(LayerTextTest, ColourNamesKeepTwoLeadingBlanks) {
    use(kLangEnglish);
    // Id 120 opens the colour group without an indent; the blanks start at 121.
    EXPECT_FALSE(uiTextLayer(120).startsWith(' '));
    for (int id = 121; id <= 130; ++id) {
        const QString text = uiTextLayer(id);
        // startsWith() alone would accept three blanks as well, so the character at index 2 must
        // be something else, as the O in "  Orange".
        EXPECT_TRUE(text.startsWith("  ") && text.at(2) != ' ') << id;
    }
}

TEST_F(LayerTextTest, BlendNamesByMode) {
    use(kLangEnglish);
    // The index is the mode, so the empty string must stay at index 6: without it Divide would
    // move from 7 to 6 and each later name would be checked against the wrong mode.
    const char* const names[] = {"Pass Through",
                                 "Normal",
                                 "Multiply",
                                 "Add/Emission",
                                 "Emission",
                                 "Subtract",
                                 "",
                                 "Divide",
                                 "Overlay",
                                 "Screen",
                                 "Lighten",
                                 "Darken",
                                 "Difference",
                                 "Exclusion",
                                 "Color Dodge",
                                 "Color Burn",
                                 "Linear Dodge",
                                 "Linear Burn",
                                 "Soft Light",
                                 "Hard Light",
                                 "Hue",
                                 "Saturation",
                                 "Color",
                                 "Luminosity",
                                 "Hard Mix"};
    // 24 is the last index of names; the bound, the array and the first id past the end in the
    // next loop change together.
    for (int mode = 0; mode <= 24; ++mode)
        EXPECT_EQ(uiTextBlendName(mode), QString::fromUtf8(names[mode])) << mode;
    for (int mode : {-1, 25, 1000}) EXPECT_TRUE(uiTextBlendName(mode).isEmpty()) << mode;
}

TEST_F(LayerTextTest, NamelessModeSkipsTheTranslationPass) {
    use(kLangEnglish);
    MarkingTranslator translator;
    // The translator returns this one text in angle brackets, which shows that the name came
    // through the translation pass.
    translator.marked = "Normal";
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    EXPECT_EQ(uiTextBlendName(1), "<Normal>");
    // Read after the lookup of mode 1, whose own request is thereby left out of the comparison
    // below.
    const int asked = translator.asked;
    // Two ways to have no name: mode 6 lies inside the range with an empty place, mode 25 is past
    // its end. Neither may raise the count.
    EXPECT_TRUE(uiTextBlendName(6).isEmpty());
    EXPECT_TRUE(uiTextBlendName(25).isEmpty());
    EXPECT_EQ(translator.asked, asked);
    // A translator is installed for the whole application, so it is taken out before the local
    // object ends and before another test looks up "Normal".
    QCoreApplication::removeTranslator(&translator);
}
