// The polygon filler's names on 32-bit images: fill rules, edge coverage, plain spans, the
// coverage stages, the rows around the image, many crossings on one row, and polyline sets.
#include "ui/widgets/polygon_filler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/raster/falloff_table.h"
#include "image/tiles/tile_image.h"
#include "tests/image/raster/polygon_shapes.h"

namespace polygon_filler_test {

using neet::CImage32;
using neet::CImage8;
using neet::TPoint2;
using Points = std::vector<TPoint2>;
using Options = PolygonFiller::Options;

// Painted over a zeroed image, opaque white leaves an alpha equal to the coverage that reached the
// pixel, so the tests read coverage from alpha alone.
constexpr uint32_t kWhite = 0xffffffffu;

// Alpha is the top byte. It is returned as an int so that expectations can compare it with plain
// literals.
int Alpha(const CImage32& img, int x, int y) {
    return int(neet::GetPixel(img, x, y) >> 24);
}

const auto Rect = polygon_shapes::Box;
using polygon_shapes::Pentagram;

// The tests expect exactly 0 wherever the filler did not draw, so every pixel is zeroed before
// use.
CImage32 Clear(int w, int h) {
    CImage32 img(w, h);
    neet::Fill(img, 0u);
    return img;
}

TEST(PolygonFiller, PentagramCentreFollowsTheFillRule) {
    // Centre (32, 32) lies in the doubly wound pentagon; (32, 12) in a point of the star.
    for (bool antialias : {false, true})
        for (bool nonZero : {false, true}) {
            // A new image for each combination keeps one fill's pixels from satisfying the next
            // one's expectations.
            CImage32 img = Clear(64, 64);
            Options o(antialias);
            // Without this call the options stay on even-odd, which is why the centre is expected
            // empty in that case.
            if (nonZero) o.SetNonZero();
            ASSERT_TRUE(PolygonFiller::fill(o, img, Pentagram(32, 32, 28), kWhite, 255));
            // The outline winds twice round the centre: 2 is even, so even-odd leaves it out,
            // while non-zero takes it in.
            EXPECT_EQ(Alpha(img, 32, 32), nonZero ? 255 : 0) << antialias << nonZero;
            EXPECT_EQ(Alpha(img, 32, 12), 255) << antialias << nonZero;
            EXPECT_EQ(Alpha(img, 2, 2), 0);
        }
}

TEST(PolygonFiller, RowFillersOverOneEdgeList) {
    const Points star = Pentagram(32, 32, 28);
    // The edge list is built by hand here, with the modulo joining the last point back to point 0.
    // The edges are given pointers into star, which is const and declared first, so they stay
    // valid for the whole test.
    neet::CPolygonEdgeList edges;
    for (size_t i = 0; i < star.size(); ++i) edges.AddEdge(&star[i], &star[(i + 1) % star.size()]);
    using Filler =
        bool (*)(Options&, CImage32&, const neet::CPolygonEdgeList&, uint32_t, int, int, int);
    // SetNonZero is not called in this test, so the fill rule comes from the function chosen: the
    // fill8 pair leaves the centre empty and the fill32 pair fills it. The Clipped variants run
    // without antialiasing.
    const struct {
        Filler fill;
        bool antialias;
        int centre;
    } cases[] = {{PolygonFiller::fill8, true, 0},
                 {PolygonFiller::fill8Clipped, false, 0},
                 {PolygonFiller::fill32, true, 255},
                 {PolygonFiller::fill32Clipped, false, 255}};
    for (const auto& c : cases) {
        CImage32 img = Clear(64, 64);
        Options o(c.antialias);
        // The last two arguments, -1 and 64, each lie one beyond the image's 0..63, so the fillers
        // must cope with a range wider than the image.
        ASSERT_TRUE(c.fill(o, img, edges, kWhite, 255, -1, 64));
        EXPECT_EQ(Alpha(img, 32, 32), c.centre);
        EXPECT_EQ(Alpha(img, 32, 12), 255);
    }
}

TEST(PolygonFiller, HalfRowEdgeGivesHalfCoverage) {
    // Four sub-rows at quality 1: two of row 10's lie below y = 10.5.
    CImage32 img = Clear(32, 32);
    Options o(true);
    ASSERT_TRUE(PolygonFiller::fill(o, img, Rect(2, 10.5, 20, 20), kWhite, 255));
    // Two of four sub-rows give 2 / 4 * 255 = 127.5, so the bounds allow for rounding either way.
    EXPECT_GE(Alpha(img, 8, 10), 127);
    EXPECT_LE(Alpha(img, 8, 10), 129);
    EXPECT_EQ(Alpha(img, 8, 9), 0);
    EXPECT_EQ(Alpha(img, 8, 11), 255);
}

TEST(PolygonFiller, PlainNarrowSpanBlendsOnlyItsPixel) {
    CImage32 img = Clear(8, 8);
    Options o(false);
    // Guards the premise: if these options stopped being plain, the check below would exercise
    // another path.
    ASSERT_TRUE(o.IsPlain());
    // The box is only 0.2 wide and lies inside pixel 3. Plain filling has no partial coverage, so
    // that pixel is expected at 255 and its neighbours at 0.
    ASSERT_TRUE(PolygonFiller::fill(o, img, Rect(3.4, 2, 3.6, 6), kWhite, 255));
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Alpha(img, x, 4), x == 3 ? 255 : 0) << x;
}

