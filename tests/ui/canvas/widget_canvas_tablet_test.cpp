// Pen strokes through Qt's window-system interface, as a tablet driver delivers them: the widget
// takes every sample, so Qt adds no mouse events that could double the stroke; dabs grow and
// shrink with the pressure with the canvas thread off and on; proximity and the pen record.
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTouchDevice>
#include <QWindow>
#include <limits>

#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "engine/document/app_settings.h"
#include "tests/ui/canvas/canvas_widget_fixture.h"
#include "ui/canvas/tablet_router.h"

namespace canvas_widget_test {
namespace {

// Counts the mouse presses that reach the widget (Qt's own ones among them).
class MouseCount : public QObject {
public:
    explicit MouseCount(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) ++presses;
        if (event->type() == QEvent::MouseMove) ++moves;
        return false;
    }
    int presses = 0;
    int moves = 0;
};

class CanvasWidgetTablet : public CanvasWidgetTest {
protected:
    void Enter() {
        QWindowSystemInterface::handleTabletEnterProximityEvent(QTabletEvent::Stylus,
                                                                QTabletEvent::Pen, 1);
    }
    void Leave() {
        QWindowSystemInterface::handleTabletLeaveProximityEvent(QTabletEvent::Stylus,
                                                                QTabletEvent::Pen, 1);
    }
    void Sample(double x, double y, double pressure, bool down) {
        QWindow* window = widget->window()->windowHandle();
        const QPointF local(x, y);
        QWindowSystemInterface::handleTabletEvent(
            window, local, window->mapToGlobal(local.toPoint()), QTabletEvent::Stylus,
            QTabletEvent::Pen, down ? Qt::LeftButton : Qt::NoButton, pressure, 0, 0, 0.0, 0.0, 0,
            1);
    }
    // A horizontal pen stroke along y = 150 from x = 60 to 340, the pressure rising to 1 at the
    // middle and falling again.
    void PenStroke() {
        Enter();
        Sample(60, 150, 0.0, false);  // hover
        Sample(60, 150, 0.05, true);  // touch: a press event
        for (int x = 64; x <= 340; x += 4) {
            const double t = (x - 60) / 280.0;
            const double p = 0.05 + 0.95 * (1.0 - std::fabs(2.0 * t - 1.0));
            Sample(x, 150, p, true);
        }
        Sample(340, 150, 0.0, false);  // lift: a release event
    }
    // Painted rows of the column.
    int Width(int x) { return PaintedInColumn(LayerPixels(), x, 100, 200); }
};

TEST_F(CanvasWidgetTablet, DabsGrowWithPressureAndQtAddsNoMouseEvents) {
    CanvasTabletRouter router(manager.get());
    MouseCount mice(widget.get());
    const int steps = HistorySteps();
    PenStroke();
    // The samples were taken: Qt made no mouse press or drag of them.
    EXPECT_EQ(mice.presses, 0);
    EXPECT_LE(mice.moves, 1);
    EXPECT_EQ(HistorySteps(), steps + 1);
    const int low1 = Width(80), high = Width(200), low2 = Width(320);
    EXPECT_GT(high, low1 + 4);
    EXPECT_GT(high, low2 + 4);
    EXPECT_GT(low1, 0);
    EXPECT_GT(low2, 0);
    EXPECT_LE(high, 14);
    EXPECT_FALSE(widget->rawTabletSamples().empty());
    EXPECT_FALSE(widget->isPenDown());
}

TEST_F(CanvasWidgetTablet, WithoutProximityEventsQtStillAddsNoMouseEvents) {
    // No router: the driver reports no proximity, only samples.
    MouseCount mice(widget.get());
    const int steps = HistorySteps();
    PenStroke();
    EXPECT_EQ(mice.presses, 0);
    EXPECT_EQ(HistorySteps(), steps + 1);
    EXPECT_GT(Width(200), Width(80) + 4);
    // A press of the mouse itself paints at full pressure again.
    const int thin = Width(80);
    MouseStroke(QPointF(60, 250), QPointF(340, 250), 40);
    EXPECT_EQ(HistorySteps(), steps + 2);
    EXPECT_GT(PaintedInColumn(LayerPixels(), 80, 200, 299), thin + 4);
}

TEST_F(CanvasWidgetTablet, AFingerOnATouchScreenDrawsAsATouchContactWhileThePenIsAway) {
    // The finger reaches the canvas as touch points, never as mouse events Qt makes of it; one
    // finger paints with the single-touch switch on.
    manager->SetSingleTouchPaint(true);
    static QTouchDevice* screen = [] {
        auto* device = new QTouchDevice;  // Qt keeps registered devices to the end
        device->setType(QTouchDevice::TouchScreen);
        QWindowSystemInterface::registerTouchDevice(device);
        return device;
    }();
    QWindow* window = widget->window()->windowHandle();
    const int steps = HistorySteps();
    const auto touch = [&](Qt::TouchPointState state, double x) {
        QWindowSystemInterface::TouchPoint point;
        point.id = 1;
        point.state = state;
        point.pressure = state == Qt::TouchPointReleased ? 0.0 : 1.0;
        const QPointF global =
            window->mapToGlobal(widget->mapTo(widget->window(), QPoint(0, 0))) + QPointF(x, 220);
        point.area = QRectF(global - QPointF(2, 2), QSizeF(4, 4));
        point.normalPosition = QPointF(0.5, 0.5);
        QWindowSystemInterface::handleTouchEvent<QWindowSystemInterface::SynchronousDelivery>(
            window, screen, {point});
    };
    touch(Qt::TouchPointPressed, 60);
    for (int x = 70; x <= 340; x += 10) touch(Qt::TouchPointMoved, x);
    touch(Qt::TouchPointReleased, 340);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(HistorySteps(), steps + 1);
    EXPECT_GT(PaintedInColumn(LayerPixels(), 200, 200, 240), 0);

    // With the pen near, what Qt makes of a pen sample is dropped: the pen's own events count.
    CanvasTabletRouter router(manager.get());
    Enter();
    const int penNear = HistorySteps();
    ASSERT_TRUE(manager->GetTabletState()->inProximity);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(60, 280), QPointF(60, 280),
                      widget->mapToGlobal(QPoint(60, 280)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier, Qt::MouseEventSynthesizedByQt);
    QApplication::sendEvent(widget.get(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(90, 280), QPointF(90, 280),
                        widget->mapToGlobal(QPoint(90, 280)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier, Qt::MouseEventSynthesizedByQt);
    QApplication::sendEvent(widget.get(), &release);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(HistorySteps(), penNear);
    Leave();
}

TEST_F(CanvasWidgetTablet, CanvasThreadTakesTheSamplesAndQtAddsNoMouseEvents) {
    CanvasTabletRouter router(manager.get());
    MouseCount mice(widget.get());
    Settings().canvasThread = true;
    const int steps = HistorySteps();
    PenStroke();
    ASSERT_TRUE(Drain());
    EXPECT_EQ(mice.presses, 0);
    EXPECT_EQ(HistorySteps(), steps + 1);
    const int low1 = Width(80), high = Width(200), low2 = Width(320);
    EXPECT_GT(high, low1 + 4);
    EXPECT_GT(high, low2 + 4);
    EXPECT_GT(low1, 0);
    EXPECT_FALSE(widget->isPenDown());
}

TEST_F(CanvasWidgetTablet, ThreadStrokePressesAtZeroAndIgnoresThePressureSwitchThere) {
    Settings().canvasThread = true;
    std::vector<neet::CanvasInputEvent> seen;
    widget->canvasThread()->SetDispatchObserver(
        [&seen](const neet::CanvasInputEvent& e) { seen.push_back(e); });
    const struct {
        bool usePressure;
        double movePressure;
    } cases[] = {{true, 0.5}, {false, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.usePressure);
        seen.clear();
        manager->GetBrushManager()->usePressure = c.usePressure ? 1 : 0;
        const double pressures[] = {0.0, 0.5, 0.5, 0.5, 0.0};
        for (int i = 0; i < 5; ++i)
            widget->tabletToStroke(
                neet::TPenEvent(100 + 10 * i, 100, neet::TPenInput(pressures[i]), 0), -1, 3);
        ASSERT_TRUE(Drain());
        // The hover before the touch runs at once; press, moves and release go through the queue.
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen[0].kind, neet::CanvasInputEvent::kPress);
        EXPECT_EQ(seen[0].pen.pressure, 0.0);
        EXPECT_EQ(seen[1].kind, neet::CanvasInputEvent::kMove);
        EXPECT_EQ(seen[1].pen.pressure, c.movePressure);
        EXPECT_EQ(seen[3].kind, neet::CanvasInputEvent::kRelease);
        EXPECT_FALSE(widget->isPenDown());
    }
    widget->canvasThread()->SetDispatchObserver(nullptr);
}

// The widget holds a tablet's reading to 0..1 once, a missing one as no pressure: what the queue
// carries is in range, and a reading of none lifts the pen.
TEST_F(CanvasWidgetTablet, PressureIsHeldOnceAtTheWidgetAndNaNLiftsThePen) {
    CanvasTabletRouter router(manager.get());
    Settings().canvasThread = true;
    std::vector<neet::CanvasInputEvent> seen;
    widget->canvasThread()->SetDispatchObserver(
        [&seen](const neet::CanvasInputEvent& e) { seen.push_back(e); });
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double reading;
        int kind;
        double pressure;
    } cases[] = {
        {-1.0, neet::CanvasInputEvent::kRelease, 0.0}, {0.0, neet::CanvasInputEvent::kRelease, 0.0},
        {0.5, neet::CanvasInputEvent::kMove, 0.5},     {1.0, neet::CanvasInputEvent::kMove, 1.0},
        {1.5, neet::CanvasInputEvent::kMove, 1.0},     {nan, neet::CanvasInputEvent::kRelease, 0.0},
        {inf, neet::CanvasInputEvent::kMove, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reading);
        seen.clear();
        const int steps = HistorySteps();
        Enter();
        Sample(100, 100, 0.0, false);
        Sample(100, 100, 0.5, true);  // Qt's press: the touch
        Sample(100, 100, 0.5, true);
        Sample(120, 110, c.reading, true);
        Sample(140, 120, 0.0, false);
        Leave();
        ASSERT_TRUE(Drain());
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen[0].kind, neet::CanvasInputEvent::kPress);
        EXPECT_EQ(seen[1].kind, c.kind);
        EXPECT_EQ(seen[1].pen.pressure, c.pressure);
        EXPECT_EQ(seen[1].viewX, 120.0);
        EXPECT_FALSE(widget->isPenDown());
        EXPECT_EQ(HistorySteps(), steps + 1);
    }
    widget->canvasThread()->SetDispatchObserver(nullptr);
}

