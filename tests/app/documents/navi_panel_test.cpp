// The navigator dock through the real main window: its state with no document, picture drags
// and the wheel, the zoom and rotation bars, the tool bar, the bars showing on enter and leave,
// nothing while the canvas thread holds strokes, no history and no document change, and the
// picture redrawn after the layer rested and when another window becomes active.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>
#include <QTimerEvent>
#include <QWheelEvent>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/window/main_window_docks.h"
#include "base/system/clock.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/view/navigator.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/render/tile_cache.h"
#include "image/plain/image.h"
#include "tests/app/documents/documents_support.h"
#include "text/messages/menu_text.h"
#include "ui/panels/navi/widget_navi.h"

namespace documents_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Time in milliseconds that FakeNow hands out. It outlives a single test, so a test that installs
// the fake clock sets its own start value first, and time then moves only when the test adds to
// it.
int64_t gNow = 0;
int64_t FakeNow() {
    return gNow;
}

// Runs the navigator dock inside a real main window. The tests send mouse, wheel and timer events
// straight to the panel's widgets, or call the bars' onSlider, then compare the widgets with the
// view parameters of the canvas. Because sendEvent delivers at once, a result can be checked on
// the next line. Settings and the time source are shared beyond one test, so SetUp and TearDown
// both put them back to known values.
class NaviPanelTest : public DocumentWindowTest {
protected:
    // The base SetUp comes first because the dock and the panel are reached through its window.
    // The rotation bar starts as not kept, and Settle lets the newly shown dock take its size
    // before a test reads the picture's width and height.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        window->dock(kDockNavi)->show();
        Navi()->syncRotationBar(false);
        Settings().zoomDir = 0;
        Settings().wheelReverse = false;
        Settle();
    }
    // The resets stand here and not at the end of the tests because a failed ASSERT leaves the
    // test body early, while TearDown still runs. A fake clock or a canvasThread setting left on
    // would otherwise reach the next test.
    void TearDown() override {
        neet::SetTimeSource(nullptr);
        Settings().zoomDir = 0;
        Settings().wheelReverse = false;
        Settings().canvasThread = false;
        DocumentWindowTest::TearDown();
    }

    // Gives the manager's own settings object, not a copy, so an assignment in a test changes what
    // the application reads next.
    static neet::CMangaSettings& Settings() {
        return *neet::CMangaManager::Instance().GetSettings();
    }
    WidgetNavi* Navi() { return window->naviPanel(); }
    WidgetNaviMain* Picture() { return Navi()->picture(); }
    QSlider* ZoomSlider() { return Navi()->zoomBar()->slider(); }
    QSlider* RotSlider() { return Navi()->rotationBar()->slider(); }
    QAction* Action(int index) { return Navi()->panel()->action(index); }

    // A document of w x h whose navigator picture fits the panel.
    WidgetCanvas* Open(int w, int h) {
        // The result may be null, so the tests check it with ASSERT_NE before they use it.
        WidgetCanvas* canvas = NewDocument(w, h, 72, false);
        Settle();
        return canvas;
    }
    // The document point under a picture pixel, from the picture's place and size.
    void DocumentPointAt(WidgetCanvas* canvas, QPoint at, double& x, double& y) {
        // Takes the picture's offset away, then scales by document size over picture size. With a
        // document 400 wide, a picture 200 wide and an offset of 10, pixel 60 gives (60 - 10) *
        // 400 / 200 = 100. The cast to double keeps the fraction. The canvas must already have a
        // navigator picture with a width and height above zero.
        const neet::CImage32& navi = *canvas->engine()->naviImage;
        int ox = 0, oy = 0;
        Picture()->navigator().PictureOffset(canvas->view(), ox, oy);
        x = (at.x() - ox) * double(canvas->engine()->GetWidth()) / navi.width;
        y = (at.y() - oy) * double(canvas->engine()->GetHeight()) / navi.height;
    }
    static void Centre(WidgetCanvas* canvas, double& x, double& y) {
        canvas->view()->GetCenterInDocument(x, y);
    }
    static double Zoom(WidgetCanvas* canvas) { return canvas->view()->GetParam()->GetZoom(); }
    // A button event straight to the picture at an exact position, the button held on moves.
    void SendPicture(QEvent::Type type, QPoint at, Qt::MouseButton button) {
        // Follows Qt's convention: a release no longer counts its own button among the held ones,
        // and a move names no changed button but still reports the held one.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent event(type, QPointF(at), type == QEvent::MouseMove ? Qt::NoButton : button,
                          held, Qt::NoModifier);
        QApplication::sendEvent(Picture(), &event);
    }
    // The whole distance arrives in one move event, so a long drag is a single large step and not
    // a row of small ones. The flick of 300 pixels relies on this.
    void Drag(QPoint from, QPoint to, Qt::MouseButton button) {
        SendPicture(QEvent::MouseButtonPress, from, button);
        SendPicture(QEvent::MouseMove, to, button);
        SendPicture(QEvent::MouseButtonRelease, to, button);
    }
    // Only the angle delta is filled and the pixel delta stays empty, as with an ordinary mouse
    // wheel, where one notch is 120.
    void Wheel(int delta) {
        const QPoint at(Picture()->width() / 2, Picture()->height() / 2);
        QWheelEvent event(QPointF(at), QPointF(Picture()->mapToGlobal(at)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Picture(), &event);
    }
    // Hands the bar an event carrying its own timer id, so a poll happens exactly when the test
    // wants one and not when real time has passed.
    void Poll(WidgetNaviBar* bar) {
        QTimerEvent event(bar->pollTimer());
        QApplication::sendEvent(bar, &event);
    }
};

