// The Layer menu: adding layers and masks, duplicating, merging, removing, converting depth and
// masking, clearing, mirroring and aligning, the flag toggles the menu shares with the layer
// panel, the services the panel's buttons call, and the menu's entry states. Each command runs
// its guards, then one controller command that records its own history step.
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <utility>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "app/window/refresh_flags.h"
#include "base/system/wait_cursor.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/material/layer_overlay.h"
#include "text/messages/layer_text.h"
#include "text/messages/menu_text.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"

namespace {

// Shared by adding mask and stencil layers, aligning and merging material.
constexpr unsigned kAfterMaskLayer =
    RefreshFlag::NAVI_R | RefreshFlag::CHILD_R | RefreshFlag::LAYER_R;
// Shared by clearing a layer and clearing through.
constexpr unsigned kAfterClear = RefreshFlag::LAYER | RefreshFlag::NAVI | RefreshFlag::CHILD;
// The question itself; kRemoveSettingHintText follows it in brackets.
constexpr int kRemoveQuestionText = 450;
constexpr int kRemoveSettingHintText = 451;

// The A, Q, T, F and E guards in that order: the active canvas with no queued input, a running
// transform ended unapplied, no stroke or press under way, floating work committed; null to stop.
WidgetCanvas* LayerGuards(MainWindow& window) {
    WidgetCanvas* canvas = window.currentCanvas();
    // Everything that can refuse without side effects is tested first, so a stop here leaves an
    // open transform and floating work untouched.
    if (!canvas || !canvas->controller() || canvas->canvasThread()->HasPending()) return nullptr;
    // Comes before the isMenuForbidden() test, so a stop on the next line still leaves the
    // transform ended.
    canvas->endTransform();
    if (window.isMenuForbidden()) return nullptr;
    window.endFloating(true);
    // Asked for again, since the steps above may have changed the active canvas; callers must go
    // on with this pointer and not with one they fetched earlier.
    return window.currentCanvas();
}

// The A and E guards of the commands that may run beside queued input.
WidgetCanvas* ActiveGuards(MainWindow& window) {
    // Neither the input queue nor an open transform is looked at here; with no usable canvas it
    // stops before any floating work is committed.
    if (!window.currentCanvas() || !window.currentCanvas()->controller()) return nullptr;
    window.endFloating(true);
    return window.currentCanvas();
}

// Every command entry of the menu and its sub-menus disabled and unchecked; the sub-menus stay.
void DisableEntries(QMenu* menu) {
    // Goes down into sub-menus but leaves the entry that opens each one enabled, so the user can
    // still open it and see the disabled commands.
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            DisableEntries(action->menu());
            continue;
        }
        action->setEnabled(false);
        if (action->isCheckable()) action->setChecked(false);
    }
}

// Null passes straight through: no canvas, no document or no current layer all give null, so
// callers need a single test.
neet::CMangaLayer* CurrentLayer(WidgetCanvas* canvas) {
    neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    return e ? e->layers.GetCurrentItem() : nullptr;
}

// The document the Layer menu's entries act on: the active canvas's, when it has a controller.
neet::CMangaEngine* layerMenuDocument(WidgetCanvas* canvas) {
    // Stricter than CurrentLayer(), which does not ask for a controller.
    return canvas && canvas->controller() ? canvas->engine() : nullptr;
}

}  // namespace

