// The unified painter one dab at a time: opacity by spacing and the alpha jitter windows, point
// density, the layer destination's rules, water colour that leaves no paint, the roller's draw
// count, the scatter size and tip colour applied once, the blur's coverage, and bad tips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/painters.h"
#include "brush/engine/unified_texture.h"
#include "brush/model/brush_info.h"
#include "brush/model/tip_image.h"
#include "engine/document/work_buffer.h"

namespace neet {
namespace unified_painter_test {

// Paints single dabs with PaintDabUnified and reads the result back from the work buffer. Each
// painting test builds a fixture that binds an engine to a layer, changes the brush's set, makes a
// dab and paints it. Destination 0 leaves its ink in the set's 16-bit density image, destinations
// 1 and 2 leave theirs in the set's 64-bit colour image. Those images and the engine's stroke
// states outlive a dab, so a test that paints several on one fixture clears the images or relies
// on what is left. The last test paints nothing and checks the texture records built from a set.
constexpr int kSize = 256;

// A unified brush with one circle tip, an engine bound to a layer of the depth and one dab.
struct UnifiedFixture {
    // The members are tied together by address: input is given the brush, the engine is given a
    // layer and the work buffer, and dabs are given input and settings. A fixture must therefore
    // stay where it was built and outlive its dabs.
    CBrushInfo brush;
    CStrokeInput input;
    TStrokeSettings settings;
    CBrushEngine engine;
    CBrushWorkBuffer work;
    // Just the pair of the chosen depth gets a size; the other two stay empty.
    CImageTile64 layer64, backup64;
    CImageTile32 layer32, backup32;
    CImageTile16 layer16, backup16;

    explicit UnifiedFixture(int depth = kTarget32, int dest = 0) {
        brush.SetType(kBrushUnified);
        brush.property.uDest = dest;
        brush.SetSize(20.0, true);
        input.SetBrush(&brush);
        // Without anti-aliasing the edge is hard, which lets the tests ask for exactly 65535
        // inside and 0 outside.
        settings.antiAlias = 0;
        // An EXPECT and not an ASSERT, since googletest's fatal checks return from the function
        // and cannot be used in a constructor.
        EXPECT_TRUE(work.Prepare(kSize, kSize));
        engine.kind = kBrushUnified;
        switch (depth) {
            case kTarget64:
                layer64.Resize(kSize, kSize);
                backup64.Resize(kSize, kSize);
                engine.SetTargetLayer64(nullptr, &layer64, &backup64, nullptr, &work);
                break;
            case kTarget16:
                layer16.Resize(kSize, kSize);
                backup16.Resize(kSize, kSize);
                engine.SetTargetLayer16(nullptr, &layer16, &backup16, nullptr, &work);
                break;
            default:
                layer32.Resize(kSize, kSize);
                backup32.Resize(kSize, kSize);
                engine.SetTargetLayer32(nullptr, &layer32, &backup32, nullptr, &work);
                break;
        }
        // The state lists need an entry before a dab that keeps stroke state is painted; the
        // roller test reads copyStates[0][0].
        engine.waterColorStates.resize(1);
        for (auto& states : engine.copyStates) states.resize(1);
        // Opaque black with 16 bits a channel, alpha in the top 16.
        for (uint64_t& c : engine.dabColour) c = 0xFFFF000000000000ull;
    }

    CBrushParam& Set(int n = 0) { return brush.GetParam(n); }

    // The previous point equals the current one, so the dab has no direction until a test moves
    // previousX. The tip sizes are the diameter, 2 * r; a scattering set takes its radius from
    // them instead of from the radius field, so a test that wants the two to differ sets them
    // afterwards.
    TDabContext Dab(double x, double y, double r, int set = 0) {
        TDabContext dab(&input, &settings);
        dab.x = dab.previousX = x;
        dab.y = dab.previousY = y;
        dab.radius = r;
        dab.set = set;
        dab.tipSize = dab.tipWidth = dab.tipHeight = 2 * r;
        dab.quality = 5;
        return dab;
    }