// A document one pixel wide and a picture squeezed to nothing: no crash, the view untouched by a
// panel without pixels, and everything back once the panel has room again.
TEST_F(NaviPanelTest, AHairlineDocumentAndAnEmptyPanelDoNoHarm) {
    WidgetCanvas* canvas = Open(1, 3000);
    ASSERT_NE(canvas, nullptr);
    // Kept before the picture is squeezed to nothing, since the end of the test needs this size to
    // give the panel its room back.
    const QSize room = Picture()->size();
    const QPoint mid(room.width() / 2, room.height() / 2);
    Drag(mid, mid + QPoint(3, 40), Qt::LeftButton);
    double cx = 0, cy = 0;
    Centre(canvas, cx, cy);
    EXPECT_TRUE(std::isfinite(cx) && std::isfinite(cy));
    // The document spans only 0 to 1 across, with its middle at 0.5. The tolerance of 1 lets the
    // centre lie a little outside, from -0.5 to 1.5, but not run off with the drag.
    EXPECT_NEAR(cx, 0.5, 1.0);
    Picture()->resize(0, 0);
    Picture()->updatePicture(true);
    Drag(QPoint(0, 0), QPoint(0, 50), Qt::RightButton);
    Drag(QPoint(0, 0), QPoint(5, 5), Qt::LeftButton);
    // The zoom has to stay a usable number after drags over a picture of no size. No particular
    // value is asked for.
    EXPECT_TRUE(std::isfinite(Zoom(canvas)));
    EXPECT_GT(Zoom(canvas), 0.0);
    // Called on the empty picture only to see that it returns; the result does not matter here.
    Picture()->drawMipmap();
    // Slider values beyond their ranges stand at the ends.
    ZoomSlider()->setValue(1000);
    // QSlider holds a value within its minimum and maximum, so 1000 ends at 100, and the rotation
    // slider takes -1000 to -180.
    EXPECT_EQ(ZoomSlider()->value(), 100);
    RotSlider()->setValue(-1000);
    EXPECT_EQ(RotSlider()->value(), -180);
    Picture()->resize(room);
    Picture()->updatePicture(true);
    ASSERT_NE(canvas->engine()->naviImage, nullptr);
    EXPECT_GE(canvas->engine()->naviImage->height, 1);
    // A document this narrow must still give a picture at least one pixel high and no wider than
    // it is high.
    EXPECT_LE(canvas->engine()->naviImage->width, canvas->engine()->naviImage->height);
}

