// The dispatcher's tools: selection shapes with their combine keys, the selection move, the
// lasso and polygon points, the eyedropper and the layer pick, the brush-size drag, the long
// press and the ruler ellipse.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/geometry/symmetry.h"
#include "base/system/ui_scale.h"
#include "engine/selection/selection.h"
#include "image/raster/overlay_segments.h"
#include "image/tiles/tile_image.h"
#include "tests/canvas/controller/controller_fixture.h"

namespace neet {
namespace controller_test {
namespace dispatch_test {

// Drives the canvas controller with simulated presses, drags, releases and keys, then reads the
// outcome from the recorded step labels, the mask of the current selection, the tool options and
// the controller's own fields. Each test builds its own TControllerDoc, and the tests that loop
// over cases build a new one per pass, so held keys and steps don't carry over. The subtract-key
// setting and the brush symmetry live outside that object, so a test that changes one has to put
// it back. In the mask, 255 means selected and 0 unselected.
uint8_t SelectionAt(TControllerDoc& t, int x, int y) {
    return t.doc->GetSelection(t.doc->currentSelection)->mask.GetPixel(x, y);
}

TEST(Dispatch, SelectRectangleWithCombineKeys) {
    TControllerDoc t;
    t.Tools().SetSelectShape0();
    t.Gesture(1, {{10, 10}, {30, 25}, {50, 40}});
    EXPECT_EQ(t.Labels(), std::vector<std::string>{"Select (Rect)"});
    EXPECT_EQ(SelectionAt(t, 20, 20), 255);
    EXPECT_EQ(SelectionAt(t, 60, 20), 0);
    // Shift inside the selection adds a new shape instead of moving the selection.
    t.Press(kShift);
    t.Gesture(1, {{20, 20}, {80, 60}});
    t.Release(kShift);
    EXPECT_EQ(t.Labels().back(), "Select (+Rect)");
    // (70, 50) lies only in the second box and (15, 15) only in the first, so both being selected
    // proves a union.
    EXPECT_EQ(SelectionAt(t, 70, 50), 255);
    EXPECT_EQ(SelectionAt(t, 15, 15), 255);
}

TEST(Dispatch, SelectEllipseDraggedBackwards) {
    TControllerDoc t;
    t.Tools().SetSelectShape1();
    // The drag runs up and left, yet gives the circle around (70, 70) with radius 30. (41, 41) is
    // inside the bounding box but about 41 from the centre, which tells an ellipse from a
    // rectangle.
    t.Gesture(1, {{100, 100}, {40, 40}});
    EXPECT_EQ(t.Labels(), std::vector<std::string>{"Select (Ellipse)"});
    EXPECT_EQ(SelectionAt(t, 70, 70), 255);
    EXPECT_EQ(SelectionAt(t, 41, 41), 0);
}

TEST(Dispatch, SecondaryButtonSelectsNoBox) {
    TControllerDoc t;
    t.Tools().SetSelectShape0();
    t.Gesture(2, {{10, 10}, {50, 40}});
    EXPECT_TRUE(t.Labels().empty());
}

TEST(Dispatch, PressInsideTheSelectionMovesIt) {
    TControllerDoc t;
    t.Tools().SetSelectShape0();
    t.Gesture(1, {{10, 10}, {50, 40}});
    // The total offset is (10.4, 10.6), so the box shifts by about ten pixels each way: (12, 15)
    // was only in the old place and (55, 45) is only in the new one.
    t.Gesture(1, {{20, 20}, {25, 22}, {30.4, 30.6}});
    EXPECT_EQ(t.Labels().back(), "Select (Move)");
    EXPECT_EQ(SelectionAt(t, 12, 15), 0);
    EXPECT_EQ(SelectionAt(t, 55, 45), 255);
    // A move by less than half a pixel records nothing.
    const size_t steps = t.Labels().size();
    t.Gesture(1, {{30, 30}, {30.4, 30.4}});
    EXPECT_EQ(t.Labels().size(), steps);
}

TEST(Dispatch, CombineModeFollowsTheSubtractKeySetting) {
    // The mode adds up as 1 for Shift plus 2 for the subtract key. subAlt decides whether Alt or
    // Ctrl is that key, and the other one alone gives 0.
    struct {
        bool subAlt;
        std::initializer_list<uint64_t> keys;
        int mode;
    } cases[] = {
        {false, {}, 0},      {false, {kShift}, 1},
        {false, {kCtrl}, 2}, {false, {kShift, kCtrl}, 3},
        {true, {kAlt}, 2},   {true, {kShift, kAlt}, 3},
        {true, {kCtrl}, 0},  {false, {kAlt}, 0},
    };
    for (const auto& c : cases) {
        SetUseAltModifier(c.subAlt);
        TControllerDoc t;
        for (uint64_t k : c.keys) t.Press(k);
        EXPECT_EQ(t.ctl->SelectCombineMode(), c.mode);
        // The keys override the option buttons' mode.
        t.ctl->selectCombineOption = 1;
        // The option only shows through when no effective key is held; otherwise the keys' mode
        // stands.
        EXPECT_EQ(t.ctl->SelectCombineMode(), c.mode == 0 ? 1 : c.mode);
    }
    // Later tests in the same process use Alt and Ctrl under the default setting, so it must not
    // stay changed.
    SetUseAltModifier(false);
}

TEST(Dispatch, LassoWithTooFewPointsClearsTheSelection) {
    TControllerDoc t;
    t.Tools().SetSelectShape0();
    t.Gesture(1, {{10, 10}, {50, 40}});
    t.Tools().SetLasso();
    // Two points one pixel apart enclose no area, so the gesture drops the rectangle selected
    // before and records that as a step of its own.
    t.Gesture(1, {{100, 100}, {101, 100}});
    EXPECT_EQ(t.Labels().back(), "Select (Clear)");
    EXPECT_FALSE(t.doc->GetSelection(t.doc->currentSelection)->IsSelected());
    // Four corners are enough: the outline closes from (100, 150) back to (100, 100), and (125,
    // 125) is its centre.
    t.Gesture(1, {{100, 100}, {150, 100}, {150, 150}, {100, 150}});
    EXPECT_NE(t.Labels().back(), "Select (Clear)");
    EXPECT_EQ(SelectionAt(t, 125, 125), 255);
    EXPECT_TRUE(t.ctl->shapePoints.empty());
}

TEST(Dispatch, PolygonPointsAddRemoveAndFinishAtLongPress) {
    TControllerDoc t;
    t.Tools().SetSelectShape3();
    t.Gesture(1, {{20.4, 20.4}});
    // (20.4, 20.4) and (20.2, 19.6) both round to (20, 20).
    t.Gesture(1, {{20.2, 19.6}});  // the same rounded point: not added
    EXPECT_EQ(t.ctl->shapePoints.size(), 1u);
    t.Gesture(1, {{80, 20}});
    t.Gesture(1, {{90, 90}});
    EXPECT_EQ(t.ctl->shapePoints.size(), 3u);
    // The press position plays no part: (90, 90) goes because it was added last, which leaves (80,
    // 20) at the end.
    t.Gesture(2, {{0, 0}});  // the secondary button removes the last point
    EXPECT_EQ(t.ctl->shapePoints.size(), 2u);
    EXPECT_EQ(t.ctl->shapePoints.back().x, 80.0);
    t.Gesture(1, {{80, 80}});
    // A press held 499 ms does nothing; at 500 ms it finishes the shape once.
    t.ctl->OnPress(1, 20, 80, 1.0);
    bool longPress = false, redraw = false;
    FakeNow() += 499;
    t.ctl->OnTimer(longPress, redraw);
    EXPECT_FALSE(longPress);
    // This one millisecond brings the hold from 499 to exactly 500, so the limit itself counts as
    // a long press.
    FakeNow() += 1;
    t.ctl->OnTimer(longPress, redraw);
    EXPECT_TRUE(longPress);
    EXPECT_TRUE(t.ctl->shapePoints.empty());
    EXPECT_EQ(t.Labels(), std::vector<std::string>{"Select (Polygon)"});
    // The button is still down here, so this checks that one hold can't fire twice.
    t.ctl->OnTimer(longPress, redraw);
    EXPECT_FALSE(longPress);
    t.ctl->OnRelease(1, 20, 80, 1.0);
    // (50, 50) is the centre of the square made by the three stored points and the held press at
    // (20, 80). Without that fourth corner it would lie on the triangle's slanted edge.
    EXPECT_EQ(SelectionAt(t, 50, 50), 255);
}

TEST(Dispatch, EyedropperPicksAndCtrlAloneDoesNot) {
    TControllerDoc t;
    // The fill writes straight into the layer's pixels, so the layer's cache is refreshed next and
    // the document after it, before anything is picked.
    t.Layer()->GetImage32().FillRect(0, 0, 100, 100, 0xFF3060A0u);
    t.Layer()->UpdateCache(0, 0, 100, 100, false);
    t.doc->UpdateAll(-1);
    t.Tools().SetEyedropper();
    t.Press(kCtrl);
    // Gesture returns refresh flags; masking them checks the colour change alone. With Ctrl held
    // the foreground stays opaque black.
    EXPECT_EQ(t.Gesture(1, {{20, 20}}) & kRefreshColorChange, 0);
    EXPECT_EQ(t.Options().GetForeColor(), 0xFF000000u);
    t.Release(kCtrl);
    EXPECT_EQ(t.Gesture(1, {{20, 20}}) & kRefreshColorChange, kRefreshColorChange);
    EXPECT_EQ(t.Options().GetForeColor(), 0xFF3060A0u);
    EXPECT_TRUE(t.Labels().empty());
}

TEST(Dispatch, AltGivesTheEyedropperWithTheBrush) {
    TControllerDoc t;
    t.Layer()->GetImage32().FillRect(0, 0, 100, 100, 0xFF10E020u);
    t.Layer()->UpdateCache(0, 0, 100, 100, false);
    t.doc->UpdateAll(-1);
    t.Press(kAlt);
    // With the brush active this drag would otherwise draw, so the empty label list matters as
    // much as the picked colour.
    t.Gesture(1, {{30, 30}, {40, 40}});
    EXPECT_EQ(t.Options().GetForeColor(), 0xFF10E020u);
    EXPECT_TRUE(t.Labels().empty());  // no stroke
}

TEST(Dispatch, TransparentPickOnlySetsTheTransparentFlag) {
    TControllerDoc t;
    t.Options().spoitTransparent = 1;
    t.Options().SetForeColor(0xFF123456u);
    // Nothing is painted at (10, 10), so the pick meets transparency: it reports a colour change,
    // yet the stored foreground colour stays as it was.
    EXPECT_EQ(t.ctl->PickColorAt(10, 10, false), kRefreshColorChange);
    EXPECT_TRUE(t.Options().IsTransparent());
    EXPECT_EQ(t.Options().GetForeColor(), 0xFF123456u);
    // Outside the document the pick is refused unless transparent picks are on.
    t.Options().spoitTransparent = 0;
    EXPECT_EQ(t.ctl->PickColorAt(-1, 10, false), 0);
    // Columns -1 and kW are the first ones outside on either side; (kW - 1, kH - 1) is the last
    // pixel inside.
    EXPECT_EQ(t.ctl->PickColorAt(kW, 10, false), 0);
    EXPECT_TRUE(t.ctl->CanPickColorAt(kW - 1, kH - 1, false));
}

TEST(Dispatch, LayerPickKeyChoosesTheLayerUnderThePress) {
    TControllerDoc t;
    int index = -1;
    ASSERT_NE(AppendLayer(t, index), nullptr);
    t.Layer(0)->GetImage32().FillRect(0, 0, 50, 50, 0xFF0000FFu);
    t.Layer(0)->UpdateCache(0, 0, 50, 50, false);
    // The appended layer is active but empty, so the pick has to pass over it and switch to layer
    // 0, which has paint at (10, 10).
    t.doc->SetActiveLayer(index);
    t.Press(kKeyA);
    ASSERT_EQ(t.ctl->GetTempMode(), kTempLayerPick);
    EXPECT_EQ(t.Gesture(1, {{10, 10}}), kRefreshLayerPick);
    EXPECT_EQ(t.doc->layers.GetCurrent(), 0);
    EXPECT_TRUE(t.ctl->layerPicked);
    // Nothing under the press: nothing found, the flag cleared.
    EXPECT_EQ(t.Gesture(1, {{200, 150}}), 0);
    EXPECT_FALSE(t.ctl->layerPicked);
    EXPECT_EQ(t.doc->layers.GetCurrent(), 0);
    EXPECT_TRUE(t.Labels().empty());
}

TEST(Dispatch, BrushSizeDragGrowsAndRestores) {
    TControllerDoc t;
    CBrushInfo& brush = *t.Options().GetCurrentBrush();
    brush.SetSize(20, true);
    t.Press(kAlt);
    t.Press(kCtrl);
    ASSERT_EQ(t.ctl->GetTempMode(), kTempBrushSize);
    // Moving 40 pixels to the right takes the size from 20 to 30; the press and release share the
    // same height.
    const int flags = t.Gesture(1, {{50, 50}, {70, 55}, {90, 50}});
    // Both bits of 0x404 must be set, while other flags may be present too.
    EXPECT_EQ(flags & 0x404, 0x404);
    EXPECT_DOUBLE_EQ(brush.GetSize(), 30.0);
    EXPECT_TRUE(t.Labels().empty());
    // A press and release without horizontal movement restores the stored size.
    t.Gesture(1, {{50, 50}, {50, 80}});
    // The size read 30 after the first drag, yet 20 comes back, so that drag left the stored size
    // alone.
    EXPECT_DOUBLE_EQ(brush.GetSize(), 20.0);
    // Above radius 100 each pixel counts twice; the size stays within its limits.
    brush.SetSize(1990, true);
    t.Gesture(1, {{10, 50}, {250, 50}});
    EXPECT_DOUBLE_EQ(brush.GetSize(), CBrushInfo::kMaxSize);
}

TEST(Dispatch, RulerEllipseRefusesTinyDrags) {
    // (6, 6) is about 8.5 long and refused, while (6, 8) is exactly 10 and accepted, in either
    // direction. (0, 40) is long enough but has no width.
    struct {
        double dx, dy;
        bool accepted;
    } cases[] = {{6, 6, false}, {6, 8, true}, {-6, -8, true}, {0, 40, false}};
    for (const auto& c : cases) {
        TControllerDoc t;
        // This point is a marker: an accepted drag empties the list and a refused one must leave
        // it untouched.
        t.core.GetSnapState()->points.push_back(TPoint2(1, 1));
        EXPECT_EQ(t.ctl->SetRulerEllipseFromDrag(TPoint2(100, 100), TPoint2(100 + c.dx, 100 + c.dy),
                                                 true),
                  c.accepted);
        EXPECT_EQ(t.core.GetSnapState()->points.empty(), !c.accepted);
    }
}

TEST(Dispatch, RightButtonPicksWhenTheSettingIsOn) {
    TControllerDoc t;
    t.Layer()->GetImage32().FillRect(0, 0, 100, 100, 0xFF445566u);
    t.Layer()->UpdateCache(0, 0, 100, 100, false);
    t.doc->UpdateAll(-1);
    t.Settings().rightSpoit = true;
    // The secondary button picks here with no key held and no eyedropper chosen; only rightSpoit
    // makes the difference.
    t.Gesture(2, {{20, 20}});
    EXPECT_EQ(t.Options().GetForeColor(), 0xFF445566u);
    EXPECT_TRUE(t.Labels().empty());
}

TEST(Dispatch, CanDrawOnLayerRespectsModeAndTools) {
    TControllerDoc t;
    EXPECT_TRUE(t.ctl->CanDrawOnLayer());
    t.ctl->SetMode(1);
    EXPECT_FALSE(t.ctl->CanDrawOnLayer());
    // Mode 0 is set again so that the next refusal can come only from the hand tool.
    t.ctl->SetMode(0);
    t.Tools().SetHand();
    EXPECT_FALSE(t.ctl->CanDrawOnLayer());
    t.Tools().SetBrush();
    t.Layer()->SetLocked(1);
    EXPECT_FALSE(t.ctl->CanDrawOnLayer());
    // The layer is still locked; selectToolActive alone turns the answer to true.
    t.Settings().selectToolActive = true;
    EXPECT_TRUE(t.ctl->CanDrawOnLayer());
}

}  // namespace dispatch_test
}  // namespace controller_test
}  // namespace neet

