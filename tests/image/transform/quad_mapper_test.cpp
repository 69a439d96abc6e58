// Quad mapper: scan conversion rules, identity mappings at every depth and quality, coverage
// from masks and textures, the 1-bit rule, skipped rows, clipped draws, the 32-bit fast rows and
// bad input.
#include "image/transform/quad_mapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"
#include "tests/image/transform/transform_test_util.h"

namespace neet {
namespace quad_mapper_test {

// Corners run top left, top right, bottom right, bottom left, each pairing a destination point
// with its source point, so u changes only with x and v only with y. A range such as u0 = -2 is
// allowed and puts part of the quad outside the source.
TQuadPoints Rect(double x0, double y0, double x1, double y1, double u0, double v0, double u1,
                 double v1) {
    TQuadPoints q;
    q.AddPoint(x0, y0, u0, v0);
    q.AddPoint(x1, y0, u1, v0);
    q.AddPoint(x1, y1, u1, v1);
    q.AddPoint(x0, y1, u0, v1);
    return q;
}

// Maps destination centre x + 0.5 to source position x + 0.5, so each pixel should come back
// unchanged and any shift or rounding slip shows.
TQuadPoints Identity(int w, int h) {
    return Rect(0, 0, w, h, 0, 0, w, h);
}

// Random pixels of every depth; 32- and 64-bit pixels never fully transparent, so painting one
// onto an empty pixel stores it as it is.
template <class Tile>
typename Tile::Pixel RandomPixel(std::mt19937& rng) {
    using P = typename Tile::Pixel;
    // The constexpr tests choose the branch by the tile's depth at compile time. One-bit pixels
    // keep just the low random bit, since any other value is no valid pixel.
    if constexpr (Tile::kBitsPerPixel == 1) return P(rng() & 1);
    if constexpr (Tile::kBitsPerPixel == 8) return P(rng());
    if constexpr (Tile::kBitsPerPixel == 16) return P(rng());
    // The OR sets the lowest bit of the top byte, so the alpha is at least 1.
    if constexpr (Tile::kBitsPerPixel == 32) return P(rng() | 0x01000000u);
    // Two 32-bit draws fill the pixel, and the OR sets the lowest bit of the top 16 bits, the
    // 64-bit counterpart of the 32-bit rule above.
    if constexpr (Tile::kBitsPerPixel == 64)
        return P((uint64_t(rng()) << 32 | rng()) | 0x0001000000000000ull);
    return 0;
}

// The seed fixes the pixels, so a failing case repeats exactly and two images filled from one seed
// match.
template <class Tile>
void FillRandom(Tile& img, unsigned seed) {
    transform_test::FillPixels(img, seed, RandomPixel<Tile>);
}

using transform_test::CountDifferences;

// These overloads give the depth-specific functions one name, so the templated tests can call Draw
// for whatever Tile they are built with. The 1-bit form takes no mask, which keeps 1-bit images
// out of the helpers that pass one.
bool Draw(const CQuadPlotter& p, CImageTile1& d, const CImageTile1& s, const TQuadPoints& q) {
    return DrawMappedQuad1(p, d, s, nullptr, q);
}
bool Draw(const CQuadPlotter& p, CImageTile8& d, const CImageTile8& s, const CImageTile8* m,
          const TQuadPoints& q) {
    return DrawMappedQuad8(p, d, s, m, q);
}
bool Draw(const CQuadPlotter& p, CImageTile16& d, const CImageTile16& s, const CImageTile8* m,
          const TQuadPoints& q) {
    return DrawMappedQuad16(p, d, s, m, q);
}
bool Draw(const CQuadPlotter& p, CImageTile32& d, const CImageTile32& s, const CImageTile8* m,
          const TQuadPoints& q) {
    return DrawMappedQuad32(p, d, s, m, q);
}
bool Draw(const CQuadPlotter& p, CImageTile64& d, const CImageTile64& s, const CImageTile8* m,
          const TQuadPoints& q) {
    return DrawMappedQuad64(p, d, s, m, q);
}
// The forms without a mask pass nullptr, meaning full coverage. They exist beside the masked forms
// so that a template can cover the 1-bit depth with the same call.
bool Draw(const CQuadPlotter& p, CImageTile8& d, const CImageTile8& s, const TQuadPoints& q) {
    return DrawMappedQuad8(p, d, s, nullptr, q);
}
bool Draw(const CQuadPlotter& p, CImageTile16& d, const CImageTile16& s, const TQuadPoints& q) {
    return DrawMappedQuad16(p, d, s, nullptr, q);
}
bool Draw(const CQuadPlotter& p, CImageTile32& d, const CImageTile32& s, const TQuadPoints& q) {
    return DrawMappedQuad32(p, d, s, nullptr, q);
}
bool Draw(const CQuadPlotter& p, CImageTile64& d, const CImageTile64& s, const TQuadPoints& q) {
    return DrawMappedQuad64(p, d, s, nullptr, q);
}

// --- Identity ------------------------------------------------------------------------------------

template <class Tile>
void ExpectIdentityReproduces(int quality) {
    SCOPED_TRACE(testing::Message() << Tile::kBitsPerPixel << "-bit, quality " << quality);
    // Neither side is a multiple of the 128-pixel tile: 300 is two tiles and 44 pixels, 200 is one
    // tile and 72. The draw therefore crosses tile borders and ends in partly used tiles.
    Tile src(300, 200), dst(300, 200);
    FillRandom(src, 7);
    CQuadPlotter plotter;
    plotter.quality = quality;
    // A failing ASSERT returns from this helper only; the calling test goes on with its next depth
    // or quality.
    ASSERT_TRUE(Draw(plotter, dst, src, Identity(300, 200)));
    EXPECT_EQ(CountDifferences(src, dst), 0);
}

TEST(QuadMapper, IdentityQuadReproducesTheSourceAtEveryDepthAndQuality) {
    for (int quality = 0; quality <= 2; ++quality) {
        ExpectIdentityReproduces<CImageTile1>(quality);
        ExpectIdentityReproduces<CImageTile8>(quality);
        ExpectIdentityReproduces<CImageTile16>(quality);
        ExpectIdentityReproduces<CImageTile32>(quality);
        ExpectIdentityReproduces<CImageTile64>(quality);
    }
    // The switch is global to the mapper, so it has to be turned back on before the test ends or
    // later tests would run without the fast rows. The second pass checks that 32-bit identity
    // does not depend on them.
    SetQuadMapperFastPaths(false);
    for (int quality = 0; quality <= 2; ++quality) ExpectIdentityReproduces<CImageTile32>(quality);
    SetQuadMapperFastPaths(true);
}

TEST(QuadMapper, QualitiesFromNowhereSampleTheNearestPixel) {
    // Halved: destination centre 0.5 lands on source position 1.0, which a half-pixel shift
    // would move into pixel 0.
    CImageTile8 src(8, 1);
    // Each value names its column, 10 for column 0 up to 17 for column 7, so a wrong sample shows
    // which column was read.
    for (int x = 0; x < 8; ++x) src.SetPixel(x, 0, uint8_t(10 + x));
    CQuadPlotter plotter;
    CImageTile8 nearest(4, 1);
    ASSERT_TRUE(DrawMappedQuad8(plotter, nearest, src, nullptr, Rect(0, 0, 4, 1, 0, 0, 8, 1)));
    // Centre 0.5 times a step of 2 is position 1.0, which floors to column 1 with the value 11.
    // Getting 10 would mean the half-pixel shift of the filtered qualities had been applied.
    EXPECT_EQ(nearest.GetPixel(0, 0), 11);
    // One below the range, one above it and the largest int: each must fall back to the
    // nearest-pixel result, not index or branch on an unknown quality.
    for (int quality : {-1, 3, std::numeric_limits<int>::max()}) {
        plotter.quality = quality;
        CImageTile8 dst(4, 1);
        ASSERT_TRUE(DrawMappedQuad8(plotter, dst, src, nullptr, Rect(0, 0, 4, 1, 0, 0, 8, 1)));
        EXPECT_EQ(CountDifferences(nearest, dst), 0) << quality;
    }
}

// --- Scan conversion rules -----------------------------------------------------------------------

// Columns and rows a quad draws from a uniform source onto an empty 8-bit image.
std::vector<int> DrawnColumns(const TQuadPoints& q, int row) {
    CImageTile8 src(16, 16), dst(16, 16);
    // With every source pixel at 255 it does not matter where a column samples, so a nonzero
    // result means exactly that the column was drawn.
    src.FillRect(0, 0, 16, 16, 255);
    CQuadPlotter plotter;
    DrawMappedQuad8(plotter, dst, src, nullptr, q);
    std::vector<int> cols;
    for (int x = 0; x < 16; ++x)
        if (dst.GetPixel(x, row)) cols.push_back(x);
    return cols;
}

// The rule is half open: column x is drawn when xl <= x + 0.5 < xr. For 2.5 .. 5.5 the centres
// 2.5, 3.5 and 4.5 qualify and 5.5 does not, giving columns 2 to 4. For 2.6 .. 3.4 no centre lies
// inside, which the table marks with -1. Because one quad's right edge can be the next one's left
// edge, this rule gives a shared centre to exactly one of them.
TEST(QuadMapper, PixelCentreOnTheLeftEdgeIsDrawnOnTheRightEdgeNot) {
    struct Case {
        double xl, xr;
        int first, last;
    } cases[] = {
        {2.5, 5.5, 2, 4},  // both centres exactly on the edges
        {2.4, 5.6, 2, 5},   {2.6, 5.4, 3, 4},
        {2.0, 6.0, 2, 5},   {2.5, 3.0, 2, 2},  // a half pixel holding one centre
        {2.6, 3.4, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xl << " .. " << c.xr);
        // Row 2 has its centre at 2.5, well inside 1 .. 4, so only the left and right edges decide
        // the outcome.
        const std::vector<int> cols = DrawnColumns(Rect(c.xl, 1, c.xr, 4, 0, 0, 16, 16), 2);
        if (c.first < 0) {
            EXPECT_TRUE(cols.empty());
            continue;
        }
        ASSERT_FALSE(cols.empty());
        EXPECT_EQ(cols.front(), c.first);
        EXPECT_EQ(cols.back(), c.last);
        // The first and last columns alone would miss a hole between them; the count rules it out.
        EXPECT_EQ(int(cols.size()), c.last - c.first + 1);
    }
}

// Rows follow the same half-open rule as columns: row y is drawn when top <= y + 0.5 < bottom.
// With 1.5 .. 3.5 that leaves rows 1 and 2, so quads stacked on a common edge share no row.
TEST(QuadMapper, RowWhoseCentreEqualsTheBottomIsNotDrawnTheTopIs) {
    const TQuadPoints q = Rect(1, 1.5, 9, 3.5, 0, 0, 16, 16);
    EXPECT_TRUE(DrawnColumns(q, 0).empty());
    EXPECT_FALSE(DrawnColumns(q, 1).empty());  // centre 1.5 on the top
    EXPECT_FALSE(DrawnColumns(q, 2).empty());
    EXPECT_TRUE(DrawnColumns(q, 3).empty());  // centre 3.5 on the bottom
}

TEST(QuadMapper, NeighbouringCellsDrawEachPixelOnce) {
    // A slanted box cut into 2 x 2 cells through slanted inner edges; a half-transparent source
    // shows any pixel drawn twice.
    const double px[3][3] = {{3.3, 20.7, 41.2}, {5.1, 23.9, 40.3}, {2.2, 21.6, 43.9}};
    // px[i][j] and py[i][j] together give the grid corner in row i, column j. Neighbouring cells
    // read the same entries, so their common edge has bit-identical end points, which the
    // once-only rule relies on.
    const double py[3][3] = {{2.4, 4.1, 1.7}, {19.5, 22.6, 21.1}, {39.8, 41.3, 42.6}};
    CImageTile32 src(8, 8), whole(48, 48), cells(48, 48);
    // Alpha 0x80 makes a second paint visible: blending the colour over itself would raise the
    // alpha above 0x80 and fail the exact comparison below.
    src.FillRect(0, 0, 8, 8, 0x80336699u);
    CQuadPlotter plotter;
    TQuadPoints all;
    all.AddPoint(px[0][0], py[0][0], 0, 0);
    all.AddPoint(px[0][2], py[0][2], 8, 0);
    all.AddPoint(px[2][2], py[2][2], 8, 8);
    all.AddPoint(px[2][0], py[2][0], 0, 8);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            TQuadPoints q;
            // Cell i, j takes its own 4 x 4 quarter of the 8 x 8 source. The corners go round in
            // the same order as in Rect.
            q.AddPoint(px[i][j], py[i][j], 4 * j, 4 * i);
            q.AddPoint(px[i][j + 1], py[i][j + 1], 4 * j + 4, 4 * i);
            q.AddPoint(px[i + 1][j + 1], py[i + 1][j + 1], 4 * j + 4, 4 * i + 4);
            q.AddPoint(px[i + 1][j], py[i + 1][j], 4 * j, 4 * i + 4);
            ASSERT_TRUE(DrawMappedQuad32(plotter, cells, src, nullptr, q));
        }
    }
    int drawn = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const uint32_t p = cells.GetPixel(x, y);
            // Just two values are legal: 0 for a pixel no cell reached and the unchanged source
            // colour for one painted exactly once.
            ASSERT_TRUE(p == 0 || p == 0x80336699u) << x << ", " << y << ": " << std::hex << p;
            drawn += p != 0;
        }
    }
    // Rows across the inner edges have no gaps: each drawn run is contiguous (below the top
    // edge, which bends inward).
    for (int y = 5; y < 48; ++y) {
        // A run starts at a painted pixel whose left neighbour is unpainted or missing. Two starts
        // in one row would mean a gap between the cells.
        int runs = 0;
        for (int x = 0; x < 48; ++x)
            runs += cells.GetPixel(x, y) != 0 && (x == 0 || cells.GetPixel(x - 1, y) == 0);
        EXPECT_LE(runs, 1) << "row " << y;
    }
    // Guards against a pass with nothing drawn, since an empty image meets both checks above. The
    // box covers about 1400 pixels.
    EXPECT_GT(drawn, 1000);
}

