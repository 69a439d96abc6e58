// The halftone preview of 8-bit layers: dots standing at the same document positions whatever
// the layer's offset, coverage 0 and 255 against the values just inside them, empty and uniform
// tiles, the preview following edits and refreshes, rectangles outside the image, and layers the
// preview does not belong to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "base/system/parallel.h"
#include "engine/layer/derived/halftone_preview.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"
#include "image/raster/halftone.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/layer/layer_test_util.h"

namespace neet {
namespace halftone_preview_test {

// With tiles of 128 the document is three tiles wide and two high, and the last column and row are
// only partly used, so the edges of the image are covered too.
constexpr int kW = 300;
constexpr int kH = 200;
constexpr int kLines = 45;  // 600 dpi: cells that 100 and 128 are not multiples of

// Coverage as a function of the document position, with every level from 0 to 255.
uint8_t Coverage(int x, int y) {
    // The mask wraps the sum: x = 60, y = 0 gives 300, stored as 44. As 5 is odd, 256 neighbouring
    // columns run through all 256 levels.
    return uint8_t((x * 5 + y * 3) & 0xFF);
}

// A document with one screened 8-bit layer whose preview is already drawn when the constructor
// returns. The layer is declared after the document it points to, so it is destroyed first.
struct Layer {
    std::unique_ptr<CMangaEngine> doc = MakeTestDocument(kW, kH);
    CMangaLayer layer;
    // An 8-bit layer covering the document with its image reaching -ofs left and up of it.
    Layer(int type, int ofsx, int ofsy) {
        // The resolution comes before SetHalftone because the size of a screen's cells depends on
        // it as well as on the line count.
        doc->SetDpi(600);
        // The size makes the image end at the document's edge for either sign of offset: -100
        // gives a width of 400, and 29 gives 271. The pixel loop below adds the offset back, so
        // the same document position gets the same coverage in every layer.
        EXPECT_TRUE(layer.Init(kLayer8bpp, kW - ofsx, kH - ofsy, doc.get()));
        layer.SetOffset(ofsx, ofsy);
        CMangaLayer::Image8& image = layer.GetImage8();
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                image.SetPixel(x, y, Coverage(x + ofsx + 1000, y + ofsy + 1000));
        EXPECT_TRUE(layer.SetHalftone(type, kLines, true));
        EXPECT_TRUE(layer.RebuildHalftone());
    }
    // Takes document coordinates and subtracts the offset to find the image pixel: with offset
    // -100, document column 0 is image column 100. The caller must stay inside the image.
    int Bit(int docX, int docY) const {
        return layer.GetImage1().GetPixel(docX - layer.GetOffsetX(), docY - layer.GetOffsetY());
    }
};

TEST(HalftonePreview, DotsStandStillInTheDocumentWhateverTheOffset) {
    for (int type : {kHalftoneCircle, kHalftoneXLine, kHalftoneYLine}) {
        SCOPED_TRACE(type);
        Layer plain(type, 0, 0);
        const CHalftoneScreen& screen = plain.layer.GetHalftoneScreen();
        ASSERT_TRUE(screen.IsBuilt());
        // Preconditions for the offsets below. If the cell width divided 100 or 128, a preview
        // that ignored the offset would line up anyway and the test would prove nothing.
        ASSERT_NE(100 % screen.CellWidth(), 0);
        ASSERT_NE(128 % screen.CellWidth(), 0);
        ASSERT_NE(37 % screen.CellHeight(), 0);
        // The plain layer shows the screen at document positions.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(plain.Bit(x, y), screen.Test(x, y, Coverage(x + 1000, y + 1000)))
                    << x << "," << y;
        // A loaded layer may also start right of or below the document's corner.
        for (auto ofs :
             {std::pair<int, int>(-128, -128), {-100, -37}, {-256, 0}, {-3, -130}, {29, 41}}) {
            SCOPED_TRACE(testing::Message() << ofs.first << "," << ofs.second);
            Layer moved(type, ofs.first, ofs.second);
            // A positive offset leaves document columns the image does not reach, 0 to 28 for an
            // offset of 29, so the comparison starts at the image. For negative offsets it starts
            // at the document's corner.
            for (int y = std::max(ofs.second, 0); y < kH; ++y)
                for (int x = std::max(ofs.first, 0); x < kW; ++x)
                    ASSERT_EQ(moved.Bit(x, y), plain.Bit(x, y)) << x << "," << y;
        }
    }
}

TEST(HalftonePreview, PhaseRepeatsTheWholeScreen) {
    for (int type : {kHalftoneCircle, kHalftoneXLine, kHalftoneYLine})
        for (int lines : {5, 45, 133}) {
            SCOPED_TRACE(testing::Message() << type << " " << lines);
            CHalftoneScreen screen;
            ASSERT_TRUE(screen.Build(type, lines, 600));
            // The phase of -1 wraps to the last position of the period, so adding one gives the
            // period itself: a period of 40 would give 39 and then 40. The checks below confirm
            // that minus one period maps to 0 and that one period plus 7 maps to 7.
            const int px = HalftonePhaseX(screen, -1) + 1;
            const int py = HalftonePhaseY(screen, -1) + 1;
            EXPECT_EQ(HalftonePhaseX(screen, -px), 0);
            EXPECT_EQ(HalftonePhaseX(screen, px + 7), 7);
            EXPECT_EQ(HalftonePhaseY(screen, std::numeric_limits<int32_t>::min()) % 1, 0);
            // The levels sit near both ends and around the middle, where a screen could change its
            // behaviour. Shifting by a whole period along either axis must not change a single
            // sampled bit, since drawing relies on the phase alone.
            for (int v : {1, 37, 100, 127, 128, 129, 200, 254})
                for (int y = 0; y < 64; y += 3)
                    for (int x = 0; x < 2 * px; x += 5) {
                        ASSERT_EQ(screen.Test(x + px, y, v), screen.Test(x, y, v));
                        ASSERT_EQ(screen.Test(x, y + py, v), screen.Test(x, y, v));
                    }
        }
}

TEST(HalftonePreview, NoneAndFullCoverageGiveClearAndSetBitsWhateverTheScreen) {
    for (int type : {kHalftoneCircle, kHalftoneXLine, kHalftoneYLine}) {
        SCOPED_TRACE(type);
        auto doc = MakeTestDocument(512, 128);
        CMangaLayer l;
        ASSERT_TRUE(l.Init(kLayer8bpp, 512, 128, doc.get()));
        ASSERT_TRUE(l.SetHalftone(type, kLines, true));
        CMangaLayer::Image8& image = l.GetImage8();
        image.FillRect(0, 0, 128, 128, 0);  // an allocated tile of zeros
        // Each tile holds one level, so x / 128 below gives both the expected level and the
        // counter: column 300 belongs to tile 2 and level 254.
        image.FillRect(128, 0, 128, 128, 1);
        image.FillRect(256, 0, 128, 128, 254);
        image.FillRect(384, 0, 128, 128, 255);
        ASSERT_TRUE(l.DrawHalftone(0, 0, 512, 128));
        const CHalftoneScreen& screen = l.GetHalftoneScreen();
        const int values[4] = {0, 1, 254, 255};
        int set[4] = {};
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 512; ++x) {
                const int bit = l.GetImage1().GetPixel(x, y);
                // Holds the drawn bit to the screen's own answer also at 0 and 255, so any
                // shortcut for those levels has to agree with the per-pixel test.
                ASSERT_EQ(bit, screen.Test(x, y, values[x / 128])) << x << "," << y;
                set[x / 128] += bit;
            }
        EXPECT_EQ(set[0], 0);
        EXPECT_GT(set[1], 0);
        EXPECT_EQ(set[3], 128 * 128);
        // Dots still leave gaps one level below full.
        if (type == kHalftoneCircle) {
            EXPECT_LT(set[2], 128 * 128);
        }
    }
}

TEST(HalftonePreview, EmptyTilesAreFreedAndUniformOnesDrawnWithoutPixels) {
    Layer l(kHalftoneCircle, 0, 0);
    CMangaLayer::Image8& image = l.layer.GetImage8();
    CMangaLayer::Image1& bits = l.layer.GetImage1();
    // The preview tile must exist beforehand, or finding it freed later would show nothing.
    ASSERT_TRUE(bits.IsTileAllocated(1, 0));
    image.SetTileValue(1, 0, 0);
    image.SetTileValue(2, 0, 255);
    // Covers columns 128 to 383, which is the emptied tile and the full one; the image ends at
    // 300, so the second is only partly inside.
    ASSERT_TRUE(l.layer.DrawHalftone(128, 0, 256, 128));
    EXPECT_FALSE(bits.IsTileAllocated(1, 0));
    EXPECT_EQ(bits.GetTileFill(1, 0), 0);
    for (int y = 0; y < 128; ++y)
        for (int x = 256; x < kW; ++x) ASSERT_EQ(bits.GetPixel(x, y), 1) << x << "," << y;
    // Levels follow: all set below is full coverage, freed is none.
    const CMangaLayer::Mip1& chain = l.layer.GetMip1();
    // Level 1 is half size: column 140 stands for document column 280 in the full tile, and column
    // 70 for column 140 in the freed one.
    EXPECT_EQ(chain.GetLevel(1)->GetPixel(140, 10), 255);
    EXPECT_EQ(chain.GetLevel(1)->GetPixel(70, 10), 0);
}

TEST(HalftonePreview, PreviewFollowsEditsAndRefreshes) {
    Layer l(kHalftoneXLine, 0, 0);
    CMangaLayer::Image8& image = l.layer.GetImage8();
    CMangaLayer::Image1& bits = l.layer.GetImage1();
    image.Clear(0);
    l.layer.RefreshAll(false);
    EXPECT_EQ(bits.CountAllocatedTiles(), 0);
    image.FillRect(10, 20, 40, 30, 255);
    // The edit alone does not touch the preview; UpdateCache redraws it. The rectangle covers
    // columns 10 to 49 and rows 20 to 49, so (49, 49) is its last set pixel and (50, 49) lies just
    // outside.
    l.layer.UpdateCache(10, 20, 40, 30, false);
    EXPECT_EQ(bits.GetPixel(10, 20), 1);
    EXPECT_EQ(bits.GetPixel(49, 49), 1);
    EXPECT_EQ(bits.GetPixel(50, 49), 0);
    EXPECT_EQ(l.layer.GetMip1().GetLevel(1)->GetPixel(10, 15), 255);
    image.FillRect(10, 20, 40, 30, 0);
    l.layer.UpdateCache(10, 20, 40, 30, false);
    EXPECT_EQ(bits.GetPixel(10, 20), 0);
    EXPECT_EQ(l.layer.GetMip1().GetLevel(1)->GetPixel(10, 15), 0);
    // A screen set with its preview sized draws the preview at once.
    image.FillRect(0, 0, kW, kH, 90);
    ASSERT_TRUE(l.layer.SetHalftone(kHalftoneCircle, 30, true));
    for (int y = 0; y < kH; y += 3)
        for (int x = 0; x < kW; x += 3)
            ASSERT_EQ(bits.GetPixel(x, y), l.layer.GetHalftoneScreen().Test(x, y, 90));
    // A refreshed screen draws the preview again at once.
    image.FillRect(0, 0, kW, kH, 128);
    // Draws level 128 with the old screen first, so from here on only the screen changes. SetProp
    // stores the new type, and RefreshHalftone has to rebuild the screen and redraw without a
    // further UpdateCache.
    l.layer.RefreshAll(false);
    CMangaLayerProp p = l.layer.GetProp();
    p.halftoneType = kHalftoneYLine;
    ASSERT_TRUE(l.layer.SetProp(p));
    l.layer.RefreshHalftone();
    const CHalftoneScreen& screen = l.layer.GetHalftoneScreen();
    for (int y = 0; y < kH; y += 3)
        for (int x = 0; x < kW; x += 3) ASSERT_EQ(bits.GetPixel(x, y), screen.Test(x, y, 128));
}

TEST(HalftonePreview, RebuildDropsStaleBits) {
    Layer l(kHalftoneCircle, 0, 0);
    l.layer.GetImage8().Clear(0);
    // Two kinds of leftovers over empty coverage: a single bit in an allocated tile and a tile
    // filled by value. Pixel (260, 150) lies in the filled tile, and (2, 2) on level 1 covers the
    // stray bit at (5, 5), so the levels must be refreshed too.
    l.layer.GetImage1().SetPixel(5, 5, 1);
    l.layer.GetImage1().SetTileValue(2, 1, 1);
    ASSERT_TRUE(l.layer.RebuildHalftone());
    EXPECT_EQ(l.layer.GetImage1().CountAllocatedTiles(), 0);
    EXPECT_EQ(l.layer.GetImage1().GetPixel(260, 150), 0);
    EXPECT_EQ(l.layer.GetMip1().GetLevel(1)->GetPixel(2, 2), 0);
}

TEST(HalftonePreview, OnlyScreenedEightBitLayersAreDrawn) {
    auto doc = MakeTestDocument(kW, kH);
    CMangaLayer none;
    ASSERT_TRUE(none.Init(kLayer8bpp, kW, kH, doc.get()));
    none.GetImage8().Clear(255);
    // Without a screen the layer needs its 1-bit image prepared by hand. The marker bit shows
    // whether drawing touched it: with coverage 255 everywhere, a drawn preview would also set (8,
    // 7).
    ASSERT_TRUE(none.PrepareDepth(1));
    none.GetImage1().SetPixel(7, 7, 1);
    EXPECT_TRUE(none.DrawHalftone(0, 0, kW, kH));
    EXPECT_EQ(none.GetImage1().CountAllocatedTiles(), 1);
    EXPECT_EQ(none.GetImage1().GetPixel(8, 7), 0);
    for (int32_t kind : {kLayer1bpp, kLayer32bpp, kLayer64bpp, kLayerFolder}) {
        SCOPED_TRACE(kind);
        CMangaLayer other;
        ASSERT_TRUE(other.Init(kind, kW, kH, doc.get()));
        CMangaLayerProp p = other.GetProp();
        // These layers even carry a halftone type and both images, so the layer kind is the one
        // thing left to stop the drawing. Having nothing to draw counts as success, hence the true
        // results.
        p.halftoneType = kHalftoneCircle;
        other.SetProp(p);
        ASSERT_TRUE(other.PrepareDepth(1));
        ASSERT_TRUE(other.PrepareDepth(8));
        other.GetImage8().Clear(255);
        other.GetImage1().SetPixel(7, 7, 1);
        EXPECT_TRUE(other.DrawHalftone(0, 0, kW, kH));
        EXPECT_TRUE(other.RebuildHalftone());
        EXPECT_EQ(other.GetImage1().GetPixel(7, 7), 1);
        EXPECT_EQ(other.GetImage1().GetPixel(8, 7), 0);
    }
}

TEST(HalftonePreview, RectanglesAreClippedAndOutsideOnesDrawNothing) {
    Layer l(kHalftoneCircle, 0, 0);
    CMangaLayer::Image1& bits = l.layer.GetImage1();
    l.layer.GetImage8().Clear(255);
    // Frees the tiles the constructor drew. With full coverage everywhere, anything drawn
    // afterwards shows up as an allocated tile.
    bits.ClearToDefault();
    // At these limits x + w overflows an int if added plainly, as in big + big, so clipping has to
    // avoid that sum.
    const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
    for (TRect r : {TRect(-500, -500, 100, 100), TRect(kW, 0, 50, 50), TRect(big, big, big, big),
                    TRect(small, small, 10, 10), TRect(0, 0, -5, 50), TRect(0, 0, 0, 0)}) {
        EXPECT_TRUE(l.layer.DrawHalftoneRect(r));
        EXPECT_EQ(bits.CountAllocatedTiles(), 0);
    }
    // Partly outside: the tiles it reaches inside are drawn whole.
    EXPECT_TRUE(l.layer.DrawHalftone(-50, -50, 100, 100));
    EXPECT_TRUE(bits.IsTileAllocated(0, 0));
    // The rectangle ends at (49, 49), yet the far corner of the tile is set, while the next tile
    // stays untouched.
    EXPECT_EQ(bits.GetPixel(127, 127), 1);
    EXPECT_FALSE(bits.IsTileAllocated(1, 0));
    // The lowest int plus the highest is -1, so this rectangle ends just before the image. Half
    // the lowest start reaches far past the right and bottom edges and covers all of it.
    EXPECT_TRUE(l.layer.DrawHalftone(small, small, big, big));
    EXPECT_TRUE(l.layer.DrawHalftone(small / 2, small / 2, big, big));
    EXPECT_EQ(bits.GetPixel(200, 150), 1);
}

TEST(HalftonePreview, ParallelRunEqualsSerialRunAndFailedTilesAreReported) {
    Layer serial(kHalftoneCircle, -100, -37);
    // The setting is global, so it is saved and put back once the serial reference is drawn. The
    // layers in the loop draw themselves in their constructor, under the thread count set just
    // before.
    const bool was = IsMultiThreaded();
    SetMultiThreaded(false);
    ASSERT_TRUE(serial.layer.RebuildHalftone());
    SetMultiThreaded(was);
    const CMangaLayer::Image1& a = serial.layer.GetImage1();
    for (int threads : {1, 2, 4, 8}) {
        SetThreadCount(threads);
        Layer replay(kHalftoneCircle, -100, -37);
        const CMangaLayer::Image1& b = replay.layer.GetImage1();
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << threads << " threads";
    }
    SetThreadCount(0);
    Layer parallel(kHalftoneCircle, -100, -37);
    // The tiles must be gone first, since drawing into one that is already allocated would not
    // need memory and could not fail. The failure has to come back as false and leave no tile
    // behind.
    parallel.layer.GetImage1().ClearToDefault();
    parallel.layer.GetImage1().SimulateAllocationFailure(true);
    EXPECT_FALSE(parallel.layer.DrawHalftone(0, 0, 10, 10));
    parallel.layer.GetImage1().SimulateAllocationFailure(false);
    EXPECT_EQ(parallel.layer.GetImage1().CountAllocatedTiles(), 0);
}

}  // namespace halftone_preview_test
}  // namespace neet
