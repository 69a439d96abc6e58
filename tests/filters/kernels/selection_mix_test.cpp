// Every filter that honours a selection, at both colour depths and every kind of coverage: a
// pixel the filter leaves alone stays bit for bit under any coverage, coverage 255 gives exactly
// what the filter gives without a selection (on every visible pixel), and coverage 0 leaves the
// pixel as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "filters/core/table_apply.h"
#include "filters/kernels/channel_ops.h"
#include "filters/kernels/colour_adjust.h"
#include "filters/kernels/lens_blur.h"
#include "filters/kernels/monochrome.h"
#include "filters/kernels/mosaic.h"
#include "filters/kernels/motion_blur.h"
#include "filters/kernels/swirl_wave.h"
#include "filters/kernels/unsharp.h"
#include "image/tiles/gauss_blur.h"
#include "tests/filters/kernels/kernel_test_images.h"

namespace selection_mix_test {

using namespace neet;
using kernel_test::CopyImage;
using kernel_test::FillRandom;
using kernel_test::Grey;
using kernel_test::SoftSelection;
using kernel_test::WholeJob;

// Pictures and masks share this one size and the jobs are given no offset, so CheckFilter can read
// a mask at the pixel's own coordinates.
constexpr int kW = 150;
constexpr int kH = 140;

// The common shape that lets CheckFilter run any filter: it changes the image in place and returns
// false on failure, which fails the check.
template <class Img>
using TKernel = std::function<bool(const CImageFilter&, Img&)>;

// One filter with its settings already bound. CheckFilter calls the kernel once without a mask and
// once per mask, so a kernel must give the same result for the same input each time and carry
// nothing over between calls.
template <class Img>
struct TFilterCase {
    const char* name;
    TKernel<Img> kernel;
};

// Random content with the colours neutral settings must keep: white, black, greys, primaries.
template <class Img>
void MakePicture(Img& img) {
    FillRandom(img, kW, kH, 42);
    using P = typename Img::Pixel;
    // A pixel holds four equal channels, so s is 8 or 16 bits and the top channel starts at bit 3
    // * s.
    constexpr int s = Img::kBitsPerPixel / 4;
    const uint64_t top = (uint64_t(1) << s) - 1;
    const uint64_t opaque = top << (3 * s);
    // The last entry is white with the top channel at half, 0x7FFFFFFF at 32 bits, so a partly
    // transparent pixel is checked along with the visible solid ones.
    const P fixed[] = {Grey<Img>(top),
                       Grey<Img>(0),
                       Grey<Img>(top / 2),
                       Grey<Img>(top / 3),
                       P(opaque | top << (2 * s)),
                       P(opaque | top << s),
                       P(opaque | top),
                       P((top / 2) << (3 * s) | top << (2 * s) | top << s | top)};
    // The eight values run diagonally over the first eight rows, so each column there holds all of
    // them, and neighbourhood kernels meet sharp edges between them. The rows below keep their
    // random content.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < kW; ++x) img.SetPixel(x, y, fixed[(x + y) % 8]);
}

// Coverage m over the whole image: every tile of the mask a fill of m.
void UniformMask(CImageTile8& mask, uint8_t m) {
    // Resize comes first because the loops take their bounds from the rows and columns of the
    // resized mask.
    mask.Resize(kW, kH);
    for (int row = 0; row < mask.rows; ++row)
        for (int col = 0; col < mask.columns; ++col) mask.SetTileValue(col, row, m);
}

// Coverage m on every pixel, held pixel by pixel (not as a tile fill).
void PixelMask(CImageTile8& mask, uint8_t m) {
    // At 255 this gives the same coverage as UniformMask but is written through SetPixel, so a
    // kernel that treats tile fills apart has to agree on both forms.
    mask.Resize(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) mask.SetPixel(x, y, m);
}

// For the failure message only. A 64-bit value takes at most 16 hex digits and a terminator, which
// fits the 24 characters.
std::string Hex(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof(text), "%llx", static_cast<unsigned long long>(v));
    return text;
}

