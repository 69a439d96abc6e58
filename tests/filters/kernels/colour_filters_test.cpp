// The colour kernels by table, 32- and 64-bit: the three hue models, monochrome, gradient map,
// line extraction, channel codes, chromatic shifts at the edges and colour balance around its
// lightness limits; coverage 0, partial and 255 with each filter's mixing rule; transparent
// pixels and never-written tiles; threads against serial; and bad parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/cpu_dispatch.h"
#include "base/system/parallel.h"
#include "filters/kernels/channel_ops.h"
#include "filters/kernels/colour_adjust.h"
#include "filters/kernels/monochrome.h"
#include "image/pixel/blend_color.h"
#include "tests/filters/kernels/kernel_test_images.h"

namespace neet {
namespace {

using kernel_test::CopyImage;
using kernel_test::FillRandom;
using kernel_test::FirstDifference;
using kernel_test::SoftSelection;
using kernel_test::WholeJob;

constexpr uint32_t Rgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}
constexpr uint64_t Rgb64(uint64_t a, uint64_t r, uint64_t g, uint64_t b) {
    return a << 48 | r << 32 | g << 16 | b;
}

// A pixel through a 32-bit kernel on a 1 x 1 image at full coverage.
using TKernel32 = std::function<bool(const CImageFilter&, CImageTile32&)>;
using TKernel64 = std::function<bool(const CImageFilter&, CImageTile64&)>;

// A pixel on a 1 x 1 image, at full coverage or under a 1 x 1 selection of coverage m.
template <class Img, class Kernel>
typename Img::Pixel RunOne(const Kernel& k, typename Img::Pixel pixel, int m = -1) {
    Img img;
    img.Resize(1, 1);
    img.SetPixel(0, 0, pixel);
    CImageTile8 mask;
    mask.Resize(1, 1);
    mask.SetPixel(0, 0, uint8_t(m));
    EXPECT_TRUE(k(WholeJob(1, 1, m < 0 ? nullptr : &mask), img));
    return img.GetPixel(0, 0);
}
uint32_t Run32(const TKernel32& k, uint32_t pixel) {
    return RunOne<CImageTile32>(k, pixel);
}
uint64_t Run64(const TKernel64& k, uint64_t pixel) {
    return RunOne<CImageTile64>(k, pixel);
}
uint32_t RunCovered32(const TKernel32& k, uint32_t pixel, uint8_t m) {
    return RunOne<CImageTile32>(k, pixel, m);
}
uint64_t RunCovered64(const TKernel64& k, uint64_t pixel, uint8_t m) {
    return RunOne<CImageTile64>(k, pixel, m);
}

TKernel32 HSV32(int h, int s, int v) {
    return [=](const CImageFilter& j, CImageTile32& i) {
        return AdjustHSV32(j, i, MakeHSVJob(h, s, v));
    };
}
TKernel64 HSV64(int h, int s, int v) {
    return [=](const CImageFilter& j, CImageTile64& i) {
        return AdjustHSV64(j, i, MakeHSVJob(h, s, v));
    };
}
TKernel32 HLS32(int h, int s, int l) {
    return [=](const CImageFilter& j, CImageTile32& i) {
        return AdjustHLS32(j, i, MakeHLSJob(h, s, l));
    };
}
TKernel64 HLS64(int h, int s, int l) {
    return [=](const CImageFilter& j, CImageTile64& i) {
        return AdjustHLS64(j, i, MakeHLSJob(h, s, l));
    };
}
TKernel32 HCL32(float h, float c, float y) {
    return [=](const CImageFilter& j, CImageTile32& i) {
        THCLJob p;
        return MakeHCLJob(h, c, y, p) && AdjustHCL32(j, i, p);
    };
}
TKernel64 HCL64(float h, float c, float y) {
    return [=](const CImageFilter& j, CImageTile64& i) {
        THCLJob p;
        return MakeHCLJob(h, c, y, p) && AdjustHCL64(j, i, p);
    };
}

// --- Hue models --------------------------------------------------------------------------------

struct THueCase {
    const char* what;
    TKernel32 kernel;
    uint32_t in, out;
};

TEST(ColourFilterTest, HueModelsByTable32) {
    const THueCase cases[] = {
        {"HSV 180 red to cyan", HSV32(180, 100, 100), Rgb(255, 255, 0, 0), Rgb(255, 0, 255, 255)},
        {"HSV -180 is 180", HSV32(-180, 100, 100), Rgb(255, 255, 0, 0), Rgb(255, 0, 255, 255)},
        {"HSV S 0 grey of its value", HSV32(0, 0, 100), Rgb(200, 200, 50, 10),
         Rgb(200, 200, 200, 200)},
        {"HSV V 200 value 200 to 255", HSV32(0, 100, 200), Rgb(255, 200, 200, 200),
         Rgb(255, 255, 255, 255)},
        {"HSV V 0 black", HSV32(0, 100, 0), Rgb(9, 10, 200, 30), Rgb(9, 0, 0, 0)},
        {"HLS 180 red to cyan", HLS32(180, 100, 100), Rgb(255, 255, 0, 0), Rgb(255, 0, 255, 255)},
        {"HLS V 0 black, alpha kept", HLS32(40, 100, 0), Rgb(77, 10, 200, 30), Rgb(77, 0, 0, 0)},
        {"HLS V 200 white", HLS32(40, 100, 200), Rgb(77, 10, 200, 30), Rgb(77, 255, 255, 255)},
        {"HLS S 0 grey of its lightness", HLS32(0, 0, 100), Rgb(255, 255, 0, 0),
         Rgb(255, 127, 127, 127)},
        // Cyan of red's luma 0.3: out of gamut, chroma cut to 1 - 0.4 / 0.7.
        {"HCL 180 red to dark cyan", HCL32(180, 0, 0), Rgb(255, 255, 0, 0), Rgb(255, 0, 109, 109)},
        {"HCL grey stays grey at chroma +1", HCL32(90, 1, 0), Rgb(255, 90, 90, 90),
         Rgb(255, 90, 90, 90)},
        {"HCL luma +1 white", HCL32(0, 0, 1), Rgb(255, 90, 20, 90), Rgb(255, 255, 255, 255)},
        {"HCL luma -1 black", HCL32(0, 0, -1), Rgb(255, 90, 20, 90), Rgb(255, 0, 0, 0)},
    };
    for (const THueCase& c : cases) EXPECT_EQ(Run32(c.kernel, c.in), c.out) << c.what;
}

// Every build of the HCL kernel's rows gives each pixel exactly what the per-pixel step gives:
// all red and green values against sixteen blues (the greys, white and black among them), some
// pixels transparent or nearly, under hue shifts that wrap and chroma and luma changes up to the
// ends (the gamut corrections on both sides and chroma cut to 0).
TEST(ColourFilterTest, HCLRowsOfEveryBuildGiveThePixelStep) {
    constexpr int kSide = 1024;
    constexpr uint32_t kBlues[16] = {0,   1,   2,   3,   17,  64,  127, 128,
                                     129, 200, 250, 251, 252, 253, 254, 255};
    CImageTile32 source;
    source.Resize(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const uint32_t i = uint32_t(y * kSide + x);
            const uint32_t a = i % 97 == 0 ? 0 : (i % 89 == 0 ? 1 : 255);
            source.SetPixel(x, y, Rgb(a, i & 0xFF, (i >> 8) & 0xFF, kBlues[(i >> 16) & 15]));
        }
    const float params[][3] = {{0, 0, 0},       {90, 0.5f, 0}, {240, -0.3f, 0.25f},
                               {359.5f, 1, -1}, {180, -1, 1},  {12.25f, 0.75f, -0.5f}};
    int builds = 0;
    for (int level = 0; level < kCpuLevels; ++level) {
        if (!SetHCLRowLevel(level)) continue;
        ++builds;
        for (const auto& q : params) {
            THCLJob p;
            ASSERT_TRUE(MakeHCLJob(q[0], q[1], q[2], p));
            CImageTile32 img;
            CopyImage(img, source);
            ASSERT_TRUE(AdjustHCL32(WholeJob(kSide, kSide), img, p));
            int wrong = 0;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    const uint32_t before = source.GetPixel(x, y);
                    const uint32_t want = before >> 24 ? AdjustHCLPixel32(before, p) : before;
                    wrong += img.GetPixel(x, y) != want;
                }
            EXPECT_EQ(wrong, 0) << "level " << level << " hue " << q[0] << " chroma " << q[1]
                                << " luma " << q[2];
        }
    }
    EXPECT_GE(builds, 1);
    EXPECT_FALSE(SetHCLRowLevel(kCpuLevels));
    EXPECT_TRUE(SetHCLRowLevel(-1));
}

