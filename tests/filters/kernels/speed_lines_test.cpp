// Speed-line drawing: the layout of flow lines by table, seeds, culled lines that keep their
// draws, a culled preview against the full result, the mask's bounds as the area, and refused
// settings; bands of tile rows drawn on 1, 2 and 8 threads equal to one serial pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "base/system/parallel.h"
#include "filters/kernels/speed_lines.h"
#include "image/tiles/tile_image.h"
#include "tests/filters/kernels/kernel_test_images.h"

namespace neet {
namespace speed_lines_test {

using namespace kernel_test;

// Flow lines, angle 0, no randomness, area 100 x 100: R = 70.7, D = 141.4; width 10 at density
// 0.25 gives 3 lines, spaced 47.1, at y = 50 - 70.7, 50 - 23.6 and 50 + 23.6, each 10 to a side.
TEST(SpeedLinesTest, FlowLayoutByTable) {
    CImageTile8 img(100, 100);
    CFlowLines lines;
    lines.target8 = &img;
    lines.value8 = 255;
    lines.tapered = false;
    lines.length = 1.0;
    lines.density = 0.25;
    lines.lengthRandom = 0.0;
    lines.positionRandom = 0.0;
    ASSERT_TRUE(DrawSpeedLines(lines, TSpeedLineLayout{TRect(0, 0, 100, 100), 0, 0, 1.0}, 0));
    struct Case {
        int y;
        bool drawn;
    };
    const Case cases[] = {{5, false}, {20, true}, {26, true}, {35, true}, {50, false},
                          {66, true}, {73, true}, {82, true}, {95, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(img.GetPixel(50, c.y) > 128, c.drawn) << c.y;
        EXPECT_EQ(img.GetPixel(3, c.y) > 128, c.drawn) << c.y;
    }
}

template <class Image>
uint64_t Checksum(const Image& img) {
    uint64_t sum = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            sum = sum * 1099511628211ull + uint64_t(img.GetPixel(x, y));
    return sum;
}

TEST(SpeedLinesTest, SeedDecidesTheLines) {
    auto draw = [](uint32_t seed) {
        CImageTile8 img(200, 150);
        CConcentratedLines lines;
        lines.target8 = &img;
        lines.value8 = 255;
        lines.widthRandom = 0.5;
        EXPECT_TRUE(
            DrawSpeedLines(lines, TSpeedLineLayout{TRect(0, 0, 200, 150), 90, 70, 1.0}, seed));
        return Checksum(img);
    };
    EXPECT_EQ(draw(5), draw(5));
    EXPECT_NE(draw(5), draw(6));
}

// A clip area culls lines whose ends lie wholly outside it, yet the lines inside are those of the
// full draw: the culled ones still took their draws. (A culled line may reach into the clip by
// its half-width, at most 22 pixels here, so the inner part is compared.)
TEST(SpeedLinesTest, CulledLinesKeepTheirDraws) {
    const TRect clip(120, 10, 90, 80);
    const TRect inner(clip.x + 23, clip.y + 23, clip.w - 46, clip.h - 46);
    for (int kind = 0; kind < 3; ++kind) {
        CImageTile8 full(220, 180), culled(220, 180);
        auto draw = [&](CImageTile8& img, const TRect& area) {
            const TSpeedLineLayout layout{TRect(0, 0, 220, 180), 100, 80, 1.0};
            if (kind == 0) {
                CFlowLines l;
                l.target8 = &img, l.value8 = 200, l.area = area, l.direction = 0.7;
                l.widthRandom = 0.4;
                return DrawSpeedLines(l, layout, 11);
            }
            if (kind == 1) {
                CConcentratedLines l;
                l.target8 = &img, l.value8 = 200, l.area = area, l.squash = 0.5;
                l.widthRandom = 0.4;
                return DrawSpeedLines(l, layout, 11);
            }
            CUrchinLines l;
            l.target8 = &img, l.value8 = 200, l.area = area, l.shiftRandom = 0.2;
            l.widthRandom = 0.4;
            return DrawSpeedLines(l, layout, 11);
        };
        ASSERT_TRUE(draw(full, TRect()));
        ASSERT_TRUE(draw(culled, clip));
        bool differs = false;
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 220; ++x) {
                if (inner.Contains(x, y)) {
                    ASSERT_EQ(culled.GetPixel(x, y), full.GetPixel(x, y))
                        << kind << ": " << x << ", " << y;
                }
                differs |= culled.GetPixel(x, y) != full.GetPixel(x, y);
            }
        EXPECT_TRUE(differs) << "kind " << kind << " culled nothing";
    }
}

// A preview into a layer copy offset in the document and culled to the visible area shows the
// same lines there as the result drawn as document-sized coverage.
TEST(SpeedLinesTest, PreviewAgreesWithResult) {
    const TRect doc(0, 0, 300, 240);
    CImageTile8 coverage(300, 240);
    CUrchinLines result;
    result.target8 = &coverage;
    result.value8 = 255;
    result.highQuality = true;
    result.widthRandom = 0.3;
    ASSERT_TRUE(DrawSpeedLines(result, TSpeedLineLayout{doc, 140, 110, 1.0}, 4242));

    const int ox = 30, oy = -12;  // the layer's offset in the document
    CImageTile32 layer(300, 260);
    CUrchinLines preview = result;
    preview.target8 = nullptr;
    preview.target32 = &layer;
    preview.colour32 = 0xFF000000;
    preview.originX = ox;
    preview.originY = oy;
    const TRect visible(60, 40, 150, 120);
    preview.area = visible;
    ASSERT_TRUE(DrawSpeedLines(preview, TSpeedLineLayout{doc, 140, 110, 1.0}, 4242));
    int drawn = 0;
    for (int y = visible.y; y < visible.y + visible.h; ++y)
        for (int x = visible.x; x < visible.x + visible.w; ++x) {
            ASSERT_EQ(layer.GetPixel(x - ox, y - oy) >> 24, coverage.GetPixel(x, y))
                << x << ", " << y;
            drawn += coverage.GetPixel(x, y) != 0;
        }
    EXPECT_GT(drawn, 100);
}

// The selection's content bounds replace the area: nothing lands outside their reach.
TEST(SpeedLinesTest, MaskBoundsAreTheArea) {
    CImageTile8 mask(300, 300);
    mask.FillRect(200, 200, 60, 40, 255);
    CImageTile8 img(300, 300);
    CUrchinLines lines;
    lines.target8 = &img;
    lines.value8 = 255;
    lines.mask = &mask;
    ASSERT_TRUE(DrawSpeedLines(lines, TSpeedLineLayout{TRect(0, 0, 300, 300), 230, 220, 1.0}, 1));
    const TRect bounds = img.GetContentBounds();
    EXPECT_GE(bounds.x, 190);
    EXPECT_GE(bounds.y, 190);
    EXPECT_GT(bounds.w, 0);
}

// Width 0, a NaN length, a scale of 0 or an infinite centre are refused with nothing drawn; no
// target draws nothing and succeeds.
TEST(SpeedLinesTest, BadSettings) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct Case {
        double spacing, length, scale, cx;
    };
    const Case cases[] = {{0.0, 0.5, 1.0, 50},   {-4.0, 0.5, 1.0, 50}, {nan, 0.5, 1.0, 50},
                          {10.0, nan, 1.0, 50},  {10.0, 0.5, 0.0, 50}, {10.0, 0.5, nan, 50},
                          {10.0, 0.5, 1.0, inf}, {inf, 0.5, 1.0, 50}};
    for (const Case& c : cases) {
        CImageTile8 img(100, 100);
        CConcentratedLines lines;
        lines.target8 = &img;
        lines.value8 = 255;
        lines.spacing = c.spacing;
        lines.length = c.length;
        EXPECT_FALSE(
            DrawSpeedLines(lines, TSpeedLineLayout{TRect(0, 0, 100, 100), c.cx, 50, c.scale}, 0));
        EXPECT_FALSE(img.HasContent());
    }
    CFlowLines none;
    EXPECT_TRUE(DrawSpeedLines(none, TSpeedLineLayout{TRect(0, 0, 100, 100), 0, 0, 1.0}, 0));
}

// Overlapping lines with soft edges over several tile rows (an image height that is no multiple
// of a tile), into each kind of target, with and without smoothing; some 4000 concentrated lines
// run past one batch of shaped lines. Threaded runs equal the serial pass pixel for pixel.
TEST(SpeedLinesTest, ThreadedBandsEqualOneSerialPass) {
    struct Case {
        const char* name;
        int kind;  // 0 flow, 1 concentrated, 2 urchin
        double spacing;
        bool antialias;
        bool highQuality;
    };
    const Case cases[] = {{"flow", 0, 6.0, true, true},
                          {"flow plain", 0, 6.0, false, false},
                          {"concentrated many", 1, 0.4, true, false},
                          {"urchin", 2, 4.0, true, true}};
    constexpr int kW = 260, kH = 400;
    for (const Case& c : cases) {
        for (int depth : {1, 8, 32, 64}) {
            const auto draw = [&](int threads) {
                SetMultiThreaded(threads > 1);
                SetThreadCount(threads);
                CImageTile1 i1(kW, kH);
                CImageTile8 i8(kW, kH);
                CImageTile32 i32(kW, kH);
                CImageTile64 i64(kW, kH);
                const uint64_t colour64 = 0xFFFF20008000C000ull;
                const auto fill = [&](TSpeedLineParams& p) {
                    p.antialias = c.antialias;
                    p.highQuality = c.highQuality;
                    p.spacing = c.spacing;
                    p.density = 1.0;
                    p.widthRandom = 0.8;
                    p.positionRandom = 0.9;
                    p.target1 = depth == 1 ? &i1 : nullptr;
                    p.target8 = depth == 8 ? &i8 : nullptr;
                    p.target32 = depth == 32 ? &i32 : nullptr;
                    p.target64 = depth == 64 ? &i64 : nullptr;
                    p.value1 = 1;
                    p.value8 = 200;
                    p.colour32 = 0xFF3070B0u;
                    p.colour64 = colour64;
                };
                const TSpeedLineLayout layout{TRect(0, 0, kW, kH), 120, 190, 1.0};
                bool ok = false;
                if (c.kind == 0) {
                    CFlowLines lines;
                    fill(lines);
                    lines.direction = 0.7;
                    ok = DrawSpeedLines(lines, layout, 11);
                } else if (c.kind == 1) {
                    CConcentratedLines lines;
                    fill(lines);
                    ok = DrawSpeedLines(lines, layout, 11);
                } else {
                    CUrchinLines lines;
                    fill(lines);
                    lines.shiftRandom = 0.3;
                    ok = DrawSpeedLines(lines, layout, 11);
                }
                EXPECT_TRUE(ok);
                SetThreadCount(0);
                SetMultiThreaded(true);
                return depth == 1    ? Checksum(i1)
                       : depth == 8  ? Checksum(i8)
                       : depth == 32 ? Checksum(i32)
                                     : Checksum(i64);
            };
            SCOPED_TRACE(std::string(c.name) + " depth " + std::to_string(depth));
            const uint64_t serial = draw(1);
            EXPECT_EQ(draw(2), serial);
            EXPECT_EQ(draw(8), serial);
        }
    }
}

}  // namespace speed_lines_test
}  // namespace neet
