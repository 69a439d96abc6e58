// The view tile renderer. The layer walk follows the document compositor's rules step for step,
// reading every image at the tile's mip level, so at level 0 a view tile is the compositor's
// picture of the same square.
#include "canvas/view/view_renderer.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/profiler.h"
#include "base/system/ui_scale.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/anime/anime.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/render/drawer.h"
#include "engine/render/overlay_images.h"
#include "engine/render/tile_cache.h"
#include "engine/selection/selection.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/plain/ready_buffer.h"
#include "image/spans/paint.h"
#include "image/tiles/composite_pairs.h"
#include "image/tiles/image_blit.h"
#include "image/tiles/masked_blit.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad_list.h"
#include "image/transform/quad_mapper.h"
#include "image/transform/quad_subdivide.h"
#include "image/transform/transform.h"
#include "image/transform/transform_entry.h"

namespace neet {

namespace {

using Tiled1 = CImageTile<CImage1, 128>;
using Tiled8 = CImageTile<CImage8, 128>;
using Tiled16 = CImageTile<CImage16, 128>;
using Tiled32 = CImageTile<CImage32, 128>;
using Tiled64 = CImageTile<CImage64, 128>;

// Target positions past this are far outside any tile; such images are not drawn.
constexpr double kMaxPosition = double(1 << 30);

// The preview's subdivisions: perspective halvings (8 x 8 quads), the bilinear grid's cells and
// a mesh cell's patch quads per side.
constexpr int kPreviewPerspectiveSteps = 3;
constexpr int kPreviewGridCells = 10;
constexpr int kPreviewMeshSubdivisions = 8;

bool Placeable(double v) {
    return v >= -kMaxPosition && v <= kMaxPosition;
}

// Level n of a chain whose level 0 is the given base.
template <class Chain, class Base>
auto LevelOf(Chain& chain, Base* base, int level) -> decltype(chain.GetLevel(1)) {
    if (level == 0) return base;
    return chain.GetLevel(level);
}

// A thread's own image of at least w x h, cleared; null when it cannot be had. Targets of a
// tile or less share one tile-sized image whose tile is cleared in place, so that rendering
// tile after tile takes no memory; callers use only its w x h corner.
template <class Tiled>
Tiled* ClearedScratch(std::unique_ptr<Tiled>& image, int w, int h) {
    if (!image) image.reset(new (std::nothrow) Tiled());
    if (!image) return nullptr;
    constexpr int kSide = Tiled::kTileSize;
    if (w <= kSide && h <= kSide) w = h = kSide;
    if (image->width != w || image->height != h) {
        if (!image->Resize(w, h)) return nullptr;
        return image.get();
    }
    if (w != kSide) {
        image->ClearToDefault();
        return image.get();
    }
    if (image->tiles[0]) {
        std::memset(image->tiles[0]->pixels, 0, size_t(Tiled::kTileRowBytes) * kSide);
    } else if (image->fills[0] != image->defaultFill) {
        image->ClearToDefault();
    }
    return image.get();
}

// One row of the compositor's per-slot scratch for vector layers, whose shapes have no
// rasteriser yet: an empty image still goes through the context, as erasing codes act on it.
Tiled32* EmptyScratch(int w, int h) {
    thread_local std::unique_ptr<Tiled32> scratch;
    if (!scratch) scratch.reset(new (std::nothrow) Tiled32());
    if (!scratch) return nullptr;
    if (scratch->width != w || scratch->height != h) {
        if (!scratch->Resize(w, h)) return nullptr;
    }
    return scratch.get();
}

// Level n of a transform entry's chain, or its work copy at level 0 when it has no chain.
template <class Mip, class Work>
auto EntryLevel(const std::unique_ptr<Mip>& mip, const std::unique_ptr<Work>& work, int level)
    -> decltype(LevelOf(*mip, work.get(), level)) {
    if (mip) return LevelOf(*mip, work.get(), level);
    return level == 0 ? work.get() : nullptr;
}

// The mesh quads for a source of w x h: the ones the view prepared for this update when they
// still fit the transform, else this thread's own.
const CMeshQuadCache& MeshQuadsFor(const CTransform& t, int w, int h,
                                   const CMeshQuadCache* prepared) {
    if (prepared && prepared->Fits(t, w, h, kPreviewMeshSubdivisions)) return *prepared;
    thread_local CMeshQuadCache own;
    if (!own.Fits(t, w, h, kPreviewMeshSubdivisions)) own.Build(t, w, h, kPreviewMeshSubdivisions);
    return own;
}

// The size of a transform entry's pixel copy at a level (1-bit layers keep 8-bit levels above 0);
// false when it has none there.
bool LayerCopySize(const TTransformEntry& entry, int level, int& w, int& h) {
    const auto take = [&w, &h](const auto* image) {
        if (!image) return false;
        w = image->width;
        h = image->height;
        return true;
    };
    if (take(EntryLevel(entry.mip32, entry.work32, level))) return true;
    if (take(EntryLevel(entry.mip64, entry.work64, level))) return true;
    if (take(EntryLevel(entry.mip8, entry.work8, level))) return true;
    if (level == 0) return take(entry.work1.get());
    return entry.mip1 && take(entry.mip1->GetLevel(level));
}

void PrepareMesh(CMeshQuadCache& cache, const CTransform& t, int w, int h) {
    if (!cache.Fits(t, w, h, kPreviewMeshSubdivisions))
        cache.Build(t, w, h, kPreviewMeshSubdivisions);
}

// The quads that carry a transform's box from a source of w x h level pixels into a target of
// tw x th pixels (tile origin ox, oy in document pixels, render scale s): one quad for the free
// box, the perspective or bilinear grid of the four corners, the mesh's patches (from prepared
// when they fit). Quads that cannot reach the target are left out.
bool BuildPreviewQuads(const CTransform& t, int w, int h, double ox, double oy, double s, int tw,
                       int th, const CMeshQuadCache* prepared, TQuadList& out) {
    out.clear();
    if (w <= 0 || h <= 0) return false;
    TQuadPoints quad;
    if (t.IsFreeMode()) {
        const TRect& box = t.GetSourceRect();
        const double cx = (box.x + box.w * 0.5 + t.GetXSnapped() - ox) * s;
        const double cy = (box.y + box.h * 0.5 + t.GetYSnapped() - oy) * s;
        const double a = t.GetAngle(), c = std::cos(a), n = std::sin(a);
        const double sx = t.GetScaleX(), sy = t.GetScaleY();
        const double u[4] = {-w * 0.5, w * 0.5, w * 0.5, -w * 0.5};
        const double v[4] = {-h * 0.5, -h * 0.5, h * 0.5, h * 0.5};
        const double su[4] = {0.0, double(w), double(w), 0.0};
        const double sv[4] = {0.0, 0.0, double(h), double(h)};
        for (int i = 0; i < 4; ++i)
            quad.AddPoint(cx + sx * u[i] * c - sy * v[i] * n, cy + sy * v[i] * c + sx * u[i] * n,
                          su[i], sv[i]);
    } else if (t.IsDistortMode()) {
        const double su[4] = {0.0, double(w), double(w), 0.0};
        const double sv[4] = {0.0, 0.0, double(h), double(h)};
        for (int i = 0; i < 4; ++i) {
            const TPoint2& q = *t.GetCorner(i);
            quad.AddPoint((q.x - ox) * s, (q.y - oy) * s, su[i], sv[i]);
        }
    } else {
        const CMeshQuadCache& mesh = MeshQuadsFor(t, w, h, prepared);
        if (!mesh.IsCut()) return false;
        CutQuadsToWindow(mesh.Quads(), s, -ox, -oy, tw, th, out);
        return true;
    }
    if (t.GetFlipX()) quad.MirrorH();
    if (t.GetFlipY()) quad.MirrorV();
    if (t.IsFreeMode()) {
        out.push_back(quad);
        DropQuadsOutsideWindow(out, tw, th);
        return true;
    }
    if (!(t.perspective && SubdivideQuadPerspective(kPreviewPerspectiveSteps, quad, out))) {
        out.clear();
        if (!SubdivideQuadBilinear(kPreviewGridCells, quad, out)) return false;
    }
    DropQuadsOutsideWindow(out, tw, th);
    return true;
}

// The layer walk of one render.
class CTileLayerWalk {
public:
    CTileLayerWalk(CMangaView* v, CMangaEngine& doc, CImage32* t, const TRect& r, int lv, double sc,
                   int sl)
        : view(v),
          document(doc),
          target(t),
          rect(r),
          level(lv),
          scale(sc),
          slot(sl),
          slotHasBuffers(sl >= -1 && sl < kLayerScratchSlots) {
        CMangaViewLayerCache* cache = view ? view->GetLayerCache() : nullptr;
        layerCache = cache && cache->IsActive() ? cache : nullptr;
        const CTransform* tr = view ? view->GetTransform() : nullptr;
        transformActive = tr && !tr->IsIdle();
    }

