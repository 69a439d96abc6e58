#include "tools/gradient/gradation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/numeric/pixel_value.h"
#include "base/system/alloc_fault.h"
#include "image/plain/gradient_draw.h"
#include "image/plain/pixel_access.h"
#include "image/raster/halftone.h"
#include "tests/base/system/jumping_clock.h"
#include "tools/gradient/gradient_table.h"

namespace gradation_test {

using namespace neet;

using Tiles8 = CImageTile<CImage8, 128>;
using Tiles16 = CImageTile<CImage16, 128>;
using Tiles32 = CImageTile<CImage32, 128>;
using Tiles64 = CImageTile<CImage64, 128>;
using Tiles1 = CImageTile<CImage1, 128>;

TGradientParam Line(double x0, double y0, double x1, double y1, int type = 0, int spread = 0,
                    bool keepAlpha = false) {
    TGradientParam r;
    r.Set(x0, y0, x1, y1, type, spread);
    r.option = keepAlpha ? 1 : 0;
    return r;
}

// Deterministic noise for starting pictures.
struct TNoise {
    uint64_t state;
    uint64_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 11;
    }
};

template <class Tiles>
void FillNoise(Tiles& image, uint64_t seed, bool leaveHoles) {
    TNoise noise{seed};
    using Pixel = typename Tiles::Pixel;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Empty tiles in a checkerboard, so the lock has areas to leave.
            if (leaveHoles && ((x / 128 + y / 128) & 1)) continue;
            Pixel v = Pixel(noise.Next());
            image.SetPixel(x, y, v);
        }
}

