// Channel operation, chromatic aberration and colour balance: pixel rules, kernels and entries.
#include "filters/kernels/channel_ops.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/cpu_dispatch.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "filters/kernels/colour_tiles.h"
#include "filters/kernels/hcy_lanes_internal.h"
#include "image/pixel/blend.h"
#include "image/pixel/blend_color.h"

namespace neet {

const char* const kChromaticAberrationLabel = "Filter (ChromaticAb)";

namespace {

// Where each output channel (alpha, red, green, blue) reads from in the table of sources: codes
// 0..11 are the sources themselves, 12 + channel the channel's own old value.
struct TChannelIndex {
    int at[4];
};

TChannelIndex ChannelIndex(const int codes[4]) {
    TChannelIndex index;
    for (int c = 0; c < 4; ++c) index.at[c] = codes[c] >= 0 && codes[c] < 12 ? codes[c] : 12 + c;
    return index;
}

// Shift of each channel (alpha, red, green, blue) in a pixel word of the width.
template <int kBits>
uint64_t ChannelOpWord(uint64_t pixel, const TChannelIndex& index) {
    constexpr uint64_t kFull = (uint64_t(1) << kBits) - 1;
    const uint64_t a = (pixel >> (3 * kBits)) & kFull, r = (pixel >> (2 * kBits)) & kFull;
    const uint64_t g = (pixel >> kBits) & kFull, b = pixel & kFull;
    const uint64_t avg = (r + g + b) / 3;
    const uint64_t source[16] = {a,         r,         g, b,     kFull - a, kFull - r,
                                 kFull - g, kFull - b, 0, kFull, avg,       kFull - avg,
                                 a,         r,         g, b};
    return source[index.at[0]] << (3 * kBits) | source[index.at[1]] << (2 * kBits) |
           source[index.at[2]] << kBits | source[index.at[3]];
}

// The same rule for 8-bit channels without a table per pixel: the pixel word and its average
// side by side in one 64-bit word, each output channel a shift, a mask and an inversion of it
// (a constant is a zero mask, inverted for the full value). For byte shuffles, the same rule per
// output byte (blue, green, red, alpha): the byte of the pixel it takes (0x80 for none), whether
// the average goes in, and the inversion.
struct TChannelPicks {
    uint64_t shift[4];
    uint64_t mask[4];
    uint64_t flip[4];
    uint8_t byteFrom[4];
    uint32_t averageBytes = 0;
    uint32_t flipBytes = 0;

    explicit TChannelPicks(const TChannelIndex& index) {
        // Where each source code reads in the word: alpha, red, green, blue, then the average.
        constexpr int kShift[5] = {24, 16, 8, 0, 32};
        for (int c = 0; c < 4; ++c) {
            const int code = index.at[c];
            const int plain = code >= 12 ? code - 12 : code;
            shift[c] = plain < 8 ? uint64_t(kShift[plain & 3]) : (plain < 10 ? 0 : 32);
            mask[c] = plain == 8 || plain == 9 ? 0 : 0xFF;
            flip[c] = (plain >= 4 && plain < 8) || plain == 9 || plain == 11 ? 0xFF : 0;
            const int at = 3 - c;
            byteFrom[at] = plain < 8 ? uint8_t(3 - (plain & 3)) : uint8_t(0x80);
            if (plain >= 10) averageBytes |= 0xFFu << (8 * at);
            flipBytes |= uint32_t(flip[c]) << (8 * at);
        }
    }

