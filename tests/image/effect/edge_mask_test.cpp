// The watercolour edge kernels against their tables and against slow references written from the
// rules: edge values from whole-image lookups, the spread as two scatter passes.
#include "image/effect/edge_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/system/parallel.h"
#include "image/pixel/blend.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

using Tiled8 = CImageTile<CImage8, 128>;
using Tiled32 = CImageTile<CImage32, 128>;
using Tiled64 = CImageTile<CImage64, 128>;

// A linear congruential generator on wrapping 32-bit arithmetic. The same seed gives the same
// images on every run, so a failing case can be repeated. The shift drops the low eight bits,
// which repeat with short periods in a generator of this form.
struct TRandom {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // n must be positive: zero divides by zero. Next yields 24 bits, so a bound as large as 65536
    // still reaches its whole range.
    int Below(int n) { return int(Next() % uint32_t(n)); }
};

// Opaque and half-transparent blobs, some crossing tile borders.
void PaintBlobs(Tiled32& image, uint32_t seed, int count) {
    // Each draw goes into a named variable before its use, which fixes the order of the calls.
    // Drawn inside an argument list, the order would be unspecified and the image could differ
    // between compilers.
    TRandom rnd{seed};
    for (int i = 0; i < count; ++i) {
        const int x = rnd.Below(image.width), y = rnd.Below(image.height);
        // The corner lies inside the image but the blob may run past the right or bottom side, so
        // this relies on FillRect clipping.
        const int w = 1 + rnd.Below(60), h = 1 + rnd.Below(60);
        // About a third of the blobs are opaque. The others take an alpha from 0 to 255, and a
        // draw of 0 paints a fully transparent rectangle.
        const uint32_t alpha = rnd.Below(3) == 0 ? 255u : uint32_t(rnd.Below(256));
        image.FillRect(x, y, w, h, (alpha << 24) | (rnd.Next() & 0xFFFFFFu));
    }
}

// The mask every pixel's EdgeValue32 gives, kept above the threshold.
std::vector<uint8_t> ReferenceMask(const Tiled32& image, int threshold, bool ignoreBorder) {
    int curve[256];
    MakeEdgeCurve(curve);
    std::vector<uint8_t> out(size_t(image.width) * size_t(image.height), 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int v = EdgeValue32(image, x, y, curve, ignoreBorder);
            // The comparison is strict: a value equal to the threshold stays 0, like a pixel
            // without an edge.
            if (v > threshold) out[size_t(y) * size_t(image.width) + size_t(x)] = uint8_t(v);
        }
    return out;
}

// The spread as written: rows of the area offer along rows (from the area's tile columns), then
// the columns of the area offer along columns; the mask keeps the larger value.
void ReferenceSpread(std::vector<uint8_t>& m, int width, int height, int edgeWidth,
                     const TRect& area, bool falloff = true) {
    // The reach is the width less one, held to 0..10. At reach 0 the mask stays as it is.
    const int n = EdgeSpreadReach(edgeWidth);
    if (n == 0) return;
    const uint8_t* w = EdgeSpreadWeights(n);
    // The first pass takes its sources from whole tile columns, not just from the area. An area
    // from x = 100 to 249 in a 300-wide image reads columns 0 to 255, while one at column 128
    // alone reads 128 to 255 and gets nothing from column 127.
    const int sx0 = area.x / 128 * 128;
    const int sx1 = std::min(((area.Right() - 1) / 128 + 1) * 128, width);
    // The row pass writes to a separate buffer. Written back into m, a spread value would become a
    // source for the pixels after it and travel further than n.
    std::vector<uint8_t> t(m.size(), 0);
    for (int y = area.y; y < area.Bottom(); ++y)
        for (int x = sx0; x < sx1; ++x) {
            const int v = m[size_t(y * width + x)];
            if (!v) continue;
            for (int k = -n; k <= n; ++k) {
                const int xx = x + k;
                if (xx < 0 || xx >= width) continue;
                // The division truncates, once in each pass. A value of 200 at weight 127 gives
                // 99, and 99 at weight 127 in the second pass gives 49.
                const int o = falloff ? w[std::abs(k)] * v / 255 : v;
                uint8_t& d = t[size_t(y * width + xx)];
                d = uint8_t(std::max<int>(d, o));
            }
        }
    // Only rows of the area hold values in t, but their offers land up to n rows above and below
    // it. An area of rows 127 and 128 at reach 10 can change rows 117 to 138. Columns outside the
    // area stay untouched.
    for (int y = 0; y < height; ++y)
        for (int x = area.x; x < area.Right(); ++x) {
            const int v = t[size_t(y * width + x)];
            if (!v) continue;
            for (int k = -n; k <= n; ++k) {
                const int yy = y + k;
                if (yy < 0 || yy >= height) continue;
                const int o = falloff ? w[std::abs(k)] * v / 255 : v;
                uint8_t& d = m[size_t(yy * width + x)];
                // m still holds the original mask here, so taking the larger value means that
                // spreading can raise a pixel but not lower it.
                d = uint8_t(std::max<int>(d, o));
            }
        }
}

