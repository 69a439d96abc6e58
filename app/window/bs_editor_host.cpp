#include "app/window/bs_editor_host.h"

#include <QAction>
#include <QPointer>
#include <memory>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "app/window/window_host.h"
#include "ui/panels/brush/script/dialog_bs.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_list.h"

namespace {

class MainWindowBSHost : public BSEditHost {
public:
    explicit MainWindowBSHost(MainWindow& w) : mainWindow(w) {
        if (MainWindowForm* form = w.form()) action = form->action_BrushBS;
        // Making a brush current refreshes the editor's Import button, open or hidden.
        if (w.brushPanel() && w.brushPanel()->list())
            QObject::connect(w.brushPanel()->list(), &WidgetBrushList::brushActivated,
                             [](neet::CBrushInfo*) { DialogBS::refresh(); });
    }

    QString scriptFolder() const override { return mainWindow.brushScriptFolderPath(); }
    QString editorFolder() const override { return mainWindow.bsEditorFolder(); }
    void setEditorFolder(const QString& folder) override { mainWindow.setBsEditorFolder(folder); }
    const neet::CBrushInfo* currentBrush() const override {
        WidgetBrush* panel = mainWindow.brushPanel();
        return panel && panel->list() ? panel->list()->currentBrushInfo() : nullptr;
    }
    QWidget* window() override { return &mainWindow; }
    void editorVisibilityChanged(bool visible) override {
        // The action may already be gone while the window is being destroyed.
        if (action) action->setChecked(visible);
    }

private:
    MainWindow& mainWindow;
    QPointer<QAction> action;
};

}  // namespace

BSEditHost* bsEditHost(MainWindow& window) {
    return windowHost<MainWindowBSHost>(window);
}

void toggleBrushScriptEditor(MainWindow& window) {
    DialogBS::toggle(bsEditHost(window));
    // The command's check mark follows the window, also when the toggle left it as it was.
    if (MainWindowForm* form = window.form())
        form->action_BrushBS->setChecked(DialogBS::instance() && DialogBS::instance()->isVisible());
}
