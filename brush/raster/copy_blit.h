// The stroke engine's copies between tiled images of different depths (loading a layer into the
// work images and writing the result back), each a plain operation-0 row compositing, and the fill
// of a list of polygons into a flat 32-bit image. The blits into flat 32-bit images live beside
// the row compositors, in image/tiles/composite_pairs.h, and are reached through this header.
#pragma once

#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/rect.h"
#include "image/plain/image.h"
#include "image/raster/polygon.h"
#include "image/tiles/composite.h"
#include "image/tiles/composite_pairs.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Every copy: (destination, dx, dy, source, then srcX, srcY, width, height or a source rectangle
// for the forms ending in Rect, then masks). The source block lands at (dx, dy), clipped to both
// images, through a default context of the destination's kind (slot -1, operation 0, full
// opacity, the kind's ink as colour, no texture, linear light off). False when nothing is left
// after clipping, the rectangle is null, source and destination are one image, or a destination
// tile could not be had. What operation 0 makes of a source pixel:
//   16 <- 16, 64 <- 64: the same value;
//   16 <- 8: 255 becomes 65535, any other v becomes v x 256;
//   32 <- 64: each channel's high byte;
//   64 <- 32: each channel v becomes v x 256 (so opaque is 65280, not 65535);
//   64 <- 8: opaque black composited with the byte as coverage;
//   64 <- 1: opaque black composited where the bit is set, the destination kept elsewhere;
//   8 <- 64: the ink alpha x (65535 - luma), its high byte.
bool CopyTiled16To16(CImageTile16& dst, int dx, int dy, const CImageTile16& src, int srcX, int srcY,
                     int width, int height, const TCompositeMaskList* masks = nullptr);
bool CopyTiled8To16(CImageTile16& dst, int dx, int dy, const CImageTile8& src, int srcX, int srcY,
                    int width, int height, const TCompositeMaskList* masks = nullptr);
bool CopyTiled64To32Rect(CImageTile32& dst, int dx, int dy, const CImageTile64& src,
                         const TRect* rect, const TCompositeMaskList* masks = nullptr);
bool CopyTiled64To64(CImageTile64& dst, int dx, int dy, const CImageTile64& src, int srcX, int srcY,
                     int width, int height, const TCompositeMaskList* masks = nullptr);
bool CopyTiled64To64Rect(CImageTile64& dst, int dx, int dy, const CImageTile64& src,
                         const TRect* rect, const TCompositeMaskList* masks = nullptr);
bool CopyTiled1To64(CImageTile64& dst, int dx, int dy, const CImageTile1& src, int srcX, int srcY,
                    int width, int height, const TCompositeMaskList* masks = nullptr);
bool CopyTiled32To64(CImageTile64& dst, int dx, int dy, const CImageTile32& src, int srcX, int srcY,
                     int width, int height, const TCompositeMaskList* masks = nullptr);
bool CopyTiled32To64Rect(CImageTile64& dst, int dx, int dy, const CImageTile32& src,
                         const TRect* rect, const TCompositeMaskList* masks = nullptr);
bool CopyTiled8To64(CImageTile64& dst, int dx, int dy, const CImageTile8& src, int srcX, int srcY,
                    int width, int height, const TCompositeMaskList* masks = nullptr);
bool CopyTiled8To64Rect(CImageTile64& dst, int dx, int dy, const CImageTile8& src,
                        const TRect* rect, const TCompositeMaskList* masks = nullptr);
bool CopyTiled64To8Rect(CImageTile8& dst, int dx, int dy, const CImageTile64& src,
                        const TRect* rect, const TCompositeMaskList* masks = nullptr);

// Fills every polygon of three or more points into the image with the filler's options, all
// polygons as one shape under the filler's rule (even-odd or non-zero), colour 0xAARRGGBB,
// opacity 0..255. Edges wholly above the image or wholly below it are left out; the rows run
// from the top of the points less one to their bottom plus one, clipped to the image. The result
// is the row filler's: true also when no polygon was usable and nothing was drawn. False for a
// null image or a coordinate that is not finite, with nothing drawn.
bool FillPolygonsImage(CPolygonFiller& filler, CImage32* dst,
                       const std::vector<std::vector<TPoint2>>& polygons, uint32_t colour,
                       int opacity);

}  // namespace neet
