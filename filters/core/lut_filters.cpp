// The look-up-table filters: their tables, which images take which, and their entries.
#include "filters/core/lut_filters.h"

#include <cmath>
#include <memory>
#include <vector>

#include "canvas/input/canvas.h"
#include "filters/core/table_apply.h"

namespace neet {

const char* const kLevelLabel = "Filter (Level)";
const char* const kBrightnessLabel = "Filter (Brightness/Contrast)";
const char* const kPosterizeLabel = "Filter (Poster)";
const char* const kNegaPosiLabel = "Filter (NegaPosi)";

namespace {

constexpr size_t kCurveSize = 65536;

// The tables of one filter run, built once and shared by every target. Colour channels may share
// one table; an empty mask table means the filter has no mask kernel.
struct TLutTables {
    uint8_t colour8[3][256];
    uint8_t plain8[256];
    std::vector<uint16_t> colour16[3];
    std::vector<uint16_t> mask16;
    bool flipBits = false;
    int colour8Count = 1;  // distinct colour tables: 1 (all channels alike) or 3
    int colour16Count = 1;

    const uint8_t* C8(int c) const { return colour8[colour8Count == 1 ? 0 : c]; }
    const uint16_t* C16(int c) const { return colour16[colour16Count == 1 ? 0 : c].data(); }
};

bool RunTables(TFilterRun& run, const TLutTables& t) {
    TFilterImages& im = run.images;
    if (im.image64 && !ApplyTable64(run.job, *im.image64, t.C16(0), t.C16(1), t.C16(2)))
        return false;
    if (im.image32 && !ApplyTable32(run.job, *im.image32, t.C8(0), t.C8(1), t.C8(2))) return false;
    if (im.image8 && !ApplyTable8(run.job, *im.image8, t.plain8)) return false;
    if (im.image1 && t.flipBits && !InvertBits1(run.job, *im.image1)) return false;
    if (im.mask && !t.mask16.empty() && !ApplyTable16(run.job, *im.mask, t.mask16.data()))
        return false;
    return true;
}

// Colour tables for 32-bit and one 16-bit table for 64-bit images, the same for each channel.
void Uniform16(TLutTables& t) {
    t.colour16[0].resize(kCurveSize);
    t.colour16Count = 1;
}

bool LevelTables(const TLevelParam& level, TLutTables& t) {
    if (!IsValidLevelParam(level)) return false;
    Uniform16(t);
    MakeLevelTable8(level, t.colour8[0]);
    MakeLevelTable8(level, t.plain8);
    MakeLevelTable16(level, t.colour16[0].data());
    t.mask16 = t.colour16[0];
    return true;
}

bool BrightnessTables(int brightness, int contrast, TLutTables& t) {
    if (!IsValidBrightnessContrast(brightness, contrast)) return false;
    Uniform16(t);
    MakeBrightnessContrastTable8(brightness, contrast, t.colour8[0]);
    // 8-bit layers hold ink density: brighter is less ink.
    MakeBrightnessContrastTable8(-brightness, contrast, t.plain8);
    MakeBrightnessContrastTable16(brightness, contrast, t.colour16[0].data());
    return true;
}

bool ToneCurveTables(const TToneCurves& curves, TLutTables& t) {
    if (!IsValidToneCurves(curves)) return false;
    const std::vector<double>* colour[3] = {&curves.red, &curves.green, &curves.blue};
    t.colour8Count = t.colour16Count = 3;
    for (int c = 0; c < 3; ++c) {
        t.colour16[c].resize(kCurveSize);
        CurveToTable8(colour[c]->data(), colour[c]->size(), t.colour8[c]);
        CurveToTable16(colour[c]->data(), colour[c]->size(), t.colour16[c].data());
    }
    CurveToTable8(curves.rgb.data(), curves.rgb.size(), t.plain8);
    return true;
}

bool PosterizeTables(int levels, TLutTables& t) {
    if (levels < 2) return false;
    Uniform16(t);
    MakePosterizeTable8(levels, t.colour8[0]);
    MakePosterizeTable8(levels, t.plain8);
    MakePosterizeTable16(levels, t.colour16[0].data());
    t.mask16 = t.colour16[0];
    return true;
}

void NegaPosiTables(TLutTables& t) {
    Uniform16(t);
    MakeInvertTable8(t.colour8[0]);
    MakeInvertTable8(t.plain8);
    MakeInvertTable16(t.colour16[0].data());
    t.mask16 = t.colour16[0];
    t.flipBits = true;
}

TFilterResult ApplyTables(KeshelCanvas& canvas, const TFilterSpec& spec, const TLutTables& t,
                          TProgressFunc progress) {
    return ApplyFilterToTargets(canvas, spec, progress,
                                [&t](TFilterRun& run) { return RunTables(run, t); });
}

// The preview keeps its kernel for the tiles a later scroll or zoom reveals, after the entry
// that built the tables has returned: the kernel holds them itself.
void PreviewTables(KeshelCanvas& canvas, TFilterSpec spec, TLutTables& t, bool refresh = true) {
    spec.refreshPreview = refresh;
    const auto kept = std::make_shared<const TLutTables>(std::move(t));
    PreviewFilterOnTargets(canvas, spec, [kept](TFilterRun& run) { return RunTables(run, *kept); });
}

TFilterSpec Spec(const char* label, bool testsEditTarget, bool maskKernel) {
    TFilterSpec spec;
    spec.label = label;
    spec.testsEditTarget = testsEditTarget;
    spec.maskKernel = maskKernel;
    spec.reach = 0.0;
    return spec;
}

// Brightness/Contrast passes over masks; Tone Curve changes pixels whatever the edit target.
TFilterSpec LevelSpec() {
    return Spec(kLevelLabel, true, true);
}
TFilterSpec BrightnessSpec() {
    return Spec(kBrightnessLabel, true, false);
}
TFilterSpec ToneCurveSpec() {
    return Spec("", false, false);
}
TFilterSpec PosterizeSpec() {
    return Spec(kPosterizeLabel, true, true);
}
TFilterSpec NegaPosiSpec() {
    return Spec(kNegaPosiLabel, true, true);
}

}  // namespace

bool IsValidBrightnessContrast(int brightness, int contrast) {
    return brightness >= -100 && brightness <= 100 && contrast >= -100 && contrast <= 100;
}

bool IsValidToneCurves(const TToneCurves& curves) {
    for (const std::vector<double>* c : {&curves.rgb, &curves.red, &curves.green, &curves.blue}) {
        if (c->size() != kCurveSize) return false;
        for (double v : *c)
            if (std::isnan(v)) return false;
    }
    return true;
}

TFilterResult FilterLevel(KeshelCanvas& canvas, const TLevelParam& level, TProgressFunc progress) {
    TLutTables t;
    if (!LevelTables(level, t)) return TFilterResult::kRefused;
    return ApplyTables(canvas, LevelSpec(), t, progress);
}

TFilterResult FilterBrightness(KeshelCanvas& canvas, int brightness, int contrast,
                               TProgressFunc progress) {
    TLutTables t;
    if (!BrightnessTables(brightness, contrast, t)) return TFilterResult::kRefused;
    return ApplyTables(canvas, BrightnessSpec(), t, progress);
}

TFilterResult FilterToneCurve(KeshelCanvas& canvas, const TToneCurves& curves,
                              TProgressFunc progress) {
    TLutTables t;
    if (!ToneCurveTables(curves, t)) return TFilterResult::kRefused;
    return ApplyTables(canvas, ToneCurveSpec(), t, progress);
}

TFilterResult FilterPosterize(KeshelCanvas& canvas, int levels, TProgressFunc progress) {
    TLutTables t;
    if (!PosterizeTables(levels, t)) return TFilterResult::kRefused;
    return ApplyTables(canvas, PosterizeSpec(), t, progress);
}

TFilterResult FilterNegaPosi(KeshelCanvas& canvas, TProgressFunc progress) {
    TLutTables t;
    NegaPosiTables(t);
    return ApplyTables(canvas, NegaPosiSpec(), t, progress);
}

void PreviewLevel(KeshelCanvas& canvas, const TLevelParam& level) {
    TLutTables t;
    if (LevelTables(level, t)) PreviewTables(canvas, LevelSpec(), t);
}

void PreviewBrightness(KeshelCanvas& canvas, int brightness, int contrast) {
    TLutTables t;
    if (BrightnessTables(brightness, contrast, t)) PreviewTables(canvas, BrightnessSpec(), t);
}

void PreviewToneCurve(KeshelCanvas& canvas, const TToneCurves& curves) {
    TLutTables t;
    if (ToneCurveTables(curves, t)) PreviewTables(canvas, ToneCurveSpec(), t);
}

void PreviewPosterize(KeshelCanvas& canvas, int levels) {
    TLutTables t;
    if (PosterizeTables(levels, t)) PreviewTables(canvas, PosterizeSpec(), t, false);
}

bool LevelKernel(TFilterRun& run, const TLevelParam& level) {
    TLutTables t;
    return LevelTables(level, t) && RunTables(run, t);
}

bool BrightnessKernel(TFilterRun& run, int brightness, int contrast) {
    TLutTables t;
    return BrightnessTables(brightness, contrast, t) && RunTables(run, t);
}

bool ToneCurveKernel(TFilterRun& run, const TToneCurves& curves) {
    TLutTables t;
    return ToneCurveTables(curves, t) && RunTables(run, t);
}

bool PosterizeKernel(TFilterRun& run, int levels) {
    TLutTables t;
    return PosterizeTables(levels, t) && RunTables(run, t);
}

bool NegaPosiKernel(TFilterRun& run) {
    TLutTables t;
    NegaPosiTables(t);
    return RunTables(run, t);
}

}  // namespace neet
