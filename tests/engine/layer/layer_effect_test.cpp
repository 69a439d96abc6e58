// The watercolour edge effect of a layer: its settings, rectangle updates against whole ones,
// what the layer hands the compositor while the effect is on, and the 8- and 1-bit outputs.
#include "engine/layer/layer_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/render/drawer.h"
#include "image/effect/edge_mask.h"
#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

using Tiled8 = CImageTile<CImage8, 128>;
using Tiled32 = CImageTile<CImage32, 128>;
using Tiled64 = CImageTile<CImage64, 128>;

// A linear congruential generator: the same seed repeats the same sequence, so a failing width and
// stroke can be run again exactly. Next drops the low 8 bits, which repeat with short periods in
// such a generator, and so yields 24-bit values.
struct TRandom {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // Gives 0..n-1. n must be positive, since 0 would divide by zero.
    int Below(int n) { return int(Next() % uint32_t(n)); }
};

// Widens each 8-bit channel by 257, which maps 0..255 exactly onto 0..65535: 128 (0x80) becomes
// 0x8080 and 255 becomes 65535.
uint64_t Widen(uint32_t c) {
    const TPixel32 p = TPixel32::FromWord(c);
    return TPixel64{uint16_t(p.b * 257), uint16_t(p.g * 257), uint16_t(p.r * 257),
                    uint16_t(p.a * 257)}
        .ToWord();
}

// A stroke-like blob of random colour and alpha inside r.
template <class Img>
void Blob(Img& image, TRandom& rnd, const TRect& r) {
    // The sizes are drawn first and the position from what is left, so the blob never leaves r: in
    // a 150 wide r a 150 wide blob can only start at r.x. The max with 1 keeps Below from getting
    // 0 when r is empty.
    const int w = 1 + rnd.Below(std::max(1, r.w)), h = 1 + rnd.Below(std::max(1, r.h));
    const int x = r.x + rnd.Below(std::max(1, r.w - w + 1));
    const int y = r.y + rnd.Below(std::max(1, r.h - h + 1));
    // About half the blobs are opaque; the others take an alpha from 0 to 255, so fully
    // transparent ones with colour bits occur too.
    const uint32_t alpha = rnd.Below(2) ? 255u : uint32_t(rnd.Below(256));
    const uint32_t c = (alpha << 24) | (rnd.Next() & 0xFFFFFFu);
    // Everything random is drawn before the depths part, so one seed paints the same shapes on 32-
    // and 64-bit images.
    if constexpr (Img::kBitsPerPixel == 32)
        image.FillRect(x, y, w, h, c);
    else
        image.FillRect(x, y, w, h, Widen(c));
}

