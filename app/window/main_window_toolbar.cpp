// The window's tool bars: the tool actions and their exclusive group, the main tool bar, the undo
// bar, the snap buttons shared by three option bars, the tool and snap slots that keep the
// buttons' checks, and the enables that follow the active document.
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "base/system/ui_scale.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/dispatch.h"
#include "canvas/core/manager.h"
#include "canvas/core/tool_index.h"
#include "engine/document/snap_state.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/hub/ui_hub.h"

namespace {

// One tool action per row, in tool-index order.
struct TToolRow {
    // A pointer to a member, not to an action: the table can be constant and exist before any
    // window, and this->*member finds the action in a given window.
    QAction* MainWindow::*member;
    const char* icon;
    // The text made by SLOT(). It is matched by name when connect() runs, so a misspelt slot still
    // compiles and shows up as a runtime warning.
    const char* slot;
    // Used for both the tool tip and the status tip.
    int textId;
};

// The row position is the tool index: toolAction(3) yields Liquify, toolAction(18) the hand.
// Moving a row also changes what the numbers in kMainToolBarLayout refer to.
const TToolRow kToolRows[] = {
    {&MainWindow::toolActionBrush, ":/images/tool_brush", SLOT(setBrushTool()), 1},
    {&MainWindow::toolActionEraser, ":/images/tool_eraser", SLOT(setEraserTool()), 3},
    {&MainWindow::toolActionDot, ":/images/tool_dot", SLOT(setDotTool()), 2},
    {&MainWindow::toolActionLiquify, ":/images/tool_liquify", SLOT(setLiquifyTool()), 249},
    {&MainWindow::toolActionMove, ":/images/tool_move", SLOT(setMoveTool()), 4},
    {&MainWindow::toolActionBucket, ":/images/tool_bucket", SLOT(setBucketTool()), 5},
    {&MainWindow::toolActionGradient, ":/images/tool_gradient", SLOT(setGradTool()), 6},
    {&MainWindow::toolActionFill, ":/images/tool_fill", SLOT(setFillTool()), 7},
    {&MainWindow::toolActionFillLasso, ":/images/tool_fill_lasso", SLOT(setFillLassoTool()), 210},
    {&MainWindow::toolActionSelect, ":/images/tool_select", SLOT(setSelectTool()), 8},
    {&MainWindow::toolActionLasso, ":/images/tool_lasso", SLOT(setLassoTool()), 39},
    {&MainWindow::toolActionMagicWand, ":/images/tool_magicwand", SLOT(setWandTool()), 9},
    {&MainWindow::toolActionSelectPen, ":/images/tool_selectpen", SLOT(setSelectPenTool()), 10},
    {&MainWindow::toolActionSelectEraser, ":/images/tool_selecteraser", SLOT(setSelectEraserTool()),
     11},
    {&MainWindow::toolActionText, ":/images/tool_text", SLOT(setTextTool()), 12},
    {&MainWindow::toolActionOperation, ":/images/tool_operation", SLOT(setOpTool()), 80},
    {&MainWindow::toolActionDivide, ":/images/tool_divide", SLOT(setDivTool()), 81},
    {&MainWindow::toolActionEyedropper, ":/images/tool_eyedropper", SLOT(setSpoitTool()), 13},
    {&MainWindow::toolActionHand, ":/images/tool_hand", SLOT(setHandTool()), 14},
};

// Catches a missing or surplus row, but not two rows in the wrong order.
static_assert(sizeof(kToolRows) / sizeof(kToolRows[0]) == neet::kToolIndexCount,
              "one row per tool");

// The main tool bar's tool indices; -1 is a separator. Liquify has no button.
const int kMainToolBarLayout[] = {0,  1,  2,  -1, 4,  -1, 7,  8,  5,  6,  -1, 9,
                                  10, 11, 12, 13, -1, 14, 15, 16, -1, 17, 18};

// The snap buttons in bar order; the kind is the engine's ruler kind, -1 for the setting button.
struct TSnapRow {
    const char* icon;
    int textId;
    // A negative kind also makes the button a plain push action that cannot be checked.
    int kind;
    const char* slot;
};

// applySnapButton() finds a button by its kind, not by its position, but the setting row must stay
// last because kSnapSettingIndex is computed from the count.
const TSnapRow kSnapRows[] = {
    {":/images/snap_off", 15, neet::kSnapOff, SLOT(onSnapOff())},
    {":/images/snap_para", 16, neet::kSnapParallel, SLOT(onSnapParaButton())},
    {":/images/snap_xy", 17, neet::kSnapCrisscross, SLOT(onSnapXY())},
    {":/images/snap_four", 54, neet::kSnapVanishing, SLOT(onSnapFour())},
    {":/images/snap_radial", 18, neet::kSnapRadial, SLOT(onSnapRadial())},
    {":/images/snap_circle", 57, neet::kSnapCircle, SLOT(onSnapCircle())},
    {":/images/snap_curve", 58, neet::kSnapCurve, SLOT(onSnapCurve())},
    {":/images/snap_3d", 120, neet::kSnap3D, SLOT(onSnap3D())},
    {":/images/snap_grid", 97, neet::kSnapGrid, SLOT(onSnapGrid())},
    {":/images/snap_guide", 98, neet::kSnapGuide, SLOT(onSnapGuide())},
    {":/images/snap_setting", 19, -1, SLOT(onSnapSettingButton())},
};

static_assert(sizeof(kSnapRows) / sizeof(kSnapRows[0]) == MainWindow::kSnapActionCount,
              "eleven snap buttons");

// With eleven buttons this is 10. Loops that stop before it cover just the ruler kinds.
constexpr int kSnapSettingIndex = MainWindow::kSnapActionCount - 1;

// Bars that carry the snap buttons get the smaller icons.
constexpr int kSnapBarIconSize = 18;
constexpr int kMainToolBarIconSize = 24;
constexpr int kLabelMargin = 4;
// Small icons never go below this, whatever the interface scale.
constexpr int kSmallestIconSize = 18;

}  // namespace

