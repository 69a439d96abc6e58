// The pictures of one interface language for the screenshot run: the dialogs and the menu whose
// translations are longest, to be looked at side by side across the languages.
#pragma once

#include <QString>

class MainWindow;

// Set to the language's code ("en", "ja", ...) for a run that takes only these pictures.
extern const char* const kLanguageScreenshotVariable;

// When the variable is set: saves "lang_<code>_preferences_ui.png" (Preferences on its "User
// Interface" tab), "lang_<code>_color_management.png" (on a new document) and
// "lang_<code>_menu_file.png" (the screen with the File menu open), then closes the window, and
// returns true. Returns false, doing nothing, when it is not set.
bool scheduleLanguageScreenshots(MainWindow& window, const QString& folder);
