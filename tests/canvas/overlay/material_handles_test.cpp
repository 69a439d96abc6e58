// The comic-material overlay: outlines of every material, handles of the current one, and the
// toolbar under it: where it goes, pushed back inside the view, which buttons are dimmed.
#include <gtest/gtest.h>

#include "canvas/overlay/overlay_painter.h"
#include "engine/layer/layer_parts.h"
#include "image/plain/image_ops.h"
#include "overlay_fixture.h"

namespace neet {
namespace overlay_test {
namespace {

constexpr uint32_t kHandleCentre = 0xFFF0F0F0u;

struct TMaterialScene : Scene {
    CImage32 overlay;

    TMaterialScene() : Scene(400, 300, 400, 300) {
        EXPECT_TRUE(overlay.Resize(400, 300));
        FillRect(overlay, 0, 0, 400, 300, 0);
        // Every button a distinct opaque colour, so each shows where it lands.
        for (int b = 0; b < CMangaViewPainter::kMaterialImages; ++b) {
            CImage32 image(kMaterialButtonSize, kMaterialButtonSize);
            FillRect(image, 0, 0, kMaterialButtonSize, kMaterialButtonSize,
                     0xFF000000u | uint32_t(0x10 * (b + 1)));
            Painter().SetMaterialButtonImage(b, image);
        }
    }
    CMangaLayerOverlay& Materials() { return doc.GetLayer(0)->GetOverlay(); }
    void Frame(double x0, double y0, double x1, double y1) {
        CMaterialItem f;
        f.SetFrameRect(x0, y0, x1, y1, 2);
        EXPECT_TRUE(Materials().AddFrame(f, true, true));
    }
    uint32_t At(double x, double y) {
        double sx = 0, sy = 0;
        view->DocumentToScreen(x, y, sx, sy);
        return GetPixel(overlay, int(sx), int(sy));
    }
    void Draw() { Painter().DrawMaterialHandles(overlay, doc.GetLayer(0)); }
};

TEST(MaterialHandles, TheCurrentFrameHasHandlesAndTheToolbarSitsUnderItsMiddle) {
    TMaterialScene s;
    s.Frame(20, 20, 100, 60);
    s.Frame(150, 40, 250, 140);
    s.Draw();
    // Current: the second frame; its eight handles.
    EXPECT_EQ(s.At(150, 40), kHandleCentre);
    EXPECT_EQ(s.At(200, 140), kHandleCentre);
    EXPECT_EQ(s.At(250, 90), kHandleCentre);
    // The other frame: outline only, no handle centre.
    EXPECT_NE(s.At(20, 20), kHandleCentre);
    EXPECT_NE(s.At(60, 20), 0u);
    const TRect bar = s.Painter().materialToolbar;
    double ax = 0, ay = 0;
    s.view->DocumentToScreen(200, 140, ax, ay);
    EXPECT_EQ(bar.x, int(ax - 60));
    EXPECT_EQ(bar.y, int(ay + 5));
    EXPECT_EQ(bar.w, 150);
    EXPECT_EQ(bar.h, 30);
}

TEST(MaterialHandles, ButtonsAreDimmedWhereTheyCannotAct) {
    TMaterialScene s;
    s.Frame(150, 40, 250, 140);
    s.Draw();
    const TRect bar = s.Painter().materialToolbar;
    // One frame: rotate, up and down dimmed (a quarter of their colour over the white bar),
    // delete and properties in their own colour.
    for (int b = 0; b < 5; ++b) {
        const uint32_t p = GetPixel(s.overlay, bar.x + 30 * b + 15, bar.y + 15);
        const uint32_t own = 0xFF000000u | uint32_t(0x10 * (b + 1));
        const bool full = b == kMaterialButtonDelete || b == kMaterialButtonProperty;
        EXPECT_EQ(p == own, full) << b;
        if (!full) EXPECT_GT(p & 0xFFu, 0xB0u) << b;
    }
    EXPECT_FALSE(MaterialButtonEnabled(s.Materials(), kMaterialButtonUp));
    EXPECT_FALSE(MaterialButtonEnabled(s.Materials(), kMaterialButtonDown));
    s.Frame(10, 10, 50, 50);
    EXPECT_FALSE(MaterialButtonEnabled(s.Materials(), kMaterialButtonUp));
    EXPECT_TRUE(MaterialButtonEnabled(s.Materials(), kMaterialButtonDown));
    CImage32 picture(4, 4);
    CMaterialItem placed;
    placed.SetPlacement(30, 30, 1, 1, 0);
    ASSERT_TRUE(s.Materials().AddBitmap(picture, placed, true));
    EXPECT_TRUE(MaterialButtonEnabled(s.Materials(), kMaterialButtonRotate));
    EXPECT_FALSE(MaterialButtonEnabled(s.Materials(), kMaterialButtonProperty));
}

TEST(MaterialHandles, AToolbarNearTheCornerIsPushedBackInside) {
    TMaterialScene s;
    s.Frame(300, 250, 399, 299);
    s.Draw();
    const TRect bar = s.Painter().materialToolbar;
    EXPECT_EQ(bar.x + bar.w, 400);
    EXPECT_EQ(bar.y + bar.h, 300);
    // And near the top-left corner it stays clear of the rulers.
    TMaterialScene t;
    t.Frame(-500, -500, -400, -450);
    t.Draw();
    EXPECT_GE(t.Painter().materialToolbar.x, 35);
    EXPECT_GE(t.Painter().materialToolbar.y, 20);
}

TEST(MaterialHandles, NothingWithoutMaterials) {
    TMaterialScene s;
    s.Draw();
    EXPECT_EQ(CountVisible(s.overlay), 0);
    EXPECT_EQ(s.Painter().materialToolbar.w, 0);
}

}  // namespace
}  // namespace overlay_test
}  // namespace neet
