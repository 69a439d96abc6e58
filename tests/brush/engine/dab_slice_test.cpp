// Time-sliced painting of a prepared dab list: whatever the budget, the slices end with the
// layer one call gives, and a dab that paints nothing loses nothing painted before it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "base/numeric/random.h"
#include "base/system/clock.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "engine/document/work_buffer.h"

namespace neet {
namespace dab_slice_test {

constexpr int kSize = 384;

// A clock the test drives: each read moves it on by the step (0 stands still).
int64_t g_fakeMs = 0;
int64_t g_fakeStep = 0;
int64_t SteppingClock() {
    const int64_t now = g_fakeMs;
    g_fakeMs += g_fakeStep;
    return now;
}

struct ClockGuard {
    explicit ClockGuard(int64_t step) {
        g_fakeStep = step;
        SetTimeSource(SteppingClock);
    }
    ~ClockGuard() { SetTimeSource(nullptr); }
};

// One target of each depth under test, its backup, the work buffer and an engine on them.
struct Canvas {
    int depth;
    CImageTile32 layer32{kSize, kSize}, backup32{kSize, kSize};
    CImageTile64 layer64{kSize, kSize}, backup64{kSize, kSize};
    CImageTile8 layer8{kSize, kSize}, backup8{kSize, kSize};
    CBrushWorkBuffer work;
    CBrushEngine engine;

    explicit Canvas(int d) : depth(d) {
        EXPECT_TRUE(work.Prepare(kSize, kSize));
        engine.SetBrushKind(kBrushPen);
        switch (depth) {
            case kTarget64:
                engine.SetTargetLayer64(nullptr, &layer64, &backup64, nullptr, &work);
                break;
            case kTarget8:
                engine.SetTargetLayer8(nullptr, &layer8, &backup8, nullptr, &work);
                break;
            default:
                engine.SetTargetLayer32(nullptr, &layer32, &backup32, nullptr, &work);
                break;
        }
    }

    uint64_t Pixel(int x, int y) const {
        switch (depth) {
            case kTarget64:
                return layer64.GetPixel(x, y);
            case kTarget8:
                return layer8.GetPixel(x, y);
            default:
                return layer32.GetPixel(x, y);
        }
    }
};

struct Stroke {
    CBrushInfo brush;
    CStrokeInput input;
    TStrokeSettings settings;

    Stroke() {
        brush.kind = kBrushPen;
        input.SetBrush(&brush);
        TStrokePoint p;
        p.Set(20, 20, 1.0);
        input.points.push_back(p);
        settings.foreground = 0xFF102030u;
        settings.baseSize = 10;
    }

    TDabContext Dab(double x, double y, double radius) {
        TDabContext d(&input, &settings);
        d.x = d.previousX = x;
        d.y = d.previousY = y;
        d.radius = radius;
        return d;
    }
};

// Dabs spread over several tiles, some overlapping.
std::vector<TDabContext> Dabs(Stroke& s) {
    std::vector<TDabContext> dabs;
    for (int i = 0; i < 7; ++i) dabs.push_back(s.Dab(20 + i * 45.5, 30 + i * 40.25, 6 + i));
    dabs.push_back(s.Dab(300, 40, 20));
    return dabs;
}

struct Result {
    std::vector<uint64_t> pixels;
    TRect changed;
    CDirtyTileGrid grid{kSize, kSize, 128};
    int calls = 0;
};

// Paints the list slice by slice until the cursor comes back to 0.
Result PaintInSlices(int depth, std::vector<TDabContext> dabs, Stroke& stroke, int64_t budget) {
    Canvas canvas(depth);
    SRand(7);
    Result r;
    int cursor = 0;
    do {
        canvas.engine.PaintDabSlice(dabs, stroke.input, stroke.settings, r.changed, r.grid, cursor,
                                    budget);
        ++r.calls;
    } while (cursor != 0 && r.calls < 1000);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) r.pixels.push_back(canvas.Pixel(x, y));
    return r;
}

void ExpectChangesReported(const Result& r) {
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (r.pixels[size_t(y) * kSize + x] == 0) continue;
            ASSERT_TRUE(r.changed.Contains(x, y)) << x << "," << y;
            ASSERT_TRUE(r.grid.GetCell(x / 128, y / 128)->dirty) << x << "," << y;
        }
}

