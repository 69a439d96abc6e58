// The 3D editor's view widget: mouse and wheel into the view controller, the composite canvas
// behind the scene, the cursor by mode.
#include <QAction>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "engine/scene3d/view3d.h"
#include "image/plain/image.h"
#include "image/plain/resample.h"
#include "image/qt/qt_image.h"
#include "ui/dialogs/scene3d/dialog3d.h"
#include "ui/dialogs/scene3d/object_list_view3d.h"

// The controller works on the widget's own scene through a pointer, and the scene in turn refers
// to the widget's object list and icons. All of these must stay in place for as long as the
// controller is in use.
Widget3D::Widget3D(Dialog3D* o)
    : QWidget(o),
      owner(o),
      controller(new neet::C3DView(&working, neet::GetUIScale())),
      background(new neet::CImage32()) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    setContentsMargins(0, 0, 0, 0);
    working.SetObjectList(&objects);
    const char* names[3] = {":/images/obj3d_x.png", ":/images/obj3d_y.png", ":/images/obj3d_z.png"};
    for (int k = 0; k < 3; ++k) {
        icons[k].reset(new neet::CImage32());
        if (neet::QImageToImage32(QImage(names[k]), *icons[k]))
            neet::ScaleImage32(icons[k].get(), 1.0);
    }
    working.SetIcons(icons[0].get(), icons[1].get(), icons[2].get());
}

Widget3D::~Widget3D() {
    // The view first: it borrows the background and the scene.
    controller.reset();
    // Unhooks the list while both members still exist, so neither depends on the order in which
    // they are destroyed.
    working.SetObjectList(nullptr);
}

// Works on copies, so edits made here do not reach the caller's list or camera. rect has to be
// stored before updateBackground, which passes it to canvasSource.
void Widget3D::setScene(const neet::C3DObjectList& list, const neet::C3DScene& camera,
                        const neet::TRect& r) {
    objects.CopyScene(&list);
    working.CopyFrom(camera);
    controller->SetRenderFrame(r.w, r.h);
    controller->SetToolMode(neet::C3DView::kToolSelect);
    rect = r;
    updateBackground();
}

void Widget3D::updateBackground() {
    // Detached first because canvasSource writes into the same image. If merging is off or the
    // source fails, the view is left without a background rather than with an old one.
    controller->SetBackground(nullptr);
    if (owner->actMerge->isChecked() && rect.w > 0 && rect.h > 0 && canvasSource) {
        neet::CWaitCursorScope wait;
        const neet::TRect fit = controller->MapToImage(width(), height());
        if (canvasSource(rect, fit.w, fit.h, *background))
            controller->SetBackground(background.get());
    }
    controller->Resize(nullptr, width(), height());
    update();
}

void Widget3D::renderView() {
    controller->Render(nullptr);
    update();
}

// For changes to the set of objects; a change that leaves the panels valid needs only renderView.
void Widget3D::sceneChanged() {
    renderView();
    owner->refreshPanels();
    controller->SetModified(true);
}

// Later tests override earlier ones. With the move tool on the ground, the shape goes from SizeAll
// to Forbidden, and in camera mode it ends as a hand. Without a current object nothing counts as
// fixed.
void Widget3D::updateCursor() {
    Qt::CursorShape shape = Qt::ArrowCursor;
    const int mode = controller->GetToolMode();
    const neet::C3DObject* o = objects.GetCurrentItem();
    const bool fixed = o && (o->IsGround() || o->kind == neet::k3DCamera);
    if (mode == neet::C3DView::kToolMove) shape = Qt::SizeAllCursor;
    if ((mode == neet::C3DView::kToolMove || mode == neet::C3DView::kToolRotate) && fixed)
        shape = Qt::ForbiddenCursor;
    if (controller->GetCameraMode()) shape = held ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
    setCursor(shape);
}

void Widget3D::mousePressEvent(QMouseEvent* event) {
    held = true;
    // The right button is passed as 2; any other, the middle one included, is passed as 1.
    const int button = event->button() == Qt::RightButton ? 2 : 1;
    controller->MousePress(nullptr, event->pos().x(), event->pos().y(), button);
    update();
    owner->panel->list->update();
    owner->panel->prop->updateFromSelection();
    owner->panel->updateButtons();
    updateCursor();
}

void Widget3D::mouseMoveEvent(QMouseEvent* event) {
    controller->MouseMove(nullptr, event->pos().x(), event->pos().y());
    update();
    // A drag may turn the camera, so the update button is compared again on each move. The other
    // rows are refreshed on a press.
    owner->panel->prop->updateButtonState();
    updateCursor();
}

void Widget3D::mouseReleaseEvent(QMouseEvent*) {
    held = false;
    controller->MouseRelease();
    update();
    owner->panel->list->update();
    updateCursor();
}

void Widget3D::wheelEvent(QWheelEvent* event) {
    if (!controller->GetCameraMode()) return;
    // Qt counts a turn forward positive; forward brings the camera closer, as the canvas zooms in.
    // One event makes one step at most, so the delta is held to a notch before it is negated.
    const int delta = std::max(-120, std::min(120, event->angleDelta().y()));
    wheelSum += wheelReverse ? delta : -delta;
    // Touchpads send small deltas, which add up until they reach a notch: three forward turns of
    // 40 give -120 and one ZoomIn, or one ZoomOut with wheelReverse set.
    if (std::abs(wheelSum) < 120) return;
    if (wheelSum < 0)
        controller->ZoomIn(nullptr);
    else
        controller->ZoomOut(nullptr);
    update();
    owner->panel->prop->updateButtonState();
    // The excess is dropped: two turns of 80 make 160, which is one step, and the next starts from
    // 0.
    wheelSum = 0;
}

void Widget3D::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    controller->DrawTo(&painter);
}

void Widget3D::resizeEvent(QResizeEvent*) {
    // The background is made for the widget's size, so a new size needs a new one.
    updateBackground();
}
