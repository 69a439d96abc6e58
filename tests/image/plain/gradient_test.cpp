/*
 * Checks the gradient record and the colour tables made from it. A gradient has a live half and a
 * saved half: SetRevertPoint copies live to saved, IsModified compares the two and Revert copies
 * back. MakeTable32 and MakeTable64 turn the live stops into 65536 entries, resolving foreground
 * and background stops from the two colours passed in. Neighbouring stops form pairs that are
 * written in order, so a later pair can overwrite an earlier one. The expected numbers rely on
 * fractions being cut off, not rounded.
 */
#include "image/plain/gradient.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace gradient_test {

using namespace neet;

// Multiplying by 0x010101 copies v into the three colour bytes, so v must lie in 0 .. 255 or it
// carries into the next channel.
uint32_t Grey(int v, int a = 255) {
    return uint32_t(a) << 24 | uint32_t(v) * 0x010101u;
}

uint64_t Grey64(uint64_t v, uint64_t a = 65535) {
    return a << 48 | v << 32 | v << 16 | v;
}

// A gradient of two stops, fore at 0 and back at 1, with the given curve.
CGradient ForeToBack(int32_t interpolation = TGradientStop::kLinear) {
    // No revert point is set here, so the result counts as modified until the caller sets one.
    CGradient g;
    g.AddStop(TGradientStop::kForeground, 1.0, interpolation, 0.0);
    g.AddStop(TGradientStop::kBackground, 1.0, interpolation, 1.0);
    return g;
}

TEST(GradientTest, DefaultsMatchTheirSavedCopy) {
    CGradient g;
    EXPECT_TRUE(g.name.empty());
    EXPECT_EQ(g.type, 0);
    EXPECT_EQ(g.spread, 0);
    EXPECT_EQ(g.antiAlias, 1);
    EXPECT_EQ(g.hue, 0);
    EXPECT_EQ(g.repeat, 1);
    EXPECT_TRUE(g.savedName.empty());
    EXPECT_EQ(g.savedType, 0);
    EXPECT_EQ(g.savedSpread, 0);
    EXPECT_EQ(g.savedAntiAlias, 1);
    EXPECT_EQ(g.savedHue, 0);
    EXPECT_EQ(g.savedRepeat, 1);
    EXPECT_TRUE(g.stops.empty());
    EXPECT_TRUE(g.savedStops.empty());
    EXPECT_EQ(g.stored, 1);
    EXPECT_TRUE(g.GetStoredFlag());
    EXPECT_TRUE(g.importFileName.empty());
    EXPECT_FALSE(g.IsModified());
}

// The revert point is taken before alpha becomes 0.5, so the copy must carry two different stop
// lists: 0.5 in the live one and 1.0 in the saved one.
TEST(GradientTest, CopyIsDeepAndKeepsEveryField) {
    CGradient g = ForeToBack();
    g.name = L"Sky \u7A7A";
    g.type = 2;
    g.hue = 30;
    g.SetRevertPoint();
    g.stops[0].alpha = 0.5;
    g.SetStoredFlag(false);
    g.importFileName = L"/tmp/\u00E9t\u00E9.grd";

    CGradient copy(g);
    EXPECT_EQ(copy.name, g.name);
    EXPECT_EQ(copy.type, 2);
    EXPECT_EQ(copy.hue, 30);
    EXPECT_EQ(copy.savedName, g.name);
    EXPECT_EQ(copy.importFileName, L"/tmp/\u00E9t\u00E9.grd");
    EXPECT_FALSE(copy.GetStoredFlag());
    ASSERT_EQ(copy.stops.size(), 2u);
    ASSERT_EQ(copy.savedStops.size(), 2u);
    EXPECT_EQ(copy.stops[0].alpha, 0.5);
    EXPECT_EQ(copy.savedStops[0].alpha, 1.0);
    EXPECT_TRUE(copy.IsModified());

    copy.stops[1].colour = 0xFF123456u;
    copy.name = L"other";
    EXPECT_EQ(g.stops[1].colour, 0xFF000000u);
    EXPECT_EQ(g.name, L"Sky \u7A7A");

    // Arrays of gradients grow by copying whole records.
    std::vector<CGradient> list(3, g);
    list.push_back(copy);
    EXPECT_EQ(list[1].importFileName, g.importFileName);
    EXPECT_EQ(list[3].name, L"other");
}

