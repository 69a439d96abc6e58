// The brush editor's text table: the 93 ids below 1000 and the editor's two of the unified range,
// the ids without a text, the rule for texts (no line breaks, markup, placeholders or full stop),
// and the environment table's two curve words.
#include <gtest/gtest.h>

#include "tests/text/language/language_fixture.h"
#include "text/messages/brush_edit_text.h"
#include "text/messages/env_text.h"
#include "text/messages/general_text.h"
#include "text/messages/unified_brush_text.h"

namespace {

class BrushEditTextTest : public LanguageTest {};

}  // namespace

TEST_F(BrushEditTextTest, TheIdsBelowAThousandThatHaveTexts) {
    use(kLangEnglish, false);
    int count = 0;
    for (int id = -5; id < 1000; ++id) {
        const bool has = !uiTextBrushEdit(id).isEmpty();
        const bool listed = (id >= 0 && id <= 58) || (id >= 60 && id <= 84) || id == 90 ||
                            id == 91 || (id >= 100 && id <= 104) || id == 110 || id == 111;
        EXPECT_EQ(has, listed) << id;
        count += has;
    }
    EXPECT_EQ(count, 93);
    for (int id : {59, 85, 99, 105, 112}) EXPECT_TRUE(uiTextBrushEdit(id).isEmpty()) << id;
}

TEST_F(BrushEditTextTest, EnglishTextsTheEditorShows) {
    const struct {
        int id;
        const char* text;
    } cases[] = {{0, "Name"},
                 {9, "Edit Brush"},
                 {31, "Brush Script"},
                 {33, "Edge Pen"},
                 {49, "Option"},
                 {50, "Pen Pressure Correction"},
                 {58,
                  "If there are multiple materials, it will be drawn repeatedly from the first "
                  "material"},
                 {68, "Post Processing"},
                 {101, "Revert to Original Settings"},
                 {103, "Randomly Shift Coordinates for Each Stroke"},
                 {110, " (Old Settings)"},
                 {111, "New Brush Engine"},
                 {1362, "Image File"},
                 {1371, "Select from Image Gallery"}};
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        use(language, false);
        for (const auto& c : cases) EXPECT_EQ(uiTextBrushEdit(c.id), c.text) << c.id;
    }
    use(kLangEnglish, false);
    // The composed names append their suffix to the table's text.
    EXPECT_EQ(uiTextBrushEdit(33) + "2", "Edge Pen2");
    EXPECT_EQ(uiTextBrushEdit(48) + "2", "Mix2");
    EXPECT_EQ(uiTextBrushEdit(34) + " (px)", "Edge Width (px)");
    EXPECT_EQ(uiTextGeneral(3700), "Image Gallery");
    EXPECT_EQ(uiTextEnv(62), "Hard");
    EXPECT_EQ(uiTextEnv(63), "Soft");
    EXPECT_TRUE(uiTextEnv(64).isEmpty());
}

TEST_F(BrushEditTextTest, TheUnifiedRangeAnswersThroughTheSameTable) {
    use(kLangEnglish, false);
    EXPECT_EQ(uiTextBrushEdit(1000), "Drawing Destination");
    EXPECT_EQ(uiTextBrushEdit(1362), uiTextUnifiedBrush(1362));
    EXPECT_EQ(uiTextBrushEdit(1371), uiTextUnifiedBrush(1371));
    int count = 0;
    for (int id = 1000; id <= 3030; ++id) {
        EXPECT_EQ(uiTextBrushEdit(id), uiTextUnifiedBrush(id)) << id;
        count += !uiTextBrushEdit(id).isEmpty();
    }
    EXPECT_EQ(count, 198);
    EXPECT_TRUE(uiTextBrushEdit(3021).isEmpty());
}

TEST_F(BrushEditTextTest, NoTextCarriesMarkupBreaksOrAFullStop) {
    use(kLangEnglish, false);
    for (int id = 0; id < 1000; ++id) {
        const QString t = uiTextBrushEdit(id);
        if (t.isEmpty()) continue;
        EXPECT_FALSE(t.contains('\n')) << id;
        EXPECT_FALSE(t.contains('<')) << id;
        EXPECT_FALSE(t.contains('&')) << id;
        EXPECT_FALSE(t.contains("%1")) << id;
        EXPECT_FALSE(t.endsWith('.')) << id;
        EXPECT_EQ(t.startsWith(' '), id == 110) << id;
    }
}

// The script editor's group holds the samples and its dialog texts only: its file failures are the
// editor's own, and nothing of the general table lies between its last sample and the Brush menu.
TEST_F(BrushEditTextTest, NothingOfTheGeneralTableBetweenTheScriptEditorAndTheBrushMenu) {
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        use(language);
        for (int id = 2029; id < 2100; ++id) EXPECT_TRUE(uiTextGeneral(id).isEmpty()) << id;
        EXPECT_FALSE(uiTextGeneral(2028).isEmpty()) << language;
        EXPECT_FALSE(uiTextGeneral(2100).isEmpty()) << language;
    }
}
