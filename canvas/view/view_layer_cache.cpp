// The preview layer cache.
#include "canvas/view/view_layer_cache.h"

#include <new>

#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// A new image of the level image's size holding the cells of rect (clipped to it); null when
// there is no level image or the copy cannot be had.
template <class T>
std::unique_ptr<CImageTile<T, 128>> CopyLevel(const CImageTile<T, 128>* source, TRect rect) {
    if (!source || source->width <= 0 || source->height <= 0) return nullptr;
    std::unique_ptr<CImageTile<T, 128>> copy(new (std::nothrow) CImageTile<T, 128>());
    if (!copy || !copy->Resize(source->width, source->height)) return nullptr;
    rect = TRect::Intersect(rect, TRect(source->width, source->height));
    if (rect.w > 0 && rect.h > 0) copy->CopyRect(*source, &rect);
    return copy;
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

void CMangaViewLayerCache::Update(const std::vector<int32_t>& indices, int margin) {
    active = 1;
    level = MipLevelForZoom(owner ? owner->GetParam()->GetZoom() : 1.0).level;
    entries.clear();
    CMangaEngine* doc = owner ? owner->GetEngine() : nullptr;
    for (int32_t index : indices) {
        TViewLayerCacheEntry entry;
        entry.layerIndex = index;
        CMangaLayer* layer = doc ? doc->GetLayer(index) : nullptr;
        if (layer && level >= 0) {
            const int lv = level;
            if (layer->IsBitmap() && layer->IsLayerActive()) {
                TRect rect = ComputeRect(layer, 1);
                rect.Inflate(margin, margin);
                switch (layer->GetKind()) {
                    case kLayer64bpp:
                        entry.image64 = CopyLevel(layer->GetMipLevel64(lv), rect);
                        break;
                    case kLayer32bpp:
                        entry.image32 = CopyLevel(layer->GetMipLevel32(lv), rect);
                        break;
                    case kLayer8bpp:
                        entry.image8 = CopyLevel(
                            lv == 0 ? &layer->GetImage8() : layer->GetMip8().GetLevel(lv), rect);
                        break;
                    case kLayer1bpp:
                        if (lv == 0)
                            entry.image1 = CopyLevel(&layer->GetImage1(), rect);
                        else
                            entry.image8 = CopyLevel(layer->GetMip1().GetLevel(lv), rect);
                        break;
                    default:
                        break;
                }
            }
            CMangaLayerMask* mask = layer->GetMask();
            if (mask && layer->IsMaskActive()) {
                TRect rect = ComputeRect(layer, 2);
                rect.Inflate(margin, margin);
                entry.mask = CopyLevel(lv == 0 ? &mask->image : mask->levels.GetLevel(lv), rect);
            }
        }
        entries.push_back(std::move(entry));
    }
}

void CMangaViewLayerCache::UpdateActiveLayer(int margin) {
    CMangaEngine* doc = owner ? owner->GetEngine() : nullptr;
    const int current =
        doc && doc->GetLayers()->GetCount() > 0 ? doc->GetLayers()->GetCurrent() : -1;
    Update(std::vector<int32_t>{current}, margin);
}

void CMangaViewLayerCache::Drop() {
    entries.clear();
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
