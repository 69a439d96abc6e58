// Pixel reads and writes of the plain images, samplers and checkerboards.
#include "image/plain/pixel_access.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/plain/image_ops.h"

namespace neet {
namespace pixel_access_test {

// Exercises pixel reads, writes, blends, samplers and checkerboards on images of a few pixels,
// where each expected value can be worked by hand. Each test fills a small image, applies one
// operation at a time and reads the result back, so many steps start from what the step before
// left behind. The later part compares FlattenRowOver, which rewrites a whole row in place, with
// FlattenedOver, a one-pixel reference written out here. Blends of 8-bit channels round down, and
// the expected values depend on that.
TEST(PixelAccess, ReadsOutsideGiveZero) {
    CImage32 img(2, 2);
    Fill(img, 0x00FFFFFFu);
    EXPECT_EQ(GetPixel(img, -1, 0), 0u);
    EXPECT_EQ(GetPixel(img, 2, 0), 0u);
    EXPECT_EQ(GetPixel(img, 1, 1), 0x00FFFFFFu);
    EXPECT_EQ(GetPixelClean(img, 1, 1), 0u);
    CImage64 w(1, 1);
    SetPixel(w, 0, 0, 0x0000123400000000ull);
    EXPECT_EQ(GetPixelClean(w, 0, 0), 0u);
    CImage16 e(0, 0);
    EXPECT_EQ(GetPixel(e, 0, 0), 0);
}

TEST(PixelAccess, OneBitWrites) {
    CImage1 img(16, 2);
    Fill(img, 0);
    // Column 9 is bit 1 of the row's second byte, counted from the lowest bit, hence 0x02.
    EXPECT_EQ(SetPixel(img, 9, 1, 3), 0x02);  // odd value sets, returns the new byte
    EXPECT_EQ(GetPixel(img, 9, 1), 1);
    // The mask is a threshold here, not a weight: 127 leaves the bit alone and 128 writes it.
    SetPixelMasked(img, 10, 1, 1, 127);
    EXPECT_EQ(GetPixel(img, 10, 1), 0);
    SetPixelMasked(img, 10, 1, 1, 128);
    EXPECT_EQ(GetPixel(img, 10, 1), 1);
    AndPixel(img, 10, 1, 1);
    EXPECT_EQ(GetPixel(img, 10, 1), 1);
    // Only the lowest bit of the value counts, so 2 acts as 0 and clears the pixel.
    AndPixel(img, 10, 1, 2);
    EXPECT_EQ(GetPixel(img, 10, 1), 0);
    OrPixel(img, 0, 0, 1);
    // Writes the whole byte that holds column 8, so columns 8 to 15 change together and column 15
    // reads the same byte back.
    SetByte(img, 8, 0, 0xA5);
    EXPECT_EQ(GetByte(img, 15, 0), 0xA5);
    EXPECT_EQ(GetByte(img, 0, 0), 0x01);
    SetPixel(img, 16, 0, 1);  // outside: ignored
    EXPECT_EQ(GetByte(img, 8, 0), 0xA5);
}

TEST(PixelAccess, EightAndSixteenBitWrites) {
    CImage8 img(4, 1);
    Fill(img, uint8_t(100));
    BlendPixel(img, 0, 0, 200, 0);
    EXPECT_EQ(GetPixel(img, 0, 0), 100);
    BlendPixel(img, 0, 0, 200, 255);
    EXPECT_EQ(GetPixel(img, 0, 0), 200);
    BlendPixel(img, 1, 0, 200, 128);
    // (12700 + 25600) / 255 is 150.2, rounded down to 150.
    EXPECT_EQ(GetPixel(img, 1, 0), (127 * 100 + 200 * 128) / 255);
    PaintPixel(img, 2, 0, 200, 128);
    // The shift form of a division by 255: t is 38301, t >> 8 is 149, and 38450 >> 8 gives 150.
    const int t = 200 * 128 + 100 * 127 + 1;
    EXPECT_EQ(GetPixel(img, 2, 0), (t + (t >> 8)) >> 8);
    MaxPixelScaled(img, 3, 0, 255, 102);  // 102 >= 100
    EXPECT_EQ(GetPixel(img, 3, 0), 102);
    MinPixel(img, 3, 0, 50);
    EXPECT_EQ(GetPixel(img, 3, 0), 50);
    MaxPixel(img, 3, 0, 49);
    EXPECT_EQ(GetPixel(img, 3, 0), 50);

    CImage16 m(1, 1);
    SetPixel(m, 0, 0, 1000);
    BlendPixel(m, 0, 0, 3000, 0);
    EXPECT_EQ(GetPixel(m, 0, 0), 1000);
    BlendPixel(m, 0, 0, 3000, 32768);
    // Shifting by 16 divides by 65536, not 65535: 131071000 becomes 1999, where a division by
    // 65535 would give 2000.
    EXPECT_EQ(GetPixel(m, 0, 0), ((65535 - 32768) * 1000 + 32768 * 3000) >> 16);
    // Full value at full coverage must reach 65535; a bare product shifted by 16 would stop at
    // 65534.
    MaxPixelScaled(m, 0, 0, 65535, 65535);
    EXPECT_EQ(GetPixel(m, 0, 0), 65535);
}

TEST(PixelAccess, ThirtyTwoBitPaintRules) {
    CImage32 img(3, 1);
    Fill(img, 0u);
    // On a clear pixel the paint's colour is taken unmixed and the coverage 128 becomes the alpha
    // 0x80.
    PaintPixel(img, 0, 0, 0xFFFF0000u, 128);
    EXPECT_EQ(GetPixel(img, 0, 0), 0x80FF0000u);
    SetPixel(img, 1, 0, 0xFF00FF00u);
    PaintPixel(img, 1, 0, 0xFFFF0000u, 255);
    EXPECT_EQ(GetPixel(img, 1, 0), 0xFFFF0000u);
    MaxAlphaPixel(img, 2, 0, 0xFF0000FFu, 100);
    EXPECT_EQ(GetPixel(img, 2, 0), 0x640000FFu);
    MaxAlphaPixel(img, 2, 0, 0xFF00FF00u, 50);  // lower alpha: unchanged
    EXPECT_EQ(GetPixel(img, 2, 0), 0x640000FFu);
    BlendPixelInside(img, 2, 0, 0xFFFFFFFFu, 255);
    EXPECT_EQ(GetPixel(img, 2, 0), 0x64FFFFFFu);  // alpha kept
    SetPixel(img, 0, 0, 0);
    // A clear destination counts as outside the shape, so even full strength leaves it at 0.
    BlendPixelInside(img, 0, 0, 0xFFFFFFFFu, 255);
    EXPECT_EQ(GetPixel(img, 0, 0), 0u);
}

TEST(PixelAccess, SixtyFourBitKernels) {
    CImage64 img(1, 1);
    SetPixel(img, 0, 0, 0);
    // Over a clear pixel the source arrives whole, its half alpha 0x8000 included.
    BlendOverPixel(img, 0, 0, 0x8000000000001111ull, 65535);
    EXPECT_EQ(GetPixel(img, 0, 0), 0x8000000000001111ull);
    SetPixel(img, 0, 0, 0);
    PaintPixelMaxAlpha(img, 0, 0, 0xFFFF000000002222ull, 65535);
    EXPECT_EQ(GetPixel(img, 0, 0), 0xFFFF000000002222ull);
    PaintPixelMaxAlpha(img, 0, 0, 0xFFFF00000000AAAAull, 65535);  // opaque: colour copied
    EXPECT_EQ(GetPixel(img, 0, 0), 0xFFFF00000000AAAAull);
    BlendPixel(img, 0, 0, 0xFFFF000000000000ull, 0);
    EXPECT_EQ(GetPixel(img, 0, 0), 0xFFFF00000000AAAAull);
}

TEST(PixelAccess, WrappedSamples) {
    CImage8 odd(3, 3), even(4, 4);
    // The value at (x, y) is y * width + x, so a wrong row or column shows. Width 3 matters
    // because masking low bits wraps only powers of two: 4 & 2 is 0, but column 4 must wrap to 1.
    for (int i = 0; i < 9; ++i) odd.pixels[i] = uint8_t(i);
    for (int i = 0; i < 16; ++i) even.pixels[i] = uint8_t(i);
    EXPECT_EQ(SampleWrap(odd, -1, 0), 2);
    EXPECT_EQ(SampleWrap(odd, -3, 0), 0);
    EXPECT_EQ(SampleWrap(odd, 4, -1), 7);
    EXPECT_EQ(SampleWrap(even, -1, 0), 3);
    EXPECT_EQ(SampleWrap(even, 5, 6), 9);
    CImage1 bits(3, 1);
    // Wrapping goes by the width of 3, not by the 8 bits of the byte: column -1 is column 2.
    Fill(bits, 0);
    SetPixel(bits, 2, 0, 1);
    EXPECT_EQ(SampleWrap(bits, -1, 0), 1);
}

TEST(PixelAccess, QuadsAndAverages) {
    CImage8 m(2, 2);
    for (int i = 0; i < 4; ++i) m.pixels[i] = uint8_t(10 * (i + 1));
    uint8_t q[4];
    GetQuad(m, 0, 0, q);
    EXPECT_EQ(q[3], 40);
    // From the last pixel only the first tap is inside; the taps beyond the edge read 0.
    GetQuad(m, 1, 1, q);
    EXPECT_EQ(q[0], 40);
    EXPECT_EQ(q[1], 0);
    EXPECT_EQ(Average2x2Clipped(m, 0, 0), 25);
    // A block that crosses the edge gives 0, not the average of the pixels still inside.
    EXPECT_EQ(Average2x2Clipped(m, 1, 0), 0);

    // Colour is weighted by alpha: the clear pixels' 50 must not count, so red is (200 + 100) / 2
    // = 150. A plain mean of the four would be 100.
    CImage32 c(2, 2);
    SetPixel(c, 0, 0, 0xFFC80000u);
    SetPixel(c, 1, 0, 0xFF640000u);
    SetPixel(c, 0, 1, 0x00320000u);
    SetPixel(c, 1, 1, 0x00320000u);
    EXPECT_EQ(Average2x2(c, 0, 0), 0x7F960000u);  // red 150, alpha 127
    Fill(c, 0u);
    EXPECT_EQ(Average2x2(c, 0, 0), 0u);
}

TEST(PixelAccess, OneBitCoverage) {
    CImage1 b(16, 2);
    Fill(b, 0);
    SetPixel(b, 7, 0, 1);
    SetPixel(b, 8, 0, 1);  // next byte: not counted at x & 7 == 7
    // Each set bit of the 2 x 2 block adds 64, but four give 255, since 256 does not fit a byte.
    EXPECT_EQ(SampleCoverage(b, 7, 0), 64);
    SetPixel(b, 7, 1, 1);
    EXPECT_EQ(SampleCoverage(b, 7, 0), 128);
    SetPixel(b, 2, 0, 1);
    SetPixel(b, 3, 0, 1);
    SetPixel(b, 2, 1, 1);
    SetPixel(b, 3, 1, 1);
    EXPECT_EQ(SampleCoverage(b, 2, 0), 255);
    EXPECT_EQ(SampleCoverageClipped(b, 2, 1), 128);  // row 2 is outside
    Fill(b, 1);
    EXPECT_EQ(SampleCoverage(b, 0, 0), 255);
}

TEST(PixelAccess, Checkerboards) {
    CImage32 img(16, 8);
    // The size 8 is the full period of two squares, so each square is 4 pixels wide and column 8
    // starts over.
    Checker(img, 0xFF111111u, 0xFF222222u, 8);
    EXPECT_EQ(GetPixel(img, 0, 0), 0xFF111111u);
    EXPECT_EQ(GetPixel(img, 3, 3), 0xFF111111u);
    EXPECT_EQ(GetPixel(img, 4, 0), 0xFF222222u);
    EXPECT_EQ(GetPixel(img, 4, 4), 0xFF111111u);
    EXPECT_EQ(GetPixel(img, 8, 0), 0xFF111111u);
    // An offset of 1 moves the pattern right: column 0 now shows the last column of the square
    // before.
    CheckerOffset(img, 0xFF111111u, 0xFF222222u, 8, 1, 0);
    EXPECT_EQ(GetPixel(img, 0, 0), 0xFF222222u);
    EXPECT_EQ(GetPixel(img, 1, 0), 0xFF111111u);

    Fill(img, 0u);
    SetPixel(img, 4, 0, 0xFF0000FFu);
    SetPixel(img, 5, 0, 0x800000FFu);
    FlattenOnChecker(img, 0xFFFFFFFFu, 0xFFD0D0D0u, 8);
    EXPECT_EQ(GetPixel(img, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(img, 4, 1), 0xFFD0D0D0u);
    EXPECT_EQ(GetPixel(img, 4, 0), 0xFF0000FFu);
    // Column 5 lies on a 0xD0 square. Red and green are 0 in the pixel, so they share t and come
    // to 103, while blue comes to 231.
    const uint32_t t = 0xD0 * 127 + 1;  // blue channel: 255 * 128 + 0xD0 * 127 + 1
    const uint32_t blue = 255 * 128 + t;
    EXPECT_EQ(GetPixel(img, 5, 0), 0xFF000000u | (((t + (t >> 8)) >> 8) << 16) |
                                       (((t + (t >> 8)) >> 8) << 8) | ((blue + (blue >> 8)) >> 8));
    CImage32 one(2, 1);
    SetPixel(one, 0, 0, 0u);
    // The colour hidden in a clear pixel must not leak into the result.
    SetPixel(one, 1, 0, 0x00FFFFFFu);
    FlattenOnColor(one, 0xFF123456u);
    EXPECT_EQ(GetPixel(one, 0, 0), 0xFF123456u);
    EXPECT_EQ(GetPixel(one, 1, 0), 0xFF123456u);
}

// The rule for one pixel over its background colour, channel by channel.
uint32_t FlattenedOver(uint32_t p, uint32_t k) {
    const uint32_t a = p >> 24;
    // Returned before the blend because a clear pixel also takes the background's alpha, which the
    // blend would replace with 255.
    if (a == 0) return k;
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        // The added 1 makes the shifts below an exact division by 255, rounded down. With a = 255
        // and a channel of 255, v is 65026, and (65026 + 254) >> 8 is 255 again.
        const uint32_t v = ((p >> shift) & 255) * a + ((k >> shift) & 255) * (255 - a) + 1;
        out |= ((v + (v >> 8)) >> 8) << shift;
    }
    return out;
}

// Four pixels go together, clear and opaque fours without the arithmetic: every length (the
// pixels after the last four), every alpha over every background, and fours of each kind give
// what each pixel gives alone.
TEST(PixelAccess, ARowFlattensOverItsBackgroundAsEachPixelDoesAlone) {
    uint32_t seed = 12345u;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    // Lengths below four have only leftover pixels, 4, 8 and 1024 have none, and 130 leaves two.
    for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 130, 1024}) {
        SCOPED_TRACE(n);
        std::vector<uint32_t> row(static_cast<size_t>(n)), background(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const uint32_t colour = next() & 0x00FFFFFFu;
            // Fours wholly clear, wholly opaque, of every alpha in turn, and of random ones.
            const int kind = (i / 4) % 4;
            const uint32_t alpha = kind == 0   ? 0u
                                   : kind == 1 ? 255u
                                   : kind == 2 ? uint32_t(i) & 255
                                               : next() >> 24;
            row[size_t(i)] = alpha << 24 | colour;
            background[size_t(i)] = next();
        }
        // Worked out before the call, because FlattenRowOver overwrites the row it reads.
        std::vector<uint32_t> expected(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            expected[size_t(i)] = FlattenedOver(row[size_t(i)], background[size_t(i)]);
        FlattenRowOver(row.data(), background.data(), n);
        EXPECT_EQ(row, expected);
    }
    // Every alpha over the extremes of a channel.
    std::vector<uint32_t> row, background, expected;
    // Nine pixels share each alpha, so some fours straddle two alphas. The backgrounds' own alphas
    // differ too and must matter only under clear pixels.
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c : {0x000000u, 0xFFFFFFu, 0x01FE80u})
            for (uint32_t k : {0xFF000000u, 0x00FFFFFFu, 0x7F80FE01u}) {
                row.push_back(a << 24 | c);
                background.push_back(k);
                expected.push_back(FlattenedOver(a << 24 | c, k));
            }
    FlattenRowOver(row.data(), background.data(), int(row.size()));
    EXPECT_EQ(row, expected);
    // A clear pixel takes its background whole, alpha too; an opaque one stays as it was.
    uint32_t two[4] = {0x00123456u, 0xFF123456u, 0x00000000u, 0xFFABCDEFu};
    const uint32_t under[4] = {0x40FFFFFFu, 0x40FFFFFFu, 0x00000000u, 0xFF000000u};
    FlattenRowOver(two, under, 4);
    EXPECT_EQ(two[0], 0x40FFFFFFu);
    EXPECT_EQ(two[1], 0xFF123456u);
    EXPECT_EQ(two[2], 0u);
    EXPECT_EQ(two[3], 0xFFABCDEFu);
}

}  // namespace pixel_access_test
}  // namespace neet
