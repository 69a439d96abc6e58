// The bucket command on a controller's document: one step per fill that undoes byte-exact, the
// options (tolerance, erase, expand, anti-aliasing, reference mode, settings out of range), the
// selection's limits, the mask target and the layers it refuses; and gap closing over outlines
// with breaks of every width.
#include "tools/fill/bucket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/system/alloc_fault.h"
#include "canvas/controller/tool_command_hooks.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "tests/canvas/controller/controller_fixture.h"
#include "tools/fill/flood_fill.h"
#include "tools/fill/gap_close.h"
#include "tools/fill/wand.h"

namespace neet {
namespace {

using controller_test::kH;
using controller_test::kW;
using controller_test::TControllerDoc;

// Opaque black, which the line check tests also use as line art. It differs from the paint, so
// outline and fill can be counted separately.
constexpr uint32_t kInk = 0xff000000u;
constexpr uint32_t kPaint = 0xff2040c0u;
// The outline's box and the area inside it.
const TRect kBox(20, 20, 60, 40);
// The box less its one-pixel outline on each side: 58 by 38, or 2204 pixels. Many expected counts
// below are built from it.
const TRect kInside(21, 21, 58, 38);

// Draws four one-pixel strips inside the rectangle's edge. The corners are painted twice, which is
// why the tests count 2w + 2h - 4 ink pixels: 196 for the 60 by 40 box.
void Outline(CImageTile32& image, const TRect& r, uint32_t colour) {
    image.FillRect(r.x, r.y, r.w, 1, colour);
    image.FillRect(r.x, r.y + r.h - 1, r.w, 1, colour);
    image.FillRect(r.x, r.y, 1, r.h, colour);
    image.FillRect(r.x + r.w - 1, r.y, 1, r.h, colour);
}

// Copies the image row by row into a plain vector, so a later comparison does not depend on how
// the tiles are stored.
std::vector<uint32_t> Pixels(const CImageTile32& image) {
    std::vector<uint32_t> out(size_t(image.width) * size_t(image.height));
    uint32_t* p = out.data();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) *p++ = image.GetPixel(x, y);
    return out;
}

// Matches the whole 32-bit value, so a softened edge pixel with the paint's hue but less alpha is
// not counted.
int CountEqual(const CImageTile32& image, uint32_t colour) {
    int n = 0;
    for (uint32_t p : Pixels(image)) n += p == colour;
    return n;
}

// Gives an empty string when nothing can be undone, so a comparison with a label then fails
// instead of reading an empty list.
std::string NewestLabel(TControllerDoc& d) {
    const std::vector<int> kept = d.undo->GetUndoableSlots();
    return kept.empty() ? std::string() : d.undo->GetUndoItem(kept.back())->label;
}

// The layer must already have a mask, because the pointer is used without a check. Values are in
// row order, so the pixel at (x, y) is at y * width + x.
std::vector<uint16_t> MaskPixels(TControllerDoc& d) {
    const CImageTile16& mask = d.Layer()->GetMask()->image;
    std::vector<uint16_t> out(size_t(mask.width) * size_t(mask.height));
    uint16_t* p = out.data();
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) *p++ = mask.GetPixel(x, y);
    return out;
}

// Sets every bucket option that could alter a count, so a test states only what it changes. The
// plain setup is an exact match over the merged canvas, with no growth, no softened edge and no
// gap closing.
struct TBucketDoc : TControllerDoc {
    explicit TBucketDoc(int32_t kind = kLayer32bpp) : TControllerDoc(kind) {
        Options().foreColor = kPaint;
        Options().transparent = 0;
        Options().bucketAntialias = 0;
        Options().bucketExpand = 0;
        Options().bucketTolerance = 1;
        Options().bucketReference = 0;
        Options().bucketGapClose = 0;
    }
    CImageTile32& Image(int i = 0) { return Layer(i)->GetImage32(); }
    // Calls the command directly and not through the controller's hook table, which has a test of
    // its own further down.
    int Click(int x, int y) { return FillBucket(*ctl, x, y); }
};

// The counts tie the fill down from both sides: 2204 painted pixels inside, 196 ink pixels left on
// the outline, and a sample outside still transparent. A single undo must then restore the saved
// pixels exactly.
TEST(BucketTest, TheInsideOfAnOutlineFillsAsOneStepThatUndoesByteExact) {
    TBucketDoc d;
    Outline(d.Image(), kBox, kInk);
    const std::vector<uint32_t> before = Pixels(d.Image());
    EXPECT_NE(d.Click(50, 40), 0);
    EXPECT_EQ(d.undo->GetCount(), 1);
    EXPECT_EQ(NewestLabel(d), "Fill (Bucket)");
    EXPECT_EQ(CountEqual(d.Image(), kPaint), kInside.w * kInside.h);
    EXPECT_EQ(CountEqual(d.Image(), kInk), 2 * kBox.w + 2 * kBox.h - 4) << "the outline stays";
    EXPECT_EQ(d.Image().GetPixel(10, 10), 0u) << "the outside stays";
    d.undo->Undo(d.doc.get(), d.view.get(), nullptr);
    EXPECT_EQ(Pixels(d.Image()), before);
}