    bool Paint(TDabContext& dab) {
        // Starts false, so a dab that is turned away before the painter reports anything counts as
        // not drawn. The dab goes in by reference because the painter writes its rectangle into
        // it.
        bool drew = false;
        PaintDabUnified(engine, dab, drew);
        return drew;
    }

    uint16_t Density(int x, int y, int set = 0) { return work.setDensity[set].GetPixel(x, y); }
    uint64_t Colour(int x, int y, int set = 0) { return work.setColour[set].GetPixel(x, y); }
};

// An image without a size passes too, so the answer means something only after the work buffer was
// prepared.
bool AllZero(const CImageTile16& image) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.GetPixel(x, y) != 0) return false;
    return true;
}

// The value a hard dab of opacity o leaves inside on an empty 16-bit density image.
int CentreOpacity(UnifiedFixture& f) {
    // The centre 100.5 is the middle of pixel 100, and with a radius of 30 the pixel read is far
    // from the edge. The fixture must be fresh, or earlier ink would add to the value.
    TDabContext dab = f.Dab(100.5, 100.5, 30.0);
    EXPECT_TRUE(f.Paint(dab));
    return f.Density(100, 100);
}

TEST(UnifiedPainter, MonoCircleInksTheSetDensityInsideTheRect) {
    // The work images lie on the document's grid, the rectangle on the layer's.
    for (int origin : {0, 16}) {
        UnifiedFixture f;
        f.engine.SetOrigin(origin, origin);
        TDabContext dab = f.Dab(60.5, 70.5, 10.0);
        ASSERT_TRUE(f.Paint(dab));
        // The dab is placed on the layer, so its ink is found at the layer position plus the
        // origin: (60, 70) on the layer is (76, 86) in the work image when the origin is 16. Row
        // 85 is 15 pixels from the centre, beyond the radius of 10.
        EXPECT_EQ(f.Density(60 + origin, 70 + origin), 65535);
        EXPECT_EQ(f.Density(60 + origin, 85 + origin), 0);
        EXPECT_EQ(f.Colour(60 + origin, 70 + origin), 0u);  // mono: nothing in the colour image
        // The circle spans 50.5 to 70.5 across and 60.5 to 80.5 down, so the rectangle must hold
        // at least a pixel of margin around it. It stays on the layer's grid, which is why these
        // numbers do not move with the origin.
        EXPECT_TRUE(dab.rect.Contains(49, 59)) << origin;
        EXPECT_TRUE(dab.rect.Contains(71, 81)) << origin;
        EXPECT_FALSE(dab.rect.Contains(75, 70)) << origin;
    }
}

TEST(UnifiedPainter, ColourCircleLaysTheSetColour) {
    UnifiedFixture f(kTarget32, 1);
    // All channels differ, so a swapped or rounded one would show.
    f.engine.dabColour[0] = 0xFFFF123456789ABCull;
    TDabContext dab = f.Dab(60.5, 70.5, 10.0);
    ASSERT_TRUE(f.Paint(dab));
    EXPECT_EQ(f.Colour(60, 70), 0xFFFF123456789ABCull);
    EXPECT_EQ(f.Density(60, 70), 0);
}

TEST(UnifiedPainter, OpacityByIntervalAddsUpToTheWantedOpacity) {
    struct Case {
        double interval;
        bool byInterval;
        bool prioritizeAA;
        double expected;
    };
    // Dabs at interval i overlap about 1 / i times, and the formula leaves 0.001 uncovered after
    // that many: for 0.25, four dabs of 0.822 leave 0.178^4 = 0.001. At 1.0 the formula would give
    // 0.999, or 65469, so the expected 65535 proves that it is not applied there.
    const Case cases[] = {
        {0.25, true, false, 1.0 - std::pow(0.001, 0.25)},  // about 0.822
        {0.25, false, false, 1.0},
        {0.25, true, true, 1.0},  // anti-aliasing first: the opacity stays
        {1.0, true, false, 1.0},  // on the threshold: not below 1
        {0.5, true, false, 1.0 - std::pow(0.001, 0.5)},
    };
    for (const Case& c : cases) {
        UnifiedFixture f;
        f.Set().uInterval = c.interval;
        f.Set().uOpacityByInterval = c.byInterval ? 1 : 0;
        f.Set().uPrioritizeAA = c.prioritizeAA ? 1 : 0;
        // For 0.25 this is 53881. The comparison allows one step either way for rounding in the
        // painter.
        const int expected = static_cast<int>(std::trunc(65535 * c.expected));
        EXPECT_NEAR(CentreOpacity(f), expected, 1) << c.interval << " " << c.byInterval;
    }
    EXPECT_NEAR(1.0 - std::pow(0.001, 0.25), 0.822, 0.001);
}

