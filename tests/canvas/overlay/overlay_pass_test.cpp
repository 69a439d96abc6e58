// The view's overlay pass: which elements an update draws and in which order, what an
// interactive update leaves out, partial updates that match full ones, document tiles and
// change counters untouched by every overlay, and bad input (zoom limits, a 1 x 1 document,
// views and rectangles of no size).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/geometry/segment.h"
#include "base/geometry/symmetry.h"
#include "canvas/overlay/rulers.h"
#include "canvas/view/view_tile_cache.h"
#include "image/plain/image_ops.h"
#include "image/qt/screen_image.h"
#include "image/tiles/tile_image.h"
#include "image/transform/transform.h"
#include "overlay_fixture.h"
#include "overlay_reference.h"

namespace neet {
namespace overlay_pass_test {

using overlay_test::CountVisible;
using overlay_test::Scene;

constexpr uint32_t kWhite = 0xFFFFFFFFu;

class SymmetryGuard {
public:
    SymmetryGuard() : saved(GetBrushSymmetry()) {}
    ~SymmetryGuard() { GetBrushSymmetry() = saved; }

private:
    TSymmetry saved;
};

// Every overlay element at once: a free transform box, a mirror ruler, the comic guide, a curve
// ruler, the grid and the lattice, a radial snap ruler (optional, it shares the curve's kind),
// a highlight rectangle, one canvas button and the rulers.
void TurnEverythingOn(Scene& scene, bool curve) {
    CTransform& t = *scene.view->GetTransform();
    t.inProgress = true;
    t.mode = CTransform::kModeFree;
    t.corners[0] = TPoint2(20, 20);
    t.corners[1] = TPoint2(100, 25);
    t.corners[2] = TPoint2(95, 80);
    t.corners[3] = TPoint2(25, 75);
    TSymmetry& s = GetBrushSymmetry();
    s = TSymmetry();
    s.mode = TSymmetry::kMirror;
    scene.doc.comicGuide.visible = true;
    CMangaSnapState& snap = scene.Snap();
    snap.kind = curve ? kSnapCurve : kSnapRadial;
    snap.centreX = 60;
    snap.centreY = 50;
    snap.points = {TPoint2(10, 60), TPoint2(50, 30), TPoint2(100, 70)};
    scene.Settings().grid.gridShown = true;
    scene.Settings().grid.pixelGridShown = true;
}

void AddHighlightButtonAndRulers(Scene& scene) {
    scene.view->highlightRect = TRect(30, 30, 40, 20);
    std::vector<CMangaViewButton>& buttons = scene.Painter().Buttons();
    buttons.resize(1);
    buttons[0].image.Resize(12, 12);
    Fill(buttons[0].image, 0xFF3060C0u);
    buttons[0].rect = TRect(100, 60, 12, 12);
    buttons[0].visible = true;
    scene.Settings().rulerShown = true;
    ResizeRulers(scene.Painter(), scene.view->GetWidth(), scene.view->GetHeight());
}

TEST(OverlayPass, OverlaysOffLeavesTheImageAsItWas) {
    SymmetryGuard guard;
    Scene scene(120, 90, 120, 90);
    TurnEverythingOn(scene, true);
    CImage32& overlay = *scene.view->GetOverlayImage();
    Fill(overlay, 0x80123456u);
    TViewUpdateOptions options;
    options.overlays = false;
    scene.view->DrawOverlays(TRect(0, 0, 120, 90), options);
    CImage32 expected(120, 90);
    Fill(expected, 0x80123456u);
    EXPECT_TRUE(Equals(overlay, expected));
}

TEST(OverlayPass, ClearsAndDrawsOnlyInsideTheRectangle) {
    SymmetryGuard guard;
    Scene scene(120, 90, 120, 90);
    TurnEverythingOn(scene, true);
    CImage32& overlay = *scene.view->GetOverlayImage();
    Fill(overlay, 0x80123456u);
    const TRect r(10, 20, 50, 30);
    scene.view->DrawOverlays(r, TViewUpdateOptions());
    int inside = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) {
            const uint32_t p = GetPixel(overlay, x, y);
            if (!r.Contains(x, y))
                ASSERT_EQ(p, 0x80123456u) << x << "," << y;
            else
                inside += p != 0;
        }
    EXPECT_GT(inside, 0);  // the box, the mirror line and the curve cross it
}

TEST(OverlayPass, InteractiveUpdateDrawsOnlyHighlightButtonsAndRulers) {
    overlay_test::EnsureGuiApplication();
    SymmetryGuard guard;
    for (bool curve : {true, false}) {
        Scene all(120, 90, 160, 120);
        TurnEverythingOn(all, curve);
        AddHighlightButtonAndRulers(all);
        Scene few(120, 90, 160, 120);
        AddHighlightButtonAndRulers(few);
        TViewUpdateOptions interactive;
        interactive.interactive = true;
        GetBrushSymmetry().mode = TSymmetry::kMirror;
        all.Render(interactive);
        GetBrushSymmetry().mode = TSymmetry::kNone;
        few.Render(interactive);
        EXPECT_TRUE(Equals(*all.view->GetOverlayImage(), *few.view->GetOverlayImage())) << curve;
        EXPECT_TRUE(Equals(*all.view->GetDisplayImage(), *few.view->GetDisplayImage())) << curve;
        EXPECT_GT(CountVisible(*few.view->GetOverlayImage()), 0);
        // A full update shows everything else.
        GetBrushSymmetry().mode = TSymmetry::kMirror;
        all.Render();
        GetBrushSymmetry().mode = TSymmetry::kNone;
        few.Render();
        EXPECT_FALSE(Equals(*all.view->GetOverlayImage(), *few.view->GetOverlayImage())) << curve;
        EXPECT_FALSE(Equals(*all.view->GetDisplayImage(), *few.view->GetDisplayImage())) << curve;
    }
}

TEST(OverlayPass, ButtonsOverTheHighlightAndRulersOverButtons) {
    overlay_test::EnsureGuiApplication();
    Scene scene(120, 90, 120, 90);
    AddHighlightButtonAndRulers(scene);
    std::vector<CMangaViewButton>& buttons = scene.Painter().Buttons();
    // Over the highlight rectangle's top edge, and one in the top-left ruler corner.
    buttons.resize(2);
    buttons[0].rect = TRect(40, 25, 12, 12);
    buttons[1].image.Resize(8, 8);
    Fill(buttons[1].image, 0xFF00FF00u);
    buttons[1].rect = TRect(2, 2, 8, 8);
    buttons[1].visible = true;
    scene.Render();
    const CImage32& overlay = *scene.view->GetOverlayImage();
    double x = 0, y = 0;
    scene.view->DocumentToScreen(45, 30, x, y);
    EXPECT_EQ(GetPixel(overlay, int(x), int(y)), 0xFF3060C0u);
    // The marked strips are copied last, the left one over the top one's corner.
    const CImage32& top = scene.Painter().HorizontalRulerWithCursor();
    const CImage32& left = scene.Painter().VerticalRulerWithCursor();
    ASSERT_GT(top.height, 10);
    ASSERT_GT(left.width, 10);
    for (int yy = 0; yy < 90; ++yy)
        for (int xx = 0; xx < 120; ++xx) {
            if (xx < left.width)
                ASSERT_EQ(GetPixel(overlay, xx, yy), GetPixel(left, xx, yy)) << xx << "," << yy;
            else if (yy < top.height)
                ASSERT_EQ(GetPixel(overlay, xx, yy), GetPixel(top, xx, yy)) << xx << "," << yy;
        }
}

TEST(OverlayPass, TransformBoxByMode) {
    SymmetryGuard guard;
    GetBrushSymmetry() = TSymmetry();
    const struct {
        int mode;
        bool applied;
        bool box;
    } cases[] = {
        {CTransform::kModeFree, false, true},    {CTransform::kModeFree, true, false},
        {CTransform::kModeDistort, false, true}, {CTransform::kModeDistort, true, true},
        {CTransform::kModeMesh, true, true},
    };
    for (const auto& c : cases) {
        Scene scene(120, 90, 120, 90);
        CTransform& t = *scene.view->GetTransform();
        // The free box is drawn from the captured rectangle and the values, the others from
        // their corners and mesh: both lie on the same 80 x 50 box.
        t.ResetForCapture(false, TRect(20, 20, 80, 50));
        t.inProgress = true;
        t.mode = c.mode;
        t.applied = c.applied;
        t.corners[0] = TPoint2(20, 20);
        t.corners[1] = TPoint2(100, 20);
        t.corners[2] = TPoint2(100, 70);
        t.corners[3] = TPoint2(20, 70);
        t.SetMeshSize(3, 2);
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i) *t.GetMeshPoint(i, j) = TPoint2(20 + 40 * i, 20 + 50 * j);
        scene.Render();
        const CImage32& overlay = *scene.view->GetOverlayImage();
        // A square handle at the top-left corner: 8 x 8 black with a light centre.
        EXPECT_EQ(GetPixel(overlay, 16, 16) == 0xFF000000u, c.box) << c.mode << c.applied;
        EXPECT_EQ(GetPixel(overlay, 20, 20) == 0xFFF0F0F0u, c.box) << c.mode << c.applied;
        // Free and distort boxes have a handle in the middle of the top edge; the mesh its
        // middle column point there too.
        EXPECT_EQ(GetPixel(overlay, 60, 20) == 0xFFF0F0F0u, c.box) << c.mode << c.applied;
        // The outline between handles: dim black with a white companion.
        EXPECT_EQ((GetPixel(overlay, 40, 20) >> 24) != 0, c.box) << c.mode << c.applied;
        t.inProgress = false;
        scene.Render();
        EXPECT_EQ(CountVisible(overlay), 0);
    }
}