// The row builds' test picture: all red and green values against sixteen blues (the greys,
// white and black among them), some pixels transparent or nearly.
void RowTestSource(CImageTile32& source, int side) {
    constexpr uint32_t kBlues[16] = {0,   1,   2,   3,   17,  64,  127, 128,
                                     129, 200, 250, 251, 252, 253, 254, 255};
    source.Resize(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const uint32_t i = uint32_t(y * side + x);
            const uint32_t a = i % 97 == 0 ? 0 : (i % 89 == 0 ? 1 : 255);
            source.SetPixel(x, y, Rgb(a, i & 0xFF, (i >> 8) & 0xFF, kBlues[(i >> 16) & 15]));
        }
}

// Every build of the HLS and HSV kernels' rows gives each pixel exactly what the per-pixel step
// gives, over the dialog's whole ranges: hue shifts that wrap, strengths 0 (grey, black), 100
// (unchanged), 200 (white, full) and values between whose products round.
TEST(ColourFilterTest, HLSAndHSVRowsOfEveryBuildGiveThePixelStep) {
    constexpr int kSide = 1024;
    CImageTile32 source;
    RowTestSource(source, kSide);
    struct TModel {
        const char* name;
        bool (*setLevel)(int);
        THueJob (*job)(int, int, int);
        bool (*kernel)(const CImageFilter&, CImageTile32&, const THueJob&);
        uint32_t (*pixel)(uint32_t, const THueJob&);
    };
    const TModel models[] = {
        {"HLS", SetHLSRowLevel, MakeHLSJob, AdjustHLS32, AdjustHLSPixel32},
        {"HSV", SetHSVRowLevel, MakeHSVJob, AdjustHSV32, AdjustHSVPixel32},
    };
    const int params[][3] = {{0, 100, 100},  {359, 200, 200}, {180, 0, 100}, {120, 100, 0},
                             {240, 50, 150}, {1, 137, 63},    {90, 200, 0},  {300, 199, 101}};
    for (const TModel& model : models) {
        int builds = 0;
        for (int level = 0; level < kCpuLevels; ++level) {
            if (!model.setLevel(level)) continue;
            ++builds;
            for (const auto& q : params) {
                const THueJob p = model.job(q[0], q[1], q[2]);
                CImageTile32 img;
                CopyImage(img, source);
                ASSERT_TRUE(model.kernel(WholeJob(kSide, kSide), img, p));
                int wrong = 0;
                uint32_t firstBefore = 0;
                for (int y = 0; y < kSide; ++y)
                    for (int x = 0; x < kSide; ++x) {
                        const uint32_t before = source.GetPixel(x, y);
                        const uint32_t want = before >> 24 ? model.pixel(before, p) : before;
                        if (img.GetPixel(x, y) != want && wrong++ == 0) firstBefore = before;
                    }
                EXPECT_EQ(wrong, 0)
                    << model.name << " level " << level << " hue " << q[0] << " strengths " << q[1]
                    << " " << q[2] << " first pixel " << std::hex << firstBefore;
            }
        }
        EXPECT_GE(builds, 1) << model.name;
        EXPECT_FALSE(model.setLevel(kCpuLevels)) << model.name;
        EXPECT_TRUE(model.setLevel(-1)) << model.name;
    }
}