// Checks one filter against the three rules for each coverage, and under a selection that holds
// every coverage at once; stops at the first wrong pixel.
template <class Img>
void CheckFilter(const TFilterCase<Img>& f) {
    SCOPED_TRACE(testing::Message() << f.name << " at " << Img::kBitsPerPixel << " bits");
    Img original;
    MakePicture(original);
    Img filtered;
    CopyImage(filtered, original);
    // The run without a mask supplies the expected values for all the masks below, so a refusal
    // here ends the check at once.
    ASSERT_TRUE(f.kernel(WholeJob(kW, kH), filtered));

    // The array must hold as many masks as are filled in below: six uniform ones, one written
    // pixel by pixel and one soft, which makes 8. Adding a coverage to the list means enlarging
    // it.
    CImageTile8 masks[8];
    std::vector<std::string> names;
    int n = 0;
    // Both ends, their direct neighbours 1 and 254, where a rounding slip or a wrongly treated end
    // value shows, and two values between.
    for (uint8_t m :
         {uint8_t(0), uint8_t(1), uint8_t(128), uint8_t(200), uint8_t(254), uint8_t(255)}) {
        UniformMask(masks[n++], m);
        // Names are pushed in step with the masks, so index i means the same selection in both.
        names.push_back("uniform " + std::to_string(m));
    }
    PixelMask(masks[n++], 255);
    names.push_back("pixel by pixel 255");
    SoftSelection(masks[n++], kW, kH, 9);
    names.push_back("soft");

    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(names[size_t(i)]);
        Img covered;
        // Kernels work in place, so each mask starts from a fresh copy of the original and not
        // from the previous result.
        CopyImage(covered, original);
        ASSERT_TRUE(f.kernel(WholeJob(kW, kH, &masks[i]), covered));
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const uint64_t o = original.GetPixel(x, y);
                const uint64_t want = filtered.GetPixel(x, y);
                const uint64_t got = covered.GetPixel(x, y);
                const uint32_t m = masks[i].GetPixel(x, y);
                // If a pixel breaks several rules, the last one tested is the one reported.
                const char* broken = nullptr;
                if (m == 0 && got != o) broken = "coverage 0 changed the pixel";
                // Fully transparent pixels show nothing: a filter may leave their colour alone
                // under a selection (the tables do).
                const bool visible = (o >> (3 * Img::kBitsPerPixel / 4)) != 0;
                // The visible test guards this rule alone; the other two also hold for fully
                // transparent pixels.
                if (m == 255 && visible && got != want)
                    broken = "coverage 255 differs from no selection";
                // Applies at any coverage, and is where a mix that rounds badly shows up. Mixing
                // 255 with 255 at coverage 200 sums to 255 * 200 + 255 * 55 = 65025; dividing by
                // 255 gives 255 back, while a plain shift by 8 gives 254.
                if (want == o && got != o) broken = "a pixel the filter keeps changed";
                // A fatal failure returns from CheckFilter only, so the caller's loop still goes
                // on to the next filter.
                ASSERT_EQ(broken, nullptr)
                    << broken << " at " << x << "," << y << " coverage " << m << ": was " << Hex(o)
                    << ", filter gives " << Hex(want) << ", got " << Hex(got);
            }
        }
    }
}

// A table that maps each 8-bit value to itself. The counter is an int because a uint8_t would wrap
// at 255 and never reach 256.
std::vector<uint8_t> Identity8() {
    std::vector<uint8_t> t(256);
    for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(i);
    return t;
}
// The same for 16-bit channels, with one entry for each of the 65536 values.
std::vector<uint16_t> Identity16() {
    std::vector<uint16_t> t(65536);
    for (int i = 0; i < 65536; ++i) t[size_t(i)] = uint16_t(i);
    return t;
}

