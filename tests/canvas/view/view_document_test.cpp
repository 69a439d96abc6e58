// The canvas view as the document's view: undo and redo through the history redraw exactly the
// tiles they changed, a full update shows the background wherever its tiles leave the work
// image, the shape parameters follow the transform, and the document-side calls
// made through the base reach the view's caches.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "base/system/parallel.h"
#include "canvas/view/view.h"
#include "canvas/view/view_tile_cache.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace view_document_test {

constexpr double kTwoPi = 6.283185307179586;

// What a sink heard, to show that the base's calls still reach it through the canvas view.
class TCountingSink : public CMangaViewSink {
public:
    void InvalidateCache() override { ++invalidateCache; }
    void InvalidateDocumentRect(const TRect& rect) override { rects.push_back(rect); }
    void UpdateAll() override { ++updateAll; }
    void CenterDocument() override { ++centerDocument; }

    int invalidateCache = 0;
    int updateAll = 0;
    int centerDocument = 0;
    std::vector<TRect> rects;
};

// A document of coloured blocks with its history.
class ViewDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMultiThreaded(false);
        ASSERT_TRUE(doc.Initialize(900, 700, kLayer32bpp));
        doc.checkerBG = false;
        doc.bgColor = 0xFFFFFFFFu;
        layer = doc.GetLayer(0);
        for (int by = 0; by < 700; by += 50)
            for (int bx = 0; bx < 900; bx += 50)
                Paint(bx, by, 50, 50,
                      0xFF000000u | (uint32_t(bx * 131 + by * 7919) * 2654435761u >> 8));
    }
    void TearDown() override { SetMultiThreaded(true); }
    void Paint(int x, int y, int w, int h, uint32_t colour) {
        layer->GetImage32().FillRect(x, y, w, h, colour | 0xFF000000u);
        layer->UpdateCache(x, y, w, h, false);
    }
    std::unique_ptr<CMangaView> MakeView(double zoom, double angle, bool flip) {
        std::unique_ptr<CMangaView> v(new CMangaView(&doc));
        EXPECT_TRUE(v->SetSize(512, 384));
        v->GetParam()->SetZoom(zoom);
        v->GetParam()->SetAngle(angle);
        v->GetParam()->SetFlipX(flip);
        v->GetParam()->SetScroll(13, -21);
        return v;
    }
    // The screen of a new view with the same transform, rendered whole.
    int CountDifferentFromFresh(CMangaView& v, double zoom, double angle, bool flip) {
        std::unique_ptr<CMangaView> fresh = MakeView(zoom, angle, flip);
        fresh->Update(TViewUpdateOptions());
        const CImage32& a = *v.GetScreenImage();
        const CImage32& b = *fresh->GetScreenImage();
        int n = 0;
        for (int y = 0; y < a.height; ++y) {
            const uint32_t* ra = a.RowPtr(y);
            const uint32_t* rb = b.RowPtr(y);
            for (int x = 0; x < a.width; ++x) n += ra[x] != rb[x];
        }
        return n;
    }

    CMangaEngine doc;
    CMangaUndo undo{&doc};
    CMangaLayer* layer = nullptr;
};

using TTileKey = std::tuple<int, int, int>;

std::set<TTileKey> OccupiedKeys(const CMangaViewTileCache& cache) {
    std::set<TTileKey> keys;
    for (int i = 0; i < cache.GetSlotCount(); ++i) {
        const TViewTileSlot* s = cache.GetSlot(i);
        if (s->image) keys.insert(TTileKey(s->rect.x, s->rect.y, s->rect.w));
    }
    return keys;
}

bool Touches(const TRect& a, const TRect& b) {
    return !TRect::Intersect(a, b).IsEmpty();
}

