// The hue filters' colour steps, kernels and canvas entries.
#include "filters/kernels/colour_adjust.h"

#include <algorithm>
#include <cmath>

#include "base/system/cpu_dispatch.h"
#include "filters/kernels/colour_tiles.h"
#include "filters/kernels/hcy_lanes_internal.h"
#include "image/pixel/blend.h"
#include "image/pixel/blend_color.h"
#include "image/pixel/color_space.h"

namespace neet {

// Changes the hue and two further components of each pixel in the HCL, HLS or HSV model, on 32-
// and 64-bit images. A Filter or Preview entry turns its arguments into a job, wraps the Adjust
// functions of both depths in a kernel and passes that on to the targets; the Adjust functions run
// a step object over the tiles. The 32-bit steps also carry a row function taken from a dispatch
// object, either the plain loop or an AVX2 form. Both must give identical pixels, so a change to a
// per-pixel step has to be repeated in its lane form, down to the order and precision of the
// arithmetic.
const char* const kHCLLabel = "Filter (HCL)";
const char* const kHLSLabel = "Filter (HLS2)";
const char* const kHSVLabel = "Filter (HSV)";

namespace {

// One wrap each way: shifts are already within one turn.
template <class T>
T WrapHue(T h, T turn = T(360)) {
    // 350 + 359 = 709 becomes 349. A single subtraction is enough only while both the hue and the
    // shift stay within one turn, which the Make functions ensure for the shift.
    if (h >= turn) h -= turn;
    if (h < T(0)) h += turn;
    return h;
}

// Moves v toward 1 for a positive k and toward 0 for a negative one, so a v in 0..1 stays there
// while k is in -1..1. From 0.4, k = 0.5 gives 0.7 and k = -0.5 gives 0.2.
float Change(float v, float k) {
    if (k > 0.0f) return v + (1.0f - v) * k;
    if (k < 0.0f) return v * (1.0f + k);
    return v;
}

// The remainder keeps the sign of its operand, hence the added turn: -390 gives -30, then 330.
int HueModulo(int hue) {
    return ((hue % 360) + 360) % 360;
}

// Turns a percentage into a factor: 100 leaves the component unchanged, 150 gives 1.5, and
// anything above 200 counts as 2.
double Strength(int v) {
    return std::clamp(v, 0, 200) / 100.0;
}

// HLS lightness afterwards: 0 black, 1 unchanged, 2 white.
template <uint32_t kFull>
uint32_t Lighten(uint32_t v, double factor) {
    // Only the scaled part is truncated. With full 255, v = 100 becomes 50 at factor 0.5, and 100
    // + int(77.5) = 177 at 1.5. v must not exceed kFull, or the unsigned difference wraps.
    if (factor <= 1.0) return uint32_t(v * factor);
    return v + uint32_t((kFull - v) * (factor - 1.0));
}

// The HLS step on a pixel of either depth: hue shifted, saturation scaled, then lightened.
template <uint32_t kFull, class Rgb, class Px>
void AdjustHLS(Px& px, const THueJob& p) {
    float h, l, s;
    if constexpr (kFull == 255)
        Pixel32ToHLS(px, h, l, s);
    else
        Pixel64ToHLS(px, h, l, s);
    // The shift is a double, so the sum and the wrap run in double and are rounded to float once
    // at the end. HLSRow32Avx2 widens its lanes to copy this.
    h = float(WrapHue(h + p.hue));
    s = float(std::min(1.0, s * p.second));
    Rgb rgb;
    if constexpr (kFull == 255)
        HLSToRGB(h, l, s, rgb);
    else
        HLSToRGB16(h, l, s, rgb);
    // Lightness acts on the finished integer channels, not on l, so a factor of 0 gives black and
    // 2 gives white whatever the hue. Alpha isn't touched.
    const double lightness = std::clamp(p.first, 0.0, 2.0);
    using Channel = decltype(px.r);
    px.r = Channel(Lighten<kFull>(rgb.r, lightness));
    px.g = Channel(Lighten<kFull>(rgb.g, lightness));
    px.b = Channel(Lighten<kFull>(rgb.b, lightness));
}

// A colour step with its parameters, as the tile runner calls it.
template <class Pixel, class Job, Pixel (*kStep)(Pixel, const Job&)>
struct TStep {
    Job p;
    Pixel operator()(Pixel v) const { return kStep(v, p); }
};

// The HCL step over a row of 8-bit pixels, transparent ones left alone.
using THCLRow32 = void (*)(uint32_t* pixels, int n, const THCLJob& p);

// Also finishes the pixels that the AVX2 form leaves at the end of a row, so it has to agree with
// that form exactly.
void HCLRow32(uint32_t* pixels, int n, const THCLJob& p) {
    for (int i = 0; i < n; ++i)
        if (pixels[i] >> 24) pixels[i] = AdjustHCLPixel32(pixels[i], p);
}

// HLS's and HSV's steps over a row of 8-bit pixels, transparent ones left alone.
using THueRow32 = void (*)(uint32_t* pixels, int n, const THueJob& p);

void HLSRow32(uint32_t* pixels, int n, const THueJob& p) {
    for (int i = 0; i < n; ++i)
        if (pixels[i] >> 24) pixels[i] = AdjustHLSPixel32(pixels[i], p);
}

void HSVRow32(uint32_t* pixels, int n, const THueJob& p) {
    for (int i = 0; i < n; ++i)
        if (pixels[i] >> 24) pixels[i] = AdjustHSVPixel32(pixels[i], p);
}

#if defined(NEET_HCY_AVX2)
#define NEET_AVX2 NEET_HCY_AVX2_TARGET
using hcy_lanes::ForOpaqueLanes;
using hcy_lanes::HcyOfPixels;
using hcy_lanes::Pick;
using hcy_lanes::PickInt;
using hcy_lanes::RgbOfHcy;
using hcy_lanes::ScaleUnitRow;
using hcy_lanes::THcyLanes;

// Change() with the row's k.
NEET_AVX2 inline __m256 ChangeRow(__m256 v, float k) {
    // k is the same for the whole row, so one branch serves all lanes, with the operations in the
    // same order as in Change.
    if (k > 0.0f)
        return _mm256_add_ps(
            v, _mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), v), _mm256_set1_ps(k)));
    if (k < 0.0f) return _mm256_mul_ps(v, _mm256_set1_ps(1.0f + k));
    return v;
}

