#include "brush/raster/tip_stamp.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "base/numeric/pixel_value.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/plain/resample.h"
#include "image/raster/falloff.h"
#include "image/raster/falloff_table.h"
#include "tests/brush/raster/dab_test_util.h"

namespace neet {
namespace tip_stamp_test {

// Pixel functions that show what the stamper handed over: the colour stored as it came, or
// the strength in the first word with the last word marking the call.
void StoreColour(uint16_t* pixel, const uint16_t* colour, uint16_t) {
    for (int i = 0; i < 4; ++i) pixel[i] = colour[i];
}
void StoreStrength64(uint16_t* pixel, const uint16_t*, uint16_t strength) {
    pixel[0] = strength;
    pixel[3] = 1;
}
void StoreStrength16(uint16_t* pixel, const uint16_t*, uint16_t strength) {
    *pixel = strength;
}
int gCalls = 0;
void CountCall(uint16_t*, const uint16_t*, uint16_t) {
    ++gCalls;
}

uint32_t Noise(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}
void RandomTip(CImage32& tip, uint32_t seed) {
    for (int y = 0; y < tip.height; ++y)
        for (int x = 0; x < tip.width; ++x)
            SetPixel(tip, x, y, 0x01000000u | Noise(seed) << 8 | Noise(seed) & 0xFF);
}
void RandomTip(CImage8& tip, uint32_t seed) {
    for (int y = 0; y < tip.height; ++y)
        for (int x = 0; x < tip.width; ++x) SetPixel(tip, x, y, uint8_t(1 + Noise(seed) % 255));
}
void MirrorTip(const CImage32& in, CImage32& out, bool horizontal) {
    out.Resize(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            SetPixel(out, x, y,
                     horizontal ? GetPixel(in, in.width - 1 - x, y)
                                : GetPixel(in, x, in.height - 1 - y));
}

// Bounds of the pixels written (non-zero), empty when none.
template <class Tiled>
TRect Painted(const Tiled& img) {
    TRect r;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.GetPixel(x, y) != 0) r.AddPoint(x, y);
    return r;
}

TEST(TipStamp, BoxAtAngleZeroScaleOneIsTwoHalfWidthsPlusOne) {
    for (int tw = 1; tw <= 8; ++tw)
        for (int th : {1, 2, 5}) {
            TStampBox box;
            ASSERT_TRUE(GetTipStampBox(tw, th, 50.25, 40.75, 1.0, 0.0, box));
            EXPECT_EQ(box.width, 2 * ((tw + 1) / 2) + 1) << tw;
            EXPECT_EQ(box.height, 2 * ((th + 1) / 2) + 1) << th;
            EXPECT_EQ(box.left, int64_t(std::floor(50.25 - (tw + 1) / 2)));
            EXPECT_EQ(box.top, int64_t(std::floor(40.75 - (th + 1) / 2)));
        }
    TStampBox box;
    EXPECT_FALSE(GetTipStampBox(4, 4, 10, 10, 0.0, 0.0, box));
    EXPECT_FALSE(GetTipStampBox(0, 4, 10, 10, 1.0, 0.0, box));
    EXPECT_FALSE(GetTipStampBox(4, 4, 10, 10, 1.0, std::nan(""), box));
}

// An opaque tip at angle 0 and scale 1 paints inside its box: tw pixels at a whole-pixel
// mapping, tw + 1 when the centre sits half a pixel over.
TEST(TipStamp, OpaqueTipPaintsItsWidthInsideTheBox) {
    for (int tw : {1, 4, 5}) {
        CImage32 tip(tw, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < tw; ++x) SetPixel(tip, x, y, 0xFFFFFFFFu);
        for (double frac : {0.0, 0.5}) {
            SCOPED_TRACE(testing::Message() << tw << " " << frac);
            const double x = 20 + (tw % 2 ? 0.0 : 0.5) + frac, y = 20.0;
            CImageTile64 target(64, 64);
            TPaintContext64 ctx;
            StampTip32(ctx, target, x, y, 1.0, 0.0, tip, 0, {}, StoreColour);
            TStampBox box;
            ASSERT_TRUE(GetTipStampBox(tw, 3, x, y, 1.0, 0.0, box));
            const TRect painted = Painted(target);
            EXPECT_EQ(painted.w, tw + (frac > 0 ? 1 : 0));
            EXPECT_TRUE(Covers(TRect(int(box.left), int(box.top), int(box.width), int(box.height)),
                               painted));
            if (frac == 0) EXPECT_EQ(target.GetPixel(int(x), 20), Pixel32To64(0xFFFFFFFFu));
        }
    }
}

// Flip modes 1 and 2 equal the mirrored tip drawn unflipped, pixel for pixel; mode 3 is no flip.
TEST(TipStamp, FlipsMirrorExactly) {
    for (int tw : {6, 7}) {
        CImage32 tip(tw, 5), mirrored;
        RandomTip(tip, 77u + tw);
        const double x = 30 + (tw % 2 ? 0.0 : 0.5), y = 30.0;
        for (int mode : {1, 2}) {
            SCOPED_TRACE(testing::Message() << tw << " mode " << mode);
            MirrorTip(tip, mirrored, mode == 1);
            CImageTile64 flipped(64, 64), reference(64, 64);
            TPaintContext64 ctx;
            StampTip32(ctx, flipped, x, y, 1.0, 0.0, tip, mode, {}, StoreColour);
            StampTip32(ctx, reference, x, y, 1.0, 0.0, mirrored, 0, {}, StoreColour);
            EXPECT_EQ(Pixels(flipped), Pixels(reference));
            EXPECT_FALSE(Painted(reference).IsEmpty());
        }
        CImageTile64 none(64, 64), three(64, 64);
        TPaintContext64 ctx;
        StampTip32(ctx, none, x, y, 0.8, 0.3, tip, 0, {}, StoreColour);
        StampTip32(ctx, three, x, y, 0.8, 0.3, tip, 3, {}, StoreColour);
        EXPECT_EQ(Pixels(none), Pixels(three));
    }
}

// Weight 0 gives the first level; weight 1 gives the half-size level where it lies, that is
// as the half level stamped alone at twice the scale.
TEST(TipStamp, MipWeightZeroAndOneReproduceOneLevel) {
    CImage32 level0(8, 6), level1(4, 3);
    RandomTip(level0, 5);
    RandomTip(level1, 6);
    CImage8 mono0(8, 6), mono1(4, 3);
    RandomTip(mono0, 7);
    RandomTip(mono1, 8);
    for (double x : {20.0, 20.5, 21.25}) {
        SCOPED_TRACE(x);
        TPaintContext64 ctx;
        CImageTile64 mip(48, 48), one(48, 48);
        StampTip32Mip(ctx, mip, x, 19.5, 1.0, 0.0, level0, level1, 0.0, 0, {}, StoreColour);
        StampTip32(ctx, one, x, 19.5, 1.0, 0.0, level0, 0, {}, StoreColour);
        EXPECT_EQ(Pixels(mip), Pixels(one));
        CImageTile64 mipHalf(48, 48), half(48, 48);
        StampTip32Mip(ctx, mipHalf, x, 19.5, 1.0, 0.0, level0, level1, 1.0, 0, {}, StoreColour);
        StampTip32(ctx, half, x, 19.5, 2.0, 0.0, level1, 0, {}, StoreColour);
        EXPECT_EQ(Pixels(mipHalf), Pixels(half));
        EXPECT_FALSE(Painted(half).IsEmpty());

        TPaintContext16 ctx16;
        CImageTile16 m0(48, 48), s0(48, 48), m1(48, 48), s1(48, 48);
        StampTip8Mip(ctx16, m0, x, 19.5, 1.0, 0.0, mono0, mono1, 0.0, 1, {}, StoreStrength16);
        StampTip8(ctx16, s0, x, 19.5, 1.0, 0.0, mono0, 1, {}, StoreStrength16);
        EXPECT_EQ(Pixels(m0), Pixels(s0));
        StampTip8Mip(ctx16, m1, x, 19.5, 1.0, 0.0, mono0, mono1, 1.0, 1, {}, StoreStrength16);
        StampTip8(ctx16, s1, x, 19.5, 2.0, 0.0, mono1, 1, {}, StoreStrength16);
        EXPECT_EQ(Pixels(m1), Pixels(s1));
    }
}

// Mixing by a weight between the two: each value is the byte mix of the two samples.
TEST(TipStamp, MipMixesTheTwoLevels) {
    CImage8 a(4, 4), b(2, 2);
    Fill(a, 200);
    Fill(b, 100);
    TPaintContext16 ctx;
    CImageTile16 target(16, 16);
    StampTip8Mip(ctx, target, 8, 8, 1.0, 0.0, a, b, 0.5, 0, {}, StoreStrength16);
    // k = trunc(0.5 x 255) = 127: (128 x 200 + 127 x 100 + 1) folded by the byte rule is 150,
    // and the strength is 150 / 255 of full opacity.
    EXPECT_EQ(target.GetPixel(8, 8), 150u * 65535u / 255u);
}

// A stamp over the image's left and top edges paints exactly the part inside the image of the
// same stamp drawn a tile further in; nothing is written past the right and bottom edges, not
// even into the tiles' spare pixels.
TEST(TipStamp, ClippedStampKeepsItsPixelsAndStaysInsideTheImage) {
    CImage32 tip(24, 17);
    RandomTip(tip, 3);
    TPaintContext64 ctx;
    CImageTile64 edge(100, 90), inner(300, 300);
    StampTip32(ctx, edge, 2.25, 3.75, 1.3, 0.6, tip, 1, {}, StoreColour);
    StampTip32(ctx, inner, 130.25, 131.75, 1.3, 0.6, tip, 1, {}, StoreColour);
    int painted = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 100; ++x) {
            ASSERT_EQ(edge.GetPixel(x, y), inner.GetPixel(x + 128, y + 128)) << x << "," << y;
            painted += edge.GetPixel(x, y) != 0;
        }
    EXPECT_GT(painted, 50);

