/*
 * Draws small images into others, turned, scaled, mirrored or mapped onto a polygon, and compares
 * the pixels with positions worked out by hand or with values from the library's own samplers and
 * blending. DrawImageRotated is given a placement, while FillTexturedPolygon takes points that
 * pair a destination position with a source position. The plotter object carries the settings,
 * such as quality, wrapping, opacity and texture, from one call to the next, so a test that reuses
 * it has to set them in the right order. The last tests check that bad input is refused and that
 * extreme but valid geometry is accepted.
 */
#include "image/plain/draw_rotated.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/plain/resample.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"

namespace draw_rotated_test {

using neet::CImage32;
using neet::CImage8;
using neet::CQuadPlotter;
using neet::TQuadPoints;

constexpr double kPi = 3.14159265358979323846;

// Every pixel different and opaque: 0xFF0000yx.
void FillNumbered(CImage32& img) {
    // The row goes into bits 8 to 15 and the column into bits 0 to 7, so the pixel at x = 2, y = 1
    // is 0xFF000102. The values stay distinct up to 256 x 256.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) neet::SetPixel(img, x, y, 0xFF000000u | (y << 8) | x);
}

void FillAll(CImage32& img, uint32_t v) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) neet::SetPixel(img, x, y, v);
}

// Copies the pixels out row by row, so that a whole image can be compared with its state before
// some calls.
std::vector<uint32_t> Pixels(const CImage32& img) {
    std::vector<uint32_t> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) out.push_back(neet::GetPixel(img, x, y));
    return out;
}

// The corners have to follow the outline in turn; in another order the edges would cross. Along x
// the source moves by (u1 - u0) / (x1 - x0) per destination pixel, so u1 below u0 reads backwards,
// and v0 equal to v1 keeps the whole quad on one source row.
TQuadPoints Rect(double x0, double y0, double x1, double y1, double u0, double v0, double u1,
                 double v1) {
    TQuadPoints q;
    q.AddPoint(x0, y0, u0, v0);
    q.AddPoint(x1, y0, u1, v0);
    q.AddPoint(x1, y1, u1, v1);
    q.AddPoint(x0, y1, u0, v1);
    return q;
}

// --- Placement ------------------------------------------------------------------------------

TEST(DrawRotatedTest, UnturnedDrawPutsEverySourcePixelOnceAtItsOffset) {
    CImage32 src(5, 4), dst(12, 10);
    FillAll(src, 0);
    FillAll(dst, 0);
    FillNumbered(src);
    // A background that is not 0 and differs from all the source pixels shows up any write outside
    // the image as well as any gap inside it.
    FillAll(dst, 0x11223344u);
    CQuadPlotter p;
    // After the destination come the position, the angle in radians, the scale and the mirror
    // flag. The last two numbers are the pivot in the source, the point that lands on the
    // position.
    ASSERT_TRUE(neet::DrawImageRotated(p, dst, 3, 2, 0.0, 1.0, false, src, 0, 0));
    for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
            const bool inside = x >= 3 && x < 8 && y >= 2 && y < 6;
            const uint32_t want = inside ? neet::GetPixel(src, x - 3, y - 2) : 0x11223344u;
            ASSERT_EQ(neet::GetPixel(dst, x, y), want) << x << "," << y;
        }
}

// The mirror used to negate X and also swap the corners' source positions, which cancelled.
TEST(DrawRotatedTest, MirrorFlipsTheImageLeftToRight) {
    CImage32 src(4, 3), dst(8, 3), plain(8, 3);
    FillAll(src, 0);
    FillAll(dst, 0);
    FillAll(plain, 0);
    FillNumbered(src);
    CQuadPlotter p;
    ASSERT_TRUE(neet::DrawImageRotated(p, dst, 4, 0, 0.0, 1.0, true, src, 0, 0));
    ASSERT_TRUE(neet::DrawImageRotated(p, plain, 4, 0, 0.0, 1.0, false, src, 0, 0));
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 4; ++i) {
            // The centre of source column i is i + 0.5 right of the pivot, so mirrored it lands at
            // 4 - i - 0.5, the centre of column 3 - i.
            EXPECT_EQ(neet::GetPixel(dst, 3 - i, y), neet::GetPixel(src, i, y)) << i << "," << y;
            EXPECT_EQ(neet::GetPixel(plain, 4 + i, y), neet::GetPixel(src, i, y));
            EXPECT_EQ(neet::GetPixel(dst, 4 + i, y), 0u);  // nothing on the unmirrored side
        }
}

