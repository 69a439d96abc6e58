// The block paths of coverage spans compared with the per-pixel kernels they stand in for, over
// random pixels, edge alphas and coverages, row lengths 1..300 and unaligned starts.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "image/pixel/blend.h"
#include "image/pixel/pixel_mix.h"
#include "image/spans/paint.h"
#include "image/spans/span_internal.h"

namespace neet {
namespace span_coverage_fast_test {

const uint8_t kEdgeBytes[] = {0, 1, 127, 128, 254, 255};

uint8_t EdgeOrRandom(std::mt19937& rng) {
    const uint32_t r = rng();
    return (r & 1) ? kEdgeBytes[(r >> 1) % 6] : uint8_t(r >> 8);
}

// The coverage span of a layer mode on one pixel, as the per-pixel loop does it.
void FullPixel(TBlendFunc32 keep, TBlendFunc32 layer, TPixel32& p, TPixel32 v, uint32_t c) {
    if (c == 0) return;
    if (p.a == 0) {
        p = v;
        if (c < 255) p.a = uint8_t(Div255(int32_t(c * v.a)));
    } else if (p.a == 255) {
        keep(p, v, uint8_t(c));
    } else {
        layer(p, v, uint8_t(c));
    }
}

struct TModeCase {
    PaintOp op;
    TBlendFunc32 keep, layer;
};

// Rows that are mostly opaque (the fast paths) with a few other alphas in some of them, and rows of
// flat colour runs.
TEST(CoverageSpan32, LayerModesMatchKernelsOnRandomRows) {
    const TModeCase modes[] = {{kOpMul, BlendMul32, BlendLayerMul32},
                               {kOpHue, BlendHue32, BlendLayerHue32}};
    // Runs of a few colours, greys among them, as flat areas give.
    const uint32_t palette[] = {0xFF808080u, 0xFF2050C0u, 0xFFFFFFFFu, 0xFF000000u, 0xFF2050C1u};
    const uint8_t opacities[] = {0, 1, 127, 128, 254, 255, 90};
    std::mt19937 rng(3);
    for (const TModeCase& m : modes) {
        for (int n = 1; n <= 300; ++n) {
            for (int variant = 0; variant < 4; ++variant) {
                const int offset = int(rng() % 4);
                TPaintContext32 ctx;
                ctx.op = m.op;
                ctx.opacity = opacities[rng() % 7];
                ctx.colour = TPixel32::FromWord(rng());
                ctx.colour.a = EdgeOrRandom(rng);
                std::vector<uint8_t> cov(static_cast<size_t>(n));
                std::vector<TPixel32> dst(size_t(n + offset));
                for (uint8_t& c : cov) c = EdgeOrRandom(rng);
                for (TPixel32& p : dst) {
                    p = TPixel32::FromWord(rng());
                    // Variant 0: all opaque; 1: one pixel in 16 of another alpha; 2: any alpha.
                    if (variant == 0 || (variant == 1 && rng() % 16 != 0)) p.a = 255;
                    if (variant == 2) p.a = EdgeOrRandom(rng);
                }
                // Variant 3: runs of palette colours, now and then another alpha.
                for (int i = 0; variant == 3 && i < n + offset; ++i) {
                    if (i == 0 || rng() % 8 == 0)
                        dst[size_t(i)] = TPixel32::FromWord(palette[rng() % 5]);
                    else
                        dst[size_t(i)] = dst[size_t(i - 1)];
                    if (rng() % 32 == 0) dst[size_t(i)].a = EdgeOrRandom(rng);
                }
                TPixel32 v = ctx.colour;
                v.a = uint8_t(uint32_t(v.a) * ctx.opacity / 255);
                std::vector<TPixel32> want = dst;
                for (int i = 0; i < n; ++i) {
                    FullPixel(m.keep, m.layer, want[size_t(offset + i)], v, cov[size_t(i)]);
                }
                RunSpanColor32(ctx, ctx.GetSpanFuncCoverage8(), cov.data(), 0, dst.data(), offset,
                               n);
                for (int i = 0; i < n + offset; ++i) {
                    ASSERT_EQ(dst[size_t(i)], want[size_t(i)])
                        << "op " << int(m.op) << " n " << n << " offset " << offset << " pixel "
                        << i << " opacity " << int(ctx.opacity);
                }
            }
        }
    }
}

// Spans of two colours in turn over rows of the same few pixel colours: hue results found under
// one colour are never taken for the other, and those found by earlier spans are right for later
// ones.
TEST(CoverageSpan32, HueMatchesKernelAcrossSpansOfTwoColours) {
    const uint32_t palette[] = {0xFF2050C0u, 0xFF808080u, 0xFFC05020u, 0xFF10E040u, 0xFF2050C1u};
    const TPixel32 colours[] = {TPixel32::FromWord(0xFFE02030u), TPixel32::FromWord(0x8030A0F0u)};
    std::mt19937 rng(5);
    for (int pass = 0; pass < 40; ++pass) {
        TPaintContext32 ctx;
        ctx.op = kOpHue;
        ctx.colour = colours[pass % 2];
        const int n = 1 + int(rng() % 200);
        std::vector<uint8_t> cov(static_cast<size_t>(n));
        std::vector<TPixel32> dst(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            cov[size_t(i)] = EdgeOrRandom(rng);
            dst[size_t(i)] = TPixel32::FromWord(palette[rng() % 5]);
        }
        std::vector<TPixel32> want = dst;
        for (int i = 0; i < n; ++i) {
            FullPixel(BlendHue32, BlendLayerHue32, want[size_t(i)], ctx.colour, cov[size_t(i)]);
        }
        RunSpanColor32(ctx, ctx.GetSpanFuncCoverage8(), cov.data(), 0, dst.data(), 0, n);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(dst[size_t(i)], want[size_t(i)]) << "pass " << pass << " pixel " << i;
        }
    }
}

// Every coverage against every colour alpha on opaque pixels of random colour.
TEST(CoverageSpan32, MultiplyMatchesKernelEveryCoverageAndAlpha) {
    std::mt19937 rng(9);
    for (uint32_t ca = 0; ca < 256; ++ca) {
        TPaintContext32 ctx;
        ctx.op = kOpMul;
        ctx.colour = TPixel32::FromWord(rng());
        ctx.colour.a = uint8_t(ca);
        std::vector<uint8_t> cov(256);
        std::vector<TPixel32> dst(256);
        for (uint32_t c = 0; c < 256; ++c) {
            cov[c] = uint8_t(c);
            dst[c] = TPixel32::FromWord(rng() | 0xFF000000u);
        }
        std::vector<TPixel32> want = dst;
        for (uint32_t c = 0; c < 256; ++c) {
            FullPixel(BlendMul32, BlendLayerMul32, want[c], ctx.colour, c);
        }
        RunSpanColor32(ctx, ctx.GetSpanFuncCoverage8(), cov.data(), 0, dst.data(), 0, 256);
        for (uint32_t c = 0; c < 256; ++c) {
            ASSERT_EQ(dst[c], want[c]) << "colour alpha " << ca << " coverage " << c;
        }
    }
}

const uint16_t kEdgeWords[] = {0, 1, 32767, 32768, 65534, 65535};

uint16_t EdgeOrRandom16(std::mt19937& rng) {
    const uint32_t r = rng();
    return (r & 1) ? kEdgeWords[(r >> 1) % 6] : uint16_t(r >> 8);
}

// The normal coverage span onto one 64-bit pixel, as the per-pixel loop does it.
void NormalPixel64(TPixel64& p, TPixel64 f, uint32_t cov, uint32_t opacity) {
    if (cov == 0) return;
    uint32_t c = cov * 257;
    if (opacity < 65535) c = uint32_t(Div65535(uint64_t(c) * opacity));
    if (p.a == 0) {
        p = f;
        p.a = uint16_t(c);
    } else if (c == 65535) {
        p = f;
    } else if (c != 0) {
        if (p.a == 65535)
            MixKeepAlpha64(p, f, c);
        else
            Over64(p, f, c);
    }
}

// The normal span onto 32-bit rows on the SSE2 blocks and, where the processor has them, the
// AVX2 ones.
class CoverageSpan32Blocks : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!span::SetCoverage32SpanLevel(GetParam())) GTEST_SKIP() << "no such instruction set";
    }
    void TearDown() override {
        if (!span::SetCoverage32SpanLevel(2)) span::SetCoverage32SpanLevel(0);
    }
};

