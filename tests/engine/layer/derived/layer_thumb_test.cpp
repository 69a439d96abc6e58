// Layer thumbnails: fitted sizes, pictures of every kind drawn from the levels, cropping to the
// tiles with content, targets of other owners and the mask preview.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "base/system/ui_scale.h"
#include "engine/document/document.h"
#include "engine/layer/derived/layer_derived.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/layer/layer_test_util.h"

namespace neet {
namespace layer_thumb_test {

// Checks the small pictures that layers and masks draw of themselves. A typical test paints a
// rectangle into the image of the layer's kind, refreshes the derived data and then reads single
// thumbnail pixels on both sides of the painted edge. The layer's own thumbnails are resized to
// fit a square whose side comes from the document, while targets handed in by a caller are filled
// at the size they have. Order matters throughout: paint, then refresh, then read, since painting
// alone does not redraw a thumbnail. Px, ExpectAll and Scribble work on plain images of differing
// depths.
template <class Img>
auto Px(const Img& img, int x, int y) {
    return *img.PixelPtr(x, y);
}

// Every pixel of the image equal to v.
template <class Img, class V>
void ExpectAll(const Img& img, V v) {
    // An image of no width would pass the loops without a single comparison, so it is refused
    // first. A failing ASSERT leaves this helper only; the calling test goes on.
    ASSERT_GT(img.width, 0);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) ASSERT_EQ(uint64_t(Px(img, x, y)), uint64_t(v));
}

// Fills the whole buffer, row padding included, with a byte the tests do not paint with. Pixels
// that a drawing skips then show up as 0x5A in an 8-bit image or 0x5A5A in a 16-bit one.
template <class Img>
void Scribble(Img& img) {
    std::memset(img.pixels, 0x5A, size_t(img.bytesPerRow) * size_t(img.height));
}

// GoogleTest builds a new fixture for each test, so a test may change doc->display, such as
// thumbnailsOfTiles, without affecting the others.
class LayerThumb : public ::testing::Test {
protected:
    void SetUp() override {
        doc = MakeTestDocument(1000, 500);
        // Taken from the document's setting and the UI scale. The tests below use the literal 36,
        // which the first test ties to this value.
        side = ScaleUI(doc->display.thumbnailSize);
    }
    std::unique_ptr<CMangaEngine> doc;
    int side = 0;
};

// The longer side takes the full 36 and the other follows the proportions: 1000 x 500 gives 36 x
// 18, and 500 x 1000 gives 18 x 36.
TEST_F(LayerThumb, FittedIntoTheSquare) {
    ASSERT_EQ(side, 36);  // 36 design pixels at scale 1
    CMangaLayer wide, tall;
    ASSERT_TRUE(wide.Init(kLayer32bpp, 1000, 500, doc.get()));
    ASSERT_TRUE(tall.Init(kLayer32bpp, 500, 1000, doc.get()));
    wide.UpdateThumbnail();
    tall.UpdateThumbnail();
    EXPECT_EQ(wide.GetThumb32().width, 36);
    EXPECT_EQ(wide.GetThumb32().height, 18);
    EXPECT_EQ(tall.GetThumb32().width, 18);
    EXPECT_EQ(tall.GetThumb32().height, 36);
    // All four own thumbnails take the size, whatever the kind.
    EXPECT_EQ(wide.GetThumb8().width, 36);
    EXPECT_EQ(wide.GetThumb64().height, 18);
    // A very long layer still gets a picture one pixel high.
    CMangaLayer line;
    // In proportion the height would be 36 * 3 / 5000, about 0.02, which has to be raised to 1
    // instead of ending at 0.
    ASSERT_TRUE(line.Init(kLayer32bpp, 5000, 3, doc.get()));
    line.UpdateThumbnail();
    EXPECT_EQ(line.GetThumb32().width, 36);
    EXPECT_EQ(line.GetThumb32().height, 1);
}

TEST_F(LayerThumb, PicturesOfEveryDepthComeFromTheLevels) {
    struct Case {
        int32_t kind;
        uint64_t value;
    } cases[] = {{kLayer1bpp, 1},
                 {kLayer8bpp, 200},
                 {kLayer16bpp, 40000},
                 {kLayer32bpp, 0xFF204060u},
                 {kLayer64bpp, 0xFFFF123412341234ull},
                 {kLayerPen, 0x80FF0000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CMangaLayer layer;
        ASSERT_TRUE(layer.Init(c.kind, 1000, 500, doc.get()));
        // The left half holds the value; the right half stays empty.
        switch (c.kind) {
            case kLayer1bpp:
                layer.GetImage1().FillRect(0, 0, 500, 500, 1);
                break;
            case kLayer8bpp:
                layer.GetImage8().FillRect(0, 0, 500, 500, uint8_t(c.value));
                break;
            case kLayer16bpp:
                layer.GetImage16().FillRect(0, 0, 500, 500, uint16_t(c.value));
                break;
            case kLayer64bpp:
                layer.GetImage64().FillRect(0, 0, 500, 500, c.value);
                break;
            default:
                layer.GetImage32().FillRect(0, 0, 500, 500, uint32_t(c.value));
                break;
        }
        layer.RefreshAll(true);
        // A set bit has the value 1 in the image but shows as full 255 in the 8-bit thumbnail. The
        // other kinds keep their value unchanged, including the half-transparent pen colour.
        const uint64_t left = c.kind == kLayer1bpp ? 255 : c.value;
        auto check = [&](const auto& t) {
            ASSERT_EQ(t.width, 36);
            ASSERT_EQ(t.height, 18);
            // One thumbnail pixel covers 1000 / 36, about 27.8 layer pixels, so the painted edge
            // at 500 falls between pixels 17 and 18. The checks read 16 and 19 and leave out the
            // two at the edge, where neighbouring values may mix.
            EXPECT_EQ(uint64_t(Px(t, 0, 0)), left);
            EXPECT_EQ(uint64_t(Px(t, 16, 17)), left);
            EXPECT_EQ(uint64_t(Px(t, 19, 0)), 0u);
            EXPECT_EQ(uint64_t(Px(t, 35, 17)), 0u);
        };
        switch (c.kind) {
            // There is no 1-bit thumbnail: both kinds draw into the 8-bit one.
            case kLayer1bpp:
            case kLayer8bpp:
                check(layer.GetThumb8());
                break;
            case kLayer16bpp:
                check(layer.GetThumb16());
                break;
            case kLayer64bpp:
                check(layer.GetThumb64());
                break;
            // Pen layers use the 32-bit image and thumbnail, just like kLayer32bpp.
            default:
                check(layer.GetThumb32());
                break;
        }
    }
}

TEST_F(LayerThumb, SmallOneBitLayerIsDrawnFromItsBits) {
    // 60 x 30 into 36 x 18: one halving already fits, so the bits themselves are read.
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer1bpp, 60, 30, doc.get()));
    layer.GetImage1().FillRect(0, 0, 30, 30, 1);
    // No RefreshAll comes before this call, so the test asks for no levels to be built. At 60 / 36
    // the edge at 30 is thumbnail pixel 18, with 17 and 19 on either side of it.
    layer.UpdateThumbnail();
    ASSERT_EQ(layer.GetThumb8().width, 36);
    ASSERT_EQ(layer.GetThumb8().height, 18);
    EXPECT_EQ(Px(layer.GetThumb8(), 0, 0), 255);
    EXPECT_EQ(Px(layer.GetThumb8(), 17, 9), 255);
    EXPECT_EQ(Px(layer.GetThumb8(), 19, 9), 0);
}

