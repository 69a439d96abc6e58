// The picker and trackbar widgets driven offscreen with QTest presses, drags and wheel turns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "canvas/core/manager.h"
#include "engine/document/document.h"
#include "engine/document/tool_options.h"
#include "engine/layer/layer.h"
#include "image/plain/pixel_access.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/widgets/widget_color_picker.h"
#include "ui/widgets/widget_trackbar.h"

namespace widget_picker_test {

// Delivers a drag step straight to the widget's handler, which has finished when the call returns.
// Because no hit test is involved, p may lie outside the widget, as the clamping checks need.
void moveTo(QWidget* w, QPoint p) {
    // A move changes no button, so the button argument is NoButton, while the held-buttons
    // argument carries the left button that makes it a drag.
    QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// The angle is in eighths of a degree, so 120 in y is one notch of an ordinary wheel. The pixel
// delta stays null, leaving the angle as the only input.
void wheel(QWidget* w, QPoint angle) {
    QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// A ring picker of 200 x 150: n = 150, ring 18 wide, plane 79 x 79 at (36, 36).
class PickerWidget : public ::testing::Test {
protected:
    void SetUp() override {
        options.SetForeColor(0u);  // the transparent colour is on
        picker = std::make_unique<WidgetColorPicker>(nullptr, &options);
        picker->resize(200, 150);
        picker->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get(), 60000));
        // The tests below use literal coordinates derived from this rectangle: the plane covers 36
        // to 114 both ways and the ring's centre is (75, 75). A failure here keeps the test body
        // from running.
        ASSERT_EQ(picker->model().planeRect(), neet::TRect(36, 36, 79, 79));
    }
    // The plane pixel at (x, y) as the rendering rule gives it for the hue.
    static uint32_t planePixel(uint32_t hue, int x, int y) {
        // Renders a fresh plane instead of reading the widget's, so a wrong hue inside the picker
        // shows up as a mismatch. The hue is passed as its fully saturated ARGB colour.
        neet::CImage32 plane(79, 79);
        ColorPicker::renderPlane(hue, plane);
        return neet::GetPixel(plane, x, y);
    }
    // The colour the widget shows at the centre of the plane marker.
    uint32_t shownAtMarker() {
        // Reads what was really painted. The marker position is relative to the plane, so the
        // plane's origin is added; image pixels match widget coordinates only at a device pixel
        // ratio of 1.
        const QImage shot = picker->grab().toImage();
        const neet::TRect& r = picker->model().planeRect();
        return shot.pixel(r.x + picker->model().svX(), r.y + picker->model().svY());
    }

    uint32_t markerPixel() const {
        // Takes the colour from the model's own plane, so comparing it with shownAtMarker() tests
        // the painting and not the choice of hue.
        return neet::GetPixel(picker->model().plane(), picker->model().svX(),
                              picker->model().svY());
    }

    // Declared before the picker, which is given its address: members are destroyed in reverse
    // order, so the options outlive it.
    neet::CToolOptions options;
    std::unique_ptr<WidgetColorPicker> picker;
};

TEST_F(PickerWidget, PressAndDragPickTheExactPlanePixel) {
    QSignalSpy picked(picker.get(), &WidgetColorPicker::colorPicked);
    QSignalSpy released(picker.get(), &WidgetColorPicker::colorReleased);
    // Widget point (56, 66) is plane pixel (20, 30). The press alone must pick, before any move,
    // and replace the transparent colour from SetUp.
    QTest::mousePress(picker.get(), Qt::LeftButton, Qt::NoModifier, QPoint(36 + 20, 36 + 30));
    EXPECT_FALSE(options.IsTransparent());
    EXPECT_EQ(options.GetForeColor(), planePixel(0xFFFF0000u, 20, 30));
    EXPECT_EQ(picked.count(), 1);
    const struct {
        QPoint at;
        // The expected x and y are plane coordinates, with 78 the last index of 79. The final drag
        // goes to the widget's corner, outside the plane, and is clamped to (0, 0) because the
        // press already tied the drag to the plane.
        int x, y;
    } drags[] = {{{36 + 78, 36}, 78, 0}, {{36 + 40, 36 + 78}, 40, 78}, {{0, 0}, 0, 0}};
    for (const auto& d : drags) {
        moveTo(picker.get(), d.at);
        EXPECT_EQ(picker->model().svX(), d.x);
        EXPECT_EQ(picker->model().svY(), d.y);
        EXPECT_EQ(options.GetForeColor(), planePixel(0xFFFF0000u, d.x, d.y));
    }
    moveTo(picker.get(), QPoint(36 + 50, 36 + 10));
    QTest::mouseRelease(picker.get(), Qt::LeftButton, Qt::NoModifier, QPoint(36 + 50, 36 + 10));
    EXPECT_EQ(options.GetForeColor(), planePixel(0xFFFF0000u, 50, 10));
    EXPECT_EQ(shownAtMarker(), options.GetForeColor());
    // One press, three drags in the loop and the last move make five picks; the release adds none.
    EXPECT_EQ(picked.count(), 5);
    EXPECT_EQ(released.count(), 1);
}

TEST_F(PickerWidget, HueRingPressRepicksUnderTheMarker) {
    // Parks the marker at plane pixel (70, 5) first, so the ring press can be seen to change the
    // hue while leaving the marker in place.
    QTest::mousePress(picker.get(), Qt::LeftButton, Qt::NoModifier, QPoint(36 + 70, 36 + 5));
    QTest::mouseRelease(picker.get(), Qt::LeftButton, Qt::NoModifier, QPoint(36 + 70, 36 + 5));
    // Straight left of the centre, inside the band: hue 180, cyan.
    QTest::mousePress(picker.get(), Qt::LeftButton, Qt::NoModifier, QPoint(75 - 70, 75));
    // Checked before the release, while the hue drag is still in progress.
    EXPECT_TRUE(picker->model().isDraggingHue());
    EXPECT_EQ(options.GetForeColor(), planePixel(0xFF00FFFFu, 70, 5));
    QTest::mouseRelease(picker.get(), Qt::LeftButton, Qt::NoModifier, QPoint(75 - 70, 75));
}

TEST_F(PickerWidget, PressesOffThePlaneAndRingChangeNothing) {
    QSignalSpy picked(picker.get(), &WidgetColorPicker::colorPicked);
    QSignalSpy released(picker.get(), &WidgetColorPicker::colorReleased);
    // The first point is about 103 from the centre, outside the ring's radius of 75; the second is
    // right of the 150-pixel square; the third is in the gap one row above the plane. Its move to
    // (76, 36) does enter the plane, yet picks nothing, since the press decides whether a drag
    // exists.
    for (QPoint p : {QPoint(2, 2), QPoint(180, 75), QPoint(75, 75 - 40)}) {
        QTest::mousePress(picker.get(), Qt::LeftButton, Qt::NoModifier, p);
        moveTo(picker.get(), p + QPoint(1, 1));
        QTest::mouseRelease(picker.get(), Qt::LeftButton, Qt::NoModifier, p);
    }
    EXPECT_TRUE(options.IsTransparent());
    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(released.count(), 0);
}

TEST_F(PickerWidget, SyncShowsTheForegroundAndResizesKeepIt) {
    options.SetForeColor(0xFF00FF00u);
    // The options were changed directly, so the picker is told to read them again.
    picker->syncFromForeground();
    EXPECT_EQ(picker->model().color(), 0xFF00FF00u);
    EXPECT_EQ(shownAtMarker(), markerPixel());
    options.SetForeColor(0xFF0000FFu);
    // No sync call follows the new foreground: the resize itself has to bring in blue. The ring
    // side is then the smaller dimension, min(260, 220) = 220.
    picker->resize(260, 220);
    QApplication::processEvents();
    EXPECT_EQ(picker->model().ringSide(), 220);
    EXPECT_EQ(picker->model().color(), 0xFF0000FFu);
    picker->setMode(ColorPicker::kBar);
    EXPECT_EQ(picker->model().mode(), ColorPicker::kBar);
    // In bar mode the plane starts at the origin, takes the full height and leaves 24 columns for
    // the strip: 260 - 24 = 236.
    EXPECT_EQ(picker->model().planeRect(), neet::TRect(0, 0, 236, 220));
    EXPECT_EQ(picker->model().color(), 0xFF0000FFu);
    EXPECT_EQ(shownAtMarker(), markerPixel());
}

TEST(PickerWidgetSize, HintsAndPolicies) {
    neet::CToolOptions options;
    WidgetColorPicker picker(nullptr, &options);
    EXPECT_EQ(picker.model().mode(), ColorPicker::kRing);
    // Ignored lets a layout give the picker any height whatever its size hint says.
    EXPECT_EQ(picker.sizePolicy().verticalPolicy(), QSizePolicy::Ignored);
    WidgetColorBG bg(nullptr);
    EXPECT_EQ(bg.model().mode(), ColorPicker::kBar);
    EXPECT_EQ(bg.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

int bgCalls = 0;
void countBg() {
    ++bgCalls;
}

// Without a document the background picker still picks and reports its release.
TEST(PickerWidgetBG, PicksAndCallsBackWithoutACanvas) {
    WidgetColorBG bg(nullptr);
    bg.setCallback(countBg);
    bg.resize(200, 170);
    bg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bg, 60000));
    // Reset after the window is exposed, so that only calls caused by the clicks are counted.
    bgCalls = 0;
    QTest::mousePress(&bg, Qt::LeftButton, Qt::NoModifier, QPoint(190, 0));  // strip: red
    QTest::mouseRelease(&bg, Qt::LeftButton, Qt::NoModifier, QPoint(190, 0));
    // At width 200 the plane is 200 - 24 = 176 wide, so x = 175 is its last column.
    QTest::mousePress(&bg, Qt::LeftButton, Qt::NoModifier, QPoint(175, 0));
    EXPECT_EQ(bg.model().color(), 0xFFFF0000u);  // top-right of a red plane
    QTest::mouseRelease(&bg, Qt::LeftButton, Qt::NoModifier, QPoint(175, 0));
    // Two press and release pairs give two calls, one for each pair.
    EXPECT_EQ(bgCalls, 2);
}

// --- Trackbars ----------------------------------------------------------------------------------

int presses = 0, moves = 0, releases = 0, ups = 0, downs = 0;
void onPress() {
    ++presses;
}
void onMove() {
    ++moves;
}
void onRelease() {
    ++releases;
}
void onUp() {
    ++ups;
}
void onDown() {
    ++downs;
}
// The counters are shared by the trackbar tests, so a test that checks them resets them once its
// window is up.
void resetCounts() {
    presses = moves = releases = ups = downs = 0;
}

// Pressing the black knob already centres the middle one (127.5); dragged past it, black stops one
// below it and the middle knob then moves to the mean of black and white.
TEST(LevelTrackbarWidget, MiddleKnobFollowsTheOuterOnes) {
    WidgetLevelTrackbar bar(3);
    bar.setPressCallback(onPress);
    bar.setMoveCallback(onMove);
    bar.setReleaseCallback(onRelease);
    bar.resize(bar.sizeHint());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, 60000));
    ASSERT_EQ(bar.model().knobCount(), 3);
    resetCounts();
    // The event claims a held left button, but without a press on the bar it must not count as a
    // drag.
    moveTo(&bar, QPoint(100, 5));  // no drag yet: no callback
    EXPECT_EQ(moves, 0);
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(0, 5));
    EXPECT_EQ(bar.model().activeKnob(), 0);
    EXPECT_EQ(bar.model().knobAt(1), 127.5);
    moveTo(&bar, QPoint(180, 5));
    // A pixel is worth 255 / 200 = 1.275, so x = 180 asks for 229.5. Black is held at 127.5 - 1 =
    // 126.5, and the middle becomes (126.5 + 255) / 2 = 190.75.
    EXPECT_EQ(bar.model().knobAt(0), 126.5);
    EXPECT_EQ(bar.model().knobAt(1), 190.75);
    EXPECT_EQ(bar.model().knobAt(2), 255);
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(180, 5));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(releases, 1);
    // Dragging the middle knob itself leaves it where it is dragged.
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(150, 5));
    // x = 150 maps to 191.25, closest to the middle knob at 190.75.
    EXPECT_EQ(bar.model().activeKnob(), 1);
    moveTo(&bar, QPoint(160, 5));
    EXPECT_EQ(bar.model().knobAt(1), 204);
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(160, 5));
}

