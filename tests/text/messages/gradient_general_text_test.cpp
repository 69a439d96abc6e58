// The general table's rows of the gradient editor, its panel and the built-in gradients' names,
// and the Help menu's question before the gradients are restored: every row in English, and the
// ids between them empty.
#include <gtest/gtest.h>

#include "tests/text/language/language_fixture.h"
#include "text/messages/general_text.h"

namespace {

// Checks the general table's gradient rows by reading them through uiTextGeneral under English.
// One test compares each listed id with its exact text; the other probes ids that must be empty
// and counts the rows in the 3000 to 3199 block. Together they fix both the content and the extent
// of that block, so adding, removing or renumbering a row there requires a change to the list and
// to the counts.
struct TGradientTextCase {
    int id;
    const char* english;
};

// Rows are matched by id, not by text: "Linear" stands both for a gradient shape (3010) and for an
// interpolation (3041). Id 1 is the only row from outside the 3000 block.
const TGradientTextCase kGradientTexts[] = {
    {1, "Are you sure you want to initialize the gradients?"},
    {3000, "Gradient Edit"},
    {3001, "Gradient Map"},
    {3005, "Name"},
    {3006, "Shape"},
    {3010, "Linear"},
    {3011, "Radial"},
    {3012, "Conic"},
    {3015, "Add Anchor (Right)"},
    {3016, "Remove Anchor"},
    {3020, "Anchor Settings"},
    {3021, "Foreground Color"},
    {3022, "Background Color"},
    {3023, "Specific Color"},
    {3024, "Opacity"},
    {3025, "Interpolate"},
    {3029, "Hue Adjustment"},
    {3030, "Spread"},
    {3031, "Standard"},
    {3032, "Repeat"},
    {3033, "Reflect"},
    {3034, "Invert"},
    {3035, "Repeat Num"},
    {3036, "Apply Fore Color"},
    {3037, "Gradient"},
    {3038, "Position: "},
    {3040, "Disabled (Flat)"},
    {3041, "Linear"},
    {3042, "Smooth Step (50%)"},
    {3043, "Smooth Step (100%)"},
    {3044, "Cubic"},
    {3045, "Quint"},
    {3050, "Restore Settings"},
    {3051, "Set as Default"},
    {3052, "Do you really want to delete this?"},
    {3053, "Apply to all points"},
    {3055, "Add a Gradient"},
    {3056, "Duplicating a Gradient"},
    {3057, "Remove Gradient"},
    {3058, "Export Gradient to a File"},
    {3059, "Import Gradient from a File."},
    {3060, "Fore Color -> BG Color"},
    {3061, "BG Color -> Fore Color"},
    {3062, "Fore Color -> Transparent"},
    {3063, "Barber Pole"},
    {3064, "Stripe"},
    {3065, "Spectrum"},
    {3100, "Hydrangea"},
    {3101, "Antique"},
    {3102, "Aurora"},
    {3103, "Cassis"},
    {3104, "Colorful"},
    {3105, "Chic"},
    {3106, "Sepia"},
    {3107, "Denim"},
    {3108, "Noir"},
    {3109, "Pastel"},
    {3110, "Peach"},
    {3111, "Macaroon"},
    {3112, "Agate"},
    {3113, "Rose"},
    {3114, "Dark Forest"},
    {3115, "Summer"},
    {3116, "Summer Forest"},
    {3117, "Dawn"},
    {3118, "Gold - Gloss"},
    {3119, "Gold"},
    {3120, "Silver - Gloss"},
    {3121, "Silver"},
    {3122, "Autumn Foliage"},
    {3123, "Autumn"},
    {3124, "Spring"},
    {3125, "Blue Sky"},
    {3126, "Light Color Gradient"},
    {3127, "Morning Glow"},
    {3128, "Winter"},
    {3129, "Copper - Gloss"},
    {3130, "Copper"},
    {3131, "Dark Color Gradient"},
    {3132, "Gemstone - Amethyst"},
    {3133, "Gemstone - Fluorite"},
    {3134, "Gemstone - Malachite"},
    {3135, "Night Sky"},
    {3136, "Cherry Blossoms at Night"},
    {3137, "Dawing Sky"},
    {3138, "Dusk"},
    {3140, "Blue Neon"},
    {3141, "Chamomile"},
    {3142, "Citron"},
    {3143, "Fireplace"},
    {3144, "Hibiscus"},
    {3145, "Lollipop"},
    {3146, "Red Hot"},
    {3147, "Relax"},
    {3148, "Retro"},
    {3149, "Twilight"},
    {3150, "Vivid"},
    {3151, "Warm"},
};

class GradientGeneralTextTest : public LanguageTest {};

}  // namespace

TEST_F(GradientGeneralTextTest, EveryRowInEnglish) {
    use(kLangEnglish);
    // Keeps the list complete, since the loop below can only check the rows that are still in it.
    EXPECT_EQ(sizeof(kGradientTexts) / sizeof(kGradientTexts[0]), 98u);
    for (const TGradientTextCase& c : kGradientTexts)
        EXPECT_EQ(uiTextGeneral(c.id), QString::fromUtf8(c.english)) << c.id;
}

TEST_F(GradientGeneralTextTest, NothingBetweenOrAroundTheRows) {
    use(kLangEnglish);
    // Most of these ids border a group of rows, so a row shifted by one would show up: 3139 is the
    // gap between "Dusk" (3138) and "Blue Neon" (3140), and 3152 follows the last row.
    for (int id : {3, 3002, 3007, 3013, 3039, 3046, 3054, 3066, 3099, 3139, 3152, 3199})
        EXPECT_TRUE(uiTextGeneral(id).isEmpty()) << id;
    int count = 0;
    for (int id = 3000; id < 3200; ++id) count += !uiTextGeneral(id).isEmpty();
    // One less than the 98 listed rows, because id 1 lies outside the counted range.
    EXPECT_EQ(count, 97);
}
