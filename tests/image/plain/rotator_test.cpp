// Rotated and scaled drawing of 32-bit images: exact copies, mirrors, rotation direction, the two
// samplers' treatment of the outside, bad arguments, wide zooms and the row-block parallel form.
#include "image/plain/rotator.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/system/cpu_dispatch.h"
#include "base/system/parallel.h"
#include "image/plain/image.h"

namespace neet {
namespace rotator_test {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kSentinel = 0x12345678u;

uint32_t Px(const CImage32& img, int x, int y) {
    return *img.PixelPtr(x, y);
}

void FillImage(CImage32& img, uint32_t v) {
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) *img.PixelPtr(x, y) = v;
}

// Every pixel different, alpha included, so that a wrong tap or a lost alpha shows.
CImage32 Varied(int w, int h) {
    CImage32 img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            *img.PixelPtr(x, y) = uint32_t((x * 37 + y * 11) & 255) << 24 |
                                  uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 |
                                  uint32_t((x ^ y) & 255);
    return img;
}

// A bilinear sample whose whole weight, 255, lies on one tap p among unequal taps: each channel
// becomes (c x 255 + 510) / 256, which lifts every channel below 255 by one; alpha 255.
uint32_t OneTap(uint32_t p) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((p >> shift & 255) * 255 + 510) >> 8) << shift;
    return out;
}

bool SameImage(const CImage32& a, const CImage32& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (Px(a, x, y) != Px(b, x, y)) return false;
    return true;
}

// Keeps the thread settings of the process as they were.
class ThreadSettings {
public:
    ThreadSettings(bool on, int count)
        : on_(IsMultiThreaded()), count_(GetConfiguredThreadCount()) {
        SetMultiThreaded(on);
        SetThreadCount(count);
    }
    ~ThreadSettings() {
        SetMultiThreaded(on_);
        SetThreadCount(count_);
    }

private:
    bool on_;
    int count_;
};

TEST(ImageRotator, AngleZeroScaleOneCopiesExactly) {
    // Even and odd sizes: the view passes half the source size, truncated, as the origin.
    for (const int w : {8, 7}) {
        for (const int h : {6, 5}) {
            const CImage32 src = Varied(w, h);
            CImage32 dst(w, h), par(w, h);
            FillImage(dst, kSentinel);
            FillImage(par, kSentinel);
            CImageRotator::Draw(dst, src, 0.0, 1.0, false, nullptr, w / 2, h / 2);
            CImageRotator::DrawParallel(par, src, 0.0, 1.0, false, nullptr, w / 2, h / 2);
            EXPECT_TRUE(SameImage(dst, src)) << w << "x" << h;
            EXPECT_TRUE(SameImage(par, src)) << w << "x" << h;
        }
    }
}

