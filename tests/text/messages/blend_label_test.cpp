// The blend-mode labels of the brush rows: every mode's name from the layer table, the suffix a
// row shows ("Name [Multiply]"), normal without one, and no empty brackets for a mode without a
// name.
#include "text/messages/blend_label.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/text/language/language_fixture.h"
#include "text/messages/layer_text.h"

namespace blend_label_test {

using BlendLabel = LanguageTest;

// Checks the two forms of a blend mode's name: the bare label, and the suffix that puts it in
// brackets after a brush name. The suffix is empty in two cases, for normal, which does have a
// label, and for a mode without a label. The second test ties both forms to rows of the layer
// table in every language.
TEST_F(BlendLabel, EveryModeInEnglish) {
    use(kLangEnglish);
    const struct {
        int mode;
        const wchar_t* label;
        const char* suffix;
    } cases[] = {
        {0, L"Pass Through", " [Pass Through]"},
        {1, L"Normal", ""},
        {2, L"Multiply", " [Multiply]"},
        {3, L"Add/Emission", " [Add/Emission]"},
        {4, L"Emission", " [Emission]"},
        {5, L"Subtract", " [Subtract]"},
        // Inverse has no name: no label and no brackets.
        {6, L"", ""},
        {7, L"Divide", " [Divide]"},
        {8, L"Overlay", " [Overlay]"},
        {9, L"Screen", " [Screen]"},
        {10, L"Lighten", " [Lighten]"},
        {11, L"Darken", " [Darken]"},
        {12, L"Difference", " [Difference]"},
        {13, L"Exclusion", " [Exclusion]"},
        {14, L"Color Dodge", " [Color Dodge]"},
        {15, L"Color Burn", " [Color Burn]"},
        {16, L"Linear Dodge", " [Linear Dodge]"},
        {17, L"Linear Burn", " [Linear Burn]"},
        {18, L"Soft Light", " [Soft Light]"},
        {19, L"Hard Light", " [Hard Light]"},
        {20, L"Hue", " [Hue]"},
        {21, L"Saturation", " [Saturation]"},
        {22, L"Color", " [Color]"},
        {23, L"Luminosity", " [Luminosity]"},
        {24, L"Hard Mix", " [Hard Mix]"},
        {-1, L"", ""},
        {25, L"", ""},
        {INT_MIN, L"", ""},
        {INT_MAX, L"", ""},
    };
    // Modes run from 0 to 24; -1, 25 and the extremes of int must give empty texts in both forms.
    for (const auto& c : cases) {
        EXPECT_EQ(neet::BlendModeLabel(c.mode), c.label) << c.mode;
        EXPECT_EQ(blendModeSuffix(c.mode), c.suffix) << c.mode;
    }
    // The suffix brings its own leading blank, so callers join it directly to the name.
    EXPECT_EQ("Name" + blendModeSuffix(2), "Name [Multiply]");
    EXPECT_EQ("Name" + blendModeSuffix(1), "Name");
}

TEST_F(BlendLabel, LabelsFollowTheLayerTableInEachLanguage) {
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        use(language);
        // Mode 2 reads row 311 and mode 16 row 332, distances of 309 and 316, so a mode can't be
        // turned into a row by adding one fixed number.
        EXPECT_EQ(QString::fromStdWString(neet::BlendModeLabel(2)), uiTextLayer(311)) << language;
        EXPECT_EQ(QString::fromStdWString(neet::BlendModeLabel(16)), uiTextLayer(332));
        EXPECT_EQ(blendModeSuffix(2), " [" + uiTextLayer(311) + "]") << language;
        EXPECT_TRUE(blendModeSuffix(6).isEmpty()) << language;
    }
}

}  // namespace blend_label_test