// AdjustHCLPixel32 on eight pixels at a time, exactly.
NEET_AVX2 void HCLRow32Avx2(uint32_t* pixels, int n, const THCLJob& p) {
    const __m256 zero = _mm256_setzero_ps(), k360 = _mm256_set1_ps(360.0f);
    const __m256 shift = _mm256_set1_ps(p.hue);
    const int i = ForOpaqueLanes(
        pixels, n, [&](__m256i v, __m256i& red, __m256i& green, __m256i& blue) NEET_AVX2 {
            const THcyLanes in = HcyOfPixels(v);
            // The shift, wrapped once each way.
            __m256 h = _mm256_add_ps(in.h, shift);
            h = Pick(_mm256_cmp_ps(h, k360, _CMP_GE_OQ), _mm256_sub_ps(h, k360), h);
            h = Pick(_mm256_cmp_ps(h, zero, _CMP_LT_OQ), _mm256_add_ps(h, k360), h);
            const __m256 c = ChangeRow(in.c, p.chroma);
            const __m256 y = ChangeRow(in.y, p.luma);
            // The per-pixel step skips the shift for a grey's hue of -1; here all lanes are
            // shifted and this mask carries the greys on. It needs in.grey as well as the test of
            // c, because a positive chroma change lifts a grey's chroma from 0 to, say, 0.5, which
            // would otherwise give it a colour.
            const __m256 flat = _mm256_or_ps(in.grey, _mm256_cmp_ps(c, zero, _CMP_EQ_OQ));
            RgbOfHcy(h, c, y, flat, red, green, blue);
        });
    // i is the number of pixels the lanes have handled; the plain loop takes the rest.
    HCLRow32(pixels + i, n - i, p);
}
// The R, G and B bytes of eight pixels as 32-bit lanes.
struct TRgbLanes {
    __m256i r, g, b;
};

NEET_AVX2 inline TRgbLanes RgbOfPixels(__m256i v) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    return TRgbLanes{_mm256_and_si256(_mm256_srli_epi32(v, 16), byte),
                     _mm256_and_si256(_mm256_srli_epi32(v, 8), byte), _mm256_and_si256(v, byte)};
}

// The blend takes its second operand where the mask is set, so yes and no go in swapped.
NEET_AVX2 inline __m256d PickDouble(__m256d mask, __m256d yes, __m256d no) {
    return _mm256_blendv_pd(no, yes, mask);
}