TEST_F(LayerThumb, EmptyLayerGivesZeros) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 500, doc.get()));
    layer.GetThumb32().Resize(36, 18);
    // The buffer already has its final size and is full of 0x5A, so zeros afterwards mean that an
    // empty layer really clears its picture.
    Scribble(layer.GetThumb32());
    layer.UpdateThumbnail();
    ExpectAll(layer.GetThumb32(), 0u);
}

TEST_F(LayerThumb, CroppedToTheTilesWithContent) {
    doc->display.thumbnailsOfTiles = true;
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 500, doc.get()));
    layer.GetImage32().FillRect(300, 200, 10, 10, 0xFFFF0000u);  // in the tile at (256, 128)
    layer.RefreshAll(true);
    const CImage32& t = layer.GetThumb32();
    ASSERT_EQ(t.width, 36);
    // The crop is one 128 x 128 tile, so the thumbnail is square even though the layer is twice as
    // wide as high. Down the picture the dot covers 72..82 of 128, thumbnail pixels 20.3 to 23.1,
    // which is why rows 21 and 22 are read.
    ASSERT_EQ(t.height, 36);
    // The dot covers 44..54 of the 128 pixels: thumbnail pixels 12.4 to 15.2.
    EXPECT_EQ(Px(t, 13, 21), 0xFFFF0000u);
    EXPECT_EQ(Px(t, 14, 22), 0xFFFF0000u);
    EXPECT_EQ(Px(t, 11, 21), 0u);
    EXPECT_EQ(Px(t, 16, 21), 0u);
    EXPECT_EQ(Px(t, 0, 0), 0u);

    // The whole-layer flag shows the whole layer even with cropping set.
    CImage32 view(100, 50);
    layer.MakeThumbnail(nullptr, &view, nullptr, nullptr, true);
    EXPECT_EQ(view.width, 100);
    // The view shows the layer at 10 to 1, so the dot at 300..310 by 200..210 falls on pixel (30,
    // 20).
    EXPECT_NE(Px(view, 30, 20), 0u);
    EXPECT_EQ(Px(view, 50, 20), 0u);
    // These targets are the layer's own thumbnails, so they are resized for the new region, here
    // from 36 x 36 to 36 x 18. The view above kept its size.
    layer.MakeThumbnail(&layer.GetThumb64(), &layer.GetThumb32(), &layer.GetThumb16(),
                        &layer.GetThumb8(), true);
    EXPECT_EQ(layer.GetThumb32().width, 36);
    EXPECT_EQ(layer.GetThumb32().height, 18);

    // An empty layer uses the whole layer size.
    CMangaLayer empty;
    // Without tiles there are no bounds to crop to, and a crop of nothing would have no size to
    // fit.
    ASSERT_TRUE(empty.Init(kLayer32bpp, 1000, 500, doc.get()));
    empty.UpdateThumbnail();
    EXPECT_EQ(empty.GetThumb32().width, 36);
    EXPECT_EQ(empty.GetThumb32().height, 18);
    ExpectAll(empty.GetThumb32(), 0u);
}