TEST(ImageRotator, QuarterTurnShowsTheSourceTurnedBack) {
    // Destination (X, Y) samples source (3 - Y, X): the top source row becomes the left column.
    const CImage32 src = Varied(4, 2);
    CImage32 dst(2, 4);
    FillImage(dst, kSentinel);
    CImageRotator::Draw(dst, src, kPi / 2, 1.0, false, nullptr, 2, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(Px(dst, x, y), Px(src, 3 - y, x)) << x << "," << y;
}

TEST(ImageRotator, HorizontalFactorMirrorsAboutTheCentre) {
    const CImage32 src = Varied(9, 6);
    const double flip[2] = {-1.0, 1.0};
    for (const bool bilinear : {false, true}) {
        CImage32 plain(9, 6), mirrored(9, 6);
        FillImage(plain, kSentinel);
        FillImage(mirrored, kSentinel);
        CImageRotator::Draw(plain, src, 0.0, 1.0, bilinear, nullptr, 4, 3);
        CImageRotator::Draw(mirrored, src, 0.0, 1.0, bilinear, flip, 4, 3);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(Px(mirrored, x, y), Px(plain, 8 - x, y)) << x << "," << y;
    }
    // Nearest at scale 1 mirrors the source itself; at a quarter turn the flip still mirrors the
    // unflipped result.
    CImage32 dst(9, 6);
    CImageRotator::Draw(dst, src, 0.0, 1.0, false, flip, 4, 3);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(Px(dst, x, y), Px(src, 8 - x, y));
    const CImage32 square = Varied(8, 8);
    CImage32 turned(8, 8), turnedFlipped(8, 8);
    CImageRotator::Draw(turned, square, kPi / 2, 1.0, false, nullptr, 4, 4);
    CImageRotator::Draw(turnedFlipped, square, kPi / 2, 1.0, false, flip, 4, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(Px(turnedFlipped, x, y), Px(turned, 7 - x, y));
}

TEST(ImageRotator, VerticalFactorMirrorsRows) {
    const CImage32 src = Varied(5, 7);
    const double flip[2] = {1.0, -1.0};
    CImage32 dst(5, 7);
    CImageRotator::Draw(dst, src, 0.0, 1.0, false, flip, 2, 3);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(dst, x, y), Px(src, x, 6 - y));
}

TEST(ImageRotator, NearestLeavesTheOutsideAndBilinearClearsIt) {
    // A 4 x 4 source centred in a 10 x 10 destination covers columns and rows 3 to 6.
    const CImage32 src = Varied(4, 4);
    CImage32 nearest(10, 10), bilinear(10, 10);
    FillImage(nearest, kSentinel);
    FillImage(bilinear, kSentinel);
    CImageRotator::Draw(nearest, src, 0.0, 1.0, false, nullptr, 2, 2);
    CImageRotator::Draw(bilinear, src, 0.0, 1.0, true, nullptr, 2, 2);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 3 && y < 7;
            EXPECT_EQ(Px(nearest, x, y), inside ? Px(src, x - 3, y - 3) : kSentinel)
                << x << "," << y;
            // The last source row and column have no neighbour below or right: cleared too.
            const bool taps = x >= 3 && x < 6 && y >= 3 && y < 6;
            if (!taps) {
                EXPECT_EQ(Px(bilinear, x, y), 0u) << x << "," << y;
            }
        }
    }
    // Whole-pixel positions weigh the top-left tap alone, made opaque when the taps differ.
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x)
            EXPECT_EQ(Px(bilinear, x, y), OneTap(Px(src, x - 3, y - 3))) << x << "," << y;
}

TEST(ImageRotator, BilinearMixesFourTapsByTheirWeights) {
    // Half a pixel between all four taps: weights 63, 63, 64 and 65 of 255 (worked by hand).
    CImage32 src(2, 2), dst(1, 1);
    *src.PixelPtr(0, 0) = 0x4000FF00u;
    *src.PixelPtr(1, 0) = 0x100000FFu;
    *src.PixelPtr(0, 1) = 0x80FF0000u;
    *src.PixelPtr(1, 1) = 0xFF0000FFu;
    CImageRotator::Draw(dst, src, 0.0, 1.0, true, nullptr, 1, 1);
    // Red 255 x 64, green 255 x 63, blue 255 x (63 + 65), each + 510 then / 256; alpha 255.
    EXPECT_EQ(Px(dst, 0, 0), 0xFF414081u);
}

TEST(ImageRotator, UniformAreasKeepTheirAlphaAndBlendsAreOpaque) {
    CImage32 src(6, 6);
    FillImage(src, 0x80112233u);
    for (int y = 0; y < 6; ++y) *src.PixelPtr(5, y) = 0x20FFFFFFu;
    CImage32 dst(12, 12);
    FillImage(dst, kSentinel);
    // Twice the size, turned a little: most samples fall between source pixels.
    CImageRotator::Draw(dst, src, 0.1, 2.0, true, nullptr, 3, 3);
    int uniform = 0, blended = 0;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const uint32_t p = Px(dst, x, y);
            if (p == 0x80112233u) {
                ++uniform;
            } else if (p != 0u) {
                EXPECT_EQ(p >> 24, 255u) << x << "," << y;
                ++blended;
            }
        }
    }
    EXPECT_GT(uniform, 10);
    EXPECT_GT(blended, 3);
}

