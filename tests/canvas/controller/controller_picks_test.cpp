// Picks and predicates: colour picks from either source with averaging, the pattern source
// point, the curve-ruler point under the pointer, and pen samples reaching the brush unaveraged.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "canvas/controller/tool_command_hooks.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"
#include "tests/canvas/controller/controller_fixture.h"

namespace neet {
namespace controller_test {
namespace {

TEST(ControllerPicks, SourceAndInvertChooseCompositeOrLayer) {
    struct {
        int reference;
        bool invert;
        uint32_t expected;
    } cases[] = {
        {0, false, 0xFF00FF00u},  // composite: the green top layer
        {0, true, 0xFFFF0000u},   // inverted: the current layer's own red
        {1, false, 0xFFFF0000u},
        {1, true, 0xFF00FF00u},
    };
    for (const auto& c : cases) {
        TControllerDoc t;
        PaintTwoLayers(t);
        t.Options().spoitReference = c.reference;
        EXPECT_EQ(t.ctl->PickColorAt(10, 10, c.invert), kRefreshColorChange);
        EXPECT_EQ(t.Options().GetForeColor(), c.expected);
    }
}

TEST(ControllerPicks, AltShiftPicksFromTheOtherSource) {
    TControllerDoc t;
    PaintTwoLayers(t);
    t.Press(kAlt);
    t.Press(kShift);
    ASSERT_EQ(t.ctl->GetTempMode(), kTempEyedropperInvert);
    t.Gesture(1, {{10, 10}});
    EXPECT_EQ(t.Options().GetForeColor(), 0xFFFF0000u);
}

// Averaging over a radius counts, with the layer as pick source, only where the current layer
// has colour: at the red edge the composite average stays pure red.
TEST(ControllerPicks, AveragedPickWithTheLayerSourceSkipsItsEmptyPixels) {
    for (int reference : {0, 1}) {
        TControllerDoc t;
        PaintTwoLayers(t);
        t.Options().spoitReference = reference;
        t.Options().spoitAveraging = 1;
        uint32_t colour = 0;
        ASSERT_TRUE(t.ctl->SampleColorAt(colour, 50, 100));
        if (reference == 1)
            EXPECT_EQ(colour, 0xFFFF0000u);
        else
            EXPECT_EQ(colour, 0xFFFFAAAAu);  // one red column and two white ones
    }
}

TEST(ControllerPicks, PatternSourceModeStoresThePoint) {
    TControllerDoc t;
    t.Tools().SetBrush();
    t.Tools().brushMode = kBrushModePattern;
    t.Press(kAlt);
    ASSERT_EQ(t.ctl->GetTempMode(), kTempPatternSource);
    EXPECT_EQ(t.Gesture(1, {{33, 44}}) & 0x2000, 0x2000);
    EXPECT_DOUBLE_EQ(t.Options().patternBrush.options.anchorX, 33.0);
    EXPECT_DOUBLE_EQ(t.Options().patternBrush.options.anchorY, 44.0);
    EXPECT_TRUE(t.Labels().empty());
}

TEST(ControllerPicks, CurvePointWithinEightViewPixelsWhileCtrlHeld) {
    TControllerDoc t;
    CMangaSnapState& snap = *t.core.GetSnapState();
    snap.kind = kSnapCurve;
    snap.points = {TPoint2(10, 10), TPoint2(100, 100), TPoint2(105, 100)};
    snap.cursor = TPoint2(104, 100);
    EXPECT_EQ(t.ctl->CurvePointAtPointer(), -1);  // Ctrl not held
    HeldKeys().insert(kCtrl);
    EXPECT_EQ(t.ctl->CurvePointAtPointer(), 2);
    snap.cursor = TPoint2(100, 108);  // exactly 8 pixels: too far
    EXPECT_EQ(t.ctl->CurvePointAtPointer(), -1);
    snap.cursor = TPoint2(100, 107.9);
    EXPECT_EQ(t.ctl->CurvePointAtPointer(), 1);
    snap.editing = true;
    EXPECT_EQ(t.ctl->CurvePointAtPointer(), -1);
}

// Pen samples close together at low zoom reach the brush as they came, each at its own document
// point: only the tool's stabilizer smooths a stroke.
TEST(ControllerPicks, CloseSamplesAreNotAveraged) {
    for (const double zoom : {1.0, 1.99}) {
        SCOPED_TRACE(zoom);
        TControllerDoc t;
        t.view->GetParam()->SetZoom(zoom);
        t.Options().GetCurrentBrush()->correction = 0;
        const std::vector<std::pair<double, double>> points = {
            {100, 80}, {102, 80}, {104, 81}, {106, 81}, {108, 82}};
        t.ctl->OnPress(1, points[0].first, points[0].second, 0.5);
        for (size_t i = 1; i < points.size(); ++i)
            t.ctl->OnDrag(1, points[i].first, points[i].second, 0.5);
        const std::vector<TStrokePoint>& accepted = t.ctl->GetBrushTool()->GetAccepted();
        ASSERT_EQ(accepted.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            double dx = 0, dy = 0;
            t.view->ScreenToDocument(points[i].first, points[i].second, dx, dy);
            EXPECT_DOUBLE_EQ(accepted[i].x, dx) << i;
            EXPECT_DOUBLE_EQ(accepted[i].y, dy) << i;
            EXPECT_DOUBLE_EQ(accepted[i].pen.pressure, 0.5) << i;
        }
        t.ctl->OnRelease(1, 108, 82, 0.0);
    }
}

// Every pointer event asks whether the pointer is in the selection: the answer reads the mask at
// the point alone, and stays what "something is selected and the point's value is above zero"
// gives, on the selection's edges, the document's edges and with no usable point.
TEST(ControllerPicks, PointerInSelectionReadsOnlyThePointsValue) {
    enum EMask { kNone, kPart, kWhole, kCleared };
    struct {
        EMask mask;
        double x, y;
        bool expected;
    } cases[] = {
        {kNone, 10, 10, false},
        {kPart, 20, 30, true},               // the first selected pixel
        {kPart, 19.99, 30, false},           // just left of it
        {kPart, 59.99, 69.99, true},         // the last one
        {kPart, 60, 30, false},              // just right of it
        {kPart, 40, 70, false},              // just below it
        {kPart, 61, 31, false},              // the faint value beside the square
        {kPart, 62, 31, true},               // a value of 1
        {kWhole, 0, 0, true},                // a mask of one fill value
        {kWhole, kW - 0.5, kH - 0.5, true},  // its last pixel
        {kWhole, kW, 0, false},              // off the document
        {kWhole, -0.01, 5, false},
        {kWhole, std::nan(""), 5, false},
        {kWhole, 5, INFINITY, false},
        {kCleared, 20, 30, false},  // everything deselected again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << int(c.mask) << " at " << c.x << "," << c.y);
        TControllerDoc t;
        CMangaSelection* s = t.doc->GetSelection(t.doc->currentSelection);
        ASSERT_NE(s, nullptr);
        if (c.mask == kPart || c.mask == kCleared) {
            ASSERT_TRUE(s->mask.FillRect(20, 30, 40, 40, 255));
            s->mask.SetPixel(62, 31, 1);
        }
        if (c.mask == kWhole) ASSERT_TRUE(s->mask.FillRect(0, 0, kW, kH, 128));
        if (c.mask == kCleared) ASSERT_TRUE(s->mask.FillRect(0, 0, kW, kH, 0));
        EXPECT_EQ(t.ctl->IsSelectedAt(c.x, c.y), c.expected);
        t.Dispatcher().docX = c.x;
        t.Dispatcher().docY = c.y;
        // What the pointer test gave when it first asked whether anything was selected.
        EXPECT_EQ(s->IsSelected() && t.ctl->SelectionValueAtPointer() != 0, c.expected);
        EXPECT_EQ(t.ctl->IsPointerInSelection(), c.expected);
    }
}

}  // namespace
TEST(ControllerToolHooks, CommandsReachTheirHookWithTheirArgumentsAndDoNothingWithout) {
    TControllerDoc d;
    TToolCommandHooks& hooks = ToolCommandHooks();
    const TToolCommandHooks saved = hooks;
    hooks = TToolCommandHooks();
    EXPECT_EQ(d.ctl->FillBucket(3, 4), 0);
    EXPECT_EQ(d.ctl->SelectAuto(3, 4, 1), 0);
    EXPECT_EQ(d.ctl->DrawGradient(0, 0, 5, 5), 0);
    EXPECT_EQ(d.ctl->FillShape(2, {TPoint2{1, 1}}), 0);
    EXPECT_EQ(d.ctl->BrushShape({TPoint2{1, 1}}, true, false), 0);
    EXPECT_FALSE(d.undo->CanUndo());

    std::vector<std::string> calls;
    hooks.fillBucket = [&](CMangaCanvasController& c, int x, int y) {
        EXPECT_EQ(&c, d.ctl.get());
        calls.push_back("bucket " + std::to_string(x) + " " + std::to_string(y));
        return 7;
    };
    hooks.selectAuto = [&](CMangaCanvasController&, int x, int y, int combine) {
        calls.push_back("wand " + std::to_string(x + y + combine));
        return 8;
    };
    hooks.drawGradient = [&](CMangaCanvasController&, double x0, double, double, double y1) {
        calls.push_back("gradient " + std::to_string(int(x0 + y1)));
        return 9;
    };
    hooks.fillShape = [&](CMangaCanvasController&, int32_t mode, const std::vector<TPoint2>& p) {
        calls.push_back("shape " + std::to_string(mode) + " " + std::to_string(p.size()));
        return 10;
    };
    hooks.brushShape = [&](CMangaCanvasController&, const std::vector<TPoint2>& p, bool closed,
                           bool curve, bool taper) {
        calls.push_back("stroke " + std::to_string(p.size()) + std::to_string(closed) +
                        std::to_string(curve) + std::to_string(taper));
        return 11;
    };
    EXPECT_EQ(d.ctl->FillBucket(3, 4), 7);
    EXPECT_EQ(d.ctl->SelectAuto(3, 4, 1), 8);
    EXPECT_EQ(d.ctl->DrawGradient(2, 0, 5, 5), 9);
    EXPECT_EQ(d.ctl->FillShape(2, {TPoint2{1, 1}, TPoint2{2, 2}}), 10);
    EXPECT_EQ(d.ctl->BrushShape({TPoint2{1, 1}}, true, false), 11);
    EXPECT_EQ(d.ctl->BrushShape({TPoint2{1, 1}, TPoint2{3, 3}}, false, true, true), 11);
    EXPECT_EQ(calls, (std::vector<std::string>{"bucket 3 4", "wand 8", "gradient 7", "shape 2 2",
                                               "stroke 1100", "stroke 2011"}));
    hooks = saved;
}

}  // namespace controller_test
}  // namespace neet
