// The view update pipeline: render scales and work-image sizes, the picture on screen under
// zoom, rotation and mirror, partial redraws against full ones, parallel against serial
// rendering, time-budgeted redraws, the pending-repaint list and the screen across threads, and
// bad input.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "base/system/clock.h"
#include "base/system/parallel.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "canvas/view/view_bands.h"
#include "canvas/view/view_renderer.h"
#include "canvas/view/view_tile_cache.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/tiles/composite_pairs.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace view_update_test {

constexpr double kPi = 3.14159265358979323846;

// A document of coloured blocks, so that a wrong place on screen shows.
class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMultiThreaded(false);
        ASSERT_TRUE(doc.Initialize(900, 700, kLayer32bpp));
        doc.checkerBG = false;
        doc.bgColor = 0xFFFFFFFFu;
        // Only document pixels on screen: no grid lines or ruler strips over them.
        settings.grid.gridShown = false;
        settings.rulerShown = false;
        layer = doc.GetLayer(0);
        for (int by = 0; by < 700; by += 50)
            for (int bx = 0; bx < 900; bx += 50)
                Paint(bx, by, 50, 50,
                      0xFF000000u | uint32_t(bx * 131 + by * 7919) * 2654435761u >> 8);
    }
    void TearDown() override {
        SetMultiThreaded(true);
        SetTimeSource(nullptr);
    }
    void Paint(int x, int y, int w, int h, uint32_t colour) {
        layer->GetImage32().FillRect(x, y, w, h, colour | 0xFF000000u);
        layer->UpdateCache(x, y, w, h, false);
    }
    std::unique_ptr<CMangaView> MakeView(int w, int h, double zoom, double angle, bool flip) {
        std::unique_ptr<CMangaView> v(new CMangaView(&doc));
        v->settings = &settings;
        EXPECT_TRUE(v->SetSize(w, h));
        v->GetParam()->SetZoom(zoom);
        v->GetParam()->SetAngle(angle);
        v->GetParam()->SetFlipX(flip);
        v->GetParam()->SetScroll(13, -21);
        return v;
    }
    static int CountDifferent(const CImage32& a, const CImage32& b) {
        if (a.width != b.width || a.height != b.height) return -1;
        int n = 0;
        for (int y = 0; y < a.height; ++y) {
            const uint32_t* ra = a.RowPtr(y);
            const uint32_t* rb = b.RowPtr(y);
            for (int x = 0; x < a.width; ++x) n += ra[x] != rb[x];
        }
        return n;
    }

    CMangaEngine doc;
    CMangaSettings settings;
    CMangaLayer* layer = nullptr;
};

TEST(ViewPipeline, RenderScaleTable) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Reset(100, 100));
    CMangaView view(&doc);
    const struct {
        double zoom, render, residual;
    } cases[] = {{3.0, 4.0, 0.75},  {2.0, 2.0, 1.0},  {0.3, 0.5, 0.6},   {1.0, 1.0, 1.0},
                 {64.0, 64.0, 1.0}, {1.5, 2.0, 0.75}, {0.75, 1.0, 0.75}, {0.015625, 0.015625, 1.0}};
    for (const auto& c : cases) {
        const TMipLevel m = MipLevelForZoom(c.zoom);
        view.ChooseRenderScale(m.scale, m.remainder, c.zoom);
        EXPECT_DOUBLE_EQ(view.renderScale, c.render) << c.zoom;
        EXPECT_DOUBLE_EQ(view.residualScale, c.residual) << c.zoom;
    }
}

TEST(ViewPipeline, WorkImageSizeAndSmoothing) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Reset(100, 100));
    CMangaView view(&doc);
    int w = 0, h = 0;
    view.GetWorkImageSize(1000, 700, 0.75, w, h);
    EXPECT_EQ(w, 1338);
    EXPECT_EQ(h, 938);
    view.GetWorkImageSize(1000, 700, 1.0, w, h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 700);
    view.GetParam()->SetAngle(kPi / 2);
    view.GetWorkImageSize(1000, 700, 1.0, w, h);
    EXPECT_EQ(w, 704);
    EXPECT_EQ(h, 1004);

    TViewUpdateOptions plain, interactive, none;
    interactive.interactive = true;
    none.noSmoothing = true;
    EXPECT_FALSE(view.UseSmoothing(1.0, 0, plain));
    EXPECT_FALSE(view.UseSmoothing(1.0, kPi / 2, plain));
    EXPECT_TRUE(view.UseSmoothing(1.0, kPi / 4, plain));
    EXPECT_FALSE(view.UseSmoothing(1.0, kPi / 4, interactive));
    EXPECT_TRUE(view.UseSmoothing(0.75, 0, interactive));
    EXPECT_FALSE(view.UseSmoothing(0.75, 0, none));
    // 0.1 degree from a quarter turn is the edge: below it is on axis.
    const double deg = kPi / 180;
    EXPECT_FALSE(IsOffAxisAngle(0));
    EXPECT_FALSE(IsOffAxisAngle(90 * deg + 0.0999 * deg));
    EXPECT_TRUE(IsOffAxisAngle(90 * deg + 0.1001 * deg));
    EXPECT_FALSE(IsOffAxisAngle(2 * kPi));
    EXPECT_TRUE(IsOffAxisAngle(0.0001));
}

