// A layer re-based on a changed canvas: cropping cuts pixels and mask to the new canvas, keeping
// moves them and lays them out on the 128 grid; masks stay with their pixels, stamps rise, and a
// change that cannot be made leaves the layer as it was. Also the layer's turn with the canvas.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace layer_canvas_test {

constexpr int kW = 300;
constexpr int kH = 200;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

CMangaLayer* AddLayer(CMangaEngine& doc, int32_t kind) {
    int32_t index = -1;
    CMangaLayer* l = doc.layers.Append(&index);
    EXPECT_NE(l, nullptr);
    EXPECT_TRUE(l->Init(kind, doc.width, doc.height, &doc));
    return l;
}

// Pixel of the layer's 32-bit image at a document point (0 off the image).
uint32_t At(const CMangaLayer& l, int x, int y) {
    const int ix = x - l.GetOffsetX(), iy = y - l.GetOffsetY();
    const auto& image = l.GetImage32();
    if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height) return 0;
    return image.GetPixel(ix, iy);
}

uint16_t MaskAt(const CMangaLayer& l, int x, int y) {
    const CMangaLayerMask* m = l.GetMask();
    const int ix = x - m->ofsx, iy = y - m->ofsy;
    if (ix < 0 || iy < 0 || ix >= m->image.width || iy >= m->image.height) return 0;
    return m->image.GetPixel(ix, iy);
}

// Content 95 pixels left of the canvas and at x = 100: the layer sits at ofsx = -128.
CMangaLayer* LayerWithContentLeftOfCanvas(CMangaEngine& doc) {
    CMangaLayer* l = AddLayer(doc, kLayer32bpp);
    l->GetImage32().SetPixel(5, 7, kRed);
    l->GetImage32().SetPixel(200, 7, kBlue);
    EXPECT_TRUE(l->MoveImage(-100, 0));
    EXPECT_EQ(l->GetOffsetX(), -128);
    return l;
}

TEST(LayerCanvas, CropDropsContentLeftOfTheCanvas) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.SetCanvasSize(kW, kH));
    CMangaLayer* l = LayerWithContentLeftOfCanvas(doc);
    const uint64_t stamp = l->GetChangeStamp();
    l->SetChanged(0);
    ASSERT_TRUE(l->ResizeCanvas(TRect(0, 0, kW, kH), true));
    EXPECT_EQ(l->GetOffsetX(), 0);
    EXPECT_EQ(l->GetOffsetY(), 0);
    EXPECT_EQ(l->GetImage32().width, kW);
    EXPECT_EQ(l->GetImage32().height, kH);
    EXPECT_EQ(l->GetLayerWidth(), kW);
    EXPECT_EQ(At(*l, 100, 7), kBlue);
    const TRect b = l->GetImage32().GetContentBounds();
    EXPECT_EQ(b.x, 100);
    EXPECT_EQ(b.w, 1);
    EXPECT_GE(l->GetChangeStamp(), stamp + 1);
    EXPECT_TRUE(l->IsChanged());
}

TEST(LayerCanvas, KeepHoldsContentLeftOfTheCanvas) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.SetCanvasSize(kW, kH));
    CMangaLayer* l = LayerWithContentLeftOfCanvas(doc);
    ASSERT_TRUE(l->ResizeCanvas(TRect(0, 0, kW, kH), false));
    EXPECT_EQ(l->GetOffsetX(), -128);
    EXPECT_EQ(At(*l, -95, 7), kRed);
    EXPECT_EQ(At(*l, 100, 7), kBlue);
}

TEST(LayerCanvas, GrowingLeftMovesContentRight) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.SetCanvasSize(kW, kH));
    CMangaLayer* l = AddLayer(doc, kLayer32bpp);
    l->GetImage32().SetPixel(0, 0, kRed);
    l->GetImage32().SetPixel(kW - 1, kH - 1, kBlue);
    ASSERT_TRUE(doc.SetCanvasSize(kW + 100, kH));
    ASSERT_TRUE(l->ResizeCanvas(TRect(-100, 0, kW + 100, kH), false));
    EXPECT_TRUE(l->HasNoOffset());
    EXPECT_EQ(l->GetImage32().width, kW + 100);
    EXPECT_EQ(l->GetImage32().height, kH);
    EXPECT_EQ(At(*l, 100, 0), kRed);
    EXPECT_EQ(At(*l, kW + 99, kH - 1), kBlue);
}

