// Materials follow their layer: a canvas change moves them, a scale scales them, a turn or flip
// of the canvas turns them, each drawn again at the new size.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "image/tiles/flip_turn.h"

namespace neet {
namespace material_layer_test {

struct TDoc {
    CMangaEngine doc;
    TDoc() {
        EXPECT_TRUE(doc.Initialize(200, 100, kLayer32bpp));
        CMaterialItem frame;
        frame.SetFrameRect(10, 20, 50, 40, 2);
        EXPECT_TRUE(Overlay().AddFrame(frame, true, true));
        CImage32 picture(4, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) *picture.PixelPtr(x, y) = 0xff000000u | uint32_t(x + 4 * y);
        CMaterialItem placed;
        placed.SetPlacement(100, 50, 1, 1, 0);
        EXPECT_TRUE(Overlay().AddBitmap(picture, placed, true));
    }
    CMangaLayer& Layer() { return *doc.GetLayer(0); }
    CMangaLayerOverlay& Overlay() { return Layer().GetOverlay(); }
    const CMaterialItem& Frame() { return Overlay().GetItem(0)->geometry; }
};

TEST(MaterialLayer, ACanvasChangeMovesTheMaterials) {
    TDoc d;
    ASSERT_TRUE(d.Layer().ResizeCanvas(TRect(5, 10, 150, 80), true));
    EXPECT_EQ(d.Frame().x0, 5);
    EXPECT_EQ(d.Frame().y0, 10);
    EXPECT_EQ(d.Frame().x1, 45);
    EXPECT_EQ(d.Overlay().GetItem(1)->geometry.x, 95);
    EXPECT_EQ(d.Overlay().GetImage().GetPixel(5, 10), 0xff000000u);
}

TEST(MaterialLayer, AScaleScalesTheMaterials) {
    TDoc d;
    d.doc.width = 400;
    d.doc.height = 50;
    ASSERT_TRUE(d.Layer().Scale(2.0, 0.5));
    EXPECT_EQ(d.Frame().x0, 20);
    EXPECT_EQ(d.Frame().y1, 20);
    EXPECT_EQ(d.Overlay().GetItem(1)->geometry.mulx, 2.0);
    EXPECT_EQ(d.Overlay().GetItem(1)->geometry.muly, 0.5);
}

TEST(MaterialLayer, TurnsAndFlipsOfTheCanvasTakeTheMaterials) {
    {
        TDoc d;
        ASSERT_TRUE(d.Layer().TurnWithCanvas(kTurnClockwise, 200, 100));
        // (x, y) to (100 - y, x), corners ordered again.
        EXPECT_EQ(d.Frame().x0, 60);
        EXPECT_EQ(d.Frame().y0, 10);
        EXPECT_EQ(d.Frame().x1, 80);
        EXPECT_EQ(d.Frame().y1, 50);
        EXPECT_NEAR(d.Overlay().GetItem(1)->geometry.rot, M_PI / 2, 1e-12);
        EXPECT_EQ(d.Overlay().GetWidth(), 100);
        EXPECT_EQ(d.Overlay().GetHeight(), 200);
    }
    {
        TDoc d;
        ASSERT_TRUE(d.Layer().TurnWithCanvas(kTurnFlipHorizontal, 200, 100));
        EXPECT_EQ(d.Frame().x0, 150);
        EXPECT_EQ(d.Frame().x1, 190);
        // The bitmap's pixels are mirrored: its first column is now its last.
        EXPECT_EQ(d.Overlay().GetItem(1)->bitmap.GetPixel(3, 0), 0xff000000u);
        EXPECT_EQ(d.Overlay().GetItem(1)->bitmap.GetPixel(0, 0), 0xff000003u);
    }
}

}  // namespace material_layer_test
}  // namespace neet
