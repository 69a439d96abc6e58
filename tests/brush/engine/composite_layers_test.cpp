// Restoring from the stroke backup (SyncRect on every depth) and the first-touch copies of target
// tiles into the work images.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "brush/engine/brush_engine.h"
#include "brush/engine/stroke_restore.h"
#include "brush/model/brush_info.h"
#include "engine/document/work_buffer.h"
#include "tests/brush/engine/composite_rig.h"

namespace neet {
namespace composite_layers_test {

using namespace composite_rig;

// --- SyncRect ------------------------------------------------------------------------------------

template <class Img>
class SyncRectTest : public testing::Test {};
using SyncDepths =
    testing::Types<CImageTile1, CImageTile8, CImageTile16, CImageTile32, CImageTile64>;
// Runs each typed test below once per pixel depth, so their values must also make sense for a
// single bit.
TYPED_TEST_SUITE(SyncRectTest, SyncDepths);

// A value that varies with the position, so a shifted copy shows. One-bit images get a
// checkerboard; the others are cut to the pixel's width, so in 8 bits (10, 0) gives 311 - 256 =
// 55.
template <class Img>
typename Img::Pixel Value(int x, int y) {
    if constexpr (Img::kBitsPerPixel == 1)
        return static_cast<typename Img::Pixel>((x ^ y) & 1);
    else
        return static_cast<typename Img::Pixel>(x * 31 + y * 17 + 1);
}

TYPED_TEST(SyncRectTest, CopiesExactlyTheRectangle) {
    using Img = TypeParam;
    Img dst, src;
    dst.Resize(300, 260);
    src.Resize(300, 260);
    for (int y = 0; y < 260; ++y)
        for (int x = 0; x < 300; ++x) src.SetPixel(x, y, Value<Img>(x, y));
    dst.Clear(1);
    // Odd edges: not byte- or tile-aligned, a whole tile inside.
    const TRect rect(3, 5, 261, 131);
    // The rectangle spans x 3 to 263 and y 5 to 135, so it crosses the tile borders at x 128 and
    // 256 and at y 128.
    EXPECT_TRUE(SyncRect(dst, src, rect));
    for (int y = 0; y < 260; ++y) {
        for (int x = 0; x < 300; ++x) {
            const bool inside = rect.Contains(x, y);
            ASSERT_EQ(dst.GetPixel(x, y), inside ? src.GetPixel(x, y) : 1) << x << "," << y;
        }
    }
}

// A single row of difference is enough to refuse. The check has to come before any write, which is
// why the destination must not even have content afterwards.
TYPED_TEST(SyncRectTest, RefusesASizeMismatchAndChangesNothing) {
    using Img = TypeParam;
    Img dst, src;
    dst.Resize(200, 200);
    src.Resize(200, 201);
    src.Clear(1);
    EXPECT_FALSE(SyncRect(dst, src, TRect(0, 0, 50, 50)));
    EXPECT_EQ(dst.GetPixel(10, 10), 0);
    EXPECT_FALSE(dst.HasContent());
}

TYPED_TEST(SyncRectTest, WholeUniformTilesStayUnallocatedAndCountersMove) {
    using Img = TypeParam;
    Img dst, src;
    dst.Resize(256, 256);
    src.Resize(256, 256);
    // Tiles are 128 pixels wide, so x 130 falls in the second column. The tile needs storage of
    // its own here, so that the copy has something to release.
    dst.SetPixel(130, 3, Value<Img>(1, 0));  // tile (1, 0) allocated
    src.SetTileValue(1, 0, 1);               // a uniform source tile
    // Read after the setup, since writing pixels may move the counters too.
    const uint64_t counter = dst.GetCounter(1, 0);
    const uint64_t untouched = dst.GetCounter(0, 1);
    EXPECT_TRUE(SyncRect(dst, src, TRect(128, 0, 128, 128)));
    // A uniform source tile is copied as its fill value alone, and the destination's pixel storage
    // goes.
    EXPECT_FALSE(dst.IsTileAllocated(1, 0));
    EXPECT_EQ(dst.GetTileFill(1, 0), 1);
    EXPECT_GT(dst.GetCounter(1, 0), counter);
    EXPECT_EQ(dst.GetCounter(0, 1), untouched);
    // Equal fills: nothing is written, the tile still counts as touched.
    const uint64_t second = dst.GetCounter(1, 0);
    EXPECT_TRUE(SyncRect(dst, src, TRect(128, 0, 128, 128)));
    EXPECT_FALSE(dst.IsTileAllocated(1, 0));
    EXPECT_GT(dst.GetCounter(1, 0), second);
}

TYPED_TEST(SyncRectTest, ClipsToTheImageAndReportsAnEmptyOrFailedCopy) {
    using Img = TypeParam;
    Img dst, src;
    dst.Resize(100, 100);
    src.Resize(100, 100);
    src.Clear(1);
    // Column 100 is the first one past the image, and the next rectangle ends at -41. With nothing
    // left after clipping the result is false, the same as for a failure.
    EXPECT_FALSE(SyncRect(dst, src, TRect(100, 0, 10, 10)));
    EXPECT_FALSE(SyncRect(dst, src, TRect(-50, -50, 10, 10)));
    EXPECT_FALSE(dst.HasContent());
    // Clipped to x 0 to 99 and y 90 to 99, so row 89 keeps its zero.
    EXPECT_TRUE(SyncRect(dst, src, TRect(-10, 90, 1000000, 1000000)));
    EXPECT_EQ(dst.GetPixel(0, 99), 1);
    EXPECT_EQ(dst.GetPixel(99, 99), 1);
    EXPECT_EQ(dst.GetPixel(0, 89), 0);
    // A partial tile that cannot be had is reported; the rest stays as it was.
    Img other;
    other.Resize(100, 100);
    src.SetPixel(5, 5, Value<Img>(2, 3));
    // The rectangle covers only part of the tile, so the destination needs real storage for it,
    // and that is what fails here.
    other.SimulateAllocationFailure(true);
    EXPECT_FALSE(SyncRect(other, src, TRect(1, 1, 10, 10)));
    EXPECT_EQ(other.GetPixel(5, 5), 0);
}

TEST(CopyTiledImage, CopiesARectangleOf1And8BitImages) {
    CImageTile1 a1, b1;
    CImageTile8 a8, b8;
    a1.Resize(200, 200);
    b1.Resize(200, 200);
    a8.Resize(200, 200);
    b8.Resize(200, 200);
    b1.Clear(1);
    b8.Clear(9);
    // Covers 3 to 12 both ways; the checks at 13 and at 2 sit one pixel outside.
    EXPECT_TRUE(CopyTiledImage1(a1, b1, TRect(3, 3, 10, 10)));
    EXPECT_TRUE(CopyTiledImage8(a8, b8, TRect(3, 3, 10, 10)));
    EXPECT_EQ(a1.GetPixel(3, 3), 1);
    EXPECT_EQ(a1.GetPixel(13, 3), 0);
    EXPECT_EQ(a8.GetPixel(12, 12), 9);
    EXPECT_EQ(a8.GetPixel(2, 12), 0);
}

// --- First-touch copies --------------------------------------------------------------------------

TEST(TakeLayerTiles, CopiesEachTileOnceAtTheDocumentPosition) {
    // The layer's origin is at document x 128, and the work images use document positions, so
    // layer pixel (100, 100) is found at (228, 100).
    TRig rig(kTarget32, kBrushFinger, 128, 0);
    rig.work.setColour[0].ClearToDefault();
    rig.engine.TakeLayerTiles32(TRect(128 + 10, 10, 5, 5));
    // The whole tile holding the rectangle came over, widened.
    EXPECT_EQ(rig.work.setColour[0].GetPixel(128 + 100, 100),
              Pixel32To64(static_cast<uint32_t>(BasePixel(100, 100))) & 0xFF00FF00FF00FF00ull);
    // Left of the layer in the document, so nothing may be written there.
    EXPECT_EQ(rig.work.setColour[0].GetPixel(127, 100), 0u);
    // Changed later, the layer is not copied again.
    rig.layer32.SetPixel(100, 100, 0xFF010203u);
    // Asks for the whole tile, but it is already marked as taken. Copying it again would overwrite
    // whatever the stroke had changed in the work image.
    rig.engine.TakeLayerTiles32(TRect(128, 0, 128, 128));
    EXPECT_NE(rig.work.setColour[0].GetPixel(128 + 100, 100), Pixel32To64(0xFF010203u));
    // A new tile is.
    rig.layer32.SetPixel(150, 100, 0xFF010203u);
    // Layer x 150 lies in the second tile column, which has not been taken yet, so this copy sees
    // the changed pixel.
    rig.engine.TakeLayerTiles32(TRect(128 + 150, 100, 1, 1));
    // Each 8-bit channel is multiplied by 256, so 0x01 becomes 0x0100 and the low bytes stay zero.
    EXPECT_EQ(rig.work.setColour[0].GetPixel(128 + 150, 100), 0xFF00010002000300ull);
}

TEST(TakeLayerTiles, GreyLayersGoToTheSetDensityImage) {
    TRig rig8(kTarget8, kBrushFinger);
    TRig rig16(kTarget16, kBrushFinger);
    rig8.work.setDensity[0].ClearToDefault();
    rig16.work.setDensity[0].ClearToDefault();
    rig8.layer8.SetPixel(5, 5, 255);
    rig8.layer8.SetPixel(6, 5, 16);
    rig16.layer16.SetPixel(5, 5, 0x1234);
    rig8.engine.TakeLayerTiles8(TRect(0, 0, 10, 10));
    rig16.engine.TakeLayerTiles16(TRect(0, 0, 10, 10));
    // Full 8-bit grey maps to full coverage, not to 255 * 256 = 65280, while 16 becomes 4096. The
    // 16-bit layer is copied unchanged.
    EXPECT_EQ(rig8.work.setDensity[0].GetPixel(5, 5), 65535);
    EXPECT_EQ(rig8.work.setDensity[0].GetPixel(6, 5), 16 * 256);
    EXPECT_EQ(rig16.work.setDensity[0].GetPixel(5, 5), 0x1234);
    // Missing images: nothing happens.
    rig8.engine.targets.setDensity[0] = nullptr;
    // Larger than the first rectangle, so that tiles not yet taken are asked for and the missing
    // image really matters.
    rig8.engine.TakeLayerTiles8(TRect(0, 0, 300, 300));
    rig8.engine.targets.layer64 = nullptr;
    rig8.engine.TakeLayerTiles64(TRect(0, 0, 300, 300));
}

TEST(TakeLayerTiles, ForASetOnEveryDepthAndBlurredForColourLayers) {
    struct TCase {
        int depth;
        uint64_t expected;  // the set's colour image at the copied pixel
    };
    for (int depth : {kTarget64, kTarget32, kTarget8, kTarget1}) {
        SCOPED_TRACE(depth);
        TRig rig(depth, kBrushUnified);
        // A nonzero pattern, so pixels the copy fails to replace would keep an alpha of 0x1111.
        rig.work.setColour[1].Clear(0x1111111111111111ull);
        rig.work.blur.ClearToDefault();
        rig.layer8.Clear(0);
        rig.layer8.SetPixel(20, 20, 255);
        rig.layer1.Clear(0);
        rig.layer1.SetPixel(20, 20, 1);
        rig.layer32.Clear(0);
        rig.layer32.SetPixel(20, 20, 0xFF0000FFu);
        rig.layer64.Clear(0);
        rig.layer64.SetPixel(20, 20, Pixel32To64(0xFF0000FFu));
        rig.engine.TakeLayerTilesBlurred(1, TRect(0, 0, 64, 64), 2.0);
        const uint64_t at = rig.work.setColour[1].GetPixel(20, 20);
        // The 32-bit copy widens by 256 and ends at 0xFF00, while the other depths reach the full
        // 0xFFFF.
        EXPECT_EQ(at >> 48, depth == kTarget32 ? 0xFF00u : 0xFFFFu);
        // Transparent pixels of the tile came over too: the old content is gone.
        EXPECT_EQ(rig.work.setColour[1].GetPixel(21, 20) >> 48, 0u);
        // The blur image holds the spread colour on colour layers only.
        const bool colour = depth == kTarget64 || depth == kTarget32;
        // Two pixels from the only painted one, so it is nonzero only if the blur spread the
        // colour that far.
        EXPECT_EQ(rig.work.blur.GetPixel(22, 20) != 0, colour);
        // The set's own grid remembers the tile.
        rig.layer32.SetPixel(20, 20, 0xFFFF0000u);
        // The blurred copy above and this plain one share the set's record of taken tiles, so the
        // new red pixel must not come over.
        rig.engine.TakeLayerTilesForSet(1, TRect(0, 0, 10, 10));
        EXPECT_EQ(rig.work.setColour[1].GetPixel(20, 20), at);
    }
    TRig rig(kTarget32, kBrushUnified);
    // Sets run from 0 to 2; an index on either side must be turned away before it reaches the
    // arrays.
    rig.engine.TakeLayerTilesForSet(3, TRect(0, 0, 10, 10));
    rig.engine.TakeLayerTilesForSet(-1, TRect(0, 0, 10, 10));
}

}  // namespace composite_layers_test
}  // namespace neet
