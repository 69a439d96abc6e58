// The bucket reads its options once per click; the region search runs on the image the
// reference mode names, and the fill itself is the controller's fill through a coverage mask,
// which records the step and refreshes the view.
#include "tools/fill/bucket.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/system/wait_cursor.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/tool_command_hooks.h"
#include "engine/document/document.h"
#include "engine/document/tool_options.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/tiles/mask_grow.h"
#include "tools/fill/flood_fill.h"
#include "tools/fill/gap_close.h"
#include "tools/fill/mask_antialias.h"
#include "tools/fill/wand.h"

namespace neet {

namespace {

constexpr int kReferenceCanvas = 0;
constexpr int kReferenceLayer = 1;
constexpr int kReferenceMarked = 2;
// The widest gap the lists offer; settings may hold more.
constexpr int kLargestGap = 15;
constexpr int kFilledFlags = refresh::LAYER | refresh::NAVI_R | refresh::CHILD_R;

// Searches image, placed at (offsetX, offsetY) in the document, from the document point (x, y),
// and puts the region into the document-sized region mask.
template <class Image>
bool SearchPlaced(const Image& image, int offsetX, int offsetY, int x, int y, int threshold,
                  const TRect* bounds, CImageTile8& region) {
    TFloodResult result;
    if (offsetX == 0 && offsetY == 0 && image.width == region.width &&
        image.height == region.height)
        return FloodFill(image, region, x, y, 255, threshold, bounds, &result);
    CImageTile8 local;
    if (!local.Resize(image.width, image.height)) return false;
    TRect moved;
    if (bounds) moved = TRect(bounds->x - offsetX, bounds->y - offsetY, bounds->w, bounds->h);
    if (!FloodFill(image, local, x - offsetX, y - offsetY, 255, threshold,
                   bounds ? &moved : nullptr, &result))
        return false;
    const uint64_t failed = region.CountFailedAllocations();
    region.BltCopy(offsetX, offsetY, local, 0, 0, local.width, local.height);
    return region.CountFailedAllocations() == failed;
}

// The bank of the layer's edit target for gap closing, in document pixels.
template <class Image>
bool BankPlaced(const Image& image, int offsetX, int offsetY, int x, int y, int threshold,
                CImageTile8& bank) {
    if (offsetX == 0 && offsetY == 0 && image.width == bank.width && image.height == bank.height)
        return MakeBankTiles(image, bank, x, y, threshold);
    CImageTile8 local;
    if (!local.Resize(image.width, image.height) ||
        !MakeBankTiles(image, local, x - offsetX, y - offsetY, threshold))
        return false;
    // Beyond the layer the bank is open ground, as an unwritten layer would read there.
    const uint64_t failed = bank.CountFailedAllocations();
    bank.BltCopy(offsetX, offsetY, local, 0, 0, local.width, local.height);
    return bank.CountFailedAllocations() == failed;
}

// Calls visit with the current layer's edit target and its document offset; false when the
// target is one the bucket does not search (a 16-bit raster layer, a layer without pixels).
template <class Visit>
bool VisitTarget(const CMangaLayer& layer, Visit visit) {
    if (layer.IsMaskActive()) {
        const CMangaLayerMask& mask = *layer.GetMask();
        return visit(mask.image, mask.GetOffsetX(), mask.GetOffsetY());
    }
    const int ox = layer.GetOffsetX(), oy = layer.GetOffsetY();
    switch (layer.GetKind()) {
        case kLayer1bpp:
            return visit(layer.GetImage1(), ox, oy);
        case kLayer8bpp:
            return visit(layer.GetImage8(), ox, oy);
        case kLayer32bpp:
            return visit(layer.GetImage32(), ox, oy);
        case kLayer64bpp:
            return visit(layer.GetImage64(), ox, oy);
        default:
            return false;
    }
}

bool SearchMerged(CMangaEngine& engine, int x, int y, int threshold, int bankThreshold, int gap,
                  const TRect* bounds, CImageTile8& region) {
    // Rows cached before a change would show the document as it was.
    engine.ClearComposite();
    bool found = false;
    if (gap > 0) {
        CImageTile8 bank;
        found = bank.Resize(engine.GetWidth(), engine.GetHeight()) &&
                MakeMergedBank(engine, bank, x, y, bankThreshold) &&
                FillBankRegion(x, y, bounds, bank, region, gap);
    } else {
        found = MakeReferenceMask(engine, region, x, y, 255, threshold, false, bounds, nullptr);
    }
    engine.ClearComposite();
    return found;
}

}  // namespace

bool SearchRegion(CMangaEngine& engine, const TRegionSearch& search, int x, int y,
                  const TRect* bounds, CImageTile8& region) {
    if (!region.Resize(engine.GetWidth(), engine.GetHeight())) return false;
    const CMangaLayer* layer = engine.GetLayer(engine.GetLayers()->GetCurrent());
    if (!layer) return false;
    const int threshold = std::clamp(search.threshold, 1, 254);
    const int gap = std::clamp(search.gap, 0, kLargestGap);
    const int bankThreshold = search.exactMergedBank ? 1 : threshold;
    // A layer mask being edited is always searched itself.
    const int mode = layer->IsMaskActive() ? kReferenceLayer : search.reference;
    if (mode == kReferenceCanvas)
        return SearchMerged(engine, x, y, threshold, bankThreshold, gap, bounds, region);
    if (mode == kReferenceMarked) {
        const std::vector<CMangaLayerProp> saved = engine.SaveLayerProps();
        engine.HideNonReferenceLayers();
        const bool found =
            SearchMerged(engine, x, y, threshold, bankThreshold, gap, bounds, region);
        engine.RestoreLayerProps(saved);
        return found;
    }
    if (gap > 0) {
        CImageTile8 bank;
        if (!bank.Resize(region.width, region.height)) return false;
        const bool made = VisitTarget(*layer, [&](const auto& image, int ox, int oy) {
            return BankPlaced(image, ox, oy, x, y, threshold, bank);
        });
        return made && FillBankRegion(x, y, bounds, bank, region, gap);
    }
    return VisitTarget(*layer, [&](const auto& image, int ox, int oy) {
        return SearchPlaced(image, ox, oy, x, y, threshold, bounds, region);
    });
}

bool SearchBucketRegion(CMangaEngine& engine, const CToolOptions& options, int x, int y,
                        const TRect* bounds, CImageTile8& region) {
    TRegionSearch search;
    search.reference = options.bucketReference;
    search.threshold = options.bucketTolerance;
    search.gap = options.bucketGapClose;
    return SearchRegion(engine, search, x, y, bounds, region);
}

bool ShapeBucketRegion(CImageTile8& region, int expand, bool antialias) {
    expand = std::clamp(expand, -3, 3);
    if (expand > 0 && !Grow(region, expand)) return false;
    if (expand < 0 && !ShrinkMask(region, -expand)) return false;
    if (antialias) AntialiasMask(region, region.GetTileBounds());
    return true;
}

int FillBucket(CMangaCanvasController& controller, int x, int y) {
    controller.FinishLiquify();
    CMangaEngine* engine = controller.GetEngine();
    if (!engine || !controller.GetUndo() || !engine->brushManager) return 0;
    const CToolOptions& options = *engine->brushManager;
    const int index = engine->GetLayers()->GetCurrent();
    const CMangaLayer* layer = engine->GetLayer(index);
    if (!layer || layer->IsHiddenOrLocked() || engine->IsLockedInTree(index)) return 0;
    const int kind = layer->GetKind();
    const bool pixels =
        kind == kLayer1bpp || kind == kLayer8bpp || kind == kLayer32bpp || kind == kLayer64bpp;
    if (!layer->IsMaskActive() && !pixels) return 0;

    // A selection with content limits the fill to its bounding box; a click outside it is none.
    TRect limit;
    const TRect* bounds = nullptr;
    const CMangaSelection* selection = engine->GetSelection(engine->currentSelection);
    if (selection && selection->mask.HasContent()) {
        if (selection->mask.GetPixel(x, y) == 0) return 0;
        limit = selection->mask.GetContentBounds();
        bounds = &limit;
    }

    CWaitCursorScope cursor;
    CImageTile8 region;
    if (!SearchBucketRegion(*engine, options, x, y, bounds, region)) return 0;
    if (!region.HasContent()) return 0;
    if (!ShapeBucketRegion(region, options.bucketExpand, options.bucketAntialias != 0)) return 0;
    const uint32_t colour = options.bucketErase ? 0u : options.GetDrawColor();
    const std::string label = layer->IsMaskActive() ? "Fill Mask (Bucket)" : "Fill (Bucket)";
    return controller.FillByMask(colour, &region, label) ? kFilledFlags : 0;
}

void InstallBucketTools() {
    ToolCommandHooks().fillBucket = [](CMangaCanvasController& controller, int x, int y) {
        return FillBucket(controller, x, y);
    };
    ToolCommandHooks().selectAuto = [](CMangaCanvasController& controller, int x, int y,
                                       int combine) {
        return SelectAuto(controller, x, y, combine);
    };
}

}  // namespace neet