const int kDepths[] = {kTarget32, kTarget64, kTarget8};

TEST(DabSlice, EveryBudgetEndsWithTheLayerOfOneCall) {
    for (int depth : kDepths) {
        Stroke stroke;
        const std::vector<TDabContext> dabs = Dabs(stroke);
        const Result whole = [&] {
            ClockGuard clock(1);
            return PaintInSlices(depth, dabs, stroke, std::numeric_limits<int64_t>::max());
        }();
        EXPECT_EQ(whole.calls, 1);
        size_t painted = 0;
        for (uint64_t p : whole.pixels) painted += p != 0;
        ASSERT_GT(painted, 500u) << depth;
        ExpectChangesReported(whole);
        // step: how far the clock moves per read; calls: how many slices that makes.
        struct Case {
            int64_t step;
            int64_t budget;
            int calls;
        } cases[] = {
            {1000, 0, 8},    // a budget of 0 still paints one dab per call
            {1000, -5, 8},   // as does a negative one
            {1000, 999, 8},  // each read of the clock passes the budget
            {0, 0, 1},       // no time passes: 0 is not more than the budget of 0
            {-1, 0, -1},     // the real clock: any number of calls
            {-1, 1, -1},
        };
        for (const Case& c : cases) {
            const Result sliced = [&] {
                // The real clock for a negative step.
                std::unique_ptr<ClockGuard> clock;
                if (c.step >= 0) clock = std::make_unique<ClockGuard>(c.step);
                return PaintInSlices(depth, dabs, stroke, c.budget);
            }();
            if (c.calls > 0) EXPECT_EQ(sliced.calls, c.calls) << depth << " " << c.budget;
            EXPECT_TRUE(sliced.pixels == whole.pixels) << depth << " " << c.step << " " << c.budget;
            ExpectChangesReported(sliced);
        }
    }
}

TEST(DabSlice, ThreeDabsInOneCallLeaveTheCursorAtZero) {
    ClockGuard clock(1);
    Stroke stroke;
    std::vector<TDabContext> dabs = {stroke.Dab(20, 20, 5), stroke.Dab(200, 20, 5),
                                     stroke.Dab(20, 200, 5)};
    Canvas canvas(kTarget32);
    TRect changed;
    CDirtyTileGrid grid(kSize, kSize, 128);
    int cursor = 0;
    EXPECT_TRUE(canvas.engine.PaintDabSlice(dabs, stroke.input, stroke.settings, changed, grid,
                                            cursor, 1000000));
    EXPECT_EQ(cursor, 0);
    for (const TDabContext& d : dabs) {
        EXPECT_NE(canvas.layer32.GetPixel(int(d.x), int(d.y)), 0u);
        EXPECT_TRUE(changed.Contains(int(d.x), int(d.y)));
    }
    EXPECT_EQ(grid.GetTileBounds(), TRect(0, 0, 256, 256));
    EXPECT_FALSE(grid.GetCell(1, 1)->dirty);
}

TEST(DabSlice, DabsPaintWhateverTheirDrawByteSays) {
    ClockGuard clock(1);
    Stroke stroke;
    std::vector<TDabContext> dabs = {stroke.Dab(50, 50, 8)};
    dabs[0].draw = 0;
    Canvas canvas(kTarget32);
    TRect changed;
    CDirtyTileGrid grid(kSize, kSize, 128);
    int cursor = 0;
    EXPECT_TRUE(
        canvas.engine.PaintDabSlice(dabs, stroke.input, stroke.settings, changed, grid, cursor, 0));
    EXPECT_NE(canvas.layer32.GetPixel(50, 50), 0u);
}