template <class Tiles>
bool SamePixels(const Tiles& a, const Tiles& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

template <class Tiles>
void CopyPixels(Tiles& out, const Tiles& in) {
    ASSERT_TRUE(out.CopyFrom(in));
}

// --- Positions and modes ---------------------------------------------------------------------

// A line from (0, 0) to (256, 0) gives the 8-bit position K = x, held at 255 from x = 255.
TEST(GradationTest, ModesOnEightBitsFollowThePosition) {
    struct TCase {
        int mode;
        int x;
        uint8_t expected;
    };
    // Foreground ink 200, background 40, on a picture of 17.
    const TCase cases[] = {
        {0, 0, 200},
        {0, 255, 40},
        {0, 300, 40},
        {0, 128, PaintValue8(17, uint8_t(Div255(40 * 128 + 200 * 127)), 255)},
        {1, 0, PaintValue8(17, 200, 255)},
        {1, 100, PaintValue8(17, 200, 155)},
        {1, 255, 17},  // the end: no change
        {1, 400, 17},
        {2, 0, 17},  // the start: no change
        {2, 100, PaintValue8(17, 200, 100)},
        {2, 255, PaintValue8(17, 200, 255)},
        {3, 100, 17},  // unknown mode: nothing
    };
    for (const TCase& c : cases) {
        for (bool parallel : {false, true}) {
            Tiles8 image(512, 4);
            image.Clear(17);
            const TGradientParam r = Line(0, 0, 256, 0);
            const bool ok = parallel ? RenderGradationTiles8(image, nullptr, TRect(512, 4), 0, 0, r,
                                                             200, 40, c.mode, nullptr)
                                     : RenderGradation8(image, nullptr, TRect(512, 4), 0, 0, r, 200,
                                                        40, c.mode, nullptr);
            ASSERT_TRUE(ok);
            EXPECT_EQ(image.GetPixel(c.x, 2), c.expected)
                << "mode " << c.mode << " x " << c.x << " parallel " << parallel;
        }
    }
}

TEST(GradationTest, SpreadsOnEightBits) {
    // At x = 281, K = 281 is past one full length: repeat gives 281 & 255 = 25, reflect 230.
    struct TCase {
        int spread;
        int x;
        int k;
    };
    const TCase cases[] = {{0, 0, 0},     {0, 254, 254}, {0, 255, 255}, {0, 281, 255},
                           {1, 281, 25},  {1, 256, 0},   {1, 511, 255}, {2, 281, 230},
                           {2, 255, 255}, {2, 256, 255}, {2, 511, 0},   {2, 512, 0}};
    for (const TCase& c : cases) {
        Tiles8 image(700, 1);
        // Foreground 0 toward background 255: the pixel is K itself.
        ASSERT_TRUE(RenderGradation8(image, nullptr, TRect(700, 1), 0, 0,
                                     Line(0, 0, 256, 0, 0, c.spread), 0, 255, 0, nullptr));
        EXPECT_EQ(image.GetPixel(c.x, 0), c.k) << c.spread << " at " << c.x;
    }
    // Left of the start with the line moved right.
    Tiles8 image(700, 1);
    ASSERT_TRUE(RenderGradation8(image, nullptr, TRect(700, 1), 0, 0, Line(300, 0, 556, 0, 0, 2), 0,
                                 255, 0, nullptr));
    EXPECT_EQ(image.GetPixel(299, 0), 1);  // reflected: |-1|
    EXPECT_EQ(image.GetPixel(0, 0), 255 - (300 - 256));
}

TEST(GradationTest, RadialPadUsesTheSquaredRatio) {
    struct TCase {
        int spread;
        int x;
        int k;
    };
    // Radius 100 round (0, 0): at 50 the pad value is 63, repeat 127.
    const TCase cases[] = {{0, 0, 0},    {0, 50, 63},         {0, 100, 255}, {0, 150, 255},
                           {1, 50, 127}, {1, 100, 255 & 255}, {2, 50, 127},  {2, 150, 255 - 126}};
    for (const TCase& c : cases)
        for (bool parallel : {false, true}) {
            Tiles8 image(200, 1);
            const TGradientParam r = Line(0, 0, 100, 0, 1, c.spread);
            ASSERT_TRUE(parallel ? RenderGradationTiles8(image, nullptr, TRect(200, 1), 0, 0, r, 0,
                                                         255, 0, nullptr)
                                 : RenderGradation8(image, nullptr, TRect(200, 1), 0, 0, r, 0, 255,
                                                    0, nullptr));
            EXPECT_EQ(image.GetPixel(c.x, 0), c.k) << c.spread << " at " << c.x;
        }
}

TEST(GradationTest, SixteenBitRangeOnTheMask) {
    struct TCase {
        int mode;
        int x;
        uint16_t expected;
    };
    // Line over 256 px: G = 256 x, the 16-bit position.
    const TCase cases[] = {
        {0, 0, 60000},
        {0, 256, 1000},
        {0, 128, uint16_t(((65535 - 32768ull) * 60000 + 32768ull * 1000) >> 16)},
        {1, 128, PaintValue16(500, 60000, 65535 - 32768)},
        {1, 256, 500},
        {2, 128, PaintValue16(500, 60000, 32768)},
        {2, 0, 500},
    };
    for (const TCase& c : cases)
        for (bool parallel : {false, true}) {
            Tiles16 mask(300, 1);
            mask.Clear(500);
            const TGradientParam r = Line(0, 0, 256, 0);
            ASSERT_TRUE(parallel ? RenderGradationTiles16(mask, nullptr, TRect(300, 1), 0, 0, r,
                                                          60000, 1000, c.mode, nullptr)
                                 : RenderGradation16(mask, nullptr, TRect(300, 1), 0, 0, r, 60000,
                                                     1000, c.mode, nullptr));
            EXPECT_EQ(mask.GetPixel(c.x, 0), c.expected) << c.mode << " at " << c.x;
        }
}

TEST(GradationTest, SelectionWeightsTheOpacity) {
    // One column each of coverage 0, 128 and 255, selected through an offset.
    struct TCase {
        uint8_t cover;
        uint8_t value8;
        uint16_t value16;
    };
    const TCase cases[] = {{0, 10, 10},
                           {128, PaintValue8(10, 250, 128), PaintValue16(10, 65000, 32896)},
                           {255, 250, 65000}};
    for (const TCase& c : cases) {
        Tiles8 selection(40, 40);
        selection.SetPixel(10, 17, c.cover);
        const TGradientParam r = Line(0, 0, 1000, 0);
        for (bool parallel : {false, true}) {
            Tiles8 a(20, 20);
            a.Clear(10);
            Tiles16 b(20, 20);
            b.Clear(10);
            auto draw8 = parallel ? RenderGradationTiles8 : RenderGradation8;
            auto draw16 = parallel ? RenderGradationTiles16 : RenderGradation16;
            ASSERT_TRUE(draw8(a, &selection, TRect(20, 20), 10, 10, r, 250, 250, 0, nullptr));
            ASSERT_TRUE(draw16(b, &selection, TRect(20, 20), 10, 10, r, 65000, 65000, 0, nullptr));
            // At the start: the foreground value at the selection's opacity.
            EXPECT_EQ(a.GetPixel(0, 7), c.value8) << int(c.cover);
            EXPECT_EQ(b.GetPixel(0, 7), c.value16) << int(c.cover);
            // Unselected pixels keep their value.
            EXPECT_EQ(a.GetPixel(1, 7), 10);
            EXPECT_EQ(b.GetPixel(0, 8), 10);
        }
    }
}

TEST(GradationTest, LockKeepsAlphaAndEmptyTiles) {
    for (bool parallel : {false, true}) {
        Tiles32 image(300, 140);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) image.SetPixel(x, y, uint32_t((x * 2) << 24) | 0x123456);
        Tiles32 before(300, 140);
        CopyPixels(before, image);
        const TGradientParam r = Line(0, 0, 300, 0, 0, 0, true);
        auto draw = parallel ? RenderGradationTiles32 : RenderGradation32;
        ASSERT_TRUE(
            draw(image, nullptr, TRect(300, 140), 0, 0, r, 0xFFFF0000u, 0xFF0000FFu, 0, nullptr));
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 300; ++x)
                ASSERT_EQ(image.GetPixel(x, y) >> 24, before.GetPixel(x, y) >> 24) << x << "," << y;
        EXPECT_NE(image.GetPixel(100, 5), before.GetPixel(100, 5));  // colour taken
        EXPECT_EQ(image.GetPixel(200, 5), 0u);
        EXPECT_FALSE(image.IsTileAllocated(1, 0));
        EXPECT_FALSE(image.IsTileAllocated(0, 1));
    }
}

