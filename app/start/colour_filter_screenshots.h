// Pictures of the colour dialogs of the Filter menu for review: hue, colour balance, channel
// operation and line extraction, each over the canvas showing its preview.
#pragma once

#include <QString>
#include <functional>

class MainWindow;

// Opens a colourful picture, then one dialog at a time: a value changed, the preview let
// through, the screen saved as "filter_hue.png", "filter_color_balance.png",
// "filter_channel_op.png" and "filter_line_extract.png", the dialog cancelled; then the picture
// is closed and next runs.
void scheduleColourFilterScreenshots(MainWindow& window, const QString& folder,
                                     const std::function<void()>& next);
