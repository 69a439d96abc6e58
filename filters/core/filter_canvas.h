// The filter framework on a document's command frame: the filter ids, which layers a filter
// changes and which of their images, the apply entries (one history step over every target, or a
// rectangle step of the active layer) and their roll-back when a kernel fails or is stopped, the
// preview on the view's cache copies, and the enable tests the Filter menu asks. A filter plugs in
// a kernel: one function that runs over the images of one target with its filter job.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/system/progress.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"
#include "image/tiles/tile_image_ref.h"

namespace neet {

class CMangaEngine;
class CMangaLayer;
class CMangaController;
class KeshelCanvas;
struct TViewPreviewKept;

// The entries of the Filter menu, also the last-filter memory (0 none).
enum TFilterId : int {
    kFilterNone = 0,
    kFilterLevel = 1,
    kFilterBright = 2,
    kFilterHue = 3,
    kFilterToneCurve = 4,
    kFilterPoster = 5,
    kFilterGradMap = 6,
    kFilterNegaPosi = 7,
    kFilterMonoY = 8,
    kFilterMonoRGB = 9,
    kFilterChannelOp = 10,
    kFilterChromaticAberration = 11,
    kFilterUnsharpMask = 12,
    kFilterGauss = 13,
    kFilterMotionBlur = 14,
    kFilterLensBlur = 15,
    kFilterMosaic = 16,
    kFilterExtract = 17,
    kFilterCloud = 18,
    kFilterSand = 19,
    kFilterWagara = 20,
    kFilterNoise = 21,
    kFilterLineConcent = 22,
    kFilterLineRyusen = 23,
    kFilterLineUrchin = 24,
    // Entries past the count are never remembered as the last filter.
    kFilterColorBalance = 25,
    kFilterSwirl = 26,
    kFilterWave = 27,
};
constexpr int kFilterIdCount = 24;
constexpr int kFilterEntryCount = 27;

// The image of one target a kernel runs over: the layer's own for an apply, the view's cache copy
// for a preview. It is the image of the layer's kind, or the mask (the one 16-bit image a filter
// sees: 16-bit layers are never filtered) when the layer mask is the edit target and the filter
// has a mask kernel. A 1-bit layer previewed at a reduced level comes as its 8-bit reduction.
struct TFilterImages {
    TTileImageRef image;

    bool IsMask() const { return image.Depth() == 16; }
};

// One kernel call: the job (rectangle, selection mask, offset, progress), the images, the layer
// and, for a preview, the level's scale that size-like parameters are multiplied by below 1.
struct TFilterRun {
    CImageFilter job;
    TFilterImages images;
    const CMangaLayer* layer = nullptr;
    int layerIndex = -1;
    double scale = 1.0;
    bool preview = false;
    // A preview's slot for what its kernel keeps until the next step over the same copies (null
    // for an apply).
    std::shared_ptr<TViewPreviewKept>* kept = nullptr;