INSTANTIATE_TEST_SUITE_P(Levels, CoverageSpan32Blocks, ::testing::Values(0, 2));

TEST(Coverage32SpanLevel, UnknownLevelsRefused) {
    EXPECT_TRUE(span::SetCoverage32SpanLevel(0));
    EXPECT_FALSE(span::SetCoverage32SpanLevel(1));
    EXPECT_FALSE(span::SetCoverage32SpanLevel(3));
    EXPECT_FALSE(span::SetCoverage32SpanLevel(-1));
    if (!span::SetCoverage32SpanLevel(2)) span::SetCoverage32SpanLevel(0);
}

// Rows of every length up to 70 at unaligned starts, several pixels at a time against the same
// span pixel by pixel: opaque destinations (a layer over the composite) with now and then another
// alpha, coverage random or in runs of 0 and 255, opaque and translucent colours at edge
// opacities.
TEST_P(CoverageSpan32Blocks, NormalRowsMatchPixelByPixel) {
    std::mt19937 rng(13);
    const uint8_t opacities[] = {0, 1, 127, 128, 254, 255, 160};
    const uint8_t colourAlphas[] = {0, 1, 128, 254, 255, 255};
    int checked = 0;
    for (int n = 1; n <= 70; ++n) {
        for (int variant = 0; variant < 8; ++variant) {
            const int offset = int(rng() % 4);
            TPaintContext32 ctx;
            ctx.op = kOpNormal;
            ctx.opacity = variant % 2 ? uint8_t(255) : opacities[rng() % 7];
            ctx.colour = TPixel32::FromWord(rng());
            ctx.colour.a = colourAlphas[rng() % 6];
            std::vector<TPixel32> row(size_t(n + offset));
            std::vector<uint8_t> cov(size_t(n + offset));
            for (size_t i = 0; i < row.size(); ++i) {
                row[i] = TPixel32::FromWord(rng() | 0xFF000000u);
                if (variant >= 4 && rng() % 11 == 0) row[i].a = uint8_t(rng() % 2 ? 0 : rng());
                cov[i] = uint8_t(rng());
                if (variant % 4 >= 2)
                    cov[i] = (i / 8) % 3 == 0 ? 0 : (i / 8) % 3 == 1 ? 255 : cov[i];
            }
            std::vector<TPixel32> got = row;
            ctx.GetSpanFuncCoverage8()(ctx, got.data() + offset, cov.data() + offset, n);
            for (int i = 0; i < offset; ++i) ASSERT_EQ(got[size_t(i)], row[size_t(i)]);
            for (int i = 0; i < n; ++i) {
                const size_t k = size_t(offset + i);
                const TPixel32 want = ctx.PaintPixelCoverage8(&row[k], &cov[k]);
                ASSERT_EQ(got[k], want) << "n " << n << " variant " << variant << " pixel " << i;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 10000);
}

// Each 64-bit span test runs on the SSE2 blocks and, where the processor has it, the AVX2 ones.
class CoverageSpan64 : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!span::SetCoverage64SpanLevel(GetParam())) GTEST_SKIP() << "no such instruction set";
    }
    void TearDown() override {
        if (!span::SetCoverage64SpanLevel(2)) span::SetCoverage64SpanLevel(0);
    }
};

