// The general text table, as far as the window's menus and bars use it: the brush menu and its
// commands and the global brush settings. The layer and brush-list tables have files of their own.
#pragma once

#include <QString>

#include "text/messages/brush_list_text.h"
#include "text/messages/layer_text.h"

// Each returns the text of the id in the interface language, the English text where that language
// has none, and an empty string for an id the table does not hold.
QString uiTextGeneral(int id);
