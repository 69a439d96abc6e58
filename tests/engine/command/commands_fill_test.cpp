// The clear, depth conversion, fill and merge commands: each records its one labelled step (or
// none when it refuses), undo and redo bring the states back exactly, and the pixels each
// command writes at every depth and on masks.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/alloc_fault.h"
#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/render/drawer.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/command/command_fixture.h"
#include "tests/engine/history/document_digest.h"
#include "tests/engine/material/material_fixture.h"

namespace neet {
namespace commands_fill_test {

using namespace command_test;
using TSteps = std::vector<std::pair<int, std::string>>;
using TOptions = CMangaController::TMergeAllOptions;

// Colours are 32-bit words with alpha in the top byte, then red, green and blue, so 0xFF0000FF is
// opaque blue. A word of 0 is fully transparent, and the tests use it to mean an unpainted pixel.
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// The single-target clear, the fill and the border fill return this value even when they end up
// painting nothing. The clear of several layers returns 0 both when it works and when it refuses.
// The return value alone therefore does not tell whether something changed, and the tests look at
// the history and the document digest as well.
constexpr int kChanged = 545;

// The selection becomes value over r (document coordinates).
void Select(TCommandDoc& d, const TRect& r, uint8_t value = 255) {
    CMangaSelection* s = d.Selection();
    // Pixels outside r keep their coverage, so two calls can build a selection with different
    // values side by side. Because the mask is written directly, the selection state and the
    // notice to the view have to be given by hand afterwards.
    s->mask.FillRect(r.x, r.y, r.w, r.h, value);
    s->selectionState = CMangaSelection::kStateOther;
    d.view.OnSelectionChanged(s);
}

// Content over r (layer coordinates) in the image of the layer's kind.
void Paint(CMangaLayer* l, const TRect& r) {
    // The painted values are nonzero at every depth handled here, so a later 0 means erased. A
    // text layer shares the 32-bit image. Kinds without a branch, such as folders, vector layers
    // and 16-bit layers, get no content, and tests that need 16-bit content write it themselves.
    switch (l->GetKind()) {
        case kLayer64bpp:
            l->GetImage64().FillRect(r.x, r.y, r.w, r.h, Pixel32To64(kBlue));
            break;
        case kLayer32bpp:
        case kLayerText:
            l->GetImage32().FillRect(r.x, r.y, r.w, r.h, kBlue);
            break;
        case kLayer8bpp:
            l->GetImage8().FillRect(r.x, r.y, r.w, r.h, 200);
            break;
        case kLayer1bpp:
            l->GetImage1().FillRect(r.x, r.y, r.w, r.h, 1);
            break;
        default:
            break;
    }
    l->OnUpdate();
}

// A mask of the document's size made the edit target, value over r.
CMangaLayerMask* AddMask(CMangaLayer* l, const TRect& r, uint16_t value) {
    CMangaLayerMask* m = l->AddMask(kW, kH, 1);
    EXPECT_NE(m, nullptr);
    // EXPECT_NE reports the failure but does not leave the function, so this return keeps the next
    // lines from using a null pointer.
    if (!m) return nullptr;
    m->image.FillRect(r.x, r.y, r.w, r.h, value);
    m->OnUpdate();
    // An active mask becomes the target of fill and clear in place of the layer's image. Tests
    // that call this helper depend on it, since their expected step is the mask's UNDO_RECT_LM.
    EXPECT_TRUE(l->IsMaskActive());
    return m;
}

uint32_t Pixel32(TCommandDoc& d, int i, int x, int y) {
    // Reads the 32-bit image, so layer i must be of a kind that has one. The coordinates are the
    // layer's own, not the document's, which matters once a layer has an offset.
    return d.Layer(i)->GetImage32().GetPixel(x, y);
}

// The document drawn by its compositor over a transparent background.
std::vector<uint32_t> Render(CMangaEngine& doc) {
    CImageTile<CImage32, 128> image(doc.GetWidth(), doc.GetHeight());
    CMangaDrawOption option;
    // With a background of 0 the alpha of the composite survives, so two renders also differ when
    // they differ just in transparency.
    option.background = 0;
    EXPECT_TRUE(doc.RenderToTiledImage(nullptr, image, option));
    std::vector<uint32_t> out;
    // Each factor is widened before the multiplication, so the product is not computed in int.
    // Pixels are stored row by row, with (x, y) at index y * width + x, and two renders of the
    // same document size can be compared as whole vectors.
    out.reserve(size_t(doc.GetWidth()) * size_t(doc.GetHeight()));
    for (int y = 0; y < doc.GetHeight(); ++y)
        for (int x = 0; x < doc.GetWidth(); ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

// Undo, redo and undo again: each gives the state recorded exactly.
void ExpectUndoRedo(TCommandDoc& d, const TDocumentDigest& before, const TDocumentDigest& after,
                    int code) {
    // Expects the document in its after state with the step under test on top of the history. It
    // finishes on an undo, so the caller gets the document back in the before state.
    int done = -1;
    d.undo.Undo(&d.doc, &d.view, &done);
    EXPECT_EQ(done, code);
    TDocumentDigest now = DigestDocument(d.doc);
    EXPECT_EQ(now, before) << "undo:\n" << DescribeDigestDifference(before, now);
    d.undo.Redo(&d.doc, &d.view, &done);
    EXPECT_EQ(done, code);
    now = DigestDocument(d.doc);
    EXPECT_EQ(now, after) << "redo:\n" << DescribeDigestDifference(after, now);
    // The second undo runs on a step that has already been through one undo and one redo. It
    // catches a redo that leaves the step holding the wrong pixels, which the first round alone
    // would not show.
    d.undo.Undo(&d.doc, &d.view, &done);
    now = DigestDocument(d.doc);
    EXPECT_EQ(now, before) << "second undo:\n" << DescribeDigestDifference(before, now);
}

// --- Every command: its step, undo and redo ------------------------------------------------------

struct TCommandCase {
    const char* name;
    int32_t kind;  // of layer 0
    // May be null when a fresh layer of the given kind is all the case needs; the test checks it
    // before calling.
    std::function<void(TCommandDoc&)> setUp;
    std::function<int(TCommandDoc&)> run;
    // Commands that return bool are cast to 1 or 0, and MergeDown and MergeMaterial, whose results
    // are not used, are given a plain 0. A result of kChanged can stand beside UNDO_NONE: filling
    // a folder, for example, reports kChanged but records no step.
    int result;
    int code;  // UNDO_NONE: the command refuses and records nothing
    const char* label;
};

// Layers 1 (8-bit) and 2 (32-bit) above layer 0, all with content, 0 active and all three
// selected in the panel.
void ThreeSelected(TCommandDoc& d) {
    // The three rectangles are staggered by 50 pixels: layer 0 covers x 0 to 299, layer 1 x 50 to
    // 349 and layer 2 x 100 to 399. They overlap at x 100 to 299 and y 100 to 199, so a selection
    // placed there meets content on all three.
    Paint(d.Layer(0), TRect(0, 0, 300, 200));
    Paint(d.Append(kLayer8bpp), TRect(50, 50, 300, 200));
    Paint(d.Append(kLayer32bpp), TRect(100, 100, 300, 200));
    d.doc.layers.SetSelected(1, true);
    d.doc.layers.SetSelected(2, true);
}

const std::vector<TCommandCase>& CommandCases() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<TCommandCase> cases = {
        {"ClearSelection64", kLayer64bpp,
         [](TCommandDoc& d) {
             Paint(d.Layer(), TRect(0, 0, 300, 300));
             Select(d, TRect(10, 10, 50, 50));
         },
         [](TCommandDoc& d) { return d.controller.ClearActiveLayer(); }, kChanged, UNDO_RECT_64,
         "Clear (Selected)"},
        {"ClearWhole32", kLayer32bpp,
         [](TCommandDoc& d) { Paint(d.Layer(), TRect(0, 0, 300, 300)); },
         [](TCommandDoc& d) { return d.controller.ClearLayer(); }, kChanged, UNDO_RECT_32,
         "Clear (Selected)"},
        {"ClearSelection8", kLayer8bpp,
         [](TCommandDoc& d) {
             Paint(d.Layer(), TRect(0, 0, 300, 300));
             // Coverage 100 of 255 leaves the pixels partly erased, so undo has to bring back
             // exact earlier values, not just refill a hole.
             Select(d, TRect(10, 10, 50, 50), 100);
         },
         [](TCommandDoc& d) { return d.controller.ClearLayer(); }, kChanged, UNDO_RECT_8,
         "Clear (Selected)"},
        {"ClearSelection1", kLayer1bpp,
         [](TCommandDoc& d) {
             Paint(d.Layer(), TRect(0, 0, 300, 300));
             Select(d, TRect(10, 10, 50, 50));
         },
         [](TCommandDoc& d) { return d.controller.ClearActiveLayer(); }, kChanged, UNDO_RECT_1,
         "Clear (Selected)"},
        {"ClearMaskOf1bpp", kLayer1bpp,
         [](TCommandDoc& d) {
             Paint(d.Layer(), TRect(0, 0, 300, 300));
             // The image is 1-bit, but the active mask is the target, so the expected step is
             // UNDO_RECT_LM and not UNDO_RECT_1.
             AddMask(d.Layer(), TRect(0, 0, 200, 200), 50000);
             Select(d, TRect(10, 10, 50, 50));
         },
         [](TCommandDoc& d) { return d.controller.ClearActiveLayer(); }, kChanged, UNDO_RECT_LM,
         "Clear (Selected)"},
        {"ClearWholeMask", kLayer32bpp,
         [](TCommandDoc& d) { AddMask(d.Layer(), TRect(0, 0, 200, 200), 50000); },
         [](TCommandDoc& d) { return d.controller.ClearActiveLayer(); }, kChanged, UNDO_RECT_LM,
         "Clear (Selected)"},
        {"ClearHiddenRefuses", kLayer32bpp,
         [](TCommandDoc& d) {
             Paint(d.Layer(), TRect(0, 0, 300, 300));
             d.Layer()->SetVisible(0);
         },
         [](TCommandDoc& d) { return d.controller.ClearActiveLayer(); }, 0, UNDO_NONE, ""},
        {"ClearLockedRefuses", kLayer32bpp,
         [](TCommandDoc& d) {
             Paint(d.Layer(), TRect(0, 0, 300, 300));
             d.Layer()->SetLocked(1);
         },
         [](TCommandDoc& d) { return d.controller.ClearLayer(); }, 0, UNDO_NONE, ""},
        {"ClearWhileObjectToolPressedRefuses", kLayer32bpp,
         [](TCommandDoc& d) {
             Paint(d.Layer(), TRect(0, 0, 300, 300));
             d.controller.objectToolPressed = true;
         },
         [](TCommandDoc& d) { return d.controller.ClearLayer(); }, 0, UNDO_NONE, ""},
        {"ClearManySelected", kLayer32bpp,
         [](TCommandDoc& d) {
             ThreeSelected(d);
             // With several layers selected, ClearLayer hands over to the clear of many layers.
             // That is why this case expects 0, the label "ClearMany (Selected)" and a step that
             // lists layer indices together with a rectangle.
             Select(d, TRect(60, 60, 100, 100));
         },
         [](TCommandDoc& d) { return d.controller.ClearLayer(); }, 0, UNDO_LAYER_INDEX_RECT,
         "ClearMany (Selected)"},
        {"ClearManyWhole", kLayer32bpp, ThreeSelected,
         [](TCommandDoc& d) { return d.controller.ClearLayer(); }, 0, UNDO_LAYER_INDEX,
         "ClearMany (Whole)"},
        {"ClearManyOutsideTheListRefuses", kLayer32bpp, ThreeSelected,
         [](TCommandDoc& d) {
             // Three layers have indices 0 to 2, so 3 is out of range. The valid index 0 in the
             // same list must not be cleared either: one bad index refuses the whole call.
             return d.controller.ClearLayers({0, 3});
         },
         0, UNDO_NONE, ""},
        {"ClearManyNegativeIndexRefuses", kLayer32bpp, ThreeSelected,
         [](TCommandDoc& d) {
             // Index 1 is valid, yet the negative index beside it has to stop the call before
             // layer 1 is touched.
             return d.controller.ClearLayers({-1, 1});
         },
         0, UNDO_NONE, ""},
        {"ClearManyEmptyListRefuses", kLayer32bpp, ThreeSelected,
         [](TCommandDoc& d) { return d.controller.ClearLayers({}); }, 0, UNDO_NONE, ""},
        {"ClearThrough", kLayer32bpp,
         [](TCommandDoc& d) {
             ThreeSelected(d);
             // The selection covers x and y 60 to 69, where layers 0 and 1 have content.
             // ClearThrough needs a selection, and the case after this one runs the same scene
             // without it and expects a refusal.
             Select(d, TRect(60, 60, 10, 10));
         },
         [](TCommandDoc& d) { return d.controller.ClearThrough(); }, 0, UNDO_LAYER_INDEX_RECT,
         "ClearMany (Selected)"},
        {"ClearThroughWithoutSelectionRefuses", kLayer32bpp, ThreeSelected,
         [](TCommandDoc& d) { return d.controller.ClearThrough(); }, 0, UNDO_NONE, ""},
        {"ConvertTo32", kLayer8bpp, [](TCommandDoc& d) { Paint(d.Layer(), TRect(0, 0, 99, 99)); },
         [](TCommandDoc& d) { return int(d.controller.ConvertTo32bpp()); }, 1, UNDO_LAYER_INDEX,
         "Layer (to 32bpp)"},
        {"ConvertTo8", kLayer32bpp, [](TCommandDoc& d) { Paint(d.Layer(), TRect(0, 0, 99, 99)); },
         [](TCommandDoc& d) { return int(d.controller.ConvertTo8bpp()); }, 1, UNDO_LAYER_INDEX,
         "Layer (to 8bpp)"},
        {"ConvertTo1", kLayer8bpp, [](TCommandDoc& d) { Paint(d.Layer(), TRect(0, 0, 99, 99)); },
         [](TCommandDoc& d) { return int(d.controller.ConvertTo1bpp()); }, 1, UNDO_LAYER_INDEX,
         "Layer (to 1bpp)"},
        {"ConvertToItsOwnDepthRefuses", kLayer1bpp,
         [](TCommandDoc& d) { Paint(d.Layer(), TRect(0, 0, 99, 99)); },
         [](TCommandDoc& d) { return int(d.controller.ConvertTo1bpp()); }, 0, UNDO_NONE, ""},
        {"FillWhole64", kLayer64bpp, [](TCommandDoc& d) { Paint(d.Layer(), TRect(0, 0, 9, 9)); },
         [](TCommandDoc& d) { return d.controller.LayerFill(kRed); }, kChanged, UNDO_RECT_64,
         "Fill (Selected)"},
        {"FillSelection32", kLayer32bpp,
         [](TCommandDoc& d) {
             Paint(d.Layer(), TRect(0, 0, 9, 9));
             // The selection lies away from the 9 by 9 patch of content and has half coverage, so
             // the fill writes blended pixels into an area that was empty.
             Select(d, TRect(100, 100, 30, 30), 128);
         },
         [](TCommandDoc& d) { return d.controller.LayerFill(kRed); }, kChanged, UNDO_RECT_32,
         "Fill (Selected)"},
        {"FillLocked32", kLayer32bpp,
         [](TCommandDoc& d) {
             Paint(d.Layer(), TRect(0, 0, 9, 9));
             // With the alpha lock on, the fill may recolour the 9 by 9 patch but must leave the
             // transparent rest of the layer as it is. A step is still recorded, because the patch
             // changes.
             d.Layer()->SetProtectAlpha(1);
         },
         [](TCommandDoc& d) { return d.controller.LayerFill(kRed); }, kChanged, UNDO_RECT_32,
         "Fill (Selected)"},
        {"FillSelection8", kLayer8bpp, [](TCommandDoc& d) { Select(d, TRect(1, 2, 3, 4)); },
         [](TCommandDoc& d) { return d.controller.LayerFill(kBlack); }, kChanged, UNDO_RECT_8,
         "Fill (Selected)"},
        {"FillWhole1", kLayer1bpp, nullptr,
         [](TCommandDoc& d) { return d.controller.LayerFill(kBlack); }, kChanged, UNDO_RECT_1,
         "Fill (Selected)"},
        {"FillMask", kLayer8bpp,
         [](TCommandDoc& d) {
             AddMask(d.Layer(), TRect(0, 0, 20, 20), 1000);
             Select(d, TRect(0, 0, 50, 50));
         },
         [](TCommandDoc& d) { return d.controller.LayerFill(kBlack); }, kChanged, UNDO_RECT_LM,
         "Fill (Selected)"},
        {"FillHiddenRefuses", kLayer32bpp, [](TCommandDoc& d) { d.Layer()->SetVisible(0); },
         [](TCommandDoc& d) { return d.controller.LayerFill(kRed); }, 0, UNDO_NONE, ""},
        {"FillWhileObjectToolPressedRefuses", kLayer32bpp,
         [](TCommandDoc& d) { d.controller.objectToolPressed = true; },
         [](TCommandDoc& d) { return d.controller.LayerFill(kRed); }, 0, UNDO_NONE, ""},
        {"FillFolderPaintsNothing", kLayerFolder, nullptr,
         [](TCommandDoc& d) { return d.controller.LayerFill(kRed); }, kChanged, UNDO_NONE, ""},
        {"FillTextPaintsNothing", kLayerText, nullptr,
         [](TCommandDoc& d) { return d.controller.LayerFill(kRed); }, kChanged, UNDO_NONE, ""},
        {"FillVectorPaintsNothing", kLayerVector, nullptr,
         [](TCommandDoc& d) { return d.controller.LayerFill(kRed); }, kChanged, UNDO_NONE, ""},
        {"FillPenPaintsNothing", kLayerPen, nullptr,
         [](TCommandDoc& d) { return d.controller.LayerFill(kRed); }, kChanged, UNDO_NONE, ""},
        {"Fill16bppPaintsNothing", kLayer16bpp,
         [](TCommandDoc& d) { d.Layer()->GetImage16().FillRect(0, 0, 9, 9, 5000); },
         [](TCommandDoc& d) { return d.controller.LayerFill(kRed); }, kChanged, UNDO_NONE, ""},
        {"FillBorder32", kLayer32bpp, [](TCommandDoc& d) { Select(d, TRect(128, 128, 128, 128)); },
         [](TCommandDoc& d) { return d.controller.FillBorder(kRed, 1, 4, false, nullptr); },
         kChanged, UNDO_RECT_32, "Fill (Border)"},
        {"FillBorderMask", kLayer32bpp,
         [](TCommandDoc& d) {
             AddMask(d.Layer(), TRect(0, 0, 20, 20), 1000);
             // The selection is exactly one 128-pixel tile. A band of mode 2 lies on both sides of
             // its edge and so also reaches into the neighbouring tiles.
             Select(d, TRect(128, 128, 128, 128));
         },
         [](TCommandDoc& d) { return d.controller.FillBorder(kBlack, 2, 5, true, nullptr); },
         kChanged, UNDO_RECT_LM, "Fill (Border)"},
        {"FillBorderWithoutSelectionRefuses", kLayer32bpp, nullptr,
         [](TCommandDoc& d) { return d.controller.FillBorder(kRed, 1, 4, false, nullptr); }, 0,
         UNDO_NONE, ""},
        {"FillBorderVectorRefuses", kLayerVector,
         [](TCommandDoc& d) { Select(d, TRect(128, 128, 128, 128)); },
         [](TCommandDoc& d) { return d.controller.FillBorder(kRed, 1, 4, false, nullptr); }, 0,
         UNDO_NONE, ""},
        {"FillBorderUnknownModePaintsNothing", kLayer32bpp,
         [](TCommandDoc& d) { Select(d, TRect(128, 128, 128, 128)); },
         [](TCommandDoc& d) { return d.controller.FillBorder(kRed, 3, 4, false, nullptr); },
         kChanged, UNDO_NONE, ""},
        {"MergeAll", kLayer32bpp, ThreeSelected,
         [](TCommandDoc& d) { return int(d.controller.MergeAll(TOptions())); }, 1, UNDO_ALL,
         "Merge All"},
        {"MergeAllKeepingInvisible", kLayer32bpp,
         [](TCommandDoc& d) {
             ThreeSelected(d);
             d.Layer(1)->SetVisible(0);
         },
         [](TCommandDoc& d) {
             // The three flags are, in order: keep hidden layers, keep text, and include the
             // background. The tests of MergeAll further down show the effect of each one alone.
             return int(d.controller.MergeAll({true, false, false}));
         },
         1, UNDO_ALL, "Merge All"},
        {"MergeAllWithBackground", kLayer32bpp,
         [](TCommandDoc& d) {
             ThreeSelected(d);
             // Turns the checkerboard off so that the document has a paper of its own for the
             // merge to include.
             d.doc.checkerBG = false;
         },
         [](TCommandDoc& d) {
             return int(d.controller.MergeAll({false, true, true}));
         },
         1, UNDO_ALL, "Merge All"},
        {"MergeDown", kLayer32bpp,
         [](TCommandDoc& d) {
             ThreeSelected(d);
             // Layer 2 becomes the one that merges down onto layer 1, a 32-bit layer onto an 8-bit
             // one.
             d.doc.SetActiveLayer(2);
         },
         [](TCommandDoc& d) {
             d.controller.MergeDown();
             return 0;
         },
         0, UNDO_LAYER_MERGE, "Merge Down"},
        {"MergeDownAtTheBottomRefuses", kLayer32bpp, ThreeSelected,
         [](TCommandDoc& d) {
             // ThreeSelected leaves layer 0 active. It has no layer beneath it, so the command has
             // nothing to merge into.
             d.controller.MergeDown();
             return 0;
         },
         0, UNDO_NONE, ""},
        {"MergeDownOntoA16bppLayerRefuses", kLayer16bpp,
         [](TCommandDoc& d) {
             Paint(d.Append(kLayer32bpp), TRect(0, 0, 50, 50));
             // The active 32-bit layer sits above a 16-bit one. The lower layer's depth alone
             // makes the command refuse, and both layers must stay.
             d.doc.SetActiveLayer(1);
         },
         [](TCommandDoc& d) {
             d.controller.MergeDown();
             return 0;
         },
         0, UNDO_NONE, ""},
        {"MergeFolder", kLayer32bpp,
         [](TCommandDoc& d) {
             Paint(d.Layer(), TRect(0, 0, 50, 50));
             CMangaLayer* folder = d.Append(kLayerFolder);
             Paint(d.Append(kLayer32bpp, folder->GetId()), TRect(20, 20, 50, 50));
             // After the move the folder stands at index 2 with its content below it at index 1.
             // The positions have changed, so the parent indices are rebuilt before index 2, now
             // the folder, is made active.
             d.doc.layers.Move(1, 2);
             d.doc.RebuildParentIndices();
             d.doc.SetActiveLayer(2);
         },
         [](TCommandDoc& d) { return int(d.controller.MergeFolder()); }, 1, UNDO_ALL,
         "Merge Folder"},
        {"MergeSelected", kLayer32bpp, ThreeSelected,
         [](TCommandDoc& d) { return int(d.controller.MergeSelected()); }, 1, UNDO_ALL,
         "Merge Selected"},
        {"MergeMaterialRecordsNothing", kLayer32bpp,
         [](TCommandDoc& d) { SetMaterialCount(d.Layer()->GetOverlay(), 1); },
         [](TCommandDoc& d) {
             // The layer does have a material here, so this checks that the command records
             // nothing even when there is something for it to work on.
             d.controller.MergeMaterial("Merge Material");
             return 0;
         },
         0, UNDO_NONE, ""},
    };
    return cases;
}

TEST(FillCommands, EveryCommandRecordsItsStepAndUndoRedoGiveTheStatesBack) {
    for (const TCommandCase& c : CommandCases()) {
        SCOPED_TRACE(c.name);
        // Each case gets its own document, so no history, selection or flag carries over from the
        // case before.
        TCommandDoc d(c.kind);
        if (c.setUp) c.setUp(d);
        d.DrawCache();
        // Setting up the case may mark the document as modified. Clearing the flag here makes the
        // IsModified check below speak for the command alone.
        d.doc.ClearModified();
        const TDocumentDigest before = DigestDocument(d.doc);

        EXPECT_EQ(c.run(d), c.result);
        const TDocumentDigest after = DigestDocument(d.doc);
        if (c.code == UNDO_NONE) {
            // A count of 0 also shows that the set-up itself recorded nothing, and the equal
            // digests show that the command left no partial change behind.
            EXPECT_EQ(d.undo.GetCount(), 0);
            EXPECT_EQ(after, before) << DescribeDigestDifference(before, after);
            continue;
        }
        // An ASSERT leaves the whole test and not just this case, so later cases do not run after
        // a wrong step. The undo check below would be pointless without the expected step on top.
        ASSERT_EQ(d.Steps(), (TSteps{{c.code, c.label}}));
        // If the two states were equal, the undo and redo comparisons would pass without proving
        // anything.
        EXPECT_NE(after, before) << "the command changed nothing";
        EXPECT_TRUE(d.doc.IsModified());
        ExpectUndoRedo(d, before, after, c.code);
    }
}

// Pending liquify work is made permanent as its own step before the command's step.
TEST(FillCommands, PendingLiquifyBecomesAStepOfItsOwnFirst) {
    TCommandDoc d(kLayer32bpp);
    Paint(d.Layer(), TRect(0, 0, 256, 256));
    d.doc.BackupActiveLayer();
    CImageTile<CImage64, 128>* map = d.doc.GetLiquifyMap();
    ASSERT_NE(map, nullptr);
    // The map is written directly instead of through a tool. Its nonzero words over x and y 90 to
    // 129 lie well inside the painted 256-pixel square, so applying them has content to work on.
    map->FillRect(90, 90, 40, 40, uint64_t(uint32_t(3 << 16)));
    d.doc.ApplyLiquifyToLayers(0, TRect(90, 90, 40, 40), true, true);
    // The flag tells the controller that liquify work is pending. Because the map was filled by
    // hand, the flag has to be set by hand too, before the fill runs.
    d.controller.liquifyUsed = true;
    ASSERT_EQ(d.controller.LayerFill(kRed), kChanged);
    // The order matters: undo takes back the fill first and the liquify work second, so the fill's
    // own step starts from the pixels that liquify left.
    EXPECT_EQ(d.Steps(), (TSteps{{UNDO_LAYER_LIQUIFY_DONE, "Liquify Done"},
                                 {UNDO_RECT_32, "Fill (Selected)"}}));
}

// --- Fill ----------------------------------------------------------------------------------------

struct TDepthCase {
    int32_t kind;
    // When true, the layer gets an active mask and the commands work on that. kind then describes
    // just the image underneath.
    bool mask;
};

const TDepthCase kDepths[] = {{kLayer64bpp, false},
                              {kLayer32bpp, false},
                              {kLayer8bpp, false},
                              {kLayer1bpp, false},
                              {kLayer32bpp, true}};

// The value a fill with colour leaves in the edit target at (x, y), as a 64-bit word.
uint64_t TargetValue(CMangaLayer* l, int x, int y) {
    // The mask is asked first, as the commands do, because an active mask takes the place of the
    // image whatever the layer's kind. Narrower values are widened without scaling, so an 8-bit
    // 200 comes back as 200.
    if (l->IsMaskActive()) return l->GetMask()->image.GetPixel(x, y);
    switch (l->GetKind()) {
        case kLayer64bpp:
            return l->GetImage64().GetPixel(x, y);
        case kLayer32bpp:
            return l->GetImage32().GetPixel(x, y);
        case kLayer8bpp:
            return l->GetImage8().GetPixel(x, y);
        case kLayer1bpp:
            return l->GetImage1().GetPixel(x, y);
        default:
            return 0;
    }
}

uint64_t ExpectedFill(const TDepthCase& c, uint32_t colour) {
    // Masks and 8-bit layers store ink, the inverse of luminance: black gives 255, white gives 0
    // and 0xFF808080 gives 255 - 128 = 127. The mask then widens this to 16 bits.
    if (c.mask) return Pixel8To16(uint8_t(255 - GetLuminance32(colour)));
    switch (c.kind) {
        case kLayer64bpp:
            return Pixel32To64(colour);
        case kLayer32bpp:
            return colour;
        case kLayer8bpp:
            return uint64_t(255 - GetLuminance32(colour));
        default:
            // A 1-bit layer takes ink whatever the colour is, even white.
            return 1;
    }
}

int AllocatedTiles(CMangaLayer* l) {
    if (l->IsMaskActive()) return l->GetMask()->image.CountAllocatedTiles();
    switch (l->GetKind()) {
        case kLayer64bpp:
            return l->GetImage64().CountAllocatedTiles();
        case kLayer32bpp:
            return l->GetImage32().CountAllocatedTiles();
        case kLayer8bpp:
            return l->GetImage8().CountAllocatedTiles();
        default:
            // Any kind not named above is read as 1-bit, so call this just for the kinds listed in
            // kDepths.
            return l->GetImage1().CountAllocatedTiles();
    }
}

TEST(LayerFill, WholeTargetAtEveryDepthBecomesFillValuesOnly) {
    // A colour with three different channels, so that swapped channels would show at the 32-bit
    // and 64-bit depths.
    const uint32_t colour = 0xFF336699u;
    for (const TDepthCase& c : kDepths) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.mask ? " mask" : ""));
        TCommandDoc d(c.kind);
        CMangaLayer* l = d.Layer();
        // Mixed content, so that tiles are allocated before the fill.
        Paint(l, TRect(5, 5, 40, 300));
        if (c.mask) AddMask(l, TRect(5, 5, 40, 300), 777);
        ASSERT_GT(AllocatedTiles(l), 0);