// The offset is exactly on a tile edge: content 40 pixels off the left edge needs one tile, 128
// pixels off it too, 129 pixels two.
TEST(LayerCanvas, ShrinkingKeepsContentAtTileAlignedOffsets) {
    struct TCase {
        int cut, ofsx;
    };
    const TCase cases[] = {{50, -128}, {138, -128}, {139, -256}};
    for (const TCase& c : cases) {
        CMangaEngine doc;
        ASSERT_TRUE(doc.SetCanvasSize(kW, kH));
        CMangaLayer* l = AddLayer(doc, kLayer32bpp);
        l->GetImage32().SetPixel(10, 3, kRed);
        ASSERT_TRUE(doc.SetCanvasSize(kW - c.cut, kH));
        ASSERT_TRUE(l->ResizeCanvas(TRect(c.cut, 0, kW - c.cut, kH), false));
        EXPECT_EQ(l->GetOffsetX(), c.ofsx) << c.cut;
        EXPECT_EQ(At(*l, 10 - c.cut, 3), kRed) << c.cut;
    }
}

// Depths other than 32 bits, the 16-bit one included, are re-based alike.
TEST(LayerCanvas, EveryRasterDepthIsRebased) {
    for (const int32_t kind : {kLayer1bpp, kLayer8bpp, kLayer16bpp, kLayer64bpp}) {
        for (const bool crop : {true, false}) {
            CMangaEngine doc;
            ASSERT_TRUE(doc.SetCanvasSize(kW, kH));
            CMangaLayer* l = AddLayer(doc, kind);
            switch (kind) {
                case kLayer1bpp:
                    l->GetImage1().SetPixel(60, 30, 1);
                    break;
                case kLayer8bpp:
                    l->GetImage8().SetPixel(60, 30, 200);
                    break;
                case kLayer16bpp:
                    l->GetImage16().SetPixel(60, 30, 5000);
                    break;
                default:
                    l->GetImage64().SetPixel(60, 30, 0xFFFF00000000FFFFull);
                    break;
            }
            ASSERT_TRUE(doc.SetCanvasSize(kW, kH));
            ASSERT_TRUE(l->ResizeCanvas(TRect(20, 10, kW, kH), crop));
            const int x = 40 - l->GetOffsetX(), y = 20 - l->GetOffsetY();
            switch (kind) {
                case kLayer1bpp:
                    EXPECT_EQ(l->GetImage1().GetPixel(x, y), 1);
                    break;
                case kLayer8bpp:
                    EXPECT_EQ(l->GetImage8().GetPixel(x, y), 200);
                    break;
                case kLayer16bpp:
                    EXPECT_EQ(l->GetImage16().GetPixel(x, y), 5000);
                    break;
                default:
                    EXPECT_EQ(l->GetImage64().GetPixel(x, y), 0xFFFF00000000FFFFull);
                    break;
            }
        }
    }
}

