// The compositor's blitters between tiled and plain images of several depths, each tiled source
// optionally reduced by a list of 16-bit layer masks on the way, the paint-context initialisers
// that carry a worker slot, and the copy of a plain 64-bit image into a tiled one.
#pragma once

#include <memory>

#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/tiles/composite.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Every rectangle blitter takes (context, destination, x, y, source, srcX, srcY, width, height,
// masks): the source rectangle lands at (x, y), clipped to both images. The context's slot (-1
// for 0) names the row buffer of each tiled image; the span is the context's for the source kind;
// the context's x and y are set before each row and its dirty rectangle grows over each row
// written, to two pixels past the row's end. A mask value (0 none .. 65535 all) reduces a tiled
// source pixel where the mask covers it: coverage and 32-bit alpha bytes by its top byte, 64-bit
// alpha words by the whole value, bits are cleared from 0x8000 on; masks apply one after another.
// Rows of a tiled source without content are passed over when the context's operation and span
// leave the destination alone under a zero source. False when nothing is left after clipping, a
// row buffer of the slot cannot be had, or a destination tile could not be had (the other rows
// are written); true otherwise, also when every row was passed over.

// Every pair of tiled source and plain destination is one template, instantiated for these pairs
// (source onto destination; another pair does not link): 1-bit onto 1, 32 and 64 bits; 8-bit
// coverage onto 8, 32 and 64 bits; 16-bit onto 16 bits; 32-bit onto 32 and 64 bits; 64-bit onto
// 32 and 64 bits. Onto 32 and 8 bits an 8-bit coverage source (typically the selection) meets a
// mask value m as the 8-bit product of the coverage and m >> 8 taken away, so 65535 clears it and
// values below 256 take nothing.
template <class D, class S>
bool BltTiledToImage(typename TTileTraits<D>::Context& ctx, D& dst, int x, int y,
                     const CImageTile<S, 128>& src, int srcX, int srcY, int width, int height,
                     const TCompositeMaskList* masks = nullptr);

// The whole source at (x, y).
template <class D, class S>
bool BltTiledWhole(typename TTileTraits<D>::Context& ctx, D& dst, int x, int y,
                   const CImageTile<S, 128>& src, const TCompositeMaskList* masks = nullptr) {
    return BltTiledToImage(ctx, dst, x, y, src, 0, 0, src.width, src.height, masks);
}

// Plain sources: no masks, every row is painted.
bool BltImage64ToImage64(TPaintContext64& ctx, CImage64& dst, int x, int y, const CImage64& src,
                         int srcX, int srcY, int width, int height);
bool BltImage64ToImage64Whole(TPaintContext64& ctx, CImage64& dst, int x, int y,
                              const CImage64& src);
// Plain onto tiled images: composite.h's BltImage.

// Contexts with the defaults of their depth's initialiser, the operation and the slot.
TPaintContext32& InitPaintContext32ForSlot(TPaintContext32& ctx, PaintOp op, int slot);
TPaintContext64& InitPaintContext64ForSlot(TPaintContext64& ctx, PaintOp op, int slot);
TPaintContext32& InitReplaceContext32ForSlot(TPaintContext32& ctx, int slot);

// Resizes dst to the image's size (every tile empty) and copies the pixels in; all-zero tile rows
// cost nothing. False when the size, the row buffer or a tile cannot be had.
bool CopyTiledFromImage64(CImageTile<CImage64, 128>& dst, const CImage64& image);
// A new tiled image holding the image's pixels; null when it cannot be had.
std::unique_ptr<CImageTile<CImage64, 128>> TiledCopyOfImage64(const CImage64& image);

}  // namespace neet
