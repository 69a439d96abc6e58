// The tile exchange between an image and its backup: blocks change hands by pointer, which
// moves the same pixels a copy through a scratch tile would, without the copies.
#include "image/tiles/layer_tile_helpers.h"

#include <utility>

#include "image/tiles/tile_image.h"

namespace neet {

template <class T>
bool SwapContentTiles(CImageTile<T, 128>& image, CImageTile<T, 128>& other) {
    if (&image == &other) return true;
    std::vector<TTileCell> cells;
    other.GetNonEmptyTiles(cells);  // a fill of 0 is nothing, whatever the default fill
    bool ok = true;
    for (const TTileCell& cell : cells) {
        if (!image.InGrid(cell.x, cell.y)) continue;
        // Both blocks first, so a failure leaves the cell as it was.
        const bool hadBlock = image.IsTileAllocated(cell.x, cell.y);
        T* mine = image.GetTile(cell.x, cell.y);
        if (!mine) {
            ok = false;
            continue;
        }
        T* theirs = other.GetTile(cell.x, cell.y);
        if (!theirs) {
            if (!hadBlock) image.SetTileValue(cell.x, cell.y, image.GetTileFill(cell.x, cell.y));
            ok = false;
            continue;
        }
        std::swap(image.tiles[cell.x + cell.y * image.columns],
                  other.tiles[cell.x + cell.y * other.columns]);
    }
    return ok;
}

template bool SwapContentTiles(CImageTile<CImage1, 128>&, CImageTile<CImage1, 128>&);
template bool SwapContentTiles(CImageTile<CImage8, 128>&, CImageTile<CImage8, 128>&);
template bool SwapContentTiles(CImageTile<CImage16, 128>&, CImageTile<CImage16, 128>&);
template bool SwapContentTiles(CImageTile<CImage32, 128>&, CImageTile<CImage32, 128>&);
template bool SwapContentTiles(CImageTile<CImage64, 128>&, CImageTile<CImage64, 128>&);

}  // namespace neet
