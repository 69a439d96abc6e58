/*
 * Paints circular dabs into 1-, 8-, 16-, 32- and 64-bit tiled images and checks the pixels, the
 * allocated tiles and the returned success flag. TDepth gives the templated checks one way to make
 * a style and draw at each depth, and the Check functions take an image type and compare a render
 * with a disc area, a shifted copy, a serial render or a rule restated pixel by pixel. Tests that
 * change the thread settings run in the DabParallel fixture, which puts them back. Many expected
 * values rest on geometry truncated to 1/8 pixel for the corners of pixels and to 1/supersample
 * pixel for the samples in them.
 */
#include "image/raster/dab.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "base/system/parallel.h"
#include "image/raster/falloff.h"

namespace neet {
namespace dab_test {

constexpr double kPi = 3.14159265358979323846;

// --- Per-depth helpers
// ----------------------------------------------------------------------------

// Coverage of a pixel as a fraction of full: the value, or the alpha of colour images.
double Frac(const CImageTile1& img, int x, int y) {
    // A 1-bit pixel is already 0 or 1, so it needs no scaling to serve as a fraction.
    return img.GetPixel(x, y);
}
double Frac(const CImageTile8& img, int x, int y) {
    return img.GetPixel(x, y) / 255.0;
}
double Frac(const CImageTile16& img, int x, int y) {
    return img.GetPixel(x, y) / 65535.0;
}
double Frac(const CImageTile32& img, int x, int y) {
    // Alpha is the top byte of the 32-bit word; the colour channels below it play no part in
    // coverage.
    return (img.GetPixel(x, y) >> 24) / 255.0;
}
double Frac(const CImageTile64& img, int x, int y) {
    // Alpha is the top 16 bits of the 64-bit word, so full coverage is 65535.
    return (img.GetPixel(x, y) >> 48) / 65535.0;
}

// Maps an image type to its style type, a starting style and two ways to paint: Draw is the entry
// point that may split a large dab into bands, Serial the plain row renderer used as the
// reference. The primary template is left undefined, so a check instantiated for an image type
// without a specialisation does not compile.
template <class Img>
struct TDepth;
template <>
struct TDepth<CImageTile1> {
    using Style = TDabStyle8;
    // The 1-bit images share the 8-bit style, but only the lowest bit of the colour counts, so 1
    // paints and an even value would clear.
    static Style MakeStyle() {
        Style s;
        s.colour = 1;
        return s;
    }
    static bool Draw(const Style& s, CImageTile1& i, const TCircle& c, const TDabTarget& t) {
        return DrawDab1(s, i, c, t);
    }
    static bool Serial(const Style& s, CImageTile1& i, const TCircle& c, const TDabTarget& t) {
        return RenderDab1(s, i, c, t);
    }
};
template <>
struct TDepth<CImageTile8> {
    using Style = TDabStyle8;
    static Style MakeStyle() { return Style(); }
    static bool Draw(const Style& s, CImageTile8& i, const TCircle& c, const TDabTarget& t) {
        return DrawDab8(s, i, c, t);
    }
    static bool Serial(const Style& s, CImageTile8& i, const TCircle& c, const TDabTarget& t) {
        return RenderDab8(s, i, c, t);
    }
};
template <>
struct TDepth<CImageTile16> {
    using Style = TDabStyle16;
    static Style MakeStyle() { return Style(); }
    static bool Draw(const Style& s, CImageTile16& i, const TCircle& c, const TDabTarget& t) {
        return DrawDab16(s, i, c, t);
    }
    static bool Serial(const Style& s, CImageTile16& i, const TCircle& c, const TDabTarget& t) {
        return RenderDab16(s, i, c, t);
    }
};
template <>
struct TDepth<CImageTile32> {
    using Style = TDabStyle32;
    static Style MakeStyle() {
        Style s;
        s.colour = 0xFF3366CCu;
        return s;
    }
    // Colour images have no banded renderer, so Draw and Serial are the same call here and
    // comparing them would prove nothing; CheckParallelMatchesSerial is therefore run only for the
    // 1-, 8- and 16-bit images.
    static bool Draw(const Style& s, CImageTile32& i, const TCircle& c, const TDabTarget& t) {
        return RenderDab32(s, i, c, t);
    }
    static bool Serial(const Style& s, CImageTile32& i, const TCircle& c, const TDabTarget& t) {
        return RenderDab32(s, i, c, t);
    }
};
template <>
struct TDepth<CImageTile64> {
    using Style = TDabStyle64;
    static Style MakeStyle() {
        Style s;
        s.colour = 0xFFFF123456789ABCull;
        return s;
    }
    static bool Draw(const Style& s, CImageTile64& i, const TCircle& c, const TDabTarget& t) {
        return RenderDab64(s, i, c, t);
    }
    static bool Serial(const Style& s, CImageTile64& i, const TCircle& c, const TDabTarget& t) {
        return RenderDab64(s, i, c, t);
    }
};

template <class Img>
double SumCoverage(const Img& img, const TRect& r) {
    // Right() and Bottom() are exclusive, so a rectangle of the image's own size reads each pixel
    // once. The sum is in pixels of full coverage and can be compared directly with an area.
    double sum = 0;
    for (int y = r.y; y < r.Bottom(); ++y)
        for (int x = r.x; x < r.Right(); ++x) sum += Frac(img, x, y);
    return sum;
}

// Number of differing pixels of two images of one size; b is read at (x + dx, y + dy).
template <class Img>
int CountDiffs(const Img& a, const Img& b, int dx = 0, int dy = 0) {
    // The loops follow a's size. Passing a freshly made image as b counts the pixels of a that are
    // not zero, which the checks below use to prove that a dab painted something.
    int diffs = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x + dx, y + dy)) ++diffs;
    return diffs;
}

// --- Coverage ------------------------------------------------------------------------------------

template <class Img>
void CheckDiscArea(double tolerance, double minRadius = 0) {
    // The radii 255.5 and 256 lie on either side of the size at which the Draw functions of the
    // 1-, 8- and 16-bit images change from serial rows to bands, so both renderers are measured.
    const double radii[] = {4, 4.7, 7.3, 12.5, 31.1, 64.9, 100.2, 255.5, 256, 333.3, 500};
    const double offsets[][2] = {{0.3, 0.7}, {0.5, 0.5}, {0.123, 0.877}, {0.0, 0.25}};
    auto style = TDepth<Img>::MakeStyle();
    // A grid of 4 by 4 samples with strides of 1 gives each rim pixel one of 17 coverage levels.
    style.supersample = 4;
    style.stepX = style.stepY = 1;
    for (double r : radii) {
        if (r < minRadius) continue;
        for (const auto& o : offsets) {
            // The centre sits r + 4 plus an offset below 1 from the origin, so the dab ends before
            // 2r + 5 while the image is more than 2r + 7 wide. No part is cut off, which the
            // comparison with the full disc area depends on.
            const int size = static_cast<int>(2 * r) + 8;
            Img img(size, size);
            const TCircle c{r + 4 + o[0], r + 4 + o[1], r};
            ASSERT_TRUE(TDepth<Img>::Draw(style, img, c, TDabTarget()));
            const double area = kPi * r * r;
            const double sum = SumCoverage(img, TRect(0, 0, size, size));
            // The tolerance is relative to the area. At radius 4 the area is about 50.3 pixels, so
            // 0.02 allows an error of about one pixel, and the same 0.02 allows far more pixels on
            // a large dab.
            EXPECT_NEAR(sum / area, 1.0, tolerance) << "r " << r << " at " << c.x << ", " << c.y;
        }
    }
}

