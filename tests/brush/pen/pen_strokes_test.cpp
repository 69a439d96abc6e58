// Pen strokes: recording and copies, the tile and stroke renders against each other and against
// the live stroke, thread counts and tile orders, budgets, erasers and symmetry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/system/clock.h"
#include "base/system/parallel.h"
#include "brush/model/brush_control.h"
#include "brush/pen/pen_strokes.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_pen_render.h"

namespace neet {
namespace pen_strokes_test {

constexpr int kW = 400;
constexpr int kH = 300;

struct TPoint3 {
    double x, y, p;
};

// A round pen brush of the radius; its stroke as points with pressure.
CStrokeInput MakeInput(CBrushInfo& brush, const std::vector<TPoint3>& points) {
    CStrokeInput input;
    input.SetBrush(&brush);
    for (const TPoint3& q : points) {
        TStrokePoint p;
        p.Set(q.x, q.y, q.p);
        input.points.push_back(p);
    }
    return input;
}

std::vector<TPoint3> Line(double x0, double y0, double x1, double y1, int n, double p0 = 1.0,
                          double p1 = 1.0) {
    std::vector<TPoint3> out;
    for (int i = 0; i < n; ++i) {
        const double t = n == 1 ? 0.0 : double(i) / (n - 1);
        out.push_back({x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, p0 + (p1 - p0) * t});
    }
    return out;
}

struct PenFixture {
    CPenStrokeList list;
    CImageTile32 target{kW, kH};
    CBrushEngine recorder;

    void Add(const std::vector<TPoint3>& points, uint32_t colour, double radius, bool erase = false,
             const TSymmetry* symmetry = nullptr) {
        CBrushInfo brush;
        brush.SetSize(radius, true);
        CStrokeInput input = MakeInput(brush, points);
        TStrokeSettings settings;
        settings.foreground = colour;
        settings.erase = erase ? 1 : 0;
        recorder.SetBrushKind(brush.kind);
        recorder.SetSymmetry(symmetry ? *symmetry : TSymmetry());
        ASSERT_TRUE(list.AddStroke(input, recorder, settings, TRect(), CDirtyTileGrid()));
    }

    // Renders to the end with the budget; the number of Render calls it took.
    int RenderAll(bool tileMode = true, int64_t budget = 1000000) {
        list.Rasterize(target, nullptr, 600, tileMode);
        int calls = 0;
        bool done = false;
        while (!done && calls < 100000) {
            list.Render(target, nullptr, done, budget);
            ++calls;
        }
        return calls;
    }
};

// Largest difference of a channel weighted by its alpha (0..255), and of the alphas: a
// transparent pixel's colour does not count.
int MaxChannelDifference(const CImageTile32& a, const CImageTile32& b) {
    int worst = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint32_t p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            const int pa = int(p >> 24), qa = int(q >> 24);
            worst = std::max(worst, std::abs(pa - qa));
            for (int s = 0; s < 24; s += 8) {
                const int pc = (int((p >> s) & 255) * pa + 127) / 255;
                const int qc = (int((q >> s) & 255) * qa + 127) / 255;
                worst = std::max(worst, std::abs(pc - qc));
            }
        }
    return worst;
}

int CountOpaque(const CImageTile32& image, const TRect& r) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) n += (image.GetPixel(x, y) >> 24) > 0 ? 1 : 0;
    return n;
}

// --- Rendering ----------------------------------------------------------------------------------

TEST(PenStrokes, NoStrokesRenderNothingAndFinishAtOnce) {
    for (bool tileMode : {true, false}) {
        PenFixture f;
        EXPECT_EQ(f.RenderAll(tileMode), 1);
        EXPECT_FALSE(f.list.IsRendering());
        EXPECT_EQ(f.target.CountAllocatedTiles(), 0);
    }
}

TEST(PenStrokes, TheLaterStrokeLiesOverTheEarlierInEveryOrderAndThreadCount) {
    const bool wasThreaded = IsMultiThreaded();
    CImageTile32 reference(kW, kH);
    struct TCase {
        bool threaded;
        int threads;
    };
    const TCase cases[] = {{false, 1}, {true, 1}, {true, 2}, {true, 8}};
    bool first = true;
    for (const TCase& c : cases) {
        SetMultiThreaded(c.threaded);
        SetThreadCount(c.threads);
        PenFixture f;
        f.Add(Line(20, 150, 380, 150, 30), 0xFFFF0000u, 12);
        f.Add(Line(200, 20, 200, 280, 30), 0xFF0000FFu, 12);
        f.RenderAll();
        // Where both lie, the later (blue) one covers.
        EXPECT_EQ(f.target.GetPixel(200, 150), 0xFF0000FFu) << c.threads;
        EXPECT_EQ(f.target.GetPixel(100, 150), 0xFFFF0000u) << c.threads;
        if (first)
            reference.CopyFrom(f.target);
        else
            EXPECT_EQ(MaxChannelDifference(reference, f.target), 0) << c.threads;
        first = false;
    }
    SetThreadCount(0);
    SetMultiThreaded(wasThreaded);
}

