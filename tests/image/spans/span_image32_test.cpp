// Spans from 32-bit source rows onto rows of every depth, and the scaled row copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/raster/falloff_table.h"
#include "image/spans/paint.h"

namespace neet {
namespace span_image32_test {

TPixel32 P(uint32_t w) {
    return TPixel32::FromWord(w);
}
TPixel64 Q(uint16_t b, uint16_t g, uint16_t r, uint16_t a) {
    return TPixel64{b, g, r, a};
}

TPaintContext32 Ctx32(int op, uint8_t opacity = 255) {
    TPaintContext32 c;
    c.op = static_cast<PaintOp>(op);
    c.opacity = opacity;
    return c;
}

uint32_t Px32(const TPaintContext32& ctx, uint32_t pixel, uint32_t source) {
    const TPixel32 d = P(pixel);
    const TPixel32 s = P(source);
    return ctx.PaintPixelImage32(&d, &s).ToWord();
}

TEST(Image32To32, CopyAndBitOperations) {
    EXPECT_EQ(Px32(Ctx32(0), 0xFFFFFFFF, 0x00123456), 0x00123456u);  // alpha 0 copied too
    EXPECT_EQ(Px32(Ctx32(77), 0xFFFFFFFF, 0x00123456), 0x00123456u);
    EXPECT_EQ(Px32(Ctx32(1), 0xF0F0F0F0, 0x3C3C3C3C), 0x30303030u);
    EXPECT_EQ(Px32(Ctx32(2), 0xF0F0F0F0, 0x0F0F0F00), 0xFFFFFFF0u);
}

TEST(Image32To32, NormalKeepAlphaSkipsTransparentDestinations) {
    EXPECT_EQ(Px32(Ctx32(4), 0x00000000, 0xFFFFFFFF), 0x00000000u);
    EXPECT_EQ(Px32(Ctx32(4), 0x40000000, 0xFFFFFFFF), 0x40FFFFFFu);
    // w = Div255(128 * 255) = 128 toward white.
    EXPECT_EQ(Px32(Ctx32(4), 0xFF000000, 0x80FFFFFF), 0xFF808080u);
    EXPECT_EQ(Px32(Ctx32(4, 128), 0xFF000000, 0xFFFFFFFF), 0xFF808080u);
}

TEST(Image32To32, LayerNormalFillsTransparentDestinations) {
    EXPECT_EQ(Px32(Ctx32(28), 0x00000000, 0x80ABCDEF), 0x80ABCDEFu);
    // Below full opacity the alpha is Div255(sa * o).
    EXPECT_EQ(Px32(Ctx32(28, 128), 0x00000000, 0xFFABCDEF), 0x80ABCDEFu);
    EXPECT_EQ(Px32(Ctx32(28), 0x80000000, 0xFFABCDEF), 0xFFABCDEFu);
    // Opaque destination: w = 128, the alpha stays 255.
    EXPECT_EQ(Px32(Ctx32(28, 128), 0xFF000000, 0xFFFFFFFF), 0xFF808080u);
    // Half-transparent black under white at o = 128: D = 48896, channel 170, alpha 191.
    EXPECT_EQ(Px32(Ctx32(28, 128), 0x80000000, 0xFFFFFFFF), 0xBFAAAAAAu);
    EXPECT_EQ(Px32(Ctx32(28), 0x80123456, 0x00FFFFFF), 0x80123456u);
}

TEST(Image32To32, BlendModeLoops) {
    // 32 (mul, full) on a transparent pixel: the source with alpha Div255(sa * o).
    EXPECT_EQ(Px32(Ctx32(32, 128), 0x00FFFFFF, 0xFF102030), 0x80102030u);
    // On an opaque one: the keep-alpha kernel, Div255(128 * 128) = 64.
    EXPECT_EQ(Px32(Ctx32(32), 0xFF808080, 0xFF808080), 0xFF404040u);
    // 27 (inverse, alpha kept): black at full strength inverts.
    EXPECT_EQ(Px32(Ctx32(27), 0x80102030, 0xFF000000), 0x80EFDFCFu);
    // 5 (add, alpha kept) keeps the alpha of a transparent pixel.
    EXPECT_EQ(Px32(Ctx32(5), 0x00101010, 0xFF202020), 0x00303030u);
}

TEST(Image32To32, EraseCodes) {
    EXPECT_EQ(Px32(Ctx32(52), 0xC8123456, 0xFF000000), 0x00123456u);
    EXPECT_EQ(Px32(Ctx32(52), 0xC8123456, 0x64000000), 0x64123456u);
    EXPECT_EQ(Px32(Ctx32(52), 0x32123456, 0x64000000), 0x00123456u);
    EXPECT_EQ(Px32(Ctx32(53), 0xC8123456, 0x00000000), 0x00123456u);
    EXPECT_EQ(Px32(Ctx32(53), 0xC8123456, 0xFF000000), 0xC8123456u);
    EXPECT_EQ(Px32(Ctx32(53), 0xC8123456, 0x9B000000), 0x64123456u);  // e = 100
    EXPECT_EQ(Px32(Ctx32(54), 0xFF123456, 0x64000000), 0x9B123456u);  // opaque: 255 - 100
    EXPECT_EQ(Px32(Ctx32(54), 0xC8123456, 0x80000000), 0x64123456u);  // 200 - Div255(128*200)
    EXPECT_EQ(Px32(Ctx32(54), 0xC8123456, 0xFF000000), 0x00123456u);
}

TEST(Image32To32, KeyedCopySkipsTheKeyAndTintIgnoresOpacity) {
    TPaintContext32 ctx = Ctx32(63);
    EXPECT_EQ(Px32(ctx, 0xFF102030, 0x00000000), 0xFF102030u);
    EXPECT_EQ(Px32(ctx, 0xFF102030, 0xFFFFFFFF), 0xFFFFFFFFu);
    ctx.key = P(0xFFFFFFFF);
    EXPECT_EQ(Px32(ctx, 0xFF102030, 0xFFFFFFFF), 0xFF102030u);

    TPaintContext32 tint = Ctx32(64, 1);
    tint.colour = P(0xFFFF0000);
    EXPECT_EQ(Px32(tint, 0x00000000, 0xFF00FF00), 0xFFFF0000u);
    EXPECT_EQ(Px32(tint, 0x00000000, 0x8000FF00), 0x80FF0000u);
    EXPECT_EQ(Px32(tint, 0x12345678, 0x0000FF00), 0x12345678u);
}

TEST(Image32To32, RunsUseTheirStartsAndMissingRowsDoNothing) {
    TPaintContext32 ctx = Ctx32(0);
    const TPixel32 src[4] = {P(1), P(2), P(3), P(4)};
    TPixel32 dst[4] = {P(9), P(9), P(9), P(9)};
    ctx.PaintImageSpan(src, 1, dst, 2, 2);
    EXPECT_EQ(dst[0].ToWord(), 9u);
    EXPECT_EQ(dst[1].ToWord(), 9u);
    EXPECT_EQ(dst[2].ToWord(), 2u);
    EXPECT_EQ(dst[3].ToWord(), 3u);
    ctx.PaintImageSpan(nullptr, 0, dst, 0, 4);
    ctx.PaintImageSpan(src, 0, nullptr, 0, 4);
    ctx.PaintImageSpan(src, 0, dst, 0, 0);
    EXPECT_EQ(dst[0].ToWord(), 9u);
}

TEST(Image32To32, LongRunsGiveTheSamePixelsAsSinglePixels) {
    // Blocks of four opaque, four transparent and four mixed destination pixels, under sources
    // of every alpha: whole-row paths must agree with the pixel-by-pixel ones.
    std::vector<uint32_t> dst, src;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < 64; ++i) {
        const uint32_t rgb = next() & 0x00FFFFFFu;
        const int block = (i / 4) % 3;
        const uint32_t a = block == 0 ? 255u : block == 1 ? 0u : next() & 0xFF;
        dst.push_back(rgb | (a << 24));
        const uint32_t sa = i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : next() & 0xFF;
        src.push_back((next() & 0x00FFFFFFu) | (sa << 24));
    }
    src[8] = src[9] = src[10] = src[11] = 0;  // an all-empty block
    for (int start : {0, 1}) {
        for (int op : {28, 4, 29}) {
            for (uint8_t o : {uint8_t(255), uint8_t(128), uint8_t(1)}) {
                const TPaintContext32 ctx = Ctx32(op, o);
                std::vector<TPixel32> row, s32;
                for (size_t i = 0; i < dst.size(); ++i) {
                    row.push_back(P(dst[i]));
                    s32.push_back(P(src[i]));
                }
                ctx.PaintImageSpan(s32.data(), start, row.data(), start, int(row.size()) - start);
                EXPECT_EQ(row[0].ToWord(), start ? dst[0] : Px32(ctx, dst[0], src[0]));
                for (size_t i = 1; i < dst.size(); ++i) {
                    EXPECT_EQ(row[i].ToWord(), Px32(ctx, dst[i], src[i]))
                        << "code " << op << " opacity " << int(o) << " pixel " << i;
                }
            }
        }
    }
}

// 64-bit rows.
TPaintContext64 Ctx64(int op, uint16_t opacity = 65535) {
    TPaintContext64 c;
    c.op = static_cast<PaintOp>(op);
    c.opacity = opacity;
    return c;
}

TPixel64 Px64(const TPaintContext64& ctx, TPixel64 pixel, uint32_t source) {
    const TPixel32 s = P(source);
    RunSpanImage64b(ctx, ctx.GetSpanFuncImage32(), &s, 0, &pixel, 0, 1);
    return pixel;
}

// 32-bit masking layers erase 64-bit rows by their widened alpha, as they erase 32-bit rows.
TEST(Image32To64, EraseCodesLowerAlphaByTheWidenedSource) {
    EXPECT_EQ(Px64(Ctx64(52), Q(1, 2, 3, 51400), 0xFF000000), Q(1, 2, 3, 0));
    EXPECT_EQ(Px64(Ctx64(52), Q(1, 2, 3, 51400), 0x64000000), Q(1, 2, 3, 25700));
    EXPECT_EQ(Px64(Ctx64(52), Q(1, 2, 3, 25700), 0x64000000), Q(1, 2, 3, 0));  // equal: gone
    EXPECT_EQ(Px64(Ctx64(52, 32768), Q(1, 2, 3, 51400), 0xC8000000), Q(1, 2, 3, 25700));
    EXPECT_EQ(Px64(Ctx64(52), Q(1, 2, 3, 51400), 0x00000000), Q(1, 2, 3, 51400));
    EXPECT_EQ(Px64(Ctx64(53), Q(1, 2, 3, 51400), 0x9B000000), Q(1, 2, 3, 25700));
    EXPECT_EQ(Px64(Ctx64(53), Q(1, 2, 3, 51400), 0xFF000000), Q(1, 2, 3, 51400));
}

TEST(Image32To64, CopyShiftsBy8NotTimes257) {
    EXPECT_EQ(Px64(Ctx64(0), Q(1, 1, 1, 1), 0xFFFF0001), Q(0x100, 0, 0xFF00, 0xFF00));
    EXPECT_EQ(Px64(Ctx64(1), Q(1, 1, 1, 1), 0x00000000), Q(0, 0, 0, 0));
}

TEST(Image32To64, NormalKeepAlphaSkipsTransparentPixels) {
    EXPECT_EQ(Px64(Ctx64(4), Q(0, 0, 0, 0), 0xFFFFFFFF), Q(0, 0, 0, 0));
    EXPECT_EQ(Px64(Ctx64(4), Q(0, 0, 0, 7), 0xFFFFFFFF), Q(65535, 65535, 65535, 7));
    // s' alpha 128 * 257 = 32896: the channel moves by that weight.
    EXPECT_EQ(Px64(Ctx64(4), Q(0, 0, 0, 65535), 0x80FFFFFF), Q(32896, 32896, 32896, 65535));
}

TEST(Image32To64, LayerNormalOnTransparentAndCoveredPixels) {
    EXPECT_EQ(Px64(Ctx64(28), Q(0, 0, 0, 0), 0xFFFF0000), Q(0, 0, 65535, 65535));
    // Alpha Div255(o * c) below full strength.
    EXPECT_EQ(Px64(Ctx64(28), Q(0, 0, 0, 0), 0x80FF0000), Q(0, 0, 65535, 32895));
    EXPECT_EQ(Px64(Ctx64(28), Q(0, 0, 0, 65535), 0xFFFFFFFF), Q(65535, 65535, 65535, 65535));
    EXPECT_EQ(Px64(Ctx64(28), Q(5, 5, 5, 100), 0x00FFFFFF), Q(5, 5, 5, 100));
}

TEST(Image32To64, LayerNormalHonoursAFalloffOfWeights255) {
    CFalloffTable f;
    f.radiusInt = 4;
    f.radiusSq = 16;
    f.table = static_cast<uint64_t*>(std::malloc(36 * sizeof(uint64_t)));
    for (int i = 0; i < 36; ++i) f.table[i] = i < 8 ? 255 : 128;
    f.SetCenter(10, 20);
    TPaintContext64 ctx = Ctx64(28);
    ctx.falloff = &f;
    ctx.x = 10;
    ctx.y = 20;
    std::vector<TPixel32> src(5, P(0xFFFFFFFF));
    std::vector<TPixel64> dst(5, Q(0, 0, 0, 0));
    RunSpanImage64b(ctx, ctx.GetSpanFuncImage32(), src.data(), 0, dst.data(), 0, 5);
    // Distances 0, 1, 4, 9 read entries 0, 1, 4, 9; 16 lies on the radius and gets nothing.
    EXPECT_EQ(dst[0].a, 65535);
    EXPECT_EQ(dst[1].a, 65535);
    EXPECT_EQ(dst[2].a, 65535);
    EXPECT_EQ(dst[3].a, 32895);  // c = Div255(255 * 128) = 128
    EXPECT_EQ(dst[4].a, 0);
    EXPECT_EQ(dst[4].r, 65535);
}

TEST(Image32To64, ModeLoopsInverseAndMaximum) {
    // 29 (add, full) on a transparent pixel: the widened source with alpha Div65535(a * o).
    EXPECT_EQ(Px64(Ctx64(29, 32768), Q(0, 0, 0, 0), 0xFF0000FF), Q(65535, 0, 0, 32768));
    for (int op : {27, 51}) EXPECT_EQ(Px64(Ctx64(op), Q(1, 2, 3, 4), 0xFF000000), Q(1, 2, 3, 4));
    // 58: only raises the alpha; e = 65535 * 128 / 255 = 32896.
    EXPECT_EQ(Px64(Ctx64(58), Q(1, 2, 3, 100), 0x80FF0000), Q(0, 0, 0xFF00, 32896));
    EXPECT_EQ(Px64(Ctx64(58), Q(1, 2, 3, 40000), 0x80FF0000), Q(1, 2, 3, 40000));
}

TEST(Image32To64, NormalKeepAlphaHonoursLinearLight) {
    const TGammaTables& g = GetGammaTables();
    TPaintContext64 ctx = Ctx64(4, 32768);
    ctx.linear = true;
    // w = Div65535(65535 * 32768) = 32768 on the linear values of black and white.
    const uint16_t v = uint16_t(g.degamma16[Div65535(65535ull * 32768)]);
    EXPECT_EQ(Px64(ctx, Q(0, 0, 0, 65535), 0xFFFFFFFF), Q(v, v, v, 65535));
}

TEST(Image32To64, MaximumAppliesTheTextureOnItsScale) {
    CImage8 tex(1, 1);
    *tex.PixelPtr(0, 0) = 128;
    TPaintContext64 ctx = Ctx64(58);
    ctx.texture = &tex;
    ctx.textureMode = 2;
    // After the opacity, at 16 bits: e = 65535, times 128 / 255.
    EXPECT_EQ(Px64(ctx, Q(0, 0, 0, 0), 0xFF0000FF).a, 32896);
    // Before it, at 8 bits: c = Div255(128 * 255) = 128, e = 128 * 257.
    ctx.textureFirst = true;
    EXPECT_EQ(Px64(ctx, Q(0, 0, 0, 0), 0xFF0000FF).a, 32896);
    // A full source at full opacity stamps a full alpha.
    ctx.texture = nullptr;
    EXPECT_EQ(Px64(ctx, Q(0, 0, 0, 0), 0xFF0000FF).a, 65535);
}

// 8-, 16- and 1-bit rows read the source's ink (darkness times alpha).
uint8_t Px8(int op, uint8_t d, uint32_t source, uint8_t opacity = 255) {
    TPaintContext8 ctx;
    ctx.op = static_cast<PaintOp>(op);
    ctx.opacity = opacity;
    const TPixel32 s = P(source);
    RunSpanImage8(ctx, ctx.GetSpanFuncImage32(), &s, 0, &d, 0, 1);
    return d;
}

TEST(Image32To8, InkBlendsAndMasks) {
    EXPECT_EQ(Px8(0, 7, 0xFF000000), 255);
    EXPECT_EQ(Px8(0, 7, 0xFFFFFFFF), 0);
    EXPECT_EQ(Px8(0, 7, 0x80000000), 128);
    EXPECT_EQ(Px8(4, 0, 0xFF000000), 255);
    EXPECT_EQ(Px8(28, 0, 0xFF000000, 128), 128);
    EXPECT_EQ(Px8(4, 200, 0x00000000), 200);  // weight 0 keeps the value
    EXPECT_EQ(Px8(7, 200, 0xFF000000), 0);
    EXPECT_EQ(Px8(7, 200, 0xFFFFFFFF), 200);
    EXPECT_EQ(Px8(67, 0, 0x7B123456), 0x7B);
}

TEST(Image32To8, DifferenceMaskWithAndWithoutTolerance) {
    TPaintContext8 ctx;
    ctx.op = kOpDifferenceMask;
    ctx.reference = P(0xFF808080);
    auto run = [&](uint32_t s) {
        uint8_t d = 7;
        const TPixel32 p = P(s);
        RunSpanImage8(ctx, ctx.GetSpanFuncImage32(), &p, 0, &d, 0, 1);
        return int(d);
    };
    EXPECT_EQ(run(0xFF808080), 0);
    EXPECT_EQ(run(0xFF808081), 255);  // tolerance 1: any byte differs
    ctx.tolerance = 10;
    EXPECT_EQ(run(0xFF8A8A8A), 0);    // 3 * 10 = 30 in total
    EXPECT_EQ(run(0xFF8A8A8B), 255);  // 31
    EXPECT_EQ(run(0xF5808080), 0);    // alpha within 10, colour over white close enough
    EXPECT_EQ(run(0xF4808080), 255);  // alpha off by 11
}

TEST(Image32To16, OneSpanForEveryCode) {
    for (int op : {0, 4, 28, 52}) {
        TPaintContext16 ctx;
        ctx.op = static_cast<PaintOp>(op);
        const TPixel32 s[2] = {P(0xFF000000), P(0x80000000)};
        uint16_t d[2] = {5, 5};
        RunSpanImage16(ctx, ctx.GetSpanFuncImage32(), s, 0, d, 0, 2);
        EXPECT_EQ(d[0], 65535) << op;
        EXPECT_EQ(d[1], 128 * 257) << op;
    }
}

TEST(Image32To1, OpaqueEnoughPixelsSetDarkAndClearLightBits) {
    const TPixel32 s[4] = {P(0xFF000000), P(0xFFFFFFFF), P(0x7F000000), P(0x80808080)};
    TPaintContext1 ctx;
    uint8_t row = 0b0100;  // pixel 2 (too transparent) keeps its set bit
    RunSpanImage1(ctx, ctx.GetSpanFuncImage32(), s, 0, &row, 0, 4);
    EXPECT_EQ(row, 0b0101);

    ctx.op = kOpSubKeepAlpha;  // only clears, where the source is dark
    uint8_t all = 0x0F;
    RunSpanImage1(ctx, ctx.GetSpanFuncImage32(), s, 0, &all, 0, 4);
    EXPECT_EQ(all, 0b1110);
}

TEST(PaintRowScaled, NearestNeighbourStepsIn16Dot16) {
    const TPixel32 src[3] = {P(0xFF0000FF), P(0x80FF0000), P(0x00FFFFFF)};
    TPixel32 d[6];
    TPaintContext32 ctx = Ctx32(0);
    ctx.PaintRowScaled(src, d, 0, 6, 0, 0x8000);
    const uint32_t copy[6] = {0xFF0000FF, 0xFF0000FF, 0x80FF0000,
                              0x80FF0000, 0x00FFFFFF, 0x00FFFFFF};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d[i].ToWord(), copy[i]) << i;

    // 28 over transparent pixels at o = 200: alpha ((o + 1) * sa) >> 8; transparent sources skip.
    ctx = Ctx32(28, 200);
    TPixel32 e[3] = {P(0), P(0), P(0x12345678)};
    ctx.PaintRowScaled(src, e, 0, 3, 0, 0x10000);
    EXPECT_EQ(e[0].ToWord(), 0xC80000FFu);
    EXPECT_EQ(e[1].ToWord(), 0x64FF0000u);
    EXPECT_EQ(e[2].ToWord(), 0x12345678u);

    // 4 keeps the alpha; other codes do nothing; missing rows do nothing.
    ctx = Ctx32(4);
    TPixel32 f[1] = {P(0x40000000)};
    ctx.PaintRowScaled(src, f, 0, 1, 0, 0);
    EXPECT_EQ(f[0].ToWord(), 0x400000FFu);
    ctx = Ctx32(52);
    ctx.PaintRowScaled(src, f, 0, 1, 0, 0);
    EXPECT_EQ(f[0].ToWord(), 0x400000FFu);
    ctx.PaintRowScaled(nullptr, f, 0, 1, 0, 0);
}

}  // namespace span_image32_test
}  // namespace neet
