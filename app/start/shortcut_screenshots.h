// The shortcut editor's picture for the screenshot run: the key entry dialog showing a key that
// another command holds.
#pragma once

#include <QString>
#include <functional>

class MainWindow;

// Opens File > Shortcut Settings, edits the Hand tool's key with Shift+B (the Dot Brush's), saves
// "shortcut_conflict.png" (the entry dialog) and "shortcut_settings.png" (the settings dialog
// behind it), cancels both, so nothing changes, and then calls next.
void scheduleShortcutScreenshots(MainWindow& window, const QString& folder,
                                 const std::function<void()>& next);
