// Reading the merged picture at a point: the eyedropper's tile cache, fresh row samples, picking
// the layers under a point, and the small per-pixel renderer of the scaled preview.
#include "engine/document/composite_sampling.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/render/drawer.h"
#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

void BlendLayerPixel32(int mode, TPixel32& destination, const TPixel32& source, int strength) {
    const TBlendFunc32 kernel = GetBlendFunc32(mode, true);
    if (!kernel) return;
    kernel(destination, source, uint8_t(std::min(std::max(strength, 0), 255)));
}

namespace {

constexpr int kTile = 128;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// A document point minus an offset, kept inside int: far points stay far, never wrap.
int ClampToInt(int64_t v) {
    return int(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX));
}

bool InCanvas(const CMangaEngine& doc, int x, int y) {
    return static_cast<unsigned>(x) < static_cast<unsigned>(doc.width) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(doc.height);
}

uint32_t OverWhite(uint32_t pixel) {
    TPixel32 m = TPixel32::FromWord(kOpaqueWhite);
    BlendNormal32(m, TPixel32::FromWord(pixel), 255);
    return m.ToWord();
}

// Row y of the merged picture rendered alone, pixel x taken; 0 outside the canvas or when the
// row cannot be had.
uint32_t RenderRowPixel(CMangaEngine& doc, const CMangaDrawOption& option, int x, int y) {
    if (!InCanvas(doc, x, y) || !doc.drawer) return 0;
    CImage32 row;
    if (!row.Resize(doc.width, 1)) return 0;
    doc.drawer->DrawDefault(&row, nullptr, option, y, 0);
    const uint32_t* p = row.PixelPtr(x, 0);
    return p ? *p : 0;
}

CMangaDrawOption RowSampleOption(const CMangaEngine& doc) {
    CMangaDrawOption option;
    option.activeOnly = doc.showActiveOnly;
    option.ignoreHalftone = true;
    option.drawDraft = false;
    option.blackInk = false;
    option.monochrome = false;
    option.background = doc.GetBackgroundColor();
    return option;
}

// Whether a layer's own pixel at a document point is empty, by its kind: alpha 0 for 32- and
// 64-bit pixels (text read at its text offset), 0 for 8- and 1-bit values. Vector shapes have
// no rasteriser yet, so a vector layer is empty everywhere, as are the kinds the compositor
// draws nothing of (16-bit, adjustment).
bool IsPixelEmpty(const CMangaLayer& layer, int x, int y) {
    int64_t qx = int64_t(x) - layer.GetOffsetX();
    int64_t qy = int64_t(y) - layer.GetOffsetY();
    if (layer.IsText()) {
        qx -= layer.GetText().offsetX;
        qy -= layer.GetText().offsetY;
    }
    const int ix = ClampToInt(qx);
    const int iy = ClampToInt(qy);
    switch (layer.GetKind()) {
        case kLayer64bpp:
            return (layer.GetImage64().GetPixel(ix, iy) >> 48) == 0;
        case kLayer32bpp:
        case kLayerText:
        case kLayerPen:
            return (layer.GetImage32().GetPixel(ix, iy) >> 24) == 0;
        case kLayer8bpp:
            return layer.GetImage8().GetPixel(ix, iy) == 0;
        case kLayer1bpp:
            return layer.GetImage1().GetPixel(ix, iy) == 0;
        default:
            return true;
    }
}

}  // namespace

uint32_t CMangaEngine::GetCompositePixel(int x, int y) {
    if (!InCanvas(*this, x, y) || !drawer) return 0;
    // The cache follows the canvas; a cache of another size, or one left without its tables,
    // is started again.
    if (!compositeCache || !compositeCache->tiles || compositeCache->width != width ||
        compositeCache->height != height) {
        std::unique_ptr<CImageTile<CImage32, 128>> fresh(new (std::nothrow)
                                                             CImageTile<CImage32, 128>());
        if (!fresh || !fresh->Resize(width, height)) return 0;
        compositeCache = std::move(fresh);
    }
    const int column = x / kTile;
    const int row = y / kTile;
    if (!compositeCache->IsTileAllocated(column, row)) {
        CImage32* tile = compositeCache->GetTile(column, row);
        if (!tile) return 0;
        CMangaDrawOption option;
        option.background = 0;
        option.ignoreHalftone = true;
        option.activeOnly = showActiveOnly;
        drawer->DrawDefault(tile, nullptr, option, row, -kTile * column);
    }
    return compositeCache->GetPixel(x, y);
}

uint32_t CMangaEngine::SampleCompositeRow(int x, int y) {
    return RenderRowPixel(*this, RowSampleOption(*this), x, y);
}

uint32_t CMangaEngine::SampleCompositeRowMono(int x, int y) {
    CMangaDrawOption option = RowSampleOption(*this);
    option.monochrome = true;
    return RenderRowPixel(*this, option, x, y);
}

