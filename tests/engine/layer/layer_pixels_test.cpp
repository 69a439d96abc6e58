// Layer pixel operations: backup tiles restored and cleared, clipping to a selection at every
// depth, the colour analyses of depth reduction, flat renders, unused depths freed, editable
// content, and input that must change nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/layer/layer_test_util.h"

namespace neet {
namespace layer_pixels_test {

// Checks a layer's pixel operations on real layers, most of them built through one fixture that
// holds a document and a layer tied to it. A test paints the image of the layer's kind, runs one
// operation, then compares pixels, sizes and the returned flag. Work that applies to several
// depths is written once as a generic lambda, and a switch on the kind hands it the matching
// image. Tiles are 128 pixels wide and high, so in a 300 x 200 image tile (2, 1) covers only
// columns 256 to 299 and rows 128 to 199.
struct Fixture {
    // Declared ahead of the layer so that it is destroyed after it: the layer is given a bare
    // pointer to this document.
    std::unique_ptr<CMangaEngine> doc = MakeTestDocument(300, 200);
    CMangaLayer layer;
    explicit Fixture(int32_t kind, int w = 300, int h = 200) {
        // EXPECT is used because gtest's ASSERT macros return from the function and do not compile
        // in a constructor. A failed Init is therefore reported, but the test goes on.
        EXPECT_TRUE(layer.Init(kind, w, h, doc.get()));
    }
};

// Takes a snapshot row by row, for comparing an image before and after a call. Reading through
// GetPixel makes a uniform fill and an allocated tile with the same pixels compare equal, and 64
// bits hold a pixel of any depth.
template <class Img>
std::vector<uint64_t> Pixels(const Img& img) {
    std::vector<uint64_t> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) out.push_back(img.GetPixel(x, y));
    return out;
}

// --- Backups ---------------------------------------------------------------------------------

TEST(LayerPixels, RestoreWithoutMarkedCellChangesNothing) {
    // The backup is filled with another colour on purpose: if the marks were ignored, the restore
    // would show up in the pixels.
    Fixture f(kLayer32bpp);
    f.layer.GetImage32().FillRect(0, 0, 300, 200, 0xFF112233u);
    f.layer.GetBackup32().FillRect(0, 0, 300, 200, 0xFF445566u);
    const auto before = Pixels(f.layer.GetImage32());
    EXPECT_FALSE(f.layer.HasBackupTiles());
    EXPECT_FALSE(f.layer.RestoreFromBackup());
    EXPECT_EQ(Pixels(f.layer.GetImage32()), before);
}

// A restore works on whole tiles. Two of them are marked, one with a painted backup and one whose
// backup was never written, and the rest must keep the edit.
TEST(LayerPixels, RestorePutsMarkedTilesBackAtEveryDepth) {
    struct Case {
        int32_t kind;
        uint64_t painted, saved;
    } cases[] = {{kLayer32bpp, 0xFF112233u, 0x80445566u},
                 {kLayer64bpp, 0xFFFF000100020003ull, 0x1234000500060007ull},
                 {kLayer16bpp, 0x1234, 0xFFFF},
                 {kLayer8bpp, 200, 17},
                 {kLayer1bpp, 1, 0}};
    for (const Case& c : cases) {
        Fixture f(c.kind);
        // Generic, because image and backup have a different type at each depth; P is the pixel
        // type that the 64-bit table values are cut to.
        auto run = [&](auto& image, auto& backup) {
            using P = typename std::decay_t<decltype(image)>::Pixel;
            image.FillRect(0, 0, 300, 200, P(c.painted));
            backup.SetPixel(130, 5, P(c.saved));  // tile (1, 0) has pixels
            // Tile (0, 1) of the backup was never written: its fill, 0, comes back.
            f.layer.GetBackupGrid().MarkCell(1, 0);
            f.layer.GetBackupGrid().MarkCell(0, 1);
            EXPECT_TRUE(f.layer.HasBackupTiles());
            EXPECT_TRUE(f.layer.RestoreFromBackup()) << c.kind;
            EXPECT_EQ(uint64_t(image.GetPixel(130, 5)), c.saved) << c.kind;
            // The pixel next to the saved one was never written in the backup, so its 0 replaces
            // the painted value: the tile comes back as a whole, not pixel by pixel.
            EXPECT_EQ(uint64_t(image.GetPixel(131, 5)), 0u) << c.kind;
            EXPECT_EQ(uint64_t(image.GetPixel(5, 130)), 0u) << c.kind;
            // Unmarked tiles keep the edit.
            EXPECT_EQ(uint64_t(image.GetPixel(5, 5)), c.painted) << c.kind;
            // (260, 150) lies in tile (2, 1), which is not marked.
            EXPECT_EQ(uint64_t(image.GetPixel(260, 150)), c.painted) << c.kind;
            // The marks stay until the backups are cleared.
            EXPECT_TRUE(f.layer.HasBackupTiles());
            // This clears the marks and drops the saved tiles together, so a later edit starts
            // with neither.
            f.layer.ClearBackups();
            EXPECT_FALSE(f.layer.HasBackupTiles());
            EXPECT_FALSE(backup.HasAnyTile());
        };
        switch (c.kind) {
            case kLayer32bpp:
                run(f.layer.GetImage32(), f.layer.GetBackup32());
                break;
            case kLayer64bpp:
                run(f.layer.GetImage64(), f.layer.GetBackup64());
                break;
            case kLayer16bpp:
                run(f.layer.GetImage16(), f.layer.GetBackup16());
                break;
            case kLayer8bpp:
                run(f.layer.GetImage8(), f.layer.GetBackup8());
                break;
            default:
                run(f.layer.GetImage1(), f.layer.GetBackup1());
                break;
        }
    }
}

TEST(LayerPixels, RestoreFromBackupOfAnotherSizeWipesNothing) {
    Fixture f(kLayer32bpp);
    f.layer.GetImage32().FillRect(0, 0, 300, 200, 0xFF112233u);
    // The cell is marked, so only the 0 x 0 backup stands in the way. Restoring from it would
    // replace painted pixels with nothing.
    f.layer.GetBackup32().Resize(0, 0);
    f.layer.GetBackupGrid().MarkCell(0, 0);
    const auto before = Pixels(f.layer.GetImage32());
    EXPECT_FALSE(f.layer.RestoreFromBackup());
    EXPECT_EQ(Pixels(f.layer.GetImage32()), before);
    // A folder has no image to restore.
    Fixture folder(kLayerFolder);
    folder.layer.GetBackupGrid().MarkCell(0, 0);
    EXPECT_FALSE(folder.layer.RestoreFromBackup());
}

// --- Clipping to a selection ---------------------------------------------------------------

TEST(LayerPixels, EmptySelectionClipsNothing) {
    Fixture f(kLayer32bpp);
    f.layer.GetImage32().FillRect(0, 0, 300, 200, 0xFF112233u);
    const auto before = Pixels(f.layer.GetImage32());
    CImageTile<CImage8, 128> sel(300, 200);
    // An empty selection means that there is no selection, not that everything is outside it; the
    // call returns false and the layer keeps its pixels.
    EXPECT_FALSE(f.layer.ClipToSelection(sel));
    EXPECT_EQ(Pixels(f.layer.GetImage32()), before);
}

// A layer 400 wide at offset (-50, 0) over a 300 x 200 document: document columns 20..29 are
// selected fully, column 30 at 128, and layer columns past the document's right edge lie
// outside the selection altogether.
TEST(LayerPixels, ClipToSelectionAtEveryDepth) {
    CImageTile<CImage8, 128> sel(300, 200);
    // In layer columns the selection is 50 further right: 70 to 79 are covered in full, 80 by
    // half, and all others must be cleared.
    sel.FillRect(20, 0, 10, 200, 255);
    sel.FillRect(30, 0, 1, 200, 128);
    struct Case {
        int32_t kind;
        uint64_t full;
        uint64_t half;                                     // the pixel under coverage 128
    } cases[] = {{kLayer32bpp, 0xFF102030u, 0x80102030u},  // 255 - (255 - 128)
                 {kLayer64bpp, 0xFFFF000100020003ull, 0x80FF000100020003ull},
                 {kLayer8bpp, 255, 128},
                 {kLayer1bpp, 1, 1}};
    // The 16-bit kind is left out because clipping refuses it, as ClipLeavesOtherKindsAlone
    // checks.
    for (const Case& c : cases) {
        Fixture f(c.kind, 400, 200);
        f.layer.SetOffset(-50, 0);
        auto check = [&](auto& image) {
            using P = typename std::decay_t<decltype(image)>::Pixel;
            image.FillRect(0, 0, 400, 200, P(c.full));
            EXPECT_TRUE(f.layer.ClipToSelection(sel)) << c.kind;
            // Layer column = document column + 50.
            EXPECT_EQ(uint64_t(image.GetPixel(70, 3)), c.full) << c.kind;
            EXPECT_EQ(uint64_t(image.GetPixel(79, 199)), c.full) << c.kind;
            // At 64 bits only the alpha, the top 16 bits, is compared, so nothing is said about
            // the colour under a reduced or cleared alpha. The expected 0x80FF is 0xFFFF - 0x7F00,
            // where 0x7F is 255 - 128.
            if (c.kind == kLayer64bpp)
                EXPECT_EQ(uint64_t(image.GetPixel(80, 3)) >> 48, c.half >> 48);
            else
                EXPECT_EQ(uint64_t(image.GetPixel(80, 3)), c.half) << c.kind;
            if (c.kind == kLayer64bpp) {
                // Columns 69 and 81 are the direct neighbours of the selected span and would show
                // an offset that is wrong by one.
                EXPECT_EQ(uint64_t(image.GetPixel(69, 3)) >> 48, 0u);
                EXPECT_EQ(uint64_t(image.GetPixel(81, 3)) >> 48, 0u);
                EXPECT_EQ(uint64_t(image.GetPixel(10, 3)) >> 48, 0u);
                EXPECT_EQ(uint64_t(image.GetPixel(390, 3)) >> 48, 0u);
            } else {
                EXPECT_EQ(uint64_t(image.GetPixel(69, 3)), 0u) << c.kind;
                EXPECT_EQ(uint64_t(image.GetPixel(81, 3)), 0u) << c.kind;
                // Layer column 10 is document column -40 and 390 is 340, both off the 300-wide
                // selection, so they have to count as unselected without being looked up in it.
                EXPECT_EQ(uint64_t(image.GetPixel(10, 3)), 0u) << c.kind;   // left of the document
                EXPECT_EQ(uint64_t(image.GetPixel(390, 3)), 0u) << c.kind;  // right of it
            }
        };
        switch (c.kind) {
            case kLayer32bpp:
                check(f.layer.GetImage32());
                break;
            case kLayer64bpp:
                check(f.layer.GetImage64());
                break;
            case kLayer8bpp:
                check(f.layer.GetImage8());
                break;
            default:
                check(f.layer.GetImage1());
                break;
        }
    }
}

// A 1-bit pixel cannot fade, so it is kept from coverage 128 up and cleared at 127 and below.
TEST(LayerPixels, OneBitClipThresholdIsHalfCoverage) {
    Fixture f(kLayer1bpp, 10, 1);
    f.layer.GetImage1().FillRect(0, 0, 10, 1, 1);
    CImageTile<CImage8, 128> sel(10, 1);
    sel.SetPixel(0, 0, 128);
    sel.SetPixel(1, 0, 127);
    EXPECT_TRUE(f.layer.ClipToSelection(sel));
    EXPECT_EQ(f.layer.GetImage1().GetPixel(0, 0), 1);
    EXPECT_EQ(f.layer.GetImage1().GetPixel(1, 0), 0);
}

TEST(LayerPixels, ClipLeavesOtherKindsAlone) {
    CImageTile<CImage8, 128> sel(300, 200);
    sel.FillRect(0, 0, 10, 10, 255);
    Fixture f(kLayer16bpp);
    f.layer.GetImage16().FillRect(0, 0, 300, 200, 0x1234);
    EXPECT_FALSE(f.layer.ClipToSelection(sel));
    // Pixel (100, 100) is outside the 10 x 10 selection, so a clip that did run would have cleared
    // it.
    EXPECT_EQ(f.layer.GetImage16().GetPixel(100, 100), 0x1234);
    // A selection lying wholly beyond the layer clears it.
    Fixture g(kLayer32bpp, 100, 100);
    // The layer now covers document columns 1000 to 1099, where nothing is selected. Since the
    // selection itself has content, this is a real clip and clears the layer, unlike the empty
    // selection above.
    g.layer.SetOffset(1000, 0);
    g.layer.GetImage32().FillRect(0, 0, 100, 100, 0xFF000000u);
    EXPECT_TRUE(g.layer.ClipToSelection(sel));
    EXPECT_FALSE(g.layer.GetImage32().HasContent());
}

// --- Colour analyses ---------------------------------------------------------------------------

TEST(LayerPixels, AnalyzeColors32Cases) {
    // A start value that no row expects as a real colour; finding it afterwards shows that the
    // analysis left the output alone because nothing was visible.
    constexpr uint32_t kUnset = 0xDEADBEEFu;
    struct Case {
        std::vector<std::pair<int, uint32_t>> pixels;  // x on row 0, value
        // A fill covers its tile without allocated pixels, so the analysis has to look at fill
        // values as well as at painted tiles.
        uint32_t fillOfTile2;                          // fill of tile (2, 0)
        // The returned result agrees with single in every row. Once a second colour turns up,
        // opaque is false too, even where both colours have full alpha, as with 0xFFFF0000 and
        // 0xFF0000FF.
        bool result, opaque, single;
        // The colour without its alpha. With two colours it stays at the first one met, 0xFF0000
        // in both such rows.
        uint32_t colour;
    } cases[] = {
        {{}, 0, true, true, true, kUnset},                            // nothing visible
        {{{3, 0x00FF0000u}}, 0x00123456u, true, true, true, kUnset},  // transparent never counts
        {{{3, 0xFFFF0000u}, {9, 0x80FF0000u}}, 0, true, false, true, 0xFF0000u},
        {{{3, 0xFFFF0000u}, {9, 0xFF0000FFu}}, 0, false, false, false, 0xFF0000u},
        {{{3, 0xFFFF0000u}}, 0xFFFF0000u, true, true, true, 0xFF0000u},  // a fill tile agrees
        {{{3, 0xFFFF0000u}}, 0xFF00FF00u, false, false, false, 0xFF0000u},
        {{{3, 0x01000001u}}, 0, true, false, true, 0x000001u},
    };
    for (const Case& c : cases) {
        Fixture f(kLayer32bpp);
        for (const auto& p : c.pixels) f.layer.GetImage32().SetPixel(p.first, 0, p.second);
        f.layer.GetImage32().SetTileValue(2, 0, c.fillOfTile2);
        // Both flags start as false, so an expected true must have been written by the call.
        bool opaque = false, single = false;
        uint32_t colour = kUnset;
        EXPECT_EQ(f.layer.AnalyzeColors32(opaque, single, colour), c.result);
        EXPECT_EQ(opaque, c.opaque);
        EXPECT_EQ(single, c.single);
        EXPECT_EQ(colour, c.colour);
    }
}

// An 8-bit layer is binary while it holds nothing but 0 and 255, which includes an empty one.
// Painted pixels and tile fills both count.
TEST(LayerPixels, IsBinary8) {
    Fixture f(kLayer8bpp);
    EXPECT_TRUE(f.layer.IsBinary8());
    f.layer.GetImage8().SetPixel(10, 10, 255);
    f.layer.GetImage8().SetTileValue(2, 1, 255);
    EXPECT_TRUE(f.layer.IsBinary8());
    // This is the last pixel of the image, inside the tile just filled with 255, so a scan that
    // stops short of the cut edge tile would not notice the 254.
    f.layer.GetImage8().SetPixel(299, 199, 254);
    EXPECT_FALSE(f.layer.IsBinary8());
    Fixture g(kLayer8bpp);
    // Here the offending value exists only as a fill, with no pixel painted anywhere.
    g.layer.GetImage8().SetTileValue(0, 0, 1);
    EXPECT_FALSE(g.layer.IsBinary8());
}

// --- Flat renders ------------------------------------------------------------------------------

TEST(LayerPixels, RenderToImage) {
    Fixture f(kLayer32bpp);
    CImage32 target(3, 3);
    // A mark that shows whether a refused render has touched the target.
    target.RowPtr(0)[0] = 0x12345678u;
    EXPECT_FALSE(f.layer.RenderToImage(target, true));  // empty: nothing to crop to
    EXPECT_EQ(target.width, 3);
    EXPECT_EQ(target.RowPtr(0)[0], 0x12345678u);
    // Without cropping, an empty layer is no obstacle: the target is resized to the whole 300 x
    // 200 and comes out transparent.
    ASSERT_TRUE(f.layer.RenderToImage(target, false));
    ASSERT_EQ(target.width, 300);
    ASSERT_EQ(target.height, 200);
    for (int y = 0; y < 200; y += 37)
        for (int x = 0; x < 300; x += 13) ASSERT_EQ(target.RowPtr(y)[x], 0u);

    f.layer.GetImage32().SetPixel(130, 5, 0x80102030u);
    f.layer.GetImage32().SetPixel(131, 7, 0xFF405060u);
    // Cropping takes the smallest box around both pixels: columns 130 to 131 and rows 5 to 7 give
    // 2 x 3. The box's corner becomes (0, 0), so (131, 7) lands in row 2, column 1.
    ASSERT_TRUE(f.layer.RenderToImage(target, true));
    ASSERT_EQ(target.width, 2);
    ASSERT_EQ(target.height, 3);
    EXPECT_EQ(target.RowPtr(0)[0], 0x80102030u);
    EXPECT_EQ(target.RowPtr(2)[1], 0xFF405060u);
    EXPECT_EQ(target.RowPtr(1)[0], 0u);

    Fixture g(kLayer8bpp);
    g.layer.GetImage8().SetPixel(4, 4, 128);
    ASSERT_TRUE(g.layer.RenderToImage(target, true));
    EXPECT_EQ(target.width, 1);
    // 8-bit coverage becomes the alpha of black: 128 is 0x80.
    EXPECT_EQ(target.RowPtr(0)[0], 0x80000000u);

    Fixture h(kLayer1bpp);
    h.layer.GetImage1().SetTileValue(1, 1, 1);  // a whole tile of ink, cut by the image edge
    ASSERT_TRUE(h.layer.RenderToImage(target, true));
    EXPECT_EQ(target.width, 128);
    EXPECT_EQ(target.height, 200 - 128);
    // Tile (1, 1) starts at (128, 128) and the image ends at row 199, so the last rendered row is
    // 199 - 128 = 71. Ink comes out as opaque black.
    EXPECT_EQ(target.RowPtr(71)[127], 0xFF000000u);

    // Folders and 64-bit layers are refused even without cropping, so the refusal is due to the
    // kind and not to the lack of content.
    Fixture folder(kLayerFolder);
    EXPECT_FALSE(folder.layer.RenderToImage(target, false));
    Fixture deep(kLayer64bpp);
    EXPECT_FALSE(deep.layer.RenderToImage(target, false));
}

// --- Depths, thumbnails, editable content -------------------------------------------------------

TEST(LayerPixels, FreeOtherDepthsKeepsTheKindAndSixteenBits) {
    Fixture f(kLayer32bpp);
    // Init was asked for 32 bits only, so the other depths are prepared before they are painted.
    for (int bits : {1, 8, 16, 64}) ASSERT_TRUE(f.layer.PrepareDepth(bits));
    f.layer.GetImage32().SetPixel(1, 1, 0xFF000000u);
    f.layer.GetImage1().SetPixel(1, 1, 1);
    f.layer.GetImage8().SetPixel(1, 1, 9);
    f.layer.GetImage16().SetPixel(1, 1, 9);
    f.layer.GetImage64().SetPixel(1, 1, 9);
    // The layer's own depth stays, and so does the 16-bit image, even though this is a 32-bit
    // layer; the 1, 8 and 64-bit ones lose their content.
    f.layer.FreeOtherDepths();
    EXPECT_TRUE(f.layer.GetImage32().HasContent());
    EXPECT_TRUE(f.layer.GetImage16().HasContent());
    EXPECT_FALSE(f.layer.GetImage1().HasContent());
    EXPECT_FALSE(f.layer.GetImage8().HasContent());
    EXPECT_FALSE(f.layer.GetImage64().HasContent());
    // Kinds without a raster image of their own drop nothing.
    Fixture pen(kLayerPen);
    pen.layer.GetImage32().SetPixel(1, 1, 0xFF000000u);
    pen.layer.FreeOtherDepths();
    EXPECT_TRUE(pen.layer.GetImage32().HasContent());
}

TEST(LayerPixels, ClearThumbnails) {
    Fixture f(kLayer32bpp);
    f.layer.GetThumb32().Resize(4, 4);
    f.layer.GetThumb8().Resize(4, 4);
    f.layer.GetThumb32().RowPtr(3)[3] = 0xFFFFFFFFu;
    *f.layer.GetThumb8().PixelPtr(2, 2) = 7;
    // Clearing zeroes the pixels; the reads after it count on both thumbnails still being 4 x 4.
    f.layer.ClearThumbnails();
    EXPECT_EQ(f.layer.GetThumb32().RowPtr(3)[3], 0u);
    EXPECT_EQ(*f.layer.GetThumb8().PixelPtr(2, 2), 0);
}

// Whether an empty layer counts depends on its kind: a 32-bit one has nothing to edit, while a
// 16-bit one and a folder count even when empty. A lock overrides all of this.
TEST(LayerPixels, HasEditableContent) {
    Fixture empty32(kLayer32bpp);
    EXPECT_FALSE(empty32.layer.HasEditableContent());
    Fixture empty16(kLayer16bpp);
    EXPECT_TRUE(empty16.layer.HasEditableContent());
    Fixture folder(kLayerFolder);
    EXPECT_TRUE(folder.layer.HasEditableContent());

    Fixture painted(kLayer8bpp);
    painted.layer.GetImage8().SetTileValue(1, 1, 3);  // a fill is content
    EXPECT_TRUE(painted.layer.HasEditableContent());
    painted.layer.SetLocked(1);
    EXPECT_FALSE(painted.layer.HasEditableContent());
    // The same empty 16-bit layer returned true above, so the lock alone turns the answer.
    empty16.layer.SetLocked(1);
    EXPECT_FALSE(empty16.layer.HasEditableContent());

    Fixture vec(kLayerVector);
    CMangaLayerVector& shapes = vec.layer.GetVectorList();
    shapes.AddObject(nullptr);
    shapes.AddObject(nullptr)->SetComic(L"page");  // a selected comic frame does not count
    shapes.ClearSelection({1});
    EXPECT_FALSE(vec.layer.HasEditableContent());
    // Item 1 was the comic frame. Making it a polygon is the only change, so it is the sort of
    // shape that decides whether the layer counts.
    shapes.GetItem(1)->SetPolygon({}, false, 1);
    EXPECT_TRUE(vec.layer.HasEditableContent());
}

}  // namespace layer_pixels_test
}  // namespace neet
