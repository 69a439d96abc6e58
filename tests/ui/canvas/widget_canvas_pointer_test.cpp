// Pointer input through the canvas widget: a stroke ends where the mouse or the pen lifts, for
// closed and open strokes at every stabilizer setting, with the canvas thread on and off; the
// layer a stroke leaves is what the bare engine paints for the same samples, whatever the zoom
// and the event rate; the thread on and off leave the same bytes and history; each pen sample
// reaches the brush once, where it lies in the document of a turned, zoomed and scrolled view;
// the wheel zooms in at the pointer when turned forward.
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QTabletEvent>
#include <QWheelEvent>
#include <QWindow>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "base/system/clock.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/tools/brush_tool.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"
#include "tests/canvas/tools/tool_fixture.h"
#include "tests/ui/canvas/canvas_widget_fixture.h"
#include "ui/canvas/tablet_router.h"

namespace canvas_widget_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A clock that moves only when a test steps it; the canvas thread reads it too.
std::atomic<int64_t> g_now{0};
int64_t SteppedClock() {
    return g_now.load();
}

class CanvasWidgetPointer : public CanvasWidgetTest {
protected:
    void SetUp() override {
        CanvasWidgetTest::SetUp();
        g_now = 100000;
        neet::SetTimeSource(&SteppedClock);
    }

    void MouseAt(QEvent::Type type, QPointF p, int64_t stepMs) {
        g_now += stepMs;
        Mouse(type, p.x(), p.y());
    }
    void PenAt(QPointF p, double pressure, int64_t stepMs) {
        g_now += stepMs;
        QWindow* window = widget->window()->windowHandle();
        QWindowSystemInterface::handleTabletEvent(
            window, p, window->mapToGlobal(p.toPoint()), QTabletEvent::Stylus, QTabletEvent::Pen,
            pressure > 0.0 ? Qt::LeftButton : Qt::NoButton, pressure, 0, 0, 0.0, 0.0, 0, 1);
    }
    // The path as mouse events (press, a move to every later point, release at the last), or
    // as pen samples at constant pressure lifted at the last point.
    void DrawPath(const std::vector<QPointF>& path, bool pen, int64_t stepMs, int64_t pauseMs = 0) {
        if (pen) {
            QWindowSystemInterface::handleTabletEnterProximityEvent(QTabletEvent::Stylus,
                                                                    QTabletEvent::Pen, 1);
            PenAt(path.front(), 0.0, stepMs);
            for (const QPointF& p : path) PenAt(p, 0.8, stepMs);
            PenAt(path.back(), 0.0, stepMs + pauseMs);
            QWindowSystemInterface::handleTabletLeaveProximityEvent(QTabletEvent::Stylus,
                                                                    QTabletEvent::Pen, 1);
        } else {
            MouseAt(QEvent::MouseButtonPress, path.front(), stepMs);
            for (size_t i = 1; i < path.size(); ++i) MouseAt(QEvent::MouseMove, path[i], stepMs);
            MouseAt(QEvent::MouseButtonRelease, path.back(), stepMs + pauseMs);
        }
        if (Settings().canvasThread) ASSERT_TRUE(Drain());
    }
    const neet::CBrushEngine& Engine() const { return manager->GetBrushManager()->engine; }
    neet::CBrushInfo& Brush() const { return *manager->GetBrushManager()->GetCurrentBrush(); }
};

// A square of side 160 from (100, 60) around and back to its corner, 40 moves.
std::vector<QPointF> Square() {
    std::vector<QPointF> path;
    const QPointF corners[] = {{100, 60}, {260, 60}, {260, 220}, {100, 220}, {100, 60}};
    for (int edge = 0; edge < 4; ++edge)
        for (int i = 0; i < 10; ++i)
            path.push_back(corners[edge] + (corners[edge + 1] - corners[edge]) * (i / 10.0));
    path.push_back(corners[4]);
    return path;
}

// A circle of radius 90 about (200, 150), 40 moves, ending at its start.
std::vector<QPointF> Circle() {
    std::vector<QPointF> path;
    for (int i = 0; i <= 40; ++i) {
        const double a = 2.0 * kPi * i / 40.0;
        path.push_back(QPointF(200 + 90 * std::cos(a), 150 + 90 * std::sin(a)));
    }
    return path;
}

