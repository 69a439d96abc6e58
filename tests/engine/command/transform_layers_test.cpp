// The layers under a floating transform: what each kind of layer gives its entry, what the cut
// takes from it, and that a cancel gives every layer back exactly, down to its change counts.
#include "engine/command/transform_layers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/pixel/blend.h"
#include "image/tiles/tile_image.h"
#include "image/transform/transform.h"
#include "tests/engine/command/command_fixture.h"
#include "tests/engine/document/tree_fixture.h"
#include "tests/engine/history/document_digest.h"

namespace neet {
namespace transform_layers_test {

using command_test::kH;
using command_test::kW;
using command_test::TCommandDoc;
using tree_fixture::TTreeRow;

// Builds documents row by row, starts a floating transform on them and checks the entries, work
// copies and source rectangle it captured, mostly before cancelling it. MakeDoc gives raster and
// pen rows a block at a known place, and a TSnapshot taken before StartTransform is what
// ExpectSame holds the document to after the cancel. Digest and counters are both compared, so
// putting the right bytes back is not enough. Later tests cover a changed layer order, content
// past the edge, an empty source, stepwise undo and failing allocations.
constexpr uint32_t kRed = 0xFFFF0000u;
// Alpha is full in the top 16 bits and the three words below it all differ, so a swapped or lost
// channel would change the digest.
constexpr uint64_t kWide = 0xFFFF123456789ABCull;

// Every layer's block: (20 + 30k, 30, 40, 25) for row k.
TRect BlockOf(int k) {
    // Blocks are 40 wide but only 30 apart, so neighbours overlap by 10: row 1 covers x 50 to 89
    // and row 2 covers 80 to 119.
    return TRect(20 + 30 * k, 30, 40, 25);
}

// Writes to the image that belongs to the layer's kind, in image coordinates, which match the
// document's only while the layer has no offset. Vector, text and folder layers fall to the
// default and get no block.
void FillBlock(CMangaLayer& l, const TRect& b) {
    switch (l.GetKind()) {
        case kLayer32bpp:
        case kLayerPen:
            l.GetImage32().FillRect(b.x, b.y, b.w, b.h, kRed);
            break;
        case kLayer8bpp:
            l.GetImage8().FillRect(b.x, b.y, b.w, b.h, 200);
            break;
        case kLayer1bpp:
            l.GetImage1().FillRect(b.x, b.y, b.w, b.h, 1);
            break;
        case kLayer16bpp:
            l.GetImage16().FillRect(b.x, b.y, b.w, b.h, 50000);
            break;
        case kLayer64bpp:
            l.GetImage64().FillRect(b.x, b.y, b.w, b.h, kWide);
            break;
        default:
            break;
    }
}

// Rows bottom first (tree fixture flags); ids are row + 1 and each layer holds its block.
std::unique_ptr<TCommandDoc> MakeDoc(const std::vector<TTreeRow>& rows) {
    auto d = std::make_unique<TCommandDoc>(rows[0].kind);
    // Starts at 1 because the fixture's constructor already made layer 0 from the first row's
    // kind.
    for (size_t i = 1; i < rows.size(); ++i) d->Append(rows[i].kind);
    for (size_t i = 0; i < rows.size(); ++i) {
        CMangaLayer* l = d->Layer(int(i));
        l->SetId(int32_t(i) + 1);
        tree_fixture::ApplyRow(d->doc, int(i), rows[i]);
        FillBlock(*l, BlockOf(int(i)));
        l->OnUpdate();
    }
    // Runs after the loop, when each row has its layer and id, since a row may name a parent above
    // it: in the folder test rows 1 and 2 name row 3.
    tree_fixture::FinishTree(d->doc, rows);
    d->doc.UpdateActive();
    d->view.AttachTransform(nullptr);
    return d;
}

// What a digest does not see: every layer's change counter and its tiles' change counts.
template <class Tile>
void AddCounters(std::vector<uint64_t>& out, const Tile& image) {
    out.push_back(uint64_t(image.width) << 32 | uint32_t(image.height));
    for (int r = 0; r < image.rows; ++r)
        for (int c = 0; c < image.columns; ++c) out.push_back(image.GetCounter(c, r));
}

// Entries follow list order. All five images are added whatever the layer's kind, so an image that
// a transform left behind in another depth would show up too.
std::vector<uint64_t> Counters(const CMangaEngine& doc) {
    std::vector<uint64_t> out;
    for (int i = 0; i < doc.GetLayers()->GetCount(); ++i) {
        const CMangaLayer* l = doc.GetLayer(i);
        out.push_back(uint64_t(l->GetId()));
        out.push_back(l->GetChangeCounter());
        // The 32-bit casts keep the halves apart: a negative y widened directly would sign-extend
        // and set all the bits of x.
        out.push_back(uint64_t(uint32_t(l->GetOffsetX())) << 32 | uint32_t(l->GetOffsetY()));
        AddCounters(out, l->GetImage1());
        AddCounters(out, l->GetImage8());
        AddCounters(out, l->GetImage16());
        AddCounters(out, l->GetImage32());
        AddCounters(out, l->GetImage64());
        if (l->GetMask()) AddCounters(out, l->GetMask()->image);
    }
    return out;
}

// Both halves have to match after a cancel, because pixels rewritten with the same bytes leave the
// digest equal while their change counts may have moved on.
struct TSnapshot {
    TDocumentDigest digest;
    std::vector<uint64_t> counters;
};

TSnapshot Snap(const CMangaEngine& doc) {
    return {DigestDocument(doc), Counters(doc)};
}

void ExpectSame(const TSnapshot& before, const CMangaEngine& doc) {
    const TSnapshot now = Snap(doc);
    EXPECT_TRUE(SameDocumentState(before.digest, now.digest))
        << DescribeDigestDifference(before.digest, now.digest);
    EXPECT_EQ(before.counters, now.counters);
}

// Adds the rectangle to whatever the mask already holds. The mask is written directly and not by a
// command, so the view has to be told here.
void SelectRect(TCommandDoc& d, const TRect& r) {
    CMangaSelection* s = d.Selection();
    s->mask.FillRect(r.x, r.y, r.w, r.h, 255);
    s->selectionState = CMangaSelection::kStateRect;
    d.view.OnSelectionChanged(s);
}

// Whether the document pixel of layer row holds something (its kind's image).
bool Inked(const CMangaLayer& l, int x, int y) {
    // Callers pass document coordinates, so the offset is taken off first: with an offset of -128,
    // document x -100 is image x 28.
    x -= l.GetOffsetX();
    y -= l.GetOffsetY();
    switch (l.GetKind()) {
        case kLayer32bpp:
        case kLayerPen:
            return (l.GetImage32().GetPixel(x, y) >> 24) != 0;
        case kLayer8bpp:
            return l.GetImage8().GetPixel(x, y) != 0;
        case kLayer1bpp:
            return l.GetImage1().GetPixel(x, y) != 0;
        case kLayer16bpp:
            return l.GetImage16().GetPixel(x, y) != 0;
        case kLayer64bpp:
            // A 64-bit pixel counts as ink by its alpha alone, so the word is unpacked first; a
            // nonzero word can still be fully transparent.
            return TPixel64::FromWord(l.GetImage64().GetPixel(x, y)).a != 0;
        default:
            return false;
    }
}

// --- Capture by kind ----------------------------------------------------------------------------

struct TKindCase {
    const char* name;
    int32_t kind;
    bool entry;    // gets an entry
    bool pixels;   // has a work copy of its pixels
    bool cutAway;  // loses its pixels with cut
};

// Runs 8 kinds with and without a selection, cut and copied, 32 runs in all. The 16-bit, vector
// and text kinds leave early in their runs without a selection, as the start refuses there; the
// other 26 runs go through to the cancel.
TEST(TransformCapture, EachKindGivesItsEntryAndCancelIsExact) {
    const TKindCase cases[] = {
        {"1 bit", kLayer1bpp, true, true, true},       {"8 bit", kLayer8bpp, true, true, true},
        {"32 bit", kLayer32bpp, true, true, true},     {"64 bit", kLayer64bpp, true, true, true},
        {"16 bit", kLayer16bpp, true, false, false},   {"pen", kLayerPen, true, true, true},
        {"vector", kLayerVector, false, false, false}, {"text", kLayerText, false, false, false},
    };
    for (const TKindCase& c : cases) {
        for (bool withSelection : {false, true}) {
            for (bool cut : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (withSelection ? " selection" : "") +
                             (cut ? " cut" : " copy"));
                // The kind on top, with a 32-bit layer below it that is not selected.
                auto d = MakeDoc({{kLayer32bpp, -1, ""}, {c.kind, -1, "a"}});
                const TRect block = BlockOf(1);
                // The selection is the 10 by 10 corner of a 40 by 25 block, so block offset (2, 2)
                // is inside it and (20, 20) is outside it but still inked.
                if (withSelection) SelectRect(*d, TRect(block.x, block.y, 10, 10));
                const TSnapshot before = Snap(d->doc);
                CTransform t;
                const bool started =
                    StartTransform(t, d->doc, ETransformStart::kFree, cut, &d->view);
                if (!c.pixels && !withSelection) {
                    // Nothing of these kinds counts toward the bounds.
                    EXPECT_FALSE(started);
                    EXPECT_FALSE(t.IsActive());
                    ExpectSame(before, d->doc);
                    continue;
                }
                ASSERT_TRUE(started);
                EXPECT_TRUE(t.IsActive());
                // With a selection, even a vector or text layer starts a transform: the selection
                // supplies the bounds, and the entry list stays empty.
                EXPECT_EQ(t.EntryCount(), c.entry ? 1 : 0);
                if (c.entry) {
                    EXPECT_EQ(t.GetEntryLayerIndex(0), 1);
                    const TTransformEntry& e = *t.GetEntry(0);
                    const bool any = e.work1 || e.work8 || e.work32 || e.work64;
                    // A 16-bit layer is the odd case, with an entry but no work copy.
                    EXPECT_EQ(any, c.pixels);
                }
                const TRect src = t.GetSourceRect();
                if (withSelection) {
                    // The source rectangle has a margin of one pixel on each side, so a 10 by 10
                    // selection gives 12 by 12, starting one pixel further up and left.
                    EXPECT_EQ(src, TRect(block.x - 1, block.y - 1, 12, 12));
                } else if (c.kind != kLayer16bpp) {
                    EXPECT_EQ(src, TRect(block.x - 1, block.y - 1, block.w + 2, block.h + 2));
                }
                const CMangaLayer& top = *d->Layer(1);
                // The pixel is gone only when cutting a kind that gives its pixels up. Layers
                // without an entry are skipped, as Inked answers false for them in any case.
                if (c.entry) EXPECT_EQ(Inked(top, block.x + 2, block.y + 2), !(cut && c.cutAway));
                // Outside the selection the pixels stay, cut or not.
                if (withSelection && c.kind != kLayerPen)
                    EXPECT_TRUE(Inked(top, block.x + 20, block.y + 20) || !c.pixels);
                // The layer below is never touched.
                EXPECT_TRUE(Inked(*d->Layer(0), BlockOf(0).x + 1, BlockOf(0).y + 1));
                CancelTransform(t, d->doc, &d->view);
                EXPECT_FALSE(t.IsActive());
                EXPECT_EQ(t.EntryCount(), 0);
                ExpectSame(before, d->doc);
            }
        }
    }
}

TEST(TransformCapture, WorkCopyHoldsOnlyTheSelectedPart) {
    auto d = MakeDoc({{kLayer32bpp, -1, "a"}});
    const TRect b = BlockOf(0);
    SelectRect(*d, TRect(b.x, b.y, 5, 5));
    CTransform t;
    ASSERT_TRUE(StartTransform(t, d->doc, ETransformStart::kFree, true, &d->view));
    const TTransformEntry& e = *t.GetEntry(0);
    ASSERT_TRUE(e.work32);
    // The work copy starts at this rectangle's corner, so document pixels are shifted by it. With
    // the block at (20, 30) and the margin, s is (19, 29, 7, 7), and the first selected pixel sits
    // at (1, 1) of the copy.
    const TRect s = t.GetSourceRect();
    EXPECT_EQ(e.work32->width, s.w);
    EXPECT_EQ(e.work32->GetPixel(b.x - s.x, b.y - s.y), kRed);
    EXPECT_EQ(e.work32->GetPixel(b.x + 4 - s.x, b.y + 4 - s.y), kRed);
    // Five pixels are selected, at offsets 0 to 4, so offset 5 is inked in the layer but must be
    // empty in the copy.
    EXPECT_EQ(e.work32->GetPixel(b.x + 5 - s.x, b.y - s.y), 0u);
    ASSERT_TRUE(e.mip32);
    // Halving rounds up: a width of 7 gives 4 at level 1.
    EXPECT_EQ(e.mip32->GetLevel(1)->width, (s.w + 1) / 2);
    // The cut took the selected part only.
    EXPECT_EQ(d->Layer()->GetImage32().GetPixel(b.x, b.y), 0u);
    EXPECT_EQ(d->Layer()->GetImage32().GetPixel(b.x + 5, b.y), kRed);
}

TEST(TransformCapture, MasksAreCopiedAndNeverCut) {
    for (bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "linked" : "unlinked");
        auto d = MakeDoc({{kLayer32bpp, -1, "a"}});
        CMangaLayer& l = *d->Layer();
        ASSERT_NE(l.AddMask(), nullptr);
        l.GetMask()->image.FillRect(25, 35, 10, 10, 40000);
        l.GetMask()->OnUpdate();
        l.SetMaskLink(linked ? 1 : 0);
        // Unlinked with the mask the edit target: the pixels are not taken.
        const TSnapshot before = Snap(d->doc);
        CTransform t;
        ASSERT_TRUE(StartTransform(t, d->doc, ETransformStart::kFree, true, &d->view));
        const TTransformEntry& e = *t.GetEntry(0);
        EXPECT_TRUE(e.workMask);
        EXPECT_EQ(bool(e.work32), linked);
        // The mask keeps its value although the transform was started with cut, and although the
        // entry holds a copy of it.
        EXPECT_EQ(l.GetMask()->image.GetPixel(26 - l.GetMask()->GetOffsetX(),
                                              36 - l.GetMask()->GetOffsetY()),
                  40000);
        // (30, 40) lies in both the layer's block and the mask's rectangle. A linked mask moves
        // together with the pixels, so they are cut; an unlinked one is taken alone and the pixels
        // stay.
        EXPECT_EQ(Inked(l, 30, 40), !linked);
        CancelTransform(t, d->doc, &d->view);
        ExpectSame(before, d->doc);
    }
}

