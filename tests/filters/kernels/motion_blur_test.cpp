// Motion blur: the steps and weights by table, floor taps on a row, every depth and a soft
// selection against a tap-by-tap rendering of the rule, serial against parallel, the tiles left
// unallocated, edges and smears, refused parameters, and the apply and preview on a canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "base/system/parallel.h"
#include "canvas/controller/controller.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "filters/kernels/lens_blur.h"
#include "filters/kernels/motion_blur.h"
#include "tests/filters/core/filter_fixture.h"
#include "tests/filters/kernels/kernel_test_images.h"
#include "tests/filters/kernels/motion_blur_reference.h"

namespace neet {
namespace motion_blur_test {

using namespace kernel_test;

// Tests the blur at three levels: the derived steps, the kernels on bare images, and the filter on
// a canvas. The kernel checks mostly fill a source at random, copy it twice, run Reference on one
// copy and the kernel on the other, and compare the two; small cases use values worked out by
// hand. The canvas tests compare document digests and step counts taken before and after a call.
// Thread settings and the armed allocation failure outlive the call that sets them, so the code
// that changes them also puts them back.
constexpr double kPi = 3.14159265358979323846;

// Picks the source-to-destination kernel by depth. The branches are if constexpr so that calls
// taking another image type are discarded instead of failing to compile.
template <class Img>
bool Tiles(const CImageFilter& job, const Img& src, Img& dst, double d, double a) {
    if constexpr (Img::kBitsPerPixel == 8) return MotionBlurTiles8(job, src, dst, d, a);
    if constexpr (Img::kBitsPerPixel == 32) return MotionBlurTiles32(job, src, dst, d, a);
    if constexpr (Img::kBitsPerPixel == 64) return MotionBlurTiles64(job, src, dst, d, a);
}

template <class Img>
bool InPlace(const CImageFilter& job, Img& img, double d, double a) {
    if constexpr (Img::kBitsPerPixel == 8) return MotionBlur8(job, img, d, a);
    if constexpr (Img::kBitsPerPixel == 32) return MotionBlur32(job, img, d, a);
    if constexpr (Img::kBitsPerPixel == 64) return MotionBlur64(job, img, d, a);
}

using motion_blur_reference::Reference;

// Steps, taps, reach and weights as the rule derives them.
TEST(MotionBlurSteps, ByTable) {
    // Taps lie half a pixel apart, 32768 in 1/65536 pixel, so taps is 2 d rounded down: 63.9 gives
    // 127. The angle only splits that step between the axes: at pi / 4 each gets 32768 * 0.7071 =
    // 23170. The pairs 63.9 and 64.0, 127.9 and 128.0 sit on both sides of the distances where
    // reach grows.
    const struct {
        double d, a;
        int stepX, stepY, taps, reach;
    } cases[] = {
        {3.0, 0.0, 32768, 0, 6, 1},         {3.0, kPi / 2, 0, 32768, 6, 1},
        {3.0, kPi / 4, 23170, 23170, 6, 1}, {3.0, kPi, -32768, 0, 6, 1},
        {0.5, -kPi / 2, 0, -32768, 1, 1},   {63.9, 0.0, 32768, 0, 127, 1},
        {64.0, 0.0, 32768, 0, 128, 2},      {127.9, 0.0, 32768, 0, 255, 2},
        {128.0, 0.0, 32768, 0, 256, 3},     {300.0, 0.0, 32768, 0, 600, 3},
        {512.0, 0.0, 32768, 0, 1024, 5},
    };
    for (const auto& c : cases) {
        TMotionBlurSteps st;
        ASSERT_TRUE(GetMotionBlurSteps(c.d, c.a, st)) << c.d;
        EXPECT_EQ(st.stepX, c.stepX) << c.d << " " << c.a;
        EXPECT_EQ(st.stepY, c.stepY) << c.d << " " << c.a;
        EXPECT_EQ(st.taps, c.taps) << c.d;
        EXPECT_EQ(st.reach, c.reach) << c.d;
        // One weight per distance from the centre, shared by taps k and -k, hence taps + 1
        // entries. This must stop the test on a mismatch, because back() below is undefined on an
        // empty vector.
        ASSERT_EQ(st.weights.size(), size_t(c.taps) + 1);
        EXPECT_EQ(st.weights[0], 100);
        EXPECT_EQ(st.weights.back(), 1) << c.d;  // exp(-1 / (2 0.33^2)) 100 = 1.01
    }
    TMotionBlurSteps st;
    ASSERT_TRUE(GetMotionBlurSteps(3.0, 0.0, st));
    // Weight k is 100 exp(-(k / taps)^2 / (2 0.33^2)) rounded down: for k = 4 of 6 that is 12.99,
    // stored as 12.
    EXPECT_EQ(st.weights, (std::vector<int32_t>{100, 88, 60, 31, 12, 4, 1}));
    ASSERT_TRUE(GetMotionBlurSteps(1.0, 0.0, st));
    // With two taps a side, k = 1 is halfway out, as k = 3 of 6 is above, so both weigh 31.
    EXPECT_EQ(st.weights, (std::vector<int32_t>{100, 31, 1}));
}

TEST(MotionBlurSteps, RefusesDistancesAndAnglesOutOfBounds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Both ends of the range 0.5 to 512 are accepted. An angle only has to be finite, so 1e300
    // passes where NaN and infinity do not.
    const struct {
        double d, a;
        bool ok;
    } cases[] = {
        {0.5, 0.0, true},   {0.4999, 0.0, false}, {0.0, 0.0, false},   {-3.0, 0.0, false},
        {512.0, 0.0, true}, {512.01, 0.0, false}, {1e300, 0.0, false}, {nan, 0.0, false},
        {inf, 0.0, false},  {3.0, nan, false},    {3.0, -inf, false},  {3.0, 1e300, true},
    };
    for (const auto& c : cases) {
        TMotionBlurSteps st;
        EXPECT_EQ(GetMotionBlurSteps(c.d, c.a, st), c.ok) << c.d << " " << c.a;
    }
}

// Distance 1 along x: taps at floor(k / 2) for k = -2 .. 2, offsets -1, -1, 0, 0, 1 with weights
// 1, 31, 100, 31, 1, so the left neighbour weighs 32 and the right one 1. Angle pi negates the
// steps, and floor(-k s) is the offset of -k: the same taps.
TEST(MotionBlur, FloorTapsAreAsymmetric) {
    CImageTile8 img(5, 1);
    const uint8_t row[5] = {10, 200, 50, 90, 0};
    for (int x = 0; x < 5; ++x) img.SetPixel(x, 0, row[x]);
    // The weights sum to 164. At x = 2 that gives 13040 / 164 = 79. At the ends the skipped taps
    // leave the divisor as well: 132 without the left neighbour, giving 1510 / 132 = 11, and 163
    // without the right one, giving 2880 / 163 = 17.
    const struct {
        double angle;
        int x;
        uint8_t want;
    } cases[] = {
        {0.0, 2, uint8_t((32 * 200 + 131 * 50 + 1 * 90) / 164)},
        {0.0, 0, uint8_t((131 * 10 + 1 * 200) / 132)},  // the taps left of the image skipped
        {0.0, 4, uint8_t((32 * 90 + 131 * 0) / 163)},
        {kPi, 2, uint8_t((32 * 200 + 131 * 50 + 1 * 90) / 164)},
    };
    for (const auto& c : cases) {
        CImageTile8 out(5, 1);
        ASSERT_TRUE(out.CopyFrom(img));
        ASSERT_TRUE(MotionBlur8(WholeJob(5, 1), out, 1.0, c.angle));
        EXPECT_EQ(out.GetPixel(c.x, 0), c.want) << c.angle << " " << c.x;
    }
}

// Runs one random picture through the kernel and the rule. The mask is larger than the picture and
// read at offset (17, 5), so a kernel that ignored the offset would pick up the wrong coverage.
template <class Img>
void CheckAgainstReference(int w, int h, double d, double a, bool masked, uint32_t seed) {
    Img src, want, got;
    FillRandom(src, w, h, seed);
    CImageTile8 mask;
    SoftSelection(mask, w + 40, h + 40, seed + 1);
    const CImageFilter job = masked ? WholeJob(w, h, &mask, 17, 5) : WholeJob(w, h);
    // Both outputs start as copies of the source because Reference leaves some tiles unwritten,
    // and those have to compare equal too.
    CopyImage(want, src);
    CopyImage(got, src);
    Reference(job, src, want, d, a);
    ASSERT_TRUE(Tiles(job, src, got, d, a));
    EXPECT_EQ(FirstDifference(got, want), "")
        << Img::kBitsPerPixel << " d " << d << " a " << a << " masked " << masked;
}

TEST(MotionBlur, EveryDepthFollowsTheRule) {
    // The angles cover negative steps on one axis and on both, a purely vertical run and equal
    // steps on both axes. Distance 0.5 has a single tap a side, and 70.0 lies past 64.0, where the
    // table of steps has reach going from 1 to 2.
    const struct {
        double d, a;
    } cases[] = {{3.0, 0.3},      {0.5, 0.0},  {7.25, -2.0},
                 {20.0, kPi / 2}, {70.0, 2.5}, {30.0, kPi / 4}};
    for (const auto& c : cases)
        for (const bool masked : {false, true}) {
            // At 300 x 200 the last tile column is 44 pixels wide and the last tile row 72 high,
            // so partly filled tiles are compared as well.
            CheckAgainstReference<CImageTile8>(300, 200, c.d, c.a, masked, 11);
            CheckAgainstReference<CImageTile32>(300, 200, c.d, c.a, masked, 12);
            CheckAgainstReference<CImageTile64>(300, 200, c.d, c.a, masked, 13);
        }
}

// Renders the same job twice, changing nothing but the threading switch. The second run turns
// threading back on, which also leaves it on for the tests that follow.
template <class Img>
void CheckSerialAgainstParallel() {
    Img src, serial, parallel;
    FillRandom(src, 520, 390, 77);
    CImageTile8 mask;
    SoftSelection(mask, 520, 390, 78);
    const CImageFilter job = WholeJob(520, 390, &mask);
    CopyImage(serial, src);
    CopyImage(parallel, src);
    SetMultiThreaded(false);
    ASSERT_TRUE(Tiles(job, src, serial, 9.5, 0.7));
    SetMultiThreaded(true);
    ASSERT_TRUE(Tiles(job, src, parallel, 9.5, 0.7));
    EXPECT_EQ(FirstDifference(serial, parallel), "") << Img::kBitsPerPixel;
}

TEST(MotionBlur, ParallelEqualsSerial) {
    CheckSerialAgainstParallel<CImageTile8>();
    CheckSerialAgainstParallel<CImageTile32>();
    CheckSerialAgainstParallel<CImageTile64>();
}

// The rule's bytes for one picture are worked out once; 1, 2 and 8 threads must each write them.
template <class Img>
void CheckThreadCountsAgainstReference(double d, double a, bool masked, uint32_t seed) {
    // Five tile columns by four rows, the last ones only 8 pixels wide and 6 high, so threads have
    // both full and sliver tiles to share.
    constexpr int w = 520, h = 390;
    Img src, want;
    FillRandom(src, w, h, seed);
    CImageTile8 mask;
    SoftSelection(mask, w + 40, h + 40, seed + 1);
    const CImageFilter job = masked ? WholeJob(w, h, &mask, 17, 5) : WholeJob(w, h);
    CopyImage(want, src);
    Reference(job, src, want, d, a);
    for (const int threads : {1, 2, 8}) {
        SetThreadCount(threads);
        // A fresh copy for each count, so that pixels written correctly by an earlier round cannot
        // hide ones a later round misses.
        Img got;
        CopyImage(got, src);
        ASSERT_TRUE(Tiles(job, src, got, d, a));
        EXPECT_EQ(FirstDifference(got, want), "")
            << Img::kBitsPerPixel << " d " << d << " masked " << masked << " threads " << threads;
    }
    // Takes back the count of 8 that the loop ends with, so it does not carry over into later
    // tests.
    SetThreadCount(0);
}

// 1, 2 and 8 threads write the rule's bytes, for every depth, through a selection.
TEST(MotionBlur, ThreadCountsFollowTheRuleByTable) {
    CheckThreadCountsAgainstReference<CImageTile8>(9.5, 0.7, true, 22);
    CheckThreadCountsAgainstReference<CImageTile32>(9.5, 0.7, true, 32);
    CheckThreadCountsAgainstReference<CImageTile32>(30.0, kPi / 4, false, 41);
    CheckThreadCountsAgainstReference<CImageTile64>(9.5, 0.7, true, 52);
}

// Where every tap is transparent the pixel takes the colour of the last tap with alpha 0, inside
// the image as at its edges; around opaque pixels the colours are weighted by alpha.
TEST(MotionBlur, TransparentRunsKeepTheLastTapsColour) {
    for (const double a : {0.0, 1.1, kPi / 4, -2.5}) {
        CImageTile32 src(300, 260);
        // Every pixel has alpha 0 but a colour that changes with x and y, so taking the colour
        // from the wrong tap shows up as a difference.
        for (int y = 0; y < 260; ++y)
            for (int x = 0; x < 300; ++x)
                src.SetPixel(x, y, uint32_t(x * 0x010305 + y * 0x0A0100) & 0x00FFFFFFu);
        src.FillRect(140, 120, 6, 6, 0xFF30C050u);
        src.FillRect(40, 200, 3, 30, 0x80FF2010u);
        CImageTile32 want, got;
        CopyImage(want, src);
        CopyImage(got, src);
        Reference(WholeJob(300, 260), src, want, 12.0, a);
        ASSERT_TRUE(MotionBlurTiles32(WholeJob(300, 260), src, got, 12.0, a));
        EXPECT_EQ(FirstDifference(got, want), "") << a;
        // Pixel (60, 60) is more than 12 pixels from both rectangles, so all its taps are
        // transparent. These two checks look at the kernel's result alone: alpha has to be 0 while
        // the hidden colour survives.
        EXPECT_EQ(got.GetPixel(60, 60) >> 24, 0u) << a;
        EXPECT_NE(got.GetPixel(60, 60), 0u) << a;
    }
}

// Content in the top-left tile only: tiles further than the reach stay unallocated, those within
// it are written.
TEST(MotionBlur, TilesBeyondTheReachStayUnallocated) {
    // The first empty column is the reach plus one. For distance 3 the paint ends at x = 59 and
    // its smear at 62, still inside column 0, yet column 1 is expected to be allocated: allocation
    // follows the reach in tiles, not the pixels that get paint.
    const struct {
        double d;
        int firstEmptyColumn;
    } cases[] = {{3.0, 2}, {100.0, 3}, {200.0, 4}};
    for (const auto& c : cases) {
        CImageTile32 img(1024, 256);
        img.FillRect(10, 10, 50, 50, 0xFF2040C0u);
        ASSERT_TRUE(MotionBlur32(WholeJob(1024, 256), img, c.d, 0.0));
        for (int col = 0; col < 8; ++col)
            EXPECT_EQ(img.IsTileAllocated(col, 0), col < c.firstEmptyColumn)
                << c.d << " column " << col;
        EXPECT_FALSE(img.IsTileAllocated(c.firstEmptyColumn, 1)) << c.d;
    }
}

// A uniform opaque colour stays exactly itself up to the edges (outside taps add nothing), and a
// stroke smears into transparency with falling alpha and its own colour.
TEST(MotionBlur, EdgesKeepColoursAndSmearsKeepTheirColour) {
    CImageTile64 flat(200, 150);
    // The three colour channels differ from each other, so swapped channels would fail here as
    // well as a rounding error.
    const uint64_t colour = 0xFFFF123456789ABCull;
    flat.FillRect(0, 0, 200, 150, colour);
    ASSERT_TRUE(MotionBlur64(WholeJob(200, 150), flat, 25.0, 0.4));
    for (int y = 0; y < 150; y += 7)
        for (int x = 0; x < 200; x += 7) ASSERT_EQ(flat.GetPixel(x, y), colour) << x << " " << y;

    CImageTile32 stroke(100, 20);
    stroke.FillRect(50, 0, 1, 20, 0xFFC01020u);
    ASSERT_TRUE(MotionBlur32(WholeJob(100, 20), stroke, 3.0, 0.0));
    // Starts above any 8-bit alpha so that the first comparison passes. The weights sum to 492 and
    // each pixel meets the one-pixel stroke with two taps: 188, 148, 43 and 5 of 492 give alphas
    // 97, 76, 22 and 2 for x = 50 to 53.
    uint32_t lastAlpha = 256;
    for (int x = 50; x < 54; ++x) {
        const uint32_t p = stroke.GetPixel(x, 10);
        EXPECT_EQ(p & 0xFFFFFF, 0xC01020u) << x;
        EXPECT_LT(p >> 24, lastAlpha) << x;
        lastAlpha = p >> 24;
    }
    EXPECT_EQ(stroke.GetPixel(54, 10), 0u);  // beyond the reach of 3 pixels
}

// Coverage 0 or outside the mask keeps the pixel exactly, 255 takes the blur, others mix.
TEST(MotionBlur, MaskCoverageByTable) {
    CImageTile32 src(64, 1);
    // Neighbours differ in both colour and alpha, so the blur changes the pixels and the mix has
    // something to show in each case.
    for (int x = 0; x < 64; ++x) src.SetPixel(x, 0, x % 2 ? 0xFF00FF00u : 0x80FF0000u);
    CImageTile32 blurred;
    CopyImage(blurred, src);
    ASSERT_TRUE(MotionBlur32(WholeJob(64, 1), blurred, 2.0, 0.0));
    // Narrower than the 64-pixel image on purpose: x = 50 lies outside the mask and stands for
    // uncovered pixels at the end of the test.
    CImageTile8 mask(40, 1);
    const uint8_t coverage[4] = {0, 1, 254, 255};
    for (int x = 0; x < 4; ++x) mask.SetPixel(10 + x, 0, coverage[x]);
    CImageTile32 out;
    CopyImage(out, src);
    ASSERT_TRUE(MotionBlur32(WholeJob(64, 1, &mask, 0, 0), out, 2.0, 0.0));
    for (int x = 0; x < 4; ++x) {
        const uint32_t m = coverage[x], o = src.GetPixel(10 + x, 0),
                       v = blurred.GetPixel(10 + x, 0);
        // The expected value mixes the finished, already rounded blur with the source, channel by
        // channel and rounding down, as Reference does.
        uint32_t want = 0;
        for (int s = 0; s < 32; s += 8)
            want |= ((((o >> s) & 255) * (255 - m) + ((v >> s) & 255) * m) / 255) << s;
        EXPECT_EQ(out.GetPixel(10 + x, 0), want) << "coverage " << m;
    }
    // Coverage 1 still has an effect because the mix rounds down: source alpha 255 and blurred
    // alpha 199 give (255 * 254 + 199) / 255 = 254.
    EXPECT_EQ(out.GetPixel(11, 0) == src.GetPixel(11, 0), false);
    EXPECT_EQ(out.GetPixel(50, 0), src.GetPixel(50, 0));  // beyond the mask image
}

TEST(MotionBlur, RefusedParametersChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CImageTile32 src;
    FillRandom(src, 300, 200, 5);
    // Counted as well as compared, so that a refused call which allocated tiles without changing a
    // pixel value is noticed.
    const int tiles = src.CountAllocatedTiles();
    const struct {
        double d, a;
    } cases[] = {{nan, 0.0}, {3.0, inf}, {0.2, 0.0}, {-5.0, 1.0}, {1e9, 0.0}, {inf, 0.0}};
    for (const auto& c : cases) {
        CImageTile32 img;
        CopyImage(img, src);
        EXPECT_FALSE(MotionBlur32(WholeJob(300, 200), img, c.d, c.a)) << c.d << " " << c.a;
        EXPECT_EQ(FirstDifference(img, src), "");
        EXPECT_EQ(img.CountAllocatedTiles(), tiles);
    }
    // A source of another size is refused, and so is using one image as both source and
    // destination, where later taps would read pixels already blurred.
    CImageTile32 other(100, 100), img;
    CopyImage(img, src);
    EXPECT_FALSE(MotionBlurTiles32(WholeJob(300, 200), other, img, 3.0, 0.0));
    EXPECT_FALSE(MotionBlurTiles32(WholeJob(300, 200), img, img, 3.0, 0.0));
    EXPECT_EQ(FirstDifference(img, src), "");
    // An empty image with an empty job is a success with nothing to do, unlike the refusals above.
    CImageTile32 empty;
    EXPECT_TRUE(MotionBlur32(WholeJob(0, 0), empty, 3.0, 0.0));
}

// On a canvas: one labelled step equal to the kernel on the layer's image, undone exactly; a
// 1-bit layer and refused parameters record nothing; the preview changes only the copy.
TEST_F(FilterCanvasTest, MotionBlurAppliesToTheActiveLayer) {
    for (const int kind : {kLayer32bpp, kLayer64bpp, kLayer8bpp}) {
        Build({{kind, -1, "sa"}});
        Select(20, 10, 150, 120, 200);
        CImageFilter job;
        // The job is taken from the canvas before the filter runs, so the expected image uses the
        // same selection and is blurred from the layer's untouched pixels.
        SetupFilterJob(job, Engine(), *Layer(0), nullptr);
        CImageTile32 want32;
        CImageTile64 want64;
        CImageTile8 want8;
        // All three depths are copied but only the layer's own is blurred below, so the
        // comparisons also show that the other two images were left alone.
        CopyImage(want32, Layer(0)->GetImage32());
        CopyImage(want64, Layer(0)->GetImage64());
        CopyImage(want8, Layer(0)->GetImage8());
        if (kind == kLayer32bpp) ASSERT_TRUE(MotionBlur32(job, want32, 6.0, 0.5));
        if (kind == kLayer64bpp) ASSERT_TRUE(MotionBlur64(job, want64, 6.0, 0.5));
        if (kind == kLayer8bpp) ASSERT_TRUE(MotionBlur8(job, want8, 6.0, 0.5));
        const TDocumentDigest before = Digest();
        const int steps = Steps();
        ASSERT_EQ(ApplyMotionBlurFilter(canvas->GetController()->Frame(), 6.0, 0.5, nullptr),
                  TFilterResult::kApplied);
        EXPECT_EQ(Steps(), steps + 1);
        CMangaUndo* undo = canvas->GetUndo();
        // The history is a ring and the newest step sits one slot before the position. Adding
        // kUndoSteps - 1 before the modulo steps back without going negative: position 0 leads to
        // slot kUndoSteps - 1.
        EXPECT_EQ(undo->GetUndoItem((undo->GetPosition() + kUndoSteps - 1) % kUndoSteps)->label,
                  "Filter (MotionBlur)");
        EXPECT_EQ(FirstVisibleDifference(Layer(0)->GetImage32(), want32), "") << kind;
        EXPECT_EQ(FirstVisibleDifference(Layer(0)->GetImage64(), want64), "") << kind;
        EXPECT_EQ(FirstDifference(Layer(0)->GetImage8(), want8), "") << kind;
        canvas->Undo();
        EXPECT_TRUE(SameDocumentState(before, Digest()))
            << DescribeDigestDifference(before, Digest());
    }
    Build({{kLayer1bpp, -1, "sa"}});
    const TDocumentDigest before = Digest();
    EXPECT_EQ(ApplyMotionBlurFilter(canvas->GetController()->Frame(), 6.0, 0.5, nullptr),
              TFilterResult::kNoTarget);
    Build({{kLayer32bpp, -1, "sa"}});
    // Distance 0.3 is below the minimum of 0.5, and the next call has a valid distance with a NaN
    // angle, so each parameter is refused on its own.
    EXPECT_EQ(ApplyMotionBlurFilter(canvas->GetController()->Frame(), 0.3, 0.5, nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(ApplyMotionBlurFilter(canvas->GetController()->Frame(), 6.0, std::nan(""), nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(Steps(), 0);
}

TEST_F(FilterCanvasTest, MotionBlurPreviewTouchesOnlyTheCopy) {
    Build({{kLayer32bpp, -1, "sa"}});
    const TDocumentDigest before = Digest();
    BeforeFilter(*canvas);
    PreviewMotionBlurFilter(*canvas, 12.0, 1.0);
    EXPECT_TRUE(SameDocumentState(before, Digest()));
    CMangaViewLayerCache* cache = canvas->GetView()->GetLayerCache();
    const TViewLayerCacheEntry* entry = cache->GetEntry(cache->FindEntry(0));
    // Stops the test before the loop below would read through a null entry or image.
    ASSERT_TRUE(entry && entry->image32);
    // Every third pixel both ways makes 67 x 50 = 3350 samples; more than 100 must differ, so a
    // preview that left the copy as it was would fail.
    int changed = 0;
    for (int y = 0; y < 150; y += 3)
        for (int x = 0; x < 200; x += 3)
            changed += entry->image32->GetPixel(x, y) != Layer(0)->GetImage32().GetPixel(x, y);
    EXPECT_GT(changed, 100);
    // The digest is checked again after the preview ends, since closing it must not write the
    // blurred copy back to the layer or record a step.
    AfterFilter(*canvas);
    EXPECT_TRUE(SameDocumentState(before, Digest()));
    EXPECT_EQ(Steps(), 0);
}

// An allocation of either blur's apply that fails (the step's copies, the work copies, the tiles
// written) leaves the document and the history as they were: no blur runs without its step.
TEST_F(FilterCanvasTest, BlurAppliesRollBackWhenAllocationsFail) {
    for (const bool lens : {false, true}) {
        bool applied = false;
        // Each round fails a later allocation: n runs 1 to 12 one by one, then 19, 26 and so on,
        // which covers the early ones closely and samples the rest.
        for (int64_t n = 1; n < 400 && !applied; n += n < 12 ? 1 : 7) {
            // Built anew each round, as an earlier round may have applied the blur. Arming comes
            // only after the digest is taken, so the count starts with the filter's own
            // allocations.
            Build({{kLayer32bpp, -1, "sa"}}, 300, 140);
            Select(10, 10, 200, 100, 255);
            const TDocumentDigest before = Digest();
            ArmAllocationFailure(n);
            const TFilterResult result =
                lens ? ApplyLensBlurFilter(canvas->GetController()->Frame(), 3, 2.0, nullptr)
                     : ApplyMotionBlurFilter(canvas->GetController()->Frame(), 5.0, 0.3, nullptr);
            // Read before disarming, and disarmed before the checks below, which allocate memory
            // themselves and could otherwise set off the failure.
            const bool fired = AllocationFailureFired();
            DisarmAllocationFailure();
            // The apply finished with fewer than n allocations, so nothing failed: it must have
            // succeeded, and larger n would add nothing.
            if (!fired) {
                EXPECT_EQ(result, TFilterResult::kApplied) << lens;
                applied = true;
                break;
            }
            // A failed allocation that the filter could do without may still end in an applied
            // blur; the rollback checks are for the other results.
            if (result == TFilterResult::kApplied) continue;
            EXPECT_TRUE(result == TFilterResult::kNoStep || result == TFilterResult::kFailed)
                << lens << " " << n;
            EXPECT_EQ(Steps(), 0) << lens << " " << n;
            EXPECT_TRUE(SameDocumentState(before, Digest()))
                << lens << " " << n << DescribeDigestDifference(before, Digest());
        }
        // Shows that the loop ended on a run free of failures, not by reaching the limit of 400
        // with later allocations still untried.
        EXPECT_TRUE(applied) << lens;
    }
}

}  // namespace motion_blur_test
}  // namespace neet