// An unlinked mask moved apart from its pixels stays where it was relative to them; a folder's
// mask moves with the canvas too.
TEST(LayerCanvas, MasksStayWithTheirPixels) {
    for (const bool crop : {true, false}) {
        CMangaEngine doc;
        ASSERT_TRUE(doc.SetCanvasSize(kW, kH));
        CMangaLayer* l = AddLayer(doc, kLayer32bpp);
        l->GetImage32().SetPixel(150, 100, kRed);
        CMangaLayerMask* m = l->AddMask(kW, kH, 0);
        ASSERT_NE(m, nullptr);
        l->SetMaskLink(0);
        m->image.SetPixel(100, 50, 65535);
        ASSERT_TRUE(l->MoveMask(50, 50));
        CMangaLayer* folder = AddLayer(doc, kLayerFolder);
        ASSERT_NE(folder->AddMask(kW, kH, 0), nullptr);
        folder->GetMask()->image.SetPixel(7, 9, 40000);

        ASSERT_TRUE(doc.SetCanvasSize(kW - 30, kH - 20));
        const TRect r(30, 20, kW - 30, kH - 20);
        ASSERT_TRUE(l->ResizeCanvas(r, crop));
        ASSERT_TRUE(folder->ResizeCanvas(r, crop));
        EXPECT_EQ(At(*l, 120, 80), kRed);
        EXPECT_EQ(MaskAt(*l, 120, 80), 65535);
        EXPECT_EQ(l->GetMask()->ofsx % 128, 0);
        EXPECT_EQ(l->GetMask()->ofsy % 128, 0);
        if (crop) {
            EXPECT_TRUE(l->GetMask()->HasNoOffset());
            EXPECT_EQ(MaskAt(*folder, -23, -11), 0);  // cut away
        } else {
            EXPECT_EQ(MaskAt(*folder, -23, -11), 40000);
        }
    }
}

TEST(LayerCanvas, TextOffsetMoves) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.SetCanvasSize(kW, kH));
    CMangaLayer* l = AddLayer(doc, kLayerText);
    l->GetText().offsetX = 40;
    l->GetText().offsetY = 50;
    ASSERT_TRUE(l->ResizeCanvas(TRect(-10, 20, kW, kH), false));
    EXPECT_EQ(l->GetText().offsetX, 50);
    EXPECT_EQ(l->GetText().offsetY, 30);
    EXPECT_EQ(l->GetImage32().width, kW);
}

// The pixels could move but the mask could not (its content would leave the tiled images'
// range): nothing changes, the pixels included.
TEST(LayerCanvas, FailureOfTheMaskLeavesThePixelsAsTheyWere) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.SetCanvasSize(kW, kH));
    CMangaLayer* l = AddLayer(doc, kLayer32bpp);
    l->GetImage32().SetPixel(10, 10, kRed);
    CMangaLayerMask* m = l->AddMask(kW, kH, 0);
    ASSERT_NE(m, nullptr);
    l->SetMaskLink(0);
    m->image.SetPixel(10, 10, 65535);
    ASSERT_TRUE(l->MoveMask(200000, 0));
    const int maskW = m->image.width;
    const uint64_t stamp = l->GetChangeStamp();
    EXPECT_FALSE(l->ResizeCanvas(TRect(-70000, 0, kW, kH), false));
    EXPECT_EQ(l->GetChangeStamp(), stamp);
    EXPECT_TRUE(l->HasNoOffset());
    EXPECT_EQ(l->GetImage32().width, kW);
    EXPECT_EQ(At(*l, 10, 10), kRed);
    EXPECT_EQ(m->image.width, maskW);
    EXPECT_EQ(MaskAt(*l, 200010, 10), 65535);
}

TEST(LayerCanvas, BadRectanglesAreRefused) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.SetCanvasSize(kW, kH));
    CMangaLayer* l = AddLayer(doc, kLayer32bpp);
    l->GetImage32().SetPixel(10, 10, kRed);
    const TRect bad[] = {TRect(0, 0, 0, 10),        TRect(0, 0, 10, -1),
                         TRect(INT_MIN, 0, 10, 10), TRect(0, INT_MAX, 10, 10),
                         TRect(0, 0, INT_MAX, 10),  TRect(-300000, 0, kW, kH)};
    for (const TRect& r : bad) {
        for (const bool crop : {true, false}) {
            if (crop && r.x == -300000) continue;  // a crop of that window is only empty
            EXPECT_FALSE(l->ResizeCanvas(r, crop)) << r.x << " " << r.y << " " << r.w;
            EXPECT_TRUE(l->HasNoOffset());
            EXPECT_EQ(l->GetImage32().width, kW);
            EXPECT_EQ(At(*l, 10, 10), kRed);
        }
    }
}

