// The kernel filters on a canvas: each apply as one labelled step over its targets that undoes
// byte for byte and equals its kernel run on the layer's images, layer masks, the single-layer
// cloud and sand, speed lines filled into the active layer, previews that leave the document
// alone, the layer alignment, the level histogram and refused parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/document/document.h"
#include "engine/document/layer_alignment.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "filters/kernels/cloud.h"
#include "filters/kernels/filter_kernels.h"
#include "filters/kernels/mosaic.h"
#include "filters/kernels/noise.h"
#include "filters/kernels/wagara.h"
#include "filters/kernels/wagara_fill.h"
#include "image/plain/image.h"
#include "image/tiles/gauss_blur.h"
#include "tests/filters/core/filter_fixture.h"
#include "tests/filters/kernels/kernel_test_images.h"

namespace neet {
namespace {

using kernel_test::CopyImage;
using kernel_test::FirstDifference;
using kernel_test::FirstVisibleDifference;

// The blur over 32-bit, 8-bit and 64-bit pixels and an edited mask: one step, each image as its
// kernel makes it with the apply's job, the edited mask's pixels untouched; undo and redo exact.
TEST_F(FilterCanvasTest, GaussBlurAppliesTheKernelToEveryTarget) {
    Build({{kLayer32bpp, -1, "s"},
           {kLayer8bpp, -1, "s"},
           {kLayer8bpp, -1, "sk"},
           {kLayer64bpp, -1, "sa"}});
    Select(20, 10, 150, 120, 200);
    CImageTile32 want32;
    CImageTile8 want8;
    CImageTile16 wantMask;
    CImageTile64 want64;
    CopyImage(want32, Layer(0)->GetImage32());
    CopyImage(want8, Layer(1)->GetImage8());
    CopyImage(wantMask, Layer(2)->GetMask()->image);
    CopyImage(want64, Layer(3)->GetImage64());
    const uint8_t pixelOfMasked = Layer(2)->GetImage8().GetPixel(30, 30);
    CImageFilter job;
    SetupFilterJob(job, Engine(), *Layer(0), nullptr);
    ASSERT_TRUE(CGaussBlur::Blur32(job, want32, 3.5));
    ASSERT_TRUE(CGaussBlur::Blur8(job, want8, 3.5));
    ASSERT_TRUE(CGaussBlur::Blur64(job, want64, 3.5));
    SetupFilterJob(job, Engine(), *Layer(2), nullptr);
    ASSERT_TRUE(CGaussBlur::Blur16(job, wantMask, 3.5));

    const TDocumentDigest before = Digest();
    const int steps = Steps();
    ASSERT_EQ(ApplyGaussBlurFilter(canvas->GetController()->Frame(), 3.5, nullptr),
              TFilterResult::kApplied);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(NewestLabel(*canvas), "Filter (Gauss)");
    EXPECT_EQ(FirstVisibleDifference(Layer(0)->GetImage32(), want32), "");
    EXPECT_EQ(FirstDifference(Layer(1)->GetImage8(), want8), "");
    EXPECT_EQ(FirstDifference(Layer(2)->GetMask()->image, wantMask), "");
    EXPECT_EQ(FirstVisibleDifference(Layer(3)->GetImage64(), want64), "");
    EXPECT_EQ(Layer(2)->GetImage8().GetPixel(30, 30), pixelOfMasked);
    const TDocumentDigest after = Digest();
    canvas->Undo();
    EXPECT_TRUE(SameDocumentState(before, Digest())) << DescribeDigestDifference(before, Digest());
    canvas->Redo();
    EXPECT_TRUE(SameDocumentState(after, Digest())) << DescribeDigestDifference(after, Digest());
}

// The preview blurs the view's copy of each target and leaves layers and history as they were;
// ending the filter leaves no trace.
TEST_F(FilterCanvasTest, GaussBlurPreviewTouchesOnlyTheCopies) {
    Build({{kLayer8bpp, -1, "s"}, {kLayer32bpp, -1, "sa"}});
    const TDocumentDigest before = Digest();
    const int steps = Steps();
    BeforeFilter(*canvas);
    PreviewGaussBlurFilter(*canvas, 6.0);
    EXPECT_TRUE(SameDocumentState(before, Digest()));
    EXPECT_EQ(Steps(), steps);
    CMangaViewLayerCache* cache = canvas->GetView()->GetLayerCache();
    ASSERT_EQ(cache->GetCount(), 2);
    const TViewLayerCacheEntry* e32 = cache->GetEntry(cache->FindEntry(1));
    ASSERT_TRUE(e32 && e32->image32);
    int changed = 0;
    for (int y = 0; y < 150; y += 3)
        for (int x = 0; x < 200; x += 3)
            changed += e32->image32->GetPixel(x, y) != Layer(1)->GetImage32().GetPixel(x, y);
    EXPECT_GT(changed, 100);
    AfterFilter(*canvas);
    EXPECT_TRUE(SameDocumentState(before, Digest()));
    EXPECT_EQ(Steps(), steps);
}

// The previewed copies of every target as they are now.
struct TPreviewCopies {
    CImageTile8 image8;
    CImageTile32 image32;
    CImageTile64 image64;
};

std::unique_ptr<TPreviewCopies> PreviewCopies(KeshelCanvas& canvas) {
    auto out = std::make_unique<TPreviewCopies>();
    const CMangaViewLayerCache* cache = canvas.GetView()->GetLayerCache();
    for (int i = 0; i < cache->GetCount(); ++i) {
        const TViewLayerCacheEntry* e = cache->GetEntry(i);
        if (e->image8) CopyImage(out->image8, *e->image8);
        if (e->image32) CopyImage(out->image32, *e->image32);
        if (e->image64) CopyImage(out->image64, *e->image64);
    }
    return out;
}

// Unsharp previews keep the blurred copies they sharpened against: a later step of the same
// radius only sharpens again. Every step, amount-only or not, shows exactly what a first preview
// of its values shows, at every depth and under a partial selection.
TEST_F(FilterCanvasTest, UnsharpPreviewStepsShowWhatAFirstPreviewOfTheirValuesShows) {
    Build({{kLayer8bpp, -1, "s"}, {kLayer32bpp, -1, "s"}, {kLayer64bpp, -1, "sa"}});
    Select(20, 10, 150, 120, 200);
    const TDocumentDigest before = Digest();
    BeforeFilter(*canvas);
    PreviewUnsharpFilter(*canvas, 2.5, 100);
    const struct {
        double radius;
        int amount;
    } steps[] = {{2.5, 40}, {2.5, 300}, {4.0, 300}, {4.0, 20}, {2.5, 40}};
    std::unique_ptr<TPreviewCopies> last;
    for (const auto& step : steps) {
        PreviewUnsharpFilter(*canvas, step.radius, step.amount);
        const CMangaViewLayerCache* cache = canvas->GetView()->GetLayerCache();
        ASSERT_EQ(cache->GetCount(), 3);
        for (int i = 0; i < cache->GetCount(); ++i)
            EXPECT_TRUE(cache->GetEntry(i)->kept) << "entry " << i;
        const std::unique_ptr<TPreviewCopies> stepped = PreviewCopies(*canvas);
        // A fresh start: new copies, nothing kept.
        DropPreview(*canvas);
        EXPECT_FALSE(canvas->GetView()->GetLayerCache()->GetEntry(0)->kept);
        PreviewUnsharpFilter(*canvas, step.radius, step.amount);
        std::unique_ptr<TPreviewCopies> fresh = PreviewCopies(*canvas);
        EXPECT_EQ(FirstDifference(stepped->image8, fresh->image8), "") << step.amount;
        EXPECT_EQ(FirstDifference(stepped->image32, fresh->image32), "") << step.amount;
        EXPECT_EQ(FirstDifference(stepped->image64, fresh->image64), "") << step.amount;
        // Neighbouring steps differ visibly, so equal copies are no accident.
        if (last) EXPECT_NE(FirstDifference(last->image32, fresh->image32), "") << step.amount;
        last = std::move(fresh);
    }
    AfterFilter(*canvas);
    EXPECT_TRUE(SameDocumentState(before, Digest()));
}

// Mosaic and noise reach edited masks; unsharp leaves them (the step still holds the layer);
// noise reaches 1-bit layers.
TEST_F(FilterCanvasTest, MasksAndOneBitLayersByFilter) {
    Build({{kLayer8bpp, -1, "sk"}, {kLayer1bpp, -1, "s"}, {kLayer32bpp, -1, "sa"}});
    CImageTile16 mask;
    CopyImage(mask, Layer(0)->GetMask()->image);
    CImageFilter job;
    SetupFilterJob(job, Engine(), *Layer(0), nullptr);
    CImageTile16 mosaicked;
    CopyImage(mosaicked, mask);
    ASSERT_TRUE(Mosaic16(job, mosaicked, 9, 9, true));
    ASSERT_EQ(ApplyMosaicFilter(canvas->GetController()->Frame(), 9, 9, true, nullptr),
              TFilterResult::kApplied);
    EXPECT_EQ(NewestLabel(*canvas), "Filter (Mosaic)");
    EXPECT_EQ(FirstDifference(Layer(0)->GetMask()->image, mosaicked), "");

    CopyImage(mask, Layer(0)->GetMask()->image);
    const int steps = Steps();
    ASSERT_EQ(ApplyUnsharpFilter(canvas->GetController()->Frame(), 2.0, 150, nullptr),
              TFilterResult::kApplied);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(NewestLabel(*canvas), "Filter (UnsharpMask)");
    EXPECT_EQ(FirstDifference(Layer(0)->GetMask()->image, mask), "");

    CImageTile1 bits;
    CopyImage(bits, Layer(1)->GetImage1());
    SetupFilterJob(job, Engine(), *Layer(1), nullptr);
    ASSERT_TRUE(Noise1(job, bits, 0.5));
    ASSERT_EQ(ApplyNoiseFilter(canvas->GetController()->Frame(), 0.5, kNoiseColor, nullptr),
              TFilterResult::kApplied);
    EXPECT_EQ(NewestLabel(*canvas), "Filter (Noise)");
    EXPECT_EQ(FirstDifference(Layer(1)->GetImage1(), bits), "");
    EXPECT_NE(FirstDifference(Layer(0)->GetMask()->image, mask), "");
}

// Cloud on the active 32-bit layer: one step, the two colours exactly at the extremes; a 1-bit
// layer records its step and keeps its pixels; with two targets it is refused.
TEST_F(FilterCanvasTest, CloudAndSandOnTheActiveLayer) {
    Build({{kLayer32bpp, -1, "sa"}});
    CBrushManager* colours = canvas->GetController()->GetToolSettings();
    colours->SetForeColor(0xFF102030);
    colours->SetBackColor(0xFFE0D0C0);
    const int steps = Steps();
    ASSERT_EQ(ApplyCloudFilter(canvas->GetController()->Frame(),
                               canvas->GetController()->GetToolSettings(), 1234, nullptr),
              TFilterResult::kApplied);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(NewestLabel(*canvas), "Filter (Cloud)");
    bool fore = false, back = false;
    const CImageTile32& img = Layer(0)->GetImage32();
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            fore |= img.GetPixel(x, y) == 0xFF102030u;
            back |= img.GetPixel(x, y) == 0xFFE0D0C0u;
        }
    EXPECT_TRUE(fore && back);
    ASSERT_EQ(ApplySandFilter(canvas->GetController()->Frame(),
                              canvas->GetController()->GetToolSettings(), 1234, nullptr),
              TFilterResult::kApplied);
    EXPECT_EQ(NewestLabel(*canvas), "Filter (Sand)");