TEST(TransformCapture, FolderTakesItsLookAndKeepsItsLayers) {
    // 0 top level; 1 (32 bit) and 2 (8 bit) in the folder at 3, which is selected; 2 selected too.
    auto d = MakeDoc({{kLayer32bpp, -1, ""},
                      {kLayer32bpp, 3, ""},
                      {kLayer8bpp, 3, "s"},
                      {kLayerFolder, -1, "as"}});
    const TSnapshot before = Snap(d->doc);
    CTransform t;
    ASSERT_TRUE(StartTransform(t, d->doc, ETransformStart::kFree, true, &d->view));
    // The selected layer inside the selected folder has no entry of its own.
    ASSERT_EQ(t.EntryCount(), 1);
    EXPECT_EQ(t.GetEntryLayerIndex(0), 3);
    const TTransformEntry& e = *t.GetEntry(0);
    ASSERT_TRUE(e.work32);
    // One keep for each of the two layers inside the folder, since the cut empties them although
    // neither has an entry.
    EXPECT_EQ(e.folderKeeps.size(), 2u);
    const TRect s = t.GetSourceRect();
    // The union of blocks 1 and 2 runs from x 50 to 119, which is 70 wide. The one-pixel margin
    // makes that 72 by 27, starting at (49, 29).
    EXPECT_EQ(s, TRect(BlockOf(1).x - 1, 29, 30 + 40 + 2, 27));
    EXPECT_NE(e.work32->GetPixel(BlockOf(1).x + 1 - s.x, 31 - s.y), 0u);
    // The cut emptied both inner layers; the layer outside stays.
    EXPECT_FALSE(Inked(*d->Layer(1), BlockOf(1).x + 1, 31));
    EXPECT_FALSE(Inked(*d->Layer(2), BlockOf(2).x + 1, 31));
    EXPECT_TRUE(Inked(*d->Layer(0), BlockOf(0).x + 1, 31));
    CancelTransform(t, d->doc, &d->view);
    ExpectSame(before, d->doc);
}

