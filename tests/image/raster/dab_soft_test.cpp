// The 32- and 64-bit soft-dab renderer against the general row renderer with the pixel-by-pixel
// weight lookup and the SSE2 kernels: random dabs and styles over translucent images, pixels,
// results, allocated tiles and change counters, on every instruction-set build; its refusals of bad
// dabs; and the rim coverage of sub-sampled dabs against a count of the samples themselves.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/pixel/blend.h"
#include "image/raster/dab.h"
#include "image/raster/dab_depth_internal.h"
#include "tests/image/raster/dab_kernel_level.h"

namespace neet {
namespace {

// The reference: the row renderer, weights looked up pixel by pixel, SSE2 kernels.
struct TReferencePath {
    TReferencePath() : level(0) {
        ForceDabRowRenderer(true);
        ForceDabScalarFalloff(true);
    }
    ~TReferencePath() {
        ForceDabRowRenderer(false);
        ForceDabScalarFalloff(false);
    }
    TKernelLevel level;
};

constexpr uint16_t kEdges[] = {0, 1, 2, 255, 256, 32767, 32768, 65534, 65535};

uint16_t Channel(std::mt19937& rng) {
    return (rng() & 1) ? kEdges[rng() % std::size(kEdges)] : static_cast<uint16_t>(rng());
}

// Translucent, clear and opaque pixels mixed, whole tiles of one kind, and tiles left unallocated.
void Randomise(CImageTile64& img, std::mt19937& rng) {
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const int tile = (x / 128) + 3 * (y / 128);
            if (tile % 5 == 4) continue;  // stays unallocated
            uint16_t a = Channel(rng);
            if (tile % 5 == 1) a = 0;
            if (tile % 5 == 2) a = 65535;
            img.SetPixel(x, y, TPixel64{Channel(rng), Channel(rng), Channel(rng), a}.ToWord());
        }
    }
}

struct TDab {
    TDabStyle64 style;
    TCircle circle;
};

TDab RandomDab(std::mt19937& rng, int width, int height) {
    auto uni = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng);
    };
    TDab d;
    TDabStyle64& s = d.style;
    s.falloff = true;
    s.falloffKind = static_cast<int>(rng() % 3);
    s.falloffPower = (rng() & 1) ? 1.0 : uni(1.0, 4.0);
    s.colour = TPixel64{Channel(rng), Channel(rng), Channel(rng), Channel(rng)}.ToWord();
    s.opacity = Channel(rng);
    s.antiAlias = rng() % 4 != 0;
    s.supersample = 1 + static_cast<int>(rng() % 8);
    s.stepX = 1 + static_cast<int>(rng() % 3 == 0);
    s.stepY = 1 + static_cast<int>(rng() % 3 == 0);
    // Radii on and around the small-dab limit, below a pixel, and up to past two tiles.
    const double radii[] = {0.5, 1, 2, 2.9999, 3, 3.0001, 20, 64, 127.5, 300};
    const int pick = static_cast<int>(rng() % 3);
    d.circle.r = pick == 0   ? radii[rng() % std::size(radii)]
                 : pick == 1 ? uni(0.5, 6)
                             : uni(6, 300);
    // Centres on tile edges, on pixel and sub-pixel grid points, and partly off the image.
    auto coordinate = [&](int side) {
        switch (rng() % 4) {
            case 0:
                return 128.0 * static_cast<int>(rng() % 4);
            case 1:
                return static_cast<int>(rng() % side) + (rng() % 8) / 8.0;
            default:
                return uni(-40, side + 40);
        }
    };
    d.circle.x = coordinate(width);
    d.circle.y = coordinate(height);
    return d;
}

class DabSoftTest : public ::testing::TestWithParam<int> {};