    uint32_t operator()(uint32_t p) const {
        const uint32_t avg = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
        const uint64_t w = uint64_t(p) | uint64_t(avg) << 32;
        return uint32_t((((w >> shift[0]) & mask[0]) ^ flip[0]) << 24 |
                        (((w >> shift[1]) & mask[1]) ^ flip[1]) << 16 |
                        (((w >> shift[2]) & mask[2]) ^ flip[2]) << 8 |
                        (((w >> shift[3]) & mask[3]) ^ flip[3]));
    }
};

// n pixels through the picks, read at from and written at to (the same place allowed).
using TChannelRow32 = void (*)(const uint32_t* from, uint32_t* to, int n,
                               const TChannelPicks& picks);

void ChannelRow32(const uint32_t* from, uint32_t* to, int n, const TChannelPicks& picks) {
    for (int i = 0; i < n; ++i) to[i] = picks(from[i]);
}

#if defined(NEET_HCY_AVX2)
#define NEET_AVX2 NEET_HCY_AVX2_TARGET

// Eight pixels at a time: one byte shuffle takes every picked channel, the average (when some
// channel wants it: (sum * 0xAAAB) >> 17 is sum / 3 for every sum of three bytes) is spread over
// its bytes, and one exclusive or inverts.
template <bool kAverage>
NEET_AVX2 void ChannelRows8(const uint32_t* from, uint32_t* to, int n, const TChannelPicks& picks) {
    alignas(32) uint8_t order[32];
    for (int i = 0; i < 32; ++i) {
        const uint8_t b = picks.byteFrom[i & 3];
        order[i] = b == 0x80 ? b : uint8_t((i & 12) + b);
    }
    const __m256i shuffle = _mm256_load_si256(reinterpret_cast<const __m256i*>(order));
    const __m256i flip = _mm256_set1_epi32(int(picks.flipBytes));
    const __m256i average = _mm256_set1_epi32(int(picks.averageBytes));
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i third = _mm256_set1_epi32(0xAAAB);
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0,
                                            0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        __m256i out = _mm256_shuffle_epi8(v, shuffle);
        if constexpr (kAverage) {
            const __m256i sum =
                _mm256_add_epi32(_mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(v, 16), byte),
                                                  _mm256_and_si256(_mm256_srli_epi32(v, 8), byte)),
                                 _mm256_and_si256(v, byte));
            const __m256i avg = _mm256_srli_epi32(_mm256_mulhi_epu16(sum, third), 1);
            out = _mm256_or_si256(out, _mm256_and_si256(_mm256_shuffle_epi8(avg, spread), average));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_xor_si256(out, flip));
    }
    ChannelRow32(from + i, to + i, n - i, picks);
}

NEET_AVX2 void ChannelRow32Avx2(const uint32_t* from, uint32_t* to, int n,
                                const TChannelPicks& picks) {
    if (picks.averageBytes)
        ChannelRows8<true>(from, to, n, picks);
    else
        ChannelRows8<false>(from, to, n, picks);
}
#undef NEET_AVX2
#endif

// Chosen once, at the first row; tests force a level to check it against the per-pixel rule.
CCpuDispatch<TChannelRow32> gChannelRow32({
    ChannelRow32, nullptr,
#if defined(NEET_HCY_AVX2)
        ChannelRow32Avx2,
#else
        nullptr,
#endif
        nullptr
});

template <class Tile, int kBits>
bool ChannelOp(const CImageFilter& job, CImageTile<Tile, 128>& image, const int codes[4]) {
    using Pixel = typename CImageTile<Tile, 128>::Pixel;
    const TChannelIndex index = ChannelIndex(codes);
    // The operation ignores the selection (its menu entry is disabled while anything is
    // selected): every tile of the rectangle with content is visited whole.
    CImageFilter whole = job;
    whole.mask = nullptr;
    std::vector<TFilterTileJob<Tile>> tiles;
    if (!CollectFilterTiles(image, whole, TTileTake::kContent, TNoUniformFill(), tiles))
        return false;
    if constexpr (kBits == 8) {
        const TChannelPicks picks(index);
        const TChannelRow32 row = gChannelRow32.Get();
        auto work = [&](TFilterTileJob<Tile>& t) {
            uint32_t* pixels = reinterpret_cast<uint32_t*>(t.tile->pixels);
            row(pixels, pixels, kFilterTile * kFilterTile, picks);
        };
        return RunFilterTiles(tiles, work, job.progress);
    }
    auto work = [&](TFilterTileJob<Tile>& t) {
        Pixel* pixels = reinterpret_cast<Pixel*>(t.tile->pixels);
        for (int i = 0; i < kFilterTile * kFilterTile; ++i)
            pixels[i] = Pixel(ChannelOpWord<kBits>(pixels[i], index));
    };
    return RunFilterTiles(tiles, work, job.progress);
}

template <int kBits>
uint64_t RedOf(uint64_t p) {
    return (p >> (2 * kBits)) & ((uint64_t(1) << kBits) - 1);
}
template <int kBits>
uint64_t BlueOf(uint64_t p) {
    return p & ((uint64_t(1) << kBits) - 1);
}

