// Scaling a layer with the document: new sizes rounded half away from zero, offsets truncated,
// only the content resampled, serial and parallel alike, the 16-bit kind and the mask scaled like
// the rest, layers without an image taking the document size, and bad factors refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/system/parallel.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "image/tiles/mip.h"
#include "image/tiles/scale.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/layer/layer_test_util.h"

namespace neet {
namespace layer_scale_test {

// Scales layers through CMangaLayer::Scale and compares the result with sizes and pixels worked
// out beforehand, or with a second layer scaled another way. Paint fills two layers of one kind
// alike; one is scaled with multithreading off, the other with it on, and ExpectSamePixels then
// walks both. MultiThreadSwitch holds the shared flag for one block and puts the old value back
// when the block ends, also when an ASSERT returns early. Layers are given a raw document pointer,
// so the tests make the document first and it is destroyed after them.
class MultiThreadSwitch {
public:
    // The initialiser reads the old flag before the body sets the new one; in the other order the
    // destructor would restore the value just set.
    explicit MultiThreadSwitch(bool on) : was(IsMultiThreaded()) { SetMultiThreaded(on); }
    ~MultiThreadSwitch() { SetMultiThreaded(was); }

private:
    bool was;
};

// A pattern with hard edges, gradients and transparent holes.
template <class Img>
void Paint(Img& image, int w, int h) {
    using P = typename Img::Pixel;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // One ramp feeds the deeper kinds; narrower pixels take its low bits and so wrap into
            // hard steps. At 32 bits the multiplier puts about v, 3v and 7v into the three colour
            // bytes, under an alpha of 0x40 in one column of 11. At 64 bits the largest v used
            // here, 23348 for 1301 x 1097, keeps the product below bit 48, clear of the alpha.
            const uint64_t v = uint64_t(x * 7 + y * 13) & 0xFFFF;
            P p;
            if constexpr (Img::kBitsPerPixel == 1)
                p = P((x / 3 + y / 5) & 1);
            else if constexpr (Img::kBitsPerPixel == 8)
                p = P(v & 0xFF);
            else if constexpr (Img::kBitsPerPixel == 16)
                p = P(v * 3);
            else if constexpr (Img::kBitsPerPixel == 32)
                p = P(((x % 11) ? 0xFF000000u : 0x40000000u) | uint32_t(v * 0x10307u & 0xFFFFFFu));
            else
                p = P((uint64_t((x % 9) ? 0xFFFF : 0x3000) << 48) | (v * 0x100030007ull));
            // Holes are blocks of 17 x 19 whose column and row numbers add to a multiple of 4.
            // Block (0, 0) is one, but its right and lower neighbours are not, so on larger images
            // the content still touches the top and left edges.
            if ((x / 17 + y / 19) % 4 == 0) p = 0;
            image.SetPixel(x, y, p);
        }
}

template <class Img>
void ExpectSamePixels(const Img& a, const Img& b) {
    // Equal sizes are checked first because the loop reads both images with a's bounds. An ASSERT
    // here leaves this helper, not the calling test.
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
                // The first difference ends the walk, so a wholly wrong image gives one message
                // instead of one per pixel.
                ADD_FAILURE() << "differs at " << x << ", " << y;
                return;
            }
}

// Checks widths alone, which is enough because its caller scales square layers by one factor.
// Kinds without a case pass unchecked.
void WithBackupAndLevel(CMangaLayer& l, int side) {
    switch (l.GetKind()) {
        case kLayer32bpp:
            EXPECT_EQ(l.GetBackup32().width, side);
            // The null check has to be an ASSERT, since the next line dereferences the level.
            ASSERT_NE(l.GetMip32().GetLevel(1), nullptr);
            EXPECT_EQ(l.GetMip32().GetLevel(1)->width, MipLevelSide(side, 1));
            break;
        case kLayer16bpp:
            EXPECT_EQ(l.GetBackup16().width, side);
            break;
        default:
            break;
    }
}