TEST(LevelTrackbarWidget, TwoKnobs) {
    WidgetLevelTrackbar bar(2);
    ASSERT_EQ(bar.model().knobCount(), 2);
    EXPECT_EQ(bar.model().knobAt(0), 0);
    EXPECT_EQ(bar.model().knobAt(1), 255);
    bar.resize(bar.sizeHint());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, 60000));
    // x = 199 maps to about 253.7, which grabs the white knob; the drag to 400 is then clamped to
    // 255.
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(199, 5));
    moveTo(&bar, QPoint(400, 5));
    EXPECT_EQ(bar.model().knobAt(1), 255);
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(400, 5));
}

TEST(SimpleTrackbarWidget, DragSetsTheKnobAndTheWheelReportsOncePerEvent) {
    WidgetTrackbarSimple bar;
    bar.setPressCallback(onPress);
    bar.setMoveCallback(onMove);
    bar.setReleaseCallback(onRelease);
    bar.setWheelUpCallback(onUp);
    bar.setWheelDownCallback(onDown);
    // A width of 255 makes one pixel one unit, so x = 100 reads as 100.
    bar.resize(255, 16);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, 60000));
    resetCounts();
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(100, 8));
    EXPECT_EQ(bar.model().knobAt(0), 100);
    moveTo(&bar, QPoint(300, 8));
    EXPECT_EQ(bar.model().knobAt(0), 255);
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(300, 8));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(releases, 1);
    // The expected counts are running totals. Each event with a vertical angle reports once
    // whatever its size: 960 is eight notches but raises ups only from 1 to 2, and an angle of 1
    // still counts. Zero and purely horizontal turns report nothing.
    const struct {
        QPoint angle;
        int ups, downs;
    } turns[] = {{{0, 120}, 1, 0},  {{0, 960}, 2, 0}, {{0, 1}, 3, 0},
                 {{0, -360}, 3, 1}, {{0, 0}, 3, 1},   {{120, 0}, 3, 1}};
    for (const auto& t : turns) {
        wheel(&bar, t.angle);
        EXPECT_EQ(ups, t.ups) << t.angle.y();
        EXPECT_EQ(downs, t.downs) << t.angle.y();
    }
    EXPECT_EQ(bar.model().knobAt(0), 255);  // the wheel leaves the value to the owner
}

