// Tip-mapped quads: identity quads copy the tip at every depth with nearest and bilinear
// sampling, left clipping keeps tip positions, the pixel-centre and step thresholds, wrapped
// tips, coverage from masks, textures and the 16-bit maximum write, and bad quads and tips.
#include "brush/raster/quad_tip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"
#include "tests/brush/raster/dab_test_util.h"

namespace neet {
namespace quad_tip_test {

// Axis-aligned quad with the corners in ring order from (x0, y0). The tip step per target pixel is
// (u1 - u0) / (x1 - x0) across and (v1 - v0) / (y1 - y0) down; the tests choose their sampling
// positions through these ratios.
TQuadPoints Box(double x0, double y0, double x1, double y1, double u0, double v0, double u1,
                double v1) {
    TQuadPoints q;
    q.AddPoint(x0, y0, u0, v0);
    q.AddPoint(x1, y0, u1, v0);
    q.AddPoint(x1, y1, u1, v1);
    q.AddPoint(x0, y1, u0, v1);
    return q;
}

// A 10 x 10 tip placed 1:1 with its top left on (ox, oy).
TQuadPoints OneToOne(double ox, double oy) {
    // The centre of target pixel ox + i maps to tip position i + 0.5, the middle of tip column i.
    return Box(ox, oy, ox + 10, oy + 10, 0, 0, 10, 10);
}

// mt19937 yields the same sequence on every platform, so a seed names one fixed tip. Only the low
// byte of each number is kept, and a pixel may therefore be 0.
void RandomTip(CImage8& tip, unsigned seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < tip.height; ++y)
        for (int x = 0; x < tip.width; ++x) SetPixel(tip, x, y, uint8_t(rng()));
}
void RandomTip(CImage32& tip, unsigned seed) {
    std::mt19937 rng(seed);
    // Alpha is forced to 255 so that a full-strength plot leaves the tip pixel itself; a
    // translucent one would not fit what Plotted expects.
    for (int y = 0; y < tip.height; ++y)
        for (int x = 0; x < tip.width; ++x) SetPixel(tip, x, y, uint32_t(rng()) | 0xFF000000u);
}

// These overloads pick the fill function from the target type, so the templates below can run one
// body at every depth. The 8- and 16-bit targets take an 8-bit tip, the 32- and 64-bit ones a
// 32-bit tip. The mask comes last here but before the quad in the fill functions.
bool Draw(const CQuadPlotter& p, CImageTile16& d, const CImage8& t, const TQuadPoints& q,
          const CImageTile8* m = nullptr) {
    return FillQuadTip16(p, d, t, m, q);
}
bool Draw(const CQuadPlotter& p, CImageTile32& d, const CImage32& t, const TQuadPoints& q,
          const CImageTile8* m = nullptr) {
    return FillQuadTip32(p, d, t, m, q);
}
bool Draw(const CQuadPlotter& p, CImageTile64& d, const CImage32& t, const TQuadPoints& q,
          const CImageTile8* m = nullptr) {
    return FillQuadTip64(p, d, t, m, q);
}
bool Draw(const CQuadPlotter& p, CImageTile8& d, const CImage8& t, const TQuadPoints& q,
          const CImageTile8* m = nullptr) {
    return FillQuadTip8(p, d, t, m, q);
}

// What a full-coverage, full-strength plot of tip pixel p leaves on an empty pixel.
uint64_t Plotted(const CImageTile16&, uint8_t p) {
    return uint64_t(p) << 8;
}
uint64_t Plotted(const CImageTile32&, uint32_t p) {
    return p;
}
uint64_t Plotted(const CImageTile64&, uint32_t p) {
    return Pixel32To64(p);
}
uint64_t Plotted(const CImageTile8&, uint8_t p) {
    return p;
}

// --- Identity ------------------------------------------------------------------------------------

template <class Tile, class Tip>
void ExpectOneToOneCopiesTheTip(int quality, int origin) {
    // Compares the whole target, not just the quad, so a pixel painted one row or column too far
    // also counts. Differences are summed and checked once, which keeps a broken copy from
    // reporting thousands of pixels.
    SCOPED_TRACE(testing::Message()
                 << Tile::kBitsPerPixel << "-bit, quality " << quality << ", origin " << origin);
    Tip tip(10, 10);
    RandomTip(tip, 11);
    Tile dst(260, 260);
    CQuadPlotter plotter;
    plotter.quality = quality;
    ASSERT_TRUE(Draw(plotter, dst, tip, OneToOne(origin, origin)));
    int wrong = 0;
    for (int y = 0; y < dst.height; ++y) {
        for (int x = 0; x < dst.width; ++x) {
            const bool inside = x >= origin && x < origin + 10 && y >= origin && y < origin + 10;
            const uint64_t want =
                inside ? Plotted(dst, GetPixel(tip, x - origin, y - origin)) : uint64_t(0);
            wrong += uint64_t(dst.GetPixel(x, y)) != want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(QuadTip, OneToOneQuadCopiesTheTipWithNearestAndBilinearAtEveryDepth) {
    // 123 puts the quad across the corner of four tiles.
    for (int quality : {0, 1}) {
        for (int origin : {10, 123}) {
            ExpectOneToOneCopiesTheTip<CImageTile16, CImage8>(quality, origin);
            ExpectOneToOneCopiesTheTip<CImageTile32, CImage32>(quality, origin);
            ExpectOneToOneCopiesTheTip<CImageTile64, CImage32>(quality, origin);
            ExpectOneToOneCopiesTheTip<CImageTile8, CImage8>(quality, origin);
        }
    }
}

// --- Clipping ------------------------------------------------------------------------------------

template <class Tile, class Tip>
void ExpectLeftClipKeepsTipPositions(int quality, bool wrap) {
    // Draws one quad twice, once hanging over the left edge and once moved 64 columns right where
    // it fits whole, and expects the same pixels in the visible part. A clip that moved the start
    // of a row without moving the tip position along with it would show up as a shifted pattern.
    SCOPED_TRACE(testing::Message() << Tile::kBitsPerPixel << "-bit, quality " << quality
                                    << (wrap ? ", wrapped" : ""));
    Tip tip(24, 16);
    RandomTip(tip, 5);
    CQuadPlotter plotter;
    plotter.quality = quality;
    plotter.wrap = wrap;
    // A slanted quad whose edge crossings, steps and tip positions are all dyadic, so that the
    // clipped and the whole row reach the same 16.16 tip positions exactly; 13.25 pixels of it
    // lie left of column 0.
    auto quad = [](double dx) {
        TQuadPoints q;
        // The quad is 32 pixels wide for 24 tip columns, a step of 0.75 per pixel, and its top
        // edge drops 2 rows over that width, 1/16 per pixel. These values are exact in binary.
        q.AddPoint(-13.25 + dx, 2.0, 0.0, 0.0);
        q.AddPoint(18.75 + dx, 4.0, 24.0, 0.0);
        q.AddPoint(18.75 + dx, 20.0, 24.0, 16.0);
        q.AddPoint(-13.25 + dx, 18.0, 0.0, 16.0);
        return q;
    };
    Tile clipped(64, 32), whole(128, 32);
    ASSERT_TRUE(Draw(plotter, clipped, tip, quad(0.0)));
    ASSERT_TRUE(Draw(plotter, whole, tip, quad(64.0)));
    int wrong = 0, drawn = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            wrong += clipped.GetPixel(x, y) != whole.GetPixel(x + 64, y);
            drawn += clipped.GetPixel(x, y) != 0;
        }
        // The right edge is at 18.75, so column 18 (centre 18.5) is the last one painted and
        // everything from 20 on must be empty.
        for (int x = 0; x < 64; ++x) wrong += x >= 20 && clipped.GetPixel(x, y) != 0;
    }
    EXPECT_EQ(wrong, 0);
    // Columns 0..18 with 16 rows each make 304 pixels, so nearly all must be drawn; the slack
    // allows for random tip pixels that are 0.
    EXPECT_GT(drawn, 300);
}

TEST(QuadTip, QuadClippedAtTheLeftKeepsItsTipPositions) {
    for (int quality : {0, 1, 2}) {
        for (bool wrap : {false, true}) {
            ExpectLeftClipKeepsTipPositions<CImageTile16, CImage8>(quality, wrap);
            ExpectLeftClipKeepsTipPositions<CImageTile32, CImage32>(quality, wrap);
            ExpectLeftClipKeepsTipPositions<CImageTile64, CImage32>(quality, wrap);
            ExpectLeftClipKeepsTipPositions<CImageTile8, CImage8>(quality, wrap);
        }
    }
}

TEST(QuadTip, ClippedRowStartsAtTheTipColumnUnderColumnZero) {
    // Tip column c holds c + 1; column 0 of the target has its centre at 7.5 pixels into the
    // quad, tip position 7.5 x 0.75 = 5.625.
    CImage8 tip(16, 1);
    for (int x = 0; x < 16; ++x) SetPixel(tip, x, 0, uint8_t(x + 1));
    CImageTile8 dst(8, 1);
    CQuadPlotter plotter;
    ASSERT_TRUE(FillQuadTip8(plotter, dst, tip, nullptr, Box(-7, 0, 9, 1, 0, 0, 12, 1)));
    // Position 5.625 falls in tip column 5, which holds 6. A row that started over at the quad's
    // left edge after clipping would show 1 here.
    EXPECT_EQ(dst.GetPixel(0, 0), 6);
    EXPECT_EQ(dst.GetPixel(1, 0), 7);  // 6.375
    EXPECT_EQ(dst.GetPixel(2, 0), 8);  // 7.125
}

// --- Rows and columns ----------------------------------------------------------------------------

// Bounds of the painted pixels of a uniform tip drawn into an empty 8-bit image.
TRect PaintedBounds(const TQuadPoints& q) {
    // Finds painted pixels by comparing with an untouched image, so a plotted 0 would go unseen.
    // The tip is therefore uniformly 255, and wrapping keeps positions beyond its 4 x 4 pixels
    // from reading 0.
    CImage8 tip(4, 4);
    Fill(tip, 255);
    CImageTile8 dst(40, 40), empty(40, 40);
    CQuadPlotter plotter;
    plotter.wrap = true;
    FillQuadTip8(plotter, dst, tip, nullptr, q);
    return ChangedBounds(dst, empty);
}

// A pixel belongs to the quad when its centre does, with the left and top edges included and the
// right and bottom ones not. From 10.5 to 20.5 the centre of pixel 10 is in and that of pixel 20
// is out, which leaves 10..19. Neighbouring quads that share an edge thus neither overlap nor
// leave a gap.
TEST(QuadTip, PaintsThePixelsWhoseCentresLieInTheQuad) {
    struct Case {
        double x0, y0, x1, y1;
        TRect want;
    } cases[] = {
        {10, 10, 20, 20, TRect(10, 10, 10, 10)},
        {10.5, 10.5, 20.5, 20.5, TRect(10, 10, 10, 10)},  // centres on the top and left edges
        {10.51, 10.51, 20.51, 20.51, TRect(11, 11, 10, 10)},
        {10.49, 10.49, 20.49, 20.49, TRect(10, 10, 10, 10)},
        {10.6, 10, 11.4, 20, TRect()},  // no centre between the edges
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << ", " << c.y0 << " .. " << c.x1 << ", " << c.y1);
        const TRect got = PaintedBounds(Box(c.x0, c.y0, c.x1, c.y1, 0, 0, 4, 4));
        EXPECT_EQ(got.w > 0 ? got.x : -1, c.want.w > 0 ? c.want.x : -1);
        EXPECT_EQ(got.y, c.want.y);
        EXPECT_EQ(got.w, c.want.w);
        EXPECT_EQ(got.h, c.want.h);
    }
}

TEST(QuadTip, RowStepOfExactly1000TipPixelsPaintsAndAboveDoesNot) {
    // One pixel wide, so the tip step per pixel is the quad's tip width.
    for (double span : {999.0, 1000.0, 1000.0 + 1.0 / 1024, 2e6}) {
        SCOPED_TRACE(span);
        const TRect got = PaintedBounds(Box(5, 5, 6, 8, 0, 0, span, 4));
        EXPECT_EQ(got.w * got.h, span <= 1000.0 ? 3 : 0);
    }
}

// --- Sampling ------------------------------------------------------------------------------------

TEST(QuadTip, WrappedNearestTipRepeatsOnBothSidesOfZero) {
    CImage8 tip(3, 1);
    SetPixel(tip, 0, 0, 10);
    SetPixel(tip, 1, 0, 20);
    SetPixel(tip, 2, 0, 30);
    CImageTile8 dst(9, 1);
    CQuadPlotter plotter;
    plotter.wrap = true;
    // The tip positions run from -5.5 to 2.5. The first must round down to -6, which wraps to
    // column 0; rounding toward zero would give -5 and start the pattern at 20.
    ASSERT_TRUE(FillQuadTip8(plotter, dst, tip, nullptr, Box(0, 0, 9, 1, -6, 0, 3, 1)));
    const int want[9] = {10, 20, 30, 10, 20, 30, 10, 20, 30};
    for (int x = 0; x < 9; ++x) EXPECT_EQ(dst.GetPixel(x, 0), want[x]) << x;
}

TEST(QuadTip, UnwrappedSamplesOutsideTheTipAreZeroAndArePlotted) {
    // The 16-bit plot blends toward the sample, so a 0 outside the tip clears the pixel.
    CImage8 tip(2, 1);
    Fill(tip, 200);
    CImageTile16 dst(6, 1);
    dst.FillRect(0, 0, 6, 1, 0xFFFF);
    CQuadPlotter plotter;
    // Tip positions run from -1.5 to 3.5 in steps of 1, so only target columns 2 and 3 fall on the
    // two tip columns. The others go from 0xFFFF to 0 and are not left alone.
    ASSERT_TRUE(FillQuadTip16(plotter, dst, tip, nullptr, Box(0, 0, 6, 1, -2, 0, 4, 1)));
    const int want[6] = {0, 0, 200 << 8, 200 << 8, 0, 0};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.GetPixel(x, 0), want[x]) << x;
}