TEST_F(NaviPanelTest, WithoutADocumentEverythingIsDisabledAndAtRest) {
    // The panel must show its resting state after documents are gone, so whatever is open is
    // closed first and the assertion below makes sure that no canvas is left.
    CloseAll();
    Settle();
    ASSERT_EQ(window->currentCanvas(), nullptr);
    for (int i = 0; i < WidgetNaviPanel::kActionCount; ++i) {
        EXPECT_FALSE(Action(i)->isEnabled()) << i;
        EXPECT_EQ(Action(i)->toolTip(), uiTextZoomBar(i));
        EXPECT_EQ(Action(i)->statusTip(), uiTextZoomBar(i));
        EXPECT_FALSE(Action(i)->icon().isNull()) << i;
    }
    EXPECT_EQ(Action(WidgetNaviPanel::kFit)->toolTip(), "Fit to Window Size");
    EXPECT_EQ(ZoomSlider()->value(), 50);
    EXPECT_FALSE(ZoomSlider()->isEnabled());
    EXPECT_EQ(Navi()->zoomBar()->label()->text(), "100 %");
    EXPECT_EQ(RotSlider()->value(), 0);
    EXPECT_FALSE(RotSlider()->isEnabled());
    // The number is right-aligned in four characters, which leaves room for a sign and three
    // digits: "   0", "  30", "-180".
    EXPECT_EQ(Navi()->rotationBar()->label()->text(), "   0 Degree");
    // Clicks, drags, the wheel and the bars do nothing and break nothing.
    Drag(QPoint(10, 10), QPoint(40, 40), Qt::LeftButton);
    Drag(QPoint(10, 10), QPoint(10, 40), Qt::RightButton);
    Wheel(120);
    // A disabled slider takes no user input, so the handlers are called directly to reach their
    // own handling of a missing document.
    Navi()->zoomBar()->onSlider(90);
    Navi()->rotationBar()->onSlider(45);
    // Here -1 is the answer when nothing was drawn.
    EXPECT_EQ(Picture()->drawMipmap(), -1);
    EXPECT_EQ(Picture()->dragKind(), 0);
    // The 90 passed above must not be remembered as applied, or the bar would hold a position that
    // no view ever received.
    EXPECT_EQ(Navi()->zoomBar()->lastApplied(), 50);
}

TEST_F(NaviPanelTest, LeftDragCentresTheCanvasOnThePointUnderThePointer) {
    WidgetCanvas* canvas = Open(400, 200);
    ASSERT_NE(canvas, nullptr);
    ASSERT_GT(Picture()->width(), 50);
    ASSERT_NE(canvas->engine()->naviImage, nullptr);
    const int w = Picture()->width(), h = Picture()->height();
    // The points spread widely across but only a few pixels up and down, because the picture of a
    // 400 x 200 document is about twice as wide as it is high.
    const QPoint points[] = {{w / 2, h / 2}, {w / 3, h / 2 + 3}, {w * 3 / 4, h / 2 - 5}};
    SendPicture(QEvent::MouseButtonPress, points[0], Qt::LeftButton);
    EXPECT_EQ(Picture()->dragKind(), neet::kNaviButtonLeft);
    EXPECT_EQ(Picture()->cursor().shape(), Qt::ClosedHandCursor);
    // The first move goes to the very point of the press, so a move over no distance must centre
    // the canvas too. The expected point is worked out anew after each move.
    for (const QPoint& p : points) {
        SendPicture(QEvent::MouseMove, p, Qt::LeftButton);
        double ex = 0, ey = 0, cx = 0, cy = 0;
        DocumentPointAt(canvas, p, ex, ey);
        Centre(canvas, cx, cy);
        EXPECT_NEAR(cx, ex, 0.5) << p.x();
        EXPECT_NEAR(cy, ey, 0.5) << p.y();
    }
    SendPicture(QEvent::MouseButtonRelease, points[2], Qt::LeftButton);
    EXPECT_EQ(Picture()->dragKind(), 0);
    EXPECT_EQ(Picture()->cursor().shape(), Qt::OpenHandCursor);
}