TEST_P(DabSoftTest, MatchesTheRowRendererOverRandomDabs) {
    constexpr int kW = 300, kH = 290;  // edge tiles narrower than the rest
    std::mt19937 rng(31);
    CImageTile64 base(kW, kH);
    Randomise(base, rng);
    for (int round = 0; round < 40; ++round) {
        std::vector<TDab> dabs;
        for (int i = 0; i < 4; ++i) {
            dabs.push_back(RandomDab(rng, kW, kH));
            // Dabs of one radius and other weights, or of one style.
            if (i > 0 && rng() % 3 == 0) dabs[i].circle.r = dabs[0].circle.r;
            if (i > 0 && rng() % 4 == 0) dabs[i].style = dabs[0].style;
        }
        CImageTile64 fast(kW, kH), ref(kW, kH);
        ASSERT_TRUE(fast.CopyFrom(base));
        ASSERT_TRUE(ref.CopyFrom(base));
        // Every dab of one image before those of the other: tables kept from one dab for the
        // next must not serve a dab of other weights.
        std::vector<bool> fastDrew, refDrew;
        {
            TKernelLevel level(GetParam());
            if (!level.ok) GTEST_SKIP() << "no such instruction set here";
            for (const TDab& d : dabs) fastDrew.push_back(RenderDab64(d.style, fast, d.circle));
        }
        {
            TReferencePath path;
            for (const TDab& d : dabs) refDrew.push_back(RenderDab64(d.style, ref, d.circle));
        }
        for (size_t i = 0; i < dabs.size(); ++i)
            ASSERT_EQ(fastDrew[i], refDrew[i]) << "round " << round << " dab " << i;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(fast.GetPixel(x, y), ref.GetPixel(x, y))
                    << "round " << round << " pixel " << x << ", " << y;
        for (int row = 0; row < fast.rows; ++row) {
            for (int col = 0; col < fast.columns; ++col) {
                ASSERT_EQ(fast.IsTileAllocated(col, row), ref.IsTileAllocated(col, row))
                    << "round " << round << " tile " << col << ", " << row;
                ASSERT_EQ(fast.GetCounter(col, row), ref.GetCounter(col, row))
                    << "round " << round << " tile " << col << ", " << row;
            }
        }
    }
}

// A long run of overlapping dabs of one style, as a stroke paints them, so that later dabs meet
// the partial alphas of earlier ones.
TEST_P(DabSoftTest, MatchesTheRowRendererAlongAStroke) {
    TKernelLevel level(GetParam());
    if (!level.ok) GTEST_SKIP() << "no such instruction set here";
    for (double r : {0.7, 2.0, 3.0, 4.5, 20.0, 150.0}) {
        TDabStyle64 style;
        style.falloff = true;
        style.falloffKind = 1;
        style.colour = TPixel64{100, 60000, 30000, 40000}.ToWord();
        style.opacity = 50000;
        CImageTile64 fast(400, 300), ref(400, 300);
        for (int i = 0; i < 60; ++i) {
            const TCircle c{20 + i * (0.37 * r + 0.61), 40 + i * 0.83 * (0.2 * r + 0.5), r};
            const bool drew = RenderDab64(style, fast, c);
            TReferencePath path;
            ASSERT_EQ(drew, RenderDab64(style, ref, c)) << "r " << r << " dab " << i;
        }
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                ASSERT_EQ(fast.GetPixel(x, y), ref.GetPixel(x, y))
                    << "r " << r << " pixel " << x << ", " << y;
    }
}

// 32-bit layers: the same renderer's 32-bit form against the row renderer, over translucent,
// clear and opaque pixels, random styles and dabs, and along a stroke.
uint8_t Byte(std::mt19937& rng) {
    constexpr uint8_t kBytes[] = {0, 1, 2, 127, 128, 254, 255};
    return (rng() & 1) ? kBytes[rng() % std::size(kBytes)] : static_cast<uint8_t>(rng());
}

void Randomise32(CImageTile32& img, std::mt19937& rng) {
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const int tile = (x / 128) + 3 * (y / 128);
            if (tile % 5 == 4) continue;
            uint8_t a = Byte(rng);
            if (tile % 5 == 1) a = 0;
            if (tile % 5 == 2) a = 255;
            img.SetPixel(x, y, TPixel32{Byte(rng), Byte(rng), Byte(rng), a}.ToWord());
        }
    }
}

struct TDab32 {
    TDabStyle32 style;
    TCircle circle;
};