TEST(GradientTest, ResetKeepsTheRevertPoint) {
    CGradient g = ForeToBack();
    g.name = L"old";
    g.antiAlias = 0;
    g.hue = 40;
    g.repeat = 5;
    g.SetRevertPoint();
    // Name, type and spread come from the arguments, the other live settings return to their
    // defaults and the stops are dropped. The saved half must survive, or the old gradient would
    // be lost.
    g.Reset(L"new", 1, 2);
    EXPECT_EQ(g.name, L"new");
    EXPECT_EQ(g.type, 1);
    EXPECT_EQ(g.spread, 2);
    EXPECT_EQ(g.antiAlias, 1);
    EXPECT_EQ(g.hue, 0);
    EXPECT_EQ(g.repeat, 1);
    EXPECT_TRUE(g.stops.empty());
    EXPECT_EQ(g.savedName, L"old");
    EXPECT_EQ(g.savedStops.size(), 2u);
    EXPECT_EQ(g.savedHue, 40);
}

// The first stop moves to 0 and the last to 1, so 0.1, 0.5, 0.9 become 0, 0.5, 1. When the stop
// before the last is flat, its colour holds to the end, so the last stop takes over that colour
// word; otherwise it keeps its own.
TEST(GradientTest, NormalizeEndsPinsTheEndsAndCopiesAfterAFlatStop) {
    struct Case {
        int32_t beforeLast;
        uint32_t lastColour;
    };
    const Case cases[] = {{TGradientStop::kFlat, 0xFF00FF00u},
                          {TGradientStop::kLinear, 0xFF0000FFu}};
    for (const Case& c : cases) {
        CGradient g;
        g.AddSpecStop(0xFFFF0000u, 1.0, TGradientStop::kLinear, 0.1);
        g.AddSpecStop(0xFF00FF00u, 1.0, c.beforeLast, 0.5);
        g.AddSpecStop(0xFF0000FFu, 1.0, TGradientStop::kLinear, 0.9);
        g.NormalizeEnds(g.stops, false);
        EXPECT_EQ(g.stops[0].position, 0.0);
        EXPECT_EQ(g.stops[1].position, 0.5);
        EXPECT_EQ(g.stops[2].position, 1.0);
        EXPECT_EQ(g.stops[2].colour, c.lastColour);
        EXPECT_EQ(g.stops[0].colour, 0xFFFF0000u);
        EXPECT_TRUE(g.savedStops.empty());  // no revert point asked for
        // The saved list was empty until now, so IsModified turning false shows that the
        // normalised stops were copied into it.
        g.NormalizeEnds(g.stops, true);
        EXPECT_FALSE(g.IsModified());
    }
    // The saved list can be normalised on its own; one stop is left where it is.
    CGradient g;
    // With one stop, first and last are the same and it cannot sit at both 0 and 1, so 0.4 stays.
    // An empty list has no ends to move.
    g.savedStops.resize(1);
    g.savedStops[0].position = 0.4;
    g.NormalizeEnds(g.savedStops, false);
    EXPECT_EQ(g.savedStops[0].position, 0.4);
    g.NormalizeEnds(g.stops, false);
    EXPECT_TRUE(g.stops.empty());
}

