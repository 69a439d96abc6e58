// Rotated and scaled drawing between tiled images at every depth against a pixel-by-pixel walk
// through the images' own samplers and writers (pixels, blocks and change counters), the mapping
// of destination columns to source columns, rectangles, zero samples, and settings that must be
// refused without writing anything.
#include "image/tiles/rotate_scale.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "base/system/progress.h"
#include "image/tiles/tile_image.h"
#include "tests/base/system/jumping_clock.h"
#include "tests/image/tiles/tile_test_util.h"

namespace neet {
namespace rotate_scale_test {

using namespace tile_test;

constexpr double kPi = 3.14159265358979323846;

// n in the low bits, opaque at the colour depths (where a transparent sample paints nothing).
template <class T>
Pix<T> Opaque(uint64_t n) {
    return Value<T>(0xFFFF0000FF000000ull | n);
}

// Opaque-ish and translucent pixels, zeros, blockless filled cells.
template <class T>
void MakeSource(Tile<T>& image, int w, int h, uint32_t seed) {
    ASSERT_TRUE(image.Resize(w, h));
    std::mt19937_64 rng(seed);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint64_t r = rng();
            if (r % 7 == 0) continue;  // zero
            image.SetPixel(x, y, Value<T>(r));
        }
    }
    if (image.columns > 1) image.SetTileValue(1, 0, Value<T>(0xC0C0C0C0C0C0C0C1ull));
}

// The destination holds something to draw over: a filled cell, a block, empty cells.
template <class T>
void MakeDestination(Tile<T>& image, int w, int h) {
    ASSERT_TRUE(image.Resize(w, h));
    image.SetTileValue(0, 0, Value<T>(0x8080808080808081ull));
    for (int x = 130; x < 160; ++x) image.SetPixel(x, 140, Value<T>(0x1234567812345679ull));
}

// The walk step by step, one pixel at a time through the samplers and the writers.
template <class T>
void Reference(Tile<T>& dst, const Tile<T>& src, double angle, double scale, int mode,
               const double* aspect, int x, int y, int w, int h, double cx, double cy, double ox,
               double oy) {
    if (w < 0) x += w, w = -w;
    if (h < 0) y += h, h = -h;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, dst.width), y1 = std::min(y + h, dst.height);
    const double c = std::cos(angle), s = std::sin(angle), k = 1 / scale;
    const double ax = aspect ? aspect[0] : 1, ay = aspect ? aspect[1] : 1;
    const int64_t stepX = static_cast<int64_t>(65536 * c * k * ax);
    const int64_t stepY = static_cast<int64_t>(65536 * s * k * ax);
    for (int row = y0; row < y1; ++row) {
        const double dx = (x0 - dst.width / 2) * ax, dy = (row - dst.height / 2) * ay;
        int64_t X =
            static_cast<int64_t>(65536 * ((c * dx - s * dy) * k + cx + 0.5 + (c * ox - s * oy)));
        int64_t Y =
            static_cast<int64_t>(65536 * ((s * dx + c * dy) * k + cy + 0.5 + (s * ox + c * oy)));
        for (int col = x0; col < x1; ++col, X += stepX, Y += stepY) {
            Pix<T> v = 0;
            if (mode == 0 || Tile<T>::kBitsPerPixel == 1)
                src.SampleNearest(X, Y, v);
            else if (mode == 1)
                src.SampleBilinear(X, Y, v);
            else
                src.SampleBicubic(X, Y, v, false);
            if (v == 0) continue;
            if constexpr (Tile<T>::kBitsPerPixel == 1)
                dst.SetPixelMasked(col, row, v, 255);
            else if constexpr (Tile<T>::kBitsPerPixel == 16)
                dst.SetPixel(col, row, v);
            else if constexpr (Tile<T>::kBitsPerPixel == 64)
                dst.BlendPixel(col, row, v, 65535);
            else
                dst.PaintPixel(col, row, v, 255);
        }
    }
}

template <class T>
struct TState {
    std::vector<Pix<T>> pixels;
    std::vector<int> blocks;
    std::vector<uint64_t> counters;
    bool operator==(const TState& o) const {
        return pixels == o.pixels && blocks == o.blocks && counters == o.counters;
    }
};
template <class T>
TState<T> StateOf(const Tile<T>& image) {
    TState<T> s;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) s.pixels.push_back(image.GetPixel(x, y));
    for (int r = 0; r < image.rows; ++r) {
        for (int c = 0; c < image.columns; ++c) {
            s.blocks.push_back(image.IsTileAllocated(c, r));
            s.counters.push_back(image.GetCounter(c, r));
        }
    }
    return s;
}

