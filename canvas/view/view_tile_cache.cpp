// The view tile cache.
#include "canvas/view/view_tile_cache.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "canvas/view/view_renderer.h"
#include "engine/document/document.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"

namespace neet {

CMangaViewTileCache::CMangaViewTileCache(CMangaView* ownerView) : owner(ownerView) {
    Resize(128, 128);
}

CMangaViewTileCache::~CMangaViewTileCache() {
    Clear();
}

int CMangaViewTileCache::SquareSide(double scale) {
    if (!(scale > 0) || !(scale <= 1.0)) return 0;
    const double side = 128.0 / scale;
    return side > double(1 << 30) ? 0 : int(side);
}

bool CMangaViewTileCache::Resize(int viewWidth, int viewHeight) {
    Clear();
    slotArray.reset();
    index.reset();
    indexMask = 0;
    slotCount = 0;
    usedEnd = 0;
    const int w = std::min(std::max(viewWidth, 1), kMaxViewSide);
    const int h = std::min(std::max(viewHeight, 1), kMaxViewSide);
    const int count = (w / kTileSide + 1) * (h / kTileSide + 1) * 16;
    size_t positions = 1;
    while (positions < size_t(count) * kIndexLoad) positions <<= 1;
    slotArray.reset(new (std::nothrow) TViewTileSlot[size_t(count)]);
    index.reset(new (std::nothrow) int[positions]);
    if (!slotArray || !index) {
        slotArray.reset();
        index.reset();
        return false;
    }
    indexMask = positions - 1;
    slotCount = count;
    IndexClear();
    spares.reserve(size_t(count));
    return true;
}

void CMangaViewTileCache::Free(TViewTileSlot& slot) {
    if (slot.image) {
        const int i = int(&slot - slotArray.get());
        IndexErase(i);
        --occupied;
        if (slot.scale == trackedScale) --trackedCount;
        const int side = SquareSide(slot.scale);
        if (slot.rect.x % side != 0 || slot.rect.y % side != 0) --offGrid;
        firstFree = std::min(firstFree, i);
    }
    KeepSpare(std::move(slot.image));
    slot.scale = 1.0;
    slot.dirty.Clear();
}

void CMangaViewTileCache::KeepSpare(std::unique_ptr<CImage32> image) {
    if (!image || image->width != kTileSide || image->height != kTileSide) return;
    if (int64_t(spares.size()) + occupied >= slotCount) return;
    // The list's room is made when the slots are, so keeping never allocates.
    if (spares.size() < spares.capacity()) spares.push_back(std::move(image));
}

void CMangaViewTileCache::Clear() {
    for (int i = 0; i < usedEnd; ++i) {
        TViewTileSlot& slot = slotArray[i];
        slot.image.reset();
        slot.scale = 1.0;
        slot.dirty.Clear();
    }
    spares.clear();
    usedEnd = 0;
    IndexClear();
}

// --- The index -----------------------------------------------------------------------------------

size_t CMangaViewTileCache::HomeOf(int x, int y, double scale) const {
    uint64_t bits = 0;
    std::memcpy(&bits, &scale, sizeof bits);
    uint64_t h = ((uint64_t(uint32_t(x)) << 32) | uint32_t(y)) * 0x9E3779B97F4A7C15ull;
    h ^= bits * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return size_t(h) & indexMask;
}

void CMangaViewTileCache::IndexClear() {
    if (index) std::fill_n(index.get(), indexMask + 1, -1);
    occupied = 0;
    firstFree = 0;
    trackedScale = 0.0;
    trackedCount = 0;
    offGrid = 0;
}

void CMangaViewTileCache::IndexInsert(int slot) {
    const TViewTileSlot& s = slotArray[slot];
    size_t h = HomeOf(s.rect.x, s.rect.y, s.scale);
    while (index[h] >= 0) h = (h + 1) & indexMask;
    index[h] = slot;
}

void CMangaViewTileCache::IndexErase(int slot) {
    const TViewTileSlot& s = slotArray[slot];
    size_t i = HomeOf(s.rect.x, s.rect.y, s.scale);
    while (index[i] != slot) {
        if (index[i] < 0) return;  // not indexed
        i = (i + 1) & indexMask;
    }
    // Later entries of the run move back into the hole unless that would put them before their
    // home position, so every entry stays reachable from its home without markers.
    for (size_t j = (i + 1) & indexMask; index[j] >= 0; j = (j + 1) & indexMask) {
        const TViewTileSlot& t = slotArray[index[j]];
        const size_t k = HomeOf(t.rect.x, t.rect.y, t.scale);
        const bool staysAfterHome = i <= j ? (i < k && k <= j) : (i < k || k <= j);
        if (staysAfterHome) continue;
        index[i] = index[j];
        i = j;
    }
    index[i] = -1;
}

int CMangaViewTileCache::FindSlot(int x, int y, double scale) const {
    if (!index || SquareSide(scale) <= 0) return -1;
    for (size_t h = HomeOf(x, y, scale);; h = (h + 1) & indexMask) {
        const int i = index[h];
        if (i < 0) return -1;
        const TViewTileSlot& s = slotArray[i];
        if (s.rect.x == x && s.rect.y == y && s.scale == scale) return i;
    }
}

void CMangaViewTileCache::EvictLeastRecent() {
    // Only a full cache evicts.
    if (occupied < slotCount) return;
    int oldest = -1;
    for (int i = 0; i < slotCount; ++i) {
        if (!slotArray[i].image) return;
        if (oldest < 0 || slotArray[i].stamp < slotArray[oldest].stamp) oldest = i;
    }
    if (oldest >= 0) Free(slotArray[oldest]);
}

const TViewTileSlot* CMangaViewTileCache::GetSlot(int i) const {
    return i >= 0 && i < slotCount ? &slotArray[i] : nullptr;
}

int CMangaViewTileCache::Search(int x, int y, double scale, bool& found) {
    found = false;
    const int side = SquareSide(scale);
    if (side <= 0) return -1;
    const int match = FindSlot(x, y, scale);
    if (match >= 0) {
        Stamp(slotArray[match]);
        found = true;
        return match;
    }
    while (firstFree < slotCount && slotArray[firstFree].image) ++firstFree;
    return firstFree < slotCount ? firstFree : -1;
}

bool CMangaViewTileCache::Occupy(TViewTileSlot& slot, int x, int y, double scale) {
    if (!spares.empty()) {
        slot.image = std::move(spares.back());
        spares.pop_back();
    } else {
        std::unique_ptr<CImage32> image(new (std::nothrow) CImage32());
        if (!image || !image->Resize(kTileSide, kTileSide)) return false;
        slot.image = std::move(image);
    }
    slot.scale = scale;
    slot.dirty.Clear();
    const int side = SquareSide(scale);
    slot.rect = TRect(x, y, side, side);
    Stamp(slot);
    const int i = int(&slot - slotArray.get());
    usedEnd = std::max(usedEnd, i + 1);
    IndexInsert(i);
    ++occupied;
    if (scale == trackedScale) {
        ++trackedCount;
    } else if (trackedCount == 0) {
        trackedScale = scale;
        trackedCount = 1;
    }
    if (x % side != 0 || y % side != 0) ++offGrid;
    return true;
}

int CMangaViewTileCache::Acquire(int x, int y, double scale) {
    EvictLeastRecent();
    bool found = false;
    const int i = Search(x, y, scale, found);
    if (i < 0) return -1;
    if (found) return slotArray[i].dirty.IsEmpty() ? -1 : i;
    return Occupy(slotArray[i], x, y, scale) ? i : -1;
}

void CMangaViewTileCache::RenderSlot(CMangaViewRenderer* renderer, int slot, int x, int y,
                                     int level, double scale, int rowSlot) {
    if (!renderer || slot < 0 || slot >= slotCount) return;
    TViewTileSlot& s = slotArray[slot];
    const int side = SquareSide(scale);
    if (!s.image || side <= 0) return;
    const TRect square(x, y, side, side);
    if (s.dirty.IsEmpty() || (s.dirty.w == side && s.dirty.h == side)) {
        renderer->RenderTile(s.image.get(), square, level, scale, rowSlot);
    } else {
        // One tile pixel covers 1 / scale document pixels: the part grows to whole tile pixels.
        TRect part = s.dirty;
        part.AlignToGrid(int(1.0 / scale));
        // Without room for the part the whole tile is drawn in place.
        if (!RenderPart(renderer, s, part, x, y, level, scale, rowSlot))
            renderer->RenderTile(s.image.get(), square, level, scale, rowSlot);
    }
    s.dirty.Clear();
}

void CMangaViewTileCache::RenderSlotWithin(CMangaViewRenderer* renderer, int slot, int x, int y,
                                           int level, double scale, const TRect& area,
                                           int rowSlot) {
    if (!renderer || slot < 0 || slot >= slotCount) return;
    TViewTileSlot& s = slotArray[slot];
    const int side = SquareSide(scale);
    if (!s.image || side <= 0) return;
    // Below scale 1 a tile is composed whole, so all of it must be current.
    if (scale != 1.0) {
        RenderSlot(renderer, slot, x, y, level, scale, rowSlot);
        return;
    }
    // A fresh slot is stale all over.
    const TRect stale = s.dirty.IsEmpty() ? TRect(0, 0, side, side) : s.dirty;
    // Past the document's right and bottom edges a tile shows only the colour around it: an area
    // that reaches an edge takes the tile's part beyond it along.
    TRect local(area.x - x, area.y - y, area.w, area.h);
    if (const CMangaEngine* doc = renderer->GetEngine()) {
        if (int64_t(area.x) + area.w >= doc->GetWidth())
            local.w = std::max(local.w, side - local.x);
        if (int64_t(area.y) + area.h >= doc->GetHeight())
            local.h = std::max(local.h, side - local.y);
    }
    const TRect part = TRect::Intersect(stale, local);
    if (part == stale) {
        RenderSlot(renderer, slot, x, y, level, scale, rowSlot);
        return;
    }
    s.dirty = stale;
    // A stroke segment meets a few pixels of a tile the history just dropped: those are drawn
    // now, the rest when an update reaches it.
    if (part.IsEmpty() || !RenderPart(renderer, s, part, x, y, level, scale, rowSlot)) return;
    // What is left stays one rectangle when the part took a whole band off one side; otherwise
    // the stale rectangle is kept whole (drawing current pixels again changes nothing).
    TRect left = stale;
    if (part.w == stale.w && part.y == stale.y)
        left = TRect(stale.x, part.Bottom(), stale.w, stale.Bottom() - part.Bottom());
    else if (part.w == stale.w && part.Bottom() == stale.Bottom())
        left = TRect(stale.x, stale.y, stale.w, part.y - stale.y);
    else if (part.h == stale.h && part.x == stale.x)
        left = TRect(part.Right(), stale.y, stale.Right() - part.Right(), stale.h);
    else if (part.h == stale.h && part.Right() == stale.Right())
        left = TRect(stale.x, stale.y, part.x - stale.x, stale.h);
    s.dirty = left;
}

namespace {

// A plain 32-bit image over rows of a buffer it does not own: the per-thread scratch of partial
// tile renders, so that a stroke segment allocates nothing.
class CScratchImage32 : public CImage32 {
public:
    CScratchImage32() : CImage32(NoStorage{}) {}
    ~CScratchImage32() override { pixels = nullptr; }
    void FreePixels() override {}
    bool Resize(int w, int h) override { return w == width && h == height; }
    // Views w x h pixels of the block (at least w * h words).
    void View(uint32_t* block, int w, int h) {
        pixels = reinterpret_cast<uint8_t*>(block);
        SetGeometry(w, h, 4.0);
    }
};

}  // namespace

bool CMangaViewTileCache::RenderPart(CMangaViewRenderer* renderer, TViewTileSlot& s,
                                     const TRect& part, int x, int y, int level, double scale,
                                     int rowSlot) {
    const int w = int(part.w * scale), h = int(part.h * scale);
    if (w <= 0 || h <= 0 || w > kTileSide || h > kTileSide) return false;
    thread_local std::unique_ptr<uint32_t[]> block;
    if (!block) block.reset(new (std::nothrow) uint32_t[kTileSide * kTileSide]);
    if (!block) return false;
    CScratchImage32 temp;
    temp.View(block.get(), w, h);
    const TRect doc(x + part.x, y + part.y, part.w, part.h);
    renderer->RenderContent(&temp, doc, level, scale, rowSlot);
    Paste(*s.image, int(part.x * scale), int(part.y * scale), static_cast<const CImage32&>(temp));
    renderer->FillOutsideCanvas(s.image.get(), doc, scale);
    return true;
}

CImage32* CMangaViewTileCache::GetOrRender(CMangaViewRenderer* renderer, int x, int y, int level,
                                           double scale, bool& fromCache) {
    fromCache = false;
    EvictLeastRecent();
    bool found = false;
    const int i = Search(x, y, scale, found);
    if (i < 0) return nullptr;
    TViewTileSlot& s = slotArray[i];
    const TRect square(x, y, SquareSide(scale), SquareSide(scale));
    if (found) {
        if (s.dirty.IsEmpty()) {
            fromCache = true;
        } else {
            if (renderer) renderer->RenderTile(s.image.get(), square, level, scale, -1);
            s.dirty.Clear();
        }
        return s.image.get();
    }
    if (!Occupy(s, x, y, scale)) return nullptr;
    if (renderer) renderer->RenderTile(s.image.get(), square, level, scale, -1);
    return s.image.get();
}

CImage32* CMangaViewTileCache::Find(int x, int y, double scale) {
    const int i = FindSlot(x, y, scale);
    if (i < 0) return nullptr;
    Stamp(slotArray[i]);
    return slotArray[i].image.get();
}

void CMangaViewTileCache::InvalidateSlot(TViewTileSlot& s, const TRect& rect, double scale,
                                         int side) {
    if (s.scale != scale) {
        Free(s);
        return;
    }
    const int64_t sx0 = s.rect.x, sy0 = s.rect.y;
    const int64_t sx1 = sx0 + s.rect.w, sy1 = sy0 + s.rect.h;
    const int64_t rx1 = int64_t(rect.x) + rect.w, ry1 = int64_t(rect.y) + rect.h;
    const int64_t px0 = std::max<int64_t>(rect.x, sx0), py0 = std::max<int64_t>(rect.y, sy0);
    const int64_t px1 = std::min(rx1, sx1), py1 = std::min(ry1, sy1);
    if (px1 <= px0 || py1 <= py0) return;
    if (px1 - px0 == side && py1 - py0 == side) {
        Free(s);
        return;
    }
    s.dirty.Union(TRect(int(px0 - sx0), int(py0 - sy0), int(px1 - px0), int(py1 - py0)));
}

bool CMangaViewTileCache::InvalidateBySquares(const TRect& rect, double scale, int64_t ax0,
                                              int64_t ay0, int64_t ax1, int64_t ay1, int side) {
    if (offGrid != 0 || trackedScale != scale || trackedCount != occupied) return false;
    const int64_t columns = (ax1 - ax0) / side, rows = (ay1 - ay0) / side;
    if (columns > usedEnd || rows > usedEnd || columns * rows > usedEnd) return false;
    for (int64_t y = ay0; y < ay1; y += side) {
        if (y < INT_MIN || y > INT_MAX) continue;  // no slot's corner lies there
        for (int64_t x = ax0; x < ax1; x += side) {
            if (x < INT_MIN || x > INT_MAX) continue;
            const int i = FindSlot(int(x), int(y), scale);
            if (i >= 0) InvalidateSlot(slotArray[i], rect, scale, side);
        }
    }
    return true;
}

void CMangaViewTileCache::Invalidate(const TRect& rect, double scale) {
    const int side = SquareSide(scale);
    if (side <= 0 || rect.w <= 0 || rect.h <= 0) return;
    // The rectangle aligned outward to the squares, in 64 bits so no far-off rectangle wraps.
    auto floorTo = [side](int64_t v) {
        return (v >= 0 ? v / side : -((-v + side - 1) / side)) * side;
    };
    const int64_t ax0 = floorTo(rect.x), ay0 = floorTo(rect.y);
    const int64_t ax1 = -floorTo(-(int64_t(rect.x) + rect.w));
    const int64_t ay1 = -floorTo(-(int64_t(rect.y) + rect.h));
    // When every cached tile is of this scale and on its grid, the squares of a small
    // rectangle are looked up one by one.
    if (InvalidateBySquares(rect, scale, ax0, ay0, ax1, ay1, side)) return;
    // Otherwise every slot meets at most one square of its own scale, so walking the slots gives
    // what walking the squares would, at a cost that does not grow with the rectangle. The walk
    // also counts the slots left at this scale, so the next rectangle may take the squares.
    int atScale = 0;
    for (int i = 0; i < usedEnd; ++i) {
        TViewTileSlot& s = slotArray[i];
        if (!s.image) continue;
        const int64_t sx0 = s.rect.x, sy0 = s.rect.y;
        const int64_t sx1 = sx0 + s.rect.w, sy1 = sy0 + s.rect.h;
        if (!(sx1 <= ax0 || sx0 >= ax1 || sy1 <= ay0 || sy0 >= ay1))
            InvalidateSlot(s, rect, scale, side);
        if (s.image && s.scale == scale) ++atScale;
    }
    trackedScale = scale;
    trackedCount = atScale;
}

void CMangaViewTileCache::MarkAllDirty() {
    for (int i = 0; i < usedEnd; ++i)
        if (slotArray[i].image)
            slotArray[i].dirty = TRect(0, 0, slotArray[i].rect.w, slotArray[i].rect.h);
}

int CMangaViewTileCache::CountDirty() const {
    int n = 0;
    for (int i = 0; i < usedEnd; ++i)
        if (slotArray[i].image && !slotArray[i].dirty.IsEmpty()) ++n;
    return n;
}

bool CMangaViewTileCache::HasDirty() const {
    return CountDirty() > 0;
}

int CMangaViewTileCache::CountOccupied() const {
    int n = 0;
    for (int i = 0; i < usedEnd; ++i)
        if (slotArray[i].image) ++n;
    return n;
}

int CMangaViewTileCache::CountAtScale(double scale) const {
    int n = 0;
    for (int i = 0; i < usedEnd; ++i)
        if (slotArray[i].image && slotArray[i].scale == scale) ++n;
    return n;
}

double CMangaViewTileCache::GetUsedMegabytes() const {
    double bytes = 0;
    for (int i = 0; i < usedEnd; ++i)
        if (slotArray[i].image)
            bytes += double(slotArray[i].image->height) * slotArray[i].image->bytesPerRow;
    return bytes / 1048576.0;
}

double CMangaViewTileCache::GetCapacityMegabytes() const {
    return double(slotCount) * 65536.0 / 1048576.0;
}

}  // namespace neet