// HlsValue on eight lanes: the hue brought into the circle once, then the four ramps picked.
NEET_AVX2 inline __m256 HlsValueLanes(__m256 m1, __m256 m2, __m256 h) {
    const __m256 zero = _mm256_setzero_ps(), k360 = _mm256_set1_ps(360.0f);
    const __m256 k60 = _mm256_set1_ps(60.0f);
    // Callers pass the hue plus or minus 120, so one turn is enough. Exactly 360 is left as it is:
    // it falls through to m1, which is also what the rising ramp gives at 0.
    h = Pick(_mm256_cmp_ps(h, k360, _CMP_GT_OQ), _mm256_sub_ps(h, k360),
             Pick(_mm256_cmp_ps(h, zero, _CMP_LT_OQ), _mm256_add_ps(h, k360), h));
    const __m256 span = _mm256_sub_ps(m2, m1);
    // Multiplying before dividing is deliberate: span * (h / 60) could round differently from the
    // per-pixel form.
    const __m256 rising = _mm256_add_ps(m1, _mm256_div_ps(_mm256_mul_ps(span, h), k60));
    const __m256 falling = _mm256_add_ps(
        m1, _mm256_div_ps(_mm256_mul_ps(span, _mm256_sub_ps(_mm256_set1_ps(240.0f), h)), k60));
    // The first test that holds wins, so the limits must rise from the outside in. With m1 = 0.2,
    // m2 = 0.8 and h = 200 the falling ramp gives 0.2 + 0.6 * 40 / 60 = 0.6.
    return Pick(_mm256_cmp_ps(h, k60, _CMP_LT_OQ), rising,
                Pick(_mm256_cmp_ps(h, _mm256_set1_ps(180.0f), _CMP_LT_OQ), m2,
                     Pick(_mm256_cmp_ps(h, _mm256_set1_ps(240.0f), _CMP_LT_OQ), falling, m1)));
}

// The halves of eight float lanes as double lanes, and back, rounded to the nearest float as
// a cast does.
NEET_AVX2 inline __m256d LowHalf(__m256 v) {
    return _mm256_cvtps_pd(_mm256_castps256_ps128(v));
}
NEET_AVX2 inline __m256d HighHalf(__m256 v) {
    return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
}
NEET_AVX2 inline __m256 FromHalves(__m256d lo, __m256d hi) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo)), _mm256_cvtpd_ps(hi),
                                1);
}

// WrapHue(h + shift) in double, as the per-pixel step adds a double shift to a float hue.
NEET_AVX2 inline __m256d ShiftHueHalf(__m256d t, __m256d shift) {
    const __m256d turn = _mm256_set1_pd(360.0);
    t = _mm256_add_pd(t, shift);
    t = PickDouble(_mm256_cmp_pd(t, turn, _CMP_GE_OQ), _mm256_sub_pd(t, turn), t);
    // Tests the t already wrapped downward, as the second test of WrapHue does.
    return PickDouble(_mm256_cmp_pd(t, _mm256_setzero_pd(), _CMP_LT_OQ), _mm256_add_pd(t, turn), t);
}

// std::min(1.0, s * strength) in double.
NEET_AVX2 inline __m256d SaturationHalf(__m256d s, __m256d strength) {
    return _mm256_min_pd(_mm256_mul_pd(s, strength), _mm256_set1_pd(1.0));
}

// Lighten<255> of four channel values with the row's factor (factor - 1 when lightening).
NEET_AVX2 inline __m128i LightenQuarter(__m128i q, __m256d factor, bool darken) {
    const __m256d x = _mm256_cvtepi32_pd(q);
    if (darken) return _mm256_cvttpd_epi32(_mm256_mul_pd(x, factor));
    const __m256d room = _mm256_sub_pd(_mm256_set1_pd(255.0), x);
    // The gain is truncated before it is added to the integer value, as in Lighten; truncating a
    // sum taken in double could differ after rounding.
    return _mm_add_epi32(q, _mm256_cvttpd_epi32(_mm256_mul_pd(room, factor)));
}

NEET_AVX2 inline __m256i LightenLanes(__m256i v, __m256d factor, bool darken) {
    return _mm256_set_m128i(LightenQuarter(_mm256_extracti128_si256(v, 1), factor, darken),
                            LightenQuarter(_mm256_castsi256_si128(v), factor, darken));
}

