/*
 * Reads, writes, samples and flattens pixels of plain images from 1 to 64 bits deep. The checked
 * accessors give 0 or do nothing outside the image, while the unchecked ones leave the bounds to
 * the caller. Blending writes pass the old word through a value kernel and store what it returns.
 * The cubic samplers gather sixteen taps, interpolate four rows and then the column of results,
 * with a shorter path for opaque patches that has to agree with the general one. Checkerboards and
 * flattening share one clipped pixel loop, and FlattenRowOver does the same blend on a bare row,
 * four pixels at a time.
 */
#include "image/plain/pixel_access.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/pixel/blend_single.h"

namespace neet {

namespace {

// The unsigned casts turn a negative coordinate into a huge one (-1 becomes 4294967295), so one
// comparison per axis tests both ends.
inline bool Inside(const CImageBase& img, int x, int y) {
    return static_cast<unsigned>(x) < static_cast<unsigned>(img.width) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(img.height);
}

inline TPixel32 P32(uint32_t w) {
    return TPixel32::FromWord(w);
}
inline TPixel64 P64(uint64_t w) {
    return TPixel64::FromWord(w);
}

inline uint64_t R16(uint64_t t) {
    return Div65535(t);
}

// Floor modulo into 0..n-1; a negative remainder of 0 stays 0.
inline int WrapCoord(int v, int n) {
    // An empty side gives 0 instead of a division by zero.
    if (n <= 0) return 0;
    if (v >= 0) return v % n;
    // Widened before the sign change, because the lowest int has no positive counterpart in 32
    // bits. For v = -3 and n = 5 the remainder is 3 and the result 2.
    const int r = static_cast<int>((-static_cast<int64_t>(v)) % n);
    return r == 0 ? 0 : n - r;
}

// The mask wraps negative values correctly too (-1 & 255 is 255), but only when n is a power of
// two, so pow2 must hold for the very side passed in.
inline int WrapPow2(int v, int n, bool pow2) {
    return pow2 ? (v & (n - 1)) : WrapCoord(v, n);
}

inline uint8_t* Bytes1(CImage1& img, int x, int y) {
    return img.BytePtrUnchecked(x, y);
}

}  // namespace

// --- Kernels ---------------------------------------------------------------------------------

uint32_t PaintPixelValue32(uint32_t old, uint32_t colour, int c) {
    // Coverage c runs 0..255; the casts to uint8_t below keep only its low eight bits.
    const uint32_t ca = colour >> 24;
    if ((old >> 24) == 0) {
        if (c >= 255) return colour;
        // Adding 1 and then a 256th of the sum makes the shift an exact division by 255, rounded
        // down: alpha 200 at coverage 128 gives 25601 + 100 = 25701, and so 100.
        const uint32_t t = ca * static_cast<uint32_t>(c) + 1;
        const uint32_t a = (t + t / 256) >> 8;
        return (colour & 0x00FFFFFFu) | (a << 24);
    }
    // An opaque colour at full coverage replaces whatever was there, so no blend is needed.
    if (ca == 255 && c >= 255) return colour;
    TPixel32 p = P32(old);
    if ((old >> 24) == 255)
        BlendNormal32(p, P32(colour), uint8_t(c));
    else
        BlendLayerNormal32(p, P32(colour), uint8_t(c));
    return p.ToWord();
}

// Alpha is raised to the scaled value and never added to, so repeated strokes at one strength do
// not build up. On a tie the old pixel stays, colour included.
uint32_t MaxAlphaValue32(uint32_t old, uint32_t colour, int c) {
    const uint32_t s = static_cast<uint32_t>(ScaleValue8(static_cast<int>(colour >> 24), c));
    if ((old >> 24) < s) return (colour & 0x00FFFFFFu) | (s << 24);
    return old;
}

// Here c is the alpha to reach, already scaled by the colour's own alpha, as PaintPixelMaxAlpha
// does. A pixel below that alpha takes the colour outright, and one at or above it keeps its alpha
// and only has its channels mixed.
uint64_t SourceOverMaxAlpha64(uint64_t old, uint64_t colour, int c) {
    const uint64_t oa = old >> 48;
    const uint64_t e = static_cast<uint64_t>(c);
    const uint64_t rgb = colour & 0x0000FFFFFFFFFFFFull;
    if (oa < e) return rgb | (e << 48);
    if (oa == 0 && e == 0) return rgb;
    if ((colour >> 48) == 65535 && e == 65535) return rgb | (oa << 48);
    // Source-over of the colour channels at weight e; the old alpha stays.
    const uint64_t p = e * 65535;
    // g is the sum of the two weights used below, oa * (65535 - e) and p, so the quotient is a
    // true average. Over an opaque pixel with e = 32768, an old channel of 0 and a new one of
    // 65535 give 32768.
    const uint64_t g = oa * 65535 + p - e * oa;
    if (g == 0) return old;
    const TPixel64 o = P64(old), s = P64(colour);
    auto ch = [&](uint64_t oc, uint64_t sc) -> uint16_t {
        if (oc == sc) return uint16_t(oc);
        const uint64_t v = (oc * oa * (65535 - e) + p * sc) / g;
        return uint16_t(v > 65535 ? 65535 : v);
    };
    return TPixel64{ch(o.b, s.b), ch(o.g, s.g), ch(o.r, s.r), uint16_t(oa)}.ToWord();
}

uint64_t BlendOver64(uint64_t old, uint64_t colour, int c) {
    const uint64_t a = old >> 48;
    const uint64_t cov = static_cast<uint64_t>(c);
    const uint64_t ca = colour >> 48;
    // A clear pixel has no colour worth mixing, so it takes the new channels whole and only the
    // alpha is scaled by coverage.
    if (a == 0) {
        const uint64_t na = cov >= 65535 ? ca : R16(ca * cov);
        return (colour & 0x0000FFFFFFFFFFFFull) | (na << 48);
    }
    const uint64_t d = R16(ca * cov);
    // cc is the union of the two alphas and divides the channel sums; keep is the part of the old
    // pixel still showing through.
    const uint64_t cc = d + a - R16(d * a);
    if (cc == 0) return old;
    const uint64_t keep = R16((65535 - d) * a);
    const TPixel64 o = P64(old), s = P64(colour);
    auto ch = [&](uint64_t oc, uint64_t sc) -> uint16_t {
        // keep, d and cc are rounded separately and need not add up exactly, so equal channels
        // bypass the division and cannot drift under repeated painting.
        if (oc == sc) return uint16_t(oc);
        const uint64_t v = (oc * keep + sc * d) / cc;
        return uint16_t(v > 65535 ? 65535 : v);
    };
    // The alpha moves towards the colour's own alpha by coverage instead of taking the union cc,
    // so painting a thin colour can also lower it.
    const uint64_t na = R16(cov * ca + (65535 - cov) * a);
    return TPixel64{ch(o.b, s.b), ch(o.g, s.g), ch(o.r, s.r), uint16_t(na > 65535 ? 65535 : na)}
        .ToWord();
}

// --- Reads -----------------------------------------------------------------------------------

uint8_t GetPixel(const CImage1& img, int x, int y) {
    // Pixels lie from the lowest bit up: x = 10 is bit 2 of its byte.
    const uint8_t* b = img.BytePtr(x, y);
    return b ? uint8_t((*b >> (x & 7)) & 1) : 0;
}
uint8_t GetByte(const CImage1& img, int x, int y) {
    const uint8_t* b = img.BytePtr(x, y);
    return b ? *b : 0;
}
uint8_t GetPixel(const CImage8& img, int x, int y) {
    const uint8_t* p = img.PixelPtr(x, y);
    return p ? *p : 0;
}
uint16_t GetPixel(const CImage16& img, int x, int y) {
    const uint16_t* p = img.PixelPtr(x, y);
    return p ? *p : 0;
}
uint32_t GetPixel(const CImage32& img, int x, int y) {
    const uint32_t* p = img.PixelPtr(x, y);
    return p ? *p : 0;
}
uint32_t GetPixelClean(const CImage32& img, int x, int y) {
    const uint32_t v = GetPixel(img, x, y);
    // Clear pixels can still carry colour bits, as PaintPixelValue32 leaves them at coverage 0.
    // Dropping them lets every clear pixel read as the same word.
    return (v >> 24) ? v : 0;
}
uint64_t GetPixel(const CImage64& img, int x, int y) {
    const uint64_t* p = img.PixelPtr(x, y);
    return p ? *p : 0;
}
uint64_t GetPixelClean(const CImage64& img, int x, int y) {
    const uint64_t v = GetPixel(img, x, y);
    return (v >> 48) ? v : 0;
}

// --- 1-bit writes ----------------------------------------------------------------------------

uint8_t SetPixel(CImage1& img, int x, int y, int v) {
    if (!Inside(img, x, y)) return 0;
    SetPixelUnchecked(img, x, y, v);
    // The answer is the whole byte after the write, with the seven neighbouring pixels in it, not
    // the bit alone.
    return *Bytes1(img, x, y);
}
void SetByte(CImage1& img, int x, int y, uint8_t byte) {
    if (Inside(img, x, y)) *Bytes1(img, x, y) = byte;
}
void OrPixel(CImage1& img, int x, int y, int v) {
    // Only the lowest bit of v counts, so v = 2 changes nothing here, while AndPixel takes it as 0
    // and clears the pixel.
    if (Inside(img, x, y) && (v & 1)) *Bytes1(img, x, y) |= uint8_t(1u << (x & 7));
}
void AndPixel(CImage1& img, int x, int y, int v) {
    if (Inside(img, x, y) && !(v & 1)) *Bytes1(img, x, y) &= uint8_t(~(1u << (x & 7)));
}
void SetPixelMasked(CImage1& img, int x, int y, int v, int mask) {
    // The mask is a threshold, not a weight: 127 leaves the pixel alone and 128 writes it in full.
    if (mask >= 128) SetPixel(img, x, y, v);
}
// The caller must have checked the coordinates; the other seven pixels of the byte are kept.
void SetPixelUnchecked(CImage1& img, int x, int y, int v) {
    uint8_t* b = Bytes1(img, x, y);
    const uint8_t bit = uint8_t(1u << (x & 7));
    *b = uint8_t((*b & ~bit) | ((v & 1) ? bit : 0));
}

// --- 8-bit writes ----------------------------------------------------------------------------

void SetPixel(CImage8& img, int x, int y, uint8_t v) {
    if (uint8_t* p = img.PixelPtr(x, y)) *p = v;
}
void BlendPixel(CImage8& img, int x, int y, uint8_t v, int a) {
    if (uint8_t* p = img.PixelPtr(x, y)) *p = BlendValueTrunc8(*p, v, a);
}
void PaintPixel(CImage8& img, int x, int y, uint8_t v, int a) {
    if (uint8_t* p = img.PixelPtr(x, y)) *p = PaintValue8(*p, v, a);
}
void MaxPixel(CImage8& img, int x, int y, uint8_t v) {
    uint8_t* p = img.PixelPtr(x, y);
    if (p && v >= *p) *p = v;
}
void MaxPixelScaled(CImage8& img, int x, int y, uint8_t v, int a) {
    uint8_t* p = img.PixelPtr(x, y);
    if (!p) return;
    // The scaled value is compared as an int and narrowed only once it is known to be stored.
    const int s = ScaleValue8(v, a);
    if (s >= *p) *p = uint8_t(s);
}
void MinPixel(CImage8& img, int x, int y, uint8_t v) {
    uint8_t* p = img.PixelPtr(x, y);
    if (p && *p >= v) *p = v;
}
void SetPixelUnchecked(CImage8& img, int x, int y, uint8_t v) {
    *img.PixelPtrUnchecked(x, y) = v;
}

// --- 16-bit writes ---------------------------------------------------------------------------

void SetPixel(CImage16& img, int x, int y, uint16_t v) {
    if (uint16_t* p = img.PixelPtr(x, y)) *p = v;
}
void BlendPixel(CImage16& img, int x, int y, uint16_t v, int c) {
    if (uint16_t* p = img.PixelPtr(x, y)) *p = PaintValue16(*p, v, c);
}
void MaxPixel(CImage16& img, int x, int y, uint16_t v) {
    uint16_t* p = img.PixelPtr(x, y);
    if (p && v >= *p) *p = v;
}
void MaxPixelScaled(CImage16& img, int x, int y, uint16_t v, int a) {
    uint16_t* p = img.PixelPtr(x, y);
    if (!p) return;
    const int s = ScaleValue16(v, a);
    if (s >= *p) *p = uint16_t(s);
}
void SetPixelUnchecked(CImage16& img, int x, int y, uint16_t v) {
    *img.PixelPtrUnchecked(x, y) = v;
}

// --- 32-bit writes ---------------------------------------------------------------------------

void SetPixel(CImage32& img, int x, int y, uint32_t v) {
    if (uint32_t* p = img.PixelPtr(x, y)) *p = v;
}
void BlendPixel(CImage32& img, int x, int y, uint32_t colour, int c) {
    if (uint32_t* p = img.PixelPtr(x, y)) {
        TPixel32 t = P32(*p);
        BlendNormal32(t, P32(colour), uint8_t(c));
        *p = t.ToWord();
    }
}
void BlendPixelInside(CImage32& img, int x, int y, uint32_t colour, int c) {
    uint32_t* p = img.PixelPtr(x, y);
    // Clear pixels are left alone, so the colour stays within the shape already painted.
    if (p && (*p >> 24)) BlendPixel(img, x, y, colour, c);
}
void AddPixel(CImage32& img, int x, int y, uint32_t colour, int c) {
    if (uint32_t* p = img.PixelPtr(x, y)) {
        TPixel32 t = P32(*p);
        BlendAdd32(t, P32(colour), uint8_t(c));
        *p = t.ToWord();
    }
}
void MaxAlphaPixel(CImage32& img, int x, int y, uint32_t colour, int c) {
    if (uint32_t* p = img.PixelPtr(x, y)) *p = MaxAlphaValue32(*p, colour, c);
}
void PaintPixel(CImage32& img, int x, int y, uint32_t colour, int c) {
    if (uint32_t* p = img.PixelPtr(x, y)) *p = PaintPixelValue32(*p, colour, c);
}
void SetPixelUnchecked(CImage32& img, int x, int y, uint32_t v) {
    *img.PixelPtrUnchecked(x, y) = v;
}

// --- 64-bit writes ---------------------------------------------------------------------------

void SetPixel(CImage64& img, int x, int y, uint64_t v) {
    if (uint64_t* p = img.PixelPtr(x, y)) *p = v;
}
void BlendPixelNormal(CImage64& img, int x, int y, uint64_t colour, int c) {
    if (uint64_t* p = img.PixelPtr(x, y)) {
        TPixel64 t = P64(*p);
        BlendNormal64(t, P64(colour), uint16_t(c));
        *p = t.ToWord();
    }
}
void BlendPixel(CImage64& img, int x, int y, uint64_t colour, int c) {
    if (uint64_t* p = img.PixelPtr(x, y)) {
        TPixel64 t = P64(*p);
        BlendLayerNormal64(t, P64(colour), uint16_t(c));
        *p = t.ToWord();
    }
}
void BlendOverPixel(CImage64& img, int x, int y, uint64_t colour, int c) {
    if (uint64_t* p = img.PixelPtr(x, y)) *p = BlendOver64(*p, colour, c);
}
void PaintPixelMaxAlpha(CImage64& img, int x, int y, uint64_t colour, int c) {
    // The kernel expects the alpha to reach, so coverage is multiplied into the colour's alpha
    // before the call.
    if (uint64_t* p = img.PixelPtr(x, y))
        *p = SourceOverMaxAlpha64(*p, colour, ScaleValue16(int(colour >> 48), c));
}
void SetPixelUnchecked(CImage64& img, int x, int y, uint64_t v) {
    *img.PixelPtrUnchecked(x, y) = v;
}

// --- Samplers --------------------------------------------------------------------------------

uint8_t SampleWrap(const CImage1& img, int x, int y) {
    // A 1-bit image always takes the modulo; the deeper ones below use the mask when isPow2 is
    // set, which has to cover width and height alike.
    return GetPixel(img, WrapCoord(x, img.width), WrapCoord(y, img.height));
}
uint8_t SampleWrap(const CImage8& img, int x, int y) {
    return GetPixel(img, WrapPow2(x, img.width, img.isPow2), WrapPow2(y, img.height, img.isPow2));
}
uint32_t SampleWrap(const CImage32& img, int x, int y) {
    return GetPixel(img, WrapPow2(x, img.width, img.isPow2), WrapPow2(y, img.height, img.isPow2));
}

namespace {
template <class Img, class P>
void GetQuadT(const Img& img, int x, int y, P out[4]) {
    // With the whole block inside, two row pointers serve all four reads. At an edge each pixel is
    // read with its own check, and those outside come back as 0.
    if (x >= 0 && y >= 0 && x + 1 < img.width && y + 1 < img.height) {
        const P* p = img.PixelPtr(x, y);
        const P* q = img.PixelPtr(x, y + 1);
        // The order is top left, top right, bottom left, bottom right.
        out[0] = p[0];
        out[1] = p[1];
        out[2] = q[0];
        out[3] = q[1];
        return;
    }
    out[0] = GetPixel(img, x, y);
    out[1] = GetPixel(img, x + 1, y);
    out[2] = GetPixel(img, x, y + 1);
    out[3] = GetPixel(img, x + 1, y + 1);
}
inline bool BlockInside(const CImageBase& img, int x, int y) {
    return x >= 0 && y >= 0 && x + 1 < img.width && y + 1 < img.height;
}
}  // namespace

void GetQuad(const CImage8& img, int x, int y, uint8_t out[4]) {
    GetQuadT(img, x, y, out);
}
void GetQuad(const CImage32& img, int x, int y, uint32_t out[4]) {
    GetQuadT(img, x, y, out);
}

// The pixel and its right and lower neighbours must lie inside. The width is passed as the step to
// the next row, so the rows have to lie packed one after another.
uint8_t Average2x2(const CImage8& img, int x, int y) {
    return Average2x2Value8(img.PixelPtrUnchecked(x, y), img.width);
}
uint8_t Average2x2Clipped(const CImage8& img, int x, int y) {
    // A block that crosses the edge gives 0, not the average of the part that is inside.
    return BlockInside(img, x, y) ? Average2x2(img, x, y) : 0;
}
uint16_t Average2x2(const CImage16& img, int x, int y) {
    return Average2x2Value16(img.PixelPtrUnchecked(x, y), img.width);
}
uint16_t Average2x2Clipped(const CImage16& img, int x, int y) {
    return BlockInside(img, x, y) ? Average2x2(img, x, y) : 0;
}
uint32_t Average2x2(const CImage32& img, int x, int y) {
    // The cast relies on TPixel32 having the size and channel order of the stored word.
    return TPixel32::Average2x2(reinterpret_cast<const TPixel32*>(img.PixelPtrUnchecked(x, y)),
                                img.width)
        .ToWord();
}
uint32_t Average2x2Clipped(const CImage32& img, int x, int y) {
    return BlockInside(img, x, y) ? Average2x2(img, x, y) : 0;
}
uint64_t Average2x2(const CImage64& img, int x, int y) {
    return TPixel64::Average2x2(reinterpret_cast<const TPixel64*>(img.PixelPtrUnchecked(x, y)),
                                img.width)
        .ToWord();
}

namespace {
// Set bits among bits (x & 7) and (x & 7) + 1 of b; at bit 7 only one lies in the byte.
inline int PairBits(uint8_t b, int bit) {
    // Indexed by the two bits themselves: 01 and 10 count one, 11 counts two.
    static const int kCount[4] = {0, 1, 1, 2};
    return kCount[(b >> bit) & (bit == 7 ? 1 : 3)];
}
inline int CoverageOf(uint8_t c, uint8_t d, int x) {
    // Bytes all clear or all set are answered without counting, whatever x is.
    if (c == 0 && d == 0) return 0;
    if (c == 255 && d == 255) return 255;
    const int s = PairBits(c, x & 7) + PairBits(d, x & 7);
    // Each set pixel of the 2 x 2 block adds 64, giving 0, 64, 128 or 192, and four are held from
    // 256 to 255. When x & 7 is 7 the right-hand column lies in the next byte and is not counted,
    // so mixed bytes reach 128 at most.
    return s * 64 > 255 ? 255 : s * 64;
}
}  // namespace

// Row y + 1 must exist as well, since both bytes are read unchecked.
int SampleCoverage(const CImage1& img, int x, int y) {
    return CoverageOf(*img.BytePtrUnchecked(x, y), *img.BytePtrUnchecked(x, y + 1), x);
}
int SampleCoverageClipped(const CImage1& img, int x, int y) {
    const uint8_t c = GetByte(img, x, y);
    // Below the last row the pixels count as clear, so coverage fades at the bottom edge.
    const uint8_t d = y + 1 < img.height ? GetByte(img, x, y + 1) : 0;
    return CoverageOf(c, d, x);
}

// --- Cubic interpolation -------------------------------------------------------------------

float CubicKernel(float x) {
    const float a = std::fabs(x);
    // The two pieces join at distance 1, where both give 0, and the kernel is 1 at distance 0, so
    // a sample exactly on a pixel returns that pixel.
    if (a <= 1.0f) return 1.25f * a * a * a - 2.25f * a * a + 1.0f;
    if (a <= 2.0f) return -0.75f * a * a * a + 3.75f * a * a - 6.0f * a + 3.0f;
    return 0.0f;  // NaN lands here too, so every weight stays finite
}

namespace {

struct TCubicWeights {
    float k0, k1, k2, k3;
};
inline TCubicWeights CubicWeights(float t) {
    // t runs from s1 (0) to s2 (1), and each weight comes from its tap's distance. At t = 0.5 they
    // are -0.09375, 0.59375, 0.59375 and -0.09375, which add up to 1.
    return {CubicKernel(t + 1.0f), CubicKernel(t), CubicKernel(1.0f - t), CubicKernel(2.0f - t)};
}

// v clamped to [lo, hi] before the truncation: the same result as truncating first and then
// clamping (lo >= 0), with no conversion of an out-of-range value.
template <class R, class F>
inline R ClampTrunc(F v, R lo, R hi) {
    // Written as a negation so that NaN also ends at lo and never reaches the cast.
    if (!(v >= F(lo))) return lo;
    if (v >= F(hi)) return hi;
    return static_cast<R>(v);
}

template <class P>
P CubicValue(P s0, P s1, P s2, P s3, const TCubicWeights& k) {
    // Flat areas are common, and the clamp would give this same value after all the arithmetic.
    if (s0 == s1 && s0 == s2 && s0 == s3) return s0;
    // The 0.45 before truncation rounds almost to nearest: 10.6 becomes 11, but 10.5 stays 10.
    const float v = k.k0 * s0 + k.k1 * s1 + k.k2 * s2 + k.k3 * s3 + 0.45f;
    const P lo = std::min(std::min(s0, s1), std::min(s2, s3));
    const P hi = std::max(std::max(s0, s1), std::max(s2, s3));
    // The outer weights are negative, so the sum can overshoot the taps: 0, 255, 255, 0 at t = 0.5
    // comes to about 303 and is held to 255. This stops halos along hard edges.
    return ClampTrunc<P>(v, lo, hi);
}

// Colour words of four channels of Bits bits, B, G, R, A from the lowest bits up. The 64-bit
// premultiplied sums reach 2^33, past what a float holds to the unit, so they add in double.
template <class P, int Bits>
P CubicColour(P s0, P s1, P s2, P s3, const TCubicWeights& kw) {
    if (s0 == s1 && s0 == s2 && s0 == s3) return s0;
    using Acc = std::conditional_t<(Bits > 8), double, float>;
    using Int = std::conditional_t<(Bits > 8), int64_t, int32_t>;
    constexpr P kMax = (P(1) << Bits) - 1;
    const P s[4] = {s0, s1, s2, s3};
    const Acc k[4] = {Acc(kw.k0), Acc(kw.k1), Acc(kw.k2), Acc(kw.k3)};
    Int ch[4][4], lo[4], hi[4];  // by channel B, G, R, A, then tap
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 4; ++i) ch[c][i] = Int((s[i] >> (c * Bits)) & kMax);
        lo[c] = std::min(std::min(ch[c][0], ch[c][1]), std::min(ch[c][2], ch[c][3]));
        hi[c] = std::max(std::max(ch[c][0], ch[c][1]), std::max(ch[c][2], ch[c][3]));
    }
    auto sum = [&](const Int* v) {
        return k[0] * Acc(v[0]) + k[1] * Acc(v[1]) + k[2] * Acc(v[2]) + k[3] * Acc(v[3]) +
               Acc(0.45f);
    };
    P out = 0;
    // The lowest alpha is already full, so all four taps are opaque and the channels need no
    // weighting by alpha.
    if (lo[3] == Int(kMax)) {
        for (int c = 0; c < 3; ++c)
            out |= P(ClampTrunc<Int>(sum(ch[c]), lo[c], hi[c])) << (c * Bits);
        return out | (kMax << (3 * Bits));
    }
    // Whole values with the sign kept: the negative lobes can make the alpha sum negative.
    const int64_t alpha = static_cast<int64_t>(sum(ch[3]));
    for (int c = 0; c < 3; ++c) {
        Int premul[4];
        // Weighting by alpha keeps the colour of clear taps out of the result. With one opaque tap
        // of 200 at weight 0.59375 among clear ones, the sums are 30281 and 151, whose quotient is
        // again 200.
        for (int i = 0; i < 4; ++i) premul[i] = ch[c][i] * ch[3][i];
        int64_t v = static_cast<int64_t>(sum(premul));
        // When alpha truncates to 0 the undivided sum goes on to the clamp, which still holds it
        // within the range of the taps.
        if (alpha != 0) v /= alpha;
        out |= P(std::min<int64_t>(std::max<int64_t>(v, lo[c]), hi[c])) << (c * Bits);
    }
    return out | (P(std::min<int64_t>(std::max<int64_t>(alpha, lo[3]), hi[3])) << (3 * Bits));
}

