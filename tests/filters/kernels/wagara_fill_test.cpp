// The Japanese-pattern filter on a canvas: the apply as one "Fill (Texture)" step on 32-, 8- and
// 1-bit layers that undoes exactly and leaves 64-bit layers alone, the fill options taken from
// the angle, the preview on the view's copy agreeing with the apply, and the halved pattern
// chain the preview reads at reduced levels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "canvas/controller/controller.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "canvas/view/view_param.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "filters/core/filter_canvas.h"
#include "filters/kernels/wagara.h"
#include "filters/kernels/wagara_fill.h"
#include "image/plain/image.h"
#include "tests/filters/core/filter_fixture.h"
#include "tests/filters/kernels/kernel_test_images.h"

namespace neet {
namespace {

using kernel_test::CopyImage;
using kernel_test::FirstDifference;

// A seigaiha cell of opaque ink on a transparent background, as a tiled texture.
void MakePattern(CImageTile32& pattern, int size = 32) {
    CImage32 cell;
    MakeWagaraTile(cell, 0, size, 0xFF102030u, 0, 40);
    ASSERT_TRUE(pattern.SetFromImage(cell));
}

TEST(WagaraFillTest, OptionsFromTheAngle) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        double angle;
        bool bilinear;
    };
    const TCase cases[] = {{0.0, false}, {-0.0, false},     {1e-300, true},
                           {M_PI, true}, {-M_PI / 2, true}, {nan, true}};
    for (const TCase& c : cases) {
        const TTextureFillParam p = WagaraFillParam(c.angle, true);
        EXPECT_EQ(p.bilinear, c.bilinear) << c.angle;
        EXPECT_TRUE(p.protectAlpha);
        EXPECT_TRUE(p.wrap);
        EXPECT_EQ(p.scale, 1.0);
        EXPECT_EQ(p.opacity, 255);
    }
    EXPECT_FALSE(WagaraFillParam(0.5, false).protectAlpha);
}

// The apply is the texture fill of the pattern over the whole layer, one labelled step that
// undoes and redoes byte for byte.
TEST_F(FilterCanvasTest, PatternApplyIsOneTextureFillStep) {
    Build({{kLayer32bpp, -1, "sa"}});
    CImageTile32 pattern;
    MakePattern(pattern);
    const double angle = 30.0 / 180.0 * M_PI;
    CImageTile32 want;
    CopyImage(want, Layer(0)->GetImage32());
    static const CDitherSettings kDither;
    ASSERT_TRUE(TextureFill8(&want, nullptr, nullptr, TRect(0, 0, 300, 200), nullptr, pattern,
                             WagaraFillParam(angle, false), kDither));

    const TDocumentDigest before = Digest();
    const int steps = Steps();
    ASSERT_EQ(ApplyWagaraFilter(canvas->GetController()->Frame(), pattern, angle, nullptr),
              TFilterResult::kApplied);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(NewestLabel(*canvas), "Fill (Texture)");
    EXPECT_EQ(FirstDifference(Layer(0)->GetImage32(), want), "");
    const TDocumentDigest after = Digest();
    canvas->Undo();
    EXPECT_TRUE(SameDocumentState(before, Digest())) << DescribeDigestDifference(before, Digest());
    canvas->Redo();
    EXPECT_TRUE(SameDocumentState(after, Digest())) << DescribeDigestDifference(after, Digest());
}