TEST(QuadTip, WrappedBilinearSampleMixesTheLastAndFirstColumns) {
    CImage8 tip(2, 1);
    SetPixel(tip, 0, 0, 10);
    SetPixel(tip, 1, 0, 250);
    // u and v are 16.16 tip positions, 65536 to a pixel, and a whole number lies exactly on a
    // column with no mixing. The smallest int is -32768 whole columns, an even number, so on this
    // two-column tip it wraps to column 0 and gives 10.
    struct Case {
        int u, v;
        int want;
    } cases[] = {
        {0, 0, 10},
        {65536, 0, 250},
        {-65536, 0, 250},     // x = -1 is the last column
        {-2 * 65536, 0, 10},  // a whole period back
        {-32768, 0, 129},     // 127 x 250 + 128 x 10 over 255
        {32768, 0, 130},      // 127 x 10 + 128 x 250 over 255
        {65536 + 32768, 0, 129},
        {0, -7 * 65536 + 1000, 10},  // any row of a one-row tip
        {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 10},
    };
    for (const Case& c : cases) {
        uint8_t out = 1;
        SampleWrapBilinear8(tip, c.u, c.v, out);
        EXPECT_EQ(out, c.want) << c.u << ", " << c.v;
    }
    CImage8 none;
    // Starts at 1 so that a sampler returning early without writing is told apart from one that
    // stores 0 for an empty tip.
    uint8_t out = 1;
    SampleWrapBilinear8(none, 0, 0, out);
    EXPECT_EQ(out, 0);
}

