// The preview layer cache.
#include "canvas/view/view_layer_cache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <new>
#include <thread>
#include <type_traits>
#include <unordered_map>

#include "base/system/index_queue.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// The level images of a layer an entry copies: the pixels of its kind (a 1-bit layer below level
// 0 as its 8-bit reduction) and, while it is active, the mask.
struct TLevelSources {
    const CImageTile<CImage64, 128>* image64 = nullptr;
    const CImageTile<CImage32, 128>* image32 = nullptr;
    const CImageTile<CImage8, 128>* image8 = nullptr;
    const CImageTile<CImage1, 128>* image1 = nullptr;
    const CImageTile<CImage16, 128>* mask = nullptr;
};

TLevelSources LevelSources(CMangaLayer& layer, int lv) {
    TLevelSources s;
    if (lv < 0) return s;
    if (layer.IsBitmap() && layer.IsLayerActive()) {
        switch (layer.GetKind()) {
            case kLayer64bpp:
                s.image64 = layer.GetMipLevel64(lv);
                break;
            case kLayer32bpp:
                s.image32 = layer.GetMipLevel32(lv);
                break;
            case kLayer8bpp:
                s.image8 = lv == 0 ? &layer.GetImage8() : layer.GetMip8().GetLevel(lv);
                break;
            case kLayer1bpp:
                if (lv == 0)
                    s.image1 = &layer.GetImage1();
                else
                    s.image8 = layer.GetMip1().GetLevel(lv);
                break;
            default:
                break;
        }
    }
    CMangaLayerMask* mask = layer.GetMask();
    if (mask && layer.IsMaskActive()) s.mask = lv == 0 ? &mask->image : mask->levels.GetLevel(lv);
    return s;
}

// A new image of the level image's size without any tile; null when there is no level image or
// the image cannot be had.
template <class T>
std::unique_ptr<CImageTile<T, 128>> EmptyLike(const CImageTile<T, 128>* source) {
    if (!source || source->width <= 0 || source->height <= 0) return nullptr;
    std::unique_ptr<CImageTile<T, 128>> copy(new (std::nothrow) CImageTile<T, 128>());
    if (!copy || !copy->Resize(source->width, source->height)) return nullptr;
    return copy;
}

// Whether a copy stands for the source: both absent, or both there with one size.
template <class T>
bool SameSize(const CImageTile<T, 128>* copy, const CImageTile<T, 128>* source) {
    const bool hasSource = source && source->width > 0 && source->height > 0;
    if (!copy || !hasSource) return !copy && !hasSource;
    return copy->width == source->width && copy->height == source->height;
}

// One tile's pixels to copy; words32 for a whole tile of a 32-bit pixel part.
struct TTileCopy {
    void* to;
    const void* from;
    size_t bytes;
    bool words32 = false;
};

void CopyTileJob(void* context, int64_t i) {
    const TTileCopy& c = static_cast<const TTileCopy*>(context)[i];
    std::memcpy(c.to, c.from, c.bytes);
}

// Below this many tiles a copy stays on the calling thread.
constexpr size_t kParallelCopyTiles = 16;

// Readies one cell of a copy: the source's fill set at once, or the copy's tile had (on the
// calling thread, where tiles are made) and its pixels' move added to copies.
template <class T>
void PrepareCell(CImageTile<T, 128>* to, const CImageTile<T, 128>* from, int col, int row,
                 std::vector<TTileCopy>& copies) {
    if (!to || !from || to->width != from->width || to->height != from->height) return;
    if (col < 0 || row < 0 || col >= from->columns || row >= from->rows) return;
    constexpr size_t bytes = size_t(CImageTile<T, 128>::kTileRowBytes) * 128;
    const int i = col + row * from->columns;
    const T* source = from->tiles[i];
    if (!source) {
        to->SetTileValue(col, row, from->fills[i]);
    } else if (T* tile = to->GetTileForOverwrite(col, row)) {
        copies.push_back(
            TTileCopy{tile->pixels, source->pixels, bytes, std::is_same<T, CImage32>::value});
    }
}