TEST_F(LayerThumb, CroppedSmallOneBitLayerAndCropOnTheImageEdge) {
    doc->display.thumbnailsOfTiles = true;
    // A 1-bit layer cropped to one tile read at level 0 (128 fits twice 72).
    CMangaLayer bits;
    ASSERT_TRUE(bits.Init(kLayer1bpp, 300, 300, doc.get()));
    bits.GetImage1().FillRect(128, 128, 64, 128, 1);
    bits.RefreshAll(true);
    CImage8 big(72, 72);
    bits.MakeThumbnail(nullptr, nullptr, nullptr, &big, false);
    // The painted half is 64 of the tile's 128 pixels. Pixel 10 of 72 lies at about 18 and pixel
    // 60 at about 107; in the 36-pixel thumbnail, pixels 5 and 30 lie at the same places.
    EXPECT_EQ(Px(big, 10, 10), 255);
    EXPECT_EQ(Px(big, 60, 10), 0);
    EXPECT_EQ(Px(bits.GetThumb8(), 5, 30), 255);
    EXPECT_EQ(Px(bits.GetThumb8(), 30, 5), 0);

    // The last tile's bounds stop at the image's edge: the picture is the painted part only.
    CMangaLayer edge;
    ASSERT_TRUE(edge.Init(kLayer64bpp, 200, 200, doc.get()));
    edge.GetImage64().FillRect(128, 128, 72, 72, 0xFFFF000000000000ull);
    edge.RefreshAll(true);
    EXPECT_EQ(edge.GetTileBounds(), TRect(128, 128, 72, 72));
    EXPECT_EQ(edge.GetThumb64().width, 36);
    // Bounds running on to 256 would bring unpainted area into the right and bottom of the
    // picture, and this check would fail.
    ExpectAll(edge.GetThumb64(), 0xFFFF000000000000ull);
}