template <class Tile, int kBits, bool kMasked>
void ChromaticTile(const CImageFilter& job, const CImageTile<Tile, 128>& copy,
                   TFilterTileJob<Tile>& t, int dx, int dy) {
    using Pixel = typename CImageTile<Tile, 128>::Pixel;
    constexpr uint64_t kFull = (uint64_t(1) << kBits) - 1;
    constexpr uint64_t kKeep = ~((kFull << (2 * kBits)) | kFull);
    TTileCoverage coverage;
    if (kMasked) GetTileCoverage(job, copy.width, copy.height, t.originX, t.originY, coverage);
    Pixel* pixels = reinterpret_cast<Pixel*>(t.tile->pixels);
    for (int y = 0; y < kFilterTile; ++y) {
        const int ly = t.originY + y;
        for (int x = 0; x < kFilterTile; ++x) {
            const int lx = t.originX + x;
            const uint64_t p = copy.GetPixel(lx, ly);
            if ((p >> (3 * kBits)) == 0) continue;
            uint32_t m = 255;
            if (kMasked) {
                m = coverage.At(x, y);
                if (m == 0) continue;
            }
            uint64_t red = RedOf<kBits>(copy.GetPixel(lx + dx, ly + dy));
            uint64_t blue = BlueOf<kBits>(copy.GetPixel(lx - dx, ly + dy));
            // Full coverage stores the shifted value itself, as without a selection.
            if (kMasked && m != 255) {
                red = MixAtDepth<kBits>(uint32_t(RedOf<kBits>(p)), uint32_t(red), m);
                blue = MixAtDepth<kBits>(uint32_t(BlueOf<kBits>(p)), uint32_t(blue), m);
            }
            pixels[y * kFilterTile + x] = Pixel((p & kKeep) | red << (2 * kBits) | blue);
        }
    }
}

bool ValidShifts(int dx, int dy) {
    return std::abs(dx) <= kMaxChromaticShift && std::abs(dy) <= kMaxChromaticShift;
}

template <class Tile, int kBits>
bool Chromatic(const CImageFilter& job, CImageTile<Tile, 128>& image,
               const CImageTile<Tile, 128>& copy, int dx, int dy) {
    if (!ValidShifts(dx, dy) || copy.width != image.width || copy.height != image.height)
        return false;
    std::vector<TFilterTileJob<Tile>> tiles;
    if (!CollectFilterTiles(image, job, TTileTake::kContent, TNoUniformFill(), tiles)) return false;
    if (job.mask)
        return RunFilterTiles(
            tiles,
            [&](TFilterTileJob<Tile>& t) {
                ChromaticTile<Tile, kBits, true>(job, copy, t, dx, dy);
            },
            job.progress);
    return RunFilterTiles(
        tiles,
        [&](TFilterTileJob<Tile>& t) { ChromaticTile<Tile, kBits, false>(job, copy, t, dx, dy); },
        job.progress);
}

// The image filtered against a copy of itself made here; false when the copy cannot be had.
template <class Tile, int kBits>
bool ChromaticWithCopy(const CImageFilter& job, CImageTile<Tile, 128>& image, int dx, int dy) {
    CImageTile<Tile, 128> copy;
    if (!copy.Resize(image.width, image.height) || !copy.CopyFrom(image)) return false;
    return Chromatic<Tile, kBits>(job, image, copy, dx, dy);
}

constexpr uint32_t kTints[6] = {0xFF0000u, 0xFFFF00u, 0x00FF00u, 0x00FFFFu, 0x0000FFu, 0xFF00FFu};

struct TBalanced {
    const TColorBalance* amounts;
    uint32_t operator()(uint32_t p) const {
        TPixel32 d = TPixel32::FromWord(p);
        uint32_t balanced = p;
        ColorBalancePixel(balanced, *amounts);
        BlendNormal32(d, TPixel32::FromWord(balanced), 255);
        return d.ToWord();
    }
};

using TBalanceRow32 = void (*)(uint32_t* pixels, int n, const TColorBalance& amounts);

