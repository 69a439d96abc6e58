// The rotated sprite kernels' row at every instruction-set level against the portable one: walks
// across the source's rim and far outside, every length up to three blocks from unaligned
// starts (words past the row stay untouched), sources of every alpha over destinations of every
// alpha at several opacities; the blend against the dividing BlendLayerNormal32 for every pair
// of alphas; and whole sprites drawn through the kernel at each level.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "base/system/cpu_dispatch.h"
#include "image/plain/image.h"
#include "image/raster/blt_rect.h"
#include "image/raster/sprite_row_internal.h"

namespace neet {
namespace sprite_row_test {

constexpr uint32_t kGuard = 0x5A5A5A5Au;

// Every alpha, a few clear pixels that keep a colour, and opaque runs (the vector mix's own
// branch).
std::vector<uint32_t> Source(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p = uint32_t(rng());
            if ((x + 2 * y) % 11 == 0) p &= 0x00FFFFFFu;
            if ((x / 3 + y / 2) % 4 == 1) p |= 0xFF000000u;
            pixels[size_t(y) * w + x] = p;
        }
    return pixels;
}

// A destination row of every alpha, clear and opaque ones included, between guard words.
std::vector<TPixel32> Destination(int n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<TPixel32> row(size_t(n) + 16, TPixel32::FromWord(kGuard));
    for (int i = 0; i < n; ++i) {
        uint32_t p = uint32_t(rng());
        if (i % 9 == 0) p &= 0x00FFFFFFu;
        if (i % 7 == 3) p |= 0xFF000000u;
        row[size_t(i) + 8] = TPixel32::FromWord(p);
    }
    return row;
}

std::vector<uint32_t> Words(const std::vector<TPixel32>& row) {
    std::vector<uint32_t> words;
    for (const TPixel32& p : row) words.push_back(p.ToWord());
    return words;
}

struct TWalk {
    int64_t x, y, dx, dy;
};

// Holds the kernels' row at one level for a scope.
struct TRowLevel {
    explicit TRowLevel(int level) : ok(SetSpriteRowCpuLevel(level)) {}
    ~TRowLevel() { SetSpriteRowCpuLevel(-1); }
    bool ok;
};

class SpriteRowLevel : public ::testing::TestWithParam<int> {};

TEST_P(SpriteRowLevel, EveryBuildWritesThePortableWords) {
    const TSpriteRow32 portable = SpriteRow32Of(kCpuSse2);
    const TSpriteRow32 row = SpriteRow32Of(GetParam());
    ASSERT_NE(portable, nullptr);
    if (!row) GTEST_SKIP() << "no build for this level here";
    struct TSize {
        int w, h;
    };
    // 1 x n and n x 1 have no position with every tap inside; 32767 is the widest source.
    const TSize sizes[] = {{2, 2}, {3, 17}, {32, 32}, {1, 1}, {5, 1}, {1, 6}, {32767, 2}};
    const int64_t k = 65536;
    std::vector<TWalk> walks = {
        {-2 * k, 5 * k, k, 0},               // in from the left, whole pixels
        {-k - 1, -k - 1, 3 * k / 4, k / 3},  // one unit short of the first tap
        {-k, -k, 40000, 47000},              // down the diagonal from the corner tap
        {31 * k + 7, 3 * k, -k, 100},        // leftwards out of the last column
        {5 * k, 40 * k, 1000, -k},           // up into the source from below
        {3 * k, 2 * k, 0, 0},                // standing still
        {0, 0, k / 2, 0},                    // along the first row
        {7 * k, 2 * k + 123, 0, k / 5},      // down a column
        {10 * k, 10 * k, int64_t(1) << 29, int64_t(1) << 28},  // steps reaching past 2^30
        {int64_t(3) << 30, 0, -k * 1000, 0},                   // starts beyond the lanes' reach
        {-(int64_t(1) << 40), 0, int64_t(1) << 37, k},         // absurdly far
    };
    std::mt19937 rng(5);
    std::uniform_int_distribution<int64_t> pos(-4 * k, 40 * k), step(-2 * k, 2 * k);
    for (int i = 0; i < 120; ++i) walks.push_back({pos(rng), pos(rng), step(rng), step(rng)});
    uint32_t seed = 1;
    for (const TSize& size : sizes) {
        const std::vector<uint32_t> src = Source(size.w, size.h, seed++);
        for (size_t wi = 0; wi < walks.size(); ++wi) {
            const TWalk& walk = walks[wi];
            // The wide source: its walks start near its far end as well.
            const int64_t x = size.w > 100 && wi % 2 ? walk.x + int64_t(size.w - 40) * k : walk.x;
            for (int opacity : {255, 254, 128, 1, 0})
                for (int n : {0, 1, 3, 7, 8, 9, 15, 16, 17, 24, 37})
                    for (int start : {0, 1, 3}) {
                        std::vector<TPixel32> want = Destination(n + start, seed + uint32_t(n));
                        std::vector<TPixel32> got = want;
                        portable(want.data() + 8 + start, n, x, walk.y, walk.dx, walk.dy,
                                 src.data(), size.w, size.h, uint8_t(opacity));
                        row(got.data() + 8 + start, n, x, walk.y, walk.dx, walk.dy, src.data(),
                            size.w, size.h, uint8_t(opacity));
                        ASSERT_EQ(Words(got), Words(want))
                            << size.w << " x " << size.h << " walk " << wi << " opacity " << opacity
                            << " n " << n << " start " << start;
                    }
        }
    }
}

// A uniform source samples to its own word, so every source alpha meets every destination
// alpha at each opacity: the row's blend against the dividing one.
TEST_P(SpriteRowLevel, TheBlendIsTheDividingNormalBlendForEveryPairOfAlphas) {
    const TSpriteRow32 row = SpriteRow32Of(GetParam());
    if (!row) GTEST_SKIP() << "no build for this level here";
    std::vector<TPixel32> base(256);
    for (int i = 0; i < 256; ++i)
        base[size_t(i)] =
            TPixel32{uint8_t(i * 7 + 3), uint8_t(255 - i), uint8_t(i * 13), uint8_t(i)};
    for (int opacity : {255, 254, 200, 128, 127, 2, 1, 0})
        for (uint32_t sa = 0; sa < 256; ++sa) {
            const uint32_t colour = sa << 24 | (0x20A0F0u ^ (sa * 0x010305u & 0xFFFFFFu)) | 1u;
            const std::vector<uint32_t> src(4 * 3, colour);
            std::vector<TPixel32> got = base;
            row(got.data(), 256, 65536, 65536, 300, 200, src.data(), 4, 3, uint8_t(opacity));
            for (int i = 0; i < 256; ++i) {
                TPixel32 want = base[size_t(i)];
                BlendLayerNormal32(want, TPixel32::FromWord(colour), uint8_t(opacity));
                ASSERT_EQ(got[size_t(i)].ToWord(), want.ToWord())
                    << "alpha " << sa << " over " << i << " opacity " << opacity;
            }
        }
}

// Whole sprites through the kernel: the bench's kind (32 x 32 at 0.75, turned), mirrored,
// across the borders, at several opacities, draw the same pictures at each level.
TEST_P(SpriteRowLevel, TheKernelDrawsTheSameSpritesAtEachLevel) {
    if (!SpriteRow32Of(GetParam())) GTEST_SKIP() << "no build for this level here";
    CImage32 sprite(32, 32), odd(7, 13);
    const std::vector<uint32_t> a = Source(32, 32, 91), b = Source(7, 13, 92);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) sprite.RowPtr(y)[x] = a[size_t(y) * 32 + x];
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 7; ++x) odd.RowPtr(y)[x] = b[size_t(y) * 7 + x];
    const auto draw = [&](int level, CImage32& dst) {
        TRowLevel scope(level);
        EXPECT_TRUE(scope.ok);
        for (int i = 0; i < 40; ++i) {
            TPaintContext32 ctx;
            ctx.opacity = uint8_t(255 - i * 6);
            const double angle = i / 40.0 * 3.14159265358979, cx = -10 + 9.37 * i,
                         cy = 200 - 7.1 * i;
            BltRectRotAA32(ctx, dst, cx, cy, 0.75 + 0.05 * (i % 5), angle, sprite, i % 3, nullptr,
                           0, 0, PixelBlendLayerNormal32);
            BltRectRotAA32(ctx, dst, cy, cx, 2.5, -angle, odd, i % 3, nullptr, 0, 0,
                           PixelBlendLayerNormal32);
        }
    };
    CImage32 want(211, 190), got(211, 190);
    for (int y = 0; y < 190; ++y)
        for (int x = 0; x < 211; ++x)
            want.RowPtr(y)[x] = got.RowPtr(y)[x] = (x * 5 + y) % 3 ? 0x80604020u + x : 0u;
    draw(kCpuSse2, want);
    draw(GetParam(), got);
    int differing = 0;
    for (int y = 0; y < 190; ++y)
        for (int x = 0; x < 211; ++x) differing += got.RowPtr(y)[x] != want.RowPtr(y)[x];
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, SpriteRowLevel,
                         ::testing::Values(int(kCpuSse2), int(kCpuSse41), int(kCpuAvx2),
                                           int(kCpuAvx512)));

}  // namespace sprite_row_test
}  // namespace neet