TEST(PenStrokes, TilesRenderedInAnyOrderGiveTheSamePicture) {
    PenFixture f;
    f.Add(Line(20, 40, 380, 260, 40, 0.2, 1.0), 0xFF336699u, 9);
    f.Add(Line(380, 40, 20, 260, 40, 1.0, 0.37), 0xC0CC2200u, 14);
    f.RenderAll();
    CImageTile32 forward(kW, kH);
    forward.CopyFrom(f.target);

    // Each tile again, last to first, on a fresh image.
    CBrushEngine engine;
    CBrushWorkBuffer work;
    ASSERT_TRUE(work.Prepare(kW, kH));
    CImageTile32 backward(kW, kH);
    engine.SetCanvasInfo(kW, kH, 600, 0.0, 1.0);
    engine.SetTargetLayer32(nullptr, &backward, nullptr, nullptr, &work);
    for (int row = (kH - 1) / 128; row >= 0; --row)
        for (int col = (kW - 1) / 128; col >= 0; --col)
            f.list.RenderTile(engine, TRect(col * 128, row * 128, 128, 128));
    EXPECT_EQ(MaxChannelDifference(forward, backward), 0);
}

// One stroke of the live-against-redraw table: its points, brush and colour.
struct TPenCase {
    std::vector<TPoint3> points;
    double radius = 8;
    uint32_t colour = 0xFF000000u;
    double alpha = 1.0;
    bool opacityByPressure = false;
    bool antiAlias = true;
    bool erase = false;
    bool curve = false;  // the points joined by the smoothing curve
    TSymmetry symmetry;
};

CBrushInfo MakeBrush(const TPenCase& c) {
    CBrushInfo brush;
    brush.SetSize(c.radius, true);
    brush.alpha = c.alpha;
    if (c.opacityByPressure) brush.GetParam(0).uOpacityControl.inputs[kControlPressure] = 1;
    return brush;
}

TStrokeSettings MakeSettings(const TPenCase& c, const CBrushInfo& brush) {
    TStrokeSettings settings;
    settings.foreground = c.colour;
    settings.antiAlias = c.antiAlias ? 1 : 0;
    settings.erase = c.erase ? 1 : 0;
    settings.baseSize = brush.GetSize();
    settings.opacity = brush.alpha;
    return settings;
}

// The live stroke: the brush engine painting the points into the layer as the brush tool does,
// each new point its own range with the newest held back until the release, over a backup of
// what the layer held before.
void PaintLive(const TPenCase& c, CImageTile32& layer) {
    CBrushInfo brush = MakeBrush(c);
    CStrokeInput input;
    input.SetBrush(&brush);
    input.smooth = c.curve ? 1 : 0;
    const TStrokeSettings settings = MakeSettings(c, brush);
    CBrushWorkBuffer work;
    ASSERT_TRUE(work.Prepare(kW, kH));
    CImageTile32 backup(kW, kH);
    backup.CopyFrom(layer);
    CBrushEngine engine;
    engine.SetCanvasInfo(kW, kH, 600, 0.0, 1.0);
    engine.SetTargetLayer32(nullptr, &layer, &backup, nullptr, &work);
    engine.SetBrushKind(brush.kind);
    engine.SetEraseMode(c.erase ? 1 : 0);
    engine.SetSymmetry(c.symmetry);
    for (const TPoint3& q : c.points) {
        TStrokePoint p;
        p.Set(q.x, q.y, q.p);
        input.points.push_back(p);
        const int n = input.GetCount();
        const int held = CBrushEngine::HeldBackPoints(input);
        CDirtyTileGrid grid(kW, kH, 128);
        TRect rect;
        engine.DrawRange(input, settings, n - 1 - held, n - held, rect, grid);
    }
    // The release drains the points the curve held back.
    const int n = input.GetCount();
    const int held = CBrushEngine::HeldBackPoints(input);
    for (int k = n - held; k < n; ++k) {
        CDirtyTileGrid grid(kW, kH, 128);
        TRect rect;
        engine.DrawRange(input, settings, k, k + 1, rect, grid);
    }
}

