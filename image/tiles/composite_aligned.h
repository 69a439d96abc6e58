// Tile-aligned compositing of work images: a tiled source whose tile grid lies on the
// destination's (the offsets are whole tiles) is blended tile against tile through a paint
// context, serially or as one job per destination tile on the thread pool; and a stroke's
// composite (the destination restored from its backup, then blended) in one pass whose rows run
// on the pool.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/parallel.h"
#include "base/system/progress.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/tiles/tile_image.h"

namespace neet {

// (context, destination, dx, dy, source, rect): source pixel (x, y) lands on destination pixel
// (x + dx, y + dy); rect is in source coordinates, and source tiles beyond the source's grid
// read as its default fill. The context's operation, opacity, colour and texture decide the
// pixels; the span positions it receives are in source coordinates.
//
// False, with nothing changed, unless dx and dy are multiples of 128, or when nothing of rect is
// left on the destination's grid; false also when a destination tile could not be allocated
// (every other tile is still done). True otherwise, also when every tile was skipped: a fully
// covered tile whose source is uniform zero is skipped when the operation leaves pixels alone
// under zero coverage. The context's rectangle and row-buffer slot are not used.
//
// BlendTilesAligned is the serial form; it leaves the context's span position at the last row.
// BlendTilesAlignedMT runs the serial form below 16 tile cells, else allocates and counts on the
// calling thread and runs one job per destination tile, each on its own copy of the context (the
// caller's is left alone); a fully covered unallocated destination tile under a uniform source
// only changes its fill value, unless the context paints by position (texture or soft edge).

// 16-bit coverage sources.
bool BlendTilesAligned(TPaintContext1& ctx, CImageTile<CImage1, 128>& dst, int dx, int dy,
                       const CImageTile<CImage16, 128>& src, const TRect& rect);
bool BlendTilesAligned(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dx, int dy,
                       const CImageTile<CImage16, 128>& src, const TRect& rect);
bool BlendTilesAligned(TPaintContext16& ctx, CImageTile<CImage16, 128>& dst, int dx, int dy,
                       const CImageTile<CImage16, 128>& src, const TRect& rect);
bool BlendTilesAligned(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx, int dy,
                       const CImageTile<CImage16, 128>& src, const TRect& rect);
bool BlendTilesAligned(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx, int dy,
                       const CImageTile<CImage16, 128>& src, const TRect& rect);
// 8-bit coverage sources.
bool BlendTilesAligned(TPaintContext1& ctx, CImageTile<CImage1, 128>& dst, int dx, int dy,
                       const CImageTile<CImage8, 128>& src, const TRect& rect);
bool BlendTilesAligned(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dx, int dy,
                       const CImageTile<CImage8, 128>& src, const TRect& rect);
bool BlendTilesAligned(TPaintContext16& ctx, CImageTile<CImage16, 128>& dst, int dx, int dy,
                       const CImageTile<CImage8, 128>& src, const TRect& rect);
bool BlendTilesAligned(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx, int dy,
                       const CImageTile<CImage8, 128>& src, const TRect& rect);
bool BlendTilesAligned(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx, int dy,
                       const CImageTile<CImage8, 128>& src, const TRect& rect);
// Colour sources.
bool BlendTilesAligned(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx, int dy,
                       const CImageTile<CImage32, 128>& src, const TRect& rect);
bool BlendTilesAligned(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dx, int dy,
                       const CImageTile<CImage64, 128>& src, const TRect& rect);
bool BlendTilesAligned(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx, int dy,
                       const CImageTile<CImage64, 128>& src, const TRect& rect);
bool BlendTilesAligned(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx, int dy,
                       const CImageTile<CImage64, 128>& src, const TRect& rect);

bool BlendTilesAlignedMT(TPaintContext1& ctx, CImageTile<CImage1, 128>& dst, int dx, int dy,
                         const CImageTile<CImage16, 128>& src, const TRect& rect);
bool BlendTilesAlignedMT(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dx, int dy,
                         const CImageTile<CImage16, 128>& src, const TRect& rect);
bool BlendTilesAlignedMT(TPaintContext16& ctx, CImageTile<CImage16, 128>& dst, int dx, int dy,
                         const CImageTile<CImage16, 128>& src, const TRect& rect);
bool BlendTilesAlignedMT(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx, int dy,
                         const CImageTile<CImage16, 128>& src, const TRect& rect);
bool BlendTilesAlignedMT(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx, int dy,
                         const CImageTile<CImage16, 128>& src, const TRect& rect);
bool BlendTilesAlignedMT(TPaintContext1& ctx, CImageTile<CImage1, 128>& dst, int dx, int dy,
                         const CImageTile<CImage8, 128>& src, const TRect& rect);
bool BlendTilesAlignedMT(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dx, int dy,
                         const CImageTile<CImage8, 128>& src, const TRect& rect);
bool BlendTilesAlignedMT(TPaintContext16& ctx, CImageTile<CImage16, 128>& dst, int dx, int dy,
                         const CImageTile<CImage8, 128>& src, const TRect& rect);
bool BlendTilesAlignedMT(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx, int dy,
                         const CImageTile<CImage8, 128>& src, const TRect& rect);
bool BlendTilesAlignedMT(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx, int dy,
                         const CImageTile<CImage8, 128>& src, const TRect& rect);
bool BlendTilesAlignedMT(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx, int dy,
                         const CImageTile<CImage32, 128>& src, const TRect& rect);
bool BlendTilesAlignedMT(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dx, int dy,
                         const CImageTile<CImage64, 128>& src, const TRect& rect);
bool BlendTilesAlignedMT(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx, int dy,
                         const CImageTile<CImage64, 128>& src, const TRect& rect);
bool BlendTilesAlignedMT(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx, int dy,
                         const CImageTile<CImage64, 128>& src, const TRect& rect);

// A stroke's composite in one pass: dst restored from backup over rect (destination coordinates,
// inside dst), each cell of rect as CopyTile copies it when rect covers its square clipped to the
// image and as BltCopy copies it otherwise, each cell then touched once; then src blended onto it
// as BlendTilesAlignedMT(ctx, dst, dx, dy, src, rect moved by -dx, -dy) blends. Pixels, tiles,
// fills, change counters and failed allocations come out as those steps leave them, the tiles
// made in the same order: every tile is settled on the calling thread, and only the rows of each
// cell (the copy, then the blend) run as jobs, in bands of rows, on up to `threads` threads (0:
// as many as the pixels pay for, one when they are few). False, with nothing changed, when these
// steps are not what it stands for: a backup that is dst or of another size, offsets off the tile
// grid, an empty rect or one not inside dst; the caller then runs the steps itself.
//
// With a hook, work still owed to the source's rows (a stroke segment's dabs not yet painted into
// the work image) runs in the same jobs: claim is called on the calling thread, before any job
// runs, for every source tile a job will blend from; each such job then calls rows with the tile
// and its band of rows before it reads them, the first band of a tile from row 0 and the last
// to row 128, so the bands of one tile cover its rows once. Source tiles never claimed are not
// read by any job. pixels counts the hook's work in the thread count.
struct TSourceRowsHook {
    void* context = nullptr;
    void (*claim)(void* context, const void* sourceTile) = nullptr;
    void (*rows)(void* context, const void* sourceTile, int y0, int y1) = nullptr;
    int64_t pixels = 0;
};
bool RestoreBlendTilesMT(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst,
                         const CImageTile<CImage8, 128>& backup, int dx, int dy,
                         const CImageTile<CImage8, 128>& src, const TRect& rect, int threads = 0,
                         const TSourceRowsHook* hook = nullptr);
bool RestoreBlendTilesMT(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst,
                         const CImageTile<CImage8, 128>& backup, int dx, int dy,
                         const CImageTile<CImage16, 128>& src, const TRect& rect, int threads = 0,
                         const TSourceRowsHook* hook = nullptr);
bool RestoreBlendTilesMT(TPaintContext16& ctx, CImageTile<CImage16, 128>& dst,
                         const CImageTile<CImage16, 128>& backup, int dx, int dy,
                         const CImageTile<CImage8, 128>& src, const TRect& rect, int threads = 0,
                         const TSourceRowsHook* hook = nullptr);
bool RestoreBlendTilesMT(TPaintContext16& ctx, CImageTile<CImage16, 128>& dst,
                         const CImageTile<CImage16, 128>& backup, int dx, int dy,
                         const CImageTile<CImage16, 128>& src, const TRect& rect, int threads = 0,
                         const TSourceRowsHook* hook = nullptr);
bool RestoreBlendTilesMT(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst,
                         const CImageTile<CImage32, 128>& backup, int dx, int dy,
                         const CImageTile<CImage8, 128>& src, const TRect& rect, int threads = 0,
                         const TSourceRowsHook* hook = nullptr);
bool RestoreBlendTilesMT(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst,
                         const CImageTile<CImage32, 128>& backup, int dx, int dy,
                         const CImageTile<CImage16, 128>& src, const TRect& rect, int threads = 0,
                         const TSourceRowsHook* hook = nullptr);
bool RestoreBlendTilesMT(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst,
                         const CImageTile<CImage64, 128>& backup, int dx, int dy,
                         const CImageTile<CImage8, 128>& src, const TRect& rect, int threads = 0,
                         const TSourceRowsHook* hook = nullptr);
bool RestoreBlendTilesMT(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst,
                         const CImageTile<CImage64, 128>& backup, int dx, int dy,
                         const CImageTile<CImage16, 128>& src, const TRect& rect, int threads = 0,
                         const TSourceRowsHook* hook = nullptr);
// Threads RestoreBlendTilesMT asks for by itself for this many pixels of copy and blend: one per
// kRestoreBlendPixelsPerThread, at least one, at most the thread limit.
constexpr int64_t kRestoreBlendPixelsPerThread = 8192;
int RestoreBlendThreads(int64_t pixels);

// Earlier names of the 8-bit coverage pairs.
bool CompositeTiles(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dx, int dy,
                    const CImageTile<CImage8, 128>& src, const TRect& rect);
bool CompositeTilesFrom8(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx, int dy,
                         const CImageTile<CImage8, 128>& src, const TRect& rect);
bool CompositeTilesFrom8(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx, int dy,
                         const CImageTile<CImage8, 128>& src, const TRect& rect);
bool CompositeTilesParallel(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int dx, int dy,
                            const CImageTile<CImage8, 128>& src, const TRect& rect);
bool CompositeTilesFrom8Parallel(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int dx,
                                 int dy, const CImageTile<CImage8, 128>& src, const TRect& rect);
bool CompositeTilesFrom8Parallel(TPaintContext64& ctx, CImageTile<CImage64, 128>& dst, int dx,
                                 int dy, const CImageTile<CImage8, 128>& src, const TRect& rect);

// --- Jobs ----------------------------------------------------------------------------------------

// One destination tile of a tile-aligned composite; T and S are the destination's and the
// source's tile image classes.
template <class T, class S>
struct TTileBlendJob {
    using Context = typename TTileTraits<T>::Context;
    using SourcePixel = typename TTileTraits<S>::Pixel;

