// Tiles are composited with the options of the merged rows (transparent background, halftones
// drawn from their 8-bit images), so a search reads the same picture either way.
#include "tools/fill/merged_tiles.h"

#include <algorithm>

#include "engine/document/document.h"
#include "engine/render/drawer.h"
#include "engine/selection/selection.h"
#include "image/spans/paint.h"

namespace neet {

bool CMergedTiles::Begin(CMangaEngine& doc, bool withSelection) {
    engine = &doc;
    selection = nullptr;
    failed = false;
    const int w = doc.GetWidth(), h = doc.GetHeight();
    if (!doc.drawer || w <= 0 || h <= 0 || w > kDocumentMaxSide) return false;
    if (withSelection) {
        selection = doc.GetSelection(doc.currentSelection);
        if (!selection) return false;
    }
    // The flags are emptied before Resize, so none from the old grid outlives a resize that fails.
    if (image.width != w || image.height != h || !image.tiles) {
        fresh.clear();
        if (!image.Resize(w, h)) return false;
    }
    fresh.assign(size_t(image.columns) * size_t(image.rows), 0);
    return true;
}

// Tile() comes here only while the tile's flag is 0. After one failure each further call returns
// null without trying again, while tiles composited earlier are still handed out by Tile(). The
// index runs row by row: with 5 columns, index 7 is column 2, row 1.
const CImage32* CMergedTiles::Compose(int index) {
    constexpr int kN = CImageTile32::kTileSize;
    if (failed) return nullptr;
    const int col = index % image.columns, row = index / image.columns;
    CImage32* tile =
        engine->failCompositeAllocations ? nullptr : image.GetTileForOverwrite(col, row);
    if (!tile) {
        failed = true;
        return nullptr;
    }
    CMangaDrawOption option;
    option.background = 0;
    option.ignoreHalftone = true;
    option.activeOnly = engine->GetShowActiveOnly();
    engine->drawer->DrawTile(tile, option, col, row);
    fresh[size_t(index)] = 1;
    if (!selection) return tile;

    // The tint of the merged rows, over the part of the tile the selection's mask covers.
    const CImageTile8& mask = selection->mask;
    const int x0 = col * kN, y0 = row * kN;
    // The tint stops at the nearer edge of image and mask. If both are 300 wide and kN is 128,
    // column 2 starts at 256 and n is 44. A mask that ends before the tile gives n or rows of 0 or
    // less, and the tile goes back untinted.
    const int n = std::min(kN, std::min(image.width, mask.width) - x0);
    const int rows = std::min(kN, std::min(image.height, mask.height) - y0);
    uint8_t* buffer = n > 0 && rows > 0 ? mask.RowBuffer(-1) : nullptr;
    if (!buffer) return tile;
    TPaintContext32 ctx;
    ctx.op = kOpPullToGrey;
    ctx.opacity = 255;
    for (int ty = 0; ty < rows; ++ty) {
        const uint8_t* coverage = mask.GetSpan(buffer, x0, y0 + ty, n);
        ctx.RunSpanCoverage8(coverage, x0, reinterpret_cast<TPixel32*>(tile->RowPtr(ty)), 0, n);
    }
    return tile;
}

int CMergedTiles::CountComposed() const {
    return int(std::count(fresh.begin(), fresh.end(), 1));
}

void CMergedTiles::Trim() {
    if (image.GetMemorySize() <= kKeptBytes) return;
    image.FreeTiles();
    // The flags must fall with the blocks, or Tile() would hand out freed tiles as composited.
    fresh.assign(fresh.size(), 0);
}

CMergedTiles& ThreadMergedTiles() {
    // One instance per thread needs no lock, but a second Begin on the same thread clears the
    // flags of the search before it.
    thread_local CMergedTiles tiles;
    return tiles;
}

bool CMergedTiles::ComposeAll() {
    const int count = image.columns * image.rows;
    // Tiles already composited pass straight through Tile(); the loop ends at the first one that
    // fails.
    for (int i = 0; i < count && !failed; ++i) Tile(i);
    return !failed;
}

}  // namespace neet