namespace neet {
namespace controller_test {
namespace dispatch_test {

// With Alt as the subtract key, Alt alone still gives mode 3 with a selection tool, but the
// press subtracts instead of picking.
TEST(Dispatch, AltSubtractsInsteadOfPickingWhenItIsTheSubtractKey) {
    SetUseAltModifier(true);
    TControllerDoc t;
    t.Layer()->GetImage32().FillRect(0, 0, 100, 100, 0xFF10E020u);
    t.Layer()->UpdateCache(0, 0, 100, 100, false);
    t.doc->UpdateAll(-1);
    t.Tools().SetSelectShape0();
    t.Gesture(1, {{10, 10}, {60, 60}});
    t.Press(kAlt);
    // The temporary mode still says eyedropper, so code that reads it can't conclude from it alone
    // that a press will pick.
    EXPECT_EQ(t.ctl->GetTempMode(), kTempEyedropper);
    t.Gesture(1, {{20, 20}, {40, 40}});
    t.Release(kAlt);
    SetUseAltModifier(false);
    // The press landed on 0xFF10E020, so a foreground that is still black shows that no pick took
    // place.
    EXPECT_EQ(t.Options().GetForeColor(), 0xFF000000u);
    EXPECT_EQ(t.Labels().back(), "Select (-Rect)");
    // (30, 30) is in both boxes and is cut out; (50, 50) is only in the first and stays.
    EXPECT_EQ(SelectionAt(t, 30, 30), 0);
    EXPECT_EQ(SelectionAt(t, 50, 50), 255);
}

// The move tool drags the layer and, with "Determine by Each Drag", commits at the release.
TEST(Dispatch, MoveToolMovesTheLayerAsOneStep) {
    TControllerDoc t;
    t.Layer()->GetImage32().FillRect(10, 10, 20, 20, 0xFF808080u);
    t.Layer()->UpdateCache(10, 10, 20, 20, false);
    t.Tools().SetMove();
    // The offset is (30, 20), so the square at 10 to 29 lands on x 40 to 59 and y 30 to 49. That
    // covers (45, 35) and vacates (12, 12).
    t.Gesture(1, {{15, 15}, {30, 25}, {45, 35}});
    EXPECT_EQ(t.Labels().size(), 1u);
    EXPECT_FALSE(t.Dispatcher().HasPendingMove());
    const auto& image = t.Layer()->GetImage32();
    EXPECT_EQ(image.GetPixel(45, 35) >> 24, 0xFFu);
    EXPECT_EQ(image.GetPixel(12, 12) >> 24, 0u);
    t.undo->Undo(t.doc.get(), t.view.get(), nullptr);
    EXPECT_EQ(t.Layer()->GetImage32().GetPixel(12, 12) >> 24, 0xFFu);
}

}  // namespace dispatch_test
}  // namespace controller_test
}  // namespace neet

