// The Japanese-pattern apply and preview. The apply goes through the controller's texture fill,
// which records the step; the preview runs the colour texture kernel straight on the view
// cache's copy, with the pattern halved to the cache's level so the repeat keeps its size on
// the screen.
#include "filters/kernels/wagara_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "filters/core/filter_canvas.h"
#include "image/tiles/filter_context.h"

namespace neet {

namespace {

// The halving below indexes a tile's pixels as y * 128 + x, so it depends on tiles being 128 x 128
// with no padding between rows.
constexpr int kTile = 128;
constexpr int kHalfTile = kTile / 2;
constexpr int kPreviewMargin = 32;

// The one value of every pixel of a tile, or false.
bool UniformTile(const CImage32& tile, uint32_t& value) {
    // value is written before the comparison, so it holds the first pixel even when the result is
    // false.
    const uint32_t* p = reinterpret_cast<const uint32_t*>(tile.pixels);
    value = p[0];
    for (int i = 1; i < kTile * kTile; ++i)
        if (p[i] != value) return false;
    return true;
}

}  // namespace

// Walks the source tile by tile, each 128-pixel tile landing on a 64-pixel square. The destination
// must already have its size, because nothing here resizes it.
void TilePatternInto32(CImageTile32* destination, const CImageTile32* source) {
    if (!destination || !source) return;
    // Pixels and fills of 0 are skipped below, so old content would show through them without this
    // clear.
    destination->ClearToDefault();
    for (int r = 0; r < source->rows; ++r) {
        for (int c = 0; c < source->columns; ++c) {
            const int index = c + r * source->columns;
            const CImage32* tile = source->tiles[index];
            if (!tile) {
                const uint32_t f = source->fills[index];
                if (f != 0)
                    destination->FillRect(kHalfTile * c, kHalfTile * r, kHalfTile, kHalfTile, f);
                continue;
            }
            uint32_t v = 0;
            // A tile of one value becomes a single rectangle instead of up to 4096 SetPixel calls.
            if (UniformTile(*tile, v)) {
                destination->FillRect(kHalfTile * c, kHalfTile * r, kHalfTile, kHalfTile, v);
                continue;
            }
            const uint32_t* p = reinterpret_cast<const uint32_t*>(tile->pixels);
            for (int y = 0; y < kTile; y += 2) {
                for (int x = 0; x < kTile; x += 2) {
                    const uint32_t q = p[y * kTile + x];
                    // The pixel at x = 6 of tile column 1 goes to (128 + 6) / 2 = 67.
                    if (q != 0) destination->SetPixel((kTile * c + x) / 2, (kTile * r + y) / 2, q);
                }
            }
        }
    }
}

// Each level is made from the one above it, so asking for level 3 also makes 1 and 2. An upTo of 0
// or less makes none and succeeds, leaving just the borrowed pattern.
bool CWagaraPatternChain::Build(const CImageTile32& pattern, int upTo) {
    // Only the address is kept: the pattern must outlive the use of level 0.
    base = &pattern;
    // Levels left from an earlier Build stay allocated for reuse, but GetLevel won't return them
    // until they are refilled.
    built = 0;
    if (upTo > kWagaraChainLevels) upTo = kWagaraChainLevels;
    const CImageTile32* above = &pattern;
    double factor = 1.0;
    for (int k = 1; k <= upTo; ++k) {
        factor *= 0.5;
        auto& level = levels[size_t(k - 1)];
        if (!level) level.reset(new (std::nothrow) CImageTile32());
        if (!level) return false;
        // Sizes come from the original pattern: a width of 5 gives 2, 1, then 0.625, which
        // truncates to 0 and is raised to 1.
        const int w = std::max(1, int(pattern.width * factor));
        const int h = std::max(1, int(pattern.height * factor));
        if (!level->Resize(w, h)) return false;
        TilePatternInto32(level.get(), above);
        above = level.get();
        // Counted only once filled, so after a failure the finished levels remain available and
        // the failed one does not.
        built = k;
    }
    return true;
}

const CImageTile32* CWagaraPatternChain::GetLevel(int level) const {
    if (level == 0) return base;
    if (level < 1 || level > built) return nullptr;
    return levels[size_t(level - 1)].get();
}

TTextureFillParam WagaraFillParam(double angle, bool protectAlpha) {
    TTextureFillParam param;
    param.angle = angle;
    param.bilinear = !(angle == 0.0);
    param.protectAlpha = protectAlpha;
    return param;
}

TFilterResult ApplyWagaraFilter(CMangaController& frame, const CImageTile32& pattern, double angle,
                                TProgressFunc progress) {
    if (!IsFrameReady(frame)) return TFilterResult::kNoTarget;
    if (IsFilterRunning(frame)) return TFilterResult::kBusy;
    CMangaEngine& engine = *frame.GetEngine();
    const CMangaLayer* layer = engine.GetLayer(engine.GetLayers()->GetCurrent());
    if (!layer) return TFilterResult::kNoTarget;
    // The fill records its step before it lays the texture: a pattern it could not lay would
    // leave a step that changes nothing.
    TTextureFillParam param = WagaraFillParam(angle, layer->GetProtectAlpha() != 0);
    TTextureMapping mapping;
    if (pattern.width < 1 || pattern.height < 1 ||
        !ComputeTextureMapping(param, pattern.width, pattern.height, mapping))
        return TFilterResult::kRefused;
    // The tracker stands between the fill and the caller's progress and is asked afterwards
    // whether a stop was requested, so it has to live until the switch is done.
    const CStopTracker tracker(progress);
    param.progress = tracker.Progress();
    switch (frame.FillTexture(&pattern, nullptr, nullptr, param)) {
        case TTextureFillResult::kFilled:
            return TFilterResult::kApplied;
        case TTextureFillResult::kRolledBack:
            // A rollback has two causes, a requested stop or a failure, and only the tracker can
            // tell them apart.
            return tracker.StopAsked() ? TFilterResult::kStopped : TFilterResult::kFailed;
        default:
            return TFilterResult::kNoStep;
    }
}

void PreviewWagaraFilter(KeshelCanvas& canvas, const CImageTile32& pattern, double angle) {
    if (!canvas.IsValid() || IsFilterRunning(canvas.GetController()->Frame())) return;
    CMangaEngine& engine = *canvas.GetEngine();
    CMangaView& view = *canvas.GetView();
    CMangaViewLayerCache& cache = *view.GetLayerCache();
    // The fill below writes into the cache's own images, so they are refreshed first; otherwise a
    // new angle would be laid over the previous preview.
    cache.UpdateActiveLayer(kPreviewMargin);
    const int level = cache.GetLevel();
    // texture may point into this chain, so the chain must stay in scope until the fill has run.
    CWagaraPatternChain chain;
    const CImageTile32* texture = nullptr;
    // Only the levels needed are built: level 0 uses the pattern itself, level 2 halves twice. On
    // failure texture stays null and the fill is skipped.
    if (level >= 0 && level <= kWagaraChainLevels && chain.Build(pattern, level))
        texture = chain.GetLevel(level);
    const int entryIndex = cache.FindEntry(engine.GetLayers()->GetCurrent());
    TViewLayerCacheEntry* entry = entryIndex >= 0 ? cache.GetEntry(entryIndex) : nullptr;
    const CMangaLayer* layer = entry ? engine.GetLayer(entry->layerIndex) : nullptr;
    if (texture && layer && !layer->IsHiddenOrLocked()) {
        CImageFilter job;
        view.GetLayerDrawInfo(layer, job);
        TTextureFillParam param = WagaraFillParam(angle, layer->GetProtectAlpha() != 0);
        // The selection mask comes from the view's draw info, so its offsets must come from the
        // same job.
        param.maskOffsetX = job.offsetX;
        param.maskOffsetY = job.offsetY;
        // The preview dithers as the command will: with the settings its frame was given.
        static const CDitherSettings kDefaultDither;
        const CMangaSettings* settings = canvas.GetController()->Frame().GetSettings();
        const CDitherSettings& dither = settings ? settings->ditherSettings : kDefaultDither;
        // At most one target is set, matching the layer's depth; a layer of any other depth leaves
        // all three null and is not filled.
        CImageTile32* target32 = layer->Is32bpp() ? entry->image32.get() : nullptr;
        CImageTile8* target8 = layer->Is8bpp() ? entry->image8.get() : nullptr;
        CImageTile1* target1 = nullptr;
        if (layer->Is1bpp()) {
            // Reduced levels hold a 1-bit layer as its 8-bit reduction.
            target1 = entry->image1.get();
            if (!target1) target8 = entry->image8.get();
        }
        if (target32 || target8 || target1)
            TextureFill8(target32, target8, target1, job.rect, job.mask, *texture, param, dither);
    }
    // Reached even when the fill was skipped, so the screen then shows the refreshed copy.
    canvas.RebuildView();
}

}  // namespace neet