TEST_F(CanvasWidgetTablet, ProximityKeepsThePenRecordAndEndsTheRightDrag) {
    CanvasTabletRouter router(manager.get());
    const neet::CMangaTabletState* pen = manager->GetTabletState();
    Enter();
    EXPECT_TRUE(pen->inProximity);
    EXPECT_TRUE(host.log.contains(QStringLiteral("QEvent::TabletEnterProximity")));
    widget->strokePress(200, 150, neet::TPenInput(1.0), -1, WidgetCanvas::kKindRight);
    EXPECT_TRUE(widget->isRightDragging());
    manager->GetBrushManager()->pointerPen = 1;
    Leave();
    EXPECT_FALSE(pen->inProximity);
    EXPECT_FALSE(widget->isRightDragging());
    EXPECT_EQ(manager->GetBrushManager()->pointerPen, 0);
    ASSERT_FALSE(host.penTail.empty());
    EXPECT_FALSE(host.penTail.back());
    EXPECT_TRUE(host.log.contains(QStringLiteral("QEvent::TabletLeaveProximity")));
    EXPECT_EQ(host.log.filter(QStringLiteral("Proximity")).size(), 4);  // application and canvas
    // Any other event is no proximity change.
    QEvent other(QEvent::Enter);
    widget->onTabletProximity(&other);
    widget->onTabletProximity(nullptr);
    EXPECT_FALSE(pen->inProximity);
}

