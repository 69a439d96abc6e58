// "Select Pixels": a layer's opacity, brightness or mask becomes the selection as one step that
// undoes byte-exact, per layer depth; add keeps the larger value; offset layers land at their
// document position; text and pen layers empty the selection; bad indexes record nothing.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/command/command_fixture.h"
#include "tests/engine/history/document_digest.h"

namespace neet {
namespace select_pixels_test {

using namespace command_test;
using TSteps = std::vector<std::pair<int, std::string>>;

// Paints known pixels into a layer, runs SelectFromLayer and reads the outcome from the
// selection's mask. TPixelsDoc adds short access to that mask and an undo that hands back the
// step's code. The table test covers a replacing selection for each layer kind with its undo, and
// the later tests take up adding, offsets, folders and arguments out of range. Digests of the
// whole document, taken before the command, show that an undone or refused command left nothing
// behind.
struct TPixelsDoc : TCommandDoc {
    explicit TPixelsDoc(int32_t kind) : TCommandDoc(kind) {}
    CImageTile8& Mask() { return Selection()->mask; }
    // The -1 is there so that an Undo which never writes its code cannot pass for a real step
    // code.
    int Undo() {
        int code = -1;
        undo.Undo(&doc, &view, &code);
        return code;
    }
};

// One case: a layer of the kind painted by paint at index 0, the command's arguments, and the
// selection expected at two probe pixels: (20, 30) where paint put something and (400, 300)
// where it did not.
struct TCase {
    std::string name;
    int32_t kind;
    std::function<void(CMangaLayer&)> paint;
    // 0 reads the layer's pixels and 1 its mask; without a mask, source 1 gives an empty selection
    // even where pixels are painted.
    int source;
    // With 1, a 32- or 64-bit layer selects by darkness weighted with alpha: opaque black gives
    // 255, opaque white 0, and black at alpha 128 gives 128. An 8-bit layer gives its coverage
    // either way.
    int brightness;
    int painted;
    int elsewhere;
};

TEST(SelectPixels, ValuePerDepthWithOneStepThatUndoesByteExact) {
    const std::vector<TCase> cases = {
        {"1-bit set pixel", kLayer1bpp, [](CMangaLayer& l) { l.GetImage1().SetPixel(20, 30, 1); },
         0, 0, 255, 0},
        {"8-bit coverage", kLayer8bpp, [](CMangaLayer& l) { l.GetImage8().SetPixel(20, 30, 77); },
         0, 0, 77, 0},
        {"8-bit ignores brightness", kLayer8bpp,
         [](CMangaLayer& l) { l.GetImage8().SetPixel(20, 30, 77); }, 0, 1, 77, 0},
        {"32-bit opacity", kLayer32bpp,
         [](CMangaLayer& l) { l.GetImage32().SetPixel(20, 30, 0xC0FFFFFF); }, 0, 0, 0xC0, 0},
        {"32-bit brightness of white", kLayer32bpp,
         [](CMangaLayer& l) { l.GetImage32().SetPixel(20, 30, 0xFFFFFFFF); }, 0, 1, 0, 0},
        {"32-bit brightness of black", kLayer32bpp,
         [](CMangaLayer& l) { l.GetImage32().SetPixel(20, 30, 0xFF000000); }, 0, 1, 255, 0},
        {"32-bit brightness of alpha 128 black", kLayer32bpp,
         [](CMangaLayer& l) { l.GetImage32().SetPixel(20, 30, 0x80000000); }, 0, 1, 128, 0},
        {"64-bit alpha 0x8000", kLayer64bpp,
         [](CMangaLayer& l) { l.GetImage64().SetPixel(20, 30, 0x8000FFFFFFFFFFFFull); }, 0, 0, 128,
         0},
        {"64-bit brightness of white", kLayer64bpp,
         [](CMangaLayer& l) { l.GetImage64().SetPixel(20, 30, ~uint64_t(0)); }, 0, 1, 0, 0},
        {"mask high byte", kLayer32bpp,
         [](CMangaLayer& l) {
             ASSERT_NE(l.AddMask(), nullptr);
             // The low byte is full on purpose: taking the high byte gives 0x40, while rounding
             // 0x40FF / 257 (about 64.7) would give 0x41.
             l.GetMask()->image.SetPixel(20, 30, 0x40FF);
         },
         1, 0, 0x40, 0},
        {"mask source without a mask", kLayer32bpp,
         [](CMangaLayer& l) { l.GetImage32().SetPixel(20, 30, 0xFF000000); }, 1, 0, 0, 0},
        {"text layer", kLayerText, [](CMangaLayer&) {}, 0, 0, 0, 0},
        {"pen layer", kLayerPen, [](CMangaLayer&) {}, 0, 0, 0, 0},
        {"empty vector layer", kLayerVector, [](CMangaLayer&) {}, 0, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPixelsDoc d(c.kind);
        c.paint(*d.Layer(0));
        // An old selection the command replaces.
        d.Mask().FillRect(300, 200, 150, 150, 255);
        d.Selection()->selectionState = CMangaSelection::kStateRect;
        // Taken after the painting and the old selection, so the undo has to bring back the old
        // mask and its rectangle state too.
        const TDocumentDigest before = DigestDocument(d.doc);

        d.controller.SelectFromLayer(0, c.source, c.brightness, false);
        ASSERT_EQ(d.Steps(), (TSteps{{UNDO_RECT_S, "Select Pixels"}}));
        // The step covers the whole document and not just the painted pixel, because replacing can
        // clear the old selection anywhere.
        EXPECT_EQ(d.undo.GetUndoItem(d.undo.GetUndoableSlots().back())->rect, TRect(0, 0, kW, kH));
        EXPECT_EQ(d.Mask().GetPixel(20, 30), c.painted);
        // This probe lies inside the old rectangle, which runs from (300, 200) to (449, 349), so 0
        // shows that the old selection was replaced and not merged.
        EXPECT_EQ(d.Mask().GetPixel(400, 300), c.elsewhere);
        // The state changes even when the result is empty, as in the text and pen cases.
        EXPECT_EQ(d.Selection()->selectionState, CMangaSelection::kStateOther);
        EXPECT_FALSE(d.sink.Untold());

        EXPECT_EQ(d.Undo(), UNDO_RECT_S);
        const TDocumentDigest now = DigestDocument(d.doc);
        EXPECT_EQ(now, before) << DescribeDigestDifference(before, now);
    }
}

TEST(SelectPixels, AddKeepsTheLargerValue) {
    TPixelsDoc d(kLayer8bpp);
    CImageTile8& image = d.Layer(0)->GetImage8();
    image.SetPixel(10, 10, 50);   // under an old 200: stays 200
    image.SetPixel(11, 10, 250);  // over an old 200: 250
    image.SetPixel(300, 10, 90);  // nothing selected there before
    d.Mask().FillRect(10, 10, 2, 1, 200);
    d.Mask().SetPixel(200, 200, 180);  // no layer pixels under it: kept
    // With add set, each mask pixel ends as the larger of its old value and the layer's: max(200,
    // 50) = 200, max(200, 250) = 250, max(0, 90) = 90 and max(180, 0) = 180.
    d.controller.SelectFromLayer(0, 0, 0, true);
    EXPECT_EQ(d.Mask().GetPixel(10, 10), 200);
    EXPECT_EQ(d.Mask().GetPixel(11, 10), 250);
    EXPECT_EQ(d.Mask().GetPixel(300, 10), 90);
    EXPECT_EQ(d.Mask().GetPixel(200, 200), 180);
    EXPECT_EQ(d.undo.GetCount(), 1);
}

TEST(SelectPixels, OffsetLayerAndMaskLandAtTheirDocumentPosition) {
    TPixelsDoc d(kLayer32bpp);
    CMangaLayer& layer = *d.Layer(0);
    layer.SetOffset(128, 256);
    layer.GetImage32().SetPixel(3, 4, 0xFF102030);
    d.controller.SelectFromLayer(0, 0, 0, false);
    // Image pixel (3, 4) plus the offset (128, 256) is document pixel (131, 260); a command that
    // ignored the offset would select (3, 4) instead.
    EXPECT_EQ(d.Mask().GetPixel(131, 260), 255);
    EXPECT_EQ(d.Mask().GetPixel(3, 4), 0);

    TPixelsDoc m(kLayer8bpp);
    CMangaLayerMask* mask = m.Layer(0)->AddMask();
    ASSERT_NE(mask, nullptr);
    mask->SetOffset(-128, 0);
    mask->image.SetPixel(130, 5, 0xFFFF);
    m.controller.SelectFromLayer(0, 1, 0, false);
    // The mask's own offset counts here, as the layer was not moved: 130 - 128 = 2.
    EXPECT_EQ(m.Mask().GetPixel(2, 5), 255);
    EXPECT_EQ(m.Mask().GetPixel(130, 5), 0);
}

TEST(SelectPixels, FolderGivesItsDrawnContents) {
    TPixelsDoc d(kLayer32bpp);
    // A folder's contents lie below it in the list.
    CMangaLayer* inside = d.Append(kLayer32bpp);
    CMangaLayer* folder = d.Append(kLayerFolder);
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(folder, nullptr);
    inside->SetParentId(folder->GetId());
    // The parent was set by id on the layer itself, so the document's parent indices have to be
    // brought in line before the command looks for the folder's contents.
    d.doc.RebuildParentIndices();
    inside->GetImage32().SetPixel(40, 50, 0xFF000000);
    d.Layer(0)->GetImage32().SetPixel(60, 70, 0xFF000000);  // outside the folder
    const int index = d.doc.GetLayerIndexById(folder->GetId());
    d.controller.SelectFromLayer(index, 0, 0, false);
    EXPECT_EQ(d.Mask().GetPixel(40, 50), 255);
    EXPECT_EQ(d.Mask().GetPixel(60, 70), 0);
    EXPECT_EQ(d.undo.GetCount(), 1);
}

TEST(SelectPixels, IndexOutsideTheListRecordsNothing) {
    // The document holds one layer, so 0 is the only valid index and 1 is the first past the end.
    // The two extremes would expose a range check that does arithmetic on the index.
    for (const int index : {-1, 1, 2, INT_MAX, INT_MIN}) {
        TPixelsDoc d(kLayer32bpp);
        d.Layer(0)->GetImage32().SetPixel(1, 1, 0xFF000000);
        const TDocumentDigest before = DigestDocument(d.doc);
        d.controller.SelectFromLayer(index, 0, 0, false);
        EXPECT_EQ(d.undo.GetCount(), 0) << index;
        EXPECT_EQ(DigestDocument(d.doc), before) << index;
        EXPECT_TRUE(d.sink.Untold()) << index;
    }
}

TEST(SelectPixels, OutOfRangeSourceAndBrightnessActAsTheDefaults) {
    // A source other than 1 reads the pixels; a brightness other than 1 takes the opacity.
    for (const int value : {-5, 2, INT_MAX}) {
        TPixelsDoc d(kLayer32bpp);
        // Opaque white tells the readings apart: opacity gives 255, while brightness, or the mask
        // this layer lacks, would give 0.
        d.Layer(0)->GetImage32().SetPixel(1, 1, 0xFFFFFFFF);
        d.controller.SelectFromLayer(0, value, value, false);
        EXPECT_EQ(d.Mask().GetPixel(1, 1), 255) << value;
        EXPECT_EQ(d.undo.GetCount(), 1) << value;
    }
}

}  // namespace select_pixels_test
}  // namespace neet
