// The kernel filters' entries: each builds the kernel of its parameters for the framework, which
// picks the targets and images, records and refreshes (or previews on the cache copies).
#include "filters/kernels/filter_kernels.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/document/document.h"
#include "engine/document/layer_alignment.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "engine/selection/selection.h"
#include "filters/kernels/cloud.h"
#include "filters/kernels/mosaic.h"
#include "filters/kernels/noise.h"
#include "filters/kernels/unsharp.h"
#include "image/tiles/gauss_blur.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// The layer's change stamp moved past every tile's, so every tile counts as changed for the
// caches keyed on the counters; previews leave the copies' counters alone.
template <class Kernel>
TFilterKernel Stamped(Kernel kernel) {
    // The stamp is read before the kernel runs, so the value set afterwards is one above what the
    // layer had on entry, whatever the kernel's own writes did to it: 41 before the run gives 42
    // after it.
    return [kernel](TFilterRun& run) {
        // The run holds the layer as const; the cast is there for the stamp alone, the pixels
        // being reached through run.images.
        CMangaLayer* layer = const_cast<CMangaLayer*>(run.layer);
        const uint64_t stamp = layer && !run.preview ? layer->GetChangeStamp() : 0;
        // A kernel that fails or is stopped returns here, before the stamp is set.
        if (!kernel(run)) return false;
        if (layer && !run.preview && !run.images.IsMask()) layer->SetChangeStamp(stamp + 1);
        return true;
    };
}

// The reach stays at the spec's default here; BlurReach sets it for the filters that read beyond
// the pixel they write. maskKernel is true for the kernels that also work on layer masks (blur,
// mosaic, noise) and false for the unsharp mask.
TFilterSpec Spec(const char* label, bool maskKernel) {
    TFilterSpec spec;
    spec.label = label;
    spec.maskKernel = maskKernel;
    return spec;
}

// A blur reads three radii each way (the direct taps, or three box passes of the whole part).
TFilterSpec BlurReach(TFilterSpec spec, double radius) {
    // A radius of 10 gives a reach of 32 pixels. The absolute value is needed because FiniteRadius
    // lets negative radii through, and those would otherwise shrink the reach or turn it negative.
    spec.reach = std::fabs(radius) * 3.0 + 2.0;
    return spec;
}

TFilterKernel GaussKernel(double radius) {
    // The radius is captured by value because the kernel is returned and run after this function
    // has ended. Scaling waits for the run, since only the run knows its level.
    return Stamped([radius](TFilterRun& run) {
        const double r = run.Scaled(radius);
        return run.images.image.Visit([&](auto& image) {
            // Visit calls this generic lambda with the image's concrete tile type. The depth is a
            // compile-time constant, so the branches for other depths are discarded and never have
            // to compile against a type they cannot take.
            constexpr int kDepth = kTileDepth<decltype(image)>;
            if constexpr (kDepth == 64) return CGaussBlur::Blur64(run.job, image, r);
            if constexpr (kDepth == 32) return CGaussBlur::Blur32(run.job, image, r);
            if constexpr (kDepth == 16) return CGaussBlur::Blur16(run.job, image, r);
            if constexpr (kDepth == 8) return CGaussBlur::Blur8(run.job, image, r);
            return true;  // bits are left as they are
        });
    });
}

// Block sizes at a reduced level: truncated, at least 1.
int ScaledBlock(const TFilterRun& run, int size) {
    // The floor of 1 keeps a small block from vanishing: a size that scales to 0.75 truncates to 0
    // and is raised to 1, while one that scales to 4.5 becomes 4.
    return std::max(1, int(run.Scaled(double(size))));
}

