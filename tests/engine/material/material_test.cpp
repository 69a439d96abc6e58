// Comic materials of a layer: bitmap placement and mip levels, frame bands, searches, list limits
// and the geometry queries, with values from damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/material/layer_overlay.h"

namespace neet {
namespace material_test {

// Checks the materials placed on a layer, bitmaps and panel frames, by adding them to an overlay
// and comparing its drawn image, its list or an item's geometry with values worked out by hand.
// Three helpers build the inputs: an opaque bitmap whose colour encodes the position as x * 16 +
// y, a placement by centre, scale and turn in radians, and a panel given by two corners and a band
// width. The overlay is resized before items are added, since that sets the area they are drawn
// in. A test that writes to an item directly calls Rasterize afterwards to draw it again.
CImage32 Picture(int w, int h) {
    CImage32 p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) *p.PixelPtr(x, y) = 0xff000000u | uint32_t(x * 16 + y);
    return p;
}

CMaterialItem Placed(double x, double y, double sx = 1.0, double sy = 1.0, double rot = 0.0) {
    CMaterialItem g;
    g.SetPlacement(x, y, sx, sy, rot);
    return g;
}

CMaterialItem Frame(double x0, double y0, double x1, double y1, int width) {
    CMaterialItem g;
    g.SetFrameRect(x0, y0, x1, y1, width);
    return g;
}

TEST(Material, OddBitmapLandsAtFloorMinusHalf) {
    // (x, y) centre -> expected left, top of a 5 x 3 bitmap.
    struct TCase {
        // The left edge is floor(x) minus 5 / 2 in whole numbers, the top floor(y) minus 3 / 2:
        // 10.7 gives 10 - 2 = 8. At -0.5 the floor is -1, so left is -3; cutting toward zero would
        // give -2.
        double x, y;
        int left, top;
    } cases[] = {{10.7, 6.2, 8, 5}, {1.5, 0.5, -1, -1}, {-0.5, 2.0, -3, 1}, {3.0, -0.25, 1, -2}};
    for (const TCase& c : cases) {
        CMangaLayerOverlay o;
        o.Resize(32, 16);
        const CImage32 p = Picture(5, 3);
        ASSERT_TRUE(o.AddBitmap(p, Placed(c.x, c.y), true));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const int u = x - c.left, v = y - c.top;
                const uint32_t want = (u >= 0 && u < 5 && v >= 0 && v < 3) ? *p.PixelPtr(u, v) : 0;
                ASSERT_EQ(o.GetImage().GetPixel(x, y), want)
                    << c.x << "," << c.y << " @" << x << "," << y;
            }
    }
}

TEST(Material, LevelAtEachHalvingBound) {
    // Level i serves scales above 2^-(i+1) up to and including 2^-i, so 0.5 and 0.3 both use level
    // 1 and 0.25 uses level 2. g receives the level's own scale, 2^-i, and is checked before the
    // next call overwrites it. Levels stop at 10, and a scale of zero, below zero or NaN gives -1.
    double g = 0;
    EXPECT_EQ(ChooseMaterialLevel(1.0, g), 0);
    EXPECT_EQ(g, 1.0);
    for (int i = 1; i <= 10; ++i) {
        const double bound = std::ldexp(1.0, -i);
        EXPECT_EQ(ChooseMaterialLevel(bound, g), i) << i;
        EXPECT_EQ(g, bound);
        EXPECT_EQ(ChooseMaterialLevel(std::nextafter(bound, 1.0), g), i - 1) << i;
        EXPECT_EQ(ChooseMaterialLevel(std::nextafter(bound / 2, 1.0), g), i) << i;
    }
    EXPECT_EQ(ChooseMaterialLevel(std::ldexp(1.0, -30), g), 10);
    EXPECT_EQ(g, std::ldexp(1.0, -10));
    EXPECT_EQ(ChooseMaterialLevel(0.0, g), -1);
    EXPECT_EQ(ChooseMaterialLevel(std::nan(""), g), -1);
    EXPECT_EQ(ChooseMaterialLevel(-1.0, g), -1);
}