TEST(ColourFilterTest, HueModelsByTable64) {
    const uint64_t red = Rgb64(0xFFFF, 0xFFFF, 0, 0), cyan = Rgb64(0xFFFF, 0, 0xFFFF, 0xFFFF);
    EXPECT_EQ(Run64(HSV64(180, 100, 100), red), cyan);
    EXPECT_EQ(Run64(HLS64(180, 100, 100), red), cyan);
    EXPECT_EQ(Run64(HLS64(0, 100, 0), Rgb64(300, 9, 60000, 7)), Rgb64(300, 0, 0, 0));
    EXPECT_EQ(Run64(HLS64(0, 100, 200), Rgb64(300, 9, 60000, 7)), Rgb64(300, 65535, 65535, 65535));
    EXPECT_EQ(Run64(HSV64(0, 0, 100), Rgb64(1, 50000, 20, 3)), Rgb64(1, 50000, 50000, 50000));
    EXPECT_EQ(Run64(HSV64(0, 100, 200), Rgb64(9, 40000, 40000, 40000)),
              Rgb64(9, 65535, 65535, 65535));
    // Cyan of red's luma: 65535 (1 - 0.4 / 0.7), truncated.
    const uint64_t dark = Run64(HCL64(180, 0, 0), red);
    EXPECT_EQ(dark >> 32 & 0xFFFF, 0u);
    EXPECT_NEAR(double(dark >> 16 & 0xFFFF), 65535.0 * 3.0 / 7.0, 2.0);
    EXPECT_EQ(dark >> 16 & 0xFFFF, dark & 0xFFFF);
}

// Hue 0 and neutral strengths give every colour back as its conversion forth and back does.
TEST(ColourFilterTest, NeutralSettingsGiveTheRoundTrip) {
    std::mt19937 rng(5);
    for (int i = 0; i < 2000; ++i) {
        const uint32_t p = rng() | 0xFF000000u;
        int h, s, v;
        RgbToHsvInt(p, h, s, v);
        TPixel32 back = TPixel32::FromWord(p);
        HsvIntToRgb(h, s, v, back);
        EXPECT_EQ(Run32(HSV32(0, 100, 100), p), back.ToWord()) << std::hex << p;
        float hh, cc, yy;
        Pixel32ToHcy(TPixel32::FromWord(p), hh, cc, yy);
        uint32_t r, g, b;
        HcyToRgb(hh, cc, yy, r, g, b, 255);
        EXPECT_EQ(Run32(HCL32(0, 0, 0), p), (p & 0xFF000000u) | r << 16 | g << 8 | b);
        const uint32_t hls = Run32(HLS32(0, 100, 100), p);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(double(hls >> shift & 0xFF), double(p >> shift & 0xFF), 1.0);
    }
}

// The mixing rule at partial coverage: bytes for 32-bit pixels, words for 64-bit ones with the
// coverage widened to 16 bits (m x 257), so the weights sum to 65535 and a colour the filter
// keeps stays bit for bit: white under neutral settings at coverage 254 stays 65535 in every
// hue model.
TEST(ColourFilterTest, MixingRulesAtPartialCoverage) {
    const uint32_t red = Rgb(255, 255, 0, 0);
    EXPECT_EQ(RunCovered32(HSV32(180, 100, 100), red, 128), Rgb(255, 127, 128, 128));
    EXPECT_EQ(RunCovered32(HSV32(180, 100, 100), red, 0), red);
    EXPECT_EQ(RunCovered32(HSV32(180, 100, 100), red, 255), Rgb(255, 0, 255, 255));
    const uint64_t white = Rgb64(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    EXPECT_EQ(RunCovered64(HLS64(0, 100, 100), white, 254), white);
    EXPECT_EQ(RunCovered64(HCL64(0, 0, 0), white, 254), white);
    EXPECT_EQ(RunCovered64(HSV64(0, 100, 100), white, 254), white);
    EXPECT_EQ(RunCovered64(HLS64(0, 100, 100), white, 255), white);
    EXPECT_EQ(RunCovered64(HLS64(0, 100, 100), white, 0), white);
    // Red turned to cyan at coverage 128: 65535 x 127.5 / 255 each way, as 16-bit channels.
    EXPECT_EQ(RunCovered64(HSV64(180, 100, 100), Rgb64(0xFFFF, 0xFFFF, 0, 0), 128),
              Rgb64(0xFFFF, 32639, 32896, 32896));
}

// Transparent pixels keep their colour; tiles never written stay unallocated; a uniform tile of
// an opaque fill is allocated and filtered.
TEST(ColourFilterTest, TransparentPixelsAndEmptyTiles) {
    CImageTile32 img;
    img.Resize(300, 200);
    img.SetPixel(5, 5, 0x00FF0000u);
    img.SetTileValue(1, 0, Rgb(255, 255, 0, 0));
    ASSERT_TRUE(AdjustHSV32(WholeJob(300, 200), img, MakeHSVJob(180, 100, 100)));
    EXPECT_EQ(img.GetPixel(5, 5), 0x00FF0000u);
    EXPECT_FALSE(img.IsTileAllocated(2, 1));
    EXPECT_TRUE(img.IsTileAllocated(1, 0));
    EXPECT_EQ(img.GetPixel(130, 3), Rgb(255, 0, 255, 255));
}

// --- Monochrome, gradient map, line extraction ---------------------------------------------------

TEST(ColourFilterTest, MonochromeByTable) {
    struct {
        uint32_t in, luma, average;
    } const cases[] = {
        {Rgb(255, 255, 0, 0), Rgb(255, 76, 76, 76), Rgb(255, 85, 85, 85)},
        {Rgb(9, 0, 255, 0), Rgb(9, 149, 149, 149), Rgb(9, 85, 85, 85)},
        {Rgb(255, 255, 255, 255), Rgb(255, 255, 255, 255), Rgb(255, 255, 255, 255)},
        {Rgb(0, 255, 0, 0), Rgb(0, 255, 0, 0), Rgb(0, 255, 0, 0)},  // transparent: untouched
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run32(MonoY32, c.in), c.luma);
        EXPECT_EQ(Run32(MonoRGB32, c.in), c.average);
    }
    EXPECT_EQ(Run64(MonoY64, Rgb64(7, 65535, 0, 0)), Rgb64(7, 19595, 19595, 19595));
    EXPECT_EQ(Run64(MonoRGB64, Rgb64(7, 65535, 0, 0)), Rgb64(7, 21845, 21845, 21845));
    EXPECT_EQ(Run64(MonoRGB64, Rgb64(0, 65535, 0, 0)), Rgb64(0, 65535, 0, 0));
    // The word rule at partial coverage: 65535 and 21845 meet at 43604.
    EXPECT_EQ(RunCovered64(MonoRGB64, Rgb64(7, 65535, 0, 0), 128), Rgb64(7, 43604, 10965, 10965));
}

