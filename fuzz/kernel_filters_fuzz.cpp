// The kernel filters' canvas entries driven with arbitrary parameters on random layers and
// selections: Gaussian blur, unsharp mask, mosaic, noise, cloud, sand and the three kinds of
// speed lines, applied and previewed with radii, amounts, block sizes, widths, counts and seeds
// that are ordinary, zero, negative, huge or not numbers at all, between undos and redos. The
// rules checked are the shared filter rounds'. Every apply reports to a progress function that
// asks to stop at a report the input picks, on a clock that makes every report due: stops are
// fuzzed too, and settings that draw a million speed lines end in a few hundred.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/system/clock.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "filters/kernels/filter_kernels.h"
#include "filters/kernels/noise.h"
#include "fuzz/filter_rounds.h"

namespace kernel_filters_fuzz {

using namespace neet;
using filter_rounds::Value;

std::atomic<int64_t> gClock{0};
int64_t SteppingClock() {
    return gClock += 1000;
}
int gReports = 0;
int gStopAt = 0;
bool StopAtSome(TProgressInfo*) {
    return ++gReports != gStopAt;
}

// A size-like double: mostly a few pixels, sometimes zero, negative, huge or anything.
double Size(TFuzzInput& in) {
    switch (in.Range(0, 3)) {
        case 0:
            return in.Range(-4, 24) / 2.0;
        case 1:
            return in.Range(-2000000, 2000000) * 1000.0;
        default:
            return Value(in) * 8.0;
    }
}

// A count-like int: mostly small, sometimes anything.
int Count(TFuzzInput& in) {
    return in.Bool() ? in.Range(-3, 40) : in.I32();
}

// Previews have no stop: they keep to the counts of lines a dialog's settings give.
void Lines(TFuzzInput& in, TSpeedLineParams& p, bool preview) {
    p.thinLines = in.Bool();
    p.antialias = in.Bool();
    p.length = Value(in);
    // Spacing sets the number of lines: kept at a few pixels or more most of the time so that a
    // round draws hundreds of lines, not a million.
    p.spacing = in.Range(0, 7) == 0 ? Size(in) : in.Range(4, 60) + Value(in);
    p.density = preview ? in.Range(-1000, 2000) / 1000.0 : Value(in);
    p.lengthRandom = Value(in);
    p.positionRandom = Value(in);
    p.widthRandom = Value(in);
    p.waves = Count(in);
    p.waveAmplitude = Value(in);
    p.wavePhase = Value(in);
}

TFilterResult SpeedLines(TFuzzInput& in, KeshelCanvas& canvas, bool preview) {
    const double cx = preview ? in.Range(-100, 300) : Size(in) * 10.0;
    const double cy = preview ? in.Range(-100, 300) : Size(in) * 10.0;
    const uint32_t seed = in.U32();
    switch (in.Range(0, 2)) {
        case 0: {
            CFlowLines lines;
            Lines(in, lines, preview);
            lines.tapered = in.Bool();
            lines.direction = Value(in) * 7.0;
            if (preview) PreviewSpeedLineFilter(canvas, lines, seed);
            return preview ? TFilterResult::kRefused
                           : ApplySpeedLineFilter(canvas.GetController()->Frame(),
                                                  canvas.GetController()->GetToolSettings(), lines,
                                                  seed, &StopAtSome);
        }
        case 1: {
            CConcentratedLines lines;
            Lines(in, lines, preview);
            lines.squash = Value(in) * 2.0;
            if (preview) PreviewSpeedLineFilter(canvas, lines, cx, cy, seed);
            return preview ? TFilterResult::kRefused
                           : ApplySpeedLineFilter(canvas.GetController()->Frame(),
                                                  canvas.GetController()->GetToolSettings(), lines,
                                                  cx, cy, seed, &StopAtSome);
        }
        default: {
            CUrchinLines lines;
            Lines(in, lines, preview);
            lines.taperOuter = in.Bool();
            lines.taperInner = in.Bool();
            lines.spindleCentre = Value(in);
            lines.shiftRandom = Value(in);
            if (preview) PreviewSpeedLineFilter(canvas, lines, cx, cy, seed);
            return preview ? TFilterResult::kRefused
                           : ApplySpeedLineFilter(canvas.GetController()->Frame(),
                                                  canvas.GetController()->GetToolSettings(), lines,
                                                  cx, cy, seed, &StopAtSome);
        }
    }
}

TFilterResult RunOne(TFuzzInput& in, KeshelCanvas& canvas, bool preview) {
    CMangaCanvasController* controller = canvas.GetController();
    if (CBrushManager* colours = controller ? controller->GetToolSettings() : nullptr) {
        colours->SetForeColor(in.U32());
        colours->SetBackColor(in.U32());
    }
    gReports = 0;
    gStopAt = in.Range(1, 12);
    switch (in.Range(0, 6)) {
        case 0: {
            const double radius = Size(in);
            if (preview) PreviewGaussBlurFilter(canvas, radius);
            return preview
                       ? TFilterResult::kRefused
                       : ApplyGaussBlurFilter(canvas.GetController()->Frame(), radius, &StopAtSome);
        }
        case 1: {
            const double radius = Size(in);
            const int amount = in.Bool() ? in.Range(-100, 600) : in.I32();
            if (preview) PreviewUnsharpFilter(canvas, radius, amount);
            return preview ? TFilterResult::kRefused
                           : ApplyUnsharpFilter(canvas.GetController()->Frame(), radius, amount,
                                                &StopAtSome);
        }
        case 2: {
            const int bx = Count(in), by = Count(in);
            const bool whole = in.Bool();
            if (preview) PreviewMosaicFilter(canvas, bx, by, whole);
            return preview ? TFilterResult::kRefused
                           : ApplyMosaicFilter(canvas.GetController()->Frame(), bx, by, whole,
                                               &StopAtSome);
        }
        case 3: {
            const double amount = Value(in);
            const int type =
                in.Range(0, 7) == 0 ? Count(in) : in.Range(kNoiseColor, kNoiseMonochrome);
            if (preview) PreviewNoiseFilter(canvas, amount, type);
            return preview ? TFilterResult::kRefused
                           : ApplyNoiseFilter(canvas.GetController()->Frame(), amount, type,
                                              &StopAtSome);
        }
        case 4:
            // Cloud and sand have no preview.
            return preview ? TFilterResult::kRefused
                           : ApplyCloudFilter(canvas.GetController()->Frame(),
                                              canvas.GetController()->GetToolSettings(), in.U64(),
                                              &StopAtSome);
        case 5:
            return preview ? TFilterResult::kRefused
                           : ApplySandFilter(canvas.GetController()->Frame(),
                                             canvas.GetController()->GetToolSettings(), in.U64(),
                                             &StopAtSome);
        default:
            return SpeedLines(in, canvas, preview);
    }
}

}  // namespace kernel_filters_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    neet::SetTimeSource(&kernel_filters_fuzz::SteppingClock);
    filter_rounds::FilterRounds(data, size, 160, 120, &kernel_filters_fuzz::RunOne);
    neet::SetTimeSource(nullptr);
    return 0;
}
