// The roller: it waits for three centres, unrolls its tip strip along the ribbon one tip width per
// tip-sized step, chooses tips in order, repeated or once, writes the work image of each depth,
// and replays recorded strokes to the same pixels at any thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/parallel.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/painters.h"
#include "brush/model/brush_info.h"
#include "brush/model/tip_image.h"
#include "engine/document/work_buffer.h"
#include "image/plain/image_ops.h"
#include "replay_harness.h"

namespace neet {
namespace roller_test {

const double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr int kDoc = 384;
constexpr int kOrigin = 32;
constexpr int kTip = 16;  // tips are 16 x 16, dabs of radius 8 show them at full size

// A flat tip whose ink (255 minus its luminance over white) is the given grey level.
CImage32 FlatTip(uint8_t ink) {
    CImage32 image(kTip, kTip);
    const uint32_t g = 255u - ink;
    Fill(image, 0xFF000000u | g << 16 | g << 8 | g);
    return image;
}

// Dark upper half, white lower half: shows which way up the strip lies.
CImage32 HalfTip() {
    CImage32 image(kTip, kTip);
    Fill(image, 0xFFFFFFFFu);
    FillRect(image, 0, 0, kTip, kTip / 2, 0xFF000000u);
    return image;
}

const uint8_t kInks[] = {200, 120, 60};

struct RollerFixture {
    CBrushInfo brush;
    CBrushTipCache cache;
    CStrokeInput input;
    TStrokeSettings settings;
    CBrushEngine engine;
    CBrushWorkBuffer work;
    CImageTile8 selection;

    explicit RollerFixture(int32_t depth, int tips = 3) {
        brush.SetType(kBrushRoller);
        brush.options.values[0] = 0;  // the tips' own colours
        for (int i = 0; i < tips; ++i)
            EXPECT_TRUE(cache.LoadImageNoName(FlatTip(kInks[i % 3]), i, 0));
        brush.GetParam(0).SetTipCache(&cache);
        input.SetBrush(&brush);
        EXPECT_TRUE(work.Prepare(kDoc, kDoc));
        engine.kind = kBrushRoller;
        engine.targetDepth = depth;
        engine.originX = kOrigin;
        engine.originY = kOrigin;
        engine.startTime = 4242;
        TBrushTargets& t = engine.targets;
        t.density8 = &work.density;
        t.colour32 = &work.colour;
        for (int s = 0; s < 3; ++s) {
            t.setDensity[s] = &work.setDensity[s];
            t.setColour[s] = &work.setColour[s];
            engine.copyStates[s].resize(1);
        }
    }

    TDabContext Dab(double x, double y, double r = kTip / 2) {
        TDabContext dab(&input, &settings);
        dab.x = x;
        dab.y = y;
        dab.radius = r;
        return dab;
    }

    bool Paint(TDabContext& dab) {
        bool drew = false;
        PaintDabRoller(engine, dab, drew);
        return drew;
    }

    // Dabs one tip width apart along y = 100 from x = 40; how many of them drew.
    int PaintRow(int count) {
        int drew = 0;
        for (int i = 0; i < count; ++i) {
            TDabContext dab = Dab(40 + kTip * i, 100);
            drew += Paint(dab);
        }
        return drew;
    }

    // The ink laid on the segment that the k-th drawing dab covered, read at its middle
    // (document coordinates of the density image of 8-bit layers).
    int SegmentInk(int k) const {
        return work.density.GetPixel(kOrigin + 40 + kTip * k + kTip / 2, kOrigin + 100);
    }