// AdjustHLSPixel32 on eight pixels at a time, exactly: the float steps in their order, the
// steps the per-pixel form takes in double precision in double lanes.
NEET_AVX2 void HLSRow32Avx2(uint32_t* pixels, int n, const THueJob& p) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 half = _mm256_set1_ps(0.5f), two = _mm256_set1_ps(2.0f);
    const __m256 k255 = _mm256_set1_ps(255.0f), k360 = _mm256_set1_ps(360.0f);
    const __m256 k120 = _mm256_set1_ps(120.0f);
    const __m256d shift = _mm256_set1_pd(p.hue), strength = _mm256_set1_pd(p.second);
    const double lightness = std::clamp(p.first, 0.0, 2.0);
    const bool darken = lightness <= 1.0;
    // Both cases of Lighten come down to one factor per row. A lightness of exactly 1 counts as
    // darkening and multiplies by 1, which changes nothing.
    const __m256d factor = _mm256_set1_pd(darken ? lightness : lightness - 1.0);
    const int i = ForOpaqueLanes(
        pixels, n, [&](__m256i v, __m256i& red, __m256i& green, __m256i& blue) NEET_AVX2 {
            const TRgbLanes in = RgbOfPixels(v);
            // A true division, since multiplying by a rounded 1 / 255 would not give the same
            // float for every byte.
            const __m256 r = _mm256_div_ps(_mm256_cvtepi32_ps(in.r), k255);
            const __m256 g = _mm256_div_ps(_mm256_cvtepi32_ps(in.g), k255);
            const __m256 b = _mm256_div_ps(_mm256_cvtepi32_ps(in.b), k255);
            const __m256 mx = _mm256_max_ps(r, _mm256_max_ps(g, b));
            const __m256 mn = _mm256_min_ps(r, _mm256_min_ps(g, b));
            const __m256 l = _mm256_mul_ps(_mm256_add_ps(mx, mn), half);
            const __m256 flat = _mm256_cmp_ps(mx, mn, _CMP_EQ_OQ);
            const __m256 d = _mm256_sub_ps(mx, mn);
            const __m256 lowHalf = _mm256_cmp_ps(l, half, _CMP_LE_OQ);
            // Black and white both divide 0 by 0 here. The resulting NaN is harmless because flat
            // covers both, and the next step clears those lanes to 0.
            __m256 s = Pick(lowHalf, _mm256_div_ps(d, _mm256_add_ps(mx, mn)),
                            _mm256_div_ps(d, _mm256_sub_ps(_mm256_sub_ps(two, mx), mn)));
            s = _mm256_andnot_ps(flat, s);
            const __m256 redMax = _mm256_cmp_ps(r, mx, _CMP_EQ_OQ);
            const __m256 greenMax = _mm256_cmp_ps(g, mx, _CMP_EQ_OQ);
            // Red wins a tie and green comes before blue. The same order has to hold in the
            // offsets of 2 and 4 below, or a tied pixel would get the difference of one channel
            // with the offset of another.
            const __m256 diff = Pick(redMax, _mm256_sub_ps(g, b),
                                     Pick(greenMax, _mm256_sub_ps(b, r), _mm256_sub_ps(r, g)));
            __m256 h = _mm256_div_ps(diff, d);
            h = Pick(redMax, h, _mm256_add_ps(Pick(greenMax, two, _mm256_set1_ps(4.0f)), h));
            h = _mm256_mul_ps(h, _mm256_set1_ps(60.0f));
            // A red maximum with more blue than green gives a negative hue: (255, 0, 128) yields
            // about -30.1, stored as 329.9.
            h = Pick(_mm256_cmp_ps(h, zero, _CMP_LT_OQ), _mm256_add_ps(h, k360), h);
            // d is 0 in flat lanes, so h is NaN there; clearing it keeps the NaN out of the shift.
            h = _mm256_andnot_ps(flat, h);
            h = FromHalves(ShiftHueHalf(LowHalf(h), shift), ShiftHueHalf(HighHalf(h), shift));
            s = FromHalves(SaturationHalf(LowHalf(s), strength),
                           SaturationHalf(HighHalf(s), strength));
            // Back to R, G and B: a grey is its lightness.
            const __m256 m2 = Pick(lowHalf, _mm256_mul_ps(l, _mm256_add_ps(one, s)),
                                   _mm256_add_ps(l, _mm256_mul_ps(s, _mm256_sub_ps(one, l))));
            // For pure red l = 0.5 and s = 1, so m2 = 1 and m1 = 0. At hue 0 the three lookups
            // take 120, 0 and -120 (wrapped to 240) and return 1, 0 and 0.
            const __m256 m1 = _mm256_sub_ps(_mm256_mul_ps(two, l), m2);
            // Tested after the saturation was scaled, so a strength of 0 turns every lane into its
            // lightness, not just those that were grey before.
            const __m256 grey = _mm256_cmp_ps(s, zero, _CMP_EQ_OQ);
            const __m256 ur = Pick(grey, l, HlsValueLanes(m1, m2, _mm256_add_ps(h, k120)));
            const __m256 ug = Pick(grey, l, HlsValueLanes(m1, m2, h));
            const __m256 ub = Pick(grey, l, HlsValueLanes(m1, m2, _mm256_sub_ps(h, k120)));
            red = LightenLanes(ScaleUnitRow(ur), factor, darken);
            green = LightenLanes(ScaleUnitRow(ug), factor, darken);
            blue = LightenLanes(ScaleUnitRow(ub), factor, darken);
        });
    HLSRow32(pixels + i, n - i, p);
}

// a / b truncated toward zero for 32-bit lanes with |a| below 2^23 and b at least 1: the float
// quotient lies within half a unit of 1 / b of the true one, so it never crosses an integer.
NEET_AVX2 inline __m256i DivLanes(__m256i a, __m256i b) {
    return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(a), _mm256_cvtepi32_ps(b)));
}

NEET_AVX2 inline __m256i DivLanes(__m256i a, int b) {
    return DivLanes(a, _mm256_set1_epi32(b));
}