TEST_F(UpdateTest, ScreenShowsEachDocumentPixelWhereTheMappingPutsIt) {
    const struct {
        double zoom, angle;
        bool flip;
    } cases[] = {
        {1.0, 0, false},      {1.0, 0, true},   {2.0, 0, false}, {1.0, kPi / 2, false},
        {1.0, kPi / 2, true}, {3.0, kPi, true}, {0.5, 0, false}, {0.25, 3 * kPi / 2, false}};
    for (const auto& c : cases) {
        std::unique_ptr<CMangaView> v = MakeView(640, 480, c.zoom, c.angle, c.flip);
        v->UpdateAll();
        const CImage32& screen = *v->GetScreenImage();
        int checked = 0, wrong = 0;
        for (int by = 0; by < 700; by += 50)
            for (int bx = 0; bx < 900; bx += 50) {
                // The centre of a block, far from its edges at these zooms.
                double sx = 0, sy = 0;
                v->DocumentToScreen(bx + 25, by + 25, sx, sy);
                if (sx < 2 || sy < 2 || sx >= 638 || sy >= 478) continue;
                const uint32_t want = layer->GetImage32().GetPixel(bx + 25, by + 25);
                wrong += screen.RowPtr(int(sy))[int(sx)] != want;
                ++checked;
            }
        EXPECT_GT(checked, 10);
        EXPECT_EQ(wrong, 0) << c.zoom << " " << c.angle << " " << c.flip;
        // The view outside the document shows the reference background.
        double sx = 0, sy = 0;
        v->DocumentToScreen(-40, -40, sx, sy);
        if (sx >= 0 && sy >= 0 && sx < 640 && sy < 480)
            EXPECT_EQ(screen.RowPtr(int(sy))[int(sx)], 0xFF707070u);
    }
}

TEST_F(UpdateTest, PartialRedrawEqualsFullRedrawAndTouchesOnlyDirtyTiles) {
    const struct {
        double zoom, angle;
        bool flip;
    } cases[] = {
        {1.0, 0, false}, {2.0, 0, true}, {0.3, 0, false}, {1.0, 0.6, false}, {0.75, 2.0, true}};
    for (const auto& c : cases) {
        std::unique_ptr<CMangaView> v = MakeView(512, 384, c.zoom, c.angle, c.flip);
        v->UpdateAll();
        CMangaViewTileCache& cache = *v->GetTileCache();
        const int occupied = cache.CountOccupied();
        Paint(430, 330, 37, 45, 0xFF00FF00u);
        v->InvalidateDocumentRect(430, 330, 37, 45);
        // Small parts of tiles at this scale: they are marked, none is dropped.
        const int dirty = cache.CountDirty();
        EXPECT_GE(dirty, 1) << c.zoom << " " << c.angle;
        EXPECT_LE(dirty, 4);
        EXPECT_EQ(cache.CountOccupied(), occupied);
        v->RenderRectDefault(TRect(430, 330, 37, 45));
        EXPECT_EQ(cache.CountDirty(), 0);
        EXPECT_EQ(cache.CountOccupied(), occupied);

        std::unique_ptr<CMangaView> fresh = MakeView(512, 384, c.zoom, c.angle, c.flip);
        fresh->UpdateAll();
        EXPECT_EQ(CountDifferent(*v->GetScreenImage(), *fresh->GetScreenImage()), 0)
            << c.zoom << " " << c.angle << " " << c.flip;
        Paint(430, 330, 37, 45, 0xFF123456u);
    }
}

// A small update of an unturned view composes its tiles straight into the display and leaves
// the work image behind: an update that reads the work image (here one that turns the view)
// finds it as a full redraw would have left it, and shows the same.
TEST_F(UpdateTest, AnUpdateAfterOnesStraightToTheDisplayReadsTheWorkImageUpToDate) {
    std::unique_ptr<CMangaView> direct = MakeView(512, 384, 1.0, 0, false);
    std::unique_ptr<CMangaView> whole = MakeView(512, 384, 1.0, 0, false);
    direct->UpdateAll();
    whole->UpdateAll();
    const TRect first(300, 250, 90, 70), second(380, 300, 60, 60);
    Paint(first.x, first.y, first.w, first.h, 0xFF00FF00u);
    direct->InvalidateDocumentRect(first);
    direct->RenderRectDefault(first);
    whole->InvalidateDocumentRect(first);
    whole->UpdateAll();
    EXPECT_EQ(CountDifferent(*direct->GetScreenImage(), *whole->GetScreenImage()), 0);
    for (CMangaView* v : {direct.get(), whole.get()}) {
        v->GetParam()->SetAngle(0.4);
        Paint(second.x, second.y, second.w, second.h, 0xFF3366FFu);
        v->InvalidateDocumentRect(second);
        v->RenderRectDefault(second);
    }
    EXPECT_EQ(CountDifferent(*direct->GetWorkImage(), *whole->GetWorkImage()), 0);
    EXPECT_EQ(CountDifferent(*direct->GetScreenImage(), *whole->GetScreenImage()), 0);
    Paint(first.x, first.y, first.w, first.h, 0xFF123456u);
    Paint(second.x, second.y, second.w, second.h, 0xFF123456u);
}

