// Strokes whose dabs are gathered and painted tile by tile on the thread pool: the same layer,
// change counters, reported areas and stroke records as one dab after another, at 1, 2, 4 and
// 8 threads, for the kinds that gather on every depth they paint, with and without a selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/system/parallel.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "replay_harness.h"
#include "tests/brush/raster/dab_test_util.h"

namespace neet {
namespace pipeline_gather_test {

using test::TReplaySample;

// Not a whole number of tiles either way, so strokes leave through partial tiles too.
constexpr int kWidth = 600;
constexpr int kHeight = 400;
const int32_t kDepths[] = {kTarget1, kTarget8, kTarget16, kTarget32, kTarget64};

// In from beyond the left edge, through the tile corners at (128, 128), (256, 256) and
// (384, 128), and out beyond the right and bottom edges; the pressure rises and falls.
std::vector<TReplaySample> CornerStroke(int count) {
    const double knots[][2] = {{-40, 90}, {128, 128}, {256, 256}, {384, 128}, {650, 430}};
    std::vector<TReplaySample> out;
    for (int i = 0; i < count; ++i) {
        const double t = 4.0 * i / (count - 1);
        const int k = std::min(static_cast<int>(t), 3);
        const double f = t - k;
        TReplaySample s;
        s.x = knots[k][0] + (knots[k + 1][0] - knots[k][0]) * f;
        s.y = knots[k][1] + (knots[k + 1][1] - knots[k][1]) * f;
        s.pressure = 0.6 - 0.35 * std::cos(6.0 * t);
        s.time = 1000 + 8 * static_cast<uint64_t>(i);
        out.push_back(s);
    }
    return out;
}

struct TCase {
    std::string name;
    int32_t kind;
    double size;  // stroke size: twice the nominal radius
    int samples;
    bool erase = false;
    bool softTip = false;
    bool dither = false;
};

const TCase kCases[] = {
    {"soft air r5", kBrushAir, 10.0, 40},
    {"soft air r20", kBrushAir, 40.0, 40},
    {"soft air r50", kBrushAir, 100.0, 40},
    {"soft air r150", kBrushAir, 300.0, 12},
    {"pen r50", kBrushPen, 100.0, 20},
    {"soft eraser r120", kBrushErase, 240.0, 12, true, true},
    {"pen r5", kBrushPen, 10.0, 60},
    {"pen r500", kBrushPen, 1000.0, 5},
    {"hard eraser", kBrushErase, 60.0, 30, true},
    {"soft eraser", kBrushErase, 60.0, 30, true, true},
    {"dithered eraser", kBrushErase, 40.0, 30, true, false, true},
    {"edge", kBrushEdge, 50.0, 30},
    {"edge 2", kBrushEdge2, 50.0, 30},
    {"blur", kBrushBlur, 50.0, 30},
};

// Named in failure messages instead of dumped as bytes.
void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.name;
}

// Everything a stroke leaves that the history and the view read.
struct TStrokeResult {
    uint64_t layerHash = 0;
    std::vector<TCellState> layerCells;
    std::vector<TCellState> workCells;  // the set-0 density image, where the kind paints it
    std::vector<bool> drew;
    std::vector<TRect> rects;
    std::vector<TRect> strokeRects;
    std::vector<TRect> dabRects;
    std::vector<double> dabCentres;

    bool operator==(const TStrokeResult& o) const {
        return layerHash == o.layerHash && layerCells == o.layerCells && workCells == o.workCells &&
               drew == o.drew && rects == o.rects && strokeRects == o.strokeRects &&
               dabRects == o.dabRects && dabCentres == o.dabCentres;
    }
};

template <class Tiled>
void AddCells(std::vector<TCellState>& out, const Tiled& image) {
    const std::vector<TCellState> cells = Cells(image);
    out.insert(out.end(), cells.begin(), cells.end());
}

CBrushInfo MakeBrush(const TCase& c) {
    CBrushInfo brush = test::MakeReplayBrush(c.kind);
    brush.SetSize(c.size, true);
    CBrushParam& set = brush.GetParam(0);
    if (c.softTip) {
        set.tips.resize(1);
        set.tips[0].uSoftEdge = 1;
    }
    brush.options.dabFlag = c.dither ? 1 : 0;
    return brush;
}

TStrokeResult Replay(const TCase& c, int32_t depth, bool selected, int64_t gatherPixels) {
    test::CReplayTarget target(depth, kWidth, kHeight);
    CImageTile8 selection;
    if (selected) {
        selection.Resize(kWidth, kHeight);
        selection.Clear(255);
        selection.FillRect(0, 200, kWidth, 60, 0);
        for (int x = 0; x < kWidth; ++x) selection.SetPixel(x, 130, static_cast<uint8_t>(x));
        selection.SetTileValue(3, 0, 90);
        target.selection = &selection;
    }
    CBrushInfo brush = MakeBrush(c);
    test::TReplayOptions o;
    o.kind = c.kind;
    o.depth = depth;
    o.seed = 99;
    o.settings.foreground = 0xFF2050C0u;
    o.settings.background = 0xFFF0E0A0u;
    o.settings.baseSize = c.size;
    o.settings.opacity = 0.85;
    o.settings.erase = c.erase ? 1 : 0;
    o.gatherPixels = gatherPixels;
    TStrokeResult result;
    o.afterCall = [&](const CBrushEngine& engine, bool drew, const TRect& rect) {
        result.drew.push_back(drew);
        result.rects.push_back(rect);
        result.strokeRects.push_back(engine.GetStrokeRect());
    };
    o.afterStroke = [&](const CBrushEngine& engine) {
        for (const TDabContext& dab : engine.GetStrokeRecords(0)) {
            result.dabRects.push_back(dab.rect);
            result.dabCentres.insert(result.dabCentres.end(), {dab.x, dab.y, dab.radius});
        }
        if (engine.targets.setDensity[0]) AddCells(result.workCells, *engine.targets.setDensity[0]);
        if (engine.targets.density8) AddCells(result.workCells, *engine.targets.density8);
    };
    result.layerHash = test::ReplayStroke(CornerStroke(c.samples), brush, o, &target);
    AddCells(result.layerCells, target.layer64);
    AddCells(result.layerCells, target.layer32);
    AddCells(result.layerCells, target.layer16);
    AddCells(result.layerCells, target.layer8);
    AddCells(result.layerCells, target.layer1);
    return result;
}

class PipelineGather : public ::testing::Test {
protected:
    void SetUp() override {
        wasMultiThreaded_ = IsMultiThreaded();
        threads_ = GetConfiguredThreadCount();
    }
    void TearDown() override {
        SetMultiThreaded(wasMultiThreaded_);
        SetThreadCount(threads_);
    }

