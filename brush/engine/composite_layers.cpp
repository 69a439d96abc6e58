// The compositing steps that reach past the work images: first-touch copies of target tiles into
// the work images (what the smudging kinds read as the pre-stroke layer), erasing through every
// matching layer of the document, and the liquify step.
#include <algorithm>
#include <climits>
#include <vector>

#include "brush/engine/composite_internal.h"
#include "brush/engine/stroke_restore.h"
#include "brush/model/brush_info.h"
#include "brush/raster/copy_blit.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/tiles/gauss_blur.h"

namespace neet {

namespace {

constexpr int kTile = 128;

// Tile squares (document coordinates) of rect not copied yet this stroke, now marked. A grid not
// laid over the work image yet is laid over it first, so no tile is ever missed.
template <class Img>
std::vector<TRect> TakeNewCells(CDirtyTileGrid& grid, const Img& work, const TRect& rect) {
    std::vector<TRect> cells;
    if (grid.Width() != work.width || grid.Height() != work.height || grid.TileSize() != kTile)
        grid.Resize(work.width, work.height, kTile);
    grid.MarkRect(rect);
    grid.TakeNewTiles(cells);
    return cells;
}

// rect moved by (dx, dy), its position held to the int range (what is cut off lies far outside
// every image, and its size shrinks by as much).
TRect MovedBy(const TRect& rect, int dx, int dy) {
    auto move = [](int p, int d, int& size) {
        long long q = static_cast<long long>(p) + d;
        if (q < INT_MIN) {
            size = static_cast<int>(std::max<long long>(0, size - (INT_MIN - q)));
            q = INT_MIN;
        }
        if (q > INT_MAX) q = INT_MAX;
        return static_cast<int>(q);
    };
    TRect out = rect;
    out.x = move(rect.x, dx, out.w);
    out.y = move(rect.y, dy, out.h);
    return out;
}

// Interpolation of the document's liquify step.
constexpr int kLiquifyBilinear = 1;

}  // namespace

// --- First-touch copies --------------------------------------------------------------------------

void CBrushEngine::TakeLayerTiles64(const TRect& documentRect) {
    CImageTile64* work = targets.setColour[0];
    if (!work || !targets.layer64) return;
    for (const TRect& c : TakeNewCells(layerCopyGrid, *work, documentRect))
        CopyTiled64To64(*work, c.x, c.y, *targets.layer64, c.x - originX, c.y - originY, c.w, c.h);
}

void CBrushEngine::TakeLayerTiles32(const TRect& documentRect) {
    CImageTile64* work = targets.setColour[0];
    if (!work || !targets.layer32) return;
    for (const TRect& c : TakeNewCells(layerCopyGrid, *work, documentRect))
        CopyTiled32To64(*work, c.x, c.y, *targets.layer32, c.x - originX, c.y - originY, c.w, c.h);
}

void CBrushEngine::TakeLayerTiles16(const TRect& documentRect) {
    CImageTile16* work = targets.setDensity[0];
    if (!work || !targets.layer16) return;
    for (const TRect& c : TakeNewCells(layerCopyGrid, *work, documentRect))
        CopyTiled16To16(*work, c.x, c.y, *targets.layer16, c.x - originX, c.y - originY, c.w, c.h);
}

void CBrushEngine::TakeLayerTiles8(const TRect& documentRect) {
    CImageTile16* work = targets.setDensity[0];
    if (!work || !targets.layer8) return;
    for (const TRect& c : TakeNewCells(layerCopyGrid, *work, documentRect))
        CopyTiled8To16(*work, c.x, c.y, *targets.layer8, c.x - originX, c.y - originY, c.w, c.h);
}

namespace {

// Set s's first-touch copy of the target into its colour image, and with blurred also the
// target blurred by radius into the blur image (32- and 64-bit targets).
void TakeSetTiles(CBrushEngine& e, int set, const TRect& documentRect, const double* radius) {
    if (set < 0 || set > 2) return;
    CImageTile64* work = e.targets.setColour[set];
    if (!work) return;
    const TBrushTargets& t = e.targets;
    CImageTile64* blur = radius ? t.blur64 : nullptr;
    for (const TRect& c : TakeNewCells(e.setCopyGrids[set], *work, documentRect)) {
        const int x = c.x - e.originX;
        const int y = c.y - e.originY;
        const TRect source(x, y, c.w, c.h);
        switch (e.targetDepth) {
            case kTarget64:
                CopyTiled64To64(*work, c.x, c.y, *t.layer64, x, y, c.w, c.h);
                if (blur) BlurRect(*blur, c.x, c.y, *t.layer64, source, *radius);
                break;
            case kTarget32:
                CopyTiled32To64(*work, c.x, c.y, *t.layer32, x, y, c.w, c.h);
                if (blur) BlurRectFrom32(*blur, c.x, c.y, *t.layer32, source, *radius);
                break;
            case kTarget8:
                // Coverage composites over the tile, so it starts transparent.
                work->FillRect(c.x, c.y, c.w, c.h, 0);
                if (t.layer8) CopyTiled8To64(*work, c.x, c.y, *t.layer8, x, y, c.w, c.h);
                break;
            case kTarget1:
                work->FillRect(c.x, c.y, c.w, c.h, 0);
                if (t.layer1) CopyTiled1To64(*work, c.x, c.y, *t.layer1, x, y, c.w, c.h);
                break;
            default:
                break;
        }
    }
}

}  // namespace

void CBrushEngine::TakeLayerTilesForSet(int set, const TRect& documentRect) {
    if ((targetDepth == kTarget64 && !targets.layer64) ||
        (targetDepth == kTarget32 && !targets.layer32))
        return;
    TakeSetTiles(*this, set, documentRect, nullptr);
}

void CBrushEngine::TakeLayerTilesBlurred(int set, const TRect& documentRect, double radius) {
    if ((targetDepth == kTarget64 && !targets.layer64) ||
        (targetDepth == kTarget32 && !targets.layer32))
        return;
    TakeSetTiles(*this, set, documentRect, &radius);
}

// --- Erasing through layers ----------------------------------------------------------------------

namespace {

// The folder whose layers a "folder" erase-through reaches: the current layer itself when it is a
// folder, else the folder holding it (-1 at the top level).
int32_t EraseFolderId(const CMangaEngine& document) {
    const CMangaLayer* current = document.layers.GetCurrentItem();
    if (!current) return -2;  // no current layer: no folder matches
    return current->IsFolder() ? current->GetId() : current->GetParentId();
}

bool MatchesEraseType(const CMangaEngine& document, int index, int32_t type, int32_t folderId) {
    switch (type) {
        case 1: {
            const CMangaLayer* layer = document.GetLayer(index);
            if (folderId == -1) return layer && layer->GetParentId() == -1;
            return document.IsDescendantOf(index, folderId);
        }
        case 2:
            return document.IsSelectedInTree(index);
        default:
            return true;
    }
}

// Restores the layer over its rectangle from its own backup (first-touch copies kept in its own
// grid) and erases the density from it. Layers without a backup of their size are left alone:
// without one every composite would erase again.
template <class Img, class Ctx>
void EraseLayer(CMangaLayer& layer, Img& image, Img& backup, Ctx ctx, const TRect& local,
                const CImageTile16& density) {
    if (backup.width != image.width || backup.height != image.height) return;
    CDirtyTileGrid& grid = layer.GetBackupGrid();
    if (grid.Width() != image.width || grid.Height() != image.height || grid.TileSize() != kTile)
        grid.Resize(image.width, image.height, kTile);
    grid.MarkRect(local);
    std::vector<TRect> cells;
    grid.TakeNewTiles(cells);
    for (const TRect& c : cells) backup.CopyTile(c.x / kTile, c.y / kTile, image);
    SyncRect(image, backup, local);
    const int ox = layer.GetOffsetX();
    const int oy = layer.GetOffsetY();
    BlendTilesAlignedMT(ctx, image, -ox, -oy, density, local.Translated(ox, oy));
    layer.UpdateRect(local);
}

}  // namespace

void CBrushEngine::EraseThroughLayers(const CBrushInfo& brush, const TRect& documentRect,
                                      const CImageTile16& density) {
    CMangaEngine* document = targets.document;
    if (!document || documentRect.IsEmpty()) return;
    const bool eraseKind = brush.kind == kBrushErase;
    if (!eraseKind && !brush.IsUnified()) return;
    const int32_t type = brush.property.uEraseThroughType;
    const int32_t folderId = EraseFolderId(*document);
    const int alpha8 = brush.GetAlpha255();
    const int alpha16 = brush.GetAlpha16();
    const int count = document->layers.GetCount();
    for (int i = 0; i < count; ++i) {
        CMangaLayer* layer = document->GetLayer(i);
        if (!layer || !document->IsVisibleInTree(i) || document->IsLockedInTree(i)) continue;
        if (document->eraseThroughSkipsClipping && layer->GetClipping()) continue;
        if (!MatchesEraseType(*document, i, type, folderId)) continue;
        const bool reached = layer->Is64bpp() || layer->Is32bpp() || layer->Is8bpp() ||
                             (layer->Is1bpp() && eraseKind);
        if (!reached) continue;
        // Moved into the layer in 64 bits, so that no far rectangle overflows.
        const TRect local =
            ClipToSize(MovedBy(documentRect, -layer->GetOffsetX(), -layer->GetOffsetY()),
                       layer->GetWidth(), layer->GetHeight());
        if (local.IsEmpty()) continue;
        if (layer->Is64bpp())
            EraseLayer(*layer, layer->GetImage64(), layer->GetBackup64(),
                       MakeContext64(kOpEraseProportional, 0, alpha16), local, density);
        else if (layer->Is32bpp())
            EraseLayer(*layer, layer->GetImage32(), layer->GetBackup32(),
                       MakeContext32(kOpEraseProportional, 0, alpha8), local, density);
        else if (layer->Is8bpp())
            EraseLayer(*layer, layer->GetImage8(), layer->GetBackup8(),
                       MakeContext8(kOpSubKeepAlpha, 255, alpha8), local, density);
        else
            EraseLayer(*layer, layer->GetImage1(), layer->GetBackup1(),
                       MakeContext1(kOpSubKeepAlpha), local, density);
    }
}

// --- Liquify -------------------------------------------------------------------------------------

void CBrushEngine::CompositeLiquify(const CBrushInfo&, const TRect& rect) {
    CMangaEngine* document = targets.document;
    if (!document || rect.IsEmpty()) return;
    const CMangaLayer* current = document->layers.GetCurrentItem();
    if (!current) return;
    const TRect local = ClipToSize(rect, current->GetWidth(), current->GetHeight());
    if (local.IsEmpty()) return;
    document->ApplyLiquifyToLayers(kLiquifyBilinear,
                                   local.Translated(current->GetOffsetX(), current->GetOffsetY()),
                                   true, false);
}

}  // namespace neet
