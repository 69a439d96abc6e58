// The spans that paint a colour through 8-bit coverage onto 32- and 64-bit rows: dispatch of
// every code, the normal brush path, the keep-alpha, erase and special codes, texture, falloff,
// linear light, run lengths and row edges.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "image/pixel/blend.h"
#include "image/pixel/pixel_mix.h"
#include "image/plain/image.h"
#include "image/raster/falloff_table.h"
#include "image/spans/paint.h"
#include "tests/image/spans/span_dispatch_check.h"

namespace neet {
namespace span_coverage_test {

using testing_span::AddSingles;
using testing_span::CheckDispatch;
using testing_span::Groups;
using testing_span::WithOp;

TPixel32 P32(uint32_t w) {
    return TPixel32::FromWord(w);
}

TPaintContext32 Ctx32(int op, uint32_t colour, uint8_t opacity = 255) {
    TPaintContext32 c;
    c.op = static_cast<PaintOp>(op);
    c.colour = P32(colour);
    c.opacity = opacity;
    return c;
}

TPaintContext64 Ctx64(int op, TPixel64 colour, uint16_t opacity = 65535) {
    TPaintContext64 c;
    c.op = static_cast<PaintOp>(op);
    c.colour = colour;
    c.opacity = opacity;
    return c;
}

// One destination pixel painted with one coverage byte.
uint32_t Paint32(const TPaintContext32& c, uint32_t dst, uint8_t cov) {
    const TPixel32 d = P32(dst);
    return c.PaintPixelCoverage8(&d, &cov).ToWord();
}
TPixel64 Paint64(const TPaintContext64& c, TPixel64 d, uint8_t cov) {
    return c.PaintPixelCoverage8(&d, &cov);
}

// A texture of one value everywhere.
struct TFlatTexture {
    explicit TFlatTexture(uint8_t v) : image(4, 4) {
        for (int i = 0; i < 16; ++i) image.pixels[i] = v;
    }
    CImage8 image;
};

// ---- Dispatch.

TEST(SpanCoverage8Dispatch, Onto32Bit) {
    Groups g{{4, 1, 2, 3, 55, 56, 57, 58, 59, 60, 63, 64, 65, 66, 67}, {0}};
    AddSingles(g, 5, 27);
    g.push_back({28});
    AddSingles(g, 29, 51);
    AddSingles(g, 52, 54);
    AddSingles(g, 61, 62);
    AddSingles(g, 68, 70);
    CheckDispatch([](int op) { return WithOp<TPaintContext32>(op).GetSpanFuncCoverage8(); }, g);
}

TEST(SpanCoverage8Dispatch, Onto64Bit) {
    Groups g{{28, 0, 1, 2, 3, 55, 59, 60, 61, 62, 63, 64, 65, 67}, {4}, {27, 51}};
    AddSingles(g, 5, 26);
    AddSingles(g, 29, 50);
    AddSingles(g, 52, 54);
    AddSingles(g, 56, 58);
    g.push_back({66});
    AddSingles(g, 68, 70);
    CheckDispatch([](int op) { return WithOp<TPaintContext64>(op).GetSpanFuncCoverage8(); }, g);
}

TEST(SpanCoverage8Dispatch, SourcePointerOverloadGivesTheSameSpan) {
    for (int op = 0; op <= 70; ++op) {
        const TPaintContext32 c32 = WithOp<TPaintContext32>(op);
        const TPaintContext64 c64 = WithOp<TPaintContext64>(op);
        const uint8_t* src = nullptr;
        EXPECT_EQ(c32.GetSpanFuncCoverage8(src), c32.GetSpanFuncCoverage8()) << op;
        EXPECT_EQ(c64.GetSpanFuncCoverage8(src), c64.GetSpanFuncCoverage8()) << op;
    }
}

// The blend-mode codes reach the kernel of the mode PaintModeToOp gives them: compared with the
// kernels called directly on a transparent-free pair of pixels.
TEST(SpanCoverage8Dispatch, BlendCodesUseTheirModesKernels32) {
    const uint32_t colour = 0xC0E08020;
    const uint8_t opacity = 200;
    const uint8_t cov = 180;
    TPixel32 fPrime = P32(colour);
    fPrime.a = uint8_t(0xC0 * opacity / 255);
    for (int mode = 2; mode <= 24; ++mode) {
        const int keepCode = PaintModeToOp(mode, true);
        const int fullCode = PaintModeToOp(mode, false);
        for (uint32_t dst : {0xFF4080C0u, 0x7F4080C0u}) {
            TPixel32 want = P32(dst);
            GetBlendFunc32(mode, false)(want, fPrime, cov);
            EXPECT_EQ(Paint32(Ctx32(keepCode, colour, opacity), dst, cov), want.ToWord())
                << "mode " << mode;

            want = P32(dst);
            GetBlendFunc32(mode, (dst >> 24) != 255)(want, fPrime, cov);
            EXPECT_EQ(Paint32(Ctx32(fullCode, colour, opacity), dst, cov), want.ToWord())
                << "mode " << mode;
        }
    }
}

TEST(SpanCoverage8Dispatch, BlendCodesUseTheirModesKernels64) {
    const TPixel64 colour{0x2020, 0x8080, 0xE0E0, 0xC0C0};
    const uint16_t opacity = 50000;
    const uint8_t cov = 180;
    const TPixel64 fPrime{colour.b, colour.g, colour.r, uint16_t(cov * 257)};
    for (int mode = 2; mode <= 24; ++mode) {
        if (mode == kBlendInverse) continue;
        for (TPixel64 dst :
             {TPixel64{0xC0C0, 0x8080, 0x4040, 0xFFFF}, TPixel64{0xC0C0, 0x8080, 0x4040, 0x7000}}) {
            TPixel64 want = dst;
            GetBlendFunc64(mode, false)(want, fPrime, opacity);
            EXPECT_EQ(Paint64(Ctx64(PaintModeToOp(mode, true), colour, opacity), dst, cov), want)
                << "mode " << mode;

            want = dst;
            GetBlendFunc64(mode, dst.a != 65535)(want, fPrime, opacity);
            EXPECT_EQ(Paint64(Ctx64(PaintModeToOp(mode, false), colour, opacity), dst, cov), want)
                << "mode " << mode;
        }
    }
}

// ---- Code 28 on 32-bit pixels: the brush path.

TEST(SpanCoverage8Normal32, TransparentPixelTakesCoverageAsAlpha) {
    const TPaintContext32 c = Ctx32(kOpNormal, 0xFF102030);
    EXPECT_EQ(Paint32(c, 0x00000000, 128), 0x80102030u);
    // Whatever the transparent pixel's colour channels held.
    EXPECT_EQ(Paint32(c, 0x00FFFFFF, 128), 0x80102030u);
    // The colour's own alpha is not used there.
    EXPECT_EQ(Paint32(Ctx32(kOpNormal, 0x80FF0000), 0x00000000, 255), 0xFFFF0000u);
    // The opacity scales the coverage: Div255(255 * 128) = 128.
    EXPECT_EQ(Paint32(Ctx32(kOpNormal, 0xFFFF0000, 128), 0x00000000, 255), 0x80FF0000u);
}

TEST(SpanCoverage8Normal32, FullCoverageOfOpaqueColourStoresIt) {
    EXPECT_EQ(Paint32(Ctx32(kOpNormal, 0xFF102030), 0xFF808080, 255), 0xFF102030u);
    EXPECT_EQ(Paint32(Ctx32(kOpNormal, 0xFF102030), 0x40808080, 255), 0xFF102030u);
}

TEST(SpanCoverage8Normal32, PartialCoverageOnOpaquePixelMixes) {
    // Red over blue at 128: R = Div255(255 * 128) = 128, B = Div255(255 * 127) = 127.
    EXPECT_EQ(Paint32(Ctx32(kOpNormal, 0xFFFF0000), 0xFF0000FF, 128), 0xFF80007Fu);
    // On an opaque pixel the colour's alpha is not used either.
    EXPECT_EQ(Paint32(Ctx32(kOpNormal, 0x10FF0000), 0xFF0000FF, 128), 0xFF80007Fu);
}

TEST(SpanCoverage8Normal32, PartialCoverageOnTranslucentPixelIsSourceOver) {
    // P = 255 * 128, a = 128, weights 16256 and 32640 over U = 48896:
    // R = 255 * 32640 / 48896 = 170, B = 255 * 16256 / 48896 = 84, A = Div255(48896) = 191.
    EXPECT_EQ(Paint32(Ctx32(kOpNormal, 0xFFFF0000), 0x800000FF, 128), 0xBFAA0054u);
    // The same as the straight-alpha layer kernel at the same strength.
    for (uint32_t dst : {0x800000FFu, 0x01FFFFFFu, 0xFE123456u}) {
        for (uint8_t cov : {1, 77, 128, 254}) {
            TPixel32 want = P32(dst);
            BlendLayerNormal32(want, P32(0xC0FF8000), uint8_t(Div255(cov * 200)));
            EXPECT_EQ(Paint32(Ctx32(kOpNormal, 0xC0FF8000, 200), dst, cov), want.ToWord())
                << std::hex << dst << " " << int(cov);
        }
    }
}

TEST(SpanCoverage8Normal32, ZeroCoverageLeavesPixels) {
    for (uint32_t dst : {0x00000000u, 0x80123456u, 0xFF123456u})
        EXPECT_EQ(Paint32(Ctx32(kOpNormal, 0xFF102030), dst, 0), dst);
}

TEST(SpanCoverage8Normal32, RunLengthsAndRowEdges) {
    const TPaintContext32 c = Ctx32(kOpNormal, 0xFF102030);
    const TPaintContext32::SpanCoverage8 f = c.GetSpanFuncCoverage8();
    const std::vector<uint8_t> cov = {255, 255, 255, 255, 255, 255, 255, 255};
    std::vector<TPixel32> row(8, P32(0xFF000000));

    f(c, row.data(), cov.data(), 0);  // an empty run
    f(c, row.data(), cov.data(), -5);
    for (const TPixel32& p : row) EXPECT_EQ(p.ToWord(), 0xFF000000u);

    f(c, row.data() + 7, cov.data(), 1);  // the last pixel of the row alone
    EXPECT_EQ(row[7].ToWord(), 0xFF102030u);
    EXPECT_EQ(row[6].ToWord(), 0xFF000000u);

    // Through the runner: both rows advanced to their starts, nothing outside the run.
    const std::vector<uint8_t> src = {0, 0, 0, 255, 128, 0, 0, 0};
    std::vector<TPixel32> dst(8, P32(0x00000000));
    RunSpanColor32(c, f, src.data(), 3, dst.data(), 0, 2);
    EXPECT_EQ(dst[0].ToWord(), 0xFF102030u);
    EXPECT_EQ(dst[1].ToWord(), 0x80102030u);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(dst[i].ToWord(), 0u) << i;

    c.RunSpanCoverage8(src.data(), 3, dst.data(), 6, 2);
    EXPECT_EQ(dst[6].ToWord(), 0xFF102030u);
    EXPECT_EQ(dst[7].ToWord(), 0x80102030u);

    // A missing row makes the runner a no-op.
    RunSpanColor32(c, f, nullptr, 0, dst.data(), 0, 8);
    RunSpanColor32(c, f, src.data(), 0, nullptr, 0, 8);
    EXPECT_EQ(dst[2].ToWord(), 0u);
}

// Code 28 on one pixel worked out step by step with plain integer arithmetic, as an independent
// reference for both the block and the pixel-at-a-time paths.
uint32_t Normal32Reference(uint32_t colour, uint32_t opacity, uint32_t dst, uint32_t c) {
    if (c == 0) return dst;
    const TPixel32 f = P32(colour);
    TPixel32 d = P32(dst);
    const bool fast = f.a == 255 && opacity == 255;
    if (d.a == 0) {
        d = f;
        d.a = uint8_t(opacity < 255 ? Div255(int32_t(c * opacity)) : c);
    } else if (fast && c == 255) {
        d = f;
    } else {
        const uint32_t w = Div255(int32_t(opacity * c));
        if (d.a == 255) {
            d.b = uint8_t(Div255(int32_t(d.b * (255 - w) + f.b * w)));
            d.g = uint8_t(Div255(int32_t(d.g * (255 - w) + f.g * w)));
            d.r = uint8_t(Div255(int32_t(d.r * (255 - w) + f.r * w)));
        } else {
            const uint32_t p = f.a * w;
            const uint32_t a = Div255(int32_t(p));
            const uint32_t u = p + d.a * 255 - a * d.a;
            if (u == 0) return dst;
            const uint32_t keep = (255 - a) * d.a;
            d.b = uint8_t((d.b * keep + f.b * p) / u);
            d.g = uint8_t((d.g * keep + f.g * p) / u);
            d.r = uint8_t((d.r * keep + f.r * p) / u);
            d.a = uint8_t(Div255(int32_t(u)));
        }
    }
    return d.ToWord();
}

TEST(SpanCoverage8Normal32, EveryAlphaAndCoverageMatchesTheReference) {
    // All 65536 pairs of destination alpha and coverage, in runs long enough for the block path:
    // grouped by alpha (blocks all transparent, all opaque or all translucent, with and without
    // uncovered and fully covered pixels), grouped by coverage (blocks wholly uncovered or fully
    // covered) and shuffled (blocks of mixed alphas). Every layout must equal the reference, and
    // so must each pixel painted alone.
    std::vector<uint8_t> covSorted(65536);
    std::vector<TPixel32> rowSorted(65536);
    uint32_t seed = 777;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (uint32_t i = 0; i < 65536; ++i) {
        covSorted[i] = uint8_t(i);
        rowSorted[i] = P32((i >> 8) << 24 | ((next() >> 4) & 0xFFFFFF));
    }
    std::vector<uint32_t> order(65536);
    for (uint32_t i = 0; i < 65536; ++i) order[i] = i;
    for (uint32_t i = 65535; i > 0; --i) std::swap(order[i], order[(next() >> 8) % (i + 1)]);
    std::vector<uint8_t> covMixed(65536), covByCoverage(65536);
    std::vector<TPixel32> rowMixed(65536), rowByCoverage(65536);
    for (uint32_t i = 0; i < 65536; ++i) {
        covMixed[i] = covSorted[order[i]];
        rowMixed[i] = rowSorted[order[i]];
        const uint32_t t = (i & 0xFF) << 8 | i >> 8;
        covByCoverage[i] = covSorted[t];
        rowByCoverage[i] = rowSorted[t];
    }
    const std::vector<uint8_t>* covs[3] = {&covSorted, &covByCoverage, &covMixed};
    const std::vector<TPixel32>* rows[3] = {&rowSorted, &rowByCoverage, &rowMixed};
    for (uint32_t colour : {0xFF3060C0u, 0x803060C0u, 0x01FFFFFFu, 0x00FF00FFu}) {
        for (uint32_t opacity : {255u, 254u, 128u, 1u, 0u}) {
            const TPaintContext32 c = Ctx32(kOpNormal, colour, uint8_t(opacity));
            int wrong = 0;
            for (int layout = 0; layout < 3; ++layout) {
                const std::vector<uint8_t>& cov = *covs[layout];
                std::vector<TPixel32> run = *rows[layout];
                const std::vector<TPixel32> before = run;
                c.GetSpanFuncCoverage8()(c, run.data(), cov.data(), int(cov.size()));
                for (size_t i = 0; i < cov.size() && wrong < 5; ++i) {
                    const uint32_t want =
                        Normal32Reference(colour, opacity, before[i].ToWord(), cov[i]);
                    if (run[i].ToWord() != want || Paint32(c, before[i].ToWord(), cov[i]) != want) {
                        ++wrong;
                        ADD_FAILURE()
                            << std::hex << "colour " << colour << " opacity " << opacity << " dst "
                            << before[i].ToWord() << " cov " << int(cov[i]) << ": run "
                            << run[i].ToWord() << ", pixel "
                            << Paint32(c, before[i].ToWord(), cov[i]) << ", want " << want;
                    }
                }
            }
        }
    }
}

TEST(SpanCoverage8Normal32, TextureRemovesCoverage) {
    // Mode 1 at strength 255 with a sample of 0 subtracts all coverage: a transparent pixel gets
    // the colour with alpha 0, an opaque one stays.
    TFlatTexture tex(0);
    TPaintContext32 c = Ctx32(kOpNormal, 0xFF102030);
    c.texture = &tex.image;
    c.textureMode = 1;
    EXPECT_EQ(Paint32(c, 0x00000000, 255), 0x00102030u);
    EXPECT_EQ(Paint32(c, 0xFF445566, 255), 0xFF445566u);
    // Mode 2 multiplies: a half texture halves the coverage, Div255(128 * 255) = 128.
    TFlatTexture half(128);
    c.texture = &half.image;
    c.textureMode = 2;
    EXPECT_EQ(Paint32(c, 0x00000000, 255), 0x80102030u);
}

TEST(SpanCoverage8Normal32, LinearLightChangesTheMix) {
    TPaintContext32 c = Ctx32(kOpNormal, 0xFFFFFFFF);
    const uint32_t plain = Paint32(c, 0xFF000000, 128);
    c.linear = true;
    const uint32_t linear = Paint32(c, 0xFF000000, 128);
    EXPECT_EQ(plain, 0xFF808080u);
    const uint8_t* degamma = GetGammaTables().degamma8;
    const uint8_t* gamma = GetGammaTables().gamma8;
    const uint32_t ch = degamma[Div255(gamma[255] * 128)];
    EXPECT_EQ(linear, 0xFF000000u | ch << 16 | ch << 8 | ch);
    EXPECT_NE(linear, plain);
}

TEST(SpanCoverage8Normal32, LinearSourceOverKeepsEqualChannels) {
    // A channel equal to the colour's is not passed through the tables, which do not round-trip.
    TPaintContext32 c = Ctx32(kOpNormal, 0xFF801010);
    c.linear = true;
    const TPixel32 got = P32(Paint32(c, 0x80805050, 100));
    EXPECT_EQ(got.r, 0x80);
    EXPECT_LT(got.g, 0x50);
    EXPECT_GT(got.g, 0x10);
    EXPECT_EQ(got.a, Div255(100 * 255 + 128 * 255 - Div255(100 * 255) * 128));
}

TEST(SpanCoverage8Normal32, LinearZeroStrengthLeavesPixels) {
    // Coverage 100 at opacity 1 weighs Div255(100) = 0. The gamma tables do not round-trip
    // (a channel of 10 comes back as 0), so such pixels must not pass through them.
    ASSERT_NE(GetGammaTables().degamma8[GetGammaTables().gamma8[10]], 10);
    for (int op : {kOpNormal, kOpNormalKeepAlpha}) {
        TPaintContext32 c = Ctx32(op, 0xFFFFFFFF, 1);
        c.linear = true;
        EXPECT_EQ(Paint32(c, 0xFF0A0A0A, 100), 0xFF0A0A0Au) << op;
        EXPECT_EQ(Paint32(c, 0x800A0A0A, 100), 0x800A0A0Au) << op;
    }
}

// ---- Other codes on 32-bit pixels.

TEST(SpanCoverage8Codes32, ReplaceWritesEveryPixel) {
    const TPaintContext32 c = Ctx32(kOpReplace, 0x80102030);
    const uint8_t cov[3] = {0, 7, 255};
    TPixel32 row[3] = {P32(0xFFFFFFFF), P32(0xFFFFFFFF), P32(0xFFFFFFFF)};
    c.GetSpanFuncCoverage8()(c, row, cov, 3);
    EXPECT_EQ(row[0].ToWord(), 0x00102030u);
    EXPECT_EQ(row[1].ToWord(), 0x07102030u);
    EXPECT_EQ(row[2].ToWord(), 0xFF102030u);
}

TEST(SpanCoverage8Codes32, NormalKeepingAlpha) {
    const TPaintContext32 c = Ctx32(kOpNormalKeepAlpha, 0xFFFF0000);
    EXPECT_EQ(Paint32(c, 0x400000FF, 255), 0x40FF0000u);
    EXPECT_EQ(Paint32(c, 0x400000FF, 128), 0x4080007Fu);
    // Transparent pixels are recoloured and stay transparent.
    EXPECT_EQ(Paint32(c, 0x000000FF, 255), 0x00FF0000u);
    // The colour's alpha weights partial coverage: Div255(128 * 255) = 128, Div255(128 * 128) = 64.
    EXPECT_EQ(Paint32(Ctx32(kOpNormalKeepAlpha, 0x80FF0000), 0xFF0000FF, 255), 0xFFFF0000u);
    EXPECT_EQ(Paint32(Ctx32(kOpNormalKeepAlpha, 0x80FF0000), 0xFF0000FF, 128), 0xFF4000BFu);
}

TEST(SpanCoverage8Codes32, AddKeepAlphaIgnoresLinearWhileFullAddHonoursIt) {
    TPaintContext32 keep = Ctx32(kOpAddKeepAlpha, 0xFF404040);
    TPaintContext32 full = Ctx32(kOpAdd, 0xFF404040);
    const uint32_t k0 = Paint32(keep, 0xFF606060, 100);
    const uint32_t f0 = Paint32(full, 0xFF606060, 100);
    keep.linear = full.linear = true;
    EXPECT_EQ(Paint32(keep, 0xFF606060, 100), k0);
    EXPECT_NE(Paint32(full, 0xFF606060, 100), f0);
}

TEST(SpanCoverage8Codes32, FullBlendOntoTransparentPixelTakesTheColour) {
    // F' alpha = 0xFF * 200 / 255 = 200; at coverage 128 the alpha is Div255(128 * 200) = 100.
    const TPaintContext32 c = Ctx32(kOpMul, 0xFF102030, 200);
    EXPECT_EQ(Paint32(c, 0x00FFFFFF, 255), 0xC8102030u);
    EXPECT_EQ(Paint32(c, 0x00FFFFFF, 128), 0x64102030u);
}

TEST(SpanCoverage8Codes32, Erase) {
    const TPaintContext32 c = Ctx32(kOpErase, 0xFF000000);
    EXPECT_EQ(Paint32(c, 0xFF123456, 100), 0x9B123456u);
    EXPECT_EQ(Paint32(c, 0xFF123456, 255), 0u);
    EXPECT_EQ(Paint32(c, 0x32123456, 100), 0u);  // less alpha than the amount: cleared
    EXPECT_EQ(Paint32(c, 0xFF123456, 0), 0xFF123456u);
    // At half opacity: Div255(200 * 128) = 100.
    EXPECT_EQ(Paint32(Ctx32(kOpErase, 0xFF000000, 128), 0xFF123456, 200), 0x9B123456u);
}

TEST(SpanCoverage8Codes32, EraseOutside) {
    const TPaintContext32 c = Ctx32(kOpEraseOutside, 0xFF000000);
    EXPECT_EQ(Paint32(c, 0xFF123456, 255), 0xFF123456u);
    EXPECT_EQ(Paint32(c, 0xFF123456, 0), 0u);
    EXPECT_EQ(Paint32(c, 0xFF123456, 200), 0xC8123456u);
    EXPECT_EQ(Paint32(c, 0x37123456, 200), 0u);
}

TEST(SpanCoverage8Codes32, EraseProportional) {
    const TPaintContext32 c = Ctx32(kOpEraseProportional, 0xFF000000);
    // 200 - Div255(200 * 128) = 100; an opaque pixel loses exactly the coverage.
    EXPECT_EQ(Paint32(c, 0xC8123456, 128), 0x64123456u);
    EXPECT_EQ(Paint32(c, 0xFF123456, 128), 0x7F123456u);
    EXPECT_EQ(Paint32(c, 0xFF123456, 255), 0u);
    EXPECT_EQ(Paint32(c, 0xFF123456, 0), 0xFF123456u);
}

TEST(SpanCoverage8Codes32, PaintOutside) {
    const TPaintContext32 c = Ctx32(kOpPaintOutside, 0xFFFF0000);
    EXPECT_EQ(Paint32(c, 0x400000FF, 255), 0x400000FFu);
    EXPECT_EQ(Paint32(c, 0x400000FF, 0), 0xFFFF0000u);
    // Inverse coverage 128: channels mixed, alpha kept.
    EXPECT_EQ(Paint32(c, 0x400000FF, 127), 0x4080007Fu);
}

TEST(SpanCoverage8Codes32, PullToGreyTwice) {
    const TPaintContext32 c = Ctx32(kOpPullToGrey, 0xFF000000);
    const uint32_t once = Paint32(c, 0x00000000, 255);
    EXPECT_EQ(once, 0x7F7F7F7Fu);
    EXPECT_EQ(Paint32(c, once, 255), 0xFEFEFEFEu);
    EXPECT_EQ(Paint32(c, 0xFF80FF00, 255), 0x8001807Fu);
}

TEST(SpanCoverage8Codes32, HalfCoverageCodes) {
    const uint32_t dst = 0x800000FF;
    for (int op : {kOpNormalHalf, kOpLayerNormalHalf, kOpEraseHalf})
        EXPECT_EQ(Paint32(Ctx32(op, 0xFFFF0000, 100), dst, 127), dst) << op;

    TPixel32 want = P32(dst);
    BlendNormal32(want, P32(0xFFFF0000), 100);
    EXPECT_EQ(Paint32(Ctx32(kOpNormalHalf, 0xFFFF0000, 100), dst, 128), want.ToWord());
    want = P32(dst);
    BlendLayerNormal32(want, P32(0xFFFF0000), 100);
    EXPECT_EQ(Paint32(Ctx32(kOpLayerNormalHalf, 0xFFFF0000, 100), dst, 128), want.ToWord());
    EXPECT_EQ(Paint32(Ctx32(kOpEraseHalf, 0, 100), dst, 128), 0x1C0000FFu);
    EXPECT_EQ(Paint32(Ctx32(kOpEraseHalf, 0, 200), dst, 255), 0x000000FFu);
}

TEST(SpanCoverage8Codes32, DefaultIsNormalKeepingAlpha) {
    for (int op : {1, 55, 58, 66, 71, -1}) {
        EXPECT_EQ(Paint32(Ctx32(op, 0xFFFF0000), 0x400000FF, 128), 0x4080007Fu) << op;
    }
}

// ---- 64-bit pixels.

const TPixel64 kColour64{100, 200, 300, 40000};

TEST(SpanCoverage8Normal64, CoverageAndOpacity) {
    const TPaintContext64 c = Ctx64(kOpNormal, kColour64);
    // Full coverage over any visible pixel stores the colour with its own alpha.
    EXPECT_EQ(Paint64(c, TPixel64{9, 9, 9, 30000}, 255), kColour64);
    EXPECT_EQ(Paint64(c, TPixel64{9, 9, 9, 65535}, 255), kColour64);
    // A transparent pixel takes the widened coverage as alpha.
    EXPECT_EQ(Paint64(c, TPixel64{9, 9, 9, 0}, 128), (TPixel64{100, 200, 300, 32896}));
    // The opacity scales it: Div65535(32896 * 32768) = 16448.
    EXPECT_EQ(Paint64(Ctx64(kOpNormal, kColour64, 32768), TPixel64{}, 128),
              (TPixel64{100, 200, 300, 16448}));
    // Partial coverage on an opaque pixel: keep-alpha mix at Div65535(32896 * 40000) = 20078.
    const TPixel64 d{65535, 0, 0, 65535};
    const uint64_t w = Div65535(32896ull * 40000);
    const TPixel64 want{uint16_t(Div65535(65535 * (65535 - w) + 100 * w)),
                        uint16_t(Div65535(200 * w)), uint16_t(Div65535(300 * w)), 65535};
    EXPECT_EQ(Paint64(c, d, 128), want);
    EXPECT_EQ(Paint64(c, d, 0), d);
}

TEST(SpanCoverage8Normal64, LinearLight) {
    // Opaque pixel: each channel becomes degamma16[Div65535(g(D) (65535 - w) + g(F) w)] with
    // w = Div65535(c16 * F.A); code 4 takes l = Div65535(o * c * 257) and ignores F.A.
    const TGammaTables& g = GetGammaTables();
    const TPixel64 d{0x2020, 0x4040, 0x6060, 0xFFFF};
    auto mixed = [&](uint64_t w) {
        auto ch = [&](uint16_t dc, uint16_t fc) {
            return uint16_t(g.degamma16[Div65535(g.gamma16[dc] * (65535 - w) + g.gamma16[fc] * w)]);
        };
        return TPixel64{ch(d.b, kColour64.b), ch(d.g, kColour64.g), ch(d.r, kColour64.r), 0xFFFF};
    };
    TPaintContext64 c = Ctx64(kOpNormal, kColour64);
    c.linear = true;
    EXPECT_EQ(Paint64(c, d, 128), mixed(Div65535(32896ull * kColour64.a)));
    EXPECT_NE(Paint64(Ctx64(kOpNormal, kColour64), d, 128), mixed(Div65535(32896ull * 40000)));
    c.op = kOpNormalKeepAlpha;
    c.opacity = 40000;
    EXPECT_EQ(Paint64(c, d, 128), mixed(Div65535(40000ull * 128 * 257)));
}

TEST(SpanCoverage8Normal64, DefaultCodesPaintNormally) {
    for (int op : {0, 1, 55, 61, 67, 99})
        EXPECT_EQ(Paint64(Ctx64(op, kColour64), TPixel64{}, 128), (TPixel64{100, 200, 300, 32896}))
            << op;
}

TEST(SpanCoverage8Normal64, FalloffStopsAtTheRadius) {
    CFalloffTable fall;
    fall.radiusInt = 10;
    fall.radiusSq = 100;
    fall.table = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t) * 60));
    for (int i = 0; i < 60; ++i) fall.table[i] = i < 20 ? 65535 : 32768;
    fall.SetCenter(50, 7);

    TPaintContext64 c = Ctx64(kOpNormal, TPixel64{1, 2, 3, 65535});
    c.falloff = &fall;
    c.x = 50;
    c.y = 7;
    std::vector<uint8_t> cov(15, 255);
    std::vector<TPixel64> row(15, TPixel64{});
    c.GetSpanFuncCoverage8()(c, row.data(), cov.data(), 15);
    for (int i = 0; i < 15; ++i) {
        // Index (4 * i * i) / 10: full weight up to i = 7, half beyond, nothing from 10 on.
        const uint16_t a = i >= 10 ? 0 : (i * i * 4) / 10 < 20 ? 65535 : 32768;
        EXPECT_EQ(row[i].a, a) << i;
    }
}