// Restore finds each layer by its id, so a cancel after the list order changed still gives
// every layer its own pixels back.
TEST(TransformCapture, CancelAfterTheOrderChangedFindsLayersById) {
    auto d = MakeDoc({{kLayer32bpp, -1, "s"}, {kLayer8bpp, -1, "as"}});
    const std::vector<uint64_t> counters0 = Counters(d->doc);
    CTransform t;
    ASSERT_TRUE(StartTransform(t, d->doc, ETransformStart::kFree, true, &d->view));
    ASSERT_EQ(t.EntryCount(), 2);
    // Shows that the cut emptied this layer, so the ink found after the cancel must come from the
    // restore.
    EXPECT_FALSE(Inked(*d->Layer(0), BlockOf(0).x + 1, 31));
    ASSERT_TRUE(d->doc.layers.Move(0, 1));
    d->doc.RebuildParentIndices();
    // Taken while the layers are still cut, so the last check shows that the cancel did change the
    // document.
    const TSnapshot swapped = Snap(d->doc);
    CancelTransform(t, d->doc, &d->view);
    // Layer id 1 (32 bit) is now at position 1 and has its block back; id 2 likewise.
    const CMangaLayer* first = d->doc.GetLayerById(1);
    const CMangaLayer* second = d->doc.GetLayerById(2);
    EXPECT_TRUE(first->Is32bpp());
    EXPECT_TRUE(Inked(*first, BlockOf(0).x + 1, 31));
    EXPECT_TRUE(Inked(*second, BlockOf(1).x + 1, 31));
    EXPECT_NE(Snap(d->doc).digest, swapped.digest);
}