TEST(OverlayPass, NoCurrentLayerUsesNoSymmetry) {
    SymmetryGuard guard;
    GetBrushSymmetry() = TSymmetry();
    GetBrushSymmetry().mode = TSymmetry::kMirror;
    Scene scene(120, 90, 120, 90);
    scene.Render();
    EXPECT_GT(CountVisible(*scene.view->GetOverlayImage()), 0);
    ASSERT_TRUE(scene.doc.Reset(120, 90));
    ASSERT_EQ(scene.doc.GetLayers()->GetCurrent(), -1);
    scene.Render();
    EXPECT_EQ(CountVisible(*scene.view->GetOverlayImage()), 0);
}

TEST(OverlayPass, PartialUpdatesMatchAFullOne) {
    // Repeated partial updates over the grid, a snap ruler and the symmetry ruler give the same
    // screen as one full update: nothing is painted twice outside what was redrawn.
    SymmetryGuard guard;
    for (double angle : {0.0, 0.5}) {
        Scene scene(120, 90, 160, 120, 2.0);
        TurnEverythingOn(scene, false);
        scene.view->GetTransform()->inProgress = false;
        scene.doc.comicGuide.visible = false;
        scene.Settings().grid.pixelGridShown = false;
        scene.view->GetParam()->SetAngle(angle);
        scene.Render();
        const CImage32 full(*scene.view->GetScreenImage());
        for (int k = 0; k < 5; ++k) {
            scene.view->InvalidateDocumentRect(TRect(30 + 3 * k, 25, 20, 30));
            scene.view->UpdateRect(30 + 3 * k, 25, 20, 30, TViewUpdateOptions());
        }
        EXPECT_TRUE(Equals(full, *scene.view->GetScreenImage())) << angle;
    }
}