// The weights come in once per axis: a patch makes five cubics of two fractions.
template <class P>
P CubicOf(P s0, P s1, P s2, P s3, const TCubicWeights& k) {
    // The word size picks the meaning: four and eight bytes are colour words of four channels,
    // while smaller types are single values.
    if constexpr (sizeof(P) == 4) {
        return CubicColour<P, 8>(s0, s1, s2, s3, k);
    } else if constexpr (sizeof(P) == 8) {
        return CubicColour<P, 16>(s0, s1, s2, s3, k);
    } else {
        return CubicValue<P>(s0, s1, s2, s3, k);
    }
}
template <class P>
P CubicOf(P s0, P s1, P s2, P s3, float t) {
    return CubicOf<P>(s0, s1, s2, s3, CubicWeights(t));
}

// One channel of a patch whose taps are all opaque, as the colour cubic computes it: there each
// channel goes its own way, and four equal words give the same value as the clamp.
template <class P, int Bits>
uint32_t OpaquePatchChannel(const P* taps, int shift, const TCubicWeights& kx,
                            const TCubicWeights& ky) {
    using Acc = std::conditional_t<(Bits > 8), double, float>;
    constexpr P kMax = (P(1) << Bits) - 1;
    auto cubic = [](const int32_t* v, const TCubicWeights& k) {
        const int32_t lo = std::min(std::min(v[0], v[1]), std::min(v[2], v[3]));
        const int32_t hi = std::max(std::max(v[0], v[1]), std::max(v[2], v[3]));
        const Acc sum = Acc(k.k0) * Acc(v[0]) + Acc(k.k1) * Acc(v[1]) + Acc(k.k2) * Acc(v[2]) +
                        Acc(k.k3) * Acc(v[3]) + Acc(0.45f);
        return ClampTrunc<int32_t>(sum, lo, hi);
    };
    int32_t col[4];
    for (int r = 0; r < 4; ++r) {
        int32_t row[4];
        for (int i = 0; i < 4; ++i) row[i] = int32_t((taps[4 * r + i] >> shift) & kMax);
        // Each row result is clamped and truncated before the column cubic uses it, just as whole
        // words are in the general path. Keeping fractions here would make opaque patches differ
        // from their translucent neighbours.
        col[r] = cubic(row, kx);
    }
    return uint32_t(cubic(col, ky));
}