TEST(QuadTip, OneByOneTipFillsTheQuadWhenWrapped) {
    CImage8 tip(1, 1);
    SetPixel(tip, 0, 0, 77);
    for (int quality : {0, 1}) {
        CImageTile8 dst(20, 20), empty(20, 20);
        CQuadPlotter plotter;
        plotter.quality = quality;
        plotter.wrap = true;
        // The tip positions begin below zero and are not whole numbers, yet every one wraps to the
        // single pixel. Bilinear sampling mixes 77 with itself and must not lose a unit to
        // rounding.
        ASSERT_TRUE(FillQuadTip8(plotter, dst, tip, nullptr, Box(2, 3, 12, 9, -3.3, 0.7, 40, 9)));
        EXPECT_EQ(ChangedBounds(dst, empty), TRect(2, 3, 10, 6)) << quality;
        EXPECT_EQ(dst.GetPixel(7, 5), 77) << quality;
    }
}

// --- Coverage ------------------------------------------------------------------------------------

TEST(QuadTip, MaskOfZeroLeavesPixelsAndPartialMaskScalesTheAlpha) {
    CImage8 tip(10, 10);
    Fill(tip, 255);
    CImageTile8 mask(40, 40);
    // The fills overlap and their order matters: 255 everywhere, then 0 in columns 0..14, then 128
    // in columns 18 and 19. The quad covers columns 10..19 and so meets all three values.
    mask.FillRect(0, 0, 40, 40, 255);
    mask.FillRect(0, 0, 15, 40, 0);
    mask.FillRect(18, 0, 2, 40, 128);
    CImageTile8 dst(40, 40);
    CQuadPlotter plotter;
    ASSERT_TRUE(FillQuadTip8(plotter, dst, tip, &mask, OneToOne(10, 10)));
    EXPECT_EQ(dst.GetPixel(14, 12), 0);
    EXPECT_EQ(dst.GetPixel(15, 12), 255);
    EXPECT_EQ(dst.GetPixel(18, 12), 128);
    // A mask smaller than the target reads 0 beyond its edge.
    CImageTile8 small(12, 12), dst2(40, 40);
    small.FillRect(0, 0, 12, 12, 255);
    ASSERT_TRUE(FillQuadTip8(plotter, dst2, tip, &small, OneToOne(10, 10)));
    EXPECT_EQ(dst2.GetPixel(11, 11), 255);
    EXPECT_EQ(dst2.GetPixel(12, 11), 0);
    EXPECT_EQ(dst2.GetPixel(11, 12), 0);
}