// The ground is opaque, so ink, ground, insides and paint are four distinct colours and each can
// be counted alone.
constexpr uint32_t kGrey = 0xff808080u;
constexpr uint32_t kWhite = 0xffffffffu;
// Right of kBox, sharing no pixel with it.
const TRect kBox2(120, 20, 60, 40);
// The same size as the first inside, so one expected count serves both boxes.
const TRect kInside2(121, 21, 58, 38);

// Grey ground with two ink outlines whose insides are white.
void TwoWhiteBoxes(CImageTile32& image) {
    // The ground goes first because it covers the whole image and would wipe out the boxes.
    image.FillRect(0, 0, image.width, image.height, kGrey);
    for (const TRect& box : {kBox, kBox2}) {
        Outline(image, box, kInk);
        image.FillRect(box.x + 1, box.y + 1, box.w - 2, box.h - 2, kWhite);
    }
}

// The colour under the first point decides what the drag fills. Later points on ink or grey are
// passed over, and a point in a region already painted adds no second step.
TEST(BucketDragTest, EveryRegionOfThePressedColourTheDragCrossesFillsAsAStepOfItsOwn) {
    // Neither NaN nor 1e12 or 1e300 has a value as an int, and converting such a number is
    // undefined in C++, so these points must be dropped before they become pixel positions.
    const double nan = std::nan("");
    struct TCase {
        const char* name;
        std::vector<TPoint2> points;
        int first, second;  // painted pixels in each box's inside
        int grey;           // grey pixels left
        int steps;          // one per region filled
    };
    const int inside = kInside.w * kInside.h;
    // The grey left after drawing is the document less both boxes with their outlines, 2 * 2400
    // pixels. It stays whole unless the drag was pressed on grey.
    const int ground = kW * kH - 2 * (kBox.w * kBox.h);
    const TCase cases[] = {
        {"across both boxes, over ink and grey",
         {{50, 40}, {80, 40}, {100, 40}, {120, 40}, {150, 40}},
         inside,
         inside,
         ground,
         2},
        {"twice through the first box fills it once",
         {{50, 40}, {60, 45}, {55, 30}},
         inside,
         0,
         ground,
         1},
        {"pressed on grey: the white insides are another colour",
         {{5, 5}, {50, 40}, {150, 40}},
         0,
         0,
         0,
         1},
        {"points outside the document or not numbers start nothing",
         {{50, 40}, {-10, 40}, {nan, 40}, {150, nan}, {1e12, 40}, {150, 1e300}},
         inside,
         0,
         ground,
         1},
    };
    for (const TCase& c : cases) {
        TBucketDoc d;
        TwoWhiteBoxes(d.Image());
        const std::vector<uint32_t> before = Pixels(d.Image());
        EXPECT_NE(FillBucketDrag(*d.ctl, c.points, false), 0) << c.name;
        // Each region has its own step, so the count also shows that no step was recorded for a
        // point that filled nothing.
        EXPECT_EQ(d.undo->GetCount(), c.steps) << c.name;
        for (int step : d.undo->GetUndoableSlots())
            EXPECT_EQ(d.undo->GetUndoItem(step)->label, "Fill (Bucket)") << c.name;
        int first = 0, second = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Paint is sorted by the box it lies in. Paint on the outlines or the ground falls
                // in neither count, but the grey count below catches it on the ground.
                if (d.Image().GetPixel(x, y) != kPaint) continue;
                first += kInside.Contains(x, y);
                second += kInside2.Contains(x, y);
            }
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(second, c.second) << c.name;
        EXPECT_EQ(CountEqual(d.Image(), kGrey), c.grey) << c.name;
        // Undoing exactly as many times as there are steps must bring back the first picture,
        // which also shows that the steps together cover every changed pixel.
        for (int k = 0; k < c.steps; ++k) d.undo->Undo(d.doc.get(), d.view.get(), nullptr);
        EXPECT_EQ(Pixels(d.Image()), before) << c.name;
    }
}

// Undo takes a drag back one region at a time, the last region first.
TEST(BucketDragTest, UndoTakesTheRegionsBackOneAtATime) {
    TBucketDoc d;
    TwoWhiteBoxes(d.Image());
    const std::vector<uint32_t> before = Pixels(d.Image());
    // The middle point lies on the grey between the boxes and fills nothing, so three points make
    // two steps.
    EXPECT_NE(FillBucketDrag(*d.ctl, {{50, 40}, {100, 40}, {150, 40}}, false), 0);
    ASSERT_EQ(d.undo->GetCount(), 2);
    EXPECT_EQ(d.Image().GetPixel(50, 40), kPaint);
    EXPECT_EQ(d.Image().GetPixel(150, 40), kPaint);
    d.undo->Undo(d.doc.get(), d.view.get(), nullptr);
    EXPECT_EQ(d.Image().GetPixel(50, 40), kPaint);
    // After one undo only the second box is white again. A drag stored as a single step would have
    // cleared both here.
    EXPECT_EQ(d.Image().GetPixel(150, 40), kWhite);
    d.undo->Undo(d.doc.get(), d.view.get(), nullptr);
    EXPECT_EQ(Pixels(d.Image()), before);
}

