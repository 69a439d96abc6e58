// The PSD writer: a document as an 8-bit RGB Photoshop file, with layer records (folders as
// section dividers, masks, blend keys, Unicode names) and the merged picture, or flat from its
// one plain layer as RGB, RGBA, grey or bitmap. The document is only read.
#pragma once

#include <string>
#include <vector>

#include "base/system/progress.h"
#include "formats/psd/psd_writer_resources.h"

namespace neet {

class CByteBuffer;
class CMangaEngine;
class CMangaLayer;

// False only for a document of one plain layer that a flat file shows exactly as the program
// does: a visible 1-, 8-, 32- or 64-bit or text layer at full opacity in mode normal, at offset
// (0, 0) and of the canvas size, without mask or materials, whose 32- or 64-bit pixels are all
// opaque and whose 1- or 8-bit ink is black.
bool NeedsLayeredPSD(const CMangaEngine& document);

enum class EPsdWriteResult {
    kOk,
    kTooLarge,  // a side past kPsdMaxSide: version-1 readers refuse the file
    kOutOfMemory,
    kWriteFailed,
};

class CPSDWriter {
public:
    // Writes the file in one atomic step: any failure leaves what was at path as it was.
    // thumbnail, encoder and progress may be null.
    EPsdWriteResult SavePSD(const std::wstring& path, CMangaEngine& document,
                            const CImage32* thumbnail, TPsdJpegEncoder encoder,
                            TProgressFunc progress);
    // The same into memory: file is emptied and receives the whole file.
    EPsdWriteResult EncodePSD(CMangaEngine& document, const CImage32* thumbnail,
                              TPsdJpegEncoder encoder, TProgressFunc progress, CByteBuffer& file);

    // A flat 32- or 64-bit layer is written without its alpha channel (3 channels).
    bool omitAlpha = false;
    // The steps of the last save, for the debug window.
    std::vector<std::wstring> log;
};

}  // namespace neet
