// Paint contexts: the settings of one paint operation, the paint-operation codes, the span-function
// types and their dispatchers per destination depth and source kind, the span runners and row
// fills. A caller fills a context, asks its dispatcher once for the span function of its source
// kind and then runs that function over one row at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/geometry/rect.h"
#include "image/pixel/blend.h"

namespace neet {

class CImage8;
class CFalloffTable;

// Paint-operation codes, stored as these numbers in files and tables. 4..27 keep the destination
// alpha, 28..51 composite with straight alpha; both ranges follow the blend-mode order of
// PaintModeToOp. Any other int is representable and reaches a dispatcher's default.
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
    kOpOverlayKeepAlpha = 10,
    kOpScreenKeepAlpha = 11,
    kOpLightKeepAlpha = 12,
    kOpDarkKeepAlpha = 13,
    kOpDiffKeepAlpha = 14,
    kOpExclusionKeepAlpha = 15,
    kOpDodgeKeepAlpha = 16,
    kOpBurnKeepAlpha = 17,
    kOpLDodgeKeepAlpha = 18,
    kOpLBurnKeepAlpha = 19,
    kOpSoftLightKeepAlpha = 20,
    kOpHardLightKeepAlpha = 21,
    kOpHueKeepAlpha = 22,
    kOpSaturationKeepAlpha = 23,
    kOpColorKeepAlpha = 24,
    kOpLuminosityKeepAlpha = 25,
    kOpHardMixKeepAlpha = 26,
    kOpInverseKeepAlpha = 27,
    kOpNormal = 28,
    kOpAdd = 29,
    kOpAdd2 = 30,
    kOpSub = 31,
    kOpMul = 32,
    kOpDiv = 33,
    kOpOverlay = 34,
    kOpScreen = 35,
    kOpLight = 36,
    kOpDark = 37,
    kOpDiff = 38,
    kOpExclusion = 39,
    kOpDodge = 40,
    kOpBurn = 41,
    kOpLDodge = 42,
    kOpLBurn = 43,
    kOpSoftLight = 44,
    kOpHardLight = 45,
    kOpHue = 46,
    kOpSaturation = 47,
    kOpColor = 48,
    kOpLuminosity = 49,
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
    kOpCount = 71,  // codes 0..70
};

// First and last codes of the two blend-mode ranges.
constexpr PaintOp kOpKeepAlphaFirst = kOpNormalKeepAlpha;
constexpr PaintOp kOpKeepAlphaLast = kOpInverseKeepAlpha;
constexpr PaintOp kOpLayerFirst = kOpNormal;
constexpr PaintOp kOpLayerLast = kOpInverse;

// Blend-mode id (1 normal ... 24 hardmix) to paint-operation code; 0 and unknown ids give normal.
PaintOp PaintModeToOp(int mode, bool keepAlpha);
// The blend-mode id of a code in 4..51 (the inverse of PaintModeToOp), 0 for any other code.
int PaintOpToMode(PaintOp op);
// False for the codes that change pixels under zero coverage (0, 1, 8, 53, 55, 59, 61, 66).
bool PaintOpNeedsCoverage(PaintOp op);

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

// What the contexts of one destination depth differ in: the colour, which is also the row element
// (1-bit rows are bytes of eight pixels, the colour's lowest bit the bit painted), and the opacity.
template <int Bits>
struct TPaintDepth;
template <>
struct TPaintDepth<1> {
    typedef uint8_t Colour;
    typedef uint8_t Opacity;
};
template <>
struct TPaintDepth<8> {
    typedef uint8_t Colour;
    typedef uint8_t Opacity;
};
template <>
struct TPaintDepth<16> {
    typedef uint16_t Colour;
    typedef uint16_t Opacity;
};
template <>
struct TPaintDepth<32> {  // 0xAARRGGBB, straight alpha
    typedef TPixel32 Colour;
    typedef uint8_t Opacity;
};
template <>
struct TPaintDepth<64> {  // four 16-bit channels, straight alpha
    typedef TPixel64 Colour;
    typedef uint16_t Opacity;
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

// The settings of one paint operation onto rows of Bits bits per pixel. The members without a
// body here exist only for the depths whose definitions are declared below the template.
template <int Bits>
struct TPaintContext {
    typedef typename TPaintDepth<Bits>::Colour Colour;
    typedef typename TPaintDepth<Bits>::Opacity Opacity;
    static constexpr uint32_t kFullOpacity = Opacity(~Opacity(0));

    int32_t slot = -1;  // row-buffer slot of the tiled images; -1 uses slot 0
    PaintOp op = kOpReplace;
    Opacity opacity = Opacity(~Opacity(0));
    bool linear = false;  // blend in linear light where a family honours it
    Colour colour = PaintInk<Colour>();
    Colour key = PaintZero<Colour>();            // source pixels equal to it are skipped by code 63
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