TEST(GradationTest, OneBitCutsCoverageAt128AndHalftones) {
    const CDitherSettings dither;  // the default halftone screen
    Tiles8 selection(256, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) selection.SetPixel(x, y, x < 128 ? 127 : 128);
    Tiles1 image(256, 64);
    // Full ink at both ends: every selected pixel sets.
    ASSERT_TRUE(RenderGradation1(image, &selection, TRect(256, 64), 0, 0, Line(0, 0, 256, 0), 255,
                                 255, 0, dither, nullptr));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) ASSERT_EQ(image.GetPixel(x, y), x < 128 ? 0 : 1) << x;

    // Ink 0 to 255: the share of set pixels grows along the line; the ends are plain.
    Tiles1 ramp(512, 64);
    ASSERT_TRUE(RenderGradation1(ramp, nullptr, TRect(512, 64), 0, 0, Line(0, 0, 512, 0), 0, 255, 0,
                                 dither, nullptr));
    auto countBand = [&](int x0) {
        int n = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = x0; x < x0 + 64; ++x) n += ramp.GetPixel(x, y);
        return n;
    };
    EXPECT_EQ(ramp.GetPixel(0, 0), 0);
    EXPECT_EQ(ramp.GetPixel(511, 63), 1);
    int last = -1;
    for (int band = 0; band < 8; ++band) {
        const int n = countBand(band * 64);
        EXPECT_GT(n, last) << band;
        last = n;
    }
    EXPECT_GT(last, 0);
    EXPECT_LT(countBand(0), 64 * 64 / 8);
}

