// The painters' shared helpers: roller ribbon quads, tint and tip choice, tip levels, the
// water-colour state's pick-up and pixel, the preview pen hand, and the script dirty marks.
#include "brush/engine/painter_helpers.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/numeric/random.h"
#include "brush/model/brush_info.h"
#include "brush/model/brush_param.h"
#include "brush/model/tip_image.h"
#include "image/pixel/blend.h"
#include "image/pixel/blend_color.h"

namespace neet {

// Does the arithmetic the painters share, mostly as free functions that keep their memory in state
// the caller passes in. BuildRibbonQuad needs one call per centre in stroke order, because each
// quad comes from the points stored by earlier calls. The UpdateWaterColor functions change the
// carried channels and the paint amount, and the GetWaterColorPixel functions turn that state into
// a pixel of the same depth. The pen hand is one value shared by the whole process, and script
// marks go to the instance of the current copy. BrushOption does not check its slot number, so
// callers must pass a valid one.
int BrushOption(const CBrushInfo& brush, int n) {
    return brush.options.values[n];
}

namespace {

// Atomic, so one thread may change the hand while another reads it for a preview.
std::atomic<uint8_t> g_previewRightHanded{1};

// Unit normal of a -> b turned a quarter turn clockwise; false for a zero-length edge.
bool EdgeNormal(const TPoint2& a, const TPoint2& b, TPoint2& n) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Written as a negated test so that a NaN length fails too; an overflowed length is caught by
    // the finite check.
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    // An edge from (0, 0) to (10, 0) gives (0, -1).
    n = TPoint2(dy / length, -dx / length);
    return true;
}

uint32_t Fold8(uint32_t x) {
    // Divides by 255 using shifts. Callers add 1 first, or full scale would fall short: 255 * 255
    // + 1 gives 255, while 255 * 255 alone gives 254.
    return ((x >> 8) + x) >> 8;
}

// A factor that is not a number does nothing; one past the ends acts as the end.
double Factor(double f) {
    return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
}

void MoveCarried(double& c, double sample, double t, double fresh, double refill, double top) {
    // Pick-up comes before refill, so a refill of 1 ends on the fresh colour whatever was sampled.
    // From 100, with sample 200 at 0.5 and fresh 50 at 0.2, the value goes to 150 and then to 130.
    c += (sample - c) * t;
    c += (fresh - c) * refill;
    c = std::clamp(c, 0.0, top);
}

void UseAmount(TWaterColorState& state, double consumption) {
    // An amount that is not finite counts as used up, so the stored value is a number in 0..1
    // afterwards.
    const double a = std::isfinite(state.alpha) ? state.alpha : 0.0;
    state.alpha = std::clamp(a - Factor(consumption), 0.0, 1.0);
}

double Amount(const TWaterColorState& state) {
    return std::isfinite(state.alpha) ? std::clamp(state.alpha, 0.0, 1.0) : 0.0;
}

template <typename T>
T TruncTo(double v, double top) {
    // The value is made finite and clamped before the cast, because converting a NaN or
    // out-of-range double to an integer is undefined. The fraction is cut off, so 254.9 becomes
    // 254; top must fit in T.
    return static_cast<T>(std::isfinite(v) ? std::clamp(v, 0.0, top) : 0.0);
}

}  // namespace

