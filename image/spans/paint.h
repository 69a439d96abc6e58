// Paint contexts: the settings of one paint operation, the paint-operation codes, the span-function
// types and their dispatchers per destination depth and source kind, the span runners and row
// fills. A caller fills a context, asks its dispatcher once for the span function of its source
// kind and then runs that function over one row at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/rect.h"
#include "image/pixel/blend.h"

namespace neet {

class CImage8;
class CFalloffTable;

// Paint-operation codes. 4..27 keep the destination alpha, 28..51 composite with straight alpha;
// both ranges follow the blend-mode order of PaintModeToOp.
enum PaintOp : int {
    kOpReplace = 0,
    kOpIntersect = 1,
    kOpUnion = 2,
    kOpInvert = 3,
    kOpNormalKeepAlpha = 4,
    kOpAddKeepAlpha = 5,
    kOpAdd2KeepAlpha = 6,
    kOpSubKeepAlpha = 7,
    kOpMulKeepAlpha = 8,
    kOpDivKeepAlpha = 9,
    kOpHardMixKeepAlpha = 26,
    kOpInverseKeepAlpha = 27,
    kOpNormal = 28,
    kOpAdd = 29,
    kOpAdd2 = 30,
    kOpSub = 31,
    kOpMul = 32,
    kOpDiv = 33,
    kOpHue = 46,
    kOpHardMix = 50,
    kOpInverse = 51,
    kOpErase = 52,
    kOpEraseOutside = 53,
    kOpEraseProportional = 54,
    kOpMask = 55,
    kOpBrushOver = 56,
    kOpBrushOverKeepAlpha = 57,
    kOpMax = 58,
    kOpCut = 59,
    kOpEraseProportional2 = 60,
    kOpPaintOutside = 61,
    kOpPullToGrey = 62,
    kOpKeyedCopy = 63,
    kOpTint = 64,
    kOpDifferenceMask = 65,
    kOpAlphaLimit = 66,
    kOpSourceAlpha = 67,
    kOpNormalHalf = 68,
    kOpLayerNormalHalf = 69,
    kOpEraseHalf = 70,
    kOpCount = 71,  // codes 0..70; anything else reaches a dispatcher's default
};

// First and last codes of the two blend-mode ranges.
constexpr int kOpKeepAlphaFirst = 4;
constexpr int kOpKeepAlphaLast = 27;
constexpr int kOpLayerFirst = 28;
constexpr int kOpLayerLast = 51;

// Blend-mode id (1 normal ... 24 hardmix) to paint-operation code; 0 and unknown ids give normal.
int PaintModeToOp(int mode, bool keepAlpha);
// The blend-mode id of a code in 4..51 (the inverse of PaintModeToOp), 0 for any other code.
int PaintOpToMode(int op);
// False for the codes that change pixels under zero coverage (0, 1, 8, 53, 55, 59, 61, 66).
bool PaintOpNeedsCoverage(int op);

// Row fills: (row, length in bytes, value). Value 0 clears every byte; otherwise whole elements get
// the value and a tail shorter than one element is left alone.
void FillRow1(void* row, size_t bytes, uint32_t value);  // 0xFF per byte when bit 0 is set
void FillRow8(void* row, size_t bytes, uint8_t value);
void FillRow16(void* row, size_t bytes, uint16_t value);
void FillRow32(void* row, size_t bytes, uint32_t value);
void FillRow64(void* row, size_t bytes, uint64_t value);

// Default colour of a context: the depth's full ink (255, 65535, opaque black).
template <class T>
inline T PaintInk() {
    return T(~T(0));
}
template <>
inline TPixel32 PaintInk<TPixel32>() {
    return TPixel32::FromWord(0xFF000000u);
}
template <>
inline TPixel64 PaintInk<TPixel64>() {
    return TPixel64::FromWord(0xFFFF000000000000ull);
}
template <class T>
inline T PaintZero() {
    return T{};
}

// The fields every context variant shares; TColour is the destination pixel, TOpacity 8 or 16 bits.
template <class TColour, class TOpacity>
struct TPaintContextBase {
    typedef TColour Colour;
    typedef TOpacity Opacity;
    static constexpr uint32_t kFullOpacity = TOpacity(~TOpacity(0));

