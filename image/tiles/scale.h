// Scaling tiled images to a new size: the area samplers of the tiled images and the rescales of a
// whole tiled source into a region of a tiled or plain destination, serial and as one job per
// destination tile. Both ways render each row with the same code as the plain resampler
// (image/plain/resample.h), so they give the same pixels.
#pragma once

#include <cstdint>

#include "base/geometry/rect.h"
#include "base/system/progress.h"
#include "image/tiles/image_fwd.h"

namespace neet {

// Area average of destination pixel (column, row) of a rescale of the tiled image whose
// destination pixels are stepX by stepY source pixels (16.16), by the rules of the plain
// SampleArea: unallocated tiles read as their fill, colours are weighted by alpha, an area of
// one value keeps it exactly, and an area starting beyond the image gives 0.
void SampleArea(const CImageTile<CImage8, 128>& img, int stepX, int stepY, int column, int row,
                uint8_t& out);
void SampleArea(const CImageTile<CImage16, 128>& img, int stepX, int stepY, int column, int row,
                uint16_t& out);
void SampleArea(const CImageTile<CImage32, 128>& img, int stepX, int stepY, int column, int row,
                uint32_t& out);
void SampleArea(const CImageTile<CImage64, 128>& img, int stepX, int stepY, int column, int row,
                uint64_t& out);

// The whole source stretched over the whole destination; the destination pixels of the region
// (x, y, width, height), clipped, are written: modes and steps as ResampleImage32 (whole
// multiples copy nearest pixels in any mode), progress after each row, never cancelled. A tiled
// destination gets a tile only where a written value differs from the tile's fill; positions
// are stepped in 64 bits, so sources of any size are reached. False when either image is empty
// (nothing written) or when a destination tile could not be had (the other pixels are written).
bool ScaleTile8(CImageTile<CImage8, 128>& dst, const CImageTile<CImage8, 128>& src, int x, int y,
                int width, int height, int mode, TProgressFunc progress = nullptr);
bool ScaleTile16(CImageTile<CImage16, 128>& dst, const CImageTile<CImage16, 128>& src, int x, int y,
                 int width, int height, int mode, TProgressFunc progress = nullptr);
bool ScaleTile32(CImageTile<CImage32, 128>& dst, const CImageTile<CImage32, 128>& src, int x, int y,
                 int width, int height, int mode, TProgressFunc progress = nullptr);
bool ScaleTile64(CImageTile<CImage64, 128>& dst, const CImageTile<CImage64, 128>& src, int x, int y,
                 int width, int height, int mode, TProgressFunc progress = nullptr);
bool ScaleTileToImage8(CImage8& dst, const CImageTile<CImage8, 128>& src, int x, int y, int width,
                       int height, int mode, TProgressFunc progress = nullptr);
bool ScaleTileToImage16(CImage16& dst, const CImageTile<CImage16, 128>& src, int x, int y,
                        int width, int height, int mode, TProgressFunc progress = nullptr);
bool ScaleTileToImage32(CImage32& dst, const CImageTile<CImage32, 128>& src, int x, int y,
                        int width, int height, int mode, TProgressFunc progress = nullptr);
bool ScaleTileToImage64(CImage64& dst, const CImageTile<CImage64, 128>& src, int x, int y,
                        int width, int height, int mode, TProgressFunc progress = nullptr);
// 1-bit: nearest only, with the size ratios whatever the sizes.
bool ScaleTile1(CImageTile<CImage1, 128>& dst, const CImageTile<CImage1, 128>& src, int x, int y,
                int width, int height, TProgressFunc progress = nullptr);

// The area mode as one job per destination tile on the thread pool: each job makes its own tile
// (so its fresh pages are first touched by the thread that fills them) and writes only that
// tile. The pixels are those of the serial members; other modes (and whole multiples) run the
// serial member. False when a tile could not be had (the other tiles are written).
bool ScaleTile8Parallel(CImageTile<CImage8, 128>& dst, const CImageTile<CImage8, 128>& src, int x,
                        int y, int width, int height, int mode, TProgressFunc progress = nullptr);
bool ScaleTile16Parallel(CImageTile<CImage16, 128>& dst, const CImageTile<CImage16, 128>& src,
                         int x, int y, int width, int height, int mode,
                         TProgressFunc progress = nullptr);
bool ScaleTile32Parallel(CImageTile<CImage32, 128>& dst, const CImageTile<CImage32, 128>& src,
                         int x, int y, int width, int height, int mode,
                         TProgressFunc progress = nullptr);
bool ScaleTile64Parallel(CImageTile<CImage64, 128>& dst, const CImageTile<CImage64, 128>& src,
                         int x, int y, int width, int height, int mode,
                         TProgressFunc progress = nullptr);

// The area mode into a plain image as jobs of destination row bands on the thread pool, with the
// pixels of ScaleTileToImage32; other modes (and whole multiples) run the serial member.
bool ScaleTileToImage32Parallel(CImage32& dst, const CImageTile<CImage32, 128>& src, int x, int y,
                                int width, int height, int mode);

// The 16-bit scale of only the destination region that a rectangle of source pixels maps to
// (its edges scaled by the size ratios, one pixel more each way for the truncation). False for
// empty images.
bool ScaleTileRect16(CImageTile<CImage16, 128>& dst, const CImageTile<CImage16, 128>& src,
                     const TRect& sourceRect, int mode, TProgressFunc progress = nullptr);
bool ScaleTileRect16Parallel(CImageTile<CImage16, 128>& dst, const CImageTile<CImage16, 128>& src,
                             const TRect& sourceRect, int mode, TProgressFunc progress = nullptr);

}  // namespace neet
