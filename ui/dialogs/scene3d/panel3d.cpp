// The 3D editor's side panel: property rows for the current object, the object list with its
// scroll bar, and the add, duplicate and delete tool bar.
#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/system/ui_scale.h"
#include "engine/scene3d/view3d.h"
#include "text/messages/scene3d_text.h"
#include "ui/dialogs/scene3d/dialog3d.h"
#include "ui/dialogs/scene3d/object_list_view3d.h"
#include "ui/hub/ui_hub.h"
#include "ui/panels/panel_tool_bar.h"

namespace {

// These index rows[]. The first three also match the sizeEdit index, so rows[k] and sizeEdit[k]
// belong to the same axis for k from 0 to 2, and reordering them would show the wrong fields.
enum { kRowX, kRowY, kRowZ, kRowLong, kRowShort, kRowFov, kRowDefault, kRowUpdate };

// Puts the widgets side by side in a new container and returns the container, so that hiding it
// hides the labels and fields together.
QWidget* row(QVBoxLayout* layout, QWidget* parent, std::initializer_list<QWidget*> widgets) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget* child : widgets) h->addWidget(child);
    layout->addWidget(w);
    return w;
}

// A typed size: text that is no number reads as 0, and sizes are held to 0..10 km so that an
// absurd entry (1e300, inf) cannot leave a box no view can draw.
constexpr double kMaxTypedSize = 1000000.0;
double typedSize(const QString& text) {
    const double v = text.toDouble();
    return std::isfinite(v) ? std::clamp(v, 0.0, kMaxTypedSize) : 0.0;
}

// Up to 6 significant digits, as the size fields show them.
QString sizeText(double v) {
    // The largest size, 1000000, comes out as "1e+06", which typedSize reads back as the same
    // number.
    return QString::number(v, 'g', 6);
}

}  // namespace

// --- Property rows -----------------------------------------------------------------------------

Widget3DPanelProp::Widget3DPanelProp(Dialog3D* o) : QWidget(o), owner(o) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const char* axes[3] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
        sizeEdit[k] = new QLineEdit("100", this);
        rows[k] =
            row(layout, this, {new QLabel(axes[k], this), sizeEdit[k], new QLabel("cm", this)});
        // textEdited reports typing only, so the setText calls in updateFromSelection do not come
        // back as edits.
        connect(sizeEdit[k], &QLineEdit::textEdited, this, &Widget3DPanelProp::onEditControl);
    }
    divLong = new QSpinBox(this);
    divShort = new QSpinBox(this);
    for (QSpinBox* box : {divLong, divShort}) {
        // The range is set before connecting because it lifts the initial value from 0 to 1, which
        // would otherwise already call onEditControl during construction.
        box->setRange(1, 100);
        // valueChanged also fires on setValue from code. The updating flag is what lets
        // onEditControl tell such a call from the user's own change.
        connect(box, QOverload<const QString&>::of(&QSpinBox::valueChanged), this,
                &Widget3DPanelProp::onEditControl);
    }
    rows[kRowLong] = row(layout, this, {new QLabel(uiText3D(1), this), divLong});
    rows[kRowShort] = row(layout, this, {new QLabel(uiText3D(2), this), divShort});
    fov = new QSlider(Qt::Horizontal, this);
    // As with the spin boxes, the range comes before the connection: it moves the slider from 0 to
    // 30, and onSlider would write that into the scene.
    fov->setRange(30, 135);
    fovValue = new QLabel("90 " + uiText3D(7), this);
    rows[kRowFov] = row(layout, this, {new QLabel(uiText3D(6), this), fov, fovValue});
    connect(fov, &QSlider::valueChanged, this, &Widget3DPanelProp::onSlider);
    defaultCamera = new QCheckBox(uiText3D(3), this);
    rows[kRowDefault] = defaultCamera;
    layout->addWidget(defaultCamera);
    // clicked is emitted for the user's clicks and not for setChecked, so filling the row from a
    // camera does not change the default camera.
    connect(defaultCamera, &QCheckBox::clicked, this, &Widget3DPanelProp::onCheck);
    update = new QPushButton(uiText3D(4), this);
    rows[kRowUpdate] = update;
    layout->addWidget(update);
    connect(update, &QPushButton::clicked, this, &Widget3DPanelProp::onButton);
    layout->addStretch();
    for (QWidget* w : rows) w->hide();
}

