// Merging layers: one layer into the one below it through the paint operations, and a folder or
// the panel selection into one new layer drawn by the compositor.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/drawer.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// Kinds whose pixels another layer can be painted into.
bool CanReceiveMerge(const CMangaLayer& layer) {
    switch (layer.GetKind()) {
        case kLayer1bpp:
        case kLayer8bpp:
        case kLayer32bpp:
        case kLayer64bpp:
            return true;
        default:
            return false;
    }
}

// Kinds that reach every receiving depth through the conversions: raster layers of 1, 8, 32 and
// 64 bits directly, text, vector and pen layers once rasterised to 32 bits. A 16-bit layer has no
// rule to any of them.
bool CanBeMerged(const CMangaLayer& layer) {
    switch (layer.GetKind()) {
        case kLayer1bpp:
        case kLayer8bpp:
        case kLayer32bpp:
        case kLayer64bpp:
        case kLayerText:
        case kLayerVector:
        case kLayerPen:
            return true;
        default:
            return false;
    }
}

// Brings the upper layer to the lower one's kind with its enabled mask baked into its pixels, so
// the mask hides only what it hid before. The mask is baked at the layer's own raster depth,
// where the compositor applies it too.
bool PrepareUpper(CMangaEngine& doc, CMangaLayer& upper, int32_t targetKind) {
    if (!upper.IsBitmap() && !doc.ConvertTo32bpp(&upper, nullptr)) return false;
    if (upper.IsMaskEnabled() && !upper.ApplyMask()) return false;
    switch (targetKind) {
        case kLayer64bpp:
            return doc.ConvertTo64bpp(&upper, nullptr);
        case kLayer32bpp:
            return doc.ConvertTo32bpp(&upper, nullptr);
        case kLayer8bpp:
            return doc.ConvertTo8bpp(&upper, true, nullptr);
        case kLayer1bpp:
            return doc.ConvertTo1bpp(&upper, nullptr);
        default:
            return false;
    }
}

// Blits source onto target and tells whether every tile and row buffer the blit needed could be
// had (a blit that has nothing to write is no failure).
template <class Tiled, class Context>
bool BltWhole(Tiled& target, const Context& ctx, int dx, int dy, const Tiled& source) {
    const uint64_t failed = target.CountFailedAllocations() + source.CountFailedAllocations();
    target.Blt(ctx, dx, dy, source, 0, 0, source.width, source.height);
    return target.CountFailedAllocations() + source.CountFailedAllocations() == failed;
}

// Paints the upper layer's image (same kind as the lower one) onto the lower one's at (dx, dy).
// False when memory ran out part way (the lower layer is then partly painted).
bool PaintUpperOnto(const CMangaLayer& upper, CMangaLayer& lower, int dx, int dy) {
    // A clipping layer merged onto its base must not paint where the base is transparent.
    const bool clipOnto = upper.GetClipping() && !lower.GetClipping();
    const PaintOp blendOp =
        static_cast<PaintOp>(clipOnto ? upper.GetBlendOpKeepAlpha() : upper.GetBlendOp());
    switch (lower.GetKind()) {
        case kLayer64bpp: {
            TPaintContext64 ctx;
            InitPaintContext64(ctx);
            ctx.op = blendOp;
            ctx.opacity = static_cast<TPaintContext64::Opacity>(upper.GetAlpha16());
            return BltWhole(lower.GetImage64(), ctx, dx, dy, upper.GetImage64());
        }
        case kLayer32bpp: {
            TPaintContext32 ctx;
            PaintOp op = blendOp;
            if (upper.GetMasking()) op = upper.GetMaskingType() != 0 ? kOpEraseOutside : kOpErase;
            InitPaintContext32(ctx, op);
            ctx.opacity = upper.GetAlpha();
            return BltWhole(lower.GetImage32(), ctx, dx, dy, upper.GetImage32());
        }
        case kLayer8bpp: {
            // Density images add up; the blend mode has no meaning here.
            TPaintContext8 ctx;
            InitPaintContext8(ctx, kOpNormalKeepAlpha);
            ctx.opacity = upper.GetAlpha();
            return BltWhole(lower.GetImage8(), ctx, dx, dy, upper.GetImage8());
        }
        case kLayer1bpp: {
            TPaintContext1 ctx;
            InitPaintContext8From1(ctx, kOpUnion);
            return BltWhole(lower.GetImage1(), ctx, dx, dy, upper.GetImage1());
        }
        default:
            return true;
    }
}