// Flattens the mask row by row, so that pixel (x, y) sits at y * width + x, the same layout as the
// reference functions use.
std::vector<uint8_t> MaskPixels(const Tiled8& mask) {
    std::vector<uint8_t> out;
    out.reserve(size_t(mask.width) * size_t(mask.height));
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) out.push_back(mask.GetPixel(x, y));
    return out;
}

// Sets four fields and leaves the rest at the struct's defaults. The spread test that compares
// both fall-off modes sets falloff itself.
TEdgeEffectParam Param(int kind, int width, int strength = 255, bool ignore = false) {
    TEdgeEffectParam p;
    p.kind = kind;
    p.width = width;
    p.strength = strength;
    p.ignoreBorder = ignore;
    return p;
}

TEST(EdgeMaskTables, CurveFollowsThePowerOfTwoAndAHalf) {
    int curve[256];
    MakeEdgeCurve(curve);
    // The values are 255 * (g / 255)^2.5 with the fraction cut off. For g = 128 that is 45.5,
    // stored as 45, and for g = 200 it is 138.9, stored as 138. Rounding to nearest would break
    // several of these rows.
    const struct {
        int g, value;
    } cases[] = {{0, 0}, {20, 0}, {85, 16}, {86, 16}, {87, 17}, {128, 45}, {200, 138}, {255, 255}};
    for (const auto& c : cases) EXPECT_EQ(curve[c.g], c.value) << "g " << c.g;
    for (int i = 1; i < 256; ++i) EXPECT_LE(curve[i - 1], curve[i]) << i;
}

TEST(EdgeMaskTables, SpreadWeightsByReach) {
    // Row n holds the weights for distances 0 to n: a flat part at 255, then equal steps down.
    // From reach 2 on, the step is 255 / (falling entries + 1) in whole numbers. Reach 5 has three
    // falling entries, so the step is 63 and the weights are 189, 126 and 63. Reach 1 holds 128,
    // where that rule would give 127.
    const std::vector<std::vector<int>> table = {
        {255},
        {255, 128},
        {255, 255, 127},
        {255, 255, 170, 85},
        {255, 255, 255, 170, 85},
        {255, 255, 255, 189, 126, 63},
        {255, 255, 255, 255, 189, 126, 63},
        {255, 255, 255, 255, 204, 153, 102, 51},
        {255, 255, 255, 255, 255, 204, 153, 102, 51},
        {255, 255, 255, 255, 255, 210, 168, 126, 84, 42},
        {255, 255, 255, 255, 255, 255, 210, 168, 126, 84, 42},
    };
    for (int n = 0; n <= 10; ++n) {
        const uint8_t* w = EdgeSpreadWeights(n);
        for (int k = 0; k <= n; ++k) EXPECT_EQ(w[k], table[size_t(n)][size_t(k)]) << n << " " << k;
    }
    // Out-of-range reaches are held to the table.
    EXPECT_EQ(EdgeSpreadWeights(-3), EdgeSpreadWeights(0));
    // Both sides are pointers, so this compares addresses: an out-of-range reach must return the
    // very row of the nearest valid one, not an equal copy.
    EXPECT_EQ(EdgeSpreadWeights(99), EdgeSpreadWeights(10));
    const struct {
        int width, reach;
    } reaches[] = {{-5, 0}, {0, 0},   {1, 0},   {2, 1},    {3, 2},
                   {10, 9}, {11, 10}, {12, 10}, {1000, 10}};
    for (const auto& r : reaches) EXPECT_EQ(EdgeSpreadReach(r.width), r.reach) << r.width;
}

