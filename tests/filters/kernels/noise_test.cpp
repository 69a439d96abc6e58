// Noise kernels: the draws in pixel order from the fixed seed against a reference that takes
// them one by one from the process-wide generator, transparent pixels taking none, every depth
// and type with and without a selection, coverage 0, threads, and refused amounts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/numeric/random.h"
#include "base/system/parallel.h"
#include "filters/kernels/noise.h"
#include "tests/filters/kernels/kernel_test_images.h"

namespace neet {
namespace noise_test {

using namespace kernel_test;

// Only the call that fits Img is compiled, since if constexpr discards the others. The type
// argument reaches the kernel at 32 and 64 bits; at 1, 8 and 16 bits it is dropped.
template <class Img>
bool Run(const CImageFilter& job, Img& img, double amount, int type) {
    if constexpr (Img::kBitsPerPixel == 1) return Noise1(job, img, amount);
    if constexpr (Img::kBitsPerPixel == 8) return Noise8(job, img, amount);
    if constexpr (Img::kBitsPerPixel == 16) return Noise16(job, img, amount);
    if constexpr (Img::kBitsPerPixel == 32) return Noise32(job, img, amount, type);
    if constexpr (Img::kBitsPerPixel == 64) return Noise64(job, img, amount, type);
}

// Blends one channel of s bits, new value v over old value o, at coverage k from 0 to 255. Both
// ends return early, so they give back one input exactly.
uint64_t Mix(uint64_t v, uint64_t o, int k, int s) {
    if (k == 0) return o;
    if (k == 255) return v;
    if (s == 8) {
        // Truncating division by 255 done with shifts. The + 1 lets equal inputs come back
        // unchanged: 255 over 255 gives t = 65026, then (254 + 65026) >> 8 = 255, where 65025
        // would end at 254. With v = 200, o = 100 and k = 128, t is 38301 and the result 150.
        const uint64_t t = v * k + o * (255 - k) + 1;
        return ((t >> 8) + t) >> 8;
    }
    // Coverage is stretched to 16 bits, 255 becoming 65535 and 128 becoming 32896, so the same
    // shifts work with 65535 as the divisor.
    const uint64_t w = uint64_t(k) * 257, t = v * w + o * (65535 - w) + 1;
    return ((t >> 16) + t) >> 16;
}

// The rule pixel by pixel, drawing from SRand(0) and Rand().
template <class Img>
void Reference(const CImageFilter& job, Img& img, double amount, int type) {
    // Reseeding first makes the result independent of whatever drew from the shared generator
    // before.
    SRand(0);
    constexpr int bits = Img::kBitsPerPixel;
    const int s = bits >= 32 ? bits / 4 : (bits == 1 ? 8 : bits);
    const int64_t top = (int64_t(1) << s) - 1;
    // A channel moves by Rand() % a - h, that is from -h to a - 1 - h. With 8-bit channels amount
    // 0.3 gives a = 76, h = 38 and moves of -38 to 37. The floor of 1 keeps the modulus from being
    // zero.
    const int a = std::max(1, int(std::min(amount, 1.0) * top)), h = a >> 1;
    // Pixels cut off by the image or the job's rectangle are not visited, so they do not move the
    // sequence on.
    const int x0 = std::max(0, job.rect.x), x1 = std::min(img.width, job.rect.x + job.rect.w);
    const int y0 = std::max(0, job.rect.y), y1 = std::min(img.height, job.rect.y + job.rect.h);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Coverage has no say in whether a draw is taken: a pixel at 0 still uses up its
            // numbers.
            const int k = job.mask ? job.mask->GetPixel(x + job.offsetX, y + job.offsetY) : 255;
            const uint64_t o = img.GetPixel(x, y);
            if (bits == 1) {
                // A flip happens t times in 256. The cap of 128 means the full amount flips about
                // half the pixels; amount 0.3 gives t = 76.
                const int t = std::clamp(int(std::min(amount, 1.0) * 255), 1, 128);
                const bool flip = (Rand() & 0xFF) < t;
                if (flip && k >= 128) img.SetPixel(x, y, typename Img::Pixel(o ^ 1));
                continue;
            }
            uint64_t n = o;
            if (bits <= 16) {
                n = uint64_t(std::clamp(int64_t(o) + Rand() % a - h, int64_t(0), top));
            } else {
                // The top channel is tested before Rand() is called, so skipping here leaves the
                // sequence where it was.
                if ((o >> (3 * s)) == 0) continue;
                // Type 0 takes three draws, for the channels from high to low; type 1 takes one
                // and shares it; other types take none, which leaves n equal to o.
                int64_t d[3] = {0, 0, 0};
                if (type == 0)
                    for (int64_t& v : d) v = Rand() % a - h;
                else if (type == 1)
                    d[0] = d[1] = d[2] = Rand() % a - h;
                // The top channel is carried over and the three below it start at zero, ready for
                // the OR.
                n = o & (uint64_t(top) << (3 * s));
                for (int c = 0; c < 3; ++c) {
                    const int sh = (2 - c) * s;
                    n |= uint64_t(std::clamp(int64_t((o >> sh) & top) + d[c], int64_t(0), top))
                         << sh;
                }
            }
            uint64_t out = 0;
            // At 32 and 64 bits the four channels are mixed one by one; at 8 and 16 bits the pixel
            // is a single channel. The top channel mixes with itself and so keeps its value.
            const int cs = bits >= 32 ? s : bits;
            for (int sh = 0; sh < bits; sh += cs)
                out |= Mix((n >> sh) & ((uint64_t(1) << cs) - 1),
                           (o >> sh) & ((uint64_t(1) << cs) - 1), k, cs)
                       << sh;
            img.SetPixel(x, y, typename Img::Pixel(out));
        }
}

template <class Img>
void CheckAgainstReference(int type) {
    const int W = 290, H = 300;
    Img src;
    FillRandom(src, W, H, 21u + Img::kBitsPerPixel);
    CImageTile8 mask;
    // The mask is larger than the image, so the offsets below stay inside it: in the third case x
    // from 50 to 289 reads columns 30 to 269.
    SoftSelection(mask, 320, 320, 9);
    struct Case {
        double amount;
        bool masked;
        TRect rect;
        int ox, oy;
    };
    // Rectangles that run past the left, top and right edges exercise the clipping, and their
    // offsets differ in sign.
    const Case cases[] = {
        {1.0, false, TRect(0, 0, W, H), 0, 0},
        {0.3, true, TRect(-7, -3, 240, 280), 7, 3},
        {100.0 / 255, true, TRect(50, 130, 300, 100), -20, 4},
        {1.0 / 255, false, TRect(0, 0, W, H), 0, 0},
    };
    for (const Case& c : cases) {
        CImageFilter job = WholeJob(W, H, c.masked ? &mask : nullptr, c.ox, c.oy);
        job.rect = c.rect;
        Img got, want;
        CopyImage(got, src);
        CopyImage(want, src);
        ASSERT_TRUE(Run(job, got, c.amount, type));
        Reference(job, want, c.amount, type);
        EXPECT_EQ(FirstDifference(got, want), "")
            << Img::kBitsPerPixel << " bits, type " << type << ", amount " << c.amount;
    }
}

TEST(NoiseTest, EveryDepthDrawsInPixelOrder) {
    // These types cover three draws, one draw and no draw per pixel. The lower depths ignore the
    // type, so one pass each is enough.
    for (int type : {0, 1, 2}) {
        CheckAgainstReference<CImageTile32>(type);
        CheckAgainstReference<CImageTile64>(type);
    }
    CheckAgainstReference<CImageTile8>(0);
    CheckAgainstReference<CImageTile16>(0);
    CheckAgainstReference<CImageTile1>(0);
}

// A transparent pixel takes no draw: the opaque pixel after it gets the next three.
TEST(NoiseTest, TransparentPixelsTakeNoDraw) {
    CImageTile32 img(3, 1);
    img.SetPixel(0, 0, 0xFF808080);
    img.SetPixel(1, 0, 0x00808080);
    img.SetPixel(2, 0, 0xFF808080);
    ASSERT_TRUE(Noise32(WholeJob(3, 1), img, 1.0, kNoiseColor));
    SRand(0);
    int r[6];
    // Full amount gives a = 255 and h = 127. The six numbers are three for each opaque pixel; had
    // the middle pixel drawn, the last one would not match r + 3.
    for (int& v : r) v = Rand() % 255 - 127;
    auto expect = [](const int* d) {
        uint32_t p = 0xFF000000u;
        // The first draw goes to bits 16 to 23, the next to 8 to 15, the last to 0 to 7.
        for (int c = 0; c < 3; ++c) p |= uint32_t(std::clamp(0x80 + d[c], 0, 255)) << (16 - 8 * c);
        return p;
    };
    EXPECT_EQ(img.GetPixel(0, 0), expect(r));
    EXPECT_EQ(img.GetPixel(1, 0), 0x00808080u);
    EXPECT_EQ(img.GetPixel(2, 0), expect(r + 3));
}

// Amount 1/255 gives a = 1, h = 0: nothing moves; at amount 1 a 64-bit image only darkens.
TEST(NoiseTest, AmountEdges) {
    CImageTile32 src;
    FillRandom(src, 200, 140, 4);
    CImageTile32 img;
    CopyImage(img, src);
    ASSERT_TRUE(Noise32(WholeJob(200, 140), img, 1.0 / 255, kNoiseColor));
    EXPECT_EQ(FirstDifference(img, src), "");

    CImageTile64 deep(64, 64);
    deep.Clear(~uint64_t(0));
    ASSERT_TRUE(Noise64(WholeJob(64, 64), deep, 1.0, kNoiseMonochrome));
    bool lowered = false;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint64_t p = deep.GetPixel(x, y);
            ASSERT_EQ(p >> 48, 0xFFFFu);
            const uint64_t r = (p >> 32) & 0xFFFF;
            // With 16-bit channels h is 32767, so white can fall to 32768 at the lowest, while
            // upward moves are clamped back to 65535.
            ASSERT_GE(r, 65535u - 32767u);
            lowered |= r < 65535;
        }
    EXPECT_TRUE(lowered);
}

