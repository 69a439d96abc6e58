// The Edit menu's clipboard, trim and canvas-turn commands, the Select menu's whole-selection
// commands, border and highlight, the Layer menu's fill, and the Edit and Select menus' entry
// states. The commands run their guards in the order each one lists, then leave the work to the
// canvas or its controller, which record the history step.
#include <QAction>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "app/window/refresh_flags.h"
#include "base/system/wait_cursor.h"
#include "brush/engine/brush_manager.h"
#include "canvas/clipboard/clipboard.h"
#include "canvas/clipboard/own_clipboard.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/central/widget_processing.h"
#include "ui/dialogs/dialog_border.h"

namespace {

// Highlight modes of the settings: 3 tints the selection, 1 shows the ants alone.
constexpr int32_t kHighlightOn = 3;
constexpr int32_t kHighlightOff = 1;
constexpr unsigned kChildR = 0x200;

// The T, F, E and A guards in that order: a running transform ends unapplied, a stroke or press
// refuses, floating work is committed; then the active canvas, or null to stop.
WidgetCanvas* EditGuards(MainWindow& window) {
    // The transform ends before the refusal check, so a command refused on the next line has still
    // ended it.
    if (WidgetCanvas* canvas = window.currentCanvas()) canvas->endTransform();
    if (window.isMenuForbidden()) return nullptr;
    window.endFloating(true);
    // The canvas is looked up again because the calls above may change what is active; the caller
    // works on the one current after the guards have run.
    return window.currentCanvas();
}

// The E, T, F and A guards of the whole-selection commands.
WidgetCanvas* SelectGuards(MainWindow& window) {
    // Commits floating work before EditGuards gets to its refusal check, so here a refused command
    // still leaves that work committed. EditGuards makes the same call again after its check.
    window.endFloating(true);
    return EditGuards(window);
}

// A null document, a missing current selection and an empty one all give false, so callers may
// pass the result of a failed lookup straight in.
bool HasSelection(const neet::CMangaEngine* e) {
    const neet::CMangaSelection* selection = e ? e->GetSelection(e->currentSelection) : nullptr;
    return selection && selection->IsSelected();
}

// The document the Select menu's entries act on.
neet::CMangaEngine* SelectMenuDocument(WidgetCanvas* canvas) {
    // The engine is asked for only once the widget holds a canvas; callers take null as "no
    // document" and grey out their entry.
    return canvas && canvas->canvas() ? canvas->engine() : nullptr;
}

}  // namespace

bool MainWindow::hasActiveSelection() {
    return HasSelection(SelectMenuDocument(currentCanvas()));
}

void MainWindow::addSelectCommands() {
    // Each row holds an action name, the command and the condition for enabling it. The lambdas
    // look up the current canvas when they run, so one registration serves whichever document is
    // active later.
    commandRows.add({QStringLiteral("action_SelectAll"), [this] { onSelectAll(); },
                     [this] { return SelectMenuDocument(currentCanvas()) != nullptr; }});
    commandRows.add({QStringLiteral("action_SelectInverse"), [this] { onSelect(2); },
                     [this] { return hasActiveSelection(); }});
    // A layer with pixels, or a folder, gives a selection from its opacity or brightness.
    auto fromLayer = [this] {
        // An empty bitmap layer fails this test, while a folder passes without its content being
        // looked at.
        const neet::CMangaEngine* e = SelectMenuDocument(currentCanvas());
        const neet::CMangaLayer* layer = e ? e->layers.GetCurrentItem() : nullptr;
        return layer && ((layer->IsBitmap() && layer->HasContent()) || layer->IsFolder());
    };
    commandRows.add({QStringLiteral("action_SelectFromOpacity"),
                     [this] { onSelectFromLayerOpacity(); }, fromLayer});
    commandRows.add({QStringLiteral("action_SelectFromBrightness"),
                     [this] { onSelectFromLayerBrightness(); }, fromLayer});
    addSelectSizeCommands();
    addTransformCommands();
}

// --- Edit ----------------------------------------------------------------------------------------

void MainWindow::onEditCut() {
    // A null from the guards skips only the cut. The menu refresh below still runs, since the
    // guards may already have ended a transform or committed floating work; the other Edit
    // commands here follow the same pattern.
    if (WidgetCanvas* canvas = EditGuards(*this)) canvas->editCut();
    updateEditMenu();
}

void MainWindow::onEditCopy() {
    if (WidgetCanvas* canvas = EditGuards(*this)) canvas->editCopy();
    updateEditMenu();
}

void MainWindow::onEditCopyMerged() {
    if (WidgetCanvas* canvas = EditGuards(*this)) canvas->editCopyMerged();
    updateEditMenu();
}