// A table whose entry i is opaque grey i >> 8 with alpha of the test's choice.
std::vector<uint32_t> GreyTable32(uint32_t alpha) {
    std::vector<uint32_t> t(65536);
    for (uint32_t i = 0; i < 65536; ++i) t[i] = alpha << 24 | (i >> 8) * 0x010101u;
    return t;
}
std::vector<uint64_t> InvertedTable64(uint64_t alpha) {
    std::vector<uint64_t> t(65536);
    for (uint64_t i = 0; i < 65536; ++i) t[i] = alpha << 48 | (65535 - i) * 0x000100010001ull;
    return t;
}

TEST(ColourFilterTest, GradientMapPicksByLuminanceAndMultipliesAlpha) {
    const std::vector<uint32_t> opaque = GreyTable32(255), clear = GreyTable32(0);
    auto map = [](const std::vector<uint32_t>& t) {
        return [&t](const CImageFilter& j, CImageTile32& i) { return GradientMap32(j, i, t); };
    };
    EXPECT_EQ(Run32(map(opaque), Rgb(128, 255, 0, 0)), Rgb(128, 76, 76, 76));
    EXPECT_EQ(Run32(map(opaque), Rgb(255, 255, 255, 255)), Rgb(255, 255, 255, 255));
    EXPECT_EQ(Run32(map(clear), Rgb(128, 255, 0, 0)) >> 24, 0u);
    // At partial coverage the colour mixes, the alpha takes the product whole.
    const std::vector<uint32_t> half = GreyTable32(128);
    EXPECT_EQ(RunCovered32(map(half), Rgb(255, 255, 255, 255), 128), Rgb(128, 255, 255, 255));
    EXPECT_EQ(RunCovered32(map(half), Rgb(255, 0, 0, 0), 0), Rgb(255, 0, 0, 0));
    // A table of the wrong size is transparent black.
    const std::vector<uint32_t> shortTable(3, 0xFFFFFFFFu);
    EXPECT_EQ(Run32(map(shortTable), Rgb(255, 10, 20, 30)), 0u);

    const std::vector<uint64_t> inv = InvertedTable64(0x8000);
    auto map64 = [&inv](const CImageFilter& j, CImageTile64& i) {
        return GradientMap64(j, i, inv);
    };
    EXPECT_EQ(Run64(map64, Rgb64(65535, 0, 0, 0)), Rgb64(0x8000, 65535, 65535, 65535));
    EXPECT_EQ(Run64(map64, Rgb64(65535, 65535, 65535, 65535)), Rgb64(0x8000, 0, 0, 0));
}

TEST(ColourFilterTest, LineExtractionByTableAndThreshold) {
    const TLevelParam neutral;
    auto ext = [&](const CImageFilter& j, CImageTile32& i) { return LineExtract32(j, i, neutral); };
    auto ext64 = [&](const CImageFilter& j, CImageTile64& i) {
        return LineExtract64(j, i, neutral);
    };
    EXPECT_EQ(Run32(ext, Rgb(255, 255, 255, 255)), 0u);
    EXPECT_EQ(Run32(ext, Rgb(255, 0, 0, 0)), Rgb(255, 0, 0, 0));
    EXPECT_EQ(Run32(ext, Rgb(255, 128, 128, 128)), Rgb(127, 0, 0, 0));
    EXPECT_EQ(Run32(ext, Rgb(128, 0, 0, 0)), Rgb(128, 0, 0, 0));
    EXPECT_EQ(Run32(ext, Rgb(0, 9, 9, 9)), Rgb(0, 9, 9, 9));
    EXPECT_EQ(Run64(ext64, Rgb64(65535, 65535, 65535, 65535)), 0u);
    EXPECT_EQ(Run64(ext64, Rgb64(65535, 0, 0, 0)), Rgb64(65535, 0, 0, 0));
    // Threshold: 127 leaves the pixel, 128 changes it fully.
    EXPECT_EQ(RunCovered32(ext, Rgb(255, 255, 255, 255), 127), Rgb(255, 255, 255, 255));
    EXPECT_EQ(RunCovered32(ext, Rgb(255, 255, 255, 255), 128), 0u);
    EXPECT_EQ(RunCovered64(ext64, Rgb64(65535, 65535, 65535, 65535), 127),
              Rgb64(65535, 65535, 65535, 65535));
    EXPECT_EQ(RunCovered64(ext64, Rgb64(65535, 65535, 65535, 65535), 128), 0u);
    // A record the level tables refuse changes nothing.
    TLevelParam bad;
    bad.gamma = std::nan("");
    CImageTile32 img;
    img.Resize(4, 4);
    img.SetPixel(1, 1, Rgb(255, 255, 255, 255));
    EXPECT_FALSE(LineExtract32(WholeJob(4, 4), img, bad));
    EXPECT_EQ(img.GetPixel(1, 1), Rgb(255, 255, 255, 255));
}

