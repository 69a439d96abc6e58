// The message table of a document window's file work: the question before a modified document
// closes, save and import captions, save and open failures with their reasons, export captions and
// time-lapse texts.
#pragma once

#include <QString>

// Ids the document commands ask for by name.
enum TSaveTextId {
    kSaveTextAskSave = 0,         // "Save data before closing?"
    kSaveTextSaveImage = 2,       // caption of the save dialogs
    kSaveTextFailedToSave = 3,    // "Failed to save\n\n(...)"
    kSaveTextLayersLost = 4,      // flat formats drop the layers
    kSaveTextNoMemory = 5,        // a still-image save ran out of memory
    kSaveTextExportCmyk = 8,      // caption of the CMYK PSD export
    kSaveTextActivateProof = 9,   // the CMYK export needs the soft proof
    kSaveTextDeleteCropped = 10,  // "Delete Cropped Area?" before a trim
    kSaveTextLayerDataMissing = 11,
    kSaveTextOpenAsLayer = 12,
    kSaveTextRasterizeText = 13,
    kSaveTextIcoTooLarge = 17,
    kSaveTextExportIco = 18,  // caption of the ICO and Base64 exports
    kSaveTextMemoryPressure = 26,
    kSaveTextRepairTree = 27,
    kSaveTextWriteFailed = 40,   // reasons of a failed MDP save, 40 to 47
    kSaveTextInvalidPsd = 100,   // PSD reader errors 1, 2, 3 are ids 100, 101, 102
    kSaveTextPsdTooLarge = 104,  // the program's own: a PSD side past 30000 pixels
};

// The text of the id in the interface language, English where that language has none, empty for
// an id without a text. No placeholder is filled: id 20 keeps its "%1".
QString uiTextSave(int id);

// Why an MDP save failed, in words: the save's own message when it has one, else the text of its
// result code; a code without a text of its own (0 included) gets the general one.
QString uiTextSaveFailure(int resultCode, const QString& message);