// Coverage 255 everywhere, then one stage of the chain.
TEST(PolygonFiller, CoverageStages) {
    CImage8 texture(2, 2);
    // A uniform texture makes the sample 128 wherever it is read, so the expected values do not
    // depend on how the texture is laid over the image.
    neet::Fill(texture, uint8_t(128));
    neet::CFalloffTable falloff;
    falloff.radiusInt = 10;
    falloff.radiusSq = 100;
    falloff.table = static_cast<uint64_t*>(std::calloc(41, sizeof(uint64_t)));
    ASSERT_NE(falloff.table, nullptr);
    // With the same value in all 41 entries, the expected 100 does not depend on which entry a
    // distance selects.
    for (int i = 0; i < 41; ++i) falloff.table[i] = 100;
    falloff.SetCenter(16, 16);
    // Each row switches on one stage, or opacity with binarise. At full strength subtract takes
    // 127 off 255; at strength 128 it takes about half of that, 63, leaving 192. Multiply at half
    // strength gives 128 * 128 / 255, about 64. Binarise switches between 127 and 128.
    const struct {
        const char* name;
        int opacity;
        int textureMode;  // -1 none
        int strength;
        bool falloff;
        bool binarise;
        int want;
    } cases[] = {
        {"full", 255, -1, 255, false, false, 255},
        {"opacity", 128, -1, 255, false, false, 128},
        {"falloff", 255, -1, 255, true, false, 100},
        {"mix", 255, 0, 255, false, false, 128},
        {"mix strength 0", 255, 0, 0, false, false, 255},
        {"subtract", 255, 1, 255, false, false, 128},
        {"subtract half", 255, 1, 128, false, false, 192},
        {"multiply", 255, 2, 255, false, false, 128},
        {"multiply half", 255, 2, 128, false, false, 64},
        {"binarise 127", 127, -1, 255, false, true, 0},
        {"binarise 128", 128, -1, 255, false, true, 255},
    };
    for (const auto& c : cases) {
        CImage32 img = Clear(32, 32);
        Options o(true);
        // Mode -1 leaves the texture options untouched, so the stage is absent rather than set to
        // do nothing.
        if (c.textureMode >= 0) {
            o.texture = &texture;
            o.textureMode = c.textureMode;
            o.textureStrength = c.strength;
        }
        if (c.falloff) o.radial = &falloff;
        o.threshold = c.binarise;
        ASSERT_TRUE(PolygonFiller::fill(o, img, Rect(0, 0, 32, 32), kWhite, c.opacity)) << c.name;
        // Pixel (18, 16) is 2 from the falloff's centre, well within the radius of 10.
        EXPECT_EQ(Alpha(img, 18, 16), c.want) << c.name;
    }
    // Outside the falloff's radius nothing reaches the pixel.
    CImage32 img = Clear(32, 32);
    Options o(true);
    o.radial = &falloff;
    ASSERT_TRUE(PolygonFiller::fill(o, img, Rect(0, 0, 32, 32), kWhite, 255));
    // Pixel (26, 16) is exactly 10 from the centre, squared 100, so a distance equal to the radius
    // already counts as outside.
    EXPECT_EQ(Alpha(img, 26, 16), 0);
}

