// The brush list's text tables: the list's commands and its search bar, the brush group dialog,
// and the brush panel's names, group menu, brush-file captions and preset names.
#pragma once

#include <QString>

// Each returns the text of the id in the interface language, the English text where that language
// has none, and an empty string for an id the table does not hold.
QString uiTextBrushList(int id);
QString uiTextBrushGroup(int id);
// Id 1000 has the empty text; 1001..1100 name the brushes of the hundred preset files.
QString uiTextBrushPanel(int id);

// Whether the text language (1..9) has its own brush panel text for the id rather than the English
// one.
bool brushPanelTextIsOwn(int language, int id);

// The name of built-in preset n (0..40) in the interface language, composed from the panel and
// brush editor texts; empty for any other n.
QString presetBrushName(int n);
