// The unified painter: one dab of one parameter set of a unified brush. A set puts coverage into
// its 16-bit density image (mono), colour into its 64-bit density image (colour), or, with the
// layer as destination, mixes with the layer's pixels (water colour, smudge, blur); its tips are
// circles, vector paths or bitmaps, stamped at the dab or laid as a strip along the stroke.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/geometry/outline.h"
#include "base/numeric/pixel_value.h"
#include "base/numeric/random.h"
#include "base/system/profiler.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/dab_stamp.h"
#include "brush/engine/painter_helpers.h"
#include "brush/engine/painters.h"
#include "brush/engine/unified_texture.h"
#include "brush/model/brush_info.h"
#include "brush/model/tip_image.h"
#include "brush/raster/dab_blit.h"
#include "brush/raster/quad_tip.h"
#include "brush/raster/round_dab.h"
#include "brush/raster/tip_stamp.h"
#include "image/pixel/blend.h"
#include "image/pixel/blend_single.h"
#include "image/plain/pixel_access.h"
#include "image/plain/resample.h"
#include "image/raster/dab.h"
#include "image/raster/disc_sample.h"
#include "image/raster/falloff.h"
#include "image/raster/polygon.h"
#include "image/spans/paint.h"
#include "image/transform/quad.h"

namespace neet {

namespace {

constexpr int kProfileStamp = 27;
constexpr int kProfileWcSample = 28;
constexpr int kProfileRoller = 29;
constexpr int kProfilePath = 30;
constexpr int kProfileCircle = 31;
constexpr int kProfileResample = 32;
constexpr int kProfileBlits = 33;
// The blur of the layer that the blur mix pulls toward.
constexpr double kLayerBlurRadius = 20.0;
// Radii and offsets past this draw nothing: their rectangles would leave the int range.
constexpr double kMaxUnifiedRadius = 1 << 20;

// A fraction of 65535, held to 0..65535 (NaN as 0).
int Scale16(double f) {
    if (!(f > 0.0)) return 0;
    if (f >= 1.0) return 65535;
    // Truncates instead of rounding, so 0.5 gives 32767.
    return static_cast<int>(f * 65535.0);
}

// There is no range check, so callers must hold the value inside the int range first. Rounding is
// toward zero: both -0.5 and 0.5 give 0.
int TruncInt(double v) {
    return static_cast<int>(std::trunc(v));
}

// The opacity window of the alpha jitter: a window of j percent around O / 65535, shifted (not
// cut) to stay inside 0..1, sampled at r; the result is held to 0..65535 for windows wider than 1.
int JitterOpacity(int o, int j, double r) {
    if (j == 0 || !std::isfinite(r)) return o;
    const double v = o / 65535.0;
    // With full opacity and j = 40 the window starts as 0.8..1.2 and is shifted to 0.6..1.0, so r
    // = 0.5 gives 0.8, about 52428. Cutting the window instead would pile up results at the limit.
    double lo = v - j / 200.0;
    double hi = v + j / 200.0;
    if (lo < 0.0) {
        hi -= lo;
        lo = 0.0;
    }
    // A window wider than 1 can be pushed below 0 again by this second shift. With v = 0.5 and j =
    // 200 it goes from -0.5..1.5 to 0..2 and then to -1..1, so every r up to 0.5 ends as 0 after
    // the final clamp.
    if (hi > 1.0) {
        lo -= hi - 1.0;
        hi = 1.0;
    }
    const double x = ((hi - lo) * std::clamp(r, 0.0, 1.0) + lo) * 65535.0;
    return static_cast<int>(std::clamp(std::trunc(x), 0.0, 65535.0));
}

uint16_t Alpha16(uint64_t c) {
    return static_cast<uint16_t>(c >> 48);
}

uint64_t WithAlpha(uint64_t c, uint64_t a) {
    return (c & 0x0000FFFFFFFFFFFFull) | (std::min<uint64_t>(a, 65535) << 48);
}

// The source blended into the pixel by coverage w, alpha-weighted so that clear pixels add no
// colour; with keepAlpha the pixel's alpha stays.
uint64_t BlendCoverage64(uint64_t pixel, uint64_t source, uint32_t w, bool keepAlpha) {
    if (w == 0) return pixel;
    const TPixel64 d = TPixel64::FromWord(pixel), s = TPixel64::FromWord(source);
    const uint64_t k = 65535 - w;
    // Each side weighs by its alpha times its share of the coverage. A clear source at half
    // coverage over an opaque pixel therefore leaves the colour alone and only halves the alpha.
    const uint64_t wd = uint64_t(d.a) * k;
    const uint64_t ws = uint64_t(s.a) * w;
    const uint64_t sum = wd + ws;
    const uint64_t a = keepAlpha ? d.a : (sum + 32767) / 65535;
    // Neither side has any weight here, for example a clear source at full coverage, and the
    // division below would be by zero. The pixel becomes fully clear unless its alpha has to stay.
    if (sum == 0) return keepAlpha ? pixel : 0;
    auto ch = [&](uint64_t dc, uint64_t sc) {
        // Each product is below 2 to the power 48, so the sum cannot overflow 64 bits.
        return static_cast<uint16_t>(std::min<uint64_t>((dc * wd + sc * ws) / sum, 65535));
    };
    return TPixel64{ch(d.b, s.b), ch(d.g, s.g), ch(d.r, s.r),
                    uint16_t(std::min<uint64_t>(a, 65535))}
        .ToWord();
}

// Stamp pixel functions of the colour paths beside the plain blend kernels.
void StampAlphaMax64(uint16_t* pixel, const uint16_t* colour, uint16_t strength) {
    uint64_t p, c;
    std::memcpy(&p, pixel, 8);
    std::memcpy(&c, colour, 8);
    // The colour's alpha scaled by the strength, rounded: 32768 at strength 32768 gives 16384. It
    // is handed over as the alpha limit of this stamp, so overlapping dabs do not build up past
    // it.
    const int k = static_cast<int>((uint64_t(c >> 48) * strength + 32767) / 65535);
    p = SourceOverMaxAlpha64(p, c, k);
    std::memcpy(pixel, &p, 8);
}

void StampBrushOver64(uint16_t* pixel, const uint16_t* colour, uint16_t strength) {
    uint64_t p, c;
    std::memcpy(&p, pixel, 8);
    std::memcpy(&c, colour, 8);
    p = BlendOver64(p, c, strength);
    std::memcpy(pixel, &p, 8);
}

// Everything one dab works out before it paints.
struct TUnifiedDab {
    // The pointers here are borrowed for the length of one dab. PaintDabUnified fills the struct
    // step by step, and later steps read what earlier ones stored, so a field is valid only after
    // its step has run.
    CBrushEngine* engine = nullptr;
    CBrushInfo* brush = nullptr;
    CBrushParam* set = nullptr;
    const CBrushTip* tip = nullptr;
    TDabContext* dab = nullptr;
    int setIndex = 0;
    double R = 0.0, a = 0.0, b = 0.0;  // radius, half-width, half-height
    double dx = 0.0, dy = 0.0;         // offset
    double cx = 0.0, cy = 0.0;         // centre in work pixels
    bool aa = true;
    bool pa = false;  // anti-aliasing takes precedence
    // O is the dab's opacity in 0..65535 after both jitters. O8 is the same value in 8 bits, used
    // for the tips of a roller strip.
    int O = 0;
    int O8 = 0;
    bool roller = false;
    bool rollerReady = false;
    // The ribbon's corners in work pixels, to be used only when rollerReady is true.
    CPolygon quad;
    double advance = 0.0;
    TRect work;  // work pixels
    std::vector<std::vector<TPoint2>> lines;
    bool hasPath = false;
    bool erasing = false;
    bool invert = false;
    bool mono = false;
    bool layerMode = false;
    bool mixStep = false;  // layer mode with smudge or blur
    double pd = 0.0;
    // The paint colour as a 64-bit pixel with alpha in the top 16 bits. The colour and mixing
    // steps rewrite it in turn.
    uint64_t K = 0;
    // True when a bitmap tip serves as coverage for K, false when it paints with its own colours.
    bool stampMono = true;
    bool wet = false;
    // Either image may be null, so each path tests the one it writes to.
    CImageTile16* W16 = nullptr;
    CImageTile64* W64 = nullptr;
};

bool IsStrokeStart(const TDabContext& dab) {
    return dab.first != 0 && dab.copyIndex == 0;
}

const CBrushTip* DabTip(const CBrushParam& set, const TDabContext& dab) {
    if (dab.tipIndex < 0 || dab.tipIndex >= set.GetTipCount()) return nullptr;
    return &set.GetTip(dab.tipIndex);
}

// The control value picks the entry: 0.25 gives index 16383. A table shorter than 65536 entries
// repeats its last one for the rest of the range, and an empty table yields the fallback.
uint64_t GradientColour(const CBrushParam& set, const TDabContext& dab, uint64_t fallback) {
    const std::vector<uint64_t>& table = set.gradTable64.table;
    if (table.empty()) return fallback;
    const double f = set.uGradControl.Evaluate(dab.pen.pressure, dab.speed);
    const size_t i = static_cast<size_t>(Scale16(f));
    return table[std::min(i, table.size() - 1)];
}

// --- Setup ---------------------------------------------------------------------------------------

bool Prepare(TUnifiedDab& u) {
    TDabContext& dab = *u.dab;
    CBrushEngine& engine = *u.engine;
    CBrushParam& set = *u.set;
    const CBrushTip& tip = *u.tip;
    set.SetControlInput(dab.pen.pressure, dab.speed);
    u.roller = set.IsDrawRoller();

    // The randomised tip already holds the tip's size and shape factors: applied once.
    if (set.IsScatterActive()) {
        u.R = dab.tipSize / 2;
        u.a = dab.tipWidth / 2;
        u.b = dab.tipHeight / 2;
    } else {
        u.R = u.a = u.b = dab.radius;
        if (!u.roller) {
            // With a dab radius of 50, uMul 50, uTransformX 100 and uTransformY 40, R and a become
            // 25 and b becomes 10. A roller skips this and keeps the dab's radius, which is also
            // what BuildRibbonQuad gets for the ribbon.
            u.R = tip.uMul * u.R / 100.0;
            u.a = tip.uTransformX * u.R / 100.0;
            u.b = tip.uTransformY * u.R / 100.0;
        }
    }
    auto sane = [](double v) { return std::isfinite(v) && v >= 0.0 && v < kMaxUnifiedRadius; };
    if (!sane(u.R) || !sane(u.a) || !sane(u.b)) return false;

    const double f = set.uOfsControl.Evaluate(dab.pen.pressure, dab.speed);
    // The offset is a share of this size, not of the dab's own radius: with S = 200, f = 0.5 and
    // uOfsXPer = 10 the dab moves by 10 pixels.
    const double S = u.brush->GetFullPressureSize(u.setIndex);
    u.dx = S * f * set.uOfsXPer / 100.0;
    u.dy = S * f * set.uOfsYPer / 100.0;
    // A bad offset is dropped and the dab still paints, while a bad size or centre ends it.
    if (!std::isfinite(u.dx) || !std::isfinite(u.dy)) u.dx = u.dy = 0.0;
    u.cx = engine.originX + dab.x + u.dx;
    u.cy = engine.originY + dab.y + u.dy;
    auto inRange = [](double v) { return std::isfinite(v) && std::fabs(v) < kMaxDabCoordinate; };
    if (!inRange(u.cx) || !inRange(u.cy)) return false;

    u.aa = set.GetAAMode(!dab.settings || dab.settings->antiAlias != 0);
    u.pa = set.uPrioritizeAA != 0;

    double a0 = tip.uOpacity * set.uOpacity / 100.0;
    if (set.uOpacityByInterval && !u.pa && set.IsDrawNormal() && set.uInterval < 1.0)
        a0 = 1.0 - std::pow(1.0 - std::min(a0, 0.999), set.uInterval);
    if (!std::isfinite(a0)) a0 = 0.0;
    a0 = std::max(0.0, a0);
    const double o = std::trunc(Scale16(dab.opacity) * a0);
    u.O = static_cast<int>(std::clamp(o, 0.0, 65535.0));
    // The set's jitter comes first and the tip's window is then laid around its result. The set
    // uses a random number kept by the engine, the tip uses the dab's fourth one; the first three
    // are left for the tip's colour jitter.
    u.O = JitterOpacity(u.O, set.uColorJitter.alpha, engine.setRandom[u.setIndex]);
    u.O = JitterOpacity(u.O, tip.colorJitter.alpha, dab.random[3]);
    u.O8 = u.O >> 8;
    return true;
}

// The rectangles, and for a roller the ribbon quad; false when a roller has no state.
bool PlaceDab(TUnifiedDab& u) {
    TDabContext& dab = *u.dab;
    CBrushEngine& engine = *u.engine;
    if (u.roller) {
        TCopyStrokeState* state = engine.GetCopyState(u.setIndex, dab.copyIndex);
        if (!state) return false;
        u.rollerReady = BuildRibbonQuad(*state, u.cx, u.cy, dab.radius, u.quad, u.advance);
        if (u.rollerReady) {
            TRect box;
            RectFromPoints(box, u.quad.points, 0, 0);
            // The ribbon is in work pixels, which the layer copy and the mix steps use. The dab's
            // rectangle is in layer pixels, so the origin is taken off for it.
            u.work = box;
            dab.rect.Union(box.Translated(-engine.originX, -engine.originY));
        }
        // True even while the ribbon is not ready, so that PaintDabUnified still runs the colour
        // mixing, which starts its reservoir on the first dab. It stops before painting.
        return true;
    }
    // R = 10.4 gives g = 12, a margin of more than one pixel around the circle. The dab's
    // rectangle takes this reach, and the second Inflate doubles it for the work rectangle only.
    const int g = TruncInt(u.R + 2.0);
    TRect r(TruncInt(dab.x + u.dx), TruncInt(dab.y + u.dy), 1, 1);
    r.Inflate(g, g);
    dab.rect.Union(r);
    r.Inflate(g, g);
    u.work = r.Translated(engine.originX, engine.originY);
    return true;
}

void BuildPathTip(TUnifiedDab& u) {
    const CBrushTip& tip = *u.tip;
    if (u.roller || tip.uType != kTipPath || !tip.path.parsed) return;
    CVectorPath path = tip.path.outline;
    // The order matters: scaling after the rotation would skew the shape, and rotating after the
    // move would swing it around the image's origin. An outline one unit wide ends up 2 * a pixels
    // wide.
    path.Scale(2 * u.a, 2 * u.b);
    const double angle =
        u.brush->GetTipRotation(*u.dab, u.setIndex, static_cast<uint32_t>(u.engine->startTime));
    if (std::isfinite(angle)) path.Rotate(-angle);
    path.Move(u.cx, u.cy);
    path.Flatten(u.lines);
    u.hasPath = !u.lines.empty();
    // A stretched outline may reach past the work rectangle: the layer copy and the mix steps
    // cover all of it.
    TRect box;
    RectFromPolylines(box, u.lines, 0, 0);
    u.work.Union(box);
}

void ChoosePaths(TUnifiedDab& u) {
    const CBrushEngine& engine = *u.engine;
    const CBrushProperty& p = u.brush->property;
    u.erasing = p.uEraser != 0 || engine.erase != 0;
    u.invert = u.erasing && u.set->uInvertErasing != 0;
    const int depth = engine.targetDepth;
    // Erasing forces the mono path whatever the destination is, and layer mode requires that mono
    // is off. An eraser therefore never runs the water colour, smudge or blur steps.
    u.mono = depth == kTarget16 || u.erasing || depth == kTarget1 || p.uDest == 0;
    u.layerMode = p.uDest == 2 && !u.mono;
    u.mixStep = u.layerMode && (u.set->IsStrokeMixSmudge() || u.set->IsStrokeMixBlur());
    // The radius in which PointDensityHit looks for ink: R = 20 at 50 percent gives 10 pixels.
    u.pd = u.R * u.set->uPointDensityPer / 100.0;
}

// Only set 0 paints onto the layer; its colour image holds the layer's pixels where it paints.
bool PrepareLayerMode(TUnifiedDab& u) {
    if (!u.layerMode) return true;
    if (u.setIndex != 0) return false;
    CBrushEngine& engine = *u.engine;
    if (!u.W64) return false;
    // The grid must be reset before tiles are taken below, and only by the first copy of the first
    // dab. A later reset would have tiles taken again over paint already laid.
    if (IsStrokeStart(*u.dab))
        engine.setCopyGrids[0].Resize(u.W64->width, u.W64->height, 128, true);
    const int depth = engine.targetDepth;
    if (depth == kTarget8 || depth == kTarget32 || depth == kTarget64) {
        // Needs the final work rectangle, which BuildPathTip may have widened. The blur mix goes
        // through the blurring call because BlurStep later reads the blurred image.
        if (u.set->IsStrokeMixBlur())
            engine.TakeLayerTilesBlurred(0, u.work, kLayerBlurRadius);
        else
            engine.TakeLayerTilesForSet(0, u.work);
    }
    return true;
}

void ChooseColour(TUnifiedDab& u) {
    const CBrushParam& set = *u.set;
    const CBrushTip& tip = *u.tip;
    const TDabContext& dab = *u.dab;
    u.K = u.engine->dabColour[u.setIndex];
    // The gradient replaces the engine's colour for the dab, so the set's colour offset and jitter
    // are applied to the new value here.
    if (set.IsColorGrad()) {
        u.K = GradientColour(set, dab, u.K);
        set.uColorOfs.Apply(u.K);
        // Drawn as separate variables so the order of the draws is fixed; the evaluation order of
        // function arguments is not specified.
        const double r1 = Random01(), r2 = Random01(), r3 = Random01();
        set.uColorJitter.Apply(u.K, r1, r2, r3);
    }
    // A zero uStrokeColor hands the choice to the tip, whose colour then replaces whatever the
    // gradient step made. Tip colour kinds without a case keep K.
    const bool own = tip.uStrokeColor == 0;
    if (own && dab.settings) {
        switch (tip.uColor) {
            case kStrokeColorFore:
                u.K = ToPixel64(dab.settings->foreground);
                break;
            case kStrokeColorBack:
                u.K = ToPixel64(dab.settings->background);
                break;
            case kStrokeColorSpec:
                u.K = ToPixel64(tip.uColorSpec);
                break;
            case kStrokeColorGrad:
                u.K = GradientColour(set, dab, u.K);
                break;
            default:
                break;
        }
    }
    // The tip's own colour jitter is applied once, with the dab's random numbers (below).
    const int source = own ? tip.uColor : set.uStrokeColor;
    u.stampMono = source != kStrokeColorMat;
}

// --- Water colour --------------------------------------------------------------------------------

void PickUpAround(TUnifiedDab& u) {
    CBrushEngine& engine = *u.engine;
    const TDabContext& dab = *u.dab;
    const int depth = engine.targetDepth;
    if (depth != kTarget32 && depth != kTarget64) return;
    TWaterColorState* state = engine.GetWaterColorState(dab.copyIndex);
    if (!state) return;
    const double ease = u.set->uWcAround / 100.0 * 0.2;
    const double refill = u.set->uWcBrush / 100.0 * 0.15;
    const double k = engine.softRadiusFactor > 0.0 ? engine.softRadiusFactor : 1.5;
    // The samples lie around the dab's own centre and radius, without the offset or the tip's
    // factors. Radius 30 with factor 1.5 reaches 20 pixels to each side.
    const double d = dab.radius / k;
    const int l = TruncInt(dab.x - d), r = TruncInt(dab.x + d);
    const int t = TruncInt(dab.y - d), b = TruncInt(dab.y + d);
    const int xs[4] = {l, r, r, l}, ys[4] = {t, t, b, b};
    if (depth == kTarget64) {
        uint64_t samples[4];
        for (int i = 0; i < 4; ++i) samples[i] = engine.PickWaterColor64(xs[i], ys[i]);
        UpdateWaterColor64(*state, samples, ease, refill, 0.0);
        // The carried colour replaces K completely, alpha included.
        u.K = GetWaterColorPixel64(*state);
    } else {
        uint32_t samples[4];
        for (int i = 0; i < 4; ++i) samples[i] = engine.PickWaterColor32(xs[i], ys[i]);
        UpdateWaterColor32(*state, samples, ease, refill, 0.0);
        u.K = Pixel32To64(GetWaterColorPixel32(*state));
    }
}

// Mixes the colour under the dab into K; false when nothing is left to paint.
bool MixCentre(TUnifiedDab& u) {
    CBrushEngine& engine = *u.engine;
    const CBrushParam& set = *u.set;
    const TDabContext& dab = *u.dab;
    const double p = dab.pen.pressure, s = dab.speed;
    // A water setting of 0 counts as 1, so the alpha step below is skipped only when anti-aliasing
    // takes precedence.
    const int w = u.pa ? 0 : (set.uWcWater == 0 ? 1 : set.uWcWater);
    const int radius = std::max(1, TruncInt(std::min(u.R * 1.1, kMaxUnifiedRadius)));
    GetProfiler().Start(kProfileWcSample);
    const uint64_t M = SampleDisc(*u.W64, TruncInt(u.cx), TruncInt(u.cy), radius);
    GetProfiler().Stop(kProfileWcSample);
    const int n = u.setIndex;
    // The reservoir is filled from the layer under the first dab and is kept per set, not per
    // symmetry copy. With uWcExt at 0 its amount starts at 0, so it adds nothing.
    if (dab.first) {
        engine.wcReservoir[n] = M;
        engine.wcReservoirAmount[n] = set.uWcExt == 0 ? 0.0 : 1.0;
    }
    double& amount = engine.wcReservoirAmount[n];
    if (set.uWcExt != 0) {
        // With uWcExt = 10 and a control value of 1 the amount falls by 0.02 per dab, so a full
        // reservoir is empty after 50 dabs.
        const double next = amount - set.uWcExtControl.Evaluate(p, s) / set.uWcExt / 5.0;
        amount = std::isfinite(next) ? std::clamp(next, 0.0, 1.0) : 0.0;
    }
    // A full mix is held to 99 percent unless the water is 100 too, so a trace of the brush colour
    // remains.
    const int mix = set.uWcMix == 100 && w != 100 ? 99 : set.uWcMix;
    double m = mix / 100.0 * set.uWcMixControl.Evaluate(p, s);
    m = std::isfinite(m) ? std::clamp(m, 0.0, 1.0) : 0.0;
    const uint64_t alphaM = Alpha16(M);
    // The shares of the mix go into the two alphas before averaging. For two opaque colours and m
    // = 0.25 the layer's colour gets alpha 16383 and the brush's 49151.
    const uint64_t mw = WithAlpha(M, static_cast<uint64_t>(alphaM * m));
    const uint64_t kw = WithAlpha(u.K, static_cast<uint64_t>(Alpha16(u.K) * (1.0 - m)));
    u.K = TPixel64::FromWord(mw).AverageWith(TPixel64::FromWord(kw)).ToWord();
    if (w >= 1) {
        const double wf = 1.0 - w / 100.0 * set.uWcWaterControl.Evaluate(p, s);
        const uint64_t wn = static_cast<uint64_t>(Scale16(wf));
        // The new alpha is wn plus the layer's alpha over the remaining part. Without water the
        // result is opaque; with full water it equals the layer's alpha, so paint over clear
        // pixels vanishes. The added 1 and the shifts divide by 65535: two full inputs give
        // exactly 65535.
        const uint64_t q = 65535 * wn + (65535 - wn) * alphaM + 1;
        u.K = WithAlpha(u.K, (q + (q >> 16)) >> 16);
    }
    if (amount > 0.0) u.K = BlendOver64(u.K, engine.wcReservoir[n], Scale16(amount));
    if (Alpha16(u.K) == 0) return false;
    u.wet = true;
    return true;
}

// --- Shared pieces of the dab paths -------------------------------------------------------------

template <class Dab>
void SetRoundDabStyle(Dab& d, const TUnifiedDab& u) {
    const TDabContext& dab = *u.dab;
    d.linearLight = false;
    d.antiAlias = u.aa;
    d.softEdge = u.set->uAASoftness;
    d.supersample = std::max(1, dab.quality);
    d.stepX = std::max(1, dab.xSteps);
    d.stepY = std::max(1, dab.ySteps);
    d.copyWrite = true;
    d.maxMode = u.pa;
    d.falloffPower = 1.0;
    // Comes last because a soft edge replaces the supersampling and falloff power set above.
    if (u.tip->uSoftEdge) {
        d.supersample = 5;
        d.falloff = true;
        d.falloffKind = u.tip->softEdgeMode;
        d.falloffPower = u.tip->uSoftEdgeHardness;
    }
}

TCircle DabCircle(const TUnifiedDab& u) {
    TCircle c;
    c.x = u.cx;
    c.y = u.cy;
    c.r = u.R;
    return c;
}

void SetPathFiller(CPolygonFiller& filler, const TUnifiedDab& u, CFalloffTable& falloff) {
    filler.aaEnds = u.aa;
    filler.supersample = u.aa;
    filler.maxWrite = u.pa;
    filler.fillRule = u.tip->path.uPathRule;
    filler.mask = u.engine->targets.selection;
    if (u.tip->uSoftEdge) {
        BuildFalloffTable(falloff, u.R, 255, u.tip->softEdgeMode, u.tip->uSoftEdgeHardness);
        // The filler keeps a pointer to the caller's table, so that table must live until the fill
        // is done. Without a table or a valid centre the path is filled with no falloff.
        if (falloff.table && falloff.SetCenter(u.cx, u.cy)) filler.radial = &falloff;
    }
    TDabTexture texture;
    FillDabTexture(texture, *u.brush, u.setIndex, *u.engine, u.invert);
    ApplyDabTexture(filler, texture);
}

void GrowByPath(TUnifiedDab& u) {
    TRect box;
    // The lines are in work pixels; subtracting the origin gives the box in the layer pixels of
    // the dab's rectangle.
    RectFromPolylines(box, u.lines, -u.engine->originX, -u.engine->originY);
    u.dab->rect.Union(box);
}

template <class Ctx>
void SetStampFalloff(Ctx& ctx, const TUnifiedDab& u, CFalloffTable& falloff) {
    if (!u.tip->uSoftEdge) return;
    BuildFalloffTable(falloff, u.R, 65535, u.tip->softEdgeMode, u.tip->uSoftEdgeHardness);
    if (falloff.table && falloff.SetCenter(u.cx, u.cy)) ctx.falloff = &falloff;
}

// Moves the dab by the offset for the tip stamp and back again on every path.
class TDabShift {
public:
    TDabShift(TDabContext& dab, double dx, double dy) : dab_(dab), x_(dab.x), y_(dab.y) {
        dab.x += dx;
        dab.y += dy;
    }
    ~TDabShift() {
        // Restores the saved values instead of subtracting the offset, which could leave a
        // rounding error in the dab's position.
        dab_.x = x_;
        dab_.y = y_;
    }
    TDabShift(const TDabShift&) = delete;
    TDabShift& operator=(const TDabShift&) = delete;

private:
    TDabContext& dab_;
    double x_, y_;
};

// The small-tip case: the tip image, its level and the scale against that level.
struct TTrilinear {
    const CBrushTipImage* image = nullptr;
    double angle = 0.0;
    int level = 0;
    double scale = 1.0;
    bool mix = false;  // level + 1 exists and is mixed in
};

bool PickTrilinear(const TUnifiedDab& u, TTrilinear& t) {
    double size = 0.0, scale = 0.0;
    t.image = u.brush->GetDabTip(*u.dab, size, t.angle, scale);
    if (!t.image || !u.brush->UsesTrilinearTip(*u.dab, size)) return false;
    PickStampMipLevel(scale, u.aa, t.level, t.scale);
    // Held to the pyramid's range because the level is used as an array index.
    t.level = std::clamp(t.level, 0, CBrushTipImage::kLevelCount - 1);
    // The next level is mixed in only up to scale 1; above that the weight in StampTrilinear would
    // be negative.
    t.mix = t.level + 1 < CBrushTipImage::kLevelCount && t.scale <= 1.0;
    return true;
}

// The soft edge and texture of a tip stamp, kept as long as the context that points at them.
struct TStampLook {
    CFalloffTable falloff;
    TDabTexture texture;