TEST(GradientTest, MakeDefaultIsForeToBackWithItsRevertPoint) {
    for (const std::wstring& name : {std::wstring(), std::wstring(L"Fore Color -> BG Color")}) {
        const CGradient g = CGradient::MakeDefault(name);
        EXPECT_EQ(g.name, name);
        EXPECT_EQ(g.type, 0);
        EXPECT_EQ(g.spread, 0);
        EXPECT_EQ(g.antiAlias, 1);
        EXPECT_EQ(g.repeat, 1);
        ASSERT_EQ(g.stops.size(), 2u);
        EXPECT_EQ(g.stops[0].colourType, TGradientStop::kForeground);
        EXPECT_EQ(g.stops[1].colourType, TGradientStop::kBackground);
        for (const TGradientStop& s : g.stops) {
            EXPECT_EQ(s.alpha, 1.0);
            EXPECT_EQ(s.interpolation, TGradientStop::kLinear);
            EXPECT_EQ(s.colour, 0xFF000000u);
        }
        EXPECT_EQ(g.stops[0].position, 0.0);
        EXPECT_EQ(g.stops[1].position, 1.0);
        EXPECT_EQ(g.savedName, name);
        EXPECT_FALSE(g.IsModified());
        TGradientTable32 t;
        g.MakeTable32(t, 0xFF000000u, 0xFFFFFFFFu);
        EXPECT_EQ(t.table[0], 0xFF000000u);
        EXPECT_EQ(t.table[65535], Grey(254));
    }
}

// 0x100 is non-zero as a whole but its low byte is 0, so testing the entire integer would wrongly
// give true; 0x1FF has 0xFF there and reads as set.
TEST(GradientTest, StoredFlagReadsTheLowByte) {
    CGradient g;
    g.stored = 0x100;
    EXPECT_FALSE(g.GetStoredFlag());
    g.stored = 0x1FF;
    EXPECT_TRUE(g.GetStoredFlag());
}

// Each function alters one live field or one stop member. The position 0.9999999 shows that stops
// are compared without a tolerance that would swallow so small a difference.
TEST(GradientTest, EveryLiveFieldCountsAsAModification) {
    CGradient base = ForeToBack();
    base.name = L"g";
    base.SetRevertPoint();
    ASSERT_FALSE(base.IsModified());
    void (*changes[])(CGradient&) = {
        [](CGradient& g) { g.name = L"h"; },
        [](CGradient& g) { g.type = 1; },
        [](CGradient& g) { g.spread = 2; },
        [](CGradient& g) { g.antiAlias = 0; },
        [](CGradient& g) { g.hue = 1; },
        [](CGradient& g) { g.repeat = 2; },
        [](CGradient& g) { g.stops.pop_back(); },
        [](CGradient& g) { g.stops[1].position = 0.9999999; },
        [](CGradient& g) { g.stops[1].colourType = 2; },
        [](CGradient& g) { g.stops[1].colour = 0xFF000001u; },
        [](CGradient& g) { g.stops[0].alpha = 0.999; },
        [](CGradient& g) { g.stops[0].interpolation = 0; },
    };
    int i = 0;
    for (auto change : changes) {
        // A fresh copy keeps the changes apart, so a field that IsModified overlooks cannot hide
        // behind an earlier one. Revert must also bring back the popped stop, hence the count.
        CGradient g = base;
        change(g);
        EXPECT_TRUE(g.IsModified()) << i;
        g.Revert();
        EXPECT_FALSE(g.IsModified()) << i;
        EXPECT_EQ(g.stops.size(), 2u);
        ++i;
    }
    // The stored flag and the import file are not part of the revert point.
    CGradient g = base;
    g.SetStoredFlag(false);
    g.importFileName = L"x";
    EXPECT_FALSE(g.IsModified());
}

