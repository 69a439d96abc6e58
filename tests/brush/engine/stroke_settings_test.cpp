// The stroke colour record and the dab record: defaults, the preview constructor and the colours
// and opacities per target depth.
#include <gtest/gtest.h>

#include <limits>

#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "image/spans/paint.h"

namespace neet {
namespace stroke_settings_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A record built without a brush means black on white at full opacity, with the size and the
// pressure exponent at a neutral 1.
TEST(StrokeSettings, Defaults) {
    const TStrokeSettings s;
    EXPECT_EQ(s.foreground, 0xFF000000u);
    EXPECT_EQ(s.background, 0xFFFFFFFFu);
    EXPECT_EQ(s.erase, 0);
    EXPECT_EQ(s.antiAlias, 1);
    EXPECT_EQ(s.pressureExponent, 1.0);
    EXPECT_EQ(s.baseSize, 1.0);
    EXPECT_EQ(s.opacity, 1.0);
}

// Size and opacity are set away from their defaults of 1.0, so a constructor that ignored the
// brush would fail. They must arrive unrounded, as the comparison is exact; the other fields keep
// the plain defaults.
TEST(StrokeSettings, PreviewTakesSizeAndOpacityFromTheBrush) {
    CBrushInfo brush;
    brush.SetSize(37.5, true);
    brush.alpha = 0.4;
    const TStrokeSettings s(brush);
    EXPECT_EQ(s.baseSize, 37.5);
    EXPECT_EQ(s.opacity, 0.4);
    EXPECT_EQ(s.foreground, 0xFF000000u);
    EXPECT_EQ(s.background, 0xFFFFFFFFu);
    EXPECT_EQ(s.antiAlias, 1);
    EXPECT_EQ(s.pressureExponent, 1.0);
}

TEST(StrokeSettings, InkPerDepth) {
    // A colour with the ink it leaves on 8-bit, 16-bit and 1-bit layers. Ink is 255 minus
    // luminance, so black gives 255 and white 0. The 16-bit value is the 8-bit one times 256,
    // except that 255 becomes 0xFFFF. The 1-bit ink is set for a luminance below 128.
    struct Case {
        uint32_t colour;
        uint8_t ink8;
        uint16_t ink16;
        bool ink1;
    };
    const Case cases[] = {
        {0xFF000000u, 255, 0xFFFF, true},
        {0x00000000u, 255, 0xFFFF, true},  // alpha does not count
        {0xFFFFFFFFu, 0, 0, false},
        {0xFF808080u, 127, 127 * 256, false},  // luminance exactly 128: not dark
        {0xFF7F7F7Fu, 128, 128 * 256, true},
        {0xFFFF0000u, 179, 179 * 256, true},   // red: luminance 76
        {0xFF00FF00u, 106, 106 * 256, false},  // green: luminance 149
        {0xFF0000FFu, 226, 226 * 256, true},   // blue: luminance 29
    };
    for (const Case& c : cases) {
        TStrokeSettings s;
        // Both colours get the same value, so one row of expectations covers the foreground and
        // the background getters.
        s.foreground = c.colour;
        s.background = c.colour;
        EXPECT_EQ(s.GetFore8(), c.ink8) << std::hex << c.colour;
        EXPECT_EQ(s.GetBack8(), c.ink8) << std::hex << c.colour;
        EXPECT_EQ(s.GetFore16(), c.ink16) << std::hex << c.colour;
        EXPECT_EQ(s.GetBack16(), c.ink16) << std::hex << c.colour;
        EXPECT_EQ(s.GetFore1(), c.ink1) << std::hex << c.colour;
        EXPECT_EQ(s.GetBack1(), c.ink1) << std::hex << c.colour;
    }
}

// Ink painted onto a 16-bit mask and 8-bit coverage copied onto one land on the same values.
TEST(StrokeSettings, SixteenBitInkWidensAsTheEightToSixteenCopy) {
    TPaintContext16 copy;
    copy.op = kOpReplace;
    const TPaintContext16::SpanCoverage8 span = copy.GetSpanFuncCoverage8();
    // Full ink is the exception to the factor of 256: 254 gives 65024, but 255 gives 65535 and not
    // 65280, so that full coverage reaches the top of the 16-bit range.
    const struct {
        uint8_t ink;
        uint16_t wide;
    } cases[] = {{0, 0}, {1, 256}, {128, 32768}, {254, 65024}, {255, 65535}};
    for (const auto& c : cases) {
        // A grey's luminance is its level, so grey 255 - ink has exactly this ink.
        const uint32_t grey = 255u - c.ink;
        TStrokeSettings s;
        s.foreground = 0xFF000000u | grey << 16 | grey << 8 | grey;
        s.background = s.foreground;
        // Stops here if the grey does not give the intended ink, as the 16-bit comparisons would
        // then mean nothing. Ink 128, for example, comes from grey 127.
        ASSERT_EQ(s.GetFore8(), c.ink);
        EXPECT_EQ(s.GetFore16(), c.wide) << int(c.ink);
        EXPECT_EQ(s.GetBack16(), c.wide) << int(c.ink);
        // Starts from a value that no case expects, so a span that wrote nothing would be noticed,
        // even for ink 0.
        uint16_t copied = 0x1234;
        span(copy, &copied, &c.ink, 1);
        EXPECT_EQ(copied, c.wide) << int(c.ink);
    }
}

// The default black and white give opposite results in every pair compared here, so a getter that
// read the wrong colour would fail.
TEST(StrokeSettings, ForegroundAndBackgroundAreSeparate) {
    const TStrokeSettings s;
    EXPECT_EQ(s.GetFore8(), 255);
    EXPECT_EQ(s.GetBack8(), 0);
    EXPECT_TRUE(s.GetFore1());
    EXPECT_FALSE(s.GetBack1());
    EXPECT_EQ(s.GetBack64(), 0xFFFFFFFFFFFFFFFFull);
}

// Each byte is repeated to fill its 16-bit channel, which equals a factor of 257: 0x10 becomes
// 0x1010 and 0xFF becomes 0xFFFF. Alpha is widened in the same way and does not scale the colour
// channels.
TEST(StrokeSettings, WideColours) {
    EXPECT_EQ(ToPixel64(0xFF102030u), 0xFFFF101020203030ull);
    EXPECT_EQ(ToPixel64(0x00000000u), 0ull);
    EXPECT_EQ(ToPixel64(0x80FFFFFFu), 0x8080FFFFFFFFFFFFull);
    TStrokeSettings s;
    s.background = 0x7F0102FEu;
    EXPECT_EQ(s.GetBack64(), 0x7F7F01010202FEFEull);
}

// The opacity is limited to 0..1, multiplied by the depth's maximum and truncated, and NaN counts
// as 0. The 16-bit value comes from the opacity itself, not from the 8-bit result: 0.5 gives
// 32767, where widening 127 by 257 would give 32639.
TEST(StrokeSettings, Opacities) {
    struct Case {
        double opacity;
        int32_t o8, o16;
    };
    const Case cases[] = {
        {1.0, 255, 65535}, {0.5, 127, 32767}, {0.0, 0, 0},  {1.0 / 255, 1, 257},
        {2.0, 255, 65535}, {-0.5, 0, 0},      {kNaN, 0, 0},
    };
    for (const Case& c : cases) {
        TStrokeSettings s;
        s.opacity = c.opacity;
        EXPECT_EQ(s.GetOpacity8(), c.o8) << c.opacity;
        EXPECT_EQ(s.GetOpacity16(), c.o16) << c.opacity;
    }
}

// The record keeps the addresses of the input and the settings, not copies, so both must outlive
// it. Its rectangle starts empty, which is also how a dab that painted nothing looks.
TEST(DabContext, FreshRecord) {
    CStrokeInput input;
    TStrokeSettings settings;
    const TDabContext dab(&input, &settings);
    EXPECT_EQ(dab.input, &input);
    EXPECT_EQ(dab.settings, &settings);
    EXPECT_TRUE(dab.rect.IsEmpty());
    EXPECT_EQ(dab.dabIndex, 0);
    EXPECT_EQ(dab.set, 0);
    // A single copy with index 0, so a fresh record selects the first copy state without further
    // setup.
    EXPECT_EQ(dab.copyCount, 1);
    EXPECT_EQ(dab.copyIndex, 0);
    EXPECT_EQ(dab.flip, 0);
    EXPECT_EQ(dab.draw, 1);
    EXPECT_EQ(dab.pen.pressure, 1.0);
    EXPECT_EQ(dab.pen.altitude, 1.0);
    EXPECT_EQ(dab.pen.azimuth, 0.25);
    EXPECT_EQ(dab.radius, 0.0);
    EXPECT_EQ(dab.distance, 1.0);
    EXPECT_EQ(dab.quality, 5);
    EXPECT_EQ(dab.xSteps, 1);
    EXPECT_EQ(dab.ySteps, 1);
    EXPECT_EQ(dab.first, 0);
    EXPECT_EQ(dab.opacity, 1.0);
    EXPECT_EQ(dab.flow, 1.0);
    EXPECT_EQ(dab.tipIndex, 0);
    EXPECT_EQ(dab.angle, 0.0);
    EXPECT_EQ(dab.tipSize, 1.0);
    EXPECT_EQ(dab.tipWidth, 1.0);
    EXPECT_EQ(dab.tipHeight, 1.0);
    // Visits the whole array, so the check holds whatever its length.
    for (double v : dab.random) EXPECT_EQ(v, 0.0);
}

}  // namespace stroke_settings_test
}  // namespace neet