TEST(BucketDragTest, APressOutsideTheDocumentOrSelectionRecordsNothing) {
    TBucketDoc d;
    TwoWhiteBoxes(d.Image());
    const double nan = std::nan("");
    // The later point is a good one in every case but the empty list, so the press alone is what
    // stops the drag. `kW` is the first column outside the document.
    for (const std::vector<TPoint2>& points : {std::vector<TPoint2>{},
                                               {{-1, 40}, {50, 40}},
                                               {{nan, nan}, {50, 40}},
                                               {{kW, 40}, {150, 40}}}) {
        EXPECT_EQ(FillBucketDrag(*d.ctl, points, false), 0);
        EXPECT_EQ(d.undo->GetCount(), 0);
    }
    // A selection over the first box: the drag's points in the second start nothing.
    CMangaSelection* selection = d.doc->GetSelection(d.doc->currentSelection);
    // The refused drags left the document as it was, so it is used again. The selection covers x
    // 20 to 79, while the second box begins at 120.
    selection->mask.FillRect(kBox.x, kBox.y, kBox.w, kBox.h, 255);
    EXPECT_NE(FillBucketDrag(*d.ctl, {{50, 40}, {150, 40}}, false), 0);
    EXPECT_EQ(d.Image().GetPixel(150, 40), kWhite);
    EXPECT_EQ(d.Image().GetPixel(50, 40), kPaint);
}

// The line check: a click or a drag pressed on black line art fills nothing unless Ctrl is held
// for the drag; off, the line itself fills.
TEST(BucketTest, TheLineCheckKeepsTheBucketOffBlackLineArt) {
    struct TCase {
        bool check;
        bool drag;
        bool ctrl;
        bool fills;
    };
    const TCase cases[] = {
        {true, false, false, false}, {false, false, false, true}, {true, true, false, false},
        {true, true, true, true},    {false, true, false, true},
    };
    for (const TCase& c : cases) {
        TBucketDoc d;
        TwoWhiteBoxes(d.Image());
        d.Options().bucketLineCheck = c.check;
        // (20, 40) is on the left side of the first outline, and the drag goes on down the same
        // line, so it does not leave the ink.
        const int flags =
            c.drag ? FillBucketDrag(*d.ctl, {{20, 40}, {20, 50}}, c.ctrl) : d.Click(20, 40);
        EXPECT_EQ(flags != 0, c.fills) << c.check << c.drag << c.ctrl;
        // Checked before the second click below, which would add a step of its own.
        EXPECT_EQ(d.undo->GetCount(), c.fills ? 1 : 0);
        EXPECT_EQ(d.Image().GetPixel(20, 40), c.fills ? kPaint : kInk);
        // Off the line the check never matters.
        EXPECT_NE(d.Click(50, 40), 0);
    }
}

// Each unit moves all four sides by one pixel. At -3 the fill is 52 by 32, at 0 it is the inside's
// 58 by 38, and at 3 it is 64 by 44.
TEST(BucketTest, ExpandGrowsOrShrinksTheRegionByItsPixels) {
    for (int expand = -3; expand <= 3; ++expand) {
        TBucketDoc d;
        Outline(d.Image(), kBox, kInk);
        d.Options().bucketExpand = expand;
        EXPECT_NE(d.Click(50, 40), 0) << expand;
        EXPECT_EQ(CountEqual(d.Image(), kPaint),
                  (kInside.w + 2 * expand) * (kInside.h + 2 * expand))
            << expand;
        // Only a shrunk fill is checked for the whole outline, because growing by 1 already paints
        // over it: 60 by 40 is the box itself.
        if (expand < 0) {
            EXPECT_EQ(CountEqual(d.Image(), kInk), 2 * kBox.w + 2 * kBox.h - 4)
                << "a shrunk fill leaves the border";
        }
    }
}

// The two halves differ by a known amount, so one click paints either the left half or everything.
// Tolerance 2 allows a channel sum of 6 but not 7. Tolerance 1 is an exact match, so a difference
// of 1 already separates the halves. A setting of 1000 is held to 254, which is still enough to
// join grey and black.
TEST(BucketTest, ToleranceDecidesExactlyOnItsLimit) {
    struct TCase {
        uint32_t right;
        int tolerance;
        bool both;
    };
    const TCase cases[] = {
        {0xff808086u, 2, true},   // channel sum 6 = 3 * 2
        {0xff808087u, 2, false},  // 7
        {0xff808081u, 1, false},  // 1 is exact
        {0xff808081u, 2, true},
        {0xff808081u, -40, false},  // settings out of range keep to the bar's 1..254
        {0xff000000u, 1000, true},
    };
    for (const TCase& c : cases) {
        TBucketDoc d;
        d.Image().FillRect(0, 0, kW / 2, kH, 0xff808080u);
        // The width is the remainder and not another half, so the right part reaches the last
        // column even if the width is odd.
        d.Image().FillRect(kW / 2, 0, kW - kW / 2, kH, c.right);
        d.Options().bucketTolerance = c.tolerance;
        EXPECT_NE(d.Click(5, 5), 0);
        EXPECT_EQ(CountEqual(d.Image(), kPaint), (c.both ? kW : kW / 2) * kH)
            << std::hex << c.right << std::dec << " " << c.tolerance;
    }
}

