// The colour filters on a canvas: each apply one labelled step over its targets that equals its
// kernel on the layer's own images, leaves 8-, 1- and 16-bit layers and masks alone and undoes
// byte for byte; the gradient map on the active layer only and its refusal without a step;
// previews that leave the document alone; the all-selected test; refused parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "filters/core/replace_images.h"
#include "filters/kernels/channel_ops.h"
#include "filters/kernels/colour_adjust.h"
#include "filters/kernels/colour_balance.h"
#include "filters/kernels/monochrome.h"
#include "image/plain/gradient.h"
#include "tests/filters/core/filter_fixture.h"
#include "tests/filters/kernels/kernel_test_images.h"

namespace neet {
namespace colour_canvas_test {
namespace {

using kernel_test::CopyImage;
using kernel_test::FirstDifference;
using kernel_test::FirstVisibleDifference;

// One entry: its apply, its label and its kernels as the apply should have run them.
struct TEntry {
    // Doubles as the expected history label and as a switch: an entry with an empty label is
    // compared against an unnamed step, and the selected pass of the main test skips Select for
    // it.
    const char* label;
    // Receives the canvas at call time instead of holding one, so a list of entries stays usable
    // after Build replaces the document.
    std::function<TFilterResult(KeshelCanvas&)> apply;
    // Changes the image in place and returns false on failure. The tests run it on a copy of the
    // layer taken before the apply, which gives the expected pixels.
    std::function<bool(const CImageFilter&, CImageTile32&)> k32;
    // The 64-bit counterpart of k32. An entry that must leave 64-bit layers alone returns true
    // here without writing, so the expected image stays equal to the original.
    std::function<bool(const CImageFilter&, CImageTile64&)> k64;
};

// The numbers in each apply and in its two kernels have to stay the same, since the test compares
// one with the other. The jobs and parameter records are locals, so the lambdas that need them
// capture by value; a reference would dangle once the list is returned.
std::vector<TEntry> Entries() {
    // Hue is taken modulo 360, so -40 acts as 320. The other two numbers are strengths from 0 to
    // 200, where 100 changes nothing; each job thus has one strength above and one below neutral.
    const THueJob hls = MakeHLSJob(-40, 150, 80), hsv = MakeHSVJob(100, 60, 130);
    THCLJob hcl;
    MakeHCLJob(200.0f, 0.3f, -0.2f, hcl);
    TColorBalance balance;
    balance.amounts[0] = 90;
    balance.amounts[3] = 40;
    balance.amounts[4] = 200;
    TLevelParam level;
    level.inputLow = 0.2;
    level.gamma = 1.4;
    // The kernel writes into i while reading shifted red and blue from a second image. Reading
    // from i itself would pick up pixels already shifted, hence the untouched copy c.
    auto copyOf32 = [](const CImageFilter& j, CImageTile32& i) {
        CImageTile32 c;
        // Resize comes first because the kernel refuses a source of another size. A failed resize
        // or copy ends the chain with false, which the caller's ASSERT_TRUE reports instead of
        // comparing against a half-made image.
        return c.Resize(i.width, i.height) && c.CopyFrom(i) &&
               ChromaticAberration32(j, i, c, 6, -2);
    };
    auto copyOf64 = [](const CImageFilter& j, CImageTile64& i) {
        CImageTile64 c;
        // The shifts repeat those of the 32-bit lambda and of the apply below: red is read from (x
        // + 6, y - 2), blue from (x - 6, y - 2), and reads outside the image give 0.
        return c.Resize(i.width, i.height) && c.CopyFrom(i) &&
               ChromaticAberration64(j, i, c, 6, -2);
    };
    return {
        {"Filter (HCL)",
         [](KeshelCanvas& c) {
             return FilterHCL(c.GetController()->Frame(), 200.0f, 0.3f, -0.2f, nullptr);
         },
         [=](const CImageFilter& j, CImageTile32& i) { return AdjustHCL32(j, i, hcl); },
         [=](const CImageFilter& j, CImageTile64& i) { return AdjustHCL64(j, i, hcl); }},
        {"Filter (HLS2)",
         [](KeshelCanvas& c) {
             return FilterHLS(c.GetController()->Frame(), -40, 150, 80, nullptr);
         },
         [=](const CImageFilter& j, CImageTile32& i) { return AdjustHLS32(j, i, hls); },
         [=](const CImageFilter& j, CImageTile64& i) { return AdjustHLS64(j, i, hls); }},
        {"Filter (HSV)",
         [](KeshelCanvas& c) {
             return FilterHSV(c.GetController()->Frame(), 100, 60, 130, nullptr);
         },
         [=](const CImageFilter& j, CImageTile32& i) { return AdjustHSV32(j, i, hsv); },
         [=](const CImageFilter& j, CImageTile64& i) { return AdjustHSV64(j, i, hsv); }},
        {"Filter (Mono/Y)",
         [](KeshelCanvas& c) { return FilterMono(c.GetController()->Frame(), kMonoLuma, nullptr); },
         MonoY32, MonoY64},
        {"Filter (Mono/RGB)",
         [](KeshelCanvas& c) {
             return FilterMono(c.GetController()->Frame(), kMonoAverage, nullptr);
         },
         MonoRGB32, MonoRGB64},
        {"Filter (LineExt)",
         [=](KeshelCanvas& c) {
             return FilterLineExtract(c.GetController()->Frame(), level, nullptr);
         },
         [=](const CImageFilter& j, CImageTile32& i) { return LineExtract32(j, i, level); },
         [=](const CImageFilter& j, CImageTile64& i) { return LineExtract64(j, i, level); }},
        {"",
         [](KeshelCanvas& c) {
             // The four codes choose the source of alpha, red, green and blue in turn: 9 is full,
             // 3 is blue, 11 is the inverted average of the colours, 1 is red. A pixel (200, 30,
             // 60, 91) in that order becomes (255, 91, 195, 30), the average being 60.
             return FilterChannelOp(c.GetController()->Frame(), 9, 3, 11, 1, nullptr);
         },
         [](const CImageFilter& j, CImageTile32& i) { return ChannelOp32(j, i, 9, 3, 11, 1); },
         [](const CImageFilter& j, CImageTile64& i) { return ChannelOp64(j, i, 9, 3, 11, 1); }},
        {"Filter (ChromaticAb)",
         [](KeshelCanvas& c) {
             return FilterChromaticAberration(c.GetController()->Frame(), 6, -2);
         },
         copyOf32, copyOf64},
        // The balance tints 32-bit layers only.
        {"",
         [=](KeshelCanvas& c) {
             // The 64-bit kernel of this entry does nothing and reports success, so the comparison
             // of layer 1 requires the apply to leave that layer's pixels as they were.
             return FilterColorBalance(c.GetController()->Frame(), balance, nullptr);
         },
         [=](const CImageFilter& j, CImageTile32& i) { return ColorBalance32(j, i, balance); },
         [](const CImageFilter&, CImageTile64&) { return true; }},
    };
}

// Over a 32-bit layer, a 64-bit one, a 32-bit one whose mask is edited (its pixels change all
// the same), an 8-bit, a 1-bit and a 16-bit one: one step, the colour layers as their kernels
// make them, the others and every mask untouched; undo and redo exact. Once without a
// selection, once under a soft one.
TEST_F(FilterCanvasTest, ColourEntriesChangeColourLayersOnlyInOneStep) {
    for (const bool selected : {false, true}) {
        for (const TEntry& e : Entries()) {
            // In the flag strings s marks a selected layer, a the active one and k one whose mask
            // is being edited. The document is rebuilt for each entry, so no filter works on the
            // result of the one before.
            Build({{kLayer32bpp, -1, "s"},
                   {kLayer64bpp, -1, "s"},
                   {kLayer32bpp, -1, "sk"},
                   {kLayer8bpp, -1, "s"},
                   {kLayer1bpp, -1, "s"},
                   {kLayer16bpp, -1, "sa"}});
            // The channel operation is the one entry that is not offered under a selection.
            if (selected && e.label[0] != '\0') Select(20, 10, 150, 120, 200);
            // The expected images and the untouched copies must be taken before the apply, which
            // changes the layers in place.
            CImageTile32 want0, want2;
            CImageTile64 want1;
            CImageTile16 mask2;
            CImageTile8 keep3;
            CopyImage(want0, Layer(0)->GetImage32());
            CopyImage(want1, Layer(1)->GetImage64());
            CopyImage(want2, Layer(2)->GetImage32());
            CopyImage(mask2, Layer(2)->GetMask()->image);
            CopyImage(keep3, Layer(3)->GetImage8());
            CImageFilter job;
            // Set up after Select and before the apply, so the job describes the same selection
            // the apply will run under. This one job serves all three expected images, so the
            // layers have to share one size.
            SetupFilterJob(job, Engine(), *Layer(0), nullptr);
            ASSERT_TRUE(e.k32(job, want0)) << e.label;
            ASSERT_TRUE(e.k64(job, want1)) << e.label;
            // The edited mask does not matter: the pixels' own job.
            ASSERT_TRUE(e.k32(job, want2)) << e.label;

            // Taken after the kernels ran, which is harmless because they worked on copies only.
            const TDocumentDigest before = Digest();
            // The count is compared relative to this value, so steps recorded while setting up the
            // document do not matter.
            const int steps = Steps();
            ASSERT_EQ(e.apply(*canvas), TFilterResult::kApplied) << e.label;
            EXPECT_EQ(Steps(), steps + 1);
            EXPECT_EQ(NewestLabel(*canvas), e.label);
            // The comparison helpers return an empty string when they find no difference, and
            // otherwise a description that the failure message shows.
            EXPECT_EQ(FirstVisibleDifference(Layer(0)->GetImage32(), want0), "") << e.label;
            EXPECT_EQ(FirstVisibleDifference(Layer(1)->GetImage64(), want1), "") << e.label;
            EXPECT_EQ(FirstVisibleDifference(Layer(2)->GetImage32(), want2), "") << e.label;
            EXPECT_EQ(FirstDifference(Layer(2)->GetMask()->image, mask2), "") << e.label;
            EXPECT_EQ(FirstDifference(Layer(3)->GetImage8(), keep3), "") << e.label;
            const TDocumentDigest after = Digest();
            // Guards the undo check below: if the digest did not notice the filter's change,
            // comparing it with the state before would prove nothing.
            EXPECT_FALSE(SameDocumentState(before, after)) << e.label;
            canvas->Undo();
            EXPECT_TRUE(SameDocumentState(before, Digest()))
                << e.label << DescribeDigestDifference(before, Digest());
            canvas->Redo();
            // Redo is held to the digest taken right after the apply, so it must restore the
            // filtered pixels exactly and not merely something different from the original.
            EXPECT_TRUE(SameDocumentState(after, Digest()))
                << e.label << DescribeDigestDifference(after, Digest());
        }
    }
}

// Only 8-, 1- and 16-bit targets: the step is recorded, nothing changes.
TEST_F(FilterCanvasTest, ColourEntriesLeaveOtherDepthsAlone) {
    for (const TEntry& e : Entries()) {
        Build({{kLayer8bpp, -1, "s"}, {kLayer1bpp, -1, "s"}, {kLayer16bpp, -1, "sa"}});
        const TDocumentDigest before = Digest();
        // Selected layers of other depths count as a successful run with nothing to do. The
        // gradient map differs: it answers kNoTarget for an active 8-bit layer.
        EXPECT_EQ(e.apply(*canvas), TFilterResult::kApplied) << e.label;
        EXPECT_TRUE(SameDocumentState(before, Digest())) << e.label;
    }
}

TEST_F(FilterCanvasTest, MonochromeOfAnUnknownModeRecordsAnEmptyStep) {
    Build({{kLayer32bpp, -1, "sa"}});
    // One digest serves both modes, since neither may change the document. It can equal the later
    // ones although steps are added, so the history is not part of what SameDocumentState
    // compares.
    const TDocumentDigest before = Digest();
    for (const int mode : {2, -1}) {
        // Read anew for each mode, because the first mode's empty step stays in the history when
        // the second one runs.
        const int steps = Steps();
        EXPECT_EQ(FilterMono(canvas->GetController()->Frame(), mode, nullptr),
                  TFilterResult::kApplied);
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(NewestLabel(*canvas), "");
        EXPECT_TRUE(SameDocumentState(before, Digest()));
    }
}

// When the undo step cannot be allocated the filter must not touch a pixel, because the change
// could never be undone. One 32-bit and one 64-bit target cover both pixel formats.
TEST_F(FilterCanvasTest, ColourEntriesWithoutTheirStepRefuse) {
    for (const TEntry& e : Entries()) {
        Build({{kLayer32bpp, -1, "s"}, {kLayer64bpp, -1, "sa"}});
        const TDocumentDigest before = Digest();
        // Armed only after Build and Digest, so that their own allocations cannot use up the
        // injected failure.
        ArmAllocationFailure(1);
        const TFilterResult result = e.apply(*canvas);
        // Disarmed before the checks, which allocate for the digest and for messages. That is why
        // the result is stored first and not tested within the call.
        DisarmAllocationFailure();
        EXPECT_EQ(result, TFilterResult::kNoStep) << e.label;
        EXPECT_TRUE(SameDocumentState(before, Digest())) << e.label;
    }
}

// The progress callback is a plain function and cannot capture, so its counter and its answer live
// at namespace scope. The test sets them before the run that uses them.
int gChannelReports = 0;
bool gChannelGoOn = false;
// Returning false asks the filter to stop, true lets it go on.
bool ChannelOpProgress(TProgressInfo*) {
    ++gChannelReports;
    return gChannelGoOn;
}

// The channel operation asks its progress between tiles: a stop rolls every target back and
// leaves no step; going on applies.
TEST_F(FilterCanvasTest, AStoppedChannelOperationRollsBackWithoutAStep) {
    // The larger size spreads the layers over several tiles, so there are points between tiles at
    // which the callback can be asked.
    Build({{kLayer32bpp, -1, "s"}, {kLayer64bpp, -1, "sa"}}, 600, 400);
    const TDocumentDigest before = Digest();
    gChannelGoOn = false;
    gChannelReports = 0;
    now += 1000;  // past the report throttle
    EXPECT_EQ(FilterChannelOp(canvas->GetController()->Frame(), 9, 3, 11, 1, &ChannelOpProgress),
              TFilterResult::kStopped);
    // Without at least one report the stop could not have come from the callback. The exact number
    // depends on tiles and throttling, so only the minimum is checked.
    EXPECT_GE(gChannelReports, 1);
    EXPECT_EQ(Steps(), 0);
    // The abandoned step must be discarded, not undone in the usual way, which would leave it on
    // offer as a redo.
    EXPECT_FALSE(canvas->GetUndo()->CanRedo());
    EXPECT_TRUE(SameDocumentState(before, Digest())) << DescribeDigestDifference(before, Digest());
    // A stop has to end the run as well as roll back its pixels; the second call below starts on
    // the same frame.
    EXPECT_FALSE(IsFilterRunning(canvas->GetController()->Frame()));
    gChannelGoOn = true;
    // The clock moves on again so that a report is due in the second run too, this time answered
    // with true.
    now += 1000;
    EXPECT_EQ(FilterChannelOp(canvas->GetController()->Frame(), 9, 3, 11, 1, &ChannelOpProgress),
              TFilterResult::kApplied);
    EXPECT_EQ(Steps(), 1);
    EXPECT_FALSE(SameDocumentState(before, Digest()));
}

TEST_F(FilterCanvasTest, RefusedColourParametersRecordNothing) {
    Build({{kLayer32bpp, -1, "sa"}});
    const TDocumentDigest before = Digest();
    // Hue, chroma and luma have to be finite. A finite value out of range is not refused:
    // MakeHCLJob wraps the hue and clamps the other two.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(FilterHCL(canvas->GetController()->Frame(), std::nanf(""), 0, 0, nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(FilterHCL(canvas->GetController()->Frame(), 0, inf, 0, nullptr),
              TFilterResult::kRefused);
    // Each shift may run from -64 to 64, so 65 and -65 are the first values refused on either
    // side. The test ends by applying (64, -64), the limit itself.
    EXPECT_EQ(FilterChromaticAberration(canvas->GetController()->Frame(), 65, 0),
              TFilterResult::kRefused);
    EXPECT_EQ(FilterChromaticAberration(canvas->GetController()->Frame(), 0, -65),
              TFilterResult::kRefused);
    TLevelParam bad;
    bad.inputHigh = -1.0;
    EXPECT_EQ(FilterLineExtract(canvas->GetController()->Frame(), bad, nullptr),
              TFilterResult::kRefused);
    // One check after all five refusals, since a single recorded step from any of them would show
    // here.
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(SameDocumentState(before, Digest()));
    // Previews of refused parameters show nothing and change nothing.
    PreviewHCL(*canvas, std::nanf(""), 0, 0);
    PreviewChromaticAberration(*canvas, 100, 0);
    PreviewLineExtract(*canvas, bad);
    EXPECT_TRUE(SameDocumentState(before, Digest()));
    // Chromatic shifts exactly at 64 are taken.
    EXPECT_EQ(FilterChromaticAberration(canvas->GetController()->Frame(), 64, -64),
              TFilterResult::kApplied);
}

// Previews run on the view's copies: layers and history stay as they were.
TEST_F(FilterCanvasTest, ColourPreviewsLeaveTheDocumentAlone) {
    Build({{kLayer32bpp, -1, "s"}, {kLayer64bpp, -1, "sa"}});
    const TDocumentDigest before = Digest();
    PreviewHCL(*canvas, 90.0f, 0.5f, 0.0f);
    PreviewHLS(*canvas, 90, 100, 150);
    PreviewHSV(*canvas, 90, 100, 150);
    PreviewLineExtract(*canvas, TLevelParam());
    // Codes 0, 3, 2, 1 keep alpha and green and swap red with blue.
    PreviewChannelOp(*canvas, 0, 3, 2, 1);
    PreviewChromaticAberration(*canvas, 7, -3);
    PreviewGradientMap(*canvas, CGradient::MakeDefault(L"g"));
    // The previews above follow one another without this call between them, as when a user
    // switches settings. It runs before the checks, so the document is also compared after the
    // preview has been ended.
    AfterFilter(*canvas);
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(SameDocumentState(before, Digest())) << DescribeDigestDifference(before, Digest());
}

// At a view level of scale 0.5 the preview shifts by the truncated halves: (7, -3) as (3, -1).
TEST_F(FilterCanvasTest, ChromaticPreviewScalesItsShifts) {
    Build({{kLayer32bpp, -1, "sa"}}, 600, 400);
    Layer(0)->OnUpdate();  // the reduced levels the copies are taken from
    // A zoom of 0.3 lies between the quarter and half sizes, and the view works from the half-size
    // level. The callback below confirms the scale of 0.5, on which the expected shifts depend.
    canvas->GetView()->GetParam()->SetZoom(0.3);
    canvas->UpdateView();
    CImageTile32 want, unfiltered;
    CImageFilter job;
    // This callback filters nothing. It borrows the preview machinery to get hold of the reduced
    // image and the job that a real preview would be given.
    PreviewFilterOnTargets(*canvas, TFilterSpec(), [&](TFilterRun& run) {
        EXPECT_EQ(run.scale, 0.5);
        CopyImage(want, *run.images.image.As<CImageTile32>());
        // A second copy is needed because the kernel overwrites want while reading the shifted
        // channels from an unchanged source.
        CopyImage(unfiltered, *run.images.image.As<CImageTile32>());
        job = run.job;
        return true;
    });
    // Half of 7 is 3.5 and half of -3 is -1.5; cutting towards zero gives 3 and -1. Rounding down
    // would give -2 for the second and fail the comparison.
    ASSERT_TRUE(ChromaticAberration32(job, want, unfiltered, 3, -1));
    PreviewChromaticAberration(*canvas, 7, -3);
    const TViewLayerCacheEntry* entry = canvas->GetView()->GetLayerCache()->GetEntry(0);
    // Both pointers are asserted because the comparisons dereference them; an EXPECT would carry
    // on and crash on null.
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->image32.get(), nullptr);
    EXPECT_EQ(FirstDifference(*entry->image32, want), "");
    // Shows that the preview really altered the cached picture, so the match above is not that of
    // an image the shift leaves unchanged.
    EXPECT_NE(FirstDifference(*entry->image32, unfiltered), "");
    AfterFilter(*canvas);
}

// The gradient map: the active layer alone even with another selected, the luminance picking
// from foreground (black) to background (white), the pixel's alpha times the gradient's.
TEST_F(FilterCanvasTest, GradientMapChangesTheActiveLayerOnly) {
    // Both layers are selected but only the second is active, so layer 0 would reveal a map that
    // followed the selection.
    Build({{kLayer32bpp, -1, "s"}, {kLayer32bpp, -1, "sa"}});
    CBrushManager* colours = canvas->GetController()->GetToolSettings();
    ASSERT_NE(colours, nullptr);
    // The default gradient takes its ends from these tool colours. With black in front and white
    // behind, the mapped value is simply the luminance, which makes the expected greys easy to
    // work out.
    colours->SetForeColor(0xFF000000u);
    colours->SetBackColor(0xFFFFFFFFu);
    // The two probe pixels are written before the digest, so the undo check covers them as well.
    Layer(1)->GetImage32().SetPixel(3, 3, 0x80FF0000u);
    Layer(1)->GetImage32().SetPixel(4, 3, 0xFFFFFFFFu);
    const TDocumentDigest before = Digest();
    CImageTile32 other;
    CopyImage(other, Layer(0)->GetImage32());
    ASSERT_EQ(FilterGradientMap(canvas->GetController()->Frame(),
                                canvas->GetController()->GetToolSettings(),
                                CGradient::MakeDefault(L"g"), nullptr),
              TFilterResult::kApplied);
    EXPECT_EQ(NewestLabel(*canvas), kGradientMapLabel);
    EXPECT_EQ(FirstDifference(Layer(0)->GetImage32(), other), "");
    const uint32_t red = Layer(1)->GetImage32().GetPixel(3, 3);
    // The gradient is opaque, so multiplying by its alpha leaves the pixel's own 0x80.
    EXPECT_EQ(red >> 24, 0x80u);
    EXPECT_EQ(red & 0xFF, (red >> 8) & 0xFF);
    // Pure red has a luminance of 0.299 x 255, about 76.2. The tolerance of 1 allows for rounding
    // in the gradient table.
    EXPECT_NEAR(double(red & 0xFF), 76.0, 1.0);
    const uint32_t white = Layer(1)->GetImage32().GetPixel(4, 3);
    EXPECT_EQ(white >> 24, 0xFFu);
    EXPECT_GE(white & 0xFF, 254u);
    canvas->Undo();
    EXPECT_TRUE(SameDocumentState(before, Digest())) << DescribeDigestDifference(before, Digest());
}

// A gradient map that cannot record its step changes nothing and says so.
TEST_F(FilterCanvasTest, GradientMapWithoutItsStepChangesNothingAndReports) {
    // Both pixel formats are tried because each has its own kernel and image type.
    for (const int kind : {kLayer32bpp, kLayer64bpp}) {
        Build({{kind, -1, "sa"}});
        const TDocumentDigest before = Digest();
        ArmAllocationFailure(1);
        const TFilterResult result = FilterGradientMap(canvas->GetController()->Frame(),
                                                       canvas->GetController()->GetToolSettings(),
                                                       CGradient::MakeDefault(L"g"), nullptr);
        DisarmAllocationFailure();
        EXPECT_EQ(result, TFilterResult::kNoStep) << kind;
        EXPECT_TRUE(SameDocumentState(before, Digest())) << kind;
        EXPECT_EQ(Steps(), 0);
    }
}

// Gradients under two stops, and layers the map does not take.
TEST_F(FilterCanvasTest, GradientMapOfOddGradientsAndLayers) {
    Build({{kLayer64bpp, -1, "sa"}});
    CGradient empty = CGradient::MakeDefault(L"e");
    std::vector<TGradientStop> none;
    // Normalising with an empty list of stops leaves the gradient without the two stops a blend
    // needs. The map must still run on it and report kApplied.
    empty.NormalizeEnds(none, false);
    EXPECT_EQ(FilterGradientMap(canvas->GetController()->Frame(),
                                canvas->GetController()->GetToolSettings(), empty, nullptr),
              TFilterResult::kApplied);
    // From here on the same gradient is used, so the different answer comes from the layer alone.
    Build({{kLayer8bpp, -1, "sa"}});
    const TDocumentDigest before = Digest();
    EXPECT_EQ(FilterGradientMap(canvas->GetController()->Frame(),
                                canvas->GetController()->GetToolSettings(), empty, nullptr),
              TFilterResult::kNoTarget);
    EXPECT_TRUE(SameDocumentState(before, Digest()));
    // An edited mask makes the active layer no target for the gradient map, whereas the colour
    // entries above change the pixels of such a layer all the same.
    Build({{kLayer32bpp, -1, "sak"}});
    EXPECT_EQ(FilterGradientMap(canvas->GetController()->Frame(),
                                canvas->GetController()->GetToolSettings(), empty, nullptr),
              TFilterResult::kNoTarget);
}

// The answer is true only if the selected layers are all 32- or 64-bit and none is having its mask
// edited. One unfit layer is enough for false, as with the 32-bit and 8-bit pair, although the
// colour entries would still apply to such a mix.
TEST_F(FilterCanvasTest, AllSelectedTest) {
    struct {
        std::vector<tree_fixture::TTreeRow> rows;
        bool want;
    } const cases[] = {
        {{{kLayer32bpp, -1, "sa"}}, true},
        {{{kLayer32bpp, -1, "s"}, {kLayer64bpp, -1, "sa"}}, true},
        {{{kLayer32bpp, -1, "s"}, {kLayer8bpp, -1, "sa"}}, false},
        {{{kLayer16bpp, -1, "sa"}}, false},
        {{{kLayer32bpp, -1, "sak"}}, false},
        {{{kLayer32bpp, -1, "sap"}}, true},
    };
    for (const auto& c : cases) {
        Build(c.rows);
        // The row count in the message tells the two-layer cases from the single-layer ones.
        EXPECT_EQ(CanFilterAllSelected(canvas->GetController()->Frame()), c.want) << c.rows.size();
    }
}

}  // namespace
}  // namespace colour_canvas_test
}  // namespace neet
