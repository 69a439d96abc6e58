// Key chords in the real window: keys pressed anywhere in it reach the active canvas, Space-drag
// pans, Shift+Space-drag turns the view, Ctrl+Alt-drag sizes the brush; none of them paints.
// Held keys come from the window's own input events, and losing the keyboard releases them.
#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>
#include <cmath>
#include <thread>

#include "app/window/main_window.h"
#include "base/system/key_state.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "tests/app/documents/documents_support.h"

namespace documents_test {
namespace documents_chords_test {

class ChordTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        canvas = NewDocument(400, 300, 72);
        ASSERT_NE(canvas, nullptr);
        before = CopyDocument(canvas);
    }
    // Drags with the left button from `from` by (dx, dy) in ten moves, the keys held.
    void Drag(QPoint from, QPoint by) {
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 10; ++i) {
            const QPointF p = QPointF(from) + QPointF(by) * (i / 10.0);
            QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p.toPoint()), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, from + by);
    }
    // The chord is pressed on the window, key by key, and released after the drag.
    void ChordDrag(const std::vector<Qt::Key>& keys, QPoint from, QPoint by) {
        for (Qt::Key k : keys) QTest::keyPress(window.get(), k);
        Drag(from, by);
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) QTest::keyRelease(window.get(), *k);
    }
    void ExpectNothingPainted() {
        const TDocumentCopy after = CopyDocument(canvas);
        EXPECT_EQ(after.pixels, before.pixels);
    }

    // Whether the document's 32-bit layers hold a painted pixel at a view point.
    bool PaintedAt(const TDocumentCopy& copy, QPoint at) {
        double x = 0, y = 0;
        canvas->view()->ScreenToDocument(at.x(), at.y(), x, y);
        const size_t i = size_t(int(y)) * size_t(copy.width) + size_t(int(x));
        for (const std::vector<uint32_t>& pixels : copy.pixels)
            if (i < pixels.size() && (pixels[i] >> 24) != 0) return true;
        return false;
    }
    // A key event as the window system delivers it to the focus: spontaneous, carrying the
    // modifiers held before it.
    void WindowKey(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers held) {
        QKeyEvent event(type, key, held);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QWidget* focus = QApplication::focusWidget();
        QApplication::instance()->notify(focus ? focus : window.get(), &event);
    }
    // Another thread's answer, as the canvas input thread gets it.
    static bool DownOnAnotherThread(int vk) {
        bool down = false;
        std::thread reader([&] { down = neet::IsKeyDown(vk); });
        reader.join();
        return down;
    }
    // The application loses the keyboard to another program, and gets it back, while keys are
    // held: their releases are never seen.
    void SwitchAwayAndBack() {
        QApplication::setActiveWindow(nullptr);
        QEvent deactivate(QEvent::ApplicationDeactivate);
        QApplication::sendEvent(qApp, &deactivate);
        QApplication::setActiveWindow(window.get());
        Settle();
    }

    WidgetCanvas* canvas = nullptr;
    TDocumentCopy before;
};

TEST_F(ChordTest, SpaceDragPans) {
    neet::CMangaView* view = canvas->view();
    double dx = 0, dy = 0;
    view->ScreenToDocument(100, 100, dx, dy);
    ChordDrag({Qt::Key_Space}, QPoint(100, 100), QPoint(60, 40));
    // The document point that was under the press is under the release.
    double sx = 0, sy = 0;
    view->DocumentToScreen(dx, dy, sx, sy);
    EXPECT_NEAR(sx, 160, 1.0);
    EXPECT_NEAR(sy, 140, 1.0);
    ExpectNothingPainted();
}

TEST_F(ChordTest, ShiftSpaceDragTurnsTheView) {
    neet::CMangaView* view = canvas->view();
    ASSERT_EQ(view->GetParam()->GetAngle(), 0.0);
    // Around the view centre, a quarter turn's arc.
    const QPoint centre(view->GetWidth() / 2, view->GetHeight() / 2);
    ChordDrag({Qt::Key_Shift, Qt::Key_Space}, centre + QPoint(100, 0), QPoint(-100, 100));
    EXPECT_NE(view->GetParam()->GetAngle(), 0.0);
    ExpectNothingPainted();
}

