// The spans onto single-channel rows: 8-bit values onto 8-, 16- and 1-bit rows and 64-bit colour
// pixels onto 8- and 16-bit rows as ink. Dispatch of every code, hand-computed values of the
// representative codes, the half-coverage threshold of 1-bit rows, run lengths and row edges.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "image/plain/image.h"
#include "image/raster/falloff_table.h"
#include "image/spans/paint.h"
#include "tests/image/spans/span_dispatch_check.h"

namespace neet {
namespace span_low_depth_test {

using testing_span::CheckDispatch;
using testing_span::Groups;
using testing_span::WithOp;

// Colour and opacity default to full strength, so a test that names neither gets the bare effect
// of the source value. Fields not set here, such as texture, key and position, keep the context's
// own defaults.
TPaintContext8 Ctx8(int op, uint8_t value = 255, uint8_t opacity = 255) {
    TPaintContext8 c;
    c.op = static_cast<PaintOp>(op);
    c.colour = value;
    c.opacity = opacity;
    return c;
}
// Colour and opacity are on the 16-bit scale although the coverage stays 8-bit. Half opacity is
// therefore 32768 here; 128 would be almost none.
TPaintContext16 Ctx16(int op, uint16_t value = 65535, uint16_t opacity = 65535) {
    TPaintContext16 c;
    c.op = static_cast<PaintOp>(op);
    c.colour = value;
    c.opacity = opacity;
    return c;
}
TPaintContext1 Ctx1(int op) {
    TPaintContext1 c;
    c.op = static_cast<PaintOp>(op);
    return c;
}

// The parameters are copies, so passing their addresses never touches the caller's values, and the
// painted value is taken from the return.
int Paint8(const TPaintContext8& c, uint8_t d, uint8_t s) {
    return c.PaintPixelCoverage8(&d, &s);
}
int Paint16(const TPaintContext16& c, uint16_t d, uint8_t s) {
    return c.PaintPixelCoverage8(&d, &s);
}
// The byte holds eight pixels and the one painted is bit 0. The whole byte comes back, so an
// expected value also checks that the seven neighbouring bits are kept.
int Paint1(const TPaintContext1& c, uint8_t byte, uint8_t s) {
    return c.PaintPixelCoverage8(&byte, &s);
}
int Ink8(const TPaintContext8& c, uint8_t d, TPixel64 s) {
    return c.PaintPixelImage64(&d, &s);
}
// Runs the span function itself over a run of one pixel and reads the result back from the local,
// where Ink8 goes through the single-pixel method.
int Ink16(const TPaintContext16& c, uint16_t d, TPixel64 s) {
    uint16_t p = d;
    c.GetSpanFuncImage64()(c, &p, &s, 1);
    return p;
}

// Channels are in the order blue, green, red, alpha, and the alpha is straight: kHalfGrey stores
// its full channel value of 0x4000, not one already halved by its alpha.
const TPixel64 kWhite{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
const TPixel64 kBlack{0, 0, 0, 0xFFFF};
const TPixel64 kHalfBlack{0, 0, 0, 0x8000};
const TPixel64 kHalfGrey{0x4000, 0x4000, 0x4000, 0x8000};  // luma 16384

// ---- Dispatch.

TEST(SpanLowDepthDispatch, Coverage8Onto8Bit) {
    CheckDispatch([](int op) { return WithOp<TPaintContext8>(op).GetSpanFuncCoverage8(); },
                  Groups{{0, 3, 6, 29, 52, 53, 54, 55, 56, 57, 69},
                         {1},
                         {2},
                         {4, 28},
                         {5},
                         {7},
                         {8},
                         {58},
                         {59},
                         {60},
                         {63},
                         {68},
                         {70}});
}

// Codes 5 and 8 have groups of their own on 8-bit rows but are not listed here, while code 56,
// grouped with the plain copy there, stands alone here. A change to one depth's dispatch does not
// carry over to the other.
TEST(SpanLowDepthDispatch, Coverage8Onto16Bit) {
    CheckDispatch([](int op) { return WithOp<TPaintContext16>(op).GetSpanFuncCoverage8(); },
                  Groups{{0, 1, 2, 52, 54, 57, 68, 70}, {4, 28}, {7}, {56}, {58}, {59}, {60}});
}

TEST(SpanLowDepthDispatch, Coverage8Onto1Bit) {
    CheckDispatch([](int op) { return WithOp<TPaintContext1>(op).GetSpanFuncCoverage8(); },
                  Groups{{0, 2, 28, 52, 58, 68}, {7, 70}, {59}});
}

// The two depths treat the normal codes in opposite ways. On 8-bit rows code 4 mixes and 28 shares
// the group of copy code 0; on 16-bit rows 28 mixes and 4 shares the copy's group. The ink tests
// below pick their codes accordingly.
TEST(SpanLowDepthDispatch, Image64Onto8And16Bit) {
    CheckDispatch([](int op) { return WithOp<TPaintContext8>(op).GetSpanFuncImage64(); },
                  Groups{{0, 28, 52, 60}, {4}, {7}, {59}});
    CheckDispatch([](int op) { return WithOp<TPaintContext16>(op).GetSpanFuncImage64(); },
                  Groups{{0, 4, 7, 59}, {28}});
}

// The typed null pointers serve to select the overload by source type. For codes 0 to 70 it must
// return the same function as the form without arguments.
TEST(SpanLowDepthDispatch, SourcePointerOverloads) {
    const uint8_t* s8 = nullptr;
    const TPixel64* s64 = nullptr;
    for (int op = 0; op <= 70; ++op) {
        EXPECT_EQ(WithOp<TPaintContext8>(op).GetSpanFuncCoverage8(s8),
                  WithOp<TPaintContext8>(op).GetSpanFuncCoverage8());
        EXPECT_EQ(WithOp<TPaintContext16>(op).GetSpanFuncCoverage8(s8),
                  WithOp<TPaintContext16>(op).GetSpanFuncCoverage8());
        EXPECT_EQ(WithOp<TPaintContext1>(op).GetSpanFuncCoverage8(s8),
                  WithOp<TPaintContext1>(op).GetSpanFuncCoverage8());
        EXPECT_EQ(WithOp<TPaintContext8>(op).GetSpanFuncImage64(s64),
                  WithOp<TPaintContext8>(op).GetSpanFuncImage64());
    }
}

// ---- 8-bit destinations from 8-bit values.

TEST(SpanLowDepth8, CopyAndBitOperations) {
    EXPECT_EQ(Paint8(Ctx8(kOpReplace), 200, 0), 0);
    // The result is the source value 17, not the context's colour of 255: a copy takes the source
    // as the value itself, where the normal codes take it as coverage for the colour.
    EXPECT_EQ(Paint8(Ctx8(kOpReplace), 200, 17), 17);
    EXPECT_EQ(Paint8(Ctx8(kOpIntersect), 0xF0, 0x3C), 0x30);
    EXPECT_EQ(Paint8(Ctx8(kOpUnion), 0xF0, 0x3C), 0xFC);
    EXPECT_EQ(Paint8(Ctx8(kOpAdd), 200, 17), 17);  // no value span of its own: copy
}

// The expected values rely on divisions that drop the fraction: 45340 / 255 is 177.8 and gives
// 177, and 35420 / 255 is 138.9 and gives 138. A rounding division would break both.
TEST(SpanLowDepth8, NormalAtPartialCoverage) {
    // Div255(127 * 100 + 128 * 255) = 177.
    EXPECT_EQ(Paint8(Ctx8(kOpNormal, 255), 100, 128), 177);
    EXPECT_EQ(Paint8(Ctx8(kOpNormalKeepAlpha, 255), 100, 128), 177);
    // Opacity 128: k = Div255(128 * 128) = 64, Div255(191 * 100 + 64 * 255) = 138.
    EXPECT_EQ(Paint8(Ctx8(kOpNormal, 255, 128), 100, 128), 138);
    EXPECT_EQ(Paint8(Ctx8(kOpNormal, 40), 100, 255), 40);
    EXPECT_EQ(Paint8(Ctx8(kOpNormal, 40), 100, 0), 100);
}

// The context holds a plain pointer to the texture, so tex has to outlive the calls that use it.
// The texture is two columns wide, so pixels 2 and 3 read columns 0 and 1 again.
TEST(SpanLowDepth8, TextureModulatesTheCoverage) {
    CImage8 tex(2, 1);
    tex.pixels[0] = 0;
    tex.pixels[1] = 255;
    TPaintContext8 c = Ctx8(kOpNormal, 255);
    c.texture = &tex;
    c.textureMode = 2;
    // Pixel i samples the texture at x + i: 0 removes the coverage, 255 keeps it.
    uint8_t row[4] = {10, 10, 10, 10};
    const uint8_t cov[4] = {255, 255, 255, 255};
    c.GetSpanFuncCoverage8()(c, row, cov, 4);
    EXPECT_EQ(row[0], 10);
    EXPECT_EQ(row[1], 255);
    EXPECT_EQ(row[2], 10);
    EXPECT_EQ(row[3], 255);
    // Shifted by the span position: the texture wraps.
    c.x = 1;
    // With x at 1, pixel 0 reads column 1 (255) and pixel 1 reads column 2 mod 2 = 0, the reverse
    // of the first row.
    uint8_t again[2] = {10, 10};
    c.GetSpanFuncCoverage8()(c, again, cov, 2);
    EXPECT_EQ(again[0], 255);
    EXPECT_EQ(again[1], 10);
}

TEST(SpanLowDepth8, AddSubtractMultiply) {
    // 200 + 100 = 300 is held at 255. At opacity 128 the source is first scaled to Div255(100 *
    // 128) = 50, which gives 250.
    EXPECT_EQ(Paint8(Ctx8(kOpAddKeepAlpha), 200, 100), 255);
    EXPECT_EQ(Paint8(Ctx8(kOpAddKeepAlpha, 255, 128), 200, 100), 250);
    EXPECT_EQ(Paint8(Ctx8(kOpSubKeepAlpha), 100, 30), 70);
    EXPECT_EQ(Paint8(Ctx8(kOpSubKeepAlpha), 100, 200), 0);
    EXPECT_EQ(Paint8(Ctx8(kOpSubKeepAlpha, 255, 128), 100, 200), 0);
    // The opacity scales the amount taken away: Div255(200 * 64) = 50 leaves 50. At 128 the amount
    // is exactly 100, so that result reaches 0 without clamping.
    EXPECT_EQ(Paint8(Ctx8(kOpSubKeepAlpha, 255, 64), 100, 200), 50);
    // Code 8 multiplies whatever the opacity; zero clears.
    for (uint8_t o : {255, 1}) {
        EXPECT_EQ(Paint8(Ctx8(kOpMulKeepAlpha, 255, o), 200, 128), 100);
        EXPECT_EQ(Paint8(Ctx8(kOpMulKeepAlpha, 255, o), 200, 0), 0);
    }
}

TEST(SpanLowDepth8, MaximumCutAndErase) {
    // Maximum: Div255(200 * 128 + 127 * 100) = 150 raises, 75 would lower and is not taken.
    EXPECT_EQ(Paint8(Ctx8(kOpMax, 255, 128), 100, 200), 150);
    EXPECT_EQ(Paint8(Ctx8(kOpMax, 255, 128), 100, 50), 100);
    // Cut: reduced by the inverse of the source.
    EXPECT_EQ(Paint8(Ctx8(kOpCut), 200, 255), 200);
    // The inverse of 155 is 100, and it is subtracted, not multiplied in: 200 - 100 = 100. For
    // source 0 the inverse 255 exceeds 200 and the result stops at 0.
    EXPECT_EQ(Paint8(Ctx8(kOpCut), 200, 155), 100);
    EXPECT_EQ(Paint8(Ctx8(kOpCut), 200, 0), 0);
    // Proportional erase: 200 - Div255(200 * 128) = 100; full coverage clears.
    EXPECT_EQ(Paint8(Ctx8(kOpEraseProportional2), 200, 128), 100);
    EXPECT_EQ(Paint8(Ctx8(kOpEraseProportional2), 200, 255), 0);
    EXPECT_EQ(Paint8(Ctx8(kOpEraseProportional2), 200, 0), 200);
}

// A source equal to the key leaves the pixel alone. Any other is mixed in by opacity as a value:
// Div255(127 * 50 + 128 * 100) = 75. The context's colour 0 plays no part, or the result would be
// 25.
TEST(SpanLowDepth8, KeyedCopyAndHalfCoverage) {
    TPaintContext8 keyed = Ctx8(kOpKeyedCopy, 0, 128);
    keyed.key = 7;
    EXPECT_EQ(Paint8(keyed, 50, 7), 50);
    EXPECT_EQ(Paint8(keyed, 50, 100), 75);
    EXPECT_EQ(Paint8(Ctx8(kOpNormalHalf, 200, 128), 0, 127), 0);
    // Coverage is a gate at 128 and not a weight. Once past it, the colour is mixed at the opacity
    // alone: Div255(128 * 200) = 100, where weighting by coverage as well would give about half.
    EXPECT_EQ(Paint8(Ctx8(kOpNormalHalf, 200, 128), 0, 128), 100);
    EXPECT_EQ(Paint8(Ctx8(kOpEraseHalf, 0, 30), 100, 127), 100);
    // Past the gate the opacity itself is subtracted: 100 - 30 = 70. The next case, 130 from 100,
    // stops at 0.
    EXPECT_EQ(Paint8(Ctx8(kOpEraseHalf, 0, 30), 100, 128), 70);
    EXPECT_EQ(Paint8(Ctx8(kOpEraseHalf, 0, 130), 100, 255), 0);
}

TEST(SpanLowDepth8, RunLengthsAndRowEdges) {
    const TPaintContext8 c = Ctx8(kOpNormal, 255);
    const uint8_t src[6] = {0, 0, 255, 128, 0, 0};
    uint8_t dst[6] = {100, 100, 100, 100, 100, 100};
    c.GetSpanFuncCoverage8()(c, dst, src, 0);
    c.GetSpanFuncCoverage8()(c, dst, src, -3);
    // The arguments are source, source start, destination, destination start and length. Coverage
    // 2 and 3 (255 and 128) land on pixels 4 and 5, giving 255 and the 177 worked out above.
    RunSpanCoverage8(c, c.GetSpanFuncCoverage8(), src, 2, dst, 4, 2);
    EXPECT_EQ(dst[3], 100);
    EXPECT_EQ(dst[4], 255);
    EXPECT_EQ(dst[5], 177);
    c.RunSpanCoverage8(src, 2, dst, 0, 1);
    EXPECT_EQ(dst[0], 255);
    // The next coverage value is 128, so a run that went one pixel too far would leave 177 here.
    EXPECT_EQ(dst[1], 100);
    c.RunSpanCoverage8(nullptr, 0, dst, 0, 6);
    RunSpanCoverage8(c, c.GetSpanFuncCoverage8(), src, 0, nullptr, 0, 6);
    EXPECT_EQ(dst[1], 100);
}

// ---- 16-bit destinations from 8-bit values.

TEST(SpanLowDepth16, CopyWidensFullToFull) {
    EXPECT_EQ(Paint16(Ctx16(kOpReplace), 7, 255), 65535);
    // The copy widens by 256, so 254 becomes 254 * 256 = 65024. Full 255 has to reach 65535
    // instead of 65280, or a fully covered pixel would not be full.
    EXPECT_EQ(Paint16(Ctx16(kOpReplace), 7, 254), 65024);
    EXPECT_EQ(Paint16(Ctx16(kOpReplace), 7, 0), 0);
}

TEST(SpanLowDepth16, NormalAtPartialCoverage) {
    // Coverage used as a weight widens by 257, unlike the copied value above: 128 * 257 = 32896.
    EXPECT_EQ(Paint16(Ctx16(kOpNormal), 0, 128), 32896);
    EXPECT_EQ(Paint16(Ctx16(kOpNormalKeepAlpha), 0, 128), 32896);
    // The weight is Div65535(32896 * 32768) = 16448, applied to a full colour over 0.
    EXPECT_EQ(Paint16(Ctx16(kOpNormal, 65535, 32768), 0, 128), 16448);
    EXPECT_EQ(Paint16(Ctx16(kOpNormal, 1000), 50000, 255), 1000);
    EXPECT_EQ(Paint16(Ctx16(kOpNormal, 1000), 50000, 0), 50000);
}

TEST(SpanLowDepth16, FalloffWeighsTheCoverage) {
    CFalloffTable fall;
    fall.radiusInt = 4;
    fall.radiusSq = 16;
    fall.table = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t) * 36));
    // With equal entries the table index does not matter, so the test isolates the weight and the
    // radius cutoff. Pixels 0 to 3 lie at squared distances 0, 1, 4 and 9 and get 32768; pixel 4
    // lies at 16, on the radius, and like pixel 5 gets nothing.
    for (int i = 0; i < 36; ++i) fall.table[i] = 32768;
    fall.SetCenter(0, 0);
    TPaintContext16 c = Ctx16(kOpNormal);
    c.falloff = &fall;
    const uint8_t cov[6] = {255, 255, 255, 255, 255, 255};
    uint16_t row[6] = {};
    c.GetSpanFuncCoverage8()(c, row, cov, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(row[i], i < 4 ? 32768 : 0) << i;
}

TEST(SpanLowDepth16, SubtractAndEraseIgnoreOpacity) {
    for (uint16_t o : {65535, 1000}) {
        // 100 widens to 25700, and 40000 - 25700 = 14300. Were opacity 1000 applied, as code 7
        // does on 8-bit rows, hardly anything would be taken away.
        EXPECT_EQ(Paint16(Ctx16(kOpSubKeepAlpha, 0, o), 40000, 100), 14300);
        EXPECT_EQ(Paint16(Ctx16(kOpSubKeepAlpha, 0, o), 20000, 100), 0);
        // Takes away Div65535(40000 * 32896) = 20078, which leaves 19922.
        EXPECT_EQ(Paint16(Ctx16(kOpEraseProportional2, 0, o), 40000, 128), 19922);
        // The inverse of 155 is 100, widened to 25700, so the cut gives the same 14300 as
        // subtracting 100.
        EXPECT_EQ(Paint16(Ctx16(kOpCut, 0, o), 40000, 155), 14300);
    }
    EXPECT_EQ(Paint16(Ctx16(kOpCut), 40000, 255), 40000);
    EXPECT_EQ(Paint16(Ctx16(kOpCut), 40000, 0), 0);
    EXPECT_EQ(Paint16(Ctx16(kOpSubKeepAlpha), 40000, 0), 40000);
}

TEST(SpanLowDepth16, BrushNormalAndMaximum) {
    // Code 56: zero coverage changes nothing; otherwise a mix at coverage times opacity.
    EXPECT_EQ(Paint16(Ctx16(kOpBrushOver, 65535), 1234, 0), 1234);
    EXPECT_EQ(Paint16(Ctx16(kOpBrushOver, 65535, 32768), 0, 255), 32768);
    // Mixing a colour into its equal must return it exactly, with no loss from the division.
    EXPECT_EQ(Paint16(Ctx16(kOpBrushOver, 30000), 30000, 255), 30000);
    // Code 58 only raises: Div65535(32639 * 40000 + 65535 * 32896) = 52817.
    EXPECT_EQ(Paint16(Ctx16(kOpMax, 65535), 40000, 128), 52817);
    // Mixing toward 0 would give about half of 40000, which is lower, so the old value stays.
    EXPECT_EQ(Paint16(Ctx16(kOpMax, 0), 40000, 128), 40000);
    EXPECT_EQ(Paint16(Ctx16(kOpMax, 0), 40000, 0), 40000);
}

// ---- 1-bit destinations: half coverage is the threshold.

TEST(SpanLowDepth1, Threshold) {
    EXPECT_EQ(Paint1(Ctx1(kOpNormal), 0xF0, 127), 0xF0);
    EXPECT_EQ(Paint1(Ctx1(kOpNormal), 0xF0, 128), 0xF1);
    EXPECT_EQ(Paint1(Ctx1(kOpUnion), 0xF0, 200), 0xF1);
    EXPECT_EQ(Paint1(Ctx1(kOpNormalHalf), 0xF0, 200), 0xF1);
    EXPECT_EQ(Paint1(Ctx1(kOpSubKeepAlpha), 0xF1, 127), 0xF1);
    EXPECT_EQ(Paint1(Ctx1(kOpSubKeepAlpha), 0xF1, 128), 0xF0);
    EXPECT_EQ(Paint1(Ctx1(kOpEraseHalf), 0xF1, 255), 0xF0);
    // The cut turns the test round: the bit is cleared below 128 and kept from 128 up.
    EXPECT_EQ(Paint1(Ctx1(kOpCut), 0xF1, 127), 0xF0);
    EXPECT_EQ(Paint1(Ctx1(kOpCut), 0xF1, 128), 0xF1);
}

TEST(SpanLowDepth1, RunAcrossBytesLeavesOtherBitsAlone) {
    const TPaintContext1 c = Ctx1(kOpNormal);
    const uint8_t cov[10] = {0, 0, 255, 255, 255, 255, 255, 255, 0, 0};
    uint8_t row[3] = {0, 0, 0};
    // Bits 5..10 from coverage 2..7.
    RunSpanCoverage8x1(c, c.GetSpanFuncCoverage8(), cov, 2, row, 5, 6);
    EXPECT_EQ(row[0], 0xE0);
    EXPECT_EQ(row[1], 0x07);
    EXPECT_EQ(row[2], 0x00);

    const TPaintContext1 cut = Ctx1(kOpCut);
    uint8_t full[3] = {0xFF, 0xFF, 0xFF};
    // Starting at bit 7 makes ten pixels touch three bytes, so both byte crossings are tested in
    // one run.
    RunSpanCoverage8x1(cut, cut.GetSpanFuncCoverage8(), cov, 0, full, 7, 10);
    EXPECT_EQ(full[0], 0x7F);  // bit 7 from coverage 0
    EXPECT_EQ(full[1], 0x7E);  // bits 8 and 15 cleared, 9..14 kept
    EXPECT_EQ(full[2], 0xFE);  // bit 16 cleared
    RunSpanCoverage8x1(cut, cut.GetSpanFuncCoverage8(), cov, 0, full, 0, 0);
    RunSpanCoverage8x1(cut, cut.GetSpanFuncCoverage8(), nullptr, 0, full, 0, 10);
    // Coverage 0 would clear bit 0 under the cut, so an unchanged byte shows that the empty run
    // painted nothing.
    EXPECT_EQ(full[0], 0x7F);
}

// ---- 64-bit colour sources: ink.

TEST(SpanLowDepthInk, InkOf8BitCopy) {
    const TPaintContext8 c = Ctx8(kOpReplace);
    EXPECT_EQ(Ink8(c, 99, kWhite), 0);
    EXPECT_EQ(Ink8(c, 99, kBlack), 255);
    EXPECT_EQ(Ink8(c, 99, kHalfBlack), 128);
    // The channels are black, but alpha 0 leaves no ink, and the copy writes that 0 over the old
    // 99. The normal codes keep the old value for the same source.
    EXPECT_EQ(Ink8(c, 99, TPixel64{0, 0, 0, 0}), 0);
}

TEST(SpanLowDepthInk, InkOf16BitCopy) {
    const TPaintContext16 c = Ctx16(kOpReplace);
    EXPECT_EQ(Ink16(c, 9, kWhite), 0);
    EXPECT_EQ(Ink16(c, 9, kBlack), 65535);
    // Alpha times (full - luma): Div65535(32768 * (65535 - 16384)) = 24575.
    EXPECT_EQ(Ink16(c, 9, kHalfGrey), 24575);
    EXPECT_EQ(Ink16(Ctx16(kOpNormalKeepAlpha), 9, kHalfGrey), 24575);
}

TEST(SpanLowDepthInk, NormalInto16Bit) {
    EXPECT_EQ(Ink16(Ctx16(kOpNormal), 0, kBlack), 65535);
    EXPECT_EQ(Ink16(Ctx16(kOpNormal), 0, kHalfBlack), 32768);
    // Alpha and opacity multiply into the weight: Div65535(32768 * 32768) = 16384, applied to the
    // full ink of black.
    EXPECT_EQ(Ink16(Ctx16(kOpNormal, 65535, 32768), 0, kHalfBlack), 16384);
    // Alpha is the weight and darkness the value, so opaque white pulls the pixel to 0, while the
    // transparent source on the next line has no weight and keeps 40000.
    EXPECT_EQ(Ink16(Ctx16(kOpNormal), 40000, kWhite), 0);
    EXPECT_EQ(Ink16(Ctx16(kOpNormal), 40000, TPixel64{0, 0, 0, 0}), 40000);
}

TEST(SpanLowDepthInk, NormalInto8Bit) {
    EXPECT_EQ(Ink8(Ctx8(kOpNormalKeepAlpha), 0, kBlack), 255);
    // m = 0x8000 >> 8 = 128 and the ink (65535 - 16384) >> 8 = 191: Div255(128 * 191) = 95.
    EXPECT_EQ(Ink8(Ctx8(kOpNormalKeepAlpha), 0, kHalfGrey), 95);
    EXPECT_EQ(Ink8(Ctx8(kOpNormalKeepAlpha), 77, TPixel64{0, 0, 0, 0}), 77);
}

TEST(SpanLowDepthInk, SubtractAndCutInto8Bit) {
    const TPixel64 darkTen{62975, 62975, 62975, 0xFFFF};  // (65535 - luma) >> 8 = 10
    EXPECT_EQ(Ink8(Ctx8(kOpSubKeepAlpha), 200, kBlack), 0);
    // Equal amounts reach exactly 0, the edge just before clamping.
    EXPECT_EQ(Ink8(Ctx8(kOpSubKeepAlpha), 10, darkTen), 0);
    EXPECT_EQ(Ink8(Ctx8(kOpSubKeepAlpha), 30, darkTen), 20);
    EXPECT_EQ(Ink8(Ctx8(kOpSubKeepAlpha), 30, kWhite), 30);
    EXPECT_EQ(Ink8(Ctx8(kOpCut), 200, kWhite), 0);
    EXPECT_EQ(Ink8(Ctx8(kOpCut), 200, kBlack), 200);
    // Transparent pixels count as white: nothing to subtract, everything cut.
    EXPECT_EQ(Ink8(Ctx8(kOpSubKeepAlpha), 200, TPixel64{0, 0, 0, 0}), 200);
    EXPECT_EQ(Ink8(Ctx8(kOpCut), 200, TPixel64{0, 0, 0, 0}), 0);
}

TEST(SpanLowDepthInk, RunnersAndRowEdges) {
    const TPixel64 src[3] = {kWhite, kBlack, kHalfBlack};
    uint8_t d8[3] = {9, 9, 9};
    const TPaintContext8 c8 = Ctx8(kOpReplace);
    // Source and destination both start at 1, so white is not read and d8[0] keeps its 9.
    RunSpanImage64x8(c8, c8.GetSpanFuncImage64(), src, 1, d8, 1, 2);
    EXPECT_EQ(d8[0], 9);
    EXPECT_EQ(d8[1], 255);
    EXPECT_EQ(d8[2], 128);
    RunSpanImage64x8(c8, c8.GetSpanFuncImage64(), nullptr, 0, d8, 0, 3);
    EXPECT_EQ(d8[0], 9);

    uint16_t d16[3] = {9, 9, 9};
    const TPaintContext16 c16 = Ctx16(kOpReplace);
    RunSpanImage64x16(c16, c16.GetSpanFuncImage64(), src, 0, d16, 2, 1);
    EXPECT_EQ(d16[1], 9);
    EXPECT_EQ(d16[2], 0);
    RunSpanImage64x16(c16, c16.GetSpanFuncImage64(), src, 0, nullptr, 0, 3);
    // The first source pixel is white, which a copy would write as 0, so the 9 checked next shows
    // that length 0 writes nothing.
    c16.GetSpanFuncImage64()(c16, d16, src, 0);
    EXPECT_EQ(d16[0], 9);

    uint16_t cov16[2] = {5, 5};
    const uint8_t cov8[2] = {255, 254};
    // The runner for 8-bit coverage onto 16-bit rows must widen as the single-pixel call does: 255
    // to 65535 and 254 to 65024.
    RunSpanCoverage8x16(c16, c16.GetSpanFuncCoverage8(), cov8, 0, cov16, 0, 2);
    EXPECT_EQ(cov16[0], 65535);
    EXPECT_EQ(cov16[1], 65024);
}

}  // namespace span_low_depth_test
}  // namespace neet
