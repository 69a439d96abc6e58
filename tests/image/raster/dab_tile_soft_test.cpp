// The 8- and 16-bit per-tile renderers' soft (falloff) dabs and write passes on every
// instruction-set build: the large renderer against its rule pixel by pixel (radii on its
// threshold, at the rim and its ramp, at the table index steps and at the widest radius a weight
// table is built for), the small one against its pixel-by-pixel path; opacities at their ends;
// mix, maximum and pre-skipped maximum writes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "base/system/cpu_dispatch.h"
#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/raster/dab_depth_internal.h"
#include "image/raster/dab_tile.h"
#include "image/raster/dab_tile_kernels_internal.h"
#include "image/raster/falloff.h"
#include "tests/image/raster/dab_kernel_level.h"

namespace neet {
namespace {

template <uint32_t Full>
uint64_t ScaleFull(uint64_t z) {
    return Full == 255 ? (z + 1 + ((z + 1) >> 8)) >> 8 : Div65535(z);
}

// One pixel of the write pass in 64-bit arithmetic: mix toward the colour, or keep the larger
// (where the old value is below the dab's level when pre-skipping).
template <uint32_t Full>
uint64_t WritePixel(uint64_t old, uint64_t colour, uint64_t v, bool maxMode, bool preSkip,
                    uint64_t maxLevel) {
    if (!maxMode) return v == Full ? colour : ScaleFull<Full>(colour * v + (Full - v) * old);
    const uint64_t h = v == Full ? colour : ScaleFull<Full>(colour * v);
    return h > old && (!preSkip || old < maxLevel) ? h : old;
}

// The large renderer's rule: distance from the centre's pixel corner below the integer radius,
// the opacity (cut by the job's strength), the falloff weight at 4 * d2 / r, the rim ramp.
template <uint32_t Full, class Style, class Image>
void ReferenceLarge(const Style& s, Image& tile, const TDabTileJob& job) {
    const int64_t r = static_cast<int64_t>(job.r), r2 = r * r;
    const int64_t cx = static_cast<int64_t>(std::floor(job.x - job.tileX));
    const int64_t cy = static_cast<int64_t>(std::floor(job.y - job.tileY));
    const int64_t soft = std::min<int64_t>(s.softEdge, 1 << 20);
    const int64_t ramp = s.antiAlias ? (r2 - (r - 1) * (r - 1)) * (soft + 1) : 0;
    const uint64_t base = job.strength != 255 ? (uint64_t(s.opacity) * job.strength + 1 +
                                                 ((uint64_t(s.opacity) * job.strength + 1) >> 8)) >>
                                                    8
                                              : s.opacity;
    for (int j = job.y0; j < job.y0 + job.h; ++j) {
        for (int i = job.x0; i < job.x0 + job.w; ++i) {
            const int64_t dx = i - cx, dy = j - cy, d2 = dx * dx + dy * dy;
            if (d2 >= r2) continue;
            uint64_t v = base;
            if (s.falloff) v = ScaleFull<Full>(v * job.falloff[d2 * 4 / r]);
            const int64_t inside = r2 - d2;
            if (inside < ramp) v = v * inside / ramp;
            auto& p = *tile.PixelPtr(i, j);
            p = static_cast<std::remove_reference_t<decltype(p)>>(
                WritePixel<Full>(p, s.colour, v, s.maxMode, false, 0));
        }
    }
}

template <class Image>
std::string FirstDiff(const Image& a, const Image& b) {
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (*a.PixelPtr(x, y) != *b.PixelPtr(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + std::to_string(*a.PixelPtr(x, y)) + " vs " +
                       std::to_string(*b.PixelPtr(x, y));
    return "none";
}

template <class Image>
void FillRandom(Image& tile, uint32_t seed, uint32_t full) {
    std::mt19937 rng(seed);
    const uint32_t edges[] = {0, 1, full / 2, full - 1, full};
    for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x)
            *tile.PixelPtr(x, y) =
                static_cast<std::remove_reference_t<decltype(*tile.PixelPtr(0, 0))>>(
                    (rng() & 1) ? edges[rng() % 5] : rng() % (full + 1));
}

struct TSoftDab {
    double x, y, r;
    int32_t softEdge;
};

// Integer centres put pixels exactly on the radius, at the ramp's inner edge and on table index
// steps (4 * d2 a multiple of r); the widest radius puts 4 * d2 near 2^32 across the tile, and
// its ramp at the kernel's limit of 65535 (soft edge 0) or past it (1). A soft edge of 700 at
// radius 50 is a ramp past that limit too.
constexpr TSoftDab kDabs[] = {
    {64, 64, 50, 0},       {64.5, 63.25, 50.7, 0},      {10.3, 120.9, 80, 0},
    {-30, 64, 60, 2},      {150, -20, 90.5, 0},         {64, 64, 200, 0},
    {64, 64, 50, 700},     {-32700.25, 64.5, 32768, 0}, {-32700.25, 64.5, 32768, 1},
    {64.75, 192.5, 75, 0},
};

// Opacities (16-bit scale; the 8-bit runs take the top byte) at their ends and between.
constexpr uint16_t kOpacities[] = {65535, 65534, 40000, 257, 1, 0};

// A soft style at an opacity given on the 16-bit scale, in a random colour.
template <class Style, uint32_t Full>
Style SoftStyle(const TSoftDab& dab, uint16_t opacity, bool maxMode, std::mt19937& rng) {
    Style s;
    s.falloff = true;
    s.softEdge = dab.softEdge;
    s.opacity = static_cast<decltype(s.opacity)>(Full == 255 ? opacity >> 8 : opacity);
    s.colour = static_cast<decltype(s.colour)>(rng() % (Full + 1));
    s.maxMode = maxMode;
    return s;
}

TDabTileJob SoftJob(const TSoftDab& dab, const CFalloffTable& table) {
    TDabTileJob job;
    job.x = dab.x;
    job.y = dab.y;
    job.r = dab.r;
    job.w = job.h = 128;
    job.falloff = table.table;
    return job;
}

template <class Style, class Image, uint32_t Full>
void CheckLarge(int level, bool (*paint)(const Style&, Image&, const TDabTileJob&)) {
    NEET_KERNEL_LEVEL(level);
    std::mt19937 rng(29);
    for (const TSoftDab& dab : kDabs) {
        CFalloffTable table;
        BuildFalloffTable(table, dab.r, Full, 0, 1.0);
        ASSERT_NE(table.table, nullptr);
        for (uint16_t opacity : kOpacities) {
            for (int mode = 0; mode < 4; ++mode) {
                Style s = SoftStyle<Style, Full>(dab, opacity, mode == 1, rng);
                s.antiAlias = mode != 2;
                TDabTileJob job = SoftJob(dab, table);
                job.strength = mode == 3 ? 100 : 255;
                Image fast(128, 128), ref(128, 128);
                FillRandom(fast, static_cast<uint32_t>(rng()), Full);
                CopyFrom(ref, fast);
                ASSERT_TRUE(paint(s, fast, job));
                ReferenceLarge<Full>(s, ref, job);
                ASSERT_EQ(FirstDiff(fast, ref), "none")
                    << "dab " << dab.x << ", " << dab.y << " r " << dab.r << " soft "
                    << dab.softEdge << " opacity " << s.opacity << " mode " << mode;
            }
        }
    }
}

class DabTileSoftTest : public ::testing::TestWithParam<int> {};

TEST_P(DabTileSoftTest, LargeSoftDabs8MatchTheirPixelRule) {
    CheckLarge<TDabStyle8, CImage8, 255>(GetParam(), &PaintDabTileLarge8);
}

TEST_P(DabTileSoftTest, LargeSoftDabs16MatchTheirPixelRule) {
    CheckLarge<TDabStyle16, CImage16, 65535>(GetParam(), &PaintDabTileLarge16);
}

// Soft dabs of the small renderer: centres on the pixel grid put rows' corners exactly on the
// rim, and at radius 43.5 put pixels where the float estimate of the weight index falls one
// short of an exact quotient; radius 3 is the last painted by the curve itself; up to 203.2
// tableScale * outer2 fits the kernels' lanes, from 203.25 on it does not; up to 32.2 the weights
// (tableScale of them) fit the registers a build may hold them in, from 32.25 on they do not; a
// soft edge fades the pixels near the rim.
constexpr TSoftDab kSmallDabs[] = {
    {64, 64, 3, 0},          {64, 64, 43.5, 0},     {64.5, 63.25, 3.01, 0}, {64, 64, 5, 0},
    {64.3, 60.7, 20.5, 0},   {0.5, 127.5, 49.9, 0}, {64, 64, 20, 2},        {-100.5, 64, 203.2, 0},
    {-100.5, 64, 203.25, 0}, {64.4, 63.7, 32.2, 0}, {64.4, 63.7, 32.25, 0},
};

// Every build against the pixel-by-pixel path as it was before the kernels, on the SSE2 build.
template <class Style, class Image, uint32_t Full>
void CheckSmallSoft(int level, bool (*paint)(const Style&, Image&, const TDabTileJob&)) {
    if (!CpuHasLevel(level)) GTEST_SKIP() << "no such instruction set here";
    std::mt19937 rng(37);
    for (const TSoftDab& dab : kSmallDabs) {
        CFalloffTable table;
        BuildFalloffTable(table, dab.r, Full, 0, 1.0);
        ASSERT_NE(table.table, nullptr);
        for (uint16_t opacity : kOpacities) {
            for (bool maxMode : {false, true}) {
                const Style s = SoftStyle<Style, Full>(dab, opacity, maxMode, rng);
                const TDabTileJob job = SoftJob(dab, table);
                Image fast(128, 128), ref(128, 128);
                FillRandom(fast, static_cast<uint32_t>(rng()), Full);
                CopyFrom(ref, fast);
                {
                    TKernelLevel scalar(kCpuSse2);
                    ForceDabScalarFalloff(true);
                    const bool painted = paint(s, ref, job);
                    ForceDabScalarFalloff(false);
                    ASSERT_TRUE(painted);
                }
                {
                    TKernelLevel chosen(level);
                    ASSERT_TRUE(chosen.ok);
                    ASSERT_TRUE(paint(s, fast, job));
                }
                ASSERT_EQ(FirstDiff(fast, ref), "none")
                    << "dab " << dab.x << ", " << dab.y << " r " << dab.r << " soft "
                    << dab.softEdge << " opacity " << s.opacity << " max " << maxMode;
            }
        }
    }
}

TEST_P(DabTileSoftTest, SmallSoftDabs8MatchThePixelPath) {
    CheckSmallSoft<TDabStyle8, CImage8, 255>(GetParam(), &PaintDabTileSmall8);
}

TEST_P(DabTileSoftTest, SmallSoftDabs16MatchThePixelPath) {
    CheckSmallSoft<TDabStyle16, CImage16, 65535>(GetParam(), &PaintDabTileSmall16);
}

// The small renderer keeps its own values; its write passes must agree with the rule on every
// build, the pre-skipped maximum leaving pixels at the dab's level alone.
template <class Style, class Image, uint32_t Full>
void CheckSmallWrites(int level, bool (*paint)(const Style&, Image&, const TDabTileJob&)) {
    if (!CpuHasLevel(level)) GTEST_SKIP() << "no such instruction set here";
    std::mt19937 rng(31);
    for (double r : {2.5, 5.0, 5.3, 20.5, 49.9}) {
        for (uint16_t opacity : kOpacities) {
            for (bool maxMode : {false, true}) {
                Style s;
                s.opacity = static_cast<decltype(s.opacity)>(Full == 255 ? opacity >> 8 : opacity);
                s.colour = static_cast<decltype(s.colour)>(Full - rng() % 3);
                s.maxMode = maxMode;
                TDabTileJob job;
                job.x = 64.3;
                job.y = 60.7;
                job.r = r;
                job.w = job.h = 128;
                Image fast(128, 128), ref(128, 128);
                FillRandom(fast, static_cast<uint32_t>(rng()), Full);
                CopyFrom(ref, fast);
                {
                    TKernelLevel scalar(kCpuSse2);
                    ASSERT_TRUE(paint(s, ref, job));
                }
                {
                    TKernelLevel chosen(level);
                    ASSERT_TRUE(chosen.ok);
                    ASSERT_TRUE(paint(s, fast, job));
                }
                ASSERT_EQ(FirstDiff(fast, ref), "none")
                    << "r " << r << " opacity " << s.opacity << " max " << maxMode;
            }
        }
    }
}

TEST_P(DabTileSoftTest, SmallWrites8MatchScalarBuild) {
    CheckSmallWrites<TDabStyle8, CImage8, 255>(GetParam(), &PaintDabTileSmall8);
}

TEST_P(DabTileSoftTest, SmallWrites16MatchScalarBuild) {
    CheckSmallWrites<TDabStyle16, CImage16, 65535>(GetParam(), &PaintDabTileSmall16);
}

// The rim ramp's threshold in the large renderer's row kernel: a row of radius 50 whose last
// pixel lies 99 inside the rim, in whole blocks of every build. With a ramp of 99 no pixel is
// faded (a block may skip the fade); with 100 the last one is, its block alone.
TEST_P(DabTileSoftTest, LargeFalloffRowsFadeOnlyBelowTheRamp) {
    NEET_KERNEL_LEVEL(GetParam());
    CFalloffTable table;
    BuildFalloffTable(table, 50, 65535, 0, 1.0);
    ASSERT_NE(table.table, nullptr);
    constexpr int kCount = 32;
    for (uint32_t ramp : {99u, 100u}) {
        SCOPED_TRACE(ramp);
        const TLargeFalloffRun run{table.table, 50 - kCount, 0, 2500, 50, 40000, ramp};
        int32_t out[kCount];
        DabTileKernels().largeFalloff16(run, kCount, out);
        for (int i = 0; i < kCount; ++i) {
            const int64_t dx = run.dx0 + i, d2 = dx * dx, inside = 2500 - d2;
            int64_t v = int64_t(Div65535(uint64_t(run.base) * table.table[d2 * 4 / 50]));
            if (inside < int64_t(ramp)) v = v * inside / ramp;
            EXPECT_EQ(out[i], v) << i;
        }
        EXPECT_EQ(ramp == 100u, out[kCount - 1] < int32_t(Div65535(uint64_t(run.base) *
                                                                   table.table[2401 * 4 / 50])));
    }
}

// The write passes alone on rows of every length to past two blocks of lanes: values below 0,
// at 0 and at full strength, old pixels at and above the dab's level (which the pre-skipped
// maximum leaves alone, even where its value would raise them); pixels past the row keep theirs.
template <int Bits>
void CheckWriteRows(int level) {
    using Pixel = std::conditional_t<Bits == 8, uint8_t, uint16_t>;
    constexpr uint32_t kFull = Bits == 8 ? 255 : 65535;
    if (!CpuHasLevel(level)) GTEST_SKIP() << "no such instruction set here";
    std::mt19937 rng(17 + Bits);
    auto pick = [&](uint32_t top) { return static_cast<uint32_t>(rng() % (top + 1)); };
    for (int kind = 0; kind < kTileWriteKinds; ++kind) {
        for (int n = 0; n <= 40; ++n) {
            const uint32_t colour = pick(kFull), maxLevel = pick(kFull);
            std::vector<int32_t> vals(static_cast<size_t>(n) + 1);
            std::vector<Pixel> start(static_cast<size_t>(n) + 20);
            for (int32_t& v : vals) {
                const uint32_t r = pick(5);
                v = r == 0 ? -1 : r == 1 ? 0 : r == 2 ? int32_t(kFull) : int32_t(pick(kFull));
            }
            for (Pixel& p : start) {
                const uint32_t r = pick(3);
                p = static_cast<Pixel>(r == 0 ? maxLevel : r == 1 ? pick(maxLevel) : pick(kFull));
            }
            std::vector<Pixel> ref = start, fast = start;
            auto write = [&](int at, std::vector<Pixel>& row) {
                TKernelLevel chosen(at);
                ASSERT_TRUE(chosen.ok);
                const TDabTileKernels& kernels = DabTileKernels();
                const TTileWriteRowFn fn = Bits == 8 ? kernels.write8[kind] : kernels.write16[kind];
                fn(row.data(), vals.data(), n, colour, maxLevel);
            };
            write(kCpuSse2, ref);
            write(level, fast);
            ASSERT_EQ(fast, ref) << "kind " << kind << " n " << n;
            for (size_t k = static_cast<size_t>(n); k < start.size(); ++k)
                ASSERT_EQ(fast[k], start[k]) << "kind " << kind << " n " << n;
        }
    }
}

TEST_P(DabTileSoftTest, WriteRows8MatchScalarBuildAtEveryLength) {
    CheckWriteRows<8>(GetParam());
}

TEST_P(DabTileSoftTest, WriteRows16MatchScalarBuildAtEveryLength) {
    CheckWriteRows<16>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Levels, DabTileSoftTest,
                         ::testing::Values(kCpuSse2, kCpuSse41, kCpuAvx2, kCpuAvx512));

}  // namespace
}  // namespace neet
