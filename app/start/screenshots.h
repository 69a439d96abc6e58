// Pictures of the running program for people to look at: the main window and an open menu,
// saved as PNG files once the window is up; then the window closes.
#pragma once

#include <QString>

class MainWindow;

// The environment variable that names the folder to save into; unset, nothing happens.
extern const char* const kScreenshotFolderVariable;

// Saves "window.png", "menu_file.png" (the screen with the File menu open),
// "menu_file_only.png" (the open menu alone) and "menu_window.png"; the colour dock in its bar and
// ring layouts, the palette dock and the colour-history dock, light and dark ("dock_color_bar.png",
// "dock_color_ring.png", "dock_palette.png", "dock_history.png", each also with "_dark" before
// ".png"); the brush, select and bucket option bars alone and in the window, the shortcut editor
// showing a key conflict (app/start/shortcut_screenshots.h), the settings import dialog
// (app/start/settings_screenshots.h), the built-in gradients and the gradient editor
// (app/start/gradient_screenshots.h), then the pictures of a document's
// road (app/start/document_screenshots.h), then closes the window.
void scheduleScreenshots(MainWindow& window, const QString& folder);
