// The vector layer's list operations and the band rasteriser: thread counts, band heights, how
// bands are dealt to jobs, pending moves and invisible shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base/system/parallel.h"
#include "engine/document/document.h"
#include "engine/vector/vector_layer.h"

namespace neet {
namespace vector_layer_test {

using Tile32 = CImageTile<CImage32, 128>;

// Restores the thread settings a test changes.
struct TThreadGuard {
    // Raises the setting before the body runs, so a case that asks for 8 threads starts from the
    // highest count and not from whatever an earlier test left.
    TThreadGuard() { SetThreadCount(kMaxThreads); }
    // Runs on each way out of the test, including the early return of a failed ASSERT, so later
    // tests don't inherit the changed thread settings.
    ~TThreadGuard() {
        SetThreadCount(0);
        SetMultiThreaded(true);
    }
};

bool SamePixels(const Tile32& a, const Tile32& b) {
    // The sizes must match before the loops run, because a's coordinates are used to read b as
    // well.
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

// Shapes of every drawn kind spread over a w x h document.
void Populate(CMangaLayerVector& layer, int w, int h) {
    // With 24 shapes and six kinds, each kind occurs four times, at different places in the
    // drawing order.
    for (int i = 0; i < 24; ++i) {
        CShapeObject* s = layer.AddObject(nullptr);
        // The modulo keeps every starting corner inside the document while the shapes may run over
        // its edges. At 300 x 300, shape 9 starts at 333 % 300 = 33 and 477 % 300 = 177; with a
        // height of 1 every y is 0.
        const double x = (i * 37) % w, y = (i * 53) % h;
        switch (i % 6) {
            case 0:
                s->SetRect(x, y, 60, 200);
                s->style.opacity = 200;
                break;
            case 1:
                s->SetEllipse(x, y, 90, 140);
                s->style.aa = true;
                break;
            case 2: {
                std::vector<TPoint2> pts;
                for (int k = 0; k < 64; ++k) {
                    // Alternating radii of 30 and 70 turn the 64 points into a star with 32
                    // spikes, which gives a band many slanted edges to cut.
                    const double a = 2 * M_PI * k / 64, r = k % 2 ? 30 : 70;
                    pts.emplace_back(x + r * std::cos(a), y + r * std::sin(a));
                }
                s->SetPolygon(pts, false, 1);
                s->style.aa = true;
                break;
            }
            case 3:
                s->SetLine({{x, y}, {x + 120, y + 260}, {x + 10, y + 300}}, false, 1, 8);
                s->style.aa = true;
                break;
            case 4:
                s->SetRect(x, y, 100, 60);
                s->angle = 0.5;
                s->style.aa = true;
                break;
            default:
                s->SetRectFrame(x, y, 150, 90, 6);
                break;
        }
        // The largest product, 23 * 0x0a1b2c, is below 0x1000000, so it never reaches the alpha
        // byte. Each shape has its own colour, so a wrong drawing order shows up in the pixels.
        s->style.colour = 0xff000000u | uint32_t(i * 0x0a1b2c);
    }
}

TEST(VectorLayer, ListOperations) {
    CMangaLayerVector v;
    EXPECT_EQ(v.GetInsertIndex(), 0);
    EXPECT_EQ(v.GetIdCounter(), 0);
    EXPECT_EQ(v.NextId(), 1);
    EXPECT_EQ(v.NextId(), 2);
    int index = -1;
    for (int i = 0; i < 6; ++i) ASSERT_NE(v.AddObject(&index), nullptr);
    EXPECT_EQ(index, 5);
    // Two selected at 1 and 4: above the highest.
    v.ClearSelection({1, 4});
    EXPECT_EQ(v.GetInsertIndex(), 5);
    // One selected, current 2: above the current.
    v.ClearSelection({2});
    EXPECT_EQ(v.GetList().GetCurrent(), 2);
    EXPECT_EQ(v.GetInsertIndex(), 3);
    // Indices outside the list select nothing; the fix-up selects the current item.
    v.ClearSelection({-1, 6, 100});
    EXPECT_EQ(v.GetList().GetSelectedIndices(), std::vector<int32_t>({2}));
    // Index 100 lies past the end of the six shapes, so the new one is appended at 6 and becomes
    // the current item.
    CShapeObject* inserted = v.InsertObject(100);
    EXPECT_EQ(v.GetItem(6), inserted);
    EXPECT_EQ(v.GetList().GetCurrent(), 6);
}

TEST(VectorLayer, SelectionCentreTextAndOffset) {
    CMangaLayerVector v;
    v.AddObject(nullptr)->SetLine({{0, 0}, {10, 20}}, false, 1, 0);  // bounds 0,0,11,21: 5,10
    v.AddObject(nullptr)->SetPolygon({{20, 40}, {30, 40}, {30, 60}}, false, 1);  // 25, 50
    v.AddObject(nullptr)->SetRect(100, 100, 10, 10);  // not a point-list kind
    // Starting at -1 shows that the call writes zero even when it counts no shape.
    double x = -1, y = -1;
    v.ClearSelection({});
    EXPECT_EQ(v.GetSelectionCenter(x, y), 0);
    EXPECT_EQ(x, 0);
    v.ClearSelection({0, 1, 2});
    // The rectangle is selected but not counted. The result is the mean of the two centres: (5 +
    // 25) / 2 = 15 and (10 + 50) / 2 = 30.
    EXPECT_EQ(v.GetSelectionCenter(x, y), 2);
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 30);
    EXPECT_FALSE(v.HasText());
    v.AddObject(nullptr)->SetText(L"t");
    EXPECT_TRUE(v.HasText());
    v.Offset(3, -4);
    // A rectangle keeps its position in box and a line in points, so both forms are checked after
    // the move.
    EXPECT_EQ(v.GetItem(2)->box, TRect(103, 96, 10, 10));
    EXPECT_EQ(v.GetItem(0)->points[1], TPoint2(13, 16));
}

TEST(VectorLayer, CopyIsDeepAndKeepsFlags) {
    // Declared before the copy so that it is destroyed after it: the copied shapes keep a pointer
    // to this document as their owner.
    auto doc = std::make_unique<CMangaEngine>();
    CMangaLayerVector v;
    Populate(v, 300, 300);
    v.NextId();
    v.ClearSelection({3, 7});
    CMangaLayerVector copy;
    ASSERT_TRUE(copy.CopyFrom(v, doc.get()));
    EXPECT_EQ(copy.GetCount(), v.GetCount());
    // One NextId call gives 1 although 24 shapes were added, so adding shapes does not advance the
    // counter.
    EXPECT_EQ(copy.GetIdCounter(), 1);
    EXPECT_EQ(copy.GetList().GetSelectedIndices(), v.GetList().GetSelectedIndices());
    EXPECT_EQ(copy.GetList().GetCurrent(), v.GetList().GetCurrent());
    EXPECT_NE(copy.GetItem(0), v.GetItem(0));
    EXPECT_EQ(copy.GetItem(0)->GetOwner(), doc.get());
    EXPECT_EQ(copy.GetItem(3)->points, v.GetItem(3)->points);
}

TEST(VectorBands, ThreadCountsGiveTheSameBytes) {
    TThreadGuard guard;
    // Heights on and off the 128 grid, and a target at another scale than the document.
    const struct {
        // At 128 rows a band, 300 leaves a short third band of 44 rows, 256 fills two exactly, and
        // 129 leaves a last band of a single row.
        int w, h, docW, docH;
    } cases[] = {{300, 300, 300, 300}, {256, 256, 256, 256}, {200, 129, 400, 258}, {97, 1, 97, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        CMangaLayerVector v;
        Populate(v, c.docW, c.docH);
        Tile32 reference(c.w, c.h);
        // The bands together equal every shape drawn straight into the whole target.
        {
            TShapeDrawParam p;
            // Scale is target size over document size: the 200 x 129 target of a 400 x 258
            // document gives 0.5 both ways.
            p.sx = double(c.w) / c.docW;
            p.sy = double(c.h) / c.docH;
            for (int i = 0; i < v.GetCount(); ++i)
                v.GetItem(i)->RasterizeAndComposite(reference, p, 0);
        }
        for (int threads : {1, 2, 8}) {
            SCOPED_TRACE(threads);
            // Each run needs a blank target, since translucent and anti-aliased shapes would blend
            // with the previous run's pixels and differ from the reference.
            Tile32 t(c.w, c.h);
            RasterizeVectorObjectsBands(v.GetList(), c.docW, c.docH, t, 0, 0, 0, threads);
            EXPECT_TRUE(SamePixels(t, reference));
        }
    }
}

TEST(VectorBands, BandsAreDealtRoundRobin) {
    TThreadGuard guard;
    Tile32 target(64, 640);
    CMangaLayerVector v;
    const struct {
        int bands, threads;
        std::vector<int> jobs;
    } cases[] = {
        {5, 2, {0, 1, 0, 1, 0}},  // job 0 draws 0, 2, 4 and job 1 draws 1, 3
        {3, 8, {0, 1, 2}},        // one job per band
        {5, 1, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bands << " on " << c.threads);
        std::vector<TVectorBand> bands(static_cast<size_t>(c.bands));
        for (int i = 0; i < c.bands; ++i) {
            // All bands can share one target here because the list is empty: nothing is drawn, and
            // only the job numbers are read.
            bands[size_t(i)].target = &target;
            bands[size_t(i)].list = &v.GetList();
            // The origin is the negative of the band's first row, so band 2 has -256 and document
            // row 256 lands on its row 0.
            bands[size_t(i)].origin = -128 * i;
        }
        RunVectorBands(bands, c.threads);
        for (int i = 0; i < c.bands; ++i) EXPECT_EQ(bands[size_t(i)].job, c.jobs[size_t(i)]) << i;
    }
}

TEST(VectorBands, LastBandKeepsWhatFits) {
    // 300 rows: three bands; a shape across the bottom edge is cut there, nothing beyond.
    CMangaLayerVector v;
    // The rectangle spans rows 250 to 449, so it crosses the band boundary at 256 as well as the
    // bottom edge at 300.
    v.AddObject(nullptr)->SetRect(0, 250, 10, 200);
    Tile32 t(20, 300);
    RasterizeVectorObjectsBands(v.GetList(), 20, 300, t, 0, 0, 0);
    EXPECT_EQ(t.GetPixel(5, 249), 0u);
    EXPECT_EQ(t.GetPixel(5, 250), 0xff000000u);
    EXPECT_EQ(t.GetPixel(5, 299), 0xff000000u);
    EXPECT_EQ(t.height, 300);
}

TEST(VectorBands, PendingMoveOnlyForSelectedAndInvisibleSkipped) {
    CMangaLayerVector v;
    v.AddObject(nullptr)->SetRect(0, 0, 5, 5);
    v.AddObject(nullptr)->SetRect(0, 20, 5, 5);
    CShapeObject* hidden = v.AddObject(nullptr);
    hidden->SetRect(0, 40, 5, 5);
    hidden->style.visible = false;
    v.ClearSelection({1});
    Tile32 t(64, 64);
    // The 10 is the pending horizontal move. It is applied while drawing, so the selected square
    // covers columns 10 to 14 instead of 0 to 4.
    RasterizeVectorObjectsBands(v.GetList(), 64, 64, t, 0, 10, 0);
    EXPECT_EQ(t.GetPixel(2, 2), 0xff000000u);  // unselected stays
    EXPECT_EQ(t.GetPixel(2, 22), 0u);          // selected moved 10 right
    EXPECT_EQ(t.GetPixel(12, 22), 0xff000000u);
    EXPECT_EQ(t.GetPixel(2, 42), 0u);                 // invisible: not drawn
    // Geometry is built on demand, so an empty fill shows that the shape was skipped before any of
    // that work was done.
    EXPECT_TRUE(hidden->GetGeometry().fill.empty());  // and not built
}

TEST(VectorBands, BandsCompositeOverWhatTheTargetHolds) {
    // Half-opaque red over opaque blue: a normal blend, where a bitwise OR would give magenta.
    CMangaLayerVector v;
    CShapeObject* rect = v.AddObject(nullptr);
    rect->SetRect(0, 0, 8, 8);
    rect->style.colour = 0xffff0000u;
    rect->style.opacity = 128;
    Tile32 t(16, 16);
    t.FillRect(0, 0, 16, 16, 0xff0000ffu);
    RasterizeVectorObjectsBands(v.GetList(), 16, 16, t, 0, 0, 0);
    const uint32_t p = t.GetPixel(3, 3);
    EXPECT_EQ(p >> 24, 0xffu);
    // Red contributes 255 * 128 / 255 = 128 and the blue beneath keeps the remaining 127. The
    // tolerance of 2 allows for rounding in the blend.
    EXPECT_NEAR(int((p >> 16) & 255), 128, 2);
    EXPECT_NEAR(int(p & 255), 127, 2);
    EXPECT_EQ(t.GetPixel(12, 12), 0xff0000ffu);
}

TEST(VectorBands, BadSizesDrawNothing) {
    CMangaLayerVector v;
    v.AddObject(nullptr)->SetRect(0, 0, 5, 5);
    Tile32 t(8, 8);
    // Each value is tried as document width and then as height while the other stays 8, so either
    // one alone must stop the drawing.
    for (int d : {0, -5}) {
        RasterizeVectorObjectsBands(v.GetList(), d, 8, t, 0, 0, 0);
        RasterizeVectorObjectsBands(v.GetList(), 8, d, t, 0, 0, 0);
    }
    EXPECT_FALSE(t.HasContent());
    // A default-constructed tile has no pixels, so here the document size is valid and the target
    // is what stops the drawing.
    Tile32 empty;
    RasterizeVectorObjectsBands(v.GetList(), 8, 8, empty, 0, 0, 0);
    EXPECT_FALSE(empty.HasContent());
}

}  // namespace vector_layer_test
}  // namespace neet
