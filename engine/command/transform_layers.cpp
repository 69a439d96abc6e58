#include "engine/command/transform_layers.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/geometry/rect.h"
#include "engine/command/transform_cover_internal.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo_tiles.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "image/transform/transform.h"

namespace neet {

namespace {

constexpr int kTile = 128;

template <class Tile>
bool Failed(const Tile& image, uint64_t before) {
    return image.CountFailedAllocations() != before;
}

// The tiles of image that rect (image coordinates) reaches, as [c0, c1] x [r0, r1]; false when
// it reaches none.
template <class Tile>
bool TileSpan(const Tile& image, const TRect& rect, int& c0, int& r0, int& c1, int& r1) {
    const TRect r = TRect::Intersect(rect, TRect(0, 0, image.width, image.height));
    if (r.IsEmpty() || r.w <= 0 || r.h <= 0) return false;
    c0 = r.x / kTile;
    r0 = r.y / kTile;
    c1 = (r.x + r.w - 1) / kTile;
    r1 = (r.y + r.h - 1) / kTile;
    return true;
}

// A copy of image's size holding the tiles rect reaches. Null when memory runs out.
template <class Tile>
std::unique_ptr<Tile> KeepTiles(const Tile& image, const TRect& rect) {
    std::unique_ptr<Tile> keep(new (std::nothrow) Tile());
    if (!keep || !keep->Resize(image.width, image.height)) return nullptr;
    keep->defaultFill = image.defaultFill;
    int c0, r0, c1, r1;
    if (!TileSpan(image, rect, c0, r0, c1, r1)) return keep;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (!keep->CopyTile(c, r, image)) return nullptr;
    return keep;
}

// Moves the kept tiles back into image, replacing what is there: no memory is needed, so a
// restore cannot fail half way, and no change is counted. The keep is left empty.
template <class Tile>
void MoveTilesBack(Tile& image, Tile& keep, const TRect& rect) {
    if (keep.width != image.width || keep.height != image.height) return;
    int c0, r0, c1, r1;
    if (!TileSpan(image, rect, c0, r0, c1, r1)) return;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const int i = c + r * image.columns;
            delete image.tiles[i];
            image.tiles[i] = keep.tiles[i];
            image.fills[i] = keep.fills[i];
            keep.tiles[i] = nullptr;
        }
}

// Copies the kept tiles back into image, replacing what is there, without counting the change;
// the keep stays whole. A tile that cannot be had is moved back instead, so the image always
// ends as the keep was.
template <class Tile>
void CopyTilesBack(Tile& image, Tile& keep, const TRect& rect) {
    if (keep.width != image.width || keep.height != image.height) return;
    int c0, r0, c1, r1;
    if (!TileSpan(image, rect, c0, r0, c1, r1)) return;
    const bool counted = image.noCount;
    image.noCount = true;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            if (image.CopyTile(c, r, keep)) continue;
            const int i = c + r * image.columns;
            delete image.tiles[i];
            image.tiles[i] = keep.tiles[i];
            image.fills[i] = keep.fills[i];
            keep.tiles[i] = nullptr;
        }
    image.noCount = counted;
}

// The w x h copy of image at (x, y) (image coordinates), kept to the selection's part when there
// is one (selection pixel (sx, sy) over copy pixel (0, 0)), with its reduced copies.
template <class Tile, class Mip>
bool MakeWork(const Tile& image, int x, int y, int w, int h, const CImageTile8* selection, int sx,
              int sy, std::unique_ptr<Tile>& work, std::unique_ptr<Mip>& mip) {
    work.reset(new (std::nothrow) Tile());
    if (!work || !work->Resize(w, h)) return false;
    const uint64_t before = work->CountFailedAllocations();
    work->BltCopy(0, 0, image, x, y, w, h);
    if (selection) Cover(*work, 0, 0, *selection, sx, sy, w, h, true);
    if (Failed(*work, before)) return false;
    mip.reset(new (std::nothrow) Mip());
    if (!mip || !mip->AttachBase(work.get()) || !mip->RebuildAll()) return false;
    return true;
}

