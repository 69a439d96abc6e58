// The brush dock in the window and the Brush menu's list commands: next and previous brush,
// opacity steps, the simple list display, adding, duplicating and removing, groups, the brush
// editor's entry, and the menu's states. Choosing a brush changes no document: none of these
// records a history step.
#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/brush_editor_install.h"
#include "app/window/bs_editor_host.h"
#include "app/window/main_window.h"
#include "app/window/refresh_flags.h"
#include "base/system/clock.h"
#include "base/system/resource_folders.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/core/tool_index.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "formats/brush/brush_list_file.h"
#include "formats/brush/brush_list_store.h"
#include "formats/brush/brush_materials.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_brush_preset.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_bottom.h"
#include "ui/panels/brush/widget_brush_control.h"
#include "ui/panels/brush/widget_brush_list.h"
#include "ui/panels/brush/widget_brush_preview.h"
#include "ui/panels/brush/widget_brush_size.h"
#include "ui/panels/brush/widget_brush_top.h"

namespace {

// Thumbnails wait this long after the pen leaves the canvas, so they never compete with drawing.
constexpr int64_t kThumbAfterReleaseMs = 1000;

// Read afresh on each call, so callers follow the tool as it changes. Without a tool state the
// answer is false, which puts the list in brush mode.
bool EraserTool() {
    const neet::CMangaToolState* state = neet::CMangaManager::Instance().GetToolState();
    return state && state->IsEraser();
}

}  // namespace

// Wires the brush dock to the window: the list and the bottom bar get callbacks that look up the
// current canvas when they run, and their signals lead to saving and to panel refreshes. Without
// the brush widget nothing is connected.
void MainWindow::InitBrushPanel() {
    if (!brushWidget) return;
    WidgetBrushList* list = brushWidget->list();
    // Thumbnails until the Brush menu's simple display is chosen.
    list->setListStyle(BrushListView::kStyleThumbnail);
    list->setEraserSource(EraserTool);
    // The canvas is looked up at the moment of the call, so the brush goes to whichever canvas is
    // current then. With no canvas or no view the call is dropped.
    list->setCursorTarget([this](neet::CBrushInfo* brush) {
        WidgetCanvas* canvas = currentCanvas();
        if (!canvas || !canvas->view()) return;
        canvas->view()->SetCurrentBrush(brush);
        canvas->onUpdate();
    });
    // True means thumbnails must wait: while the pen is down, while the controller still has a
    // stroke, and for less than 1000 ms after the release. A release at 5000 holds them at 5999
    // (999 < 1000) and lets them go at 6000. Without a canvas there is no drawing to wait for.
    list->setThumbnailHold([this] {
        const WidgetCanvas* canvas = currentCanvas();
        if (!canvas) return false;
        const neet::CMangaCanvasController* controller = canvas->controller();
        if (canvas->isPenDown() || (controller && controller->IsStroking())) return true;
        return neet::GetTimeMs() - canvas->lastRelease() < kThumbAfterReleaseMs;
    });
    connect(list, &WidgetBrushList::debugLine, this, &MainWindow::debugLog);
    // The signal drops the result of saveBrushLists, so a failure reaches the user through the
    // warning box that function shows.
    connect(list, &WidgetBrushList::listsChanged, this, &MainWindow::saveBrushLists);
    // Control and preview follow whatever the list makes current or steps.
    connect(list, &WidgetBrushList::brushActivated, this,
            [this](neet::CBrushInfo*) { refreshBrushPanels(RefreshFlag::BRUSHCONTROLFIXED); });
    connect(list, &WidgetBrushList::brushOpacityStepped, this,
            [this] { refreshBrushPanels(RefreshFlag::BRUSHCONTROLFIXED); });
    // The brush and eraser lists are both gathered, whichever is shown, so the cleanup is told of
    // entries in the other list as well. The pointers lead into the list's own vectors and would
    // dangle if either vector grew or shrank, so they must not be kept beyond this call.
    connect(list, &WidgetBrushList::brushRemoving, this, [list](const neet::CBrushInfo& brush) {
        std::vector<const neet::CBrushInfo*> all;
        for (int mode : {WidgetBrushList::kModeBrush, WidgetBrushList::kModeEraser})
            for (const neet::CBrushInfo& b : list->brushes(mode)) all.push_back(&b);
        neet::RemoveBrushMaterials(
            brush, all,
            {neet::GetBrushImageFolder(), neet::GetBrushFolder5(), neet::GetScriptFolder()});
    });
    WidgetBrushBottom* bottom = brushWidget->bottom();
    connect(bottom, &WidgetBrushBottom::panelRefreshRequested, this,
            [this] { refreshBrushPanels(RefreshFlag::BRUSHCONTROLFIXED); });
    connect(bottom, &WidgetBrushBottom::presetRequested, this, &MainWindow::addPresetBrush);
    connect(bottom, &WidgetBrushBottom::canvasBrushRequested, this,
            [this](int kind) { addBrushFromCanvas(kind); });
    // Edits in the control, preview or size panels show in the list's thumbnail.
    auto thumb = [this] { refreshBrushPanels(RefreshFlag::BRUSHLIST); };
    if (brushControlWidget)
        connect(brushControlWidget, &WidgetBrushControl::brushEdited, this, thumb);
    if (brushPreviewWidget)
        connect(brushPreviewWidget, &WidgetBrushPreview::brushEdited, this, thumb);
    if (brushSizeWidget) connect(brushSizeWidget, &WidgetBrushSize::brushEdited, this, thumb);
    bottom->setEraserSource(EraserTool);
    // The bottom bar gets the layer count of the current canvas's document, or 0 when there is no
    // canvas or no document.
    bottom->setDocumentSource([this] {
        const WidgetCanvas* canvas = currentCanvas();
        const neet::CMangaEngine* engine = canvas ? canvas->engine() : nullptr;
        return engine ? int(engine->GetLayers()->GetCount()) : 0;
    });
    WidgetBrushTop* top = brushWidget->top();
    // The stored text is put in before textChanged is connected below, so restoring it does not
    // run the handler that writes it back to the preferences.
    top->setSearchText(preferences.brushSearch);
    InstallBrushEditor(this);
    connect(top->searchField(), &QLineEdit::textChanged, this,
            [this](const QString& text) { preferences.brushSearch = text; });
}

