// The painters' helpers: roller ribbon quads, tint, hue shift and tip choice, tip levels, and the
// water-colour state's pick-up, refill and pixel.
#include "brush/engine/painter_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/numeric/random.h"
#include "brush/model/brush_info.h"
#include "brush/model/tip_image.h"
#include "image/pixel/blend.h"
#include "image/pixel/blend_color.h"

namespace neet {
namespace painter_helpers_test {

// Checks the painters' free functions against results worked out by hand or with the same hash the
// code uses. Most of them keep nothing themselves: the caller owns the state, so TCopyStrokeState
// carries the ribbon's points and TWaterColorState the colour and remaining amount from one call
// to the next, and the order of calls within a test matters. The tint functions change the image
// in place. The last test goes through the engine, where the current copy selects the script
// instance that is marked. This NaN serves as the bad input in several tests.
const double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(RibbonQuad, NeedsThreePointsAndKeepsTheLastThree) {
    TCopyStrokeState state;
    CPolygon quad;
    double ratio = -1;
    // The first two calls only store their points. They leave the quad and the ratio alone, which
    // the starting value of -1 makes visible.
    EXPECT_FALSE(BuildRibbonQuad(state, 0, 0, 2, quad, ratio));
    EXPECT_FALSE(BuildRibbonQuad(state, 10, 0, 2, quad, ratio));
    EXPECT_EQ(quad.GetCount(), 0);
    EXPECT_EQ(ratio, -1);
    ASSERT_TRUE(BuildRibbonQuad(state, 20, 0, 2, quad, ratio));
    // The ratio is the length of the older edge over the full ribbon width: 10 / (2 * 2) = 2.5.
    EXPECT_DOUBLE_EQ(ratio, 2.5);
    ASSERT_EQ(quad.GetCount(), 4);
    // Normals are the edge directions turned a quarter turn clockwise: (1, 0) -> (0, -1).
    EXPECT_EQ(quad.points[0], TPoint2(0, -2));
    EXPECT_EQ(quad.points[1], TPoint2(10, -2));
    EXPECT_EQ(quad.points[2], TPoint2(10, 2));
    EXPECT_EQ(quad.points[3], TPoint2(0, 2));

    // The fourth point drops the oldest; the quad is appended.
    ASSERT_TRUE(BuildRibbonQuad(state, 20, 10, 2, quad, ratio));
    // Only three points are kept, so the state does not grow with the length of the stroke.
    ASSERT_EQ(state.points.size(), 3u);
    EXPECT_EQ(state.points[0], TPoint2(10, 0));
    EXPECT_DOUBLE_EQ(ratio, 2.5);
    ASSERT_EQ(quad.GetCount(), 8);
    EXPECT_EQ(quad.points[4], TPoint2(10, -2));
    // Each end of the quad uses the normal of the edge that starts there. The edge (20, 0) to (20,
    // 10) has normal (1, 0), giving 20 + 2 and 20 - 2. The start at (10, -2) and (10, 2) repeats
    // the end of the previous quad, so the ribbon has no gap at the joint.
    EXPECT_EQ(quad.points[5], TPoint2(22, 0));
    EXPECT_EQ(quad.points[6], TPoint2(18, 0));
    EXPECT_EQ(quad.points[7], TPoint2(10, 2));
}

TEST(RibbonQuad, StandingStillAndBadNumbersMakeNoBrokenQuad) {
    TCopyStrokeState state;
    CPolygon quad;
    double ratio = 0;
    BuildRibbonQuad(state, 0, 0, 2, quad, ratio);
    BuildRibbonQuad(state, 0, 0, 2, quad, ratio);
    // Three equal points give two edges without a direction, so there is no normal to build from.
    EXPECT_FALSE(BuildRibbonQuad(state, 0, 0, 2, quad, ratio));
    // One still edge borrows the other's direction.
    ASSERT_TRUE(BuildRibbonQuad(state, 0, 5, 2, quad, ratio));
    // The older edge has length 0, so the ratio is 0 although a quad is made.
    EXPECT_EQ(ratio, 0.0);
    ASSERT_EQ(quad.GetCount(), 4);
    EXPECT_EQ(quad.points[0], TPoint2(2, 0));
    EXPECT_EQ(quad.points[3], TPoint2(-2, 0));
    // Non-finite points are not kept; a zero or NaN width makes no quad.
    quad.Clear();
    EXPECT_FALSE(BuildRibbonQuad(state, kNan, 0, 2, quad, ratio));
    EXPECT_FALSE(BuildRibbonQuad(state, 1e308 * 10, 0, 2, quad, ratio));
    // The last good point is still the newest, so a bad sample cannot spoil the quads after it.
    EXPECT_EQ(state.points.back(), TPoint2(0, 5));
    EXPECT_FALSE(BuildRibbonQuad(state, 0, 9, 0.0, quad, ratio));
    EXPECT_FALSE(BuildRibbonQuad(state, 0, 12, kNan, quad, ratio));
    EXPECT_EQ(quad.GetCount(), 0);
    EXPECT_TRUE(BuildRibbonQuad(state, 0, 20, 0.1, quad, ratio));
    // The points at 9 and 12 were stored although their widths made no quad. The three kept are
    // now 9, 12 and 20, so the older edge is 3 long and the width is 2 * 0.1.
    EXPECT_DOUBLE_EQ(ratio, 3.0 / 0.2);
}

// Slots 4 and 5 control repeating and hashing of the tip choice; both start off, and the tip test
// turns them on itself.
CBrushInfo RollerBrush(int applyFore, int shift, int jitter) {
    CBrushInfo brush;
    brush.kind = kBrushRoller;
    brush.options.values[0] = applyFore;
    brush.options.values[1] = shift;
    brush.options.values[2] = jitter;
    brush.options.values[4] = 0;
    brush.options.values[5] = 0;
    return brush;
}

TEST(RollerTint, DarkTakesTheForegroundAndLightTheBackground) {
    CImage32 image(3, 1);
    uint32_t* row = image.PixelPtr(0, 0);
    row[0] = 0xFF000000u;  // m = 0
    row[1] = 0x80FFFFFFu;  // m = 255
    row[2] = 0x40808080u;  // m = 128
    const uint32_t fg = 0xFF204060u, bg = 0xFFF0E0D0u;
    TintRollerImage(image, RollerBrush(1, 0, 0), fg, bg, 1, 2);
    // Divides by 255 with shifts. The 1 added by the callers makes whole multiples come out exact:
    // 255 * 32 + 1 = 8161 gives (31 + 8161) >> 8 = 32, while 8160 would give 31.
    auto fold = [](uint32_t x) { return ((x >> 8) + x) >> 8; };
    EXPECT_EQ(row[0], 0xFF000000u | (fold(255 * 0x20 + 1) << 16) | (fold(255 * 0x40 + 1) << 8) |
                          fold(255 * 0x60 + 1));
    EXPECT_EQ(row[0], 0xFF204060u);
    // The pixel's own alpha of 0x80 stays; only the colour is replaced.
    EXPECT_EQ(row[1], 0x80F0E0D0u);
    // The foreground weighs 255 - m and the background m, here 127 and 128. Red becomes 136,
    // between 0x20 and 0xF0.
    const uint32_t r = fold(127 * 0x20 + 128 * 0xF0 + 1);
    const uint32_t g = fold(127 * 0x40 + 128 * 0xE0 + 1);
    const uint32_t b = fold(127 * 0x60 + 128 * 0xD0 + 1);
    EXPECT_EQ(row[2], 0x40000000u | (r << 16) | (g << 8) | b);

    // Without the apply option, nothing changes.
    row[0] = 0xFF123456u;
    TintRollerImage(image, RollerBrush(0, 0, 0), fg, bg, 1, 2);
    EXPECT_EQ(row[0], 0xFF123456u);
}

TEST(RollerTint, HueShiftTurnsColouredPixelsOnly) {
    CImage32 image(2, 1);
    uint32_t* row = image.PixelPtr(0, 0);
    row[0] = 0xFFFF0000u;
    row[1] = 0xFF777777u;
    // Half the range is half a turn: red becomes cyan; grey stays.
    TintRollerImage(image, RollerBrush(0, 50, 0), 0, 0, 1, 2);
    EXPECT_EQ(row[0], 0xFF00FFFFu);
    EXPECT_EQ(row[1], 0xFF777777u);
    // The shift applies to the roller kind only.
    CBrushInfo bitmap = RollerBrush(0, 50, 0);
    bitmap.kind = kBrushBitmap;
    TintRollerImage(image, bitmap, 0, 0, 1, 2);
    // Still cyan from the first call: a second half turn would have brought it back to red.
    EXPECT_EQ(row[0], 0xFF00FFFFu);
}

TEST(RollerTint, HueJitterIsRepeatableAndWraps) {
    const uint64_t key = 77;
    const uint32_t seed = 12345;
    const int64_t h = HashInt31(key, seed);
    // The hash gives 0 to 1799, so the shift runs from -3600 to -1801. As 3600 is a full turn,
    // that equals a forward turn of less than half the circle.
    const int64_t shift = 100 * ((h % 1800) - 3600) / 100;  // option 2 at 100
    int hue0, s0, v0;
    RgbToHsvInt(0xFF00FF00u, hue0, s0, v0);  // green, hue 1200
    // The remainder of a negative number is negative in C++, so a turn is added and the remainder
    // taken again: 1200 - 3600 = -2400 becomes 1200.
    const int expectedHue = static_cast<int>((((hue0 + shift) % 3600) + 3600) % 3600);
    TPixel32 expected = TPixel32::FromWord(0xFF00FF00u);
    HsvIntToRgb(expectedHue, s0, v0, expected);

    // Each run starts from a new image, so equal results show that key and seed alone decide the
    // jitter.
    for (int run = 0; run < 2; ++run) {
        CImage32 image(1, 1);
        *image.PixelPtr(0, 0) = 0xFF00FF00u;
        TintRollerImage(image, RollerBrush(0, 0, 100), 0, 0, key, seed);
        EXPECT_EQ(*image.PixelPtr(0, 0), expected.ToWord());
    }
}

TEST(RollerTip, IndexStopsAtTheLastTipUnlessRepeatingAndMayBeHashed) {
    CBrushTipCache cache;
    for (int slot = 0; slot < 3; ++slot) {
        // Each picture has its own width, slot + 1, so the width of a returned tip tells which
        // slot it came from.
        CImage32 picture(slot + 1, 4);
        ASSERT_TRUE(cache.LoadImageNoName(picture, slot, 0));
    }
    CBrushInfo brush = RollerBrush(0, 0, 0);
    brush.GetParam(0).SetTipCache(&cache);
    double scale = 0;
    auto widthOf = [&](int index) {
        const CBrushTipImage* tip = PickRollerTip(index, 2, brush, 99, scale);
        return tip ? tip->Width() : -1;
    };
    EXPECT_EQ(widthOf(0), 1);
    EXPECT_EQ(widthOf(1), 2);
    EXPECT_EQ(widthOf(2), 3);
    EXPECT_EQ(widthOf(4), 3);  // held at the last tip
    brush.options.values[4] = 1;
    EXPECT_EQ(widthOf(4), 2);  // repeating: 4 mod 3
    brush.options.values[5] = 1;
    // With repeating on, the raw index is hashed, 7 as 7 and not as 7 mod 3.
    for (int i : {0, 1, 7}) EXPECT_EQ(widthOf(i), int(HashInt31(uint64_t(i), 99) % 3) + 1) << i;
    brush.options.values[4] = 0;
    // Without repeating, the index is held at the last tip before it is hashed. 9 becomes 2, so
    // all indices past the end share one tip.
    EXPECT_EQ(widthOf(9), int(HashInt31(2, 99) % 3) + 1);

    brush.GetParam(0).SetTipCache(nullptr);
    EXPECT_EQ(PickRollerTip(0, 2, brush, 99, scale), nullptr);
}

// Level k starts once the wanted height falls to the full height times 0.5 to the power k, the
// limit itself included: of 100, 25.000001 still takes level 1 and 25 takes level 2. Level 10 is
// the last and also serves zero and negative heights.
TEST(TipLevel, HalvedCopiesStartBelowHalfTheHeight) {
    struct Case {
        double wanted;
        int level;
    } cases[] = {
        {100, 0},
        {50.000001, 0},
        {50, 1},  // exactly half: not above it
        {25.000001, 1},
        {25, 2},
        {12.5, 3},
        {100 * std::pow(0.5, 10) + 1e-9, 9},
        {100 * std::pow(0.5, 10), 10},
        {100 * std::pow(0.5, 11) + 1e-9, 10},
        {100 * std::pow(0.5, 11), 10},  // the tenth copy below the last threshold too
        {0, 10},
        {-5, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickTipLevelIndex(100, c.wanted, true), c.level) << c.wanted;
    // Level 0, the full picture, is the answer when halved copies are switched off, when the full
    // height is zero and when the wanted height is NaN.
    EXPECT_EQ(PickTipLevelIndex(100, 1, false), 0);
    EXPECT_EQ(PickTipLevelIndex(0, 1, true), 0);
    EXPECT_EQ(PickTipLevelIndex(100, kNan, true), 0);

    CBrushTipImage tip;
    CImage32 picture(64, 64);
    ASSERT_TRUE(tip.SetImage(picture, L"t", 0));
    EXPECT_EQ(PickTipLevel32(tip, 64, true), &tip.image);
    EXPECT_EQ(PickTipLevel8(tip, 64, true), &tip.mask);
    // 16 of 64 is a quarter, so level 2. The level indexes the array directly, while level 0 is
    // the image or mask itself.
    EXPECT_EQ(PickTipLevel32(tip, 16, true), tip.levels32[2]);
    EXPECT_EQ(PickTipLevel8(tip, 16, true), tip.levels8[2]);
    EXPECT_EQ(PickTipLevel32(tip, 16, false), &tip.image);
    EXPECT_EQ(PickTipLevel8(tip, 0.001, true), tip.levels8[10]);
}

TEST(WaterColour, PickUpWeighsSamplesByTheirAlpha) {
    TWaterColorState s;
    s.channels[0] = 0;
    s.channels[1] = 0;
    s.channels[2] = 255;
    s.colour32 = 0xFF0000FFu;
    // Two opaque reds and two transparent greens: mean colour red, mean alpha half.
    const uint32_t samples[4] = {0xFFFF0000u, 0x0000FF00u, 0xFFFF0000u, 0x0000FF00u};
    UpdateWaterColor32(s, samples, 0.5, 0.0, 0.0);
    // The pick-up of 0.5 is scaled by the mean alpha of 0.5, so the colour moves a quarter of the
    // way from blue to red. The greens have alpha 0 and add no colour.
    EXPECT_DOUBLE_EQ(s.channels[0], 255 * 0.25);
    EXPECT_DOUBLE_EQ(s.channels[1], 0.0);
    EXPECT_DOUBLE_EQ(s.channels[2], 255 * 0.75);
    EXPECT_EQ(s.alpha, 1.0);
    // Refill moves toward the fresh colour after the pick-up.
    UpdateWaterColor32(s, samples, 0.0, 0.5, 0.25);
    // Red stood at 255 * 0.25, and a refill of 0.5 toward blue halves it.
    EXPECT_DOUBLE_EQ(s.channels[0], 255 * 0.125);
    EXPECT_DOUBLE_EQ(s.channels[2], 255 * 0.875);
    EXPECT_DOUBLE_EQ(s.alpha, 0.75);
    // Nothing covered: only the refill acts.
    const uint32_t clear[4] = {0x00FF0000u, 0x00FF0000u, 0x00FF0000u, 0x00FF0000u};
    UpdateWaterColor32(s, clear, 1.0, 0.0, 0.0);
    // With a total alpha of 0 there is no mean colour to move to, so even a full pick-up leaves
    // the state as it was.
    EXPECT_DOUBLE_EQ(s.channels[0], 255 * 0.125);
}

TEST(WaterColour, SixtyFourBitAndSingleChannelTargets) {
    TWaterColorState s;
    s.channels[0] = 0;
    s.colour64 = TPixel64{0, 0, 65535, 65535}.ToWord();
    const uint64_t red = TPixel64{0, 0, 65535, 65535}.ToWord();
    const uint64_t half = TPixel64{0, 0, 65535, 32768}.ToWord();
    const uint64_t samples[4] = {red, red, half, half};
    UpdateWaterColor64(s, samples, 1.0, 0.0, 0.0);
    // Mean alpha (65535 * 2 + 32768 * 2) / 4 over 65535.
    const double t = (65535.0 * 2 + 32768.0 * 2) / 4 / 65535.0;
    // The mean alpha is just over 0.75, and a full pick-up moves red from 0 by that share.
    EXPECT_NEAR(s.channels[0], 65535 * t, 1e-6);

    TWaterColorState g;
    g.channels[0] = 100;
    g.value8 = 200;
    const uint8_t values[4] = {0, 0, 40, 40};  // plain mean 20, no alpha
    UpdateWaterColor8(g, values, 0.5, 0.0, 0.0);
    // 100 moves halfway to the mean of 20, giving 60. The next call refills a quarter of the way
    // from 60 to 200, giving 95.
    EXPECT_DOUBLE_EQ(g.channels[0], 60.0);
    UpdateWaterColor8(g, values, 0.0, 0.25, 0.0);
    EXPECT_DOUBLE_EQ(g.channels[0], 95.0);

    TWaterColorState m;
    m.channels[0] = 1000;
    m.value16 = 3000;
    const uint16_t v16[4] = {5000, 5000, 5000, 5000};
    UpdateWaterColor16(m, v16, 1.0, 0.5, 0.0);
    // This fixes the order: the pick-up reaches 5000, then the refill goes halfway to 3000.
    // Refilling first would end at 5000.
    EXPECT_DOUBLE_EQ(m.channels[0], 4000.0);
}

TEST(WaterColour, AmountFallsByTheClampedUseAndNeverBelowZero) {
    const uint8_t values[4] = {0, 0, 0, 0};
    struct Case {
        double use;
        double after;
    } cases[] = {{0.25, 0.5}, {1.5, 0.0}, {-1.0, 0.75}, {kNan, 0.75}, {0.75, 0.0}};
    // Use is limited to 0 to 1 and NaN counts as 0; the amount then stops at 0, as for 0.75 - 1.
    for (const Case& c : cases) {
        TWaterColorState s;
        s.alpha = 0.75;
        UpdateWaterColor8(s, values, 0, 0, c.use);
        EXPECT_DOUBLE_EQ(s.alpha, c.after) << c.use;
    }
    // Bad factors change nothing and keep the colour in range.
    TWaterColorState s;
    s.channels[0] = 10;
    s.value8 = 255;
    const uint8_t full[4] = {255, 255, 255, 255};
    UpdateWaterColor8(s, full, kNan, kNan, 0);
    EXPECT_EQ(s.channels[0], 10.0);
    UpdateWaterColor8(s, full, 50.0, -3.0, 0);
    // A pick-up of 50 acts as 1 and lands on 255; unclamped it would give 10 + 245 * 50.
    EXPECT_EQ(s.channels[0], 255.0);
}

TEST(WaterColour, PixelOfEachDepth) {
    TWaterColorState s;
    s.alpha = 0.5;
    s.channels[0] = 200.9;
    s.channels[1] = 100.2;
    s.channels[2] = 3.999;
    // Amount and channels are cut off, not rounded: 0.5 * 255 = 127.5 gives 0x7F, and 3.999 gives
    // 3.
    EXPECT_EQ(GetWaterColorPixel32(s), 0x7FC86403u);
    s.channels[0] = 65535;
    s.channels[1] = 1000.5;
    s.channels[2] = 0;
    EXPECT_EQ(GetWaterColorPixel64(s), (TPixel64{0, 1000, 65535, 32767}.ToWord()));
    s.channels[0] = 1001;
    // A single channel has no alpha to hold the amount, so the value itself is scaled: 1001 * 0.5
    // = 500.5, cut to 500.
    EXPECT_EQ(GetWaterColorPixel16(s), 500);
    s.channels[0] = 255;
    EXPECT_EQ(GetWaterColorPixel8(s), 127);
    // Out-of-range states come out clamped.
    s.alpha = 7;
    s.channels[0] = -50;
    s.channels[1] = kNan;
    s.channels[2] = 1e300;
    // The amount 7 counts as 1, -50 and NaN become 0, and 1e300 becomes 255.
    EXPECT_EQ(GetWaterColorPixel32(s), 0xFF0000FFu);
    EXPECT_EQ(GetWaterColorPixel8(s), 0);
}

TEST(PreviewPen, HandPicksTheAzimuth) {
    SetPreviewPenMode(0);
    EXPECT_FALSE(IsPreviewPenRightHanded());
    // The azimuth is a fraction of a full turn, so the two hands lie half a turn apart.
    EXPECT_EQ(GetPreviewPenAzimuth(), 0.75);
    SetPreviewPenMode(2);
    EXPECT_TRUE(IsPreviewPenRightHanded());
    EXPECT_EQ(GetPreviewPenAzimuth(), 0.25);
}

TEST(ScriptDirty, MarksTheCurrentCopysInstance) {
    CBrushEngine engine;
    engine.scripts.resize(2);
    for (CScriptInstance& s : engine.scripts) s.dirtyGrid.Resize(512, 512, 128);
    engine.currentCopy = 1;
    engine.MarkScriptPixel(130, 5);
    engine.MarkScriptDirty(TRect(300, 300, 10, 10));
    const CScriptInstance& s = engine.scripts[1];
    // The rectangle is position and size. Joining pixel (130, 5) with 300 to 310 on both axes
    // gives 180 by 305.
    EXPECT_EQ(s.dirtyRect, TRect(130, 5, 180, 305));
    // The marks touch tile columns 1 and 2 and rows 0 and 2. The bounds therefore run from 128 to
    // 384 across and from 0 to 384 down.
    EXPECT_EQ(s.dirtyGrid.GetTileBounds(), TRect(128, 0, 256, 384));
    EXPECT_TRUE(engine.scripts[0].dirtyRect.IsEmpty());
    // No instance for the copy, or an empty rectangle: nothing.
    engine.currentCopy = 5;
    engine.MarkScriptPixel(1, 1);
    engine.currentCopy = -1;
    engine.MarkScriptDirty(TRect(0, 0, 4, 4));
    engine.currentCopy = 0;
    engine.MarkScriptDirty(TRect());
    EXPECT_TRUE(engine.scripts[0].dirtyRect.IsEmpty());
}

}  // namespace painter_helpers_test
}  // namespace neet
