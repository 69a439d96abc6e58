// Paint-context initialisers and the colour and vector helpers.
#include "image/spans/paint_init.h"

#include <gtest/gtest.h>

#include <cmath>

namespace neet {
namespace paint_init_test {

// Checks the routines that reset paint contexts, together with the small vector and colour
// conversions. The context test plants other values in several fields before calling an
// initialiser, so a field that the call skips shows up as a stale value. The conversion tests run
// fixed inputs through output variables that start from marker values, and compare them with
// results written out by hand.
TEST(PaintInit, ContextsStartFromTheDefaults) {
    TPaintContext32 c;
    c.slot = 5;
    c.opacity = 3;
    c.texture = reinterpret_cast<CImage8*>(&c);
    c.dirty = TRect(1, 2, 3, 4);
    InitPaintContext32(c, kOpNormal);
    EXPECT_EQ(c.slot, -1);
    EXPECT_EQ(c.op, 28);
    EXPECT_EQ(c.opacity, 255);
    EXPECT_EQ(c.colour.ToWord(), 0xFF000000u);
    EXPECT_EQ(c.texture, nullptr);
    EXPECT_EQ(c.textureMode, 1);
    EXPECT_EQ(c.textureStrength, 255);
    EXPECT_TRUE(c.dirty.IsEmpty());

    TPaintContext8 e;
    e.colour = 3;
    InitPaintContext8(e, kOpNormalKeepAlpha);
    EXPECT_EQ(e.op, 4);
    EXPECT_EQ(e.colour, 255);

    TPaintContext16 s;
    s.op = kOpDivKeepAlpha;
    s.dirty = TRect(1, 2, 3, 4);
    InitPaintContext16(s);
    EXPECT_EQ(s.op, 0);
    EXPECT_EQ(s.opacity, 65535);
    EXPECT_EQ(s.colour, 65535);
    EXPECT_EQ(s.dirty, TRect(1, 2, 3, 4));  // the 16- and 64-bit forms leave it alone

    TPaintContext64 w;
    w.dirty = TRect(5, 5, 1, 1);
    InitPaintContext64(w);
    EXPECT_EQ(w.colour.ToWord(), 0xFFFF000000000000ull);
    EXPECT_EQ(w.dirty, TRect(5, 5, 1, 1));

    TPaintContext1 b;
    InitPaintContext8From1(b, kOpUnion);
    EXPECT_EQ(b.colour, 1);
    EXPECT_EQ(b.op, 2);
    // With no code passed, the op goes back to 0 instead of keeping the 2 set just above.
    InitPaintContext8From1(b);
    EXPECT_EQ(b.op, 0);
}

TEST(PaintInit, Normalize2) {
    double v[2] = {3.0, 4.0};
    EXPECT_DOUBLE_EQ(Normalize2(v), 5.0);
    EXPECT_DOUBLE_EQ(v[0], 0.6);
    EXPECT_DOUBLE_EQ(v[1], 0.8);
    // A zero vector has no direction. The length comes back as 0 and the components stay 0, where
    // a plain division by the length would give NaN.
    TPoint2 z(0.0, 0.0);
    EXPECT_EQ(Normalize2(z), 0.0);
    EXPECT_EQ(z, TPoint2(0.0, 0.0));
}

TEST(PaintInit, HsvToRgb) {
    const struct {
        float h, s, v;
        // Expected bytes in output order, blue first. Channels are truncated, not rounded: v = 0.5
        // gives 0.5 * 255 = 127.5, stored as 127.
        uint8_t b, g, r;
    } cases[] = {
        {360.0f, 1.0f, 1.0f, 0, 0, 255},  {420.0f, 1.0f, 1.0f, 0, 0, 0},
        {-10.0f, 1.0f, 1.0f, 0, 0, 0},    {0.0f, 0.0f, 0.5f, 127, 127, 127},
        {120.0f, 1.0f, 1.0f, 0, 255, 0},  {240.0f, 1.0f, 1.0f, 255, 0, 0},
        {60.0f, 1.0f, 1.0f, 0, 255, 255}, {300.0f, 1.0f, 1.0f, 255, 0, 255},
    };
    for (const auto& c : cases) {
        // The marker 9 appears in no expected result, so a byte left unwritten fails. Hues past
        // 360 or below 0 must still write black and return true.
        uint8_t out[3] = {9, 9, 9};
        EXPECT_TRUE(HsvToRgb(c.h, c.s, c.v, out));
        EXPECT_EQ(out[0], c.b) << c.h;
        EXPECT_EQ(out[1], c.g) << c.h;
        EXPECT_EQ(out[2], c.r) << c.h;
    }
}

// Converting a float beyond a byte's range to uint8_t is undefined in C++, so the limits have to
// hold before the cast: v = 2 means 510 and is held to 255, v = -1 becomes 0.
TEST(PaintInit, HsvToRgbHoldsOutOfRangeInputsToBytes) {
    const struct {
        float h, s, v;
        uint8_t b, g, r;
    } cases[] = {
        {0.0f, 0.0f, 2.0f, 255, 255, 255},    {0.0f, 0.0f, -1.0f, 0, 0, 0},
        {0.0f, 1.0f, 1.5f, 0, 0, 255},        {1e30f, 1.0f, 1.0f, 0, 0, 0},
        {-1e30f, 1.0f, 1.0f, 0, 0, 0},        {std::nanf(""), 1.0f, 1.0f, 0, 0, 0},
        {0.0f, 0.0f, std::nanf(""), 0, 0, 0},
    };
    for (const auto& c : cases) {
        uint8_t out[3] = {9, 9, 9};
        EXPECT_TRUE(HsvToRgb(c.h, c.s, c.v, out));
        EXPECT_EQ(out[0], c.b) << c.h << " " << c.v;
        EXPECT_EQ(out[1], c.g) << c.h << " " << c.v;
        EXPECT_EQ(out[2], c.r) << c.h << " " << c.v;
    }
}

TEST(PaintInit, RgbToHsv) {
    float h = -1, s = -1, v = -1;
    EXPECT_EQ(RgbToHsv(0xFF00FFFFu, h, s, v), 1);
    EXPECT_FLOAT_EQ(h, 180.0f);
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(v, 1.0f);
    RgbToHsv(0x00FFFF00u, h, s, v);  // R = G = max: the R rule
    EXPECT_FLOAT_EQ(h, 60.0f);
    // Red is a maximum here, so the hue is 60 * (0 - 255) / 255 = -60, and adding 360 gives 300.
    RgbToHsv(0xFFFF00FFu, h, s, v);  // magenta: negative hue wrapped
    EXPECT_FLOAT_EQ(h, 300.0f);
    // Black has a maximum of 0, so saturation cannot be found by dividing by it; hue and
    // saturation are defined as 0.
    RgbToHsv(0xFF000000u, h, s, v);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(v, 0.0f);
}

}  // namespace paint_init_test
}  // namespace neet