TEST_F(NaviPanelTest, RightDragZoomsAboutTheCentreFollowingTheZoomDirection) {
    WidgetCanvas* canvas = Open(400, 300);
    ASSERT_NE(canvas, nullptr);
    const QPoint start(Picture()->width() / 2, Picture()->height() / 2);
    struct TCase {
        const char* what;
        int zoomDir;
        QPoint move;
        double factor;
    };
    // The factors fit 1 + pixels / 100 along the active axis: 20 down gives 1.2 and 20 up gives
    // 0.8. For 300 up that sum would be -2, so one move is held at half the zoom. With zoomDir 0
    // the vertical distance counts, with 1 the horizontal one.
    const TCase cases[] = {
        {"up zooms out", 0, {0, -20}, 0.8},
        {"down zooms in", 0, {0, 20}, 1.2},
        {"sideways does nothing", 0, {30, 0}, 1.0},
        {"left zooms out with the setting", 1, {-20, 0}, 0.8},
        {"right zooms in with the setting", 1, {20, 0}, 1.2},
        {"a flick of 300 up halves", 0, {0, -300}, 0.5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Settings().zoomDir = c.zoomDir;
        // Each case starts from the same view, since the drags would otherwise build on one
        // another. The centre is set after the zoom so that it is the last word on where the view
        // stands.
        canvas->view()->GetParam()->SetZoom(1.0);
        canvas->view()->CenterOn(150, 100);
        const double before = Zoom(canvas);
        Drag(start, start + c.move, Qt::RightButton);
        EXPECT_NEAR(Zoom(canvas), before * c.factor, 1e-9);
        // About the whole document pixel that was at the view centre at the press.
        double cx = 0, cy = 0;
        Centre(canvas, cx, cy);
        EXPECT_NEAR(cx, 150, 1.0);
        EXPECT_NEAR(cy, 100, 1.0);
        // The bar follows the zoom the drag left.
        EXPECT_EQ(Navi()->zoomBar()->label()->text(), naviZoomLabel(Zoom(canvas)));
    }
}

// A turn forward (Qt's positive delta) zooms in, as the wheel over the canvas does.
TEST_F(NaviPanelTest, TheWheelStepsTheZoomAndTheSettingReversesIt) {
    WidgetCanvas* canvas = Open(400, 300);
    ASSERT_NE(canvas, nullptr);
    // Put back to 1.0 before each turn, so that above or below 1.0 tells the direction of that
    // turn alone.
    canvas->view()->GetParam()->SetZoom(1.0);
    Wheel(120);
    EXPECT_GT(Zoom(canvas), 1.0);
    canvas->view()->GetParam()->SetZoom(1.0);
    Wheel(-120);
    EXPECT_LT(Zoom(canvas), 1.0);
    Settings().wheelReverse = true;
    canvas->view()->GetParam()->SetZoom(1.0);
    Wheel(120);
    EXPECT_LT(Zoom(canvas), 1.0);
    canvas->view()->GetParam()->SetZoom(1.0);
    Wheel(-120);
    EXPECT_GT(Zoom(canvas), 1.0);
    canvas->view()->GetParam()->SetZoom(1.0);
    // A wheel event without vertical movement must not count as a step in either direction, hence
    // the exact comparison.
    Wheel(0);
    EXPECT_EQ(Zoom(canvas), 1.0);
}

TEST_F(NaviPanelTest, TheZoomSliderMapsItsBreakpointsAndFollowsTheView) {
    WidgetCanvas* canvas = Open(400, 300);
    ASSERT_NE(canvas, nullptr);
    // The positions follow straight pieces: 0 to 25 covers 0.1 to 0.5, 25 to 50 reaches 1.0, 50 to
    // 65 reaches 2.0, 65 to 85 reaches 4.0 and 85 to 100 reaches 8.0. Position 55 is a third of
    // the way from 50 to 65, so 1 + 5 / 15 = 1.333. Labels drop the fraction: 666.67 shows as "666
    // %".
    const struct {
        int position;
        double zoom;
        const char* label;
    } cases[] = {
        {0, 0.1, "10 %"},    {10, 0.26, "26 %"},
        {25, 0.5, "50 %"},   {40, 0.8, "80 %"},
        {50, 1.0, "100 %"},  {55, 4.0 / 3, "133 %"},
        {65, 2.0, "200 %"},  {75, 3.0, "300 %"},
        {85, 4.0, "400 %"},  {95, 6.666666666666667, "666 %"},
        {100, 8.0, "800 %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        canvas->view()->CenterOn(123, 77);
        ZoomSlider()->setValue(c.position);
        // Setting the value from code is not a slider move, so the handler that applies the
        // position is called as a drag would call it.
        Navi()->zoomBar()->onSlider(c.position);
        EXPECT_NEAR(Zoom(canvas), c.zoom, 1e-9);
        EXPECT_EQ(Navi()->zoomBar()->label()->text(), c.label);
        double cx = 0, cy = 0;
        Centre(canvas, cx, cy);
        EXPECT_NEAR(cx, 123, 0.5);
        EXPECT_NEAR(cy, 77, 0.5);
        // Back from the view: the same position.
        Navi()->updateAll();
        // Fractional zooms such as 4 / 3 must return to the same whole position, or each refresh
        // would shift the handle slightly.
        EXPECT_EQ(ZoomSlider()->value(), c.position);
    }
    // The view's limits stand beyond the slider's ends.
    const struct {
        double zoom;
        int position;
        const char* label;
    } limits[] = {
        {0.015625, 0, "1 %"}, {0.0999, 0, "9 %"}, {8.0, 100, "800 %"}, {64.0, 100, "6400 %"}};
    for (const auto& c : limits) {
        SCOPED_TRACE(c.zoom);
        // The zoom goes straight into the view here and the bar only shows it. The label gives the
        // view's zoom, not the slider's: 64.0 reads "6400 %" although the handle stands at 100,
        // which stands for 800 % when applied.
        canvas->view()->GetParam()->SetZoom(c.zoom);
        Navi()->updateAll();
        EXPECT_EQ(ZoomSlider()->value(), c.position);
        EXPECT_EQ(Navi()->zoomBar()->label()->text(), c.label);
        EXPECT_TRUE(ZoomSlider()->isEnabled());
    }
}

TEST_F(NaviPanelTest, TheZoomPollAppliesKeyChangesOnlyAfterTheGap) {
    // Installed before the document opens, so that times noted from then on come from the fake
    // clock and not from the real one.
    neet::SetTimeSource(&FakeNow);
    gNow = 10000;
    WidgetCanvas* canvas = Open(400, 300);
    ASSERT_NE(canvas, nullptr);
    WidgetNaviZoom* bar = Navi()->zoomBar();
    ZoomSlider()->setValue(25);
    // Applies 25 at time 10000, and the gap counts from there.
    Navi()->zoomBar()->onSlider(25);
    ASSERT_DOUBLE_EQ(Zoom(canvas), 0.5);
    // A key step sends no slider move: the poll applies it once 300 ms passed.
    ZoomSlider()->setValue(65);
    // At 10299 the gap is one millisecond short and the poll must leave the zoom at 0.5. At 10300
    // it is exactly reached, and that is enough.
    gNow += WidgetNaviBar::kApplyGapMs - 1;
    Poll(bar);
    EXPECT_DOUBLE_EQ(Zoom(canvas), 0.5);
    gNow += 1;
    Poll(bar);
    EXPECT_DOUBLE_EQ(Zoom(canvas), 2.0);
    EXPECT_EQ(bar->lastApplied(), 65);
}

TEST_F(NaviPanelTest, TheRotationSliderFollowsTheFlip) {
    WidgetCanvas* canvas = Open(400, 300);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaViewParam* param = canvas->view()->GetParam();
    const struct {
        bool flipped;
        int slider;
        // Without a flip the angle is the slider's value negated and brought into 0..360, so 30
        // gives 330 and -30 gives 30. With a flip the sign is kept, so 30 gives 30 and -30 gives
        // 330.
        double degrees;  // the view angle it gives, 0..360
        const char* label;
    } cases[] = {
        {false, 30, 330, "  30 Degree"},  {false, -30, 30, " -30 Degree"},
        {true, 30, 30, "  30 Degree"},    {true, -30, 330, " -30 Degree"},
        {false, 5, 355, "   5 Degree"},   {false, -5, 5, "  -5 Degree"},
        {false, 180, 180, " 180 Degree"}, {false, -180, 180, "-180 Degree"},
        {false, -90, 90, " -90 Degree"},  {true, 0, 0, "   0 Degree"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slider << (c.flipped ? " flipped" : ""));
        // Flip and angle are set afresh for each case, so the angle read below comes from this
        // slider value alone.
        param->SetFlipX(c.flipped);
        param->SetAngle(0);
        RotSlider()->setValue(c.slider);
        Navi()->rotationBar()->onSlider(c.slider);
        double degrees = param->GetAngle() * 180.0 / kPi;
        // Rounding may leave a zero angle just under a full turn, such as 359.9999999, which would
        // miss an expected 0. The largest angle in the table is 355, so no other case is touched.
        if (degrees > 359.5) degrees -= 360.0;
        EXPECT_NEAR(degrees, c.degrees, 1e-9);
        EXPECT_EQ(Navi()->rotationBar()->label()->text(), c.label);
        // Back from the view: the same slider value, 180 and -180 being one angle.
        Navi()->updateAll();
        // Only the size is compared, because 180 may come back as -180. The sign is checked for 30
        // degrees after the loop.
        EXPECT_EQ(std::abs(RotSlider()->value()), std::abs(c.slider));
    }
    // A view turned by 30 degrees reads -30, flipped 30.
    param->SetFlipX(false);
    param->SetAngle(30 * kPi / 180);
    Navi()->updateAll();
    EXPECT_EQ(RotSlider()->value(), -30);
    param->SetFlipX(true);
    Navi()->updateAll();
    EXPECT_EQ(RotSlider()->value(), 30);
}

TEST_F(NaviPanelTest, ClearRotationIsOfferedOnlyForATurnedOrFlippedView) {
    WidgetCanvas* canvas = Open(400, 300);
    ASSERT_NE(canvas, nullptr);
    QAction* clear = Action(WidgetNaviPanel::kClearRotation);
    QAction* flip = Action(WidgetNaviPanel::kFlip);
    for (int i = 0; i < WidgetNaviPanel::kActionCount; ++i)
        if (i != WidgetNaviPanel::kClearRotation) EXPECT_TRUE(Action(i)->isEnabled()) << i;
    // A new view is neither turned nor flipped, so there is nothing to clear yet.
    EXPECT_FALSE(clear->isEnabled());
    flip->trigger();
    EXPECT_TRUE(canvas->view()->GetParam()->IsFlippedX());
    EXPECT_TRUE(flip->isChecked());
    EXPECT_TRUE(clear->isEnabled());
    clear->trigger();
    EXPECT_FALSE(canvas->view()->GetParam()->IsTransformed());
    EXPECT_FALSE(flip->isChecked());
    EXPECT_FALSE(clear->isEnabled());
    // The flip was cleared above, so rotation alone must now enable the action. The slider only
    // has to leave 0; the size of the step is not fixed here.
    Action(WidgetNaviPanel::kRotateRight)->trigger();
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_NE(RotSlider()->value(), 0);
    clear->trigger();
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_EQ(RotSlider()->value(), 0);
    // Zoom in, zoom out and fit.
    canvas->view()->GetParam()->SetZoom(1.0);
    Action(WidgetNaviPanel::kZoomIn)->trigger();
    EXPECT_GT(Zoom(canvas), 1.0);
    Action(WidgetNaviPanel::kZoomOut)->trigger();
    EXPECT_DOUBLE_EQ(Zoom(canvas), 1.0);
    EXPECT_EQ(ZoomSlider()->value(), 50);
}

TEST_F(NaviPanelTest, BarsShowWhileThePointerIsOverThePanelUnlessKept) {
    ASSERT_NE(Open(400, 300), nullptr);
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept);
        // The flag decides for both bars, not just the rotation bar: the checks after the leave
        // event expect the zoom bar to follow it too.
        Navi()->syncRotationBar(kept);
        Settle();
        EXPECT_EQ(Navi()->rotationBar()->isVisible(), kept);
        // Sent to the panel itself, so the outcome does not depend on where the real pointer
        // rests.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(Navi(), &enter);
        EXPECT_TRUE(Navi()->zoomBar()->isVisible());
        EXPECT_TRUE(Navi()->rotationBar()->isVisible());
        EXPECT_TRUE(ZoomSlider()->isEnabled());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(Navi(), &leave);
        EXPECT_EQ(Navi()->zoomBar()->isVisible(), kept);
        EXPECT_EQ(Navi()->rotationBar()->isVisible(), kept);
    }
}