TEST(QuadTip, TextureOperationsShapeTheCoverage) {
    // Texel 100, texture strength 200, a full tip onto empty 8-bit pixels: the pixel shows k.
    CImage8 tip(10, 10), texture(3, 5);
    Fill(tip, 255);
    Fill(texture, 100);
    struct Case {
        int op;
        int want;
    } cases[] = {
        {0, 133},  // (200 x 100 + 55 x 255 + 1) folded
        {1, 134},  // 255 - 200 x 155 / 255
        {2, 78},   // 100, then x 200 / 255
        {7, 255},  // no such operation: the coverage stays
    };
    for (const Case& c : cases) {
        CImageTile8 dst(30, 30);
        CQuadPlotter plotter;
        plotter.texture = &texture;
        plotter.textureMode = c.op;
        plotter.textureStrength = 200;
        ASSERT_TRUE(FillQuadTip8(plotter, dst, tip, nullptr, OneToOne(10, 10)));
        EXPECT_EQ(dst.GetPixel(13, 14), c.want) << c.op;
    }
}

// Maximum mode compares tip value times coverage with the pixel and stores the larger. Full
// coverage counts as 255 here, so a tip of 200 gives 51000, where the blending write would leave
// 200 << 8 = 51200.
TEST(QuadTip, MaximumWriteKeepsTheLargerValueOn16Bits) {
    CImage8 tip(2, 1);
    SetPixel(tip, 0, 0, 200);  // 200 x 255 = 51000 above the pixel
    SetPixel(tip, 1, 0, 100);  // 25500 below it
    CImageTile16 dst(2, 1);
    dst.FillRect(0, 0, 2, 1, 30000);
    CQuadPlotter plotter;
    plotter.maxWrite = true;
    ASSERT_TRUE(FillQuadTip16(plotter, dst, tip, nullptr, Box(0, 0, 2, 1, 0, 0, 2, 1)));
    EXPECT_EQ(dst.GetPixel(0, 0), 51000);
    EXPECT_EQ(dst.GetPixel(1, 0), 30000);
    // Below an unwritten tile's fill nothing is allocated.
    CImageTile16 filled(2, 1);
    filled.Clear(60000);
    // Clear leaves the tile unallocated with 60000 as its fill, above both 51000 and 25500.
    // Comparing the cells also covers the change counters: a write that alters nothing must not
    // mark the tile as changed.
    ASSERT_FALSE(filled.IsTileAllocated(0, 0));
    const auto cells = Cells(filled);
    ASSERT_TRUE(FillQuadTip16(plotter, filled, tip, nullptr, Box(0, 0, 2, 1, 0, 0, 2, 1)));
    EXPECT_EQ(Cells(filled), cells);
}

