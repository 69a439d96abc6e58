// Erasing through the document's layers (by the erase kind and by unified erasers, with the
// enabled sets' own coverage) and the liquify step. The engine's work images are plain tiled
// images here, set into its target block by hand.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/document/tree_fixture.h"

namespace neet {
namespace composite_document_test {

// --- Erasing through layers ----------------------------------------------------------------------

using tree_fixture::TTreeRow;

// Alpha is full, so the test for zero alpha in Erased fails until an erase really reaches the
// pixel. Kept compares against the same value.
constexpr uint32_t kGrey = 0xFF808080u;

// The tests call EraseThroughLayers on this directly, with only the document set in the engine's
// target block. The engine holds a raw pointer to the document, so doc is declared first and is
// therefore destroyed last.
struct TEraseDoc {
    std::unique_ptr<CMangaEngine> doc;
    CBrushEngine engine;
    CBrushInfo brush;
    CImageTile16 density;

    explicit TEraseDoc(const std::vector<TTreeRow>& rows) {
        doc = tree_fixture::MakeTree(rows);
        // Each fill differs from what Erased looks for. A folder matches none of the depth tests
        // and gets no fill.
        for (int i = 0; i < doc->layers.GetCount(); ++i) {
            CMangaLayer* l = doc->GetLayer(i);
            if (l->Is32bpp()) l->GetImage32().Clear(kGrey);
            if (l->Is64bpp()) l->GetImage64().Clear(Pixel32To64(kGrey));
            if (l->Is8bpp()) l->GetImage8().Clear(200);
            if (l->Is1bpp()) l->GetImage1().Clear(1);
            if (l->Is16bpp()) l->GetImage16().Clear(0x8000);
        }
        density.Resize(doc->width, doc->height);
        // Full coverage on pixels 0 to 15 both ways. Erased samples (5, 5) inside this square and
        // Kept samples (20, 20) outside it, so the two together show that an erase hit the square
        // and stopped there.
        density.FillRect(0, 0, 16, 16, 65535);
        engine.targets.document = doc.get();
        brush.SetType(kBrushErase);
        // This option lets the erase kind reach the other layers when it runs through Composite; a
        // later test sets it to 0 to confine the erase to the target.
        brush.options.values[0] = 1;
        brush.alpha = 1.0;
    }
    // Whether layer i lost its pixels inside the erased square.
    bool Erased(int i) const {
        const CMangaLayer* l = doc->GetLayer(i);
        if (l->Is32bpp()) return l->GetImage32().GetPixel(5, 5) >> 24 == 0;
        if (l->Is64bpp()) return l->GetImage64().GetPixel(5, 5) >> 48 == 0;
        if (l->Is8bpp()) return l->GetImage8().GetPixel(5, 5) == 0;
        if (l->Is1bpp()) return l->GetImage1().GetPixel(5, 5) == 0;
        // On a 16-bit layer a change of any size counts as erased, not only a drop to zero.
        if (l->Is16bpp()) return l->GetImage16().GetPixel(5, 5) != 0x8000;
        return false;
    }
    // Compares 32-bit and 8-bit layers only and answers true for the other depths, so a test that
    // cares about a 64-bit layer has to read its pixel itself.
    bool Kept(int i) const {
        const CMangaLayer* l = doc->GetLayer(i);
        if (l->Is32bpp()) return l->GetImage32().GetPixel(20, 20) == kGrey;
        if (l->Is8bpp()) return l->GetImage8().GetPixel(20, 20) == 200;
        return true;
    }
};

// The work images a target needs here: the three set densities and the 16-bit merge image.
struct TWork {
    // The engine keeps plain pointers to these images after Attach, so this object must outlive
    // each Composite call that uses them.
    CImageTile16 setDensity[3];
    CImageTile16 merge16;

