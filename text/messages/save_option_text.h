// The message tables of the save-option dialogs (PNG, JPEG and the export's transparent entries
// and quality notes) and of the print dialog.
#pragma once

#include <QString>

// Ids the dialogs ask for by name.
enum TSaveOptionTextId {
    kSaveOptionTitle = 0,           // "Save Settings"; the dialogs append " (PNG)" or " (JPEG)"
    kSaveOptionTransparentPng = 1,  // also inside the export's "PNG (...)" entry
    kSaveOptionOpaquePng = 2,       // "24-bit PNG"
    kSaveOptionQuality = 3,
    kSaveOptionJpegNote = 4,  // the two notes under a JPEG quality slider
    kSaveOptionPngAdvice = 5,
    kSaveOptionTransparentGif = 22,  // inside the export's "GIF (...)" entry
};

// Each returns the text of the id in the interface language, the English text where that
// language has none, and an empty string for an id the table does not hold.
QString uiTextSaveOption(int id);
QString uiTextPrint(int id);
