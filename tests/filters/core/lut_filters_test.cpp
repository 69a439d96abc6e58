// The look-up-table filters on a canvas: which image of each target takes which table (8-bit
// brightness negated, levels and posterization on masks, tone curves on pixels whatever the edit
// target), refused parameters, and Negative-Positive twice giving every value back.
#include "filters/core/lut_filters.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "canvas/controller/controller.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "tests/filters/core/filter_fixture.h"

namespace neet {
namespace lut_filters_test {

using Rows = std::vector<tree_fixture::TTreeRow>;

// Each test builds a small canvas, reads the document, runs a filter on the controller's frame and
// reads it again, so the first reading has to come after Build and before the filter. Where
// results are compared with tables, these come from the same Make functions the filters' header
// offers, so the tests check which image takes which table and not the arithmetic inside it. Tone
// curves use ramps made here, with the expected values worked out directly. Refusals, a missing
// step and a double inversion are judged by whole-document digests, which also catch changes away
// from the sampled pixel.
TToneCurves Curves(double rgbScale, double redScale) {
    TToneCurves c;
    c.rgb.resize(65536);
    c.red.resize(65536);
    c.green.resize(65536);
    c.blue.resize(65536);
    for (int i = 0; i < 65536; ++i) {
        c.rgb[size_t(i)] = i * rgbScale;
        c.red[size_t(i)] = i * redScale;
        c.green[size_t(i)] = i;
        c.blue[size_t(i)] = 65535 - i;
    }
    return c;
}

// Layers: 0 8-bit, 1 32-bit, 2 64-bit, 3 8-bit with its mask edited; all selected.
const Rows kRows = {
    {kLayer8bpp, -1, "s"}, {kLayer32bpp, -1, "s"}, {kLayer64bpp, -1, "s"}, {kLayer8bpp, -1, "ska"}};

// Plain copies of one pixel per image, so a sample taken before a filter keeps the old values once
// the layers have changed.
struct TSample {
    uint8_t p8;
    uint32_t p32;
    uint64_t p64;
    uint8_t maskedPixel;
    uint16_t mask;
};

// Works only on a document built from kRows: each layer is read at the depth its row gives it, and
// layer 3 must have a mask because GetMask() is dereferenced unchecked.
TSample Sample(FilterCanvasTest* t, CMangaEngine& e) {
    (void)t;
    return {e.GetLayer(0)->GetImage8().GetPixel(7, 9), e.GetLayer(1)->GetImage32().GetPixel(7, 9),
            e.GetLayer(2)->GetImage64().GetPixel(7, 9), e.GetLayer(3)->GetImage8().GetPixel(7, 9),
            e.GetLayer(3)->GetMask()->image.GetPixel(7, 9)};
}

class LutFilterTest : public FilterCanvasTest {};

TEST_F(LutFilterTest, BrightnessNegatesForEightBitLayersAndPassesOverMasks) {
    Build(kRows);
    const TSample a = Sample(this, Engine());
    ASSERT_EQ(FilterBrightness(canvas->GetController()->Frame(), 50, 0, nullptr),
              TFilterResult::kApplied);
    EXPECT_EQ(NewestLabel(*canvas), kBrightnessLabel);
    const TSample b = Sample(this, Engine());
    uint8_t up[256], down[256];
    MakeBrightnessContrastTable8(50, 0, up);
    // The 8-bit layer is expected to follow the table for -50 and the colour layers the one for
    // +50, so both are built from the same request.
    MakeBrightnessContrastTable8(-50, 0, down);
    EXPECT_EQ(b.p8, down[a.p8]);  // less ink is brighter
    EXPECT_EQ((b.p32 >> 16) & 0xFF, up[(a.p32 >> 16) & 0xFF]);
    EXPECT_EQ(b.p32 >> 24, a.p32 >> 24);
    std::vector<uint16_t> up16(65536);
    MakeBrightnessContrastTable16(50, 0, up16.data());
    // The 64-bit layer has 16 bits a channel, so its lowest channel is looked up in the
    // 65536-entry table.
    EXPECT_EQ(b.p64 & 0xFFFF, up16[a.p64 & 0xFFFF]);
    // Layer 3 has its mask as edit target: brightness leaves the mask alone and does not fall back
    // to the pixels under it.
    EXPECT_EQ(b.maskedPixel, a.maskedPixel);
    EXPECT_EQ(b.mask, a.mask);
}

TEST_F(LutFilterTest, LevelsAndPosterizationChangeAnEditedMaskAndNotItsPixels) {
    for (int filter = 0; filter < 2; ++filter) {
        // Built afresh on each pass, so posterization starts from the original pixels and not from
        // the levels result.
        Build(kRows);
        const TSample a = Sample(this, Engine());
        TLevelParam level;
        level.inputLow = 0.25;
        std::vector<uint16_t> t16(65536);
        uint8_t t8[256];
        if (filter == 0) {
            ASSERT_EQ(FilterLevel(canvas->GetController()->Frame(), level, nullptr),
                      TFilterResult::kApplied);
            EXPECT_EQ(NewestLabel(*canvas), kLevelLabel);
            MakeLevelTable16(level, t16.data());
            MakeLevelTable8(level, t8);
        } else {
            ASSERT_EQ(FilterPosterize(canvas->GetController()->Frame(), 3, nullptr),
                      TFilterResult::kApplied);
            EXPECT_EQ(NewestLabel(*canvas), kPosterizeLabel);
            MakePosterizeTable16(3, t16.data());
            MakePosterizeTable8(3, t8);
        }
        const TSample b = Sample(this, Engine());
        // Masks hold 16-bit coverage, so the edited mask goes through the 16-bit table while the
        // 8-bit layers use t8.
        EXPECT_EQ(b.mask, t16[a.mask]) << filter;
        EXPECT_EQ(b.maskedPixel, a.maskedPixel) << filter;
        // Unlike brightness, these filters use the table as it is for 8-bit layers, with no
        // negated twin.
        EXPECT_EQ(b.p8, t8[a.p8]) << filter;
        EXPECT_EQ((b.p32 >> 8) & 0xFF, t8[(a.p32 >> 8) & 0xFF]) << filter;
    }
}

TEST_F(LutFilterTest, ToneCurveChangesPixelsWhateverTheEditTargetWithAnEmptyLabel) {
    Build(kRows);
    const TSample a = Sample(this, Engine());
    const int steps = canvas->GetUndo()->GetCount();
    ASSERT_EQ(FilterToneCurve(canvas->GetController()->Frame(), Curves(0.5, 0.25), nullptr),
              TFilterResult::kApplied);
    // One step covers all four layers, so a single undo takes the whole filter back.
    EXPECT_EQ(canvas->GetUndo()->GetCount(), steps + 1);
    EXPECT_EQ(NewestLabel(*canvas), "");
    const TSample b = Sample(this, Engine());
    // An 8-bit value is scaled by 256 to index the rgb curve, and the result is divided by 256 and
    // truncated: 201 reads entry 51456, gets 25728, and 100.5 becomes 100.
    EXPECT_EQ(b.p8, uint8_t(256 * a.p8 * 0.5 / 256));
    EXPECT_EQ(b.maskedPixel, uint8_t(256 * a.maskedPixel * 0.5 / 256));
    EXPECT_EQ(b.mask, a.mask);
    // Red takes the red curve alone: 200 becomes 50. Had the rgb curve's 0.5 been applied as well,
    // it would be 25.
    EXPECT_EQ((b.p32 >> 16) & 0xFF, uint32_t(256 * ((a.p32 >> 16) & 0xFF) * 0.25 / 256));
    EXPECT_EQ((b.p32 >> 8) & 0xFF, (a.p32 >> 8) & 0xFF);
    // The falling blue curve inverts exactly despite the truncation: 16 reads entry 4096, gets
    // 61439, and 61439 / 256 truncates to 239, which is 255 - 16.
    EXPECT_EQ(b.p32 & 0xFF, 255 - (a.p32 & 0xFF));
    // A 16-bit channel is itself the index, so nothing is scaled by 256 here.
    EXPECT_EQ(b.p64 & 0xFFFF, 65535 - (a.p64 & 0xFFFF));
    EXPECT_EQ((b.p64 >> 32) & 0xFFFF, uint64_t(((a.p64 >> 32) & 0xFFFF) * 0.25));
}

TEST_F(LutFilterTest, RefusedParametersRecordAndChangeNothing) {
    Build(kRows);
    const TDocumentDigest before = Digest();
    const int steps = Steps();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TLevelParam flat;
    // Equal input ends leave a range of zero width, which has no slope to map values with.
    flat.inputLow = flat.inputHigh = 0.4;
    TLevelParam noGamma;
    noGamma.gamma = 0;
    TToneCurves nanCurve = Curves(1, 1);
    // One bad entry is enough to refuse the whole set. Entry 300 is no multiple of 256, so looking
    // only at the entries 8-bit values index would miss it.
    nanCurve.green[300] = nan;
    TToneCurves shortCurve = Curves(1, 1);
    shortCurve.rgb.resize(100);
    EXPECT_EQ(FilterLevel(canvas->GetController()->Frame(), flat, nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(FilterLevel(canvas->GetController()->Frame(), noGamma, nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(FilterPosterize(canvas->GetController()->Frame(), 1, nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(FilterBrightness(canvas->GetController()->Frame(), 101, 0, nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(FilterBrightness(canvas->GetController()->Frame(), 0, -101, nullptr),
              TFilterResult::kRefused);
    // The lowest int has no positive counterpart, and brightness is negated for 8-bit layers, so
    // the range has to be checked before any negation.
    EXPECT_EQ(FilterBrightness(canvas->GetController()->Frame(), std::numeric_limits<int>::min(), 0,
                               nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(FilterToneCurve(canvas->GetController()->Frame(), nanCurve, nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(FilterToneCurve(canvas->GetController()->Frame(), shortCurve, nullptr),
              TFilterResult::kRefused);
    // Previews of refused parameters show nothing either.
    PreviewLevel(*canvas, flat);
    PreviewPosterize(*canvas, -3);
    PreviewToneCurve(*canvas, nanCurve);
    PreviewBrightness(*canvas, 500, 0);
    // Checked once after every call, so a step or a changed value from any of the refused filters
    // or previews fails here.
    EXPECT_EQ(Steps(), steps);
    EXPECT_TRUE(SameDocumentState(before, Digest()));
}

TEST_F(LutFilterTest, NegativePositiveTwiceGivesEveryValueBack) {
    const Rows rows = {{kLayer1bpp, -1, "s"},
                       {kLayer8bpp, -1, "s"},
                       {kLayer8bpp, -1, "sk"},
                       {kLayer32bpp, -1, "s"},
                       {kLayer64bpp, -1, "sa"}};
    for (bool selected : {false, true}) {
        Build(rows);
        // The second pass limits the inversion to a selection; the probed pixel (25, 15) lies
        // inside it, so its bit flips in both passes.
        if (selected) Select(20, 10, 150, 120);
        const TDocumentDigest before = Digest();
        const uint8_t bit = Layer(0)->GetImage1().GetPixel(25, 15);
        ASSERT_EQ(FilterNegaPosi(canvas->GetController()->Frame(), nullptr),
                  TFilterResult::kApplied);
        EXPECT_EQ(Layer(0)->GetImage1().GetPixel(25, 15), bit ^ 1);
        // Without this, a filter that did nothing would pass the check that two runs restore the
        // document.
        EXPECT_NE(Digest(), before);
        ASSERT_EQ(FilterNegaPosi(canvas->GetController()->Frame(), nullptr),
                  TFilterResult::kApplied);
        EXPECT_TRUE(SameDocumentState(before, Digest()))
            << selected << DescribeDigestDifference(before, Digest());
    }
}

TEST_F(LutFilterTest, NegativePositiveOfAnEmptyMaskLeavesFillsOfFullCoverage) {
    Build({{kLayer32bpp, -1, "a"}});
    CMangaLayer* layer = Layer(0);
    ASSERT_NE(layer->AddMask(1), nullptr);
    ASSERT_EQ(FilterNegaPosi(canvas->GetController()->Frame(), nullptr), TFilterResult::kApplied);
    const auto& mask = layer->GetMask()->image;
    // Uniform tiles are inverted by changing their fill value, 0 to 65535, so no tile memory is
    // needed.
    EXPECT_EQ(mask.CountAllocatedTiles(), 0);
    for (int r = 0; r < mask.rows; ++r)
        for (int c = 0; c < mask.columns; ++c) EXPECT_EQ(mask.GetTileFill(c, r), 65535);
}

TEST_F(LutFilterTest, NegativePositiveWithoutItsStepRefuses) {
    Build(kRows);
    const TDocumentDigest before = Digest();
    // Armed just before the filter and disarmed before the checks, so that the digest's and the
    // test framework's own allocations are not the ones to fail.
    ArmAllocationFailure(1);
    const TFilterResult result = FilterNegaPosi(canvas->GetController()->Frame(), nullptr);
    DisarmAllocationFailure();
    EXPECT_EQ(result, TFilterResult::kNoStep);
    // With no step there would be no way to undo, so the filter must give up before it touches a
    // pixel.
    EXPECT_TRUE(SameDocumentState(before, Digest()));
}

}  // namespace lut_filters_test
}  // namespace neet