    // Span types: (context, destination row, source, count); 1-bit destinations take the row
    // unadvanced and its start bit before the source.
    template <class Src>
    using Span = std::conditional_t<Bits == 1,
                                    void (*)(const TPaintContext&, uint8_t*, int, const Src*, int),
                                    void (*)(const TPaintContext&, Colour*, const Src*, int)>;
    typedef Span<uint8_t> SpanCoverage8;
    typedef Span<uint16_t> SpanCoverage16;
    typedef Span<TPixel32> SpanImage32;
    typedef Span<TPixel64> SpanImage64;
    // (context, destination row, destination start, mask row, mask start bit, count)
    typedef void (*SpanMask)(const TPaintContext&, Colour*, int, const uint8_t*, int, int);
    // (context, destination row, start, count)
    typedef void (*SpanSolid)(const TPaintContext&, Colour*, int, int);

    // The span of the context's code for each source kind, the source-kind default for a code
    // outside 0..70. 1-bit masks onto 1, 32 and 64 bits; 64-bit sources onto all but 1 bit;
    // solid runs onto 32 bits.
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

    // One pixel through the span of its source kind; returns the new pixel (for 1 bit, the byte
    // whose bit 0 is the pixel).
    Colour PaintPixelCoverage8(const Colour* pixel, const uint8_t* coverage) const {
        return PaintPixel(GetSpanFuncCoverage8(), pixel, coverage);
    }
    Colour PaintPixelCoverage16(const Colour* pixel, const uint16_t* coverage) const {
        return PaintPixel(GetSpanFuncCoverage16(), pixel, coverage);
    }
    Colour PaintPixelImage32(const Colour* pixel, const TPixel32* source) const {
        return PaintPixel(GetSpanFuncImage32(), pixel, source);
    }
    Colour PaintPixelImage64(const Colour* pixel, const TPixel64* source) const {
        return PaintPixel(GetSpanFuncImage64(), pixel, source);
    }

    // (source row, source start, destination row, destination start, count) through the span of
    // the source kind; nothing happens unless both rows are present.
    void RunSpanCoverage8(const uint8_t* src, int srcStart, Colour* dst, int dstStart,
                          int count) const {
        RunSpan(GetSpanFuncCoverage8(), src, srcStart, dst, dstStart, count);
    }
    void PaintImageSpan(const TPixel32* src, int srcStart, Colour* dst, int dstStart,
                        int count) const {
        RunSpan(GetSpanFuncImage32(), src, srcStart, dst, dstStart, count);
    }
    void RunSpanImage64(const TPixel64* src, int srcStart, Colour* dst, int dstStart,
                        int count) const {
        RunSpan(GetSpanFuncImage64(), src, srcStart, dst, dstStart, count);
    }
    // (mask row, mask start bit, destination row, destination start, count)
    void PaintMaskSpan(const uint8_t* mask, int maskBit, Colour* dst, int dstStart,
                       int count) const {
        RunSpanMask1(*this, GetSpanFuncMask(), mask, maskBit, dst, dstStart, count);
    }

    // 1 bit. Solid operation (0/28 store, 1 AND, 2 OR, 3 XOR the colour bit) on a run of bits.
    void PaintBits(uint8_t* row, int startBit, int count) const;
    // 1 bit. Stores the colour bit from trunc(min) over trunc(|x1 - x0| + 1) bits; no clipping.
    void FillBitsBetween(uint8_t* row, double x0, double x1) const;

    // 8, 16, 32 and 64 bits. Solid run of the colour (8 bits: 0 store, 4/28 mix by opacity, 58
    // maximum; 16 bits: 4 mix by opacity, 58 maximum, others store); null row does nothing.
    void PaintRun(Colour* row, int start, int count) const;
    // 8, 16, 32 and 64 bits. The colour between two real x coordinates, partial strength at both
    // ends.
    void PaintRunAA(Colour* row, int width, double x0, double x1) const;

