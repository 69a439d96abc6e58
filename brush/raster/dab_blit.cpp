// The flat-to-tiled dab blits: one tile walk for every pair of source kind and destination depth,
// painted on the calling thread or handed to the tile blit jobs.
#include "brush/raster/dab_blit.h"

#include <algorithm>
#include <vector>

#include "base/system/parallel.h"
#include "brush/raster/dab_jobs.h"
#include "image/plain/blit.h"

namespace neet {
namespace {

constexpr int kTile = 128;
// Below this many requested rows a blit is not worth a thread.
constexpr int kParallelRows = 128;
// Tiles one thread takes, so that small blits do not pay for thread start-up.
constexpr int kTilesPerThread = 16;

// Gets every destination tile the clipped block b touches, row by row, each row left to right,
// and calls paint(tile, tile origin x, y, block clipped to the tile in tile-local destination
// coordinates). False when a tile could not be had (the walk goes on to the others).
template <class Tile, class Source, class Paint>
bool ForEachTouchedTile(CImageTile<Tile, kTile>& dst, const Source& src, const BltRect& b,
                        Paint paint) {
    bool sound = true;
    const int col0 = b.dstX / kTile, col1 = (b.dstX + b.width - 1) / kTile;
    const int row0 = b.dstY / kTile, row1 = (b.dstY + b.height - 1) / kTile;
    for (int row = row0; row <= row1; ++row) {
        for (int col = col0; col <= col1; ++col) {
            Tile* tile = dst.GetTile(col, row);
            if (!tile) {
                sound = false;
                continue;
            }
            const int tileX = col * kTile, tileY = row * kTile;
            BltRect local(b.srcX, b.srcY, b.width, b.height, b.dstX - tileX, b.dstY - tileY);
            if (!ClipBlt(src.width, src.height, kTile, kTile, local)) continue;
            paint(tile, tileX, tileY, local);
        }
    }
    return sound;
}

template <class Tile, class Source>
bool BlitSerial(typename TTileTraits<Tile>::Context& ctx, CImageTile<Tile, kTile>& dst, int dstX,
                int dstY, const Source& src, int srcX, int srcY, int width, int height) {
    BltRect b(srcX, srcY, width, height, dstX, dstY);
    if (!ClipBlt(src.width, src.height, dst.width, dst.height, b)) return false;
    return ForEachTouchedTile(dst, src, b, [&](Tile* tile, int tileX, int tileY, BltRect local) {
        const TRect part(local.dstX, local.dstY, local.width, local.height);
        PaintTileBlitRows(ctx, local, tileX, tileY, &src, tile, part);
    });
}

template <class Tile, class Source>
bool BlitParallel(typename TTileTraits<Tile>::Context& ctx, CImageTile<Tile, kTile>& dst, int dstX,
                  int dstY, const Source& src, int srcX, int srcY, int width, int height) {
    BltRect b(srcX, srcY, width, height, dstX, dstY);
    if (!ClipBlt(src.width, src.height, dst.width, dst.height, b)) return false;
    if (height < kParallelRows)
        return BlitSerial(ctx, dst, dstX, dstY, src, srcX, srcY, width, height);
    std::vector<TTileBlitJob<Source, Tile>> jobs;
    const bool sound =
        ForEachTouchedTile(dst, src, b, [&](Tile* tile, int tileX, int tileY, BltRect local) {
            TTileBlitJob<Source, Tile> job;
            job.ctx = ctx;
            job.rect = local;
            job.tileX = tileX;
            job.tileY = tileY;
            job.source = &src;
            job.tile = tile;
            job.tileRect = TRect(local.dstX, local.dstY, local.width, local.height);
            jobs.push_back(job);
        });
    // A grid holds at most 2048 x 2048 tiles, so the count fits an int.
    const int jobCount = static_cast<int>(jobs.size());
    const int threads = std::min(GetThreadLimit(), std::max(1, jobCount / kTilesPerThread));
    RunTileBlitJobs(jobs, threads);
    return sound;
}

}  // namespace

// Every entry forwards to one of the two blits; the depth and the source pick the instance.
#define NEET_DAB_BLIT(Name, Bits, Source, Blit)                                                 \
    bool Name(TPaintContext##Bits& ctx, CImageTile<CImage##Bits, 128>& dst, int dstX, int dstY, \
              const Source& src, int srcX, int srcY, int width, int height) {                   \
        return Blit(ctx, dst, dstX, dstY, src, srcX, srcY, width, height);                      \
    }
NEET_DAB_BLIT(BltImage32ToTiles16, 16, CImage32, BlitSerial)
NEET_DAB_BLIT(BltImage8ToTiles16, 16, CImage8, BlitSerial)
NEET_DAB_BLIT(BltImage32ToTiles64, 64, CImage32, BlitSerial)
NEET_DAB_BLIT(BltImage8ToTiles64, 64, CImage8, BlitSerial)
NEET_DAB_BLIT(BltImage32ToTiles8, 8, CImage32, BlitSerial)
NEET_DAB_BLIT(BltImage8ToTiles8, 8, CImage8, BlitSerial)
NEET_DAB_BLIT(BltImage32ToTiles1, 1, CImage32, BlitSerial)
NEET_DAB_BLIT(BltImage8ToTiles1, 1, CImage8, BlitSerial)
NEET_DAB_BLIT(BltImage32ToTiles16Parallel, 16, CImage32, BlitParallel)
NEET_DAB_BLIT(BltImage8ToTiles16Parallel, 16, CImage8, BlitParallel)
NEET_DAB_BLIT(BltImage32ToTiles64Parallel, 64, CImage32, BlitParallel)
NEET_DAB_BLIT(BltImage8ToTiles64Parallel, 64, CImage8, BlitParallel)
NEET_DAB_BLIT(BltImage32ToTiles8Parallel, 8, CImage32, BlitParallel)
NEET_DAB_BLIT(BltImage8ToTiles8Parallel, 8, CImage8, BlitParallel)

#undef NEET_DAB_BLIT

}  // namespace neet
