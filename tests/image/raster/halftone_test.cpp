/*
 * Checks a halftone screen, which turns a grey level and a pixel position into one bit, and the
 * dither settings that choose between such a screen, a small threshold matrix and a plain
 * threshold. Build turns a type, a line count and a resolution into a cell size and 256 one-bit
 * patterns; Test then finds the cell a pixel lies in and reads a pattern there. Where neighbouring
 * levels share a pattern, Lower, Upper and Fraction describe the run, and an 8 x 8 Bayer matrix
 * decides per cell which end is used. In the settings, SetMode must run after the fields it reads
 * have changed. Whatever cannot be used falls back to the threshold at 128.
 */
#include "image/raster/halftone.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "image/plain/image.h"
#include "image/plain/pixel_access.h"

namespace neet {
namespace halftone_test {

// Sums the pixels themselves, which counts the set ones because a 1-bit pixel reads as 0 or 1.
int CountSet(const CImage1& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) n += GetPixel(img, x, y);
    return n;
}

// Before Build there are no patterns, so Pattern gives null even for a valid level, while Test
// still answers by comparing with 128. The cell width is 1 rather than 0.
TEST(HalftoneTest, NewScreenIsEmptyAndThresholds) {
    CHalftoneScreen s;
    EXPECT_FALSE(s.IsBuilt());
    EXPECT_EQ(s.Type(), kHalftoneNone);
    EXPECT_EQ(s.CellWidth(), 1);
    EXPECT_EQ(s.Pattern(0), nullptr);
    EXPECT_EQ(s.Test(3, 4, 127), 0);
    EXPECT_EQ(s.Test(3, 4, 128), 1);
}

TEST(HalftoneTest, BayerMatrix) {
    CHalftoneScreen s;
    // The matrix is there without a Build.
    const int32_t* b = s.Bayer();
    const int first[8] = {0, 32, 8, 40, 2, 34, 10, 42};
    const int second[8] = {48, 16, 56, 24, 50, 18, 58, 26};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(b[i], first[i]);
        EXPECT_EQ(b[8 + i], second[i]);
    }
    // Sorting a copy shows that the matrix holds each of 0..63 exactly once. A repeated value
    // would skew the share of cells that take the upper pattern.
    std::vector<int> all(b, b + 64);
    std::sort(all.begin(), all.end());
    for (int i = 0; i < 64; ++i) EXPECT_EQ(all[i], i);
}

// A cell is dpi / lines pixels wide, rounded; dots divide that by sqrt(2) as well. 600 / 60 gives
// 10 for lines and 7.07, so 7, for dots.
TEST(HalftoneTest, CellSizes) {
    struct Case {
        int type;
        double lines;
        int dpi;
        int cell;
    } cases[] = {
        {kHalftoneCircle, 60, 600, 7},  // 10 / sqrt(2), small-cell dots
        {kHalftoneXLine, 60, 600, 10},   {kHalftoneYLine, 60, 600, 10},
        {kHalftoneCircle, 50, 1200, 17},  // 24 / sqrt(2) = 16.97, large-cell dots
        {kHalftoneXLine, 80, 600, 8},     // 7.5 rounds half away from zero
    };
    for (const Case& c : cases) {
        CHalftoneScreen s;
        EXPECT_TRUE(s.Build(c.type, c.lines, c.dpi));
        EXPECT_EQ(s.Type(), c.type);
        EXPECT_EQ(s.CellWidth(), c.cell);
        EXPECT_EQ(s.CellHeight(), c.cell);
        for (int v = 0; v < 256; ++v) {
            ASSERT_NE(s.Pattern(v), nullptr);
            EXPECT_EQ(s.Pattern(v)->width, c.cell);
        }
        EXPECT_EQ(CountSet(*s.Pattern(0)), 0);
        // Pattern refuses a level past 255 with null, whereas Test clamps it.
        EXPECT_EQ(s.Pattern(256), nullptr);
    }
}