// The undo restores whole history tiles: the stroke at (430, 330) brings back (384, 256) to
// (512, 384). Exactly the view tiles over that square are rendered again; every other cached
// tile keeps its pixels untouched (a marker written into each survives the update), and the
// screen then equals a whole render of the restored document. The redo does the same.
TEST_F(ViewDocumentTest, UndoThroughTheHistoryRedrawsExactlyTheChangedTiles) {
    const TRect stroke(430, 330, 37, 45);
    const TRect restored(384, 256, 128, 128);
    const struct {
        double zoom, angle;
        bool flip;
    } cases[] = {{1.0, 0, false}, {2.0, 0, true}, {0.3, 0, false}, {1.0, 0.6, false}};
    const uint32_t kMarker = 0x12345678u;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.angle << " " << c.flip);
        std::unique_ptr<CMangaView> v = MakeView(c.zoom, c.angle, c.flip);
        v->UpdateAll();
        CMangaViewTileCache& cache = *v->GetTileCache();
        const std::set<TTileKey> before = OccupiedKeys(cache);

        // The stroke, drawn as a tool would: step first, then pixels and a partial redraw.
        undo.ClearAll();
        ASSERT_TRUE(undo.PushRect32(layer->GetImage32(), stroke, 0, "Brush"));
        const uint32_t under = layer->GetImage32().GetPixel(440, 340);
        Paint(stroke.x, stroke.y, stroke.w, stroke.h, 0xFF00FF00u);
        v->InvalidateDocumentRect(stroke.x, stroke.y, stroke.w, stroke.h);
        v->RenderRectDefault(stroke);
        ASSERT_EQ(cache.CountDirty(), 0);

        for (int step = 0; step < 2; ++step) {
            int code = 0;
            if (step == 0)
                ASSERT_NE(undo.Undo(&doc, v.get(), &code), 0);
            else
                ASSERT_NE(undo.Redo(&doc, v.get(), &code), 0);
            EXPECT_EQ(code, UNDO_RECT_32);
            EXPECT_EQ(layer->GetImage32().GetPixel(440, 340), step == 0 ? under : 0xFF00FF00u);

            // Tiles over the restored square are stale or gone; every other one is clean and
            // gets a marker.
            int stale = 0;
            std::vector<std::pair<int, uint32_t>> marked;
            for (int i = 0; i < cache.GetSlotCount(); ++i) {
                TViewTileSlot& s = cache.slotArray[i];
                if (!s.image) continue;
                if (Touches(s.rect, restored)) {
                    stale += s.dirty.w > 0 ? 1 : 0;
                    continue;
                }
                EXPECT_EQ(s.dirty.w, 0) << s.rect.x << "," << s.rect.y;
                marked.emplace_back(i, s.image->RowPtr(0)[0]);
                s.image->RowPtr(0)[0] = kMarker;
            }
            const int dropped = int(before.size() - OccupiedKeys(cache).size());
            EXPECT_GE(stale + dropped, 1);

            v->UpdateAll();
            EXPECT_EQ(cache.CountDirty(), 0);
            EXPECT_EQ(OccupiedKeys(cache), before);
            for (const auto& m : marked) {
                uint32_t& pixel = cache.slotArray[m.first].image->RowPtr(0)[0];
                EXPECT_EQ(pixel, kMarker) << "re-rendered slot " << m.first;
                pixel = m.second;
            }
            // With the markers taken out, a render with no stale tile only composes the cache.
            v->UpdateAll();
            EXPECT_EQ(CountDifferentFromFresh(*v, c.zoom, c.angle, c.flip), 0);
        }
    }
}

// A whole-layer step refreshes everything: the history's own update call renders the view, so
// the screen is right without the caller asking.
TEST_F(ViewDocumentTest, WholeLayerUndoRendersTheViewItself) {
    std::unique_ptr<CMangaView> v = MakeView(1.0, 0.3, false);
    const uint32_t old = layer->GetImage32().GetPixel(460, 360);
    ASSERT_TRUE(undo.PushLayer(layer, 0, "Fill"));
    Paint(0, 0, 900, 700, 0xFF336699u);
    v->InvalidateCache();
    v->Update(TViewUpdateOptions());
    ASSERT_EQ(v->GetScreenImage()->RowPtr(192)[256], 0xFF336699u);
    int code = 0;
    ASSERT_NE(undo.Undo(&doc, v.get(), &code), 0);
    EXPECT_EQ(code, UNDO_LAYER);
    EXPECT_EQ(layer->GetImage32().GetPixel(460, 360), old);
    EXPECT_EQ(v->GetTileCache()->CountDirty(), 0);
    EXPECT_EQ(CountDifferentFromFresh(*v, 1.0, 0.3, false), 0);
}

// A full update leaves the work image's old pixels only where the tiles cover them again: one
// view taken through zooms and turns that cover its work image wholly or in part shows at each
// what a fresh view shows, the background around a zoomed-out document included.
TEST_F(ViewDocumentTest, AFullUpdateShowsTheBackgroundWhereverNoTileCovers) {
    const struct {
        double zoom;
        double angle;
        bool flip;
    } states[] = {{1.0, 0.0, false}, {0.25, 0.0, false}, {2.0, 0.0, false},
                  {0.5, 0.0, true},  {1.0, 0.3, false},  {1.0, 0.0, false}};
    std::unique_ptr<CMangaView> v = MakeView(1.0, 0.0, false);
    for (const auto& s : states) {
        SCOPED_TRACE(testing::Message() << s.zoom << " " << s.angle << " " << s.flip);
        v->GetParam()->SetZoom(s.zoom);
        v->GetParam()->SetAngle(s.angle);
        v->GetParam()->SetFlipX(s.flip);
        v->Update(TViewUpdateOptions());
        EXPECT_EQ(CountDifferentFromFresh(*v, s.zoom, s.angle, s.flip), 0);
    }
    // Zoomed out, the display's corner (under the overlays) is the background, not the document
    // the zoom before left there.
    v->GetParam()->SetZoom(0.25);
    v->GetParam()->SetAngle(0.0);
    v->GetParam()->SetFlipX(false);
    v->Update(TViewUpdateOptions());
    EXPECT_EQ(v->GetDisplayImage()->RowPtr(0)[0], v->Settings().referenceBackground);
}