namespace neet {
namespace controller_test {
namespace dispatch_test {

// Shape previews follow the drag, once per symmetry copy, and go at the release.
TEST(Dispatch, PreviewsFollowTheDragForEachSymmetryCopy) {
    size_t counts[2] = {0, 0};
    for (int mirrored = 0; mirrored < 2; ++mirrored) {
        TControllerDoc t;
        TSymmetry& symmetry = GetBrushSymmetry();
        // GetBrushSymmetry gives a reference to shared state, so this has to be a copy; writing it
        // back at the end of the pass keeps the mirror out of other tests.
        const TSymmetry saved = symmetry;
        if (mirrored) symmetry.mode = TSymmetry::kMirror;
        t.Options().shapeMode = kBrushShapeLine;
        t.ctl->OnPress(1, 20, 20, 1.0);
        t.ctl->OnMove(60, 40);
        t.ctl->OnDrag(1, 60, 40, 1.0);
        // Counted while the button is still down, because the release empties the outline
        // segments.
        counts[mirrored] = GetOutlineSegments().Count();
        t.ctl->OnMove(80, 50);
        t.ctl->OnDrag(1, 80, 50, 1.0);
        EXPECT_EQ(GetOutlineSegments().Count(), counts[mirrored]);  // replaced, not added
        t.ctl->OnRelease(1, 80, 50, 1.0);
        EXPECT_EQ(GetOutlineSegments().Count(), 0u);
        symmetry = saved;
    }
    // Without this check, two empty previews would satisfy the doubling below as 0 == 2 * 0.
    EXPECT_GT(counts[0], 0u);
    EXPECT_EQ(counts[1], 2 * counts[0]);
}

}  // namespace dispatch_test
}  // namespace controller_test
}  // namespace neet