QString MainWindow::uiTextToolWrap(int id) const {
    return uiTextTool(id);
}

QAction* MainWindow::toolAction(int index) const {
    // An index of -1 or one past the last row gives null, so callers need not check the range
    // first.
    if (index < 0 || index >= neet::kToolIndexCount) return nullptr;
    return this->*kToolRows[index].member;
}

// Must run before InitToolbar(), whose fillMainToolBar() adds the actions created here.
void MainWindow::InitAction() {
    for (const TToolRow& row : kToolRows) {
        QAction* action = UIHub::createAction(row.icon, QString(), this, true);
        this->*row.member = action;
        action->setCheckable(true);
        // Checking an action in code emits toggled, not triggered, so the brush slot does not run
        // at start-up.
        if (row.member == &MainWindow::toolActionBrush) action->setChecked(true);
        connect(action, SIGNAL(triggered()), this, row.slot);
    }
    toolActionGroup = new QActionGroup(this);
    // The actions join the group when the brush alone is checked, so exclusivity starts from one
    // valid choice.
    for (const TToolRow& row : kToolRows) toolActionGroup->addAction(this->*row.member);
    toolActionGroup->setExclusive(true);
    for (const TToolRow& row : kToolRows)
        (this->*row.member)->setToolTip(uiTextToolWrap(row.textId));
    for (const TToolRow& row : kToolRows) {
        (this->*row.member)->setStatusTip(uiTextToolWrap(row.textId));
    }
}

void MainWindow::fillMainToolBar() {
    // Emptying the bar first lets it be filled again without doubling the buttons.
    mainToolBar->clear();
    // The numbers are rows of kToolRows, so 7, 8, 5, 6 puts fill and lasso fill ahead of the
    // bucket and gradient.
    for (int index : kMainToolBarLayout) {
        if (index < 0)
            mainToolBar->addSeparator();
        else
            mainToolBar->addAction(toolAction(index));
    }
}

