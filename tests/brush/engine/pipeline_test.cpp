// Dab placement: first dabs, spacing along lines, symmetry copies, the held-back segments of
// DrawSegment, scatter and draw-count limits, the dot kind's dense candidates and the random
// draws of a stroke's start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/numeric/random.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "replay_harness.h"

namespace neet {
namespace pipeline_test {

// One brush, its input and an engine, with the points given in target pixels.
struct TStroke {
    CBrushInfo brush;
    CStrokeInput input;
    TStrokeSettings settings;
    CBrushEngine engine;
    CDirtyTileGrid grid{1024, 1024, 128};

    explicit TStroke(int32_t kind, double baseSize = 20.0) {
        brush.SetType(kind);
        brush.GetParam(0).uEnabled = 1;
        input.SetBrush(&brush);
        input.smooth = 0;
        engine.SetBrushKind(kind);
        engine.SetCanvasInfo(1024, 1024, 600, 0.0, 1.0);
        settings.baseSize = baseSize;
    }
    void Add(double x, double y, double pressure = 1.0) {
        TStrokePoint p;
        p.Set(x, y, pressure);
        ASSERT_TRUE(input.AddPoint(p));
    }
    // A new stroke over the range; the dabs of one set.
    std::vector<TDabContext> Place(int a, int b, int set = 0) {
        engine.lastEnd = CBrushEngine::kNewStroke;
        std::vector<TDabContext> dabs;
        EXPECT_TRUE(engine.PrepareSegment(input, settings, a, b, grid));
        EXPECT_TRUE(engine.PlaceDabs(input, settings, a, b, dabs, set));
        return dabs;
    }
};

double Gap(const TDabContext& a, const TDabContext& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

TEST(Pipeline, OnePointStrokeGivesOneDabPerEnabledSet) {
    // (-2, -1) is DrawSegment's first range; (0, 1) the whole stroke.
    const int ranges[][2] = {{-2, -1}, {0, 1}, {-3, -2}};
    for (const auto& range : ranges) {
        TStroke s(kBrushPen);
        s.brush.GetParam(2).uEnabled = 1;
        s.Add(50.5, 60.25);
        for (int set : {0, 2}) {
            s.engine.lastEnd = CBrushEngine::kNewStroke;
            std::vector<TDabContext> dabs = s.Place(range[0], range[1], set);
            ASSERT_EQ(dabs.size(), 1u) << "range " << range[0] << " set " << set;
            EXPECT_EQ(dabs[0].x, 50.5);
            EXPECT_EQ(dabs[0].y, 60.25);
            EXPECT_EQ(dabs[0].set, set);
            EXPECT_EQ(dabs[0].first, 1);
            EXPECT_EQ(dabs[0].dabIndex, 0);
            EXPECT_DOUBLE_EQ(dabs[0].radius, 10.0);
        }
    }
}

TEST(Pipeline, SpacingAlongALineFollowsTheBaseInterval) {
    // Radius 20, pen interval 0.1: a dab every 2 pixels, candidates every 0.4 pixel. The short
    // first segment ends between candidates; its remainder must not open a gap in the long one.
    TStroke s(kBrushPen, 40.0);
    s.Add(10, 100);
    s.Add(13, 100);
    s.Add(513, 100);
    s.Add(700, 350);
    s.Add(701, 350);
    std::vector<TDabContext> dabs = s.Place(0, s.input.GetCount());
    ASSERT_GT(dabs.size(), 300u);
    const double spacing = 0.1 * 20.0;
    const double candidate = 0.02 * 20.0;
    for (size_t i = 1; i < dabs.size(); ++i) {
        const double gap = Gap(dabs[i - 1], dabs[i]);
        EXPECT_GE(gap, spacing - 1e-9) << "dab " << i;
        EXPECT_LE(gap, spacing + candidate + 1e-9) << "dab " << i;
        EXPECT_EQ(dabs[i].dabIndex, static_cast<int>(i));
        EXPECT_EQ(dabs[i].previousX, dabs[i - 1].x);
    }
    // The line is covered from its first point to its last.
    EXPECT_EQ(dabs.front().x, 10.0);
    EXPECT_NEAR(dabs.back().x, 701.0, spacing + candidate);
}

TEST(Pipeline, StepAtTheIntervalThresholdEmitsTheDab) {
    // Relative distance exactly equal to the interval is wanted: with radius 10 and pen interval
    // 0.1, points one pixel apart each get a dab, up to the last, whose segment has no length.
    TStroke s(kBrushPen, 20.0);
    for (int i = 0; i < 6; ++i) s.Add(100 + i, 100);
    std::vector<TDabContext> dabs = s.Place(0, s.input.GetCount());
    ASSERT_EQ(dabs.size(), 5u);
    for (size_t i = 0; i < dabs.size(); ++i) EXPECT_DOUBLE_EQ(dabs[i].x, 100.0 + i);
}

TEST(Pipeline, SpacingFollowsTheRadiusAsThePressureChanges) {
    // Pressure rising and falling steeply along a line: the radius grows five-fold over 200
    // pixels, or shrinks as much. Every dab lies the pen interval (0.1) of the mean radius of it
    // and its predecessor from that predecessor, or at most one candidate step (2 % of the radius
    // from radius 15 up) further.
    const double ramps[][2] = {{0.2, 1.0}, {1.0, 0.2}};
    for (const auto& ramp : ramps) {
        TStroke s(kBrushPen, 200.0);
        for (int i = 0; i <= 40; ++i)
            s.Add(100 + 5 * i, 300, ramp[0] + (ramp[1] - ramp[0]) * i / 40);
        std::vector<TDabContext> dabs = s.Place(0, s.input.GetCount());
        ASSERT_GT(dabs.size(), 30u);
        double smallest = dabs[0].radius, largest = dabs[0].radius;
        for (size_t i = 1; i < dabs.size(); ++i) {
            const double r = dabs[i].radius, last = dabs[i - 1].radius;
            smallest = std::min(smallest, r);
            largest = std::max(largest, r);
            ASSERT_GE(r, 15.0);
            const double gap = Gap(dabs[i - 1], dabs[i]);
            const double spacing = 0.1 * (r + last) * 0.5;
            EXPECT_GE(gap, spacing - 1e-9) << "dab " << i << " radius " << r;
            // The candidate before this one was too close; its radius lay between the two.
            const double larger = std::max(r, last);
            EXPECT_LE(gap, 0.1 * (larger + last) * 0.5 + 0.02 * larger + 1e-9)
                << "dab " << i << " radius " << r;
        }
        EXPECT_GT(largest, 4.0 * smallest);
    }
}

TEST(Pipeline, ScatterDensityOfExactlyOneParticleEmitsOneParticle) {
    // A unified scatter set with one particle per diameter travelled, radius 1: the first
    // candidate of a range lies exactly one diameter from the stroke's first point, so it carries
    // exactly one particle, and the walk goes on from it with nothing carried.
    TStroke s(kBrushUnified, 2.0);
    CBrushParam& p = s.brush.GetParam(0);
    p.uDraw = kDrawNormal;
    p.scatterEnabled = 1;
    p.uTimes = 1.0;
    s.Add(100, 100);
    s.Add(102, 100);
    s.Add(140, 100);
    std::vector<TDabContext> dabs = s.Place(1, s.input.GetCount());
    ASSERT_FALSE(dabs.empty());
    EXPECT_EQ(dabs[0].pointIndex, 1);
    EXPECT_EQ(dabs[0].fraction, 0.0);
    EXPECT_EQ(dabs[0].radius, 1.0);
    int atFirst = 0;
    for (const TDabContext& d : dabs) atFirst += d.pointIndex == 1 && d.fraction == 0.0;
    EXPECT_EQ(atFirst, 1);
    // About one particle per two pixels of the 38-pixel segment.
    EXPECT_GE(dabs.size(), 17u);
    EXPECT_LE(dabs.size(), 20u);
}

TEST(Pipeline, MirroredRotationAtTheLargestCopyCount) {
    // 256 rotated copies, each also mirrored: copies 256 to 511 are the mirrored ones. A count
    // past the largest is held to it and gives the same dabs.
    auto place = [](int32_t count) {
        TStroke s(kBrushPen, 20.0);
        TSymmetry rotation;
        rotation.mode = TSymmetry::kRotation;
        rotation.count = count;
        rotation.mirrored = true;
        s.engine.SetSymmetry(rotation);
        s.Add(600, 450);
        return s.Place(0, 1);
    };
    const int most = TSymmetry::kMaxRotationCopies;
    ASSERT_EQ(most, 256);
    const std::vector<TDabContext> dabs = place(most);
    ASSERT_EQ(dabs.size(), size_t(2 * most));
    for (int j = 0; j < 2 * most; ++j) {
        const TDabContext& d = dabs[size_t(j)];
        EXPECT_EQ(d.copyIndex, j);
        EXPECT_EQ(d.flip, j >= most ? 1 : 0) << "copy " << j;
        EXPECT_EQ(d.copyCount, 2 * most);
        // Every copy keeps its distance from the canvas centre.
        EXPECT_NEAR(std::hypot(d.x - 512, d.y - 512), std::hypot(600 - 512, 450 - 512), 1e-6);
    }
    // The mirrored copy of the drawn dab is its reflection in the line through the centre
    // at half a sector, not the dab itself.
    EXPECT_GT(Gap(dabs[0], dabs[size_t(most)]), 1.0);
    for (int32_t count : {most + 1, most + 1000}) {
        const std::vector<TDabContext> over = place(count);
        ASSERT_EQ(over.size(), dabs.size()) << count;
        for (size_t j = 0; j < dabs.size(); ++j) {
            EXPECT_EQ(over[j].flip, dabs[j].flip) << count << " copy " << j;
            EXPECT_EQ(over[j].copyCount, dabs[j].copyCount);
            EXPECT_EQ(over[j].x, dabs[j].x) << count << " copy " << j;
            EXPECT_EQ(over[j].y, dabs[j].y) << count << " copy " << j;
        }
    }
}

TEST(Pipeline, FirstRangeWithSeveralPointsPlacesNoDabBeforeTheStroke) {
    // DrawSegment's first range starts two points before the stroke when several points came at
    // once; the walk there stands on the first point and never reaches back past it.
    // The bitmap kind rotating along the stroke skips the points before the stroke one by one.
    const int32_t kinds[] = {kBrushPen, kBrushBitmap};
    for (int n = 0; n < 4; ++n) {
        const uint8_t smooth = n % 2;
        TStroke s(kinds[n / 2], 20.0);
        s.brush.options.values[1] = 1;
        s.input.smooth = smooth;
        for (int i = 0; i < 5; ++i) s.Add(100 + 10 * i, 100);
        const int held = smooth ? 3 : 2;
        std::vector<TDabContext> dabs = s.Place(-held, s.input.GetCount() - held);
        ASSERT_FALSE(dabs.empty());
        if (n < 2) EXPECT_EQ(dabs[0].x, 100.0);
        for (const TDabContext& d : dabs) {
            EXPECT_GE(d.x, 100.0) << "case " << n;
            EXPECT_EQ(d.y, 100.0);
        }
    }
}

TEST(Pipeline, MirrorDoublesTheDabsWithTheirOwnIndices) {
    TStroke s(kBrushPen, 20.0);
    TSymmetry mirror;
    mirror.mode = TSymmetry::kMirror;
    mirror.mirrorAxis = TSymmetry::kVertical;
    s.engine.SetSymmetry(mirror);
    s.engine.SetOrigin(128, 0);
    s.Add(100, 200);
    s.Add(140, 230);
    std::vector<TDabContext> dabs = s.Place(0, s.input.GetCount());
    ASSERT_EQ(dabs.size() % 2, 0u);
    const size_t c = dabs.size() / 2;
    ASSERT_GT(c, 10u);
    for (size_t i = 0; i < c; ++i) {
        const TDabContext& a = dabs[i];
        const TDabContext& b = dabs[c + i];
        EXPECT_EQ(a.copyIndex, 0);
        EXPECT_EQ(a.flip, 0);
        EXPECT_EQ(b.copyIndex, 1);
        EXPECT_EQ(b.flip, 1);
        EXPECT_EQ(a.dabIndex, static_cast<int>(i));
        EXPECT_EQ(b.dabIndex, static_cast<int>(i));
        EXPECT_EQ(a.copyCount, 2);
        // Mirrored about the canvas centre in document pixels: 1024 - (x + 128) - 128.
        EXPECT_DOUBLE_EQ(b.x, 768.0 - a.x);
        EXPECT_DOUBLE_EQ(b.y, a.y);
        EXPECT_DOUBLE_EQ(b.previousX, 768.0 - a.previousX);
    }
    EXPECT_EQ(s.engine.GetStrokeRecords(0).size(), dabs.size());
    EXPECT_EQ(s.engine.dabCounters[0][0], static_cast<int>(c));
    EXPECT_EQ(s.engine.dabCounters[0][1], static_cast<int>(c));
}

TEST(Pipeline, DrawSegmentHoldsBackTheNewestSegments) {
    for (uint8_t smooth : {0, 1}) {
        CBrushInfo brush = test::MakeReplayBrush(kBrushPen);
        test::CReplayTarget target(kTarget32, 320, 240);
        CBrushEngine engine;
        engine.SetBrushKind(kBrushPen);
        engine.SetCanvasInfo(320, 240, 600, 0.0, 1.0);
        CStrokeInput input;
        input.SetBrush(&brush);
        input.smooth = smooth;
        TStrokeSettings settings;
        settings.baseSize = 6.0;
        const int held = smooth ? 3 : 2;
        for (int m = 1; m <= 12; ++m) {
            TStrokePoint p;
            p.Set(20.0 + 10.0 * (m - 1), 100.0, 1.0);
            ASSERT_TRUE(input.AddPoint(p));
            target.Bind(engine);
            TRect rect;
            CDirtyTileGrid grid(320, 240, 128);
            engine.DrawSegment(input, settings, m - 1, rect, grid);
            const double reach = 20.0 + 10.0 * std::max(m - held, 0);
            double furthest = 0.0;
            for (const TDabContext& d : engine.GetStrokeRecords(0)) {
                furthest = std::max(furthest, d.x);
                EXPECT_LT(d.pointIndex, std::max(m - held, 1)) << "smooth " << int(smooth);
            }
            EXPECT_LE(furthest, reach + 1e-9) << "points " << m << " smooth " << int(smooth);
            if (m > held + 1) {
                // Every segment before the held-back ones is drawn up to the spacing.
                EXPECT_GT(furthest, reach - 10.0) << "points " << m;
            }
        }
        // Drawing the stroke whole reaches the last point.
        TRect rect;
        CDirtyTileGrid grid(320, 240, 128);
        engine.DrawWholeStroke(input, settings, rect, grid);
        double furthest = 0.0;
        for (const TDabContext& d : engine.GetStrokeRecords(0)) furthest = std::max(furthest, d.x);
        EXPECT_GT(furthest, 20.0 + 10.0 * 11 - 1.0);
    }
}

TEST(Pipeline, DrawSegmentWithoutNewPointsDrawsNothing) {
    CBrushInfo brush = test::MakeReplayBrush(kBrushPen);
    test::CReplayTarget target(kTarget32, 320, 240);
    CBrushEngine engine;
    engine.SetBrushKind(kBrushPen);
    CStrokeInput input;
    input.SetBrush(&brush);
    TStrokePoint p;
    p.Set(40, 40, 1.0);
    input.AddPoint(p);
    TStrokeSettings settings;
    target.Bind(engine);
    TRect rect;
    CDirtyTileGrid grid(320, 240, 128);
    engine.DrawSegment(input, settings, 0, rect, grid);
    ASSERT_EQ(engine.GetStrokeRecords(0).size(), 1u);
    EXPECT_FALSE(engine.DrawSegment(input, settings, 1, rect, grid));
    EXPECT_FALSE(engine.DrawSegment(input, settings, 5, rect, grid));
    // The stroke was not restarted: its record list still holds the first dab.
    EXPECT_EQ(engine.GetStrokeRecords(0).size(), 1u);
}

TEST(Pipeline, ScatterEmitsNoParticlesFromANegativeRangeStart) {
    TStroke s(kBrushScatter, 20.0);
    for (int i = 0; i < 5; ++i) s.Add(100 + 15 * i, 100);
    EXPECT_TRUE(s.Place(-2, 3).empty());
    EXPECT_FALSE(s.Place(0, 3).empty());
}

TEST(Pipeline, UnifiedDrawCountStopsAfterCountTimesTips) {
    TStroke s(kBrushUnified, 20.0);
    CBrushParam& p = s.brush.GetParam(0);
    p.tips.resize(3);
    p.uDraw = kDrawNormal;
    p.scatterEnabled = 0;
    p.uDrawCount = 2;
    for (int i = 0; i < 20; ++i) s.Add(100 + 20 * i, 100);
    std::vector<TDabContext> dabs = s.Place(0, s.input.GetCount());
    EXPECT_EQ(dabs.size(), 6u);
    // Without a limit the same stroke places many more.
    p.uDrawCount = 0;
    EXPECT_GT(s.Place(0, s.input.GetCount()).size(), 6u);
}

TEST(Pipeline, DotKindHasHalfPixelRadiusAndDenseCandidates) {
    TStroke s(kBrushDot, 30.0);
    s.Add(100, 100, 0.3);
    s.Add(200, 100, 1.0);
    s.Add(201, 100, 1.0);
    EXPECT_DOUBLE_EQ(s.engine.GetDabStep(s.brush, 0.5, 100.0, 0.1, false), 0.005 / 100.0);
    std::vector<TDabContext> dabs = s.Place(0, s.input.GetCount());
    // Interval 0.1 of radius 0.5: a dab every 0.05 pixel along the 100-pixel segment.
    EXPECT_GE(dabs.size(), 1800u);
    EXPECT_LE(dabs.size(), 2030u);
    for (const TDabContext& d : dabs) ASSERT_EQ(d.radius, 0.5);
}

TEST(Pipeline, DabStepRules) {
    TStroke s(kBrushPen);
    const CBrushEngine& e = s.engine;
    // Small hard pen: 20 % capped by the interval (10 %) of the radius per candidate.
    EXPECT_DOUBLE_EQ(e.GetDabStep(s.brush, 10.0, 100.0, 0.1, false), 0.1 * 10.0 / 100.0);
    // At radius 15 the fraction drops to 2 %.
    EXPECT_DOUBLE_EQ(e.GetDabStep(s.brush, 15.0, 100.0, 0.1, false), 0.02 * 15.0 / 100.0);
    // Never more than a fifth of a segment.
    EXPECT_DOUBLE_EQ(e.GetDabStep(s.brush, 10.0, 1.0, 0.1, false), 0.2);
    // Tiny radii: at least 0.1 pixel, or 0.01 pixel for scatter.
    EXPECT_DOUBLE_EQ(e.GetDabStep(s.brush, 0.05, 100.0, 0.1, false), 0.1 / 100.0);
    EXPECT_DOUBLE_EQ(e.GetDabStep(s.brush, 0.05, 100.0, 0.1, true), 0.01 / 100.0);
    s.engine.SetBrushKind(kBrushBitmap);
    EXPECT_DOUBLE_EQ(e.GetDabStep(s.brush, 10.0, 100.0, 0.1, false), 0.1 * 10.0 / 100.0 / 5.0);
}

TEST(Pipeline, StrokeStartDrawsItsRandomNumbersInOrder) {
    TStroke s(kBrushPen);
    s.settings.foreground = 0xFF102030u;
    s.settings.background = 0xFFF0E0D0u;
    s.brush.GetParam(1).uStrokeColor = kStrokeColorBack;
    s.brush.GetParam(2).uStrokeColor = kStrokeColorSpec;
    s.brush.GetParam(2).uStrokeColorSpec = 0xFF112233u;
    CImage8 texture(37, 23);
    s.brush.GetParam(1).textureScaled = &texture;
    s.brush.GetParam(1).uRandomOfs = 1;
    s.Add(10, 10);

    SRand(4711);
    std::vector<int> draws;
    for (int i = 0; i < 16; ++i) draws.push_back(Rand());
    SRand(4711);
    ASSERT_TRUE(s.engine.PrepareSegment(s.input, s.settings, 0, 1, s.grid));
    // Per set three jitter draws and the set random; set 1 also its texture offset; then the
    // stroke random.
    EXPECT_EQ(s.engine.setRandom[0], draws[3] / 32767.0);
    EXPECT_EQ(s.engine.setRandom[1], draws[7] / 32767.0);
    EXPECT_EQ(s.engine.textureOffsetX[1], draws[8] % 37);
    EXPECT_EQ(s.engine.textureOffsetY[1], draws[9] % 23);
    EXPECT_EQ(s.engine.setRandom[2], draws[13] / 32767.0);
    EXPECT_EQ(s.engine.GetStrokeRandom(), draws[14] / 32767.0);
    EXPECT_EQ(s.engine.textureOffsetX[0], 0);
    EXPECT_EQ(s.engine.dabColour[0], Pixel32To64(0xFF102030u));
    EXPECT_EQ(s.engine.dabColour[1], Pixel32To64(0xFFF0E0D0u));
    EXPECT_EQ(s.engine.dabColour[2], Pixel32To64(0xFF112233u));
    EXPECT_EQ(Rand(), draws[15]);

    // A range that continues the stroke draws nothing new.
    SRand(99);
    const int expected = Rand();
    SRand(99);
    ASSERT_TRUE(s.engine.PrepareSegment(s.input, s.settings, 1, 2, s.grid));
    EXPECT_EQ(Rand(), expected);
}

}  // namespace pipeline_test
}  // namespace neet
