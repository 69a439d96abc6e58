// Dab images onto the stroke's tiled images: a flat 32-bit colour image or 8-bit coverage image
// composited through a paint context into a tiled image of 1, 8, 16 or 64 bits, tile by tile,
// with parallel forms that paint one job per destination tile.
#pragma once

#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Every blit takes (context, destination, dstX, dstY, source, srcX, srcY, width, height): the
// source block lands at (dstX, dstY), clipped to the source and to the destination (a negative
// origin on either side shifts both). Each destination tile the clipped block touches is got
// (allocated, or its change counter bumped) and its part painted row by row straight into the
// tile through the context's span for the source kind; before each row the context's position
// becomes the destination position of the row's first pixel. The context's slot and dirty
// rectangle are not used. False when nothing is left after clipping, or when a destination tile
// could not be had (the other tiles are painted); true otherwise.
//
// The parallel forms run the serial blit below 128 requested rows. From 128 rows on they get
// every touched tile on the calling thread, then paint one job per tile, each with its own copy
// of the context, on jobs / 16 threads (at least 1, at most the thread limit); the caller's
// context is left as it was. The pixels, tiles and counters equal those of the serial blit.

bool BltImage32ToTiles16(TPaintContext16& ctx, CImageTile<CImage16, 128>& dst, int dstX, int dstY,
                         const CImage32& src, int srcX, int srcY, int width, int height);
bool BltImage8ToTiles16(TPaintContext16& ctx, CImageTile<CImage16, 128>& dst, int dstX, int dstY,
                        const CImage8& src, int srcX, int srcY, int width, int height);
bool BltImage32ToTiles64(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dstX, int dstY,
                         const CImage32& src, int srcX, int srcY, int width, int height);
bool BltImage8ToTiles64(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dstX, int dstY,
                        const CImage8& src, int srcX, int srcY, int width, int height);
bool BltImage32ToTiles8(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dstX, int dstY,
                        const CImage32& src, int srcX, int srcY, int width, int height);
bool BltImage8ToTiles8(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dstX, int dstY,
                       const CImage8& src, int srcX, int srcY, int width, int height);
// 1-bit destinations, on the calling thread only.
bool BltImage32ToTiles1(TPaintContext1& ctx, CImageTile<CImage1, 128>& dst, int dstX, int dstY,
                        const CImage32& src, int srcX, int srcY, int width, int height);
bool BltImage8ToTiles1(TPaintContext1& ctx, CImageTile<CImage1, 128>& dst, int dstX, int dstY,
                       const CImage8& src, int srcX, int srcY, int width, int height);

bool BltImage32ToTiles16Parallel(TPaintContext16& ctx, CImageTile<CImage16, 128>& dst, int dstX,
                                 int dstY, const CImage32& src, int srcX, int srcY, int width,
                                 int height);
bool BltImage8ToTiles16Parallel(TPaintContext16& ctx, CImageTile<CImage16, 128>& dst, int dstX,
                                int dstY, const CImage8& src, int srcX, int srcY, int width,
                                int height);
bool BltImage32ToTiles64Parallel(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dstX,
                                 int dstY, const CImage32& src, int srcX, int srcY, int width,
                                 int height);
bool BltImage8ToTiles64Parallel(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dstX,
                                int dstY, const CImage8& src, int srcX, int srcY, int width,
                                int height);
bool BltImage32ToTiles8Parallel(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dstX,
                                int dstY, const CImage32& src, int srcX, int srcY, int width,
                                int height);
bool BltImage8ToTiles8Parallel(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dstX,
                               int dstY, const CImage8& src, int srcX, int srcY, int width,
                               int height);

}  // namespace neet