TEST(BucketTest, EraseClearsAndAntialiasingOnlyAddsAroundTheRegion) {
    TBucketDoc erase;
    // White under the outline makes erased pixels countable: without it the transparent ground
    // would count as erased too.
    erase.Image().FillRect(0, 0, kW, kH, 0xffffffffu);
    Outline(erase.Image(), kBox, kInk);
    erase.Options().bucketErase = 1;
    EXPECT_NE(erase.Click(50, 40), 0);
    EXPECT_EQ(CountEqual(erase.Image(), 0u), kInside.w * kInside.h);

    TBucketDoc smooth;
    Outline(smooth.Image(), kBox, kInk);
    smooth.Options().bucketAntialias = 1;
    smooth.Options().bucketExpand = 99;  // held to 3
    EXPECT_NE(smooth.Click(50, 40), 0);
    const CImageTile32& image = smooth.Image();
    // With the growth held to 3 the solid part is 64 by 44. Softening must not eat into it, so the
    // count is the same as without anti-aliasing.
    EXPECT_EQ(CountEqual(image, kPaint), (kInside.w + 6) * (kInside.h + 6));
    int partial = 0;
    // What is left after paint, transparent and ink are the blended pixels.
    for (uint32_t p : Pixels(image)) partial += p != kPaint && p != 0 && p != kInk;
    EXPECT_GT(partial, 0) << "the edge is softened outside the full region";
}

// The outline is on the lower layer and the click goes to an empty layer above it. The size of the
// fill therefore tells which picture was searched: 2204 pixels if the outline was seen, the whole
// canvas if not.
TEST(BucketTest, ReferenceModesSearchTheCanvasTheLayerOrTheMarkedLayers) {
    struct TCase {
        int mode;
        bool markLines;
        int filled;
    };
    const TCase cases[] = {
        {0, false, kInside.w * kInside.h},
        {1, false, kW * kH},  // the current layer is empty
        {2, false, kW * kH},  // nothing marked: every layer hidden
        {2, true, kInside.w * kInside.h},
    };
    for (const TCase& c : cases) {
        TBucketDoc d;
        Outline(d.Image(0), kBox, kInk);
        d.Layer(0)->SetReference(c.markLines ? 1 : 0);
        int index = 0;
        ASSERT_NE(d.doc->AddLayer(&index, true, false), nullptr);
        // From here on the click paints into the new layer, so the counts read that layer's image
        // and not the one with the outline.
        d.doc->SetActiveLayer(index);
        d.Options().bucketReference = c.mode;
        EXPECT_NE(d.Click(50, 40), 0);
        EXPECT_EQ(CountEqual(d.Image(index), kPaint), c.filled) << c.mode << c.markLines;
        EXPECT_EQ(d.Layer(0)->GetVisible(), 1) << "visibility is restored";
        EXPECT_EQ(d.Layer(index)->GetVisible(), 1);
        EXPECT_EQ(d.undo->GetCount(), 1);
    }
}

TEST(BucketTest, ASelectionLimitsTheFillAndRefusesClicksOutsideIt) {
    TBucketDoc d;
    Outline(d.Image(), kBox, kInk);
    CMangaSelection* selection = d.doc->GetSelection(d.doc->currentSelection);
    ASSERT_NE(selection, nullptr);
    // A 10 by 10 patch wholly inside the box. The click's region would be 2204 pixels, and only
    // the 100 under the patch may be painted.
    selection->mask.FillRect(30, 25, 10, 10, 255);
    // This point is within the document but not selected. It comes first, so the empty undo list
    // shows that a refused click leaves no step.
    EXPECT_EQ(d.Click(5, 5), 0);
    EXPECT_EQ(d.undo->GetCount(), 0);
    EXPECT_NE(d.Click(32, 27), 0);
    EXPECT_EQ(CountEqual(d.Image(), kPaint), 100);
    EXPECT_EQ(d.Image().GetPixel(29, 27), 0u);
}

TEST(BucketTest, ALayerMaskBeingEditedIsSearchedAndFilledUnderItsOwnLabel) {
    TBucketDoc d;
    Outline(d.Image(), kBox, kInk);
    d.doc->AddMaskToActive();
    ASSERT_NE(d.Layer()->GetMask(), nullptr);
    // From here the mask and not the pixels is the layer's target, so the fill has to leave the
    // layer's image as it is.
    d.Layer()->SetEditTarget(1);
    ASSERT_TRUE(d.Layer()->IsMaskActive());
    const std::vector<uint32_t> pixels = Pixels(d.Image());
    const std::vector<uint16_t> maskBefore = MaskPixels(d);
    d.Options().bucketReference = 0;  // a mask is searched whatever the mode
    EXPECT_NE(d.Click(50, 40), 0);
    EXPECT_EQ(NewestLabel(d), "Fill Mask (Bucket)");
    EXPECT_EQ(Pixels(d.Image()), pixels);
    const CImageTile16& mask = d.Layer()->GetMask()->image;
    // The saved values are in row order, so row 40, column 50 is at 40 * kW + 50. This relies on
    // the mask being as wide as the document.
    EXPECT_NE(mask.GetPixel(50, 40), maskBefore[size_t(40) * kW + 50]);
    // (0, 0) is outside the outline. Both points end up equal because the mask itself holds no
    // outline that could stop the fill.
    EXPECT_EQ(mask.GetPixel(0, 0), mask.GetPixel(50, 40))
        << "the mask, not the outline, is searched";
    d.undo->Undo(d.doc.get(), d.view.get(), nullptr);
    EXPECT_EQ(MaskPixels(d), maskBefore);
}