    int32_t slot = -1;  // row-buffer slot of the tiled images; -1 uses slot 0
    int32_t op = 0;
    TOpacity opacity = TOpacity(~TOpacity(0));
    bool linear = false;  // blend in linear light where a family honours it
    TColour colour = PaintInk<TColour>();
    TColour key = PaintZero<TColour>();          // source pixels equal to it are skipped by code 63
    TPixel32 reference = PaintZero<TPixel32>();  // code 65
    int32_t tolerance = 1;                       // code 65
    CImage8* texture = nullptr;                  // borrowed, wraps around
    int32_t textureMode = 1;  // 0 blend by strength, 1 subtract inverse, 2 multiply
    int32_t textureStrength = 255;
    int32_t textureX = 0;
    int32_t textureY = 0;
    bool textureFirst = false;  // texture before the opacity scaling
    const CFalloffTable* falloff = nullptr;
    int32_t x = 0;  // document position of the span's first pixel
    int32_t y = 0;
    TRect dirty{};  // union of the spans written, kept by the caller
};

struct TPaintContext1;
struct TPaintContext8;
struct TPaintContext16;
struct TPaintContext32;
struct TPaintContext64;

// 1-bit destinations: the 8-bit layout, the colour's lowest bit is the bit painted.
struct TPaintContext1 : TPaintContextBase<uint8_t, uint8_t> {
    // (context, destination row, destination start bit, source, count)
    typedef void (*SpanMask)(const TPaintContext1&, uint8_t*, int, const uint8_t*, int, int);
    typedef void (*SpanCoverage8)(const TPaintContext1&, uint8_t*, int, const uint8_t*, int);
    typedef void (*SpanCoverage16)(const TPaintContext1&, uint8_t*, int, const uint16_t*, int);
    typedef void (*SpanImage32)(const TPaintContext1&, uint8_t*, int, const TPixel32*, int);

    SpanMask GetSpanFuncMask() const;
    SpanCoverage8 GetSpanFuncCoverage8() const;
    SpanCoverage8 GetSpanFuncCoverage8(const uint8_t*) const { return GetSpanFuncCoverage8(); }
    SpanCoverage16 GetSpanFuncCoverage16() const;
    SpanCoverage16 GetSpanFuncCoverage16(const uint16_t*) const { return GetSpanFuncCoverage16(); }
    SpanImage32 GetSpanFuncImage32() const;
    SpanImage32 GetSpanFuncImage32(const TPixel32*) const { return GetSpanFuncImage32(); }

    // Solid operation (0/28 store, 1 AND, 2 OR, 3 XOR the colour bit) on a run of bits.
    void PaintBits(uint8_t* row, int startBit, int count) const;
    // Stores the colour bit from trunc(min) over trunc(|x1 - x0| + 1) bits; no clipping.
    void FillBitsBetween(uint8_t* row, double x0, double x1) const;
    // Single pixel on a byte whose bit 0 is the pixel; returns the new byte.
    uint8_t PaintPixelCoverage8(const uint8_t* pixel, const uint8_t* coverage) const;
    uint8_t PaintPixelCoverage16(const uint8_t* pixel, const uint16_t* coverage) const;
};

// 8-bit destinations (coverage, masks, alpha).
struct TPaintContext8 : TPaintContextBase<uint8_t, uint8_t> {
    typedef void (*SpanCoverage8)(const TPaintContext8&, uint8_t*, const uint8_t*, int);
    typedef void (*SpanCoverage16)(const TPaintContext8&, uint8_t*, const uint16_t*, int);
    typedef void (*SpanImage32)(const TPaintContext8&, uint8_t*, const TPixel32*, int);
    typedef void (*SpanImage64)(const TPaintContext8&, uint8_t*, const TPixel64*, int);

    SpanCoverage8 GetSpanFuncCoverage8() const;
    SpanCoverage8 GetSpanFuncCoverage8(const uint8_t*) const { return GetSpanFuncCoverage8(); }
    SpanCoverage16 GetSpanFuncCoverage16() const;
    SpanCoverage16 GetSpanFuncCoverage16(const uint16_t*) const { return GetSpanFuncCoverage16(); }
    SpanImage32 GetSpanFuncImage32() const;
    SpanImage32 GetSpanFuncImage32(const TPixel32*) const { return GetSpanFuncImage32(); }
    SpanImage64 GetSpanFuncImage64() const;
    SpanImage64 GetSpanFuncImage64(const TPixel64*) const { return GetSpanFuncImage64(); }

    void RunSpanCoverage8(const uint8_t* src, int srcStart, uint8_t* dst, int dstStart,
                          int count) const;
    uint8_t PaintPixelCoverage8(const uint8_t* pixel, const uint8_t* coverage) const;
    uint8_t PaintPixelCoverage16(const uint8_t* pixel, const uint16_t* coverage) const;
    uint8_t PaintPixelImage64(const uint8_t* pixel, const TPixel64* source) const;