    // One case on every depth: one by one on the calling thread, then gathered on every call at
    // 1, 2, 4 and 8 threads, and at 8 threads with the engine's own threshold.
    void Check(const TCase& c, bool selected) {
        for (int32_t depth : kDepths) {
            SetMultiThreaded(false);
            const TStrokeResult serial = Replay(c, depth, selected, 0);
            EXPECT_FALSE(serial.dabRects.empty()) << c.name;
            SetMultiThreaded(true);
            for (int threads : {1, 2, 4, 8}) {
                SetThreadCount(threads);
                EXPECT_TRUE(Replay(c, depth, selected, 0) == serial)
                    << c.name << ", depth " << depth << ", " << threads << " threads"
                    << (selected ? ", selection" : "");
            }
            EXPECT_TRUE(Replay(c, depth, selected, CBrushEngine::kGatherPixels) == serial)
                << c.name << ", depth " << depth << (selected ? ", selection" : "");
        }
    }

    bool wasMultiThreaded_ = true;
    int threads_ = 0;
};

class PipelineGatherCase : public PipelineGather, public ::testing::WithParamInterface<TCase> {};

TEST_P(PipelineGatherCase, SameStrokeAtEveryThreadCount) {
    Check(GetParam(), false);
}

TEST_P(PipelineGatherCase, SameStrokeAtEveryThreadCountWithASelection) {
    Check(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PipelineGatherCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& info) {
                             std::string name;
                             for (char ch : info.param.name)
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

// Which calls gather: the kinds whose painters only lay coverage, on the depths where nothing
// reads it back between dabs, from the threshold on, and only with more than one thread.
TEST_F(PipelineGather, GathersOnlyWhereThePaintersAllowIt) {
    SetMultiThreaded(true);
    SetThreadCount(4);
    CBrushInfo brush = test::MakeReplayBrush(kBrushAir);
    CStrokeInput input;
    input.SetBrush(&brush);
    TStrokeSettings settings;
    CBrushEngine engine;
    TDabContext dab(&input, &settings);
    dab.radius = 126.0;  // a square of 256 x 256 pixels: exactly the threshold
    std::vector<TDabContext> dabs(1, dab);
    engine.targetDepth = kTarget32;
    engine.gatherPixels = 256 * 256;

    struct TRow {
        int32_t kind;
        int32_t depth;
        uint8_t dither;
        bool gathers;
    };
    const TRow rows[] = {
        {kBrushPen, kTarget1, 0, true},
        {kBrushPen, kTarget64, 0, true},
        {kBrushAir, kTarget32, 0, true},
        {kBrushAir, kTarget1, 0, false},
        {kBrushErase, kTarget32, 0, true},
        {kBrushErase, kTarget8, 1, false},
        {kBrushErase, kTarget16, 1, true},
        {kBrushErase, kTarget64, 1, true},
        {kBrushEdge, kTarget8, 0, true},
        {kBrushEdge2, kTarget32, 0, true},
        {kBrushBlur, kTarget32, 0, true},
        {kBrushWc, kTarget32, 0, false},
        {kBrushFinger, kTarget32, 0, false},
        {kBrushMix, kTarget32, 0, false},
        {kBrushLiquify, kTarget32, 0, false},
        {kBrushDot, kTarget32, 0, false},
        {kBrushPattern, kTarget32, 0, false},
        {kBrushUnified, kTarget32, 0, false},
        {CBrushEngine::kNoKind, kTarget32, 0, true},
    };
    for (const TRow& row : rows) {
        engine.kind = row.kind;
        engine.targetDepth = row.depth;
        brush.options.dabFlag = row.dither;
        EXPECT_EQ(engine.GathersDabs(dabs), row.gathers) << row.kind << " " << row.depth;
    }
    engine.kind = kBrushAir;
    engine.targetDepth = kTarget32;
    brush.options.dabFlag = 0;
    dabs[0].radius = 125.999;  // a hair below the threshold
    EXPECT_FALSE(engine.GathersDabs(dabs));
    dabs[0].radius = 126.0;
    dabs[0].draw = 0;  // dabs that are not drawn weigh nothing
    EXPECT_FALSE(engine.GathersDabs(dabs));
    dabs[0].draw = 1;
    EXPECT_TRUE(engine.GathersDabs(dabs));
    SetThreadCount(1);
    EXPECT_FALSE(engine.GathersDabs(dabs));
    SetThreadCount(4);
    SetMultiThreaded(false);
    EXPECT_FALSE(engine.GathersDabs(dabs));
    SetMultiThreaded(true);
    EXPECT_FALSE(engine.GathersDabs(std::vector<TDabContext>()));
}

}  // namespace pipeline_gather_test
}  // namespace neet
