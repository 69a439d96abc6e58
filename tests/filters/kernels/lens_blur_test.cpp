// Lens blur: the rule pixel by pixel against a direct sum over the disc, repeated edges, radius 0,
// transparent discs, brighter highlights with a higher exponent, the full 16-bit range, the
// selection mix, both renderers against each other and against the injected clock's budgets,
// the done and cancelled flags, shared tiles' counters, memory bounded by the rectangle, refused
// parameters, and the apply, stop and progressive preview on a canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/geometry/polyline.h"
#include "base/system/clock.h"
#include "base/system/parallel.h"
#include "canvas/controller/controller.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "filters/kernels/lens_blur.h"
#include "tests/filters/core/filter_fixture.h"
#include "tests/filters/kernels/kernel_test_images.h"

namespace neet {
namespace lens_blur_test {

using namespace kernel_test;

// The rule summed directly over the disc, with the image's edge pixels repeated outward.
template <class Img>
uint64_t RefPixel(const Img& src, int x, int y, int r, double b) {
    constexpr int s = Img::kBitsPerPixel / 4;
    const uint64_t top = (uint64_t(1) << s) - 1;
    TDiscSpans spans;
    MakeDiscSpans(spans, r);
    double sum[4] = {0, 0, 0, 0};
    int n = 0;
    for (size_t i = 0; i < spans.size(); i += 2) {
        const int sy = std::clamp(y + spans[i].second, 0, src.height - 1);
        for (int sx = x + spans[i].first; sx <= x + spans[i + 1].first; ++sx, ++n) {
            const uint64_t p = src.GetPixel(std::clamp(sx, 0, src.width - 1), sy);
            const double a = double(p >> (3 * s));
            sum[3] += a;
            for (int c = 0; c < 3; ++c) {
                const double v = double((p >> (c * s)) & top);
                sum[c] += a * (b == 2.0 ? v * v : std::pow(v, b));
            }
        }
    }
    const double mean = sum[3] / n;
    if (mean == 0.0) return 0;
    uint64_t out = uint64_t(mean) << (3 * s);
    for (int c = 0; c < 3; ++c) {
        const double q = sum[c] / n / mean;
        out |= uint64_t(b == 2.0 ? std::sqrt(q) : std::pow(q, 1.0 / b)) << (c * s);
    }
    return out;
}

template <class Img>
bool Setup(CLensBlur& blur, const CImageFilter& job, const Img& img, int r, double b) {
    if constexpr (Img::kBitsPerPixel == 32)
        return blur.Setup32(job, img, r, b);
    else
        return blur.Setup64(job, img, r, b);
}

template <class Img>
const Img& Output(const CLensBlur& blur) {
    if constexpr (Img::kBitsPerPixel == 32)
        return blur.GetOutput32();
    else
        return blur.GetOutput64();
}

// The whole run through one renderer; the output's result.
template <class Img>
void RunToEnd(CLensBlur& blur, const CImageFilter& job, const Img& img, int r, double b, bool tiles,
              Img& out) {
    ASSERT_TRUE(Setup(blur, job, img, r, b));
    for (int guard = 0; !blur.IsDone() && guard < 100000; ++guard) {
        if (tiles)
            blur.RenderTiles(std::numeric_limits<int32_t>::max());
        else
            blur.Render(std::numeric_limits<int32_t>::max());
    }
    ASSERT_TRUE(blur.IsDone());
    ASSERT_FALSE(blur.IsCancelled());
    CopyImage(out, img);
    ASSERT_TRUE(blur.CopyResultTo(out));
}

// At exponent 2 every sum is a whole number that a double holds exactly, so the sliding windows
// and the direct sum agree to the bit, for both depths and radii up to the disc's size here.
template <class Img>
void CheckExactAtTwo() {
    Img src;
    FillRandom(src, 260, 140, 21);
    for (const int r : {0, 1, 3}) {
        CLensBlur blur;
        Img out;
        RunToEnd(blur, WholeJob(260, 140), src, r, 2.0, false, out);
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 260; ++x)
                ASSERT_EQ(uint64_t(out.GetPixel(x, y)), RefPixel(src, x, y, r, 2.0))
                    << Img::kBitsPerPixel << " r " << r << " at " << x << ", " << y;
    }
}

TEST(LensBlur, ExponentTwoIsExactByProducts) {
    CheckExactAtTwo<CImageTile32>();
    CheckExactAtTwo<CImageTile64>();
}

// Other exponents go through pow: within one unit of the direct sum per channel (the sums are
// added in another order), and exact for most pixels.
template <class Img>
void CheckPowWithinOne(double b) {
    constexpr int s = Img::kBitsPerPixel / 4;
    const uint64_t top = (uint64_t(1) << s) - 1;
    Img src;
    FillRandom(src, 200, 130, 8);
    CLensBlur blur;
    Img out;
    RunToEnd(blur, WholeJob(200, 130), src, 4, b, false, out);
    int exact = 0;
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 200; ++x) {
            const uint64_t got = out.GetPixel(x, y), want = RefPixel(src, x, y, 4, b);
            exact += got == want;
            for (int c = 0; c < 4; ++c) {
                const int64_t d =
                    int64_t((got >> (c * s)) & top) - int64_t((want >> (c * s)) & top);
                ASSERT_LE(std::abs(d), 1) << b << " at " << x << ", " << y;
            }
        }
    EXPECT_GT(exact, 200 * 130 / 2) << b;
}