TEST(Material, ScaledBitmapCoversItsScaledBox) {
    // 0.3 draws from level 1; with 0.6 and 0.2 the mean also picks level 1. Either way the drawn
    // box is the scaled size about the centre.
    for (double sy : {0.3, 0.2}) {
        // Taken alone, 0.6 would choose level 0 and 0.2 level 2; their mean lies between 0.25 and
        // 0.5 and gives level 1. The boxes to expect are 30 x 30 and 60 x 20.
        const double sx = sy == 0.3 ? 0.3 : 0.6;
        CMangaLayerOverlay o;
        o.Resize(200, 200);
        CImage32 p(100, 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) *p.PixelPtr(x, y) = 0xffff0000u;
        ASSERT_TRUE(o.AddBitmap(p, Placed(100, 100, sx, sy), true));
        const TRect r = o.GetImage().GetContentBounds();
        EXPECT_NEAR(r.w, 100 * sx, 2.0);
        EXPECT_NEAR(r.h, 100 * sy, 2.0);
        EXPECT_NEAR(r.x + r.w / 2.0, 100, 1.5);
        EXPECT_EQ(o.GetImage().GetPixel(100, 100), 0xffff0000u);
    }
}

TEST(Material, FrameBandInsideEitherCornerOrder) {
    CMangaLayerOverlay a, b;
    a.Resize(64, 64);
    b.Resize(64, 64);
    ASSERT_TRUE(a.AddFrame(Frame(10, 10, 50, 40, 3), true, true));
    ASSERT_TRUE(b.AddFrame(Frame(50, 40, 10, 10, 3), true, true));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The right and bottom edges are exclusive, and the band of 3 grows inward from the
            // corners, so the hole covers x from 13 to 46 and y from 13 to 36.
            const bool outer = x >= 10 && x < 50 && y >= 10 && y < 40;
            const bool inner = x >= 13 && x < 47 && y >= 13 && y < 37;
            const uint32_t want = outer && !inner ? 0xff000000u : 0u;
            ASSERT_EQ(a.GetImage().GetPixel(x, y), want) << x << "," << y;
            ASSERT_EQ(b.GetImage().GetPixel(x, y), want) << x << "," << y;
        }
    // Normalize orders and rounds, half away from zero.
    CMaterialObject m;
    m.kind = kMaterialFrameRect;
    m.geometry = Frame(50.5, 40.4, -10.5, 9.5, 1);
    m.Normalize();
    EXPECT_EQ(m.geometry.x0, -11);
    EXPECT_EQ(m.geometry.y0, 10);
    EXPECT_EQ(m.geometry.x1, 51);
    EXPECT_EQ(m.geometry.y1, 40);
}

TEST(Material, BandWiderThanHalfThePanelFillsIt) {
    // Half the smaller side exactly, and beyond: the whole panel is ink, no hole.
    for (int width : {15, 16, 40}) {
        CMangaLayerOverlay o;
        o.Resize(64, 64);
        // The panel is 40 x 30. At width 15 the hole would run from y = 25 to 25 and is empty; at
        // 16 it would run from 26 to 24, and such crossed edges must not be drawn as a hole.
        ASSERT_TRUE(o.AddFrame(Frame(10, 10, 50, 40, width), true, true));
        for (int y = 10; y < 40; ++y)
            for (int x = 10; x < 50; ++x)
                ASSERT_EQ(o.GetImage().GetPixel(x, y), 0xff000000u)
                    << width << " " << x << "," << y;
        EXPECT_EQ(o.GetImage().GetPixel(50, 20), 0u);
    }
}

TEST(Material, FindMaterialAtLooksThroughTransparentPixels) {
    CMangaLayerOverlay o;
    o.Resize(64, 64);
    CImage32 below = Picture(10, 10);
    CImage32 above = Picture(10, 10);
    *above.PixelPtr(5, 5) = 0;  // the pixel over (20, 20)
    ASSERT_TRUE(o.AddBitmap(below, Placed(20, 20), false));
    ASSERT_TRUE(o.AddBitmap(above, Placed(20, 20), false));
    ASSERT_TRUE(o.AddFrame(Frame(0, 0, 64, 64, 2), true, true));
    uint32_t pixel = 1;
    // Both bitmaps start at (15, 15), so (20, 20) is their pixel (5, 5). The upper one is
    // transparent there and the search goes on to item 0; one pixel to the right the upper one is
    // opaque and wins.
    EXPECT_EQ(FindMaterialAt(o, 20, 20, pixel), 0);
    EXPECT_EQ(pixel, *below.PixelPtr(5, 5));
    EXPECT_EQ(FindMaterialAt(o, 21, 20, pixel), 1);
    // Frames never match, not even on their band.
    EXPECT_EQ(FindMaterialAt(o, 0, 0, pixel), -1);
    // A value below 0x01000000 has zero alpha, so a search without a match leaves no visible
    // colour in pixel.
    EXPECT_LT(pixel, 0x01000000u);
    // Inside the panel, off the band: the box search finds the frame on top.
    EXPECT_EQ(o.FindMaterialInBox(40, 40), 2);
    EXPECT_EQ(o.FindMaterialInBox(100, 40), -1);
}

