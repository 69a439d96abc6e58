/*
 * Pins down helpers for lengths, bitmap row sizes, angles, percentages, rounding, modulo and bit
 * tests, mostly through tables of inputs and expected results. The tests share nothing but the
 * constant kPi and can run in any order. Edge input is a recurring concern: zero divisors give 0,
 * huge lengths are held to the int range, and NaN becomes 0 in the integer conversions tried here.
 * EXPECT_EQ stands where a result must be exact, EXPECT_DOUBLE_EQ or EXPECT_NEAR where
 * floating-point error is allowed.
 */
#include "base/numeric/math_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace math_util_test {

constexpr double kPi = 3.14159265358979323846;

TEST(LengthsTest, ConversionsAtAResolution) {
    EXPECT_EQ(neet::CmToPixelsInt(2.54, 300), 300);
    // One inch is 2.54 cm, so 254 dpi is exactly 100 pixels per cm.
    EXPECT_DOUBLE_EQ(neet::CmToPixels(1.0, 254), 100.0);
    EXPECT_EQ(neet::CmToPixelsInt(1.0, 300), 118);    // 118.11 truncated
    EXPECT_EQ(neet::CmToPixelsInt(-1.0, 300), -118);  // toward zero
    EXPECT_DOUBLE_EQ(neet::MmToPixels(25.4, 72), 72.0);
    EXPECT_DOUBLE_EQ(neet::InchesToPixels(1.5, 350), 525.0);
    EXPECT_EQ(neet::InchesToPixelsInt(0.999, 100), 99);
    EXPECT_DOUBLE_EQ(neet::PixelsToCm(300, 300), 2.54);
    EXPECT_DOUBLE_EQ(neet::PixelsToMm(72, 72), 25.4);
    // Converting back from pixels divides by the resolution, so 0 dpi is defined to give 0 rather
    // than infinity.
    EXPECT_EQ(neet::PixelsToCm(300, 0), 0.0);
    EXPECT_EQ(neet::PixelsToMm(300, 0), 0.0);
    EXPECT_DOUBLE_EQ(neet::SafeDivide(600, 300), 2.0);
    EXPECT_EQ(neet::SafeDivide(600, 0), 0.0);
    // Round trips through pixels.
    for (int dpi : {72, 96, 150, 300, 350, 600, 1200}) {
        EXPECT_NEAR(neet::PixelsToCm(neet::CmToPixels(21.0, dpi), dpi), 21.0, 1e-12);
        EXPECT_NEAR(neet::PixelsToMm(neet::MmToPixels(297.0, dpi), dpi), 297.0, 1e-12);
    }
}

TEST(LengthsTest, AbsurdSizesSaturateInsteadOfOverflowing) {
    // This is about 1.18e14 pixels. Converting such a double straight to int is undefined, so it
    // has to be limited first.
    EXPECT_EQ(neet::CmToPixelsInt(1e12, 300), INT_MAX);
    EXPECT_EQ(neet::CmToPixelsInt(-1e12, 300), INT_MIN);
    EXPECT_EQ(neet::InchesToPixelsInt(std::nan(""), 300), 0);
    EXPECT_EQ(neet::DpiToDotsPerMeter(INT_MAX), INT_MAX);
}

TEST(LengthsTest, DotsPerMeterRoundsHalfAway) {
    // Dots per metre is dpi / 0.0254: 350 gives 13779.53, which rounds to 13780, where truncation
    // would lose one.
    EXPECT_EQ(neet::DpiToDotsPerMeter(350), 13780);
    EXPECT_EQ(neet::DpiToDotsPerMeter(72), 2835);
    EXPECT_EQ(neet::DpiToDotsPerMeter(96), 3780);
    EXPECT_EQ(neet::DpiToDotsPerMeter(300), 11811);
    EXPECT_EQ(neet::DpiToDotsPerMeter(0), 0);
    EXPECT_EQ(neet::DpiToDotsPerMeter(-350), -13780);
}