TEST(HalftoneTest, LevelsZeroAndFullOnEveryScreen) {
    // Counting through the types relies on their constants being consecutive.
    for (int type = kHalftoneCircle; type <= kHalftoneYLine; ++type) {
        CHalftoneScreen s;
        ASSERT_TRUE(s.Build(type, 60, 600));
        for (int y = -20; y < 40; ++y)
            for (int x = -20; x < 40; ++x) {
                EXPECT_EQ(s.Test(x, y, 0), 0);
                // The 7-pixel dot screen leaves the centre of Pattern(255) clear, so full coverage
                // at this level cannot come from that pattern alone.
                EXPECT_EQ(s.Test(x, y, 255), 1);
                // Out-of-range levels are clamped to them.
                EXPECT_EQ(s.Test(x, y, -7), 0);
                EXPECT_EQ(s.Test(x, y, 1000), 1);
            }
    }
}

// Small dots use two separate series of patterns: 0..127 grow outwards from the centre and
// 128..255 grow inwards from the corners, each starting empty.
TEST(HalftoneTest, SmallDotsGrowFromTheCentreAndTheCorners) {
    CHalftoneScreen s;
    ASSERT_TRUE(s.Build(kHalftoneCircle, 60, 600));
    // Pattern j < 128 has floor(j * 49 / 128) pixels: 3 gives the centre pixel alone.
    EXPECT_EQ(CountSet(*s.Pattern(2)), 0);
    EXPECT_EQ(CountSet(*s.Pattern(3)), 1);
    EXPECT_EQ(GetPixel(*s.Pattern(3), 3, 3), 1);
    // From the corners, the first of the four equally far ones in row-major order.
    EXPECT_EQ(CountSet(*s.Pattern(131)), 1);
    EXPECT_EQ(GetPixel(*s.Pattern(131), 0, 0), 1);
    EXPECT_EQ(CountSet(*s.Pattern(128)), 0);
    // 127 * 49 / 128 = 48: every pixel but the last grown, the farthest in row-major order.
    EXPECT_EQ(CountSet(*s.Pattern(127)), 48);
    EXPECT_EQ(GetPixel(*s.Pattern(127), 6, 6), 0);
    // From the corners the centre pixel is the one left.
    EXPECT_EQ(CountSet(*s.Pattern(255)), 48);
    EXPECT_EQ(GetPixel(*s.Pattern(255), 3, 3), 0);
    // The two series are compared apart because the count drops from 48 at level 127 to 0 at level
    // 128.
    for (int v = 1; v < 128; ++v) {
        EXPECT_GE(CountSet(*s.Pattern(v)), CountSet(*s.Pattern(v - 1)));
        if (v > 1) {
            EXPECT_GE(CountSet(*s.Pattern(128 + v)), CountSet(*s.Pattern(127 + v)));
        }
    }
}

// Lower is the first level of the run that shares a pattern, Upper the first level after it, and
// Fraction the position between them in 64ths, rounded down.
TEST(HalftoneTest, LevelTables) {
    CHalftoneScreen s;
    ASSERT_TRUE(s.Build(kHalftoneCircle, 60, 600));
    // Levels 0..2 share the empty pattern; level 3 is the first with one pixel.
    EXPECT_EQ(s.Lower(1), 0);
    EXPECT_EQ(s.Upper(1), 3);
    EXPECT_EQ(s.Fraction(0), 0);
    // 64 * 1 / 3 = 21.3, cut to 21; level 2 gives 42.7, cut to 42.
    EXPECT_EQ(s.Fraction(1), 21);
    EXPECT_EQ(s.Fraction(2), 42);
    // 126 and 127 hold 48 pixels; the next pattern (128, empty) starts a new run.
    EXPECT_EQ(s.Lower(127), 126);
    EXPECT_EQ(s.Upper(127), 128);
    EXPECT_EQ(s.Fraction(127), 32);
    // The last run is capped at 255, so it spans one step: no fraction.
    EXPECT_EQ(s.Lower(255), 254);
    EXPECT_EQ(s.Upper(255), 255);
    EXPECT_EQ(s.Fraction(254), -1);
    EXPECT_EQ(s.Fraction(255), -1);
}

