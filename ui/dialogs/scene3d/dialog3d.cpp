/*
 * Drives the modal 3D editor and the small name prompt, both of which reopen where they were last
 * hidden. The working scene lives in the view widget: setLayer fills it, the tool bar handlers
 * pass modes to the view's controller, and storeToLayer copies the result out. Since instance
 * hands out one long-lived dialog, showEvent and hideEvent bracket each session by clearing the
 * modified flag and putting the tools back. setLayer has to run before the dialog is shown, so
 * that loading a scene does not count as an edit.
 */
#include "ui/dialogs/scene3d/dialog3d.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "engine/scene3d/view3d.h"
#include "image/qt/screen_image.h"
#include "image/qt/window_util.h"
#include "text/messages/scene3d_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"
#include "ui/dialogs/scene3d/object_list_view3d.h"
#include "ui/hub/ui_hub.h"
#include "ui/panels/panel_tool_bar.h"

namespace {

// The parent's window wins. A dialog without a parent, such as the shared editor, searches the
// top-level widgets for a QMainWindow instead, and the result is null when there is none.
QWidget* mainWindowOf(QWidget* w) {
    if (QWidget* p = w->parentWidget()) return p->window();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != w && top->inherits("QMainWindow")) return top;
    return nullptr;
}

// A stored geometry takes precedence over centring. With neither a stored geometry nor a main
// window the placement is left to Qt.
void showAtKept(QWidget& w, const TComicDialogMemory::TGeometry& kept) {
    if (kept.stored) {
        w.setGeometry(kept.geometry);
    } else if (QWidget* main = mainWindowOf(&w)) {
        neet::CenterOnMainWindow(w, *main);
    }
}

}  // namespace

// --- Name dialog -------------------------------------------------------------------------------

Dialog3DProp::Dialog3DProp(const QString& name, QWidget* parent) : QDialog(parent) {
    setWindowTitle(uiText3D(40));
    neet::RemoveHelpButton(*this);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(uiText3D(41), this), 1);
    nameEdit = new QLineEdit(name, this);
    row->addWidget(nameEdit, 2);
    layout->addLayout(row);
    layout->addWidget(okCancelButtons(this));
}

QString Dialog3DProp::name() const {
    return nameEdit->text();
}

// The tiny hint leaves the real size to the layout, whose minimum size Qt enforces on the window.
QSize Dialog3DProp::sizeHint() const {
    return QSize(neet::ScaleUI(1), neet::ScaleUI(1));
}

void Dialog3DProp::showEvent(QShowEvent* event) {
    showAtKept(*this, ComicDialogMemory().sceneName);
    QDialog::showEvent(event);
}

void Dialog3DProp::hideEvent(QHideEvent* event) {
    // Recorded on every hide, so OK and Cancel both keep the position for the next showAtKept.
    ComicDialogMemory().sceneName = {true, geometry()};
    QDialog::hideEvent(event);
}

// --- Editor ------------------------------------------------------------------------------------

Dialog3D* Dialog3D::instance() {
    // Made without a parent and kept for later calls, so widget state carries over from one
    // session to the next unless it is reset.
    static Dialog3D* dialog = nullptr;
    if (!dialog) dialog = new Dialog3D(nullptr);
    return dialog;
}

QString Dialog3D::text(int id) {
    return uiText3D(id);
}

