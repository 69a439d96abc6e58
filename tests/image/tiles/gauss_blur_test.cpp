// The Gaussian blur of tiled images: its weights, the switch between the direct convolution and
// the box passes, every depth against a pixel-by-pixel reference with and without a mask and
// rectangle, the edges of the rectangle, the mask mix, threads, and failures that leave the
// image as it was.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/system/alloc_fault.h"
#include "base/system/clock.h"
#include "base/system/cpu_dispatch.h"
#include "base/system/parallel.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/gauss_blur.h"
#include "image/tiles/tile_image.h"
#include "tests/image/tiles/gauss_reference.h"

namespace neet {
namespace gauss_blur_test {

template <class Img>
typename Img::Pixel Opaque(uint64_t grey) {
    if constexpr (Img::kBitsPerPixel == 32) {
        const uint32_t g = uint32_t(grey & 0xFF);
        return 0xFF000000u | g << 16 | g << 8 | g;
    } else if constexpr (Img::kBitsPerPixel == 64) {
        const uint64_t g = grey & 0xFFFF;
        return uint64_t(0xFFFF) << 48 | g << 32 | g << 16 | g;
    } else {
        return typename Img::Pixel(grey);
    }
}

// Content of every kind: a uniform tile, opaque and translucent shapes across tile edges,
// transparent pixels with colour, noise, and empty tiles.
template <class Img>
void FillImage(Img& img, int w, int h, unsigned seed) {
    using P = typename Img::Pixel;
    ASSERT_TRUE(img.Resize(w, h));
    std::mt19937_64 rng(seed);
    img.SetTileValue(1, 0, Opaque<Img>(0xC0C0));
    img.FillRect(40, 100, 120, 50, Opaque<Img>(0x4040));
    for (int i = 0; i < 800; ++i) {
        const int x = int(rng() % uint64_t(w)), y = int(rng() % uint64_t(h / 2));
        img.SetPixel(x, y, P(rng()));
    }
    for (int y = 170; y < std::min(h, 230); ++y)
        for (int x = 120; x < std::min(w, 260); ++x) img.SetPixel(x, y, P(rng() >> (x & 7)));
}

template <class Img>
bool SameImage(const Img& a, const Img& b, std::string* where = nullptr) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
                if (where)
                    *where = std::to_string(x) + ", " + std::to_string(y) + ": " +
                             std::to_string(uint64_t(a.GetPixel(x, y))) + " vs " +
                             std::to_string(uint64_t(b.GetPixel(x, y)));
                return false;
            }
    return true;
}

template <class Img>
void Copy(Img& dst, const Img& src) {
    ASSERT_TRUE(dst.CopyFrom(src));
}

CImageFilter Context(int w, int h) {
    CImageFilter ctx;
    ctx.SetTargetSized(w, h, nullptr);
    return ctx;
}

// A soft mask larger than the image, read with an offset.
void MakeMask(CImageTile8& mask, int w, int h) {
    ASSERT_TRUE(mask.Resize(w + 64, h + 64));
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            mask.SetPixel(x, y, uint8_t(x < 100 ? 0 : (x < 200 ? (x * 7 + y) & 0xFF : 255)));
}

template <class Img>
bool BlurOf(const CImageFilter& ctx, Img& img, double radius) {
    if constexpr (Img::kBitsPerPixel == 8) return CGaussBlur::Blur8(ctx, img, radius);
    if constexpr (Img::kBitsPerPixel == 16) return CGaussBlur::Blur16(ctx, img, radius);
    if constexpr (Img::kBitsPerPixel == 32) return CGaussBlur::Blur32(ctx, img, radius);
    if constexpr (Img::kBitsPerPixel == 64) return CGaussBlur::Blur64(ctx, img, radius);
    return false;
}

template <class Img>
class GaussBlurDepthTest : public ::testing::Test {};
using Depths = ::testing::Types<CImageTile8, CImageTile16, CImageTile32, CImageTile64>;
TYPED_TEST_SUITE(GaussBlurDepthTest, Depths);

TYPED_TEST(GaussBlurDepthTest, MatchesTheReference) {
    using Img = TypeParam;
    Img source;
    FillImage(source, 300, 260, 17);
    CImageTile8 mask;
    MakeMask(mask, 300, 260);
    const TRect rects[] = {TRect(0, 0, 300, 260), TRect(37, 61, 201, 150)};
    for (const double radius : {0.6, 2.5, 8.9, 9.0, 13.0, 40.0})
        for (const TRect& rect : rects)
            for (const bool masked : {false, true}) {
                CImageFilter ctx = Context(300, 260);
                ctx.rect = rect;
                if (masked) {
                    ctx.mask = &mask;
                    ctx.offsetX = 21;
                    ctx.offsetY = 9;
                }
                Img got, want;
                Copy(got, source);
                Copy(want, source);
                ASSERT_TRUE(BlurOf(ctx, got, radius));
                gauss_reference::Blur(ctx, want, radius);
                std::string where;
                EXPECT_TRUE(SameImage(got, want, &where))
                    << "radius " << radius << " rect " << rect.x << " masked " << masked << " at "
                    << where;
            }
}

// The row kernels are built per instruction set; each build gives the reference's pixels, on
// rows longer than a vector, at radii whose taps reach past the edges and whose totals differ.
TYPED_TEST(GaussBlurDepthTest, EveryKernelLevelMatchesTheReference) {
    using Img = TypeParam;
    Img source;
    FillImage(source, 300, 260, 29);
    int levels = 0;
    for (int level = kCpuSse2; level < kCpuLevels; ++level) {
        if (!SetGaussBlurKernelLevel(level)) continue;
        ++levels;
        for (const double radius : {0.6, 2.5, 9.0}) {
            const CImageFilter ctx = Context(300, 260);
            Img got, want;
            Copy(got, source);
            Copy(want, source);
            ASSERT_TRUE(BlurOf(ctx, got, radius));
            gauss_reference::Blur(ctx, want, radius);
            std::string where;
            EXPECT_TRUE(SameImage(got, want, &where))
                << "level " << level << " radius " << radius << " at " << where;
        }
    }
    SetGaussBlurKernelLevel(-1);
    EXPECT_GE(levels, 1);
}