    const Context* context = nullptr;  // read only; Run works on a copy
    const S* source = nullptr;         // null: the source tile is its fill value
    SourcePixel fill = 0;
    T* destination = nullptr;  // allocated before the job exists
    TRect tile;                // the source tile's square in source coordinates
    TRect part;                // the part to composite, in tile coordinates

    // Does nothing without a context or destination, or for a part not inside the tile.
    void Run() const;
};

template <class T>
using TTileCompositeJob = TTileBlendJob<T, CImage8>;

// Threads asked for `jobs` jobs: one per full 32 jobs, at least one, at most the thread limit.
int TileBlendThreads(size_t jobs);

// The shared work list of a job runner: each runner takes the next index until none is left.
template <class Job>
struct TTileJobQueue {
    const Job* jobs = nullptr;
    int64_t count = 0;
    std::atomic<int64_t> next{0};
};

template <class Job>
void TileJobQueueEntry(TParallelFuncParam* param) {
    auto* queue = static_cast<TTileJobQueue<Job>*>(TParallelFuncParam::GetItem(param));
    for (int64_t i = queue->next.fetch_add(1, std::memory_order_relaxed); i < queue->count;
         i = queue->next.fetch_add(1, std::memory_order_relaxed))
        queue->jobs[i].Run();
}

// Runs every job (anything with Run() const) once and returns when all are done: runners
// (GetThreadCount(threads), at most one per job) each take the next job until none is left, so
// a thread that starts late or is held up elsewhere leaves its share to the others instead of
// keeping them waiting.
template <class Job>
void RunTileJobQueue(const std::vector<Job>& jobs, int threads) {
    const size_t runners = std::min(static_cast<size_t>(GetThreadCount(threads)), jobs.size());
    if (runners == 0) return;
    TTileJobQueue<Job> queue;
    queue.jobs = jobs.data();
    queue.count = static_cast<int64_t>(jobs.size());
    std::vector<void*> items(runners, &queue);
    TParallelFunc func(TileJobQueueEntry<Job>);
    func.threads = threads;
    func.Run(items);
}

// Every job through the queue with the threads asked for.
template <class T, class S>
void RunTileBlendJobs(const std::vector<TTileBlendJob<T, S>>& jobs, int requested);
// Every job as an item of its own, automatic thread count; the parallel-for's final state.
template <class T, class S>
int RunTileBlendJobsEach(const std::vector<TTileBlendJob<T, S>>& jobs, TProgressFunc progress);
template <class T, class S>
void TileBlendJobFunc(TParallelFuncParam* param);

extern template struct TTileBlendJob<CImage1, CImage16>;
extern template struct TTileBlendJob<CImage8, CImage16>;
extern template struct TTileBlendJob<CImage16, CImage16>;
extern template struct TTileBlendJob<CImage32, CImage16>;
extern template struct TTileBlendJob<CImage64, CImage16>;
extern template struct TTileBlendJob<CImage1, CImage8>;
extern template struct TTileBlendJob<CImage8, CImage8>;
extern template struct TTileBlendJob<CImage16, CImage8>;
extern template struct TTileBlendJob<CImage32, CImage8>;
extern template struct TTileBlendJob<CImage64, CImage8>;
extern template struct TTileBlendJob<CImage32, CImage32>;
extern template struct TTileBlendJob<CImage8, CImage64>;
extern template struct TTileBlendJob<CImage32, CImage64>;
extern template struct TTileBlendJob<CImage64, CImage64>;

}  // namespace neet