void MainWindow::onEditPaste() {
    if (WidgetCanvas* canvas = EditGuards(*this)) canvas->editPaste();
    updateEditMenu();
}

void MainWindow::onEditTrimming() {
    if (WidgetCanvas* canvas = EditGuards(*this)) canvas->editTrim();
    updateEditMenu();
}

void MainWindow::onEditRotateLeft() {
    if (WidgetCanvas* canvas = EditGuards(*this)) canvas->rotateCanvasLeft();
    updateEditMenu();
}

void MainWindow::onEditRotateRight() {
    if (WidgetCanvas* canvas = EditGuards(*this)) canvas->rotateCanvasRight();
    updateEditMenu();
}

void MainWindow::onEditMirror() {
    if (WidgetCanvas* canvas = EditGuards(*this)) canvas->editMirror();
    updateEditMenu();
}

// --- Select --------------------------------------------------------------------------------------

void MainWindow::onSelect(int type) {
    // The type picks the action: 0 selects all, 1 clears and 2 inverts. Another value would change
    // no selection but still run the guards and the refreshes.
    WidgetCanvas* canvas = SelectGuards(*this);
    if (!canvas) return;
    neet::CWaitCursorScope wait;
    neet::CMangaCanvasController* controller = canvas->controller();
    if (type == 0) controller->Frame().SelectAll();
    if (type == 1) controller->SelectClear();
    if (type == 2) controller->Frame().SelectInverse();
    canvas->onUpdate();
    updateToolbarEnables();
    updateSelectMenu();
    updateEditMenu();
}

void MainWindow::onSelectAll() {
    onSelect(0);
}

void MainWindow::onSelectDeselect() {
    onSelect(1);
}

void MainWindow::onSelectFromLayer(int type) {
    // EditGuards is used here instead of SelectGuards, so a refusal comes before floating work is
    // committed.
    WidgetCanvas* canvas = EditGuards(*this);
    if (!canvas) return;
    neet::CWaitCursorScope wait;
    neet::CMangaEngine* e = canvas->engine();
    const neet::CMangaLayer* layer = e ? e->layers.GetCurrentItem() : nullptr;
    const int index = e ? e->layers.GetCurrent() : -1;
    // The type passes through unchanged, 0 for opacity and 1 for brightness. The second argument
    // is 1 only when there is a current layer with its mask active: brightness on layer 3 with an
    // active mask calls SelectFromLayer(3, 1, 1, false). Without a document the index is -1.
    canvas->controller()->Frame().SelectFromLayer(index, layer && layer->IsMaskActive() ? 1 : 0,
                                                  type, false);
    canvas->onUpdateDirty();
    refreshPanels(RefreshFlag::LAYER | RefreshFlag::NAVI_R);
    updateSelectMenu();
    updateEditMenu();
}

void MainWindow::onSelectFromLayerOpacity() {
    onSelectFromLayer(0);
}

void MainWindow::onSelectFromLayerBrightness() {
    onSelectFromLayer(1);
}

void MainWindow::onSelectFore() {
    WidgetCanvas* canvas = EditGuards(*this);
    if (!canvas) return;
    neet::CWaitCursorScope wait;
    canvas->controller()->Frame().SelectForeColor();
    canvas->onUpdateDirty();
    updateSelectMenu();
    updateEditMenu();
}

void MainWindow::onSelectRectize() {
    WidgetCanvas* canvas = EditGuards(*this);
    if (!canvas) return;
    canvas->controller()->Frame().SelectToRect();
    refreshPanels(kChildR);
    updateSelectMenu();
    updateEditMenu();
}

void MainWindow::onSelectBorder() {
    // Guards F, E and A in that order.
    if (isMenuForbidden()) return;
    // The selection is tested only after this commit and the fresh canvas lookup, so the test sees
    // the document as the commit left it.
    endFloating(true);
    WidgetCanvas* canvas = currentCanvas();
    // Without a selection there is no edge to follow: no dialog, no step.
    if (!canvas || !HasSelection(canvas->engine())) return;
    DialogBorder dialog(this);
    // The dialog runs its own event loop, during which the active document can change or close.
    // The old pointer is only compared here, and is used again only if it is still the current
    // canvas.
    if (dialog.exec() != QDialog::Accepted || currentCanvas() != canvas) return;
    const int position = dialog.position();
    const int width = dialog.borderWidth();
    const bool round = dialog.roundCorners();
    // No return stands between this call and endProcessing. An early exit added in between has to
    // end the processing itself.
    beginProcessing();
    // The fill returns refresh flags, which are merged into the panel refresh below.
    const unsigned painted = canvas->controller()->Frame().FillBorder(
        canvas->manager()->GetBrushManager()->GetForeColor(), position, width, round,
        &processingProgress);
    // Reached only after an accepted dialog, so cancelling leaves the stored border settings as
    // they were.
    DialogBorder::storeSettings(position, width, round);
    canvas->onUpdateDirty();
    // The command's own flags redraw the navigator's picture, which a repaint alone leaves old.
    refreshPanels(RefreshFlag::LAYER | RefreshFlag::NAVI | painted);
    endProcessing();
    updateEditMenu();
}

