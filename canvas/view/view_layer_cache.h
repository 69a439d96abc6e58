// The preview layer cache: private copies of the layers a filter preview changes, taken at the
// view's reduction level over the visible area plus a margin, which the tile renderer draws in
// place of the layers' own level images while the preview runs. A lazy preview copies and
// filters only the tiles the view is about to draw, and more as the view moves; work on single
// pixels can be left to the render job of the view cell that draws each tile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/geometry/rect.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

class CMangaLayer;
class CMangaView;

// What a preview's kernel keeps beside an entry's copies for its next step over them (a blurred
// copy that a later amount sharpens against); dropped with the entry.
struct TViewPreviewKept {
    virtual ~TViewPreviewKept() = default;
};

struct TViewLayerCacheEntry {
    int layerIndex = -1;
    std::shared_ptr<TViewPreviewKept> kept;
    std::unique_ptr<CImageTile<CImage64, 128>> image64;
    std::unique_ptr<CImageTile<CImage32, 128>> image32;
    std::unique_ptr<CImageTile<CImage8, 128>> image8;  // also a 1-bit layer's reduction
    std::unique_ptr<CImageTile<CImage1, 128>> image1;
    std::unique_ptr<CImageTile<CImage16, 128>> mask;
    // Per part (0 pixels, 1 mask), one flag per tile: it holds what the view may draw.
    std::vector<uint8_t> shown[2];
};

// Tile-aligned rectangles (level pixels of the part) a reveal has just copied from the layer.
struct TViewRevealed {
    std::vector<TRect> pixels;
    std::vector<TRect> mask;
};

class CMangaViewLayerCache;
struct TViewRevealPlan;
// A lazy preview's work on newly revealed tiles of one entry: filter them in the copies.
using TViewRevealFunc =
    std::function<void(CMangaViewLayerCache& cache, int entry, const TViewRevealed& revealed)>;
// The work on one newly revealed tile (level pixels of the part, 0 pixels or 1 mask) of an entry,
// run on a pool thread right after the tile is copied, while its pixels are still in the
// processor's cache. Calls for different tiles run at the same time.
using TViewTileWork = std::function<void(int part, const TRect& tile)>;
// A revealed tile of a 32-bit pixel part written through a map from the layer's tile (whole
// tiles of 128 x 128 words) in place of the plain copy and the work: true when it wrote it, false
// to leave the tile to them.
using TViewTileCopy32 = std::function<bool(const TRect& tile, const uint32_t* from, uint32_t* to)>;
// What an entry's newly revealed tiles get: the work after each copy and, optionally, the mapped
// copy that stands for both where it applies.
struct TViewTileJobs {
    TViewTileJobs() = default;
    TViewTileJobs(TViewTileWork tileWork) : work(std::move(tileWork)) {}
    TViewTileWork work;
    TViewTileCopy32 copy32;
};
// Asked on the calling thread, once per entry with newly revealed tiles, for the work on each of
// them; an empty one leaves them copied as they are.
using TViewRevealTilesFunc = std::function<TViewTileJobs(CMangaViewLayerCache& cache, int entry)>;

class CMangaViewLayerCache {
public:
    explicit CMangaViewLayerCache(CMangaView* ownerView);
    ~CMangaViewLayerCache();
    CMangaViewLayerCache(const CMangaViewLayerCache&) = delete;
    CMangaViewLayerCache& operator=(const CMangaViewLayerCache&) = delete;

