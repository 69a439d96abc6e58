// Per-dab randomisation: the draw order and values of each kind's steps, tip choice by tip order,
// tip rotation, particle counts, hue jitter, the interpolated point pair, and broken input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "base/numeric/math_util.h"
#include "base/numeric/random.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "brush/model/tip_image.h"
#include "image/plain/image_ops.h"
#include "image/spans/paint_init.h"

namespace neet {
namespace random_test {

// Checks how a dab gets its size, tip, angle and offset by seeding the shared random generator,
// running the code, seeding it again and working out the expected values from the same draws. The
// test's own formulas must therefore draw in exactly the order of the code under test, and an if
// around a draw is part of what is checked. Many tests take one more draw on both sides, so that a
// surplus or absent draw shows up too. Weighted picks and the per-stroke turn come from a hash of
// the seed instead. The fixture tests share one setup of engine, brush and tip cache; the others
// build their own objects.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint32_t kSeed = 4242;

// Random01 with a random sign: the sign's draw first, + for odd.
double Signed01() {
    // The two draws stand in separate statements because C++ does not fix the order in which the
    // operands of one expression are evaluated. Swapping them would pair the sign and the
    // magnitude with the wrong draws.
    const int s = Rand();
    const double u = Random01();
    return (s & 1) ? u : -u;
}

// The draw that follows whatever the code under test drew: equal sequences end on equal draws.
int NextDraw() {
    return Rand();
}

// The step from (px, py) to (x, y) gives the stroke direction, so equal points mean no movement.
// The set, dab index and pen keep their defaults until a test assigns them.
TDabContext MovingDab(double x, double y, double px, double py, double r) {
    TDabContext dab;
    dab.x = x;
    dab.y = y;
    dab.previousX = px;
    dab.previousY = py;
    dab.radius = r;
    return dab;
}

// A cache holding `count` filled slots (slot 0 is always filled).
void FillCache(CBrushTipCache& cache, int count) {
    for (int slot = 1; slot < count; ++slot) {
        // The width grows with the slot, so no two of the added pictures have the same size.
        CImage32 picture(slot + 2, 3);
        Fill(picture, 0xFF000000u);
        // A failed ASSERT_TRUE leaves only this helper; the calling test runs on with fewer slots.
        ASSERT_TRUE(cache.LoadImage(picture, L"", slot, 0));
    }
}

class RandomizeDabTest : public ::testing::Test {
protected:
    CBrushEngine engine;
    CBrushInfo brush;
    CBrushTipCache cache;

