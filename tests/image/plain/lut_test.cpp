// Brightness/contrast tables of both depths: the identity, the contrast factors on both sides,
// the brightness shift and its clamping, contrast held to its range, and the plain 8-bit image's
// table passes; the level, posterization, inversion and tone-curve tables and the records they
// refuse.
#include "image/plain/lut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "image/plain/image.h"

namespace neet {
namespace lut_test {

std::vector<uint8_t> Table8(int brightness, int contrast) {
    std::vector<uint8_t> t(256, 0xAB);
    MakeBrightnessContrastTable8(brightness, contrast, t.data());
    return t;
}

std::vector<uint16_t> Table16(int brightness, int contrast) {
    std::vector<uint16_t> t(65536, 0xABCD);
    MakeBrightnessContrastTable16(brightness, contrast, t.data());
    return t;
}

TEST(BrightnessContrastTable, NeutralIsIdentity) {
    const auto t8 = Table8(0, 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t8[i], i);
    const auto t16 = Table16(0, 0);
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(t16[i], i);
}

struct TCase {
    int brightness, contrast, in, out;
};

TEST(BrightnessContrastTable, Entries8) {
    const TCase cases[] = {
        {0, 100, 0, 0},      // k = 4: far below the range
        {0, 100, 255, 255},  // and far above
        {0, 100, 100, 16},   // (100 - 128) x 4 + 128
        {0, 100, 128, 128},  // the middle stays
        {0, 50, 100, 58},    // k = 2.5: -70 + 128
        {0, 50, 129, 130},   // 130.5 truncated
        {0, -50, 0, 64},     // k = 0.5
        {0, -50, 255, 191},  // 191.5 truncated
        {0, -50, 1, 64},     // 64.5 truncated
        {0, -100, 0, 128},   // k = 0: every entry is brightness + 128
        {0, -100, 255, 128}, {-100, -100, 200, 28},
        {50, 0, 10, 60},     {50, 0, 205, 255},  // 255 exactly
        {50, 0, 206, 255},                       // clamped
        {-50, 0, 50, 0},                         // 0 exactly
        {-50, 0, 49, 0},                         // clamped
        {100, -100, 7, 228},
    };
    for (const TCase& c : cases) {
        const auto t = Table8(c.brightness, c.contrast);
        EXPECT_EQ(t[c.in], c.out) << "b " << c.brightness << " c " << c.contrast << " i " << c.in;
    }
}

TEST(BrightnessContrastTable, Entries16) {
    const TCase cases[] = {
        {0, 100, 0, 0},          {0, 100, 65535, 65535}, {0, 100, 32768 - 7, 32768 - 28},
        {0, -100, 12345, 32768}, {0, -50, 0, 16384},     {1, 0, 0, 256},  // brightness steps by 256
        {-1, 0, 255, 0},                                                  // 255 - 256 clamps
        {100, 0, 40135, 65535},  // 40135 + 25600 = 65735 clamps
        {100, 0, 39935, 65535},  // exactly on the top
        {100, 0, 39934, 65534},
    };
    for (const TCase& c : cases) {
        const auto t = Table16(c.brightness, c.contrast);
        EXPECT_EQ(t[c.in], c.out) << "b " << c.brightness << " c " << c.contrast << " i " << c.in;
    }
}

TEST(BrightnessContrastTable, ContrastHeldToItsRange) {
    // Beyond -100 the factor would turn negative and flip the table round.
    EXPECT_EQ(Table8(0, -1000), Table8(0, -100));
    EXPECT_EQ(Table8(0, 5000), Table8(0, 100));
    EXPECT_EQ(Table16(0, -101), Table16(0, -100));
    // Extreme brightness saturates without overflow.
    const auto up = Table8(1000000, 0), down = Table8(-1000000, 0);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(up[i], 255);
        ASSERT_EQ(down[i], 0);
    }
}

TEST(BrightnessContrastTable, TablesRiseWithTheInput) {
    for (int c : {-100, -37, 0, 41, 100}) {
        for (int b : {-60, 0, 60}) {
            const auto t = Table8(b, c);
            for (int i = 1; i < 256; ++i) ASSERT_LE(t[i - 1], t[i]) << b << " " << c << " " << i;
        }
    }
}

TEST(Image8Table, ApplyTableMapsEveryPixel) {
    CImage8 img(7, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) *img.PixelPtr(x, y) = static_cast<uint8_t>(x * 40 + y);
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
    img.ApplyTable(table);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(*img.PixelPtr(x, y), 255 - (x * 40 + y));
    img.ApplyTable(nullptr);  // nothing to map through: left alone
    EXPECT_EQ(*img.PixelPtr(6, 2), 255 - 242);
}

TEST(Image8Table, ApplyBrightnessContrastUsesTheTable) {
    CImage8 img(256, 1);
    for (int x = 0; x < 256; ++x) *img.PixelPtr(x, 0) = static_cast<uint8_t>(x);
    img.ApplyBrightnessContrast(-20, 35);
    const auto t = Table8(-20, 35);
    for (int x = 0; x < 256; ++x) ASSERT_EQ(*img.PixelPtr(x, 0), t[x]);
}

// --- Level, posterization, inversion, tone curve ------------------------------------------

TEST(LevelTable, NeutralRecordIsTheIdentityAtBothDepths) {
    TLevelParam p;
    uint8_t t8[256];
    std::vector<uint16_t> t16(65536);
    ASSERT_TRUE(MakeLevelTable8(p, t8));
    ASSERT_TRUE(MakeLevelTable16(p, t16.data()));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t8[i], i);
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(t16[i], i);
}

