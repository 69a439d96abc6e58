// The program's own TIFF reader: uncompressed little-endian bilevel, 8-bit grey and 8-bit RGB
// pictures, read from memory or a file, for brush textures and tips and for opened pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/system/progress.h"
#include "formats/registry/codec_registry.h"

namespace neet {

class CImage1;
class CImage8;
class CImage32;

// The kind of picture the first directory holds (also its bits per pixel).
enum ETiffKind : int {
    kTiffUnreadable = 0,
    kTiffBilevel = 1,
    kTiffGrey = 8,
    kTiffRgb = 24,
};

// Reads the first picture of the file into the target of its kind; any target may be null.
// Bilevel pictures go to image1 and grey ones to image8 as ink (a black pixel is a set bit or
// 255, whatever the file's photometric interpretation), RGB ones to image32 as opaque pixels.
// kind is always set: the picture's kind once the directory names one this reader takes, else
// kTiffUnreadable. dpi is set only on success, and only when the file gives a positive
// resolution (in inches or centimetres). Only "II" files whose first directory sits at
// offset 8 are taken; every size is checked against the bytes before a target is resized, and
// on failure the targets are left as they were.
//   kUnsupported: not such a TIFF ("MM", another directory offset, BigTIFF), compressed or
//                 tiled data, planes stored apart, any other sample layout or photometric
//                 interpretation, or no target for the picture's kind;
//   kCorrupt:     a directory or strip that lies outside the bytes;
//   kTooLarge:    sides past the document's or more pixels than the bytes can hold;
//   kOutOfMemory: the target could not be resized.
ECodecStatus DecodeTIFF(const uint8_t* data, size_t size, CImage32* image32, CImage8* image8,
                        CImage1* image1, int& dpi, int& kind, TProgressFunc progress = nullptr);

// DecodeTIFF on the whole file; true when its pixels were read into the target of its kind.
bool ReadTIFF(CImage32* image32, CImage8* image8, CImage1* image1, int& dpi, int& kind,
              const std::wstring& path, TProgressFunc progress = nullptr);

// Any readable kind as 32-bit pixels: bilevel and grey ink become black on white, opaque.
// kind as DecodeTIFF sets it; on failure image is left as it was.
ECodecStatus DecodeTIFFAs32(const uint8_t* data, size_t size, CImage32& image, int& dpi, int& kind);

// The texture loader's TIFF branch (see SetTiffTextureReader): the file as DecodeTIFFAs32
// reads it, its kind as the bit depth.
bool ReadTIFFTexture(CImage32& image, const std::wstring& path, int& dpi, int& bitDepth);

// Makes LoadImageByExtension and the brush tips read ".tif" and ".tiff" files with
// ReadTIFFTexture. Called once at start-up.
void InstallTiffTextureReader();

}  // namespace neet
