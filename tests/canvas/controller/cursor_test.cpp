// The cursor choice as a table: tool, layer kind, held keys and the state of the canvas give the
// cursor id, with the rules' precedence and edge cases.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/system/ui_scale.h"
#include "canvas/controller/cursor.h"
#include "engine/layer/layer_parts.h"
#include "image/transform/transform.h"
#include "tests/canvas/controller/controller_fixture.h"
#include "tests/engine/layer/pen_content_fake.h"

namespace neet {
namespace cursor_test {

using namespace controller_test;

using TSetup = std::function<void(TControllerDoc&)>;

// One row of a cursor table. The name labels a failure, setup changes a fresh document before the
// choice is made, and expected is a plain int32_t so that rows can use either a named cursor or a
// bare id such as 24.
struct TCursorCase {
    const char* name;
    TSetup setup;
    int32_t expected;
};

// The pointer rests at view (and document) pixel (100, 80) unless a case moves it.
void RunCases(const std::vector<TCursorCase>& cases) {
    // Each row gets its own TControllerDoc, so keys pressed, layers added or tools chosen by one
    // row can't reach the next.
    for (const TCursorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The Alt setting is not part of the fixture, so a new TControllerDoc doesn't reset it. It
        // is cleared here so that the row starts from a known value whatever ran before.
        SetUseAltModifier(false);
        TControllerDoc t;
        // The resting pointer is mapped before setup runs, so a row that calls MapPoint itself
        // replaces this position. Swapping the two lines would undo the position of those rows.
        t.Dispatcher().MapPoint(100, 80);
        c.setup(t);
        EXPECT_EQ(ChooseCursor(*t.ctl), c.expected);
        // Clears the setting a row may have turned on, as the Alt row of SelectionTools does.
        // EXPECT_EQ doesn't leave the function, so this line runs after a mismatch too.
        SetUseAltModifier(false);
    }
}

// Callers rely on where this box lies: (15, 15) is inside it and the resting pointer at (100, 80)
// is outside. A row that needs the pointer inside must therefore call MapPoint as well.
void SelectBox(TControllerDoc& t) {
    t.ctl->SelectRect(10, 10, 20, 20, 20, 20, 0);
}

// Adds a layer through a pointer to one of the engine's add methods, which must share this
// signature, and makes it the current one. A failed ASSERT_NE returns from this helper alone; the
// calling setup goes on with the layer that was current before.
void MakeCurrent(TControllerDoc& t, CMangaLayer* (CMangaEngine::*add)(int*, bool, bool)) {
    int index = -1;
    ASSERT_NE((t.doc.get()->*add)(&index, false, false), nullptr);
    // The index written by the add call is made active explicitly, so the row doesn't depend on
    // whether adding a layer also selects it.
    t.doc->SetActiveLayer(index);
}

// Folder, Vector and Pen have the signature of TSetup, so a table can name them directly as a
// setup or call them first inside a longer one.
void Folder(TControllerDoc& t) {
    MakeCurrent(t, &CMangaEngine::AddFolder);
}
void Vector(TControllerDoc& t) {
    MakeCurrent(t, &CMangaEngine::AddVectorLayer);
}
void Pen(TControllerDoc& t) {
    MakeCurrent(t, &CMangaEngine::AddPenLayer);
}
// Changes the kind on the current brush and leaves the tool and the layer alone, so a row can
// combine it with Folder or Vector in either order.
void BrushKind(TControllerDoc& t, int32_t kind) {
    t.Options().GetCurrentBrush()->kind = kind;
}

// The first row has an empty setup and still expects the brush cursor: the fixture starts with the
// brush tool over an editable raster layer. The other rows each describe a departure from that
// state.
TEST(Cursor, BrushFamily) {
    RunCases({
        {"brush on a raster layer", [](TControllerDoc&) {}, kCursorBrush},
        {"erase kind", [](TControllerDoc& t) { BrushKind(t, kBrushErase); }, kCursorEraser},
        {"kind 16", [](TControllerDoc& t) { BrushKind(t, kBrushKind16); }, kCursorBrushKind16},
        {"kind 17", [](TControllerDoc& t) { BrushKind(t, kBrushPattern); }, kCursorPattern},
        {"pen's eraser end",
         [](TControllerDoc& t) {
             // The eraser cursor needs the tablet seen, the pen in proximity and a negative
             // altitude together. The next row leaves out proximity and falls back to the plain
             // brush, so a stale altitude can't keep the eraser showing.
             t.ctl->GetPenInput()->tabletSeen = true;
             t.ctl->GetPenInput()->inProximity = true;
             t.ctl->GetPenInput()->altitude = -1.0;
         },
         kCursorEraser},
        {"pen out of proximity",
         [](TControllerDoc& t) {
             t.ctl->GetPenInput()->tabletSeen = true;
             t.ctl->GetPenInput()->altitude = -1.0;
         },
         kCursorBrush},
        {"ordinary brush on a folder", &Folder, kCursorForbidden},
        {"ordinary brush on a vector layer", &Vector, kCursorForbidden},
        {"eraser kind on a folder",
         [](TControllerDoc& t) {
             Folder(t);
             BrushKind(t, kBrushErase);
         },
         kCursorEraser},  // erasing brushes are not held to raster layers
        {"brush on a pen layer", &Pen, kCursorBrush},
        {"pen layer still being rasterised",
         [](TControllerDoc& t) {
             // The fake content is attached to the pen layer just made current, found through the
             // current index. It is the one difference from the row above, and it turns the brush
             // cursor into the forbidden one.
             Pen(t);
             CFakePenContent::Set(t.doc->GetLayer(t.doc->GetLayers()->GetCurrent())->GetPen(), 1,
                                  true);
         },
         kCursorForbidden},
        {"{Z}", [](TControllerDoc& t) { t.Press(kVkZ); }, kCursorBrushLine},
        {"locked layer", [](TControllerDoc& t) { t.Layer()->SetLocked(1); }, kCursorForbidden},
        {"hidden layer", [](TControllerDoc& t) { t.Layer()->SetVisible(0); }, kCursorForbidden},
    });
}

// The rows build on one another to fix precedence: an active ruler gives the ruler cursor, a
// selection that excludes the pointer overrides that, and a ruler still being placed overrides
// both.
TEST(Cursor, BrushStateAndRulers) {
    RunCases({
        {"active ruler", [](TControllerDoc& t) { t.ctl->GetSnapState()->kind = kSnapParallel; },
         kCursorBrushRuler},
        {"active ruler, pointer outside the selection",
         [](TControllerDoc& t) {
             t.ctl->GetSnapState()->kind = kSnapParallel;
             SelectBox(t);
         },
         kCursorBrushBlocked},
        {"pointer inside the selection",
         [](TControllerDoc& t) {
             SelectBox(t);
             // Moves the pointer from its rest at (100, 80) into the box. The selection alone must
             // not block the brush; what counts is whether the pointer is inside it.
             t.Dispatcher().MapPoint(15, 15);
         },
         kCursorBrush},
        {"ruler being placed",
         [](TControllerDoc& t) {
             // Ruler and selection are the same as in the blocked row above, so the editing flag
             // alone accounts for the plain brush expected here.
             t.ctl->GetSnapState()->kind = kSnapParallel;
             t.ctl->GetSnapState()->editing = true;
             SelectBox(t);
         },
         kCursorBrush},
        {"secondary button down",
         [](TControllerDoc& t) {
             // The button state is written straight into the dispatcher instead of going through
             // OnPress, so the row tests the cursor for a held button without starting a stroke.
             t.Dispatcher().penDown = true;
             t.Dispatcher().button = 2;
         },
         kCursorEraser},
        {"secondary button with the right-button eyedropper",
         [](TControllerDoc& t) {
             t.Dispatcher().penDown = true;
             t.Dispatcher().button = 2;
             // With the same button held as in the row above, this setting alone changes the
             // result from eraser to eyedropper.
             t.Settings().rightSpoit = true;
         },
         kCursorEyedropper},
        {"straight-line mode", [](TControllerDoc& t) { t.Press(kShift); }, kCursorBrushLine},
        {"shape mode", [](TControllerDoc& t) { t.Options().shapeMode = 1; }, kCursorBrushLine},
        {"shape mode on a vector layer",
         [](TControllerDoc& t) {
             // BrushFamily lets an erasing brush work on a folder. Here the erasing kind is
             // combined with shape mode on a vector layer and is refused, so that exemption
             // doesn't carry over to shapes.
             Vector(t);
             BrushKind(t, kBrushErase);
             t.Options().shapeMode = 1;
         },
         kCursorForbidden},
        {"protected alpha over a transparent pixel",
         [](TControllerDoc& t) { t.Layer()->SetProtectAlpha(1); }, kCursorBrushBlocked},
        {"protected alpha over an opaque pixel",
         [](TControllerDoc& t) {
             // The 3 by 3 block at (99, 79) covers x 99 to 101 and y 79 to 81, which puts the
             // pointer's pixel (100, 80) in its centre. Without the fill the pixel is transparent
             // and the row above applies, giving the blocked cursor.
             t.Layer()->SetProtectAlpha(1);
             t.Layer()->GetImage32().FillRect(99, 79, 3, 3, 0xFF102030u);
         },
         kCursorBrush},
    });
}

// The selection pen draws on the selection and not on the layer, so limits of the ordinary brush
// don't hold: on a folder, and with the pointer outside an existing selection, it keeps the brush
// cursor.
TEST(Cursor, SelectionPen) {
    const auto selectPen = [](TControllerDoc& t) {
        t.Tools().SetSelectPen();
        t.Settings().selectToolActive = true;
    };
    RunCases({
        {"adds", selectPen, kCursorBrush},
        {"erases",
         [&](TControllerDoc& t) {
             // The shared lambda runs first and the row then changes a single setting, so this row
             // differs from "adds" in selectPenMode alone. Capturing by reference is fine because
             // selectPen outlives the RunCases call.
             selectPen(t);
             t.Settings().selectPenMode = 1;
         },
         kCursorEraser},
        {"on a folder",
         [&](TControllerDoc& t) {
             Folder(t);
             selectPen(t);
         },
         kCursorBrush},
        {"outside the selection",
         [&](TControllerDoc& t) {
             selectPen(t);
             SelectBox(t);
         },
         kCursorBrush},
    });
}

// View tools are expected to follow their sub-mode, while the eyedropper also looks at the
// pointer's place and the move tool at the layer, the number of selected layers and the selection.
TEST(Cursor, ViewAndMoveTools) {
    RunCases({
        {"hand", [](TControllerDoc& t) { t.Tools().SetHand(); }, kCursorHand},
        {"rotate",
         [](TControllerDoc& t) {
             t.Tools().tool = kToolView;
             t.Tools().viewMode = kViewRotate;
         },
         kCursorHandRotate},
        {"zoom in",
         [](TControllerDoc& t) {
             t.Tools().tool = kToolView;
             t.Tools().viewMode = kViewZoomIn;
         },
         kCursorZoomIn},
        {"zoom out",
         [](TControllerDoc& t) {
             t.Tools().tool = kToolView;
             t.Tools().viewMode = kViewZoomOut;
         },
         kCursorZoomOut},
        {"view sub-mode 5",
         [](TControllerDoc& t) {
             t.Tools().tool = kToolView;
             t.Tools().viewMode = kViewTwoPointLine;
         },
         kCursorViewLine},
        {"eyedropper", [](TControllerDoc& t) { t.Tools().SetEyedropper(); }, kCursorEyedropper},
        {"eyedropper outside the document",
         [](TControllerDoc& t) {
             t.Tools().SetEyedropper();
             // An x of -5 lies left of the document, where there is no pixel to pick, hence the
             // forbidden cursor. The next row keeps this position and turns on transparent picks,
             // which lifts the limit.
             t.Dispatcher().MapPoint(-5, 80);
         },
         kCursorForbidden},
        {"eyedropper outside, transparent picks on",
         [](TControllerDoc& t) {
             t.Tools().SetEyedropper();
             t.Options().spoitTransparent = 1;
             t.Dispatcher().MapPoint(-5, 80);
         },
         kCursorEyedropper},
        {"move a layer", [](TControllerDoc& t) { t.Tools().SetMove(); }, kCursorMove},
        {"move a folder",
         [](TControllerDoc& t) {
             Folder(t);
             t.Tools().SetMove();
         },
         kCursorMoveFolder},
        {"move a locked layer",
         [](TControllerDoc& t) {
             t.Layer()->SetLocked(1);
             t.Tools().SetMove();
         },
         kCursorForbidden},
        {"move two layers",
         [](TControllerDoc& t) {
             // The index is needed for the call but not used afterwards. Adding layer 0 to the
             // selected ones makes the move cover several layers, which shows the same cursor as
             // moving a folder.
             int index = -1;
             t.doc->AddLayer(&index, false, false);
             t.doc->GetLayers()->SetSelected(0, true);
             t.Tools().SetMove();
         },
         kCursorMoveFolder},
        {"move inside the selection",
         [](TControllerDoc& t) {
             SelectBox(t);
             t.Dispatcher().MapPoint(15, 15);
             t.Tools().SetMove();
         },
         kCursorMoveSelection},
        {"move inside the selection with Ctrl",
         [](TControllerDoc& t) {
             SelectBox(t);
             t.Dispatcher().MapPoint(15, 15);
             t.Tools().SetMove();
             // Ctrl matters here because the pointer is inside the selection: position, tool and
             // box match the row above, and the key alone changes the cursor.
             t.Press(kCtrl);
         },
         kCursorMoveSelectionCtrl},
        {"turn shapes",
         [](TControllerDoc& t) {
             t.Tools().SetMove();
             // Set after SetMove, so that a sub-mode chosen by SetMove can't overwrite it.
             t.Tools().moveMode = 1;
         },
         kCursorForbidden},
    });
}

// Fill, gradient and text tools are checked against layer kinds and locks. The same forbidden
// cursor is expected whether the layer is of the wrong kind or is locked.
TEST(Cursor, FillGradientTextAndPanels) {
    RunCases({
        {"fill shape", [](TControllerDoc& t) { t.Tools().SetFillShape0(); }, kCursorCross},
        {"bucket", [](TControllerDoc& t) { t.Tools().SetBucket(); }, kCursorBucket},
        {"bucket on a vector layer",
         [](TControllerDoc& t) {
             Vector(t);
             t.Tools().SetBucket();
         },
         kCursorForbidden},
        {"fill on a folder",
         [](TControllerDoc& t) {
             Folder(t);
             t.Tools().SetFillShape1();
         },
         kCursorForbidden},
        {"fill on a text layer",
         [](TControllerDoc& t) {
             MakeCurrent(t, &CMangaEngine::AddTextLayer);
             t.Tools().SetFillShape0();
         },
         kCursorForbidden},
        {"fill on a locked layer",
         [](TControllerDoc& t) {
             t.Layer()->SetLocked(1);
             t.Tools().SetLassoFill();
         },
         kCursorForbidden},
        {"gradient", [](TControllerDoc& t) { t.Tools().SetGradient(); }, kCursorGradient},
        {"gradient on a folder",
         [](TControllerDoc& t) {
             Folder(t);
             t.Tools().SetGradient();
         },
         kCursorForbidden},
        {"text on an editable layer", [](TControllerDoc& t) { t.Tools().SetText(); },
         kCursorTextBeam},
        {"text on a locked layer",
         [](TControllerDoc& t) {
             t.Layer()->SetLocked(1);
             t.Tools().SetText();
         },
         kCursorForbidden},
        {"panel divide", [](TControllerDoc& t) { t.Tools().SetPanelDivide(); }, kCursorForbidden},
        // Over a text layer's block the text tool moves or edits that layer.
        {"text over a text block",
         [](TControllerDoc& t) {
             MakeCurrent(t, &CMangaEngine::AddTextLayer);
             // Shifts the new text block under the resting pointer at (100, 80). With the pointer
             // over the block the text tool shows the move cursor instead of the text beam.
             t.doc->layers.GetCurrentItem()->GetText().Offset(95, 75);
             t.Tools().SetText();
         },
         kCursorMove},
        {"text over a locked text block",
         [](TControllerDoc& t) {
             MakeCurrent(t, &CMangaEngine::AddTextLayer);
             t.doc->layers.GetCurrentItem()->GetText().Offset(95, 75);
             // The lock comes after the block has been moved under the pointer, so it is the lock
             // and not a missed block that gives the forbidden cursor.
             t.doc->layers.GetCurrentItem()->SetLocked(1);
             t.Tools().SetText();
         },
         kCursorForbidden},
    });
}

// The tool has two settings, objects and layers. In both, Shift adds and Ctrl subtracts; the
// objects setting also depends on the layer kind, being refused on a raster layer and showing the
// arrow on a pen layer.
TEST(Cursor, OperationTool) {
    const auto objects = [](TControllerDoc& t) { t.Tools().SetOperationObjects(); };
    const auto layers = [](TControllerDoc& t) { t.Tools().SetOperationLayers(); };
    RunCases({
        {"objects on a vector layer",
         [&](TControllerDoc& t) {
             Vector(t);
             objects(t);
         },
         kCursorObject},
        {"objects on a vector layer, add",
         [&](TControllerDoc& t) {
             Vector(t);
             objects(t);
             t.Press(kShift);
         },
         kCursorObjectAdd},
        {"objects on a vector layer, subtract",
         [&](TControllerDoc& t) {
             Vector(t);
             objects(t);
             t.Press(kCtrl);
         },
         kCursorObjectSubtract},
        {"objects on a raster layer", objects, kCursorForbidden},
        {"objects on a pen layer",
         [&](TControllerDoc& t) {
             Pen(t);
             objects(t);
         },
         kCursorArrow},
        {"layers", layers, kCursorLayer},
        {"layers, add",
         [&](TControllerDoc& t) {
             layers(t);
             t.Press(kShift);
         },
         kCursorLayerAdd},
        {"layers, subtract",
         [&](TControllerDoc& t) {
             layers(t);
             t.Press(kCtrl);
         },
         kCursorLayerSubtract},
        {"layers on a locked layer",
         [&](TControllerDoc& t) {
             layers(t);
             t.Layer()->SetLocked(1);
         },
         kCursorForbidden},
        {"{Alt, Ctrl} leaves the operation tool alone",
         [&](TControllerDoc& t) {
             // Ctrl alone would give the subtract cursor, as two rows above. With Alt held too,
             // the plain layer cursor is expected, and not the empty cursor that the Keys test
             // expects from the same two keys with other tools.
             layers(t);
             t.Press(kAlt);
             t.Press(kCtrl);
         },
         kCursorLayer},
    });
}

TEST(Cursor, SelectionTools) {
    // Builds a setup for one selection mode. The mode is captured by value because the parameter
    // is gone once this lambda returns. The result can stand in a row as it is, or be run at once
    // with tool(mode)(t) before further steps.
    const auto tool = [](int32_t mode) {
        return [mode](TControllerDoc& t) {
            t.Tools().tool = kToolSelect;
            t.Tools().selectMode = mode;
        };
    };
    // The ids are bare numbers that follow a pattern within a shape. The rectangle uses 22 plain,
    // 24 to add, 25 to subtract and 26 to intersect. The ellipse keeps the same spacing, with 40
    // to add and 42 to intersect.
    RunCases({
        {"rectangle", tool(kSelectRect), 22},
        {"rectangle, Shift",
         [&](TControllerDoc& t) {
             tool(kSelectRect)(t);
             t.Press(kShift);
         },
         24},
        {"rectangle, Ctrl",
         [&](TControllerDoc& t) {
             tool(kSelectRect)(t);
             t.Press(kCtrl);
         },
         25},
        {"rectangle, Alt while Alt subtracts",
         [&](TControllerDoc& t) {
             // With this setting on, Alt gives 25, the same subtract cursor as Ctrl. RunCases
             // turns it off again after the row.
             SetUseAltModifier(true);
             tool(kSelectRect)(t);
             t.Press(kAlt);
         },
         25},
        {"rectangle, Shift and Ctrl",
         [&](TControllerDoc& t) {
             tool(kSelectRect)(t);
             t.Press(kShift);
             t.Press(kCtrl);
         },
         26},
        {"rectangle, combine buttons on subtract",
         [&](TControllerDoc& t) {
             tool(kSelectRect)(t);
             // The combine buttons stand in for held keys: option 2 gives 25 just as Ctrl does,
             // and option 3 in the next row gives the intersect cursor.
             t.ctl->selectCombineOption = 2;
         },
         25},
        {"ellipse, intersect buttons",
         [&](TControllerDoc& t) {
             tool(kSelectEllipse)(t);
             t.ctl->selectCombineOption = 3;
         },
         42},
        {"polygon", tool(kSelectPolygon), 35},
        {"lasso, add",
         [&](TControllerDoc& t) {
             tool(kSelectLasso)(t);
             t.Press(kShift);
         },
         32},
        {"wand", tool(kSelectWand), 27},
        {"wand outside the document",
         [&](TControllerDoc& t) {
             tool(kSelectWand)(t);
             // Valid columns run from 0 to kW - 1, so kW is the first one outside. Together with
             // the next row, which accepts the last pixel, this catches a bounds test that is off
             // by one.
             t.Dispatcher().MapPoint(kW, 10);
         },
         kCursorForbidden},
        {"wand on the last pixel",
         [&](TControllerDoc& t) {
             tool(kSelectWand)(t);
             t.Dispatcher().MapPoint(kW - 1, kH - 1);
         },
         27},
        {"super-ellipse has no cursor", tool(kSelectSuperEllipse), kCursorArrow},
        {"inside the selection",
         [&](TControllerDoc& t) {
             tool(kSelectEllipse)(t);
             SelectBox(t);
             t.Dispatcher().MapPoint(15, 15);
         },
         kCursorSelectMove},
        {"inside the selection, Shift",
         [&](TControllerDoc& t) {
             tool(kSelectEllipse)(t);
             SelectBox(t);
             t.Dispatcher().MapPoint(15, 15);
             // Inside a selection the tool normally offers to move it. Shift takes that away and
             // brings back the add cursor of the ellipse, so a combining key comes before moving.
             t.Press(kShift);
         },
         40},
    });
}

TEST(Cursor, FreeTransform) {
    // Sets up a running transform with the hover result written in directly, so no pointer
    // position is involved. In the rows below, hit -1 is nothing, 0 a handle, 1 the inside and 2
    // the outside; the handle number counts when the hit is 0.
    const auto part = [](int hit, int handle, int mode, bool locked = false) {
        return [=](TControllerDoc& t) {
            t.view->GetTransform()->inProgress = true;
            t.view->GetTransform()->mode = mode;
            // The lock has an effect in mesh mode: inside and outside are then refused, while a
            // mesh point can still be dragged. The last row sets the same lock on a free box and
            // still expects the move cursor.
            t.view->GetTransform()->SetMeshLock(locked);
            t.ctl->transformHover.hitPart = hit;
            t.ctl->transformHover.handle = handle;
        };
    };
    // In free mode handles 1 and 5 resize vertically, 3 horizontally, and corner 0 moves in both
    // directions. A distortion lets a side handle go anywhere, so handle 7 gets the same cursor as
    // a corner.
    RunCases({
        {"nothing hit", part(-1, -1, CTransform::kModeFree), kCursorForbidden},
        {"corner handle", part(0, 0, CTransform::kModeFree), kCursorMoveAll},
        {"top handle", part(0, 1, CTransform::kModeFree), kCursorResizeVertical},
        {"bottom handle", part(0, 5, CTransform::kModeFree), kCursorResizeVertical},
        {"side handle", part(0, 3, CTransform::kModeFree), kCursorResizeHorizontal},
        {"side handle of a distortion", part(0, 7, CTransform::kModeDistort), kCursorMoveAll},
        {"inside", part(1, -1, CTransform::kModeMesh), kCursorMove},
        {"outside", part(2, -1, CTransform::kModeFree), kCursorRotate},
        {"inside a locked mesh", part(1, -1, CTransform::kModeMesh, true), kCursorForbidden},
        {"outside a locked mesh", part(2, -1, CTransform::kModeMesh, true), kCursorForbidden},
        {"mesh point of a locked mesh", part(0, 6, CTransform::kModeMesh, true), kCursorMoveAll},
        {"locked, but a free box", part(1, -1, CTransform::kModeFree, true), kCursorMove},
    });
}

// Held keys replace the cursor of the chosen tool for as long as they are down. Adding a key can
// change the outcome entirely: Space gives the hand, Space with Ctrl zooms in, and Alt on top of
// those zooms out.
TEST(Cursor, Keys) {
    RunCases({
        {"{Alt, Ctrl}",
         [](TControllerDoc& t) {
             t.Press(kAlt);
             t.Press(kCtrl);
         },
         kCursorEmpty},
        {"{Alt, Ctrl} with the gradient",
         [](TControllerDoc& t) {
             t.Tools().SetGradient();
             t.Press(kAlt);
             t.Press(kCtrl);
         },
         kCursorEmpty},
        {"{A}", [](TControllerDoc& t) { t.Press(kKeyA); }, kCursorLayer},
        {"{Alt}", [](TControllerDoc& t) { t.Press(kAlt); }, kCursorEyedropper},
        {"{Alt, Shift}",
         [](TControllerDoc& t) {
             t.Press(kAlt);
             t.Press(kShift);
         },
         kCursorEyedropper},
        {"{Alt} outside the document",
         [](TControllerDoc& t) {
             // Row kH + 3 is below the document. The eyedropper reached through Alt follows the
             // same bounds rule as the tool itself, so it is refused here.
             t.Dispatcher().MapPoint(10, kH + 3);
             t.Press(kAlt);
         },
         kCursorForbidden},
        {"{Alt} with the pattern brush",
         [](TControllerDoc& t) {
             // In this brush mode Alt doesn't switch to the eyedropper, so the brush cursor stays.
             t.Tools().brushMode = kBrushModePattern;
             t.Press(kAlt);
         },
         kCursorBrush},
        {"{Space}", [](TControllerDoc& t) { t.Press(kSpace); }, kCursorHand},
        {"{Space} with the selection",
         [](TControllerDoc& t) {
             t.Tools().SetSelectShape0();
             t.Press(kSpace);
         },
         kCursorHand},
        {"{Space, Ctrl}",
         [](TControllerDoc& t) {
             t.Press(kSpace);
             t.Press(kCtrl);
         },
         kCursorZoomIn},
        {"{Space, Ctrl, Alt}",
         [](TControllerDoc& t) {
             // Alt and Ctrl alone would give the empty cursor. With Space held as well, the zoom
             // must win over that pair.
             t.Press(kSpace);
             t.Press(kCtrl);
             t.Press(kAlt);
         },
         kCursorZoomOut},
        {"{Space, Shift}",
         [](TControllerDoc& t) {
             t.Tools().SetMove();
             t.Press(kSpace);
             t.Press(kShift);
         },
         kCursorHandRotate},
        {"{non-convert}", [](TControllerDoc& t) { t.Press(kNonConvert); }, kCursorHandRotate},
        {"middle button", [](TControllerDoc& t) { t.Dispatcher().button = 4; }, kCursorHand},
    });
}

TEST(Cursor, CurveRuler) {
    // Places the ruler's parts at known spots. The panel spans x 50 to 249 and y 50 to 79. The
    // three buttons and the rotation handle lie inside it, so a point on one of them is on the
    // panel too and the smaller part must win; the scale handle lies apart from it.
    const auto curve = [](TControllerDoc& t) {
        CMangaSnapState& s = *t.ctl->GetSnapState();
        s.kind = kSnapCurve;
        s.panel = TRect(50, 50, 200, 30);
        s.closeButton = TRect(50, 50, 20, 20);
        s.flipVButton = TRect(70, 50, 20, 20);
        s.flipHButton = TRect(90, 50, 20, 20);
        s.rotateButton = TRect(220, 52, 20, 20);
        s.scaleXHandle = TRect(10, 10, 8, 8);
    };
    // Runs curve first and then moves the pointer. The coordinates are captured by value, since
    // the setup is run long after at has returned.
    const auto at = [&](double x, double y) {
        return [=](TControllerDoc& t) {
            curve(t);
            t.Dispatcher().MapPoint(x, y);
        };
    };
    // The third button covers x 90 to 109 and y 50 to 69. So (109, 69) is its last pixel and gives
    // the arrow, while (110, 60) is one column past it and falls back to the panel's move cursor.
    RunCases({
        {"away from the curve", at(150, 150), kCursorBrushBlocked},
        {"on the handle bar", at(150, 60), kCursorMove},
        {"just right of the third button", at(110, 60), kCursorMove},
        {"on the first button", at(55, 55), kCursorArrow},
        {"on the third button", at(109, 69), kCursorArrow},
        {"on the rotation handle", at(230, 60), kCursorRotate},
        {"on a further handle", at(12, 12), kCursorArrow},
        {"being placed",
         [&](TControllerDoc& t) {
             // Builds the setup of the first row and runs it at once. That row gives the blocked
             // cursor away from the curve, so the editing flag set next is what brings back the
             // plain brush.
             at(150, 150)(t);
             t.ctl->GetSnapState()->editing = true;
         },
         kCursorBrush},
        {"other tools ignore it",
         [&](TControllerDoc& t) {
             // The pointer is on the handle bar, where the brush would show the move cursor. The
             // gradient keeps its own, so the ruler's parts matter to the brush and not to this
             // tool.
             at(150, 60)(t);
             t.Tools().SetGradient();
         },
         kCursorGradient},
    });
}

// In mode 1 the brush and the eyedropper are refused, but the view can still be scrolled, whether
// the hand is the chosen tool or is reached by holding Space.
TEST(Cursor, FilterPreviewLeavesOnlyTheHand) {
    RunCases({
        {"brush", [](TControllerDoc& t) { t.ctl->SetMode(1); }, kCursorForbidden},
        {"eyedropper",
         [](TControllerDoc& t) {
             t.Tools().SetEyedropper();
             t.ctl->SetMode(1);
         },
         kCursorForbidden},
        {"hand",
         [](TControllerDoc& t) {
             t.Tools().SetHand();
             t.ctl->SetMode(1);
         },
         kCursorHand},
        {"{Space}",
         [](TControllerDoc& t) {
             t.ctl->SetMode(1);
             t.Press(kSpace);
         },
         kCursorHand},
    });
}

// Builds the objects by hand because the fixture comes with a layer. The controller is declared
// last and so destroyed first, before the view, undo and core it was given.
TEST(Cursor, NoCurrentLayerGivesTheArrow) {
    CMangaManager core;
    std::unique_ptr<CMangaEngine> doc = core.NewEngine();
    CMangaView view(doc.get());
    CMangaUndo undo(doc.get());
    CMangaCanvasController ctl(&view, &undo, core);
    for (int tool : {kToolBrush, kToolFill, kToolSelect, kToolMove, kToolView, kToolText}) {
        // The tool state belongs to the core, so changing it here reaches the controller already
        // built. With no layer to judge, every tool in the list must fall back to the arrow.
        core.GetToolState()->tool = tool;
        EXPECT_EQ(ChooseCursor(ctl), kCursorArrow) << tool;
    }
}

TEST(Cursor, ChoosingChangesNothing) {
    TControllerDoc t;
    t.Tools().SetSelectShape0();
    SelectBox(t);
    t.Dispatcher().MapPoint(15, 15);
    t.Press(kShift);
    // The values are recorded after the setup, once Shift is down, so any later difference comes
    // from choosing the cursor.
    const int32_t temp = t.ctl->GetTempMode();
    const uint64_t revision = t.doc->GetRevision();
    const double zoom = t.view->GetParam()->GetZoom();
    EXPECT_EQ(ChooseCursor(*t.ctl), 24);
    // The second call must give the same id, which shows that the first left nothing behind that
    // affects the choice. Shift is held inside the selection, so the result is the add cursor and
    // not the move cursor.
    EXPECT_EQ(ChooseCursor(*t.ctl), 24);
    EXPECT_EQ(t.ctl->GetTempMode(), temp);
    EXPECT_EQ(t.doc->GetRevision(), revision);
    EXPECT_EQ(t.view->GetParam()->GetZoom(), zoom);
    // The one label belongs to the selection made in the setup. A second one would mean that
    // choosing a cursor had recorded an undo step.
    EXPECT_EQ(t.Labels().size(), 1u);
}

TEST(Cursor, AbsurdPointersDoNoHarm) {
    for (double v : {1e300, -1e300, double(NAN), double(INFINITY)}) {
        TControllerDoc t;
        // Protected alpha makes the brush look at the pixel under the pointer, so the bad
        // coordinates reach the pixel lookup and not just the bounds tests.
        t.Layer()->SetProtectAlpha(1);
        // The coordinates are written straight into the dispatcher, bypassing MapPoint, so that
        // the cursor code receives the raw values. NaN needs its own care: comparisons such as x <
        // 0 and x >= width are both false for it, so such a test alone would let it through.
        t.Dispatcher().docX = v;
        t.Dispatcher().docY = v;
        t.Dispatcher().viewX = v;
        t.Dispatcher().viewY = v;
        const int32_t id = ChooseCursor(*t.ctl);
        // Either brush cursor is accepted, since the point of the test is that the call returns a
        // sensible id. The wand below is held to a single answer: none of these positions is
        // inside the document.
        EXPECT_TRUE(id == kCursorBrush || id == kCursorBrushBlocked) << v << " " << id;
        t.Tools().SetMagicWand();
        EXPECT_EQ(ChooseCursor(*t.ctl), kCursorForbidden) << v;
    }
}

}  // namespace cursor_test
}  // namespace neet
