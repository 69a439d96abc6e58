/*
 * Paints a test picture, saves it to the temporary folder, opens it in a new canvas and takes a
 * list of filter dialogs through the same cycle. Each entry holds a menu action, a function that
 * alters the dialog and a file name. A shot's timer is armed before its action is triggered,
 * because trigger() does not return while the modal dialog is open. Rejecting the dialog lets
 * trigger() return, and only then is the next entry scheduled. After the last one the documents
 * are closed and the caller's continuation runs.
 */
#include "app/start/colour_filter_screenshots.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <memory>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/start/screenshot_steps.h"
#include "app/window/main_window.h"
#include "ui/dialogs/filter/dialog_filter_colour.h"
#include "ui/dialogs/filter/dialog_filter_level.h"
#include "ui/widgets/trackbar_model.h"
#include "ui/widgets/widget_trackbar.h"

namespace {

// A hue sweep over a light-to-dark ramp with a few ink lines, so that every colour dialog has
// something to change.
QImage colourfulPicture() {
    // QImage leaves its pixels uninitialised; the opaque hue gradient below covers the whole
    // rectangle, so none of them show through.
    QImage picture(720, 480, QImage::Format_ARGB32);
    QPainter painter(&picture);
    QLinearGradient hues(0, 0, picture.width(), 0);
    // Seven stops 60 degrees apart: i = 3 puts hue 180 at 0.5, and i = 6 wraps to hue 0 at 1.0, so
    // both edges are the same red.
    for (int i = 0; i <= 6; ++i)
        hues.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 200, 240));
    painter.fillRect(picture.rect(), hues);
    QLinearGradient shade(0, 0, 0, picture.height());
    // Translucent white fades out by mid-height and translucent black fades in below it, so the
    // hues stay visible while brightness varies from top to bottom.
    shade.setColorAt(0, QColor(255, 255, 255, 120));
    shade.setColorAt(0.5, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 150));
    painter.fillRect(picture.rect(), shade);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 20, 30), 6));
    // Centres run from x = 140 to 580 in steps of 110, while the vertical radius shrinks from 90
    // to 50.
    for (int i = 0; i < 5; ++i) painter.drawEllipse(QPointF(140 + i * 110, 240), 60, 90 - i * 10);
    painter.end();
    return picture;
}

// The middle knob pressed where it starts and dragged by the mouse to a fraction of the bar.
void dragMiddleKnob(WidgetLevelTrackbar& bar, double to) {
    const TrackbarModel& model = bar.model();
    // For a bar rectangle starting at x = 10 and 255 wide, the press lands at 138, and a target of
    // 0.3 ends the drag at 86.5.
    const QPointF from(model.rect().x + model.rect().w * 128.0 / 255, bar.height() / 2);
    const QPointF end(model.rect().x + model.rect().w * to, bar.height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // A move carries no changed button but reports the left one as held, which is how Qt describes
    // a drag.
    QMouseEvent move(QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent() delivers synchronously, so events living on the stack are still valid when the
    // bar handles them.
    QCoreApplication::sendEvent(&bar, &press);
    QCoreApplication::sendEvent(&bar, &move);
    QCoreApplication::sendEvent(&bar, &release);
}

// One dialog's turn: its entry, its change once it is shown, and its picture's name.
struct TColourShot {
    // A pointer to member lets the entry be listed without a form; it is resolved against the
    // window's form when its turn comes.
    QAction* MainWindowForm::*action;
    std::function<void(QWidget*)> change;
    const char* name;
};

// Handles one entry per call and calls itself with index + 1; the shared pointer, copied into each
// timer, keeps the list alive between calls. Past the end, or with an empty list, it calls done
// once.
void runColourShot(MainWindow* w, const QString& folder,
                   std::shared_ptr<std::vector<TColourShot>> shots, size_t index,
                   std::function<void()> done) {
    if (index >= shots->size()) {
        done();
        return;
    }
    QTimer::singleShot(500, w, [w, folder, shots, index, done] {
        const TColourShot& shot = (*shots)[index];
        // Inside the dialog's modal loop: change, let the pause pass, take the picture, cancel.
        QTimer::singleShot(500, w, [w, folder, shot] {
            // The dialog is found as the active modal widget because the action gives no pointer
            // to it. If the action was disabled there may be none, and the shot is skipped.
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return;
            shot.change(dialog);
            // Counted from the trigger, the change comes at about 500 ms and the picture at about
            // 1400 ms, which leaves the preview 900 ms to reach the canvas.
            QTimer::singleShot(900, w, [w, folder, shot] {
                QWidget* shown = QApplication::activeModalWidget();
                grabScreenOrWindow(*w).save(folder + "/" + shot.name);
                // Rejecting ends the modal loop, which lets the trigger() call below return and
                // the sequence go on.
                if (auto* d = qobject_cast<QDialog*>(shown)) d->reject();
            });
        });
        // Refreshed first because the enabled state read two lines further on decides whether the
        // dialog is opened.
        w->updateFilterMenu();
        QAction* action = w->form()->*shot.action;
        if (action->isEnabled()) action->trigger();
        runColourShot(w, folder, shots, index + 1, done);
    });
}

}  // namespace

void scheduleColourFilterScreenshots(MainWindow& window, const QString& folder,
                                     const std::function<void()>& next) {
    const QString path = QDir::tempPath() + "/screenshot-colour-filters.png";
    // If the picture cannot be written or opened, the dialogs are left out but next still runs, so
    // whatever follows is not held up.
    if (!colourfulPicture().save(path) || !window.openFileInNewCanvas(path, false, true)) {
        next();
        return;
    }
    auto shots = std::make_shared<std::vector<TColourShot>>();
    shots->push_back({&MainWindowForm::action_FilterHue,
                      [](QWidget* m) {
                          // The cast yields null for a dialog of another class; it is then
                          // pictured without the change.
                          if (auto* d = qobject_cast<DialogFilterHue*>(m)) {
                              d->hueSlider()->setValue(-120);
                              d->saturationSlider()->setValue(140);
                          }
                      },
                      "filter_hue.png"});
    shots->push_back({&MainWindowForm::action_FilterColorBalance,
                      [](QWidget* m) {
                          if (auto* d = qobject_cast<DialogFilterColorBalance*>(m)) {
                              d->slider(0)->setValue(-160);
                              d->slider(2)->setValue(200);
                          }
                      },
                      "filter_color_balance.png"});
    shots->push_back({&MainWindowForm::action_FilterChannelOp,
                      [](QWidget* m) {
                          if (auto* d = qobject_cast<DialogFilterChannelOp*>(m))
                              d->presetCombo()->setCurrentIndex(5);
                      },
                      "filter_channel_op.png"});
    shots->push_back({&MainWindowForm::action_FilterExtract,
                      [](QWidget* m) {
                          if (auto* d = qobject_cast<DialogFilterLevel*>(m))
                              dragMiddleKnob(*d->inputBar(), 0.3);
                      },
                      "filter_line_extract.png"});
    MainWindow* w = &window;
    runColourShot(w, folder, shots, 0, [w, next] {
        // Closes every document window, not just the test picture, and gives the event loop half a
        // second before the next step.
        if (QMdiArea* area = w->documentArea()) area->closeAllSubWindows();
        QTimer::singleShot(500, w, next);
    });
}
