// The layer commands on a vector layer: "Move Vector" moves the selected visible shapes by the
// rounded drag and its undo gives the shapes back bit for bit, as does that of a move of several
// layers, which carries every shape; the mirrors flip every shape across the canvas as one
// whole-layer step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/system/alloc_fault.h"
#include "engine/vector/vector_layer.h"
#include "tests/engine/command/command_fixture.h"
#include "tests/engine/command/shape_places.h"
#include "tests/image/tiles/tile_test_util.h"

namespace neet {
namespace command_test {
namespace {

// The pixels are read a tile row at a time: a GetPixel call per pixel took most of the walk
// over allocation failures.
uint64_t Pixels(const CMangaLayer& layer) {
    uint64_t sum = 0;
    const CImageTile<CImage32, 128>& image = layer.GetImage32();
    const std::vector<uint32_t> pixels = tile_test::Pixels<CImage32>(image);
    const uint32_t* at = pixels.data();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            sum = sum * 1099511628211ull + *at++ + uint64_t(x + y * 4096);
    return sum;
}

// A vector layer with a rectangle, a polygon of fractional points and a hidden ellipse, all
// three selected.
struct TVectorDoc : TCommandDoc {
    TVectorDoc() : TCommandDoc(kLayerVector) {
        CMangaLayer* v = Layer();
        doc.AddShape(v, 0)->SetRect(40, 50, 60, 30);
        doc.AddShape(v, 1)->SetPolygon({{200.3, 40.7}, {260.1, 90.9}, {210.25, 130.5}}, false, 1);
        CShapeObject* hidden = doc.AddShape(v, 2);
        hidden->SetEllipse(300, 200, 40, 40);
        hidden->style.visible = false;
        CShapeList& list = v->GetVectorList().GetList();
        for (int i = 0; i < 3; ++i) list.SetSelected(i, true);
        v->RefreshAll(true);
    }
};

TEST(MoveVector, SelectedVisibleShapesMoveByTheRoundedDragAndUndoExactly) {
    TVectorDoc d;
    CMangaLayer* v = d.Layer();
    const std::vector<uint64_t> before = Places(*v);
    const uint64_t pixelsBefore = Pixels(*v);
    // floor(v + 0.5): 12.5 goes to 13, -2.5 to -2.
    d.controller.DragLayers(12.5, -2.5, true);
    EXPECT_EQ(d.controller.CommitMove(false), kMovedFlags);
    EXPECT_EQ(d.Steps(),
              (std::vector<std::pair<int, std::string>>{{UNDO_VECTOR_MOVES, "Move Vector"}}));
    const CShapeList& list = v->GetVectorList().GetList();
    EXPECT_EQ(list.GetItem(0)->box.x, 53);
    EXPECT_EQ(list.GetItem(0)->box.y, 48);
    EXPECT_EQ(list.GetItem(1)->points[0].x, 200.3 + 13);
    EXPECT_EQ(list.GetItem(2)->box.x, 300);  // hidden: left where it was
    EXPECT_NE(Pixels(*v), pixelsBefore);
    const std::vector<uint64_t> after = Places(*v);
    const uint64_t pixelsAfter = Pixels(*v);

    int code = 0;
    d.undo.Undo(&d.doc, &d.view, &code);
    EXPECT_EQ(code, UNDO_VECTOR_MOVES);
    std::vector<uint64_t> undone = Places(*v);
    // The hidden shape did not move, so undo leaves it unselected.
    std::vector<uint64_t> expected = before;
    expected.back() = 0;
    EXPECT_EQ(undone, expected);
    EXPECT_EQ(Pixels(*v), pixelsBefore);
    d.undo.Redo(&d.doc, &d.view, &code);
    std::vector<uint64_t> redone = Places(*v);
    std::vector<uint64_t> expectedAfter = after;
    expectedAfter.back() = 0;
    EXPECT_EQ(redone, expectedAfter);
    EXPECT_EQ(Pixels(*v), pixelsAfter);
}

// Fractional shapes moved again and again by fractional drags: each undo gives the places from
// before that move and each redo the places after it, bit for bit, however many steps pile up.
TEST(MoveVector, RepeatedMovesOfFractionalShapesUndoAndRedoBitForBit) {
    TVectorDoc d;
    CMangaLayer* v = d.Layer();
    CShapeObject* line = d.doc.AddShape(v, 3);
    line->SetLine({{0.1, 0.2}, {77.7, 3.3}, {1e-7, 150.3}}, false, 1, 3);
    // Every visible shape selected; the hidden one is not, as undo leaves it.
    CShapeList& list = v->GetVectorList().GetList();
    for (int i : {0, 1, 3}) list.SetSelected(i, true);
    list.SetSelected(2, false);
    v->RefreshAll(true);
    for (int k = 0; k < 100; ++k) {
        SCOPED_TRACE(k);
        const std::vector<uint64_t> before = Places(*v);
        const uint64_t pixelsBefore = Pixels(*v);
        // Odd steps go back the way the even ones came, so the shapes stay near the canvas.
        const double sx = (k % 2 == 0) ? 1.0 : -1.0;
        d.controller.DragLayers(sx * (3.37 + 0.11 * k), -sx * (7.6 + 0.07 * k), true);
        ASSERT_EQ(d.controller.CommitMove(false), kMovedFlags);
        const std::vector<uint64_t> after = Places(*v);
        ASSERT_NE(after, before);
        int code = 0;
        d.undo.Undo(&d.doc, &d.view, &code);
        ASSERT_EQ(code, UNDO_VECTOR_MOVES);
        EXPECT_EQ(Places(*v), before);
        EXPECT_EQ(Pixels(*v), pixelsBefore);
        d.undo.Redo(&d.doc, &d.view, &code);
        EXPECT_EQ(Places(*v), after);
    }
}

// Beside a selected 32-bit layer the vector layer goes as one of several layers: every shape
// moves, hidden and unselected ones too, as one "Move Layers" step; its undo and redo give the
// fractional places back bit for bit, move after move.
TEST(MoveVector, AmongSeveralLayersEveryShapeMovesAndUndoesBitForBit) {
    TVectorDoc d;
    CMangaLayer* v = d.Layer();
    v->GetVectorList().GetList().SetSelected(0, false);
    CMangaLayer* raster = d.Append(kLayer32bpp);
    raster->GetImage32().FillRect(10, 10, 8, 8, 0xff102030u);
    d.doc.layers.SetSelected(1, true);
    const double ellipseX = v->GetVectorList().GetItem(2)->box.x;
    for (int k = 0; k < 100; ++k) {
        SCOPED_TRACE(k);
        const std::vector<uint64_t> before = Places(*v);
        const uint64_t pixelsBefore = Pixels(*v);
        const TRect rasterBefore = raster->GetPixelBoundsInDocument();
        const double sx = (k % 2 == 0) ? 1.0 : -1.0;
        d.controller.DragLayers(sx * (5.3 + 0.13 * k), sx * (2.45 + 0.05 * k), true);
        ASSERT_EQ(d.controller.CommitMove(false), kMovedFlags);
        const int slot = (d.undo.GetPosition() + kUndoSteps - 1) % kUndoSteps;
        ASSERT_EQ(d.undo.GetUndoItem(slot)->code, UNDO_LAYER_MOVE_MANY);
        ASSERT_EQ(d.undo.GetUndoItem(slot)->label, "Move Layers");
        const std::vector<uint64_t> after = Places(*v);
        const uint64_t pixelsAfter = Pixels(*v);
        ASSERT_NE(after, before);
        if (k == 0) {
            const int dx = int(std::floor(5.3 + 0.5));
            EXPECT_EQ(v->GetVectorList().GetItem(2)->box.x, ellipseX + dx);
            EXPECT_EQ(raster->GetPixelBoundsInDocument().x, rasterBefore.x + dx);
        }
        int code = 0;
        d.undo.Undo(&d.doc, &d.view, &code);
        ASSERT_EQ(code, UNDO_LAYER_MOVE_MANY);
        EXPECT_EQ(Places(*v), before);
        EXPECT_EQ(Pixels(*v), pixelsBefore);
        EXPECT_EQ(raster->GetPixelBoundsInDocument(), rasterBefore);
        d.undo.Redo(&d.doc, &d.view, &code);
        EXPECT_EQ(Places(*v), after);
        EXPECT_EQ(Pixels(*v), pixelsAfter);
    }
}

TEST(MoveVector, NothingSelectedAndVisibleMovesNothing) {
    TVectorDoc d;
    CShapeList& list = d.Layer()->GetVectorList().GetList();
    list.SetSelected(0, false);
    list.SetSelected(1, false);
    list.SetCurrent(2);
    d.controller.DragLayers(10, 10, true);
    EXPECT_EQ(d.controller.CommitMove(false), 0);
    EXPECT_TRUE(d.Steps().empty());
}

TEST(VectorMirror, EveryShapeFlipsAsOneStepThatUndoesExactly) {
    for (bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "mirror" : "upside down");
        TVectorDoc d;
        CMangaLayer* v = d.Layer();
        const std::vector<uint64_t> before = Places(*v);
        const uint64_t pixelsBefore = Pixels(*v);
        EXPECT_NE(horizontal ? d.controller.MirrorHorizontal() : d.controller.MirrorVertical(), 0);
        EXPECT_EQ(d.Steps(), (std::vector<std::pair<int, std::string>>{
                                 {UNDO_LAYER, horizontal ? "Layer Mirror" : "Layer Upside Down"}}));
        v = d.Layer();
        const CShapeObject* rect = v->GetVectorList().GetItem(0);
        if (horizontal) {
            EXPECT_EQ(rect->box.x, kW - 40 - 60);
            EXPECT_EQ(rect->box.y, 50);
        } else {
            EXPECT_EQ(rect->box.x, 40);
            EXPECT_EQ(rect->box.y, kH - 50 - 30);
        }
        const std::vector<uint64_t> after = Places(*v);
        const uint64_t pixelsAfter = Pixels(*v);
        EXPECT_NE(pixelsAfter, pixelsBefore);
        int code = 0;
        d.undo.Undo(&d.doc, &d.view, &code);
        EXPECT_EQ(Places(*d.Layer()), before);
        EXPECT_EQ(Pixels(*d.Layer()), pixelsBefore);
        d.undo.Redo(&d.doc, &d.view, &code);
        EXPECT_EQ(Places(*d.Layer()), after);
        EXPECT_EQ(Pixels(*d.Layer()), pixelsAfter);
    }
}

TEST(VectorMirror, ALockedOrEmptyLayerIsRefused) {
    TCommandDoc empty(kLayerVector);
    EXPECT_EQ(empty.controller.MirrorHorizontal(), 0);
    EXPECT_TRUE(empty.Steps().empty());
    TVectorDoc locked;
    locked.Layer()->SetLocked(1);
    const std::vector<uint64_t> before = Places(*locked.Layer());
    EXPECT_EQ(locked.controller.MirrorHorizontal(), 0);
    EXPECT_TRUE(locked.Steps().empty());
    EXPECT_EQ(Places(*locked.Layer()), before);
}

// A canvas turn carries the shapes with it as one step; turning back brings the boxes back and
// the points within rounding.
TEST(VectorCanvasTurn, ShapesTurnWithTheCanvasAndBack) {
    TVectorDoc d;
    CMangaLayer* v = d.Layer();
    const uint64_t pixelsBefore = Pixels(*v);
    ASSERT_TRUE(d.controller.RotateCanvas(0, nullptr));  // a quarter turn to the right
    EXPECT_EQ(d.Steps(), (std::vector<std::pair<int, std::string>>{{UNDO_ROT, "Rotate (Right)"}}));
    v = d.Layer();
    const CShapeObject* rect = v->GetVectorList().GetItem(0);
    EXPECT_EQ(rect->box.x, kH - 50 - 30);
    EXPECT_EQ(rect->box.y, 40);
    EXPECT_EQ(rect->box.w, 30);
    EXPECT_EQ(rect->box.h, 60);
    // The picture follows: the rectangle's middle is drawn where it went.
    EXPECT_NE(v->GetImage32().GetPixel(kH - 65, 70), 0u);
    EXPECT_EQ(v->GetImage32().GetPixel(70, 65), 0u);
    const CShapeObject* poly = v->GetVectorList().GetItem(1);
    EXPECT_NEAR(poly->points[0].x, kH - 40.7, 1e-9);
    EXPECT_NEAR(poly->points[0].y, 200.3, 1e-9);

    int code = 0;
    d.undo.Undo(&d.doc, &d.view, &code);
    EXPECT_EQ(code, UNDO_ROT);
    v = d.Layer();
    EXPECT_EQ(v->GetVectorList().GetItem(0)->box.x, 40);
    EXPECT_EQ(v->GetVectorList().GetItem(0)->box.y, 50);
    EXPECT_NEAR(v->GetVectorList().GetItem(1)->points[0].x, 200.3, 1e-9);
    EXPECT_NEAR(v->GetVectorList().GetItem(1)->points[0].y, 40.7, 1e-9);
    EXPECT_EQ(Pixels(*v), pixelsBefore);
}

// With each allocation the command passes failing in turn: a command refused leaves the shapes,
// the picture and the history as they were; one that goes through gives what a run without
// failures gives.
TEST(VectorCommands, EveryAllocationFailureRefusesCleanlyOrChangesAsWithout) {
    enum TCommand { kMove, kMirror, kFlip };
    for (TCommand command : {kMove, kMirror, kFlip}) {
        SCOPED_TRACE(int(command));
        const auto run = [command](TVectorDoc& d) {
            if (command == kMirror) return d.controller.MirrorHorizontal();
            if (command == kFlip) return d.controller.MirrorVertical();
            d.controller.DragLayers(7, 9, true);
            return d.controller.CommitMove(false);
        };
        TVectorDoc clean;
        ASSERT_NE(run(clean), 0);
        const std::vector<uint64_t> want = Places(*clean.Layer());
        const uint64_t wantPixels = Pixels(*clean.Layer());
        int refused = 0;
        for (int64_t n = 1; n < 10000; ++n) {
            TVectorDoc d;
            const std::vector<uint64_t> before = Places(*d.Layer());
            const uint64_t pixelsBefore = Pixels(*d.Layer());
            ArmAllocationFailure(n);
            const int flags = run(d);
            const int64_t passed = AllocationPointsPassed();
            DisarmAllocationFailure();
            if (flags == 0) {
                ++refused;
                EXPECT_TRUE(d.Steps().empty()) << "n " << n;
                EXPECT_FALSE(d.undo.CanRedo()) << "n " << n;
                EXPECT_EQ(Places(*d.Layer()), before) << "n " << n;
                EXPECT_EQ(Pixels(*d.Layer()), pixelsBefore) << "n " << n;
            } else {
                EXPECT_EQ(Places(*d.Layer()), want) << "n " << n;
                EXPECT_EQ(Pixels(*d.Layer()), wantPixels) << "n " << n;
            }
            if (passed < n) break;
        }
        EXPECT_GT(refused, 0);
    }
}

}  // namespace
}  // namespace command_test
}  // namespace neet
