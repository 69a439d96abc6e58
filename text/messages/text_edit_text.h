// The text table of the text dialog and of the font chooser it opens.
#pragma once

#include <QString>

// Ids of the text dialog and the font chooser; 15, 21 to 29 and 32 to 34 have no text.
enum {
    kTextEditTitle = 0,
    kTextEditFontName = 1,
    kTextEditSize = 2,
    kTextEditAntialias = 3,
    kTextEditCharSpacing = 4,
    kTextEditLineSpacing = 5,
    kTextEditAlignLeft = 6,
    kTextEditAlignCenter = 7,
    kTextEditAlignRight = 8,
    kTextEditBold = 9,
    kTextEditItalic = 10,
    kTextEditStrike = 11,
    kTextEditColor = 12,
    kTextEditEdgeWidth = 16,
    kTextEditEdgeColor = 17,
    kTextEditExchange = 19,
    kTextEditClear = 20,
    kTextEditRotation = 30,
    kTextEditDegrees = 31,
    kTextEditChooserTitle = 35,
    kTextEditSearch = 36,
    kTextEditChooserClear = 37,
};

// The text of an id in the interface language; empty for ids without one.
QString uiTextTextEdit(int id);
