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

const char* const kHCLLabel = "Filter (HCL)";
const char* const kHLSLabel = "Filter (HLS2)";
const char* const kHSVLabel = "Filter (HSV)";

namespace {

// One wrap each way: shifts are already within one turn.
template <class T>
T WrapHue(T h, T turn = T(360)) {
    if (h >= turn) h -= turn;
    if (h < T(0)) h += turn;
    return h;
}

float Change(float v, float k) {
    if (k > 0.0f) return v + (1.0f - v) * k;
    if (k < 0.0f) return v * (1.0f + k);
    return v;
}

int HueModulo(int hue) {
    return ((hue % 360) + 360) % 360;
}

double Strength(int v) {
    return std::clamp(v, 0, 200) / 100.0;
}

// HLS lightness afterwards: 0 black, 1 unchanged, 2 white.
template <uint32_t kFull>
uint32_t Lighten(uint32_t v, double factor) {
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
    h = float(WrapHue(h + p.hue));
    s = float(std::min(1.0, s * p.second));
    Rgb rgb;
    if constexpr (kFull == 255)
        HLSToRGB(h, l, s, rgb);
    else
        HLSToRGB16(h, l, s, rgb);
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

void HCLRow32(uint32_t* pixels, int n, const THCLJob& p) {
    for (int i = 0; i < n; ++i)
        if (pixels[i] >> 24) pixels[i] = AdjustHCLPixel32(pixels[i], p);
}

#if defined(NEET_HCY_AVX2)
#define NEET_AVX2 NEET_HCY_AVX2_TARGET
using hcy_lanes::HcyOfPixels;
using hcy_lanes::PackRgb;
using hcy_lanes::Pick;
using hcy_lanes::PickInt;
using hcy_lanes::RgbOfHcy;
using hcy_lanes::THcyLanes;

// Change() with the row's k.
NEET_AVX2 inline __m256 ChangeRow(__m256 v, float k) {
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
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i));
        const __m256i alpha = _mm256_andnot_si256(_mm256_set1_epi32(0x00FFFFFF), v);
        const __m256i clear = _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256());
        if (_mm256_movemask_epi8(clear) == -1) continue;
        const THcyLanes in = HcyOfPixels(v);
        // The shift, wrapped once each way.
        __m256 h = _mm256_add_ps(in.h, shift);
        h = Pick(_mm256_cmp_ps(h, k360, _CMP_GE_OQ), _mm256_sub_ps(h, k360), h);
        h = Pick(_mm256_cmp_ps(h, zero, _CMP_LT_OQ), _mm256_add_ps(h, k360), h);
        const __m256 c = ChangeRow(in.c, p.chroma);
        const __m256 y = ChangeRow(in.y, p.luma);
        const __m256 flat = _mm256_or_ps(in.grey, _mm256_cmp_ps(c, zero, _CMP_EQ_OQ));
        __m256i red, green, blue;
        RgbOfHcy(h, c, y, flat, red, green, blue);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + i),
                            PickInt(clear, v, PackRgb(alpha, red, green, blue)));
    }
    HCLRow32(pixels + i, n - i, p);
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

// The HCL step with its row form.
struct THCL32 {
    THCLJob p;
    THCLRow32 row = gHCLRow32.Get();
    uint32_t operator()(uint32_t v) const { return AdjustHCLPixel32(v, p); }
    void Row(uint32_t* pixels, int n) const { row(pixels, n, p); }
};
using THCL64 = TStep<uint64_t, THCLJob, AdjustHCLPixel64>;
using THLS32 = TStep<uint32_t, THueJob, AdjustHLSPixel32>;
using THLS64 = TStep<uint64_t, THueJob, AdjustHLSPixel64>;
using THSV32 = TStep<uint32_t, THueJob, AdjustHSVPixel32>;
using THSV64 = TStep<uint64_t, THueJob, AdjustHSVPixel64>;

TFilterSpec HueSpec(const char* label) {
    TFilterSpec spec;
    spec.label = label;
    spec.testsEditTarget = false;
    spec.refreshPreview = true;
    spec.reach = 0.0;
    return spec;
}

TFilterKernel HCLKernel(const THCLJob& p) {
    return [p](TFilterRun& run) {
        const TFilterImages& im = run.images;
        if (im.image64 && !AdjustHCL64(run.job, *im.image64, p)) return false;
        return !im.image32 || AdjustHCL32(run.job, *im.image32, p);
    };
}

TFilterKernel HLSKernel(const THueJob& p) {
    return [p](TFilterRun& run) {
        const TFilterImages& im = run.images;
        if (im.image64 && !AdjustHLS64(run.job, *im.image64, p)) return false;
        return !im.image32 || AdjustHLS32(run.job, *im.image32, p);
    };
}

TFilterKernel HSVKernel(const THueJob& p) {
    return [p](TFilterRun& run) {
        const TFilterImages& im = run.images;
        if (im.image64 && !AdjustHSV64(run.job, *im.image64, p)) return false;
        return !im.image32 || AdjustHSV32(run.job, *im.image32, p);
    };
}

}  // namespace