// Ties entry names to a command and an enabling condition. The conditions look up the active
// canvas when they run, not when they are registered, so the rows stay right as canvases open,
// close and switch.
void MainWindow::addLayerCommands() {
    auto canAdd = [this] {
        neet::CMangaEngine* e = layerMenuDocument(currentCanvas());
        return e && e->CanAddLayer();
    };
    // These three differ only in the layer kind, so one loop registers them; colour and folder
    // layers have rows of their own below.
    const std::pair<const char*, int> adds[] = {
        {"action_LayerAdd1", neet::kAdd1bpp},
        {"action_LayerAddDensity", neet::kAdd8bpp},
        {"action_LayerAddVector", neet::kAddVector},
    };
    // The copy "kind = kind" is needed because C++17 does not let a lambda capture a structured
    // binding directly.
    for (const auto& [name, kind] : adds)
        commandRows.add(
            {QLatin1String(name), [this, kind = kind] { runLayerCommand(kind, false); }, canAdd});
    commandRows.add({QStringLiteral("action_LayerAddARGB"), [this] { onLayerAddARGB(); }, canAdd});
    // folderLayerKind() is called when the command runs, so a changed folder setting applies
    // without registering the row again.
    commandRows.add({QStringLiteral("action_LayerAddFolder"),
                     [this] { runLayerCommand(folderLayerKind(), false); }, canAdd});
    // An 8-bit layer turns into a mask or a stencil, or back.
    auto eightBit = [this] {
        neet::CMangaEngine* e = layerMenuDocument(currentCanvas());
        const neet::CMangaLayer* layer = e ? e->layers.GetCurrentItem() : nullptr;
        return layer && layer->Is8bpp();
    };
    // convertLayerMasking() takes 0 for a mask and 1 for a stencil.
    commandRows.add(
        {QStringLiteral("action_LayerConvertMask"), [this] { convertLayerMasking(0); }, eightBit});
    commandRows.add({QStringLiteral("action_LayerConvertStencil"),
                     [this] { convertLayerMasking(1); }, eightBit});
    // The nine alignments, top left to bottom right, for content that can move.
    for (int i = 0; i < 9; ++i)
        commandRows.add({QStringLiteral("action_LayerAlign") + QString::number(i),
                         [this, i] { onLayerAlign(i); },
                         [this] {
                             WidgetCanvas* canvas = currentCanvas();
                             // layerMenuDocument() also checks the controller, so it has to stand
                             // first for the call after it to be valid.
                             return layerMenuDocument(canvas) &&
                                    canvas->controller()->Frame().HasMovableContent();
                         }});
}

// --- Services of the layer commands and the panel's buttons
// ---------------------------------------

void MainWindow::refreshAfterLayerCommand() {
    // The panels are refreshed even when no canvas is left; only the canvas's own update and its
    // title need one.
    refreshPanels(RefreshFlag::LAYER_R | RefreshFlag::NAVI_R);
    if (WidgetCanvas* canvas = currentCanvas()) {
        canvas->onUpdateDirty();
        updateCanvasTitle(canvas);
    }
}

// Serves the menu entries and the layer bar's add button, which also supplies "below"; the menu
// entries pass false.
void MainWindow::runLayerCommand(int kind, bool below) {
    WidgetCanvas* canvas = currentCanvas();
    // Asked before the guards, so that a document which can't take another layer keeps its
    // transform and floating work as they are.
    if (!canvas || !canvas->controller() || !canvas->engine()->CanAddLayer()) return;
    canvas = LayerGuards(*this);
    if (!canvas) return;
    neet::CMangaEngine* engine = canvas->engine();
    // Compared after the command to see whether a layer was really added: 5 then 6 names the new
    // layer, 5 then 5 leaves the names alone.
    const int count = engine->GetLayers()->GetCount();
    canvas->controller()->Frame().AddLayer(kind, below);
    // A 3D layer is named after the Snap menu's entry, in the interface language of this run.
    if (kind == neet::kAdd3D && engine->GetLayers()->GetCount() > count) {
        // Takes the current layer for the new one, so it relies on AddLayer() making the added
        // layer current.
        if (neet::CMangaLayer* added = engine->GetLayer(engine->GetLayers()->GetCurrent()))
            added->SetName(uiTextMenuSnap(12).toStdWString());
    }
    canvas->onUpdate();
    refreshAfterLayerCommand();
}

// Kinds are 0 to add a layer mask, 1 to remove it, 2 to apply it and 3 to switch it on or off. As
// in runLayerCommand(), CanAddLayer() is asked before the guards change anything.
void MainWindow::runLayerMenuCommand(int kind) {
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas || !canvas->controller() || !canvas->engine()->CanAddLayer()) return;
    canvas = LayerGuards(*this);
    if (!canvas) return;
    // Fetched from the canvas the guards returned, not from the one tested at the top.
    neet::CMangaCanvasController* controller = canvas->controller();
    if (kind == 0) controller->Frame().AddLayerMask();
    if (kind == 1) controller->Frame().RemoveMask();
    if (kind == 2) controller->Frame().ApplyLayerMask();
    if (kind == 3) controller->Frame().ToggleMaskEnabled();
    canvas->onUpdate();
    refreshAfterLayerCommand();
}