TEST_F(NaviPanelTest, NothingHappensWhileTheCanvasThreadHoldsStrokes) {
    WidgetCanvas* canvas = Open(400, 300);
    ASSERT_NE(canvas, nullptr);
    // A press without its release leaves the stroke open, so the canvas thread has work pending
    // during all the input that follows. The assertion on HasPending makes sure of that state
    // first.
    Settings().canvasThread = true;
    canvas->strokePress(50, 50, neet::TPenInput(1.0), -1, WidgetCanvas::kKindLeft);
    ASSERT_TRUE(canvas->canvasThread()->HasPending());
    const double zoom = Zoom(canvas);
    double cx = 0, cy = 0;
    Centre(canvas, cx, cy);
    Drag(QPoint(5, 5), QPoint(30, 60), Qt::LeftButton);
    Drag(QPoint(5, 5), QPoint(5, 80), Qt::RightButton);
    Navi()->zoomBar()->onSlider(90);
    Navi()->rotationBar()->onSlider(45);
    // The actions include flip and rotate, so an untransformed view afterwards shows that they
    // were held back as well.
    for (int i = 0; i < WidgetNaviPanel::kActionCount; ++i) Action(i)->trigger();
    EXPECT_EQ(Picture()->dragKind(), 0);
    // Compared exactly, since a view that was not touched keeps the same bits.
    EXPECT_EQ(Zoom(canvas), zoom);
    EXPECT_FALSE(canvas->view()->GetParam()->IsTransformed());
    double ax = 0, ay = 0;
    Centre(canvas, ax, ay);
    EXPECT_EQ(ax, cx);
    EXPECT_EQ(ay, cy);
    // The stroke is finished and drained before the test ends, so that the window is not taken
    // down with work still pending.
    canvas->strokeRelease(50, 50, neet::TPenInput(1.0), -1, WidgetCanvas::kKindLeft);
    ASSERT_TRUE(Drain(canvas));
    Settle();
}