TEST(ImageRotator, NothingIsDrawnForScaleZeroOrBadArguments) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double nanFactor[2] = {nan, 1.0};
    const double infFactor[2] = {1.0, -inf};
    const double hugeFactor[2] = {1e300, 1.0};
    struct Case {
        const char* name;
        double angle, scale;
        const double* factors;
    };
    const Case cases[] = {
        {"scale 0", 0.3, 0.0, nullptr},
        {"negative zero scale", 0.3, -0.0, nullptr},
        {"NaN angle", nan, 1.0, nullptr},
        {"infinite angle", inf, 1.0, nullptr},
        {"NaN scale", 0.0, nan, nullptr},
        {"infinite scale", 0.0, inf, nullptr},
        {"NaN horizontal factor", 0.0, 1.0, nanFactor},
        {"infinite vertical factor", 0.0, 1.0, infFactor},
        // 1 / scale is infinite, or steps of 1e300 pixels: no 64-bit fixed point holds them.
        {"denormal scale", 0.0, 1e-310, nullptr},
        {"tiny scale", 0.5, 1e-300, nullptr},
        {"huge factor", 0.0, 1.0, hugeFactor},
    };
    const CImage32 src = Varied(8, 8);
    ThreadSettings threads(true, 4);
    for (const Case& c : cases) {
        const double* f = c.factors;
        for (const bool bilinear : {false, true}) {
            for (int form = 0; form < 4; ++form) {
                CImage32 dst(8, 8);
                FillImage(dst, kSentinel);
                if (form == 0) CImageRotator::Draw(dst, src, c.angle, c.scale, bilinear, f, 4, 4);
                if (form == 1)
                    CImageRotator::DrawParallel(dst, src, c.angle, c.scale, bilinear, f, 4, 4);
                if (form == 2)
                    CImageRotator::DrawRect(dst, src, c.angle, c.scale, bilinear, f, 1, 1, 5, 5, 4,
                                            4);
                if (form == 3)
                    CImageRotator::DrawRectParallel(dst, src, c.angle, c.scale, bilinear, f, 1, 1,
                                                    5, 5, 4, 4);
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        ASSERT_EQ(Px(dst, x, y), kSentinel)
                            << c.name << " bilinear " << bilinear << " form " << form;
            }
        }
    }
}

TEST(ImageRotator, FarOriginsReadNothing) {
    // The whole mapped area lies outside the source: nearest leaves, bilinear clears.
    const CImage32 src = Varied(8, 8);
    for (const int origin : {INT_MAX, INT_MIN}) {
        for (const double scale : {1.0, 1e-9, -3.0}) {
            CImage32 nearest(16, 16), bilinear(16, 16);
            FillImage(nearest, kSentinel);
            FillImage(bilinear, kSentinel);
            CImageRotator::Draw(nearest, src, 0.7, scale, false, nullptr, origin, origin);
            CImageRotator::Draw(bilinear, src, 0.7, scale, true, nullptr, origin, origin);
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    ASSERT_EQ(Px(nearest, x, y), kSentinel) << origin << " " << scale;
                    ASSERT_EQ(Px(bilinear, x, y), 0u) << origin << " " << scale;
                }
            }
        }
    }
}