void MainWindow::activateBrushList() {
    if (brushWidget) brushWidget->list()->activateCurrentBrush();
}

// Fills both lists by falling back in steps: the list file with its temporary, then the INI lists,
// then the default sets. Each step writes straight into the list's own vectors, and the list is
// told its mode and current index once all data is in place.
void MainWindow::openBrushLists() {
    if (!brushWidget) return;
    WidgetBrushList* list = brushWidget->list();
    // The members are references to the window's path strings, so the table copies no strings and
    // is good just for this call.
    const struct {
        int mode;
        const QString& path;
        const QString& temporary;
        const QString& legacy;
        const QString& legacyGroups;
    } files[] = {
        {WidgetBrushList::kModeBrush, brushListFile, brushListTmpFile, brushFile, brushGroupFile},
        {WidgetBrushList::kModeEraser, eraserListFile, eraserListTmpFile, eraserFile,
         eraserGroupFile}};
    for (const auto& f : files) {
        // These are references into the list, so the loaders below fill the panel's data in place
        // and no copying back is needed.
        std::vector<neet::CBrushInfo>& brushes = list->brushes(f.mode);
        std::vector<neet::TBrushGroup>& groups = list->groups(f.mode);
        int& current = list->currentIndexOf(f.mode);
        const int64_t t0 = neet::GetTimeMs();
        const neet::TBrushListLoad load = neet::LoadBrushListFile(
            f.path.toStdWString(), f.temporary.toStdWString(), brushes, groups, current);
        // The benchmark window shows how long an existing list file took.
        if (load.loaded) list->setLoadMilliseconds(f.mode, neet::GetTimeMs() - t0);
        if (!load.keptAside.empty())
            debugLog("Brush list kept aside: " + QString::fromStdWString(load.keptAside));
        // Without a list file the older INI lists are read, once: the next save writes the XML.
        if (!load.loaded && load.keptAside.empty()) {
            // The INI brushes are read into a separate vector and swapped in when the result is
            // above zero. A read that gives nothing therefore leaves the list and its current
            // index as they were, and an empty list is then left to the default sets.
            std::vector<neet::CBrushInfo> legacy;
            int index = 0;
            if (neet::loadLegacyBrushIni(f.legacy.toStdWString(), legacy, index) > 0) {
                brushes.swap(legacy);
                current = index;
                debugLog("Brush list from INI: " + f.legacy);
            }
            // The groups have an INI file of their own and are read whether or not the brush INI
            // gave anything.
            if (QFileInfo::exists(f.legacyGroups))
                neet::readBrushGroupIni(f.legacyGroups.toStdWString(), groups);
        }
        // Brushes and groups may come from two separate files, so they are matched here whichever
        // source filled them.
        neet::FixBrushGroups(brushes, groups);
    }
    // What no file gave comes from the default sets.
    list->fillEmptyLists();
    // The mode comes first, because currentIndex is asked of the list that is shown. Loading wrote
    // the index through a reference, past the setter, so it is handed to setCurrentIndex once more
    // for the list to act on it.
    list->setListMode(EraserTool() ? WidgetBrushList::kModeEraser : WidgetBrushList::kModeBrush);
    list->setCurrentIndex(list->currentIndex());
}