QSize Widget3DPanelProp::sizeHint() const {
    return QSize(neet::ScaleUI(220), neet::ScaleUI(150));
}

// Hides every row and then shows those of the kind; a kind with no branch here shows none. A plane
// has no Y row, so the Y field keeps its old text out of sight. A repeated kind returns early,
// which spares the layout on each selection.
void Widget3DPanelProp::showRowsForKind(int kind) {
    if (kind == shownKind) return;
    shownKind = kind;
    for (QWidget* w : rows) w->hide();
    if (kind == neet::k3DBox)
        for (int r : {kRowX, kRowY, kRowZ, kRowLong, kRowShort}) rows[r]->show();
    else if (kind == neet::k3DPlane)
        for (int r : {kRowX, kRowZ, kRowLong, kRowShort}) rows[r]->show();
    else if (kind == neet::k3DCamera)
        for (int r : {kRowFov, kRowDefault, kRowUpdate}) rows[r]->show();
}

// With all sides equal there is no longer side to divide, so the long count is fixed at 1 and
// greyed. setValue may emit valueChanged, so callers must have set updating first, or
// onEditControl would be entered again.
void Widget3DPanelProp::applyCubeRule(bool equal) {
    divLong->setEnabled(!equal);
    if (equal) divLong->setValue(1);
}

// The update button is lit only while the view's camera differs from the one stored in the current
// camera object. Widget3D calls this on mouse moves and zoom steps, since those can move the view
// without changing the selection.
void Widget3DPanelProp::updateButtonState() {
    const neet::C3DObject* o = owner->view3d->list().GetCurrentItem();
    if (!o || o->kind != neet::k3DCamera) return;
    update->setEnabled(!owner->view3d->scene().Equals(o->camera));
}

// Copies the current object into the rows. Without a current object the rows stay as they were.
// Call it after anything that may change the selection or the object's values.
void Widget3DPanelProp::updateFromSelection() {
    const neet::C3DObject* o = owner->view3d->list().GetCurrentItem();
    if (!o) return;
    // From here to the end, signals raised by setValue are ignored. Without the flag, filling the
    // first spin box would write half-filled fields back to the object, and filling the slider
    // would change the view's field of view.
    updating = true;
    showRowsForKind(o->kind);
    if (o->kind == neet::k3DBox) {
        sizeEdit[0]->setText(sizeText(o->boxW));
        sizeEdit[1]->setText(sizeText(o->boxH));
        sizeEdit[2]->setText(sizeText(o->boxD));
        divLong->setValue(o->divLong);
        divShort->setValue(o->divShort);
        // Runs after the counts are filled in, so for equal sides it replaces the shown long count
        // with 1. The object's own count is not touched until the next edit.
        applyCubeRule(o->boxW == o->boxH && o->boxH == o->boxD);
    } else if (o->kind == neet::k3DPlane) {
        sizeEdit[0]->setText(sizeText(o->planeX));
        sizeEdit[2]->setText(sizeText(o->planeZ));
        divLong->setValue(o->divLong);
        divShort->setValue(o->divShort);
        applyCubeRule(o->planeX == o->planeZ);
    } else if (o->kind == neet::k3DCamera) {
        // The slider takes whole degrees, so 47.8 shows as 47. A value that is not finite shows as
        // 90, as converting it to int would be undefined.
        const int v = std::isfinite(o->camera.fov) ? static_cast<int>(o->camera.fov) : 90;
        fov->setValue(v);
        // The label is written here as well because onSlider returns early while updating is set.
        fovValue->setText(QString::number(v) + " " + uiText3D(7));
        defaultCamera->setChecked(o->defaultCamera);
        // The default camera's box cannot be unticked. The default moves only by ticking the box
        // of another camera, so a click never leaves the scene without one.
        defaultCamera->setEnabled(!o->defaultCamera);
    }
    updateButtonState();
    updating = false;
}