// The shape parameters commands read are the transform's, however it was changed.
TEST_F(ViewDocumentTest, ShapeParamFollowsTheTransform) {
    std::unique_ptr<CMangaView> v = MakeView(1.0, 0, false);
    const CMangaDocumentView& base = *v;
    const struct {
        const char* what;
        void (*change)(CMangaViewParam&);
        double angle, zoom, flip;
    } cases[] = {
        {"angle", [](CMangaViewParam& p) { p.SetAngle(1.25); }, 1.25, 1.0, 1.0},
        {"negative angle", [](CMangaViewParam& p) { p.SetAngle(-0.5); }, kTwoPi - 0.5, 1.0, 1.0},
        {"rotate by", [](CMangaViewParam& p) { p.RotateBy(0.25); }, 0.25, 1.0, 1.0},
        {"zoom", [](CMangaViewParam& p) { p.SetZoom(3.0); }, 0, 3.0, 1.0},
        {"zoom clamped", [](CMangaViewParam& p) { p.SetZoom(100.0); }, 0, 64.0, 1.0},
        {"zoom step", [](CMangaViewParam& p) { p.ZoomInStep(); }, 0, 1.5, 1.0},
        {"mirror", [](CMangaViewParam& p) { p.SetFlipX(true); }, 0, 1.0, -1.0},
        {"zoom field", [](CMangaViewParam& p) { p.zoom = 0.5; }, 0, 0.5, 1.0},
    };
    for (const auto& c : cases) {
        v->GetParam()->SetAngle(0);
        v->GetParam()->SetZoom(1.0);
        v->GetParam()->SetFlipX(false);
        c.change(*v->GetParam());
        const TViewShapeParam p = base.GetShapeParam();
        EXPECT_DOUBLE_EQ(p.angle, c.angle) << c.what;
        EXPECT_DOUBLE_EQ(p.zoom, c.zoom) << c.what;
        EXPECT_EQ(p.flip, c.flip) << c.what;
    }
}

// Setting the shape parameters through the base moves the transform, under its own rules; a
// value that is not a number leaves that part as it was.
TEST_F(ViewDocumentTest, SetShapeParamGoesThroughTheTransform) {
    std::unique_ptr<CMangaView> v = MakeView(1.0, 0, false);
    CMangaDocumentView& base = *v;
    TViewShapeParam p;
    p.angle = -0.5;
    p.zoom = 0.001;
    p.flip = -1.0;
    base.SetShapeParam(p);
    EXPECT_DOUBLE_EQ(v->GetParam()->GetAngle(), kTwoPi - 0.5);
    EXPECT_DOUBLE_EQ(v->GetParam()->GetZoom(), 0.015625);
    EXPECT_TRUE(v->GetParam()->IsFlippedX());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    p.angle = nan;
    p.zoom = nan;
    p.flip = 1.0;
    base.SetShapeParam(p);
    EXPECT_DOUBLE_EQ(v->GetParam()->GetAngle(), kTwoPi - 0.5);
    EXPECT_DOUBLE_EQ(v->GetParam()->GetZoom(), 0.015625);
    EXPECT_FALSE(v->GetParam()->IsFlippedX());
    EXPECT_TRUE(std::isfinite(base.GetShapeParam().angle));
}

// The refresh calls a command makes through the base pointer reach the canvas view's caches and
// transform, and a sink installed on the view still hears each of them once.
TEST_F(ViewDocumentTest, BaseCallsReachTheViewAndItsSink) {
    std::unique_ptr<CMangaView> v = MakeView(1.0, 0, false);
    TCountingSink sink;
    v->SetSink(&sink);
    CMangaDocumentView& base = *v;
    v->UpdateAll();
    EXPECT_EQ(sink.updateAll, 1);
    CMangaViewTileCache& cache = *v->GetTileCache();
    ASSERT_GT(cache.CountOccupied(), 0);

    base.InvalidateDocumentRect(TRect(440, 340, 10, 10));
    EXPECT_EQ(cache.CountDirty(), 1);
    ASSERT_EQ(sink.rects.size(), 1u);
    EXPECT_EQ(sink.rects[0], TRect(440, 340, 10, 10));
    // An empty rectangle is no change at all.
    base.InvalidateDocumentRect(TRect(440, 340, 0, 10));
    EXPECT_EQ(sink.rects.size(), 1u);

    base.InvalidateCache();
    EXPECT_EQ(cache.CountOccupied(), 0);
    EXPECT_EQ(sink.invalidateCache, 1);

    base.UpdateAll();
    EXPECT_GT(cache.CountOccupied(), 0);
    EXPECT_EQ(sink.updateAll, 2);

    base.CenterDocument();
    EXPECT_EQ(v->GetParam()->GetScrollX(), 0.0);
    EXPECT_EQ(v->GetParam()->GetScrollY(), 0.0);
    EXPECT_EQ(sink.centerDocument, 1);
}

}  // namespace view_document_test
}  // namespace neet