// Content past the document's edge is inside the bounds and comes back whole.
TEST(TransformCapture, ContentBeyondTheDocumentEdgeComesBack) {
    auto d = MakeDoc({{kLayer32bpp, -1, "a"}});
    CMangaLayer& l = *d->Layer();
    ASSERT_TRUE(l.MoveTarget(-100, -50));
    l.GetImage32().FillRect(0, 0, 300, 200, kRed);  // from (-128, -128) of the document
    l.OnUpdate();
    const TSnapshot before = Snap(d->doc);
    CTransform t;
    ASSERT_TRUE(StartTransform(t, d->doc, ETransformStart::kFree, true, &d->view));
    // The filled area starts at document x -128, so bounds clipped to the document would start at
    // 0 and fail here.
    EXPECT_LT(t.GetSourceRect().x, 0);
    EXPECT_FALSE(Inked(l, -100, -100));
    CancelTransform(t, d->doc, &d->view);
    ExpectSame(before, d->doc);
}

TEST(TransformCapture, EmptySourceStartsNoTransform) {
    for (auto how : {ETransformStart::kMove, ETransformStart::kFree, ETransformStart::kDistort,
                     ETransformStart::kMesh}) {
        auto d = MakeDoc({{kLayer32bpp, -1, "a"}});
        d->Layer()->GetImage32().ClearToDefault();
        d->Layer()->OnUpdate();
        CTransform t;
        // A value set beforehand marks the transform, so a start that resets it before noticing
        // the empty source is caught below.
        t.SetX(4);
        EXPECT_FALSE(StartTransform(t, d->doc, how, true, &d->view));
        EXPECT_FALSE(t.IsActive());
        EXPECT_EQ(t.EntryCount(), 0);
        EXPECT_EQ(t.GetX(), 4);  // the transform is as it was
    }
}

