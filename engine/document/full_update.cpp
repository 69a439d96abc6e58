// The full update after the active layer or the tree changed, the refreshes around it, and the
// merged-row cache the bucket fill reads.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/system/profiler.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/render/drawer.h"
#include "engine/selection/selection.h"
#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

constexpr int kBandRows = 64;

// Handed out for a row that cannot be had: transparent, and read-only so that no caller can
// leave colour in it for the next.
const uint32_t kTransparentRow[kDocumentMaxSide] = {};

}  // namespace

// --- The full update -------------------------------------------------------------------------

void CMangaEngine::UpdateAll(int index) {
    CProfiler& profiler = GetProfiler();
    profiler.Start(81);
    BackupActiveLayer();
    BackupSelection();
    BackupActiveMask();
    profiler.Stop(81);

    profiler.Start(82);
    brushWork.Prepare(width, height);
    profiler.Stop(82);

    profiler.Start(83);
    RebuildParentIndices();
    profiler.Stop(83);

    profiler.Start(84);
    RebuildThroughLists(false);
    profiler.Stop(84);

    profiler.Start(85);
    UpdateAllFolderBounds();
    UpdateLayerBounds();
    profiler.Stop(85);

    profiler.Start(86);
    if (anime && anime->enabled) {
        anime->frameList = anime->BuildFrameList();
        const int top = GetTopLevelIndex(index);
        anime->SetCurrentFrameFromLayer(top);
        anime->UpdateOnionCaches(top);
    }
    profiler.Stop(86);
}

void CMangaEngine::RefreshAfterInsert(CMangaLayer* layer) {
    if (layer) {
        layer->OnUpdate();
        layer->SetHistogramStale(1);
    }
    const int count = layers.GetCount();
    int current = -1;
    if (count > 0) {
        current = std::min(std::max(layers.GetCurrent(), 0), count - 1);
        layers.SetCurrent(current);
        layers.SelectOnly(current);
    }
    UpdateAll(current);
    PropagateActiveId();
}

void CMangaEngine::ApplyActiveMask() {
    CMangaLayer* layer = layers.GetCurrentItem();
    if (!layer || !layer->HasMask()) return;
    layer->ApplyMask();
    layer->OnUpdate();
    UpdateAll(layers.GetCurrent());
    PropagateActiveId();
}

// --- Merged-row cache ------------------------------------------------------------------------

namespace {

// Makes both row tables fit the canvas; a table of another size is emptied and made again.
// False when the plain table cannot be had.
bool FitRowTables(CMangaEngine& doc) {
    const bool fits =
        doc.rowCache && doc.rowCacheCount == doc.height && doc.cachedRowWidth == doc.width;
    if (fits) return true;
    uint32_t** table = new (std::nothrow) uint32_t*[size_t(doc.height)]();
    if (!table) return false;
    for (int32_t i = 0; i < doc.rowCacheCount; ++i) delete[] doc.rowCache[i];
    delete[] doc.rowCache;
    doc.rowCache = table;
    doc.rowCacheCount = doc.height;
    doc.tintedRows.clear();
    doc.cachedRowWidth = doc.width;
    return true;
}

// Row y of the plain merged picture, compositing its 64-row band when the row is not cached;
// null when the band image or the row cannot be had.
const uint32_t* PlainRow(CMangaEngine& doc, int y) {
    if (!FitRowTables(doc)) return nullptr;
    if (doc.rowCache[y]) return doc.rowCache[y];
    if (doc.failCompositeAllocations || !doc.drawer) return nullptr;
    CImage32 band;
    if (!band.Resize(doc.width, kBandRows)) return nullptr;
    CMangaDrawOption option;
    option.background = 0;
    option.ignoreHalftone = true;
    option.activeOnly = doc.showActiveOnly;
    const int b = y / kBandRows;
    doc.drawer->DrawDefault(&band, nullptr, option, b, 0);
    const int first = b * kBandRows;
    const int last = std::min(first + kBandRows, doc.height);
    for (int row = first; row < last; ++row) {
        // A row a caller already holds keeps its address.
        if (doc.rowCache[row]) continue;
        uint32_t* copy = new (std::nothrow) uint32_t[size_t(doc.width)];
        if (!copy) continue;
        std::memcpy(copy, band.RowPtr(row - first), size_t(doc.width) * sizeof(uint32_t));
        doc.rowCache[row] = copy;
    }
    return doc.rowCache[y];
}

}  // namespace