// A 0 in a 1-bit source leaves the destination alone, so a mapped draw can add bits but not remove
// them. Random bits on both sides bring up all four combinations of source and destination.
TEST(QuadMapper, OneBitMappingNeverClearsABit) {
    CImageTile1 src(64, 64), dst(64, 64);
    FillRandom(src, 3);
    std::mt19937 rng(11);
    std::vector<uint8_t> before(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) {
        before[i] = rng() & 1;
        dst.SetPixel(i % 64, i / 64, before[i]);
    }
    CQuadPlotter plotter;
    // The three qualities draw onto the same destination without clearing it, so the comparison
    // with the starting bits covers them together.
    for (int quality = 0; quality <= 2; ++quality) {
        plotter.quality = quality;
        TQuadPoints q;
        q.AddPoint(5.3, 1.2, 0, 0);
        q.AddPoint(60.1, 8.7, 64, 0);
        q.AddPoint(55.4, 62.2, 64, 64);
        q.AddPoint(2.9, 50.5, 0, 64);
        ASSERT_TRUE(DrawMappedQuad1(plotter, dst, src, nullptr, q));
    }
    int set = 0;
    for (int i = 0; i < 64 * 64; ++i) {
        const uint8_t now = dst.GetPixel(i % 64, i / 64);
        if (before[i]) {
            ASSERT_EQ(now, 1) << i;
        }
        // Counts bits that went from 0 to 1. Without this count a mapper that drew nothing would
        // pass the check that no bit is cleared.
        set += now > before[i];
    }
    EXPECT_GT(set, 100);
}