// A full redraw at zoom 1, unturned, goes straight to the display; the work image, read later,
// is the same picture, the background around the document included, and a turn drawn from it
// shows what a view turned from the start shows.
TEST_F(UpdateTest, AFullRedrawStraightToTheDisplayLeavesTheWorkImageTheSamePicture) {
    std::unique_ptr<CMangaView> v = MakeView(1200, 900, 1.0, 0, false);
    v->UpdateAll();
    Paint(100, 100, 80, 60, 0xFF00FF00u);
    v->InvalidateDocumentRect(TRect(100, 100, 80, 60));
    v->UpdateAll();
    EXPECT_EQ(CountDifferent(*v->GetWorkImage(), *v->GetDisplayImage()), 0);
    EXPECT_EQ(v->GetWorkImage()->RowPtr(2)[2], settings.referenceBackground);
    v->UpdateAll();
    v->GetParam()->SetAngle(0.4);
    v->UpdateAll();
    std::unique_ptr<CMangaView> turned = MakeView(1200, 900, 1.0, 0.4, false);
    turned->UpdateAll();
    EXPECT_EQ(CountDifferent(*v->GetScreenImage(), *turned->GetScreenImage()), 0);
}

TEST_F(UpdateTest, ZoomedOutRedrawOfAChangeEndingInsideALevelPixelEqualsAFullRedraw) {
    // At these zooms one view pixel stands for 2, 4 and 8 document rows and columns; each change
    // ends part-way into a view pixel at the bottom (and some at the right), whose whole must
    // still be drawn again, wherever the scroll puts the view pixel's edges.
    const TRect changes[] = {TRect(256, 200, 64, 37), TRect(301, 203, 50, 50),
                             TRect(128, 254, 128, 1), TRect(512, 129, 3, 6)};
    for (double zoom : {0.5, 0.25, 0.125}) {
        for (double scroll : {-21.0, 0.3, 0.7, 2.5}) {
            for (const TRect& c : changes) {
                std::unique_ptr<CMangaView> v = MakeView(512, 384, zoom, 0, false);
                v->GetParam()->SetScroll(scroll, scroll);
                v->UpdateAll();
                Paint(c.x, c.y, c.w, c.h, 0xFF00FF00u);
                v->InvalidateDocumentRect(c.x, c.y, c.w, c.h);
                v->RenderRectDefault(c);
                std::unique_ptr<CMangaView> fresh = MakeView(512, 384, zoom, 0, false);
                fresh->GetParam()->SetScroll(scroll, scroll);
                fresh->UpdateAll();
                EXPECT_EQ(CountDifferent(*v->GetScreenImage(), *fresh->GetScreenImage()), 0)
                    << zoom << " " << scroll << " " << c.x << "," << c.y << " " << c.w << "x"
                    << c.h;
                Paint(c.x, c.y, c.w, c.h, 0xFF123456u);
            }
        }
    }
}

TEST_F(UpdateTest, FullUpdateEqualsASequenceOfSmallUpdates) {
    std::unique_ptr<CMangaView> a = MakeView(500, 400, 1.5, 0.3, false);
    std::unique_ptr<CMangaView> b = MakeView(500, 400, 1.5, 0.3, false);
    a->UpdateAll();
    b->UpdateAll();
    Paint(0, 0, 900, 700, 0xFF446688u);
    Paint(100, 120, 300, 200, 0xFFAA2200u);
    a->InvalidateCache();
    a->UpdateAll();
    for (int y = 0; y < 700; y += 90)
        for (int x = 0; x < 900; x += 110) {
            b->InvalidateDocumentRect(x, y, 110, 90);
            b->RenderRectDefault(TRect(x, y, 110, 90));
        }
    EXPECT_EQ(CountDifferent(*a->GetScreenImage(), *b->GetScreenImage()), 0);
}

TEST_F(UpdateTest, ParallelRenderingEqualsSerial) {
    for (double zoom : {1.0, 0.6, 2.0})
        for (double angle : {0.0, 0.5}) {
            SetMultiThreaded(false);
            std::unique_ptr<CMangaView> serial = MakeView(800, 600, zoom, angle, false);
            serial->UpdateAll();
            SetMultiThreaded(true);
            std::unique_ptr<CMangaView> parallel = MakeView(800, 600, zoom, angle, false);
            parallel->UpdateAll();
            if (zoom <= 1.0) EXPECT_GE(parallel->GetTileCache()->visibleTiles.size(), 16u);
            EXPECT_EQ(CountDifferent(*serial->GetScreenImage(), *parallel->GetScreenImage()), 0)
                << zoom << " " << angle;
            // Again with only a few dirty tiles, on the parallel path.
            Paint(400, 300, 20, 20, 0xFF0000FFu);
            parallel->InvalidateDocumentRect(0, 0, 900, 700);
            parallel->UpdateAll();
            SetMultiThreaded(false);
            serial->InvalidateDocumentRect(0, 0, 900, 700);
            serial->UpdateAll();
            EXPECT_EQ(CountDifferent(*serial->GetScreenImage(), *parallel->GetScreenImage()), 0);
            Paint(400, 300, 20, 20, 0xFF808080u);
        }
}