TEST(QuadTip, StrengthScalesThe16BitWeightAndFullStrengthStoresTheSample) {
    CImage8 tip(1, 1);
    SetPixel(tip, 0, 0, 255);
    // The partial results fit sample x weight / 65536 rounded down: 65280 x 32640 gives 32512 and
    // 65280 x 64770 gives 64516. That formula falls short of the sample even at weight 65535, so
    // full strength has to store it outright.
    struct Case {
        int strength;
        int want;
    } cases[] = {
        {0, 0},
        {128, 32512},   // weight 255 x 128 = 32640 toward 0xFF00
        {254, 64516},   // weight 64770
        {255, 0xFF00},  // weight 65025 raised to 65535 stores the sample
    };
    for (const Case& c : cases) {
        CImageTile16 dst(1, 1);
        CQuadPlotter plotter;
        plotter.opacity = c.strength;
        ASSERT_TRUE(FillQuadTip16(plotter, dst, tip, nullptr, Box(0, 0, 1, 1, 0, 0, 1, 1)));
        EXPECT_EQ(dst.GetPixel(0, 0), c.want) << c.strength;
    }
}

// --- Bad input -----------------------------------------------------------------------------------

TEST(QuadTip, QuadsThatCannotBeMappedAreRefusedWithNothingDrawn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CImage8 tip(8, 8);
    Fill(tip, 255);
    std::vector<TQuadPoints> bad;
    for (int corner = 0; corner < 4; ++corner) {
        // Each value goes into x, y, u and v of each corner in turn, 96 quads in all. 2e9 is
        // finite but beyond the 2^30 limit (about 1.07e9), whereas the 1e9 used in
        // HugeQuadIsHeldToTheTarget is still accepted.
        for (double value : {nan, inf, -inf, 1e300, -1e300, 2e9}) {
            for (int field = 0; field < 4; ++field) {
                TQuadPoints q = OneToOne(4, 4);
                double* f[4] = {&q.points[corner].x, &q.points[corner].y, &q.points[corner].u,
                                &q.points[corner].v};
                *f[field] = value;
                bad.push_back(q);
            }
        }
    }
    TQuadPoints two;
    two.AddPoint(1, 1, 0, 0);
    two.AddPoint(9, 9, 8, 8);
    bad.push_back(two);
    bad.push_back(TQuadPoints());
    TQuadPoints five = OneToOne(4, 4);
    // count is written directly to reach values that do not match the four corners added.
    five.count = 5;
    bad.push_back(five);
    TQuadPoints negative = OneToOne(4, 4);
    negative.count = -1;
    bad.push_back(negative);
    for (size_t i = 0; i < bad.size(); ++i) {
        CImageTile8 d8(32, 32);
        CImageTile16 d16(32, 32);
        CQuadPlotter plotter;
        plotter.wrap = true;
        // Cycles through the sampling qualities so that the refusal is seen with each of them.
        plotter.quality = int(i % 3);
        EXPECT_FALSE(FillQuadTip8(plotter, d8, tip, nullptr, bad[i])) << i;
        EXPECT_FALSE(FillQuadTip16(plotter, d16, tip, nullptr, bad[i])) << i;
        EXPECT_EQ(d8.CountAllocatedTiles() + d16.CountAllocatedTiles(), 0) << i;
    }
}

