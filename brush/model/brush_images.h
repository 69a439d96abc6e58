// Reading the pictures brushes paint with: tip pictures and paper textures from files, the
// conversion of a picture into 8-bit texture ink, and the embedded pictures of the built-in
// presets (their tips, and the paper textures copied into the brush-texture folder).
#pragma once

#include <cstdint>
#include <string>

#include "image/spans/paint.h"

namespace neet {

class CBrushTipCache;
class CImage32;
class CImage8;

// Largest side of a tip or texture picture. A dab scales its tip to the brush size, so a longer
// picture only costs memory (a tip keeps ten halved copies of itself in two depths).
constexpr int kMaxBrushPictureSide = 8192;

// A picture file as a 32-bit image: ".tif" and ".tiff" files (any case) through the installed
// TIFF reader (image/qt/image_load.h), everything else through Qt's readers, detected from the
// content. False, out untouched, for a file that cannot be read, an empty one, or a side beyond
// kMaxBrushPictureSide.
bool ReadBrushPicture(const std::wstring& path, CImage32& out);

// Where a tip file named by a brush lies: the brush-image folder, or, when the file is not there
// and a built-in picture of that name exists, the embedded ":/images_brush/<name>".
std::wstring ResolveTipPath(const std::wstring& file);
// The texture file in the brush-texture folder, with the same fallback.
std::wstring ResolveTexturePath(const std::wstring& file);

// The rectangle (srcX, srcY, w, h) of the 32-bit source to (dstX, dstY) of the 8-bit image, clipped
// to both, each row through the context's span for 32-bit sources (operation 0 turns a pixel into
// ink: alpha x (255 - luma) / 255). The context's dirty rectangle grows over the rows written.
// False when nothing is left after clipping.
bool BltImageToImage8(TPaintContext8& ctx, CImage8& dst, int dstX, int dstY, const CImage32& src,
                      int srcX, int srcY, int w, int h);

// Preset n's embedded tip picture into slot 0 of the cache, under its resource name. False for a
// preset without a tip picture (slot 0 untouched) or a picture that does not load.
bool LoadPresetTipImage(CBrushTipCache& cache, int n);

// The paper textures the presets name, embedded as ":/images_brush/<name>".
constexpr int kPresetTextureCount = 5;
extern const wchar_t* const kPresetTextures[kPresetTextureCount];

// Copies each preset texture into the folder (which ends in "/") unless a file of that name is
// already there. False when one could not be read or written.
bool CopyPresetTextures(const std::wstring& folder);

}  // namespace neet