TEST(SpanCoverage8Normal64, TextureBeforeOrAfterOpacity) {
    // Mode 1 subtracts 257 * (255 - 128) = 32639 from the widened coverage: after the opacity
    // 32768 - 32639 = 129 is left, before it Div65535(32896 * 32768) = 16448.
    CImage8 tex(1, 1);
    tex.pixels[0] = 128;
    TPaintContext64 c = Ctx64(kOpNormal, TPixel64{1, 2, 3, 65535}, 32768);
    c.texture = &tex;
    c.textureMode = 1;
    EXPECT_EQ(Paint64(c, TPixel64{}, 255).a, 129);
    c.textureFirst = true;
    EXPECT_EQ(Paint64(c, TPixel64{}, 255).a, 16448);
    // Code 4 keeps the 8-bit scale: 255 - 127 = 128, then l = Div65535(32768 * 128 * 257).
    TPaintContext64 keep = Ctx64(kOpNormalKeepAlpha, TPixel64{0, 0, 0, 65535}, 32768);
    keep.texture = &tex;
    keep.textureMode = 1;
    const uint64_t l = Div65535(32768ull * 128 * 257);
    EXPECT_EQ(Paint64(keep, TPixel64{65535, 65535, 65535, 7}, 255).b,
              Div65535(65535 * (65535 - l)));
}