    CImageTile64 corner(100, 90);
    StampTip32(ctx, corner, 99.5, 89.5, 2.0, 0.4, tip, 0, {}, StoreColour);
    EXPECT_NE(corner.GetPixel(99, 89), 0u);
    const CImage64* tile = corner.PeekTileChecked(0, 0);
    ASSERT_NE(tile, nullptr);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            if (x >= 100 || y >= 90) ASSERT_EQ(GetPixel(*tile, x, y), 0u) << x << "," << y;
}

TEST(TipStamp, OnlyTipPixelsWithAnyBitSetReachThePixelFunction) {
    TPaintContext64 ctx;
    CImageTile64 target(32, 32);
    CImage32 clear(6, 6), colourOnly(6, 6);
    Fill(clear, 0);
    Fill(colourOnly, 0x00FF0000u);
    gCalls = 0;
    StampTip32(ctx, target, 16, 16, 1.0, 0.3, clear, 0, {}, CountCall);
    EXPECT_EQ(gCalls, 0);
    EXPECT_EQ(target.CountAllocatedTiles(), 0);
    // Where the taps are all this pixel the sample keeps its colour (the edge pixels mix with
    // clear taps outside, whose missing alpha takes the colour away).
    StampTip32(ctx, target, 16.5, 16.5, 1.0, 0.0, colourOnly, 0, {}, CountCall);
    EXPECT_EQ(gCalls, 25);
}

// Strength on the 16-bit scale: shape sample x opacity, mask and texture products are exact
// quotients, so full values stay full.
TEST(TipStamp, StrengthProductsAreExact) {
    CImage8 tip(4, 4);
    Fill(tip, 255);
    CImageTile8 mask(32, 32);
    mask.SetPixel(10, 10, 128);
    mask.SetPixel(11, 10, 255);
    mask.SetPixel(12, 10, 0);
    CImage8 texture(2, 2);
    Fill(texture, 255);
    struct TCase {
        int opacity;
        int mode;  // texture mode, -1 none
        int strength;
        uint16_t atFull;  // strength at a mask pixel of 255
        uint16_t atHalf;  // at 128
    };
    const TCase cases[] = {
        {65535, -1, 255, 65535, 32896},  // 65535 x 128 / 255
        {65535, 0, 255, 65535, 32896},  {65535, 1, 255, 65535, 32896},
        {65535, 2, 255, 65535, 32896},  {65535, 2, 128, 32896, 16512},
        {40000, 1, 100, 40000, 20078},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.opacity << " mode " << c.mode);
        TPaintContext16 ctx;
        ctx.opacity = uint16_t(c.opacity);
        if (c.mode >= 0) {
            ctx.texture = &texture;
            ctx.textureMode = c.mode;
            ctx.textureStrength = c.strength;
        }
        CImageTile16 target(32, 32);
        StampTip8(ctx, target, 11.5, 10.5, 1.0, 0.0, tip, 0, {&mask, 0, 0}, StoreStrength16);
        EXPECT_EQ(target.GetPixel(11, 10), c.atFull);
        EXPECT_EQ(target.GetPixel(10, 10), c.atHalf);
        EXPECT_EQ(target.GetPixel(12, 10), 0u);
    }
}

