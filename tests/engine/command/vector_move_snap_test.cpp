// Shapes moved with the rulers and with other layers: a "Move Vector" committed with snapping puts
// each moved shape's corner (or first point) on the grid or the guides and its undo gives the
// places back bit for bit; the per-layer move of the align command carries every shape of a
// vector layer as one step that undoes exactly; a drag of several layers shows every shape at
// the pending offset and a dropped drag draws them back where they stand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/document/drawing_aids.h"
#include "engine/document/layer_alignment.h"
#include "engine/document/snap_state.h"
#include "engine/vector/shape_snap.h"
#include "engine/vector/vector_layer.h"
#include "tests/engine/command/command_fixture.h"
#include "tests/engine/command/shape_places.h"

namespace neet {
namespace command_test {
namespace {

std::vector<uint32_t> PixelList(const CMangaLayer& layer) {
    std::vector<uint32_t> out;
    const CImageTile<CImage32, 128>& image = layer.GetImage32();
    out.reserve(size_t(image.width) * size_t(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

// A vector layer holding a rectangle at (40, 50), a polygon whose first point is (199.5, 40.7)
// and a hidden ellipse, the two visible ones selected.
struct TShapesDoc : TCommandDoc {
    TShapesDoc() : TCommandDoc(kLayerVector) {
        controller.SetSnapState(&live);
        CMangaLayer* v = Layer();
        doc.AddShape(v, 0)->SetRect(40, 50, 60, 30);
        doc.AddShape(v, 1)->SetPolygon({{199.5, 40.7}, {260.1, 90.9}, {210.25, 130.5}}, false, 1);
        CShapeObject* hidden = doc.AddShape(v, 2);
        hidden->SetEllipse(300, 200, 40, 40);
        hidden->style.visible = false;
        CShapeList& list = v->GetVectorList().GetList();
        list.SetSelected(0, true);
        list.SetSelected(1, true);
        list.SetSelected(2, false);
        v->RefreshAll(true);
    }
    const CShapeObject* Shape(int i) { return Layer()->GetVectorList().GetItem(i); }

    // The live snap ruler the moves follow.
    CMangaSnapState live;
};

struct TSnapCase {
    const char* name;
    bool snap;
    int32_t kind;
    int32_t unit;  // grid unit
    double zoom;
    std::vector<CMangaGuide> guides;
    bool guidesShown;
    double dx, dy;
    int rectX, rectY;     // where the rectangle ends
    double polyX, polyY;  // where the polygon's first point ends
};

TEST(MoveVectorSnap, TheMovedCornerOrFirstPointLandsOnTheRulerAndUndoesBitForBit) {
    const CMangaGuide vertical100{0, 100.4}, vertical30{0, 30.0}, horizontal61{1, 61.0};
    const std::vector<TSnapCase> cases = {
        // Without snapping, or with a ruler that places no points, the move is the rounded drag.
        {"snap off", false, kSnapGrid, kGridPixels, 1.0, {}, true, 13, -2, 53, 48, 212.5, 38.7},
        {"no ruler", true, kSnapOff, kGridPixels, 1.0, {}, true, 13, -2, 53, 48, 212.5, 38.7},
        {"parallel ruler",
         true,
         kSnapParallel,
         kGridPixels,
         1.0,
         {},
         true,
         13,
         -2,
         53,
         48,
         212.5,
         38.7},
        {"curve ruler", true, kSnapCurve, kGridPixels, 1.0, {}, true, 13, -2, 53, 48, 212.5, 38.7},
        // Grid of 100 pixels in 4 steps of 25: 212.5 is exactly half a step past 200 and goes
        // down; 213.5 goes up.
        {"grid on the half step",
         true,
         kSnapGrid,
         kGridPixels,
         1.0,
         {},
         true,
         13,
         -2,
         50,
         50,
         200,
         50},
        {"grid past the half step",
         true,
         kSnapGrid,
         kGridPixels,
         1.0,
         {},
         true,
         14,
         -2,
         50,
         50,
         225,
         50},
        // One centimetre at 600 dpi is 236.22 pixels; at zoom 1 it shows over 100 pixels wide, so
        // the grid snaps to millimetres (23.622): 53 goes to 47.244, drawn at 47.
        {"centimetre grid, millimetre steps",
         true,
         kSnapGrid,
         kGridCentimetres,
         1.0,
         {},
         true,
         13,
         -2,
         47,
         47,
         213,
         47},
        // At a quarter the centimetre is 59 screen pixels: whole centimetres, 53 goes to 0.
        {"centimetre grid at a quarter",
         true,
         kSnapGrid,
         kGridCentimetres,
         0.25,
         {},
         true,
         13,
         -2,
         0,
         0,
         236,
         0},
        // 2 mm steps at 600 dpi: 47.244 pixels.
        {"millimetre grid",
         true,
         kSnapGrid,
         kGridMillimetres,
         1.0,
         {},
         true,
         13,
         -2,
         47,
         47,
         189,
         47},
        // Guides: x to the nearest vertical guide, y to the nearest horizontal one, however far.
        {"guides",
         true,
         kSnapGuide,
         kGridPixels,
         1.0,
         {vertical100, vertical30, horizontal61},
         true,
         13,
         -2,
         30,
         61,
         100,
         61},
        {"guides hidden",
         true,
         kSnapGuide,
         kGridPixels,
         1.0,
         {vertical100, horizontal61},
         false,
         13,
         -2,
         53,
         48,
         212.5,
         38.7},
        // Only vertical guides: y rounds.
        {"guides across x only",
         true,
         kSnapGuide,
         kGridPixels,
         1.0,
         {vertical30},
         true,
         13,
         -2,
         30,
         48,
         30,
         39},
        // Equally far from 43 and 63: the first listed.
        {"guide tie",
         true,
         kSnapGuide,
         kGridPixels,
         1.0,
         {{0, 63.0}, {0, 43.0}},
         true,
         13,
         -2,
         63,
         48,
         63,
         39},
    };
    for (const TSnapCase& c : cases) {
        SCOPED_TRACE(c.name);
        TShapesDoc d;
        d.live.kind = c.kind;
        CMangaGridSetting& grid = d.controller.GetSettings()->grid;
        grid.unit = c.unit;
        grid.pixelX = grid.pixelY = 100;
        grid.subdivisions = 4;
        grid.cmX = grid.cmY = 1.0;
        grid.mmX = grid.mmY = 2.0;
        d.doc.guides = c.guides;
        d.controller.GetSettings()->guidesShown = c.guidesShown;
        TViewShapeParam shown;
        shown.zoom = c.zoom;
        d.view.SetShapeParam(shown);

        CMangaLayer* v = d.Layer();
        const std::vector<uint64_t> before = Places(*v);
        const std::vector<uint32_t> pixelsBefore = PixelList(*v);
        const std::vector<TPoint2> poly = d.Shape(1)->points;
        d.controller.DragLayers(c.dx, c.dy, true);
        v->BeginMove();
        ASSERT_EQ(d.controller.CommitMove(c.snap), kMovedFlags);
        EXPECT_EQ(d.Steps(),
                  (std::vector<std::pair<int, std::string>>{{UNDO_VECTOR_MOVES, "Move Vector"}}));
        EXPECT_EQ(d.Shape(0)->box.x, c.rectX);
        EXPECT_EQ(d.Shape(0)->box.y, c.rectY);
        EXPECT_EQ(d.Shape(0)->box.w, 60);
        EXPECT_EQ(d.Shape(1)->points[0].x, c.polyX);
        EXPECT_NEAR(d.Shape(1)->points[0].y, c.polyY, 1e-9);
        // The polygon keeps its form: every point went by the first point's step.
        for (size_t k = 1; k < poly.size(); ++k) {
            EXPECT_NEAR(d.Shape(1)->points[k].x - c.polyX, poly[k].x - poly[0].x, 1e-9) << k;
            EXPECT_NEAR(d.Shape(1)->points[k].y - d.Shape(1)->points[0].y, poly[k].y - poly[0].y,
                        1e-9)
                << k;
        }
        EXPECT_EQ(d.Shape(2)->box.x, 300);  // hidden: left alone
        // The picture shows the rectangle where it went.
        EXPECT_NE(v->GetImage32().GetPixel(c.rectX + 1, c.rectY + 1), 0u);
        const std::vector<uint64_t> after = Places(*v);
        const std::vector<uint32_t> pixelsAfter = PixelList(*v);

        for (int round = 0; round < 3; ++round) {
            int code = 0;
            d.undo.Undo(&d.doc, &d.view, &code);
            ASSERT_EQ(code, UNDO_VECTOR_MOVES);
            EXPECT_EQ(Places(*v), before);
            EXPECT_EQ(PixelList(*v), pixelsBefore);
            d.undo.Redo(&d.doc, &d.view, &code);
            EXPECT_EQ(Places(*v), after);
            EXPECT_EQ(PixelList(*v), pixelsAfter);
        }
    }
}

// Guides that are no number are passed over, so the corner only rounds; one beyond any canvas
// snaps nothing. Either way the move is one step.
TEST(MoveVectorSnap, GuidesThatAreNoNumberOrOutOfReachLeaveTheRoundedDrag) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double position : {nan, std::numeric_limits<double>::infinity(), 1e300, -2e9}) {
        SCOPED_TRACE(position);
        TShapesDoc d;
        d.live.kind = kSnapGuide;
        d.controller.GetSettings()->guidesShown = true;
        d.doc.guides = {{0, position}, {1, position}};
        d.controller.DragLayers(13, -2, true);
        d.Layer()->BeginMove();
        ASSERT_EQ(d.controller.CommitMove(true), kMovedFlags);
        EXPECT_EQ(d.Shape(0)->box.x, 53);
        EXPECT_EQ(d.Shape(0)->box.y, 48);
        EXPECT_EQ(d.Shape(1)->points[0].x, std::isfinite(position) ? 212.5 : 213.0);
        EXPECT_EQ(d.Steps().size(), 1u);
    }
}

// The point snap itself: no placing ruler writes nothing; a position beyond any canvas neither.
TEST(MoveVectorSnap, SnapMovePointRefusesWithoutAPlacingRulerAndOutOfReach) {
    CMangaSnapState state;
    CMangaGridSetting grid;
    grid.unit = kGridPixels;
    grid.pixelX = grid.pixelY = 100;
    grid.subdivisions = 4;
    std::vector<CMangaGuide> guides;
    TMoveSnap snap;
    snap.state = &state;
    snap.grid = &grid;
    snap.guides = &guides;
    snap.docWidth = 1000;
    snap.docHeight = 800;
    snap.dpi = 350;
    double x = -1, y = -1;
    for (int32_t kind : {kSnapOff, kSnapParallel, kSnapCrisscross, kSnapVanishing, kSnapRadial,
                         kSnapCircle, kSnapCurve, kSnap3D}) {
        state.kind = kind;
        EXPECT_FALSE(SnapMovePoint(snap, 37.6, 12.4, x, y)) << kind;
        EXPECT_EQ(x, -1);
    }
    state.kind = kSnapGrid;
    ASSERT_TRUE(SnapMovePoint(snap, 37.6, 12.4, x, y));
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 0);
    snap.grid = nullptr;
    EXPECT_FALSE(SnapMovePoint(snap, 37.6, 12.4, x, y));
    snap.grid = &grid;
    EXPECT_FALSE(SnapMovePoint(snap, std::nan(""), 12.4, x, y));
    EXPECT_FALSE(SnapMovePoint(snap, 2e9, 12.4, x, y));
    state.kind = kSnapGuide;
    EXPECT_FALSE(SnapMovePoint(snap, 37.6, 12.4, x, y));  // guides hidden
    snap.guidesShown = true;
    ASSERT_TRUE(SnapMovePoint(snap, 37.6, 12.4, x, y));  // no guides: only rounds
    EXPECT_EQ(x, 38);
    EXPECT_EQ(y, 12);
}

// A vector layer and a 32-bit layer, both selected, with the vector layer current.
struct TTwoLayerDoc : TShapesDoc {
    TTwoLayerDoc() {
        raster = Append(kLayer32bpp);
        raster->GetImage32().FillRect(10, 10, 8, 8, 0xff102030u);
        doc.layers.SetSelected(1, true);
    }
    CMangaLayer* raster = nullptr;
};

// The align command's per-layer move carries every shape of a vector layer, hidden and
// unselected ones too, as one "Layer Move Each" step whose undo and redo give the fractional
// places, the pictures and the other layer's place back exactly, move after move.
TEST(MoveVectorWithOthers, PerLayerMovesCarryEveryShapeAndUndoBitForBit) {
    TTwoLayerDoc d;
    CMangaLayer* v = d.Layer();
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        const std::vector<uint64_t> before = Places(*v);
        const std::vector<uint32_t> pixelsBefore = PixelList(*v);
        const TRect rasterBefore = d.raster->GetPixelBoundsInDocument();
        const int sx = (k % 2 == 0) ? 1 : -1;
        const int dx = sx * (7 + k), dy = -sx * 3;
        const double ellipseX = d.Shape(2)->box.x;
        const double polyX = d.Shape(1)->points[0].x;
        EXPECT_EQ(d.controller.MoveLayersEach({0, dx, dy, 1, -dy, dx}), 0);
        ASSERT_EQ(d.Steps().back(),
                  (std::pair<int, std::string>{UNDO_LAYER_MOVE_EACH, "Layer Move Each"}));
        EXPECT_EQ(d.Shape(2)->box.x, ellipseX + dx);
        EXPECT_EQ(d.Shape(1)->points[0].x, polyX + dx);
        EXPECT_EQ(d.raster->GetPixelBoundsInDocument().x, rasterBefore.x - dy);
        const std::vector<uint64_t> after = Places(*v);
        const std::vector<uint32_t> pixelsAfter = PixelList(*v);
        ASSERT_NE(pixelsAfter, pixelsBefore);
        int code = 0;
        d.undo.Undo(&d.doc, &d.view, &code);
        ASSERT_EQ(code, UNDO_LAYER_MOVE_EACH);
        EXPECT_EQ(Places(*v), before);
        EXPECT_EQ(PixelList(*v), pixelsBefore);
        EXPECT_EQ(d.raster->GetPixelBoundsInDocument(), rasterBefore);
        d.undo.Redo(&d.doc, &d.view, &code);
        EXPECT_EQ(Places(*v), after);
        EXPECT_EQ(PixelList(*v), pixelsAfter);
    }
}

// Aligning the two layers' left edges moves the vector layer's shapes to the raster's left edge.
TEST(MoveVectorWithOthers, AligningLayersMovesTheShapes) {
    TTwoLayerDoc d;
    CMangaLayer* v = d.Layer();
    ASSERT_EQ(v->GetContentBoundsCached().x, 40);  // the rectangle's left edge
    const std::vector<uint64_t> before = Places(*v);
    d.controller.AlignLayers(kAlignLeft, 0, 0);
    EXPECT_EQ(
        d.Steps(),
        (std::vector<std::pair<int, std::string>>{{UNDO_LAYER_MOVE_EACH, "Layer Move Each"}}));
    EXPECT_EQ(d.Shape(0)->box.x, 10);
    EXPECT_EQ(d.Shape(1)->points[0].x, 199.5 - 30);
    EXPECT_EQ(v->GetContentBoundsCached().x, 10);
    int code = 0;
    d.undo.Undo(&d.doc, &d.view, &code);
    EXPECT_EQ(Places(*v), before);
}

// Mid-drag of several layers the vector layer's picture shows every shape at the pending offset,
// equal to the picture of the shapes moved there; a dropped drag draws them back.
TEST(MoveVectorWithOthers, ADragOfSeveralLayersShowsEveryShapeAtTheOffset) {
    TTwoLayerDoc moved;
    moved.controller.MoveLayersEach({0, 21, 9});
    const std::vector<uint32_t> expected = PixelList(*moved.Layer());

    TTwoLayerDoc d;
    CMangaLayer* v = d.Layer();
    const std::vector<uint32_t> still = PixelList(*v);
    d.controller.DragLayers(10.6, 4.2, true);
    d.controller.DragLayers(20.7, 8.9, true);
    EXPECT_EQ(PixelList(*v), expected);
    EXPECT_TRUE(d.Steps().empty());
    d.controller.ClearPendingMoves();
    EXPECT_EQ(PixelList(*v), still);

    // Alone, only the selected shapes go: the hidden ellipse is not drawn either way, so the
    // picture equals that of the two selected shapes moved.
    TShapesDoc alone;
    const std::vector<uint32_t> aloneStill = PixelList(*alone.Layer());
    alone.controller.DragLayers(21, 9, true);
    EXPECT_EQ(PixelList(*alone.Layer()), expected);
    alone.controller.ClearPendingMoves();
    EXPECT_EQ(PixelList(*alone.Layer()), aloneStill);
}

}  // namespace
}  // namespace command_test
}  // namespace neet