TEST(UnifiedPainter, AlphaJitterDrawsFromAWindowShiftedInsideTheRange) {
    // 20 percent around 0.95 runs from 0.8 to 1.0, not from 0.85 to 1.05.
    struct Case {
        double random;
        double expected;
    };
    // The window is 0.2 wide and ends at 1.0, so the result is 0.8 + 0.2 * random.
    const Case cases[] = {{0.0, 0.8}, {0.5, 0.9}, {1.0, 1.0}};
    for (bool onTip : {false, true}) {
        for (const Case& c : cases) {
            UnifiedFixture f;
            // The 95 percent sits on the tip in both rounds, so the set's jitter has to be centred
            // on the tip's opacity as well.
            f.Set().tips[0].uOpacity = 95;
            TDabContext dab = f.Dab(100.5, 100.5, 30.0);
            if (onTip) {
                f.Set().tips[0].colorJitter.alpha = 20;
                // The tip's jitter takes its number from the dab, the set's from the engine. Each
                // round sets just the one it needs.
                dab.random[3] = c.random;
            } else {
                f.Set().uColorJitter.alpha = 20;
                f.engine.setRandom[0] = c.random;
            }
            ASSERT_TRUE(f.Paint(dab));
            const int expected = static_cast<int>(std::trunc(c.expected * 65535));
            EXPECT_NEAR(f.Density(100, 100), expected, 1) << onTip << " " << c.random;
        }
    }
}

TEST(UnifiedPainter, PointDensitySkipsInkedAreas) {
    struct Case {
        int inkX;
        bool paints;
    };
    // R = 10, point radius 15: ink 10 pixels off stops the dab, ink 40 pixels off does not.
    const Case cases[] = {{110, false}, {140, true}};
    for (const Case& c : cases) {
        UnifiedFixture f;
        CBrushParam& set = f.Set();
        set.scatterEnabled = 1;
        set.uPoint = 1;
        set.uPointDensityPer = 150.0;
        // The ink is faint, 1000 of 65535, and still counts as inked. It lies off the dab's
        // centre, so the centre pixel read below can only hold paint from this dab.
        f.work.setDensity[0].SetPixel(c.inkX, 100, 1000);
        TDabContext dab = f.Dab(100.5, 100.5, 10.0);
        EXPECT_EQ(f.Paint(dab), c.paints);
        EXPECT_EQ(f.Density(100, 100) != 0, c.paints);
    }
}

TEST(UnifiedPainter, LayerModePaintsOnlyTheFirstSet) {
    UnifiedFixture f(kTarget32, 2);
    f.layer32.Clear(0xFF808080u);
    f.Set(1).uEnabled = 1;
    TDabContext dab = f.Dab(100.5, 100.5, 10.0, 1);
    EXPECT_FALSE(f.Paint(dab));
    EXPECT_FALSE(f.work.setColour[0].HasContent());
    EXPECT_FALSE(f.work.setColour[1].HasContent());
    EXPECT_FALSE(f.work.setDensity[1].HasContent());
    // The same fixture then accepts a dab of set 0, so the refusal above came from the set's
    // number and not from the layer or the engine.
    TDabContext first = f.Dab(100.5, 100.5, 10.0, 0);
    EXPECT_TRUE(f.Paint(first));
    EXPECT_TRUE(f.work.setColour[0].HasContent());
}

