// Turning a layer by an angle: the size of the turned image and the shift that keeps it centred,
// where every pixel lands at a quarter turn for every raster depth (the 16-bit kind included),
// right angles exact even when smoothing is asked for, the mask turned with the pixels and kept,
// the layer's recorded size following the re-laid-out image, text layers turning their angle,
// vector layers untouched, and refusals (bad angles, memory) that leave the layer as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/numeric/math_util.h"
#include "base/system/alloc_fault.h"
#include "engine/layer/geometry/layer_rotate.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/layer/layer_test_util.h"

namespace neet {
namespace layer_rotate_test {

constexpr int kW = 100;
constexpr int kH = 50;

// A non-zero value of each depth for source pixel (x, y), different for every pixel of a 100 x 50
// image (1-bit: every pixel set).
template <class Img>
typename Img::Pixel Value(int x, int y) {
    using P = typename Img::Pixel;
    const uint64_t v = uint64_t(y * kW + x + 1);
    if constexpr (Img::kBitsPerPixel == 1)
        return P(1);
    else if constexpr (Img::kBitsPerPixel == 8)
        return P(v % 251 + 1);
    else if constexpr (Img::kBitsPerPixel == 16)
        return P(v * 13);
    else if constexpr (Img::kBitsPerPixel == 32)
        return P(0xFF000000u | uint32_t(v * 0x10307u & 0xFFFFFFu));
    else
        return P(0xFFFF000000000000ull | v * 0x100030007ull);
}

template <class Img>
void Paint(Img& image) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) image.SetPixel(x, y, Value<Img>(x, y));
}

// The pixel of the layer's own image at a document point (0 off the image).
template <class Img>
typename Img::Pixel AtDocument(CMangaLayer& layer, int x, int y) {
    const Img& image = KindImage<Img>(layer);
    const int lx = x - layer.GetOffsetX(), ly = y - layer.GetOffsetY();
    if (lx < 0 || ly < 0 || lx >= image.width || ly >= image.height) return 0;
    return image.GetPixel(lx, ly);
}

// --- The turn plan ---------------------------------------------------------------------------

struct PlanCase {
    const char* name;
    double angle;
    int width, height, shiftX, shiftY;
};

TEST(LayerRotate, PlanHoldsTheTurnedBoxAndTwoPixelsEachSide) {
    const PlanCase cases[] = {
        // A quarter turn of 100 x 50: 54 x 104, the offsets moving by (22, -27) (the box is a
        // hair wider than 50, as cos(pi / 2) is not quite 0, and the shift is truncated).
        {"quarter", kPi / 2, 54, 104, -22, 27},
        {"quarter back", -kPi / 2, 54, 104, -22, 27},
        // No turn and a half turn still grow by 4 and move both offsets by -2.
        {"none", 0.0, 104, 54, 2, 2},
        {"half", kPi, 104, 54, 2, 2},
        // 45 degrees: the box is 75 sqrt 2 = 106.07 square.
        {"eighth", kPi / 4, 110, 110, 5, 30},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTurnPlan plan;
        ASSERT_TRUE(PlanTurn(kW, kH, c.angle, CImageTile32::kMaxSide, plan));
        EXPECT_EQ(plan.width, c.width);
        EXPECT_EQ(plan.height, c.height);
        EXPECT_EQ(plan.shiftX, c.shiftX);
        EXPECT_EQ(plan.shiftY, c.shiftY);
    }
}

TEST(LayerRotate, PlanRefusesBadAnglesEmptyImagesAndSidesPastTheLimit) {
    TTurnPlan plan;
    EXPECT_FALSE(PlanTurn(kW, kH, std::nan(""), 1000, plan));
    EXPECT_FALSE(PlanTurn(kW, kH, std::numeric_limits<double>::infinity(), 1000, plan));
    EXPECT_FALSE(PlanTurn(0, kH, 0.0, 1000, plan));
    EXPECT_FALSE(PlanTurn(kW, -1, 0.0, 1000, plan));
    // The limit itself is allowed, one pixel more is not.
    EXPECT_TRUE(PlanTurn(kW, kH, 0.0, 104, plan));
    EXPECT_FALSE(PlanTurn(kW, kH, 0.0, 103, plan));
}

TEST(LayerRotate, TextAngleTurnsTheOtherWayAndStaysWithinHalfACircle) {
    struct Case {
        double text, angle, want;
    };
    const Case cases[] = {
        {3.0, -0.5, 3.5 - 2 * kPi},  // past pi: one circle back
        {-3.0, 0.5, -3.5 + 2 * kPi},
        {0.25, 0.5, -0.25},
        {kPi, 0.0, kPi},    // the bounds themselves stay
        {-kPi, 0.0, -kPi},  //
        {0.0, 1.5 * kPi, 0.5 * kPi},
        {0.0, -2.5 * kPi, 0.5 * kPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " by " << c.angle);
        EXPECT_NEAR(TurnedTextAngle(c.text, c.angle), c.want, 1e-12);
    }
}

// --- Pixels ------------------------------------------------------------------------------------