    template <class Ctx>
    void Apply(Ctx& ctx, const TUnifiedDab& u) {
        SetStampFalloff(ctx, u, falloff);
        FillDabTexture(texture, *u.brush, u.setIndex, *u.engine, u.invert);
        ApplyDabTexture(ctx, texture);
        ctx.textureFirst = u.brush->property.GetOldTextureApply();
    }
};

// The picked level of the tip's pyramid through the selection, mixed with the next level down
// when there is one to mix.
template <class Ctx, class Target, class Level>
void StampTrilinear(Ctx& ctx, Target& target, const TUnifiedDab& u, const TTrilinear& tri,
                    Level* const* levels, TStampPixelFunc fn) {
    TStampMask mask;
    // This path stamps from the pyramid and not from the prepared stamp, so the selection has to
    // be applied here. The callers skip MaskStamp in this case.
    mask.mask = u.engine->targets.selection;
    const Level* level = levels[tri.level];
    const Level* half = tri.mix ? levels[tri.level + 1] : nullptr;
    if (!level) return;
    // Runs from 0 at scale 1 through 0.5 at scale 0.75 to 1 at scale 0.5, so the change from one
    // level to the next has no visible jump.
    const double weight = (1.0 - tri.scale) * 2.0;
    const int flip = u.dab->flip;
    if constexpr (std::is_same_v<Level, CImage32>) {
        if (half)
            StampTip32Mip(ctx, target, u.cx, u.cy, tri.scale, tri.angle, *level, *half, weight,
                          flip, mask, fn);
        else
            StampTip32(ctx, target, u.cx, u.cy, tri.scale, tri.angle, *level, flip, mask, fn);
    } else {
        if (half)
            StampTip8Mip(ctx, target, u.cx, u.cy, tri.scale, tri.angle, *level, *half, weight, flip,
                         mask, fn);
        else
            StampTip8(ctx, target, u.cx, u.cy, tri.scale, tri.angle, *level, flip, mask, fn);
    }
}

// --- Mono paths ----------------------------------------------------------------------------------

// Stops the dab when the set's density image is already inked near the centre.
template <class Tile>
bool PointDensityHit(const TUnifiedDab& u, const Tile* image) {
    if (!image || !u.set->IsScatterActive() || !u.set->uPoint) return false;
    // Capped before the cast to int. The disc is centred on the offset centre in work pixels,
    // where the density image is addressed.
    const int r = TruncInt(std::min(u.pd, kMaxUnifiedRadius));
    return AnyInDisc(*image, TruncInt(u.cx), TruncInt(u.cy), r);
}

void StampMonoBitmap(TUnifiedDab& u, int opacity) {
    CBrushEngine& engine = *u.engine;
    TDabContext& dab = *u.dab;
    // Must stay in scope while the stamp is prepared, since that call reads the dab's position.
    // The trilinear path uses cx and cy, which already hold the offset.
    TDabShift shift(dab, u.dx, u.dy);
    TTipStamp stamp;
    TTrilinear tri;
    const bool trilinear = PickTrilinear(u, tri);
    // Prepared in the trilinear case too, where only its box is used, to grow the dab's rectangle.
    if (!u.brush->PrepareTipStamp(dab, engine, true, stamp, false, u.aa)) return;
    dab.rect.Union(stamp.Box());
    if (!trilinear) engine.targets.MaskStamp(stamp);
    TPaintContext16 ctx;
    TStampPixelFunc fn = StampPixel16<BlendValue16>;
    ctx.op = kOpNormalKeepAlpha;
    ctx.colour = 65535;
    ctx.opacity = static_cast<uint16_t>(opacity);
    // The opacity moves from the strength into the value, and the larger value wins. Overlapping
    // dabs at 32768 then stay at 32768 instead of building up.
    if (u.pa) {
        ctx.op = kOpMax;
        ctx.colour = static_cast<uint16_t>(opacity);
        ctx.opacity = 65535;
        fn = StampPixel16<BlendMaxValue16>;
    }
    TStampLook look;
    look.Apply(ctx, u);
    GetProfiler().Start(kProfileStamp);
    if (trilinear) {
        StampTrilinear(ctx, *u.W16, u, tri, tri.image->levels8, fn);
    } else if (stamp.mono8) {
        BltImage8ToTiles16Parallel(ctx, *u.W16, engine.originX + stamp.ix,
                                   engine.originY + stamp.iy, *stamp.mono8, 0, 0, stamp.width,
                                   stamp.height);
        GetProfiler().Count(kProfileBlits);
    }
    GetProfiler().Stop(kProfileStamp);
    stamp.Free();
}

// Coverage into the set's 16-bit density image; false when the dab stops early.
// A round dab through the brush's mask texture and the selection, timed as a circle.
template <class Dab, class Image>
void DrawCircleDab(TUnifiedDab& u, const Dab& d, Image& image,
                   bool (*draw)(const Dab&, Image&, const TCircle&, const TDabMaskTexture&,
                                TRoundDabStats&)) {
    // A circle does not grow the dab's rectangle here, because PlaceDab has already covered R and
    // its margin. Paths and bitmaps add their own boxes.
    TDabMaskTexture extra;
    SetDabMaskTexture(extra, *u.brush, u.setIndex, u.invert, u.engine->targets.selection,
                      *u.engine);
    TRoundDabStats stats;
    GetProfiler().Start(kProfileCircle);
    draw(d, image, DabCircle(u), extra, stats);
    GetProfiler().Stop(kProfileCircle);
}

// The tip's path, grown by the dab and given its falloff, handed to fill; timed as a path.
template <class Fill>
void FillTipPath(TUnifiedDab& u, Fill fill) {
    if (!u.hasPath) return;
    GrowByPath(u);
    // The filler points at the falloff table, so both are locals of this function and outlive the
    // call to fill.
    CPolygonFiller filler(u.aa);
    CFalloffTable falloff;
    SetPathFiller(filler, u, falloff);
    GetProfiler().Start(kProfilePath);
    fill(filler);
    GetProfiler().Stop(kProfilePath);
}

bool PaintMono(TUnifiedDab& u) {
    const CBrushTip& tip = *u.tip;
    const TDabContext& dab = *u.dab;
    int opacity = u.O;
    // A mono image cannot hold a colour, so its darkness scales the opacity: black keeps all of
    // it, white none. A luminance of 51 leaves 204 / 255, so 65535 becomes 52428. Kinds that are
    // neither back nor spec count as black.
    if (!tip.IsColorFore()) {
        uint32_t colour = 0;
        if (tip.IsColorBack() && dab.settings)
            colour = dab.settings->background;
        else if (tip.IsColorSpec())
            colour = tip.uColorSpec;
        const int L = GetLuminance32(colour);
        opacity = (255 - L) * opacity / 255;
    }
    if (!u.W16) return false;
    if (PointDensityHit(u, u.W16)) return false;
    switch (tip.uType) {
        case kTipCircle: {
            TRoundDab16 d;
            SetRoundDabStyle(d, u);
            d.colour = 65535;
            d.opacity = static_cast<uint16_t>(opacity);
            DrawCircleDab(u, d, *u.W16, DrawRoundDab16);
            break;
        }
        case kTipPath:
            FillTipPath(u, [&](CPolygonFiller& filler) {
                filler.FillPolygons16(u.W16, u.lines, 65535, opacity);
            });
            break;
        case kTipBmp:
            StampMonoBitmap(u, opacity);
            break;
        default:
            break;
    }
    return true;
}

// --- Colour path ---------------------------------------------------------------------------------

void StampColourBitmap(TUnifiedDab& u) {
    CBrushEngine& engine = *u.engine;
    TDabContext& dab = *u.dab;
    TDabShift shift(dab, u.dx, u.dy);
    TTipStamp stamp;
    TTrilinear tri;
    const bool trilinear = PickTrilinear(u, tri);
    // After MixCentre the paint is the mixed colour in K, so a wet dab uses the tip as coverage
    // even if the tip has colours of its own.
    const bool mono = u.stampMono || u.wet;
    if (!u.brush->PrepareTipStamp(dab, engine, mono, stamp, false, u.aa)) return;
    dab.rect.Union(stamp.Box());
    if (!trilinear) engine.targets.MaskStamp(stamp);
    // Alpha is protected only when the image holds the layer's pixels. A density image starts
    // clear and needs its alpha to grow.
    const bool protect = u.layerMode && engine.protectAlpha != 0;
    TPaintContext64 ctx;
    ctx.colour = TPixel64::FromWord(u.K);
    ctx.opacity = static_cast<uint16_t>(u.O);
    ctx.op = PaintModeToOp(u.set->uBlend, protect);
    // The function serves the trilinear stamp and ctx.op the tile blits. Each case below must
    // leave the two in agreement, or small and large tips would blend differently.
    TStampPixelFunc fn = protect ? StampPixel64<BlendNormal64> : StampPixel64<BlendLayerNormal64>;
    if (u.wet) {
        ctx.op = protect ? kOpBrushOverKeepAlpha : kOpBrushOver;
        if (!protect) fn = StampBrushOver64;
    } else if (u.pa) {
        ctx.op = kOpMax;
        fn = StampAlphaMax64;
    }
    TStampLook look;
    look.Apply(ctx, u);
    GetProfiler().Start(kProfileStamp);
    if (trilinear) {
        if (mono)
            StampTrilinear(ctx, *u.W64, u, tri, tri.image->levels8, fn);
        else
            StampTrilinear(ctx, *u.W64, u, tri, tri.image->levels32, fn);
    } else {
        const int x = engine.originX + stamp.ix, y = engine.originY + stamp.iy;
        if (stamp.mono && stamp.mono8)
            BltImage8ToTiles64Parallel(ctx, *u.W64, x, y, *stamp.mono8, 0, 0, stamp.width,
                                       stamp.height);
        else if (!stamp.mono && stamp.colour32)
            BltImage32ToTiles64Parallel(ctx, *u.W64, x, y, *stamp.colour32, 0, 0, stamp.width,
                                        stamp.height);
        GetProfiler().Count(kProfileBlits);
    }
    GetProfiler().Stop(kProfileStamp);
    stamp.Free();
}

// Colour into the set's 64-bit density image; false when the dab stops early.
bool PaintColour(TUnifiedDab& u) {
    if (PointDensityHit(u, u.W64)) return false;
    const int depth = u.engine->targetDepth;
    // ChoosePaths has already sent 1- and 16-bit layers down the mono path, so they do not arrive
    // here.
    if (depth != kTarget8 && depth != kTarget32 && depth != kTarget64) return true;
    if (!u.W64) return true;
    switch (u.tip->uType) {
        case kTipCircle: {
            TRoundDab64 d;
            SetRoundDabStyle(d, u);
            d.colour = u.K;
            d.opacity = static_cast<uint16_t>(u.O);
            d.noShortcut = u.layerMode && u.engine->protectAlpha != 0;
            d.perPixel = u.wet;
            DrawCircleDab(u, d, *u.W64, DrawRoundDab64);
            break;
        }
        case kTipPath:
            FillTipPath(u, [&](CPolygonFiller& filler) {
                filler.coverWrite = u.wet;
                filler.FillPolygons64(u.W64, u.lines, u.K, u.O);
            });
            break;
        case kTipBmp:
            StampColourBitmap(u);
            break;
        default:
            break;
    }
    return true;
}

// --- Smudge and blur -----------------------------------------------------------------------------

// The layer's colours under the dab pulled along the motion by the coverage, which is then
// cleared for the next dab.
void SmudgeStep(TUnifiedDab& u) {
    CImageTile64& w64 = *u.W64;
    CImageTile16& w16 = *u.W16;
    const TRect r = TRect::Intersect(u.work, TRect(0, 0, w64.width, w64.height));
    if (r.w <= 0 || r.h <= 0) return;
    const TDabContext& dab = *u.dab;
    double mx = dab.x - dab.previousX, my = dab.y - dab.previousY;
    // A motion that is not finite or is too large counts as none, so each pixel is then sampled
    // from its own place.
    if (!std::isfinite(mx) || !std::isfinite(my) || std::fabs(mx) > kMaxUnifiedRadius ||
        std::fabs(my) > kMaxUnifiedRadius)
        mx = my = 0.0;
    const int tx = TruncInt(mx), ty = TruncInt(my);
    CImageTile64 copy;
    if (!copy.Resize(r.w, r.h)) return;
    // The shift is split in two: whole pixels here, the fraction in the sampling below. For mx =
    // 3.25 the copy starts 3 pixels back and fx is -0.25, so each pixel takes the colour 3.25
    // pixels behind it. Sampling a copy keeps pixels already smudged in this loop from being read
    // again.
    copy.BltCopy(0, 0, w64, r.x - tx, r.y - ty, r.w, r.h);
    const double fx = -mx - std::trunc(-mx), fy = -my - std::trunc(-my);
    const bool keep = u.engine->protectAlpha != 0;
    for (int j = r.y; j < r.Bottom(); ++j) {
        // Positions are in 16.16 fixed point, so a fraction of -0.25 becomes -16384.
        const int64_t v = static_cast<int64_t>(((j - r.y) + fy) * 65536.0);
        for (int k = r.x; k < r.Right(); ++k) {
            const uint16_t w = w16.GetPixel(k, j);
            if (w == 0) continue;
            const int64_t uu = static_cast<int64_t>(((k - r.x) + fx) * 65536.0);
            uint64_t sample = 0;
            copy.SampleBilinear(uu, v, sample);
            w64.SetPixel(k, j, BlendCoverage64(w64.GetPixel(k, j), sample, w, keep));
        }
    }
    w16.FillRect(r.x, r.y, r.w, r.h, 0);
}

// The layer's colours pulled toward its blurred copy by the coverage, which is then cleared so
// that every dab blurs by its own coverage rather than by all the dabs before it.
void BlurStep(TUnifiedDab& u) {
    CImageTile64& w64 = *u.W64;
    CImageTile16& w16 = *u.W16;
    const CImageTile64* blur = u.engine->targets.blur64;
    const TRect r = TRect::Intersect(u.work, TRect(0, 0, w64.width, w64.height));
    if (r.w <= 0 || r.h <= 0) return;
    const bool keep = u.engine->protectAlpha != 0;
    // Without a blurred image no pixel changes, but the coverage is still cleared below so it
    // cannot leak into the next dab.
    if (blur) {
        for (int j = r.y; j < r.Bottom(); ++j) {
            for (int k = r.x; k < r.Right(); ++k) {
                const uint16_t w = w16.GetPixel(k, j);
                if (w == 0) continue;
                w64.SetPixel(k, j,
                             BlendCoverage64(w64.GetPixel(k, j), blur->GetPixel(k, j), w, keep));
            }
        }
    }
    w16.FillRect(r.x, r.y, r.w, r.h, 0);
}

// --- Roller --------------------------------------------------------------------------------------

void ClearImage(CImage8& image) {
    for (int y = 0; y < image.Height(); ++y)
        if (uint8_t* row = image.RowPtr(y)) std::memset(row, 0, size_t(image.Width()));
}

void ClearImage(CImage32& image) {
    for (int y = 0; y < image.Height(); ++y)
        if (uint32_t* row = image.RowPtr(y)) std::memset(row, 0, size_t(image.Width()) * 4);
}

// Pastes src into the strip at (x, 1); bitmap tips are scaled by the strength on the way.
void PasteMono(CImage8& strip, const CImage8& src, int x, int strength) {
    for (int y = 0; y < src.Height(); ++y) {
        // The strip is two rows taller than its tips. Starting at row 1 leaves a clear row above
        // and below, so sampling at the ribbon's long edges meets clear pixels.
        uint8_t* dst = strip.RowPtr(y + 1);
        const uint8_t* s = src.RowPtr(y);
        if (!dst || !s) continue;
        for (int i = 0; i < src.Width(); ++i) {
            const int px = x + i;
            // The last tip may run past the right end of the strip, so its columns are cut here.
            if (px < 0 || px >= strip.Width()) continue;
            dst[px] = static_cast<uint8_t>(Div255(s[i] * strength));
        }
    }
}

void PasteColour(CImage32& strip, const CImage32& src, int x, int strength) {
    for (int y = 0; y < src.Height(); ++y) {
        uint32_t* dst = strip.RowPtr(y + 1);
        const uint32_t* s = src.RowPtr(y);
        if (!dst || !s) continue;
        for (int i = 0; i < src.Width(); ++i) {
            const int px = x + i;
            if (px < 0 || px >= strip.Width()) continue;
            // Only the alpha takes the strength and the colour bits stay as they are: alpha 200 at
            // strength 128 becomes 100.
            const uint32_t a = Div255(int(s[i] >> 24) * strength);
            dst[px] = (s[i] & 0x00FFFFFFu) | (a << 24);
        }
    }
}

// A mono tip painted in the colour: the tip is the coverage of the colour.
void PasteTinted(CImage32& strip, const CImage8& src, int x, uint32_t colour, int strength) {
    const uint32_t alpha = colour >> 24;
    for (int y = 0; y < src.Height(); ++y) {
        uint32_t* dst = strip.RowPtr(y + 1);
        const uint8_t* s = src.RowPtr(y);
        if (!dst || !s) continue;
        for (int i = 0; i < src.Width(); ++i) {
            const int px = x + i;
            if (px < 0 || px >= strip.Width()) continue;
            // Tip, strength and colour alpha multiply: a full tip pixel at strength 128 with
            // colour alpha 128 gives 64.
            const uint32_t a = Div255(Div255(int(s[i]) * strength) * int(alpha));
            dst[px] = (colour & 0x00FFFFFFu) | (a << 24);
        }
    }
}

// One tip of the strip: its picture at the strip's height.
struct TStripTip {
    CImage8 mono;
    CImage32 colour;
    // Set only for bitmap tips that keep their own colours. Circles and paths on a colour strip
    // also fill the colour image but leave this false, so PaintRoller has to test bitmap as well.
    bool isColour = false;
    // Circles and paths are drawn with the opacity already in them. A bitmap is not, so the paste
    // step applies it when this is set.
    bool bitmap = false;
};

bool RenderStripTip(const TUnifiedDab& u, const CBrushTip& tip, int tipIndex, int h, bool single,
                    bool colourStrip, TStripTip& out) {
    const TDabContext& dab = *u.dab;
    const uint32_t k32 = Pixel64To32(u.K);
    switch (tip.uType) {
        case kTipCircle:
            if (colourStrip) return DrawSoftCircle(out.colour, dab.radius, u.O8, k32, u.aa);
            return DrawSoftCircle(out.mono, dab.radius, u.O8, u.aa);
        case kTipPath:
            if (colourStrip) return DrawPathTip(out.colour, tip, dab.radius, k32, u.O8, u.aa);
            return DrawPathTip(out.mono, tip, dab.radius, 255, u.O8, u.aa);
        case kTipBmp: {
            double scale = 1.0;
            const CBrushTipImage* image = u.set->GetTipImage(tipIndex, scale);
            if (!image) return false;
            out.bitmap = true;
            const bool useColour = colourStrip && !u.stampMono;
            const double wanted = 2 * dab.radius;
            if (useColour) {
                const CImage32* level = PickTipLevel32(*image, wanted, u.aa);
                if (!level || !level->HasPixels()) return false;
                out.isColour = true;
                // With a single tip the strip already has the level's own size from SingleTipSize,
                // so the picture is taken over pixel for pixel.
                if (single)
                    return out.colour.Resize(level->Width(), level->Height()) &&
                           ResampleImage32(out.colour, *level, 0, 0, level->Width(),
                                           level->Height(), kResampleNearest);
                // Scaled to the strip's height with its proportions kept: a 40 by 20 level at h =
                // 32 becomes 64 wide. The product is taken in 64 bits, and a width of at least 1
                // keeps the tip from vanishing.
                const int w = std::max(1, int(int64_t(level->Width()) * h / level->Height()));
                if (!out.colour.Resize(w, h)) return false;
                GetProfiler().Start(kProfileResample);
                const bool ok = ResampleImage32(out.colour, *level, 0, 0, w, h, kResampleBilinear);
                GetProfiler().Stop(kProfileResample);
                return ok;
            }
            const CImage8* level = PickTipLevel8(*image, wanted, u.aa);
            if (!level || !level->HasPixels()) return false;
            if (single)
                return out.mono.Resize(level->Width(), level->Height()) &&
                       ResampleImage8(out.mono, *level, 0, 0, level->Width(), level->Height(),
                                      kResampleNearest);
            const int w = std::max(1, int(int64_t(level->Width()) * h / level->Height()));
            if (!out.mono.Resize(w, h)) return false;
            GetProfiler().Start(kProfileResample);
            const bool ok = ResampleImage8(out.mono, *level, 0, 0, w, h, kResampleBilinear);
            GetProfiler().Stop(kProfileResample);
            return ok;
        }
        default:
            return false;
    }
}

// The strip size of a set with a single bitmap tip: its level image.
bool SingleTipSize(const TUnifiedDab& u, int& w, int& h) {
    double scale = 1.0;
    const CBrushTipImage* image = u.set->GetTipImage(0, scale);
    if (!image) return false;
    const CImage8* level = PickTipLevel8(*image, 2 * u.dab->radius, u.aa);
    if (!level || !level->HasPixels()) return false;
    w = level->Width();
    h = level->Height();
    return true;
}

// Lays the tip strip along the ribbon quad; false when the roller has drawn all it may.
bool PaintRoller(TUnifiedDab& u, bool colourStrip) {
    CBrushEngine& engine = *u.engine;
    TDabContext& dab = *u.dab;
    CBrushParam& set = *u.set;
    TCopyStrokeState* state = engine.GetCopyState(u.setIndex, dab.copyIndex);
    if (!state || !set.tipCache) return false;
    const int tips = set.GetTipCount();
    const double t = std::isfinite(state->position) ? state->position : 0.0;
    // The position is cast to int to find the first tip, so it must stay well inside that range.
    if (tips <= 0 || !(t < 1e9)) return false;
    // The position counts tips, so two rounds of five tips end at position 10. The product is
    // taken in 64 bits so a large count cannot overflow.
    if (set.uDrawCount > 0 && TruncInt(t) >= int64_t(set.uDrawCount) * tips) return false;

    const bool single = set.IsSingleBmpTip();
    // The strip's cells are square unless the set has a single bitmap tip: R = 10.4 gives 21 + 2 =
    // 23 pixels.
    int h = static_cast<int>(std::ceil(2 * u.R)) + 2;
    int w = h;
    if (single && !SingleTipSize(u, w, h)) return false;
    if (w <= 0 || h <= 0 || w > 1 << 14 || h > 1 << 14) return false;

    CImage8 strip8;
    CImage32 strip32;
    // Two cells wide, so a dab that starts partway through one tip can run on into the next.
    const bool sized = colourStrip ? strip32.Resize(2 * w, h + 2) : strip8.Resize(2 * w, h + 2);
    if (!sized) return false;
    if (colourStrip)
        ClearImage(strip32);
    else
        ClearImage(strip8);

    const uint32_t k32 = Pixel64To32(u.K);
    int x = 0;
    int step = w;
    // The whole part of the position chooses the first tip. The loop ends because the step is
    // never below 1.
    for (int i = TruncInt(t); x < 2 * w; ++i) {
        const int index = set.PickTipIndex(i, dab.speed, dab.pen, 0);
        if (index < 0 || index >= tips) break;
        TStripTip part;
        const bool ok = RenderStripTip(u, set.GetTip(index), index, h, single, colourStrip, part);
        if (ok) {
            const int strength = part.bitmap ? u.O8 : 255;
            if (colourStrip && part.isColour)
                PasteColour(strip32, part.colour, x, strength);
            else if (colourStrip && part.bitmap)
                PasteTinted(strip32, part.mono, x, k32, strength);
            else if (colourStrip)
                PasteColour(strip32, part.colour, x, 255);
            else
                PasteMono(strip8, part.mono, x, strength);
            // Only the first tip sets the step; later ones are laid at the same distance whatever
            // their width, because the mapping below measures positions in one common tip width.
            if (part.bitmap && !single && x == 0)
                step = std::max(1, part.isColour ? part.colour.Width() : part.mono.Width());
        }
        // A tip that could not be rendered still takes its place and leaves a clear gap, so the
        // order along the stroke does not shift.
        x += step;
    }
    if (step != w) w = step;

    const double tOld = t;
    const double q = std::isfinite(u.advance) ? u.advance : 0.0;
    // Turns the advance into tip widths: with q = 0.5, h = 40 and w = 20 the position moves by
    // exactly one tip. It is stored before drawing so that the next dab carries on where this one
    // ends.
    const double tNew = tOld + q * h / w;
    state->position = tNew;

    if (u.quad.GetCount() == 4) {
        // The fraction of the position is the start inside the first tip. At position 3.25 with w
        // = 20 the dab starts at 5 plus the half pixel, 5.5, and an advance of one tip ends it at
        // 25.5.
        const double u0 = (tOld - std::trunc(tOld)) * w + 0.5;
        const double u1 = u0 + (tNew - tOld) * w;
        double v0 = 0.0, v1 = h + 2.0;
        if (dab.flip) std::swap(v0, v1);
        const std::vector<TPoint2>& p = u.quad.points;
        TQuadPoints corners;
        // Corners 0 and 3 get the start of the strip and corners 1 and 2 its end, while v runs
        // across the ribbon. A flip swaps only v, so the tips still unroll in the same direction.
        corners.AddPoint(p[0].x, p[0].y, u0, v0);
        corners.AddPoint(p[1].x, p[1].y, u1, v0);
        corners.AddPoint(p[2].x, p[2].y, u1, v1);
        corners.AddPoint(p[3].x, p[3].y, u0, v1);
        CQuadPlotter plotter;
        // Opacity and colour are already in the strip's pixels, so neither is set on the plotter.
        plotter.quality = u.aa ? 1 : 0;
        TDabTexture texture;
        FillDabTexture(texture, *u.brush, u.setIndex, engine, u.invert);
        ApplyDabTexture(plotter, texture);
        GetProfiler().Start(kProfileRoller);
        if (colourStrip && u.W64)
            FillQuadTip64(plotter, *u.W64, strip32, engine.targets.selection, corners);
        else if (!colourStrip && u.W16)
            FillQuadTip16(plotter, *u.W16, strip8, engine.targets.selection, corners);
        GetProfiler().Stop(kProfileRoller);
    }
    return true;
}

}  // namespace

void PaintDabUnified(CBrushEngine& engine, TDabContext& dab, bool& drew) {
    CBrushInfo* brush = dab.input ? dab.input->GetBrush() : nullptr;
    if (!brush) return;
    if (!std::isfinite(dab.x) || !std::isfinite(dab.y) || !std::isfinite(dab.radius) ||
        !(dab.radius >= 0.0) || dab.radius >= kMaxDabRadius)
        return;
    TUnifiedDab u;
    u.engine = &engine;
    u.brush = brush;
    u.dab = &dab;
    // Held to the valid sets because it indexes the engine's arrays for each set from here on.
    u.setIndex = std::clamp(dab.set, 0, CBrushProperty::kParamCount - 1);
    u.set = &brush->GetParam(u.setIndex);
    u.tip = DabTip(*u.set, dab);
    if (!u.tip) return;
    u.W16 = engine.targets.setDensity[u.setIndex];
    u.W64 = engine.targets.setColour[u.setIndex];

    // These steps depend on each other: placing needs the centre and radius, the layer copy needs
    // the final work rectangle and the chosen mode, and the colour must exist before it is mixed.
    // An early return leaves drew as the caller passed it.
    if (!Prepare(u)) return;
    if (!PlaceDab(u)) return;
    BuildPathTip(u);
    ChoosePaths(u);
    if (!PrepareLayerMode(u)) return;
    ChooseColour(u);
    // Runs after the layer's tiles were taken, because MixCentre samples the colour image that now
    // holds them.
    if (u.layerMode && u.set->uStrokeMix == kStrokeMixWc && u.W64) {
        if (u.set->wcAroundEnabled) {
            PickUpAround(u);
        } else if (!MixCentre(u)) {
            return;
        }
    }
    if (u.roller && !u.rollerReady) return;
    // Applied after the mixing, so it varies the colour of this dab only and does not enter the
    // reservoir.
    u.tip->colorJitter.Apply(u.K, dab.random[0], dab.random[1], dab.random[2]);

    // Smudge and blur first lay the dab as coverage in the 16-bit image, like a mono dab. The step
    // that follows uses that coverage to change the layer's pixels and then clears it.
    const bool monoPath = u.mono || u.mixStep;
    if (!u.roller) {
        if (monoPath) {
            if (!PaintMono(u)) return;
            if (u.mixStep && u.W16 && u.W64) {
                if (u.set->IsStrokeMixSmudge())
                    SmudgeStep(u);
                else
                    BlurStep(u);
            }
        } else if (!PaintColour(u)) {
            return;
        }
    } else {
        const bool colourStrip = !monoPath;
        const int depth = engine.targetDepth;
        if (colourStrip && depth == kTarget16) return;
        if (!PaintRoller(u, colourStrip)) return;
        // For a roller the work rectangle is the box of the ribbon, so the step covers the strip
        // that was just laid.
        if (u.mixStep && u.W16 && u.W64) {
            if (u.set->IsStrokeMixSmudge())
                SmudgeStep(u);
            else
                BlurStep(u);
        }
    }
    drew = true;
}

}  // namespace neet
