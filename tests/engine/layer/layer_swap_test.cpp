// Exchanging two layers' contents: everything goes across, and the pen record and the mask name
// the layer that now holds them.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/layer/layer_test_util.h"
#include "tests/engine/layer/pen_content_fake.h"
#include "tests/engine/material/material_fixture.h"

namespace neet {
namespace layer_swap_test {

// One long test fills a pen layer and a grey layer that differ in kind, size, name, mask and
// overlay, swaps them, and checks both sides. Contents move, but pointers that name a layer or its
// image must end up at the layer now holding them. The setup must come before SwapWith, since the
// expected values are those written there.
TEST(LayerSwap, EverythingChangesPlacesAndTheBackLinksFollow) {
    auto doc = MakeTestDocument(200, 150);
    CMangaLayer pen;
    ASSERT_TRUE(pen.Init(kLayerPen, 200, 150, doc.get()));
    pen.SetName(L"pen");
    pen.SetOffset(5, 6);
    pen.GetImage32().SetPixel(10, 20, 0xFF112233u);
    CFakePenContent::Set(pen.GetPen(), 4);
    // This gives the pen layer a change count of 1 against 0 for the grey one, so the swap of
    // counters can be seen.
    pen.MarkChanged();
    CMangaLayerMask* mask = pen.AddMask(200, 150);
    ASSERT_NE(mask, nullptr);
    mask->image.SetPixel(1, 2, 300);

    CMangaLayer grey;
    ASSERT_TRUE(grey.Init(kLayer8bpp, 90, 70, doc.get()));
    grey.SetName(L"grey");
    grey.GetImage8().SetPixel(3, 4, 77);
    SetMaterialCount(grey.GetOverlay(), 2);

    pen.SwapWith(grey);
    EXPECT_EQ(pen.GetKind(), kLayer8bpp);
    EXPECT_EQ(pen.GetName(), L"grey");
    EXPECT_EQ(pen.GetWidth(), 90);
    EXPECT_EQ(pen.GetImage8().GetPixel(3, 4), 77);
    EXPECT_EQ(pen.GetOverlay().GetCount(), 2);
    EXPECT_FALSE(pen.HasMask());
    EXPECT_EQ(pen.GetChangeCounter(), 0u);
    EXPECT_EQ(pen.GetPen().owner, &pen);

    EXPECT_EQ(grey.GetKind(), kLayerPen);
    EXPECT_EQ(grey.GetName(), L"pen");
    EXPECT_EQ(grey.GetOffsetX(), 5);
    EXPECT_EQ(grey.GetOffsetY(), 6);
    EXPECT_EQ(grey.GetLayerWidth(), 200);
    EXPECT_EQ(grey.GetImage32().GetPixel(10, 20), 0xFF112233u);
    EXPECT_EQ(grey.GetPen().GetStrokeCount(), 4);
    EXPECT_EQ(grey.GetPen().owner, &grey);
    EXPECT_EQ(grey.GetChangeCounter(), 1u);
    // The mask object itself moves and is not copied, so the pointer from AddMask stays good; its
    // owner has to be updated.
    ASSERT_EQ(grey.GetMask(), mask);
    EXPECT_EQ(mask->owner, &grey);
    EXPECT_EQ(mask->image.GetPixel(1, 2), 300);
    // The levels still read the image that moved with them.
    EXPECT_EQ(grey.GetMip32().base, &grey.GetImage32());
    EXPECT_EQ(pen.GetMip8().base, &pen.GetImage8());

    // Swapping a layer with itself must lose nothing and leave the owner link in place.
    grey.SwapWith(grey);
    EXPECT_EQ(grey.GetName(), L"pen");
    EXPECT_EQ(grey.GetPen().owner, &grey);
}

}  // namespace layer_swap_test
}  // namespace neet