QToolButton* MainWindow::makeUndoButton(const char* name, const char* icon, int textId) {
    // Created without a parent; the bar takes ownership when addWidget() receives it.
    auto* button = new QToolButton;
    button->setObjectName(name);
    QAction* action = UIHub::createAction(icon, QString(), this, true);
    // The button takes its tip from the action again whenever the action changes.
    action->setToolTip(uiTextToolWrap(textId));
    // From here the button mirrors the action's icon and enabled state, which is why
    // updateUndoRedoEnables() sets the action and not the button.
    button->setDefaultAction(action);
    // A click leaves the keyboard focus where it was, so keys keep reaching the widget in use.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(action->toolTip());
    return button;
}

// Bars made here share the same actions, so a check or enable set once shows in all of them. Call
// it only after InitToolbar() has filled snapActions. The label must be a separate one for each
// bar, since a widget has a single parent.
QToolBar* MainWindow::makeSnapBar(const char* name, QLabel* label) {
    auto* bar = new QToolBar;
    bar->setObjectName(name);
    bar->setIconSize(QSize(neet::ScaleUI(kSnapBarIconSize), neet::ScaleUI(kSnapBarIconSize)));
    bar->addWidget(label);
    for (QAction* action : snapActions) bar->addAction(action);
    return bar;
}

void MainWindow::InitToolbar() {
    const int mainSize = neet::ScaleUI(kMainToolBarIconSize);
    mainToolBar = new QToolBar;
    mainToolBar->setIconSize(QSize(mainSize, mainSize));
    mainToolBar->setObjectName("ToolBar");
    fillMainToolBar();
    addToolBar(Qt::LeftToolBarArea, mainToolBar);

    undoBar = new QToolBar;
    undoBar->setObjectName("UndoBar");
    undoButton = makeUndoButton("UndoUndo", ":/images/icon_undo", kToolTextUndo);
    redoButton = makeUndoButton("UndoRedo", ":/images/icon_redo", kToolTextRedo);
    undoBar->addWidget(undoButton);
    undoBar->addWidget(redoButton);
    addToolBar(Qt::TopToolBarArea, undoBar);

    // The loop takes a reference to the pointer, so the new label lands in the array itself.
    for (QLabel*& label : snapLabels) {
        label = new QLabel(uiTextToolWrap(kToolTextSnap));
        label->setMargin(neet::ScaleUI(kLabelMargin));
    }

    for (int i = 0; i < kSnapActionCount; ++i) {
        const TSnapRow& row = kSnapRows[i];
        QAction* action = UIHub::createAction(row.icon, QString(), this, true);
        const bool mode = row.kind >= 0;
        action->setCheckable(mode);
        action->setChecked(row.kind == neet::kSnapOff);
        action->setToolTip(uiTextToolWrap(row.textId));
        // Stored at its row's position; connectBarSignals() relies on that to pair action and
        // slot.
        snapActions[i] = action;
    }
    snapGroup = new QActionGroup(this);
    // The setting button stays out of the group: pressing it must not clear the check of the ruler
    // in use.
    for (int i = 0; i < kSnapSettingIndex; ++i) snapGroup->addAction(snapActions[i]);
    snapGroup->setExclusive(true);

    // Comes after the labels and snap actions exist, as makeSnapBar() needs both.
    InitOptionBars();

    // Last, because it reads the undo buttons, the snap actions and the move bar's button.
    updateToolbarEnables();
}

QHash<QToolBar*, QSize> MainWindow::collectToolBarIconSizes() const {
    QHash<QToolBar*, QSize> sizes;
    for (QToolBar* bar : findChildren<QToolBar*>()) sizes.insert(bar, bar->iconSize());
    return sizes;
}

void MainWindow::setSmallIcon(bool small) {
    // The second test skips the work when the wanted size is already applied.
    if (!adjustIconSize || small == smallIconApplied) return;
    smallIconApplied = small;
    // Sizes are recorded once, before the first change, and later calls scale from that record.
    // Shrinking and restoring repeatedly therefore never adds up.
    if (!iconSizesRecorded) {
        recordedIconSizes = collectToolBarIconSizes();
        iconSizesRecorded = true;
    }
    const double factor = small ? 0.75 : 1.0;
    for (QToolBar* bar : findChildren<QToolBar*>()) {
        // A bar added after the recording has no entry and gets -1, which the minimum below turns
        // into 18.
        const QSize built = recordedIconSizes.value(bar, QSize(-1, -1));
        QSize size(qRound(built.width() * factor), qRound(built.height() * factor));
        // A recorded 24 shrinks to 18 and is kept; 18 would give 14 and is raised to 18. Only the
        // width is compared, and the height is replaced along with it.
        if (size.width() < kSmallestIconSize) size = QSize(kSmallestIconSize, kSmallestIconSize);
        bar->setIconSize(size);
    }
}