TFilterKernel MosaicKernel(int bx, int by, bool wholeBlock) {
    return Stamped([=](TFilterRun& run) {
        // Each side is scaled and clamped on its own, so a reduced preview may not keep the
        // block's proportions: 16 by 2 at one eighth becomes 2 by 1, not 2 by a quarter.
        const int sx = ScaledBlock(run, bx), sy = ScaledBlock(run, by);
        return run.images.image.Visit([&](auto& image) {
            constexpr int kDepth = kTileDepth<decltype(image)>;
            if constexpr (kDepth == 64) return Mosaic64(run.job, image, sx, sy, wholeBlock);
            if constexpr (kDepth == 32) return Mosaic32(run.job, image, sx, sy, wholeBlock);
            if constexpr (kDepth == 16) return Mosaic16(run.job, image, sx, sy, wholeBlock);
            if constexpr (kDepth == 8) return Mosaic8(run.job, image, sx, sy, wholeBlock);
            return true;  // bits are left as they are
        });
    });
}

// Amount and type are no pixel sizes, so neither is scaled to the run's level. The type reaches
// only the 64- and 32-bit kernels; the other depths have a single form of noise.
TFilterKernel NoiseKernel(double amount, int type) {
    return Stamped([=](TFilterRun& run) {
        return run.images.image.Visit([&](auto& image) {
            constexpr int kDepth = kTileDepth<decltype(image)>;
            if constexpr (kDepth == 64) return Noise64(run.job, image, amount, type);
            if constexpr (kDepth == 32) return Noise32(run.job, image, amount, type);
            if constexpr (kDepth == 16) return Noise16(run.job, image, amount);
            if constexpr (kDepth == 8) return Noise8(run.job, image, amount);
            if constexpr (kDepth == 1) return Noise1(run.job, image, amount);
            return true;
        });
    });
}

// What an unsharp preview keeps for its next step: the blurred copies it sharpened against, each
// with what it was made from, so that a step that changes only the amount blurs nothing again.
struct TUnsharpKept : TViewPreviewKept {
    // The fields before the images are the key that a later step has to match in full. Only one of
    // the three images is set, the one for the depth that was blurred; the others stay null, which
    // is how the search tells depths apart.
    struct TBlurred {
        double radius = 0.0;
        TRect rect;
        const CImageTile8* mask = nullptr;
        int offsetX = 0, offsetY = 0;
        // The layer's change stamp when the copy was blurred, or 0 for a run without a layer. A
        // different stamp makes the copy count as out of date.
        uint64_t stamp = 0;
        std::unique_ptr<CImageTile8> image8;
        std::unique_ptr<CImageTile32> image32;
        std::unique_ptr<CImageTile64> image64;
    };
    // A view scrolled in steps reveals a few rectangles per step; older ones are let go.
    static constexpr size_t kKeep = 4;
    // Ordered by when they were made, oldest first. A reused entry keeps its place, so the one
    // dropped is the oldest made, not the one unused for longest.
    std::vector<TBlurred> blurred;
};

// Maps an image type to its slot in an entry, so UnsharpPreview can be written once for all three
// depths. The general form has no body: a new depth needs its own slot and specialisation.
template <class Img>
std::unique_ptr<Img>& KeptImage(TUnsharpKept::TBlurred& b);
template <>
std::unique_ptr<CImageTile8>& KeptImage<CImageTile8>(TUnsharpKept::TBlurred& b) {
    return b.image8;
}
template <>
std::unique_ptr<CImageTile32>& KeptImage<CImageTile32>(TUnsharpKept::TBlurred& b) {
    return b.image32;
}
template <>
std::unique_ptr<CImageTile64>& KeptImage<CImageTile64>(TUnsharpKept::TBlurred& b) {
    return b.image64;
}

