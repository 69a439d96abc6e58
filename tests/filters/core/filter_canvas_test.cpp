// The filter framework on a canvas: targets and their images, one step per apply that undoes and
// redoes byte for byte, roll-back on a step or tile that cannot be had and on a stop, previews
// that touch nothing but the view's copies and show what copies made before the redraw show,
// and the enable tests.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "base/system/parallel.h"
#include "canvas/controller/controller.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "canvas/view/view_param.h"
#include "canvas/view/view_tile_cache.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "filters/core/filter_canvas.h"
#include "filters/core/lut_filters.h"
#include "filters/kernels/channel_ops.h"
#include "image/qt/screen_image.h"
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
    if (im.IsMask()) return "m";
    return im.image ? std::to_string(im.image.Depth()) : "-";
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

    ASSERT_EQ(FilterNegaPosi(canvas->GetController()->Frame(), nullptr), TFilterResult::kApplied);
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
    ASSERT_EQ(FilterNegaPosi(canvas->GetController()->Frame(), nullptr), TFilterResult::kApplied);
    EXPECT_EQ(Layer(0)->GetImage32().GetPixel(1, 1), hidden);
    EXPECT_EQ(Layer(1)->GetImage32().GetPixel(1, 1), locked);
    const int64_t heldOne = canvas->GetUndo()->GetHeldMemorySize();

    // The same layers all editable: three copies in the step.
    Build({{kLayer32bpp, -1, "s"}, {kLayer32bpp, -1, "s"}, {kLayer32bpp, -1, "sa"}});
    ASSERT_EQ(FilterNegaPosi(canvas->GetController()->Frame(), nullptr), TFilterResult::kApplied);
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
        const TFilterResult result = FilterNegaPosi(canvas->GetController()->Frame(), nullptr);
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
    EXPECT_EQ(FilterNegaPosi(canvas->GetController()->Frame(), &StopAfterFirstReport),
              TFilterResult::kStopped);
    EXPECT_EQ(gReports, 1);
    EXPECT_EQ(Steps(), steps);
    EXPECT_FALSE(canvas->GetUndo()->CanRedo());
    EXPECT_TRUE(SameDocumentState(before, Digest())) << DescribeDigestDifference(before, Digest());
    EXPECT_FALSE(IsFilterRunning(canvas->GetController()->Frame()));

    // Answering go on applies.
    gStop = false;
    now += 1000;
    EXPECT_EQ(FilterNegaPosi(canvas->GetController()->Frame(), &StopAfterFirstReport),
              TFilterResult::kApplied);
    EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(FilterCanvasTest, ASecondApplyWhileOneRunsIsRefused) {
    Build({{kLayer32bpp, -1, "sa"}});
    const int steps = Steps();
    TFilterResult inner = TFilterResult::kApplied;
    TFilterSpec spec;
    spec.label = "outer";
    const TFilterResult outer =
        ApplyFilterToTargets(canvas->GetController()->Frame(), spec, nullptr, [&](TFilterRun&) {
            inner = FilterNegaPosi(canvas->GetController()->Frame(), nullptr);
            return true;
        });
    EXPECT_EQ(outer, TFilterResult::kApplied);
    EXPECT_EQ(inner, TFilterResult::kBusy);
    EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(FilterCanvasTest, NoTargetRecordsNothing) {
    Build({{kLayer32bpp, -1, "sha"}});
    const int steps = Steps();
    EXPECT_EQ(FilterNegaPosi(canvas->GetController()->Frame(), nullptr), TFilterResult::kNoTarget);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(FilterCanvasTest, SingleLayerFiltersWantTheActiveLayerItselfAsTheTarget) {
    // The one target is a selected layer below, while the active layer is locked.
    Build({{kLayer32bpp, -1, "s"}, {kLayer32bpp, -1, "sla"}});
    ASSERT_EQ(Engine().GetFilterTargets(), (Ids{0}));
    EXPECT_FALSE(CanFilterSingleLayer8(canvas->GetController()->Frame(), 0));
    EXPECT_FALSE(CanFilterSingleLayer32(canvas->GetController()->Frame()));
    EXPECT_FALSE(CanFilterSingleTarget(canvas->GetController()->Frame(), 1));
    const TDocumentDigest before = Digest();
    int calls = 0;
    EXPECT_EQ(ApplyFilterToActiveLayer(canvas->GetController()->Frame(), "Filter (Cloud)", nullptr,
                                       [&](TFilterRun&) { return ++calls, true; }),
              TFilterResult::kNoTarget);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(SameDocumentState(before, Digest()));

    // The active layer alone: one rectangle step, undone exactly.
    Build({{kLayer32bpp, -1, ""}, {kLayer8bpp, -1, "sa"}});
    EXPECT_TRUE(CanFilterSingleLayer8(canvas->GetController()->Frame(), 0));
    const TDocumentDigest start = Digest();
    ASSERT_EQ(ApplyFilterToActiveLayer(canvas->GetController()->Frame(), "Filter (Sand)", nullptr,
                                       [&](TFilterRun& run) {
                                           ++calls;
                                           EXPECT_EQ(run.layerIndex, 1);
                                           return run.images.image.As<CImageTile8>()->FillRect(
                                               0, 0, 10, 10, 200);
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
    EXPECT_EQ(ApplyFilterToActiveLayer(canvas->GetController()->Frame(), "Filter (Cloud)", nullptr,
                                       [](TFilterRun& run) {
                                           run.images.image.As<CImageTile32>()->FillRect(
                                               0, 0, 50, 50, 0xFF00FF00);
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
        const CImageTile32* image = run.images.image.As<CImageTile32>();
        width = image ? image->width : 0;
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

// The view's screen pixels, row by row.
std::vector<uint32_t> ScreenPixels(KeshelCanvas& canvas) {
    const CImage32& screen = *canvas.GetView()->GetScreenImage();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < screen.height; ++y)
        pixels.insert(pixels.end(), screen.RowPtr(y), screen.RowPtr(y) + screen.width);
    return pixels;
}

// A preview leaves each tile's copy and work to the redraw's job of the view cell that draws it.
// The screen it gives equals a redraw of the finished copies and the screen of the copies all
// made before the redraw (the pool off), for the levels and channel-operation steps at zoom 1
// and zoomed out, with and without a soft selection, one target placed off the tile grid.
TEST_F(FilterCanvasTest, CellsMovingTheirOwnTilesShowWhatCopiesMadeFirstShow) {
    const std::function<void(KeshelCanvas&, int)> steps[] = {
        [](KeshelCanvas& c, int step) {
            TLevelParam p;
            p.inputMiddle = 0.3 + step * 0.07;
            p.gamma = 0.8;
            PreviewLevel(c, p);
        },
        [](KeshelCanvas& c, int step) {
            PreviewChannelOp(c, kChannelFull, kChannelAverage, step + 4, kChannelBlue);
        },
    };
    ASSERT_TRUE(IsMultiThreaded());
    for (int kind = 0; kind < 2; ++kind)
        for (double zoom : {1.0, 0.25})
            for (bool selected : {false, true}) {
                SCOPED_TRACE(testing::Message() << "step " << kind << " zoom " << zoom
                                                << (selected ? " selected" : ""));
                std::vector<uint32_t> unfiltered;
                const auto run = [&] {
                    Build({{kLayer32bpp, -1, "s"}, {kLayer32bpp, -1, "sa"}}, 2200, 1700);
                    // Stripes over the whole of both layers, the upper one translucent.
                    for (int i = 0; i < 2; ++i) {
                        CImageTile<CImage32, 128>& image = Layer(i)->GetImage32();
                        for (int p = 0; p < 2200; p += 6) {
                            const uint32_t colour =
                                (i ? 0x90000000u : 0xFF000000u) | uint32_t(p * 2654435761u) >> 8;
                            if (i)
                                image.FillRect(p, 0, 3, 1700, colour);
                            else
                                image.FillRect(0, p, 2200, 3, colour);
                        }
                        Layer(i)->OnUpdate();
                    }
                    Layer(0)->SetOffset(37, -21);
                    if (selected) {
                        Select(300, 200, 1500, 1100, 200);
                        EXPECT_TRUE(
                            Engine().GetSelection(Engine().currentSelection)->RebuildLevels());
                    }
                    EXPECT_TRUE(canvas->Resize(800, 600));
                    canvas->GetView()->GetParam()->SetZoom(zoom);
                    canvas->GetView()->CenterOn(1100, 850);
                    canvas->UpdateView();
                    unfiltered = ScreenPixels(*canvas);
                    BeforeFilter(*canvas);
                    // The dialog's opening preview, then a change over the same copies.
                    steps[kind](*canvas, 0);
                    steps[kind](*canvas, 1);
                    EXPECT_FALSE(canvas->GetView()->GetLayerCache()->HasPlanned());
                    return ScreenPixels(*canvas);
                };
                const std::vector<uint32_t> fused = run();
                EXPECT_FALSE(fused == unfiltered);
                // Enough cells for the render to go on the pool, each cell with its tiles.
                EXPECT_GE(canvas->GetView()->GetTileCache()->visibleTiles.size(), 16u);
                canvas->RebuildView();
                EXPECT_TRUE(fused == ScreenPixels(*canvas));
                SetMultiThreaded(false);
                const std::vector<uint32_t> first = run();
                SetMultiThreaded(true);
                EXPECT_TRUE(fused == first);
                AfterFilter(*canvas);
            }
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
        const bool got[] = {HasRasterActiveLayer(canvas->GetController()->Frame()),
                            IsActiveLayer8BitOrMore(canvas->GetController()->Frame()),
                            CanFilterActiveLayerAny(canvas->GetController()->Frame()),
                            CanFilterActiveLayer8(canvas->GetController()->Frame()),
                            CanFilterActiveLayer32(canvas->GetController()->Frame()),
                            CanFilterSingleLayer32(canvas->GetController()->Frame()),
                            CanFilterSingleLayer8(canvas->GetController()->Frame(), 0),
                            CanFilterInSelection(canvas->GetController()->Frame())};
        std::string s;
        for (bool b : got) s += b ? '1' : '0';
        EXPECT_EQ(s, c.expected) << c.rows.size() << " " << c.rows.back().flags;
    }
    // Anything selected on the canvas disables the in-selection test; kinds 4 and up refuse.
    Build({{kLayer32bpp, -1, "sa"}}, 64, 64);
    EXPECT_FALSE(CanFilterSingleLayer8(canvas->GetController()->Frame(), 4));
    Select(0, 0, 10, 10);
    EXPECT_FALSE(CanFilterInSelection(canvas->GetController()->Frame()));
    EXPECT_TRUE(CanFilterActiveLayer32(canvas->GetController()->Frame()));
}

TEST_F(FilterCanvasTest, FilterIdsOutsideTheMenuAndNoCanvasAreDisabled) {
    Build({{kLayer32bpp, -1, "sa"}}, 64, 64);
    EXPECT_FALSE(IsFilterEnabled(nullptr, kFilterNegaPosi));
    EXPECT_FALSE(
        IsFilterEnabled(canvas.get() ? &canvas.get()->GetController()->Frame() : nullptr, 0));
    EXPECT_FALSE(IsFilterEnabled(canvas.get() ? &canvas.get()->GetController()->Frame() : nullptr,
                                 kFilterEntryCount + 1));
    EXPECT_FALSE(
        IsFilterEnabled(canvas.get() ? &canvas.get()->GetController()->Frame() : nullptr, -1));
    for (int id = 1; id <= kFilterEntryCount; ++id) {
        // A single 32-bit layer with nothing selected passes every test.
        EXPECT_TRUE(
            IsFilterEnabled(canvas.get() ? &canvas.get()->GetController()->Frame() : nullptr, id))
            << id;
    }
}

}  // namespace filter_canvas_test
}  // namespace neet
