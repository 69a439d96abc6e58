// The main window's timer ticks on documents, each sent to the window as its timer event: a long
// command on the active document drops every tick, the cursor tick tracks the pointer and writes
// the debug window's diagnostics line, and the watch tick follows the active document window.
#include <QApplication>
#include <QCursor>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimerEvent>

#include "app/diag/diagnostic_windows.h"
#include "app/start/app_state.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "engine/history/undo.h"
#include "tests/app/documents/documents_support.h"

namespace documents_test {
namespace {

class WindowTicksTest : public DocumentWindowTest {
protected:
    void Tick(int id) {
        ASSERT_NE(id, 0);
        QTimerEvent event(id);
        QApplication::sendEvent(window.get(), &event);
    }
    static QString DebugLine() {
        DialogDebug* debug = MainWindow::instance()->debugWindow();
        return debug ? debug->infoText(3) : QString();
    }
};

TEST_F(WindowTicksTest, ACommandOnTheActiveDocumentDropsEveryTick) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    window->showDebugWindow();
    const QPoint inside = canvas->mapToGlobal(QPoint(20, 20));
    const QPoint outside = canvas->mapToGlobal(QPoint(-50, -50));
    QCursor::setPos(outside);
    Tick(window->cursorTimer());
    ASSERT_FALSE(canvas->isCursorInView());
    QCursor::setPos(inside);
    window->debugWindow()->setInfoText(3, "before");
    AppState::instance()->setStatusText("probe");
    window->statusBar()->showMessage("before");

    canvas->controller()->Frame().busy = true;
    for (int id : {window->cursorTimer(), window->idleTimer(), window->canvasWatchTimer()})
        Tick(id);
    EXPECT_FALSE(canvas->isCursorInView());
    EXPECT_EQ(DebugLine(), "before");
    EXPECT_EQ(window->statusBar()->currentMessage(), "before");

    // The command ended: the same ticks act.
    canvas->controller()->Frame().busy = false;
    for (int id : {window->cursorTimer(), window->idleTimer()}) Tick(id);
    EXPECT_TRUE(canvas->isCursorInView());
    EXPECT_TRUE(DebugLine().startsWith("Touch: 0, MouseDown: 0, UndoIndex: "))
        << DebugLine().toStdString();
    EXPECT_EQ(window->statusBar()->currentMessage(), "probe");
}

TEST_F(WindowTicksTest, TheCursorTickWritesTheDiagnosticsLineOnlyToAnOpenDebugWindow) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    // Never opened: the line goes nowhere, and nothing fails.
    ASSERT_EQ(window->debugWindow(), nullptr);
    Tick(window->cursorTimer());
    EXPECT_EQ(window->debugWindow(), nullptr);

    // Opened, then hidden: the line is still kept up to date.
    window->showDebugWindow();
    window->debugWindow()->hide();
    Stroke(canvas, QPointF(10, 30), QPointF(80, 30), 10);
    const int position = canvas->canvas()->GetUndo()->GetPosition();
    const QString index = QString::number(position);
    struct TCase {
        const char* what;
        std::function<void()> act;
        QString line;
    } cases[] = {
        {"idle", [] {}, "Touch: 0, MouseDown: 0, UndoIndex: " + index},
        {"pressed mid-stroke",
         [&] {
             SendMouse(canvas, QEvent::MouseButtonPress, QPointF(20, 50));
             SendMouse(canvas, QEvent::MouseMove, QPointF(30, 50));
         },
         "Touch: 1, MouseDown: 1, UndoIndex: " + index + ", [Brushing], [MouseDown]"},
        {"released", [&] { SendMouse(canvas, QEvent::MouseButtonRelease, QPointF(30, 50)); },
         "Touch: 0, MouseDown: 0, UndoIndex: " + QString::number(position + 1)},
    };
    for (const TCase& c : cases) {
        c.act();
        ASSERT_TRUE(Drain(canvas));
        Tick(window->cursorTimer());
        EXPECT_EQ(DebugLine().toStdString(), c.line.toStdString()) << c.what;
    }
}

TEST_F(WindowTicksTest, TheWatchTickFollowsTheActiveDocumentWindow) {
    WidgetCanvas* first = NewDocument(96, 64, 72);
    WidgetCanvas* second = NewDocument(50, 40, 300);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(window->currentCanvas(), second);
    Tick(window->canvasWatchTimer());
    window->showDebugWindow();

    // No change since the last tick: the status text is left as it is.
    AppState::instance()->setStatusText("probe");
    Tick(window->canvasWatchTimer());
    EXPECT_EQ(AppState::instance()->currentStatusText(), "probe");

    // Another window became active: its status line, and the one left is still open.
    QMdiArea* area = window->documentArea();
    area->setActiveSubWindow(area->subWindowList().front());
    ASSERT_EQ(window->currentCanvas(), first);
    Tick(window->canvasWatchTimer());
    EXPECT_EQ(AppState::instance()->currentStatusText(), window->statusLine(first));
    EXPECT_FALSE(window->debugWindow()->text().contains("Last Canvas Not Exists"));

    // The active window closed: the one left behind is gone, the other takes over.
    first->setModified(false);
    area->activeSubWindow()->close();
    Settle();
    ASSERT_EQ(window->currentCanvas(), second);
    Tick(window->canvasWatchTimer());
    EXPECT_EQ(AppState::instance()->currentStatusText(), window->statusLine(second));
    EXPECT_TRUE(window->debugWindow()->text().contains("Last Canvas Not Exists"));
}

}  // namespace
}  // namespace documents_test