TEST(LensBlur, OtherExponentsByPow) {
    CheckPowWithinOne<CImageTile32>(3.0);
    CheckPowWithinOne<CImageTile32>(2.5);
    CheckPowWithinOne<CImageTile64>(4.0);
}

// A 3 x 3 image, white left column on black, radius 1 (five samples): positions left of or
// above the image read the edge pixels.
TEST(LensBlur, EdgesRepeat) {
    CImageTile32 img(3, 3);
    img.FillRect(0, 0, 3, 3, 0xFF000000u);
    img.FillRect(0, 0, 1, 3, 0xFFFFFFFFu);
    CLensBlur blur;
    CImageTile32 out;
    RunToEnd(blur, WholeJob(3, 3), img, 1, 2.0, false, out);
    const struct {
        int x, y;
        uint32_t grey;  // sqrt(white samples x 255^2 / 5)
    } cases[] = {{0, 0, 228}, {0, 1, 228}, {1, 1, 114}, {2, 2, 0}, {1, 0, 114}};
    for (const auto& c : cases)
        EXPECT_EQ(out.GetPixel(c.x, c.y), 0xFF000000u | c.grey * 0x010101u) << c.x << ", " << c.y;
}

// Radius 0: alpha 0 gives 0, any other pixel keeps its alpha and each colour or one below it.
TEST(LensBlur, RadiusZeroKeepsPixels) {
    CImageTile32 img;
    FillRandom(img, 150, 140, 4);
    CLensBlur blur;
    CImageTile32 out;
    RunToEnd(blur, WholeJob(150, 140), img, 0, 3.0, false, out);
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 150; ++x) {
            const uint32_t p = img.GetPixel(x, y), q = out.GetPixel(x, y);
            if ((p >> 24) == 0) {
                ASSERT_EQ(q, 0u);
                continue;
            }
            ASSERT_EQ(q >> 24, p >> 24);
            for (int s = 0; s < 24; s += 8) {
                const int d = int((p >> s) & 255) - int((q >> s) & 255);
                ASSERT_TRUE(d == 0 || d == 1) << x << ", " << y;
            }
        }
}

