// The onion-skin pictures of the frames around the shown one, and single frames rendered for the
// animation exports.
#include <algorithm>
#include <new>

#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Used by RenderSlot on each early return and by UpdateOnionCaches for unused slots, so a stale
// picture does not outlive its frame. The image tests cover failed allocations.
void CMangaAnime::ClearSlot(TOnionCache& cache) {
    if (cache.color) cache.color->ClearToDefault();
    if (cache.mask) cache.mask->Reset();
    cache.maskMips.AttachBase(cache.mask.get());
    cache.colorMips.AttachBase(cache.color.get());
}

// Draws the frame into the colour image, derives the mask from it, then builds the mip chains. A
// frame number with no entry, such as -1, becomes index -1 and ends in the cleared slot.
void CMangaAnime::RenderSlot(TOnionCache& cache, int32_t frame) {
    const int32_t index = GetFrameLayerIndex(frame);
    CMangaLayer* layer = document ? document->GetLayers()->GetItem(index) : nullptr;
    if (!layer || !cache.color || !cache.mask) {
        ClearSlot(cache);
        return;
    }
    CImageTile<CImage32, 128>& color = *cache.color;
    CImageTile<CImage8, 128>& mask = *cache.mask;
    bool ok = true;
    if (layer->GetVisible()) {
        ok = layer->RenderToTiledImage(color, document, nullptr);
    } else {
        color.ClearToDefault();
    }
    // A picture that could not be rendered whole is not shown half-drawn.
    if (!ok || !mask.Resize(color.width, color.height)) {
        ClearSlot(cache);
        return;
    }
    color.Optimize();
    TPaintContext8 ctx;
    // Only blend 1 takes the mask from source alpha; blends 0 and 2 share the other operator.
    InitPaintContext8(ctx, onionBlend == 1 ? kOpSourceAlpha : kOpNormalKeepAlpha);
    ctx.slot = -1;
    ctx.opacity = 255;
    ctx.colour = 255;
    // An empty picture skips the composite, so it does not count as a failure.
    if (color.HasContent() && !Composite(ctx, mask, 0, 0, color, 0, 0, color.width, color.height)) {
        ClearSlot(cache);
        return;
    }
    mask.Optimize();
    cache.maskMips.AttachBase(&mask);
    cache.maskMips.RebuildFull();
    // The colour picture is needed in every mode as the source of the mask, but only blend 2 keeps
    // it afterwards. This must therefore come after the composite.
    if (onionBlend == 2) {
        cache.colorMips.AttachBase(&color);
        cache.colorMips.RebuildFull();
    } else {
        color.ClearToDefault();
        cache.colorMips.AttachBase(&color);
    }
}

// Frame i's number comes from the live layer list while the total comes from the stored frameList,
// so frameList has to be up to date before the call. The total includes the base frame.
void CMangaAnime::UpdateOnionCaches(int32_t i) {
    const int32_t c = GetFrameNumber(i);
    const int32_t o = static_cast<int32_t>(std::min<size_t>(frameList.size(), 1 << 20));
    const int32_t count = std::max(1, std::min(onionCount, kAnimeMaxOnionCount));
    for (int32_t s = 0; s < kAnimeMaxOnionCount; ++s) {
        // Slots past the count and those of a layer in no frame hold nothing.
        if (s >= count || c < 0 || (baseLayer && c == 0)) {
            ClearSlot(next[s]);
            ClearSlot(prev[s]);
            continue;
        }
        // With the base on, a neighbour that would run off the end or reach the base moves one
        // step further, so that wrapping passes over frame 0. With 4 frames and loop on, going
        // forward from 3 gives 4, then 5, then 1; going back from 1 gives 0, then -1, then 3.
        // Without loop, 5 and -1 match no entry and the slots are cleared.
        int32_t after = c + s + 1;
        if (baseLayer && after >= o) after = c + s + 2;
        int32_t before = c - s - 1;
        if (baseLayer && before <= 0) before = c - s - 2;
        if (loop) {
            if (after >= o) after -= o;
            if (before < 0) before += o;
        }
        // Few frames can wrap back onto the base, which is under every frame already.
        if (baseLayer && after == 0) after = -1;
        // With 2 frames, loop on and c = 1, slot 1 goes from -1 to -2 and wraps to 0, which is the
        // base; -1 clears the slot instead.
        if (baseLayer && before == 0) before = -1;
        RenderSlot(next[s], after);
        RenderSlot(prev[s], before);
    }
}

void CMangaEngine::RenderFrameToImage(CImageTile<CImage32, 128>* target, CMangaEngine* document,
                                      const std::vector<int32_t>& list, int32_t k,
                                      int32_t baseIndex) {
    // k is a position in the list, not a frame number: once the base has been taken out, position
    // 0 is the second frame.
    if (!target || !document || k < 0 || static_cast<size_t>(k) >= list.size()) return;
    const int32_t frameIndex = list[static_cast<size_t>(k)];
    CMangaLayer* frame = document->layers.GetItem(frameIndex);
    if (!frame) return;
    // Returns before the base is considered, so a hidden frame gives an empty picture of document
    // size.
    if (!frame->GetVisible()) {
        target->Resize(document->GetWidth(), document->GetHeight());
        target->ClearToDefault();
        return;
    }
    if (!frame->RenderToTiledImage(*target, document, nullptr)) return;
    const CMangaAnime* anime = document->GetAnime();
    // A frame that is its own base is already complete; going on would draw it twice.
    if (baseIndex == frameIndex || !anime || !anime->baseLayer) return;
    CMangaLayer* base = document->layers.GetItem(baseIndex);
    if (!base || !base->GetVisible()) return;

    // The base has to lie underneath but the target already holds the frame, so the frame is set
    // aside, the base is rendered into the target and the frame is blended back on top.
    CImageTile<CImage32, 128> over;
    if (!over.CopyFrom(*target)) return;
    // The frame alone stays in the target when the base cannot be drawn under it.
    if (!base->RenderToTiledImage(*target, document, nullptr)) {
        target->CopyFrom(over);
        return;
    }
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpNormal);
    target->Blt(ctx, 0, 0, over, 0, 0, over.width, over.height);
}

void CMangaEngine::FlattenOnBackground(CImageTile<CImage32, 128>* target, CMangaEngine* document) {
    if (!target || !document) return;
    // A document with checkerBG set has its picture laid on opaque white, any other on its own
    // bgColor.
    const uint32_t paper = document->checkerBG ? 0xFFFFFFFFu : document->bgColor;
    for (int row = 0; row < target->rows; ++row) {
        for (int col = 0; col < target->columns; ++col) {
            CImage32* tile = target->GetTile(col, row);
            if (tile) BitOp(*tile, 5, paper);
        }
    }
}

}  // namespace neet