// A 16-bit layer with pixels among the layers to merge: the compositor does not draw that
// depth, so merging would drop its pixels.
bool HoldsUndrawnPixels(const CMangaEngine& doc, const std::vector<int32_t>& indices) {
    for (int32_t i : indices) {
        const CMangaLayer* l = doc.GetLayer(i);
        if (l && l->Is16bpp() && l->HasContent()) return true;
    }
    return false;
}

// The difference of two offsets, clamped into int so that offsets from a damaged file cannot
// overflow; a layer that far away misses the image either way.
int OffsetDelta(int a, int b) {
    const int64_t d = int64_t(a) - int64_t(b);
    return static_cast<int>(std::max<int64_t>(INT32_MIN / 2, std::min<int64_t>(INT32_MAX / 2, d)));
}

// Grows the lower layer's image so that the upper one's tiles, at (dx, dy) in its coordinates,
// land inside it; pixels beyond the canvas are kept as the upper layer kept them. Leftward and
// upward growth comes in whole tiles, with the offset moved to match. False, the lower layer as
// it was, when the grown image would be too large or cannot be had.
bool GrowToHold(CMangaLayer& lower, const CMangaLayer& upper, int& dx, int& dy) {
    const TRect tiles = upper.GetTileBounds();
    if (tiles.w <= 0 || tiles.h <= 0) return true;
    const int64_t x0 = int64_t(dx) + std::max(tiles.x, 0);
    const int64_t y0 = int64_t(dy) + std::max(tiles.y, 0);
    const int64_t x1 =
        int64_t(dx) + std::min(int64_t(tiles.x) + tiles.w, int64_t(upper.GetWidth()));
    const int64_t y1 =
        int64_t(dy) + std::min(int64_t(tiles.y) + tiles.h, int64_t(upper.GetHeight()));
    if (x1 <= x0 || y1 <= y0) return true;
    const int64_t w = lower.GetWidth();
    const int64_t h = lower.GetHeight();
    const int64_t left = x0 < 0 ? (-x0 + 127) / 128 * 128 : 0;
    const int64_t top = y0 < 0 ? (-y0 + 127) / 128 * 128 : 0;
    const int64_t right = std::max<int64_t>(0, x1 - w);
    const int64_t bottom = std::max<int64_t>(0, y1 - h);
    if (left == 0 && top == 0 && right == 0 && bottom == 0) return true;
    // Sides past the image limit are refused by the growth itself; these only keep the sums in
    // range.
    const int64_t limit = int64_t(kDocumentMaxSide) * 4;
    if (left + w + right > limit || top + h + bottom > limit) return false;
    if (!lower.ExpandCanvas(int(top), int(bottom), int(left), int(right))) return false;
    lower.SetOffset(lower.GetOffsetX() - int(left), lower.GetOffsetY() - int(top));
    dx += int(left);
    dy += int(top);
    return true;
}

}  // namespace