    // Solid run of the colour (0 store, 4/28 mix by opacity, 58 maximum); null row does nothing.
    void PaintRun(uint8_t* row, int start, int count) const;
    // The colour between two real x coordinates, partial strength at both ends.
    void PaintRunAA(uint8_t* row, int width, double x0, double x1) const;
};

// 16-bit destinations (coverage).
struct TPaintContext16 : TPaintContextBase<uint16_t, uint16_t> {
    typedef void (*SpanCoverage8)(const TPaintContext16&, uint16_t*, const uint8_t*, int);
    typedef void (*SpanCoverage16)(const TPaintContext16&, uint16_t*, const uint16_t*, int);
    typedef void (*SpanImage32)(const TPaintContext16&, uint16_t*, const TPixel32*, int);
    typedef void (*SpanImage64)(const TPaintContext16&, uint16_t*, const TPixel64*, int);

    SpanCoverage8 GetSpanFuncCoverage8() const;
    SpanCoverage8 GetSpanFuncCoverage8(const uint8_t*) const { return GetSpanFuncCoverage8(); }
    SpanCoverage16 GetSpanFuncCoverage16() const;
    SpanCoverage16 GetSpanFuncCoverage16(const uint16_t*) const { return GetSpanFuncCoverage16(); }
    SpanImage32 GetSpanFuncImage32() const;
    SpanImage32 GetSpanFuncImage32(const TPixel32*) const { return GetSpanFuncImage32(); }
    SpanImage64 GetSpanFuncImage64() const;
    SpanImage64 GetSpanFuncImage64(const TPixel64*) const { return GetSpanFuncImage64(); }

    uint16_t PaintPixelCoverage8(const uint16_t* pixel, const uint8_t* coverage) const;
    uint16_t PaintPixelCoverage16(const uint16_t* pixel, const uint16_t* coverage) const;

    // Solid run of the value (4 mix by opacity, 58 maximum, others store); null row does nothing.
    void PaintRun(uint16_t* row, int start, int count) const;
    void PaintRunAA(uint16_t* row, int width, double x0, double x1) const;
};

// 32-bit destinations (0xAARRGGBB, straight alpha).
struct TPaintContext32 : TPaintContextBase<TPixel32, uint8_t> {
    typedef void (*SpanMask)(const TPaintContext32&, TPixel32*, int, const uint8_t*, int, int);
    typedef void (*SpanCoverage8)(const TPaintContext32&, TPixel32*, const uint8_t*, int);
    typedef void (*SpanCoverage16)(const TPaintContext32&, TPixel32*, const uint16_t*, int);
    typedef void (*SpanImage32)(const TPaintContext32&, TPixel32*, const TPixel32*, int);
    typedef void (*SpanImage64)(const TPaintContext32&, TPixel32*, const TPixel64*, int);
    typedef void (*SpanSolid)(const TPaintContext32&, TPixel32*, int, int);

    SpanMask GetSpanFuncMask() const;
    SpanCoverage8 GetSpanFuncCoverage8() const;
    SpanCoverage8 GetSpanFuncCoverage8(const uint8_t*) const { return GetSpanFuncCoverage8(); }
    SpanCoverage16 GetSpanFuncCoverage16() const;
    SpanCoverage16 GetSpanFuncCoverage16(const uint16_t*) const { return GetSpanFuncCoverage16(); }
    SpanImage32 GetSpanFuncImage32() const;
    SpanImage32 GetSpanFuncImage32(const TPixel32*) const { return GetSpanFuncImage32(); }
    SpanImage64 GetSpanFuncImage64() const;
    SpanImage64 GetSpanFuncImage64(const TPixel64*) const { return GetSpanFuncImage64(); }
    SpanSolid GetSpanFuncSolid() const;

    // (mask row, mask start bit, destination row, destination start, count)
    void PaintMaskSpan(const uint8_t* mask, int maskBit, TPixel32* dst, int dstStart,
                       int count) const;
    void RunSpanCoverage8(const uint8_t* src, int srcStart, TPixel32* dst, int dstStart,
                          int count) const;
    void PaintImageSpan(const TPixel32* src, int srcStart, TPixel32* dst, int dstStart,
                        int count) const;
    // Nearest-neighbour scaled copy: source index = pos >> 16, pos advancing by step (16.16).
    void PaintRowScaled(const TPixel32* src, TPixel32* dst, int dstStart, int count, int32_t pos,
                        int32_t step) const;

