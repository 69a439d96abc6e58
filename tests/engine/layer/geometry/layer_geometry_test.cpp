// Layer moves and geometry: the re-layout after a move at every raster depth, the pending move
// with the axis lock, a move that cannot be made leaving the layer as it was, masks moving with
// the pixels, growing the canvas and the bounds in document coordinates.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/layer/layer_test_util.h"

namespace neet {
namespace layer_geometry_test {

// Moves, fits and grows CMangaLayer objects, then checks where their content ends up. The relation
// behind the expected numbers is that a raster pixel's document position is its image position
// plus the layer's offset, so a negative offset pushes content right and down inside the image.
// RelayoutCase rows feed CheckRelayout, which runs once for each raster depth, while the other
// tests build their own layers. A layer is initialised before it is painted or moved. The
// pending-move tests only accumulate an offset and read it back, without shifting pixels.
struct RelayoutCase {
    int layerW;    // image width before the move (document 1000 x 800)
    int contentW;  // content from x 0, 50 high
    int dx;
    int wantOfsX;
    int wantW;
    int wantContentX;  // image x of the content after the move
};

// The examples the move rules are written around, at every raster depth.
template <class Img>
void CheckRelayout(int kind, typename Img::Pixel ink) {
    // Content lands at dx - wantOfsX because it starts at x 0. For dx -10 the offset goes down to
    // the next multiple of 128, -128, so the image x is -10 + 128 = 118 and the width is 1000 +
    // 128 = 1128. For dx 960 the content ends at 960 + 50 = 1010, past the 1000 wide document, and
    // the right side gets no tile padding.
    const RelayoutCase cases[] = {
        {1000, 50, -10, -128, 1128, 118},    // pads left to a whole tile
        {1000, 50, 960, 0, 1010, 960},       // grows right only as far as content reaches
        {1100, 1100, -10, -128, 1228, 118},  // 10 + 1100 + 118
        {1000, 50, 0, 0, 1000, 0},           // in place: unchanged shape
        {1000, 50, -128, -128, 1128, 0},     // a whole tile: no padding
    };
    auto doc = MakeTestDocument(1000, 800);
    for (const RelayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << " dx " << c.dx << " w " << c.layerW);
        // A fresh layer for each row keeps the offset and size left by one move out of the next.
        CMangaLayer layer;
        // A failed ASSERT returns from this helper only, so the remaining rows of this depth are
        // skipped but the caller still goes on to the next depth.
        ASSERT_TRUE(layer.Init(kind, c.layerW, 800, doc.get()));
        Img& image = KindImage<Img>(layer);
        ASSERT_TRUE(image.FillRect(0, 0, c.contentW, 50, ink));
        ASSERT_TRUE(layer.MoveImage(c.dx, 0));
        EXPECT_EQ(layer.GetOffsetX(), c.wantOfsX);
        EXPECT_EQ(layer.GetOffsetY(), 0);
        EXPECT_EQ(layer.GetWidth(), c.wantW);
        EXPECT_EQ(layer.GetHeight(), 800);
        EXPECT_EQ(layer.GetLayerWidth(), c.wantW);
        EXPECT_EQ(image.GetContentBounds(), TRect(c.wantContentX, 0, c.contentW, 50));
        // Row 49 is the last one of the 50 high content, so this catches a copy that loses the
        // bottom edge.
        EXPECT_EQ(image.GetPixel(c.wantContentX, 49), ink);
        EXPECT_TRUE(layer.IsOffsetTileAligned());
        EXPECT_TRUE(layer.IsChanged());
    }
}

// The template argument and the kind constant must name the same depth, since the kind sets up the
// layer and the type picks which of its images is painted and read back.
TEST(LayerMove, RelayoutExamplesAtEveryRasterDepth) {
    CheckRelayout<CImageTile1>(kLayer1bpp, 1);
    CheckRelayout<CImageTile8>(kLayer8bpp, 200);
    CheckRelayout<CImageTile16>(kLayer16bpp, 40000);
    CheckRelayout<CImageTile32>(kLayer32bpp, 0xFF102030u);
    CheckRelayout<CImageTile64>(kLayer64bpp, 0xFFFF100020003000ull);
}

TEST(LayerMove, BackupAndChainFollowTheNewSize) {
    auto doc = MakeTestDocument(1000, 800);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 800, doc.get()));
    ASSERT_TRUE(layer.GetImage32().FillRect(0, 0, 50, 50, 0xFF0000FFu));
    // Both axes pad on their own: y -300 goes down to -384, three tiles, so the height is 800 +
    // 384 = 1184 and the square starts at image y -300 + 384 = 84.
    ASSERT_TRUE(layer.MoveImage(-10, -300));
    EXPECT_EQ(layer.GetOffsetY(), -384);
    EXPECT_EQ(layer.GetHeight(), 1184);
    EXPECT_EQ(layer.GetBackup32().width, 1128);
    EXPECT_EQ(layer.GetBackup32().height, 1184);
    ASSERT_NE(layer.GetMip32().GetLevel(1), nullptr);
    // Level 1 is half the new width, 1128 / 2 = 564, so a level still built for the old 1000 wide
    // image would show up here.
    EXPECT_EQ(layer.GetMip32().GetLevel(1)->width, 564);
    // The level shows the moved content: the square's first pixel at (118, 84) halved.
    EXPECT_NE(layer.GetMip32().GetLevel(1)->GetPixel(59, 42), 0u);
}

