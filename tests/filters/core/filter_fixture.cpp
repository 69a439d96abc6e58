/*
 * Builds a small canvas and document from a table of layer rows and fills them with repeatable
 * pseudo-random pixels, so filter tests have known input. A test calls Build first; the layer,
 * selection and history helpers then work through the canvas it made. Time is read from one static
 * counter, which SetUp resets and installs as the clock. ASSERT failures inside the helpers return
 * only from the helper, not from the calling test.
 */
#include "tests/filters/core/filter_fixture.h"

#include <algorithm>

#include "base/system/clock.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"

namespace neet {

int64_t FilterCanvasTest::now = 0;

namespace {

// The low byte is dropped because the lowest bits of such a generator repeat quickly: bit 0 simply
// alternates, which would spoil the callers' & 1 tests.
uint32_t Next(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

template <class Img, class Gen>
void FillNoise(Img& image, uint32_t seed, Gen gen) {
    // With 128-pixel tiles, 200 x 150 reaches into tile columns 0 and 1 and rows 0 and 1, leaving
    // the second ones partly unwritten.
    const int w = std::min(image.width, 200), h = std::min(image.height, 150);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixel(x, y, gen(seed));
    // One tile further right is a uniform fill value, never allocated.
    if (image.columns > 2) image.SetTileValue(2, 0, gen(seed));
}

}  // namespace

void FillLayerContent(CMangaLayer& layer, uint32_t seed) {
    switch (layer.GetKind()) {
        case kLayer64bpp:
            FillNoise(layer.GetImage64(), seed, [](uint32_t& s) {
                // About half the pixels are fully opaque; the rest draw a random alpha.
                const uint64_t a = Next(s) & 1 ? 0xFFFF : Next(s) & 0xFFFF;
                return (a << 48) | (uint64_t(Next(s) & 0xFFFF) << 32) |
                       (uint64_t(Next(s) & 0xFFFF) << 16) | (Next(s) & 0xFFFF);
            });
            break;
        case kLayer32bpp:
            FillNoise(layer.GetImage32(), seed, [](uint32_t& s) {
                const uint32_t a = Next(s) & 1 ? 0xFF : Next(s) & 0xFF;
                return (a << 24) | (Next(s) & 0xFFFFFF);
            });
            break;
        case kLayer16bpp:
            FillNoise(layer.GetImage16(), seed, [](uint32_t& s) { return uint16_t(Next(s)); });
            break;
        case kLayer8bpp:
            FillNoise(layer.GetImage8(), seed, [](uint32_t& s) { return uint8_t(Next(s)); });
            break;
        case kLayer1bpp:
            FillNoise(layer.GetImage1(), seed, [](uint32_t& s) { return uint8_t(Next(s) & 1); });
            break;
        // Other kinds get no pixels, but their mask is still filled below.
        default:
            break;
    }
    if (CMangaLayerMask* mask = layer.GetMask())
        FillNoise(mask->image, seed + 7, [](uint32_t& s) { return uint16_t(Next(s)); });
}

void FilterCanvasTest::SetUp() {
    now = 100000;
    SetTimeSource(&FilterCanvasTest::Now);
}

void FilterCanvasTest::TearDown() {
    // The canvas holds a raw pointer to the manager, so it goes first.
    canvas.reset();
    manager.reset();
    SetTimeSource(nullptr);
}

void FilterCanvasTest::Build(const std::vector<tree_fixture::TTreeRow>& rows, int width,
                             int height) {
    canvas.reset();
    manager = std::make_unique<CMangaManager>();
    canvas = std::make_unique<KeshelCanvas>(manager.get());
    ASSERT_TRUE(canvas->IsValid());
    CMangaEngine& doc = Engine();
    ASSERT_TRUE(doc.Initialize(width, height, kLayer32bpp));
    doc.checkerBG = false;
    // Starts from an empty list so that row i becomes layer i, the index ApplyRow is given.
    doc.layers.Clear();
    for (size_t i = 0; i < rows.size(); ++i) {
        CMangaLayer* l = tree_fixture::AppendLayer(doc, rows[i].kind);
        ASSERT_NE(l, nullptr);
        // When a row has both flags, k wins. The mask must exist before FillLayerContent, which
        // fills only a mask it finds.
        const bool maskEdited = tree_fixture::HasFlag(rows[i].flags, 'k');
        if (maskEdited || tree_fixture::HasFlag(rows[i].flags, 'p'))
            ASSERT_NE(l->AddMask(maskEdited ? 1 : 0), nullptr);
        // Spaced seeds keep rows distinct: row 0 uses 13 and its mask 20, row 1 uses 990 and 997.
        FillLayerContent(*l, uint32_t(i * 977 + 13));
    }
    for (size_t i = 0; i < rows.size(); ++i) tree_fixture::ApplyRow(doc, int(i), rows[i]);
    tree_fixture::FinishTree(doc, rows);
    ASSERT_TRUE(canvas->Resize(320, 240));
    canvas->GetView()->GetParam()->SetZoom(1.0);
    canvas->GetView()->PlaceDocumentPoint(0, 0, 0, 0);
    canvas->UpdateView();
}

CMangaLayer* FilterCanvasTest::Layer(int index) const {
    return Engine().GetLayer(index);
}

int FilterCanvasTest::Steps() const {
    const CMangaUndo* undo = canvas->GetUndo();
    return undo->GetCount() + undo->GetUndoneOffset();
}

void FilterCanvasTest::Select(int x, int y, int w, int h, uint8_t coverage) {
    CMangaSelection* selection = Engine().GetSelection(Engine().currentSelection);
    // Coverage from earlier calls is not cleared first.
    ASSERT_NE(selection, nullptr);
    ASSERT_TRUE(selection->mask.FillRect(x, y, w, h, coverage));
}

std::string NewestLabel(KeshelCanvas& canvas) {
    CMangaUndo* undo = canvas.GetUndo();
    // Adding kUndoSteps before the modulo keeps the index from going negative: position 0 wraps to
    // slot kUndoSteps - 1.
    return undo->GetUndoItem((undo->GetPosition() + kUndoSteps - 1) % kUndoSteps)->label;
}

}  // namespace neet