TEST(SpanCoverage8Codes64, NormalKeepingAlpha) {
    const TPaintContext64 c = Ctx64(kOpNormalKeepAlpha, kColour64);
    EXPECT_EQ(Paint64(c, TPixel64{9, 9, 9, 0}, 255), (TPixel64{9, 9, 9, 0}));
    EXPECT_EQ(Paint64(c, TPixel64{9, 9, 9, 1234}, 255), (TPixel64{100, 200, 300, 1234}));
    // Partial: l = Div65535(65535 * 128 * 257) = 32896, the colour's alpha not used.
    const TPixel64 got = Paint64(c, TPixel64{0, 0, 65535, 500}, 128);
    EXPECT_EQ(got, (TPixel64{uint16_t(Div65535(100ull * 32896)), uint16_t(Div65535(200ull * 32896)),
                             uint16_t(Div65535(300ull * 32896 + 65535ull * 32639)), 500}));
}

TEST(SpanCoverage8Codes64, EraseIgnoresOpacity) {
    for (uint16_t o : {65535, 1000}) {
        const TPaintContext64 c = Ctx64(kOpErase, kColour64, o);
        EXPECT_EQ(Paint64(c, TPixel64{1, 2, 3, 60000}, 100), (TPixel64{1, 2, 3, 34400}));
        EXPECT_EQ(Paint64(c, TPixel64{1, 2, 3, 60000}, 255), (TPixel64{1, 2, 3, 0}));
        EXPECT_EQ(Paint64(c, TPixel64{1, 2, 3, 20000}, 100), (TPixel64{1, 2, 3, 0}));
    }
    const TPaintContext64 out = Ctx64(kOpEraseOutside, kColour64);
    EXPECT_EQ(Paint64(out, TPixel64{1, 2, 3, 60000}, 255), (TPixel64{1, 2, 3, 60000}));
    EXPECT_EQ(Paint64(out, TPixel64{1, 2, 3, 60000}, 0), (TPixel64{1, 2, 3, 0}));
    EXPECT_EQ(Paint64(out, TPixel64{1, 2, 3, 60000}, 155), (TPixel64{1, 2, 3, 34400}));
}