TEST(GradientTest, AttributeTexts) {
    EXPECT_EQ(GradientAntiAliasFromText("true"), 1);
    EXPECT_EQ(GradientAntiAliasFromText("false"), 0);
    EXPECT_EQ(GradientAntiAliasFromText("False"), 1);
    EXPECT_EQ(GradientAntiAliasFromText("0"), 1);
    EXPECT_EQ(GradientAntiAliasFromText(""), 1);
    EXPECT_EQ(GradientAntiAliasFromText(nullptr), 1);

    // Names must match in whole and in case, so Cubic and smooth5 fall back to linear, as do empty
    // and null. The words cosine and power are second spellings of smooth and cubic.
    struct Case {
        const char* text;
        int32_t interp;
    } interps[] = {
        {"flat", 0},   {"linear", 1}, {"smooth50", 2}, {"smooth", 3}, {"cubic", 4}, {"quint", 5},
        {"cosine", 3}, {"power", 4},  {"Cubic", 1},    {"", 1},       {nullptr, 1}, {"smooth5", 1},
    };
    for (const Case& c : interps)
        EXPECT_EQ(GradientInterpolationFromText(c.text), c.interp) << (c.text ? c.text : "null");

    // Unknown and null texts give 0 here: linear, pad or fore. The background is spelled bg, so
    // back is an unknown word and comes out as the foreground.
    EXPECT_EQ(GradientTypeFromText("linear"), 0);
    EXPECT_EQ(GradientTypeFromText("radial"), 1);
    EXPECT_EQ(GradientTypeFromText("conic"), 2);
    EXPECT_EQ(GradientTypeFromText("spiral"), 0);
    EXPECT_EQ(GradientTypeFromText(nullptr), 0);
    EXPECT_EQ(GradientSpreadFromText("repeat"), 1);
    EXPECT_EQ(GradientSpreadFromText("reflect"), 2);
    EXPECT_EQ(GradientSpreadFromText("pad"), 0);
    EXPECT_EQ(GradientSpreadFromText(nullptr), 0);
    EXPECT_EQ(GradientColourTypeFromText("fore"), 0);
    EXPECT_EQ(GradientColourTypeFromText("bg"), 1);
    EXPECT_EQ(GradientColourTypeFromText("spec"), 2);
    EXPECT_EQ(GradientColourTypeFromText("back"), 0);
    EXPECT_EQ(GradientColourTypeFromText(nullptr), 0);
}

TEST(GradientTest, GradientLineDefaultsAndRequestSet) {
    CGradientLine line;
    EXPECT_EQ(line.request.startX, 100.0);
    EXPECT_EQ(line.request.startY, 100.0);
    EXPECT_EQ(line.request.endX, 200.0);
    EXPECT_EQ(line.request.endY, 150.0);
    EXPECT_EQ(line.request.type, 0);
    EXPECT_EQ(line.request.spread, 0);
    EXPECT_EQ(line.request.antiAlias, 1);
    EXPECT_EQ(line.request.option, 0);

    TGradientParam p;
    // Set takes six values and leaves these two alone, so they get 1 beforehand to show that they
    // survive.
    p.antiAlias = 1;
    p.option = 1;
    p.Set(1.5, 2.5, -3.0, 4.0, 1, 2);
    EXPECT_EQ(p.startX, 1.5);
    EXPECT_EQ(p.startY, 2.5);
    EXPECT_EQ(p.endX, -3.0);
    EXPECT_EQ(p.endY, 4.0);
    EXPECT_EQ(p.type, 1);
    EXPECT_EQ(p.spread, 2);
    EXPECT_EQ(p.antiAlias, 1);
    EXPECT_EQ(p.option, 1);
}

TEST(GradientTableTest, LinearForeToBack) {
    const CGradient g = ForeToBack();
    TGradientTable32 t;
    // The colours' own alpha bytes are not used: the stop alpha is.
    g.MakeTable32(t, 0x00000000u, 0x10FFFFFFu);
    ASSERT_EQ(t.table.size(), 65536u);
    EXPECT_EQ(t.table[0], Grey(0));
    EXPECT_EQ(t.table[1], Grey(0));  // 255 / 65535 truncates to 0
    EXPECT_EQ(t.table[258], Grey(1));
    EXPECT_EQ(t.table[32767], Grey(127));
    EXPECT_EQ(t.table[32768], Grey(127));
    // A pair ends one entry before the index of its second stop, so the last computed entry is
    // 65534, where 254.996 is cut to 254. Entry 65535 repeats it, which is why full white does not
    // appear.
    EXPECT_EQ(t.table[65534], Grey(254));
    EXPECT_EQ(t.table[65535], Grey(254));

    TGradientTable64 t64;
    g.MakeTable64(t64, 0xFF000000u, 0xFFFFFFFFu);
    ASSERT_EQ(t64.table.size(), 65536u);
    EXPECT_EQ(t64.table[0], Grey64(0));
    EXPECT_EQ(t64.table[1], Grey64(1));
    EXPECT_EQ(t64.table[32767], Grey64(32767));
    EXPECT_EQ(t64.table[65534], Grey64(65534));
    EXPECT_EQ(t64.table[65535], Grey64(65534));
}

