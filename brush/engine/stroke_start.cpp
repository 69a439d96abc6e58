// The stroke-start step: what each parameter set carries from dab to dab is reset, the stroke's
// dirty grid sized, the per-copy states set up; and the colour a water-colour stroke starts
// with, picked up from the layer under the first point.
#include <atomic>
#include <cmath>
#include <cstdint>

#include "base/numeric/pixel_value.h"
#include "base/numeric/random.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"

namespace neet {

namespace {

// Prepares the engine for a new stroke and works out the colour a water-colour stroke begins with.
// StartStroke clears what the previous stroke left in the engine and in the brush's three
// parameter sets, so it has to run before the first dab. InitWaterColorState samples the target
// layer on a grid around a point, averages the samples and passes them to the Init method of the
// target's depth, which blends them with the brush colour. The counter here is shared by all
// engines and counts script-brush strokes.
std::atomic<uint32_t> scriptStrokes{0};

// The pick-up grid: 17 x 17 points spaced size / 32 around the first point.
constexpr int kPickGrid = 17;
constexpr int kPickPoints = kPickGrid * kPickGrid;

// Pixel coordinate of a pick-up point; -1 (outside every image) when it is not a sane number.
int PickCoordinate(double v) {
    // NaN fails the comparison too, and the 2^30 bound keeps the cast to int defined. The cast
    // truncates towards zero, so -0.5 becomes pixel 0.
    return std::fabs(v) < 1073741824.0 ? static_cast<int>(v) : -1;
}

bool Inside(int x, int y, int w, int h) {
    return x >= 0 && y >= 0 && x < w && y < h;
}

// Alpha-weighted mean of the colour channels and plain mean of the alpha; channel c of a pixel
// is (p >> shift * c) & mask, alpha the fourth.
template <class Image>
uint64_t SampleColourMean(const Image& image, const int (&xs)[kPickGrid],
                          const int (&ys)[kPickGrid], int shift, uint64_t mask) {
    // 64 bits are ample: 289 points of 65535 * 65535 come to about 1.2e12.
    uint64_t sums[3] = {0, 0, 0};
    uint64_t alphaSum = 0;
    for (int k = 0; k < kPickGrid; ++k) {
        for (int j = 0; j < kPickGrid; ++j) {
            if (!Inside(xs[j], ys[k], image.width, image.height)) continue;
            const uint64_t p = image.GetPixel(xs[j], ys[k]);
            const uint64_t a = (p >> (shift * 3)) & mask;
            for (int c = 0; c < 3; ++c) sums[c] += ((p >> (shift * c)) & mask) * a;
            alphaSum += a;
        }
    }
    // Without any alpha there is no colour to report, and the divisions below would be by zero.
    if (alphaSum == 0) return 0;
    // Points outside the image still count in the divisor: with 145 of 289 points on opaque 8-bit
    // pixels the alpha is 145 * 255 / 289 = 127.
    uint64_t out = (alphaSum / kPickPoints) << (shift * 3);
    // Dividing by the alpha sum keeps transparent pixels from darkening the colour: 200 at alpha
    // 255 and 100 at alpha 85 give 59500 / 340 = 175.
    for (int c = 0; c < 3; ++c) out |= (sums[c] / alphaSum) << (shift * c);
    return out;
}

// Plain mean for one-channel layers. Points outside the image add nothing but still count among
// the 289, so the mean drops near an edge.
template <class Image>
uint64_t SampleValueMean(const Image& image, const int (&xs)[kPickGrid],
                         const int (&ys)[kPickGrid]) {
    uint64_t sum = 0;
    for (int k = 0; k < kPickGrid; ++k)
        for (int j = 0; j < kPickGrid; ++j)
            if (Inside(xs[j], ys[k], image.width, image.height))
                sum += image.GetPixel(xs[j], ys[k]);
    return sum / kPickPoints;
}

}  // namespace

uint32_t GetScriptStrokeCount() {
    return scriptStrokes.load(std::memory_order_relaxed);
}

// The kind decides which setting is read: a unified brush answers by its eraser flag alone, and
// the first set's transparent colour matters only for the other kinds.
bool CBrushInfo::IsErasingBrush() const {
    if (kind == kBrushErase) return true;
    if (kind == kBrushUnified) return property.uEraser != 0;
    return property.params[0].IsColorTrans();
}

// Starts each channel between the brush colour and the sampled one. The sampled share is its alpha
// times mix, so a transparent sample leaves the pure brush colour; with alpha 255, mix 0.25,
// sampled 200 and brush 100 the channel starts at 125.
void TWaterColorState::Init32(uint32_t sampled, uint32_t brush, double mix, double startAlpha) {
    alpha = startAlpha;
    colour32 = brush;
    const double f = ((sampled >> 24) & 0xFFu) / 255.0 * mix;
    for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;  // red, green, blue
        const double p = (sampled >> shift) & 0xFFu;
        const double k = (brush >> shift) & 0xFFu;
        channels[c] = (p - k) * f + k;
    }
}

