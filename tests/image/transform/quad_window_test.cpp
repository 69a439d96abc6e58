// Cutting quad lists to a target window: a cut list draws exactly what the whole list draws, the
// one-pixel margin holds exactly at its edge, corners that are not numbers stay for the mapper to
// refuse, and a transform's cached mesh quads know when the mesh has moved on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"
#include "image/transform/quad_list.h"
#include "image/transform/quad_window.h"
#include "image/transform/transform.h"
#include "tests/image/transform/transform_test_util.h"

namespace neet {
namespace {

using transform_test::CountDifferences;
using transform_test::FillPixels;
using transform_test::Rotated;

TQuadPoints Square(double x0, double y0, double x1, double y1) {
    TQuadPoints q;
    q.AddPoint(x0, y0, 0, 0);
    q.AddPoint(x1, y0, 8, 0);
    q.AddPoint(x1, y1, 8, 8);
    q.AddPoint(x0, y1, 0, 8);
    return q;
}

// Random small turned quads scattered around and across a 128 x 96 window, in runs of 16,
// moved and scaled as a view tile away from the origin would: the cut list draws what the whole
// list draws, and leaves most quads out.
TEST(QuadWindow, ACutListDrawsWhatTheWholeListDraws) {
    CImageTile32 src(64, 64);
    FillPixels(src, 7, [](std::mt19937& r) { return uint32_t(r()) | 0xFF000000u; });
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> pos(-600.0, 900.0), angle(0.0, 6.3), size(4.0, 90.0);
    TQuadList list;
    for (int i = 0; i < 400; ++i)
        list.push_back(Rotated(pos(rng), pos(rng), angle(rng), size(rng), size(rng), 1.0));
    TGroupedQuads grouped;
    grouped.Assign(TQuadList(list), 16);
    ASSERT_EQ(grouped.runs.size(), 25u);
    for (double scale : {1.0, 0.5, 0.25}) {
        SCOPED_TRACE(scale);
        const double dx = -256.0, dy = -128.0;
        TQuadList cut;
        CutQuadsToWindow(grouped, scale, dx, dy, 128, 96, cut);
        EXPECT_LT(cut.size(), list.size() / 2);
        for (int quality : {0, 1, 2}) {
            CQuadPlotter plotter;
            plotter.quality = quality;
            CImageTile32 whole(128, 96), part(128, 96);
            MapQuadList32(plotter, whole, src, list, scale, dx, dy);
            MapQuadList32(plotter, part, src, cut, 1.0, 0.0, 0.0);
            EXPECT_EQ(CountDifferences(whole, part), 0) << "quality " << quality;
        }
    }
}

// A quad is left out only with every corner a whole pixel or more past one side.
TEST(QuadWindow, TheMarginIsOnePixelExactly) {
    struct TCase {
        TQuadPoints quad;
        bool kept;
    };
    const TCase cases[] = {
        {Square(-9, 10, -1, 20), false},    {Square(-9, 10, -0.99, 20), true},
        {Square(129, 10, 140, 20), false},  {Square(128.99, 10, 140, 20), true},
        {Square(10, -9, 20, -1), false},    {Square(10, -9, 20, -0.99), true},
        {Square(10, 97, 20, 120), false},   {Square(10, 96.99, 20, 120), true},
        {Square(-50, -50, 300, 300), true}, {Square(200, -300, 900, -200), false},
    };
    for (const TCase& c : cases) {
        TQuadList list{c.quad};
        DropQuadsOutsideWindow(list, 128, 96);
        EXPECT_EQ(list.size(), c.kept ? 1u : 0u)
            << c.quad.points[0].x << ", " << c.quad.points[0].y;
        TGroupedQuads grouped;
        grouped.Assign(TQuadList{c.quad}, 64);
        TQuadList cut;
        CutQuadsToWindow(grouped, 1.0, 0.0, 0.0, 128, 96, cut);
        EXPECT_EQ(cut.size(), c.kept ? 1u : 0u);
    }
}

TEST(QuadWindow, CornersThatAreNotNumbersAreKeptForTheMapperToRefuse) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TQuadPoints q = Square(-900, -900, -800, -800);
    q.points[2].x = nan;
    TQuadList list{q};
    DropQuadsOutsideWindow(list, 128, 128);
    ASSERT_EQ(list.size(), 1u);
    TGroupedQuads grouped;
    grouped.Assign(TQuadList{q, Square(-900, -900, -800, -800)}, 2);
    TQuadList cut;
    CutQuadsToWindow(grouped, 1.0, 0.0, 0.0, 128, 128, cut);
    ASSERT_EQ(cut.size(), 1u);
    CImageTile32 src(8, 8), dst(128, 128);
    EXPECT_FALSE(MapQuadList32(CQuadPlotter(), dst, src, cut, 1.0, 0.0, 0.0));
}

TEST(QuadWindow, TheMeshCacheFollowsTheMeshSizeAndPoints) {
    CTransform t;
    t.ResetForCapture(false, TRect(10, 20, 300, 200));
    t.BeginMesh();
    CMeshQuadCache cache;
    EXPECT_FALSE(cache.Fits(t, 300, 200, 8));
    cache.Build(t, 300, 200, 8);
    EXPECT_TRUE(cache.IsCut());
    EXPECT_TRUE(cache.Fits(t, 300, 200, 8));
    // 5 x 5 points: 16 cells of 64 quads.
    EXPECT_EQ(cache.Quads().quads.size(), 1024u);
    EXPECT_EQ(cache.Quads().runs.size(), 16u);
    EXPECT_FALSE(cache.Fits(t, 150, 100, 8));
    EXPECT_FALSE(cache.Fits(t, 300, 200, 4));
    t.GetMeshPoint(2, 2)->x += 0.25;
    EXPECT_FALSE(cache.Fits(t, 300, 200, 8));
    cache.Build(t, 300, 200, 8);
    t.SetMeshSize(3, 7);
    EXPECT_FALSE(cache.Fits(t, 300, 200, 8));
    // A point that is not finite: the cut is refused and nothing is kept.
    t.GetMeshPoint(1, 1)->y = std::numeric_limits<double>::infinity();
    cache.Build(t, 300, 200, 8);
    EXPECT_FALSE(cache.IsCut());
    EXPECT_TRUE(cache.Quads().quads.empty());
    cache.Clear();
    EXPECT_FALSE(cache.Fits(t, 300, 200, 8));
}

}  // namespace
}  // namespace neet
