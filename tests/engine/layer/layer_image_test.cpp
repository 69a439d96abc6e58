// The any-depth handle of a layer's image: for each kind, the layer's own image of its depth, and
// nothing for the kinds whose pixels come from something else.
#include "engine/layer/layer_image.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace layer_image_test {

TEST(LayerImage, EachBitmapKindHandsOutItsOwnImageAndTheOthersNone) {
    const struct {
        int32_t kind;
        int depth;
    } rows[] = {{kLayer1bpp, 1},   {kLayer8bpp, 8},   {kLayer16bpp, 16}, {kLayer32bpp, 32},
                {kLayer64bpp, 64}, {kLayerFolder, 0}, {kLayerVector, 0}, {kLayerText, 0},
                {kLayerPen, 0},    {kLayerAdjust, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        CMangaLayer layer;
        ASSERT_TRUE(layer.SetKind(row.kind));
        const TTileImageRef image = GetLayerImage(layer);
        EXPECT_EQ(image.Depth(), row.depth);
        EXPECT_EQ(image.As<CImageTile1>(), row.depth == 1 ? &layer.GetImage1() : nullptr);
        EXPECT_EQ(image.As<CImageTile8>(), row.depth == 8 ? &layer.GetImage8() : nullptr);
        EXPECT_EQ(image.As<CImageTile16>(), row.depth == 16 ? &layer.GetImage16() : nullptr);
        EXPECT_EQ(image.As<CImageTile32>(), row.depth == 32 ? &layer.GetImage32() : nullptr);
        EXPECT_EQ(image.As<CImageTile64>(), row.depth == 64 ? &layer.GetImage64() : nullptr);
    }
}

}  // namespace layer_image_test
}  // namespace neet