TEST_F(ChordTest, CtrlAltDragSizesTheBrush) {
    neet::CBrushInfo* brush = neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush();
    const double size = brush->GetSize();
    ChordDrag({Qt::Key_Control, Qt::Key_Alt}, QPoint(100, 100), QPoint(80, 0));
    // A quarter of a pixel of radius per view pixel at zoom 1.
    EXPECT_NEAR(brush->GetSize(), size + 20.0, 0.5);
    ExpectNothingPainted();
}

TEST_F(ChordTest, WithoutAChordTheSameDragPaints) {
    Drag(QPoint(100, 100), QPoint(60, 40));
    EXPECT_NE(CopyDocument(canvas).pixels, before.pixels);
}

// Shift, Ctrl and Alt as the window's key events leave them: every reader, on any thread, and the
// status line agree; a button event of the window system brings the modifiers it carries.
TEST_F(ChordTest, HeldModifiersComeFromTheWindowsEvents) {
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    WindowKey(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    WindowKey(QEvent::KeyPress, Qt::Key_Alt, ctrl);
    for (int vk : {neet::kVkControl, neet::kVkAlt}) {
        EXPECT_TRUE(neet::IsKeyDown(vk)) << vk;
        EXPECT_TRUE(DownOnAnotherThread(vk)) << vk;
    }
    EXPECT_FALSE(neet::IsKeyDown(neet::kVkShift));
    EXPECT_TRUE(window->statusLine(canvas).startsWith("[Ctrl] [Alt] "));
    WindowKey(QEvent::KeyRelease, Qt::Key_Alt, ctrl | Qt::AltModifier);
    EXPECT_FALSE(neet::IsKeyDown(neet::kVkAlt));
    EXPECT_TRUE(neet::IsKeyDown(neet::kVkControl));
    EXPECT_TRUE(window->statusLine(canvas).startsWith("[Ctrl] "));
    // Ctrl let go over another program, Shift held there: the next click in the window says so.
    QTest::mouseClick(window->statusBar(), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FALSE(neet::IsKeyDown(neet::kVkControl));
    EXPECT_FALSE(DownOnAnotherThread(neet::kVkControl));
    EXPECT_TRUE(neet::IsKeyDown(neet::kVkShift));
    EXPECT_TRUE(window->statusLine(canvas).startsWith("[Shift] "));
    QTest::mouseClick(window->statusBar(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(neet::IsKeyDown(neet::kVkShift));
    EXPECT_FALSE(window->statusLine(canvas).startsWith("["));
}

// Shift held in the window makes a click draw a straight line on from where the last stroke
// ended; without it the same click paints only around itself.
TEST_F(ChordTest, ShiftClickDrawsALineFromTheLastStrokesEnd) {
    const QPoint middle(180, 130);
    Drag(QPoint(60, 60), QPoint(20, 0));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(280, 200));
    Settle();
    EXPECT_FALSE(PaintedAt(CopyDocument(canvas), middle));
    QTest::keyPress(window.get(), Qt::Key_Shift);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, QPoint(80, 60));
    QTest::keyRelease(window.get(), Qt::Key_Shift, Qt::ShiftModifier);
    Settle();
    // From the click at (280, 200) back to (80, 60).
    EXPECT_TRUE(PaintedAt(CopyDocument(canvas), middle));
}

// Keys held when the application loses the keyboard count as released: the status line drops
// them and the next drag paints instead of panning.
TEST_F(ChordTest, LosingTheKeyboardReleasesHeldKeys) {
    neet::CMangaView* view = canvas->view();
    double dx = 0, dy = 0;
    view->ScreenToDocument(100, 100, dx, dy);
    QTest::keyPress(window.get(), Qt::Key_Space);
    ASSERT_TRUE(neet::IsKeyDown(neet::kVkSpace));
    ASSERT_TRUE(window->statusLine(canvas).startsWith("[Space] "));
    SwitchAwayAndBack();
    EXPECT_FALSE(neet::IsKeyDown(neet::kVkSpace));
    EXPECT_FALSE(window->statusLine(canvas).startsWith("["));
    Drag(QPoint(100, 100), QPoint(60, 40));
    double sx = 0, sy = 0;
    view->DocumentToScreen(dx, dy, sx, sy);
    EXPECT_NEAR(sx, 100, 1.0);
    EXPECT_NEAR(sy, 100, 1.0);
    EXPECT_NE(CopyDocument(canvas).pixels, before.pixels);
    QTest::keyRelease(window.get(), Qt::Key_Space);
}

}  // namespace documents_chords_test
}  // namespace documents_test