// A frame of many small rectangles draws its tiles on the calling thread below a size and on
// one worker a thread from it, never on more workers than it has tiles.
TEST(ViewPipeline, AFramesTilesGoToThePoolFromItsSize) {
    const double at = double(kParallelTilePixels);
    const struct {
        double pixels;
        size_t tiles;
        int threads;
        size_t groups;
    } cases[] = {{at - 1, 100, 8, 1}, {at, 100, 8, 8},     {at, 3, 8, 3},  {at - 1, 0, 8, 0},
                 {at, 0, 8, 0},       {at * 9, 100, 1, 1}, {at, 100, 0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(TileGroupsFor(c.pixels, c.tiles, c.threads), c.groups)
            << c.pixels << " " << c.tiles << " " << c.threads;
}

// The tiles of a frame's rectangles drawn together, on this thread (a small frame) or on the
// pool (one of kParallelTilePixels and more), then each rectangle composed: the screen of a full
// redraw.
TEST_F(UpdateTest, AFramesRectanglesDrawnTogetherEqualAFullRedrawHereAndOnThePool) {
    SetMultiThreaded(true);
    // 60 x 60 squares 70 pixels apart: 8 of them (28,800 pixels), and 73 (262,800).
    for (const size_t count : {size_t(8), size_t(73)}) {
        SCOPED_TRACE(count);
        std::unique_ptr<CMangaView> v = MakeView(900, 700, 1.0, 0, false);
        v->GetParam()->SetScroll(0, 0);
        v->UpdateAll();
        std::vector<TRect> rects;
        for (int y = 5; y + 60 <= 700 && rects.size() < count; y += 70)
            for (int x = 5; x + 60 <= 900 && rects.size() < count; x += 70)
                rects.push_back(TRect(x, y, 60, 60));
        ASSERT_EQ(rects.size(), count);
        int64_t pixels = 0;
        for (const TRect& r : rects) {
            Paint(r.x, r.y, r.w, r.h, 0xFF000000u | uint32_t(r.x * 977 + r.y * 31));
            v->InvalidateDocumentRect(r);
            pixels += int64_t(r.w) * r.h;
        }
        EXPECT_EQ(pixels >= kParallelTilePixels, count == 73);
        ASSERT_TRUE(v->RenderTilesWithin(rects));
        TViewUpdateOptions composeOnly;
        composeOnly.renderTiles = false;
        for (const TRect& r : rects) v->RenderRect(r, composeOnly);
        std::unique_ptr<CMangaView> fresh = MakeView(900, 700, 1.0, 0, false);
        fresh->GetParam()->SetScroll(0, 0);
        fresh->UpdateAll();
        EXPECT_EQ(CountDifferent(*v->GetScreenImage(), *fresh->GetScreenImage()), 0);
    }
}

// The grid goes into the work image tile by tile as each tile is composed, serially and on the
// pool: the result is the grid drawn over the document in one call, for every unit (the
// centimetre grid with its tenths once they are 100 view pixels apart, millimetres, pixels,
// dense divisions, the pixel lattice from zoom 6), and a partial redraw over it is a full one.
TEST_F(UpdateTest, TheGridDrawnTileByTileIsTheGridDrawnInOneCall) {
    CMangaGridSetting& grid = settings.grid;
    const CMangaGridSetting saved = grid;
    doc.SetDpi(350);
    const struct {
        int unit;
        int pixels, divisions;
        double zoom;
    } cases[] = {
        {kGridCentimetres, 100, 2, 0.6}, {kGridCentimetres, 100, 2, 1.0},
        {kGridCentimetres, 100, 2, 2.0}, {kGridMillimetres, 100, 2, 0.3},
        {kGridPixels, 7, 2, 1.0},        {kGridPixels, 13, 2, 4.0},
        {kGridDivisions, 100, 97, 0.6},  {kGridDivisions, 100, 5000, 1.0},
        {kGridCentimetres, 100, 2, 8.0},  // the lattice
    };
    for (const auto& c : cases) {
        for (bool threaded : {false, true}) {
            SCOPED_TRACE(testing::Message() << "unit " << c.unit << " zoom " << c.zoom
                                            << (threaded ? " threaded" : " serial"));
            SetMultiThreaded(threaded);
            grid = saved;
            grid.unit = c.unit;
            grid.pixelX = grid.pixelY = c.pixels;
            grid.divX = grid.divY = c.divisions;
            grid.gridShown = false;
            grid.pixelGridShown = false;
            std::unique_ptr<CMangaView> plain = MakeView(1280, 960, c.zoom, 0, false);
            plain->UpdateAll();
            grid.gridShown = true;
            grid.pixelGridShown = true;
            std::unique_ptr<CMangaView> v = MakeView(1280, 960, c.zoom, 0, false);
            v->UpdateAll();
            // From 0.6 to 2 the view shows enough tiles for the pool, the copies enlarged at 2.
            if (threaded && c.zoom >= 0.6 && c.zoom <= 2.0) {
                EXPECT_GE(v->GetTileCache()->visibleTiles.size(), 16u);
            }
            const TRect document(plain->workOriginX, plain->workOriginY,
                                 int(900 * plain->renderScale), int(700 * plain->renderScale));
            ASSERT_EQ(v->workOriginX, plain->workOriginX);
            ASSERT_EQ(v->workOriginY, plain->workOriginY);
            // The grid shows at all.
            EXPECT_GT(CountDifferent(*plain->GetWorkImage(), *v->GetWorkImage()), 0);
            plain->GetPainter()->DrawGrid(*plain->GetWorkImage(), document);
            EXPECT_EQ(CountDifferent(*plain->GetWorkImage(), *v->GetWorkImage()), 0);

            // A change redrawn alone keeps the grid over it and around it as a full redraw does.
            Paint(430, 330, 37, 45, 0xFF00FF00u);
            v->InvalidateDocumentRect(430, 330, 37, 45);
            v->RenderRectDefault(TRect(430, 330, 37, 45));
            std::unique_ptr<CMangaView> fresh = MakeView(1280, 960, c.zoom, 0, false);
            fresh->UpdateAll();
            EXPECT_EQ(CountDifferent(*v->GetScreenImage(), *fresh->GetScreenImage()), 0);
            Paint(430, 330, 37, 45, 0xFF123456u);
        }
    }
    grid = saved;
}

int CountDifferentIn(const CImage32& a, const CImage32& b, const TRect& area) {
    const TRect r = TRect::Intersect(area, TRect(0, 0, a.width, a.height));
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) n += a.RowPtr(y)[x] != b.RowPtr(y)[x];
    return n;
}

// Each source of the overlays, switched on, shows over a small update as a full redraw shows
// it; switched off, the small update clears it there: the overlay is cleared and blended only
// where something was drawn, and that must not lose a source.
TEST_F(UpdateTest, EachOverlaySourceShowsAndLeavesWithASmallUpdateAsWithAFullRedraw) {
    // A change crossing the layer tiles' edges at 384 and 256 (the tile outlines' lines).
    const TRect inside(370, 236, 40, 40);
    TRect corner;
    {
        std::unique_ptr<CMangaView> probe = MakeView(512, 384, 1.0, 0, false);
        double dx = 0, dy = 0;
        probe->ScreenToDocument(2, 2, dx, dy);
        corner = TRect(int(dx), int(dy), 40, 40);
    }
    CMangaGuide guide;
    guide.direction = 0;
    guide.position = 390;
    const struct {
        const char* name;
        TRect change;
        std::function<void(CMangaView&, bool)> set;
    } cases[] = {
        {"rulers", corner, [&](CMangaView&, bool on) { settings.rulerShown = on; }},
        {"guide", inside,
         [&](CMangaView&, bool on) {
             doc.guides.clear();
             if (on) doc.guides.push_back(guide);
         }},
        {"highlight", inside,
         [&](CMangaView& v, bool on) { v.highlightRect = on ? TRect(375, 240, 20, 20) : TRect(); }},
        {"button", inside,
         [&](CMangaView& v, bool on) {
             v.GetPainter()->Buttons().clear();
             if (!on) return;
             double sx = 0, sy = 0;
             v.DocumentToScreen(380, 245, sx, sy);
             v.GetPainter()->Buttons().emplace_back();
             CMangaViewButton& b = v.GetPainter()->Buttons().back();
             ASSERT_TRUE(b.image.Resize(10, 10));
             Fill(b.image, 0xFFFF0000u);
             b.rect = TRect(int(sx), int(sy), 10, 10);
             b.visible = true;
         }},
        {"tile outlines", inside, [&](CMangaView&, bool on) { settings.debugLayerTile = on; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRect& d = c.change;
        std::unique_ptr<CMangaView> v = MakeView(512, 384, 1.0, 0, false);
        c.set(*v, true);
        v->UpdateAll();
        Paint(d.x, d.y, d.w, d.h, 0xFF00FF00u);
        v->InvalidateDocumentRect(d);
        v->RenderRectDefault(d);
        std::unique_ptr<CMangaView> full = MakeView(512, 384, 1.0, 0, false);
        c.set(*full, true);
        full->UpdateAll();
        EXPECT_EQ(CountDifferent(*v->GetScreenImage(), *full->GetScreenImage()), 0);
        c.set(*full, false);
        std::unique_ptr<CMangaView> plain = MakeView(512, 384, 1.0, 0, false);
        c.set(*plain, false);
        plain->UpdateAll();
        const TRect shown = v->DocumentRectToScreenRect(d.x, d.y, d.w, d.h);
        // The source draws where the change shows.
        EXPECT_GT(CountDifferentIn(*full->GetScreenImage(), *plain->GetScreenImage(), shown), 0);

        c.set(*v, false);
        Paint(d.x, d.y, d.w, d.h, 0xFF3366FFu);
        v->InvalidateDocumentRect(d);
        v->RenderRectDefault(d);
        plain->InvalidateCache();
        plain->UpdateAll();
        EXPECT_EQ(CountDifferentIn(*v->GetScreenImage(), *plain->GetScreenImage(), shown), 0);
        Paint(d.x, d.y, d.w, d.h, 0xFF123456u);
    }
    settings.rulerShown = false;
}

// What of the view the overlay may have drawn on is kept in up to eight rectangles apart; a
// ninth joins them all into their bounds. Whoever takes the overlay image may draw anywhere.
TEST_F(UpdateTest, TheOverlayKeepsEightDrawnRectanglesApart) {
    for (int count : {8, 9}) {
        SCOPED_TRACE(count);
        std::unique_ptr<CMangaView> v = MakeView(512, 384, 1.0, 0, false);
        v->UpdateAll();
        EXPECT_TRUE(v->OverlayInkWithin(TRect(0, 0, 512, 384)).IsEmpty());
        for (int i = 0; i < count; ++i) {
            v->GetPainter()->Buttons().emplace_back();
            CMangaViewButton& b = v->GetPainter()->Buttons().back();
            ASSERT_TRUE(b.image.Resize(8, 8));
            Fill(b.image, 0xFF0000FFu);
            b.rect = TRect(10 + 40 * i, 100, 8, 8);
            b.visible = true;
        }
        v->UpdateAll();
        EXPECT_EQ(v->OverlayInkWithin(TRect(10, 100, 8, 8)), TRect(10, 100, 8, 8));
        // Between the first two buttons.
        const TRect between(25, 100, 10, 8);
        EXPECT_EQ(v->OverlayInkWithin(between).IsEmpty(), count == 8);
        v->GetOverlayImage();
        EXPECT_EQ(v->OverlayInkWithin(between), between);
    }
}

// The overlay's drawn rectangles split into pieces that do not overlap and together cover just
// their union within the clip: random sets of up to eight, overlapping, touching, empty and
// reaching past the clip; more than eight meeting the clip give their bounds there as one piece.
TEST(ViewPipeline, DisjointPiecesCoverTheUnionOnce) {
    std::mt19937 rng(99u);
    const TRect clip(3, 2, 40, 30);
    for (int round = 0; round < 400; ++round) {
        const size_t count = round % 12;
        std::vector<TRect> rects(count);
        for (TRect& r : rects)
            r = TRect(int(rng() % 50) - 5, int(rng() % 40) - 5, int(rng() % 25), int(rng() % 20));
        TRect out[kDisjointPieces];
        const size_t pieces = DisjointPieces(rects.data(), rects.size(), clip, out);
        ASSERT_LE(pieces, kDisjointPieces);
        int times[50][50] = {};
        TRect bounds;
        size_t meeting = 0;
        for (const TRect& r : rects) {
            const TRect c = TRect::Intersect(r, clip);
            bounds.Union(c);
            meeting += !c.IsEmpty();
        }
        for (size_t i = 0; i < pieces; ++i) {
            ASSERT_GT(out[i].w, 0);
            ASSERT_GT(out[i].h, 0);
            ASSERT_EQ(TRect::Intersect(out[i], clip), out[i]);
            for (int y = out[i].y; y < out[i].Bottom(); ++y)
                for (int x = out[i].x; x < out[i].Right(); ++x) ++times[y][x];
        }
        int wrong = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x) {
                bool inside = false;
                for (const TRect& r : rects)
                    inside = inside || TRect::Intersect(r, clip).Contains(x, y);
                if (meeting > kDisjointSources) inside = bounds.Contains(x, y);
                wrong += times[y][x] != (inside ? 1 : 0);
            }
        EXPECT_EQ(wrong, 0) << "round " << round << " rectangles " << count;
    }
}

// Translucent overlay pixels under rectangles drawn over each other (two buttons overlapping
// and the ruler strips meeting in the corner) are blended onto the screen once: the screen is
// the display with the whole overlay blended over it once.
TEST_F(UpdateTest, OverlappingOverlayRectanglesBlendOntoTheScreenOnce) {
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded);
        SetMultiThreaded(threaded);
        settings.rulerShown = true;
        std::unique_ptr<CMangaView> v = MakeView(700, 520, 1.0, 0, false);
        for (const TRect place : {TRect(300, 200, 60, 40), TRect(330, 220, 60, 40),
                                  TRect(5, 300, 30, 30), TRect(600, 4, 50, 50)}) {
            v->GetPainter()->Buttons().emplace_back();
            CMangaViewButton& b = v->GetPainter()->Buttons().back();
            ASSERT_TRUE(b.image.Resize(place.w, place.h));
            Fill(b.image, 0x80FF2000u);
            b.rect = place;
            b.visible = true;
        }
        v->UpdateAll();
        CImage32 want(*v->GetDisplayImage());
        TPaintContext32 ctx;
        ctx.op = kOpNormal;
        BltImageRect(ctx, want, 0, 0, *v->GetOverlayImage(), 0, 0, want.width, want.height);
        EXPECT_EQ(CountDifferent(*v->GetScreenImage(), want), 0);
        // A button half over the other one changes colour where they overlap.
        EXPECT_NE(want.RowPtr(230)[340], want.RowPtr(205)[310]);
    }
    settings.rulerShown = false;
}