TEST(DibRowBytesTest, WholeWordsAndPadding) {
    // A row of bits is rounded up to whole 32-bit words, and pad is the unused remainder in bits:
    // 33 bits need 8 bytes and leave 64 - 33 = 31. Zero and negative widths give 0 for both.
    // INT_MAX needs 2^31 bits, one more than an int can hold, so the rounded bit count must not be
    // formed in plain int.
    struct Case {
        int bits, bytes, pad;
    };
    const Case cases[] = {
        {24, 4, 8},         {32, 4, 0},          {1, 4, 31}, {33, 8, 31}, {64, 8, 0},
        {8 * 3 * 5, 16, 8}, {800 * 24, 2400, 0}, {0, 0, 0},  {-8, 0, 0},  {INT_MAX, 268435456, 1},
    };
    for (const Case& c : cases) {
        // -1 is a value no case expects, so an out parameter left unwritten shows up.
        int bytes = -1, pad = -1;
        EXPECT_EQ(neet::DibRowBytes(c.bits, &bytes, &pad), c.bytes) << c.bits;
        EXPECT_EQ(bytes, c.bytes) << c.bits;
        EXPECT_EQ(pad, c.pad) << c.bits;
    }
    // Both out pointers are optional.
    EXPECT_EQ(neet::DibRowBytes(24, nullptr, nullptr), 4);
}

TEST(AnglesTest, Conversions) {
    EXPECT_DOUBLE_EQ(neet::RadToDeg(kPi), 180.0);
    EXPECT_DOUBLE_EQ(neet::RadToDeg(-kPi / 2), -90.0);
    EXPECT_DOUBLE_EQ(neet::DegToRad(90.0), kPi / 2);
    // Whole turns are kept, not wrapped into a single one.
    EXPECT_DOUBLE_EQ(neet::DegToRad(-720.0), -4 * kPi);
    // 7.5 is exact in binary, so d gathers no error and the loop does reach 1080.
    for (double d = -1080; d <= 1080; d += 7.5) {
        EXPECT_NEAR(neet::RadToDeg(neet::DegToRad(d)), d, 1e-9);
    }
    // StepAngle(i, n) is i of n equal parts of a full turn, so 1 of 4 is pi / 2; n = 0 gives 0.
    EXPECT_DOUBLE_EQ(neet::StepAngle(1, 4), kPi / 2);
    EXPECT_DOUBLE_EQ(neet::StepAngle(4, 4), 2 * kPi);
    EXPECT_DOUBLE_EQ(neet::StepAngle(-1, 8), -kPi / 4);
    EXPECT_EQ(neet::StepAngle(3, 0), 0.0);
}

TEST(AnglesTest, SafeAtan2OnTheAxes) {
    EXPECT_EQ(neet::SafeAtan2(0, 0), 0.0);
    EXPECT_EQ(neet::SafeAtan2(-0.0, 0), 0.0);
    EXPECT_EQ(neet::SafeAtan2(0, -0.0), 0.0);  // atan2 would give pi here
    EXPECT_DOUBLE_EQ(neet::SafeAtan2(1, 0), kPi / 2);
    EXPECT_DOUBLE_EQ(neet::SafeAtan2(-3, 0), -kPi / 2);
    // Only the origin is special: a point on the negative x axis keeps its angle of pi.
    EXPECT_DOUBLE_EQ(neet::SafeAtan2(0, -1), kPi);
    EXPECT_DOUBLE_EQ(neet::SafeAtan2(1, 1), kPi / 4);
    EXPECT_DOUBLE_EQ(neet::SafeAtan2(-1, -1), -3 * kPi / 4);
}

TEST(PercentTest, ByteScaleRoundsHalfAwayAndClamps) {
    EXPECT_EQ(neet::PercentToByte(50), 128);  // 127.5 rounds up
    EXPECT_EQ(neet::PercentToByte(0), 0);
    EXPECT_EQ(neet::PercentToByte(100), 255);
    EXPECT_EQ(neet::PercentToByte(10), 26);  // 25.5
    EXPECT_EQ(neet::PercentToByte(150), 255);
    EXPECT_EQ(neet::PercentToByte(-20), 0);
    EXPECT_EQ(neet::PercentToByte(std::nan("")), 0);
    EXPECT_EQ(neet::ByteToPercent(128), 50);
    EXPECT_EQ(neet::ByteToPercent(255), 100);
    EXPECT_EQ(neet::ByteToPercent(0), 0);
    EXPECT_EQ(neet::ByteToPercent(300), 100);
    EXPECT_EQ(neet::ByteToPercent(-1), 0);
    // Every percentage survives the trip through the byte scale.
    for (int p = 0; p <= 100; ++p) EXPECT_EQ(neet::ByteToPercent(neet::PercentToByte(p)), p);
}