TEST(TransformCapture, UndoStepsBackThenCancels) {
    auto d = MakeDoc({{kLayer32bpp, -1, "a"}});
    const TSnapshot before = Snap(d->doc);
    CTransform t;
    ASSERT_TRUE(StartTransform(t, d->doc, ETransformStart::kFree, true, &d->view));
    // Each push saves the state before the change that follows it: the first holds no flip, the
    // second the X flip alone.
    t.PushState();
    t.SetFlipX(true);
    t.PushState();
    t.SetFlipY(true);
    // Returns false while a saved state was there to step back to. The third call finds none left,
    // cancels the transform and returns true.
    EXPECT_FALSE(UndoTransformStep(t, d->doc, &d->view));
    EXPECT_FALSE(t.GetFlipY());
    EXPECT_TRUE(t.GetFlipX());
    EXPECT_FALSE(UndoTransformStep(t, d->doc, &d->view));
    EXPECT_FALSE(t.GetFlipX());
    EXPECT_TRUE(t.IsActive());
    EXPECT_TRUE(UndoTransformStep(t, d->doc, &d->view));
    EXPECT_FALSE(t.IsActive());
    ExpectSame(before, d->doc);
}

// Every allocation of the capture failing in turn: the start refuses and nothing changed.
TEST(TransformCapture, AllocationFailuresChangeNothing) {
    auto d = MakeDoc({{kLayer32bpp, -1, "s"},
                      {kLayer8bpp, -1, "s"},
                      {kLayer32bpp, 3, ""},
                      {kLayerFolder, -1, "as"}});
    // The selection crosses all three blocks but holds none of them whole, so each layer has both
    // pixels to cut and pixels to keep.
    SelectRect(*d, TRect(10, 20, 100, 30));
    const TSnapshot before = Snap(d->doc);
    int failures = 0;
    // Each round makes the next allocation fail, counted from the arming. The loop ends with the
    // first round that finishes before reaching the nth allocation, which must be a normal start.
    for (int64_t n = 1;; ++n) {
        CTransform t;
        ArmAllocationFailure(n);
        const bool started = StartTransform(t, d->doc, ETransformStart::kFree, true, &d->view);
        const bool fired = AllocationFailureFired();
        // Disarmed before anything else runs, as the checks and the cancel allocate too and must
        // not hit the fault. Whether it fired is read first.
        DisarmAllocationFailure();
        if (!fired) {
            EXPECT_TRUE(started);
            CancelTransform(t, d->doc, &d->view);
            ExpectSame(before, d->doc);
            break;
        }
        // A failed allocation need not refuse the start. If the transform did begin, it is
        // cancelled, and either way the document must match the snapshot.
        if (!started) {
            ++failures;
            EXPECT_FALSE(t.IsActive());
        } else {
            CancelTransform(t, d->doc, &d->view);
        }
        ExpectSame(before, d->doc);
        // Later rounds reuse this document, so after one mismatch they would only repeat the
        // failure.
        if (HasFailure()) break;
    }
    // Without this the test could pass even if no failed allocation ever made a start refuse.
    EXPECT_GT(failures, 0);
}

}  // namespace transform_layers_test
}  // namespace neet
