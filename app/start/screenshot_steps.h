// The step runner, pointer events and screen grab the screenshot schedules share.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "app/window/main_window.h"

using TScreenshotSteps = std::vector<std::function<void()>>;

// Runs the steps one after another, each `gapMs` after the one before so that the window has
// painted what the step changed, then calls next.
inline void runScreenshotSteps(MainWindow& window, std::shared_ptr<TScreenshotSteps> steps,
                               size_t index, std::function<void()> next, int gapMs) {
    if (index >= steps->size()) {
        next();
        return;
    }
    (*steps)[index]();
    QTimer::singleShot(gapMs, &window, [&window, steps, index, next, gapMs] {
        runScreenshotSteps(window, steps, index + 1, next, gapMs);
    });
}

// One left-button mouse event sent straight to a widget; a move carries no button, a release
// holds none.
inline void sendScreenshotMouse(QWidget* to, QEvent::Type type, QPointF p) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, p, to->mapToGlobal(p.toPoint()),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

// The mouse moved over a widget with no button held, as when it hovers.
inline void sendScreenshotHover(QWidget* to, QPointF p) {
    QMouseEvent event(QEvent::MouseMove, p, to->mapToGlobal(p.toPoint()), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

// What the screen shows around the window; the window alone where the platform cannot read the
// screen back.
inline QPixmap grabScreenOrWindow(QWidget& window) {
    if (QScreen* screen = window.screen()) {
        const QPixmap shot = screen->grabWindow(0);
        if (!shot.isNull()) return shot;
    }
    return window.grab();
}

// The window saved with a dialog drawn over it where it stands.
inline void saveDialogOver(QWidget& window, QWidget& dialog, const QString& path) {
    QPixmap shot = window.grab();
    QPainter painter(&shot);
    painter.drawPixmap(dialog.mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0)),
                       dialog.grab());
    painter.end();
    shot.save(path);
}
