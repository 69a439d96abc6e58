// Pictures of the brightness, Gaussian blur, unsharp mask, noise, mosaic, posterization, levels,
// tone-curve, speed-line and layer-align dialogs over their previewing canvas, as steps of the
// document road (a painted document is open while they run).
#pragma once

#include <QString>
#include <functional>
#include <vector>

class MainWindow;

// Appends the steps: each opens its dialog from its menu entry, sets a value that shows in the
// preview, and once the preview has run saves the window ("filter_<name>.png") and the dialog
// alone ("dialog_filter_<name>.png"), then cancels. Names: bright, gauss, unsharp, noise,
// mosaic, poster, levels, tone_curve, line_concent, line_ryusen, line_urchin and align.
void addFilterScreenshotStepsG(std::vector<std::function<void()>>& steps, MainWindow* window,
                               const QString& folder);
