// The apply and preview entries of the kernel filters on a canvas (Gaussian blur, mosaic, noise,
// cloud and sand, unsharp mask, speed lines), the layer alignment's preview, apply and cancel,
// and the level histogram of the active layer. Each plugs its kernels into the filter framework:
// one history step over the targets (or the active layer), roll-back on failure or stop, and
// previews on the view's cache copies with size-like parameters scaled to the view's level.
#pragma once

#include <cstdint>

#include "base/system/progress.h"
#include "filters/core/filter_canvas.h"
#include "filters/kernels/level_histogram.h"
#include "filters/kernels/speed_lines.h"

namespace neet {

class CToolOptions;
class KeshelCanvas;

// Radius in pixels: 64-, 32- and 8-bit pixels and layer masks. Refused when not a finite number.
TFilterResult ApplyGaussBlurFilter(CMangaController& frame, double radius, TProgressFunc progress);
void PreviewGaussBlurFilter(KeshelCanvas& canvas, double radius);

// Blocks bx by by (at least 1 each, else refused); wholeBlock as the kernel takes it.
TFilterResult ApplyMosaicFilter(CMangaController& frame, int bx, int by, bool wholeBlock,
                                TProgressFunc progress);
void PreviewMosaicFilter(KeshelCanvas& canvas, int bx, int by, bool wholeBlock);

// Amount in (0, 1] (refused when not above 0), type kNoiseColor or kNoiseMonochrome; every depth
// with its own kernel, 1-bit layers included, and layer masks. Like every apply, refused without
// its history step.
TFilterResult ApplyNoiseFilter(CMangaController& frame, double amount, int type,
                               TProgressFunc progress);
void PreviewNoiseFilter(KeshelCanvas& canvas, double amount, int type);

// The active layer alone, shaded from the background to the foreground colour (8-bit layers by
// the colours' densities) with the pattern of the seed; a 1-bit layer records its step and stays
// as it is, other kinds are refused.
TFilterResult ApplyCloudFilter(CMangaController& frame, const CToolOptions* colours, uint64_t seed,
                               TProgressFunc progress);
TFilterResult ApplySandFilter(CMangaController& frame, const CToolOptions* colours, uint64_t seed,
                              TProgressFunc progress);

// Radius in pixels, amount in percent; 64-, 32- and 8-bit pixels (layer masks stay as they are).
TFilterResult ApplyUnsharpFilter(CMangaController& frame, double radius, int amount,
                                 TProgressFunc progress);
void PreviewUnsharpFilter(KeshelCanvas& canvas, double radius, int amount);

// Speed lines in the foreground colour on the active layer, laid out over the document (or the
// selection's bounds) from the seed, centred at (cx, cy) in document pixels for the concentrated
// and urchin kinds: drawn as coverage and filled into the layer's edit target as one step. The
// preview draws the same lines into the view's copy of the active layer, culled to the visible
// area. Refused for settings the drawing refuses. A stop asked for while the lines are drawn
// leaves the layer as it was and no step.
TFilterResult ApplySpeedLineFilter(CMangaController& frame, const CToolOptions* colours,
                                   const CFlowLines& lines, uint32_t seed, TProgressFunc progress);
TFilterResult ApplySpeedLineFilter(CMangaController& frame, const CToolOptions* colours,
                                   const CConcentratedLines& lines, double cx, double cy,
                                   uint32_t seed, TProgressFunc progress);
TFilterResult ApplySpeedLineFilter(CMangaController& frame, const CToolOptions* colours,
                                   const CUrchinLines& lines, double cx, double cy, uint32_t seed,
                                   TProgressFunc progress);
void PreviewSpeedLineFilter(KeshelCanvas& canvas, const CFlowLines& lines, uint32_t seed);
void PreviewSpeedLineFilter(KeshelCanvas& canvas, const CConcentratedLines& lines, double cx,
                            double cy, uint32_t seed);
void PreviewSpeedLineFilter(KeshelCanvas& canvas, const CUrchinLines& lines, double cx, double cy,
                            uint32_t seed);

// The selected layers lined up (mode, centre option and reference as the alignment computes
// them): the preview shows them moved for one redraw and leaves every layer where it was; the
// apply moves them as one step; cancel redraws them unmoved.
void PreviewLayerAlignFilter(KeshelCanvas& canvas, int mode, int option, int reference);
TFilterResult ApplyLayerAlignFilter(KeshelCanvas& canvas, int mode, int option, int reference);
void CancelLayerAlignFilter(KeshelCanvas& canvas);

// The histograms of the active layer (all empty without one).
bool GetLevelHistogram(const CMangaController& frame, TLevelHistogram& histogram);

}  // namespace neet
