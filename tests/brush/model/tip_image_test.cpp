// Tip images and tip caches: the pyramid sizes and the fading below one pixel, levels averaged
// from the full picture, the ink mask and the alpha flag, slot rules, relative scales, and
// running out of memory while decoding.
#include "brush/model/tip_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/alloc_fault.h"
#include "base/system/parallel.h"
#include "image/pixel/blend.h"
#include "image/plain/image_ops.h"
#include "image/plain/resample.h"

namespace neet {
namespace tip_image_test {

// Every pixel a different colour and alpha, some fully clear and some opaque.
CImage32 Picture(int w, int h, uint32_t seed = 7) {
    CImage32 img(w, h);
    uint32_t s = seed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            const uint32_t a = (x + y) % 5 == 0 ? 0u : (x + y) % 5 == 1 ? 255u : s >> 24;
            *img.PixelPtr(x, y) = a << 24 | (s >> 4 & 0xFFFFFFu);
        }
    return img;
}

CImage32 Solid(int w, int h, uint32_t colour) {
    CImage32 img(w, h);
    Fill(img, colour);
    return img;
}

template <class Img>
bool SamePixels(const Img& a, const Img& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (*a.PixelPtr(x, y) != *b.PixelPtr(x, y)) return false;
    return true;
}

// The ink of one pixel as the blend kernel gives it.
uint8_t ReferenceMask(uint32_t p) {
    TPixel32 d = TPixel32::FromWord(0xFFFFFFFFu);
    BlendLayerNormal32(d, TPixel32::FromWord(p), 255);
    return static_cast<uint8_t>(255 - GetLuminance32(d.ToWord()));
}

TEST(TipImage, NewTipIsEmptyOnePixel) {
    CBrushTipImage tip;
    EXPECT_TRUE(tip.name.empty());
    EXPECT_EQ(tip.layerIndex, 0);
    EXPECT_EQ(tip.hasAlpha, 0);
    EXPECT_EQ(tip.levels32[0], &tip.image);
    EXPECT_EQ(tip.levels8[0], &tip.mask);
    for (int k = 0; k < CBrushTipImage::kLevelCount; ++k) {
        ASSERT_NE(tip.levels32[k], nullptr);
        ASSERT_NE(tip.levels8[k], nullptr);
        EXPECT_EQ(tip.levels32[k]->Width(), 1);
        EXPECT_EQ(tip.levels32[k]->Height(), 1);
        EXPECT_EQ(*tip.levels32[k]->PixelPtr(0, 0), 0u);
        EXPECT_EQ(*tip.levels8[k]->PixelPtr(0, 0), 0);
    }
}

TEST(TipImage, PyramidOf100By60) {
    const int sizes[CBrushTipImage::kLevelCount][2] = {{100, 60}, {50, 30}, {25, 15}, {13, 8},
                                                       {7, 4},    {4, 2},   {2, 1},   {1, 1},
                                                       {1, 1},    {1, 1},   {1, 1}};
    // Opaque dark ink, so that the single pixels at the bottom carry alpha and ink to fade.
    CImage32 picture = Picture(100, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) *picture.PixelPtr(x, y) = 0xFF000000u | uint32_t(x + y);
    CBrushTipImage tip;
    ASSERT_TRUE(tip.SetImage(picture, L"round.png", 3));
    EXPECT_EQ(tip.name, L"round.png");
    EXPECT_EQ(tip.layerIndex, 3);
    for (int k = 0; k < CBrushTipImage::kLevelCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(tip.levels32[k]->Width(), sizes[k][0]);
        EXPECT_EQ(tip.levels32[k]->Height(), sizes[k][1]);
        EXPECT_EQ(tip.levels8[k]->Width(), sizes[k][0]);
        EXPECT_EQ(tip.levels8[k]->Height(), sizes[k][1]);
    }
    // The seventh level is the first single pixel, still averaged; below it each level keeps the
    // colour and a quarter of the alpha (32-bit) or of the value (8-bit).
    const uint32_t p7 = *tip.levels32[7]->PixelPtr(0, 0);
    const uint8_t m7 = *tip.levels8[7]->PixelPtr(0, 0);
    EXPECT_EQ(p7 >> 24, 255u);
    EXPECT_GT(m7, 200);
    for (int k = 8; k < CBrushTipImage::kLevelCount; ++k) {
        SCOPED_TRACE(k);
        const uint32_t above = *tip.levels32[k - 1]->PixelPtr(0, 0);
        const uint32_t here = *tip.levels32[k]->PixelPtr(0, 0);
        EXPECT_EQ(here >> 24, (above >> 24) >> 2);
        EXPECT_EQ(here & 0xFFFFFFu, p7 & 0xFFFFFFu);
        EXPECT_EQ(*tip.levels8[k]->PixelPtr(0, 0), *tip.levels8[k - 1]->PixelPtr(0, 0) >> 2);
    }
    EXPECT_EQ(*tip.levels32[8]->PixelPtr(0, 0) >> 24, 63u);
    EXPECT_EQ(*tip.levels32[10]->PixelPtr(0, 0) >> 24, 3u);
    EXPECT_EQ(*tip.levels8[10]->PixelPtr(0, 0), m7 >> 6);
}

TEST(TipImage, LevelsAreAveragedFromTheFullPicture) {
    const CImage32 picture = Picture(100, 60);
    CBrushTipImage tip;
    ASSERT_TRUE(tip.SetImage(picture, L"", 0));
    EXPECT_TRUE(SamePixels(tip.image, picture));
    for (int k = 1; k <= 7; ++k) {
        SCOPED_TRACE(k);
        CImage32 want32(tip.levels32[k]->Width(), tip.levels32[k]->Height());
        Fill(want32, 0u);
        ASSERT_TRUE(
            ResampleImage32(want32, picture, 0, 0, want32.Width(), want32.Height(), kResampleArea));
        EXPECT_TRUE(SamePixels(*tip.levels32[k], want32));
        CImage8 want8(want32.Width(), want32.Height());
        Fill(want8, uint8_t(0));
        ASSERT_TRUE(
            ResampleImage8(want8, tip.mask, 0, 0, want8.Width(), want8.Height(), kResampleArea));
        EXPECT_TRUE(SamePixels(*tip.levels8[k], want8));
    }
    // Averaging the previous level instead would differ: the check above can tell them apart.
    CImage32 fromPrevious(tip.levels32[2]->Width(), tip.levels32[2]->Height());
    Fill(fromPrevious, 0u);
    ResampleImage32(fromPrevious, *tip.levels32[1], 0, 0, 25, 15, kResampleArea);
    EXPECT_FALSE(SamePixels(*tip.levels32[2], fromPrevious));
}

TEST(TipImage, BuildLevelBelowOnePixelFades) {
    CImage32 level0 = Solid(3, 3, 0xFF102030u), previous = Solid(1, 1, 0xC8112233u);
    CImage32 level(1, 1);
    ASSERT_TRUE(BuildTipLevel32(level, level0, previous));
    EXPECT_EQ(*level.PixelPtr(0, 0), 0x32112233u);  // 200 >> 2 = 50
    CImage8 mask0(3, 3), previous8(1, 1), level8(1, 1);
    Fill(mask0, uint8_t(9));
    Fill(previous8, uint8_t(3));
    ASSERT_TRUE(BuildTipLevel8(level8, mask0, previous8));
    EXPECT_EQ(*level8.PixelPtr(0, 0), 0);
    // Above one pixel the level is averaged from level 0, whatever the previous level holds.
    CImage32 twoByOne = Solid(2, 1, 0xFFFFFFFFu), level2(1, 1);
    ASSERT_TRUE(BuildTipLevel32(level2, level0, twoByOne));
    EXPECT_EQ(*level2.PixelPtr(0, 0), 0xFF102030u);
}

TEST(TipImage, MaskIsInkOverWhite) {
    struct TCase {
        uint32_t pixel;
        int mask;
    };
    const TCase cases[] = {
        {0xFF000000u, 255},  // opaque black: full ink
        {0xFFFFFFFFu, 0},    // opaque white: none
        {0x00000000u, 0},    // clear: none
        {0x00FF00FFu, 0},    // clear whatever its colour
        {0x80000000u, 128},  // half black over white: 127 luma
        {0xFF808080u, 127},
    };
    CImage32 picture(6, 1);
    for (int i = 0; i < 6; ++i) *picture.PixelPtr(i, 0) = cases[i].pixel;
    CBrushTipImage tip;
    ASSERT_TRUE(tip.SetImage(picture, L"", 0));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(*tip.mask.PixelPtr(i, 0), cases[i].mask) << std::hex << cases[i].pixel;
    EXPECT_EQ(tip.hasAlpha, 1);
}

TEST(TipImage, MaskMatchesTheBlendForEveryAlphaAndChannel) {
    // Each channel value with each alpha, spread over the three channels.
    CImage32 picture(256, 256);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            *picture.PixelPtr(c, a) =
                uint32_t(a) << 24 | uint32_t(c) << 16 | uint32_t(255 - c) << 8 | uint32_t(c / 3);
    CBrushTipImage tip;
    ASSERT_TRUE(tip.SetImage(picture, L"", 0));
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(*tip.mask.PixelPtr(c, a), ReferenceMask(*picture.PixelPtr(c, a)))
                << "a " << a << " c " << c;
}

// Rows are taken eight pixels at a time and the rest one by one: widths on either side of the
// step, with the one translucent pixel in each place.
TEST(TipImage, MaskAndAlphaFlagAcrossRowWidths) {
    for (int w : {1, 7, 8, 9, 15, 16, 17, 23}) {
        for (int hole = 0; hole < w; ++hole) {
            CImage32 picture = Picture(w, 2, uint32_t(w * 31 + hole));
            for (int x = 0; x < w; ++x) {
                *picture.PixelPtr(x, 0) |= 0xFF000000u;
                *picture.PixelPtr(x, 1) |= 0xFF000000u;
            }
            *picture.PixelPtr(hole, 1) &= 0xFEFFFFFFu;
            CBrushTipImage tip;
            ASSERT_TRUE(tip.SetImage(picture, L"", 0));
            EXPECT_EQ(tip.hasAlpha, 1) << w << " " << hole;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(*tip.mask.PixelPtr(x, y), ReferenceMask(*picture.PixelPtr(x, y)))
                        << w << " " << x;
        }
        CBrushTipImage opaque;
        ASSERT_TRUE(opaque.SetImage(Solid(w, 2, 0xFF123456u), L"", 0));
        EXPECT_EQ(opaque.hasAlpha, 0) << w;
    }
}

TEST(TipImage, AlphaFlagOnTheLastTranslucentValue) {
    for (const auto& c :
         {std::make_pair(255u, 0), std::make_pair(254u, 1), std::make_pair(0u, 1)}) {
        CImage32 picture = Solid(9, 5, 0xFF336699u);
        *picture.PixelPtr(8, 4) = c.first << 24 | 0x336699u;
        CBrushTipImage tip;
        ASSERT_TRUE(tip.SetImage(picture, L"", 0));
        EXPECT_EQ(tip.hasAlpha, c.second) << c.first;
    }
    // A later opaque picture clears the flag again.
    CBrushTipImage tip;
    ASSERT_TRUE(tip.SetImage(Solid(4, 4, 0x10000000u), L"", 0));
    EXPECT_EQ(tip.hasAlpha, 1);
    ASSERT_TRUE(tip.SetImage(Solid(4, 4, 0xFF000000u), L"", 0));
    EXPECT_EQ(tip.hasAlpha, 0);
}

TEST(TipImage, SetImageAgainResizesEverything) {
    CBrushTipImage tip;
    ASSERT_TRUE(tip.SetImage(Picture(300, 7), L"a", 1));
    ASSERT_TRUE(tip.SetImage(Picture(5, 9), L"b", 2));
    EXPECT_EQ(tip.Width(), 5);
    EXPECT_EQ(tip.Height(), 9);
    EXPECT_EQ(tip.mask.Width(), 5);
    EXPECT_EQ(tip.levels32[1]->Width(), 3);
    EXPECT_EQ(tip.levels32[1]->Height(), 5);
    EXPECT_EQ(tip.levels8[4]->Width(), 1);
    // Its own picture as the source: rebuilt from the same pixels.
    const CImage32 before(tip.image);
    ASSERT_TRUE(tip.SetImage(tip.image, L"c", 4));
    EXPECT_TRUE(SamePixels(tip.image, before));
    EXPECT_EQ(tip.name, L"c");
    // One of its own levels as the source, which the decode resizes: the same tip as from a copy.
    ASSERT_TRUE(tip.SetImage(Picture(64, 48), L"d", 0));
    const CImage32 level1(*tip.levels32[1]);
    CBrushTipImage fromCopy;
    ASSERT_TRUE(fromCopy.SetImage(level1, L"", 0));
    ASSERT_TRUE(tip.SetImage(*tip.levels32[1], L"e", 0));
    EXPECT_TRUE(SamePixels(tip.image, level1));
    for (int k = 0; k < CBrushTipImage::kLevelCount; ++k) {
        EXPECT_TRUE(SamePixels(*tip.levels32[k], *fromCopy.levels32[k])) << k;
        EXPECT_TRUE(SamePixels(*tip.levels8[k], *fromCopy.levels8[k])) << k;
    }
}

TEST(TipImage, ThreadedBuildMatchesSerial) {
    // Large enough to be built on the thread pool; odd sides so that no level halves exactly.
    for (const auto& size : {std::make_pair(301, 157), std::make_pair(256, 256)}) {
        const CImage32 picture = Picture(size.first, size.second, 11);
        CBrushTipImage threaded, serial;
        SetMultiThreaded(true);
        ASSERT_TRUE(threaded.SetImage(picture, L"", 0));
        SetMultiThreaded(false);
        ASSERT_TRUE(serial.SetImage(picture, L"", 0));
        SetMultiThreaded(true);
        EXPECT_EQ(threaded.hasAlpha, serial.hasAlpha);
        for (int k = 0; k < CBrushTipImage::kLevelCount; ++k) {
            EXPECT_TRUE(SamePixels(*threaded.levels32[k], *serial.levels32[k])) << k;
            EXPECT_TRUE(SamePixels(*threaded.levels8[k], *serial.levels8[k])) << k;
        }
        // The serial build is the plain one: each level averaged from the full picture.
        CImage32 want(serial.levels32[3]->Width(), serial.levels32[3]->Height());
        ASSERT_TRUE(
            ResampleImage32(want, picture, 0, 0, want.Width(), want.Height(), kResampleArea));
        EXPECT_TRUE(SamePixels(*threaded.levels32[3], want));
    }
}

// True when the tip is the empty one pixel tip of a new image.
bool IsEmptyTip(const CBrushTipImage& tip) {
    for (int k = 0; k < CBrushTipImage::kLevelCount; ++k)
        if (tip.levels32[k]->Width() != 1 || tip.levels32[k]->Height() != 1 ||
            *tip.levels32[k]->PixelPtr(0, 0) != 0 || tip.levels8[k]->Width() != 1 ||
            tip.levels8[k]->Height() != 1 || *tip.levels8[k]->PixelPtr(0, 0) != 0)
            return false;
    return tip.name.empty() && tip.hasAlpha == 0 && tip.levels32[0] == &tip.image &&
           tip.levels8[0] == &tip.mask;
}

TEST(TipImageMemory, SetImageFailsToAnEmptyTip) {
    const CImage32 picture = Picture(40, 30);
    CBrushTipImage ref;
    ASSERT_TRUE(ref.SetImage(picture, L"x", 1));
    int failures = 0;
    for (int64_t n = 1;; ++n) {
        CBrushTipImage tip;
        ASSERT_TRUE(tip.SetImage(Picture(20, 20, 3), L"old", 2));
        ArmAllocationFailure(n);
        const bool ok = tip.SetImage(picture, L"x", 1);
        const int64_t passed = AllocationPointsPassed();
        DisarmAllocationFailure();
        if (passed < n) {
            ASSERT_TRUE(ok);
            break;
        }
        ++failures;
        ASSERT_FALSE(ok) << n;
        EXPECT_TRUE(IsEmptyTip(tip)) << n;
        // Still usable: the next decode succeeds and matches one that never failed.
        ASSERT_TRUE(tip.SetImage(picture, L"x", 1));
        for (int k = 0; k < CBrushTipImage::kLevelCount; ++k) {
            ASSERT_TRUE(SamePixels(*tip.levels32[k], *ref.levels32[k])) << n << " " << k;
            ASSERT_TRUE(SamePixels(*tip.levels8[k], *ref.levels8[k])) << n << " " << k;
        }
        ASSERT_LT(n, 100);
    }
    // The picture, its mask and the five levels of each above one pixel (those are inline).
    EXPECT_EQ(failures, 12);
}

TEST(TipImageMemory, AbsurdPictureSizeFails) {
    // A screen-like image claiming a size it has no pixels for cannot be copied in.
    struct THuge : CImage32 {
        THuge() : CImage32(NoStorage{}) {
            width = 1 << 20;
            height = 1 << 20;
        }
    } huge;
    CBrushTipImage tip;
    EXPECT_FALSE(tip.SetImage(huge, L"huge", 0));
    EXPECT_TRUE(IsEmptyTip(tip));
}

TEST(TipCache, SlotRules) {
    CBrushTipCache cache;
    EXPECT_EQ(cache.CountFilled(), 1);
    const CBrushTipImage* first = cache.GetImageAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width(), 1);
    const CImage32 picture = Picture(8, 4);
    EXPECT_FALSE(cache.LoadImage(picture, L"a", 64, 0));
    EXPECT_FALSE(cache.LoadImage(picture, L"a", -1, 0));
    EXPECT_EQ(cache.CountFilled(), 1);
    ASSERT_TRUE(cache.LoadImage(picture, L"a", 63, 5));
    ASSERT_TRUE(cache.LoadImageNoName(picture, 5, 6));
    EXPECT_EQ(cache.CountFilled(), 3);
    EXPECT_EQ(cache.GetImageAt(63)->name, L"a");
    EXPECT_EQ(cache.GetImageAt(63)->layerIndex, 5);
    EXPECT_TRUE(cache.GetImageAt(5)->name.empty());
    // Out of range counts as slot 0, an empty slot gives slot 0's image.
    double scale = 0.0;
    EXPECT_EQ(cache.GetImage(70, scale), first);
    EXPECT_EQ(cache.GetImage(-3, scale), first);
    EXPECT_EQ(cache.GetImage(7, scale), first);
    EXPECT_DOUBLE_EQ(scale, 1.0 / 8.0);
    EXPECT_EQ(cache.FindFilledSlot(0), 0);
    EXPECT_EQ(cache.FindFilledSlot(1), 5);
    EXPECT_EQ(cache.FindFilledSlot(2), 63);
    EXPECT_EQ(cache.FindFilledSlot(3), -1);
    EXPECT_EQ(cache.FindFilledSlot(-1), -1);
    cache.ClearExceptFirst();
    EXPECT_EQ(cache.CountFilled(), 1);
    EXPECT_EQ(cache.GetImageAt(63), first);
    // Loading slot 0 replaces its image.
    ASSERT_TRUE(cache.LoadImage(picture, L"z", 0, 0));
    EXPECT_EQ(cache.GetImageAt(0)->name, L"z");
    EXPECT_EQ(cache.CountFilled(), 1);
}