void AddCase(CPenStrokeList& list, const TPenCase& c) {
    CBrushInfo brush = MakeBrush(c);
    CStrokeInput input = MakeInput(brush, c.points);
    input.smooth = c.curve ? 1 : 0;
    CBrushEngine recorder;
    recorder.SetBrushKind(brush.kind);
    recorder.SetSymmetry(c.symmetry);
    ASSERT_TRUE(list.AddStroke(input, recorder, MakeSettings(c, brush), TRect(), CDirtyTileGrid()));
}

// A redrawn round-pen stroke lays the live stroke's pixels: the same dabs placed point by point,
// the same disc coverage and the same blend at the stroke's opacity. Pressure, opacity, sizes,
// colours, anti-aliasing, a smoothed curve, strokes over strokes, an eraser and the symmetric
// copies of every ruler kind, in tile mode on 1 and 8 threads and in stroke mode.
TEST(PenStrokes, RerenderedRoundStrokesMatchTheLiveOnesWithinOne) {
    auto with = [](std::vector<TPoint3> points, double radius, uint32_t colour) {
        TPenCase c;
        c.points = std::move(points);
        c.radius = radius;
        c.colour = colour;
        return c;
    };
    std::vector<std::vector<TPenCase>> table;
    table.push_back({with(Line(30, 30, 370, 270, 25), 4, 0xFF000000u)});
    table.push_back({with(Line(30, 270, 370, 30, 25, 0.1, 1.0), 24, 0xFF2080C0u)});
    table.push_back({with(Line(50, 150, 350, 150, 12, 1.0, 0.37), 10, 0xFFE0A000u)});
    {
        TPenCase c = with(Line(40, 60, 360, 240, 30, 0.2, 1.0), 14, 0xFF40C040u);
        c.alpha = 0.5;
        table.push_back({c});
    }
    {
        TPenCase c = with(Line(40, 240, 360, 60, 30, 1.0, 0.1), 18, 0xFFC02060u);
        c.alpha = 0.73;
        c.opacityByPressure = true;
        table.push_back({c});
    }
    {
        // A pen's curve through uneven points, its pressure rising and falling.
        TPenCase c = with({}, 11, 0xFF305070u);
        for (int i = 0; i <= 40; ++i) {
            const double t = i / 40.0;
            c.points.push_back({30 + 340 * t + 3 * std::sin(i * 1.7),
                                150 + 100 * std::sin(t * 5.0) + 2 * std::cos(i * 2.3),
                                0.1 + 0.9 * (1.0 - std::fabs(2.0 * t - 1.0))});
        }
        c.curve = true;
        table.push_back({c});
    }
    {
        TPenCase c = with(Line(60.3, 80.7, 330.2, 200.9, 17), 1.5, 0xFF102030u);
        c.antiAlias = false;
        table.push_back({c});
    }
    {
        // Strokes over strokes, translucent over opaque, then an eraser through both.
        TPenCase a = with(Line(20, 150, 380, 150, 30, 0.3, 1.0), 20, 0xFFFF0000u);
        TPenCase b = with(Line(200, 20, 200, 280, 30, 1.0, 0.37), 12, 0xFF0000FFu);
        b.alpha = 0.4;
        b.opacityByPressure = true;
        TPenCase e = with(Line(40, 40, 360, 260, 30), 9, 0xFFFFFFFFu);
        e.erase = true;
        e.alpha = 0.6;
        table.push_back({a, b, e});
    }
    {
        // Symmetric copies of a pressure stroke: each mirror axis, turned copies (mirrored too)
        // about a moved centre, and tiles; a smoothed curve under a mirror.
        std::vector<TSymmetry> rulers(5);
        rulers[0].mode = TSymmetry::kMirror;
        rulers[1].mode = TSymmetry::kMirror;
        rulers[1].mirrorAxis = TSymmetry::kHorizontal;
        rulers[2].mode = TSymmetry::kRotation;
        rulers[2].count = 5;
        rulers[2].offsetX = 17.5;
        rulers[2].offsetY = -9.25;
        rulers[3] = rulers[2];
        rulers[3].count = 3;
        rulers[3].mirrored = true;
        rulers[4].SetTiling(3, 2);
        rulers[4].mode = TSymmetry::kTiling;
        for (const TSymmetry& r : rulers) {
            TPenCase c = with(Line(60.5, 40.25, 170.75, 120.5, 20, 0.2, 1.0), 7, 0xFF6030A0u);
            c.alpha = 0.8;
            c.symmetry = r;
            table.push_back({c});
        }
        TPenCase c = table[5][0];
        c.symmetry = rulers[0];
        table.push_back({c});
    }
    const bool wasThreaded = IsMultiThreaded();
    struct TMode {
        bool tiles;
        bool threaded;
        int threads;
    };
    const TMode modes[] = {{true, false, 1}, {true, true, 8}, {false, false, 1}};
    for (size_t k = 0; k < table.size(); ++k) {
        CImageTile32 live(kW, kH);
        for (const TPenCase& c : table[k]) PaintLive(c, live);
        ASSERT_GT(CountOpaque(live, TRect(0, 0, kW, kH)), 100) << k;
        for (const TMode& m : modes) {
            SetMultiThreaded(m.threaded);
            SetThreadCount(m.threads);
            PenFixture f;
            for (const TPenCase& c : table[k]) AddCase(f.list, c);
            f.RenderAll(m.tiles);
            EXPECT_LE(MaxChannelDifference(live, f.target), 1)
                << "case " << k << " tiles " << m.tiles << " threads " << m.threads;
        }
    }
    SetThreadCount(0);
    SetMultiThreaded(wasThreaded);
}