// Stops 0 (black) and 100.5 / 65535 (grey 200, index 100) with the curve under test, then white:
// entry j of the first pair sits at t = j / 100.
TEST(GradientTableTest, CurvesAtExactFractions) {
    // The values at t = 0.25 fit 3t^2 - 2t^3 for smooth, 4t^3 for cubic and 16t^5 for quint; the
    // last two are mirrored in the upper half, so cubic at 0.75 is 1 - 0.0625. The product with
    // 200 is cut: 0.984375 x 200 = 196.875 gives 196.
    struct Case {
        int32_t interp;
        int j;
        int value;
    } cases[] = {
        {0, 0, 0},     {0, 50, 0},   {0, 99, 0},    // flat keeps the first colour
        {1, 50, 100},  {1, 25, 50},                 // linear
        {2, 50, 100},  {2, 25, 40},                 // smooth50: (0.15625 + 0.25) / 2
        {3, 50, 100},  {3, 25, 31},                 // smooth: 0.15625
        {4, 25, 12},   {4, 50, 100}, {4, 75, 187},  // cubic: 0.0625, 0.5, 0.9375
        {5, 25, 3},    {5, 50, 100}, {5, 75, 196},  // quint: 0.015625, 0.5, 0.984375
        {99, 50, 100}, {-1, 25, 50},                // unknown curves are linear
    };
    for (const Case& c : cases) {
        CGradient g;
        g.AddSpecStop(0xFF000000u, 1.0, c.interp, 0.0);
        // The extra half keeps the index at 100 whichever way the division rounds. With 100 /
        // 65535, a result slightly too small would be cut to 99 and shift the fractions.
        g.AddSpecStop(Grey(200), 1.0, 1, 100.5 / 65535.0);
        // This third stop gives entry 100 a pair of its own; if grey were the last stop, entry 100
        // would repeat entry 99.
        g.AddSpecStop(0xFFFFFFFFu, 1.0, 1, 1.0);
        TGradientTable32 t;
        g.MakeTable32(t, 0, 0);
        EXPECT_EQ(t.table[c.j], Grey(c.value)) << c.interp << " at " << c.j;
        EXPECT_EQ(t.table[100], Grey(200)) << c.interp;  // the next pair starts on its colour
    }
}

TEST(GradientTableTest, StopAlphas) {
    CGradient g;
    // A stop with its own colour multiplies that colour's alpha byte by the stop alpha. Foreground
    // and background use the stop alpha alone, whatever byte the caller passes.
    g.AddSpecStop(0x80FF0000u, 0.5, TGradientStop::kFlat, 0.0);
    g.AddStop(TGradientStop::kForeground, 0.5, TGradientStop::kFlat, 0.5);
    // Neither blue nor 0.25 shows up: the flat pair holds green up to entry 65534, and entry 65535
    // repeats that.
    g.AddStop(TGradientStop::kBackground, 0.25, TGradientStop::kFlat, 1.0);
    TGradientTable32 t;
    g.MakeTable32(t, 0xFF00FF00u, 0x000000FFu);
    EXPECT_EQ(t.table[0], 0x40FF0000u);      // trunc(128 x 0.5)
    EXPECT_EQ(t.table[32766], 0x40FF0000u);  // flat to the end of its pair
    EXPECT_EQ(t.table[32767], 0x7F00FF00u);  // trunc(0.5 x 255)
    EXPECT_EQ(t.table[65535], 0x7F00FF00u);

    TGradientTable64 t64;
    g.MakeTable64(t64, 0xFF00FF00u, 0x000000FFu);
    EXPECT_EQ(t64.table[0], uint64_t(16448) << 48 | uint64_t(65535) << 32);  // 32896 x 0.5
    EXPECT_EQ(t64.table[32767], uint64_t(32767) << 48 | uint64_t(65535) << 16);
}

