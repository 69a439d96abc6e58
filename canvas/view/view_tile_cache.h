// The view tile cache: rendered 128 x 128 view tiles keyed by document square and display scale,
// with least-recently-used eviction and dirty parts that are rendered again alone, and the two
// tile lists of the view's current update.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/rect.h"

namespace neet {

class CImage32;
class CMangaView;
class CMangaViewRenderer;

struct TViewTileSlot {
    std::unique_ptr<CImage32> image;  // null: the slot is free
    double scale = 1.0;
    TRect rect;         // the document square {x, y, side, side}
    int64_t stamp = 0;  // use counter at the last use
    TRect dirty;        // relative to the square's corner; all zero when clean
};

class CMangaViewTileCache {
public:
    static constexpr int kTileSide = 128;
    // Views larger than this on a side are cached as if they had it.
    static constexpr int kMaxViewSide = 16384;
    // Index positions per slot (rounded up to a power of two), so probes stay short.
    static constexpr int kIndexLoad = 2;

    explicit CMangaViewTileCache(CMangaView* ownerView);
    ~CMangaViewTileCache();
    CMangaViewTileCache(const CMangaViewTileCache&) = delete;
    CMangaViewTileCache& operator=(const CMangaViewTileCache&) = delete;

    // (w / 128 + 1) x (h / 128 + 1) x 16 empty slots; sizes below 1 count as 1. False with no
    // slots at all when the slot block cannot be had.
    bool Resize(int viewWidth, int viewHeight);
    void Clear();
    // Frees the least recently used slot, only when every slot is occupied.
    void EvictLeastRecent();

    // The slot to render for the tile at (x, y) and scale, or -1 when it is cached and clean.
    int Acquire(int x, int y, double scale);
    // Renders what the slot needs (all of a fresh slot, only the dirty part otherwise).
    void RenderSlot(CMangaViewRenderer* renderer, int slot, int x, int y, int level, double scale,
                    int rowSlot);
    // RenderSlot for an update of the document rectangle area: at scale 1, where the update
    // composes only the part of a tile inside area, the part of the slot outside area is left
    // dirty (unrendered, for a fresh slot) for a later update to render.
    void RenderSlotWithin(CMangaViewRenderer* renderer, int slot, int x, int y, int level,
                          double scale, const TRect& area, int rowSlot);
    // The tile, rendered whole first when missing or dirty; null without any slot.
    CImage32* GetOrRender(CMangaViewRenderer* renderer, int x, int y, int level, double scale,
                          bool& fromCache);
    // The cached tile, clean or dirty, without rendering; null when not cached.
    CImage32* Find(int x, int y, double scale);

    // A document rectangle changed: tiles it covers whole are dropped, tiles of other scales it
    // touches are dropped, the others of this scale are marked dirty there.
    void Invalidate(const TRect& rect, double scale);
    void MarkAllDirty();
    int CountDirty() const;
    bool HasDirty() const;
    int CountOccupied() const;
    // Occupied slots of exactly this scale.
    int CountAtScale(double scale) const;
    double GetUsedMegabytes() const;
    double GetCapacityMegabytes() const;

    int GetSlotCount() const { return slotCount; }
    const TViewTileSlot* GetSlot(int i) const;
    // The side of a tile square at a scale: (int)(128 / scale), 0 for a scale it cannot have.
    static int SquareSide(double scale);
    // The occupied slot holding the tile at (x, y) and scale, or -1; no stamp, no rendering.
    int FindSlot(int x, int y, double scale) const;

    CMangaView* owner;
    std::unique_ptr<TViewTileSlot[]> slotArray;
    int slotCount = 0;
    // Slots fill from the front, so every slot from here on is free; walks stop here.
    int usedEnd = 0;
    int64_t useCounter = 0;
    std::vector<TRect> visibleTiles;  // document squares of the current update
    std::vector<TRect> workRects;     // where each lands in the work image

private:
    // Acquire's and GetOrRender's search: the matching slot (found = true) or else the first
    // free one; -1 when neither exists.
    int Search(int x, int y, double scale, bool& found);
    void Stamp(TViewTileSlot& slot) { slot.stamp = ++useCounter; }
    // Takes a free slot for a key: a new 128 x 128 image, clean, stamped. False when the image
    // cannot be had (the slot stays free).
    bool Occupy(TViewTileSlot& slot, int x, int y, double scale);
    void Free(TViewTileSlot& slot);
    // Index of occupied slots by key: open addressing with linear probing over slot numbers
    // (-1 empty). It is made with the slots, so a lookup or an update never allocates.
    size_t HomeOf(int x, int y, double scale) const;
    void IndexInsert(int slot);
    void IndexErase(int slot);
    void IndexClear();
    // Invalidate's walk over the squares of one scale through the index, instead of over the
    // slots; false when the walk over the slots is needed (other scales cached, squares not on
    // the grid, or more squares than slots).
    bool InvalidateBySquares(const TRect& rect, double scale, int64_t ax0, int64_t ay0, int64_t ax1,
                             int64_t ay1, int side);
    void InvalidateSlot(TViewTileSlot& slot, const TRect& rect, double scale, int side);

    // Images of slots an invalidation freed, kept for the next slots taken, so that redrawing a
    // dropped tile reuses its memory; with the occupied slots never more than the slot count.
    // Clear and Resize let them go.
    std::vector<std::unique_ptr<CImage32>> spares;
    void KeepSpare(std::unique_ptr<CImage32> image);

    std::unique_ptr<int[]> index;
    size_t indexMask = 0;
    int occupied = 0;
    // Every slot below it is occupied.
    int firstFree = 0;
    // Occupied slots of trackedScale, and those whose corner is off its scale's square grid.
    double trackedScale = 0.0;
    int trackedCount = 0;
    int offGrid = 0;
    // Renders the part (relative to the square's corner, whole tile pixels) of a slot through a
    // scratch image and pastes it in; false when no scratch could be had.
    static bool RenderPart(CMangaViewRenderer* renderer, TViewTileSlot& slot, const TRect& part,
                           int x, int y, int level, double scale, int rowSlot);
};

}  // namespace neet