TEST(LevelTable, EntriesByTable) {
    struct Case {
        TLevelParam p;
        int in, out8;
    };
    TLevelParam cut;  // input 0.2 .. 0.6
    cut.inputLow = 0.2;
    cut.inputHigh = 0.6;
    TLevelParam out;  // output 0.25 .. 0.75
    out.outputLow = 0.25;
    out.outputHigh = 0.75;
    TLevelParam gamma2;
    gamma2.gamma = 2.0;
    TLevelParam inverted;  // output high below output low turns the values round
    inverted.outputLow = 1.0;
    inverted.outputHigh = 0.0;
    const Case cases[] = {
        {cut, 0, 0},       {cut, 51, 0},     // at and below the input low
        {cut, 153, 255},   {cut, 200, 255},  // at and above the input high
        {cut, 102, 127},                     // (0.4 - 0.2) / 0.4 = 0.5 -> 127.5 truncated
        {out, 0, 63},      {out, 255, 191},  // 63.75 and 191.25 truncated
        {gamma2, 64, 127},                   // sqrt(64 / 255) x 255 = 127.75
        {gamma2, 0, 0},    {gamma2, 255, 255}, {inverted, 0, 255}, {inverted, 255, 0},
    };
    for (const Case& c : cases) {
        uint8_t t[256];
        ASSERT_TRUE(MakeLevelTable8(c.p, t));
        EXPECT_EQ(t[c.in], c.out8) << c.in;
    }
    std::vector<uint16_t> t16(65536);
    ASSERT_TRUE(MakeLevelTable16(cut, t16.data()));
    EXPECT_EQ(t16[13107], 0);      // 0.2 exactly
    EXPECT_EQ(t16[39321], 65535);  // 0.6 exactly
    EXPECT_EQ(t16[26214], 32767);  // 0.4: half way, 32767.5 truncated
}

TEST(LevelTable, RecordsWithoutAMeaningAreRefusedAndLeaveTheTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<TLevelParam> bad(9);
    bad[0].inputHigh = bad[0].inputLow = 0.5;  // high equal to low
    bad[1].inputLow = 0.7;                     // high below low
    bad[1].inputHigh = 0.3;
    bad[2].gamma = 0.0;
    bad[3].gamma = -1.0;
    bad[4].gamma = nan;
    bad[5].gamma = inf;
    bad[6].inputLow = nan;
    bad[7].outputHigh = 1.5;
    bad[8].inputMiddle = -inf;
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(IsValidLevelParam(bad[i])) << i;
        uint8_t t8[256];
        std::fill_n(t8, 256, uint8_t(7));
        std::vector<uint16_t> t16(65536, 7);
        EXPECT_FALSE(MakeLevelTable8(bad[i], t8)) << i;
        EXPECT_FALSE(MakeLevelTable16(bad[i], t16.data())) << i;
        EXPECT_EQ(t8[255], 7);
        EXPECT_EQ(t16[65535], 7);
    }
    // Just above equal passes, and a tiny gamma gives a valid (steep) table.
    TLevelParam edge;
    edge.inputLow = 0.5;
    edge.inputHigh = 0.5000001;
    edge.gamma = 1e-6;
    uint8_t t8[256];
    EXPECT_TRUE(MakeLevelTable8(edge, t8));
    EXPECT_EQ(t8[0], 0);
    EXPECT_EQ(t8[255], 255);
}

