// Mosaic: the image cut into blocks anchored at its origin, each block the selection covers
// filled with its mean colour (colours weighted by alpha, alpha averaged over the whole block).
#pragma once

#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Blocks larger than this each way are taken as this large: already far wider than any layer.
constexpr int kMaxMosaicBlock = 1 << 16;

// Mosaic of image over job.rect: every block (bx by by, anchored at the image origin) that meets
// the rectangle takes its mean. Without a mask the whole block is written; with wholeBlock a
// block whose mean coverage (sum over the block / (bx by), truncated) is not 0 is written whole;
// otherwise each pixel is mixed by its own coverage, and coverage 0 leaves a pixel as it was.
// Positions outside the image but left of or above it count as transparent in the mean. Runs on
// the thread pool, with the same result as serially. False, image unchanged, for a block size
// below 1 or when memory ran out.
bool Mosaic8(const CImageFilter& job, CImageTile8& image, int bx, int by, bool wholeBlock);
bool Mosaic16(const CImageFilter& job, CImageTile16& image, int bx, int by, bool wholeBlock);
bool Mosaic32(const CImageFilter& job, CImageTile32& image, int bx, int by, bool wholeBlock);
bool Mosaic64(const CImageFilter& job, CImageTile64& image, int bx, int by, bool wholeBlock);

}  // namespace neet
