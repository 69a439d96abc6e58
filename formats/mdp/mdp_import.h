// The layers of an MDP file added to an open document as one history step: everything in the
// file goes in above the current layer, or nothing does and the document and its history stay
// as they were.
#pragma once

#include <string>

#include "base/system/progress.h"

namespace neet {

class CMangaEngine;
class CMangaUndo;

enum class EMDPImport {
    kDone,
    kNoPlace,     // the current layer is inside a folder or below a clipping layer
    kUnreadable,  // not a whole MDP file, or its description does not parse
    kTooMany,     // the document cannot take that many more layers
    kFailed,      // a layer could not be read (damaged pixels, an element no layer comes of)
    kMemory,      // the history step or the layers could not be had
};

// Checks the place and the file (its header, size and layer count) before anything is recorded
// or allocated for it; then records a whole-document step with an empty label and reads the file
// with `append`. Should any layer fail to load, the document is put back from that step and the
// step dropped, so a refusal leaves no trace in either.
EMDPImport ImportMDPLayers(CMangaEngine& document, CMangaUndo& history, const std::wstring& path,
                           TProgressFunc progress);

}  // namespace neet