TEST(SpanCoverage8Codes64, EraseProportional) {
    const TPaintContext64 c = Ctx64(kOpEraseProportional, kColour64);
    // 60000 - Div255(60000 * 128) = 29882.
    EXPECT_EQ(Paint64(c, TPixel64{1, 2, 3, 60000}, 128), (TPixel64{1, 2, 3, 29883}));
    EXPECT_EQ(Paint64(c, TPixel64{1, 2, 3, 60000}, 255), (TPixel64{}));
}

TEST(SpanCoverage8Codes64, InverseChangesNothing) {
    for (int op : {kOpInverseKeepAlpha, kOpInverse})
        EXPECT_EQ(Paint64(Ctx64(op, kColour64), TPixel64{1, 2, 3, 4}, 255), (TPixel64{1, 2, 3, 4}));
}

TEST(SpanCoverage8Codes64, BrushOver) {
    const TPaintContext64 c = Ctx64(kOpBrushOver, kColour64);
    // A transparent pixel takes the colour at Div65535(40000 * 32896) = 20078.
    EXPECT_EQ(Paint64(c, TPixel64{}, 128), (TPixel64{100, 200, 300, 20078}));
    // The alpha moves toward the colour's own alpha: down from 60000 as well as up from 20000.
    EXPECT_EQ(Paint64(c, TPixel64{100, 200, 300, 60000}, 255).a, 40000);
    EXPECT_EQ(Paint64(c, TPixel64{100, 200, 300, 20000}, 255).a, 40000);
    EXPECT_EQ(Paint64(c, TPixel64{100, 200, 300, 60000}, 128).a,
              Div65535(40000ull * 32896 + 60000ull * (65535 - 32896)));
    // The colour itself is never touched; zero coverage neither.
    EXPECT_EQ(Paint64(c, kColour64, 255), kColour64);
    EXPECT_EQ(Paint64(c, TPixel64{5, 5, 5, 5}, 0), (TPixel64{5, 5, 5, 5}));
    // Code 57 mixes the colour the same way and keeps the alpha: weights Div65535(25535 * 60000)
    // and 40000 over U = 63379, so R = 300 * 40000 / 63379 = 189.
    const TPixel64 d{0, 0, 0, 60000};
    const TPixel64 over = Paint64(c, d, 255);
    const TPixel64 kept = Paint64(Ctx64(kOpBrushOverKeepAlpha, kColour64), d, 255);
    EXPECT_EQ(over, (TPixel64{63, 126, 189, 40000}));
    EXPECT_EQ(kept, (TPixel64{63, 126, 189, 60000}));
}

