// The canvas: strokes from mouse and pen events end as one history step that undo takes back
// byte for byte; contacts take precedence and suppress the mouse as stated; two- and
// three-finger taps undo and redo; pinches commit zoom and rotation; bad input ends cleanly.
#include "canvas/input/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/system/ui_scale.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/dispatch.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "image/plain/pixel_access.h"
#include "tests/canvas/input/canvas_fixture.h"

namespace neet {
namespace canvas_test {

using Canvas = CanvasTest;

// Contact id -1 is the mouse in these tests. The layer is copied before the stroke, so the final
// comparison covers every pixel of the document and not only those along the path.
TEST_F(Canvas, AMouseStrokeRecordsOneStepThatUndoTakesBack) {
    const std::vector<uint32_t> before = LayerPixels();
    const int steps = HistoryCount();
    Stroke({{50, 50}, {80, 60}, {120, 90}, {160, 100}}, -1, kButtonLeft);
    EXPECT_FALSE(canvas->IsStrokeRunning());
    EXPECT_TRUE(HasInk());
    EXPECT_EQ(HistoryCount(), steps + 1);
    CMangaUndo& undo = *canvas->GetUndo();
    // The newest step is the last in this list, and it has to be the stroke just made.
    const std::vector<int> slots = undo.GetUndoableSlots();
    ASSERT_FALSE(slots.empty());
    EXPECT_EQ(undo.GetUndoItem(slots.back())->label, "Brush");
    canvas->Undo();
    EXPECT_EQ(LayerPixels(), before);
}

// Lies well inside the 400 x 300 document, so at zoom 1 every event falls on the canvas.
const std::vector<std::pair<double, double>> kLine = {{50, 50}, {80, 60}, {120, 90}, {160, 100}};

TEST_F(Canvas, APenStrokeWithPressureEqualsTheSameEventsGivenToTheController) {
    // The same events straight to the controller of a second canvas on an equal document.
    KeshelCanvas other(manager.get());
    // The second canvas shares the core, and with it the tool, brush and settings, but has a
    // document of its own. Any difference in the pixels must then come from the way the events
    // were passed on.
    ASSERT_TRUE(other.IsValid());
    ASSERT_TRUE(other.GetEngine()->Initialize(400, 300, kLayer32bpp));
    other.GetEngine()->checkerBG = false;
    ASSERT_TRUE(other.Resize(400, 300));
    other.GetView()->PlaceDocumentPoint(0, 0, 0, 0);
    const double pressures[] = {0.2, 0.5, 0.9, 0.4};
    CMangaCanvasController& c = *other.GetController();
    // The controller takes a button code where the canvas takes a contact id and a type. A pen
    // contact is button 1, so both routes describe the same press.
    c.OnPressPen(1, kLine[0].first, kLine[0].second, TPenInput(pressures[0]));
    for (size_t i = 1; i < kLine.size(); ++i) {
        // Both runs space their events 10 ms apart, so a brush that looks at time or speed sees
        // the same intervals in each.
        Advance(10);
        c.OnDragPen(1, kLine[i].first, kLine[i].second, TPenInput(pressures[i]));
    }
    Advance(10);
    c.OnRelease(1, kLine.back().first, kLine.back().second, pressures[3]);
    canvas->OnPress(kLine[0].first, kLine[0].second, Pen(pressures[0]), 5, kButtonPen);
    for (size_t i = 1; i < kLine.size(); ++i) {
        Advance(10);
        canvas->OnMove(kLine[i].first, kLine[i].second, Pen(pressures[i]), 5, kButtonPen);
    }
    Advance(10);
    canvas->OnRelease(kLine.back().first, kLine.back().second, Pen(pressures[3]), 5, kButtonPen);
    EXPECT_TRUE(HasInk());
    const CMangaLayer* o =
        other.GetEngine()->GetLayer(other.GetEngine()->GetLayers()->GetCurrent());
    // Both loops stop at the first difference, which gives one failure instead of up to 120,000.
    bool same = true;
    for (int y = 0; y < 300 && same; ++y)
        for (int x = 0; x < 400 && same; ++x)
            same = o->GetImage32().GetPixel(x, y) == Layer()->GetImage32().GetPixel(x, y);
    EXPECT_TRUE(same);
    EXPECT_EQ(canvas->GetToolContacts(), 0);
}

// No move comes between press and release, so the press and release alone have to produce the dab
// and its history step.
TEST_F(Canvas, AClickPaintsOneDabAndOneStep) {
    const int steps = HistoryCount();
    canvas->OnPress(100, 100, Pen(), -1, kButtonLeft);
    canvas->OnRelease(100, 100, Pen(), -1, kButtonLeft);
    EXPECT_TRUE(HasInk());
    EXPECT_EQ(HistoryCount(), steps + 1);
    // The corner is about 141 pixels from the click, so ink there would mean that more than a dab
    // was painted.
    EXPECT_EQ(Layer()->GetImage32().GetPixel(0, 0) >> 24, 0u);
}

TEST_F(Canvas, AStrokeOnAHiddenLayerPaintsNothingAndRecordsNothing) {
    Layer()->SetVisible(0);
    const int steps = HistoryCount();
    Stroke(kLine, -1, kButtonLeft);
    EXPECT_FALSE(canvas->IsStrokeRunning());
    EXPECT_FALSE(HasInk());
    EXPECT_EQ(HistoryCount(), steps);
}

TEST_F(Canvas, HidingOrLockingTheLayerDuringAStrokeEndsItCleanly) {
    // The first pass locks the layer, the second hides it. Each starts a stroke on a usable layer
    // and takes the layer away between two moves.
    for (int hide = 0; hide < 2; ++hide) {
        canvas->OnPress(50, 50, Pen(), -1, kButtonLeft);
        Advance(10);
        canvas->OnMove(90, 80, Pen(), -1, kButtonLeft);
        if (hide)
            Layer()->SetVisible(0);
        else
            Layer()->SetLocked(1);
        Advance(10);
        canvas->OnMove(120, 90, Pen(), -1, kButtonLeft);
        Advance(10);
        canvas->OnRelease(120, 90, Pen(), -1, kButtonLeft);
        EXPECT_FALSE(canvas->IsStrokeRunning()) << hide;
        EXPECT_EQ(canvas->GetContactCount(), 0);
        // Both flags are put back whichever was changed, so the undo below and the next pass work
        // on a usable layer.
        Layer()->SetVisible(1);
        Layer()->SetLocked(0);
        // What was painted before can be undone; nothing is left half-recorded.
        while (canvas->GetUndo()->CanUndo()) canvas->Undo();
        EXPECT_FALSE(HasInk()) << hide;
    }
}

TEST_F(Canvas, SwitchingTheToolDuringAStrokeEndsItCleanly) {
    canvas->OnPress(50, 50, Pen(), -1, kButtonLeft);
    Advance(10);
    canvas->OnMove(90, 80, Pen(), -1, kButtonLeft);
    // Written straight into the shared record with no call to the canvas, which can therefore
    // notice the change only at its next event.
    manager->GetToolState()->tool = kToolView;
    Advance(10);
    canvas->OnMove(120, 90, Pen(), -1, kButtonLeft);
    canvas->OnRelease(120, 90, Pen(), -1, kButtonLeft);
    EXPECT_FALSE(canvas->IsStrokeRunning());
    EXPECT_FALSE(canvas->IsToolBusy());
}

// now - lastRelease < 500 suppresses: 499 is ignored, 500 reaches the tool.
TEST_F(Canvas, MousePressesRightAfterATouchOrPenReleaseAreIgnored) {
    struct Case {
        int32_t type;
        int64_t after;
        bool paints;
    };
    const Case cases[] = {{kButtonTouch, 300, false}, {kButtonTouch, 499, false},
                          {kButtonTouch, 500, true},  {kButtonTouch, 600, true},
                          {kButtonPen, 499, false},   {kButtonPen, 500, true}};
    for (const Case& c : cases) {
        // Gives each case a new core, canvas and document and sets the clock back to 100000, so no
        // earlier release can affect the interval under test.
        SetUp();
        canvas->OnPress(10, 10, Pen(), 3, c.type);
        // This release starts the interval. It falls at 100000, so the mouse press comes at 100499
        // and is dropped, or at 100500 and paints.
        canvas->OnRelease(10, 10, Pen(), 3, c.type);
        while (canvas->GetUndo()->CanUndo()) canvas->Undo();
        Advance(c.after);
        // Counted after the undo loop has removed whatever the short contact painted, so a change
        // can only come from the mouse stroke.
        const int steps = HistoryCount();
        Stroke(kLine, -1, kButtonLeft);
        EXPECT_EQ(HistoryCount() != steps, c.paints) << c.type << " after " << c.after;
    }
}

TEST_F(Canvas, WhileAPenIsDownOtherPressesAreIgnored) {
    canvas->OnPress(50, 50, Pen(), 9, kButtonPen);
    // A refused press returns 0 and adds no contact, and the pen's stroke keeps running
    // undisturbed.
    EXPECT_EQ(canvas->OnPress(60, 60, Pen(), -1, kButtonLeft), 0);
    EXPECT_EQ(canvas->OnPress(70, 70, Pen(), 2, kButtonTouch), 0);
    EXPECT_EQ(canvas->GetContactCount(), 1);
    EXPECT_TRUE(canvas->IsStrokeRunning());
    canvas->OnRelease(50, 50, Pen(), 9, kButtonPen);
    EXPECT_FALSE(canvas->IsStrokeRunning());
}

TEST_F(Canvas, WhileATouchIsDownMouseAndPenPressesAreIgnored) {
    canvas->OnPress(50, 50, Pen(), 1, kButtonTouch);
    canvas->OnPress(60, 60, Pen(), -1, kButtonLeft);
    canvas->OnPress(60, 60, Pen(), 4, kButtonPen);
    // Two presses were refused but the counter stands at 1: it does not count every refused press.
    EXPECT_EQ(canvas->GetIgnoredMouse(), 1);
    EXPECT_EQ(canvas->GetContactCount(), 1);
    canvas->OnRelease(50, 50, Pen(), 1, kButtonTouch);
}

TEST_F(Canvas, SingleTouchPaintsOnlyWithTheSwitch) {
    manager->SetSingleTouchPaint(false);
    Stroke(kLine, 1, kButtonTouch);
    EXPECT_FALSE(HasInk());
    // With the switch off the touch is still followed as a contact but is never handed to the
    // tool, so nothing is left there to release.
    EXPECT_EQ(canvas->GetToolContacts(), 0);
    // Separates the two strokes, so that the second is not judged by its closeness to the first
    // release.
    Advance(1000);
    manager->SetSingleTouchPaint(true);
    Stroke(kLine, 1, kButtonTouch);
    EXPECT_TRUE(HasInk());
}

TEST_F(Canvas, ATouchDuringAStrokeCancelsItAndRestoresTheLayer) {
    const std::vector<uint32_t> before = LayerPixels();
    const int steps = HistoryCount();
    // The Qt tablet path feeds the pen as the left button.
    canvas->OnPress(50, 50, Pen(0.7), -1, kButtonLeft);
    Advance(10);
    canvas->OnMove(150, 120, Pen(0.7), -1, kButtonLeft);
    ASSERT_TRUE(canvas->IsStrokeRunning());
    // Makes sure that there is something to take back; on an empty layer the comparison below
    // would prove nothing.
    ASSERT_TRUE(HasInk());
    canvas->OnPress(200, 200, Pen(), 1, kButtonTouch);
    EXPECT_EQ(canvas->GetCancelledStrokes(), 1);
    EXPECT_FALSE(canvas->IsStrokeRunning());
    EXPECT_EQ(LayerPixels(), before);
    // A cancelled stroke is rolled back without becoming a history step, so there is nothing of it
    // to undo or redo.
    EXPECT_EQ(HistoryCount(), steps);
    Advance(10);
    // Both contacts are still physically down after the cancel. Their late releases must clear the
    // contact lists without finishing the stroke or recording it.
    canvas->OnRelease(200, 200, Pen(), 1, kButtonTouch);
    canvas->OnRelease(150, 120, Pen(), -1, kButtonLeft);
    EXPECT_EQ(LayerPixels(), before);
    EXPECT_EQ(HistoryCount(), steps);
    EXPECT_EQ(canvas->GetContactCount(), 0);
    EXPECT_EQ(canvas->GetToolContacts(), 0);
}

// The fingers land 40 pixels apart under ids from 10 up. The clock moves only between the last
// press and the first release, so every finger is held for exactly holdMs.
void Tap(KeshelCanvas& canvas, int fingers, int64_t holdMs) {
    for (int f = 0; f < fingers; ++f)
        canvas.OnPress(100 + 40 * f, 100, TPenInput(), 10 + f, kButtonTouch);
    CanvasTest::Advance(holdMs);
    for (int f = 0; f < fingers; ++f)
        canvas.OnRelease(100 + 40 * f, 100, TPenInput(), 10 + f, kButtonTouch);
}

TEST_F(Canvas, TwoFingerTapsUndoAndThreeFingerTapsRedo) {
    Stroke(kLine, -1, kButtonLeft);
    const std::vector<uint32_t> painted = LayerPixels();
    Advance(1000);
    // 199 ms is the longest hold that still counts as a tap.
    Tap(*canvas, 2, 199);
    EXPECT_FALSE(HasInk());
    Advance(1000);
    Tap(*canvas, 3, 150);
    EXPECT_EQ(LayerPixels(), painted);
    // 200 ms is no longer a tap.
    Advance(1000);
    Tap(*canvas, 2, 200);
    EXPECT_EQ(LayerPixels(), painted);
    Advance(1000);
    Tap(*canvas, 2, 250);
    EXPECT_EQ(LayerPixels(), painted);
    // Switched off: nothing.
    manager->GetSettings()->doubleTapUndo = false;
    Advance(1000);
    Tap(*canvas, 2, 50);
    EXPECT_EQ(LayerPixels(), painted);
}

// Two fingers from (100, 100) and (200, 100) to the given places, then lifted.
void Pinch(KeshelCanvas& canvas, double ax, double ay, double bx, double by) {
    // The fingers start 100 pixels apart on a level line, the distance and direction against which
    // scale and angle are measured.
    canvas.OnPress(100, 100, TPenInput(), 1, kButtonTouch);
    canvas.OnPress(200, 100, TPenInput(), 2, kButtonTouch);
    // Longer than the 200 ms limit for a tap, so lifting the fingers cannot be taken for an undo.
    CanvasTest::Advance(300);
    canvas.OnMove(ax, ay, TPenInput(), 1, kButtonTouch);
    canvas.OnMove(bx, by, TPenInput(), 2, kButtonTouch);
    // Finger 2 goes first, and the gesture ends with it; the finger that stays down is lifted
    // afterwards.
    canvas.OnRelease(bx, by, TPenInput(), 2, kButtonTouch);
    canvas.OnRelease(ax, ay, TPenInput(), 1, kButtonTouch);
}

TEST_F(Canvas, APinchCommitsItsZoomAtRelease) {
    CMangaViewParam& param = *canvas->GetView()->GetParam();
    const double zoom = param.GetZoom();
    canvas->OnPress(100, 100, Pen(), 1, kButtonTouch);
    canvas->OnPress(200, 100, Pen(), 2, kButtonTouch);
    Advance(300);
    canvas->OnMove(50, 100, Pen(), 1, kButtonTouch);
    canvas->OnMove(250, 100, Pen(), 2, kButtonTouch);
    // The fingers went from 100 pixels apart to 200, from x = 50 to x = 250, hence a scale of 2.
    EXPECT_DOUBLE_EQ(canvas->GetPinchScale(), 2.0);
    EXPECT_TRUE(canvas->IsGestureActive());
    // The view changes only when the gesture ends.
    EXPECT_DOUBLE_EQ(param.GetZoom(), zoom);
    // Lifting one of the two fingers is enough to end the gesture and commit the zoom. The pinch
    // scale then returns to 1, so the factor is not applied twice.
    canvas->OnRelease(250, 100, Pen(), 2, kButtonTouch);
    EXPECT_DOUBLE_EQ(param.GetZoom(), zoom * 2.0);
    EXPECT_FALSE(canvas->IsGestureActive());
    EXPECT_DOUBLE_EQ(canvas->GetPinchScale(), 1.0);
    canvas->OnRelease(50, 100, Pen(), 1, kButtonTouch);
    EXPECT_FALSE(HasInk());
}

TEST_F(Canvas, APinchRotationBelowThreeDegreesSnapsToZero) {
    manager->SetMultiTouchRotate(true);
    const double kPi = 3.14159265358979323846;
    for (double degrees : {2.5, 4.0, -2.5, -4.0}) {
        SetUp();
        // SetUp has replaced the core, and the switch set before the loop went with the old one.
        manager->SetMultiTouchRotate(true);
        // The finger moves on a circle of radius 100, so the distance stays the same and only the
        // angle is under test.
        const double a = degrees * kPi / 180.0;
        // Finger 2 turns about finger 1 (clockwise on screen is a negative angle here).
        Pinch(*canvas, 100, 100, 100 + 100 * std::cos(a), 100 + 100 * std::sin(a));
        const double angle = canvas->GetView()->GetParam()->GetAngle();
        if (std::fabs(degrees) < 3.0) {
            EXPECT_EQ(angle, 0.0) << degrees;
        } else {
            // The view's angle runs the other way and is kept from 0 up to a full turn: 4 degrees
            // is stored as 356, and -4 as 4.
            const double expected = std::fmod(-a + 2 * kPi, 2 * kPi);
            EXPECT_NEAR(angle, expected, 1e-9) << degrees;
        }
    }
}

TEST_F(Canvas, WithoutTheRotateSwitchAPinchDoesNotTurn) {
    manager->SetMultiTouchRotate(false);
    // Finger 2 goes from right of finger 1 to straight below it, a quarter turn at the same
    // distance and far above the 3 degree snap.
    Pinch(*canvas, 100, 100, 100, 200);
    EXPECT_EQ(canvas->GetView()->GetParam()->GetAngle(), 0.0);
}

TEST_F(Canvas, WheelStepsAccumulate) {
    CMangaViewParam& param = *canvas->GetView()->GetParam();
    const double zoom = param.GetZoom();
    // 120 units make one notch. Half a notch is only stored; the second half completes it, empties
    // the store and zooms out, as positive steps do.
    canvas->OnWheel(60, 100, 100);
    EXPECT_EQ(canvas->GetWheelAccumulator(), 60);
    EXPECT_DOUBLE_EQ(param.GetZoom(), zoom);
    canvas->OnWheel(60, 100, 100);
    EXPECT_EQ(canvas->GetWheelAccumulator(), 0);
    const double out = param.GetZoom();
    EXPECT_LT(out, zoom);
    canvas->OnWheel(60, 100, 100);
    // 60 - 120 leaves -60, less than a full notch in either direction, so the zoom stays put.
    // Another -60 makes -120 and zooms in.
    canvas->OnWheel(-120, 100, 100);
    EXPECT_EQ(canvas->GetWheelAccumulator(), -60);
    EXPECT_DOUBLE_EQ(param.GetZoom(), out);
    canvas->OnWheel(-60, 100, 100);
    EXPECT_EQ(canvas->GetWheelAccumulator(), 0);
    EXPECT_GT(param.GetZoom(), out);
    // Absurd deltas count as one notch.
    canvas->OnWheel(1 << 30, 100, 100);
    // The rest of the huge delta is dropped; kept, it would go on zooming with every later event.
    EXPECT_EQ(canvas->GetWheelAccumulator(), 0);
    // A pointer that is nowhere zooms nothing.
    const double before = param.GetZoom();
    // The delta is a full notch, so only the position that is not a number can be the reason for
    // the refusal, and the notch is not saved up for later either.
    EXPECT_EQ(canvas->OnWheel(-120, NAN, 100), 0);
    EXPECT_EQ(canvas->GetWheelAccumulator(), 0);
    EXPECT_EQ(param.GetZoom(), before);
}

TEST_F(Canvas, RepaintDrainsThePendingRectangles) {
    std::vector<TRect> rects;
    std::vector<const CImage32*> sources;
    const TRepaintFunc collect = [&](const TRect& r, const CImage32* source) {
        rects.push_back(r);
        sources.push_back(source);
    };
    // Takes away what building the view left pending, so that the next call starts from an empty
    // list and must return false.
    canvas->Repaint(collect);
    rects.clear();
    sources.clear();
    EXPECT_FALSE(canvas->Repaint(collect));
    EXPECT_TRUE(rects.empty());
    Stroke(kLine, -1, kButtonLeft);
    EXPECT_TRUE(canvas->Repaint(collect));
    ASSERT_FALSE(rects.empty());
    for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_NE(sources[i], nullptr);
        EXPECT_FALSE(rects[i].IsEmpty());
        // Within the view.
        EXPECT_GE(rects[i].x, 0);
        EXPECT_LE(rects[i].x + rects[i].w, 400);
    }
    // The call before has emptied the list, so the same rectangles are not delivered twice.
    EXPECT_FALSE(canvas->Repaint(collect));
}

// During a stroke with the brush-dirty switch on, a dirty grid of 512 x 512 pixels or more is
// one rectangle; below that it is repainted tile by tile.
TEST_F(Canvas, RepaintDuringAStrokeSplitsSmallGrids) {
    // The fixture's view of 400 x 300 could not hold a dirty grid of 512 x 512.
    ASSERT_TRUE(canvas->Resize(1200, 1200));
    const bool was = IsBrushDirtyView();
    SetBrushDirtyView(true);
    for (int side : {511, 512}) {
        // Draining works without a callback too; the rectangles are simply dropped.
        canvas->Repaint(nullptr);
        canvas->OnPress(50, 50, Pen(), -1, kButtonLeft);
        ASSERT_TRUE(canvas->IsStrokeRunning());
        // The press marked its own dab as dirty. With that drained, the rectangle added below is
        // the only one counted.
        canvas->Repaint(nullptr);
        const CImage32* screen = canvas->GetView()->GetScreenImage();
        // 511 x 512 is 261,632 pixels, just under the limit of 262,144. It still touches four
        // columns and four rows of 128-pixel tiles, which gives the 16 rectangles.
        canvas->GetView()->AddPending(screen, 0, 0, side, 512);
        std::vector<TRect> rects;
        canvas->Repaint([&](const TRect& r, const CImage32*) { rects.push_back(r); });
        if (side == 512) {
            ASSERT_EQ(rects.size(), 1u);
            EXPECT_EQ(rects[0].w, 512);
        } else {
            EXPECT_EQ(rects.size(), 16u) << side;  // the 4 x 4 tiles of 128
        }
        canvas->OnRelease(50, 50, Pen(), -1, kButtonLeft);
        Advance(1000);
    }
    // The switch is shared by the whole process, so the value found at the start is put back.
    SetBrushDirtyView(was);
}

TEST_F(Canvas, BadInputEndsWithNoStrokeLeftRunning) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Unknown ids and a release without a press.
    EXPECT_EQ(canvas->OnRelease(10, 10, Pen(), 42, kButtonTouch), 0);
    EXPECT_EQ(canvas->OnRelease(10, 10, Pen(), -1, kButtonLeft), 0);
    // A move for a contact that was never pressed must not create one; the count below is still 0.
    canvas->OnMove(10, 10, Pen(), 77, kButtonPen);
    // Unknown types and positions that are not numbers.
    EXPECT_EQ(canvas->OnPress(10, 10, Pen(), 3, 99), 0);
    EXPECT_EQ(canvas->OnPress(10, 10, Pen(), 3, -4), 0);
    EXPECT_EQ(canvas->OnPress(nan, 10, Pen(), -1, kButtonLeft), 0);
    EXPECT_EQ(canvas->OnPress(10, inf, Pen(), -1, kButtonLeft), 0);
    EXPECT_EQ(canvas->GetContactCount(), 0);
    // A stroke with absurd samples in it.
    canvas->OnPress(50, 50, Pen(nan), -1, kButtonLeft);
    // Bad positions and pressures in the middle of a stroke must not end it or leave the contact
    // behind.
    canvas->OnMove(nan, nan, Pen(), -1, kButtonLeft);
    canvas->OnMove(80, 80, Pen(inf), -1, kButtonLeft);
    canvas->OnMove(90, -inf, Pen(-inf), -1, kButtonLeft);
    // A repeated press of the same contact does not leave a second stroke behind.
    canvas->OnPress(95, 95, Pen(), -1, kButtonLeft);
    EXPECT_EQ(canvas->GetContactCount(), 1);
    // The release has no usable position or pressure, yet it has to close the stroke, or the
    // contact would stay down for good.
    canvas->OnRelease(nan, nan, Pen(nan), -1, kButtonLeft);
    EXPECT_FALSE(canvas->IsStrokeRunning());
    EXPECT_EQ(canvas->GetContactCount(), 0);
    EXPECT_EQ(canvas->GetToolContacts(), 0);
    // 64 contacts: those beyond the tracked count are dropped, every release is answered.
    for (int i = 0; i < 64; ++i) canvas->OnPress(5 * i, 100, Pen(), 100 + i, kButtonTouch);
    // The contacts tracked stop at the fixed limit, although 64 presses were sent.
    EXPECT_EQ(canvas->GetContactCount(), KeshelCanvas::kMaxContacts);
    EXPECT_TRUE(canvas->GetController()->GetDispatcher()->multiContact);
    // Releases come for the dropped contacts as well. They must be harmless, and after the last
    // one both the gesture and the multi-contact flag are cleared.
    for (int i = 0; i < 64; ++i) canvas->OnRelease(5 * i, 100, Pen(), 100 + i, kButtonTouch);
    EXPECT_EQ(canvas->GetContactCount(), 0);
    EXPECT_FALSE(canvas->IsGestureActive());
    EXPECT_FALSE(canvas->GetController()->GetDispatcher()->multiContact);
    // A view of zero size is refused and the old one kept.
    EXPECT_FALSE(canvas->Resize(0, 0));
    EXPECT_FALSE(canvas->Resize(-5, 100));
    EXPECT_EQ(canvas->GetView()->GetWidth(), 400);
    EXPECT_FALSE(canvas->IsStrokeRunning());
}