TEST(DabCoverage, SummedCoverageMatchesDiscArea8) {
    CheckDiscArea<CImageTile8>(0.02);
}
TEST(DabCoverage, SummedCoverageMatchesDiscArea16) {
    CheckDiscArea<CImageTile16>(0.02);
}
TEST(DabCoverage, SummedCoverageMatchesDiscArea32) {
    CheckDiscArea<CImageTile32>(0.02);
}
TEST(DabCoverage, SummedCoverageMatchesDiscArea64) {
    CheckDiscArea<CImageTile64>(0.02);
}
// Bits are all or nothing, so a small dab can be off by a few pixels of its rim.
TEST(DabCoverage, PaintedBitsMatchDiscArea1) {
    // The tight tolerance applies from radius 31.1 up, the loose one to the whole list. At radius
    // 4, 0.11 of the area is about 5.5 pixels of the rim.
    CheckDiscArea<CImageTile1>(0.02, 30);
    CheckDiscArea<CImageTile1>(0.11);
}

// --- No seams at tile corners
// ---------------------------------------------------------------------

// The dab across the corner of four tiles equals the same dab drawn inside one tile.
template <class Img>
void CheckTileCorner(typename TDepth<Img>::Style style) {
    // The fractions are multiples of 1/16 and so exact in binary: moving the centre by 64 pixels
    // changes nothing but the whole part. For 0.3125 the centres truncate to 1026 and 514 eighths,
    // exactly 64 * 8 apart. A fraction that rounds differently at 64 and at 128 could give
    // different rims without any seam.
    const double fractions[][2] = {{0.3125, 0.6875}, {0.5, 0.0}, {0.875, 0.125}};
    // Radius 60 is near the largest that fits: around 64.875 it ends at 124.875, still inside the
    // first tile, while around 128 even radius 2.5 reaches into four tiles.
    const double radii[] = {2.5, 37.3, 60};
    for (double r : radii) {
        for (const auto& f : fractions) {
            Img across(256, 256), inside(256, 256);
            ASSERT_TRUE(TDepth<Img>::Draw(style, across, {128 + f[0], 128 + f[1], r}, {}));
            ASSERT_TRUE(TDepth<Img>::Draw(style, inside, {64 + f[0], 64 + f[1], r}, {}));
            EXPECT_EQ(across.CountAllocatedTiles(), 4);
            EXPECT_EQ(inside.CountAllocatedTiles(), 1);
            int diffs = 0;
            // 192 is the most that can be compared, since the shifted read then ends at pixel 255,
            // the last of the 256. It also covers the whole dab in both images.
            for (int y = 0; y < 192; ++y)
                for (int x = 0; x < 192; ++x)
                    if (inside.GetPixel(x, y) != across.GetPixel(x + 64, y + 64)) ++diffs;
            EXPECT_EQ(diffs, 0) << "r " << r << " fraction " << f[0] << ", " << f[1];
            // Two blank images would also match, so the dab must have left a mark.
            EXPECT_GT(CountDiffs(across, Img(256, 256)), 0);
        }
    }
}

TEST(DabTiles, NoSeamAtTileCornerEveryDepth) {
    CheckTileCorner<CImageTile1>(TDepth<CImageTile1>::MakeStyle());
    CheckTileCorner<CImageTile8>(TDepth<CImageTile8>::MakeStyle());
    CheckTileCorner<CImageTile16>(TDepth<CImageTile16>::MakeStyle());
    CheckTileCorner<CImageTile32>(TDepth<CImageTile32>::MakeStyle());
    CheckTileCorner<CImageTile64>(TDepth<CImageTile64>::MakeStyle());
}

TEST(DabTiles, NoSeamWithFalloffAndOpacity) {
    auto s8 = TDepth<CImageTile8>::MakeStyle();
    s8.falloff = true;
    s8.opacity = 200;
    CheckTileCorner<CImageTile8>(s8);
    auto s16 = TDepth<CImageTile16>::MakeStyle();
    s16.falloff = true;
    s16.falloffKind = 1;
    s16.opacity = 40000;
    s16.unionBlend = true;
    CheckTileCorner<CImageTile16>(s16);
    auto s64 = TDepth<CImageTile64>::MakeStyle();
    // Without compositing, a clear pixel keeps its alpha of 0, as ColourImagesCompositeOrKeepAlpha
    // shows for 32 bits. The comparison still sees the dab because it looks at whole pixel words
    // and not at alpha alone.
    s64.opacity = 30000;
    s64.composite = false;
    CheckTileCorner<CImageTile64>(s64);
}

// --- Parallel bands
// -------------------------------------------------------------------------------

class DabParallel : public ::testing::Test {
protected:
    // The thread settings outlive a test, so they are read before the test body changes them and
    // written back in TearDown. A new test that calls SetMultiThreaded or SetThreadCount belongs
    // in this fixture, or later tests would run with its settings.
    void SetUp() override {
        wasMulti_ = IsMultiThreaded();
        threads_ = GetConfiguredThreadCount();
    }
    void TearDown() override {
        SetMultiThreaded(wasMulti_);
        SetThreadCount(threads_);
    }
    bool wasMulti_ = true;
    int threads_ = 0;
};

template <class Img>
void CheckParallelMatchesSerial(typename TDepth<Img>::Style style, const TDabTarget& target) {
    // Each radius is at least 256, so Draw takes the banded path. The first circle runs over the
    // top edge, the second lies wholly inside the 620-pixel image, and the third is cut at the
    // left and the bottom, so bands are tried with clipped and unclipped rows.
    const TCircle dabs[] = {{300.3, 290.6, 300}, {256.5, 256.25, 256}, {20.5, 400.7, 333.3}};
    for (const TCircle& c : dabs) {
        Img serial(620, 620), on(620, 620), off(620, 620), one(620, 620);
        ASSERT_TRUE(TDepth<Img>::Serial(style, serial, c, target));
        SetMultiThreaded(true);
        SetThreadCount(0);
        ASSERT_TRUE(TDepth<Img>::Draw(style, on, c, target));
        // With threading switched off, Draw must still accept the large dab and give the same
        // pixels.
        SetMultiThreaded(false);
        ASSERT_TRUE(TDepth<Img>::Draw(style, off, c, target));
        SetMultiThreaded(true);
        SetThreadCount(1);  // one band covers every row
        ASSERT_TRUE(TDepth<Img>::Draw(style, one, c, target));
        SetThreadCount(0);
        // Guards against a mask, dither or opacity that leaves next to nothing painted, in which
        // case the exact comparisons below would pass on blank images.
        EXPECT_GT(CountDiffs(serial, Img(620, 620)), 1000);
        EXPECT_EQ(CountDiffs(serial, on), 0) << "r " << c.r;
        EXPECT_EQ(CountDiffs(serial, off), 0) << "r " << c.r;
        EXPECT_EQ(CountDiffs(serial, one), 0) << "r " << c.r;
    }
}

TEST_F(DabParallel, BandsMatchTheSerialRenderer) {
    CheckParallelMatchesSerial<CImageTile8>(TDepth<CImageTile8>::MakeStyle(), {});
    CheckParallelMatchesSerial<CImageTile16>(TDepth<CImageTile16>::MakeStyle(), {});
    CheckParallelMatchesSerial<CImageTile1>(TDepth<CImageTile1>::MakeStyle(), {});
}