TEST(Material, CopyFromKeepsOrderAndSelectsTheLast) {
    CMangaLayerOverlay o;
    o.Resize(64, 64);
    ASSERT_TRUE(o.AddBitmap(Picture(7, 5), Placed(30.5, 20.5, 1.5, 0.7, 0.3), false));
    std::vector<TPoint2> poly = {{5, 5}, {60, 8}, {40, 60}};
    CMaterialItem g;
    g.SetPolygon(poly, 4);
    g.colour = 0xff102030u;
    ASSERT_TRUE(o.AddFrame(g, false, false));
    ASSERT_TRUE(o.AddFrame(Frame(1, 1, 20, 20, 2), true, true));
    // Selects the first item in the source, so that a copy which took over the source's selection
    // would fail the checks below.
    o.items.SelectOnly(0);
    CMangaLayerOverlay c;
    ASSERT_TRUE(c.CopyFrom(o));
    ASSERT_EQ(c.GetCount(), 3);
    EXPECT_EQ(c.GetCurrent(), 2);
    EXPECT_EQ(c.items.CountSelected(), 1);
    EXPECT_EQ(c.GetItem(1)->geometry.points.size(), 3u);
    EXPECT_EQ(c.GetItem(1)->geometry.colour, 0xff102030u);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(c.GetImage().GetPixel(x, y), o.GetImage().GetPixel(x, y));
    EXPECT_TRUE(c.HasFrames());
}

TEST(Material, ClearScaleOffsetKeepTheImageInStep) {
    CMangaLayerOverlay o;
    o.Clear();  // empty list, empty image: still fine
    o.Resize(1, 1);
    o.Scale(0.5, 0.5);
    EXPECT_EQ(o.GetWidth(), 1);
    EXPECT_EQ(o.GetHeight(), 1);
    // Without items nothing is allocated for the image.
    EXPECT_EQ(o.GetImage().width, 0);
    o.Resize(100, 80);
    ASSERT_TRUE(o.AddFrame(Frame(10, 10, 30, 30, 2), true, true));
    o.Scale(1.5, 0.5);
    EXPECT_EQ(o.GetImage().width, 150);
    EXPECT_EQ(o.GetImage().height, 40);
    EXPECT_EQ(o.GetItem(0)->geometry.x0, 15);
    EXPECT_EQ(o.GetItem(0)->geometry.y1, 15);
    o.Offset(-5, 3, 140, 50);
    EXPECT_EQ(o.GetImage().width, 140);
    EXPECT_EQ(o.GetWidth(), 140);
    EXPECT_EQ(o.GetItem(0)->geometry.x0, 10);
    // Scaling by 0.5 moved the frame's top from 10 to 5 and the offset of 3 moved it to 8, so this
    // is the corner of the band after both steps.
    EXPECT_EQ(o.GetImage().GetPixel(10, 8), 0xff000000u);
    o.Clear();
    EXPECT_FALSE(o.HasItems());
    EXPECT_FALSE(o.GetImage().HasContent());
    EXPECT_EQ(o.GetWidth(), 140);
}

TEST(Material, ListHoldsAtMost1024) {
    CMangaLayerOverlay o;
    o.Resize(16, 16);
    for (int i = 0; i < 1024; ++i) ASSERT_TRUE(o.AddFrame(Frame(i, 0, i + 2, 2, 1), true, false));
    EXPECT_FALSE(o.AddFrame(Frame(0, 0, 4, 4, 1), true, true));
    // Inserting obeys the same limit as adding. The refusal must come before the list is shifted,
    // so item 0 is still the first frame, with x0 at 0.
    EXPECT_FALSE(o.InsertBitmap(0, Picture(2, 2), Placed(1, 1), true));
    EXPECT_EQ(o.GetCount(), 1024);
    EXPECT_EQ(o.GetItem(0)->geometry.x0, 0);
    EXPECT_TRUE(o.Rasterize());
}