TEST(SelectionMix, NeutralSettingsKeepEveryPixelAndFullCoverageIsNoSelection32) {
    const std::vector<uint8_t> id = Identity8();
    std::vector<uint8_t> dark = id;
    // Halves the lower half of the range and leaves the rest: 100 becomes 50, 127 becomes 63, 128
    // stays 128. Some pixels therefore change and others are kept, so both kinds are met in one
    // filter.
    for (int i = 0; i < 128; ++i) dark[size_t(i)] = uint8_t(i / 2);
    // The table lambdas capture id and dark by reference, so both vectors must outlive this array.
    const TFilterCase<CImageTile32> cases[] = {
        {"HSV neutral",
         [](auto& j, auto& i) { return AdjustHSV32(j, i, MakeHSVJob(0, 100, 100)); }},
        {"HSV shifted",
         [](auto& j, auto& i) { return AdjustHSV32(j, i, MakeHSVJob(70, 60, 120)); }},
        {"HLS neutral",
         [](auto& j, auto& i) { return AdjustHLS32(j, i, MakeHLSJob(0, 100, 100)); }},
        {"HLS shifted",
         [](auto& j, auto& i) { return AdjustHLS32(j, i, MakeHLSJob(-40, 150, 80)); }},
        {"HCL neutral",
         [](auto& j, auto& i) {
             // The job is filled in by MakeHCLJob, and the && keeps AdjustHCL32 from running on
             // one that was refused.
             THCLJob p;
             return MakeHCLJob(0, 0, 0, p) && AdjustHCL32(j, i, p);
         }},
        {"HCL shifted",
         [](auto& j, auto& i) {
             THCLJob p;
             return MakeHCLJob(30, 20, -10, p) && AdjustHCL32(j, i, p);
         }},
        {"grey by luma", [](auto& j, auto& i) { return MonoY32(j, i); }},
        {"grey by average", [](auto& j, auto& i) { return MonoRGB32(j, i); }},
        {"colour balance none",
         [](auto& j, auto& i) { return ColorBalance32(j, i, TColorBalance()); }},
        {"chromatic none",
         [](auto& j, auto& i) {
             // The kernel takes a separate source image besides the one it writes. The copy is
             // made inside the lambda because every call brings an image with fresh content.
             CImageTile32 copy;
             CopyImage(copy, i);
             return ChromaticAberration32(j, i, copy, 0, 0);
         }},
        {"chromatic 3, -2",
         [](auto& j, auto& i) {
             CImageTile32 copy;
             CopyImage(copy, i);
             return ChromaticAberration32(j, i, copy, 3, -2);
         }},
        {"identity table",
         [&id](auto& j, auto& i) { return ApplyTable32(j, i, id.data(), id.data(), id.data()); }},
        {"darkening table",
         [&id, &dark](auto& j, auto& i) {
             // Only the first and third tables darken, so the middle one has to leave its channel
             // alone within the same call.
             return ApplyTable32(j, i, dark.data(), id.data(), dark.data());
         }},
    };
    for (const auto& c : cases) CheckFilter(c);
}

