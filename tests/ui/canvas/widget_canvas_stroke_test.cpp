// Strokes through the canvas widget: a mouse stroke paints the layer along its path only and the
// widget shows it; undo and redo restore the layer and the picture; the canvas thread gives the
// same pixels; the press, release and right-drag rules; the wheel; the mouse input filter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <cmath>

#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/tool_state.h"
#include "tests/ui/canvas/canvas_widget_fixture.h"

namespace canvas_widget_test {
namespace widget_canvas_stroke_test {

const QPointF kFrom(50, 100);
const QPointF kTo(350, 200);

double DistanceToSegment(double x, double y, QPointF a, QPointF b) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    double t = ((x - a.x()) * dx + (y - a.y()) * dy) / (dx * dx + dy * dy);
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(x - (a.x() + t * dx), y - (a.y() + t * dy));
}

bool IsDark(QRgb c) {
    return qGray(c) < 128;
}

using CanvasWidgetStroke = CanvasWidgetTest;

TEST_F(CanvasWidgetStroke, MouseStrokePaintsAlongItsPathOnlyAndTheWidgetShowsIt) {
    const std::vector<uint32_t> before = LayerPixels();
    const int steps = HistorySteps();
    const QImage shownBefore = Grab();
    MouseStroke(kFrom, kTo, 50);
    EXPECT_EQ(HistorySteps(), steps + 1);
    const std::vector<uint32_t> after = LayerPixels();
    int changed = 0;
    double farthest = 0.0;
    for (int y = 0; y < kDocH; ++y)
        for (int x = 0; x < kDocW; ++x) {
            const size_t i = size_t(y) * kDocW + size_t(x);
            if (after[i] == before[i]) continue;
            ++changed;
            farthest = std::max(farthest, DistanceToSegment(x, y, kFrom, kTo));
        }
    EXPECT_GT(changed, 300 * 4);
    // A 12-pixel brush: nothing changes beyond its reach from the path.
    EXPECT_LE(farthest, 14.0);
    const QImage shown = Grab();
    for (int i = 1; i < 20; ++i) {
        const QPointF p = kFrom + (kTo - kFrom) * (i / 20.0);
        SCOPED_TRACE(i);
        EXPECT_NE(after[size_t(p.y()) * kDocW + size_t(p.x())] >> 24, 0u);
        EXPECT_TRUE(IsDark(shown.pixel(p.toPoint())));
        EXPECT_FALSE(IsDark(shownBefore.pixel(p.toPoint())));
    }
    // Away from the path the picture is the white document.
    EXPECT_EQ(shown.pixel(380, 20), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(20, 280), qRgb(255, 255, 255));
}

TEST_F(CanvasWidgetStroke, UndoRestoresEveryByteAndRedoReturnsTheStroke) {
    const std::vector<uint32_t> before = LayerPixels();
    const QImage shownBefore = Grab();
    MouseStroke(kFrom, kTo, 50);
    const std::vector<uint32_t> after = LayerPixels();
    const QImage shownAfter = Grab();
    ASSERT_NE(after, before);

    widget->undo();
    EXPECT_EQ(LayerPixels(), before);
    EXPECT_EQ(Grab(), shownBefore);
    EXPECT_EQ(host.floatingEnds, 1);  // the floating state was committed first
    widget->editRedo();
    EXPECT_EQ(LayerPixels(), after);
    EXPECT_EQ(Grab(), shownAfter);
    // Undo past the start does nothing and breaks nothing.
    widget->undo();
    widget->undo();
    EXPECT_EQ(LayerPixels(), before);
}

TEST_F(CanvasWidgetStroke, CanvasThreadGivesTheSamePixels) {
    MouseStroke(kFrom, kTo, 50);
    const std::vector<uint32_t> off = LayerPixels();
    const QImage shownOff = Grab();
    const int steps = HistorySteps();
    widget->undo();

    Settings().canvasThread = true;
    MouseStroke(kFrom, kTo, 50);
    EXPECT_TRUE(widget->canvasThread()->IsStarted());  // the stroke went through the queue
    ASSERT_TRUE(Drain());
    EXPECT_EQ(LayerPixels(), off);
    EXPECT_EQ(HistorySteps(), steps);
    EXPECT_EQ(Grab(), shownOff);
    EXPECT_EQ(host.log.filter(QStringLiteral("ACT Timer Done")).size(), 1);
}

TEST_F(CanvasWidgetStroke, PointerPenFlagCancelsMousePresses) {
    host.pointerPen = true;
    const std::vector<uint32_t> before = LayerPixels();
    MouseStroke(kFrom, kTo, 10);
    EXPECT_EQ(LayerPixels(), before);
    EXPECT_TRUE(host.log.contains(QStringLiteral("mousePress Canceled")));
    EXPECT_TRUE(host.log.contains(QStringLiteral("mouseRelease Canceled")));
    EXPECT_EQ(widget->canvas()->GetContactCount(), 0);
}

TEST_F(CanvasWidgetStroke, RightDragRules) {
    // Each case: events (kind, press or release) and the contacts and flag afterwards.
    struct Step {
        bool press;
        int kind;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        int contacts;
        bool rightDrag;
    } cases[] = {
        {"right press", {{true, 5}}, 1, true},
        {"left release ignored", {{true, 5}, {false, 3}}, 1, true},
        {"right release ends", {{true, 5}, {false, 5}}, 0, false},
        {"left press ignored", {{true, 5}, {true, 3}}, 1, true},
        {"middle press ignored", {{true, 5}, {true, 4}}, 1, true},
        {"left stroke", {{true, 3}, {false, 3}}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Step& s : c.steps) {
            if (s.press)
                widget->strokePress(200, 150, neet::TPenInput(1.0), -1, s.kind);
            else
                widget->strokeRelease(200, 150, neet::TPenInput(1.0), -1, s.kind);
        }
        EXPECT_EQ(widget->canvas()->GetContactCount(), c.contacts);
        EXPECT_EQ(widget->isRightDragging(), c.rightDrag);
        // The right release ends the drag; the contacts are let go for the next case.
        widget->strokeRelease(200, 150, neet::TPenInput(1.0), -1, 5);
        EXPECT_FALSE(widget->isRightDragging());
        widget->canvas()->ResetContacts();
    }
}

TEST_F(CanvasWidgetStroke, EscapeEndsARightDrag) {
    // With the selection tool a right press paints nothing, so keys are taken during the drag.
    manager->GetToolState()->tool = neet::kToolSelect;
    widget->strokePress(200, 150, neet::TPenInput(1.0), -1, 5);
    ASSERT_TRUE(widget->isRightDragging());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    widget->keyPress(&escape);
    EXPECT_FALSE(widget->isRightDragging());
    ASSERT_FALSE(host.penTail.empty());
    EXPECT_FALSE(host.penTail.back());
    // An auto-repeated key is dropped.
    widget->strokePress(200, 150, neet::TPenInput(1.0), -1, 5);
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    widget->keyPress(&repeated);
    EXPECT_TRUE(widget->isRightDragging());
    widget->keyPress(nullptr);
}

TEST_F(CanvasWidgetStroke, MouseButtonsReachTheCanvasAsKinds) {
    const struct {
        Qt::MouseButton button;
        int kind;
    } cases[] = {{Qt::LeftButton, 3}, {Qt::MiddleButton, 4}, {Qt::RightButton, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Mouse(QEvent::MouseButtonPress, 100, 100, c.button);
        ASSERT_EQ(widget->canvas()->GetContactCount(), 1);
        EXPECT_EQ(widget->canvas()->GetContacts()[0].type, c.kind);
        Mouse(QEvent::MouseButtonRelease, 100, 100, c.button);
        EXPECT_EQ(widget->canvas()->GetContactCount(), 0);
        EXPECT_FALSE(widget->isRightDragging());
    }
}

void Wheel(QWidget* w, QPoint angle, QPoint pixel) {
    QWheelEvent event(QPointF(100, 100), QPointF(100, 100), pixel, angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

TEST_F(CanvasWidgetStroke, WheelSteps) {
    neet::CMangaView* view = widget->view();
    const double zoom = view->GetParam()->GetZoom();
    // No delta at all: nothing happens.
    Wheel(widget.get(), QPoint(0, 0), QPoint(0, 0));
    EXPECT_EQ(view->GetParam()->GetZoom(), zoom);
    EXPECT_EQ(widget->canvas()->GetWheelAccumulator(), 0);
    // A part of a notch accumulates (forward toward zooming in), inverted when the setting
    // says so.
    Wheel(widget.get(), QPoint(0, 60), QPoint(0, 0));
    EXPECT_EQ(widget->canvas()->GetWheelAccumulator(), -60);
    Settings().wheelReverse = true;
    Wheel(widget.get(), QPoint(0, 60), QPoint(0, 0));
    EXPECT_EQ(widget->canvas()->GetWheelAccumulator(), 0);
    Settings().wheelReverse = false;
    // Two notches at once are one step.
    Wheel(widget.get(), QPoint(0, 240), QPoint(0, 0));
    const double once = view->GetParam()->GetZoom();
    EXPECT_GT(once, zoom);
    view->GetParam()->SetZoom(zoom);
    view->GetParam()->ZoomInStep();
    EXPECT_DOUBLE_EQ(once, view->GetParam()->GetZoom());
    // A forbidden wheel does nothing.
    host.wheelForbidden = true;
    Wheel(widget.get(), QPoint(0, 60), QPoint(0, 0));
    EXPECT_EQ(widget->canvas()->GetWheelAccumulator(), 0);
}

TEST_F(CanvasWidgetStroke, MouseInputFilter) {
    // Thread off: always allowed, whatever the pen does.
    host.penContact = true;
    EXPECT_TRUE(widget->mouseInputAllowed());
    Settings().canvasThread = true;
    const struct {
        int tabletMode;
        bool penContact;
        bool allowed;
    } cases[] = {
        {0, true, false},  // both: pointer messages with the pen down refuse the mouse
        {2, true, false},  // pointer messages only
        {1, true, true},   // Qt tablet events only: pointer contact means nothing
        {0, false, true}, {2, false, true}, {1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tabletMode << " " << c.penContact);
        Settings().SetTabletMode(c.tabletMode);
        host.penContact = c.penContact;
        EXPECT_EQ(widget->mouseInputAllowed(), c.allowed);
    }
}

TEST_F(CanvasWidgetStroke, BadPositionsPaintNothing) {
    const double nan = std::nan("");
    const std::vector<uint32_t> before = LayerPixels();
    const int steps = HistorySteps();
    widget->strokePress(nan, 10, neet::TPenInput(1.0), -1, 3);
    widget->strokeMove(10, INFINITY, neet::TPenInput(1.0), -1, 3);
    widget->strokeRelease(nan, nan, neet::TPenInput(1.0), -1, 3);
    widget->strokePress(50, 50, neet::TPenInput(1.0), -1, 99);
    widget->strokeRelease(50, 50, neet::TPenInput(1.0), -1, 99);
    EXPECT_EQ(LayerPixels(), before);
    EXPECT_EQ(HistorySteps(), steps);
    EXPECT_EQ(widget->canvas()->GetContactCount(), 0);
}

TEST_F(CanvasWidgetStroke, NothingIsPaintedBeforeTheWidgetIsAttached) {
    MouseStroke(kFrom, kTo, 10);
    widget->setAttached(false);
    const QImage shown = Grab();
    // A grab of a widget that paints nothing shows only its background and scroll bars.
    EXPECT_FALSE(IsDark(shown.pixel(kFrom.toPoint() + QPoint(150, 50))));
}

}  // namespace widget_canvas_stroke_test
}  // namespace canvas_widget_test