INSTANTIATE_TEST_SUITE_P(Levels, CoverageSpan64, ::testing::Values(0, 2));

TEST(Coverage64SpanLevel, UnknownLevelsRefused) {
    EXPECT_TRUE(span::SetCoverage64SpanLevel(0));
    EXPECT_FALSE(span::SetCoverage64SpanLevel(1));
    EXPECT_FALSE(span::SetCoverage64SpanLevel(-1));
    if (!span::SetCoverage64SpanLevel(2)) span::SetCoverage64SpanLevel(0);
}

// Blocks of opaque pixels, blocks with one other alpha and rows of any alphas, under colours and
// opacities at and beside 0 and 65535; the last variant has coverage in runs of 0 and 255 over
// pixels of any alpha, so whole blocks are full or empty.
TEST_P(CoverageSpan64, NormalMatchesKernelOnRandomRows) {
    std::mt19937 rng(11);
    for (int n = 1; n <= 300; ++n) {
        for (int variant = 0; variant < 4; ++variant) {
            const int offset = int(rng() % 4);
            TPaintContext64 ctx;
            ctx.op = kOpNormal;
            ctx.opacity = (rng() % 2) ? uint16_t(65535) : EdgeOrRandom16(rng);
            ctx.colour = TPixel64::FromWord(uint64_t(rng()) << 32 | rng());
            ctx.colour.a = (rng() % 2) ? uint16_t(65535) : EdgeOrRandom16(rng);
            std::vector<uint8_t> cov(static_cast<size_t>(n));
            std::vector<TPixel64> dst(size_t(n + offset));
            for (uint8_t& c : cov) c = EdgeOrRandom(rng);
            for (int i = 0; variant == 3 && i < n; ++i) {
                const uint32_t r = rng() % 8;
                cov[size_t(i)] = i > 0 && r < 6 ? cov[size_t(i - 1)] : r == 6 ? 0 : 255;
            }
            for (TPixel64& p : dst) {
                p = TPixel64::FromWord(uint64_t(rng()) << 32 | rng());
                if (variant == 0 || (variant == 1 && rng() % 16 != 0)) p.a = 65535;
                if (variant >= 2) p.a = EdgeOrRandom16(rng);
                if (rng() % 8 == 0) p.r = ctx.colour.r;  // equal channels skip the quotient
            }
            std::vector<TPixel64> want = dst;
            for (int i = 0; i < n; ++i) {
                NormalPixel64(want[size_t(offset + i)], ctx.colour, cov[size_t(i)], ctx.opacity);
            }
            RunSpanCoverage8x64(ctx, ctx.GetSpanFuncCoverage8(), cov.data(), 0, dst.data(), offset,
                                n);
            for (int i = 0; i < n + offset; ++i) {
                ASSERT_EQ(dst[size_t(i)], want[size_t(i)])
                    << "n " << n << " offset " << offset << " pixel " << i << " opacity "
                    << ctx.opacity << " colour alpha " << ctx.colour.a;
            }
        }
    }
}