#if defined(__SSE2__)
// The same for an opaque 32-bit patch with the four channels side by side in one register: the
// products and sums in the same order, the clamp before the truncation as above.
inline uint32_t OpaquePatch32(const uint32_t* taps, const TCubicWeights& kx,
                              const TCubicWeights& ky) {
    const __m128i zero = _mm_setzero_si128();
    auto unpack = [&](uint32_t p) {
        const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p)), zero);
        // Each byte widens to a 32-bit lane and then to a float, which holds 0..255 exactly.
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(b, zero));
    };
    auto cubic = [](__m128 a, __m128 b, __m128 c, __m128 d, const TCubicWeights& k) {
        const __m128 lo = _mm_min_ps(_mm_min_ps(a, b), _mm_min_ps(c, d));
        const __m128 hi = _mm_max_ps(_mm_max_ps(a, b), _mm_max_ps(c, d));
        __m128 v = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(k.k0), a), _mm_mul_ps(_mm_set1_ps(k.k1), b));
        v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(k.k2), c));
        v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(k.k3), d));
        v = _mm_add_ps(v, _mm_set1_ps(0.45f));
        return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, lo), hi));
    };
    __m128 col[4];
    for (int r = 0; r < 4; ++r) {
        const uint32_t* t = taps + 4 * r;
        // Truncated to integers and turned back into floats, so the column cubic starts from the
        // same whole values as the scalar path.
        col[r] = _mm_cvtepi32_ps(cubic(unpack(t[0]), unpack(t[1]), unpack(t[2]), unpack(t[3]), kx));
    }
    __m128i v = cubic(col[0], col[1], col[2], col[3], ky);
    // Both packs only narrow, since the values already lie within 0..255. The alpha lane had
    // sixteen taps of 255, so its clamp has returned 255 and the pixel stays opaque.
    v = _mm_packs_epi32(v, v);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
}
#endif