// A mask pixel outside the mask image weighs 0, and the pixel function still runs.
TEST(TipStamp, MaskOutsideGivesStrengthZero) {
    CImage8 tip(4, 4);
    Fill(tip, 255);
    CImageTile8 mask(8, 8);
    mask.Clear(255);
    TPaintContext64 ctx;
    CImageTile64 target(32, 32);
    // The tip covers pixels 9..12 of both axes; mask pixel = target pixel - 4.
    StampTip8(ctx, target, 10.5, 10.5, 1.0, 0.0, tip, 0, {&mask, -4, -4}, StoreStrength64);
    const uint64_t called = uint64_t(1) << 48;
    EXPECT_EQ(target.GetPixel(11, 11), called | 65535);  // mask (7, 7), the last inside
    EXPECT_EQ(target.GetPixel(12, 11), called);          // mask (8, 7): outside
    EXPECT_EQ(target.GetPixel(11, 12), called);
    EXPECT_EQ(target.GetPixel(13, 11), 0u);  // no tip there: not called
}

// The soft edge: full strength at the centre, the falloff inside, 0 from the radius on (a
// 3-4-5 offset lies exactly on it), with the pixel function still called there.
TEST(TipStamp, SoftEdgeFadesToZeroAtTheRadius) {
    CImage8 tip(8, 8);
    Fill(tip, 255);
    CFalloffTable falloff;
    falloff.power = 1.0;
    TPaintContext64 ctx;
    ctx.falloff = &falloff;
    CImageTile64 target(128, 128);
    StampTip8(ctx, target, 64.5, 64.5, 1.0, 0.0, tip, 0, {}, StoreStrength64);
    // hw = hh = 4, R = trunc(sqrt(32)) = 5.
    EXPECT_EQ(target.GetPixel(64, 64) & 0xFFFF, 65535u);
    EXPECT_EQ(target.GetPixel(68, 64) & 0xFFFF, uint64_t(BrushFalloff(0.8, 1.0) * 65535));
    EXPECT_EQ(target.GetPixel(67, 68), uint64_t(1) << 48);  // distance 5: strength 0, called
    EXPECT_EQ(target.GetPixel(61, 68), uint64_t(1) << 48);
}