// Every coverage byte against every destination value of one channel: the exact quotient of the
// widest mixes, at both ends of the colour.
TEST_P(CoverageSpan64, NormalMatchesKernelEveryCoverageOnOpaquePixels) {
    for (const uint16_t colour : {uint16_t(0), uint16_t(1), uint16_t(65534), uint16_t(65535)}) {
        std::vector<uint8_t> cov(256 * 257);
        std::vector<TPixel64> dst(cov.size());
        for (size_t i = 0; i < cov.size(); ++i) {
            cov[i] = uint8_t(i % 256);
            const uint16_t v = uint16_t((i / 256) * 255 + i % 7);
            dst[i] = TPixel64{v, uint16_t(65535 - v), uint16_t(i), 65535};
        }
        TPaintContext64 ctx;
        ctx.op = kOpNormal;
        ctx.colour = TPixel64{colour, uint16_t(65535 - colour), 40000, 65535};
        std::vector<TPixel64> want = dst;
        for (size_t i = 0; i < cov.size(); ++i) {
            NormalPixel64(want[i], ctx.colour, cov[i], ctx.opacity);
        }
        RunSpanCoverage8x64(ctx, ctx.GetSpanFuncCoverage8(), cov.data(), 0, dst.data(), 0,
                            int(cov.size()));
        for (size_t i = 0; i < cov.size(); ++i) {
            ASSERT_EQ(dst[i], want[i]) << "colour " << colour << " pixel " << i;
        }
    }
}

}  // namespace span_coverage_fast_test
}  // namespace neet