void BalanceRow32(uint32_t* pixels, int n, const TColorBalance& amounts) {
    const TBalanced step{&amounts};
    for (int i = 0; i < n; ++i)
        if (pixels[i] >> 24) pixels[i] = step(pixels[i]);
}

#if defined(NEET_HCY_AVX2)
#define NEET_AVX2 NEET_HCY_AVX2_TARGET

NEET_AVX2 inline __m256i Div255Lanes(__m256i x) {
    const __m256i x1 = _mm256_add_epi32(x, _mm256_set1_epi32(1));
    return _mm256_srli_epi32(_mm256_add_epi32(x1, _mm256_srli_epi32(x1, 8)), 8);
}

// The normal blend's channel: s at weight a over d at weight k = 255 - a.
NEET_AVX2 inline __m256i BlendLanes(__m256i s, __m256i d, __m256i a, __m256i k) {
    return Div255Lanes(_mm256_add_epi32(_mm256_mullo_epi32(s, a), _mm256_mullo_epi32(d, k)));
}

// MixByte toward a tint channel of 0 or 255 (tintFull) by t.
NEET_AVX2 inline __m256i MixTowards(__m256i o, bool tintFull, __m256i t) {
    const __m256i keep = _mm256_mullo_epi32(o, _mm256_sub_epi32(_mm256_set1_epi32(255), t));
    __m256i x = _mm256_add_epi32(keep, _mm256_set1_epi32(1));
    if (tintFull) x = _mm256_add_epi32(x, _mm256_mullo_epi32(t, _mm256_set1_epi32(255)));
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_srli_epi32(x, 8), x), 8);
}

// TBalanced on eight pixels at a time, exactly: the lightness window, the tints mixed in by
// integers, hue and chroma of the mix with the old luma through the shared lanes, then the
// normal blend over the pixel at its alpha.
NEET_AVX2 void BalanceRow32Avx2(uint32_t* pixels, int n, const TColorBalance& amounts) {
    int tintAmount[6];
    uint32_t tintColour[6];
    int tints = 0;
    for (int i = 0; i < 6; ++i) {
        const int a = std::clamp(amounts.amounts[i], 0, 255);
        if (a == 0) continue;
        tintAmount[tints] = a;
        tintColour[tints++] = kTints[i];
    }
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256 k255 = _mm256_set1_ps(255.0f);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i));
        const auto [alpha, clear] = hcy_lanes::AlphaOfPixels(v);
        const __m256i r = _mm256_and_si256(_mm256_srli_epi32(v, 16), byte);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(v, 8), byte);
        const __m256i b = _mm256_and_si256(v, byte);
        const __m256i top = _mm256_max_epi32(_mm256_max_epi32(r, g), b);
        const __m256i bottom = _mm256_min_epi32(_mm256_min_epi32(r, g), b);
        const __m256i lightness = _mm256_srli_epi32(_mm256_add_epi32(top, bottom), 1);
        const __m256i active = _mm256_andnot_si256(
            clear, _mm256_and_si256(_mm256_cmpgt_epi32(lightness, _mm256_set1_epi32(1)),
                                    _mm256_cmpgt_epi32(_mm256_set1_epi32(254), lightness)));
        if (_mm256_movemask_epi8(active) == 0) continue;
        // The old luma (white is never inside the window).
        const __m256 luma = _mm256_add_ps(
            _mm256_add_ps(
                _mm256_mul_ps(_mm256_set1_ps(kLumaR), _mm256_div_ps(_mm256_cvtepi32_ps(r), k255)),
                _mm256_mul_ps(_mm256_set1_ps(kLumaG), _mm256_div_ps(_mm256_cvtepi32_ps(g), k255))),
            _mm256_mul_ps(_mm256_set1_ps(kLumaB), _mm256_div_ps(_mm256_cvtepi32_ps(b), k255)));
        const __m256i w =
            _mm256_sub_epi32(_mm256_set1_epi32(128),
                             _mm256_abs_epi32(_mm256_sub_epi32(lightness, _mm256_set1_epi32(128))));
        __m256i mr = r, mg = g, mb = b;
        for (int t = 0; t < tints; ++t) {
            const __m256i share =
                _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_set1_epi32(tintAmount[t]), w), 9);
            mr = MixTowards(mr, (tintColour[t] >> 16 & 0xFF) != 0, share);
            mg = MixTowards(mg, (tintColour[t] >> 8 & 0xFF) != 0, share);
            mb = MixTowards(mb, (tintColour[t] & 0xFF) != 0, share);
        }
        const hcy_lanes::THcyLanes mixed = hcy_lanes::HcyOfPixels(_mm256_or_si256(
            _mm256_slli_epi32(mr, 16), _mm256_or_si256(_mm256_slli_epi32(mg, 8), mb)));
        const __m256 flat =
            _mm256_or_ps(mixed.grey, _mm256_cmp_ps(mixed.c, _mm256_setzero_ps(), _CMP_EQ_OQ));
        __m256i sr, sg, sb;
        hcy_lanes::RgbOfHcy(mixed.h, mixed.c, luma, flat, sr, sg, sb);
        sr = hcy_lanes::PickInt(active, sr, r);
        sg = hcy_lanes::PickInt(active, sg, g);
        sb = hcy_lanes::PickInt(active, sb, b);
        // The balanced colour over the pixel at its own alpha.
        const __m256i a =
            Div255Lanes(_mm256_mullo_epi32(_mm256_srli_epi32(alpha, 24), _mm256_set1_epi32(255)));
        const __m256i k = _mm256_sub_epi32(_mm256_set1_epi32(255), a);
        const __m256i out = hcy_lanes::PackRgb(alpha, BlendLanes(sr, r, a, k),
                                               BlendLanes(sg, g, a, k), BlendLanes(sb, b, a, k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + i),
                            hcy_lanes::PickInt(clear, v, out));
    }
    BalanceRow32(pixels + i, n - i, amounts);
}
#undef NEET_AVX2
#endif