TYPED_TEST(GaussBlurDepthTest, ParallelEqualsSerial) {
    using Img = TypeParam;
    Img source;
    FillImage(source, 700, 560, 3);
    for (const double radius : {3.0, 12.0}) {
        Img serial, threaded;
        Copy(serial, source);
        Copy(threaded, source);
        CImageFilter ctx = Context(700, 560);
        ctx.rect = TRect(5, 3, 690, 550);
        SetMultiThreaded(false);
        ASSERT_TRUE(BlurOf(ctx, serial, radius));
        SetMultiThreaded(true);
        ASSERT_TRUE(BlurOf(ctx, threaded, radius));
        std::string where;
        EXPECT_TRUE(SameImage(serial, threaded, &where)) << radius << " at " << where;
    }
}

// Eight threads give the one-thread pixels on both paths, with and without a mask, over the
// whole image and over a rectangle that cuts tiles.
TYPED_TEST(GaussBlurDepthTest, EightThreadsEqualOne) {
    using Img = TypeParam;
    Img source;
    FillImage(source, 700, 560, 41);
    CImageTile8 mask;
    MakeMask(mask, 700, 560);
    struct Case {
        double radius;
        bool masked;
        TRect rect;
    };
    const Case cases[] = {
        {0.6, false, TRect(0, 0, 700, 560)},  {4.0, false, TRect(0, 0, 700, 560)},
        {4.0, true, TRect(5, 3, 690, 550)},   {8.9, false, TRect(130, 70, 400, 300)},
        {40.0, false, TRect(0, 0, 700, 560)}, {40.0, true, TRect(5, 3, 690, 550)},
    };
    for (const Case& c : cases) {
        CImageFilter ctx = Context(700, 560);
        ctx.rect = c.rect;
        if (c.masked) {
            ctx.mask = &mask;
            ctx.offsetX = 13;
            ctx.offsetY = 7;
        }
        Img one, eight;
        Copy(one, source);
        Copy(eight, source);
        SetMultiThreaded(false);
        SetThreadCount(1);
        ASSERT_TRUE(BlurOf(ctx, one, c.radius));
        SetMultiThreaded(true);
        SetThreadCount(8);
        ASSERT_TRUE(BlurOf(ctx, eight, c.radius));
        SetThreadCount(0);
        std::string where;
        EXPECT_TRUE(SameImage(one, eight, &where))
            << "radius " << c.radius << " masked " << c.masked << " at " << where;
    }
}

TYPED_TEST(GaussBlurDepthTest, NoRadiusOrNoRectangleChangesNothing) {
    using Img = TypeParam;
    Img img, before;
    FillImage(img, 200, 150, 5);
    Copy(before, img);
    const uint64_t counter = img.MaxCounter();
    CImageFilter ctx = Context(200, 150);
    for (const double radius : {0.0, -0.0, -3.0, -1e300})
        EXPECT_TRUE(BlurOf(ctx, img, radius)) << radius;
    const double inf = std::numeric_limits<double>::infinity();
    for (const double radius : {std::nan(""), inf, -inf})
        EXPECT_FALSE(BlurOf(ctx, img, radius)) << radius;
    for (const TRect& rect : {TRect(200, 0, 50, 50), TRect(-90, -90, 90, 300), TRect(10, 10, 0, 5),
                              TRect(INT_MAX, INT_MAX, INT_MAX, INT_MAX)}) {
        ctx.rect = rect;
        EXPECT_TRUE(BlurOf(ctx, img, 4.0)) << rect.x;
        EXPECT_TRUE(BlurOf(ctx, img, 20.0)) << rect.x;
    }
    EXPECT_TRUE(SameImage(img, before));
    EXPECT_EQ(img.MaxCounter(), counter);
}

TYPED_TEST(GaussBlurDepthTest, EveryAllocationFailureLeavesTheImageAsItWas) {
    using Img = TypeParam;
    SetMultiThreaded(false);
    Img source;
    FillImage(source, 300, 260, 8);
    CImageTile8 mask;
    MakeMask(mask, 300, 260);
    // Without a mask the direct blur writes the result's tiles of the clip itself.
    for (const auto& [radius, masked] :
         {std::pair{3.0, true}, std::pair{12.0, true}, std::pair{3.0, false}}) {
        int failures = 0;
        for (int64_t n = 1;; ++n) {
            Img img;
            Copy(img, source);
            CImageFilter ctx = Context(300, 260);
            if (masked) ctx.mask = &mask;
            ArmAllocationFailure(n);
            const bool ok = BlurOf(ctx, img, radius);
            const int64_t passed = AllocationPointsPassed();
            DisarmAllocationFailure();
            if (passed < n) {
                EXPECT_TRUE(ok);
                break;
            }
            ++failures;
            ASSERT_FALSE(ok) << radius << " masked " << masked << " n=" << n;
            ASSERT_TRUE(SameImage(img, source)) << radius << " masked " << masked << " n=" << n;
            ASSERT_LT(n, 5000);
        }
        EXPECT_GT(failures, 0);
    }
    SetMultiThreaded(true);
}

// --- The weights and the switch between the two paths ------------------------------------------