// A disc of transparent pixels, whatever their colours, gives 0; a white dot blooms wider and
// brighter at exponent 4 than at 2.
TEST(LensBlur, TransparentDiscsAndHighlights) {
    CImageTile32 clear(40, 40);
    clear.FillRect(0, 0, 40, 40, 0x00FF8040u);
    CLensBlur blur;
    CImageTile32 out;
    RunToEnd(blur, WholeJob(40, 40), clear, 5, 2.0, true, out);
    EXPECT_EQ(out.GetPixel(20, 20), 0u);
    EXPECT_EQ(out.GetPixel(0, 39), 0u);

    CImageTile32 dot(41, 41);
    dot.FillRect(0, 0, 41, 41, 0xFF000000u);
    dot.SetPixel(20, 20, 0xFFFFFFFFu);
    CImageTile32 two, four;
    RunToEnd(blur, WholeJob(41, 41), dot, 6, 2.0, false, two);
    RunToEnd(blur, WholeJob(41, 41), dot, 6, 4.0, false, four);
    for (const int d : {0, 3, 6}) {
        const uint32_t g2 = two.GetPixel(20 + d, 20) & 255, g4 = four.GetPixel(20 + d, 20) & 255;
        EXPECT_GT(g4, g2) << d;
        EXPECT_GT(g2, 0u) << d;
    }
    EXPECT_EQ(two.GetPixel(27, 20), 0xFF000000u);  // outside the disc of radius 6
}

// A 64-bit colour keeps its 16-bit value, or one below it, never a byte-sized value.
TEST(LensBlur, SixteenBitRange) {
    const uint64_t colour = 0xFFFFull << 48 | 40000ull << 32 | 40000ull << 16 | 40000ull;
    CImageTile64 img(60, 50);
    img.FillRect(0, 0, 60, 50, colour);
    for (const double b : {2.0, 3.5}) {
        CLensBlur blur;
        CImageTile64 out;
        RunToEnd(blur, WholeJob(60, 50), img, 7, b, true, out);
        for (const int x : {0, 30, 59}) {
            const uint64_t p = out.GetPixel(x, 25);
            EXPECT_EQ(p >> 48, 0xFFFFu);
            for (int s = 0; s < 48; s += 16) {
                const uint64_t c = (p >> s) & 0xFFFF;
                EXPECT_TRUE(c == 40000 || c == 39999) << b << " " << c;
            }
        }
    }
}

// Coverage 0 (and outside the mask image) leaves the pixel exactly, 255 writes the blur, 128 the
// even blend of blur and source by ((t >> 8) + t) >> 8 per channel, alpha included.
TEST(LensBlur, SelectionMixByTable) {
    CImageTile32 img;
    FillRandom(img, 100, 40, 9);
    CImageTile32 full;
    CLensBlur blur;
    RunToEnd(blur, WholeJob(100, 40), img, 3, 2.0, false, full);
    CImageTile8 mask(60, 40);
    const uint8_t coverage[] = {0, 1, 128, 254, 255};
    for (int i = 0; i < 5; ++i) mask.FillRect(10 * i, 0, 10, 40, coverage[i]);
    CImageTile32 out;
    RunToEnd(blur, WholeJob(100, 40, &mask), img, 3, 2.0, true, out);
    for (int i = 0; i < 5; ++i) {
        const uint32_t m = coverage[i];
        for (int x = 10 * i; x < 10 * i + 10; ++x) {
            const uint32_t o = img.GetPixel(x, 20), v = full.GetPixel(x, 20);
            uint32_t want = 0;
            for (int s = 0; s < 32; s += 8) {
                const uint32_t t = ((v >> s) & 255) * m + ((o >> s) & 255) * (255 - m) + 1;
                want |= (((t >> 8) + t) >> 8) << s;
            }
            ASSERT_EQ(out.GetPixel(x, 20), m == 0 ? o : (m == 255 ? v : want)) << m << " " << x;
        }
    }
    for (int x = 60; x < 100; ++x) ASSERT_EQ(out.GetPixel(x, 5), img.GetPixel(x, 5));
}

