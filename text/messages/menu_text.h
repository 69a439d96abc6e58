// The menu text tables: the texts of the main window's menus, the command names of the shortcut
// dialog and the zoom bar, one lookup per area, each by numeric id in the interface language.
#pragma once

#include <QString>

// Each returns the text of the id in the interface language, the English text where that language
// has none, and an empty string for an id the table does not hold.
QString uiTextMenuAnime(int id);
QString uiTextMenuColor(int id);
QString uiTextMenuEdit(int id);
QString uiTextMenuFile(int id);
QString uiTextMenuLayer(int id);
QString uiTextMenuOther(int id);
QString uiTextMenuSelect(int id);
QString uiTextMenuSnap(int id);
QString uiTextMenuTool(int id);
QString uiTextMenuView(int id);
QString uiTextMenuWindow(int id);
QString uiTextZoomBar(int id);

// Removes a trailing mark such as "(&F)": the last "(&" with the last ")" three characters after
// it. Any other text is returned as it is.
QString stripAccelerator(const QString& text);
// The accelerator stripped, then the last "..." removed.
QString plainMenuText(const QString& text);