// The unsharp mask of a preview run: against the blurred copy kept from an earlier step over the
// same rectangle, radius, selection and layer contents, else against a new one, which is kept.
// The copies hold the layer's pixels as the kernel first gets them (a revealed rectangle and its
// reach copied fresh), so the kept copy is the one the step would make.
template <class Img>
bool UnsharpPreview(TFilterRun& run, Img& image, double radius, int amount) {
    // Written as a negated comparison so that NaN takes this path too, along with zero, negative
    // and infinite radii. These go straight to the ordinary kernel and nothing is kept for them; a
    // NaN key could never match itself anyway.
    if (!(radius > 0.0) || !std::isfinite(radius)) {
        if constexpr (std::is_same<Img, CImageTile8>::value)
            return UnsharpMask8(run.job, image, radius, amount);
        else if constexpr (std::is_same<Img, CImageTile32>::value)
            return UnsharpMask32(run.job, image, radius, amount);
        else
            return UnsharpMask64(run.job, image, radius, amount);
    }
    // The cast gives null both for an empty slot and for one holding another kind of kept data. In
    // either case the slot is given a fresh TUnsharpKept, which replaces what was there.
    auto* kept = dynamic_cast<TUnsharpKept*>(run.kept->get());
    if (!kept) {
        auto made = std::make_shared<TUnsharpKept>();
        // The raw pointer is taken before the move, which leaves made empty. It stays valid
        // because the slot then owns the object.
        kept = made.get();
        *run.kept = std::move(made);
    }
    const uint64_t stamp = run.layer ? run.layer->GetChangeStamp() : 0;
    for (TUnsharpKept::TBlurred& b : kept->blurred) {
        const std::unique_ptr<Img>& copy = KeptImage<Img>(b);
        // The null test comes first, since an entry of another depth has no image of this type to
        // compare sizes with. The radius is the one already scaled to the view's level, so a
        // change of level usually misses; amount is left out because the blur does not depend on
        // it.
        if (copy && b.radius == radius && b.rect == run.job.rect && b.mask == run.job.mask &&
            b.offsetX == run.job.offsetX && b.offsetY == run.job.offsetY && b.stamp == stamp &&
            copy->width == image.width && copy->height == image.height)
            return UnsharpMaskAgainst(run.job, image, *copy, amount);
    }
    TUnsharpKept::TBlurred b;
    b.radius = radius;
    b.rect = run.job.rect;
    b.mask = run.job.mask;
    b.offsetX = run.job.offsetX;
    b.offsetY = run.job.offsetY;
    b.stamp = stamp;
    // A reference into b itself, so moving b into the list at the end hands the image over with
    // its key. It must not be used after that move.
    std::unique_ptr<Img>& copy = KeptImage<Img>(b);
    // Failing to allocate the image object gives null, which the next line turns into a failed run
    // instead of an exception.
    copy.reset(new (std::nothrow) Img());
    // The blur has to be complete before the sharpening starts, because the sharpening writes into
    // the same image that the blur reads.
    if (!copy || !UnsharpBlurred(run.job, image, radius, *copy)) return false;
    // A failure here, as above, drops the new copy and leaves the kept list as it was.
    if (!UnsharpMaskAgainst(run.job, image, *copy, amount)) return false;
    // Room is made only once both steps have succeeded. With four entries kept, the first goes and
    // the new one becomes the fourth, so the list never grows past kKeep.
    if (kept->blurred.size() >= TUnsharpKept::kKeep) kept->blurred.erase(kept->blurred.begin());
    kept->blurred.push_back(std::move(b));
    return true;
}

TFilterKernel UnsharpKernel(double radius, int amount) {
    return [=](TFilterRun& run) {
        const double r = run.Scaled(radius);
        return run.images.image.Visit([&](auto& image) {
            constexpr int kDepth = kTileDepth<decltype(image)>;
            // The depth test must be a compile-time one: UnsharpPreview has no image slot for 16-
            // and 1-bit tiles and would not build for them.
            if constexpr (kDepth == 64 || kDepth == 32 || kDepth == 8) {
                // Only previews that offer a slot for kept data take the reusing path; an apply
                // blurs afresh through the kernels below.
                if (run.preview && run.kept) return UnsharpPreview(run, image, r, amount);
            }
            if constexpr (kDepth == 64) return UnsharpMask64(run.job, image, r, amount);
            if constexpr (kDepth == 32) return UnsharpMask32(run.job, image, r, amount);
            if constexpr (kDepth == 8) return UnsharpMask8(run.job, image, r, amount);
            return true;  // bits and masks are left as they are
        });
    };
}