template <class P>
P CubicPatch(const P* taps, float tx, float ty) {
    const TCubicWeights kx = CubicWeights(tx);
    if constexpr (sizeof(P) >= 4) {
        // All sixteen opaque (the common case inside a painted layer): channel by channel.
        constexpr int kBits = sizeof(P) == 4 ? 8 : 16;
        constexpr P kMax = (P(1) << kBits) - 1;
        // The AND keeps an alpha bit only where all sixteen taps have it, so a full alpha field
        // proves that every tap is opaque.
        P all = taps[0];
        for (int i = 1; i < 16; ++i) all &= taps[i];
        if ((all >> (3 * kBits)) == kMax) {
            const TCubicWeights ky = CubicWeights(ty);
#if defined(__SSE2__)
            if constexpr (kBits == 8) return OpaquePatch32(taps, kx, ky);
#endif
            P out = kMax << (3 * kBits);
            for (int c = 0; c < 3; ++c)
                out |= P(OpaquePatchChannel<P, kBits>(taps, c * kBits, kx, ky)) << (c * kBits);
            return out;
        }
    }
    P col[4];
    for (int r = 0; r < 4; ++r) {
        const P* row = taps + 4 * r;
        // The rows share one set of horizontal weights; the vertical ones are used once, on the
        // four results.
        col[r] = CubicOf<P>(row[0], row[1], row[2], row[3], kx);
    }
    return CubicOf<P>(col[0], col[1], col[2], col[3], CubicWeights(ty));
}