TEST_F(LayerThumb, TargetsOfOtherOwnersKeepTheirSize) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 500, doc.get()));
    layer.GetImage32().FillRect(0, 0, 1000, 500, 0xFF00FF00u);
    layer.RefreshAll(false);
    CImage32 panel(50, 50);
    CImage8 grey(7, 7);
    Scribble(grey);
    const int ownWidth = layer.GetThumb32().width;
    layer.MakeThumbnail(nullptr, &panel, nullptr, &grey, false);
    EXPECT_EQ(panel.width, 50);
    EXPECT_EQ(panel.height, 50);
    // The layer is 2 to 1 and the panel square, yet no pixel stays empty: the picture is stretched
    // over the whole target, not centred with borders.
    ExpectAll(panel, 0xFF00FF00u);
    ExpectAll(grey, 0x5A);  // not the kind's target: untouched
    EXPECT_EQ(layer.GetThumb32().width, ownWidth);
    // Without the target the kind needs, nothing is drawn; an empty target is passed over.
    layer.MakeThumbnail(nullptr, nullptr, nullptr, nullptr, false);
    CImage32 none;
    layer.MakeThumbnail(nullptr, &none, nullptr, nullptr, false);
}

TEST_F(LayerThumb, FolderIsSizedNotDrawnAndTextFollowsItsImage) {
    CMangaLayer folder;
    ASSERT_TRUE(folder.Init(kLayerFolder, 1000, 500, doc.get()));
    folder.UpdateThumbnail();
    EXPECT_EQ(folder.GetThumb32().width, 36);
    EXPECT_EQ(folder.GetThumb32().height, 18);

    CMangaLayer text;
    ASSERT_TRUE(text.Init(kLayerText, 1000, 500, doc.get()));
    ASSERT_TRUE(text.GetImage32().Resize(200, 400));
    // The image was resized directly, so its level chain has to be brought to the new size before
    // the refresh uses it.
    ASSERT_TRUE(text.GetMip32().ResizeLevels());
    text.GetImage32().FillRect(0, 0, 200, 400, 0xFF0000FFu);
    text.RefreshAll(true);
    // The size follows the 200 x 400 image, not the 1000 x 500 given to Init, which would have
    // made it 36 x 18.
    EXPECT_EQ(text.GetThumb32().width, 18);
    EXPECT_EQ(text.GetThumb32().height, 36);
    ExpectAll(text.GetThumb32(), 0xFF0000FFu);
}

TEST_F(LayerThumb, RectangleRefreshRedrawsTheThumbnail) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer8bpp, 1000, 500, doc.get()));
    layer.RefreshAll(true);
    ExpectAll(layer.GetThumb8(), 0);
    layer.GetImage8().FillRect(0, 0, 1000, 500, 77);
    // With false as its last argument UpdateCache leaves the thumbnail alone, so the old zeros
    // must still be there. UpdateCacheRect then redraws it.
    layer.UpdateCache(0, 0, 1000, 500, false);
    ExpectAll(layer.GetThumb8(), 0);
    layer.UpdateCacheRect(TRect(0, 0, 1000, 500));
    ExpectAll(layer.GetThumb8(), 77);
}

TEST_F(LayerThumb, LayersWithoutDocumentOrSize) {
    CMangaLayer bare;  // never sized, no document
    bare.UpdateThumbnail();
    // Without a document to ask, the side falls back to 36, and a layer that was never sized still
    // gets a cleared picture.
    EXPECT_EQ(bare.GetThumb32().width, 36);
    ExpectAll(bare.GetThumb32(), 0u);
    CMangaLayer lone;
    ASSERT_TRUE(lone.Init(kLayer16bpp, 10, 20, nullptr));
    lone.GetImage16().FillRect(0, 0, 10, 20, 9);
    lone.RefreshAll(true);
    // A layer smaller than the square is enlarged to fit: 10 x 20 becomes 18 x 36.
    EXPECT_EQ(lone.GetThumb16().width, 18);
    ExpectAll(lone.GetThumb16(), 9);
}

