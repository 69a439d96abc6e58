// The look-up-table filters on a canvas: Levels, Brightness/Contrast, Tone Curve, Posterization
// and Negative-Positive, each as an apply entry (one history step over the filter targets) and,
// but for Negative-Positive, a preview entry; and the kernels they run on one target.
#pragma once

#include <vector>

#include "base/system/progress.h"
#include "filters/core/filter_canvas.h"
#include "image/plain/lut.h"

namespace neet {

class KeshelCanvas;

// Four curves of 65536 values 0..65535 each: "RGB" for 8-bit layers, red, green and blue for the
// colour channels.
struct TToneCurves {
    std::vector<double> rgb, red, green, blue;
};

// The history labels of the entries (Tone Curve records an empty one).
extern const char* const kLevelLabel;
extern const char* const kBrightnessLabel;
extern const char* const kPosterizeLabel;
extern const char* const kNegaPosiLabel;

// Apply entries. Parameters they refuse (kRefused) record and change nothing:
// brightness or contrast outside -100..100, a level record IsValidLevelParam refuses,
// posterization below 2, curves that are short or hold a value that is not a number.
TFilterResult FilterLevel(CMangaController& frame, const TLevelParam& level,
                          TProgressFunc progress);
TFilterResult FilterBrightness(CMangaController& frame, int brightness, int contrast,
                               TProgressFunc progress);
TFilterResult FilterToneCurve(CMangaController& frame, const TToneCurves& curves,
                              TProgressFunc progress);
TFilterResult FilterPosterize(CMangaController& frame, int levels, TProgressFunc progress);
// Every bit, byte, word and colour inverted; the layer mask where it is the edit target.
TFilterResult FilterNegaPosi(CMangaController& frame, TProgressFunc progress);

// Preview entries: the same tables on the view cache's copies; refused parameters show nothing.
void PreviewLevel(KeshelCanvas& canvas, const TLevelParam& level);
void PreviewBrightness(KeshelCanvas& canvas, int brightness, int contrast);
void PreviewToneCurve(KeshelCanvas& canvas, const TToneCurves& curves);
void PreviewPosterize(KeshelCanvas& canvas, int levels);

// The kernels on one target's images (what the entries run per layer): 64-bit and 32-bit images
// take the colour tables, 8-bit images the plain one (brightness negated: 8-bit values are ink
// density), masks the 16-bit table where the filter has one. False on failure or stop.
bool LevelKernel(TFilterRun& run, const TLevelParam& level);

bool IsValidBrightnessContrast(int brightness, int contrast);
bool IsValidToneCurves(const TToneCurves& curves);

}  // namespace neet
