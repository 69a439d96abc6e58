// The full-size preview's images on the active layer's levels: shown at every level, the layer's
// pixels and history untouched, and refused for mixed targets, an edited mask or a wrong size.
#include "filters/core/replace_images.h"

#include <gtest/gtest.h>

#include <vector>

#include "canvas/controller/controller.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/tiles/mip.h"
#include "tests/filters/core/filter_fixture.h"

namespace neet {
namespace {

using ReplaceImagesTest = FilterCanvasTest;

// ReplaceLayerImages takes a 32-bit and a 64-bit image pointer, and the one matching the active
// layer's depth has to be given. The tests pass an image of one flat colour and read a corner
// pixel of the layer's reduced levels to see whether it arrived. The document digest does not
// notice replaced levels, so it can only show that the layer's own data stayed, and the levels
// need checks of their own.
TEST_F(ReplaceImagesTest, LevelsShowTheImageAndThePixelsStay) {
    Build({{kLayer32bpp, -1, "sa"}}, 300, 200);
    const TDocumentDigest before = Digest();
    const int steps = Steps();
    ASSERT_TRUE(CanFilterAllSelected(canvas->GetController()->Frame()));
    CImageTile32 preview(300, 200);
    // Reducing a flat colour gives the same colour, so every level can be compared with one exact
    // value.
    preview.FillRect(0, 0, 300, 200, 0xFF123456u);
    ASSERT_TRUE(ReplaceLayerImages(canvas->GetController()->Frame(), &preview, nullptr));
    // The first levels, whose corner pixel reduces pixels inside the image only.
    for (int level = 1; level <= 5; ++level)
        EXPECT_EQ(Layer(0)->GetMipLevel32(level)->GetPixel(0, 0), 0xFF123456u) << level;
    // The base level still points at the layer's own image; only the reduced levels show the
    // preview.
    EXPECT_EQ(Layer(0)->GetMip32().base, &Layer(0)->GetImage32());
    EXPECT_EQ(Digest(), before);
    EXPECT_EQ(Steps(), steps);
    // The layer's own refresh brings its levels back.
    Layer(0)->RefreshAll(false);
    EXPECT_NE(Layer(0)->GetMipLevel32(1)->GetPixel(0, 0), 0xFF123456u);
}

TEST_F(ReplaceImagesTest, SixtyFourBitLayersTakeTheSixtyFourBitImage) {
    Build({{kLayer64bpp, -1, "sa"}}, 300, 200);
    CImageTile32 preview32(300, 200);
    EXPECT_FALSE(ReplaceLayerImages(canvas->GetController()->Frame(), &preview32, nullptr));
    CImageTile64 preview(300, 200);
    preview.FillRect(0, 0, 300, 200, 0xFFFF123456789ABCull);
    ASSERT_TRUE(ReplaceLayerImages(canvas->GetController()->Frame(), nullptr, &preview));
    // The channels differ in their high and low bytes, 0x1234 for one, so a detour through 8 bits
    // a channel would change the value.
    EXPECT_EQ(Layer(0)->GetMipLevel64(3)->GetPixel(0, 0), 0xFFFF123456789ABCull);
}

TEST_F(ReplaceImagesTest, RefusedWithoutChangingTheLevels) {
    // The width is the preview's, against a layer 300 wide; allSelected is the answer expected
    // from CanFilterAllSelected.
    const struct {
        const char* what;
        std::vector<tree_fixture::TTreeRow> rows;
        int width;
        bool allSelected;
    } cases[] = {
        {"an 8-bit layer among the targets",
         {{kLayer8bpp, -1, "s"}, {kLayer32bpp, -1, "sa"}},
         300,
         false},
        {"the mask is edited", {{kLayer32bpp, -1, "sak"}}, 300, false},
        {"an image of another size", {{kLayer32bpp, -1, "sa"}}, 299, true},
    };
    for (const auto& c : cases) {
        Build(c.rows, 300, 200);
        // This check never sees the image, so it accepts the wrong-size case, and
        // ReplaceLayerImages has to compare the sizes itself.
        EXPECT_EQ(CanFilterAllSelected(canvas->GetController()->Frame()), c.allSelected) << c.what;
        // In each case the active row is the last one and 32-bit, so the 32-bit level can be read.
        CMangaLayer* active = Layer(int(c.rows.size()) - 1);
        const uint32_t level = active->GetMipLevel32(1)->GetPixel(0, 0);
        CImageTile32 preview(c.width, 200);
        preview.FillRect(0, 0, c.width, 200, 0xFF123456u);
        EXPECT_FALSE(ReplaceLayerImages(canvas->GetController()->Frame(), &preview, nullptr))
            << c.what;
        EXPECT_EQ(active->GetMipLevel32(1)->GetPixel(0, 0), level) << c.what;
        // Passing neither image is refused too, even in the last case, whose targets are
        // acceptable.
        EXPECT_FALSE(ReplaceLayerImages(canvas->GetController()->Frame(), nullptr, nullptr))
            << c.what;
    }
}

}  // namespace
}  // namespace neet