// --- Channel operation -------------------------------------------------------------------------

TEST(ColourFilterTest, ChannelCodesByTable) {
    const uint32_t p = Rgb(200, 30, 60, 91);
    const uint64_t q = Rgb64(50000, 3000, 6000, 9100);
    struct {
        int code;
        uint32_t v32;
        uint64_t v64;
    } const codes[] = {
        {0, 200, 50000}, {1, 30, 3000},   {2, 60, 6000},   {3, 91, 9100},
        {4, 55, 15535},  {5, 225, 62535}, {6, 195, 59535}, {7, 164, 56435},
        {8, 0, 0},       {9, 255, 65535}, {10, 60, 6033},  {11, 195, 59502},
    };
    for (const auto& c : codes) {
        // Each output channel in turn takes the code; the others keep their own (code 12).
        for (int channel = 0; channel < 4; ++channel) {
            int set[4] = {12, 12, 12, 12};
            set[channel] = c.code;
            const int shift = (3 - channel) * 8;
            const uint32_t want32 = (p & ~(0xFFu << shift)) | c.v32 << shift;
            EXPECT_EQ(ChannelOpPixel32(p, set), want32) << c.code << " " << channel;
            const uint64_t want64 = (q & ~(0xFFFFull << 2 * shift)) | c.v64 << 2 * shift;
            EXPECT_EQ(ChannelOpPixel64(q, set), want64) << c.code << " " << channel;
        }
    }
    const int identity[4] = {0, 1, 2, 3}, unknown[4] = {-1, 12, 99, 1 << 30};
    EXPECT_EQ(ChannelOpPixel32(p, identity), p);
    EXPECT_EQ(ChannelOpPixel32(p, unknown), p);
    EXPECT_EQ(ChannelOpPixel64(q, unknown), q);
    const int swap[4] = {0, 3, 2, 1};
    EXPECT_EQ(ChannelOpPixel32(p, swap), Rgb(200, 91, 60, 30));
}

// The pixels of a copy of source that the channel operation's tile kernel leaves other than the
// pixel rule gives; -1 when the kernel fails.
int ChannelOpMismatches(const CImageTile32& source, const int codes[4]) {
    const int w = source.width, h = source.height;
    CImageTile32 img;
    img.Resize(w, h);
    const TRect all(w, h);
    img.CopyRect(source, &all);
    if (!ChannelOp32(WholeJob(w, h), img, codes[0], codes[1], codes[2], codes[3])) return -1;
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            wrong += img.GetPixel(x, y) != ChannelOpPixel32(source.GetPixel(x, y), codes);
    return wrong;
}

// The tile kernel of 8-bit channels picks without the per-pixel table: for every code (and two
// unknown ones) on each output channel, with the others taking a mix of codes, it gives what the
// pixel rule gives on every pixel of a picture of corner values and noise.
TEST(ColourFilterTest, ChannelOpTilesFollowThePixelRuleForEveryCode) {
    constexpr int kSide = 64;
    CImageTile32 source;
    source.Resize(kSide, kSide);
    uint32_t s = 99u;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            s = s * 1664525u + 1013904223u;
            source.SetPixel(x, y, y == 0 ? (x & 1 ? 0xFFFFFFFFu : 0x01000000u * uint32_t(x)) : s);
        }
    for (int code = -1; code <= 13; ++code)
        for (int channel = 0; channel < 4; ++channel) {
            int codes[4] = {12, 3, 10, 5};
            codes[channel] = code;
            EXPECT_EQ(ChannelOpMismatches(source, codes), 0)
                << "code " << code << " on channel " << channel;
        }
}

// Every build of the 8-bit channel rows against the pixel rule: each code (and unknown ones) on
// each output channel beside averages and inversions on the others, and all-average sets, over
// every value in every channel and sums of three on each side of a multiple of three.
TEST(ColourFilterTest, ChannelOpRowsOfEveryBuildFollowThePixelRule) {
    constexpr int kW = 300, kH = 260;
    CImageTile32 source;
    source.Resize(kW, kH);
    uint32_t s = 7u;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            s = s * 1664525u + 1013904223u;
            const uint32_t v = uint32_t(x + y * kW) & 0xFF;
            source.SetPixel(x, y,
                            y < 128 ? (s >> 8 & 0xFF) << 24 | v << 16 | (255 - v) << 8 | v : s);
        }
    std::vector<std::vector<int>> sets;
    for (int code = -1; code <= 13; ++code)
        for (int channel = 0; channel < 4; ++channel) {
            std::vector<int> codes = {11, 10, 6, 12};
            codes[size_t(channel)] = code;
            sets.push_back(codes);
        }
    sets.push_back({10, 10, 10, 10});
    sets.push_back({9, 11, 0, 8});
    int builds = 0;
    for (int level = 0; level < kCpuLevels; ++level) {
        if (!SetChannelOpRowLevel(level)) continue;
        ++builds;
        for (const std::vector<int>& codes : sets)
            EXPECT_EQ(ChannelOpMismatches(source, codes.data()), 0)
                << "level " << level << " codes " << codes[0] << " " << codes[1] << " " << codes[2]
                << " " << codes[3];
    }
    EXPECT_GE(builds, 1);
    EXPECT_FALSE(SetChannelOpRowLevel(kCpuLevels));
    EXPECT_FALSE(SetChannelOpRowLevel(kCpuSse41));
    EXPECT_TRUE(SetChannelOpRowLevel(-1));
}