        ASSERT_EQ(d.controller.LayerFill(colour), kChanged);
        // A tile that holds one value throughout needs no pixel memory. A fill of the whole target
        // should therefore free the tiles that the mixed content had allocated, and 0 shows that
        // they did not stay behind with equal pixels.
        EXPECT_EQ(AllocatedTiles(l), 0);
        // The points are one that was empty before, one inside the earlier content and the last
        // pixel of the canvas, which would catch a fill that stops short at the right or bottom
        // edge.
        for (const std::pair<int, int> p : {std::pair<int, int>{0, 0}, {6, 6}, {kW - 1, kH - 1}})
            EXPECT_EQ(TargetValue(l, p.first, p.second), ExpectedFill(c, colour));
        const CMangaUndoItem* step = d.undo.GetUndoItem(d.undo.GetUndoableSlots().back());
        EXPECT_EQ(step->rect, TRect(0, 0, kW, kH));
    }
}

TEST(LayerFill, SelectionPaintsItsCoverageAndRecordsItsTileSquare) {
    for (const TDepthCase& c : kDepths) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.mask ? " mask" : ""));
        TCommandDoc d(c.kind);
        CMangaLayer* l = d.Layer();
        if (c.mask) AddMask(l, TRect(0, 0, 0, 0), 0);
        // The rectangle covers x 130 to 149 and y 140 to 149. The checks below take its first and
        // last pixels and the columns just outside, 129 and 150.
        Select(d, TRect(130, 140, 20, 10));
        ASSERT_EQ(d.controller.LayerFill(kRed), kChanged);
        EXPECT_EQ(TargetValue(l, 130, 140), ExpectedFill(c, kRed));
        EXPECT_EQ(TargetValue(l, 149, 149), ExpectedFill(c, kRed));
        EXPECT_EQ(TargetValue(l, 150, 149), 0u);
        EXPECT_EQ(TargetValue(l, 129, 140), 0u);
        // The step covers the whole 128-pixel square of the selection's tile.
        const CMangaUndoItem* step = d.undo.GetUndoItem(d.undo.GetUndoableSlots().back());
        EXPECT_EQ(step->rect, TRect(128, 128, 128, 128));
    }
}

