// The look-up-table filters: their tables, which images take which, and their entries.
#include "filters/core/lut_filters.h"

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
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

// The 16-bit tables of a run: the colour channels' (sharing one or three) and the mask's (empty
// when the filter has no mask kernel).
struct TLutTables16 {
    std::vector<uint16_t> colour[3];
    std::vector<uint16_t> mask;
    int count = 1;

    const uint16_t* C(int c) const { return colour[count == 1 ? 0 : c].data(); }
};

// The tables of one filter run, built once and shared by every target. Colour channels may share
// one table. The 16-bit ones, far dearer to build (a power per value for levels) and read only by
// 64-bit images and masks, are built by make16 at their first use.
struct TLutTables {
    uint8_t colour8[3][256];
    uint8_t plain8[256];
    bool flipBits = false;
    int colour8Count = 1;  // distinct colour tables: 1 (all channels alike) or 3
    std::function<void(TLutTables16&)> make16;

    const uint8_t* C8(int c) const { return colour8[colour8Count == 1 ? 0 : c]; }
    const TLutTables16& Tables16() const {
        std::call_once(m_once16, [this] { make16(m_tables16); });
        return m_tables16;
    }

private:
    mutable std::once_flag m_once16;
    mutable TLutTables16 m_tables16;
};

bool RunTables(TFilterRun& run, const TLutTables& t) {
    return run.images.image.Visit([&](auto& image) {
        constexpr int kDepth = kTileDepth<decltype(image)>;
        if constexpr (kDepth == 64) {
            const TLutTables16& t16 = t.Tables16();
            return ApplyTable64(run.job, image, t16.C(0), t16.C(1), t16.C(2));
        } else if constexpr (kDepth == 32) {
            return ApplyTable32(run.job, image, t.C8(0), t.C8(1), t.C8(2));
        } else if constexpr (kDepth == 8) {
            return ApplyTable8(run.job, image, t.plain8);
        } else if constexpr (kDepth == 1) {
            return !t.flipBits || InvertBits1(run.job, image);
        } else {  // the mask
            const TLutTables16& t16 = t.Tables16();
            return t16.mask.empty() || ApplyTable16(run.job, image, t16.mask.data());
        }
    });
}

// One 16-bit table made by fill, the same for each channel, and the mask's too when it has one.
template <class Fill>
std::function<void(TLutTables16&)> Uniform16(Fill fill, bool mask) {
    return [fill, mask](TLutTables16& t) {
        t.colour[0].resize(kCurveSize);
        fill(t.colour[0].data());
        if (mask) t.mask = t.colour[0];
    };
}

bool LevelTables(const TLevelParam& level, TLutTables& t) {
    if (!IsValidLevelParam(level)) return false;
    MakeLevelTable8(level, t.colour8[0]);
    MakeLevelTable8(level, t.plain8);
    t.make16 = Uniform16([level](uint16_t* table) { MakeLevelTable16(level, table); }, true);
    return true;
}

bool BrightnessTables(int brightness, int contrast, TLutTables& t) {
    if (!IsValidBrightnessContrast(brightness, contrast)) return false;
    MakeBrightnessContrastTable8(brightness, contrast, t.colour8[0]);
    // 8-bit layers hold ink density: brighter is less ink.
    MakeBrightnessContrastTable8(-brightness, contrast, t.plain8);
    t.make16 = Uniform16(
        [brightness, contrast](uint16_t* table) {
            MakeBrightnessContrastTable16(brightness, contrast, table);
        },
        false);
    return true;
}

bool ToneCurveTables(const TToneCurves& curves, TLutTables& t) {
    if (!IsValidToneCurves(curves)) return false;
    const std::vector<double>* colour[3] = {&curves.red, &curves.green, &curves.blue};
    t.colour8Count = 3;
    for (int c = 0; c < 3; ++c) CurveToTable8(colour[c]->data(), colour[c]->size(), t.colour8[c]);
    CurveToTable8(curves.rgb.data(), curves.rgb.size(), t.plain8);
    // The curves are the caller's: the 16-bit tables are made from them now.
    auto made = std::make_shared<TLutTables16>();
    made->count = 3;
    for (int c = 0; c < 3; ++c) {
        made->colour[c].resize(kCurveSize);
        CurveToTable16(colour[c]->data(), colour[c]->size(), made->colour[c].data());
    }
    t.make16 = [made](TLutTables16& out) { out = *made; };
    return true;
}

