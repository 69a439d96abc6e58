// The working rectangles of a fill through a coverage mask: the coverage's exact bounds, moved
// into the edit target and clipped to the selection's tiles.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace layer_fill_rects_test {

// Drives GetMaskFillRects with a coverage image, an optional selection and a layer or mask offset,
// and checks the two rectangles it returns. The document rectangle bounds the non-zero coverage.
// The target rectangle is that one clipped to the selection's tile bounds, with the offset of the
// edited layer or mask subtracted. A table covers the ordinary combinations on a fresh document
// each, and separate tests pin exact bounds, the choice of offset and int overflow.
constexpr int kW = 512;
// With 128-pixel tiles the canvas is exactly four columns by three rows, so no tile is cut by its
// edge.
constexpr int kH = 384;

using Coverage = CImageTile<CImage8, 128>;

// kNoSelection passes a null pointer, while kEmpty passes a real selection with nothing set;
// neither clips. The rest each touch one tile: column 0, 1 or 2 of the top row, or the bottom
// right one.
enum TSel { kNoSelection, kEmpty, kLeftTile, kZeroTile, kFillOnly, kFarTile };

struct TCase {
    const char* name;
    TRect coverage;  // filled with 255; null: none
    int layerX, layerY;
    bool mask;  // a layer mask, edited
    int maskX, maskY;
    TSel selection;
    // Expected coverage bounds, before the selection or an offset plays a part.
    TRect document;
    // Expected result in the edit target's own coordinates, which may be negative: document x 100
    // under a layer offset of 128 becomes -28.
    TRect target;
};

const TCase kCases[] = {
    {"empty coverage", TRect(), 0, 0, false, 0, 0, kLeftTile, TRect(), TRect()},
    {"no selection", TRect(10, 20, 300, 5), 0, 0, false, 0, 0, kNoSelection, TRect(10, 20, 300, 5),
     TRect(10, 20, 300, 5)},
    {"layer offset", TRect(10, 20, 1, 1), -128, -256, false, 0, 0, kNoSelection,
     TRect(10, 20, 1, 1), TRect(138, 276, 1, 1)},
    {"mask edited: its own offset", TRect(10, 20, 1, 1), -512, 0, true, -128, -256, kNoSelection,
     TRect(10, 20, 1, 1), TRect(138, 276, 1, 1)},
    {"empty selection clips nothing", TRect(100, 0, 200, 10), 0, 0, false, 0, 0, kEmpty,
     TRect(100, 0, 200, 10), TRect(100, 0, 200, 10)},
    // The selection's pixel at x = 127 gives tile column 0: the rectangle ends on 128.
    {"clipped to the selected tile", TRect(100, 0, 200, 10), 0, 0, false, 0, 0, kLeftTile,
     TRect(100, 0, 200, 10), TRect(100, 0, 28, 10)},
    {"clipped, moved by the offset", TRect(100, 0, 200, 10), 128, 0, false, 0, 0, kLeftTile,
     TRect(100, 0, 200, 10), TRect(-28, 0, 28, 10)},
    {"an allocated tile of zeros counts", TRect(100, 0, 200, 10), 0, 0, false, 0, 0, kZeroTile,
     TRect(100, 0, 200, 10), TRect(128, 0, 128, 10)},
    {"a fill alone counts", TRect(100, 0, 200, 10), 0, 0, false, 0, 0, kFillOnly,
     TRect(100, 0, 200, 10), TRect(256, 0, 44, 10)},
    {"selection away from the coverage", TRect(100, 0, 200, 10), 0, 0, false, 0, 0, kFarTile,
     TRect(100, 0, 200, 10), TRect()},
};

struct TLayerDoc {
    CMangaEngine doc;
    CMangaLayer* layer = nullptr;

    TLayerDoc() {
        // EXPECT is used because gtest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(doc.Initialize(kW, kH, kLayer32bpp));
        layer = doc.GetLayer(0);
    }
    CMangaSelection* Selection() { return doc.GetSelection(doc.currentSelection); }
};

void MakeSelection(CMangaSelection& s, TSel kind) {
    switch (kind) {
        case kLeftTile:
            s.mask.SetPixel(127, 5, 255);
            break;
        case kZeroTile:
            // The GetTile call is the setup itself: it allocates the tile without writing a pixel.
            // A failed ASSERT here leaves only this helper, not the calling test.
            ASSERT_NE(s.mask.GetTile(1, 0), nullptr);
            break;
        case kFillOnly:
            // Tile column 2 starts at x = 256 and the coverage ends at 300, hence the expected
            // width of 44.
            s.mask.SetTileValue(2, 0, 40);
            break;
        case kFarTile:
            s.mask.SetPixel(500, 380, 255);
            break;
        default:
            break;
    }
}

