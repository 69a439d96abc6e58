// Coverage modulation by texture and falloff, the wrapping texture walk and the 64-bit mix and
// source-over primitives that every span family shares.
#include <gtest/gtest.h>

#include <cstdlib>

#include "image/pixel/pixel_mix.h"
#include "image/plain/image.h"
#include "image/raster/falloff_table.h"
#include "image/spans/span_internal.h"

namespace neet {
namespace span_internal_test {

TEST(TextureModulation, EightBitModes) {
    struct Case {
        uint32_t c, t;
        int mode;
        uint32_t s, expect;
    };
    const Case cases[] = {
        // Mode 0: toward Div255(t * c) by the strength.
        {200, 128, 0, 255, 100},  // m = Div255(25600) = 100
        {200, 128, 0, 0, 200},
        {200, 128, 0, 128, 149},  // Div255(127 * 200 + 128 * 100)
        // Mode 1: minus the inverse sample, scaled by the strength below 255.
        {200, 55, 1, 255, 0},
        {200, 155, 1, 255, 100},
        {200, 155, 1, 128, 150},  // d = Div255(128 * 100) = 50
        {50, 0, 1, 255, 0},
        // Mode 2: times the sample, then times the strength below 255.
        {200, 128, 2, 255, 100},
        {200, 128, 2, 128, 50},
        {200, 0, 2, 255, 0},
        // Other modes leave the coverage alone.
        {200, 0, 3, 255, 200},
        {200, 0, -1, 255, 200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(span::ModulateTexture8(c.c, c.t, c.mode, c.s), c.expect)
            << "c " << c.c << " t " << c.t << " mode " << c.mode << " s " << c.s;
    }
}

TEST(TextureModulation, SixteenBitSubtractsTheInverseTimes257) {
    EXPECT_EQ(span::ModulateTexture16(65535, 155, 1, 255), 65535u - 100u * 257u);
    EXPECT_EQ(span::ModulateTexture16(25700, 155, 1, 255), 0u);
    EXPECT_EQ(span::ModulateTexture16(65535, 0, 1, 255), 0u);
    EXPECT_EQ(span::ModulateTexture16(65535, 255, 1, 255), 65535u);
    // Modes 0 and 2 divide exactly: a full sample keeps a full 16-bit coverage full.
    EXPECT_EQ(span::ModulateTexture16(65535, 128, 2, 255), 32896u);
    EXPECT_EQ(span::ModulateTexture16(65535, 255, 2, 255), 65535u);
    EXPECT_EQ(span::ModulateTexture16(65535, 255, 0, 255), 65535u);
    EXPECT_EQ(span::ModulateTexture16(65535, 255, 0, 100), 65535u);
    EXPECT_EQ(span::ModulateTexture16(65535, 0, 2, 255), 0u);
    EXPECT_EQ(span::ModulateTexture16(65535, 255, 2, 128), 32896u);
}

TEST(TextureRow, WrapsBothWaysForAnySize) {
    CImage8 tex(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) *tex.PixelPtr(x, y) = uint8_t(10 * y + x);
    TPaintContext32 ctx;
    ctx.texture = &tex;
    ctx.textureX = -4;  // document x 0 samples column (-4 mod 3) = 2
    ctx.textureY = 1;
    span::TTextureRow row(ctx, 0, -2);  // row (-2 + 1) mod 2 = 1
    const uint32_t expect[7] = {12, 10, 11, 12, 10, 11, 12};
    for (uint32_t e : expect) EXPECT_EQ(row.Next(), e);
    EXPECT_TRUE(span::HasTexture(ctx));
    CImage8 empty(0, 0);
    ctx.texture = &empty;
    EXPECT_FALSE(span::HasTexture(ctx));
    EXPECT_EQ(span::TextureOrder(ctx), span::kTexNone);
}

TEST(Falloff, WeightsByTheSquaredDistanceUpToTheRadius) {
    CFalloffTable f;
    f.radiusInt = 10;
    f.radiusSq = 100;
    f.table = static_cast<uint64_t*>(std::malloc(60 * sizeof(uint64_t)));
    for (int i = 0; i < 60; ++i) f.table[i] = uint64_t(65535 - i * 1000);
    f.SetCenter(5, 5);
    TPaintContext64 ctx;
    EXPECT_FALSE(span::HasFalloff(ctx));
    ctx.falloff = &f;
    EXPECT_TRUE(span::HasFalloff(ctx));
    EXPECT_EQ(span::ApplyFalloff<65535>(f, 65535, 5, 5), 65535u);
    // d2 = 9 + 16 = 25: entry 100 / 10 = 10, weight 55535.
    EXPECT_EQ(span::ApplyFalloff<65535>(f, 65535, 8, 9), 55535u);
    // Ten pixels or more away: nothing, whatever the table holds.
    EXPECT_EQ(span::ApplyFalloff<65535>(f, 65535, 15, 5), 0u);
    EXPECT_EQ(span::ApplyFalloff<65535>(f, 65535, -5, 5), 0u);
    for (int i = 0; i < 60; ++i) f.table[i] = 128;
    EXPECT_EQ(span::ApplyFalloff<255>(f, 255, 6, 5), 128u);
}

TEST(PixelMix64, MixKeepAlphaFoldsTheColourAlphaIntoTheCoverage) {
    TPixel64 d{0, 1000, 65535, 1234};
    MixKeepAlpha64(d, TPixel64{65535, 65535, 0, 32768}, 65535);
    EXPECT_EQ(d, (TPixel64{32768, 33267, 32767, 1234}));
    TPixel64 e{5, 5, 5, 5};
    MixKeepAlpha64(e, TPixel64{65535, 65535, 65535, 0}, 65535);
    EXPECT_EQ(e, (TPixel64{5, 5, 5, 5}));
}

TEST(PixelMix64, OverCompositesWithStraightAlpha) {
    TPixel64 d{0, 0, 0, 32768};
    Over64(d, TPixel64{65535, 65535, 65535, 65535}, 32768);
    EXPECT_EQ(d, (TPixel64{43690, 43690, 43690, 49151}));
    // Channels equal to the colour's stay exactly as they are.
    TPixel64 e{65535, 7, 100, 1000};
    Over64(e, TPixel64{65535, 7, 200, 65535}, 30000);
    EXPECT_EQ(e.b, 65535);
    EXPECT_EQ(e.g, 7);
    // Nothing over nothing stays nothing.
    TPixel64 z{1, 2, 3, 0};
    Over64(z, TPixel64{9, 9, 9, 9}, 0);
    EXPECT_EQ(z, (TPixel64{1, 2, 3, 0}));
}

TEST(PixelMix64, OverKeepsChannelsBetweenTheTwoColours) {
    // Over a sweep of alphas and coverages a channel between 65534 and 65535 stays there.
    for (uint32_t a = 1; a < 65535; a += 997) {
        for (uint32_t c = 1; c < 65535; c += 1009) {
            TPixel64 d{65535, 65535, 0, uint16_t(a)};
            Over64(d, TPixel64{65534, 0, 65535, 65535}, c);
            EXPECT_GE(d.b, 65534) << a << " " << c;
        }
    }
}

TEST(PixelMix64, LinearFormsGoThroughTheGammaTables) {
    const TGammaTables& g = GetGammaTables();
    TPixel64 d{0, 0, 0, 65535};
    MixKeepAlphaLinear64(d, TPixel64{65535, 65535, 65535, 65535}, 32768);
    const uint16_t v = uint16_t(g.degamma16[Div65535(g.gamma16[65535] * 32768)]);
    EXPECT_EQ(d, (TPixel64{v, v, v, 65535}));
    EXPECT_GT(v, 32768);
    TPixel64 e{0, 0, 0, 32768};
    OverLinear64(e, TPixel64{65535, 65535, 65535, 65535}, 32768);
    EXPECT_EQ(e.a, 49151);
    EXPECT_GT(e.b, 43690);
}

}  // namespace span_internal_test
}  // namespace neet
