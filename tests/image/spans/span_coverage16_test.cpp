// Spans through 16-bit coverage onto 32-, 64-, 16-, 8- and 1-bit rows.
#include <gtest/gtest.h>

#include <vector>

#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"

namespace neet {
namespace span_coverage16_test {

TPixel32 P(uint32_t w) {
    return TPixel32::FromWord(w);
}
TPixel64 Q(uint16_t b, uint16_t g, uint16_t r, uint16_t a) {
    return TPixel64{b, g, r, a};
}

TPaintContext32 Ctx32(int op, uint32_t colour, uint8_t opacity = 255) {
    TPaintContext32 c;
    c.op = static_cast<PaintOp>(op);
    c.colour = P(colour);
    c.opacity = opacity;
    return c;
}

// One pixel through the context's 16-bit coverage span.
uint32_t Px32(const TPaintContext32& ctx, uint32_t pixel, uint16_t coverage) {
    const TPixel32 p = P(pixel);
    return ctx.PaintPixelCoverage16(&p, &coverage).ToWord();
}

TEST(Coverage16To32, ReplaceWritesTheColourWithCoverageAlphaEverywhere) {
    TPaintContext32 ctx = Ctx32(0, 0xFF112233);
    std::vector<TPixel32> d(5, P(0xFFFFFFFF));
    const uint16_t cov[3] = {0, 0x8000, 0xFFFF};
    RunSpanCoverage16x32(ctx, ctx.GetSpanFuncCoverage16(), cov, 0, d.data(), 1, 3);
    EXPECT_EQ(d[0].ToWord(), 0xFFFFFFFFu);
    EXPECT_EQ(d[1].ToWord(), 0x00112233u);
    EXPECT_EQ(d[2].ToWord(), 0x80112233u);
    EXPECT_EQ(d[3].ToWord(), 0xFF112233u);
    EXPECT_EQ(d[4].ToWord(), 0xFFFFFFFFu);
}

TEST(Coverage16To32, LayerNormalUsesCoverageAloneOnTransparentPixels) {
    EXPECT_EQ(Px32(Ctx32(28, 0xFFFFFFFF), 0x00000000, 32768), 0x80FFFFFFu);
    // The opacity scales the coverage (Div255(32768 * 128) = 16448, >> 8 = 64) ...
    EXPECT_EQ(Px32(Ctx32(28, 0xFFFFFFFF, 128), 0x00000000, 32768), 0x40FFFFFFu);
    // ... and enters a second time on covered pixels: weight Div255(64 * 128) = 32.
    EXPECT_EQ(Px32(Ctx32(28, 0xFFFFFFFF, 128), 0xFF000000, 32768), 0xFF202020u);
    // The colour's own alpha is not used.
    EXPECT_EQ(Px32(Ctx32(28, 0x10FFFFFF), 0x00000000, 65535), 0xFFFFFFFFu);
    // Full coverage stores the colour opaque.
    EXPECT_EQ(Px32(Ctx32(28, 0x10ABCDEF), 0x80000000, 65535), 0xFFABCDEFu);
    // Half-transparent black, half coverage of white: D = 48896, channel 8323200 / 48896 = 170,
    // alpha Div255(48896) = 191.
    EXPECT_EQ(Px32(Ctx32(28, 0xFFFFFFFF), 0x80000000, 32768), 0xBFAAAAAAu);
    // Zero coverage leaves the pixel alone.
    EXPECT_EQ(Px32(Ctx32(28, 0xFFFFFFFF), 0x12345678, 0), 0x12345678u);
}

TEST(Coverage16To32, LinearLightMixesThroughTheGammaTables) {
    TPaintContext32 ctx = Ctx32(28, 0xFFFFFFFF);
    ctx.linear = true;
    const TGammaTables& g = GetGammaTables();
    // Opaque black under half coverage of white: w = Div255(128 * 255) = 128.
    const uint32_t v = g.degamma8[Div255(g.gamma8[0] * 127 + g.gamma8[255] * 128)];
    EXPECT_EQ(Px32(ctx, 0xFF000000, 32768), 0xFF000000u | v * 0x010101u);
    EXPECT_NE(v, 0x80u);  // not the plain mix
    ctx.op = kOpNormalKeepAlpha;
    EXPECT_EQ(Px32(ctx, 0xFF000000, 32768), 0xFF000000u | v * 0x010101u);
}

TEST(Coverage16To32, NormalKeepAlphaRecoloursTransparentPixelsToo) {
    EXPECT_EQ(Px32(Ctx32(4, 0xFFFF0000), 0x00000000, 65535), 0x00FF0000u);
    EXPECT_EQ(Px32(Ctx32(4, 0xFFFF0000), 0x40000000, 32768), 0x40800000u);
    // The colour's alpha is not used.
    EXPECT_EQ(Px32(Ctx32(4, 0x00FF0000), 0x40000000, 65535), 0x40FF0000u);
}

TEST(Coverage16To32, TextureModulatesTheCoverageAtTheSpanPosition) {
    CImage8 tex(2, 1);
    *tex.PixelPtr(0, 0) = 255;
    *tex.PixelPtr(1, 0) = 0;
    TPaintContext32 ctx = Ctx32(28, 0xFFFFFFFF);
    ctx.texture = &tex;
    ctx.textureMode = 2;  // multiply
    std::vector<TPixel32> d(4, P(0));
    const uint16_t cov[4] = {65535, 65535, 65535, 65535};
    ctx.x = 1;  // sample (1 + i) mod 2: 0, 255, 0, 255
    RunSpanCoverage16x32(ctx, ctx.GetSpanFuncCoverage16(), cov, 0, d.data(), 0, 4);
    EXPECT_EQ(d[0].ToWord(), 0x00FFFFFFu);
    EXPECT_EQ(d[1].ToWord(), 0xFFFFFFFFu);
    EXPECT_EQ(d[2].ToWord(), 0x00FFFFFFu);
    EXPECT_EQ(d[3].ToWord(), 0xFFFFFFFFu);

    // A negative origin wraps around; mode 1 at sample 0 and strength 255 removes everything.
    ctx.textureX = -3;
    ctx.x = 0;
    ctx.textureMode = 1;
    std::vector<TPixel32> e(2, P(0));
    RunSpanCoverage16x32(ctx, ctx.GetSpanFuncCoverage16(), cov, 0, e.data(), 0, 2);
    EXPECT_EQ(e[0].ToWord(), 0x00FFFFFFu);  // sample (-3 mod 2) = 1: value 0
    EXPECT_EQ(e[1].ToWord(), 0xFFFFFFFFu);
}

TEST(Coverage16To32, BlendModeLoopsFoldTheOpacityIntoTheColour) {
    // 8 (mul, alpha kept): Div255(128 * 128) = 64; alpha kept.
    EXPECT_EQ(Px32(Ctx32(8, 0xFF808080), 0xFF808080, 65535), 0xFF404040u);
    // 29 (add, full): a transparent pixel gets the colour with alpha Div65535(255 * 32768) = 127.
    EXPECT_EQ(Px32(Ctx32(29, 0xFF102030), 0x00FFFFFF, 32768), 0x7F102030u);
    // The opacity scales the colour's alpha (truncating): 255 * 128 / 255 = 128.
    EXPECT_EQ(Px32(Ctx32(29, 0xFF102030, 128), 0x00FFFFFF, 65535), 0x80102030u);
    // Opaque pixel: the keep-alpha kernel.
    EXPECT_EQ(Px32(Ctx32(29, 0xFF202020), 0xFF101010, 65535), 0xFF303030u);
}

TEST(Coverage16To32, EraseCodes) {
    // 52: an amount at least the alpha clears the whole word; otherwise only the alpha drops.
    EXPECT_EQ(Px32(Ctx32(52, 0), 0x40FFFFFF, 32768), 0u);
    EXPECT_EQ(Px32(Ctx32(52, 0), 0xC8FFFFFF, 32768), 0x48FFFFFFu);
    // 53: zero coverage erases completely at full opacity; full coverage keeps the pixel.
    EXPECT_EQ(Px32(Ctx32(53, 0), 0xFF123456, 0), 0u);
    EXPECT_EQ(Px32(Ctx32(53, 0), 0xFF123456, 65535), 0xFF123456u);
    EXPECT_EQ(Px32(Ctx32(53, 0), 0xFF123456, 32768), 0x80123456u);
    // 54: alpha - Div255(128 * 200) = 100.
    EXPECT_EQ(Px32(Ctx32(54, 0), 0xC8123456, 32768), 0x64123456u);
    // 55: e = 127; an opaque alpha drops by e, others in proportion (100 - 49 = 51).
    EXPECT_EQ(Px32(Ctx32(55, 0), 0xFF123456, 32768), 0x80123456u);
    EXPECT_EQ(Px32(Ctx32(55, 0), 0x64123456, 32768), 0x33123456u);
    EXPECT_EQ(Px32(Ctx32(55, 0), 0x64123456, 0), 0u);
    EXPECT_EQ(Px32(Ctx32(55, 0), 0x64123456, 65535), 0x64123456u);
}

TEST(Coverage16To32, LongRunsGiveTheSamePixelsAsSinglePixels) {
    // Blocks of four opaque, four transparent and four mixed destination pixels under every kind
    // of coverage: whole-row paths must agree with the pixel-by-pixel ones.
    std::vector<uint32_t> dst;
    std::vector<uint16_t> cov;
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < 64; ++i) {
        const int block = (i / 4) % 3;
        const uint32_t a = block == 0 ? 255u : block == 1 ? 0u : next() & 0xFF;
        dst.push_back((next() & 0x00FFFFFFu) | (a << 24));
        cov.push_back(i % 5 == 0 ? 0 : i % 5 == 1 ? 65535 : uint16_t(next()));
    }
    cov[4] = cov[5] = cov[6] = cov[7] = 0;
    for (int start : {0, 1}) {
        for (int op : {28, 4, 52}) {
            for (uint8_t o : {uint8_t(255), uint8_t(128)}) {
                const TPaintContext32 ctx = Ctx32(op, 0x80336699, o);
                std::vector<TPixel32> row;
                for (uint32_t w : dst) row.push_back(P(w));
                RunSpanCoverage16x32(ctx, ctx.GetSpanFuncCoverage16(), cov.data(), start,
                                     row.data(), start, int(row.size()) - start);
                for (size_t i = size_t(start); i < dst.size(); ++i) {
                    EXPECT_EQ(row[i].ToWord(), Px32(ctx, dst[i], cov[i]))
                        << "code " << op << " opacity " << int(o) << " pixel " << i;
                }
            }
        }
    }
}

// 64-bit rows.
TPaintContext64 Ctx64(int op, TPixel64 colour, uint16_t opacity = 65535) {
    TPaintContext64 c;
    c.op = static_cast<PaintOp>(op);
    c.colour = colour;
    c.opacity = opacity;
    return c;
}

TPixel64 Px64(const TPaintContext64& ctx, TPixel64 pixel, uint16_t coverage) {
    return ctx.PaintPixelCoverage16(&pixel, &coverage);
}

const TPixel64 kWhite64 = {65535, 65535, 65535, 65535};

TEST(Coverage16To64, ReplaceAndTheUnlistedEraseCodesWriteTheColourWithCoverageAlpha) {
    for (int op : {0, 53, 55, 70}) {
        EXPECT_EQ(Px64(Ctx64(op, Q(1, 2, 3, 4)), Q(9, 9, 9, 9), 0), Q(1, 2, 3, 0)) << op;
        EXPECT_EQ(Px64(Ctx64(op, Q(1, 2, 3, 4)), Q(9, 9, 9, 9), 777), Q(1, 2, 3, 777)) << op;
    }
}

TEST(Coverage16To64, LayerNormalPaths) {
    const TPaintContext64 ctx = Ctx64(28, kWhite64);
    EXPECT_EQ(Px64(ctx, Q(0, 0, 0, 0), 1234), Q(65535, 65535, 65535, 1234));
    EXPECT_EQ(Px64(ctx, Q(0, 0, 0, 100), 65535), kWhite64);
    // Opaque: the keep-alpha mix; half transparent: straight-alpha over.
    EXPECT_EQ(Px64(ctx, Q(0, 0, 0, 65535), 16384), Q(16384, 16384, 16384, 65535));
    EXPECT_EQ(Px64(ctx, Q(0, 0, 0, 32768), 32768), Q(43690, 43690, 43690, 49151));
    EXPECT_EQ(Px64(ctx, Q(7, 7, 7, 32768), 0), Q(7, 7, 7, 32768));
}

TEST(Coverage16To64, InverseCodesLeaveRowsUnchanged) {
    for (int op : {27, 51}) {
        EXPECT_EQ(Px64(Ctx64(op, Q(0, 0, 0, 65535)), Q(100, 200, 300, 400), 65535),
                  Q(100, 200, 300, 400));
    }
}

TEST(Coverage16To64, EraseIgnoresOpacityProportionalEraseScales) {
    EXPECT_EQ(Px64(Ctx64(52, kWhite64, 1), Q(65535, 65535, 65535, 1000), 5000),
              Q(65535, 65535, 65535, 0));
    EXPECT_EQ(Px64(Ctx64(52, kWhite64, 1), Q(1, 1, 1, 9000), 5000), Q(1, 1, 1, 4000));
    // 54: a - Div65535(32768 * 40000) = 20000.
    EXPECT_EQ(Px64(Ctx64(54, kWhite64), Q(1, 1, 1, 40000), 32768), Q(1, 1, 1, 20000));
}

TEST(Coverage16To64, NormalKeepAlphaAndModeLoops) {
    // 4: BlendNormal64 at the coverage; the alpha is kept, transparent pixels are recoloured.
    EXPECT_EQ(Px64(Ctx64(4, kWhite64), Q(0, 0, 0, 0), 32768), Q(32768, 32768, 32768, 0));
    // 29 (add, full) on a transparent pixel: the colour with alpha Div65535(65535 * 32768).
    EXPECT_EQ(Px64(Ctx64(29, Q(10, 20, 30, 65535)), Q(0, 0, 0, 0), 32768), Q(10, 20, 30, 32768));
}

TEST(Coverage16To64, LinearLightWrapsNormalAndModeKernels) {
    const TGammaTables& g = GetGammaTables();
    const uint16_t half = uint16_t(g.degamma16[32768]);
    TPaintContext64 ctx = Ctx64(4, kWhite64);
    ctx.linear = true;
    EXPECT_EQ(Px64(ctx, Q(0, 0, 0, 65535), 32768), Q(half, half, half, 65535));
    ctx.op = kOpNormal;  // opaque pixel: the linear keep-alpha mix
    EXPECT_EQ(Px64(ctx, Q(0, 0, 0, 65535), 32768), Q(half, half, half, 65535));
    ctx.op = kOpAdd;  // add: black + white is white in any light
    EXPECT_EQ(Px64(ctx, Q(0, 0, 0, 65535), 65535), kWhite64);
}

TEST(Coverage16To8, TextureActsBeforeOrAfterTheOpacity) {
    CImage8 tex(1, 1);
    *tex.PixelPtr(0, 0) = 155;  // inverse 100
    TPaintContext8 ctx;
    ctx.op = kOpNormalKeepAlpha;
    ctx.colour = 255;
    ctx.opacity = 128;
    ctx.texture = &tex;
    ctx.textureMode = 1;
    const uint16_t c = 65535;
    const uint8_t d = 0;
    // After the opacity: Div255(65535 * 128) = 32896, minus 100 * 257 -> 7196, >> 8 = 28.
    EXPECT_EQ(ctx.PaintPixelCoverage16(&d, &c), 28);
    // Before it: 65535 - 25700 = 39835, then Div255(39835 * 128) = 19996, >> 8 = 78.
    ctx.textureFirst = true;
    EXPECT_EQ(ctx.PaintPixelCoverage16(&d, &c), 78);
}

// 16-bit rows.
uint16_t Px16(int op, uint16_t d, uint16_t c, uint16_t opacity = 65535, uint16_t v = 65535) {
    TPaintContext16 ctx;
    ctx.op = static_cast<PaintOp>(op);
    ctx.opacity = opacity;
    ctx.colour = v;
    return ctx.PaintPixelCoverage16(&d, &c);
}

TEST(Coverage16To16, Codes) {
    EXPECT_EQ(Px16(0, 123, 456), 456);
    EXPECT_EQ(Px16(99, 123, 456), 456);
    EXPECT_EQ(Px16(2, 0x0F0F, 0x00FF), 0x0FFF);
    // Half opacity at full coverage moves the value half way toward the colour.
    EXPECT_EQ(Px16(4, 0, 65535, 32768), 32768);
    EXPECT_EQ(Px16(28, 1000, 65535), 65535);
    EXPECT_EQ(Px16(4, 1000, 0), 1000);
    // 7 and 52 subtract the scaled coverage, clamped at 0.
    EXPECT_EQ(Px16(7, 1000, 300), 700);
    EXPECT_EQ(Px16(7, 1000, 300, 32768), 850);
    EXPECT_EQ(Px16(52, 100, 300), 0);
    EXPECT_EQ(Px16(7, 1000, 0), 1000);
    // 54 and 60: proportional.
    EXPECT_EQ(Px16(54, 40000, 32768), 20000);
    EXPECT_EQ(Px16(60, 40000, 32768), 20000);
}

// 8-bit rows.
uint8_t Px8(int op, uint8_t d, uint16_t c, uint8_t opacity = 255, uint8_t v = 255) {
    TPaintContext8 ctx;
    ctx.op = static_cast<PaintOp>(op);
    ctx.opacity = opacity;
    ctx.colour = v;
    return ctx.PaintPixelCoverage16(&d, &c);
}

TEST(Coverage16To8, Codes) {
    EXPECT_EQ(Px8(0, 9, 0x8000), 0x80);
    EXPECT_EQ(Px8(0, 9, 0), 0);
    EXPECT_EQ(Px8(4, 0, 32768), 128);
    EXPECT_EQ(Px8(28, 10, 65535, 255, 77), 77);
    EXPECT_EQ(Px8(7, 100, 65535), 0);
    EXPECT_EQ(Px8(52, 100, 12800), 50);
    EXPECT_EQ(Px8(54, 200, 32768), 100);
    EXPECT_EQ(Px8(60, 200, 32768), 100);
}

// 1-bit rows: a threshold at half coverage.
uint8_t Px1(int op, uint8_t d, uint16_t c, uint8_t opacity = 255) {
    TPaintContext1 ctx;
    ctx.op = static_cast<PaintOp>(op);
    ctx.opacity = opacity;
    return ctx.PaintPixelCoverage16(&d, &c);
}

TEST(Coverage16To1, ThresholdAtHalfCoverage) {
    EXPECT_EQ(Px1(2, 0, 32767), 0);
    EXPECT_EQ(Px1(2, 0, 32768), 1);
    EXPECT_EQ(Px1(68, 0, 40000), 1);
    EXPECT_EQ(Px1(2, 0, 65535, 128), 1);  // Div255(65535 * 128) = 32895
    EXPECT_EQ(Px1(2, 0, 60000, 128), 0);  // 30117
    EXPECT_EQ(Px1(7, 1, 32768), 0);
    EXPECT_EQ(Px1(52, 1, 32767), 1);
    EXPECT_EQ(Px1(70, 1, 65535), 0);
    // 59 looks at the raw coverage only.
    EXPECT_EQ(Px1(59, 1, 32767, 255), 0);
    EXPECT_EQ(Px1(59, 1, 40000, 1), 1);
}

TEST(Coverage16To1, RunsAddressBitsAcrossBytes) {
    TPaintContext1 ctx;
    ctx.op = kOpUnion;
    uint8_t row[2] = {0, 0};
    const uint16_t cov[5] = {65535, 0, 65535, 65535, 100};
    RunSpanCoverage16x1(ctx, ctx.GetSpanFuncCoverage16(), cov, 0, row, 6, 5);
    EXPECT_EQ(row[0], 0b01000000);
    EXPECT_EQ(row[1], 0b00000011);
}

}  // namespace span_coverage16_test
}  // namespace neet
