// The texts of the filter dialogs and of the layer-align dialog: window titles, captions, check
// boxes, buttons and list entries, one group of a hundred ids per dialog.
#pragma once

#include <QString>

// The text of the id in the interface language, the English text where that language has none,
// and an empty string (not passed through translation) for an id the table does not hold.
QString uiTextFilter(int id);
// The layer-align dialog's preview box: always the text of id 503.
QString uiTextAlignPreview();