TEST(TipCache, RelativeScales) {
    CBrushTipCache cache;
    ASSERT_TRUE(cache.LoadImage(Picture(200, 120), L"big", 1, 0));
    ASSERT_TRUE(cache.LoadImage(Picture(30, 50), L"small", 2, 0));
    EXPECT_DOUBLE_EQ(cache.GetRelativeScale(1), 1.0);
    EXPECT_DOUBLE_EQ(cache.GetRelativeScale(2), 0.25);
    EXPECT_DOUBLE_EQ(cache.GetRelativeScale(0), 1.0 / 200.0);
    EXPECT_DOUBLE_EQ(cache.GetRelativeScale(3), 1.0);   // empty
    EXPECT_DOUBLE_EQ(cache.GetRelativeScale(64), 1.0);  // out of range
    EXPECT_DOUBLE_EQ(cache.GetRelativeScale(-1), 1.0);
    double scale = 0.0;
    EXPECT_EQ(cache.GetImage(2, scale)->name, L"small");
    EXPECT_DOUBLE_EQ(scale, 0.25);
    // With only the empty one pixel tip the largest side is 1.
    CBrushTipCache lone;
    EXPECT_DOUBLE_EQ(lone.GetRelativeScale(0), 1.0);
}

TEST(TipCacheMemory, LoadImageFailureEmptiesTheSlotOnly) {
    const CImage32 picture = Picture(30, 20);
    int failures = 0;
    for (int64_t n = 1;; ++n) {
        CBrushTipCache cache;
        ASSERT_TRUE(cache.LoadImage(Picture(10, 10), L"keep", 1, 0));
        ASSERT_TRUE(cache.LoadImage(Picture(10, 10), L"old", 2, 0));
        ArmAllocationFailure(n);
        const bool ok = cache.LoadImage(picture, L"new", 2, 0);
        const int64_t passed = AllocationPointsPassed();
        DisarmAllocationFailure();
        if (passed < n) {
            ASSERT_TRUE(ok);
            EXPECT_EQ(cache.GetImageAt(2)->name, L"new");
            break;
        }
        ++failures;
        ASSERT_FALSE(ok) << n;
        EXPECT_EQ(cache.CountFilled(), 2) << n;
        EXPECT_EQ(cache.FindFilledSlot(1), 1);
        EXPECT_EQ(cache.GetImageAt(2), cache.GetImageAt(0)) << n;  // the empty slot's stand-in
        EXPECT_EQ(cache.GetImageAt(1)->name, L"keep");
        // The cache stays usable.
        ASSERT_TRUE(cache.LoadImage(picture, L"again", 2, 0));
        EXPECT_EQ(cache.GetImageAt(2)->Width(), 30);
        ASSERT_LT(n, 100);
    }
    EXPECT_GT(failures, 0);
}

}  // namespace tip_image_test
}  // namespace neet
