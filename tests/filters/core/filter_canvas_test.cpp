// The filter framework on a canvas: targets and their images, one step per apply that undoes and
// redoes byte for byte, roll-back on a step or tile that cannot be had and on a stop, previews
// that touch nothing but the view's copies, and the enable tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "canvas/controller/controller.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "filters/core/filter_canvas.h"
#include "filters/core/lut_filters.h"
#include "tests/filters/core/filter_fixture.h"

namespace neet {
namespace filter_canvas_test {

using Rows = std::vector<tree_fixture::TTreeRow>;
using Ids = std::vector<int32_t>;

// What a filter with a mask kernel gets of a layer: "64", "32", "8", "1", "m" (mask) or "-".
std::string ImagesOf(CMangaLayer& layer, bool maskKernel) {
    TFilterSpec spec;
    spec.maskKernel = maskKernel;
    const TFilterImages im = GetFilterImages(layer, spec);
    if (im.mask) return "m";
    if (im.image64) return "64";
    if (im.image32) return "32";
    if (im.image8) return "8";
    if (im.image1) return "1";
    return "-";
}

bool gStop = false;
int gReports = 0;
bool StopAfterFirstReport(TProgressInfo*) {
    ++gReports;
    return !gStop;
}

TEST_F(FilterCanvasTest, TargetsAndTheirImagesByTable) {
    struct Case {
        Rows rows;
        Ids targets;
        std::vector<std::string> images;  // per target, with a mask kernel
    };
    const Case cases[] = {
        // Every depth: 16-bit layers are targets (they go into the step) but get no image.
        {{{kLayer8bpp, -1, "s"},
          {kLayer32bpp, -1, "s"},
          {kLayer16bpp, -1, "s"},
          {kLayer1bpp, -1, "s"},
          {kLayer64bpp, -1, "sa"}},
         {0, 1, 2, 3, 4},
         {"8", "32", "-", "1", "64"}},
        // Hidden, locked and unselected layers are no targets.
        {{{kLayer32bpp, -1, "sh"},
          {kLayer32bpp, -1, "sl"},
          {kLayer32bpp, -1, ""},
          {kLayer8bpp, -1, "sa"}},
         {3},
         {"8"}},
        // A mask that is the edit target; one whose pixels are edited gives the pixels.
        {{{kLayer32bpp, -1, "sp"}, {kLayer8bpp, -1, "ska"}}, {0, 1}, {"32", "m"}},
        // A folder whose mask is edited is filtered alone, whatever else is selected.
        {{{kLayer32bpp, 1, "s"}, {kLayerFolder, -1, "ska"}, {kLayer8bpp, -1, "s"}}, {1}, {"m"}},
        // Inside a selected folder every visible, unlocked raster layer is a target.
        {{{kLayer32bpp, 2, ""}, {kLayer8bpp, 2, "h"}, {kLayerFolder, -1, "sa"}}, {0}, {"32"}},
    };
    for (const Case& c : cases) {
        Build(c.rows, 64, 64);
        ASSERT_EQ(Engine().GetFilterTargets(), c.targets);
        for (size_t i = 0; i < c.targets.size(); ++i)
            EXPECT_EQ(ImagesOf(*Layer(c.targets[i]), true), c.images[i]) << i;
    }
    // Without a mask kernel a mask-edited layer offers nothing.
    Build({{kLayer8bpp, -1, "ska"}}, 64, 64);
    EXPECT_EQ(ImagesOf(*Layer(0), false), "-");
}

TEST_F(FilterCanvasTest, OneLabelledStepThatUndoesAndRedoesByteForByte) {
    // 8- and 32-bit layers filtered together, a 16-bit one carried unchanged, a 1-bit one, a
    // 64-bit one and an edited mask, with tile fills among the pixels.
    Build({{kLayer8bpp, -1, "s"},
           {kLayer32bpp, -1, "s"},
           {kLayer16bpp, -1, "s"},
           {kLayer1bpp, -1, "s"},
           {kLayer8bpp, -1, "sk"},
           {kLayer64bpp, -1, "sa"}});
    const TDocumentDigest before = Digest();
    const uint32_t pixel32 = Layer(1)->GetImage32().GetPixel(3, 4);
    const uint8_t pixel8 = Layer(0)->GetImage8().GetPixel(3, 4);
    const uint16_t pixel16 = Layer(2)->GetImage16().GetPixel(5, 5);
    const uint16_t mask = Layer(4)->GetMask()->image.GetPixel(6, 7);
    const uint8_t pixelOfMasked = Layer(4)->GetImage8().GetPixel(6, 7);
    const int steps = Steps();

    ASSERT_EQ(FilterNegaPosi(*canvas, nullptr), TFilterResult::kApplied);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(NewestLabel(*canvas), kNegaPosiLabel);
    EXPECT_EQ(Layer(1)->GetImage32().GetPixel(3, 4),
              (pixel32 & 0xFF000000u) | (~pixel32 & 0xFFFFFF));
    EXPECT_EQ(Layer(0)->GetImage8().GetPixel(3, 4), 255 - pixel8);
    EXPECT_EQ(Layer(2)->GetImage16().GetPixel(5, 5), pixel16);
    EXPECT_EQ(Layer(4)->GetMask()->image.GetPixel(6, 7), 65535 - mask);
    EXPECT_EQ(Layer(4)->GetImage8().GetPixel(6, 7), pixelOfMasked);
    const TDocumentDigest after = Digest();
    ASSERT_NE(after, before);

    canvas->Undo();
    EXPECT_TRUE(SameDocumentState(before, Digest())) << DescribeDigestDifference(before, Digest());
    canvas->Redo();
    EXPECT_TRUE(SameDocumentState(after, Digest())) << DescribeDigestDifference(after, Digest());
}

TEST_F(FilterCanvasTest, HiddenAndLockedLayersAreNeitherChangedNorCopied) {
    Build({{kLayer32bpp, -1, "sh"}, {kLayer32bpp, -1, "sl"}, {kLayer32bpp, -1, "sa"}});
    const uint32_t hidden = Layer(0)->GetImage32().GetPixel(1, 1);
    const uint32_t locked = Layer(1)->GetImage32().GetPixel(1, 1);
    ASSERT_EQ(FilterNegaPosi(*canvas, nullptr), TFilterResult::kApplied);
    EXPECT_EQ(Layer(0)->GetImage32().GetPixel(1, 1), hidden);
    EXPECT_EQ(Layer(1)->GetImage32().GetPixel(1, 1), locked);
    const int64_t heldOne = canvas->GetUndo()->GetHeldMemorySize();

    // The same layers all editable: three copies in the step.
    Build({{kLayer32bpp, -1, "s"}, {kLayer32bpp, -1, "s"}, {kLayer32bpp, -1, "sa"}});
    ASSERT_EQ(FilterNegaPosi(*canvas, nullptr), TFilterResult::kApplied);
    EXPECT_LT(heldOne * 2, canvas->GetUndo()->GetHeldMemorySize());
}

TEST_F(FilterCanvasTest, EveryAllocationThatFailsLeavesTheDocumentAndHistoryAsTheyWere) {
    // Walks every allocation point of the apply: the step's copies, the tiles the tables
    // allocate and the roll-back's own.
    const Rows rows = {{kLayer8bpp, -1, "s"}, {kLayer32bpp, -1, "s"}, {kLayer1bpp, -1, "sa"}};
    bool applied = false;
    for (int64_t n = 1; n < 4000 && !applied; ++n) {
        Build(rows, 300, 200);
        const TDocumentDigest before = Digest();
        const int steps = Steps();
        ArmAllocationFailure(n);
        const TFilterResult result = FilterNegaPosi(*canvas, nullptr);
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();
        if (!fired) {
            EXPECT_EQ(result, TFilterResult::kApplied);
            applied = true;
            break;
        }
        if (result == TFilterResult::kApplied) continue;  // the failure hit something spare
        EXPECT_TRUE(result == TFilterResult::kNoStep || result == TFilterResult::kFailed) << n;
        EXPECT_EQ(Steps(), steps) << n;
        EXPECT_FALSE(canvas->GetUndo()->CanRedo()) << n;
        EXPECT_TRUE(SameDocumentState(before, Digest()))
            << n << DescribeDigestDifference(before, Digest());
    }
    EXPECT_TRUE(applied);
}

TEST_F(FilterCanvasTest, AStopRollsTheApplyBackAndLeavesNoStep) {
    Build({{kLayer8bpp, -1, "s"}, {kLayer32bpp, -1, "sa"}}, 1024, 512);
    const TDocumentDigest before = Digest();
    const int steps = Steps();
    gStop = true;
    gReports = 0;
    now += 1000;  // past the report throttle
    EXPECT_EQ(FilterNegaPosi(*canvas, &StopAfterFirstReport), TFilterResult::kStopped);
    EXPECT_EQ(gReports, 1);
    EXPECT_EQ(Steps(), steps);
    EXPECT_FALSE(canvas->GetUndo()->CanRedo());
    EXPECT_TRUE(SameDocumentState(before, Digest())) << DescribeDigestDifference(before, Digest());
    EXPECT_FALSE(IsFilterRunning(*canvas));

    // Answering go on applies.
    gStop = false;
    now += 1000;
    EXPECT_EQ(FilterNegaPosi(*canvas, &StopAfterFirstReport), TFilterResult::kApplied);
    EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(FilterCanvasTest, ASecondApplyWhileOneRunsIsRefused) {
    Build({{kLayer32bpp, -1, "sa"}});
    const int steps = Steps();
    TFilterResult inner = TFilterResult::kApplied;
    TFilterSpec spec;
    spec.label = "outer";
    const TFilterResult outer = ApplyFilterToTargets(*canvas, spec, nullptr, [&](TFilterRun&) {
        inner = FilterNegaPosi(*canvas, nullptr);
        return true;
    });
    EXPECT_EQ(outer, TFilterResult::kApplied);
    EXPECT_EQ(inner, TFilterResult::kBusy);
    EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(FilterCanvasTest, NoTargetRecordsNothing) {
    Build({{kLayer32bpp, -1, "sha"}});
    const int steps = Steps();
    EXPECT_EQ(FilterNegaPosi(*canvas, nullptr), TFilterResult::kNoTarget);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(FilterCanvasTest, SingleLayerFiltersWantTheActiveLayerItselfAsTheTarget) {
    // The one target is a selected layer below, while the active layer is locked.
    Build({{kLayer32bpp, -1, "s"}, {kLayer32bpp, -1, "sla"}});
    ASSERT_EQ(Engine().GetFilterTargets(), (Ids{0}));
    EXPECT_FALSE(CanFilterSingleLayer8(*canvas, 0));
    EXPECT_FALSE(CanFilterSingleLayer32(*canvas));
    EXPECT_FALSE(CanFilterSingleTarget(*canvas, 1));
    const TDocumentDigest before = Digest();
    int calls = 0;
    EXPECT_EQ(ApplyFilterToActiveLayer(*canvas, "Filter (Cloud)", nullptr,
                                       [&](TFilterRun&) { return ++calls, true; }),
              TFilterResult::kNoTarget);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(SameDocumentState(before, Digest()));

    // The active layer alone: one rectangle step, undone exactly.
    Build({{kLayer32bpp, -1, ""}, {kLayer8bpp, -1, "sa"}});
    EXPECT_TRUE(CanFilterSingleLayer8(*canvas, 0));
    const TDocumentDigest start = Digest();
    ASSERT_EQ(ApplyFilterToActiveLayer(*canvas, "Filter (Sand)", nullptr,
                                       [&](TFilterRun& run) {
                                           ++calls;
                                           EXPECT_EQ(run.layerIndex, 1);
                                           return run.images.image8->FillRect(0, 0, 10, 10, 200);
                                       }),
              TFilterResult::kApplied);
    EXPECT_EQ(NewestLabel(*canvas), "Filter (Sand)");
    EXPECT_EQ(Layer(1)->GetImage8().GetPixel(9, 9), 200);
    canvas->Undo();
    EXPECT_TRUE(SameDocumentState(start, Digest())) << DescribeDigestDifference(start, Digest());
}

TEST_F(FilterCanvasTest, AKernelFailureOnTheActiveLayerRollsBack) {
    Build({{kLayer32bpp, -1, "sa"}});
    const TDocumentDigest before = Digest();
    const int steps = Steps();
    EXPECT_EQ(ApplyFilterToActiveLayer(*canvas, "Filter (Cloud)", nullptr,
                                       [](TFilterRun& run) {
                                           run.images.image32->FillRect(0, 0, 50, 50, 0xFF00FF00);
                                           return false;
                                       }),
              TFilterResult::kFailed);
    EXPECT_EQ(Steps(), steps);
    EXPECT_TRUE(SameDocumentState(before, Digest())) << DescribeDigestDifference(before, Digest());
}

// --- Preview -----------------------------------------------------------------------------------

TEST_F(FilterCanvasTest, APreviewWritesOnlyTheCacheCopies) {
    Build({{kLayer8bpp, -1, "s"}, {kLayer32bpp, -1, "sa"}});
    const TDocumentDigest before = Digest();
    const int steps = Steps();
    BeforeFilter(*canvas);
    PreviewPosterize(*canvas, 2);
    EXPECT_TRUE(SameDocumentState(before, Digest()));
    EXPECT_EQ(Steps(), steps);
    CMangaViewLayerCache* cache = canvas->GetView()->GetLayerCache();
    ASSERT_TRUE(cache->IsActive());
    ASSERT_EQ(cache->GetCount(), 2);
    const TViewLayerCacheEntry* e8 = cache->GetEntry(cache->FindEntry(0));
    const TViewLayerCacheEntry* e32 = cache->GetEntry(cache->FindEntry(1));
    ASSERT_TRUE(e8 && e8->image8 && e32 && e32->image32);
    const uint8_t v = Layer(0)->GetImage8().GetPixel(10, 10);
    EXPECT_EQ(e8->image8->GetPixel(10, 10), v < 128 ? 0 : 255);
    const uint32_t p = Layer(1)->GetImage32().GetPixel(10, 10);
    EXPECT_EQ(e32->image32->GetPixel(10, 10) >> 24, p >> 24);
    EXPECT_EQ((e32->image32->GetPixel(10, 10) >> 16) & 0xFF, ((p >> 16) & 0xFF) < 128 ? 0 : 255);

    // Dropped: an unfiltered copy of the active layer, the preview still on.
    DropPreview(*canvas);
    ASSERT_TRUE(cache->IsActive());
    ASSERT_EQ(cache->GetCount(), 1);
    EXPECT_EQ(cache->GetEntry(0)->layerIndex, 1);
    EXPECT_EQ(cache->GetEntry(0)->image32->GetPixel(10, 10), p);

    // Ended: no cache, filter mode off.
    AfterFilter(*canvas);
    EXPECT_FALSE(cache->IsActive());
    EXPECT_EQ(cache->GetCount(), 0);
    EXPECT_EQ(canvas->GetController()->GetMode(), 0u);
    EXPECT_TRUE(SameDocumentState(before, Digest()));
    EXPECT_EQ(Steps(), steps);
}

TEST_F(FilterCanvasTest, AtZoomPointThreeTheCopiesAreLevelOneAndSizesHalved) {
    Build({{kLayer32bpp, -1, "sa"}}, 600, 400);
    canvas->GetView()->GetParam()->SetZoom(0.3);
    canvas->UpdateView();
    double scale = 0;
    double radius = 0;
    int width = 0;
    TFilterSpec spec;
    PreviewFilterOnTargets(*canvas, spec, [&](TFilterRun& run) {
        scale = run.scale;
        radius = run.Scaled(8.0);
        width = run.images.image32 ? run.images.image32->width : 0;
        EXPECT_TRUE(run.preview);
        return true;
    });
    EXPECT_EQ(canvas->GetView()->GetLayerCache()->GetLevel(), 1);
    EXPECT_EQ(scale, 0.5);
    EXPECT_EQ(radius, 4.0);
    EXPECT_EQ(width, 300);
    AfterFilter(*canvas);

    // Above 0.5 the copies are full size and nothing is scaled.
    canvas->GetView()->GetParam()->SetZoom(0.51);
    PreviewFilterOnTargets(*canvas, spec, [&](TFilterRun& run) {
        scale = run.scale;
        radius = run.Scaled(8.0);
        return true;
    });
    EXPECT_EQ(scale, 1.0);
    EXPECT_EQ(radius, 8.0);
    AfterFilter(*canvas);
}

TEST_F(FilterCanvasTest, APreviewJobCarriesTheSelectionLevelMaskAndTheScaledOffset) {
    Build({{kLayer32bpp, -1, "sa"}}, 600, 400);
    Layer(0)->SetOffset(40, 20);
    canvas->GetView()->GetParam()->SetZoom(0.3);
    canvas->UpdateView();
    CImageFilter seen;
    TFilterSpec spec;
    auto grab = [&](TFilterRun& run) {
        seen = run.job;
        return true;
    };
    PreviewFilterOnTargets(*canvas, spec, grab);
    EXPECT_EQ(seen.mask, nullptr);
    EXPECT_EQ(seen.offsetX, 20);
    EXPECT_EQ(seen.offsetY, 10);
    Select(10, 10, 100, 100);
    PreviewFilterOnTargets(*canvas, spec, grab);
    EXPECT_NE(seen.mask, nullptr);
    AfterFilter(*canvas);
}

// --- Enable tests --------------------------------------------------------------------------------

TEST_F(FilterCanvasTest, EnableTestsByTable) {
    struct Case {
        Rows rows;
        const char* expected;  // HasRaster, 8+, Any, Active8, Active32, Single32, Single8, InSel
    };
    const Case cases[] = {
        {{{kLayer32bpp, -1, "sa"}}, "11111111"},
        {{{kLayer64bpp, -1, "sa"}}, "11111111"},
        {{{kLayer8bpp, -1, "sa"}}, "11110010"},
        {{{kLayer16bpp, -1, "sa"}}, "11110010"},
        {{{kLayer1bpp, -1, "sa"}}, "10100000"},
        {{{kLayer32bpp, -1, "ska"}}, "11000000"},                        // mask edited
        {{{kLayer32bpp, -1, "s"}, {kLayer8bpp, -1, "sa"}}, "11111001"},  // two targets
        {{{kLayer32bpp, -1, "sla"}}, "00000000"},                        // locked
        {{{kLayer32bpp, -1, "sha"}}, "00000000"},                        // hidden
        {{{kLayerFolder, -1, "sa"}}, "00000000"},                        // empty folder
    };
    for (const Case& c : cases) {
        Build(c.rows, 64, 64);
        const bool got[] = {HasRasterActiveLayer(*canvas),     IsActiveLayer8BitOrMore(*canvas),
                            CanFilterActiveLayerAny(*canvas),  CanFilterActiveLayer8(*canvas),
                            CanFilterActiveLayer32(*canvas),   CanFilterSingleLayer32(*canvas),
                            CanFilterSingleLayer8(*canvas, 0), CanFilterInSelection(*canvas)};
        std::string s;
        for (bool b : got) s += b ? '1' : '0';
        EXPECT_EQ(s, c.expected) << c.rows.size() << " " << c.rows.back().flags;
    }
    // Anything selected on the canvas disables the in-selection test; kinds 4 and up refuse.
    Build({{kLayer32bpp, -1, "sa"}}, 64, 64);
    EXPECT_FALSE(CanFilterSingleLayer8(*canvas, 4));
    Select(0, 0, 10, 10);
    EXPECT_FALSE(CanFilterInSelection(*canvas));
    EXPECT_TRUE(CanFilterActiveLayer32(*canvas));
}

TEST_F(FilterCanvasTest, FilterIdsOutsideTheMenuAndNoCanvasAreDisabled) {
    Build({{kLayer32bpp, -1, "sa"}}, 64, 64);
    EXPECT_FALSE(IsFilterEnabled(nullptr, kFilterNegaPosi));
    EXPECT_FALSE(IsFilterEnabled(canvas.get(), 0));
    EXPECT_FALSE(IsFilterEnabled(canvas.get(), kFilterEntryCount + 1));
    EXPECT_FALSE(IsFilterEnabled(canvas.get(), -1));
    for (int id = 1; id <= kFilterEntryCount; ++id) {
        // A single 32-bit layer with nothing selected passes every test.
        EXPECT_TRUE(IsFilterEnabled(canvas.get(), id)) << id;
    }
}

}  // namespace filter_canvas_test
}  // namespace neet