// Keeps NaN and infinity out of the kernels and out of the reach computed from the radius. Zero
// and negative radii pass and are left to the kernels.
bool FiniteRadius(double radius) {
    return std::isfinite(radius);
}

TFilterResult CloudOrSand(CMangaController& frame, const CToolOptions* colours, int kind,
                          uint64_t seed, TProgressFunc progress) {
    if (!colours) return TFilterResult::kNoTarget;
    // Colours are read once, up front, and captured by value, so the kernel does not go back to
    // the tool options while it runs. The 32-bit kernel takes the colours themselves, the 8-bit
    // one their densities.
    const uint32_t fore = colours->GetForeColor(), back = colours->GetBackColor();
    const uint8_t foreInk = uint8_t(colours->GetForeInverse());
    const uint8_t backInk = uint8_t(colours->GetBackInverse());
    const char* label = kind == kSand ? "Filter (Sand)" : "Filter (Cloud)";
    return ApplyFilterToActiveLayer(
        frame, label, progress, Stamped([=](TFilterRun& run) {
            // Built inside the kernel because the alpha protection belongs to the layer of the
            // run. run.layer is dereferenced without a test, so this kernel needs a run that has a
            // layer, though Stamped would do without one.
            const TCloudParams params =
                CloudParamsOf(kind, seed, run.layer->GetProtectAlpha() != 0);
            return run.images.image.Visit([&](auto& image) {
                constexpr int kDepth = kTileDepth<decltype(image)>;
                if constexpr (kDepth == 32) return Cloud32(run.job, image, fore, back, params);
                if constexpr (kDepth == 8) return Cloud8(run.job, image, foreInk, backInk, params);
                return true;  // a 1-bit layer keeps its step and its pixels
            });
        }));
}

// --- Speed lines ---------------------------------------------------------------------------------

const CImageTile8* SelectionMask(const CMangaEngine& engine) {
    // A selection whose mask has no tiles counts as no selection, so null means the lines are not
    // limited by a mask. The mask still belongs to the engine's selection; callers only borrow it.
    const CMangaSelection* selection = engine.GetSelection(engine.currentSelection);
    return selection && selection->mask.HasAnyTile() ? &selection->mask : nullptr;
}

template <class Lines>
TFilterResult SpeedLinesResult(CMangaController& frame, const CToolOptions* colours,
                               const Lines& lines, double cx, double cy, uint32_t seed,
                               TProgressFunc progress) {
    // The order matters: the frame must be ready before its engine is dereferenced, and a missing
    // target is reported ahead of a running filter.
    if (!IsFrameReady(frame)) return TFilterResult::kNoTarget;
    CMangaEngine& engine = *frame.GetEngine();
    if (!colours || !CanFilterSingleTarget(frame, 1)) return TFilterResult::kNoTarget;
    if (IsFilterRunning(frame)) return TFilterResult::kBusy;
    const int w = engine.GetWidth(), h = engine.GetHeight();
    CImageTile8 coverage(w, h);
    // An image that did not take the document's width could not be set up, so the run ends before
    // anything is drawn into it.
    if (coverage.width != w) return TFilterResult::kFailed;
    // Wraps the caller's progress function and remembers a stop request. DrawSpeedLines returns
    // false both for a stop and for settings it refuses, and the tracker is what tells the two
    // apart below.
    const CStopTracker tracker(progress);
    // The caller's lines are const and may carry targets from elsewhere, so a copy is set up and
    // every target but the coverage is cleared.
    Lines result = lines;
    result.highQuality = true;
    result.progress = tracker.Progress();
    result.mask = SelectionMask(engine);
    result.area = result.mask ? result.mask->GetContentBounds() : TRect();
    // The coverage image starts at the document's corner, so no layer offset applies here, unlike
    // in the preview.
    result.originX = result.originY = 0;
    result.target64 = nullptr;
    result.target32 = nullptr;
    result.target1 = nullptr;
    result.target8 = &coverage;
    // Full coverage, not a colour: the foreground colour only comes in when FillByMask fills
    // through this image.
    result.value8 = 255;
    // The lines go into a coverage image of their own: a stop leaves the layer untouched.
    if (!DrawSpeedLines(result, TSpeedLineLayout{TRect(0, 0, w, h), cx, cy, 1.0}, seed))
        return tracker.StopAsked() ? TFilterResult::kStopped : TFilterResult::kRefused;
    // Lines that left no mark count as applied, but the fill is skipped and the layer is not
    // touched.
    if (!coverage.HasContent()) return TFilterResult::kApplied;
    return frame.FillByMask(colours->GetForeColor(), &coverage, "") ? TFilterResult::kApplied
                                                                    : TFilterResult::kNoStep;
}