template <class T>
class RotateScaleTest : public ::testing::Test {};
using Depths = ::testing::Types<CImage1, CImage8, CImage16, CImage32, CImage64>;
TYPED_TEST_SUITE(RotateScaleTest, Depths);

TYPED_TEST(RotateScaleTest, MatchesThePixelWalk) {
    using T = TypeParam;
    Tile<T> src;
    MakeSource(src, 300, 130, 3);
    const double stretched[2] = {1.5, 0.75};
    struct TCase {
        double angle, scale;
        const double* aspect;
        int x, y, w, h;
        double ox, oy;
    };
    const TCase cases[] = {
        {0, 1, nullptr, 0, 0, 261, 201, 0, 0},
        {kPi / 6, 1, nullptr, 0, 0, 261, 201, 0, 0},
        {kPi / 2, 1, nullptr, 0, 0, 261, 201, 0, 0},
        {-kPi, 1, nullptr, 0, 0, 261, 201, 0, 0},
        {1.0, 2, nullptr, 10, 5, 200, 150, 3.25, -7.5},
        {-0.4, 0.37, stretched, -20, -10, 300, 250, 0, 0},
        {0.3, 1.7, stretched, 250, 190, -120, -100, -11, 4},
    };
    for (int mode = 0; mode <= 2; ++mode) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << "mode " << mode << " angle " << c.angle << " scale " << c.scale);
            Tile<T> dst, expected;
            MakeDestination(dst, 261, 201);
            MakeDestination(expected, 261, 201);
            Reference(expected, src, c.angle, c.scale, mode, c.aspect, c.x, c.y, c.w, c.h, 150, 65,
                      c.ox, c.oy);
            ASSERT_TRUE(RotateScaleTile(dst, src, c.angle, c.scale, mode, c.aspect, c.x, c.y, c.w,
                                        c.h, 150, 65, c.ox, c.oy));
            EXPECT_TRUE(StateOf(dst) == StateOf(expected));
        }
    }
}

// Angle 0, scale 1, centre at the half size: an even width maps column x to x, an odd width to
// x + 1 (the destination's halving truncates, the centre's does not); rows likewise.
TYPED_TEST(RotateScaleTest, UnturnedColumnsMapAsTheHalvingsSay) {
    using T = TypeParam;
    for (int w : {8, 9}) {
        Tile<T> src(w, 2), dst(w, 2);
        for (int x = 0; x < w; ++x) src.SetPixel(x, 0, x % 3 == 0 ? Pix<T>(0) : Opaque<T>(x + 1));
        ASSERT_TRUE(RotateScaleTile(dst, src, 0, 1, kRotateNearest, nullptr, 0, 0, w, 2, w * 0.5,
                                    1.0, 0, 0));
        const int shift = w % 2;
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(dst.GetPixel(x, 0), src.GetPixel(x + shift, 0))
                << "width " << w << " x " << x;
        for (int x = 0; x < w; ++x) EXPECT_EQ(dst.GetPixel(x, 1), 0) << x;
    }
    // An odd height moves the rows by one the same way: row 0 samples row 1, which is empty.
    Tile<T> src(8, 3), dst(8, 3);
    src.SetPixel(4, 0, Opaque<T>(1));
    src.SetPixel(4, 1, Opaque<T>(3));
    ASSERT_TRUE(RotateScaleTile(dst, src, 0, 1, kRotateNearest, nullptr, 0, 0, 8, 3, 4, 1.5, 0, 0));
    EXPECT_EQ(dst.GetPixel(4, 0), Opaque<T>(3));
    EXPECT_EQ(dst.GetPixel(4, 1), 0);
}

// A quarter turn: the source's top row becomes the leftmost drawn column.
TEST(RotateScaleNames, QuarterTurnPutsTheTopRowInTheLeftColumn) {
    Tile<CImage8> src(4, 4), dst(4, 4);
    for (int x = 0; x < 4; ++x) src.SetPixel(x, 0, uint8_t(10 + x));
    ASSERT_TRUE(
        RotateScaleTile8(dst, src, kPi / 2, 1, kRotateNearest, nullptr, 0, 0, 4, 4, 2, 2, 0, 0));
    // Destination (x, y) samples column floor(2.5 - (y - 2)) and row floor(2.5 + (x - 2)).
    for (int y = 0; y < 4; ++y) {
        const int sc = static_cast<int>(std::floor(2.5 - (y - 2)));
        EXPECT_EQ(dst.GetPixel(0, y), sc >= 0 && sc < 4 ? 10 + sc : 0) << y;
    }
    EXPECT_EQ(dst.GetPixel(1, 1), 0);
}