// Shared end of an accepted edit: the scene is rendered again, the list repainted and the view
// marked as modified.
void Widget3DPanelProp::changed() {
    owner->view3d->renderView();
    owner->panel->list->update();
    owner->view3d->view().SetModified(true);
}

// One slot for the three size fields and both division counts. It reads all of them again rather
// than asking which one changed, so every field must hold the current object's values beforehand;
// updateFromSelection sees to that.
void Widget3DPanelProp::onEditControl() {
    neet::C3DObject* o = owner->view3d->list().GetCurrentItem();
    if (updating || !o) return;
    double v[3];
    for (int k = 0; k < 3; ++k) v[k] = typedSize(sizeEdit[k]->text());
    // Guards against applyCubeRule, whose setValue(1) would otherwise re-enter this slot.
    updating = true;
    if (o->kind == neet::k3DBox) {
        o->boxW = v[0];
        o->boxH = v[1];
        o->boxD = v[2];
        applyCubeRule(v[0] == v[1] && v[1] == v[2]);
        // The counts are read after the cube rule. If the sides become 100, 100, 100 while the
        // long count is 4, the rule sets it to 1 and the object receives 1, not 4.
        o->SetDivisions(divLong->value(), divShort->value());
        o->RebuildMesh();
    } else if (o->kind == neet::k3DPlane) {
        o->planeX = v[0];
        o->planeZ = v[2];
        applyCubeRule(v[0] == v[2]);
        o->SetDivisions(divLong->value(), divShort->value());
        o->RebuildMesh();
    }
    updating = false;
    changed();
}

// Dragging the slider changes the view's live camera, not the stored object, which keeps its own
// value until onButton copies the view into it. For that reason the modified mark is not set here.
void Widget3DPanelProp::onSlider(int v) {
    const neet::C3DObject* o = owner->view3d->list().GetCurrentItem();
    if (updating || !o) return;
    if (o->kind == neet::k3DCamera) {
        fovValue->setText(QString::number(v) + " " + uiText3D(7));
        owner->view3d->scene().fov = v;
        updateButtonState();
    }
    owner->view3d->renderView();
}

// The box is disabled while it is ticked, so a click can only tick it. Disabling it at once keeps
// the state that updateFromSelection would show.
void Widget3DPanelProp::onCheck(bool b) {
    neet::C3DObjectList& list = owner->view3d->list();
    const neet::C3DObject* o = list.GetCurrentItem();
    if (updating || !o) return;
    if (o->kind == neet::k3DCamera) {
        defaultCamera->setEnabled(!b);
        list.SetDefaultCamera(list.GetCurrent());
    }
    changed();
}

void Widget3DPanelProp::onButton(bool) {
    neet::C3DObject* o = owner->view3d->list().GetCurrentItem();
    if (updating || !o) return;
    if (o->kind == neet::k3DCamera) {
        // The pose changes; the default mark stays with the camera.
        const bool isDefault = o->defaultCamera;
        o->SetCamera(owner->view3d->scene());
        o->defaultCamera = isDefault;
        // Compares again now that the object has taken over the view's camera.
        updateButtonState();
    }
    changed();
}

// --- Object list -------------------------------------------------------------------------------

Widget3DPanelList::Widget3DPanelList(Dialog3D* o)
    : QWidget(o),
      owner(o),
      scroll(new QScrollBar(Qt::Vertical, this)),
      listView(new ObjectListView3D()) {
    // Tracking delivers mouse moves with no button held, which mouseMoveEvent needs to follow the
    // pointer over the rows.
    setMouseTracking(true);
    setContentsMargins(0, 0, 0, 0);
    scroll->setFocusPolicy(Qt::NoFocus);
    listView->attach(scroll, 0);
    connect(scroll, &QScrollBar::valueChanged, this, &Widget3DPanelList::onScroll);
}

