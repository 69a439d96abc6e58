// The display tile cache: the merged picture of the whole document as a tiled image with a mip
// chain, rendered tile by tile on demand, with the tiles that hold the current picture marked.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/rect.h"
#include "image/tiles/mip.h"

namespace neet {

class CMangaEngine;

class CMangaTileCache {
public:
    static constexpr int kTileSize = 128;

    // An empty picture (0 x 0, no tiles), both switches off.
    explicit CMangaTileCache(CMangaEngine* e);
    ~CMangaTileCache();
    CMangaTileCache(const CMangaTileCache&) = delete;
    CMangaTileCache& operator=(const CMangaTileCache&) = delete;

    // A new document size: the picture and its mip chain are sized (empty) and every tile is
    // invalid. 0 x 0 is the empty cache. False, with the cache as it was, for a negative or
    // unaddressable size or when the new picture cannot be had.
    bool Resize(int width, int height);

    // Something changed inside the rectangle (document pixels): it joins changedRect, its tiles
    // become invalid (only while enabled) and, with renderAtOnce, every invalid tile is drawn
    // again. The part outside the document counts for nothing; an empty or negative size is no
    // change at all.
    void Invalidate(int x, int y, int w, int h);
    // The whole document changed; every tile becomes invalid even while the cache is off.
    void InvalidateAll();
    // Invalidates the tiles the rectangle reaches (while enabled), without touching changedRect.
    void MarkDirty(int x, int y, int w, int h);

    // Draws one tile of the document into the picture and its mip levels and marks it valid.
    // False while the cache is off, for a cell outside the grid, without a document, or when
    // the tile could not be drawn or stored (it then stays invalid).
    bool RenderTile(int column, int row);
    // Draws every invalid tile in row-major order. False while the cache is off or when a tile
    // could not be drawn (the rest is left for a later call).
    bool RenderDirtyTiles();
    // Whether the view may draw from the picture: never while off; otherwise every tile valid.
    bool IsComplete() const;

    // The navigator has redrawn what changed.
    void ClearChangedRect() { changedRect.Clear(); }
    // Another reader of the changes: every later change joins *rect too (the whole document for
    // InvalidateAll) until the reader drops it; the reader clears it when it has caught up.
    void Watch(const std::shared_ptr<TRect>& rect);

    int GetWidth() const;
    int GetHeight() const;
    int GetColumns() const;
    int GetRows() const;
    // False outside the grid.
    bool IsTileValid(int column, int row) const;
    uint64_t CountValidTiles() const;

    CMangaEngine* document;
    TRect changedRect;
    bool enabled = false;
    bool renderAtOnce = false;
    std::unique_ptr<CImageTile<CImage32, 128>> image;
    std::unique_ptr<CImageTileMip32> mips;
    // One bit per tile, bit = column + row * columns, 64 to a word; 1 = current.
    std::unique_ptr<uint64_t[]> valid;
    uint64_t tileCount = 0;

private:
    void TellWatchers(const TRect& r);

    std::vector<std::weak_ptr<TRect>> watchers;
    // Invalidations that came while the cache was off leave the bits alone, so the first use
    // after switching it on must not trust them.
    void CatchUp();
    void ClearBit(uint64_t bit) { valid[bit >> 6] &= ~(uint64_t(1) << (bit & 63)); }
    void SetBit(uint64_t bit) { valid[bit >> 6] |= uint64_t(1) << (bit & 63); }
    bool TestBit(uint64_t bit) const { return (valid[bit >> 6] >> (bit & 63)) & 1; }
    uint64_t WordCount() const { return (tileCount + 63) / 64; }
    void ClearAllBits();
    // The first clear bit from `from` on; tileCount when there is none.
    uint64_t FindClearBit(uint64_t from) const;

    bool missedWhileOff = false;
    std::unique_ptr<CImage32> scratch;  // one drawn tile
};

}  // namespace neet
