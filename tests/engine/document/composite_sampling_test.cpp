// Reading the merged picture at a point: the eyedropper's tile cache, fresh row samples over
// the paper or white, picking the layers under a point, and the scaled preview.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "engine/document/composite_sampling.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/render/drawer.h"
#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/document/tree_fixture.h"

namespace neet {
namespace composite_sampling_test {

// Pixel words put alpha in the top byte, then red, green and blue, so all four constants are fully
// opaque and an expected value of plain 0 means a transparent pixel, not black.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kBlack = 0xFF000000u;

// A failed resize is only recorded, since gtest's ASSERT macros return without a value and cannot
// be used in a function that returns the document.
std::unique_ptr<CMangaEngine> MakeDoc(int w, int h) {
    auto doc = std::make_unique<CMangaEngine>();
    EXPECT_TRUE(doc->SetCanvasSize(w, h));
    return doc;
}

// Appends a layer on top of the earlier ones and puts it at top level unless a parent id is given.
// The parent is named by layer id, not by row. Parent indices are rebuilt here, but a test that
// changes parent, clipping or similar flags afterwards rebuilds them itself before reading.
CMangaLayer* AddLayer(CMangaEngine& doc, int kind = kLayer32bpp, int32_t parentId = -1) {
    CMangaLayer* l = tree_fixture::AppendLayer(doc, kind);
    if (l) l->SetParentId(parentId);
    doc.RebuildParentIndices();
    return l;
}

// --- The eyedropper's tile cache -------------------------------------------------------------

TEST(CompositePixel, OutsideTheCanvasIsZeroAndRendersNothing) {
    auto doc = MakeDoc(300, 200);
    AddLayer(*doc)->GetImage32().Clear(kRed);
    const int points[][2] = {{-1, 0}, {300, 0}, {0, -1}, {0, 200}, {INT_MIN, INT_MAX}};
    for (const auto& p : points) EXPECT_EQ(doc->GetCompositePixel(p[0], p[1]), 0u);
    // A refused point must not cost a render: after five outside reads the cache still holds no
    // tile.
    EXPECT_EQ(doc->compositeCache->CountAllocatedTiles(), 0);
    // The last valid pixel lies in a partial tile: 300 = 2 * 128 + 44 across and 200 = 128 + 72
    // down.
    EXPECT_EQ(doc->GetCompositePixel(299, 199), kRed);
}

// Tiles away from the origin are drawn with their own column and band offsets: every sampled
// point equals the layer's pixel there.
TEST(CompositePixel, EachTileHoldsItsOwnPartOfThePicture) {
    auto doc = MakeDoc(300, 200);
    CMangaLayer* l = AddLayer(*doc);
    const int points[][2] = {{0, 0}, {127, 127}, {128, 0}, {200, 130}, {299, 199}, {5, 150}};
    // All pixels are written before the first read, because a tile keeps the picture it was
    // rendered with. The colour encodes the position, so a read from the wrong place gives a wrong
    // number; the largest, 299 * 1000 + 199 = 299199, fits in 24 bits and leaves alpha at 255.
    for (const auto& p : points)
        l->GetImage32().SetPixel(p[0], p[1], 0xFF000000u | uint32_t(p[0] * 1000 + p[1]));
    for (const auto& p : points) {
        EXPECT_EQ(doc->GetCompositePixel(p[0], p[1]), 0xFF000000u | uint32_t(p[0] * 1000 + p[1]))
            << p[0] << "," << p[1];
        // The right neighbour, or the left one at x = 299, was never written and must have alpha
        // 0. This rules out a tile that smears a pixel sideways.
        EXPECT_EQ(doc->GetCompositePixel(p[0] + 1 < 300 ? p[0] + 1 : p[0] - 1, p[1]) >> 24, 0u);
    }
}

// A later change in a rendered tile does not show until ClearComposite; a tile rendered after
// the change has it.
TEST(CompositePixel, TwoCallsInOneTileRenderItOnce) {
    auto doc = MakeDoc(300, 200);
    CMangaLayer* l = AddLayer(*doc);
    // The layer is still empty, yet the tile is allocated and counted. A fully transparent result
    // is remembered like any other, which is why the blue fill stays unseen at (127, 127).
    EXPECT_EQ(doc->GetCompositePixel(10, 10), 0u);
    EXPECT_EQ(doc->compositeCache->CountAllocatedTiles(), 1);
    l->GetImage32().Clear(kBlue);
    EXPECT_EQ(doc->GetCompositePixel(127, 127), 0u);
    EXPECT_EQ(doc->compositeCache->CountAllocatedTiles(), 1);
    // x = 128 starts the next tile column, which is first rendered here, after the fill. Until the
    // clear below, the cache holds an old and a new tile side by side.
    EXPECT_EQ(doc->GetCompositePixel(128, 127), kBlue);
    doc->ClearComposite();
    EXPECT_EQ(doc->GetCompositePixel(10, 10), kBlue);
}

TEST(CompositePixel, CacheFollowsADocumentSizedByItsFields) {
    auto doc = std::make_unique<CMangaEngine>();
    // The size goes straight into the fields without SetCanvasSize, so the read at the last pixel,
    // (19, 19), must still find a cache that covers the canvas.
    doc->width = 20;
    doc->height = 20;
    AddLayer(*doc)->GetImage32().SetPixel(19, 19, kRed);
    EXPECT_EQ(doc->GetCompositePixel(19, 19), kRed);
}

// A document with offsets, a clipping group in a folder, blend modes, opacity and a halftoned
// ink layer, over three columns and two rows of tiles.
std::unique_ptr<CMangaEngine> MakeRichDoc() {
    auto doc = MakeDoc(300, 200);
    CMangaLayer* paper = AddLayer(*doc);
    // The grid leaves gaps, so the transparent merge and the render over paper differ. In the
    // lower rows the sum passes 24 bits (198 * 104729 = 20736342), but the OR still forces alpha
    // to 255.
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 300; x += 2)
            paper->GetImage32().SetPixel(x, y, 0xFF000000u | uint32_t(x * 7919 + y * 104729));
    CMangaLayer* ink = AddLayer(*doc, kLayer8bpp);
    ink->SetColor(0xFF2040A0u);
    ink->GetImage8().FillRect(20, 30, 200, 100, 150);
    EXPECT_TRUE(ink->SetHalftone(1, 30, true));
    CMangaLayer* inFolder = AddLayer(*doc);
    inFolder->GetImage32().FillRect(0, 0, 180, 150, 0xC0FF8000u);
    // The offset is no multiple of the tile size, so the layer's content is shifted against the
    // tile grid, and its negative y pushes the top rows off the canvas.
    inFolder->SetOffset(37, -11);
    CMangaLayer* clip = AddLayer(*doc);
    clip->GetImage32().Clear(0x8000FFFFu);
    clip->SetClipping(1);
    EXPECT_TRUE(clip->SetBlendMode(4));
    CMangaLayer* folder = AddLayer(*doc, kLayerFolder);
    EXPECT_TRUE(folder->SetAlpha(200));
    // The folder is appended after its two layers, so they can take its id only now. The parent
    // indices built by the earlier AddLayer calls are then out of date and need the rebuild below.
    inFolder->SetParentId(folder->GetId());
    clip->SetParentId(folder->GetId());
    doc->RebuildParentIndices();
    return doc;
}

// Every read equals the full render of the same options, pixel for pixel.
TEST(CompositeReads, EqualTheFullRender) {
    auto doc = MakeRichDoc();
    // With the checker off, SampleCompositeRow lays the picture over bgColor, while
    // GetCompositeRow and GetCompositePixel keep it transparent. Hence the two reference renders.
    doc->checkerBG = false;
    doc->bgColor = 0xFFF0E0D0u;
    CMangaDrawOption transparent;
    transparent.background = 0;
    // The ink layer has a halftone, but the composite reads show its plain density. The reference
    // must skip the halftone too, or the ink area would not match.
    transparent.ignoreHalftone = true;
    CMangaDrawOption paper = transparent;
    paper.background = doc->bgColor;
    CImage32 merged(300, 200), overPaper(300, 200);
    ASSERT_TRUE(doc->RenderToImage(nullptr, merged, transparent, nullptr));
    ASSERT_TRUE(doc->RenderToImage(nullptr, overPaper, paper, nullptr));
    std::set<uint32_t> colours;
    // Row 60 is a multiple of 3, so the bottom layer has 150 pixels in it. Without this check two
    // blank pictures would compare equal and the test would prove nothing.
    for (int x = 0; x < 300; ++x) colours.insert(*merged.PixelPtr(x, 60));
    ASSERT_GT(colours.size(), 100u);  // the layers really show
    for (int y = 0; y < 200; ++y) {
        // The row pointer stays in use while GetCompositePixel is called for the same row, so the
        // test also relies on that call leaving the row's contents alone.
        const uint32_t* row = doc->GetCompositeRow(y, false);
        ASSERT_NE(row, nullptr);
        for (int x = 0; x < 300; ++x) {
            ASSERT_EQ(row[x], *merged.PixelPtr(x, y)) << x << "," << y;
            ASSERT_EQ(doc->GetCompositePixel(x, y), *merged.PixelPtr(x, y)) << x << "," << y;
        }
    }
    // The points stand on both sides of the tile edge at 128, at the canvas corners and at x = 37,
    // where the shifted layer begins.
    for (int y : {0, 63, 64, 127, 128, 199})
        for (int x : {0, 37, 128, 255, 299})
            EXPECT_EQ(doc->SampleCompositeRow(x, y), *overPaper.PixelPtr(x, y)) << x << "," << y;
}

// --- Fresh row samples -------------------------------------------------------------------------

TEST(CompositeRowSample, OverThePaperOrTransparentWithTheChecker) {
    auto doc = MakeDoc(30, 10);
    AddLayer(*doc)->GetImage32().SetPixel(4, 3, kRed);
    doc->checkerBG = false;
    doc->bgColor = 0xFF102030u;
    EXPECT_EQ(doc->SampleCompositeRow(4, 3), kRed);
    EXPECT_EQ(doc->SampleCompositeRow(5, 3), 0xFF102030u);
    // No ClearComposite comes between the reads: the row is sampled afresh, so the switch shows at
    // once and the empty point turns from paper colour to 0.
    doc->checkerBG = true;
    EXPECT_EQ(doc->SampleCompositeRow(5, 3), 0u);
    for (int x : {-1, 30}) EXPECT_EQ(doc->SampleCompositeRow(x, 3), 0u);
    EXPECT_EQ(doc->SampleCompositeRow(4, -1), 0u);
}

TEST(CompositeRowSample, MonoDrawsInkColoursBlackOrWhite) {
    auto doc = MakeDoc(30, 10);
    CMangaLayer* l = AddLayer(*doc, kLayer8bpp);
    l->SetColor(kRed);
    // An 8-bit layer stores density only and takes its colour from SetColor. Full density makes
    // the pixel pure ink, so the two reads differ only by the mono drawing.
    l->GetImage8().SetPixel(2, 2, 255);
    EXPECT_EQ(doc->SampleCompositeRow(2, 2), kRed);
    EXPECT_EQ(doc->SampleCompositeRowMono(2, 2), kBlack);
}

TEST(CompositeColor, KeepTransparencyReturnsTheTransparentPixelItself) {
    auto doc = MakeDoc(30, 10);  // checker background: the merged picture is transparent
    AddLayer(*doc);
    EXPECT_EQ(doc->GetCompositeColor(3, 3, false, false, true), 0u);
    EXPECT_EQ(doc->GetCompositeColor(3, 3, false, false, false), kWhite);
    // A point outside the canvas is handled like a transparent pixel: 0 when transparency is kept,
    // white otherwise.
    EXPECT_EQ(doc->GetCompositeColor(-1, 3, false, false, true), 0u);
    EXPECT_EQ(doc->GetCompositeColor(30, 3, false, false, false), kWhite);
    EXPECT_EQ(doc->GetCompositeColor(3, INT_MAX, false, false, false), kWhite);
}

// Black over white: 255 - 255 * alpha / 255 in every channel, 127 at alpha 128 and 254 at the
// smallest alpha, which counts as not transparent.
TEST(CompositeColor, PartlyTransparentPixelsAreLaidOverWhite) {
    auto doc = MakeDoc(30, 10);
    CMangaLayer* l = AddLayer(*doc);
    l->GetImage32().SetPixel(1, 1, 0x80000000u);
    l->GetImage32().SetPixel(2, 1, 0x01000000u);
    EXPECT_EQ(doc->GetCompositeColor(1, 1, false, false, false), 0xFF7F7F7Fu);
    // Keeping transparency matters only at alpha 0. Any other alpha is laid over white with or
    // without it, so the result here is opaque as well.
    EXPECT_EQ(doc->GetCompositeColor(1, 1, false, false, true), 0xFF7F7F7Fu);
    EXPECT_EQ(doc->GetCompositeColor(2, 1, false, false, true), 0xFFFEFEFEu);
}

TEST(CompositeColor, BlackInkAndHiddenDrafts) {
    auto doc = MakeDoc(30, 10);
    CMangaLayer* ink = AddLayer(*doc, kLayer8bpp);
    ink->SetColor(kRed);
    ink->GetImage8().SetPixel(2, 2, 255);
    CMangaLayer* draft = AddLayer(*doc);
    draft->SetDraft(1);
    draft->GetImage32().SetPixel(5, 2, kBlue);
    // The third argument draws ink layers in black and the fourth leaves out drafts. The same
    // points are read under different options with no clear in between, so a result made for one
    // set of options must not answer for another.
    EXPECT_EQ(doc->GetCompositeColor(2, 2, false, false, false), kRed);
    EXPECT_EQ(doc->GetCompositeColor(2, 2, true, false, false), kBlack);
    EXPECT_EQ(doc->GetCompositeColor(5, 2, false, false, false), kBlue);
    EXPECT_EQ(doc->GetCompositeColor(5, 2, false, true, false), kWhite);
}

// --- Picking layers ----------------------------------------------------------------------------

struct TPickCase {
    const char* name;
    int kind;
    // Wide enough for a 64-bit pixel; the narrower kinds cast it down to their own depth.
    uint64_t value;  // pixel written at (3, 3) in the layer's depth
    int opacity;
    bool picked;
};

// Empty is exactly alpha 0 (32, 64 bits) or value 0 (8, 1 bits); opacity 0 never picks.
TEST(PickLayers, EmptyPixelsAndZeroOpacityExactlyAtTheLimit) {
    // The alpha 0 rows carry full colour bits, so a test of the whole word instead of its alpha
    // would wrongly pick them. In 64-bit pixels alpha is the top 16 bits, making 0x0001 followed
    // by zeros the smallest visible value.
    const TPickCase cases[] = {
        {"32 alpha 0", kLayer32bpp, 0x00FFFFFFu, 255, false},
        {"32 alpha 1", kLayer32bpp, 0x01000000u, 255, true},
        {"32 opacity 0", kLayer32bpp, kRed, 0, false},
        {"32 opacity 1", kLayer32bpp, kRed, 1, true},
        {"64 alpha 0", kLayer64bpp, 0x0000FFFFFFFFFFFFull, 255, false},
        {"64 alpha 1", kLayer64bpp, 0x0001000000000000ull, 255, true},
        {"8 value 0", kLayer8bpp, 0, 255, false},
        {"8 value 1", kLayer8bpp, 1, 255, true},
        {"1 bit clear", kLayer1bpp, 0, 255, false},
        {"1 bit set", kLayer1bpp, 1, 255, true},
        {"pen alpha 1", kLayerPen, 0x01000000u, 255, true},
    };
    for (const TPickCase& c : cases) {
        auto doc = MakeDoc(16, 16);
        CMangaLayer* l = AddLayer(*doc, c.kind);
        ASSERT_NE(l, nullptr) << c.name;
        switch (c.kind) {
            case kLayer64bpp:
                l->GetImage64().SetPixel(3, 3, c.value);
                break;
            case kLayer8bpp:
                l->GetImage8().SetPixel(3, 3, uint8_t(c.value));
                break;
            case kLayer1bpp:
                l->GetImage1().SetPixel(3, 3, uint8_t(c.value));
                break;
            // Pen layers come here too, as their pixels live in the 32-bit image.
            default:
                l->GetImage32().SetPixel(3, 3, uint32_t(c.value));
                break;
        }
        ASSERT_TRUE(l->SetAlpha(c.opacity));
        // The 99 put in beforehand shows that the list is replaced on a hit and emptied on a miss,
        // not appended to.
        std::vector<int32_t> out{99};
        EXPECT_EQ(doc->PickLayersAt(3, 3, false, out), c.picked) << c.name;
        EXPECT_EQ(out, c.picked ? std::vector<int32_t>{0} : std::vector<int32_t>{}) << c.name;
    }
}

// Rows bottom up: 0 base, 1 clipping, 2 folder, 3 layer in it, 4 masking, 5 draft, 6 top.
TEST(PickLayers, VisibilityFoldersMaskingDraftsAndOrder) {
    auto doc = MakeDoc(16, 16);
    for (int k : {kLayer32bpp, kLayer32bpp, kLayerFolder, kLayer32bpp, kLayer32bpp, kLayer32bpp,
                  kLayer32bpp})
        AddLayer(*doc, k);
    doc->GetLayer(1)->SetClipping(1);
    doc->GetLayer(3)->SetParentId(doc->GetLayer(2)->GetId());
    doc->GetLayer(4)->SetMasking(1);
    doc->GetLayer(5)->SetDraft(1);
    doc->RebuildParentIndices();
    // Every row but the folder gets the same opaque pixel, the masking layer included, so a row
    // missing from the result is left out for its role and not for lack of a pixel.
    for (int i : {0, 1, 3, 4, 5, 6}) doc->GetLayer(i)->GetImage32().SetPixel(3, 3, kRed);

    std::vector<int32_t> out;
    EXPECT_TRUE(doc->PickLayersAt(3, 3, false, out));
    // Results run from the top row down. The clipping layer and its base are both listed, while
    // the folder and the masking layer are not.
    EXPECT_EQ(out, (std::vector<int32_t>{6, 5, 3, 1, 0}));
    // The third argument skips drafts, which drops row 5.
    EXPECT_TRUE(doc->PickLayersAt(3, 3, true, out));
    EXPECT_EQ(out, (std::vector<int32_t>{6, 3, 1, 0}));

    doc->GetLayer(2)->SetVisible(0);  // the folder hides its contents
    doc->GetLayer(6)->SetVisible(0);
    // Row 3 is still visible itself, but its folder is not, so it goes along with the hidden row
    // 6.
    EXPECT_TRUE(doc->PickLayersAt(3, 3, true, out));
    EXPECT_EQ(out, (std::vector<int32_t>{1, 0}));
    EXPECT_FALSE(doc->PickLayersAt(4, 3, false, out));
    EXPECT_TRUE(out.empty());
}

TEST(PickLayers, ClippingLayerNeedsAVisibleBasePixel) {
    auto doc = MakeDoc(16, 16);
    CMangaLayer* base = AddLayer(*doc);
    CMangaLayer* clip = AddLayer(*doc);
    clip->SetClipping(1);
    doc->RebuildParentIndices();
    clip->GetImage32().Clear(kRed);
    // Alpha 1 is enough for the base to let the clipping layer through, the same limit as for
    // picking a layer directly.
    base->GetImage32().SetPixel(3, 3, 0x01000000u);
    base->SetOffset(2, 0);  // the base pixel stands at document (5, 3)

    std::vector<int32_t> out;
    EXPECT_FALSE(doc->PickLayersAt(3, 3, false, out));  // base transparent there
    EXPECT_TRUE(doc->PickLayersAt(5, 3, false, out));
    EXPECT_EQ(out, (std::vector<int32_t>{1, 0}));
    base->SetVisible(0);
    // The clipping layer is still visible and filled here, but a hidden base takes it out too, so
    // nothing is left to pick.
    EXPECT_FALSE(doc->PickLayersAt(5, 3, false, out));
}

TEST(PickLayers, KindsWithoutDrawnPixelsAreNeverPicked) {
    auto doc = MakeDoc(16, 16);
    // Both images are filled completely, so only the layer kind can make the pick fail.
    AddLayer(*doc, kLayer16bpp)->GetImage16().Clear(65535);
    AddLayer(*doc, kLayerVector)->GetImage32().Clear(kRed);  // shapes are drawn, not the image
    std::vector<int32_t> out;
    EXPECT_FALSE(doc->PickLayersAt(3, 3, false, out));
}

TEST(PickLayers, ClippingLayerOverAPassThroughFolderBase) {
    auto doc = MakeDoc(16, 16);
    CMangaLayer* folder = AddLayer(*doc, kLayerFolder);
    // Blend mode 0 is pass-through. The folder has no pixel of its own to test, so the clipping
    // layer depends only on the folder being visible.
    folder->SetBlendMode(0);
    CMangaLayer* clip = AddLayer(*doc);
    clip->SetClipping(1);
    clip->GetImage32().SetPixel(3, 3, kRed);
    doc->RebuildParentIndices();
    std::vector<int32_t> out;
    EXPECT_TRUE(doc->PickLayersAt(3, 3, false, out));
    EXPECT_EQ(out, std::vector<int32_t>{1});
    folder->SetVisible(0);
    EXPECT_FALSE(doc->PickLayersAt(3, 3, false, out));
}

TEST(PickLayers, OffsetsAndTextOffsetsMoveThePixel) {
    auto doc = MakeDoc(32, 32);
    CMangaLayer* l = AddLayer(*doc);
    l->GetImage32().SetPixel(3, 2, kRed);
    l->SetOffset(10, 5);
    CMangaLayer* t = AddLayer(*doc, kLayerText);
    t->GetImage32().SetPixel(1, 1, kBlue);
    t->SetOffset(4, 0);
    t->GetText().offsetX = 2;
    t->GetText().offsetY = 20;

    std::vector<int32_t> out;
    EXPECT_FALSE(doc->PickLayersAt(3, 2, false, out));
    // The layer pixel (3, 2) plus the offset (10, 5) stands at document point (13, 7).
    EXPECT_TRUE(doc->PickLayersAt(13, 7, false, out));
    EXPECT_EQ(out, std::vector<int32_t>{0});
    // (5, 1) counts the layer offset alone. Text layers add their own offset too: (1, 1) + (4, 0)
    // + (2, 20) = (7, 21).
    EXPECT_FALSE(doc->PickLayersAt(5, 1, false, out));
    EXPECT_TRUE(doc->PickLayersAt(7, 21, false, out));
    EXPECT_EQ(out, std::vector<int32_t>{1});
}

TEST(PickLayers, FarPointsAndHugeOffsetsFindNothing) {
    auto doc = MakeDoc(16, 16);
    CMangaLayer* l = AddLayer(*doc);
    l->GetImage32().Clear(kRed);
    // Taking the offset from the point gives differences up to INT_MAX - INT_MIN = 4294967295,
    // beyond 32 bits. The layer is filled, so a difference that wrapped round into 0..15 on both
    // axes would show up as a false pick.
    l->SetOffset(INT_MIN, INT_MAX);
    std::vector<int32_t> out;
    EXPECT_FALSE(doc->PickLayersAt(INT_MAX, INT_MIN, false, out));
    EXPECT_FALSE(doc->PickLayersAt(0, 0, false, out));
    l->SetOffset(0, 0);
    EXPECT_FALSE(doc->PickLayersAt(INT_MIN, INT_MAX, false, out));
}

// --- Scaled preview ----------------------------------------------------------------------------

TEST(ScaledPreview, HiddenOnlyLayerGivesWhiteOrThePaperOverWhite) {
    auto doc = MakeDoc(8, 8);
    CMangaLayer* l = AddLayer(*doc);
    l->GetImage32().Clear(kRed);
    l->SetVisible(0);
    CImage32 out;
    ASSERT_TRUE(doc->RenderScaledPreview(TRect{0, 0, 8, 8}, 4, 4, out));
    ASSERT_EQ(out.width, 4);
    ASSERT_EQ(out.height, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(*out.PixelPtr(x, y), kWhite);

    doc->checkerBG = false;
    doc->bgColor = 0x80000000u;  // half black paper: 127 grey over white
    // The same output image is used again and takes the new 2 by 2 size.
    ASSERT_TRUE(doc->RenderScaledPreview(TRect{0, 0, 8, 8}, 2, 2, out));
    EXPECT_EQ(*out.PixelPtr(1, 1), 0xFF7F7F7Fu);
}

// Output pixel (i, j) reads the source point (i * w / W + x, j * h / H + y), truncated; points
// outside the canvas keep the background without the white step.
TEST(ScaledPreview, NearestSamplingAndPointsOutsideTheCanvas) {
    auto doc = MakeDoc(4, 4);
    CMangaLayer* l = AddLayer(*doc);
    // Each colour spells its source position, y in the high digit and x in the low one. Halving
    // the size reads every second point: i = 1 gives 1 * 4 / 2 = 2, so output (1, 1) is 0x22.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) l->GetImage32().SetPixel(x, y, 0xFF000000u | (y << 4 | x));
    CImage32 out;
    ASSERT_TRUE(doc->RenderScaledPreview(TRect{0, 0, 4, 4}, 2, 2, out));
    EXPECT_EQ(*out.PixelPtr(0, 0), 0xFF000000u);
    EXPECT_EQ(*out.PixelPtr(1, 0), 0xFF000002u);
    EXPECT_EQ(*out.PixelPtr(0, 1), 0xFF000020u);
    EXPECT_EQ(*out.PixelPtr(1, 1), 0xFF000022u);

    // The rectangle is x, y, width and height. With width 4 and four output pixels, i reads source
    // x = i - 2, that is -2, -1, 0 and 1, so the first two fall off the canvas.
    ASSERT_TRUE(doc->RenderScaledPreview(TRect{-2, 0, 4, 4}, 4, 1, out));
    EXPECT_EQ(*out.PixelPtr(0, 0), 0u);  // checker background: 0, no white
    EXPECT_EQ(*out.PixelPtr(1, 0), 0u);
    EXPECT_EQ(*out.PixelPtr(2, 0), 0xFF000000u);
    EXPECT_EQ(*out.PixelPtr(3, 0), 0xFF000001u);
}

// 8-bit density d at opacity o blends the layer colour at Div255(o * d); 1-bit at o.
TEST(ScaledPreview, InkLayersAndOpacity) {
    auto doc = MakeDoc(4, 1);
    CMangaLayer* ink = AddLayer(*doc, kLayer8bpp);
    ink->SetColor(kBlack);
    ink->GetImage8().SetPixel(0, 0, 255);
    // Div255(255 * 128) = 128, and black at 128 over white leaves 127. The set bit at layer
    // opacity 128 further down arrives at the same grey.
    ink->GetImage8().SetPixel(1, 0, 128);
    CMangaLayer* bits = AddLayer(*doc, kLayer1bpp);
    bits->SetColor(kBlack);
    bits->GetImage1().SetPixel(2, 0, 1);
    ASSERT_TRUE(bits->SetAlpha(128));
    CMangaLayer* masking = AddLayer(*doc);
    // The masking layer is solid red over the whole canvas, yet no output pixel shows it; the
    // fourth one, with no ink, stays white.
    masking->SetMasking(1);
    masking->GetImage32().Clear(kRed);
    CImage32 out;
    ASSERT_TRUE(doc->RenderScaledPreview(TRect{0, 0, 4, 1}, 4, 1, out));
    EXPECT_EQ(*out.PixelPtr(0, 0), kBlack);
    EXPECT_EQ(*out.PixelPtr(1, 0), 0xFF7F7F7Fu);
    EXPECT_EQ(*out.PixelPtr(2, 0), 0xFF7F7F7Fu);
    EXPECT_EQ(*out.PixelPtr(3, 0), kWhite);
}

TEST(ScaledPreview, EmptyOrImpossibleSizesAreRefusedLeavingTheOutput) {
    auto doc = MakeDoc(4, 4);
    AddLayer(*doc);
    // The size and the marked pixel serve as a witness: a refused call must neither resize nor
    // clear the image.
    CImage32 out(3, 3);
    *out.PixelPtr(0, 0) = 0x12345678u;
    EXPECT_FALSE(doc->RenderScaledPreview(TRect{0, 0, 4, 4}, 0, 4, out));
    EXPECT_FALSE(doc->RenderScaledPreview(TRect{0, 0, 4, 4}, 4, -1, out));
    EXPECT_FALSE(doc->RenderScaledPreview(TRect{0, 0, 0, 4}, 4, 4, out));
    EXPECT_FALSE(doc->RenderScaledPreview(TRect{0, 0, 4, -4}, 4, 4, out));
    // Both sizes are positive here, but their product is far more pixels than an image can hold,
    // so this is refused too.
    EXPECT_FALSE(doc->RenderScaledPreview(TRect{0, 0, 4, 4}, INT_MAX, INT_MAX, out));
    EXPECT_EQ(out.width, 3);
    EXPECT_EQ(*out.PixelPtr(0, 0), 0x12345678u);
    // Extreme source rectangles sample far outside without overflow.
    ASSERT_TRUE(doc->RenderScaledPreview(TRect{INT_MAX - 1, INT_MIN, INT_MAX, INT_MAX}, 3, 3, out));
    // For the last column the source x is 2 * INT_MAX / 3 + INT_MAX - 1 = 3579139410, which needs
    // more than 32 bits. It lies off the canvas, so the pixel keeps the checker background's 0.
    EXPECT_EQ(*out.PixelPtr(2, 2), 0u);
}

TEST(BlendLayerPixel, ThroughAndUnknownModesChangeNothing) {
    const TPixel32 start = TPixel32::FromWord(0xFF204060u);
    // Opacity is full and the source is opaque red, so a mode wrongly treated as normal blending
    // would turn the pixel red.
    for (int mode : {0, 25, -1, 1000}) {
        TPixel32 d = start;
        BlendLayerPixel32(mode, d, TPixel32::FromWord(kRed), 255);
        EXPECT_EQ(d.ToWord(), start.ToWord()) << mode;
    }
    TPixel32 d = start;
    // Mode 1 is plain blending: an opaque source at full opacity replaces the pixel, and at
    // opacity 0 it leaves it as it was.
    BlendLayerPixel32(1, d, TPixel32::FromWord(kRed), 255);
    EXPECT_EQ(d.ToWord(), kRed);
    d = start;
    BlendLayerPixel32(1, d, TPixel32::FromWord(kRed), 0);
    EXPECT_EQ(d.ToWord(), start.ToWord());
    d = start;
    BlendLayerPixel32(1, d, TPixel32::FromWord(kRed), 1000);  // clamped to 255
    EXPECT_EQ(d.ToWord(), kRed);
}

}  // namespace composite_sampling_test
}  // namespace neet