TEST_F(Canvas, PenTransitions) {
    // The answer depends on the previous pressure as well as the new one. 0 means that the pen has
    // just touched, 2 that it has just lifted, and 1 that nothing changed, whether it is down (0.5
    // to 0.6) or up (0.0 to -1.0). A negative pressure counts as none.
    TPenTransition t;
    const struct {
        double pressure;
        int32_t transition;
    } steps[] = {{0.0, 1}, {0.5, 0}, {0.6, 1}, {0.0, 2}, {-1.0, 1}, {1.0, 0}};
    for (const auto& s : steps) {
        t.Update(s.pressure);
        EXPECT_EQ(t.Get(), s.transition) << s.pressure;
    }
}

TEST_F(Canvas, ButtonCodes) {
    const struct {
        int32_t type;
        bool singleTouch;
        int button;
    } cases[] = {{kButtonTouch, false, 0},        {kButtonTouch, true, 1}, {kButtonPen, false, 1},
                 {kButtonPenSecondary, false, 2}, {kButtonLeft, false, 1}, {kButtonMiddle, true, 4},
                 {kButtonRight, false, 2}};
    for (const auto& c : cases) {
        manager->SetSingleTouchPaint(c.singleTouch);
        // The view tool keeps these presses from painting, since only the translation of type to
        // button matters here.
        manager->GetToolState()->tool = kToolView;
        canvas->OnPress(10, 10, Pen(), 5, c.type);
        EXPECT_EQ(canvas->GetButton(5), c.button) << c.type;
        // Drops the contact without a release, so the next case can use id 5 again.
        canvas->ResetContacts();
        Advance(1000);
    }
    manager->SetSingleTouchPaint(true);
    // No contact has this id; with single touch painting on the answer is still 1.
    EXPECT_EQ(canvas->GetButton(1234), 1);
}

