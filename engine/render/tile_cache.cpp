// The display tile cache: valid bits, invalidation and the tile renders into the cached picture.
#include "engine/render/tile_cache.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/document/document.h"
#include "engine/render/drawer.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Both allocations are nothrow, so either pointer may stay null and later methods test for that.
// No valid bits are made here; they come with the first successful Resize.
CMangaTileCache::CMangaTileCache(CMangaEngine* e) : document(e) {
    image.reset(new (std::nothrow) CImageTile<CImage32, 128>());
    mips.reset(new (std::nothrow) CImageTileMip32());
    if (image && mips) mips->AttachBase(image.get());
}

CMangaTileCache::~CMangaTileCache() {
    // The chain points at the picture, so it goes first.
    mips.reset();
    image.reset();
}

int CMangaTileCache::GetWidth() const {
    return image ? image->width : 0;
}

int CMangaTileCache::GetHeight() const {
    return image ? image->height : 0;
}

int CMangaTileCache::GetColumns() const {
    return image ? image->columns : 0;
}

int CMangaTileCache::GetRows() const {
    return image ? image->rows : 0;
}

// Builds the picture, mip chain and bits in locals and swaps them in only at the end, so a false
// return leaves the current picture and its bits as they were. Neither changedRect nor the
// watchers are touched.
bool CMangaTileCache::Resize(int width, int height) {
    if (width < 0 || height < 0 || width > CImageTile<CImage32, 128>::kMaxSide ||
        height > CImageTile<CImage32, 128>::kMaxSide)
        return false;
    // Everything new is had before anything old goes.
    std::unique_ptr<CImageTile<CImage32, 128>> newImage(new (std::nothrow)
                                                            CImageTile<CImage32, 128>());
    std::unique_ptr<CImageTileMip32> newMips(new (std::nothrow) CImageTileMip32());
    if (!newImage || !newMips || !newImage->Resize(width, height)) return false;
    // Each level must be there first, since the size check after AttachBase uses GetLevel's result
    // without a null test.
    for (int n = 1; n <= kMipLevelCount; ++n)
        if (!newMips->GetLevel(n)) return false;
    if (!newMips->AttachBase(newImage.get())) return false;
    for (int n = 1; n <= kMipLevelCount; ++n) {
        const auto* level = newMips->GetLevel(n);
        if (level->width != MipLevelSide(width, n) || level->height != MipLevelSide(height, n))
            return false;
    }
    const uint64_t count = uint64_t(newImage->columns) * uint64_t(newImage->rows);
    std::unique_ptr<uint64_t[]> bits;
    if (count > 0) {
        // One bit per tile, rounded up to whole words: 130 tiles take (130 + 63) / 64 = 3 words.
        // The trailing parentheses zero them, so every tile starts out as needing a render.
        bits.reset(new (std::nothrow) uint64_t[(count + 63) / 64]());
        if (!bits) return false;
    }
    // The old chain goes while the picture it points at still exists; assigning image first would
    // leave it dangling for a moment.
    mips = std::move(newMips);
    image = std::move(newImage);
    valid = std::move(bits);
    tileCount = count;
    missedWhileOff = false;
    return true;
}

void CMangaTileCache::ClearAllBits() {
    if (valid && tileCount > 0) std::memset(valid.get(), 0, WordCount() * sizeof(uint64_t));
}

// Returns the first clear bit at or after from, or tileCount when there is none. With from = 70
// the search starts in word 1 with its low 6 bits masked off; if that word's bits 0 to 9 are set,
// the answer is 64 + 10 = 74.
uint64_t CMangaTileCache::FindClearBit(uint64_t from) const {
    if (!valid) return tileCount;
    for (uint64_t word = from >> 6; word < WordCount(); ++word) {
        uint64_t free = ~valid[word];
        if (word == (from >> 6)) free &= ~uint64_t(0) << (from & 63);
        if (free) {
            const uint64_t bit = word * 64 + uint64_t(__builtin_ctzll(free));
            // Padding bits after the last tile are zero and look free, so a hit there counts as
            // none.
            return bit < tileCount ? bit : tileCount;
        }
    }
    return tileCount;
}

// While the cache is off only a flag is kept, not which tiles changed, so the first use after it
// is enabled again has to drop every bit.
void CMangaTileCache::CatchUp() {
    if (!enabled || !missedWhileOff) return;
    ClearAllBits();
    missedWhileOff = false;
}

// changedRect and the watchers get the clipped area even while the cache is off, because both come
// before MarkDirty looks at enabled.
void CMangaTileCache::Invalidate(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    const TRect r = TRect::Intersect(TRect(x, y, w, h), TRect(0, 0, GetWidth(), GetHeight()));
    if (r.w <= 0 || r.h <= 0) return;
    changedRect.Union(r);
    if (!watchers.empty()) TellWatchers(r);
    MarkDirty(r.x, r.y, r.w, r.h);
    if (renderAtOnce) RenderDirtyTiles();
}

void CMangaTileCache::InvalidateAll() {
    if (GetWidth() > 0 && GetHeight() > 0) {
        changedRect.Union(TRect(0, 0, GetWidth(), GetHeight()));
        if (!watchers.empty()) TellWatchers(TRect(0, 0, GetWidth(), GetHeight()));
    }
    ClearAllBits();
    // Every bit is already clear, on or off, so nothing remains to catch up on.
    missedWhileOff = false;
    if (renderAtOnce) RenderDirtyTiles();
}