// The 16.16 fraction's top byte as t in 0..1 (byte 255 gives exactly 1).
inline float CubicFraction(int v) {
    // Only 256 positions between two pixels are told apart: a fraction of 0x8000 gives 128 / 255,
    // slightly above one half.
    return static_cast<float>((static_cast<uint32_t>(v) >> 8) & 255u) / 255.0f;
}

template <class Img, class P>
bool SampleBicubicT(const Img& img, int x, int y, P& out, bool wrap) {
    // The shift rounds down for negative coordinates as well, which matches the fraction taken
    // from the low bits: -1 is pixel -1 with t = 1.
    const int x0 = x >> 16, y0 = y >> 16;
    P taps[16];
    for (int j = 0; j < 4; ++j) {
        int ry = y0 - 1 + j;
        if (wrap) {
            // One image size is added or taken away at most, so wrapping works for taps less than
            // one size beyond an edge. A tap still outside after that reads as 0, as every outside
            // tap does without wrap.
            if (ry < 0) ry += img.height;
            if (ry >= img.height) ry -= img.height;
        }
        for (int i = 0; i < 4; ++i) {
            int rx = x0 - 1 + i;
            if (wrap) {
                if (rx < 0) rx += img.width;
                if (rx >= img.width) rx -= img.width;
            }
            taps[4 * j + i] = GetPixel(img, rx, ry);
        }
    }
    out = CubicPatch<P>(taps, CubicFraction(x), CubicFraction(y));
    // The answer is true even when every tap lay outside and the value is 0.
    return true;
}

}  // namespace