// Unlike the quads above, these are valid input: the call returns true even where the shape has no
// area. An empty expected rectangle means that no pixel may change; the others bound where paint
// may appear without fixing its exact shape.
TEST(QuadTip, DegenerateAndConcaveQuadsEndAndStayInTheirBounds) {
    CImage8 tip(8, 8);
    Fill(tip, 255);
    struct Case {
        const char* name;
        double p[4][2];
        int points;
        TRect bounds;  // nothing may be painted outside
    } cases[] = {
        {"one point", {{9, 9}, {9, 9}, {9, 9}, {9, 9}}, 4, TRect()},
        {"collinear", {{2, 2}, {10, 10}, {20, 20}, {30, 30}}, 4, TRect()},
        {"horizontal line", {{2, 5}, {10, 5}, {20, 5}, {30, 5}}, 4, TRect()},
        {"vertical line", {{5, 2}, {5, 10}, {5, 20}, {5, 30}}, 4, TRect()},
        {"repeated corner", {{4, 4}, {20, 4}, {20, 4}, {4, 20}}, 4, TRect(4, 4, 16, 16)},
        {"triangle", {{4, 4}, {20, 4}, {4, 20}, {0, 0}}, 3, TRect(4, 4, 16, 16)},
        {"concave", {{2, 2}, {30, 16}, {2, 30}, {12, 16}}, 4, TRect(2, 2, 28, 28)},
        {"bow tie", {{2, 2}, {30, 30}, {30, 2}, {2, 30}}, 4, TRect(2, 2, 28, 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQuadPoints q;
        const double uv[4][2] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
        // The triangle adds only three points; its fourth entry in the table is not used.
        for (int i = 0; i < c.points; ++i) q.AddPoint(c.p[i][0], c.p[i][1], uv[i][0], uv[i][1]);
        for (int quality : {0, 1, 2}) {
            CImageTile8 dst(40, 40), empty(40, 40);
            CQuadPlotter plotter;
            plotter.quality = quality;
            plotter.wrap = quality != 2;
            ASSERT_TRUE(FillQuadTip8(plotter, dst, tip, nullptr, q));
            const TRect painted = ChangedBounds(dst, empty);
            EXPECT_TRUE(Covers(c.bounds, painted))
                << quality << ": " << painted.x << ", " << painted.y << ", " << painted.w << ", "
                << painted.h;
        }
    }
}

TEST(QuadTip, HugeQuadIsHeldToTheTarget) {
    // Corners near the 2^30 limit: every row and column of the target, nothing beyond.
    CImage8 tip(4, 4);
    Fill(tip, 255);
    const double far = 1e9;
    CImageTile8 dst(150, 140);
    CQuadPlotter plotter;
    plotter.wrap = true;
    // The quad spans 2e9 pixels, so the loops must be limited to the target before they start. The
    // tip step is 4 / 2e9 per pixel, far below one 16.16 unit, and all pixels sample near the
    // middle of the tip.
    ASSERT_TRUE(FillQuadTip8(plotter, dst, tip, nullptr, Box(-far, -far, far, far, 0, 0, 4, 4)));
    CImageTile8 empty(150, 140);
    EXPECT_EQ(ChangedBounds(dst, empty), TRect(0, 0, 150, 140));
}

// An empty tip or target is not an error: the call returns true and touches no tile, for each
// quality, wrapped or not. Wrapping is the delicate case, since a position cannot be reduced
// modulo a width of 0.
TEST(QuadTip, EmptyTipOrTargetDrawsNothing) {
    CImage8 none, tip(4, 4);
    Fill(tip, 255);
    CImage32 none32;
    CQuadPlotter plotter;
    for (bool wrap : {false, true}) {
        plotter.wrap = wrap;
        for (int quality : {0, 1, 2}) {
            plotter.quality = quality;
            CImageTile8 d8(32, 32);
            CImageTile16 d16(32, 32);
            CImageTile32 d32(32, 32);
            CImageTile64 d64(32, 32);
            EXPECT_TRUE(FillQuadTip8(plotter, d8, none, nullptr, OneToOne(4, 4)));
            EXPECT_TRUE(FillQuadTip16(plotter, d16, none, nullptr, OneToOne(4, 4)));
            EXPECT_TRUE(FillQuadTip32(plotter, d32, none32, nullptr, OneToOne(4, 4)));
            EXPECT_TRUE(FillQuadTip64(plotter, d64, none32, nullptr, OneToOne(4, 4)));
            EXPECT_EQ(d8.CountAllocatedTiles() + d16.CountAllocatedTiles() +
                          d32.CountAllocatedTiles() + d64.CountAllocatedTiles(),
                      0);
        }
    }
    CImageTile8 noTarget;
    EXPECT_TRUE(FillQuadTip8(plotter, noTarget, tip, nullptr, OneToOne(4, 4)));
}

}  // namespace quad_tip_test
}  // namespace neet