// A clock on which rendering a tile takes 12 ms and everything else no time: it moves whenever
// the watched cache gained a tile since it was last read.
int64_t fakeNow = 0;
int lastOccupied = 0;
const CMangaViewTileCache* watched = nullptr;
int64_t FakeClock() {
    const int occupied = watched ? watched->CountOccupied() : 0;
    if (occupied != lastOccupied) {
        lastOccupied = occupied;
        fakeNow += 12;
    }
    return fakeNow;
}

TEST_F(UpdateTest, TimeBudgetedRedrawConverges) {
    std::unique_ptr<CMangaView> v = MakeView(640, 480, 1.0, 0, false);
    std::unique_ptr<CMangaView> reference = MakeView(640, 480, 1.0, 0, false);
    reference->UpdateAll();
    watched = v->GetTileCache();
    lastOccupied = 0;
    SetTimeSource(FakeClock);
    TViewUpdateOptions budget;
    budget.timeBudgetMs = 20;
    v->Update(budget);
    const size_t listed = v->GetTileCache()->visibleTiles.size();
    ASSERT_GT(listed, 8u);
    // Two tiles fit in one call's 20 ms.
    EXPECT_EQ(v->GetTileCache()->CountOccupied(), 2);
    budget.resizeWork = false;
    int calls = 1;
    while (size_t(v->GetTileCache()->CountOccupied()) < listed && calls < 100) {
        v->Update(budget);
        ++calls;
    }
    EXPECT_EQ(size_t(calls), (listed + 1) / 2);
    v->Update(budget);
    SetTimeSource(nullptr);
    watched = nullptr;
    EXPECT_EQ(CountDifferent(*v->GetScreenImage(), *reference->GetScreenImage()), 0);
}