TEST_F(NaviPanelTest, ViewChangesRecordNoHistoryAndLeaveTheDocumentAlone) {
    WidgetCanvas* canvas = NewDocument(300, 200, 72);
    ASSERT_NE(canvas, nullptr);
    // Gives the history a step and the layer some paint. With an empty history the comparison at
    // the end would say little.
    Stroke(canvas, QPointF(20, 30), QPointF(200, 150), 12);
    // The digest must be taken after the canvas thread has finished, or the stroke itself would
    // look like a change made by the panel.
    ASSERT_TRUE(Drain(canvas));
    Settle();
    const std::vector<int> steps = HistorySteps(canvas);
    ASSERT_FALSE(steps.empty());
    const neet::TDocumentDigest digest = DocDigest(canvas);
    const QPoint mid(Picture()->width() / 2, Picture()->height() / 2);
    Drag(mid, mid + QPoint(-20, 10), Qt::LeftButton);
    Drag(mid, mid + QPoint(0, -30), Qt::RightButton);
    Drag(mid, mid + QPoint(0, 30), Qt::MiddleButton);
    Wheel(120);
    Navi()->zoomBar()->onSlider(70);
    Navi()->rotationBar()->onSlider(-60);
    for (int i = 0; i < WidgetNaviPanel::kActionCount; ++i) Action(i)->trigger();
    Settle();
    EXPECT_EQ(HistorySteps(canvas), steps);
    EXPECT_TRUE(DocDigest(canvas) == digest);
}

