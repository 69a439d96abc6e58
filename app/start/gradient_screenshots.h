// Pictures of the gradients for review: every gradient of the window's list as the editor's list
// draws it, with its number and name, in one picture; and the gradient editor window.
#pragma once

#include <QString>

class MainWindow;

// "gradients_builtin.png" at once (a fresh data folder holds the built-ins); "dialog_grad_edit.png"
// shortly after, the editor being shown for it and hidden again.
void scheduleGradientScreenshots(MainWindow& window, const QString& folder);