TEST(SimpleTrackbarWidget, WheelWithoutCallbacksIsHarmless) {
    WidgetTrackbarSimple bar;
    wheel(&bar, QPoint(0, 120));
    wheel(&bar, QPoint(0, -120));
    EXPECT_EQ(bar.model().knobAt(0), 255);
}

TEST(ScaleTrackbarWidget, ResizeKeepsTheValue) {
    WidgetTrackbarSimple2 bar;
    // The scale points pair a fraction of the track with a value, so half way along gives 1 + 0.5
    // * 100 = 51.
    bar.model().addScalePoint(0, 1);
    bar.model().addScalePoint(1, 101);
    bar.model().setMinValue(1);
    bar.resize(100, 16);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, 60000));
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, 8));
    EXPECT_EQ(bar.model().value(), 51);
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, 8));
    bar.resize(200, 16);
    QApplication::processEvents();
    EXPECT_EQ(bar.model().value(), 51);
    // The value is kept and the position recomputed: (51 - 1) / 100 * 200 = 100.
    EXPECT_EQ(bar.model().position(), 100);
}

TEST(StepTrackbarWidget, CellsAndZeroWidthCells) {
    WidgetTrackbarStep bar;
    bar.setMoveCallback(onMove);
    bar.model().setRange(1, 10, 1);
    bar.resize(100, 16);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, 60000));
    resetCounts();
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(35, 8));
    // Ten values over 100 pixels make cells 10 wide; x = 35 falls in cell 3, counted from 0, which
    // holds 1 + 3 = 4.
    EXPECT_EQ(bar.model().value(), 4);
    moveTo(&bar, QPoint(99, 8));
    EXPECT_EQ(bar.model().value(), 10);
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(99, 8));
    EXPECT_EQ(moves, 1);
    // 501 values on 100 pixels leave less than a pixel per cell, zero in whole pixels. Press and
    // drag must then keep the 7 set here, and painting must still work.
    bar.model().setRange(0, 500, 7);
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(60, 8));
    moveTo(&bar, QPoint(80, 8));
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(80, 8));
    EXPECT_EQ(bar.model().value(), 7);
    EXPECT_EQ(bar.grab().toImage().pixel(50, 8), 0xFF808080u);
}

}  // namespace widget_picker_test