struct SizeCase {
    int side;
    double f;
    int want;
};

template <class Img>
void CheckSizesAndThreads(int kind) {
    // The products cover exact results and both directions of rounding: 100 * 0.333 = 33.3 gives
    // 33, and 5 * 0.5 = 2.5 gives 3, where truncation or rounding half to even would give 2.
    const SizeCase sizes[] = {{100, 1.5, 150}, {100, 0.333, 33}, {300, 0.37, 111},
                              {100, 2.0, 200}, {5, 0.5, 3},      {255, 1.0 / 3, 85}};
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << " side " << c.side << " f " << c.f);
        auto doc = MakeTestDocument(c.side, c.side);
        CMangaLayer serial, parallel;
        ASSERT_TRUE(serial.Init(kind, c.side, c.side, doc.get()));
        ASSERT_TRUE(parallel.Init(kind, c.side, c.side, doc.get()));
        // Both layers need the same pixels before scaling, or the comparison below would say
        // nothing about threading.
        Paint(KindImage<Img>(serial), c.side, c.side);
        Paint(KindImage<Img>(parallel), c.side, c.side);
        {
            MultiThreadSwitch off(false);
            ASSERT_TRUE(serial.Scale(c.f, c.f));
        }
        {
            MultiThreadSwitch on(true);
            ASSERT_TRUE(parallel.Scale(c.f, c.f));
        }
        EXPECT_EQ(serial.GetWidth(), c.want);
        EXPECT_EQ(serial.GetHeight(), c.want);
        EXPECT_EQ(serial.GetLayerWidth(), c.want);
        EXPECT_TRUE(serial.IsChanged());
        ExpectSamePixels(KindImage<Img>(serial), KindImage<Img>(parallel));
        // The backup and the first level follow the new size.
        WithBackupAndLevel(serial, c.want);
    }
}

TEST(LayerScale, SizesAndSerialEqualsParallelAtEveryRasterDepth) {
    CheckSizesAndThreads<CImageTile1>(kLayer1bpp);
    CheckSizesAndThreads<CImageTile8>(kLayer8bpp);
    CheckSizesAndThreads<CImageTile16>(kLayer16bpp);
    CheckSizesAndThreads<CImageTile32>(kLayer32bpp);
    CheckSizesAndThreads<CImageTile64>(kLayer64bpp);
}

// Same pixels, and each tile held the same way (made, or a fill).
template <class Img>
void ExpectSameLevel(const Img& a, const Img& b, int level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    ExpectSamePixels(a, b);
    // The counts must agree before the loop indexes b's tiles with a's count. Comparing null
    // against non-null pointers catches a level that shows the right pixels but holds a real tile
    // where the other holds a fill.
    ASSERT_EQ(a.tileCount, b.tileCount);
    for (int i = 0; i < a.tileCount; ++i)
        ASSERT_EQ(a.tiles[i] != nullptr, b.tiles[i] != nullptr) << "tile " << i;
}

