/*
 * Checks the settings block TBrushPP and what CStrokeInput::ApplyPressurePost does with it to the
 * pressures of a stroke. The settings tests cover defaults, resets, clamping and the curve names.
 * The stroke tests build points along x, hand over a block and compare the pressures rewritten in
 * place. The expected values show four effects: a multiplier chosen by the mean pressure, a fade
 * envelope along the stroke, an ink pool added at either end, and a division by the peak when it
 * passes 1. The random generator is shared state, so the test that draws from it seeds it before
 * each run.
 */
#include "brush/model/brush_pp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/numeric/math_util.h"
#include "base/numeric/random.h"
#include "brush/model/stroke_input.h"

namespace brush_pp_test {

using namespace neet;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// n points one pixel apart along x, all with one pressure; no smoothing.
CStrokeInput EvenStroke(int n, double pressure) {
    // Neighbouring points are 1 apart, so n points give a length of n - 1 and index i lies at
    // distance i. The strokes of 65 points are 64 long, which keeps the expected fractions exact
    // in binary.
    CStrokeInput in;
    for (int i = 0; i < n; ++i) {
        TStrokePoint p;
        p.Set(i, 0, pressure);
        in.AddPoint(p);
    }
    return in;
}

std::vector<double> Pressures(const CStrokeInput& in) {
    std::vector<double> v;
    for (const TStrokePoint& p : in.points) v.push_back(p.pen.pressure);
    return v;
}

// Post-processing with only what a test names switched on.
TBrushPP Plain() {
    // A new block holds fade lengths of 0.5, so they must be zeroed here or each test would also
    // see a fade. The multipliers of 1 and the empty ink pools can stay as constructed.
    TBrushPP pp;
    pp.enabled = 1;
    pp.ppFadeInLen = 0;
    pp.ppFadeOutLen = 0;
    return pp;
}

// --- settings ------------------------------------------------------------------------------

TEST(BrushPPTest, NewBlockHasTheDefaults) {
    const TBrushPP pp;
    EXPECT_EQ(pp.enabled, 0);
    EXPECT_EQ(pp.ppStylusMul, 1.0);
    EXPECT_EQ(pp.ppFingerMul, 1.0);
    EXPECT_EQ(pp.ppFadeInLen, 0.5);
    EXPECT_EQ(pp.ppFadeOutLen, 0.5);
    EXPECT_EQ(pp.ppFadeFunc, 1);
    EXPECT_EQ(pp.ppInkPoolInLen, 0.0);
    EXPECT_EQ(pp.ppInkPoolOutAdd, 0.0);
    EXPECT_EQ(pp.ppInkFunc, 1);
}

// Each field set here differs from its default, so a reset that forgets one of them is noticed by
// ExpectDefaultsBut.
TBrushPP Scrambled(uint8_t enabled) {
    TBrushPP pp;
    pp.enabled = enabled;
    pp.ppStylusMul = 2;
    pp.ppFingerMul = 3;
    pp.ppFadeInLen = 0.1;
    pp.ppFadeOutLen = 0.2;
    pp.ppFadeFunc = 0;
    pp.Set(0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0);
    return pp;
}

// The two resets differ only in the fade length they leave, so that and the untouched enabled flag
// are parameters. The comparison is exact because defaults are assigned, not calculated.
void ExpectDefaultsBut(const TBrushPP& pp, uint8_t enabled, double fadeLen) {
    EXPECT_EQ(pp.enabled, enabled);
    EXPECT_EQ(pp.ppStylusMul, 1.0);
    EXPECT_EQ(pp.ppFingerMul, 1.0);
    EXPECT_EQ(pp.ppFadeInLen, fadeLen);
    EXPECT_EQ(pp.ppFadeOutLen, fadeLen);
    EXPECT_EQ(pp.ppFadeFunc, 1);
    EXPECT_EQ(pp.ppInkPoolInLen, 0.0);
    EXPECT_EQ(pp.ppInkPoolInAdd, 0.0);
    EXPECT_EQ(pp.ppInkPoolInRandom, 0.0);
    EXPECT_EQ(pp.ppInkPoolOutLen, 0.0);
    EXPECT_EQ(pp.ppInkPoolOutAdd, 0.0);
    EXPECT_EQ(pp.ppInkPoolOutRandom, 0.0);
    EXPECT_EQ(pp.ppInkFunc, 1);
}

TEST(BrushPPTest, ResetKeepsEnabledAndRestoresTheRest) {
    for (uint8_t enabled : {0, 1}) {
        TBrushPP pp = Scrambled(enabled);
        pp.Reset();
        ExpectDefaultsBut(pp, enabled, 0.5);
        // The block is scrambled again, since ResetNoFade would otherwise start from values that
        // Reset had already restored.
        pp = Scrambled(enabled);
        pp.ResetNoFade();
        ExpectDefaultsBut(pp, enabled, 0.0);
    }
}

TEST(BrushPPTest, SetStoresTheInkPool) {
    TBrushPP pp;
    pp.Set(0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0);
    EXPECT_EQ(pp.ppInkPoolInLen, 0.3);
    EXPECT_EQ(pp.ppInkPoolInAdd, 0.4);
    EXPECT_EQ(pp.ppInkPoolInRandom, 0.5);
    EXPECT_EQ(pp.ppInkPoolOutLen, 0.6);
    EXPECT_EQ(pp.ppInkPoolOutAdd, 0.7);
    EXPECT_EQ(pp.ppInkPoolOutRandom, 0.8);
    EXPECT_EQ(pp.ppInkFunc, 0);
    // Values that are not finite are ignored one by one.
    pp.Set(kNaN, 0.1, kInf, -kInf, 0.2, kNaN, 1);
    // Arguments one, three, four and six of the second call are not finite, so 0.3, 0.5, 0.6 and
    // 0.8 survive from the first call, while 0.1, 0.2 and the curve are stored.
    EXPECT_EQ(pp.ppInkPoolInLen, 0.3);
    EXPECT_EQ(pp.ppInkPoolInAdd, 0.1);
    EXPECT_EQ(pp.ppInkPoolInRandom, 0.5);
    EXPECT_EQ(pp.ppInkPoolOutLen, 0.6);
    EXPECT_EQ(pp.ppInkPoolOutAdd, 0.2);
    EXPECT_EQ(pp.ppInkPoolOutRandom, 0.8);
    EXPECT_EQ(pp.ppInkFunc, 1);
}

// Each length is first held to 0..1, and then both are divided by their sum if it exceeds 1, so
// the two fades never overlap. For 0.8 and 0.6 the sum is 1.4; for two infinities both become 1
// and then 0.5.
TEST(BrushPPTest, SetFadeLengthsHoldsAndScales) {
    struct Case {
        double in, out;
        int32_t curve;
        double wantIn, wantOut;
    } cases[] = {
        {0.8, 0.6, 0, 0.8 / 1.4, 0.6 / 1.4},
        {-1, 2, 1, 0, 1},
        {0.5, 0.5, 1, 0.5, 0.5},  // a sum of exactly 1 is kept
        {0.25, 0.125, 0, 0.25, 0.125},
        {kInf, -kInf, 0, 1, 0},
        {kInf, kInf, 0, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        TBrushPP pp;
        pp.SetFadeLengths(c.in, c.out, c.curve);
        EXPECT_DOUBLE_EQ(pp.ppFadeInLen, c.wantIn) << c.in << " " << c.out;
        EXPECT_DOUBLE_EQ(pp.ppFadeOutLen, c.wantOut) << c.in << " " << c.out;
        EXPECT_EQ(pp.ppFadeFunc, c.curve);
    }
    // The first case again, against written-out decimals instead of a division like the one being
    // tested.
    TBrushPP pp;
    pp.SetFadeLengths(0.8, 0.6, 0);
    EXPECT_NEAR(pp.ppFadeInLen, 0.571428, 1e-6);
    EXPECT_NEAR(pp.ppFadeOutLen, 0.428571, 1e-6);
}

TEST(BrushPPTest, SetFadeLengthsKeepsAStoredLengthForANaN) {
    TBrushPP pp;
    pp.SetFadeLengths(0.25, 0.25, 0);
    // The NaN leaves the stored 0.25 in place, but that value still takes part in the scaling:
    // 0.25 + 0.9 = 1.15, so both lengths are divided by 1.15.
    pp.SetFadeLengths(kNaN, 0.9, 1);
    EXPECT_DOUBLE_EQ(pp.ppFadeInLen, 0.25 / 1.15);
    EXPECT_DOUBLE_EQ(pp.ppFadeOutLen, 0.9 / 1.15);
    EXPECT_TRUE(std::isfinite(pp.ppFadeInLen));
}

// Numbers without a curve of their own read as "linear", and so does text that is not an exact
// match. Case and surrounding spaces count, and a name of the other family is not accepted.
TEST(BrushPPTest, CurveNamesAndExactParsing) {
    EXPECT_EQ(FadeFuncName(1), "smooth");
    EXPECT_EQ(FadeFuncName(0), "linear");
    EXPECT_EQ(FadeFuncName(2), "linear");
    EXPECT_EQ(FadeFuncName(-1), "linear");
    EXPECT_EQ(InkFuncName(1), "drop");
    EXPECT_EQ(InkFuncName(0), "linear");
    EXPECT_EQ(InkFuncName(7), "linear");

    struct Case {
        const char* text;
        int32_t fade, ink;
    } cases[] = {
        {"smooth", 1, 0},  {"drop", 0, 1},  {"Smooth", 0, 0}, {"smootH", 0, 0}, {"Drop", 0, 0},
        {"smooth ", 0, 0}, {" drop", 0, 0}, {"linear", 0, 0}, {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseFadeFunc(c.text), c.fade) << c.text;
        EXPECT_EQ(ParseInkFunc(c.text), c.ink) << c.text;
    }
    // The string has eight characters with a zero byte after "smooth". A comparison that stopped
    // at the zero byte would wrongly return 1.
    EXPECT_EQ(ParseFadeFunc(std::string("smooth\0x", 8)), 0);
    for (int32_t k : {0, 1}) {
        EXPECT_EQ(ParseFadeFunc(FadeFuncName(k)), k);
        EXPECT_EQ(ParseInkFunc(InkFuncName(k)), k);
    }
}

// --- post-processing -----------------------------------------------------------------------

TEST(PressurePostTest, LinearFadeOverSixtyFivePoints) {
    // The fade at index i uses the distance up to the point before it, a = (i - 1) / 64, which is
    // why the first two points are both 0. Index 2 gives (1/64) / 0.5 = 1/32, index 33 reaches a =
    // 0.5 and full pressure, and index 64 has (1 - 63/64) / 0.5 = 1/32 left.
    CStrokeInput in = EvenStroke(65, 0.5);
    TBrushPP pp = Plain();
    pp.ppStylusMul = 1.6;
    pp.SetFadeLengths(0.5, 0.5, 0);
    in.ApplyPressurePost(pp);
    const std::vector<double> p = Pressures(in);
    // The mean pressure of 0.5 selects the stylus multiplier, so the full pressure is 0.5 * 1.6 =
    // 0.8.
    const double m = 0.8;
    EXPECT_EQ(p[0], 0.0);
    EXPECT_EQ(p[1], 0.0);
    EXPECT_DOUBLE_EQ(p[2], m / 32);
    EXPECT_DOUBLE_EQ(p[32], m * 31 / 32);
    EXPECT_DOUBLE_EQ(p[33], m);
    EXPECT_DOUBLE_EQ(p[34], m * 31 / 32);
    EXPECT_DOUBLE_EQ(p[64], m / 32);
}

TEST(PressurePostTest, SmoothFadeTakesTheSineOfTheEnvelope) {
    CStrokeInput in = EvenStroke(65, 1.0);
    TBrushPP pp = Plain();
    pp.SetFadeLengths(0.5, 0.5, 1);
    in.ApplyPressurePost(pp);
    const std::vector<double> p = Pressures(in);
    EXPECT_EQ(p[0], 0.0);
    EXPECT_DOUBLE_EQ(p[17], std::sin(0.5 * kPi / 2));  // a = 0.25, e = 0.5
    EXPECT_DOUBLE_EQ(p[33], 1.0);
    // The last point has a = 63/64 and an envelope of 1/32, and sin(1/32 * pi / 2) is sin(pi /
    // 64).
    EXPECT_DOUBLE_EQ(p[64], std::sin(kPi / 64));
}

TEST(PressurePostTest, FadeOutWinsWhereBothApply) {
    CStrokeInput in = EvenStroke(65, 1.0);
    TBrushPP pp = Plain();
    // The lengths are written directly because SetFadeLengths would scale a sum of 1.25 down to 1
    // and remove the overlap this test needs.
    pp.ppFadeInLen = 1.0;
    pp.ppFadeOutLen = 0.25;
    pp.ppFadeFunc = 0;
    in.ApplyPressurePost(pp);
    const std::vector<double> p = Pressures(in);
    // Here a = 32/64 = 0.5, before the fade-out begins at 1 - 0.25 = 0.75.
    EXPECT_DOUBLE_EQ(p[33], 0.5);  // fade-in only
    // a = 56/64 = 0.875: fade-in gives 0.875, fade-out 0.5.
    EXPECT_DOUBLE_EQ(p[57], 0.5);
}

TEST(PressurePostTest, FadeNeedsFivePoints) {
    // Four points get the multiplier but no fade, 0.5 * 1.5 = 0.75 throughout. With five points
    // the length is 4, and index 3 has a = 2/4, the end of the fade-in.
    for (int n : {4, 5}) {
        CStrokeInput in = EvenStroke(n, 0.5);
        TBrushPP pp = Plain();
        pp.ppStylusMul = 1.5;
        pp.SetFadeLengths(0.5, 0.5, 0);
        in.ApplyPressurePost(pp);
        const std::vector<double> p = Pressures(in);
        if (n == 4) {
            for (double v : p) EXPECT_DOUBLE_EQ(v, 0.75);
        } else {
            EXPECT_EQ(p[0], 0.0);
            EXPECT_EQ(p[1], 0.0);
            EXPECT_DOUBLE_EQ(p[2], 0.75 * 0.5);  // a = 1/4 of an in-length of 1/2
            EXPECT_DOUBLE_EQ(p[3], 0.75);
        }
    }
}

// The mean over the stroke picks the multiplier: 0.75 and above takes ppFingerMul, below it
// ppStylusMul. The pair 0.5 and 1.0 shows that the mean decides for the whole stroke and not each
// point for itself.
TEST(PressurePostTest, MeanOfExactlyThreeQuartersCountsAsFinger) {
    struct Case {
        std::vector<double> in;
        double mul;
    } cases[] = {
        {{0.75, 0.75, 0.75}, 0.5},  {{0.5, 1.0}, 0.5},       {{1.0, 1.0, 1.0}, 0.5},
        {{0.74, 0.74, 0.74}, 0.25}, {{0.5, 0.5, 0.5}, 0.25},
    };
    for (const Case& c : cases) {
        CStrokeInput in;
        for (size_t i = 0; i < c.in.size(); ++i) {
            TStrokePoint p;
            p.Set(double(i), 0, c.in[i]);
            in.AddPoint(p);
        }
        TBrushPP pp = Plain();
        pp.ppFingerMul = 0.5;
        pp.ppStylusMul = 0.25;
        in.ApplyPressurePost(pp);
        for (size_t i = 0; i < c.in.size(); ++i)
            EXPECT_DOUBLE_EQ(in.points[i].pen.pressure, c.in[i] * c.mul) << c.in[0];
    }
}

// The mean of 2.5 / 3 selects the multiplier 2, giving 2, 1, 2. Dividing by the peak of 2 restores
// 1, 0.5, 1, whereas clamping would raise the middle point to 1.
TEST(PressurePostTest, MultiplierAboveOneIsNormalisedNotClamped) {
    CStrokeInput in;
    const double raw[] = {1.0, 0.5, 1.0};
    for (int i = 0; i < 3; ++i) {
        TStrokePoint p;
        p.Set(i, 0, raw[i]);
        in.AddPoint(p);
    }
    TBrushPP pp = Plain();
    pp.ppFingerMul = 2.0;
    in.ApplyPressurePost(pp);
    EXPECT_DOUBLE_EQ(in.points[0].pen.pressure, 1.0);
    EXPECT_DOUBLE_EQ(in.points[1].pen.pressure, 0.5);
}

TEST(PressurePostTest, InkPoolAtTheStartIsNormalisedFromOneAndAHalf) {
    for (int32_t curve : {0, 1}) {
        CStrokeInput in = EvenStroke(65, 1.0);
        TBrushPP pp = Plain();
        // The pool covers 0.25 * 64 = 16 pixels and adds 0.5 at its start, so the peak is 1.5 and
        // the whole stroke is divided by it. Unlike the fade, the pool takes the distance of the
        // point itself.
        pp.Set(0.25, 0.5, 0.0, 0.0, 0.0, 0.0, curve);
        in.ApplyPressurePost(pp);
        const std::vector<double> p = Pressures(in);
        EXPECT_DOUBLE_EQ(p[0], 1.0);
        // The pool ends at 16 pixels: that point already lies outside.
        EXPECT_DOUBLE_EQ(p[16], 1.0 / 1.5);
        EXPECT_DOUBLE_EQ(p[40], 1.0 / 1.5);
        EXPECT_NEAR(p[64], 0.667, 1e-3);
        // Index 4 is a quarter into the pool. Curve 1 bends that to (3 - 0.5) * 0.0625 = 0.15625,
        // curve 0 keeps 0.25, and the rest up to 1 scales the added pressure.
        const double a = curve == 1 ? (3 - 2 * 0.25) * 0.25 * 0.25 : 0.25;
        EXPECT_DOUBLE_EQ(p[4], (1.0 + (1 - a) * 0.5) / 1.5);
        EXPECT_DOUBLE_EQ(p[8], 1.25 / 1.5);  // both curves give a half at the middle
    }
}

TEST(PressurePostTest, InkPoolAtTheEndStartsAfterItsThreshold) {
    CStrokeInput in = EvenStroke(65, 0.5);
    TBrushPP pp = Plain();
    // The end pool is 16 pixels long, so it starts beyond distance 48. Index 49 has 15 of the 16
    // pixels left and gets 1/16 of the added 0.5; the last point gets it in full and reaches
    // exactly 1, so nothing is normalised.
    pp.Set(0.0, 0.0, 0.0, 0.25, 0.5, 0.0, 0);
    in.ApplyPressurePost(pp);
    const std::vector<double> p = Pressures(in);
    EXPECT_DOUBLE_EQ(p[48], 0.5);  // s = L - outPx exactly: outside
    EXPECT_DOUBLE_EQ(p[49], 0.5 + (1 - 15.0 / 16) * 0.5);
    EXPECT_DOUBLE_EQ(p[64], 1.0);
}

TEST(PressurePostTest, InkPoolDrawsTwoRandomsInOrder) {
    // The expected draws are taken first, and the same seed is then set again so that
    // ApplyPressurePost meets the same sequence. The following Rand() matching next proves that
    // neither more nor fewer numbers were used.
    SRand(77);
    const double r1 = Random01();
    const double r2 = Random01();
    const int next = Rand();

    CStrokeInput in = EvenStroke(65, 0.25);
    TBrushPP pp = Plain();
    pp.Set(0.25, 0.1, 0.2, 0.25, 0.05, 0.1, 0);
    SRand(77);
    in.ApplyPressurePost(pp);
    EXPECT_EQ(Rand(), next);
    // The first draw belongs to the start and the second to the end. With draws up to 1 the peak
    // stays at or below 0.25 + 0.3, so no normalisation disturbs the sums.
    const double start = 0.1 + r1 * 0.2;
    const double end = 0.05 + r2 * 0.1;
    EXPECT_DOUBLE_EQ(in.points[0].pen.pressure, 0.25 + start);
    EXPECT_DOUBLE_EQ(in.points[64].pen.pressure, 0.25 + end);
    EXPECT_DOUBLE_EQ(in.points[32].pen.pressure, 0.25);

    // Without an ink pool no number is drawn.
    CStrokeInput plain = EvenStroke(65, 0.25);
    SRand(77);
    plain.ApplyPressurePost(Plain());
    EXPECT_EQ(Random01(), r1);
}

TEST(PressurePostTest, StrokeWithoutLengthKeepsItsPressures) {
    // The points share one position, so the length is 0 and there is no fraction along the stroke
    // to work with. The multipliers are skipped too: the mean of about 0.42 would otherwise double
    // the pressures.
    CStrokeInput in;
    const double raw[] = {0.1, 0.9, 0.4, 0.6, 0.2, 0.3};
    for (double v : raw) {
        TStrokePoint p;
        p.Set(5, 5, v);
        in.AddPoint(p);
    }
    TBrushPP pp = Scrambled(1);
    pp.ppFadeInLen = 0.5;
    pp.ppFadeOutLen = 0.5;
    const std::vector<double> before = Pressures(in);
    in.ApplyPressurePost(pp);
    EXPECT_EQ(Pressures(in), before);

    CStrokeInput one = EvenStroke(1, 0.5);
    one.ApplyPressurePost(pp);
    EXPECT_EQ(one.points[0].pen.pressure, 0.5);
    CStrokeInput none;
    none.ApplyPressurePost(pp);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(PressurePostTest, NonFiniteSettingsOrLengthsDoNotPoisonTheStroke) {
    TBrushPP pp = Plain();
    pp.ppFingerMul = kNaN;
    pp.ppStylusMul = kInf;
    pp.ppFadeInLen = kNaN;
    pp.ppFadeOutLen = kInf;
    pp.ppInkPoolInLen = kNaN;
    pp.ppInkPoolOutLen = 0.25;
    pp.ppInkPoolOutAdd = kNaN;
    pp.ppInkPoolOutRandom = kInf;
    // A mean of 1.0 selects the NaN multiplier and 0.5 the infinite one, so both are seen to act
    // as 1. The exact comparison also shows that the fades and the pool add nothing.
    for (double pressure : {1.0, 0.5}) {
        CStrokeInput in = EvenStroke(65, pressure);
        in.ApplyPressurePost(pp);
        for (const TStrokePoint& p : in.points) {
            ASSERT_TRUE(std::isfinite(p.pen.pressure));
            EXPECT_EQ(p.pen.pressure, pressure);
        }
    }
    // Coordinates so far apart that the length overflows: left alone.
    CStrokeInput far;
    // One step spans 2e308, beyond the largest double, so the sum of the distances is infinite
    // although each coordinate is finite and accepted by AddPoint.
    for (double x : {-1e308, 1e308, -1e308, 1e308, -1e308}) {
        TStrokePoint p;
        p.Set(x, 0, 0.5);
        ASSERT_TRUE(far.AddPoint(p));
    }
    far.ApplyPressurePost(Plain());
    for (const TStrokePoint& p : far.points) EXPECT_EQ(p.pen.pressure, 0.5);
}

}  // namespace brush_pp_test
