// The filter framework on a canvas: apply, roll-back, preview and enable tests.
#include "filters/core/filter_canvas.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <type_traits>

#include "base/system/index_queue.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_image.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "filters/core/filter_tiles.h"

namespace neet {

namespace {

constexpr int kPreviewMargin = 32;

// Marks the controller busy and the document working for one apply (auto-save and closing wait
// meanwhile) and routes the progress through the stop tracker.
class CApplyScope {
public:
    CApplyScope(CMangaController& controller, CMangaEngine& engine, TProgressFunc progress)
        : controller(controller), engine(engine), wasWorking(engine.working), tracker(progress) {
        controller.busy = true;
        engine.working = true;
    }
    ~CApplyScope() {
        controller.busy = false;
        engine.working = wasWorking;
    }
    TProgressFunc Progress() const { return tracker.Progress(); }
    // A kernel's false: a stop when the progress asked for one, else a failure.
    TFilterResult Failure() const {
        return tracker.StopAsked() ? TFilterResult::kStopped : TFilterResult::kFailed;
    }

private:
    CMangaController& controller;
    CMangaEngine& engine;
    bool wasWorking;
    CStopTracker tracker;
};

const CMangaSelection* CurrentSelection(const CMangaEngine& engine) {
    return engine.GetSelection(engine.currentSelection);
}

void FillJob(CImageFilter& job, const CMangaEngine& engine, const CMangaLayer& layer,
             bool maskTarget, TProgressFunc progress) {
    const CMangaSelection* selection = CurrentSelection(engine);
    const CMangaLayerMask* mask = layer.GetMask();
    if (maskTarget && mask)
        job.BeginSized(mask->GetWidth(), mask->GetHeight(), mask->GetOffsetX(), mask->GetOffsetY(),
                       selection ? &selection->mask : nullptr, progress);
    else
        job.BeginSized(layer.GetWidth(), layer.GetHeight(), layer.GetOffsetX(), layer.GetOffsetY(),
                       selection ? &selection->mask : nullptr, progress);
}

bool HasAnyImage(const TFilterImages& images) {
    return bool(images.image);
}

// Takes the newest step back after its change failed half way: the document as it was, no step
// to redo. Undo restores the targets from the step's own copies.
void RollBack(CMangaController& frame) {
    CMangaUndo* undo = frame.GetUndo();
    int code = -1;
    undo->Undo(frame.GetEngine(), frame.GetView(), &code);
    undo->DropUndone();
}

const CMangaLayer* ActiveLayer(const CMangaController& frame) {
    const CMangaEngine* engine = frame.GetEngine();
    if (!engine || engine->GetLayers()->GetCount() == 0) return nullptr;
    return engine->GetLayer(engine->GetLayers()->GetCurrent());
}

bool MaskEdited(const CMangaController& frame) {
    const CMangaLayer* layer = ActiveLayer(frame);
    return layer && layer->IsMaskActive();
}

int Depth(const CMangaController& frame) {
    const CMangaEngine* engine = frame.GetEngine();
    return engine ? engine->GetFilterTargetDepth() : 0;
}

// The active layer is the one and only filter target.
bool ActiveIsSoleTarget(const CMangaController& frame) {
    const CMangaEngine* engine = frame.GetEngine();
    if (!engine || !ActiveLayer(frame)) return false;
    const std::vector<int32_t> targets = engine->GetFilterTargets();
    return targets.size() == 1 && targets[0] == engine->GetLayers()->GetCurrent();
}

// An apply runs on the canvas's command frame.
bool ApplyRunning(const KeshelCanvas& canvas) {
    const CMangaCanvasController* controller = canvas.GetController();
    return controller && IsFilterRunning(controller->Frame());
}

}  // namespace

bool CStopTracker::operator()(TProgressInfo* info) const {
    const bool go = !caller || caller(info);
    if (!go) stopAsked.store(true, std::memory_order_relaxed);
    return go;
}

void SetupFilterJob(CImageFilter& job, const CMangaEngine& engine, const CMangaLayer& layer,
                    TProgressFunc progress) {
    FillJob(job, engine, layer, layer.IsMaskActive(), progress);
}

TFilterImages GetFilterImages(CMangaLayer& layer, const TFilterSpec& spec) {
    TFilterImages images;
    if (spec.testsEditTarget && layer.IsMaskActive()) {
        if (spec.maskKernel) images.image = &layer.GetMask()->image;
        return images;
    }
    const TTileImageRef pixels = GetLayerImage(layer);
    // 16-bit layers are never filtered (a 16-bit image a kernel sees is a mask).
    if (pixels.Depth() != 16) images.image = pixels;
    return images;
}

bool IsFrameReady(const CMangaController& frame) {
    return frame.GetView() && frame.GetUndo() && frame.GetEngine();
}

bool IsFilterRunning(const CMangaController& frame) {
    return frame.busy;
}

bool IsFilterBusy(const KeshelCanvas& canvas) {
    if (ApplyRunning(canvas)) return true;
    CMangaView* view = canvas.GetView();
    return view && view->GetLayerCache()->IsActive();
}

TFilterResult ApplyFilterToTargets(CMangaController& frame, const TFilterSpec& spec,
                                   TProgressFunc progress, const TFilterKernel& kernel) {
    if (!IsFrameReady(frame) || !kernel) return TFilterResult::kNoTarget;
    CMangaController& controller = frame;
    if (controller.busy) return TFilterResult::kBusy;
    CMangaEngine& engine = *frame.GetEngine();
    const std::vector<int32_t> targets = engine.GetFilterTargets();
    if (targets.empty()) return TFilterResult::kNoTarget;
    CApplyScope scope(controller, engine, progress);
    if (!controller.SaveLayersUndo(targets, spec.label)) return TFilterResult::kNoStep;
    // Woken now, the workers are up by the time the first target's set-up has ended.
    WakeWorkersForPass(0);
    for (const int32_t index : targets) {
        CMangaLayer* layer = engine.GetLayer(index);
        if (!layer) continue;
        TFilterRun run;
        run.images = GetFilterImages(*layer, spec);
        if (!HasAnyImage(run.images)) continue;
        run.layer = layer;
        run.layerIndex = index;
        FillJob(run.job, engine, *layer, run.images.IsMask(), scope.Progress());
        if (!kernel(run)) {
            const TFilterResult result = scope.Failure();
            RollBack(frame);
            return result;
        }
    }
    controller.RefreshLayers(targets);
    engine.SetModified();
    return TFilterResult::kApplied;
}

TFilterResult ApplyFilterToActiveLayer(CMangaController& frame, const std::string& label,
                                       TProgressFunc progress, const TFilterKernel& kernel) {
    if (!IsFrameReady(frame) || !kernel) return TFilterResult::kNoTarget;
    CMangaController& controller = frame;
    if (controller.busy) return TFilterResult::kBusy;
    CMangaEngine& engine = *frame.GetEngine();
    if (!ActiveIsSoleTarget(frame) || MaskEdited(frame)) return TFilterResult::kNoTarget;
    const int index = engine.GetLayers()->GetCurrent();
    CMangaLayer* layer = engine.GetLayer(index);
    TFilterRun run;
    run.images = GetFilterImages(*layer, TFilterSpec());
    if (!HasAnyImage(run.images)) return TFilterResult::kNoTarget;
    CApplyScope scope(controller, engine, progress);
    if (!controller.SaveLayerUndo(label)) return TFilterResult::kNoStep;
    WakeWorkersForPass(0);
    run.layer = layer;
    run.layerIndex = index;
    FillJob(run.job, engine, *layer, false, scope.Progress());
    if (!kernel(run)) {
        const TFilterResult result = scope.Failure();
        RollBack(frame);
        return result;
    }
    controller.RefreshLayer();
    engine.SetModified();
    return TFilterResult::kApplied;
}

// --- Preview -------------------------------------------------------------------------------------

namespace {

void ShowPreview(KeshelCanvas& canvas, const TFilterSpec& spec) {
    if (spec.refreshPreview)
        canvas.RefreshPreview();
    else
        canvas.RebuildView();
}

// An entry's image of one part (0 pixels, 1 mask). The copies hold the image of the layer's kind
// alone.
TFilterImages PartImages(TViewLayerCacheEntry& entry, int part) {
    TFilterImages images;
    if (part == 1)
        images.image = entry.mask.get();
    else if (entry.image64)
        images.image = entry.image64.get();
    else if (entry.image32)
        images.image = entry.image32.get();
    else if (entry.image8)
        images.image = entry.image8.get();
    else
        images.image = entry.image1.get();
    return images;
}

void RunPreviewEntries(KeshelCanvas& canvas, const TFilterSpec& spec, const TFilterKernel& kernel) {
    CMangaView* view = canvas.GetView();
    CMangaEngine* engine = canvas.GetEngine();
    CMangaViewLayerCache* cache = view->GetLayerCache();
    for (int i = 0; i < cache->GetCount(); ++i) {
        TViewLayerCacheEntry* entry = cache->GetEntry(i);
        CMangaLayer* layer = engine->GetLayer(entry->layerIndex);
        if (!layer) continue;
        TFilterRun run;
        const bool maskPart = layer->IsMaskActive() && spec.testsEditTarget;
        if (maskPart && !spec.maskKernel) continue;
        run.images = PartImages(*entry, maskPart ? 1 : 0);
        if (!HasAnyImage(run.images)) continue;
        run.layer = layer;
        run.layerIndex = entry->layerIndex;
        run.preview = true;
        run.kept = &entry->kept;
        run.scale = cache->GetScale();
        view->GetLayerDrawInfo(layer, run.job);
        kernel(run);
    }
    ShowPreview(canvas, spec);
}

// The slot of a cache entry for an image of the class.
std::unique_ptr<CImageTile1>& EntrySlot(TViewLayerCacheEntry& e, CImageTile1*) {
    return e.image1;
}
std::unique_ptr<CImageTile8>& EntrySlot(TViewLayerCacheEntry& e, CImageTile8*) {
    return e.image8;
}
std::unique_ptr<CImageTile16>& EntrySlot(TViewLayerCacheEntry& e, CImageTile16*) {
    return e.mask;
}
std::unique_ptr<CImageTile32>& EntrySlot(TViewLayerCacheEntry& e, CImageTile32*) {
    return e.image32;
}
std::unique_ptr<CImageTile64>& EntrySlot(TViewLayerCacheEntry& e, CImageTile64*) {
    return e.image64;
}

// An image of the same size and class as the part's, without tiles, in the entry.
void SizeLike(TViewLayerCacheEntry& to, TTileImageRef from) {
    from.Visit([&to](auto& image) {
        using Tile = std::remove_reference_t<decltype(image)>;
        std::unique_ptr<Tile>& slot = EntrySlot(to, static_cast<Tile*>(nullptr));
        slot.reset(new (std::nothrow) Tile());
        if (slot && !slot->Resize(image.width, image.height)) slot.reset();
    });
}

// The rectangle of from copied into to, both of one class (nothing for an empty one).
void CopyBack(TTileImageRef to, TTileImageRef from, const TRect& rect) {
    to.Visit([&](auto& image) {
        using Tile = std::remove_reference_t<decltype(image)>;
        if (const Tile* source = from.As<Tile>()) image.CopyRect(*source, &rect);
    });
}

int PartWidth(const TFilterImages& im, int& height) {
    height = im.image.Visit([](auto& image) { return image.height; });
    return im.image.Visit([](auto& image) { return image.width; });
}

// One cache entry's preview run: its layer's part (1 for an edited mask), the images of that part,
// the layer's draw placement, and the part's size and bounds. False where there is nothing to
// filter.
struct TPreviewRun {
    TViewLayerCacheEntry* entry = nullptr;
    TFilterRun run;
    int part = 0;
    int width = 0, height = 0;
    TRect bounds;
};

bool MakePreviewRun(CMangaView& view, CMangaEngine& engine, const TFilterSpec& spec,
                    CMangaViewLayerCache& cache, int index, TPreviewRun& out) {
    TViewLayerCacheEntry* entry = cache.GetEntry(index);
    CMangaLayer* layer = entry ? engine.GetLayer(entry->layerIndex) : nullptr;
    if (!layer) return false;
    const bool maskPart = layer->IsMaskActive() && spec.testsEditTarget;
    if (maskPart && !spec.maskKernel) return false;
    out.entry = entry;
    out.part = maskPart ? 1 : 0;
    TFilterRun& run = out.run;
    run.images = PartImages(*entry, out.part);
    if (!HasAnyImage(run.images)) return false;
    run.layer = layer;
    run.layerIndex = entry->layerIndex;
    run.preview = true;
    run.kept = &entry->kept;
    run.scale = cache.GetScale();
    view.GetLayerDrawInfo(layer, run.job);
    out.width = PartWidth(run.images, out.height);
    CImageFilter whole;
    whole.BeginSized(out.width, out.height, run.job.offsetX, run.job.offsetY, run.job.mask,
                     nullptr);
    out.bounds = whole.rect;
    return true;
}

// A lazy preview's work on the tiles a reveal copied into one entry. A kernel that reads its
// neighbours runs over each rectangle grown by its reach, clipped to the apply's own rectangle
// (the image, or the selection's tile bounds), on a fresh copy of the layer, and only the
// rectangle is kept: the shown tiles then equal the whole layer's result.
void FilterRevealed(CMangaView& view, CMangaEngine& engine, const TFilterSpec& spec,
                    const TFilterKernel& kernel, CMangaViewLayerCache& cache, int index,
                    const TViewRevealed& revealed) {
    TPreviewRun preview;
    if (!MakePreviewRun(view, engine, spec, cache, index, preview)) return;
    TFilterRun& run = preview.run;
    TViewLayerCacheEntry* entry = preview.entry;
    const int part = preview.part, width = preview.width, height = preview.height;
    const TRect bounds = preview.bounds;
    // Past the image's size a reach reads nothing more.
    const double reach = std::min(run.Scaled(spec.reach), double(width) + height);
    const int margin = reach > 0.0 ? int(std::ceil(reach)) + 1 : 0;
    for (const TRect& rect : part == 1 ? revealed.mask : revealed.pixels) {
        TRect grown = rect;
        grown.Inflate(margin, margin);
        run.job.rect = TRect::Intersect(grown, bounds);
        if (run.job.rect.w > 0 && run.job.rect.h > 0) {
            if (margin == 0) {
                kernel(run);
            } else if (!cache.AnyShown(index, part, grown, rect)) {
                // Nothing shown around: the copies there may take the kernel's spill.
                cache.CopyFromLayer(index, part, grown, *entry);
                kernel(run);
            } else {
                TViewLayerCacheEntry scratch;
                SizeLike(scratch, run.images.image);
                cache.CopyFromLayer(index, part, grown, scratch);
                TFilterRun aside = run;
                aside.images = PartImages(scratch, part);
                if (HasAnyImage(aside.images) && kernel(aside)) {
                    CopyBack(run.images.image, aside.images.image, rect);
                }
            }
        }
        cache.MarkShown(index, part, rect);
    }
}

// The work of a kernel that reads each pixel alone on single revealed tiles of one entry: the
// run is set up here, on the calling thread, and each tile call narrows its rectangle to the tile.
// A spec's 32-bit map writes whole tiles of a 32-bit layer from the layer's own, where the kernel
// would map every pixel of the copy: no selection, the tile wholly inside the apply's rectangle.
TViewTileJobs PixelTileWork(CMangaView& view, CMangaEngine& engine, const TFilterSpec& spec,
                            const TFilterKernel& kernel, CMangaViewLayerCache& cache, int index) {
    TPreviewRun preview;
    if (!MakePreviewRun(view, engine, spec, cache, index, preview)) return TViewTileJobs();
    const TFilterRun run = preview.run;
    const int part = preview.part;
    const TRect bounds = preview.bounds;
    TViewTileJobs jobs([run, part, bounds, kernel](int tilePart, const TRect& tile) {
        if (tilePart != part) return;
        TFilterRun one = run;
        one.job.rect = TRect::Intersect(tile, bounds);
        if (one.job.rect.w > 0 && one.job.rect.h > 0) kernel(one);
    });
    const TFilterImages& im = run.images;
    if (spec.map32 && part == 0 && im.image.Depth() == 32 && !run.job.mask) {
        jobs.copy32 = [bounds, map = spec.map32](const TRect& tile, const uint32_t* from,
                                                 uint32_t* to) {
            if (tile.w != kFilterTile || tile.h != kFilterTile ||
                !(TRect::Intersect(tile, bounds) == tile))
                return false;
            map(from, to, kFilterTile * kFilterTile);
            return true;
        };
    }
    return jobs;
}

// The preview over these layers: lazily where the kernel's reach is known, else eagerly over the
// visible area and its margin. Kernels that read each pixel alone run tile by tile as the tiles
// are copied; the others over each revealed rectangle and its reach.
void Preview(KeshelCanvas& canvas, const std::vector<int32_t>& indices, const TFilterSpec& spec,
             const TFilterKernel& kernel) {
    CMangaViewLayerCache* cache = canvas.GetView()->GetLayerCache();
    if (spec.reach < 0.0) {
        cache->Update(indices, kPreviewMargin);
        RunPreviewEntries(canvas, spec, kernel);
        return;
    }
    KeshelCanvas* owner = &canvas;
    if (spec.reach == 0.0) {
        cache->BeginLazyTiles(indices, [owner, spec, kernel](CMangaViewLayerCache& c, int index) {
            // A repaint during an apply shows the copies as they come; no kernel runs nested.
            if (ApplyRunning(*owner)) return TViewTileJobs();
            return PixelTileWork(*owner->GetView(), *owner->GetEngine(), spec, kernel, c, index);
        });
    } else {
        cache->BeginLazy(indices, [owner, spec, kernel](CMangaViewLayerCache& c, int index,
                                                        const TViewRevealed& revealed) {
            if (ApplyRunning(*owner)) return;
            FilterRevealed(*owner->GetView(), *owner->GetEngine(), spec, kernel, c, index,
                           revealed);
        });
    }
    // Tile work is left to the redraw: each cell moves its tiles as it is drawn.
    cache->RevealLater(cache->VisibleLevelArea());
    ShowPreview(canvas, spec);
    cache->Settle();
}

}  // namespace

void PreviewFilterOnTargets(KeshelCanvas& canvas, const TFilterSpec& spec,
                            const TFilterKernel& kernel) {
    if (!canvas.IsValid() || !kernel || IsFilterRunning(canvas.GetController()->Frame())) return;
    Preview(canvas, canvas.GetEngine()->GetFilterTargets(), spec, kernel);
}

void PreviewFilterOnActiveLayer(KeshelCanvas& canvas, const TFilterKernel& kernel) {
    if (!canvas.IsValid() || !kernel || IsFilterRunning(canvas.GetController()->Frame())) return;
    CMangaEngine* doc = canvas.GetEngine();
    const int current = doc->GetLayers()->GetCount() > 0 ? doc->GetLayers()->GetCurrent() : -1;
    Preview(canvas, std::vector<int32_t>{current}, TFilterSpec(), kernel);
}

void BeforeFilter(KeshelCanvas& canvas) {
    if (!canvas.IsValid()) return;
    canvas.BeginFilterPreview(nullptr);
    canvas.GetView()->GetLayerCache()->UpdateActiveLayer(kPreviewMargin);
}

void DropPreview(KeshelCanvas& canvas) {
    if (!canvas.IsValid()) return;
    canvas.GetView()->GetLayerCache()->UpdateActiveLayer(kPreviewMargin);
    canvas.RebuildView();
}

void AfterFilter(KeshelCanvas& canvas) {
    if (!canvas.IsValid()) return;
    canvas.GetView()->GetLayerCache()->Drop();
    canvas.RebuildView();
    canvas.GetController()->SetMode(0);
}

// --- Enable tests --------------------------------------------------------------------------------

bool HasRasterActiveLayer(const CMangaController& frame) {
    return Depth(frame) >= 1;
}

bool IsActiveLayer8BitOrMore(const CMangaController& frame) {
    return Depth(frame) >= 8;
}

bool CanFilterActiveLayerAny(const CMangaController& frame) {
    return !MaskEdited(frame) && Depth(frame) >= 1;
}

bool CanFilterActiveLayer8(const CMangaController& frame) {
    return !MaskEdited(frame) && Depth(frame) >= 8;
}

bool CanFilterActiveLayer32(const CMangaController& frame) {
    return !MaskEdited(frame) && Depth(frame) == 32;
}

bool CanFilterSingleLayer32(const CMangaController& frame) {
    return ActiveIsSoleTarget(frame) && CanFilterActiveLayer32(frame);
}

bool CanFilterSingleLayer8(const CMangaController& frame, int kind) {
    return kind >= 0 && kind < 4 && ActiveIsSoleTarget(frame) && CanFilterActiveLayer8(frame);
}

bool CanFilterInSelection(const CMangaController& frame) {
    const CMangaEngine* engine = frame.GetEngine();
    if (!engine) return false;
    const CMangaSelection* selection = CurrentSelection(*engine);
    const bool nothingSelected =
        !selection || GetSelectionExtent(selection->mask) == TSelectionExtent::kNothing;
    return nothingSelected && CanFilterActiveLayer32(frame);
}

bool CanFilterSingleTarget(const CMangaController& frame, int minDepth) {
    const CMangaEngine* engine = frame.GetEngine();
    const CMangaLayer* active = ActiveLayer(frame);
    if (!engine || !active) return false;
    const std::vector<int32_t> layers = engine->GetSelectedBitmapLayers();
    return layers.size() == 1 && layers[0] == engine->GetLayers()->GetCurrent() &&
           active->IsLayerActive() && Depth(frame) >= minDepth;
}

bool IsFilterEnabled(const CMangaController* frame, int id) {
    if (!frame || !IsFrameReady(*frame)) return false;
    const CMangaController& c = *frame;
    switch (id) {
        case kFilterLevel:
        case kFilterPoster:
        case kFilterGauss:
        case kFilterMosaic:
        case kFilterSwirl:
        case kFilterWave:
            return IsActiveLayer8BitOrMore(c);
        case kFilterBright:
        case kFilterToneCurve:
        case kFilterUnsharpMask:
            return CanFilterActiveLayer8(c);
        case kFilterHue:
        case kFilterColorBalance:
        case kFilterMonoY:
        case kFilterMonoRGB:
        case kFilterChromaticAberration:
        case kFilterExtract:
            return CanFilterActiveLayer32(c);
        case kFilterGradMap:
            return CanFilterSingleLayer32(c);
        case kFilterNegaPosi:
        case kFilterNoise:
            return HasRasterActiveLayer(c);
        case kFilterChannelOp:
            return CanFilterInSelection(c);
        case kFilterMotionBlur:
            return CanFilterSingleTarget(c, 8);
        case kFilterLensBlur:
            return CanFilterSingleTarget(c, 32);
        case kFilterCloud:
            return CanFilterSingleLayer8(c, 0);
        case kFilterSand:
            return CanFilterSingleLayer8(c, 1);
        case kFilterWagara:
            return CanFilterActiveLayerAny(c);
        case kFilterLineConcent:
        case kFilterLineRyusen:
        case kFilterLineUrchin:
            return CanFilterSingleTarget(c, 1);
        default:
            return false;
    }
}

}  // namespace neet