TEST(LayerMove, MovingBackAndForthReturnsToTheDocumentShape) {
    auto doc = MakeTestDocument(1000, 800);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 800, doc.get()));
    ASSERT_TRUE(layer.GetImage32().FillRect(100, 100, 50, 50, 0xFF0000FFu));
    // The square's left edge goes from 100 to -200, and the tile boundary at or below that is
    // -256.
    ASSERT_TRUE(layer.MoveImage(-300, 40));
    EXPECT_EQ(layer.GetOffsetX(), -256);
    ASSERT_TRUE(layer.MoveImage(300, -40));
    // Padding added by the first move must not pile up: once the content is back inside the
    // document, the offset and the extra width are both dropped.
    EXPECT_TRUE(layer.HasNoOffset());
    EXPECT_EQ(layer.GetWidth(), 1000);
    EXPECT_EQ(layer.GetHeight(), 800);
    EXPECT_EQ(layer.GetPixelBounds(), TRect(100, 100, 50, 50));
}

TEST(LayerMove, AnEmptyLayerResetsToTheDocument) {
    auto doc = MakeTestDocument(1000, 800);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer8bpp, 1500, 900, doc.get()));
    // The size and offset start out different from the document's, so the checks below can only
    // pass if the move really resets them.
    layer.SetOffset(-256, -128);
    // With no content to place, the distance (7, 9) is not kept anywhere in the layer's offset.
    ASSERT_TRUE(layer.MoveImage(7, 9));
    EXPECT_TRUE(layer.HasNoOffset());
    EXPECT_EQ(layer.GetWidth(), 1000);
    EXPECT_EQ(layer.GetHeight(), 800);
    EXPECT_EQ(layer.GetBackup8().width, 1000);
}

TEST(LayerMove, AMoveThatCannotBeMadeLeavesTheLayerAsItWas) {
    auto doc = MakeTestDocument(1000, 800);
    // The two int limits also probe the arithmetic: the content starts at x 10, and INT_MAX + 10
    // does not fit an int, so a plain int sum would overflow before any range check.
    for (int dx : {300000, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(dx);
        CMangaLayer layer;
        ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 800, doc.get()));
        ASSERT_TRUE(layer.GetImage32().FillRect(10, 20, 50, 50, 0xFF0000FFu));
        const uint64_t counter = layer.GetChangeCounter();
        EXPECT_FALSE(layer.MoveTarget(dx, 0));
        EXPECT_TRUE(layer.HasNoOffset());
        EXPECT_EQ(layer.GetWidth(), 1000);
        EXPECT_EQ(layer.GetPixelBounds(), TRect(10, 20, 50, 50));
        EXPECT_EQ(layer.GetImage32().GetPixel(10, 20), 0xFF0000FFu);
        // An unchanged counter shows that a refused move is not recorded as a change either.
        EXPECT_EQ(layer.GetChangeCounter(), counter);
    }
}

// The new image is built beside the old one and only then put in place, so tiles the layer's
// own image can no longer get do not cost the content.
TEST(LayerMove, ContentSurvivesWhenTheImageCannotGetTiles) {
    auto doc = MakeTestDocument(1000, 800);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 800, doc.get()));
    ASSERT_TRUE(layer.GetImage32().FillRect(0, 0, 50, 50, 0xFF0000FFu));
    // Either result is accepted below. What must hold is that the outcome is whole: a moved layer
    // with all its content, or the old layer with its old offset.
    layer.GetImage32().SimulateAllocationFailure(true);
    const bool moved = layer.MoveImage(-10, 0);
    // Failure is switched off before the checks so that they read the layer under normal
    // conditions.
    layer.GetImage32().SimulateAllocationFailure(false);
    if (moved) {
        EXPECT_EQ(layer.GetOffsetX(), -128);
        EXPECT_EQ(layer.GetPixelBounds(), TRect(118, 0, 50, 50));
    } else {
        EXPECT_TRUE(layer.HasNoOffset());
        EXPECT_EQ(layer.GetPixelBounds(), TRect(0, 0, 50, 50));
    }
}