bool CMangaEngine::MergeDown(int index) {
    if (index < 1) return false;
    CMangaLayer* upper = GetLayer(index);
    CMangaLayer* lower = GetLayer(index - 1);
    if (!upper || !lower) return false;
    // Refused up front, so that an upper layer is never deleted without its pixels landing.
    if (!CanReceiveMerge(*lower) || !CanBeMerged(*upper)) return false;
    if (!PrepareUpper(*this, *upper, lower->GetKind())) return false;

    // Taken after the conversions: rasterised text and vector layers land at their own place.
    int dx = OffsetDelta(upper->GetOffsetX(), lower->GetOffsetX());
    int dy = OffsetDelta(upper->GetOffsetY(), lower->GetOffsetY());
    // Clipping onto the image would drop the upper layer's pixels beyond it.
    if (!GrowToHold(*lower, *upper, dx, dy)) return false;
    // The upper layer stays when the paint cannot be had whole, so that nothing is lost; the
    // caller puts the lower one back (the history keeps both).
    const bool painted = PaintUpperOnto(*upper, *lower, dx, dy);
    lower->OnUpdate();
    if (!painted) return false;
    MarkChangedWithParents(lower);

    layers.RemoveAt(index);
    if (layers.GetCount() > 0) SetActiveLayer(index - 1);
    SetModified();
    return true;
}

bool CMangaEngine::MergeFolder() {
    const int folderIndex = layers.GetCurrent();
    CMangaLayer* folder = GetLayer(folderIndex);
    if (!folder || !folder->IsFolder()) return false;
    // The new layer comes before the folder goes, so it needs a free place.
    if (layers.GetCount() >= kDocumentMaxLayers) return false;
    if (HoldsUndrawnPixels(*this, GetFolderContents(folderIndex))) return false;

    const std::wstring name = folder->GetName();
    const uint8_t clipping = folder->GetClipping();
    const uint8_t masking = folder->GetMasking();
    const int32_t maskingType = folder->GetMaskingType();
    const uint8_t visible = folder->GetVisible();
    const int32_t parentId = folder->GetParentId();
    const int32_t mode = folder->GetBlendMode();

    // The folder and its ancestors are shown for the render: a folder inside a hidden one would
    // otherwise come out empty and its contents be lost.
    std::vector<std::pair<CMangaLayer*, uint8_t>> shown;
    for (CMangaLayer* l = folder; l && shown.size() <= size_t(layers.GetCount());
         l = GetLayerById(l->GetParentId())) {
        shown.emplace_back(l, l->GetVisible());
        l->SetVisible(1);
    }
    CImageTile<CImage32, 128> rendered;
    const bool renderedOk = RenderLayerToTiledImage(nullptr, &rendered, folder);
    // Backwards, so that a folder met twice in a damaged tree gets its own flag back.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) it->first->SetVisible(it->second);
    if (!renderedOk) return false;
    int at = -1;
    CMangaLayer* merged = AddLayer(&at, false, false);
    if (!merged) return false;
    // Directly above the folder's entry, as its sibling: the folder's parent block holds it.
    layers.Move(folderIndex + 1, at);
    const TRect whole(0, 0, rendered.width, rendered.height);
    merged->GetImage32().CopyRect(rendered, &whole);
    merged->SetOffset(0, 0);
    merged->SetParentId(parentId);
    merged->SetBlendMode(mode == 0 ? 1 : mode);
    merged->OnUpdate();
    const int32_t mergedId = merged->GetId();

    SetActiveLayer(folderIndex);
    // By place, not by id: ids from a damaged file may repeat.
    if (GetLayer(folderIndex) == folder) DeleteLayer(folderIndex);
    SetActiveLayerById(mergedId);

    CMangaLayer* active = GetLayerById(mergedId);
    if (active) {
        active->SetName(name);
        if (clipping) active->SetClipping(1);
        if (masking) {
            active->SetMasking(1);
            active->SetMaskingType(maskingType);
        }
        active->SetVisible(visible);
        MarkChangedWithParents(active);
    }
    SetModified();
    return true;
}