// Stop indices are cut too: 0.25 x 65535 = 16383.75 gives 16383 and 0.75 x 65535 = 49151.25 gives
// 49151. The pair writes 16383 to 49150, ending at t = 32767 / 32768, where blue is 254.99 and
// becomes 254.
TEST(GradientTableTest, EntriesBeforeTheFirstStopAndAfterTheLast) {
    CGradient g;
    g.AddStop(TGradientStop::kForeground, 0.5, TGradientStop::kLinear, 0.25);
    g.AddSpecStop(0xFF0000FFu, 1.0, TGradientStop::kLinear, 0.75);
    TGradientTable32 t;
    g.MakeTable32(t, 0xFFFF0000u, 0);
    // Below the first stop: the first stop's colour as it resolves (the foreground at its alpha).
    EXPECT_EQ(t.table[0], 0x7FFF0000u);
    EXPECT_EQ(t.table[16382], 0x7FFF0000u);
    EXPECT_EQ(t.table[16383], 0x7FFF0000u);  // first entry of the pair
    // From the last written entry (49150) on, it repeats.
    EXPECT_EQ(t.table[49151], t.table[49150]);
    EXPECT_EQ(t.table[65535], t.table[49150]);
    EXPECT_EQ(t.table[49150] & 0xFFu, 254u);
}

TEST(GradientTableTest, RepeatSamplesTheSequenceAgain) {
    CGradient g = ForeToBack();
    TGradientTable32 once;
    g.MakeTable32(once, 0xFF000000u, 0xFFFFFFFFu);
    // Counts above 32 are held to 32, so 33, 1000 and INT_MAX must give the same table as 32.
    for (int32_t n : {2, 3, 32, 33, 1000, INT_MAX}) {
        g.repeat = n;
        const int m = n > 32 ? 32 : n;
        // A copy is w entries wide and steps through the unrepeated table m at a time: entry k x w
        // + j equals once[j x m]. With m = 32, w is 2047 and the copies end at 65504, which leaves
        // 32 entries over.
        const int w = 65535 / m;
        TGradientTable32 t;
        g.MakeTable32(t, 0xFF000000u, 0xFFFFFFFFu);
        for (int k = 0; k < m; ++k) {
            EXPECT_EQ(t.table[k * w], once.table[0]) << n;
            EXPECT_EQ(t.table[k * w + w - 1], once.table[(w - 1) * m]) << n;
            EXPECT_EQ(t.table[k * w + w / 2], once.table[(w / 2) * m]) << n;
        }
        // Entries past n x w keep the values they had.
        for (int i = m * w; i < 65536; ++i) EXPECT_EQ(t.table[i], once.table[i]) << n << " " << i;
    }
    // A count of 1 or less means a single pass; zero has to be caught before it can become a
    // divisor.
    for (int32_t n : {1, 0, -5, INT_MIN}) {
        g.repeat = n;
        TGradientTable32 t;
        g.MakeTable32(t, 0xFF000000u, 0xFFFFFFFFu);
        EXPECT_EQ(t.table, once.table) << n;
    }
    // The 64-bit table repeats the same way.
    g.repeat = 2;
    TGradientTable64 t64;
    g.MakeTable64(t64, 0xFF000000u, 0xFFFFFFFFu);
    EXPECT_EQ(t64.table[32767], Grey64(0));
    EXPECT_EQ(t64.table[1], Grey64(2));
}