TEST(PenStrokes, TileAndStrokeModesAgree) {
    PenFixture tiles, strokes;
    for (PenFixture* f : {&tiles, &strokes}) {
        f->Add(Line(20, 150, 380, 150, 30), 0xFFFF0000u, 12);
        f->Add(Line(200, 20, 200, 280, 30, 0.3, 1.0), 0xFF0000FFu, 8);
    }
    tiles.RenderAll(true);
    strokes.RenderAll(false);
    EXPECT_LE(MaxChannelDifference(tiles.target, strokes.target), 2);
}

int64_t g_fakeNow = 0;
int64_t FakeNow() {
    return g_fakeNow;
}

TEST(PenStrokes, ABudgetOfZeroStillRendersOneTilePerCall) {
    const bool wasThreaded = IsMultiThreaded();
    SetMultiThreaded(false);
    PenFixture f;
    f.list.SetClock(&FakeNow);
    f.Add(Line(10, 10, 390, 290, 40), 0xFF000000u, 6);
    f.list.Rasterize(f.target, nullptr, 600, true);
    std::vector<TRect> pending;
    f.list.PendingTiles().GetDirtyRects(pending);
    ASSERT_GT(pending.size(), 2u);
    int calls = 0;
    bool done = false;
    while (!done) {
        f.list.Render(f.target, nullptr, done, 0);
        ++calls;
        ASSERT_LE(calls, int(pending.size()) + 1);
    }
    // One tile per call, and the call that took the last tile learns it is done at the next.
    EXPECT_EQ(calls, int(pending.size()) + 1);
    SetMultiThreaded(wasThreaded);
}

TEST(PenStrokes, StrokeModeStopsAtTheBudgetAndResumes) {
    PenFixture f;
    f.list.SetClock(&FakeNow);
    f.Add(Line(10, 10, 390, 290, 120), 0xFF000000u, 6);
    f.Add(Line(10, 290, 390, 10, 20), 0xFF000000u, 6);
    f.list.Rasterize(f.target, nullptr, 600, false);
    int calls = 0;
    bool done = false;
    while (!done && calls < 100) {
        f.list.Render(f.target, nullptr, done, 0);
        ++calls;
    }
    // 120 points take three slices of 50, the second stroke one, and the last call reports.
    EXPECT_EQ(calls, 5);
}

TEST(PenStrokes, AStrokeOutsideTheCanvasAddsNothingAndDoesNotBlock) {
    for (bool tileMode : {true, false}) {
        PenFixture f;
        f.Add(Line(-500, -500, -400, -450, 10), 0xFF000000u, 6);
        f.RenderAll(tileMode);
        EXPECT_FALSE(f.list.IsRendering());
        EXPECT_EQ(CountOpaque(f.target, TRect(0, 0, kW, kH)), 0);
    }
}

// --- Faults mended
// --------------------------------------------------------------------------------