// A quarter turn moves source (x, y) to document (y + 24, 75 - x): the 54 x 104 turned image at
// offset (22, -27) holds it at (y + 2, 102 - x). Every pixel of every depth lands there.
template <class Img>
void CheckQuarterTurn(int kind) {
    SCOPED_TRACE(testing::Message() << "kind " << kind);
    auto doc = MakeTestDocument(kW, kH);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kind, kW, kH, doc.get()));
    Paint(KindImage<Img>(layer));
    ASSERT_TRUE(layer.Rotate(kPi / 2, false));
    EXPECT_EQ(layer.GetPixelBoundsInDocument(), TRect(24, -24, 50, 100));
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            wrong += AtDocument<Img>(layer, y + 24, 75 - x) != Value<Img>(x, y);
    EXPECT_EQ(wrong, 0);
    // The layer's size is the re-laid-out image's, and its backup and levels follow it.
    const Img& image = KindImage<Img>(layer);
    EXPECT_EQ(layer.GetLayerWidth(), image.width);
    EXPECT_EQ(layer.GetLayerHeight(), image.height);
    EXPECT_EQ(layer.GetOffsetX() % 128, 0);
    EXPECT_EQ(layer.GetOffsetY() % 128, 0);
    EXPECT_TRUE(layer.IsChanged());
}

TEST(LayerRotate, QuarterTurnPlacesEveryPixelAtEveryDepth) {
    CheckQuarterTurn<CImageTile1>(kLayer1bpp);
    CheckQuarterTurn<CImageTile8>(kLayer8bpp);
    CheckQuarterTurn<CImageTile16>(kLayer16bpp);
    CheckQuarterTurn<CImageTile32>(kLayer32bpp);
    CheckQuarterTurn<CImageTile64>(kLayer64bpp);
}

// Turning by 0 without smoothing samples every pixel where it was; a half turn lands source
// (x, y) at (100 - x, 50 - y).
TEST(LayerRotate, NoTurnKeepsPixelsAndAHalfTurnReversesThem) {
    auto doc = MakeTestDocument(kW, kH);
    CMangaLayer none, half;
    ASSERT_TRUE(none.Init(kLayer32bpp, kW, kH, doc.get()));
    ASSERT_TRUE(half.Init(kLayer32bpp, kW, kH, doc.get()));
    Paint(none.GetImage32());
    Paint(half.GetImage32());
    ASSERT_TRUE(none.Rotate(0.0, false));
    ASSERT_TRUE(half.Rotate(kPi, true));
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            wrong += AtDocument<CImageTile32>(none, x, y) != Value<CImageTile32>(x, y);
            wrong += AtDocument<CImageTile32>(half, 100 - x, 50 - y) != Value<CImageTile32>(x, y);
        }
    EXPECT_EQ(wrong, 0);
}

// Smoothing is switched off at right angles, so asking for it changes nothing there; at another
// angle it does blend.
TEST(LayerRotate, RightAnglesIgnoreSmoothing) {
    for (const double angle : {kPi / 2, -kPi / 2, kPi, -kPi, 0.3}) {
        SCOPED_TRACE(angle);
        auto doc = MakeTestDocument(kW, kH);
        CMangaLayer smooth, sharp;
        ASSERT_TRUE(smooth.Init(kLayer32bpp, kW, kH, doc.get()));
        ASSERT_TRUE(sharp.Init(kLayer32bpp, kW, kH, doc.get()));
        Paint(smooth.GetImage32());
        Paint(sharp.GetImage32());
        ASSERT_TRUE(smooth.Rotate(angle, true));
        ASSERT_TRUE(sharp.Rotate(angle, false));
        const CImageTile32& a = smooth.GetImage32();
        const CImageTile32& b = sharp.GetImage32();
        bool same = smooth.GetOffsetX() == sharp.GetOffsetX() &&
                    smooth.GetOffsetY() == sharp.GetOffsetY() && a.width == b.width &&
                    a.height == b.height;
        for (int y = 0; same && y < a.height; ++y)
            for (int x = 0; same && x < a.width; ++x) same = a.GetPixel(x, y) == b.GetPixel(x, y);
        EXPECT_EQ(same, angle != 0.3);
    }
}

// --- Masks and other kinds -------------------------------------------------------------------

// The mask turns with the pixels and stays, re-laid out on its own: here its content leaves the
// canvas and its image grows, while the pixels stay inside and the layer keeps the size of its
// pixel image. The mask's levels follow the mask's size.
TEST(LayerRotate, TheMaskTurnsWithThePixelsAndIsKept) {
    auto doc = MakeTestDocument(kW, kH);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, kW, kH, doc.get()));
    layer.GetImage32().SetPixel(40, 25, 0xFF112233u);
    CMangaLayerMask* mask = layer.AddMask(kW, kH);
    ASSERT_NE(mask, nullptr);
    mask->image.SetPixel(10, 5, 40000);
    ASSERT_TRUE(layer.Rotate(kPi / 2, true));
    ASSERT_TRUE(layer.HasMask());
    mask = layer.GetMask();
    EXPECT_EQ(layer.GetPixelBoundsInDocument(), TRect(49, 35, 1, 1));
    EXPECT_EQ(layer.GetImage32().width, kW);
    EXPECT_EQ(layer.GetImage32().height, kH);
    EXPECT_EQ(layer.GetLayerWidth(), kW);
    EXPECT_EQ(layer.GetLayerHeight(), kH);
    const TRect m = mask->image.GetContentBounds();
    EXPECT_EQ(m.Translated(mask->GetOffsetX(), mask->GetOffsetY()), TRect(29, 65, 1, 1));
    EXPECT_EQ(mask->image.GetPixel(29 - mask->GetOffsetX(), 65 - mask->GetOffsetY()), 40000);
    EXPECT_GE(mask->image.height, 66);
    EXPECT_EQ(mask->levels.GetLevel(1)->width, MipLevelSide(mask->image.width, 1));
    EXPECT_EQ(mask->levels.GetLevel(1)->height, MipLevelSide(mask->image.height, 1));
}