TEST(QuadMapper, RowsOverTheThousandPixelStepAreSkipped) {
    CImageTile8 src(4096, 2), dst(8, 4);
    src.FillRect(0, 0, 4096, 2, 200);
    CQuadPlotter plotter;
    // Each of these quads holds the centre of column 10, at 10.5, so the step alone decides. The
    // first has 500 source pixels over a width of 0.5, a step of 1000, which is still allowed;
    // 500.5 over 0.5 is 1001 and is skipped. The third is only 0.0005 wide, so even a single
    // source pixel makes a step of 2000.
    struct Case {
        double xl, xr, ur;
        bool drawn;
    } cases[] = {
        {10.25, 10.75, 500.0, true},  // exactly 1000 source pixels per pixel
        {10.25, 10.75, 500.5, false},
        {10.4999, 10.5004, 1.0, false},  // 2000 per pixel
    };
    for (const Case& c : cases) {
        CImageTile8 out(16, 4);
        // The draw still returns true when its rows are skipped: a step that is too large is not
        // treated as bad input.
        ASSERT_TRUE(
            DrawMappedQuad8(plotter, out, src, nullptr, Rect(c.xl, 0, c.xr, 4, 0, 0, c.ur, 2)));
        EXPECT_EQ(out.GetPixel(10, 1) != 0, c.drawn) << c.ur;
    }
    // A one-pixel source column stretched over 2000 destination pixels draws every one.
    CImageTile8 wide(2048, 2);
    ASSERT_TRUE(DrawMappedQuad8(plotter, wide, src, nullptr, Rect(0, 0, 2000, 2, 7, 0, 8, 2)));
    int drawn = 0;
    // Columns 2000 to 2047 lie outside the quad and stay 0, so the count must be exactly 2000.
    for (int x = 0; x < 2048; ++x) drawn += wide.GetPixel(x, 0) == 200;
    EXPECT_EQ(drawn, 2000);
}

