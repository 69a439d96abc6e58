/*
 * Checks which values a new brush parameter set and a new tip start with, and what resets, clamps,
 * growing the tip list and copying change or leave alone. ExpectDefaultSet carries the list of
 * defaults and calls ExpectDefaultTip and ExpectTextureDefaults, while the Is helpers classify a
 * control by its flags and curves. The reset tests first move a set away from its defaults, by
 * hand or with a seeded random brush, then call the reset and run those helpers again. A default
 * that changes therefore has to change in the helper too, and a field that a reset keeps must stay
 * out of it.
 */
#include "brush/model/brush_param.h"

#include <gtest/gtest.h>

#include <limits>

#include "brush/model/tip_image.h"
#include "random_brush.h"

namespace neet {
namespace brush_param_test {

// The non-finite values are fed to setters that must ignore them and keep the number stored
// before.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Leaves out path and colorJitter on purpose of use: SetDefault on a tip keeps both, and this
// helper also runs after SetDefault.
void ExpectDefaultTip(const CBrushTip& t) {
    EXPECT_EQ(t.uType, kTipCircle);
    EXPECT_TRUE(t.uFile.empty());
    EXPECT_EQ(t.uStrokeColor, 1);
    EXPECT_EQ(t.uColor, 0);
    EXPECT_EQ(t.uLayerIndex, 0);
    EXPECT_EQ(t.uOpacity, 100);
    EXPECT_EQ(t.uMul, 100);
    EXPECT_EQ(t.uTransformX, 100);
    EXPECT_EQ(t.uTransformY, 100);
    EXPECT_EQ(t.uWeight, 10);
    EXPECT_EQ(t.uRotType, kRotAlong);
    EXPECT_EQ(t.uRotDeg, 0.0);
    EXPECT_EQ(t.uRotRandomPer, 0.0);
    EXPECT_EQ(t.uRotStrokeRandomPer, 0.0);
    EXPECT_EQ(t.uSoftEdge, 0);
    EXPECT_EQ(t.uSoftEdgeHardness, 1.0);
    EXPECT_EQ(t.softEdgeMode, 1);
    EXPECT_EQ(t.uColorSpec, 0xFF80C4F7u);
}

// True when no input flag is set and each curve has exactly the points (0,1) and (1,0), so that an
// input of 0 gives 1 and an input of 1 gives 0. The point lists are compared whole: an extra point
// on the same line would fail.
bool IsFalling(const CBrushControl& c) {
    for (int i = 0; i < kControlInputCount; ++i)
        if (c.inputs[i] != 0 || c.curves[i].ControlPoints() != std::vector<TPoint2>{{0, 1}, {1, 0}})
            return false;
    return true;
}

// Differs from IsFalling in the curves alone: here they must be the identity, with all flags clear
// as well.
bool IsPlain(const CBrushControl& c) {
    for (int i = 0; i < kControlInputCount; ++i)
        if (c.inputs[i] != 0 || !c.curves[i].IsIdentity()) return false;
    return true;
}

// Only the pressure flag, identity curves.
bool IsPressureOnly(const CBrushControl& c) {
    for (int i = 0; i < kControlInputCount; ++i)
        if (c.inputs[i] != (i == kControlPressure ? 1 : 0) || !c.curves[i].IsIdentity())
            return false;
    return true;
}

// Covers the settings only. The file name and the three image pointers are left to the caller,
// because ResetTexture(false) restores these settings while keeping file and images.
void ExpectTextureDefaults(const CBrushParam& p) {
    EXPECT_EQ(p.textureEnabled, 1);
    EXPECT_EQ(p.uTarget, 0);
    EXPECT_EQ(p.uOp, 1);
    EXPECT_EQ(p.uEffect, 0.5);
    EXPECT_TRUE(IsFalling(p.uEffectControl));
    EXPECT_EQ(p.uInvert, 0);
    EXPECT_EQ(p.uInvertErasing, 0);
    EXPECT_EQ(p.textureSizeMul, 1.0);
    EXPECT_EQ(p.uBrightness, 0);
    EXPECT_EQ(p.uContrast, 0);
    EXPECT_EQ(p.uRandomOfs, 0);
}

// Does not look at uEnabled or at built tables, since SetDefault keeps both; a test that cares
// checks them itself.
void ExpectDefaultSet(const CBrushParam& p) {
    EXPECT_EQ(p.uMerge, kMergeNormal);
    EXPECT_EQ(p.uBlend, 1);
    EXPECT_EQ(p.uDraw, kDrawNormal);
    EXPECT_EQ(p.uStrokeColor, kStrokeColorFore);
    EXPECT_EQ(p.uStrokeMix, kStrokeMixNone);
    EXPECT_EQ(p.uInterval, 0.1);
    // A failed ASSERT leaves only this helper, before GetTip(0) is read from a wrong list; the
    // calling test goes on.
    ASSERT_EQ(p.GetTipCount(), 1);
    ExpectDefaultTip(p.GetTip(0));
    EXPECT_EQ(p.tipCache, nullptr);
    EXPECT_EQ(p.controlPressure, 0.0);
    EXPECT_EQ(p.controlSpeed, 0.0);
    EXPECT_EQ(p.uOpacity, 1.0);
    EXPECT_EQ(p.uOpacityByInterval, 0);
    EXPECT_TRUE(IsPressureOnly(p.uOpacityControl));
    EXPECT_EQ(p.uSizeMul, 1.0);
    EXPECT_TRUE(IsPressureOnly(p.uSizeControl));
    EXPECT_EQ(p.uAA, 0);
    EXPECT_EQ(p.uAASoftness, 0);
    EXPECT_EQ(p.uStrokeColorSpec, 0xFF80C4F7u);
    EXPECT_TRUE(p.uGrad.name.empty());
    // The size is asserted first because the next lines index both stops.
    ASSERT_EQ(p.uGrad.stops.size(), 2u);
    EXPECT_EQ(p.uGrad.stops[0].colourType, TGradientStop::kForeground);
    EXPECT_EQ(p.uGrad.stops[1].colourType, TGradientStop::kBackground);
    EXPECT_FALSE(p.uGrad.IsModified());
    EXPECT_TRUE(IsPressureOnly(p.uGradControl));
    EXPECT_EQ(p.uPrioritizeAA, 0);
    EXPECT_EQ(p.uOfsXPer, 0.0);
    EXPECT_EQ(p.uOfsYPer, 0.0);
    EXPECT_TRUE(IsPlain(p.uOfsControl));
    EXPECT_EQ(p.wcAroundEnabled, 0);
    EXPECT_EQ(p.uWcAround, 70);
    EXPECT_EQ(p.uWcBrush, 30);
    EXPECT_EQ(p.uWcMix, 70);
    EXPECT_EQ(p.uWcWater, 70);
    EXPECT_EQ(p.uWcExt, 0);
    // The nine controls start in three different states. Opacity, size, gradient and tip index
    // react to pressure only, the offset control is plain, and these three together with the
    // texture effect control are falling.
    EXPECT_TRUE(IsFalling(p.uWcMixControl));
    EXPECT_TRUE(IsFalling(p.uWcWaterControl));
    EXPECT_TRUE(IsFalling(p.uWcExtControl));
    EXPECT_EQ(p.rollState[0], 0.0);
    EXPECT_EQ(p.rollState[1], 0.0);
    EXPECT_EQ(p.scatterEnabled, 0);
    EXPECT_EQ(p.uTimes, 10.0);
    EXPECT_EQ(p.uSizePer, 50.0);
    EXPECT_EQ(p.uRandomPer, 50.0);
    EXPECT_EQ(p.uSpread, 1.0);
    EXPECT_EQ(p.uPoint, 0);
    EXPECT_EQ(p.uPointDensityPer, 150.0);
    EXPECT_TRUE(p.uColorOfs.cs == 0 && p.uColorOfs.hue == 0 && p.uColorOfs.light == 0 &&
                p.uColorOfs.sat == 0);
    EXPECT_TRUE(p.uColorJitter.cs == 0 && p.uColorJitter.hue == 0 && p.uColorJitter.light == 0 &&
                p.uColorJitter.sat == 0 && p.uColorJitter.alpha == 0);
    EXPECT_EQ(p.pressureMul, 1.0);
    EXPECT_EQ(p.tipOrder, 0);
    EXPECT_EQ(p.tipIndexOrder, 0);
    EXPECT_EQ(p.uDrawCount, 0);
    EXPECT_TRUE(IsPressureOnly(p.uTipIndexControl));
    EXPECT_TRUE(p.tipIndexList.empty());
    EXPECT_EQ(p.textureSource, nullptr);
    EXPECT_EQ(p.textureScaled, nullptr);
    EXPECT_EQ(p.textureMask, nullptr);
    EXPECT_TRUE(p.textureFile.empty());
    ExpectTextureDefaults(p);
    EXPECT_EQ(p.scatterCarry[0], 0.0);
    EXPECT_EQ(p.scatterCarry[1], 0.0);
}

TEST(BrushParam, NewSet) {
    const CBrushParam p;
    EXPECT_EQ(p.uEnabled, 0);
    ExpectDefaultSet(p);
    // A new set has no lookup tables. They appear when the brush prepares them, and then hold
    // 65536 entries, as SetDefaultKeepsBuiltTables shows.
    EXPECT_TRUE(p.gradTable32.table.empty());
    EXPECT_TRUE(p.gradTable64.table.empty());
    EXPECT_EQ(p.gradTable32.level, 255);
    EXPECT_EQ(p.gradTable64.level, 65535);
    for (int k = 0; k < CBrushParam::kControlCount; ++k)
        for (int i = 0; i < kControlInputCount; ++i)
            EXPECT_TRUE(p.GetControl(k)->tables[i].empty());
}

TEST(BrushParam, NewTip) {
    const CBrushTip t;
    ExpectDefaultTip(t);
    // The default path text is present from the start, but nothing has parsed it yet, so the
    // outline has no segments until ParsePath succeeds.
    EXPECT_EQ(t.path.parsed, 0);
    EXPECT_EQ(t.path.uPathRule, 0);
    EXPECT_EQ(t.GetPathSource(), "M 0 0 L 10 5 L 0 10 L 3 5 Z");
    EXPECT_EQ(t.path.outline.GetSegmentCount(), 0);
    EXPECT_EQ(t.colorJitter.hue, 0);
    EXPECT_EQ(t.GetFile(), L"");
    EXPECT_TRUE(t.GetStrokeColorMode());
    EXPECT_TRUE(t.IsColorFore());
    EXPECT_TRUE(t.IsRotAlong());
}

// The path is parsed first so that text, parsed flag and outline all have something to lose.
// SetDefault must restore the other changed fields and leave these three and the jitter as they
// were.
TEST(BrushParam, TipSetDefaultKeepsPathAndJitter) {
    CBrushTip t;
    ASSERT_TRUE(t.ParsePath("M 0 0 L 4 0 L 4 4 Z"));
    t.colorJitter.hue = 30;
    t.uFile = L"a.png";
    t.uType = kTipBmp;
    t.uWeight = 3;
    t.uColorSpec = 1;
    t.SetDefault();
    ExpectDefaultTip(t);
    EXPECT_EQ(t.GetPathSource(), "M 0 0 L 4 0 L 4 4 Z");
    EXPECT_EQ(t.path.parsed, 1);
    EXPECT_GT(t.path.outline.GetSegmentCount(), 0);
    EXPECT_EQ(t.colorJitter.hue, 30);
}

TEST(BrushParam, SetDefaultLeavesOneTipAndTheEnabledFlag) {
    // The fixed seed makes the scrambled brush the same on each run.
    std::mt19937 rng(11);
    CBrushInfo b;
    test::RandomizeBrush(b, rng);
    for (uint8_t enabled : {0, 1}) {
        // Works on a copy, so the pass for enabled = 1 starts from the same random values as the
        // pass for 0.
        CBrushParam p = b.GetParam(0);
        p.uEnabled = enabled;
        p.tips.resize(5);
        // Marks the first tip. Finding 40 again after the reset shows that the surviving tip is
        // the old first one, reset in place, and that the other four were dropped.
        p.tips[0].colorJitter.light = 40;
        p.uSizeControl.inputs[kControlAzimuth] = 1;
        CBrushTipCache cache;
        // Attached so that the null check on tipCache in ExpectDefaultSet proves that SetDefault
        // detaches the cache.
        p.SetTipCache(&cache);
        p.SetDefault();
        EXPECT_EQ(p.uEnabled, enabled);
        ASSERT_EQ(p.GetTipCount(), 1);
        EXPECT_EQ(p.tips[0].colorJitter.light, 40);
        // Only the pressure flag is set by the defaults; other flags stay.
        EXPECT_EQ(p.uSizeControl.inputs[kControlPressure], 1);
        EXPECT_EQ(p.uSizeControl.inputs[kControlAzimuth], 1);
        p.uSizeControl.inputs[kControlAzimuth] = 0;
        // Indexes 0, 1, 2 and 7 are the opacity, size, gradient and tip index controls. SetDefault
        // leaves their curves and other flags alone, so the random leftovers are cleared by hand
        // before IsPressureOnly can hold. The other five controls get no such help and must come
        // out of SetDefault already right.
        for (int k : {0, 1, 2, 7}) {
            CBrushControl& c = *p.GetControl(k);
            for (int i = 0; i < kControlInputCount; ++i) c.curves[i].Reset();
            c.inputs[kControlSpeed] = c.inputs[kControlAltitude] = c.inputs[kControlAzimuth] = 0;
        }
        ExpectDefaultSet(p);
    }
    // From no tips at all the set grows its one tip.
    CBrushParam empty;
    empty.tips.clear();
    empty.SetDefault();
    ASSERT_EQ(empty.GetTipCount(), 1);
    ExpectDefaultTip(empty.GetTip(0));
}

TEST(BrushParam, SetDefaultKeepsBuiltTables) {
    CBrushInfo b;
    b.PrepareTables(0xFF000000u, 0xFFFFFFFFu);
    // A reference, not a copy: SetDefault acts on the very set whose tables were just prepared. It
    // does not release them, so PrepareTables has to run again before they match the new settings.
    CBrushParam& p = b.GetParam(0);
    p.SetDefault();
    EXPECT_EQ(p.uSizeControl.tables[0].size(), 65536u);
    EXPECT_EQ(p.gradTable32.table.size(), 65536u);
}

TEST(BrushParam, ResetTexture) {
    CImage8 images[3];
    CBrushParam p;
    p.SetTextureFile(L"paper.png");
    // The set holds plain pointers to these locals; a reset can drop the pointers but the images
    // stay with the test.
    p.textureSource = &images[0];
    p.textureScaled = &images[1];
    p.textureMask = &images[2];
    // Moves each setting that ExpectTextureDefaults checks away from its default, so a field the
    // reset forgot would show. Resetting curve 1 makes it the identity, which IsFalling rejects.
    const auto scramble = [](CBrushParam& q) {
        q.SetTextureEnabled(false);
        q.uTarget = 1;
        q.SetTextureOp(2);
        q.SetTextureEffect(0.9);
        q.uEffectControl.inputs[0] = 1;
        q.uEffectControl.curves[1].Reset();
        q.uInvert = 1;
        q.uInvertErasing = 1;
        q.textureSizeMul = 3.0;
        q.uBrightness = 20;
        q.uContrast = -20;
        q.SetTextureRandom(true);
    };
    scramble(p);
    p.ResetTexture(false);
    EXPECT_EQ(p.GetTextureFile(), L"paper.png");
    EXPECT_EQ(p.textureSource, &images[0]);
    EXPECT_EQ(p.textureScaled, &images[1]);
    EXPECT_EQ(p.textureMask, &images[2]);
    ExpectTextureDefaults(p);

    // The first reset restored the defaults, so the settings are scrambled again; otherwise the
    // second call would have nothing to restore.
    scramble(p);
    p.ResetTexture(true);
    EXPECT_TRUE(p.GetTextureFile().empty());
    EXPECT_EQ(p.textureSource, nullptr);
    EXPECT_EQ(p.textureScaled, nullptr);
    EXPECT_EQ(p.textureMask, nullptr);
    ExpectTextureDefaults(p);
}

TEST(BrushParam, ResetControlsAndFlags) {
    CBrushControl c;
    for (int i = 0; i < kControlInputCount; ++i) {
        c.inputs[i] = 1;
        c.curves[i].SetPoints({{0, 0.3}, {0.5, 0.6}, {1, 0.9}});
    }
    c.BuildTables();
    // ResetControls clears the flags and makes the curves falling, but keeps the built tables.
    CBrushParam::ResetControls(c);
    EXPECT_TRUE(IsFalling(c));
    EXPECT_EQ(c.tables[0].size(), 65536u);  // tables wait for the next preparation
    for (int i = 0; i < kControlInputCount; ++i) c.inputs[i] = 1;
    // The falling curves from the previous call are still in place here, so passing IsPlain means
    // this call clears the flags and also returns the curves to the identity.
    CBrushParam::ResetControlFlags(c);
    EXPECT_TRUE(IsPlain(c));
}

TEST(BrushParam, GetControlFollowsTheFieldOrder) {
    CBrushParam p;
    const CBrushParam& cp = p;
    // Must list one entry for each index below kControlCount, in index order, since the loop reads
    // it up to that count. SetDefaultLeavesOneTipAndTheEnabledFlag relies on the same numbering.
    const CBrushControl* expected[] = {&p.uOpacityControl, &p.uSizeControl,     &p.uGradControl,
                                       &p.uOfsControl,     &p.uWcMixControl,    &p.uWcWaterControl,
                                       &p.uWcExtControl,   &p.uTipIndexControl, &p.uEffectControl};
    for (int k = 0; k < CBrushParam::kControlCount; ++k) {
        EXPECT_EQ(p.GetControl(k), expected[k]) << k;
        EXPECT_EQ(cp.GetControl(k), expected[k]) << k;
    }
    // 9 is the first index past the end. Out of range gives null in both the const and the
    // non-const version.
    for (int k : {-1, 9, 1000}) {
        EXPECT_EQ(p.GetControl(k), nullptr);
        EXPECT_EQ(cp.GetControl(k), nullptr);
    }
}

TEST(BrushParam, Tips) {
    CBrushParam p;
    // Makes the first tip differ from the defaults, so the check on the added tip shows that it is
    // not a copy of its neighbour.
    p.GetTip(0).uWeight = 3;
    // The reference points into the tips vector, so it holds only until the list grows again.
    CBrushTip& added = p.AddTip();
    EXPECT_EQ(&added, &p.tips.back());
    ExpectDefaultTip(added);
    EXPECT_EQ(p.GetTipCount(), 2);

    CBrushParam q;
    EXPECT_EQ(&q.EnsureTips(0), &q.tips[0]);
    EXPECT_EQ(q.GetTipCount(), 1);
    // Grows the list just far enough for the index: index 3 needs four tips. A smaller index
    // later, such as 1, returns the existing tip and does not shrink the list.
    CBrushTip& fourth = q.EnsureTips(3);
    EXPECT_EQ(q.GetTipCount(), 4);
    EXPECT_EQ(&fourth, &q.tips[3]);
    ExpectDefaultTip(fourth);
    EXPECT_EQ(&q.EnsureTips(1), &q.tips[1]);
    EXPECT_EQ(q.GetTipCount(), 4);
    // A negative index names the first tip instead of memory before the list.
    q.tips.clear();
    EXPECT_EQ(&q.EnsureTips(-5), &q.tips[0]);
    EXPECT_EQ(q.GetTipCount(), 1);
}

// Needs exactly one tip and that tip must be kTipBmp: two bitmap tips fail, and so does an empty
// list.
TEST(BrushParam, SingleBmpTip) {
    CBrushParam p;
    EXPECT_FALSE(p.IsSingleBmpTip());
    p.GetTip(0).uType = kTipBmp;
    EXPECT_TRUE(p.IsSingleBmpTip());
    p.AddTip().uType = kTipBmp;
    EXPECT_FALSE(p.IsSingleBmpTip());
    p.tips.clear();
    EXPECT_FALSE(p.IsSingleBmpTip());
}

TEST(BrushParam, SetIntervalClamps) {
    // Finite input is clamped to 0.01..10, so 25 becomes 10 and -1 becomes 0.01. NaN and both
    // infinities are not clamped but ignored, which leaves the 0.7 set beforehand.
    const double cases[][2] = {{0.001, 0.01}, {25, 10},     {0.01, 0.01},    {10, 10},
                               {0.5, 0.5},    {-1, 0.01},   {0, 0.01},       {kNaN, 0.7},
                               {kInf, 0.7},   {-kInf, 0.7}, {0.00999, 0.01}, {10.0001, 10}};
    for (const auto& c : cases) {
        CBrushParam p;
        // 0.7 is neither a limit nor the default 0.1, so an ignored call can be told from a clamp
        // or a reset.
        p.uInterval = 0.7;
        p.SetInterval(c[0]);
        EXPECT_EQ(p.uInterval, c[1]) << c[0];
    }
}

TEST(BrushParam, ControlInputStoresFiniteValues) {
    CBrushParam p;
    p.SetControlInput(0.4, 0.6);
    EXPECT_EQ(p.controlPressure, 0.4);
    EXPECT_EQ(p.controlSpeed, 0.6);
    // Neither bad value may replace what is stored, so the last finite pressure and speed stay in
    // force.
    p.SetControlInput(kNaN, kInf);
    EXPECT_EQ(p.controlPressure, 0.4);
    EXPECT_EQ(p.controlSpeed, 0.6);
}

// Setting 1 forces the mode on and 2 forces it off, whatever the default. Other values, including
// 3 and -1, follow the default passed in.
TEST(BrushParam, AAMode) {
    const struct {
        int32_t aa;
        bool defaultOn;
        bool result;
    } cases[] = {{2, true, false}, {2, false, false}, {1, false, true}, {1, true, true},
                 {0, true, true},  {0, false, false}, {3, true, true},  {-1, false, false}};
    for (const auto& c : cases) {
        CBrushParam p;
        p.uAA = c.aa;
        EXPECT_EQ(p.GetAAMode(c.defaultOn), c.result) << c.aa << c.defaultOn;
    }
}

// The direction matters when a bitmap or path tip rotates along the stroke, or when the draw mode
// is the roller. A circle tip does not count even though its rotation type is kRotAlong.
TEST(BrushParam, StrokeDirection) {
    CBrushParam p;
    EXPECT_FALSE(p.UsesStrokeDirection());  // one circle tip rotating along the stroke
    p.AddTip().uType = kTipBmp;
    EXPECT_TRUE(p.UsesStrokeDirection());
    p.tips.back().uRotType = kRotAzimuth;
    EXPECT_FALSE(p.UsesStrokeDirection());
    p.tips.back().uType = kTipPath;
    p.tips.back().uRotType = kRotAlong;
    EXPECT_TRUE(p.UsesStrokeDirection());
    // Drops the path tip and leaves the lone circle, so the roller mode alone has to give the true
    // result.
    p.tips.resize(1);
    p.uDraw = kDrawRoller;
    EXPECT_TRUE(p.UsesStrokeDirection());
    // With draw mode 2 the answer is false although the only tip is now a bitmap still set to
    // kRotAlong.
    p.uDraw = 2;
    p.tips[0].uType = kTipBmp;
    EXPECT_FALSE(p.UsesStrokeDirection());
}

TEST(BrushParam, CopiedSetSharesCacheAndImagesButOwnsTheRest) {
    CBrushTipCache cache;
    CImage8 images[3];
    CBrushInfo b = test::MakeRandomBrush(21);
    CBrushParam& source = b.GetParam(1);
    source.SetTipCache(&cache);
    source.SetImages(&images[0], &images[1], &images[2]);
    // Builds the tables so that there is storage to compare; two empty vectors could both return a
    // null data pointer and the last check would say nothing.
    source.uSizeControl.BuildTables();
    CBrushParam copy = source;
    test::ExpectSameParam(copy, source);
    EXPECT_EQ(copy.tipCache, &cache);
    EXPECT_EQ(copy.textureSource, &images[0]);
    EXPECT_EQ(copy.textureMask, &images[2]);
    // Equal contents at different addresses: the vectors are duplicated, while cache and images
    // are shared through their pointers and must outlive both sets.
    EXPECT_NE(copy.tips.data(), source.tips.data());
    EXPECT_NE(copy.uSizeControl.tables[0].data(), source.uSizeControl.tables[0].data());
}

}  // namespace brush_param_test
}  // namespace neet