TEST(UnifiedPainter, WetDabWithoutAlphaPaintsNothing) {
    for (bool opaqueLayer : {false, true}) {
        UnifiedFixture f(kTarget32, 2);
        if (opaqueLayer) f.layer32.Clear(0xFF406080u);
        CBrushParam& set = f.Set();
        set.uStrokeMix = kStrokeMixWc;
        // With these numbers the brush adds no paint of its own and the dab can only carry what it
        // picks up from the layer.
        set.uWcMix = 100;
        set.uWcWater = 100;
        set.uWcExt = 0;
        TDabContext dab = f.Dab(100.5, 100.5, 10.0);
        dab.first = 1;
        // The return value has to agree with the pixels: a dab that leaves nothing reports that it
        // did not draw.
        EXPECT_EQ(f.Paint(dab), opaqueLayer);
        // Over a clear layer the mixed colour has no alpha: the colour image stays clear.
        EXPECT_EQ(Pixel64To32(f.Colour(100, 100)) >> 24 != 0, opaqueLayer);
    }
}

TEST(UnifiedPainter, RollerStopsAtItsDrawCount) {
    UnifiedFixture f;
    CBrushTipCache cache;
    CBrushParam& set = f.Set();
    set.uDraw = kDrawRoller;
    // The limit is counted in tips: 2 rounds of 3 tips make 6, the number the position is compared
    // with below.
    set.uDrawCount = 2;
    set.tips.resize(3);
    set.tipCache = &cache;
    // Held by reference, so it shows the position as the painter advances it from dab to dab.
    TCopyStrokeState& state = f.engine.copyStates[0][0];
    int painted = 0, skipped = 0;
    double x = 20.5;
    for (int i = 0; i < 60; ++i, x += 3.0) {
        // Read before painting, because a dab that is drawn moves the position on.
        const double before = state.position;
        // Cleared for each dab, so the content check speaks of this dab alone. The roller's
        // progress is kept in the engine's state and is not lost by this.
        f.work.setDensity[0].Clear(0);
        TDabContext dab = f.Dab(x, 100.5, 6.0);
        dab.previousX = x - 3.0;
        const bool drew = f.Paint(dab);
        if (i < 2) {
            EXPECT_FALSE(drew) << "a roller needs three points";
            continue;
        }
        // The whole part decides: a position of 5.9 still paints, 6.0 does not.
        if (std::trunc(before) < 6) {
            EXPECT_TRUE(drew) << i;
            EXPECT_TRUE(f.work.setDensity[0].HasContent()) << i;
            ++painted;
        } else {
            EXPECT_FALSE(drew) << i;
            EXPECT_FALSE(f.work.setDensity[0].HasContent()) << i;
            // A finished roller must leave its position alone, or it could start again later in
            // the stroke.
            EXPECT_EQ(state.position, before);
            ++skipped;
        }
    }
    // Both branches must have been taken, otherwise the checks in the loop would have proved
    // nothing.
    EXPECT_GT(painted, 0);
    EXPECT_GT(skipped, 0);
    EXPECT_GE(state.position, 6.0);
}

TEST(UnifiedPainter, ScatterSizeAndTipFactorsApplyOnce) {
    // The randomised size already holds the tip's 50 percent: R is 10, not 5.
    UnifiedFixture f;
    CBrushParam& set = f.Set();
    set.scatterEnabled = 1;
    set.tips[0].uMul = 50;
    TDabContext dab = f.Dab(100.5, 100.5, 20.0);
    // Replaces the 40 that Dab() derived from the radius. With scatter on, R is half of this size.
    dab.tipSize = dab.tipWidth = dab.tipHeight = 20.0;
    ASSERT_TRUE(f.Paint(dab));
    // Pixel 108 is 8 from the centre: inside a radius of 10, outside the 5 that applying the
    // factor twice would give. Pixel 112 is 12 away and would be inked if the field's radius of 20
    // were used.
    EXPECT_EQ(f.Density(108, 100), 65535);
    EXPECT_EQ(f.Density(112, 100), 0);

    // Without scatter the dab's radius takes the factor here.
    UnifiedFixture g;
    g.Set().tips[0].uMul = 50;
    // The same 10 is reached another way, as 50 percent of the radius 20, so the same two pixels
    // decide.
    TDabContext plain = g.Dab(100.5, 100.5, 20.0);
    ASSERT_TRUE(g.Paint(plain));
    EXPECT_EQ(g.Density(108, 100), 65535);
    EXPECT_EQ(g.Density(112, 100), 0);
}