TEST(RoundingTest, HalfAwayFromZero) {
    EXPECT_EQ(neet::RoundHalfAway(2.5), 3.0);
    EXPECT_EQ(neet::RoundHalfAway(-2.5), -3.0);
    EXPECT_EQ(neet::RoundHalfAway(2.4999), 2.0);
    EXPECT_EQ(neet::RoundHalfAway(-0.4), 0.0);
    // This is the largest double below 0.5. Adding 0.5 to it rounds to 1.0, so a floor(x + 0.5)
    // method would give 1.
    EXPECT_EQ(neet::RoundHalfAway(0.49999999999999994), 0.0);
}

TEST(RoundingTest, ToHalfWithFixedThresholds) {
    struct Case {
        double x, want;
    };
    // Fractions from .25 to .75, both ends included, go to the half, and negatives mirror
    // positives. Doubling, rounding half away and halving is not equivalent: it would take 1.75
    // through 3.5 and 4 to 2.0.
    const Case cases[] = {
        {1.2, 1.0},   {1.3, 1.5}, {1.8, 2.0},    {-1.3, -1.5},   {-1.2, -1.0},
        {-1.8, -2.0}, {0.0, 0.0}, {1.25, 1.5},   {1.75, 1.5},    {1.5, 1.5},
        {2.0, 2.0},   {0.1, 0.0}, {-0.26, -0.5}, {99.76, 100.0},
    };
    for (const Case& c : cases) EXPECT_EQ(neet::RoundToHalf(c.x), c.want) << c.x;
}

TEST(PositiveModTest, NegativeValuesWrapIntoRange) {
    struct Case {
        int a, b, want;
    };
    // The % operator keeps the sign of its left operand: -129 % 128 is -1, and adding the modulus
    // gives 127. INT_MIN % 3 is -2, giving 1. INT_MIN with -1 matters because that quotient does
    // not fit in int.
    const Case cases[] = {
        {-1, 128, 127},
        {-128, 128, 0},
        {-129, 128, 127},
        {5, 3, 2},
        {-5, 3, 1},
        {0, 7, 0},
        {6, 3, 0},
        {INT_MIN, 128, 0},
        {INT_MAX, 128, 127},
        {INT_MIN, 3, 1},
        {7, 1, 0},
        // A non-positive modulus has no range; it gives 0 instead of dividing by zero.
        {5, 0, 0},
        {5, -3, 0},
        {INT_MIN, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(neet::PositiveMod(c.a, c.b), c.want) << c.a << " mod " << c.b;
    }
    for (int a = -1000; a <= 1000; ++a) {
        const int m = neet::PositiveMod(a, 128);
        ASSERT_GE(m, 0);
        ASSERT_LT(m, 128);
        // Together with the range checks this admits a single m for each a.
        ASSERT_EQ((a - m) % 128, 0);
    }
}

TEST(TileAlignmentTest, MultiplesOf128OfEitherSign) {
    // The arguments are two separate values that must both be multiples of 128. The second is not
    // a tile size, as the failing pair (0, -1) shows.
    EXPECT_TRUE(neet::IsTileAligned(-256, 128));
    EXPECT_TRUE(neet::IsTileAligned(0, 0));
    EXPECT_FALSE(neet::IsTileAligned(64, 0));
    EXPECT_FALSE(neet::IsTileAligned(0, -1));
    EXPECT_FALSE(neet::IsTileAligned(128, 129));
    EXPECT_TRUE(neet::IsTileAligned(INT_MIN, -128));  // -2^31 is a multiple of 128
}

TEST(HasSingleBitTest, ZeroAndPowersOfTwo) {
    // Zero passes as well, so a caller that needs exactly one bit set must rule it out itself.
    EXPECT_TRUE(neet::HasSingleBit(0));
    EXPECT_TRUE(neet::HasSingleBit(1));
    EXPECT_TRUE(neet::HasSingleBit(64));
    EXPECT_FALSE(neet::HasSingleBit(96));
    EXPECT_FALSE(neet::HasSingleBit(3));
    EXPECT_TRUE(neet::HasSingleBit(uint64_t(1) << 63));
    EXPECT_FALSE(neet::HasSingleBit(~uint64_t(0)));
    int singles = 0;
    for (uint64_t v = 0; v < 70000; ++v) singles += neet::HasSingleBit(v);
    EXPECT_EQ(singles, 18);  // 0 and 2^0 .. 2^16
}

}  // namespace math_util_test