    TWork(int w, int h) {
        for (CImageTile16& image : setDensity) image.Resize(w, h);
        merge16.Resize(w, h);
    }
    // Points the engine at a 32-bit target with these work images.
    void Attach(CBrushEngine& engine, CMangaEngine* doc, CImageTile32& layer,
                CImageTile32& backup) {
        engine.SetTargetLayer32(doc, &layer, &backup, nullptr, nullptr);
        // The depth is stored apart from the layer pointers, so it is set here to agree with the
        // 32-bit layer just passed.
        engine.targetDepth = kTarget32;
        for (int s = 0; s < 3; ++s) engine.targets.setDensity[s] = &setDensity[s];
        engine.targets.merge16 = &merge16;
    }
};

// Each row gives the layer type, the index of its parent (-1 for none) and its flags. The tests
// address layers by row number and the expected lists follow the same order, so inserting a row
// means updating both, along with the parent index 3.
const std::vector<TTreeRow> kEraseRows = {
    {kLayer32bpp, -1, ""},   // 0 plain
    {kLayer32bpp, -1, "h"},  // 1 hidden
    {kLayer32bpp, -1, "l"},  // 2 locked
    {kLayerFolder, -1, ""},  // 3 folder
    {kLayer32bpp, 3, "s"},   // 4 in the folder, selected
    {kLayer8bpp, -1, "s"},   // 5 grey, selected
    {kLayer32bpp, -1, "c"},  // 6 clipping
    {kLayer16bpp, -1, ""},   // 7 mask-depth layer
    {kLayer1bpp, -1, ""},    // 8 bits
    {kLayer64bpp, 3, "sa"},  // 9 in the folder, selected, active
};

TEST(EraseThroughLayers, TypesPickTheirLayersAndHiddenOrLockedOnesStay) {
    struct TCase {
        int type;
        bool skipClipping;
        bool unified;
        std::vector<bool> erased;  // per row
    };
    // Type 0 takes the visible, unlocked layers. Type 1 takes rows 4 and 9, which share the active
    // layer's folder, and leaves row 5 although it is selected. Type 2 takes the selected rows 4,
    // 5 and 9 wherever they are. The 16-bit row 7 stays in each case, and skipping clipping layers
    // drops just row 6.
    const TCase cases[] = {
        {0, false, false, {true, false, false, false, true, true, true, false, true, true}},
        {0, true, false, {true, false, false, false, true, true, false, false, true, true}},
        {1, false, false, {false, false, false, false, true, false, false, false, false, true}},
        {2, false, false, {false, false, false, false, true, true, false, false, false, true}},
        // Unified erasers reach no 1-bit layer.
        {0, false, true, {true, false, false, false, true, true, true, false, false, true}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " skip " << c.skipClipping
                                        << " unified " << c.unified);
        // A new document for each case, because the erased pixels and the layer backups of one
        // case would carry over into the next.
        TEraseDoc d(kEraseRows);
        d.doc->eraseThroughSkipsClipping = c.skipClipping;
        if (c.unified) {
            d.brush.SetType(kBrushUnified);
            d.brush.property.uEraser = 1;
            d.brush.property.uEraseThrough = 1;
        }
        d.brush.property.uEraseThroughType = c.type;
        d.engine.EraseThroughLayers(d.brush, TRect(0, 0, 16, 16), d.density);
        for (int i = 0; i < static_cast<int>(c.erased.size()); ++i) {
            EXPECT_EQ(d.Erased(i), c.erased[i]) << "layer " << i;
            EXPECT_TRUE(d.Kept(i)) << "layer " << i;
        }
    }
}

// At half opacity a second pass over its own result would lower the alpha again. An equal pixel
// after both passes shows that each pass starts from the layer as it was before the first one.
TEST(EraseThroughLayers, ErasingAgainRestoresFromEachLayersBackupFirst) {
    TEraseDoc d(kEraseRows);
    d.brush.alpha = 0.5;
    d.engine.EraseThroughLayers(d.brush, TRect(0, 0, 16, 16), d.density);
    const uint32_t once = d.doc->GetLayer(0)->GetImage32().GetPixel(5, 5);
    EXPECT_NE(once >> 24, 0u);
    EXPECT_LT(once >> 24, 0xFFu);
    d.engine.EraseThroughLayers(d.brush, TRect(0, 0, 16, 16), d.density);
    EXPECT_EQ(d.doc->GetLayer(0)->GetImage32().GetPixel(5, 5), once);
    // Coverage that is gone now gives the layer back.
    d.density.Clear(0);
    // Even with zero coverage the call has work to do: the restore must run before the erase, or
    // the half-erased pixels would stay.
    d.engine.EraseThroughLayers(d.brush, TRect(0, 0, 16, 16), d.density);
    EXPECT_EQ(d.doc->GetLayer(0)->GetImage32().GetPixel(5, 5), kGrey);
}

TEST(EraseThroughLayers, TheEraseKindComposesThroughWhenItsOptionAsks) {
    // Goes through Composite, so coverage comes from the work image of set 0 and d.density plays
    // no part. The target is layer 0, and the grey layer 5 shows whether the erase went further.
    TEraseDoc d(kEraseRows);
    TWork work(tree_fixture::kTreeSide, tree_fixture::kTreeSide);
    CMangaLayer* active = d.doc->GetLayer(0);
    CImageTile32 backup;
    backup.Resize(active->GetImage32().width, active->GetImage32().height);
    // The backup has to hold the target as it was before the stroke and at the same size, since
    // compositing starts again from it.
    backup.CopyFrom(active->GetImage32());
    work.Attach(d.engine, d.doc.get(), active->GetImage32(), backup);
    // The engine has a kind of its own besides the brush's, and nothing here goes through a stroke
    // start that would set it.
    d.engine.kind = kBrushErase;
    work.setDensity[0].FillRect(0, 0, 16, 16, 65535);
    CDirtyTileGrid grid(tree_fixture::kTreeSide, tree_fixture::kTreeSide);
    // The marked tiles are the only thing that tells Composite which area to redo.
    grid.MarkRect(TRect(0, 0, 16, 16));
    TStrokeSettings settings;
    TRect out;
    ASSERT_TRUE(d.engine.Composite(d.brush, settings, out, grid));
    EXPECT_TRUE(d.Erased(0));
    EXPECT_TRUE(d.Erased(5));  // another layer
    // Without the option only the target is erased.
    TEraseDoc plain(kEraseRows);
    // The same brush, coverage and grid now serve a second, untouched document, so the option is
    // the one difference between the two results.
    d.brush.options.values[0] = 0;
    CMangaLayer* target = plain.doc->GetLayer(0);
    backup.CopyFrom(target->GetImage32());
    work.Attach(plain.engine, plain.doc.get(), target->GetImage32(), backup);
    plain.engine.kind = kBrushErase;
    ASSERT_TRUE(plain.engine.Composite(d.brush, settings, out, grid));
    EXPECT_TRUE(plain.Erased(0));
    EXPECT_FALSE(plain.Erased(5));
}

// Each call must do nothing for a reason of its own: a brush that does not erase, a missing
// document, then rectangles that miss the image. The document is put back before the rectangles so
// that they alone are tested.
TEST(EraseThroughLayers, NoDocumentOrNoMatchingBrushChangesNothing) {
    TEraseDoc d(kEraseRows);
    d.brush.SetType(kBrushPen);
    d.engine.EraseThroughLayers(d.brush, TRect(0, 0, 16, 16), d.density);
    for (int i = 0; i < d.doc->layers.GetCount(); ++i) EXPECT_FALSE(d.Erased(i)) << i;
    d.brush.SetType(kBrushErase);
    d.engine.targets.document = nullptr;
    d.engine.EraseThroughLayers(d.brush, TRect(0, 0, 16, 16), d.density);
    d.engine.targets.document = d.doc.get();
    d.engine.EraseThroughLayers(d.brush, TRect(-100, -100, 10, 10), d.density);
    d.engine.EraseThroughLayers(d.brush, TRect(), d.density);
    // The right edge, INT_MAX - 5 + 100, does not fit in an int, so clipping must not wrap it
    // round into the image.
    d.engine.EraseThroughLayers(d.brush, TRect(INT_MAX - 5, INT_MIN, 100, 100), d.density);
    // INT_MIN + INT_MAX is -1, so this huge rectangle still ends just before pixel 0.
    d.engine.EraseThroughLayers(d.brush, TRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), d.density);
    for (int i = 0; i < d.doc->layers.GetCount(); ++i) EXPECT_FALSE(d.Erased(i)) << i;
}

// --- Liquify -------------------------------------------------------------------------------------

TEST(CompositeLiquify, WithoutDisplacementTheLayersStayAndWithoutADocumentNothingRuns) {
    // No stroke has run, so there is no displacement to apply and the step must give back the same
    // pixels.
    TEraseDoc d(kEraseRows);
    d.engine.kind = kBrushLiquify;
    d.engine.CompositeLiquify(d.brush, TRect(0, 0, 20, 20));
    for (int i = 0; i < d.doc->layers.GetCount(); ++i) EXPECT_TRUE(d.Kept(i)) << i;
    // Reads inside the 20 by 20 rectangle, on the active 64-bit layer, which Kept does not
    // compare.
    EXPECT_EQ(d.doc->GetLayer(9)->GetImage64().GetPixel(5, 5), Pixel32To64(kGrey));
    d.engine.CompositeLiquify(d.brush, TRect(INT_MAX - 5, INT_MAX - 5, 100, 100));
    // Its target block was never filled in, so the call passes by returning at all.
    CBrushEngine lone;
    lone.CompositeLiquify(d.brush, TRect(0, 0, 20, 20));
}

// Layer 1 is the target and layer 0 is reached only by erasing through, so equal results on both
// show that the two paths use the same merged coverage.
TEST(CompositeCore, ErasingThroughUsesTheEnabledSetsCoverage) {
    for (const std::vector<int>& sets : std::vector<std::vector<int>>{{1}, {1, 2}}) {
        auto doc = tree_fixture::MakeFlat(2);
        for (int i = 0; i < 2; ++i) doc->GetLayer(i)->GetImage32().Clear(0xFF808080u);
        TWork work(doc->width, doc->height);
        CMangaLayer* active = doc->GetLayer(1);
        CImageTile32 backup;
        backup.Resize(active->GetImage32().width, active->GetImage32().height);
        backup.CopyFrom(active->GetImage32());
        CBrushEngine engine;
        work.Attach(engine, doc.get(), active->GetImage32(), backup);
        engine.kind = kBrushUnified;
        CBrushInfo brush;
        brush.kind = kBrushUnified;
        brush.property.uEraser = 1;
        brush.property.uEraseThrough = 1;
        for (int s = 0; s < 3; ++s) brush.property.params[s].uEnabled = 0;
        for (int s : sets) brush.property.params[s].uEnabled = 1;
        // Set 1 covers the left, set 2 the right half; set 0 (disabled) nothing.
        work.setDensity[1].FillRect(0, 0, 8, 8, 65535);
        // Filled in both rounds, even when set 2 is disabled, so that coverage from a disabled set
        // would show up if it leaked in.
        work.setDensity[2].FillRect(8, 0, 8, 8, 65535);
        CDirtyTileGrid grid(doc->width, doc->height);
        grid.MarkRect(TRect(0, 0, 16, 8));
        TStrokeSettings settings;
        TRect out;
        ASSERT_TRUE(engine.Composite(brush, settings, out, grid));
        for (int i = 0; i < 2; ++i) {
            const CImageTile32& image = doc->GetLayer(i)->GetImage32();
            EXPECT_EQ(image.GetPixel(2, 2) >> 24, 0u) << i;
            // (12, 2) lies in set 2's square, x 8 to 15, so it is erased only in the {1, 2} round.
            // (2, 2) belongs to set 1 and (2, 12) lies below both squares.
            EXPECT_EQ(image.GetPixel(12, 2) >> 24, sets.size() > 1 ? 0u : 0xFFu) << i;
            EXPECT_EQ(image.GetPixel(2, 12), 0xFF808080u) << i;
        }
    }
}

}  // namespace composite_document_test
}  // namespace neet