TEST(SpanCoverage8Codes64, MaximumStamp) {
    const TPaintContext64 c = Ctx64(kOpMax, kColour64);
    // Below the stamp's strength the pixel becomes the colour at that strength.
    EXPECT_EQ(Paint64(c, TPixel64{9, 9, 9, 1000}, 128), (TPixel64{100, 200, 300, 32896}));
    // Above it the alpha stays; an opaque pixel is mixed.
    const TPixel64 got = Paint64(c, TPixel64{9, 9, 9, 65535}, 128);
    EXPECT_EQ(got.a, 65535);
    EXPECT_GT(got.r, 9);
    EXPECT_LT(got.r, 300);
    EXPECT_EQ(Paint64(Ctx64(kOpMax, TPixel64{7, 7, 7, 65535}), TPixel64{9, 9, 9, 65535}, 255),
              (TPixel64{7, 7, 7, 65535}));
    // A stamp of no strength (opacity 0) on a transparent pixel gives it the colour channels only.
    EXPECT_EQ(Paint64(Ctx64(kOpMax, kColour64, 0), TPixel64{9, 9, 9, 0}, 200),
              (TPixel64{100, 200, 300, 0}));
    // A translucent pixel above the strength: source-over of the colour, the alpha kept.
    TPixel64 want{9, 9, 9, 50000};
    Over64(want, kColour64, 32896);
    want.a = 50000;
    EXPECT_EQ(Paint64(c, TPixel64{9, 9, 9, 50000}, 128), want);
}