// Erases the selection's part of rect (image coordinates; selection pixel = image pixel +
// (ox, oy)) or, without a selection, every tile rect reaches, without counting the change.
template <class Tile>
bool CutImage(Tile& image, const TRect& rect, const CImageTile8* selection, int ox, int oy) {
    const TRect r = TRect::Intersect(rect, TRect(0, 0, image.width, image.height));
    if (r.IsEmpty() || r.w <= 0 || r.h <= 0) return true;
    const bool counted = image.noCount;
    image.noCount = true;
    const uint64_t before = image.CountFailedAllocations();
    if (selection) {
        Cover(image, r.x, r.y, *selection, r.x + ox, r.y + oy, r.w, r.h, false);
    } else {
        // The bounds hold all the content, so the tiles they reach hold nothing else.
        int c0, r0, c1, r1;
        TileSpan(image, r, c0, r0, c1, r1);
        for (int row = r0; row <= r1; ++row)
            for (int c = c0; c <= c1; ++c) image.ClearTile(c, row);
    }
    image.noCount = counted;
    return !Failed(image, before);
}

// A pen layer's image erased over the rectangle only.
bool CutRect(CImageTile32& image, const TRect& rect) {
    const TRect r = TRect::Intersect(rect, TRect(0, 0, image.width, image.height));
    if (r.IsEmpty() || r.w <= 0 || r.h <= 0) return true;
    const bool counted = image.noCount;
    image.noCount = true;
    const bool ok = image.FillRect(r.x, r.y, r.w, r.h, 0);
    image.noCount = counted;
    return ok;
}

const CImageTile8* SelectionCover(const CMangaEngine& document) {
    CMangaSelection* selection = document.GetSelection(document.currentSelection);
    return selection && selection->IsSelected() ? &selection->mask : nullptr;
}

// Keeps the tiles of a layer's pixels (when pixels) and mask (when mask) that the document
// rectangle source reaches.
bool KeepLayer(const CMangaLayer& layer, const TRect& source, bool pixels, bool mask,
               TTransformKeep& keep) {
    keep.layerId = layer.GetId();
    keep.rect =
        TRect(source.x - layer.GetOffsetX(), source.y - layer.GetOffsetY(), source.w, source.h);
    if (pixels) {
        switch (layer.GetKind()) {
            case kLayer64bpp:
                if (!(keep.image64 = KeepTiles(layer.GetImage64(), keep.rect))) return false;
                break;
            case kLayer32bpp:
            case kLayerPen:
                if (!(keep.image32 = KeepTiles(layer.GetImage32(), keep.rect))) return false;
                break;
            case kLayer8bpp:
                if (!(keep.image8 = KeepTiles(layer.GetImage8(), keep.rect))) return false;
                break;
            case kLayer1bpp:
                if (!(keep.image1 = KeepTiles(layer.GetImage1(), keep.rect))) return false;
                break;
            default:
                break;
        }
    }
    if (mask && layer.GetMask()) {
        const CMangaLayerMask& m = *layer.GetMask();
        keep.maskRect =
            TRect(source.x - m.GetOffsetX(), source.y - m.GetOffsetY(), source.w, source.h);
        if (!(keep.mask = KeepTiles(m.image, keep.maskRect))) return false;
    }
    return true;
}

template <class Tile>
void PutTilesBack(Tile& image, std::unique_ptr<Tile>& keep, const TRect& rect,
                  CUndoTileDonation* donation) {
    if (!donation) {
        MoveTilesBack(image, *keep, rect);
        keep.reset();
        return;
    }
    CopyTilesBack(image, *keep, rect);
    donation->Offer(image, *keep);
}

// The kept tiles back in the layer. Without a donation the keep is used up (a second restore
// does nothing); with one the layer gets copies and the keep is offered to the next history
// step, which takes its tiles instead of saving the layer's.
void PutLayerBack(CMangaLayer& layer, TTransformKeep& keep, CUndoTileDonation* donation) {
    bool changed = true;
    if (keep.image64 && layer.GetKind() == kLayer64bpp) {
        PutTilesBack(layer.GetImage64(), keep.image64, keep.rect, donation);
    } else if (keep.image32 && layer.Is32bppOrPen()) {
        PutTilesBack(layer.GetImage32(), keep.image32, keep.rect, donation);
    } else if (keep.image8 && layer.Is8bpp()) {
        PutTilesBack(layer.GetImage8(), keep.image8, keep.rect, donation);
    } else if (keep.image1 && layer.Is1bpp()) {
        PutTilesBack(layer.GetImage1(), keep.image1, keep.rect, donation);
    } else {
        changed = false;
    }
    if (!donation) {
        keep.image64.reset();
        keep.image32.reset();
        keep.image8.reset();
        keep.image1.reset();
    }
    if (changed) layer.UpdateCacheRect(keep.rect);
    if (keep.mask && layer.GetMask()) {
        CMangaLayerMask& m = *layer.GetMask();
        PutTilesBack(m.image, keep.mask, keep.maskRect, donation);
        m.UpdateRect(keep.maskRect);
    }
    if (!donation) keep.mask.reset();
}

