// Panel division geometry: gap splits, straight and slanted cuts of frame materials, cuts that
// divide nothing, and grid cells.
#include "engine/material/panel_divide.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/numeric/math_util.h"

namespace neet {
namespace panel_divide_test {

void MakeRect(CMaterialObject& m, double x0, double y0, double x1, double y1) {
    m.kind = kMaterialFrameRect;
    m.geometry.SetFrameRect(x0, y0, x1, y1, 3);
    m.geometry.colour = 0xff123456u;
}

TEST(PanelDivide, GapSplitsIntoHalfAndParity) {
    const struct {
        int gap, half, parity;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {4, 2, 0}, {5, 3, 1}, {100, 50, 0}};
    for (const auto& c : cases) {
        const TGapSplit s = SplitGap(c.gap);
        EXPECT_EQ(s.half, c.half) << c.gap;
        EXPECT_EQ(s.parity, c.parity) << c.gap;
    }
}

TEST(PanelDivide, GapSettingsArePixelsOrMillimetresAndClamped) {
    EXPECT_EQ(DivideGapPixels(4, 0, 350), 4);
    // 4 mm at 350 dpi: trunc(350 * 0.4 / 2.54) = 55.
    EXPECT_EQ(DivideGapPixels(4, 1, 350), 55);
    EXPECT_EQ(DivideGapPixels(-7, 0, 350), 1);
    EXPECT_EQ(DivideGapPixels(1000000000, 0, 350), 100);
    EXPECT_EQ(DivideGapPixels(1000000000, 1, 1000000000), CmToPixelsInt(10.0, 100000));
}

TEST(PanelDivide, StraightCutsLeaveTheGapExactly) {
    // gap -> (end of the first piece, start of the second) for a vertical cut at x = 500.
    const struct {
        int gap, end, start;
    } cases[] = {{4, 498, 502}, {5, 497, 502}, {1, 499, 500}, {2, 499, 501}};
    for (const auto& c : cases) {
        CMaterialObject m;
        MakeRect(m, 0, 0, 1000, 600);
        const TFrameCut cut = CutFrameMaterial(m, 500, -10, 500, 700, SplitGap(c.gap));
        ASSERT_TRUE(cut.divided);
        EXPECT_EQ(cut.kind, kMaterialFrameRect);
        EXPECT_EQ(cut.first.x0, 0);
        EXPECT_EQ(cut.first.x1, c.end);
        EXPECT_EQ(cut.first.y1, 600);
        EXPECT_EQ(cut.second.x0, c.start);
        EXPECT_EQ(cut.second.x1, 1000);
        EXPECT_EQ(cut.second.colour, 0xff123456u);
        EXPECT_EQ(cut.second.frameWidth, 3);
    }
    CMaterialObject m;
    MakeRect(m, 0, 0, 1000, 600);
    const TFrameCut h = CutFrameMaterial(m, -5, 300, 1005, 300, SplitGap(8));
    ASSERT_TRUE(h.divided);
    EXPECT_EQ(h.first.y1, 296);
    EXPECT_EQ(h.second.y0, 304);
    EXPECT_EQ(h.second.x1, 1000);
}

double DistanceToLine(const TPoint2& p, double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0;
    return std::fabs(dx * (p.y - y0) - dy * (p.x - x0)) / std::hypot(dx, dy);
}

TEST(PanelDivide, SlantedCutGivesTwoPolygonsParallelToIt) {
    CMaterialObject m;
    MakeRect(m, 0, 0, 1000, 600);
    const double x0 = 400, y0 = -50, x1 = 600, y1 = 650;
    const TFrameCut cut = CutFrameMaterial(m, x0, y0, x1, y1, SplitGap(10));
    ASSERT_TRUE(cut.divided);
    EXPECT_EQ(cut.kind, kMaterialFramePoly);
    ASSERT_EQ(cut.first.points.size(), 4u);
    ASSERT_EQ(cut.second.points.size(), 4u);
    // A: (0,0), p- on the top edge, p+ on the bottom edge, (0,600).
    const std::vector<TPoint2>& a = cut.first.points;
    const std::vector<TPoint2>& b = cut.second.points;
    EXPECT_EQ(a[0], TPoint2(0, 0));
    EXPECT_EQ(a[3], TPoint2(0, 600));
    EXPECT_EQ(b[1], TPoint2(1000, 0));
    EXPECT_EQ(b[2], TPoint2(1000, 600));
    // The new edges run parallel to the cut, half the gap (5) from it, to the pixel.
    for (const TPoint2& p : {a[1], a[2], b[0], b[3]}) {
        EXPECT_NEAR(DistanceToLine(p, x0, y0, x1, y1), 5.0, 0.75);
        EXPECT_EQ(p.x, std::round(p.x));
        EXPECT_EQ(p.y, std::round(p.y));
    }
    EXPECT_EQ(a[1].y, 0);
    EXPECT_EQ(a[2].y, 600);
    EXPECT_LT(a[1].x, b[0].x);
}

TEST(PanelDivide, CutsThatDoNotCrossTwiceDivideNothing) {
    CMaterialObject m;
    MakeRect(m, 0, 0, 1000, 600);
    // Ends inside the frame: one crossing.
    EXPECT_FALSE(CutFrameMaterial(m, 500, -10, 500, 300, SplitGap(4)).divided);
    // Misses it.
    EXPECT_FALSE(CutFrameMaterial(m, 1500, -10, 1500, 700, SplitGap(4)).divided);
    // A gap wider than the edge it lands on.
    EXPECT_FALSE(CutFrameMaterial(m, 2, -10, 2, 700, SplitGap(10)).divided);
    // A concave U crossed four times.
    CMaterialObject u;
    u.kind = kMaterialFramePoly;
    u.geometry.SetPolygon(
        {{0, 0}, {100, 0}, {100, 100}, {70, 100}, {70, 30}, {30, 30}, {30, 100}, {0, 100}}, 2);
    EXPECT_FALSE(CutFrameMaterial(u, -10, 60, 110, 60, SplitGap(4)).divided);
    // A bitmap is no frame.
    CMaterialObject bitmap;
    EXPECT_FALSE(CutFrameMaterial(bitmap, 0, -10, 0, 10, SplitGap(4)).divided);
}

TEST(PanelDivide, GridCellsOfTheExample) {
    const std::vector<TRect> cells = GridCells(TRect(0, 0, 1000, 600), 2, 3, 4, 8);
    ASSERT_EQ(cells.size(), 6u);
    const int xs[3] = {0, 334, 668};
    const int ys[2] = {0, 304};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            const TRect& r = cells[size_t(i * 3 + j)];
            EXPECT_EQ(r.x, xs[j]);
            EXPECT_EQ(r.y, ys[i]);
            EXPECT_EQ(r.w, 330);
            EXPECT_EQ(r.h, 296);
        }
    EXPECT_TRUE(GridCells(TRect(0, 0, 10, 10), 2, 3, 100, 4).empty());
    EXPECT_TRUE(GridCells(TRect(0, 0, 10, 10), 0, 3, 1, 1).empty());
    EXPECT_TRUE(GridCells(TRect(0, 0, 2000000000, 10), 1, 20, 2000000000, 1).empty());
}

}  // namespace panel_divide_test
}  // namespace neet