// AdjustHSVPixel32 on eight pixels at a time, exactly: the same integer steps, each division by
// DivLanes (no operand reaches 2^23: the largest is the saturation product, 2000 x 1000).
NEET_AVX2 void HSVRow32Avx2(uint32_t* pixels, int n, const THueJob& p) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k1000 = _mm256_set1_epi32(1000), k3600 = _mm256_set1_epi32(3600);
    const __m256i k255 = _mm256_set1_epi32(255), k100 = _mm256_set1_epi32(100);
    // Hue counts in tenths of a degree and the factors in thousandths. These are the same
    // conversions as in AdjustHSVPixel32, so any truncation falls the same way.
    const __m256i shift = _mm256_set1_epi32(int(p.hue * 10.0));
    const __m256i sf = _mm256_set1_epi32(int(p.first * 1000.0));
    const __m256i vf = _mm256_set1_epi32(int(p.second * 1000.0));
    const int i = ForOpaqueLanes(
        pixels, n, [&](__m256i v, __m256i& red, __m256i& green, __m256i& blue) NEET_AVX2 {
            const TRgbLanes in = RgbOfPixels(v);
            // RgbToHsvInt.
            const __m256i mx = _mm256_max_epi32(in.r, _mm256_max_epi32(in.g, in.b));
            const __m256i mn = _mm256_min_epi32(in.r, _mm256_min_epi32(in.g, in.b));
            const __m256i delta = _mm256_sub_epi32(mx, mn);
            __m256i sat = DivLanes(_mm256_mullo_epi32(delta, k1000), mx);
            // A black pixel divides 0 by 0, and the conversion of that result isn't a usable
            // number; the mask puts 0 in its place.
            sat = _mm256_andnot_si256(_mm256_cmpeq_epi32(mx, zero), sat);
            // Saturation is 0 only when all three channels are equal: a difference of 1 already
            // gives at least 1000 / 255 = 3. The mask therefore also marks the lanes where the hue
            // division below has a divisor of 0.
            const __m256i noSat = _mm256_cmpeq_epi32(sat, zero);
            const __m256i redMax = _mm256_cmpeq_epi32(in.r, mx);
            const __m256i greenMax = _mm256_cmpeq_epi32(in.g, mx);
            const __m256i diff = PickInt(
                redMax, _mm256_sub_epi32(in.g, in.b),
                PickInt(greenMax, _mm256_sub_epi32(in.b, in.r), _mm256_sub_epi32(in.r, in.g)));
            const __m256i base = PickInt(
                redMax, zero, PickInt(greenMax, _mm256_set1_epi32(200), _mm256_set1_epi32(400)));
            // Hundredths of a sextant, where 200 and 400 stand for the green and blue starting
            // points. Multiplying by 6 turns this into tenths of a degree, so hues come in steps
            // of 0.6 degrees.
            __m256i h = _mm256_add_epi32(DivLanes(_mm256_mullo_epi32(diff, k100), delta), base);
            h = _mm256_mullo_epi32(h, _mm256_set1_epi32(6));
            h = _mm256_add_epi32(h, _mm256_and_si256(_mm256_cmpgt_epi32(zero, h), k3600));
            // Greys get hue 0 in place of the -1 of the per-pixel form and are then shifted like
            // the rest. That can't show, because their saturation stays 0 and the grey pick at the
            // end overrides the sector result.
            h = _mm256_andnot_si256(noSat, h);
            // The shift, wrapped once each way.
            h = _mm256_add_epi32(h, shift);
            h = _mm256_sub_epi32(h, _mm256_andnot_si256(_mm256_cmpgt_epi32(k3600, h), k3600));
            h = _mm256_add_epi32(h, _mm256_and_si256(_mm256_cmpgt_epi32(zero, h), k3600));
            const __m256i s = _mm256_max_epi32(
                zero, _mm256_min_epi32(k1000, DivLanes(_mm256_mullo_epi32(sf, sat), 1000)));
            const __m256i value = _mm256_max_epi32(
                zero, _mm256_min_epi32(k255, DivLanes(_mm256_mullo_epi32(mx, vf), 1000)));
            // HsvIntToRgb: a hue of 3600 is 0, one outside the circle black.
            h = _mm256_andnot_si256(_mm256_cmpeq_epi32(h, k3600), h);
            const __m256i inCircle =
                _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, h), _mm256_cmpgt_epi32(k3600, h));
            const __m256i sector = DivLanes(h, 600);
            // Position within the sextant in hundredths, 0..99: a hue of 498 gives 83 - 0 in
            // sector 0, a hue of 1500 gives 250 - 200 = 50 in sector 2.
            const __m256i f = _mm256_and_si256(
                inCircle, _mm256_sub_epi32(DivLanes(h, 6), _mm256_mullo_epi32(k100, sector)));
            const __m256i tenF = _mm256_mullo_epi32(_mm256_set1_epi32(10), f);
            const __m256i pp =
                DivLanes(_mm256_mullo_epi32(_mm256_sub_epi32(k1000, s), value), 1000);
            const __m256i q = DivLanes(
                _mm256_mullo_epi32(
                    _mm256_sub_epi32(k1000, DivLanes(_mm256_mullo_epi32(tenF, s), 1000)), value),
                1000);
            // Each inner product is truncated before the next step, so the expression must not be
            // simplified. With tenF = 830, s = 750 and value = 200: 170 * 750 / 1000 = 127, then
            // 873 * 200 / 1000 = 174.
            const __m256i t = DivLanes(
                _mm256_mullo_epi32(
                    _mm256_sub_epi32(
                        k1000,
                        DivLanes(_mm256_mullo_epi32(_mm256_sub_epi32(k1000, tenF), s), 1000)),
                    value),
                1000);
            const __m256i s0 = _mm256_cmpeq_epi32(sector, zero);
            const __m256i s1 = _mm256_cmpeq_epi32(sector, _mm256_set1_epi32(1));
            const __m256i s2 = _mm256_cmpeq_epi32(sector, _mm256_set1_epi32(2));
            const __m256i s3 = _mm256_cmpeq_epi32(sector, _mm256_set1_epi32(3));
            const __m256i s4 = _mm256_cmpeq_epi32(sector, _mm256_set1_epi32(4));
            const __m256i s5 = _mm256_cmpeq_epi32(sector, _mm256_set1_epi32(5));
            // Each sextant has one channel at value, one at pp and one on a ramp, q when falling
            // and t when rising. In sector 0 red is value, green t and blue pp.
            red = PickInt(_mm256_or_si256(s0, s5), value,
                          PickInt(s1, q, PickInt(_mm256_or_si256(s2, s3), pp, t)));
            green = PickInt(_mm256_or_si256(s1, s2), value, PickInt(s0, t, PickInt(s3, q, pp)));
            blue = PickInt(_mm256_or_si256(s3, s4), value, PickInt(s2, t, PickInt(s5, q, pp)));
            red = _mm256_and_si256(red, inCircle);
            green = _mm256_and_si256(green, inCircle);
            blue = _mm256_and_si256(blue, inCircle);
            // No saturation: the value alone.
            const __m256i grey = _mm256_cmpeq_epi32(s, zero);
            // Comes after the black mask, so a lane without saturation keeps its value even if its
            // hue lies outside the circle.
            red = PickInt(grey, value, red);
            green = PickInt(grey, value, green);
            blue = PickInt(grey, value, blue);
            const __m256i clamp0 = zero;
            red = _mm256_max_epi32(clamp0, _mm256_min_epi32(k255, red));
            green = _mm256_max_epi32(clamp0, _mm256_min_epi32(k255, green));
            blue = _mm256_max_epi32(clamp0, _mm256_min_epi32(k255, blue));
        });
    HSVRow32(pixels + i, n - i, p);
}
#undef NEET_AVX2
#endif