const uint32_t* CMangaEngine::GetCompositeRow(int y, bool withSelection) {
    if (y < 0 || y >= height || width <= 0 || width > kDocumentMaxSide) return nullptr;
    CMangaSelection* selection = nullptr;
    if (withSelection) {
        selection = GetSelection(currentSelection);
        if (!selection) return nullptr;
    }
    const uint32_t* plain = PlainRow(*this, y);
    if (!plain) return kTransparentRow;
    if (!withSelection) return plain;

    if (tintedRows.size() != size_t(height)) {
        tintedRows.clear();
        tintedRows.resize(size_t(height));
    }
    std::unique_ptr<uint32_t[]>& tinted = tintedRows[size_t(y)];
    if (!tinted && !failCompositeAllocations)
        tinted.reset(new (std::nothrow) uint32_t[size_t(width)]);
    if (!tinted) return kTransparentRow;
    // Rebuilt at every call from the plain row, so the tint follows the selection as it is now
    // and a plain row is never handed out for a tinted one or the other way round.
    std::memcpy(tinted.get(), plain, size_t(width) * sizeof(uint32_t));
    CImageTile<CImage8, 128>& mask = selection->mask;
    const int n = std::min(width, mask.width);
    if (y < mask.height && n > 0) {
        uint8_t* buffer = mask.RowBuffer(-1);
        if (buffer) {
            const uint8_t* coverage = mask.GetSpan(buffer, 0, y, n);
            TPaintContext32 ctx;
            ctx.op = kOpPullToGrey;
            ctx.opacity = 255;
            ctx.RunSpanCoverage8(coverage, 0, reinterpret_cast<TPixel32*>(tinted.get()), 0, n);
        }
    }
    return tinted.get();
}

// --- Liquify over the selected layers --------------------------------------------------------

namespace {

// A rectangle moved by minus an offset, kept inside int: far rectangles end up far, never wrap.
TRect MovedBack(const TRect& r, int dx, int dy) {
    const int64_t x =
        std::min<int64_t>(std::max<int64_t>(int64_t(r.x) - dx, INT32_MIN / 2), INT32_MAX / 2);
    const int64_t y =
        std::min<int64_t>(std::max<int64_t>(int64_t(r.y) - dy, INT32_MIN / 2), INT32_MAX / 2);
    return TRect(int(x), int(y), r.w, r.h);
}

// Both maps sized to the canvas; a map of another size is replaced by an empty one.
bool FitLiquifyMap(std::unique_ptr<CImageTile<CImage64, 128>>& map, int w, int h) {
    if (map && map->tiles && map->width == w && map->height == h) return true;
    std::unique_ptr<CImageTile<CImage64, 128>> fresh(new (std::nothrow)
                                                         CImageTile<CImage64, 128>());
    if (!fresh || !fresh->Resize(w, h)) return false;
    map = std::move(fresh);
    return true;
}

}  // namespace

CImageTile<CImage64, 128>* CMangaEngine::GetLiquifyMap() {
    if (width <= 0 || height <= 0) return nullptr;
    if (!FitLiquifyMap(liquifyMap, width, height)) return nullptr;
    if (!FitLiquifyMap(liquifyMapCopy, width, height)) return nullptr;
    return liquifyMap.get();
}

void CMangaEngine::ApplyLiquifyToLayers(int mode, const TRect& rect, bool whole, bool markChanged) {
    if (!layers.GetCurrentItem()) return;
    CImageTile<CImage64, 128>* map = GetLiquifyMap();
    if (!map) return;
    TRect area = rect;
    if (area.w <= 0 || area.h <= 0) area.Clear();
    if (area.IsEmpty()) return;
    if (whole) {
        // Pixels moved from beyond the step's rectangle are drawn too.
        int reachX = 1, reachY = 1;
        GetMaxDisplacement(*map, area, reachX, reachY);
        area.Inflate(reachX, reachY);
    }
    std::vector<TRect> cells;
    for (int i = 0; i < layers.GetCount(); ++i) {
        CMangaLayer* layer = GetLayer(i);
        if (!layer || !layer->GetVisible() || layer->GetLocked() || !IsSelectedInTree(i)) continue;
        const TRect local =
            TRect::Intersect(MovedBack(area, layer->GetOffsetX(), layer->GetOffsetY()),
                             TRect(0, 0, layer->GetWidth(), layer->GetHeight()));
        if (local.IsEmpty()) continue;
        cells.clear();
        if (whole) {
            layer->GetBackupGrid().MarkRect(local);
            layer->GetBackupGrid().TakeDirtyRects(cells);
        }
        layer->ApplyLiquify(cells, *map, mode, area);
        layer->UpdateCacheRect(local);
        if (markChanged) layer->MarkChanged();
    }
}

void CMangaEngine::ResetLiquify() {
    if (liquifyMap) liquifyMap->ClearToDefault();
    if (liquifyMapCopy) liquifyMapCopy->ClearToDefault();
    ClearLayerBackups();
}

// --- Other refreshes -------------------------------------------------------------------------

void CMangaEngine::RefreshHalftones() {
    for (int i = 0; i < layers.GetCount(); ++i) {
        CMangaLayer* layer = GetLayer(i);
        if (layer && layer->Is8bpp()) {
            layer->RefreshHalftone();
            layer->RebuildHalftone();
        }
        // Text objects are rendered at the document's resolution, so they follow it.
        if (layer) layer->RenderVectorTexts();
    }
}

void CMangaEngine::ClearStrokeWork(bool clearBackups) {
    // A finished stroke leaves nothing behind but the liquify displacement.
    brushWork.Clear(true, false);
    brushWork.ClearStrokeImages();
    if (clearBackups) ClearLayerBackups();
}

void CMangaEngine::ClearChangedFlags() {
    for (int i = 0; i < layers.GetCount(); ++i)
        if (CMangaLayer* layer = GetLayer(i)) layer->SetChanged(0);
}

}  // namespace neet