TEST(RotateScaleNames, ScaleTwoStepsHalfAPixelAndScaleHalfTwoPixels) {
    Tile<CImage16> src(16, 1);
    for (int x = 0; x < 16; ++x) src.SetPixel(x, 0, uint16_t(100 + x));
    Tile<CImage16> big(16, 1), small(16, 1);
    ASSERT_TRUE(
        RotateScaleTile16(big, src, 0, 2, kRotateNearest, nullptr, 0, 0, 16, 1, 0, 0, 0, 0));
    ASSERT_TRUE(
        RotateScaleTile16(small, src, 0, 0.5, kRotateNearest, nullptr, 0, 0, 16, 1, 0, 0, 0, 0));
    // Column 8 is the centre: it samples 0.5 (column 0); each column on moves 0.5 or 2 pixels.
    for (int x = 8; x < 16; ++x) {
        EXPECT_EQ(big.GetPixel(x, 0), 100 + (x - 7) / 2) << x;
        const int sc = 2 * (x - 8);
        EXPECT_EQ(small.GetPixel(x, 0), sc < 16 ? 100 + sc : 0) << x;
    }
}

// Positions past 32767 pixels do not fit 16.16 in 32 bits: a 40000-pixel row is still drawn
// column for column to its far end.
TEST(RotateScaleNames, WideSourcesReachTheirLastColumn) {
    Tile<CImage8> src(40000, 2), dst(40000, 2);
    for (int x : {0, 32767, 32768, 39999}) src.SetPixel(x, 0, uint8_t(1 + x % 200));
    ASSERT_TRUE(
        RotateScaleTile8(dst, src, 0, 1, kRotateNearest, nullptr, 0, 0, 40000, 1, 20000, 1, 0, 0));
    for (int x : {0, 32767, 32768, 39999}) EXPECT_EQ(dst.GetPixel(x, 0), 1 + x % 200) << x;
    EXPECT_EQ(dst.GetPixel(39998, 0), 0);
    EXPECT_EQ(dst.CountAllocatedTiles(), 4);
}

TEST(RotateScaleNames, NegativeWidthCoversTheColumnsToTheLeft) {
    Tile<CImage32> src(64, 4), dst(64, 4);
    src.Clear(0xFF102030u);
    ASSERT_TRUE(
        RotateScaleTile32(dst, src, 0, 1, kRotateNearest, nullptr, 20, 0, -10, 1, 32, 2, 0, 0));
    for (int x = 0; x < 64; ++x)
        EXPECT_EQ(dst.GetPixel(x, 0), x >= 10 && x <= 19 ? 0xFF102030u : 0u) << x;
    EXPECT_EQ(dst.GetPixel(15, 1), 0u);
}

TYPED_TEST(RotateScaleTest, ZeroSamplesLeaveTheDestinationAlone) {
    using T = TypeParam;
    Tile<T> src(200, 200), dst;
    MakeDestination(dst, 200, 200);
    const TState<T> before = StateOf(dst);
    for (int mode = 0; mode <= 2; ++mode)
        ASSERT_TRUE(
            RotateScaleTile(dst, src, 0.7, 1.3, mode, nullptr, 0, 0, 200, 200, 100, 100, 0, 0));
    EXPECT_TRUE(StateOf(dst) == before);
}

