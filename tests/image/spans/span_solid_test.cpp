// Solid runs and anti-aliased runs on 8-, 16-, 32- and 64-bit rows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "image/pixel/blend.h"
#include "image/spans/paint.h"

namespace neet {
namespace span_solid_test {

TPixel32 P(uint32_t w) {
    return TPixel32::FromWord(w);
}
TPixel64 Q(uint16_t b, uint16_t g, uint16_t r, uint16_t a) {
    return TPixel64{b, g, r, a};
}

std::vector<uint32_t> Words(const std::vector<TPixel32>& row) {
    std::vector<uint32_t> w;
    for (const TPixel32& p : row) w.push_back(p.ToWord());
    return w;
}

TEST(SolidRun32, CodesAndRunBounds) {
    TPaintContext32 ctx;
    ctx.colour = P(0xFF102030);
    std::vector<TPixel32> row(5, P(0x11111111));
    ctx.op = static_cast<PaintOp>(77);  // unknown codes store the colour
    ctx.PaintRun(row.data(), 1, 3);
    EXPECT_EQ(Words(row),
              (std::vector<uint32_t>{0x11111111, 0xFF102030, 0xFF102030, 0xFF102030, 0x11111111}));
    ctx.PaintRun(nullptr, 0, 3);
    ctx.PaintRun(row.data(), 0, 0);
    EXPECT_EQ(row[0].ToWord(), 0x11111111u);
}

TEST(SolidRun32, NormalCodes) {
    TPaintContext32 ctx;
    ctx.colour = P(0xFFFFFFFF);
    ctx.opacity = 128;
    std::vector<TPixel32> row = {P(0xFF000000), P(0x00000000), P(0x80000000)};
    ctx.op = kOpNormalKeepAlpha;  // alpha kept, transparent pixels recoloured by the weight
    ctx.PaintRun(row.data(), 0, 3);
    EXPECT_EQ(Words(row), (std::vector<uint32_t>{0xFF808080, 0x00808080, 0x80808080}));

    row = {P(0xFF000000), P(0x00000000), P(0x80000000)};
    ctx.op = kOpNormal;
    ctx.PaintRun(row.data(), 0, 3);
    EXPECT_EQ(Words(row), (std::vector<uint32_t>{0xFF808080, 0x80FFFFFF, 0xBFAAAAAA}));

    ctx.opacity = 255;  // opaque colour at full opacity: plain fill
    ctx.PaintRun(row.data(), 0, 3);
    EXPECT_EQ(Words(row), (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
}

// A normal run over a row drawn in one call gives what it gives drawn a pixel at a time: every
// start and length up to several blocks, rows all opaque (the view's picture under a grid
// line) and rows with translucent and clear pixels among opaque ones, colours of several
// alphas at several opacities. Pixels beyond the run stay as they were.
TEST(SolidRun32, NormalRunEqualsThePixelsDrawnOneByOne) {
    std::mt19937 rng(7u);
    for (int mixed = 0; mixed < 2; ++mixed)
        for (uint32_t colour : {0xFF2040F0u, 0x80FF8000u, 0x01FFFFFFu, 0x00123456u})
            for (int opacity : {0, 1, 64, 200, 255})
                for (int start = 0; start < 5; ++start)
                    for (int n = 0; n <= 37; ++n) {
                        std::vector<TPixel32> row(48);
                        for (TPixel32& p : row) {
                            const uint32_t kind = mixed ? rng() % 6 : 5;
                            const uint32_t alpha = kind == 0   ? 0u
                                                   : kind == 1 ? rng() & 0xFF000000u
                                                               : 0xFF000000u;
                            p = P(alpha | (rng() & 0x00FFFFFFu));
                        }
                        std::vector<TPixel32> single = row;
                        TPaintContext32 ctx;
                        ctx.op = kOpNormal;
                        ctx.colour = P(colour);
                        ctx.opacity = uint8_t(opacity);
                        ctx.PaintRun(row.data(), start, n);
                        for (int i = start; i < start + n; ++i) ctx.PaintRun(single.data(), i, 1);
                        ASSERT_EQ(Words(row), Words(single))
                            << std::hex << colour << std::dec << " opacity " << opacity << " start "
                            << start << " n " << n << " mixed " << mixed;
                    }
}

TEST(SolidRun32, AddSubMulComposite) {
    TPaintContext32 ctx;
    ctx.colour = P(0xFF202020);
    ctx.opacity = 100;
    std::vector<TPixel32> row = {P(0x00FFFFFF), P(0xFF101010)};
    ctx.op = kOpAdd;
    ctx.PaintRun(row.data(), 0, 2);
    // Transparent: the colour with alpha Div255(255 * 100) = 100; opaque: add at weight 100.
    EXPECT_EQ(row[0].ToWord(), 0x64202020u);
    EXPECT_EQ(row[1].ToWord(), 0xFF1C1C1Cu);

    ctx.opacity = 255;
    row = {P(0xFF303030), P(0xFF808080)};
    ctx.op = kOpSub;
    ctx.PaintRun(row.data(), 0, 1);
    EXPECT_EQ(row[0].ToWord(), 0xFF101010u);
    ctx.colour = P(0xFF808080);
    ctx.op = kOpMul;
    ctx.PaintRun(row.data(), 1, 1);
    EXPECT_EQ(row[1].ToWord(), 0xFF404040u);
}

TEST(SolidRun16, NormalMaximumAndStore) {
    TPaintContext16 ctx;
    ctx.colour = 60000;
    uint16_t row[3] = {1000, 1000, 1000};
    ctx.op = kOpNormalKeepAlpha;
    ctx.opacity = 32768;
    ctx.PaintRun(row, 1, 1);
    EXPECT_EQ(row[1], 30500);  // Div65535(1000 * 32767 + 60000 * 32768)
    ctx.op = kOpMax;
    ctx.colour = 20000;
    uint16_t m[2] = {5000, 15000};
    ctx.PaintRun(m, 0, 2);  // max with Div65535(20000 * 32768) = 10000
    EXPECT_EQ(m[0], 10000);
    EXPECT_EQ(m[1], 15000);
    ctx.op = kOpReplace;
    ctx.PaintRun(m, 0, 2);
    EXPECT_EQ(m[0], 20000);
    EXPECT_EQ(m[1], 20000);
    ctx.PaintRun(nullptr, 0, 2);
}

TEST(SolidRun8, Codes) {
    TPaintContext8 ctx;
    ctx.colour = 200;
    uint8_t row[3] = {10, 10, 10};
    ctx.op = kOpNormal;
    ctx.opacity = 128;
    ctx.PaintRun(row, 0, 1);
    EXPECT_EQ(row[0], 105);  // Div255(200 * 128 + 127 * 10)
    ctx.op = kOpMax;
    uint8_t m[2] = {50, 250};
    ctx.PaintRun(m, 0, 2);  // never lowers: max with Div255(128 * 200) = 100
    EXPECT_EQ(m[0], 100);
    EXPECT_EQ(m[1], 250);
    ctx.op = kOpInvert;
    ctx.PaintRun(row, 1, 2);
    EXPECT_EQ(row[1], 200);
    EXPECT_EQ(row[2], 200);
    ctx.PaintRun(row, 0, -1);
    EXPECT_EQ(row[0], 105);
}

TEST(SolidRun64, Codes) {
    TPaintContext64 ctx;
    ctx.colour = Q(65535, 65535, 65535, 65535);
    ctx.opacity = 32768;
    ctx.op = kOpNormal;
    std::vector<TPixel64> row = {Q(0, 0, 0, 0), Q(0, 0, 0, 65535), Q(0, 0, 0, 32768)};
    ctx.PaintRun(row.data(), 0, 3);
    EXPECT_EQ(row[0], Q(65535, 65535, 65535, 32768));
    EXPECT_EQ(row[1], Q(32768, 32768, 32768, 65535));
    EXPECT_EQ(row[2], Q(43690, 43690, 43690, 49151));

    ctx.colour = Q(1, 2, 3, 0);  // a colour of alpha 0 changes nothing
    std::vector<TPixel64> keep = {Q(9, 9, 9, 9)};
    ctx.PaintRun(keep.data(), 0, 1);
    EXPECT_EQ(keep[0], Q(9, 9, 9, 9));

    ctx.op = kOpNormalKeepAlpha;  // alpha kept
    ctx.colour = Q(65535, 65535, 65535, 65535);
    ctx.PaintRun(keep.data(), 0, 1);
    EXPECT_EQ(keep[0].a, 9);
    EXPECT_EQ(keep[0].r, 32772);

    ctx.op = kOpReplace;
    ctx.PaintRun(keep.data(), 0, 1);
    EXPECT_EQ(keep[0], Q(65535, 65535, 65535, 65535));
}

// Anti-aliased runs: 8-bit strengths show directly when painting 255 over 0.
std::vector<int> AA8(double x0, double x1, int width = 10, uint8_t opacity = 255) {
    TPaintContext8 ctx;
    ctx.colour = 255;
    ctx.opacity = opacity;
    std::vector<uint8_t> row(size_t(width), 0);
    ctx.PaintRunAA(row.data(), width, x0, x1);
    return std::vector<int>(row.begin(), row.end());
}

TEST(AntiAliasedRun, EndsGetTheirFractions) {
    EXPECT_EQ(AA8(2.25, 5.75), (std::vector<int>{0, 0, 192, 255, 255, 191, 0, 0, 0, 0}));
    EXPECT_EQ(AA8(5.75, 2.25), AA8(2.25, 5.75));
    // An end exactly on a boundary: pixel 5 is visited with strength 0.
    EXPECT_EQ(AA8(2.25, 5.0), (std::vector<int>{0, 0, 192, 255, 255, 0, 0, 0, 0, 0}));
    // One pixel: trunc(255 * 0.5) = 127.
    EXPECT_EQ(AA8(1.2, 1.7), (std::vector<int>{0, 127, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The opacity scales every strength.
    EXPECT_EQ(AA8(2.25, 5.75, 10, 128), (std::vector<int>{0, 0, 96, 128, 128, 95, 0, 0, 0, 0}));
}

TEST(AntiAliasedRun, ClampedEndsKeepFullStrength) {
    EXPECT_EQ(AA8(-3.5, 2.5), (std::vector<int>{255, 255, 127, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(AA8(8.5, 15.0), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 128, 255}));
    EXPECT_EQ(AA8(-1e30, 1e30), std::vector<int>(10, 255));
    // Both ends clamped onto one pixel: only the unclamped end counts.
    EXPECT_EQ(AA8(9.5, 12.0), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 128}));
    EXPECT_EQ(AA8(-3.5, 0.5), (std::vector<int>{127, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(AntiAliasedRun, AnEndInsideTheLastPixelKeepsItsFraction) {
    // Clamping the end onto the last pixel's left edge would leave a pixel covered to 0.75 blank
    // and give a run inside that pixel a negative strength.
    EXPECT_EQ(AA8(2.5, 9.75), (std::vector<int>{0, 0, 128, 255, 255, 255, 255, 255, 255, 191}));
    EXPECT_EQ(AA8(9.25, 9.75), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 127}));
    EXPECT_EQ(AA8(9.0, 9.75, 10, 128), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 95}));
    // Past the row's end the last pixel is whole.
    EXPECT_EQ(AA8(8.5, 10.0), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 128, 255}));

    TPaintContext64 c64;
    c64.colour = Q(65535, 65535, 65535, 65535);
    std::vector<TPixel64> row(3, Q(0, 0, 0, 65535));
    c64.PaintRunAA(row.data(), 3, 2.25, 2.75);  // one pixel: trunc(0.5 * 255) = 127
    EXPECT_EQ(row[2], Q(32639, 32639, 32639, 65535));
}

TEST(AntiAliasedRun, OutsideOrInvalidPaintsNothing) {
    const std::vector<int> none(10, 0);
    EXPECT_EQ(AA8(-5.0, -0.1), none);
    EXPECT_EQ(AA8(10.0, 12.0), none);
    EXPECT_EQ(AA8(std::nan(""), 3.0), none);
    EXPECT_EQ(AA8(1.0, std::numeric_limits<double>::infinity()),
              (std::vector<int>{0, 255, 255, 255, 255, 255, 255, 255, 255, 255}));
    TPaintContext8 ctx;
    ctx.PaintRunAA(nullptr, 10, 1.0, 2.0);
    uint8_t one = 0;
    ctx.PaintRunAA(&one, 0, 0.0, 0.5);
    EXPECT_EQ(one, 0);
}

TEST(AntiAliasedRun, ThirtyTwoBitPicksKernelByAlpha) {
    TPaintContext32 ctx;
    ctx.colour = P(0xFFFFFFFF);
    std::vector<TPixel32> row(5, P(0xFF000000));
    row[3] = P(0);
    row[4] = P(0);
    ctx.PaintRunAA(row.data(), 5, 2.5, 2.75);  // one pixel at Div255(63 * 255) = 63
    EXPECT_EQ(Words(row), (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFF3F3F3F, 0, 0}));
    ctx.PaintRunAA(row.data(), 5, 1.0, 3.5);  // pixel 3 transparent: the full kernel
    EXPECT_EQ(row[1].ToWord(), 0xFFFFFFFFu);
    EXPECT_EQ(row[2].ToWord(), 0xFFFFFFFFu);
    EXPECT_EQ(row[3].ToWord(), 0x7FFFFFFFu);
    EXPECT_EQ(row[4].ToWord(), 0u);
    // An end inside the last column keeps its fraction: 1.5 gives that pixel strength 127.
    std::vector<TPixel32> edge(2, P(0));
    ctx.PaintRunAA(edge.data(), 2, 0.0, 1.5);
    EXPECT_EQ(Words(edge), (std::vector<uint32_t>{0xFFFFFFFF, 0x7FFFFFFF}));
}

TEST(AntiAliasedRun, SixteenBitStoresAtFullStrength) {
    TPaintContext16 ctx;
    ctx.colour = 40000;
    uint16_t row[5] = {0, 0, 0, 0, 0};
    ctx.PaintRunAA(row, 5, 0.5, 3.25);
    EXPECT_EQ(row[0], 20078);  // strength 128 * 257 = 32896, truncating mix
    EXPECT_EQ(row[1], 40000);
    EXPECT_EQ(row[2], 40000);
    EXPECT_EQ(row[3], 9882);  // strength 63 * 257 = 16191
    EXPECT_EQ(row[4], 0);
}

TEST(AntiAliasedRun, SixtyFourBitStrengthsAreSixteenBit) {
    TPaintContext64 ctx;
    ctx.colour = Q(65535, 65535, 65535, 65535);
    std::vector<TPixel64> row(3, Q(0, 0, 0, 0));
    ctx.PaintRunAA(row.data(), 3, 1.5, 1.75);
    EXPECT_EQ(row[1], Q(65535, 65535, 65535, 16191));
    EXPECT_EQ(row[0], Q(0, 0, 0, 0));
    std::vector<TPixel64> opaque(3, Q(0, 0, 0, 65535));
    ctx.PaintRunAA(opaque.data(), 3, 0.0, 2.0);
    EXPECT_EQ(opaque[0], Q(65535, 65535, 65535, 65535));
    EXPECT_EQ(opaque[1], Q(65535, 65535, 65535, 65535));
    EXPECT_EQ(opaque[2], Q(0, 0, 0, 65535));  // the end on a boundary gets strength 0
}

}  // namespace span_solid_test
}  // namespace neet
