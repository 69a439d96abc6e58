// The pen layer's tile-by-tile redraw: each dab's square, a dab's coverage added to one density
// tile, that tile painted onto the layer in the stroke's colour and cleared, and a layer tile
// freed before its repaint.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "brush/model/tip_image.h"
#include "image/plain/image_ops.h"

namespace neet {
namespace pen_redraw_test {

const double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr int kSize = 300;

struct RedrawFixture {
    CBrushInfo brush;
    CStrokeInput input;
    TStrokeSettings settings;
    CBrushEngine engine;
    CImageTile16 density;
    CImageTile32 layer;

    RedrawFixture() {
        input.SetBrush(&brush);
        density.Resize(kSize, kSize);
        layer.Resize(kSize, kSize);
        engine.targetDepth = kTarget32;
        engine.targets.setDensity[0] = &density;
        engine.targets.layer32 = &layer;
    }

    TDabContext Dab(double x, double y, double r, double opacity = 1.0) {
        TDabContext dab(&input, &settings);
        dab.x = x;
        dab.y = y;
        dab.radius = r;
        dab.opacity = opacity;
        dab.tipSize = 2 * r;
        return dab;
    }
};

const TRect kTile00(0, 0, 128, 128);
const TRect kTile10(128, 0, 128, 128);

struct TRectCase {
    double x, y, r;
    TRect expected;
};

// c = ceil(2r); (trunc x - c div 2, trunc y - c div 2, c, c) grown by 2.
const TRectCase kRectCases[] = {
    {100.7, 50.2, 5.0, TRect(93, 43, 14, 14)},  // whole radius
    {100.7, 50.2, 3.0, TRect(95, 45, 10, 10)},
    {100.7, 50.2, 2.5, TRect(96, 46, 9, 9)},  // half radius: c = 5 exactly
    {100.7, 50.2, 2.3, TRect(96, 46, 9, 9)},  // ceil(4.6) = 5
    {100.7, 50.2, 2.6, TRect(95, 45, 10, 10)},
    {100.0, 50.0, 0.0, TRect(98, 48, 4, 4)},
    {-3.7, 10.0, 1.0, TRect(-6, 7, 6, 6)},  // trunc toward zero
};

TEST(PenRedraw, DabRectIsTheCeilOfTheDiameterGrownByTwo) {
    RedrawFixture f;
    for (const TRectCase& c : kRectCases) {
        const TDabContext dab = f.Dab(c.x, c.y, c.r);
        EXPECT_EQ(f.engine.GetDabRect(dab, 0), c.expected) << c.x << " " << c.r;
    }
    for (double bad : {kNan, std::numeric_limits<double>::infinity()}) {
        EXPECT_TRUE(f.engine.GetDabRect(f.Dab(bad, 5, 3), 0).IsEmpty());
        EXPECT_TRUE(f.engine.GetDabRect(f.Dab(5, 5, bad), 0).IsEmpty());
    }
    // A radius past the renderers' limits keeps the rectangle inside the int range.
    const TRect huge = f.engine.GetDabRect(f.Dab(5, 5, 1e300), 0);
    EXPECT_GT(huge.w, 0);
}

TEST(PenRedraw, ScatteredUnifiedSetMeasuresItsStamp) {
    RedrawFixture f;
    f.brush.SetType(kBrushUnified);
    CBrushParam& set = f.brush.GetParam(0);
    set.uEnabled = 1;
    set.tips.clear();
    set.AddTip().uType = kTipBmp;
    CBrushTipCache cache;
    CImage32 picture(20, 10);
    Fill(picture, 0xFF000000u);
    ASSERT_TRUE(cache.LoadImageNoName(picture, 0, 0));
    set.SetTipCache(&cache);
    TDabContext dab = f.Dab(100.5, 50.5, 5.0);
    dab.tipSize = 40.0;  // the scattered particle is larger than the dab
    dab.angle = 0.0;

    set.scatterEnabled = 0;
    EXPECT_EQ(f.engine.GetDabRect(dab, 0), TRect(93, 43, 14, 14));
    set.scatterEnabled = 1;
    // The stamp is 40 x 20 with its corner at (80.5, 40.5).
    EXPECT_EQ(f.engine.GetDabRect(dab, 0), TRect(78, 38, 44, 24));
    // Without a tip image the square stays.
    set.SetTipCache(nullptr);
    EXPECT_EQ(f.engine.GetDabRect(dab, 0), TRect(93, 43, 14, 14));
}

TEST(PenRedraw, BlendThenFlushPaintsTheDabInTheColourAndClearsTheDensity) {
    RedrawFixture f;
    const TDabContext dab = f.Dab(60.5, 60.5, 10.0);
    f.engine.BlendDabTile(dab, kTile00);
    EXPECT_EQ(f.density.GetPixel(60, 60), 65535);
    EXPECT_EQ(f.density.GetPixel(60, 80), 0);
    EXPECT_FALSE(f.layer.IsTileAllocated(0, 0));

    f.engine.FlushDensityTile(0xFF3366CCu, kTile00);
    EXPECT_EQ(f.layer.GetPixel(60, 60), 0xFF3366CCu);
    EXPECT_EQ(f.layer.GetPixel(60, 80) >> 24, 0u);
    const uint32_t rim = f.layer.GetPixel(70, 60);
    EXPECT_GT(rim >> 24, 0u);
    EXPECT_LT(rim >> 24, 255u);
    // The coverage is gone: flushing again changes nothing.
    EXPECT_FALSE(f.density.IsTileAllocated(0, 0));
    EXPECT_EQ(f.density.GetPixel(60, 60), 0);
    f.engine.FlushDensityTile(0xFF000000u, kTile00);
    EXPECT_EQ(f.layer.GetPixel(60, 60), 0xFF3366CCu);
}

TEST(PenRedraw, TouchWorkTileUsesTheStrokesForeground) {
    RedrawFixture f;
    f.settings.foreground = 0xFF10A040u;
    const TDabContext dab = f.Dab(20, 20, 6.0);
    f.engine.BlendDabTile(dab, kTile00);
    f.engine.TouchWorkTile(dab, kTile00);
    EXPECT_EQ(f.layer.GetPixel(20, 20), 0xFF10A040u);
    EXPECT_FALSE(f.density.IsTileAllocated(0, 0));
}

TEST(PenRedraw, ADabAcrossTilesPaintsOnlyTheTileAsked) {
    RedrawFixture f;
    const TDabContext dab = f.Dab(126.0, 60.0, 8.0);
    f.engine.BlendDabTile(dab, kTile00);
    EXPECT_EQ(f.density.GetPixel(125, 60), 65535);
    EXPECT_FALSE(f.density.IsTileAllocated(1, 0));
    f.engine.BlendDabTile(dab, kTile10);
    EXPECT_EQ(f.density.GetPixel(129, 60), 65535);
    EXPECT_EQ(f.density.GetPixel(135, 60), 0);
}

TEST(PenRedraw, OverlappingDabsKeepTheLargerCoverage) {
    RedrawFixture f;
    const TDabContext dab = f.Dab(60.5, 60.5, 10.0, 0.5);
    f.engine.BlendDabTile(dab, kTile00);
    const uint16_t once = f.density.GetPixel(60, 60);
    EXPECT_NEAR(once, 32767, 1);
    f.engine.BlendDabTile(dab, kTile00);
    EXPECT_EQ(f.density.GetPixel(60, 60), once);
}

TEST(PenRedraw, ScatteredDabsUseTheirTipSizeAndRandomOpacity) {
    RedrawFixture f;
    f.brush.GetParam(0).scatterEnabled = 1;
    f.brush.GetParam(0).uDraw = 0;
    TDabContext dab = f.Dab(60.5, 60.5, 4.0);
    dab.tipSize = 30.0;  // radius 15
    dab.random[3] = 0.75;
    f.engine.BlendDabTile(dab, kTile00);
    EXPECT_NEAR(f.density.GetPixel(60, 60), 65535 / 4, 1);
    EXPECT_GT(f.density.GetPixel(60, 72), 0);  // outside the dab's own radius
}

TEST(PenRedraw, ClearTileAtFreesTheLayerTile) {
    RedrawFixture f;
    f.layer.SetPixel(130, 10, 0xFF0000FFu);
    f.layer.SetPixel(10, 10, 0xFF0000FFu);
    ASSERT_TRUE(f.layer.IsTileAllocated(1, 0));
    f.engine.ClearTileAt(kTile10);
    EXPECT_FALSE(f.layer.IsTileAllocated(1, 0));
    EXPECT_EQ(f.layer.GetPixel(130, 10), 0u);
    EXPECT_EQ(f.layer.GetTileFill(1, 0), f.layer.defaultFill);
    EXPECT_TRUE(f.layer.IsTileAllocated(0, 0));
    // Outside the grid nothing happens; the neighbour stays.
    f.engine.ClearTileAt(-5, 10);
    f.engine.ClearTileAt(100000, 10);
    f.engine.ClearTileAt(255, 255);
    EXPECT_TRUE(f.layer.IsTileAllocated(0, 0));
    f.engine.ClearTileAt(127, 127);
    EXPECT_FALSE(f.layer.IsTileAllocated(0, 0));
}

TEST(PenRedraw, BadInputChangesNothing) {
    RedrawFixture f;
    const TRect outside[] = {TRect(-128, 0, 128, 128), TRect(-1, 0, 128, 128),
                             TRect(384, 0, 128, 128), TRect(0, 1 << 30, 128, 128)};
    for (const TRect& tile : outside) {
        f.engine.BlendDabTile(f.Dab(60, 60, 10), tile);
        f.engine.FlushDensityTile(0xFF000000u, tile);
        f.engine.ClearTileAt(tile);
    }
    for (const TDabContext& dab :
         {f.Dab(kNan, 60, 10), f.Dab(60, kNan, 10), f.Dab(60, 60, kNan), f.Dab(60, 60, 0),
          f.Dab(60, 60, -4), f.Dab(1e300, 60, 10), f.Dab(60, 60, 1e300)})
        f.engine.BlendDabTile(dab, kTile00);
    // A dab whose disc misses the tile allocates nothing.
    f.engine.BlendDabTile(f.Dab(250, 250, 5), kTile00);
    EXPECT_EQ(f.density.CountAllocatedTiles(), 0);
    EXPECT_EQ(f.layer.CountAllocatedTiles(), 0);

    // Without the images nothing happens at all.
    f.engine.targets.setDensity[0] = nullptr;
    f.engine.targets.layer32 = nullptr;
    f.engine.BlendDabTile(f.Dab(60, 60, 10), kTile00);
    f.engine.FlushDensityTile(0xFF000000u, kTile00);
    f.engine.ClearTileAt(kTile00);
    // A density tile without a layer still gets cleared.
    f.engine.targets.setDensity[0] = &f.density;
    f.engine.BlendDabTile(f.Dab(60, 60, 10), kTile00);
    ASSERT_TRUE(f.density.IsTileAllocated(0, 0));
    f.engine.FlushDensityTile(0xFF000000u, kTile00);
    EXPECT_FALSE(f.density.IsTileAllocated(0, 0));
}

}  // namespace pen_redraw_test
}  // namespace neet