// Chosen once, at the first row; tests force a level to check it against the per-pixel step.
CCpuDispatch<TBalanceRow32> gBalanceRow32({
    BalanceRow32, nullptr,
#if defined(NEET_HCY_AVX2)
        BalanceRow32Avx2,
#else
        nullptr,
#endif
        nullptr
});

// The balance step with its row form, the build chosen once per kernel call.
struct TBalancedRows {
    const TColorBalance* amounts;
    TBalanceRow32 row = gBalanceRow32.Get();
    uint32_t operator()(uint32_t p) const { return TBalanced{amounts}(p); }
    void Row(uint32_t* pixels, int n) const { row(pixels, n, *amounts); }
};

// Partial coverage blends the balanced colour in at the coverage (times the pixel's alpha).
struct TBalanceMix {
    const TColorBalance* amounts;
    uint32_t operator()(uint32_t o, uint32_t, uint32_t m) const {
        TPixel32 d = TPixel32::FromWord(o);
        uint32_t balanced = o;
        ColorBalancePixel(balanced, *amounts);
        BlendNormal32(d, TPixel32::FromWord(balanced), uint8_t(m));
        return d.ToWord();
    }
};

TFilterSpec Spec(const char* label) {
    TFilterSpec spec;
    spec.label = label;
    spec.testsEditTarget = false;
    return spec;
}

TFilterKernel ChannelOpKernel(int a, int r, int g, int b) {
    return [=](TFilterRun& run) {
        return VisitColourImage(run.images, [&](auto& image) {
            if constexpr (kTileDepth<decltype(image)> == 64)
                return ChannelOp64(run.job, image, a, r, g, b);
            else
                return ChannelOp32(run.job, image, a, r, g, b);
        });
    };
}

TFilterKernel ChromaticKernel(int dx, int dy) {
    return [=](TFilterRun& run) {
        const int sx = int(run.Scaled(dx)), sy = int(run.Scaled(dy));
        return VisitColourImage(run.images, [&](auto& image) {
            if constexpr (kTileDepth<decltype(image)> == 64)
                return ChromaticWithCopy<CImage64, 16>(run.job, image, sx, sy);
            else
                return ChromaticWithCopy<CImage32, 8>(run.job, image, sx, sy);
        });
    };
}

}  // namespace

uint32_t ChannelOpPixel32(uint32_t pixel, const int codes[4]) {
    return uint32_t(ChannelOpWord<8>(pixel, ChannelIndex(codes)));
}