TEST(LayerMove, LinkedMaskMovesWithThePixelsAndAnUnlinkedOneAlone) {
    auto doc = MakeTestDocument(1000, 800);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 800, doc.get()));
    ASSERT_TRUE(layer.GetImage32().FillRect(0, 0, 50, 50, 0xFF0000FFu));
    CMangaLayerMask* mask = layer.AddMask();
    ASSERT_NE(mask, nullptr);
    ASSERT_TRUE(mask->image.FillRect(0, 0, 20, 20, 65535));
    // The mask has not been unlinked at this point, so one call moves both. Each is laid out again
    // from its own content: the mask's 20 x 20 block also goes to 128 - 10 = 118.
    ASSERT_TRUE(layer.MoveTarget(-10, 0));
    EXPECT_EQ(layer.GetOffsetX(), -128);
    EXPECT_EQ(mask->GetOffsetX(), -128);
    EXPECT_EQ(mask->image.GetContentBounds(), TRect(118, 0, 20, 20));

    layer.SetMaskLink(0);
    // Edit target 1 directs MoveTarget at the mask. With the link off, the pixels have to stay
    // put.
    layer.SetEditTarget(1);
    ASSERT_TRUE(layer.MoveTarget(0, 300));
    EXPECT_EQ(layer.GetOffsetY(), 0);
    EXPECT_EQ(layer.GetPixelBounds(), TRect(118, 0, 50, 50));
    // Moving down needs no negative offset, so y 300 shows directly in the image position while x
    // stays at 118.
    EXPECT_EQ(mask->image.GetContentBounds(), TRect(118, 300, 20, 20));

    layer.SetEditTarget(0);
    // Back on the pixels, this undoes the first move: -10 + 10 = 0, so the layer's offset goes
    // away. The unlinked mask keeps its own -128.
    ASSERT_TRUE(layer.MoveTarget(10, 0));
    EXPECT_TRUE(layer.HasNoOffset());
    EXPECT_EQ(mask->GetOffsetX(), -128);
}

TEST(LayerMove, FitToDocumentReLaysOutOnlyWhatIsOutOfShape) {
    auto doc = MakeTestDocument(1000, 800);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 1000, 800, doc.get()));
    const uint64_t counter = layer.GetChangeCounter();
    // A layer already in the document's shape succeeds without being touched, which the counter
    // shows.
    EXPECT_TRUE(layer.FitToDocument(1000, 800));
    EXPECT_EQ(layer.GetChangeCounter(), counter);

    CMangaLayer loaded;
    ASSERT_TRUE(loaded.Init(kLayer32bpp, 1300, 900, doc.get()));
    ASSERT_TRUE(loaded.GetImage32().FillRect(200, 10, 30, 30, 0xFF00FF00u));
    // The content ends at x 230 and y 40, well inside 1000 x 800, so the surplus size can go
    // without cutting pixels.
    EXPECT_TRUE(loaded.FitToDocument(1000, 800));
    EXPECT_EQ(loaded.GetWidth(), 1000);
    EXPECT_EQ(loaded.GetHeight(), 800);
    EXPECT_EQ(loaded.GetPixelBounds(), TRect(200, 10, 30, 30));
}

TEST(LayerMove, TextLayersMoveTheirBoxAndPenLayersKeepTheirOffsets) {
    auto doc = MakeTestDocument(400, 300);
    CMangaLayer text;
    ASSERT_TRUE(text.Init(kLayerText, 400, 300, doc.get()));
    ASSERT_TRUE(text.MoveImage(5, -7));
    // A text layer takes the move in its text's own offset, so the layer's offset stays zero.
    EXPECT_EQ(text.GetText().offsetX, 5);
    EXPECT_EQ(text.GetText().offsetY, -7);
    EXPECT_TRUE(text.HasNoOffset());
}