// Code 9 for alpha makes every pixel of the visited tiles opaque, transparent ones included, but
// tiles never written stay transparent and unallocated.
TEST(ColourFilterTest, ChannelOpVisitsWholeTilesWithContent) {
    CImageTile32 img;
    img.Resize(300, 200);
    img.SetPixel(3, 3, Rgb(0, 1, 2, 3));
    ASSERT_TRUE(ChannelOp32(WholeJob(300, 200), img, 9, 1, 2, 3));
    EXPECT_EQ(img.GetPixel(3, 3), Rgb(255, 1, 2, 3));
    EXPECT_EQ(img.GetPixel(100, 100), Rgb(255, 0, 0, 0));
    EXPECT_EQ(img.GetPixel(200, 150), 0u);
    EXPECT_FALSE(img.IsTileAllocated(1, 1));
}

// --- Chromatic aberration ------------------------------------------------------------------------

// An opaque ramp: red x, green y, blue x + y (mod 256).
template <class Img>
void Ramp(Img& img, int w, int h) {
    img.Resize(w, h);
    constexpr int s = Img::kBitsPerPixel / 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint64_t top = (uint64_t(1) << s) - 1;
            const uint64_t v = top << 3 * s | uint64_t(x & 0xFF) << 2 * s |
                               uint64_t(y & 0xFF) << s | uint64_t((x + y) & 0xFF);
            img.SetPixel(x, y, typename Img::Pixel(v));
        }
}

template <class Img, class Kernel>
void CheckShifts(Kernel kernel) {
    constexpr int s = Img::kBitsPerPixel / 4;
    const int w = 150, h = 140;
    for (const auto& shift : {std::pair<int, int>{5, 0}, {0, 5}, {10, 0}, {-7, 3}, {64, -64}}) {
        Img src, img;
        Ramp(src, w, h);
        CopyImage(img, src);
        const int dx = shift.first, dy = shift.second;
        ASSERT_TRUE(kernel(WholeJob(w, h), img, src, dx, dy));
        for (int y = 0; y < h; y += 3)
            for (int x = 0; x < w; x += 2) {
                const uint64_t p = img.GetPixel(x, y), o = src.GetPixel(x, y);
                const uint64_t red = p >> 2 * s & 0xFF, blue = p & 0xFF;
                const uint64_t wantRed = src.GetPixel(x + dx, y + dy) >> 2 * s & 0xFF;
                const uint64_t wantBlue = src.GetPixel(x - dx, y + dy) & 0xFF;
                ASSERT_EQ(red, wantRed) << x << "," << y;
                ASSERT_EQ(blue, wantBlue) << x << "," << y;
                ASSERT_EQ(p >> s & 0xFF, o >> s & 0xFF) << "green";
                ASSERT_EQ(p >> 3 * s, o >> 3 * s) << "alpha";
                // Reads outside the image are 0.
                if (x - dx < 0 || x - dx >= w || y + dy < 0 || y + dy >= h) {
                    ASSERT_EQ(blue, 0u);
                }
            }
    }
}

TEST(ColourFilterTest, ChromaticShiftsAndEdges) {
    CheckShifts<CImageTile32>(ChromaticAberration32);
    CheckShifts<CImageTile64>(ChromaticAberration64);
}

// Under a selection full coverage stores the shifted red and blue as no selection does (65535
// stays 65535), partial coverage mixes them by the word rule, and coverage 0 leaves the pixel
// bit for bit.
TEST(ColourFilterTest, ChromaticUnderASelection) {
    CImageTile64 src, img;
    src.Resize(4, 1);
    src.SetPixel(0, 0, Rgb64(65535, 0, 1, 65535));
    src.SetPixel(1, 0, Rgb64(65535, 65535, 7, 65535));
    src.SetPixel(2, 0, Rgb64(65535, 65535, 9, 0));
    src.SetPixel(3, 0, Rgb64(65535, 0, 11, 0));
    CopyImage(img, src);
    CImageTile8 mask;
    mask.Resize(4, 1);
    mask.SetPixel(0, 0, 0);
    mask.SetPixel(1, 0, 255);
    mask.SetPixel(2, 0, 128);
    ASSERT_TRUE(ChromaticAberration64(WholeJob(4, 1, &mask), img, src, 1, 0));
    EXPECT_EQ(img.GetPixel(0, 0), src.GetPixel(0, 0));
    EXPECT_EQ(img.GetPixel(1, 0), Rgb64(65535, 65535, 7, 65535));
    // Red 65535 towards 0 (from x = 3), blue 0 towards 65535 (from x = 1).
    EXPECT_EQ(img.GetPixel(2, 0), Rgb64(65535, 32639, 9, 32896));
    EXPECT_EQ(img.GetPixel(3, 0), src.GetPixel(3, 0));
}

TEST(ColourFilterTest, ChromaticRefusesShiftsBeyond64AndOtherSizes) {
    CImageTile32 src, img;
    Ramp(src, 20, 20);
    CopyImage(img, src);
    for (const auto& s : {std::pair<int, int>{65, 0}, {0, -65}, {INT32_MIN, 0}, {0, INT32_MAX}})
        EXPECT_FALSE(ChromaticAberration32(WholeJob(20, 20), img, src, s.first, s.second));
    CImageTile32 small;
    small.Resize(10, 20);
    EXPECT_FALSE(ChromaticAberration32(WholeJob(20, 20), img, small, 1, 0));
    EXPECT_EQ(FirstDifference(img, src), "");
}

// --- Colour balance ------------------------------------------------------------------------------

