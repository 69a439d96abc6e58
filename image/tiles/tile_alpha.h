// Whether a 32- or 64-bit tiled image is anywhere less than opaque, its unwritten tiles' fills
// included: what decides if a picture needs its alpha channel.
#pragma once

#include "image/tiles/tile_image.h"

namespace neet {

// True when some pixel, or the fill of some unallocated tile, has alpha below 255 (32-bit) or
// below 0xFFFF (64-bit).
bool HasTransparency(CImageTile<CImage32, 128>& image);
bool HasTransparency(CImageTile<CImage64, 128>& image);

}  // namespace neet