TEST(DrawRotatedTest, MirrorAboutACentredPivotReversesEachRowInPlace) {
    CImage32 src(6, 2), dst(6, 2);
    FillAll(src, 0);
    FillAll(dst, 0);
    FillNumbered(src);
    CQuadPlotter p;
    // The pivot (3, 1) is the middle of the 6 x 2 image and stays where it is. A centre at x + 0.5
    // goes to 6 - (x + 0.5), which is the centre of column 5 - x.
    ASSERT_TRUE(neet::DrawImageRotated(p, dst, 3, 1, 0.0, 1.0, true, src, 3, 1));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(neet::GetPixel(dst, x, y), neet::GetPixel(src, 5 - x, y));
}

TEST(DrawRotatedTest, QuarterTurnIsClockwiseOnScreen) {
    CImage32 src(3, 2), dst(6, 6);
    FillAll(src, 0);
    FillAll(dst, 0);
    FillNumbered(src);
    CQuadPlotter p;
    // With y pointing down, the turn sends source point (u, v) to (3 - v, 1 + u). The centre (0.5,
    // 0.5) lands on (2.5, 1.5), in pixel (2, 1). Pixel centres stay half a pixel from the edges,
    // so the rounding in kPi / 2 does not decide any of them.
    ASSERT_TRUE(neet::DrawImageRotated(p, dst, 3, 1, kPi / 2, 1.0, false, src, 0, 0));
    // Source (i, j) lands at (3 - j - 1, 1 + i): the top row runs down the right-hand column.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(neet::GetPixel(dst, 2 - j, 1 + i), neet::GetPixel(src, i, j)) << i << j;
}

TEST(DrawRotatedTest, DoubleScaleCoversTwiceTheSide) {
    CImage32 src(2, 2), dst(6, 6);
    FillAll(src, 0);
    FillAll(dst, 0);
    FillNumbered(src);
    CQuadPlotter p;
    // Destination centres 0.5, 1.5, 2.5 and 3.5 from the corner read source 0.25, 0.75, 1.25 and
    // 1.75, so each source column covers two destination columns.
    ASSERT_TRUE(neet::DrawImageRotated(p, dst, 1, 1, 0.0, 2.0, false, src, 0, 0));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(neet::GetPixel(dst, 1 + x, 1 + y), neet::GetPixel(src, x / 2, y / 2));
    EXPECT_EQ(neet::GetPixel(dst, 5, 1), 0u);
}

// A pixel is drawn when its centre lies in [first crossing, second crossing) and its row's
// centre in [least y, greatest y): a quad from 0.5 to 2.5 takes columns and rows 0 and 1.
TEST(DrawRotatedTest, PixelCentresOnTheEdgesDecide) {
    CImage32 src(4, 4), dst(4, 4);
    FillAll(src, 0);
    FillAll(dst, 0);
    FillAll(src, 0xFF00FF00u);
    CQuadPlotter p;
    ASSERT_TRUE(
        neet::FillTexturedPolygon(p, dst, src, nullptr, Rect(0.5, 0.5, 2.5, 2.5, 0, 0, 2, 2)));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(neet::GetPixel(dst, x, y), (x < 2 && y < 2) ? 0xFF00FF00u : 0u) << x << y;
}

// Pixels whose centres lie on the slanted edge (x + y = 7) are outside, as on the right edge.
TEST(DrawRotatedTest, TriangleFillsOnlyItsHalf) {
    CImage32 src(8, 8), dst(8, 8);
    FillAll(src, 0);
    FillAll(dst, 0);
    FillAll(src, 0xFFFFFFFFu);
    TQuadPoints tri;
    tri.AddPoint(0, 0, 0, 0);
    tri.AddPoint(8, 0, 8, 0);
    tri.AddPoint(0, 8, 0, 8);
    CQuadPlotter p;
    ASSERT_TRUE(neet::FillTexturedPolygon(p, dst, src, nullptr, tri));
    // The slanted side is the line x + y = 8 between pixel corners. A centre is at (x + 0.5, y +
    // 0.5), so it lies on that line when x + y is 7, and the comparison has to be strict.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(neet::GetPixel(dst, x, y) != 0, x + y < 7) << x << "," << y;
}

// --- Source steps -----------------------------------------------------------------------------

