/*
 * Checks how pen pressure and speed become a factor that scales a brush, and how sizes and base
 * intervals are worked out. The first tests drive a single control: its flags choose the inputs,
 * its curves are baked into 65536-entry tables, and Evaluate multiplies the factors for pressure
 * and speed. The next ones bake and drop the tables and gradients of all three sets of a
 * CBrushInfo through PrepareTables and ReleaseTables, with tablesReady as the shared state. The
 * last ones compute sizes, curve powers and intervals; those that read size curves call
 * PrepareTables first.
 */
#include "brush/model/brush_control.h"

#include <gtest/gtest.h>

#include <limits>

#include "brush/model/brush_info.h"

namespace neet {
namespace brush_control_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// One step of a table whose entries run from 0 to 65535, used as the tolerance wherever a value
// has passed through a table.
constexpr double kStep = 1.0 / 65535;

// The curve is turned before BuildTables because the table is baked from the curve as it stands at
// that moment. Pass build = false to change more curves first and bake them together.
CBrushControl PressureControl(bool falling, bool build) {
    CBrushControl c;
    c.inputs[kControlPressure] = 1;
    if (falling) c.curves[kControlPressure].Invert();
    if (build) c.BuildTables();
    return c;
}

TEST(BrushControl, NewControl) {
    const CBrushControl c;
    for (int i = 0; i < kControlInputCount; ++i) {
        EXPECT_EQ(c.inputs[i], 0);
        EXPECT_TRUE(c.curves[i].IsIdentity());
        EXPECT_TRUE(c.tables[i].empty());
        EXPECT_FALSE(c.HasInput(i));
    }
    // Inputs run from 0 to 3, so both neighbours of that range must answer false instead of
    // indexing the array.
    EXPECT_FALSE(c.HasInput(-1));
    EXPECT_FALSE(c.HasInput(4));
    EXPECT_FALSE(c.UsesPressureOrSpeed());
}

TEST(BrushControl, NoFlagGivesOne) {
    CBrushControl c;
    c.curves[0].Invert();
    c.BuildTables();
    EXPECT_TRUE(c.tables[0].empty());  // not flagged, not built
    // With no input flagged there is nothing to multiply, so the factor stays 1 for any pressure,
    // even one that is not a number.
    for (double p : {0.0, 0.3, 1.0, kNaN}) EXPECT_EQ(c.Evaluate(p, 0.7), 1.0);
}

// Both tables are built and then only the pressure one is cleared, leaving a usable speed table.
// Evaluate must then return the raw pressure: 0.3 gives 0.3, not the 0.7 of the falling curve, and
// speed is not multiplied in.
TEST(BrushControl, WithoutATablePressureStandsForTheControl) {
    CBrushControl c = PressureControl(true, false);
    c.inputs[kControlSpeed] = 1;
    c.curves[kControlSpeed].Invert();
    c.BuildTables();
    c.tables[kControlPressure].clear();
    ASSERT_FALSE(c.tables[kControlSpeed].empty());
    // The speed factor would be 0.5 here; it is never reached.
    EXPECT_EQ(c.Evaluate(0.3, 0.5), 0.3);
    EXPECT_EQ(c.Evaluate(0.0, 0.5), 0.0);
    EXPECT_EQ(c.Evaluate(1.0, 0.5), 1.0);
    // Pressures outside 0..1 or not finite are ignored, as with a table.
    for (double p : {-0.1, 1.2, kNaN, kInf, -kInf}) EXPECT_EQ(c.Evaluate(p, 0.5), 1.0) << p;
}

TEST(BrushControl, IdentityAndFallingCurves) {
    const CBrushControl identity = PressureControl(false, true);
    // The exact match shows that an identity curve passes the pressure on unrounded: a table read
    // at index 16383 would give 16383 / 65535, about 0.24999.
    EXPECT_EQ(identity.Evaluate(0.25, 0.9), 0.25);
    const CBrushControl falling = PressureControl(true, true);
    // A falling curve does go through its table: 0.25 * 65535 is cut to index 16383, whose entry
    // is near 49152, and 49152 / 65535 is 0.75 to within one step.
    EXPECT_NEAR(falling.Evaluate(0.25, 0.9), 0.75, kStep);
    EXPECT_NEAR(falling.Evaluate(0.0, 0.9), 1.0, kStep);
    EXPECT_NEAR(falling.Evaluate(1.0, 0.9), 0.0, kStep);
    // The index is truncated: the entry for 0.5 is that of 32767.
    EXPECT_EQ(falling.Evaluate(0.5, 0.0), falling.tables[0][32767] / 65535.0);
}

TEST(BrushControl, OutOfRangeInputsLeaveTheirFactorAtOne) {
    CBrushControl c = PressureControl(true, false);
    c.inputs[kControlSpeed] = 1;
    c.curves[kControlSpeed].SetPoints({{0, 0.5}, {1, 0.5}});
    c.BuildTables();
    // Read back from the baked table, since 0.5 * 65535 is 32767.5 and the entry need not be
    // exactly one half.
    const double half = c.tables[kControlSpeed][0] / 65535.0;
    EXPECT_NEAR(half, 0.5, kStep);
    const struct {
        double pressure;
        double speed;
        double expected;
    } cases[] = {
        {-0.1, 0.3, half},      {1.2, 0.3, half},   {kNaN, 0.3, half},  {kInf, 0.3, half},
        {0.25, -0.01, 0.75},    {0.25, 1.01, 0.75}, {0.25, kNaN, 0.75}, {-kInf, kNaN, 1.0},
        {0.0, 0.0, 1.0 * half}, {1.0, 1.0, 0.0},
    };
    for (const auto& t : cases) {
        EXPECT_NEAR(c.Evaluate(t.pressure, t.speed), t.expected, kStep)
            << t.pressure << " " << t.speed;
    }
    // Exactly 0 and 1 count as inputs: the falling curve gives its ends there.
    EXPECT_EQ(c.Evaluate(0.0, 2.0), c.tables[0][0] / 65535.0);
    EXPECT_EQ(c.Evaluate(1.0, 2.0), c.tables[0][65535] / 65535.0);
}

// Speed is flagged after the tables were built, so its table is empty. Unlike a missing pressure
// table, which hands back the raw pressure, a missing speed table just drops out; the falling
// curve would have given about 0.4 * 0.1.
TEST(BrushControl, SpeedWithoutATableIsSkipped) {
    CBrushControl c = PressureControl(false, true);
    c.inputs[kControlSpeed] = 1;
    c.curves[kControlSpeed].Invert();
    EXPECT_EQ(c.Evaluate(0.4, 0.9), 0.4);
}

// Curves that are zero everywhere would pull the factor to 0 if these inputs took part. Their
// tables are still built, because building follows the flags alone.
TEST(BrushControl, AltitudeAndAzimuthDoNotShapeTheFactor) {
    CBrushControl c;
    c.inputs[kControlAltitude] = 1;
    c.inputs[kControlAzimuth] = 1;
    c.curves[kControlAltitude].SetPoints({{0, 0}, {1, 0}});
    c.curves[kControlAzimuth].SetPoints({{0, 0}, {1, 0}});
    c.BuildTables();
    EXPECT_EQ(c.tables[kControlAltitude].size(), 65536u);
    EXPECT_EQ(c.Evaluate(0.5, 0.5), 1.0);
}

// The table is set by hand to ten entries. Pressure 0 reads entry 0, while 0.9 asks for index
// 58981, past the end, and must leave the factor at 1.
TEST(BrushControl, ShortTablesAreNotReadPast) {
    CBrushControl c = PressureControl(true, false);
    c.tables[0].assign(10, 65535.0);
    EXPECT_NEAR(c.Evaluate(0.0, 0.0), 1.0, kStep);
    EXPECT_EQ(c.Evaluate(0.9, 0.0), 1.0);
}

// Releasing empties a table but keeps its memory, so the next build needs no allocation; the
// unchanged data pointer proves the reuse.
TEST(BrushControl, ReleaseKeepsStorage) {
    CBrushControl c = PressureControl(false, true);
    const double* data = c.tables[0].data();
    c.ReleaseTables();
    EXPECT_TRUE(c.tables[0].empty());
    EXPECT_GE(c.tables[0].capacity(), 65536u);
    c.BuildTables();
    EXPECT_EQ(c.tables[0].data(), data);
}

// Every input of every control of every set on, with falling curves on some.
CBrushInfo AllInputsBrush() {
    // Sets only the flags. The curves keep their defaults, and no table exists until the caller
    // runs PrepareTables.
    CBrushInfo b;
    for (int n = 0; n < 3; ++n)
        for (int k = 0; k < CBrushParam::kControlCount; ++k)
            for (int i = 0; i < kControlInputCount; ++i) b.GetParam(n).GetControl(k)->inputs[i] = 1;
    return b;
}

TEST(BrushTables, PrepareBuildsFlaggedTablesAndGradients) {
    CBrushInfo b;
    b.GetParam(1).uOfsControl.inputs[kControlSpeed] = 1;
    b.GetParam(2).uGrad.spread = 2;
    b.GetParam(2).uGrad.antiAlias = 0;
    b.PrepareTables(0xFF000000u, 0xFFFFFFFFu);
    EXPECT_EQ(b.tablesReady, 1);
    for (int n = 0; n < 3; ++n) {
        const CBrushParam& p = b.GetParam(n);
        ASSERT_EQ(p.gradTable32.table.size(), 65536u);
        ASSERT_EQ(p.gradTable64.table.size(), 65536u);
        EXPECT_EQ(p.gradTable32.table[0], 0xFF000000u);
        // The 64-bit table has 16 bits per channel, so the alpha of opaque black widens from 0xFF
        // to 0xFFFF.
        EXPECT_EQ(p.gradTable64.table[0], 0xFFFF000000000000ull);
        for (int k = 0; k < CBrushParam::kControlCount; ++k) {
            const CBrushControl& c = *p.GetControl(k);
            for (int i = 0; i < kControlInputCount; ++i)
                EXPECT_EQ(c.tables[i].size(), c.inputs[i] ? 65536u : 0u) << n << k << i;
        }
        // A new brush has pressure flagged on its size control with an identity curve, so entry
        // 1000 holds 1000.
        EXPECT_EQ(p.uSizeControl.tables[0][1000], 1000.0);
    }
    EXPECT_EQ(b.GetParam(1).uOfsControl.tables[kControlSpeed].size(), 65536u);
    // The gradient settings must reach the built tables: spread is checked on the 32-bit one and
    // anti-aliasing on the 64-bit one.
    EXPECT_EQ(b.GetParam(2).gradTable32.spread, 2);
    EXPECT_FALSE(b.GetParam(2).gradTable64.antialias);

    // A copy carries the built tables.
    const CBrushInfo copy(b);
    EXPECT_EQ(copy.tablesReady, 1);
    EXPECT_EQ(copy.GetParam(0).uSizeControl.tables[0].size(), 65536u);

    b.ReleaseTables();
    EXPECT_EQ(b.tablesReady, 0);
    for (int n = 0; n < 3; ++n) {
        const CBrushParam& p = b.GetParam(n);
        EXPECT_TRUE(p.gradTable32.table.empty());
        EXPECT_TRUE(p.gradTable64.table.empty());
        for (int k = 0; k < CBrushParam::kControlCount; ++k)
            for (int i = 0; i < kControlInputCount; ++i)
                EXPECT_TRUE(p.GetControl(k)->tables[i].empty());
    }
    // The copy owns its tables, so releasing the original must not empty them.
    EXPECT_EQ(copy.GetParam(0).gradTable32.table.size(), 65536u);
}

// Controls with the same curve get equal tables of their own; a different curve is not mixed up
// with them.
TEST(BrushTables, SharedCurvesGiveEqualSeparateTables) {
    CBrushInfo b;
    // The two curves differ only in the height of the middle point, so a table may be reused only
    // after comparing every coordinate.
    const std::vector<TPoint2> bump = {{0.1, 0.2}, {0.5, 0.9}, {0.9, 0.4}};
    const std::vector<TPoint2> other = {{0.1, 0.2}, {0.5, 0.8}, {0.9, 0.4}};
    b.GetParam(0).uOfsControl.curves[kControlSpeed].SetPoints(bump);
    b.GetParam(0).uOfsControl.inputs[kControlSpeed] = 1;
    // No flag is set for this control or for uGradControl below; both rely on pressure being
    // flagged in a new brush, without which their tables would stay empty and the comparisons
    // fail.
    b.GetParam(2).uSizeControl.curves[kControlPressure].SetPoints(bump);
    b.GetParam(1).uGradControl.curves[kControlPressure].SetPoints(other);
    b.GetParam(1).uWcMixControl.inputs[kControlAltitude] = 1;
    b.GetParam(2).uEffectControl.inputs[kControlPressure] = 1;
    b.PrepareTables(0xFF000000u, 0xFFFFFFFFu);

    // Bakes the curve afresh as the reference. Comparing inside EXPECT_TRUE keeps a failure from
    // printing 65536 numbers.
    const auto expect = [](const CEditCurve& curve, const std::vector<double>& table) {
        std::vector<double> fresh;
        curve.BuildTable16(fresh);
        EXPECT_TRUE(table == fresh);
    };
    const CBrushControl& ofs = b.GetParam(0).uOfsControl;
    const CBrushControl& size2 = b.GetParam(2).uSizeControl;
    const CBrushControl& grad1 = b.GetParam(1).uGradControl;
    expect(ofs.curves[kControlSpeed], ofs.tables[kControlSpeed]);
    expect(size2.curves[kControlPressure], size2.tables[kControlPressure]);
    expect(grad1.curves[kControlPressure], grad1.tables[kControlPressure]);
    // Equal contents in separate storage: each control must be able to rebuild or release its
    // table without touching another's.
    EXPECT_NE(ofs.tables[kControlSpeed].data(), size2.tables[kControlPressure].data());
    EXPECT_FALSE(grad1.tables[kControlPressure] == size2.tables[kControlPressure]);
    // Falling curves of different controls.
    const CBrushControl& mix1 = b.GetParam(1).uWcMixControl;
    const CBrushControl& effect2 = b.GetParam(2).uEffectControl;
    expect(mix1.curves[kControlAltitude], mix1.tables[kControlAltitude]);
    expect(effect2.curves[kControlPressure], effect2.tables[kControlPressure]);
    EXPECT_EQ(effect2.tables[kControlPressure][0], 65535.0);
}

// PrepareTables passes over inputs that are not flagged; it does not clear them, so the three
// entries put there by hand survive.
TEST(BrushTables, UnflaggedTablesAreLeftAsTheyAre) {
    CBrushInfo b;
    b.GetParam(0).uOfsControl.tables[kControlAzimuth].assign(3, 1.0);
    b.PrepareTables(0xFF102030u, 0xFF405060u);
    EXPECT_EQ(b.GetParam(0).uOfsControl.tables[kControlAzimuth].size(), 3u);
}

// ReleaseTables only undoes a PrepareTables. Tables filled directly, as here, leave the brush
// unprepared and must stay.
TEST(BrushTables, ReleaseWithoutPrepareDoesNothing) {
    CBrushInfo b;
    b.GetParam(0).uSizeControl.BuildTables();
    b.GetParam(0).gradTable32.table.assign(5, 1u);
    b.ReleaseTables();
    EXPECT_EQ(b.GetParam(0).uSizeControl.tables[0].size(), 65536u);
    EXPECT_EQ(b.GetParam(0).gradTable32.table.size(), 5u);
}

TEST(BrushTables, AllInputsOnEveryControl) {
    CBrushInfo b = AllInputsBrush();
    b.PrepareTables(0xFF000000u, 0xFFFFFFFFu);
    for (int n = 0; n < 3; ++n)
        for (int k = 0; k < CBrushParam::kControlCount; ++k)
            for (int i = 0; i < kControlInputCount; ++i)
                ASSERT_EQ(b.GetParam(n).GetControl(k)->tables[i].size(), 65536u);
    // The water-colour controls have falling curves by default.
    EXPECT_EQ(b.GetParam(1).uWcMixControl.tables[kControlSpeed][0], 65535.0);
}

TEST(BrushSizes, SizeAtPressure) {
    CBrushInfo b;
    b.curR = 20.0;
    b.minR = 0.25;
    b.PrepareTables(0xFF000000u, 0xFFFFFFFFu);
    EXPECT_EQ(b.GetSizeAtPressure(0.0), 5.0);
    EXPECT_EQ(b.GetSizeAtPressure(1.0), 20.0);
    EXPECT_EQ(b.GetSizeAtPressure(0.5), 12.5);
    EXPECT_EQ(b.ScaleByControl(8.0, 0.0), 2.0);
    b.minR = 0.0;
    EXPECT_EQ(b.GetSizeAtPressure(0.0), 0.0);
    EXPECT_DOUBLE_EQ(b.GetSizeAtPressure(0.3), 6.0);
    // A pressure that is not a number leaves the size at full.
    EXPECT_EQ(b.GetSizeAtPressure(kNaN), 20.0);
    EXPECT_EQ(b.GetSizeAtPressure(kInf), 20.0);

    // With no input flagged the minimum is ignored too: the size stays at 20 although minR is 0.
    b.GetParam(0).uSizeControl.inputs[kControlPressure] = 0;
    EXPECT_EQ(b.GetSizeAtPressure(0.0), 20.0);
    EXPECT_EQ(b.ScaleByControl(8.0, 0.0), 8.0);
    // The speed flag alone also mixes; speed is taken as 0.5 there.
    b.GetParam(0).uSizeControl.inputs[kControlSpeed] = 1;
    b.GetParam(0).uSizeControl.BuildTables();
    EXPECT_EQ(b.GetSizeAtPressure(0.0), 10.0);
}

TEST(BrushSizes, PerSetHelpers) {
    CBrushInfo b;
    b.curR = 40.0;
    b.minR = 0.5;
    CBrushControl& size1 = b.GetParam(1).uSizeControl;
    size1.curves[0].Invert();
    b.PrepareTables(0xFF000000u, 0xFFFFFFFFu);
    EXPECT_EQ(b.GetFullPressureSize(0), 40.0);
    EXPECT_NEAR(b.GetFullPressureSize(1), 20.0, 40 * kStep);  // falling: full pressure is smallest
    EXPECT_EQ(b.ApplySizeControl(0, 10.0, 0.0, 0.0), 5.0);
    EXPECT_NEAR(b.ApplySizeControl(1, 10.0, 0.0, 0.0), 10.0, 10 * kStep);
    // Clearing the flag after PrepareTables takes effect at once although the table still exists,
    // because flags are looked at on evaluation.
    b.GetParam(2).uSizeControl.inputs[kControlPressure] = 0;
    EXPECT_EQ(b.GetFullPressureSize(2), 40.0);
    EXPECT_EQ(b.ApplySizeControl(2, 10.0, 0.0, 0.0), 10.0);
    // Sets that do not exist change nothing.
    EXPECT_EQ(b.GetFullPressureSize(3), 40.0);
    EXPECT_EQ(b.GetFullPressureSize(-1), 40.0);
    EXPECT_EQ(b.ApplySizeControl(-1, 10.0, 0.0, 0.0), 10.0);
    EXPECT_EQ(b.ApplySizeControl(3, 10.0, 0.0, 0.0), 10.0);
}

TEST(BrushSizes, CurvePowers) {
    CBrushInfo b;
    const double ps[] = {-0.2, 0.0, 0.5, 1.0, kNaN};
    for (double p : ps) {
        const double plain = p >= 0 ? p : 0.0;
        EXPECT_EQ(ApplyCurvePower(b, p), plain) << p;
        EXPECT_EQ(ApplyCurvePower2(b, p), plain) << p;
        EXPECT_EQ(ApplyCurvePower3(b, p), plain) << p;
    }
    b.control = 2.0;
    b.opacityPower = 3.0;
    b.sizePower = 0.5;
    EXPECT_EQ(ApplyCurvePower(b, 0.5), 0.25);
    EXPECT_EQ(ApplyCurvePower(b, -0.2), 0.0);
    EXPECT_EQ(ApplyCurvePower2(b, 0.5), 0.125);
    EXPECT_EQ(ApplyCurvePower3(b, 0.25), 0.5);
    EXPECT_EQ(ApplyCurvePower3(b, kNaN), 0.0);
}

TEST(BrushSizes, BaseIntervalOfEveryKind) {
    CBrushInfo b;
    b.options.values[0] = 50;
    // Indexed by brush kind, 0 to 20. Kind numbers outside that range fall back to 0.1.
    const double expected[kBrushKindCount] = {0.1,  0.15, 0.15, 0.1,  0.1,  0.1, 0.1,
                                              0.2,  0.05, 0.1,  0.01, 1.0,  1.0, 0.02,
                                              0.02, 0.1,  0.15, 0.15, 0.15, 0.2, 0.05};
    for (int kind = 0; kind < kBrushKindCount; ++kind)
        EXPECT_DOUBLE_EQ(b.GetBaseInterval(kind, 0), expected[kind]) << kind;
    EXPECT_EQ(b.GetBaseInterval(-1, 0), 0.1);
    EXPECT_EQ(b.GetBaseInterval(21, 0), 0.1);
    EXPECT_EQ(b.GetBaseInterval(1000, 0), 0.1);

    b.options.values[0] = 2;
    EXPECT_DOUBLE_EQ(b.GetBaseInterval(kBrushBitmapWc, 0), 0.04);
    // The eraser's interval depends on its first tip, 0.15 with a soft edge and 0.1 without, and a
    // set with no tips must be handled as if it had no soft edge.
    b.GetParam(0).GetTip(0).uSoftEdge = 1;
    EXPECT_EQ(b.GetBaseInterval(kBrushErase, 0), 0.15);
    b.GetParam(0).tips.clear();
    EXPECT_EQ(b.GetBaseInterval(kBrushErase, 0), 0.1);
}

// A normal set gives twice its own interval, 0.3 becoming 0.6, while roller and scatter sets have
// fixed values. The roller set also has scatter on, which shows that roller is tested first.
TEST(BrushSizes, BaseIntervalOfUnifiedSets) {
    CBrushInfo b;
    CBrushParam& normal = b.GetParam(0);
    normal.SetInterval(0.3);
    CBrushParam& roller = b.GetParam(1);
    roller.uDraw = kDrawRoller;
    roller.scatterEnabled = 1;
    CBrushParam& scatter = b.GetParam(2);
    scatter.scatterEnabled = 1;
    EXPECT_DOUBLE_EQ(b.GetBaseInterval(kBrushUnified, 0), 0.6);
    EXPECT_DOUBLE_EQ(b.GetBaseInterval(kBrushUnified, 1), 0.1);
    EXPECT_DOUBLE_EQ(b.GetBaseInterval(kBrushUnified, 2), 0.02);
    EXPECT_EQ(b.GetBaseInterval(kBrushUnified, 3), 0.1);
    EXPECT_EQ(b.GetBaseInterval(kBrushUnified, -1), 0.1);
    scatter.SetInterval(kNaN);
    EXPECT_DOUBLE_EQ(b.GetBaseInterval(kBrushUnified, 2), 0.02);
    scatter.scatterEnabled = 0;
    // With scatter off the set's own interval counts again: 0.2 is twice 0.1, so the NaN passed to
    // SetInterval was not kept.
    EXPECT_DOUBLE_EQ(b.GetBaseInterval(kBrushUnified, 2), 0.2);
}

}  // namespace brush_control_test
}  // namespace neet
