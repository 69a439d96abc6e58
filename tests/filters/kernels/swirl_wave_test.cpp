// Swirl and wave kernels: no movement leaves every depth byte for byte, a pixel reads where the
// maps put it (worked out by hand on pixel centres), reads past the edge take the edge, colours
// of clear pixels never bleed in, the selection mixes by coverage, 1, 2 and 8 threads agree, and
// settings that are not numbers or out of range are held to their bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "base/system/parallel.h"
#include "filters/kernels/kernel_rows.h"
#include "filters/kernels/swirl_wave.h"
#include "tests/filters/kernels/kernel_test_images.h"

namespace neet {
namespace swirl_wave_test {

using namespace kernel_test;

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Which distortion a case runs, with its settings.
struct TDistort {
    bool swirl = true;
    double a = 0;  // swirl angle, or wave amplitude
    double b = 0;  // wave length
};

template <class Img>
bool Distort(const CImageFilter& job, Img& img, const Img& copy, const TDistort& d) {
    constexpr int bits = Img::kBitsPerPixel;
    if (d.swirl) {
        if constexpr (bits == 8) return Swirl8(job, img, copy, d.a);
        if constexpr (bits == 16) return Swirl16(job, img, copy, d.a);
        if constexpr (bits == 32) return Swirl32(job, img, copy, d.a);
        if constexpr (bits == 64) return Swirl64(job, img, copy, d.a);
    } else {
        if constexpr (bits == 8) return Wave8(job, img, copy, d.a, d.b);
        if constexpr (bits == 16) return Wave16(job, img, copy, d.a, d.b);
        if constexpr (bits == 32) return Wave32(job, img, copy, d.a, d.b);
        if constexpr (bits == 64) return Wave64(job, img, copy, d.a, d.b);
    }
    return false;
}

// A random image of w x h filtered whole (or under the mask) from a copy of itself.
template <class Img>
void Filtered(const TDistort& d, int w, int h, Img& src, Img& out,
              const CImageTile8* mask = nullptr, uint32_t seed = 7) {
    FillRandom(src, w, h, seed);
    CopyImage(out, src);
    ASSERT_TRUE(Distort(WholeJob(w, h, mask), out, src, d));
}

const TDistort kStill[] = {
    {true, 0.0, 0.0},     {true, -0.0, 0.0}, {false, 0.0, 40.0},
    {false, 0.0, 1e-300}, {true, kNaN, 0.0}, {false, kNaN, 30.0},
};

template <class Img>
void CheckStill() {
    for (const TDistort& d : kStill) {
        SCOPED_TRACE(std::string(d.swirl ? "swirl " : "wave ") + std::to_string(d.a));
        Img src, out;
        Filtered(d, 300, 260, src, out);
        EXPECT_EQ(FirstDifference(out, src), "");
    }
}

TEST(SwirlWaveTest, NoMovementLeavesEveryDepthByteForByte) {
    CheckStill<CImageTile8>();
    CheckStill<CImageTile16>();
    CheckStill<CImageTile32>();
    CheckStill<CImageTile64>();
}

// On a 201 x 201 image the centre is pixel 100's centre and the swirl's radius 100.5.
TEST(SwirlWaveTest, TheMapsByHand) {
    const double t = 1.0 - 50.0 / 100.5;
    const double quarter = (kPi / 2) / (t * t);  // a quarter turn 50 pixels out
    struct Case {
        TDistort d;
        double px, py, sx, sy;
    };
    const Case cases[] = {
        {{true, quarter, 0}, 150.5, 100.5, 100.5, 150.5},
        {{true, -quarter, 0}, 150.5, 100.5, 100.5, 50.5},
        {{true, quarter, 0}, 100.5, 100.5, 100.5, 100.5},  // the centre stays
        {{true, quarter, 0}, 0.5, 0.5, 0.5, 0.5},          // outside the disc
        {{true, quarter, 0}, 201.0, 100.5, 201.0, 100.5},  // exactly on the rim
        // Ten pixels out a quarter wavelength: pushed out by the whole amplitude.
        {{false, 10, 40}, 110.5, 100.5, 120.5, 100.5},
        {{false, 10, 40}, 100.5, 90.5, 100.5, 80.5},
        // Half a wavelength: not moved; three quarters: pulled in.
        {{false, 10, 40}, 120.5, 100.5, 120.5, 100.5},
        {{false, 10, 40}, 130.5, 100.5, 120.5, 100.5},
        {{false, 10, 40}, 100.5, 100.5, 100.5, 100.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.px) + ", " + std::to_string(c.py));
        double sx = 0, sy = 0;
        if (c.d.swirl)
            SwirlSource(201, 201, c.d.a, c.px, c.py, sx, sy);
        else
            WaveSource(201, 201, c.d.a, c.d.b, c.px, c.py, sx, sy);
        EXPECT_NEAR(sx, c.sx, 1e-9);
        EXPECT_NEAR(sy, c.sy, 1e-9);

        // The kernel's pixel there is the copy's pixel at the source, exactly.
        CImageTile32 src, out;
        Filtered(c.d, 201, 201, src, out);
        const int x = int(c.px), y = int(c.py);
        if (x < 201) {
            EXPECT_EQ(out.GetPixel(x, y), src.GetPixel(int(c.sx), int(c.sy)));
        }
    }
}

// Between pixel centres a 16-bit ramp reads the ramp's value at the position (to the 8-bit
// weights), from the formula worked out here on its own.
TEST(SwirlWaveTest, BetweenCentresTheRampReadsThePosition) {
    const int w = 240, h = 200;
    CImageTile16 ramp, out;
    ramp.Resize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ramp.SetPixel(x, y, uint16_t(x * 250));
    for (double angle : {0.7, -2.9, 9.0}) {
        CopyImage(out, ramp);
        ASSERT_TRUE(Swirl16(WholeJob(w, h), out, ramp, angle));
        const double cx = 120, cy = 100, r = 100;
        for (int y = 10; y < h; y += 23)
            for (int x = 15; x < w; x += 19) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                const double t = std::max(0.0, 1 - std::hypot(dx, dy) / r);
                const double a = angle * t * t;
                const double u = cx + std::cos(a) * dx - std::sin(a) * dy - 0.5;
                const double expected = std::min(std::max(u, 0.0), double(w - 1)) * 250;
                EXPECT_NEAR(out.GetPixel(x, y), expected, 250.0 / 256 + 1) << x << ", " << y;
            }
    }
}

