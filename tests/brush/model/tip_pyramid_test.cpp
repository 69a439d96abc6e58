// The fast build of exact tip levels: which levels count as exact, and pixel for pixel the same
// levels as the area resampling from the full picture, for both pyramids, serial and threaded,
// over sizes, alpha patterns and uniform pictures; sizes it cannot take are refused. The decode
// in one pass gives the same copy, mask and levels however its bands split the rows, on every
// instruction-set level the processor has.
#include "brush/model/tip_pyramid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/cpu_dispatch.h"
#include "base/system/parallel.h"
#include "image/pixel/blend.h"
#include "image/plain/image_ops.h"
#include "image/plain/resample.h"

namespace neet {
namespace tip_pyramid_test {

int Side(int side, int k) {
    const int s = (side + (1 << k) - 1) >> k;
    return s < 1 ? 1 : s;
}

// Alphas crowd the rounding edges (0, 1, 2, 254, 255) and fill whole clear and opaque patches.
enum class Content { kRandom, kOneColour, kOneAlpha };

uint32_t NextRandom(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s;
}

void Paint(CImage32& img, Content content, uint32_t alpha, uint32_t seed) {
    uint32_t s = seed;
    const uint32_t edges[5] = {0, 1, 2, 254, 255};
    for (int y = 0; y < img.Height(); ++y) {
        uint32_t* row = img.RowPtr(y);
        for (int x = 0; x < img.Width(); ++x) {
            const uint32_t r = NextRandom(s);
            uint32_t a = alpha;
            uint32_t colour = 0x3C8AF1;
            if (content == Content::kRandom) {
                colour = r >> 8 & 0xFFFFFF;
                const int patch = ((x >> 4) + (y >> 4) * 3) % 5;
                a = patch == 0     ? 0u
                    : patch == 1   ? 255u
                    : (r & 3) == 0 ? edges[(r >> 2) % 5]
                                   : (r >> 3) & 255;
            } else if (content == Content::kOneAlpha) {
                colour = r >> 8 & 0xFFFFFF;
            }
            row[x] = a << 24 | colour;
        }
    }
}

// The mask values crowd 0, 1 and 2 likewise.
void PaintMask(CImage8& img, Content content, uint32_t value, uint32_t seed) {
    uint32_t s = seed;
    for (int y = 0; y < img.Height(); ++y) {
        uint8_t* row = img.RowPtr(y);
        for (int x = 0; x < img.Width(); ++x) {
            const uint32_t r = NextRandom(s);
            uint32_t v = value;
            if (content == Content::kRandom) {
                const int patch = ((x >> 3) + (y >> 3)) % 4;
                v = patch == 0 ? 0u : patch == 1 ? 255u : (r & 3) == 0 ? (r >> 2) % 3 : r >> 24;
            }
            row[x] = static_cast<uint8_t>(v);
        }
    }
}

// Levels 1..10 sized as a tip's, owned, with level 0 the picture.
template <class Img>
struct TLevels {
    std::vector<std::unique_ptr<Img>> owned;
    std::vector<Img*> ptr;
    explicit TLevels(Img& picture) {
        ptr.push_back(&picture);
        for (int k = 1; k <= 10; ++k) {
            owned.emplace_back(new Img(Side(picture.Width(), k), Side(picture.Height(), k)));
            ptr.push_back(owned.back().get());
        }
    }
};

bool Resample(CImage32& dst, const CImage32& src) {
    return ResampleImage32(dst, src, 0, 0, dst.Width(), dst.Height(), kResampleArea);
}
bool Resample(CImage8& dst, const CImage8& src) {
    return ResampleImage8(dst, src, 0, 0, dst.Width(), dst.Height(), kResampleArea);
}
bool BuildFast(CImage32* const* levels, int count, int threads) {
    return BuildExactTipLevels32(levels, count, threads);
}
bool BuildFast(CImage8* const* levels, int count, int threads) {
    return BuildExactTipLevels8(levels, count, threads);
}

// The first differing pixel of a level, or -1.
template <class Img>
int64_t FirstDifference(const Img& a, const Img& b) {
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (*a.PixelPtr(x, y) != *b.PixelPtr(x, y)) return int64_t(y) * a.Width() + x;
    return -1;
}

// Builds the exact levels fast (serial, then on the pool) and compares each with the resampling.
template <class Img>
void ExpectSameAsResampling(Img& picture, int expectedExact, const char* what) {
    SCOPED_TRACE(what);
    const int exact = CountExactTipLevels(picture.Width(), picture.Height(), 10);
    EXPECT_EQ(exact, expectedExact);
    TLevels<Img> reference(picture);
    for (int k = 1; k <= exact; ++k) ASSERT_TRUE(Resample(*reference.ptr[k], picture));
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        TLevels<Img> fast(picture);
        for (int k = 1; k <= 10; ++k) Fill(*fast.ptr[k], 0xA5);
        if (exact == 0) {
            EXPECT_FALSE(BuildFast(fast.ptr.data(), 1, threads));
            continue;
        }
        ASSERT_TRUE(BuildFast(fast.ptr.data(), exact, threads));
        for (int k = 1; k <= exact; ++k)
            EXPECT_EQ(FirstDifference(*fast.ptr[k], *reference.ptr[k]), -1) << "level " << k;
    }
}

struct TSizeCase {
    int w, h, exact;
};
// 1x1 and odd sides have no exact level; a side's power of two bounds the exact levels, and
// the smaller of the two sides' bounds wins. Widths 34 and 36 put the last eight-wide step of
// the mask's level 1 exactly on the row's end and one short of it.
const TSizeCase kSizes[] = {{1, 1, 0},   {2, 2, 1},        {3, 5, 0},     {2, 1, 0},
                            {4, 2, 1},   {2, 64, 1},       {64, 64, 6},   {100, 60, 2},
                            {96, 40, 3}, {128, 128, 7},    {257, 129, 0}, {256, 8, 3},
                            {48, 48, 4}, {1024, 1024, 10}, {34, 6, 1},    {36, 8, 2}};

TEST(TipPyramid, CountsExactLevels) {
    for (const TSizeCase& c : kSizes)
        EXPECT_EQ(CountExactTipLevels(c.w, c.h, 10), c.exact) << c.w << "x" << c.h;
    EXPECT_EQ(CountExactTipLevels(1024, 1024, 4), 4);
    EXPECT_EQ(CountExactTipLevels(2048, 4096, 10), 10);
    EXPECT_EQ(CountExactTipLevels(0, 8, 10), 0);
    EXPECT_EQ(CountExactTipLevels(-8, 8, 10), 0);
    EXPECT_EQ(CountExactTipLevels(8, 8, 0), 0);
}

TEST(TipPyramid, ColourLevelsMatchResamplingOverSizes) {
    uint32_t seed = 11;
    for (const TSizeCase& c : kSizes) {
        CImage32 picture(c.w, c.h);
        Paint(picture, Content::kRandom, 0, seed++);
        ExpectSameAsResampling(picture, c.exact, "random colour");
    }
}

TEST(TipPyramid, MaskLevelsMatchResamplingOverSizes) {
    uint32_t seed = 21;
    for (const TSizeCase& c : kSizes) {
        CImage8 mask(c.w, c.h);
        PaintMask(mask, Content::kRandom, 0, seed++);
        ExpectSameAsResampling(mask, c.exact, "random mask");
    }
}

// One colour with alphas on and around the rounding edges, and one alpha under random colours:
// the "one alpha" rule and the border rounding at its threshold.
TEST(TipPyramid, UniformAndOneAlphaPicturesMatchResampling) {
    for (uint32_t alpha : {0u, 1u, 2u, 3u, 128u, 254u, 255u}) {
        SCOPED_TRACE(alpha);
        CImage32 picture(96, 40);
        Paint(picture, Content::kOneColour, alpha, 3);
        ExpectSameAsResampling(picture, 3, "one colour");
        Paint(picture, Content::kOneAlpha, alpha, 5);
        ExpectSameAsResampling(picture, 3, "one alpha");
        CImage8 mask(64, 32);
        PaintMask(mask, Content::kOneColour, alpha, 0);
        ExpectSameAsResampling(mask, 5, "one mask value");
    }
}

TEST(TipPyramid, LargeOpaqueAndClearPicturesMatchResampling) {
    CImage32 picture(512, 256);
    Paint(picture, Content::kOneAlpha, 255, 9);
    ExpectSameAsResampling(picture, 8, "opaque");
    Paint(picture, Content::kOneColour, 0, 9);
    ExpectSameAsResampling(picture, 8, "clear");
}

TEST(TipPyramid, RefusesLevelsItCannotBuild) {
    CImage32 picture(64, 64);
    Paint(picture, Content::kRandom, 0, 1);
    TLevels<CImage32> levels(picture);
    // More levels than are exact, a level of the wrong size, no level list, no count.
    EXPECT_FALSE(BuildExactTipLevels32(levels.ptr.data(), 7, 1));
    EXPECT_FALSE(BuildExactTipLevels32(levels.ptr.data(), 0, 1));
    EXPECT_FALSE(BuildExactTipLevels32(nullptr, 2, 1));
    ASSERT_TRUE(levels.ptr[2]->Resize(15, 16));
    EXPECT_FALSE(BuildExactTipLevels32(levels.ptr.data(), 3, 1));
    EXPECT_TRUE(BuildExactTipLevels32(levels.ptr.data(), 1, 1));
    CImage8 mask(64, 64);
    TLevels<CImage8> masks(mask);
    masks.ptr[1] = nullptr;
    EXPECT_FALSE(BuildExactTipLevels8(masks.ptr.data(), 1, 1));
}

// ---- The decode in one pass ----

// The ink of one pixel as the blend kernel gives it.
uint8_t ReferenceInk(uint32_t p) {
    TPixel32 d = TPixel32::FromWord(0xFFFFFFFFu);
    BlendLayerNormal32(d, TPixel32::FromWord(p), 255);
    return static_cast<uint8_t>(255 - GetLuminance32(d.ToWord()));
}

// The copy, the mask and levels 1..exact of the one-pass decode against the plain way: the
// picture itself, the blend kernel's ink and the area resampling of each.
void ExpectDecodeAsPlain(const CImage32& picture, int bands, int threads) {
    SCOPED_TRACE(::testing::Message() << picture.Width() << "x" << picture.Height() << " bands "
                                      << bands << " threads " << threads);
    const int exact = CountExactTipLevels(picture.Width(), picture.Height(), 10);
    CImage32 image(picture.Width(), picture.Height());
    CImage8 mask(picture.Width(), picture.Height());
    Fill(image, 0xA5A5A5A5u);
    Fill(mask, uint8_t(0xA5));
    TLevels<CImage32> levels(image);
    TLevels<CImage8> masks(mask);
    for (int k = 1; k <= 10; ++k) {
        Fill(*levels.ptr[k], 0xA5A5A5A5u);
        Fill(*masks.ptr[k], uint8_t(0xA5));
    }
    bool notOpaque = false;
    ASSERT_EQ(BuildTipPyramids(picture, levels.ptr.data(), masks.ptr.data(), exact, threads, bands,
                               notOpaque),
              exact);
    CImage8 wantMask(picture.Width(), picture.Height());
    bool wantNotOpaque = false;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const uint32_t p = *picture.PixelPtr(x, y);
            *wantMask.PixelPtr(x, y) = ReferenceInk(p);
            wantNotOpaque = wantNotOpaque || (p >> 24) != 255;
        }
    EXPECT_EQ(notOpaque, wantNotOpaque);
    EXPECT_EQ(FirstDifference(image, picture), -1) << "copy";
    EXPECT_EQ(FirstDifference(mask, wantMask), -1) << "mask";
    for (int k = 1; k <= exact; ++k) {
        CImage32 want32(levels.ptr[k]->Width(), levels.ptr[k]->Height());
        CImage8 want8(want32.Width(), want32.Height());
        ASSERT_TRUE(Resample(want32, picture));
        ASSERT_TRUE(Resample(want8, wantMask));
        EXPECT_EQ(FirstDifference(*levels.ptr[k], want32), -1) << "colour level " << k;
        EXPECT_EQ(FirstDifference(*masks.ptr[k], want8), -1) << "mask level " << k;
    }
}