bool CMangaEngine::MergeSelected() {
    const std::vector<int32_t> listed = GetSelectedLayersExpanded();
    if (listed.size() < 2 || HoldsUndrawnPixels(*this, listed)) return false;
    const std::vector<CMangaLayerProp> savedProps = SaveLayerProps();

    CMangaLayer* active = layers.GetCurrentItem();
    const bool singleFolder = layers.CountSelected() == 1 && active && active->IsFolder();
    uint8_t folderClipping = 0;
    uint8_t folderVisible = 1;
    if (singleFolder) {
        folderClipping = active->GetClipping();
        folderVisible = active->GetVisible();
        active->SetClipping(0);
        active->SetMasking(0);
        active->SetVisible(1);
    }

    const int lo = listed.front();
    const int below = lo - 1;
    int32_t parentId = GetLayer(listed.back())->GetParentId();
    if (below >= 0 && GetFolderDepth(below) == GetFolderDepth(lo) && !GetLayer(below)->IsTopLevel())
        parentId = GetLayer(below)->GetParentId();

    const bool clipResult = GetLayer(lo)->GetClipping() != 0;
    if (clipResult)
        for (int32_t i : listed) GetLayer(i)->SetClipping(0);

    // Folders that stay (not merged) are shown for the render: a visible layer merged out of a
    // hidden folder would otherwise be lost.
    std::vector<bool> isListed(size_t(layers.GetCount()), false);
    for (int32_t i : listed) isListed[size_t(i)] = true;
    std::vector<std::pair<CMangaLayer*, uint8_t>> shown;
    for (int32_t i : listed) {
        int steps = 0;
        for (int p = GetParentIndex(i); p >= 0 && steps < layers.GetCount();
             p = GetParentIndex(p), ++steps) {
            CMangaLayer* folder = GetLayer(p);
            if (isListed[size_t(p)] || folder->GetVisible()) continue;
            shown.emplace_back(folder, folder->GetVisible());
            folder->SetVisible(1);
        }
    }

    CMangaDrawOption option;
    option.background = 0;
    option.selectedOnly = true;
    const bool deep = highDepth == 1;
    CImageTile<CImage32, 128> rendered32;
    CImageTile<CImage64, 128> rendered64;
    bool ok =
        deep ? rendered64.Resize(width, height) && RenderToTiledImage64(nullptr, rendered64, option)
             : rendered32.Resize(width, height) && RenderToTiledImage(nullptr, rendered32, option);
    for (const auto& entry : shown) entry.first->SetVisible(entry.second);
    if (!ok) {
        RestoreLayerProps(savedProps);
        return false;
    }

    const int32_t newId = GetMaxLayerId() + 1;
    if (!RemoveSelectedLayers(true)) {
        RestoreLayerProps(savedProps);
        return false;
    }
    if (layers.GetCount() > 0) SetActiveLayer(below);
    int at = -1;
    CMangaLayer* merged = deep ? Add64bppLayer(&at, false, false) : AddLayer(&at, false, false);
    if (!merged) return false;
    const int place = std::max(below + 1, 0);
    if (at != place) layers.Move(place, at);

    const TRect whole(0, 0, width, height);
    if (deep)
        merged->GetImage64().CopyRect(rendered64, &whole);
    else
        merged->GetImage32().CopyRect(rendered32, &whole);
    merged->SetOffset(0, 0);
    merged->SetId(newId);
    merged->SetParentId(parentId);
    RebuildParentIndices();
    // The parent chosen from the neighbours may not hold this place (the merged layers came from
    // different folders); a sibling of the layer below always fits.
    if (!IsTreeConsistent()) {
        merged->SetParentId(place > 0 ? GetLayer(place - 1)->GetParentId() : -1);
        RebuildParentIndices();
    }
    if (clipResult) merged->SetClipping(1);
    if (singleFolder) {
        merged->SetClipping(folderClipping);
        merged->SetVisible(folderVisible);
    }
    merged->OnUpdate();
    SetActiveLayerById(newId);
    MarkChangedWithParents(merged);
    SetModified();
    return true;
}

}  // namespace neet
