// Pictures of the swirl and wave dialogs over their previewing canvas, as steps of the document
// road (a painted document is open while they run).
#pragma once

#include <QString>
#include <functional>
#include <vector>

class MainWindow;

// Appends the steps: each opens its dialog from the Filter menu, sets a strong value, and once the
// preview has run saves the window ("filter_swirl.png", "filter_wave.png") and the dialog alone
// ("dialog_filter_swirl.png", "dialog_filter_wave.png"), then cancels.
void addFilterScreenshotStepsF(std::vector<std::function<void()>>& steps, MainWindow* window,
                               const QString& folder);