    TPixel32 PaintPixelCoverage8(const TPixel32* pixel, const uint8_t* coverage) const;
    TPixel32 PaintPixelCoverage16(const TPixel32* pixel, const uint16_t* coverage) const;
    TPixel32 PaintPixelImage32(const TPixel32* pixel, const TPixel32* source) const;
    TPixel32 PaintPixelImage64(const TPixel32* pixel, const TPixel64* source) const;

    void PaintRun(TPixel32* row, int start, int count) const;
    void PaintRunAA(TPixel32* row, int width, double x0, double x1) const;
};

// 64-bit destinations (four 16-bit channels, straight alpha).
struct TPaintContext64 : TPaintContextBase<TPixel64, uint16_t> {
    typedef void (*SpanMask)(const TPaintContext64&, TPixel64*, int, const uint8_t*, int, int);
    typedef void (*SpanCoverage8)(const TPaintContext64&, TPixel64*, const uint8_t*, int);
    typedef void (*SpanCoverage16)(const TPaintContext64&, TPixel64*, const uint16_t*, int);
    typedef void (*SpanImage32)(const TPaintContext64&, TPixel64*, const TPixel32*, int);
    typedef void (*SpanImage64)(const TPaintContext64&, TPixel64*, const TPixel64*, int);

    SpanMask GetSpanFuncMask() const;
    SpanCoverage8 GetSpanFuncCoverage8() const;
    SpanCoverage8 GetSpanFuncCoverage8(const uint8_t*) const { return GetSpanFuncCoverage8(); }
    SpanCoverage16 GetSpanFuncCoverage16() const;
    SpanCoverage16 GetSpanFuncCoverage16(const uint16_t*) const { return GetSpanFuncCoverage16(); }
    SpanImage32 GetSpanFuncImage32() const;
    SpanImage32 GetSpanFuncImage32(const TPixel32*) const { return GetSpanFuncImage32(); }
    SpanImage64 GetSpanFuncImage64() const;
    SpanImage64 GetSpanFuncImage64(const TPixel64*) const { return GetSpanFuncImage64(); }

    void RunSpanImage64(const TPixel64* src, int srcStart, TPixel64* dst, int dstStart,
                        int count) const;
    TPixel64 PaintPixelCoverage8(const TPixel64* pixel, const uint8_t* coverage) const;
    TPixel64 PaintPixelCoverage16(const TPixel64* pixel, const uint16_t* coverage) const;
    TPixel64 PaintPixelImage64(const TPixel64* pixel, const TPixel64* source) const;