TEST(QuadMapper, QuadReachingPastTheLeftStartsAtColumnZeroOnItsSourcePosition) {
    CImageTile8 src(40, 1), dst(10, 1);
    // Values start at 1, which keeps source column 0 distinct from a pixel that was not drawn.
    for (int x = 0; x < 40; ++x) src.SetPixel(x, 0, uint8_t(x + 1));
    CQuadPlotter plotter;
    // Destination x = u - 20: column 0 shows source pixel 20; column 9 is the last one.
    ASSERT_TRUE(DrawMappedQuad8(plotter, dst, src, nullptr, Rect(-20, 0, 20, 1, 0, 0, 40, 1)));
    // Column x has its centre at u = x + 20.5, which floors to source column x + 20 with the value
    // x + 21. If the part cut off on the left were not added to the starting position, column 0
    // would show 1.
    for (int x = 0; x < 10; ++x) EXPECT_EQ(dst.GetPixel(x, 0), x + 21) << x;
}

TEST(QuadMapper, WrapAtQualityZeroReadsTheLastColumnForMinusOne) {
    CImageTile8 src(5, 1), dst(4, 1);
    for (int x = 0; x < 5; ++x) src.SetPixel(x, 0, uint8_t(10 + x));
    CQuadPlotter plotter;
    plotter.wrap = true;
    // Column 0 maps to u = -1.5, column 3 to u = 1.5.
    ASSERT_TRUE(DrawMappedQuad8(plotter, dst, src, nullptr, Rect(0, 0, 4, 1, -2, 0, 2, 1)));
    // Position -1.5 floors to pixel -2, and adding the width 5 gives column 3 with the value 13.
    // Rounding towards zero would give -1 and so 14 here, and would read column 0 for the next
    // pixel.
    EXPECT_EQ(dst.GetPixel(0, 0), 13);
    EXPECT_EQ(dst.GetPixel(1, 0), 14);  // u = -0.5: pixel -1, the last column
    EXPECT_EQ(dst.GetPixel(2, 0), 10);
    EXPECT_EQ(dst.GetPixel(3, 0), 11);
    plotter.wrap = false;
    CImageTile8 plain(4, 1);
    ASSERT_TRUE(DrawMappedQuad8(plotter, plain, src, nullptr, Rect(0, 0, 4, 1, -2, 0, 2, 1)));
    // Without wrap a position left of the source paints nothing, so the pixel keeps its empty
    // value. Column 2, at u = 0.5, is inside and reads the same as before.
    EXPECT_EQ(plain.GetPixel(0, 0), 0);
    EXPECT_EQ(plain.GetPixel(2, 0), 10);
}

// --- Coverage ------------------------------------------------------------------------------------