uint64_t ChannelOpPixel64(uint64_t pixel, const int codes[4]) {
    return ChannelOpWord<16>(pixel, ChannelIndex(codes));
}

bool ChannelOp32(const CImageFilter& job, CImageTile32& image, int a, int r, int g, int b) {
    const int codes[4] = {a, r, g, b};
    return ChannelOp<CImage32, 8>(job, image, codes);
}

bool ChannelOp64(const CImageFilter& job, CImageTile64& image, int a, int r, int g, int b) {
    const int codes[4] = {a, r, g, b};
    return ChannelOp<CImage64, 16>(job, image, codes);
}

bool ChromaticAberration32(const CImageFilter& job, CImageTile32& image, const CImageTile32& copy,
                           int dx, int dy) {
    return Chromatic<CImage32, 8>(job, image, copy, dx, dy);
}

bool ChromaticAberration64(const CImageFilter& job, CImageTile64& image, const CImageTile64& copy,
                           int dx, int dy) {
    return Chromatic<CImage64, 16>(job, image, copy, dx, dy);
}

void ColorBalancePixel(uint32_t& pixel, const TColorBalance& amounts) {
    TPixel32 p = TPixel32::FromWord(pixel);
    const int lightness = GetLightness(p.r, p.g, p.b);
    if (lightness < 2 || lightness > 253) return;
    float h, c, y0;
    Pixel32ToHcy(p, h, c, y0);
    const int w = 128 - std::abs(lightness - 128);
    for (int i = 0; i < 6; ++i) {
        const int a = std::clamp(amounts.amounts[i], 0, 255);
        if (a == 0) continue;
        const uint32_t t = uint32_t(a * w) >> 9;
        p.r = uint8_t(MixByte(p.r, (kTints[i] >> 16) & 0xFF, t));
        p.g = uint8_t(MixByte(p.g, (kTints[i] >> 8) & 0xFF, t));
        p.b = uint8_t(MixByte(p.b, kTints[i] & 0xFF, t));
    }
    float y;
    Pixel32ToHcy(p, h, c, y);
    uint32_t r, g, b;
    HcyToRgb(h, c, y0, r, g, b, 255);
    pixel = (pixel & 0xFF000000u) | r << 16 | g << 8 | b;
}

bool ColorBalance32(const CImageFilter& job, CImageTile32& image, const TColorBalance& amounts) {
    return RunColourTiles(job, image, TBalancedRows{&amounts}, TBalanceMix{&amounts});
}

bool SetColorBalanceRowLevel(int level) {
    if (level < 0) {
        gBalanceRow32.ForceBest();
        return true;
    }
    return gBalanceRow32.Force(level);
}

TFilterResult FilterChannelOp(CMangaController& frame, int a, int r, int g, int b,
                              TProgressFunc progress) {
    return ApplyFilterToTargets(frame, Spec(""), progress, ChannelOpKernel(a, r, g, b));
}

bool SetChannelOpRowLevel(int level) {
    if (level < 0) {
        gChannelRow32.ForceBest();
        return true;
    }
    return gChannelRow32.Force(level);
}

void PreviewChannelOp(KeshelCanvas& canvas, int a, int r, int g, int b) {
    TFilterSpec spec = Spec("");
    spec.reach = 0.0;
    const int codes[4] = {a, r, g, b};
    spec.map32 = [picks = TChannelPicks(ChannelIndex(codes)), row = gChannelRow32.Get()](
                     const uint32_t* from, uint32_t* to, int n) { row(from, to, n, picks); };
    PreviewFilterOnTargets(canvas, spec, ChannelOpKernel(a, r, g, b));
}

TFilterResult FilterChromaticAberration(CMangaController& frame, int dx, int dy,
                                        TProgressFunc progress) {
    if (!ValidShifts(dx, dy)) return TFilterResult::kRefused;
    return ApplyFilterToTargets(frame, Spec(kChromaticAberrationLabel), progress,
                                ChromaticKernel(dx, dy));
}

void PreviewChromaticAberration(KeshelCanvas& canvas, int dx, int dy) {
    if (ValidShifts(dx, dy))
        PreviewFilterOnTargets(canvas, Spec(kChromaticAberrationLabel), ChromaticKernel(dx, dy));
}

}  // namespace neet