    Build({{kLayer1bpp, -1, "sa"}});
    const TDocumentDigest before = Digest();
    const int bitSteps = Steps();
    ASSERT_EQ(ApplyCloudFilter(canvas->GetController()->Frame(),
                               canvas->GetController()->GetToolSettings(), 5, nullptr),
              TFilterResult::kApplied);
    EXPECT_EQ(Steps(), bitSteps + 1);
    EXPECT_TRUE(SameDocumentState(before, Digest()));

    Build({{kLayer32bpp, -1, "s"}, {kLayer32bpp, -1, "sa"}});
    const int twoSteps = Steps();
    EXPECT_NE(ApplyCloudFilter(canvas->GetController()->Frame(),
                               canvas->GetController()->GetToolSettings(), 5, nullptr),
              TFilterResult::kApplied);
    EXPECT_EQ(Steps(), twoSteps);
}

// Speed lines: the preview draws into the copy alone; the result fills the foreground colour
// into the active layer as one step that undoes exactly.
TEST_F(FilterCanvasTest, SpeedLinesPreviewAndResult) {
    Build({{kLayer32bpp, -1, "sa"}});
    Layer(0)->GetImage32().Clear(0);
    canvas->GetController()->GetToolSettings()->SetForeColor(0xFF0000FF);
    CConcentratedLines lines;
    lines.widthRandom = 0.3;
    const TDocumentDigest before = Digest();
    const int steps = Steps();
    BeforeFilter(*canvas);
    PreviewSpeedLineFilter(*canvas, lines, 150, 100, 77);
    EXPECT_TRUE(SameDocumentState(before, Digest()));
    CMangaViewLayerCache* cache = canvas->GetView()->GetLayerCache();
    ASSERT_EQ(cache->GetCount(), 1);
    ASSERT_TRUE(cache->GetEntry(0)->image32);
    EXPECT_TRUE(cache->GetEntry(0)->image32->HasContent());
    AfterFilter(*canvas);

    ASSERT_EQ(ApplySpeedLineFilter(canvas->GetController()->Frame(),
                                   canvas->GetController()->GetToolSettings(), lines, 150, 100, 77,
                                   nullptr),
              TFilterResult::kApplied);
    EXPECT_EQ(Steps(), steps + 1);
    const CImageTile32& img = Layer(0)->GetImage32();
    int blue = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint32_t p = img.GetPixel(x, y);
            ASSERT_TRUE(p == 0 || (p & 0xFFFFFF) == 0x0000FF) << std::hex << p;
            blue += p != 0;
        }
    EXPECT_GT(blue, 1000);
    canvas->Undo();
    EXPECT_TRUE(SameDocumentState(before, Digest()));
}

