// Which documents hold a raster layer past the canvas: offsets, larger or smaller images, and the
// kinds that never count.
#include <gtest/gtest.h>

#include "engine/document/document.h"
#include "engine/layer/layer.h"

namespace neet {
namespace {

constexpr int kW = 200;
constexpr int kH = 150;

TEST(HasLayersOutsideCanvas, OnlyRasterLayersOffTheCanvasCount) {
    struct TCase {
        const char* name;
        int dx, dy;   // offset of the added layer
        int grow;     // pixels added on its right edge (negative: cut)
        bool vector;  // a vector layer instead of a raster one
        bool outside;
    };
    const TCase cases[] = {
        {"flush", 0, 0, 0, false, false},          {"one to the right", 1, 0, 0, false, true},
        {"one up", 0, -1, 0, false, true},         {"wider image", 0, 0, 1, false, true},
        {"narrower image", 0, 0, -1, false, true}, {"vector layer", 0, 0, 0, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMangaEngine doc;
        ASSERT_TRUE(doc.Initialize(kW, kH, kLayer32bpp));
        EXPECT_FALSE(doc.HasLayersOutsideCanvas());
        int index = 0;
        CMangaLayer* layer =
            c.vector ? doc.AddVectorLayer(&index, true, false) : doc.AddLayer(&index, true, false);
        ASSERT_NE(layer, nullptr);
        if (c.grow != 0) ASSERT_TRUE(layer->ExpandCanvas(0, 0, 0, c.grow));
        if (c.dx != 0 || c.dy != 0) layer->SetOffset(c.dx, c.dy);
        EXPECT_EQ(doc.HasLayersOutsideCanvas(), c.outside);
    }
}

}  // namespace
}  // namespace neet