// A step of exactly 1000 source pixels per destination pixel is drawn; beyond it the row is not.
TEST(DrawRotatedTest, RowsMappingMoreThanAThousandPixelsPerPixelAreLeftOut) {
    CImage32 src(4, 4);
    FillAll(src, 0);
    FillAll(src, 0xFF0000FFu);
    CQuadPlotter p;
    // The source positions run up to about 4000 on a source 4 pixels wide. Wrapping keeps them on
    // the image, so a blank pixel points to the step limit and not to a read outside the source.
    p.wrap = true;
    const struct {
        double du;
        bool drawn;
    } cases[] = {{999.0, true}, {1000.0, true}, {1000.5, false}, {-1000.0, true}, {-1000.5, false}};
    for (const auto& c : cases) {
        CImage32 dst(4, 2);
        FillAll(dst, 0);
        // Four destination pixels share 4 x du, which makes the step exactly du. The call has to
        // return true even when its rows are left out, so the pixel below tells the cases apart.
        ASSERT_TRUE(
            neet::FillTexturedPolygon(p, dst, src, nullptr, Rect(0, 0, 4, 2, 0, 0, 4 * c.du, 0)));
        EXPECT_EQ(neet::GetPixel(dst, 1, 1) != 0, c.drawn) << c.du;
    }
}

TEST(DrawRotatedTest, BilinearLeftOfTheFirstCentreWrapsOrFades) {
    CImage32 src(4, 1);
    FillAll(src, 0);
    FillAll(src, 0xFF00FF00u);
    neet::SetPixel(src, 0, 0, 0xFFFF0000u);  // red on the left
    neet::SetPixel(src, 3, 0, 0xFF0000FFu);  // blue on the right
    CQuadPlotter p;
    p.quality = 1;
    // Destination pixel 0's centre reads source x = -0.5 + 0.5 - 0.5: halfway between the last
    // column (wrapped) and the first.
    const TQuadPoints q = Rect(0, 0, 4, 1, -0.5, 0.5, 3.5, 0.5);
    // The faded image has to be drawn before wrap is switched on, since the plotter keeps the
    // setting for later calls.
    CImage32 faded(4, 1), wrapped(4, 1);
    FillAll(faded, 0);
    FillAll(wrapped, 0);
    ASSERT_TRUE(neet::FillTexturedPolygon(p, faded, src, nullptr, q));
    p.wrap = true;
    ASSERT_TRUE(neet::FillTexturedPolygon(p, wrapped, src, nullptr, q));
    const uint32_t f = neet::GetPixel(faded, 0, 0), w = neet::GetPixel(wrapped, 0, 0);
    EXPECT_LT(f >> 24, 255u);            // faded toward transparent black
    EXPECT_EQ(f & 0xFFu, 0u);            // and no blue in it
    EXPECT_EQ(w >> 24, 255u);            // wrapped: opaque,
    EXPECT_GT(w & 0xFFu, 100u);          // blue from the last column
    EXPECT_GT((w >> 16) & 0xFFu, 100u);  // red from the first
    // Pixel 2 reads source x = -0.5 + 2.5 - 0.5 = 1.5, between columns 1 and 2. Both are inside
    // the image, so wrapping makes no difference.
    EXPECT_EQ(neet::GetPixel(wrapped, 2, 0), neet::GetPixel(faded, 2, 0));  // inside: the same
}

// A quarter-pixel shift samples every destination pixel at (x + 0.25, y + 0.25): the plain
// bilinear sampler's value there, for opaque and translucent taps, wrapped or not inside.
TEST(DrawRotatedTest, BilinearDrawReadsAsThePlainSampler) {
    CImage32 src(24, 20);
    uint32_t seed = 12345;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The block from (16, 10) to the far corner gets varying alpha and the rest is opaque,
            // so the taps of one pixel can be all opaque, mixed or all from the translucent block.
            const uint32_t alpha = (x >= 16 && y >= 10) ? (seed >> 24) : 255u;
            neet::SetPixel(src, x, y, (alpha << 24) | (seed & 0x00FFFFFFu));
        }
    for (const bool wrap : {false, true}) {
        CQuadPlotter p;
        p.quality = 1;
        p.wrap = wrap;
        CImage32 dst(24, 20);
        FillAll(dst, 0);
        ASSERT_TRUE(neet::FillTexturedPolygon(p, dst, src, nullptr,
                                              Rect(0, 0, 24, 20, 0.25, 0.25, 24.25, 20.25)));
        // The last row and column are left out because their taps reach past the image, where
        // wrapping and fading give different results. At x = 22 the second tap is column 23, the
        // last one.
        for (int y = 0; y + 1 < 20; ++y)
            for (int x = 0; x + 1 < 24; ++x) {
                uint32_t want = 0;
                // Positions are in 1/65536 of a pixel, so 16384 is the quarter pixel.
                neet::SampleFixed(src, x * 65536 + 16384, y * 65536 + 16384, want);
                uint32_t wrapped = 0;
                neet::SampleWrapFixed(src, x * 65536 + 16384, y * 65536 + 16384, wrapped);
                EXPECT_EQ(wrapped, want) << x << "," << y;
                // The draw blends the sample onto the cleared destination, so the expected value
                // goes through the same blending at full coverage instead of being the raw sample,
                // which matters for translucent pixels.
                EXPECT_EQ(neet::GetPixel(dst, x, y), neet::PaintPixelValue32(0, want, 255))
                    << x << "," << y << " wrap " << wrap;
            }
    }
}