Dialog3D::Dialog3D(QWidget* parent) : QDialog(parent) {
    setWindowTitle(text(0));
    neet::RemoveHelpButton(*this);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setMouseTracking(true);
    setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = PanelToolBar(this);
    bar->setOrientation(Qt::Vertical);
    actCamera = UIHub::createAction(":/images/3d_add_camera", text(10), this, true);
    actSelect = UIHub::createAction(":/images/3d_select", text(11), this, true);
    actMove = UIHub::createAction(":/images/3d_move", text(12), this, true);
    actRotate = UIHub::createAction(":/images/3d_rotate", text(13), this, true);
    actMerge = UIHub::createAction(":/images/3d_merge_canvas", text(14), this, true);
    actGround = UIHub::createAction(":/images/3d_ground", text(16), this, true);
    // Ground is left out because its handler acts once on the current object instead of holding a
    // mode.
    for (QAction* a : {actCamera, actSelect, actMove, actRotate, actMerge}) a->setCheckable(true);
    actSelect->setChecked(true);
    bar->addAction(actCamera);
    bar->addSeparator();
    bar->addAction(actSelect);
    bar->addAction(actMove);
    bar->addAction(actRotate);
    bar->addSeparator();
    bar->addAction(actMerge);
    bar->addAction(actGround);
    layout->addWidget(bar, 1);

    view3d = new Widget3D(this);
    status = new QLabel(this);
    status->setContentsMargins(4, 4, 4, 4);
    auto* middle = new QVBoxLayout();
    middle->addWidget(view3d, 99);
    middle->addWidget(status, 1);
    layout->addLayout(middle, 99);
    panel = new Widget3DPanel(this);
    layout->addWidget(panel, 50);
    // The list view keeps pointers to the view widget's own scene members, so view3d has to exist
    // before this call.
    panel->list->view().bind(&view3d->list(), &view3d->scene());

    connect(panel->ok, &QPushButton::clicked, this, &Dialog3D::onButtonOk);
    connect(actCamera, &QAction::triggered, this, &Dialog3D::onActionCamera);
    connect(actSelect, &QAction::triggered, this, &Dialog3D::onActionSelect);
    connect(actMove, &QAction::triggered, this, &Dialog3D::onActionMove);
    connect(actRotate, &QAction::triggered, this, &Dialog3D::onActionRotate);
    connect(actMerge, &QAction::triggered, this, &Dialog3D::onActionMerge);
    connect(actGround, &QAction::triggered, this, &Dialog3D::onActionGround);
}

Dialog3D::~Dialog3D() = default;

QSize Dialog3D::sizeHint() const {
    return QSize(neet::ScaleUI(700), neet::ScaleUI(400));
}

void Dialog3D::setLayer(const neet::C3DObjectList& list, const neet::C3DScene& camera,
                        const neet::TRect& rect) {
    // The copy comes first: bind then takes the scroll range from the new object count and drops
    // hover and drag indexes of the old scene, and the property rows read the new selection.
    view3d->setScene(list, camera, rect);
    panel->list->view().bind(&view3d->list(), &view3d->scene());
    panel->list->update();
    panel->prop->updateFromSelection();
}

void Dialog3D::storeToLayer(neet::C3DObjectList& list, neet::C3DScene& camera) {
    list.CopyScene(&view3d->list());
    camera.CopyFrom(view3d->scene());
    // Applied to the receiving list after the copy, so the working scene's selection is not
    // touched.
    list.SelectFirstIfCamera();
}

bool Dialog3D::isModified() const {
    return view3d->view().IsModified();
}

void Dialog3D::refreshPanels() {
    // Resizing to the unchanged size is deliberate: it recomputes the scroll range after objects
    // were added or removed.
    panel->list->view().resize(panel->list->view().image().width,
                               panel->list->view().image().height);
    panel->list->update();
    panel->prop->updateFromSelection();
    panel->updateButtons();
}

void Dialog3D::updateStatusText() {
    const neet::C3DObject* o = view3d->list().GetCurrentItem();
    // Ground and camera objects replace the move and rotate hints with their own text. Later tests
    // override earlier ones: with the ground current and Move checked the id is 34, but camera
    // mode still ends at 31.
    const int fixed = !o ? 0 : o->IsGround() ? 34 : o->kind == neet::k3DCamera ? 35 : 0;
    int id = 30;
    if (actMove->isChecked()) id = fixed ? fixed : 32;
    if (actRotate->isChecked()) id = fixed ? fixed : 33;
    if (actCamera->isChecked()) id = 31;
    status->setText(text(id));
}