int D255(int z) {
    // Divides by 255 rounding down, using shifts only; this is exact for products from 0 to 255 *
    // 255. For example 254 gives 0, 255 gives 1 and 65025 gives 255. The expected values below
    // need the same rounding at each step, since one division at the end can differ by one.
    return ((z + 1) + ((z + 1) >> 8)) >> 8;
}

TEST(QuadMapper, MaskAndTextureGiveTheCoverage) {
    // An opaque 8-bit level onto an empty 8-bit image stores exactly the coverage.
    CImageTile8 src(4, 1), mask(4, 1);
    src.FillRect(0, 0, 4, 1, 255);
    const int maskValues[4] = {0, 1, 128, 255};
    // The mask covers none, the least, about half and all of the pixel, so both ends and the
    // rounding near zero are tested.
    for (int x = 0; x < 4; ++x) mask.SetPixel(x, 0, uint8_t(maskValues[x]));
    CImage8 texture(2, 1);
    *texture.PixelPtr(0, 0) = 90;
    *texture.PixelPtr(1, 0) = 255;
    // Mode 0 blends between the plain coverage and its product with the texel, mode 1 subtracts
    // the inverted texel, and mode 2 multiplies. Strength 0 leaves the coverage as it was in modes
    // 0 and 1 but clears it in mode 2.
    for (int mode = 0; mode <= 2; ++mode) {
        for (int strength : {0, 100, 255}) {
            CQuadPlotter plotter;
            plotter.texture = &texture;
            plotter.textureMode = mode;
            plotter.textureStrength = strength;
            plotter.textureOffsetX = -3;  // texel of column x is (x - 3) wrapped: 1, 0, 1, 0
            CImageTile8 dst(4, 1);
            ASSERT_TRUE(DrawMappedQuad8(plotter, dst, src, &mask, Identity(4, 1)));
            for (int x = 0; x < 4; ++x) {
                // With offset -3, column 0 reads texel -3, which wraps to 1 and holds 255; column
                // 1 reads -2, which wraps to 0 and holds 90.
                const int t = x % 2 == 0 ? 255 : 90;
                int c = maskValues[x];
                if (mode == 0) {
                    // For coverage 255, texel 90 and strength 100, the product is 90 and the blend
                    // is (155 * 255 + 100 * 90) / 255, rounded down to 190.
                    c = D255((255 - strength) * c + strength * D255(t * c));
                } else if (mode == 1) {
                    int k = 255 - t;
                    // With texel 90, k is 165 and strength 100 scales it to 64, so coverage 255
                    // becomes 191 and coverage 1 is held at 0 instead of going negative. At
                    // strength 255 the scaling would return k itself, so leaving it out changes
                    // nothing.
                    if (strength != 255) k = D255(strength * k);
                    c = c > k ? c - k : 0;
                } else {
                    // Texel first, strength second, rounding down each time: 255 with texel 90
                    // gives 90, then strength 100 gives 9000 / 255, which is 35.
                    c = D255(t * c);
                    if (strength != 255) c = D255(strength * c);
                }
                EXPECT_EQ(dst.GetPixel(x, 0), c)
                    << "mode " << mode << " strength " << strength << " x " << x;
            }
        }
    }
}

TEST(QuadMapper, TextureOffsetsWrapAtAnyDistance) {
    CImageTile8 src(6, 2);
    src.FillRect(0, 0, 6, 2, 255);
    // The texels are 10, 20, 30 and 110, 120, 130, all different, so a wrong column or row cannot
    // pass by chance. Width 3 and height 2 also give the same offset different remainders in each
    // direction.
    CImage8 texture(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) *texture.PixelPtr(x, y) = uint8_t(10 * (x + 1) + 100 * y);
    const int32_t offsets[] = {-3, 7, std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max()};
    for (int32_t off : offsets) {
        CQuadPlotter plotter;
        plotter.texture = &texture;
        plotter.textureMode = 2;  // multiply at full strength: the coverage is the texel
        plotter.textureOffsetX = off;
        plotter.textureOffsetY = off;
        CImageTile8 dst(6, 2);
        ASSERT_TRUE(DrawMappedQuad8(plotter, dst, src, nullptr, Identity(6, 2)));
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 6; ++x) {
                // The sum is taken in 64 bits because x plus the largest int32 would overflow. C++
                // remainders keep the sign of the dividend, hence the added 3 and second
                // remainder: the smallest int32 at x = 0 leaves -2, which becomes texel 1.
                const int64_t tx = ((int64_t(x) + off) % 3 + 3) % 3;
                const int64_t ty = ((int64_t(y) + off) % 2 + 2) % 2;
                EXPECT_EQ(dst.GetPixel(x, y), *texture.PixelPtr(int(tx), int(ty)))
                    << off << " at " << x << ", " << y;
            }
        }
    }
}