// A turn of an image larger than the canvas, with an unlinked mask grown to the right: both come
// back onto the 128 grid, and each pixel lands where the canvas turn puts it.
TEST(LayerCanvas, TurnKeepsPixelsAndMaskTogetherOnTheGrid) {
    for (int turn = 0; turn <= 4; ++turn) {
        CMangaEngine doc;
        ASSERT_TRUE(doc.SetCanvasSize(kW, kH));
        CMangaLayer* l = AddLayer(doc, kLayer32bpp);
        l->GetImage32().SetPixel(20, 30, kRed);
        ASSERT_TRUE(l->MoveImage(-50, 0));
        CMangaLayerMask* m = l->AddMask(kW, kH, 0);
        ASSERT_NE(m, nullptr);
        l->SetMaskLink(0);
        m->image.SetPixel(kW - 1, 30, 65535);
        ASSERT_TRUE(l->MoveMask(50, 0));  // the mask grows to 350 wide at offset 0
        const bool quarter = turn <= 1;
        const int nw = quarter ? kH : kW, nh = quarter ? kW : kH;
        ASSERT_TRUE(doc.SetCanvasSize(nw, nh));
        ASSERT_TRUE(l->TurnWithCanvas(turn, kW, kH));
        auto map = [&](int x, int y, int& nx, int& ny) {
            switch (turn) {
                case 0:
                    nx = kH - 1 - y;
                    ny = x;
                    break;
                case 1:
                    nx = y;
                    ny = kW - 1 - x;
                    break;
                case 2:
                    nx = kW - 1 - x;
                    ny = y;
                    break;
                case 3:
                    nx = x;
                    ny = kH - 1 - y;
                    break;
                default:
                    nx = kW - 1 - x;
                    ny = kH - 1 - y;
                    break;
            }
        };
        int px = 0, py = 0, mx = 0, my = 0;
        map(-30, 30, px, py);
        map(kW + 49, 30, mx, my);
        EXPECT_EQ(At(*l, px, py), kRed) << turn;
        EXPECT_EQ(MaskAt(*l, mx, my), 65535) << turn;
        EXPECT_EQ(l->GetOffsetX() % 128, 0) << turn;
        EXPECT_EQ(l->GetOffsetY() % 128, 0) << turn;
        EXPECT_EQ(m->ofsx % 128, 0) << turn;
        EXPECT_EQ(m->ofsy % 128, 0) << turn;
    }
    CMangaEngine doc;
    ASSERT_TRUE(doc.SetCanvasSize(kW, kH));
    CMangaLayer* l = AddLayer(doc, kLayer32bpp);
    EXPECT_FALSE(l->TurnWithCanvas(5, kW, kH));
    EXPECT_FALSE(l->TurnWithCanvas(-1, kW, kH));
    EXPECT_FALSE(l->TurnWithCanvas(0, 0, kH));
}

// Layers without a raster image of their own take the new canvas size in both modes and turns.
TEST(LayerCanvas, OtherKindsTakeTheNewCanvasSize) {
    for (const int32_t kind : {kLayerFolder, kLayerVector, kLayerText, kLayerPen}) {
        for (const bool crop : {true, false}) {
            CMangaEngine doc;
            ASSERT_TRUE(doc.SetCanvasSize(kW, kH));
            CMangaLayer* l = AddLayer(doc, kind);
            ASSERT_TRUE(doc.SetCanvasSize(kW + 10, kH - 20));
            ASSERT_TRUE(l->ResizeCanvas(TRect(-10, 20, kW + 10, kH - 20), crop)) << kind;
            EXPECT_EQ(l->GetLayerWidth(), kW + 10) << kind;
            EXPECT_EQ(l->GetLayerHeight(), kH - 20) << kind;
            EXPECT_TRUE(l->HasNoOffset()) << kind;
            ASSERT_TRUE(doc.SetCanvasSize(kH - 20, kW + 10));
            ASSERT_TRUE(l->TurnWithCanvas(0, kW + 10, kH - 20)) << kind;
            EXPECT_EQ(l->GetLayerWidth(), kH - 20) << kind;
            EXPECT_EQ(l->GetLayerHeight(), kW + 10) << kind;
        }
    }
}

}  // namespace layer_canvas_test
}  // namespace neet
