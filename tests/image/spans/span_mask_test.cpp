// Spans through 1-bit masks onto 1-, 32- and 64-bit rows, and the solid bit operations.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "image/pixel/blend.h"
#include "image/spans/paint.h"
#include "image/spans/span_internal.h"

namespace neet {
namespace span_mask_test {

TPixel32 P(uint32_t w) {
    return TPixel32::FromWord(w);
}

bool Bit(const uint8_t* row, int i) {
    return (row[i >> 3] >> (i & 7)) & 1;
}

// Runs a 32-bit mask span over a row of four pixels with mask bits 0 and 2 set.
std::vector<uint32_t> Mask32(TPaintContext32 ctx, std::vector<uint32_t> row, uint8_t mask = 0x05) {
    std::vector<TPixel32> d;
    for (uint32_t w : row) d.push_back(P(w));
    ctx.PaintMaskSpan(&mask, 0, d.data(), 0, int(d.size()));
    std::vector<uint32_t> out;
    for (const TPixel32& p : d) out.push_back(p.ToWord());
    return out;
}

TPaintContext32 Ctx32(int op, uint32_t colour, uint8_t opacity = 255) {
    TPaintContext32 c;
    c.op = static_cast<PaintOp>(op);
    c.colour = P(colour);
    c.opacity = opacity;
    return c;
}

TEST(MaskSpan1, EachCodeCombinesTheMaskBitsWithItsRasterOperation) {
    // Mask bits from bit 3 onwards, destination bits from bit 5 onwards, across byte borders.
    const uint8_t mask[3] = {0b10110101, 0b01100110, 0b11110000};
    const uint8_t start[3] = {0b11001010, 0b10101100, 0b00111001};
    struct Case {
        int op;
        int (*f)(int d, int s);
    };
    const Case cases[] = {
        {0, [](int, int s) { return s; }},       {1, [](int d, int s) { return d & s; }},
        {2, [](int d, int s) { return d | s; }}, {58, [](int d, int s) { return d | s; }},
        {3, [](int d, int s) { return d ^ s; }}, {7, [](int d, int s) { return d & !s; }},
        {99, [](int, int s) { return s; }},      {28, [](int, int s) { return s; }}};
    for (const Case& c : cases) {
        TPaintContext1 ctx;
        ctx.op = static_cast<PaintOp>(c.op);
        uint8_t dst[3] = {start[0], start[1], start[2]};
        RunSpanMask1(ctx, ctx.GetSpanFuncMask(), mask, 3, dst, 5, 13);
        for (int i = 0; i < 24; ++i) {
            const bool inRun = i >= 5 && i < 18;
            const int expect = inRun ? c.f(Bit(start, i), Bit(mask, i - 2)) : Bit(start, i);
            EXPECT_EQ(Bit(dst, i), expect) << "code " << c.op << " bit " << i;
        }
    }
}

TEST(MaskSpan1, ZeroCountChangesNothing) {
    TPaintContext1 ctx;
    const uint8_t mask[1] = {0xFF};
    uint8_t dst[1] = {0x00};
    RunSpanMask1(ctx, ctx.GetSpanFuncMask(), mask, 0, dst, 0, 0);
    RunSpanMask1(ctx, ctx.GetSpanFuncMask(), mask, 0, dst, 0, -4);
    EXPECT_EQ(dst[0], 0);
}

TEST(PaintBits, StoresAndCombinesTheColourBitOnlyForItsCodes) {
    struct Case {
        int op;
        uint8_t colour;
        uint8_t expect;
    };
    // Bits 2..5 of 0b10100110 are touched.
    const Case cases[] = {{0, 1, 0b10111110}, {28, 1, 0b10111110}, {0, 0, 0b10000010},
                          {1, 0, 0b10000010}, {1, 1, 0b10100110},  {2, 1, 0b10111110},
                          {3, 1, 0b10011010}, {4, 1, 0b10100110},  {52, 1, 0b10100110}};
    for (const Case& c : cases) {
        TPaintContext1 ctx;
        ctx.op = static_cast<PaintOp>(c.op);
        ctx.colour = c.colour;
        uint8_t row = 0b10100110;
        ctx.PaintBits(&row, 2, 4);
        EXPECT_EQ(row, c.expect) << "code " << c.op << " colour " << int(c.colour);
    }
    TPaintContext1 ctx;
    ctx.PaintBits(nullptr, 0, 8);  // no row: nothing
}

TEST(FillBitsBetween, OrdersTheEndsAndCoversTheTruncatedSpan) {
    TPaintContext1 ctx;
    ctx.op = kOpInvert;  // the code does not matter
    uint8_t row[2] = {0, 0};
    ctx.FillBitsBetween(row, 5.7, 2.2);
    EXPECT_EQ(row[0], 0b00111100);
    EXPECT_EQ(row[1], 0);

    ctx.colour = 0;
    uint8_t full[2] = {0xFF, 0xFF};
    ctx.FillBitsBetween(full, 8.0, 10.9);
    EXPECT_EQ(full[0], 0xFF);
    EXPECT_EQ(full[1], 0b11111000);
}

TEST(FillBitsBetween, NeverWritesLeftOfTheRow) {
    TPaintContext1 ctx;
    uint8_t row[3] = {0, 0, 0};
    ctx.FillBitsBetween(row + 1, -20.0, 2.0);  // would reach into row[0]
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[1], 0b00000111);
    ctx.FillBitsBetween(row + 1, -9.0, -3.0);
    ctx.FillBitsBetween(row + 1, -1e300, -3.0);
    ctx.FillBitsBetween(row + 1, std::nan(""), 3.0);
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[1], 0b00000111);
    EXPECT_EQ(row[2], 0);
}

