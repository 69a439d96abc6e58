/*
 * Photographs three transform tools over one test picture by chaining single-shot timers on the Qt
 * event loop. The picture is painted in memory, written to the temp folder and opened as a canvas.
 * A table of shots is then walked by a function that calls itself from a timer: trigger the
 * action, shape the box, wait, save a grab, cancel, wait, go on. The table is shared by the nested
 * callbacks, and the caller's callback runs at the end or when the picture can't be opened.
 */
#include "app/start/transform_screenshots.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <memory>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/start/screenshot_steps.h"
#include "app/window/main_window.h"
#include "canvas/view/view.h"
#include "image/transform/transform.h"
#include "ui/canvas/widget_canvas.h"

namespace {

// Stripes and rings on a soft ground, so that a bent box shows how it bends.
QImage stripedPicture() {
    QImage picture(640, 440, QImage::Format_ARGB32);
    picture.fill(QColor(250, 246, 236));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bars start at x = 160, 200 and so on up to 440, and their hue climbs from 0 to 280 in
    // steps of 40, so each one can be told apart after bending.
    for (int i = 0; i < 8; ++i)
        painter.fillRect(QRect(160 + i * 40, 100, 20, 240), QColor::fromHsv(i * 40, 170, 220));
    painter.setPen(QPen(QColor(30, 30, 50), 5));
    painter.setBrush(Qt::NoBrush);
    for (int r = 30; r <= 110; r += 40) painter.drawEllipse(QPointF(320, 220), r, r);
    return picture;
}

// The action is a pointer to member, so the table needs no form; it is bound to the window's form
// only when its shot runs.
struct TTransformShot {
    QAction* MainWindowForm::*action;
    void (*shape)(neet::CTransform&);
    const char* file;
};

void shapeFree(neet::CTransform& t) {
    t.SetAngle(0.35);
    t.SetScaleX(0.8);
    t.SetScaleY(0.8);
    t.SetX(30);
}

void shapeDistort(neet::CTransform& t) {
    t.GetCorner(0)->x += 60;
    t.GetCorner(1)->y += 40;
    t.GetCorner(2)->x -= 30;
    t.GetCorner(3)->y -= 50;
}

void shapeMesh(neet::CTransform& t) {
    // The outermost rows and columns are skipped, so the border stays put while odd columns move
    // by +25 in y and even ones by -25. A mesh with fewer than three rows or columns is left as it
    // is.
    for (int r = 1; r + 1 < t.GetMeshRows(); ++r)
        for (int c = 1; c + 1 < t.GetMeshColumns(); ++c)
            t.GetMeshPoint(c, r)->y += (c % 2 ? 25 : -25);
}

void runTransformShot(MainWindow* w, const QString& folder,
                      std::shared_ptr<std::vector<TTransformShot>> shots, size_t index,
                      const std::function<void()>& done) {
    if (index >= shots->size()) {
        done();
        return;
    }
    const TTransformShot shot = (*shots)[index];
    (w->form()->*shot.action)->trigger();
    WidgetCanvas* canvas = w->currentCanvas();
    // If the action started no transform, the shaping is skipped but the grab is still saved and
    // the run goes on.
    if (canvas && canvas->view()->GetTransform()->IsActive()) {
        shot.shape(*canvas->view()->GetTransform());
        canvas->relayout();
    }
    // The window is the timer's context object, so a pending step is dropped if the window is
    // destroyed. The pause lets the event loop repaint before the grab.
    QTimer::singleShot(600, w, [w, folder, shots, index, done, file = QString(shot.file)] {
        grabScreenOrWindow(*w).save(folder + "/" + file);
        w->cancelActiveTransform();
        QTimer::singleShot(300, w, [w, folder, shots, index, done] {
            runTransformShot(w, folder, shots, index + 1, done);
        });
    });
}

}  // namespace

void scheduleTransformScreenshots(MainWindow& window, const QString& folder,
                                  const std::function<void()>& next) {
    const QString path = QDir::tempPath() + "/screenshot-transforms.png";
    // A failure still runs next, so the steps queued after this one are not lost.
    if (!stripedPicture().save(path) || !window.openFileInNewCanvas(path, false, true)) {
        next();
        return;
    }
    auto shots = std::make_shared<std::vector<TTransformShot>>(std::vector<TTransformShot>{
        {&MainWindowForm::action_SelectTransform, shapeFree, "transform_free.png"},
        {&MainWindowForm::action_SelectFree, shapeDistort, "transform_distort.png"},
        {&MainWindowForm::action_SelectMesh, shapeMesh, "transform_mesh.png"},
    });
    MainWindow* w = &window;
    // The folder, table and callback are captured by value because this function returns long
    // before the timer fires.
    QTimer::singleShot(500, w, [w, folder, shots, next] {
        runTransformShot(w, folder, shots, 0, [w, next] {
            if (QMdiArea* area = w->documentArea()) area->closeAllSubWindows();
            QTimer::singleShot(500, w, next);
        });
    });
}
