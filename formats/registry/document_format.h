// What the codec table gives for a format that opens as a document, layers and all: its reader
// and writer of the whole document, the checks around them and what the window asks before a
// save, and the report they hand back.
#pragma once

#include <string>
#include <vector>

namespace neet {

class CMangaEngine;

enum class EDocumentStatus {
    kOk,
    kNotValid,       // the file failed the format's check of the whole file; nothing was read
    kRefused,        // the reader refused the file: code is its reason, message its own words
    kFailed,         // the reader stopped part way: what it read is not to be used
    kLayersMissing,  // read, but the pixels of the layers in `layers` were not
    kTooLarge,       // the document is past what the format holds
    kOutOfMemory,
    kWriteFailed,  // code and message, when set, say why
};

// The report of one read or write.
struct TDocumentResult {
    EDocumentStatus status = EDocumentStatus::kOk;
    int code = 0;          // the reader's or writer's own code
    std::wstring message;  // its own words, when it has them
    std::vector<std::wstring> layers;
    std::vector<std::wstring> timings;  // lines for the benchmark log, in order
    std::vector<std::wstring> log;      // the reader's or writer's steps, for the debug window

    bool Ok() const { return status == EDocumentStatus::kOk; }
};

struct TDocumentWriteOptions {
    bool omitAlpha = false;  // a document written as one flat picture leaves out its alpha
};

// False for a file that is not whole of its kind (checked before a window is made for it).
using DocumentFileCheck = bool (*)(const std::wstring& path);
// Reads the file into an empty document.
using DocumentReadFunction = TDocumentResult (*)(CMangaEngine& document, const std::wstring& path);
// Replaces path with the document in one step: a failure leaves the previous file as it was.
using DocumentWriteFunction = TDocumentResult (*)(CMangaEngine& document, const std::wstring& path,
                                                  const TDocumentWriteOptions& options);
// kOk, or why the document cannot be written in the format (asked before anything else).
using DocumentFitsFunction = EDocumentStatus (*)(const CMangaEngine& document);
using DocumentPredicate = bool (*)(const CMangaEngine& document);

struct TDocumentFormat {
    DocumentFileCheck checkFile = nullptr;  // null: the reader alone judges the file
    DocumentReadFunction read = nullptr;
    DocumentWriteFunction write = nullptr;
    // Updates the file this document was last saved to when it can, else writes it whole; null
    // for formats that are always written whole.
    DocumentWriteFunction writeQuick = nullptr;
    DocumentFitsFunction fits = nullptr;  // null: every document fits
    // True when the document goes into the file as one flat picture (the window asks whether
    // to keep its alpha); null: always layered.
    DocumentPredicate writesFlat = nullptr;
    bool rasterisesText = false;         // text layers are written as pixels (the window asks)
    bool changesLayerSelection = false;  // the writer leaves the layer selection changed
    bool native = false;  // the program's own format: a kept save writes its thumbnail beside it
};

}  // namespace neet