    double Position() const { return engine.copyStates[0][0].position; }
};

// The work image each depth paints, as a count of non-empty tiles.
struct TDepthCase {
    int32_t depth;
    const char* image;
};

const TDepthCase kDepthCases[] = {
    {kTarget1, "D8"}, {kTarget8, "D8"}, {kTarget16, "SD0"}, {kTarget32, "C32"}, {kTarget64, "SC0"}};

int Tiles(const RollerFixture& f, const char* image) {
    const std::string n = image;
    if (n == "D8") return f.work.density.CountContentTiles();
    if (n == "SD0") return f.work.setDensity[0].CountContentTiles();
    if (n == "C32") return f.work.colour.CountContentTiles();
    if (n == "SC0") return f.work.setColour[0].CountContentTiles();
    return 0;
}

TEST(Roller, FirstTwoDabsPaintNothingTheThirdPaintsOnEveryDepth) {
    for (const TDepthCase& c : kDepthCases) {
        RollerFixture f(c.depth);
        TDabContext d1 = f.Dab(40, 100), d2 = f.Dab(56, 100), d3 = f.Dab(72, 100);
        EXPECT_FALSE(f.Paint(d1)) << c.image;
        EXPECT_FALSE(f.Paint(d2)) << c.image;
        EXPECT_TRUE(d1.rect.IsEmpty());
        EXPECT_TRUE(d2.rect.IsEmpty());
        for (const char* image : {"D8", "SD0", "C32", "SC0"}) EXPECT_EQ(Tiles(f, image), 0);
        EXPECT_TRUE(f.Paint(d3)) << c.image;
        EXPECT_GT(Tiles(f, c.image), 0) << c.image;
        for (const char* image : {"D8", "SD0", "C32", "SC0"}) {
            if (std::string(image) != c.image) {
                EXPECT_EQ(Tiles(f, image), 0) << c.image;
            }
        }
        // The ribbon between the first two centres (x 40..56, y 92..108), grown by 2, in layer
        // coordinates.
        EXPECT_EQ(d3.rect, TRect(38, 90, 21, 21)) << c.image;
    }
}

TEST(Roller, StepsOneTipPerTipSizedAdvanceAndShowsTheTipsInOrder) {
    RollerFixture f(kTarget8);
    f.brush.options.values[4] = 1;  // repeat
    EXPECT_EQ(f.PaintRow(8), 6);
    EXPECT_DOUBLE_EQ(f.Position(), 6.0);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(f.SegmentInk(k), kInks[k % 3], 2) << k;
}

TEST(Roller, WithoutRepeatTheLastTipStays) {
    RollerFixture f(kTarget8);
    f.brush.options.values[4] = 0;
    EXPECT_EQ(f.PaintRow(8), 6);
    const int expected[] = {kInks[0], kInks[1], kInks[2], kInks[2], kInks[2], kInks[2]};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(f.SegmentInk(k), expected[k], 2) << k;
}

TEST(Roller, DrawOnceStopsWhenThePositionReachesTheTipCount) {
    for (int tips : {1, 3}) {
        RollerFixture f(kTarget8, tips);
        f.brush.options.values[3] = 1;
        f.brush.options.values[4] = 1;
        // Positions after the drawing dabs: 1, 2, 3 (three tips) or 1 (one tip); the dab that
        // finds the position exactly at the count draws nothing.
        EXPECT_EQ(f.PaintRow(10), tips) << tips;
        EXPECT_DOUBLE_EQ(f.Position(), tips);
        for (int k = 0; k < tips; ++k) EXPECT_NEAR(f.SegmentInk(k), kInks[k], 2) << tips;
        EXPECT_EQ(f.SegmentInk(tips), 0) << tips;
    }
}

TEST(Roller, HalfTipSizedStepsAdvanceHalfATip) {
    RollerFixture f(kTarget8);
    for (int i = 0; i < 5; ++i) {
        TDabContext dab = f.Dab(40 + 8 * i, 100);
        f.Paint(dab);
    }
    EXPECT_DOUBLE_EQ(f.Position(), 1.5);
}

TEST(Roller, AFlippedDabTurnsTheStripOver) {
    int upper[2], lower[2];
    for (int flip : {0, 1}) {
        RollerFixture f(kTarget8, 0);
        ASSERT_TRUE(f.cache.LoadImageNoName(HalfTip(), 0, 0));
        for (int i = 0; i < 3; ++i) {
            TDabContext dab = f.Dab(40 + kTip * i, 100);
            dab.flip = flip;
            f.Paint(dab);
        }
        // The ribbon's +normal side is y < 100 for a stroke to the right.
        upper[flip] = f.work.density.GetPixel(kOrigin + 48, kOrigin + 95);
        lower[flip] = f.work.density.GetPixel(kOrigin + 48, kOrigin + 105);
    }
    EXPECT_GT(upper[0], 200);
    EXPECT_LT(lower[0], 20);
    EXPECT_LT(upper[1], 20);
    EXPECT_GT(lower[1], 200);
}

TEST(Roller, FlowScalesTheInk) {
    RollerFixture f(kTarget8, 1);
    for (int i = 0; i < 3; ++i) {
        TDabContext dab = f.Dab(40 + kTip * i, 100);
        dab.flow = 0.5;
        f.Paint(dab);
    }
    // trunc(0.5 x 255) = 127 of the tip's 200.
    EXPECT_NEAR(f.SegmentInk(0), 200 * 127 / 255, 2);
}

TEST(Roller, ColourRollerPaintsTheTipsColoursOrTheForeground) {
    RollerFixture f(kTarget32, 1);
    f.PaintRow(3);
    const uint32_t raw = f.work.colour.GetPixel(kOrigin + 48, kOrigin + 100);
    EXPECT_EQ(raw, 0xFF373737u);  // the tip's own grey, 255 - 200

    RollerFixture g(kTarget32, 1);
    g.brush.options.values[0] = 1;  // apply the foreground: dark parts take it
    g.settings.foreground = 0xFF0000FFu;
    g.settings.background = 0xFFFFFFFFu;
    g.PaintRow(3);
    const uint32_t tinted = g.work.colour.GetPixel(kOrigin + 48, kOrigin + 100);
    EXPECT_EQ(tinted >> 24, 0xFFu);
    EXPECT_LT((tinted >> 16) & 0xFF, 0x60u);
    EXPECT_GT(tinted & 0xFF, 0xD0u);
}

TEST(Roller, HueShiftAndDeepLayersKeepTheTipsColour) {
    RollerFixture f(kTarget32, 0);
    CImage32 red(kTip, kTip);
    Fill(red, 0xFFFF0000u);
    ASSERT_TRUE(f.cache.LoadImageNoName(red, 0, 0));
    f.brush.options.values[1] = 50;  // half a turn: red becomes cyan
    f.PaintRow(3);
    EXPECT_EQ(f.work.colour.GetPixel(kOrigin + 48, kOrigin + 100), 0xFF00FFFFu);

    // 64-bit layers take the same strip into the set's colour image, widened.
    RollerFixture g(kTarget64, 1);
    g.PaintRow(3);
    EXPECT_EQ(g.work.setColour[0].GetPixel(kOrigin + 48, kOrigin + 100), Pixel32To64(0xFF373737u));
}

TEST(Roller, TheSelectionCutsTheRibbon) {
    RollerFixture f(kTarget8, 1);
    f.selection.Resize(kDoc, kDoc);
    f.selection.FillRect(0, 0, kDoc, kDoc, 255);
    f.selection.FillRect(0, 0, kOrigin + 48, kDoc, 0);
    f.engine.targets.selection = &f.selection;
    f.PaintRow(3);
    EXPECT_EQ(f.work.density.GetPixel(kOrigin + 44, kOrigin + 100), 0);
    EXPECT_NEAR(f.work.density.GetPixel(kOrigin + 52, kOrigin + 100), kInks[0], 2);
}

TEST(Roller, BadInputPaintsNothing) {
    // No tip cache at all.
    {
        RollerFixture f(kTarget8);
        f.brush.GetParam(0).SetTipCache(nullptr);
        EXPECT_EQ(f.PaintRow(5), 0);
        EXPECT_EQ(f.work.density.CountContentTiles(), 0);
    }
    // Radius 0 and broken radii.
    for (double r : {0.0, -3.0, kNan}) {
        RollerFixture f(kTarget8);
        int drew = 0;
        for (int i = 0; i < 5; ++i) {
            TDabContext dab = f.Dab(40 + kTip * i, 100, r);
            drew += f.Paint(dab);
            EXPECT_TRUE(dab.rect.IsEmpty());
        }
        EXPECT_EQ(drew, 0) << r;
        EXPECT_EQ(f.work.density.CountContentTiles(), 0);
    }
    // A centre that is not a number is skipped: it neither paints nor joins the ribbon.
    {
        RollerFixture f(kTarget8);
        TDabContext a = f.Dab(40, 100), b = f.Dab(56, 100), bad = f.Dab(kNan, 100),
                    c = f.Dab(72, 100);
        EXPECT_FALSE(f.Paint(a));
        EXPECT_FALSE(f.Paint(b));
        EXPECT_FALSE(f.Paint(bad));
        EXPECT_TRUE(bad.rect.IsEmpty());
        EXPECT_TRUE(f.Paint(c));
        EXPECT_EQ(f.engine.copyStates[0][0].points.size(), 3u);
    }
    // A copy without a state, no brush, no target image.
    {
        RollerFixture f(kTarget8);
        f.PaintRow(2);
        TDabContext dab = f.Dab(72, 100);
        dab.copyIndex = 5;
        EXPECT_FALSE(f.Paint(dab));
        dab.copyIndex = 0;
        dab.input = nullptr;
        EXPECT_FALSE(f.Paint(dab));
        f.engine.targets.density8 = nullptr;
        TDabContext last = f.Dab(88, 100);
        EXPECT_FALSE(f.Paint(last));
    }
    // A position that went bad is started over.
    {
        RollerFixture f(kTarget8);
        f.engine.copyStates[0][0].position = kNan;
        EXPECT_EQ(f.PaintRow(3), 1);
        EXPECT_DOUBLE_EQ(f.Position(), 1.0);
    }
}

// --- Recorded strokes ----------------------------------------------------------------------------

class RollerReplay : public ::testing::Test {
protected:
    void SetUp() override {
        wasMultiThreaded_ = IsMultiThreaded();
        threads_ = GetConfiguredThreadCount();
        ASSERT_TRUE(test::LoadStrokeFile("stroke_wave.txt", wave_));
        for (int i = 0; i < 3; ++i) {
            CImage32 tip(10 + 6 * i, 24);
            Fill(tip, 0xFFFFFFFFu);
            FillRect(tip, 2, 3 + i, 4 + 3 * i, 14, 0xFF2060A0u + 0x203000u * uint32_t(i));
            ASSERT_TRUE(cache_.LoadImageNoName(tip, i, 0));
        }
    }
    void TearDown() override {
        SetMultiThreaded(wasMultiThreaded_);
        SetThreadCount(threads_);
    }