// The 64-bit dab's geometry and grid with a 32-bit colour and opacity.
TDab32 RandomDab32(std::mt19937& rng, int width, int height) {
    const TDab wide = RandomDab(rng, width, height);
    TDab32 d;
    TDabStyle32& s = d.style;
    s.falloff = true;
    s.falloffKind = wide.style.falloffKind;
    s.falloffPower = wide.style.falloffPower;
    s.antiAlias = wide.style.antiAlias;
    s.supersample = wide.style.supersample;
    s.stepX = wide.style.stepX;
    s.stepY = wide.style.stepY;
    s.colour = TPixel32{Byte(rng), Byte(rng), Byte(rng), Byte(rng)}.ToWord();
    s.opacity = Byte(rng);
    d.circle = wide.circle;
    return d;
}

TEST_P(DabSoftTest, MatchesTheRowRendererOverRandomDabs32) {
    constexpr int kW = 300, kH = 290;
    std::mt19937 rng(37);
    CImageTile32 base(kW, kH);
    Randomise32(base, rng);
    for (int round = 0; round < 40; ++round) {
        std::vector<TDab32> dabs;
        for (int i = 0; i < 4; ++i) {
            dabs.push_back(RandomDab32(rng, kW, kH));
            if (i > 0 && rng() % 3 == 0) dabs[i].circle.r = dabs[0].circle.r;
            if (i > 0 && rng() % 4 == 0) dabs[i].style = dabs[0].style;
        }
        CImageTile32 fast(kW, kH), ref(kW, kH);
        ASSERT_TRUE(fast.CopyFrom(base));
        ASSERT_TRUE(ref.CopyFrom(base));
        std::vector<bool> fastDrew, refDrew;
        {
            TKernelLevel level(GetParam());
            if (!level.ok) GTEST_SKIP() << "no such instruction set here";
            for (const TDab32& d : dabs) fastDrew.push_back(RenderDab32(d.style, fast, d.circle));
        }
        {
            TReferencePath path;
            for (const TDab32& d : dabs) refDrew.push_back(RenderDab32(d.style, ref, d.circle));
        }
        for (size_t i = 0; i < dabs.size(); ++i)
            ASSERT_EQ(fastDrew[i], refDrew[i]) << "round " << round << " dab " << i;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(fast.GetPixel(x, y), ref.GetPixel(x, y))
                    << "round " << round << " pixel " << x << ", " << y;
        for (int row = 0; row < fast.rows; ++row) {
            for (int col = 0; col < fast.columns; ++col) {
                ASSERT_EQ(fast.IsTileAllocated(col, row), ref.IsTileAllocated(col, row))
                    << "round " << round << " tile " << col << ", " << row;
                ASSERT_EQ(fast.GetCounter(col, row), ref.GetCounter(col, row))
                    << "round " << round << " tile " << col << ", " << row;
            }
        }
    }
}

TEST_P(DabSoftTest, MatchesTheRowRendererAlongAStroke32) {
    TKernelLevel level(GetParam());
    if (!level.ok) GTEST_SKIP() << "no such instruction set here";
    for (const uint8_t opacity : {uint8_t(255), uint8_t(128)}) {
        for (double r : {0.7, 2.0, 3.0, 4.5, 20.0, 150.0}) {
            TDabStyle32 style;
            style.falloff = true;
            style.falloffKind = 1;
            style.colour = TPixel32{10, 240, 120, 160}.ToWord();
            style.opacity = opacity;
            CImageTile32 fast(400, 300), ref(400, 300);
            for (int i = 0; i < 60; ++i) {
                const TCircle c{20 + i * (0.37 * r + 0.61), 40 + i * 0.83 * (0.2 * r + 0.5), r};
                const bool drew = RenderDab32(style, fast, c);
                TReferencePath path;
                ASSERT_EQ(drew, RenderDab32(style, ref, c)) << "r " << r << " dab " << i;
            }
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 400; ++x)
                    ASSERT_EQ(fast.GetPixel(x, y), ref.GetPixel(x, y))
                        << "r " << r << " pixel " << x << ", " << y;
        }
    }
}

std::string LevelName(const ::testing::TestParamInfo<int>& info) {
    static const char* const kNames[] = {"Best", "Sse2", "Sse41", "Avx2", "Avx512"};
    return kNames[info.param + 1];
}