bool BuildRibbonQuad(TCopyStrokeState& state, double x, double y, double halfWidth, CPolygon& quad,
                     double& ratio) {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    state.points.emplace_back(x, y);
    if (state.points.size() > 3) state.points.erase(state.points.begin());
    if (state.points.size() < 3) return false;
    // Tested only after the point is stored, so a dab without width still moves the three-point
    // history on.
    if (!(halfWidth > 0.0) || !std::isfinite(halfWidth)) return false;
    const TPoint2 p0 = state.points[0], p1 = state.points[1], p2 = state.points[2];
    TPoint2 n0, n1;
    const bool has0 = EdgeNormal(p0, p1, n0);
    const bool has1 = EdgeNormal(p1, p2, n1);
    // A pen that stood still for one dab lends the other edge its direction.
    if (!has0 && !has1) return false;
    if (!has0) n0 = n1;
    if (!has1) n1 = n0;
    // An edge 10 long with a half width of 10 gives 0.5.
    ratio = std::hypot(p1.x - p0.x, p1.y - p0.y) / (2.0 * halfWidth);
    const double w = halfWidth;
    // The corners run along one side and back along the other; swapping the last two would make
    // the outline cross itself. The p1 corners use the normal of the following edge, which the
    // next call uses for its own p0, so at a constant width neighbouring quads of a moving pen
    // share a side.
    quad.AddPoint(p0.x + w * n0.x, p0.y + w * n0.y);
    quad.AddPoint(p1.x + w * n1.x, p1.y + w * n1.y);
    quad.AddPoint(p1.x - w * n1.x, p1.y - w * n1.y);
    quad.AddPoint(p0.x - w * n0.x, p0.y - w * n0.y);
    return true;
}

void TintRollerImage(CImage32& image, const CBrushInfo& brush, uint32_t foreground,
                     uint32_t background, uint64_t hashKey, uint32_t hashSeed) {
    const int w = image.Width(), h = image.Height();
    if (!image.HasPixels() || w <= 0 || h <= 0) return;
    if (brush.AppliesForeColor()) {
        const TPixel32 fg = TPixel32::FromWord(foreground), bg = TPixel32::FromWord(background);
        for (int y = 0; y < h; ++y) {
            uint32_t* row = image.PixelPtr(0, y);
            for (int x = 0; x < w; ++x) {
                TPixel32 p = TPixel32::FromWord(row[x]);
                // The plain mean of the channels sets the mix: 0 gives pure foreground, 255 pure
                // background. With m = 51, a foreground of 200 and a background of 100 give 180.
                // Alpha is not touched.
                const uint32_t m = (uint32_t(p.b) + p.g + p.r) / 3;
                p.b = uint8_t(Fold8((255 - m) * fg.b + m * bg.b + 1));
                p.g = uint8_t(Fold8((255 - m) * fg.g + m * bg.g + 1));
                p.r = uint8_t(Fold8((255 - m) * fg.r + m * bg.r + 1));
                row[x] = p.ToWord();
            }
        }
    }
    if (brush.kind != kBrushRoller) return;
    const int64_t shiftOption = brush.options.values[1];
    const int64_t jitterOption = brush.options.values[2];
    const int64_t jitter = int64_t(HashInt31(hashKey, hashSeed) % 1800) - 3600;
    // A full turn is 3600 and the options are percentages, so a shift option of 25 alone gives
    // 900, a quarter turn.
    const int64_t shift = shiftOption * 3600 / 100 + jitterOption * jitter / 100;
    // Leaving here spares the pixels a needless trip through integer HSV.
    if (shift == 0) return;
    // The remainder of a negative number is negative in C++, so a turn is added before the second
    // modulo: -900 becomes 2700.
    const int turn = static_cast<int>(((shift % 3600) + 3600) % 3600);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = image.PixelPtr(0, y);
        for (int x = 0; x < w; ++x) {
            int hue, saturation, value;
            RgbToHsvInt(row[x], hue, saturation, value);
            // Grey has no hue to turn.
            if (saturation == 0) continue;
            TPixel32 p = TPixel32::FromWord(row[x]);
            HsvIntToRgb((hue + turn) % 3600, saturation, value, p);
            row[x] = p.ToWord();
        }
    }
}