// Reads past the image take the edge pixel: a wave that pushes the right and bottom edges out.
TEST(SwirlWaveTest, ReadsPastTheEdgeTakeTheEdge) {
    // Pixel (195, 100) is 94.5 out; a wavelength of 4 x 94.5 pushes it out by the amplitude.
    const TDistort d{false, 50, 378};
    CImageTile32 src, out;
    Filtered(d, 201, 201, src, out);
    EXPECT_EQ(out.GetPixel(195, 100), src.GetPixel(200, 100));
    EXPECT_EQ(out.GetPixel(100, 195), src.GetPixel(100, 200));
    EXPECT_EQ(out.GetPixel(5, 100), src.GetPixel(0, 100));
    EXPECT_EQ(out.GetPixel(100, 5), src.GetPixel(100, 0));
}

// Opaque red everywhere and clear pixels that hold green: no colour but red ever shows.
TEST(SwirlWaveTest, ColoursOfClearPixelsNeverBleedIn) {
    CImageTile32 src, out;
    src.Resize(160, 140);
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 160; ++x)
            src.SetPixel(x, y, (x / 3 + y / 2) % 2 ? 0xFFFF0000u : 0x0000FF00u);
    for (const TDistort& d : {TDistort{true, 5.0, 0}, TDistort{false, 3.3, 17}}) {
        CopyImage(out, src);
        ASSERT_TRUE(Distort(WholeJob(160, 140), out, src, d));
        int partial = 0;
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 160; ++x) {
                const uint32_t p = out.GetPixel(x, y);
                const uint32_t alpha = p >> 24;
                if (alpha == 0) continue;
                partial += alpha != 255;
                ASSERT_EQ(p & 0xFFFFFFu, 0xFF0000u) << x << ", " << y;
            }
        EXPECT_GT(partial, 100);
    }
}

template <class Img>
void CheckSelection(const TDistort& d) {
    const int w = 260, h = 200;
    Img src, whole, masked;
    Filtered(d, w, h, src, whole);
    CImageTile8 mask;
    SoftSelection(mask, w, h, 3);
    CopyImage(masked, src);
    ASSERT_TRUE(Distort(WholeJob(w, h, &mask), masked, src, d));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto k = mask.GetPixel(x, y);
            const auto expected = kernels::Cover<Img>(whole.GetPixel(x, y), src.GetPixel(x, y), k);
            ASSERT_EQ(masked.GetPixel(x, y), expected) << x << ", " << y << " at " << int(k);
        }
}

TEST(SwirlWaveTest, TheSelectionMixesByCoverage) {
    for (const TDistort& d : {TDistort{true, 4.0, 0}, TDistort{false, 6.0, 25}}) {
        CheckSelection<CImageTile8>(d);
        CheckSelection<CImageTile16>(d);
        CheckSelection<CImageTile32>(d);
        CheckSelection<CImageTile64>(d);
    }
}

