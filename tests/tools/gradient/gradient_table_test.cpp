/*
 * Checks the gradient renderers by drawing into small tiled images and reading single pixels back.
 * Most tests build a request with Request, pass it with a 65536-entry colour table to a renderer,
 * and compare pixels with worked values. Where the table stores its own index as the colour, a
 * pixel reveals which entry the geometry and spread chose, so position arithmetic is tested apart
 * from blending. Other tables use flat, stepped or partly transparent colours to expose selection,
 * alpha lock, averaging and threading. The 32-bit and 64-bit paths share expected indices, and one
 * test also holds the plain-image renderer to them.
 */
#include "tools/gradient/gradient_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/system/parallel.h"
#include "image/plain/gradient_draw.h"

namespace gradient_table_test {

using namespace neet;

// Entry i is opaque with i in its low 16 bits, so a pixel shows the index it was given.
std::vector<uint32_t> IndexTable32() {
    std::vector<uint32_t> t(65536);
    for (uint32_t i = 0; i < 65536; ++i) t[i] = 0xFF000000u | i;
    return t;
}

// The 64-bit twin of IndexTable32: alpha fills the top 16 bits and the index sits in the lowest
// channel, so one expected index serves both depths.
std::vector<uint64_t> IndexTable64() {
    std::vector<uint64_t> t(65536);
    for (uint64_t i = 0; i < 65536; ++i) t[i] = 0xFFFFull << 48 | i;
    return t;
}

// The option field starts at 0, which leaves the alpha lock off; the lock test sets it to 1
// itself.
TGradientParam Request(double x0, double y0, double x1, double y1, int type, int spread,
                       bool aa = false) {
    TGradientParam r;
    r.Set(x0, y0, x1, y1, type, spread);
    r.antiAlias = aa ? 1 : 0;
    r.option = 0;
    return r;
}

TEST(GradientTableTest, IndexOfEachTypeAndSpreadReachesThePixel) {
    // The known positions of each shape, moved by (20, 20) so that all lie in the image.
    struct TCase {
        // Types run linear, radial, conic and spreads run pad, repeat, reflect, numbered from 0.
        // The index is the position along the line times 65535, cut to a whole number.
        int type, spread;
        double x0, y0, x1, y1;
        int px, py;
        uint32_t index;
    };
    const TCase cases[] = {
        {0, 0, 20, 20, 120, 20, 70, 27, 32767},  {0, 0, 20, 20, 120, 20, 10, 20, 0},
        {0, 1, 20, 20, 120, 20, 10, 20, 58983},  {0, 2, 20, 20, 120, 20, 10, 20, 6553},
        {0, 0, 20, 20, 120, 20, 125, 20, 65535}, {1, 0, 20, 20, 20, 30, 20, 20, 0},
        {1, 0, 20, 20, 20, 30, 26, 28, 65535},   {1, 0, 20, 20, 20, 30, 20, 35, 65535},
        {1, 1, 20, 20, 20, 30, 20, 35, 32766},   {1, 2, 20, 20, 20, 30, 20, 35, 32769},
        {2, 0, 20, 20, 30, 20, 20, 30, 16383},   {2, 0, 20, 20, 30, 20, 20, 10, 49151},
        {2, 0, 20, 20, 30, 20, 20, 20, 0},       {2, 1, 20, 20, 30, 20, 20, 10, 49151},
        {2, 2, 20, 20, 30, 20, 20, 10, 49151},
    };
    const std::vector<uint32_t> table = IndexTable32();
    const std::vector<uint64_t> table64 = IndexTable64();
    for (const TCase& c : cases) {
        const TGradientParam r = Request(c.x0, c.y0, c.x1, c.y1, c.type, c.spread);
        // A new image for each case, so no earlier drawing shows. The entries are opaque, so the
        // pixel equals the table entry exactly.
        CImageTile<CImage32, 128> image;
        ASSERT_TRUE(image.Resize(300, 140));
        ASSERT_TRUE(
            RenderGradientTiles32(image, nullptr, TRect(300, 140), 0, 0, r, table, nullptr));
        EXPECT_EQ(image.GetPixel(c.px, c.py), 0xFF000000u | c.index)
            << c.type << "/" << c.spread << " at " << c.px << "," << c.py;
        CImageTile<CImage64, 128> image64;
        ASSERT_TRUE(image64.Resize(300, 140));
        ASSERT_TRUE(
            RenderGradientTiles64(image64, nullptr, TRect(300, 140), 0, 0, r, table64, nullptr));
        EXPECT_EQ(image64.GetPixel(c.px, c.py), 0xFFFFull << 48 | c.index)
            << c.type << "/" << c.spread << " at " << c.px << "," << c.py;
    }
}

TEST(GradientTableTest, PoolOnOrOffGivesTheSamePixels) {
    // Anti-aliased conic and radial lines, one of them under a pixel long, across tile edges.
    std::vector<uint32_t> table(65536);
    // Bit 14 switches the entries between opaque and quarter-strength white in runs of 16384, so
    // one gradient covers both replacing and blending.
    for (uint32_t i = 0; i < 65536; ++i) table[i] = (i & 0x4000 ? 0xFF000000u : 0x40FFFFFFu) | i;
    const TGradientParam requests[] = {Request(130.5, 70.2, 200, 10, 2, 1, true),
                                       Request(127.3, 127.9, 127.6, 128.1, 1, 2, true),
                                       Request(10, 250, 300, 20, 0, 2, true)};
    // 300 x 260 needs three tiles each way, the last ones partial, which gives the pool several
    // tiles to share out.
    CImageTile<CImage8, 128> selection;
    ASSERT_TRUE(selection.Resize(300, 260));
    // The selected rectangle starts and ends inside tiles, so some tiles are only partly drawn.
    selection.FillRect(40, 30, 200, 200, 9);
    for (const TGradientParam& r : requests) {
        std::vector<uint32_t> pixels[2];
        for (bool threads : {false, true}) {
            SetMultiThreaded(threads);
            CImageTile<CImage32, 128> image;
            ASSERT_TRUE(image.Resize(300, 260));
            // Only the left 150 columns hold translucent paint, so the gradient is blended over
            // both existing colour and empty pixels.
            image.FillRect(0, 0, 150, 260, 0x80204060u);
            ASSERT_TRUE(
                RenderGradientTiles32(image, &selection, TRect(300, 260), 0, 0, r, table, nullptr));
            for (int y = 0; y < 260; ++y)
                for (int x = 0; x < 300; ++x) pixels[threads].push_back(image.GetPixel(x, y));
        }
        SetMultiThreaded(true);
        EXPECT_EQ(pixels[0], pixels[1]);
    }
}

TEST(GradientTableTest, SelectionGatesAndTheLockKeepsAlpha) {
    // With one colour throughout, the index cannot matter; only the selection and the lock decide
    // the result.
    const std::vector<uint32_t> table(65536, 0xFF336699u);
    CImageTile<CImage8, 128> selection;
    ASSERT_TRUE(selection.Resize(200, 200));
    // With the offset (5, 2), image pixel (10, 10) reads selection pixel (15, 12), and (11, 10)
    // reads (16, 12).
    selection.SetPixel(15, 12, 1);    // any non-zero value draws fully
    selection.SetPixel(16, 12, 255);  // the selection lies 5 right and 2 down of the target
    CImageTile<CImage32, 128> image;
    ASSERT_TRUE(image.Resize(100, 100));
    image.SetPixel(11, 10, 0x80000000u);
    TGradientParam r = Request(0, 0, 50, 0, 0, 0);
    r.option = 1;
    ASSERT_TRUE(RenderGradientTiles32(image, &selection, TRect(100, 100), 5, 2, r, table, nullptr));
    // Only alpha is compared, so the colour bits of a transparent pixel are left open.
    EXPECT_EQ(image.GetPixel(10, 10) >> 24, 0u);  // transparent stays so under the lock
    // The opaque entry replaces the colour while the pixel keeps its own alpha of 0x80.
    EXPECT_EQ(image.GetPixel(11, 10), 0x80336699u);
    EXPECT_EQ(image.GetPixel(12, 10), 0u);  // not selected
    // Drawing again on the same image without the lock fills the pixel that stayed transparent,
    // which shows that its selection value of 1 was enough.
    r.option = 0;
    ASSERT_TRUE(RenderGradientTiles32(image, &selection, TRect(100, 100), 5, 2, r, table, nullptr));
    EXPECT_EQ(image.GetPixel(10, 10), 0xFF336699u);
    EXPECT_EQ(image.GetPixel(12, 10), 0u);
}

TEST(GradientTableTest, BadInputLeavesTheImageUntouched) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The short table is paired with a valid request, so its size alone must cause the refusal.
    const std::vector<uint32_t> good(65536, 0xFF00FF00u), shortTable(100, 0xFF00FF00u);
    struct TCase {
        const char* what;
        TGradientParam request;
        const std::vector<uint32_t>* table;
    };
    const TCase cases[] = {
        {"same point", Request(5, 5, 5, 5, 0, 0), &good},
        {"nan", Request(nan, 5, 50, 5, 0, 0), &good},
        {"10^12 apart", Request(0, 0, 1e12, 0, 1, 0), &good},
        {"0.0003 px apart", Request(5, 5, 5.0003, 5, 2, 0), &good},
        {"short table", Request(0, 0, 50, 0, 0, 0), &shortTable},
    };
    for (const TCase& c : cases) {
        CImageTile<CImage32, 128> image;
        ASSERT_TRUE(image.Resize(64, 64));
        // A refusal has two parts: the call returns false, and the image still holds no content.
        EXPECT_FALSE(RenderGradientTiles32(image, nullptr, TRect(64, 64), 0, 0, c.request, *c.table,
                                           nullptr))
            << c.what;
        EXPECT_FALSE(image.HasContent()) << c.what;
    }
    // A spread outside the three counts as pad rather than indexing past the table.
    CImageTile<CImage32, 128> image;
    ASSERT_TRUE(image.Resize(64, 64));
    const std::vector<uint32_t> table = IndexTable32();
    ASSERT_TRUE(RenderGradientTiles32(image, nullptr, TRect(64, 64), 0, 0,
                                      Request(10, 0, 20, 0, 0, 7), table, nullptr));
    EXPECT_EQ(image.GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(image.GetPixel(40, 0), 0xFF00FFFFu);
}

TEST(GradientTableTest, AntialiasedLookup64) {
    // Black to white with a hard step at entry 30000, which x = 45.78 reaches.
    std::vector<uint64_t> table(65536);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = i < 30000 ? 0xFFFF000000000000ull : 0xFFFFFFFFFFFFFFFFull;
    const TGradientParam r = Request(0, 0, 100, 0, 0, 0, true);
    TGradientGeometry g;
    // The lookups below take this geometry along with the request, so it has to be built first.
    ASSERT_TRUE(MakeGradientGeometry(g, r));
    // Pixel 44 ends before the step: x = 44.9 gives entry 29425. Pixel 46 begins after it, at
    // entry 30146. Both are therefore plain colours.
    EXPECT_EQ(LookupGradientColorAA64(r, g, table, 44, 3), table[0]);
    EXPECT_EQ(LookupGradientColorAA64(r, g, table, 46, 3), table[65535]);
    // Pixel 45: samples 45.0 .. 45.7 black, 45.8 and 45.9 white.
    EXPECT_EQ(LookupGradientColorAA64(r, g, table, 45, 3), 0xFFFF333333333333ull);
    // Every sample clear gives clear black, whatever the colours.
    std::vector<uint64_t> clear(65536, 0x0000FFFF00000000ull);
    // The colours still differ across the step while alpha is 0, so any colour leaking into the
    // average would show.
    for (size_t i = 30000; i < clear.size(); ++i) clear[i] = 0x0000FFFFFFFFFFFFull;
    EXPECT_EQ(LookupGradientColorAA64(r, g, clear, 45, 3), 0u);
}

// A one-pixel line 32767, 32768 and 40000 pixels left of the image: the tile renderers at both
// depths and the plain-image renderer read the same reduced index at every pixel (40000 lengths:
// repeat 25536, reflect 39999), and the repeat goes on one step per pixel to the right.
TEST(GradientTableTest, FarLinesRepeatAndReflectAlikeInEveryRenderer) {
    const std::vector<uint32_t> table = IndexTable32();
    const std::vector<uint64_t> table64 = IndexTable64();
    struct TCase {
        int lengths, type, spread;
        uint32_t atZero;
    };
    // At x = 0 the raw value is lengths x 65535, negative on no row. For 40000 that is 2621400000,
    // beyond a signed 32-bit integer, while 32768 lengths still fit. Reflect at 32768 lengths: the
    // remainder is 32768 in an odd period, so it mirrors to 65535 - 32768 = 32767.
    const TCase cases[] = {
        {32767, kGradientLinear, kSpreadRepeat, 32769},
        {32767, kGradientRadial, kSpreadReflect, 32769},
        {32768, kGradientLinear, kSpreadReflect, 32767},
        {32768, kGradientRadial, kSpreadRepeat, 32768},
        {40000, kGradientLinear, kSpreadRepeat, 25536},
        {40000, kGradientLinear, kSpreadReflect, 39999},
        {40000, kGradientRadial, kSpreadRepeat, 25536},
        {40000, kGradientRadial, kSpreadReflect, 39999},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.lengths << " lengths, type " << c.type << " spread " << c.spread);
        // The line is one pixel long, so the distance in lengths from its start to x = 0 is simply
        // c.lengths, for linear and radial alike.
        const double start = -double(c.lengths);
        const TGradientParam r = Request(start, 0, start + 1, 0, c.type, c.spread);
        CImageTile<CImage32, 128> tiles;
        ASSERT_TRUE(tiles.Resize(4, 1));
        ASSERT_TRUE(RenderGradientTiles32(tiles, nullptr, TRect(4, 1), 0, 0, r, table, nullptr));
        CImageTile<CImage64, 128> tiles64;
        ASSERT_TRUE(tiles64.Resize(4, 1));
        ASSERT_TRUE(
            RenderGradientTiles64(tiles64, nullptr, TRect(4, 1), 0, 0, r, table64, nullptr));
        CImage32 plain(4, 1);
        ASSERT_TRUE(DrawGradientTable32(plain, nullptr, TRect(4, 1), 0, 0, r, table));
        // Only the 32-bit tiles are held to the worked number; the loop below ties the other two
        // renderers to them.
        EXPECT_EQ(tiles.GetPixel(0, 0) & 0xFFFFu, c.atZero);
        for (int x = 0; x < 4; ++x) {
            const uint32_t index = tiles.GetPixel(x, 0) & 0xFFFFu;
            EXPECT_EQ(uint32_t(tiles64.GetPixel(x, 0) & 0xFFFFu), index) << x;
            EXPECT_EQ(*plain.PixelPtr(x, 0) & 0xFFFFu, index) << x;
        }
        // One pixel further is 65535 further along the raw value: one step back in repeat.
        if (c.spread == kSpreadRepeat)
            EXPECT_EQ(tiles.GetPixel(1, 0) & 0xFFFFu, (c.atZero + 65535u) & 0xFFFFu);
    }
}

}  // namespace gradient_table_test
