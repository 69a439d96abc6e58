// The tip stamp of one dab: the halved level it is drawn from, its size and place, its mirror for
// flipped dabs, its cut by the selection, and the refusal of tips and numbers it cannot draw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "brush/engine/brush_engine.h"
#include "brush/engine/dab_stamp.h"
#include "brush/model/brush_info.h"
#include "brush/model/tip_image.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "tip_test_tips.h"

namespace neet {
namespace tip_stamp_prep_test {

// Checks the preparation of a dab's tip stamp from the inside out. The two free functions that
// pick a halved level and measure the turned box run first, over tables of numbers.
// PrepareTipStamp then runs whole on a fixture that holds a brush, an engine with an origin and
// one dab; its tests change the dab, prepare a stamp and read back size, place and pixels. Most of
// those tests call Attach() first, because without a tip cache the brush yields no stamp. The last
// tests skip the brush, fill a stamp by hand and pass it to MaskStamp with a selection that ends
// inside it.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kPi = 3.14159265358979323846;

// The first two fields go in, the last two are expected back. The level scale makes up for the
// halving: s times 2 to the power of the level, so 0.3 on level 1 is drawn at 0.6 and 0.0006 on
// level 10 at 0.6144. With useLevels off, the level stays 0 and s passes through unchanged.
struct TLevelCase {
    double s;
    bool useLevels;
    int level;
    double levelScale;
};

// Above a half, level 0; from a half down the smallest k with s > 0.5^(k + 1), exactly on each
// threshold the next level; level 10 when even that is too big.
const TLevelCase kLevels[] = {
    {1.7, true, 0, 1.7},        {0.6, true, 0, 0.6},        {0.5, true, 1, 1.0},
    {0.3, true, 1, 0.6},        {0.25, true, 2, 1.0},       {0.2, true, 2, 0.8},
    {0.0006, true, 10, 0.6144}, {0.0004, true, 10, 0.4096}, {0.0, true, 10, 0.0},
    {0.3, false, 0, 0.3},       {0.0004, false, 0, 0.0004},
};

TEST(TipStampLevel, PicksTheLevelAndItsScale) {
    for (const TLevelCase& c : kLevels) {
        // Both results start at -1, which no case expects, so an output left unwritten fails.
        int level = -1;
        double l = -1.0;
        PickStampMipLevel(c.s, c.useLevels, level, l);
        EXPECT_EQ(level, c.level) << "s " << c.s;
        EXPECT_DOUBLE_EQ(l, c.levelScale) << "s " << c.s;
    }
}

// The tip's size, scale and angle in radians go in; width and height are the box expected around
// the turned tip.
struct TSizeCase {
    int w, h;
    double scale, angle;
    int width, height;
};

// A side of the box is the sum of both tip sides projected on it: 10 * cos 45° + 10 * sin 45° =
// 14.14 for the turned square. In the quarter turn cos(kPi / 2) comes out near 6e-17 instead of 0,
// so a bare ceil could make 49 of the 48. In the last case the box is about 0.001 wide and still
// gets one pixel.
const TSizeCase kSizes[] = {
    {64, 48, 1.0, 0.0, 64, 48},     {64, 48, 0.5, 0.0, 32, 24},
    {64, 48, 0.7, 0.0, 45, 34},      // 44.8 and 33.6 rounded up
    {64, 48, 1.0, kPi / 2, 48, 64},  // a quarter turn is not a pixel wider for rounding noise
    {10, 10, 1.0, kPi / 4, 15, 15},  // 14.14 rounded up
    {1, 1, 0.001, 0.3, 1, 1},
};

TEST(TipStampSize, RotatedBoxRoundedUp) {
    for (const TSizeCase& c : kSizes) {
        int w = -1, h = -1;
        GetRotatedStampSize(c.w, c.h, c.scale, c.angle, w, h);
        EXPECT_EQ(w, c.width) << c.w << "x" << c.h << " scale " << c.scale << " angle " << c.angle;
        EXPECT_EQ(h, c.height) << c.w << "x" << c.h << " scale " << c.scale << " angle " << c.angle;
    }
}

// Refusal means both sides are written as 0, not left as they were, hence the -1 before the call.
// The scale of 1e6 is a valid number, but it would ask for a stamp 64 million pixels wide.
TEST(TipStampSize, BrokenInputGivesNoStamp) {
    const TSizeCase bad[] = {{0, 48, 1.0, 0.0, 0, 0},  {64, 0, 1.0, 0.0, 0, 0},
                             {64, 48, 0.0, 0.0, 0, 0}, {64, 48, -1.0, 0.0, 0, 0},
                             {64, 48, 1e6, 0.0, 0, 0}, {64, 48, 1.0, kNan, 0, 0},
                             {64, 48, kNan, 0.0, 0, 0}};
    for (const TSizeCase& c : bad) {
        int w = -1, h = -1;
        GetRotatedStampSize(c.w, c.h, c.scale, c.angle, w, h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
}

class TipStampPrep : public ::testing::Test {
protected:
    // The dab is given the addresses of input and settings, so all three live together in the
    // fixture. A tip size of 32 on the 64 wide picture gives the scale 0.5, and the fractions in x
    // and y make the truncation to whole pixels visible.
    TipStampPrep() : picture(64, 48), dab(&input, &settings) {
        brush.SetType(kBrushBitmap);
        input.SetBrush(&brush);
        engine.originX = 10;
        engine.originY = 20;
        test::DrawGradientEllipse(picture);
        dab.x = 100.3;
        dab.y = 50.7;
        dab.tipSize = 32.0;
    }

    // Kept out of the constructor so that a test can also run on a brush without a tip, or with a
    // different picture. AttachTips hands the brush a plain pointer and returns the ownership, so
    // the result has to be stored for as long as the brush uses it.
    void Attach() { cache = test::AttachTips(brush, &picture, 1); }

    CBrushInfo brush;
    CStrokeInput input;
    TStrokeSettings settings;
    CBrushEngine engine;
    CImage32 picture;
    std::unique_ptr<CBrushTipCache> cache;
    TDabContext dab;
};

TEST_F(TipStampPrep, NoTipImageNoStamp) {
    TTipStamp stamp;
    // The third argument chooses between the mono8 and the colour32 picture; the fifth, when true,
    // asks for the measurements alone.
    EXPECT_FALSE(brush.PrepareTipStamp(dab, engine, true, stamp, false, true));
    EXPECT_EQ(stamp.mono8, nullptr);
    EXPECT_EQ(stamp.colour32, nullptr);
    EXPECT_EQ(stamp.width, 0);
    // A fresh cache holds only the blank first slot: a stamp with nothing in it.
    CBrushTipCache blank;
    brush.GetParam(0).SetTipCache(&blank);
    ASSERT_TRUE(brush.PrepareTipStamp(dab, engine, true, stamp, false, true));
    for (int y = 0; y < stamp.height; ++y)
        for (int x = 0; x < stamp.width; ++x) EXPECT_EQ(*stamp.mono8->PixelPtr(x, y), 0);
    // The blank cache is a local and dies before the fixture's brush does, so the brush must let
    // go of it here.
    brush.GetParam(0).SetTipCache(nullptr);
}

TEST_F(TipStampPrep, SizePlaceAndWorkOffset) {
    Attach();
    TTipStamp stamp;
    // s = 32 / 64 = 0.5: level 1 (32 x 24) at scale 1.
    ASSERT_TRUE(brush.PrepareTipStamp(dab, engine, true, stamp, false, true));
    EXPECT_TRUE(stamp.mono);
    ASSERT_NE(stamp.mono8, nullptr);
    EXPECT_EQ(stamp.colour32, nullptr);
    EXPECT_EQ(stamp.width, 32);
    EXPECT_EQ(stamp.height, 24);
    EXPECT_EQ(stamp.mono8->Width(), 32);
    EXPECT_EQ(stamp.mono8->Height(), 24);
    // Half the stamp is taken off the dab's centre: 100.3 - 16 = 84.3 and 50.7 - 12 = 38.7, cut to
    // 84 and 38 below.
    EXPECT_DOUBLE_EQ(stamp.x, 100.3 - 16);
    EXPECT_DOUBLE_EQ(stamp.y, 50.7 - 12);
    EXPECT_EQ(stamp.ix, 84);
    EXPECT_EQ(stamp.iy, 38);
    // The work offset is the negated document position of the stamp's corner: origin 10 plus 84
    // gives -94. Adding it to a document column gives the column within the stamp.
    EXPECT_EQ(stamp.workOffsetX, -10 - 84);
    EXPECT_EQ(stamp.workOffsetY, -20 - 38);
    EXPECT_EQ(stamp.Box(), TRect(84, 38, 32, 24));
    // The ellipse is in the middle, nothing in the corners.
    EXPECT_GT(*stamp.mono8->PixelPtr(16, 12), 100);
    EXPECT_EQ(*stamp.mono8->PixelPtr(0, 0), 0);

    // The colour form, measured only: the box without a picture.
    ASSERT_TRUE(brush.PrepareTipStamp(dab, engine, false, stamp, true, true));
    // The stamp still held the mono picture of the first call, so this also checks that a reused
    // stamp drops it.
    EXPECT_FALSE(stamp.mono);
    EXPECT_EQ(stamp.mono8, nullptr);
    EXPECT_EQ(stamp.colour32, nullptr);
    EXPECT_EQ(stamp.width, 32);
    ASSERT_TRUE(brush.PrepareTipStamp(dab, engine, false, stamp, false, false));
    ASSERT_NE(stamp.colour32, nullptr);
    EXPECT_EQ(stamp.colour32->Width(), 32);
    EXPECT_EQ(*stamp.colour32->PixelPtr(16, 12) >> 24, 255u);
}

TEST_F(TipStampPrep, NegativePositionTruncatesTowardZero) {
    Attach();
    dab.x = -20.5;  // x = -36.5
    TTipStamp stamp;
    ASSERT_TRUE(brush.PrepareTipStamp(dab, engine, true, stamp, true, true));
    // The corner is -20.5 - 16 = -36.5. Truncation gives -36 where floor would give -37, and the
    // work offset has to follow the same number: -10 + 36 = 26.
    EXPECT_EQ(stamp.ix, -36);
    EXPECT_EQ(stamp.workOffsetX, -10 + 36);
}

TEST_F(TipStampPrep, RotatedStampHoldsTheTurnedBox) {
    Attach();
    dab.tipSize = 64.0;  // s = 1, level 0
    // A quarter turn swaps the sides, 64 x 48 becoming 48 x 64, so the stamp's size must come from
    // the turned box and not from the level's.
    dab.angle = kPi / 2;
    TTipStamp stamp;
    ASSERT_TRUE(brush.PrepareTipStamp(dab, engine, true, stamp, false, true));
    EXPECT_EQ(stamp.width, 48);
    EXPECT_EQ(stamp.height, 64);
}

// The same stamp from the picture mirrored beforehand.
TEST_F(TipStampPrep, FlippedStampIsTheMirrorImage) {
    CImage32 mirrored(picture.Width(), picture.Height());
    // The mirror works in place, so it gets a copy and the fixture's picture stays as the original
    // for the flipped stamp.
    Paste(mirrored, 0, 0, picture);
    MirrorHorizontal(mirrored);
    CBrushTipCache other;
    other.LoadImage(mirrored, L"mirror", 0, 0);
    Attach();
    settings.antiAlias = 0;
    dab.tipSize = 64.0;
    dab.x = 100.0;
    dab.y = 50.0;
    for (double angle : {0.0, 0.4, -1.1}) {
        dab.flip = 1;
        dab.angle = angle;
        TTipStamp flipped;
        ASSERT_TRUE(brush.PrepareTipStamp(dab, engine, true, flipped, false, true));
        // The flipped dab turns the other way: the mirrored picture turned by -angle.
        brush.GetParam(0).SetTipCache(&other);
        dab.flip = 0;
        // Mirroring reverses the sense of a turn, so the reference needs the opposite angle to
        // match the flipped dab.
        dab.angle = -angle;
        TTipStamp reference;
        ASSERT_TRUE(brush.PrepareTipStamp(dab, engine, true, reference, false, true));
        // The original picture goes back before the plain stamp below and before the next angle,
        // both of which draw from it.
        brush.GetParam(0).SetTipCache(cache.get());
        // The loops read both pictures with one set of bounds, so unequal sizes must end the test
        // first.
        ASSERT_EQ(flipped.width, reference.width);
        ASSERT_EQ(flipped.height, reference.height);
        int differing = 0;
        for (int y = 0; y < flipped.height; ++y)
            for (int x = 0; x < flipped.width; ++x)
                differing += *flipped.mono8->PixelPtr(x, y) != *reference.mono8->PixelPtr(x, y);
        EXPECT_EQ(differing, 0) << "angle " << angle;
        // And it is not the unflipped stamp (the picture is not symmetric).
        dab.angle = angle;
        // Flip is still 0 here. The box is equally large for an angle and its negative, so the
        // flipped stamp's bounds also fit this one.
        TTipStamp plain;
        ASSERT_TRUE(brush.PrepareTipStamp(dab, engine, true, plain, false, true));
        int same = 0;
        for (int y = 0; y < flipped.height; ++y)
            for (int x = 0; x < flipped.width; ++x)
                same += *flipped.mono8->PixelPtr(x, y) == *plain.mono8->PixelPtr(x, y);
        // One differing pixel is enough; without this check a painter that ignored the flip for a
        // symmetric result would go unnoticed.
        EXPECT_LT(same, flipped.width * flipped.height);
    }
}

TEST_F(TipStampPrep, MipLevelFollowsTheScale) {
    Attach();
    TTipStamp stamp;
    // s = 0.3: level 1 (32 x 24) drawn at 0.6.
    dab.tipSize = 0.3 * 64;
    ASSERT_TRUE(brush.PrepareTipStamp(dab, engine, true, stamp, false, true));
    EXPECT_EQ(stamp.width, 20);   // ceil(32 * 0.6 = 19.2)
    EXPECT_EQ(stamp.height, 15);  // ceil(24 * 0.6 = 14.4)
    // s = 0.0004: level 10 (1 x 1) drawn at 0.4096, still one pixel.
    dab.tipSize = 0.0004 * 64;
    ASSERT_TRUE(brush.PrepareTipStamp(dab, engine, true, stamp, false, true));
    EXPECT_EQ(stamp.width, 1);
    EXPECT_EQ(stamp.height, 1);
}

TEST_F(TipStampPrep, BadNumbersGiveNoStamp) {
    Attach();
    const double sizes[] = {0.0, -5.0, kNan, 1e6, std::numeric_limits<double>::infinity()};
    for (double size : sizes) {
        dab.tipSize = size;
        TTipStamp stamp;
        // A new stamp for each size shows that a refused call leaves no picture behind.
        EXPECT_FALSE(brush.PrepareTipStamp(dab, engine, true, stamp, false, true)) << size;
        EXPECT_EQ(stamp.mono8, nullptr);
    }
    dab.tipSize = 20.0;
    dab.angle = kNan;
    TTipStamp stamp;
    EXPECT_FALSE(brush.PrepareTipStamp(dab, engine, true, stamp, false, true));
    // Each bad value is put right before the next one is set, so every refusal has a single cause.
    dab.angle = 0.0;
    dab.x = kNan;
    EXPECT_FALSE(brush.PrepareTipStamp(dab, engine, true, stamp, false, true));
    // Finite, but far beyond the range of int, where a conversion to a pixel position would be
    // undefined.
    dab.x = 1e300;
    EXPECT_FALSE(brush.PrepareTipStamp(dab, engine, true, stamp, false, true));
    // The smallest sizes still give a pixel.
    dab.x = 5.0;
    dab.tipSize = 1.0;
    // 1 / 64 is exactly 0.5^6, so level 6 is drawn at scale 1, and 64 halved six times is one
    // pixel. The stamp used in the refused calls is still usable.
    ASSERT_TRUE(brush.PrepareTipStamp(dab, engine, true, stamp, false, true));
    EXPECT_EQ(stamp.width, 1);
}

TEST_F(TipStampPrep, TinyTipPictures) {
    CImage32 dot(1, 1);
    *dot.PixelPtr(0, 0) = 0xFF000000u;
    cache = test::AttachTips(brush, &dot, 1);
    // The tip is one pixel wide, so the size is also the scale: unchanged, shrunk below a pixel
    // and enlarged fifty times.
    for (double size : {1.0, 0.3, 50.0}) {
        dab.tipSize = size;
        TTipStamp stamp;
        ASSERT_TRUE(brush.PrepareTipStamp(dab, engine, false, stamp, false, true)) << size;
        EXPECT_GE(stamp.width, 1);
        EXPECT_EQ(stamp.width, stamp.height);
    }
}

TEST_F(TipStampPrep, DabTipAndTrilinearChoice) {
    Attach();
    dab.tipSize = 40.0;
    dab.angle = 0.7;
    dab.flip = 2;
    double size = 0.0, angle = 0.0, scale = 0.0;
    // The call returns the cache's own image and fills the three numbers. The flip negates the
    // angle, while the size stays that of the dab.
    ASSERT_EQ(brush.GetDabTip(dab, size, angle, scale), cache->GetImageAt(0));
    EXPECT_DOUBLE_EQ(size, 40.0);
    EXPECT_DOUBLE_EQ(angle, -0.7);
    EXPECT_DOUBLE_EQ(scale, 40.0 / 64.0);
    // Only unified brushes sample small tips tri-linearly, and only below 30 pixels.
    EXPECT_FALSE(brush.UsesTrilinearTip(dab, 10.0));
    brush.kind = kBrushUnified;
    brush.property.uTriLinear = 1;
    EXPECT_TRUE(brush.UsesTrilinearTip(dab, 29.9));
    // The limit is exclusive: 29.9 is still sampled tri-linearly, 30.0 is not.
    EXPECT_FALSE(brush.UsesTrilinearTip(dab, 30.0));
    // Destination 2 together with smudge rules the sampling out. Taking only the smudge away
    // brings it back, so the destination alone does not prevent it.
    brush.property.uDest = 2;
    brush.GetParam(0).uStrokeMix = kStrokeMixSmudge;
    EXPECT_FALSE(brush.UsesTrilinearTip(dab, 10.0));
    brush.GetParam(0).uStrokeMix = kStrokeMixNone;
    EXPECT_TRUE(brush.UsesTrilinearTip(dab, 10.0));
    brush.property.uTriLinear = 0;
    EXPECT_FALSE(brush.UsesTrilinearTip(dab, 10.0));
}

TEST_F(TipStampPrep, TrilinearTipIsMeasuredNotRendered) {
    brush.SetType(kBrushUnified);
    brush.property.uTriLinear = 1;
    brush.GetParam(0).EnsureTips(1);
    Attach();
    dab.tipSize = 20.0;
    TTipStamp stamp;
    ASSERT_TRUE(brush.PrepareTipStamp(dab, engine, true, stamp, false, true));
    EXPECT_GT(stamp.width, 0);
    // The call succeeds and gives a size although no picture is made, so a caller has to test the
    // pointer and not just the result. At size 40 the same brush gets a rendered stamp.
    EXPECT_EQ(stamp.mono8, nullptr);
    dab.tipSize = 40.0;
    ASSERT_TRUE(brush.PrepareTipStamp(dab, engine, true, stamp, false, true));
    EXPECT_NE(stamp.mono8, nullptr);
}

// --- Masking by the selection ----------------------------------------------------------------

class TipStampMask : public ::testing::Test {
protected:
    TipStampMask() {
        // Document 256 x 256, selected left of x = 128.
        selection.Resize(256, 256);
        selection.FillRect(0, 0, 128, 256, 255);
        targets.selection = &selection;
        // A 16 x 16 stamp at layer (100, 40) with the layer at (20, 30): document (120, 70).
        stamp.ix = 100;
        stamp.iy = 40;
        stamp.width = 16;
        stamp.height = 16;
        // The negated document position again, so stamp column x lies at document column 120 + x
        // and column 8 is the first one outside the selection.
        stamp.workOffsetX = -20 - 100;
        stamp.workOffsetY = -30 - 40;
    }
    CImageTile8 selection;
    TBrushTargets targets;
    TTipStamp stamp;
};

TEST_F(TipStampMask, MonoStampCutOutsideTheSelection) {
    stamp.mono = true;
    stamp.mono8 = new CImage8(16, 16);
    // A value other than 0 and 255 tells a pixel that was kept from one that was overwritten with
    // the selection's own value.
    Fill(*stamp.mono8, uint8_t(200));
    targets.MaskStamp(stamp);
    for (int x = 0; x < 16; ++x) {
        // Document column 120 + x; the selection ends before 128.
        const int expected = 120 + x < 128 ? 200 : 0;
        EXPECT_EQ(*stamp.mono8->PixelPtr(x, 5), expected) << x;
    }
}

TEST_F(TipStampMask, ColourStampLosesItsAlphaOutside) {
    stamp.mono = false;
    stamp.colour32 = new CImage32(16, 16);
    Fill(*stamp.colour32, 0xFF336699u);
    targets.MaskStamp(stamp);
    // Columns 7 and 8 are document columns 127 and 128, the last selected and the first
    // unselected. Just the alpha is checked, not what becomes of the colour.
    EXPECT_EQ(*stamp.colour32->PixelPtr(7, 3) >> 24, 255u);
    EXPECT_EQ(*stamp.colour32->PixelPtr(8, 3) >> 24, 0u);
}

TEST_F(TipStampMask, NoSelectionLeavesTheStamp) {
    targets.selection = nullptr;
    stamp.mono = true;
    stamp.mono8 = new CImage8(16, 16);
    Fill(*stamp.mono8, uint8_t(200));
    targets.MaskStamp(stamp);
    // This pixel is document column 135, which the fixture's selection would have cut, so its
    // value shows that a null selection means no limit.
    EXPECT_EQ(*stamp.mono8->PixelPtr(15, 15), 200);
    stamp.Free();
    EXPECT_EQ(stamp.mono8, nullptr);
    stamp.Free();  // twice is harmless
}

}  // namespace tip_stamp_prep_test
}  // namespace neet