// The three tools exclude each other by hand. Clicking the tool that is already checked makes Qt
// uncheck it before triggered arrives, and setChecked puts the mark back. setChecked does not emit
// triggered, so the handlers are not entered again.
void Dialog3D::chooseTool(int mode) {
    actSelect->setChecked(mode == neet::C3DView::kToolSelect);
    actMove->setChecked(mode == neet::C3DView::kToolMove);
    actRotate->setChecked(mode == neet::C3DView::kToolRotate);
    view3d->view().SetToolMode(mode);
    view3d->updateBackground();
    view3d->updateCursor();
    updateStatusText();
}

void Dialog3D::onActionCamera(bool b) {
    neet::C3DView& view = view3d->view();
    view.SetCameraMode(b);
    // Camera mode disables the tools but keeps their check marks, which serve as memory: with Move
    // checked, entering gives the controller the select tool, and leaving reads the mark and
    // restores Move.
    for (QAction* a : {actSelect, actMove, actRotate}) a->setEnabled(!b);
    int mode = neet::C3DView::kToolSelect;
    if (!b && actMove->isChecked()) mode = neet::C3DView::kToolMove;
    if (!b && actRotate->isChecked()) mode = neet::C3DView::kToolRotate;
    view.SetToolMode(mode);
    view3d->updateBackground();
    view3d->updateCursor();
    updateStatusText();
}

void Dialog3D::onActionSelect(bool) {
    chooseTool(neet::C3DView::kToolSelect);
}

void Dialog3D::onActionMove(bool) {
    chooseTool(neet::C3DView::kToolMove);
}

void Dialog3D::onActionRotate(bool) {
    chooseTool(neet::C3DView::kToolRotate);
}

void Dialog3D::onActionMerge(bool) {
    view3d->updateBackground();
}

void Dialog3D::onActionGround(bool) {
    neet::C3DObject* o = view3d->list().GetCurrentItem();
    // Nothing is current in an empty selection, and the ground cannot be placed on itself; neither
    // case marks the scene as modified.
    if (!o || o->IsGround()) return;
    o->PlaceOnGround(0);
    view3d->updateBackground();
    view3d->view().SetModified(true);
}

void Dialog3D::onButtonOk(bool) {
    accept();
}

void Dialog3D::showEvent(QShowEvent* event) {
    showAtKept(*this, ComicDialogMemory().sceneEditor);
    updateStatusText();
    // Drops wheel movement left over from the previous session of the shared dialog.
    view3d->wheelSum = 0;
    // Cleared after setLayer has loaded the scene, so reject asks about edits made from here on.
    view3d->view().SetModified(false);
    panel->updateButtons();
    QDialog::showEvent(event);
}

void Dialog3D::hideEvent(QHideEvent* event) {
    ComicDialogMemory().sceneEditor = {true, geometry()};
    // Camera mode may have left the tools disabled, so they are enabled again. setChecked does not
    // trigger the handlers, which is why the controller's tool and camera mode are set explicitly
    // below.
    for (QAction* a : {actSelect, actMove, actRotate}) a->setEnabled(true);
    actCamera->setChecked(false);
    actMove->setChecked(false);
    actRotate->setChecked(false);
    actSelect->setChecked(true);
    view3d->view().SetToolMode(neet::C3DView::kToolSelect);
    view3d->view().SetCameraMode(false);
    QDialog::hideEvent(event);
}

// Escape and the window's close button both end up here, the latter through QDialog::closeEvent.
// Returning early keeps the dialog open with its edits. An unset confirmDiscard falls back to the
// message box; accept bypasses the question.
void Dialog3D::reject() {
    if (isModified()) {
        bool discard = false;
        if (confirmDiscard) {
            discard = confirmDiscard();
        } else {
            discard =
                QMessageBox::warning(this, QString(), text(5),
                                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
        }
        if (!discard) return;
    }
    QDialog::reject();
}

void Dialog3D::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
}