TEST(EdgeMaskValues, OpaqueSquareSoftFallAndSteepFall) {
    int curve[256];
    MakeEdgeCurve(curve);
    Tiled32 square(40, 40);
    square.FillRect(10, 10, 20, 20, 0xFF336699u);
    // The square covers columns and rows 10 to 29. Its opaque outline pixels have a neighbour of
    // alpha 0, which gives the full 255, while the transparent pixel on the other side of the
    // outline gives 0.
    EXPECT_EQ(EdgeValue32(square, 10, 15, curve, false), 255);  // inside, next to the outline
    EXPECT_EQ(EdgeValue32(square, 29, 29, curve, false), 255);
    EXPECT_EQ(EdgeValue32(square, 15, 15, curve, false), 0);  // interior
    EXPECT_EQ(EdgeValue32(square, 9, 15, curve, false), 0);   // transparent
    EXPECT_EQ(EdgeValue32(square, -1, 15, curve, false), 0);  // outside the image

    // Columns of falling alpha, every row alike: the pixel in column 1 sees left - right.
    const struct {
        int left, centre, right, value;
    } falls[] = {{160, 150, 140, 0},   // soft: g = 20
                 {255, 155, 55, 138},  // steep: g = 200
                 {200, 150, 114, 16},  // g = 86: on the curve's step to 17
                 {200, 150, 113, 17},
                 {200, 150, 0, 255}};  // a transparent neighbour
    for (const auto& f : falls) {
        // All colour channels are 0 here, so the value can come from alpha alone. The pixel tested
        // lies in the middle column and away from the top and bottom, which keeps the image border
        // out of the result.
        Tiled32 image(3, 9);
        image.FillRect(0, 0, 1, 9, uint32_t(f.left) << 24);
        image.FillRect(1, 0, 1, 9, uint32_t(f.centre) << 24);
        image.FillRect(2, 0, 1, 9, uint32_t(f.right) << 24);
        EXPECT_EQ(EdgeValue32(image, 1, 4, curve, false), f.value) << f.left << " " << f.right;
        // Extraction keeps only values above the threshold: 16 is dropped, 17 kept.
        Tiled8 mask(3, 9);
        ASSERT_TRUE(ExtractEdgeMask32(image, mask, nullptr, kEdgeMaskThreshold, Param(0, 1)));
        EXPECT_EQ(mask.GetPixel(1, 4), f.value > kEdgeMaskThreshold ? f.value : 0) << f.right;
    }
}

TEST(EdgeMaskValues, SixtyFourBitDifferencesAreShiftedByEight) {
    int curve[256];
    MakeEdgeCurve(curve);
    // The shift turns 16-bit alpha differences into indices for the same 256-entry curve: 255 >> 8
    // is 0, and 200 * 256 >> 8 is 200, which gives 138 as at 32 bits.
    const struct {
        uint64_t left, right;
        int value;
    } cases[] = {{0x8000, 0x8000 + 255, 0},          // under one 8-bit step: no edge
                 {0xFFFF, 0xFFFF - 200 * 256, 138},  // g = 200
                 {0xFFFF, 0, 255}};
    for (const auto& c : cases) {
        Tiled64 image(3, 9);
        image.FillRect(0, 0, 1, 9, c.left << 48);
        // The centre needs an alpha above 0, since a transparent pixel has no edge value of its
        // own.
        image.FillRect(1, 0, 1, 9, uint64_t(0x9000) << 48);
        image.FillRect(2, 0, 1, 9, c.right << 48);
        EXPECT_EQ(EdgeValue64(image, 1, 4, curve, false), c.value) << c.left << " " << c.right;
    }
}