// Only the rectangle changes; a rectangle past the image and an empty one are fine.
TEST(SwirlWaveTest, OnlyTheRectangleChanges) {
    CImageTile32 src, out;
    FillRandom(src, 300, 300, 9);
    CopyImage(out, src);
    CImageFilter job = WholeJob(300, 300);
    job.rect = TRect(100, 120, 400, 50);
    ASSERT_TRUE(Swirl32(job, out, src, 3.0));
    int changed = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            const bool inside = y >= 120 && y < 170 && x >= 100;
            if (!inside)
                ASSERT_EQ(out.GetPixel(x, y), src.GetPixel(x, y)) << x << ", " << y;
            else
                changed += out.GetPixel(x, y) != src.GetPixel(x, y);
        }
    EXPECT_GT(changed, 1000);
    job.rect = TRect(0, 0, 0, 0);
    EXPECT_TRUE(Swirl32(job, out, src, 3.0));
    job.rect = TRect(-500, -500, 100, 100);
    EXPECT_TRUE(Wave32(job, out, src, 3.0, 10));
}

template <class Img>
void CheckThreads(const TDistort& d) {
    Img src;
    FillRandom(src, 530, 410, 21);
    CImageTile8 mask;
    SoftSelection(mask, 530, 410, 4);
    Img first;
    for (int threads : {1, 2, 8}) {
        SetThreadCount(threads);
        Img out;
        CopyImage(out, src);
        ASSERT_TRUE(Distort(WholeJob(530, 410, &mask), out, src, d));
        if (threads == 1)
            CopyImage(first, out);
        else
            EXPECT_EQ(FirstDifference(out, first), "") << threads << " threads";
    }
    SetThreadCount(0);
}

TEST(SwirlWaveTest, OneTwoAndEightThreadsAgree) {
    for (const TDistort& d : {TDistort{true, -7.5, 0}, TDistort{false, 12.0, 33}}) {
        CheckThreads<CImageTile32>(d);
        CheckThreads<CImageTile64>(d);
        CheckThreads<CImageTile8>(d);
    }
}

TEST(SwirlWaveTest, SettingsAreHeldToTheirBounds) {
    struct Case {
        double (*clamp)(double);
        double in, out;
    };
    const Case cases[] = {
        {ClampSwirlAngle, kNaN, 0.0},
        {ClampSwirlAngle, kMaxSwirlAngle, kMaxSwirlAngle},
        {ClampSwirlAngle, std::nextafter(kMaxSwirlAngle, kInf), kMaxSwirlAngle},
        {ClampSwirlAngle, -kInf, -kMaxSwirlAngle},
        {ClampSwirlAngle, -1.25, -1.25},
        {ClampWaveAmplitude, kNaN, 0.0},
        {ClampWaveAmplitude, kMaxWaveAmplitude, kMaxWaveAmplitude},
        {ClampWaveAmplitude, std::nextafter(kMaxWaveAmplitude, kInf), kMaxWaveAmplitude},
        {ClampWaveAmplitude, -kInf, -kMaxWaveAmplitude},
        {ClampWaveLength, kNaN, kMinWaveLength},
        {ClampWaveLength, 0.0, kMinWaveLength},
        {ClampWaveLength, -5.0, kMinWaveLength},
        {ClampWaveLength, kMinWaveLength, kMinWaveLength},
        {ClampWaveLength, std::nextafter(kMinWaveLength, 0.0), kMinWaveLength},
        {ClampWaveLength, kInf, kMaxWaveLength},
        {ClampWaveLength, 64.0, 64.0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.clamp(c.in), c.out) << c.in;

    // Out of range runs as the bound; nothing absurd crashes.
    CImageTile32 src, far, bound;
    Filtered(TDistort{true, 1e300, 0}, 200, 180, src, far);
    Filtered(TDistort{true, kMaxSwirlAngle, 0}, 200, 180, src, bound);
    EXPECT_EQ(FirstDifference(far, bound), "");
    Filtered(TDistort{false, 1e300, -kInf}, 200, 180, src, far);
    Filtered(TDistort{false, kMaxWaveAmplitude, kMinWaveLength}, 200, 180, src, bound);
    EXPECT_EQ(FirstDifference(far, bound), "");
    Filtered(TDistort{false, kInf, kNaN}, 200, 180, src, far);
}

// A copy of another size is refused and nothing changes; tiny images work.
TEST(SwirlWaveTest, BadCopiesAndTinyImages) {
    CImageTile32 src, other, out;
    FillRandom(src, 100, 80, 1);
    FillRandom(other, 100, 81, 1);
    CopyImage(out, src);
    EXPECT_FALSE(Swirl32(WholeJob(100, 80), out, other, 2.0));
    EXPECT_FALSE(Wave32(WholeJob(100, 80), out, other, 2.0, 9));
    EXPECT_EQ(FirstDifference(out, src), "");
    for (int size : {1, 2}) {
        CImageTile8 one, copy;
        FillRandom(one, size, size, 2);
        CopyImage(copy, one);
        EXPECT_TRUE(Swirl8(WholeJob(size, size), one, copy, 3.0));
        EXPECT_TRUE(Wave8(WholeJob(size, size), one, copy, 30.0, 2));
    }
}

}  // namespace swirl_wave_test
}  // namespace neet