TEST(GradationTest, OneBitFadeModesNeverClear) {
    const CDitherSettings dither;
    for (int mode : {1, 2}) {
        Tiles1 image(200, 8);
        image.Clear(1);
        ASSERT_TRUE(RenderGradation1(image, nullptr, TRect(200, 8), 0, 0, Line(0, 0, 200, 0), 0, 0,
                                     mode, dither, nullptr));
        for (int x = 0; x < 200; ++x) EXPECT_EQ(image.GetPixel(x, 3), 1) << mode << " " << x;
    }
}

// --- Serial and tile-parallel paths agree ---------------------------------------------------

template <class Tiles, class Pixel>
void ExpectPathsAgree(bool (*serial)(Tiles&, const TSelectionTiles*, const TRect&, int, int,
                                     const TGradientParam&, Pixel, Pixel, int, TProgressFunc),
                      bool (*tiles)(Tiles&, const TSelectionTiles*, const TRect&, int, int,
                                    const TGradientParam&, Pixel, Pixel, int, TProgressFunc),
                      Pixel fg, Pixel bg) {
    Tiles8 selection(400, 300);
    FillNoise(selection, 7, false);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if ((x + y) % 5 == 0) selection.SetPixel(x, y, 0);
    struct TLine {
        double x0, y0, x1, y1;
    };
    const TLine lines[] = {
        {20.5, 30.5, 250.5, 170.5}, {150.2, 90.7, 150.5, 90.7}, {-40, 500, 3, 2}};
    const TRect rect(-5, 3, 333, 250);
    for (const TLine& l : lines)
        for (int type : {0, 1, 2})
            for (int spread : {0, 1, 2})
                for (int mode : {0, 1, 2})
                    for (bool lock : {false, true})
                        for (const TSelectionTiles* sel : {(const TSelectionTiles*)nullptr,
                                                           (const TSelectionTiles*)&selection}) {
                            Tiles a(330, 260);
                            FillNoise(a, 11, true);
                            Tiles b(330, 260);
                            CopyPixels(b, a);
                            const TGradientParam r =
                                Line(l.x0, l.y0, l.x1, l.y1, type, spread, lock);
                            ASSERT_TRUE(serial(a, sel, rect, 7, 9, r, fg, bg, mode, nullptr));
                            ASSERT_TRUE(tiles(b, sel, rect, 7, 9, r, fg, bg, mode, nullptr));
                            ASSERT_TRUE(SamePixels(a, b))
                                << "line " << l.x0 << " type " << type << " spread " << spread
                                << " mode " << mode << " lock " << lock << " sel "
                                << (sel != nullptr);
                        }
}

TEST(GradationTest, SerialAndTilesAgreeAt8Bits) {
    ExpectPathsAgree<Tiles8, uint8_t>(RenderGradation8, RenderGradationTiles8, 230, 20);
}
TEST(GradationTest, SerialAndTilesAgreeAt16Bits) {
    ExpectPathsAgree<Tiles16, uint16_t>(RenderGradation16, RenderGradationTiles16, 60000, 3000);
}
TEST(GradationTest, SerialAndTilesAgreeAt32Bits) {
    ExpectPathsAgree<Tiles32, uint32_t>(RenderGradation32, RenderGradationTiles32, 0xFFE04010u,
                                        0xFF10A0F0u);
}
TEST(GradationTest, SerialAndTilesAgreeAt64Bits) {
    ExpectPathsAgree<Tiles64, uint64_t>(RenderGradation64, RenderGradationTiles64,
                                        Pixel32To64(0xFFE04010u), Pixel32To64(0xFF10A0F0u));
}

// --- Whole-range checks ------------------------------------------------------------------------

TEST(GradationTest, BlackToWhiteShowsEveryLevelInOrder) {
    for (bool parallel : {false, true}) {
        Tiles32 image(1024, 2);
        const TGradientParam r = Line(0.5, 0.5, 1023.5, 0.5);
        auto draw = parallel ? RenderGradationTiles32 : RenderGradation32;
        ASSERT_TRUE(
            draw(image, nullptr, TRect(1024, 2), 0, 0, r, 0xFF000000u, 0xFFFFFFFFu, 0, nullptr));
        bool seen[256] = {};
        int previous = 0;
        for (int x = 0; x < 1024; ++x) {
            const uint32_t p = image.GetPixel(x, 1);
            ASSERT_EQ(p >> 24, 255u);
            const int v = int(p & 0xFF);
            ASSERT_EQ(int((p >> 8) & 0xFF), v);
            ASSERT_EQ(int((p >> 16) & 0xFF), v);
            ASSERT_GE(v, previous) << x;
            ASSERT_LE(v - previous, 1) << x;
            seen[v] = true;
            previous = v;
        }
        for (int v = 0; v < 256; ++v) EXPECT_TRUE(seen[v]) << v;
    }
}