TEST(GetMaskFillRects, Cases) {
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TLayerDoc d;
        d.layer->SetOffset(c.layerX, c.layerY);
        if (c.mask) {
            ASSERT_NE(d.layer->AddMask(kW, kH, 1), nullptr);
            d.layer->GetMask()->SetOffset(c.maskX, c.maskY);
            ASSERT_TRUE(d.layer->IsMaskActive());
        }
        MakeSelection(*d.Selection(), c.selection);
        Coverage coverage(kW, kH);
        if (!c.coverage.IsEmpty())
            coverage.FillRect(c.coverage.x, c.coverage.y, c.coverage.w, c.coverage.h, 255);
        // Start non-empty, so a case that expects empty rectangles proves that the call overwrote
        // them.
        TRect document(1, 1, 1, 1), target(1, 1, 1, 1);
        const CMangaSelection* selection = c.selection == kNoSelection ? nullptr : d.Selection();
        EXPECT_TRUE(d.layer->GetMaskFillRects(selection, coverage, document, target));
        EXPECT_EQ(document, c.document);
        EXPECT_EQ(target, c.target);
    }
}

// The bounds are exact: soft edges count, a zero inside a tile does not widen them.
TEST(GetMaskFillRects, DocumentRectIsTheExactNonZeroBounds) {
    TLayerDoc d;
    Coverage coverage(kW, kH);
    coverage.SetPixel(130, 140, 1);
    coverage.SetPixel(131, 300, 200);
    coverage.SetPixel(129, 200, 0);
    TRect document, target;
    ASSERT_TRUE(d.layer->GetMaskFillRects(d.Selection(), coverage, document, target));
    // Rows 140 to 300 inclusive give a height of 161, and columns 130 and 131 a width of 2.
    // Counting the zero written at x = 129 would have given 3.
    EXPECT_EQ(document, TRect(130, 140, 2, 161));
    EXPECT_EQ(target, document);
}

// A mask that exists but is not edited leaves the layer's offset in charge.
TEST(GetMaskFillRects, PixelTargetWithAMaskUsesTheLayerOffset) {
    TLayerDoc d;
    ASSERT_NE(d.layer->AddMask(kW, kH, 0), nullptr);
    d.layer->SetEditTarget(0);
    d.layer->SetOffset(-128, 0);
    d.layer->GetMask()->SetOffset(0, -256);
    Coverage coverage(kW, kH);
    coverage.SetPixel(5, 6, 255);
    TRect document, target;
    ASSERT_TRUE(d.layer->GetMaskFillRects(nullptr, coverage, document, target));
    // 5 - (-128) = 133 and y stays 6; the mask's offset would have given (5, 262) instead.
    EXPECT_EQ(target, TRect(133, 6, 1, 1));
}

// The offset is subtracted, so a large negative one pushes the rectangle past INT_MAX. An offset
// of -(INT_MAX - 9) puts the left edge at INT_MAX - 9, and a width of 10 then ends one past the
// limit.
TEST(GetMaskFillRects, MovesPastTheIntRangeAreRefused) {
    const struct {
        int ox, oy;
        bool selection;
    } cases[] = {{INT_MIN, 0, false},
                 {0, INT_MIN, false},
                 {-(INT_MAX - 9), 0, false},
                 // The coverage still fits; the selection's tile bounds reach further.
                 {-(INT_MAX - 20), 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ox << "," << c.oy << " sel " << c.selection);
        TLayerDoc d;
        d.layer->SetOffset(c.ox, c.oy);
        // One pixel selects a tile 128 wide. Moved by INT_MAX - 20 its right edge overflows,
        // although the coverage, 10 wide, would end at INT_MAX - 10.
        if (c.selection) d.Selection()->mask.SetPixel(0, 0, 255);
        Coverage coverage(kW, kH);
        coverage.FillRect(0, 0, 10, 10, 255);
        TRect document(1, 1, 1, 1), target(1, 1, 1, 1);
        EXPECT_FALSE(d.layer->GetMaskFillRects(d.Selection(), coverage, document, target));
        // A refusal also clears both outputs, so a caller does not keep stale rectangles.
        EXPECT_TRUE(document.IsEmpty());
        EXPECT_TRUE(target.IsEmpty());
    }
    // Exactly on the limit: the right edge lands on INT_MAX.
    TLayerDoc d;
    d.layer->SetOffset(-(INT_MAX - 10), 0);
    Coverage coverage(kW, kH);
    coverage.FillRect(0, 0, 10, 10, 255);
    TRect document, target;
    EXPECT_TRUE(d.layer->GetMaskFillRects(nullptr, coverage, document, target));
    EXPECT_EQ(target, TRect(INT_MAX - 10, 0, 10, 10));
}

}  // namespace layer_fill_rects_test
}  // namespace neet