TEST(DrawRotatedTest, NearestWrapTilesTheSource) {
    CImage32 src(2, 2), dst(6, 2);
    FillAll(src, 0);
    FillAll(dst, 0);
    FillNumbered(src);
    CQuadPlotter p;
    p.wrap = true;
    // The step is 6 / 6 = 1 and the start -2 is one whole period of the source, so destination
    // column x reads column x mod 2. The first two columns cover the negative positions.
    ASSERT_TRUE(neet::FillTexturedPolygon(p, dst, src, nullptr, Rect(0, 0, 6, 2, -2, 0, 4, 2)));
    for (int x = 0; x < 6; ++x) EXPECT_EQ(neet::GetPixel(dst, x, 1), neet::GetPixel(src, x % 2, 1));
}

TEST(DrawRotatedTest, BicubicOfAUniformSourceKeepsItsColour) {
    CImage32 src(8, 8), dst(8, 8);
    FillAll(src, 0);
    FillAll(dst, 0);
    FillAll(src, 0xFF336699u);
    CQuadPlotter p;
    p.quality = 2;
    ASSERT_TRUE(neet::FillTexturedPolygon(p, dst, src, nullptr, Rect(0, 0, 8, 8, 0, 0, 8, 8)));
    // The pixel checked is in the middle, so that its taps stay inside the 8 x 8 source. On a
    // single colour, the result holds only if the weights add up to 1.
    EXPECT_EQ(neet::GetPixel(dst, 4, 4), 0xFF336699u);
}

// --- Coverage: mask and texture ---------------------------------------------------------------

TEST(DrawRotatedTest, TextureModesScaleTheCoverage) {
    // The rows for modes 0 and 1 fit 255 - strength x (255 - texel) / 255: strength 128 on texel 0
    // gives 127, and strength 0 switches the texture off. Those for mode 2 fit texel x strength /
    // 255, so 255 at strength 128 gives 128. Mode 7 stands for an unknown mode, which leaves the
    // coverage at 255.
    CImage32 src(2, 1);
    FillAll(src, 0);
    FillAll(src, 0xFF204060u);
    const struct {
        int mode, strength, texel, coverage;  // coverage -1: the pixel is left alone
    } cases[] = {
        {1, 255, 0, -1},    {1, 255, 255, 255}, {1, 255, 100, 100}, {1, 128, 0, 127},
        {1, 0, 0, 255},     {0, 255, 100, 100}, {0, 0, 100, 255},   {0, 128, 0, 127},
        {2, 255, 100, 100}, {2, 128, 255, 128}, {2, 255, 0, -1},    {7, 255, 0, 255},
    };
    for (const auto& c : cases) {
        // With one texel, all pixels read the same value wherever they lie. The plotter holds a
        // pointer to the texture, so the texture has to live until the draw is done.
        CImage8 texture(1, 1);
        neet::SetPixel(texture, 0, 0, uint8_t(c.texel));
        CQuadPlotter p;
        p.texture = &texture;
        p.textureMode = c.mode;
        p.textureStrength = c.strength;
        CImage32 dst(2, 1);
        FillAll(dst, 0);
        ASSERT_TRUE(neet::FillTexturedPolygon(p, dst, src, nullptr, Rect(0, 0, 2, 1, 0, 0, 2, 1)));
        const uint32_t want =
            c.coverage < 0 ? 0u : neet::PaintPixelValue32(0, 0xFF204060u, c.coverage);
        EXPECT_EQ(neet::GetPixel(dst, 1, 0), want)
            << "mode " << c.mode << " strength " << c.strength << " texel " << c.texel;
    }
}

