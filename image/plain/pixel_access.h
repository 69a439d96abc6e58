// Per-pixel reads and writes of the plain images, the small samplers built on them (wrapped
// texture reads, 2 x 2 averages, four-neighbour fetches, 1-bit display coverage) and the
// checkerboards that stand for transparency. Also the single-pixel kernels that the tiled
// image's pixel writers share with the plain images.
#pragma once

#include <cstdint>

#include "image/pixel/blend.h"
#include "image/plain/image.h"

namespace neet {

// --- Single-pixel kernels (values in, value out) -------------------------------------------

// a = 255 stores v; otherwise ((255 - a) * old + v * a) / 255, truncating.
inline uint8_t BlendValueTrunc8(uint8_t old, uint8_t v, int a) {
    if (a >= 255) return v;
    return uint8_t(((255 - a) * old + v * a) / 255);
}
// t = v * a + old * (255 - a) + 1, (t + (t >> 8)) >> 8.
inline uint8_t PaintValue8(uint8_t old, uint8_t v, int a) {
    const int t = v * a + old * (255 - a) + 1;
    return uint8_t((t + (t >> 8)) >> 8);
}
// c = 0 keeps, c = 65535 stores, else ((65535 - c) * old + c * v) >> 16.
inline uint16_t PaintValue16(uint16_t old, uint16_t v, int c) {
    if (c <= 0) return old;
    if (c >= 65535) return v;
    return uint16_t((uint64_t(65535 - c) * old + uint64_t(c) * v) >> 16);
}
// v scaled by a / 255 as t = v * a + 1, (t + t / 256) >> 8.
inline int ScaleValue8(int v, int a) {
    const int t = v * a + 1;
    return (t + t / 256) >> 8;
}
// v scaled by a / 65535 as t = v * a + 1, (t + t / 65536) >> 16.
inline int ScaleValue16(int v, int a) {
    const int64_t t = int64_t(v) * a + 1;
    return int((t + t / 65536) >> 16);
}

// The pixel writer's paint: transparent pixels take the colour (alpha scaled by c), opaque
// colours at full coverage replace, opaque pixels blend keeping alpha, others composite.
uint32_t PaintPixelValue32(uint32_t old, uint32_t colour, int c);
// Pixel becomes the colour with alpha a' = colour alpha x c / 255 where its alpha is below a'.
uint32_t MaxAlphaValue32(uint32_t old, uint32_t colour, int c);
// Max-alpha paint of 64-bit pixels at coverage c (0..65535, already multiplied by alpha).
uint64_t SourceOverMaxAlpha64(uint64_t old, uint64_t colour, int c);
// Straight-alpha source-over whose alpha is mixed, not united (coverage 0..65535).
uint64_t BlendOver64(uint64_t old, uint64_t colour, int c);

// --- Reads (0 outside) ---------------------------------------------------------------------
uint8_t GetPixel(const CImage1& img, int x, int y);
uint8_t GetByte(const CImage1& img, int x, int y);
uint8_t GetPixel(const CImage8& img, int x, int y);
uint16_t GetPixel(const CImage16& img, int x, int y);
uint32_t GetPixel(const CImage32& img, int x, int y);
uint32_t GetPixelClean(const CImage32& img, int x, int y);  // alpha 0 reads as 0
uint64_t GetPixel(const CImage64& img, int x, int y);
uint64_t GetPixelClean(const CImage64& img, int x, int y);

// --- Writes (outside ignored; the Unchecked forms require (x, y) inside) ------------------
// Clears the bit, then sets it when v is odd; returns the new byte (0 outside).
uint8_t SetPixel(CImage1& img, int x, int y, int v);
void SetByte(CImage1& img, int x, int y, uint8_t byte);
void OrPixel(CImage1& img, int x, int y, int v);
void AndPixel(CImage1& img, int x, int y, int v);
void SetPixelMasked(CImage1& img, int x, int y, int v, int mask);  // only when mask >= 128
void SetPixelUnchecked(CImage1& img, int x, int y, int v);

void SetPixel(CImage8& img, int x, int y, uint8_t v);
void BlendPixel(CImage8& img, int x, int y, uint8_t v, int a);
void PaintPixel(CImage8& img, int x, int y, uint8_t v, int a);
void MaxPixel(CImage8& img, int x, int y, uint8_t v);
void MaxPixelScaled(CImage8& img, int x, int y, uint8_t v, int a);
void MinPixel(CImage8& img, int x, int y, uint8_t v);
void SetPixelUnchecked(CImage8& img, int x, int y, uint8_t v);

void SetPixel(CImage16& img, int x, int y, uint16_t v);
void BlendPixel(CImage16& img, int x, int y, uint16_t v, int c);
void MaxPixel(CImage16& img, int x, int y, uint16_t v);
void MaxPixelScaled(CImage16& img, int x, int y, uint16_t v, int a);
void SetPixelUnchecked(CImage16& img, int x, int y, uint16_t v);

void SetPixel(CImage32& img, int x, int y, uint32_t v);
void BlendPixel(CImage32& img, int x, int y, uint32_t colour, int c);
void BlendPixelInside(CImage32& img, int x, int y, uint32_t colour, int c);
void AddPixel(CImage32& img, int x, int y, uint32_t colour, int c);
void MaxAlphaPixel(CImage32& img, int x, int y, uint32_t colour, int c);
void PaintPixel(CImage32& img, int x, int y, uint32_t colour, int c);
void SetPixelUnchecked(CImage32& img, int x, int y, uint32_t v);

void SetPixel(CImage64& img, int x, int y, uint64_t v);
void BlendPixelNormal(CImage64& img, int x, int y, uint64_t colour, int c);
void BlendPixel(CImage64& img, int x, int y, uint64_t colour, int c);
void BlendOverPixel(CImage64& img, int x, int y, uint64_t colour, int c);
void PaintPixelMaxAlpha(CImage64& img, int x, int y, uint64_t colour, int c);
void SetPixelUnchecked(CImage64& img, int x, int y, uint64_t v);

// --- Samplers ------------------------------------------------------------------------------
// Wrap-around reads for tiling textures (masks for power-of-two sizes).
uint8_t SampleWrap(const CImage1& img, int x, int y);
uint8_t SampleWrap(const CImage8& img, int x, int y);
uint32_t SampleWrap(const CImage32& img, int x, int y);
// (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1); pixels outside read 0.
void GetQuad(const CImage8& img, int x, int y, uint8_t out[4]);
void GetQuad(const CImage32& img, int x, int y, uint32_t out[4]);
// Bicubic sample at a 16.16 position (x, y) over the 4 x 4 pixels from (x >> 16) - 1,
// (y >> 16) - 1; with wrap a coordinate moves by one period only, pixels still outside read 0.
// Writes the value and returns true.
bool SampleBicubic(const CImage8& img, int x, int y, uint8_t& out, bool wrap);
bool SampleBicubic(const CImage16& img, int x, int y, uint16_t& out, bool wrap);
bool SampleBicubic(const CImage32& img, int x, int y, uint32_t& out, bool wrap);
bool SampleBicubic(const CImage64& img, int x, int y, uint64_t& out, bool wrap);
// Mean of the 2 x 2 block at (x, y); Clipped forms give 0 unless the block lies inside.
uint8_t Average2x2(const CImage8& img, int x, int y);
uint8_t Average2x2Clipped(const CImage8& img, int x, int y);
uint16_t Average2x2(const CImage16& img, int x, int y);
uint16_t Average2x2Clipped(const CImage16& img, int x, int y);
uint32_t Average2x2(const CImage32& img, int x, int y);  // alpha-weighted
uint32_t Average2x2Clipped(const CImage32& img, int x, int y);
uint64_t Average2x2(const CImage64& img, int x, int y);  // alpha-weighted
// Display coverage 0..255 of the 2 x 2 block at (x, y) of a 1-bit image.
int SampleCoverage(const CImage1& img, int x, int y);
int SampleCoverageClipped(const CImage1& img, int x, int y);

// --- Cubic interpolation -----------------------------------------------------------------
// Cubic convolution weight (Keys, a = -0.75) at distance x: 1 at 0, 0 at 1 and from 2 on.
float CubicKernel(float x);
// One-dimensional cubic of four samples at positions -1, 0, 1, 2, read at t in 0..1 (t = 1 is
// the third sample), clamped to the samples' range so the negative lobes never overshoot.
uint8_t InterpolateCubic8(uint8_t s0, uint8_t s1, uint8_t s2, uint8_t s3, float t);
uint16_t InterpolateCubic16(uint16_t s0, uint16_t s1, uint16_t s2, uint16_t s3, float t);
// Colours are interpolated premultiplied and returned straight; each channel and the alpha are
// clamped to their range over the four.
uint32_t CubicInterpolate32(uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3, float t);
uint64_t InterpolateCubic64(uint64_t s0, uint64_t s1, uint64_t s2, uint64_t s3, float t);
// The 4 x 4 patch (row-major, rows and columns at -1 .. 2): each row at tx, then the four row
// results top to bottom at ty.
uint8_t InterpolateCubicPatch(const uint8_t taps[16], float tx, float ty);
uint16_t InterpolateCubicPatch(const uint16_t taps[16], float tx, float ty);
uint32_t InterpolateCubicPatch(const uint32_t taps[16], float tx, float ty);
uint64_t InterpolateCubicPatch(const uint64_t taps[16], float tx, float ty);

// --- Checkerboards (32-bit) ----------------------------------------------------------------
// Period d (a power of two), squares of d / 2, colour0 on the square at the origin (ox, oy).
void CheckerRect(CImage32& img, int x, int y, int w, int h, uint32_t colour0, uint32_t colour1,
                 int d, int ox, int oy);
void Checker(CImage32& img, uint32_t colour0, uint32_t colour1, int d);
void CheckerOffset(CImage32& img, uint32_t colour0, uint32_t colour1, int d, int ox, int oy);
// Makes pixels opaque over the checkerboard (or one colour).
void FlattenOnCheckerRect(CImage32& img, int x, int y, int w, int h, uint32_t colour0,
                          uint32_t colour1, int d, int ox, int oy);
void FlattenOnChecker(CImage32& img, uint32_t colour0, uint32_t colour1, int d);
void FlattenOnCheckerOffset(CImage32& img, uint32_t colour0, uint32_t colour1, int d, int ox,
                            int oy);
void FlattenOnColorRect(CImage32& img, int x, int y, int w, int h, uint32_t colour);
void FlattenOnColor(CImage32& img, uint32_t colour);
// A row of n pixels made opaque over a row of n background colours, the view's rounding: a clear
// pixel takes its colour whole (its alpha too), an opaque one comes out as it was, and the rest
// are c * a + b * (255 - a) per channel, divided by 255 as (v + 1 + ((v + 1) >> 8)) >> 8.
void FlattenRowOver(uint32_t* row, const uint32_t* background, int n);

}  // namespace neet