// An open zigzag from (60, 80) to (340, 240), 40 moves.
std::vector<QPointF> Open() {
    std::vector<QPointF> path;
    for (int i = 0; i <= 40; ++i)
        path.push_back(QPointF(60 + 7.0 * i, 80 + 4.0 * i + (i % 2 ? 10 : -10)));
    return path;
}

TEST_F(CanvasWidgetPointer, TheLastDabLiesOnTheReleasePoint) {
    const struct {
        const char* name;
        std::vector<QPointF> path;
    } shapes[] = {{"square", Square()}, {"circle", Circle()}, {"open", Open()}};
    for (const bool thread : {false, true}) {
        for (const bool pen : {false, true}) {
            for (const auto& shape : shapes) {
                for (const int stabilizer : {0, 1, 3, 10, 40, 100}) {
                    SCOPED_TRACE(testing::Message() << shape.name << " stabilizer " << stabilizer
                                                    << " pen " << pen << " thread " << thread);
                    Settings().canvasThread = thread;
                    Brush().correction = stabilizer;
                    const int steps = HistorySteps();
                    DrawPath(shape.path, pen, 10, 200);
                    ASSERT_EQ(HistorySteps(), steps + 1);
                    const QPointF end = shape.path.back();
                    const double radius = Brush().GetSize();
                    // The dab spacing may leave the last dab short of the point by a step.
                    EXPECT_LE(
                        std::hypot(Engine().lastDabX[0] - end.x(), Engine().lastDabY[0] - end.y()),
                        0.25 * radius);
                    widget->undo();
                }
            }
        }
    }
}