// A folder has no pixels: only its mask turns.
TEST(LayerRotate, AFolderTurnsOnlyItsMask) {
    auto doc = MakeTestDocument(kW, kH);
    CMangaLayer folder;
    ASSERT_TRUE(folder.Init(kLayerFolder, kW, kH, doc.get()));
    CMangaLayerMask* mask = folder.AddMask(kW, kH);
    ASSERT_NE(mask, nullptr);
    mask->image.SetPixel(99, 0, 65535);
    ASSERT_TRUE(folder.Rotate(kPi / 2, false));
    mask = folder.GetMask();
    EXPECT_EQ(mask->image.GetContentBounds().Translated(mask->GetOffsetX(), mask->GetOffsetY()),
              TRect(24, -24, 1, 1));
    EXPECT_EQ(folder.GetOffsetX(), 0);
    EXPECT_EQ(folder.GetOffsetY(), 0);
}

TEST(LayerRotate, AVectorLayerIsLeftAloneMaskIncluded) {
    auto doc = MakeTestDocument(kW, kH);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayerVector, kW, kH, doc.get()));
    CMangaLayerMask* mask = layer.AddMask(kW, kH);
    ASSERT_NE(mask, nullptr);
    mask->image.SetPixel(99, 0, 65535);
    layer.SetChanged(0);
    ASSERT_TRUE(layer.Rotate(kPi / 2, false));
    EXPECT_EQ(layer.GetMask(), mask);
    EXPECT_EQ(mask->image.width, kW);
    EXPECT_EQ(mask->image.GetContentBounds(), TRect(99, 0, 1, 1));
    EXPECT_FALSE(layer.IsChanged());
}

TEST(LayerRotate, ATextLayerTurnsItsAngle) {
    auto doc = MakeTestDocument(kW, kH);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayerText, kW, kH, doc.get()));
    layer.GetText().rotRad = 3.0;
    ASSERT_TRUE(layer.Rotate(-0.5, true));
    EXPECT_NEAR(layer.GetText().rotRad, -2.7831853071795862, 1e-12);
}

// --- Refusals ------------------------------------------------------------------------------------

TEST(LayerRotate, AnAngleThatIsNoNumberChangesNothing) {
    auto doc = MakeTestDocument(kW, kH);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayerText, kW, kH, doc.get()));
    layer.GetText().rotRad = 1.0;
    layer.SetChanged(0);
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(layer.Rotate(bad, true));
        EXPECT_EQ(layer.GetText().rotRad, 1.0);
        EXPECT_FALSE(layer.IsChanged());
    }
}

// Every allocation of the turned images, walked in turn: each failure is reported and leaves the
// pixels, the mask and the offsets as they were.
TEST(LayerRotate, MemoryThatRunsOutLeavesTheLayerAsItWas) {
    int refused = 0;
    for (int64_t n = 1; n < 1000; ++n) {
        SCOPED_TRACE(n);
        auto doc = MakeTestDocument(kW, kH);
        CMangaLayer layer;
        ASSERT_TRUE(layer.Init(kLayer32bpp, kW, kH, doc.get()));
        Paint(layer.GetImage32());
        CMangaLayerMask* mask = layer.AddMask(kW, kH);
        ASSERT_NE(mask, nullptr);
        mask->image.SetPixel(3, 4, 100);
        layer.SetChanged(0);
        TLayerRotation rotation;
        ArmAllocationFailure(n);
        const bool prepared = layer.PrepareRotation(0.3, true, rotation);
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();
        if (!fired) {
            EXPECT_TRUE(prepared);
            break;
        }
        if (prepared) continue;  // a failure the turn does not depend on
        ++refused;
        EXPECT_FALSE(rotation.ready);
        EXPECT_EQ(layer.GetImage32().width, kW);
        EXPECT_EQ(layer.GetOffsetX(), 0);
        EXPECT_EQ(layer.GetImage32().GetPixel(99, 49), Value<CImageTile32>(99, 49));
        EXPECT_EQ(layer.GetMask()->image.GetContentBounds(), TRect(3, 4, 1, 1));
        EXPECT_FALSE(layer.IsChanged());
    }
    EXPECT_GE(refused, 2);
}

}  // namespace layer_rotate_test
}  // namespace neet
