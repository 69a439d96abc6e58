// Growing layers and masks before a transform is drawn into them: boxes inside and past each
// edge, the whole-tile rule on the left and top, the exact rule on the right and bottom, the
// shift back, meshes, turned boxes, masks, and input that must change nothing.
#include "engine/layer/geometry/transform_growth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "image/tiles/tile_image.h"
#include "image/transform/transform.h"
#include "tests/engine/layer/layer_test_util.h"

namespace neet {
namespace transform_growth_test {

constexpr uint32_t kInk = 0xFF102030u;

// A 100 x 80 32-bit layer at offset (7, 9) with one painted pixel at (5, 6).
struct Fixture {
    std::unique_ptr<CMangaEngine> doc = MakeTestDocument(100, 80);
    CMangaLayer layer;
    Fixture() {
        EXPECT_TRUE(layer.Init(kLayer32bpp, 100, 80, doc.get()));
        layer.SetOffset(7, 9);
        layer.GetImage32().SetPixel(5, 6, kInk);
    }
};

// Box corners spanning x0..x1, y0..y1.
void SetBox(CTransform& t, double x0, double y0, double x1, double y1) {
    *t.GetCorner(0) = TPoint2(x0, y0);
    *t.GetCorner(1) = TPoint2(x1, y0);
    *t.GetCorner(2) = TPoint2(x1, y1);
    *t.GetCorner(3) = TPoint2(x0, y1);
}

TEST(TransformGrowth, BoxCases) {
    struct Case {
        double x0, y0, x1, y1;
        int left, top, right, bottom;
    } cases[] = {
        {0, 0, 100, 80, 0, 0, 0, 0},         // inside, the far edges exactly on the image's
        {10, 10, 50, 50, 0, 0, 0, 0},        // well inside
        {-0.5, 0, 50, 50, 0, 0, 0, 0},       // less than a pixel left: no column
        {-130.7, 0, 50, 50, 256, 0, 0, 0},   // rounded up to whole tiles
        {-128.0, 0, 50, 50, 128, 0, 0, 0},   // exactly one tile
        {-128.9, 0, 50, 50, 128, 0, 0, 0},   // truncated before rounding
        {-129.0, 0, 50, 50, 256, 0, 0, 0},   //
        {0, -1, 50, 50, 0, 128, 0, 0},       // top
        {0, 0, 110.2, 50, 0, 0, 11, 0},      // 10.2 past the right edge: exactly 11
        {0, 0, 100.0001, 80.5, 0, 0, 1, 1},  // a sliver right and below is a whole pixel
        {-3, -300, 200, 90, 128, 384, 100, 10},
    };
    for (const Case& c : cases) {
        Fixture f;
        CTransform t;
        SetBox(t, c.x0, c.y0, c.x1, c.y1);
        TGrowthMargins m;
        ASSERT_TRUE(GrowForTransformBox(t, &f.layer, nullptr, m)) << c.x0;
        EXPECT_EQ(m.left, c.left) << c.x0 << "," << c.y0;
        EXPECT_EQ(m.top, c.top) << c.x0 << "," << c.y0;
        EXPECT_EQ(m.right, c.right) << c.x1;
        EXPECT_EQ(m.bottom, c.bottom) << c.y1;
        EXPECT_EQ(f.layer.GetWidth(), 100 + c.left + c.right);
        EXPECT_EQ(f.layer.GetHeight(), 80 + c.top + c.bottom);
        EXPECT_EQ(f.layer.GetOffsetX(), 7 - c.left);
        EXPECT_EQ(f.layer.GetOffsetY(), 9 - c.top);
        // The pixel stays where it was in the document.
        EXPECT_EQ(f.layer.GetImage32().GetPixel(5 + c.left, 6 + c.top), kInk);
        EXPECT_EQ(t.GetCorner(0)->x, c.x0 + c.left);
        EXPECT_EQ(t.GetCorner(2)->y, c.y1 + c.top);
        ShiftTransformBoxBack(t, m.left, m.top);
        EXPECT_EQ(t.GetCorner(0)->x, c.x0);
        EXPECT_EQ(t.GetCorner(0)->y, c.y0);
        EXPECT_EQ(t.GetCorner(2)->x, c.x1);
        EXPECT_EQ(t.GetCorner(2)->y, c.y1);
    }
}

TEST(TransformGrowth, MaskAloneGrowsAndMoves) {
    Fixture f;
    CMangaLayerMask* mask = f.layer.AddMask(60, 50);
    ASSERT_NE(mask, nullptr);
    mask->SetOffset(3, 4);
    mask->image.SetPixel(1, 2, 0x8000);
    CTransform t;
    SetBox(t, -20, 0, 70, 40);
    TGrowthMargins m;
    ASSERT_TRUE(GrowForTransformBox(t, nullptr, mask, m));
    EXPECT_EQ(m.left, 128);
    EXPECT_EQ(m.right, 10);  // against the mask's width, not the layer's
    EXPECT_EQ(mask->GetWidth(), 60 + 128 + 10);
    EXPECT_EQ(mask->GetOffsetX(), 3 - 128);
    EXPECT_EQ(mask->GetOffsetY(), 4);
    EXPECT_EQ(mask->image.GetPixel(129, 2), 0x8000);
    // The layer was not given: untouched.
    EXPECT_EQ(f.layer.GetWidth(), 100);
    EXPECT_EQ(f.layer.GetOffsetX(), 7);
}

TEST(TransformGrowth, LayerAndMaskGrowAlike) {
    Fixture f;
    CMangaLayerMask* mask = f.layer.AddMask(100, 80);
    ASSERT_NE(mask, nullptr);
    CTransform t;
    SetBox(t, 0, 0, 90, 120);  // past the bottom of both
    TGrowthMargins m;
    ASSERT_TRUE(GrowForTransformBox(t, &f.layer, mask, m));
    EXPECT_EQ(m.bottom, 40);
    EXPECT_EQ(f.layer.GetHeight(), 120);
    EXPECT_EQ(mask->GetHeight(), 120);
}

TEST(TransformGrowth, MaskThatCannotGrowPutsTheLayerBack) {
    // The mask is as wide as a tiled image may be: the layer can take a tile more on the left,
    // the mask cannot, and the layer must not be left grown and moved on its own.
    Fixture f;
    const int wide = CImageTile<CImage16, 128>::kMaxSide - 100;
    CMangaLayerMask* mask = f.layer.AddMask(wide, 80);
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(mask->GetWidth(), wide);
    mask->image.SetPixel(3, 3, 0x8000);
    CTransform t;
    SetBox(t, -10, 0, 90, 70);
    TGrowthMargins m;
    EXPECT_FALSE(GrowForTransformBox(t, &f.layer, mask, m));
    EXPECT_EQ(m.left, 0);
    EXPECT_EQ(t.GetCorner(0)->x, -10);
    EXPECT_EQ(f.layer.GetWidth(), 100);
    EXPECT_EQ(f.layer.GetOffsetX(), 7);
    EXPECT_EQ(f.layer.GetImage32().GetPixel(5, 6), kInk);
    EXPECT_EQ(mask->GetWidth(), wide);
    EXPECT_EQ(mask->GetOffsetX(), 0);
    EXPECT_EQ(mask->image.GetPixel(3, 3), 0x8000);
}

TEST(TransformGrowth, MeshPointsAndShiftBack) {
    Fixture f;
    CTransform t;
    t.SetMeshSize(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) *t.GetMeshPoint(c, r) = TPoint2(10 + 20 * c, 10 + 20 * r);
    TGrowthMargins m;
    ASSERT_TRUE(GrowForMesh(t, &f.layer, nullptr, m));
    EXPECT_EQ(m.left + m.top + m.right + m.bottom, 0);  // inside: nothing
    EXPECT_EQ(f.layer.GetWidth(), 100);

    t.GetMeshPoint(0, 0)->x = -5;
    t.GetMeshPoint(2, 2)->y = 85.5;
    ASSERT_TRUE(GrowForMesh(t, &f.layer, nullptr, m));
    EXPECT_EQ(m.left, 128);
    EXPECT_GE(m.bottom, 6);
    EXPECT_EQ(t.GetMeshPoint(0, 0)->x, 123);
    EXPECT_EQ(t.GetMeshPoint(1, 1)->x, 158);
    EXPECT_EQ(f.layer.GetOffsetX(), 7 - 128);
    EXPECT_EQ(f.layer.GetImage32().GetPixel(133, 6), kInk);
    ShiftMeshBack(t, m.left, m.top);
    EXPECT_EQ(t.GetMeshPoint(0, 0)->x, -5);
    EXPECT_EQ(t.GetMeshPoint(1, 1)->x, 30);
    EXPECT_EQ(t.GetMeshPoint(2, 2)->y, 85.5);
}

TEST(TransformGrowth, MeshPatchBulgingPastItsNodes) {
    // Every node lies inside the 100 x 80 layer, but the smooth curve through a row that rises
    // and falls again swings past its highest nodes: the layer grows to hold it.
    Fixture f;
    CTransform t;
    t.SetMeshSize(4, 2);
    const double ys[4] = {10, 70, 70, 10};
    for (int c = 0; c < 4; ++c) {
        *t.GetMeshPoint(c, 0) = TPoint2(30 * c, ys[c]);
        *t.GetMeshPoint(c, 1) = TPoint2(30 * c, ys[c] + 5);
    }
    TGrowthMargins m;
    ASSERT_TRUE(GrowForMesh(t, &f.layer, nullptr, m));
    EXPECT_EQ(m.left + m.top + m.right, 0);
    EXPECT_GT(m.bottom, 0);
    EXPECT_EQ(f.layer.GetHeight(), 80 + m.bottom);
    EXPECT_EQ(t.GetMeshPoint(1, 1)->y, 75);  // nothing grew left or up: the nodes stay
}

TEST(TransformGrowth, TurnedBox) {
    Fixture f;
    // A 100 x 80 box turned by 90 degrees about (50, 40): 80 wide, 100 high, 10 past top and
    // bottom.
    double cx = 50, cy = 40;
    TGrowthMargins m;
    ASSERT_TRUE(GrowForRotatedBox(cx, cy, 100, 80, M_PI / 2, &f.layer, nullptr, m));
    EXPECT_EQ(m.left, 0);
    EXPECT_EQ(m.top, 128);
    EXPECT_EQ(m.bottom, 10);
    EXPECT_EQ(m.right, 0);
    EXPECT_DOUBLE_EQ(cx, 50);
    EXPECT_DOUBLE_EQ(cy, 168);
    EXPECT_EQ(f.layer.GetOffsetY(), 9 - 128);
    // An unturned box that fits changes nothing, the centre included.
    Fixture g;
    cx = 50;
    cy = 40;
    ASSERT_TRUE(GrowForRotatedBox(cx, cy, 100, 80, 0.0, &g.layer, nullptr, m));
    EXPECT_EQ(g.layer.GetWidth(), 100);
    EXPECT_EQ(cx, 50);
    EXPECT_EQ(cy, 40);
}

TEST(TransformGrowth, BadInputChangesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double bad[] = {nan, inf, -inf, 1e12, -1e12};
    for (double v : bad) {
        Fixture f;
        CTransform t;
        SetBox(t, 0, 0, 50, 50);
        t.GetCorner(1)->x = v;
        TGrowthMargins m;
        m.left = 5;
        EXPECT_FALSE(GrowForTransformBox(t, &f.layer, nullptr, m)) << v;
        EXPECT_EQ(m.left, 0);
        EXPECT_EQ(f.layer.GetWidth(), 100);
        EXPECT_EQ(f.layer.GetOffsetX(), 7);
        EXPECT_EQ(t.GetCorner(0)->x, 0);

        t.SetMeshSize(2, 2);
        t.GetMeshPoint(1, 1)->y = v;
        EXPECT_FALSE(GrowForMesh(t, &f.layer, nullptr, m));
        EXPECT_EQ(f.layer.GetHeight(), 80);

        double cx = 10, cy = 10;
        EXPECT_FALSE(GrowForRotatedBox(cx, cy, v, 10, 0.0, &f.layer, nullptr, m));
        if (!std::isfinite(v)) {
            EXPECT_FALSE(GrowForRotatedBox(cx, cy, 10, 10, v, &f.layer, nullptr, m));
        }
        EXPECT_EQ(cx, 10);
        EXPECT_EQ(f.layer.GetWidth(), 100);
    }
    // Neither layer nor mask: nothing to grow, the geometry stays.
    CTransform t;
    SetBox(t, -300, -300, 500, 500);
    TGrowthMargins m;
    EXPECT_TRUE(GrowForTransformBox(t, nullptr, nullptr, m));
    EXPECT_EQ(t.GetCorner(0)->x, -300);
}

TEST(TransformGrowth, LayerWithoutImageKeepsItsPlace) {
    // A folder has no image to grow: moving its offset or the geometry would shift content.
    auto doc = MakeTestDocument(100, 80);
    CMangaLayer folder;
    ASSERT_TRUE(folder.Init(kLayerFolder, 100, 80, doc.get()));
    CTransform t;
    SetBox(t, -50, -50, 150, 150);
    TGrowthMargins m;
    EXPECT_TRUE(GrowForTransformBox(t, &folder, nullptr, m));
    EXPECT_EQ(m.left + m.top + m.right + m.bottom, 0);
    EXPECT_EQ(folder.GetOffsetX(), 0);
    EXPECT_EQ(t.GetCorner(0)->x, -50);
}

}  // namespace transform_growth_test
}  // namespace neet