Widget3DPanelList::~Widget3DPanelList() = default;

QSize Widget3DPanelList::sizeHint() const {
    return QSize(neet::ScaleUI(220), listView->rowHeight() * 5);
}

// Runs from the bar's own valueChanged. Setting the value it already has emits nothing, so this
// does not recurse.
void Widget3DPanelList::onScroll(int value) {
    scroll->setValue(value);
    update();
}

void Widget3DPanelList::resizeEvent(QResizeEvent*) {
    const int bar = neet::ScaleUI(20);
    scroll->setGeometry(width() - bar, 0, bar, height());
    listView->resize(width() - bar, height());
    update();
}

void Widget3DPanelList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    listView->paint(&painter);
}

// hitTest must come first, since the steps after it read the current object, which the press may
// have changed. The button is not looked at: each one counts as a press of button 1.
void Widget3DPanelList::mousePressEvent(QMouseEvent* event) {
    listView->hitTest(event->pos().x(), event->pos().y(), 1);
    update();
    owner->view3d->renderView();
    owner->panel->prop->updateFromSelection();
    owner->panel->updateButtons();
    owner->updateStatusText();
}

void Widget3DPanelList::mouseMoveEvent(QMouseEvent* event) {
    listView->mouseMove(event->pos().x(), event->pos().y());
    update();
}

void Widget3DPanelList::leaveEvent(QEvent*) {
    // A point far outside the widget, so that no row still counts as under the pointer.
    listView->mouseMove(99999, 99999);
    update();
}

void Widget3DPanelList::mouseReleaseEvent(QMouseEvent*) {
    listView->mouseRelease();
    update();
    owner->view3d->renderView();
}

// QWidget would ignore the event and pass it to the parent. This empty override accepts it, so
// turning the wheel over the rows does nothing.
void Widget3DPanelList::wheelEvent(QWheelEvent*) {}

// Renames the row that was double-clicked; a null item means there is nothing to rename. The
// object pointer is held across exec(), whose modal dialog keeps clicks from reaching the delete
// button in the meantime.
void Widget3DPanelList::mouseDoubleClickEvent(QMouseEvent* event) {
    const int index = listView->doubleClick();
    neet::C3DObject* o = owner->view3d->list().GetItem(index);
    if (o) {
        auto* dialog = new Dialog3DProp(QString::fromStdWString(o->name), this);
        if (dialog->exec() == QDialog::Accepted) {
            o->name = dialog->name().toStdWString();
            owner->view3d->view().SetModified(true);
        }
        delete dialog;
        // Ends the double click: the swallowed press leaves the row as it is.
        listView->hitTest(event->pos().x(), event->pos().y(), 1);
    }
    update();
}

// --- Panel -------------------------------------------------------------------------------------

Widget3DPanel::Widget3DPanel(Dialog3D* o) : QWidget(o), owner(o) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Ignored);
    setContentsMargins(0, 0, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    // Both take the dialog as their parent because their constructors store it as owner. Adding
    // them to the layout below makes this panel their parent.
    prop = new Widget3DPanelProp(o);
    list = new Widget3DPanelList(o);
    auto* bar = PanelToolBar(this);
    addBox = UIHub::createAction(":/images/3d_add_box", uiText3D(20), this, true);
    addPlane = UIHub::createAction(":/images/3d_add_plane", uiText3D(21), this, true);
    addCamera = UIHub::createAction(":/images/3d_add_camera", uiText3D(22), this, true);
    duplicate = UIHub::createAction(":/images/icon_copy", uiText3D(24), this, true);
    remove = UIHub::createAction(":/images/icon_trash", uiText3D(23), this, true);
    bar->addAction(addBox);
    bar->addAction(addPlane);
    bar->addAction(addCamera);
    bar->addSeparator();
    bar->addAction(duplicate);
    bar->addSeparator();
    bar->addAction(remove);
    ok = new QPushButton("Ok", this);
    // Clicking the button leaves the keyboard focus where it was.
    ok->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(prop, 0);
    layout->addWidget(list, 0);
    layout->addWidget(bar, 0);
    layout->addWidget(ok, 0);
    connect(addBox, &QAction::triggered, this, &Widget3DPanel::onAddBox);
    connect(addPlane, &QAction::triggered, this, &Widget3DPanel::onAddPlane);
    connect(addCamera, &QAction::triggered, this, &Widget3DPanel::onAddCamera);
    connect(duplicate, &QAction::triggered, this, &Widget3DPanel::onDuplicate);
    connect(remove, &QAction::triggered, this, &Widget3DPanel::onDelete);
}