TEST(PolygonFiller, ClipMaskReadsUnallocatedTilesByTheirFill) {
    neet::CImageTile<CImage8, 128> mask(256, 128);
    mask.FillRect(0, 0, 128, 128, 64);
    mask.FillRect(128, 0, 128, 128, 200);
    mask.SetPixel(10, 10, 255);  // keeps the first tile allocated
    // Optimize releases tiles that hold a single value. The second tile is uniformly 200 and goes;
    // the two assertions below confirm that both kinds of tile are present.
    mask.Optimize();
    ASSERT_TRUE(mask.IsTileAllocated(0, 0));
    ASSERT_FALSE(mask.IsTileAllocated(1, 0));
    // With the offset of 100 the 64 columns read mask x 100..163, crossing the tile border at 128,
    // which is target x 28.
    CImage32 img = Clear(64, 16);
    Options o(true);
    o.mask = &mask;
    o.maskOffsetX = 100;  // target x maps to mask x + 100
    ASSERT_TRUE(PolygonFiller::fill(o, img, Rect(0, 0, 64, 16), kWhite, 255));
    EXPECT_EQ(Alpha(img, 20, 5), 64);   // mask x 120, allocated tile
    EXPECT_EQ(Alpha(img, 40, 5), 200);  // mask x 140, its fill
}

// A 32-bit image over the middle rows of a larger block, so the rows just outside it can be seen.
class WindowImage : public CImage32 {
public:
    // Draws into memory the caller owns; the block must outlive the image.
    WindowImage(uint32_t* first, int w, int h) : CImage32(NoStorage{}) {
        pixels = reinterpret_cast<uint8_t*>(first);
        width = w;
        height = h;
        bytesPerRow = w * 4;
    }
    // The pixels belong to the caller's block, so the pointer is dropped before the base
    // destructor runs.
    ~WindowImage() override { pixels = nullptr; }
};

TEST(PolygonFiller, RowsAboveAndBelowTheImageStayUntouched) {
    constexpr int kW = 16, kH = 8;
    constexpr uint32_t kGuard = 0x12345678u;
    for (bool antialias : {false, true}) {
        // Ten rows of 16: a guard row, the eight image rows, and another guard row. The image
        // starts at element 16 and the last guard row at 16 * 9 = 144.
        std::vector<uint32_t> block(size_t(kW) * (kH + 2), kGuard);
        WindowImage img(block.data() + kW, kW, kH);
        neet::Fill(img, 0u);
        Options o(antialias);
        // The box overshoots the image by 5.5 rows above and below, and sideways too, so an
        // unclipped row would overwrite a guard.
        ASSERT_TRUE(PolygonFiller::fill(o, img, Rect(-3, -5.5, 20, kH + 5.5), kWhite, 255));
        for (int x = 0; x < kW; ++x) {
            EXPECT_EQ(block[size_t(x)], kGuard) << "row -1, x " << x;
            EXPECT_EQ(block[size_t(kW) * (kH + 1) + size_t(x)], kGuard) << "row height, x " << x;
            EXPECT_EQ(Alpha(img, x, 0), 255);
            EXPECT_EQ(Alpha(img, x, kH - 1), 255);
        }
    }
}