TEST(GaussBlurTest, Weights) {
    std::vector<int> w;
    ASSERT_TRUE(CGaussBlur::GaussWeights(2.5, w));
    EXPECT_EQ(w, (std::vector<int>{64, 59, 46, 31, 17, 8, 3, 1}));
    ASSERT_TRUE(CGaussBlur::GaussWeights(8.0, w));
    ASSERT_EQ(w.size(), 25u);
    EXPECT_EQ(w[0], 64);
    EXPECT_EQ(w[24], 0);
    ASSERT_TRUE(CGaussBlur::GaussWeights(8.9, w));
    EXPECT_EQ(w.size(), 27u);  // 26 taps to each side
    // Radii whose square is 0 as a double: the centre tap alone.
    for (const double tiny : {1e-200, std::numeric_limits<double>::denorm_min()}) {
        ASSERT_TRUE(CGaussBlur::GaussWeights(tiny, w)) << tiny;
        EXPECT_EQ(w, (std::vector<int>{64})) << tiny;
    }
    for (const double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(CGaussBlur::GaussWeights(bad, w)) << bad;
        EXPECT_TRUE(w.empty());
    }
}

// The result of the direct passes, or of the box passes, run one by one.
void Direct(const CImageTile32& source, double radius, CImageTile32& img) {
    CImageTile32 work(source.width, source.height);
    img.CopyFrom(source);
    const CImageFilter ctx = Context(source.width, source.height);
    EXPECT_TRUE(CGaussBlur::GaussRows(ctx, work, img, radius));
    EXPECT_TRUE(CGaussBlur::GaussColumns(ctx, img, work, radius));
}

void Box(CImageTile32& img, int r) {
    CImageTile32 work(img.width, img.height);
    const CImageFilter ctx = Context(img.width, img.height);
    EXPECT_TRUE(CGaussBlur::BoxRows(ctx, work, img, r, 0));
    EXPECT_TRUE(CGaussBlur::BoxColumns(ctx, img, work, r, 1));
}

TEST(GaussBlurTest, DirectUpToNineBoxFromNine) {
    CImageTile32 source;
    FillImage(source, 260, 200, 4);
    const CImageFilter ctx = Context(260, 200);
    for (const double radius : {8.9, 8.999, 9.0, 9.5}) {
        CImageTile32 got, box;
        got.CopyFrom(source);
        box.CopyFrom(source);
        ASSERT_TRUE(CGaussBlur::Blur32(ctx, got, radius));
        Box(box, 9);
        CImageTile32 direct;
        Direct(source, radius, direct);
        const bool isDirect = radius < 9.0;
        EXPECT_EQ(SameImage(got, direct), isDirect) << radius;
        EXPECT_EQ(SameImage(got, box), !isDirect) << radius;
    }
    // The direct path with any radius, on request.
    CImageTile32 forced;
    forced.CopyFrom(source);
    ASSERT_TRUE(CGaussBlur::BlurDirect(ctx, forced, 12.0));
    CImageTile32 direct;
    Direct(source, 12.0, direct);
    EXPECT_TRUE(SameImage(forced, direct));
    EXPECT_FALSE(CGaussBlur::BlurDirect(ctx, forced, 101.0));
}

// Colour pixels of one kind for the division test: every kind stresses the quotients of a
// pixel's sums differently.
enum class TQuotientKind {
    kOpaqueWhite,
    kOneColourAnyAlpha,
    kNoise,
    kClearWithColour,
    kOpaqueNoise,
    kOpaqueButOne
};

uint32_t QuotientPixel(TQuotientKind kind, std::mt19937& rng, int x) {
    switch (kind) {
        case TQuotientKind::kOpaqueWhite:  // the largest sums: every quotient exactly 255
            return 0xFFFFFFFFu;
        case TQuotientKind::kOneColourAnyAlpha:  // whole colour quotients over totals of all sizes
            return uint32_t(rng() & 0xFF) << 24 | 0xC8037Fu;
        case TQuotientKind::kNoise:
            return uint32_t(rng());
        case TQuotientKind::kOpaqueNoise:  // lines of opaque pixels only
            return 0xFF000000u | uint32_t(rng());
        case TQuotientKind::kOpaqueButOne:  // one pixel short of opaque
            return (x == 350 ? 0xFE000000u : 0xFF000000u) | (uint32_t(rng()) & 0xFFFFFFu);
        default:  // a clear stretch (zero totals) with colour beside faint pixels
            return x % 97 < 60 ? 0x00FFFFFFu : uint32_t(rng() & 0x03) << 24 | 0xFF00FFu;
    }
}

// Rows (rows true) or columns of source blurred at radius by the kernels of every level given,
// against the reference's (which does not depend on the level); what names the case.
template <class Img>
void ExpectLinesAsTheReference(const Img& source, bool rows, double radius,
                               const std::vector<int>& levels, const std::string& what) {
    const CImageFilter ctx = Context(source.width, source.height);
    Img want(source.width, source.height);
    if (rows)
        gauss_reference::GaussRows(ctx, want, source, radius);
    else
        gauss_reference::GaussColumns(ctx, want, source, radius);
    for (const int level : levels) {
        ASSERT_TRUE(SetGaussBlurKernelLevel(level));
        Img got(source.width, source.height);
        if (rows)
            ASSERT_TRUE(CGaussBlur::GaussRows(ctx, got, source, radius));
        else
            ASSERT_TRUE(CGaussBlur::GaussColumns(ctx, got, source, radius));
        std::string where;
        EXPECT_TRUE(SameImage(got, want, &where)) << what << " level " << level << " rows " << rows
                                                  << " radius " << radius << " at " << where;
    }
}