TEST(SelectionMix, NeutralSettingsKeepEveryPixelAndFullCoverageIsNoSelection64) {
    const std::vector<uint16_t> id = Identity16();
    std::vector<uint16_t> dark = id;
    // The 16-bit form of the darkening table: 32767 becomes 16383 and 32768 stays, so again part
    // of the range is kept.
    for (int i = 0; i < 32768; ++i) dark[size_t(i)] = uint16_t(i / 2);
    const TFilterCase<CImageTile64> cases[] = {
        {"HSV neutral",
         [](auto& j, auto& i) { return AdjustHSV64(j, i, MakeHSVJob(0, 100, 100)); }},
        {"HSV shifted",
         [](auto& j, auto& i) { return AdjustHSV64(j, i, MakeHSVJob(70, 60, 120)); }},
        {"HLS neutral",
         [](auto& j, auto& i) { return AdjustHLS64(j, i, MakeHLSJob(0, 100, 100)); }},
        {"HLS shifted",
         [](auto& j, auto& i) { return AdjustHLS64(j, i, MakeHLSJob(-40, 150, 80)); }},
        {"HCL neutral",
         [](auto& j, auto& i) {
             // A fresh job for each call, so nothing is carried from one mask to the next.
             THCLJob p;
             return MakeHCLJob(0, 0, 0, p) && AdjustHCL64(j, i, p);
         }},
        {"HCL shifted",
         [](auto& j, auto& i) {
             THCLJob p;
             return MakeHCLJob(30, 20, -10, p) && AdjustHCL64(j, i, p);
         }},
        {"grey by luma", [](auto& j, auto& i) { return MonoY64(j, i); }},
        {"grey by average", [](auto& j, auto& i) { return MonoRGB64(j, i); }},
        {"chromatic none",
         [](auto& j, auto& i) {
             CImageTile64 copy;
             CopyImage(copy, i);
             return ChromaticAberration64(j, i, copy, 0, 0);
         }},
        {"chromatic 3, -2",
         [](auto& j, auto& i) {
             CImageTile64 copy;
             CopyImage(copy, i);
             return ChromaticAberration64(j, i, copy, 3, -2);
         }},
        {"identity table",
         [&id](auto& j, auto& i) { return ApplyTable64(j, i, id.data(), id.data(), id.data()); }},
        {"darkening table",
         [&id, &dark](auto& j, auto& i) {
             return ApplyTable64(j, i, dark.data(), id.data(), dark.data());
         }},
    };
    for (const auto& c : cases) CheckFilter(c);
}

// The kernels that filter from a copy or a neighbourhood, at either depth.
bool RunLensBlur(const CImageFilter& job, CImageTile32& image, int r, double b, CLensBlur& blur) {
    // The overloads from here to Unsharp hide the 32 and 64 in the kernel names: the image type
    // picks the function, which lets CheckKernels list each filter once for both depths.
    return blur.Setup32(job, image, r, b);
}
bool RunLensBlur(const CImageFilter& job, CImageTile64& image, int r, double b, CLensBlur& blur) {
    return blur.Setup64(job, image, r, b);
}
// Runs the staged blur as one call, so it fits TKernel. The blur object is local, hence each call
// sets it up anew and no state passes from one mask to the next.
template <class Img>
bool LensBlur(const CImageFilter& job, Img& image, int r, double b) {
    CLensBlur blur;
    if (!RunLensBlur(job, image, r, b, blur)) return false;
    // Rendering repeats until the blur reports that it is done or cancelled. Testing both matters,
    // since a cancelled blur might not report itself done and the loop would not end.
    while (!blur.IsDone() && !blur.IsCancelled())
        blur.RenderTiles(std::numeric_limits<int32_t>::max());
    // A cancelled blur counts as a failure and its result is not copied.
    return !blur.IsCancelled() && blur.CopyResultTo(image);
}
bool Motion(const CImageFilter& j, CImageTile32& i, double d, double a) {
    return MotionBlur32(j, i, d, a);
}
bool Motion(const CImageFilter& j, CImageTile64& i, double d, double a) {
    return MotionBlur64(j, i, d, a);
}
bool Mosaic(const CImageFilter& j, CImageTile32& i, int bx, int by, bool whole) {
    return Mosaic32(j, i, bx, by, whole);
}
bool Mosaic(const CImageFilter& j, CImageTile64& i, int bx, int by, bool whole) {
    return Mosaic64(j, i, bx, by, whole);
}
// Like the chromatic kernel, this one takes its source as a separate image, so the current content
// is copied before the call that writes to it.
bool Swirl(const CImageFilter& j, CImageTile32& i, double angle) {
    CImageTile32 copy;
    CopyImage(copy, i);
    return Swirl32(j, i, copy, angle);
}
bool Swirl(const CImageFilter& j, CImageTile64& i, double angle) {
    CImageTile64 copy;
    CopyImage(copy, i);
    return Swirl64(j, i, copy, angle);
}
bool Unsharp(const CImageFilter& j, CImageTile32& i, double radius, int amount) {
    return UnsharpMask32(j, i, radius, amount);
}
bool Unsharp(const CImageFilter& j, CImageTile64& i, double radius, int amount) {
    return UnsharpMask64(j, i, radius, amount);
}

