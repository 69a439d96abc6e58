// The filter job record: which rectangle a kernel walks and whether a selection weights it, for
// selections held in pixels, in tile fills, or in both.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "base/geometry/rect.h"
#include "base/system/progress.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace filter_context_test {

using neet::CImageFilter;
using neet::CImageTile1;
using neet::CImageTile32;
using neet::CImageTile64;
using neet::CImageTile8;
using neet::GetSelectionExtent;
using neet::TRect;
using neet::TSelectionExtent;

bool KeepGoing(neet::TProgressInfo*) {
    return true;
}

std::string Str(const TRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h);
}

TEST(FilterContext, StartsEmpty) {
    const CImageFilter f;
    EXPECT_EQ(f.progress, nullptr);
    EXPECT_EQ(f.mask, nullptr);
    EXPECT_EQ(f.offsetX, 0);
    EXPECT_EQ(f.offsetY, 0);
    EXPECT_TRUE(f.rect.IsEmpty());
}

// One allocated tile at tile (2, 1) of the selection, a layer lying 128 pixels left of the
// document: the rectangle is that tile moved into layer coordinates.
TEST(FilterContext, OneSelectedTileOnAnOffsetLayer) {
    CImageTile8 selection(640, 384);
    selection.SetPixel(2 * 128 + 5, 128 + 7, 200);
    ASSERT_TRUE(selection.IsTileAllocated(2, 1));
    ASSERT_EQ(selection.CountAllocatedTiles(), 1);
    CImageTile32 layer(768, 384);

    CImageFilter f;
    f.Begin(layer, -128, 0, &selection, KeepGoing);
    EXPECT_EQ(f.mask, &selection);
    EXPECT_EQ(f.offsetX, -128);
    EXPECT_EQ(f.offsetY, 0);
    EXPECT_EQ(f.progress, &KeepGoing);
    EXPECT_EQ(Str(f.rect), Str(TRect(384, 128, 128, 128)));
}

// A tile-aligned rectangular selection after optimisation is held only in fills of 255, with no
// tile allocated; it must still limit the filter to its tiles.
TEST(FilterContext, SelectionOfUniformTilesStillLimits) {
    CImageTile8 selection(512, 512);
    ASSERT_TRUE(selection.FillRect(128, 0, 256, 128, 255));
    selection.Optimize();
    ASSERT_FALSE(selection.HasAnyTile());
    ASSERT_EQ(selection.GetTileFill(1, 0), 255);
    ASSERT_EQ(selection.GetTileFill(2, 0), 255);
    CImageTile64 layer(512, 512);

    CImageFilter f;
    f.Begin(layer, 0, 0, &selection, nullptr);
    EXPECT_EQ(f.mask, &selection);
    EXPECT_EQ(Str(f.rect), Str(TRect(128, 0, 256, 128)));
}