TEST(UnifiedPainter, TipColourJitterAppliesOnceWithTheDabsNumbers) {
    UnifiedFixture f(kTarget64, 1);
    f.settings.foreground = 0xFF3060A0u;
    CBrushTip& tip = f.Set().tips[0];
    // The tip takes its own colour from the foreground here, not the engine's dabColour, which the
    // fixture left black.
    tip.uStrokeColor = 0;
    tip.uColor = kStrokeColorFore;
    tip.colorJitter.hue = 40;
    tip.colorJitter.light = 30;
    uint64_t expected = ToPixel64(0xFF3060A0u);
    // The expected colour is jittered once with the numbers the dab carries below; a second
    // application in the painter would move it further.
    tip.colorJitter.Apply(expected, 0.9, 0.1, 0.7);
    for (unsigned seed : {1u, 99u}) {
        // Two seeds must give the same colour, which would fail if the painter drew numbers of its
        // own from rand().
        std::srand(seed);
        // Removes the first round's paint, which would otherwise pass for the second's.
        f.work.setColour[0].Clear(0);
        TDabContext dab = f.Dab(100.5, 100.5, 10.0);
        dab.random[0] = 0.9;
        dab.random[1] = 0.1;
        dab.random[2] = 0.7;
        ASSERT_TRUE(f.Paint(dab));
        EXPECT_EQ(f.Colour(100, 100), expected) << seed;
    }
}

TEST(UnifiedPainter, BlurClearsItsCoverageAfterEveryDab) {
    UnifiedFixture f(kTarget32, 2);
    // Black and white stripes four pixels wide, so the dab of radius 12 covers several of both.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            f.layer32.SetPixel(x, y, (x / 4) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
    f.Set().uStrokeMix = kStrokeMixBlur;
    TDabContext dab = f.Dab(100.5, 100.5, 12.0);
    dab.first = 1;
    ASSERT_TRUE(f.Paint(dab));
    // Blur uses the density image as scratch space for the dab's coverage. What stayed there would
    // be mistaken for coverage by the next dab.
    EXPECT_TRUE(AllZero(f.work.setDensity[0]));
    // The stripes under the dab moved toward grey.
    const uint32_t p = Pixel64To32(f.Colour(100, 100));
    // Pixel 100 starts white, as 100 / 4 = 25 is odd, so a value below 255 means that black was
    // mixed in. One channel is enough, because the stripes are grey.
    const int g = int(p & 0xFF);
    EXPECT_GT(g, 0);
    EXPECT_LT(g, 255);
}

TEST(UnifiedPainter, SmudgeClearsItsCoverageToo) {
    UnifiedFixture f(kTarget32, 2);
    f.layer32.Clear(0xFF2040C0u);
    f.Set().uStrokeMix = kStrokeMixSmudge;
    TDabContext dab = f.Dab(100.5, 100.5, 12.0);
    dab.first = 1;
    // Five pixels of movement, since smudging needs somewhere to drag the colour from.
    dab.previousX = 95.5;
    ASSERT_TRUE(f.Paint(dab));
    EXPECT_TRUE(AllZero(f.work.setDensity[0]));
    // Dragging an even colour over itself must return it exactly, with no loss of alpha and no
    // drift from rounding.
    EXPECT_EQ(Pixel64To32(f.Colour(100, 100)), 0xFF2040C0u);
}