TEST(QuadMapper, OneBitPlotNeedsCoverageOf128) {
    CImageTile1 src(3, 1), dst(3, 1);
    src.FillRect(0, 0, 3, 1, 1);
    CImageTile8 mask(3, 1);
    // A 1-bit pixel cannot hold partial coverage, so it is set or left alone at a threshold. 127
    // and 128 lie on either side of it, and the source is 1 throughout so that only the mask
    // decides.
    mask.SetPixel(0, 0, 127);
    mask.SetPixel(1, 0, 128);
    mask.SetPixel(2, 0, 255);
    CQuadPlotter plotter;
    ASSERT_TRUE(DrawMappedQuad1(plotter, dst, src, &mask, Identity(3, 1)));
    EXPECT_EQ(dst.GetPixel(0, 0), 0);
    EXPECT_EQ(dst.GetPixel(1, 0), 1);
    EXPECT_EQ(dst.GetPixel(2, 0), 1);
}

// --- Clipping and fast rows ----------------------------------------------------------------------

using transform_test::Rotated;

// Each clipped draw gets the same full quad and must start its rows at the source positions the
// whole draw reaches there. A start rounded separately for each tile would show as seams along the
// tile borders.
TEST(QuadMapper, DrawsClippedToEachTileGiveTheWholeDraw) {
    CImageTile32 src(300, 260), whole(400, 400), tiled(400, 400);
    FillRandom(src, 5);
    for (int quality = 0; quality <= 2; ++quality) {
        CQuadPlotter plotter;
        plotter.quality = quality;
        // Partial opacity makes double painting visible: a pixel on a border drawn by two clips
        // would be blended twice and differ from the whole draw.
        plotter.opacity = 200;
        const TQuadPoints q = Rotated(190.3, 201.7, 0.52, 300, 260, 1.17);
        ASSERT_TRUE(DrawMappedQuad32(plotter, whole, src, nullptr, q));
        // Four tiles of 128 reach 512, past the 400-pixel image, so the last row and column of
        // clips must also be held to the image. Each clip ends where the next begins.
        for (int ty = 0; ty < 4; ++ty)
            for (int tx = 0; tx < 4; ++tx)
                ASSERT_TRUE(DrawMappedQuadClipped(
                    plotter, tiled, src, nullptr, q,
                    TMapClip{tx * 128, ty * 128, tx * 128 + 128, ty * 128 + 128}));
        // Neither image is cleared between qualities, so later passes blend onto equal earlier
        // results, and an early difference may carry on into them.
        EXPECT_EQ(CountDifferences(whole, tiled), 0) << "quality " << quality;
    }
}

// Draws with the fast rows and with the samplers and Plot alone; both must give the same
// pixels and tiles. The destination is partly painted, partly a uniform fill and partly empty.
template <class Tile>
void ExpectFastRowsMatchPlot(bool coverage) {
    // 260 is two tiles and 4 pixels, so the source ends in a narrow strip of tiles. Along with the
    // uniform tile and the unallocated one set below, the rows meet several kinds of tile storage.
    Tile src(260, 260);
    FillRandom(src, 9);
    std::mt19937 rng(1);
    const auto uniform = RandomPixel<Tile>(rng), fill = RandomPixel<Tile>(rng);
    src.FillRect(0, 0, 128, 128, uniform);  // a uniform tile
    src.SetTileValue(1, 1, fill);           // an unallocated tile with a fill
    // The mask has the destination's size, not the source's, because coverage is looked up by
    // destination pixel.
    CImageTile8 mask(300, 300);
    FillRandom(mask, 12);
    CImage8 texture(7, 5);
    for (int i = 0; i < 35; ++i) *texture.PixelPtr(i % 7, i / 7) = uint8_t(rng());
    for (int quality = 0; quality <= 2; ++quality) {
        for (int opacity : {255, 130}) {
            SCOPED_TRACE(testing::Message()
                         << Tile::kBitsPerPixel << "-bit, quality " << quality << ", opacity "
                         << opacity << ", coverage " << coverage);
            Tile fast(300, 300), slow(300, 300);
            // Both images are painted from a generator restarted at the same seed, so they are
            // equal before the draw and any difference afterwards comes from the drawing.
            for (Tile* d : {&fast, &slow}) {
                std::mt19937 paint(2);
                for (int y = 0; y < 300; ++y)
                    for (int x = 0; x < 128; ++x) d->SetPixel(x, y, RandomPixel<Tile>(paint));
                d->SetTileValue(2, 2, fill);
            }
            CQuadPlotter plotter;
            plotter.quality = quality;
            plotter.opacity = opacity;
            if (coverage) {
                plotter.texture = &texture;
                // The quality also serves as the texture mode, so the loop meets all three modes
                // without another level of nesting.
                plotter.textureMode = quality;
                plotter.textureStrength = 200;
            }
            const TQuadPoints q = Rotated(150.2, 149.6, 0.4, 260, 260, 0.93);
            const CImageTile8* m = coverage ? &mask : nullptr;
            SetQuadMapperFastPaths(true);
            // The result is kept in ok and asserted only after the switch is back on. An ASSERT
            // here would leave the function at once and could leave the fast rows off for the
            // tests that follow.
            bool ok = Draw(plotter, fast, src, m, q);
            SetQuadMapperFastPaths(false);
            // Draw stands before && so that the second draw runs even when the first one failed.
            ok = Draw(plotter, slow, src, m, q) && ok;
            SetQuadMapperFastPaths(true);
            ASSERT_TRUE(ok);
            EXPECT_EQ(CountDifferences(fast, slow), 0);
            // Equal pixels do not prove equal storage: an allocated tile can hold the same values
            // as an unallocated one. This catches fast rows that allocate tiles the plain route
            // leaves alone, or the reverse.
            EXPECT_EQ(fast.CountAllocatedTiles(), slow.CountAllocatedTiles());
        }
    }
}