// Needs the buttons and actions of InitToolbar(), so it must run after it.
void MainWindow::connectBarSignals() {
    connect(undoButton, SIGNAL(clicked()), this, SLOT(onEditUndo()));
    connect(redoButton, SIGNAL(clicked()), this, SLOT(onEditRedo()));
    for (int i = 0; i < kSnapActionCount; ++i)
        connect(snapActions[i], SIGNAL(triggered(bool)), this, kSnapRows[i].slot);
    connectOptionBarSignals();
}

// Reads the tool from the manager's state, not from the checked action, so it holds even while the
// buttons lag behind.
int MainWindow::currentToolIndex() const {
    const neet::CMangaManager& manager = neet::CMangaManager::Instance();
    const int index = neet::CurrentToolIndex(*manager.GetToolState(), *manager.GetSettings());
    // Liquify has no button to come back to: the pen tail and the tool slots return it as the
    // brush.
    return index == neet::kToolIndexLiquify ? neet::kToolIndexBrush : index;
}

// setChecked() does not emit triggered, so no snap slot runs again from here, and the exclusive
// group clears the previous button. chooseSnapKind() also uses this to undo a click it has
// refused.
void MainWindow::applySnapButton() {
    const int kind = neet::CMangaManager::Instance().GetSnapState()->kind;
    for (int i = 0; i < kSnapSettingIndex; ++i) {
        if (kSnapRows[i].kind == kind) snapActions[i]->setChecked(true);
    }
}

void MainWindow::updateSnapButton() {
    // Callers may come before the snap actions exist; there is nothing to update then.
    if (!snapActions[kSnapSettingIndex]) return;
    const neet::CMangaSnapState& snap = *neet::CMangaManager::Instance().GetSnapState();
    const int kind = snap.kind;
    // Only these rulers have a reference to edit on the canvas, and not while it is dragged.
    const bool editable = kind == neet::kSnapParallel || kind == neet::kSnapVanishing ||
                          kind == neet::kSnapRadial || kind == neet::kSnapCircle ||
                          kind == neet::kSnapCurve || kind == neet::kSnap3D;
    // A canvas is required because onSnapSettingButton() returns at once without one. With the
    // grid chosen the button is disabled even when a document is open.
    snapActions[kSnapSettingIndex]->setEnabled(currentCanvas() != nullptr && editable &&
                                               !snap.IsEditing());
}

void MainWindow::updateUndoRedoEnables() {
    // Must come first: the lines below copy the enabled states of the menu entries it refreshes.
    updateEditMenu();
    // Testing one pointer is enough, since InitToolbar() creates both buttons together.
    if (!undoButton) return;
    undoButton->defaultAction()->setEnabled(ui->action_EditUndo->isEnabled());
    redoButton->defaultAction()->setEnabled(ui->action_EditRedo->isEnabled());
}

void MainWindow::updateToolbarEnables() {
    // The selection- and layer-dependent option-bar controls come with the option bars; the
    // buttons built so far follow the history, the ruler and what floats on the canvas.
    updateUndoRedoEnables();
    applySnapButton();
    updateSnapButton();
    if (QPushButton* determine = bars.move.determine) {
        WidgetCanvas* canvas = currentCanvas();
        const neet::CMangaCanvasController* c = canvas ? canvas->controller() : nullptr;
        // A move left pending by the arrows or by a drag, or selected pixels floating moved.
        determine->setEnabled(c && (c->Frame().TransformCommitEnabled() ||
                                    (!c->Frame().IsTransformPending() && c->GetDispatcher() &&
                                     c->GetDispatcher()->HasPendingMove())));
    }
}