    void DrawLayers();

private:
    void DrawLayer(int i);
    CImage32* ClipBuffer(int b);
    void DrawPixels(CMangaLayer& layer, int layerIndex, int kind, CImage32* dest,
                    TPaintContext32& ctx, int px, int py);
    // The captured pixels of a layer under a running transform, drawn through its box.
    void DrawTransformPreview(CMangaLayer& layer, int layerIndex, int kind, CImage32* dest,
                              TPaintContext32& ctx);
    int Pos(double p) const { return ToTargetPosition(p, 0.0, scale); }
    const Tiled16* MaskLevel(const CMangaLayer& layer, int layerIndex) const;
    // The transform entry of a layer while a transform runs, or null.
    const TTransformEntry* TransformEntry(int layerIndex) const;
    // The transform entry's copy of a layer's mask at this level, or null.
    const Tiled16* MaskCopyLevel(const TTransformEntry& entry) const;
    // A layer's mask carried through the transform's box into target pixels: the entry's copy
    // at this level, or null.
    const Tiled16* MovedMask(const TTransformEntry& entry);
    // After the layer stack: masks moved alone show as grey over the target.
    void DrawMovedMaskOverlays();

    CMangaView* view;
    CMangaEngine& document;
    CImage32* target;
    TRect rect;
    int level;
    double scale;
    int slot;
    bool slotHasBuffers;
    CMangaViewLayerCache* layerCache = nullptr;
    bool transformActive = false;
    CMangaLayer* activeLayer = nullptr;
    int activeIndex = -1;
    std::bitset<kDocumentMaxLayers> clipReady;
    TCompositeMaskList masks;
    // The layer's masks for a source drawn at the target's origin (the transform preview):
    // the folders' masks, and the layer's own enabled mask with its target position.
    TCompositeMaskList previewMasks;
    const Tiled16* ownMaskImage = nullptr;
    int32_t ownMaskX = 0, ownMaskY = 0;
};

const TTransformEntry* CTileLayerWalk::TransformEntry(int layerIndex) const {
    const CTransform* t = view ? view->GetTransform() : nullptr;
    if (!t || t->IsIdle()) return nullptr;
    const int e = t->FindEntry(layerIndex);
    return e >= 0 ? t->GetEntry(e) : nullptr;
}

const Tiled16* CTileLayerWalk::MaskCopyLevel(const TTransformEntry& entry) const {
    return EntryLevel(entry.mipMask, entry.workMask, level);
}

const Tiled16* CTileLayerWalk::MovedMask(const TTransformEntry& entry) {
    const CTransform& t = *view->GetTransform();
    const Tiled16* src = MaskCopyLevel(entry);
    thread_local TQuadList quads;
    if (!src || !BuildPreviewQuads(t, src->width, src->height, rect.x, rect.y, scale, target->width,
                                   target->height, &view->GetRenderer()->maskMeshQuads, quads))
        return nullptr;
    thread_local std::unique_ptr<Tiled16> scratch;
    Tiled16* moved = ClearedScratch(scratch, target->width, target->height);
    if (!moved) return nullptr;
    CQuadPlotter plotter;
    plotter.quality = int32_t(view->GetRenderer()->filter);
    for (const TQuadPoints& q : quads) DrawMappedQuad16(plotter, *moved, *src, nullptr, q);
    return moved;
}

void CTileLayerWalk::DrawMovedMaskOverlays() {
    const CMangaObjectList& layers = *document.GetLayers();
    for (int i = 0; i < layers.GetCount() && i < kDocumentMaxLayers; ++i) {
        const CMangaLayer* layer = document.GetLayer(i);
        const TTransformEntry* entry = TransformEntry(i);
        if (!layer || !entry || !layer->IsMaskEnabled()) continue;
        bool pixelsTarget = false, maskTarget = false;
        layer->GetTargets(pixelsTarget, maskTarget);
        if (!maskTarget || pixelsTarget) continue;
        const Tiled16* src = MaskCopyLevel(*entry);
        thread_local TQuadList quads;
        if (!src || !BuildPreviewQuads(*view->GetTransform(), src->width, src->height, rect.x,
                                       rect.y, scale, target->width, target->height,
                                       &view->GetRenderer()->maskMeshQuads, quads))
            continue;
        thread_local std::unique_ptr<Tiled32> scratch;
        Tiled32* grey = ClearedScratch(scratch, target->width, target->height);
        if (!grey) return;
        CQuadPlotter plotter;
        plotter.colour = 0xFF808080u;
        plotter.quality = int32_t(view->GetRenderer()->filter);
        MapQuadList16(plotter, *grey, *src, quads, 1.0, 0.0, 0.0);
        TPaintContext32 ctx;
        InitPaintContext32ForSlot(ctx, kOpNormal, slot);
        ctx.opacity = 255;
        BltTiledToImage(ctx, *target, 0, 0, *grey, 0, 0, target->width, target->height, nullptr);
    }
}

const Tiled16* CTileLayerWalk::MaskLevel(const CMangaLayer& layer, int layerIndex) const {
    CMangaLayerMask* mask = layer.GetMask();
    if (!mask) return nullptr;
    if (layerCache && layer.IsMaskActive()) {
        const int e = layerCache->FindEntry(layerIndex);
        const Tiled16* copy = e >= 0 ? layerCache->GetEntry(e)->mask.get() : nullptr;
        if (copy) return copy;
    }
    return LevelOf(mask->levels, &mask->image, level);
}

CImage32* CTileLayerWalk::ClipBuffer(int b) {
    CMangaLayer* base = document.GetLayer(b);
    if (!base || !slotHasBuffers || b < 0 || b >= kDocumentMaxLayers) return nullptr;
    if (!clipReady[size_t(b)]) {
        ReadyBuffer(base->GetClipBuffer32(slot), target);
        clipReady[size_t(b)] = true;
    }
    CImage32* c = base->GetClipBuffer32(slot);
    return c && c->HasPixels() ? c : nullptr;
}

void CTileLayerWalk::DrawLayers() {
    const CMangaObjectList& layers = *document.GetLayers();
    activeIndex = layers.GetCurrent();
    activeLayer = document.GetLayer(activeIndex);
    for (int i = 0; i < layers.GetCount() && i < kDocumentMaxLayers; ++i) {
        GetGridProfiler().Start(slot, 0);
        DrawLayer(i);
        GetGridProfiler().Stop(slot, 0);
    }
    if (transformActive) DrawMovedMaskOverlays();
}

void CTileLayerWalk::DrawLayer(int i) {
    CMangaLayer* layerPtr = document.GetLayer(i);
    if (!layerPtr) return;
    CMangaLayer& layer = *layerPtr;
    const bool isCurrent = i == activeIndex;

    // Hidden last members of a clip group still come through, so the group is merged.
    bool broken = false;
    bool processed = document.IsVisibleInTreeCached(i, broken);
    if (!processed && layer.IsClippingOrMasking()) {
        bool ends = false;
        document.EndsClipGroup(i, ends);
        processed = ends;
    }
    if (!processed) return;
    const CMangaAnime* anime = document.GetAnime();
    const bool animation = anime && anime->enabled;
    if (animation && !isCurrent && !anime->IsLayerInShownFrame(i)) return;

    bool visible = layer.GetVisible() != 0;
    int opacity = layer.GetAlpha();

    const bool canBase = layer.IsClipBase();
    int baseIndex = -1;
    {
        TRect* groupRect = nullptr;
        document.GetClipBaseCache32(i, groupRect, baseIndex, slot);
        if (!canBase && baseIndex < 0) return;
    }
    CMangaLayer* base = document.GetLayer(baseIndex);
    if (base && !base->GetVisible()) return;

    // Pass-through folders fold their visibility and opacity into the layer; the first normal
    // folder receives it.
    const int destFolder = document.GetThroughDestination(i, visible, opacity, -1);
    CImage32* dest = target;
    if (destFolder >= 0) {
        CMangaLayer* folder = document.GetLayer(destFolder);
        if (!folder || !slotHasBuffers) return;
        if (folder->GetFolderBufferPending(slot)) {
            ReadyBuffer(folder->GetFolderBuffer32(slot), target);
            folder->SetFolderBufferPending(0, slot);
        }
        CImage32* f = folder->GetFolderBuffer32(slot);
        dest = f && f->HasPixels() ? f : nullptr;
    }

    bool createdClip = false;
    if (canBase && !layer.IsClippingOrMasking() && document.IsClipGroupBase(i)) {
        if (slotHasBuffers && i < kDocumentMaxLayers) {
            ReadyBuffer(layer.GetClipBuffer32(slot), target);
            clipReady[size_t(i)] = true;
        }
        createdClip = true;
    }

    const bool activeOnly = document.GetShowActiveOnly();
    const int merge = activeOnly ? 0
                                 : CombineFlagsToLevel(layer.GetClipping() != 0,
                                                       layer.GetMasking() != 0, createdClip);

    // Positions: the offset, text offsets, and the pending move while the pixels are edited.
    bool pixelsTarget = false, maskTarget = false;
    layer.GetTargets(pixelsTarget, maskTarget);
    double layerX = double(layer.GetOffsetX()) - rect.x;
    double layerY = double(layer.GetOffsetY()) - rect.y;
    if (layer.IsText()) {
        layerX += layer.GetText().offsetX;
        layerY += layer.GetText().offsetY;
    }
    if (pixelsTarget && !layer.IsVector() && layer.HasMoveOffset()) {
        layerX += layer.GetMoveX();
        layerY += layer.GetMoveY();
    }
    const double px = std::floor(layerX * scale), py = std::floor(layerY * scale);
    const bool placed = Placeable(px) && Placeable(py);

    masks.clear();
    previewMasks.clear();
    ownMaskImage = nullptr;
    if (!layer.IsFolder()) {
        for (int32_t a : document.GetThroughAncestors(i, false)) {
            CMangaLayer* folder = document.GetLayer(a);
            if (!folder || !folder->IsMaskEnabled()) continue;
            const CMangaLayerMask* mask = folder->GetMask();
            const Tiled16* image = MaskLevel(*folder, a);
            const double fx = std::floor((double(mask->GetOffsetX()) - rect.x) * scale);
            const double fy = std::floor((double(mask->GetOffsetY()) - rect.y) * scale);
            if (image && placed && Placeable(fx) && Placeable(fy)) {
                masks.push_back({image, int32_t(px - fx), int32_t(py - fy)});
                previewMasks.push_back({image, int32_t(-fx), int32_t(-fy)});
            }
        }
    }
    const Tiled16* ownMask = nullptr;
    double mx = 0, my = 0;
    if (layer.IsMaskEnabled()) {
        const CMangaLayerMask* mask = layer.GetMask();
        double maskX = double(mask->GetOffsetX()) - rect.x;
        double maskY = double(mask->GetOffsetY()) - rect.y;
        if (maskTarget && !layer.IsVector() && layer.HasMoveOffset()) {
            maskX += layer.GetMoveX();
            maskY += layer.GetMoveY();
        }
        mx = std::floor(maskX * scale);
        my = std::floor(maskY * scale);
        const Tiled16* image = MaskLevel(layer, i);
        if (image && placed && Placeable(mx) && Placeable(my)) {
            // A mask moved alone by the transform shows as its overlay: the layer stays
            // unmasked in place meanwhile.
            const bool movedAlone =
                transformActive && maskTarget && !pixelsTarget && TransformEntry(i);
            if (!movedAlone) {
                masks.push_back({image, int32_t(px - mx), int32_t(py - my)});
                ownMask = image;
            }
            ownMaskImage = image;
            ownMaskX = int32_t(mx);
            ownMaskY = int32_t(my);
        }
    }

    bool drawFlag = visible;
    if (activeOnly) {
        if (activeLayer && activeLayer->IsFolder())
            drawFlag = drawFlag && document.IsDescendantOf(i, activeLayer->GetId());
        else
            drawFlag = drawFlag && isCurrent;
    }

    int kind = LayerDrawKind(layer, !layerCache && !transformActive, false);
    if (!drawFlag) kind = 0;

    uint8_t ctxOpacity = uint8_t(opacity < 0 ? 0 : opacity > 255 ? 255 : opacity);
    PaintOp op = LayerMergeOp(layer, merge);
    if (merge == 2 && op == kOpEraseOutside && transformActive && isCurrent) op = kOpNormal;
    TPaintContext32 ctx;
    InitPaintContext32ForSlot(ctx, op, slot);
    ctx.linear = GetCompositeOption();
    ctx.opacity = ctxOpacity;
    ctx.colour = TPixel32::FromWord(layer.GetColor());

    CImage32* drawDest = merge == 0 ? dest : ClipBuffer(baseIndex);
    GetGridProfiler().Start(slot, 4);
    if (kind != 0 && placed && drawDest)
        DrawPixels(layer, i, kind, drawDest, ctx, int(px), int(py));
    if (kind != 0 && drawDest && transformActive)
        DrawTransformPreview(layer, i, kind, drawDest, ctx);
    if (drawFlag && drawDest && layer.GetOverlay().HasItems()) {
        CMangaLayerOverlay& overlay = layer.GetOverlay();
        const Tiled32* materials = LevelOf(overlay.GetMip(), &overlay.GetImage(), level);
        const double ox = std::floor(-rect.x * scale), oy = std::floor(-rect.y * scale);
        if (materials && Placeable(ox) && Placeable(oy))
            BltTiledWhole(ctx, *drawDest, int(ox), int(oy), *materials, nullptr);
    }
    GetGridProfiler().Stop(slot, 4);

    // Folder end: the folder's buffer goes into its own destination, through its own mask.
    GetGridProfiler().Start(slot, 7);
    if (layer.IsFolder() && drawFlag && slotHasBuffers && !layer.GetFolderBufferPending(slot)) {
        CImage32* mergeDest = merge == 0 ? dest : ClipBuffer(baseIndex);
        CImage32* src = layer.GetFolderBuffer32(slot);
        if (mergeDest && src && src->HasPixels()) {
            if (ownMask) {
                TCompositeMaskList own{{ownMask, int32_t(-mx), int32_t(-my)}};
                thread_local Tiled32 tiled;
                if (tiled.width != src->width || tiled.height != src->height)
                    tiled.Resize(src->width, src->height);
                else
                    tiled.ClearToDefault();
                if (BltImageToTiles(tiled, 0, 0, *src))
                    BltTiledWhole(ctx, *mergeDest, 0, 0, tiled, &own);
            } else {
                BltImageWhole(ctx, *mergeDest, 0, 0, *src);
            }
        }
    }
    GetGridProfiler().Stop(slot, 7);

    GetGridProfiler().Start(slot, 8);
    const int groupBase = document.GetClipGroupBaseIfLast(i);
    if (groupBase >= 0) {
        CMangaLayer* b = document.GetLayer(groupBase);
        if (b && slotHasBuffers && groupBase < kDocumentMaxLayers && clipReady[size_t(groupBase)]) {
            CImage32* from = ClipBuffer(groupBase);
            if (dest && from) {
                TPaintContext32 p;
                InitPaintContext32ForSlot(p, PaintOp(b->GetBlendOp()), slot);
                p.linear = GetCompositeOption();
                PasteWith(*dest, p, 0, 0, *from);
            }
        }
    }
    GetGridProfiler().Stop(slot, 8);
}

void CTileLayerWalk::DrawTransformPreview(CMangaLayer& layer, int layerIndex, int kind,
                                          CImage32* dest, TPaintContext32& ctx) {
    const CTransform* t = view ? view->GetTransform() : nullptr;
    if (!t || t->IsIdle()) return;
    const int e = t->FindEntry(layerIndex);
    const TTransformEntry* entry = e >= 0 ? t->GetEntry(e) : nullptr;
    if (!entry) return;
    const Tiled32* src32 = nullptr;
    const Tiled64* src64 = nullptr;
    const Tiled8* src8 = nullptr;
    const Tiled1* src1 = nullptr;
    int w = 0, h = 0;
    const auto size = [&w, &h](const auto* image) {
        if (!image) return;
        w = image->width;
        h = image->height;
    };
    switch (kind) {
        case 4:
            size(src32 = EntryLevel(entry->mip32, entry->work32, level));
            break;
        case 5:
            size(src64 = EntryLevel(entry->mip64, entry->work64, level));
            break;
        case 2:
            size(src8 = EntryLevel(entry->mip8, entry->work8, level));
            break;
        case 1:
            if (level == 0) {
                size(src1 = entry->work1.get());
            } else if (entry->mip1) {
                size(src8 = entry->mip1->GetLevel(level));
            }
            break;
        default:
            return;
    }
    thread_local TQuadList quads;
    if (w <= 0 || h <= 0 ||
        !BuildPreviewQuads(*t, w, h, rect.x, rect.y, scale, target->width, target->height,
                           &view->GetRenderer()->layerMeshQuads, quads))
        return;
    // A box that misses the target draws nothing, unless the layer's code acts on an empty
    // source too (it then goes through as an empty preview).
    static const Tiled32 kNothing;
    if (quads.empty() && MaySkipEmptySourceRows(ctx, kNothing)) return;
    thread_local std::unique_ptr<Tiled32> scratch;
    Tiled32* preview = ClearedScratch(scratch, target->width, target->height);
    if (!preview) return;
    CQuadPlotter plotter;
    plotter.colour = layer.GetColor();
    plotter.quality = int32_t(view->GetRenderer()->filter);
    if (src32) MapQuadList32(plotter, *preview, *src32, quads, 1.0, 0.0, 0.0);
    if (src64) MapQuadList64(plotter, *preview, *src64, quads, 1.0, 0.0, 0.0);
    if (src8) MapQuadList8(plotter, *preview, *src8, quads, 1.0, 0.0, 0.0);
    if (src1) MapQuadList1(plotter, *preview, *src1, quads, 1.0, 0.0, 0.0);
    // The preview lies at the target's origin. A mask moved with the pixels travels through
    // the same box; a mask left in place keeps its own position.
    thread_local TCompositeMaskList list;
    list = previewMasks;
    if (ownMaskImage) {
        bool pixelsTarget = false, maskTarget = false;
        layer.GetTargets(pixelsTarget, maskTarget);
        if (maskTarget && entry->workMask) {
            if (const Tiled16* moved = MovedMask(*entry)) list.push_back({moved, 0, 0});
        } else {
            list.push_back({ownMaskImage, -ownMaskX, -ownMaskY});
        }
    }
    BltTiledToImage(ctx, *dest, 0, 0, *preview, 0, 0, target->width, target->height,
                    list.empty() ? nullptr : &list);
}

void CTileLayerWalk::DrawPixels(CMangaLayer& layer, int layerIndex, int kind, CImage32* dest,
                                TPaintContext32& ctx, int px, int py) {
    const TCompositeMaskList* m = masks.empty() ? nullptr : &masks;
    // A filter preview's copies stand in for the layer's own level images.
    const TViewLayerCacheEntry* entry = nullptr;
    if (layerCache && layer.IsLayerActive() && !layer.IsText() && !layer.IsVector()) {
        const int e = layerCache->FindEntry(layerIndex);
        entry = e >= 0 ? layerCache->GetEntry(e) : nullptr;
    }
    switch (kind) {
        case 4: {
            const Tiled32* src =
                entry && entry->image32 ? entry->image32.get() : layer.GetMipLevel32(level);
            if (src) BltTiledWhole(ctx, *dest, px, py, *src, m);
            return;
        }
        case 5: {
            const Tiled64* src =
                entry && entry->image64 ? entry->image64.get() : layer.GetMipLevel64(level);
            if (src) BltTiledWhole(ctx, *dest, px, py, *src, m);
            return;
        }
        case 2: {
            const Tiled8* src = entry && entry->image8
                                    ? entry->image8.get()
                                    : LevelOf(layer.GetMip8(), &layer.GetImage8(), level);
            if (src) BltTiledWhole(ctx, *dest, px, py, *src, m);
            return;
        }
        case 1: {
            if (level == 0) {
                const Tiled1* src =
                    entry && entry->image1 ? entry->image1.get() : &layer.GetImage1();
                BltTiledWhole(ctx, *dest, px, py, *src, m);
            } else {
                const Tiled8* src =
                    entry && entry->image8 ? entry->image8.get() : layer.GetMip1().GetLevel(level);
                if (src) BltTiledWhole(ctx, *dest, px, py, *src, m);
            }
            return;
        }
        case 7: {
            // The layer's image holds its shapes drawn, a pending move included. Without one an
            // empty source still goes through the context, as erasing codes act on it.
            if (const Tiled32* src = layer.GetMipLevel32(level)) {
                BltTiledWhole(ctx, *dest, px, py, *src, m);
                return;
            }
            Tiled32* scratch = EmptyScratch(target->width, target->height);
            if (scratch) BltTiledWhole(ctx, *dest, 0, 0, *scratch, m);
            return;
        }
        default:
            return;
    }
}

}  // namespace

int ToTargetPosition(double p, double origin, double scale) {
    const double v = std::floor((p - origin) * scale);
    return int(v < -kMaxPosition ? -kMaxPosition : v > kMaxPosition ? kMaxPosition : v);
}

CMangaViewRenderer::CMangaViewRenderer(CMangaView* ownerView) : view(ownerView) {}

CMangaViewRenderer::~CMangaViewRenderer() {
    FreeQuadLists();
}

void CMangaViewRenderer::FreeQuadLists() {
    layerMeshQuads.Clear();
    maskMeshQuads.Clear();
}

CMangaEngine* CMangaViewRenderer::GetEngine() const {
    return view ? view->GetEngine() : nullptr;
}

void CMangaViewRenderer::PrepareMeshQuads(int level) {
    const CTransform* t = view ? view->GetTransform() : nullptr;
    if (!t || t->IsIdle() || !t->IsMeshMode() || level < 0 || level > kMipLevelCount) {
        FreeQuadLists();
        return;
    }
    // Every captured layer shares the box and the mesh, and their copies have the source
    // rectangle's size: the first layer copy and the first mask copy found give the lists.
    bool layerDone = false, maskDone = false;
    for (int e = 0; e < t->EntryCount() && !(layerDone && maskDone); ++e) {
        const TTransformEntry& entry = *t->GetEntry(e);
        int w = 0, h = 0;
        if (!layerDone && LayerCopySize(entry, level, w, h)) {
            PrepareMesh(layerMeshQuads, *t, w, h);
            layerDone = true;
        }
        if (const Tiled16* m = EntryLevel(entry.mipMask, entry.workMask, level); m && !maskDone) {
            PrepareMesh(maskMeshQuads, *t, m->width, m->height);
            maskDone = true;
        }
    }
    // A list no copy was found for would hold an older mesh.
    if (!layerDone) layerMeshQuads.Clear();
    if (!maskDone) maskMeshQuads.Clear();
}

const std::vector<TQuadBounds>* CMangaViewRenderer::MeshCellBounds() const {
    for (const CMeshQuadCache* cache : {&layerMeshQuads, &maskMeshQuads})
        if (cache->IsCut() && !cache->Quads().runs.empty()) return &cache->Quads().runs;
    return nullptr;
}

bool CMangaViewRenderer::IsLayerTransformed(int layerIndex) const {
    // No transform tool drives the view's transform object yet, so no layer is ever previewed
    // transformed; the selection tint still hides while the object reports a transform.
    return false;
}

void CMangaViewRenderer::RenderTile(CImage32* target, const TRect& rect, int level, double scale,
                                    int slot) {
    if (!target) return;
    RenderContent(target, rect, level, scale, slot);
    FillOutsideCanvas(target, rect, scale);
}

void CMangaViewRenderer::RenderContent(CImage32* target, const TRect& rect, int level, double scale,
                                       int slot) {
    if (!target || !target->HasPixels()) return;
    CMangaEngine* doc = GetEngine();
    const CMangaSettings& settings = view->Settings();
    if (!doc) {
        Fill(*target, settings.referenceBackground);
        return;
    }
    Fill(*target, doc->checkerBG ? 0u : doc->bgColor);
    const int ox = ToTargetPosition(0, rect.x, scale);
    const int oy = ToTargetPosition(0, rect.y, scale);

    CMangaTileCache* cache = doc->tileCache.get();
    if (cache && cache->IsComplete() && cache->image) {
        const Tiled32* image = level == 0 ? cache->image.get()
                                          : (cache->mips ? cache->mips->GetLevel(level) : nullptr);
        if (image) {
            TPaintContext32 ctx;
            InitPaintContext32ForSlot(ctx, kOpNormal, slot);
            BltTiledWhole(ctx, *target, ox, oy, *image);
        }
    } else {
        RenderLayers(target, rect, level, scale, slot);
    }
    DrawFloatingImages(target, rect, level, scale, slot);
    if (doc->iccProfiles && doc->iccProfiles->GetEnabled())
        doc->iccProfiles->TransformImage(*target);

    if (doc->checkerBG) {
        int cell = ScaleUIStep(settings.checkerLightCell);
        // The board's arithmetic needs a power of two; anything else falls back to 16.
        if (cell <= 0 || (cell & (cell - 1)) != 0) cell = 16;
        const uint32_t c1 = doc->checkerDark ? settings.checkerDark1 : settings.checkerLight1;
        const uint32_t c2 = doc->checkerDark ? settings.checkerDark2 : settings.checkerLight2;
        const int half = cell / 2;
        const int cx0 = ((ox % cell) + cell) % cell;
        const int cy0 = ((oy % cell) + cell) % cell;
        // The board's two kinds of row, one colour a pixel, so that each row blends in one run
        // of many pixels rather than half-cell runs too short to go several pixels at a time.
        const int w = target->width;
        thread_local std::vector<uint32_t> board;
        board.resize(size_t(w) * 2);
        for (int c = 0; c < w; ++c) {
            const bool colFirst = ((c - cx0) & (cell - 1)) < half;
            board[size_t(c)] = colFirst ? c1 : c2;
            board[size_t(w + c)] = colFirst ? c2 : c1;
        }
        for (int r = 0; r < target->height; ++r) {
            const bool rowFirst = ((r - cy0) & (cell - 1)) < half;
            FlattenRowOver(target->RowPtr(r), board.data() + (rowFirst ? 0 : w), w);
        }
    }

    // The selection, unless a transform is under way.
    const CTransform* tr = view ? view->GetTransform() : nullptr;
    if (tr && tr->inProgress) return;
    // The settings first: asking the mask walks all its tiles, and most views show no tint.
    const bool pen = settings.selectToolActive;
    const bool highlight = settings.selectHighlight == 2 || settings.selectHighlight == 3;
    if (!pen && !highlight) return;
    CMangaSelection* selection = doc->GetSelection(doc->currentSelection);
    if (!selection || !HasAnyTile(selection->mask)) return;
    const Tiled8* mask = LevelOf(selection->levels, &selection->mask, level);
    if (!mask) return;
    TPaintContext32 ctx;
    InitPaintContext32ForSlot(ctx, kOpNormal, slot);
    SetSelectionTintContext(ctx, settings, highlight, pen);
    BltTiledWhole(ctx, *target, ox, oy, *mask);
}

void CMangaViewRenderer::RenderLayers(CImage32* target, const TRect& rect, int level, double scale,
                                      int slot) {
    CMangaEngine* doc = GetEngine();
    if (!target || !doc || !target->HasPixels() || level < 0 || level > kMipLevelCount) return;
    const CMangaSettings& settings = view->Settings();
    if (settings.onionBelow) DrawOnionSkin(target, rect, level, scale, slot);
    const bool slotHasBuffers = slot >= -1 && slot < kLayerScratchSlots;
    if (slotHasBuffers) doc->InvalidateLayerCaches(slot);
    CTileLayerWalk(view, *doc, target, rect, level, scale, slot).DrawLayers();
    if (!settings.onionBelow) DrawOnionSkin(target, rect, level, scale, slot);
}

void CMangaViewRenderer::DrawOnionSkin(CImage32* target, const TRect& rect, int level, double scale,
                                       int slot) {
    CMangaEngine* doc = GetEngine();
    CMangaAnime* anime = doc ? doc->GetAnime() : nullptr;
    if (!target || !anime || !anime->enabled || !anime->showNextPrev) return;
    const CMangaSettings& settings = view->Settings();
    const int ox = ToTargetPosition(0, rect.x, scale);
    const int oy = ToTargetPosition(0, rect.y, scale);
    const int count = std::min(std::max(anime->GetOnionCount(), 0), kAnimeMaxOnionCount);
    for (int side = 0; side < 2; ++side) {
        int opacity = settings.onionOpacity & 255;
        const uint32_t colour = side == 0 ? settings.onionColorPrev : settings.onionColorNext;
        for (int k = 0; k < count; ++k) {
            TOnionCache* cache = side == 0 ? anime->GetPrevCache(k) : anime->GetNextCache(k);
            TPaintContext32 ctx;
            InitPaintContext32ForSlot(ctx, kOpNormal, slot);
            ctx.opacity = uint8_t(opacity);
            ctx.colour = TPixel32::FromWord(colour);
            if (cache && anime->onionBlend == 2 && cache->color) {
                const Tiled32* image = LevelOf(cache->colorMips, cache->color.get(), level);
                if (image) BltTiledWhole(ctx, *target, ox, oy, *image);
            } else if (cache && cache->mask) {
                const Tiled8* image = LevelOf(cache->maskMips, cache->mask.get(), level);
                if (image) BltTiledWhole(ctx, *target, ox, oy, *image);
            }
            opacity = int(opacity * 0.55);
        }
    }
}

void CMangaViewRenderer::DrawFloatingImages(CImage32* target, const TRect& rect, int level,
                                            double scale, int slot) {
    CMangaEngine* doc = GetEngine();
    CMangaOverlayImages* list = doc ? doc->GetOverlayImages() : nullptr;
    if (!target || !list) return;
    for (int k = 0; k < list->GetCount(); ++k) {
        CMangaOverlayImage* entry = list->Get(k);
        if (!entry) continue;
        const Tiled32* image = LevelOf(entry->levels, &entry->image, level);
        if (!image) continue;
        TPaintContext32 ctx;
        InitPaintContext32ForSlot(ctx, kOpNormal, slot);
        BltTiledWhole(ctx, *target, ToTargetPosition(entry->x, rect.x, scale),
                      ToTargetPosition(entry->y, rect.y, scale), *image);
    }
}

void CMangaViewRenderer::FillOutsideCanvas(CImage32* target, const TRect& rect, double scale) {
    CMangaEngine* doc = GetEngine();
    if (!target || !doc) return;
    const uint32_t colour = view->Settings().referenceBackground;
    const int64_t w = doc->GetWidth(), h = doc->GetHeight();
    if (int64_t(rect.x) + rect.w > w) {
        const int c = int(w * scale) % 128;
        FillRect(*target, c, 0, target->width - c, target->height, colour);
    }
    if (int64_t(rect.y) + rect.h > h) {
        const int r = int(h * scale) % 128;
        FillRect(*target, 0, r, target->width, target->height - r, colour);
    }
}

}  // namespace neet