TEST(EdgeMaskExtract, IgnoreBorderDropsTheImageBorderOnly) {
    Tiled32 full(200, 150);
    full.FillRect(0, 0, 200, 150, 0xFF808080u);
    for (const bool ignore : {false, true}) {
        Tiled8 mask(200, 150);
        ASSERT_TRUE(
            ExtractEdgeMask32(full, mask, nullptr, kEdgeMaskThreshold, Param(0, 3, 255, ignore)));
        // Without the flag, the outside of the image counts as transparent, so an opaque image
        // gets an outline along its border.
        const int border = ignore ? 0 : 255;
        EXPECT_EQ(mask.GetPixel(0, 70), border);
        EXPECT_EQ(mask.GetPixel(199, 70), border);
        EXPECT_EQ(mask.GetPixel(100, 0), border);
        EXPECT_EQ(mask.GetPixel(100, 149), border);
        // The parameter asks for width 3, yet the mark is one pixel wide: extraction finds the
        // outline, and SpreadEdgeMask is what widens it.
        EXPECT_EQ(mask.GetPixel(1, 70), 0);
        EXPECT_EQ(mask.GetPixel(127, 70), 0);  // tile borders inside the image have no edge
        EXPECT_EQ(mask.GetPixel(128, 128), 0);
    }
}

// The tiles' fast path against per-pixel lookups, on sizes that end inside a tile.
TEST(EdgeMaskExtract, EqualsPerPixelLookupsAcrossTileBorders) {
    for (const bool ignore : {false, true}) {
        for (const uint32_t seed : {1u, 2u, 3u}) {
            // Two full tiles each way, then a partial one of 45 columns and 3 rows.
            Tiled32 image(301, 259);
            PaintBlobs(image, seed, 40);
            // The rectangle covers rows 100 to 139, so it crosses the tile border at row 128 as
            // well.
            image.FillRect(120, 100, 20, 40, 0xFF000000u);  // straddles column 128
            Tiled8 mask(301, 259);
            ASSERT_TRUE(ExtractEdgeMask32(image, mask, nullptr, kEdgeMaskThreshold,
                                          Param(0, 1, 255, ignore)));
            // The reference calls EdgeValue32, so this shows only that extraction agrees with the
            // single-pixel rule. The rule itself is checked against worked numbers in the
            // EdgeMaskValues tests.
            EXPECT_EQ(MaskPixels(mask), ReferenceMask(image, kEdgeMaskThreshold, ignore))
                << "seed " << seed << " ignore " << ignore;
        }
    }
}

// The same for 64-bit alphas, whose differences below 256 vanish in the shift: ramps that rise
// by less than 256 per pixel, by more, and blobs at random alphas.
TEST(EdgeMaskExtract, SixtyFourBitEqualsPerPixelLookups) {
    Tiled64 image(301, 259);
    TRandom rnd{5};
    for (int i = 0; i < 40; ++i) {
        const int x = rnd.Below(301), y = rnd.Below(259), w = 1 + rnd.Below(60);
        const int h = 1 + rnd.Below(60);
        const uint64_t alpha = uint64_t(rnd.Below(65536));
        image.FillRect(x, y, w, h, alpha << 48 | 0x123456789ABCull);
    }
    for (int x = 0; x < 301; ++x) {
        // Past x = 253 the sum exceeds 65535 and the shift drops the top bit: x = 254 gives 65770,
        // which leaves alpha 234. The row therefore also holds one steep drop. Row 11 wraps the
        // same way at x = 252.
        image.SetPixel(x, 10, uint64_t(1000 + 255 * x) << 48);  // under 256 per pixel
        image.SetPixel(x, 11, uint64_t(1000 + 257 * x) << 48);  // over
        image.SetPixel(x, 200, uint64_t(65535 - 100 * (x % 3)) << 48);
    }
    for (const bool ignore : {false, true}) {
        int curve[256];
        MakeEdgeCurve(curve);
        Tiled8 mask(301, 259);
        ASSERT_TRUE(
            ExtractEdgeMask64(image, mask, nullptr, kEdgeMaskThreshold, Param(0, 1, 255, ignore)));
        // Mismatches are counted and checked once, so a broken kernel gives one failure, not tens
        // of thousands.
        int wrong = 0, edges = 0;
        for (int y = 0; y < 259; ++y)
            for (int x = 0; x < 301; ++x) {
                const int v = EdgeValue64(image, x, y, curve, ignore);
                const int want = v > kEdgeMaskThreshold ? v : 0;
                wrong += mask.GetPixel(x, y) != want;
                edges += want != 0;
            }
        EXPECT_EQ(wrong, 0) << "ignore " << ignore;
        // Guards against an empty comparison: with hardly any edges, a kernel that writes nothing
        // would pass the check above.
        EXPECT_GT(edges, 1000);
    }
}