// A layerFolderType of 0 or missing settings give kAddFolder; any other value, such as 1 or 2,
// gives kAddFolderNormal.
int MainWindow::folderLayerKind() const {
    const neet::CMangaSettings* settings = neet::CMangaManager::Instance().GetSettings();
    return settings && settings->layerFolderType != 0 ? neet::kAddFolderNormal : neet::kAddFolder;
}

// --- Adding
// ----------------------------------------------------------------------------------------

void MainWindow::onLayerAddARGB() {
    runLayerCommand(neet::kAddColour, false);
}

void MainWindow::onLayerAddPen() {
    runLayerCommand(neet::kAddPen, false);
}

void MainWindow::onLayerAdd3D() {
    runLayerCommand(neet::kAdd3D, false);
}

void MainWindow::onLayerAddAdjust() {
    runLayerCommand(neet::kAddAdjust, false);
}

void MainWindow::onLayerAddMask() {
    runLayerCommand(neet::kAddMaskLayer, false);
    // Adds CHILD_R to the LAYER_R and NAVI_R refresh that runLayerCommand() makes. It also runs
    // when that call stopped early and added nothing.
    refreshPanels(kAfterMaskLayer);
}

void MainWindow::onLayerAddStencil() {
    runLayerCommand(neet::kAddStencilLayer, false);
    refreshPanels(kAfterMaskLayer);
}

void MainWindow::onLayerAddLM() {
    runLayerMenuCommand(0);
}

void MainWindow::onLayerRemoveLM() {
    runLayerMenuCommand(1);
}

void MainWindow::onLayerApplyLM() {
    runLayerMenuCommand(2);
}

void MainWindow::onLayerEnableLM() {
    runLayerMenuCommand(3);
}

// --- Duplicating, merging and removing -----------------------------------------------------------

void MainWindow::onLayerDuplicate() {
    WidgetCanvas* canvas = LayerGuards(*this);
    if (!canvas) return;
    canvas->controller()->Frame().DuplicateLayers();
    refreshAfterLayerCommand();
}

void MainWindow::onLayerMerge() {
    WidgetCanvas* canvas = LayerGuards(*this);
    // CanMergeDown() is asked after the guards, so it judges the layers as they stand once the
    // transform has ended and floating work is committed.
    if (!canvas || !canvas->engine()->CanMergeDown()) return;
    canvas->controller()->Frame().MergeDown();
    refreshAfterLayerCommand();
}

void MainWindow::onLayerMergeFolder() {
    WidgetCanvas* canvas = LayerGuards(*this);
    if (!canvas) return;
    // Nothing here tests for a folder; updateLayerMenu() enables the entry only when the current
    // layer is one.
    canvas->controller()->Frame().MergeFolder();
    refreshAfterLayerCommand();
}

void MainWindow::onLayerCombineInFolder() {
    WidgetCanvas* canvas = LayerGuards(*this);
    if (!canvas) return;
    canvas->controller()->Frame().CombineInFolder();
    refreshAfterLayerCommand();
}

