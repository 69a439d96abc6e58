// Every blend-mode code of the 1-bit mask, 16-bit coverage, 32-bit image and solid families runs
// the kernel of its own mode: the span result is compared with the kernel looked up by mode id,
// on an opaque, a half-transparent and a transparent destination pixel.
#include <gtest/gtest.h>

#include <vector>

#include "base/numeric/pixel_value.h"
#include "image/pixel/blend.h"
#include "image/spans/paint.h"

namespace neet {
namespace span_mode_kernel_test {

// The three pixels are ordered to meet the three branches of Full: alpha 255, 128 and 0. The
// transparent one still has nonzero colour channels, so keeping them and replacing them give
// different words.
const std::vector<uint32_t> kDest32 = {0xFF4080C0u, 0x8060A020u, 0x00123456u};
// Alpha 192 differs from the opacity 200 and from their product, Div255(192 * 200) = 150, so a
// span that uses one of the three in place of another gives a different alpha on the transparent
// pixel.
const TPixel32 kColour32 = TPixel32::FromWord(0xC0A05030u);
constexpr uint8_t kOpacity8 = 200;

// Channels are in the order b, g, r, a. The first two pixels are the bytes of kDest32 times 257
// (64 * 257 = 16448), but with blue and red exchanged, so expected values do not carry over
// between the two depths.
const std::vector<TPixel64> kDest64 = {
    {16448, 32896, 49344, 65535}, {24672, 41120, 8224, 32896}, {4660, 22136, 39612, 0}};
const TPixel64 kColour64 = {41120, 20560, 12336, 49344};
// 50000 is 0xC350: the low byte does not repeat the high one, so this is not an 8-bit opacity
// widened by 257.
constexpr uint16_t kOpacity16 = 50000;

TPixel32 WithAlpha(TPixel32 p, uint32_t a) {
    // The cast keeps only the low 8 bits, so callers must pass at most 255. The pixel is taken by
    // value, which leaves the shared colour constants unchanged.
    p.a = uint8_t(a);
    return p;
}
TPixel64 WithAlpha(TPixel64 p, uint64_t a) {
    p.a = uint16_t(a);
    return p;
}

// The full-compositing rule: opaque pixels take the keep-alpha kernel, transparent ones the
// colour with the alpha `onEmpty`, the rest the layer kernel.
template <class P, class K, class W>
P Full(int mode, K getKernel, P d, P colour, W strength, uint64_t onEmpty, uint64_t full) {
    // The kernels write into d, which is this function's own copy, so the caller gets the result
    // only through the return value. `full` is the opaque alpha of the depth, 255 or 65535, and
    // must match P.
    if (d.a == full) {
        getKernel(mode, false)(d, colour, strength);
    } else if (d.a == 0) {
        // No kernel runs here and `strength` is ignored, so `onEmpty` must already include it.
        // Mask spans pass the bare opacity (200); image and solid spans pass colour alpha times
        // opacity (150).
        d = WithAlpha(colour, onEmpty);
    } else {
        getKernel(mode, true)(d, colour, strength);
    }
    return d;
}

// Codes first..last.
std::vector<int> Codes(int first, int last) {
    // Both ends are included, and the list is empty when first is greater than last.
    std::vector<int> c;
    for (int op = first; op <= last; ++op) c.push_back(op);
    return c;
}

TEST(ModeKernels, MaskSpansOnto32Bit) {
    // Bits 0 to 2 cover all three pixels, so the rule for clear bits plays no part here.
    const uint8_t mask = 0x07;
    for (int op : Codes(5, 51)) {
        if (op == 27 || op == 28) continue;  // inverse keep-alpha and normal have their own spans
        const int mode = PaintOpToMode(static_cast<PaintOp>(op));
        TPaintContext32 ctx;
        ctx.op = static_cast<PaintOp>(op);
        ctx.colour = kColour32;
        ctx.opacity = kOpacity8;
        std::vector<TPixel32> row;
        // The row is rebuilt for each code because the span paints in place.
        for (uint32_t w : kDest32) row.push_back(TPixel32::FromWord(w));
        ctx.PaintMaskSpan(&mask, 0, row.data(), 0, 3);
        for (size_t i = 0; i < row.size(); ++i) {
            TPixel32 e = TPixel32::FromWord(kDest32[i]);
            // Codes below 28 run the keep-alpha kernel on every pixel, the transparent one
            // included; those above it choose by destination alpha through Full.
            if (op < 28)
                GetBlendFunc32(mode, false)(e, kColour32, kOpacity8);
            else
                e = Full(mode, GetBlendFunc32, e, kColour32, kOpacity8, kOpacity8, 255);
            EXPECT_EQ(row[i].ToWord(), e.ToWord()) << "code " << op << " pixel " << i;
        }
    }
}

TEST(ModeKernels, MaskSpansOnto64Bit) {
    const uint8_t mask = 0x07;
    // The range stops at 50 because code 51, like 27, leaves a 64-bit row unchanged under a mask
    // and so has no kernel result to compare.
    for (int op : Codes(5, 50)) {
        if (op == 27 || op == 28) continue;
        const int mode = PaintOpToMode(static_cast<PaintOp>(op));
        TPaintContext64 ctx;
        ctx.op = static_cast<PaintOp>(op);
        ctx.colour = kColour64;
        ctx.opacity = kOpacity16;
        std::vector<TPixel64> row = kDest64;
        RunSpanMask1(ctx, ctx.GetSpanFuncMask(), &mask, 0, row.data(), 0, 3);
        for (size_t i = 0; i < row.size(); ++i) {
            TPixel64 e = kDest64[i];
            if (op < 28)
                GetBlendFunc64(mode, false)(e, kColour64, kOpacity16);
            else
                e = Full(mode, GetBlendFunc64, e, kColour64, kOpacity16, kOpacity16, 65535);
            EXPECT_EQ(row[i], e) << "code " << op << " pixel " << i;
        }
    }
}

TEST(ModeKernels, Coverage16SpansOnto32Bit) {
    const uint16_t cov[3] = {40000, 40000, 40000};
    // The colour's alpha takes the opacity (truncating); the coverage's high byte is the strength.
    const TPixel32 v = WithAlpha(kColour32, 0xC0u * kOpacity8 / 255);
    // Code 27 stays in this range, unlike in the mask test: under coverage it is checked against
    // the keep-alpha kernel of its mode.
    for (int op : Codes(5, 51)) {
        if (op == 28) continue;
        const int mode = PaintOpToMode(static_cast<PaintOp>(op));
        TPaintContext32 ctx;
        ctx.op = static_cast<PaintOp>(op);
        // The context gets the colour with its original alpha, so the span has to apply the
        // opacity itself to match v.
        ctx.colour = kColour32;
        ctx.opacity = kOpacity8;
        std::vector<TPixel32> row;
        for (uint32_t w : kDest32) row.push_back(TPixel32::FromWord(w));
        RunSpanCoverage16x32(ctx, ctx.GetSpanFuncCoverage16(), cov, 0, row.data(), 0, 3);
        for (size_t i = 0; i < row.size(); ++i) {
            TPixel32 e = TPixel32::FromWord(kDest32[i]);
            // 40000 >> 8 = 156. The kernels take this byte, while the alpha for a transparent
            // pixel is computed from the full 16-bit coverage.
            const uint8_t c8 = uint8_t(cov[i] >> 8);
            // The opacity is already in the alpha of v, so the strength is the coverage alone;
            // passing the opacity as well would count it twice.
            if (op < 28)
                GetBlendFunc32(mode, false)(e, v, c8);
            else
                e = Full(mode, GetBlendFunc32, e, v, c8, Div65535(uint64_t(v.a) * cov[i]), 255);
            EXPECT_EQ(row[i].ToWord(), e.ToWord()) << "code " << op << " pixel " << i;
        }
    }
}

TEST(ModeKernels, Coverage16SpansOnto64Bit) {
    const uint16_t cov[3] = {40000, 40000, 40000};
    // The cast is needed because uint16_t operands promote to int, and 49344 * 50000 = 2467200000
    // exceeds the int range.
    const TPixel64 v = WithAlpha(kColour64, Div65535(uint64_t(kColour64.a) * kOpacity16));
    for (int op : Codes(5, 50)) {
        if (op == 27 || op == 28) continue;
        const int mode = PaintOpToMode(static_cast<PaintOp>(op));
        TPaintContext64 ctx;
        ctx.op = static_cast<PaintOp>(op);
        ctx.colour = kColour64;
        ctx.opacity = kOpacity16;
        std::vector<TPixel64> row = kDest64;
        RunSpanCoverage16x64(ctx, ctx.GetSpanFuncCoverage16(), cov, 0, row.data(), 0, 3);
        for (size_t i = 0; i < row.size(); ++i) {
            TPixel64 e = kDest64[i];
            // At this depth the kernel takes all 16 bits of the coverage as its strength, not just
            // the high byte.
            if (op < 28)
                GetBlendFunc64(mode, false)(e, v, cov[i]);
            else
                e = Full(mode, GetBlendFunc64, e, v, cov[i], Div65535(uint64_t(v.a) * cov[i]),
                         65535);
            EXPECT_EQ(row[i], e) << "code " << op << " pixel " << i;
        }
    }
}

TEST(ModeKernels, Image32SpansOnto32Bit) {
    const TPixel32 src[3] = {kColour32, kColour32, kColour32};
    for (int op : Codes(5, 51)) {
        if (op == 28) continue;
        const int mode = PaintOpToMode(static_cast<PaintOp>(op));
        TPaintContext32 ctx;
        ctx.op = static_cast<PaintOp>(op);
        // No colour is set, since the source pixels supply it. Their alpha stays at 192 and the
        // opacity goes to the kernel separately as the strength.
        ctx.opacity = kOpacity8;
        std::vector<TPixel32> row;
        for (uint32_t w : kDest32) row.push_back(TPixel32::FromWord(w));
        ctx.PaintImageSpan(src, 0, row.data(), 0, 3);
        for (size_t i = 0; i < row.size(); ++i) {
            TPixel32 e = TPixel32::FromWord(kDest32[i]);
            if (op < 28)
                GetBlendFunc32(mode, false)(e, kColour32, kOpacity8);
            else
                e = Full(mode, GetBlendFunc32, e, kColour32, kOpacity8,
                         Div255(kColour32.a * kOpacity8), 255);
            EXPECT_EQ(row[i].ToWord(), e.ToWord()) << "code " << op << " pixel " << i;
        }
    }
}

TEST(ModeKernels, Image32SpansOnto64Bit) {
    const TPixel32 src[3] = {kColour32, kColour32, kColour32};
    // The expected value widens the source first and then blends at 16 bits; blending at 8 bits
    // and widening the result would round differently.
    const TPixel64 wide = TPixel64::FromWord(Pixel32To64(kColour32.ToWord()));
    for (int op : Codes(5, 50)) {
        if (op == 27 || op == 28) continue;
        const int mode = PaintOpToMode(static_cast<PaintOp>(op));
        TPaintContext64 ctx;
        ctx.op = static_cast<PaintOp>(op);
        ctx.opacity = kOpacity16;
        std::vector<TPixel64> row = kDest64;
        RunSpanImage64b(ctx, ctx.GetSpanFuncImage32(), src, 0, row.data(), 0, 3);
        for (size_t i = 0; i < row.size(); ++i) {
            TPixel64 e = kDest64[i];
            if (op < 28)
                GetBlendFunc64(mode, false)(e, wide, kOpacity16);
            else
                e = Full(mode, GetBlendFunc64, e, wide, kOpacity16,
                         Div65535(uint64_t(wide.a) * kOpacity16), 65535);
            EXPECT_EQ(row[i], e) << "code " << op << " pixel " << i;
        }
    }
}

TEST(ModeKernels, SolidRunsOnto32Bit) {
    // These codes are all above 28, so the expectation needs no keep-alpha case and goes straight
    // to Full.
    for (int op : {29, 31, 32}) {
        const int mode = PaintOpToMode(static_cast<PaintOp>(op));
        TPaintContext32 ctx;
        ctx.op = static_cast<PaintOp>(op);
        ctx.colour = kColour32;
        ctx.opacity = kOpacity8;
        std::vector<TPixel32> row;
        for (uint32_t w : kDest32) row.push_back(TPixel32::FromWord(w));
        ctx.PaintRun(row.data(), 0, 3);
        for (size_t i = 0; i < row.size(); ++i) {
            // A transparent pixel gets alpha Div255(192 * 200) = 150 here, where a mask span with
            // the same code, colour and opacity gives 200.
            const TPixel32 e = Full(mode, GetBlendFunc32, TPixel32::FromWord(kDest32[i]), kColour32,
                                    kOpacity8, Div255(kColour32.a * kOpacity8), 255);
            EXPECT_EQ(row[i].ToWord(), e.ToWord()) << "code " << op << " pixel " << i;
        }
    }
}

}  // namespace span_mode_kernel_test
}  // namespace neet
