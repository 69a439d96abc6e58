// Pictures of the Japanese pattern dialog and the gradient map over their previewing canvas, as
// steps of the document road (a painted document is open while they run).
#pragma once

#include <QString>
#include <functional>
#include <vector>

class MainWindow;
class QAction;
class QDialog;

// Appends the steps: each opens its dialog from the Filter menu, and a tick from inside the
// dialog saves the window with the dialog over the preview ("filter_wagara.png",
// "filter_gradmap.png") and the dialog alone ("dialog_filter_wagara.png",
// "dialog_filter_gradmap.png"), then cancels.
void addFilterScreenshotStepsE(std::vector<std::function<void()>>& steps, MainWindow* window,
                               const QString& folder);

// Runs the entry; from inside its modal dialog, once it has opened, the work; settleMs later (the
// preview painted) the window with the dialog drawn over it saved as "filter_<name>.png" and the
// dialog alone as "dialog_filter_<name>.png", then Cancel. Nothing when the entry is disabled.
void shootFilterDialog(MainWindow* window, QAction* entry, const QString& folder,
                       const QString& name, std::function<void(QDialog*)> work, int settleMs = 400);