TEST_F(Canvas, ReducedCopies) {
    Stroke(kLine, -1, kButtonLeft);
    // The whole 400 x 300 document is fitted into the box with its proportions kept: a quarter of
    // the width gives 100, a quarter of the height 75.
    const CImage32& image = canvas->RenderReducedForBench(100, 100, false);
    EXPECT_EQ(image.width, 100);
    EXPECT_EQ(image.height, 75);
    // Nothing fits: the old picture is kept.
    const CImage32& again = canvas->RenderReducedForBench(1, 1, false);
    EXPECT_EQ(again.width, 100);
}

TEST_F(Canvas, InitDocumentRefusesAbsurdSizes) {
    Stroke(kLine, -1, kButtonLeft);
    // Every refused size must leave the old document as it was, so its width and ink are checked
    // after the three attempts.
    EXPECT_FALSE(canvas->InitDocument(0, 100, kLayer32bpp, 350));
    EXPECT_FALSE(canvas->InitDocument(-3, -3, kLayer32bpp, 350));
    EXPECT_FALSE(canvas->InitDocument(kDocumentMaxSide + 1, 10, kLayer32bpp, 350));
    EXPECT_EQ(canvas->GetEngine()->GetWidth(), 400);
    EXPECT_TRUE(HasInk());
    // An accepted size replaces the document, and the painted stroke goes with it.
    ASSERT_TRUE(canvas->InitDocument(120, 80, kLayer32bpp, 600));
    EXPECT_EQ(canvas->GetEngine()->GetWidth(), 120);
    EXPECT_EQ(canvas->GetEngine()->GetDpi(), 600);
    EXPECT_FALSE(HasInk());
}

