// Row bands of the view's large images on the thread pool: the screen composition and the
// overlay clear of a big rectangle share the work out by rows, a large frame's tiles by tile.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/parallel.h"

namespace neet {

class CImage32;

// The bands a rectangle of the view's images is split into on the pool; 1 keeps it on the
// calling thread (small rectangles, or the pool switched off).
int ViewBandsFor(const TRect& r);

// Many small rectangles whose stale tile parts cover fewer level pixels than this together draw
// their tiles on the calling thread: a held stroke frame of about 100,000 pixels drew them in a
// fifth less time there than in a round of the pool, whose wake-ups cost more than the drawing
// they shared out, and the tiles are then still in this thread's cache for their copies.
constexpr int64_t kParallelTilePixels = 512 * 512;

// How many groups the tiles of such rectangles are drawn in, one a worker: one (on the calling
// thread) below kParallelTilePixels level pixels, else one a thread; never more than the tiles.
size_t TileGroupsFor(double levelPixels, size_t tiles, int threads);

// Sets the part of rect inside the image to one colour, in row bands on the pool when it is
// large.
void FillInRowBands(CImage32& image, const TRect& rect, uint32_t colour);

// The most rectangles DisjointPieces splits apart, and the most pieces it gives for them: each
// of the at most 2 x 8 - 1 slabs between their top and bottom edges holds at most 8 runs.
constexpr size_t kDisjointSources = 8;
constexpr size_t kDisjointPieces = (2 * kDisjointSources - 1) * kDisjointSources;

// The union of the rectangles, clipped to clip, as pieces that do not overlap, written to out
// (room for kDisjointPieces); returns their count. More than kDisjointSources rectangles
// meeting the clip give their bounds within it as the one piece. A blend over the pieces then meets
// each pixel once.
size_t DisjointPieces(const TRect* rects, size_t count, const TRect& clip, TRect* out);

// Calls band(part) for n horizontal bands of rect on the thread pool.
template <class Band>
void ForRowBands(const TRect& rect, int n, const Band& band) {
    struct TJob {
        const Band* band;
        TRect part;
    };
    const int b = ClampThreadCount(n);
    const int c = (rect.h + b - 1) / b;
    if (c <= 0 || rect.w <= 0) return;
    std::vector<TJob> jobs;
    jobs.reserve(size_t(b));
    for (int top = rect.y; top < rect.y + rect.h; top += c)
        jobs.push_back({&band, TRect(rect.x, top, rect.w, std::min(c, rect.y + rect.h - top))});
    std::vector<TJob*> items;
    for (TJob& job : jobs) items.push_back(&job);
    TParallelFunc run([](TParallelFuncParam* param) {
        auto* job = static_cast<TJob*>(GetParallelParam(param, nullptr, nullptr, nullptr));
        if (job) (*job->band)(job->part);
    });
    run.Run(items);
}

}  // namespace neet
