// The free transform command: one "Transform" step whose undo gives back the document exactly,
// what each mode draws, the reduced copies, the growth of the layer, the selection that travels,
// and the refusals that leave the layers as they were before the transform.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "base/system/parallel.h"
#include "engine/command/controller.h"
#include "engine/command/transform_layers.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/history/undo_payload.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"
#include "image/transform/transform.h"
#include "tests/engine/command/command_fixture.h"
#include "tests/engine/document/tree_fixture.h"
#include "tests/engine/history/document_digest.h"

namespace neet {
namespace commands_transform_test {

using command_test::TCommandDoc;
using tree_fixture::TTreeRow;
using TSteps = std::vector<std::pair<int, std::string>>;

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kRed = 0xFFFF0000u;
// The value CommitTransform returns in these tests whenever a step was recorded. The other result
// they meet is 0, which stands both for nothing to do and for a refusal, so tests that expect 0
// also look at the undo count and the document digest.
constexpr int kFlags = 0x123;

// A document whose rows (bottom first, tree fixture flags) are layers of the kinds, ids row + 1,
// with the view's transform attached.
struct TDoc : TCommandDoc {
    // The view is handed the address of this member, so a TDoc has to stay where it was built.
    // MakeDoc returns it by unique_ptr, which moves the pointer and leaves the object in place.
    CTransform transform;
    explicit TDoc(int32_t kind) : TCommandDoc(kind) { view.AttachTransform(&transform); }
};

// The first row goes to the constructor, so rows must not be empty; the others are appended in
// order. Flags are applied in a second pass because a row names its folder by row index and the
// folder sits above its children: {kLayer32bpp, 1, ""} belongs to row 1, which has to exist by
// then.
std::unique_ptr<TDoc> MakeDoc(const std::vector<TTreeRow>& rows) {
    auto d = std::make_unique<TDoc>(rows[0].kind);
    for (size_t i = 1; i < rows.size(); ++i) d->Append(rows[i].kind);
    for (size_t i = 0; i < rows.size(); ++i) {
        d->Layer(int(i))->SetId(int32_t(i) + 1);
        tree_fixture::ApplyRow(d->doc, int(i), rows[i]);
    }
    tree_fixture::FinishTree(d->doc, rows);
    // Runs last, when ids, flags and parents are all in place, since the active layer is one of
    // the things the rows decide.
    d->doc.UpdateActive();
    return d;
}

// One 32-bit layer holding a red block at (100, 100, 40, 20).
std::unique_ptr<TDoc> MakeBlock() {
    auto d = MakeDoc({{kLayer32bpp, -1, "a"}});
    d->Layer()->GetImage32().FillRect(100, 100, 40, 20, kRed);
    d->Layer()->OnUpdate();
    return d;
}

// Works in document coordinates. It adds to the mask without clearing it, so a second call would
// select both rectangles. The view is told after the mask and the state are both set, so that it
// sees the finished selection.
void SelectRect(TCommandDoc& d, const TRect& r) {
    CMangaSelection* s = d.Selection();
    s->mask.FillRect(r.x, r.y, r.w, r.h, 255);
    s->selectionState = CMangaSelection::kStateRect;
    d.view.OnSelectionChanged(s);
}

// Takes document coordinates and subtracts the layer offset, so the same arguments stay right
// after a commit has grown the layer to the left: with an offset of -256, document column -240 is
// image column 16.
uint32_t Pixel32(const CMangaLayer& l, int x, int y) {
    return l.GetImage32().GetPixel(x - l.GetOffsetX(), y - l.GetOffsetY());
}

// Opens the transform that the view already knows. Callers assert the result, because what follows
// edits or commits an open transform and would prove nothing without one.
bool Start(TDoc& d, ETransformStart how = ETransformStart::kFree) {
    return StartTransform(d.transform, d.doc, how, true, &d.view);
}

// Undo gives back before, redo after.
void ExpectUndoRedo(TDoc& d, const TDocumentDigest& before) {
    // The state after the commit is digested here, before the undo, so the helper has to be called
    // with the step still applied. It ends with the step redone, which lets a test call it again
    // with the same digest.
    const TDocumentDigest after = DigestDocument(d.doc);
    // A fatal assertion in a helper returns from the helper only; the calling test goes on after
    // it.
    ASSERT_TRUE(d.undo.CanUndo());
    d.undo.Undo(&d.doc, &d.view, nullptr);
    TDocumentDigest now = DigestDocument(d.doc);
    EXPECT_TRUE(SameDocumentState(before, now)) << DescribeDigestDifference(before, now);
    d.undo.Redo(&d.doc, &d.view, nullptr);
    now = DigestDocument(d.doc);
    EXPECT_TRUE(SameDocumentState(after, now)) << DescribeDigestDifference(after, now);
}

// The block covers columns 100 to 139. Moved by 10 it covers 110 to 149, so 100 and 109 must be
// transparent, 110 and 149 red and 150 empty again. A whole-pixel move must keep these edges hard
// even though the commit uses interpolation mode 1.
TEST(CommitTransform, AMoveLeavesTransparencyAndUndoesExactly) {
    auto d = MakeBlock();
    const TDocumentDigest before = DigestDocument(d->doc);
    ASSERT_TRUE(Start(*d));
    d->transform.SetX(10);
    EXPECT_EQ(d->controller.CommitTransform(1, false, nullptr), kFlags);
    EXPECT_EQ(d->Steps(), (TSteps{{UNDO_LAYER, "Transform"}}));
    EXPECT_FALSE(d->transform.IsActive());
    // A commit closes the transform and gives up its entries, so nothing of the captured layers
    // stays behind in it.
    EXPECT_EQ(d->transform.EntryCount(), 0);
    const CMangaLayer& l = *d->Layer();
    EXPECT_EQ(Pixel32(l, 100, 110), 0u);  // left behind: transparent
    EXPECT_EQ(Pixel32(l, 109, 110), 0u);
    EXPECT_EQ(Pixel32(l, 110, 110), kRed);
    EXPECT_EQ(Pixel32(l, 149, 119), kRed);
    EXPECT_EQ(Pixel32(l, 150, 110), 0u);
    EXPECT_EQ(l.GetPixelBoundsInDocument(), TRect(110, 100, 40, 20));
    ExpectUndoRedo(*d, before);
}

// Tiles the newest step took over from the transform's kept copies, over its layer payloads.
int TakenTiles(CMangaUndo& undo) {
    // The newest slot is the last one listed, and an empty history counts as 0. Only the 32-bit
    // and mask tiles are added up, so the helper suits documents made of 32-bit layers.
    const std::vector<int> slots = undo.GetUndoableSlots();
    if (slots.empty()) return 0;
    const CMangaUndoItem& item = *undo.GetUndoItem(slots.back());
    std::vector<const CMangaUndoLayer*> payloads;
    // A step can hold layers as a single copy or in a document payload. Both places are gathered,
    // so the count does not depend on which form the commit chose.
    if (item.layerCopy) payloads.push_back(item.layerCopy.get());
    if (item.document)
        for (const auto& p : item.document->layers) payloads.push_back(p.get());
    int n = 0;
    for (const CMangaUndoLayer* p : payloads) {
        if (p->tiles32) n += p->tiles32->GetAdoptedCount();
        if (p->maskTiles) n += p->maskTiles->GetAdoptedCount();
    }
    return n;
}

// The step keeps the tiles the capture took, as they are, instead of packing the layers again,
// and counts them against the history's budget; undo and redo stay exact, back and forth.
TEST(CommitTransform, TheStepKeepsTheCapturedTilesAsTheyAre) {
    struct TCase {
        const char* what;
        bool selection;
        bool twoLayers;
        bool mask;
        // Tiles the step is expected to have taken over. Two layers with the same block double the
        // 2 pixel tiles to 4; the mask's square spans columns 110 to 139, crosses the tile border
        // at 128 and so adds 2 mask tiles.
        int pixelTiles, maskTiles;
    };
    // The block (100, 100, 40, 20) reaches tiles (0, 0) and (1, 0); so does the mask's square.
    const TCase cases[] = {
        {"one layer", false, false, false, 2, 0},
        {"with a selection", true, false, false, 2, 0},
        {"with a linked mask", false, false, true, 2, 2},
        {"two layers", false, true, false, 4, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = c.twoLayers ? MakeDoc({{kLayer32bpp, -1, "s"}, {kLayer32bpp, -1, "as"}})
                             : MakeDoc({{kLayer32bpp, -1, "a"}});
        for (int i = 0; i < (c.twoLayers ? 2 : 1); ++i) {
            // The second layer gets kRed - 1, which is 0xFFFEFFFF, so the two layers differ and a
            // step that swapped their contents on undo would show in the digest.
            d->Layer(i)->GetImage32().FillRect(100, 100, 40, 20, kRed - uint32_t(i));
            d->Layer(i)->OnUpdate();
        }
        if (c.mask) {
            CMangaLayer& l = *d->Layer();
            ASSERT_NE(l.AddMask(), nullptr);
            l.GetMask()->image.FillRect(110, 100, 30, 10, 30000);
            // The link makes the mask take part in the transform; the mask tiles counted below
            // depend on it.
            l.SetMaskLink(1);
            l.OnUpdate();
        }
        if (c.selection) SelectRect(*d, TRect(100, 100, 30, 20));
        const TDocumentDigest before = DigestDocument(d->doc);
        ASSERT_TRUE(Start(*d));
        d->transform.SetAngle(0.3);
        ASSERT_EQ(d->controller.CommitTransform(1, false, nullptr), kFlags);
        EXPECT_EQ(TakenTiles(d->undo), c.pixelTiles + c.maskTiles);
        // A tile is 128 x 128 pixels, at 4 bytes a pixel for the image and 2 for the mask. With a
        // linked mask that gives 2 x 65536 + 2 x 32768 = 196608 bytes as the least the history
        // must report. It is a lower bound, as the step may hold more than its tiles.
        EXPECT_GE(d->undo.GetHeldMemorySize(),
                  int64_t(c.pixelTiles) * 128 * 128 * 4 + int64_t(c.maskTiles) * 128 * 128 * 2);
        ExpectUndoRedo(*d, before);
        // The second round starts from the redone state, so the tiles taken over must have
        // survived one undo and one redo unchanged.
        ExpectUndoRedo(*d, before);
    }
}

// What counts is whether the state differs from the start, not whether something was edited: a
// turn that was stepped back commits as untouched. In each variant the transform still has to
// close, and the digest must be equal although layers had been captured. The last part commits
// with no transform open at all.
TEST(CommitTransform, UntouchedReturnsZeroAndRecordsNothing) {
    for (bool edited : {false, true}) {
        auto d = MakeBlock();
        const TDocumentDigest before = DigestDocument(d->doc);
        ASSERT_TRUE(Start(*d));
        if (edited) {
            // Pushed and stepped back: the state is the start's again.
            d->transform.PushState();
            d->transform.SetAngle(1);
            bool cancel = true;
            d->transform.Undo(cancel);
        }
        EXPECT_EQ(d->controller.CommitTransform(1, false, nullptr), 0);
        EXPECT_EQ(d->undo.GetCount(), 0);
        EXPECT_FALSE(d->transform.IsActive());
        EXPECT_EQ(DigestDocument(d->doc), before);
    }
    // No transform open at all.
    auto d = MakeBlock();
    EXPECT_EQ(d->controller.CommitTransform(1, false, nullptr), 0);
    EXPECT_EQ(d->undo.GetCount(), 0);
}

// The level is the largest n for which the scale is still at or below 1 / 2^n: 0.3 is below 1/2
// but above 1/4, so it reads level 1, while exactly 0.25 already reads level 2. Just above 1/1024
// gives level 9. At 1/1024 and below, and for zero, negative or NaN scales, the answer is level 0.
TEST(CommitTransform, ChoiceOfTheReducedCopy) {
    const struct {
        double scale;
        int level;
    } cases[] = {
        {1.0, 0},  {0.51, 0},  {0.5, 1},          {0.3, 1},           {0.25, 2},
        {0.2, 2},  {0.125, 3}, {1.0 / 1024, 0},   {1.0001 / 1024, 9}, {0.0, 0},
        {1e-6, 0}, {-1.0, 0},  {std::nan(""), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ChooseTransformLevel(c.scale), c.level) << c.scale;
}

// A one-pixel checkerboard averages to one grey on the first reduced copy; sampled directly at
// 0.3 the result would swing between the two colours.
TEST(CommitTransform, ScaleBelowHalfReadsAReducedCopy) {
    // Both smoothing modes have to pass, as the choice of the reduced copy comes before the
    // sampling. At 0.3 the choice is level 1, where each pixel is the mean of a 2 x 2 group
    // holding two black and two white pixels.
    for (int interpolation : {1, 2}) {
        auto d = MakeDoc({{kLayer32bpp, -1, "a"}});
        CImageTile32& image = d->Layer()->GetImage32();
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                image.SetPixel(x, y, (x + y) & 1 ? 0xFFFFFFFFu : 0xFF000000u);
        d->Layer()->OnUpdate();
        ASSERT_TRUE(Start(*d));
        d->transform.SetScaleX(0.3);
        d->transform.SetScaleY(0.3);
        ASSERT_EQ(d->controller.CommitTransform(interpolation, false, nullptr), kFlags);
        // The 60 x 60 result centred on (100, 100); its inside is one grey.
        int lo = 255, hi = 0;
        // The result spans about 70 to 130 both ways. Reading 80 to 119 stays clear of its border,
        // where blending with transparency would disturb the colour. The mean of 0 and 255 is
        // 127.5, hence 127 with a tolerance of 2 and a spread of at most 2.
        for (int y = 80; y < 120; ++y)
            for (int x = 80; x < 120; ++x) {
                const int g = int(Pixel32(*d->Layer(), x, y) & 0xFF);
                lo = std::min(lo, g);
                hi = std::max(hi, g);
            }
        EXPECT_LE(hi - lo, 2) << interpolation;
        EXPECT_NEAR(lo, 127, 2) << interpolation;
    }
}

TEST(CommitTransform, RotationPastTheLeftEdgeGrowsTheLayerInPlace) {
    auto d = MakeDoc({{kLayer32bpp, -1, "a"}});
    CMangaLayer& l = *d->Layer();
    l.GetImage32().FillRect(2, 150, 100, 4, kRed);  // a bar along the left edge
    l.OnUpdate();
    // Taken before the commit. Both documents of this test are built alike, so it also serves as
    // the starting width of the second layer.
    const int width = l.GetWidth();
    const TDocumentDigest before = DigestDocument(d->doc);
    ASSERT_TRUE(Start(*d));
    d->transform.SetAngle(kPi / 2);
    // Scaled to 200 and turned upright about row 152, the bar covers rows 52 to 251, so rows 60
    // and 240 both lie inside it.
    d->transform.SetScaleX(2);  // the bar, 200 long, now stands upright about (52, 152)
    d->transform.SetAnchor(true);
    ASSERT_EQ(d->controller.CommitTransform(0, false, nullptr), kFlags);
    EXPECT_EQ(l.GetOffsetX(), 0);  // nothing passes the left edge yet
    EXPECT_EQ(Pixel32(l, 52, 60), kRed);
    EXPECT_EQ(Pixel32(l, 52, 240), kRed);
    ExpectUndoRedo(*d, before);

    // The same bar turned a little and widened five times reaches 250 pixels left of the edge.
    auto e = MakeDoc({{kLayer32bpp, -1, "a"}});
    CMangaLayer& m = *e->Layer();
    m.GetImage32().FillRect(2, 150, 100, 4, kRed);
    m.OnUpdate();
    const TDocumentDigest before2 = DigestDocument(e->doc);
    ASSERT_TRUE(Start(*e));
    // The bar is 100 long and centred on column 52, so at six times its length it runs from about
    // -248 to 352.
    e->transform.SetScaleX(6);
    e->transform.SetAngle(0.01);
    ASSERT_EQ(e->controller.CommitTransform(0, false, nullptr), kFlags);
    // The layer grows by whole tiles, so the offset stays a multiple of 128. A left end near -248
    // needs two tiles, which puts the offset at -256 or further left. The width must grow by at
    // least as much as the origin moved, or the right side of the layer would be cut off.
    EXPECT_EQ(m.GetOffsetX() % 128, 0);
    EXPECT_LE(m.GetOffsetX(), -256);
    EXPECT_GE(m.GetWidth() - width, -m.GetOffsetX());
    // The centre stays where it was; the far left end lands left of the document.
    EXPECT_EQ(Pixel32(m, 52, 152), kRed);
    // Column -240 is 292 left of the centre, and a turn of 0.01 radians lifts the bar there by
    // about 292 x 0.01 = 2.9 rows, hence row 152 - 3.
    EXPECT_EQ(Pixel32(m, -240, 152 - 3), kRed);
    EXPECT_LT(m.GetPixelBoundsInDocument().x, -240);
    ExpectUndoRedo(*e, before2);
}

// The capture takes the hidden layer in any case, so there are two entries; it is the commit that
// decides whether to draw it. A layer that is skipped must keep its pixels where they were, not
// merely lack the moved ones. The step has the same kind whether one layer or both were changed.
TEST(CommitTransform, HiddenLayersAreSkippedUnlessAsked) {
    for (bool includeHidden : {false, true}) {
        auto d = MakeDoc({{kLayer32bpp, -1, "sh"}, {kLayer32bpp, -1, "as"}});
        for (int i : {0, 1}) {
            d->Layer(i)->GetImage32().FillRect(10 + 50 * i, 10, 20, 20, kRed);
            d->Layer(i)->OnUpdate();
        }
        ASSERT_TRUE(Start(*d));
        ASSERT_EQ(d->transform.EntryCount(), 2);
        d->transform.SetY(100);
        ASSERT_EQ(d->controller.CommitTransform(0, includeHidden, nullptr), kFlags);
        EXPECT_EQ(d->Steps(), (TSteps{{UNDO_LAYER_INDEX, "Transform"}}));
        EXPECT_EQ(Pixel32(*d->Layer(1), 65, 115), kRed);
        // The hidden layer's block starts at (10, 10) and the move is 100 down, so its probe (15,
        // 15) lands on (15, 115). Exactly one of the two places is red, depending on
        // includeHidden.
        EXPECT_EQ(Pixel32(*d->Layer(0), 15, 15), includeHidden ? 0u : kRed);
        EXPECT_EQ(Pixel32(*d->Layer(0), 15, 115), includeHidden ? kRed : 0u);
    }
}

// The selection takes columns 100 to 109 of a block that reaches 139. Moved down by 50, the
// selected pixel (105, 110) arrives at (105, 160), while (115, 110) stays and leaves nothing at
// (115, 160).
TEST(CommitTransform, WithASelectionOnlyTheSelectedPixelsMove) {
    auto d = MakeBlock();
    SelectRect(*d, TRect(100, 100, 10, 20));
    const TDocumentDigest before = DigestDocument(d->doc);
    ASSERT_TRUE(Start(*d));
    d->transform.SetY(50);
    ASSERT_EQ(d->controller.CommitTransform(0, false, nullptr), kFlags);
    const CMangaLayer& l = *d->Layer();
    EXPECT_EQ(Pixel32(l, 105, 110), 0u);
    EXPECT_EQ(Pixel32(l, 115, 110), kRed);  // outside the selection
    EXPECT_EQ(Pixel32(l, 105, 160), kRed);
    EXPECT_EQ(Pixel32(l, 115, 160), 0u);
    // The selection did not travel: it was not a nudge.
    EXPECT_EQ(d->Selection()->mask.GetPixel(105, 110), 255);
    ExpectUndoRedo(*d, before);
}

// Only 1-bit layers are sampled nearest; a smooth layer after one keeps its smoothing.
TEST(CommitTransform, NearestOnlyForOneBitLayers) {
    // The 1-bit layer comes first, so a nearest setting that leaked from one layer to the next
    // would reach the 32-bit layer.
    auto d = MakeDoc({{kLayer1bpp, -1, "s"}, {kLayer32bpp, -1, "as"}});
    d->Layer(0)->GetImage1().FillRect(10, 10, 20, 20, 1);
    d->Layer(1)->GetImage32().FillRect(60, 10, 20, 20, kRed);
    for (int i : {0, 1}) d->Layer(i)->OnUpdate();
    ASSERT_TRUE(Start(*d));
    d->transform.SetAnchor(false);
    d->transform.SetScaleX(1.5);
    d->transform.SetScaleY(1.5);
    d->transform.SetAngle(0.3);
    ASSERT_EQ(d->controller.CommitTransform(1, false, nullptr), kFlags);
    // The square is fully opaque, so alpha values between 0 and 255 can come only from smoothing
    // at its turned edges. Nearest sampling would leave the count at 0.
    int partial = 0;
    const TRect b = d->Layer(1)->GetPixelBoundsInDocument();
    for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x) {
            const uint32_t a = Pixel32(*d->Layer(1), x, y) >> 24;
            partial += a != 0 && a != 255;
        }
    EXPECT_GT(partial, 20);
    EXPECT_TRUE(d->Layer(0)->GetImage1().HasContent());
}

// A folder's layers keep what lies outside the selection; the folder moves what is inside.
TEST(CommitTransform, FolderLayersKeepContentOutsideTheSelection) {
    // Only the folder is active; the content sits in its child. The selection covers columns 10 to
    // 29 of a bar that reaches 109, so with a move of 40 down the pixel (15, 15) goes to (15, 55)
    // and (80, 15) must neither move nor be copied.
    auto d = MakeDoc({{kLayer32bpp, 1, ""}, {kLayerFolder, -1, "a"}});
    CMangaLayer& inner = *d->Layer(0);
    inner.GetImage32().FillRect(10, 10, 100, 10, kRed);
    inner.OnUpdate();
    SelectRect(*d, TRect(10, 10, 20, 10));
    const TDocumentDigest before = DigestDocument(d->doc);
    ASSERT_TRUE(Start(*d));
    d->transform.SetY(40);
    ASSERT_EQ(d->controller.CommitTransform(0, false, nullptr), kFlags);
    EXPECT_EQ(Pixel32(inner, 15, 15), 0u);
    EXPECT_EQ(Pixel32(inner, 15, 55), kRed);
    EXPECT_EQ(Pixel32(inner, 80, 15), kRed);
    EXPECT_EQ(Pixel32(inner, 80, 55), 0u);
    ExpectUndoRedo(*d, before);
}

// A pen layer's strokes do not count toward the bounds, so a folder's pen layer may hold content
// outside the source rectangle: it stays where it is.
TEST(CommitTransform, FolderLayersKeepContentOutsideTheSource) {
    auto d = MakeDoc({{kLayer32bpp, 2, ""}, {kLayerPen, 2, ""}, {kLayerFolder, -1, "a"}});
    d->Layer(0)->GetImage32().FillRect(10, 10, 20, 20, kRed);
    d->Layer(1)->GetImage32().FillRect(15, 15, 5, 5, kRed);
    d->Layer(1)->GetImage32().FillRect(300, 300, 5, 5, kRed);
    for (int i : {0, 1}) d->Layer(i)->OnUpdate();
    const TDocumentDigest before = DigestDocument(d->doc);
    ASSERT_TRUE(Start(*d));
    // The content (10, 10, 20, 20) of the 32-bit layer grown by one pixel on each side. Had the
    // pen layer counted, the rectangle would reach past 300 and the far stroke would move too.
    EXPECT_EQ(d->transform.GetSourceRect(), TRect(9, 9, 22, 22));
    d->transform.SetX(100);
    ASSERT_EQ(d->controller.CommitTransform(0, false, nullptr), kFlags);
    EXPECT_EQ(Pixel32(*d->Layer(0), 110, 10), kRed);
    EXPECT_EQ(Pixel32(*d->Layer(0), 10, 10), 0u);
    EXPECT_EQ(Pixel32(*d->Layer(1), 115, 15), kRed);
    EXPECT_EQ(Pixel32(*d->Layer(1), 15, 15), 0u);
    EXPECT_EQ(Pixel32(*d->Layer(1), 300, 300), kRed);
    ExpectUndoRedo(*d, before);
}

// Fifteen documents, one for each pair of kind and mode, each with a linked mask so that pixels
// and mask are both redrawn and restored. The kinds differ in where their pixels live, hence the
// switch; the pen layer takes the default branch, since its strokes are in the 32-bit image.
TEST(CommitTransform, EveryModeAndKindUndoesExactly) {
    const int32_t kinds[] = {kLayer1bpp, kLayer8bpp, kLayer32bpp, kLayer64bpp, kLayerPen};
    const ETransformStart modes[] = {ETransformStart::kFree, ETransformStart::kDistort,
                                     ETransformStart::kMesh};
    for (int32_t kind : kinds) {
        for (ETransformStart mode : modes) {
            SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(int(mode)));
            auto d = MakeDoc({{kind, -1, "a"}});
            CMangaLayer& l = *d->Layer();
            switch (kind) {
                case kLayer1bpp:
                    l.GetImage1().FillRect(40, 40, 60, 30, 1);
                    break;
                case kLayer8bpp:
                    l.GetImage8().FillRect(40, 40, 60, 30, 200);
                    break;
                case kLayer64bpp:
                    l.GetImage64().FillRect(40, 40, 60, 30, 0xFFFF123456789ABCull);
                    break;
                default:
                    l.GetImage32().FillRect(40, 40, 60, 30, kRed);
                    break;
            }
            ASSERT_NE(l.AddMask(), nullptr);
            l.GetMask()->image.FillRect(50, 50, 10, 10, 30000);
            l.SetMaskLink(1);
            l.OnUpdate();
            const TDocumentDigest before = DigestDocument(d->doc);
            // The mesh size is set before the start, and its points are edited only after it. Keep
            // this order when adding a mesh case.
            if (mode == ETransformStart::kMesh) d->transform.SetMeshSize(4, 3);
            ASSERT_TRUE(Start(*d, mode));
            if (mode == ETransformStart::kFree) {
                d->transform.SetAngle(0.4);
                d->transform.SetFlipX(true);
            } else if (mode == ETransformStart::kDistort) {
                d->transform.GetCorner(2)->x += 30;
                d->transform.GetCorner(0)->y -= 10;
            } else {
                d->transform.GetMeshPoint(1, 1)->x += 15;
            }
            ASSERT_EQ(d->controller.CommitTransform(2, false, nullptr), kFlags);
            EXPECT_EQ(d->Steps(), (TSteps{{UNDO_LAYER, "Transform"}}));
            // Without this check a commit that drew nothing would still pass the undo test below.
            EXPECT_NE(DigestDocument(d->doc), before);
            ExpectUndoRedo(*d, before);
        }
    }
}

// The tile jobs on the thread pool give the pixels of the serial draw, in every mode.
TEST(CommitTransform, SerialEqualsThreaded) {
    const ETransformStart modes[] = {ETransformStart::kFree, ETransformStart::kDistort,
                                     ETransformStart::kMesh};
    for (ETransformStart mode : modes) {
        // Slot 0 holds the serial result and slot 1 the threaded one.
        TDocumentDigest results[2];
        for (int threaded : {0, 1}) {
            auto d = MakeDoc({{kLayer32bpp, -1, "a"}});
            // Neighbouring pixels all differ, so a seam or an offset at a tile border would change
            // the digest, and 300 x 300 pixels span three tiles each way. The sum grows to
            // 33681752, which is more than 24 bits, but the OR keeps alpha at 255 because the top
            // byte is already all ones.
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 300; ++x)
                    d->Layer()->GetImage32().SetPixel(
                        x, y, 0xFF000000u | uint32_t(x * 7919 + y * 104729));
            d->Layer()->OnUpdate();
            if (mode == ETransformStart::kMesh) d->transform.SetMeshSize(4, 4);
            ASSERT_TRUE(Start(*d, mode));
            // The same edits are made in each mode, so the test relies on corners and mesh points
            // being there outside their own mode as well: the returned pointers are used
            // unchecked.
            d->transform.SetAngle(0.5);
            d->transform.SetScaleX(1.3);
            d->transform.GetCorner(1)->x += 40;
            d->transform.GetMeshPoint(2, 1)->y += 25;
            SetMultiThreaded(threaded != 0);
            const int result = d->controller.CommitTransform(2, false, nullptr);
            // The switch is global. It is set back before the assertion, because a failed
            // assertion leaves the test at once and later tests would then run serially.
            SetMultiThreaded(true);
            ASSERT_EQ(result, kFlags);
            results[threaded] = DigestDocument(d->doc);
        }
        EXPECT_EQ(results[0], results[1]) << int(mode);
    }
}

// --- Bad boxes ----------------------------------------------------------------------------------

TEST(CommitTransform, DegenerateBoxesNeverFail) {
    const struct {
        const char* name;
        TPoint2 corners[4];
    } cases[] = {
        {"collinear", {{10, 10}, {60, 10}, {110, 10}, {160, 10}}},
        {"concave", {{10, 10}, {200, 10}, {60, 40}, {10, 200}}},
        {"crossed", {{10, 10}, {200, 200}, {200, 10}, {10, 200}}},
        {"one point", {{50, 50}, {50, 50}, {50, 50}, {50, 50}}},
    };
    for (const auto& c : cases) {
        for (bool perspective : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (perspective ? " perspective" : ""));
            auto d = MakeBlock();
            const TDocumentDigest before = DigestDocument(d->doc);
            d->transform.perspective = perspective;
            ASSERT_TRUE(Start(*d, ETransformStart::kDistort));
            for (int i = 0; i < 4; ++i) *d->transform.GetCorner(i) = c.corners[i];
            // A box without a usable shape is still a valid commit: it records a step like any
            // other, and undo has to bring the block back from whatever was drawn.
            EXPECT_EQ(d->controller.CommitTransform(1, false, nullptr), kFlags);
            // This says something for the collinear box only: it has no area, so the block must be
            // gone from its old place. For the other shapes the second operand makes the check
            // pass, as their drawing is left open.
            EXPECT_EQ(
                Pixel32(*d->Layer(), 100, 100) >> 24 == 0 || std::string(c.name) != "collinear",
                true);
            ExpectUndoRedo(*d, before);
        }
    }
}