template <class Lines>
void SpeedLinesPreview(KeshelCanvas& canvas, const Lines& lines, double cx, double cy,
                       uint32_t seed) {
    const CToolOptions* colours =
        canvas.GetController() ? canvas.GetController()->GetToolSettings() : nullptr;
    if (!colours || !canvas.IsValid()) return;
    CMangaEngine& engine = *canvas.GetEngine();
    const int w = engine.GetWidth(), h = engine.GetHeight();
    const uint32_t fore = colours->GetForeColor();
    const uint64_t fore64 = colours->GetForeColor64();
    const uint8_t ink = uint8_t(colours->GetForeInverse());
    // A dark foreground sets bits, a light one clears them.
    const uint8_t bit = colours->GetForeInverse() > 127 ? 1 : 0;
    // The lambda captures by reference, including locals of this function and the caller's lines,
    // so it must have finished running before this function returns and must not be stored.
    PreviewFilterOnActiveLayer(canvas, [&](TFilterRun& run) {
        Lines preview = lines;
        preview.highQuality = false;
        preview.progress = nullptr;
        preview.mask = SelectionMask(engine);
        // The image drawn into is the view's copy of the layer, so its origin is the layer's
        // offset in the document.
        preview.originX = run.layer->GetOffsetX();
        preview.originY = run.layer->GetOffsetY();
        // The visible area back in document pixels.
        const double s = run.scale;
        const TRect& r = run.job.rect;
        // Dividing by the scale undoes the view's reduction, then the layer's offset is added. At
        // scale 0.5 with offset (30, 10), a rectangle at (100, 50) of 200 by 100 becomes (230,
        // 110) of 400 by 200.
        preview.area = TRect(int(r.x / s) + preview.originX, int(r.y / s) + preview.originY,
                             int(r.w / s), int(r.h / s));
        const TTileImageRef& image = run.images.image;
        preview.target64 = image.As<CImageTile64>();
        preview.colour64 = fore64;
        preview.target32 = image.As<CImageTile32>();
        preview.colour32 = fore;
        preview.target8 = image.As<CImageTile8>();
        preview.target1 = image.As<CImageTile1>();
        // On a 1-bit target the 8-bit value must agree with the bit, so it is all or nothing;
        // elsewhere it is the exact density. A density of 200 gives 255 with bit 1 on a 1-bit
        // layer and 200 on an 8-bit one.
        preview.value8 = preview.target1 ? uint8_t(bit ? 255 : 0) : ink;
        preview.value1 = bit;
        // The layout spans the whole document, with the same centre and seed as the apply, and
        // differs only in scale. Laying out over the visible area instead would move the lines as
        // the view scrolls.
        return DrawSpeedLines(preview, TSpeedLineLayout{TRect(0, 0, w, h), cx, cy, s}, seed);
    });
}

}  // namespace

