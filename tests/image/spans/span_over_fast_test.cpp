// The fast source-over of 32-bit image rows onto partly transparent destinations: the float
// quotient proved exact over its whole domain, and the block and pixel paths compared with the
// integer-division kernels they replace over random pixels, edge alphas and row lengths.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "image/pixel/blend.h"
#include "image/spans/paint.h"
#include "image/spans/span_internal.h"

namespace neet {
namespace span_over_fast_test {

// The source-over as it was, with integer divisions: the reference.
template <bool L>
void OldOverPartial(TPixel32& px, const TPixel32& v, uint32_t p, uint32_t w) {
    const uint32_t a = px.a;
    const uint32_t k = Div255(a * 255);
    const uint32_t den = p + a * 255 - w * k;
    if (den == 0) return;
    const uint32_t keep = (255 - w) * k;
    auto ch = [&](uint8_t dc, uint8_t vc) -> uint8_t {
        if (dc == vc) return dc;
        if constexpr (L) {
            const TGammaTables& g = GetGammaTables();
            return g.degamma8[(keep * g.gamma8[dc] + p * g.gamma8[vc]) / den];
        } else {
            return uint8_t((keep * dc + p * vc) / den);
        }
    };
    px.b = ch(px.b, v.b);
    px.g = ch(px.g, v.g);
    px.r = ch(px.r, v.r);
    px.a = uint8_t(Div255(den));
}

template <bool L>
uint8_t OldMixChannel(uint32_t d, uint32_t v, uint32_t w) {
    if constexpr (L) {
        const TGammaTables& g = GetGammaTables();
        return g.degamma8[Div255(g.gamma8[d] * (255 - w) + g.gamma8[v] * w)];
    } else {
        return uint8_t(Div255(d * (255 - w) + v * w));
    }
}

// The layer normal blend of one pixel as it was.
template <bool L>
void OldLayerNormal(TPixel32& px, const TPixel32& s, uint32_t o) {
    const uint32_t sa = s.a;
    if (sa == 0) return;
    if (px.a == 0) {
        px = s;
        if (o < 255) px.a = uint8_t(Div255(sa * o));
    } else if (sa == 255 && o == 255) {
        px = s;
    } else {
        const uint32_t p = sa * o;
        const uint32_t w = Div255(p);
        if (px.a == 255) {
            px.b = OldMixChannel<L>(px.b, s.b, w);
            px.g = OldMixChannel<L>(px.g, s.g, w);
            px.r = OldMixChannel<L>(px.r, s.r, w);
        } else {
            OldOverPartial<L>(px, s, p, w);
        }
    }
}

// Every (n, den) the quotient serves: the float quotient is monotonic in n, so matching the
// integer one at both ends of each quotient's range of n (q * den and q * den + den - 1) proves
// it for every n between.
TEST(DivByteQuotient, ExactOverItsWholeDomain) {
    uint64_t wrong = 0;
    for (uint32_t den = 1; den <= 65535; ++den) {
        for (uint32_t q = 0; q < 256; ++q) {
            const uint32_t lo = q * den;
            const uint32_t hi = lo + den - 1;
            wrong += span::DivByteQuotient(lo, den) != q;
            wrong += span::DivByteQuotient(hi, den) != q;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

const uint8_t kEdgeBytes[] = {0, 1, 127, 128, 254, 255};

uint8_t EdgeOrRandom(std::mt19937& rng) {
    const uint32_t r = rng();
    return (r & 1) ? kEdgeBytes[(r >> 1) % 6] : uint8_t(r >> 8);
}

TPixel32 RandomPixel(std::mt19937& rng) {
    TPixel32 p = TPixel32::FromWord(rng());
    p.a = EdgeOrRandom(rng);
    // Equal channels take the shortcut of the old kernel; make them common.
    if ((rng() & 7) == 0) p.g = p.b;
    return p;
}

TEST(OverPartial, MatchesIntegerDivisionEveryAlphaAndCoverage) {
    std::mt19937 rng(7);
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t sa = 0; sa < 256; sa += 3) {
            for (const uint32_t o : {0u, 1u, 127u, 128u, 254u, 255u, 200u}) {
                const uint32_t p = sa * o;
                const uint32_t w = Div255(p);
                TPixel32 d = RandomPixel(rng);
                d.a = uint8_t(a);
                const TPixel32 v = RandomPixel(rng);
                TPixel32 want = d, got = d, wantL = d, gotL = d;
                OldOverPartial<false>(want, v, p, w);
                span::OverPartial<false>(got, v, p, w);
                OldOverPartial<true>(wantL, v, p, w);
                span::OverPartial<true>(gotL, v, p, w);
                ASSERT_EQ(got, want) << "a " << a << " sa " << sa << " o " << o;
                ASSERT_EQ(gotL, wantL) << "linear, a " << a << " sa " << sa << " o " << o;
            }
        }
    }
}

// The best build of the image-row blocks, as the spans pick it.
void RestoreBestSpanLevel() {
    if (!span::SetImageSpanLevel(3) && !span::SetImageSpanLevel(2)) span::SetImageSpanLevel(0);
}

// Each span test runs on the SSE2 blocks and, where the processor has them, the AVX2 and AVX-512
// ones.
class LayerNormalSpan32 : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!span::SetImageSpanLevel(GetParam())) GTEST_SKIP() << "no such instruction set here";
    }
    void TearDown() override { RestoreBestSpanLevel(); }
};