TEST(DrawRotatedTest, TextureIsReadAtTheDestinationPlusItsOffsetWrapped) {
    CImage32 src(4, 1), dst(4, 1);
    FillAll(src, 0);
    FillAll(dst, 0);
    FillAll(src, 0xFF000000u);
    CImage8 texture(2, 1);
    neet::SetPixel(texture, 0, 0, 255);
    neet::SetPixel(texture, 1, 0, 0);
    CQuadPlotter p;
    p.texture = &texture;
    p.textureMode = 2;
    p.textureOffsetX = -3;  // column x reads texel (x - 3) mod 2
    ASSERT_TRUE(neet::FillTexturedPolygon(p, dst, src, nullptr, Rect(0, 0, 4, 1, 0, 0, 4, 1)));
    // Column 0 reads texel -3, which wraps to 1 and blocks the pixel; column 1 reads -2, which
    // wraps to 0 and lets it through. A plain % would give -1 for column 0, so negative positions
    // need care.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(neet::GetPixel(dst, x, 0) != 0, (x % 2) == 1) << x;
}

TEST(DrawRotatedTest, MaskValueIsTheCoverageAndOpacityScalesIt) {
    CImage32 src(3, 1);
    FillAll(src, 0);
    FillAll(src, 0xFF102030u);
    neet::CImageTile<CImage8, 128> mask(3, 1);
    mask.SetPixel(0, 0, 0);
    mask.SetPixel(1, 0, 128);
    mask.SetPixel(2, 0, 255);
    CQuadPlotter p;
    p.opacity = 200;
    CImage32 dst(4, 1);
    FillAll(dst, 0);
    ASSERT_TRUE(neet::FillTexturedPolygon(p, dst, src, &mask, Rect(0, 0, 4, 1, 0, 0, 4, 1)));
    EXPECT_EQ(neet::GetPixel(dst, 0, 0), 0u);
    // Mask and opacity multiply: 128 x 200 / 255 is about 100.4, taken as 100. A full mask value
    // leaves the opacity of 200 as it is.
    EXPECT_EQ(neet::GetPixel(dst, 1, 0), neet::PaintPixelValue32(0, 0xFF102030u, 100));
    EXPECT_EQ(neet::GetPixel(dst, 2, 0), neet::PaintPixelValue32(0, 0xFF102030u, 200));
    EXPECT_EQ(neet::GetPixel(dst, 3, 0), 0u);  // outside the mask: coverage 0
}

// --- Wrapped bilinear reads ---------------------------------------------------------------------

TEST(DrawRotatedTest, SampleWrapFixedReadsAcrossTheSeam) {
    CImage32 img(3, 2);
    FillAll(img, 0);
    neet::SetPixel(img, 2, 1, 0xFF0000FFu);
    neet::SetPixel(img, 0, 0, 0xFFFF0000u);
    uint32_t out = 1;
    // Whole positions read their pixel, whatever the distance in periods.
    neet::SampleWrapFixed(img, 2 << 16, 1 << 16, out);
    EXPECT_EQ(out, 0xFF0000FFu);
    // 300 columns are 100 periods of 3 and 400 rows are 200 periods of 2, so this is the same
    // pixel again. The negative values are multiplied because shifting them left is undefined
    // before C++20.
    neet::SampleWrapFixed(img, (2 - 300) * 65536, (1 - 400) * 65536, out);
    EXPECT_EQ(out, 0xFF0000FFu);
    // Halfway from (2, 1) toward the wrapped (0, 0): two opaque taps of four, no colour from the
    // clear ones.
    neet::SampleWrapFixed(img, (2 << 16) + 32768, (1 << 16) + 32768, out);
    // Each of the four taps has a quarter of the weight, so two opaque ones give an alpha near
    // 127.5. The bounds leave room for rounding.
    EXPECT_GT(out >> 24, 120u);
    EXPECT_LT(out >> 24, 135u);
    EXPECT_EQ(out & 0x0000FF00u, 0u);
    EXPECT_GT(out & 0xFFu, 0u);
    EXPECT_GT((out >> 16) & 0xFFu, 0u);
    // All clear: 0.
    neet::SampleWrapFixed(img, 1 << 16, 0, out);
    // The variable still held the colour from the previous read, so this also shows that a clear
    // result is written and not skipped.
    EXPECT_EQ(out, 0u);
}