TEST(LayerFill, InkOf8bppLayersAndMasks) {
    struct TInk {
        uint32_t colour;
        uint8_t ink;
    };
    for (const TInk& t : {TInk{kBlack, 255}, TInk{kWhite, 0}, TInk{0xFF808080u, 127}}) {
        SCOPED_TRACE(t.colour);
        TCommandDoc d(kLayer8bpp);
        d.Layer()->GetImage8().FillRect(0, 0, 10, 10, 60);
        Select(d, TRect(0, 0, 5, 5));
        ASSERT_EQ(d.controller.LayerFill(t.colour), kChanged);
        EXPECT_EQ(d.Layer()->GetImage8().GetPixel(4, 4), t.ink);
        // Pixel (5, 5) is the first one diagonally past the selection, which ends at 4, so it
        // keeps its old ink of 60. White turning 60 into 0 inside the selection shows that a fill
        // at full coverage replaces ink and does not add to it.
        EXPECT_EQ(d.Layer()->GetImage8().GetPixel(5, 5), 60);

        TCommandDoc m(kLayer8bpp);
        AddMask(m.Layer(), TRect(0, 0, 10, 10), 1000);
        Select(m, TRect(0, 0, 5, 5));
        ASSERT_EQ(m.controller.LayerFill(t.colour), kChanged);
        // The mask of the second document gets the same ink as the 8-bit layer, widened to 16
        // bits. A grey of 128 gives ink 127 in both.
        EXPECT_EQ(m.Layer()->GetMask()->image.GetPixel(4, 4), Pixel8To16(t.ink));
        EXPECT_EQ(m.Layer()->GetMask()->image.GetPixel(5, 5), 1000);
    }
}