// The preview shows the moves for one redraw and leaves every layer where it was; the apply
// moves them as one step.
TEST_F(FilterCanvasTest, LayerAlignmentPreviewApplyCancel) {
    Build({{kLayer32bpp, -1, "s"}, {kLayer32bpp, -1, "sa"}});
    Layer(0)->GetImage32().Clear(0);
    Layer(0)->GetImage32().FillRect(100, 40, 20, 20, 0xFF00FF00);
    Layer(1)->GetImage32().Clear(0);
    Layer(1)->GetImage32().FillRect(10, 90, 30, 30, 0xFFFF0000);
    const TDocumentDigest before = Digest();
    const int steps = Steps();
    PreviewLayerAlignFilter(*canvas, kAlignLeft, 0, 0);
    CancelLayerAlignFilter(*canvas);
    EXPECT_TRUE(SameDocumentState(before, Digest()));
    EXPECT_FALSE(Layer(0)->HasMoveOffset());
    EXPECT_EQ(Steps(), steps);
    ASSERT_EQ(ApplyLayerAlignFilter(*canvas, kAlignLeft, 0, 0), TFilterResult::kApplied);
    EXPECT_EQ(Steps(), steps + 1);
    auto left = [&](int i) {
        return Layer(i)->GetOffsetX() + Layer(i)->GetImage32().GetContentBounds().x;
    };
    EXPECT_EQ(left(0), 10);
    EXPECT_EQ(left(1), 10);
}