// Goes through the guards, then an optional question, then removal. The layer pointer is used only
// to build the text and is not touched after the question, when it might no longer be valid.
void MainWindow::onLayerRemove() {
    WidgetCanvas* canvas = LayerGuards(*this);
    if (!canvas || !canvas->engine()->CanRemoveLayer()) return;
    if (preferences.layerRemoveWarning) {
        const neet::CMangaLayer* layer = CurrentLayer(canvas);
        // Reads as the question, a blank line, the hint in brackets, another blank line and the
        // layer's name.
        const QString text = uiTextTool(kRemoveQuestionText) + "\n\n(" +
                             uiTextTool(kRemoveSettingHintText) + ")\n\n" +
                             QString::fromStdWString(layer->GetName());
        if (QMessageBox::information(this, QString(), text,
                                     QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return;
        // The question gave the event loop a turn: the document may have gone meanwhile.
        canvas = currentCanvas();
        // Tested again because the answer to the first test may be out of date; RemoveLayer() then
        // acts on whatever is current now.
        if (!canvas || !canvas->engine()->CanRemoveLayer()) return;
    }
    canvas->controller()->Frame().RemoveLayer();
    refreshAfterLayerCommand();
}

// --- Depth and masking
// ------------------------------------------------------------------------------

void MainWindow::onLayerConvert32() {
    // The three depth conversions use ActiveGuards(), so queued input does not stop them, but
    // floating work is committed before the layer changes depth.
    if (WidgetCanvas* canvas = ActiveGuards(*this)) {
        canvas->controller()->Frame().ConvertTo32bpp();
        refreshAfterLayerCommand();
    }
}

void MainWindow::onLayerConvert8() {
    if (WidgetCanvas* canvas = ActiveGuards(*this)) {
        canvas->controller()->Frame().ConvertTo8bpp();
        refreshAfterLayerCommand();
    }
}

void MainWindow::onLayerConvert1() {
    if (WidgetCanvas* canvas = ActiveGuards(*this)) {
        canvas->controller()->Frame().ConvertTo1bpp();
        refreshAfterLayerCommand();
    }
}

void MainWindow::convertLayerMasking(int type) {
    const neet::CMangaLayer* layer = CurrentLayer(currentCanvas());
    // Tested before the guards, so a layer of another depth is refused without committing floating
    // work. The pointer is not used again after the guards have run.
    if (!layer || !layer->Is8bpp()) return;
    WidgetCanvas* canvas = ActiveGuards(*this);
    if (!canvas) return;
    canvas->controller()->Frame().ConvertMasking(type);
    refreshAfterLayerCommand();
}

// --- Clearing, mirroring and aligning ---------------------------------------------------------

// The T, F, E and A guards in that order, for commands that change pixels.
WidgetCanvas* MainWindow::pixelGuards() {
    // Unlike LayerGuards(), this does not ask whether input is queued.
    if (WidgetCanvas* canvas = currentCanvas()) canvas->endTransform();
    if (isMenuForbidden()) return nullptr;
    endFloating(true);
    // The canvas is checked last, after the steps that may change it, so callers get a pointer
    // that is current and has a controller.
    WidgetCanvas* canvas = currentCanvas();
    return canvas && canvas->controller() ? canvas : nullptr;
}

void MainWindow::onLayerClear() {
    WidgetCanvas* canvas = pixelGuards();
    if (!canvas) return;
    // Lives to the end of the method, so the wait cursor covers the panel refresh as well as the
    // clearing.
    neet::CWaitCursorScope wait;
    canvas->controller()->Frame().ClearLayer();
    refreshPanels(kAfterClear);
}

void MainWindow::onLayerClearThrough() {
    WidgetCanvas* canvas = pixelGuards();
    if (!canvas) return;
    neet::CWaitCursorScope wait;
    canvas->controller()->Frame().ClearThrough();
    refreshPanels(kAfterClear);
}

void MainWindow::onLayerRotateH() {
    WidgetCanvas* canvas = pixelGuards();
    if (!canvas) return;
    neet::CWaitCursorScope wait;
    // The layer is mirrored, not rotated, and the command returns its own refresh flags, so no
    // fixed set is used here as it is for clearing.
    refreshPanels(unsigned(canvas->controller()->Frame().MirrorHorizontal()));
}

void MainWindow::onLayerRotateV() {
    WidgetCanvas* canvas = pixelGuards();
    if (!canvas) return;
    neet::CWaitCursorScope wait;
    // As in onLayerRotateH(), the refresh follows the flags the command returns.
    refreshPanels(unsigned(canvas->controller()->Frame().MirrorVertical()));
}

// align runs from 0 to 8 as registered in addLayerCommands(); 4, for example, is the middle of the
// canvas.
void MainWindow::onLayerAlign(int align) {
    WidgetCanvas* canvas = ActiveGuards(*this);
    if (!canvas) return;
    canvas->controller()->Frame().AlignToCanvas(align);
    refreshPanels(kAfterMaskLayer);
}

void MainWindow::onLayerMaterialRasterize() {
    WidgetCanvas* canvas = ActiveGuards(*this);
    if (!canvas) return;
    canvas->controller()->Frame().MergeMaterial("Merge Material");
    refreshPanels(kAfterMaskLayer);
}

// --- Flags shared with the layer panel ---------------------------------------------------------

void MainWindow::onLayerVisible() {
    // No guards run here: showing or hiding a layer neither commits floating work nor ends a
    // transform.
    WidgetCanvas* canvas = currentCanvas();
    const neet::CMangaLayer* layer = CurrentLayer(canvas);
    if (!layer) return;
    const neet::CMangaSettings* settings = neet::CMangaManager::Instance().GetSettings();
    // The second argument follows the undoLayerVisible setting and is false when there are no
    // settings.
    canvas->controller()->Frame().SetActiveLayerVisible(!layer->GetVisible(),
                                                        settings && settings->undoLayerVisible);
    refreshPanels(RefreshFlag::LAYER | RefreshFlag::NAVI_R | RefreshFlag::CHILD_R);
}

void MainWindow::onLayerClipping() {
    WidgetCanvas* canvas = ActiveGuards(*this);
    if (!canvas) return;
    canvas->controller()->Frame().ToggleClipping();
    // Clipping and draft mark the canvas for update and refresh the navigator flag too; lock and
    // alpha protection refresh only the layer panel.
    canvas->onUpdateDirty();
    refreshPanels(RefreshFlag::LAYER | RefreshFlag::NAVI_R);
}

void MainWindow::onLayerLock() {
    WidgetCanvas* canvas = ActiveGuards(*this);
    if (!canvas) return;
    canvas->controller()->Frame().ToggleLock();
    refreshPanels(RefreshFlag::LAYER);
}

void MainWindow::onLayerProtectAlpha() {
    WidgetCanvas* canvas = ActiveGuards(*this);
    if (!canvas) return;
    canvas->controller()->Frame().ToggleProtectAlpha();
    refreshPanels(RefreshFlag::LAYER);
}

void MainWindow::onLayerDraft() {
    WidgetCanvas* canvas = ActiveGuards(*this);
    if (!canvas) return;
    canvas->controller()->Frame().ToggleDraft();
    canvas->onUpdateDirty();
    refreshPanels(RefreshFlag::LAYER | RefreshFlag::NAVI_R);
}

// --- Menu state
// -----------------------------------------------------------------------------------

void MainWindow::updateLayerMenu() {
    MainWindowForm& f = *ui;
    DisableEntries(f.menu_Layer);
    for (QAction* action : {f.action_LayerAddPen, f.action_LayerAddAdjust, f.action_LayerAddLM,
                            f.action_LayerRemoveLM, f.action_LayerApplyLM, f.action_LayerEnableLM})
        action->setVisible(false);
    // Puts back one of the six entries just hidden. The other five stay hidden, although their
    // enabled states are still set below.
    f.action_LayerAddPen->setVisible(true);
    // Has to follow DisableEntries(), which would otherwise undo what the rows enable.
    commandRows.applyEnableRules(f.menu_Layer);
    WidgetCanvas* canvas = currentCanvas();
    neet::CMangaEngine* e = canvas && canvas->controller() ? canvas->engine() : nullptr;
    if (!e) return;
    const neet::CMangaCanvasController& c = *canvas->controller();
    const neet::CMangaLayer* layer = e->layers.GetCurrentItem();

    const bool canAdd = e->CanAddLayer();
    for (QAction* action : {f.action_LayerAddPen, f.action_LayerAddAdjust, f.action_LayerAddMask,
                            f.action_LayerAddStencil, f.action_LayerCombineInFolder})
        action->setEnabled(canAdd);
    f.action_LayerDuplicate->setEnabled(e->CanDuplicate());
    f.action_LayerMerge->setEnabled(e->CanMergeDown());
    f.action_LayerMergeFolder->setEnabled(layer && layer->IsFolder());
    f.action_LayerRemove->setEnabled(e->CanRemoveLayer());
    // Needs at least two layers: a count of 1 leaves it off, 2 turns it on.
    f.action_LayerMergeAll->setEnabled(e->layers.GetCount() > 1);

    f.action_LayerAddLM->setEnabled(c.Frame().CanAddLayerMask());
    f.action_LayerRemoveLM->setEnabled(c.Frame().HasLayerMask());
    f.action_LayerApplyLM->setEnabled(c.Frame().CanApplyLayerMask());
    f.action_LayerEnableLM->setEnabled(c.Frame().HasLayerMask());
    f.action_LayerEnableLM->setChecked(layer && layer->IsMaskEnabled());

    f.action_LayerConvert1->setEnabled(c.Frame().CanConvertTo1());
    f.action_LayerConvert8->setEnabled(c.Frame().CanConvertTo8());
    f.action_LayerConvert32->setEnabled(c.Frame().CanConvertTo32());
    // For other depths both check marks stay cleared from DisableEntries().
    if (layer && layer->Is8bpp()) {
        // The type alone is not enough: with masking off, neither entry is checked, whatever type
        // the layer reports.
        f.action_LayerConvertMask->setChecked(layer->GetMasking() && layer->IsMaskType());
        f.action_LayerConvertStencil->setChecked(layer->GetMasking() && layer->IsStencilType());
    }

    if (layer) {
        f.action_LayerVisible->setEnabled(true);
        f.action_LayerVisible->setChecked(layer->GetVisible());
        // Only 32 and 64-bit layers can switch alpha protection here, but the check mark shows the
        // layer's flag at any depth.
        f.action_LayerProtectAlpha->setEnabled(layer->Is32or64bpp());
        f.action_LayerProtectAlpha->setChecked(layer->GetProtectAlpha());
        // The document decides this by the layer's index, not from the layer alone.
        f.action_LayerClipping->setEnabled(e->CanSetClipping(e->layers.GetCurrent()));
        f.action_LayerClipping->setChecked(layer->GetClipping());
        f.action_LayerLock->setEnabled(true);
        f.action_LayerLock->setChecked(layer->GetLocked());
        f.action_LayerDraft->setEnabled(true);
        f.action_LayerDraft->setChecked(layer->GetDraft());
        f.action_LayerPropDialog->setEnabled(true);
    }

    f.action_LayerVertically->setEnabled(c.Frame().CanFlipLayer());
    f.action_LayerHorizontally->setEnabled(c.Frame().CanFlipLayer());
    // Combines the bitmap test with IsLockedInTree(), which is asked of the document rather than
    // of the layer. Clear and Fill share the result.
    const bool editable = layer && layer->IsBitmap() && !e->IsLockedInTree(e->layers.GetCurrent());
    f.action_LayerClear->setEnabled(editable);
    // Needs only a current layer, so unlike Clear it is also enabled for a locked or non-bitmap
    // one.
    f.action_LayerClearThrough->setEnabled(layer != nullptr);
    f.action_LayerFill->setEnabled(editable);
    if (layer && layer->IsBitmap()) {
        // A bitmap can be turned only without a selection and with at most one layer selected; two
        // selected layers switch the entry off.
        f.action_LayerRotateDeg->setEnabled(!e->HasSelection() && e->layers.CountSelected() <= 1);
        f.action_LayerAddKoma->setEnabled(!layer->GetLocked());
        // Both start as false, so the material entries stay disabled unless the call sets a flag.
        bool frame = false, rectFrame = false;
        e->GetMaterialKindFlags(frame, rectFrame);
        f.action_LayerMaterialProperty->setEnabled(frame);
        f.action_LayerMaterialDivide->setEnabled(rectFrame);
        f.action_LayerRasterizeMaterial->setEnabled(layer->GetOverlay().HasItems());
    }
    // Text layers may turn without the selection and layer-count conditions that bitmaps have.
    if (layer && layer->IsText()) f.action_LayerRotateDeg->setEnabled(true);
    // Enabled whenever there is a document; the nine alignments decide for themselves through
    // their rows' HasMovableContent() condition.
    f.action_LayerAlign->setEnabled(true);
    f.action_LayerMoveOfs->setEnabled(c.Frame().HasMovableContent());
    // The layers' pixels float in an open transform: nothing else turns or moves them meanwhile.
    if (!c.Frame().TransformControlsEnabled())
        for (QAction* action : {f.action_LayerVertically, f.action_LayerHorizontally,
                                f.action_LayerRotateDeg, f.action_LayerMoveOfs})
            action->setEnabled(false);
}

void MainWindow::onLayerMenu() {
    updateLayerMenu();
}