TEST(LayerFill, TransparencyLockKeepsEveryAlpha) {
    for (const int32_t kind : {kLayer32bpp, kLayer64bpp}) {
        for (const bool selected : {false, true}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " selection " << selected);
            TCommandDoc d(kind);
            CMangaLayer* l = d.Layer();
            l->SetProtectAlpha(1);
            // Alpha 0x80 with the colour 112233. A locked fill with red must keep the 0x80 and
            // replace the rest, which gives 0x80FF0000.
            const uint32_t half = 0x80112233u;
            if (kind == kLayer32bpp)
                l->GetImage32().FillRect(10, 10, 20, 20, half);
            else
                l->GetImage64().FillRect(10, 10, 20, 20, Pixel32To64(half));
            if (selected) Select(d, TRect(0, 0, 256, 256));
            ASSERT_EQ(d.controller.LayerFill(kRed), kChanged);
            if (kind == kLayer32bpp) {
                EXPECT_EQ(l->GetImage32().GetPixel(10, 10), 0x80FF0000u);
                EXPECT_EQ(l->GetImage32().GetPixel(9, 10), 0u);
                EXPECT_EQ(l->GetImage32().GetPixel(300, 300), 0u);
                // The content at 10 to 29 lies in one tile. The fill reaches further, up to 256 by
                // 256 pixels with the selection and the whole layer without it, but it must not
                // allocate tiles where there is no alpha to colour.
                EXPECT_EQ(l->GetImage32().CountAllocatedTiles(), 1);
            } else {
                EXPECT_EQ(l->GetImage64().GetPixel(10, 10), Pixel32To64(0x80FF0000u));
                EXPECT_EQ(l->GetImage64().GetPixel(9, 10), 0u);
                EXPECT_EQ(l->GetImage64().CountAllocatedTiles(), 1);
            }
        }
    }
}

TEST(LayerFill, LockedUniformTileKeepsItsAlphaWithoutTileMemory) {
    TCommandDoc d(kLayer32bpp);
    CMangaLayer* l = d.Layer();
    l->SetProtectAlpha(1);
    // Clear gives the image one value everywhere without allocating tiles. The locked fill then
    // has to recolour that shared value, turning 0x40123456 into 0x400000FF, without creating
    // pixel memory for it.
    l->GetImage32().Clear(0x40123456u);
    ASSERT_EQ(d.controller.LayerFill(kBlue), kChanged);
    EXPECT_EQ(l->GetImage32().CountAllocatedTiles(), 0);
    EXPECT_EQ(l->GetImage32().GetPixel(200, 200), 0x400000FFu);
}

TEST(LayerFill, OneBitSetsInkFromHalfCoverage) {
    TCommandDoc d(kLayer1bpp);
    // Two neighbouring pixels sit on either side of the threshold: coverage 127 leaves the bit at
    // 0 and 128 sets it to 1. The white fill colour shows again that the colour plays no part at
    // this depth.
    Select(d, TRect(0, 0, 1, 1), 127);
    Select(d, TRect(1, 0, 1, 1), 128);
    ASSERT_EQ(d.controller.LayerFill(kWhite), kChanged);
    EXPECT_EQ(d.Layer()->GetImage1().GetPixel(0, 0), 0);
    EXPECT_EQ(d.Layer()->GetImage1().GetPixel(1, 0), 1);
}

