// The tool and application message table: tool names, option bars, dock titles, and the messages
// of opening files, auto-save, settings backups and failed operations.
#pragma once

#include <QString>

// Ids the document commands ask for by name.
enum TToolTextId {
    kToolTextFlip = 50,         // "(Flip)"
    kToolTextFileMissing = 51,  // "File does not exist"
    kToolTextAlreadyOpen = 52,  // "%1 is already opened, proceed?" (filled by the table)
    kToolTextOpenImage = 55,    // "Open Image"
    kToolTextUndo = 63,
    kToolTextRedo = 64,
    kToolTextSnap = 65,
    kToolTextImages = 56,           // "Images"
    kToolTextLanguageRestart = 66,  // the program closes to apply the language
    kToolTextFailedToOpen = 67,     // "Failed to open"
    kToolTextUntitled = 72,         // "Untitled"
    kToolTextInvalidMdp = 91,       // "Invalid MDP file"
    kToolTextInvalidMdpInfo = 92,   // "%1 could not be opened ..." (the caller fills %1)
    kToolTextCreateFolder = 96,     // "Create a folder?"
    kToolTextFilterBusy = 121,      // "Another file cannot be opened while a filter ..."
    kToolTextAutoSaving = 130,
    kToolTextAutoSaveDone = 131,
    kToolTextAutoSaveNoMemory = 132,
    kToolTextRecoverAutoSave = 133,
    kToolTextProcessFailed = 700,  // "The process failed. ..."
    kToolTextImageUnreadable = 701,
    kToolTextCannotRead = 703,    // "The file cannot be read"
    kToolTextRemoveRecent = 704,  // asked when a recent file is gone
};

// The text of the id in the interface language, English where that language has none, empty for
// an id without a text. Id 52 comes back with every "%1" replaced by the stored text argument of
// UILanguage (the languages whose text has no placeholder are left as they are).
QString uiTextTool(int id);
