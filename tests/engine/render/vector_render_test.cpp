// Vector layers in the compositor and in their own 32-bit image: the two agree, pending moves
// round as floor(v + 0.5), and other kinds are left alone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/render/drawer.h"

namespace neet {
namespace vector_render_test {

constexpr int kW = 300;
constexpr int kH = 200;

struct TDoc {
    std::unique_ptr<CMangaEngine> doc = std::make_unique<CMangaEngine>();
    CMangaLayer* vector = nullptr;

    // Builds one vector layer with four shapes: a filled rectangle, a half-transparent star, a
    // rectangle frame and a thick line. The rectangle must stay at index 0, since the move test
    // selects it by that number.
    TDoc() {
        doc->SetCanvasSize(kW, kH);
        CMangaObjectList* layers = doc->GetLayers();
        vector = layers->Insert(0);
        EXPECT_TRUE(vector && vector->Init(kLayerVector, kW, kH, doc.get()));
        vector->SetId(1);
        doc->RebuildParentIndices();
        CMangaLayerVector& v = vector->GetVectorList();
        CShapeObject* rect = v.AddObject(nullptr);
        // The rectangle spans rows 150 to 209 and the canvas ends at 199, so its last 10 rows are
        // cut off.
        rect->SetRect(10, 150, 100, 60);  // crosses the 128-row band edge and the canvas edge
        rect->style.colour = 0xff2040c0u;
        CShapeObject* poly = v.AddObject(nullptr);
        std::vector<TPoint2> star;
        for (int i = 0; i < 10; ++i) {
            // Ten corners 36 degrees apart alternate between radius 80 and 30 around (150, 100),
            // which makes a five-pointed star. The first corner is (230, 100).
            const double a = M_PI * i / 5, r = i % 2 ? 30 : 80;
            star.emplace_back(150 + r * std::cos(a), 100 + r * std::sin(a));
        }
        poly->SetPolygon(star, false, 1);
        poly->style.aa = true;
        poly->style.opacity = 180;
        CShapeObject* frame = v.AddObject(nullptr);
        frame->SetRectFrame(200, 20, 80, 60, 5);
        CShapeObject* line = v.AddObject(nullptr);
        line->SetLine({{5, 5}, {290, 120}}, false, 1, 8);
        line->style.aa = true;
        // Runs after the last AddObject so that all the shapes get the document as owner.
        for (int i = 0; i < v.GetCount(); ++i) v.GetItem(i)->SetOwner(doc.get());
    }
};

CImage32 Render(CMangaEngine& doc) {
    CMangaDrawOption o;
    o.Init();
    // Background 0 keeps uncovered pixels transparent, so the result can be compared with the
    // layer image pixel by pixel.
    o.background = 0;
    CImage32 t(kW, kH);
    doc.drawer->Draw(&t, nullptr, o, 0, 0, -1);
    return t;
}

TEST(VectorRender, CompositorDrawsWhatTheLayerImageHolds) {
    TDoc d;
    // Fills the layer's own image from its shapes; it has to run before that image is read below.
    d.vector->RasterizeVector();
    const CImage32 shown = Render(*d.doc);
    int differing = 0, covered = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t layer = d.vector->GetImage32().GetPixel(x, y);
            differing += *shown.PixelPtr(x, y) != layer;
            covered += layer != 0;
        }
    EXPECT_EQ(differing, 0);
    // Guards against two empty images that agree. The visible part of the rectangle alone is 100 x
    // 50 = 5000 pixels, so other shapes must have been drawn too.
    EXPECT_GT(covered, 5000);
}

TEST(VectorRender, PendingMovesRoundHalfUp) {
    // The halves tell the rounding rules apart: -2.5 + 0.5 has the floor -2, where rounding away
    // from zero would give -3. For -2.6 the sum is -2.1 and the floor is -3.
    const struct {
        double dx, dy;
        int x, y;
    } cases[] = {{12.4, 3.6, 12, 4}, {-2.5, 0, -2, 0}, {-2.6, 0.5, -3, 1}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        // A new document for each case keeps the offsets from adding up.
        TDoc d;
        CMangaLayerVector& v = d.vector->GetVectorList();
        v.ClearSelection({0});  // the rectangle moves, the rest stays
        // The selection is made before the move begins, and the offset stays pending until
        // RasterizeVector draws the shape at its rounded place.
        d.vector->BeginMove();
        d.vector->AddMoveOffset(c.dx, c.dy);
        d.vector->RasterizeVector();
        const auto& image = d.vector->GetImage32();
        EXPECT_EQ(image.GetPixel(10 + c.x, 150 + c.y), 0xff2040c0u);
        // The left and upper neighbours must not have the colour, which fixes the corner exactly.
        // For 12.4, 3.6 the corner is (22, 154), and (21, 154) and (22, 153) lie outside.
        EXPECT_NE(image.GetPixel(9 + c.x, 150 + c.y), 0xff2040c0u);
        EXPECT_NE(image.GetPixel(10 + c.x, 149 + c.y), 0xff2040c0u);
    }
}

TEST(VectorRender, OtherKindsAndEmptyLayers) {
    TDoc d;
    CMangaLayer* raster = d.doc->GetLayers()->Insert(1);
    ASSERT_TRUE(raster->Init(kLayer32bpp, kW, kH, d.doc.get()));
    raster->GetImage32().SetPixel(3, 3, 0xff123456u);
    // On a layer that is not a vector layer the call must do nothing; the pixel set above would be
    // lost if the image were cleared.
    raster->RasterizeVector();
    EXPECT_EQ(raster->GetImage32().GetPixel(3, 3), 0xff123456u);
    // No shapes: an empty image of unchanged size.
    d.vector->GetImage32().SetPixel(1, 1, 0xffffffffu);
    while (d.vector->GetVectorList().GetCount() > 0) d.vector->GetVectorList().RemoveAt(0);
    const int w = d.vector->GetImage32().width, h = d.vector->GetImage32().height;
    d.vector->RasterizeVector();
    // The white pixel set before the shapes were removed must be gone too, so rasterizing clears
    // old contents even when there is nothing to draw.
    EXPECT_FALSE(d.vector->GetImage32().HasContent());
    EXPECT_EQ(d.vector->GetImage32().width, w);
    EXPECT_EQ(d.vector->GetImage32().height, h);
}

}  // namespace vector_render_test
}  // namespace neet