TEST_F(DabParallel, BandsMatchWithFalloffDitherAndMask) {
    CImageTile8 mask(700, 700);
    // The sparse steps of 3 and 5 leave most mask pixels at 0, and the cast wraps the values
    // modulo 256, so neighbouring pixels get quite different strengths.
    for (int y = 0; y < 700; y += 3)
        for (int x = (y * 7) % 11; x < 700; x += 5) mask.SetPixel(x, y, uint8_t(x * 3 + y));
    // Set after the loop so that it overwrites the sparse pixels: mask tile (2, 2) becomes
    // uniformly full, unlike its neighbours. With the offsets below, image pixels 226 to 353
    // across and 239 to 366 down read it.
    mask.SetTileValue(2, 2, 255);
    TDabTarget target;
    target.mask = &mask;
    // The offsets are not multiples of the tile size, so mask tile edges fall inside image tiles.
    // The last image pixel, 619, reads mask column 649 and row 636, still inside the 700-pixel
    // mask.
    target.maskDx = 30;
    target.maskDy = 17;
    auto s8 = TDepth<CImageTile8>::MakeStyle();
    s8.falloff = true;
    s8.opacity = 180;
    CheckParallelMatchesSerial<CImageTile8>(s8, target);
    auto s16 = TDepth<CImageTile16>::MakeStyle();
    // Nothing reseeds the noise between the four renders of a circle, so dithered images can be
    // compared for exact equality.
    s16.dither = true;
    s16.opacity = 30000;
    CheckParallelMatchesSerial<CImageTile16>(s16, target);
    auto s1 = TDepth<CImageTile1>::MakeStyle();
    s1.falloff = true;
    CheckParallelMatchesSerial<CImageTile1>(s1, target);
}

TEST_F(DabParallel, RadiusTwoFiftySixTakesTheBandedPath) {
    // Serial rows fetch their tiles row by row, each band once per tile row: tile (4, 2) lies
    // wholly inside the dab, so 128 serial rows count 1 + 2 * 127 and the few bands far less.
    // Neither allocates tile row 5 (from y = 640), which the dab does not reach: the bands once
    // rounded 513 rows up to 520 and allocated it.
    SetMultiThreaded(true);
    // More than one thread is needed to have several bands; their number shows in the tile counter
    // checked below.
    SetThreadCount(8);
    auto tileRow5 = [](const auto& img) {
        int n = 0;
        for (int col = 0; col < img.columns; ++col) n += img.IsTileAllocated(col, 5) ? 1 : 0;
        return n;
    };
    // The dab ends at y = 383.5 + 256 = 639.5, so its last pixel row is 639, the last of tile row
    // 4. A renderer that goes even one row too far touches tile row 5.
    CImageTile16 banded(1024, 1024), serial(1024, 1024);
    ASSERT_TRUE(DrawDab16(TDabStyle16(), banded, {512.5, 383.5, 256}));
    // Just below the limit of 256, so the same entry point takes the serial path, and the dab is
    // close enough in size to need the same tiles.
    ASSERT_TRUE(DrawDab16(TDabStyle16(), serial, {512.5, 383.5, 255.99}));
    EXPECT_LT(banded.GetCounter(4, 2), 20u);
    EXPECT_EQ(serial.GetCounter(4, 2), 1u + 2u * 127);
    EXPECT_EQ(tileRow5(banded), 0);
    EXPECT_EQ(tileRow5(serial), 0);
    EXPECT_EQ(banded.CountAllocatedTiles(), serial.CountAllocatedTiles());
    // Colour images have no banded renderer.
    CImageTile32 colour(1024, 1024);
    ASSERT_TRUE(RenderDab32(TDabStyle32(), colour, {512.5, 383.5, 256}));
    EXPECT_EQ(colour.GetCounter(4, 2), 1u + 2u * 127);
    EXPECT_EQ(tileRow5(colour), 0);
}

// --- Tiles a dab allocates
// ---------------------------------------------------------------------------

// Tiles holding a pixel the dab writes, by the rule: without falloff a dab above radius 3
// writes every pixel with a corner strictly inside its circle, the centre truncated to 1/8 pixel
// (rim pixels whose samples all miss are written at coverage 0).
std::vector<bool> PaintedTileSet(const TCircle& c, int width, int height) {
    // Rounded up, so a partly filled last tile counts: a width of 2200 gives 18 columns. Tiles are
    // indexed by column + row * columns, the order AllocatedTileSet and ChangedTileSet use too,
    // which lets the vectors be compared directly.
    const int columns = (width + 127) / 128, rows = (height + 127) / 128;
    std::vector<bool> set(size_t(columns) * rows, false);
    const int64_t cx8 = int64_t(c.x * 8), cy8 = int64_t(c.y * 8);
    const int64_t outer2 = int64_t((c.r * 8) * (c.r * 8));
    for (int y = 0; y < height; ++y) {
        // The four edges of the pixel relative to the centre, in units of 1/8 pixel, so that a
        // pixel is 8 wide. A corner exactly on the circle does not count, because the comparison
        // is strict.
        const int64_t t = 8 * int64_t(y) - cy8, b = t + 8;
        for (int x = 0; x < width; ++x) {
            const int64_t l = 8 * int64_t(x) - cx8, r = l + 8;
            if (l * l + t * t < outer2 || r * r + t * t < outer2 || l * l + b * b < outer2 ||
                r * r + b * b < outer2)
                set[size_t(x / 128 + (y / 128) * columns)] = true;
        }
    }
    return set;
}

template <class Img>
std::vector<bool> AllocatedTileSet(const Img& img) {
    // Sized from the image's own tile grid. If that grid ever differed from the one PaintedTileSet
    // works out from the width and height, the vectors would differ in length and compare unequal.
    std::vector<bool> set(size_t(img.columns) * img.rows, false);
    for (int row = 0; row < img.rows; ++row)
        for (int col = 0; col < img.columns; ++col)
            set[size_t(col + row * img.columns)] = img.IsTileAllocated(col, row);
    return set;
}

int CountSet(const std::vector<bool>& set) {
    int n = 0;
    for (bool b : set) n += b;
    return n;
}

// Tiles in which the dab changed a pixel, against an image of zeros.
template <class Img>
std::vector<bool> ChangedTileSet(const Img& img) {
    // Finds a subset of the written tiles only: a pixel written at coverage 0 can stay zero and is
    // not seen here.
    std::vector<bool> set(size_t(img.columns) * img.rows, false);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.GetPixel(x, y) != 0) set[size_t(x / 128 + (y / 128) * img.columns)] = true;
    return set;
}

// A circle and the image to paint it in. The grazing cases depend on single eighths: the centre at
// 511.4 truncates to 4091 eighths and the radius 127.5 is 1020, so the dab starts at 3071, one
// eighth left of the tile edge at pixel 384. That is enough to need the tile on the left, and
// changing these numbers slightly would lose the case.
struct TTileCase {
    TCircle dab;
    int width, height;
};

// Large and fractional dabs; the last ones graze a tile by a column of pixels whose right edges
// alone lie inside, and by the corner of a tile row.
const TTileCase kTileCases[] = {
    {{1000.5, 1000.5, 1000}, 2200, 2100},      {{1127.3, 990.6, 1000}, 2300, 2000},
    {{256.25, 128.75, 127.5}, 384, 256},       {{200.5, 190.5, 127.5}, 500, 400},
    {{383.9 + 127.5, 300.5, 127.5}, 700, 600}, {{300.3, 290.6, 300}, 620, 620},
    {{256.5, 256.25, 256}, 620, 620},          {{640.0, 639.875, 256.0}, 1000, 1000},
};

