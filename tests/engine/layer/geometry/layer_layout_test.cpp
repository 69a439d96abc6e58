// A layer's layout put back exactly: the frames a move and the move back leave differ, and setting
// the recorded layout must give the old frames with every pixel at its document position, refuse
// frames that would cut content or sizes out of range, and change nothing when memory runs out.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "base/system/alloc_fault.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/layer/layer_test_util.h"

namespace neet {
namespace layer_layout_test {

constexpr int kW = 300;
constexpr int kH = 200;
// The pixels' square and the mask's pixel, in document coordinates.
const TRect kSquare(20, 20, 30, 30);
constexpr int kMaskX = 30;
constexpr int kMaskY = 40;

// A layer of the kind with the square inked and a linked mask with one pixel set.
template <class Img>
bool MakeLayer(CMangaLayer& layer, CMangaEngine* doc, int kind, typename Img::Pixel ink) {
    if (!layer.Init(kind, kW, kH, doc)) return false;
    if (!KindImage<Img>(layer).FillRect(kSquare.x, kSquare.y, kSquare.w, kSquare.h, ink))
        return false;
    CMangaLayerMask* mask = layer.AddMask();
    if (!mask) return false;
    mask->image.SetPixel(kMaskX, kMaskY, 1000);
    return mask->image.CountAllocatedTiles() == 1;
}

// The square and the mask pixel where they belong in the document, whatever the frames.
template <class Img>
void ExpectContentInPlace(CMangaLayer& layer, typename Img::Pixel ink) {
    const Img& image = KindImage<Img>(layer);
    EXPECT_EQ(image.GetContentBounds(),
              kSquare.Translated(-layer.GetOffsetX(), -layer.GetOffsetY()));
    EXPECT_EQ(image.GetPixel(kSquare.x - layer.GetOffsetX(), kSquare.y - layer.GetOffsetY()), ink);
    const CMangaLayerMask* mask = layer.GetMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->image.GetContentBounds(),
              TRect(kMaskX - mask->ofsx, kMaskY - mask->ofsy, 1, 1));
    EXPECT_EQ(mask->image.GetPixel(kMaskX - mask->ofsx, kMaskY - mask->ofsy), 1000);
}

template <class Img>
void CheckRoundTrip(int kind, typename Img::Pixel ink) {
    SCOPED_TRACE(testing::Message() << "kind " << kind);
    auto doc = MakeTestDocument(kW, kH);
    CMangaLayer layer;
    ASSERT_TRUE((MakeLayer<Img>(layer, doc.get(), kind, ink)));
    const TLayerLayout plain = layer.GetLayout();
    EXPECT_EQ(plain.width, kW);
    EXPECT_TRUE(plain.hasMask);
    EXPECT_EQ(plain.maskWidth, kW);

    // Out past the top left corner and back: the move back re-lays out to the document size.
    ASSERT_TRUE(layer.MoveTarget(-150, -100));
    const TLayerLayout wide = layer.GetLayout();
    ASSERT_TRUE(layer.MoveTarget(150, 100));
    ASSERT_EQ(layer.GetLayout(), plain);
    ASSERT_NE(wide, plain);

    layer.SetChanged(0);
    ASSERT_TRUE(layer.SetLayout(wide));
    EXPECT_EQ(layer.GetLayout(), wide);
    EXPECT_TRUE(layer.IsChanged());
    ExpectContentInPlace<Img>(layer, ink);
    // What follows the image size followed.
    EXPECT_EQ(layer.GetLayerWidth(), wide.width);
    EXPECT_EQ(layer.GetLayerHeight(), wide.height);
    EXPECT_EQ(KindImage<Img>(layer).width, wide.width);

    ASSERT_TRUE(layer.SetLayout(plain));
    EXPECT_EQ(layer.GetLayout(), plain);
    ExpectContentInPlace<Img>(layer, ink);

    // The layout the layer has already changes nothing.
    layer.SetChanged(0);
    ASSERT_TRUE(layer.SetLayout(plain));
    EXPECT_FALSE(layer.IsChanged());
}

TEST(LayerLayout, RoundTripAtEveryRasterDepthWithAMask) {
    CheckRoundTrip<CImageTile1>(kLayer1bpp, 1);
    CheckRoundTrip<CImageTile8>(kLayer8bpp, 200);
    CheckRoundTrip<CImageTile16>(kLayer16bpp, 40000);
    CheckRoundTrip<CImageTile32>(kLayer32bpp, 0xFF102030u);
    CheckRoundTrip<CImageTile64>(kLayer64bpp, 0xFFFF100020003000ull);
}

TEST(LayerLayout, BackupFollowsTheNewSize) {
    auto doc = MakeTestDocument(kW, kH);
    CMangaLayer layer;
    ASSERT_TRUE((MakeLayer<CImageTile32>(layer, doc.get(), kLayer32bpp, 0xFF0000FFu)));
    TLayerLayout target = layer.GetLayout();
    target.ofsx = -128;
    target.width = kW + 128 + 60;
    ASSERT_TRUE(layer.SetLayout(target));
    EXPECT_EQ(layer.GetBackup32().width, target.width);
    EXPECT_EQ(layer.GetBackup32().height, target.height);
    ASSERT_NE(layer.GetMip32().GetLevel(1), nullptr);
    EXPECT_EQ(layer.GetMip32().GetLevel(1)->width, (target.width + 1) / 2);
}

struct TFrameCase {
    const char* name;
    int ofsx, ofsy, width, height;
    bool fits;
};

// The square spans x 20..49 and y 20..49 of the document.
TEST(LayerLayout, AFrameThatWouldCutContentOrIsOutOfRangeIsRefused) {
    const TFrameCase cases[] = {
        {"right edge on the content's end", 0, 0, 50, 50, true},
        {"right edge one short", 0, 0, 49, 50, false},
        {"bottom edge one short", 0, 0, 50, 49, false},
        {"left edge on the content's start", 20, 20, 30, 30, true},
        {"left edge one past", 21, 20, 40, 40, false},
        {"top edge one past", 20, 21, 40, 40, false},
        {"far away", 1000, 1000, 100, 100, false},
        {"no width", 0, 0, 0, 200, false},
        {"negative height", 0, 0, 300, -5, false},
        {"past the largest side", 0, 0, CImageTile32::kMaxSide + 1, 200, false},
        {"offset at the int limit", INT_MIN, INT_MIN, 300, 200, false},
        {"offset at the other limit", INT_MAX, 0, 300, 200, false},
    };
    for (const TFrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = MakeTestDocument(kW, kH);
        CMangaLayer layer;
        ASSERT_TRUE((MakeLayer<CImageTile32>(layer, doc.get(), kLayer32bpp, 0xFF0000FFu)));
        const TLayerLayout before = layer.GetLayout();
        TLayerLayout target = before;
        target.ofsx = c.ofsx;
        target.ofsy = c.ofsy;
        target.width = c.width;
        target.height = c.height;
        layer.SetChanged(0);
        EXPECT_EQ(layer.SetLayout(target), c.fits);
        EXPECT_EQ(layer.GetLayout(), c.fits ? target : before);
        EXPECT_EQ(layer.IsChanged(), c.fits);
        ExpectContentInPlace<CImageTile32>(layer, 0xFF0000FFu);
    }
}

// A mask frame that would cut the mask refuses the whole layout: the pixels keep their frame too.
TEST(LayerLayout, AMaskFrameThatCutsTheMaskRefusesThePixelsToo) {
    auto doc = MakeTestDocument(kW, kH);
    CMangaLayer layer;
    ASSERT_TRUE((MakeLayer<CImageTile32>(layer, doc.get(), kLayer32bpp, 0xFF0000FFu)));
    const TLayerLayout before = layer.GetLayout();
    TLayerLayout target = before;
    target.ofsx = -128;
    target.width = kW + 128;
    target.maskOfsx = kMaskX + 1;
    EXPECT_FALSE(layer.SetLayout(target));
    EXPECT_EQ(layer.GetLayout(), before);
    ExpectContentInPlace<CImageTile32>(layer, 0xFF0000FFu);
}

// A layout without a mask leaves the layer's mask alone; a folder has no pixels to lay out, so
// only its mask follows and the image part is not looked at.
TEST(LayerLayout, PartsTheLayerOrTheLayoutLacksAreLeftAlone) {
    auto doc = MakeTestDocument(kW, kH);
    CMangaLayer layer;
    ASSERT_TRUE((MakeLayer<CImageTile32>(layer, doc.get(), kLayer32bpp, 0xFF0000FFu)));
    TLayerLayout target = layer.GetLayout();
    target.ofsx = -128;
    target.width = kW + 128;
    target.hasMask = false;
    target.maskWidth = 1;
    ASSERT_TRUE(layer.SetLayout(target));
    EXPECT_EQ(layer.GetOffsetX(), -128);
    EXPECT_EQ(layer.GetMask()->GetWidth(), kW);
    EXPECT_EQ(layer.GetMask()->ofsx, 0);

    CMangaLayer folder;
    ASSERT_TRUE(folder.Init(kLayerFolder, kW, kH, doc.get()));
    CMangaLayerMask* mask = folder.AddMask();
    ASSERT_NE(mask, nullptr);
    mask->image.SetPixel(kMaskX, kMaskY, 1000);
    TLayerLayout folderTarget = folder.GetLayout();
    folderTarget.width = 0;  // no image of its own: not looked at
    folderTarget.maskOfsx = -128;
    folderTarget.maskWidth = kW + 128;
    ASSERT_TRUE(folder.SetLayout(folderTarget));
    EXPECT_EQ(folder.GetMask()->ofsx, -128);
    EXPECT_EQ(folder.GetMask()->GetWidth(), kW + 128);
    EXPECT_EQ(folder.GetMask()->image.GetPixel(kMaskX + 128, kMaskY), 1000);
    ASSERT_NE(folder.GetMask()->levels.GetLevel(1), nullptr);
    EXPECT_EQ(folder.GetMask()->levels.GetLevel(1)->width, (kW + 128 + 1) / 2);
}

// Every allocation failing in turn: each run refuses with the layer as it was, or (a failure in
// what follows the new size) gives the same layout and content as a run without failures.
TEST(LayerLayout, EveryAllocationFailureRefusesWithNothingChanged) {
    auto doc = MakeTestDocument(kW, kH);
    int refused = 0;
    for (int64_t n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "failing allocation " << n);
        CMangaLayer layer;
        ASSERT_TRUE((MakeLayer<CImageTile32>(layer, doc.get(), kLayer32bpp, 0xFF0000FFu)));
        const TLayerLayout before = layer.GetLayout();
        TLayerLayout target = before;
        target.ofsx = target.ofsy = -128;
        target.width = kW + 128 + 90;
        target.height = kH + 128;
        target.maskOfsx = -256;
        target.maskWidth = kW + 256;
        layer.SetChanged(0);
        ArmAllocationFailure(n);
        const bool ok = layer.SetLayout(target);
        const int64_t passed = AllocationPointsPassed();
        DisarmAllocationFailure();
        if (passed < n) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(layer.GetLayout(), target);
            break;
        }
        if (ok) {
            EXPECT_EQ(layer.GetLayout(), target);
        } else {
            ++refused;
            EXPECT_EQ(layer.GetLayout(), before);
            EXPECT_FALSE(layer.IsChanged());
        }
        ExpectContentInPlace<CImageTile32>(layer, 0xFF0000FFu);
    }
    EXPECT_GE(refused, 4);
}

}  // namespace layer_layout_test
}  // namespace neet
