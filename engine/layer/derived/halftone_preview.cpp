// The halftone preview: per-tile rendering of the coverage through the layer's screen, and the
// layer operations that keep the preview and its levels in step with the 8-bit pixels.
#include "engine/layer/derived/halftone_preview.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/system/parallel.h"
#include "engine/layer/geometry/tile_job_runners.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_images_internal.h"
#include "image/plain/image.h"
#include "image/raster/halftone.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

constexpr int kTile = 128;

// The screen repeats its cells and, for the in-between levels, an 8 x 8 dither order over the
// cells; the dots' checkerboard walks that order diagonally, which comes round after 16 cells.
// 16 cells is therefore a whole repeat of every type; a screen without patterns is a plain
// threshold and repeats every pixel.
int32_t Phase(int32_t offset, int cell, bool built) {
    // An unbuilt screen or a cell size below 1 returns here, which also keeps the modulus below
    // from being zero.
    if (!built || cell < 1) return 0;
    const int64_t period = int64_t(cell) * 16;
    // The C++ remainder takes the sign of the offset, so a negative one is lifted by a period:
    // with cells of 10 the period is 160, and offset -5 gives -5, then 155.
    const int64_t r = int64_t(offset) % period;
    return int32_t(r < 0 ? r + period : r);
}

}  // namespace

int32_t HalftonePhaseX(const CHalftoneScreen& screen, int32_t offsetX) {
    return Phase(offsetX, screen.CellWidth(), screen.IsBuilt());
}

int32_t HalftonePhaseY(const CHalftoneScreen& screen, int32_t offsetY) {
    return Phase(offsetY, screen.CellHeight(), screen.IsBuilt());
}

void RenderHalftoneTile(const CHalftoneScreen& screen, CImageTile<CImage1, 128>& destination,
                        const CImage8* source, uint8_t fill, int column, int row, int offsetX,
                        int offsetY) {
    // The grid test has to come before the index is formed, since a column past the end would
    // otherwise land in another row or outside the array.
    if (!destination.InGrid(column, row)) return;
    CImage1* tile = destination.tiles[column + row * destination.columns];
    if (!tile) return;
    destination.TouchTileAt(column, row);
    constexpr int kRowBytes = kTile / 8;
    // Both values are below 2^31 - 2^19: a grid has at most 2048 columns of 128 pixels and the
    // phase is below 16 cells of at most CHalftoneScreen::kMaxCell.
    const int x0 = column * kTile + HalftonePhaseX(screen, offsetX);
    const int y0 = row * kTile + HalftonePhaseY(screen, offsetY);
    // Full coverage sets every bit whatever the screen holds, so the 16384 single tests are
    // skipped.
    if (!source && fill == 255) {
        for (int r = 0; r < kTile; ++r) std::memset(tile->BytePtrUnchecked(0, r), 0xFF, kRowBytes);
        return;
    }
    // One row of the fill value stands in for every row of a missing tile, so the loop below reads
    // both cases alike.
    uint8_t fillRow[kTile];
    std::memset(fillRow, fill, sizeof fillRow);
    for (int r = 0; r < kTile; ++r) {
        const uint8_t* values = source ? source->PixelPtrUnchecked(0, r) : fillRow;
        uint8_t* bits = tile->BytePtrUnchecked(0, r);
        for (int b = 0; b < kRowBytes; ++b) {
            uint8_t byte = 0;
            for (int k = 0; k < 8; ++k) {
                const int c = b * 8 + k;
                // The lowest bit is the leftmost pixel: column 19 is bit 3 of byte 2. Each byte is
                // built whole and then stored, so the tile's earlier bits need no clearing.
                byte = uint8_t(byte | (screen.Test(x0 + c, y0 + r, values[c]) << k));
            }
            bits[b] = byte;
        }
    }
}

void HalftoneJob(TParallelFuncParam* param) {
    const auto* item = static_cast<const THalftoneJobItem*>(TParallelFuncParam::GetItem(param));
    if (!item || !item->screen || !item->destination) return;
    RenderHalftoneTile(*item->screen, *item->destination, item->source, item->fill, item->column,
                       item->row, item->offsetX, item->offsetY);
}

bool RenderHalftoneTiles(const CHalftoneScreen& screen, CImageTile<CImage1, 128>& halftone,
                         const CImageTile<CImage8, 128>& coverage, int x, int y, int w, int h,
                         int offsetX, int offsetY) {
    if (w <= 0 || h <= 0) return true;
    // Clipping runs in 64 bits because x + w can exceed the int range.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + w, halftone.width);
    const int64_t y1 = std::min<int64_t>(int64_t(y) + h, halftone.height);
    if (x0 >= x1 || y0 >= y1 || !halftone.tiles) return true;
    // The right and bottom edges are exclusive, hence the -1: x = 100 with w = 28 ends at 128 and
    // stays in column 0, while w = 60 ends at 160 and reaches column 1.
    const int c0 = int(x0 / kTile), c1 = int((x1 - 1) / kTile);
    const int r0 = int(y0 / kTile), r1 = int((y1 - 1) / kTile);
    std::vector<THalftoneJobItem> jobs;
    bool ok = true;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const CImage8* source = nullptr;
            uint8_t fill = coverage.defaultFill;
            if (coverage.InGrid(c, r)) {
                source = coverage.tiles[c + r * coverage.columns];
                fill = coverage.fills[c + r * coverage.columns];
            }
            // The fill counts only where there is no tile; a tile with pixels is drawn whatever
            // its fill says.
            if (!source && fill == 0) {
                halftone.ClearTile(c, r);
                continue;
            }
            // Destination tiles are obtained here, before the jobs run, because RenderHalftoneTile
            // skips a missing tile without reporting it.
            if (!halftone.GetTile(c, r)) {
                ok = false;
                continue;
            }
            THalftoneJobItem job;
            job.screen = &screen;
            job.destination = &halftone;
            job.source = source;
            job.fill = fill;
            job.column = c;
            job.row = r;
            job.offsetX = offsetX;
            job.offsetY = offsetY;
            jobs.push_back(job);
        }
    }
    // The jobs point into this local vector and at the caller's screen and images, so the run must
    // end before this returns. Each job has a tile of its own.
    RunHalftoneJobs(jobs);
    return ok;
}

bool CMangaLayer::DrawHalftone(int x, int y, int w, int h) {
    if (prop.kind != kLayer8bpp || prop.halftoneType == kHalftoneNone) return true;
    TLayerImages& im = *images;
    const bool ok =
        RenderHalftoneTiles(im.halftone, im.image1, im.image8, x, y, w, h, prop.ofsx, prop.ofsy);
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + std::max(w, 0), im.image1.width);
    const int64_t y1 = std::min<int64_t>(int64_t(y) + std::max(h, 0), im.image1.height);
    // The levels are computed from the preview's bits, so they follow the drawing, even when a
    // tile failed, as others may have changed. A chain based on another image is left alone.
    if (x0 < x1 && y0 < y1 && im.mip1.base == &im.image1)
        im.mip1.RebuildRect(TRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0)));
    return ok;
}

bool CMangaLayer::RebuildHalftone() {
    // In a 1-bit layer image1 holds the layer's own pixels, which the clearing below would
    // destroy.
    if (prop.kind != kLayer8bpp) return true;
    TLayerImages& im = *images;
    // The redraw covers only the bounds of the 8-bit tiles, so dots left outside them must go
    // first. With the halftone type set to none, DrawHalftone draws nothing.
    im.image1.ClearToDefault();
    im.mip1.ClearLevels();
    return DrawHalftoneRect(im.image8.GetTileBounds());
}

}  // namespace neet