// Chosen once, at the first row; tests force a level to check it against the per-pixel step.
CCpuDispatch<THCLRow32> gHCLRow32({
    HCLRow32, nullptr,
#if defined(NEET_HCY_AVX2)
        HCLRow32Avx2,
#else
        nullptr,
#endif
        nullptr
});

// A nullptr marks a level without its own build. Without NEET_HCY_AVX2 the plain loop is the only
// entry left.
CCpuDispatch<THueRow32> gHLSRow32({
    HLSRow32, nullptr,
#if defined(NEET_HCY_AVX2)
        HLSRow32Avx2,
#else
        nullptr,
#endif
        nullptr
});

CCpuDispatch<THueRow32> gHSVRow32({
    HSVRow32, nullptr,
#if defined(NEET_HCY_AVX2)
        HSVRow32Avx2,
#else
        nullptr,
#endif
        nullptr
});

// The HCL step with its row form.
struct THCL32 {
    THCLJob p;
    // Fetched when the step object is built, so a run under way keeps its row function even if a
    // test forces another level.
    THCLRow32 row = gHCLRow32.Get();
    uint32_t operator()(uint32_t v) const { return AdjustHCLPixel32(v, p); }
    void Row(uint32_t* pixels, int n) const { row(pixels, n, p); }
};

// The HLS and HSV steps of 8-bit pixels with their row forms.
template <uint32_t (*kStep)(uint32_t, const THueJob&)>
struct THueStep32 {
    THueJob p;
    // Has no default, because HLS and HSV share this function type but not the dispatch object.
    // Pairing a step with the other model's row would still compile, so the caller must pass the
    // matching one.
    THueRow32 row;
    uint32_t operator()(uint32_t v) const { return kStep(v, p); }
    void Row(uint32_t* pixels, int n) const { row(pixels, n, p); }
};
using THLS32 = THueStep32<AdjustHLSPixel32>;
using THSV32 = THueStep32<AdjustHSVPixel32>;

using THCL64 = TStep<uint64_t, THCLJob, AdjustHCLPixel64>;
using THLS64 = TStep<uint64_t, THueJob, AdjustHLSPixel64>;
using THSV64 = TStep<uint64_t, THueJob, AdjustHSVPixel64>;