bool PosterizeTables(int levels, TLutTables& t) {
    if (levels < 2) return false;
    MakePosterizeTable8(levels, t.colour8[0]);
    MakePosterizeTable8(levels, t.plain8);
    t.make16 = Uniform16([levels](uint16_t* table) { MakePosterizeTable16(levels, table); }, true);
    return true;
}

void NegaPosiTables(TLutTables& t) {
    MakeInvertTable8(t.colour8[0]);
    MakeInvertTable8(t.plain8);
    t.make16 = Uniform16([](uint16_t* table) { MakeInvertTable16(table); }, true);
    t.flipBits = true;
}

TFilterResult ApplyTables(CMangaController& frame, const TFilterSpec& spec, const TLutTables& t,
                          TProgressFunc progress) {
    return ApplyFilterToTargets(frame, spec, progress,
                                [&t](TFilterRun& run) { return RunTables(run, t); });
}

// The preview keeps its kernel for the tiles a later scroll or zoom reveals, after the entry
// that built the tables has returned: the kernel holds them itself. 32-bit images take the colour
// tables by rows, which the preview may run from the layer's tiles straight into its copies.
void PreviewTables(KeshelCanvas& canvas, TFilterSpec spec, std::shared_ptr<const TLutTables> kept,
                   bool refresh = true) {
    spec.refreshPreview = refresh;
    const auto rows = std::make_shared<const CTableRows32>(kept->C8(0), kept->C8(1), kept->C8(2));
    spec.map32 = [rows](const uint32_t* from, uint32_t* to, int n) { (*rows)(from, to, n); };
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

TFilterResult FilterLevel(CMangaController& frame, const TLevelParam& level,
                          TProgressFunc progress) {
    TLutTables t;
    if (!LevelTables(level, t)) return TFilterResult::kRefused;
    return ApplyTables(frame, LevelSpec(), t, progress);
}

TFilterResult FilterBrightness(CMangaController& frame, int brightness, int contrast,
                               TProgressFunc progress) {
    TLutTables t;
    if (!BrightnessTables(brightness, contrast, t)) return TFilterResult::kRefused;
    return ApplyTables(frame, BrightnessSpec(), t, progress);
}

TFilterResult FilterToneCurve(CMangaController& frame, const TToneCurves& curves,
                              TProgressFunc progress) {
    TLutTables t;
    if (!ToneCurveTables(curves, t)) return TFilterResult::kRefused;
    return ApplyTables(frame, ToneCurveSpec(), t, progress);
}

TFilterResult FilterPosterize(CMangaController& frame, int levels, TProgressFunc progress) {
    TLutTables t;
    if (!PosterizeTables(levels, t)) return TFilterResult::kRefused;
    return ApplyTables(frame, PosterizeSpec(), t, progress);
}

TFilterResult FilterNegaPosi(CMangaController& frame, TProgressFunc progress) {
    TLutTables t;
    NegaPosiTables(t);
    return ApplyTables(frame, NegaPosiSpec(), t, progress);
}

void PreviewLevel(KeshelCanvas& canvas, const TLevelParam& level) {
    auto t = std::make_shared<TLutTables>();
    if (LevelTables(level, *t)) PreviewTables(canvas, LevelSpec(), std::move(t));
}

void PreviewBrightness(KeshelCanvas& canvas, int brightness, int contrast) {
    auto t = std::make_shared<TLutTables>();
    if (BrightnessTables(brightness, contrast, *t))
        PreviewTables(canvas, BrightnessSpec(), std::move(t));
}

void PreviewToneCurve(KeshelCanvas& canvas, const TToneCurves& curves) {
    auto t = std::make_shared<TLutTables>();
    if (ToneCurveTables(curves, *t)) PreviewTables(canvas, ToneCurveSpec(), std::move(t));
}

void PreviewPosterize(KeshelCanvas& canvas, int levels) {
    auto t = std::make_shared<TLutTables>();
    if (PosterizeTables(levels, *t)) PreviewTables(canvas, PosterizeSpec(), std::move(t), false);
}

bool LevelKernel(TFilterRun& run, const TLevelParam& level) {
    TLutTables t;
    return LevelTables(level, t) && RunTables(run, t);
}

}  // namespace neet