TEST(Material, InsertPutsTheItemAtItsPlaceAndSelectsIt) {
    CMangaLayerOverlay o;
    o.Resize(16, 16);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(o.AddFrame(Frame(i, 0, 9, 9, 1), true, false));
    ASSERT_TRUE(o.InsertFrame(1, Frame(7, 7, 9, 9, 1), true, true));
    EXPECT_EQ(o.GetItem(1)->geometry.x0, 7);
    EXPECT_EQ(o.GetCurrent(), 1);
    EXPECT_TRUE(o.items.IsSelected(1));
    EXPECT_EQ(o.items.CountSelected(), 1);
    // A place past the end appends: the list held four items, so the new one becomes item 4.
    ASSERT_TRUE(o.InsertFrame(99, Frame(8, 8, 9, 9, 1), true, true));
    EXPECT_EQ(o.GetItem(4)->geometry.x0, 8);
}

TEST(Material, CornersHandlesAndStretchOfAPlacedBitmap) {
    CMaterialObject m;
    ASSERT_TRUE(m.SetBitmap(Picture(40, 20)));
    m.SetPlacement(100, 50, 2.0, 1.0, M_PI / 2);
    TPoint2 c[4];
    // Relative to the centre, the top left corner is (-40, -10) after scaling. The quarter turn
    // maps (x, y) to (-y, x), which gives (10, -40) and so (110, 10).
    m.GetCorners(c);
    // Scale first (80 x 20), then a quarter turn clockwise on the screen.
    EXPECT_NEAR(c[0].x, 110, 1e-9);
    EXPECT_NEAR(c[0].y, 10, 1e-9);
    EXPECT_NEAR(c[2].x, 90, 1e-9);
    EXPECT_NEAR(c[2].y, 90, 1e-9);
    const std::vector<TPoint2> h = m.GetHandles();
    ASSERT_EQ(h.size(), 8u);
    // Handle 1 is the middle of the edge between corners 0 and 1, which the turn has moved to the
    // right-hand side.
    EXPECT_NEAR(h[1].x, 110, 1e-9);
    EXPECT_NEAR(h[1].y, 50, 1e-9);
    EXPECT_NEAR(m.GetCenter().x, 100, 1e-9);
    EXPECT_NEAR(m.GetLowestCorner().y, 90, 1e-9);
    // The distance from the centre, (30, 10), is divided by half the unscaled bitmap, 20 x 10. It
    // is measured along the screen axes without undoing the turn.
    const TPoint2 s = m.GetStretchScale(130, 60);
    EXPECT_DOUBLE_EQ(s.x, 1.5);
    EXPECT_DOUBLE_EQ(s.y, 1.0);
    EXPECT_TRUE(m.HitTest(100, 80));
    // This point would lie inside the box before the turn, x from 60 to 140; after it the box
    // spans just 90 to 110.
    EXPECT_FALSE(m.HitTest(120, 50));
}

TEST(Material, StretchOfEmptyAndOnePixelBitmapsStaysFinite) {
    CMaterialObject empty;
    empty.SetPlacement(10, 10, 1, 1, 0);
    // Without a bitmap half the size is 0, so a plain division by it would not give a finite
    // scale.
    const TPoint2 s0 = empty.GetStretchScale(30, 40);
    EXPECT_TRUE(std::isfinite(s0.x) && std::isfinite(s0.y));
    CMaterialObject one;
    ASSERT_TRUE(one.SetBitmap(Picture(1, 1)));
    one.SetPlacement(10, 10, 1, 1, 0);
    const TPoint2 s1 = one.GetStretchScale(13, 10.5);
    // Half of one pixel has to stay 0.5 and not become 0 in whole numbers: 3 / 0.5 is 6 and 0.5 /
    // 0.5 is 1.
    EXPECT_DOUBLE_EQ(s1.x, 6.0);
    EXPECT_DOUBLE_EQ(s1.y, 1.0);
}