// The two series belong to alternate cells. Where cx + cy is even, the cell is already solid at
// level 200; where it is odd, it is still empty at level 50. So the dark dots fill in first and
// the gaps between them close afterwards.
TEST(HalftoneTest, CircleScreenCheckerboard) {
    CHalftoneScreen s;
    ASSERT_TRUE(s.Build(kHalftoneCircle, 60, 600));
    for (int cy = 0; cy < 6; ++cy)
        for (int cx = 0; cx < 6; ++cx)
            for (int py = 0; py < 7; ++py)
                for (int px = 0; px < 7; ++px) {
                    const int x = cx * 7 + px, y = cy * 7 + py;
                    if ((cx + cy) % 2 == 0)
                        EXPECT_EQ(s.Test(x, y, 200), 1) << x << "," << y;
                    else
                        EXPECT_EQ(s.Test(x, y, 50), 0) << x << "," << y;
                }
}

// Both cells have an even cx + cy. The upper neighbour, 128, is an empty pattern in the corner
// series, but for an even cell reaching it means being solid, which is why cell (0, 0) comes out
// full.
TEST(HalftoneTest, CircleScreenBayerBetweenPatterns) {
    CHalftoneScreen s;
    ASSERT_TRUE(s.Build(kHalftoneCircle, 60, 600));
    // Level 127 lies 32/64 of the way to 128. Cell (0, 0): u = 0, Bayer 0 <= 32: the whole
    // cell is set. Cell (1, 1): u = 2, Bayer[2 + 7 * 8] = 55 > 32: pattern 126, all but (6, 6).
    for (int py = 0; py < 7; ++py)
        for (int px = 0; px < 7; ++px) {
            EXPECT_EQ(s.Test(px, py, 127), 1);
            EXPECT_EQ(s.Test(7 + px, 7 + py, 127), px == 6 && py == 6 ? 0 : 1) << px << "," << py;
        }
}

