// The spans that composite rows of 64-bit source pixels onto 32- and 64-bit rows: dispatch of
// every code, the source alpha as coverage, normal and blend-mode compositing, the erase and
// mask codes, texture, run lengths and row edges.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"
#include "image/spans/span_internal.h"
#include "image/spans/span_pixel_internal.h"
#include "tests/image/spans/span_dispatch_check.h"

namespace neet {
namespace span_64_test {

using testing_span::AddSingles;
using testing_span::CheckDispatch;
using testing_span::Groups;
using testing_span::WithOp;

TPixel32 P32(uint32_t w) {
    return TPixel32::FromWord(w);
}

TPaintContext32 Ctx32(int op, uint8_t opacity = 255) {
    TPaintContext32 c;
    c.op = static_cast<PaintOp>(op);
    c.opacity = opacity;
    return c;
}
TPaintContext64 Ctx64(int op, uint16_t opacity = 65535) {
    TPaintContext64 c;
    c.op = static_cast<PaintOp>(op);
    c.opacity = opacity;
    return c;
}

uint32_t Paint32(const TPaintContext32& c, uint32_t dst, TPixel64 src) {
    const TPixel32 d = P32(dst);
    return c.PaintPixelImage64(&d, &src).ToWord();
}
TPixel64 Paint64(const TPaintContext64& c, TPixel64 d, TPixel64 src) {
    return c.PaintPixelImage64(&d, &src);
}

const TPixel64 kSource{0x1234, 0x5678, 0x9ABC, 0x8000};

TEST(SpanImage64Dispatch, Onto32Bit) {
    Groups g{{0, 1, 2, 3, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70}, {4}};
    AddSingles(g, 5, 27);
    g.push_back({28});
    AddSingles(g, 29, 51);
    AddSingles(g, 52, 55);
    CheckDispatch([](int op) { return WithOp<TPaintContext32>(op).GetSpanFuncImage64(); }, g);
}

TEST(SpanImage64Dispatch, Onto64Bit) {
    Groups g{{0, 1, 3, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70}, {2}, {4}};
    AddSingles(g, 5, 26);
    g.push_back({27, 51});
    g.push_back({28});
    AddSingles(g, 29, 50);
    AddSingles(g, 52, 56);
    CheckDispatch([](int op) { return WithOp<TPaintContext64>(op).GetSpanFuncImage64(); }, g);
}

TEST(SpanImage64Dispatch, SourcePointerOverloadGivesTheSameSpan) {
    const TPixel64* src = nullptr;
    for (int op = 0; op <= 70; ++op) {
        EXPECT_EQ(WithOp<TPaintContext32>(op).GetSpanFuncImage64(src),
                  WithOp<TPaintContext32>(op).GetSpanFuncImage64());
        EXPECT_EQ(WithOp<TPaintContext64>(op).GetSpanFuncImage64(src),
                  WithOp<TPaintContext64>(op).GetSpanFuncImage64());
    }
}

// Blend-mode codes reach their mode's kernels, with the source opaque and its alpha (times the
// opacity) as the weight.
TEST(SpanImage64Dispatch, BlendCodesUseTheirModesKernels) {
    const TPixel64 src{0x2020, 0x8080, 0xE0E0, 0xB000};
    const uint8_t o8 = 200;
    const uint16_t o16 = 50000;
    const uint8_t g = uint8_t(Div255(0xB000 * o8) >> 8);
    const uint16_t e = uint16_t(Div65535(uint64_t(0xB000) * o16));
    for (int mode = 2; mode <= 24; ++mode) {
        for (uint32_t dst : {0xFF4080C0u, 0x7F4080C0u}) {
            TPixel32 want = P32(dst);
            GetBlendFunc32(mode, false)(want, TPixel32{0x20, 0x80, 0xE0, 255}, g);
            EXPECT_EQ(Paint32(Ctx32(PaintModeToOp(mode, true), o8), dst, src), want.ToWord())
                << "mode " << mode;
            want = P32(dst);
            GetBlendFunc32(mode, (dst >> 24) != 255)(want, TPixel32{0x20, 0x80, 0xE0, 255}, g);
            EXPECT_EQ(Paint32(Ctx32(PaintModeToOp(mode, false), o8), dst, src), want.ToWord())
                << "mode " << mode;
        }
        if (mode == kBlendInverse) continue;
        for (TPixel64 dst :
             {TPixel64{0xC0C0, 0x8080, 0x4040, 0xFFFF}, TPixel64{0xC0C0, 0x8080, 0x4040, 0x7000}}) {
            const TPixel64 opaque{src.b, src.g, src.r, 0xFFFF};
            TPixel64 want = dst;
            GetBlendFunc64(mode, false)(want, opaque, e);
            EXPECT_EQ(Paint64(Ctx64(PaintModeToOp(mode, true), o16), dst, src), want)
                << "mode " << mode;
            want = dst;
            GetBlendFunc64(mode, dst.a != 65535)(want, opaque, e);
            EXPECT_EQ(Paint64(Ctx64(PaintModeToOp(mode, false), o16), dst, src), want)
                << "mode " << mode;
        }
    }
}

TEST(SpanImage64Normal, OntoTransparent32BitPixel) {
    // The source's high bytes, alpha 0x80.
    EXPECT_EQ(Paint32(Ctx32(kOpNormal), 0x00FFFFFF, kSource), 0x809A5612u);
    // The opacity scales the alpha: Div255(0xFFFF * 128) >> 8 = 128.
    EXPECT_EQ(Paint32(Ctx32(kOpNormal, 128), 0, TPixel64{0, 0, 0xFFFF, 0xFFFF}), 0x80FF0000u);
    // A transparent source leaves the pixel.
    EXPECT_EQ(Paint32(Ctx32(kOpNormal), 0x12345678, TPixel64{1, 2, 3, 0}), 0x12345678u);
}

TEST(SpanImage64Normal, Onto32BitPixelsWithAlpha) {
    const TPixel64 red{0, 0, 0xFFFF, 0x8000};
    // Opaque: red over blue at 128.
    EXPECT_EQ(Paint32(Ctx32(kOpNormal), 0xFF0000FF, red), 0xFF80007Fu);
    // Translucent: source-over, as in the coverage family.
    EXPECT_EQ(Paint32(Ctx32(kOpNormal), 0x800000FF, red), 0xBFAA0054u);
    // An opaque source replaces.
    EXPECT_EQ(Paint32(Ctx32(kOpNormal), 0x800000FF, TPixel64{0, 0, 0xFFFF, 0xFFFF}), 0xFFFF0000u);
}

TEST(SpanImage64Normal, Onto64BitPixels) {
    const TPixel64 opaque{0x1234, 0x5678, 0x9ABC, 0xFFFF};
    EXPECT_EQ(Paint64(Ctx64(kOpNormal), TPixel64{1, 2, 3, 0xFFFF}, opaque), opaque);
    EXPECT_EQ(Paint64(Ctx64(kOpNormal), TPixel64{1, 2, 3, 0}, kSource), kSource);
    // Opacity: Div65535(0x8000 * 0x8000) = 0x4000.
    EXPECT_EQ(Paint64(Ctx64(kOpNormal, 0x8000), TPixel64{}, kSource).a, 0x4000);
    // Opaque destination, half source: channels mixed, alpha kept.
    const TPixel64 got = Paint64(Ctx64(kOpNormal), TPixel64{0, 0, 0, 0xFFFF}, kSource);
    EXPECT_EQ(got, (TPixel64{uint16_t(Div65535(0x1234ull * 0x8000)),
                             uint16_t(Div65535(0x5678ull * 0x8000)),
                             uint16_t(Div65535(0x9ABCull * 0x8000)), 0xFFFF}));
    // Translucent destination: source-over of the opaque colour at the source's alpha.
    TPixel64 want{0, 0, 0, 0x4000};
    BlendLayerNormal64(want, TPixel64{0x1234, 0x5678, 0x9ABC, 0xFFFF}, 0x8000);
    const TPixel64 over = Paint64(Ctx64(kOpNormal), TPixel64{0, 0, 0, 0x4000}, kSource);
    EXPECT_EQ(over.a, want.a);
    EXPECT_NEAR(over.r, want.r, 1);
}

TEST(SpanImage64Normal, KeepAlpha) {
    // 32-bit: transparent destinations are recoloured, the alpha never changes.
    EXPECT_EQ(Paint32(Ctx32(kOpNormalKeepAlpha), 0x00000000, TPixel64{0, 0, 0xFFFF, 0xFFFF}),
              0x00FF0000u);
    EXPECT_EQ(Paint32(Ctx32(kOpNormalKeepAlpha), 0x400000FF, TPixel64{0, 0, 0xFFFF, 0x8000}),
              0x4080007Fu);
    // 64-bit: transparent destinations are left alone.
    EXPECT_EQ(Paint64(Ctx64(kOpNormalKeepAlpha), TPixel64{1, 2, 3, 0}, kSource),
              (TPixel64{1, 2, 3, 0}));
    EXPECT_EQ(Paint64(Ctx64(kOpNormalKeepAlpha), TPixel64{1, 2, 3, 9},
                      TPixel64{0x1234, 0x5678, 0x9ABC, 0xFFFF}),
              (TPixel64{0x1234, 0x5678, 0x9ABC, 9}));
}

TEST(SpanImage64Normal, LinearLight) {
    // The mix runs on gamma values and stores the inverse gamma of the result.
    const TGammaTables& g = GetGammaTables();
    const TPixel64 src{0xC0C0, 0x8080, 0x4040, 0x8000};  // 8-bit colour C0 80 40, weight 128
    const uint8_t s8[3] = {0xC0, 0x80, 0x40};
    TPaintContext32 c32 = Ctx32(kOpNormal);
    c32.linear = true;

    // Opaque 32-bit pixel: each channel becomes degamma8[Div255(g(D) * 127 + 128 * g(S))].
    const TPixel32 opaque = P32(0xFF204060);
    const uint8_t d8[3] = {opaque.b, opaque.g, opaque.r};
    uint8_t want[3];
    for (int i = 0; i < 3; ++i)
        want[i] = g.degamma8[Div255(g.gamma8[d8[i]] * 127 + 128 * g.gamma8[s8[i]])];
    const TPixel32 got = P32(Paint32(c32, opaque.ToWord(), src));
    EXPECT_EQ(got.ToWord(), (TPixel32{want[0], want[1], want[2], 255}.ToWord()));
    EXPECT_NE(got.ToWord(), Paint32(Ctx32(kOpNormal), opaque.ToWord(), src));

    // Translucent 32-bit pixel: source-over with P = 255 * 128, a = 128 and D.A = 128.
    const TPixel32 half = P32(0x80204060);
    const uint32_t p = 255 * 128, u = p + 128 * 255 - 128 * 128, w = 127 * 128;
    for (int i = 0; i < 3; ++i)
        want[i] = g.degamma8[(g.gamma8[d8[i]] * w + g.gamma8[s8[i]] * p) / u];
    EXPECT_EQ(Paint32(c32, half.ToWord(), src),
              (TPixel32{want[0], want[1], want[2], uint8_t(Div255(u))}.ToWord()));

    // Opaque 64-bit pixel: the same on 16-bit channels at the weight 0x8000.
    TPaintContext64 c64 = Ctx64(kOpNormal);
    c64.linear = true;
    const TPixel64 d64{0x2020, 0x4040, 0x6060, 0xFFFF};
    const uint64_t e = 0x8000;
    auto ch = [&](uint16_t dc, uint16_t sc) {
        return uint16_t(g.degamma16[Div65535(g.gamma16[dc] * (65535 - e) + g.gamma16[sc] * e)]);
    };
    const TPixel64 want64{ch(d64.b, src.b), ch(d64.g, src.g), ch(d64.r, src.r), 0xFFFF};
    EXPECT_EQ(Paint64(c64, d64, src), want64);
    EXPECT_NE(Paint64(Ctx64(kOpNormal), d64, src), want64);
    // Code 4 mixes the same way and keeps the alpha.
    c64.op = kOpNormalKeepAlpha;
    EXPECT_EQ(Paint64(c64, d64, src), want64);
}

TEST(SpanImage64Codes, CopyWritesEveryPixel) {
    const TPixel64 src[2] = {TPixel64{0x1234, 0x5678, 0x9ABC, 0}, kSource};
    TPixel32 d32[2] = {P32(0xFFFFFFFF), P32(0xFFFFFFFF)};
    const TPaintContext32 c32 = Ctx32(kOpReplace);
    c32.GetSpanFuncImage64()(c32, d32, src, 2);
    EXPECT_EQ(d32[0].ToWord(), 0x009A5612u);
    EXPECT_EQ(d32[1].ToWord(), 0x809A5612u);
    TPixel64 d64[2] = {};
    const TPaintContext64 c64 = Ctx64(kOpReplace);
    c64.GetSpanFuncImage64()(c64, d64, src, 2);
    EXPECT_EQ(d64[0], src[0]);
    EXPECT_EQ(d64[1], src[1]);
}

TEST(SpanImage64Codes, UnionOrsTheWords) {
    EXPECT_EQ(Paint64(Ctx64(kOpUnion), TPixel64{0x0F00, 0x00F0, 0x000F, 0x1000},
                      TPixel64{0x00F0, 0x000F, 0xF000, 0x0001}),
              (TPixel64{0x0FF0, 0x00FF, 0xF00F, 0x1001}));
}

TEST(SpanImage64Codes, BrushOver) {
    const TPaintContext64 c = Ctx64(kOpBrushOver);
    // A transparent source drops the alpha and keeps the colour.
    EXPECT_EQ(Paint64(c, TPixel64{1, 2, 3, 0x9000}, TPixel64{7, 8, 9, 0}), (TPixel64{1, 2, 3, 0}));
    // A transparent destination takes the source's channels.
    EXPECT_EQ(Paint64(c, TPixel64{1, 2, 3, 0}, TPixel64{7, 8, 9, 0}), (TPixel64{7, 8, 9, 0}));
    // At half opacity the alpha moves halfway toward the source's.
    EXPECT_EQ(
        Paint64(Ctx64(kOpBrushOver, 0x8000), TPixel64{1, 2, 3, 0x8000}, TPixel64{7, 8, 9, 0}).a,
        Div65535(0x7FFFull * 0x8000));
}

TEST(SpanImage64Codes, EraseAndMaskOn32Bit) {
    EXPECT_EQ(Paint32(Ctx32(kOpErase), 0xFF123456, TPixel64{0, 0, 0, 0xFF00}), 0x00123456u);
    EXPECT_EQ(Paint32(Ctx32(kOpErase), 0xFF123456, TPixel64{0, 0, 0, 0x7F00}), 0x80123456u);
    EXPECT_EQ(Paint32(Ctx32(kOpErase), 0xFF123456, TPixel64{0, 0, 0, 0x00FF}), 0xFF123456u);
    EXPECT_EQ(Paint32(Ctx32(kOpEraseOutside), 0xFF123456, TPixel64{0, 0, 0, 0x7F00}), 0x7F123456u);
    EXPECT_EQ(Paint32(Ctx32(kOpEraseOutside), 0xFF123456, TPixel64{0, 0, 0, 0xFFFF}), 0xFF123456u);
    EXPECT_EQ(Paint32(Ctx32(kOpEraseOutside), 0xFF123456, TPixel64{0, 0, 0, 0}), 0x00123456u);
    // 200 - Div255(128 * 200) = 100.
    EXPECT_EQ(Paint32(Ctx32(kOpEraseProportional), 0xC8123456, kSource), 0x64123456u);
    // Mask: 255 - 127 on an opaque pixel, 200 - Div255(127 * 200) = 101 otherwise.
    EXPECT_EQ(Paint32(Ctx32(kOpMask), 0xFF123456, kSource), 0x80123456u);
    EXPECT_EQ(Paint32(Ctx32(kOpMask), 0xC8123456, kSource), 0x65123456u);
    EXPECT_EQ(Paint32(Ctx32(kOpMask), 0xC8123456, TPixel64{0, 0, 0, 0}), 0x00123456u);
}

TEST(SpanImage64Codes, EraseAndMaskOn64Bit) {
    const TPixel64 d{1, 2, 3, 60000};
    EXPECT_EQ(Paint64(Ctx64(kOpEraseProportional), d, kSource).a,
              60000 - Div65535(0x8000ull * 60000));
    // Erase, erase outside and mask take alpha away as on 32-bit pixels; they never copy.
    EXPECT_EQ(Paint64(Ctx64(kOpErase), d, kSource), (TPixel64{1, 2, 3, 60000 - 0x8000}));
    EXPECT_EQ(Paint64(Ctx64(kOpErase), d, TPixel64{0, 0, 0, 0xFFFF}), (TPixel64{1, 2, 3, 0}));
    EXPECT_EQ(Paint64(Ctx64(kOpEraseOutside), d, TPixel64{0, 0, 0, 0xC000}),
              (TPixel64{1, 2, 3, 60000 - 0x3FFF}));
    EXPECT_EQ(Paint64(Ctx64(kOpEraseOutside), d, TPixel64{0, 0, 0, 0xFFFF}), d);
    EXPECT_EQ(Paint64(Ctx64(kOpMask), d, kSource), (TPixel64{1, 2, 3, 30001}));
    EXPECT_EQ(Paint64(Ctx64(kOpMask), d, TPixel64{0, 0, 0, 0}), (TPixel64{1, 2, 3, 0}));
}

TEST(SpanImage64Codes, Inverse) {
    // On 32-bit pixels both inverse codes invert under an opaque black source.
    const TPixel64 black{0, 0, 0, 0xFFFF};
    EXPECT_EQ(Paint32(Ctx32(kOpInverseKeepAlpha), 0xFF204060, black), 0xFFDFBF9Fu);
    EXPECT_EQ(Paint32(Ctx32(kOpInverse), 0xFF204060, black), 0xFFDFBF9Fu);
    // 64-bit pixels have no inverse kernel: nothing changes.
    for (int op : {kOpInverseKeepAlpha, kOpInverse})
        EXPECT_EQ(Paint64(Ctx64(op), TPixel64{1, 2, 3, 4}, black), (TPixel64{1, 2, 3, 4}));
}

TEST(SpanImage64Codes, TextureCanRemoveAllCoverage) {
    // Texture mode 2 at full strength with a zero sample, applied after the opacity.
    CImage8 tex(2, 2);
    for (int i = 0; i < 4; ++i) tex.pixels[i] = 0;
    for (int op = kOpNormal; op <= kOpLayerLast; ++op) {
        TPaintContext32 c32 = Ctx32(op);
        c32.texture = &tex;
        c32.textureMode = 2;
        EXPECT_EQ(Paint32(c32, 0x80445566, kSource), 0x80445566u) << op;
        EXPECT_EQ(Paint32(c32, 0x00445566, kSource), 0x009A5612u) << op;
        if (op == kOpInverse) continue;
        TPaintContext64 c64 = Ctx64(op);
        c64.texture = &tex;
        c64.textureMode = 2;
        EXPECT_EQ(Paint64(c64, TPixel64{4, 5, 6, 7}, kSource), (TPixel64{4, 5, 6, 7})) << op;
        EXPECT_EQ(Paint64(c64, TPixel64{}, kSource), (TPixel64{0x1234, 0x5678, 0x9ABC, 0})) << op;
    }
}

TEST(SpanImage64Codes, TextureBeforeOrAfterOpacity) {
    // Mode 1 subtracts 257 * (255 - sample): 257 * 127 = 32639 from the coverage.
    CImage8 tex(1, 1);
    tex.pixels[0] = 128;
    TPaintContext64 c = Ctx64(kOpNormal, 0x8000);
    c.texture = &tex;
    c.textureMode = 1;
    const TPixel64 src{0, 0, 0, 0xFFFF};
    // After the opacity: 0x8000 - 32639 = 129. Before it: Div65535(32896 * 0x8000) = 16448.
    EXPECT_EQ(Paint64(c, TPixel64{}, src).a, 129);
    c.textureFirst = true;
    EXPECT_EQ(Paint64(c, TPixel64{}, src).a, 16448);
}

// A blend-mode code over a textured row (long enough to cross the spans' inner chunks, the
// texture wrapping in both directions) gives what the untextured code gives for a source whose
// alphas already carry the texture and the opacity. Destinations are never transparent, where
// a zero weight and a zero alpha differ.
template <class Ctx, class P>
void CheckTexturedModesAgainstPremodulated(P background, P other) {
    const int n = 601;
    CImage8 tex(7, 3);
    for (int i = 0; i < 21; ++i) tex.pixels[i] = uint8_t(i * 37 + 11);
    tex.pixels[4] = 0;
    tex.pixels[9] = 255;
    std::vector<TPixel64> src(n);
    for (int i = 0; i < n; ++i) {
        const uint16_t a = i % 11 == 0 ? 0 : i % 5 == 0 ? 0xFFFF : uint16_t(i * 977);
        src[i] = TPixel64{uint16_t(i * 4099), uint16_t(i * 313), uint16_t(~(i * 2027)), a};
    }
    std::vector<P> dst(n);
    for (int i = 0; i < n; ++i) dst[i] = i % 3 == 0 ? other : background;

    for (int op = kOpAddKeepAlpha; op <= kOpLayerLast; ++op) {
        if (op == kOpNormal) continue;
        for (int order = 0; order < 2; ++order) {
            for (int mode = 0; mode <= 2; ++mode) {
                for (bool linear : {false, true}) {
                    Ctx c;
                    c.op = static_cast<PaintOp>(op);
                    c.opacity = typename Ctx::Opacity(c.opacity / 4 * 3);
                    c.linear = linear;
                    c.texture = &tex;
                    c.textureMode = mode;
                    c.textureStrength = mode == 1 ? 200 : 255;
                    c.textureFirst = order == 1;
                    c.textureX = -2;
                    c.textureY = 4;
                    c.x = 3;
                    c.y = 5;
                    std::vector<P> got = dst;
                    c.GetSpanFuncImage64()(c, got.data(), src.data(), n);

                    Ctx plain = c;
                    plain.texture = nullptr;
                    plain.opacity = typename Ctx::Opacity(~0u);
                    std::vector<TPixel64> carried = src;
                    const int order64 = c.textureFirst ? span::kTexBefore : span::kTexAfter;
                    for (int i = 0; i < n; ++i) {
                        const uint32_t t = tex.pixels[(5 + 4) % 3 * 7 + (3 - 2 + i) % 7];
                        if (src[i].a == 0) continue;
                        carried[i].a =
                            uint16_t(order64 == span::kTexBefore
                                         ? span::SourceCoverage<span::kTexBefore>(c, src[i].a, t)
                                         : span::SourceCoverage<span::kTexAfter>(c, src[i].a, t));
                    }
                    std::vector<P> want = dst;
                    plain.GetSpanFuncImage64()(plain, want.data(), carried.data(), n);
                    for (int i = 0; i < n; ++i) {
                        ASSERT_EQ(got[i], want[i])
                            << "code " << op << " order " << order << " mode " << mode << " linear "
                            << linear << " pixel " << i;
                    }
                }
            }
        }
    }
}

TEST(SpanImage64Codes, TexturedModesMatchPremodulatedSources) {
    CheckTexturedModesAgainstPremodulated<TPaintContext32>(P32(0xFF204060), P32(0x80C0A080));
    CheckTexturedModesAgainstPremodulated<TPaintContext64>(
        TPixel64{0x2020, 0x4040, 0x6060, 0xFFFF}, TPixel64{0xC0C0, 0xA0A0, 0x8080, 0x8000});
}

TEST(SpanImage64Rows, RunLengthsAndRowEdges) {
    const TPixel64 src[4] = {kSource, kSource, kSource, kSource};
    TPixel32 d32[4] = {};
    const TPaintContext32 c32 = Ctx32(kOpNormal);
    const TPaintContext32::SpanImage64 f32 = c32.GetSpanFuncImage64();
    f32(c32, d32, src, 0);
    f32(c32, d32, src, -1);
    for (const TPixel32& p : d32) EXPECT_EQ(p.ToWord(), 0u);
    RunSpanTile64b(c32, f32, src, 3, d32, 3, 1);
    EXPECT_EQ(d32[2].ToWord(), 0u);
    EXPECT_EQ(d32[3].ToWord(), 0x809A5612u);
    RunSpanTile64b(c32, f32, nullptr, 0, d32, 0, 4);
    EXPECT_EQ(d32[0].ToWord(), 0u);

    TPixel64 d64[4] = {};
    const TPaintContext64 c64 = Ctx64(kOpNormal);
    c64.RunSpanImage64(src, 1, d64, 0, 2);
    EXPECT_EQ(d64[0], kSource);
    EXPECT_EQ(d64[1], kSource);
    EXPECT_EQ(d64[2], TPixel64{});
    RunSpanTile64(c64, c64.GetSpanFuncImage64(), src, 0, nullptr, 0, 4);
    c64.RunSpanImage64(nullptr, 0, d64, 2, 2);
    EXPECT_EQ(d64[3], TPixel64{});
}

// Code 28 onto 32 bits written out pixel by pixel: the reference for whole rows.
TPixel32 NormalOnto32(TPixel32 p, const TPixel64& s, uint32_t o) {
    if (s.a == 0) return p;
    const uint32_t e = o < 255 ? uint32_t(Div255(int32_t(s.a * o))) : s.a;
    const uint32_t w = e >> 8;
    const TPixel32 v{uint8_t(s.b >> 8), uint8_t(s.g >> 8), uint8_t(s.r >> 8), 255};
    if (p.a == 0 || e == 65535) return TPixel32{v.b, v.g, v.r, uint8_t(w)};
    if (w == 0) return p;
    if (p.a == 255) {
        p.b = uint8_t(Div255(int32_t(p.b * (255 - w) + v.b * w)));
        p.g = uint8_t(Div255(int32_t(p.g * (255 - w) + v.g * w)));
        p.r = uint8_t(Div255(int32_t(p.r * (255 - w) + v.r * w)));
        return p;
    }
    span::Over32<false>(p, v, w);
    return p;
}

// Rows of every length up to 70 at unaligned starts: opaque destinations (a layer over the
// composite, taken several pixels at a time) with now and then a transparent or translucent
// pixel among them, sources of edge and random alphas, at edge opacities.
// The best build of the blocks, as the spans pick it.
void RestoreBestImage64Level() {
    if (!span::SetImage64SpanLevel(2)) span::SetImage64SpanLevel(0);
}

// Each row test runs on the SSE2 blocks and, where the processor has them, the AVX2 ones.
class Image64NormalRows : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!span::SetImage64SpanLevel(GetParam())) GTEST_SKIP() << "no such instruction set here";
    }
    void TearDown() override { RestoreBestImage64Level(); }
};