TEST(ImageRotator, ZoomedOutSpanPast32767PixelsDoesNotOverflow) {
    // At a sixteenth of the size a 2500-pixel row spans 40000 source columns; coordinates past
    // 32767 pixels no longer fit 16.16 in 32 bits.
    const int srcW = 40000;
    CImage32 src(srcW, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < srcW; ++x) *src.PixelPtr(x, y) = uint32_t(x) | uint32_t(y) << 24;
    CImage32 dst(2500, 1), par(2500, 1);
    FillImage(dst, kSentinel);
    ThreadSettings threads(true, 4);
    CImageRotator::Draw(dst, src, 0.0, 1.0 / 16, false, nullptr, 20000, 0);
    CImageRotator::DrawParallel(par, src, 0.0, 1.0 / 16, false, nullptr, 20000, 0);
    // Column X samples the centre of its 16-column stretch: 20000 + 16 (X + 1/2 - 1250).
    for (int x = 0; x < 2500; ++x) {
        ASSERT_EQ(Px(dst, x, 0), uint32_t(16 * x + 8)) << x;
        ASSERT_EQ(Px(par, x, 0), uint32_t(16 * x + 8)) << x;
    }
}

TEST(ImageRotator, WideRowPast32767PixelsCopiesAtScaleOne) {
    // 40000 columns at scale 1: both samplers read whole-pixel positions along the row.
    const int w = 40000;
    CImage32 src(w, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < w; ++x) *src.PixelPtr(x, y) = 0xFF000000u | uint32_t(x + y * w);
    CImage32 nearest(w, 2), bilinear(w, 2);
    CImageRotator::Draw(nearest, src, 0.0, 1.0, false, nullptr, w / 2, 1);
    CImageRotator::Draw(bilinear, src, 0.0, 1.0, true, nullptr, w / 2, 1);
    EXPECT_TRUE(SameImage(nearest, src));
    for (int x = 0; x < w; ++x) {
        ASSERT_EQ(Px(bilinear, x, 0), x == w - 1 ? 0u : OneTap(Px(src, x, 0))) << x;
        ASSERT_EQ(Px(bilinear, x, 1), 0u) << x;
    }
}

// The mapping worked pixel by pixel with a bounds test on every sample, the way the rows would
// be drawn without working out their inside spans first.
void ReferenceDraw(CImage32& dst, const CImage32& src, double angle, double scale, bool bilinear,
                   double fx, int originX, int originY) {
    const int w = dst.Width(), h = dst.Height(), sw = src.Width(), sh = src.Height();
    const double k = 1.0 / scale, c = std::cos(angle), s = std::sin(angle);
    const int64_t dU = int64_t(c * k * fx * 65536), dV = int64_t(s * k * fx * 65536);
    const int64_t eU = int64_t(-s * k * 65536), eV = int64_t(c * k * 65536);
    const int64_t u0 = int64_t((originX + k * (c * (-w / 2.0) * fx - s * (-h / 2.0))) * 65536);
    const int64_t v0 = int64_t((originY + k * (c * (-h / 2.0) + s * (-w / 2.0) * fx)) * 65536);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int64_t u = u0 + dU * x + eU * y + dU / 2 + eU / 2;
            const int64_t v = v0 + dV * x + eV * y + dV / 2 + eV / 2;
            uint32_t* out = dst.PixelPtr(x, y);
            if (!bilinear) {
                const int64_t sx = u >> 16, sy = v >> 16;
                if (sx >= 0 && sx < sw && sy >= 0 && sy < sh) *out = Px(src, int(sx), int(sy));
                continue;
            }
            const int64_t bu = u - 32768, bv = v - 32768, sx = bu >> 16, sy = bv >> 16;
            if (sx < 0 || sx >= sw - 1 || sy < 0 || sy >= sh - 1) {
                *out = 0;
                continue;
            }
            const uint32_t p[4] = {Px(src, int(sx), int(sy)), Px(src, int(sx) + 1, int(sy)),
                                   Px(src, int(sx), int(sy) + 1),
                                   Px(src, int(sx) + 1, int(sy) + 1)};
            if (p[0] == p[1] && p[0] == p[2] && p[0] == p[3]) {
                *out = p[0];
                continue;
            }
            const int64_t a = (bu >> 8) & 255, b = (bv >> 8) & 255;
            int64_t wt[4] = {((256 - a) * (255 - b)) >> 8, ((a + 1) * (255 - b)) >> 8,
                             ((256 - a) * b) >> 8, 0};
            wt[3] = 255 - wt[0] - wt[1] - wt[2];
            uint32_t result = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                int64_t sum = 510;
                for (int i = 0; i < 4; ++i) sum += int64_t(p[i] >> shift & 255) * wt[i];
                result |= uint32_t(sum >> 8) << shift;
            }
            *out = result;
        }
    }
}

