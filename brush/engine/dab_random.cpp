// Per-dab randomisation: tip size, rotation, tip choice and scatter offset of each placed dab,
// the particle counts of scatter brushes and the hue jitter. Every random number comes from the
// process-wide generator in a fixed order, so a stroke replays exactly from its seed; values
// that must hold for a whole stroke are hashed from the stroke's start time instead.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/numeric/math_util.h"
#include "base/numeric/random.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "image/spans/paint_init.h"

namespace neet {

namespace {

int ClampSet(int set) {
    return std::min(std::max(set, 0), CBrushProperty::kParamCount - 1);
}

int Option(const CBrushScriptParam& options, int n) {
    return n >= 0 && n < CBrushScriptParam::kSlotCount ? options.values[n] : 0;
}

// +1 for an odd draw, -1 for an even one; the sign's draw comes before the magnitude's.
double RandomSigned01() {
    const double sign = (Rand() & 1) ? 1.0 : -1.0;
    return Random01() * sign;
}

// Fixed rotation (percent around 50 = none) plus a random turn of up to +-random percent of half
// a turn.
double OptionAngle(double along, int fixed, int random) {
    const double base = along - (fixed - 50) / 50.0 * kPi;
    return base + RandomSigned01() * random / 100.0 * kPi;
}

void MoveByRandomOffset(TDabContext& dab, double reach) {
    const double distance = Random01() * reach;
    const double direction = Random01() * 2 * kPi;
    dab.x += distance * std::cos(direction);
    dab.y += distance * std::sin(direction);
}

// A percent field as an int; a broken value counts as 0.
int PercentOf(double v) {
    return std::isfinite(v) ? TruncToInt(v) : 0;
}

double TravelDirection(const TDabContext& dab) {
    return SafeAtan2(dab.y - dab.previousY, dab.x - dab.previousX);
}

}  // namespace

double ScaleRandom(double r, int percent, int random) {
    double s = 2 * r * percent / 100.0;
    if (random > 0) s *= 1.0 - Random01() * random / 100.0;
    return s;
}

double GetScatterCount(const TDabContext& dab, double count) {
    if (!(dab.radius > 0.0) || !std::isfinite(dab.radius)) return 0.0;
    const double n = dab.distance / (2 * dab.radius) * count;
    return std::isfinite(n) ? n : 0.0;
}

double GetScatterDensity(const CBrushScriptParam& options, int n) {
    return Option(options, n) / 100.0 * 121;
}

int CBrushParam::PickTipIndex(int dabIndex, double speed, const TPenInput& pen, uint32_t seed) {
    const int n = GetTipCount();
    if (n <= 0) return 0;
    const int i = std::max(dabIndex, 0);
    const int k = i % n;
    int result = k;
    switch (tipOrder) {
        case 1:
            result = std::min(i, n - 1);
            break;
        case 2:
            if (n > 1) {
                int f = i % (2 * n - 2);
                if (f >= n) f = 2 * (n - 1) - f;
                result = f;
            }
            break;
        case 3: {
            std::vector<uint32_t> weights(static_cast<size_t>(n));
            for (int t = 0; t < n; ++t)
                weights[size_t(t)] = uint32_t(std::max(tips[size_t(t)].uWeight, 0));
            result = WeightedIndex(weights, HashInt31(uint64_t(i), seed));
            break;
        }
        case 4:
            // A list of another length (tips added since the last round) is rebuilt as well.
            if (k == 0 || tipIndexList.size() != size_t(n)) BuildTipIndexList();
            result = tipIndexList[size_t(k)];
            break;
        case 5: {
            const double v = uTipIndexControl.Evaluate(pen.pressure, speed) * n;
            result = std::isfinite(v) ? int(std::min(double(n - 1), std::max(0.0, v))) : 0;
            break;
        }
        default:
            break;
    }
    if (tipIndexOrder == 1) result = n - result - 1;
    return result;
}

double CBrushInfo::GetTipRotation(const TDabContext& dab, int set, uint32_t seed) const {
    const CBrushParam& param = GetParam(ClampSet(set));
    if (dab.tipIndex < 0 || dab.tipIndex >= param.GetTipCount()) return 0.0;
    const CBrushTip& tip = param.GetTip(dab.tipIndex);
    double b = 0.0;
    if (tip.IsRotAlong())
        b = -TravelDirection(dab);
    else if (tip.IsRotAzimuth())
        b = -(dab.pen.azimuth * 2 * kPi) - kPi;
    if (tip.uRotStrokeRandomPer > 0)
        b += (HashToUnit(0, seed) - 0.5) * 2 * kPi * tip.uRotStrokeRandomPer / 100.0;
    const double fixed = b - DegToRad(tip.uRotDeg);
    return fixed + RandomSigned01() * tip.uRotRandomPer / 100.0 * kPi;
}

bool CBrushInfo::UsesStrokeDirection(const CBrushEngine& engine, int set) const {
    if (kind == kBrushScript) return true;
    if (kind == kBrushUnified) return GetParam(ClampSet(set)).uDraw != kDrawNormal;
    if (kind == kBrushLiquify) return options.liquify.mode == 2;
    if (engine.rotateAlongAllowed == 0) return false;
    if (IsBitmapKind()) return Option(options, 1) > 0;
    if (IsScatterKind()) return Option(options, 3) > 0;
    return false;
}

void CBrushInfo::RandomizeDab(const CBrushEngine& engine, TDabContext& dab) {
    const double r = dab.radius;
    const int set = ClampSet(dab.set);
    CBrushParam& param = GetParam(set);
    const uint32_t seed = uint32_t(engine.startTime);

    dab.tipSize = 2 * r;
    if (IsScatterKind()) {
        dab.tipSize = ScaleRandom(r, Option(options, 1), Option(options, 2));
        const double along = Option(options, 3) == 1 ? -TravelDirection(dab) : 0.0;
        dab.angle = OptionAngle(along, Option(options, 4), Option(options, 5));
    } else if (IsBitmapKind()) {
        const double along = Option(options, 1) == 1 ? -TravelDirection(dab) : 0.0;
        dab.angle = OptionAngle(along, Option(options, 2), Option(options, 3));
        const int perStroke = Option(options, kind == kBrushBitmap ? 7 : 6);
        if (perStroke >= 1) dab.angle += (0.5 - engine.strokeRandom) * 2 * kPi * perStroke / 100.0;
    }

    int count = 0;
    if (IsBitmapKind() || IsScatterKind())
        count = param.CountTipImages();
    else if (IsUnified())
        count = param.GetTipCount();
    if (count > 0) {
        if (IsBitmapKind()) {
            dab.tipIndex = PositiveMod(dab.dabIndex, count);
            if (Option(options, kind == kBrushBitmap ? 8 : 7) == 1) dab.tipIndex = Rand() % count;
        } else if (IsScatterKind()) {
            dab.tipIndex = Rand() % count;
        } else {
            dab.tipIndex = param.PickTipIndex(dab.dabIndex, dab.speed, dab.pen, seed);
        }
    }

    if (IsScatterKind()) MoveByRandomOffset(dab, r);
    if (!IsUnified()) return;

    const bool active = param.IsScatterActive();
    double size = ScaleRandom(r, active ? PercentOf(param.uSizePer) : 100,
                              active ? PercentOf(param.uRandomPer) : 0);
    // Without tips the set paints nothing; its dabs keep the plain size and shape.
    const bool hasTip = dab.tipIndex >= 0 && dab.tipIndex < param.GetTipCount();
    const CBrushTip* tip = hasTip ? &param.GetTip(dab.tipIndex) : nullptr;
    if (tip) size = size * tip->uMul / 100.0;
    dab.tipSize = size;
    dab.tipWidth = (tip ? tip->uTransformX : 100) * size / 100.0;
    dab.tipHeight = (tip ? tip->uTransformY : 100) * size / 100.0;
    dab.angle = GetTipRotation(dab, set, seed);
    for (double& v : dab.random) v = Random01();
    if (active) MoveByRandomOffset(dab, r * param.uSpread);
}

void JitterHue(uint32_t& colour, int percent) {
    if (percent <= 0) return;
    float h = 0.0f, s = 0.0f, v = 0.0f;
    RgbToHsv(colour, h, s, v);
    const int k = TruncToInt(percent * 360.0 / 100.0);
    h += float(TruncToInt(Random01() * k) - k / 2);
    // Wrapped rather than corrected once: above 100 percent the shift can pass a whole turn, and
    // a hue outside the circle would come back black.
    h = std::fmod(h, 360.0f);
    if (h < 0.0f) h += 360.0f;
    uint8_t bgr[3];
    HsvToRgb(h, s, v, bgr);
    colour = (colour & 0xFF000000u) | uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
}

bool CStrokeInput::InterpolatePair(int index, double f, TStrokePoint& a, TStrokePoint& b) const {
    TStrokePoint first = a, second = b;
    if (!Interpolate(index, f, first)) return false;
    const double g = f + 0.01;
    const bool next = g >= 1.0 && index < std::numeric_limits<int>::max();
    if (!Interpolate(next ? index + 1 : index, next ? g - 1.0 : g, second)) return false;
    first.pen.pressure = std::min(1.0, std::max(0.0, first.pen.pressure));
    second.pen.pressure = std::min(1.0, std::max(0.0, second.pen.pressure));
    a = first;
    b = second;
    return true;
}

}  // namespace neet
