/*
 * Builds the two strips that edit a running transform and turns their clicks into calls on it,
 * working entirely through the hooks given to setHooks. The strips hold no transform of their own:
 * a slot that changes one fetches it through current() or the hook, and returns when there is
 * none. The usual path of an edit is to push the old state, change the transform, then ask for a
 * redraw. Values travel the other way through prepare, updateInfo and followTransform, which set
 * the boxes from outside without starting another edit. Hooks must be set first, since until then
 * the option slots find no transform.
 */
#include "ui/panels/transform/widget_transform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "base/numeric/math_util.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "image/transform/transform.h"
#include "text/messages/rotate_text.h"
#include "text/messages/transform_text.h"
#include "ui/hub/ui_hub.h"

namespace {

// Scaled by narrow() before use, unlike kBigStep below, which counts document steps and stays
// unscaled.
constexpr int kMinWidth = 10;
constexpr int kBigStep = 10;

// Indices into the table behind uiTextTransform. The filter names follow one another from
// kTextFilterFirst, so with three filters they take 5, 6 and 7, and no other text may be put
// there.
enum : int {
    kTextHint = 0,
    kTextOk = 1,
    kTextCancel = 2,
    kTextPerspective = 4,
    kTextFilterFirst = 5,
    kTextColumn = 10,
    kTextRow = 11,
    kTextFlipX = 14,
    kTextFixCenter = 15,
    kTextFixDiagonal = 16,
    kTextSymmetryX = 17,
    kTextSymmetryY = 18,
    kTextLock = 19,
    kTextMove = 20,
    kTextFlipY = 21,
};
// An index for uiTextRotate, which is a different table from the one above; the same 2 means
// Cancel there.
constexpr int kRotateUnitText = 2;

// The item order is the filter index passed to the hooks, so box index 0 is text 5 and box index 2
// is text 7.
QComboBox* filterCombo(QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (int i = 0; i < kTransformFilterCount; ++i)
        box->addItem(uiTextTransform(kTextFilterFirst + i));
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// A click on such a control leaves the keyboard focus where it was, so keys keep going to the
// widget that had them. Returning the widget with its own type lets the call wrap a new
// expression.
template <class W>
W* noFocus(W* widget) {
    widget->setFocusPolicy(Qt::NoFocus);
    return widget;
}

// An explicit minimum width replaces the one the layout would take from the widget's own hint. The
// row can then be squeezed in a small window instead of forcing the window to stay wide.
template <class W>
W* narrow(W* widget) {
    widget->setMinimumWidth(neet::ScaleUI(kMinWidth));
    return widget;
}

// Both strips paint through the style, so that style sheets reach them.
void paintStyled(QWidget* widget) {
    QStyleOption option;
    option.initFrom(widget);
    QPainter painter(widget);
    widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}

// The last row of both strips: OK and Cancel at the right.
void addButtonRow(QVBoxLayout* box, QWidget* strip, QPushButton*& ok, QPushButton*& cancel) {
    // The stretch comes first and takes the spare width, which pushes the buttons right. ok and
    // cancel are references to the strip's members, so this must run before the constructor
    // connects them.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok = noFocus(new QPushButton(uiTextTransform(kTextOk), strip));
    cancel = noFocus(new QPushButton(uiTextTransform(kTextCancel), strip));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    box->addLayout(buttons);
}

// Calling an empty std::function throws, hence the test.
void run(const std::function<void()>& hook) {
    if (hook) hook();
}

// Both strips: the choice kept for the next transform of the strip's kind, the preview
// resampled with it.
void selectFilter(const TTransformStripHooks& hooks, int idx) {
    // Without a running transform nothing is remembered either. The index is stored before the
    // resampling, and the wait cursor lives to the end of the function, so it also covers the
    // redraw.
    if (!hooks.transform || !hooks.transform()) return;
    if (hooks.rememberFilter) hooks.rememberFilter(idx);
    neet::CWaitCursorScope wait;
    if (hooks.setFilter) hooks.setFilter(idx);
    run(hooks.redraw);
}

// Keeps a remembered index inside the box: with 3 entries, -1 gives 0 and 7 gives 2. An empty list
// turns an index of 0 or more into -1, which a combo box takes as no selection.
int clampIndex(int index, int count) {
    return index < 0 ? 0 : (index >= count ? count - 1 : index);
}

}  // namespace

// --- Free and distort ---------------------------------------------------------------------------

WidgetTransform::WidgetTransform(QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    box->addWidget(narrow(new QLabel(uiTextTransform(kTextHint), this)));

    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(new QLabel(uiTextTransform(kTextMove), this));
    const char* const icons[4] = {":/images/move_left", ":/images/move_up", ":/images/move_down",
                                  ":/images/move_right"};
    // The icon order left, up, down, right is also the order of the four connections below and of
    // arrowButton's index; change them together.
    for (int i = 0; i < 4; ++i) {
        arrows[i] = new QToolButton(this);
        arrows[i]->setIcon(UIHub::createIcon(QString::fromLatin1(icons[i])));
        row->addWidget(arrows[i]);
    }
    tenPx = noFocus(new QCheckBox(QStringLiteral("10 px"), this));
    row->addWidget(tenPx);
    row->addSpacing(10);
    angleText = new QLabel(QStringLiteral("0 deg"), this);
    row->addWidget(angleText);
    flipX = narrow(noFocus(new QPushButton(uiTextTransform(kTextFlipX), this)));
    flipY = narrow(noFocus(new QPushButton(uiTextTransform(kTextFlipY), this)));
    row->addWidget(flipX);
    row->addWidget(flipY);
    anchor = narrow(noFocus(new QComboBox(this)));
    // The order matters: onAnchorSelect treats index 0 as the fixed centre and the other entry as
    // the fixed diagonal.
    anchor->addItem(uiTextTransform(kTextFixCenter));
    anchor->addItem(uiTextTransform(kTextFixDiagonal));
    row->addWidget(anchor);
    persp = narrow(noFocus(new QCheckBox(uiTextTransform(kTextPerspective), this)));
    persp->setChecked(true);
    row->addWidget(persp);
    filter = narrow(filterCombo(this));
    row->addWidget(filter);
    box->addLayout(row);

    addButtonRow(box, this, ok, cancel);

    connect(arrows[0], &QToolButton::clicked, this, &WidgetTransform::onLeft);
    connect(arrows[1], &QToolButton::clicked, this, &WidgetTransform::onUp);
    connect(arrows[2], &QToolButton::clicked, this, &WidgetTransform::onDown);
    connect(arrows[3], &QToolButton::clicked, this, &WidgetTransform::onRight);
    connect(tenPx, &QCheckBox::clicked, this, &WidgetTransform::on10px);
    connect(flipX, &QPushButton::clicked, this, &WidgetTransform::onFlipX);
    connect(flipY, &QPushButton::clicked, this, &WidgetTransform::onFlipY);
    connect(persp, &QCheckBox::clicked, this, &WidgetTransform::onPersp);
    connect(ok, &QPushButton::clicked, this, &WidgetTransform::onButtonOk);
    connect(cancel, &QPushButton::clicked, this, &WidgetTransform::onButtonCancel);
    // activated comes from a choice by the user, not from setCurrentIndex, so prepare can set both
    // boxes without resampling the preview or remembering the value again. The check boxes use
    // clicked for the same reason, as setChecked does not emit it.
    connect(filter, QOverload<int>::of(&QComboBox::activated), this,
            &WidgetTransform::onFilterSelect);
    connect(anchor, QOverload<int>::of(&QComboBox::activated), this,
            &WidgetTransform::onAnchorSelect);
}

void WidgetTransform::setHooks(TTransformStripHooks h) {
    hooks = std::move(h);
}

void WidgetTransform::prepare(bool filterEnabled, int filterIndex, int anchorIndex,
                              bool perspective) {
    // The indices may come from stored settings, so they are clamped to the lists. No slot runs
    // from these calls, and the transform is left untouched.
    filter->setEnabled(filterEnabled);
    filter->setCurrentIndex(clampIndex(filterIndex, kTransformFilterCount));
    anchor->setCurrentIndex(clampIndex(anchorIndex, kTransformAnchorCount));
    persp->setChecked(perspective);
}

int WidgetTransform::filterIndex() const {
    return filter->currentIndex();
}

int WidgetTransform::anchorIndex() const {
    return anchor->currentIndex();
}

// Asked again at each use and not kept, because the transform can end or be replaced between two
// clicks.
neet::CTransform* WidgetTransform::current() const {
    return hooks.transform ? hooks.transform() : nullptr;
}

void WidgetTransform::redraw() const {
    if (hooks.redraw) hooks.redraw();
}

void WidgetTransform::nudge(int dx, int dy) {
    neet::CTransform* t = current();
    if (!t) return;
    // The box is read at the moment of the click. With it checked, onLeft's dx of -1 moves X from
    // 50 to 40; unchecked, to 49.
    const int step = tenPx->isChecked() ? kBigStep : 1;
    // Pushed before either coordinate changes, so that one step back restores the position before
    // this click.
    t->PushState();
    t->SetX(t->GetX() + dx * step);
    t->SetY(t->GetY() + dy * step);
    redraw();
}

void WidgetTransform::onLeft(bool) {
    nudge(-1, 0);
}

void WidgetTransform::onUp(bool) {
    nudge(0, -1);
}

void WidgetTransform::onDown(bool) {
    nudge(0, 1);
}

void WidgetTransform::onRight(bool) {
    nudge(1, 0);
}

void WidgetTransform::on10px(bool) {
    // The arrows read the box when clicked.
}

void WidgetTransform::onFlipX(bool) {
    neet::CTransform* t = current();
    if (!t) return;
    // The old flip must be on the stack before it is inverted; the new value is read from the
    // transform and not from the button, which holds no state.
    t->PushState();
    t->SetFlipX(!t->GetFlipX());
    redraw();
}

void WidgetTransform::onFlipY(bool) {
    neet::CTransform* t = current();
    if (!t) return;
    t->PushState();
    t->SetFlipY(!t->GetFlipY());
    redraw();
}

void WidgetTransform::onPersp() {
    // Copies the box as it stands after the click, so a repeated call with the same box state
    // changes nothing.
    neet::CTransform* t = current();
    if (!t) return;
    t->perspective = persp->isChecked();
    redraw();
}

void WidgetTransform::onButtonOk() {
    run(hooks.ok);
}

void WidgetTransform::onButtonCancel() {
    run(hooks.cancel);
}

void WidgetTransform::onFilterSelect(int idx) {
    selectFilter(hooks, idx);
}

void WidgetTransform::onAnchorSelect(int idx) {
    neet::CTransform* t = current();
    if (!t) return;
    // Remembered for the next transform as well as set on this one. The picture is not redrawn
    // here, since the call passes on an option and moves nothing itself.
    if (hooks.rememberAnchor) hooks.rememberAnchor(idx);
    t->SetAnchor(idx == 0);
}

void WidgetTransform::updateInfo() {
    const neet::CTransform* t = current();
    // Outside free mode there is no single angle to show, so the label is emptied rather than left
    // with an old value.
    if (!t || !t->IsFreeMode()) {
        angleText->clear();
        return;
    }
    double degrees = neet::RadToDeg(t->GetAngle());
    // Angles past the half turn are shown as negative turns: 350 becomes -10, while exactly 180
    // stays 180. One subtraction is enough for angles up to a full turn.
    if (degrees > 180) degrees -= 360;
    // Cuts to one decimal towards zero instead of rounding: 12.39 shows as 12.3 and -12.39 as
    // -12.3.
    degrees = std::trunc(degrees * 10) / 10;
    angleText->setText(QString::number(degrees, 'g', 6) + QLatin1Char(' ') +
                       uiTextRotate(kRotateUnitText));
}

void WidgetTransform::paintEvent(QPaintEvent*) {
    paintStyled(this);
}

// --- Mesh ---------------------------------------------------------------------------------------

WidgetTransformMesh::WidgetTransformMesh(QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    auto* row = new QHBoxLayout;
    row->addStretch();
    // Makes one labelled size box. Its entries read 1 to kMaxCells, so index i stands for i + 1
    // cells, and kStartIndex 3 starts at 4 cells. Filling the box and setting its index both emit
    // currentIndexChanged, which is harmless while the slots are not yet connected.
    const auto division = [this, row](int text) {
        row->addWidget(narrow(new QLabel(uiTextTransform(text), this)));
        auto* combo = narrow(new QComboBox(this));
        for (int i = 1; i <= kMaxCells; ++i) combo->addItem(QString::number(i));
        combo->setMaxVisibleItems(20);
        combo->setCurrentIndex(kStartIndex);
        row->addWidget(combo);
        return combo;
    };
    divX = division(kTextColumn);
    divY = division(kTextRow);
    filter = narrow(filterCombo(this));
    row->addWidget(filter);
    symmX = new QCheckBox(uiTextTransform(kTextSymmetryX), this);
    symmY = new QCheckBox(uiTextTransform(kTextSymmetryY), this);
    lock = new QCheckBox(uiTextTransform(kTextLock), this);
    row->addWidget(symmX);
    row->addWidget(symmY);
    row->addWidget(lock);
    box->addLayout(row);

    addButtonRow(box, this, ok, cancel);

    // Unlike the filter box, the size boxes use currentIndexChanged, which also fires when code
    // sets the index. resizeMesh allows for that when it moves the other box, and followTransform
    // blocks it.
    connect(divX, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &WidgetTransformMesh::onDivX);
    connect(divY, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &WidgetTransformMesh::onDivY);
    connect(ok, &QPushButton::clicked, this, &WidgetTransformMesh::onButtonOk);
    connect(cancel, &QPushButton::clicked, this, &WidgetTransformMesh::onButtonCancel);
    connect(filter, QOverload<int>::of(&QComboBox::activated), this,
            &WidgetTransformMesh::onFilterSelect);
    connect(symmX, &QCheckBox::clicked, this, &WidgetTransformMesh::onCheckSymm);
    connect(symmY, &QCheckBox::clicked, this, &WidgetTransformMesh::onCheckSymm);
    connect(lock, &QCheckBox::clicked, this, &WidgetTransformMesh::onCheckLock);
}

void WidgetTransformMesh::setHooks(TTransformStripHooks h) {
    hooks = std::move(h);
}

void WidgetTransformMesh::prepare(bool filterEnabled, int filterIndex, bool locked, bool symmetryX,
                                  bool symmetryY) {
    // The size boxes are enabled but keep their indices, so a new mesh starts with the size last
    // shown. Setting the check boxes does not run onCheckSymm or onCheckLock; the caller has to
    // apply those options itself.
    divX->setEnabled(true);
    divY->setEnabled(true);
    filter->setEnabled(filterEnabled);
    filter->setCurrentIndex(clampIndex(filterIndex, kTransformFilterCount));
    lock->setChecked(locked);
    symmX->setChecked(symmetryX);
    symmY->setChecked(symmetryY);
}

int WidgetTransformMesh::filterIndex() const {
    return filter->currentIndex();
}

// Index to cells adds one, cells to points another: index 3 is 4 cells and 5 points.
int WidgetTransformMesh::meshColumns() const {
    return divX->currentIndex() + 2;
}

int WidgetTransformMesh::meshRows() const {
    return divY->currentIndex() + 2;
}

neet::CTransform* WidgetTransformMesh::current() const {
    return hooks.transform ? hooks.transform() : nullptr;
}

void WidgetTransformMesh::resizeMesh(QComboBox* other, int index) {
    neet::CTransform* t = current();
    if (!t) return;
    // Setting the other box runs its own slot, which sizes the mesh first; that is still this
    // edit, so only the outer call keeps the state to step back to.
    const bool outer = !resizing;
    if (outer) {
        t->PushState();
        resizing = true;
    }
    // Example: rows stand at index 0 and columns are set to index 0. Rows go to index 1, whose
    // slot re-enters here with resizing set, pushes nothing and sizes the mesh to 2 by 3 points.
    // The outer call then sets the same 2 by 3 again.
    if (index == 0 && other->currentIndex() == 0) other->setCurrentIndex(1);
    // Cleared by the outer call alone; a nested call clearing it would let a further nested change
    // push a second state.
    if (outer) resizing = false;
    t->SetMeshSize(meshColumns(), meshRows());
    if (hooks.redraw) hooks.redraw();
}

void WidgetTransformMesh::onDivX(int index) {
    resizeMesh(divY, index);
}

void WidgetTransformMesh::onDivY(int index) {
    resizeMesh(divX, index);
}

void WidgetTransformMesh::onButtonOk() {
    run(hooks.ok);
}

void WidgetTransformMesh::onButtonCancel() {
    run(hooks.cancel);
}

void WidgetTransformMesh::onFilterSelect(int idx) {
    selectFilter(hooks, idx);
}

void WidgetTransformMesh::onCheckSymm(bool) {
    applyOptions();
}

void WidgetTransformMesh::onCheckLock(bool b) {
    // The lock goes straight to the transform, with no state pushed and no redraw.
    if (neet::CTransform* t = current()) t->SetMeshLock(b);
}

void WidgetTransformMesh::applyOptions() {
    neet::CTransform* t = current();
    if (!t) return;
    // Both boxes are copied whichever was clicked, so this also serves to bring a new transform in
    // line with the strip.
    t->SetOptionA(symmX->isChecked());
    t->SetOptionB(symmY->isChecked());
}

void WidgetTransformMesh::followTransform() {
    const neet::CTransform* t = current();
    if (!t) return;
    // Without the blockers, setting an index would run onDivX or onDivY, which would push a new
    // state and resize the mesh that was just restored. The check boxes need none, as they are
    // connected to clicked.
    const QSignalBlocker columns(divX), rows(divY);
    // The reverse of meshColumns: 5 points give index 3. A mesh outside the list's range shows the
    // nearest entry.
    divX->setCurrentIndex(clampIndex(t->GetMeshColumns() - 2, divX->count()));
    divY->setCurrentIndex(clampIndex(t->GetMeshRows() - 2, divY->count()));
    symmX->setChecked(t->GetOptionA());
    symmY->setChecked(t->GetOptionB());
}

void WidgetTransformMesh::paintEvent(QPaintEvent*) {
    paintStyled(this);
}
