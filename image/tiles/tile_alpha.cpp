/*
 * Looks for alpha below full tile by tile and stops at the first hit; both overloads share one
 * template and differ only in the alpha mask they pass.
 */
#include "image/tiles/tile_alpha.h"

#include <algorithm>

namespace neet {

namespace {

template <class TImage, class TPixel>
bool AnyAlphaBelowFull(CImageTile<TImage, 128>& image, TPixel mask) {
    for (int row = 0; row < image.rows; ++row) {
        for (int col = 0; col < image.columns; ++col) {
            if (!image.IsTileAllocated(col, row)) {
                // One fill stands for the whole tile, so one test settles it; PeekTile would
                // return null here.
                if ((image.GetTileFill(col, row) & mask) != mask) return true;
                continue;
            }
            const TImage* tile = image.PeekTile(col, row);
            // Edge tiles extend past the image, and those pixels must not count: at width 300,
            // column 2 scans 300 - 256 = 44 per row.
            const int w = std::min(128, image.width - col * 128);
            const int h = std::min(128, image.height - row * 128);
            for (int y = 0; y < h; ++y) {
                const auto* p = tile->RowPtr(y);
                for (int x = 0; x < w; ++x) {
                    if ((p[x] & mask) != mask) return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

bool HasTransparency(CImageTile<CImage32, 128>& image) {
    return AnyAlphaBelowFull(image, uint32_t(0xFF000000u));
}

bool HasTransparency(CImageTile<CImage64, 128>& image) {
    // Alpha is the top 16 bits, so 0xFFFE there already counts as transparent.
    return AnyAlphaBelowFull(image, uint64_t(0xFFFF) << 48);
}

}  // namespace neet
