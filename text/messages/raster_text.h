// The message table of the rasterize options: output depth, area list and switches, one of which
// the export dialog shares.
#pragma once

#include <QString>

// Ids the dialogs ask for by name.
enum TRasterTextId {
    kRasterTextTitle = 0,
    kRasterTextOutput = 1,
    kRasterTextColor = 2,  // output list: colour, grayscale, then kRasterTextMono
    kRasterTextGray = 3,
    kRasterTextForceBlackWhite = 4,
    kRasterTextArea = 5,
    kRasterTextSkipText = 9,
    kRasterTextMono = 10,
    kRasterTextNoHalftone = 11,
    kRasterTextAreaFirst = 20,  // area list: canvas, extended to the crop marks, finish, safe
};

// The text of the id in the interface language, English where that language has none, empty for
// an id without a text.
QString uiTextRaster(int id);