TFilterResult ApplyGaussBlurFilter(CMangaController& frame, double radius, TProgressFunc progress) {
    // Checked before the framework is entered, so a refusal leaves no history step.
    if (!FiniteRadius(radius)) return TFilterResult::kRefused;
    return ApplyFilterToTargets(frame, Spec("Filter (Gauss)", true), progress, GaussKernel(radius));
}

void PreviewGaussBlurFilter(KeshelCanvas& canvas, double radius) {
    if (!FiniteRadius(radius)) return;
    // The reach is given in unscaled pixels, while GaussKernel scales the radius for itself when
    // it runs.
    PreviewFilterOnTargets(canvas, BlurReach(Spec("Filter (Gauss)", true), radius),
                           GaussKernel(radius));
}

TFilterResult ApplyMosaicFilter(CMangaController& frame, int bx, int by, bool wholeBlock,
                                TProgressFunc progress) {
    // A block side below 1 is refused here; ScaledBlock's floor is meant for previews, not for bad
    // input.
    if (bx < 1 || by < 1) return TFilterResult::kRefused;
    return ApplyFilterToTargets(frame, Spec("Filter (Mosaic)", true), progress,
                                MosaicKernel(bx, by, wholeBlock));
}

void PreviewMosaicFilter(KeshelCanvas& canvas, int bx, int by, bool wholeBlock) {
    if (bx < 1 || by < 1) return;
    PreviewFilterOnTargets(canvas, Spec("Filter (Mosaic)", true), MosaicKernel(bx, by, wholeBlock));
}

TFilterResult ApplyNoiseFilter(CMangaController& frame, double amount, int type,
                               TProgressFunc progress) {
    // The negated comparison refuses NaN together with zero and negative amounts.
    if (!(amount > 0.0)) return TFilterResult::kRefused;
    return ApplyFilterToTargets(frame, Spec("Filter (Noise)", true), progress,
                                NoiseKernel(amount, type));
}

void PreviewNoiseFilter(KeshelCanvas& canvas, double amount, int type) {
    if (!(amount > 0.0)) return;
    PreviewFilterOnTargets(canvas, Spec("Filter (Noise)", true), NoiseKernel(amount, type));
}

TFilterResult ApplyCloudFilter(CMangaController& frame, const CToolOptions* colours, uint64_t seed,
                               TProgressFunc progress) {
    // Cloud and sand share everything but the kind, which picks the history label and the
    // parameters of the pattern.
    return CloudOrSand(frame, colours, kCloud, seed, progress);
}

TFilterResult ApplySandFilter(CMangaController& frame, const CToolOptions* colours, uint64_t seed,
                              TProgressFunc progress) {
    return CloudOrSand(frame, colours, kSand, seed, progress);
}

TFilterResult ApplyUnsharpFilter(CMangaController& frame, double radius, int amount,
                                 TProgressFunc progress) {
    if (!FiniteRadius(radius)) return TFilterResult::kRefused;
    // The spec says false for masks because UnsharpKernel has no mask form, in contrast to the
    // blur.
    return ApplyFilterToTargets(frame, Spec("Filter (UnsharpMask)", false), progress,
                                UnsharpKernel(radius, amount));
}

void PreviewUnsharpFilter(KeshelCanvas& canvas, double radius, int amount) {
    if (!FiniteRadius(radius)) return;
    PreviewFilterOnTargets(canvas, BlurReach(Spec("Filter (UnsharpMask)", false), radius),
                           UnsharpKernel(radius, amount));
}