uint8_t InterpolateCubic8(uint8_t s0, uint8_t s1, uint8_t s2, uint8_t s3, float t) {
    return CubicOf<uint8_t>(s0, s1, s2, s3, t);
}
uint16_t InterpolateCubic16(uint16_t s0, uint16_t s1, uint16_t s2, uint16_t s3, float t) {
    return CubicOf<uint16_t>(s0, s1, s2, s3, t);
}
uint32_t CubicInterpolate32(uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3, float t) {
    return CubicOf<uint32_t>(s0, s1, s2, s3, t);
}
uint64_t InterpolateCubic64(uint64_t s0, uint64_t s1, uint64_t s2, uint64_t s3, float t) {
    return CubicOf<uint64_t>(s0, s1, s2, s3, t);
}
uint8_t InterpolateCubicPatch(const uint8_t taps[16], float tx, float ty) {
    return CubicPatch(taps, tx, ty);
}
uint16_t InterpolateCubicPatch(const uint16_t taps[16], float tx, float ty) {
    return CubicPatch(taps, tx, ty);
}
uint32_t InterpolateCubicPatch(const uint32_t taps[16], float tx, float ty) {
    return CubicPatch(taps, tx, ty);
}
uint64_t InterpolateCubicPatch(const uint64_t taps[16], float tx, float ty) {
    return CubicPatch(taps, tx, ty);
}