// At 64 bits partial coverage mixes 16-bit channels, alpha included, with weights that sum to
// 65535: (v m + o (255 - m)) / 255 truncated, as the other kernels do. White beside opaque
// black, radius 1 (five samples): the white pixel blurs to 65535 sqrt(4 / 5) = 58616 and at
// coverage 128 meets its own 65535 at 62061, the black one blurs to 65535 sqrt(1 / 5) = 29308
// and meets 0 at 14711; opaque alpha stays 65535 (the byte rule on 16-bit values gave 65534 and
// 62060).
TEST(LensBlur, SixtyFourBitSelectionMixesByWords) {
    const uint64_t opaque = 0xFFFFull << 48;
    auto grey = [opaque](uint64_t v) { return opaque | v << 32 | v << 16 | v; };
    CImageTile64 img(2, 1);
    img.SetPixel(0, 0, grey(65535));
    img.SetPixel(1, 0, grey(0));
    CImageTile8 mask(2, 1);
    mask.FillRect(0, 0, 2, 1, 128);
    for (const bool tiles : {false, true}) {
        CLensBlur blur;
        CImageTile64 out;
        RunToEnd(blur, WholeJob(2, 1, &mask), img, 1, 2.0, tiles, out);
        EXPECT_EQ(out.GetPixel(0, 0), grey(62061)) << tiles;
        EXPECT_EQ(out.GetPixel(1, 0), grey(14711)) << tiles;
    }
}

// Rows on the calling thread and batches on the pool write the same bytes, serially or not.
template <class Img>
void CheckRenderersAgree() {
    Img img;
    FillRandom(img, 300, 270, 31);
    CImageTile8 mask;
    SoftSelection(mask, 340, 300, 32);
    CImageFilter job = WholeJob(300, 270, &mask, 13, 7);
    job.rect = TRect(20, 9, 250, 200);
    CLensBlur blur;
    Img rows, batches, serialBatches;
    RunToEnd(blur, job, img, 5, 2.7, false, rows);
    RunToEnd(blur, job, img, 5, 2.7, true, batches);
    SetMultiThreaded(false);
    RunToEnd(blur, job, img, 5, 2.7, true, serialBatches);
    SetMultiThreaded(true);
    EXPECT_EQ(FirstDifference(rows, batches), "") << Img::kBitsPerPixel;
    EXPECT_EQ(FirstDifference(rows, serialBatches), "") << Img::kBitsPerPixel;
    // Outside the rectangle nothing moved.
    EXPECT_EQ(rows.GetPixel(5, 5), img.GetPixel(5, 5));
    EXPECT_EQ(rows.GetPixel(290, 260), img.GetPixel(290, 260));
}

TEST(LensBlur, RowsAndBatchesAgree) {
    CheckRenderersAgree<CImageTile32>();
    CheckRenderersAgree<CImageTile64>();
}

// Batches on 1, 2 and 8 threads write the bytes rows on the calling thread write, and move each
// output tile's counter as often: the whole-number sums of 32 bits at b = 2 (wide rows in pieces)
// and the doubles of the others, through a selection.
template <class Img>
std::vector<uint64_t> Counters(const CLensBlur& blur) {
    const Img& out = Output<Img>(blur);
    std::vector<uint64_t> counters;
    for (int row = 0; row < out.rows; ++row)
        for (int col = 0; col < out.columns; ++col) counters.push_back(out.GetCounter(col, row));
    return counters;
}

template <class Img>
void CheckThreadCounts(int r, double b, int w) {
    Img img;
    FillRandom(img, w, 270, 41);
    CImageTile8 mask;
    SoftSelection(mask, w + 40, 300, 42);
    CImageFilter job = WholeJob(w, 270, &mask, 13, 7);
    job.rect = TRect(20, 9, w - 50, 200);
    CLensBlur blur;
    Img rows;
    RunToEnd(blur, job, img, r, b, false, rows);
    const std::vector<uint64_t> counters = Counters<Img>(blur);
    for (const int threads : {1, 2, 8}) {
        SetThreadCount(threads);
        Img batches;
        RunToEnd(blur, job, img, r, b, true, batches);
        EXPECT_EQ(FirstDifference(rows, batches), "")
            << Img::kBitsPerPixel << " r " << r << " b " << b << " threads " << threads;
        EXPECT_EQ(Counters<Img>(blur), counters) << Img::kBitsPerPixel << " r " << r;
    }
    SetThreadCount(0);
}

