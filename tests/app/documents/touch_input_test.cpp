// Touch through the real window on a document: one finger paints only with the single-touch
// switch on, a two-finger tap is one undo and a three-finger tap one redo, a pinch changes the
// view when it ends, and mouse events made of fingers never paint. The clock is held still,
// so every tap is quick whatever the machine's load.
#include <QApplication>
#include <QTest>
#include <QTouchDevice>
#include <atomic>

#include "app/diag/diagnostic_windows.h"
#include "base/system/clock.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/history/undo.h"
#include "tests/app/documents/documents_support.h"

namespace documents_test {
namespace {

std::atomic<int64_t> gNow{1000};
int64_t HeldClock() {
    return gNow.load();
}

int Painted(const TDocumentCopy& copy) {
    int n = 0;
    for (const auto& layer : copy.pixels)
        for (uint32_t p : layer) n += (p >> 24) != 0;
    return n;
}

class TouchTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // Fingers go to the canvas of the active main window, not to the benchmark log.
        window->benchmarkWindow()->hide();
        QApplication::setActiveWindow(window.get());
        Settle();
        neet::SetTimeSource(&HeldClock);
        device = QTest::createTouchDevice();
        neet::CMangaManager::Instance().SetSingleTouchPaint(false);
    }
    void TearDown() override {
        neet::CMangaManager::Instance().SetSingleTouchPaint(false);
        neet::SetTimeSource(nullptr);
        DocumentWindowTest::TearDown();
    }
    // One finger dragged from a to b in steps.
    void Drag(WidgetCanvas* canvas, QPoint a, QPoint b) {
        QTest::touchEvent(canvas, device).press(0, a, canvas);
        for (int i = 1; i <= 10; ++i)
            QTest::touchEvent(canvas, device).move(0, a + (b - a) * i / 10, canvas);
        QTest::touchEvent(canvas, device).release(0, b, canvas);
        ASSERT_TRUE(Drain(canvas));
        Settle();
    }
    // n fingers down together and, heldMs later, up together without moving.
    void Tap(WidgetCanvas* canvas, int n, int64_t heldMs = 0) {
        QTest::QTouchEventSequence down = QTest::touchEvent(canvas, device);
        for (int i = 0; i < n; ++i) down.press(i, QPoint(40 + 20 * i, 40), canvas);
        down.commit();
        gNow += heldMs;
        QTest::QTouchEventSequence up = QTest::touchEvent(canvas, device);
        for (int i = 0; i < n; ++i) up.release(i, QPoint(40 + 20 * i, 40), canvas);
        up.commit();
        ASSERT_TRUE(Drain(canvas));
        Settle();
    }

    // Two strokes, the document kept after each.
    void TwoStrokes(WidgetCanvas* canvas, TDocumentCopy& first, TDocumentCopy& second) {
        Stroke(canvas, QPointF(20, 30), QPointF(140, 30), 20);
        first = CopyDocument(canvas);
        Stroke(canvas, QPointF(20, 90), QPointF(140, 90), 20);
        second = CopyDocument(canvas);
        ASSERT_NE(first.pixels, second.pixels);
    }

    QTouchDevice* device = nullptr;
};

TEST_F(TouchTest, OneFingerPaintsOnlyWithTheSingleTouchSwitch) {
    WidgetCanvas* canvas = NewDocument(160, 120, 72);
    ASSERT_NE(canvas, nullptr);
    Drag(canvas, QPoint(20, 60), QPoint(140, 60));
    EXPECT_EQ(Painted(CopyDocument(canvas)), 0);
    EXPECT_EQ(canvas->canvas()->GetContactCount(), 0);

    neet::CMangaManager::Instance().SetSingleTouchPaint(true);
    Drag(canvas, QPoint(20, 60), QPoint(140, 60));
    EXPECT_GT(Painted(CopyDocument(canvas)), 100);
    EXPECT_EQ(canvas->canvas()->GetContactCount(), 0);
}

TEST_F(TouchTest, TwoFingerTapUndoesOnceAndThreeFingersRedoOnce) {
    WidgetCanvas* canvas = NewDocument(160, 120, 72);
    ASSERT_NE(canvas, nullptr);
    TDocumentCopy first, second;
    ASSERT_NO_FATAL_FAILURE(TwoStrokes(canvas, first, second));

    Tap(canvas, 2);
    EXPECT_EQ(CopyDocument(canvas).pixels, first.pixels);
    Tap(canvas, 3);
    EXPECT_EQ(CopyDocument(canvas).pixels, second.pixels);
    EXPECT_FALSE(canvas->canvas()->CanRedo());
}

TEST_F(TouchTest, ATapCountsOnlyWhenTheFingersLiftWithin200Ms) {
    WidgetCanvas* canvas = NewDocument(160, 120, 72);
    ASSERT_NE(canvas, nullptr);
    TDocumentCopy first, second;
    ASSERT_NO_FATAL_FAILURE(TwoStrokes(canvas, first, second));

    // Each case starts where the one before left the document.
    const struct {
        int fingers;
        int64_t heldMs;
        bool showsFirst;
    } cases[] = {
        {2, 200, false},  // held too long: nothing
        {2, 199, true},   // undo
        {3, 200, true},   // nothing
        {3, 199, false},  // redo
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fingers << " fingers held " << c.heldMs << " ms");
        Tap(canvas, c.fingers, c.heldMs);
        EXPECT_EQ(CopyDocument(canvas).pixels, c.showsFirst ? first.pixels : second.pixels);
        EXPECT_EQ(canvas->canvas()->GetContactCount(), 0);
        gNow += 1000;
    }
}