TEST(GradationTest, ShortLinesOnWideTargetsDoNotWrap) {
    // 0.3 px and a diagonal half pixel: their 16.16 positions pass 2^31 within the target.
    struct TCase {
        double x0, y0, x1, y1;
    };
    const TCase cases[] = {{0.5, 0.5, 0.8, 0.5}, {0.5, 0.5, 0.85, 0.85}};
    for (const TCase& c : cases)
        for (bool parallel : {false, true}) {
            Tiles8 image(20000, 2);
            const TGradientParam r = Line(c.x0, c.y0, c.x1, c.y1);
            auto draw = parallel ? RenderGradationTiles8 : RenderGradation8;
            ASSERT_TRUE(draw(image, nullptr, TRect(20000, 2), 0, 0, r, 0, 255, 0, nullptr));
            for (int x = 2; x < 20000; ++x) ASSERT_EQ(image.GetPixel(x, 1), 255) << x;
        }
}

// --- Refusals ----------------------------------------------------------------------------------

TEST(GradationTest, LinesThatCannotBeDrawnChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TGradientParam bad[] = {
        Line(3, 3, 3, 3),        Line(nan, 0, 10, 0),   Line(0, 0, inf, 0), Line(0, 0, 1e12, 0),
        Line(-1e12, 0, 1e12, 0), Line(0, 0, 0.0005, 0), Line(0, nan, 0, 1),
    };
    for (const TGradientParam& r : bad) {
        EXPECT_FALSE(IsDrawableGradientLine(r));
        Tiles32 a(64, 64);
        Tiles32 b(64, 64);
        EXPECT_FALSE(RenderGradation32(a, nullptr, TRect(64, 64), 0, 0, r, 0xFF000000u, 0xFFFFFFFFu,
                                       0, nullptr));
        EXPECT_FALSE(RenderGradationTiles32(b, nullptr, TRect(64, 64), 0, 0, r, 0xFF000000u,
                                            0xFFFFFFFFu, 0, nullptr));
        EXPECT_EQ(a.CountAllocatedTiles(), 0);
        EXPECT_EQ(b.CountAllocatedTiles(), 0);
        Tiles1 bits(64, 64);
        EXPECT_FALSE(RenderGradation1(bits, nullptr, TRect(64, 64), 0, 0, r, 255, 255, 0,
                                      CDitherSettings(), nullptr));
    }
    // Exactly on the limits is drawn.
    EXPECT_TRUE(IsDrawableGradientLine(Line(0, 0, kGradationMinLength, 0)));
    EXPECT_TRUE(IsDrawableGradientLine(
        Line(-kGradationMaxCoordinate, 0, kGradationMaxCoordinate, kGradationMaxCoordinate)));
    EXPECT_FALSE(
        IsDrawableGradientLine(Line(0, 0, std::nextafter(kGradationMaxCoordinate, 1e300), 0)));
}

TEST(GradationTest, ConicAndUnknownTypesDrawNothing) {
    for (int type : {2, 5, -1}) {
        Tiles8 image(50, 50);
        EXPECT_TRUE(RenderGradation8(image, nullptr, TRect(50, 50), 0, 0, Line(0, 0, 30, 0, type),
                                     255, 0, 0, nullptr));
        EXPECT_TRUE(RenderGradationTiles8(image, nullptr, TRect(50, 50), 0, 0,
                                          Line(0, 0, 30, 0, type), 255, 0, 0, nullptr));
        EXPECT_EQ(image.CountAllocatedTiles(), 0);
    }
}