TEST(LensBlur, ThreadCountsAgreeByTable) {
    CheckThreadCounts<CImageTile32>(5, 2.0, 300);
    CheckThreadCounts<CImageTile32>(5, 2.0, 1100);
    CheckThreadCounts<CImageTile32>(0, 2.0, 300);
    CheckThreadCounts<CImageTile32>(17, 2.0, 300);
    CheckThreadCounts<CImageTile32>(5, 2.7, 300);
    CheckThreadCounts<CImageTile64>(5, 2.0, 300);
}

// Whole-number sums serve radii up to 64, where the change between neighbours peaks beside an
// edge from transparent to opaque white (129 disc rows of 255^3 entering, none leaving); 65
// takes the doubles. Both follow the direct sum.
TEST(LensBlur, WholeSumsUpToTheirLargestRadius) {
    CImageTile32 img(200, 9);
    img.FillRect(100, 0, 100, 9, 0xFFFFFFFFu);
    for (const int r : {64, 65}) {
        CLensBlur blur;
        CImageTile32 out;
        RunToEnd(blur, WholeJob(200, 9), img, r, 2.0, true, out);
        for (const int y : {0, 4, 8})
            for (int x = 0; x < 200; ++x)
                ASSERT_EQ(uint64_t(out.GetPixel(x, y)), RefPixel(img, x, y, r, 2.0))
                    << "r " << r << " at " << x << ", " << y;
    }
}

// A clock where each rendered row costs 10 ms: the blur's own progress is the time.
const CLensBlur* gTimed = nullptr;
int gTimedTop = 0;
int64_t WorkClock() {
    return gTimed ? int64_t(gTimed->GetCurrentRow() - gTimedTop) * 10 : 0;
}

// A call renders until the elapsed time reaches the budget, plus the row or batch under way:
// one row at least, and exactly at the budget it stops.
TEST(LensBlur, BudgetsOnAnInjectedClock) {
    CImageTile32 img;
    FillRandom(img, 64, 200, 3);
    const struct {
        bool tiles;
        int64_t budget;
        int rows;
    } cases[] = {
        {false, 0, 1},   {false, 10, 1},  {false, 11, 2},       {false, 30, 3},
        {false, 31, 4},  {true, 0, 16},   {true, 160, 16},      {true, 161, 32},
        {true, 320, 32}, {true, 321, 48}, {false, 100000, 200}, {true, 100000, 200},
    };
    SetTimeSource(&WorkClock);
    for (const auto& c : cases) {
        CLensBlur blur;
        ASSERT_TRUE(blur.Setup32(WholeJob(64, 200), img, 2, 2.0));
        gTimed = &blur;
        gTimedTop = 0;
        if (c.tiles)
            blur.RenderTiles(c.budget);
        else
            blur.Render(c.budget);
        EXPECT_EQ(blur.GetCurrentRow(), c.rows) << c.tiles << " " << c.budget;
        EXPECT_EQ(blur.IsDone(), c.rows == 200);
        gTimed = nullptr;
    }
    SetTimeSource(nullptr);
}

int64_t gBigSteps = 0;
int64_t BigStepClock() {
    return gBigSteps += 1000;
}
int gReports = 0;
bool StopAtOnce(TProgressInfo*) {
    ++gReports;
    return false;
}

