// The Snap and Tool menus' entry states: which ruler and which tool are checked, and what the
// ruler entries allow with and without a document.
#include <QAction>
#include <iterator>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "canvas/core/manager.h"
#include "canvas/core/tool_index.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "ui/canvas/widget_canvas.h"

namespace {

// The rulers whose settings have something to set and to store under a name.
bool HasSnapSettings(int kind) {
    // A kind outside these five leaves both the settings entry and the save entry disabled in
    // updateSnapMenu.
    return kind == neet::kSnapParallel || kind == neet::kSnapVanishing ||
           kind == neet::kSnapRadial || kind == neet::kSnapCircle || kind == neet::kSnapCurve;
}

}  // namespace

// Works in two stages: the check marks and the entries that need no document come first, then the
// stored rulers of the current document. The general enable rules run before the individual
// setEnabled calls, so the values set here are the ones that last.
void MainWindow::updateSnapMenu() {
    checkSnapMenu();
    neet::CMangaSnapState& snap = *neet::CMangaManager::Instance().GetSnapState();
    WidgetCanvas* canvas = currentCanvas();
    // Null for a missing canvas and for an invalid one alike, so the tests of e below cover both
    // cases.
    neet::CMangaEngine* e = canvas && canvas->isValid() ? canvas->engine() : nullptr;
    commandRows.applyEnableRules(ui->menu_Snap);
    const bool settable = HasSnapSettings(snap.kind);
    ui->action_SnapSettings->setEnabled(e && !snap.IsEditing() && settable);

    QAction* const stored[] = {
        ui->action_Snap0, ui->action_Snap1, ui->action_Snap2, ui->action_Snap3, ui->action_Snap4,
        ui->action_Snap5, ui->action_Snap6, ui->action_Snap7, ui->action_Snap8, ui->action_Snap9};
    // Every slot is hidden and both entries disabled before the early return, so names from a
    // previously active document don't linger when there is none.
    for (QAction* action : stored) action->setVisible(false);
    ui->action_SnapSave->setEnabled(false);
    ui->action_SnapEdit->setEnabled(false);
    if (!e) return;
    // Unlike the settings entry, saving isn't held back while a ruler is being edited.
    ui->action_SnapSave->setEnabled(settable);
    // The menu has ten fixed slots: with 3 stored rulers Snap0 to Snap2 show, with 14 only the
    // first ten do.
    const int count = std::min<int>(int(e->snaps.size()), int(std::size(stored)));
    for (int i = 0; i < count; ++i) {
        stored[i]->setVisible(true);
        stored[i]->setText(QString::fromStdWString(e->snaps[size_t(i)].name));
    }
    ui->action_SnapEdit->setEnabled(count > 0);
    // A parallel ruler set from here starts at the middle of the view.
    storeParallelOrigin(canvas);
}

void MainWindow::onSnapMenu() {
    updateSnapMenu();
}

// The tool and settings are read from the manager, not from a canvas, so this works without a
// document.
void MainWindow::updateToolMenu() {
    const neet::CMangaManager& manager = neet::CMangaManager::Instance();
    const neet::CMangaToolState& state = *manager.GetToolState();
    const neet::CMangaSettings& settings = *manager.GetSettings();
    struct TRow {
        QAction* action;
        int index;
    };
    const TRow rows[] = {
        {ui->action_ToolBrush, neet::kToolIndexBrush},
        {ui->action_ToolEraser, neet::kToolIndexEraser},
        {ui->action_ToolDotBrush, neet::kToolIndexDot},
        {ui->action_ToolLiquify, neet::kToolIndexLiquify},
        {ui->action_ToolMove, neet::kToolIndexMove},
        {ui->action_ToolBucket, neet::kToolIndexBucket},
        {ui->action_ToolGradient, neet::kToolIndexGradient},
        {ui->action_ToolFill, neet::kToolIndexFill},
        {ui->action_ToolFillLasso, neet::kToolIndexLassoFill},
        {ui->action_ToolSelect, neet::kToolIndexSelect},
        {ui->action_ToolLasso, neet::kToolIndexLasso},
        {ui->action_ToolWand, neet::kToolIndexWand},
        {ui->action_ToolSelectPen, neet::kToolIndexSelectPen},
        {ui->action_ToolSelectErase, neet::kToolIndexSelectEraser},
        {ui->action_ToolText, neet::kToolIndexText},
        {ui->action_ToolOp, neet::kToolIndexOperation},
        {ui->action_ToolSpoit, neet::kToolIndexEyedropper},
        {ui->action_ToolHand, neet::kToolIndexHand},
    };
    for (const TRow& row : rows) {
        // Each row is tested on its own against state and settings; clearing the old mark relies
        // on passing false here, so a new tool entry needs a row in the table.
        row.action->setChecked(neet::ToolIndexMatches(row.index, state, settings));
    }
    ui->action_ToolLiquify->setVisible(false);
}

void MainWindow::onToolMenu() {
    updateToolMenu();
}