TEST_F(UpdateTest, PendingRectanglesMergePerImage) {
    std::unique_ptr<CMangaView> v = MakeView(600, 400, 1.0, 0, false);
    CImage32* screen = v->GetScreenImage();
    v->AddPending(screen, 10, 10, 50, 50);
    v->AddPending(screen, 40, 40, 200, 20);
    v->AddPending(screen, 0, 0, 0, 30);
    v->AddPending(screen, 0, 0, 30, -1);
    v->AddPending(nullptr, 0, 0, 30, 30);
    EXPECT_EQ(v->CountPending(), 1);
    v->SaveScreenCopy();
    v->AddPendingImage(v->GetScreenCopy());
    EXPECT_EQ(v->CountPending(), 2);
    CDirtyImageList drained;
    v->TakePending(drained);
    EXPECT_EQ(v->CountPending(), 0);
    ASSERT_EQ(drained.Size(), 2);
    EXPECT_EQ(drained.At(0)->target, screen);
    std::vector<TRect> cells;
    drained.At(0)->grid.GetDirtyRects(cells);
    EXPECT_EQ(cells.size(), 2u);  // cells (0, 0) and (1, 0) of 128 pixels
}

TEST_F(UpdateTest, UpdatesQueueWhatTheyPresent) {
    std::unique_ptr<CMangaView> v = MakeView(600, 400, 1.0, 0, false);
    v->UpdateAll();
    CDirtyImageList drained;
    v->TakePending(drained);
    ASSERT_EQ(drained.Size(), 1);
    EXPECT_EQ(drained.At(0)->grid.GetBounds(), TRect(0, 0, 600, 400));
    // Outside the document: nothing drawn, nothing queued.
    const uint32_t before = v->GetScreenImage()->RowPtr(5)[5];
    v->RenderRectDefault(TRect(-500, -500, 100, 100));
    v->RenderRectDefault(TRect(900, 0, 100, 100));
    v->RenderRectDefault(TRect(0, 0, 0, 100));
    EXPECT_EQ(v->CountPending(), 0);
    EXPECT_EQ(v->GetScreenImage()->RowPtr(5)[5], before);
    // While the document works only the screen is queued, pixels untouched.
    Paint(0, 0, 900, 700, 0xFF000000u);
    doc.working = true;
    v->UpdateAll();
    doc.working = false;
    v->TakePending(drained);
    ASSERT_EQ(drained.Size(), 1);
    EXPECT_EQ(drained.At(0)->grid.GetBounds(), TRect(0, 0, 600, 400));
    EXPECT_EQ(v->GetScreenImage()->RowPtr(5)[5], before);
    // Without queueRepaint nothing is added.
    TViewUpdateOptions quiet;
    quiet.queueRepaint = false;
    v->Update(quiet);
    EXPECT_EQ(v->CountPending(), 0);
}

