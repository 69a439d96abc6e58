/*
 * Ties one shared brush editor dialog to the main window's brush list. The dialog gets its access
 * to the window through a set of callbacks, filled in when it is first made, while signals from
 * the list open it, reload it or sync its opacity. The menu command goes through the same edit
 * request signal as the list, so InstallBrushEditor must have run before the toggle can open
 * anything. Brushes are found again by address and serial, because the entries live in vectors
 * that may move.
 */
#include "app/window/brush_editor_install.h"

#include <QAction>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "app/window/refresh_flags.h"
#include "canvas/core/manager.h"
#include "engine/document/tool_state.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/panels/brush/edit/dialog_brush_edit.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_list.h"
#include "ui/panels/brush/widget_brush_preview.h"

namespace {

WidgetBrushList* ListOf(MainWindow* window) {
    return window->brushPanel() ? window->brushPanel()->list() : nullptr;
}

// The entry of the library that carries the serial: the hint itself when it still lies in one
// of the lists with that serial (its address is compared before it is read), else the first
// entry with the serial, the shown list first; null when none has it.
neet::CBrushInfo* Locate(WidgetBrushList* list, neet::CBrushInfo* hint, int32_t serial) {
    // Mode and filter are both treated as 0 or 1, so 1 - x means the other one. With mode 1 and
    // filter 0 shown, the order is {1, 0}, {1, 1}, {0, 0}, {0, 1}.
    const int shownMode = list->listMode();
    const int shownFiltered = list->filtered();
    const int order[4][2] = {{shownMode, shownFiltered},
                             {shownMode, 1 - shownFiltered},
                             {1 - shownMode, 0},
                             {1 - shownMode, 1}};
    for (const auto& slot : order) {
        std::vector<neet::CBrushInfo>& brushes = list->brushes(slot[0], slot[1]);
        if (brushes.empty()) continue;
        const neet::CBrushInfo* first = brushes.data();
        // A vector that grew or shrank may have left the hint dangling, so the range test must
        // stay ahead of the read of its serial. The serial test then catches a slot that now holds
        // a different brush.
        if (hint >= first && hint < first + brushes.size() && hint->serial == serial) return hint;
    }
    for (const auto& slot : order)
        for (neet::CBrushInfo& b : list->brushes(slot[0], slot[1]))
            if (b.serial == serial) return &b;
    return nullptr;
}

}  // namespace

DialogBrushEdit* BrushEditorOf(MainWindow* window) {
    // Once an editor exists it is returned without looking at the window, so its callbacks stay
    // bound to the window of the call that made it.
    if (DialogBrushEdit* editor = DialogBrushEdit::instance()) return editor;
    WidgetBrushList* list = ListOf(window);
    if (!list) return nullptr;
    auto* editor = new DialogBrushEdit(list);
    TBrushEditHooks hooks;
    // The callbacks hold plain pointers to the window and the list, so both must stay alive for as
    // long as the editor may call them.
    hooks.log = [window](const QString& text) { window->debugLog(text); };
    hooks.refreshPanels = [window, list] {
        window->refreshPanels(RefreshFlag::BRUSHCONTROLFIXED);
        list->UpdateCurrentThumbCache();
        list->update();
    };
    hooks.syncFiltered = [list] { list->syncFiltered(); };
    hooks.locate = [list](neet::CBrushInfo* hint, int32_t serial) {
        return Locate(list, hint, serial);
    };
    hooks.eraserTool = [] {
        const neet::CMangaToolState* state = neet::CMangaManager::Instance().GetToolState();
        return state && state->IsEraser();
    };
    hooks.canvasUpdate = [window] {
        if (WidgetCanvas* canvas = window->currentCanvas()) canvas->onUpdate();
    };
    hooks.sizePreview = [window](double size) {
        if (WidgetCanvas* canvas = window->currentCanvas())
            canvas->showBrushSizePreview(size, true);
        if (WidgetBrushPreview* preview = window->brushPreviewPanel()) preview->renderSizeImage();
    };
    hooks.mainWindow = [window]() -> QWidget* { return window; };
    editor->setHooks(std::move(hooks));
    QAction* action = window->form()->action_BrushEdit;
    // Keeps the menu's check mark right however the dialog gets shown or hidden, not only through
    // the menu command.
    QObject::connect(editor, &DialogBrushEdit::visibilityChanged, action, &QAction::setChecked);
    return editor;
}

void InstallBrushEditor(MainWindow* window) {
    WidgetBrushList* list = ListOf(window);
    if (!list) return;
    QObject::connect(list, &WidgetBrushList::editRequested, window,
                     [window](neet::CBrushInfo* brush) {
                         DialogBrushEdit* editor = BrushEditorOf(window);
                         // A request with a null brush may still create the editor, but it is
                         // neither loaded nor shown.
                         if (!editor || !brush) return;
                         editor->getBrushInfo(brush, true, true);
                         editor->show();
                         editor->raise();
                     });
    QObject::connect(list, &WidgetBrushList::brushActivated, window, [](neet::CBrushInfo* brush) {
        // Asks for an existing editor only, so picking a brush never creates one. A hidden editor
        // is skipped because opening it loads the brush anyway.
        DialogBrushEdit* editor = DialogBrushEdit::instance();
        if (editor && brush && editor->isVisible()) editor->getBrushInfo(brush, true, true);
    });
    QObject::connect(list, &WidgetBrushList::brushOpacityStepped, window, [] {
        if (DialogBrushEdit* editor = DialogBrushEdit::instance()) editor->syncOpacityFromBrush();
    });
}

void ToggleBrushEditor(MainWindow* window) {
    DialogBrushEdit* editor = DialogBrushEdit::instance();
    if (editor && editor->isVisible()) {
        editor->hide();
        return;
    }
    WidgetBrushList* list = ListOf(window);
    // The connected slot runs before emit returns, as both objects live in the same thread, so the
    // editor's visibility can be read right after.
    if (list) emit list->editRequested(list->currentBrushInfo());
    // A request without a brush leaves the editor closed and the menu item unchecked.
    editor = DialogBrushEdit::instance();
    window->form()->action_BrushEdit->setChecked(editor && editor->isVisible());
}