// Coverage on and off are separate runs because a mask or texture changes how much of each source
// pixel is applied. The 1-bit depth is left out because it has no Draw overload that takes a mask.
TEST(QuadMapper, FastRowsMatchTheSamplersAndPlot) {
    for (bool coverage : {false, true}) {
        ExpectFastRowsMatchPlot<CImageTile8>(coverage);
        ExpectFastRowsMatchPlot<CImageTile16>(coverage);
        ExpectFastRowsMatchPlot<CImageTile32>(coverage);
        ExpectFastRowsMatchPlot<CImageTile64>(coverage);
    }
}

TEST(QuadMapper, SourcePositionsPastThe16BitRangeStepExactly) {
    // 16.16 positions in an int stop at 32767 pixels; the mapper steps in 64 bits.
    CImageTile8 src8(40000, 1);
    // Position 39000 in 16.16 is 2555904000, above the int maximum of 2147483647. Only these two
    // pixels are set, so a wrapped position would read an empty one.
    src8.SetPixel(39000, 0, 77);
    src8.SetPixel(39001, 0, 78);
    CImageTile8 dst8(2, 1);
    CQuadPlotter plotter;
    ASSERT_TRUE(
        DrawMappedQuad8(plotter, dst8, src8, nullptr, Rect(0, 0, 2, 1, 39000, 0, 39002, 1)));
    EXPECT_EQ(dst8.GetPixel(0, 0), 77);
    EXPECT_EQ(dst8.GetPixel(1, 0), 78);

    // The samplers' own int positions reach to 32767 pixels, and the mapper hands them on whole.
    CImageTile8 wide8(20000, 2);
    // The band runs from 18990 to 19009 on both rows, well beyond the two columns sampled, so a
    // filter that reads neighbours still sees only 91 and must return it exactly.
    wide8.FillRect(18990, 0, 20, 2, 91);
    for (int quality = 1; quality <= 2; ++quality) {
        plotter.quality = quality;
        CImageTile8 out(2, 1);
        ASSERT_TRUE(
            DrawMappedQuad8(plotter, out, wide8, nullptr, Rect(0, 0, 2, 1, 19000, 0, 19002, 1)));
        EXPECT_EQ(out.GetPixel(0, 0), 91) << quality;
        EXPECT_EQ(out.GetPixel(1, 0), 91) << quality;
    }
    plotter.quality = 0;

    CImageTile32 src32(40000, 2);
    // The same even band, now beyond the int range of 16.16 and at a filtered quality; an opaque
    // colour makes the expected pixel exact.
    src32.FillRect(38990, 0, 20, 2, 0xFF123456u);
    CImageTile32 dst32(2, 1);
    plotter.quality = 1;
    ASSERT_TRUE(
        DrawMappedQuad32(plotter, dst32, src32, nullptr, Rect(0, 0, 2, 1, 39000, 0, 39002, 1)));
    EXPECT_EQ(dst32.GetPixel(0, 0), 0xFF123456u);
    EXPECT_EQ(dst32.GetPixel(1, 0), 0xFF123456u);
}

// A 40000 x 2 source mapped one to one from columns past 32767 (across 32768, where 16.16 leaves
// the int range, and at 39000) gives its pixels back at every quality, through the fast rows and
// through the samplers alone.
template <class Tile>
void ExpectWideSourceMapsExactly() {
    Tile src(40000, 2);
    std::mt19937 rng(Tile::kBitsPerPixel);
    // Only two windows of 16 columns are painted. The first, 32760 to 32775, passes 32768 halfway
    // through a row, so a position that overflows while stepping is caught as well as one that
    // starts too large.
    for (int base : {32760, 39000})
        for (int y = 0; y < 2; ++y)
            for (int x = base; x < base + 16; ++x) src.SetPixel(x, y, RandomPixel<Tile>(rng));
    for (int quality = 0; quality <= 2; ++quality)
        for (bool fast : {true, false})
            for (int base : {32760, 39000}) {
                SCOPED_TRACE(testing::Message() << Tile::kBitsPerPixel << "-bit, quality "
                                                << quality << ", fast " << fast << ", " << base);
                CQuadPlotter plotter;
                plotter.quality = quality;
                Tile dst(16, 2);
                // Set before the draw and turned back on right after it, ahead of the ASSERT, so a
                // failure cannot leave the switch off.
                SetQuadMapperFastPaths(fast);
                // Column x lands on base + x + 0.5, the middle of a source pixel. The filtered
                // qualities must then return that pixel alone, even at the ends of the window,
                // where the next column is unpainted.
                const bool ok = Draw(plotter, dst, src, Rect(0, 0, 16, 2, base, 0, base + 16, 2));
                SetQuadMapperFastPaths(true);
                ASSERT_TRUE(ok);
                int wrong = 0;
                // Mismatches are counted so that a shifted row gives one failure for each case
                // instead of one per pixel.
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < 16; ++x)
                        wrong += dst.GetPixel(x, y) != src.GetPixel(base + x, y);
                EXPECT_EQ(wrong, 0);
            }
}