TEST(LayerFill, OffsetLayerTakesTheSelectionInItsOwnCoordinates) {
    TCommandDoc d(kLayer32bpp);
    CMangaLayer* l = d.Layer();
    l->SetOffset(100, 50);
    Select(d, TRect(128, 128, 1, 1));
    ASSERT_EQ(d.controller.LayerFill(kRed), kChanged);
    const CMangaUndoItem* step = d.undo.GetUndoItem(d.undo.GetUndoableSlots().back());
    // The layer's origin is at (100, 50) in the document, so document pixel (128, 128) is layer
    // pixel (28, 78). The step's rectangle is the selection's tile square moved in the same way,
    // which means that it need not line up with the layer's own tiles.
    EXPECT_EQ(step->rect, TRect(28, 78, 128, 128));
    EXPECT_EQ(l->GetImage32().GetPixel(28, 78), kRed);
    EXPECT_EQ(l->GetImage32().GetPixel(29, 78), 0u);
}

TEST(LayerFill, SelectionOffTheLayerRecordsAndPaintsNothing) {
    TCommandDoc d(kLayer32bpp);
    // The layer is moved left by its full width, so document x 10 corresponds to layer x kW + 10,
    // past its right edge. The command still reports kChanged but has nothing to store or paint.
    d.Layer()->SetOffset(-kW, 0);
    Select(d, TRect(10, 10, 10, 10));
    const TDocumentDigest before = DigestDocument(d.doc);
    EXPECT_EQ(d.controller.LayerFill(kRed), kChanged);
    EXPECT_EQ(d.undo.GetCount(), 0);
    EXPECT_EQ(DigestDocument(d.doc), before);
}

// A one-tile document for the walks through every allocation point, which a larger canvas
// multiplies by its tiles and levels.
struct TSmallDoc {
    // The declaration order matters: members are built from top to bottom, and the view, the
    // history and the controller take addresses of members above them. Destruction runs the other
    // way round, so the document goes last.
    CMangaEngine doc;
    CMangaDocumentView view{&doc};
    CMangaUndo undo{&doc};
    CMangaController controller{&view, &undo};

    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow. At 100 by 80 pixels an image fits in a single 128-pixel tile.
    explicit TSmallDoc(int32_t kind) { EXPECT_TRUE(doc.Initialize(100, 80, kind)); }
    // An 8-bit layer on top.
    CMangaLayer* Append8() {
        CMangaLayer* l = doc.Add8bppLayer(0, nullptr, false, false);
        EXPECT_NE(l, nullptr);
        return l;
    }
};

// Memory that runs out anywhere in the fill: either the fill is whole with its step, or the
// document and history are as before.
TEST(LayerFill, MemoryRunningOutLeavesTheDocumentAsItWas) {
    int refused = 0;
    for (int64_t n = 1; n < 1000; ++n) {
        SCOPED_TRACE(n);
        // The document and its selection are built anew for each n, before the failure is armed,
        // so the count starts with the allocations of the fill itself.
        TCommandDoc d(kLayer32bpp);
        Paint(d.Layer(), TRect(0, 0, 100, 100));
        // The selection covers 50 to 249 in both directions and so touches four tiles, which gives
        // the fill several places where memory can run out halfway.
        Select(d, TRect(50, 50, 200, 200), 200);
        const TDocumentDigest before = DigestDocument(d.doc);
        ArmAllocationFailure(n);
        const int result = d.controller.LayerFill(kRed);
        // Read before disarming. Disarming then has to come before the digest below, whose own
        // allocations must not be made to fail.
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();
        // When n is beyond the last allocation of the fill, no failure happens. The command must
        // then succeed, and there are no further points to try.
        if (!fired) {
            EXPECT_EQ(result, kChanged);
            break;
        }
        // The failure struck, but the command got through without that allocation, so there is no
        // restored state to check.
        if (result == kChanged) continue;
        ++refused;
        // After a refusal neither undo nor redo may offer a step, since replaying a half-recorded
        // one would damage the document.
        EXPECT_EQ(d.undo.GetUndoableSlots().size(), 0u);
        EXPECT_FALSE(d.undo.CanRedo());
        const TDocumentDigest now = DigestDocument(d.doc);
        EXPECT_EQ(now, before) << DescribeDigestDifference(before, now);
    }
    // Guards against a loop that passes without having met a single refusal.
    EXPECT_GE(refused, 1);
}

// --- Fill (Border) -------------------------------------------------------------------------------

// Which columns of row y the band painted, for the rectangle selection x 128..255.
std::vector<int> PaintedColumns(TCommandDoc& d, int y) {
    std::vector<int> out;
    // Scans the whole row of layer 0, so the layer must be empty before the band is painted. The
    // columns come out in ascending order.
    for (int x = 0; x < kW; ++x)
        if (Pixel32(d, 0, x, y) != 0) out.push_back(x);
    return out;
}

std::vector<int> Range(int first, int last) {
    std::vector<int> out;
    // Both ends are included, so Range(128, 131) gives four columns. If first is greater than
    // last, the result is empty.
    for (int x = first; x <= last; ++x) out.push_back(x);
    return out;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    // The columns of b must lie to the right of those of a, because the result is compared with
    // the ascending list from PaintedColumns.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(FillBorder, ModesGiveTheirBandWidths) {
    struct TBand {
        int mode;
        int width;
        std::vector<int> columns;
    };
    // The selection covers x 128 to 255. Mode 0 puts the band inside the edge, mode 1 outside it
    // and mode 2 across it. With mode 2 an odd width gives the extra pixel to the outside: width 5
    // paints 125 to 127 outside and 128 to 129 inside, and width 1 paints 127 and 256 with nothing
    // inside.
    const TBand bands[] = {
        {0, 4, Join(Range(128, 131), Range(252, 255))},
        {1, 4, Join(Range(124, 127), Range(256, 259))},
        {2, 5, Join(Range(125, 129), Range(254, 258))},
        {2, 1, {127, 256}},
        {0, 1, {128, 255}},
    };
    for (const TBand& b : bands) {
        for (const bool round : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "mode " << b.mode << " width " << b.width << " round " << round);
            TCommandDoc d(kLayer32bpp);
            Select(d, TRect(128, 128, 128, 128));
            ASSERT_EQ(d.controller.FillBorder(kRed, b.mode, b.width, round, nullptr), kChanged);
            // Row 192 is halfway down the selection, far from its corners, so the round flag must
            // make no difference here.
            EXPECT_EQ(PaintedColumns(d, 192), b.columns);
            EXPECT_EQ(Pixel32(d, 0, b.columns.front(), 192), kRed);
        }
    }
}

TEST(FillBorder, RoundCornersLeaveTheDiagonalCornerOut) {
    for (const bool round : {false, true}) {
        SCOPED_TRACE(round);
        TCommandDoc d(kLayer32bpp);
        Select(d, TRect(128, 128, 128, 128));
        ASSERT_EQ(d.controller.FillBorder(kRed, 1, 4, round, nullptr), kChanged);
        // Pixel (124, 124) is 4 pixels away from the corner (128, 128) in both directions, about
        // 5.7 in a straight line. That is within a square corner of width 4 but outside a round
        // one.
        EXPECT_EQ(Pixel32(d, 0, 124, 124) != 0, !round);
        // Pixel (126, 126) is about 2.8 away in a straight line, within the width of 4 for both
        // shapes.
        EXPECT_EQ(Pixel32(d, 0, 126, 126), kRed);
        EXPECT_EQ(Pixel32(d, 0, 123, 123), 0u);
    }
}

TEST(FillBorder, PaintsIgnoringTheTransparencyLockAndAtEveryDepth) {
    for (const TDepthCase& c : kDepths) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.mask ? " mask" : ""));
        TCommandDoc d(c.kind);
        CMangaLayer* l = d.Layer();
        // The layers are empty, so a locked LayerFill would find no alpha and leave the pixels at
        // 0. The full values expected below show that the border fill paints regardless of the
        // lock.
        l->SetProtectAlpha(1);
        if (c.mask) AddMask(l, TRect(0, 0, 0, 0), 0);
        Select(d, TRect(128, 128, 128, 128));
        ASSERT_EQ(d.controller.FillBorder(kBlack, 1, 2, false, nullptr), kChanged);
        // Width 2 outside an edge at 128 paints columns 126 and 127. Column 125 is past the band,
        // and 128 already belongs to the selection.
        EXPECT_EQ(TargetValue(l, 126, 192), ExpectedFill(c, kBlack));
        EXPECT_EQ(TargetValue(l, 125, 192), 0u);
        EXPECT_EQ(TargetValue(l, 128, 192), 0u);
    }
}