// Forces the dispatch to a level (the best for -1); false, nothing changed, where it has none.
template <class Fn>
bool ForceRowLevel(CCpuDispatch<Fn>& dispatch, int level) {
    // Any negative level, not just -1, selects the best build and succeeds.
    if (level < 0) {
        dispatch.ForceBest();
        return true;
    }
    return dispatch.Force(level);
}

// Shared by the three filters. The reach is 0 because each result depends on its own pixel alone
// and no neighbour is read.
TFilterSpec HueSpec(const char* label) {
    TFilterSpec spec;
    spec.label = label;
    spec.testsEditTarget = false;
    spec.refreshPreview = true;
    spec.reach = 0.0;
    return spec;
}

TFilterKernel HCLKernel(const THCLJob& p) {
    return ColourDepthKernel(p, AdjustHCL64, AdjustHCL32);
}

TFilterKernel HLSKernel(const THueJob& p) {
    return ColourDepthKernel(p, AdjustHLS64, AdjustHLS32);
}

TFilterKernel HSVKernel(const THueJob& p) {
    return ColourDepthKernel(p, AdjustHSV64, AdjustHSV32);
}

}  // namespace

bool MakeHCLJob(float hue, float chroma, float luma, THCLJob& out) {
    // Checked before anything is stored, so out is untouched on failure. A NaN would pass through
    // the clamps and reach every pixel.
    if (!std::isfinite(hue) || !std::isfinite(chroma) || !std::isfinite(luma)) return false;
    float h = std::fmod(hue, 360.0f);
    if (h < 0.0f) h += 360.0f;
    // A tiny negative hue plus 360 can round to exactly 360 in float; it becomes 0, which keeps
    // the shift below a full turn.
    out.hue = h >= 360.0f ? 0.0f : h;
    out.chroma = std::clamp(chroma, -1.0f, 1.0f);
    out.luma = std::clamp(luma, -1.0f, 1.0f);
    return true;
}

THueJob MakeHLSJob(int hue, int saturation, int lightness) {
    // Lightness goes into first and saturation into second, the reverse of the argument order;
    // AdjustHLS and HLSRow32Avx2 read them that way.
    return THueJob{double(HueModulo(hue)), Strength(lightness), Strength(saturation)};
}

THueJob MakeHSVJob(int hue, int saturation, int value) {
    // Here first is saturation and second is value, so a job made for HLS must not be given to the
    // HSV steps.
    return THueJob{double(HueModulo(hue)), Strength(saturation), Strength(value)};
}

uint32_t AdjustHCLPixel32(uint32_t pixel, const THCLJob& p) {
    const TPixel32 in = TPixel32::FromWord(pixel);
    float h, c, y;
    Pixel32ToHcy(in, h, c, y);
    // -1 marks a grey. It must survive the shift, since a real hue would let a raised chroma tint
    // the pixel.
    if (h != -1.0f) h = WrapHue(h + p.hue);
    uint32_t r, g, b;
    HcyToRgb(h, Change(c, p.chroma), Change(y, p.luma), r, g, b, 255);
    return (pixel & 0xFF000000u) | r << 16 | g << 8 | b;
}

uint64_t AdjustHCLPixel64(uint64_t pixel, const THCLJob& p) {
    TPixel64 px = TPixel64::FromWord(pixel);
    float h, c, y;
    Pixel64ToHcy(px, h, c, y);
    // The same rule as at 8 bits: a hue of -1 is passed on unshifted.
    if (h != -1.0f) h = WrapHue(h + p.hue);
    HcyToPixel64(h, Change(c, p.chroma), Change(y, p.luma), px);
    return px.ToWord();
}

uint32_t AdjustHLSPixel32(uint32_t pixel, const THueJob& p) {
    TPixel32 px = TPixel32::FromWord(pixel);
    AdjustHLS<255, TRgb8>(px, p);
    return px.ToWord();
}

uint64_t AdjustHLSPixel64(uint64_t pixel, const THueJob& p) {
    TPixel64 px = TPixel64::FromWord(pixel);
    AdjustHLS<65535, TRgb16>(px, p);
    return px.ToWord();
}

// Works in integers: hue in tenths of a degree, saturation in thousandths, value in 0..255. For
// (200, 100, 50) the hue is 198, the saturation 750 and the value 200; a shift of 30 degrees with
// both factors at 1 makes the hue 498 and the pixel (200, 174, 50). HSVRow32Avx2 must repeat each
// truncating division.
uint32_t AdjustHSVPixel32(uint32_t pixel, const THueJob& p) {
    int h, s, v;
    RgbToHsvInt(pixel, h, s, v);
    if (h != -1) h = WrapHue(h + int(p.hue * 10.0), 3600);
    const int sf = int(p.first * 1000.0), vf = int(p.second * 1000.0);
    s = std::min(1000, sf * s / 1000);
    // Only the upper end needs a limit, as the factors from MakeHSVJob are never negative: 200 at
    // 1.5 gives 300, held at 255.
    v = std::min(255, v * vf / 1000);
    TPixel32 px = TPixel32::FromWord(pixel);
    HsvIntToRgb(h, s, v, px);
    return px.ToWord();
}

