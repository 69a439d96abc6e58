// The PSD reader: a Photoshop document (version 1; 8-bit bitmap, grey, indexed, RGB and CMYK,
// 16-bit RGB) into an open document with its layers, folders, masks, guides, resolution and
// profile; and the merged picture alone for textures and the codec table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/system/progress.h"
#include "formats/registry/codec_registry.h"

namespace neet {

class CImage32;
class CMangaEngine;

class CPSDReader {
public:
    CPSDReader() = default;

    // Reads the file into the document, replacing its size and layers. The whole file is
    // checked before the document changes: a file that cannot be read, is not a PSD, has an
    // unsupported depth or mode, or is damaged or cut short anywhere gives false with the
    // document untouched. Afterwards GetLog, IsRecognised and GetErrorCode tell what happened.
    bool OpenPSD(const std::wstring& path, CMangaEngine* engine, TProgressFunc progress);
    bool OpenPSDFromMemory(const uint8_t* data, size_t size, CMangaEngine* engine,
                           TProgressFunc progress);

    const std::vector<std::string>& GetLog() const { return m_log; }
    // The file starts with the PSD signature.
    bool IsRecognised() const { return m_recognised; }
    // EPsdError: 0 none, 1 invalid or damaged, 2 colour depth, 3 colour mode.
    int GetErrorCode() const { return m_error; }
    // Whether the embedded CMYK profile converted the pixels (else the plain formula did).
    bool UsedCmykProfile() const { return m_usedCmykProfile; }

private:
    std::vector<std::string> m_log;
    bool m_recognised = false;
    int m_error = 0;
    bool m_usedCmykProfile = false;
};

// The merged picture of a PSD file in memory as opaque-or-not 0xAARRGGBB pixels (bitmap as
// black on white, grey and indexed as RGB, CMYK through its profile); dpi (may be null) gets
// the file's resolution or 0. kUnsupported for depths and modes the reader refuses, kCorrupt
// for damage, kTooLarge for sizes the bytes cannot fill; image untouched on failure.
ECodecStatus DecodePSDMergedImage(const uint8_t* data, size_t size, CImage32* image, int* dpi);
// The same from a file; false, image untouched, when it cannot be read.
bool ReadPSDMergedImage(const std::wstring& path, CImage32& image);
// The texture loader's ".psd" branch (see SetPsdTextureReader).
void InstallPsdTextureReader();

}  // namespace neet