// Writes both lists and returns true when nothing failed. A missing brush widget counts as
// success, since there is nothing to save.
bool MainWindow::saveBrushLists() {
    if (!brushWidget) return true;
    // Without a data folder there is nowhere to write; the start said so already, and a box here
    // would hold the exit of a program that can keep nothing.
    if (!AppState::instance()->dataFolderUsable()) {
        debugLog(QStringLiteral("Failed to save brush list"));
        return false;
    }
    WidgetBrushList* list = brushWidget->list();
    // The two lists go out together whichever mode is shown, so a change to one brush also
    // rewrites the eraser list. Each carries its own groups and current index.
    const neet::TBrushListFile brushes{
        brushListFile.toStdWString(), brushListTmpFile.toStdWString(),
        list->brushes(WidgetBrushList::kModeBrush), list->groups(WidgetBrushList::kModeBrush),
        list->currentIndexOf(WidgetBrushList::kModeBrush)};
    const neet::TBrushListFile erasers{
        eraserListFile.toStdWString(), eraserListTmpFile.toStdWString(),
        list->brushes(WidgetBrushList::kModeEraser), list->groups(WidgetBrushList::kModeEraser),
        list->currentIndexOf(WidgetBrushList::kModeEraser)};
    const neet::TBrushListSave saved = neet::SaveBrushListPair(brushes, erasers);
    // The previous lists stay whole on every failure; the user hears which step failed.
    QStringList failures;
    // If the writing step failed, the two replace results are not looked at and the user gets one
    // message. If it worked and just the eraser list could not be replaced, the user sees "Failed
    // to copy eraser list" and the result is false.
    if (!saved.written) {
        failures << "Failed to save brush list";
    } else {
        if (!saved.brushReplaced) failures << "Failed to copy brush list";
        if (!saved.eraserReplaced) failures << "Failed to copy eraser list";
    }
    for (const QString& text : failures) {
        debugLog(text);
        QMessageBox::warning(this, QString(), text);
    }
    return failures.isEmpty();
}