TEST(MaskSpan32, ReplaceWritesTransparentBlackUnderClearBits) {
    const auto out = Mask32(Ctx32(0, 0xFF112233), {0xFFFFFFFF, 0xFFFFFFFF, 0x80808080, 0x12345678});
    EXPECT_EQ(out, (std::vector<uint32_t>{0xFF112233, 0, 0xFF112233, 0}));
    // An all-clear mask clears the whole run; code 1 and unknown codes replace too.
    EXPECT_EQ(Mask32(Ctx32(1, 0xFF112233), {0xFFFFFFFF, 0xFFFFFFFF}, 0),
              (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(Mask32(Ctx32(71, 0xFF112233), {0xFFFFFFFF, 0xFFFFFFFF}, 0x02),
              (std::vector<uint32_t>{0, 0xFF112233}));
}

TEST(MaskSpan32, UnionStoresTheColourWhateverTheOpacity) {
    EXPECT_EQ(Mask32(Ctx32(2, 0x80102030, 128), {0xFFFFFFFF, 0xFFFFFFFF, 0, 0x12345678}),
              (std::vector<uint32_t>{0x80102030, 0xFFFFFFFF, 0x80102030, 0x12345678}));
}

TEST(MaskSpan32, InvertFlipsWholeWordsAtFullOpacityAndBlendsOtherwise) {
    EXPECT_EQ(Mask32(Ctx32(3, 0, 255), {0xFFFFFFFF, 0xFFFFFFFF, 0x40102030, 0}),
              (std::vector<uint32_t>{0, 0xFFFFFFFF, 0xBFEFDFCF, 0}));
    // The inverted pixel is the colour: an opaque pixel inverts to alpha 0 and stays; half
    // transparent black moves toward white by Div255(128 * 127) = 63.
    EXPECT_EQ(Mask32(Ctx32(3, 0, 128), {0xFFFFFFFF, 0, 0x80000000, 0}),
              (std::vector<uint32_t>{0xFFFFFFFF, 0, 0x803F3F3F, 0}));
}

TEST(MaskSpan32, NormalKeepsAlphaAndLeavesTransparentPixels) {
    // Opaque colour at full opacity copies B, G, R and keeps the alpha.
    EXPECT_EQ(Mask32(Ctx32(4, 0xFFFF0000), {0x80000000, 0, 0x00000000, 0}),
              (std::vector<uint32_t>{0x80FF0000, 0, 0x00000000, 0}));
    // g = (129 * 255) >> 8 = 128: red (255 * 128) >> 8 = 127.
    EXPECT_EQ(Mask32(Ctx32(4, 0xFFFF0000, 128), {0xFF000000, 0, 0x00000000, 0}),
              (std::vector<uint32_t>{0xFF7F0000, 0, 0x00000000, 0}));
}

TEST(MaskSpan32, InverseKeepAlphaMovesChannelsTowardTheirInverseTruncating) {
    // Black at full opacity: d -> 255 - d, transparent pixels included, alpha kept.
    EXPECT_EQ(Mask32(Ctx32(27, 0xFF000000), {0x40102030, 0, 0x00000000, 0}),
              (std::vector<uint32_t>{0x40EFDFCF, 0, 0x00FFFFFF, 0}));
    // White: k = 0, nothing moves.
    EXPECT_EQ(Mask32(Ctx32(27, 0xFFFFFFFF), {0x40102030, 0, 0xFF000000, 0}),
              (std::vector<uint32_t>{0x40102030, 0, 0xFF000000, 0}));
    // k = 128: 0 -> 128, 255 -> 127, 100 -> 127, 200 -> 128 (quotients truncated toward zero).
    EXPECT_EQ(Mask32(Ctx32(27, 0xFF000000, 128), {0xFF00FF64, 0, 0x11C8C8C8, 0}),
              (std::vector<uint32_t>{0xFF807F7F, 0, 0x11808080, 0}));
}

TEST(MaskSpan32, LayerNormalCompositesWithStraightAlpha) {
    // Transparent pixel: the colour with alpha ((o + 1) * 128) >> 8 = 100 at o = 200.
    EXPECT_EQ(Mask32(Ctx32(28, 0x80FF0000, 200), {0x00123456, 0, 0, 0}),
              (std::vector<uint32_t>{0x64FF0000, 0, 0x64FF0000, 0}));
    // At full opacity the colour keeps its own alpha.
    EXPECT_EQ(Mask32(Ctx32(28, 0x80FF0000), {0x00123456, 0, 0, 0}),
              (std::vector<uint32_t>{0x80FF0000, 0, 0x80FF0000, 0}));
    // Opaque colour, full opacity: stored over any pixel.
    EXPECT_EQ(Mask32(Ctx32(28, 0xFF00FF00), {0x80000000, 0, 0x01FFFFFF, 0}),
              (std::vector<uint32_t>{0xFF00FF00, 0, 0xFF00FF00, 0}));
    // Opaque pixel, colour alpha 128: g = 128, red (255 * 128) >> 8 = 127, alpha stays 255.
    EXPECT_EQ(Mask32(Ctx32(28, 0x80FF0000), {0xFF000000, 0, 0, 0}),
              (std::vector<uint32_t>{0xFF7F0000, 0, 0x80FF0000, 0}));
    // Half-transparent black under opaque red at o = 128: t = 48896, red 8323200 / 48896 = 170,
    // alpha Div255(48896) = 191.
    EXPECT_EQ(Mask32(Ctx32(28, 0xFFFF0000, 128), {0x80000000, 0, 0, 0}),
              (std::vector<uint32_t>{0xBFAA0000, 0, 0x80FF0000, 0}));
}

TEST(MaskSpan32, BlendModeCodesUseKeepAlphaOrFullLoops) {
    // 5 (add, alpha kept): 0x10 + 0x20 on every channel; transparent pixels keep alpha 0.
    EXPECT_EQ(Mask32(Ctx32(5, 0xFF202020), {0xFF101010, 0, 0x00101010, 0}),
              (std::vector<uint32_t>{0xFF303030, 0, 0x00303030, 0}));
    // 29 (add, full): a transparent pixel takes the colour with alpha = opacity, whatever the
    // colour's own alpha; an opaque one goes through the keep-alpha kernel.
    EXPECT_EQ(Mask32(Ctx32(29, 0x80102030, 100), {0x00FFFFFF, 0, 0, 0}),
              (std::vector<uint32_t>{0x64102030, 0, 0x64102030, 0}));
    EXPECT_EQ(Mask32(Ctx32(29, 0xFF202020), {0xFF101010, 0, 0, 0}),
              (std::vector<uint32_t>{0xFF303030, 0, 0xFF202020, 0}));
    // 8 (mul, alpha kept): Div255(128 * 128) = 64.
    EXPECT_EQ(Mask32(Ctx32(8, 0xFF808080), {0xFF808080, 0, 0, 0}),
              (std::vector<uint32_t>{0xFF404040, 0, 0, 0}));
}

TEST(MaskSpan32, EraseLowersAlphaUnderSetBitsEraseOutsideUnderClearBits) {
    EXPECT_EQ(Mask32(Ctx32(52, 0, 255), {0xC8112233, 0xC8112233, 0x32112233, 0x32112233}),
              (std::vector<uint32_t>{0x00112233, 0xC8112233, 0x00112233, 0x32112233}));
    EXPECT_EQ(Mask32(Ctx32(52, 0, 100), {0xC8112233, 0xC8112233, 0x32112233, 0x32112233}),
              (std::vector<uint32_t>{0x64112233, 0xC8112233, 0x00112233, 0x32112233}));
    EXPECT_EQ(Mask32(Ctx32(53, 0, 100), {0xC8112233, 0xC8112233, 0x32112233, 0x32112233}),
              (std::vector<uint32_t>{0xC8112233, 0x64112233, 0x32112233, 0x00112233}));
}

TEST(MaskSpan32, RunsStartAtAnyBitAndPixel) {
    TPaintContext32 ctx = Ctx32(2, 0xFFABCDEF);
    // Mask bits 6..9 are 1, 0, 0, 1; the run paints pixels 3..6 of eight.
    const uint8_t mask[2] = {0b01000000, 0b00000010};
    std::vector<TPixel32> d(8, P(0x11111111));
    ctx.PaintMaskSpan(mask, 6, d.data(), 3, 4);
    const uint32_t expect[8] = {0x11111111, 0x11111111, 0x11111111, 0xFFABCDEF,
                                0x11111111, 0x11111111, 0xFFABCDEF, 0x11111111};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d[i].ToWord(), expect[i]) << "pixel " << i;
    ctx.PaintMaskSpan(nullptr, 0, d.data(), 0, 8);  // no mask: nothing
    ctx.PaintMaskSpan(mask, 0, nullptr, 0, 8);
}

// Code 28 of one covered pixel written out: the reference for whole rows.
TPixel32 LayerNormalUnderBit(TPixel32 p, TPixel32 c, uint32_t o) {
    if (c.a == 255 && o == 255) return c;
    const uint32_t g = ((o + 1) * c.a) >> 8;
    if (p.a == 0) return o < 255 ? TPixel32{c.b, c.g, c.r, uint8_t(g)} : c;
    if (p.a == 255) {
        p.b = uint8_t((c.b * g + p.b * (256 - g)) >> 8);
        p.g = uint8_t((c.g * g + p.g * (256 - g)) >> 8);
        p.r = uint8_t((c.r * g + p.r * (256 - g)) >> 8);
        return p;
    }
    BlendLayerNormal32(p, c, uint8_t(o));
    return p;
}

// Rows of every length up to 70 from every start bit: opaque destinations (several pixels at a
// time) with now and then a transparent or translucent pixel, sparse and dense masks, colours
// and opacities at their edges.
// The row test runs on the SSE2 blocks and, where the processor has them, the AVX2 ones.
class MaskSpan32Rows : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!span::SetMaskSpanLevel(GetParam())) GTEST_SKIP() << "no such instruction set here";
    }
    void TearDown() override {
        if (!span::SetMaskSpanLevel(2)) span::SetMaskSpanLevel(0);
    }
};