// The renderer is a parameter, not taken from TDepth, so serial and banded functions can each be
// held to the same rule at any radius; what names the one under test in failure messages.
template <class Img, class Render>
void CheckTileRule(const typename TDepth<Img>::Style& style, Render render, const char* what) {
    for (const TTileCase& tc : kTileCases) {
        const std::vector<bool> expected = PaintedTileSet(tc.dab, tc.width, tc.height);
        Img img(tc.width, tc.height);
        // The image starts with no tiles allocated, so the tiles found afterwards are those this
        // dab asked for.
        ASSERT_TRUE(render(style, img, tc.dab, TDabTarget())) << what;
        EXPECT_EQ(AllocatedTileSet(img), expected)
            << what << " r " << tc.dab.r << " at " << tc.dab.x << ", " << tc.dab.y << ": "
            << CountSet(AllocatedTileSet(img)) << " tiles allocated, " << CountSet(expected)
            << " painted";
        // Whatever changed lies in an allocated tile.
        const std::vector<bool> changed = ChangedTileSet(img);
        // Checked in one direction only: a painted tile may show no change when its rim pixels got
        // coverage 0.
        for (size_t i = 0; i < changed.size(); ++i)
            EXPECT_TRUE(!changed[i] || expected[i]) << what << " tile " << i;
    }
}

// Runs in the fixture because it changes the thread settings. The order matters too: the
// eight-thread cases come first, then one band, then threading off.
TEST_F(DabParallel, DabsAllocateExactlyThePaintedTiles) {
    SetMultiThreaded(true);
    SetThreadCount(8);
    CheckTileRule<CImageTile1>(TDepth<CImageTile1>::MakeStyle(), RenderDab1, "serial 1");
    CheckTileRule<CImageTile1>(TDepth<CImageTile1>::MakeStyle(), RenderDabParallel1, "banded 1");
    CheckTileRule<CImageTile8>(TDepth<CImageTile8>::MakeStyle(), RenderDab8, "serial 8");
    CheckTileRule<CImageTile8>(TDepth<CImageTile8>::MakeStyle(), RenderDabParallel8, "banded 8");
    CheckTileRule<CImageTile16>(TDepth<CImageTile16>::MakeStyle(), RenderDab16, "serial 16");
    CheckTileRule<CImageTile16>(TDepth<CImageTile16>::MakeStyle(), RenderDabParallel16,
                                "banded 16");
    CheckTileRule<CImageTile32>(TDepth<CImageTile32>::MakeStyle(), RenderDab32, "serial 32");
    CheckTileRule<CImageTile64>(TDepth<CImageTile64>::MakeStyle(), RenderDab64, "serial 64");
    // A single band, and the switch that turns the thread pool off.
    SetThreadCount(1);
    CheckTileRule<CImageTile8>(TDepth<CImageTile8>::MakeStyle(), RenderDabParallel8, "one band");
    SetMultiThreaded(false);
    CheckTileRule<CImageTile16>(TDepth<CImageTile16>::MakeStyle(), DrawDab16, "single thread");
}

TEST(DabTiles, DeepColourWritesEveryTileOfTheRule) {
    // A composite onto a clear 64-bit pixel takes the colour's channels even at coverage 0, so
    // here the tiles the dab changes are exactly the tiles of the rule, rim column included.
    TDabStyle64 s = TDepth<CImageTile64>::MakeStyle();
    for (const TTileCase& tc : kTileCases) {
        CImageTile64 img(tc.width, tc.height);
        // Allocating everything beforehand takes allocation out of the question, so the result
        // depends on the pixels written and not on which tiles the renderer asked for.
        img.AllocateAllTiles();
        ASSERT_TRUE(RenderDab64(s, img, tc.dab));
        EXPECT_EQ(ChangedTileSet(img), PaintedTileSet(tc.dab, tc.width, tc.height))
            << "r " << tc.dab.r << " at " << tc.dab.x << ", " << tc.dab.y;
    }
}

TEST(DabTiles, CornerTilesOfTheBoundsStayUnallocated) {
    // Radius 1000: 256 tiles meet the bounds, 36 of them in the corners hold no pixel of it.
    CImageTile8 big(2200, 2100);
    // The bounds run over pixels 0 to 2000 each way, which is 16 by 16 tiles; leaving out the 36
    // empty corner tiles gives the 220 below.
    ASSERT_TRUE(RenderDab8(TDabStyle8(), big, {1000.5, 1000.5, 1000}));
    EXPECT_EQ(big.CountAllocatedTiles(), 220);
    // Radius 127.5 near the corner of tile (1, 1): 3 x 3 tiles meet the bounds, and the circle
    // misses tile (0, 0), whose nearest corner lies 173 pixels off; serial or banded.
    CImageTile8 serial(384, 384), banded(384, 384);
    ASSERT_TRUE(RenderDab8(TDabStyle8(), serial, {250.5, 250.5, 127.5}));
    ASSERT_TRUE(RenderDabParallel8(TDabStyle8(), banded, {250.5, 250.5, 127.5}));
    for (const CImageTile8* img : {&serial, &banded}) {
        EXPECT_EQ(img->CountAllocatedTiles(), 8);
        EXPECT_FALSE(img->IsTileAllocated(0, 0));
        // The nearest corner of tile (2, 0) is (256, 128), 5.5 and 122.5 pixels from the centre.
        // That is a distance of about 122.6, inside the radius of 127.5, so this tile is needed
        // although (0, 0) is not. Tile (0, 2) follows by symmetry.
        EXPECT_TRUE(img->IsTileAllocated(2, 0));
        EXPECT_TRUE(img->IsTileAllocated(0, 2));
    }
}

// A dab whose tiles cannot all be had paints those it has and reports the rest as a failure;
// with allocation working again the same dab succeeds.
template <class Img, class Render>
void CheckMissingTilesAreReported(Render render, const char* what) {
    const auto style = TDepth<Img>::MakeStyle();
    const TCircle dab{128.5, 128.5, 60};  // meets tiles (0, 0) to (1, 1)
    // The first image receives the complete dab and supplies the expected pixels for the second,
    // which will get only one of the four tiles.
    Img want(300, 300), img(300, 300);
    ASSERT_TRUE(render(style, want, dab, TDabTarget())) << what;
    // Fetching the tile allocates it, and this has to happen before allocation is made to fail: it
    // is the one tile the dab can still paint.
    ASSERT_NE(img.GetTile(0, 0), nullptr);
    img.SimulateAllocationFailure(true);
    // A false result does not mean an untouched image here: tile (0, 0) has been painted, as the
    // loop below confirms. This differs from refused dabs, which write nothing.
    EXPECT_FALSE(render(style, img, dab, TDabTarget())) << what;
    EXPECT_EQ(img.CountAllocatedTiles(), 1) << what;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_EQ(img.GetPixel(x, y), want.GetPixel(x, y)) << what << " at " << x << ", " << y;
    img.SimulateAllocationFailure(false);
    // The dab now goes over tile (0, 0) a second time, so only success is checked and not the
    // pixels.
    EXPECT_TRUE(render(style, img, dab, TDabTarget())) << what;
}

TEST(DabTiles, TilesThatCannotBeHadAreReported) {
    CheckMissingTilesAreReported<CImageTile1>(RenderDab1, "serial 1");
    CheckMissingTilesAreReported<CImageTile8>(RenderDab8, "serial 8");
    CheckMissingTilesAreReported<CImageTile16>(RenderDab16, "serial 16");
    CheckMissingTilesAreReported<CImageTile32>(RenderDab32, "serial 32");
    CheckMissingTilesAreReported<CImageTile64>(RenderDab64, "serial 64");
    CheckMissingTilesAreReported<CImageTile1>(RenderDabParallel1, "banded 1");
    CheckMissingTilesAreReported<CImageTile8>(RenderDabParallel8, "banded 8");
    CheckMissingTilesAreReported<CImageTile16>(RenderDabParallel16, "banded 16");
}