// Texture before or after the soft edge: subtracting then scaling differs from scaling then
// subtracting.
TEST(TipStamp, TextureOrderAroundTheSoftEdge) {
    CImage8 tip(8, 8);
    Fill(tip, 255);
    CImage8 texture(1, 1);
    Fill(texture, 155);  // takes 100 x 257 away
    CFalloffTable falloff;
    const uint32_t f = uint32_t(BrushFalloff(0.2, 1.0) * 65535);  // pixel (65, 64): d = 1 / 5
    const uint32_t fAfter = uint32_t(BrushFalloff(0.2, 1.0) * (65535 - 25700));
    for (bool first : {true, false}) {
        TPaintContext64 ctx;
        ctx.falloff = &falloff;
        ctx.texture = &texture;
        ctx.textureMode = 1;
        ctx.textureFirst = first;
        CImageTile64 target(128, 128);
        StampTip8(ctx, target, 64.5, 64.5, 1.0, 0.0, tip, 0, {}, StoreStrength64);
        EXPECT_EQ(target.GetPixel(65, 64) & 0xFFFF, first ? fAfter : f - 25700) << first;
    }
}

TEST(TipStamp, ContextOriginFollowsTheRows) {
    CImage8 tip(5, 5);
    Fill(tip, 255);
    TPaintContext16 ctx;
    CImageTile16 target(64, 64);
    StampTip8(ctx, target, 20, 30, 1.0, 0.0, tip, 0, {}, StoreStrength16);
    EXPECT_EQ(ctx.x, 17);  // left = floor(20 - 3)
    EXPECT_EQ(ctx.y, 33);  // the last row: top 27 + 2 x 3
}