    void SetUp() override {
        engine.startTime = 123456789;
        // The expected per-stroke turn in BitmapAngleAndPerStrokeTurn has this 0.3 written into
        // its formula, so the two must change together.
        engine.strokeRandom = 0.3;
    }
    void UseCache(int count) {
        FillCache(cache, count);
        brush.GetParam(0).SetTipCache(&cache);
    }
    // Fills the slots from 0 upwards and leaves those past the list as they were, so a short list
    // does not clear values set earlier.
    void Options(std::initializer_list<int> values) {
        int n = 0;
        for (int v : values) brush.options.values[n++] = v;
    }
};

// ---- ScaleRandom -------------------------------------------------------------------------------

TEST(ScaleRandom, NoRandomnessDrawsNothing) {
    SRand(kSeed);
    EXPECT_DOUBLE_EQ(ScaleRandom(10.0, 50, 0), 10.0);
    // Negative randomness counts as none: no change and no draw.
    EXPECT_DOUBLE_EQ(ScaleRandom(10.0, 50, -5), 10.0);
    // Taken before the reseed. If nothing was drawn above, this is the first draw of the seed and
    // equals the Rand() below.
    const int next = NextDraw();
    SRand(kSeed);
    EXPECT_EQ(next, Rand());
}

TEST(ScaleRandom, RandomnessDrawsOnce) {
    SRand(kSeed);
    const double s = ScaleRandom(10.0, 50, 40);
    const int next = NextDraw();
    SRand(kSeed);
    const double u = Random01();
    // The middle argument, 50, has no part in the result. Randomness only shrinks: with 40
    // percent, a draw of 0.5 gives 10 x (1 - 0.2) = 8, and the result stays between 6 and 10.
    EXPECT_DOUBLE_EQ(s, 10.0 * (1.0 - u * 0.4));
    EXPECT_EQ(next, Rand());
}

// ---- Plain kinds -------------------------------------------------------------------------------

TEST_F(RandomizeDabTest, PlainKindsOnlySetTheTipSize) {
    for (int kind : {kBrushPen, kBrushAir, kBrushErase, kBrushBlur, kBrushPattern, kBrushLiquify}) {
        brush.kind = kind;
        TDabContext dab = MovingDab(5.5, 6.5, 1.0, 2.0, 3.25);
        // A value other than zero, to show that these kinds leave the angle alone instead of
        // resetting it.
        dab.angle = 0.7;
        SRand(kSeed);
        brush.RandomizeDab(engine, dab);
        const int next = NextDraw();
        SRand(kSeed);
        EXPECT_EQ(next, Rand()) << kind;
        // The tip size is the diameter, 2 x 3.25.
        EXPECT_DOUBLE_EQ(dab.tipSize, 6.5);
        EXPECT_DOUBLE_EQ(dab.angle, 0.7);
        EXPECT_EQ(dab.tipIndex, 0);
        EXPECT_DOUBLE_EQ(dab.x, 5.5);
        EXPECT_DOUBLE_EQ(dab.y, 6.5);
    }
}

// ---- Scatter kinds -----------------------------------------------------------------------------

TEST_F(RandomizeDabTest, ScatterStepsInOrder) {
    struct Case {
        int kind;
        int along, angle, random, sizeRandom;
    };
    const Case cases[] = {
        {kBrushScatter, 1, 50, 100, 40},
        {kBrushScatterWc, 0, 75, 30, 0},
        {kBrushScatterMix, 2, 0, 0, 100},  // only exactly 1 turns along the stroke
    };
    UseCache(3);
    for (const Case& c : cases) {
        brush.kind = c.kind;
        // As the expectations below read them, slot 1 is the size in percent of the diameter, 2
        // its randomness, 3 the turn along the stroke, 4 the fixed angle with 50 as zero, and 5
        // the random turn.
        Options({60, 40, c.sizeRandom, c.along, c.angle, c.random});
        // The step is (3, -4), which gives the atan2(-4, 3) below.
        TDabContext dab = MovingDab(20.0, 10.0, 17.0, 14.0, 8.0);
        SRand(kSeed);
        brush.RandomizeDab(engine, dab);
        const int next = NextDraw();

        SRand(kSeed);
        // 16 x 40 percent = 6.4, before any random shrinking.
        double size = 2 * 8.0 * 40 / 100;
        // Without size randomness there is no draw at all. Drawing here regardless would shift
        // every later value of the second case.
        if (c.sizeRandom > 0) size *= 1.0 - Random01() * c.sizeRandom / 100.0;
        const double d = std::atan2(-4.0, 3.0);
        // The angle setting runs 50 steps to a half turn and counts downwards: 50 adds nothing, 75
        // gives -pi/2 and 0 gives +pi.
        const double base = (c.along == 1 ? -d : 0.0) - (c.angle - 50) / 50.0 * kPi;
        // The sign and magnitude are drawn even when the random turn is 0 percent, as in the last
        // case, so the tip draw keeps its place in the sequence.
        const double angle = base + Signed01() * c.random / 100.0 * kPi;
        const int tip = Rand() % 3;
        // The distance comes before the direction. It is even along the radius, not over the area,
        // so the dabs gather towards the centre.
        const double distance = Random01() * 8.0;
        const double direction = Random01() * 2 * kPi;
        EXPECT_DOUBLE_EQ(dab.tipSize, size) << c.kind;
        EXPECT_DOUBLE_EQ(dab.angle, angle) << c.kind;
        EXPECT_EQ(dab.tipIndex, tip) << c.kind;
        EXPECT_DOUBLE_EQ(dab.x, 20.0 + distance * std::cos(direction)) << c.kind;
        EXPECT_DOUBLE_EQ(dab.y, 10.0 + distance * std::sin(direction)) << c.kind;
        EXPECT_EQ(next, Rand()) << c.kind;
    }
}

TEST_F(RandomizeDabTest, ScatterSizeWithoutRandomnessIsExact) {
    brush.kind = kBrushScatter;
    Options({60, 37, 0, 0, 50, 0});
    // Several seeds show that the size, 10 x 37 percent = 3.7, does not depend on the generator.
    for (uint32_t seed : {1u, 2u, 99u}) {
        SRand(seed);
        TDabContext dab = MovingDab(0.0, 0.0, 0.0, 0.0, 5.0);
        brush.RandomizeDab(engine, dab);
        EXPECT_DOUBLE_EQ(dab.tipSize, 2 * 5.0 * 37 / 100);
        EXPECT_DOUBLE_EQ(dab.angle, 0.0);  // angle 50 and no random turn
    }
}

TEST_F(RandomizeDabTest, ScatterOffsetStaysWithinTheRadius) {
    brush.kind = kBrushScatter;
    Options({60, 50, 50, 0, 50, 100});
    UseCache(4);
    SRand(kSeed);
    std::set<int> tips;
    // The generator is seeded once, before the loop, so the 400 dabs run through one long sequence
    // instead of repeating the same dab.
    for (int i = 0; i < 400; ++i) {
        TDabContext dab = MovingDab(100.0, 50.0, 90.0, 50.0, 6.0);
        dab.dabIndex = i;
        brush.RandomizeDab(engine, dab);
        EXPECT_LE(std::hypot(dab.x - 100.0, dab.y - 50.0), 6.0 + 1e-9);
        // 2r x 50% x (1 - up to 50%)
        EXPECT_LE(dab.tipSize, 6.0 + 1e-9);
        EXPECT_GE(dab.tipSize, 3.0 - 1e-9);
        // 100 percent randomness reaches a half turn to either side, and the fixed angle of 50
        // adds nothing to it.
        EXPECT_LE(std::fabs(dab.angle), kPi + 1e-9);
        tips.insert(dab.tipIndex);
    }
    // All four filled slots must turn up, and no index beyond them. The fixed seed makes this
    // repeatable.
    EXPECT_EQ(tips, (std::set<int>{0, 1, 2, 3}));
}

// ---- Bitmap kinds ------------------------------------------------------------------------------

TEST_F(RandomizeDabTest, BitmapAngleAndPerStrokeTurn) {
    struct Case {
        int kind;
        int along, angle, random, perStroke;
    };
    const Case cases[] = {
        {kBrushBitmap, 1, 50, 0, 0},     {kBrushBitmap, 0, 100, 50, 1},
        {kBrushBitmap, 1, 25, 100, 100}, {kBrushBitmapWc, 1, 50, 10, 1},
        {kBrushBitmapWc, 0, 0, 0, 0},
    };
    UseCache(1);
    for (const Case& c : cases) {
        brush.kind = c.kind;
        Options({50, c.along, c.angle, c.random, 0, 0, 0, 0, 0});
        // The per-stroke percentage is in slot 7 for kBrushBitmap but in slot 6 for
        // kBrushBitmapWc. The slot matters, since slot 7 of kBrushBitmapWc is the one that
        // switches on random tips.
        brush.options.values[c.kind == kBrushBitmap ? 7 : 6] = c.perStroke;
        TDabContext dab = MovingDab(3.0, 3.0, 1.0, 1.0, 4.0);
        SRand(kSeed);
        brush.RandomizeDab(engine, dab);
        const int next = NextDraw();

        SRand(kSeed);
        // The step (2, 2) points along pi/4, and turning along the stroke subtracts that
        // direction.
        const double base = (c.along == 1 ? -kPi / 4 : 0.0) - (c.angle - 50) / 50.0 * kPi;
        double angle = base + Signed01() * c.random / 100.0 * kPi;
        // The per-stroke turn takes no draw; it comes from the engine's strokeRandom. At 100
        // percent it is 0.2 of a full turn, at 1 percent a hundredth of that.
        if (c.perStroke >= 1) angle += (0.5 - 0.3) * 2 * kPi * c.perStroke / 100.0;
        EXPECT_DOUBLE_EQ(dab.angle, angle) << c.kind << " " << c.perStroke;
        EXPECT_DOUBLE_EQ(dab.tipSize, 8.0);
        EXPECT_DOUBLE_EQ(dab.x, 3.0);  // bitmap dabs are not moved
        // Only the two draws of the random turn are expected. The tip is not drawn, because the
        // random tip option is 0.
        EXPECT_EQ(next, Rand());
    }
}

TEST_F(RandomizeDabTest, BitmapTipFollowsTheDabIndexUnlessRandomIsExactlyOne) {
    UseCache(3);
    for (int kind : {kBrushBitmap, kBrushBitmapWc}) {
        brush.kind = kind;
        // The option for random tips is one slot lower for kBrushBitmapWc, as with the per-stroke
        // turn.
        const int randomOption = kind == kBrushBitmap ? 8 : 7;
        // 2 stands for a value that is not zero yet does not switch random tips on.
        for (int flag : {0, 2}) {
            Options({50, 0, 50, 0, 0, 0, 0, 0, 0});
            brush.options.values[randomOption] = flag;
            SRand(kSeed);
            for (int i = 0; i < 7; ++i) {
                TDabContext dab;
                dab.dabIndex = i;
                brush.RandomizeDab(engine, dab);
                EXPECT_EQ(dab.tipIndex, i % 3) << kind << " flag " << flag;
            }
        }
        brush.options.values[randomOption] = 1;
        SRand(kSeed);
        std::vector<int> got;
        for (int i = 0; i < 30; ++i) {
            TDabContext dab;
            // Held at 0, so that any tip other than 0 can only come from the draw.
            dab.dabIndex = 0;
            brush.RandomizeDab(engine, dab);
            got.push_back(dab.tipIndex);
        }
        SRand(kSeed);
        for (int i = 0; i < 30; ++i) {
            // Skips the sign and magnitude that each dab draws for its angle before the tip.
            // Without this the replay would fall out of step at the first dab.
            Signed01();
            EXPECT_EQ(got[size_t(i)], Rand() % 3) << kind;
        }
    }
}

TEST_F(RandomizeDabTest, BitmapWithOneTipAlwaysUsesTipZero) {
    UseCache(1);
    brush.kind = kBrushBitmap;
    // Random tips and a full random turn are both on, so neither the draw nor the growing dab
    // index may lead away from the single tip.
    Options({50, 0, 50, 100, 0, 0, 0, 0, 1});
    SRand(kSeed);
    for (int i = 0; i < 20; ++i) {
        TDabContext dab;
        dab.dabIndex = i;
        brush.RandomizeDab(engine, dab);
        EXPECT_EQ(dab.tipIndex, 0);
    }
}

TEST_F(RandomizeDabTest, RotateAlongWithoutMovementIsZero) {
    brush.kind = kBrushBitmap;
    Options({50, 1, 50, 0, 0, 0, 0, 0, 0});
    TDabContext dab = MovingDab(7.0, 7.0, 7.0, 7.0, 2.0);
    brush.RandomizeDab(engine, dab);
    // With both points equal there is no direction to follow, so the base is 0, and the angle
    // setting of 50 adds nothing.
    EXPECT_DOUBLE_EQ(dab.angle, 0.0);
}

// ---- Unified kind ------------------------------------------------------------------------------

class UnifiedTest : public RandomizeDabTest {
protected:
    void SetUp() override {
        RandomizeDabTest::SetUp();
        brush.SetTypeUnified();
        // Only set 1 gets these tips, so a test must also set dab.set to 1 to use them.
        // Multipliers of 50, 75 and 100 and widths of 100, 110 and 120 make a wrong tip show in
        // the sizes.
        CBrushParam& set = brush.GetParam(1);
        set.tips.assign(3, CBrushTip());
        for (int i = 0; i < 3; ++i) {
            CBrushTip& tip = set.tips[size_t(i)];
            tip.uRotType = kRotNone;
            tip.uMul = 50 + 25 * i;
            tip.uTransformX = 100 + 10 * i;
            tip.uTransformY = 80;
        }
    }
};

TEST_F(UnifiedTest, WithoutScatterSizeShapeRotationAndRandoms) {
    CBrushParam& set = brush.GetParam(1);
    set.tips[1].uRotDeg = 90.0;
    set.tips[1].uRotRandomPer = 20.0;
    TDabContext dab = MovingDab(10.0, 10.0, 0.0, 0.0, 6.0);
    // Picks the set prepared in SetUp rather than set 0.
    dab.set = 1;
    dab.dabIndex = 4;  // cycle order: tip 1
    SRand(kSeed);
    brush.RandomizeDab(engine, dab);
    const int next = NextDraw();

    SRand(kSeed);
    // The tip's 90 degrees are subtracted, giving -pi/2, and 20 percent randomness adds up to a
    // fifth of a half turn either way.
    const double angle = -kPi / 2 + Signed01() * 0.2 * kPi;
    EXPECT_EQ(dab.tipIndex, 1);
    // Tip 1 has a multiplier of 75 percent: 12 x 0.75 = 9. Width and height are percentages of
    // that 9, not of the diameter, giving 9.9 and 7.2.
    EXPECT_DOUBLE_EQ(dab.tipSize, 12.0 * 75 / 100);
    EXPECT_DOUBLE_EQ(dab.tipWidth, 110 * 9.0 / 100);
    EXPECT_DOUBLE_EQ(dab.tipHeight, 80 * 9.0 / 100);
    EXPECT_DOUBLE_EQ(dab.angle, angle);
    // The dab's own random numbers are drawn after the rotation. This loop also brings the replay
    // up to the point where the final Rand() must match.
    for (double v : dab.random) EXPECT_DOUBLE_EQ(v, Random01());
    EXPECT_DOUBLE_EQ(dab.x, 10.0);
    EXPECT_EQ(next, Rand());
}

TEST_F(UnifiedTest, ActiveScatterScalesAndSpreads) {
    CBrushParam& set = brush.GetParam(1);
    set.scatterEnabled = 1;
    set.uSizePer = 60.9;  // whole percents only
    set.uRandomPer = 30.2;
    set.uSpread = 2.5;
    TDabContext dab = MovingDab(10.0, 20.0, 0.0, 0.0, 4.0);
    dab.set = 1;
    dab.dabIndex = 2;
    SRand(kSeed);
    brush.RandomizeDab(engine, dab);
    const int next = NextDraw();

    SRand(kSeed);
    // 60.9 and 30.2 count as 60 and 30, so the size runs from 8 x 0.6 = 4.8 down to 3.36. The last
    // factor is the 100 percent multiplier of tip 2.
    const double size = 8.0 * 60 / 100 * (1.0 - Random01() * 30 / 100.0) * 100 / 100.0;
    // The tip asks for no random rotation, yet its two draws are still taken; they are thrown away
    // to stay in step.
    Signed01();
    double randoms[4];
    for (double& v : randoms) v = Random01();
    // The spread multiplies the radius, so the dab can land up to 4 x 2.5 = 10 from its place.
    // These two draws come after the dab's random numbers, unlike the size draw, which comes
    // first.
    const double distance = Random01() * 4.0 * 2.5;
    const double direction = Random01() * 2 * kPi;
    EXPECT_EQ(dab.tipIndex, 2);
    EXPECT_DOUBLE_EQ(dab.tipSize, size);
    EXPECT_DOUBLE_EQ(dab.tipWidth, 120 * size / 100);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(dab.random[i], randoms[i]);
    EXPECT_DOUBLE_EQ(dab.x, 10.0 + distance * std::cos(direction));
    EXPECT_DOUBLE_EQ(dab.y, 20.0 + distance * std::sin(direction));
    EXPECT_EQ(next, Rand());

    // A roller set keeps its scatter block but does not scatter.
    set.uDraw = kDrawRoller;
    TDabContext roller = MovingDab(10.0, 20.0, 0.0, 0.0, 4.0);
    roller.set = 1;
    roller.dabIndex = 2;
    brush.RandomizeDab(engine, roller);
    // The full diameter with tip 2's 100 percent. Active scatter could give 4.8 at most.
    EXPECT_DOUBLE_EQ(roller.tipSize, 8.0);
    EXPECT_DOUBLE_EQ(roller.x, 10.0);
}

TEST_F(UnifiedTest, SetWithoutTipsKeepsThePlainShape) {
    brush.GetParam(2).tips.clear();
    TDabContext dab = MovingDab(1.0, 1.0, 0.0, 0.0, 3.0);
    dab.set = 2;
    // An index that would name a tip in a filled set; with no tips the result must still be 0.
    dab.dabIndex = 5;
    brush.RandomizeDab(engine, dab);
    EXPECT_EQ(dab.tipIndex, 0);
    EXPECT_DOUBLE_EQ(dab.tipSize, 6.0);
    // Without a tip there is no width percentage to apply, so the width equals the diameter.
    EXPECT_DOUBLE_EQ(dab.tipWidth, 6.0);
    EXPECT_DOUBLE_EQ(dab.angle, 0.0);
}

// ---- Tip rotation ------------------------------------------------------------------------------

TEST(TipRotation, BaseByRotationType) {
    CBrushInfo brush;
    brush.SetTypeUnified();
    // Held by reference, so the settings made in the loop reach the brush's own tip.
    CBrushTip& tip = brush.GetParam(0).EnsureTips(0);
    TDabContext dab = MovingDab(0.0, 5.0, 0.0, 0.0, 1.0);  // straight down: d = pi / 2
    // The azimuth is counted in whole turns: 0.125 is pi/4, so the azimuth case expects -pi/4 -
    // pi.
    dab.pen.azimuth = 0.125;
    struct Case {
        int type;
        double expected;
    };
    const Case cases[] = {
        {kRotNone, 0.0}, {kRotAlong, -kPi / 2}, {kRotAzimuth, -(0.125 * 2 * kPi) - kPi}};
    for (const Case& c : cases) {
        tip.uRotType = c.type;
        tip.uRotDeg = 30.0;
        // The tip's 30 degrees, pi/6, are subtracted whatever the rotation type; turning along the
        // stroke gives -pi/2 - pi/6 = -2pi/3.
        EXPECT_DOUBLE_EQ(brush.GetTipRotation(dab, 0, kSeed), c.expected - kPi / 6) << c.type;
    }
}

TEST(TipRotation, PerStrokeTurnIsFixedPerSeed) {
    CBrushInfo brush;
    brush.SetTypeUnified();
    CBrushTip& tip = brush.GetParam(0).EnsureTips(0);
    tip.uRotType = kRotNone;
    tip.uRotStrokeRandomPer = 50.0;
    // The two dabs differ in place, direction, radius and index, and none of these may affect the
    // per-stroke turn.
    TDabContext a = MovingDab(0.0, 0.0, 3.0, 9.0, 1.0);
    TDabContext b = MovingDab(40.0, 2.0, 1.0, 1.0, 8.0);
    b.dabIndex = 17;
    // Subtracting 0.5 centres the hash value on zero, so a stroke can turn either way; 50 percent
    // then halves the full turn.
    const double expected = (HashToUnit(0, 77) - 0.5) * 2 * kPi * 0.5;
    EXPECT_DOUBLE_EQ(brush.GetTipRotation(a, 0, 77), expected);
    EXPECT_DOUBLE_EQ(brush.GetTipRotation(b, 0, 77), expected);
    EXPECT_NE(brush.GetTipRotation(a, 0, 78), expected);
    tip.uRotStrokeRandomPer = 0.0;
    EXPECT_DOUBLE_EQ(brush.GetTipRotation(a, 0, 77), 0.0);
}

TEST(TipRotation, RandomTurnDrawsSignThenMagnitude) {
    CBrushInfo brush;
    brush.SetTypeUnified();
    CBrushTip& tip = brush.GetParam(0).EnsureTips(0);
    tip.uRotType = kRotNone;
    tip.uRotRandomPer = 100.0;
    TDabContext dab;
    for (uint32_t seed = 1; seed < 6; ++seed) {
        SRand(seed);
        const double got = brush.GetTipRotation(dab, 0, seed);
        SRand(seed);
        // At 100 percent the turn is the signed draw times a half turn.
        EXPECT_DOUBLE_EQ(got, Signed01() * kPi);
    }
}

// ---- Tip order ---------------------------------------------------------------------------------

std::vector<int> Picks(CBrushParam& set, int count, uint32_t seed = 1) {
    // The set is taken by reference because shuffled picks keep their list in it. The indices run
    // from 0 without gaps, as they do along a stroke.
    std::vector<int> out;
    TPenInput pen;
    for (int i = 0; i < count; ++i) out.push_back(set.PickTipIndex(i, 0.0, pen, seed));
    return out;
}

// By the tests below, order 0 cycles, 1 runs through once and stays at the end, 2 goes back and
// forth, 3 picks by weight, 4 shuffles and 5 follows a control. A reverse of 1 counts from the
// last tip.
CBrushParam SetWithTips(int n, int order, int reverse) {
    CBrushParam set;
    set.tips.assign(size_t(n), CBrushTip());
    set.tipOrder = order;
    set.tipIndexOrder = reverse;
    return set;
}

TEST(PickTipIndex, FixedOrders) {
    struct Case {
        int n, order, reverse;
        std::vector<int> expected;
    };
    // Back and forth repeats after 2 x (n - 1) dabs, without doubling the end tips: for 4 tips
    // that is 6, so index 7 gives tip 1. Reversing turns tip t into n - 1 - t. With one tip the
    // period would be 0, which must not be divided by.
    const Case cases[] = {
        {3, 0, 0, {0, 1, 2, 0, 1, 2, 0}},
        {3, 0, 1, {2, 1, 0, 2, 1, 0, 2}},
        {3, 1, 0, {0, 1, 2, 2, 2, 2, 2}},
        {3, 1, 1, {2, 1, 0, 0, 0, 0, 0}},
        {4, 2, 0, {0, 1, 2, 3, 2, 1, 0, 1}},
        {4, 2, 1, {3, 2, 1, 0, 1, 2, 3, 2}},
        {2, 2, 0, {0, 1, 0, 1, 0}},
        {1, 2, 0, {0, 0, 0}},
        {3, 9, 0, {0, 1, 2, 0}},  // unknown orders cycle
        {3, -1, 0, {0, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        CBrushParam set = SetWithTips(c.n, c.order, c.reverse);
        EXPECT_EQ(Picks(set, int(c.expected.size())), c.expected)
            << c.n << " " << c.order << " " << c.reverse;
    }
}

TEST(PickTipIndex, NoTipsOrBrokenIndex) {
    // Reversing an empty set by n - 1 - t would give -1, so no tips has to mean 0 before the order
    // is looked at.
    CBrushParam none = SetWithTips(0, 3, 1);
    EXPECT_EQ(Picks(none, 3), (std::vector<int>{0, 0, 0}));
    TPenInput pen;
    for (int order = 0; order <= 5; ++order) {
        CBrushParam set = SetWithTips(4, order, 0);
        // In C++ the remainder of a negative number is not positive (-7 % 4 is -3), and the
        // smallest int cannot be negated. Only the range of the result is checked here, not which
        // tip it is.
        for (int i : {-1, -7, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
            const int t = set.PickTipIndex(i, 0.0, pen, 5);
            EXPECT_GE(t, 0) << order << " " << i;
            EXPECT_LT(t, 4) << order << " " << i;
        }
    }
}

TEST(PickTipIndex, WeightedFollowsTheHashAndWeights) {
    CBrushParam set = SetWithTips(3, 3, 0);
    set.tips[0].uWeight = 0;
    set.tips[1].uWeight = 1;
    set.tips[2].uWeight = 3;
    const std::vector<int> a = Picks(set, 400, 9);
    EXPECT_EQ(a, Picks(set, 400, 9));  // repeatable for one stroke
    EXPECT_NE(a, Picks(set, 400, 10));
    int counts[3] = {0, 0, 0};
    for (size_t i = 0; i < a.size(); ++i) {
        ++counts[a[i]];
        // The weights add up to 4. A remainder of 0 falls to tip 1, and 1 to 3 fall to tip 2; tip
        // 0 with weight 0 has no share.
        EXPECT_EQ(a[i], HashInt31(i, 9) % 4 == 0 ? 1 : 2);
    }
    EXPECT_EQ(counts[0], 0);
    EXPECT_GT(counts[2], counts[1]);

    for (CBrushTip& tip : set.tips) tip.uWeight = 0;
    // With a total weight of 0 there is nothing to divide by, and the first tip is used.
    EXPECT_EQ(Picks(set, 5, 9), (std::vector<int>(5, 0)));
    set.tips[1].uWeight = -5;  // a negative weight counts as none
    EXPECT_EQ(Picks(set, 5, 9), (std::vector<int>(5, 0)));
}

TEST(PickTipIndex, ShuffledRebuildsEveryRound) {
    CBrushParam set = SetWithTips(5, 4, 0);
    SRand(kSeed);
    const std::vector<int> picks = Picks(set, 15);
    for (int round = 0; round < 3; ++round) {
        std::set<int> seen(picks.begin() + round * 5, picks.begin() + round * 5 + 5);
        EXPECT_EQ(seen.size(), 5u) << round;  // each round is a permutation
    }
    SRand(kSeed);
    // Building the list by hand from the same seed gives the first round, so the picks themselves
    // draw nothing beyond what the list needs.
    set.BuildTipIndexList();
    EXPECT_EQ(std::vector<int>(picks.begin(), picks.begin() + 5), set.tipIndexList);
    // There is no reseed in between: the second round carries on in the same sequence.
    set.BuildTipIndexList();
    EXPECT_EQ(std::vector<int>(picks.begin() + 5, picks.begin() + 10), set.tipIndexList);

    // Tips added in mid-round: the old list is not read past its end.
    CBrushParam grown = SetWithTips(2, 4, 0);
    // One pick is enough to build a list of two entries, which is then too short for index 3.
    Picks(grown, 1);
    grown.tips.assign(6, CBrushTip());
    TPenInput pen;
    const int t = grown.PickTipIndex(3, 0.0, pen, 1);
    EXPECT_GE(t, 0);
    EXPECT_LT(t, 6);
}

TEST(PickTipIndex, ByControl) {
    CBrushParam set = SetWithTips(4, 5, 0);
    set.uTipIndexControl.inputs[kControlPressure] = 1;
    // The tables are built after the input is switched on and before the first pick.
    set.uTipIndexControl.BuildTables();
    struct Case {
        double pressure;
        int reverse, expected;
    };
    // The results fit pressure x 4 rounded down: 0.3 gives 1.2, so tip 1. Full pressure gives 4
    // and is held to the last tip, 3; reversed, that becomes 0. NaN ends up at the same tip as
    // full pressure.
    const Case cases[] = {{0.0, 0, 0}, {0.2, 0, 0}, {0.3, 0, 1}, {0.5, 0, 2}, {0.99, 0, 3},
                          {1.0, 0, 3}, {1.0, 1, 0}, {0.0, 1, 3}, {kNaN, 0, 3}};
    for (const Case& c : cases) {
        set.tipIndexOrder = c.reverse;
        TPenInput pen(c.pressure);
        EXPECT_EQ(set.PickTipIndex(0, 0.0, pen, 1), c.expected) << c.pressure << " " << c.reverse;
    }
}

// ---- Stroke direction --------------------------------------------------------------------------

TEST(UsesStrokeDirection, ByKind) {
    CBrushEngine engine;
    CBrushInfo brush;
    struct Case {
        int kind, option, value;
        bool allowed, expected;
    };
    // The option that counts is slot 1 for the bitmap kinds and slot 3 for the scatter kinds, so
    // the last row, with slot 1 set on a scatter brush, expects false. The script kind needs the
    // direction even where rotating along is not allowed.
    const Case cases[] = {
        {kBrushScript, 0, 0, false, true},     {kBrushPen, 1, 1, true, false},
        {kBrushBitmap, 1, 1, true, true},      {kBrushBitmap, 1, 0, true, false},
        {kBrushBitmap, 1, 1, false, false},    {kBrushBitmapWc, 1, 2, true, true},
        {kBrushScatter, 3, 1, true, true},     {kBrushScatterMix, 3, 0, true, false},
        {kBrushScatterWc, 3, 1, false, false}, {kBrushScatter, 1, 1, true, false},
    };
    for (const Case& c : cases) {
        brush.kind = c.kind;
        // The brush is used again for every row, so the option set by the row before has to go.
        for (int& v : brush.options.values) v = 0;
        brush.options.values[c.option] = c.value;
        engine.rotateAlongAllowed = c.allowed ? 1 : 0;
        EXPECT_EQ(brush.UsesStrokeDirection(engine, 0), c.expected)
            << c.kind << " " << c.option << " " << c.value;
    }
    brush.kind = kBrushUnified;
    // Only set 1 becomes a roller, so the answer depends on which set is asked about.
    brush.GetParam(1).uDraw = kDrawRoller;
    EXPECT_TRUE(brush.UsesStrokeDirection(engine, 1));
    EXPECT_FALSE(brush.UsesStrokeDirection(engine, 0));
    EXPECT_FALSE(brush.UsesStrokeDirection(engine, -3));  // held to the first set
    brush.SetTypeLiquify();
    brush.options.liquify.mode = 2;
    EXPECT_TRUE(brush.UsesStrokeDirection(engine, 0));
    brush.options.liquify.mode = 1;
    EXPECT_FALSE(brush.UsesStrokeDirection(engine, 0));
}

// ---- Particle counts ---------------------------------------------------------------------------

TEST(ScatterCount, DistanceInDiametersTimesCount) {
    TDabContext dab;
    dab.radius = 5.0;
    dab.distance = 15.0;
    // 15 is one and a half diameters of 10, times 2 particles.
    EXPECT_DOUBLE_EQ(GetScatterCount(dab, 2.0), 3.0);
    // Dividing by such a radius must not hand on a negative, endless or NaN count.
    for (double r : {0.0, -1.0, kNaN, kInf}) {
        dab.radius = r;
        EXPECT_EQ(GetScatterCount(dab, 2.0), 0.0) << r;
    }
    dab.radius = 1.0;
    dab.distance = kNaN;
    EXPECT_EQ(GetScatterCount(dab, 2.0), 0.0);

    CBrushScriptParam options;
    options.values[0] = 50;
    EXPECT_DOUBLE_EQ(GetScatterDensity(options, 0), 60.5);
    EXPECT_EQ(GetScatterDensity(options, -1), 0.0);
    // The slot count itself is the first index past the end.
    EXPECT_EQ(GetScatterDensity(options, CBrushScriptParam::kSlotCount), 0.0);
}

// ---- Hue jitter --------------------------------------------------------------------------------

TEST(JitterHue, ZeroPercentDrawsNothing) {
    for (int p : {0, -20}) {
        uint32_t c = 0x80FF4020u;
        SRand(kSeed);
        JitterHue(c, p);
        EXPECT_EQ(c, 0x80FF4020u);
        const int next = NextDraw();
        SRand(kSeed);
        EXPECT_EQ(next, Rand());
    }
}

TEST(JitterHue, GreyStaysGrey) {
    SRand(kSeed);
    // Grey has no saturation, so turning its hue changes nothing. The values include black, white
    // and partly or fully clear pixels, whose alpha must stay as well.
    for (uint32_t c : {0xFF808080u, 0x00000000u, 0xFFFFFFFFu, 0x7F3C3C3Cu}) {
        uint32_t v = c;
        JitterHue(v, 100);
        EXPECT_EQ(v, c);
    }
}

TEST(JitterHue, ShiftMatchesTheDraw) {
    SRand(kSeed);
    uint32_t c = 0x40FF0000u;  // red, hue 0
    JitterHue(c, 50);
    SRand(kSeed);
    // 50 percent spans 180 degrees centred on the old hue, cut to whole degrees: a draw of 0.25
    // gives 45 - 90 = -45.
    float h = float(int(Random01() * 180) - 90);
    // Brings a negative hue back onto the circle, so -45 becomes 315.
    if (h < 0) h += 360;
    uint8_t bgr[3];
    HsvToRgb(h, 1.0f, 1.0f, bgr);
    // The buffer holds blue first and red last, and the alpha of 0x40 is carried over from the
    // input.
    EXPECT_EQ(c, 0x40000000u | uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0]);
}

TEST(JitterHue, LargeShiftsStayOnTheColourCircle) {
    // Beyond 100 percent the shift passes a whole turn; the colour must keep its value.
    SRand(kSeed);
    for (int i = 0; i < 200; ++i) {
        uint32_t c = 0xFF20C040u;
        // By the same rule 300 percent spans 1080 degrees, up to one and a half turns either way,
        // so adding 360 once would not be enough.
        JitterHue(c, 300);
        float h, s, v;
        RgbToHsv(c, h, s, v);
        EXPECT_NEAR(v, 0xC0 / 255.0f, 1.0f / 255) << i;
        // The colour starts with a saturation of (0xC0 - 0x20) / 0xC0, about 0.83; the lower limit
        // leaves room for rounding to bytes.
        EXPECT_GT(s, 0.6f) << i;
    }
    uint32_t c = 0x80FF0000u;
    // Scaling this percentage to degrees in int would overflow.
    JitterHue(c, std::numeric_limits<int>::max());
    EXPECT_EQ(c >> 24, 0x80u);
    float h, s, v;
    RgbToHsv(c, h, s, v);
    EXPECT_EQ(v, 1.0f);
}

// ---- Broken input ------------------------------------------------------------------------------

TEST_F(RandomizeDabTest, BrokenDabsGiveValidTipIndices) {
    UseCache(4);
    const double values[] = {kNaN, kInf, -kInf, 1e308, -1e308};
    for (int kind : {kBrushBitmap, kBrushScatter, kBrushScatterMix, kBrushUnified, kBrushPen}) {
        brush.kind = kind;
        // One list serves several kinds. For kBrushBitmap slots 7 and 8 switch on the per-stroke
        // turn and random tips; for the scatter kinds slots 2, 3 and 5 give random size, turning
        // along the stroke and a full random turn.
        Options({60, 1, 50, 1, 50, 100, 0, 100, 1});
        brush.GetParam(0).tips.assign(4, CBrushTip());
        brush.GetParam(0).scatterEnabled = 1;
        brush.GetParam(0).uSizePer = kNaN;
        brush.GetParam(0).uRandomPer = kInf;
        for (int order = 0; order <= 5; ++order) {
            brush.GetParam(0).tipOrder = order;
            for (double v : values) {
                TDabContext dab = MovingDab(v, 1.0, 0.0, v, v);
                dab.dabIndex = -3;
                // The positive values go to a set that is out of range. NaN > 0 is false, so NaN
                // goes to set 0 together with the negative values.
                dab.set = v > 0 ? 7 : 0;
                dab.pen.pressure = v;
                dab.speed = v;
                brush.RandomizeDab(engine, dab);
                // Sizes and positions may come out broken too and are not checked; the index must
                // stay among the four tips.
                EXPECT_GE(dab.tipIndex, 0) << kind << " " << v;
                EXPECT_LT(dab.tipIndex, 4) << kind << " " << v;
            }
        }
    }
}

// ---- Point pair --------------------------------------------------------------------------------

TEST(InterpolatePair, StepsAHundredthAndCrossesIntoTheNextSegment) {
    CStrokeInput input;
    input.smooth = 0;
    TStrokePoint p;
    for (int i = 0; i < 3; ++i) {
        p.x = 100.0 * i;
        p.y = 0.0;
        p.pen.pressure = 0.5;
        // Pushed straight into the list, so AddPoint has no say in what is stored.
        input.points.push_back(p);
    }
    TStrokePoint a, b;
    ASSERT_TRUE(input.InterpolatePair(0, 0.5, a, b));
    EXPECT_DOUBLE_EQ(a.x, 50.0);
    // The second point lies a hundredth of a segment further on, here one unit of 100.
    EXPECT_NEAR(b.x, 51.0, 1e-9);
    ASSERT_TRUE(input.InterpolatePair(0, 0.99, a, b));
    EXPECT_NEAR(a.x, 99.0, 1e-9);
    EXPECT_NEAR(b.x, 100.0, 1e-9);  // g = 1 exactly moves to the next point
    ASSERT_TRUE(input.InterpolatePair(0, 0.995, a, b));
    // 0.995 + 0.01 passes the end by 0.005, which lands 0.5 into the segment from 100 to 200.
    EXPECT_NEAR(b.x, 100.5, 1e-9);

    // Pressures out of range (written straight into the list) come back held to 0..1.
    input.points[0].pen.pressure = 3.0;
    // Both ends are raised, so every value between them is 3 and only the limit can bring it to 1.
    input.points[1].pen.pressure = 3.0;
    ASSERT_TRUE(input.InterpolatePair(0, 0.2, a, b));
    EXPECT_EQ(a.pen.pressure, 1.0);
    EXPECT_EQ(b.pen.pressure, 1.0);
}

TEST(InterpolatePair, RefusedWithoutPointsOrWithBrokenFraction) {
    CStrokeInput input;
    TStrokePoint a, b;
    // A marker: a refused call must leave the output points untouched.
    a.x = 7.0;
    EXPECT_FALSE(input.InterpolatePair(0, 0.5, a, b));
    EXPECT_EQ(a.x, 7.0);
    input.points.push_back(TStrokePoint());
    EXPECT_FALSE(input.InterpolatePair(0, kNaN, a, b));
    EXPECT_EQ(a.x, 7.0);
    // The largest index has no successor in int, and the fraction steps past the end of the
    // segment as well. With one point in the list the call must still succeed.
    EXPECT_TRUE(input.InterpolatePair(std::numeric_limits<int>::max(), 0.999, a, b));
}

}  // namespace random_test
}  // namespace neet