const CBrushTipImage* PickRollerTip(int index, int last, const CBrushInfo& brush, uint32_t seed,
                                    double& scale) {
    int i = index;
    // With option 4 off, the strip stays on its last tip: for last = 4, index 7 becomes 4. With it
    // on, the index runs on and the cache wraps it.
    if (brush.options.values[4] <= 0 && i >= last) i = last;
    // The hash takes the index after the hold above, so all held positions draw the same tip for
    // one seed.
    if (brush.options.values[5] > 0)
        i = static_cast<int>(HashInt31(static_cast<uint64_t>(static_cast<int64_t>(i)), seed));
    // The cache takes the index modulo its filled slots.
    return brush.GetParam(0).GetCachedTip(i, scale);
}

int PickTipLevelIndex(int tipHeight, double wantedSize, bool useLevels) {
    if (!useLevels || tipHeight <= 0 || !std::isfinite(wantedSize)) return 0;
    // A tip 400 high wanted at 60 gives 0.15, which is not above 0.25 but is above 0.125, so level
    // 2 is chosen. Exactly 0.5 already gives level 1.
    const double f = wantedSize / tipHeight;
    if (f > 0.5) return 0;
    double threshold = 0.25;
    for (int i = 1; i < CBrushTipImage::kLevelCount; ++i, threshold *= 0.5)
        if (f > threshold) return i;
    // Anything smaller than the last threshold, including a size of zero or less, takes the
    // smallest level.
    return CBrushTipImage::kLevelCount - 1;
}

const CImage32* PickTipLevel32(const CBrushTipImage& tip, double wantedSize, bool useLevels) {
    // A level that could not be built falls back to the next larger one.
    for (int i = PickTipLevelIndex(tip.Height(), wantedSize, useLevels); i > 0; --i)
        if (tip.levels32[i]) return tip.levels32[i];
    // Points into the tip itself, so the result must not outlive it.
    return &tip.image;
}

const CImage8* PickTipLevel8(const CBrushTipImage& tip, double wantedSize, bool useLevels) {
    for (int i = PickTipLevelIndex(tip.Height(), wantedSize, useLevels); i > 0; --i)
        if (tip.levels8[i]) return tip.levels8[i];
    return &tip.mask;
}

namespace {

// The carried colour moved toward the alpha-weighted mean of the four samples, refilled toward
// the fresh colour; full is the channel maximum of the depth.
template <class Pixel, class Word>
void UpdateWaterColorRgb(TWaterColorState& state, const Word samples[4], Word freshWord,
                         double full, double pickUp, double refill, double consumption) {
    double sum[3] = {0.0, 0.0, 0.0};
    double alphas = 0.0;
    for (int i = 0; i < 4; ++i) {
        const Pixel p = Pixel::FromWord(samples[i]);
        // Weighting by alpha keeps the colour of transparent samples out of the mean.
        sum[0] += double(p.r) * p.a;
        sum[1] += double(p.g) * p.a;
        sum[2] += double(p.b) * p.a;
        alphas += p.a;
    }
    // Pick-up shrinks with coverage: one opaque sample among three clear ones gives a quarter of
    // pickUp.
    const double t = Factor(alphas / 4.0 / full * Factor(pickUp));
    const double f = Factor(refill);
    const Pixel fresh = Pixel::FromWord(freshWord);
    const double freshRgb[3] = {double(fresh.r), double(fresh.g), double(fresh.b)};
    for (int c = 0; c < 3; ++c) {
        // Without coverage the mean is a placeholder 0; t is 0 as well, so the carried colour is
        // not pulled toward black.
        const double mean = alphas > 0.0 ? sum[c] / alphas : 0.0;
        // A channel that is not finite restarts from the fresh colour, as it would otherwise stay
        // broken through every later dab.
        if (!std::isfinite(state.channels[c])) state.channels[c] = freshRgb[c];
        MoveCarried(state.channels[c], mean, t, freshRgb[c], f, full);
    }
    UseAmount(state, consumption);
}

}  // namespace

void UpdateWaterColor32(TWaterColorState& state, const uint32_t samples[4], double pickUp,
                        double refill, double consumption) {
    UpdateWaterColorRgb<TPixel32>(state, samples, state.colour32, 255.0, pickUp, refill,
                                  consumption);
}

