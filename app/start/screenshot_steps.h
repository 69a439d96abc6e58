// The step runner the screenshot schedules share.
#pragma once

#include <QPixmap>
#include <QScreen>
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

// What the screen shows around the window; the window alone where the platform cannot read the
// screen back.
inline QPixmap grabScreenPicture(QWidget& window) {
    if (QScreen* screen = window.screen()) {
        const QPixmap shot = screen->grabWindow(0);
        if (!shot.isNull()) return shot;
    }
    return window.grab();
}