bool MakeHCLJob(float hue, float chroma, float luma, THCLJob& out) {
    if (!std::isfinite(hue) || !std::isfinite(chroma) || !std::isfinite(luma)) return false;
    float h = std::fmod(hue, 360.0f);
    if (h < 0.0f) h += 360.0f;
    out.hue = h >= 360.0f ? 0.0f : h;
    out.chroma = std::clamp(chroma, -1.0f, 1.0f);
    out.luma = std::clamp(luma, -1.0f, 1.0f);
    return true;
}

THueJob MakeHLSJob(int hue, int saturation, int lightness) {
    return THueJob{double(HueModulo(hue)), Strength(lightness), Strength(saturation)};
}

THueJob MakeHSVJob(int hue, int saturation, int value) {
    return THueJob{double(HueModulo(hue)), Strength(saturation), Strength(value)};
}

uint32_t AdjustHCLPixel32(uint32_t pixel, const THCLJob& p) {
    const TPixel32 in = TPixel32::FromWord(pixel);
    float h, c, y;
    Pixel32ToHcy(in, h, c, y);
    if (h != -1.0f) h = WrapHue(h + p.hue);
    uint32_t r, g, b;
    HcyToRgb(h, Change(c, p.chroma), Change(y, p.luma), r, g, b, 255);
    return (pixel & 0xFF000000u) | r << 16 | g << 8 | b;
}

uint64_t AdjustHCLPixel64(uint64_t pixel, const THCLJob& p) {
    TPixel64 px = TPixel64::FromWord(pixel);
    float h, c, y;
    Pixel64ToHcy(px, h, c, y);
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

uint32_t AdjustHSVPixel32(uint32_t pixel, const THueJob& p) {
    int h, s, v;
    RgbToHsvInt(pixel, h, s, v);
    if (h != -1) h = WrapHue(h + int(p.hue * 10.0), 3600);
    const int sf = int(p.first * 1000.0), vf = int(p.second * 1000.0);
    s = std::min(1000, sf * s / 1000);
    v = std::min(255, v * vf / 1000);
    TPixel32 px = TPixel32::FromWord(pixel);
    HsvIntToRgb(h, s, v, px);
    return px.ToWord();
}

uint64_t AdjustHSVPixel64(uint64_t pixel, const THueJob& p) {
    TPixel64 px = TPixel64::FromWord(pixel);
    float h, s, v;
    Pixel64ToHSV(px, h, s, v);
    h = float(WrapHue(h + p.hue));
    s = float(std::min(1.0, s * p.first));
    v = float(std::min(1.0, v * p.second));
    TRgb16 rgb;
    HSVToRGB16(h, s, v, rgb);
    StoreRgb(rgb, px);
    return px.ToWord();
}

bool AdjustHCL32(const CImageFilter& job, CImageTile32& image, const THCLJob& p) {
    return RunColourTiles(job, image, THCL32{p}, TMixBytes32());
}

bool SetHCLRowLevel(int level) {
    if (level < 0) {
        gHCLRow32.ForceBest();
        return true;
    }
    return gHCLRow32.Force(level);
}
bool AdjustHCL64(const CImageFilter& job, CImageTile64& image, const THCLJob& p) {
    return RunColourTiles(job, image, THCL64{p}, TMixWords64());
}
bool AdjustHLS32(const CImageFilter& job, CImageTile32& image, const THueJob& p) {
    return RunColourTiles(job, image, THLS32{p}, TMixBytes32());
}
bool AdjustHLS64(const CImageFilter& job, CImageTile64& image, const THueJob& p) {
    return RunColourTiles(job, image, THLS64{p}, TMixWords64());
}
bool AdjustHSV32(const CImageFilter& job, CImageTile32& image, const THueJob& p) {
    return RunColourTiles(job, image, THSV32{p}, TMixBytes32());
}
bool AdjustHSV64(const CImageFilter& job, CImageTile64& image, const THueJob& p) {
    return RunColourTiles(job, image, THSV64{p}, TMixBytes64());
}

TFilterResult FilterHCL(KeshelCanvas& canvas, float hue, float chroma, float luma,
                        TProgressFunc progress) {
    THCLJob p;
    if (!MakeHCLJob(hue, chroma, luma, p)) return TFilterResult::kRefused;
    return ApplyFilterToTargets(canvas, HueSpec(kHCLLabel), progress, HCLKernel(p));
}

TFilterResult FilterHLS(KeshelCanvas& canvas, int hue, int saturation, int lightness,
                        TProgressFunc progress) {
    return ApplyFilterToTargets(canvas, HueSpec(kHLSLabel), progress,
                                HLSKernel(MakeHLSJob(hue, saturation, lightness)));
}

TFilterResult FilterHSV(KeshelCanvas& canvas, int hue, int saturation, int value,
                        TProgressFunc progress) {
    return ApplyFilterToTargets(canvas, HueSpec(kHSVLabel), progress,
                                HSVKernel(MakeHSVJob(hue, saturation, value)));
}

void PreviewHCL(KeshelCanvas& canvas, float hue, float chroma, float luma) {
    THCLJob p;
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