// Coverage 0 keeps 16-bit channels at their exact value (65535 stays 65535).
TEST(NoiseTest, CoverageZeroLeavesWordsAlone) {
    CImageTile64 deep(40, 40);
    deep.Clear(~uint64_t(0));
    CImageTile16 words(40, 40);
    words.Clear(65535);
    CImageTile8 mask(40, 40);
    // Only the right half is selected; the loop below compares the left half, at coverage 0.
    mask.FillRect(20, 0, 20, 40, 200);
    ASSERT_TRUE(Noise64(WholeJob(40, 40, &mask), deep, 0.5, kNoiseColor));
    ASSERT_TRUE(Noise16(WholeJob(40, 40, &mask), words, 0.5));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(deep.GetPixel(x, y), ~uint64_t(0));
            ASSERT_EQ(words.GetPixel(x, y), 65535);
        }
}

template <class Img>
void CheckThreads(int type) {
    Img src;
    FillRandom(src, 600, 700, 31);
    CImageTile8 mask;
    SoftSelection(mask, 600, 700, 8);
    Img a, b;
    CopyImage(a, src);
    CopyImage(b, src);
    // The serial run comes first, so threading is switched on again by the time both results are
    // compared.
    SetMultiThreaded(false);
    ASSERT_TRUE(Run(WholeJob(600, 700, &mask), a, 0.6, type));
    SetMultiThreaded(true);
    ASSERT_TRUE(Run(WholeJob(600, 700, &mask), b, 0.6, type));
    EXPECT_EQ(FirstDifference(a, b), "") << Img::kBitsPerPixel;
}