// With multithreading on, the levels are rebuilt after the scale with whole level tiles shared
// among the workers; an odd-sided layer large enough for that ends with the pixels and levels
// of the scale made on the calling thread alone.
template <class Img, class GetChain>
void CheckLevelsAfterThreadedScale(int kind, GetChain chainOf) {
    SCOPED_TRACE(testing::Message() << "kind " << kind);
    // Both sides are odd, so halving lands on a half and rounds up: 650.5 to 651 and 548.5 to 549.
    const int w = 1301, h = 1097;  // halves to 651 x 549: 6 x 5 tiles feed level 1
    auto doc = MakeTestDocument(w, h);
    CMangaLayer serial, parallel;
    ASSERT_TRUE(serial.Init(kind, w, h, doc.get()));
    ASSERT_TRUE(parallel.Init(kind, w, h, doc.get()));
    Paint(KindImage<Img>(serial), w, h);
    Paint(KindImage<Img>(parallel), w, h);
    {
        MultiThreadSwitch off(false);
        ASSERT_TRUE(serial.Scale(0.5, 0.5));
    }
    const int was = GetConfiguredThreadCount();
    SetThreadCount(4);  // workers even on a small machine
    // The counter is read after the serial scale, so the difference taken later counts just the
    // runs made by the threaded one.
    const uint64_t before = CountMipJobRuns();
    {
        MultiThreadSwitch on(true);
        ASSERT_TRUE(parallel.Scale(0.5, 0.5));
    }
    const uint64_t runs = CountMipJobRuns() - before;
    SetThreadCount(was);
    // Without this the test could pass with both layers scaled on the calling thread, and the
    // equality below would prove nothing about the workers.
    EXPECT_GT(runs, 0u);
    ASSERT_EQ(serial.GetWidth(), 651);
    ASSERT_EQ(serial.GetHeight(), 549);
    ExpectSameLevel(KindImage<Img>(serial), KindImage<Img>(parallel), 0);
    // Levels count from 1 up to and including kMipLevelCount; the image itself was compared as
    // level 0. The levels are dereferenced without a check, so both layers must have all of them.
    for (int n = 1; n <= kMipLevelCount; ++n)
        ExpectSameLevel(*chainOf(serial).GetLevel(n), *chainOf(parallel).GetLevel(n), n);
}

TEST(LayerScale, LevelsRebuiltOnWorkersEqualThoseOfASerialScaleOnOddSides) {
    // The written return type makes the lambda hand out the layer's own chain by reference; a
    // deduced one would return by value.
    CheckLevelsAfterThreadedScale<CImageTile32>(
        kLayer32bpp, [](CMangaLayer& l) -> CMangaLayer::Mip32& { return l.GetMip32(); });
    CheckLevelsAfterThreadedScale<CImageTile64>(
        kLayer64bpp, [](CMangaLayer& l) -> CMangaLayer::Mip64& { return l.GetMip64(); });
}

// The layer gives what the tiled resampler gives for its content region.
TEST(LayerScale, PixelsAreTheResamplersOverTheContentRegion) {
    auto doc = MakeTestDocument(300, 200);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 300, 200, doc.get()));
    CImageTile32& image = layer.GetImage32();
    Paint(image, 300, 200);
    CImageTile32 want(111, 74);
    // The expected pixels must be made before Scale runs, because image refers to the layer's own
    // picture. The target is 300 * 0.37 = 111 by 200 * 0.37 = 74, and the region passed reaches
    // one pixel further on both axes.
    ASSERT_TRUE(ScaleTile32(want, image, 0, 0, 112, 75, 3));
    ASSERT_TRUE(layer.Scale(0.37, 0.37));
    ExpectSamePixels(layer.GetImage32(), want);
}

// A 16-bit layer is resampled as the others are, not only given scaled offsets.
TEST(LayerScale, ASixteenBitLayerScalesLikeTheOthers) {
    auto doc = MakeTestDocument(256, 256);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer16bpp, 256, 256, doc.get()));
    ASSERT_TRUE(layer.GetImage16().FillRect(0, 0, 128, 256, 40000));
    ASSERT_TRUE(layer.Scale(0.5, 0.5));
    EXPECT_EQ(layer.GetWidth(), 128);
    EXPECT_EQ(layer.GetImage16().GetPixel(10, 10), 40000);
    // Target x 100 comes from source x 200, right of the fill that ends at 128.
    EXPECT_EQ(layer.GetImage16().GetPixel(100, 10), 0);
    // The fill's edge at 128 halves exactly to 64, so a resampler that bled across it would widen
    // these bounds.
    EXPECT_EQ(layer.GetPixelBounds(), TRect(0, 0, 64, 128));
}