// Also with the canvas-thread switch off: the list is locked whichever thread adds.
class DrainTest : public UpdateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DrainTest, DrainWhileAnotherThreadAddsLosesNothing) {
    std::unique_ptr<CMangaView> v = MakeView(1280, 1280, 1.0, 0, false);
    settings.canvasThread = GetParam();
    const CImage32* screen = v->GetScreenImage();
    constexpr int kCells = 100;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int k = 0; k < kCells; ++k)
            v->AddPending(screen, (k % 10) * 128 + 3, (k / 10) * 128 + 5, 9, 9);
        done = true;
    });
    std::vector<bool> seen(kCells, false);
    auto collect = [&] {
        CDirtyImageList drained;
        v->TakePending(drained);
        for (int i = 0; i < drained.Size(); ++i) {
            std::vector<TRect> cells;
            drained.At(i)->grid.GetDirtyRects(cells);
            for (const TRect& c : cells) seen[size_t(c.x / 128 + (c.y / 128) * 10)] = true;
        }
    };
    while (!done) collect();
    producer.join();
    collect();
    int missing = 0;
    for (bool s : seen) missing += !s;
    EXPECT_EQ(missing, 0);
}

INSTANTIATE_TEST_SUITE_P(CanvasThread, DrainTest, ::testing::Bool());

// The canvas thread presents while the window paints: a reader holding the screen mutex sees
// each frame whole, the old one or the new one, never a part of each.
TEST_F(UpdateTest, AFrameReadUnderTheScreenLockIsNeverHalfOldHalfNew) {
    constexpr uint32_t kColours[2] = {0xFF2040C0u, 0xFFC04020u};
    Paint(0, 0, 900, 700, kColours[1]);
    // The document covers the whole screen at this size and zoom.
    std::unique_ptr<CMangaView> v = MakeView(400, 300, 1.0, 0, false);
    v->UpdateAll();
    constexpr int kFrames = 40;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int k = 0; k < kFrames; ++k) {
            Paint(0, 0, 900, 700, kColours[k & 1]);
            v->InvalidateDocumentRect(0, 0, 900, 700);
            v->RenderRectDefault(TRect(0, 0, 900, 700));
        }
        done = true;
    });
    const CImage32& screen = *v->GetScreenImage();
    int looks = 0, mixed = 0, foreign = 0;
    auto look = [&] {
        std::lock_guard<std::mutex> lock(v->ScreenMutex());
        const uint32_t first = screen.RowPtr(0)[0];
        foreign += first != kColours[0] && first != kColours[1];
        int other = 0;
        for (int y = 0; y < screen.height; ++y)
            for (int x = 0; x < screen.width; ++x) other += screen.RowPtr(y)[x] != first;
        mixed += other != 0;
        ++looks;
    };
    while (!done) look();
    producer.join();
    look();
    EXPECT_EQ(mixed, 0) << "of " << looks;
    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(screen.RowPtr(150)[200], kColours[(kFrames - 1) & 1]);
}