bool SampleBicubic(const CImage8& img, int x, int y, uint8_t& out, bool wrap) {
    return SampleBicubicT(img, x, y, out, wrap);
}
bool SampleBicubic(const CImage16& img, int x, int y, uint16_t& out, bool wrap) {
    return SampleBicubicT(img, x, y, out, wrap);
}
bool SampleBicubic(const CImage32& img, int x, int y, uint32_t& out, bool wrap) {
    return SampleBicubicT(img, x, y, out, wrap);
}
bool SampleBicubic(const CImage64& img, int x, int y, uint64_t& out, bool wrap) {
    return SampleBicubicT(img, x, y, out, wrap);
}

// --- Checkerboards ---------------------------------------------------------------------------

namespace {
// Clips (x, y, w, h) to the image; false when nothing is left.
bool ClipToImage(const CImageBase& img, int& x, int& y, int& w, int& h) {
    // Added in 64 bits, so a far corner past the int range is clipped instead of overflowing. A
    // zero or negative size ends in the false answer, with the arguments unchanged.
    int64_t x0 = x, y0 = y, x1 = int64_t(x) + w, y1 = int64_t(y) + h;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > img.width) x1 = img.width;
    if (y1 > img.height) y1 = img.height;
    if (x1 <= x0 || y1 <= y0) return false;
    x = int(x0);
    y = int(y0);
    w = int(x1 - x0);
    h = int(y1 - y0);
    return true;
}

inline uint32_t CheckerAt(int X, int Y, uint32_t c0, uint32_t c1, int d, int g, int h) {
    // d is the full period of two squares and must be a power of two for the mask to act as a
    // modulo. With d = 16 and no offset, pixel (0, 0) gets c0, (8, 0) gets c1 and (8, 8) gets c0
    // again.
    const bool rowHalf = ((Y - h) & (d - 1)) < d / 2;
    const bool colHalf = ((X - g) & (d - 1)) < d / 2;
    return rowHalf != colHalf ? c1 : c0;
}

inline uint32_t FlattenOver(uint32_t p, uint32_t back) {
    const uint32_t a = p >> 24;
    if (a == 255) return p;
    // A clear pixel takes the background word as it is, alpha included, whereas a blended one is
    // always made opaque.
    if (a == 0) return back;
    uint32_t out = 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) {
        const uint32_t t = ((p >> sh) & 0xFF) * a + ((back >> sh) & 0xFF) * (255 - a) + 1;
        // The same exact division by 255 as in PaintPixelValue32: 200 at alpha 128 over 100 sums
        // to 38301 with the 1, and gives 150.
        out |= (((t + (t >> 8)) >> 8) & 0xFF) << sh;
    }
    return out;
}

template <class Fn>
void ForEachPixel(CImage32& img, int x, int y, int w, int h, Fn fn) {
    if (!ClipToImage(img, x, y, w, h)) return;
    for (int Y = y; Y < y + h; ++Y) {
        uint32_t* row = img.PixelPtr(x, Y);
        // A row without a pointer is skipped, and the others are still drawn.
        if (!row) continue;
        // fn receives image coordinates, not positions in the rectangle, so a pattern redrawn
        // piece by piece joins without a seam.
        for (int i = 0; i < w; ++i) row[i] = fn(x + i, Y, row[i]);
    }
}
}  // namespace