TEST(OverlayPass, OverlaysNeverTouchDocumentTiles) {
    overlay_test::EnsureGuiApplication();
    SymmetryGuard guard;
    Scene plain(120, 90, 160, 120, 3.0);
    Scene all(120, 90, 160, 120, 3.0);
    TurnEverythingOn(all, false);
    AddHighlightButtonAndRulers(all);
    CMangaLayer* layer = all.doc.GetLayer(0);
    ASSERT_NE(layer, nullptr);
    CImageTile<CImage32, 128>& tiles = layer->GetImage32();
    std::vector<uint64_t> counters;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) counters.push_back(tiles.GetCounter(col, row));
    const uint64_t revision = all.doc.GetRevision();
    const int64_t edits = all.doc.GetEditCount();
    GetBrushSymmetry().mode = TSymmetry::kNone;
    plain.Render();
    GetBrushSymmetry().mode = TSymmetry::kMirror;
    for (int k = 0; k < 3; ++k) {
        all.Render();
        all.view->RedrawOverlays();
        all.view->RefreshRulers();
    }
    // The cached view tiles are the same pictures as a view without any overlay renders.
    CMangaViewTileCache& a = *all.view->GetTileCache();
    CMangaViewTileCache& b = *plain.view->GetTileCache();
    ASSERT_EQ(a.CountOccupied(), b.CountOccupied());
    ASSERT_GT(a.CountOccupied(), 0);
    for (int i = 0; i < a.GetSlotCount(); ++i) {
        const TViewTileSlot* slot = a.GetSlot(i);
        if (!slot || !slot->image) continue;
        CImage32* other = b.Find(slot->rect.x, slot->rect.y, slot->scale);
        ASSERT_NE(other, nullptr);
        EXPECT_TRUE(Equals(*slot->image, *other)) << i;
        EXPECT_EQ(slot->dirty, TRect()) << i;
    }
    std::vector<uint64_t> after;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) after.push_back(tiles.GetCounter(col, row));
    EXPECT_EQ(counters, after);
    EXPECT_EQ(all.doc.GetRevision(), revision);
    EXPECT_EQ(all.doc.GetEditCount(), edits);
    EXPECT_FALSE(all.doc.IsModified());
}