// Whether a selection weights the filter: only nothing or everything selected goes without a
// mask, however the pixels are held.
TEST(FilterContext, MaskOnlyForPartSelections) {
    enum class Make {
        kFresh,
        kAllFill255,
        kAllFill128,
        kAllocated255,
        kAllocatedZero,
        kMixedFills,
        kEdgeTile255,
        kOnePixelShort
    };
    struct Case {
        const char* name;
        Make make;
        TSelectionExtent extent;
    };
    const Case cases[] = {
        {"fresh", Make::kFresh, TSelectionExtent::kNothing},
        {"every fill 255", Make::kAllFill255, TSelectionExtent::kEverything},
        {"every fill 128", Make::kAllFill128, TSelectionExtent::kPart},
        {"allocated at 255", Make::kAllocated255, TSelectionExtent::kEverything},
        {"allocated at 0", Make::kAllocatedZero, TSelectionExtent::kNothing},
        {"fills 0 and 255", Make::kMixedFills, TSelectionExtent::kPart},
        {"edge tile 255 inside", Make::kEdgeTile255, TSelectionExtent::kEverything},
        {"one pixel 254", Make::kOnePixelShort, TSelectionExtent::kPart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 300 x 200: the right and bottom tiles are partly outside the image.
        CImageTile8 sel(300, 200);
        switch (c.make) {
            case Make::kFresh:
                break;
            case Make::kAllFill255:
                sel.Clear(255);
                break;
            case Make::kAllFill128:
                sel.Clear(128);
                break;
            case Make::kAllocated255:
                ASSERT_TRUE(sel.AllocateAllTiles());
                ASSERT_TRUE(sel.FillRect(0, 0, 300, 200, 255));
                break;
            case Make::kAllocatedZero:
                ASSERT_TRUE(sel.AllocateAllTiles());
                break;
            case Make::kMixedFills:
                sel.Clear(255);
                sel.SetTileValue(1, 1, 0);
                break;
            case Make::kEdgeTile255:
                // Pixels of the last tile past the image edge are not part of the selection.
                sel.Clear(255);
                sel.SetPixel(299, 199, 0);
                ASSERT_TRUE(sel.IsTileAllocated(2, 1));
                sel.SetPixel(299, 199, 255);
                *sel.PeekTile(2, 1)->PixelPtr(127, 127) = 0;
                *sel.PeekTile(2, 1)->PixelPtr(44, 0) = 0;
                break;
            case Make::kOnePixelShort:
                sel.Clear(255);
                sel.SetPixel(299, 199, 254);
                break;
        }
        EXPECT_EQ(GetSelectionExtent(sel), c.extent);

        CImageTile32 layer(300, 200);
        CImageFilter f;
        f.Begin(layer, 0, 0, &sel, nullptr);
        if (c.extent == TSelectionExtent::kPart) {
            EXPECT_EQ(f.mask, &sel);
        } else {
            EXPECT_EQ(f.mask, nullptr);
            EXPECT_EQ(Str(f.rect), Str(TRect(0, 0, 300, 200)));
        }
    }
}

TEST(FilterContext, NoSelectionProcessesTheWholeTarget) {
    CImageTile1 layer(90, 70);
    CImageFilter f;
    f.Begin(layer, 5, -3, nullptr, KeepGoing);
    EXPECT_EQ(f.mask, nullptr);
    EXPECT_EQ(Str(f.rect), Str(TRect(0, 0, 90, 70)));
    EXPECT_EQ(f.offsetX, 5);
    EXPECT_EQ(f.offsetY, -3);
}

// A context handed a second target forgets the first selection instead of filtering the second
// image through it.
TEST(FilterContext, BeginDoesNotKeepAnEarlierMask) {
    CImageTile8 selection(256, 256);
    selection.SetPixel(10, 10, 255);
    CImageTile32 layer(256, 256);
    CImageFilter f;
    f.Begin(layer, 0, 0, &selection, nullptr);
    ASSERT_EQ(f.mask, &selection);
    ASSERT_EQ(Str(f.rect), Str(TRect(0, 0, 128, 128)));

    f.Begin(layer, 0, 0, nullptr, nullptr);
    EXPECT_EQ(f.mask, nullptr);
    EXPECT_EQ(Str(f.rect), Str(TRect(0, 0, 256, 256)));
}

// The selection's tiles are clipped to the layer image, so a kernel walking the rectangle never
// leaves it; a selection beside the layer leaves nothing to do.
TEST(FilterContext, RectangleStaysInsideTheTarget) {
    CImageTile8 selection(1024, 512);
    selection.SetPixel(3 * 128 + 1, 1, 255);  // tile (3, 0): x 384..511
    CImageTile32 layer(450, 100);

    struct Case {
        int dx, dy;
        TRect rect;
    };
    const Case cases[] = {
        {0, 0, TRect(384, 0, 66, 100)},
        {-50, 0, TRect(434, 0, 16, 100)},
        {-66, 0, TRect()},  // the tile starts exactly at the layer's right edge
        {-65, 0, TRect(449, 0, 1, 100)},
        {384 + 128, 0, TRect()},
        {0, 128, TRect()},
        {INT_MAX, INT_MAX, TRect()},
        {INT_MIN, INT_MIN, TRect()},
        {INT_MIN, 0, TRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        CImageFilter f;
        f.Begin(layer, c.dx, c.dy, &selection, nullptr);
        EXPECT_EQ(f.mask, &selection);
        EXPECT_EQ(Str(f.rect), Str(c.rect));
    }
}

TEST(FilterContext, EmptyTargetGivesNothingToProcess) {
    CImageTile32 empty;
    CImageTile8 selection(256, 256);
    selection.SetPixel(1, 1, 255);
    CImageFilter f;
    f.Begin(empty, 0, 0, nullptr, nullptr);
    EXPECT_TRUE(f.rect.IsEmpty());
    f.Begin(empty, 0, 0, &selection, nullptr);
    EXPECT_TRUE(f.rect.IsEmpty());
    f.SetTarget(empty, nullptr);
    EXPECT_TRUE(f.rect.IsEmpty());
    f.BeginSized(-5, 10, 0, 0, nullptr, nullptr);
    EXPECT_TRUE(f.rect.IsEmpty());
}

TEST(FilterContext, SetTargetAndClipRect) {
    CImageTile8 selection(256, 256);
    selection.SetPixel(1, 1, 255);
    CImageFilter f;
    f.mask = &selection;
    f.offsetX = 7;
    f.offsetY = 9;
    CImageTile8 target(300, 200);
    f.SetTarget(target, KeepGoing);
    EXPECT_EQ(Str(f.rect), Str(TRect(0, 0, 300, 200)));
    EXPECT_EQ(f.mask, &selection);
    EXPECT_EQ(f.offsetX, 7);
    EXPECT_EQ(f.offsetY, 9);
    EXPECT_EQ(f.progress, &KeepGoing);

    EXPECT_EQ(Str(f.ClipRect(TRect(250, -10, 100, 60))), Str(TRect(250, 0, 50, 50)));
    EXPECT_EQ(Str(f.rect), Str(TRect(250, 0, 50, 50)));
    // Beside the current rectangle, touching its edge: nothing left.
    EXPECT_TRUE(f.ClipRect(TRect(300, 0, 10, 10)).IsEmpty());
    EXPECT_TRUE(f.rect.IsEmpty());
    EXPECT_TRUE(f.ClipRect(TRect(250, 0, 50, 50)).IsEmpty());
}

}  // namespace filter_context_test