INSTANTIATE_TEST_SUITE_P(Builds, DabSoftTest, ::testing::Values(-1, 0, 1, 2, 3), LevelName);

// Dabs that cannot be painted are refused with nothing written, as the row renderer refuses them.
TEST(DabSoft, RefusesBadDabsWritingNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TCircle bad[] = {{50, 50, 0},
                           {50, 50, -3},
                           {50, 50, nan},
                           {nan, 50, 5},
                           {50, inf, 5},
                           {50, 50, inf},
                           {50, 50, 40000.0},
                           {1e300, 50, 5},
                           {-500, 50, 5},
                           {50, 1e9, 5},
                           {50, 50, kMaxDabRadius * 2}};
    TDabStyle64 style;
    style.falloff = true;
    for (const TCircle& c : bad) {
        CImageTile64 img(200, 200);
        EXPECT_FALSE(RenderDab64(style, img, c)) << c.x << ", " << c.y << " r " << c.r;
        EXPECT_EQ(img.CountAllocatedTiles(), 0) << c.x << ", " << c.y << " r " << c.r;
    }
    CImageTile64 empty(0, 0);
    EXPECT_FALSE(RenderDab64(style, empty, TCircle{0, 0, 5}));
    // A sub-sample grid the renderers cannot walk.
    for (int k = 0; k < 3; ++k) {
        TDabStyle64 s = style;
        s.supersample = k == 0 ? 0 : k == 1 ? 257 : 4;
        s.stepX = k == 2 ? 0 : 1;
        CImageTile64 img(200, 200);
        EXPECT_FALSE(RenderDab64(s, img, TCircle{50, 50, 2}));
        EXPECT_EQ(img.CountAllocatedTiles(), 0);
    }
}

// Rim pixels are weighed by the share of their sub-samples inside the dab. An opaque hard dab of
// full value on a clear 8-bit image leaves exactly that share (of 255) in each rim pixel: here it
// is counted sample by sample, over grids up to past the row-wise count's limit and with strides.
// Up to radius 3 every pixel is a rim pixel; beyond, those left clear or painted full may lie
// outside or inside, so only the others are checked.
TEST(DabSoft, RimCoverageCountsEverySample) {
    std::mt19937 rng(37);
    for (int round = 0; round < 150; ++round) {
        TDabStyle8 s;
        s.colour = 255;
        s.opacity = 255;
        s.supersample = 1 + static_cast<int>(rng() % 20);
        s.stepX = 1 + static_cast<int>(rng() % 3);
        s.stepY = 1 + static_cast<int>(rng() % 3);
        if (rng() & 1) s.stepX = 1;
        const double r = (rng() & 1) ? 0.3 + (rng() % 300) / 100.0 : 3 + (rng() % 2000) / 100.0;
        const TCircle c{30 + (rng() % 800) / 100.0, 30 + (rng() % 800) / 100.0, r};
        CImageTile8 img(80, 80);
        ASSERT_TRUE(RenderDab8(s, img, c));
        const int64_t e = s.supersample;
        const int64_t re2 = static_cast<int64_t>((e * r) * (e * r));
        const int64_t cxE = static_cast<int64_t>(e * c.x), cyE = static_cast<int64_t>(e * c.y);
        const int64_t nx = (e + s.stepX - 1) / s.stepX, ny = (e + s.stepY - 1) / s.stepY;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 80; ++x) {
                int64_t hits = 0;
                for (int64_t j = 0; j < ny; ++j) {
                    const int64_t sy = e * y - cyE + j * s.stepY;
                    for (int64_t i = 0; i < nx; ++i) {
                        const int64_t sx = e * x - cxE + i * s.stepX;
                        hits += sx * sx + sy * sy < re2;
                    }
                }
                const int got = img.GetPixel(x, y);
                if (r > 3 && (got == 0 || got == 255)) continue;
                ASSERT_EQ(got, hits * 255 / (nx * ny))
                    << "r " << r << " e " << e << " steps " << s.stepX << ", " << s.stepY
                    << " pixel " << x << ", " << y;
            }
        }
    }
}

}  // namespace
}  // namespace neet