TFilterResult ApplySpeedLineFilter(CMangaController& frame, const CToolOptions* colours,
                                   const CFlowLines& lines, uint32_t seed, TProgressFunc progress) {
    // Flow lines have no centre, so zeros fill the shared helper's centre; the preview passes the
    // same ones.
    return SpeedLinesResult(frame, colours, lines, 0.0, 0.0, seed, progress);
}
TFilterResult ApplySpeedLineFilter(CMangaController& frame, const CToolOptions* colours,
                                   const CConcentratedLines& lines, double cx, double cy,
                                   uint32_t seed, TProgressFunc progress) {
    return SpeedLinesResult(frame, colours, lines, cx, cy, seed, progress);
}
TFilterResult ApplySpeedLineFilter(CMangaController& frame, const CToolOptions* colours,
                                   const CUrchinLines& lines, double cx, double cy, uint32_t seed,
                                   TProgressFunc progress) {
    return SpeedLinesResult(frame, colours, lines, cx, cy, seed, progress);
}
void PreviewSpeedLineFilter(KeshelCanvas& canvas, const CFlowLines& lines, uint32_t seed) {
    SpeedLinesPreview(canvas, lines, 0.0, 0.0, seed);
}
void PreviewSpeedLineFilter(KeshelCanvas& canvas, const CConcentratedLines& lines, double cx,
                            double cy, uint32_t seed) {
    SpeedLinesPreview(canvas, lines, cx, cy, seed);
}
void PreviewSpeedLineFilter(KeshelCanvas& canvas, const CUrchinLines& lines, double cx, double cy,
                            uint32_t seed) {
    SpeedLinesPreview(canvas, lines, cx, cy, seed);
}

void PreviewLayerAlignFilter(KeshelCanvas& canvas, int mode, int option, int reference) {
    if (!canvas.IsValid()) return;
    CMangaEngine& engine = *canvas.GetEngine();
    std::vector<int32_t> moves;
    // Fills moves with flat triples: layer index, horizontal move, vertical move.
    ComputeLayerAlignment(moves, engine, mode, option, reference, nullptr);
    // The bound i + 2 keeps the loop to whole triples and copes with an empty list; six values
    // give the triples at 0 and 3. A layer the engine does not find is skipped.
    for (size_t i = 0; i + 2 < moves.size(); i += 3)
        if (CMangaLayer* layer = engine.GetLayer(moves[i]))
            layer->SetMoveOffset(moves[i + 1], moves[i + 2]);
    // Has to stand between the two loops: the view is rebuilt while the offsets are set, and they
    // are cleared straight after.
    canvas.RebuildView();
    // The one redraw shows the moves; the layers stay where they were.
    for (size_t i = 0; i + 2 < moves.size(); i += 3)
        if (CMangaLayer* layer = engine.GetLayer(moves[i])) layer->SetMoveOffset(0.0, 0.0);
}

TFilterResult ApplyLayerAlignFilter(KeshelCanvas& canvas, int mode, int option, int reference) {
    if (!canvas.IsValid()) return TFilterResult::kNoTarget;
    // Follows the validity test because it goes through the canvas's controller. A running filter
    // must not have layers moved under it.
    if (IsFilterRunning(canvas.GetController()->Frame())) return TFilterResult::kBusy;
    canvas.GetController()->Frame().AlignLayers(mode, option, reference);
    // Redraws from the layers' new positions, replacing whatever an earlier preview left in the
    // view.
    canvas.RebuildView();
    return TFilterResult::kApplied;
}

void CancelLayerAlignFilter(KeshelCanvas& canvas) {
    // There are no layer positions to restore, since the preview clears its offsets before it
    // returns; a redraw is enough.
    if (canvas.IsValid()) canvas.RebuildView();
}

bool GetLevelHistogram(const CMangaController& frame, TLevelHistogram& histogram) {
    // Cleared first, so a caller that reuses its histogram never sees old counts when the function
    // returns early.
    histogram = TLevelHistogram();
    CMangaEngine* engine = frame.GetEngine();
    // Having no engine or no layers is not an error: the result is true with an empty histogram.
    // False can only come from the computation itself.
    if (!engine || engine->GetLayers()->GetCount() == 0) return true;
    return ComputeLevelHistogram(*engine, engine->GetLayers()->GetCurrent(), histogram);
}

}  // namespace neet