TEST(PolygonFiller, CombOfThreeHundredSpikesFillsWhole) {
    // Rows 10..49 cross 600 edges: each spike is one pixel wide with a one-pixel gap.
    Points comb{{0, 60}};
    // Spike i covers x 2i to 2i + 1 from y 50 up to 10. The step to the next spike runs along y =
    // 50, leaving the gap open above the solid base.
    for (int i = 0; i < 300; ++i) {
        const double x = 2.0 * i;
        comb.insert(comb.end(), {{x, 50}, {x, 10}, {x + 1, 10}, {x + 1, 50}});
    }
    comb.emplace_back(599, 60);
    for (bool antialias : {false, true})
        for (bool nonZero : {false, true}) {
            CImage32 img = Clear(600, 64);
            Options o(antialias);
            if (nonZero) o.SetNonZero();
            ASSERT_TRUE(PolygonFiller::fill(o, img, comb, kWhite, 255));
            // Mismatches are counted and checked once, so a broken fill does not print a failure
            // for each pixel.
            int wrong = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 599; ++x) {
                    // Columns stop before 599, the comb's right edge. For example (4, 20) is in a
                    // spike, (5, 20) in a gap and (5, 55) in the base. The outline never crosses
                    // itself, so both fill rules agree.
                    const bool inside = (y >= 10 && y < 50 && x % 2 == 0) || (y >= 50 && y < 60);
                    wrong += Alpha(img, x, y) != (inside ? 255 : 0);
                }
            EXPECT_EQ(wrong, 0) << antialias << nonZero;
        }
}

TEST(PolygonFiller, RefusesTooFewAndNonFinitePoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The last two boxes are finite and have enough points, but lie wholly above and below the
    // 16-row image; fill returns false for these as well.
    const Points cases[] = {{},
                            {{1, 1}, {10, 10}},
                            {{1, 1}, {10, nan}, {1, 10}},
                            {{1, 1}, {std::numeric_limits<double>::infinity(), 5}, {1, 10}},
                            Rect(0, -20, 16, -10),
                            Rect(0, 30, 16, 40)};
    for (const Points& p : cases) {
        CImage32 img = Clear(16, 16);
        Options o(true);
        EXPECT_FALSE(PolygonFiller::fill(o, img, p, kWhite, 255)) << p.size();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(neet::GetPixel(img, x, y), 0u);
    }
}

TEST(PolygonFiller, PolylinesUnderThreePointsAreLeftOut) {
    const Points triangle{{2, 2}, {28, 4}, {10, 28}};
    const Points two{{0, 0}, {31, 31}};
    const Points one{{5, 5}};
    CImage32 want = Clear(32, 32);
    Options plain(true);
    ASSERT_TRUE(PolygonFiller::fill(plain, want, triangle, kWhite, 255));

    CImage32 got = Clear(32, 32);
    Options o(true);
    // The triangle sits between two short polylines, so skipping must work both before and after a
    // usable one.
    ASSERT_TRUE(PolygonFiller::fillPolylines(o, got, {two, triangle, one}, kWhite, 255));
    // Compares whole rows byte for byte: the skipped polylines must not change even one pixel.
    EXPECT_EQ(std::memcmp(got.pixels, want.pixels, size_t(want.bytesPerRow) * 32), 0);

    CImage32 none = Clear(32, 32);
    // With nothing left to fill, the call reports false and leaves the image as it was.
    EXPECT_FALSE(PolygonFiller::fillPolylines(o, none, {two, one, {}}, kWhite, 255));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(neet::GetPixel(none, x, y), 0u);
}

TEST(PolygonFiller, NestedSquaresLeaveAHoleOnlyUnderEvenOdd) {
    for (bool nonZero : {false, true})
        for (bool antialias : {false, true}) {
            CImage32 img = Clear(32, 32);
            Options o(antialias);
            if (nonZero) o.SetNonZero();
            // Both squares come from the same helper and wind the same way, so the inner one has
            // winding 2. Opposite directions would cancel to 0 and leave a hole under both rules.
            ASSERT_TRUE(PolygonFiller::fillPolylines(
                o, img, {Rect(2, 2, 30, 30), Rect(10, 10, 20, 20)}, kWhite, 255));
            EXPECT_EQ(Alpha(img, 15, 15), nonZero ? 255 : 0) << nonZero << antialias;
            EXPECT_EQ(Alpha(img, 5, 15), 255);
            EXPECT_EQ(Alpha(img, 0, 0), 0);
        }
}

}  // namespace polygon_filler_test
