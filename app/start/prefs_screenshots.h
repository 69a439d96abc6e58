// The pictures of the colour-management, preferences and print dialogs for the screenshot run.
#pragma once

#include <QString>
#include <functional>

class MainWindow;

// Opens Preferences, colour management (on the active document, when there is one) and the print
// dialog (printing to a PDF in the temporary folder), saves "preferences.png",
// "color_management.png" and "print.png", cancels each, and then calls next.
void scheduleSettingsDialogScreenshots(MainWindow& window, const QString& folder,
                                       const std::function<void()>& next);