TEST(OverlayPass, LayerTileDisplayOutlinesAllocatedTiles) {
    SymmetryGuard guard;
    GetBrushSymmetry() = TSymmetry();
    Scene scene(300, 200, 320, 240);
    CMangaLayer* layer = scene.doc.GetLayer(0);
    ASSERT_NE(layer, nullptr);
    CImageTile<CImage32, 128>& image = layer->GetImage32();
    image.ClearToDefault();
    image.FillRect(130, 10, 5, 5, 0xFF00FF00u);  // allocates tile (1, 0) only
    scene.Settings().debugLayerTile = true;
    scene.Render();
    const CImage32& overlay = *scene.view->GetOverlayImage();
    double x0 = 0, y0 = 0;
    scene.view->DocumentToScreen(128, 0, x0, y0);
    // The tile's top edge from document (128, 0) to (256, 0) and its left edge.
    EXPECT_NE(GetPixel(overlay, int(x0) + 60, int(y0)) >> 24, 0u);
    EXPECT_NE(GetPixel(overlay, int(x0), int(y0) + 60) >> 24, 0u);
    // Nothing around the unallocated tile (0, 0) but the shared edge.
    EXPECT_EQ(GetPixel(overlay, int(x0) - 60, int(y0)), 0u);
    scene.Settings().debugLayerTile = false;
    scene.Render();
    EXPECT_EQ(CountVisible(overlay), 0);
}

// --- Bad input -----------------------------------------------------------------------------------

TEST(OverlayPassBadInput, RulersAndOverlaysAtTheZoomLimits) {
    overlay_test::EnsureGuiApplication();
    SymmetryGuard guard;
    for (double zoom : {1.0 / 64, 64.0, 1e9, -3.0}) {
        for (double angle : {0.0, 1.0}) {
            Scene scene(300, 200, 160, 120);
            TurnEverythingOn(scene, true);
            AddHighlightButtonAndRulers(scene);
            scene.view->GetParam()->SetZoom(zoom);
            scene.view->GetParam()->SetAngle(angle);
            scene.view->GetParam()->SetFlipX(angle != 0);
            scene.Render();
            scene.view->RefreshRulers();
            TViewUpdateOptions interactive;
            interactive.interactive = true;
            scene.Render(interactive);
        }
    }
    SUCCEED();
}

TEST(OverlayPassBadInput, OnePixelDocument) {
    overlay_test::EnsureGuiApplication();
    SymmetryGuard guard;
    for (bool curve : {true, false}) {
        Scene scene(1, 1, 160, 120, 64.0);
        TurnEverythingOn(scene, curve);
        AddHighlightButtonAndRulers(scene);
        scene.Settings().grid.unit = kGridDivisions;
        for (int mode : {TSymmetry::kMirror, TSymmetry::kRotation, TSymmetry::kTiling}) {
            GetBrushSymmetry().mode = mode;
            GetBrushSymmetry().mirrorAxis = TSymmetry::kLine;
            scene.Render();
            scene.view->UpdateRect(0, 0, 1, 1, TViewUpdateOptions());
        }
        // The lattice at zoom 64 shows the document's one pixel, edges included.
        EXPECT_GT(CountVisible(*scene.view->GetOverlayImage()), 0);
    }
}

TEST(OverlayPassBadInput, ViewsAndRectanglesOfNoSize) {
    SymmetryGuard guard;
    Scene scene(120, 90, 120, 90);
    TurnEverythingOn(scene, true);
    EXPECT_FALSE(scene.view->SetSize(0, 0));
    EXPECT_FALSE(scene.view->SetSize(-5, 10));
    EXPECT_EQ(scene.view->GetWidth(), 120);
    CImage32& overlay = *scene.view->GetOverlayImage();
    Fill(overlay, 0x80123456u);
    const TRect nothing[] = {TRect(), TRect(10, 10, 0, 5), TRect(10, 10, -20, -20),
                             TRect(500, 500, 10, 10), TRect(-2000000000, -2000000000, 5, 5)};
    for (const TRect& r : nothing) scene.view->DrawOverlays(r, TViewUpdateOptions());
    CImage32 expected(120, 90);
    Fill(expected, 0x80123456u);
    EXPECT_TRUE(Equals(overlay, expected));
    // A rectangle far larger than the view is held to it.
    scene.view->DrawOverlays(TRect(-1000000000, -1000000000, 2000000000, 2000000000),
                             TViewUpdateOptions());
    EXPECT_NE(GetPixel(overlay, 119, 0), 0x80123456u);
    // A painter used before its view has any size.
    CMangaView fresh(&scene.doc);
    fresh.DrawOverlayFull();
    fresh.RedrawOverlays();
    fresh.RefreshRulers();
    SUCCEED();
}

}  // namespace overlay_pass_test
}  // namespace neet
