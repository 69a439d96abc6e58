// The text tables of the free and mesh transform strips and of the colour balance dialog.
#pragma once

#include <QString>

// The transform strips' texts, ids 0..21 (8 and 9 have none): 0 the hint, 1 "Ok", 2 "Cancel",
// 4 "Perspective", 5..7 the filters, 10 "Column", 11 "Row", 14 and 21 the flips, 15 and 16 the
// anchors, 17..19 the mesh options, 20 "Move 1px"; 3, 12 and 13 are kept though no strip asks.
QString uiTextTransform(int id);

// The colour balance dialog's texts, ids 200..207; any other id gives an empty text.
QString uiTextColorBalance(int id);
