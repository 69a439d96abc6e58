// The Japanese-pattern painters: cell sizes of every pattern, transparent backgrounds, the exact
// geometry the patterns promise (bars, stripes, squares, dot radii), the reference pictures of
// each cell repeated 3 x 3, and absurd sizes, densities and indices.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "filters/kernels/wagara.h"
#include "image/plain/image.h"

namespace neet {
namespace {

constexpr uint32_t kInk = 0xFF203040u;
constexpr uint32_t kPaper = 0xFFF0E8D0u;

uint32_t At(const CImage32& img, int x, int y) {
    return *img.PixelPtr(x, y);
}

// The cell size each pattern must have for a dialog size, written out from the pattern table.
void ExpectedSize(int index, int size, int& w, int& h) {
    const int s = size;
    switch (index) {
        case 0:
        case 1:
            w = 2 * s, h = s;
            return;
        case 4:
        case 8:
        case 12:
            w = h = 2 * s;
            return;
        case 5:
        case 6: {
            const int a = s / 2, d = a / 5, g = index == 6 ? 3 * a : 2 * a;
            w = 4 * a + 2 * d, h = 2 * (a + g);
            return;
        }
        case 7:
            w = s, h = int(std::floor(std::sqrt(3.0) * s));
            return;
        case 11: {
            const int k = s / 2;
            w = 2 * int(std::floor(std::sqrt(3.0) * k)), h = 6 * k;
            return;
        }
        case 13:
            w = int(std::floor(2 * std::sqrt(3.0) * s)), h = 2 * s;
            return;
        case 14:
            w = s, h = int(std::floor(2.5 * s));
            return;
        case 16: {
            const double d = 0.25 * s;
            w = int(std::round(10 * d * std::sqrt(3.0) / 2));
            h = int(std::round(10 * d));  // halves round away from zero
            return;
        }
        default:
            w = h = s;
            return;
    }
}

TEST(WagaraTest, CellSizesOfEveryPattern) {
    for (int index = 0; index < kWagaraCount; ++index) {
        for (const int size : {8, 9, 32, 33, 512}) {
            CImage32 cell;
            MakeWagaraTile(cell, index, size, kInk, kPaper, 40);
            int w = 0, h = 0;
            ExpectedSize(index, size, w, h);
            EXPECT_EQ(cell.width, w) << "pattern " << index << " size " << size;
            EXPECT_EQ(cell.height, h) << "pattern " << index << " size " << size;
        }
    }
}

TEST(WagaraTest, CellSizesNamedByThePatterns) {
    struct TCase {
        int index, size, w, h;
    };
    const TCase cases[] = {
        {11, 32, 54, 96},   // turtle: k = 16, e = 27
        {5, 40, 88, 120},   // arrow: a = 20, D = 4
        {6, 40, 88, 160},   // arrow 2
        {7, 32, 32, 55},    // scale
        {13, 32, 110, 64},  // hemp leaf
        {16, 32, 69, 80},   // key fret: d = 8
        {14, 10, 10, 25},   // steam lines
    };
    for (const TCase& c : cases) {
        CImage32 cell;
        MakeWagaraTile(cell, c.index, c.size, kInk, kPaper, 40);
        EXPECT_EQ(cell.width, c.w) << "pattern " << c.index;
        EXPECT_EQ(cell.height, c.h) << "pattern " << c.index;
    }
}

// On a transparent background every pixel is either clear or the pattern colour at some alpha.
TEST(WagaraTest, TransparentBackgroundKeepsOnlyThePatternColour) {
    for (int index = 0; index < kWagaraCount; ++index) {
        CImage32 cell;
        MakeWagaraTile(cell, index, 32, kInk, 0, 40);
        int clear = 0, solid = 0;
        for (int y = 0; y < cell.height; ++y) {
            for (int x = 0; x < cell.width; ++x) {
                const uint32_t p = At(cell, x, y);
                if (p == 0) {
                    ++clear;
                    continue;
                }
                ASSERT_EQ(p & 0xFFFFFFu, kInk & 0xFFFFFFu)
                    << "pattern " << index << " at " << x << "," << y;
                solid += (p >> 24) == 255;
            }
        }
        EXPECT_GT(clear, 0) << "pattern " << index;
        EXPECT_GT(solid, 0) << "pattern " << index;
    }
}

TEST(WagaraTest, UnknownIndexLeavesOnePixel) {
    for (const int index : {-1, kWagaraCount, INT_MAX, INT_MIN}) {
        CImage32 cell;
        MakeWagaraTile(cell, index, 32, kInk, kPaper, 40);
        EXPECT_EQ(cell.width, 1);
        EXPECT_EQ(cell.height, 1);
    }
}

// Whole-pixel bars at a size that is a multiple of 8; a size that is not gets soft edges.
TEST(WagaraTest, SankiBarsOnWholePixelsAtMultiplesOfEight) {
    CImage32 cell;
    WagaraSanki(cell, 32, kInk, kPaper);
    for (const int top : {2, 10, 18, 26}) {
        EXPECT_EQ(At(cell, 2, top), kInk);
        EXPECT_EQ(At(cell, 29, top + 3), kInk);
        EXPECT_EQ(At(cell, 1, top), kPaper);
        EXPECT_EQ(At(cell, 30, top), kPaper);
        EXPECT_EQ(At(cell, 2, top - 1), kPaper);
        EXPECT_EQ(At(cell, 2, top + 4), kPaper);
    }
    // Block B is block A turned: bars run down at (32, 0).
    EXPECT_EQ(At(cell, 32 + 2, 2), kInk);
    EXPECT_EQ(At(cell, 32 + 1, 2), kPaper);
    EXPECT_EQ(At(cell, 32 + 2, 29), kInk);

    WagaraSanki(cell, 30, kInk, 0);
    int partial = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const uint32_t a = At(cell, x, y) >> 24;
            partial += a > 0 && a < 255;
        }
    EXPECT_GT(partial, 0);
}

TEST(WagaraTest, RectanglePatternsSplitAtHalfTheSize) {
    CImage32 cell;
    WagaraStripesVertical(cell, 33, kInk, kPaper);
    EXPECT_EQ(At(cell, 15, 0), kInk);
    EXPECT_EQ(At(cell, 16, 32), kPaper);
    WagaraStripesHorizontal(cell, 33, kInk, kPaper);
    EXPECT_EQ(At(cell, 32, 15), kInk);
    EXPECT_EQ(At(cell, 0, 16), kPaper);
    WagaraCheckerBoard(cell, 9, kInk, kPaper);
    EXPECT_EQ(At(cell, 8, 8), kInk);
    EXPECT_EQ(At(cell, 9, 8), kPaper);
    EXPECT_EQ(At(cell, 8, 9), kPaper);
    EXPECT_EQ(At(cell, 9, 9), kInk);
    EXPECT_EQ(At(cell, 17, 17), kInk);
    WagaraHoundstooth(cell, 32, kInk, kPaper);
    EXPECT_EQ(At(cell, 1, 32), kInk);
    EXPECT_EQ(At(cell, 31, 63), kInk);
}

TEST(WagaraTest, PolkaDotDensityIsClampedToFiveAndAHundred) {
    CImage32 low, five, high, hundred;
    WagaraPolkaDot(five, 40, kInk, kPaper, 5);
    WagaraPolkaDot(hundred, 40, kInk, kPaper, 100);
    for (const int density : {0, 3, INT_MIN}) {
        WagaraPolkaDot(low, 40, kInk, kPaper, density);
        EXPECT_EQ(std::memcmp(low.pixels, five.pixels, 40 * 40 * 4), 0) << density;
    }
    for (const int density : {101, INT_MAX}) {
        WagaraPolkaDot(high, 40, kInk, kPaper, density);
        EXPECT_EQ(std::memcmp(high.pixels, hundred.pixels, 40 * 40 * 4), 0) << density;
    }
    // Radius 1 at density 5 about the corner point (20, 20): the four pixels meeting there are
    // partly covered, the next ones out not at all.
    EXPECT_NE(At(five, 20, 20), kPaper);
    EXPECT_NE(At(five, 20, 20), kInk);
    EXPECT_EQ(At(five, 21, 20), kPaper);
    EXPECT_EQ(At(five, 18, 19), kPaper);
    // Radius 20 at density 100: the corner and centre discs meet, covering the quarter point.
    EXPECT_EQ(At(hundred, 10, 10), kInk);
    EXPECT_EQ(At(hundred, 20, 1), kInk);
}

// A turtle of dialog size 8 or 9 has strokes of width 0: only the background is left.
TEST(WagaraTest, TurtleOfSizeEightHasNoStrokes) {
    for (const int size : {8, 9}) {
        CImage32 cell;
        MakeWagaraTile(cell, 11, size, kInk, kPaper, 40);
        for (int y = 0; y < cell.height; ++y)
            for (int x = 0; x < cell.width; ++x) ASSERT_EQ(At(cell, x, y), kPaper) << size;
    }
}

// Sizes outside the dialog's range are clamped, and tiny painter sizes draw without harm.
TEST(WagaraTest, AbsurdSizesAreClamped) {
    for (int index = 0; index < kWagaraCount; ++index) {
        CImage32 small, one, huge, max;
        MakeWagaraTile(small, index, INT_MIN, kInk, kPaper, 40);
        MakeWagaraTile(one, index, 1, kInk, kPaper, 40);
        EXPECT_EQ(small.width, one.width);
        EXPECT_EQ(small.height, one.height);
        EXPECT_GE(one.width, 1);
        EXPECT_GE(one.height, 1);
        MakeWagaraTile(huge, index, INT_MAX, kInk, kPaper, 40);
        MakeWagaraTile(max, index, kWagaraMaxSize, kInk, kPaper, 40);
        EXPECT_EQ(huge.width, max.width);
        EXPECT_EQ(huge.height, max.height);
    }
    for (const int s : {0, -5, 1, 2}) {
        CImage32 cell;
        WagaraYagasuri(cell, s, kInk, kPaper, true);
        WagaraKikkou(cell, s, kInk, kPaper);
        WagaraSayagata(cell, s, kInk, kPaper);
        EXPECT_GE(cell.width, 1);
    }
}

// Each cell repeated 3 x 3 at two sizes against its stored picture (written afresh with
// BRELVANE_WRITE_REFERENCES=1). The repeat shows the seams as well as the cell.
TEST(WagaraTest, CellsMatchTheirReferencePictures) {
    const bool write = qEnvironmentVariableIntValue("BRELVANE_WRITE_REFERENCES") == 1;
    for (int index = 0; index < kWagaraCount; ++index) {
        for (const int size : {16, 33}) {
            CImage32 cell;
            MakeWagaraTile(cell, index, size, kInk, 0xFFFFFFFFu, 60);
            QImage tiled(3 * cell.width, 3 * cell.height, QImage::Format_ARGB32);
            for (int y = 0; y < tiled.height(); ++y)
                for (int x = 0; x < tiled.width(); ++x)
                    tiled.setPixel(x, y, At(cell, x % cell.width, y % cell.height));
            const QString name = QString("%1_%2.png").arg(index, 2, 10, QChar('0')).arg(size);
            const QString path =
                QStringLiteral(BRELVANE_TESTDATA_DIR) + "/../filters/kernels/data/wagara/" + name;
            if (write) {
                ASSERT_TRUE(tiled.save(path)) << path.toStdString();
                continue;
            }
            QImage want(path);
            ASSERT_FALSE(want.isNull()) << "missing " << path.toStdString();
            want = want.convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(want.size(), tiled.size()) << name.toStdString();
            int differing = 0;
            for (int y = 0; y < tiled.height(); ++y)
                for (int x = 0; x < tiled.width(); ++x)
                    differing += tiled.pixel(x, y) != want.pixel(x, y);
            EXPECT_EQ(differing, 0) << name.toStdString();
        }
    }
}

}  // namespace
}  // namespace neet