// Source pixel 10 covers targets 20 and 21 on both axes. Interpolation would spread grey around
// the dot, which would show as bounds larger than 2 x 2.
TEST(LayerScale, DoublingSamplesNearestPixelsSoHardEdgesStayHard) {
    auto doc = MakeTestDocument(100, 100);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer8bpp, 100, 100, doc.get()));
    ASSERT_TRUE(layer.GetImage8().FillRect(10, 10, 1, 1, 255));
    ASSERT_TRUE(layer.Scale(2.0, 2.0));
    EXPECT_EQ(layer.GetPixelBounds(), TRect(20, 20, 2, 2));
    EXPECT_EQ(layer.GetImage8().GetPixel(21, 21), 255);
}

TEST(LayerScale, OffsetsAreTruncated) {
    auto doc = MakeTestDocument(300, 300);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 428, 300, doc.get()));
    layer.SetOffset(-128, 100);
    // The same factor shows both rules: the vertical offset 100 * 0.333 = 33.3 is cut to 33, while
    // the height 300 * 0.333 = 99.9 becomes 100, where truncation would leave 99.
    ASSERT_TRUE(layer.Scale(0.5, 0.333));
    EXPECT_EQ(layer.GetOffsetX(), -64);
    EXPECT_EQ(layer.GetOffsetY(), 33);
    EXPECT_EQ(layer.GetWidth(), 214);
    EXPECT_EQ(layer.GetHeight(), 100);  // 99.9 rounds up
}

// With nothing to resample, Scale still has to succeed and change the size. The tile count of 0
// shows that the new image takes no pixel memory until something is drawn.
TEST(LayerScale, AnEmptyLayerKeepsAnEmptyImageOfTheNewSize) {
    auto doc = MakeTestDocument(1000, 1000);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer64bpp, 1000, 1000, doc.get()));
    ASSERT_TRUE(layer.Scale(0.25, 0.5));
    EXPECT_EQ(layer.GetWidth(), 250);
    EXPECT_EQ(layer.GetHeight(), 500);
    EXPECT_FALSE(layer.GetImage64().HasContent());
    EXPECT_EQ(layer.GetImage64().CountAllocatedTiles(), 0);
}

TEST(LayerScale, TheMaskScalesWithTheSameFactorsAndOffsets) {
    auto doc = MakeTestDocument(400, 400);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 400, 400, doc.get()));
    ASSERT_TRUE(layer.GetImage32().FillRect(0, 0, 10, 10, 0xFF000000u));
    CMangaLayerMask* mask = layer.AddMask();
    ASSERT_NE(mask, nullptr);
    // The right half is filled, from x 200 on, so after halving the edge lies at x 100. The two
    // pixels read below come from about source x 300, inside, and x 100, outside.
    ASSERT_TRUE(mask->image.FillRect(200, 0, 200, 400, 65535));
    mask->SetOffset(-128, 0);
    ASSERT_TRUE(layer.Scale(0.5, 0.25));
    EXPECT_EQ(mask->GetWidth(), 200);
    EXPECT_EQ(mask->GetHeight(), 100);
    EXPECT_EQ(mask->GetOffsetX(), -64);
    EXPECT_EQ(mask->image.GetPixel(150, 50), 65535);
    EXPECT_EQ(mask->image.GetPixel(50, 50), 0);
    ASSERT_NE(mask->levels.GetLevel(1), nullptr);
    EXPECT_EQ(mask->levels.GetLevel(1)->width, 100);
    // Level 1 pixel (80, 10) stands over scaled pixel (160, 20), which comes from about (320, 80)
    // in the filled half. A level left from before the scale would have the wrong width as well.
    EXPECT_EQ(mask->levels.GetLevel(1)->GetPixel(80, 10), 65535);
    // The layer's derived images take the layer's size, not the mask's.
    EXPECT_EQ(layer.GetBackup32().width, 200);
    EXPECT_EQ(layer.GetOverlay().GetWidth(), 200);
}