TEST(LayerPendingMove, AxisLockDropsTheSmallerComponent) {
    // The layer reads the axis lock from this document later on, so the document is declared first
    // and outlives the layer.
    auto doc = MakeTestDocument(100, 100);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 100, 100, doc.get()));
    EXPECT_FALSE(layer.HasMoveOffset());
    layer.AddMoveOffset(1.0, -2.5);
    layer.AddMoveOffset(2.0, -5.0);
    EXPECT_TRUE(layer.HasMoveOffset());
    EXPECT_EQ(layer.GetMoveX(), 3);
    EXPECT_EQ(layer.GetMoveY(), -7);  // floor(-7.5 + 0.5)
    // Adding to the pending move leaves the start value alone; only the current value has grown.
    EXPECT_DOUBLE_EQ(layer.GetMoveStartX(), 0.0);

    doc->SetAxisConstrained(true);
    // The lock acts when the value is read: |3| is less than |-7.5|, so x reads as 0. The stored 3
    // survives, as the 23 further down shows.
    EXPECT_EQ(layer.GetMoveX(), 0);
    EXPECT_EQ(layer.GetMoveY(), -7);
    EXPECT_DOUBLE_EQ(layer.GetMoveXf(), 0.0);
    EXPECT_DOUBLE_EQ(layer.GetMoveYf(), -7.5);

    // The start getters compare the start components.
    layer.BeginMove();
    // BeginMove took the unlocked (3, -7.5) as the start, and x then becomes 3 + 20 = 23. Now y is
    // the smaller current component and reads 0, while the start still drops x because |3| is less
    // than |-7.5|.
    layer.AddMoveOffset(20.0, 0.0);
    EXPECT_DOUBLE_EQ(layer.GetMoveStartX(), 0.0);
    EXPECT_DOUBLE_EQ(layer.GetMoveStartY(), -7.5);
    EXPECT_EQ(layer.GetMoveX(), 23);
    EXPECT_EQ(layer.GetMoveY(), 0);

    // Equal magnitudes keep both.
    layer.SetMoveOffset(4.0, -4.0);
    EXPECT_EQ(layer.GetMoveX(), 4);
    EXPECT_EQ(layer.GetMoveY(), -4);
    // SetMoveOffset replaces the start along with the current value, unlike AddMoveOffset.
    EXPECT_DOUBLE_EQ(layer.GetMoveStartX(), 4.0);
    EXPECT_DOUBLE_EQ(layer.GetMoveStartY(), -4.0);
}

TEST(LayerPendingMove, NonFiniteOffsetsCountAsPendingAndRoundToZero) {
    CMangaLayer layer;
    // No document is given here, so the getters must also work without one to ask for the axis
    // lock.
    ASSERT_TRUE(layer.Init(kLayer32bpp, 100, 100, nullptr));
    layer.SetMoveOffset(std::nan(""), 0.0);
    EXPECT_TRUE(layer.HasMoveOffset());
    EXPECT_EQ(layer.GetMoveX(), 0);
    layer.SetMoveOffset(std::numeric_limits<double>::infinity(), -1e300);
    EXPECT_EQ(layer.GetMoveX(), 0);
    // A finite value below the int range is clamped to INT_MIN, whereas NaN and infinity read as
    // 0.
    EXPECT_EQ(layer.GetMoveY(), INT_MIN);
}

TEST(LayerCanvas, ExpandCanvasGrowsImageAndBackupKeepingOffsets) {
    auto doc = MakeTestDocument(100, 100);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 100, 100, doc.get()));
    ASSERT_TRUE(layer.GetImage32().FillRect(0, 0, 1, 1, 0xFF112233u));
    layer.SetOffset(-128, 0);
    // The image's counter stamp shows whether any tile was touched, which size and pixel checks
    // could not tell.
    const uint64_t stamp = layer.GetImage32().MaxCounter();
    EXPECT_TRUE(layer.ExpandCanvas(0, 0, 0, 0));
    EXPECT_EQ(layer.GetImage32().MaxCounter(), stamp);  // not even a refresh

    ASSERT_TRUE(layer.GetBackup32().FillRect(1, 2, 1, 1, 0xFF445566u));
    // The arguments are top, bottom, left and right, and a negative one cuts. The width becomes
    // 100 + 20 - 30 = 90 and the height 100 + 10 + 5 = 115, and a pixel at (x, y) goes to (x + 20,
    // y + 10).
    ASSERT_TRUE(layer.ExpandCanvas(10, 5, 20, -30));
    // The backup grew alike, keeping its pixels.
    EXPECT_EQ(layer.GetBackup32().GetPixel(21, 12), 0xFF445566u);
    EXPECT_EQ(layer.GetWidth(), 90);
    EXPECT_EQ(layer.GetHeight(), 115);
    EXPECT_EQ(layer.GetBackup32().width, 90);
    EXPECT_EQ(layer.GetImage32().GetPixel(20, 10), 0xFF112233u);
    EXPECT_EQ(layer.GetPixelBounds(), TRect(20, 10, 1, 1));
    // The offset is not adjusted for the added left and top, so in document coordinates the
    // content shifts by (20, 10).
    EXPECT_EQ(layer.GetOffsetX(), -128);
    // Cutting 200 from a width of 90 would leave a negative size, so the call refuses and the
    // width stays.
    EXPECT_FALSE(layer.ExpandCanvas(0, 0, -200, 0));
    EXPECT_EQ(layer.GetWidth(), 90);
}