INSTANTIATE_TEST_SUITE_P(Levels, Image64NormalRows, ::testing::Values(0, 2));

TEST(Image64SpanLevel, UnknownLevelsRefused) {
    EXPECT_TRUE(span::SetImage64SpanLevel(0));
    EXPECT_FALSE(span::SetImage64SpanLevel(1));
    EXPECT_FALSE(span::SetImage64SpanLevel(3));
    EXPECT_FALSE(span::SetImage64SpanLevel(-1));
    RestoreBestImage64Level();
}

TEST_P(Image64NormalRows, MatchThePixelRule) {
    std::mt19937 rng(5);
    const uint16_t alphas[] = {0, 1, 255, 256, 0x8000, 0xFEFF, 0xFF00, 65534, 65535};
    const uint8_t opacities[] = {0, 1, 127, 128, 254, 255, 160};
    int checked = 0;
    for (int n = 1; n <= 70; ++n) {
        for (int variant = 0; variant < 6; ++variant) {
            const int offset = int(rng() % 4);
            const uint8_t o = opacities[rng() % 7];
            std::vector<TPixel32> row(size_t(n + offset));
            std::vector<TPixel64> src(size_t(n + offset));
            for (size_t i = 0; i < row.size(); ++i) {
                row[i] = TPixel32::FromWord(rng() | 0xFF000000u);
                if (variant >= 3 && rng() % 11 == 0) row[i].a = uint8_t(rng() % 2 ? 0 : rng());
                const uint16_t a = rng() % 2 ? alphas[rng() % 9] : uint16_t(rng());
                src[i] = TPixel64{uint16_t(rng()), uint16_t(rng()), uint16_t(rng()),
                                  variant == 1 ? uint16_t(0) : a};
            }
            const TPaintContext32 c = Ctx32(kOpNormal, o);
            std::vector<TPixel32> got = row;
            c.GetSpanFuncImage64()(c, got.data() + offset, src.data() + offset, n);
            for (int i = 0; i < n; ++i) {
                const size_t k = size_t(offset + i);
                ASSERT_EQ(got[k], NormalOnto32(row[k], src[k], o))
                    << "n " << n << " variant " << variant << " pixel " << i;
                ++checked;
            }
            for (int i = 0; i < offset; ++i) ASSERT_EQ(got[size_t(i)], row[size_t(i)]);
        }
    }
    EXPECT_GT(checked, 10000);
}

}  // namespace span_64_test
}  // namespace neet