TEST(EdgeMaskExtract, WritesOnlyInsideTheRectangleAndMakesNoImageTile) {
    Tiled32 image(400, 300);
    PaintBlobs(image, 9, 50);
    // A tile of one opaque value, never allocated: its border with the empty tile is an edge.
    image.SetTileValue(3, 0, 0xFF102030u);
    // The count is taken after all painting, so any rise must come from extraction reading a tile
    // that has no pixels of its own.
    const int before = image.CountAllocatedTiles();
    ASSERT_FALSE(image.IsTileAllocated(3, 0));
    // Covers columns 90 to 389 and rows 40 to 189, so it cuts through tiles and takes in the first
    // six columns of the fill tile at x = 384.
    const TRect area(90, 40, 300, 150);
    Tiled8 mask(400, 300);
    ASSERT_TRUE(ExtractEdgeMask32(image, mask, &area, kEdgeMaskThreshold, Param(0, 1)));
    EXPECT_EQ(image.CountAllocatedTiles(), before);
    EXPECT_FALSE(image.IsTileAllocated(3, 0));
    // Built from the whole image: a pixel on the rectangle's rim is still judged by its real
    // neighbours outside, and the rectangle must not act as a border.
    const std::vector<uint8_t> ref = ReferenceMask(image, kEdgeMaskThreshold, false);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const bool inside = area.Contains(x, y);
            const int want = inside ? ref[size_t(y * 400 + x)] : 0;
            ASSERT_EQ(mask.GetPixel(x, y), want) << x << "," << y;
        }
    EXPECT_EQ(mask.GetPixel(384, 50), 255);  // the fill tile's left column meets alpha 0
}

TEST(EdgeMaskExtract, RefusesAMaskOfAnotherSize) {
    Tiled32 image(100, 100);
    // One column short is enough for a refusal, at either pixel depth.
    Tiled8 mask(99, 100);
    EXPECT_FALSE(ExtractEdgeMask32(image, mask, nullptr, kEdgeMaskThreshold, Param(0, 1)));
    Tiled64 image64(100, 100);
    EXPECT_FALSE(ExtractEdgeMask64(image64, mask, nullptr, kEdgeMaskThreshold, Param(0, 1)));
}