TEST_F(NaviPanelTest, ThePictureRedrawsAfterTheLayerRestedASecond) {
    neet::SetTimeSource(&FakeNow);
    gNow = 50000;
    WidgetCanvas* canvas = Open(200, 100);
    ASSERT_NE(canvas, nullptr);
    // Qt uses 0 for a timer that is not running, and the ticks below need a real id.
    ASSERT_NE(window->canvasWatchTimer(), 0);
    neet::CMangaEngine* engine = canvas->engine();
    ASSERT_NE(engine->naviImage, nullptr);
    // The picture is read again through this reference after the redraw, so the image object must
    // stay in place while its pixels change.
    const neet::CImage32& navi = *engine->naviImage;
    const uint32_t before = navi.PixelPtr(navi.width / 2, navi.height / 2)[0];
    // Paint the layer red behind the navigator's back, as a stroke's tiles would.
    neet::CMangaLayer* layer = engine->GetLayers()->GetCurrentItem();
    ASSERT_NE(layer, nullptr);
    // The pixels come first, then the layer's cache, the composite, the change mark and the tiles,
    // so each later stage works from the new red. The clock still stands at 50000, and the rest is
    // counted from there.
    layer->GetImage32().FillRect(0, 0, 200, 100, 0xFFFF0000u);
    layer->UpdateCache(0, 0, 200, 100, false);
    engine->ClearComposite();
    layer->MarkChanged();
    engine->tileCache->Invalidate(0, 0, 200, 100);
    // Plays one tick of the window's watch timer at the current fake time.
    auto tick = [&] {
        QTimerEvent event(window->canvasWatchTimer());
        QApplication::sendEvent(window.get(), &event);
    };
    // At 51000 the layer has rested exactly 1000 ms, which is not yet enough. One millisecond more
    // brings the redraw.
    gNow += 1000;
    tick();
    EXPECT_EQ(navi.PixelPtr(navi.width / 2, navi.height / 2)[0], before) << "rested only 1000 ms";
    gNow += 1;
    tick();
    // Alpha is forced to full on the picture's side, so only the colour is compared.
    EXPECT_EQ(navi.PixelPtr(navi.width / 2, navi.height / 2)[0] | 0xFF000000u, 0xFFFF0000u);
    // The redraw uses up the recorded change, which is why the next drawMipmap finds nothing to
    // do.
    EXPECT_TRUE(engine->tileCache->changedRect.IsEmpty());
    // Nothing changed since: no redraw.
    EXPECT_EQ(Picture()->drawMipmap(), -1);
}

