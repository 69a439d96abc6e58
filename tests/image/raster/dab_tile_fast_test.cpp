// The 64-bit per-tile dab renderer's fast paths against the rules they replace: the large
// renderer's painted runs and the composite row kernel against its pixel-by-pixel rule, and the
// small renderer on every instruction-set build against the scalar one, over partial alphas,
// rows wholly clear or opaque, the rim and its ramp, opacity and colour alpha at their ends,
// masks, textures, falloff and kept alpha.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/system/cpu_dispatch.h"
#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/texture_cover.h"
#include "image/raster/dab.h"
#include "image/raster/dab_depth_internal.h"
#include "image/raster/dab_tile.h"
#include "image/raster/falloff.h"
#include "tests/image/raster/dab_kernel_level.h"

namespace neet {
namespace {

constexpr uint16_t kEdges[] = {0, 1, 2, 255, 256, 32767, 32768, 65534, 65535};

uint16_t Channel(std::mt19937& rng) {
    return (rng() & 1) ? kEdges[rng() % std::size(kEdges)] : static_cast<uint16_t>(rng());
}

// Rows of four kinds in turn, so that each of the row kernel's kinds is met: pixels of any
// alpha, every pixel opaque, every pixel clear, and one partial alpha throughout.
void FillBackground(CImage64& tile, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < tile.height; ++y) {
        uint64_t* row = tile.PixelPtr(0, y);
        const uint16_t shared = Channel(rng);
        for (int x = 0; x < tile.width; ++x) {
            uint16_t a = Channel(rng);
            if (y % 4 == 1) a = 65535;
            if (y % 4 == 2) a = 0;
            if (y % 4 == 3) a = shared;
            row[x] = TPixel64{Channel(rng), Channel(rng), Channel(rng), a}.ToWord();
        }
    }
}

uint64_t R8(uint64_t z) {
    return (z + 1 + ((z + 1) >> 8)) >> 8;
}

// The large renderer's rule, pixel by pixel: distance from the centre's pixel corner below the
// integer radius, the opacity (cut by the mask or the job's strength), the falloff weight, the
// texture, the rim ramp, and DabComposite64 of the pixel (its alpha kept where asked).
template <int TexMode>
void ReferenceLarge(const TDabStyle64& s, CImage64& tile, const TDabTileJob& job) {
    const int64_t r = static_cast<int64_t>(job.r), r2 = r * r;
    const int64_t cx = static_cast<int64_t>(std::floor(job.x - job.tileX));
    const int64_t cy = static_cast<int64_t>(std::floor(job.y - job.tileY));
    const int64_t soft = std::min<int64_t>(s.softEdge, 1 << 20);
    const int64_t ramp = s.antiAlias ? (r2 - (r - 1) * (r - 1)) * (soft + 1) : 0;
    const uint64_t base = job.strength != 255 ? R8(uint64_t(s.opacity) * job.strength) : s.opacity;
    for (int j = job.y0; j < job.y0 + job.h; ++j) {
        for (int i = job.x0; i < job.x0 + job.w; ++i) {
            const int64_t dx = i - cx, dy = j - cy, d2 = dx * dx + dy * dy;
            if (d2 >= r2) continue;
            uint64_t v = base;
            if (job.mask) {
                const uint64_t m = *job.mask->PixelPtr(i, j);
                if (m == 0) continue;
                v = R8(uint64_t(s.opacity) * m);
            }
            if (s.falloff) v = Div65535(v * job.falloff[d2 * 4 / r]);
            if constexpr (TexMode >= 0) {
                const CImage8& t = *job.texture;
                const uint64_t texel =
                    *t.PixelPtr((job.tileX + i) % t.width, (job.tileY + j) % t.height);
                v = TTextureCover<TexMode, true>{job.textureStrength}(v, texel);
            }
            const int64_t inside = r2 - d2;
            if (inside < ramp) v = v * inside / ramp;
            uint64_t& p = *tile.PixelPtr(i, j);
            const uint64_t out = DabComposite64(p, s.colour, static_cast<uint32_t>(v));
            p = s.keepAlpha ? (out & 0x0000FFFFFFFFFFFFull) | (p & 0xFFFF000000000000ull) : out;
        }
    }
}

// Where two tiles first differ, for the failure message.
std::string FirstDiff(const CImage64& a, const CImage64& b) {
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (*a.PixelPtr(x, y) != *b.PixelPtr(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "none";
}

struct TGeometry {
    double x, y, r;
};

// Integer centres put pixels exactly on the radius and exactly at the ramp's inner edge; the
// others cut the dab at the tile's sides, or hold the whole tile.
constexpr TGeometry kLargeGeometries[] = {
    {64, 64, 50},  {64.5, 63.25, 50.7}, {10.3, 120.9, 80},
    {-30, 64, 60}, {150, -20, 90.5},    {64, 64, 200},
};

struct TStyleCase {
    uint16_t colourAlpha;
    uint16_t opacity;
    int32_t softEdge;
    bool antiAlias;
    bool mask;
    bool keepAlpha;
    uint8_t strength;
    bool falloff;
};

constexpr TStyleCase kStyles[] = {
    // The unified circle tip's settings: anti-aliased, a soft rim of some width, no mask.
    {65535, 65535, 0, true, false, false, 255, false},
    {65535, 40000, 2, true, false, false, 255, false},
    {65535, 0, 0, true, false, false, 255, false},
    {0, 65535, 0, true, false, false, 255, false},
    {1, 1, 1, true, false, false, 255, false},
    {32768, 65534, 0, false, false, false, 255, false},
    {32768, 65535, 1 << 30, true, false, false, 255, false},
    {65535, 65535, 0, true, true, false, 255, false},
    {40000, 30000, 3, true, true, true, 255, false},
    {65535, 65535, 0, true, false, true, 255, false},
    {65535, 65535, 0, true, false, false, 100, false},
    {50000, 65535, 0, true, false, false, 255, true},
    {65535, 20000, 4, true, true, false, 255, true},
};

TDabStyle64 StyleOf(const TStyleCase& k, std::mt19937& rng) {
    TDabStyle64 s;
    s.colour = TPixel64{Channel(rng), Channel(rng), Channel(rng), k.colourAlpha}.ToWord();
    s.opacity = k.opacity;
    s.softEdge = k.softEdge;
    s.antiAlias = k.antiAlias;
    s.keepAlpha = k.keepAlpha;
    s.falloff = k.falloff;
    s.supersample = 5;
    return s;
}

// A mask of every edge value and random ones, 0 and 255 among them.
void FillMask(CImage8& mask, uint32_t seed) {
    constexpr uint8_t kMaskEdges[] = {0, 1, 127, 128, 254, 255};
    std::mt19937 rng(seed);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            *mask.PixelPtr(x, y) =
                (rng() & 1) ? kMaskEdges[rng() % std::size(kMaskEdges)] : uint8_t(rng());
}

TDabTileJob JobOf(const TGeometry& g) {
    TDabTileJob job;
    job.x = g.x;
    job.y = g.y;
    job.r = g.r;
    job.w = 128;
    job.h = 128;
    return job;
}

class DabTileFastTest : public ::testing::TestWithParam<int> {};

TEST_P(DabTileFastTest, LargeRendererMatchesItsPixelRule) {
    NEET_KERNEL_LEVEL(GetParam());
    CImage8 mask(128, 128);
    FillMask(mask, 3);
    std::mt19937 rng(11);
    for (const TGeometry& geometry : kLargeGeometries) {
        for (const TStyleCase& k : kStyles) {
            const TDabStyle64 s = StyleOf(k, rng);
            TDabTileJob job = JobOf(geometry);
            job.strength = k.strength;
            job.mask = k.mask ? &mask : nullptr;
            CFalloffTable table;
            if (k.falloff) {
                BuildFalloffTable(table, job.r, 65535, 0, 1.0);
                ASSERT_NE(table.table, nullptr);
                job.falloff = table.table;
            }
            CImage64 fast(128, 128), ref(128, 128);
            FillBackground(fast, static_cast<uint32_t>(rng()));
            CopyFrom(ref, fast);
            ASSERT_TRUE(PaintDabTileLarge64(s, fast, job));
            ReferenceLarge<-1>(s, ref, job);
            EXPECT_EQ(FirstDiff(fast, ref), "none")
                << "dab " << geometry.x << ", " << geometry.y << " r " << geometry.r
                << " colour alpha " << k.colourAlpha << " opacity " << k.opacity << " soft "
                << k.softEdge << " mask " << k.mask << " keep " << k.keepAlpha;
        }
    }
}

TEST_P(DabTileFastTest, LargeRendererTexturesMatchTheirPixelRule) {
    NEET_KERNEL_LEVEL(GetParam());
    CImage8 texture(37, 23);
    FillMask(texture, 5);
    std::mt19937 rng(13);
    for (const TGeometry& geometry : kLargeGeometries) {
        const TDabStyle64 s = StyleOf(kStyles[1], rng);
        TDabTileJob job = JobOf(geometry);
        job.texture = &texture;
        job.textureStrength = 200;
        for (int mode : {kTextureBlend, kTextureSubtract}) {
            job.textureMode = mode;
            CImage64 fast(128, 128), ref(128, 128);
            FillBackground(fast, static_cast<uint32_t>(rng()));
            CopyFrom(ref, fast);
            ASSERT_TRUE(PaintDabTileLarge64(s, fast, job));
            if (mode == kTextureBlend)
                ReferenceLarge<kTextureBlend>(s, ref, job);
            else
                ReferenceLarge<kTextureSubtract>(s, ref, job);
            EXPECT_EQ(FirstDiff(fast, ref), "none") << "mode " << mode << " dab " << geometry.x
                                                    << ", " << geometry.y << " r " << geometry.r;
        }
    }
}

// Pixels whose distance is the radius itself stay; those at the ramp's inner edge take the whole
// value, one step further in the ramp scales it.
TEST_P(DabTileFastTest, LargeRendererThresholdsAtRadiusAndRamp) {
    NEET_KERNEL_LEVEL(GetParam());
    TDabStyle64 s;
    s.colour = 0xFFFF123456789ABCull;
    s.opacity = 65535;
    CImage64 tile(128, 128);
    const uint64_t old = 0x8000111122223333ull;
    for (int y = 0; y < 128; ++y) std::fill(tile.PixelPtr(0, y), tile.PixelPtr(0, y) + 128, old);
    ASSERT_TRUE(PaintDabTileLarge64(s, tile, JobOf({64, 64, 50})));
    // r = 50: d2 below 2500 paints, the ramp is 2500 - 49 * 49 = 99 wide.
    auto at = [&](int dx, int dy) { return *tile.PixelPtr(64 + dx, 64 + dy); };
    EXPECT_EQ(at(50, 0), old);
    EXPECT_EQ(at(-50, 0), old);
    EXPECT_EQ(at(30, 40), old);
    EXPECT_EQ(at(-40, -30), old);
    EXPECT_EQ(at(49, 0), DabComposite64(old, s.colour, 65535));  // inside == ramp
    EXPECT_EQ(at(0, -49), DabComposite64(old, s.colour, 65535));
    EXPECT_EQ(at(49, 1), DabComposite64(old, s.colour, 65535 * 98 / 99));
    EXPECT_EQ(at(30, 39), DabComposite64(old, s.colour, 65535 * 79 / 99));
    EXPECT_EQ(at(0, 0), DabComposite64(old, s.colour, 65535));
}

// The small renderer's values are its own; its writes must come out the same on every build.
TEST_P(DabTileFastTest, SmallRendererMatchesScalarBuild) {
    const int level = GetParam();
    if (!CpuHasLevel(level)) GTEST_SKIP() << "no such instruction set here";
    CImage8 mask(128, 128);
    FillMask(mask, 7);
    const TGeometry geometries[] = {
        {64, 64, 5}, {64.3, 62.7, 20.5}, {3.5, 125.1, 49.9}, {64, 64, 2.5}};
    std::mt19937 rng(17);
    for (const TGeometry& geometry : geometries) {
        for (const TStyleCase& k : kStyles) {
            const TDabStyle64 s = StyleOf(k, rng);
            TDabTileJob job = JobOf(geometry);
            job.strength = k.strength;
            job.mask = k.mask ? &mask : nullptr;
            CFalloffTable table;
            if (k.falloff) {
                BuildFalloffTable(table, job.r, 65535, 0, 1.0);
                job.falloff = table.table;
            }
            CImage64 fast(128, 128), ref(128, 128);
            FillBackground(fast, static_cast<uint32_t>(rng()));
            CopyFrom(ref, fast);
            {
                TKernelLevel scalar(kCpuSse2);
                ASSERT_TRUE(PaintDabTileSmall64(s, ref, job));
            }
            {
                TKernelLevel chosen(level);
                ASSERT_TRUE(chosen.ok);
                ASSERT_TRUE(PaintDabTileSmall64(s, fast, job));
            }
            EXPECT_EQ(FirstDiff(fast, ref), "none")
                << "dab " << geometry.x << ", " << geometry.y << " r " << geometry.r
                << " colour alpha " << k.colourAlpha << " opacity " << k.opacity << " mask "
                << k.mask << " keep " << k.keepAlpha;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, DabTileFastTest,
                         ::testing::Values(kCpuSse2, kCpuSse41, kCpuAvx2, kCpuAvx512));

}  // namespace
}  // namespace neet
