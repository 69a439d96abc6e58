// The text table of the brush editor and of the panels that share its option names: the option
// labels of the built-in brush kinds, their tooltips, and the editor's notices.
#pragma once

#include <QString>

// The text of the id in the interface language, English where that language has none, empty for
// an id without a text.
QString uiTextBrushEdit(int id);