// Line screens fill the cell pixel by pixel, kHalftoneXLine along rows and kHalftoneYLine along
// columns, so the column pattern is the row pattern transposed.
TEST(HalftoneTest, LineScreens) {
    CHalftoneScreen rows, columns;
    ASSERT_TRUE(rows.Build(kHalftoneXLine, 60, 600));
    ASSERT_TRUE(columns.Build(kHalftoneYLine, 60, 600));
    EXPECT_EQ(CountSet(*rows.Pattern(1)), 1);
    EXPECT_EQ(GetPixel(*rows.Pattern(1), 0, 0), 1);
    EXPECT_EQ(CountSet(*rows.Pattern(255)), 100);
    // Level 128: while 50 >= a, 51 pixels: five whole rows and one more.
    EXPECT_EQ(CountSet(*rows.Pattern(128)), 51);
    EXPECT_EQ(GetPixel(*rows.Pattern(128), 0, 5), 1);
    EXPECT_EQ(GetPixel(*rows.Pattern(128), 1, 5), 0);
    EXPECT_EQ(GetPixel(*columns.Pattern(128), 5, 0), 1);
    EXPECT_EQ(GetPixel(*columns.Pattern(128), 5, 1), 0);
    // The last pixel of the fifth column: columns 0 to 4 are full before column 5 starts.
    EXPECT_EQ(GetPixel(*columns.Pattern(128), 4, 9), 1);
    // Level 254 reaches every pixel too.
    EXPECT_EQ(CountSet(*rows.Pattern(254)), 100);
    // A level with its own pattern reads it in every cell.
    ASSERT_LE(rows.Fraction(128), 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            EXPECT_EQ(rows.Test(x, y, 128), GetPixel(*rows.Pattern(128), x % 10, y % 10));
}

// Repeats the choice made inside Test: the Bayer matrix is indexed by cell, not by pixel, so a
// whole cell comes from one pattern.
TEST(HalftoneTest, LineScreenBayerChoosesBetweenNeighbours) {
    CHalftoneScreen s;
    ASSERT_TRUE(s.Build(kHalftoneXLine, 60, 600));
    const int32_t* bayer = s.Bayer();
    for (int v = 1; v < 255; ++v) {
        const int f = s.Fraction(v);
        // These levels read their own pattern and have nothing to choose.
        if (f <= 0) continue;
        for (int cy = 0; cy < 8; ++cy)
            for (int cx = 0; cx < 8; ++cx) {
                // A tie goes to the upper pattern, so a fraction of 32 gives it to the cells with
                // values 0..32, 33 of the 64.
                const int pick = f < bayer[cx + 8 * cy] ? s.Lower(v) : s.Upper(v);
                // Steps of 7 sample 15 of the 100 pixels and still touch every column and row of
                // the cell.
                for (int p = 0; p < 100; p += 7)
                    ASSERT_EQ(s.Test(cx * 10 + p % 10, cy * 10 + p / 10, v),
                              GetPixel(*s.Pattern(pick), p % 10, p / 10));
            }
    }
}

// Large dots have no second series: the pattern for 255 - j is the exact negative of the one for
// j, so the full level sets all 17 * 17 = 289 pixels.
TEST(HalftoneTest, LargeDotsInvertIntoTheUpperLevels) {
    CHalftoneScreen s;
    ASSERT_TRUE(s.Build(kHalftoneCircle, 50, 1200));
    ASSERT_EQ(s.CellWidth(), 17);
    EXPECT_EQ(CountSet(*s.Pattern(0)), 0);
    EXPECT_EQ(CountSet(*s.Pattern(255)), 289);
    for (int j = 0; j < 128; ++j) {
        const CImage1& low = *s.Pattern(j);
        const CImage1& high = *s.Pattern(255 - j);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 17; ++x) ASSERT_NE(GetPixel(low, x, y), GetPixel(high, x, y));
        // The dot nearest j / 127 of the cell: within a ring of the target.
        EXPECT_NEAR(CountSet(low) / 289.0, j / 127.0, 0.05) << j;
        // Level 0 has no predecessor to compare with.
        if (j > 0) {
            EXPECT_GE(CountSet(low), CountSet(*s.Pattern(j - 1)));
        }
    }
    // Dots grow around the cell's centre.
    EXPECT_EQ(GetPixel(*s.Pattern(10), 8, 8), 1);
    EXPECT_EQ(GetPixel(*s.Pattern(10), 0, 0), 0);
}

TEST(HalftoneTest, LowResolutionGivesTwoPixelCells) {
    // 72 dpi at 150 lines: a cell of 0.48 pixels; 1 dpi: far less. Both become 2 x 2.
    struct Case {
        int type;
        double lines;
        int dpi;
    } cases[] = {{kHalftoneCircle, 150, 72},
                 {kHalftoneXLine, 150, 72},
                 {kHalftoneYLine, 150, 1},
                 {kHalftoneCircle, 60, 1},
                 {kHalftoneCircle, 1e300, 600}};
    // A cell that would round to 0 or 1 pixel is raised to 2, and Build still succeeds.
    for (const Case& c : cases) {
        CHalftoneScreen s;
        ASSERT_TRUE(s.Build(c.type, c.lines, c.dpi));
        EXPECT_EQ(s.CellWidth(), 2);
        EXPECT_EQ(s.CellHeight(), 2);
        for (int v = 0; v < 256; ++v)
            for (int y = -3; y < 5; ++y)
                for (int x = -3; x < 5; ++x) {
                    const int bit = s.Test(x, y, v);
                    EXPECT_TRUE(bit == 0 || bit == 1);
                }
    }
}