// Ink and bit layers take the pattern too; a 64-bit layer, a locked one and an angle no
// texture can be laid at record nothing and change nothing.
TEST_F(FilterCanvasTest, PatternApplyByLayerKind) {
    struct TCase {
        int kind;
        const char* flags;
        double angle;
        bool applied;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TCase cases[] = {
        {kLayer8bpp, "sa", 0.0, true},    {kLayer1bpp, "sa", 0.3, true},
        {kLayer64bpp, "sa", 0.0, false},  {kLayer32bpp, "sal", 0.0, false},
        {kLayer32bpp, "sah", 0.0, false}, {kLayer32bpp, "sa", nan, false},
        {kLayer32bpp, "sa", inf, false},
    };
    CImageTile32 pattern;
    MakePattern(pattern);
    for (const TCase& c : cases) {
        Build({{c.kind, -1, c.flags}});
        const TDocumentDigest before = Digest();
        const int steps = Steps();
        EXPECT_EQ(ApplyWagaraFilter(canvas->GetController()->Frame(), pattern, c.angle, nullptr) ==
                      TFilterResult::kApplied,
                  c.applied)
            << c.kind << c.flags;
        EXPECT_EQ(Steps(), steps + (c.applied ? 1 : 0)) << c.kind << c.flags;
        EXPECT_EQ(SameDocumentState(before, Digest()), !c.applied) << c.kind << c.flags;
    }
}

// Patterns the fill cannot lay record nothing: an empty one, and one too wide for the 16.16
// texture coordinates (its centre would sit past them).
TEST_F(FilterCanvasTest, PatternApplyRefusesPatternsItCannotLay) {
    Build({{kLayer32bpp, -1, "sa"}});
    CImageTile32 empty, wide, widest;
    ASSERT_TRUE(wide.Resize(65535, 1));
    ASSERT_TRUE(widest.Resize(65536, 1));
    wide.FillRect(0, 0, 65535, 1, 0xFF00FF00u);
    widest.FillRect(0, 0, 65536, 1, 0xFF00FF00u);
    const TDocumentDigest before = Digest();
    const int steps = Steps();
    EXPECT_EQ(ApplyWagaraFilter(canvas->GetController()->Frame(), empty, 0.0, nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(ApplyWagaraFilter(canvas->GetController()->Frame(), widest, 0.0, nullptr),
              TFilterResult::kRefused);
    EXPECT_EQ(Steps(), steps);
    EXPECT_TRUE(SameDocumentState(before, Digest()));
    EXPECT_EQ(ApplyWagaraFilter(canvas->GetController()->Frame(), wide, 0.0, nullptr),
              TFilterResult::kApplied);
    EXPECT_EQ(Steps(), steps + 1);
}

// The preview fills the view's copy exactly as the apply then fills the layer; the layer and the
// history stay as they were until then.
TEST_F(FilterCanvasTest, PatternPreviewAgreesWithTheApply) {
    Build({{kLayer32bpp, -1, "sa"}});
    CImageTile32 pattern;
    MakePattern(pattern, 24);
    const double angle = -0.4;
    const TDocumentDigest before = Digest();
    const int steps = Steps();
    BeforeFilter(*canvas);
    PreviewWagaraFilter(*canvas, pattern, angle);
    EXPECT_TRUE(SameDocumentState(before, Digest()));
    EXPECT_EQ(Steps(), steps);
    CMangaViewLayerCache* cache = canvas->GetView()->GetLayerCache();
    ASSERT_EQ(cache->GetLevel(), 0);
    const TViewLayerCacheEntry* entry = cache->GetEntry(cache->FindEntry(0));
    ASSERT_TRUE(entry && entry->image32);
    CImageTile32 shown;
    CopyImage(shown, *entry->image32);
    AfterFilter(*canvas);
    ASSERT_EQ(ApplyWagaraFilter(canvas->GetController()->Frame(), pattern, angle, nullptr),
              TFilterResult::kApplied);
    int compared = 0;
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 300; x += 3) {
            if (x >= shown.width || y >= shown.height) continue;
            ASSERT_EQ(shown.GetPixel(x, y), Layer(0)->GetImage32().GetPixel(x, y)) << x << "," << y;
            ++compared;
        }
    EXPECT_GT(compared, 1000);
}

// Zoomed out to level 1 the preview lays the pattern halved, so the repeat keeps its size on the
// screen: the copy shows the halved pattern's texels.
TEST_F(FilterCanvasTest, PatternPreviewAtAReducedLevel) {
    Build({{kLayer32bpp, -1, "sa"}});
    CImageTile32 pattern;
    MakePattern(pattern, 32);
    ASSERT_TRUE(canvas->GetView()->GetParam()->SetZoom(0.4));
    BeforeFilter(*canvas);
    PreviewWagaraFilter(*canvas, pattern, 0.0);
    CMangaViewLayerCache* cache = canvas->GetView()->GetLayerCache();
    ASSERT_EQ(cache->GetLevel(), 1);
    const TViewLayerCacheEntry* entry = cache->GetEntry(cache->FindEntry(0));
    ASSERT_TRUE(entry && entry->image32);
    CWagaraPatternChain chain;
    ASSERT_TRUE(chain.Build(pattern, 1));
    const CImageTile32* half = chain.GetLevel(1);
    ASSERT_EQ(half->width, 32);
    ASSERT_EQ(half->height, 16);
    // The halved cell's centre sits at the copy's origin; opaque texels replace the pixel.
    int compared = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const uint32_t texel = half->GetPixel((x + 16) % 32, (y + 8) % 16);
            if ((texel >> 24) != 255) continue;
            ASSERT_EQ(entry->image32->GetPixel(x, y), texel) << x << "," << y;
            ++compared;
        }
    EXPECT_GT(compared, 200);
    AfterFilter(*canvas);
}

// Halving: the top-left pixel of each 2 x 2 block, uniform and filled tiles as 64 x 64 fills
// clipped to the destination, transparent pixels left clear.
TEST(WagaraFillTest, HalvingThePattern) {
    CImageTile32 source, half;
    ASSERT_TRUE(source.Resize(300, 200));
    ASSERT_TRUE(half.Resize(150, 100));
    // Tile (0, 0): point pattern; tile (1, 0): uniform but allocated; tile (2, 0): a fill only;
    // tile (0, 1): empty; tile (2, 1), partly outside the source: uniform.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) source.SetPixel(x, y, uint32_t(0xFF000000u | (x << 8) | y));
    source.SetPixel(4, 6, 0);
    source.SetPixel(5, 7, 0xFFFFFFFFu);  // odd: never sampled
    ASSERT_TRUE(source.FillRect(128, 0, 128, 128, 0xFF00FF00u));
    ASSERT_TRUE(source.GetTile(1, 0) != nullptr);
    source.SetTileValue(2, 0, 0x80FF0000u);
    ASSERT_TRUE(source.FillRect(256, 128, 44, 72, 0xFF0000FFu));
    ASSERT_TRUE(source.GetTile(2, 1) != nullptr);
    for (int y = 128; y < 200; ++y)
        for (int x = 256; x < 300; ++x) ASSERT_EQ(source.GetPixel(x, y), 0xFF0000FFu);

    TilePatternInto32(&half, &source);
    EXPECT_EQ(half.GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(half.GetPixel(3, 5), 0xFF000000u | (6 << 8) | 10);
    EXPECT_EQ(half.GetPixel(2, 3), 0u);  // source (4, 6) was clear
    EXPECT_EQ(half.GetPixel(63, 63), 0xFF000000u | (126 << 8) | 126);
    EXPECT_EQ(half.GetPixel(64, 0), 0xFF00FF00u);
    EXPECT_EQ(half.GetPixel(127, 63), 0xFF00FF00u);
    EXPECT_EQ(half.GetPixel(128, 0), 0x80FF0000u);
    EXPECT_EQ(half.GetPixel(149, 63), 0x80FF0000u);
    EXPECT_EQ(half.GetPixel(10, 70), 0u);
    // Tile (2, 1) is uniform only when its pixels outside the image are too; otherwise it is
    // point sampled: either way the visible part halves to blue.
    EXPECT_EQ(half.GetPixel(128, 64), 0xFF0000FFu);
    EXPECT_EQ(half.GetPixel(149, 99), 0xFF0000FFu);

    // Missing images: nothing happens.
    TilePatternInto32(nullptr, &source);
    TilePatternInto32(&half, nullptr);
    EXPECT_EQ(half.GetPixel(64, 0), 0xFF00FF00u);
}

TEST(WagaraFillTest, ChainLevelSizes) {
    CImageTile32 pattern;
    ASSERT_TRUE(pattern.Resize(300, 7));
    CWagaraPatternChain chain;
    ASSERT_TRUE(chain.Build(pattern));
    EXPECT_EQ(chain.GetLevel(0), &pattern);
    const int widths[] = {150, 75, 37, 18, 9, 4, 2, 1, 1, 1};
    const int heights[] = {3, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int k = 1; k <= kWagaraChainLevels; ++k) {
        const CImageTile32* level = chain.GetLevel(k);
        ASSERT_TRUE(level) << k;
        EXPECT_EQ(level->width, widths[k - 1]) << k;
        EXPECT_EQ(level->height, heights[k - 1]) << k;
    }
    EXPECT_EQ(chain.GetLevel(-1), nullptr);
    EXPECT_EQ(chain.GetLevel(11), nullptr);
    CWagaraPatternChain partial;
    ASSERT_TRUE(partial.Build(pattern, 2));
    EXPECT_NE(partial.GetLevel(2), nullptr);
    EXPECT_EQ(partial.GetLevel(3), nullptr);
}

}  // namespace
}  // namespace neet