TEST(CommitTransform, ScaleZeroAndTinyDrawNothingAndUndo) {
    // Both scales count as a change, so a step is recorded although nothing visible is left. At
    // 1e-6 the 40 pixel block is 0.00004 pixels wide, and the check below lets at most a single
    // column remain.
    for (double scale : {0.0, 1e-6}) {
        auto d = MakeBlock();
        const TDocumentDigest before = DigestDocument(d->doc);
        ASSERT_TRUE(Start(*d));
        d->transform.SetScaleX(scale);
        d->transform.SetScaleY(scale);
        EXPECT_EQ(d->controller.CommitTransform(1, false, nullptr), kFlags) << scale;
        EXPECT_FALSE(d->Layer()->GetImage32().HasContent() &&
                     d->Layer()->GetPixelBoundsInDocument().w > 1)
            << scale;
        ExpectUndoRedo(*d, before);
    }
}

// Growth past the largest image side is refused: no step, the layers as before the transform.
TEST(CommitTransform, GrowthPastTheLargestSideIsRefused) {
    // Each entry pushes one edge far out in its own way: a scale of 1e6 alone would make the 40
    // pixel block 40 million pixels wide. The infinite corner must be refused like the large ones
    // instead of reaching the size arithmetic as a number.
    const struct {
        const char* name;
        ETransformStart how;
        double value;
    } cases[] = {
        {"scale", ETransformStart::kFree, 1e6},
        {"corner", ETransformStart::kDistort, 1e9},
        {"mesh point", ETransformStart::kMesh, -1e9},
        {"not finite", ETransformStart::kDistort, std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = MakeBlock();
        const TDocumentDigest before = DigestDocument(d->doc);
        if (c.how == ETransformStart::kMesh) d->transform.SetMeshSize(3, 3);
        ASSERT_TRUE(Start(*d, c.how));
        if (c.how == ETransformStart::kFree) {
            d->transform.SetScaleX(c.value);
        } else if (c.how == ETransformStart::kDistort) {
            d->transform.GetCorner(1)->x = c.value;
        } else {
            d->transform.GetMeshPoint(2, 2)->y = c.value;
        }
        EXPECT_EQ(d->controller.CommitTransform(1, false, nullptr), 0);
        EXPECT_EQ(d->undo.GetCount(), 0);
        EXPECT_FALSE(d->transform.IsActive());
        const TDocumentDigest now = DigestDocument(d->doc);
        EXPECT_TRUE(SameDocumentState(before, now)) << DescribeDigestDifference(before, now);
    }
}

// Every allocation of the commit failing in turn: either it is done, or nothing is recorded and
// the layers are as before the transform.
TEST(CommitTransform, AllocationFailuresChangeNothing) {
    int failures = 0;
    // The first 16 allocations are failed one by one, then every seventh, so 1, 2, ... 16, 23, 30,
    // which keeps the walk short. Each round builds a new document, since the earlier one may have
    // been changed by a commit that succeeded.
    for (int64_t n = 1;; n += n < 16 ? 1 : 7) {
        auto d = MakeDoc({{kLayer8bpp, -1, "s"}, {kLayer32bpp, 2, ""}, {kLayerFolder, -1, "as"}});
        d->Layer(0)->GetImage8().FillRect(20, 20, 50, 50, 200);
        d->Layer(1)->GetImage32().FillRect(30, 30, 50, 50, kRed);
        for (int i : {0, 1}) d->Layer(i)->OnUpdate();
        const TDocumentDigest before = DigestDocument(d->doc);
        ASSERT_TRUE(Start(*d));
        d->transform.SetAngle(0.5);
        d->transform.SetX(-100);  // past the left edge: the layers grow
        // Armed after the set-up and disarmed straight after the commit, so the failure can hit
        // only an allocation of the commit itself and not one made by the digests or the checks.
        ArmAllocationFailure(n);
        const int result = d->controller.CommitTransform(1, false, nullptr);
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();
        EXPECT_FALSE(d->transform.IsActive());
        if (result == 0) {
            ++failures;
            EXPECT_EQ(d->undo.GetCount(), 0) << n;
            const TDocumentDigest now = DigestDocument(d->doc);
            EXPECT_TRUE(SameDocumentState(before, now))
                << n << DescribeDigestDifference(before, now);
        } else {
            EXPECT_EQ(result, kFlags);
            ExpectUndoRedo(*d, before);
        }
        // If the failure did not fire, the commit made fewer than n allocations and the walk is
        // complete. HasFailure ends the loop at the first broken expectation, which would
        // otherwise be reported again in each round.
        if (!fired || HasFailure()) break;
    }
    // Makes sure the refusal path was really taken at least once.
    EXPECT_GT(failures, 0);
}

// --- Nudges with a selection
// ----------------------------------------------------------------------

TEST(NudgeSelectedPixels, FloatThenCommitMovesContentAndSelectionByTheRoundedTranslation) {
    auto d = MakeBlock();
    SelectRect(*d, TRect(100, 100, 20, 20));
    const TDocumentDigest before = DigestDocument(d->doc);
    // With a selection the first nudge opens a transform at once instead of leaving a waiting
    // nudge or a move offset on the layer, and no step is recorded until the commit.
    d->controller.NudgeLayers(1, 0);
    EXPECT_TRUE(d->transform.IsActive());
    EXPECT_TRUE(d->transform.IsStartedByMove());
    EXPECT_TRUE(d->transform.SelectionTravels());
    EXPECT_FALSE(d->controller.pendingNudge);
    EXPECT_FALSE(d->Layer()->HasMoveOffset());
    EXPECT_EQ(d->undo.GetCount(), 0);
    d->controller.NudgeLayers(1, 0);
    EXPECT_EQ(d->transform.GetX(), 2);
    EXPECT_EQ(d->transform.HistorySize(), 2);  // each nudge after the first is one state
    // A fractional translation: the content moves by 2.6 rounded, and so does the selection.
    d->transform.SetX(2.6);
    ASSERT_EQ(d->controller.CommitTransform(0, false, nullptr), kFlags);
    EXPECT_EQ(d->Steps(), (TSteps{{UNDO_LAYER_SELECT, "Transform"}}));
    const CMangaLayer& l = *d->Layer();
    // 2.6 rounds to 3, so the selected columns 100 to 119 arrive at 103 to 122. The mask has to
    // show the same range: had content and selection been rounded differently, the edges at
    // 102/103 and 122/123 would disagree.
    EXPECT_EQ(Pixel32(l, 102, 110), 0u);
    EXPECT_EQ(Pixel32(l, 103, 110), kRed);
    EXPECT_EQ(Pixel32(l, 122, 110), kRed);
    EXPECT_EQ(Pixel32(l, 123, 110), kRed);  // beyond the selection the block stays
    const CImageTile8& mask = d->Selection()->mask;
    EXPECT_EQ(mask.GetPixel(102, 110), 0);
    EXPECT_EQ(mask.GetPixel(103, 110), 255);
    EXPECT_EQ(mask.GetPixel(122, 110), 255);
    EXPECT_EQ(mask.GetPixel(123, 110), 0);
    ExpectUndoRedo(*d, before);
}

TEST(NudgeSelectedPixels, UndoInsideTheTransformCancelsAtTheStart) {
    auto d = MakeBlock();
    SelectRect(*d, TRect(100, 100, 20, 20));
    const TDocumentDigest before = DigestDocument(d->doc);
    d->controller.NudgeLayers(0, 10);
    d->controller.NudgeLayers(0, 10);
    // The first nudge is the start of the session, the second adds a state. Stepping back once
    // leaves y at 10 and the transform open; stepping back again finds no earlier state, so the
    // call cancels the transform and says so by returning true.
    EXPECT_FALSE(UndoTransformStep(d->transform, d->doc, &d->view));
    EXPECT_EQ(d->transform.GetY(), 10);
    EXPECT_TRUE(UndoTransformStep(d->transform, d->doc, &d->view));
    EXPECT_EQ(DigestDocument(d->doc), before);
}

// What the menus ask while a transform is open: a transform floating unapplied holds back the
// conversions and the controls that act on its layers, and commits of a floating move; an applied
// free move that moved offers its commit.
TEST(TransformAvailability, ByTheStateOfTheTransform) {
    struct TCase {
        const char* what;
        std::function<void(TDoc&)> setUp;
        // The expected answers, in the order in which the loop asks for them. The commit column is
        // the narrow one: it needs an applied move with a translation, on either axis, or a nudge
        // that waits. An applied distort that moved does not offer it, nor does a box that still
        // floats.
        bool pending, controls, commit, convert;
    };
    const TCase cases[] = {
        {"no transform", [](TDoc&) {}, false, true, false, true},
        {"free box from the menu", [](TDoc& d) { ASSERT_TRUE(Start(d)); }, true, false, false,
         false},
        {"moved free box from the menu",
         [](TDoc& d) {
             // An assertion inside a lambda leaves only the lambda, so the loop would go on to the
             // checks with no transform open.
             ASSERT_TRUE(Start(d));
             d.transform.SetX(4);
         },
         true, false, false, false},
        {"mesh from the menu", [](TDoc& d) { ASSERT_TRUE(Start(d, ETransformStart::kMesh)); }, true,
         false, false, false},
        {"applied, not moved",
         [](TDoc& d) {
             ASSERT_TRUE(Start(d, ETransformStart::kMove));
             d.transform.Apply(true);
         },
         false, true, false, true},
        {"applied and moved on y only",
         [](TDoc& d) {
             ASSERT_TRUE(Start(d, ETransformStart::kMove));
             d.transform.Apply(true);
             d.transform.SetY(-1);
         },
         false, true, true, true},
        {"applied distort that moved",
         [](TDoc& d) {
             ASSERT_TRUE(Start(d, ETransformStart::kDistort));
             d.transform.Apply(true);
             d.transform.SetX(3);
         },
         false, true, false, true},
        {"a nudge waiting", [](TDoc& d) { d.controller.pendingNudge = true; }, false, true, true,
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = MakeBlock();
        c.setUp(*d);
        EXPECT_EQ(d->controller.IsTransformPending(), c.pending);
        EXPECT_EQ(d->controller.TransformControlsEnabled(), c.controls);
        EXPECT_EQ(d->controller.TransformCommitEnabled(), c.commit);
        EXPECT_EQ(d->controller.CanConvertTo8(), c.convert);
        EXPECT_EQ(d->controller.CanConvertTo1(), c.convert);
        EXPECT_FALSE(d->controller.CanConvertTo32());  // already 32 bits
        // Runs in each case, also where no transform was opened, so cancelling must be harmless
        // then and must leave the controls enabled.
        CancelTransform(d->transform, d->doc, &d->view);
        EXPECT_TRUE(d->transform.IsIdle());
        EXPECT_TRUE(d->controller.TransformControlsEnabled());
    }
}

}  // namespace commands_transform_test
}  // namespace neet
