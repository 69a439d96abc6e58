// Small per-depth helpers of the layer operations: handing a list of per-tile job records to the
// thread pool's item queue, and exchanging the tiles that hold something between a tiled image and
// its backup copy.
#pragma once

#include <vector>

#include "base/system/parallel.h"
#include "base/system/parallel_queue.h"
#include "image/tiles/image_fwd.h"

namespace neet {

// Runs job once for each record, in parallel, and returns when every job has finished; each
// job's item is a pointer to its record. The records go to a queue each thread takes the next
// from, so none waits for a slower one between tiles; the workers linger after it, as a drag
// (liquify, a halftone redraw) runs one list after another. An empty list starts no worker.
template <class Record>
void RunTileJobs(std::vector<Record>& records, TParallelJobFunc job) {
    if (records.empty() || !job) return;
    std::vector<void*> items;
    items.reserve(records.size());
    for (Record& record : records) items.push_back(&record);
    RunParallelQueue(job, items, 0, nullptr, kLingerStroke);
}

// For every cell of other that has content (a block, or a fill that is not 0), the pixels of
// image's tile and other's tile there are exchanged, each tile first given a block holding its
// fill when it had none; the fills themselves stay. Cells where only image has content, and
// cells outside image's grid, are not touched. Both tiles of an exchanged cell count a change.
// False when a block could not be had: that cell is left as it was, the others are exchanged.
template <class T>
bool SwapContentTiles(CImageTile<T, 128>& image, CImageTile<T, 128>& other);

extern template bool SwapContentTiles(CImageTile<CImage1, 128>&, CImageTile<CImage1, 128>&);
extern template bool SwapContentTiles(CImageTile<CImage8, 128>&, CImageTile<CImage8, 128>&);
extern template bool SwapContentTiles(CImageTile<CImage16, 128>&, CImageTile<CImage16, 128>&);
extern template bool SwapContentTiles(CImageTile<CImage32, 128>&, CImageTile<CImage32, 128>&);
extern template bool SwapContentTiles(CImageTile<CImage64, 128>&, CImageTile<CImage64, 128>&);

}  // namespace neet
