// The smudge pick-up's row kernels of every instruction-set build against the mix worked out by
// plain division, pixel by pixel: alphas, channels and coverages at their ends and beside them,
// pixels left alone, rows of every length the kernels split into blocks and tails, and a
// smudge dab painted through each build.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/system/cpu_dispatch.h"
#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/raster/dab_tile.h"
#include "image/raster/dab_tile_kernels_internal.h"
#include "tests/image/raster/dab_kernel_level.h"

namespace neet {
namespace pickup_row_test {

// The mix by division: nothing for a value below 0, else the source at the coverage (capped at
// full) times its alpha over the united alpha, a channel equal on both sides kept, the alpha
// mixed unless kept.
uint64_t PlainPickup(uint64_t dw, uint64_t sw, int32_t value, bool keepAlpha) {
    if (value < 0) return dw;
    TPixel64 d = TPixel64::FromWord(dw);
    const TPixel64 s = TPixel64::FromWord(sw);
    const uint64_t a = std::min<uint64_t>(uint64_t(value), 65535);
    const uint64_t ea = Div65535(a * s.a);
    const uint64_t outA = Div65535(a * s.a + uint64_t(d.a) * 65535 - ea * d.a);
    if (outA == 0) return dw;
    const uint64_t w = Div65535((65535 - ea) * d.a);
    auto ch = [&](uint16_t dc, uint16_t sc) {
        if (dc == sc) return dc;
        const uint64_t v = (uint64_t(dc) * w + uint64_t(sc) * ea) / outA;
        return static_cast<uint16_t>(std::min<uint64_t>(v, 65535));
    };
    d.b = ch(d.b, s.b);
    d.g = ch(d.g, s.g);
    d.r = ch(d.r, s.r);
    if (!keepAlpha) d.a = static_cast<uint16_t>(Div65535(a * s.a + (65535 - a) * d.a));
    return d.ToWord();
}

uint64_t Word(uint16_t b, uint16_t g, uint16_t r, uint16_t a) {
    return TPixel64{b, g, r, a}.ToWord();
}

// Runs the chosen build's kernel over the row and checks every pixel against the plain mix.
void CheckRow(const std::vector<uint64_t>& d, const std::vector<uint64_t>& s,
              const std::vector<int32_t>& vals, bool keepAlpha) {
    std::vector<uint64_t> got = d;
    DabTileKernels().pickup64[keepAlpha ? 1 : 0](got.data(), s.data(), vals.data(),
                                                 static_cast<int>(d.size()));
    for (size_t k = 0; k < d.size(); ++k)
        ASSERT_EQ(got[k], PlainPickup(d[k], s[k], vals[k], keepAlpha))
            << "pixel " << k << " of " << d.size() << " d " << std::hex << d[k] << " s " << s[k]
            << std::dec << " value " << vals[k] << " keep " << keepAlpha;
}

uint64_t Next(uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

class PickupRowTest : public ::testing::TestWithParam<int> {};

// Every pairing of edge alphas and channels with every edge coverage, laid out as one long row so
// the blocks mix cases (opaque blocks beside translucent ones, pixels left alone among them).
TEST_P(PickupRowTest, EdgeCasesEqualTheMixByDivision) {
    NEET_KERNEL_LEVEL(GetParam());
    const uint16_t alphas[] = {0, 1, 2, 255, 32767, 32768, 65534, 65535};
    const uint16_t channels[] = {0, 1, 2, 32768, 65534, 65535};
    const int32_t values[] = {INT_MIN, -1, 0, 1, 2, 32768, 65534, 65535, 65536, 70000, INT_MAX};
    std::vector<uint64_t> d, s;
    std::vector<int32_t> vals;
    for (uint16_t da : alphas)
        for (uint16_t sa : alphas)
            for (uint16_t c : channels)
                for (int32_t v : values) {
                    d.push_back(Word(c, uint16_t(65535 - c), uint16_t(c / 3), da));
                    s.push_back(Word(uint16_t(65535 - c / 2), uint16_t(c / 7), c, sa));
                    vals.push_back(v);
                }
    for (bool keep : {false, true}) CheckRow(d, s, vals, keep);
}

// Quotients just beside whole numbers: channels one apart, and equal channels whose mix by the
// united alpha would not give them back.
TEST_P(PickupRowTest, NeighbouringChannelsEqualTheMixByDivision) {
    NEET_KERNEL_LEVEL(GetParam());
    std::vector<uint64_t> d, s;
    std::vector<int32_t> vals;
    for (uint16_t da : {uint16_t(1), uint16_t(3), uint16_t(40000), uint16_t(65535)})
        for (uint16_t sa : {uint16_t(1), uint16_t(7), uint16_t(50000), uint16_t(65535)})
            for (uint16_t c : {uint16_t(0), uint16_t(1), uint16_t(12345), uint16_t(65534)})
                for (int32_t v : {1, 255, 30000, 65534, 65535}) {
                    d.push_back(Word(c, c, uint16_t(c + 1), da));
                    s.push_back(Word(uint16_t(c + 1), c, c, sa));
                    vals.push_back(v);
                }
    for (bool keep : {false, true}) CheckRow(d, s, vals, keep);
}

// How the alphas of a row are laid out.
enum EAlphas {
    kRandomAlphas,
    kOpaque,         // the usual smudge on a painted layer
    kWidenedOpaque,  // an opaque 32-bit layer copied in: 255 became 65280
    kOpaqueButLast,  // one translucent pixel at the row's end, in the last block
    kAlphaLayouts
};

// Rows of every length up to two blocks of the widest build and every tail after them, each
// starting at every offset of the buffers, in every alpha layout.
TEST_P(PickupRowTest, EveryRowLengthAndOffset) {
    NEET_KERNEL_LEVEL(GetParam());
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int layout = 0; layout < kAlphaLayouts; ++layout)
        for (int n = 0; n <= 47; ++n)
            for (int offset = 0; offset < 4; ++offset) {
                std::vector<uint64_t> d(size_t(n + offset)), s(size_t(n + offset));
                std::vector<int32_t> vals(size_t(n + offset));
                for (int k = 0; k < n + offset; ++k) {
                    d[size_t(k)] = Next(state);
                    s[size_t(k)] = Next(state);
                    vals[size_t(k)] = static_cast<int32_t>(Next(state) % 70000) - 2000;
                    if (layout == kRandomAlphas) continue;
                    const bool last = layout == kOpaqueButLast && k == n + offset - 1;
                    const uint64_t alpha = layout == kWidenedOpaque ? 0xFF00000000000000ull
                                           : last                   ? 0x8000000000000000ull
                                                                    : 0xFFFF000000000000ull;
                    constexpr uint64_t kChannels = 0x0000FFFFFFFFFFFFull;
                    d[size_t(k)] = (d[size_t(k)] & kChannels) | alpha;
                    s[size_t(k)] = (s[size_t(k)] & kChannels) | alpha;
                }
                std::vector<uint64_t> got = d;
                DabTileKernels().pickup64[0](got.data() + offset, s.data() + offset,
                                             vals.data() + offset, n);
                for (int k = 0; k < n + offset; ++k) {
                    const uint64_t want = k < offset ? d[size_t(k)]
                                                     : PlainPickup(d[size_t(k)], s[size_t(k)],
                                                                   vals[size_t(k)], false);
                    ASSERT_EQ(got[size_t(k)], want)
                        << "layout " << layout << " n " << n << " offset " << offset << " k " << k;
                }
            }
}

TEST_P(PickupRowTest, RandomPixelsEqualTheMixByDivision) {
    NEET_KERNEL_LEVEL(GetParam());
    uint64_t state = 0x2545F4914F6CDD1Dull;
    constexpr int kCount = 100000;
    std::vector<uint64_t> d(kCount), s(kCount);
    std::vector<int32_t> vals(kCount);
    for (int k = 0; k < kCount; ++k) {
        d[size_t(k)] = Next(state);
        s[size_t(k)] = Next(state);
        // Now and then the same pixel on both sides, or opaque ones.
        if (k % 17 == 0) s[size_t(k)] = d[size_t(k)];
        if (k % 5 == 0) {
            d[size_t(k)] |= 0xFFFF000000000000ull;
            s[size_t(k)] |= 0xFFFF000000000000ull;
        }
        vals[size_t(k)] = static_cast<int32_t>(Next(state) % 65536);
        if (k % 11 == 0) vals[size_t(k)] = -1;
    }
    for (bool keep : {false, true}) CheckRow(d, s, vals, keep);
}

// A whole smudge dab through the tile renderer, its source reaching past the held part and the
// image's edge: every build paints the words the SSE2 one does, and the dab changes the tile.
TEST_P(PickupRowTest, SmudgeDabsPaintTheSameWordsInEveryBuild) {
    if (!CpuHasLevel(GetParam())) GTEST_SKIP() << "no such instruction set here";
    constexpr int kSide = 64;
    std::vector<uint64_t> source(size_t(kSide) * kSide);
    uint64_t state = 0x1234567887654321ull;
    for (uint64_t& p : source) {
        p = Next(state);
        // Half of the source opaque, as on a painted layer; the rest translucent or clear.
        if ((Next(state) & 1) != 0) p |= 0xFFFF000000000000ull;
    }
    // The held part is [8, 72) x [4, 68) of a 128 x 128 image.
    TPickupSource picked;
    picked.pixels = source.data();
    picked.stride = kSide;
    picked.left = 8;
    picked.top = 4;
    picked.right = kSide + 8;
    picked.bottom = kSide + 4;
    picked.width = 128;
    picked.height = 128;
    TDabStyle64 s;
    s.colour = 0;
    s.opacity = 250 * 256;
    s.supersample = 3;
    s.falloff = true;
    s.falloffPower = 2.0;
    s.pickupPlain = &picked;
    s.pickupDx = 37;
    s.pickupDy = 35;
    const uint64_t* weights = DabFalloffWeights(20.5, 65535, 0, 2.0);
    ASSERT_NE(weights, nullptr);
    TDabTileJob job;
    job.x = 40.3;
    job.y = 38.6;
    job.r = 20.5;
    job.w = 128;
    job.h = 128;
    job.falloff = weights;
    std::vector<uint64_t> start(size_t(128) * 128);
    uint64_t fill = 0xABCDEF0123456789ull;
    for (size_t k = 0; k < start.size(); ++k)
        start[k] = Next(fill) | ((k & 4) ? 0 : 0xFFFF000000000000ull);
    auto startTile = [&start](CImage64& tile) {
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) *tile.PixelPtr(x, y) = start[size_t(y) * 128 + size_t(x)];
    };
    for (bool keep : {false, true}) {
        s.pickupKeepAlpha = keep;
        CImage64 want(128, 128), got(128, 128);
        startTile(want);
        startTile(got);
        {
            NEET_KERNEL_LEVEL(kCpuSse2);
            ASSERT_TRUE(PaintDabTile64(s, want, job));
        }
        {
            NEET_KERNEL_LEVEL(GetParam());
            ASSERT_TRUE(PaintDabTile64(s, got, job));
        }
        int changed = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const uint64_t w = *want.PixelPtr(x, y);
                ASSERT_EQ(*got.PixelPtr(x, y), w) << x << ", " << y;
                changed += w != start[size_t(y) * 128 + size_t(x)] ? 1 : 0;
            }
        EXPECT_GT(changed, 1000);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, PickupRowTest,
                         ::testing::Values(kCpuSse2, kCpuSse41, kCpuAvx2, kCpuAvx512));

}  // namespace pickup_row_test
}  // namespace neet