template <class Img>
void CheckKernels() {
    // Neutral entries, such as radius 0, blocks of 1 x 1 and amount 0, put the kept-pixel rule to
    // work over the picture; the others mainly test coverage 0 and 255. CGaussBlur::Blur accepts
    // both image types and needs no wrapper.
    const TFilterCase<Img> cases[] = {
        {"lens blur neutral", [](auto& j, auto& i) { return LensBlur(j, i, 0, 2.0); }},
        {"lens blur 3 at 2", [](auto& j, auto& i) { return LensBlur(j, i, 3, 2.0); }},
        {"lens blur 2 at 3.5", [](auto& j, auto& i) { return LensBlur(j, i, 2, 3.5); }},
        {"gaussian blur 2.5", [](auto& j, auto& i) { return CGaussBlur::Blur(j, i, 2.5); }},
        {"gaussian blur 12", [](auto& j, auto& i) { return CGaussBlur::Blur(j, i, 12.0); }},
        {"motion blur", [](auto& j, auto& i) { return Motion(j, i, 6.0, 0.7); }},
        {"mosaic neutral", [](auto& j, auto& i) { return Mosaic(j, i, 1, 1, false); }},
        {"mosaic 5 x 4", [](auto& j, auto& i) { return Mosaic(j, i, 5, 4, false); }},
        {"swirl", [](auto& j, auto& i) { return Swirl(j, i, 2.0); }},
        {"unsharp neutral", [](auto& j, auto& i) { return Unsharp(j, i, 3.0, 0); }},
        {"unsharp 150", [](auto& j, auto& i) { return Unsharp(j, i, 3.0, 150); }},
    };
    for (const auto& c : cases) CheckFilter(c);
}

// Blurs and the other neighbourhood kernels mix their result in by the same rule: a pixel the
// kernel leaves alone stays bit for bit at every coverage (the neutral lens blur, radius 0, keeps
// every visible pixel), coverage 255 equals no selection. (The mosaic's whole-block mode writes
// a touched block whole, coverage 0 included, by design: it mixes nothing and is left out.)
TEST(SelectionMix, KernelsKeepEveryPixelAndFullCoverageIsNoSelection32) {
    CheckKernels<CImageTile32>();
}
TEST(SelectionMix, KernelsKeepEveryPixelAndFullCoverageIsNoSelection64) {
    CheckKernels<CImageTile64>();
}

// The case the fault was found by: neutral HCL on white at coverage 200 stays white at 64 bits.
TEST(SelectionMix, NeutralHclKeepsWhiteUnderAPartialSelection64) {
    CImageTile64 image;
    image.Resize(1, 1);
    // All four 16-bit channels are at 65535, the value where losing even one step in rounding is
    // visible.
    image.SetPixel(0, 0, ~uint64_t(0));
    CImageTile8 mask;
    mask.Resize(1, 1);
    // Coverage 200 takes the mixing path, which 0 and 255 may bypass. White over white must come
    // back as it was: 65535 * 200 + 65535 * 55 = 16711425, and dividing by 255 gives 65535 again.
    mask.SetPixel(0, 0, 200);
    THCLJob p;
    ASSERT_TRUE(MakeHCLJob(0, 0, 0, p));
    ASSERT_TRUE(AdjustHCL64(WholeJob(1, 1, &mask), image, p));
    // Compares the whole pixel, so the top channel must be kept as well as the three colours.
    EXPECT_EQ(image.GetPixel(0, 0), ~uint64_t(0));
}

}  // namespace selection_mix_test