    uint64_t Replay(int32_t depth, test::CReplayTarget* target = nullptr) {
        test::TReplayOptions o;
        o.kind = kBrushRoller;
        o.depth = depth;
        o.seed = 99;
        o.settings.foreground = 0xFF2050C0u;
        o.settings.background = 0xFFF0E0A0u;
        o.settings.baseSize = 14.0;
        o.settings.opacity = 0.85;
        CBrushInfo brush = test::MakeReplayBrush(kBrushRoller);
        brush.options.values[2] = 30;  // hue jitter
        brush.GetParam(0).SetTipCache(&cache_);
        return test::ReplayStroke(wave_, brush, o, target);
    }

    std::vector<test::TReplaySample> wave_;
    CBrushTipCache cache_;
    bool wasMultiThreaded_ = true;
    int threads_ = 0;
};

TEST_F(RollerReplay, SamePixelsOnEveryRunAndThreadCount) {
    for (int32_t depth : {kTarget1, kTarget8, kTarget16, kTarget32, kTarget64}) {
        SetMultiThreaded(false);
        test::CReplayTarget target(depth, 320, 240);
        const uint64_t serial = Replay(depth, &target);
        EXPECT_FALSE(target.Unchanged()) << depth;
        EXPECT_EQ(Replay(depth), serial) << depth;
        SetMultiThreaded(true);
        for (int threads : {1, 2, 8}) {
            SetThreadCount(threads);
            EXPECT_EQ(Replay(depth), serial) << "depth " << depth << " threads " << threads;
        }
    }
}

}  // namespace roller_test
}  // namespace neet
