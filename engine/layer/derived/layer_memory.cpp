// What a layer holds in memory: the itemised footprint the history budgets with, the pixel
// memory of the working-memory report and the size the layer panel shows. Only reads; tile
// pointer arrays are counted, nothing is allocated.
#include <cstdint>

#include "engine/layer/geometry/layer_geometry_internal.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/vector/vector_layer.h"

namespace neet {

namespace {

// Grid tables, the row buffers made so far and the tiles, plus the object itself. Depths and
// row buffers that were never asked for cost nothing, so the figure is what is held, not what
// a fully sized layer would hold.
template <class Img>
uint64_t Footprint(const Img& image) {
    return uint64_t(image.GetTableMemorySize()) + uint64_t(image.GetMemorySize()) + sizeof(Img);
}

template <class Mip>
uint64_t ChainFootprint(const Mip& chain) {
    uint64_t bytes = 0;
    for (int i = 1; i <= kMipLevelCount; ++i)
        if (const auto* level = chain.GetLevel(i)) bytes += Footprint(*level);
    return bytes;
}

template <class Mip>
uint64_t ChainTileMemory(const Mip& chain) {
    return uint64_t(chain.LevelBytes());
}

// A plain image's pixel block; the inline one-pixel buffer of an unsized image counts nothing.
uint64_t PlainBytes(const CImageBase& image) {
    if (image.UsesInlineBuffer() || !image.pixels) return 0;
    return uint64_t(image.bytesPerRow) * uint64_t(image.height > 0 ? image.height : 0);
}

}  // namespace

void CMangaLayer::GetMemoryItems(uint64_t items[kMemoryItemCount]) const {
    TLayerImages& im = *images;
    for (int i = 0; i < kMemoryItemCount; ++i) items[i] = 0;
    items[0] = sizeof(CMangaLayer) + sizeof(TLayerImages) + sizeof(CMangaLayerOverlay) +
               sizeof(CMangaLayerEffect) + sizeof(CMangaLayerVector) + sizeof(CMangaLayerPen) +
               sizeof(CTextLayerData);
    for (int s = 0; s < kLayerScratchSlots; ++s)
        items[1] += PlainBytes(im.folder32[s]) + PlainBytes(im.clip32[s]) +
                    PlainBytes(im.folder64[s]) + PlainBytes(im.clip64[s]);
    ForEachDepth(im, [&](int, auto& image, auto& backup, auto& chain) {
        items[2] += Footprint(image);
        items[3] += Footprint(backup);
        items[4] += ChainFootprint(chain);
    });
    // Pen and overlay images are owned by their records, which hold none yet.
    items[5] = effect->GetMemoryBytes();
    items[6] = uint64_t(pen->GetMemorySize());
    items[7] = Footprint(overlay->GetImage()) + ChainFootprint(overlay->GetMip()) +
               uint64_t(overlay->GetMemorySize());
    items[8] = PlainBytes(im.thumb64) + PlainBytes(im.thumb32) + PlainBytes(im.thumb16) +
               PlainBytes(im.thumb8);
    if (mask)
        items[9] = sizeof(CMangaLayerMask) + Footprint(mask->image) + PlainBytes(mask->preview) +
                   ChainFootprint(mask->levels);
}

uint64_t CMangaLayer::GetMemoryUsage() const {
    uint64_t items[kMemoryItemCount];
    GetMemoryItems(items);
    uint64_t sum = 0;
    for (uint64_t v : items) sum += v;
    return sum;
}

uint64_t CMangaLayer::GetTileMemory() const {
    TLayerImages& im = *images;
    uint64_t bytes = 0;
    ForEachDepth(im, [&](int, auto& image, auto& backup, auto& chain) {
        bytes += uint64_t(image.GetMemorySize()) + uint64_t(backup.GetMemorySize()) +
                 ChainTileMemory(chain);
    });
    for (int s = 0; s < kLayerScratchSlots; ++s)
        bytes += PlainBytes(im.folder32[s]) + PlainBytes(im.clip32[s]);
    if (prop.kind == kLayerVector)
        for (int i = 0; i < shapes->GetCount(); ++i)
            bytes += shapes->GetItem(i)->GetImageTileMemory();
    return bytes;
}

int64_t CMangaLayer::GetImageMemoryKB() const {
    TLayerImages& im = *images;
    if (!IsBitmapKind(prop.kind) && prop.kind != kLayerPen) return 0;
    int64_t kb = 0;
    WithDepth(im, LayerKindDepth(prop.kind), [&](auto& image, auto&, auto& chain) {
        kb = int64_t(image.GetMemorySize() / 1024) + int64_t(ChainTileMemory(chain) / 1024);
    });
    return kb;
}

}  // namespace neet