TEST(EdgeMaskSpread, WidthOneSpreadsNothingWidthThreeTwoPixels) {
    Tiled8 mask(50, 50);
    mask.SetPixel(20, 20, 200);
    // Width 1 has to run first. It leaves the single pixel as it was, so the width 3 spread below
    // still starts from one source.
    ASSERT_TRUE(SpreadEdgeMask(mask, Param(0, 1), nullptr));
    EXPECT_EQ(mask.GetPixel(21, 20), 0);
    ASSERT_TRUE(SpreadEdgeMask(mask, Param(0, 3), nullptr));
    // Reach 2 has the weights 255, 255 and 127. One step away keeps 200, two steps give 200 * 127
    // / 255 = 99, and two steps on both axes cut it twice, to 49.
    const struct {
        int dx, dy, value;
    } cases[] = {{0, 0, 200}, {1, 0, 200}, {2, 0, 99},  {3, 0, 0}, {0, -2, 99},
                 {1, 1, 200}, {2, 2, 49},  {-2, 1, 99}, {0, 3, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(mask.GetPixel(20 + c.dx, 20 + c.dy), c.value) << c.dx << "," << c.dy;
}

// Gathering per tile against the two scatter passes, whole and over rectangles, with and
// without the fall-off; the mask's values run over the whole byte range, so every product of a
// weight and a value meets the division by 255.
TEST(EdgeMaskSpread, EqualsTheScatterPassesForEveryWidth) {
    // The whole image, a rectangle across tile borders, a single column at the left side of a
    // tile, and two rows on either side of the border at 128.
    const TRect areas[] = {TRect(300, 270), TRect(100, 60, 150, 90), TRect(128, 0, 1, 270),
                           TRect(5, 127, 290, 2)};
    for (const bool falloff : {true, false}) {
        // Widths 1 to 11 give reaches 0 to 10, so each row of the weight table is used.
        for (int width = 1; width <= 11; ++width) {
            for (const TRect& area : areas) {
                Tiled32 image(300, 270);
                PaintBlobs(image, uint32_t(width) * 7u, 30);
                Tiled8 mask(300, 270);
                ASSERT_TRUE(
                    ExtractEdgeMask32(image, mask, nullptr, kEdgeMaskThreshold, Param(0, 1)));
                // Values 0 to 249 go to row 200 from column 20, and 250 to 255 continue at the
                // start of row 201.
                for (int x = 0; x < 256; ++x)
                    mask.SetPixel(20 + x % 250, 200 + x / 250, uint8_t(x));
                // The copy must be taken before SpreadEdgeMask, which changes the mask in place.
                // For the same reason the mask is built again for each area.
                std::vector<uint8_t> ref = MaskPixels(mask);
                TEdgeEffectParam p = Param(0, width);
                p.falloff = falloff;
                ASSERT_TRUE(SpreadEdgeMask(mask, p, &area));
                ReferenceSpread(ref, 300, 270, width, area, falloff);
                ASSERT_EQ(MaskPixels(mask), ref)
                    << "width " << width << " falloff " << falloff << " area " << area.x << ","
                    << area.y << " " << area.w << "x" << area.h;
            }
        }
    }
}

TEST(EdgeMaskPaint, PixelsByTable) {
    // At full mask and strength, kind 0 has coverage 255 / 10 = 25, so grey 200 becomes 200 * 230
    // / 255 = 180, or 0xB4. Kind 1 takes red from 255 to 170, and grey by the same ratio to 133,
    // or 0x85. A mask value of 9 gives 9 / 10 = 0 and leaves the pixel alone.
    const struct {
        const char* what;
        uint32_t pixel;
        int m, kind, strength;
        uint32_t want;
    } cases[] = {
        {"grey, light rim: only darker", 0xFFC8C8C8u, 255, 0, 255, 0xFFB4B4B4u},
        {"grey, strong rim", 0xFFC8C8C8u, 255, 1, 255, 0xFF858585u},
        {"grey keeps its alpha", 0x64C8C8C8u, 255, 0, 255, 0x64B4B4B4u},
        {"saturated red stays saturated", 0xFFFF0000u, 255, 0, 255, 0xFFE60000u},
        {"saturated red, strong rim", 0xFFFF0000u, 255, 1, 255, 0xFFAA0000u},
        {"strength 128: h = 128, coverage 12", 0xFFC8C8C8u, 255, 0, 128, 0xFFBEBEBEu},
        {"strength 0: nothing", 0xFFC8C8C8u, 255, 1, 0, 0xFFC8C8C8u},
        {"weak mask value: coverage 0", 0xFFC8C8C8u, 9, 0, 255, 0xFFC8C8C8u},
        {"no rim kind", 0xFFC8C8C8u, 255, -1, 255, 0xFFC8C8C8u},
        {"unknown kind", 0xFFC8C8C8u, 255, 7, 255, 0xFFC8C8C8u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaintEdgePixel32(c.pixel, c.m, Param(c.kind, 3, c.strength)), c.want) << c.what;
    // A half-saturated colour gains saturation before it darkens.
    const TPixel32 p = TPixel32::FromWord(PaintEdgePixel32(0xFFFF8080u, 255, Param(0, 3)));
    // Red is the largest channel, so the gain in saturation leaves it alone and it shows the
    // darkening by itself: 255 - 25 = 230.
    EXPECT_EQ(p.r, 230);
    EXPECT_NEAR(p.g, 57, 1);  // saturation 0.5 + 0.25: green 64 of 255, then 230 / 255 of it
    EXPECT_EQ(p.g, p.b);
}

TEST(EdgeMaskPaint, SixtyFourBitPixels) {
    // Coverage (255 / 10) * 256 = 6400 of 65535.
    EXPECT_EQ(PaintEdgePixel64(0xFFFFC000C000C000ull, 255, Param(0, 3)), 0xFFFFAD3FAD3FAD3Full);
    // Alpha passes through unchanged, even where it is far from opaque.
    EXPECT_EQ(PaintEdgePixel64(0x1234C000C000C000ull, 255, Param(0, 3)) >> 48, 0x1234u);
    const TPixel64 red =
        TPixel64::FromWord(PaintEdgePixel64(0xFFFFFFFF00000000ull, 255, Param(1, 3)));
    EXPECT_EQ(red.g, 0);
    EXPECT_EQ(red.b, 0);
    EXPECT_LT(red.r, 0xFFFF);
    EXPECT_EQ(PaintEdgePixel64(0xFFFFC000C000C000ull, 255, Param(-1, 3)), 0xFFFFC000C000C000ull);
}

TEST(EdgeMaskPaint, LeavesUnallocatedOutputTilesAndOutsideTheRectangle) {
    Tiled8 mask(300, 200);
    mask.FillRect(0, 0, 300, 200, 255);
    // With every mask tile allocated, an output tile that stays unpainted can only be explained by
    // the output's own state.
    ASSERT_TRUE(mask.AllocateAllTiles());
    Tiled32 output(300, 200);
    output.FillRect(0, 0, 128, 128, 0xFFC8C8C8u);  // one allocated tile
    output.SetTileValue(1, 0, 0xFFC8C8C8u);        // a fill tile
    const TRect area(10, 10, 50, 50);
    ASSERT_TRUE(PaintEdge32(output, mask, Param(0, 3), &area));
    // The area covers columns and rows 10 to 59, so the four checks test both its corners and the
    // first pixels beyond them.
    EXPECT_EQ(output.GetPixel(10, 10), 0xFFB4B4B4u);
    EXPECT_EQ(output.GetPixel(59, 59), 0xFFB4B4B4u);
    EXPECT_EQ(output.GetPixel(60, 59), 0xFFC8C8C8u);
    EXPECT_EQ(output.GetPixel(9, 10), 0xFFC8C8C8u);
    // This call has no rectangle to keep it off tile (1, 0), so the fill tile must be skipped
    // because it is not allocated. Its pixels keep the old colour under a full mask.
    ASSERT_TRUE(PaintEdge32(output, mask, Param(0, 3), nullptr));
    EXPECT_FALSE(output.IsTileAllocated(1, 0));
    EXPECT_EQ(output.GetPixel(200, 50), 0xFFC8C8C8u);
    Tiled32 other(299, 200);
    EXPECT_FALSE(PaintEdge32(other, mask, Param(0, 3), nullptr));
}

// Painting a tile equals painting each pixel by the rule: runs of one colour under runs of one
// mask value, and changes of either alone, at 32 and 64 bits.
TEST(EdgeMaskPaint, EveryPixelOfATileFollowsThePixelRule) {
    Tiled8 mask(300, 200);
    Tiled32 out32(300, 200);
    Tiled64 out64(300, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            // Zeros come in runs of up to 7 pixels, the other values change every 3 columns and
            // lie between 40 and 239, and the colour below changes every 11. Because these lengths
            // differ, mask and colour change both together and apart.
            mask.SetPixel(x, y, uint8_t((x / 7 + y) % 5 == 0 ? 0 : 40 + (x / 3 + y) % 200));
            const uint32_t colour = (x / 11 + y / 4) % 3 == 0 ? 0xFFC03020u : 0x80407050u;
            out32.SetPixel(x, y, colour);
            // Multiplying by 257 widens a byte to 16 bits, so 0xFF becomes 0xFFFF. Only alpha and
            // the lowest channel are filled; the two between stay 0.
            out64.SetPixel(x, y,
                           uint64_t(colour & 0xFF) * 257 | uint64_t(colour >> 24) * 257 << 48);
        }
    for (const int kind : {0, 1}) {
        Tiled32 painted32;
        Tiled64 painted64;
        // Painting works in place, so each kind starts from a fresh copy. The originals must stay
        // unpainted because the expected values are computed from them.
        ASSERT_TRUE(painted32.CopyFrom(out32));
        ASSERT_TRUE(painted64.CopyFrom(out64));
        const TEdgeEffectParam p = Param(kind, 3, 200);
        ASSERT_TRUE(PaintEdge32(painted32, mask, p, nullptr));
        ASSERT_TRUE(PaintEdge64(painted64, mask, p, nullptr));
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                // A mask value of 0 means that the pixel is kept bit for bit, so the rule is not
                // applied there.
                const int m = mask.GetPixel(x, y);
                const uint32_t want32 =
                    m ? PaintEdgePixel32(out32.GetPixel(x, y), m, p) : out32.GetPixel(x, y);
                const uint64_t want64 =
                    m ? PaintEdgePixel64(out64.GetPixel(x, y), m, p) : out64.GetPixel(x, y);
                wrong += painted32.GetPixel(x, y) != want32;
                wrong += painted64.GetPixel(x, y) != want64;
            }
        EXPECT_EQ(wrong, 0) << "kind " << kind;
    }
}

// Every kernel gives the same bytes on one thread as on the pool.
TEST(EdgeMaskThreads, SerialEqualsParallel) {
    std::vector<uint8_t> masks[2];
    std::vector<uint32_t> outputs[2];
    // The threading setting outlasts this test, so the value found here is kept and put back after
    // the loop.
    const bool was = IsMultiThreaded();
    for (int run = 0; run < 2; ++run) {
        SetMultiThreaded(run == 1);
        // Spans 6 by 5 tiles, which gives the pool real work to divide. Both runs paint from the
        // same seed, so any difference in the results comes from the kernels.
        Tiled32 image(700, 520);
        PaintBlobs(image, 77, 120);
        Tiled8 mask(700, 520);
        ASSERT_TRUE(ExtractEdgeMask32(image, mask, nullptr, kEdgeMaskThreshold, Param(1, 6)));
        // The usual order of the three kernels: extraction finds the outline, the spread widens it
        // by reach 5, and painting reads the finished mask.
        ASSERT_TRUE(SpreadEdgeMask(mask, Param(1, 6), nullptr));
        Tiled32 output(700, 520);
        ASSERT_TRUE(output.CopyFrom(image));
        ASSERT_TRUE(PaintEdge32(output, mask, Param(1, 6), nullptr));
        masks[run] = MaskPixels(mask);
        for (int y = 0; y < 520; ++y)
            for (int x = 0; x < 700; ++x) outputs[run].push_back(output.GetPixel(x, y));
    }
    SetMultiThreaded(was);
    EXPECT_EQ(masks[0], masks[1]);
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(EdgeMaskBadInput, EmptyImagesAndRectanglesOutsideDoNothing) {
    Tiled32 empty;
    Tiled8 emptyMask;
    // Empty input counts as success, unlike a mask of another size, which returns false.
    EXPECT_TRUE(ExtractEdgeMask32(empty, emptyMask, nullptr, kEdgeMaskThreshold, Param(0, 3)));
    EXPECT_TRUE(SpreadEdgeMask(emptyMask, Param(0, 3), nullptr));
    Tiled32 image(100, 100);
    image.FillRect(10, 10, 50, 50, 0xFF000000u);
    Tiled8 mask(100, 100);
    // In turn: wholly above and to the left, starting just past the last column, of negative
    // width, and near the top of the int range. The last one ends at 2147483600, so rounding it up
    // by a tile before clipping would overflow.
    const TRect outside[] = {TRect(-500, -500, 10, 10), TRect(100, 0, 50, 50), TRect(0, 0, -5, 10),
                             TRect(2147483000, 5, 600, 5)};
    for (const TRect& r : outside) {
        EXPECT_TRUE(ExtractEdgeMask32(image, mask, &r, kEdgeMaskThreshold, Param(0, 3)));
        EXPECT_TRUE(SpreadEdgeMask(mask, Param(0, 3), &r));
        // No tile may be allocated even for zeros: a rectangle that misses the image must leave
        // the mask untouched.
        EXPECT_EQ(mask.CountAllocatedTiles(), 0);
    }
    // Widths beyond the table are held to reach 10; a negative one spreads nothing.
    mask.SetPixel(50, 50, 255);
    EXPECT_TRUE(SpreadEdgeMask(mask, Param(0, -7), nullptr));
    EXPECT_EQ(mask.GetPixel(51, 50), 0);
    EXPECT_TRUE(SpreadEdgeMask(mask, Param(0, 1 << 30), nullptr));
    // The source is 255, so the result is the weight itself: 42 at distance 10, the last entry of
    // the longest row. Distance 11 gets nothing.
    EXPECT_EQ(mask.GetPixel(60, 50), 42);
    EXPECT_EQ(mask.GetPixel(61, 50), 0);
}

}  // namespace
}  // namespace neet
