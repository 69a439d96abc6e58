// Colour offsets and jitter in HCL and HSL, the window draw, and the pixel helpers of brushes.
#include "brush/model/color_jitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "image/pixel/blend.h"
#include "image/pixel/blend_color.h"
#include "image/pixel/color_space.h"

namespace neet {
namespace color_jitter_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// One 16-bit step, the most a truncating back-conversion loses.
constexpr float kStep = 2.0f / 65535.0f;

// Arguments come in r, g, b order, while TPixel64 is filled b, g, r, a. The default alpha is
// neither empty nor full, so a step that drops it or forces it opaque shows up in the alpha
// checks.
uint64_t Rgb64(uint16_t r, uint16_t g, uint16_t b, uint16_t a = 0xABCD) {
    return TPixel64{b, g, r, a}.ToWord();
}

// Truncates to a whole step: 0.95 gives 62258.25 and is stored as 62258. v has to lie in 0..1,
// since a larger value does not fit the 16-bit channel.
uint64_t Grey64(double v, uint16_t a = 0xABCD) {
    const uint16_t c = uint16_t(v * 65535.0);
    return Rgb64(c, c, c, a);
}

struct Hls {
    float h, l, s;
};
// The conversion hands back lightness before saturation, and the struct keeps that order. Reading
// a colour back through it lets a test state its expectation in degrees and fractions instead of
// channel values.
Hls HlsOf(uint64_t c) {
    Hls o{};
    Pixel64ToHLS(TPixel64::FromWord(c), o.h, o.l, o.s);
    return o;
}

struct Hcy {
    float h, c, y;
};
// Counterpart of HlsOf for the HCL cases. For a grey, y equals the channel value as a fraction, so
// both spaces can share one expected number.
Hcy HcyOf(uint64_t c) {
    Hcy o{};
    Pixel64ToHcy(TPixel64::FromWord(c), o.h, o.c, o.y);
    return o;
}

// Exact equality with no tolerance: a grey that drifts by a single step in one channel fails.
// Alpha is not looked at.
bool IsGrey(uint64_t c) {
    const TPixel64 p = TPixel64::FromWord(c);
    return p.r == p.g && p.g == p.b;
}

uint16_t AlphaOf(uint64_t c) {
    return TPixel64::FromWord(c).a;
}

// Hue 0 at full strength, so the hue read back after an offset is the offset itself, taken modulo
// 360.
const uint64_t kRed = Rgb64(65535, 0, 0);

// --- fixed offsets -------------------------------------------------------------------------

TEST(ColorOffset, HueOnRedInBothSpaces) {
    struct Case {
        int32_t cs, hue;
        float expect;
    };
    // Negative offsets pass below 0 and must come back from the top: 0 - 30 is read as 330.
    const Case cases[] = {{kColorSpaceHsl, 30, 30.0f},
                          {kColorSpaceHsl, -30, 330.0f},
                          {kColorSpaceHcl, 30, 30.0f},
                          {kColorSpaceHcl, -30, 330.0f},
                          {kColorSpaceHsl, 180, 180.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cs " << c.cs << " hue " << c.hue);
        uint64_t colour = kRed;
        TColorOffset{c.cs, c.hue, 0, 0}.Apply(colour);
        // The hue is read in the same space in which it was turned, as the two conversions are
        // separate functions.
        const float h = c.cs == kColorSpaceHsl ? HlsOf(colour).h : HcyOf(colour).h;
        EXPECT_NEAR(h, c.expect, 0.01f);
        EXPECT_EQ(AlphaOf(colour), 0xABCD);
    }
}

TEST(ColorOffset, LightnessAndLumaShift) {
    struct Case {
        int32_t cs, light;
        float expect;
    };
    // The shift is a percentage of the distance left to the bound, not of the whole range. From
    // 0.4, +50 covers half of 0.6 and gives 0.7, while -50 covers half of 0.4 and gives 0.2.
    // Beyond 100 % in either direction the result stays on the bound.
    const Case cases[] = {{kColorSpaceHsl, 50, 0.7f},  {kColorSpaceHsl, -50, 0.2f},
                          {kColorSpaceHcl, 50, 0.7f},  {kColorSpaceHcl, -50, 0.2f},
                          {kColorSpaceHsl, 100, 1.0f}, {kColorSpaceHsl, -100, 0.0f},
                          {kColorSpaceHsl, 250, 1.0f}, {kColorSpaceHsl, -250, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cs " << c.cs << " light " << c.light);
        uint64_t colour = Grey64(0.4);
        TColorOffset{c.cs, 0, c.light, 0}.Apply(colour);
        // Moving the lightness of a grey must not bring in any colour, whichever space does the
        // round trip.
        EXPECT_TRUE(IsGrey(colour));
        const float l = c.cs == kColorSpaceHsl ? HlsOf(colour).l : HcyOf(colour).y;
        EXPECT_NEAR(l, c.expect, kStep);
        EXPECT_EQ(AlphaOf(colour), 0xABCD);
    }
    // A coloured pixel of lightness 0.4 in HSL keeps its hue while the lightness moves.
    uint64_t colour = Rgb64(39321, 13107, 13107);  // l = 0.4, hue 0
    // The lightness is (39321 + 13107) / 2 / 65535 = 0.4, so the expected 0.7 is the same as for
    // the grey above.
    TColorOffset{kColorSpaceHsl, 0, 50, 0}.Apply(colour);
    EXPECT_NEAR(HlsOf(colour).l, 0.7f, kStep);
    EXPECT_NEAR(HlsOf(colour).h, 0.0f, 0.01f);
}

TEST(ColorOffset, SaturationShift) {
    // Below half lightness, s is (max - min) / (max + min), here 26214 / 52428 = 0.5. A shift of
    // +50 goes half of the way to 1 and gives 0.75.
    uint64_t colour = Rgb64(39321, 13107, 13107);  // s = 0.5 at l = 0.4
    ASSERT_NEAR(HlsOf(colour).s, 0.5f, 1e-4f);
    TColorOffset{kColorSpaceHsl, 0, 0, 50}.Apply(colour);
    EXPECT_NEAR(HlsOf(colour).s, 0.75f, 1e-3f);
    uint64_t less = Rgb64(39321, 13107, 13107);
    // At -100 the saturation reaches 0 exactly, so the channels must be equal and not merely
    // close.
    TColorOffset{kColorSpaceHsl, 0, 0, -100}.Apply(less);
    EXPECT_TRUE(IsGrey(less));
}

TEST(ColorOffset, HueWrapsAtExactly360) {
    // Red plus a full turn lands on exactly 360: the wrap must make it 0 again, not a hue past
    // the last sector (which would come back black).
    for (int32_t cs : {kColorSpaceHcl, kColorSpaceHsl}) {
        // Each entry is a whole number of turns, forwards or backwards, so the colour has to end
        // where it began.
        for (int32_t hue : {360, -360, 720, 750 - 30}) {
            SCOPED_TRACE(testing::Message() << "cs " << cs << " hue " << hue);
            uint64_t colour = kRed;
            TColorOffset{cs, hue, 0, 0}.Apply(colour);
            // Compares the whole word, alpha included: pure red must survive the round trip
            // without losing a step.
            EXPECT_EQ(colour, kRed);
        }
    }
    // Several turns wrap fully.
    uint64_t a = kRed, b = kRed;
    // 750 is two turns plus 30 degrees, so it must give the same word as 30. Taking off a single
    // turn would leave 390, still out of range.
    TColorOffset{kColorSpaceHcl, 750, 0, 0}.Apply(a);
    TColorOffset{kColorSpaceHcl, 30, 0, 0}.Apply(b);
    EXPECT_EQ(a, b);
    // Two black results would also be equal, so the check above needs this one to prove that a hue
    // really came out.
    EXPECT_NE(a, Rgb64(0, 0, 0));
}

TEST(ColorOffset, NothingToDo) {
    const uint64_t start = Rgb64(1000, 20000, 50000);
    uint64_t colour = start;
    // With zero offsets the word must stay bit for bit the same; this colour could lose a step if
    // it went through the conversion.
    TColorOffset{kColorSpaceHsl, 0, 0, 0}.Apply(colour);
    EXPECT_EQ(colour, start);
    // An unknown space leaves the colour alone even with offsets set. The colour is not reset
    // between turns, so one failure here carries into the next turns.
    for (int32_t cs : {2, -1, 99}) {
        TColorOffset{cs, 30, 50, 50}.Apply(colour);
        EXPECT_EQ(colour, start);
    }
}

TEST(ColorOffset, GreyStaysGreyInHcl) {
    for (double v : {0.0, 0.3, 1.0}) {
        uint64_t colour = Grey64(v);
        // A grey has no chroma to scale. Treated as a plain value, a saturation of 0 moved 80 % of
        // the way to 1 would become 0.8 and tint the pixel with a meaningless hue.
        TColorOffset{kColorSpaceHcl, 40, 0, 80}.Apply(colour);
        EXPECT_TRUE(IsGrey(colour)) << v;
        EXPECT_NEAR(HcyOf(colour).y, float(v), kStep);
        EXPECT_EQ(AlphaOf(colour), 0xABCD);
    }
}

TEST(ColorOffset, IsZero) {
    EXPECT_TRUE(TColorOffset{}.IsZero());
    // The space counts as well: with all three offsets at 0, a non-zero cs is enough to make the
    // offset non-zero. The extra parentheses are needed because the preprocessor would split the
    // macro argument at the commas inside the braces.
    EXPECT_FALSE((TColorOffset{1, 0, 0, 0}.IsZero()));
    EXPECT_FALSE((TColorOffset{0, 1, 0, 0}.IsZero()));
    EXPECT_FALSE((TColorOffset{0, 0, -1, 0}.IsZero()));
    EXPECT_FALSE((TColorOffset{0, 0, 0, 1}.IsZero()));
}

// --- shift and window ------------------------------------------------------------------------

TEST(ShiftTowardBound, Table) {
    struct Case {
        double v, p, expect;
    };
    // Besides the two directions, the table covers percentages past 100, which are held at the
    // bound, and values already on the bound, which have no distance left to move.
    const Case cases[] = {{0.4, 50, 0.7},   {0.4, -50, 0.2},  {0.4, 0, 0.4},
                          {0.4, 100, 1.0},  {0.4, -100, 0.0}, {0.4, 150, 1.0},
                          {0.4, -150, 0.0}, {1.0, 30, 1.0},   {0.0, -30, 0.0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(ShiftTowardBound(c.v, c.p), c.expect, 1e-12) << c.v << " " << c.p;
    }
    // A percentage that is not a number leaves the value as it was, hence the exact comparison.
    EXPECT_EQ(ShiftTowardBound(0.4, kNaN), 0.4);
}

TEST(DrawFromWindow, EndsAreExact) {
    struct Case {
        double v, w, lo, hi;
    };
    // Moved up at 0, moved down at 1, centred inside, whole range at 100 %.
    const Case cases[] = {{0.1, 40, 0.0, 0.4},  {0.95, 40, 0.6, 1.0}, {0.5, 40, 0.3, 0.7},
                          {0.5, 100, 0.0, 1.0}, {0.2, 40, 0.0, 0.4},  // touching 0 exactly
                          {0.8, 40, 0.6, 1.0},                        // touching 1 exactly
                          {0.3, 0, 0.3, 0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " " << c.w);
        EXPECT_NEAR(DrawFromWindow(c.v, c.w, 0.0), c.lo, 1e-12);
        EXPECT_NEAR(DrawFromWindow(c.v, c.w, 1.0), c.hi, 1e-12);
        // The middle draw gives the centre of the moved window, which is v only if nothing was
        // moved: for 0.1 and 40 it is 0.2.
        EXPECT_NEAR(DrawFromWindow(c.v, c.w, 0.5), (c.lo + c.hi) / 2, 1e-12);
    }
    // Ends on a bound are the bound itself.
    EXPECT_EQ(DrawFromWindow(0.1, 40, 0.0), 0.0);
    // These are exact on purpose. The near checks above would let through a result a hair below 0
    // or above 1, which has no place in a channel.
    EXPECT_EQ(DrawFromWindow(0.95, 40, 1.0), 1.0);
    EXPECT_EQ(DrawFromWindow(0.5, 100, 0.0), 0.0);
    EXPECT_EQ(DrawFromWindow(0.5, 100, 1.0), 1.0);
}

TEST(DrawFromWindow, WiderThanTheRangeStaysInside) {
    // 200 % on 0.5 is moved to -1..1 by the two moves; the result is held in 0..1.
    for (double w : {101.0, 200.0, 1000.0}) {
        // A step of 0.125 has an exact binary form, so r reaches 1.0 itself and the loop tests
        // both ends.
        for (double r = 0.0; r <= 1.0; r += 0.125) {
            const double x = DrawFromWindow(0.5, w, r);
            EXPECT_GE(x, 0.0) << w << " " << r;
            EXPECT_LE(x, 1.0) << w << " " << r;
        }
        // At 200 % the window -0.5..1.5 goes up to 0..2 and then down to -1..1. A draw of 0
        // therefore lands on -1 and is held at 0, while a draw of 1 gives 1.
        EXPECT_EQ(DrawFromWindow(0.5, w, 0.0), 0.0);
        EXPECT_EQ(DrawFromWindow(0.5, w, 1.0), 1.0);
    }
}

TEST(DrawFromWindow, BadInput) {
    // A random number or a width that is not a number returns the value itself. A value that is
    // not a number has nothing to fall back on and becomes 0, and a random number outside 0..1
    // counts as the nearer end.
    EXPECT_EQ(DrawFromWindow(0.3, 40, kNaN), 0.3);
    EXPECT_EQ(DrawFromWindow(0.3, kNaN, 0.5), 0.3);
    EXPECT_EQ(DrawFromWindow(kNaN, 40, 0.5), 0.0);
    EXPECT_EQ(DrawFromWindow(0.3, 40, 7.0), DrawFromWindow(0.3, 40, 1.0));
    EXPECT_EQ(DrawFromWindow(0.3, 40, -7.0), DrawFromWindow(0.3, 40, 0.0));
}

// --- jitter ----------------------------------------------------------------------------------

TEST(ColorJitter, LightWindowInBothSpaces) {
    struct Case {
        int32_t cs;
        double v, r;
        float expect;
    };
    const Case cases[] = {{kColorSpaceHcl, 0.1, 0.0, 0.0f},  {kColorSpaceHcl, 0.1, 1.0, 0.4f},
                          {kColorSpaceHcl, 0.95, 0.0, 0.6f}, {kColorSpaceHcl, 0.95, 1.0, 1.0f},
                          {kColorSpaceHsl, 0.1, 0.0, 0.0f},  {kColorSpaceHsl, 0.1, 1.0, 0.4f},
                          {kColorSpaceHsl, 0.95, 0.0, 0.6f}, {kColorSpaceHsl, 0.95, 1.0, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cs " << c.cs << " v " << c.v << " r " << c.r);
        uint64_t colour = Grey64(c.v);
        // The jitter fields are space, hue, light, saturation and alpha, and the randoms given to
        // Apply are for hue, light and saturation in that order. Only the second random matters
        // here, as the other windows are 0.
        TColorJitter{c.cs, 0, 40, 0, 0}.Apply(colour, 0.5, c.r, 0.5);
        EXPECT_TRUE(IsGrey(colour));
        const float l = c.cs == kColorSpaceHsl ? HlsOf(colour).l : HcyOf(colour).y;
        EXPECT_NEAR(l, c.expect, kStep);
        EXPECT_EQ(AlphaOf(colour), 0xABCD);
    }
    // The top of the window must be full white to the last step, not one step short as the
    // tolerance above would allow.
    uint64_t white = Grey64(0.95);
    TColorJitter{kColorSpaceHsl, 0, 40, 0, 0}.Apply(white, 0.5, 1.0, 0.5);
    EXPECT_EQ(white, Grey64(1.0));
}

TEST(ColorJitter, SaturationWindow) {
    // A window of 100 % around 0.5 covers exactly 0..1, so the third random alone decides between
    // grey and full saturation.
    const uint64_t start = Rgb64(39321, 13107, 13107);  // HSL s 0.5, l 0.4
    uint64_t lo = start, hi = start;
    TColorJitter{kColorSpaceHsl, 0, 0, 100, 0}.Apply(lo, 0.5, 0.5, 0.0);
    TColorJitter{kColorSpaceHsl, 0, 0, 100, 0}.Apply(hi, 0.5, 0.5, 1.0);
    EXPECT_TRUE(IsGrey(lo));
    EXPECT_NEAR(HlsOf(hi).s, 1.0f, 1e-3f);
    // The lightness has to stay at 0.4 although each channel changes.
    EXPECT_NEAR(HlsOf(hi).l, 0.4f, kStep);
}

TEST(ColorJitter, HueInBothSpacesAndBothSigns) {
    // (r1 - 0.5) * hue% * 360: a negative jitter in HSL moves the hue as well.
    struct Case {
        int32_t cs, hue;
        double r1;
        float expect;
    };
    // With hue 50 and a draw of 1 the turn is 0.5 * 0.5 * 360 = 90 degrees; a draw of 0 gives -90,
    // read as 270. With hue -1 it is -1.8, read as 358.2. A draw of 0.5 is the centre and turns
    // nothing.
    const Case cases[] = {{kColorSpaceHsl, 50, 1.0, 90.0f},   {kColorSpaceHsl, 50, 0.0, 270.0f},
                          {kColorSpaceHsl, -50, 1.0, 270.0f}, {kColorSpaceHsl, -50, 0.0, 90.0f},
                          {kColorSpaceHcl, 50, 1.0, 90.0f},   {kColorSpaceHcl, -50, 1.0, 270.0f},
                          {kColorSpaceHsl, -1, 1.0, 358.2f},  {kColorSpaceHsl, 50, 0.5, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cs " << c.cs << " hue " << c.hue << " r1 " << c.r1);
        uint64_t colour = kRed;
        TColorJitter{c.cs, c.hue, 0, 0, 0}.Apply(colour, c.r1, 0.5, 0.5);
        const float h = c.cs == kColorSpaceHsl ? HlsOf(colour).h : HcyOf(colour).h;
        EXPECT_NEAR(h, c.expect, 0.05f);
        EXPECT_EQ(AlphaOf(colour), 0xABCD);
    }
}

TEST(ColorJitter, HueLandingOnExactly360Wraps) {
    // Cyan (hue 180) plus half a turn is exactly 360: red, not black.
    for (int32_t cs : {kColorSpaceHcl, kColorSpaceHsl}) {
        uint64_t colour = Rgb64(0, 65535, 65535);
        TColorJitter{cs, 100, 0, 0, 0}.Apply(colour, 1.0, 0.5, 0.5);
        const TPixel64 p = TPixel64::FromWord(colour);
        // Only the hue is checked, as the result need not be pure red in both spaces. Red above 0
        // rules out black and the unchanged cyan, and equal green and blue place the hue on the
        // red axis.
        EXPECT_GT(p.r, 0) << cs;
        EXPECT_EQ(p.g, p.b) << cs;
    }
}

TEST(ColorJitter, GreyStaysGreyInHcl) {
    for (double v : {0.0, 0.5, 1.0}) {
        const uint64_t start = Grey64(v);
        uint64_t colour = start;
        TColorJitter{kColorSpaceHcl, 40, 0, 0, 0}.Apply(colour, 0.9, 0.5, 0.5);
        EXPECT_EQ(colour, start) << v;  // no hue to turn, and no round trip
        // With light and saturation windows added the grey may become lighter or darker, but the
        // full saturation draw must still not give it a colour.
        TColorJitter{kColorSpaceHcl, 40, 30, 100, 0}.Apply(colour, 0.9, 0.7, 1.0);
        EXPECT_TRUE(IsGrey(colour)) << v;
        EXPECT_EQ(AlphaOf(colour), 0xABCD);
    }
}

TEST(ColorJitter, WideWindowsKeepChannelsInRange) {
    // A window wider than 0..1 at r = 0 reaches below 0 after its moves; the result is 0.
    for (int32_t cs : {kColorSpaceHcl, kColorSpaceHsl}) {
        uint64_t colour = Rgb64(30000, 20000, 10000);
        TColorJitter{cs, 0, 300, 0, 0}.Apply(colour, 0.5, 0.0, 0.5);
        // The mask covers the low 48 bits, which hold blue, green and red; alpha sits in the top
        // 16 and is checked separately.
        EXPECT_EQ(colour & 0xFFFFFFFFFFFFull, 0u) << cs;
        colour = Rgb64(30000, 20000, 10000);
        TColorJitter{cs, 0, 300, 0, 0}.Apply(colour, 0.5, 1.0, 0.5);
        // Lightness 1 is white whatever the hue and saturation were, so a coloured pixel must end
        // with its three channels full.
        EXPECT_EQ(colour & 0xFFFFFFFFFFFFull, 0xFFFFFFFFFFFFull) << cs;
        EXPECT_EQ(AlphaOf(colour), 0xABCD);
    }
}

TEST(ColorJitter, OtherSpacesAndBadRandomsChangeNothing) {
    const uint64_t start = Rgb64(12345, 23456, 34567);
    // Each window is open here, so the space value is the only thing that can stop a change.
    for (int32_t cs : {2, -1, 7}) {
        uint64_t colour = start;
        TColorJitter{cs, 50, 50, 50, 50}.Apply(colour, 0.1, 0.2, 0.3);
        EXPECT_EQ(colour, start) << cs;
    }
    for (int32_t cs : {kColorSpaceHcl, kColorSpaceHsl}) {
        uint64_t colour = start;
        // Only the hue window is open, so the bad first random is what counts. The word must match
        // exactly, so not even the rounding of a conversion is allowed.
        TColorJitter{cs, 50, 0, 0, 0}.Apply(colour, kNaN, kNaN, kNaN);
        EXPECT_EQ(colour, start) << cs;
    }
}

TEST(ColorJitter, AlphaPreservedForRandomColours) {
    // The fixed seed makes a failing colour come back on the next run.
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 2000; ++i) {
        const uint16_t a = uint16_t(gen());
        // The order in which the three arguments are drawn is up to the compiler, so channels may
        // swap between builds. The check does not depend on it.
        uint64_t colour = Rgb64(uint16_t(gen()), uint16_t(gen()), uint16_t(gen()), a);
        const int32_t cs = i & 1;
        // The remainders give a hue of -180..180 and a light and saturation of -100..100, both
        // ends included.
        TColorOffset{cs, int32_t(gen() % 361) - 180, int32_t(gen() % 201) - 100,
                     int32_t(gen() % 201) - 100}
            .Apply(colour);
        // Stops at the first failure instead of reporting up to 2000 of them. The jitter below
        // continues from the offset colour, so its input would be spoilt anyway.
        ASSERT_EQ(AlphaOf(colour), a);
        TColorJitter{cs, int32_t(gen() % 201) - 100, int32_t(gen() % 150), int32_t(gen() % 150), 0}
            .Apply(colour, unit(gen), unit(gen), unit(gen));
        ASSERT_EQ(AlphaOf(colour), a);
    }
}

TEST(ColorJitter, ApplyAlpha) {
    struct Case {
        int32_t window, alpha;
        double r;
        int32_t expect;
    };
    // Alpha is an integer on the 0..65535 scale. Full alpha with a window of 40 gives 0.8..1.2,
    // moved down to 0.6..1. Alpha 0 gives 0..0.4, whose top is 26214. Inputs of -500 and 90000 end
    // on the bounds, and a random that is not a number leaves alpha unchanged.
    const Case cases[] = {
        {0, 12345, 0.9, 12345},                             // no window: untouched
        {40, 65535, 1.0, 65535},  {40, 65535, 0.0, 39320},  // 0.59999996f * 65535, truncated
        {100, 32768, 0.0, 0},     {100, 32768, 1.0, 65535}, {300, 32768, 0.0, 0},
        {300, 32768, 1.0, 65535}, {40, 0, 0.0, 0},          {40, 0, 1.0, 26214},
        {40, -500, 0.0, 0},       {40, 90000, 1.0, 65535},  {40, 65535, kNaN, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window << " " << c.alpha << " " << c.r);
        TColorJitter j;
        j.alpha = c.window;
        int32_t a = c.alpha;
        j.ApplyAlpha(a, c.r);
        EXPECT_EQ(a, c.expect);
    }
}

TEST(ColorJitter, IsZero) {
    EXPECT_TRUE(TColorJitter{}.IsZero());
    for (int k = 0; k < 5; ++k) {
        TColorJitter j;
        // Sets one field at a time on a fresh jitter, so a field forgotten by IsZero is named by
        // its index k. The space counts here too.
        int32_t* f[5] = {&j.cs, &j.hue, &j.light, &j.sat, &j.alpha};
        *f[k] = 1;
        EXPECT_FALSE(j.IsZero()) << k;
    }
}

// --- pixel helpers ---------------------------------------------------------------------------

int Channel(uint32_t p, int k) {
    // k counts bytes from the low end: in 0xFF102030, k = 0 gives 0x30 and k = 3 gives the alpha
    // 0xFF.
    return int((p >> (8 * k)) & 0xFF);
}

TEST(CubicInterpolate32, StaysInEachChannelsRange) {
    std::mt19937 gen(42);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 5000; ++i) {
        uint32_t p[4];
        for (uint32_t& x : p) {
            x = gen();
            // Half the quadruples opaque, to run both paths.
            if (i & 1) x |= 0xFF000000u;
        }
        // Both ends, the middle and two random fractions, as the outer weights are negative inside
        // the interval and can push a result past its inputs.
        for (float t : {0.0f, 1.0f, 0.5f, unit(gen), unit(gen)}) {
            const uint32_t q = CubicInterpolate32(p[0], p[1], p[2], p[3], t);
            for (int k = 0; k < 4; ++k) {
                const int lo = std::min(
                    {Channel(p[0], k), Channel(p[1], k), Channel(p[2], k), Channel(p[3], k)});
                const int hi = std::max(
                    {Channel(p[0], k), Channel(p[1], k), Channel(p[2], k), Channel(p[3], k)});
                ASSERT_GE(Channel(q, k), lo) << i << " t " << t << " channel " << k;
                ASSERT_LE(Channel(q, k), hi) << i << " t " << t << " channel " << k;
            }
        }
        // Exact end pixels are asked for only when the four pixels are opaque; translucent ones go
        // through the weighting by alpha.
        if (i & 1) {
            // Opaque: the ends of the interval are the middle pixels themselves.
            EXPECT_EQ(CubicInterpolate32(p[0], p[1], p[2], p[3], 0.0f), p[1]);
            EXPECT_EQ(CubicInterpolate32(p[0], p[1], p[2], p[3], 1.0f), p[2]);
        }
    }
}

TEST(CubicInterpolate32, IdenticalPixelsReturnThatPixel) {
    // Four equal pixels leave one allowed value per channel. Alpha 0 and 1 are the hard cases,
    // where the colour is divided by next to nothing.
    for (uint32_t p : {0x00000000u, 0x80402010u, 0xFFFFFFFFu, 0x01FF00FFu}) {
        for (float t : {0.0f, 0.3f, 1.0f}) EXPECT_EQ(CubicInterpolate32(p, p, p, p, t), p);
    }
}

TEST(CubicInterpolate32, OvershootIsClamped) {
    // Unclamped, the white middle would ring to about 303 at t = 0.5.
    EXPECT_EQ(CubicInterpolate32(0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u, 0.5f),
              0xFFFFFFFFu);
    // The mirrored case: the outer white pixels have a weight of -0.1875 together, about -48
    // before the clamp, which must give 0 and not wrap round to a bright value.
    EXPECT_EQ(CubicInterpolate32(0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0.5f),
              0xFF000000u);
}

// In the first case the weights sum to 1, so alpha stays 128, and 16320 / 128 = 127.5 is truncated
// to 127, or 0x7F.
TEST(CubicInterpolate32, TranslucentPixelsAreWeightedByAlpha) {
    // Weights at t 0.5 are -0.09375, 0.59375, 0.59375, -0.09375. Alpha 128 everywhere: red is
    // 255 * 128 * 0.5 = 16320 before the division by 128, giving 127.
    EXPECT_EQ(CubicInterpolate32(0x80FF0000u, 0x80FF0000u, 0x80000000u, 0x80000000u, 0.5f),
              0x807F0000u);
    // A transparent neighbour lends no colour: its blue stays out. The colour is divided by the
    // alpha sum before that is clamped (303 here), so red comes out at 254, not 255.
    EXPECT_EQ(CubicInterpolate32(0x000000FFu, 0xFFFF0000u, 0xFFFF0000u, 0x000000FFu, 0.5f),
              0xFFFE0000u);
}

TEST(CubicInterpolate32, BadFractionStaysInRange) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), -5.0f, 7.0f,
                         std::numeric_limits<float>::infinity()};
    for (float t : bad) {
        const uint32_t q =
            CubicInterpolate32(0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u, t);
        // The four pixels rise in each colour channel from first to last, so those two give the
        // lower and upper limit. Alpha is 0xFF in all of them and so must come out as 0xFF.
        for (int k = 0; k < 4; ++k) {
            EXPECT_GE(Channel(q, k), Channel(0xFF102030u, k));
            EXPECT_LE(Channel(q, k), Channel(0xFFA0B0C0u, k));
        }
    }
}

TEST(LuminanceHelpers, EraseMaskValue16) {
    struct Case {
        uint32_t colour;
        int32_t expect;
    };
    // The value is (255 - luminance) * 256, so 128 gives 127 * 256 = 0x7F00. Black is the
    // exception: it gives the full 0xFFFF where the formula would stop at 0xFF00.
    const Case cases[] = {
        {0xFF000000u, 0xFFFF}, {0x00000000u, 0xFFFF},  // alpha plays no part
        {0xFFFFFFFFu, 0},      {0xFF808080u, 0x7F00},  // luminance 128
        {0xFF010101u, 0xFE00}, {0xFF000003u, 0xFE00},  // luminance 1: (3 + 0 + 0) / 3
        {0xFF000002u, 0xFFFF},                         // (2 + 0 + 0) / 3 = 0 is black
    };
    for (const Case& c : cases)
        EXPECT_EQ(EraseMaskValue16(c.colour), c.expect) << std::hex << c.colour;
}

TEST(LuminanceHelpers, IsDarkColorAtTheThreshold) {
    // Luminance is the whole-number mean of the three colour channels, and dark means below 128.
    // The mixed colours show that the mean is truncated before it is compared.
    EXPECT_TRUE(IsDarkColor(0xFF7F7F7Fu));   // 127
    EXPECT_FALSE(IsDarkColor(0xFF808080u));  // 128
    EXPECT_TRUE(IsDarkColor(0xFF7F8080u));   // 383 / 3 = 127
    EXPECT_FALSE(IsDarkColor(0xFF808081u));  // 385 / 3 = 128
    EXPECT_TRUE(IsDarkColor(0x00000000u));
    EXPECT_FALSE(IsDarkColor(0x00FFFFFFu));
}

TEST(LuminanceHelpers, InverseLuminance) {
    EXPECT_EQ(InverseLuminance(0xFF000000u), 255);
    EXPECT_EQ(InverseLuminance(0xFFFFFFFFu), 0);
    EXPECT_EQ(InverseLuminance(0xFF808080u), 127);
    // Three different channels, so the mean must be taken over all of them: (48 + 0 + 192) / 3 =
    // 80, giving 175.
    EXPECT_EQ(InverseLuminance(0xFF3000C0u), 255 - (0x30 + 0xC0) / 3);
}

}  // namespace color_jitter_test
}  // namespace neet