TEST(GradientTableTest, HueTurnsTheColours) {
    CGradient g;
    // Both stops have the same colour, so the table is uniform and a sample at any index shows the
    // turn.
    g.AddSpecStop(0x80FF0000u, 1.0, TGradientStop::kLinear, 0.0);
    g.AddSpecStop(0x80FF0000u, 1.0, TGradientStop::kLinear, 1.0);
    const auto table = [&](int32_t hue) {
        g.hue = hue;
        TGradientTable32 t;
        g.MakeTable32(t, 0, 0);
        return t.table;
    };
    struct Case {
        int32_t hue;
        uint32_t rgb;
    } cases[] = {
        {0, 0xFF0000u}, {120, 0x00FF00u}, {240, 0x0000FFu}, {360, 0xFF0000u},  // round again
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> t = table(c.hue);
        // Alpha is kept.
        EXPECT_EQ(t[0], 0x80000000u | c.rgb) << c.hue;
        EXPECT_EQ(t[40000], 0x80000000u | c.rgb) << c.hue;
        EXPECT_EQ(t[65535], 0x80000000u | c.rgb) << c.hue;
    }
    // Hues outside 0 .. 360 from files used to turn every colour black; they are taken round
    // the circle.
    EXPECT_EQ(table(480), table(120));
    // The C++ remainder keeps the sign of the dividend, so -240 % 360 is still -240 and needs
    // another 360 to reach 120.
    EXPECT_EQ(table(-240), table(120));
    EXPECT_EQ(table(-120), table(240));
    EXPECT_EQ(table(INT_MIN), table(232));  // -2147483648 = -5965233 x 360 + 232
    // 2147483647 = 5965232 x 360 + 127. Adding 360 before taking the remainder would overflow
    // here.
    EXPECT_EQ(table(INT_MAX), table(127));
    // Two black tables would also be equal, so this makes sure the comparisons above did not pass
    // on black.
    EXPECT_NE(table(232)[0] & 0xFFFFFFu, 0u);
    // The 64-bit table ignores the hue.
    g.hue = 120;
    TGradientTable64 t64;
    g.MakeTable64(t64, 0, 0);
    EXPECT_EQ(t64.table[0], uint64_t(32896) << 48 | uint64_t(65535) << 32);
}

TEST(GradientTableTest, FewerThanTwoStopsGiveTheBlackToWhiteRamp) {
    for (int stops = 0; stops < 2; ++stops) {
        CGradient g;
        // A single stop cannot form a pair, so its red is ignored, as are the foreground and
        // background passed in.
        if (stops) g.AddSpecStop(0xFFFF0000u, 1.0, 1, 0.5);
        TGradientTable32 t;
        g.MakeTable32(t, 0xFFFF0000u, 0xFF00FF00u);
        ASSERT_EQ(t.table.size(), 65536u);
        EXPECT_EQ(t.table[0], Grey(0));
        EXPECT_EQ(t.table[257], Grey(0));  // 257 x 255 = 65535, just below 65536
        EXPECT_EQ(t.table[258], Grey(1));
        // This ramp divides by 65536, where pairs of stops divide by 65535: 32768 x 255 / 65536 =
        // 127.5 is cut to 127.
        EXPECT_EQ(t.table[32768], Grey(127));
        EXPECT_EQ(t.table[65535], Grey(254));
        TGradientTable64 t64;
        g.MakeTable64(t64, 0, 0);
        EXPECT_EQ(t64.table[0], Grey64(0));
        EXPECT_EQ(t64.table[32768], Grey64(32767));
        EXPECT_EQ(t64.table[65535], Grey64(65534));
    }
    // Levels out of range are held to the depth's range.
    CGradient g;
    TGradientTable32 dark;
    dark.level = -7;
    g.MakeTable32(dark, 0, 0);
    EXPECT_EQ(dark.table[65535], Grey(0));
    TGradientTable32 bright;
    // Held to 255, this ends like the default level. Multiplying the raw value by an entry index
    // would overflow 64 bits.
    bright.level = std::numeric_limits<int64_t>::max();
    g.MakeTable32(bright, 0, 0);
    EXPECT_EQ(bright.table[65535], Grey(254));
    TGradientTable64 bright64;
    bright64.level = std::numeric_limits<int64_t>::min();
    g.MakeTable64(bright64, 0, 0);
    EXPECT_EQ(bright64.table[65535], Grey64(0));
}