void MainWindow::onSelectHighlight() {
    // The highlight is a setting of the program, not of a document: it is stored even with no
    // canvas open, and no guards run, so a running transform or floating work stays untouched.
    neet::CMangaSettings* settings = neet::CMangaManager::Instance().GetSettings();
    if (settings)
        settings->selectHighlight =
            ui->action_SelectHighlight->isChecked() ? kHighlightOn : kHighlightOff;
    if (WidgetCanvas* canvas = currentCanvas()) {
        canvas->relayout();
        canvas->onUpdate();
    }
}

// --- Layer ---------------------------------------------------------------------------------------

void MainWindow::onLayerFill() {
    WidgetCanvas* canvas = EditGuards(*this);
    if (!canvas) return;
    neet::CWaitCursorScope wait;
    canvas->controller()->Frame().LayerFill(canvas->manager()->GetBrushManager()->GetForeColor());
    refreshPanels(RefreshFlag::LAYER | RefreshFlag::NAVI | RefreshFlag::CHILD);
    // A fill is drawing with the foreground as a stroke is.
    refreshColorHistoryIfVisible();
    updateEditMenu();
}

// --- Menu states ---------------------------------------------------------------------------------

void MainWindow::updateEditMenu() {
    WidgetCanvas* canvas = currentCanvas();
    neet::KeshelCanvas* keshel = canvas ? canvas->canvas() : nullptr;
    // A non-null engine here implies a non-null canvas, which the paste test below relies on when
    // it dereferences canvas.
    const neet::CMangaEngine* e = keshel ? canvas->engine() : nullptr;
    ui->action_EditUndo->setEnabled(keshel && keshel->CanUndo());
    ui->action_EditRedo->setEnabled(keshel && keshel->CanRedo());
    const neet::CMangaLayer* layer = e ? e->layers.GetCurrentItem() : nullptr;
    // Cut needs a bitmap as the current layer, whereas both copy entries need only an open
    // document.
    ui->action_EditCut->setEnabled(layer && layer->IsBitmap());
    ui->action_EditCopy->setEnabled(e != nullptr);
    ui->action_EditCopyMerged->setEnabled(e != nullptr);
    ui->action_EditPaste->setEnabled(
        e && neet::CanPaste(*canvas->manager(), neet::CMangaClipboard::HasImage()));
    ui->action_EditTrimming->setEnabled(HasSelection(e));
    for (QAction* action :
         {ui->action_EditResolution, ui->action_EditResize, ui->action_EditExpansion,
          ui->action_EditRotateLeft, ui->action_EditRotateRight, ui->action_EditMirror})
        action->setEnabled(e != nullptr);
}

void MainWindow::updateSelectMenu() {
    WidgetCanvas* canvas = currentCanvas();
    const neet::CMangaEngine* e = canvas && canvas->canvas() ? canvas->engine() : nullptr;
    const neet::CMangaSettings* settings = neet::CMangaManager::Instance().GetSettings();
    ui->action_SelectHighlight->setEnabled(true);
    // Missing settings, or a stored mode other than kHighlightOn, show the entry unchecked.
    ui->action_SelectHighlight->setChecked(settings && settings->selectHighlight == kHighlightOn);
    const bool selected = HasSelection(e);
    for (QAction* action :
         {ui->action_SelectDeselect, ui->action_SelectGauss, ui->action_SelectRectize})
        action->setEnabled(selected);
    ui->action_SelectFore->setEnabled(e != nullptr);
    const neet::CMangaLayer* layer = e ? e->layers.GetCurrentItem() : nullptr;
    const bool raster = layer && layer->IsBitmap();
    // Border asks for more than the entries above: a selection on a folder, for example, enables
    // Deselect but not Border.
    ui->action_SelectBorder->setEnabled(raster && selected);
    // The entries registered through commandRows take their state from their own conditions here;
    // those set by hand above have no row in addSelectCommands.
    commandRows.applyEnableRules(ui->menu_Select);
}

// updateMenuStates finds this slot by its name as text, so after a rename the lookup would fail
// without an error and that refresh would stop.
void MainWindow::onSelectMenu() {
    updateSelectMenu();
}