TEST_F(Canvas, CanUndoAndRedo) {
    EXPECT_FALSE(canvas->CanUndo());
    EXPECT_FALSE(canvas->CanRedo());
    Stroke(kLine, -1, kButtonLeft);
    EXPECT_TRUE(canvas->CanUndo());
    canvas->Undo();
    EXPECT_TRUE(canvas->CanRedo());
    // Redoing the only undone step leaves nothing more to redo.
    canvas->Redo();
    EXPECT_FALSE(canvas->CanRedo());
}

TEST_F(Canvas, TwoCanvasesShareOneDocumentSlot) {
    // Given a session that the core already holds, the canvas joins it and raises its count
    // instead of attaching a new one.
    KeshelCanvas second(manager.get(), canvas->GetSession());
    ASSERT_TRUE(second.IsValid());
    EXPECT_EQ(second.GetEngine(), canvas->GetEngine());
    EXPECT_EQ(manager->GetSlotRefCount(canvas->GetSession()), 2);
    EXPECT_GT(second.GetSerial(), canvas->GetSerial());
    // The address belongs to a canvas, not to a session. The core has to reject it by comparing
    // addresses with its slots, because reading through it as a session would be undefined.
    KeshelCanvas stray(manager.get(), reinterpret_cast<CMangaSession*>(&second));
    EXPECT_FALSE(stray.IsValid());
    // A canvas without a session still accepts calls and answers 0.
    EXPECT_EQ(stray.OnPress(1, 1, Pen(), -1, kButtonLeft), 0);
}

