// Tile-aligned compositing of image layers onto layers of their depth: the compositors' tile walk
// on a rectangle with whole-tile offsets, serially or as independent per-cell jobs.
#include <climits>
#include <cstdint>
#include <vector>

#include "base/numeric/math_util.h"
#include "image/plain/blit.h"
#include "image/tiles/composite.h"
#include "image/tiles/tile_walk_internal.h"

namespace neet {

namespace {

// --- Image layers onto image layers of the same depth --------------------------------------------
// The tile walk of the compositors, on a rectangle given in source coordinates with whole-tile
// offsets; the threaded form runs each destination cell as a job.

// The clipped rectangle of a tile-aligned composite; false when it is refused or nothing is left.
template <class T>
bool ImageTilesRect(const CImageTile<T, 128>& dst, int dx, int dy, const CImageTile<T, 128>& src,
                    const TRect& rect, BltRect& b) {
    if (!IsTileAligned(dx, dy) || &dst == &src) return false;
    const TRect r = TRect::Intersect(rect, TRect(0, 0, src.width, src.height));
    if (r.w <= 0 || r.h <= 0) return false;
    const int64_t tx = int64_t(r.x) + dx, ty = int64_t(r.y) + dy;
    if (tx < INT_MIN || tx > INT_MAX || ty < INT_MIN || ty > INT_MAX) return false;
    b = BltRect(r.x, r.y, r.w, r.h, int(tx), int(ty));
    return ClipBlt(src.width, src.height, dst.width, dst.height, b);
}

// One destination cell of the walk, run on its own copy of the context.
template <class T>
struct TImageCellJob {
    using Context = typename TTileTraits<T>::Context;

    const Context* context = nullptr;
    CImageTile<T, 128>* dst = nullptr;
    const CImageTile<T, 128>* src = nullptr;
    BltRect b;
    int col = 0, row = 0, x0 = 0, w = 0, y0 = 0, y1 = 0;

    void Run() const {
        Context local = *context;
        masked_rows::CTileWalk<T, T, Context> walk(local, *dst, *src, b, nullptr);
        walk.RunCell(col, row, x0, w, y0, y1);
    }
};

template <class T>
bool CompositeImageTilesT(typename TTileTraits<T>::Context& ctx, CImageTile<T, 128>& dst, int dx,
                          int dy, const CImageTile<T, 128>& src, const TRect& rect) {
    BltRect b;
    if (!ImageTilesRect(dst, dx, dy, src, rect, b)) return false;
    return masked_rows::WalkTiles(ctx, dst, src, b, nullptr);
}

template <class T>
bool CompositeImageTilesParallelT(typename TTileTraits<T>::Context& ctx, CImageTile<T, 128>& dst,
                                  int dx, int dy, const CImageTile<T, 128>& src,
                                  const TRect& rect) {
    BltRect b;
    if (!ImageTilesRect(dst, dx, dy, src, rect, b)) return false;
    const uint64_t failed = dst.CountFailedAllocations();
    // The walk on the calling thread only lists the cells and grows the dirty rectangle; each
    // job owns its destination cell: the tile it may make and its counter (atomic).
    std::vector<TImageCellJob<T>> jobs;
    TImageCellJob<T> job;
    job.context = &ctx;
    job.dst = &dst;
    job.src = &src;
    job.b = b;
    masked_rows::CTileWalk<T, T, typename TTileTraits<T>::Context> walk(ctx, dst, src, b, nullptr);
    walk.ForEachCell([&](int col, int row, int x0, int w, int y0, int y1) {
        job.col = col;
        job.row = row;
        job.x0 = x0;
        job.w = w;
        job.y0 = y0;
        job.y1 = y1;
        jobs.push_back(job);
    });
    RunTileJobQueue(jobs, TileBlendThreads(jobs.size()));
    return dst.CountFailedAllocations() == failed;
}
}  // namespace

// --- Entry points --------------------------------------------------------------------------------

bool CompositeImageTiles(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx, int dy,
                         const CImageTile<CImage32, 128>& src, const TRect& rect) {
    return CompositeImageTilesT(ctx, dst, dx, dy, src, rect);
}
bool CompositeImageTiles(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx, int dy,
                         const CImageTile<CImage64, 128>& src, const TRect& rect) {
    return CompositeImageTilesT(ctx, dst, dx, dy, src, rect);
}
bool CompositeImageTilesParallel(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx,
                                 int dy, const CImageTile<CImage32, 128>& src, const TRect& rect) {
    return CompositeImageTilesParallelT(ctx, dst, dx, dy, src, rect);
}
bool CompositeImageTilesParallel(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx,
                                 int dy, const CImageTile<CImage64, 128>& src, const TRect& rect) {
    return CompositeImageTilesParallelT(ctx, dst, dx, dy, src, rect);
}

}  // namespace neet