namespace widget_picker_test {

WidgetCanvas* sourceCanvas = nullptr;
// The layer picker is handed this function instead of a canvas, so the test can choose what it
// returns through sourceCanvas.
WidgetCanvas* currentCanvas() {
    return sourceCanvas;
}

// The dialogs' pickers write into the document they edit: the background colour with all four
// bytes, and the current layer's colour.
TEST(PickerWidgetDocument, BackgroundAndLayerColoursReachTheDocument) {
    // Declared before the canvas that receives its address, so it is destroyed after it.
    neet::CMangaManager manager;
    WidgetCanvas canvas(nullptr, nullptr, &manager);
    ASSERT_TRUE(canvas.isValid());
    ASSERT_TRUE(canvas.engine()->Initialize(64, 48, neet::kLayer8bpp));
    ASSERT_NE(canvas.engine()->layers.GetCurrentItem(), nullptr);

    WidgetColorBG bg(&canvas);
    bg.resize(200, 170);
    bg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bg, 60000));
    // Picks a hue below the strip's red top; the next click then picks from the plane drawn for
    // that hue.
    QTest::mousePress(&bg, Qt::LeftButton, Qt::NoModifier, QPoint(190, 40));
    QTest::mouseRelease(&bg, Qt::LeftButton, Qt::NoModifier, QPoint(190, 40));
    QTest::mousePress(&bg, Qt::LeftButton, Qt::NoModifier, QPoint(120, 30));
    QTest::mouseRelease(&bg, Qt::LeftButton, Qt::NoModifier, QPoint(120, 30));
    // The plane begins at (0, 0) in bar mode, so the click position indexes it directly.
    EXPECT_EQ(canvas.engine()->bgColor, neet::GetPixel(bg.model().plane(), 120, 30));
    // Setting the model's value is followed by an explicit apply; the alpha of 0x40 must arrive
    // unchanged.
    bg.model().setValue(0x40102030u);
    bg.applyToDocument();
    EXPECT_EQ(canvas.engine()->bgColor, 0x40102030u);

    WidgetColorLayer layer;
    layer.resize(128, 100);
    layer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&layer, 60000));
    neet::CMangaLayer* current = canvas.engine()->layers.GetCurrentItem();
    const uint32_t before = current->GetColor();
    QTest::mousePress(&layer, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    QTest::mouseRelease(&layer, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    EXPECT_EQ(current->GetColor(), before);  // no canvas source yet
    sourceCanvas = &canvas;
    layer.setCanvasSource(currentCanvas);
    QTest::mousePress(&layer, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    // Read before the release: the press alone already writes the layer's colour.
    EXPECT_EQ(current->GetColor(), neet::GetPixel(layer.model().plane(), 50, 20));
    QTest::mouseRelease(&layer, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    // The opposite direction: a colour changed on the layer reaches the picker through the sync
    // call.
    current->SetColor(0xFF00FF00u);
    layer.syncFromLayer();
    EXPECT_EQ(layer.model().color(), 0xFF00FF00u);
    // The canvas is local to this test, so the global pointer must not outlive it.
    sourceCanvas = nullptr;
}

}  // namespace widget_picker_test
