// Strokes from pointer events through the controller: one history step per stroke with its
// label, undo back to the same bytes, clicks, strokes that paint nothing,
// cancelling, and bad input that must leave no stroke running.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "canvas/tools/brush_tool.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"
#include "tests/canvas/controller/controller_fixture.h"
#include "tests/canvas/tools/tool_fixture.h"

namespace neet {
namespace controller_test {
namespace {

std::vector<uint32_t> Pixels(CMangaLayer* layer) {
    std::vector<uint32_t> out;
    const auto& image = layer->GetImage32();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

int CountPainted(const std::vector<uint32_t>& pixels) {
    int n = 0;
    for (uint32_t p : pixels) n += (p >> 24) != 0;
    return n;
}

const std::vector<std::pair<double, double>> kLine = {{40, 40}, {50, 44}, {62, 50},
                                                      {75, 58}, {90, 66}, {104, 70}};

TEST(ControllerStroke, MouseStrokeRecordsOneBrushStepAndUndoes) {
    TControllerDoc t;
    const std::vector<uint32_t> before = Pixels(t.Layer());
    t.Gesture(1, kLine);
    EXPECT_FALSE(t.ctl->IsStroking());
    EXPECT_FALSE(t.Dispatcher().penDown);
    ASSERT_EQ(t.Labels(), std::vector<std::string>{"Brush"});
    const std::vector<uint32_t> after = Pixels(t.Layer());
    EXPECT_GT(CountPainted(after), 100);
    // The painted run reaches the release point.
    EXPECT_NE(t.Layer()->GetImage32().GetPixel(104, 70) >> 24, 0u);
    t.undo->Undo(t.doc.get(), t.view.get(), nullptr);
    EXPECT_EQ(Pixels(t.Layer()), before);
    t.undo->Redo(t.doc.get(), t.view.get(), nullptr);
    EXPECT_EQ(Pixels(t.Layer()), after);
}

TEST(ControllerStroke, PenPressureChangesThePixelsNotTheStep) {
    TControllerDoc full, light;
    full.Options().brush.SetPreset(12, true, false, 0.0);
    light.Options().brush.SetPreset(12, true, false, 0.0);
    full.Gesture(1, kLine, 1.0);
    light.Gesture(1, kLine, 0.3);
    EXPECT_EQ(light.Labels(), std::vector<std::string>{"Brush"});
    EXPECT_LT(CountPainted(Pixels(light.Layer())), CountPainted(Pixels(full.Layer())));
}

TEST(ControllerStroke, ClickPaintsOneDab) {
    TControllerDoc t;
    t.Gesture(1, {{60, 60}});
    ASSERT_EQ(t.Labels(), std::vector<std::string>{"Brush"});
    const std::vector<uint32_t> p = Pixels(t.Layer());
    EXPECT_NE(p[60 * kW + 60] >> 24, 0u);
    EXPECT_GT(CountPainted(p), 0);
    EXPECT_EQ(p[60 * kW + 120] >> 24, 0u);
}

TEST(ControllerStroke, StrokeOutsideTheDocumentRecordsNothing) {
    TControllerDoc t;
    ASSERT_TRUE(t.view->SetSize(kW + 400, kH + 400));
    // The document sits in the middle of the larger view: its left edge is at x = 200.
    t.Gesture(1, {{20, 20}, {40, 30}, {60, 40}});
    EXPECT_TRUE(t.Labels().empty());
    EXPECT_FALSE(t.ctl->IsStroking());
}

TEST(ControllerStroke, HiddenOrLockedLayerTakesNoStroke) {
    for (bool lock : {false, true}) {
        TControllerDoc t;
        if (lock)
            t.Layer()->SetLocked(1);
        else
            t.Layer()->SetVisible(0);
        EXPECT_FALSE(t.ctl->CanDrawOnLayer());
        t.Gesture(1, kLine);
        EXPECT_TRUE(t.Labels().empty());
        EXPECT_EQ(CountPainted(Pixels(t.Layer())), 0);
    }
}

TEST(ControllerStroke, SelectionPenRecordsSelectPen) {
    TControllerDoc t;
    t.Tools().SetSelectPen();
    t.Settings().selectToolActive = true;
    t.Gesture(1, kLine);
    EXPECT_EQ(t.Labels(), std::vector<std::string>{"SelectPen"});
    EXPECT_TRUE(t.doc->GetSelection(t.doc->currentSelection)->IsSelected());
}

// Switching the tool mid-stroke resets the tool; the stroke painted so far is recorded, so
// undo still gives back the layer as it was.
TEST(ControllerStroke, ToolResetDuringAStrokeRecordsIt) {
    TControllerDoc t;
    const std::vector<uint32_t> before = Pixels(t.Layer());
    t.ctl->OnPress(1, 40, 40, 1.0);
    t.ctl->OnDrag(1, 80, 60, 1.0);
    ASSERT_TRUE(t.ctl->IsStroking());
    t.ctl->ResetTool(false);
    EXPECT_FALSE(t.ctl->IsStroking());
    EXPECT_EQ(t.Labels(), std::vector<std::string>{"Brush"});
    t.ctl->OnRelease(1, 80, 60, 1.0);
    EXPECT_EQ(t.Labels().size(), 1u);
    t.undo->Undo(t.doc.get(), t.view.get(), nullptr);
    EXPECT_EQ(Pixels(t.Layer()), before);
}

TEST(ControllerStroke, CancelledStrokeLeavesNoStrokeRunning) {
    TControllerDoc t;
    t.ctl->OnPress(1, 40, 40, 1.0);
    t.ctl->OnDrag(1, 80, 60, 1.0);
    bool undoAfter = false;
    t.ctl->CancelTabletStroke(undoAfter);
    EXPECT_FALSE(t.ctl->IsStroking());
    EXPECT_FALSE(t.Dispatcher().penDown);
    t.ctl->OnRelease(1, 80, 60, 1.0);
    EXPECT_FALSE(t.ctl->IsStroking());
    // Without a press there is nothing to cancel.
    t.ctl->CancelTabletStroke(undoAfter);
    EXPECT_FALSE(undoAfter);
}

TEST(ControllerStroke, BadPointerInputLeavesNoStrokeRunning) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    TControllerDoc t;
    // A release without a press only resets the tool.
    EXPECT_EQ(t.ctl->OnRelease(1, 10, 10, 1.0), 0);
    // Presses at positions that are not numbers, or outside the view, register nothing.
    for (double v : {nan, inf, -inf, -1.0, double(kW)}) {
        t.ctl->OnPress(1, v, 20, 1.0);
        EXPECT_FALSE(t.Dispatcher().penDown);
        t.ctl->OnRelease(1, v, 20, 1.0);
    }
    // NaN and infinite drags and pressures inside a stroke are skipped or held to range.
    t.ctl->OnPress(1, 30, 30, nan);
    t.ctl->OnDrag(1, nan, 40, 1.0);
    t.ctl->OnDrag(1, 50, inf, 1.0);
    t.ctl->OnDrag(1, 60, 40, inf);
    t.ctl->OnDrag(1, 70, 40, -inf);
    t.ctl->OnRelease(1, nan, nan, nan);
    EXPECT_FALSE(t.ctl->IsStroking());
    EXPECT_EQ(t.Labels(), std::vector<std::string>{"Brush"});
    // Unknown buttons register nothing.
    t.ctl->OnPress(3, 30, 30, 1.0);
    EXPECT_FALSE(t.Dispatcher().penDown);
    t.ctl->OnRelease(3, 30, 30, 1.0);
    EXPECT_FALSE(t.ctl->IsStroking());
}

// A second press without a release ends the running stroke first: 64 presses give 64 steps
// and never two strokes at once.
TEST(ControllerStroke, RepeatedPressesEndTheRunningStroke) {
    TControllerDoc t;
    for (int i = 0; i < 64; ++i) {
        t.ctl->OnPress(1, 10 + (i % 16) * 14, 20 + (i / 16) * 40, 1.0);
        EXPECT_TRUE(t.Dispatcher().penDown);
    }
    t.ctl->OnRelease(1, 10, 20, 1.0);
    EXPECT_FALSE(t.ctl->IsStroking());
    EXPECT_EQ(t.Labels().size(), 64u);
}

TEST(ControllerStroke, KeyDuringStrokeIsNoted) {
    TControllerDoc t;
    t.ctl->OnPress(1, 40, 40, 1.0);
    t.Press('Q');
    EXPECT_TRUE(t.ctl->keyDuringStroke);
    t.ctl->OnRelease(1, 40, 40, 1.0);
    EXPECT_FALSE(t.ctl->keyDuringStroke);
}

}  // namespace
}  // namespace controller_test
}  // namespace neet