// The kernel levels the processor and the build have.
std::vector<int> KernelLevels() {
    std::vector<int> levels;
    for (int level = kCpuSse2; level < kCpuLevels; ++level)
        if (SetGaussBlurKernelLevel(level)) levels.push_back(level);
    return levels;
}

// The colour rows divide their sums in vector form on some builds; every build gives the
// reference's pixels along rows and down columns at the largest radius (totals near their
// largest, rows long enough that middle pixels take the full total) and at a small one.
TEST(GaussBlurTest, EveryKernelLevelDividesColourSumsExactly) {
    const TQuotientKind kinds[] = {TQuotientKind::kOpaqueWhite, TQuotientKind::kOneColourAnyAlpha,
                                   TQuotientKind::kNoise,       TQuotientKind::kClearWithColour,
                                   TQuotientKind::kOpaqueNoise, TQuotientKind::kOpaqueButOne};
    const std::vector<int> levels = KernelLevels();
    for (const TQuotientKind kind : kinds) {
        std::mt19937 rng(unsigned(kind) * 7 + 1);
        // Rows along the long side, then columns down it.
        for (const bool rows : {true, false}) {
            const int w = rows ? 700 : 21, h = rows ? 3 : 700;
            CImageTile32 source(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    source.SetPixel(x, y, QuotientPixel(kind, rng, rows ? x : y));
            for (const double radius : {100.0, 2.5})
                ExpectLinesAsTheReference(source, rows, radius, levels,
                                          "kind " + std::to_string(int(kind)));
        }
    }
    SetGaussBlurKernelLevel(-1);
    EXPECT_GE(levels.size(), 1u);
}

// The 8-bit sums are divided by a multiply and a shift, in vector form on some builds: every build
// gives the reference's pixels along rows and down columns (lines long enough for whole vectors
// and a rest) at the largest radius, whose totals take the longest shift, and at small ones, for
// lines of 255 (every quotient exactly 255, the most a sum can be), of 254 and 255 in turn, and
// of noise.
TEST(GaussBlurTest, EveryKernelLevelDividesGreySumsExactly) {
    const std::function<uint8_t(std::mt19937&, int)> kinds[] = {
        [](std::mt19937&, int) { return uint8_t(255); },
        [](std::mt19937&, int at) { return uint8_t(254 + (at & 1)); },
        [](std::mt19937& rng, int) { return uint8_t(rng()); }};
    const std::vector<int> levels = KernelLevels();
    for (size_t k = 0; k < std::size(kinds); ++k) {
        std::mt19937 rng(unsigned(k) + 3);
        for (const bool rows : {true, false}) {
            const int w = rows ? 700 : 21, h = rows ? 3 : 700;
            CImageTile8 source(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) source.SetPixel(x, y, kinds[k](rng, rows ? x : y));
            for (const double radius : {100.0, 2.5, 0.6})
                ExpectLinesAsTheReference(source, rows, radius, levels,
                                          "kind " + std::to_string(k));
        }
    }
    SetGaussBlurKernelLevel(-1);
    EXPECT_GE(levels.size(), 1u);
}

// Opaque lines and bands sum their plain channels; a whole blur of an opaque picture with one
// translucent pixel (so one band and one line are not opaque), with and without a mask, gives
// the reference's pixels on every build.
TEST(GaussBlurTest, EveryKernelLevelBlursOpaquePicturesAsTheReference) {
    std::mt19937 rng(11);
    CImageTile32 source(300, 260);
    for (int y = 0; y < 260; ++y)
        for (int x = 0; x < 300; ++x) source.SetPixel(x, y, 0xFF000000u | uint32_t(rng()));
    source.SetPixel(200, 100, 0x80FFFFFFu);
    CImageTile8 mask;
    MakeMask(mask, 300, 260);
    int levels = 0;
    for (int level = kCpuSse2; level < kCpuLevels; ++level) {
        if (!SetGaussBlurKernelLevel(level)) continue;
        ++levels;
        for (const double radius : {2.5, 8.9})
            for (const bool masked : {false, true}) {
                CImageFilter ctx = Context(300, 260);
                ctx.rect = TRect(3, 5, 290, 250);
                if (masked) ctx.mask = &mask;
                CImageTile32 got, want;
                Copy(got, source);
                Copy(want, source);
                ASSERT_TRUE(CGaussBlur::Blur32(ctx, got, radius));
                gauss_reference::Blur(ctx, want, radius);
                std::string where;
                EXPECT_TRUE(SameImage(got, want, &where))
                    << "level " << level << " radius " << radius << " masked " << masked << " at "
                    << where;
            }
    }
    SetGaussBlurKernelLevel(-1);
    EXPECT_GE(levels, 1);
}

// --- Rectangle edges
// -------------------------------------------------------------------------------

TEST(GaussBlurTest, TheRectangleIsTheEdgeOfTheBlur) {
    for (const double radius : {3.0, 15.0}) {
        CImageTile32 img(300, 300), before;
        img.FillRect(0, 0, 300, 300, 0xFF102030);
        img.FillRect(100, 100, 100, 100, 0xFFF0E0D0);
        before.CopyFrom(img);
        CImageFilter ctx = Context(300, 300);
        ctx.rect = TRect(100, 100, 100, 100);
        ASSERT_TRUE(CGaussBlur::Blur32(ctx, img, radius));
        // Nothing outside changes, nothing outside bleeds in: the inside was uniform.
        EXPECT_TRUE(SameImage(img, before)) << radius;
        ctx.rect = TRect(50, 50, 100, 100);
        ASSERT_TRUE(CGaussBlur::Blur32(ctx, img, radius));
        EXPECT_EQ(img.GetPixel(49, 120), 0xFF102030u);
        EXPECT_EQ(img.GetPixel(150, 120), 0xFFF0E0D0u);
        EXPECT_EQ(img.GetPixel(120, 150), 0xFFF0E0D0u);
        EXPECT_NE(img.GetPixel(99, 120), 0xFF102030u);
    }
}

TEST(GaussBlurTest, TheFirstPixelOfARectangleAveragesOnlyInside) {
    // One box pass of r = 10: the window of the rectangle's first pixel holds 11 pixels.
    CImageTile8 src(100, 1), dst(100, 1);
    for (int x = 0; x < 100; ++x) src.SetPixel(x, 0, uint8_t(x < 30 ? 250 : x));
    CImageFilter ctx = Context(100, 1);
    ctx.rect = TRect(30, 0, 40, 1);
    ASSERT_TRUE(CGaussBlur::BoxRowsOnce(ctx, dst, src, 10, 0));
    EXPECT_EQ(dst.GetPixel(30, 0), (30 + 40) * 11 / 2 / 11);  // mean of 30 .. 40
    EXPECT_EQ(dst.GetPixel(40, 0), 40);                       // 30 .. 50, all inside
    EXPECT_EQ(dst.GetPixel(69, 0), (59 + 69) / 2);            // 59 .. 69
    EXPECT_EQ(dst.GetPixel(29, 0), 0);
    EXPECT_EQ(dst.GetPixel(70, 0), 0);
}

TEST(GaussBlurTest, AnEmptyLineLeavesTheDestinationAsItWas) {
    CImageTile8 src(64, 3), dst(64, 3);
    for (int x = 0; x < 64; ++x) dst.SetPixel(x, 1, 99);
    src.SetPixel(5, 0, 200);
    const CImageFilter ctx = Context(64, 3);
    ASSERT_TRUE(CGaussBlur::BoxRowsOnce(ctx, dst, src, 4, 0));
    ASSERT_TRUE(CGaussBlur::GaussRows(ctx, dst, src, 2.0));
    for (int x = 0; x < 64; ++x) ASSERT_EQ(dst.GetPixel(x, 1), 99) << x;
    EXPECT_NE(dst.GetPixel(5, 0), 0);
    // A row with content only in reach beyond the rectangle is blurred (to 0 inside it).
    CImageTile8 src2(64, 1), dst2(64, 1);
    src2.SetPixel(40, 0, 255);
    for (int x = 0; x < 64; ++x) dst2.SetPixel(x, 0, 7);
    CImageFilter part = Context(64, 1);
    part.rect = TRect(0, 0, 30, 1);
    ASSERT_TRUE(CGaussBlur::BoxRowsOnce(part, dst2, src2, 10, 0));
    EXPECT_EQ(dst2.GetPixel(29, 0), 0);  // 40 is within 30 + 10
    EXPECT_EQ(dst2.GetPixel(30, 0), 7);
    // With r = 9 the pixel at 40 lies beyond the reach 0 .. 39: the row stays.
    for (int x = 0; x < 64; ++x) dst2.SetPixel(x, 0, 7);
    ASSERT_TRUE(CGaussBlur::BoxRowsOnce(part, dst2, src2, 9, 0));
    EXPECT_EQ(dst2.GetPixel(29, 0), 7);
}

TEST(GaussBlurTest, AnEmptyColumnLeavesTheDestinationAsItWas) {
    CImageTile8 src(3, 64), dst(3, 64);
    for (int y = 0; y < 64; ++y) dst.SetPixel(1, y, 99);
    src.SetPixel(0, 5, 200);
    const CImageFilter ctx = Context(3, 64);
    ASSERT_TRUE(CGaussBlur::BoxColumnsOnce(ctx, dst, src, 4, 0));
    ASSERT_TRUE(CGaussBlur::GaussColumns(ctx, dst, src, 2.0));
    for (int y = 0; y < 64; ++y) ASSERT_EQ(dst.GetPixel(1, y), 99) << y;
    EXPECT_NE(dst.GetPixel(0, 5), 0);
    // Reach counts rows beyond the rectangle: 40 lies within 30 + 10, not within 30 + 9.
    CImageTile8 src2(1, 64);
    src2.SetPixel(0, 40, 255);
    CImageFilter part = Context(1, 64);
    part.rect = TRect(0, 0, 1, 30);
    for (const int r : {10, 9}) {
        CImageTile8 dst2(1, 64);
        for (int y = 0; y < 64; ++y) dst2.SetPixel(0, y, 7);
        ASSERT_TRUE(CGaussBlur::BoxColumnsOnce(part, dst2, src2, r, 0));
        EXPECT_EQ(dst2.GetPixel(0, 29), r == 10 ? 0 : 7) << r;
        EXPECT_EQ(dst2.GetPixel(0, 30), 7) << r;
    }
}

TEST(GaussBlurTest, AFaintPixelThatRowsBlurAwayIsLeftAsItWas) {
    // The rows turn a lone 1 into 0 everywhere, so the columns find nothing and write nothing.
    CImageTile8 img(50, 50);
    img.SetPixel(20, 20, 1);
    ASSERT_TRUE(CGaussBlur::Blur8(Context(50, 50), img, 2.5));
    EXPECT_EQ(img.GetPixel(20, 20), 1);
    // Beside a stronger pixel in its column the same pixel is blurred.
    img.SetPixel(20, 22, 255);
    ASSERT_TRUE(CGaussBlur::Blur8(Context(50, 50), img, 2.5));
    EXPECT_NE(img.GetPixel(20, 20), 1);
}

// Transparent pixels with colour blur to nothing in the rows, so their columns are left as they
// were: in a tile column with nothing else, and beside a lit column of the same tile, in tiles
// that lie wholly inside the rectangle and at its edge, and in a tile made only of its value.
TEST(GaussBlurTest, TransparentColourTheBlurLeavesStaysInEveryTile) {
    constexpr uint32_t kClear = 0x00FF0000u;
    for (const int threads : {1, 8}) {
        SetMultiThreaded(threads > 1);
        SetThreadCount(threads);
        for (const TRect& rect : {TRect(0, 0, 400, 300), TRect(130, 20, 200, 200)}) {
            CImageTile32 img(400, 300);
            img.SetPixel(200, 150, kClear);  // alone in its tile column
            img.SetPixel(300, 150, kClear);  // beside the opaque pixel below
            img.SetPixel(320, 150, 0xFF0000FFu);
            img.SetTileValue(0, 1, kClear);
            CImageFilter ctx = Context(400, 300);
            ctx.rect = rect;
            ASSERT_TRUE(CGaussBlur::Blur32(ctx, img, 2.5));
            const std::string at =
                std::to_string(threads) + " threads, rect x " + std::to_string(rect.x);
            EXPECT_EQ(img.GetPixel(200, 150), kClear) << at;
            EXPECT_EQ(img.GetPixel(300, 150), kClear) << at;
            EXPECT_NE(img.GetPixel(322, 150), 0u) << at;
            EXPECT_EQ(img.GetPixel(60, 200), kClear) << at;
        }
    }
    SetThreadCount(0);
    SetMultiThreaded(true);
}

// Whether a column holds anything is decided over the whole rectangle, not the tile being
// written: a faint pixel whose column is lit three tile rows down, far out of reach, is blurred
// away; one in an empty column (in another strip of tiles) stays. Every thread count gives the
// bytes of one thread, over noise that fills whole tiles beside the lit column.
TEST(GaussBlurTest, AColumnLitInAnotherTileRowBlursItsFaintPixel) {
    CImageTile8 one;
    for (const int threads : {1, 2, 4, 8}) {
        SetMultiThreaded(threads > 1);
        SetThreadCount(threads);
        CImageTile8 img(300, 420);
        img.SetPixel(20, 20, 1);
        img.SetPixel(20, 400, 255);
        img.SetPixel(270, 20, 1);
        std::mt19937 rng(7);
        for (int y = 130; y < 380; ++y)
            for (int x = 140; x < 250; ++x) img.SetPixel(x, y, uint8_t(rng()));
        ASSERT_TRUE(CGaussBlur::Blur8(Context(300, 420), img, 2.5));
        EXPECT_EQ(img.GetPixel(20, 20), 0) << threads;
        EXPECT_EQ(img.GetPixel(270, 20), 1) << threads;
        EXPECT_NE(img.GetPixel(20, 400), 0) << threads;
        EXPECT_NE(img.GetPixel(20, 400), 255) << threads;
        if (threads == 1) {
            Copy(one, img);
            continue;
        }
        std::string where;
        EXPECT_TRUE(SameImage(one, img, &where)) << threads << " threads at " << where;
    }
    SetThreadCount(0);
    SetMultiThreaded(true);
}

TEST(GaussBlurTest, AnOpaquePixelKeepsItsColourExactly) {
    CImageTile32 img(200, 1), work(200, 1);
    img.SetPixel(100, 0, 0xFFFF0000u);
    const CImageFilter ctx = Context(200, 1);
    ASSERT_TRUE(CGaussBlur::BoxRows(ctx, work, img, 10, 0));
    int coloured = 0;
    for (int x = 0; x < 200; ++x) {
        const uint32_t p = work.GetPixel(x, 0);
        if (p >> 24) {
            ++coloured;
            EXPECT_EQ(p & 0xFFFFFFu, 0xFF0000u) << x;
        }
    }
    EXPECT_GT(coloured, 20);
    EXPECT_LT(work.GetPixel(100, 0) >> 24, 255u);
}

// --- The mask
// --------------------------------------------------------------------------------------

TEST(GaussBlurTest, MaskMix) {
    CImageTile32 img(256, 128), plain;
    img.FillRect(0, 0, 128, 128, 0xFF2080C0u);
    plain.CopyFrom(img);
    CImageFilter ctx = Context(256, 128);
    ASSERT_TRUE(CGaussBlur::Blur32(ctx, plain, 6.0));

    // Half strength over a transparent pixel: the blurred colour exactly and half its alpha.
    CImageTile8 half(256, 128);
    half.FillRect(0, 0, 256, 128, 128);
    CImageTile32 mixed;
    mixed.CopyFrom(img);
    ctx.mask = &half;
    ASSERT_TRUE(CGaussBlur::Blur32(ctx, mixed, 6.0));
    const uint32_t b = plain.GetPixel(131, 60), m = mixed.GetPixel(131, 60);
    ASSERT_NE(b >> 24, 0u);
    EXPECT_EQ(m & 0xFFFFFFu, b & 0xFFFFFFu);
    const uint32_t a = (b >> 24) * 128 + 1;
    EXPECT_EQ(m >> 24, ((a >> 8) + a) >> 8);
    // An opaque pixel mixes each differing channel.
    EXPECT_EQ(mixed.GetPixel(10, 10), img.GetPixel(10, 10));  // blur of a uniform area

    // Full strength everywhere equals no mask; none leaves the image.
    CImageTile8 full(256, 128), none(256, 128);
    full.FillRect(0, 0, 256, 128, 255);
    CImageTile32 byFull, byNone;
    byFull.CopyFrom(img);
    byNone.CopyFrom(img);
    ctx.mask = &full;
    ASSERT_TRUE(CGaussBlur::Blur32(ctx, byFull, 6.0));
    ctx.mask = &none;
    ASSERT_TRUE(CGaussBlur::Blur32(ctx, byNone, 6.0));
    EXPECT_TRUE(SameImage(byFull, plain));
    EXPECT_TRUE(SameImage(byNone, img));

    // ApplyMasked alone; a mask offset far away reads 0.
    CImageTile32 target;
    target.CopyFrom(img);
    ctx.mask = &half;
    ctx.offsetX = INT_MAX;
    ASSERT_TRUE(CGaussBlur::ApplyMasked(ctx, target, plain));
    EXPECT_TRUE(SameImage(target, img));
    ctx.offsetX = 0;
    ASSERT_TRUE(CGaussBlur::ApplyMasked(ctx, target, plain));
    EXPECT_EQ(target.GetPixel(131, 60), m);
    CImageTile32 small(10, 10);
    EXPECT_FALSE(CGaussBlur::ApplyMasked(ctx, target, small));
}

TEST(GaussBlurTest, SixteenBitMaskMixAtTheEnds) {
    // 255 takes the blurred value as it is; partial coverage mixes 16-bit values with weights
    // that sum to 65535 (m 257 and (255 - m) 257), so 65535 over 65535 stays 65535 at every
    // coverage and 0 towards 65535 at 128 comes to 65535 x 128 / 255 = 32896.
    CImageTile16 target(6, 1), blurred(6, 1);
    CImageTile8 mask(6, 1);
    for (int x = 0; x < 6; ++x) blurred.SetPixel(x, 0, 65535);
    target.SetPixel(4, 0, 65535);
    target.SetPixel(5, 0, 65535);
    mask.SetPixel(0, 0, 255);
    mask.SetPixel(1, 0, 128);
    mask.SetPixel(2, 0, 1);
    mask.SetPixel(4, 0, 128);
    mask.SetPixel(5, 0, 254);
    CImageFilter ctx = Context(6, 1);
    ctx.mask = &mask;
    ASSERT_TRUE(CGaussBlur::ApplyMasked(ctx, target, blurred));
    EXPECT_EQ(target.GetPixel(0, 0), 65535);
    EXPECT_EQ(target.GetPixel(1, 0), 32896);
    EXPECT_EQ(target.GetPixel(2, 0), 257);
    EXPECT_EQ(target.GetPixel(3, 0), 0);
    EXPECT_EQ(target.GetPixel(4, 0), 65535);
    EXPECT_EQ(target.GetPixel(5, 0), 65535);
}

// The same rule on the four channels of 64-bit pixels: an opaque white blurred into itself stays
// white under every coverage, and 0 towards 65535 at 128 is 32896 in alpha and colour alike.
TEST(GaussBlurTest, SixtyFourBitMaskMixKeepsFullValues) {
    const uint64_t white = ~uint64_t(0);
    CImageTile64 target(4, 1), blurred(4, 1);
    CImageTile8 mask(4, 1);
    const uint8_t coverage[] = {1, 128, 254, 128};
    for (int x = 0; x < 4; ++x) {
        blurred.SetPixel(x, 0, white);
        target.SetPixel(x, 0, x < 3 ? white : 0xFFFF000000000000ull);
        mask.SetPixel(x, 0, coverage[x]);
    }
    CImageFilter ctx = Context(4, 1);
    ctx.mask = &mask;
    ASSERT_TRUE(CGaussBlur::ApplyMasked(ctx, target, blurred));
    for (int x = 0; x < 3; ++x) EXPECT_EQ(target.GetPixel(x, 0), white) << x;
    EXPECT_EQ(target.GetPixel(3, 0),
              0xFFFF000000000000ull | 32896ull << 32 | 32896ull << 16 | 32896ull);
}

// --- Sparse images, counters, progress -------------------------------------------------------

TEST(GaussBlurTest, SparseImagesStaySparse) {
    CImageTile32 img(2048, 2048);
    img.FillRect(1000, 1000, 20, 20, 0xFF000000u);
    const uint64_t far = img.GetCounter(0, 0);
    ASSERT_TRUE(CGaussBlur::Blur32(Context(2048, 2048), img, 30.0));
    EXPECT_LE(img.CountAllocatedTiles(), 4);
    EXPECT_EQ(img.GetCounter(0, 0), far);
    EXPECT_NE(img.GetPixel(1000 - 40, 1010) >> 24, 0u);
    EXPECT_EQ(img.GetPixel(1000 - 95, 1010), 0u);
}

int64_t g_now = 0;
int64_t SteppingClock() {
    return g_now += 1000;
}
std::vector<TProgressInfo> g_reports;
// The report at which Record asks to stop (0: never).
size_t g_stopAt = 0;
bool Record(TProgressInfo* info) {
    g_reports.push_back(*info);
    return g_reports.size() != g_stopAt;
}

TEST(GaussBlurTest, ProgressCountsWhenThreadedAndPercentagesWhenNot) {
    SetTimeSource(SteppingClock);
    CImageTile32 source;
    FillImage(source, 600, 600, 2);
    for (const bool threaded : {true, false}) {
        CImageTile32 img;
        img.CopyFrom(source);
        CImageFilter ctx = Context(600, 600);
        ctx.progress = Record;
        g_reports.clear();
        SetMultiThreaded(threaded);
        ASSERT_TRUE(CGaussBlur::Blur32(ctx, img, 20.0));
        ASSERT_EQ(g_reports.size(), 2u) << threaded;
        EXPECT_EQ(g_reports[0].kind, threaded ? 1 : 0);
        EXPECT_EQ(g_reports[1].kind, threaded ? 1 : 0);
        if (threaded) {
            EXPECT_EQ(g_reports[0].done, 1);
            EXPECT_EQ(g_reports[1].done, 2);
            EXPECT_EQ(g_reports[1].total, 2);
        } else {
            EXPECT_DOUBLE_EQ(g_reports[1].percent, 100.0);
        }
        CImageTile32 quiet;
        quiet.CopyFrom(source);
        ctx.progress = nullptr;
        ASSERT_TRUE(CGaussBlur::Blur32(ctx, quiet, 20.0));
        EXPECT_TRUE(SameImage(img, quiet));
        // A stop asked for at either pass's report fails the blur and leaves the image as it was.
        for (const size_t stopAt : {size_t(1), size_t(2)}) {
            CImageTile32 stopped;
            stopped.CopyFrom(source);
            ctx.progress = Record;
            g_reports.clear();
            g_stopAt = stopAt;
            EXPECT_FALSE(CGaussBlur::Blur32(ctx, stopped, 20.0)) << stopAt;
            EXPECT_EQ(g_reports.size(), stopAt);
            EXPECT_TRUE(SameImage(stopped, source)) << stopAt;
            g_stopAt = 0;
        }
    }
    SetMultiThreaded(true);
    SetTimeSource(nullptr);
}

// The direct blur runs both passes in one run of the pool and reports each as a percentage from
// the calling thread; a stop at either report fails it and leaves the image as it was, on one
// thread and on eight.
TEST(GaussBlurTest, TheDirectBlurReportsBothPassesAndStopsAtEither) {
    SetTimeSource(SteppingClock);
    CImageTile8 source;
    FillImage(source, 700, 500, 5);
    CImageTile8 quiet;
    quiet.CopyFrom(source);
    ASSERT_TRUE(CGaussBlur::Blur8(Context(700, 500), quiet, 3.0));
    for (const int threads : {1, 8}) {
        SetMultiThreaded(threads > 1);
        SetThreadCount(threads);
        CImageFilter ctx = Context(700, 500);
        ctx.progress = Record;
        CImageTile8 img;
        img.CopyFrom(source);
        g_reports.clear();
        ASSERT_TRUE(CGaussBlur::Blur8(ctx, img, 3.0)) << threads;
        ASSERT_EQ(g_reports.size(), 2u) << threads;
        EXPECT_EQ(g_reports[0].kind, 0);
        EXPECT_DOUBLE_EQ(g_reports[0].percent, 50.0);
        EXPECT_DOUBLE_EQ(g_reports[1].percent, 100.0);
        EXPECT_TRUE(SameImage(img, quiet)) << threads;
        for (const size_t stopAt : {size_t(1), size_t(2)}) {
            CImageTile8 stopped;
            stopped.CopyFrom(source);
            g_reports.clear();
            g_stopAt = stopAt;
            EXPECT_FALSE(CGaussBlur::Blur8(ctx, stopped, 3.0)) << threads << " " << stopAt;
            EXPECT_EQ(g_reports.size(), stopAt) << threads;
            EXPECT_TRUE(SameImage(stopped, source)) << threads << " " << stopAt;
            g_stopAt = 0;
        }
    }
    SetThreadCount(0);
    SetMultiThreaded(true);
    SetTimeSource(nullptr);
}

// --- Rectangle blurs of the brush ----------------------------------------------------------------

TEST(GaussBlurTest, BlurRectIsTheWholeBlurOverTheRectangle) {
    CImageTile32 source32;
    FillImage(source32, 400, 300, 6);
    CImageTile64 source(400, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const uint32_t p = source32.GetPixel(x, y);
            source.SetPixel(x, y,
                            uint64_t(p & 0xFF) * 257 | uint64_t((p >> 8) & 0xFF) * 257 << 16 |
                                uint64_t((p >> 16) & 0xFF) * 257 << 32 |
                                uint64_t(p >> 24) * 257 << 48);
        }
    for (const double radius : {2.0, 11.0}) {
        CImageTile64 whole;
        whole.CopyFrom(source);
        ASSERT_TRUE(CGaussBlur::Blur64(Context(400, 300), whole, radius));
        const TRect rect(90, 70, 150, 120);
        CImageTile64 dst(500, 400), dst32(500, 400);
        dst.FillRect(0, 0, 500, 400, 5);
        dst32.FillRect(0, 0, 500, 400, 5);
        ASSERT_TRUE(BlurRect(dst, 200, 10, source, rect, radius));
        ASSERT_TRUE(BlurRectFrom32(dst32, 200, 10, source32, rect, radius));
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 500; ++x) {
                const bool in = x >= 200 && x < 350 && y >= 10 && y < 130;
                const uint64_t want = in ? whole.GetPixel(x - 110, y + 60) : 5;
                ASSERT_EQ(dst.GetPixel(x, y), want) << radius << " " << x << ", " << y;
                ASSERT_EQ(dst32.GetPixel(x, y), want) << radius << " " << x << ", " << y;
            }
    }
    CImageTile64 dst(50, 50);
    EXPECT_FALSE(BlurRect(dst, 0, 0, source, TRect(0, 0, 10, 10), std::nan("")));
    EXPECT_TRUE(BlurRect(dst, 60, 60, source, TRect(0, 0, 10, 10), 2.0));  // lands outside
    EXPECT_FALSE(dst.HasContent());
    ASSERT_TRUE(BlurRect(dst, -5, -5, source, TRect(40, 100, 10, 10), 0.0));  // a plain copy
    EXPECT_EQ(dst.GetPixel(0, 0), source.GetPixel(45, 105));
    EXPECT_EQ(dst.GetPixel(4, 4), source.GetPixel(49, 109));
    EXPECT_EQ(dst.GetPixel(5, 5), 0u);
}

}  // namespace gauss_blur_test
}  // namespace neet