    void PaintRun(TPixel64* row, int start, int count) const;
    void PaintRunAA(TPixel64* row, int width, double x0, double x1) const;
};

// Span runners: (context, span, source row, source start, destination row, destination start,
// count). Nothing happens unless both rows are present.

// Rows of elements: both rows advanced to their starts.
template <class Ctx, class Fn, class Src, class Dst>
inline void RunSpanRows(const Ctx& ctx, Fn fn, const Src* src, int srcStart, Dst* dst, int dstStart,
                        int count) {
    if (src && dst) fn(ctx, dst + dstStart, src + srcStart, count);
}
// 1-bit destinations: the destination row and its start bit are passed unadvanced.
template <class Ctx, class Fn, class Src>
inline void RunSpanBits(const Ctx& ctx, Fn fn, const Src* src, int srcStart, uint8_t* dst,
                        int dstBit, int count) {
    if (src && dst) fn(ctx, dst, dstBit, src + srcStart, count);
}
// 1-bit masks onto any depth: mask row and mask bit, destination row and start, all unadvanced.
template <class Ctx, class Dst>
inline void RunSpanMask1(const Ctx& ctx, typename Ctx::SpanMask fn, const uint8_t* mask,
                         int maskBit, Dst* dst, int dstStart, int count) {
    if (mask && dst) fn(ctx, dst, dstStart, mask, maskBit, count);
}

// 16-bit coverage.
inline void RunSpan16(const TPaintContext16& c, TPaintContext16::SpanCoverage16 f,
                      const uint16_t* s, int ss, uint16_t* d, int ds, int n) {
    RunSpanRows(c, f, s, ss, d, ds, n);
}
inline void RunSpanCoverage16x8(const TPaintContext8& c, TPaintContext8::SpanCoverage16 f,
                                const uint16_t* s, int ss, uint8_t* d, int ds, int n) {
    RunSpanRows(c, f, s, ss, d, ds, n);
}
inline void RunSpanCoverage16x32(const TPaintContext32& c, TPaintContext32::SpanCoverage16 f,
                                 const uint16_t* s, int ss, TPixel32* d, int ds, int n) {
    RunSpanRows(c, f, s, ss, d, ds, n);
}
inline void RunSpanCoverage16x64(const TPaintContext64& c, TPaintContext64::SpanCoverage16 f,
                                 const uint16_t* s, int ss, TPixel64* d, int ds, int n) {
    RunSpanRows(c, f, s, ss, d, ds, n);
}
inline void RunSpanCoverage16x1(const TPaintContext1& c, TPaintContext1::SpanCoverage16 f,
                                const uint16_t* s, int ss, uint8_t* d, int ds, int n) {
    RunSpanBits(c, f, s, ss, d, ds, n);
}

// 32-bit image rows.
inline void RunSpanImage32(const TPaintContext32& c, TPaintContext32::SpanImage32 f,
                           const TPixel32* s, int ss, TPixel32* d, int ds, int n) {
    RunSpanRows(c, f, s, ss, d, ds, n);
}
inline void RunSpanImage64b(const TPaintContext64& c, TPaintContext64::SpanImage32 f,
                            const TPixel32* s, int ss, TPixel64* d, int ds, int n) {
    RunSpanRows(c, f, s, ss, d, ds, n);
}
inline void RunSpanImage8(const TPaintContext8& c, TPaintContext8::SpanImage32 f, const TPixel32* s,
                          int ss, uint8_t* d, int ds, int n) {
    RunSpanRows(c, f, s, ss, d, ds, n);
}
inline void RunSpanImage16(const TPaintContext16& c, TPaintContext16::SpanImage32 f,
                           const TPixel32* s, int ss, uint16_t* d, int ds, int n) {
    RunSpanRows(c, f, s, ss, d, ds, n);
}
inline void RunSpanImage1(const TPaintContext1& c, TPaintContext1::SpanImage32 f, const TPixel32* s,
                          int ss, uint8_t* d, int ds, int n) {
    RunSpanBits(c, f, s, ss, d, ds, n);
}

// 8-bit coverage.
inline void RunSpanColor32(const TPaintContext32& c, TPaintContext32::SpanCoverage8 f,
                           const uint8_t* s, int ss, TPixel32* d, int ds, int n) {
    RunSpanRows(c, f, s, ss, d, ds, n);
}
inline void RunSpanCoverage8x64(const TPaintContext64& c, TPaintContext64::SpanCoverage8 f,
                                const uint8_t* s, int ss, TPixel64* d, int ds, int n) {
    RunSpanRows(c, f, s, ss, d, ds, n);
}
inline void RunSpanCoverage8(const TPaintContext8& c, TPaintContext8::SpanCoverage8 f,
                             const uint8_t* s, int ss, uint8_t* d, int ds, int n) {
    RunSpanRows(c, f, s, ss, d, ds, n);
}
inline void RunSpanCoverage8x16(const TPaintContext16& c, TPaintContext16::SpanCoverage8 f,
                                const uint8_t* s, int ss, uint16_t* d, int ds, int n) {
    RunSpanRows(c, f, s, ss, d, ds, n);
}
inline void RunSpanCoverage8x1(const TPaintContext1& c, TPaintContext1::SpanCoverage8 f,
                               const uint8_t* s, int ss, uint8_t* d, int ds, int n) {
    RunSpanBits(c, f, s, ss, d, ds, n);
}

// 64-bit image rows.
inline void RunSpanTile64b(const TPaintContext32& c, TPaintContext32::SpanImage64 f,
                           const TPixel64* s, int ss, TPixel32* d, int ds, int n) {
    RunSpanRows(c, f, s, ss, d, ds, n);
}
inline void RunSpanTile64(const TPaintContext64& c, TPaintContext64::SpanImage64 f,
                          const TPixel64* s, int ss, TPixel64* d, int ds, int n) {
    RunSpanRows(c, f, s, ss, d, ds, n);
}
inline void RunSpanImage64x8(const TPaintContext8& c, TPaintContext8::SpanImage64 f,
                             const TPixel64* s, int ss, uint8_t* d, int ds, int n) {
    RunSpanRows(c, f, s, ss, d, ds, n);
}
inline void RunSpanImage64x16(const TPaintContext16& c, TPaintContext16::SpanImage64 f,
                              const TPixel64* s, int ss, uint16_t* d, int ds, int n) {
    RunSpanRows(c, f, s, ss, d, ds, n);
}

}  // namespace neet