    // 32 bits. Nearest-neighbour scaled copy: source index = pos >> 16, pos advancing by step
    // (16.16).
    void PaintRowScaled(const TPixel32* src, Colour* dst, int dstStart, int count, int32_t pos,
                        int32_t step) const;

private:
    template <class Fn, class Src>
    Colour PaintPixel(Fn fn, const Colour* pixel, const Src* source) const {
        Colour p = *pixel;
        if constexpr (Bits == 1)
            fn(*this, &p, 0, source, 1);
        else
            fn(*this, &p, source, 1);
        return p;
    }
    template <class Fn, class Src>
    void RunSpan(Fn fn, const Src* src, int srcStart, Colour* dst, int dstStart, int count) const {
        if constexpr (Bits == 1)
            RunSpanBits(*this, fn, src, srcStart, dst, dstStart, count);
        else
            RunSpanRows(*this, fn, src, srcStart, dst, dstStart, count);
    }
};

typedef TPaintContext<1> TPaintContext1;
typedef TPaintContext<8> TPaintContext8;
typedef TPaintContext<16> TPaintContext16;
typedef TPaintContext<32> TPaintContext32;
typedef TPaintContext<64> TPaintContext64;

// The source kinds a context's dispatchers choose a span for.
enum class TSpanSource { kMask1, kCoverage8, kCoverage16, kImage32, kImage64 };

// True when the span the context's dispatcher picks for the source kind leaves every destination
// pixel as it was wherever the source is zero (a clear mask bit, zero coverage, the pixel word 0),
// whatever else the context holds. Compositors may skip source rows without content only then:
// unlike PaintOpNeedsCoverage this follows the depth's own tables, whose defaults paint under a
// zero source on some depths. False for a kind the depth has no dispatcher for.
template <int Bits>
bool SpanKeepsZeroSource(const TPaintContext<Bits>& ctx, TSpanSource source);

// The members each depth defines, in the span sources.
template <>
TPaintContext1::SpanMask TPaintContext1::GetSpanFuncMask() const;
template <>
TPaintContext32::SpanMask TPaintContext32::GetSpanFuncMask() const;
template <>
TPaintContext64::SpanMask TPaintContext64::GetSpanFuncMask() const;
template <>
TPaintContext1::SpanCoverage8 TPaintContext1::GetSpanFuncCoverage8() const;
template <>
TPaintContext8::SpanCoverage8 TPaintContext8::GetSpanFuncCoverage8() const;
template <>
TPaintContext16::SpanCoverage8 TPaintContext16::GetSpanFuncCoverage8() const;
template <>
TPaintContext32::SpanCoverage8 TPaintContext32::GetSpanFuncCoverage8() const;
template <>
TPaintContext64::SpanCoverage8 TPaintContext64::GetSpanFuncCoverage8() const;
template <>
TPaintContext1::SpanCoverage16 TPaintContext1::GetSpanFuncCoverage16() const;
template <>
TPaintContext8::SpanCoverage16 TPaintContext8::GetSpanFuncCoverage16() const;
template <>
TPaintContext16::SpanCoverage16 TPaintContext16::GetSpanFuncCoverage16() const;
template <>
TPaintContext32::SpanCoverage16 TPaintContext32::GetSpanFuncCoverage16() const;
template <>
TPaintContext64::SpanCoverage16 TPaintContext64::GetSpanFuncCoverage16() const;
template <>
TPaintContext1::SpanImage32 TPaintContext1::GetSpanFuncImage32() const;
template <>
TPaintContext8::SpanImage32 TPaintContext8::GetSpanFuncImage32() const;
template <>
TPaintContext16::SpanImage32 TPaintContext16::GetSpanFuncImage32() const;
template <>
TPaintContext32::SpanImage32 TPaintContext32::GetSpanFuncImage32() const;
template <>
TPaintContext64::SpanImage32 TPaintContext64::GetSpanFuncImage32() const;
template <>
TPaintContext8::SpanImage64 TPaintContext8::GetSpanFuncImage64() const;
template <>
TPaintContext16::SpanImage64 TPaintContext16::GetSpanFuncImage64() const;
template <>
TPaintContext32::SpanImage64 TPaintContext32::GetSpanFuncImage64() const;
template <>
TPaintContext64::SpanImage64 TPaintContext64::GetSpanFuncImage64() const;
template <>
TPaintContext32::SpanSolid TPaintContext32::GetSpanFuncSolid() const;
template <>
void TPaintContext1::PaintBits(uint8_t* row, int startBit, int count) const;
template <>
void TPaintContext1::FillBitsBetween(uint8_t* row, double x0, double x1) const;
template <>
void TPaintContext8::PaintRun(uint8_t* row, int start, int count) const;
template <>
void TPaintContext16::PaintRun(uint16_t* row, int start, int count) const;
template <>
void TPaintContext32::PaintRun(TPixel32* row, int start, int count) const;
template <>
void TPaintContext64::PaintRun(TPixel64* row, int start, int count) const;
template <>
void TPaintContext8::PaintRunAA(uint8_t* row, int width, double x0, double x1) const;
template <>
void TPaintContext16::PaintRunAA(uint16_t* row, int width, double x0, double x1) const;
template <>
void TPaintContext32::PaintRunAA(TPixel32* row, int width, double x0, double x1) const;
template <>
void TPaintContext64::PaintRunAA(TPixel64* row, int width, double x0, double x1) const;
template <>
void TPaintContext32::PaintRowScaled(const TPixel32* src, TPixel32* dst, int dstStart, int count,
                                     int32_t pos, int32_t step) const;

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