// The cells meeting rect (clipped to both images) copied whole. Tiles are had (or dropped for a
// source's fill) here, the pixels moved on the pool: a view's worth of layer tiles is more memory
// than one thread moves within a preview step.
template <class T>
void CopyCells(CImageTile<T, 128>* to, const CImageTile<T, 128>* from, const TRect& rect) {
    if (!to || !from || to->width != from->width || to->height != from->height) return;
    const TRect r = TRect::Intersect(rect, TRect(from->width, from->height));
    if (r.w <= 0 || r.h <= 0) return;
    std::vector<TTileCopy> copies;
    for (int row = r.y / 128; row < (r.y + r.h + 127) / 128; ++row)
        for (int col = r.x / 128; col < (r.x + r.w + 127) / 128; ++col)
            PrepareCell(to, from, col, row, copies);
    if (copies.size() < kParallelCopyTiles) {
        for (const TTileCopy& c : copies) std::memcpy(c.to, c.from, c.bytes);
        return;
    }
    RunIndexQueue(CopyTileJob, copies.data(), int64_t(copies.size()), 0);
}

// The width of an entry part (0 pixels, 1 mask) with its height and tile columns; 0 when the
// part is absent.
int PartWidth(const TViewLayerCacheEntry& e, int part, int& height, int& columns) {
    const auto take = [&](const auto* image) {
        height = image->height;
        columns = image->columns;
        return image->width;
    };
    height = columns = 0;
    if (part == 1) return e.mask ? take(e.mask.get()) : 0;
    if (e.image64) return take(e.image64.get());
    if (e.image32) return take(e.image32.get());
    if (e.image8) return take(e.image8.get());
    if (e.image1) return take(e.image1.get());
    return 0;
}

// Where a part of the layer (0 pixels, 1 mask) lands at the level: its offset scaled and floored,
// as the renderer places it.
void PartShift(const CMangaLayer& layer, int part, double scale, int64_t& dx, int64_t& dy) {
    const CMangaLayerMask* mask = layer.GetMask();
    const int ox = part == 1 && mask ? mask->GetOffsetX() : layer.GetOffsetX();
    const int oy = part == 1 && mask ? mask->GetOffsetY() : layer.GetOffsetY();
    dx = int64_t(std::floor(ox * scale));
    dy = int64_t(std::floor(oy * scale));
}

// The area moved into a part's pixels (dx, dy its offset at the level, floored as the renderer
// places the part) and clipped to its w x h. Exactly the pixels the area shows: a rim would
// filter a ring of tiles the view never draws. In 64 bits, so no area or offset can overflow.
TRect PartArea(const TRect& area, int64_t dx, int64_t dy, int w, int h) {
    const int64_t x0 = std::max<int64_t>(0, int64_t(area.x) - dx);
    const int64_t y0 = std::max<int64_t>(0, int64_t(area.y) - dy);
    const int64_t x1 = std::min<int64_t>(w, int64_t(area.x) + area.w - dx);
    const int64_t y1 = std::min<int64_t>(h, int64_t(area.y) + area.h - dy);
    return x1 > x0 && y1 > y0 ? TRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0)) : TRect();
}

// The tile range of rect clipped to a part of width x height: [c0, c1) x [r0, r1).
bool TileSpan(const TRect& rect, int width, int height, int& c0, int& r0, int& c1, int& r1) {
    const TRect r = TRect::Intersect(rect, TRect(width, height));
    if (r.w <= 0 || r.h <= 0) return false;
    c0 = r.x / 128;
    r0 = r.y / 128;
    c1 = (r.x + r.w + 127) / 128;
    r1 = (r.y + r.h + 127) / 128;
    return true;
}

