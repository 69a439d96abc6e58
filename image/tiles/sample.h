// Small arithmetic the point samplers of the tiled images share with their callers: wrapping a
// coordinate into an image, the bilinear tap weights of a 16.16 position, the divisions by 255
// that turn weighted sums back into pixel values and the bilinear mix of four taps. The samplers
// themselves are members of the tiled image (tile_image.h); they take 16.16 positions in 64 bits,
// so that sources wider or taller than 32767 pixels are reachable.
#pragma once

#include <cstdint>

namespace neet {

// c reduced into 0..size - 1 by floor modulo, any distance away (-1 gives size - 1); 0 when the
// size is not positive.
inline int WrapFloorMod(int c, int size) {
    if (size <= 0) return 0;
    if (static_cast<unsigned>(c) < static_cast<unsigned>(size)) return c;
    const int r = c % size;
    return r < 0 ? r + size : r;
}

// The same for 64-bit coordinates (16.16 positions, texture offsets); 0 when the size is not
// positive.
inline int64_t WrapFloorMod64(int64_t c, int64_t size) {
    if (size <= 0) return 0;
    if (static_cast<uint64_t>(c) < static_cast<uint64_t>(size)) return c;
    const int64_t r = c % size;
    return r < 0 ? r + size : r;
}

// c moved by one period at most: the bicubic samplers' wrap, which leaves far positions outside.
template <class I>
inline I WrapOnce(I c, I size) {
    if (c < 0) c += size;
    if (c >= size) c -= size;
    return c;
}

// Weights of taps (x0, y0), (x0 + 1, y0), (x0, y0 + 1), (x0 + 1, y0 + 1) for the fraction bytes
// fx and fy (0..255); they always sum to 255, and at 128, 128 they are 63, 63, 64, 65.
struct TBilinearWeights {
    uint32_t w00, w10, w01, w11;
};
inline TBilinearWeights BilinearWeights(uint32_t fx, uint32_t fy) {
    TBilinearWeights w;
    w.w00 = ((256 - fx) * (255 - fy)) >> 8;
    w.w10 = ((fx + 1) * (255 - fy)) >> 8;
    w.w01 = ((256 - fx) * fy) >> 8;
    w.w11 = 255 - w.w00 - w.w10 - w.w01;
    return w;
}

// The fraction byte of a 16.16 coordinate.
inline uint32_t FractionByte(int64_t v) {
    return static_cast<uint32_t>(static_cast<uint64_t>(v) >> 8) & 255u;
}

// Weighted 8-bit sums (at most 255 x 255) back to a byte: ((s + 1) + ((s + 1) >> 8)) >> 8.
inline uint32_t Div255Sum8(uint32_t s) {
    const uint32_t t = s + 1;
    return (t + (t >> 8)) >> 8;
}

// s / 255 rounded to nearest, exact for every 32-bit s: the 16-bit sums need it, since the
// byte rounding above loses a unit on them (255 x 65535 would come back as 65534).
inline uint32_t Div255Round(uint32_t s) {
    return static_cast<uint32_t>(((static_cast<uint64_t>(s) + 127) * 0x80808081ull) >> 39);
}

// n / d for d > 0 through a reciprocal inv = 1.0 / d that several quotients by d share; the
// estimate is within one of the quotient (n / d well below 2^52) and is corrected to the exact
// truncated quotient.
inline uint64_t DivByReciprocal(uint64_t n, uint64_t d, double inv) {
    uint64_t q = static_cast<uint64_t>(static_cast<double>(n) * inv);
    if (q * d > n) {
        --q;
    } else if ((q + 1) * d <= n) {
        ++q;
    }
    return q;
}

// Tests: the instruction-set level (ECpuLevel) of the 32-bit tiled images' bilinear rows from now
// on; false, with nothing changed, where that level has no build or the processor lacks it. -1
// goes back to the best level.
bool SetTileBilinearCpuLevel(int level);

namespace sample_detail {

// Colour words hold B, G, R, A of kChannelBits each; single-channel words hold one value.
template <class Pixel>
struct TSampleTraits {
    static constexpr bool kColour = false;
};
template <>
struct TSampleTraits<uint32_t> {
    static constexpr bool kColour = true;
    static constexpr int kChannelBits = 8;
};
template <>
struct TSampleTraits<uint64_t> {
    static constexpr bool kColour = true;
    static constexpr int kChannelBits = 16;
};

// A weighted sum (weights totalling 255) back to one value. Bytes keep the byte rounding of the
// coverage arithmetic; 16-bit values take the exact division, since the byte rounding loses a
// unit on their larger sums.
template <class Pixel>
inline uint32_t DivWeightSum(uint32_t s) {
    if constexpr (sizeof(Pixel) == 1 || sizeof(Pixel) == 4) {
        return Div255Sum8(s);
    } else {
        return Div255Round(s);
    }
}

}  // namespace sample_detail

// The bilinear mix of four taps of one pixel type (uint8_t, uint16_t, 32-bit ARGB, 64-bit
// four-channel words) with weights summing to 255: single channels as their rounded weighted
// mean, colours weighted by alpha (clear taps add no colour) and returned straight, alpha as
// its rounded weighted mean. Opaque taps stay opaque and a uniform set comes back exactly.
template <class Pixel>
inline Pixel MixBilinearTaps(Pixel p00, Pixel p10, Pixel p01, Pixel p11,
                             const TBilinearWeights& w) {
    if constexpr (!sample_detail::TSampleTraits<Pixel>::kColour) {
        const uint32_t s = p00 * w.w00 + p10 * w.w10 + p01 * w.w01 + p11 * w.w11;
        return static_cast<Pixel>(sample_detail::DivWeightSum<Pixel>(s));
    } else {
        constexpr int kBits = sample_detail::TSampleTraits<Pixel>::kChannelBits;
        constexpr uint64_t kMax = (uint64_t(1) << kBits) - 1;
        constexpr int kAlphaShift = 3 * kBits;
        const Pixel p[4] = {p00, p10, p01, p11};
        const uint32_t wt[4] = {w.w00, w.w10, w.w01, w.w11};
        if (((p00 & p10 & p01 & p11) >> kAlphaShift) == kMax) {
            // All opaque: the alpha weights cancel, so each channel is its plain weighted mean
            // (sum of weight x channel, truncated by 255) and the alpha stays full.
            if constexpr (kBits == 8) {
                // Two channels to a word, in 16-bit lanes: a lane's sum is at most 255 x 255,
                // and floor(s / 255) = (s + (s >> 8) + 1) >> 8 there.
                uint32_t rb = 0, g = 0;
                for (int i = 0; i < 4; ++i) {
                    rb += (p[i] & 0x00FF00FFu) * wt[i];
                    g += ((p[i] >> 8) & 0xFFu) * wt[i];
                }
                rb = ((rb + ((rb >> 8) & 0x00FF00FFu) + 0x00010001u) >> 8) & 0x00FF00FFu;
                g = (g + (g >> 8) + 1) >> 8;
                return 0xFF000000u | rb | (g << 8);
            }
            Pixel out = Pixel(kMax) << kAlphaShift;
            for (int c = 0; c < 3; ++c) {
                uint32_t s = 0;
                for (int i = 0; i < 4; ++i) s += wt[i] * uint32_t((p[i] >> (c * kBits)) & kMax);
                out |= Pixel((uint64_t(s) * 0x80808081ull) >> 39) << (c * kBits);
            }
            return out;
        }
        uint64_t sa = 0, sc[3] = {0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            const uint64_t r = ((p[i] >> kAlphaShift) & kMax) * wt[i];
            sa += r;
            for (int c = 0; c < 3; ++c) sc[c] += r * ((p[i] >> (c * kBits)) & kMax);
        }
        if (sa == 0) return 0;
        const double inv = 1.0 / static_cast<double>(sa);
        Pixel out = Pixel(sample_detail::DivWeightSum<Pixel>(static_cast<uint32_t>(sa)))
                    << kAlphaShift;
        for (int c = 0; c < 3; ++c) out |= Pixel(DivByReciprocal(sc[c], sa, inv)) << (c * kBits);
        return out;
    }
}

// What four equal taps mix to: the tap itself, except a clear 64-bit word, which comes back 0 as
// its weighted sum does. A clear 32-bit word keeps its colour, as callers that read the taps
// themselves expect.
template <class Pixel>
inline Pixel MixUniformTaps(Pixel p) {
    if constexpr (sizeof(Pixel) == 8) {
        if ((p >> 48) == 0) return 0;
    }
    return p;
}

// Taps (x0, y0), (x0 + 1, y0), (x0, y0 + 1), (x0 + 1, y0 + 1) mixed at the fraction bytes of the
// 16.16 position (x, y); equal taps as MixUniformTaps gives them.
template <class Pixel>
inline Pixel MixBilinearAt(const Pixel p[4], int64_t x, int64_t y) {
    if (p[0] == p[1] && p[0] == p[2] && p[0] == p[3]) return MixUniformTaps(p[0]);
    return MixBilinearTaps<Pixel>(p[0], p[1], p[2], p[3],
                                  BilinearWeights(FractionByte(x), FractionByte(y)));
}

}  // namespace neet