TEST(PenStrokes, AnEraserStrokeErasesInBothModes) {
    for (bool tileMode : {true, false}) {
        PenFixture f;
        f.Add(Line(20, 150, 380, 150, 30), 0xFF000000u, 12);
        f.Add(Line(200, 20, 200, 280, 30), 0xFFFFFFFFu, 8, true);
        f.RenderAll(tileMode);
        EXPECT_EQ(f.target.GetPixel(200, 150) >> 24, 0u) << tileMode;
        EXPECT_EQ(f.target.GetPixel(100, 150), 0xFF000000u) << tileMode;
        // Nothing white is painted where there was nothing.
        EXPECT_EQ(f.target.GetPixel(200, 60) >> 24, 0u) << tileMode;
    }
}

TEST(PenStrokes, SymmetryIsKeptInTileMode) {
    TSymmetry mirror;
    mirror.mode = TSymmetry::kMirror;
    mirror.mirrorAxis = TSymmetry::kVertical;
    for (bool tileMode : {true, false}) {
        PenFixture f;
        f.Add(Line(40, 100, 120, 100, 10), 0xFF000000u, 6, false, &mirror);
        f.RenderAll(tileMode);
        EXPECT_EQ(f.target.GetPixel(80, 100), 0xFF000000u) << tileMode;
        EXPECT_EQ(f.target.GetPixel(kW - 80, 100), 0xFF000000u) << tileMode;
    }
}

TEST(PenStrokes, JitteredDabsRepeatFromTheStrokesSeed) {
    PenFixture f;
    f.Add(Line(20, 150, 380, 150, 30), 0xFF000000u, 12);
    f.list.RedabStrokes();
    const std::vector<TDabContext> first = f.list.GetStroke(0)->dabs;
    // Other draws in between change nothing.
    for (int i = 0; i < 17; ++i) std::rand();
    f.list.GetStroke(0)->needsDabs = true;
    f.list.RedabStrokes();
    const std::vector<TDabContext>& again = f.list.GetStroke(0)->dabs;
    ASSERT_EQ(first.size(), again.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, again[i].x);
        EXPECT_EQ(first[i].random[0], again[i].random[0]);
    }
}

// --- Records ------------------------------------------------------------------------------------

TEST(PenStrokes, CopiesPointTheirDabsAtThemselves) {
    PenFixture f;
    f.Add(Line(20, 150, 380, 150, 30), 0xFF000000u, 12);
    f.list.RedabStrokes();
    const CPenStroke& source = *f.list.GetStroke(0);
    ASSERT_FALSE(source.dabs.empty());
    CPenStroke copy(source);
    EXPECT_EQ(copy.input.GetBrush(), &copy.brush);
    for (const TDabContext& dab : copy.dabs) {
        EXPECT_EQ(dab.input, &copy.input);
        EXPECT_EQ(dab.settings, &copy.colour);
    }
    std::unique_ptr<CPenContent> clone = f.list.Clone();
    const auto* list = dynamic_cast<CPenStrokeList*>(clone.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetStroke(0)->dabs.front().input, &list->GetStroke(0)->input);
}

TEST(PenStrokes, BadStrokesAreRefused) {
    PenFixture f;
    CBrushInfo brush;
    CStrokeInput empty;
    empty.SetBrush(&brush);
    EXPECT_FALSE(f.list.AddStroke(empty, f.recorder, TStrokeSettings(), TRect(), CDirtyTileGrid()));
    CStrokeInput huge = MakeInput(brush, Line(0, 0, 10, 10, 2));
    huge.points.resize(CPenStrokeList::kMaxPoints + 1);
    EXPECT_FALSE(f.list.AddStroke(huge, f.recorder, TStrokeSettings(), TRect(), CDirtyTileGrid()));
    CStrokeInput noBrush = MakeInput(brush, Line(0, 0, 10, 10, 2));
    noBrush.SetBrush(nullptr);
    EXPECT_FALSE(
        f.list.AddStroke(noBrush, f.recorder, TStrokeSettings(), TRect(), CDirtyTileGrid()));
    EXPECT_EQ(f.list.GetCount(), 0);
}

TEST(PenStrokes, MarkStrokeChangedOutsideTheListDoesNothing) {
    PenFixture f;
    f.Add(Line(20, 150, 380, 150, 30), 0xFF000000u, 12);
    f.RenderAll();
    f.list.MarkStrokeChanged(-1);
    f.list.MarkStrokeChanged(1);
    EXPECT_TRUE(f.list.PendingTiles().IsClean());
    f.list.MoveStroke(0, 0, 0);
    EXPECT_TRUE(f.list.PendingTiles().IsClean());
    f.list.MoveStroke(0, std::nan(""), 1);
    EXPECT_TRUE(f.list.PendingTiles().IsClean());
}