uint32_t CMangaEngine::GetCompositeColor(int x, int y, bool blackInk, bool hideDrafts,
                                         bool keepTransparency) {
    if (keepTransparency && !InCanvas(*this, x, y)) return 0;
    CMangaDrawOption option = RowSampleOption(*this);
    option.blackInk = blackInk;
    option.drawDraft = !hideDrafts;
    const uint32_t pixel = RenderRowPixel(*this, option, x, y);
    if (keepTransparency && (pixel >> 24) == 0) return pixel;
    return OverWhite(pixel);
}

bool CMangaEngine::PickLayersAt(int x, int y, bool skipDrafts,
                                std::vector<int32_t>& indices) const {
    indices.clear();
    for (int i = layers.GetCount() - 1; i >= 0; --i) {
        const CMangaLayer* layer = GetLayer(i);
        if (!layer || layer->GetAlpha() == 0 || !IsVisibleInTree(i)) continue;
        if (skipDrafts && IsDraftInTree(i)) continue;
        if (layer->IsFolder() || layer->GetMasking()) continue;
        if (layer->GetClipping()) {
            const CMangaLayer* base = GetLayer(GetClipBase(i));
            if (!base || !base->GetVisible()) continue;
            // A folder base has no pixels of its own to judge by.
            if (!base->IsFolder() && IsPixelEmpty(*base, x, y)) continue;
        }
        // Comic-material items have no positions of their own yet, so none is ever hit.
        if (!IsPixelEmpty(*layer, x, y)) indices.push_back(i);
    }
    return !indices.empty();
}

bool CMangaEngine::RenderScaledPreview(const TRect& source, int outWidth, int outHeight,
                                       CImage32& out) const {
    if (source.w <= 0 || source.h <= 0 || outWidth <= 0 || outHeight <= 0) return false;
    if (outWidth > kDocumentMaxSide || outHeight > kDocumentMaxSide) return false;
    // Sized aside first, so a size that cannot be had leaves the caller's image as it was.
    CImage32 image;
    if (!image.Resize(outWidth, outHeight)) return false;
    const uint32_t background = GetBackgroundColor();
    const bool animation = anime && anime->enabled;

    // The layers that take part, bottom up, decided once for the whole image.
    std::vector<const CMangaLayer*> shown;
    for (int i = 0; i < layers.GetCount(); ++i) {
        const CMangaLayer* layer = GetLayer(i);
        if (!layer || !IsVisibleInTree(i)) continue;
        if (animation && !anime->IsLayerInShownFrame(i)) continue;
        if (layer->GetMasking() || layer->GetAlpha() == 0) continue;
        switch (layer->GetKind()) {
            case kLayer64bpp:
            case kLayer32bpp:
            case kLayerVector:
            case kLayer8bpp:
            case kLayer1bpp:
                shown.push_back(layer);
                break;
            default:
                break;
        }
    }

    for (int j = 0; j < outHeight; ++j) {
        uint32_t* row = image.RowPtr(j);
        const int64_t py = int64_t(j) * source.h / outHeight + source.y;
        for (int i = 0; i < outWidth; ++i) {
            const int64_t px = int64_t(i) * source.w / outWidth + source.x;
            if (px < 0 || py < 0 || px >= width || py >= height) {
                row[i] = background;
                continue;
            }
            TPixel32 m = TPixel32::FromWord(background);
            for (const CMangaLayer* layer : shown) {
                const int qx = ClampToInt(px - layer->GetOffsetX());
                const int qy = ClampToInt(py - layer->GetOffsetY());
                const int o = layer->GetAlpha();
                const int mode = layer->GetBlendMode();
                switch (layer->GetKind()) {
                    case kLayer64bpp:
                    case kLayer32bpp:
                    case kLayerVector: {
                        const uint32_t p = layer->Is64bpp()
                                               ? Pixel64To32(layer->GetImage64().GetPixel(qx, qy))
                                               : layer->GetImage32().GetPixel(qx, qy);
                        const int a = int(p >> 24);
                        if (a != 0)
                            BlendLayerPixel32(mode, m, TPixel32::FromWord(p), Div255(a * o));
                        break;
                    }
                    case kLayer8bpp: {
                        const int d = layer->GetImage8().GetPixel(qx, qy);
                        if (d != 0)
                            BlendLayerPixel32(mode, m, TPixel32::FromWord(layer->GetColor()),
                                              Div255(o * d));
                        break;
                    }
                    case kLayer1bpp:
                        if (layer->GetImage1().GetPixel(qx, qy) != 0)
                            BlendLayerPixel32(mode, m, TPixel32::FromWord(layer->GetColor()), o);
                        break;
                    default:
                        break;
                }
            }
            row[i] = OverWhite(m.ToWord());
        }
    }
    if (!out.Resize(outWidth, outHeight)) return false;
    for (int j = 0; j < outHeight; ++j)
        std::memcpy(out.RowPtr(j), image.RowPtr(j), size_t(outWidth) * sizeof(uint32_t));
    return true;
}

}  // namespace neet
