// The text table of the selection-border dialog: its title and the three places a border may take
// against the selection's edge.
#pragma once

#include <QString>

// 0 the title, 1 "Inside", 2 "Outside", 3 "On Boundary" (the positions, in the dialog's order);
// other ids give an empty text.
QString uiTextSelectBorder(int id);
