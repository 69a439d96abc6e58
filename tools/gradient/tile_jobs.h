// The per-tile split of the gradient renderers: one job per 128-pixel tile of an area, tiles
// allocated and counted on the calling thread, the jobs run on the thread pool and joined.
#pragma once

#include <vector>

#include "base/geometry/rect.h"
#include "base/system/parallel.h"
#include "base/system/parallel_queue.h"
#include "base/system/progress.h"
#include "image/tiles/tile_image.h"

namespace neet {

// make(tile, part) gives the job of one tile, part being the area's piece of it in image
// coordinates; tiles outside the grid get no job. The jobs go to the pool's item queue, progress
// reported between the calling thread's own. False when a tile cannot be allocated (then no job
// runs, so nothing is drawn) or when the progress callback asks to stop (the tiles finished by
// then stay drawn); a caller tells the two apart by its own callback's answer.
template <class Job, class Image, class Make>
bool RunTileJobs(CImageTile<Image, 128>& image, const TRect& area, TParallelJobFunc run,
                 TProgressFunc progress, Make&& make) {
    constexpr int kTile = 128;
    if (area.IsEmpty()) return true;
    TRect cells = area;
    cells.ToGridCells(kTile);
    std::vector<Job> jobs;
    jobs.reserve(size_t(cells.w) * size_t(cells.h));
    for (int row = cells.y; row < cells.Bottom(); ++row)
        for (int col = cells.x; col < cells.Right(); ++col) {
            const TRect part =
                TRect::Intersect(area, TRect(col * kTile, row * kTile, kTile, kTile));
            if (part.IsEmpty()) continue;
            Image* tile = image.GetTile(col, row);
            if (!tile) return false;
            image.TouchTileAt(col, row);
            jobs.push_back(make(tile, part));
        }
    std::vector<void*> items;
    items.reserve(jobs.size());
    for (auto& job : jobs) items.push_back(&job);
    return RunParallelQueue(run, items, 0, progress);
}

}  // namespace neet