TEST(BucketTest, LayersItCannotWriteAndPointsOutsideRecordNothing) {
    struct TCase {
        const char* name;
        int32_t kind;
        bool hide, lock;
        int x, y;
    };
    const TCase cases[] = {
        {"hidden", kLayer32bpp, true, false, 5, 5},
        {"locked", kLayer32bpp, false, true, 5, 5},
        {"16-bit", kLayer16bpp, false, false, 5, 5},
        {"vector", kLayerVector, false, false, 5, 5},
        {"text", kLayerText, false, false, 5, 5},
        {"left of the canvas", kLayer32bpp, false, false, -1, 5},
        {"below the canvas", kLayer32bpp, false, false, 5, kH},
    };
    for (const TCase& c : cases) {
        // The refusal must not depend on the options, so each case runs with every reference mode,
        // with and without gap closing: 42 fresh documents in all.
        for (const int reference : {0, 1, 2}) {
            for (const int gap : {0, 4}) {
                TBucketDoc d(c.kind);
                d.Layer()->SetVisible(c.hide ? 0 : 1);
                d.Layer()->SetLocked(c.lock ? 1 : 0);
                d.Options().bucketReference = reference;
                d.Options().bucketGapClose = gap;
                EXPECT_EQ(d.Click(c.x, c.y), 0) << c.name;
                EXPECT_EQ(d.undo->GetCount(), 0) << c.name << " " << reference << " " << gap;
            }
        }
    }
}

TEST(BucketTest, TheHookTableReachesTheBucket) {
    TBucketDoc d;
    TToolCommandHooks& hooks = ToolCommandHooks();
    // The table is shared by the whole test program, so a copy is kept and put back at the end.
    // The checks in between are EXPECTs, since a failed ASSERT would leave the test before the
    // restore.
    const TToolCommandHooks saved = hooks;
    InstallBucketTools();
    // Goes through the controller, so it works only if the installed hook is called. The blank
    // layer is one region, and the whole canvas is painted.
    EXPECT_NE(d.ctl->FillBucket(5, 5), 0);
    EXPECT_EQ(CountEqual(d.Image(), kPaint), kW * kH);
    EXPECT_NE(d.ctl->SelectAuto(5, 5, 0), 0);
    EXPECT_EQ(NewestLabel(d), "Select (Auto)");
    hooks = saved;
}

// --- Gap closing ---------------------------------------------------------------------------

// A box outline whose right side has a break of `gap` rows.
const TRect kGapBox(40, 40, 160, 100);
// The column of the box's right side: the box starts at 40 and is 160 wide, so its last column is
// 199.
constexpr int kBreakX = 40 + 160 - 1;
// The widest break tested, 40 rows, covers rows 70 to 109 and so stays within the side, which runs
// from 40 to 139.
constexpr int kBreakY = 70;

// Walks every break width from 1 to 40 for each gap, so the limit is met from both sides even for
// gap 15, where 30 holds and 31 leaks. For gap 4 a break of 8 rows is closed and one of 9 is not.
TEST(BucketGapTest, BreaksUpToTwiceTheGapNeverLeakAndWiderOnesLeakAsWithout) {
    for (const int gap : {2, 4, 8, 12, 15}) {
        for (int width = 1; width <= 40; ++width) {
            TBucketDoc d;
            Outline(d.Image(), kGapBox, kInk);
            d.Image().FillRect(kBreakX, kBreakY, 1, width, 0);
            CToolOptions options = d.Options();
            // Searches the current layer alone, and `SearchBucketRegion` returns the region as a
            // mask, so nothing is painted and the two searches see the same picture.
            options.bucketReference = 1;
            options.bucketGapClose = 0;
            CImageTile8 plain, closed;
            ASSERT_TRUE(SearchBucketRegion(*d.doc, options, 100, 90, nullptr, plain));
            options.bucketGapClose = gap;
            ASSERT_TRUE(SearchBucketRegion(*d.doc, options, 100, 90, nullptr, closed));
            // The corner of the document is outside the box, so it is in the region only if the
            // fill got out through the break.
            const bool leaks = closed.GetPixel(0, 0) != 0;
            ASSERT_EQ(leaks, width > 2 * gap) << "gap " << gap << " break " << width;
            if (leaks) {
                // Once the fill leaks, gap closing must not change its shape: the region has to
                // match the plain search pixel for pixel.
                int differ = 0;
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x)
                        differ += (plain.GetPixel(x, y) != 0) != (closed.GetPixel(x, y) != 0);
                ASSERT_EQ(differ, 0) << "gap " << gap << " break " << width;
                continue;
            }
            const TRect bounds = closed.GetContentBounds();
            // A closed fill may cover the break in the wall's own column but nothing beyond it, so
            // its bounds end at x = 200 at the latest.
            ASSERT_GE(bounds.x, kGapBox.x) << gap << " " << width;
            ASSERT_LE(bounds.x + bounds.w, kGapBox.x + kGapBox.w) << gap << " " << width;
            // The break itself is filled: plugged, or walked into up to the closed wall.
            for (int y = kBreakY; y < kBreakY + width; ++y)
                ASSERT_NE(closed.GetPixel(kBreakX, y), 0) << gap << " " << width << " " << y;
        }
    }
}

