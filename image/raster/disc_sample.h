// Averages and presence tests over the integer disc of a tiled image: the colour under a round
// area for the brush engine and brush scripts, and "is anything there" tests for masks.
#pragma once

#include <cstdint>

#include "image/tiles/tile_image.h"

namespace neet {

// The rows of the disc of radius r about (cx, cy) are those of MakeDiscSpans; only pixels inside
// the image count, an unallocated tile counting its fill value. r <= 0 gives 0 (or false).

// Integer mean of the pixels; 0 when none lies inside.
uint8_t SampleDisc(const CImageTile8& image, int cx, int cy, int r);
uint16_t SampleDisc(const CImageTile16& image, int cx, int cy, int r);
// Alpha-weighted mean colour: alpha = alpha sum / pixel count (clear pixels lower it), each
// channel = sum of alpha x channel / alpha sum. 0 when nothing or only clear pixels lie inside.
uint32_t SampleDisc(const CImageTile32& image, int cx, int cy, int r);
uint64_t SampleDisc(const CImageTile64& image, int cx, int cy, int r);

// True at the first non-zero pixel inside the disc.
bool AnyInDisc(const CImageTile16& image, int cx, int cy, int r);
bool AnyInDisc(const CImageTile64& image, int cx, int cy, int r);

}  // namespace neet