TEST(FillBorder, AbsurdWidthsNeitherCrashNorRecordNothingButTheBand) {
    struct TWidth {
        int mode;
        int width;
        bool paints;
    };
    // Zero and negative widths give no band and no step, though the result is still kChanged.
    // INT_MAX is more than the canvas in every direction, so mode 1 fills what is outside the
    // selection and mode 0 what is inside.
    for (const TWidth& w : {TWidth{1, 0, false}, TWidth{0, -5, false}, TWidth{2, INT_MIN, false},
                            TWidth{1, INT_MAX, true}, TWidth{0, INT_MAX, true}}) {
        SCOPED_TRACE(testing::Message() << "mode " << w.mode << " width " << w.width);
        TCommandDoc d(kLayer32bpp);
        Select(d, TRect(128, 128, 128, 128));
        EXPECT_EQ(d.controller.FillBorder(kRed, w.mode, w.width, false, nullptr), kChanged);
        EXPECT_EQ(d.undo.GetCount(), w.paints ? 1 : 0);
        if (w.mode == 1 && w.paints) {
            // The far corner of the canvas is reached by the outside band, while the selection's
            // own first pixel stays empty.
            EXPECT_EQ(Pixel32(d, 0, 0, 0), kRed);
            EXPECT_EQ(Pixel32(d, 0, 128, 128), 0u);
        }
        if (w.mode == 0 && w.paints) {
            EXPECT_EQ(Pixel32(d, 0, 192, 192), kRed);
            EXPECT_EQ(Pixel32(d, 0, 127, 192), 0u);
        }
    }
}

// --- Clear ---------------------------------------------------------------------------------------

TEST(ClearActiveLayer, SelectionErasesEveryDepthInsideItOnly) {
    for (const TDepthCase& c : kDepths) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.mask ? " mask" : ""));
        TCommandDoc d(c.kind);
        CMangaLayer* l = d.Layer();
        Paint(l, TRect(0, 0, 300, 300));
        if (c.mask) AddMask(l, TRect(0, 0, 300, 300), 65535);
        // Taken before the clear, so the same checks serve each depth with its own full value, for
        // example 200 at 8 bits and 65535 on the mask.
        const uint64_t full = TargetValue(l, 50, 50);
        Select(d, TRect(40, 40, 20, 20));
        ASSERT_EQ(d.controller.ClearActiveLayer(), kChanged);
        // The selection covers 40 to 59 in both directions. The four points are its first and last
        // pixels and one neighbour just outside on the right and on the left.
        EXPECT_EQ(TargetValue(l, 40, 40), 0u);
        EXPECT_EQ(TargetValue(l, 59, 59), 0u);
        EXPECT_EQ(TargetValue(l, 60, 59), full);
        EXPECT_EQ(TargetValue(l, 39, 40), full);
        // Only the edit target changes.
        if (c.mask) EXPECT_EQ(l->GetImage32().GetPixel(50, 50), kBlue);
        const CMangaUndoItem* step = d.undo.GetUndoItem(d.undo.GetUndoableSlots().back());
        EXPECT_EQ(step->rect, TRect(0, 0, 128, 128));
    }
}

TEST(ClearActiveLayer, WithoutSelectionEmptiesTheLayerAndOneStepRestoresIt) {
    TCommandDoc d(kLayer32bpp);
    Paint(d.Layer(), TRect(100, 100, 300, 200));
    const TDocumentDigest before = DigestDocument(d.doc);
    // Without a selection the command works on the whole layer, yet the step keeps the label
    // "Clear (Selected)".
    ASSERT_EQ(d.controller.ClearLayer(), kChanged);
    EXPECT_FALSE(d.Layer()->GetImage32().HasContent());
    EXPECT_EQ(d.Steps(), (TSteps{{UNDO_RECT_32, "Clear (Selected)"}}));
    int code = -1;
    d.undo.Undo(&d.doc, &d.view, &code);
    EXPECT_EQ(DigestDocument(d.doc), before);
}

// A mask pixel under a half-covered selection pixel: one layer's clear scales it by one minus
// the coverage, the clear of several layers subtracts the coverage; full coverage gives 0.
TEST(ClearLayers, MaskUnderHalfCoverageScalesAloneAndSubtractsInMany) {
    for (const bool many : {false, true}) {
        SCOPED_TRACE(many);
        TCommandDoc d(kLayer32bpp);
        CMangaLayerMask* m = AddMask(d.Layer(), TRect(0, 0, 10, 10), 40000);
        d.Append(kLayer32bpp);
        // The active layer 0 counts as selected, so adding layer 1 is enough to send ClearLayer
        // down the path for several layers.
        if (many) d.doc.layers.SetSelected(1, true);
        Select(d, TRect(0, 0, 1, 1), 128);
        Select(d, TRect(1, 0, 1, 1), 255);
        EXPECT_EQ(d.controller.ClearLayer(), many ? 0 : kChanged);
        // Many layers: coverage 128 widens to 128 * 257 = 32896, and 40000 - 32896 = 7104. One
        // layer: 40000 * (255 - 128) / 255 is about 19921.6, which rounds to 19922. The two paths
        // differ by design of this test, so sharing one formula between them would change results.
        EXPECT_EQ(m->image.GetPixel(0, 0), many ? 40000 - 128 * 257 : 19922);
        EXPECT_EQ(m->image.GetPixel(1, 0), 0);
        EXPECT_EQ(m->image.GetPixel(2, 0), 40000);
        EXPECT_EQ(d.undo.GetCount(), 1);
        EXPECT_EQ(d.undo.GetUndoItem(d.undo.GetUndoableSlots().back())->code,
                  many ? UNDO_LAYER_INDEX_RECT : UNDO_RECT_LM);
    }
}

