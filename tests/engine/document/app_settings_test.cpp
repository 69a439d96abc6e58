/*
 * Checks what a settings record and its nested grid settings hold after construction, and how
 * their setters and queries treat edge values. Most tests run a table of inputs through a setter,
 * then read back the stored field or ask a query that depends on it. Out-of-range numbers are
 * expected to land on the nearest limit, while a zero copy resolution and a NaN grid spacing end
 * at the default value. Doubles are compared exactly, so limits and table entries must be stored
 * without rounding drift. No test shares an object with another, so they can run in any order.
 */
#include "engine/document/app_settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "engine/document/document.h"
#include "engine/layer/layer_kind.h"

namespace app_settings_test {

using namespace neet;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The record is const, so the test sees only what construction alone sets up. Changing a default
// means changing the matching line here.
TEST(AppSettings, DefaultsOfTheNewRecord) {
    const CMangaSettings s;
    EXPECT_EQ(s.copyResolution, 600);
    EXPECT_EQ(s.copySource, nullptr);
    EXPECT_TRUE(s.selectionAntsShown);
    EXPECT_TRUE(s.overlaysShown);
    EXPECT_FALSE(s.viewNoSmoothing);
    EXPECT_EQ(s.selectToolColor, 0xFFFF0000u);
    EXPECT_EQ(s.selectToolOpacity, 96);
    EXPECT_EQ(s.selectHighlight, 1);
    EXPECT_EQ(s.selectHighlightColor, 0xFF77ABD3u);
    EXPECT_EQ(s.selectHighlightOpacity, 128);
    EXPECT_EQ(s.checkerLight1, 0xFFF8F8F8u);
    EXPECT_EQ(s.checkerLight2, 0xFFE8E8E8u);
    EXPECT_EQ(s.checkerLightCell, 16);
    EXPECT_EQ(s.checkerDark1, 0xFF404040u);
    EXPECT_EQ(s.checkerDark2, 0xFF202020u);
    EXPECT_EQ(s.frameGapX, 2);
    EXPECT_EQ(s.frameGapY, 6);
    EXPECT_TRUE(s.rulerShown);
    EXPECT_EQ(s.rotateStep, 30);
    EXPECT_EQ(s.reservedInt64, 500);
    EXPECT_EQ(s.reservedDouble, 10.0);
    EXPECT_EQ(s.thumbnailSize, 36);
    EXPECT_EQ(s.wheelSmoothSens, 100);
    EXPECT_FALSE(s.previewRedraw);
    EXPECT_EQ(s.previewBudget, 20);
    EXPECT_EQ(s.referenceBackground, 0xFF707070u);
    EXPECT_EQ(s.snapColor, 0xFFFF0000u);
    EXPECT_EQ(s.snapCompanionColor, 0xFFFFFFFFu);
    EXPECT_FALSE(s.canvasThread);
    EXPECT_EQ(s.tabletMode, 0);
    EXPECT_EQ(s.handleRadius, 7.0);
    EXPECT_EQ(s.onionColorNext, 0xFF00FF00u);
    EXPECT_EQ(s.onionColorPrev, 0xFFFF0000u);
    EXPECT_EQ(s.onionOpacity, 64);
    EXPECT_TRUE(s.onionBelow);
    EXPECT_EQ(s.penRenderer, 1);
    EXPECT_TRUE(s.rightHanded);
    EXPECT_EQ(s.deepColor, 0);

    // The grid is built as part of the settings record. Its defaults of 1.0 cm and 10.0 mm
    // describe the same spacing, and the NaN rows of the grid setter test end on these two
    // numbers.
    const CMangaGridSetting& g = s.grid;
    EXPECT_EQ(g.unit, kGridCentimetres);
    EXPECT_TRUE(g.gridShown);
    EXPECT_EQ(g.pixelX, 100);
    EXPECT_EQ(g.cmX, 1.0);
    EXPECT_EQ(g.mmY, 10.0);
    EXPECT_EQ(g.divX, 2);
    EXPECT_EQ(g.subdivisions, 1);
    EXPECT_TRUE(g.pixelGridShown);
    EXPECT_EQ(g.latticeMajorPeriod, 8);
    EXPECT_EQ(g.latticeMinZoom, 6.0);
}

// Below 1.0 the steps alternate between a power of two and 1.33 times it, for example 0.25,
// 0.3325, 0.5. Above 1.0 the step between two powers is 1.5 times the lower one, as in 2, 3, 4.
// The vector comparison also covers length and order.
TEST(AppSettings, ZoomStepsAscendFromOneSixtyFourthToSixtyFour) {
    CMangaSettings s;
    const std::vector<double> want = {
        0.015625, 0.02078125, 0.03125, 0.0415625, 0.0625, 0.083125, 0.125, 0.16625, 0.25,
        0.3325,   0.5,        0.665,   1.0,       1.5,    2.0,      3.0,   4.0,     6.0,
        8.0,      12.0,       16.0,    24.0,      32.0,   48.0,     64.0};
    EXPECT_EQ(s.zoomSteps, want);
    EXPECT_EQ(s.GetMinZoom(), 0.015625);
    EXPECT_EQ(s.GetMaxZoom(), 64.0);
    // The extra entry makes the table differ from the wanted one. A rebuild that only appended
    // would leave 25 + 1 + 25 = 51 entries.
    s.zoomSteps.push_back(99.0);
    s.BuildZoomSteps();  // rebuilding empties the table first
    EXPECT_EQ(s.zoomSteps, want);
}

// Modes are held to 0 through 2, so -3 becomes 0 and 7 becomes 2. The two queries are not
// opposites: mode 0 answers true to both, mode 1 only to the first and mode 2 only to the second.
TEST(AppSettings, TabletModeIsClampedAndPicksTheInputPath) {
    const struct {
        int32_t in;
        int32_t stored;
        bool qt;
        bool pointerOrDefault;
    } cases[] = {{-3, 0, true, true}, {INT_MIN, 0, true, true}, {0, 0, true, true},
                 {1, 1, true, false}, {2, 2, false, true},      {3, 2, false, true},
                 {7, 2, false, true}, {INT_MAX, 2, false, true}};
    for (const auto& c : cases) {
        CMangaSettings s;
        s.SetTabletMode(c.in);
        EXPECT_EQ(s.GetTabletMode(), c.stored) << c.in;
        EXPECT_EQ(s.IsQtTabletMode(), c.qt) << c.in;
        EXPECT_EQ(s.IsPointerOrDefaultMode(), c.pointerOrDefault) << c.in;
    }
}

// One input feeds both setters, whose ranges differ: 1 to 90 for the rotate step and 30 to 200 for
// the wheel. So 29 is kept by the first and raised to 30 by the second, while 91 is cut to 90 by
// the first and kept by the second.
TEST(AppSettings, RotateStepAndWheelSensitivityAreClamped) {
    const struct {
        int32_t in;
        int32_t rotate;
        int32_t sens;
    } cases[] = {{INT_MIN, 1, 30}, {0, 1, 30},     {1, 1, 30},     {10, 10, 30},
                 {29, 29, 30},     {30, 30, 30},   {90, 90, 90},   {91, 90, 91},
                 {200, 90, 200},   {201, 90, 200}, {500, 90, 200}, {INT_MAX, 90, 200}};
    for (const auto& c : cases) {
        CMangaSettings s;
        s.SetRotateStep(c.in);
        s.SetWheelSmoothSens(c.in);
        EXPECT_EQ(s.rotateStep, c.rotate) << c.in;
        EXPECT_EQ(s.wheelSmoothSens, c.sens) << c.in;
    }
}

TEST(AppSettings, CopyResolutionAndOrigin) {
    CMangaSettings s;
    s.SetCopyResolution(300);
    EXPECT_EQ(s.copyResolution, 300);
    // Zero falls back to 600 instead of keeping the 300 set just before.
    s.SetCopyResolution(0);
    EXPECT_EQ(s.copyResolution, 600);

    CMangaEngine source;
    CMangaEngine other;
    s.copySource = &source;
    s.copyOriginX = 40;
    s.copyOriginY = -7;
    // The start values match neither the stored origin nor zero, so the first call must write both
    // outputs to pass.
    int32_t x = 1, y = 1;
    s.GetCopyOrigin(x, y, &source);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, -7);
    // The origin belongs to one document, recognised by its address. Asking for another one
    // overwrites the 40 and -7 still in x and y with zeros.
    s.GetCopyOrigin(x, y, &other);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Without a copy source even a null document gets (0, 0).
    s.copySource = nullptr;
    // The stored origin is still 40, -7 and both pointers are now null, so comparing addresses
    // alone would count as a match and return it.
    x = y = 5;
    s.GetCopyOrigin(x, y, nullptr);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

// Only the value 1 selects the deeper kinds. The row with 2 shows that a plain nonzero test would
// be wrong.
TEST(AppSettings, NewLayerKindsFollowDeepColour) {
    const struct {
        int32_t deep;
        int32_t color;
        int32_t gray;
    } cases[] = {
        {0, kLayer32bpp, kLayer8bpp}, {1, kLayer64bpp, kLayer16bpp}, {2, kLayer32bpp, kLayer8bpp}};
    for (const auto& c : cases) {
        CMangaSettings s;
        s.deepColor = c.deep;
        EXPECT_EQ(s.GetNewColorLayerKind(), c.color) << c.deep;
        EXPECT_EQ(s.GetNewGrayLayerKind(), c.gray) << c.deep;
    }
}

TEST(AppSettings, GridSettersClampOnTheirLimits) {
    // One row pairs a setter with the matching reader. The members are plain function pointers, so
    // the lambdas below must stay free of captures, and double serves as the common type for whole
    // and fractional settings.
    struct Case {
        const char* name;
        void (*set)(CMangaGridSetting&, double);
        double (*get)(const CMangaGridSetting&);
        double in;
        double stored;
    };
    // Converting NaN, infinity or a number outside int32_t to an integer is undefined, so such
    // inputs belong only in rows for the cm and mm setters.
    auto px = [](CMangaGridSetting& g, double v) { g.SetPixelX(static_cast<int32_t>(v)); };
    auto py = [](CMangaGridSetting& g, double v) { g.SetPixelY(static_cast<int32_t>(v)); };
    auto dx = [](CMangaGridSetting& g, double v) { g.SetDivX(static_cast<int32_t>(v)); };
    auto dy = [](CMangaGridSetting& g, double v) { g.SetDivY(static_cast<int32_t>(v)); };
    auto sub = [](CMangaGridSetting& g, double v) { g.SetSubdivisions(static_cast<int32_t>(v)); };
    auto cx = [](CMangaGridSetting& g, double v) { g.SetCmX(v); };
    auto cy = [](CMangaGridSetting& g, double v) { g.SetCmY(v); };
    auto mx = [](CMangaGridSetting& g, double v) { g.SetMmX(v); };
    auto my = [](CMangaGridSetting& g, double v) { g.SetMmY(v); };
    auto gpx = [](const CMangaGridSetting& g) { return double(g.pixelX); };
    auto gpy = [](const CMangaGridSetting& g) { return double(g.pixelY); };
    auto gdx = [](const CMangaGridSetting& g) { return double(g.divX); };
    auto gdy = [](const CMangaGridSetting& g) { return double(g.divY); };
    auto gsub = [](const CMangaGridSetting& g) { return double(g.GetSubdivisions()); };
    auto gcx = [](const CMangaGridSetting& g) { return g.GetCmX(); };
    auto gcy = [](const CMangaGridSetting& g) { return g.GetCmY(); };
    auto gmx = [](const CMangaGridSetting& g) { return g.mmX; };
    auto gmy = [](const CMangaGridSetting& g) { return g.mmY; };
    const double inf = std::numeric_limits<double>::infinity();
    // The rows straddle the limits: 5 to 1000 pixels, 1 to 100 divisions, 1 to 10 subdivisions,
    // 0.1 to 100 cm and 1 to 1000 mm. Infinities clamp like other large values, but NaN has no
    // nearest limit and leaves the default.
    const Case cases[] = {
        {"pixelX", px, gpx, 2, 5},        {"pixelX", px, gpx, 4, 5},
        {"pixelX", px, gpx, 5, 5},        {"pixelX", px, gpx, 1000, 1000},
        {"pixelX", px, gpx, 1001, 1000},  {"pixelY", py, gpy, -50, 5},
        {"divX", dx, gdx, 0, 1},          {"divX", dx, gdx, 1, 1},
        {"divX", dx, gdx, 100, 100},      {"divY", dy, gdy, 101, 100},
        {"sub", sub, gsub, 50, 10},       {"sub", sub, gsub, 10, 10},
        {"sub", sub, gsub, 0, 1},         {"cmX", cx, gcx, 0.01, 0.1},
        {"cmX", cx, gcx, 0.1, 0.1},       {"cmX", cx, gcx, 100.0, 100.0},
        {"cmX", cx, gcx, 100.5, 100.0},   {"cmY", cy, gcy, inf, 100.0},
        {"cmY", cy, gcy, -inf, 0.1},      {"cmY", cy, gcy, kNaN, 1.0},
        {"mmX", mx, gmx, 0.5, 1.0},       {"mmX", mx, gmx, 1000.0, 1000.0},
        {"mmX", mx, gmx, 2000.0, 1000.0}, {"mmY", my, gmy, kNaN, 10.0},
    };
    for (const Case& c : cases) {
        CMangaGridSetting g;
        // Start from a unit other than the default centimetres, so a cm setter that switched the
        // unit would be noticed.
        g.unit = kGridDivisions;
        c.set(g, c.in);
        EXPECT_EQ(c.get(g), c.stored) << c.name << " " << c.in;
        EXPECT_EQ(g.unit, kGridDivisions) << c.name << ": the plain setters keep the unit";
    }
}

// These setters clamp both axes separately and also switch the unit. The calls run on one grid in
// an order where the unit changes every time, so no unit check can pass on a leftover value.
TEST(AppSettings, CombinedGridSettersSetTheUnit) {
    CMangaGridSetting g;
    g.SetPixels(2, 2000);
    EXPECT_EQ(g.unit, kGridPixels);
    EXPECT_EQ(g.pixelX, 5);
    EXPECT_EQ(g.pixelY, 1000);
    g.SetCm(0.5, 200);
    EXPECT_EQ(g.unit, kGridCentimetres);
    EXPECT_EQ(g.cmY, 100.0);
    g.SetMm(3, 0);
    EXPECT_EQ(g.unit, kGridMillimetres);
    EXPECT_EQ(g.mmX, 3.0);
    EXPECT_EQ(g.mmY, 1.0);
    g.SetDivisions(0, 7);
    EXPECT_EQ(g.unit, kGridDivisions);
    EXPECT_EQ(g.divX, 1);
    EXPECT_EQ(g.divY, 7);
}

// The settings file numbers millimetres 3 and divisions 2; writing back restores the file's
// numbering.
TEST(AppSettings, GridUnitFileNumbering) {
    // Each row is checked in both directions. The unknown number 9 passes through unchanged both
    // ways, so it survives a load followed by a save.
    const struct {
        int32_t stored;
        int32_t unit;
    } cases[] = {{0, kGridPixels},
                 {1, kGridCentimetres},
                 {2, kGridDivisions},
                 {3, kGridMillimetres},
                 {9, 9}};
    for (const auto& c : cases) {
        EXPECT_EQ(CMangaGridSetting::UnitFromFile(c.stored), c.unit) << c.stored;
        EXPECT_EQ(CMangaGridSetting::UnitToFile(c.unit), c.stored) << c.stored;
    }
}

// One centimetre is 100 pixels at 254 dpi and zoom 1: the millimetre grid starts exactly there.
TEST(AppSettings, MillimetreSubGridFromOneHundredScreenPixels) {
    CMangaGridSetting g;
    // A new grid already has the 1.0 cm spacing this query needs. Exactly 100 pixels counts as
    // enough, while zoom 0.99 gives 99 and does not.
    EXPECT_TRUE(g.UseMillimetreSubGrid(1.0, 254));
    EXPECT_FALSE(g.UseMillimetreSubGrid(0.99, 254));
    // At 350 dpi a centimetre is about 137.8 pixels: from zoom 0.726 up.
    EXPECT_TRUE(g.UseMillimetreSubGrid(0.726, 350));
    // 350 / 2.54 is about 137.795 pixels, which gives about 100.04 at zoom 0.726 but only 99.90 at
    // 0.725.
    EXPECT_FALSE(g.UseMillimetreSubGrid(0.725, 350));
    // At zoom 10 a centimetre is far above 100 pixels, so the refusal here comes from the 2 cm
    // spacing alone.
    g.cmY = 2.0;
    EXPECT_FALSE(g.UseMillimetreSubGrid(10.0, 350));
    // Restoring the spacing leaves the NaN zoom as the only reason for a false answer.
    g.cmY = 1.0;
    EXPECT_FALSE(g.UseMillimetreSubGrid(kNaN, 350));
}

}  // namespace app_settings_test