// Settings that cannot be drawn are refused with nothing written; absurd but finite ones draw
// what they reach (nothing here) without undefined arithmetic.
TYPED_TEST(RotateScaleTest, BadSettingsWriteNothing) {
    using T = TypeParam;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Tile<T> src;
    MakeSource(src, 300, 130, 9);
    Tile<T> dst;
    MakeDestination(dst, 200, 200);
    const TState<T> before = StateOf(dst);
    const double nanAspect[2] = {nan, 1}, zeroAspect[2] = {0, 0};
    struct TBad {
        double angle, scale;
        int mode;
        const double* aspect;
        double cx;
    };
    const TBad refused[] = {
        {0.5, 0, 1, nullptr, 10},   {0.5, -0.0, 1, nullptr, 10},   {0.5, nan, 1, nullptr, 10},
        {0.5, inf, 1, nullptr, 10}, {0.5, 1e-320, 1, nullptr, 10}, {nan, 1, 1, nullptr, 10},
        {inf, 1, 1, nullptr, 10},   {0.5, 1, 1, nanAspect, 10},    {0.5, 1, 1, nullptr, nan},
        {0.5, 1, 3, nullptr, 10},   {0.5, 1, -1, nullptr, 10}};
    for (const TBad& b : refused) {
        SCOPED_TRACE(::testing::Message() << b.angle << " " << b.scale << " " << b.mode);
        EXPECT_FALSE(RotateScaleTile(dst, src, b.angle, b.scale, b.mode, b.aspect, 0, 0, 200, 200,
                                     b.cx, 10, 0, 0));
    }
    EXPECT_FALSE(RotateScaleTile(dst, dst, 0.5, 1, 1, nullptr, 0, 0, 200, 200, 10, 10, 0, 0));
    EXPECT_FALSE(RotateScaleTile(dst, src, 0.5, 1, 1, nullptr, 0, 0, 0, 200, 10, 10, 0, 0));
    EXPECT_FALSE(RotateScaleTile(dst, src, 0.5, 1, 1, nullptr, 200, 0, 10, 10, 10, 10, 0, 0));
    EXPECT_FALSE(RotateScaleTile(dst, src, 0.5, 1, 1, nullptr, INT_MIN, INT_MIN, INT_MIN, INT_MIN,
                                 10, 10, 0, 0));
    EXPECT_TRUE(StateOf(dst) == before);

    // Neighbouring samples more than 2^24 pixels apart: refused.
    EXPECT_FALSE(RotateScaleTile(dst, src, 0.5, 1e-300, 1, nullptr, 0, 0, 200, 200, 10, 10, 0, 0));
    EXPECT_FALSE(
        RotateScaleTile(dst, src, 0, 1.0 / 16777217.0, 1, nullptr, 0, 0, 200, 200, 10, 10, 0, 0));
    EXPECT_TRUE(StateOf(dst) == before);

    // Finite extremes: positions far off every side read nothing; huge rectangle corners clip.
    for (int mode = 0; mode <= 2; ++mode) {
        EXPECT_TRUE(
            RotateScaleTile(dst, src, 0.5, 1, mode, nullptr, 0, 0, 200, 200, 1e300, -1e300, 0, 0));
        EXPECT_TRUE(RotateScaleTile(dst, src, 0.5, 1, mode, nullptr, 0, 0, 200, 200, 10, 10, 1e300,
                                    -1e300));
        EXPECT_TRUE(RotateScaleTile(dst, src, 0.5, 1, mode, zeroAspect, INT_MAX, INT_MAX, INT_MIN,
                                    INT_MIN, 1e15, 1e15, 0, 0));
        EXPECT_TRUE(
            RotateScaleTile(dst, src, 0, 1e300, mode, nullptr, 0, 0, 200, 200, -1e12, 10, 0, 0));
    }
    EXPECT_TRUE(StateOf(dst) == before);
}

// The largest accepted step, 2^24 pixels (scale exactly 2^-24 at angle 0): drawn, and each row
// reads the one column it reaches.
TEST(RotateScaleNames, LargestStepIsDrawn) {
    Tile<CImage8> src(4, 4), dst(4, 4);
    src.Clear(50);
    ASSERT_TRUE(RotateScaleTile8(dst, src, 0, 1.0 / 16777216.0, kRotateNearest, nullptr, 0, 0, 4, 4,
                                 0, 2, 0, 0));
    // Column 2 is the centre and samples column 0; its neighbours lie 2^24 pixels off.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.GetPixel(x, 2), x == 2 ? 50 : 0) << x;
}

std::vector<TProgressInfo> gReports;
bool Record(TProgressInfo* info) {
    gReports.push_back(*info);
    return false;  // asks to cancel; the draw must go on
}

// On a clock that lets every report through the throttle, the first row's report reaches the
// callback: row 0 of the clipped height, 0 percent. A cancel answer does not stop the draw.
TEST(RotateScaleNames, FirstReportIsRowZeroAndCancelIsIgnored) {
    Tile<CImage8> src(64, 64), dst(64, 64);
    src.Clear(9);
    TJumpingClockScope clock;
    gReports.clear();
    ASSERT_TRUE(RotateScaleTile8(dst, src, 0, 1, kRotateNearest, nullptr, 0, -10, 64, 40, 32, 32, 0,
                                 0, Record));
    ASSERT_FALSE(gReports.empty());
    EXPECT_EQ(gReports[0].kind, 0);
    EXPECT_EQ(gReports[0].percent, 0.0);
    EXPECT_EQ(dst.GetPixel(10, 29), 9);  // the last row was drawn
    EXPECT_EQ(dst.GetPixel(10, 30), 0);
}

}  // namespace rotate_scale_test
}  // namespace neet
