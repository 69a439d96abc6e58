// The settings import dialog's pictures for the screenshot run.
#pragma once

#include <QString>
#include <functional>

class MainWindow;

// Makes two dated backup folders when there are none, opens Help > Import Settings and saves
// "settings_import.png" (the dialog) and "settings_import_list.png" (the screen with its backup
// list open), cancels, so nothing is imported, and then calls next.
void scheduleSettingsImportScreenshots(MainWindow& window, const QString& folder,
                                       const std::function<void()>& next);