    // Replaces every entry with copies of these layers at the current level; an index outside
    // the layer list gives an empty entry. The cache is active from here until Drop.
    void Update(const std::vector<int32_t>& indices, int margin);
    void UpdateActiveLayer(int margin);
    // Lazy entries for these layers at the current level: nothing copied yet; every reveal
    // copies the tiles it needs from the layers and hands them to fill.
    void BeginLazy(const std::vector<int32_t>& indices, TViewRevealFunc fill);
    // The same for work that reads and writes each pixel alone: the tiles of every entry are
    // copied and worked on together, tile by tile, on the pool.
    void BeginLazyTiles(const std::vector<int32_t>& indices, TViewRevealTilesFunc work);
    // Makes the entries hold every tile meeting area (document pixels scaled to the current
    // level, before layer offsets): missing tiles are copied and, for a lazy preview, filtered.
    // A changed level starts the entries over at the new one.
    void Reveal(const TRect& area);
    // Reveal's bookkeeping alone for tile work: the tiles are had and marked shown, but their
    // pixels are moved (and worked on) later, each by the first RevealCell that draws it or by
    // Settle, so that a redraw's cells find them in the processor's cache. Until Settle the
    // planned tiles hold nothing to read outside those calls. Without tile work: Reveal.
    void RevealLater(const TRect& area);
    // Moves the planned tiles one view cell draws (a square of level pixels, before the layers'
    // offsets), on the render job of that cell. Calls for different cells may run at once; a
    // tile another call is moving is waited for.
    void RevealCell(const TRect& cell);
    // Moves every planned tile no cell has taken; on the calling thread, no RevealCell running.
    void Settle();
    bool HasPlanned() const;
    // The view's visible area as Reveal takes it.
    TRect VisibleLevelArea() const;
    // Copies the tiles meeting rect of the entry's part (0 pixels, 1 mask) from its layer's
    // level images into the same part of into, whose images have the entry's sizes.
    void CopyFromLayer(int entry, int part, const TRect& rect, TViewLayerCacheEntry& into) const;
    // Whether any tile of rect, other than those of except, is marked shown.
    bool AnyShown(int entry, int part, const TRect& rect, const TRect& except) const;
    void MarkShown(int entry, int part, const TRect& rect);
    void Drop();
    // The visible document area in level pixels of a part of the layer (0 edit target, 1 its
    // pixels, 2 its mask); also stores the scale, offsets and the selection's level mask.
    TRect ComputeRect(const CMangaLayer* layer, int part);

    int GetCount() const { return int(entries.size()); }
    int GetLayerIndex(int entry) const;
    int FindEntry(int layerIndex) const;
    const TViewLayerCacheEntry* GetEntry(int entry) const;
    TViewLayerCacheEntry* GetEntry(int entry);
    void GetOffsets(int& x, int& y) const {
        x = offsetX;
        y = offsetY;
    }
    bool IsActive() const { return active != 0; }
    double GetScale() const { return scale; }
    int GetLevel() const { return level; }
    const CImageTile<CImage8, 128>* GetSelectionLevelMask() const { return selectionLevelMask; }

    // Whether the entries already stand for these layers at the current level.
    bool Reusable(const std::vector<int32_t>& indices) const;

    CMangaView* owner;
    const CImageTile<CImage8, 128>* selectionLevelMask = nullptr;
    int offsetX = 0;
    int offsetY = 0;
    double scale = 1.0;
    int level = 0;
    uint8_t active = 0;
    std::vector<TViewLayerCacheEntry> entries;
    TViewRevealFunc revealFill;
    TViewRevealTilesFunc revealTiles;

private:
    // Fresh entries for these layers at the current level, or the old ones with nothing shown
    // when they still stand for them; the reveal functions stay.
    void StartEntries(const std::vector<int32_t>& indices);
    // The tiles of the entry's parts that area meets and that are not shown yet.
    TViewRevealed Missing(const TViewLayerCacheEntry& entry, const CMangaLayer& layer,
                          const TRect& area) const;
    // visit(index, entry, layer, missing tiles, level sources) for each entry whose layer is
    // there and has tiles of area not shown yet.
    template <class Visit>
    void ForEachMissing(const TRect& area, Visit&& visit);
    // Plans the copies of the missing tiles of every entry with the tile work fused in.
    void PlanTiles(const TRect& area);
    // Forgets the planned tiles unmoved (their entries are started over or dropped).
    void DropPlan();

    std::unique_ptr<TViewRevealPlan> plan;
};

}  // namespace neet