TEST(PenStrokes, AMovedStrokeRedrawsOnlyItsOldAndNewTiles) {
    PenFixture f;
    f.Add(Line(20, 20, 100, 20, 10), 0xFF000000u, 5);
    f.Add(Line(20, 250, 100, 250, 10), 0xFF000000u, 5);
    f.RenderAll();
    f.list.MoveStroke(0, 200, 0);
    std::vector<TRect> pending;
    f.list.PendingTiles().GetDirtyRects(pending);
    EXPECT_EQ(pending.size(), 3u);  // the old tile and the two the stroke now touches
    f.list.Rasterize(f.target, nullptr, 600, true);
    bool done = false;
    while (!done) f.list.Render(f.target, nullptr, done, 1000);
    EXPECT_EQ(f.target.GetPixel(60, 20) >> 24, 0u);
    EXPECT_EQ(f.target.GetPixel(260, 20), 0xFF000000u);
    EXPECT_EQ(f.target.GetPixel(60, 250), 0xFF000000u);
}

// A moved stroke leaves its old and new tiles waiting; a finished redraw leaves none, whether it
// ran tile by tile or stroke by stroke (which draws every tile and so must forget them too).
TEST(PenStrokes, AFinishedRedrawLeavesNoTileWaitingInEitherMode) {
    for (bool tileMode : {true, false}) {
        PenFixture f;
        f.Add(Line(20, 20, 100, 20, 10), 0xFF000000u, 5);
        f.RenderAll(tileMode);
        EXPECT_TRUE(f.list.PendingTiles().IsClean()) << tileMode;
        f.list.MoveStroke(0, 200, 150);
        std::vector<TRect> pending;
        f.list.PendingTiles().GetDirtyRects(pending);
        EXPECT_EQ(pending.size(), 3u) << tileMode;
        f.RenderAll(tileMode);
        EXPECT_TRUE(f.list.PendingTiles().IsClean()) << tileMode;
        EXPECT_EQ(f.target.GetPixel(260, 170), 0xFF000000u) << tileMode;
    }
}

}  // namespace pen_strokes_test
}  // namespace neet

namespace neet {
namespace pen_strokes_test {

int64_t g_steppedNow = 0;
// Every reading of the clock is 5 ms later than the one before.
int64_t SteppedNow() {
    return g_steppedNow += 5;
}

// The canvas timer's road: a moved stroke of a full layer redrawn in slices of a frame, each
// slice handing back what it drew, until the redraw ends.
TEST(PenStrokes, ALayersPendingRedrawRunsInSlicesThatEachShowSomething) {
    auto doc = std::make_unique<CMangaEngine>();
    doc->width = 1024;
    doc->height = 1024;
    CMangaLayer* layer = doc->AddPenLayer(nullptr, false, false);
    ASSERT_NE(layer, nullptr);
    const bool wasThreaded = IsMultiThreaded();
    SetMultiThreaded(false);
    CBrushEngine recorder;
    CBrushInfo brush;
    brush.SetSize(12, true);
    recorder.SetBrushKind(brush.kind);
    for (int i = 0; i < 40; ++i) {
        CStrokeInput input = MakeInput(brush, Line(10, 10 + 25 * i, 1010, 20 + 25 * i, 30));
        ASSERT_TRUE(AddPenStroke(layer->GetPen(), input, recorder, TStrokeSettings(), TRect(),
                                 CDirtyTileGrid()));
    }
    layer->RasterizePen();
    CPenStrokeList* list = CPenStrokeList::Find(layer->GetPen());
    ASSERT_NE(list, nullptr);
    list->SetClock(&SteppedNow);
    list->MoveStroke(20, 0, 312);
    BeginPenRender(*layer);
    ASSERT_TRUE(layer->HasPendingPenWork());
    int slices = 0;
    bool done = false;
    while (!done && slices < 1000) {
        TRect changed;
        layer->RenderPendingPen(16, changed, done);
        ++slices;
        if (!done) EXPECT_FALSE(changed.IsEmpty()) << slices;
    }
    EXPECT_TRUE(done);
    EXPECT_GT(slices, 2);
    EXPECT_FALSE(layer->HasPendingPenWork());
    // The moved stroke lies at its new place and is gone from its old one.
    EXPECT_EQ(layer->GetImage32().GetPixel(500, 515 + 312) >> 24, 255u);
    EXPECT_EQ(layer->GetImage32().GetPixel(500, 515) >> 24, 0u);
    SetMultiThreaded(wasThreaded);
}

}  // namespace pen_strokes_test
}  // namespace neet
