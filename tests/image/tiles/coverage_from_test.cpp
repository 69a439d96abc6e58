// A layer's coverage written into a mask: the value each depth gives, replace and keep-larger,
// the brightness darkening on its exact values, tile offsets, unallocated and filled source
// tiles, 1-bit fill patterns and change counters.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/tiles/coverage_from.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace coverage_from_test {

// Runs CoverageFrom1, 8, 16, 32 and 64 on small tiled images and checks the mask bytes they leave.
// A table of single-pixel cases goes through one helper, which picks the source image type and the
// function by depth. The other tests build their own mask and source to look at whole tiles: which
// are passed over, shifted, read from a fill, counted or refused. No state is shared between
// tests.
constexpr int kW = 300;
// With 128-pixel tiles, 300 x 200 makes 3 x 2 tiles, of which the last column has 44 columns
// inside the image and the last row 72 rows.
constexpr int kH = 200;

// One pixel of a source at (5, 7) of a 300 x 200 source over a mask holding old there.
struct TCase {
    std::string name;
    // Selects the source type; a depth without a branch in CoverOnePixel leaves ok false and fails
    // the case.
    int depth;
    // Narrowed to the source's own word. Alpha is the top byte at 32 bits and the top 16 bits at
    // 64.
    uint64_t pixel;
    // True keeps the larger of old and new coverage, false replaces the old value.
    bool add;
    // Reaches only the 32 and 64-bit calls; the other depths carry no colour and ignore it.
    bool brightness;
    uint8_t old;
    uint8_t expected;
};

// Puts the old value in the mask, converts a source holding the case's pixel at the same place,
// and returns what the mask then holds there.
uint8_t CoverOnePixel(const TCase& c) {
    CImageTile8 mask(kW, kH);
    mask.SetPixel(5, 7, c.old);
    bool ok = false;
    switch (c.depth) {
        case 1: {
            CImageTile1 s(kW, kH);
            s.SetPixel(5, 7, uint8_t(c.pixel));
            s.SetPixel(100, 100, 1);  // the tile holds pixels even when the case's bit is clear
            ok = CoverageFrom1(mask, s, 0, 0, c.add);
            break;
        }
        case 8: {
            CImageTile8 s(kW, kH);
            s.SetPixel(5, 7, uint8_t(c.pixel));
            ok = CoverageFrom8(mask, s, 0, 0, c.add);
            break;
        }
        case 16: {
            CImageTile16 s(kW, kH);
            s.SetPixel(5, 7, uint16_t(c.pixel));
            ok = CoverageFrom16(mask, s, 0, 0, c.add);
            break;
        }
        case 32: {
            CImageTile32 s(kW, kH);
            s.SetPixel(5, 7, uint32_t(c.pixel));
            ok = CoverageFrom32(mask, s, 0, 0, c.add, c.brightness);
            break;
        }
        case 64: {
            CImageTile64 s(kW, kH);
            s.SetPixel(5, 7, c.pixel);
            ok = CoverageFrom64(mask, s, 0, 0, c.add, c.brightness);
            break;
        }
    }
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(ok) << c.name;
    return mask.GetPixel(5, 7);
}

constexpr uint64_t k64White = 0xFFFFFFFFFFFFFFFFull;
constexpr uint64_t k64Black = 0xFFFF000000000000ull;