TEST(ClearLayers, HiddenAndLockedLayersAreListedButKept) {
    TCommandDoc d(kLayer32bpp);
    ThreeSelected(d);
    d.Layer(1)->SetVisible(0);
    d.Layer(2)->SetLocked(1);
    // The selection at 120 to 129 lies where the content of all three layers overlaps, so a layer
    // that keeps its pixels does so because of its state and not because it was missed.
    Select(d, TRect(120, 120, 10, 10));
    d.controller.ClearLayer();
    const CMangaUndoItem* step = d.undo.GetUndoItem(d.undo.GetUndoableSlots().back());
    // The step lists what was selected, not what was changed: layers 1 and 2 appear in it although
    // their pixels are kept.
    EXPECT_EQ(step->indices, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(step->label, "ClearMany (Selected)");
    EXPECT_EQ(Pixel32(d, 0, 125, 125), 0u);
    EXPECT_EQ(d.Layer(1)->GetImage8().GetPixel(125, 125), 200);
    EXPECT_EQ(Pixel32(d, 2, 125, 125), kBlue);
}

TEST(ClearLayers, WithoutSelectionEveryRasterKindIsEmptied) {
    TCommandDoc d(kLayer64bpp);
    Paint(d.Layer(), TRect(0, 0, 300, 300));
    Paint(d.Append(kLayer1bpp), TRect(0, 0, 300, 300));
    CMangaLayer* sixteen = d.Append(kLayer16bpp);
    sixteen->GetImage16().FillRect(0, 0, 20, 20, 999);
    // Layers 1 and 2 join the active layer 0, which brings 64-bit, 1-bit and 16-bit images into
    // one clear. The 16-bit layer is emptied here although LayerFill does not paint that kind.
    d.doc.SelectLayers({1, 2});
    EXPECT_EQ(d.controller.ClearLayer(), 0);
    EXPECT_EQ(d.Steps(), (TSteps{{UNDO_LAYER_INDEX, "ClearMany (Whole)"}}));
    EXPECT_FALSE(d.Layer(0)->GetImage64().HasContent());
    EXPECT_FALSE(d.Layer(1)->GetImage1().HasContent());
    EXPECT_FALSE(d.Layer(2)->GetImage16().HasContent());
}

TEST(ClearThrough, ListsOnlyVisibleUnlockedLayersTheSelectionMeets) {
    TCommandDoc d(kLayer32bpp);
    Paint(d.Layer(0), TRect(0, 0, 100, 100));
    Paint(d.Append(kLayer32bpp), TRect(0, 0, 100, 100));
    CMangaLayer* hidden = d.Append(kLayer32bpp);
    Paint(hidden, TRect(0, 0, 100, 100));
    hidden->SetVisible(0);
    // Content only in the far tile: the selection's tile does not meet it.
    Paint(d.Append(kLayer32bpp), TRect(400, 300, 10, 10));
    d.Append(kLayerFolder);
    // No layer is selected in the panel beyond the active one. ClearThrough picks its layers by
    // the selected area, so layer 1 is cleared as well.
    Select(d, TRect(10, 10, 5, 5));
    EXPECT_EQ(d.controller.ClearThrough(), 0);
    const CMangaUndoItem* step = d.undo.GetUndoItem(d.undo.GetUndoableSlots().back());
    // Layer 2 is left out for being hidden, layer 3 for having its content in another tile and
    // layer 4 for being a folder. ClearLayer differs here, since its step lists hidden layers too.
    EXPECT_EQ(step->indices, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Pixel32(d, 0, 12, 12), 0u);
    EXPECT_EQ(Pixel32(d, 1, 12, 12), 0u);
    EXPECT_EQ(Pixel32(d, 2, 12, 12), kBlue);
    // The selection ends at x 14, so 15 is the first column that keeps its content.
    EXPECT_EQ(Pixel32(d, 0, 15, 12), kBlue);
}

// --- Depth conversion ----------------------------------------------------------------------

TEST(Convert, ToThirtyTwoInADeepDocumentGivesSixtyFourBits) {
    TCommandDoc d(kLayer8bpp);
    // In a high-depth document the conversion to 32 bits gives a 64-bit layer instead, so code
    // that calls ConvertTo32bpp must not take for granted that a 32-bit image results.
    d.doc.SetHighDepth(1);
    Paint(d.Layer(), TRect(0, 0, 10, 10));
    // Both times start at -1, so the checks below fail if the command does not write them.
    int64_t pushTime = -1, convertTime = -1;
    ASSERT_TRUE(d.controller.ConvertTo32bpp(&pushTime, &convertTime));
    EXPECT_TRUE(d.Layer()->Is64bpp());
    EXPECT_GE(pushTime, 0);
    EXPECT_GE(convertTime, 0);
}

TEST(Convert, TextAloneIsNotEligibleForEightBits) {
    TCommandDoc d(kLayerText);
    EXPECT_FALSE(d.controller.ConvertTo8bpp());
    EXPECT_EQ(d.undo.GetCount(), 0);
    EXPECT_TRUE(d.Layer()->IsText());
}

TEST(Convert, TextToThirtyTwoInADeepDocumentEndsAtSixtyFour) {
    TCommandDoc d(kLayerText);
    d.doc.SetHighDepth(1);
    Paint(d.Layer(), TRect(0, 0, 10, 10));
    ASSERT_TRUE(d.controller.ConvertTo32bpp());
    EXPECT_TRUE(d.Layer()->Is64bpp());
    // The text layer's 32-bit pixels must arrive widened to 64 bits, which shows that the content
    // was carried over and not just the kind changed.
    EXPECT_EQ(d.Layer()->GetImage64().GetPixel(5, 5), Pixel32To64(kBlue));
}

TEST(Convert, HiddenSelectedLayerIsNeitherConvertedNorRecorded) {
    TCommandDoc d(kLayer8bpp);
    d.Append(kLayer8bpp)->SetVisible(0);
    d.Append(kLayer8bpp);
    d.doc.SelectLayers({1, 2});
    ASSERT_TRUE(d.controller.ConvertTo32bpp());
    const CMangaUndoItem* step = d.undo.GetUndoItem(d.undo.GetUndoableSlots().back());
    // Layer 1 is selected but hidden, so it is missing from the step. This differs from the clear
    // of several layers, which lists hidden layers and merely keeps their pixels.
    EXPECT_EQ(step->indices, (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(d.Layer(0)->Is32bpp());
    EXPECT_TRUE(d.Layer(1)->Is8bpp());
    EXPECT_TRUE(d.Layer(2)->Is32bpp());
}

// Two 8-bit layers with content, both selected.
void TwoEightBitLayers(TSmallDoc& d) {
    Paint(d.doc.GetLayer(0), TRect(0, 0, 10, 10));
    Paint(d.Append8(), TRect(50, 0, 10, 10));
    // Adding a layer may change which one is active, so the active layer is set explicitly before
    // layer 1 is added to the selection.
    d.doc.SetActiveLayer(0);
    d.doc.SelectLayers({1});
}

TEST(Convert, MemoryRunningOutLeavesTheDocumentAsItWas) {
    TSmallDoc reference(kLayer8bpp);
    TwoEightBitLayers(reference);
    // The digest comes from a separate document built in the same way, and it is compared with
    // each run below. This works as long as two documents with equal content give equal digests.
    const TDocumentDigest before = DigestDocument(reference.doc);
    int refused = 0;
    for (int64_t n = 1; n < 5000; ++n) {
        SCOPED_TRACE(n);
        TSmallDoc d(kLayer8bpp);
        // The set-up runs before the failure is armed, so the failure can strike just inside the
        // conversion.
        TwoEightBitLayers(d);
        ArmAllocationFailure(n);
        const bool converted = d.controller.ConvertTo32bpp();
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();
        if (!fired) {
            EXPECT_TRUE(converted);
            break;
        }
        if (converted) continue;
        ++refused;
        // With two layers the failure can come after the first one has been converted. A refusal
        // must then put that layer back as well and leave no step.
        EXPECT_EQ(d.undo.GetUndoableSlots().size(), 0u);
        EXPECT_FALSE(d.undo.CanRedo());
        const TDocumentDigest now = DigestDocument(d.doc);
        EXPECT_EQ(now, before) << DescribeDigestDifference(before, now);
    }
    EXPECT_GE(refused, 1);
}

// --- Merge ---------------------------------------------------------------------------------------

// Layer 0 blue on the left, layer 1 half-transparent red over the middle, layer 2 hidden green,
// layer 3 a text layer, layer 4 a vector layer with a text shape and a box, layer 5 a vector
// layer without text.
void MergeScene(TCommandDoc& d) {
    // The scene gives each option of MergeAll a spot of its own to probe: (10, 10) is plain blue,
    // (310, 10) lies in the hidden green square and (410, 310) in the text layer's black square.
    d.Layer(0)->GetImage32().FillRect(0, 0, 200, 200, kBlue);
    d.Layer(0)->OnUpdate();
    CMangaLayer* red = d.Append(kLayer32bpp);
    red->GetImage32().FillRect(100, 100, 200, 200, 0x80FF0000u);
    red->OnUpdate();
    CMangaLayer* hidden = d.Append(kLayer32bpp);
    hidden->GetImage32().FillRect(300, 0, 50, 50, 0xFF00FF00u);
    hidden->OnUpdate();
    hidden->SetVisible(0);
    CMangaLayer* text = d.Append(kLayerText);
    text->GetImage32().FillRect(400, 300, 20, 20, kBlack);
    text->OnUpdate();
    CMangaLayer* vector = d.Append(kLayerVector);
    CMangaLayerVector& shapes = vector->GetVectorList();
    shapes.AddObject(nullptr)->SetRect(0, 0, 10, 10);
    shapes.AddObject(nullptr)->SetText(L"label");
    shapes.AddObject(nullptr)->SetRect(0, 0, 10, 10);
    shapes.ClearSelection({0});
    d.Append(kLayerVector)->GetVectorList().AddObject(nullptr)->SetRect(0, 0, 10, 10);
    d.DrawCache();
}

std::vector<std::wstring> Names(TCommandDoc& d) {
    std::vector<std::wstring> out;
    for (int i = 0; i < d.doc.GetLayers()->GetCount(); ++i) out.push_back(d.Layer(i)->GetName());
    return out;
}

TEST(MergeAll, NoOptionLeavesOneLayerHoldingTheComposite) {
    TCommandDoc d(kLayer32bpp);
    MergeScene(d);
    // Rendered before the merge, so the single layer that is left can be compared with what the
    // document looked like with its full stack.
    const std::vector<uint32_t> composite = Render(d.doc);
    ASSERT_TRUE(d.controller.MergeAll(TOptions()));
    ASSERT_EQ(d.doc.GetLayers()->GetCount(), 1);
    EXPECT_TRUE(d.Layer(0)->Is32bpp());
    EXPECT_EQ(d.doc.GetLayers()->GetCurrent(), 0);
    EXPECT_EQ(Render(d.doc), composite);
    EXPECT_EQ(Pixel32(d, 0, 410, 310), kBlack);
    // The hidden layer's green square must not appear: a merge without options drops the layer
    // together with its content.
    EXPECT_EQ(Pixel32(d, 0, 310, 10), 0u);
    EXPECT_EQ(d.Steps(), (TSteps{{UNDO_ALL, "Merge All"}}));
}

TEST(MergeAll, KeepInvisibleKeepsTheHiddenLayerAboveInItsOrder) {
    TCommandDoc d(kLayer32bpp);
    MergeScene(d);
    // The name is noted first because the hidden layer moves from index 2 to index 1 when the
    // layers around it are merged.
    const std::wstring hiddenName = d.Layer(2)->GetName();
    ASSERT_TRUE(d.controller.MergeAll({true, false, false}));
    ASSERT_EQ(d.doc.GetLayers()->GetCount(), 2);
    EXPECT_EQ(d.Layer(1)->GetName(), hiddenName);
    EXPECT_FALSE(d.Layer(1)->GetVisible());
    EXPECT_EQ(Pixel32(d, 1, 310, 10), 0xFF00FF00u);
    EXPECT_EQ(Pixel32(d, 0, 310, 10), 0u);
    EXPECT_EQ(Pixel32(d, 0, 10, 10), kBlue);
    EXPECT_EQ(d.doc.GetLayers()->GetCurrent(), 0);
}

TEST(MergeAll, KeepTextKeepsTextUndrawnAndStripsVectorLayers) {
    TCommandDoc d(kLayer32bpp);
    MergeScene(d);
    const std::vector<std::wstring> names = Names(d);
    ASSERT_TRUE(d.controller.MergeAll({false, true, false}));
    // The merged layer, the text layer and the vector layer that holds text are left. The hidden
    // layer is dropped, and the vector layer without text goes into the merge.
    ASSERT_EQ(d.doc.GetLayers()->GetCount(), 3);
    EXPECT_EQ(d.Layer(1)->GetName(), names[3]);
    EXPECT_TRUE(d.Layer(1)->IsText());
    EXPECT_EQ(d.Layer(2)->GetName(), names[4]);
    // Of the box, the text shape and the second box, just the text shape is kept. Its position in
    // the list changes from 1 to 0.
    ASSERT_EQ(d.Layer(2)->GetVectorList().GetCount(), 1);
    EXPECT_EQ(d.Layer(2)->GetVectorList().GetItem(0)->GetKind(), 8);
    // The list keeps its one shape selected.
    EXPECT_EQ(d.Layer(2)->GetVectorList().GetList().GetSelectedIndices(),
              (std::vector<int32_t>{0}));
    // The kept text must be missing from the merged layer, or it would be drawn twice.
    EXPECT_EQ(Pixel32(d, 0, 410, 310), 0u);
    EXPECT_EQ(Pixel32(d, 0, 10, 10), kBlue);
}

TEST(MergeAll, FolderHoldingAHiddenLayerIsKept) {
    TCommandDoc d(kLayer32bpp);
    CMangaLayer* folder = d.Append(kLayerFolder);
    Paint(d.Append(kLayer32bpp, folder->GetId()), TRect(0, 0, 10, 10));
    CMangaLayer* hidden = d.Append(kLayer32bpp, folder->GetId());
    hidden->SetVisible(0);
    // Folder contents lie below the folder entry.
    d.doc.layers.Move(3, 1);
    d.doc.RebuildParentIndices();
    // If the move had left a broken tree, the checks after the merge would say nothing about
    // MergeAll, so the test stops here in that case.
    ASSERT_TRUE(d.doc.IsTreeConsistent());
    ASSERT_TRUE(d.controller.MergeAll({true, false, false}));
    ASSERT_EQ(d.doc.GetLayers()->GetCount(), 3);
    EXPECT_FALSE(d.Layer(1)->GetVisible());
    EXPECT_TRUE(d.Layer(2)->IsFolder());
    // The visible layer in the folder is merged away, but the folder has to stay as long as the
    // hidden layer names it as its parent.
    EXPECT_EQ(d.Layer(1)->GetParentId(), d.Layer(2)->GetId());
    EXPECT_EQ(Pixel32(d, 0, 5, 5), kBlue);
}

TEST(MergeAll, WithBackgroundGivesAnOpaqueLayerAndATransparentPaper) {
    TCommandDoc d(kLayer32bpp);
    MergeScene(d);
    d.doc.checkerBG = false;
    d.doc.bgColor = kWhite;
    ASSERT_TRUE(d.controller.MergeAll({false, false, true}));
    // No visible layer has content at this point, so the white can come just from the paper, which
    // is now part of the layer.
    EXPECT_EQ(Pixel32(d, 0, 500, 380), kWhite);
    EXPECT_EQ(Pixel32(d, 0, 10, 10), kBlue);
    EXPECT_EQ(Pixel32(d, 0, 310, 10), kWhite);
    // The paper colour has moved into the merged layer, so the document goes back to a
    // checkerboard and a transparent background.
    EXPECT_TRUE(d.doc.checkerBG);
    EXPECT_EQ(d.doc.bgColor, 0u);
}

TEST(MergeAll, HiddenVectorLayerKeptForBeingHiddenKeepsItsShapes) {
    TCommandDoc d(kLayer32bpp);
    MergeScene(d);
    d.Layer(4)->SetVisible(0);
    ASSERT_TRUE(d.controller.MergeAll({true, true, false}));
    // The loop ends on the topmost vector layer. If the one at index 5 had also been kept, it
    // would be found here, and its single shape would fail the count below.
    CMangaLayer* vector = nullptr;
    for (int i = 0; i < d.doc.GetLayers()->GetCount(); ++i)
        if (d.Layer(i)->IsVector()) vector = d.Layer(i);
    ASSERT_NE(vector, nullptr);
    // Being hidden takes precedence over keeping text: the layer is kept whole with its three
    // shapes instead of being stripped down to the text.
    EXPECT_EQ(vector->GetVectorList().GetCount(), 3);
}

TEST(MergeDown, EqualsTheCompositorsRenderAndUndoBringsBothBack) {
    TCommandDoc d(kLayer32bpp);
    d.Layer(0)->GetImage32().FillRect(0, 0, 200, 200, kBlue);
    // The lower layer has an opaque part, a translucent part and, from x 200 on, an empty part.
    // The upper rectangle at 100 to 299 crosses all three, so the blend is tested over each kind
    // of backdrop.
    d.Layer(0)->GetImage32().FillRect(0, 200, 200, 100, 0x60102030u);
    d.Layer(0)->OnUpdate();
    CMangaLayer* upper = d.Append(kLayer32bpp);
    upper->GetImage32().FillRect(100, 100, 200, 200, 0x80FF0000u);
    upper->SetAlpha(200);
    upper->OnUpdate();
    // The layer's opacity and its mask have to be worked into the merged pixels, since the upper
    // layer that carried them is gone afterwards.
    AddMask(upper, TRect(150, 150, 20, 20), 65535);
    d.doc.SetActiveLayer(1);
    const std::vector<uint32_t> composite = Render(d.doc);
    const TDocumentDigest before = DigestDocument(d.doc);

    d.controller.MergeDown();
    ASSERT_EQ(d.doc.GetLayers()->GetCount(), 1);
    EXPECT_EQ(Render(d.doc), composite);
    EXPECT_EQ(d.Steps(), (TSteps{{UNDO_LAYER_MERGE, "Merge Down"}}));
    const TDocumentDigest after = DigestDocument(d.doc);
    ExpectUndoRedo(d, before, after, UNDO_LAYER_MERGE);
    // ExpectUndoRedo ends on an undo, so the document has two layers again and the upper one must
    // have its mask back.
    EXPECT_TRUE(d.Layer(1)->HasMask());
}

TEST(MergeDown, EightBitsOverThirtyTwoGiveThirtyTwoKeepingTheLowerProperties) {
    TCommandDoc d(kLayer32bpp);
    d.Layer(0)->SetName(L"below");
    d.Layer(0)->SetAlpha(77);
    Paint(d.Append(kLayer8bpp), TRect(0, 0, 20, 20));
    d.doc.SetActiveLayer(1);
    d.controller.MergeDown();
    ASSERT_EQ(d.doc.GetLayers()->GetCount(), 1);
    EXPECT_TRUE(d.Layer(0)->Is32bpp());
    EXPECT_EQ(d.Layer(0)->GetName(), L"below");
    // The lower layer's opacity of 77 stays a property of the merged layer.
    EXPECT_EQ(d.Layer(0)->GetAlpha(), 77);
    EXPECT_NE(Pixel32(d, 0, 10, 10), 0u);
}

// An 8-bit layer, active, over a 32-bit one.
void EightOverThirtyTwo(TSmallDoc& d) {
    Paint(d.doc.GetLayer(0), TRect(0, 0, 10, 10));
    // The two layers differ in depth, and their contents do not overlap.
    Paint(d.Append8(), TRect(50, 50, 10, 10));
    d.doc.SetActiveLayer(1);
}

TEST(MergeDown, MemoryRunningOutLeavesBothLayers) {
    TSmallDoc reference(kLayer32bpp);
    EightOverThirtyTwo(reference);
    const TDocumentDigest before = DigestDocument(reference.doc);
    int refused = 0;
    for (int64_t n = 1; n < 5000; ++n) {
        SCOPED_TRACE(n);
        TSmallDoc d(kLayer32bpp);
        EightOverThirtyTwo(d);
        ArmAllocationFailure(n);
        d.controller.MergeDown();
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();
        // MergeDown's outcome is read from the document: one layer left means that the merge went
        // through, and two mean that it was given up.
        const bool merged = d.doc.GetLayers()->GetCount() == 1;
        if (!fired) {
            EXPECT_TRUE(merged);
            break;
        }
        if (merged) {
            // A merge that got through in spite of the failed allocation must still have its one
            // step, or it could not be undone.
            EXPECT_EQ(d.undo.GetCount(), 1);
            continue;
        }
        ++refused;
        EXPECT_EQ(d.undo.GetUndoableSlots().size(), 0u);
        EXPECT_FALSE(d.undo.CanRedo());
        const TDocumentDigest now = DigestDocument(d.doc);
        EXPECT_EQ(now, before) << DescribeDigestDifference(before, now);
    }
    EXPECT_GE(refused, 1);
}

TEST(MergeFolder, NotAFolderStillRecordsAStepThatRestoresTheSameDocument) {
    TCommandDoc d(kLayer32bpp);
    Paint(d.Layer(), TRect(0, 0, 10, 10));
    const TDocumentDigest before = DigestDocument(d.doc);
    // The active layer is not a folder, so there is nothing to merge. The command still returns
    // true and records a full step, and MergeSelected does the same with a single layer.
    EXPECT_TRUE(d.controller.MergeFolder());
    EXPECT_TRUE(d.controller.MergeSelected());
    EXPECT_EQ(d.Steps(), (TSteps{{UNDO_ALL, "Merge Folder"}, {UNDO_ALL, "Merge Selected"}}));
    EXPECT_EQ(DigestDocument(d.doc), before);
    int code = -1;
    // Two steps were recorded, so two undos are needed to get through them, and the document must
    // be the same as at the start.
    d.undo.Undo(&d.doc, &d.view, &code);
    d.undo.Undo(&d.doc, &d.view, &code);
    EXPECT_EQ(DigestDocument(d.doc), before);
}

}  // namespace commands_fill_test
}  // namespace neet
