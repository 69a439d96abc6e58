/*
 * Checks the functions that build, edit, compare and list gradients. Small helpers build expected
 * stops from plain values, so whole stop lists can be compared in order and in length. The editing
 * tests change a gradient in place and read its stops back; several also look at the revert point,
 * the saved copy against which a gradient counts as modified. Each test makes its own gradients
 * and shares no state with the others, so they can run in any order.
 */
#include "image/plain/gradient_edit.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace gradient_edit_test {

using namespace neet;
using S = TGradientStop;

S Stop(double position, int32_t colourType, uint32_t colour, double alpha, int32_t interp) {
    S s;
    s.position = position;
    s.colourType = colourType;
    s.colour = colour;
    s.alpha = alpha;
    s.interpolation = interp;
    return s;
}

// Foreground and background stops still carry a colour word, opaque black here, so an expected
// stop has a defined value there even though its colour comes from elsewhere.
S Fore(double position, double alpha, int32_t interp) {
    return Stop(position, S::kForeground, 0xFF000000u, alpha, interp);
}
S Back(double position, double alpha, int32_t interp) {
    return Stop(position, S::kBackground, 0xFF000000u, alpha, interp);
}
S Spec(double position, uint32_t colour, double alpha, int32_t interp) {
    return Stop(position, S::kOwnColour, colour, alpha, interp);
}

TEST(GradientEditTest, EveryPresetHasItsStops) {
    struct TCase {
        CGradient (*make)(const std::wstring&);
        int32_t spread;
        std::vector<S> stops;
    };
    const auto flat = S::kFlat;
    // A flat stop holds its colour up to the next one, so these five give four equal quarters:
    // red, white, blue, white. The stop at 1 only closes the last quarter.
    const std::vector<S> pole = {Spec(0, 0xFFE00000u, 1, flat), Spec(0.25, 0xFFFFFFFFu, 1, flat),
                                 Spec(0.5, 0xFF0000E0u, 1, flat), Spec(0.75, 0xFFFFFFFFu, 1, flat),
                                 Spec(1, 0xFFE00000u, 1, flat)};
    // Only alpha goes to 0; the two stops keep white as their colour word, and that is what the
    // last stop then receives.
    std::vector<S> clearPole = pole;
    clearPole[1].alpha = clearPole[3].alpha = 0.0;
    // After the flat next-to-last stop the last one takes its colour word.
    clearPole[4].colour = clearPole[3].colour;
    // Copied from pole and not from clearPole, so the white quarters stay opaque. The last stop
    // follows the same rule and turns from red to white.
    std::vector<S> pole4 = pole;
    pole4[4].colour = 0xFFFFFFFFu;
    // Rows stand in preset order, because the loop's index is printed as the preset number. Preset
    // 06 shows the closing rule too: its stops at 5/6 and at 1 are both red. Only the colour word
    // is carried over: preset 08 still ends in a foreground stop after a background one, and
    // preset 12 ends at alpha 1 after alpha 0.
    const TCase cases[] = {
        {MakeGradientPreset01, 0, {Back(0, 1, S::kSmooth50), Fore(1, 1, S::kSmooth50)}},
        {MakeGradientPreset02, 0, {Back(0, 1, S::kLinear), Fore(1, 1, S::kLinear)}},
        {MakeGradientPreset03, 1, clearPole},
        {MakeGradientPreset04, 1, pole4},
        {MakeGradientPreset05, 0, {Fore(0, 1, S::kSmooth50), Back(1, 1, S::kSmooth50)}},
        {MakeGradientPreset06,
         1,
         {Spec(0, 0xFFFF00FFu, 1, flat), Spec(1.0 / 6, 0xFF0000FFu, 1, flat),
          Spec(2.0 / 6, 0xFF00FFFFu, 1, flat), Spec(0.5, 0xFF00FF00u, 1, flat),
          Spec(4.0 / 6, 0xFFFFFF00u, 1, flat), Spec(5.0 / 6, 0xFFFF0000u, 1, flat),
          Spec(1, 0xFFFF0000u, 1, flat)}},
        {MakeGradientPreset07,
         0,
         {Spec(0, 0xFFFF00FFu, 1, S::kSmooth), Spec(0.2, 0xFF0000FFu, 1, S::kSmooth),
          Spec(0.4, 0xFF00FFFFu, 1, S::kSmooth), Spec(0.6, 0xFF00FF00u, 1, S::kSmooth),
          Spec(0.8, 0xFFFFFF00u, 1, S::kSmooth), Spec(1, 0xFFFF0000u, 1, S::kSmooth)}},
        {MakeGradientPreset08, 1, {Fore(0, 1, flat), Back(0.34, 1, flat), Fore(1, 1, flat)}},
        {MakeGradientPreset09, 1, {Fore(0, 1, flat), Back(0.25, 1, flat), Fore(1, 1, flat)}},
        {MakeGradientPreset10, 1, {Fore(0, 1, flat), Back(0.1, 1, flat), Fore(1, 1, flat)}},
        {MakeGradientPreset11, 1, {Fore(0, 1, flat), Back(0.5, 1, flat), Fore(1, 1, flat)}},
        {MakeGradientPreset12, 1, {Fore(0, 1, flat), Fore(0.34, 0, flat), Fore(1, 1, flat)}},
        {MakeGradientPreset13, 1, {Fore(0, 1, flat), Fore(0.25, 0, flat), Fore(1, 1, flat)}},
        {MakeGradientPreset14, 1, {Fore(0, 1, flat), Fore(0.1, 0, flat), Fore(1, 1, flat)}},
        {MakeGradientPreset15, 1, {Fore(0, 1, flat), Fore(0.5, 0, flat), Fore(1, 1, flat)}},
    };
    int index = 1;
    for (const TCase& c : cases) {
        const CGradient g = c.make(L"name");
        EXPECT_EQ(g.name, L"name") << index;
        EXPECT_EQ(g.type, 0) << index;
        EXPECT_EQ(g.spread, c.spread) << index;
        EXPECT_EQ(g.stops, c.stops) << index;
        EXPECT_FALSE(g.IsModified()) << index;  // revert point set
        ++index;
    }
}