void CheckerRect(CImage32& img, int x, int y, int w, int h, uint32_t colour0, uint32_t colour1,
                 int d, int ox, int oy) {
    if (d <= 0) return;
    // Bringing the offsets into 0..d-1 keeps the subtraction in CheckerAt from overflowing for
    // large offsets and leaves the pattern unchanged, since it repeats every d pixels.
    const int g = WrapCoord(ox, d), hh = WrapCoord(oy, d);
    ForEachPixel(img, x, y, w, h, [&](int X, int Y, uint32_t) {
        return CheckerAt(X, Y, colour0, colour1, d, g, hh);
    });
}
void Checker(CImage32& img, uint32_t colour0, uint32_t colour1, int d) {
    CheckerRect(img, 0, 0, img.width, img.height, colour0, colour1, d, 0, 0);
}
void CheckerOffset(CImage32& img, uint32_t colour0, uint32_t colour1, int d, int ox, int oy) {
    CheckerRect(img, 0, 0, img.width, img.height, colour0, colour1, d, ox, oy);
}
void FlattenOnCheckerRect(CImage32& img, int x, int y, int w, int h, uint32_t colour0,
                          uint32_t colour1, int d, int ox, int oy) {
    if (d <= 0) return;
    const int g = WrapCoord(ox, d), hh = WrapCoord(oy, d);
    ForEachPixel(img, x, y, w, h, [&](int X, int Y, uint32_t p) {
        // Both squares are picked per pixel even where the pixel is opaque; FlattenOver then
        // returns it unchanged.
        return FlattenOver(p, CheckerAt(X, Y, colour0, colour1, d, g, hh));
    });
}
void FlattenOnChecker(CImage32& img, uint32_t colour0, uint32_t colour1, int d) {
    FlattenOnCheckerRect(img, 0, 0, img.width, img.height, colour0, colour1, d, 0, 0);
}
void FlattenOnCheckerOffset(CImage32& img, uint32_t colour0, uint32_t colour1, int d, int ox,
                            int oy) {
    FlattenOnCheckerRect(img, 0, 0, img.width, img.height, colour0, colour1, d, ox, oy);
}
void FlattenOnColorRect(CImage32& img, int x, int y, int w, int h, uint32_t colour) {
    ForEachPixel(img, x, y, w, h, [&](int, int, uint32_t p) { return FlattenOver(p, colour); });
}
void FlattenOnColor(CImage32& img, uint32_t colour) {
    FlattenOnColorRect(img, 0, 0, img.width, img.height, colour);
}

namespace {

// Has to match the four-pixel path of FlattenRowOver bit for bit, because one row can pass through
// both. An opaque pixel needs no case of its own: its channel times 255 divides back exactly.
uint32_t FlattenPixelOver(uint32_t p, uint32_t k) {
    const uint32_t a = p >> 24;
    if (a == 0) return k;
    uint32_t out = 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) {
        const uint32_t v = ((p >> sh) & 255) * a + ((k >> sh) & 255) * (255 - a);
        out |= (((v + 1 + ((v + 1) >> 8)) >> 8) & 255) << sh;
    }
    return out;
}

// Two pixels' channels in 16-bit lanes, blended over two background pixels' by the alpha lanes.
__m128i FlattenLanes(__m128i p, __m128i k) {
    // The two shuffles copy each pixel's alpha, lane 3 of its half, over all four of its lanes.
    __m128i a = _mm_shufflelo_epi16(p, _MM_SHUFFLE(3, 3, 3, 3));
    a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i v = _mm_add_epi16(_mm_mullo_epi16(p, a),
                                    _mm_mullo_epi16(k, _mm_sub_epi16(_mm_set1_epi16(255), a)));
    const __m128i t = _mm_add_epi16(v, _mm_set1_epi16(1));
    // The shifts must be the unsigned kind, as sums go up to 65025 and would be negative in signed
    // lanes. The largest total, 65026 + 254, still fits 16 bits. The alpha lanes hold no useful
    // value here, and the caller overwrites them.
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

}  // namespace

void FlattenRowOver(uint32_t* row, const uint32_t* background, int n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    const __m128i full = _mm_set1_epi32(255);
    int c = 0;
    // Every product and sum fits 16 bits: c * a + b * (255 - a) is at most 255 * 255.
    // Most of a painting is clear or opaque in runs: four such pixels skip the arithmetic.
    for (; c + 4 <= n; c += 4) {
        // Unaligned loads, so neither row has to start on a 16-byte boundary.
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c));
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(background + c));
        const __m128i alpha = _mm_srli_epi32(p, 24);
        const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
        const int clearLanes = _mm_movemask_epi8(clear);
        if (clearLanes == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + c), k);
            continue;
        }
        // Opaque pixels already are their own result, so nothing is stored. One clear pixel among
        // the four is enough to rule this out, and testing that first saves the comparison.
        if (clearLanes == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, full)) == 0xFFFF) continue;
        const __m128i lo = FlattenLanes(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(k, zero));
        const __m128i hi = FlattenLanes(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(k, zero));
        // Packing restores the byte order of the pixels, and the OR sets the alpha that the blend
        // left meaningless.
        const __m128i out = _mm_or_si128(_mm_packus_epi16(lo, hi), opaque);
        // In a mixed group the clear pixels take the background word whole, alpha included, as
        // FlattenPixelOver does; the others take the blend.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + c),
                         _mm_or_si128(_mm_and_si128(clear, k), _mm_andnot_si128(clear, out)));
    }
    // The last one to three pixels, or a row shorter than four, go one by one; for n of 0 or less
    // nothing is touched.
    for (; c < n; ++c) row[c] = FlattenPixelOver(row[c], background[c]);
}

}  // namespace neet
