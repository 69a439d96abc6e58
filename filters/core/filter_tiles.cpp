// Tile ranges and selection coverage of filter runs.
#include "filters/core/filter_tiles.h"

#include <algorithm>
#include <cstring>

#include "base/numeric/math_util.h"

namespace neet {

namespace {

// The mask's value at a document position: 0 outside the mask image.
inline uint32_t MaskAt(const CImageTile<CImage8, 128>& mask, long long x, long long y) {
    if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) return 0;
    return mask.GetPixel(int(x), int(y));
}

// The part of the tile at (ox, oy) inside the rectangle and the image, in tile pixels, and the
// tile's extent inside the image (what lies beyond the image edge is never seen, so a tile whose
// whole in-image part is covered alike counts as uniform).
void InsideSpan(const CImageFilter& job, int width, int height, int ox, int oy, int& x0, int& y0,
                int& x1, int& y1, int& ex, int& ey) {
    const TRect& r = job.rect;
    ex = std::min(kFilterTile, width - ox);
    ey = std::min(kFilterTile, height - oy);
    x0 = std::max(0, std::max(r.x, 0) - ox);
    y0 = std::max(0, std::max(r.y, 0) - oy);
    x1 = std::min(ex, r.x + r.w - ox);
    y1 = std::min(ey, r.y + r.h - oy);
}

}  // namespace

bool CoversTile(const CImageFilter& job, int width, int height, int ox, int oy) {
    int x0, y0, x1, y1, ex, ey;
    InsideSpan(job, width, height, ox, oy, x0, y0, x1, y1, ex, ey);
    return x0 == 0 && y0 == 0 && x1 == ex && y1 == ey;
}

void GetFilterTileRange(const CImageFilter& job, int columns, int rows, int& col0, int& row0,
                        int& col1, int& row1) {
    int c, r, cc, rc;
    TileRangeOfRect(job.rect, c, r, cc, rc);
    // Negative rectangle corners reach no tile left of or above the image.
    col0 = std::max(0, c);
    row0 = std::max(0, r);
    col1 = std::min(columns, c + cc);
    row1 = std::min(rows, r + rc);
}

uint32_t GetPixelCoverage(const CImageFilter& job, int width, int height, int x, int y) {
    const TRect& r = job.rect;
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    if (x < r.x || y < r.y || x >= r.x + r.w || y >= r.y + r.h) return 0;
    if (!job.mask) return 255;
    return MaskAt(*job.mask, (long long)x + job.offsetX, (long long)y + job.offsetY);
}

void GetTileCoverage(const CImageFilter& job, int width, int height, int originX, int originY,
                     TTileCoverage& coverage) {
    int x0, y0, x1, y1, ex, ey;
    InsideSpan(job, width, height, originX, originY, x0, y0, x1, y1, ex, ey);
    if (x1 <= x0 || y1 <= y0) {
        coverage.uniform = 0;
        return;
    }
    const bool whole = x0 == 0 && y0 == 0 && x1 == ex && y1 == ey;
    const CImageTile<CImage8, 128>* mask = job.mask;
    if (!mask && whole) {
        coverage.uniform = 255;
        return;
    }
    const long long mx = (long long)originX + job.offsetX;
    const long long my = (long long)originY + job.offsetY;
    // A tile-aligned mask tile holding the tile's in-image part, not allocated: one value.
    if (mask && whole && IsTileAligned(job.offsetX, job.offsetY) && mx >= 0 && my >= 0 &&
        mx + ex <= mask->width && my + ey <= mask->height) {
        const int col = int(mx / kFilterTile), row = int(my / kFilterTile);
        if (!mask->IsTileAllocated(col, row)) {
            coverage.uniform = mask->GetTileFill(col, row);
            return;
        }
        const CImage8* tile = mask->tiles[col + row * mask->columns];
        coverage.uniform = -1;
        std::memset(coverage.values, 0, sizeof(coverage.values));
        for (int y = 0; y < ey; ++y)
            std::memcpy(coverage.values + y * kFilterTile, tile->RowPtr(y), size_t(ex));
        return;
    }
    coverage.uniform = -1;
    std::memset(coverage.values, 0, sizeof(coverage.values));
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = coverage.values + y * kFilterTile;
        if (!mask) {
            std::memset(row + x0, 255, size_t(x1 - x0));
            continue;
        }
        for (int x = x0; x < x1; ++x) row[x] = uint8_t(MaskAt(*mask, mx + x, my + y));
    }
}

}  // namespace neet