TEST(BucketGapTest, AGapClosedFillIsOneStepAndSeedsOutsideFail) {
    TBucketDoc d;
    Outline(d.Image(), kGapBox, kInk);
    // Three rows are well within the 8 that gap 4 closes.
    d.Image().FillRect(kBreakX, kBreakY, 1, 3, 0);
    d.Options().bucketGapClose = 4;
    EXPECT_NE(d.Click(100, 90), 0);
    EXPECT_EQ(d.undo->GetCount(), 1);
    EXPECT_EQ(d.Image().GetPixel(0, 0), 0u);
    EXPECT_EQ(d.Image().GetPixel(100, 90), kPaint);

    CImageTile8 bank(16, 16), region(16, 16);
    // Column 16 is the first one outside a 16 pixel wide bank, so the seed is refused although the
    // gap is valid. The next call has a good seed and a gap of 0.
    EXPECT_FALSE(FillBankRegion(16, 0, nullptr, bank, region, 2));
    EXPECT_FALSE(FillBankRegion(0, 0, nullptr, bank, region, 0)) << "gap 0 is off";
    // Neither refused call may leave anything in the region, not even a part of it.
    EXPECT_FALSE(region.HasContent());
}

// --- The magic wand ----------------------------------------------------------------------------

int CountSelected(TControllerDoc& d) {
    // Counts fully selected pixels only. A partly selected pixel, with a value between 0 and 255,
    // is left out.
    const CImageTile8& mask = d.doc->GetSelection(d.doc->currentSelection)->mask;
    int n = 0;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) n += mask.GetPixel(x, y) == 255;
    return n;
}

// Keeps every value, partial ones included, so the undo checks compare more than the count of
// selected pixels.
std::vector<uint8_t> SelectionBytes(TControllerDoc& d) {
    const CImageTile8& mask = d.doc->GetSelection(d.doc->currentSelection)->mask;
    std::vector<uint8_t> out;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) out.push_back(mask.GetPixel(x, y));
    return out;
}

// `combine` picks how the found region joins the old selection: 0 replaces it, 1 adds, 2 takes
// away and 3 keeps the overlap. The added 10 by 10 patch lies clear of the box, so its 100 pixels
// are simply summed. The overlap is 30 columns by 29 rows, because the old selection ends at row
// 59, which is the outline.
TEST(WandTest, TheFourCombineModesEachRecordOneStepThatUndoesByteExact) {
    const int inside = kInside.w * kInside.h;
    struct TCase {
        int combine;
        TRect before;
        const char* label;
        int selected;
    };
    const TCase cases[] = {
        {0, TRect(0, 0, 10, 10), "Select (Auto)", inside},
        {1, TRect(0, 0, 10, 10), "Select (+Auto)", inside + 100},
        {2, TRect(0, 0, kW, kH), "Select (-Auto)", kW * kH - inside},
        // The click lies in the selection, so the selection is no wall of the merged search.
        {3, TRect(40, 30, 30, 30), "Select (&Auto)", 30 * 29},
    };
    for (const TCase& c : cases) {
        // The document has one layer, so searching the merged canvas and searching the layer must
        // select the same pixels.
        for (const int reference : {0, 1}) {
            TBucketDoc d;
            Outline(d.Image(), kBox, kInk);
            d.Options().wandReference = reference;
            d.doc->GetSelection(d.doc->currentSelection)
                ->mask.FillRect(c.before.x, c.before.y, c.before.w, c.before.h, 255);
            const std::vector<uint8_t> before = SelectionBytes(d);
            EXPECT_NE(SelectAuto(*d.ctl, 50, 40, c.combine), 0) << c.label;
            EXPECT_EQ(d.undo->GetCount(), 1) << c.label;
            EXPECT_EQ(NewestLabel(d), c.label);
            EXPECT_EQ(CountSelected(d), c.selected) << c.label << " " << reference;
            d.undo->Undo(d.doc.get(), d.view.get(), nullptr);
            EXPECT_EQ(SelectionBytes(d), before) << c.label;
        }
    }
}