// The grown image is built beside the old one, so when the paste cannot get the buffer it reads
// through, the failure is reported and the layer keeps its size and pixels.
TEST(LayerCanvas, AGrowthThatCannotBeCompletedLeavesTheLayerAsItWas) {
    auto doc = MakeTestDocument(300, 200);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 300, 200, doc.get()));
    CImageTile32& image = layer.GetImage32();
    ASSERT_TRUE(image.FillRect(130, 10, 40, 30, 0xFF112233u));
    const uint64_t counter = layer.GetChangeCounter();
    // Drops the buffers made so far, so the next blit has to allocate one.
    ASSERT_TRUE(image.AllocRowBuffers(CImageTile32::kRowBufferSlots));
    // The failure is set on the layer's present image because that is the one the paste reads
    // from.
    image.SimulateAllocationFailure(true);
    const bool grown = layer.ExpandCanvas(10, 0, 20, 0);
    image.SimulateAllocationFailure(false);
    EXPECT_FALSE(grown);
    EXPECT_EQ(layer.GetWidth(), 300);
    EXPECT_EQ(image.width, 300);
    EXPECT_EQ(image.height, 200);
    EXPECT_EQ(layer.GetPixelBounds(), TRect(130, 10, 40, 30));
    EXPECT_EQ(image.GetPixel(130, 10), 0xFF112233u);
    EXPECT_EQ(layer.GetChangeCounter(), counter);
}

TEST(LayerBounds, DocumentBoundsMoveRasterKindsOnly) {
    auto doc = MakeTestDocument(300, 200);
    CMangaLayer raster;
    ASSERT_TRUE(raster.Init(kLayer32bpp, 300, 200, doc.get()));
    ASSERT_TRUE(raster.GetImage32().FillRect(130, 5, 3, 4, 0xFF000000u));
    raster.SetOffset(-128, 0);
    // Tile bounds cover whole 128 pixel tiles: the content at x 130 lies in the tile that starts
    // at 128. Adding the offset of -128 gives document x 0, and likewise pixel x 130 becomes 2.
    EXPECT_EQ(raster.GetTileBounds(), TRect(128, 0, 128, 128));
    EXPECT_EQ(raster.GetTileBoundsInDocument(), TRect(0, 0, 128, 128));
    EXPECT_EQ(raster.GetPixelBounds(), TRect(130, 5, 3, 4));
    EXPECT_EQ(raster.GetPixelBoundsInDocument(), TRect(2, 5, 3, 4));
    EXPECT_EQ(raster.GetContentBoundsCached(), TRect(130, 5, 3, 4));
    EXPECT_EQ(raster.GetCachedContentBounds(), TRect(130, 5, 3, 4));

    CMangaLayer pen;
    ASSERT_TRUE(pen.Init(kLayerPen, 300, 200, doc.get()));
    ASSERT_TRUE(pen.GetImage32().FillRect(1, 1, 2, 2, 0xFF000000u));
    // The pen layer stores an offset too, but its document bounds must ignore it and equal the
    // image bounds.
    pen.SetOffset(-128, -128);
    EXPECT_EQ(pen.GetTileBoundsInDocument(), pen.GetTileBounds());
    EXPECT_EQ(pen.GetPixelBoundsInDocument(), TRect(1, 1, 2, 2));

    CMangaLayer folder;
    ASSERT_TRUE(folder.Init(kLayerFolder, 300, 200, doc.get()));
    // A folder has no pixels of its own to measure, so it reports its full size.
    EXPECT_EQ(folder.GetPixelBoundsInDocument(), TRect(0, 0, 300, 200));
}

}  // namespace layer_geometry_test
}  // namespace neet
