// Bad stroke input reaching the pipeline: empty strokes, points that are not numbers or lie
// absurdly far out, odd pressures, a hundred thousand samples on one spot, tiny and huge radii,
// and segments far longer than any canvas. Each ends, without a crash, in bounded time and memory.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "replay_harness.h"

namespace neet {
namespace pipeline_bad_input_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct TPainted {
    CBrushInfo brush = test::MakeReplayBrush(kBrushPen);
    test::CReplayTarget target{kTarget32, 320, 240};
    CBrushEngine engine;
    CStrokeInput input;
    TStrokeSettings settings;

    TPainted() {
        engine.SetBrushKind(kBrushPen);
        engine.SetCanvasInfo(320, 240, 600, 0.0, 1.0);
        input.SetBrush(&brush);
        input.smooth = 0;
        settings.baseSize = 8.0;
        target.Bind(engine);
    }
    // Bypasses the input's own checks, as a damaged saved stroke would.
    void Push(double x, double y, double pressure = 1.0) {
        TStrokePoint p;
        p.x = x;
        p.y = y;
        p.pen.pressure = pressure;
        input.points.push_back(p);
    }
    bool DrawWhole() {
        TRect rect;
        CDirtyTileGrid grid(320, 240, 128);
        return engine.DrawWholeStroke(input, settings, rect, grid);
    }
};

TEST(PipelineBadInput, EmptyStrokeDrawsNothing) {
    TPainted p;
    TRect rect(1, 2, 3, 4);
    CDirtyTileGrid grid(320, 240, 128);
    std::vector<TDabContext> records;
    EXPECT_FALSE(p.engine.DrawSegment(p.input, p.settings, 0, rect, grid));
    EXPECT_TRUE(rect.IsEmpty());
    EXPECT_FALSE(p.engine.DrawWholeStroke(p.input, p.settings, rect, grid));
    EXPECT_FALSE(p.engine.DrawRangeOnce(p.input, p.settings, 0, 3, rect, grid));
    EXPECT_FALSE(p.engine.DrawStrokeRecords(records, p.input, p.settings, grid, 0));
    EXPECT_FALSE(p.engine.PrepareSegment(p.input, p.settings, 0, 1, grid));
    EXPECT_FALSE(p.engine.PlaceDabs(p.input, p.settings, 0, 1, records, 0));
    EXPECT_TRUE(p.target.Unchanged());
    // A stroke without a brush is refused too.
    p.Push(10, 10);
    p.input.SetBrush(nullptr);
    EXPECT_FALSE(p.engine.DrawWholeStroke(p.input, p.settings, rect, grid));
    // So are sets outside 0..2.
    p.input.SetBrush(&p.brush);
    EXPECT_FALSE(p.engine.DrawStrokeRecords(records, p.input, p.settings, grid, 3));
    EXPECT_FALSE(p.engine.PlaceDabs(p.input, p.settings, 0, 1, records, -1));
}

TEST(PipelineBadInput, PointsThatAreNotNumbersOrLieFarOutPlaceNoDabThere) {
    const double far[][2] = {{kNaN, 50},  {50, kNaN},   {kInf, 50},     {50, -kInf},
                             {1e308, 50}, {50, -1e308}, {1e308, 1e308}, {-1e308, 1e308},
                             {4e7, 50},   {50, -4e7}};
    for (const auto& bad : far) {
        for (uint8_t smooth : {0, 1}) {
            TPainted p;
            p.input.smooth = smooth;
            p.Push(40, 50);
            p.Push(bad[0], bad[1]);
            p.Push(80, 60);
            p.Push(120, 60);
            p.Push(-bad[0], bad[1]);
            p.Push(160, 70);
            p.Push(200, 70);
            p.DrawWhole();
            const std::vector<TDabContext>& dabs = p.engine.GetStrokeRecords(0);
            EXPECT_FALSE(dabs.empty());
            for (const TDabContext& d : dabs) {
                ASSERT_TRUE(std::isfinite(d.x) && std::isfinite(d.y));
                // A straight walk jumps the far segments; a curved one may swing wide near them
                // but stays where dab rectangles can be computed.
                const double reach = smooth ? 16777216.0 : 320.0;
                ASSERT_TRUE(std::fabs(d.x) <= reach && std::fabs(d.y) <= reach)
                    << d.x << ", " << d.y << " from " << bad[0] << ", " << bad[1];
                if (!smooth) ASSERT_TRUE(d.x >= 0 && d.y >= 0 && d.y <= 240);
                ASSERT_TRUE(std::isfinite(d.radius));
            }
        }
    }
}

TEST(PipelineBadInput, AStrokeOfOneFarPointDrawsNothing) {
    TPainted p;
    p.Push(1e308, -1e308);
    EXPECT_FALSE(p.DrawWhole());
    EXPECT_TRUE(p.engine.GetStrokeRecords(0).empty());
    EXPECT_TRUE(p.target.Unchanged());
}

TEST(PipelineBadInput, OddPressuresGiveDabsInRange) {
    const double pressures[] = {-1.0, kNaN, 5.0, kInf, -kInf, 1.0 + 1e-12, 0.0};
    for (double exponent : {1.0, 2.0, kNaN}) {
        TPainted p;
        p.settings.pressureExponent = exponent;
        p.brush.GetParam(0).uSizeControl.inputs[kControlPressure] = 1;
        p.brush.GetParam(0).uOpacityControl.inputs[kControlPressure] = 1;
        double x = 30;
        for (double pressure : pressures) {
            p.Push(x, 100, pressure);
            x += 25;
        }
        p.DrawWhole();
        const std::vector<TDabContext>& dabs = p.engine.GetStrokeRecords(0);
        ASSERT_FALSE(dabs.empty());
        for (const TDabContext& d : dabs) {
            EXPECT_GE(d.pen.pressure, 0.0);
            EXPECT_LE(d.pen.pressure, 1.0);
            EXPECT_GE(d.radius, 0.1);
            EXPECT_LE(d.radius, 4.0);
            EXPECT_GE(d.opacity, 0.0);
            EXPECT_LE(d.opacity, 1.0);
        }
    }
}

TEST(PipelineBadInput, HundredThousandSamplesOnOnePointGiveOneDab) {
    TPainted p;
    TStrokePoint sample;
    sample.Set(100.25, 80.5, 0.7);
    TRect rect;
    CDirtyTileGrid grid(320, 240, 128);
    for (int i = 0; i < 100000; ++i) {
        const int before = p.input.GetCount();
        ASSERT_TRUE(p.input.AddPoint(sample));
        p.engine.DrawSegment(p.input, p.settings, before, rect, grid);
    }
    EXPECT_EQ(p.engine.GetStrokeRecords(0).size(), 1u);
    p.DrawWhole();
    EXPECT_EQ(p.engine.GetStrokeRecords(0).size(), 1u);
}

TEST(PipelineBadInput, TinyAndHugeRadii) {
    for (double radius : {0.1, 5000.0}) {
        TPainted p;
        p.settings.baseSize = radius * 2.0;
        p.Push(100, 100);
        p.Push(130, 110);
        p.Push(160, 100);
        p.DrawWhole();
        const std::vector<TDabContext>& dabs = p.engine.GetStrokeRecords(0);
        ASSERT_FALSE(dabs.empty());
        for (const TDabContext& d : dabs) EXPECT_DOUBLE_EQ(d.radius, radius);
        EXPECT_FALSE(p.target.Unchanged());
    }
    // Sizes beyond any canvas or not numbers at all.
    for (double size : {1e300, kInf, kNaN, -5.0}) {
        TPainted p;
        p.settings.baseSize = size;
        p.Push(100, 100);
        p.Push(130, 110);
        p.DrawWhole();
        for (const TDabContext& d : p.engine.GetStrokeRecords(0)) {
            EXPECT_TRUE(std::isfinite(d.radius));
            EXPECT_GE(d.radius, 0.1);
        }
    }
}

TEST(PipelineBadInput, LongSegmentsHaveBoundedCandidates) {
    // A 100 000-pixel segment with the smallest radius would need ten million candidates; the
    // walk caps the candidates per segment and still covers it end to end.
    CBrushInfo brush = test::MakeReplayBrush(kBrushPen);
    CStrokeInput input;
    input.SetBrush(&brush);
    input.smooth = 0;
    TStrokePoint a, b, c;
    a.Set(0, 0, 1.0);
    b.Set(100000, 0, 1.0);
    c.Set(100001, 0, 1.0);
    input.AddPoint(a);
    input.AddPoint(b);
    input.AddPoint(c);
    TStrokeSettings settings;
    settings.baseSize = 0.2;
    CBrushEngine engine;
    engine.SetBrushKind(kBrushPen);
    CDirtyTileGrid grid(320, 240, 128);
    std::vector<TDabContext> dabs;
    ASSERT_TRUE(engine.DrawStrokeRecords(dabs, input, settings, grid, 0));
    EXPECT_LE(dabs.size(), 262144u + 64u);
    EXPECT_GT(dabs.size(), 200000u);
    double gap = 0.0;
    for (size_t i = 1; i < dabs.size(); ++i) gap = std::max(gap, dabs[i].x - dabs[i - 1].x);
    EXPECT_LT(gap, 1.0);
    EXPECT_GT(dabs.back().x, 99999.0);

    // Longer than any canvas: a jump, walked in no steps at all.
    b.Set(1e6, 0, 1.0);
    c.Set(1e6 + 10, 0, 1.0);
    input.Clear();
    input.AddPoint(a);
    input.AddPoint(b);
    input.AddPoint(c);
    ASSERT_TRUE(engine.DrawStrokeRecords(dabs, input, settings, grid, 0));
    EXPECT_LT(dabs.size(), 1000u);
}

}  // namespace pipeline_bad_input_test
}  // namespace neet
