// The general and brush-list text tables, as far as the window's menus and bars use them: the
// brush menu and its commands, the global brush settings and the brush list's add and remove
// commands. The layer table has its own file.
#pragma once

#include <QString>

#include "text/messages/layer_text.h"

// Each returns the text of the id in the interface language, the English text where that language
// has none, and an empty string for an id the table does not hold.
QString uiTextGeneral(int id);
QString uiTextBrushList(int id);