TEST(NoiseTest, ThreadsGiveTheSerialResult) {
    CheckThreads<CImageTile32>(kNoiseColor);
    CheckThreads<CImageTile64>(kNoiseMonochrome);
    CheckThreads<CImageTile8>(0);
    CheckThreads<CImageTile1>(0);
}

// NaN, 0, negative and -inf are refused with nothing changed; +inf and 7 act as 1.
TEST(NoiseTest, BadAmounts) {
    CImageTile32 src;
    FillRandom(src, 150, 150, 5);
    for (double bad : {std::nan(""), 0.0, -0.5, -std::numeric_limits<double>::infinity()}) {
        CImageTile32 img;
        CopyImage(img, src);
        EXPECT_FALSE(Noise32(WholeJob(150, 150), img, bad, kNoiseColor)) << bad;
        CImageTile1 bits(10, 10);
        EXPECT_FALSE(Noise1(WholeJob(10, 10), bits, bad));
        EXPECT_EQ(FirstDifference(img, src), "");
    }
    CImageTile32 one, big;
    CopyImage(one, src);
    CopyImage(big, src);
    ASSERT_TRUE(Noise32(WholeJob(150, 150), one, 1.0, kNoiseColor));
    for (double large : {7.0, std::numeric_limits<double>::infinity()}) {
        // The kernel works in place, so each amount has to start again from the source.
        CopyImage(big, src);
        ASSERT_TRUE(Noise32(WholeJob(150, 150), big, large, kNoiseColor));
        EXPECT_EQ(FirstDifference(one, big), "");
    }
}

}  // namespace noise_test
}  // namespace neet