TEST_F(TouchTest, APinchChangesTheViewWhenItEnds) {
    WidgetCanvas* canvas = NewDocument(160, 120, 72);
    ASSERT_NE(canvas, nullptr);
    const double zoom = canvas->view()->GetParam()->GetZoom();
    QTest::touchEvent(canvas, device)
        .press(0, QPoint(70, 60), canvas)
        .press(1, QPoint(90, 60), canvas);
    for (int i = 1; i <= 8; ++i)
        QTest::touchEvent(canvas, device)
            .move(0, QPoint(70 - 5 * i, 60), canvas)
            .move(1, QPoint(90 + 5 * i, 60), canvas);
    ASSERT_TRUE(Drain(canvas));
    // The fingers still down: the view is only drawn at the new zoom, its settings stay.
    EXPECT_EQ(canvas->view()->GetParam()->GetZoom(), zoom);
    QTest::touchEvent(canvas, device)
        .release(0, QPoint(30, 60), canvas)
        .release(1, QPoint(130, 60), canvas);
    ASSERT_TRUE(Drain(canvas));
    Settle();
    EXPECT_GT(canvas->view()->GetParam()->GetZoom(), zoom * 1.5);
    EXPECT_EQ(Painted(CopyDocument(canvas)), 0);
    EXPECT_TRUE(canvas->canvas()->GetUndo()->GetUndoableSlots().empty());
}

TEST_F(TouchTest, MouseEventsMadeOfFingersNeverPaint) {
    WidgetCanvas* canvas = NewDocument(160, 120, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaManager::Instance().SetSingleTouchPaint(true);
    // Refused touch points come back as mouse events Qt made of them.
    canvas->setAttribute(Qt::WA_AcceptTouchEvents, false);
    int synthesised = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress &&
                static_cast<QMouseEvent*>(e)->source() != Qt::MouseEventNotSynthesized)
                ++*n;
            return false;
        }
    } counter(&synthesised);
    canvas->installEventFilter(&counter);
    Drag(canvas, QPoint(20, 60), QPoint(140, 60));
    canvas->removeEventFilter(&counter);
    canvas->setAttribute(Qt::WA_AcceptTouchEvents, true);
    EXPECT_EQ(synthesised, 1);
    EXPECT_EQ(Painted(CopyDocument(canvas)), 0);
    EXPECT_TRUE(canvas->canvas()->GetUndo()->GetUndoableSlots().empty());
}

TEST_F(TouchTest, MouseEventsTheSystemMadeOfFingersNeverPaint) {
    WidgetCanvas* canvas = NewDocument(160, 120, 72);
    ASSERT_NE(canvas, nullptr);
    const struct {
        Qt::MouseEventSource source;
        bool paints;
    } cases[] = {
        {Qt::MouseEventSynthesizedBySystem, false},
        {Qt::MouseEventSynthesizedByQt, false},
        {Qt::MouseEventNotSynthesized, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.source));
        const auto send = [canvas, &c](QEvent::Type type, QPointF p) {
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, p, p, canvas->mapToGlobal(p.toPoint()),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                              Qt::NoModifier, c.source);
            QApplication::sendEvent(canvas, &event);
        };
        const size_t steps = canvas->canvas()->GetUndo()->GetUndoableSlots().size();
        send(QEvent::MouseButtonPress, QPointF(20, 60));
        for (int i = 1; i <= 10; ++i) send(QEvent::MouseMove, QPointF(20 + 12 * i, 60));
        send(QEvent::MouseButtonRelease, QPointF(140, 60));
        ASSERT_TRUE(Drain(canvas));
        Settle();
        EXPECT_EQ(Painted(CopyDocument(canvas)) > 0, c.paints);
        EXPECT_EQ(canvas->canvas()->GetUndo()->GetUndoableSlots().size(),
                  steps + (c.paints ? 1 : 0));
    }
}

TEST_F(TouchTest, LeavingTheProgramForgetsTheFingersButItsOwnWindowsDoNot) {
    WidgetCanvas* canvas = NewDocument(160, 120, 72);
    ASSERT_NE(canvas, nullptr);
    QApplication::setActiveWindow(window.get());
    Settle();
    QTest::touchEvent(canvas, device).press(0, QPoint(40, 40), canvas);
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(canvas->canvas()->GetContactCount(), 1);
    // A window of the program taking the input keeps the contact.
    window->showDebugWindow();
    QApplication::setActiveWindow(window->debugWindow());
    Settle();
    EXPECT_EQ(canvas->canvas()->GetContactCount(), 1);
    QApplication::setActiveWindow(window.get());
    Settle();
    // Another program taking it: the finger's release will never come.
    QApplication::setActiveWindow(nullptr);
    Settle();
    EXPECT_EQ(canvas->canvas()->GetContactCount(), 0);
    QApplication::setActiveWindow(window.get());
    Settle();
}

}  // namespace
}  // namespace documents_test
