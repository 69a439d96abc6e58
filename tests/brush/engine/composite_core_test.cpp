// Compositing of the unified kind: one set above the layer, the stroke below the layer, the
// layer destination, the mask and stencil merges of later sets, and erasing through layers with
// the enabled sets' own coverage.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/system/ui_scale.h"
#include "brush/engine/brush_engine.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite_aligned.h"
#include "tests/brush/engine/composite_rig.h"

namespace neet {
namespace composite_core_test {

using namespace composite_rig;

// A unified brush with the given sets enabled, all drawing in the foreground.
void MakeUnified(TRig& rig, std::initializer_list<int> sets) {
    rig.brush.kind = kBrushUnified;
    rig.brush.property.uDest = 0;  // mono
    rig.brush.property.uOrder = 0;
    for (int s = 0; s < 3; ++s) rig.brush.property.params[s].uEnabled = 0;
    for (int s : sets) rig.brush.property.params[s].uEnabled = 1;
}

// Coverage of set s: a vertical band over the paint area.
void FillSet(TRig& rig, int s, int x0, int x1, uint16_t value) {
    rig.work.setDensity[s].ClearToDefault();
    rig.work.setDensity[s].FillRect(x0 + rig.originX, kPaintArea.y + rig.originY, x1 - x0,
                                    kPaintArea.h, value);
}

TEST(CompositeCore, OneSetAbovePaintsTheSetsCoverageWithTheBrushBlendAndOpacity) {
    for (int protect = 0; protect < 2; ++protect) {
        TRig rig(kTarget32, kBrushUnified, 128, 0);
        MakeUnified(rig, {1});
        rig.brush.blend = 3;
        rig.engine.protectAlpha = static_cast<uint8_t>(protect);
        FillSet(rig, 1, 60, 120, 40000);
        TRect out;
        ASSERT_TRUE(rig.Composite(out));
        CImageTile32 expected;
        expected.Resize(kLayerW, kLayerH);
        expected.CopyFrom(rig.backup32);
        TPaintContext32 ctx;
        InitPaintContext32(ctx, PaintModeToOp(3, protect != 0));
        ctx.linear = IsLinearLightBlend();
        ctx.colour = TPixel32::FromWord(0xFF336699u);
        ctx.opacity = static_cast<uint8_t>(0.6 * 255);
        BlendTilesAligned(ctx, expected, -128, 0, rig.work.setDensity[1],
                          kPaintArea.Translated(128, 0));
        EXPECT_EQ(Pixels(rig.layer32), Pixels(expected)) << protect;
        // Again: the same pixels.
        ASSERT_TRUE(rig.Composite(out));
        EXPECT_EQ(Pixels(rig.layer32), Pixels(expected)) << protect;
    }
}

TEST(CompositeCore, BelowLeavesOpaquePixelsAndShowsOnlyWhereTheLayerWasTransparent) {
    for (int depth : {kTarget32, kTarget64, kTarget8}) {
        SCOPED_TRACE(depth);
        TRig rig(depth, kBrushUnified);
        MakeUnified(rig, {0});
        rig.brush.property.uOrder = 1;
        rig.settings.opacity = 1.0;
        FillSet(rig, 0, kPaintArea.x, kPaintArea.Right(), 65535);
        TRect out;
        ASSERT_TRUE(rig.Composite(out));
        int shown = 0;
        for (int y = kPaintArea.y; y < kPaintArea.Bottom(); ++y) {
            for (int x = kPaintArea.x; x < kPaintArea.Right(); ++x) {
                const uint32_t base = static_cast<uint32_t>(BasePixel(x, y));
                if (depth == kTarget32) {
                    const uint32_t now = rig.layer32.GetPixel(x, y);
                    if (base >> 24 == 255) {
                        ASSERT_EQ(now, base) << x << "," << y;
                    }
                    if (base == 0) {
                        ASSERT_EQ(now, 0xFF336699u) << x << "," << y;
                        ++shown;
                    }
                } else if (depth == kTarget64) {
                    const uint64_t now = rig.layer64.GetPixel(x, y);
                    if (base >> 24 == 255) {
                        ASSERT_EQ(now, Pixel32To64(base)) << x << "," << y;
                    }
                    if (base == 0) {
                        ASSERT_EQ(now >> 48, 0xFFFFu);
                    }
                } else {
                    const int now = rig.layer8.GetPixel(x, y);
                    if (base == 0) {
                        ASSERT_EQ(now, 255 - GetLuminance32(0xFF336699u));
                    }
                }
            }
        }
        if (depth == kTarget32) {
            EXPECT_GT(shown, 0);
        }
    }
}

TEST(CompositeCore, MaskAndStencilSetsCutTheFirstSet) {
    for (int merge : {kMergeMask, kMergeStencil}) {
        for (int depth : {kTarget32, kTarget64, kTarget8, kTarget16}) {
            SCOPED_TRACE(testing::Message() << "merge " << merge << " depth " << depth);
            TRig rig(depth, kBrushUnified);
            MakeUnified(rig, {0, 2});
            rig.brush.property.params[2].uMerge = merge;
            rig.settings.opacity = 1.0;
            rig.settings.foreground = 0xFF000000u;  // full ink, so merging keeps the value
            // Set 0 covers the whole area, set 2 its left half.
            FillSet(rig, 0, kPaintArea.x, kPaintArea.Right(), 65535);
            FillSet(rig, 2, kPaintArea.x, kPaintArea.x + 70, 65535);
            TRect out;
            ASSERT_TRUE(rig.Composite(out));
            const std::vector<uint64_t> now = TargetPixels(rig, depth);
            TRig alone(depth, kBrushUnified);
            MakeUnified(alone, {0});
            alone.settings.opacity = 1.0;
            alone.settings.foreground = 0xFF000000u;
            FillSet(alone, 0, kPaintArea.x, kPaintArea.Right(), 65535);
            ASSERT_TRUE(alone.Composite(out));
            const std::vector<uint64_t> single = TargetPixels(alone, depth);
            const std::vector<uint64_t> base = TargetPixels(TRig(depth, kBrushPen), depth);
            // Left of 110 the mask removes the stroke and the stencil keeps it; right of it the
            // other way round.
            for (int x : {kPaintArea.x + 5, kPaintArea.x + 100}) {
                const size_t i = static_cast<size_t>(kPaintArea.y + 5) * kLayerW + x;
                const bool left = x < kPaintArea.x + 70;
                const bool stroke = (merge == kMergeMask) != left;
                EXPECT_EQ(now[i], stroke ? single[i] : base[i]) << x;
            }
        }
    }
}

TEST(CompositeCore, TheLayerDestinationPutsSetZerosPixelsInPlace) {
    for (double opacity : {1.0, 0.5}) {
        TRig rig(kTarget32, kBrushUnified);
        MakeUnified(rig, {0});
        rig.brush.property.uDest = 2;
        rig.settings.opacity = opacity;
        // The layer's tiles were copied into set 0 before; a smudge moved a pixel.
        rig.engine.TakeLayerTilesForSet(0, TRect(0, 0, kLayerW, kLayerH));
        rig.work.setColour[0].SetPixel(60, 50, Pixel32To64(0xFF0000FFu));
        rig.backup32.SetPixel(60, 50, 0xFFFF0000u);
        TRect out;
        ASSERT_TRUE(rig.Composite(out));
        const uint32_t p = rig.layer32.GetPixel(60, 50);
        if (opacity == 1.0) {
            EXPECT_EQ(p, 0xFF0000FFu);
        } else {
            // Half way between the backup's red and the smudged blue.
            EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 2);
            EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 128, 2);
        }
        // Untouched pixels keep the layer's own value.
        EXPECT_EQ(rig.layer32.GetPixel(70, 50), static_cast<uint32_t>(BasePixel(70, 50)));
    }
}

TEST(CompositeCore, NoSetOrMaskAndBitDepthsEndWithoutHarm) {
    for (int depth : {kTarget64, kTarget32, kTarget16, kTarget8, kTarget1}) {
        TRig rig(depth, kBrushUnified);
        MakeUnified(rig, {});
        const std::vector<uint64_t> before = TargetPixels(rig, depth);
        TRect out;
        ASSERT_TRUE(rig.Composite(out));
        EXPECT_EQ(TargetPixels(rig, depth), before);
        // The colour and layer destinations fall back to coverage on masks and bit layers.
        MakeUnified(rig, {0, 1, 2});
        for (int dest : {0, 1, 2}) {
            rig.brush.property.uDest = dest;
            ASSERT_TRUE(rig.Composite(out));
            const std::vector<uint64_t> once = TargetPixels(rig, depth);
            ASSERT_TRUE(rig.Composite(out));
            EXPECT_EQ(TargetPixels(rig, depth), once);
        }
    }
}

}  // namespace composite_core_test
}  // namespace neet
