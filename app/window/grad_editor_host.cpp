/*
 * Connects the gradient editor to the main window, which owns the gradient list and the current
 * index. The host reads and writes both through the window, takes the colours from the brush
 * manager, and passes the editor's tool choice and visibility on to the option bar and menu.
 * Opening and restoring work on the same list, so a restore also has to bring an open editor up to
 * date.
 */
#include "app/window/grad_editor_host.h"

#include <QAction>
#include <QComboBox>
#include <QPointer>
#include <memory>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "app/window/option_bars_internal.h"
#include "app/window/window_host.h"
#include "base/system/wait_cursor.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "engine/document/tool_state.h"
#include "ui/dialogs/default_gradients.h"
#include "ui/dialogs/gradient/dialog_grad_edit.h"
#include "ui/dialogs/gradient/grad_list_ops.h"

namespace {

neet::CBrushManager& brushTools() {
    return *neet::CMangaManager::Instance().GetBrushManager();
}

class MainWindowGradHost : public GradEditHost {
public:
    explicit MainWindowGradHost(MainWindow& w) : mainWindow(w) {}

    std::vector<neet::CGradient>& gradients() override { return mainWindow.gradients(); }
    int currentGradientIndex() const override { return mainWindow.currentGradientIndex(); }
    void setCurrentGradientIndex(int index) override {
        // Clamped against the list as it is now, so an index left over from a longer list does not
        // get stored.
        mainWindow.setCurrentGradientIndex(neet::ClampGradientIndex(gradients(), index));
    }
    void updateGradPreview() override { mainWindow.updateGradPreview(); }
    uint32_t foreColor() const override { return brushTools().GetForeColor(); }
    uint32_t backColor() const override { return brushTools().GetBackColor(); }
    QWidget* window() override { return &mainWindow; }
    void selectCustomGradientTool() override {
        mainWindow.setGradTool();
        // Set without the user's choice signal, so this does not come back to the editor.
        if (QComboBox* type = mainWindow.optionBars().grad.type)
            type->setCurrentIndex(OptionBarTables::kGradientCustom);
        mainWindow.updateGradPreview();
    }
    void editorVisibilityChanged(bool visible) override {
        // The menu entry is disabled while the editor is showing and enabled again when it hides.
        if (MainWindowForm* form = mainWindow.form())
            form->action_ColorGradEdit->setEnabled(!visible);
    }

private:
    MainWindow& mainWindow;
};

}  // namespace

GradEditHost* gradEditHost(MainWindow& window) {
    return windowHost<MainWindowGradHost>(window);
}

void openGradientEditor(MainWindow& window) {
    DialogGradEdit::showInstance(gradEditHost(window));
}

void restoreBuiltinGradients(MainWindow& window) {
    const neet::CWaitCursorScope wait;
    std::vector<neet::CGradient>& list = window.gradients();
    // Refilled in place, because the host hands the editor a reference to this very vector.
    list.clear();
    defaultGradients(list);
    if (DialogGradEdit* editor = DialogGradEdit::instance()) editor->gradientList()->selectIndex(0);
    // The user's list may have been longer than the built-in one, so the old index is clamped
    // again before the editor is refreshed.
    window.setCurrentGradientIndex(neet::ClampGradientIndex(list, window.currentGradientIndex()));
    if (DialogGradEdit* editor = DialogGradEdit::instance()) editor->refreshList();
    DialogGradEdit::refreshIfVisible();
}