TEST(ImageRotator, MatchesThePixelByPixelMapping) {
    // Sizes odd and even and wider than a strip of columns, turns of every quadrant, zooms both
    // ways, flipped and not: the inside spans must begin and end on exactly the columns the
    // per-pixel tests pick.
    const CImage32 src = Varied(37, 28);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int i = 0; i < 60; ++i) {
        const int w = 20 + int(next() % 141), h = 15 + int(next() % 37);
        const double angle = (int(next() % 2001) - 1000) * 0.00629;
        const double scale = (i % 7 == 6 ? -1 : 1) * (0.2 + (next() % 1000) * 0.004);
        const double fx = i % 3 == 0 ? -1.0 : 1.0;
        const double factors[2] = {fx, 1.0};
        const int ox = int(next() % 45) - 4, oy = int(next() % 36) - 4;
        const bool bilinear = i % 2 == 1;
        CImage32 expected(w, h), actual(w, h);
        FillImage(expected, kSentinel);
        FillImage(actual, kSentinel);
        ReferenceDraw(expected, src, angle, scale, bilinear, fx, ox, oy);
        CImageRotator::Draw(actual, src, angle, scale, bilinear, factors, ox, oy);
        ASSERT_TRUE(SameImage(expected, actual))
            << "case " << i << ": " << w << "x" << h << " angle " << angle << " scale " << scale;
    }
}

// Blocks of three by three pixels of four colours, two of them translucent: many 2 x 2
// neighbourhoods have four equal taps and keep them, alpha included, next to ones that mix.
CImage32 Blocks(int w, int h) {
    static const uint32_t kColours[4] = {0xFF102030u, 0x80FFFFFFu, 0x00000000u, 0xFFC08040u};
    CImage32 img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) *img.PixelPtr(x, y) = kColours[(x / 3 + 2 * (y / 3)) % 4];
    return img;
}

// Restores the best bilinear rows however a test ends.
struct BestRowsAfter {
    ~BestRowsAfter() { SetImageRotatorCpuLevel(-1); }
};

struct VectorCase {
    int sw, sh;  // source
    bool blocks;
    int w, h;  // destination
    double angle, scale;
    bool flip;
    int ox = -1, oy = -1;  // -1: the source's centre
};