    // A size-like parameter as the run should use it: scaled for a reduced preview.
    double Scaled(double size) const { return scale < 1.0 ? size * scale : size; }
};

// f(image) once on a 32- or 64-bit target image, as its own class; true for the other depths,
// which colour filters leave alone.
template <class F>
bool VisitColourImage(const TFilterImages& images, F&& f) {
    return images.image.Visit([&f](auto& image) {
        if constexpr (kTileDepth<decltype(image)> >= 32)
            return bool(f(image));
        else
            return true;
    });
}

// A filter's work on one target (never called without an image); false gives up the whole apply
// (memory ran out, or the job's progress function asked to stop), which is then rolled back.
using TFilterKernel = std::function<bool(TFilterRun& run)>;

// The kernel that runs adjust64(job, image, p) on a 64-bit target and adjust32 on a 32-bit one,
// each pixel loop chosen once per image.
template <class P, class A64, class A32>
TFilterKernel ColourDepthKernel(P p, A64 adjust64, A32 adjust32) {
    return [p, adjust64, adjust32](TFilterRun& run) {
        return VisitColourImage(run.images, [&](auto& image) {
            if constexpr (kTileDepth<decltype(image)> == 64)
                return adjust64(run.job, image, p);
            else
                return adjust32(run.job, image, p);
        });
    };
}

// n 32-bit pixels read at from and written at to (the same place allowed), each on its own.
using TFilterRowMap32 = std::function<void(const uint32_t* from, uint32_t* to, int n)>;

struct TFilterSpec {
    std::string label;  // the history step's
    // False for filters that change the pixels of every target whatever its edit target.
    bool testsEditTarget = true;
    // Whether the kernel handles a layer mask (a 16-bit image); without, a target whose mask is
    // the edit target is passed over (it is still in the history step).
    bool maskKernel = false;
    // Whether its preview redraws through the canvas's refresh path, which keeps the view's
    // tiles on screen while they are rendered again, rather than a rebuild from nothing.
    bool refreshPreview = false;
    // How far around a pixel the kernel reads, in full-size pixels; 0 for one that reads the
    // pixel alone. Negative: not known, so a preview filters the whole visible area at once.
    // Otherwise a preview filters only the tiles the view draws, and more as the view moves,
    // each with this much of the layer around it, so they equal the whole layer's result.
    double reach = -1.0;
    // For a kernel of reach 0 that does to every pixel of a 32-bit image without a selection
    // what this does: a preview then writes the revealed tiles of such images straight from the
    // layer's tiles through it, instead of copying them and running the kernel over the copy.
    TFilterRowMap32 map32;
};

enum class TFilterResult {
    kApplied,
    kRefused,   // parameters out of range: nothing recorded or changed
    kNoTarget,  // nothing to filter: no step recorded
    kBusy,      // another filter is running on the frame
    kNoStep,    // the history step could not be recorded; nothing changed
    kStopped,   // the progress function asked to stop; rolled back, no step
    kFailed,    // a kernel ran out of memory; rolled back, no step
};

// Routes the caller's progress function through a tracker that remembers whether it asked to
// stop, so a kernel's plain false can be told apart from a stop. Each run holds its own: two runs
// at once (an apply and a preview, or two documents) never see each other's stop.
class CStopTracker {
public:
    explicit CStopTracker(TProgressFunc progress) : caller(progress) {}
    CStopTracker(const CStopTracker&) = delete;
    CStopTracker& operator=(const CStopTracker&) = delete;
    // What the work reports to; null when the caller's progress is. Valid while the tracker lives.
    TProgressFunc Progress() const { return caller ? TProgressFunc::Bind(*this) : nullptr; }
    bool StopAsked() const { return stopAsked.load(std::memory_order_relaxed); }
    bool operator()(TProgressInfo* info) const;

private:
    TProgressFunc caller;
    mutable std::atomic<bool> stopAsked{false};
};

// Fills a job for one target layer of an apply: its edit target's size and offset, the current
// selection as mask (none when it selects nothing or everything) and the progress function.
void SetupFilterJob(CImageFilter& job, const CMangaEngine& engine, const CMangaLayer& layer,
                    TProgressFunc progress);

// The image of the layer that a filter of this spec changes (empty: none).
TFilterImages GetFilterImages(CMangaLayer& layer, const TFilterSpec& spec);

// Runs the kernel over every filter target as one history step (whole copies of the targets)
// and refreshes them. A kernel that fails or is stopped rolls the whole apply back: the targets
// are as they were and no step remains.
TFilterResult ApplyFilterToTargets(CMangaController& frame, const TFilterSpec& spec,
                                   TProgressFunc progress, const TFilterKernel& kernel);

// The same on the active layer alone, with a rectangle step of its image (the selection's tile
// bounds, or the whole image). The active layer itself must be the one filter target and its
// pixels the edit target.
TFilterResult ApplyFilterToActiveLayer(CMangaController& frame, const std::string& label,
                                       TProgressFunc progress, const TFilterKernel& kernel);

// The frame has a document, a history and a view to run an apply on.
bool IsFrameReady(const CMangaController& frame);

// Whether an apply is running on the frame (a second one refuses, the window does not close
// and no file opens into a new window meanwhile).
bool IsFilterRunning(const CMangaController& frame);
// Running, or a filter dialog's preview is on: the canvas's window neither closes nor lets a
// file open into a new window.
bool IsFilterBusy(const KeshelCanvas& canvas);

// --- Preview -----------------------------------------------------------------------------------
// Each preview rebuilds the view cache's copies of its layers, runs the kernel on the copies with
// the view's jobs and redraws the view; layers and history stay untouched.
void PreviewFilterOnTargets(KeshelCanvas& canvas, const TFilterSpec& spec,
                            const TFilterKernel& kernel);
void PreviewFilterOnActiveLayer(KeshelCanvas& canvas, const TFilterKernel& kernel);
// A dialog opens: filter mode on, the cache holding an unfiltered copy of the active layer.
void BeforeFilter(KeshelCanvas& canvas);
// The preview box unchecked: the cache back to an unfiltered copy of the active layer.
void DropPreview(KeshelCanvas& canvas);
// The dialog closed: preview ended, view redrawn, filter mode off.
void AfterFilter(KeshelCanvas& canvas);

// --- Enable tests ------------------------------------------------------------------------------
// Depth is the filter target depth (32, 8, 1 or 0); "editable" means the active layer's pixels
// are its edit target. The single-layer tests want the active layer itself to be the only target.
bool HasRasterActiveLayer(const CMangaController& frame);
bool IsActiveLayer8BitOrMore(const CMangaController& frame);
bool CanFilterActiveLayerAny(const CMangaController& frame);
bool CanFilterActiveLayer8(const CMangaController& frame);
bool CanFilterActiveLayer32(const CMangaController& frame);
bool CanFilterSingleLayer32(const CMangaController& frame);
// kind: 0 cloud, 1 sand (below 4 passes).
bool CanFilterSingleLayer8(const CMangaController& frame, int kind);
// Nothing selected in the current selection, pixels edited, depth 32.
bool CanFilterInSelection(const CMangaController& frame);
// Exactly one selected bitmap layer, the active one, its pixels edited, depth at least minDepth.
bool CanFilterSingleTarget(const CMangaController& frame, int minDepth);
// The test of the filter id's row; false for no frame and ids outside 1..kFilterEntryCount.
bool IsFilterEnabled(const CMangaController* frame, int id);

}  // namespace neet
