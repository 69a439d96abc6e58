// The upper range of the brush editor's table (ids 1000 to 3020): the settings vocabulary of the
// unified brush kind and the tip-path editor, with the ids each language translates.
#pragma once

#include <QString>

// The text of the id in the interface language, English where that language has none, empty for
// an id outside the range or without a text (1463 and 1466 are held empty).
QString uiTextUnifiedBrush(int id);

// Whether the text language (1..9) has its own text for the id rather than the English one.
bool unifiedBrushTextIsOwn(int language, int id);