// Layers without an image of their own take the document's new size for overlay and effect
// instead of a 1 x 1 placeholder.
TEST(LayerScale, LayersWithoutAnImageKeepTheDocumentSize) {
    for (int kind : {kLayerFolder, kLayerText}) {
        SCOPED_TRACE(kind);
        auto doc = MakeTestDocument(200, 100);
        CMangaLayer layer;
        ASSERT_TRUE(layer.Init(kind, 200, 100, doc.get()));
        // The document takes its new size before the layer is scaled; an imageless layer has no
        // size of its own to multiply and depends on this order.
        doc->width = 400;
        doc->height = 200;
        ASSERT_TRUE(layer.Scale(2.0, 2.0));
        EXPECT_EQ(layer.GetOverlay().GetWidth(), 400);
        EXPECT_EQ(layer.GetOverlay().GetHeight(), 200);
        EXPECT_EQ(layer.GetEffect().width, 400);
        EXPECT_EQ(layer.GetEffect().height, 200);
    }
}

TEST(LayerScale, TextOffsetsScaleAndPenImagesTakeTheNewSize) {
    auto doc = MakeTestDocument(200, 100);
    CMangaLayer text;
    ASSERT_TRUE(text.Init(kLayerText, 200, 100, doc.get()));
    text.GetText().offsetX = 101;
    text.GetText().offsetY = -7;
    ASSERT_TRUE(text.Scale(0.5, 0.5));
    // 50.5 is cut to 50 and -3.5 to -3. Rounding half away from zero would give 51 and -4, and
    // flooring would also give -4, so the pair pins down truncation towards zero.
    EXPECT_EQ(text.GetText().offsetX, 50);
    EXPECT_EQ(text.GetText().offsetY, -3);

    CMangaLayer pen;
    ASSERT_TRUE(pen.Init(kLayerPen, 200, 100, doc.get()));
    ASSERT_TRUE(pen.Scale(1.5, 0.5));
    // The document stays 200 x 100 here, so 300 x 50 can come only from the pen layer's own size
    // and the factors.
    EXPECT_EQ(pen.GetImage32().width, 300);
    EXPECT_EQ(pen.GetImage32().height, 50);
}

TEST(LayerScale, BadFactorsAreRefusedAndChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A bad factor is paired with a good 1.0, so each axis has to be checked by itself. With a
    // side of 100, 1e9 asks for 1e11 pixels, more than a 32-bit size holds, and 0.001 asks for
    // 0.1, which rounds to an empty side.
    const double bad[][2] = {{nan, 1.0}, {1.0, inf},   {0.0, 1.0}, {-1.0, 1.0},
                             {1e9, 1.0}, {0.001, 1.0}, {1.0, -inf}};
    auto doc = MakeTestDocument(100, 100);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 100, 100, doc.get()));
    ASSERT_TRUE(layer.AddMask());
    ASSERT_TRUE(layer.GetImage32().FillRect(5, 5, 10, 10, 0xFF0000FFu));
    layer.SetOffset(-128, 0);
    // Read after the set-up, which may itself move the counter. One layer goes through all the
    // factors, so refusal has to come before the first change to size, offset, mask or pixels.
    const uint64_t counter = layer.GetChangeCounter();
    for (const auto& f : bad) {
        SCOPED_TRACE(testing::Message() << f[0] << " " << f[1]);
        EXPECT_FALSE(layer.Scale(f[0], f[1]));
        EXPECT_EQ(layer.GetWidth(), 100);
        EXPECT_EQ(layer.GetOffsetX(), -128);
        EXPECT_EQ(layer.GetMask()->GetWidth(), 100);
        EXPECT_EQ(layer.GetPixelBounds(), TRect(5, 5, 10, 10));
        EXPECT_EQ(layer.GetChangeCounter(), counter);
    }
}

}  // namespace layer_scale_test
}  // namespace neet