// The view's screen pixels along the document's top edge, where a whole-canvas selection's ants
// run.
std::vector<uint32_t> TopEdge(KeshelCanvas& canvas) {
    std::vector<uint32_t> row;
    const CImage32* screen = canvas.GetView()->GetScreenImage();
    // 64 pixels are enough to show the pattern of the ants and its shift from one phase to the
    // next.
    for (int x = 0; x < 64; ++x) row.push_back(GetPixel(*screen, x, 0));
    return row;
}

TEST_F(Canvas, SelectionAntsMarchUnlessTheyWouldSlowAStrokeOrGesture) {
    manager->GetSettings()->rulerShown = false;
    manager->GetSettings()->selectHighlight = 1;
    EXPECT_FALSE(canvas->AnimateSelection(1)) << "nothing selected";
    // Taken while nothing is selected, as the picture without ants to compare with.
    const std::vector<uint32_t> plain = TopEdge(*canvas);
    canvas->GetController()->Frame().SelectAll();
    ASSERT_TRUE(canvas->AnimateSelection(1));
    const std::vector<uint32_t> first = TopEdge(*canvas);
    EXPECT_NE(first, plain);
    // Advances the phase; the draw that follows shows the ants in their new place.
    ASSERT_TRUE(canvas->StepSelectionAnimation());
    ASSERT_TRUE(canvas->AnimateSelection(2));
    EXPECT_NE(TopEdge(*canvas), first) << "the next phase moves the ants";

    // A brush stroke running, two fingers down: no ants.
    canvas->OnPress(50, 50, Pen(), -1, kButtonLeft);
    ASSERT_TRUE(canvas->IsStrokeRunning());
    EXPECT_FALSE(canvas->AnimateSelection(3));
    canvas->OnRelease(60, 60, Pen(), -1, kButtonLeft);
    // The ants come back as soon as the stroke is over, without the selection being made again.
    EXPECT_TRUE(canvas->AnimateSelection(3));
    // Keeps the touches that follow apart in time from the mouse stroke.
    Advance(1000);
    canvas->OnPress(50, 50, Pen(), 1, kButtonTouch);
    canvas->OnPress(90, 50, Pen(), 2, kButtonTouch);
    EXPECT_FALSE(canvas->AnimateSelection(4));
    canvas->OnRelease(50, 50, Pen(), 1, kButtonTouch);
    canvas->OnRelease(90, 50, Pen(), 2, kButtonTouch);

    // A selection tool keeps its ants while it is held.
    manager->GetToolState()->tool = kToolSelect;
    Advance(1000);
    canvas->OnPress(50, 50, Pen(), -1, kButtonLeft);
    // The tool is busy although no brush stroke is running, and it is the brush stroke that stops
    // the ants.
    EXPECT_TRUE(canvas->IsToolBusy());
    EXPECT_TRUE(canvas->AnimateSelection(5));
    canvas->OnRelease(50, 50, Pen(), -1, kButtonLeft);
    manager->GetToolState()->tool = kToolBrush;
}

}  // namespace canvas_test
}  // namespace neet