// Runs a check once per instruction-set level the processor has, then back to the best.
template <class F>
void ForEachCpuLevel(F check) {
    for (int level = 0; level < kCpuLevels; ++level) {
        if (!SetTipPyramidCpuLevel(level)) continue;
        SCOPED_TRACE(::testing::Message() << "cpu level " << level);
        check();
    }
    SetTipPyramidCpuLevel(-1);
}

// Heights that split into uneven bands, bands down to one unit of rows (one row where no level
// is exact), more bands asked than there are units, widths off the 8- and 16-pixel steps, and a
// row of level 1 longer than the stretches its quotients are taken in.
TEST(TipPyramidDecode, SameAsPlainOverSizesAndBands) {
    const TSizeCase sizes[] = {{64, 64, 6}, {100, 60, 2}, {36, 8, 2}, {96, 40, 3}, {34, 6, 1},
                               {20, 12, 2}, {37, 23, 0},  {2, 2, 1},  {1, 1, 0},   {4, 28, 2},
                               {48, 44, 2}, {256, 8, 3},  {600, 8, 3}};
    ForEachCpuLevel([&] {
        uint32_t seed = 31;
        for (const TSizeCase& c : sizes) {
            CImage32 picture(c.w, c.h);
            Paint(picture, Content::kRandom, 0, seed++);
            for (int bands : {1, 2, 3, 5, 1000})
                for (int threads : {1, 4}) ExpectDecodeAsPlain(picture, bands, threads);
        }
    });
}