TEST(ImageRotator, VectorRowsEqualTheScalarOnesAndTheMapping) {
    if (!CpuHasLevel(kCpuAvx2)) GTEST_SKIP() << "no AVX2 here";
    BestRowsAfter restore;
    const VectorCase cases[] = {
        {37, 28, false, 67, 41, 0.0, 1.0, false},    // a plain copy: one tap each
        {37, 28, false, 1, 30, 0.3, 1.2, false},     // spans of one pixel
        {37, 28, false, 7, 30, 0.3, 0.9, false},     // shorter than eight
        {37, 28, false, 8, 30, 0.0, 1.0, false},     // exactly eight
        {37, 28, false, 9, 30, -0.7, 1.1, true},     // eight and one
        {37, 28, false, 17, 30, 2.5, 1.6, false},    // two eights and one
        {37, 28, false, 150, 90, 1.1, 0.05, false},  // far zoomed out: long steps
        {37, 28, false, 150, 90, -2.9, 7.3, true},   // zoomed in: small fractions
        {37, 28, false, 80, 80, 0.8, -1.3, false},   // a negative scale
        {40, 40, true, 90, 70, 0.45, 1.7, false},    // equal taps beside mixed ones
        {40, 40, true, 90, 70, 0.0, 1.0, true},
        // The widest and tallest vector sources, read at their far ends, and one more pixel
        // (the scalar rows).
        {32767, 3, false, 200, 3, 0.0, 1.0, false, 32767 - 99, 1},
        {32768, 3, false, 200, 3, 0.0, 1.0, false, 32768 - 99, 1},
        {3, 32767, true, 200, 3, kPi / 2, 1.0, false, 1, 32767 - 99},
    };
    for (const VectorCase& c : cases) {
        const CImage32 src = c.blocks ? Blocks(c.sw, c.sh) : Varied(c.sw, c.sh);
        const double factors[2] = {c.flip ? -1.0 : 1.0, 1.0};
        const int ox = c.ox < 0 ? c.sw / 2 : c.ox, oy = c.oy < 0 ? c.sh / 2 : c.oy;
        CImage32 expected(c.w, c.h), scalar(c.w, c.h), vector(c.w, c.h);
        FillImage(expected, kSentinel);
        FillImage(scalar, kSentinel);
        FillImage(vector, kSentinel);
        ReferenceDraw(expected, src, c.angle, c.scale, true, factors[0], ox, oy);
        ASSERT_TRUE(SetImageRotatorCpuLevel(kCpuSse2));
        CImageRotator::Draw(scalar, src, c.angle, c.scale, true, factors, ox, oy);
        ASSERT_TRUE(SetImageRotatorCpuLevel(kCpuAvx2));
        CImageRotator::Draw(vector, src, c.angle, c.scale, true, factors, ox, oy);
        EXPECT_TRUE(SameImage(expected, scalar)) << c.sw << "x" << c.sh << " to " << c.w;
        EXPECT_TRUE(SameImage(scalar, vector)) << c.sw << "x" << c.sh << " to " << c.w;
        int drawn = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) drawn += Px(vector, x, y) != 0;
        EXPECT_GT(drawn, 0) << c.sw << "x" << c.sh << " to " << c.w;
    }
}

TEST(ImageRotator, AMissingProcessorLevelChangesNothing) {
    BestRowsAfter restore;
    EXPECT_FALSE(SetImageRotatorCpuLevel(kCpuSse41));  // no build of that level
    EXPECT_FALSE(SetImageRotatorCpuLevel(kCpuLevels));
    EXPECT_TRUE(SetImageRotatorCpuLevel(-1));
}

struct ParallelCase {
    double angle, scale;
    bool bilinear;
    bool flip;
    int x, y, w, h;  // w = INT_MAX: the whole destination
};

TEST(ImageRotator, SerialEqualsParallel) {
    const ParallelCase cases[] = {
        {0.5236, 0.5, true, false, 0, 0, INT_MAX, 0},
        {0.5236, 0.5, false, false, 0, 0, INT_MAX, 0},
        {-2.0, 1.7, true, true, 0, 0, INT_MAX, 0},
        {1.0, 0.13, false, true, 0, 0, INT_MAX, 0},
        {3.0, 3.3, true, false, 5, 7, 40, 31},
        {0.2, 0.9, false, false, 60, 50, -45, -33},   // negative width and height
        {0.2, 0.9, true, false, -20, -20, 200, 200},  // larger than the destination
        {0.8, 1.2, true, false, 10, 30, 50, 2},       // fewer rows than threads
        {0.8, 1.2, true, false, 10, 30, 50, 1},
    };
    const CImage32 src = Varied(70, 50);
    ThreadSettings threads(true, 8);
    for (const ParallelCase& c : cases) {
        const double flip[2] = {-1.0, 1.0};
        const double* f = c.flip ? flip : nullptr;
        CImage32 serial(67, 61), parallel(67, 61);
        FillImage(serial, kSentinel);
        FillImage(parallel, kSentinel);
        if (c.w == INT_MAX) {
            CImageRotator::Draw(serial, src, c.angle, c.scale, c.bilinear, f, 35, 25);
            CImageRotator::DrawParallel(parallel, src, c.angle, c.scale, c.bilinear, f, 35, 25);
        } else {
            CImageRotator::DrawRect(serial, src, c.angle, c.scale, c.bilinear, f, c.x, c.y, c.w,
                                    c.h, 35, 25);
            CImageRotator::DrawRectParallel(parallel, src, c.angle, c.scale, c.bilinear, f, c.x,
                                            c.y, c.w, c.h, 35, 25);
        }
        EXPECT_TRUE(SameImage(serial, parallel)) << c.angle << " " << c.scale;
        int changed = 0;
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 67; ++x) changed += Px(serial, x, y) != kSentinel;
        EXPECT_GT(changed, 0) << c.angle << " " << c.scale;
    }
}