TEST_F(FilterCanvasTest, LevelHistogramOfTheActiveLayer) {
    Build({{kLayer32bpp, -1, "s"}, {kLayer8bpp, -1, "sa"}});
    Layer(1)->GetImage8().Clear(9);
    TLevelHistogram h;
    ASSERT_TRUE(GetLevelHistogram(canvas->GetController()->Frame(), h));
    EXPECT_EQ(h.value[9], uint64_t(Layer(1)->GetImage8().width) * Layer(1)->GetImage8().height);
    EXPECT_EQ(h.red[9], 0u);
}

// Bad parameters are refused with nothing recorded or changed.
TEST_F(FilterCanvasTest, BadParametersAreRefused) {
    Build({{kLayer32bpp, -1, "sa"}});
    const TDocumentDigest before = Digest();
    const int steps = Steps();
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ApplyGaussBlurFilter(canvas->GetController()->Frame(), nan, nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(ApplyGaussBlurFilter(canvas->GetController()->Frame(), inf, nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(ApplyUnsharpFilter(canvas->GetController()->Frame(), -inf, 100, nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(ApplyMosaicFilter(canvas->GetController()->Frame(), 0, 4, true, nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(ApplyMosaicFilter(canvas->GetController()->Frame(), 4, -2, true, nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(ApplyNoiseFilter(canvas->GetController()->Frame(), nan, kNoiseColor, nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(ApplyNoiseFilter(canvas->GetController()->Frame(), 0.0, kNoiseColor, nullptr),
              TFilterResult::kRefused);
    CFlowLines zeroWidth;
    zeroWidth.spacing = 0.0;
    EXPECT_EQ(
        ApplySpeedLineFilter(canvas->GetController()->Frame(),
                             canvas->GetController()->GetToolSettings(), zeroWidth, 1, nullptr),
        TFilterResult::kRefused);
    PreviewGaussBlurFilter(*canvas, nan);
    PreviewMosaicFilter(*canvas, 0, 0, true);
    EXPECT_TRUE(SameDocumentState(before, Digest()));
    EXPECT_EQ(Steps(), steps);
}

// An allocation of an apply that fails (each of the step's first copies, then a sample of the
// tiles the kernels write) leaves the document and the history as they were: no filter runs
// without its step, and a tile that cannot be had rolls the whole apply back.
TEST_F(FilterCanvasTest, EveryAllocationThatFailsRollsBack) {
    using Apply = std::function<TFilterResult(KeshelCanvas&)>;
    CImage32 cell;
    MakeWagaraTile(cell, 3, 24, 0xFF102030u, 0, 40);
    CImageTile32 pattern;
    ASSERT_TRUE(pattern.SetFromImage(cell));
    const struct {
        const char* name;
        Apply apply;
    } entries[] = {
        {"noise",
         [](KeshelCanvas& c) {
             return ApplyNoiseFilter(c.GetController()->Frame(), 0.4, kNoiseColor, nullptr);
         }},
        {"mosaic",
         [](KeshelCanvas& c) {
             return ApplyMosaicFilter(c.GetController()->Frame(), 7, 7, true, nullptr);
         }},
        {"unsharp",
         [](KeshelCanvas& c) {
             return ApplyUnsharpFilter(c.GetController()->Frame(), 2.0, 100, nullptr);
         }},
        {"cloud",
         [](KeshelCanvas& c) {
             return ApplyCloudFilter(c.GetController()->Frame(),
                                     c.GetController()->GetToolSettings(), 3, nullptr);
         }},
        {"pattern",
         [&pattern](KeshelCanvas& c) {
             return ApplyWagaraFilter(c.GetController()->Frame(), pattern, 0.3, nullptr);
         }},
    };
    for (const auto& entry : entries) {
        const bool single = std::string(entry.name) == "cloud";
        bool applied = false;
        // The first points one by one (the step's copies), then a sample of the rest.
        for (int64_t n = 1; n < 4000 && !applied; n += n < 8 ? 1 : 9) {
            // Two tiles of 32 bits (one of them a uniform fill) and, where the filter takes
            // several targets, a 1-bit layer: few allocation points, every kind of them.
            if (single)
                Build({{kLayer32bpp, -1, "sa"}}, 160, 100);
            else
                Build({{kLayer1bpp, -1, "s"}, {kLayer32bpp, -1, "sa"}}, 160, 100);
            Layer(single ? 0 : 1)->GetImage32().SetTileValue(1, 0, 0xFF808080);
            const TDocumentDigest before = Digest();
            const int steps = Steps();
            ArmAllocationFailure(n);
            const TFilterResult result = entry.apply(*canvas);
            const bool fired = AllocationFailureFired();
            DisarmAllocationFailure();
            if (!fired) {
                EXPECT_EQ(result, TFilterResult::kApplied) << entry.name;
                applied = true;
                break;
            }
            if (result == TFilterResult::kApplied) continue;  // the failure hit something spare
            EXPECT_TRUE(result == TFilterResult::kNoStep || result == TFilterResult::kFailed)
                << entry.name << " " << n;
            EXPECT_EQ(Steps(), steps) << entry.name << " " << n;
            EXPECT_TRUE(SameDocumentState(before, Digest()))
                << entry.name << " " << n << DescribeDigestDifference(before, Digest());
        }
        EXPECT_TRUE(applied) << entry.name;
    }
}

}  // namespace
}  // namespace neet