// --- Degenerate dabs
// ------------------------------------------------------------------------------

TEST(DabDegenerate, WriteNothingAndFail) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Covers radii that are zero, negative, not a number, infinite or too large, centres that are
    // not finite or lie far away, and circles that miss the image. The last one ends at x = -0.5,
    // so its bounds come within a pixel of the image without entering it.
    const TCircle bad[] = {{50, 50, 0},    {50, 50, -3},   {50, 50, nan},   {nan, 50, 10},
                           {50, inf, 10},  {50, 50, inf},  {50, 50, 1e12},  {-500, 50, 10},
                           {50, 1000, 10}, {1e300, 50, 5}, {-20.5, -20, 20}};
    for (const TCircle& c : bad) {
        CImageTile8 i8(200, 200);
        CImageTile1 i1(200, 200);
        CImageTile16 i16(200, 200);
        CImageTile32 i32(200, 200);
        CImageTile64 i64(200, 200);
        EXPECT_FALSE(DrawDab8(TDabStyle8(), i8, c));
        EXPECT_FALSE(RenderDabParallel8(TDabStyle8(), i8, c));
        EXPECT_FALSE(DrawDab1(TDabStyle8(), i1, c));
        EXPECT_FALSE(RenderDabParallel16(TDabStyle16(), i16, c));
        EXPECT_FALSE(RenderDab32(TDabStyle32(), i32, c));
        EXPECT_FALSE(RenderDab64(TDabStyle64(), i64, c));
        // The counts cannot be negative, so a sum of 0 shows that each image stayed empty.
        EXPECT_EQ(i8.CountAllocatedTiles() + i1.CountAllocatedTiles() + i16.CountAllocatedTiles() +
                      i32.CountAllocatedTiles() + i64.CountAllocatedTiles(),
                  0)
            << c.x << ", " << c.y << ", " << c.r;
    }
}

TEST(DabDegenerate, ImagesWithoutPixelsReportNothingPainted) {
    // The circle crosses y = 0, so on the 300 by 0 image the refusal has to come from the missing
    // rows and not from a dab that lies elsewhere.
    const TCircle c{150.5, 0.5, 40};
    const int sizes[][2] = {{300, 0}, {0, 300}};
    for (const auto& wh : sizes) {
        CImageTile1 i1(wh[0], wh[1]);
        CImageTile8 i8(wh[0], wh[1]);
        CImageTile16 i16(wh[0], wh[1]);
        CImageTile32 i32(wh[0], wh[1]);
        CImageTile64 i64(wh[0], wh[1]);
        EXPECT_FALSE(RenderDab1(TDabStyle8(), i1, c));
        EXPECT_FALSE(RenderDabParallel1(TDabStyle8(), i1, c));
        EXPECT_FALSE(RenderDab8(TDabStyle8(), i8, c));
        EXPECT_FALSE(RenderDabParallel8(TDabStyle8(), i8, c));
        // Radius 400 reaches across the origin on both axes and is above the banding limit, so
        // DrawDab8 meets an empty image on its banded path.
        EXPECT_FALSE(DrawDab8(TDabStyle8(), i8, {150.5, 0.5, 400}));
        EXPECT_FALSE(RenderDab16(TDabStyle16(), i16, c));
        EXPECT_FALSE(RenderDabParallel16(TDabStyle16(), i16, c));
        EXPECT_FALSE(RenderDab32(TDabStyle32(), i32, c));
        EXPECT_FALSE(RenderDab64(TDabStyle64(), i64, c));
        EXPECT_EQ(i1.CountAllocatedTiles() + i8.CountAllocatedTiles() + i16.CountAllocatedTiles() +
                      i32.CountAllocatedTiles() + i64.CountAllocatedTiles(),
                  0);
    }
}

TEST(DabDegenerate, MaskOffsetsNearTheIntLimitsReadOutsideTheMask) {
    CImageTile8 mask(64, 64);
    mask.FillRect(0, 0, 64, 64, 255);
    // The dab starts at column and row 12, so adding the largest int, or that less 3, to a pixel
    // position would overflow. The offsets near the minimum do not overflow but land far to the
    // negative side.
    const int far[] = {std::numeric_limits<int>::max(), std::numeric_limits<int>::max() - 3,
                       std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 9};
    for (int offset : far) {
        for (bool vertical : {false, true}) {
            TDabTarget t;
            t.mask = &mask;
            (vertical ? t.maskDy : t.maskDx) = offset;
            CImageTile8 img(64, 64);
            // A dab hidden completely by its mask still counts as painted: the call returns true
            // and the pixels stay 0.
            ASSERT_TRUE(RenderDab8(TDabStyle8(), img, {32, 32, 20}, t));
            EXPECT_EQ(CountDiffs(img, CImageTile8(64, 64)), 0) << offset;
            CImageTile16 deep(64, 64);
            ASSERT_TRUE(RenderDab16(TDabStyle16(), deep, {32, 32, 20}, t));
            EXPECT_EQ(CountDiffs(deep, CImageTile16(64, 64)), 0) << offset;
        }
    }
    // The mask's last column, exactly: pixel 58 reads mask pixel 63, pixel 59 lies beyond.
    TDabTarget t;
    t.mask = &mask;
    // The circle spans columns 10 to 70, so columns 58 and 59 are both well inside it and only the
    // end of the mask can separate them.
    t.maskDx = 5;
    CImageTile8 img(64, 64);
    ASSERT_TRUE(RenderDab8(TDabStyle8(), img, {40, 32, 30}, t));
    EXPECT_EQ(img.GetPixel(58, 32), 255);
    EXPECT_EQ(img.GetPixel(59, 32), 0);
}

TEST(DabSetup, DabsThatDoNotFitAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TRect rect(0, 0, 64, 64);
    const double bad[][3] = {{1e10, 5, 5}, {5, -1e10, 5}, {nan, 5, 5}, {5, 5, nan},
                             {5, 5, -1},   {5, 5, 0},     {5, 5, 1e9}};
    for (const auto& d : bad) {
        TDabParam8 p;
        EXPECT_FALSE(SetupDab8(p, TDabStyle8(), &rect, d[0], d[1], d[2])) << d[0];
        // The record paints nothing.
        CImageTile8 img(64, 64);
        // Stands for a caller that ignores the false result and walks the rows anyway: the image
        // must not even gain a tile.
        for (int y = 0; y < 64; ++y) DabSpan8(img, nullptr, nullptr, p, y);
        EXPECT_EQ(img.CountAllocatedTiles(), 0);
        TDabParam64 p64;
        EXPECT_FALSE(SetupDab64(p64, TDabStyle64(), &rect, d[0], d[1], d[2]));
    }
    TDabParam16 p;
    EXPECT_TRUE(SetupDab16(p, TDabStyle16(), &rect, 10, 10, 5));
    // At the coordinate limit, and just beyond.
    EXPECT_TRUE(SetupDab16(p, TDabStyle16(), &rect, -kMaxDabCoordinate, 0, 5));
    // The limit itself is still accepted, as the line above shows; one pixel further is refused
    // even though the radius is fine.
    EXPECT_FALSE(SetupDab16(p, TDabStyle16(), &rect, -kMaxDabCoordinate - 1, 0, 5));
}

