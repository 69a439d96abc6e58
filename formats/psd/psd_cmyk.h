// The flat CMYK PSD export: the whole document composited, converted from its RGB profile to its
// CMYK profile through the soft-proof transform, and written as four raw planes.
#pragma once

#include <string>

#include "base/system/progress.h"
#include "formats/psd/psd_writer_resources.h"

namespace neet {

class CByteBuffer;
class CMangaEngine;

// Why a CMYK export wrote nothing.
enum class EPsdCmykResult {
    kOk,
    kNoTransform,  // colour management, the soft proof or the RGB-to-CMYK transform is missing
    kTooLarge,     // a side past kPsdMaxSide
    kOutOfMemory,
    kWriteFailed,
};

// Writes the file in one atomic step, so every failure leaves what was at path as it was. The
// thumbnail, its encoder and progress may be null. Transparent areas are laid over white first.
EPsdCmykResult SavePSDCMYK(const std::wstring& path, CMangaEngine& document,
                           const CImage32* thumbnail, TPsdJpegEncoder encoder,
                           TProgressFunc progress);

// The same into memory: file is emptied and receives the whole file.
EPsdCmykResult EncodePSDCMYK(CMangaEngine& document, const CImage32* thumbnail,
                             TPsdJpegEncoder encoder, TProgressFunc progress, CByteBuffer& file);

}  // namespace neet