INSTANTIATE_TEST_SUITE_P(Levels, MaskSpan32Rows, ::testing::Values(0, 2));

TEST(MaskSpanLevel, UnknownLevelsRefused) {
    EXPECT_TRUE(span::SetMaskSpanLevel(0));
    EXPECT_FALSE(span::SetMaskSpanLevel(1));
    EXPECT_FALSE(span::SetMaskSpanLevel(3));
    EXPECT_FALSE(span::SetMaskSpanLevel(-1));
    if (!span::SetMaskSpanLevel(2)) span::SetMaskSpanLevel(0);
}

TEST_P(MaskSpan32Rows, LayerNormalMatchesThePixelRule) {
    std::mt19937 rng(9);
    const uint8_t opacities[] = {0, 1, 127, 128, 254, 255, 160};
    const uint8_t colourAlphas[] = {0, 1, 128, 254, 255};
    int checked = 0;
    for (int n = 1; n <= 70; ++n) {
        for (int variant = 0; variant < 8; ++variant) {
            const int bit = int(rng() % 8), start = int(rng() % 3);
            const uint8_t o = opacities[rng() % 7];
            TPixel32 c = P(rng());
            c.a = colourAlphas[rng() % 5];
            std::vector<uint8_t> mask(size_t((bit + n + 7) / 8 + 1));
            for (uint8_t& m : mask) m = variant % 4 == 0 ? uint8_t(0xFF) : uint8_t(rng() & rng());
            std::vector<TPixel32> row(size_t(start + n));
            for (TPixel32& px : row) {
                px = P(rng() | 0xFF000000u);
                if (variant >= 4 && rng() % 9 == 0) px.a = uint8_t(rng() % 2 ? 0 : rng());
            }
            std::vector<TPixel32> got = row;
            Ctx32(28, c.ToWord(), o).PaintMaskSpan(mask.data(), bit, got.data(), start, n);
            for (int i = 0; i < start; ++i) ASSERT_EQ(got[size_t(i)], row[size_t(i)]);
            for (int i = 0; i < n; ++i) {
                const size_t k = size_t(start + i);
                const TPixel32 want =
                    Bit(mask.data(), bit + i) ? LayerNormalUnderBit(row[k], c, o) : row[k];
                ASSERT_EQ(got[k], want) << "n " << n << " variant " << variant << " pixel " << i;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 10000);
}

// 64-bit rows.
TPixel64 Q(uint16_t b, uint16_t g, uint16_t r, uint16_t a) {
    return TPixel64{b, g, r, a};
}

TEST(MaskSpan64, ReplaceAndBitCodesCompositeNormally) {
    for (int op : {0, 1, 2, 3, 28, 99}) {
        TPaintContext64 ctx;
        ctx.op = static_cast<PaintOp>(op);
        ctx.colour = Q(0, 0, 65535, 65535);
        const uint8_t mask = 0x01;
        TPixel64 d[2] = {Q(0, 0, 0, 0), Q(1, 2, 3, 4)};
        RunSpanMask1(ctx, ctx.GetSpanFuncMask(), &mask, 0, d, 0, 2);
        EXPECT_EQ(d[0], Q(0, 0, 65535, 65535)) << "code " << op;
        EXPECT_EQ(d[1], Q(1, 2, 3, 4)) << "code " << op;  // clear bit untouched
    }
}

// A 1-bit masking layer must erase in a 64-bit render as it does in a 32-bit one, not paint its
// colour; the alpha drops by the 16-bit opacity and stops at 0 (exactly at the opacity too).
TEST(MaskSpan64, EraseLowersAlphaUnderSetBitsEraseOutsideUnderClearBits) {
    const uint8_t mask = 0x05;  // bits 0 and 2 set
    struct Case {
        int op;
        uint16_t opacity;
        uint16_t expect[4];
    } cases[] = {
        {52, 65535, {0, 51400, 0, 12850}},
        {52, 25700, {25700, 51400, 0, 12850}},
        {52, 51400, {0, 51400, 0, 12850}},  // alpha equal to the opacity: all gone
        {53, 25700, {51400, 25700, 12850, 0}},
    };
    for (const Case& c : cases) {
        TPaintContext64 ctx;
        ctx.op = static_cast<PaintOp>(c.op);
        ctx.opacity = c.opacity;
        ctx.colour = Q(0, 0, 65535, 65535);
        TPixel64 d[4] = {Q(1, 2, 3, 51400), Q(1, 2, 3, 51400), Q(1, 2, 3, 12850),
                         Q(1, 2, 3, 12850)};
        RunSpanMask1(ctx, ctx.GetSpanFuncMask(), &mask, 0, d, 0, 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(d[i], Q(1, 2, 3, c.expect[i])) << "code " << c.op << " pixel " << i;
        }
    }
}

TEST(MaskSpan64, NormalKeepsAlphaFullLoopTakesOpacityAndInverseChangesNothing) {
    TPaintContext64 ctx;
    ctx.colour = Q(65535, 65535, 65535, 65535);
    ctx.opacity = 32768;
    const uint8_t mask = 0x03;

    ctx.op = kOpNormalKeepAlpha;  // a = Div65535(32768 * 65535) = 32768: half way, alpha kept
    TPixel64 d[2] = {Q(0, 0, 0, 1000), Q(0, 0, 0, 0)};
    RunSpanMask1(ctx, ctx.GetSpanFuncMask(), &mask, 0, d, 0, 2);
    EXPECT_EQ(d[0], Q(32768, 32768, 32768, 1000));
    EXPECT_EQ(d[1], Q(32768, 32768, 32768, 0));

    ctx.op = kOpAdd;  // add, full loop: transparent takes the colour with alpha o
    TPixel64 e[2] = {Q(5, 5, 5, 0), Q(100, 100, 100, 65535)};
    RunSpanMask1(ctx, ctx.GetSpanFuncMask(), &mask, 0, e, 0, 2);
    EXPECT_EQ(e[0], Q(65535, 65535, 65535, 32768));
    EXPECT_EQ(e[1], Q(32817, 32817, 32817, 65535));

    for (int op : {27, 51}) {
        ctx.op = static_cast<PaintOp>(op);
        TPixel64 f[2] = {Q(1, 2, 3, 4), Q(0, 0, 0, 65535)};
        RunSpanMask1(ctx, ctx.GetSpanFuncMask(), &mask, 0, f, 0, 2);
        EXPECT_EQ(f[0], Q(1, 2, 3, 4));
        EXPECT_EQ(f[1], Q(0, 0, 0, 65535));
    }
}

}  // namespace span_mask_test
}  // namespace neet
