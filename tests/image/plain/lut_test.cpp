// Brightness/contrast tables of both depths: the identity, the contrast factors on both sides,
// the brightness shift and its clamping, contrast held to its range, and the plain 8-bit image's
// table passes.
#include "image/plain/lut.h"

#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace lut_test
}  // namespace neet
