// The hue filters in three colour models: HCL (hue, chroma, luma), HLS and HSV, each a hue shift
// and two strengths, as kernels over 32- and 64-bit tiled images and as apply and preview entries
// on a canvas. 8-, 1- and 16-bit layers and layer masks are left alone, and the edit target is
// not asked: a layer whose mask is edited still has its pixels adjusted.
#pragma once

#include "base/system/progress.h"
#include "filters/core/filter_canvas.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {

class KeshelCanvas;

extern const char* const kHCLLabel;
extern const char* const kHLSLabel;
extern const char* const kHSVLabel;

// HCL: hue shift in degrees; chroma and luma changes in -1..1 (k > 0 moves toward 1 by k, k < 0
// scales by 1 + k). A grey stays grey.
struct THCLJob {
    float hue = 0.0f;
    float chroma = 0.0f;
    float luma = 0.0f;
};

// HLS and HSV: hue shift in degrees and two factors (1 neutral). HLS: first the lightness factor
// (0 black .. 2 white), then the saturation factor; HSV: saturation factor, then value factor.
struct THueJob {
    double hue = 0.0;
    double first = 1.0;
    double second = 1.0;
};

// The jobs of the entries' parameters: hues taken modulo 360 (the dialogs give -180..359), HCL
// changes held to -1..1, HLS and HSV strengths (0..200, 100 neutral) held to 0..200 and divided
// by 100. False for an HCL value that is not a finite number.
bool MakeHCLJob(float hue, float chroma, float luma, THCLJob& out);
THueJob MakeHLSJob(int hue, int saturation, int lightness);
THueJob MakeHSVJob(int hue, int saturation, int value);

// Kernels over the job's rectangle and selection, one job per tile on the pool; alpha kept,
// transparent pixels untouched. False when memory ran out or the progress function asked to stop.
bool AdjustHCL32(const CImageFilter& job, CImageTile32& image, const THCLJob& p);
bool AdjustHCL64(const CImageFilter& job, CImageTile64& image, const THCLJob& p);
bool AdjustHLS32(const CImageFilter& job, CImageTile32& image, const THueJob& p);
bool AdjustHLS64(const CImageFilter& job, CImageTile64& image, const THueJob& p);
bool AdjustHSV32(const CImageFilter& job, CImageTile32& image, const THueJob& p);
bool AdjustHSV64(const CImageFilter& job, CImageTile64& image, const THueJob& p);

// Tests: the build of the 8-bit HCL, HLS or HSV kernel's rows for an instruction-set level
// (cpu_dispatch.h) from now on, or the best one for -1; false, nothing changed, where there is
// none or the processor lacks it.
bool SetHCLRowLevel(int level);
bool SetHLSRowLevel(int level);
bool SetHSVRowLevel(int level);

// The colour step of one opaque pixel (what the kernels do at full coverage).
uint32_t AdjustHCLPixel32(uint32_t pixel, const THCLJob& p);
uint64_t AdjustHCLPixel64(uint64_t pixel, const THCLJob& p);
uint32_t AdjustHLSPixel32(uint32_t pixel, const THueJob& p);
uint64_t AdjustHLSPixel64(uint64_t pixel, const THueJob& p);
uint32_t AdjustHSVPixel32(uint32_t pixel, const THueJob& p);
uint64_t AdjustHSVPixel64(uint64_t pixel, const THueJob& p);

// One history step over the filter targets. HCL refuses values that are not finite numbers.
TFilterResult FilterHCL(CMangaController& frame, float hue, float chroma, float luma,
                        TProgressFunc progress);
TFilterResult FilterHLS(CMangaController& frame, int hue, int saturation, int lightness,
                        TProgressFunc progress);
TFilterResult FilterHSV(CMangaController& frame, int hue, int saturation, int value,
                        TProgressFunc progress);
void PreviewHCL(KeshelCanvas& canvas, float hue, float chroma, float luma);
void PreviewHLS(KeshelCanvas& canvas, int hue, int saturation, int lightness);
void PreviewHSV(KeshelCanvas& canvas, int hue, int saturation, int value);

}  // namespace neet