TEST_F(LayerThumb, MaskPreview) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 500, doc.get()));
    CMangaLayerMask* mask = layer.AddMask(1000, 500, 1);
    ASSERT_NE(mask, nullptr);
    DrawMaskPreview(*mask, &mask->preview);
    EXPECT_EQ(mask->preview.width, 36);
    EXPECT_EQ(mask->preview.height, 18);
    ExpectAll(mask->preview, 0);
    mask->image.FillRect(0, 0, 500, 500, 65535);
    mask->OnUpdate();
    DrawMaskPreview(*mask, &mask->preview);
    // Pixel 3 shows layer columns from about 83 and pixel 30 from about 833, well to either side
    // of the edge at 500.
    EXPECT_EQ(Px(mask->preview, 3, 3), 65535);
    EXPECT_EQ(Px(mask->preview, 30, 3), 0);
    DrawMaskPreview(*mask, nullptr);
}

TEST_F(LayerThumb, MaskPreviewFollowsEditsOfTheMask) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 500, doc.get()));
    CMangaLayerMask* mask = layer.AddMask(1000, 500, 1);
    ASSERT_NE(mask, nullptr);
    // AddMask alone already sizes and clears the preview; no update has been called yet.
    ASSERT_EQ(mask->preview.width, 36);
    ASSERT_EQ(mask->preview.height, 18);
    ExpectAll(mask->preview, 0);

    ASSERT_TRUE(mask->image.FillRect(0, 0, 500, 500, 65535));
    // Three ways to bring the preview up to date are tried in turn: UpdateRect for an edited area,
    // a level rebuild followed by UpdatePreview, and OnUpdate after a Reset.
    mask->UpdateRect(0, 0, 500, 500);
    EXPECT_EQ(Px(mask->preview, 3, 3), 65535);
    EXPECT_EQ(Px(mask->preview, 30, 3), 0);

    ASSERT_TRUE(mask->image.FillRect(500, 0, 500, 500, 65535));
    // The rebuild comes first so that the levels hold the new right half by the time UpdatePreview
    // draws.
    mask->levels.RebuildFull();
    mask->UpdatePreview(&mask->preview);
    ExpectAll(mask->preview, 65535);

    mask->Reset();
    mask->OnUpdate();
    ExpectAll(mask->preview, 0);
}

// A target of another owner keeps its size and leaves the mask's own preview as it was.
TEST_F(LayerThumb, MaskPreviewIntoAForeignTarget) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 500, doc.get()));
    CMangaLayerMask* mask = layer.AddMask(1000, 500, 1);
    ASSERT_NE(mask, nullptr);
    ASSERT_TRUE(mask->image.FillRect(0, 0, 1000, 500, 4000));
    mask->OnUpdate();
    ExpectAll(mask->preview, 4000);
    // The mask takes another shape; only the levels follow, the own preview is not redrawn.
    ASSERT_TRUE(mask->image.Resize(500, 500));
    ASSERT_TRUE(mask->ResizeMipChain());
    ASSERT_TRUE(mask->image.FillRect(0, 0, 500, 500, 4000));
    mask->levels.RebuildFull();
    CImage16 other;
    ASSERT_TRUE(other.Resize(10, 4));
    Scribble(other);
    mask->UpdatePreview(&other);
    EXPECT_EQ(other.width, 10);
    EXPECT_EQ(other.height, 4);
    ExpectAll(other, 4000);
    EXPECT_EQ(mask->preview.width, 36);
    // A redraw for the new 500 x 500 shape would have made the own preview 36 x 36. Both pictures
    // hold 4000, so it is the size that shows it was left alone.
    EXPECT_EQ(mask->preview.height, 18);
    ExpectAll(mask->preview, 4000);
    // A null target draws nothing and does not fall back to the mask's own preview.
    mask->UpdatePreview(nullptr);
    ExpectAll(mask->preview, 4000);
}

}  // namespace layer_thumb_test
}  // namespace neet