TEST_F(CanvasWidgetTablet, ProximityBeforeTheWindowExistsIsSwallowed) {
    CanvasTabletRouter router(manager.get());
    host.log.clear();
    WidgetCanvas::setHost(nullptr);
    Enter();
    EXPECT_FALSE(manager->GetTabletState()->inProximity);
    EXPECT_FALSE(manager->GetTabletState()->tabletSeen);
    WidgetCanvas::setHost(&host);
    EXPECT_TRUE(host.log.filter(QStringLiteral("Proximity")).isEmpty());
    Enter();
    EXPECT_TRUE(manager->GetTabletState()->inProximity);
    EXPECT_TRUE(manager->GetTabletState()->tabletSeen);
    Leave();
    EXPECT_FALSE(manager->GetTabletState()->inProximity);
    EXPECT_TRUE(manager->GetTabletState()->tabletSeen);  // never cleared
}

TEST_F(CanvasWidgetTablet, TabletEventsOutsideQtTabletModeOrWithBrushCoordOnlyStoreThePen) {
    CanvasTabletRouter router(manager.get());
    const struct {
        int tabletMode;
        int coord;
        bool recorded;
    } cases[] = {{0, 0, true}, {1, 0, true}, {2, 0, false}, {0, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tabletMode << " " << c.coord);
        Settings().SetTabletMode(c.tabletMode);
        host.coord = c.coord;
        Mouse(QEvent::MouseButtonPress, 10, 10);  // a mouse press clears the raw samples
        Mouse(QEvent::MouseButtonRelease, 10, 10);
        Enter();
        Sample(30, 40, 0.3, true);
        Sample(30, 40, 0.0, false);
        EXPECT_EQ(!widget->rawTabletSamples().empty(), c.recorded);
        Leave();
    }
}

}  // namespace
}  // namespace canvas_widget_test