// Takes back what InitBrushPanel gave out that reaches for a canvas or document. The disconnect
// also cuts listsChanged from saveBrushLists, so list changes after this call are no longer saved
// through the signal: a last save has to be called directly.
void MainWindow::releaseBrushList() {
    if (!brushWidget) return;
    WidgetBrushList* list = brushWidget->list();
    list->setCursorTarget(nullptr);
    list->setThumbnailHold(nullptr);
    brushWidget->bottom()->setDocumentSource(nullptr);
    disconnect(list, nullptr, this, nullptr);
}

void MainWindow::addPresetBrush() {
    if (!brushWidget) return;
    DialogBrushPreset dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    WidgetBrushList* list = brushWidget->list();
    // The insertion saves the lists and activates the new entry.
    if (list->insertBrush(dialog.brush())) list->updateLayout();
}

// To be called once the tool state has changed, since the mode is read from it. The mode must be
// set before the activation: with the eraser chosen, the eraser list is shown first and its
// current entry is then activated, not the brush list's.
void MainWindow::syncBrushListToTool() {
    if (!brushWidget) return;
    WidgetBrushList* list = brushWidget->list();
    list->setListMode(EraserTool() ? WidgetBrushList::kModeEraser : WidgetBrushList::kModeBrush);
    list->activateCurrentBrush();
    brushWidget->bottom()->updatePanel();
}

void MainWindow::onBrushListSimple() {
    if (!brushWidget) return;
    WidgetBrushList* list = brushWidget->list();
    list->setListStyle(list->listStyle() == BrushListView::kStyleThumbnail
                           ? BrushListView::kStyleCompact
                           : BrushListView::kStyleThumbnail);
    // The check mark is taken from the style the list now reports, so it agrees with the list
    // however the command was triggered.
    ui->action_BrushListSimple->setChecked(list->listStyle() == BrushListView::kStyleCompact);
}

// onBrushMenu disables this command during a search. The same test stands here for calls that
// arrive without the menu having refreshed its states, and the other editing commands below repeat
// it.
void MainWindow::onBrushAdd() {
    if (!brushWidget || brushWidget->list()->filtered()) return;
    brushWidget->bottom()->onAddNormal();
}

void MainWindow::onBrushAddGroup() {
    if (!brushWidget || brushWidget->list()->filtered()) return;
    brushWidget->bottom()->onFolder();
}

void MainWindow::onBrushDuplicate() {
    if (!brushWidget || brushWidget->list()->filtered()) return;
    brushWidget->bottom()->onDuplicate();
}

void MainWindow::onBrushRemove() {
    if (!brushWidget || brushWidget->list()->filtered()) return;
    brushWidget->bottom()->onRemove();
}

// Registers each command by its action name with what it runs and, where needed, a rule for when
// it is enabled. onBrushMenu applies those rules.
void MainWindow::addBrushCommands() {
    // The entries that act on the brush list wait for the list's panel.
    using ListCall = void (*)(WidgetBrushList&);
    // The call is a plain function pointer, so the lambdas passed in may capture nothing. The
    // panel is looked up when the command runs, so rows can be added before it exists, and without
    // it the command does nothing.
    auto onList = [this](ListCall call) {
        return [this, call] {
            if (brushWidget) call(*brushWidget->list());
        };
    };
    // Stepping through the shown brushes wants a brush to step to.
    auto shown = [this](int& current, int& count) {
        WidgetBrushList* list = brushWidget ? brushWidget->list() : nullptr;
        // Without a panel the count is 0 and the index below is -1, values that fail both stepping
        // rules.
        count = list ? int(list->shownBrushes().size()) : 0;
        current = list ? list->currentIndex() : -1;
    };
    // With five shown brushes, index 0 turns the previous step off and indexes 1 to 4 leave it on.
    commandRows.add({QStringLiteral("action_BrushPrev"),
                     onList([](WidgetBrushList& list) { list.prevBrush(); }), [shown] {
                         int current = -1, count = 0;
                         shown(current, count);
                         return current > 0 && count > 1;
                     }});
    commandRows.add({QStringLiteral("action_BrushNext"),
                     onList([](WidgetBrushList& list) { list.nextBrush(); }), [shown] {
                         int current = -1, count = 0;
                         shown(current, count);
                         // With five shown brushes, index 4 is the last and turns the step off.
                         // The test for 0 or more is needed because -1, no current brush, would
                         // otherwise pass as less than count - 1.
                         return current >= 0 && current < count - 1 && count > 1;
                     }});
    commandRows.add({QStringLiteral("action_BrushOpacityDown"),
                     onList([](WidgetBrushList& list) { list.brushOpacityDown(); }),
                     {}});
    commandRows.add({QStringLiteral("action_BrushOpacityUp"),
                     onList([](WidgetBrushList& list) { list.brushOpacityUp(); }),
                     {}});
    commandRows.add({QStringLiteral("action_BrushExport"),
                     onList([](WidgetBrushList& list) { list.onMenuExport(); }),
                     {}});
    // This one acts on the size panel and not on the list, so it makes its own check instead of
    // going through onList.
    commandRows.add({QStringLiteral("action_BrushSizeEdit"),
                     [this] {
                         if (brushSizeWidget) brushSizeWidget->onMenuEdit();
                     },
                     {}});
    commandRows.add({QStringLiteral("action_BrushEdit"), [this] { ToggleBrushEditor(this); }, {}});
    commandRows.add(
        {QStringLiteral("action_BrushBS"), [this] { toggleBrushScriptEditor(*this); }, {}});
}