TEST(CoverageFrom, ValuePerDepthAndMode) {
    // The 16-bit cases show that the low byte is dropped, not rounded up: 0x80FF gives 0x80. "32
    // add then bright" pins the order of the steps: darkening first would give 128 * 127 / 255 =
    // 63, and the larger of that and 250 would stay 250 instead of 124.
    const std::vector<TCase> cases = {
        {"8 replace lowers", 8, 40, false, false, 200, 40},
        {"8 add keeps larger old", 8, 40, true, false, 200, 200},
        {"8 add takes larger new", 8, 240, true, false, 200, 240},
        {"16 high byte", 16, 0x80FF, false, false, 0, 0x80},
        {"16 just under a step", 16, 0x7FFF, false, false, 0, 0x7F},
        {"1 set bit", 1, 1, false, false, 0, 255},
        {"1 clear bit replaces", 1, 0, false, false, 99, 0},
        {"1 clear bit under add keeps", 1, 0, true, false, 99, 99},
        {"32 alpha byte", 32, 0x7F123456, false, false, 0, 0x7F},
        {"32 colour without alpha", 32, 0x00FFFFFF, false, false, 0, 0},
        {"32 white opaque bright", 32, 0xFFFFFFFF, false, true, 0, 0},
        {"32 black opaque bright", 32, 0xFF000000, false, true, 0, 255},
        {"32 alpha 128 luma 0 bright", 32, 0x80000000, false, true, 0, 128},
        // luma of grey 0x808080 is 128: 255 * 127 / 255 = 127.
        {"32 mid grey bright", 32, 0xFF808080, false, true, 0, 127},
        // 200 * (255 - 128) / 255 = 99.6, truncated.
        {"32 bright truncates", 32, 0xC8808080, false, true, 0, 99},
        // add first, then darken: max(250, 0x80) = 250, 250 * 127 / 255 = 124.5.
        {"32 add then bright", 32, 0x80808080, true, true, 250, 124},
        {"32 bright off ignores luma", 32, 0xFFFFFFFF, false, false, 0, 255},
        {"64 alpha 0x8000", 64, 0x8000000000000000ull, false, false, 0, 128},
        {"64 alpha 0x7FFF", 64, 0x7FFF000000000000ull, false, false, 0, 127},
        {"64 white bright", 64, k64White, false, true, 0, 0},
        {"64 black bright", 64, k64Black, false, true, 0, 255},
        // luma 0x8000: 255 * 0x7FFF / 65535 = 127.49.
        {"64 mid grey bright", 64, 0xFFFF800080008000ull, false, true, 0, 127},
        {"64 add keeps larger", 64, 0x1000000000000000ull, true, false, 77, 77},
    };
    for (const TCase& c : cases) EXPECT_EQ(CoverOnePixel(c), c.expected) << c.name;
}

// Even in replace mode, a source tile with neither pixels nor a fill is passed over, while a tile
// with a single pixel replaces its whole mask tile, zeros included.
TEST(CoverageFrom, EmptySourceLeavesMaskTilesAlone) {
    CImageTile8 mask(kW, kH);
    mask.FillRect(0, 0, kW, kH, 33);
    CImageTile8 source(kW, kH);
    source.SetPixel(130, 10, 200);  // only tile (1, 0) has pixels
    ASSERT_TRUE(CoverageFrom8(mask, source, 0, 0, false));
    EXPECT_EQ(mask.GetPixel(10, 10), 33);  // tile (0, 0): empty source, untouched
    EXPECT_EQ(mask.GetPixel(131, 10), 0);  // tile (1, 0): replaced
    EXPECT_EQ(mask.GetPixel(130, 10), 200);
    EXPECT_EQ(mask.GetPixel(10, 150), 33);
}

// Offsets count tiles, not pixels: an offset of 1 moves source pixel (3, 4) to mask pixel (131,
// 132).
TEST(CoverageFrom, TileOffsetsShiftTheSource) {
    // A source one tile right and one down of the mask's origin.
    CImageTile8 mask(kW, kH);
    CImageTile8 source(kW, kH);
    source.SetPixel(3, 4, 90);
    ASSERT_TRUE(CoverageFrom8(mask, source, 1, 1, false));
    EXPECT_EQ(mask.GetPixel(128 + 3, 128 + 4), 90);
    EXPECT_EQ(mask.GetPixel(3, 4), 0);
    // Negative offsets: source tile (1, 1) lands on mask tile (0, 0).
    CImageTile8 mask2(kW, kH);
    CImageTile8 source2(kW, kH);
    source2.SetPixel(128 + 6, 128 + 2, 150);
    ASSERT_TRUE(CoverageFrom8(mask2, source2, -1, -1, false));
    EXPECT_EQ(mask2.GetPixel(6, 2), 150);
    // The 1 x 1 bounds prove that nothing besides the moved pixel was written.
    EXPECT_EQ(mask2.GetContentBounds(), TRect(6, 2, 1, 1));
}