TEST(ColourFilterTest, ColourBalanceAroundItsLightnessLimits) {
    TColorBalance red;
    red.amounts[0] = 255;
    // Each pixel's round trip through hue, chroma and luma alone would change it, so the
    // unchanged ones show the limits; at L = 2 and 253 the weight is at most 1.
    struct {
        int lightness;
        uint32_t in, out;
    } const cases[] = {
        {1, Rgb(255, 0, 1, 3), Rgb(255, 0, 1, 3)},
        {2, Rgb(255, 0, 1, 5), Rgb(255, 0, 1, 4)},
        {253, Rgb(255, 251, 252, 255), Rgb(255, 251, 251, 254)},
        {254, Rgb(255, 253, 255, 253), Rgb(255, 253, 255, 253)},
    };
    for (const auto& c : cases) {
        uint32_t p = c.in;
        ColorBalancePixel(p, red);
        EXPECT_EQ(p, c.out) << c.lightness;
        float h, ch, y;
        Pixel32ToHcy(TPixel32::FromWord(c.in), h, ch, y);
        uint32_t r, g, b;
        HcyToRgb(h, ch, y, r, g, b, 255);
        EXPECT_NE(Rgb(255, r, g, b), c.in) << "a pixel the round trip changes";
    }
    // Mid-grey: red blended at opacity 63 to (159, 96, 96), then put back at luma 128 / 255.
    uint32_t grey = Rgb(255, 128, 128, 128);
    ColorBalancePixel(grey, red);
    EXPECT_EQ(grey, Rgb(255, 172, 109, 109));
    // Amounts outside 0..255 are held to it.
    TColorBalance huge;
    huge.amounts[0] = 1 << 30;
    huge.amounts[3] = -5;
    uint32_t g2 = Rgb(255, 128, 128, 128);
    ColorBalancePixel(g2, huge);
    EXPECT_EQ(g2, Rgb(255, 172, 109, 109));
}

// Every build of the balance kernel's rows gives each pixel exactly the per-pixel rule: the
// balanced colour through the normal blend at the pixel's alpha. All reds and greens against
// sixteen blues (both ends of the lightness window among them), alphas 0, 1, 128 and 255, and
// amounts of one tint, two, all six, odd ones and out of range.
TEST(ColourFilterTest, ColourBalanceRowsOfEveryBuildGiveThePixelRule) {
    constexpr int kSide = 1024;
    constexpr uint32_t kBlues[16] = {0,   1,   2,   3,   5,   64,  127, 128,
                                     129, 200, 250, 251, 252, 253, 254, 255};
    CImageTile32 source;
    source.Resize(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const uint32_t i = uint32_t(y * kSide + x);
            const uint32_t a = i % 97 == 0 ? 0 : (i % 89 == 0 ? 1 : (i % 7 == 0 ? 128 : 255));
            source.SetPixel(x, y, Rgb(a, i & 0xFF, (i >> 8) & 0xFF, kBlues[(i >> 16) & 15]));
        }
    const std::vector<std::vector<int>> sets = {
        {255, 0, 0, 0, 0, 0},  {40, 0, 0, 0, 90, 0}, {255, 255, 255, 255, 255, 255},
        {0, 17, 0, 200, 0, 3}, {0, 0, 0, 0, 0, 0},   {-5, 1 << 30, 1, 0, 0, 254}};
    int builds = 0;
    for (int level = 0; level < kCpuLevels; ++level) {
        if (!SetColorBalanceRowLevel(level)) continue;
        ++builds;
        for (const std::vector<int>& set : sets) {
            TColorBalance amounts;
            for (int i = 0; i < 6; ++i) amounts.amounts[i] = set[size_t(i)];
            CImageTile32 img;
            CopyImage(img, source);
            ASSERT_TRUE(ColorBalance32(WholeJob(kSide, kSide), img, amounts));
            int wrong = 0;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    const uint32_t before = source.GetPixel(x, y);
                    uint32_t balanced = before;
                    ColorBalancePixel(balanced, amounts);
                    TPixel32 want = TPixel32::FromWord(before);
                    BlendNormal32(want, TPixel32::FromWord(balanced), 255);
                    wrong += img.GetPixel(x, y) != (before >> 24 ? want.ToWord() : before);
                }
            EXPECT_EQ(wrong, 0) << "level " << level << " amounts " << set[0] << " " << set[1]
                                << " " << set[2] << " " << set[3] << " " << set[4] << " " << set[5];
        }
    }
    EXPECT_GE(builds, 1);
    EXPECT_FALSE(SetColorBalanceRowLevel(kCpuLevels));
    EXPECT_TRUE(SetColorBalanceRowLevel(-1));
}

// Through the normal blend: a half-transparent pixel moves about half as far, coverage 0 leaves
// it alone, and at 255 and alpha 255 it takes the balanced colour.
TEST(ColourFilterTest, ColourBalanceThroughTheNormalBlend) {
    TColorBalance red;
    red.amounts[0] = 255;
    auto cb = [&](const CImageFilter& j, CImageTile32& i) { return ColorBalance32(j, i, red); };
    EXPECT_EQ(Run32(cb, Rgb(255, 128, 128, 128)), Rgb(255, 172, 109, 109));
    const uint32_t half = Run32(cb, Rgb(128, 128, 128, 128));
    EXPECT_EQ(half >> 24, 128u);
    EXPECT_NEAR(double(half >> 16 & 0xFF), 150.0, 1.0);
    EXPECT_NEAR(double(half & 0xFF), 118.5, 1.0);
    EXPECT_EQ(RunCovered32(cb, Rgb(255, 128, 128, 128), 0), Rgb(255, 128, 128, 128));
    EXPECT_EQ(RunCovered32(cb, Rgb(255, 128, 128, 128), 255), Rgb(255, 172, 109, 109));
    EXPECT_NEAR(double(RunCovered32(cb, Rgb(255, 128, 128, 128), 128) >> 16 & 0xFF), 150.0, 1.0);
}

// --- Coverage 0 and 255 over whole images; threads against serial --------------------------------

