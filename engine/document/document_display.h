// How a window wants the layers of the document it shows drawn: a copy of the application's
// settings that the layer refresh reads, since undo steps, loading and thumbnails reach the
// layers with only the document in hand.
#pragma once

#include <cstdint>

namespace neet {

constexpr int32_t kDefaultThumbnailSize = 36;

struct TDocumentDisplay {
    bool penByTile = true;  // pen layers render tile by tile, not stroke by stroke
    int32_t thumbnailSize = kDefaultThumbnailSize;  // before the interface scale
    bool thumbnailsOfTiles = false;                 // thumbnails of the tiled part only
};

}  // namespace neet