TEST(GradientTableTest, TablesOfAnyOtherSizeAreRemade) {
    const CGradient g = ForeToBack();
    TGradientTable32 t;
    // Entry 65535 lies far outside these five, so the vector must grow before it is filled. The
    // 70000 entries below test the opposite case, where the surplus has to go.
    t.table.assign(5, 0xDEADBEEFu);
    g.MakeTable32(t, 0xFF000000u, 0xFFFFFFFFu);
    ASSERT_EQ(t.table.size(), 65536u);
    EXPECT_EQ(t.table[65535], Grey(254));
    TGradientTable64 t64;
    t64.table.assign(70000, 1);
    g.MakeTable64(t64, 0xFF000000u, 0xFFFFFFFFu);
    EXPECT_EQ(t64.table.size(), 65536u);
}

TEST(GradientTableTest, BadStopsGiveADefinedTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CGradient g;
    // NaN and minus infinity become position 0, so the first two stops share index 0. Their pair
    // has no width, and the foreground with its NaN alpha is not seen.
    g.AddStop(TGradientStop::kForeground, nan, 99, nan);
    g.AddStop(TGradientStop::kBackground, inf, -4, -inf);
    // Held to position 1 and alpha 0. The next stop lies at 0.5, so the pair between them runs
    // backwards and writes nothing.
    g.AddSpecStop(0xFFFFFFFFu, -1.0, 3, 1e300);
    g.AddStop(77, 2.0, 1, 0.5);  // unknown colour types take the stop's own colour word
    g.AddSpecStop(0xFF808080u, 1.0, 1, inf);
    TGradientTable32 t;
    g.MakeTable32(t, 0xFF102030u, 0xFF405060u);
    ASSERT_EQ(t.table.size(), 65536u);
    // Positions: 0, 0, 1, 0.5, 1. The pair (0, 1) is the first that writes: from the background
    // at full alpha to white at alpha 0.
    EXPECT_EQ(t.table[0], 0xFF405060u);
    // The change is cut, not the sum: alpha falls by 255 x 32766 / 65535 = 127.49, cut to 127, and
    // 255 - 127 leaves 128.
    EXPECT_EQ(t.table[32766] >> 24, 128u);
    // (0.5, 1) rewrites the upper half from the colour word 0xFF000000 (alpha 2 held to 1)
    // towards grey 128.
    EXPECT_EQ(t.table[32767], 0xFF000000u);
    EXPECT_EQ(t.table[65534], 0xFF7F7F7Fu);
    EXPECT_EQ(t.table[65535], t.table[65534]);
    TGradientTable64 t64;
    g.MakeTable64(t64, 0xFF102030u, 0xFF405060u);
    EXPECT_EQ(t64.table[0], Grey64(0, 65535) | uint64_t(0x4040) << 32 | 0x5050u << 16 | 0x6060u);

    // Every stop on one position: the first colour below it, the last from it on.
    CGradient same;
    same.AddSpecStop(0xFFFF0000u, 1.0, 1, 0.5);
    same.AddSpecStop(0xFF0000FFu, 1.0, 1, 0.5);
    TGradientTable32 s;
    same.MakeTable32(s, 0, 0);
    EXPECT_EQ(s.table[0], 0xFFFF0000u);
    EXPECT_EQ(s.table[32766], 0xFFFF0000u);
    EXPECT_EQ(s.table[32767], 0xFF0000FFu);
    EXPECT_EQ(s.table[65535], 0xFF0000FFu);
}

}  // namespace gradient_test
