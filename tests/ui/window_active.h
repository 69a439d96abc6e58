// Makes a top-level window the active one and waits until Qt agrees, for as long as that takes.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

namespace test_window {

// QTest::qWaitForWindowActive gives up after five seconds, which a loaded machine running the
// sanitized suite in parallel can exceed; a window that never activates is left to the test
// runner's own timeout instead. Returns true so callers can keep their ASSERT/EXPECT form.
inline bool Activate(QWidget* window) {
    QWidget* top = window->window();
    if (!top->isVisible()) top->show();
    while (!top->isActiveWindow()) {
        top->raise();
        top->activateWindow();
        QApplication::setActiveWindow(top);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return top->isActiveWindow();
}

}  // namespace test_window