// Only a weak reference is kept: the reader owns the rectangle, and letting go of it ends the
// watch.
void CMangaTileCache::Watch(const std::shared_ptr<TRect>& rect) {
    // Readers that went away leave expired entries; they are dropped here.
    watchers.erase(std::remove_if(watchers.begin(), watchers.end(),
                                  [](const std::weak_ptr<TRect>& w) { return w.expired(); }),
                   watchers.end());
    if (rect) watchers.push_back(rect);
}

void CMangaTileCache::TellWatchers(const TRect& r) {
    for (const std::weak_ptr<TRect>& w : watchers)
        if (std::shared_ptr<TRect> rect = w.lock()) rect->Union(r);
}

// Touches only the bits or the missed flag, leaving changedRect and the watchers to Invalidate.
void CMangaTileCache::MarkDirty(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    TRect r = TRect::Intersect(TRect(x, y, w, h), TRect(0, 0, GetWidth(), GetHeight()));
    if (r.w <= 0 || r.h <= 0) return;
    if (!enabled) {
        missedWhileOff = true;
        return;
    }
    CatchUp();
    if (!valid) return;
    // From here r counts tiles instead of pixels, as the loops and the bit index need.
    r.ToGridCells(kTileSize);
    const uint64_t columns = uint64_t(GetColumns());
    for (int row = r.y; row < r.y + r.h; ++row)
        for (int column = r.x; column < r.x + r.w; ++column)
            ClearBit(uint64_t(column) + uint64_t(row) * columns);
}

bool CMangaTileCache::RenderTile(int column, int row) {
    if (!enabled || !image || !valid || !image->InGrid(column, row)) return false;
    if (!document || !document->drawer) return false;
    // Must come before SetBit, or a later catch-up would wipe the bit of the tile just drawn.
    CatchUp();
    const uint64_t bit = uint64_t(column) + uint64_t(row) * uint64_t(GetColumns());
    if (bit >= tileCount) return false;

    // The scratch tile is kept between calls, so two renders on one cache must not overlap.
    if (!scratch) scratch.reset(new (std::nothrow) CImage32());
    if (!scratch || !scratch->Resize(kTileSize, kTileSize) || scratch->width != kTileSize ||
        scratch->height != kTileSize)
        return false;
    const size_t tileBytes = size_t(kTileSize) * kTileSize * sizeof(uint32_t);
    // Cleared each time so that nothing of the previously drawn tile can show through.
    std::memset(scratch->pixels, 0, tileBytes);

    CMangaDrawOption option;
    option.Init();
    option.background = 0;
    option.activeOnly = document->showActiveOnly;
    option.drawDraft = true;
    option.drawGuides = true;
    document->drawer->DrawTile(scratch.get(), option, column, row);

    // The picture is replaced, never blended; a tile drawn as one value stays a fill, so a
    // transparent one costs no memory. No marks of the cache's own go into the picture: the view
    // shows it as the document.
    const uint32_t* px = reinterpret_cast<const uint32_t*>(scratch->pixels);
    const uint32_t first = px[0];
    bool uniform = true;
    for (size_t i = 1; i < size_t(kTileSize) * kTileSize && uniform; ++i) uniform = px[i] == first;
    bool stored = true;
    if (uniform) {
        image->SetTileValue(column, row, first);
    } else if (CImage32* tile = image->GetTile(column, row)) {
        std::memcpy(tile->pixels, scratch->pixels, tileBytes);
    } else {
        // No tile to hold it: the old picture must not stay either.
        image->ClearTile(column, row);
        stored = false;
    }
    // Also runs when the tile could not be stored, so the smaller levels follow the cleared area.
    if (mips)
        mips->RebuildRectSerial(TRect(column * kTileSize, row * kTileSize, kTileSize, kTileSize),
                                kMipLevelCount);
    // Set last, once the picture and its levels both hold the new tile.
    if (stored) SetBit(bit);
    return stored;
}

// Stops at the first tile that fails; the tiles after it keep their clear bits, and the next call
// searches from bit 0 again.
bool CMangaTileCache::RenderDirtyTiles() {
    if (!enabled) return false;
    CatchUp();
    const uint64_t columns = uint64_t(GetColumns());
    // An empty picture has nothing to draw, and the divisions below need a nonzero column count.
    if (columns == 0) return true;
    // Rendering only sets bits, so the search goes on from the last tile drawn.
    for (uint64_t bit = FindClearBit(0); bit < tileCount; bit = FindClearBit(bit + 1)) {
        // Undoes the row-by-row numbering: with 8 columns, bit 19 is column 3 of row 2.
        if (!RenderTile(int(bit % columns), int(bit / columns))) return false;
    }
    return true;
}

bool CMangaTileCache::IsComplete() const {
    if (!enabled) return false;
    // Being const, this cannot catch up, so a pending miss is reported as incomplete even if all
    // bits are set.
    if (missedWhileOff) return false;
    if (tileCount == 0) return true;
    return FindClearBit(0) >= tileCount;
}

bool CMangaTileCache::IsTileValid(int column, int row) const {
    if (!image || !valid || !image->InGrid(column, row)) return false;
    return TestBit(uint64_t(column) + uint64_t(row) * uint64_t(GetColumns()));
}

// Stops at tileCount, so padding bits are not looked at; Resize leaves valid null only together
// with a zero tileCount.
uint64_t CMangaTileCache::CountValidTiles() const {
    uint64_t n = 0;
    for (uint64_t bit = 0; bit < tileCount; ++bit) n += TestBit(bit) ? 1 : 0;
    return n;
}

}  // namespace neet