// Sizes 0 and 1, scales 0, 1e-300 and 1e6, non-finite arguments, far centres, a null pixel
// function and a target whose tiles cannot be had: no fault, and nothing painted where refused.
TEST(TipStamp, BadInputEndsCleanly) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CImage32 tip(16, 16), half(8, 8);
    RandomTip(tip, 1);
    RandomTip(half, 2);
    TPaintContext64 ctx;
    CImageTile64 target(64, 64);
    StampTip32(ctx, target, 32, 32, 0.0, 0.0, tip, 0, {}, StoreColour);
    StampTip32(ctx, target, 32, 32, -1.0, 0.0, tip, 0, {}, StoreColour);
    StampTip32(ctx, target, 32, 32, 1.0, nan, tip, 0, {}, StoreColour);
    StampTip32(ctx, target, 32, 32, 1.0, inf, tip, 0, {}, StoreColour);
    StampTip32(ctx, target, 32, 32, nan, 0.0, tip, 0, {}, StoreColour);
    StampTip32(ctx, target, 32, 32, inf, 0.0, tip, 0, {}, StoreColour);
    StampTip32(ctx, target, nan, 32, 1.0, 0.0, tip, 0, {}, StoreColour);
    StampTip32(ctx, target, 32, inf, 1.0, 0.0, tip, 0, {}, StoreColour);
    StampTip32(ctx, target, 1e300, 32, 1e300, 0.0, tip, 0, {}, StoreColour);
    StampTip32Mip(ctx, target, 32, 32, 1.0, 0.0, tip, half, nan, 0, {}, StoreColour);
    StampTip32(ctx, target, 32, 32, 1.0, 0.0, tip, 0, {}, nullptr);
    CImage32 empty(4, 4);
    const int w = empty.width, h = empty.height;
    empty.width = empty.height = 0;  // a picture without pixels
    StampTip32(ctx, target, 32, 32, 1.0, 0.0, empty, 0, {}, StoreColour);
    empty.width = w, empty.height = h;
    EXPECT_EQ(target.CountAllocatedTiles(), 0);

    // Size 1: the one pixel lands under the centre.
    CImage32 dot(1, 1);
    Fill(dot, 0xFF102030u);
    StampTip32(ctx, target, 10, 10, 1.0, 0.0, dot, 0, {}, StoreColour);
    EXPECT_EQ(target.GetPixel(10, 10), Pixel32To64(0xFF102030u));
    EXPECT_EQ(Painted(target), TRect(10, 10, 1, 1));

    // Tiny and huge scales paint within the image and end.
    CImageTile64 tiny(64, 64), huge(64, 64);
    StampTip32(ctx, tiny, 32, 32, 1e-300, 0.7, tip, 0, {}, StoreColour);
    StampTip32(ctx, huge, 32, 32, 1e6, 0.7, tip, 1, {}, StoreColour);
    EXPECT_NE(huge.GetPixel(0, 0), 0u);
    EXPECT_NE(huge.GetPixel(63, 63), 0u);
    StampTip32Mip(ctx, huge, 32, 32, 1e6, 0.3, tip, half, 0.5, 2, {}, StoreColour);

    CImageTile64 failing(64, 64);
    failing.SimulateAllocationFailure(true);
    StampTip32(ctx, failing, 32, 32, 1.0, 0.0, tip, 0, {}, StoreColour);
    EXPECT_EQ(failing.CountAllocatedTiles(), 0);
    EXPECT_GT(failing.CountFailedAllocations(), 0u);
}

// The tip is read as the plain images' bilinear sampler reads it, translucent taps included.
TEST(TipStamp, SamplesAsThePlainBilinearSampler) {
    CImage32 tip(9, 7);
    uint32_t seed = 42;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) SetPixel(tip, x, y, Noise(seed) * 0x101u);
    const double x = 20.375, y = 18.8125;
    TPaintContext64 ctx;
    CImageTile64 target(40, 40);
    StampTip32(ctx, target, x, y, 1.0, 0.0, tip, 0, {}, StoreColour);
    int checked = 0;
    for (int py = 10; py < 30; ++py)
        for (int px = 10; px < 30; ++px) {
            const int u = int((px - x + 4.5 - 0.5) * 65536), v = int((py - y + 3.5 - 0.5) * 65536);
            uint32_t expected = 0;
            SampleFixed(tip, u, v, expected);
            ASSERT_EQ(target.GetPixel(px, py), expected ? Pixel32To64(expected) : 0u)
                << px << "," << py;
            checked += expected != 0;
        }
    EXPECT_GT(checked, 60);
}

// The stamp hands the kernels of the painters straight on: a normal blend of an opaque tip at
// full opacity stores the tip's colour.
TEST(TipStamp, KernelAdaptersBlend) {
    CImage32 tip(4, 4);
    Fill(tip, 0xFF336699u);
    TPaintContext64 ctx;
    CImageTile64 target(16, 16);
    StampTip32(ctx, target, 8.5, 8.5, 1.0, 0.0, tip, 0, {}, StampPixel64<BlendLayerNormal64>);
    EXPECT_EQ(target.GetPixel(8, 8), Pixel32To64(0xFF336699u));
    CImage8 mono(4, 4);
    Fill(mono, 255);
    TPaintContext16 ctx16;
    ctx16.colour = 40000;
    CImageTile16 target16(16, 16);
    StampTip8(ctx16, target16, 8.5, 8.5, 1.0, 0.0, mono, 0, {}, StampPixel16<BlendValue16>);
    EXPECT_EQ(target16.GetPixel(8, 8), 40000u);
}

}  // namespace tip_stamp_test
}  // namespace neet