// --- Bad input ----------------------------------------------------------------------------------

TEST(DrawRotatedTest, BadInputDrawsNothingAndFails) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CImage32 src(4, 4), dst(8, 8);
    FillAll(src, 0);
    FillAll(dst, 0);
    FillAll(src, 0xFFFFFFFFu);
    FillAll(dst, 0x01020304u);
    const std::vector<uint32_t> before = Pixels(dst);
    CQuadPlotter p;
    EXPECT_FALSE(neet::DrawImageRotated(p, dst, nan, 0, 0, 1, false, src, 0, 0));
    EXPECT_FALSE(neet::DrawImageRotated(p, dst, 0, 0, nan, 1, false, src, 0, 0));
    EXPECT_FALSE(neet::DrawImageRotated(p, dst, 0, 0, inf, 1, false, src, 0, 0));
    EXPECT_FALSE(neet::DrawImageRotated(p, dst, 0, 0, 0, inf, false, src, 0, 0));
    // This scale and the position in the next call are finite but far too large, so testing for
    // NaN and infinity alone would not refuse them.
    EXPECT_FALSE(neet::DrawImageRotated(p, dst, 0, 0, 0, 1e300, false, src, 0, 0));
    EXPECT_FALSE(neet::DrawImageRotated(p, dst, 1e12, -1e12, 0, 1, false, src, 0, 0));
    EXPECT_FALSE(neet::DrawImageRotated(p, dst, 0, 0, 0, 1, false, src, nan, 0));
    TQuadPoints two;
    two.AddPoint(0, 0, 0, 0);
    two.AddPoint(4, 4, 4, 4);
    // Two points enclose no area; the triangle test above shows that three are enough.
    EXPECT_FALSE(neet::FillTexturedPolygon(p, dst, src, nullptr, two));
    CImage32 empty(0, 0);
    EXPECT_FALSE(neet::DrawImageRotated(p, dst, 0, 0, 0, 1, false, empty, 0, 0));
    EXPECT_FALSE(neet::DrawImageRotated(p, empty, 0, 0, 0, 1, false, src, 0, 0));
    // One comparison after all the refused draws is enough, because a stray write by any of them
    // would normally still be there.
    EXPECT_EQ(Pixels(dst), before);
    // The start value 7 shows that a read from an image without pixels stores 0. There is no
    // period to wrap by, so this case cannot go through the usual modulo.
    uint32_t out = 7;
    neet::SampleWrapFixed(empty, 0, 0, out);
    EXPECT_EQ(out, 0u);
}

// These draws are valid requests with little or nothing to show, so they return true, unlike the
// bad input above. They all go to the same destination, which is checked once at the end.
TEST(DrawRotatedTest, FarAwayOrDegenerateGeometryIsHarmless) {
    CImage32 src(4, 4), dst(8, 8);
    FillAll(src, 0);
    FillAll(dst, 0);
    FillAll(src, 0xFFFFFFFFu);
    CQuadPlotter p;
    // Entirely off the destination, scale 0, and source positions at the limit of the mapper.
    EXPECT_TRUE(neet::DrawImageRotated(p, dst, -5000, 3, 0.3, 1, false, src, 0, 0));
    // Scale 0 brings all the corners together at one point, so the shape has no area.
    EXPECT_TRUE(neet::DrawImageRotated(p, dst, 3, 3, 0.3, 0.0, false, src, 0, 0));
    for (int quality = 0; quality < 3; ++quality) {
        p.quality = quality;
        p.wrap = quality != 2;
        // The quad is 2e9 wide and just its middle is on the destination. The source moves one
        // pixel per destination pixel along a row, while v falls by 2.5e8 from one row to the
        // next.
        EXPECT_TRUE(neet::FillTexturedPolygon(p, dst, src, nullptr,
                                              Rect(-1e9, 0, 1e9, 8, -1e9, 1e9, 1e9, -1e9)));
        EXPECT_TRUE(neet::FillTexturedPolygon(p, dst, src, nullptr,
                                              Rect(0, 0, 8, 8, 1e9, 1e9, 1e9 + 8, 1e9 + 8)));
    }
    // The source is plain opaque white, so a pixel may be untouched or white. Which one is left
    // open; a value in between would mean a wrongly weighted or partly faded read.
    for (const uint32_t v : Pixels(dst)) EXPECT_TRUE(v == 0 || v == 0xFFFFFFFFu);
}

}  // namespace draw_rotated_test