TEST(DabSetup, RowsOfACallersRectangleStayInsideTheImage) {
    // Row by row over a rectangle reaching past every edge paints what the renderer paints.
    const TCircle c{10.5, 12.25, 40};
    // The bounds start at x = -30 and y = -28, since -29.5 and -27.75 are rounded down. DabSpan8
    // therefore receives rows above the image and row starts left of it, and has to clip both.
    const TRect rect = CircleBounds(c);
    CImageTile8 rows(100, 100), whole(100, 100);
    TDabParam8 p;
    TDabStyle8 s;
    ASSERT_TRUE(SetupDab8(p, s, &rect, c.x, c.y, c.r));
    for (int y = rect.y; y < rect.Bottom(); ++y) {
        // Both fields are distances from the dab's centre in 1/8 pixel and must be set before each
        // span. For the first row they are -30 * 8 - 84 = -324 and -28 * 8 - 98 = -322; rowTop
        // then grows by 8 with each row.
        p.rowLeft = rect.x * 8 - p.centreX8;
        p.rowTop = y * 8 - p.centreY8;
        DabSpan8(rows, nullptr, nullptr, p, y);
    }
    ASSERT_TRUE(RenderDab8(s, whole, c));
    EXPECT_EQ(CountDiffs(rows, whole), 0);
    EXPECT_GT(CountDiffs(rows, CImageTile8(100, 100)), 1000);
}

TEST(DabDegenerate, BadSampleGridsAreRefused) {
    CImageTile8 img(64, 64);
    TDabStyle8 s;
    s.supersample = 0;
    EXPECT_FALSE(RenderDab8(s, img, {32, 32, 10}));
    // Restored to a usable value so that the second refusal can only come from the zero stride.
    s.supersample = 4;
    s.stepY = 0;
    EXPECT_FALSE(RenderDab8(s, img, {32, 32, 10}));
    EXPECT_EQ(img.CountAllocatedTiles(), 0);
}

TEST(DabDegenerate, RadiusFarBeyondTheImageFillsItWithoutOverflow) {
    CImageTile8 img(300, 300);
    // In 1/8 pixel the radius is 800000 and its square 6.4e11, far past 32 bits. The image lies
    // entirely inside the circle, so each sampled pixel must be full.
    ASSERT_TRUE(DrawDab8(TDabStyle8(), img, {150.5, 150.5, 100000}));
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 300; x += 7) ASSERT_EQ(img.GetPixel(x, y), 255) << x << ", " << y;
    CImageTile16 img16(300, 300);
    TDabStyle16 s16;
    s16.falloff = true;  // table of (r + 5) * 4 entries: a large but bounded one
    ASSERT_TRUE(DrawDab16(s16, img16, {150.5, 150.5, 20000}));
    // The centre 150.5 is the middle of pixel 150, where the falloff weight is at its full value.
    EXPECT_EQ(img16.GetPixel(150, 150), 65535);
}

TEST(DabDegenerate, BoundsOfBadCircles) {
    // The circle spans 10.1 to 10.9 and so touches one pixel. The next case spans -3.5 to -1.5,
    // which rounds outwards to -4 and -1 and gives a width of 3; plain truncation would start at
    // -3 and lose a column.
    const TRect r = CircleBounds({10.5, 10.5, 0.4});
    EXPECT_EQ(r, TRect(10, 10, 1, 1));
    EXPECT_EQ(CircleBounds({-2.5, 3, 1}), TRect(-4, 2, 3, 2));
    const TRect n = CircleBounds({std::numeric_limits<double>::quiet_NaN(), 0, 1});
    EXPECT_EQ(n.x, 0);
    const TRect h = CircleBounds({0, 0, 1e300});
    // A huge radius must not wrap round to a negative width; what the width is does not matter
    // here.
    EXPECT_GE(h.w, 0);
}

// --- Rasterisation rules
// --------------------------------------------------------------------------

// Pixel-by-pixel statement of the rim rule: count the corners inside the circle (all four:
// full value), supersample pixels with one to three, leave pixels with none.
int CornerRulePixel(const TCircle& c, int e, int px, int py) {
    // The corner test works in 1/8 pixel, the sample count further down in 1/e pixel. Each grid
    // truncates the centre and the squared radius on its own, so a pixel can pass one test and
    // fail the other; the corner test decides first.
    const int64_t cx8 = int64_t(c.x * 8), cy8 = int64_t(c.y * 8);
    const int64_t outer2 = int64_t((c.r * 8) * (c.r * 8));
    const int64_t l = px * 8 - cx8, t = py * 8 - cy8, r = l + 8, b = t + 8;
    int count = (l * l + t * t < outer2) + (r * r + t * t < outer2) + (l * l + b * b < outer2) +
                (r * r + b * b < outer2);
    // At radius 3 or less the corner count is replaced by 1, so neither shortcut below applies and
    // each pixel is sampled. A circle smaller than a pixel can lie between the corners and would
    // otherwise vanish.
    if (c.r <= 3) count = 1;
    if (count == 0) return 0;
    if (count == 4) return 255;
    const int64_t re2 = int64_t((e * c.r) * (e * c.r));
    const int64_t sx0 = int64_t(e) * px - int64_t(e * c.x),
                  sy0 = int64_t(e) * py - int64_t(e * c.y);
    int hits = 0;
    for (int j = 0; j < e; ++j)
        for (int i = 0; i < e; ++i) hits += (sx0 + i) * (sx0 + i) + (sy0 + j) * (sy0 + j) < re2;
    // Integer division rounds down: 5 hits of 16 give 1275 / 16 = 79. Full coverage gives exactly
    // 255.
    return hits * 255 / (e * e);
}

TEST(DabRaster, RowSplitAgreesWithCornerCounting) {
    std::srand(99);
    for (int k = 0; k < 60; ++k) {
        // Radii run from 0.3 to 40.29 and centres from 50 to about 51, so each dab stays inside
        // the 100-pixel image and both small and large dabs occur.
        const double r = 0.3 + (std::rand() % 4000) / 100.0;
        const TCircle c{50 + (std::rand() % 1000) / 997.0, 50 + (std::rand() % 1000) / 991.0, r};
        // Steps through the grids of 1 to 6 samples a side, ten dabs each.
        const int e = 1 + k % 6;
        TDabStyle8 s;
        s.supersample = e;
        CImageTile8 img(100, 100);
        ASSERT_TRUE(RenderDab8(s, img, c));
        int diffs = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                diffs += img.GetPixel(x, y) != CornerRulePixel(c, e, x, y);
        EXPECT_EQ(diffs, 0) << "r " << r << " at " << c.x << ", " << c.y << " e " << e;
    }
}

TEST(DabRaster, TinyDabCoversOnePixelBySupersampling) {
    CImageTile8 img(32, 32);
    // The squared radius is truncated from 2.56 to 2 before the strict comparison. The diagonal
    // neighbours, at a squared distance of exactly 2, therefore miss; without the truncation nine
    // samples would hit and not five.
    ASSERT_TRUE(RenderDab8(TDabStyle8(), img, {10.5, 10.5, 0.4}));
    // Quarter-pixel samples against (e * r)^2 = 2.56: the centre and its four neighbours hit.
    EXPECT_EQ(img.GetPixel(10, 10), 5 * 255 / 16);
    int painted = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) painted += img.GetPixel(x, y) != 0;
    EXPECT_EQ(painted, 1);
}