TEST(HalftoneTest, HugeCellsAreCapped) {
    CHalftoneScreen s;
    // 600 / 1e-300 is about 6e302, finite as a double but far past the int range, so the limit has
    // to apply before the size becomes an integer.
    ASSERT_TRUE(s.Build(kHalftoneYLine, 1e-300, 600));
    EXPECT_EQ(s.CellWidth(), CHalftoneScreen::kMaxCell);
    EXPECT_EQ(s.Test(1000, 1000, 255), 1);
    // Level 1 keeps up with 100 / 256 while 100 a / 65536 rounds down to 0.
    EXPECT_EQ(CountSet(*s.Pattern(1)), 656);
}

// A refused Build must leave type, cell size and patterns as they were, so the checks have to come
// before anything is overwritten.
TEST(HalftoneTest, BadSettingsAreRefusedAndKeepTheScreen) {
    CHalftoneScreen s;
    ASSERT_TRUE(s.Build(kHalftoneXLine, 60, 600));
    // NaN compares false with everything, so a test such as lines <= 0 does not catch it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int type;
        double lines;
        int dpi;
    } cases[] = {{kHalftoneCircle, 0, 600},
                 {kHalftoneCircle, -60, 600},
                 {kHalftoneCircle, nan, 600},
                 {kHalftoneCircle, inf, 600},
                 {kHalftoneCircle, 60, 0},
                 {kHalftoneCircle, 60, -300},
                 {kHalftoneNone, 60, 600},
                 {4, 60, 600},
                 {-1, 60, 600}};
    for (const Case& c : cases) {
        EXPECT_FALSE(s.Build(c.type, c.lines, c.dpi)) << c.type << " " << c.lines << " " << c.dpi;
        EXPECT_EQ(s.Type(), kHalftoneXLine);
        EXPECT_EQ(s.CellWidth(), 10);
        EXPECT_EQ(CountSet(*s.Pattern(128)), 51);
    }
    // Clear, unlike a refused Build, does drop the screen and brings back the plain threshold.
    s.Clear();
    EXPECT_FALSE(s.IsBuilt());
    EXPECT_EQ(s.CellWidth(), 1);
    EXPECT_EQ(s.Test(0, 0, 200), 1);
}

// Cells must be found by rounding down. x = -1 has to match x = 79, column 9 of cell 7, whereas
// C++ gives -1 / 10 = 0 and -1 % 10 = -1.
TEST(HalftoneTest, NegativeCoordinatesRepeatTheScreen) {
    CHalftoneScreen s;
    ASSERT_TRUE(s.Build(kHalftoneXLine, 60, 600));
    // Eight cells: the Bayer period of a line screen.
    for (int v = 1; v < 255; v += 3)
        for (int y = -25; y < 0; ++y)
            for (int x = -25; x < 0; ++x) ASSERT_EQ(s.Test(x, y, v), s.Test(x + 80, y + 80, v));
}

TEST(DitherSettingsTest, DefaultIsTheSixtyLineScreen) {
    CDitherSettings d;
    EXPECT_EQ(d.mode, kDitherScreen);
    EXPECT_EQ(d.lines, 60);
    EXPECT_EQ(d.dpi, 600);
    // Width 7 shows that the default is the dot screen; a line screen with these settings has 10.
    EXPECT_EQ(d.screen.CellWidth(), 7);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            for (int v : {0, 60, 127, 128, 200, 255})
                EXPECT_EQ(d.Test(x, y, v), d.screen.Test(x, y, v) != 0);
}

TEST(DitherSettingsTest, ThresholdMode) {
    CDitherSettings d;
    d.SetMode(kDitherThreshold);
    EXPECT_FALSE(d.Test(5, 9, 127));
    EXPECT_TRUE(d.Test(5, 9, 128));
    EXPECT_FALSE(d.Test(5, 9, 0));
}