TEST_F(CanvasWidgetPointer, AFastStrokeIsPaintedAsTheBareEnginePaintsItsSamples) {
    constexpr int kW = 2500, kH = 2000;
    ASSERT_TRUE(widget->engine()->Initialize(kW, kH, neet::kLayer32bpp));
    Brush().correction = 0;
    neet::CMangaView* view = widget->view();
    const neet::CMangaBrushTool* tool = widget->controller()->GetBrushTool();
    const struct {
        double zoom;
        int64_t stepMs;
        bool thread;
    } cases[] = {{0.04, 12, false}, {0.04, 40, false}, {0.04, 12, true},
                 {0.04, 40, true},  {0.3, 12, false},  {1.0, 12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " every " << c.stepMs << " ms "
                                        << "thread " << c.thread);
        Settings().canvasThread = c.thread;
        view->GetParam()->SetZoom(c.zoom);
        view->PlaceDocumentPoint(0, 0, 0, 0);
        view->UpdateAll();
        // Two periods of a sine wave across what the view shows, 60 moves.
        const double w = std::min(kW - 200.0, 380.0 / c.zoom);
        const double h = std::min(kH - 200.0, 280.0 / c.zoom);
        std::vector<QPointF> samples, path;
        for (int i = 0; i <= 60; ++i) {
            const double t = i / 60.0;
            samples.push_back(QPointF(100 + w * t, 100 + h * 0.5 * (1 + std::sin(4 * kPi * t))));
            double sx = 0, sy = 0;
            view->DocumentToScreen(samples.back().x(), samples.back().y(), sx, sy);
            path.push_back(QPointF(sx, sy));
        }
        const int steps = HistorySteps();
        DrawPath(path, false, c.stepMs);
        ASSERT_EQ(HistorySteps(), steps + 1);
        // Every sample reaches the tool where it lies in the document, in order.
        const std::vector<neet::TStrokePoint>& accepted = tool->GetAccepted();
        ASSERT_GE(accepted.size(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            EXPECT_NEAR(accepted[i].x, samples[i].x(), 1e-6) << i;
            EXPECT_NEAR(accepted[i].y, samples[i].y(), 1e-6) << i;
        }
        const neet::CMangaEngine* engine = widget->engine();
        const neet::CMangaLayer& layer = *engine->GetLayer(engine->GetLayers()->GetCurrent());
        EXPECT_TRUE(neet::tool_test::Pixels32(layer) ==
                    neet::tool_test::Replay(accepted, tool->GetDrawColor(), Brush(), kW, kH));
        widget->undo();
    }
}

// The history's undoable steps as text: label, code and rectangle of each.
std::vector<std::string> HistoryOf(neet::CMangaUndo& undo) {
    std::vector<std::string> out;
    for (int slot : undo.GetUndoableSlots()) {
        const neet::CMangaUndoItem& item = *undo.GetUndoItem(slot);
        out.push_back(item.label + " " + std::to_string(item.code) + " " +
                      std::to_string(item.rect.x) + "," + std::to_string(item.rect.y) + "," +
                      std::to_string(item.rect.w) + "," + std::to_string(item.rect.h));
    }
    return out;
}

// Pen samples two view pixels apart at zoom 1, which an averaging path would have merged.
std::vector<QPointF> Dense() {
    std::vector<QPointF> path;
    for (int i = 0; i <= 30; ++i) path.push_back(QPointF(80 + 2.0 * i, 120 + (i % 3)));
    return path;
}

TEST_F(CanvasWidgetPointer, ThreadOnAndOffLeaveTheSameBytesAndHistory) {
    const std::vector<uint32_t> blank = LayerPixels();
    for (const bool pen : {false, true}) {
        for (const int stabilizer : {0, 10}) {
            SCOPED_TRACE(testing::Message() << "pen " << pen << " stabilizer " << stabilizer);
            Brush().correction = stabilizer;
            std::vector<uint32_t> pixels[2];
            std::vector<std::string> history[2];
            for (const bool thread : {false, true}) {
                Settings().canvasThread = thread;
                g_now = 100000;
                const int steps = HistorySteps();
                DrawPath(Open(), pen, 7);
                DrawPath(Circle(), pen, 12, 50);
                DrawPath(Dense(), pen, 9);
                ASSERT_EQ(HistorySteps(), steps + 3);
                pixels[thread] = LayerPixels();
                history[thread] = HistoryOf(*widget->canvas()->GetUndo());
                for (int i = 0; i < 3; ++i) widget->undo();
                ASSERT_TRUE(LayerPixels() == blank);
            }
            EXPECT_NE(pixels[0], blank);
            EXPECT_TRUE(pixels[0] == pixels[1]);
            EXPECT_EQ(history[0], history[1]);
        }
    }
}

TEST_F(CanvasWidgetPointer, EachPenSampleReachesTheBrushOnceWhereItLies) {
    Brush().correction = 0;
    const neet::CMangaBrushTool* tool = widget->controller()->GetBrushTool();
    const std::vector<QPointF> path = Dense();
    for (const bool thread : {false, true}) {
        SCOPED_TRACE(thread);
        Settings().canvasThread = thread;
        const int steps = HistorySteps();
        DrawPath(path, true, 8);
        ASSERT_EQ(HistorySteps(), steps + 1);
        // Qt's press is the touch, no reading: the first sample with pressure presses, at none,
        // and each later one drags once. A pen widens the brush's own stabilizer by a sample, so
        // each point it takes is the mean of a sample and the one before; the release then
        // flushes the window and three more points at the lift point.
        const std::vector<neet::TStrokePoint>& accepted = tool->GetAccepted();
        const size_t samples = path.size() - 1;
        ASSERT_EQ(accepted.size(), samples + 4);
        for (size_t i = 0; i < samples; ++i) {
            const QPointF p = path[i + 1], before = path[std::max<size_t>(i, 1)];
            const double pressure = i == 0 ? 0.0 : (i == 1 ? 0.4 : 0.8);
            EXPECT_DOUBLE_EQ(accepted[i].x, (p.x() + before.x()) / 2) << i;
            EXPECT_DOUBLE_EQ(accepted[i].y, (p.y() + before.y()) / 2) << i;
            EXPECT_DOUBLE_EQ(accepted[i].pen.pressure, pressure) << i;
        }
        for (size_t i = samples + 1; i < accepted.size(); ++i) {
            EXPECT_DOUBLE_EQ(accepted[i].x, path.back().x()) << i;
            EXPECT_DOUBLE_EQ(accepted[i].y, path.back().y()) << i;
        }
        widget->undo();
    }
}

TEST_F(CanvasWidgetPointer, ADabLandsOnItsDocumentPointInATurnedZoomedScrolledView) {
    Brush().correction = 0;
    neet::CMangaView* view = widget->view();
    neet::CMangaViewParam* param = view->GetParam();
    param->SetZoom(2.5);
    param->SetAngle(35.0 * kPi / 180.0);
    view->PlaceDocumentPoint(150, 100, 230, 170);
    view->UpdateAll();
    // Document points whose view positions lie inside the widget.
    const QPointF targets[] = {{150, 100}, {120, 80}, {175, 130}};
    for (const bool thread : {false, true}) {
        for (const bool pen : {false, true}) {
            for (const QPointF& target : targets) {
                SCOPED_TRACE(testing::Message() << "thread " << thread << " pen " << pen << " at "
                                                << target.x() << "," << target.y());
                Settings().canvasThread = thread;
                double sx = 0, sy = 0;
                view->DocumentToScreen(target.x(), target.y(), sx, sy);
                ASSERT_TRUE(sx > 0 && sy > 0 && sx < widget->width() && sy < widget->height());
                const int steps = HistorySteps();
                // A stroke of two samples ending on the point.
                DrawPath({QPointF(sx - 6, sy), QPointF(sx - 3, sy), QPointF(sx, sy)}, pen, 10);
                ASSERT_EQ(HistorySteps(), steps + 1);
                EXPECT_NEAR(Engine().lastDabX[0], target.x(), 0.25 * Brush().GetSize());
                EXPECT_NEAR(Engine().lastDabY[0], target.y(), 0.25 * Brush().GetSize());
                widget->undo();
            }
        }
    }
}

// Qt makes no double click of pen taps the widget takes; the widget tells a double tap itself.
TEST_F(CanvasWidgetPointer, APenDoubleTapFinishesAPolylineAsADoubleClickDoes) {
    manager->GetBrushManager()->shapeMode = 2;  // a polyline of clicked points
    const int interval = QApplication::doubleClickInterval();
    const int near = QApplication::startDragDistance();
    // A touch and a lift at the point, a pause before it.
    const auto tap = [&](QPointF p, int64_t pauseMs) {
        PenAt(p, 0.0, pauseMs);
        PenAt(p, 0.8, 5);  // Qt's press: the touch
        PenAt(p, 0.8, 5);
        PenAt(p, 0.0, 5);
    };
    const struct {
        int64_t lastPauseMs;
        double dx;  // from the third tap
        bool finished;
    } cases[] = {{interval - 16, 2, true},
                 {interval - 15, 2, true},
                 {interval - 14, 2, false},
                 {0, double(near), true},
                 {0, near + 0.5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lastPauseMs << " " << c.dx);
        tap(QPointF(100, 100), 1000);
        tap(QPointF(200, 120), 1000);
        tap(QPointF(220, 200), 1000);
        ASSERT_EQ(widget->controller()->shapePoints.size(), 3u);
        // The presses lie the pause and 15 ms apart: the lift, Qt's press and the first sample.
        tap(QPointF(220 + c.dx, 200), c.lastPauseMs);
        // Finished, the row of points is used up; otherwise the tap added a fourth.
        EXPECT_EQ(widget->controller()->shapePoints.size(), c.finished ? 0u : 4u);
        widget->controller()->shapePoints.clear();
    }
}

void WheelAt(QWidget* w, QPointF at, int angle) {
    QWheelEvent event(at, w->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

TEST_F(CanvasWidgetPointer, TheWheelTurnedForwardZoomsInAtThePointer) {
    neet::CMangaView* view = widget->view();
    neet::CMangaViewParam* param = view->GetParam();
    const QPointF at(300, 70);
    for (const bool smooth : {false, true}) {
        for (const bool reverse : {false, true}) {
            SCOPED_TRACE(testing::Message() << "smooth " << smooth << " reverse " << reverse);
            Settings().wheelSmooth = smooth;
            Settings().wheelReverse = reverse;
            for (const int angle : {120, -120}) {
                param->SetZoom(1.0);
                view->PlaceDocumentPoint(0, 0, 0, 0);
                double dx = 0, dy = 0;
                view->ScreenToDocument(at.x(), at.y(), dx, dy);
                WheelAt(widget.get(), at, angle);
                const bool in = (angle > 0) != reverse;
                if (in)
                    EXPECT_GT(param->GetZoom(), 1.0) << angle;
                else
                    EXPECT_LT(param->GetZoom(), 1.0) << angle;
                // The document point under the pointer stays there.
                double sx = 0, sy = 0;
                view->DocumentToScreen(dx, dy, sx, sy);
                EXPECT_NEAR(sx, at.x(), 1.0) << angle;
                EXPECT_NEAR(sy, at.y(), 1.0) << angle;
            }
        }
    }
}

}  // namespace
}  // namespace canvas_widget_test
