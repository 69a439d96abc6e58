// The fast build of exact tip levels: which levels count as exact, and pixel for pixel the same
// levels as the area resampling from the full picture, for both pyramids, serial and threaded,
// over sizes, alpha patterns and uniform pictures; sizes it cannot take are refused.
#include "brush/model/tip_pyramid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/system/parallel.h"
#include "image/plain/image_ops.h"
#include "image/plain/resample.h"

namespace neet {
namespace {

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

}  // namespace
}  // namespace neet