namespace neet {
namespace controller_test {
namespace {

// With the canvas thread on, a key pressed while the pointer is down only records the key; the
// temporary mode follows at the release.
TEST(ControllerStrokeThread, KeysDuringAThreadStrokeWaitForTheRelease) {
    TControllerDoc t;
    t.Settings().canvasThread = true;
    t.ctl->OnPress(1, 40, 40, 1.0);
    EXPECT_EQ(t.Press(kSpace), 0);
    EXPECT_EQ(t.ctl->GetTempMode(), kTempNone);
    EXPECT_TRUE(t.ctl->GetKeys().IsExactly({kSpace}));
    t.ctl->OnRelease(1, 40, 40, 1.0);
    EXPECT_EQ(t.ctl->GetTempMode(), kTempHand);
    EXPECT_FALSE(t.ctl->keysDeferred.load());
    // Without the canvas thread the key acts at once.
    t.Settings().canvasThread = false;
    t.ctl->OnPress(1, 40, 40, 1.0);
    t.Release(kSpace);
    EXPECT_EQ(t.ctl->GetTempMode(), kTempNone);
    t.ctl->OnRelease(1, 40, 40, 1.0);
}

// A layer hidden or locked while the stroke runs: the release leaves no stroke running, and
// what the history holds still undoes to the layer as it was.
TEST(ControllerStroke, LayerHiddenOrLockedMidStrokeEndsCleanly) {
    for (bool lock : {false, true}) {
        TControllerDoc t;
        const std::vector<uint32_t> before = Pixels(t.Layer());
        t.ctl->OnPress(1, 40, 40, 1.0);
        t.ctl->OnDrag(1, 70, 50, 1.0);
        if (lock)
            t.Layer()->SetLocked(1);
        else
            t.Layer()->SetVisible(0);
        t.ctl->OnDrag(1, 90, 60, 1.0);
        t.ctl->OnRelease(1, 90, 60, 1.0);
        EXPECT_FALSE(t.ctl->IsStroking());
        EXPECT_FALSE(t.Dispatcher().penDown);
        if (!t.Labels().empty()) {
            EXPECT_EQ(t.Labels().size(), 1u);
            t.undo->Undo(t.doc.get(), t.view.get(), nullptr);
        }
        EXPECT_EQ(Pixels(t.Layer()), before);
    }
}

TEST(ControllerStroke, MiddleButtonAndViewToolsNeverPaint) {
    TControllerDoc t;
    t.Gesture(4, {{40, 40}, {60, 50}});
    t.Tools().SetEyedropper();
    t.Gesture(1, {{40, 40}, {60, 50}});
    t.Tools().SetHand();
    t.Gesture(1, {{40, 40}, {60, 50}});
    EXPECT_TRUE(t.Labels().empty());
    EXPECT_EQ(CountPainted(Pixels(t.Layer())), 0);
}

}  // namespace
}  // namespace controller_test
}  // namespace neet

namespace neet {
namespace controller_test {
namespace {

TEST(ControllerStroke, EventsPaintWhatTheEngineReplayOfTheAcceptedPointsPaints) {
    for (double pressure : {1.0, 0.55}) {
        SCOPED_TRACE(pressure);
        TControllerDoc t;
        t.Options().brush.SetSize(6.0, true);
        t.Gesture(1, kLine, pressure);
        const std::vector<TStrokePoint> accepted = t.ctl->GetBrushTool()->GetAccepted();
        ASSERT_GE(accepted.size(), kLine.size());
        EXPECT_DOUBLE_EQ(accepted.back().x, kLine.back().first);
        EXPECT_DOUBLE_EQ(accepted.back().y, kLine.back().second);
        const std::vector<uint32_t> painted = Pixels(t.Layer());
        EXPECT_EQ(painted, tool_test::Replay(accepted, t.ctl->GetBrushTool()->GetDrawColor(),
                                             t.Options().brush));
        EXPECT_GT(CountPainted(painted), 50);
    }
}

}  // namespace
}  // namespace controller_test
}  // namespace neet
