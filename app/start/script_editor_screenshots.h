// Screenshots of the brush-script editor: the default script's run, a sample with its parameter
// column and debug log, and a script that fails in red.
#pragma once

#include <QString>

class MainWindow;

// "dialog_bs_default.png", "dialog_bs_sample4.png", "dialog_bs_sample5.png" and
// "dialog_bs_error.png", after the gradient pictures; the editor is hidden again afterwards.
void scheduleScriptEditorScreenshots(MainWindow& window, const QString& folder);
