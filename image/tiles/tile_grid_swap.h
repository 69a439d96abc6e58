// Exchanges the size and the tile grid (blocks, fills, counters) of two tiled images of one
// depth, for operations that build a result beside an image and put it in place only once it is
// complete. Row buffers stay where they are: callers size them for the grid they keep.
#pragma once

#include <utility>

namespace neet {

template <class Img>
void SwapTileGrid(Img& a, Img& b) {
    std::swap(a.width, b.width);
    std::swap(a.height, b.height);
    std::swap(a.tiles, b.tiles);
    std::swap(a.columns, b.columns);
    std::swap(a.rows, b.rows);
    std::swap(a.tileCount, b.tileCount);
    std::swap(a.fills, b.fills);
    std::swap(a.records, b.records);
    std::swap(a.recordCount, b.recordCount);
}

}  // namespace neet