// The comparison is strict, so level 0 sets nothing even where the threshold is 0.
TEST(DitherSettingsTest, OrderedMatrices) {
    // Thresholds 16 * m (at most 255); a pixel is set when the level is above its threshold.
    const int bayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    for (int mode = kDitherBayer; mode <= kDitherColumnRamp; ++mode) {
        CDitherSettings d;
        d.SetMode(mode);
        EXPECT_EQ(d.cellSize, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const int m = mode == kDitherBayer     ? bayer[x + 4 * y]
                              : mode == kDitherRowRamp ? x + 4 * y
                                                       : 4 * x + y;  // transposed
                const int t = std::min(16 * m, 255);
                EXPECT_FALSE(d.Test(x, y, t)) << mode << " " << x << "," << y;
                if (t < 255) {
                    // Moving by 4 and 8 pixels, whole periods of the matrix, also checks that it
                    // repeats.
                    EXPECT_TRUE(d.Test(x + 4, y + 8, t + 1)) << mode << " " << x << "," << y;
                }
                EXPECT_FALSE(d.Test(x, y, 0));
                EXPECT_TRUE(d.Test(x, y, 255) || t == 255);
            }
    }
    CDitherSettings d;
    d.SetMode(kDitherBayer);
    EXPECT_TRUE(d.Test(0, 0, 1));
    // Entry 8 at (1, 0) gives the threshold 16 * 8 = 128: level 128 stays clear and 129 is set.
    EXPECT_FALSE(d.Test(1, 0, 128));
    EXPECT_TRUE(d.Test(1, 0, 129));
    // -1 wraps to 3, where entry 5 gives the threshold 80; levels 80 and 81 lie on either side of
    // it.
    EXPECT_EQ(d.Test(-1, -1, 80), d.Test(3, 3, 80));
    EXPECT_EQ(d.Test(-1, -1, 81), d.Test(3, 3, 81));
}

TEST(DitherSettingsTest, BadModesTurnDitheringOff) {
    for (int bad : {-1, 5, 1000, std::numeric_limits<int>::min()}) {
        CDitherSettings d;
        d.SetMode(bad);
        EXPECT_EQ(d.mode, kDitherThreshold);
        EXPECT_FALSE(d.Test(1, 1, 127));
        EXPECT_TRUE(d.Test(1, 1, 128));
    }
    // Fields changed without SetMode leave nothing usable: the threshold answers.
    CDitherSettings d;
    // The fields are public, so Test cannot rely on SetMode having checked them and has to check
    // them on each call.
    d.mode = 9;
    EXPECT_TRUE(d.Test(2, 2, 128));
    d.mode = kDitherBayer;
    // A size of 0 would otherwise be a division by zero when the position is wrapped.
    d.cellSize = 0;
    EXPECT_FALSE(d.Test(2, 2, 127));
    d.cellSize = 5;  // the 16-entry matrix does not fit
    d.matrix.assign(16, 0);
    EXPECT_TRUE(d.Test(2, 2, 128));
}

TEST(DitherSettingsTest, ScreenAtLowResolutionOrNoLines) {
    CDitherSettings d;
    d.lines = 150;
    d.dpi = 72;
    // SetMode is what rebuilds the screen; new lines and dpi have no effect on it until then.
    d.SetMode(kDitherScreen);
    EXPECT_EQ(d.screen.CellWidth(), 2);
    EXPECT_TRUE(d.Test(0, 0, 255));
    // No lines at all: the screen stays as it was.
    d.lines = 0;
    d.SetMode(kDitherScreen);
    EXPECT_EQ(d.mode, kDitherScreen);
    EXPECT_EQ(d.screen.CellWidth(), 2);
    CDitherSettings fresh;
    // Without this the screen built by default would survive the refused Build and answer instead
    // of the threshold.
    fresh.screen.Clear();
    fresh.lines = -4;
    fresh.SetMode(kDitherScreen);
    EXPECT_FALSE(fresh.screen.IsBuilt());
    EXPECT_FALSE(fresh.Test(0, 0, 127));
    EXPECT_TRUE(fresh.Test(0, 0, 128));
}

}  // namespace halftone_test
}  // namespace neet