TEST_F(NaviPanelTest, AnotherWindowBecomingActiveRedrawsThePictureAtOnce) {
    WidgetCanvas* first = Open(200, 100);
    ASSERT_NE(first, nullptr);
    WidgetCanvas* second = Open(100, 300);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(window->currentCanvas(), second);
    // The first document turns blue while the second is active: its picture does not know.
    neet::CMangaEngine* engine = first->engine();
    neet::CMangaLayer* layer = engine->GetLayers()->GetCurrentItem();
    ASSERT_NE(layer, nullptr);
    layer->GetImage32().FillRect(0, 0, 200, 100, 0xFF0000FFu);
    layer->UpdateCache(0, 0, 200, 100, false);
    // Unlike the test of the rested layer, this one calls neither MarkChanged nor the tile cache's
    // Invalidate. The activation has to redraw without them.
    engine->ClearComposite();
    const neet::CImage32& navi = *engine->naviImage;
    // Makes sure that the picture is not blue yet; otherwise the check after the activation would
    // pass without a redraw.
    ASSERT_NE(navi.PixelPtr(navi.width / 2, navi.height / 2)[0] | 0xFF000000u, 0xFF0000FFu);
    // Changed on the inactive view, so that 25 and "50 %" below can only come from the panel
    // reading the first view again.
    first->view()->GetParam()->SetZoom(0.5);
    // The canvas's parent is its MDI window. Were it anything else, the cast would give null and
    // the assertion on the current canvas would stop the test.
    window->documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    ASSERT_EQ(window->currentCanvas(), first);
    // No watch tick ran: the panel followed the activation itself.
    EXPECT_EQ(navi.PixelPtr(navi.width / 2, navi.height / 2)[0] | 0xFF000000u, 0xFF0000FFu);
    EXPECT_EQ(ZoomSlider()->value(), 25);
    EXPECT_EQ(Navi()->zoomBar()->label()->text(), "50 %");
}

}  // namespace
}  // namespace documents_test