// A progress that asks to stop at its first report leaves cancelled set and done clear; a
// later call renders on only because the caller called.
TEST(LensBlur, DoneAndCancelledFlags) {
    CImageTile32 img;
    FillRandom(img, 50, 40, 6);
    CLensBlur blur;
    EXPECT_TRUE(blur.IsDone());
    EXPECT_FALSE(blur.IsCancelled());
    EXPECT_EQ(blur.GetDepth(), -1);
    SetTimeSource(&BigStepClock);
    for (const bool tiles : {false, true}) {
        CImageFilter job = WholeJob(50, 40);
        job.progress = &StopAtOnce;
        ASSERT_TRUE(blur.Setup32(job, img, 2, 2.0));
        EXPECT_FALSE(blur.IsDone());
        gReports = 0;
        if (tiles)
            blur.RenderTiles(1000000);
        else
            blur.Render(1000000);
        EXPECT_EQ(gReports, 1);
        EXPECT_TRUE(blur.IsCancelled());
        EXPECT_FALSE(blur.IsDone());
        EXPECT_EQ(blur.GetCurrentRow(), 0);
        blur.Render(0);
        EXPECT_EQ(gReports, 2);
    }
    SetTimeSource(nullptr);
    // An empty rectangle is done at the first call with the output equal to the image.
    CImageFilter none = WholeJob(50, 40);
    none.rect = TRect();
    ASSERT_TRUE(blur.Setup32(none, img, 2, 2.0));
    blur.RenderTiles(0);
    EXPECT_TRUE(blur.IsDone());
    CImageTile32 out;
    CopyImage(out, img);
    EXPECT_TRUE(blur.CopyResultTo(out));
    EXPECT_EQ(FirstDifference(out, img), "");
    blur.Reset();
    EXPECT_TRUE(blur.IsDone());
    EXPECT_EQ(blur.GetOutput32().CountAllocatedTiles(), 0);
}

// Sixteen rows of one tile written at once: each row counts once on the shared tile, none lost, and
// only the tiles of the rectangle (and of the disc's reach in the source) are held.
TEST(LensBlur, SharedTileCountersAndBoundedMemory) {
    CImageTile32 img;
    FillRandom(img, 1024, 1024, 2);
    img.FillRect(0, 0, 1024, 1024, 0xFF336699u);
    CImageFilter job = WholeJob(1024, 1024);
    job.rect = TRect(256, 384, 128, 128);
    CLensBlur blur;
    ASSERT_TRUE(blur.Setup32(job, img, 4, 2.0));
    EXPECT_EQ(blur.GetOutput32().CountAllocatedTiles(), 1);
    EXPECT_EQ(blur.GetSource32().CountAllocatedTiles(), 9);  // the tile and its neighbours
    const uint64_t before = blur.GetOutput32().GetCounter(2, 3);
    while (!blur.IsDone()) blur.RenderTiles(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(blur.GetOutput32().GetCounter(2, 3) - before, uint64_t(128));
    EXPECT_EQ(blur.GetOutput32().CountAllocatedTiles(), 1);
}

TEST(LensBlur, RefusedParameters) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CImageTile64 img;
    FillRandom(img, 80, 60, 1);
    const struct {
        int r;
        double b;
        bool ok;
    } cases[] = {{0, 2.0, true},        {300, 2.0, true}, {301, 2.0, false}, {-1, 2.0, false},
                 {1 << 30, 2.0, false}, {3, 1.0, true},   {3, 0.99, false},  {3, 8.0, true},
                 {3, 8.01, false},      {3, nan, false},  {3, inf, false},   {3, -2.0, false}};
    for (const auto& c : cases) {
        CLensBlur blur;
        EXPECT_EQ(blur.Setup64(WholeJob(80, 60), img, c.r, c.b), c.ok) << c.r << " " << c.b;
        EXPECT_EQ(blur.IsDone(), !c.ok);
        EXPECT_EQ(blur.IsCancelled(), !c.ok);
        if (!c.ok) {
            blur.Render(10);
            EXPECT_EQ(blur.GetOutput64().CountAllocatedTiles(), 0);
            CImageTile64 out;
            CopyImage(out, img);
            EXPECT_FALSE(blur.CopyResultTo(out));
            EXPECT_EQ(FirstDifference(out, img), "");
        }
    }
}

