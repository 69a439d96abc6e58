#include "app/start/script_editor_screenshots.h"

#include <QPlainTextEdit>
#include <QTimer>

#include "app/window/bs_editor_host.h"
#include "app/window/main_window.h"
#include "ui/panels/brush/script/bs_samples.h"
#include "ui/panels/brush/script/code_editor.h"
#include "ui/panels/brush/script/dialog_bs.h"

namespace {

// Loads a script as a sample does, without its question.
void showScript(DialogBS& editor, const QString& script) {
    editor.codeEditor()->setPlainText(script);
    editor.onExec();
}

}  // namespace

void scheduleScriptEditorScreenshots(MainWindow& window, const QString& folder) {
    // Shown, pictured and hidden in one step, between the window's own pictures, so that it
    // stands in none of them.
    QTimer::singleShot(1100, &window, [&window, folder] {
        if (!DialogBS::instance() || !DialogBS::instance()->isVisible())
            toggleBrushScriptEditor(window);
        DialogBS* editor = DialogBS::instance();
        if (!editor) return;
        editor->grab().save(folder + "/dialog_bs_default.png");
        showScript(*editor, brushScriptSample(3));
        editor->grab().save(folder + "/dialog_bs_sample4.png");
        showScript(*editor, brushScriptSample(4));
        editor->grab().save(folder + "/dialog_bs_sample5.png");
        showScript(*editor, "function main(x, y, p)\n  return 1 +\nend\n");
        editor->grab().save(folder + "/dialog_bs_error.png");
        toggleBrushScriptEditor(window);
    });
}