TEST(CoverageFrom, FilledTilesAndOutsideDefaultFill) {
    CImageTile8 mask(kW, kH);
    CImageTile8 source(kW, kH);
    source.SetTileValue(1, 1, 60);  // uniform tile, no pixels
    ASSERT_TRUE(CoverageFrom8(mask, source, 0, 0, false));
    EXPECT_EQ(mask.GetPixel(128, 128), 60);
    // The last pixel of tile (1, 1) that is still inside the image, as the height ends at 199.
    EXPECT_EQ(mask.GetPixel(255, 199), 60);
    EXPECT_EQ(mask.GetPixel(127, 127), 0);

    // Cells outside a source with a non-zero default fill read that fill.
    CImageTile8 mask2(kW, kH);
    CImageTile8 small(10, 10);
    // Both are set to 70: fills answers for the image's own tiles, defaultFill for cells beyond
    // them.
    small.defaultFill = 70;
    for (int i = 0; i < small.tileCount; ++i) small.fills[i] = 70;
    ASSERT_TRUE(CoverageFrom8(mask2, small, 0, 0, false));
    EXPECT_EQ(mask2.GetPixel(0, 0), 70);
    EXPECT_EQ(mask2.GetPixel(299, 199), 70);
}

// Bit k of a fill byte stands for the pixels with x % 8 == k, so 0x80 sets only x = 7 of each
// eight. A set lowest bit overrides this and sets all pixels, which is why 0x03 gives more than x
// = 0 and 1.
TEST(CoverageFrom, OneBitFillBytesArePatterns) {
    struct TFill {
        uint8_t fill;
        std::vector<uint8_t> firstEight;
    };
    const std::vector<TFill> fills = {
        {1, {255, 255, 255, 255, 255, 255, 255, 255}},     // lowest bit set: all set
        {0x03, {255, 255, 255, 255, 255, 255, 255, 255}},  // likewise
        {0x06, {0, 255, 255, 0, 0, 0, 0, 0}},              // bits 1 and 2
        {0x80, {0, 0, 0, 0, 0, 0, 0, 255}},
    };
    for (const TFill& f : fills) {
        CImageTile8 mask(kW, kH);
        CImageTile1 source(kW, kH);
        source.fills[0] = f.fill;  // as a loaded file may hold it; SetTileValue keeps one bit
        ASSERT_TRUE(CoverageFrom1(mask, source, 0, 0, false));
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(mask.GetPixel(x, 3), f.firstEight[size_t(x)]) << int(f.fill) << " " << x;
            // 120 is a multiple of 8, so the pattern starts afresh there and ends on the tile's
            // last column, 127.
            EXPECT_EQ(mask.GetPixel(x + 120, 100), f.firstEight[size_t(x)]) << int(f.fill);
        }
    }
}

TEST(CoverageFrom, CountsAllocatedSourceTilesUnlessSwitchedOff) {
    for (const bool noCount : {false, true}) {
        CImageTile8 mask(kW, kH);
        CImageTile32 source(kW, kH);
        source.SetPixel(1, 1, 0xFF000000);
        source.noCount = noCount;
        // Read after SetPixel, so that only the call under test can move the counter.
        const uint64_t before = source.GetCounter(0, 0);
        const uint64_t emptyBefore = source.GetCounter(1, 0);
        ASSERT_TRUE(CoverageFrom32(mask, source, 0, 0, false, false));
        // The counter must have grown when noCount is false and must not have when it is true.
        EXPECT_EQ(source.GetCounter(0, 0) > before, !noCount);
        EXPECT_EQ(source.GetCounter(1, 0), emptyBefore);
    }
}

// A default-constructed image is refused both as mask and as source, and a refused call leaves the
// sized mask without content.
TEST(CoverageFrom, ImagesWithoutTablesRefuse) {
    CImageTile8 mask;
    CImageTile8 source(kW, kH);
    source.SetPixel(0, 0, 9);
    EXPECT_FALSE(CoverageFrom8(mask, source, 0, 0, false));
    CImageTile8 sized(kW, kH);
    CImageTile64 none;
    EXPECT_FALSE(CoverageFrom64(sized, none, 0, 0, true, true));
    EXPECT_FALSE(sized.HasContent());
}

TEST(CoverageFrom, MaskTileThatCannotBeHadFails) {
    CImageTile8 mask(kW, kH);
    CImageTile8 source(kW, kH);
    source.SetPixel(0, 0, 9);
    // Set on the mask alone, once the source already holds its pixel, so the failure can only come
    // from getting the mask's tile.
    mask.SimulateAllocationFailure(true);
    EXPECT_FALSE(CoverageFrom8(mask, source, 0, 0, false));
    EXPECT_FALSE(mask.HasAnyTile());
}

}  // namespace coverage_from_test
}  // namespace neet
