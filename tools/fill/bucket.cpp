// The bucket reads its options once per click; the region search runs on the image the
// reference mode names, and the fill itself is the controller's fill through a coverage mask,
// which records the step and refreshes the view.
#include "tools/fill/bucket.h"

#include <algorithm>
#include <cmath>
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
#include "engine/render/drawer.h"
#include "engine/selection/selection.h"
#include "image/spans/paint.h"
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
// target is one the search does not read (a 16-bit raster layer, a layer without pixels). A
// vector layer's shapes are drawn alone into a document-sized picture first when drawVector is
// set (the wand samples them; the bucket refuses such layers before searching).
template <class Visit>
bool VisitTarget(CMangaEngine& engine, const CMangaLayer& layer, bool drawVector, Visit visit) {
    if (drawVector && layer.IsVector() && !layer.IsMaskActive()) {
        CImageTile32 drawn;
        if (!drawn.Resize(engine.GetWidth(), engine.GetHeight())) return false;
        CMangaDrawOption option;
        option.background = 0;
        option.targetLayerId = layer.GetId();
        const uint64_t failed = drawn.CountFailedAllocations();
        if (!engine.RenderToTiledImage(nullptr, drawn, option) ||
            drawn.CountFailedAllocations() != failed)
            return false;
        return visit(drawn, 0, 0);
    }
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

// The current selection when it has content, else null.
const CMangaSelection* SelectionWithContent(CMangaEngine& engine) {
    const CMangaSelection* selection = engine.GetSelection(engine.currentSelection);
    return selection && selection->mask.HasContent() ? selection : nullptr;
}

bool SearchMerged(CMangaEngine& engine, const TRegionSearch& search, int x, int y, int threshold,
                  int bankThreshold, int gap, const TRect* bounds, CImageTile8& region) {
    // Rows cached before a change would show the document as it was.
    engine.ClearComposite();
    bool found = false;
    if (gap > 0) {
        CImageTile8 bank;
        found = bank.Resize(engine.GetWidth(), engine.GetHeight()) &&
                MakeMergedBank(engine, bank, x, y, bankThreshold);
        // The selection walls the region in, unless the click lies in it.
        const CMangaSelection* walls =
            search.selectionWalls ? SelectionWithContent(engine) : nullptr;
        if (found && walls && walls->mask.GetPixel(x, y) == 0) {
            TPaintContext8 add;
            add.op = kOpAddKeepAlpha;
            add.opacity = 255;
            const uint64_t failed = bank.CountFailedAllocations();
            bank.Blt(add, 0, 0, walls->mask, 0, 0, bank.width, bank.height);
            found = bank.CountFailedAllocations() == failed;
            bank.Optimize();
        }
        found = found && FillBankRegion(x, y, bounds, bank, region, gap);
    } else {
        // With walls the rows compared show the selection pulled toward grey.
        const bool walls = search.selectionWalls && engine.GetSelection(engine.currentSelection);
        found = MakeReferenceMask(engine, region, x, y, 255, threshold, walls, bounds, nullptr);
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
        return SearchMerged(engine, search, x, y, threshold, bankThreshold, gap, bounds, region);
    if (mode == kReferenceMarked) {
        const std::vector<CMangaLayerProp> saved = engine.SaveLayerProps();
        engine.HideNonReferenceLayers();
        const bool found =
            SearchMerged(engine, search, x, y, threshold, bankThreshold, gap, bounds, region);
        engine.RestoreLayerProps(saved);
        return found;
    }
    if (gap > 0) {
        CImageTile8 bank;
        if (!bank.Resize(region.width, region.height)) return false;
        const bool made =
            VisitTarget(engine, *layer, search.drawVector, [&](const auto& image, int ox, int oy) {
                return BankPlaced(image, ox, oy, x, y, threshold, bank);
            });
        return made && FillBankRegion(x, y, bounds, bank, region, gap);
    }
    return VisitTarget(engine, *layer, search.drawVector, [&](const auto& image, int ox, int oy) {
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

namespace {

// Whether the merged picture laid over white is black at (x, y): line art the line check keeps
// the bucket off.
bool OnLineArt(CMangaEngine& engine, int x, int y) {
    if (x < 0 || y < 0 || x >= engine.GetWidth() || y >= engine.GetHeight()) return false;
    const uint32_t* row = engine.GetCompositeRow(y, false);
    return row && row[x] == 0xff000000u;
}

// What a bucket fill works on: the current layer, and the selection when it has content, whose
// bounding box then limits the fill (a click outside it is none).
struct TBucketTarget {
    const CMangaLayer* layer = nullptr;
    const CMangaSelection* selection = nullptr;
    TRect limit;
    const TRect* Bounds() const { return selection ? &limit : nullptr; }
    // A point the selection leaves out, where no fill starts.
    bool Unselected(int x, int y) const { return selection && selection->mask.GetPixel(x, y) == 0; }
};

// False when the current layer cannot take a bucket fill (neither raster pixels nor a mask being
// edited, hidden or locked).
bool FindBucketTarget(CMangaEngine& engine, TBucketTarget& target) {
    const int index = engine.GetLayers()->GetCurrent();
    const CMangaLayer* layer = engine.GetLayer(index);
    if (!layer || layer->IsHiddenOrLocked() || engine.IsLockedInTree(index)) return false;
    const int kind = layer->GetKind();
    const bool pixels =
        kind == kLayer1bpp || kind == kLayer8bpp || kind == kLayer32bpp || kind == kLayer64bpp;
    if (!layer->IsMaskActive() && !pixels) return false;
    target.layer = layer;
    target.selection = SelectionWithContent(engine);
    if (target.selection) target.limit = target.selection->mask.GetContentBounds();
    return true;
}

// Grows or shrinks and smooths the collected region and fills the layer through it as one step.
int FillRegion(CMangaCanvasController& controller, const CToolOptions& options,
               const CMangaLayer& layer, CImageTile8& region) {
    if (!region.HasContent()) return 0;
    if (!ShapeBucketRegion(region, options.bucketExpand, options.bucketAntialias != 0)) return 0;
    const uint32_t colour = options.bucketErase ? 0u : options.GetDrawColor();
    const std::string label = layer.IsMaskActive() ? "Fill Mask (Bucket)" : "Fill (Bucket)";
    return controller.Frame().FillByMask(colour, &region, label) ? kFilledFlags : 0;
}

}  // namespace

int FillBucket(CMangaCanvasController& controller, int x, int y) {
    controller.Frame().FinishLiquify();
    CMangaEngine* engine = controller.Frame().GetEngine();
    if (!engine || !controller.Frame().GetUndo()) return 0;
    const CToolOptions& options = controller.Frame().GetToolOptions();
    TBucketTarget target;
    if (!FindBucketTarget(*engine, target)) return 0;
    if (target.Unselected(x, y)) return 0;
    if (options.bucketLineCheck) {
        engine->ClearComposite();
        const bool onLine = OnLineArt(*engine, x, y);
        engine->ClearComposite();
        if (onLine) return 0;
    }

    CWaitCursorScope cursor;
    CImageTile8 region;
    if (!SearchBucketRegion(*engine, options, x, y, target.Bounds(), region)) return 0;
    return FillRegion(controller, options, *target.layer, region);
}

int FillBucketDrag(CMangaCanvasController& controller, const std::vector<TPoint2>& points,
                   bool ctrlHeld) {
    controller.Frame().FinishLiquify();
    CMangaEngine* engine = controller.Frame().GetEngine();
    if (points.empty() || !engine || !controller.Frame().GetUndo()) return 0;
    const CToolOptions& options = controller.Frame().GetToolOptions();
    TBucketTarget target;
    if (!FindBucketTarget(*engine, target)) return 0;
    const int width = engine->GetWidth(), height = engine->GetHeight();

    // The merged colours are read once, before any search (which clears the merged rows) and any
    // fill: each point is judged by the picture the drag crossed. The press picks the colour a
    // point must show exactly to start a region.
    struct TDragPoint {
        int x, y;
        uint32_t colour;
        bool onLine;
    };
    std::vector<TDragPoint> stops;
    stops.reserve(points.size());
    engine->ClearComposite();
    for (const TPoint2& p : points) {
        const double fx = std::floor(p.x), fy = std::floor(p.y);
        // NaN fails every comparison and lands here too.
        if (!(fx >= 0 && fy >= 0 && fx < width && fy < height)) {
            // A press outside the document starts nothing.
            if (&p == &points.front()) break;
            continue;
        }
        const int x = int(fx), y = int(fy);
        const uint32_t* row = engine->GetCompositeRow(y, false);
        const uint32_t colour = row ? row[x] : 0;
        stops.push_back(
            {x, y, colour, options.bucketLineCheck && !ctrlHeld && colour == 0xff000000u});
    }
    engine->ClearComposite();
    if (stops.empty()) return 0;

    CWaitCursorScope cursor;
    // Every region met so far, so a drag never searches one twice; a region whose search failed
    // is met too, but not filled.
    CImageTile8 searched;
    if (!searched.Resize(width, height)) return 0;
    TPaintContext8 unite;
    unite.op = kOpUnion;
    unite.opacity = 255;
    const uint32_t pressed = stops.front().colour;
    int flags = 0;
    for (size_t i = 0; i < stops.size(); ++i) {
        const TDragPoint& stop = stops[i];
        if (i > 0 && (stop.colour != pressed || searched.GetPixel(stop.x, stop.y) != 0)) continue;
        if (stop.onLine) continue;
        if (target.Unselected(stop.x, stop.y)) continue;
        CImageTile8 region;
        const bool found =
            SearchBucketRegion(*engine, options, stop.x, stop.y, target.Bounds(), region);
        const TRect tiles = region.GetTileBounds();
        if (tiles.w <= 0 || tiles.h <= 0) continue;
        const uint64_t failed = searched.CountFailedAllocations();
        searched.Blt(unite, tiles.x, tiles.y, region, tiles.x, tiles.y, tiles.w, tiles.h);
        // Without the whole region marked a later point could fill it again: the drag ends here,
        // keeping the regions already filled.
        if (searched.CountFailedAllocations() != failed) break;
        // Each region is a step of its own, so Undo takes the drag back one region at a time.
        if (found) flags |= FillRegion(controller, options, *target.layer, region);
    }
    return flags;
}

void InstallBucketTools() {
    ToolCommandHooks().fillBucket = [](CMangaCanvasController& controller, int x, int y) {
        return FillBucket(controller, x, y);
    };
    ToolCommandHooks().fillBucketDrag = [](CMangaCanvasController& controller,
                                           const std::vector<TPoint2>& points, bool ctrlHeld) {
        return FillBucketDrag(controller, points, ctrlHeld);
    };
    ToolCommandHooks().selectAuto = [](CMangaCanvasController& controller, int x, int y,
                                       int combine) {
        return SelectAuto(controller, x, y, combine);
    };
}

}  // namespace neet