// The tiles of [c0, c1) x [r0, r1) not yet shown, as few rectangles: runs of a row, stacked
// while the rows below repeat them (a scrolled view leaves an L of one or two).
std::vector<TRect> MissingRects(const std::vector<uint8_t>& shown, int columns, int width,
                                int height, int c0, int r0, int c1, int r1) {
    struct TRun {
        int c0, c1, row0, row1;
    };
    std::vector<TRun> open, done;
    for (int row = r0; row < r1; ++row) {
        std::vector<TRun> next;
        for (int col = c0; col < c1;) {
            if (shown[size_t(col + row * columns)]) {
                ++col;
                continue;
            }
            int end = col;
            while (end < c1 && !shown[size_t(end + row * columns)]) ++end;
            TRun run{col, end, row, row + 1};
            for (TRun& o : open)
                if (o.c0 == col && o.c1 == end && o.row1 == row) {
                    run.row0 = o.row0;
                    o.row1 = -1;
                }
            next.push_back(run);
            col = end;
        }
        for (const TRun& o : open)
            if (o.row1 >= 0) done.push_back(o);
        open = std::move(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    std::vector<TRect> out;
    for (const TRun& d : done) {
        const int x = d.c0 * 128, y = d.row0 * 128;
        out.push_back(
            TRect(x, y, std::min(d.c1 * 128, width) - x, std::min(d.row1 * 128, height) - y));
    }
    return out;
}

}  // namespace

CMangaViewLayerCache::CMangaViewLayerCache(CMangaView* ownerView) : owner(ownerView) {}

CMangaViewLayerCache::~CMangaViewLayerCache() {
    Drop();
}

TRect CMangaViewLayerCache::ComputeRect(const CMangaLayer* layer, int part) {
    const TMipLevel m = MipLevelForZoom(owner ? owner->GetParam()->GetZoom() : 1.0);
    level = m.level;
    scale = m.level < 0 ? 1.0 : m.scale;
    int ox = 0, oy = 0;
    if (layer) {
        const CMangaLayerMask* mask = layer->GetMask();
        const bool maskPart = part == 2 || (part == 0 && mask && layer->IsMaskActive());
        if (maskPart && mask) {
            ox = mask->GetOffsetX();
            oy = mask->GetOffsetY();
        } else {
            ox = layer->GetOffsetX();
            oy = layer->GetOffsetY();
        }
    }
    const TRect r = owner ? owner->GetVisibleDocumentRect() : TRect();
    offsetX = int(ox * scale);
    offsetY = int(oy * scale);
    selectionLevelMask = nullptr;
    CMangaEngine* doc = owner ? owner->GetEngine() : nullptr;
    CMangaSelection* selection = doc ? doc->GetSelection(doc->currentSelection) : nullptr;
    if (selection && level >= 0)
        selectionLevelMask = level == 0 ? &selection->mask : selection->levels.GetLevel(level);
    return TRect(int((double(r.x) - ox) * scale), int((double(r.y) - oy) * scale),
                 int((double(r.w) + 128) * scale), int((double(r.h) + 128) * scale));
}

namespace {

// The entry's images for these sources, without tiles, and its parts' shown flags all clear.
void StartEntry(TViewLayerCacheEntry& entry, const TLevelSources& s) {
    entry.image64 = EmptyLike(s.image64);
    entry.image32 = EmptyLike(s.image32);
    entry.image8 = EmptyLike(s.image8);
    entry.image1 = EmptyLike(s.image1);
    entry.mask = EmptyLike(s.mask);
    for (int part = 0; part < 2; ++part) {
        int h = 0, columns = 0;
        const int w = PartWidth(entry, part, h, columns);
        const int rows = (h + 127) / 128;
        entry.shown[part].assign(w > 0 ? size_t(columns) * size_t(rows) : 0, 0);
    }
}

void PreparePartCell(TViewLayerCacheEntry& into, const TLevelSources& s, int part, int col, int row,
                     std::vector<TTileCopy>& copies) {
    if (part == 1) {
        PrepareCell(into.mask.get(), s.mask, col, row, copies);
        return;
    }
    PrepareCell(into.image64.get(), s.image64, col, row, copies);
    PrepareCell(into.image32.get(), s.image32, col, row, copies);
    PrepareCell(into.image8.get(), s.image8, col, row, copies);
    PrepareCell(into.image1.get(), s.image1, col, row, copies);
}

// One revealed tile of the fused reveal: its moves (a range of the copy list) and its work.
struct TRevealTask {
    const TViewTileJobs* jobs;
    int part;
    TRect tile;
    size_t copy0;
    size_t copy1;
};

void RunRevealTask(const TRevealTask& t, const std::vector<TTileCopy>& copies) {
    const TViewTileJobs& jobs = *t.jobs;
    if (jobs.copy32 && t.part == 0 && t.copy1 == t.copy0 + 1) {
        const TTileCopy& copy = copies[t.copy0];
        if (copy.words32 && jobs.copy32(t.tile, static_cast<const uint32_t*>(copy.from),
                                        static_cast<uint32_t*>(copy.to)))
            return;
    }
    for (size_t c = t.copy0; c < t.copy1; ++c) {
        const TTileCopy& copy = copies[c];
        std::memcpy(copy.to, copy.from, copy.bytes);
    }
    if (jobs.work) jobs.work(t.part, t.tile);
}

// The view cell column (or row) of a level pixel: cells are squares of 128 level pixels.
int64_t CellIndex(int64_t v) {
    return v >= 0 ? v / 128 : (v - 127) / 128;
}

uint64_t CellKey(int64_t column, int64_t row) {
    return uint64_t(uint32_t(column)) << 32 | uint32_t(row);
}

// A task's states: planned, being moved, moved.
constexpr uint8_t kTaskPlanned = 0, kTaskMoving = 1, kTaskMoved = 2;

void CopyPart(TViewLayerCacheEntry& into, const TLevelSources& s, int part, const TRect& rect) {
    if (part == 1) {
        CopyCells(into.mask.get(), s.mask, rect);
        return;
    }
    CopyCells(into.image64.get(), s.image64, rect);
    CopyCells(into.image32.get(), s.image32, rect);
    CopyCells(into.image8.get(), s.image8, rect);
    CopyCells(into.image1.get(), s.image1, rect);
}

}  // namespace

// The planned tiles of a deferred reveal. Their lists grow on the calling thread only; the
// tasks' states are the one part that cell jobs write.
struct TViewRevealPlan {
    std::deque<TViewTileJobs> works;  // stable: the tasks point into it
    std::vector<TTileCopy> copies;
    std::vector<TRevealTask> tasks;
    std::deque<std::atomic<uint8_t>> states;
    // The tasks of each view cell a task's tile meets.
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
    // The tasks no cell has taken, as Settle finds them.
    std::vector<uint32_t> left;

    // Moves the task unless another thread has; waits for one another thread is moving.
    void Take(size_t i) {
        std::atomic<uint8_t>& state = states[i];
        uint8_t expected = kTaskPlanned;
        if (state.compare_exchange_strong(expected, kTaskMoving, std::memory_order_acquire)) {
            RunRevealTask(tasks[i], copies);
            state.store(kTaskMoved, std::memory_order_release);
            return;
        }
        while (state.load(std::memory_order_acquire) != kTaskMoved) std::this_thread::yield();
    }

    void Clear() {
        works.clear();
        copies.clear();
        tasks.clear();
        states.clear();
        cells.clear();
        left.clear();
    }
};

namespace {

void TakeLeftTask(void* context, int64_t i) {
    TViewRevealPlan& plan = *static_cast<TViewRevealPlan*>(context);
    plan.Take(plan.left[size_t(i)]);
}

}  // namespace

void CMangaViewLayerCache::Update(const std::vector<int32_t>& indices, int margin) {
    // Fresh images: a kernel run over these copies may read past what is copied.
    Drop();
    BeginLazy(indices, nullptr);
    CMangaEngine* doc = owner ? owner->GetEngine() : nullptr;
    for (size_t i = 0; i < entries.size(); ++i) {
        CMangaLayer* layer = doc ? doc->GetLayer(entries[i].layerIndex) : nullptr;
        if (!layer || level < 0) continue;
        const TLevelSources sources = LevelSources(*layer, level);
        for (int part = 0; part < 2; ++part) {
            TRect rect = ComputeRect(layer, part + 1);
            rect.Inflate(margin, margin);
            CopyPart(entries[i], sources, part, rect);
            MarkShown(int(i), part, rect);
        }
    }
}

void CMangaViewLayerCache::BeginLazy(const std::vector<int32_t>& indices, TViewRevealFunc fill) {
    revealFill = std::move(fill);
    revealTiles = nullptr;
    StartEntries(indices);
}

void CMangaViewLayerCache::BeginLazyTiles(const std::vector<int32_t>& indices,
                                          TViewRevealTilesFunc work) {
    revealFill = nullptr;
    revealTiles = std::move(work);
    StartEntries(indices);
}

void CMangaViewLayerCache::StartEntries(const std::vector<int32_t>& indices) {
    DropPlan();
    const TMipLevel m = MipLevelForZoom(owner ? owner->GetParam()->GetZoom() : 1.0);
    CMangaEngine* doc = owner ? owner->GetEngine() : nullptr;
    // The same layers at the same level keep their copies' tiles: each preview step then writes
    // into memory it already has instead of taking fresh pages for every tile.
    if (active && m.level == level && Reusable(indices)) {
        for (TViewLayerCacheEntry& entry : entries)
            for (std::vector<uint8_t>& part : entry.shown) std::fill(part.begin(), part.end(), 0);
        return;
    }
    active = 1;
    level = m.level;
    scale = m.level < 0 ? 1.0 : m.scale;
    entries.clear();
    for (int32_t index : indices) {
        TViewLayerCacheEntry entry;
        entry.layerIndex = index;
        CMangaLayer* layer = doc ? doc->GetLayer(index) : nullptr;
        if (layer && level >= 0) StartEntry(entry, LevelSources(*layer, level));
        entries.push_back(std::move(entry));
    }
}

bool CMangaViewLayerCache::Reusable(const std::vector<int32_t>& indices) const {
    CMangaEngine* doc = owner ? owner->GetEngine() : nullptr;
    if (!doc || level < 0 || indices.size() != entries.size()) return false;
    for (size_t i = 0; i < indices.size(); ++i) {
        const TViewLayerCacheEntry& e = entries[i];
        CMangaLayer* layer = doc->GetLayer(indices[i]);
        if (e.layerIndex != indices[i] || !layer) return false;
        const TLevelSources s = LevelSources(*layer, level);
        if (!SameSize(e.image64.get(), s.image64) || !SameSize(e.image32.get(), s.image32) ||
            !SameSize(e.image8.get(), s.image8) || !SameSize(e.image1.get(), s.image1) ||
            !SameSize(e.mask.get(), s.mask))
            return false;
    }
    return true;
}

TRect CMangaViewLayerCache::VisibleLevelArea() const {
    if (!owner) return TRect();
    const TMipLevel m = MipLevelForZoom(owner->GetParam()->GetZoom());
    if (m.level < 0) return TRect();
    const TRect r = owner->GetVisibleDocumentRect();
    const double s = m.scale;
    const int x0 = int(std::floor(r.x * s)), y0 = int(std::floor(r.y * s));
    const int x1 = int(std::ceil((double(r.x) + r.w) * s));
    const int y1 = int(std::ceil((double(r.y) + r.h) * s));
    return x1 > x0 && y1 > y0 ? TRect(x0, y0, x1 - x0, y1 - y0) : TRect();
}

void CMangaViewLayerCache::Reveal(const TRect& area) {
    RevealLater(area);
    Settle();
}

template <class Visit>
void CMangaViewLayerCache::ForEachMissing(const TRect& area, Visit&& visit) {
    CMangaEngine* doc = owner ? owner->GetEngine() : nullptr;
    for (size_t i = 0; i < entries.size(); ++i) {
        TViewLayerCacheEntry& entry = entries[i];
        CMangaLayer* layer = doc ? doc->GetLayer(entry.layerIndex) : nullptr;
        if (!layer) continue;
        const TViewRevealed revealed = Missing(entry, *layer, area);
        if (revealed.pixels.empty() && revealed.mask.empty()) continue;
        visit(int(i), entry, *layer, revealed, LevelSources(*layer, level));
    }
}

void CMangaViewLayerCache::RevealLater(const TRect& area) {
    if (!active || area.w <= 0 || area.h <= 0) return;
    const TMipLevel m = MipLevelForZoom(owner ? owner->GetParam()->GetZoom() : 1.0);
    if (m.level != level) {
        // Copies of another level cannot stand in for this one's images.
        std::vector<int32_t> indices;
        for (const TViewLayerCacheEntry& e : entries) indices.push_back(e.layerIndex);
        StartEntries(indices);
    }
    if (level < 0) return;
    if (revealTiles) {
        PlanTiles(area);
        return;
    }
    ForEachMissing(area, [&](int i, TViewLayerCacheEntry& entry, CMangaLayer&,
                             const TViewRevealed& revealed, const TLevelSources& sources) {
        for (const TRect& rect : revealed.pixels) CopyPart(entry, sources, 0, rect);
        for (const TRect& rect : revealed.mask) CopyPart(entry, sources, 1, rect);
        if (revealFill) revealFill(*this, i, revealed);
        for (const TRect& rect : revealed.pixels) MarkShown(i, 0, rect);
        for (const TRect& rect : revealed.mask) MarkShown(i, 1, rect);
    });
}

TViewRevealed CMangaViewLayerCache::Missing(const TViewLayerCacheEntry& entry,
                                            const CMangaLayer& layer, const TRect& area) const {
    TViewRevealed revealed;
    for (int part = 0; part < 2; ++part) {
        int h = 0, columns = 0;
        const int w = PartWidth(entry, part, h, columns);
        if (w <= 0) continue;
        int64_t dx = 0, dy = 0;
        PartShift(layer, part, scale, dx, dy);
        const TRect r = PartArea(area, dx, dy, w, h);
        int c0, r0, c1, r1;
        if (!TileSpan(r, w, h, c0, r0, c1, r1)) continue;
        (part == 0 ? revealed.pixels : revealed.mask) =
            MissingRects(entry.shown[part], columns, w, h, c0, r0, c1, r1);
    }
    return revealed;
}

void CMangaViewLayerCache::PlanTiles(const TRect& area) {
    if (!plan) plan.reset(new TViewRevealPlan());
    TViewRevealPlan& p = *plan;
    ForEachMissing(area, [&](int i, TViewLayerCacheEntry& entry, CMangaLayer& layer,
                             const TViewRevealed& revealed, const TLevelSources& sources) {
        p.works.push_back(revealTiles(*this, i));
        const TViewTileJobs* jobs = &p.works.back();
        for (int part = 0; part < 2; ++part) {
            int h = 0, columns = 0;
            const int w = PartWidth(entry, part, h, columns);
            int64_t dx = 0, dy = 0;
            PartShift(layer, part, scale, dx, dy);
            for (const TRect& rect : part == 0 ? revealed.pixels : revealed.mask) {
                // Missing rectangles are whole tiles, cut at the part's edge.
                for (int y = rect.y; y < rect.y + rect.h; y += 128)
                    for (int x = rect.x; x < rect.x + rect.w; x += 128) {
                        const TRect tile(x, y, std::min(128, w - x), std::min(128, h - y));
                        TRevealTask t{jobs, part, tile, p.copies.size(), 0};
                        PreparePartCell(entry, sources, part, x / 128, y / 128, p.copies);
                        t.copy1 = p.copies.size();
                        const uint32_t task = uint32_t(p.tasks.size());
                        p.tasks.push_back(t);
                        p.states.emplace_back(kTaskPlanned);
                        // The view cells the tile lands in at its layer's place.
                        const int64_t x0 = x + dx, y0 = y + dy;
                        for (int64_t row = CellIndex(y0); row <= CellIndex(y0 + tile.h - 1); ++row)
                            for (int64_t col = CellIndex(x0); col <= CellIndex(x0 + tile.w - 1);
                                 ++col)
                                p.cells[CellKey(col, row)].push_back(task);
                    }
                MarkShown(i, part, rect);
            }
        }
    });
}

void CMangaViewLayerCache::RevealCell(const TRect& cell) {
    if (!plan || plan->tasks.empty()) return;
    const auto found = plan->cells.find(CellKey(CellIndex(cell.x), CellIndex(cell.y)));
    if (found == plan->cells.end()) return;
    for (uint32_t task : found->second) plan->Take(task);
}

void CMangaViewLayerCache::Settle() {
    if (!plan || plan->tasks.empty()) return;
    // After a redraw's cells most tiles are moved: only the rest go to the pool, and a few stay
    // here rather than waking it.
    TViewRevealPlan& p = *plan;
    p.left.clear();
    for (size_t i = 0; i < p.tasks.size(); ++i)
        if (p.states[i].load(std::memory_order_acquire) == kTaskPlanned)
            p.left.push_back(uint32_t(i));
    if (p.left.size() < kParallelCopyTiles) {
        for (uint32_t task : p.left) p.Take(task);
    } else {
        RunIndexQueue(TakeLeftTask, &p, int64_t(p.left.size()), 0);
    }
    p.Clear();
}

bool CMangaViewLayerCache::HasPlanned() const {
    return plan && !plan->tasks.empty();
}

void CMangaViewLayerCache::DropPlan() {
    if (plan) plan->Clear();
}

void CMangaViewLayerCache::CopyFromLayer(int entry, int part, const TRect& rect,
                                         TViewLayerCacheEntry& into) const {
    const TViewLayerCacheEntry* e = GetEntry(entry);
    CMangaEngine* doc = owner ? owner->GetEngine() : nullptr;
    CMangaLayer* layer = e && doc ? doc->GetLayer(e->layerIndex) : nullptr;
    if (layer && level >= 0) CopyPart(into, LevelSources(*layer, level), part, rect);
}

bool CMangaViewLayerCache::AnyShown(int entry, int part, const TRect& rect,
                                    const TRect& except) const {
    const TViewLayerCacheEntry* e = GetEntry(entry);
    if (!e || part < 0 || part > 1) return false;
    int h = 0, columns = 0;
    const int w = PartWidth(*e, part, h, columns);
    int c0, r0, c1, r1;
    if (w <= 0 || !TileSpan(rect, w, h, c0, r0, c1, r1)) return false;
    int ec0 = 0, er0 = 0, ec1 = 0, er1 = 0;
    TileSpan(except, w, h, ec0, er0, ec1, er1);
    for (int row = r0; row < r1; ++row)
        for (int col = c0; col < c1; ++col) {
            const bool inside = col >= ec0 && col < ec1 && row >= er0 && row < er1;
            if (!inside && e->shown[part][size_t(col + row * columns)]) return true;
        }
    return false;
}

void CMangaViewLayerCache::MarkShown(int entry, int part, const TRect& rect) {
    TViewLayerCacheEntry* e = GetEntry(entry);
    if (!e || part < 0 || part > 1) return;
    int h = 0, columns = 0;
    const int w = PartWidth(*e, part, h, columns);
    int c0, r0, c1, r1;
    if (w <= 0 || !TileSpan(rect, w, h, c0, r0, c1, r1)) return;
    for (int row = r0; row < r1; ++row)
        for (int col = c0; col < c1; ++col) e->shown[part][size_t(col + row * columns)] = 1;
}

void CMangaViewLayerCache::UpdateActiveLayer(int margin) {
    CMangaEngine* doc = owner ? owner->GetEngine() : nullptr;
    const int current =
        doc && doc->GetLayers()->GetCount() > 0 ? doc->GetLayers()->GetCurrent() : -1;
    Update(std::vector<int32_t>{current}, margin);
}

void CMangaViewLayerCache::Drop() {
    DropPlan();
    entries.clear();
    revealFill = nullptr;
    revealTiles = nullptr;
    active = 0;
}

int CMangaViewLayerCache::GetLayerIndex(int entry) const {
    return entry >= 0 && entry < GetCount() ? entries[size_t(entry)].layerIndex : -1;
}

int CMangaViewLayerCache::FindEntry(int layerIndex) const {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].layerIndex == layerIndex) return int(i);
    return -1;
}

const TViewLayerCacheEntry* CMangaViewLayerCache::GetEntry(int entry) const {
    return entry >= 0 && entry < GetCount() ? &entries[size_t(entry)] : nullptr;
}

TViewLayerCacheEntry* CMangaViewLayerCache::GetEntry(int entry) {
    return entry >= 0 && entry < GetCount() ? &entries[size_t(entry)] : nullptr;
}

}  // namespace neet