uint64_t AdjustHSVPixel64(uint64_t pixel, const THueJob& p) {
    TPixel64 px = TPixel64::FromWord(pixel);
    float h, s, v;
    Pixel64ToHSV(px, h, s, v);
    // Works in float and double, not in the integer units of the 8-bit form, so the two depths can
    // differ slightly. There is no test for greys: a saturation of 0 stays 0 under any factor.
    h = float(WrapHue(h + p.hue));
    s = float(std::min(1.0, s * p.first));
    v = float(std::min(1.0, v * p.second));
    TRgb16 rgb;
    HSVToRGB16(h, s, v, rgb);
    StoreRgb(rgb, px);
    return px.ToWord();
}

bool AdjustHCL32(const CImageFilter& job, CImageTile32& image, const THCLJob& p) {
    // Building THCL32 from the job alone also picks the current row function through its default
    // initialiser.
    return RunColourTiles(job, image, THCL32{p}, TMixColours());
}

bool SetHCLRowLevel(int level) {
    // Takes effect for step objects built afterwards; those already running keep the function they
    // hold.
    return ForceRowLevel(gHCLRow32, level);
}
bool SetHLSRowLevel(int level) {
    return ForceRowLevel(gHLSRow32, level);
}
bool SetHSVRowLevel(int level) {
    return ForceRowLevel(gHSVRow32, level);
}
bool AdjustHCL64(const CImageFilter& job, CImageTile64& image, const THCLJob& p) {
    return RunColourTiles(job, image, THCL64{p}, TMixColours());
}
bool AdjustHLS32(const CImageFilter& job, CImageTile32& image, const THueJob& p) {
    return RunColourTiles(job, image, THLS32{p, gHLSRow32.Get()}, TMixColours());
}
bool AdjustHLS64(const CImageFilter& job, CImageTile64& image, const THueJob& p) {
    return RunColourTiles(job, image, THLS64{p}, TMixColours());
}
bool AdjustHSV32(const CImageFilter& job, CImageTile32& image, const THueJob& p) {
    return RunColourTiles(job, image, THSV32{p, gHSVRow32.Get()}, TMixColours());
}
bool AdjustHSV64(const CImageFilter& job, CImageTile64& image, const THueJob& p) {
    return RunColourTiles(job, image, THSV64{p}, TMixColours());
}

TFilterResult FilterHCL(CMangaController& frame, float hue, float chroma, float luma,
                        TProgressFunc progress) {
    THCLJob p;
    // Hue, chroma and luma arrive as floats, so a NaN or infinity is refused here before the
    // targets are touched. The HLS and HSV entries take integers, which their Make functions bring
    // into range, and need no such check.
    if (!MakeHCLJob(hue, chroma, luma, p)) return TFilterResult::kRefused;
    return ApplyFilterToTargets(frame, HueSpec(kHCLLabel), progress, HCLKernel(p));
}

TFilterResult FilterHLS(CMangaController& frame, int hue, int saturation, int lightness,
                        TProgressFunc progress) {
    return ApplyFilterToTargets(frame, HueSpec(kHLSLabel), progress,
                                HLSKernel(MakeHLSJob(hue, saturation, lightness)));
}

TFilterResult FilterHSV(CMangaController& frame, int hue, int saturation, int value,
                        TProgressFunc progress) {
    return ApplyFilterToTargets(frame, HueSpec(kHSVLabel), progress,
                                HSVKernel(MakeHSVJob(hue, saturation, value)));
}

void PreviewHCL(KeshelCanvas& canvas, float hue, float chroma, float luma) {
    THCLJob p;
    // Values that aren't finite are dropped without a report, and no preview is requested for
    // them.
    if (MakeHCLJob(hue, chroma, luma, p))
        PreviewFilterOnTargets(canvas, HueSpec(kHCLLabel), HCLKernel(p));
}

void PreviewHLS(KeshelCanvas& canvas, int hue, int saturation, int lightness) {
    PreviewFilterOnTargets(canvas, HueSpec(kHLSLabel),
                           HLSKernel(MakeHLSJob(hue, saturation, lightness)));
}

void PreviewHSV(KeshelCanvas& canvas, int hue, int saturation, int value) {
    // HSV's preview always rebuilds the view.
    TFilterSpec spec = HueSpec(kHSVLabel);
    spec.refreshPreview = false;
    PreviewFilterOnTargets(canvas, spec, HSVKernel(MakeHSVJob(hue, saturation, value)));
}

}  // namespace neet
