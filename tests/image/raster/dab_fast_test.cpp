// The fast 64-bit soft-dab paths against the scalar rules they replace: the composite row kernel
// against DabComposite64 pixel by pixel, on both instruction-set builds, over the alphas where its
// cases meet, random pixels, row lengths 1..300 and unaligned starts; and whole soft dabs, which
// must come out the same on either build.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "image/pixel/blend.h"
#include "image/raster/dab.h"
#include "image/raster/dab_depth_internal.h"
#include "tests/image/raster/dab_kernel_level.h"

namespace neet {
namespace {

constexpr uint16_t kEdges[] = {0, 1, 2, 127, 128, 254, 255, 256, 32767, 32768, 65533, 65534, 65535};

uint16_t Channel(std::mt19937& rng) {
    return (rng() & 1) ? kEdges[rng() % std::size(kEdges)] : static_cast<uint16_t>(rng());
}
uint64_t Pixel(std::mt19937& rng) {
    return TPixel64{Channel(rng), Channel(rng), Channel(rng), Channel(rng)}.ToWord();
}
int32_t Value(std::mt19937& rng) {
    constexpr int32_t kValues[] = {-1, 0, 1, 2, 127, 128, 254, 255, 32767, 32768, 65534, 65535};
    return (rng() & 1) ? kValues[rng() % std::size(kValues)] : static_cast<int32_t>(rng() % 65536);
}

class DabFastTest : public ::testing::TestWithParam<int> {};

TEST_P(DabFastTest, CompositeRowMatchesScalarOverEveryAlphaPair) {
    NEET_KERNEL_LEVEL(GetParam());
    // Every edge alpha of the pixel against every edge alpha of the colour and every edge value.
    constexpr int32_t kValues[] = {-1, 0, 1, 2, 127, 128, 254, 255, 32767, 32768, 65534, 65535};
    std::mt19937 rng(7);
    for (uint16_t ca : kEdges) {
        const uint64_t colour = TPixel64{Channel(rng), Channel(rng), Channel(rng), ca}.ToWord();
        std::vector<uint64_t> row, want;
        std::vector<int32_t> vals;
        for (uint16_t oa : kEdges)
            for (int32_t v : kValues)
                for (int rep = 0; rep < 4; ++rep) {
                    const uint64_t old =
                        TPixel64{Channel(rng), Channel(rng), Channel(rng), oa}.ToWord();
                    row.push_back(old);
                    vals.push_back(v);
                    want.push_back(v < 0 ? old : DabComposite64(old, colour, uint32_t(v)));
                }
        DabCompositeRow64(row.data(), vals.data(), 0, colour, static_cast<int>(row.size()));
        for (size_t i = 0; i < row.size(); ++i)
            ASSERT_EQ(row[i], want[i]) << "ca " << ca << " pixel " << i << " value " << vals[i];
    }
}

TEST_P(DabFastTest, CompositeRowMatchesScalarOverRandomRows) {
    NEET_KERNEL_LEVEL(GetParam());
    std::mt19937 rng(11);
    std::vector<uint64_t> buf(320), want(320);
    std::vector<int32_t> vals(320);
    for (int n = 1; n <= 300; ++n) {
        const int start = static_cast<int>(rng() % 8);  // unaligned starts
        const uint64_t colour = Pixel(rng);
        for (auto& p : buf) p = Pixel(rng);
        for (auto& v : vals) v = Value(rng);
        for (int i = 0; i < n; ++i) {
            const uint64_t old = buf[start + i];
            const int32_t v = vals[start + i];
            want[i] = v < 0 ? old : DabComposite64(old, colour, uint32_t(v));
        }
        const uint64_t after = buf[start + n];
        DabCompositeRow64(buf.data() + start, vals.data() + start, 0, colour, n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(buf[start + i], want[i]) << "n " << n << " i " << i;
        ASSERT_EQ(buf[start + n], after) << "wrote past the row, n " << n;
    }
}

TEST_P(DabFastTest, CompositeRowWithOneValueMatchesScalar) {
    NEET_KERNEL_LEVEL(GetParam());
    std::mt19937 rng(13);
    std::vector<uint64_t> row(300), want(300);
    for (int32_t v : {0, 1, 128, 32768, 65534, 65535, 40000}) {
        for (int n : {1, 3, 4, 7, 8, 9, 31, 128, 300}) {
            const uint64_t colour = Pixel(rng);
            for (int i = 0; i < n; ++i) {
                row[i] = Pixel(rng);
                want[i] = DabComposite64(row[i], colour, uint32_t(v));
            }
            DabCompositeRow64(row.data(), nullptr, v, colour, n);
            for (int i = 0; i < n; ++i) ASSERT_EQ(row[i], want[i]) << "v " << v << " i " << i;
        }
    }
}

// Soft and hard dabs over a half-painted, partly translucent image, tile-aligned and straddling
// tile edges: both builds paint the same pixels.
TEST(DabFastRender, BothBuildsPaintTheSameDabs) {
    std::mt19937 rng(17);
    const TCircle dabs[] = {{64, 64, 2.3},     {127.6, 128.2, 20},  {256, 256, 128},
                            {300.3, 90.7, 61}, {10.5, 300.25, 2.9}, {200, 200, 0.6}};
    CImageTile64 base(400, 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; x += 3) base.SetPixel(x, y, Pixel(rng));
    for (bool soft : {true, false}) {
        TDabStyle64 style;
        style.falloff = soft;
        style.falloffKind = 1;
        style.colour = TPixel64{1000, 40000, 65535, 50000}.ToWord();
        style.opacity = 50000;
        CImageTile64 best(400, 400), sse2(400, 400);
        ASSERT_TRUE(best.CopyFrom(base));
        ASSERT_TRUE(sse2.CopyFrom(base));
        for (const TCircle& c : dabs) {
            EXPECT_TRUE(RenderDab64(style, best, c));
            TKernelLevel sse2Level(0);
            EXPECT_TRUE(RenderDab64(style, sse2, c));
        }
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x)
                ASSERT_EQ(best.GetPixel(x, y), sse2.GetPixel(x, y))
                    << "soft " << soft << " at " << x << ", " << y;
    }
}

// Rows of one kind of pixel take kernels of their own: every pixel opaque, every pixel clear, and
// one pixel of the other kind among them.
TEST_P(DabFastTest, UniformRowsMatchScalar) {
    NEET_KERNEL_LEVEL(GetParam());
    std::mt19937 rng(19);
    std::vector<uint64_t> row(300), want(300);
    std::vector<int32_t> vals(300);
    for (uint16_t alpha : {uint16_t(0), uint16_t(65535)}) {
        for (int n : {1, 2, 15, 16, 17, 40, 128, 300}) {
            for (int odd = -1; odd < n; odd += std::max(1, n / 3)) {
                const uint64_t colour = Pixel(rng);
                for (int i = 0; i < n; ++i) {
                    row[i] = TPixel64{Channel(rng), Channel(rng), Channel(rng),
                                      i == odd ? Channel(rng) : alpha}
                                 .ToWord();
                    vals[i] = Value(rng);
                    want[i] = vals[i] < 0 ? row[i] : DabComposite64(row[i], colour, vals[i]);
                }
                DabCompositeRow64(row.data(), vals.data(), 0, colour, n);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(row[i], want[i]) << "alpha " << alpha << " n " << n << " i " << i;
            }
        }
    }
}

// Soft dabs of every depth that has falloff weights, by the falloff row kernel (either build)
// and by the pixel-by-pixel lookup it replaces: random radii from below a pixel to past a tile,
// centres on and off tile edges, every curve, opacities at the edges of their range.
template <class Img, class Style>
void CompareSoftDabs(bool (*render)(const Style&, Img&, const TCircle&, const TDabTarget&),
                     decltype(Style::colour) colour, int maxOpacity) {
    std::mt19937 rng(23);
    for (int round = 0; round < 60; ++round) {
        Style style;
        style.falloff = true;
        style.falloffKind = static_cast<int>(rng() % 3);
        style.falloffPower = 1.0 + (rng() % 4) * 0.75;
        style.colour = colour;
        const int opacities[] = {0,         1, maxOpacity / 2, maxOpacity / 2 + 1, maxOpacity - 1,
                                 maxOpacity};
        style.opacity = static_cast<decltype(style.opacity)>(
            (rng() & 1) ? opacities[rng() % 6] : static_cast<int>(rng() % (maxOpacity + 1)));
        const double radii[] = {0.4, 2, 2.9, 3, 3.1, 20, 64, 127.5, 150, 200};
        const double r = (rng() & 1) ? radii[rng() % 10] : 0.3 + (rng() % 3000) / 10.0;
        const double x = (rng() & 1) ? 128.0 : (rng() % 4000) / 10.0;
        const double y = (rng() & 1) ? 256.0 + 0.125 : (rng() % 4000) / 10.0;
        Img fast(400, 400), slow(400, 400);
        const bool drewFast = render(style, fast, TCircle{x, y, r}, TDabTarget());
        ForceDabScalarFalloff(true);
        const bool drewSlow = render(style, slow, TCircle{x, y, r}, TDabTarget());
        ForceDabScalarFalloff(false);
        ASSERT_EQ(drewFast, drewSlow);
        for (int py = 0; py < 400; ++py)
            for (int px = 0; px < 400; ++px)
                ASSERT_EQ(fast.GetPixel(px, py), slow.GetPixel(px, py))
                    << "r " << r << " at " << x << ", " << y << " pixel " << px << ", " << py;
    }
}

TEST_P(DabFastTest, SoftDabsMatchThePixelByPixelLookup) {
    NEET_KERNEL_LEVEL(GetParam());
    CompareSoftDabs<CImageTile64, TDabStyle64>(&RenderDab64,
                                               TPixel64{1000, 40000, 65535, 50000}.ToWord(), 65535);
    CompareSoftDabs<CImageTile16, TDabStyle16>(&RenderDab16, 50000, 65535);
    CompareSoftDabs<CImageTile8, TDabStyle8>(&RenderDab8, 200, 255);
    CompareSoftDabs<CImageTile32, TDabStyle32>(&RenderDab32, 0xC0804020u, 255);
}

// A dab's falloff weights are the same whatever dab came before it on the thread: tables kept from
// one dab for the next must not serve a dab that differs in radius, opacity, curve or power.
TEST(DabFastRender, FalloffTablesFollowEveryStyleChange) {
    TDabStyle16 base;
    base.falloff = true;
    base.falloffKind = 0;
    base.opacity = 40000;
    base.colour = 60000;
    std::vector<std::pair<TDabStyle16, double>> dabs;
    dabs.push_back({base, 20.0});
    dabs.push_back({base, 20.1});  // same table size, other entries
    TDabStyle16 s = base;
    s.opacity = 40001;
    dabs.push_back({s, 20.0});
    s = base;
    s.falloffKind = 1;
    dabs.push_back({s, 20.0});
    s = base;
    s.falloffPower = 1.5;
    dabs.push_back({s, 20.0});
    // Each dab alone on a fresh image, first after every other one and after itself.
    auto paint = [](const std::pair<TDabStyle16, double>& d) {
        auto img = std::make_unique<CImageTile16>(64, 64);
        EXPECT_TRUE(RenderDab16(d.first, *img, TCircle{32.3, 31.7, d.second}));
        return img;
    };
    for (size_t a = 0; a < dabs.size(); ++a) {
        for (size_t b = 0; b < dabs.size(); ++b) {
            paint(dabs[b]);
            const auto after = paint(dabs[a]);
            paint(dabs[a]);
            const auto again = paint(dabs[a]);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    ASSERT_EQ(after->GetPixel(x, y), again->GetPixel(x, y))
                        << "dab " << a << " after " << b << " at " << x << ", " << y;
        }
    }
    // And the dabs do differ, so the comparisons above can tell them apart.
    for (size_t a = 1; a < dabs.size(); ++a) {
        const auto first = paint(dabs[0]), other = paint(dabs[a]);
        bool differ = false;
        for (int y = 0; y < 64 && !differ; ++y)
            for (int x = 0; x < 64 && !differ; ++x)
                differ = first->GetPixel(x, y) != other->GetPixel(x, y);
        EXPECT_TRUE(differ) << "dab " << a;
    }
}

std::string LevelName(const ::testing::TestParamInfo<int>& info) {
    static const char* const kNames[] = {"Best", "Sse2", "Sse41", "Avx2", "Avx512"};
    return kNames[info.param + 1];
}

INSTANTIATE_TEST_SUITE_P(Builds, DabFastTest, ::testing::Values(-1, 0, 1, 2, 3), LevelName);

}  // namespace
}  // namespace neet