// Lists the pixels row by row: (x, y) lands at index (y - r.y) * r.w + (x - r.x). The check
// outside the rectangle in CheckRectangleEqualsWhole counts along in this order. Every depth is
// held as 64-bit values, so one vector type serves colour images and the edge mask.
template <class Img>
std::vector<uint64_t> PixelsIn(const Img& image, const TRect& r) {
    std::vector<uint64_t> out;
    for (int y = r.y; y < r.Bottom(); ++y)
        for (int x = r.x; x < r.Right(); ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

// A null r asks for an update of the whole image. The branch for the other depth is discarded at
// compile time, so it need not accept this image type.
template <class Img>
bool Update(CMangaLayerEffect& e, const Img& image, const TRect* r) {
    if constexpr (Img::kBitsPerPixel == 32)
        return e.Update32(image, r);
    else
        return e.Update64(image, r);
}

// Level 0 is the full-size output and level 1 the half-size one. An effect that never rendered
// gives null here, so callers that dereference the result need a successful Update first.
template <class Img>
Img* Output(const CMangaLayerEffect& e, int level = 0) {
    if constexpr (Img::kBitsPerPixel == 32)
        return e.GetLevel32(level);
    else
        return e.GetLevel64(level);
}

// One input goes to both setters, which clamp to different ranges: width to 1..10, alpha to
// 0..255. So 0 gives width 1 but alpha 0, and 256 gives width 10 but alpha 255.
TEST(LayerEffectSettings, WidthAndAlphaAreHeldToTheirRanges) {
    CMangaLayerEffect e;
    const struct {
        int in, width, alpha;
    } cases[] = {{INT_MIN, 1, 0}, {-5, 1, 0},   {-1, 1, 0},     {0, 1, 0},      {1, 1, 1},
                 {10, 10, 10},    {11, 10, 11}, {255, 10, 255}, {256, 10, 255}, {INT_MAX, 10, 255}};
    for (const auto& c : cases) {
        e.SetEdgeWidth(c.in);
        e.SetEdgeAlpha(c.in);
        EXPECT_EQ(e.GetEdgeWidth(), c.width) << c.in;
        EXPECT_EQ(e.GetEdgeAlpha(), c.alpha) << c.in;
    }
}

TEST(LayerEffectSettings, ParamsFromTypesAndHostileFields) {
    // Types 1 and 2 map to kernel kinds 0 and 1; every other type tried here, negative or huge,
    // maps to -1.
    const struct {
        int type, kind;
    } kinds[] = {{0, -1}, {1, 0}, {2, 1}, {3, -1}, {-1, -1}, {INT_MAX, -1}};
    CMangaLayerEffect e;
    for (const auto& k : kinds) {
        e.SetType(k.type);
        EXPECT_EQ(e.MakeParam().kind, k.kind) << k.type;
    }
    // Fields written past the setters still reach the kernels in range.
    e.edgeWidth = -40;
    e.edgeAlpha = 9999;
    EXPECT_EQ(e.MakeParam().width, 1);
    EXPECT_EQ(e.MakeParam().strength, 255);
    e.edgeWidth = 400;
    e.edgeAlpha = -3;
    EXPECT_EQ(e.MakeParam().width, 10);
    EXPECT_EQ(e.MakeParam().strength, 0);
}

TEST(LayerEffectSettings, CopySettingsTakesAllFourAndNoImage) {
    CMangaLayerEffect a, b;
    a.SetType(2);
    a.SetEdgeWidth(5);
    a.SetEdgeAlpha(128);
    a.SetIgnore(true);
    Tiled32 image(64, 64);
    image.FillRect(10, 10, 20, 20, 0xFF204060u);
    // The source has to hold an output before the copy, or the missing output in b would prove
    // nothing.
    ASSERT_TRUE(a.Update32(image, nullptr));
    b.CopySettings(a);
    EXPECT_EQ(b.GetType(), 2);
    EXPECT_EQ(b.GetEdgeWidth(), 5);
    EXPECT_EQ(b.GetEdgeAlpha(), 128);
    EXPECT_TRUE(b.GetIgnore());
    EXPECT_FALSE(b.HasOutput32());
    EXPECT_EQ(b.GetLevel32(0), nullptr);
}

// Random strokes: after each, a rectangle update leaves the rectangle as a whole update of the
// same image does, and everything outside it as it was.
template <class Img>
void CheckRectangleEqualsWhole(int type) {
    // Both ends of the allowed width range and some widths between them.
    for (const int width : {1, 2, 3, 6, 10}) {
        // The seed depends on width and type, so each run paints other shapes yet stays
        // repeatable: width 3 with type 2 gives 395.
        TRandom rnd{uint32_t(width * 131 + type)};
        // Neither side is a multiple of 128, so the last tile column holds only 77 pixels and the
        // last row 34, and the partial tiles are tested as well.
        Img image(333, 290);
        for (int i = 0; i < 12; ++i) Blob(image, rnd, TRect(333, 290));
        CMangaLayerEffect strokes;
        strokes.SetType(type);
        strokes.SetEdgeWidth(width);
        strokes.SetEdgeAlpha(200 + width);
        // The first update has to be a whole one: without an earlier output a rectangle update
        // would render everything, and the check outside the rectangle would fail.
        ASSERT_TRUE(Update(strokes, image, nullptr));
        for (int s = 0; s < 4; ++s) {
            const int w = 1 + rnd.Below(150), h = 1 + rnd.Below(150);
            // The + 1 lets the rectangle touch the far edges: a width of 150 allows x from 0 to
            // 183, and 183 + 150 = 333.
            const TRect r(rnd.Below(333 - w + 1), rnd.Below(290 - h + 1), w, h);
            for (int b = 0; b < 3; ++b) Blob(image, rnd, r);
            // Taken after the image has changed but before the effect is updated, so it holds the
            // output of the previous round.
            const std::vector<uint64_t> before = PixelsIn(*Output<Img>(strokes), TRect(333, 290));
            ASSERT_TRUE(Update(strokes, image, &r));
            CMangaLayerEffect whole;
            whole.CopySettings(strokes);
            ASSERT_TRUE(Update(whole, image, nullptr));
            const std::string at =
                "width " + std::to_string(width) + " stroke " + std::to_string(s);
            // Only the rectangle is compared. New pixels inside it can also change the rim just
            // outside, which this update leaves stale; widening the rectangle is up to the caller,
            // as StrokeUpdateEqualsAWholeRecompute shows for the layer.
            ASSERT_EQ(PixelsIn(*Output<Img>(strokes), r), PixelsIn(*Output<Img>(whole), r)) << at;
            ASSERT_EQ(PixelsIn(*strokes.GetEdgeMask(), r), PixelsIn(*whole.GetEdgeMask(), r)) << at;
            // Outside the rectangle nothing was written.
            const std::vector<uint64_t> after = PixelsIn(*Output<Img>(strokes), TRect(333, 290));
            // i advances with x and y in the row order of PixelsIn, also past the pixels that are
            // skipped.
            for (int y = 0, i = 0; y < 290; ++y)
                for (int x = 0; x < 333; ++x, ++i)
                    if (!r.Contains(x, y)) {
                        ASSERT_EQ(after[size_t(i)], before[size_t(i)]) << at;
                    }
            // The first level follows the output where its 2 x 2 blocks lie inside the rectangle.
            const TRect inner((r.x + 1) / 2, (r.y + 1) / 2, r.Right() / 2 - (r.x + 1) / 2,
                              r.Bottom() / 2 - (r.y + 1) / 2);
            // Level pixel x covers columns 2x and 2x + 1. For r.x = 5 and r.w = 10 the start
            // rounds up to 3 and the end down to 7, so level pixels 3..6 cover columns 6..13, all
            // inside 5..14. A rectangle one pixel wide holds no whole block and leaves inner
            // empty.
            if (inner.w > 0 && inner.h > 0) {
                ASSERT_EQ(PixelsIn(*Output<Img>(strokes, 1), inner),
                          PixelsIn(*Output<Img>(whole, 1), inner))
                    << at;
            }
        }
    }
}

TEST(LayerEffectUpdate, RectangleEqualsWhole32) {
    CheckRectangleEqualsWhole<Tiled32>(1);
    CheckRectangleEqualsWhole<Tiled32>(2);
}

TEST(LayerEffectUpdate, RectangleEqualsWhole64) {
    CheckRectangleEqualsWhole<Tiled64>(1);
    CheckRectangleEqualsWhole<Tiled64>(2);
}

// The rim along a square whose sides lie on and across tile borders is the same on every side.
TEST(LayerEffectUpdate, RimIsNeverCutAtATileBorder) {
    // The first square fills tile (1, 1) exactly, so what lies outside its outline belongs to
    // other tiles. The second runs over x 100..159 and y 120..159 and is cut by the borders at 128
    // both ways.
    for (const TRect square : {TRect(128, 128, 128, 128), TRect(100, 120, 60, 40)}) {
        Tiled32 image(384, 384);
        image.FillRect(square.x, square.y, square.w, square.h, 0xFF808080u);
        CMangaLayerEffect e;
        e.SetType(2);
        e.SetEdgeWidth(6);
        ASSERT_TRUE(e.Update32(image, nullptr));
        const Tiled32& out = *e.GetLevel32(0);
        // Each side is sampled at its middle, at least 20 pixels from the nearest corner, so with
        // width 6 no other side adds to the rim there. Depths 6 and 7 go past the rim.
        for (int d = 0; d < 8; ++d) {
            const uint32_t left = out.GetPixel(square.x + d, square.y + square.h / 2);
            EXPECT_EQ(out.GetPixel(square.Right() - 1 - d, square.y + square.h / 2), left) << d;
            EXPECT_EQ(out.GetPixel(square.x + square.w / 2, square.y + d), left) << d;
            EXPECT_EQ(out.GetPixel(square.x + square.w / 2, square.Bottom() - 1 - d), left) << d;
            // Without this the equalities above would also hold for an output with no rim at all.
            if (d < 6) {
                EXPECT_NE(left, 0xFF808080u) << d;  // the rim reaches width - 1 inward
            }
        }
    }
}

TEST(LayerEffectUpdate, MakesNoTileOfTheLayersImage) {
    Tiled32 image(600, 400);
    TRandom rnd{5};
    for (int i = 0; i < 10; ++i) Blob(image, rnd, TRect(600, 400));
    // Turns two tiles into uniform fills without pixel storage, one opaque and one half
    // transparent. The whole update passes over both; the rectangle below overlaps tile (1, 1)
    // only.
    image.SetTileValue(4, 2, 0xFF112233u);
    image.SetTileValue(1, 1, 0x80445566u);
    // Counted after the fills are set, because setting them can release tiles the blobs had
    // allocated.
    const int before = image.CountAllocatedTiles();
    CMangaLayerEffect e;
    e.SetType(1);
    e.SetEdgeWidth(10);
    ASSERT_TRUE(e.Update32(image, nullptr));
    const TRect r(100, 100, 300, 200);
    ASSERT_TRUE(e.Update32(image, &r));
    EXPECT_EQ(image.CountAllocatedTiles(), before);
    EXPECT_FALSE(image.IsTileAllocated(4, 2));
    EXPECT_FALSE(image.IsTileAllocated(1, 1));
}

// A tile held before and folded back to a fill since: a whole update copies the fill and paints
// nothing there, and so must a rectangle update.
TEST(LayerEffectUpdate, ATileFoldedBackToAFillMatchesAWholeUpdate) {
    Tiled32 image(300, 200);
    image.FillRect(0, 0, 300, 200, 0xFF808080u);
    ASSERT_TRUE(image.AllocateAllTiles());
    // The hole spans x 100..139, so it lies across the tile border at 128.
    image.FillRect(100, 60, 40, 40, 0u);
    CMangaLayerEffect e;
    e.SetType(2);
    e.SetEdgeWidth(6);
    ASSERT_TRUE(e.Update32(image, nullptr));
    // Folding tile (0, 0) back to grey also removes the part of the hole at x 100..127; the part
    // at 128..139 stays in the next tile.
    image.SetTileValue(0, 0, 0xFF808080u);
    ASSERT_FALSE(image.IsTileAllocated(0, 0));
    // Reaches 10 pixels past the old hole on every side, more than the rim's width of 6, and so
    // takes in the stale rim in both tiles.
    const TRect r(90, 50, 60, 60);
    ASSERT_TRUE(e.Update32(image, &r));
    CMangaLayerEffect whole;
    whole.CopySettings(e);
    ASSERT_TRUE(whole.Update32(image, nullptr));
    // Pixel 127 touches the rest of the hole but lies in the fill tile, so it stays grey. Pixel
    // 140 touches it from the other side in an allocated tile and gets the rim.
    EXPECT_EQ(whole.GetLevel32(0)->GetPixel(127, 70), 0xFF808080u);
    EXPECT_NE(whole.GetLevel32(0)->GetPixel(140, 70), 0xFF808080u);
    EXPECT_EQ(PixelsIn(*e.GetLevel32(0), r), PixelsIn(*whole.GetLevel32(0), r));
}

TEST(LayerEffectUpdate, TypeZeroClearsAndOtherTypesCopy) {
    Tiled32 image(200, 100);
    image.FillRect(20, 20, 50, 50, 0xFF336699u);
    CMangaLayerEffect e;
    e.SetType(3);  // no rim: a plain copy
    ASSERT_TRUE(e.Update32(image, nullptr));
    EXPECT_EQ(PixelsIn(*e.GetLevel32(0), TRect(200, 100)), PixelsIn(image, TRect(200, 100)));
    e.SetType(0);
    // Switching the effect off counts as a successful update. The level image still exists
    // afterwards, but it holds no tiles.
    ASSERT_TRUE(e.Update32(image, nullptr));
    EXPECT_FALSE(e.HasOutput32());
    EXPECT_EQ(e.GetLevel32(0)->CountAllocatedTiles(), 0);
}

TEST(LayerEffectUpdate, AnUnrenderedOrResizedEffectUpdatesWhole) {
    Tiled32 image(300, 200);
    image.FillRect(20, 20, 200, 150, 0xFF336699u);
    CMangaLayerEffect e;
    e.SetType(1);
    // Lies clear of the painted area, which starts at (20, 20), so an update of this rectangle
    // alone would miss the whole painting and fail the comparison.
    const TRect small(0, 0, 5, 5);
    ASSERT_TRUE(e.Update32(image, &small));  // never rendered: the whole layer
    CMangaLayerEffect whole;
    whole.CopySettings(e);
    ASSERT_TRUE(whole.Update32(image, nullptr));
    EXPECT_EQ(PixelsIn(*e.GetLevel32(0), TRect(300, 200)),
              PixelsIn(*whole.GetLevel32(0), TRect(300, 200)));
    // Resizing drops the output even when the size stays the same, so the next small update has to
    // render everything again.
    ASSERT_TRUE(e.Resize(300, 200));
    EXPECT_FALSE(e.HasOutput32());
    ASSERT_TRUE(e.Update32(image, &small));
    EXPECT_EQ(PixelsIn(*e.GetLevel32(0), TRect(300, 200)),
              PixelsIn(*whole.GetLevel32(0), TRect(300, 200)));
}

// --- Through the layer ------------------------------------------------------------------------

struct TLayerDoc {
    // doc is set by its member initializer before this body runs, although it is declared further
    // down.
    TLayerDoc() { doc->SetCanvasSize(260, 200); }
    std::unique_ptr<CMangaEngine> doc = std::make_unique<CMangaEngine>();
    // Appends a layer and gives it its list position as id. Returns null if the insertion or Init
    // fails. The parent indices are rebuilt after each addition because the list has changed.
    CMangaLayer* Add(int kind) {
        CMangaObjectList* layers = doc->GetLayers();
        CMangaLayer* l = layers->Insert(layers->GetCount());
        if (!l || !l->Init(kind, 260, 200, doc.get())) return nullptr;
        l->SetId(layers->GetCount() - 1);
        doc->RebuildParentIndices();
        return l;
    }
    // Composites the whole document into a fresh image on each call, so it shows the state at that
    // moment. x and y must lie within 260 x 200.
    uint32_t Draw(int x, int y) {
        CImage32 t(260, 200);
        CMangaDrawOption o;
        o.Init();
        doc->drawer->Draw(&t, nullptr, o, 0, 0, -1);
        return *t.PixelPtr(x, y);
    }
};

TEST(LayerEffectLayer, OffDrawsTheLayerAndUpdateDoesNothing) {
    TLayerDoc d;
    CMangaLayer* l = d.Add(kLayer32bpp);
    ASSERT_TRUE(l);
    l->GetImage32().FillRect(50, 50, 100, 80, 0xFF336699u);
    l->RefreshAll(false);
    EXPECT_FALSE(l->HasEffect());
    EXPECT_FALSE(l->ShowsEffect());
    // Compared by address: with the effect off, level 0 is the layer's own image and not a copy.
    EXPECT_EQ(l->GetMipLevel32(0), &l->GetImage32());
    const TRect r(50, 50, 10, 10);
    // True here means that nothing failed, not that anything was rendered: the effect still has no
    // level image.
    EXPECT_TRUE(l->UpdateEffect(&r));
    EXPECT_EQ(l->GetEffect().GetLevel32(0), nullptr);
    EXPECT_EQ(d.Draw(50, 60), 0xFF336699u);
}

TEST(LayerEffectLayer, CompositorDrawsTheRimOf32And64BitLayers) {
    for (const int kind : {kLayer32bpp, kLayer64bpp}) {
        for (const int type : {1, 2}) {
            TLayerDoc d;
            CMangaLayer* l = d.Add(kind);
            ASSERT_TRUE(l);
            if (kind == kLayer32bpp)
                l->GetImage32().FillRect(50, 50, 100, 80, 0xFF808080u);
            else
                l->GetImage64().FillRect(50, 50, 100, 80, Widen(0xFF808080u));
            l->GetEffect().SetType(type);
            l->GetEffect().SetEdgeWidth(3);
            l->RefreshAll(false);
            ASSERT_TRUE(l->ShowsEffect());
            // h = 255 at the outline: black over grey 128 at 25 (light) or 85 (strong).
            const int rim = type == 1 ? 0x73 : 0x55;
            // Light: 128 * (255 - 25) / 255 is about 115, which is 0x73. Strong: 128 * (255 - 85)
            // / 255 is about 85, which is 0x55. The point lies on the left outline column, 40
            // pixels from the top and bottom sides.
            const TPixel32 p = TPixel32::FromWord(d.Draw(50, 90));
            // A 64-bit layer is computed with 16-bit channels and reduced to 8 bits later, so its
            // rounding may differ by one step.
            EXPECT_NEAR(p.r, rim, kind == kLayer64bpp ? 1 : 0) << kind << " " << type;
            EXPECT_EQ(p.r, p.g);
            EXPECT_EQ(p.r, p.b);
            EXPECT_EQ(p.a, 255);
            EXPECT_EQ(d.Draw(100, 90), 0xFF808080u);  // the interior is untouched
            EXPECT_EQ(d.Draw(49, 90), 0xFFFFFFFFu);   // the white paper
            // The view's levels come from the output too.
            if (kind == kLayer32bpp)
                EXPECT_EQ(l->GetMipLevel32(1), l->GetEffect().GetLevel32(1));
            else
                EXPECT_EQ(l->GetMipLevel64(1), l->GetEffect().GetLevel64(1));
        }
    }
}

// A stroke through the layer's level update leaves the whole output as a full recompute would,
// rim around the stroke's rectangle included.
TEST(LayerEffectLayer, StrokeUpdateEqualsAWholeRecompute) {
    for (int width = 1; width <= 10; width += 3) {
        TLayerDoc d;
        CMangaLayer* l = d.Add(kLayer32bpp);
        ASSERT_TRUE(l);
        TRandom rnd{uint32_t(width)};
        for (int i = 0; i < 6; ++i) Blob(l->GetImage32(), rnd, TRect(260, 200));
        l->GetEffect().SetType(2);
        l->GetEffect().SetEdgeWidth(width);
        l->RefreshAll(false);
        for (int s = 0; s < 5; ++s) {
            // The largest values reach x 259 and y 199 as exclusive ends, so the stroke stays on
            // the canvas.
            const TRect r(rnd.Below(200), rnd.Below(150), 1 + rnd.Below(60), 1 + rnd.Below(50));
            Blob(l->GetImage32(), rnd, r);
            // The layer is told only the painted rectangle. It has to refresh the rim around it by
            // itself, or the comparison of the whole canvas below fails.
            l->UpdateLevelsRect(r, kMipLevelCount);
            const std::vector<uint64_t> stroked = PixelsIn(*l->GetMipLevel32(0), TRect(260, 200));
            CMangaLayerEffect whole;
            whole.CopySettings(l->GetEffect());
            ASSERT_TRUE(whole.Update32(l->GetImage32(), nullptr));
            ASSERT_EQ(stroked, PixelsIn(*whole.GetLevel32(0), TRect(260, 200)))
                << "width " << width << " stroke " << s;
        }
    }
}

TEST(LayerEffectLayer, EightAndOneBitLayersDrawThroughTheColouredOutput) {
    for (const int kind : {kLayer8bpp, kLayer1bpp}) {
        // Two documents get the same content, and the one without the effect serves as the
        // reference for the drawn pixels.
        TLayerDoc plain, effect;
        CMangaLayer* a = plain.Add(kind);
        CMangaLayer* b = effect.Add(kind);
        ASSERT_TRUE(a && b);
        for (CMangaLayer* l : {a, b}) {
            l->SetColor(0xFF2050A0u);
            if (kind == kLayer8bpp) {
                l->GetImage8().FillRect(30, 30, 120, 90, 255);
                l->GetImage8().FillRect(60, 40, 20, 20, 100);
            } else {
                l->GetImage1().FillRect(30, 30, 120, 90, 1);
            }
        }
        b->GetEffect().SetType(1);
        b->RefreshAll(false);
        ASSERT_TRUE(b->ShowsEffect());
        EXPECT_EQ(LayerDrawKind(*b, true, true), 4);
        const Tiled32& out = *b->GetEffect().GetLevel32(0);
        EXPECT_EQ(out.GetPixel(30, 30), 0xFF2050A0u);  // no rim at these depths
        EXPECT_EQ(out.GetPixel(29, 30), 0u);
        if (kind == kLayer8bpp) {
            // The layer's value 100 (0x64) becomes the alpha, while the colour stays the layer's
            // own.
            EXPECT_EQ(out.GetPixel(65, 45), 0x642050A0u);
        }
        // A stroke through the level update, then both layers drawn.
        for (CMangaLayer* l : {a, b}) {
            if (kind == kLayer8bpp)
                l->GetImage8().FillRect(140, 100, 60, 50, 180);
            else
                l->GetImage1().FillRect(140, 100, 60, 50, 1);
            l->UpdateLevelsRect(TRect(140, 100, 60, 50), kMipLevelCount);
        }
        // In order: full coverage, the weaker inner patch, a spot only the stroke covers, the
        // stroke's last pixel, and two empty places, one of them just past the stroke.
        for (const auto& p : {std::pair<int, int>{35, 35},
                              {65, 45},
                              {150, 110},
                              {199, 149},
                              {10, 10},
                              {201, 151}}) {
            // The two documents reach the screen colour by different blending routes, so each
            // channel may round one step apart.
            const TPixel32 x = TPixel32::FromWord(plain.Draw(p.first, p.second));
            const TPixel32 y = TPixel32::FromWord(effect.Draw(p.first, p.second));
            EXPECT_NEAR(x.r, y.r, 1) << kind << " " << p.first << "," << p.second;
            EXPECT_NEAR(x.g, y.g, 1);
            EXPECT_NEAR(x.b, y.b, 1);
            EXPECT_NEAR(x.a, y.a, 1);
        }
    }
}

TEST(LayerEffectLayer, CopiesRecomputeAndClearingHidesTheOutput) {
    TLayerDoc d;
    CMangaLayer* l = d.Add(kLayer32bpp);
    CMangaLayer* copy = d.Add(kLayer32bpp);
    ASSERT_TRUE(l && copy);
    l->GetImage32().FillRect(50, 50, 100, 80, 0xFF808080u);
    l->GetEffect().SetType(2);
    l->GetEffect().SetEdgeWidth(4);
    l->GetEffect().SetEdgeAlpha(77);
    l->GetEffect().SetIgnore(true);
    l->RefreshAll(false);
    ASSERT_TRUE(copy->CopyFrom(*l, d.doc.get()));
    EXPECT_EQ(copy->GetEffect().GetType(), 2);
    EXPECT_EQ(copy->GetEffect().GetEdgeWidth(), 4);
    EXPECT_EQ(copy->GetEffect().GetEdgeAlpha(), 77);
    EXPECT_TRUE(copy->GetEffect().GetIgnore());
    ASSERT_TRUE(copy->ShowsEffect());
    // The copy must own its output: a different image with equal pixels.
    EXPECT_NE(copy->GetMipLevel32(0), l->GetMipLevel32(0));
    EXPECT_EQ(PixelsIn(*copy->GetMipLevel32(0), TRect(260, 200)),
              PixelsIn(*l->GetMipLevel32(0), TRect(260, 200)));
    // Clearing the image alone does not touch the derived output; ResetTargetDerived drops it. The
    // effect type stays set, yet the layer then hands out its own image again.
    l->GetImage32().ClearToDefault();
    l->ResetTargetDerived();
    EXPECT_FALSE(l->ShowsEffect());
    EXPECT_EQ(l->GetMipLevel32(0), &l->GetImage32());
}

TEST(LayerEffectLayer, MemoryReportCountsTheEffect) {
    TLayerDoc d;
    CMangaLayer* l = d.Add(kLayer32bpp);
    ASSERT_TRUE(l);
    l->GetImage32().FillRect(50, 50, 100, 80, 0xFF808080u);
    uint64_t off[CMangaLayer::kMemoryItemCount], on[CMangaLayer::kMemoryItemCount];
    // Measured before the effect is switched on, so item 5 can be seen to grow from zero.
    l->GetMemoryItems(off);
    EXPECT_EQ(off[5], 0u);
    l->GetEffect().SetType(1);
    l->RefreshAll(false);
    l->GetMemoryItems(on);
    // The product is 131072 bytes. The painted area spans x 50..149 and y 50..129, so it crosses
    // the tile border at 128 both ways and touches four tiles.
    EXPECT_GT(on[5], 2u * 128u * 128u * 4u);  // at least the output's two painted tiles
}

}  // namespace
}  // namespace neet