// Uniform pictures take the "one alpha" rule on every level, across band edges; an opaque one
// reports no alpha.
TEST(TipPyramidDecode, UniformPicturesAcrossBands) {
    ForEachCpuLevel([&] {
        for (uint32_t alpha : {0u, 1u, 2u, 255u}) {
            SCOPED_TRACE(alpha);
            CImage32 picture(48, 64);
            Paint(picture, Content::kOneColour, alpha, 3);
            ExpectDecodeAsPlain(picture, 3, 4);
            Paint(picture, Content::kOneAlpha, alpha, 5);
            ExpectDecodeAsPlain(picture, 7, 1);
        }
    });
}

// The picture may be level 0 itself: nothing is copied and the levels are the same.
TEST(TipPyramidDecode, InPlacePicture) {
    CImage32 picture(64, 32);
    Paint(picture, Content::kRandom, 0, 77);
    const CImage32 copy = picture;
    TLevels<CImage32> levels(picture);
    CImage8 mask(64, 32);
    TLevels<CImage8> masks(mask);
    bool notOpaque = false;
    ASSERT_EQ(BuildTipPyramids(picture, levels.ptr.data(), masks.ptr.data(), 5, 4, 3, notOpaque),
              5);
    EXPECT_TRUE(notOpaque);
    EXPECT_EQ(FirstDifference(picture, copy), -1);
    for (int k = 1; k <= 5; ++k) {
        CImage32 want(levels.ptr[k]->Width(), levels.ptr[k]->Height());
        ASSERT_TRUE(Resample(want, copy));
        EXPECT_EQ(FirstDifference(*levels.ptr[k], want), -1) << "level " << k;
    }
}