TEST(DabRaster, PixelWithAllCornersOutsideIsNeverPainted) {
    // The circle bulges into column 25 far enough for a 1/16 sample to hit, but every corner of
    // (25, 20) lies outside.
    TDabStyle8 s;
    s.supersample = 16;
    CImageTile8 img(64, 64);
    // In 1/8 pixel the nearest corners of (25, 20) give 40 * 40 + 4 * 4 = 1616 against a squared
    // radius of 1612, so they lie outside. In 1/16 pixel the sample straight right of the centre
    // gives 80 * 80 = 6400 against 6451, a hit. The corner test comes first, so the pixel stays
    // clear.
    ASSERT_TRUE(RenderDab8(s, img, {20.0, 20.5, 5.02}));
    EXPECT_EQ(img.GetPixel(25, 20), 0);
    EXPECT_GT(img.GetPixel(24, 20), 0);
    EXPECT_EQ(img.GetPixel(20, 20), 255);
}

TEST(DabRaster, AntiAliasOffThresholdsTheRimAtHalf) {
    const TCircle c{40.3, 41.7, 23.4};
    TDabStyle8 smooth;
    TDabStyle8 hard;
    hard.antiAlias = false;
    CImageTile8 a(96, 96), b(96, 96);
    ASSERT_TRUE(RenderDab8(smooth, a, c));
    ASSERT_TRUE(RenderDab8(hard, b, c));
    int rim = 0;
    for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 96; ++x) {
            const int cov = a.GetPixel(x, y);  // colour and opacity 255: the coverage itself
            if (cov > 0 && cov < 255) ++rim;
            EXPECT_EQ(b.GetPixel(x, y), cov >= 128 ? 255 : 0) << x << ", " << y;
        }
    }
    // Makes sure there were enough partly covered pixels to try the threshold; a dab of only 0 and
    // 255 would pass the comparison above without testing it.
    EXPECT_GT(rim, 50);
}

TEST(DabRaster, MaxModeRaisesOnlyToTheDabLevel) {
    CImageTile8 img(64, 64);
    // Values below, at and above the dab's level of 128, laid out in diagonals so that
    // neighbouring pixels differ.
    const uint8_t olds[] = {0, 50, 127, 128, 200};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) img.SetPixel(x, y, olds[(x + y) % 5]);
    TDabStyle8 s;
    s.colour = 255;
    s.opacity = 128;
    s.maxMode = true;
    ASSERT_TRUE(RenderDab8(s, img, {32, 32, 20}));
    // The farthest corner of this square is 12 * 1.414, about 17 pixels, from the centre, so the
    // whole square is inside radius 20 at full coverage and no rim pixel disturbs the expected
    // values.
    for (int y = 20; y < 44; ++y) {
        for (int x = 20; x < 44; ++x) {
            const uint8_t old = olds[(x + y) % 5];
            EXPECT_EQ(img.GetPixel(x, y), old >= 128 ? old : 128) << x << ", " << y;
        }
    }
}

TEST(DabRaster, SixteenBitMixAndUnion) {
    CImageTile16 full(64, 64), empty(64, 64);
    full.Clear(65535);
    TDabStyle16 s;
    s.colour = 65535;
    s.opacity = 32768;
    ASSERT_TRUE(RenderDab16(s, full, {32, 32, 10}));
    ASSERT_TRUE(RenderDab16(s, empty, {32, 32, 10}));
    // Mixing full value into full value must lose nothing to rounding, while a clear pixel takes
    // exactly the opacity.
    EXPECT_EQ(full.GetPixel(32, 32), 65535);
    EXPECT_EQ(empty.GetPixel(32, 32), 32768);
    CImageTile8 img(64, 64);
    img.Clear(128);
    TDabStyle8 u;
    u.opacity = 128;
    u.unionBlend = true;
    ASSERT_TRUE(RenderDab8(u, img, {32, 32, 10}));
    EXPECT_EQ(img.GetPixel(32, 32), 191);  // 0.502 + 0.502 - 0.252
    EXPECT_EQ(img.GetPixel(0, 0), 128);
    // 8-bit mix: (155 * 50 + 255 * 100 + 1) = 33251, (33251 + 129) >> 8 = 130.
    CImageTile8 mixed(64, 64);
    mixed.Clear(50);
    TDabStyle8 m;
    m.opacity = 100;
    ASSERT_TRUE(RenderDab8(m, mixed, {32, 32, 10}));
    // The 129 added in the sum above is 33251 >> 8, which makes the final shift act as a division
    // by 255: 33251 / 255 is 130.4.
    EXPECT_EQ(mixed.GetPixel(32, 32), 130);
    // Row 41 is a rim row: the lower corners of this pixel lie on or outside the circle. Its 16
    // samples all hit, though, so it has to end at the same value as a pixel of the interior.
    EXPECT_EQ(mixed.GetPixel(32, 41), 130);
}

TEST(DabRaster, OneBitSetsAndClears) {
    CImageTile1 img(64, 64);
    TDabStyle8 s;
    s.colour = 1;
    ASSERT_TRUE(RenderDab1(s, img, {32, 32, 12}));
    EXPECT_EQ(img.GetPixel(32, 32), 1);
    EXPECT_EQ(img.GetPixel(32, 45), 0);
    s.colour = 2;  // only the lowest bit counts
    // The second dab has bit 0 clear, so it erases within radius 5. Row 40 is 8 pixels below the
    // centre, outside the second dab but inside the first, and keeps its bit.
    ASSERT_TRUE(RenderDab1(s, img, {32, 32, 5}));
    EXPECT_EQ(img.GetPixel(32, 32), 0);
    EXPECT_EQ(img.GetPixel(32, 40), 1);
}

TEST(DabRaster, ColourImagesCompositeOrKeepAlpha) {
    CImageTile32 img(64, 64);
    TDabStyle32 s;
    s.colour = 0xFF3366CCu;
    ASSERT_TRUE(RenderDab32(s, img, {32, 32, 10}));
    EXPECT_EQ(img.GetPixel(32, 32), 0xFF3366CCu);
    // Black at a weight of 128 leaves 127/255 of each channel, rounded down: 0x33 = 51 becomes 25
    // (0x19), 0x66 = 102 becomes 50 (0x32) and 0xCC = 204 becomes 101 (0x65).
    s.opacity = 128;
    s.colour = 0xFF000000u;
    ASSERT_TRUE(RenderDab32(s, img, {32, 32, 10}));
    // Opaque pixel: channels mixed by r8(255 * 128) = 128, alpha stays.
    EXPECT_EQ(img.GetPixel(32, 32), 0xFF193265u);
    CImageTile32 clear(64, 64);
    s.composite = false;
    ASSERT_TRUE(RenderDab32(s, clear, {32, 32, 10}));
    EXPECT_EQ(clear.GetPixel(32, 32) >> 24, 0u);  // the mix keeps the destination alpha

    CImageTile64 img64(64, 64);
    TDabStyle64 s64;
    s64.colour = 0xFFFF000080004000ull;
    // The opacity shows up in the alpha alone, as 0x8000; the colour channels are stored as given
    // and not multiplied by it.
    s64.opacity = 32768;
    ASSERT_TRUE(RenderDab64(s64, img64, {32, 32, 10}));
    // A clear pixel takes the colour with alpha r16(65535 * 32768).
    EXPECT_EQ(img64.GetPixel(32, 32), 0x8000000080004000ull);
}

