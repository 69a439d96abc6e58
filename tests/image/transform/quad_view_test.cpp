// The view's quad mappers: sources of 1, 8, 16 and 64 bits drawn into 32-bit tiled images, a
// 16-bit source into a flat 16-bit image, and the list forms that move and scale each quad.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"
#include "image/transform/quad_list.h"
#include "image/transform/quad_mapper.h"

namespace quad_view_test {

using namespace neet;

// The top byte is zero, so an alpha shifted into bits 24 to 31 can be or-ed in to form an expected
// pixel.
constexpr uint32_t kColour = 0x00123456u;  // the plotter's RGB

// Corners run top left, top right, bottom right, bottom left, each with its source position, so
// the outline does not cross itself. The source is drawn unscaled when both rectangles have the
// same size.
TQuadPoints Rect(double x0, double y0, double x1, double y1, double u0, double v0, double u1,
                 double v1) {
    TQuadPoints q;
    q.AddPoint(x0, y0, u0, v0);
    q.AddPoint(x1, y0, u1, v0);
    q.AddPoint(x1, y1, u1, v1);
    q.AddPoint(x0, y1, u0, v1);
    return q;
}

// The colour is opaque, so the alpha of a shown pixel comes from the source, the mask and the
// opacity rather than from the colour.
CQuadPlotter Plotter(int quality = 0) {
    CQuadPlotter p;
    p.colour = 0xFF000000u | kColour;
    p.quality = quality;
    return p;
}

// Each depth's source pixel and what a 32-bit view pixel shows of it over transparency (a
// transparent pixel takes the colour, so even alpha 0 leaves the plotter's RGB).
template <class Tile>
struct TView;
// The bit is all-or-nothing alpha: 1 shows as 0xFF123456 and 0 as 0x00123456, which still differs
// from the 0 of an untouched pixel.
template <>
struct TView<CImageTile1> {
    static uint8_t Make(std::mt19937& r) { return uint8_t(r() & 1); }
    static uint32_t Shown(uint8_t b) { return b ? 0xFF000000u | kColour : kColour; }
    static bool Map(const CQuadPlotter& p, CImageTile32& d, const CImageTile1& s,
                    const TQuadPoints& q) {
        return MapQuadTile1(p, d, s, nullptr, q);
    }
};
template <>
struct TView<CImageTile8> {
    static uint8_t Make(std::mt19937& r) { return uint8_t(r()); }
    // The value is the alpha: 200 is 0xC8 and shows as 0xC8123456.
    static uint32_t Shown(uint8_t v) { return uint32_t(v) << 24 | kColour; }
    static bool Map(const CQuadPlotter& p, CImageTile32& d, const CImageTile8& s,
                    const TQuadPoints& q) {
        return MapQuadTile8(p, d, s, nullptr, q);
    }
};
template <>
struct TView<CImageTile16> {
    static uint16_t Make(std::mt19937& r) { return uint16_t(r()); }
    // Only the high byte survives as alpha: 40000 is 0x9C40 and shows as 0x9C123456, while values
    // below 256 show with alpha 0.
    static uint32_t Shown(uint16_t v) { return uint32_t(v >> 8) << 24 | kColour; }
    static bool Map(const CQuadPlotter& p, CImageTile32& d, const CImageTile16& s,
                    const TQuadPoints& q) {
        return MapQuadTile16(p, d, s, nullptr, q);
    }
};
template <>
struct TView<CImageTile64> {
    // Opaque pixels, so that painting onto transparency shows them as they narrow.
    static uint64_t Make(std::mt19937& r) {
        // The top 16 bits hold full alpha, with 48 random colour bits below, 32 from one draw and
        // 16 from the other. The compiler may make the two draws in either order; the test does
        // not mind, since it reads its expected values back from the source.
        return 0xFFFF000000000000ull | (uint64_t(r()) << 16 | (r() & 0xFFFF)) & 0xFFFFFFFFFFFFull;
    }
    // The plotter's RGB plays no part at this depth, because the source pixel carries its own
    // colour.
    static uint32_t Shown(uint64_t v) { return Pixel64To32(v); }
    static bool Map(const CQuadPlotter& p, CImageTile32& d, const CImageTile64& s,
                    const TQuadPoints& q) {
        return MapQuadTile64(p, d, s, nullptr, q);
    }
};

// A quad that moves the source by whole pixels shows every source pixel at its new place.
template <class Tile>
void ExpectWholePixelShift(int dx, int dy) {
    SCOPED_TRACE(testing::Message() << Tile::kBitsPerPixel << "-bit by " << dx << "," << dy);
    // Both sides are longer than a 128-pixel tile, so reading the source has to cross tile
    // borders.
    const int w = 150, h = 140;
    Tile src(w, h);
    std::mt19937 rng(11);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) src.SetPixel(x, y, TView<Tile>::Make(rng));
    CImageTile32 dst(400, 300);
    ASSERT_TRUE(TView<Tile>::Map(Plotter(), dst, src, Rect(dx, dy, dx + w, dy + h, 0, 0, w, h)));
    int wrong = 0;
    // The whole target is scanned, not just the quad, so a pixel drawn outside the moved source
    // counts as wrong too.
    for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
            const int sx = x - dx, sy = y - dy;
            const bool inside = sx >= 0 && sy >= 0 && sx < w && sy < h;
            // The test for inside comes first, so the source is read only within its bounds.
            const uint32_t expect = inside ? TView<Tile>::Shown(src.GetPixel(sx, sy)) : 0u;
            // Mismatches are summed and checked once, which keeps a broken mapper from printing
            // one failure per pixel.
            wrong += dst.GetPixel(x, y) != expect;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(QuadViewMappers, WholePixelShiftShowsEverySourcePixel) {
    // The shifts cover no move, a small move, one that starts beyond the first tile in both
    // directions, and one that cuts 20 source columns off at the left. The first pair names its
    // type because the braced ones give the loop nothing to deduce it from.
    for (const auto& s : {std::pair<int, int>(0, 0), {7, 3}, {130, 129}, {-20, 5}}) {
        ExpectWholePixelShift<CImageTile1>(s.first, s.second);
        ExpectWholePixelShift<CImageTile8>(s.first, s.second);
        ExpectWholePixelShift<CImageTile16>(s.first, s.second);
        ExpectWholePixelShift<CImageTile64>(s.first, s.second);
    }
}

// Smooth sampling of a shift by whole pixels lands on pixel centres and changes nothing.
TEST(QuadViewMappers, SmoothSamplingOfAWholeShiftIsExact) {
    for (int quality : {1, 2}) {
        CImageTile16 src(64, 64);
        std::mt19937 rng(3);
        // Setting bit 8 keeps the high byte at 1 or more, so every source pixel shows with some
        // alpha.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) src.SetPixel(x, y, uint16_t(rng() | 0x100));
        CImageTile32 dst(200, 200);
        // The target spans x 70 to 134 and so crosses the tile border at 128. Pixel centre 70.5
        // maps to source 0.5, the centre of the first source pixel, where neighbours get no
        // weight.
        ASSERT_TRUE(MapQuadTile16(Plotter(quality), dst, src, nullptr,
                                  Rect(70, 60, 134, 124, 0, 0, 64, 64)));
        int wrong = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                wrong +=
                    dst.GetPixel(x + 70, y + 60) != TView<CImageTile16>::Shown(src.GetPixel(x, y));
        EXPECT_EQ(wrong, 0) << quality;
    }
}

// Columns and rows whose centre lies on the left or top edge are drawn, on the right or bottom
// edge not.
TEST(QuadViewMappers, PixelCentresExactlyOnTheEdges) {
    // Pixel i is drawn when lo <= i + 0.5 < hi. From 2.5 to 10.5 that takes 2 (centre 2.5) to 9
    // (centre 9.5) and leaves out 10. From 2.51 to 3.49 no centre is covered; first = -1 marks
    // such a case.
    const struct {
        double lo, hi;
        int first, last;
    } cases[] = {
        {2.5, 10.5, 2, 9},  {2.51, 10.51, 3, 10}, {2.49, 10.49, 2, 9},
        {2.0, 11.0, 2, 10}, {2.5, 2.5, -1, -1},   {2.51, 3.49, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi);
        CImageTile8 src(1, 1);
        src.SetPixel(0, 0, 255);
        for (bool rows : {false, true}) {
            CImageTile32 dst(16, 16);
            const TQuadPoints q =
                rows ? Rect(0, c.lo, 16, c.hi, 0, 0, 1, 1) : Rect(c.lo, 0, c.hi, 16, 0, 0, 1, 1);
            // A quad that covers no pixel centre is still a success; false is kept for refused
            // quads.
            ASSERT_TRUE(MapQuadTile8(Plotter(), dst, src, nullptr, q));
            std::vector<int> drawn;
            for (int i = 0; i < 16; ++i)
                if (dst.GetPixel(rows ? 5 : i, rows ? i : 5) != 0) drawn.push_back(i);
            // Handled apart, since front() and back() must not be called on an empty vector.
            if (c.first < 0) {
                EXPECT_TRUE(drawn.empty()) << rows;
                continue;
            }
            ASSERT_FALSE(drawn.empty()) << rows;
            EXPECT_EQ(drawn.front(), c.first) << rows;
            EXPECT_EQ(drawn.back(), c.last) << rows;
            // With both ends right, the matching count shows that there are no gaps between them.
            EXPECT_EQ(int(drawn.size()), c.last - c.first + 1) << rows;
        }
    }
}

TEST(QuadViewMappers, OneBitShowsOnlyWhereCoverageIsHalf) {
    CImageTile1 src(4, 1);
    src.SetPixel(0, 0, 1);
    src.SetPixel(2, 0, 1);
    CImageTile8 mask(4, 1);
    // 127 and 128 sit on either side of the threshold, and the set source pixels are 0 and 2, so
    // set and clear pixels each meet both sides.
    const uint8_t cover[4] = {127, 127, 128, 128};
    for (int x = 0; x < 4; ++x) mask.SetPixel(x, 0, cover[x]);
    CImageTile32 dst(4, 1);
    for (int x = 0; x < 4; ++x) dst.SetPixel(x, 0, 0xFF00FF00u);
    ASSERT_TRUE(MapQuadTile1(Plotter(2), dst, src, &mask, Rect(0, 0, 4, 1, 0, 0, 4, 1)));
    EXPECT_EQ(dst.GetPixel(0, 0), 0xFF00FF00u);  // set, but coverage below half
    EXPECT_EQ(dst.GetPixel(1, 0), 0xFF00FF00u);
    EXPECT_NE(dst.GetPixel(2, 0), 0xFF00FF00u);  // set, drawn at its coverage
    EXPECT_EQ(dst.GetPixel(3, 0), 0xFF00FF00u);  // clear: painted with alpha 0
}

TEST(QuadViewMappers, SixteenBitIntoAFlatImageBlends) {
    CImageTile16 src(8, 8);
    src.FillRect(0, 0, 8, 8, 40000);
    CImage16 dst(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) neet::SetPixel(dst, x, y, uint16_t(1000));
    CQuadPlotter p = Plotter();
    // The quad ends at x = 4, so pixel 4, with its centre at 4.5, must keep the background.
    ASSERT_TRUE(MapQuadTile16ToImage16(p, dst, src, nullptr, Rect(0, 0, 4, 8, 0, 0, 4, 8)));
    EXPECT_EQ(neet::GetPixel(dst, 0, 0), 40000);  // full strength replaces
    EXPECT_EQ(neet::GetPixel(dst, 4, 0), 1000);
    // With no opacity the quad is accepted but leaves the target as it was.
    p.opacity = 0;
    ASSERT_TRUE(MapQuadTile16ToImage16(p, dst, src, nullptr, Rect(4, 0, 8, 8, 4, 0, 8, 8)));
    EXPECT_EQ(neet::GetPixel(dst, 4, 0), 1000);
    // A target without pixels leaves nothing to draw, which counts as success.
    CImage16 empty;
    EXPECT_TRUE(
        MapQuadTile16ToImage16(Plotter(), empty, src, nullptr, Rect(0, 0, 4, 8, 0, 0, 4, 8)));
}

TEST(QuadViewMappers, ListFormsMoveAndScaleEveryQuad) {
    CImageTile8 src(10, 10);
    src.FillRect(0, 0, 10, 10, 200);
    // Two halves share the edge at x = 5, so the list covers the whole source without overlap.
    const TQuadList quads = {Rect(0, 0, 5, 10, 0, 0, 5, 10), Rect(5, 0, 10, 10, 5, 0, 10, 10)};
    CImageTile32 dst(64, 64);
    // Document (x, y) shows at ((x + 3) * 2, (y + 1) * 2).
    ASSERT_TRUE(MapQuadList8(Plotter(), dst, src, quads, 2.0, 3.0, 1.0));
    // The list lands on x from (0 + 3) * 2 = 6 to (10 + 3) * 2 = 26 and y from 2 to 22. The four
    // probes are a pixel outside the left edge, the first and last pixels drawn, and the first one
    // past the far corner.
    EXPECT_EQ(dst.GetPixel(5, 5), 0u);
    EXPECT_EQ(dst.GetPixel(6, 2), 200u << 24 | kColour);
    EXPECT_EQ(dst.GetPixel(25, 21), 200u << 24 | kColour);
    EXPECT_EQ(dst.GetPixel(26, 22), 0u);
    // A refused quad is reported; the others are drawn.
    TQuadList bad = quads;
    // Only the copy's first quad is spoiled. It would have covered x 6 to 16; the second still
    // covers 16 to 26.
    bad[0].points[1].x = std::numeric_limits<double>::quiet_NaN();
    CImageTile32 other(64, 64);
    EXPECT_FALSE(MapQuadList8(Plotter(), other, src, bad, 2.0, 3.0, 1.0));
    EXPECT_EQ(other.GetPixel(6, 2), 0u);
    EXPECT_EQ(other.GetPixel(25, 21), 200u << 24 | kColour);
}

TEST(QuadViewMappers, BadQuadsDrawNothing) {
    CImageTile16 src(8, 8);
    src.FillRect(0, 0, 8, 8, 0xFFFF);
    const double far = 1e10, nan = std::numeric_limits<double>::quiet_NaN();
    TQuadPoints two;
    two.AddPoint(0, 0, 0, 0);
    two.AddPoint(8, 8, 8, 8);
    // In turn: too few points, a target x out of range, a target y that is not a number, and a
    // source u out of range. Source positions are thus checked as well as target ones.
    const TQuadPoints cases[] = {two, Rect(0, 0, far, 8, 0, 0, 8, 8),
                                 Rect(0, 0, 8, nan, 0, 0, 8, 8), Rect(0, 0, 8, 8, 0, 0, -far, 8)};
    for (const TQuadPoints& q : cases) {
        CImageTile32 dst(16, 16);
        EXPECT_FALSE(MapQuadTile16(Plotter(1), dst, src, nullptr, q));
        // A refusal has to come before any pixel is written.
        EXPECT_FALSE(dst.HasContent());
        CImage16 flat(16, 16);
        EXPECT_FALSE(MapQuadTile16ToImage16(Plotter(1), flat, src, nullptr, q));
    }
}

}  // namespace quad_view_test