void UpdateWaterColor64(TWaterColorState& state, const uint64_t samples[4], double pickUp,
                        double refill, double consumption) {
    UpdateWaterColorRgb<TPixel64>(state, samples, state.colour64, 65535.0, pickUp, refill,
                                  consumption);
}

void UpdateWaterColor16(TWaterColorState& state, const uint16_t samples[4], double pickUp,
                        double refill, double consumption) {
    // These targets have no alpha, so the four samples count equally and only channel 0 is used.
    const double mean = (double(samples[0]) + samples[1] + samples[2] + samples[3]) / 4.0;
    if (!std::isfinite(state.channels[0])) state.channels[0] = state.value16;
    MoveCarried(state.channels[0], mean, Factor(pickUp), state.value16, Factor(refill), 65535.0);
    UseAmount(state, consumption);
}

void UpdateWaterColor8(TWaterColorState& state, const uint8_t samples[4], double pickUp,
                       double refill, double consumption) {
    const double mean = (double(samples[0]) + samples[1] + samples[2] + samples[3]) / 4.0;
    if (!std::isfinite(state.channels[0])) state.channels[0] = state.value8;
    MoveCarried(state.channels[0], mean, Factor(pickUp), state.value8, Factor(refill), 255.0);
    UseAmount(state, consumption);
}

uint32_t GetWaterColorPixel32(const TWaterColorState& state) {
    TPixel32 p;
    // The amount goes into alpha alone; the colour channels are written unscaled.
    p.a = TruncTo<uint8_t>(Amount(state) * 255.0, 255.0);
    p.r = TruncTo<uint8_t>(state.channels[0], 255.0);
    p.g = TruncTo<uint8_t>(state.channels[1], 255.0);
    p.b = TruncTo<uint8_t>(state.channels[2], 255.0);
    return p.ToWord();
}

uint64_t GetWaterColorPixel64(const TWaterColorState& state) {
    TPixel64 p;
    p.a = TruncTo<uint16_t>(Amount(state) * 65535.0, 65535.0);
    p.r = TruncTo<uint16_t>(state.channels[0], 65535.0);
    p.g = TruncTo<uint16_t>(state.channels[1], 65535.0);
    p.b = TruncTo<uint16_t>(state.channels[2], 65535.0);
    return p.ToWord();
}

uint16_t GetWaterColorPixel16(const TWaterColorState& state) {
    // With no alpha to hold the amount, the value itself is scaled: 200 at an amount of 0.5 gives
    // 100.
    return TruncTo<uint16_t>(state.channels[0] * Amount(state), 65535.0);
}

uint8_t GetWaterColorPixel8(const TWaterColorState& state) {
    return TruncTo<uint8_t>(state.channels[0] * Amount(state), 255.0);
}

void SetPreviewPenMode(uint8_t rightHanded) {
    g_previewRightHanded = rightHanded ? 1 : 0;
}

bool IsPreviewPenRightHanded() {
    return g_previewRightHanded != 0;
}

double GetPreviewPenAzimuth() {
    return IsPreviewPenRightHanded() ? 0.25 : 0.75;
}

void CBrushEngine::MarkScriptPixel(int x, int y) {
    MarkScriptDirty(TRect(x, y, 1, 1));
}

void CBrushEngine::MarkScriptDirty(const TRect& rect) {
    if (rect.IsEmpty() || rect.w <= 0 || rect.h <= 0) return;
    // A mark for a copy without a script instance is dropped. The size is cast to a signed type so
    // the comparison stays signed.
    if (currentCopy < 0 || currentCopy >= static_cast<int64_t>(scripts.size())) return;
    CScriptInstance& instance = scripts[static_cast<size_t>(currentCopy)];
    // Rectangle and grid are updated together so that both cover the same marks.
    instance.dirtyRect.Union(rect);
    instance.dirtyGrid.MarkRect(rect);
}

}  // namespace neet