// On a canvas: one labelled step equal to a run on the layer's image with the apply's job,
// undone exactly, for both depths; 8-bit layers and refused parameters record nothing.
TEST_F(FilterCanvasTest, LensBlurAppliesToTheActiveLayer) {
    for (const int kind : {kLayer32bpp, kLayer64bpp}) {
        Build({{kind, -1, "sa"}});
        Select(30, 20, 140, 100, 180);
        CImageFilter job;
        SetupFilterJob(job, Engine(), *Layer(0), nullptr);
        CLensBlur blur;
        CImageTile32 want32;
        CImageTile64 want64;
        if (kind == kLayer32bpp) RunToEnd(blur, job, Layer(0)->GetImage32(), 4, 2.5, true, want32);
        if (kind == kLayer64bpp) RunToEnd(blur, job, Layer(0)->GetImage64(), 4, 2.5, true, want64);
        const TDocumentDigest before = Digest();
        ASSERT_EQ(ApplyLensBlurFilter(canvas->GetController()->Frame(), 4, 2.5, nullptr),
                  TFilterResult::kApplied);
        EXPECT_EQ(Steps(), 1);
        CMangaUndo* undo = canvas->GetUndo();
        EXPECT_EQ(undo->GetUndoItem((undo->GetPosition() + kUndoSteps - 1) % kUndoSteps)->label,
                  "Filter (LensBlur)");
        if (kind == kLayer32bpp)
            EXPECT_EQ(FirstVisibleDifference(Layer(0)->GetImage32(), want32), "");
        else
            EXPECT_EQ(FirstVisibleDifference(Layer(0)->GetImage64(), want64), "");
        canvas->Undo();
        EXPECT_TRUE(SameDocumentState(before, Digest()))
            << DescribeDigestDifference(before, Digest());
    }
    Build({{kLayer8bpp, -1, "sa"}});
    EXPECT_EQ(ApplyLensBlurFilter(canvas->GetController()->Frame(), 4, 2.0, nullptr),
              TFilterResult::kNoTarget);
    Build({{kLayer32bpp, -1, "sa"}});
    EXPECT_EQ(ApplyLensBlurFilter(canvas->GetController()->Frame(), -1, 2.0, nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(ApplyLensBlurFilter(canvas->GetController()->Frame(), 4, std::nan(""), nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(Steps(), 0);
}

// A stop during the apply rolls it back: no step, the layer as it was.
TEST_F(FilterCanvasTest, LensBlurStoppedLeavesNoTrace) {
    Build({{kLayer32bpp, -1, "sa"}});
    const TDocumentDigest before = Digest();
    SetTimeSource(&BigStepClock);
    EXPECT_EQ(ApplyLensBlurFilter(canvas->GetController()->Frame(), 6, 2.0, &StopAtOnce),
              TFilterResult::kStopped);
    SetTimeSource(&FilterCanvasTest::Now);
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(SameDocumentState(before, Digest())) << DescribeDigestDifference(before, Digest());
}

// The preview renders into the view's copy slice by slice and leaves the document alone; the
// finished copy equals a whole run on the unfiltered copy.
TEST_F(FilterCanvasTest, LensBlurPreviewRendersTheCopyBySlices) {
    Build({{kLayer32bpp, -1, "sa"}});
    const TDocumentDigest before = Digest();
    BeforeFilter(*canvas);
    CLensBlur blur;
    EXPECT_FALSE(StartLensBlurPreview(*canvas, blur, 3, 2.0));
    CMangaViewLayerCache* cache = canvas->GetView()->GetLayerCache();
    const TViewLayerCacheEntry* entry = cache->GetEntry(cache->FindEntry(0));
    ASSERT_TRUE(entry && entry->image32);
    CImageTile32 unfiltered, want;
    CopyImage(unfiltered, *entry->image32);
    CImageFilter job;
    canvas->GetView()->GetLayerDrawInfo(Layer(0), job);
    CLensBlur whole;
    RunToEnd(whole, job, unfiltered, 3, 2.0, false, want);
    int slices = 0;
    while (!StepLensBlurPreview(*canvas, blur, 0) && slices < 10000) ++slices;
    EXPECT_GT(slices, 0);
    EXPECT_EQ(FirstDifference(*entry->image32, want), "");
    EXPECT_TRUE(SameDocumentState(before, Digest()));
    EXPECT_TRUE(StepLensBlurPreview(*canvas, blur, 0));
    AfterFilter(*canvas);
    EXPECT_TRUE(SameDocumentState(before, Digest()));
    EXPECT_EQ(Steps(), 0);
}

}  // namespace lens_blur_test
}  // namespace neet