TEST(GradientEditTest, InsertStopAfterTakesTheMean) {
    CGradient g;
    g.AddStop(S::kForeground, 1.0, S::kCubic, 0.0);
    g.AddSpecStop(0xFF0000FFu, 0.5, S::kLinear, 1.0);
    // With two stops, 1 is the last index and has no stop after it to average with; -1 and 2 name
    // no stop. None of them may insert anything.
    for (int n : {-1, 1, 2}) {
        InsertGradientStopAfter(g, n, 0xFFFF0000u, 0xFF00FF00u);
        EXPECT_EQ(int(g.stops.size()), 2) << n;
    }
    InsertGradientStopAfter(g, 0, 0xFFFF0000u, 0xFF00FF00u);
    ASSERT_EQ(int(g.stops.size()), 3);
    // The foreground stop is first resolved to the red passed in, then averaged with blue: 255 / 2
    // truncates to 127, or 0x7F, in both channels. Position is (0 + 1) / 2 = 0.5 and alpha (1 +
    // 0.5) / 2 = 0.75. The interpolation comes from the left stop, and the new stop has its own
    // colour. The green background goes unused, since neither neighbour refers to it.
    EXPECT_EQ(*GetGradientStop(g, 1), Spec(0.5, 0xFF7F007Fu, 0.75, S::kCubic));
    EXPECT_EQ(GetGradientStop(g, 3), nullptr);
    EXPECT_EQ(GetGradientStop(g, -1), nullptr);
}

TEST(GradientEditTest, RemoveStopIgnoresOutOfRange) {
    CGradient g = MakeGradientPreset11(L"s");
    RemoveGradientStop(g, 3);
    RemoveGradientStop(g, -1);
    EXPECT_EQ(int(g.stops.size()), 3);
    RemoveGradientStop(g, 1);
    ASSERT_EQ(int(g.stops.size()), 2);
    // The former last stop has moved down from index 2 to 1 and keeps its position.
    EXPECT_EQ(GetGradientStop(g, 1)->position, 1.0);
    // The preset came with its revert point set, and removing a stop leaves that point alone, so
    // the gradient now differs from it.
    EXPECT_TRUE(g.IsModified());
}

TEST(GradientEditTest, InvertMovesFlatColoursToTheNewFirstStop) {
    CGradient g;
    g.AddSpecStop(0xFFFF0000u, 1.0, S::kFlat, 0.0);
    g.AddSpecStop(0xFF0000FFu, 0.5, S::kLinear, 0.3);
    g.AddSpecStop(0xFF00FF00u, 1.0, S::kLinear, 1.0);
    g.SetRevertPoint();
    InvertGradient(g);
    // Positions mirror as 1 - p, and interpolation belongs to the segment between two stops. Red
    // was held flat from 0 to 0.3; that segment now runs from 0.7 to 1, so the stop opening it
    // becomes flat and takes red in place of its blue. The linear segment from 0.3 to 1 now starts
    // at 0, with green.
    const std::vector<S> expected = {Spec(0.0, 0xFF00FF00u, 1.0, S::kLinear),
                                     Spec(1.0 - 0.3, 0xFFFF0000u, 1.0, S::kFlat),
                                     Spec(1.0, 0xFFFF0000u, 1.0, S::kFlat)};
    EXPECT_EQ(g.stops, expected);
    EXPECT_EQ(g.savedStops.size(), 3u);
    EXPECT_EQ(g.savedStops[0].colour, 0xFFFF0000u);  // revert point untouched
}

TEST(GradientEditTest, ExportNameAndStoredModification) {
    CGradient g = CGradient::MakeDefault(L"Mine");
    EXPECT_EQ(GetGradientExportName(g), L"Mine");
    g.importFileName = L"from.grd";
    EXPECT_EQ(GetGradientExportName(g), L"from.grd");
    g.hue = 10;
    // No revert point is set after the hue change, so the gradient counts as modified. Clearing
    // the stored flag below silences only the stored query, while IsModified still reports the
    // change.
    EXPECT_TRUE(IsModifiedStored(g));
    g.SetStoredFlag(false);
    EXPECT_FALSE(IsModifiedStored(g));
    EXPECT_TRUE(g.IsModified());
}

