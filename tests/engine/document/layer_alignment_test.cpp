// The align moves: edges and centres onto the reference rectangle, which is the selected layers'
// united content, the selection's content or the canvas.
#include "engine/document/layer_alignment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/document/tree_fixture.h"

namespace neet {
namespace layer_alignment_test {

using tree_fixture::MakeTree;
using tree_fixture::TTreeRow;
using TMoves = std::vector<int32_t>;

constexpr uint32_t kInk = 0xFF102030u;

void Paint(CMangaEngine& doc, int index, const TRect& r) {
    doc.GetLayer(index)->GetImage32().FillRect(r.x, r.y, r.w, r.h, kInk);
}

TMoves Align(CMangaEngine& doc, int mode, int centre, int referenceKind,
             TRect* reference = nullptr) {
    TMoves moves = {7, 7, 7};  // emptied first
    ComputeLayerAlignment(moves, doc, mode, centre, referenceKind, reference);
    return moves;
}

// Two selected 32-bit layers: A with 6 x 1 at (4, 0), B with 5 x 2 at (10, 5); united
// 11 x 7 at (4, 0). A third, unselected layer holds content far right and is never aligned.
std::unique_ptr<CMangaEngine> TwoLayers() {
    auto doc = MakeTree({{kLayer32bpp, -1, "s"}, {kLayer32bpp, -1, ""}, {kLayer32bpp, -1, "sa"}});
    Paint(*doc, 0, TRect(4, 0, 6, 1));
    Paint(*doc, 1, TRect(28, 28, 2, 2));
    Paint(*doc, 2, TRect(10, 5, 5, 2));
    return doc;
}

TEST(ComputeLayerAlignment, EveryModeAgainstTheSelectedLayers) {
    struct TCase {
        int mode, centre;
        TMoves moves;
    };
    const TCase cases[] = {
        {kAlignLeft, 0, {0, 0, 0, 2, -6, 0}},
        {kAlignLeft, 1, {0, -3, 0, 2, -8, 0}},
        {kAlignCentre, 0, {0, 2, 0, 2, -3, 0}},
        {kAlignCentre, 1, {0, 2, 0, 2, -3, 0}},
        {kAlignRight, 0, {0, 5, 0, 2, 0, 0}},
        {kAlignRight, 1, {0, 8, 0, 2, 2, 0}},
        {kAlignTop, 0, {0, 0, 0, 2, 0, -5}},
        {kAlignTop, 1, {0, 0, 0, 2, 0, -6}},
        {kAlignMiddle, 0, {0, 0, 3, 2, 0, -3}},
        {kAlignMiddle, 1, {0, 0, 3, 2, 0, -3}},
        {kAlignBottom, 0, {0, 0, 6, 2, 0, 0}},
        {kAlignBottom, 1, {0, 0, 6, 2, 0, 1}},
        // Only 1 is the centre flag.
        {kAlignRight, 2, {0, 5, 0, 2, 0, 0}},
        {6, 0, {0, 0, 0, 2, 0, 0}},
        {-1, 1, {0, 0, 0, 2, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " centre " << c.centre);
        auto doc = TwoLayers();
        TRect reference;
        EXPECT_EQ(Align(*doc, c.mode, c.centre, 0, &reference), c.moves);
        EXPECT_EQ(reference, TRect(4, 0, 11, 7));
    }
}

TEST(ComputeLayerAlignment, EmptySelectionMeansTheCanvas) {
    auto doc = TwoLayers();
    ASSERT_TRUE(doc->AddSelect(tree_fixture::kTreeSide, tree_fixture::kTreeSide));
    TRect reference;
    EXPECT_EQ(Align(*doc, kAlignRight, 0, kAlignToSelectionOrCanvas, &reference),
              (TMoves{0, 22, 0, 2, 17, 0}));
    EXPECT_EQ(reference, TRect(0, 0, 32, 32));
    // Without any selection slot, and with tiles that select nothing, likewise.
    auto bare = TwoLayers();
    EXPECT_EQ(Align(*bare, kAlignRight, 0, kAlignToSelectionOrCanvas),
              (TMoves{0, 22, 0, 2, 17, 0}));
    CMangaSelection* selection = doc->GetSelection(doc->currentSelection);
    selection->mask.FillRect(0, 0, 32, 32, 255);
    selection->mask.FillRect(0, 0, 32, 32, 0);
    EXPECT_EQ(Align(*doc, kAlignRight, 0, kAlignToSelectionOrCanvas, &reference),
              (TMoves{0, 22, 0, 2, 17, 0}));
    EXPECT_EQ(reference, TRect(0, 0, 32, 32));
}

// An odd width halves toward zero: a 5-pixel-wide layer centred on a 10-pixel reference at x = 0
// lands at x = 3.
TEST(ComputeLayerAlignment, SelectionContentIsTheReferenceAndHalvesTruncate) {
    auto doc = MakeTree({{kLayer32bpp, -1, ""}});
    Paint(*doc, 0, TRect(20, 8, 5, 3));
    ASSERT_TRUE(doc->AddSelect(32, 32));
    doc->GetSelection(doc->currentSelection)->mask.FillRect(0, 2, 10, 9, 255);
    TRect reference;
    EXPECT_EQ(Align(*doc, kAlignCentre, 0, kAlignToSelectionOrCanvas, &reference),
              (TMoves{0, -17, 0}));
    EXPECT_EQ(reference, TRect(0, 2, 10, 9));
    // 2 + 9 / 2 - 8 - 3 / 2 = -3.
    EXPECT_EQ(Align(*doc, kAlignMiddle, 0, kAlignToSelectionOrCanvas), (TMoves{0, 0, -3}));
}

TEST(ComputeLayerAlignment, OneLayerAlignedToItselfStays) {
    auto doc = MakeTree({{kLayer32bpp, -1, ""}});
    Paint(*doc, 0, TRect(3, 4, 7, 9));
    for (int mode = kAlignLeft; mode <= kAlignBottom; ++mode)
        EXPECT_EQ(Align(*doc, mode, 0, 0), (TMoves{0, 0, 0})) << mode;
    // The centres ignore the centre flag.
    EXPECT_EQ(Align(*doc, kAlignCentre, 1, 0), (TMoves{0, 0, 0}));
    EXPECT_EQ(Align(*doc, kAlignMiddle, 1, 0), (TMoves{0, 0, 0}));
}

// Folders, pen, adjustment and empty layers neither move nor widen the union; text boxes and
// shapes count, in document pixels.
TEST(ComputeLayerAlignment, WhichLayersAreAligned) {
    auto doc = MakeTree({{kLayer32bpp, 1, "s"},
                         {kLayerFolder, -1, "s"},
                         {kLayer32bpp, -1, "s"},
                         {kLayerPen, -1, "s"},
                         {kLayerVector, -1, "s"},
                         {kLayerText, -1, "s"},
                         {kLayer8bpp, -1, "sa"}});
    Paint(*doc, 0, TRect(10, 10, 2, 2));
    Paint(*doc, 3, TRect(0, 0, 32, 32));
    ASSERT_NE(doc->AddShape(doc->GetLayer(4), 0), nullptr);
    doc->GetLayer(4)->GetVectorList().GetItem(0)->SetRect(14, 12, 4, 4);
    doc->GetLayer(5)->GetText().offsetX = 6;
    doc->GetLayer(5)->GetText().offsetY = 1;
    doc->GetLayer(6)->GetImage8().FillRect(20, 3, 3, 3, 200);
    TRect reference;
    const TMoves moves = Align(*doc, kAlignLeft, 0, 0, &reference);
    // The text box is as large as the layer's image: 32 x 32 at (6, 1).
    EXPECT_EQ(reference, TRect(6, 1, 32, 32));
    EXPECT_EQ(moves, (TMoves{0, -4, 0, 4, -8, 0, 5, 0, 0, 6, -14, 0}));
}

// Raster content is read where it shows, at image position plus layer offset.
TEST(ComputeLayerAlignment, LayerOffsetsAreTakenIntoAccount) {
    auto doc = MakeTree({{kLayer32bpp, -1, "s"}, {kLayer32bpp, -1, "sa"}});
    Paint(*doc, 0, TRect(10, 10, 4, 4));
    doc->GetLayer(0)->SetOffset(-5, 3);
    Paint(*doc, 1, TRect(2, 20, 4, 4));
    TRect reference;
    EXPECT_EQ(Align(*doc, kAlignLeft, 0, 0, &reference), (TMoves{0, -3, 0, 1, 0, 0}));
    EXPECT_EQ(reference, TRect(2, 13, 7, 11));
    EXPECT_EQ(Align(*doc, kAlignTop, 0, kAlignToSelectionOrCanvas), (TMoves{0, 0, -13, 1, 0, -20}));
}

// Offsets from a damaged file may be anything: sums stay inside int.
TEST(ComputeLayerAlignment, FarOffsetsDoNotOverflow) {
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    const int32_t kMin = std::numeric_limits<int32_t>::min();
    auto doc = MakeTree({{kLayer32bpp, -1, "s"}, {kLayer32bpp, -1, "sa"}});
    Paint(*doc, 0, TRect(10, 10, 4, 4));
    Paint(*doc, 1, TRect(10, 10, 4, 4));
    doc->GetLayer(0)->SetOffset(kMax - 3, kMin + 2);
    doc->GetLayer(1)->SetOffset(kMin + 1, kMax);
    for (int mode = kAlignLeft; mode <= kAlignBottom; ++mode) {
        for (int kind : {0, kAlignToSelectionOrCanvas}) {
            const TMoves moves = Align(*doc, mode, 1, kind);
            ASSERT_EQ(moves.size(), 6u);
            EXPECT_EQ(moves[0], 0);
            EXPECT_EQ(moves[3], 1);
        }
    }
    // To the canvas the far layer must come all the way back, further than int holds.
    EXPECT_EQ(Align(*doc, kAlignLeft, 0, kAlignToSelectionOrCanvas)[1], kMin);
}

TEST(ComputeLayerAlignment, NothingSelectedWithContentGivesNoMoves) {
    auto doc = MakeTree({{kLayer32bpp, -1, "s"}, {kLayerFolder, -1, "sa"}});
    TRect reference(1, 2, 3, 4);
    EXPECT_EQ(Align(*doc, kAlignLeft, 0, 0, &reference), TMoves{});
    EXPECT_TRUE(reference.IsEmpty());
}

}  // namespace layer_alignment_test
}  // namespace neet