TEST_F(UpdateTest, SpritesAndUpdateRegionsLandOnTheScreenOnly) {
    std::unique_ptr<CMangaView> v = MakeView(300, 200, 1.0, 0, false);
    v->UpdateAll();
    CDirtyImageList drained;
    v->TakePending(drained);
    CImage32 sprite;
    ASSERT_TRUE(sprite.Resize(4, 4));
    Fill(sprite, 0xFFFF00FFu);
    const uint32_t under = v->GetScreenImage()->RowPtr(51)[101];
    v->DrawSprite(100, 50, sprite);
    EXPECT_EQ(v->GetScreenImage()->RowPtr(51)[101], 0xFFFF00FFu);
    EXPECT_EQ(v->GetDisplayImage()->RowPtr(51)[101], under);
    v->TakePending(drained);
    ASSERT_EQ(drained.Size(), 1);
    EXPECT_EQ(drained.At(0)->grid.GetBounds(), TRect(100, 50, 4, 4));
    // Presenting again restores the screen from the display image.
    v->UpdateFull();
    EXPECT_EQ(v->GetScreenImage()->RowPtr(51)[101], under);
    // "Show Update Region" tints every presented rectangle.
    settings.debugUpdateRegion = true;
    v->UpdateFull();
    EXPECT_NE(v->GetScreenImage()->RowPtr(51)[101], under);
    settings.debugUpdateRegion = false;
}

TEST_F(UpdateTest, PreviewRedrawRunsOnlyWhenSwitchedOnAndWithinItsBudget) {
    std::unique_ptr<CMangaView> v = MakeView(640, 480, 1.0, 0, false);
    v->UpdateAll();
    EXPECT_FALSE(v->RedrawPreview(false));
    EXPECT_FALSE(v->GetTileCache()->HasDirty());
    settings.previewRedraw = true;
    watched = v->GetTileCache();
    lastOccupied = watched->CountOccupied();
    SetTimeSource(FakeClock);
    // Every tile becomes dirty; rendered tiles do not change the count of occupied slots, so
    // this clock never runs out and the whole picture is redrawn at once.
    EXPECT_TRUE(v->RedrawPreview(false));
    EXPECT_FALSE(v->GetTileCache()->HasDirty());
    EXPECT_FALSE(v->RedrawPreview(true));
    watched = nullptr;
}

TEST_F(UpdateTest, SetSizeAndBadViewSizes) {
    std::unique_ptr<CMangaView> v(new CMangaView(&doc));
    EXPECT_EQ(v->GetWidth(), 1);
    EXPECT_EQ(v->GetScreenImage()->width, 8);
    v->UpdateAll();  // a 1 x 1 view before any size: no crash
    EXPECT_FALSE(v->SetSize(0, 0));
    EXPECT_FALSE(v->SetSize(-3, 10));
    EXPECT_FALSE(v->SetSize(1 << 20, 10));
    EXPECT_EQ(v->GetWidth(), 1);
    ASSERT_TRUE(v->SetSize(1, 1));
    v->UpdateAll();
    ASSERT_TRUE(v->SetSize(800, 600));
    EXPECT_EQ(v->GetScreenImage()->width, 800);
    EXPECT_EQ(v->GetScreenCopy()->height, 600);
    EXPECT_EQ(v->GetDisplayImage()->width, 800);
    EXPECT_EQ(v->GetOverlayImage()->height, 600);
    EXPECT_EQ(v->GetWorkImage()->width, 1);  // sized by the next full update
    v->UpdateAll();
    EXPECT_EQ(v->GetWorkImage()->width, 800);
    v->SetPointerInside(false);
    EXPECT_FALSE(v->IsPointerInside());
}

TEST(ViewBadInput, ExtremeDocumentsZoomsAndRectangles) {
    SetMultiThreaded(false);
    for (int side : {1, 20000}) {
        CMangaEngine doc;
        ASSERT_TRUE(doc.Initialize(side, side, kLayer32bpp));
        CMangaLayer* layer = doc.GetLayer(0);
        CMangaView v(&doc);
        ASSERT_TRUE(v.SetSize(300, 200));
        for (double zoom : {0.015625, 1.0, 64.0})
            for (double angle : {0.0, 1.0}) {
                v.GetParam()->SetZoom(zoom);
                v.GetParam()->SetAngle(angle);
                v.UpdateAll();
                v.RenderRectDefault(TRect(side / 2, side / 2, 3, 3));
                v.InvalidateDocumentRect(-1000000, -1000000, 2000000000, 2000000000);
                v.RenderRectDefault(TRect(-5, -5, 2000000000, 2000000000));
                v.RenderRectDefault(TRect(2000000000, 2000000000, 100, 100));
            }
        // Far scrolls and refused values leave a working view.
        EXPECT_FALSE(v.GetParam()->SetScroll(std::nan(""), 0));
        EXPECT_FALSE(v.GetParam()->SetAngle(INFINITY));
        v.GetParam()->SetScroll(1e12, -1e12);
        v.UpdateAll();
        // Rendering reads the layer; it never allocates its untouched tiles.
        EXPECT_FALSE(layer->GetImage32().HasAnyTile());
        EXPECT_LE(v.GetTileCache()->CountOccupied(), v.GetTileCache()->GetSlotCount());
    }
    SetMultiThreaded(true);
}

}  // namespace view_update_test
}  // namespace neet