TEST(ImageRotator, RectangleDrawsOnlyItsPixels) {
    const CImage32 src = Varied(40, 40);
    CImage32 whole(30, 30);
    CImageRotator::Draw(whole, src, 0.4, 1.3, true, nullptr, 20, 20);
    // Given from its far corner with negative sizes, serially and in parallel.
    ThreadSettings threads(true, 3);
    for (const bool parallel : {false, true}) {
        CImage32 part(30, 30);
        FillImage(part, kSentinel);
        if (parallel)
            CImageRotator::DrawRectParallel(part, src, 0.4, 1.3, true, nullptr, 17, 21, -12, -9, 20,
                                            20);
        else
            CImageRotator::DrawRect(part, src, 0.4, 1.3, true, nullptr, 17, 21, -12, -9, 20, 20);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 30; ++x) {
                // Columns 5 to 16 and rows 12 to 20: the rectangle's far edges are not included.
                const bool inside = x >= 5 && x < 17 && y >= 12 && y < 21;
                ASSERT_EQ(Px(part, x, y), inside ? Px(whole, x, y) : kSentinel)
                    << x << "," << y << " parallel " << parallel;
            }
        }
    }
}

TEST(ImageRotator, ExtremeRectanglesAreClipped) {
    const CImage32 src = Varied(10, 10);
    const int rects[][4] = {
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
        {0, 0, INT_MIN, INT_MIN},
        {INT_MAX, 0, INT_MAX, 10},
        {-5, -5, 0, 100},
        {3, 3, -1, -1},
    };
    ThreadSettings threads(true, 4);
    for (const auto& r : rects) {
        CImage32 serial(10, 10), parallel(10, 10);
        FillImage(serial, kSentinel);
        FillImage(parallel, kSentinel);
        CImageRotator::DrawRect(serial, src, 0.3, 1.0, true, nullptr, r[0], r[1], r[2], r[3], 5, 5);
        CImageRotator::DrawRectParallel(parallel, src, 0.3, 1.0, true, nullptr, r[0], r[1], r[2],
                                        r[3], 5, 5);
        EXPECT_TRUE(SameImage(serial, parallel)) << r[0] << " " << r[1] << " " << r[2];
    }
    // {3, 3, -1, -1} is the single pixel (2, 2).
    CImage32 one(10, 10);
    FillImage(one, kSentinel);
    CImageRotator::DrawRect(one, src, 0.0, 1.0, false, nullptr, 3, 3, -1, -1, 5, 5);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(Px(one, x, y), (x == 2 && y == 2) ? Px(src, 2, 2) : kSentinel);
}

