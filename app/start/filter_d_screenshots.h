// Pictures of the chromatic aberration, lens blur and motion blur dialogs for the screenshot run,
// each over the canvas that previews it.
#pragma once

#include <QString>
#include <functional>

class MainWindow;

// Opens a new document with coloured bars, runs each dialog from the Filter menu and saves the
// window with the dialog over its preview ("filter_chromatic.png", "filter_lens_blur.png",
// "filter_motion_blur.png"), cancels each, closes the document unsaved and calls next.
void scheduleFilterDialogDScreenshots(MainWindow& window, const QString& folder,
                                      const std::function<void()>& next);
