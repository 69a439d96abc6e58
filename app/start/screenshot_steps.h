// The step runner, pointer events, screen grab and document set-up the screenshot schedules
// share.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QMessageBox>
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

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "ui/canvas/widget_canvas.h"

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

// A new document from the menu, its dialog accepted as it stands once it is up.
inline void newScreenshotDocument(MainWindow& window) {
    QTimer::singleShot(500, &window, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    window.form()->action_FileNew->trigger();
}

// The current document closed unsaved: the question whether to save it, if asked, is answered
// no.
inline void closeScreenshotDocument(MainWindow& window) {
    QTimer::singleShot(500, &window, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            if (QAbstractButton* no = box->button(QMessageBox::No)) no->click();
    });
    window.form()->action_FileClose->trigger();
}

// paint(image) on the current layer's 32-bit image, then the layer and the view drawn again by
// hand (painting past the engine's strokes leaves reductions and thumbnails behind). Nothing
// without a canvas or with another kind of current layer.
inline void paintScreenshotLayer(MainWindow& window,
                                 const std::function<void(neet::CImageTile32&)>& paint) {
    WidgetCanvas* canvas = window.currentCanvas();
    if (!canvas || !canvas->engine()) return;
    neet::CMangaLayer* layer = canvas->engine()->layers.GetCurrentItem();
    if (!layer || !layer->Is32bpp()) return;
    paint(layer->GetImage32());
    layer->RefreshAll(true);
    canvas->canvas()->RebuildView();
    canvas->onUpdateDirty();
}

// A white 640 x 440 picture written to the temporary folder as `name` and opened in a new
// canvas; false when either failed.
inline bool openBlankScreenshotCanvas(MainWindow& window, const QString& name) {
    const QString path = QDir::tempPath() + "/" + name;
    QImage blank(640, 440, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    return blank.save(path) && window.openFileInNewCanvas(path, false, true);
}