INSTANTIATE_TEST_SUITE_P(Levels, LayerNormalSpan32, ::testing::Values(0, 2, 3));

TEST(ImageSpanLevel, UnknownLevelsRefused) {
    EXPECT_TRUE(span::SetImageSpanLevel(0));
    EXPECT_FALSE(span::SetImageSpanLevel(1));
    EXPECT_FALSE(span::SetImageSpanLevel(-1));
    EXPECT_FALSE(span::SetImageSpanLevel(99));
    RestoreBestSpanLevel();
}

// The layer normal span over rows of every length 1..300 at unaligned starts, destinations of
// uniform alpha (the block paths) and of mixed alphas, plain and in linear light.
TEST_P(LayerNormalSpan32, MatchesScalarKernelOnRandomRows) {
    std::mt19937 rng(11);
    const uint8_t opacities[] = {0, 1, 127, 128, 254, 255, 77};
    int checked = 0;
    for (int n = 1; n <= 300; ++n) {
        for (int variant = 0; variant < 4; ++variant) {
            const int offset = int(rng() % 4);
            const uint8_t o = opacities[rng() % 7];
            const bool linear = (variant & 2) != 0;
            // Variant 0 and 2: mixed alphas; 1 and 3: one alpha for the whole row.
            const bool uniform = (variant & 1) != 0;
            const uint8_t rowAlpha = EdgeOrRandom(rng);
            std::vector<TPixel32> src(size_t(n + offset)), dst(size_t(n + offset));
            for (int i = 0; i < n + offset; ++i) {
                src[size_t(i)] = RandomPixel(rng);
                dst[size_t(i)] = RandomPixel(rng);
                if (uniform) dst[size_t(i)].a = rowAlpha;
            }
            std::vector<TPixel32> want = dst;
            for (int i = 0; i < n; ++i) {
                if (linear) {
                    OldLayerNormal<true>(want[size_t(offset + i)], src[size_t(i)], o);
                } else {
                    OldLayerNormal<false>(want[size_t(offset + i)], src[size_t(i)], o);
                }
            }
            TPaintContext32 ctx;
            ctx.op = kOpNormal;
            ctx.opacity = o;
            ctx.linear = linear;
            RunSpanImage32(ctx, ctx.GetSpanFuncImage32(), src.data(), 0, dst.data(), offset, n);
            for (int i = 0; i < n + offset; ++i) {
                ASSERT_EQ(dst[size_t(i)], want[size_t(i)])
                    << "n " << n << " offset " << offset << " pixel " << i << " opacity " << int(o)
                    << " linear " << linear;
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 1200);
}

// Every destination alpha against every source alpha at the edge opacities, four identical
// pixels a block so each block takes the path of its alpha.
TEST_P(LayerNormalSpan32, MatchesScalarKernelEveryAlphaPair) {
    std::mt19937 rng(5);
    for (const uint8_t o : {0, 1, 127, 128, 254, 255}) {
        std::vector<TPixel32> src, dst;
        for (uint32_t a = 0; a < 256; ++a) {
            for (uint32_t sa = 0; sa < 256; ++sa) {
                TPixel32 d = RandomPixel(rng), s = RandomPixel(rng);
                d.a = uint8_t(a);
                s.a = uint8_t(sa);
                for (int k = 0; k < 4; ++k) {
                    dst.push_back(d);
                    src.push_back(s);
                }
            }
        }
        std::vector<TPixel32> want = dst;
        for (size_t i = 0; i < dst.size(); ++i) OldLayerNormal<false>(want[i], src[i], o);
        TPaintContext32 ctx;
        ctx.op = kOpNormal;
        ctx.opacity = o;
        RunSpanImage32(ctx, ctx.GetSpanFuncImage32(), src.data(), 0, dst.data(), 0,
                       int(dst.size()));
        for (size_t i = 0; i < dst.size(); ++i) {
            ASSERT_EQ(dst[i], want[i]) << "opacity " << int(o) << " destination alpha "
                                       << int(want[i].a) << " pixel " << i;
        }
    }
}

// Sixteen-pixel blocks of every make-up a layer over a partly transparent image meets: all
// partial alphas, partial with transparent lanes, partial with transparent and opaque lanes, and
// all transparent, under sources of edge and random alphas (whole blocks without source too), at
// the edge opacities, 0 included. Random colours put every channel's quotient near its extremes.
TEST_P(LayerNormalSpan32, PartlyTransparentBlocksMatchScalarKernel) {
    std::mt19937 rng(23);
    const uint8_t partial[] = {1, 2, 127, 128, 253, 254};
    auto partialAlpha = [&] {
        const uint32_t r = rng();
        return (r & 1) ? partial[(r >> 1) % 6] : uint8_t(1 + (r >> 8) % 254);
    };
    constexpr int kBlocks = 4096;
    for (const uint8_t o : {0, 1, 2, 127, 128, 200, 254, 255}) {
        std::vector<TPixel32> src(size_t(kBlocks) * 16), dst(src.size());
        for (int b = 0; b < kBlocks; ++b) {
            const int kind = int(rng() % 4);
            const bool noSource = rng() % 32 == 0;
            for (int k = 0; k < 16; ++k) {
                const size_t i = size_t(b) * 16 + size_t(k);
                TPixel32 d = TPixel32::FromWord(rng());
                const uint32_t roll = rng() % 8;
                d.a = kind == 3                ? 0
                      : kind >= 1 && roll == 0 ? 0
                      : kind == 2 && roll == 1 ? 255
                                               : partialAlpha();
                TPixel32 s = RandomPixel(rng);
                if (noSource) s.a = 0;
                dst[i] = d;
                src[i] = s;
            }
        }
        std::vector<TPixel32> want = dst;
        for (size_t i = 0; i < dst.size(); ++i) OldLayerNormal<false>(want[i], src[i], o);
        TPaintContext32 ctx;
        ctx.op = kOpNormal;
        ctx.opacity = o;
        RunSpanImage32(ctx, ctx.GetSpanFuncImage32(), src.data(), 0, dst.data(), 0,
                       int(dst.size()));
        for (size_t i = 0; i < dst.size(); ++i) {
            ASSERT_EQ(dst[i], want[i])
                << "opacity " << int(o) << " pixel " << i << " source 0x" << std::hex
                << src[i].ToWord() << " destination alpha " << std::dec << int(want[i].a);
        }
    }
}

}  // namespace span_over_fast_test
}  // namespace neet