// Each field changed alone makes two gradients differ; the stored flag does not.
TEST(GradientEditTest, SameGradientComparesEveryFieldButTheStoredFlag) {
    const neet::CGradient base = neet::CGradient::MakeDefault(L"g");
    using Edit = void (*)(neet::CGradient&);
    // Lambdas without captures convert to plain function pointers, which lets one table hold them
    // all. Each edit must set a value the default gradient does not already have, or its row would
    // fail; a new field needs a row here.
    const Edit edits[] = {
        [](neet::CGradient& g) { g.name = L"h"; },
        [](neet::CGradient& g) { g.type = 1; },
        [](neet::CGradient& g) { g.spread = 2; },
        [](neet::CGradient& g) { g.antiAlias = 0; },
        [](neet::CGradient& g) { g.hue = 5; },
        [](neet::CGradient& g) { g.repeat = 3; },
        [](neet::CGradient& g) { g.savedName = L"x"; },
        [](neet::CGradient& g) { g.savedType = 2; },
        [](neet::CGradient& g) { g.savedSpread = 1; },
        [](neet::CGradient& g) { g.savedAntiAlias = 0; },
        [](neet::CGradient& g) { g.savedHue = 1; },
        [](neet::CGradient& g) { g.savedRepeat = 2; },
        [](neet::CGradient& g) { g.importFileName = L"f"; },
        [](neet::CGradient& g) { g.stops[1].position = 0.5; },
        [](neet::CGradient& g) { g.stops[0].colourType = 2; },
        [](neet::CGradient& g) { g.stops[0].colour = 1; },
        [](neet::CGradient& g) { g.stops[0].alpha = 0.25; },
        [](neet::CGradient& g) { g.stops[0].interpolation = 0; },
        [](neet::CGradient& g) { g.stops.pop_back(); },
        [](neet::CGradient& g) { g.savedStops[1].alpha = 0.0; },
    };
    for (size_t i = 0; i < sizeof(edits) / sizeof(edits[0]); ++i) {
        neet::CGradient g = base;
        edits[i](g);
        // Compared both ways round, because a comparison that walked only one side's stops could
        // miss the stop removed by pop_back.
        EXPECT_FALSE(SameGradient(g, base)) << i;
        EXPECT_FALSE(SameGradient(base, g)) << i;
    }
    neet::CGradient stored = base;
    // Negating the base's own flag makes the two differ whatever the default is.
    stored.SetStoredFlag(!base.GetStoredFlag());
    EXPECT_TRUE(SameGradient(stored, base));
}

TEST(GradientEditTest, DefaultListOrderNamesAndSpreads) {
    const std::vector<CGradient> list = MakeDefaultGradientList();
    struct TEntry {
        const wchar_t* name;
        int spread;
        size_t stops;
    };
    // The stripe names occur twice, so a name does not identify an entry and the checks go by
    // index. The order is not that of the preset numbers: the six-stop spectrum, as in preset 07,
    // comes before the seven-stop one of preset 06.
    const TEntry expected[] = {
        {L"Fore Color -> BG Color", 0, 2},
        {L"Fore Color -> BG Color 2", 0, 2},
        {L"BG Color -> Fore Color", 0, 2},
        {L"BG Color -> Fore Color 2", 0, 2},
        {L"Barber Pole", 1, 5},
        {L"Barber Pole 2", 1, 5},
        {L"Stripe (50:50)", 1, 3},
        {L"Stripe (34:66)", 1, 3},
        {L"Stripe (25:75)", 1, 3},
        {L"Stripe (10:90)", 1, 3},
        {L"Stripe (50:50)", 1, 3},
        {L"Stripe (34:66)", 1, 3},
        {L"Stripe (25:75)", 1, 3},
        {L"Stripe (10:90)", 1, 3},
        {L"Spectrum", 0, 6},
        {L"Spectrum 2", 1, 7},
    };
    // Ends the test on a length mismatch, since the loop and the fixed indices after it would
    // otherwise read past the end of one of the lists.
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].name, expected[i].name) << i;
        EXPECT_EQ(list[i].spread, expected[i].spread) << i;
        EXPECT_EQ(list[i].type, 0) << i;
        EXPECT_EQ(list[i].stops.size(), expected[i].stops) << i;
        EXPECT_FALSE(list[i].IsModified()) << i;
    }
    // The second stripe set fades the foreground out instead of showing the background.
    EXPECT_EQ(list[6].stops[1].colourType, TGradientStop::kBackground);
    EXPECT_EQ(list[10].stops[1].colourType, TGradientStop::kForeground);
    EXPECT_EQ(list[10].stops[1].alpha, 0.0);
}

}  // namespace gradient_edit_test
