// The speed-line parameter record: the defaults each generator starts from and the layout
// helpers the generators share.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

#include "base/geometry/rect.h"
#include "image/raster/speed_line_param.h"
#include "image/tiles/tile_image.h"

namespace speed_line_param_test {

using neet::CConcentratedLines;
using neet::CFlowLines;
using neet::CUrchinLines;
using neet::TRect;
using neet::TSpeedLineParams;

// Checks the parameter record that the line generators share, without running a generator.
// ExpectSharedDefaults holds the single list of base values; the first test passes it a bare
// record and then each generator as a reference to that base, and checks the fields the generators
// add. The other tests set fields directly and call the helpers for target presence, line count,
// layout region and clip area. Each test builds its own objects, so their order does not matter.
void ExpectSharedDefaults(const TSpeedLineParams& p) {
    EXPECT_TRUE(p.area.IsEmpty());
    EXPECT_FALSE(p.thinLines);
    EXPECT_FALSE(p.highQuality);
    EXPECT_EQ(p.target64, nullptr);
    EXPECT_EQ(p.target32, nullptr);
    EXPECT_EQ(p.target8, nullptr);
    EXPECT_EQ(p.target1, nullptr);
    EXPECT_FALSE(p.HasTarget());
    EXPECT_EQ(p.mask, nullptr);
    EXPECT_EQ(p.originX, 0);
    EXPECT_EQ(p.originY, 0);
    EXPECT_EQ(p.progress, nullptr);
    EXPECT_TRUE(p.antialias);
    EXPECT_EQ(p.length, 0.5);
    EXPECT_EQ(p.spacing, 10.0);
    EXPECT_EQ(p.density, 0.5);
    EXPECT_EQ(p.lengthRandom, 0.1);
    EXPECT_EQ(p.positionRandom, 0.2);
    EXPECT_EQ(p.widthRandom, 0.0);
    EXPECT_EQ(p.waves, 0);
    EXPECT_EQ(p.waveAmplitude, 0.1);
    EXPECT_EQ(p.wavePhase, 0.0);
}

TEST(SpeedLineParams, GeneratorDefaults) {
    {
        // A failure inside the helper reports the helper's line, so the trace names the record
        // being checked; the braces end it before the next one.
        SCOPED_TRACE("shared");
        ExpectSharedDefaults(TSpeedLineParams());
    }
    {
        SCOPED_TRACE("flow");
        const CFlowLines flow;
        ExpectSharedDefaults(flow);
        EXPECT_TRUE(flow.tapered);
        EXPECT_EQ(flow.direction, 0.0);
    }
    {
        SCOPED_TRACE("concentrated");
        const CConcentratedLines lines;
        ExpectSharedDefaults(lines);
        EXPECT_EQ(lines.squash, 0.0);
    }
    {
        SCOPED_TRACE("urchin");
        const CUrchinLines urchin;
        ExpectSharedDefaults(urchin);
        EXPECT_TRUE(urchin.taperOuter);
        EXPECT_TRUE(urchin.taperInner);
        EXPECT_EQ(urchin.spindleCentre, 0.5);
        EXPECT_EQ(urchin.shiftRandom, 0.0);
    }
}

TEST(SpeedLineParams, AnyTargetCounts) {
    neet::CImageTile8 image(4, 4);
    CFlowLines flow;
    flow.target8 = &image;
    EXPECT_TRUE(flow.HasTarget());
}

TEST(SpeedLineParams, LineCount) {
    // NaN fails every ordered comparison and has no int value, so in any of the three inputs it
    // must give 1, while an infinite extent gives the cap.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double extent, spacing, density;
        int lines;
    };
    // The count is extent / spacing * density, truncated and held to 1 .. kMaxSpeedLines: 39.9 /
    // 10 * 0.5 = 1.995 gives 1, and 19 gives 0.95, raised to 1.
    const Case cases[] = {
        {1000, 10, 0.5, 50},  // the defaults
        {20, 10, 0.5, 1},     // exactly one
        {39.9, 10, 0.5, 1},
        {40, 10, 0.5, 2},
        {19, 10, 0.5, 1},  // at least one
        {0, 10, 0.5, 1},
        {-500, 10, 0.5, 1},
        {1000, 0, 0.5, 1},
        {1000, -10, 0.5, 1},
        {1000, 10, -1, 1},
        {nan, 10, 0.5, 1},
        {1000, nan, 0.5, 1},
        {1000, 10, nan, 1},
        {inf, 10, 0.5, neet::kMaxSpeedLines},
        {1e300, 1e-300, 1e300, neet::kMaxSpeedLines},
        {2.0 * neet::kMaxSpeedLines, 1, 0.5, neet::kMaxSpeedLines},  // on the cap
        {2.0 * neet::kMaxSpeedLines - 2, 1, 0.5, neet::kMaxSpeedLines - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.extent) + " / " + std::to_string(c.spacing) + " x " +
                     std::to_string(c.density));
        CConcentratedLines p;
        p.spacing = c.spacing;
        p.density = c.density;
        EXPECT_EQ(p.CountLines(c.extent), c.lines);
    }
}

TEST(SpeedLineParams, MaskContentReplacesTheRequestedRegion) {
    const TRect requested(0, 0, 500, 400);
    CUrchinLines p;
    EXPECT_EQ(p.LayoutRegion(requested), requested);

    neet::CImageTile8 mask(500, 400);
    p.mask = &mask;
    EXPECT_TRUE(p.LayoutRegion(requested).IsEmpty());  // a mask with nothing in it
    mask.SetPixel(130, 20, 255);
    mask.SetPixel(140, 300, 1);
    // Any nonzero value counts, even 1, and both end pixels are included: 140 - 130 + 1 = 11 wide,
    // 300 - 20 + 1 = 281 high.
    EXPECT_EQ(p.LayoutRegion(requested), TRect(130, 20, 11, 281));
}

TEST(SpeedLineParams, ClipAreaMovesByTheOrigin) {
    CFlowLines p;
    p.originX = 30;
    p.originY = -20;
    EXPECT_TRUE(p.ClipArea().IsEmpty());
    p.area = TRect(30, 10, 100, 50);
    // The origin is subtracted and the size kept: 30 - 30 = 0, 10 - (-20) = 30.
    EXPECT_EQ(p.ClipArea(), TRect(0, 30, 100, 50));
    p.area = TRect(INT_MIN, INT_MAX, 5, 5);
    p.originX = INT_MAX;
    p.originY = INT_MIN;
    // Both differences leave the int range, so each coordinate is held at its limit instead of
    // wrapping round.
    EXPECT_EQ(p.ClipArea(), TRect(INT_MIN, INT_MAX, 5, 5));
}

}  // namespace speed_line_param_test