bool CancelAtOnce(TProgressInfo*) {
    return false;
}

TEST(GradationTest, SerialStopsWhenAskedTo) {
    Tiles8 image(64, 300);
    // The throttle may let the first report through or not; the renderer must not go on past
    // a refusal, so either all rows are drawn (no report reached) or it answered false.
    const bool done = RenderGradation8(image, nullptr, TRect(64, 300), 0, 0, Line(0, 0, 64, 0), 0,
                                       255, 0, CancelAtOnce);
    if (!done) {
        EXPECT_EQ(image.GetPixel(63, 299), 0);
    } else {
        EXPECT_EQ(image.GetPixel(63, 299), 252);
    }
}

// With every report due, a refusal reaches each tile renderer, which answers false (the tiles
// finished by then stay drawn; the caller takes them back).
TEST(GradationTest, TilesAnswerFalseWhenAskedToStop) {
    const TJumpingClockScope clock;
    const TGradientParam r = Line(0, 0, 300, 0);
    Tiles8 image8(300, 300);
    EXPECT_FALSE(
        RenderGradationTiles8(image8, nullptr, TRect(300, 300), 0, 0, r, 0, 255, 0, CancelAtOnce));
    Tiles32 image32(300, 300);
    EXPECT_FALSE(RenderGradationTiles32(image32, nullptr, TRect(300, 300), 0, 0, r, 0xFF000000u,
                                        0xFFFFFFFFu, 0, CancelAtOnce));
    TGradientTable32 table32;
    TGradientTable64 table64;
    PrepareGradientTables(CGradient::MakeDefault(L"fb"), 0xFF000000u, 0xFFFFFFFFu, table32,
                          table64);
    Tiles32 table(300, 300);
    EXPECT_FALSE(RenderGradientTiles32(table, nullptr, TRect(300, 300), 0, 0, r, table32.table,
                                       CancelAtOnce));
    // The same runs without a callback finish.
    EXPECT_TRUE(
        RenderGradationTiles8(image8, nullptr, TRect(300, 300), 0, 0, r, 0, 255, 0, nullptr));
    EXPECT_TRUE(
        RenderGradientTiles32(table, nullptr, TRect(300, 300), 0, 0, r, table32.table, nullptr));
}

// Each tile allocation of a fill fails in turn: every renderer answers false, and the tiled ones
// have drawn nothing (the tiles are had before the first is drawn).
TEST(GradationTest, ATileThatCannotBeHadAnswersFalse) {
    const TGradientParam r = Line(0, 0, 300, 0);
    TGradientTable32 table32;
    TGradientTable64 table64;
    PrepareGradientTables(CGradient::MakeDefault(L"fb"), 0xFF000000u, 0xFFFFFFFFu, table32,
                          table64);
    for (int path = 0; path < 3; ++path) {
        bool finished = false;
        for (int64_t n = 1; n < 100 && !finished; ++n) {
            Tiles32 image(300, 300);
            FillNoise(image, 7, true);
            Tiles32 before;
            CopyPixels(before, image);
            ArmAllocationFailure(n);
            bool ok = false;
            if (path == 0)
                ok = RenderGradation32(image, nullptr, TRect(300, 300), 0, 0, r, 0xFF000000u,
                                       0xFFFFFFFFu, 0, nullptr);
            else if (path == 1)
                ok = RenderGradationTiles32(image, nullptr, TRect(300, 300), 0, 0, r, 0xFF000000u,
                                            0xFFFFFFFFu, 0, nullptr);
            else
                ok = RenderGradientTiles32(image, nullptr, TRect(300, 300), 0, 0, r, table32.table,
                                           nullptr);
            finished = !AllocationFailureFired();
            DisarmAllocationFailure();
            EXPECT_EQ(ok, finished) << path << " n " << n;
            if (finished || path == 0) continue;
            EXPECT_TRUE(SamePixels(image, before)) << path << " n " << n;
        }
        EXPECT_TRUE(finished) << path;
    }
}

}  // namespace gradation_test