TEST(SpanCoverage8Codes64, AlphaLimit) {
    const TPaintContext64 c = Ctx64(kOpAlphaLimit, kColour64);
    EXPECT_EQ(Paint64(c, TPixel64{1, 2, 3, 60000}, 255).a, 60000);
    EXPECT_EQ(Paint64(c, TPixel64{1, 2, 3, 60000}, 0).a, 0);
    EXPECT_EQ(Paint64(c, TPixel64{1, 2, 3, 60000}, 100).a, 25600);
    EXPECT_EQ(Paint64(c, TPixel64{1, 2, 3, 20000}, 100).a, 20000);
}

TEST(SpanCoverage8Codes64, HalfCoverageCodes) {
    const TPixel64 d{1000, 2000, 3000, 30000};
    TPixel64 want = d;
    BlendLayerNormal64(want, kColour64, 30000);
    EXPECT_EQ(Paint64(Ctx64(kOpLayerNormalHalf, kColour64, 30000), d, 128), want);
    EXPECT_EQ(Paint64(Ctx64(kOpLayerNormalHalf, kColour64, 30000), d, 127), d);
    want = d;
    BlendNormal64(want, kColour64, 30000);
    EXPECT_EQ(Paint64(Ctx64(kOpNormalHalf, kColour64, 30000), d, 200), want);
    EXPECT_EQ(Paint64(Ctx64(kOpEraseHalf, kColour64, 20000), d, 128).a, 10000);
    EXPECT_EQ(Paint64(Ctx64(kOpEraseHalf, kColour64, 40000), d, 128).a, 0);
}

}  // namespace span_coverage_test
}  // namespace neet