TEST(WandTest, ExtendGapAndToleranceShapeTheRegion) {
    TBucketDoc grown;
    Outline(grown.Image(), kBox, kInk);
    grown.Options().wandExpand = 2;
    EXPECT_NE(SelectAuto(*grown.ctl, 50, 40, 0), 0);
    // Growing by 2 adds two pixels on every side, so 58 by 38 becomes 62 by 42, outline included.
    EXPECT_EQ(CountSelected(grown), (kInside.w + 4) * (kInside.h + 4));

    for (const int gap : {0, 4}) {
        TBucketDoc d;
        Outline(d.Image(), kGapBox, kInk);
        d.Image().FillRect(kBreakX, kBreakY, 1, 3, 0);
        d.Options().wandGapClose = gap;
        d.Options().wandTolerance = 200;  // the merged gap search still matches exactly
        EXPECT_NE(SelectAuto(*d.ctl, 100, 90, 0), 0);
        // The corner outside the box is selected only if the region escaped through the three-row
        // break, which gap 4 closes and gap 0 leaves open.
        const bool leaked = d.doc->GetSelection(d.doc->currentSelection)->mask.GetPixel(0, 0) != 0;
        EXPECT_EQ(leaked, gap == 0) << gap;
    }
}

// Growth is the risk here: a search that failed must not have its empty result grown or recorded,
// so every extend from -3 to 3 is tried with each reference mode.
TEST(WandTest, AFailedSearchRecordsNothingWhateverTheExtend) {
    for (int extend = -3; extend <= 3; ++extend) {
        TBucketDoc d;
        d.Options().wandExpand = extend;
        for (const int reference : {0, 1, 2}) {
            d.Options().wandReference = reference;
            // One point left of the document and one in the first row below it.
            for (const auto& p : {std::pair<int, int>{-5, 5}, {5, kH}})
                EXPECT_EQ(SelectAuto(*d.ctl, p.first, p.second, 0), 0) << extend;
        }
        TBucketDoc vector(kLayerVector);
        vector.Options().wandExpand = extend;
        vector.Options().wandReference = 1;
        EXPECT_EQ(SelectAuto(*vector.ctl, 5, -1, 1), 0) << "a seed outside the drawn shapes";
        // A single check after all the clicks is enough, since any step recorded along the way
        // would still be on the undo list.
        EXPECT_EQ(d.undo->GetCount() + vector.undo->GetCount(), 0) << extend;
        EXPECT_FALSE(d.doc->GetSelection(d.doc->currentSelection)->mask.HasContent());
    }
}

// The current selection walls in a wand region of the merged document started outside it, with
// and without gap closing; a click inside it, or a search of the layer, passes through.
TEST(WandTest, TheSelectionIsAWallOfMergedSearchesStartedOutsideIt) {
    // `x` is the column clicked in row 40. The selection starts at column 50, so 30 lies outside
    // it and 60 inside.
    struct TCase {
        int reference;
        int gap;
        int x;
        bool entersSelection;
    };
    const TCase cases[] = {
        {0, 0, 30, false}, {0, 4, 30, false}, {0, 4, 60, true}, {1, 0, 30, true}, {1, 4, 30, true},
    };
    for (const TCase& c : cases) {
        TBucketDoc d;
        Outline(d.Image(), kBox, kInk);
        d.Options().wandReference = c.reference;
        d.Options().wandGapClose = c.gap;
        CImageTile8& mask = d.doc->GetSelection(d.doc->currentSelection)->mask;
        // Covers everything from column 50 to the right edge in all rows, so it cuts the box in
        // two and reaches beyond it.
        mask.FillRect(50, 0, kW - 50, kH, 255);
        EXPECT_NE(SelectAuto(*d.ctl, c.x, 40, 0), 0);
        EXPECT_EQ(mask.GetPixel(30, 40), 255) << c.reference << " " << c.gap << " " << c.x;
        // The click replaces the old selection, so a value left at (70, 40) comes from the new
        // region. It shows whether the search crossed column 50.
        EXPECT_EQ(mask.GetPixel(70, 40) != 0, c.entersSelection)
            << c.reference << " " << c.gap << " " << c.x;
        EXPECT_EQ(mask.GetPixel(10, 10), 0) << "the outline still bounds it";
    }
    // Without gap closing the region stops exactly at the selection's edge.
    TBucketDoc d;
    Outline(d.Image(), kBox, kInk);
    d.doc->GetSelection(d.doc->currentSelection)->mask.FillRect(50, 0, kW - 50, kH, 255);
    EXPECT_NE(SelectAuto(*d.ctl, 30, 40, 0), 0);
    // Columns 21 to 49 of the inside remain, 29 by 38 or 1102 pixels, so the first selected column
    // is not taken in.
    EXPECT_EQ(CountSelected(d), (50 - kInside.x) * kInside.h);
}

// A vector layer searched as the current layer is read in its drawn shapes: an empty one is one
// transparent region over the whole document, with or without gap closing.
TEST(WandTest, AVectorLayerIsSearchedInItsDrawnShapes) {
    for (const int gap : {0, 4}) {
        TBucketDoc d(kLayerVector);
        d.Options().wandReference = 1;
        d.Options().wandGapClose = gap;
        EXPECT_NE(SelectAuto(*d.ctl, 5, 5, 0), 0) << gap;
        EXPECT_EQ(d.undo->GetCount(), 1);
        // With nothing drawn there is no wall, so the count must be the whole document.
        EXPECT_EQ(CountSelected(d), kW * kH) << gap;
    }
}