TEST(ImageRotator, JobsBeyondTheRowsDrawNothing) {
    const CImage32 src = Varied(10, 10);
    CImage32 dst(10, 10);
    FillImage(dst, kSentinel);
    TRotatorJob job;
    job.destination = &dst;
    job.source = &src;
    job.rowsPerJob = 3;
    job.scale = 1.0;
    job.rectW = 10;
    job.rectH = 10;
    job.originX = 5;
    job.originY = 5;
    TParallelFuncParam param;
    param.item = &job;
    // Rows 9 only for job 3; job 4 starts past the last row.
    job.jobIndex = 4;
    CImageRotator::DrawRows(&param);
    job.jobIndex = 3;
    CImageRotator::DrawRows(&param);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(Px(dst, x, y), y == 9 ? Px(src, x, y) : kSentinel);
    job.jobIndex = 0;
    job.scale = 0.0;
    CImageRotator::DrawRows(&param);
    EXPECT_EQ(Px(dst, 0, 0), kSentinel);
}

// A screen-like image without storage, and one whose pixels sit elsewhere than one block.
class CEmpty32 : public CImage32 {
public:
    CEmpty32() : CImage32(NoStorage{}) {}
};

// Columns stored one after another: neither row neighbours nor rows are where a plain block
// would have them.
class CColumnMajor32 : public CImage32 {
public:
    explicit CColumnMajor32(const CImage32& from) : CImage32(from.Width(), from.Height()) {
        for (int y = 0; y < from.Height(); ++y)
            for (int x = 0; x < from.Width(); ++x) *PixelPtrUnchecked(x, y) = Px(from, x, y);
    }
    bool IsLinear() const override { return false; }
    uint32_t* PixelPtr(int x, int y) override {
        return x >= 0 && x < width && y >= 0 && y < height ? PixelPtrUnchecked(x, y) : nullptr;
    }
    const uint32_t* PixelPtr(int x, int y) const override {
        return x >= 0 && x < width && y >= 0 && y < height ? PixelPtrUnchecked(x, y) : nullptr;
    }
    uint32_t* PixelPtrUnchecked(int x, int y) override {
        return reinterpret_cast<uint32_t*>(pixels) + ptrdiff_t(x) * height + y;
    }
    const uint32_t* PixelPtrUnchecked(int x, int y) const override {
        return reinterpret_cast<const uint32_t*>(pixels) + ptrdiff_t(x) * height + y;
    }
};

TEST(ImageRotator, EmptyImagesAreHarmless) {
    const CEmpty32 empty;
    CImage32 dst(6, 6);
    FillImage(dst, kSentinel);
    CImageRotator::Draw(dst, empty, 0.2, 1.0, false, nullptr, 0, 0);
    EXPECT_EQ(Px(dst, 3, 3), kSentinel);
    CImageRotator::DrawParallel(dst, empty, 0.2, 1.0, true, nullptr, 0, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(Px(dst, x, y), 0u);
    CEmpty32 emptyDst;
    const CImage32 src = Varied(4, 4);
    CImageRotator::Draw(emptyDst, src, 0.2, 1.0, true, nullptr, 2, 2);
    CImageRotator::DrawParallel(emptyDst, src, 0.2, 1.0, true, nullptr, 2, 2);
    EXPECT_EQ(emptyDst.Width(), 0);
    // A single-column source has no 2 x 2 neighbourhood anywhere.
    const CImage32 column = Varied(1, 9);
    CImage32 cleared(5, 5);
    FillImage(cleared, kSentinel);
    CImageRotator::Draw(cleared, column, 0.0, 1.0, true, nullptr, 0, 4);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(cleared, x, y), 0u);
}

TEST(ImageRotator, SourcesAddressedPixelByPixelDrawTheSame) {
    const CImage32 src = Varied(23, 17);
    const CColumnMajor32 addressed(src);
    for (const bool bilinear : {false, true}) {
        CImage32 a(30, 30), b(30, 30);
        FillImage(a, kSentinel);
        FillImage(b, kSentinel);
        CImageRotator::Draw(a, src, 0.9, 1.4, bilinear, nullptr, 11, 8);
        CImageRotator::Draw(b, addressed, 0.9, 1.4, bilinear, nullptr, 11, 8);
        EXPECT_TRUE(SameImage(a, b)) << bilinear;
    }
}

}  // namespace rotator_test
}  // namespace neet