// The slice ends at a dab that paints nothing; the dabs it painted before are composited all the
// same (stopping without compositing them would lose them unless a later dab touched the same
// tiles), and the next call goes on after it.
TEST(DabSlice, ADabThatPaintsNothingLosesNothing) {
    ClockGuard clock(1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int depth : kDepths) {
        Stroke stroke;
        std::vector<TDabContext> dabs = {stroke.Dab(20, 20, 6), stroke.Dab(nan, 40, 6),
                                         stroke.Dab(300, 300, 6), stroke.Dab(60, -1e308, 6),
                                         stroke.Dab(40, 300, 6)};
        Canvas canvas(depth);
        TRect changed;
        CDirtyTileGrid grid(kSize, kSize, 128);
        int cursor = 0;
        EXPECT_TRUE(canvas.engine.PaintDabSlice(dabs, stroke.input, stroke.settings, changed, grid,
                                                cursor, 1000000));
        EXPECT_EQ(cursor, 2);
        EXPECT_NE(canvas.Pixel(20, 20), 0u) << depth;
        EXPECT_TRUE(changed.Contains(20, 20));
        EXPECT_TRUE(canvas.engine.PaintDabSlice(dabs, stroke.input, stroke.settings, changed, grid,
                                                cursor, 1000000));
        EXPECT_EQ(cursor, 4);
        EXPECT_NE(canvas.Pixel(300, 300), 0u) << depth;
        EXPECT_TRUE(canvas.engine.PaintDabSlice(dabs, stroke.input, stroke.settings, changed, grid,
                                                cursor, 1000000));
        EXPECT_EQ(cursor, 0);
        EXPECT_NE(canvas.Pixel(40, 300), 0u) << depth;
        EXPECT_EQ(canvas.Pixel(200, 200), 0u) << depth;

        // A call that starts on a blank dab paints nothing and says so.
        TRect none;
        CDirtyTileGrid noGrid(kSize, kSize, 128);
        cursor = 1;
        EXPECT_FALSE(canvas.engine.PaintDabSlice(dabs, stroke.input, stroke.settings, none, noGrid,
                                                 cursor, 1000000));
        EXPECT_EQ(cursor, 2);
        EXPECT_TRUE(none.IsEmpty());
        EXPECT_TRUE(noGrid.IsClean());
    }
}

TEST(DabSlice, BadCallsChangeNothing) {
    ClockGuard clock(1);
    Stroke stroke;
    std::vector<TDabContext> dabs = {stroke.Dab(20, 20, 5), stroke.Dab(40, 20, 5)};
    Canvas canvas(kTarget32);
    TRect changed;
    CDirtyTileGrid grid(kSize, kSize, 128);
    for (int start : {-1, 2, 1000, std::numeric_limits<int>::min()}) {
        int cursor = start;
        EXPECT_FALSE(canvas.engine.PaintDabSlice(dabs, stroke.input, stroke.settings, changed, grid,
                                                 cursor, 100));
        EXPECT_EQ(cursor, start);
    }
    std::vector<TDabContext> empty;
    int cursor = 0;
    EXPECT_FALSE(canvas.engine.PaintDabSlice(empty, stroke.input, stroke.settings, changed, grid,
                                             cursor, 100));
    CStrokeInput noPoints;
    noPoints.SetBrush(&stroke.brush);
    EXPECT_FALSE(
        canvas.engine.PaintDabSlice(dabs, noPoints, stroke.settings, changed, grid, cursor, 100));
    CStrokeInput noBrush;
    noBrush.points = stroke.input.points;
    EXPECT_FALSE(
        canvas.engine.PaintDabSlice(dabs, noBrush, stroke.settings, changed, grid, cursor, 100));
    EXPECT_EQ(cursor, 0);
    EXPECT_TRUE(changed.IsEmpty());
    EXPECT_TRUE(grid.IsClean());
    EXPECT_EQ(canvas.layer32.GetPixel(20, 20), 0u);

    // Radii from a tenth of a pixel to 5000 and absurd pressures end in one call each.
    std::vector<TDabContext> odd = {stroke.Dab(10, 10, 0.1), stroke.Dab(100, 100, 5000),
                                    stroke.Dab(50, 50, 3)};
    odd[2].pen.pressure = std::numeric_limits<double>::quiet_NaN();
    odd[1].pen.pressure = -4;
    EXPECT_TRUE(canvas.engine.PaintDabSlice(odd, stroke.input, stroke.settings, changed, grid,
                                            cursor, 1000000));
    EXPECT_EQ(cursor, 0);
}

}  // namespace dab_slice_test
}  // namespace neet