TEST(UnifiedPainter, PathTipFillsItsOutline) {
    UnifiedFixture f;
    CBrushTip& tip = f.Set().tips[0];
    tip.uType = kTipPath;
    tip.uRotType = kRotNone;
    ASSERT_TRUE(tip.ParsePath("M 0 0 L 10 0 L 10 10 L 0 10 Z"));
    // The outline's 10 units are fitted to the dab's diameter of 20, so the square runs from 90 to
    // 110 on both axes; with the rotation off its sides stay upright.
    TDabContext dab = f.Dab(100.0, 100.0, 10.0);
    ASSERT_TRUE(f.Paint(dab));
    EXPECT_EQ(f.Density(95, 95), 65535);  // a square 20 wide: its corner region is inked
    EXPECT_EQ(f.Density(112, 100), 0);
}

TEST(UnifiedPainter, BitmapTipsStampRenderedOrStraightFromTheLevels) {
    CImage32 picture(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // A disc of radius 14, as 196 is 14 squared, opaque black on transparent white. A
            // painter that took the colour and ignored the alpha would treat the surroundings
            // differently from the disc.
            const int dx = x - 16, dy = y - 16;
            *picture.PixelPtr(x, y) = dx * dx + dy * dy < 196 ? 0xFF000000u : 0x00FFFFFFu;
        }
    CBrushTipCache cache;
    ASSERT_TRUE(cache.LoadImage(picture, L"disc", 0, 0));
    struct Case {
        int dest;
        double radius;  // below 15 the tip is smaller than 30 pixels
        bool trilinear;
    };
    // The tip size is twice the radius, so 14.9 gives 29.8 and 15.0 gives exactly 30, one on each
    // side of the limit for tri-linear sampling. Both destinations are tried with the sampling on
    // and off.
    const Case cases[] = {{0, 20.0, true}, {0, 5.0, true},  {0, 5.0, false},
                          {1, 20.0, true}, {1, 5.0, true},  {1, 5.0, false},
                          {1, 14.9, true}, {0, 15.0, true}, {1, 15.0, true}};
    for (const Case& c : cases) {
        UnifiedFixture f(kTarget32, c.dest);
        f.brush.property.SetTriLinear(c.trilinear);
        CBrushParam& set = f.Set();
        set.tipCache = &cache;
        set.tips[0].uType = kTipBmp;
        set.tips[0].uRotType = kRotNone;
        TDabContext dab = f.Dab(100.5, 100.5, c.radius);
        ASSERT_TRUE(f.Paint(dab));
        // The picture is scaled to the dab, so the test asks for nearly full ink and not for
        // exactly 65535. For the colour image the top 16 bits are the alpha.
        const bool inked =
            c.dest == 0 ? f.Density(100, 100) > 60000 : (f.Colour(100, 100) >> 48) > 60000;
        EXPECT_TRUE(inked) << c.dest << " " << c.radius << " " << c.trilinear;
        // Three pixels past the radius, clear of an edge softened by scaling: column 108 for a
        // radius of 5, column 123 for 20.
        const int far = static_cast<int>(100 + c.radius + 3);
        EXPECT_EQ(c.dest == 0 ? uint64_t(f.Density(far, 100)) : f.Colour(far, 100), 0u);
        EXPECT_TRUE(dab.rect.Contains(100, 100));
        EXPECT_EQ(dab.x, 100.5);  // moved for the stamp and back
    }
}