// The same blend on 16-bit channels; the brush colour is widened first so that both sides share
// the 0..65535 scale.
void TWaterColorState::Init64(uint64_t sampled, uint32_t brush, double mix, double startAlpha) {
    alpha = startAlpha;
    colour64 = Pixel32To64(brush);
    const double f = ((sampled >> 48) & 0xFFFFu) / 65535.0 * mix;
    for (int c = 0; c < 3; ++c) {
        const int shift = 32 - 16 * c;
        const double p = static_cast<double>((sampled >> shift) & 0xFFFFu);
        const double k = static_cast<double>((colour64 >> shift) & 0xFFFFu);
        channels[c] = (p - k) * f + k;
    }
}

void TWaterColorState::Init16(uint16_t sampled, uint32_t brush, double mix, double startAlpha) {
    alpha = startAlpha;
    // One-channel layers store ink, so the luminance is inverted: a black brush gives the highest
    // value.
    const int ink = 65535 - GetLuminance64(Pixel32To64(brush));
    value16 = static_cast<uint16_t>(ink);
    // There is no alpha to weigh the sample, so mix alone sets its share.
    channels[0] = (sampled - ink) * mix + ink;
}

void TWaterColorState::Init8(uint8_t sampled, uint32_t brush, double mix, double startAlpha) {
    alpha = startAlpha;
    const int ink = 255 - GetLuminance32(brush);
    value8 = static_cast<uint8_t>(ink);
    // With sampled 40, ink 200 and mix 0.25 this gives -160 * 0.25 + 200 = 160.
    channels[0] = (sampled - ink) * mix + ink;
}

void CBrushEngine::StartStroke(CStrokeInput& input, const TStrokeSettings& settings,
                               const CDirtyTileGrid& referenceGrid,
                               const TStrokePoint& firstPoint) {
    CBrushInfo* brush = input.GetBrush();
    for (int s = 0; s < 3; ++s) {
        strokeRecords[s].clear();
        lastDabX[s] = firstPoint.x;
        lastDabY[s] = firstPoint.y;
        lastRadius[s] = 0.0;
        // The scatter carry lives in the brush, not the engine, so it can only be reset when the
        // input has a brush.
        if (brush) {
            brush->GetParam(s).scatterCarry[0] = 0.0;
            brush->GetParam(s).scatterCarry[1] = 0.0;
        }
    }
    strokeGrid.Resize(referenceGrid.Width(), referenceGrid.Height(), referenceGrid.TileSize(),
                      false);
    strokeRandom = Random01();
    InitCopyStates(input, settings);
    // Relaxed order is enough because the counter guards no other data.
    if (kind == kBrushScript) scriptStrokes.fetch_add(1, std::memory_order_relaxed);
    if (kind == kBrushUnified && brush) {
        for (int s = 0; s < 3; ++s) brush->GetParam(s).LoadPathTips();
    }
}

void CBrushEngine::InitWaterColorState(int copy, CStrokeInput& input,
                                       const TStrokeSettings& settings, double x, double y) {
    TWaterColorState* state = GetWaterColorState(copy);
    const CBrushInfo* brush = input.GetBrush();
    if (!state || !brush) return;

    // The option is a percentage of the brush's own colour: 30 gives mix 0.7, and 100 ignores the
    // layer. Its slot differs by kind; kinds not listed keep the full pick-up.
    double mix = 1.0;
    if (kind == kBrushWc) mix = 1.0 - brush->options.values[1] / 100.0;
    if (kind == kBrushScatterWc) mix = 1.0 - brush->options.values[7] / 100.0;
    if (kind == kBrushBitmapWc) mix = 1.0 - brush->options.values[5] / 100.0;

    const double size = brush->GetSize();
    int xs[kPickGrid];
    int ys[kPickGrid];
    for (int j = 0; j < kPickGrid; ++j) {
        // The grid runs from a quarter of the size before the point to a quarter after it: size 64
        // at x 100 samples 84 to 116 in steps of 2. Below size 32 the steps are under a pixel, so
        // pixels repeat.
        xs[j] = PickCoordinate(x - size / 4.0 + j * size / 32.0);
        ys[j] = PickCoordinate(y - size / 4.0 + j * size / 32.0);
    }
    const uint32_t colour = settings.foreground;
    switch (targetDepth) {
        case kTarget32: {
            // A missing layer samples as fully transparent, which leaves the brush colour unmixed.
            const uint64_t p =
                targets.layer32 ? SampleColourMean(*targets.layer32, xs, ys, 8, 0xFF) : 0;
            state->Init32(static_cast<uint32_t>(p), colour, mix, 1.0);
            break;
        }
        case kTarget64: {
            const uint64_t p =
                targets.layer64 ? SampleColourMean(*targets.layer64, xs, ys, 16, 0xFFFF) : 0;
            state->Init64(p, colour, mix, 1.0);
            break;
        }
        case kTarget16: {
            const uint64_t p = targets.layer16 ? SampleValueMean(*targets.layer16, xs, ys) : 0;
            state->Init16(static_cast<uint16_t>(p), colour, mix, 1.0);
            break;
        }
        case kTarget8: {
            const uint64_t p = targets.layer8 ? SampleValueMean(*targets.layer8, xs, ys) : 0;
            state->Init8(static_cast<uint8_t>(p), colour, mix, 1.0);
            break;
        }
        // Other depths leave the state as it was.
        default:
            break;
    }
}

}  // namespace neet
