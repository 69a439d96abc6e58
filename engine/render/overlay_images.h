// One image drawn over every layer of a document: a 32-bit tiled image with its mip chain and
// its document position. The document keeps up to eight of them in CMangaOverlayImages.
#pragma once

#include <cstdint>

#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace neet {

class CMangaOverlayImage {
public:
    // The chain's base is the image itself.
    CMangaOverlayImage() { levels.AttachBase(&image); }
    CMangaOverlayImage(const CMangaOverlayImage&) = delete;
    CMangaOverlayImage& operator=(const CMangaOverlayImage&) = delete;

    // Image, levels and position of another entry. False when the size or a tile could not be
    // had (the position is still copied).
    bool CopyFrom(const CMangaOverlayImage& other);

    CImageTile<CImage32, 128> image;
    CImageTileMip<CImage32> levels;
    int32_t x = 0;  // document position of the image's origin
    int32_t y = 0;
};

}  // namespace neet
