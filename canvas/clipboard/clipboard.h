// The system clipboard over Qt: layer images of every depth put there as one flat image, the
// record that reads an image back, and the tiled-image blends that flatten deep layers first.
#pragma once

#include <cstdint>

#include "engine/command/clipboard.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/tiles/composite.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Each builds a QImage of the tiled image's size, fills it and hands it to the clipboard: 32-bit
// as ARGB32; 64-bit blended to 32 bits first; 8-bit as Indexed8 with a grey ramp (index 255 - v,
// so ink is dark and reads back as the same ink); 16-bit blended to 8 bits first; 1-bit as Mono
// with ink at index 0 (black). False, the clipboard unchanged, without a clipboard, for an empty
// image or when the QImage cannot be had.
bool PutImage32ToClipboard(const CImageTile<CImage32, 128>& image);
bool PutImage64ToClipboard(const CImageTile<CImage64, 128>& image);
bool PutImage8ToClipboard(const CImageTile<CImage8, 128>& image);
bool PutImage16ToClipboard(const CImageTile<CImage16, 128>& image);
bool PutImage1ToClipboard(const CImageTile<CImage1, 128>& image);

// The largest side a clipboard image may have to be read: what a layer can hold.
constexpr int kClipboardMaxSide = 1 << 18;

// An image read from the system clipboard (depth -1, 32, 8 or 1, see TClipboardContent).
class CMangaClipboard : public TClipboardContent {
public:
    // The clipboard's data reports an image, or text.
    static bool HasImage();
    static bool HasText();
    // Reads the clipboard's image: depth 32 images as they are, depth 1 images with the bits
    // inverted (index 0, black, becomes a set layer bit), any other depth converted to Indexed8
    // and read as ink 255 - luma. The depth is -1 first, so a clipboard without an image (or with
    // one of no pixels or a side past kClipboardMaxSide) reads as nothing. Returns depth > 0.
    bool Read();
};

// What CMangaClipboard::Read does, into any content record.
bool ReadClipboardImage(TClipboardContent& content);

// The clipboard's image into image: 32-bit as it is, 8-bit ink and 1-bit bits drawn in black
// with the default paint contexts. False, image unchanged, when no image was read.
bool LoadImage32FromClipboard(CImage32& image);

// The CSystemClipboard of the commands, over the functions above.
class CQtSystemClipboard : public CSystemClipboard {
public:
    bool PutImage32(const CImageTile<CImage32, 128>& image) override;
    bool PutImage64(const CImageTile<CImage64, 128>& image) override;
    bool PutImage8(const CImageTile<CImage8, 128>& image) override;
    bool PutImage16(const CImageTile<CImage16, 128>& image) override;
    bool PutImage1(const CImageTile<CImage1, 128>& image) override;
    bool Read(TClipboardContent& content) override;
};

// --- Tiled-image blends ------------------------------------------------------------------------
// (context, destination, x, y, source, srcX, srcY, width, height, masks): the source rectangle
// placed at (x, y), clipped to both images, row by row; each mask subtracts from the source (its
// alpha, or a 16-bit source's value) as a x (1 - m / 65535), rounded; the context's dirty
// rectangle grows over every row written. False when nothing is left after clipping or a tile or
// row buffer cannot be had.
bool MaskedSubtractBlend(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int x, int y,
                         const CImageTile<CImage64, 128>& src, int srcX, int srcY, int width,
                         int height, const TCompositeMaskList* masks);
bool MaskedCopyBlend(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int x, int y,
                     const CImageTile<CImage16, 128>& src, int srcX, int srcY, int width,
                     int height, const TCompositeMaskList* masks);
// The whole source at (x, y) with the default context.
bool BlendTile64To32(CImageTile<CImage32, 128>& dst, int x, int y,
                     const CImageTile<CImage64, 128>& src, const TCompositeMaskList* masks);
bool BlendTile16To8(CImageTile<CImage8, 128>& dst, int x, int y,
                    const CImageTile<CImage16, 128>& src, const TCompositeMaskList* masks);
// A 1-bit plain image drawn through the context's 1-bit span onto a 32-bit plain image.
bool PaintImage1To32(TPaintContext32& ctx, CImage32& dst, int x, int y, const CImage1& src,
                     int srcX, int srcY, int width, int height);
// A tile the row touches is allocated or has a fill other than the image's default (the span
// form is TileSpanHasContent16 of the tiled image).
bool TileRowHasContent16(const CImageTile<CImage16, 128>& image, int y);

// One mask subtraction of a 16-bit value a by mask value m.
constexpr uint32_t SubtractMask16(uint32_t a, uint32_t m) {
    if (m == 0) return a;
    if (a == 65535) return a - m;
    const uint32_t ma = m * a;
    return a - ((ma + ((ma + 1) >> 16) + 1) >> 16);
}

}  // namespace neet