TEST(UnifiedPainter, BadTipsPaintNothingAndDoNotCrash) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    {
        // A path tip whose outline never parsed.
        UnifiedFixture f;
        CBrushTip& tip = f.Set().tips[0];
        tip.uType = kTipPath;
        EXPECT_FALSE(tip.ParsePath(""));
        TDabContext dab = f.Dab(100.5, 100.5, 10.0);
        // The return value is left open here; what matters is that no ink arrives.
        f.Paint(dab);
        EXPECT_FALSE(f.work.setDensity[0].HasContent());
    }
    {
        // A tip of size 0.
        UnifiedFixture f;
        f.Set().tips[0].uMul = 0;
        TDabContext dab = f.Dab(100.5, 100.5, 10.0);
        f.Paint(dab);
        EXPECT_FALSE(f.work.setDensity[0].HasContent());
    }
    {
        // NaN angles on a path tip and a bitmap tip without images, NaN tip sizes.
        UnifiedFixture f(kTarget32, 1);
        CBrushTip& tip = f.Set().tips[0];
        tip.uType = kTipPath;
        tip.uRotDeg = nan;
        ASSERT_TRUE(tip.ParsePath("M 0 0 L 10 0 L 5 10 Z"));
        TDabContext dab = f.Dab(100.5, 100.5, 10.0);
        dab.angle = nan;
        // Nothing is checked after this dab or the next one. They only have to return.
        f.Paint(dab);
        tip.uType = kTipBmp;
        f.Paint(dab);
        // Scatter makes the painter take the size from tipSize, so the NaN and the 1e300 below
        // reach the radius.
        f.Set().scatterEnabled = 1;
        dab.tipSize = nan;
        EXPECT_FALSE(f.Paint(dab));
        dab.tipSize = 1e300;
        EXPECT_FALSE(f.Paint(dab));
    }
    {
        // A tip index past the list, a set without tips, NaN positions.
        UnifiedFixture f;
        TDabContext dab = f.Dab(100.5, 100.5, 10.0);
        // The set has a single tip, so 7 and -1 lie past either end of the list.
        dab.tipIndex = 7;
        EXPECT_FALSE(f.Paint(dab));
        dab.tipIndex = -1;
        EXPECT_FALSE(f.Paint(dab));
        // Back to a valid index, so that the NaN position alone is the reason for the next
        // refusal.
        dab.tipIndex = 0;
        dab.x = nan;
        EXPECT_FALSE(f.Paint(dab));
        // With the list empty, even index 0 is out of range.
        f.Set().tips.clear();
        TDabContext none = f.Dab(100.5, 100.5, 10.0);
        EXPECT_FALSE(f.Paint(none));
        // One check at the end covers all the refused dabs of this block, as the image was not
        // cleared between them.
        EXPECT_FALSE(f.work.setDensity[0].HasContent());
    }
}

TEST(UnifiedPainter, TextureRecordFollowsTheSet) {
    UnifiedFixture f;
    CImage8 texture(8, 8), inverted(8, 8);
    CBrushParam& set = f.Set();
    set.SetImages(nullptr, &texture, &inverted);
    set.uOp = 2;
    set.uEffect = 1.0;
    f.engine.textureOffsetX[0] = 5;
    f.engine.textureOffsetY[0] = 6;
    TDabMaskTexture extra;
    SetDabMaskTexture(extra, f.brush, 0, false, nullptr, f.engine);
    // Handing over the images does not switch the texture on; until the set enables it the record
    // must carry none.
    EXPECT_EQ(extra.texture, nullptr);  // unified sets start with the texture off
    set.SetTextureEnabled(true);
    SetDabMaskTexture(extra, f.brush, 0, false, nullptr, f.engine);
    EXPECT_EQ(extra.texture, &texture);
    EXPECT_EQ(extra.textureMode, 2);
    // The effect of 1.0 is carried as 255, the full strength on an 8-bit scale.
    EXPECT_EQ(extra.textureStrength, 255);
    EXPECT_EQ(extra.textureX, 5);
    EXPECT_EQ(extra.textureY, 6);
    // Erasing picks the inverted copy only with the invert-erasing flag.
    SetDabMaskTexture(extra, f.brush, 0, true, nullptr, f.engine);
    // The same record is filled again and again, so each call has to replace the texture chosen
    // before.
    EXPECT_EQ(extra.texture, &texture);
    set.uInvertErasing = 1;
    SetDabMaskTexture(extra, f.brush, 0, true, nullptr, f.engine);
    EXPECT_EQ(extra.texture, &inverted);
    // A set past the three reads the first.
    TDabTexture t;
    // Set 9 does not exist; the lookup falls back to set 0 and finds its texture.
    FillDabTexture(t, f.brush, 9, f.engine, false);
    EXPECT_EQ(t.image, &texture);
}

}  // namespace unified_painter_test
}  // namespace neet
