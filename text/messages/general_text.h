// The general message table: the window's messages, dialog titles and labels, and the names of
// the built-in gradients, for every dialog and panel without a table of its own.
#pragma once

#include <QString>

#include "text/messages/brush_list_text.h"
#include "text/messages/layer_text.h"

// Each returns the text of the id in the interface language, the English text where that language
// has none, and an empty string for an id the table does not hold.
QString uiTextGeneral(int id);