// Erases what the capture takes from a raster layer's pixels (1, 8, 32, 64 bits; a pen layer
// over the rectangle only).
bool CutLayer(CMangaLayer& layer, const TRect& source, const CImageTile8* selection) {
    const int ox = layer.GetOffsetX(), oy = layer.GetOffsetY();
    const TRect r(source.x - ox, source.y - oy, source.w, source.h);
    bool ok = true;
    switch (layer.GetKind()) {
        case kLayer64bpp:
            ok = CutImage(layer.GetImage64(), r, selection, ox, oy);
            break;
        case kLayer32bpp:
            ok = CutImage(layer.GetImage32(), r, selection, ox, oy);
            break;
        case kLayerPen:
            ok = CutRect(layer.GetImage32(), r);
            break;
        case kLayer8bpp:
            ok = CutImage(layer.GetImage8(), r, selection, ox, oy);
            break;
        case kLayer1bpp:
            ok = CutImage(layer.GetImage1(), r, selection, ox, oy);
            break;
        default:
            return true;
    }
    layer.UpdateCacheRect(r);
    return ok;
}

// The entry of one layer: its kept tiles and its work copies. False when memory runs out.
bool BuildEntry(CMangaEngine& document, int index, const TRect& s, const CImageTile8* selection,
                TTransformEntry& e) {
    CMangaLayer& layer = *document.GetLayer(index);
    bool pixels = false, maskTarget = false;
    layer.GetTargets(pixels, maskTarget);
    e.layerIndex = index;
    e.layerId = layer.GetId();
    if (!KeepLayer(layer, s, pixels && !layer.IsFolder(), maskTarget, e.keep)) return false;
    const int lx = s.x - layer.GetOffsetX(), ly = s.y - layer.GetOffsetY();
    if (pixels) {
        switch (layer.GetKind()) {
            case kLayer64bpp:
                if (!MakeWork(layer.GetImage64(), lx, ly, s.w, s.h, selection, s.x, s.y, e.work64,
                              e.mip64))
                    return false;
                break;
            case kLayer32bpp:
                if (!MakeWork(layer.GetImage32(), lx, ly, s.w, s.h, selection, s.x, s.y, e.work32,
                              e.mip32))
                    return false;
                break;
            case kLayerPen:
                // Exactly the source rectangle counts as selected.
                if (!MakeWork(layer.GetImage32(), lx, ly, s.w, s.h, nullptr, 0, 0, e.work32,
                              e.mip32))
                    return false;
                break;
            case kLayer8bpp:
                if (!MakeWork(layer.GetImage8(), lx, ly, s.w, s.h, selection, s.x, s.y, e.work8,
                              e.mip8))
                    return false;
                break;
            case kLayer1bpp:
                if (!MakeWork(layer.GetImage1(), lx, ly, s.w, s.h, selection, s.x, s.y, e.work1,
                              e.mip1))
                    return false;
                break;
            case kLayerFolder: {
                CImageTile32 look;
                if (!look.Resize(document.GetWidth(), document.GetHeight())) return false;
                if (!CMangaEngine::RenderFolderContents(index, &look, &document, nullptr))
                    return false;
                if (!MakeWork(look, s.x, s.y, s.w, s.h, selection, s.x, s.y, e.work32, e.mip32))
                    return false;
                int first = 0, last = -1;
                if (document.GetFolderContentRange(index, first, last)) {
                    for (int j = first; j < last; ++j) {
                        const CMangaLayer* inner = document.GetLayer(j);
                        if (!inner || !(inner->IsBitmapOrPen() || inner->HasMask())) continue;
                        TTransformKeep keep;
                        if (!KeepLayer(*inner, s, inner->IsBitmapOrPen(), true, keep)) return false;
                        e.folderKeeps.push_back(std::move(keep));
                    }
                }
                break;
            }
            default:
                break;
        }
    }
    if (maskTarget && layer.GetMask()) {
        const CMangaLayerMask& m = *layer.GetMask();
        if (!MakeWork(m.image, s.x - m.GetOffsetX(), s.y - m.GetOffsetY(), s.w, s.h, selection, s.x,
                      s.y, e.workMask, e.mipMask))
            return false;
    }
    return true;
}

