// Per-tile filter jobs: which tiles of a layer image a filter visits, the selection coverage of
// each tile, the mixing rules at partial coverage, and the runner that hands the tiles to the
// thread pool. Every per-pixel filter (tables, colour adjustments, kernels that work tile by
// tile) builds on these, so coverage means the same thing to all of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/system/index_queue.h"
#include "base/system/parallel.h"
#include "base/system/parallel_queue.h"
#include "image/pixel/coverage_mix.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {

constexpr int kFilterTile = 128;

// Whether a per-pixel step also has a row form, Row(pixels, n): the step on each of n pixels as
// the runner's own loop would take it (a colour step's row leaves clear pixels alone), only faster.
template <class Step, class Pixel, class = void>
struct THasRowForm : std::false_type {};
template <class Step, class Pixel>
struct THasRowForm<
    Step, Pixel,
    std::void_t<decltype(std::declval<const Step&>().Row(static_cast<Pixel*>(nullptr), 0))>>
    : std::true_type {};

// --- Mixing at partial coverage m (1..254; callers store the new value at 255 and skip 0) ----
// MixByte and MixWord (image/pixel/coverage_mix.h) mix one channel; whole pixels below.

// Colour pixels mix channel by channel; alpha keeps its old value.
inline uint32_t MixPixel32(uint32_t oldPixel, uint32_t newPixel, uint32_t m) {
    uint32_t out = oldPixel & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= MixByte((oldPixel >> shift) & 0xFF, (newPixel >> shift) & 0xFF, m) << shift;
    return out;
}
inline uint64_t MixPixel64(uint64_t oldPixel, uint64_t newPixel, uint32_t m) {
    uint64_t out = oldPixel & 0xFFFF000000000000ull;
    for (int shift = 0; shift < 48; shift += 16)
        out |= uint64_t(MixWord(uint32_t((oldPixel >> shift) & 0xFFFF),
                                uint32_t((newPixel >> shift) & 0xFFFF), m))
               << shift;
    return out;
}

// --- Coverage of one tile ---------------------------------------------------------------------

// The selection coverage of the 128 x 128 pixels of one layer tile: 0 outside the job's
// rectangle, outside the layer image and outside the mask image (positions left of or above the
// document included), else the mask's value (its tile's fill where no tile is allocated), or 255
// without a mask. Uniform tiles (the common case) carry one value and no array.
struct TTileCoverage {
    int uniform = 255;  // 0..255, or -1 when values holds one byte per pixel
    uint8_t values[kFilterTile * kFilterTile];

    uint32_t At(int x, int y) const {
        return uniform >= 0 ? uint32_t(uniform) : values[y * kFilterTile + x];
    }
};

// Computes the coverage of the tile whose top-left layer pixel is (originX, originY) in an
// image of width x height. Aligned layer offsets read mask tiles whole; unaligned ones look each
// pixel up; both give the same values inside the image. Beyond the image's edge (pixels no one
// sees) a uniform tile keeps its one value, so that it can stay a fill.
void GetTileCoverage(const CImageFilter& job, int width, int height, int originX, int originY,
                     TTileCoverage& coverage);

// Whether the tile at (ox, oy) lies wholly inside the job's rectangle and the image.
bool CoversTile(const CImageFilter& job, int width, int height, int ox, int oy);

// The coverage of one layer pixel by the same rule (0 outside the job's rectangle).
uint32_t GetPixelCoverage(const CImageFilter& job, int width, int height, int x, int y);

// --- Tile collection ----------------------------------------------------------------------------

// One visited tile: its pixels (null for a tile that stays a fill value) and where it lies.
template <class Tile>
struct TFilterTileJob {
    Tile* tile = nullptr;
    int column = 0;
    int row = 0;
    int originX = 0;  // layer pixels
    int originY = 0;
};

// Which unallocated tiles a filter wants: kContent those with a non-zero fill (colour filters:
// empty transparent tiles never become visible), kAll every in-grid one (a negative can turn 0
// into something).
enum class TTileTake { kContent, kAll };

// The in-grid tile positions the job's rectangle touches, rows outer and columns inner.
void GetFilterTileRange(const CImageFilter& job, int columns, int rows, int& col0, int& row0,
                        int& col1, int& row1);

