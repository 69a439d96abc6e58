// Pixel rules between layer depths: the black-or-white thresholds of colour pixels, and the walk
// that fills a tiled image of one depth from a tiled image of another, pixel by pixel, through a
// rule of the caller.
#pragma once

#include <cstdint>

#include "base/numeric/pixel_value.h"
#include "base/system/progress.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Opaque black when the luma is below 128, else opaque white.
constexpr uint32_t ThresholdToMono32(uint32_t colour) {
    return GetLuminance32(colour) < 128 ? 0xFF000000u : 0xFFFFFFFFu;
}

// Opaque white when the 16-bit luma is above 0x7FFF, else opaque black; the 64-bit layer
// conversion to one bit draws its ink on the same side of the line.
constexpr uint64_t ThresholdToMono64(uint64_t colour) {
    return GetLuminance64(colour) > 0x7FFF ? ~uint64_t(0) : 0xFFFF000000000000ull;
}

// Fills dst, which must have src's size and be cleared, with rule(x, y, p) for every pixel p of
// src that is not 0, row by row from the top, reporting progress (row, height) after every row
// (the cancel answer is not heeded). Tiles of src without pixels and with fill 0 are passed
// over: a rule must give 0 for a zero pixel, and results of 0 are not written. False when the
// sizes differ or a tile of dst could not be had (the other pixels are written).
template <class D, class S, class Rule>
bool ConvertTiledDepth(CImageTile<D, 128>& dst, const CImageTile<S, 128>& src, Rule rule,
                       TProgressFunc progress) {
    using DstPixel = typename CImageTile<D, 128>::Pixel;
    if (dst.width != src.width || dst.height != src.height) return false;
    const uint64_t failedBefore = dst.CountFailedAllocations();
    for (int y = 0; y < src.height; ++y) {
        const int tileRow = y / 128;
        for (int col = 0; col < src.columns; ++col) {
            if (!src.IsTileAllocated(col, tileRow) && src.GetTileFill(col, tileRow) == 0) continue;
            const int x0 = col * 128;
            const int x1 = x0 + 128 < src.width ? x0 + 128 : src.width;
            for (int x = x0; x < x1; ++x) {
                const auto p = src.GetPixel(x, y);
                if (p == 0) continue;
                const DstPixel v = rule(x, y, p);
                if (v != 0) dst.SetPixel(x, y, v);
            }
        }
        ReportProgress(progress, y, src.height);
    }
    return dst.CountFailedAllocations() == failedBefore;
}

}  // namespace neet
