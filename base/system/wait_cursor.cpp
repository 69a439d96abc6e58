// Wait cursor over the application's override-cursor stack.
#include "base/system/wait_cursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>

namespace neet {

namespace {

// How many override cursors we pushed onto the stack of g_levelApp and have not popped yet;
// GUI thread only.
int g_waitLevel = 0;
QPointer<QCoreApplication> g_levelApp;

bool OnGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication*>(app)) return false;
    if (QThread::currentThread() != app->thread()) return false;
    // A new application object starts with an empty cursor stack.
    if (g_levelApp != app) {
        g_levelApp = app;
        g_waitLevel = 0;
    }
    return true;
}

}  // namespace

TCursorHandle BeginWaitCursor() {
    TCursorHandle previous;
    if (!OnGuiThread()) return previous;
    previous.level = g_waitLevel;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++g_waitLevel;
    return previous;
}

TCursorHandle RestoreCursor(TCursorHandle cursor) {
    TCursorHandle previous;
    if (!OnGuiThread()) return previous;
    previous.level = g_waitLevel;
    // A handle from a cursor shown later than the current one has nothing left to undo.
    const int target = cursor.level < 0 ? 0 : cursor.level;
    while (g_waitLevel > target) {
        QGuiApplication::restoreOverrideCursor();
        --g_waitLevel;
    }
    return previous;
}

}  // namespace neet