TEST(DabRaster, MaskCutsAndUnallocatedZeroTilesHide) {
    CImageTile8 mask(256, 256);
    mask.SetTileValue(0, 0, 255);  // tile (1, 0) stays unallocated with fill 0
    // Read by image pixel (90, 60) because of the offset of 10. That pixel is well inside the dab,
    // so it ends at exactly the mask value.
    mask.SetPixel(100, 60, 128);
    TDabTarget t;
    t.mask = &mask;
    t.maskDx = 10;  // mask pixel (x + 10, y)
    CImageTile8 img(256, 256);
    ASSERT_TRUE(RenderDab8(TDabStyle8(), img, {110, 64, 40}, t));
    EXPECT_EQ(img.GetPixel(110, 64), 255);  // mask x 120, still in the shown tile
    EXPECT_EQ(img.GetPixel(118, 64), 0);    // mask x 128, in the hidden tile
    EXPECT_EQ(img.GetPixel(90, 70), 255);
    EXPECT_EQ(img.GetPixel(90, 60), 128);
    // Image column 118 is the first to read the hidden mask tile and 149 the last the dab can
    // reach, so the loop spans the full width of the part that must stay clear.
    for (int y = 30; y < 100; ++y)
        for (int x = 118; x < 150; ++x) ASSERT_EQ(img.GetPixel(x, y), 0) << x << ", " << y;
}

TEST(DabRaster, TextureRepeatsAndScales) {
    CImage8 tex(3, 3);
    // The nine texels hold 0, 30 and so on up to 240, all different, so a swapped axis or a wrong
    // repeat shows up. For example pixel (25, 26) reads texel (1, 2), which is 30 * (1 + 6) = 210.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) tex.PixelPtr(x, y)[0] = uint8_t(30 * (x + 3 * y));
    TDabTarget t;
    t.texture = &tex;
    CImageTile8 img(64, 64);
    ASSERT_TRUE(RenderDab8(TDabStyle8(), img, {32, 32, 20}, t));
    // The square stays within about 11.3 pixels of the centre, clear of the rim at 20, so coverage
    // does not alter the texel values.
    for (int y = 24; y < 40; ++y) {
        for (int x = 24; x < 40; ++x) {
            // Full strength scaled by the texel is the texel itself.
            EXPECT_EQ(img.GetPixel(x, y), 30 * (x % 3 + 3 * (y % 3))) << x << ", " << y;
        }
    }
}

TEST(DabRaster, DitherPaintsFullyWhereTheNoiseAllows) {
    std::srand(7);
    // Rebuilds the noise from the seed just set, so the pattern does not depend on the tests that
    // ran before.
    ReseedDabNoise();
    CImageTile8 img(64, 64);
    TDabStyle8 s;
    s.opacity = 100;
    s.dither = true;
    ASSERT_TRUE(RenderDab8(s, img, {32, 32, 20}));
    int painted = 0;
    for (int y = 20; y < 44; ++y) {
        for (int x = 20; x < 44; ++x) {
            // A pixel is painted at full value or left alone, never in between: noise up to and
            // including the opacity of 100 paints. Evenly spread noise would let through 101 of
            // 256 values, about 227 of the 576 pixels checked, so the limits of 100 and 400 are
            // wide.
            const int expected = DabNoise(x, y) > 100 ? 0 : 255;
            EXPECT_EQ(img.GetPixel(x, y), expected) << x << ", " << y;
            painted += expected != 0;
        }
    }
    EXPECT_GT(painted, 100);
    EXPECT_LT(painted, 400);
}

TEST(DabNoiseImage, WrapsAndFollowsRand) {
    DabNoise(0, 0);  // the first use builds the noise; a reseed before it would be built over
    std::srand(1234);
    ReseedDabNoise();
    // Seeding again replays the sequence the reseed consumed, so the next two values are the ones
    // it stored first. They are expected at (0, 0) and (1, 0), so the noise is filled along the
    // row.
    std::srand(1234);
    const int first = std::rand() & 0xFF;
    const int second = std::rand() & 0xFF;
    EXPECT_EQ(DabNoise(0, 0), first);
    EXPECT_EQ(DabNoise(1, 0), second);
    // The noise repeats every 512 pixels, also for negative positions: 513 and -511 both fall on
    // column 1, and row -512 on row 0.
    EXPECT_EQ(DabNoise(512 + 1, -512), second);
    EXPECT_EQ(DabNoise(-511, 0), second);
}

TEST(DabRaster, FalloffShapesTheDab) {
    CImageTile8 img(128, 128);
    TDabStyle8 s;
    s.falloff = true;
    ASSERT_TRUE(RenderDab8(s, img, {64.5, 64.5, 30}));
    EXPECT_EQ(img.GetPixel(64, 64), 255);
    // Along a row from the centre the weight falls and is gone at the rim.
    for (int x = 65; x < 100; ++x) EXPECT_LE(img.GetPixel(x, 64), img.GetPixel(x - 1, 64)) << x;
    // Pixel 94 has its centre exactly 240 eighths from the dab's centre, which is the radius, and
    // a distance equal to the radius already weighs nothing.
    EXPECT_EQ(img.GetPixel(94, 64), 0);
    // Every pixel reads entry 120 * (d2 >> 8) / (outer2 >> 8) of the table, d2 measured from
    // the pixel centre in 1/8 pixel.
    CFalloffTable t;
    BuildFalloffTable(t, 30, 255, 0, 1);
    for (int y = 30; y < 100; ++y) {
        for (int x = 30; x < 100; ++x) {
            // 516 is the centre 64.5 in 1/8 pixel and 8 * x + 4 the middle of the pixel. Pixel
            // (74, 64) gives dx = -80 and dy = 0, so d2 = 6400, d2 >> 8 = 25 and the table entry
            // is 120 * 25 / 225 = 13.
            const int64_t dx = 516 - 8 * x - 4, dy = 516 - 8 * y - 4;
            const int64_t d2 = dx * dx + dy * dy;
            const int expected = d2 >= 240 * 240 ? 0 : int(t.table[120 * (d2 >> 8) / 225]);
            ASSERT_EQ(img.GetPixel(x, y), expected) << x << ", " << y;
        }
    }
}

TEST(DabSetup, FieldsOfTheParamRecord) {
    TDabStyle8 s;
    s.colour = 200;
    s.opacity = 128;
    s.supersample = 4;
    const TRect rect(0, 0, 10, 10);
    TDabParam8 p;
    // The positions are truncated, not rounded: 10.3 * 8 = 82.4 gives 82, and 20.9 * 4 = 83.6
    // gives 83. The radius 5.5 becomes 44 eighths and 22 quarter-pixel samples.
    SetupDab8(p, s, &rect, 10.3, 20.9, 5.5);
    EXPECT_EQ(p.centreX8, 82);
    EXPECT_EQ(p.centreY8, 167);
    EXPECT_EQ(p.outer2, 44 * 44);
    // The inner circle is two pixels smaller in radius: (5.5 - 2) * 8 = 28. For the radius of 3
    // set up below the same rule gives 8.
    EXPECT_EQ(p.inner2, 28 * 28);
    EXPECT_EQ(p.radiusE2, 22 * 22);
    EXPECT_EQ(p.centreXE, 41);
    EXPECT_EQ(p.centreYE, 83);
    // Four table steps per pixel of radius, here 4 * 5.5; the 120 in FalloffShapesTheDab is the
    // same value for radius 30.
    EXPECT_EQ(p.tableScale, 22);
    // Colour and opacity are combined in advance with integer division: 25600 / 255 gives 100.
    EXPECT_EQ(p.maxLevel, 200 * 128 / 255);
    EXPECT_FALSE(p.small);
    EXPECT_EQ(p.falloff.table, nullptr);
    // The same record is set up again, so the checks below also show that the second call replaces
    // the earlier fields. Radius 3 itself still counts as small, and 3.01 does not.
    SetupDab8(p, s, &rect, 1, 1, 3);
    EXPECT_TRUE(p.small);
    EXPECT_EQ(p.inner2, 8 * 8);
    EXPECT_TRUE(IsSmallDab(3));
    EXPECT_FALSE(IsSmallDab(3.01));
}

}  // namespace dab_test
}  // namespace neet
