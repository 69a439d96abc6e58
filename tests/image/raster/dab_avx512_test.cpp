// The hand-written AVX-512 soft-dab kernels: their division against the integer one for every
// divisor, the composite against DabComposite64 over many random pixels, and whole dabs against
// the reference renderer where the kernels change their ways: the last radius whose weights fit
// the registers and the first that gathers them, the small-dab limit, runs ending on the tile
// row's last pixels and starting anywhere in a block of eight (sixteen for 32-bit pixels); the same
// for 32-bit layers.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "base/system/cpu_dispatch.h"
#include "image/pixel/blend.h"
#include "image/plain/pixel_access.h"
#include "image/raster/dab.h"
#include "image/raster/dab_avx512_internal.h"
#include "image/raster/dab_depth_internal.h"

namespace neet {
namespace dab_avx512_test {

#define NEET_NEED_AVX512() \
    if (!CpuHasLevel(kCpuAvx512)) GTEST_SKIP() << "no AVX-512 here"

TEST(DabAvx512, DivisionIsExactForEveryDivisor) {
    NEET_NEED_AVX512();
    std::mt19937 rng(5);
    const uint32_t fixed[] = {0,     1,     2,     3,     255,   256,    32767,
                              32768, 65534, 65535, 65536, 65537, 131070, 131071};
    std::vector<uint32_t> n, g, q;
    for (uint32_t divisor = 1; divisor <= 65535; ++divisor) {
        n.clear();
        g.clear();
        std::vector<uint32_t> quotients(std::begin(fixed), std::end(fixed));
        for (int i = 0; i < 6; ++i) quotients.push_back(rng() % (1u << 17));
        // Exact multiples, where an estimate a hair low truncates one short, and their neighbours.
        for (uint32_t quotient : quotients) {
            for (uint32_t rem : {0u, 1u, divisor / 2, divisor - 1}) {
                const uint64_t value = uint64_t(quotient) * divisor + rem;
                if (rem >= divisor || value > 0xFFFFFFFFull) continue;
                n.push_back(static_cast<uint32_t>(value));
                g.push_back(divisor);
            }
        }
        q.assign(n.size(), 0);
        DabDivideAvx512(n.data(), g.data(), q.data(), static_cast<int>(n.size()));
        for (size_t i = 0; i < n.size(); ++i) ASSERT_EQ(q[i], n[i] / g[i]) << n[i] << " / " << g[i];
    }
}

constexpr uint16_t kEdges[] = {0, 1, 2, 255, 256, 32767, 32768, 65534, 65535};

uint16_t Channel(std::mt19937& rng) {
    return (rng() & 1) ? kEdges[rng() % std::size(kEdges)] : static_cast<uint16_t>(rng());
}

TEST(DabAvx512, CompositeMatchesScalarOverManyRandomPixels) {
    NEET_NEED_AVX512();
    std::mt19937 rng(17);
    std::vector<uint64_t> row(300 + 16);
    std::vector<int32_t> vals(300 + 16);
    for (int round = 0; round < 4000; ++round) {
        const int n = 1 + static_cast<int>(rng() % 300);
        const int start = static_cast<int>(rng() % 16);
        const uint64_t colour =
            TPixel64{Channel(rng), Channel(rng), Channel(rng), Channel(rng)}.ToWord();
        for (auto& p : row)
            p = TPixel64{Channel(rng), Channel(rng), Channel(rng), Channel(rng)}.ToWord();
        for (auto& v : vals)
            v = (rng() % 8 == 0) ? -1
                : (rng() & 1)    ? static_cast<int32_t>(Channel(rng))
                                 : static_cast<int32_t>(rng() % 65536);
        const std::vector<uint64_t> before = row;
        const bool constant = rng() % 8 == 0;
        const int32_t v = static_cast<int32_t>(Channel(rng));
        DabCompositeRowAvx512(row.data() + start, constant ? nullptr : vals.data() + start, v,
                              colour, n);
        for (int i = 0; i < static_cast<int>(row.size()); ++i) {
            uint64_t want = before[i];
            if (i >= start && i < start + n) {
                const int32_t value = constant ? v : vals[i];
                if (value >= 0) want = DabComposite64(before[i], colour, uint32_t(value));
            }
            ASSERT_EQ(row[i], want)
                << "round " << round << " pixel " << i << " start " << start << " n " << n;
        }
    }
}

uint8_t Byte(std::mt19937& rng) {
    constexpr uint8_t kBytes[] = {0, 1, 2, 127, 128, 254, 255};
    return (rng() & 1) ? kBytes[rng() % std::size(kBytes)] : static_cast<uint8_t>(rng());
}

TEST(DabAvx512, Composite32MatchesScalarOverManyRandomPixels) {
    NEET_NEED_AVX512();
    std::mt19937 rng(19);
    std::vector<uint32_t> row(300 + 16);
    std::vector<int32_t> vals(300 + 16);
    for (int round = 0; round < 4000; ++round) {
        const int n = 1 + static_cast<int>(rng() % 300);
        const int start = static_cast<int>(rng() % 16);
        const uint32_t colour = TPixel32{Byte(rng), Byte(rng), Byte(rng), Byte(rng)}.ToWord();
        // Rows of one alpha now and then, as most rows of a layer are.
        const int alpha = rng() % 4 == 0 ? Byte(rng) : -1;
        for (auto& p : row)
            p = TPixel32{Byte(rng), Byte(rng), Byte(rng),
                         alpha >= 0 ? static_cast<uint8_t>(alpha) : Byte(rng)}
                    .ToWord();
        for (auto& v : vals) v = (rng() % 8 == 0) ? -1 : static_cast<int32_t>(Byte(rng));
        const std::vector<uint32_t> before = row;
        const bool constant = rng() % 8 == 0;
        const int32_t v = Byte(rng);
        DabCompositeRow32Avx512(row.data() + start, constant ? nullptr : vals.data() + start, v,
                                colour, n);
        for (int i = 0; i < static_cast<int>(row.size()); ++i) {
            uint32_t want = before[i];
            if (i >= start && i < start + n) {
                const int32_t value = constant ? v : vals[i];
                if (value >= 0) want = PaintPixelValue32(before[i], colour, value);
            }
            ASSERT_EQ(row[i], want)
                << "round " << round << " pixel " << i << " start " << start << " n " << n;
        }
    }
}

// The reference: the row renderer, weights looked up pixel by pixel, SSE2 kernels.
struct TReferencePath {
    TReferencePath() {
        SetDabKernelLevel(0);
        ForceDabRowRenderer(true);
        ForceDabScalarFalloff(true);
    }
    ~TReferencePath() {
        ForceDabRowRenderer(false);
        ForceDabScalarFalloff(false);
        SetDabKernelLevel(-1);
    }
};

// A translucent image with opaque and clear pixels among the rest, over three tile columns.
void Randomise(CImageTile64& img, std::mt19937& rng) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.SetPixel(x, y,
                         TPixel64{Channel(rng), Channel(rng), Channel(rng), Channel(rng)}.ToWord());
}

void ExpectSameDabs(const TDabStyle64& style, const std::vector<TCircle>& dabs, uint32_t seed) {
    std::mt19937 rng(seed);
    CImageTile64 fast(300, 140), ref(300, 140);
    Randomise(fast, rng);
    ASSERT_TRUE(ref.CopyFrom(fast));
    for (const TCircle& c : dabs) {
        ASSERT_TRUE(SetDabKernelLevel(kCpuAvx512));
        const bool drew = RenderDab64(style, fast, c);
        SetDabKernelLevel(-1);
        TReferencePath path;
        ASSERT_EQ(drew, RenderDab64(style, ref, c)) << c.x << ", " << c.y << " r " << c.r;
    }
    for (int y = 0; y < fast.height; ++y)
        for (int x = 0; x < fast.width; ++x)
            ASSERT_EQ(fast.GetPixel(x, y), ref.GetPixel(x, y)) << "pixel " << x << ", " << y;
}

TEST(DabAvx512, WeightsInRegistersAndGatheredMatchTheReference) {
    NEET_NEED_AVX512();
    TDabStyle64 style;
    style.falloff = true;
    style.falloffKind = 2;
    style.colour = TPixel64{1000, 50000, 30000, 50000}.ToWord();
    style.opacity = 60000;
    // 22.6 has 128 keys (the registers' last), 22.63 has 129 (gathered); 3 is the last small
    // radius (32 table entries), 3.0001 the first keyed one.
    for (double r : {22.6, 22.63, 3.0, 3.0001}) {
        std::vector<TCircle> dabs;
        for (int i = 0; i < 12; ++i) dabs.push_back(TCircle{100.0 + i * 7.3, 60.0 + i * 1.7, r});
        ExpectSameDabs(style, dabs, 3);
    }
}

TEST(DabAvx512, SmallDabsMatchTheReferenceAtEveryOffsetAndTileEdge) {
    NEET_NEED_AVX512();
    for (bool antiAlias : {true, false}) {
        for (int e : {1, 4, 16}) {
            TDabStyle64 style;
            style.falloff = true;
            style.falloffKind = 1;
            style.antiAlias = antiAlias;
            style.supersample = e;
            style.stepY = e == 16 ? 3 : 1;
            style.colour = TPixel64{60000, 100, 30000, 65535}.ToWord();
            style.opacity = 40000;
            // Centres sweeping across the first tile column's last pixels into the next, so runs
            // start at every pixel of a block of eight and end on the tile row's last.
            std::vector<TCircle> dabs;
            for (int i = 0; i < 40; ++i)
                dabs.push_back(
                    TCircle{116.0 + i * 0.37, 20.0 + (i % 9) * 12.3, 0.6 + (i % 6) * 0.5});
            ExpectSameDabs(style, dabs, 11 + e);
        }
    }
}

// The same on 32-bit layers, whose small-dab blocks are sixteen pixels.
void ExpectSameDabs32(const TDabStyle32& style, const std::vector<TCircle>& dabs, uint32_t seed) {
    std::mt19937 rng(seed);
    CImageTile32 fast(300, 140), ref(300, 140);
    for (int y = 0; y < fast.height; ++y)
        for (int x = 0; x < fast.width; ++x)
            fast.SetPixel(x, y, TPixel32{Byte(rng), Byte(rng), Byte(rng), Byte(rng)}.ToWord());
    ASSERT_TRUE(ref.CopyFrom(fast));
    for (const TCircle& c : dabs) {
        ASSERT_TRUE(SetDabKernelLevel(kCpuAvx512));
        const bool drew = RenderDab32(style, fast, c);
        SetDabKernelLevel(-1);
        TReferencePath path;
        ASSERT_EQ(drew, RenderDab32(style, ref, c)) << c.x << ", " << c.y << " r " << c.r;
    }
    for (int y = 0; y < fast.height; ++y)
        for (int x = 0; x < fast.width; ++x)
            ASSERT_EQ(fast.GetPixel(x, y), ref.GetPixel(x, y)) << "pixel " << x << ", " << y;
}

TEST(DabAvx512, WeightsInRegistersAndGatheredMatchTheReference32) {
    NEET_NEED_AVX512();
    TDabStyle32 style;
    style.falloff = true;
    style.falloffKind = 2;
    style.colour = TPixel32{10, 200, 120, 190}.ToWord();
    style.opacity = 230;
    for (double r : {22.6, 22.63, 3.0, 3.0001}) {
        std::vector<TCircle> dabs;
        for (int i = 0; i < 12; ++i) dabs.push_back(TCircle{100.0 + i * 7.3, 60.0 + i * 1.7, r});
        ExpectSameDabs32(style, dabs, 3);
    }
}

TEST(DabAvx512, SmallDabsMatchTheReferenceAtEveryOffsetAndTileEdge32) {
    NEET_NEED_AVX512();
    for (bool antiAlias : {true, false}) {
        for (int e : {1, 4, 16}) {
            TDabStyle32 style;
            style.falloff = true;
            style.falloffKind = 1;
            style.antiAlias = antiAlias;
            style.supersample = e;
            style.stepY = e == 16 ? 3 : 1;
            style.colour = TPixel32{240, 1, 120, 255}.ToWord();
            style.opacity = 160;
            // Runs starting at every pixel of a block of sixteen and ending on the tile row's last.
            std::vector<TCircle> dabs;
            for (int i = 0; i < 60; ++i)
                dabs.push_back(
                    TCircle{108.0 + i * 0.37, 20.0 + (i % 9) * 12.3, 0.6 + (i % 6) * 0.5});
            ExpectSameDabs32(style, dabs, 11 + e);
        }
    }
}

}  // namespace dab_avx512_test
}  // namespace neet
