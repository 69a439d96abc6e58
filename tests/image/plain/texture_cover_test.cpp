// Texture coverage: the three modes on both coverage scales at the strength ends, the choice of
// functor for each mode, and the row walk of a mask and a wrapped texture.
#include "image/plain/texture_cover.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"
#include "image/plain/draw_rotated.h"
#include "image/raster/polygon.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"
#include "image/transform/quad_mapper.h"

namespace neet {
namespace texture_cover_test {

// x / 255 truncated, the quotient the coverage arithmetic approximates.
int64_t Quot255(int64_t x) {
    return x / 255;
}

TEST(TextureCoverTest, FullStrengthIsTheTextureAlone) {
    // At strength 255 on the byte scale, every mode is exactly its texel rule: the strength
    // product is skipped by no branch, so it must give back its input for every value.
    for (int64_t c = 0; c <= 255; ++c)
        for (int64_t t = 0; t <= 255; ++t) {
            const int64_t product = Quot255(c * t);
            ASSERT_EQ(TTextureCover<kTextureMultiply>{255}(c, t), product) << c << " " << t;
            ASSERT_EQ(TTextureCover<kTextureBlend>{255}(c, t), product) << c << " " << t;
            const int64_t missing = 255 - t;
            ASSERT_EQ(TTextureCover<kTextureSubtract>{255}(c, t), c > missing ? c - missing : 0)
                << c << " " << t;
        }
}

TEST(TextureCoverTest, FullFormsGiveTheGeneralValuesWhereTheyAreExact) {
    // The forms that skip the strength's product may stand in for the general ones at strength
    // 255: narrow multiply and subtract, and a wide subtract (whose product is on the byte scale).
    for (int64_t t = 0; t <= 255; ++t) {
        for (int64_t c = 0; c <= 255; ++c) {
            ASSERT_EQ((TTextureCover<kTextureMultiply, false, true>{255}(c, t)),
                      TTextureCover<kTextureMultiply>{255}(c, t))
                << c << " " << t;
            ASSERT_EQ((TTextureCover<kTextureSubtract, false, true>{255}(c, t)),
                      TTextureCover<kTextureSubtract>{255}(c, t))
                << c << " " << t;
        }
        for (int64_t c = 0; c <= 65535; c += 257)
            for (int64_t d : {int64_t(0), int64_t(1), int64_t(128), int64_t(256)})
                ASSERT_EQ((TTextureCover<kTextureSubtract, true, true>{255}(c + d, t)),
                          (TTextureCover<kTextureSubtract, true>{255}(c + d, t)))
                    << c + d << " " << t;
    }
}

TEST(TextureCoverTest, ZeroStrength) {
    // Blend and subtract leave the coverage; multiply clears it.
    for (int c : {0, 1, 128, 254, 255}) {
        EXPECT_EQ(TTextureCover<kTextureBlend>{0}(c, 0), c);
        EXPECT_EQ(TTextureCover<kTextureSubtract>{0}(c, 0), c);
        EXPECT_EQ(TTextureCover<kTextureMultiply>{0}(c, 255), 0);
    }
}

TEST(TextureCoverTest, WideScale) {
    struct Case {
        int mode;
        int strength;
        int64_t c, t, want;
    };
    const Case cases[] = {
        // A full-strength multiply takes one product; the strength's product would lose a
        // further unit on the wide scale (65533 here).
        {kTextureMultiply, 255, 65535, 255, 65534},
        {kTextureMultiply, 255, 65535, 128, 32895},
        {kTextureMultiply, 254, 65535, 255, 65276},
        // Subtracted texels count in 257ths, and the result stops at 0.
        {kTextureSubtract, 255, 65535, 128, 65535 - 127 * 257},
        {kTextureSubtract, 255, 127 * 257, 128, 0},
        {kTextureSubtract, 255, 127 * 257 + 1, 128, 1},
        {kTextureSubtract, 128, 65535, 0, 65535 - 128 * 257},
    };
    for (const Case& k : cases) {
        int64_t got = -1;
        ASSERT_TRUE(
            WithTextureCover<true>(k.mode, k.strength, [&](auto cover) { got = cover(k.c, k.t); }));
        EXPECT_EQ(got, k.want) << k.mode << " " << k.strength << " " << k.c << " " << k.t;
    }
}

TEST(TextureCoverTest, UnknownModesCallNothing) {
    for (int mode : {-1, 3, 1000}) {
        bool called = false;
        EXPECT_FALSE(WithTextureCover<false>(mode, 255, [&](auto) { called = true; }));
        EXPECT_FALSE(called);
    }
}

TEST(TextureCoverTest, RowWalkWrapsTheTextureAndReadsTheMask) {
    CImage8 tex(3, 2);
    ASSERT_EQ(tex.width, 3);
    const uint8_t texels[6] = {255, 0, 128, 10, 20, 30};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) *tex.PixelPtrUnchecked(x, y) = texels[y * 3 + x];
    CImageTile<CImage8, 128> mask(16, 4);
    mask.FillRect(0, 0, 16, 4, 200);
    TCoverInputs<CImageTile<CImage8, 128>> in;
    in.texture = &tex;
    // Offsets far from the origin, negative: column -3 000 000 001 + 5 wraps to texel 1 of the
    // row -7 + 2 = -5, which is row 1.
    in.offsetX = -3000000001LL;
    in.offsetY = -7;
    TRowCover<CImageTile<CImage8, 128>, false, TTextureCover<kTextureMultiply>> plain(in, 5, 2);
    // (5 - 3000000001) mod 3 = 1: texels 20, 30, 10, 20 of row 1.
    EXPECT_EQ(plain.Next(5), 20);
    EXPECT_EQ(plain.Next(6), 30);
    EXPECT_EQ(plain.Next(7), 10);
    EXPECT_EQ(plain.Next(8), 20);
    in.mask = &mask;
    TRowCover<CImageTile<CImage8, 128>, true, TTextureCover<kTextureMultiply>> masked(in, 5, 2);
    EXPECT_EQ(masked.Next(5), TTextureCover<kTextureMultiply>{255}(200, 20));
    TRowCover<CImageTile<CImage8, 128>, true, TNoTexture> maskOnly(in, 0, 0);
    EXPECT_EQ(maskOnly.Next(0), 200);
}

TEST(TextureCoverTest, PolygonsQuadsAndRotatedDrawsAgree) {
    // A full-coverage square under one texture, drawn by the polygon filler, the quad mapper and
    // textured drawing of plain images: each pixel's coverage is the same in all three.
    CImage8 tex(5, 3);
    ASSERT_EQ(tex.width, 5);
    for (int i = 0; i < 15; ++i) *tex.PixelPtrUnchecked(i % 5, i / 5) = uint8_t(i * 37 + 11);
    constexpr int kSide = 16;
    CImageTile<CImage8, 128> white8(kSide, kSide);
    white8.FillRect(0, 0, kSide, kSide, 255);
    CImage32 white32(kSide, kSide);
    ASSERT_EQ(white32.width, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) *white32.PixelPtrUnchecked(x, y) = 0xFFFFFFFFu;
    TQuadPoints quad;
    quad.AddPoint(0, 0, 0, 0);
    quad.AddPoint(kSide, 0, kSide, 0);
    quad.AddPoint(kSide, kSide, kSide, kSide);
    quad.AddPoint(0, kSide, 0, kSide);
    const std::vector<TPoint2> square = {
        {0, 0}, {double(kSide), 0}, {double(kSide), double(kSide)}, {0, double(kSide)}};
    for (int mode : {kTextureBlend, kTextureSubtract, kTextureMultiply})
        for (int strength : {0, 100, 255}) {
            CPolygonFiller filler;
            filler.texture = &tex;
            filler.textureMode = mode;
            filler.textureStrength = strength;
            filler.textureOffsetX = 7;
            filler.textureOffsetY = -4;
            CImageTile<CImage8, 128> byPolygon(kSide, kSide);
            ASSERT_TRUE(filler.FillTile(&byPolygon, square, 255, 255));

            CQuadPlotter plotter;
            plotter.texture = &tex;
            plotter.textureMode = mode;
            plotter.textureStrength = strength;
            plotter.textureOffsetX = 7;
            plotter.textureOffsetY = -4;
            CImageTile<CImage8, 128> byQuad(kSide, kSide);
            ASSERT_TRUE(DrawMappedQuad8(plotter, byQuad, white8, nullptr, quad));
            CImage32 byRotated(kSide, kSide);
            ASSERT_EQ(byRotated.width, kSide);
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) *byRotated.PixelPtrUnchecked(x, y) = 0;
            ASSERT_TRUE(FillTexturedPolygon(plotter, byRotated, white32, nullptr, quad));

            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    // Full coverage under the texel that the offsets bring to (x, y).
                    const int texel = *tex.PixelPtrUnchecked((x + 7) % 5, (y - 4 + 6) % 3);
                    int want = -1;
                    WithTextureCover<false>(mode, strength,
                                            [&](auto cover) { want = cover(255, texel); });
                    ASSERT_EQ(byPolygon.GetPixel(x, y), want)
                        << mode << " " << strength << " " << x << " " << y;
                    ASSERT_EQ(byQuad.GetPixel(x, y), want)
                        << mode << " " << strength << " " << x << " " << y;
                    ASSERT_EQ(int(*byRotated.PixelPtrUnchecked(x, y) >> 24), want)
                        << mode << " " << strength << " " << x << " " << y;
                }
        }
}

}  // namespace texture_cover_test
}  // namespace neet