// All five depths can run here because the helper uses the Draw form without a mask, which the
// 1-bit images have too.
TEST(QuadMapper, SourcesWiderThan32767MapExactlyAtEveryQuality) {
    ExpectWideSourceMapsExactly<CImageTile1>();
    ExpectWideSourceMapsExactly<CImageTile8>();
    ExpectWideSourceMapsExactly<CImageTile16>();
    ExpectWideSourceMapsExactly<CImageTile32>();
    ExpectWideSourceMapsExactly<CImageTile64>();
}

// --- Bad input -----------------------------------------------------------------------------------

TEST(QuadMapper, BadQuadsAndEmptyImagesWriteNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CImageTile32 src(64, 64);
    src.FillRect(0, 0, 64, 64, 0xFFFFFFFFu);
    // NaN and infinities, values far beyond any int, and 2147483648, the first whole number above
    // the int range. Accepted values can still be large: a quad reaching to 1e9 is drawn further
    // down.
    const double bad[] = {nan, inf, -inf, 1e300, -1e300, 3e9, 2147483648.0};
    for (double b : bad) {
        for (int corner = 0; corner < 4; ++corner) {
            for (int field = 0; field < 4; ++field) {
                TQuadPoints q = Identity(64, 64);
                // Pointers to the four fields let the loop spoil one number at a time in an
                // otherwise good quad, so each field of each corner has to be checked on its own.
                double* f[4] = {&q.points[corner].x, &q.points[corner].y, &q.points[corner].u,
                                &q.points[corner].v};
                *f[field] = b;
                for (int quality = 0; quality <= 2; ++quality) {
                    CQuadPlotter plotter;
                    plotter.quality = quality;
                    CImageTile32 dst(64, 64);
                    EXPECT_FALSE(DrawMappedQuad32(plotter, dst, src, nullptr, q));
                    // No allocated tile means that refusal came before the first write; a check on
                    // pixel values could miss a tile that was allocated but left blank.
                    EXPECT_EQ(dst.CountAllocatedTiles(), 0);
                    // The clipped entry point is called with a clip of the whole image, so it must
                    // refuse the quad itself and not rely on the clip to leave nothing to draw.
                    EXPECT_FALSE(DrawMappedQuadClipped(plotter, dst, src, nullptr, q,
                                                       TMapClip{0, 0, 64, 64}));
                    EXPECT_EQ(dst.CountAllocatedTiles(), 0);
                }
            }
        }
    }
    CQuadPlotter plotter;
    CImageTile32 dst(64, 64);
    // Fewer than three corners.
    TQuadPoints two;
    two.AddPoint(0, 0, 0, 0);
    two.AddPoint(64, 64, 64, 64);
    EXPECT_FALSE(DrawMappedQuad32(plotter, dst, src, nullptr, two));
    TQuadPoints broken = Identity(64, 64);
    // The count is set by hand and claims corners that AddPoint did not store, so it must be
    // refused before the points are walked.
    broken.count = 9;
    EXPECT_FALSE(DrawMappedQuad32(plotter, dst, src, nullptr, broken));
    // An empty source or destination draws nothing and is no failure.
    CImageTile32 empty;
    for (int quality = 0; quality <= 2; ++quality) {
        plotter.quality = quality;
        // An empty source has no column to wrap to, so wrapping by its width would divide by zero;
        // each quality is tried with wrap on and off.
        for (bool wrap : {false, true}) {
            plotter.wrap = wrap;
            EXPECT_TRUE(DrawMappedQuad32(plotter, dst, empty, nullptr, Identity(64, 64)));
            EXPECT_TRUE(DrawMappedQuad32(plotter, empty, src, nullptr, Identity(64, 64)));
        }
    }
    // The same destination went through the two refused quads and the empty-source draws, so this
    // one check covers them all.
    EXPECT_EQ(dst.CountAllocatedTiles(), 0);
    // A huge but accepted quad with far source positions.
    plotter.wrap = false;
    plotter.quality = 1;
    // Both ranges match, so the step is still one source pixel per pixel although the corners lie
    // a billion pixels away. Only acceptance is checked here.
    EXPECT_TRUE(DrawMappedQuad32(plotter, dst, src, nullptr,
                                 Rect(-1e9, -1e9, 1e9, 1e9, -1e9, -1e9, 1e9, 1e9)));
    // A texture without pixels is no texture.
    CImage8 noTexture;
    noTexture.width = 0;
    noTexture.height = 0;
    plotter.texture = &noTexture;
    CImageTile32 textured(8, 8);
    EXPECT_TRUE(DrawMappedQuad32(plotter, textured, src, nullptr, Identity(8, 8)));
    // The full source colour shows that coverage stayed complete: the zero-sized texture neither
    // removed it nor was used as a divisor for wrapping.
    EXPECT_EQ(textured.GetPixel(3, 3), 0xFFFFFFFFu);
}

}  // namespace quad_mapper_test
}  // namespace neet