// --- Memory running out ------------------------------------------------------------------------

TEST(BucketFaultTest, EveryFailedAllocationEndsTheClickWithoutAHalfMadeChange) {
    // Runs the same click again and again, failing its first allocation, then its second and so
    // on, until a run ends with no failure having struck. Every point where memory can run out is
    // thus tried once for each mode and gap.
    for (const int reference : {0, 1}) {
        for (const int gap : {0, 4}) {
            bool finished = false;
            for (int64_t n = 1; n < 5000 && !finished; ++n) {
                // A fresh document each time, so that nothing left by a failed run can affect the
                // next one.
                TBucketDoc d;
                Outline(d.Image(), kGapBox, kInk);
                d.Options().bucketReference = reference;
                d.Options().bucketGapClose = gap;
                d.Options().bucketAntialias = 1;
                d.Options().bucketExpand = 1;
                const std::vector<uint32_t> before = Pixels(d.Image());
                // Only the click runs while the fault is armed. The setup is done before and the
                // checks come after disarming, so `n` counts the click's own allocations.
                ArmAllocationFailure(n);
                const int flags = d.Click(100, 90);
                const bool fired = AllocationFailureFired();
                DisarmAllocationFailure();
                finished = !fired;
                const std::string where = std::to_string(reference) + " gap " +
                                          std::to_string(gap) + " n " + std::to_string(n);
                // A failure may end in two ways. Either no step exists, and then the result is 0
                // and the pixels are untouched, or the fill was completed as one step that undoes
                // exactly. Paint without a step would be a change the user could not take back.
                if (d.undo->GetCount() == 0) {
                    ASSERT_EQ(flags, 0) << where;
                    ASSERT_EQ(Pixels(d.Image()), before) << where;
                    continue;
                }
                ASSERT_EQ(d.undo->GetCount(), 1) << where;
                // The box has no break here, so paint in the corner would mean that a search cut
                // short was taken for a finished one.
                ASSERT_EQ(d.Image().GetPixel(0, 0), 0u) << "never leaks: " << where;
                d.undo->Undo(d.doc.get(), d.view.get(), nullptr);
                ASSERT_EQ(Pixels(d.Image()), before) << where;
            }
            // The loop also stops at 5000, so without this check a click that never got through
            // would pass.
            EXPECT_TRUE(finished) << "the walk reached a run without failures";
        }
    }
}

// Merged rows that cannot be had fail the merged search, with or without gap closing: nothing is
// filled from a picture it could not see.
TEST(BucketFaultTest, MergedRowsThatCannotBeHadRecordNothing) {
    for (const int gap : {0, 4}) {
        TBucketDoc d;
        Outline(d.Image(), kBox, kInk);
        d.Options().bucketGapClose = gap;
        const std::vector<uint32_t> before = Pixels(d.Image());
        // The default reference mode reads the merged canvas, so the click depends on the rows
        // this switch withholds.
        d.doc->failCompositeAllocations = true;
        EXPECT_EQ(d.Click(50, 40), 0) << gap;
        d.doc->failCompositeAllocations = false;
        EXPECT_EQ(d.undo->GetCount(), 0) << gap;
        EXPECT_EQ(Pixels(d.Image()), before) << gap;
        // The same document is used again, which shows that the failed click left nothing behind
        // that blocks the next one.
        EXPECT_NE(d.Click(50, 40), 0) << "the same click works once rows can be had; " << gap;
        EXPECT_EQ(CountEqual(d.Image(), kPaint), kInside.w * kInside.h) << gap;
    }
}

TEST(BucketFaultTest, AHugeLayerAllocatesOnlyTheTilesItsRegionTouches) {
    // Stored in full, each image would take more than a thousand million bytes, so the test is
    // only practical if untouched tiles take no memory.
    CImageTile8 source(32760, 32760), mask(32760, 32760);
    // Draws a closed square ring from 1000 to 1099 on both axes, one pixel thick, which leaves 98
    // by 98 pixels inside.
    for (int x = 1000; x < 1100; ++x) {
        source.SetPixel(x, 1000, 255);
        source.SetPixel(x, 1099, 255);
    }
    for (int y = 1000; y < 1100; ++y) {
        source.SetPixel(1000, y, 255);
        source.SetPixel(1099, y, 255);
    }
    TFloodResult result;
    EXPECT_TRUE(FloodFill(source, mask, 1050, 1050, 255, 1, nullptr, &result));
    EXPECT_EQ(result.count, 98 * 98);
    // The region is small against the layer, so a flood that prepared tiles beyond what it fills
    // would break this bound.
    EXPECT_LE(mask.CountAllocatedTiles(), 4);
    // The ring holds the region far from the layer's borders, so the flood must not report having
    // reached one.
    EXPECT_EQ(result.edgeReached, 0);
}

}  // namespace
}  // namespace neet