// Level 0 not matching the picture does nothing; a level of the wrong size or more levels than
// are exact stop the levels there, and the copy and the mask are made all the same.
TEST(TipPyramidDecode, BadLevelsAreRefusedOrCut) {
    CImage32 picture(64, 64);
    Paint(picture, Content::kOneAlpha, 255, 1);
    CImage32 image(64, 64);
    CImage8 mask(64, 64);
    TLevels<CImage32> levels(image);
    TLevels<CImage8> masks(mask);
    bool notOpaque = true;
    CImage32 wrong(64, 63);
    TLevels<CImage32> wrongLevels(wrong);
    Fill(mask, uint8_t(7));
    EXPECT_EQ(
        BuildTipPyramids(picture, wrongLevels.ptr.data(), masks.ptr.data(), 6, 1, 0, notOpaque),
        -1);
    EXPECT_EQ(*mask.PixelPtr(0, 0), 7);
    EXPECT_EQ(BuildTipPyramids(picture, nullptr, masks.ptr.data(), 6, 1, 0, notOpaque), -1);
    EXPECT_EQ(BuildTipPyramids(picture, levels.ptr.data(), masks.ptr.data(), 9, 1, 0, notOpaque),
              6);
    ASSERT_TRUE(masks.ptr[3]->Resize(8, 7));
    EXPECT_EQ(BuildTipPyramids(picture, levels.ptr.data(), masks.ptr.data(), 6, 4, 0, notOpaque),
              2);
    EXPECT_FALSE(notOpaque);
    EXPECT_EQ(FirstDifference(image, picture), -1);
    EXPECT_EQ(*mask.PixelPtr(5, 5), ReferenceInk(*picture.PixelPtr(5, 5)));
    EXPECT_EQ(BuildTipPyramids(picture, levels.ptr.data(), masks.ptr.data(), -3, 1, 0, notOpaque),
              0);
}

TEST(TipPyramidDecode, CpuLevelHook) {
    EXPECT_TRUE(SetTipPyramidCpuLevel(kCpuSse2));
    EXPECT_FALSE(SetTipPyramidCpuLevel(kCpuLevels));
    EXPECT_TRUE(SetTipPyramidCpuLevel(-1));
}

}  // namespace tip_pyramid_test
}  // namespace neet