// Sets the menu's states from the list, the tool and the current brush. It has to cope with a
// missing panel: list is then null, the count is 0 and the commands that need the brush list go
// off.
void MainWindow::onBrushMenu() {
    MainWindowForm& f = *ui;
    WidgetBrushList* list = brushWidget ? brushWidget->list() : nullptr;
    // While search results are shown, what is added, removed or imported would miss the saved
    // lists: those commands are off.
    const bool filtered = list && list->filtered() != 0;
    const int count = list ? int(list->shownBrushes().size()) : 0;
    // The registered rules run first; the states set below are for actions with conditions of
    // their own.
    commandRows.applyEnableRules(f.menu_Brush);
    // The eraser list takes no new entries; new brushes come while the Brush tool is current.
    const bool brushList = list && list->listMode() == WidgetBrushList::kModeBrush;
    const bool brushTool = currentToolIndex() == neet::kToolIndexBrush;
    for (QAction* action : {f.action_BrushAdd, f.action_BrushAddMaterial, f.action_BrushAddScript,
                            f.action_BrushImport})
        action->setEnabled(brushList && brushTool && !filtered);
    // Removing needs more than one shown brush, so the last one cannot be removed from the menu:
    // two leave it on, one turns it off. Duplicating is content with one.
    f.action_BrushRemove->setEnabled(brushList && !filtered && count > 1);
    f.action_BrushAddGroup->setEnabled(brushList && !filtered);
    f.action_BrushDuplicate->setEnabled(brushList && !filtered && count > 0);
    f.action_BrushStore->setEnabled(!filtered);
    // The brush comes from the engine's manager, not from the list, so the size entries work
    // without the panel. It may be null, which turns them off.
    const neet::CBrushInfo* brush =
        neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush();
    const double size = brush ? brush->GetSize() : 0.0;
    // The first and last sizes are taken as the smallest and largest, so the list must be in
    // ascending order. With sizes 1, 5 and 10, a brush of 10 can step down but not up, and one of
    // 12 can also step down. The empty test must come before front and back, which are undefined
    // on an empty vector.
    f.action_BrushPrevSize->setEnabled(brush && !brushSizes.empty() && size > brushSizes.front());
    f.action_BrushNextSize->setEnabled(brush && !brushSizes.empty() && size < brushSizes.back());
    f.action_BrushInitBase->setEnabled(brush && brush->options.GetUseBase(brush->kind));
    f.action_BrushListSimple->setVisible(false);
    if (list)
        f.action_BrushListSimple->setChecked(list->listStyle() == BrushListView::kStyleCompact);
}