TEST(PosterizeTable, EntriesAndRefusals) {
    uint8_t t[256];
    ASSERT_TRUE(MakePosterizeTable8(2, t));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i < 128 ? 0 : 255) << i;
    ASSERT_TRUE(MakePosterizeTable8(3, t));
    EXPECT_EQ(t[84], 0);    // 84 / 85 -> 0
    EXPECT_EQ(t[85], 127);  // 127.5 truncated
    EXPECT_EQ(t[170], 255);
    ASSERT_TRUE(MakePosterizeTable8(256, t));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i) << i;
    std::vector<uint16_t> t16(65536);
    ASSERT_TRUE(MakePosterizeTable16(2, t16.data()));
    EXPECT_EQ(t16[32767], 0);
    EXPECT_EQ(t16[32768], 65535);
    // Huge counts stay in range.
    ASSERT_TRUE(MakePosterizeTable16(1 << 30, t16.data()));
    EXPECT_EQ(t16[65535], 65535);
    for (int n : {1, 0, -5}) {
        std::fill_n(t, 256, uint8_t(9));
        EXPECT_FALSE(MakePosterizeTable8(n, t)) << n;
        EXPECT_FALSE(MakePosterizeTable16(n, t16.data())) << n;
        EXPECT_EQ(t[0], 9);
    }
}

TEST(InvertTable, BothDepthsTurnEveryValueRound) {
    uint8_t t[256];
    std::vector<uint16_t> t16(65536);
    MakeInvertTable8(t);
    MakeInvertTable16(t16.data());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[t[i]], i);
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t16[0], 65535);
    EXPECT_EQ(t16[65535], 0);
    EXPECT_EQ(t16[1000], 64535);
}

TEST(CurveTable, EveryTwoHundredFiftySixthEntryForBytesAndClamping) {
    std::vector<double> curve(65536);
    for (int i = 0; i < 65536; ++i) curve[size_t(i)] = 65535.0 - i;
    curve[256 * 3] = 1e9;  // above the range
    curve[256 * 4] = -5;   // below it
    uint8_t t[256];
    std::vector<uint16_t> t16(65536);
    ASSERT_TRUE(CurveToTable8(curve.data(), curve.size(), t));
    ASSERT_TRUE(CurveToTable16(curve.data(), curve.size(), t16.data()));
    EXPECT_EQ(t[0], 255);  // 65535 / 256 = 255.99
    EXPECT_EQ(t[1], 254);  // 65279 / 256 = 254.99
    EXPECT_EQ(t[3], 255);
    EXPECT_EQ(t[4], 0);
    EXPECT_EQ(t[255], 0);  // 255 / 256
    EXPECT_EQ(t16[0], 65535);
    EXPECT_EQ(t16[768], 65535);
    EXPECT_EQ(t16[1024], 0);
    EXPECT_EQ(t16[65535], 0);

    // A value that is not a number anywhere, or a short curve, is refused.
    curve[40000] = std::numeric_limits<double>::quiet_NaN();
    std::fill_n(t, 256, uint8_t(3));
    EXPECT_FALSE(CurveToTable8(curve.data(), curve.size(), t));
    EXPECT_FALSE(CurveToTable16(curve.data(), curve.size(), t16.data()));
    EXPECT_EQ(t[0], 3);
    curve[40000] = 0;
    EXPECT_FALSE(CurveToTable8(curve.data(), 65535, t));
    EXPECT_FALSE(CurveToTable8(nullptr, 65536, t));
}

}  // namespace lut_test
}  // namespace neet