// Visits the tiles of the job's rectangle by the take rule and allocates the taken ones on the
// calling thread (bumping their change counters), in row order. False when a tile cannot be
// allocated: the caller gives up the whole filter. Tiles whose whole coverage is 0 are passed
// over; those of the range that the rectangle does not meet are never looked at, so that jobs
// over neighbouring tiles of one image may collect side by side. uniformFill, when given, is asked
// first for every unallocated taken tile whose coverage is uniform: when it returns true it has
// turned the tile's fill into its filtered value itself (no pixels, no job); a filter whose result
// depends on the position passes null.
template <class Tile, class UniformFill>
bool CollectFilterTiles(CImageTile<Tile, 128>& image, const CImageFilter& job, TTileTake take,
                        UniformFill uniformFill, std::vector<TFilterTileJob<Tile>>& out) {
    out.clear();
    if (!image.tiles || job.rect.IsEmpty()) return true;
    int col0, row0, col1, row1;
    GetFilterTileRange(job, image.columns, image.rows, col0, row0, col1, row1);
    const TRect& r = job.rect;
    for (int row = row0; row < row1; ++row) {
        for (int col = col0; col < col1; ++col) {
            const int ox = col * kFilterTile, oy = row * kFilterTile;
            // The range's margin: no coverage, and the tile may be another job's to make.
            if (int64_t(r.x) >= ox + kFilterTile || int64_t(r.x) + r.w <= ox ||
                int64_t(r.y) >= oy + kFilterTile || int64_t(r.y) + r.h <= oy)
                continue;
            const bool allocated = image.IsTileAllocated(col, row);
            const auto fill = image.GetTileFill(col, row);
            if (!allocated && take == TTileTake::kContent && fill == 0) continue;
            int uniform = 255;
            if (job.mask || !CoversTile(job, image.width, image.height, ox, oy)) {
                TTileCoverage coverage;
                GetTileCoverage(job, image.width, image.height, ox, oy, coverage);
                uniform = coverage.uniform;
            }
            if (uniform == 0) continue;
            if (!allocated && uniform > 0 && uniformFill(image, col, row, uint32_t(uniform)))
                continue;
            Tile* tile = image.GetTile(col, row);
            if (!tile) return false;
            out.push_back(TFilterTileJob<Tile>{tile, col, row, ox, oy});
        }
    }
    return true;
}

// A uniform-fill callback for filters that have none.
struct TNoUniformFill {
    template <class Img>
    bool operator()(Img&, int, int, uint32_t) const {
        return false;
    }
};

// --- Running the tiles on the pool --------------------------------------------------------------

// Runs work(job) for every collected tile on the thread pool (serially when it is switched off
// or there is one tile) and returns when all have run. Each call writes only its own tile. The
// tiles go to a shared queue that every thread takes from until it is empty: no thread waits for
// one that a busy machine has not run yet, which previews (many short runs) would pay each time;
// its workers then linger a few milliseconds for the next pass.
// The progress callback gets the run's progress from the calling thread, between its own tiles,
// while no other tile is under way; false when it asked to stop (some tiles may be done: the
// caller rolls back).
template <class Tile, class Work>
bool RunFilterTiles(std::vector<TFilterTileJob<Tile>>& tiles, const Work& work,
                    TProgressFunc progress) {
    if (tiles.empty()) return true;
    if (!progress) {
        struct TQueued {
            std::vector<TFilterTileJob<Tile>>* tiles;
            const Work* work;
        } queued{&tiles, &work};
        RunIndexQueuePass(
            [](void* context, int64_t i) {
                auto* q = static_cast<TQueued*>(context);
                (*q->work)((*q->tiles)[size_t(i)]);
            },
            &queued, int64_t(tiles.size()), 0);
        return true;
    }
    struct TRecord {
        TFilterTileJob<Tile>* tile;
        const Work* work;
    };
    std::vector<TRecord> records(tiles.size());
    std::vector<void*> items(tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
        records[i] = TRecord{&tiles[i], &work};
        items[i] = &records[i];
    }
    return RunParallelQueue(
        [](TParallelFuncParam* param) {
            auto* record = static_cast<TRecord*>(param->item);
            (*record->work)(*record->tile);
        },
        items, 0, progress, kLingerPass);
}

}  // namespace neet
