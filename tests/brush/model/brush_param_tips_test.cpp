// A parameter set's view of its tip cache (counting, picking the n-th filled slot, tip order),
// path tips, and the texture copies with their accessors and strength.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "base/numeric/random.h"
#include "base/system/alloc_fault.h"
#include "brush/model/brush_param.h"
#include "brush/model/tip_image.h"
#include "image/plain/image_ops.h"
#include "image/plain/lut.h"
#include "image/plain/resample.h"

namespace neet {
namespace brush_param_tips_test {

// The colour is computed from the size, so pictures of different widths also differ in content: 6
// x 3 gives 6 * 3 + 3 = 21 in the low bits.
CImage32 Picture(int w, int h) {
    CImage32 img(w, h);
    Fill(img, 0xFF000000u | uint32_t(w * 3 + h));
    return img;
}

// A cache whose filled slots are exactly the given ones; the images are told apart by width.
void FillSlots(CBrushTipCache& cache, const std::vector<int>& filled) {
    // A new cache already has an image one pixel wide in slot 0. Widths of slot + 2 stay clear of
    // it and of each other: slot 5 gets a picture 7 wide.
    for (int slot : filled) ASSERT_TRUE(cache.LoadImage(Picture(slot + 2, 3), L"", slot, 0));
}

// No cache counts as 0 and a new cache as 1. Filling slots 4 and 9 makes 3, because the empty
// slots between them are not counted.
TEST(ParamTips, CountTipImages) {
    CBrushParam set;
    EXPECT_EQ(set.CountTipImages(), 0);
    CBrushTipCache cache;
    set.SetTipCache(&cache);
    EXPECT_EQ(set.CountTipImages(), 1);
    FillSlots(cache, {4, 9});
    EXPECT_EQ(set.CountTipImages(), 3);
}

TEST(ParamTips, CachedTipIsTheNthFilledSlot) {
    CBrushParam set;
    double scale = -1.0;
    // Without a cache there is nothing to pick from, so the result is null.
    EXPECT_EQ(set.GetCachedTip(0, scale), nullptr);
    CBrushTipCache cache;
    set.SetTipCache(&cache);
    FillSlots(cache, {1, 2});
    // Three slots in a row: 5 mod 3 is the third.
    EXPECT_EQ(set.GetCachedTip(5, scale), cache.GetImageAt(2));
    // With gaps the filled slots are searched: 0, 5 and 9 hold images.
    cache.ClearExceptFirst();
    FillSlots(cache, {5, 9});
    struct TCase {
        int n, slot;
    };
    // The index wraps over the three filled slots, not over slot numbers: 4 mod 3 = 1 picks the
    // second one, slot 5. Negative indexes wrap upwards, so -1 is the last, slot 9, and -3 is slot
    // 0; the plain C++ remainder would stay negative for -1.
    for (const TCase& c : {TCase{0, 0}, TCase{1, 5}, TCase{2, 9}, TCase{5, 9}, TCase{4, 5},
                           TCase{-1, 9}, TCase{-3, 0}}) {
        EXPECT_EQ(set.GetCachedTip(c.n, scale), cache.GetImageAt(c.slot)) << c.n;
        // The width confirms the picture itself: 1 for the initial image, 7 for slot 5 and 11 for
        // slot 9.
        EXPECT_EQ(set.GetCachedTip(c.n, scale)->Width(), c.slot == 0 ? 1 : c.slot + 2) << c.n;
    }
    set.GetCachedTip(1, scale);
    // Index 1 is slot 5, 7 wide, and the widest picture in the cache is 11, so the scale is the
    // picture's size relative to the largest one.
    EXPECT_DOUBLE_EQ(scale, 7.0 / 11.0);
}

TEST(ParamTips, CachedTipWithNothingFilled) {
    CBrushTipCache cache;
    // A failed load into slot 0 leaves a cache without any image.
    const CImage32 picture = Picture(20, 20);
    // Armed only after the picture exists, so that the failure hits an allocation inside LoadImage
    // and not the one for the picture.
    ArmAllocationFailure(1);
    EXPECT_FALSE(cache.LoadImage(picture, L"", 0, 0));
    DisarmAllocationFailure();
    // The failed load also costs slot 0 the image it had at the start, which makes the cache truly
    // empty.
    ASSERT_EQ(cache.CountFilled(), 0);
    CBrushParam set;
    set.SetTipCache(&cache);
    double scale = -1.0;
    EXPECT_EQ(set.GetCachedTip(7, scale), nullptr);
    // An empty cache still writes the scale: it goes from -1 to the neutral 1, although the
    // returned image is null.
    EXPECT_EQ(scale, 1.0);
    EXPECT_EQ(set.GetTipImage(0, scale), nullptr);
    EXPECT_EQ(set.CountTipImages(), 0);
}

TEST(ParamTips, TipImageByTipCount) {
    CBrushParam set;
    double scale = 0.0;
    EXPECT_EQ(set.GetTipImage(0, scale), nullptr);  // no cache
    CBrushTipCache cache;
    FillSlots(cache, {1, 2, 3});
    set.SetTipCache(&cache);
    set.EnsureTips(2);  // three tips
    // GetTipImage wraps by the number of tips, not by filled slots. With three tips and four
    // filled slots, 4 mod 3 = 1 picks slot 1, where wrapping by slots would give 0.
    EXPECT_EQ(set.GetTipImage(4, scale), cache.GetImageAt(1));
    EXPECT_EQ(set.GetTipImage(2, scale), cache.GetImageAt(2));
    // -1 means the last tip, index 2, and not the last filled slot, which is 3.
    EXPECT_EQ(set.GetTipImage(-1, scale), cache.GetImageAt(2));
    // Slot 2 is 4 wide and the widest, slot 3, is 5.
    EXPECT_DOUBLE_EQ(scale, 4.0 / 5.0);
    // With no tips there is no count to wrap by, so the result is null even though the cache still
    // has images.
    set.tips.clear();
    EXPECT_EQ(set.GetTipImage(4, scale), nullptr);
}

// Run over several seeds and counts, because a shuffle that loses or repeats an index may do so
// only for some of them.
TEST(ParamTips, TipIndexListIsAPermutation) {
    CBrushParam set;
    for (uint32_t seed : {1u, 77u, 2024u}) {
        for (int count : {1, 2, 3, 7, 64}) {
            SRand(seed);
            set.tips.assign(static_cast<size_t>(count), CBrushTip());
            set.BuildTipIndexList();
            ASSERT_EQ(set.tipIndexList.size(), static_cast<size_t>(count));
            // As many distinct values as tips, with smallest 0 and largest count - 1, leaves no
            // room for a gap or a repeat, so the list is a permutation.
            std::set<int32_t> seen(set.tipIndexList.begin(), set.tipIndexList.end());
            EXPECT_EQ(seen.size(), static_cast<size_t>(count)) << seed << " " << count;
            EXPECT_EQ(*seen.begin(), 0);
            EXPECT_EQ(*seen.rbegin(), count - 1);
        }
    }
    // Seven tips do get shuffled.
    SRand(5);
    set.tips.assign(7, CBrushTip());
    set.BuildTipIndexList();
    EXPECT_NE(set.tipIndexList, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    // No tips: an empty list, no division by zero.
    set.tips.clear();
    set.BuildTipIndexList();
    EXPECT_TRUE(set.tipIndexList.empty());
}

TEST(ParamTips, ParsePath) {
    TTipPath path;
    EXPECT_TRUE(path.ParsePath("M 0 0 L 10 0 L 10 20 Z"));
    EXPECT_EQ(path.parsed, 1);
    // The outline is scaled so that its longer side is 1 and is centred on the origin: the 10 x 20
    // triangle becomes 0.5 x 1.
    const TRectD b = path.outline.GetBounds();
    EXPECT_NEAR(b.w, 0.5, 1e-12);
    EXPECT_NEAR(b.h, 1.0, 1e-12);
    EXPECT_NEAR(b.x + b.w / 2, 0.0, 1e-12);
    EXPECT_NEAR(b.y + b.h / 2, 0.0, 1e-12);
    // The stored text itself can be parsed again.
    EXPECT_TRUE(path.ParsePath(path.uPath));
    // The argument of the call above was the member uPath itself, so ParsePath must not clear or
    // overwrite that text before it has been read.
    EXPECT_EQ(path.uPath, "M 0 0 L 10 0 L 10 20 Z");
    // A failed parse also discards the outline of the earlier success, so parsed and outline
    // cannot disagree.
    EXPECT_FALSE(path.ParsePath(""));
    EXPECT_EQ(path.parsed, 0);
    EXPECT_EQ(path.outline.GetSegmentCount(), 0);
    // Arcs are not read: the half-read outline is dropped.
    EXPECT_FALSE(path.ParsePath("M 0 0 L 5 5 A 1 1 0 0 0 3 3"));
    EXPECT_EQ(path.parsed, 0);
    EXPECT_EQ(path.outline.GetSegmentCount(), 0);
    // The rejected text is still stored; only the parsed flag and the outline show that it could
    // not be read.
    EXPECT_EQ(path.uPath, "M 0 0 L 5 5 A 1 1 0 0 0 3 3");
}

TEST(ParamTips, LoadPathTips) {
    CBrushParam set;
    set.tips.assign(5, CBrushTip());
    for (CBrushTip& tip : set.tips) tip.uType = kTipPath;
    // 0: already parsed, its outline left as it is even though the text changed.
    ASSERT_TRUE(set.tips[0].ParsePath("M 0 0 L 4 0 L 4 4 Z"));
    const int segments = set.tips[0].path.outline.GetSegmentCount();
    set.tips[0].path.uPath = "M 0 0 L 1 1";
    set.tips[1].path.uPath = "";                             // stays unparsed
    set.tips[2].path.uPath = "M 0 0 L 3 3 A 1 1 0 0 0 3 3";  // not read
    set.tips[3].path.uPath = "M 2 2 L 6 2 L 6 4";            // good
    set.tips[4].uType = kTipCircle;                          // not a path tip
    // Only path tips that are not parsed yet are tried, each on its own: the unreadable text of
    // tip 2 does not keep tip 3 from being parsed.
    set.LoadPathTips();
    EXPECT_EQ(set.tips[0].path.parsed, 1);
    EXPECT_EQ(set.tips[0].path.outline.GetSegmentCount(), segments);
    EXPECT_EQ(set.tips[0].path.uPath, "M 0 0 L 1 1");
    EXPECT_EQ(set.tips[1].path.parsed, 0);
    EXPECT_EQ(set.tips[2].path.parsed, 0);
    EXPECT_EQ(set.tips[2].path.outline.GetSegmentCount(), 0);
    EXPECT_EQ(set.tips[3].path.parsed, 1);
    // The points (2,2), (6,2) and (6,4) span 4 x 2. Divided by the longer side that is 1 x 0.5,
    // and centring puts the corner at (-0.5, -0.25), so the original offset is gone.
    const TRectD b = set.tips[3].path.outline.GetBounds();
    EXPECT_NEAR(b.x, -0.5, 1e-12);
    EXPECT_NEAR(b.w, 1.0, 1e-12);
    EXPECT_NEAR(b.y, -0.25, 1e-12);
    EXPECT_NEAR(b.h, 0.5, 1e-12);
    EXPECT_EQ(set.tips[4].path.parsed, 0);
}

// A 4 x 2 texture of distinct densities.
struct TTexture : CImage8 {
    TTexture() : CImage8(4, 2) {
        const uint8_t v[8] = {0, 40, 80, 120, 160, 200, 240, 255};
        // Fills row by row: index 5 goes to column 1 of row 1, which is 200.
        for (int i = 0; i < 8; ++i) *PixelPtr(i % 4, i / 4) = v[i];
    }
};

// Reads row by row from the top left, the same order in which TTexture is filled, and widens to
// int for the arithmetic in Inverse.
std::vector<int> Pixels(const CImage8& img) {
    std::vector<int> out;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) out.push_back(*img.PixelPtr(x, y));
    return out;
}

// Takes its list by value, so the caller's expected pixels stay unchanged and can be used again.
std::vector<int> Inverse(std::vector<int> v) {
    for (int& x : v) x = 255 - x;
    return v;
}

TEST(ParamTexture, RebuildSizes) {
    TTexture source;
    CImage8 scaled, mask;
    CBrushParam set;
    set.SetImages(&source, &scaled, &mask);
    // SetImages builds both copies itself; no RebuildTexture call was needed for these to match.
    // The mask is the scaled copy with each value v turned into 255 - v.
    EXPECT_EQ(Pixels(scaled), Pixels(source));
    EXPECT_EQ(Pixels(mask), Inverse(Pixels(source)));
    struct TCase {
        double mul;
        int w, h, mode;
    };
    // The size is the source's 4 x 2 times the factor, cut to whole pixels: 0.7 gives 2.8 x 1.4
    // and so 2 x 1. Factors below 1 use area resampling and those above 1 bilinear.
    for (const TCase& c : {TCase{0.5, 2, 1, kResampleArea}, TCase{2.0, 8, 4, kResampleBilinear},
                           TCase{1.5, 6, 3, kResampleBilinear}, TCase{0.7, 2, 1, kResampleArea}}) {
        set.textureSizeMul = c.mul;
        ASSERT_TRUE(set.RebuildTexture()) << c.mul;
        ASSERT_EQ(scaled.Width(), c.w) << c.mul;
        ASSERT_EQ(scaled.Height(), c.h) << c.mul;
        CImage8 want(c.w, c.h);
        Fill(want, uint8_t(0));
        ASSERT_TRUE(ResampleImage8(want, source, 0, 0, c.w, c.h, c.mode));
        EXPECT_EQ(Pixels(scaled), Pixels(want)) << c.mul;
        EXPECT_EQ(Pixels(mask), Inverse(Pixels(want))) << c.mul;
    }
    // Halving averages pairs; doubling repeats pixels.
    set.textureSizeMul = 0.5;
    ASSERT_TRUE(set.RebuildTexture());
    EXPECT_EQ(scaled.Width(), 2);
    set.textureSizeMul = 2.0;
    ASSERT_TRUE(set.RebuildTexture());
    // Each source pixel covers a 2 x 2 block, so (7,3) and (6,3) both come from source (3,1),
    // which is 255, and (2,0) comes from (1,0), which is 40.
    EXPECT_EQ(*scaled.PixelPtr(7, 3), 255);
    EXPECT_EQ(*scaled.PixelPtr(6, 3), 255);
    EXPECT_EQ(*scaled.PixelPtr(2, 0), 40);
}

TEST(ParamTexture, BrightnessContrastAndInvert) {
    TTexture source;
    CImage8 scaled, mask;
    CBrushParam set;
    set.uBrightness = 30;
    set.uContrast = 50;
    set.SetImages(&source, &scaled, &mask);
    // Brighter paper is less ink: the density table is built with the brightness negated.
    uint8_t table[256];
    MakeBrightnessContrastTable8(-30, 50, table);
    std::vector<int> want;
    for (int v : Pixels(source)) want.push_back(table[v]);
    EXPECT_EQ(Pixels(scaled), want);
    EXPECT_EQ(Pixels(mask), Inverse(want));
    // Changing a field does not touch the copies; RebuildTexture has to run afterwards. Inversion
    // comes after the brightness table, so scaled and mask simply trade contents.
    set.uInvert = 1;
    ASSERT_TRUE(set.RebuildTexture());
    EXPECT_EQ(Pixels(scaled), Inverse(want));
    EXPECT_EQ(Pixels(mask), want);
    // An absurd brightness saturates instead of overflowing on negation.
    set.uInvert = 0;
    set.uContrast = 0;
    // The smallest int32_t has no positive counterpart, so the value must be limited before it is
    // negated. The result is full density, 255, even where the source is 0.
    set.uBrightness = std::numeric_limits<int32_t>::min();
    ASSERT_TRUE(set.RebuildTexture());
    EXPECT_EQ(Pixels(scaled), std::vector<int>(8, 255));
}

TEST(ParamTexture, RebuildNeedsSourceAndScaled) {
    TTexture source;
    CImage8 scaled(3, 3), mask(5, 5);
    Fill(scaled, uint8_t(9));
    CBrushParam set;
    set.SetImages(nullptr, &scaled, &mask);
    // Having no source is not a failure: the call returns true and leaves the scaled image as it
    // was, 3 wide and filled with 9.
    EXPECT_TRUE(set.RebuildTexture());
    EXPECT_EQ(scaled.Width(), 3);
    EXPECT_EQ(*scaled.PixelPtr(0, 0), 9);
    set.SetImages(&source, nullptr, &mask);
    // Without a scaled image the mask is not built either, since it is derived from the scaled
    // copy; it keeps its width of 5.
    EXPECT_EQ(mask.Width(), 5);
    // Without a mask the scaled copy is still made.
    set.SetImages(&source, &scaled, nullptr);
    EXPECT_EQ(Pixels(scaled), Pixels(source));
}

TEST(ParamTexture, BadSizeFactors) {
    TTexture source;
    CImage8 scaled, mask;
    CBrushParam set;
    set.SetImages(&source, &scaled, &mask);
    for (double mul : {std::nan(""), std::numeric_limits<double>::infinity(), 0.0, -2.0}) {
        set.textureSizeMul = mul;
        EXPECT_TRUE(set.RebuildTexture()) << mul;  // taken as 1
        EXPECT_EQ(Pixels(scaled), Pixels(source)) << mul;
    }
    // A size that cannot be had: false and both copies empty.
    set.textureSizeMul = 1e12;
    EXPECT_FALSE(set.RebuildTexture());
    // An emptied copy is a single pixel of value 0, so it can still be read.
    EXPECT_EQ(Pixels(scaled), std::vector<int>{0});
    EXPECT_EQ(Pixels(mask), std::vector<int>{0});
    // The source was not harmed by the failure, so a usable factor brings both copies back.
    set.textureSizeMul = 1.0;
    EXPECT_TRUE(set.RebuildTexture());
    EXPECT_EQ(Pixels(scaled), Pixels(source));
}

TEST(ParamTexture, RebuildOutOfMemory) {
    CImage8 source(40, 20), scaled, mask;
    Fill(source, uint8_t(77));
    CBrushParam set;
    set.textureSizeMul = 0.5;
    int failures = 0;
    // Fails the first allocation, then the second, and so on, until a rebuild gets through with
    // fewer than n allocations. That covers each point of failure without knowing how many there
    // are.
    for (int64_t n = 1;; ++n) {
        CImage8 freshScaled, freshMask;
        // The pointers are set directly because SetImages would rebuild at once, before the
        // failure is armed.
        set.textureSource = &source;
        set.textureScaled = &freshScaled;
        set.textureMask = &freshMask;
        ArmAllocationFailure(n);
        const bool ok = set.RebuildTexture();
        const int64_t passed = AllocationPointsPassed();
        // Disarmed before any check, so that allocations made by the checks themselves cannot
        // fail.
        DisarmAllocationFailure();
        // Fewer than n points passed means the armed failure never came due and the rebuild ran
        // undisturbed.
        if (passed < n) {
            ASSERT_TRUE(ok);
            EXPECT_EQ(freshScaled.Width(), 20);
            // Half of 40 x 20 is 20 x 10, so (19,9) is the last pixel, and the mask value is 255 -
            // 77 = 178.
            EXPECT_EQ(*freshMask.PixelPtr(19, 9), 178);
            break;
        }
        ++failures;
        ASSERT_FALSE(ok) << n;
        EXPECT_EQ(Pixels(freshScaled), std::vector<int>{0}) << n;
        EXPECT_EQ(Pixels(freshMask), std::vector<int>{0}) << n;
        // Stops the loop, which has no end condition of its own, if the rebuild never succeeds.
        ASSERT_LT(n, 50);
    }
    // At least two different allocations must have failed, or the loop would have shown little
    // about partly finished rebuilds.
    EXPECT_GE(failures, 2);
}

// Target 0 offers the copies through GetTextureImage, target 1 through GetTextureBuffer, and any
// other value through both. The flag picks the mask instead of the scaled copy.
TEST(ParamTexture, AccessorsByTarget) {
    TTexture source;
    CImage8 scaled, mask;
    CBrushParam set;
    set.SetImages(&source, &scaled, &mask);
    set.uTarget = 0;
    EXPECT_EQ(set.GetTextureImage(false), &scaled);
    EXPECT_EQ(set.GetTextureImage(true), &mask);
    EXPECT_EQ(set.GetTextureBuffer(false), nullptr);
    EXPECT_EQ(set.GetTextureBuffer(true), nullptr);
    set.uTarget = 1;
    EXPECT_EQ(set.GetTextureImage(false), nullptr);
    EXPECT_EQ(set.GetTextureImage(true), nullptr);
    EXPECT_EQ(set.GetTextureBuffer(false), &scaled);
    EXPECT_EQ(set.GetTextureBuffer(true), &mask);
    set.uTarget = 2;  // any other target: both
    EXPECT_EQ(set.GetTextureImage(true), &mask);
    EXPECT_EQ(set.GetTextureBuffer(false), &scaled);
}

TEST(ParamTexture, Effect255) {
    CBrushParam set;
    set.uEffect = 0.5;
    set.uTarget = 1;
    // The product is cut, not rounded: 0.5 x 255 = 127.5 gives 127.
    EXPECT_EQ(set.GetTextureEffect255(), 127);
    // The stroke target ignores the control; the dab target multiplies by it.
    set.uEffectControl.inputs[kControlPressure] = 1;
    set.uEffectControl.ReleaseTables();
    set.SetControlInput(0.5, 0.0);
    EXPECT_EQ(set.GetTextureEffect255(), 127);
    // For target 0 the control counts. Its default curve is falling, and at pressure 0.5 that
    // gives 0.5 as well, hence 0.5 x 0.5 = 0.25.
    set.uTarget = 0;
    EXPECT_EQ(set.GetTextureEffect255(), 63);  // 0.25 x 255 = 63.75
    // With no input flag set the control contributes a factor of 1, whatever pressure is stored.
    set.uEffectControl.inputs[kControlPressure] = 0;
    EXPECT_EQ(set.GetTextureEffect255(), 127);
    set.uEffect = 1.0;
    EXPECT_EQ(set.GetTextureEffect255(), 255);
    // No strength outside 0..255.
    for (double e : {std::nan(""), -0.5, 7.0, std::numeric_limits<double>::infinity()}) {
        set.uEffect = e;
        const int32_t v = set.GetTextureEffect255();
        EXPECT_GE(v, 0) << e;
        EXPECT_LE(v, 255) << e;
    }
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the
    // conversion; the result is no effect at all.
    set.uEffect = std::nan("");
    EXPECT_EQ(set.GetTextureEffect255(), 0);
}

}  // namespace brush_param_tips_test
}  // namespace neet