TEST(Material, DamagedValuesDrawNothingWrongAndSampleNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct TCase {
        double x, y, sx, sy, rot;
    } cases[] = {{nan, 5, 1, 1, 0}, {5, inf, 1, 1, 0}, {1e300, -1e300, 1, 1, 0},
                 {5, 5, 0, 0, 0},   {5, 5, nan, 1, 0}, {5, 5, 1, inf, 0},
                 {5, 5, 1, 1, nan}, {5, 5, -2, 1, 0},  {5, 5, 1e300, 1e300, 1e300}};
    for (const TCase& c : cases) {
        CMangaLayerOverlay o;
        o.Resize(16, 16);
        CMaterialItem raw = Placed(c.x, c.y, c.sx, c.sy, c.rot);
        ASSERT_TRUE(o.AddBitmap(Picture(4, 4), raw, true));
        // Drawn as given: nothing where the placement is unusable, and never a crash.
        uint32_t pixel = 0;
        // The result is ignored; the call has to survive the unusable placement.
        FindMaterialAt(o, 5, 5, pixel);
        CMaterialItem safe = raw;
        safe.Sanitize();
        EXPECT_TRUE(std::isfinite(safe.x) && std::isfinite(safe.y) && std::isfinite(safe.mulx) &&
                    std::isfinite(safe.muly) && std::isfinite(safe.rot));
        EXPECT_LE(std::fabs(safe.x), kMaterialCoordLimit);
        EXPECT_GE(safe.mulx, 0.0);
        o.GetItem(0)->geometry = safe;
        EXPECT_TRUE(o.Rasterize());
    }
    CMaterialObject zero;
    ASSERT_TRUE(zero.SetBitmap(Picture(4, 4)));
    zero.SetPlacement(2, 2, 0, 1, 0);
    // Sampling maps the point back into the bitmap, which a scale of 0 makes impossible, so the
    // result is transparent.
    EXPECT_EQ(zero.SamplePixel(2, 2), 0u);
}

TEST(Material, ToGrayGreysBitmapsAndKeepsFrames) {
    CMangaLayerOverlay o;
    o.Resize(32, 32);
    CImage32 p(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) *p.PixelPtr(x, y) = 0xffff0000u;
    ASSERT_TRUE(o.AddBitmap(p, Placed(8, 8), false));
    CMaterialItem f = Frame(0, 0, 32, 32, 1);
    f.colour = 0xff00ff00u;
    ASSERT_TRUE(o.AddFrame(f, true, false));
    o.ToGray();
    const uint32_t grey = o.GetItem(0)->bitmap.GetPixel(1, 1);
    EXPECT_EQ(grey & 0xff, (grey >> 8) & 0xff);
    EXPECT_EQ(grey & 0xff, (grey >> 16) & 0xff);
    EXPECT_EQ(o.GetItem(1)->geometry.colour, 0xff00ff00u);
}

TEST(Material, MemoryFigureCountsBitmapAndLevels) {
    CMangaLayerOverlay o;
    o.Resize(16, 16);
    ASSERT_TRUE(o.AddBitmap(Picture(300, 130), Placed(0, 0), false));
    ASSERT_TRUE(o.AddFrame(Frame(0, 0, 4, 4, 1), true, false));
    // 3 x 2 tiles of the bitmap, 2 x 1 of level 1 (150 x 65), one for each later level.
    EXPECT_EQ(o.GetMemorySize(), int64_t(6 + 2 + 9) * 65536);
}

TEST(Material, RenderLevelDrawsBitmapsOnlyAndRasterizeRestores) {
    CMangaLayerOverlay o;
    o.Resize(64, 64);
    ASSERT_TRUE(o.AddBitmap(Picture(8, 8), Placed(20, 20), false));
    ASSERT_TRUE(o.AddFrame(Frame(0, 0, 64, 64, 2), true, true));
    o.RenderLevel(1.0);
    // The frame's band covers (0, 0), so a transparent pixel shows that the frame was left out;
    // Rasterize below draws it again.
    EXPECT_EQ(o.GetImage().GetPixel(0, 0), 0u);
    EXPECT_NE(o.GetImage().GetPixel(20, 20), 0u);
    ASSERT_TRUE(o.Rasterize());
    EXPECT_EQ(o.GetImage().GetPixel(0, 0), 0xff000000u);
}

}  // namespace material_test
}  // namespace neet
