// Windows bitmap files written by the program's own code: 1-bit and 8-bit ink from tiled masks
// (the debug dumps), 24-bit opaque and 32-bit pictures. One 40-byte info header, rows stored
// bottom-up and padded to whole 32-bit words, the resolution in pixels per metre.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/progress.h"
#include "formats/registry/codec_registry.h"
#include "image/tiles/image_fwd.h"

namespace neet {

// The size fields of the format are 32-bit: no file may be larger.
constexpr int64_t kMaxBmpFileBytes = 0xFFFFFFFFll;

// Bytes of the whole file for a picture of this size at 1, 8, 24 or 32 bits per pixel; -1 for
// a side below 1 or another depth.
int64_t BmpFileBytes(int width, int height, int bitsPerPixel);

// Each appends the whole file to out (left as it was on failure): kTooLarge past
// kMaxBmpFileBytes, kUnsupported for an empty image, kOutOfMemory when the bytes cannot be had.
// dpi <= 0 writes 0 pixels per metre. Progress is reported after every row.
// 1-bit: set pixels (ink) are black, index 0 of the black-and-white table.
ECodecStatus EncodeBMP1(const CImageTile<CImage1, 128>& image, int dpi, std::vector<uint8_t>* out,
                        TProgressFunc progress = nullptr);
// 8-bit: density v is written as grey 255 - v, indices into a black-to-white table.
ECodecStatus EncodeBMP8(const CImageTile<CImage8, 128>& image, int dpi, std::vector<uint8_t>* out,
                        TProgressFunc progress = nullptr);
// 24-bit: blue, green, red of every pixel; alpha is dropped.
ECodecStatus EncodeBMP24(const CImage32& image, int dpi, std::vector<uint8_t>* out,
                         TProgressFunc progress = nullptr);
// 32-bit: the pixels as held in memory (blue, green, red, alpha).
ECodecStatus EncodeBMP32(const CImage32& image, int dpi, std::vector<uint8_t>* out,
                         TProgressFunc progress = nullptr);

// The same written to path in one step (temporary beside it, then renamed): true when the file
// was written whole; on failure a previous file stays as it was.
bool SaveBMP1(const CImageTile<CImage1, 128>& image, const std::wstring& path, int dpi,
              TProgressFunc progress = nullptr);
bool SaveBMP8(const CImageTile<CImage8, 128>& image, const std::wstring& path, int dpi,
              TProgressFunc progress = nullptr);
bool SaveBMP24(const CImage32& image, const std::wstring& path, int dpi,
               TProgressFunc progress = nullptr);
bool SaveBMP32(const CImage32& image, const std::wstring& path, int dpi,
               TProgressFunc progress = nullptr);

// Makes the debug dumps write their pictures with these writers. Called once at start-up.
void InstallBmpDumpWriters();

}  // namespace neet