void NotifyLayer(CMangaDocumentView* view, const TRect& source) {
    if (view) view->InvalidateDocumentRect(source);
}

// The cut of one entry's layer (a folder: every raster layer inside it).
bool CutEntry(CMangaEngine& document, const TTransformEntry& e, const TRect& s,
              const CImageTile8* selection) {
    CMangaLayer* layer = document.GetLayer(e.layerIndex);
    if (!layer) return true;
    bool pixels = false, maskTarget = false;
    layer->GetTargets(pixels, maskTarget);
    if (!pixels) return true;
    if (!layer->IsFolder()) return CutLayer(*layer, s, selection);
    bool ok = true;
    for (const TTransformKeep& keep : e.folderKeeps) {
        CMangaLayer* inner = document.GetLayerById(keep.layerId);
        // Pen layers in a folder keep their strokes until the commit.
        if (inner && inner->IsBitmap()) ok = CutLayer(*inner, s, selection) && ok;
    }
    return ok;
}

}  // namespace

TRect GetTransformSourceBounds(const CMangaEngine& document) {
    TRect r = document.GetEditBounds(true);
    if (r.w <= 0 || r.h <= 0) return TRect();
    return r;
}

bool CaptureTransformLayers(CTransform& transform, CMangaEngine& document, bool cut,
                            CMangaDocumentView* view) {
    const TRect s = GetTransformSourceBounds(document);
    if (s.IsEmpty()) return false;
    const CImageTile8* selection = SelectionCover(document);
    std::vector<std::unique_ptr<TTransformEntry>> built;
    const int count = document.GetLayers()->GetCount();
    for (int i = 0; i < count; ++i) {
        const CMangaLayer* layer = document.GetLayer(i);
        if (!layer || !document.GetLayers()->IsSelected(i) || document.IsAncestorSelected(i))
            continue;
        if (!(layer->IsBitmap() || layer->IsFolder() || layer->IsPen())) continue;
        std::unique_ptr<TTransformEntry> e(new (std::nothrow) TTransformEntry());
        if (!e || !BuildEntry(document, i, s, selection, *e)) return false;
        built.push_back(std::move(e));
    }
    transform.ResetForCapture(cut, s);
    for (auto& e : built)
        if (!transform.AddEntry(std::move(e))) {
            transform.End();
            return false;
        }
    if (cut) {
        bool ok = true;
        for (int i = 0; i < transform.EntryCount() && ok; ++i)
            ok = CutEntry(document, *transform.GetEntry(i), s, selection);
        if (!ok) {
            RestoreTransformLayers(transform, document, view);
            transform.End();
            return false;
        }
    }
    NotifyLayer(view, s);
    return true;
}

bool StartTransform(CTransform& transform, CMangaEngine& document, ETransformStart how, bool cut,
                    CMangaDocumentView* view) {
    if (!CaptureTransformLayers(transform, document, cut, view)) return false;
    switch (how) {
        case ETransformStart::kMove:
            transform.BeginMove();
            break;
        case ETransformStart::kFree:
            transform.BeginFree();
            break;
        case ETransformStart::kDistort:
            transform.BeginDistort();
            break;
        case ETransformStart::kMesh:
            transform.BeginMesh();
            break;
    }
    return true;
}

void RestoreTransformLayers(CTransform& transform, CMangaEngine& document, CMangaDocumentView* view,
                            CUndoTileDonation* donation) {
    for (int i = 0; i < transform.EntryCount(); ++i) {
        TTransformEntry& e = *transform.GetEntry(i);
        if (CMangaLayer* layer = document.GetLayerById(e.layerId))
            PutLayerBack(*layer, e.keep, donation);
        for (TTransformKeep& keep : e.folderKeeps)
            if (CMangaLayer* inner = document.GetLayerById(keep.layerId))
                PutLayerBack(*inner, keep, donation);
    }
    NotifyLayer(view, transform.GetSourceRect());
}

void CancelTransform(CTransform& transform, CMangaEngine& document, CMangaDocumentView* view) {
    if (!transform.IsActive()) return;
    RestoreTransformLayers(transform, document, view);
    transform.End();
}

bool UndoTransformStep(CTransform& transform, CMangaEngine& document, CMangaDocumentView* view) {
    bool cancel = false;
    transform.Undo(cancel);
    if (cancel) CancelTransform(transform, document, view);
    return cancel;
}

}  // namespace neet