QSize Widget3DPanel::sizeHint() const {
    return QSize(neet::ScaleUI(220), neet::ScaleUI(200));
}

// Adding needs a free slot in the list, deleting needs a current object other than the ground, and
// duplicating needs both. Call it whenever the selection or the number of objects changes.
void Widget3DPanel::updateButtons() {
    const neet::C3DObjectList& l = owner->view3d->list();
    const neet::C3DObject* o = l.GetCurrentItem();
    const bool room = l.GetCount() < neet::kPtrListCapacity;
    addBox->setEnabled(room);
    addPlane->setEnabled(room);
    addCamera->setEnabled(room);
    // Without a current object (an emptied list) there is nothing to copy or delete.
    duplicate->setEnabled(room && o && !o->IsGround());
    remove->setEnabled(o && !o->IsGround());
}

// The counter is raised only once the list has returned an object, so a failed add uses up no
// number. With the counter at 2, the next box is named Box3. sceneChanged then renders, refreshes
// the panels and sets the modified mark.
void Widget3DPanel::onAddBox(bool) {
    neet::C3DObjectList& l = owner->view3d->list();
    neet::C3DObject* o = l.AddBox(neet::Default3DBoxColor);
    if (!o) return;
    const int n = ++l.counters[neet::C3DObjectList::kCounterBox];
    o->name = L"Box" + std::to_wstring(n);
    owner->view3d->sceneChanged();
}

void Widget3DPanel::onAddPlane(bool) {
    neet::C3DObjectList& l = owner->view3d->list();
    neet::C3DObject* o = l.AddPlane(neet::Default3DBoxColor);
    if (!o) return;
    const int n = ++l.counters[neet::C3DObjectList::kCounterPlane];
    o->name = L"Plane" + std::to_wstring(n);
    owner->view3d->sceneChanged();
}

void Widget3DPanel::onAddCamera(bool) {
    neet::C3DObjectList& l = owner->view3d->list();
    int32_t index = -1;
    neet::C3DObject* o = l.AddObject(&index);
    if (!o) return;
    // The new camera starts from the current view, so adding one records what the user sees now.
    o->SetCamera(owner->view3d->scene());
    const int n = ++l.counters[neet::C3DObjectList::kCounterCamera];
    o->name = L"Camera" + std::to_wstring(n);
    // Counted after SetCamera, so the new object is included: a count of 1 means it is the only
    // camera, and it becomes the default.
    if (l.CountKind(neet::k3DCamera) == 1) l.SetDefaultCamera(index);
    owner->view3d->sceneChanged();
}

void Widget3DPanel::onDuplicate(bool) {
    neet::C3DObjectList& l = owner->view3d->list();
    const neet::C3DObject* o = l.GetCurrentItem();
    // Repeats the condition that updateButtons applies to the action, so the slot holds to it even
    // when the action's state is out of date.
    if (!o || o->IsGround() || l.GetCount() >= neet::kPtrListCapacity) return;
    l.DuplicateSelected(nullptr);
    owner->view3d->sceneChanged();
}

void Widget3DPanel::onDelete(bool) {
    neet::C3DObjectList& l = owner->view3d->list();
    const neet::C3DObject* o = l.GetCurrentItem();
    if (!o || o->IsGround()) return;
    l.DeleteSelected();
    owner->view3d->sceneChanged();
}
