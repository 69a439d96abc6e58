// The texts of the shortcut settings dialog, its reset question and the key entry dialog.
#pragma once

#include <QString>

// The text of the id (0 to 10) in the interface language, the English text where that language
// has none; empty for any other id.
QString uiTextShortcut(int id);
