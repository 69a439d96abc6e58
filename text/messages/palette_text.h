// The text table of the palette panel, the colour-history panel and the colour dialog both open.
#pragma once

#include <QString>

// Ids come in groups of a hundred, one per window.
constexpr int kPaletteTextPanel = 0;      // the palette panel
constexpr int kPaletteTextDialog = 100;   // the colour dialog
constexpr int kPaletteTextHistory = 200;  // the colour-history panel

// The text of the id in the interface language, English where that language has none, empty for
// an id without a text.
QString uiTextPalette(int id);