template <class Img>
using TImageKernel = std::function<bool(const CImageFilter&, Img&)>;

template <class Img>
void CheckCoverageAndThreads(const char* what, const TImageKernel<Img>& kernel) {
    const int w = 300, h = 270;
    Img src;
    FillRandom(src, w, h, 11);
    CImageTile8 mask;
    SoftSelection(mask, w, h, 3);
    Img whole, masked, serial;
    CopyImage(whole, src);
    CopyImage(masked, src);
    CopyImage(serial, src);
    ASSERT_TRUE(kernel(WholeJob(w, h), whole)) << what;
    SetMultiThreaded(false);
    ASSERT_TRUE(kernel(WholeJob(w, h, &mask), serial)) << what;
    SetMultiThreaded(true);
    ASSERT_TRUE(kernel(WholeJob(w, h, &mask), masked)) << what;
    EXPECT_EQ(FirstDifference(masked, serial), "") << what;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t m = mask.GetPixel(x, y);
            if (m == 0) {
                ASSERT_EQ(masked.GetPixel(x, y), src.GetPixel(x, y)) << what << x << y;
            } else if (m == 255) {
                ASSERT_EQ(masked.GetPixel(x, y), whole.GetPixel(x, y)) << what << x << y;
            }
        }
}

TEST(ColourFilterTest, CoverageZeroKeepsFullGivesTheFilteredAndThreadsMatchSerial) {
    const std::vector<uint32_t> g32 = GreyTable32(200);
    const std::vector<uint64_t> g64 = InvertedTable64(40000);
    TColorBalance cb;
    cb.amounts[1] = 120;
    cb.amounts[4] = 200;
    const TLevelParam level{0.1, 0.4, 0.9, 0.0, 1.0, 1.3};
    CheckCoverageAndThreads<CImageTile32>("hcl", HCL32(33, 0.4f, -0.2f));
    CheckCoverageAndThreads<CImageTile64>("hcl", HCL64(33, 0.4f, -0.2f));
    CheckCoverageAndThreads<CImageTile32>("hls", HLS32(200, 150, 70));
    CheckCoverageAndThreads<CImageTile64>("hls", HLS64(200, 150, 70));
    CheckCoverageAndThreads<CImageTile32>("hsv", HSV32(77, 50, 160));
    CheckCoverageAndThreads<CImageTile64>("hsv", HSV64(77, 50, 160));
    CheckCoverageAndThreads<CImageTile32>("mono", MonoY32);
    CheckCoverageAndThreads<CImageTile64>("mono", MonoRGB64);
    CheckCoverageAndThreads<CImageTile32>(
        "map", [&](const CImageFilter& j, CImageTile32& i) { return GradientMap32(j, i, g32); });
    CheckCoverageAndThreads<CImageTile64>(
        "map", [&](const CImageFilter& j, CImageTile64& i) { return GradientMap64(j, i, g64); });
    CheckCoverageAndThreads<CImageTile32>(
        "line", [&](const CImageFilter& j, CImageTile32& i) { return LineExtract32(j, i, level); });
    CheckCoverageAndThreads<CImageTile32>("balance", [&](const CImageFilter& j, CImageTile32& i) {
        return ColorBalance32(j, i, cb);
    });
}

// Chromatic aberration: coverage 0 keeps the pixel, 255 gives the unmasked result (8-bit; the
// 16-bit rule loses one at 65535, tested above); threads equal serial, 64-bit too.
TEST(ColourFilterTest, ChromaticCoverageAndThreads) {
    CheckCoverageAndThreads<CImageTile32>("chromatic", [](const CImageFilter& j, CImageTile32& i) {
        CImageTile32 copy;
        CopyImage(copy, i);
        return ChromaticAberration32(j, i, copy, 9, -4);
    });
    CImageTile64 src, a, b, copy;
    FillRandom(src, 300, 270, 4);
    CImageTile8 mask;
    SoftSelection(mask, 300, 270, 6);
    CopyImage(a, src);
    CopyImage(b, src);
    CopyImage(copy, src);
    SetMultiThreaded(false);
    ASSERT_TRUE(ChromaticAberration64(WholeJob(300, 270, &mask), a, copy, -3, 11));
    SetMultiThreaded(true);
    ASSERT_TRUE(ChromaticAberration64(WholeJob(300, 270, &mask), b, copy, -3, 11));
    EXPECT_EQ(FirstDifference(a, b), "");
}

// --- Bad parameters ------------------------------------------------------------------------------

TEST(ColourFilterTest, BadHueParameters) {
    THCLJob p;
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {std::nanf(""), inf, -inf}) {
        EXPECT_FALSE(MakeHCLJob(bad, 0, 0, p));
        EXPECT_FALSE(MakeHCLJob(0, bad, 0, p));
        EXPECT_FALSE(MakeHCLJob(0, 0, bad, p));
    }
    ASSERT_TRUE(MakeHCLJob(-540.0f, 7.0f, -9.0f, p));
    EXPECT_EQ(p.hue, 180.0f);
    EXPECT_EQ(p.chroma, 1.0f);
    EXPECT_EQ(p.luma, -1.0f);
    // Hues are taken modulo 360 and strengths held to 0..200, extreme ints included.
    const uint32_t red = Rgb(255, 255, 0, 0);
    EXPECT_EQ(Run32(HSV32(INT32_MIN, INT32_MAX, INT32_MAX), red),
              Run32(HSV32(INT32_MIN % 360 + 360, 200, 200), red));
    EXPECT_EQ(Run32(HLS32(540, -7, INT32_MAX), red), Run32(HLS32(180, 0, 200), red));
    EXPECT_EQ(Run64(HSV64(INT32_MAX, -1, -1), Rgb64(9, 1, 2, 3)), Rgb64(9, 0, 0, 0));
}

}  // namespace
}  // namespace neet
