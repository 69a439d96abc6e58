// Full renders, region maps, single-layer renders and the quick tile path: every entry gives
// the same pixels serially and in parallel, bands cut where they should, flags and properties
// come back, and bad targets fail without writing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/system/clock.h"
#include "base/system/parallel.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/render/drawer.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/masked_blit.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace render_test {

using Tiled8 = CImageTile<CImage8, 128>;
using Tiled32 = CImageTile<CImage32, 128>;
using Tiled64 = CImageTile<CImage64, 128>;

// The global switch back as it was after each test.
class MultiThreadGuard {
public:
    explicit MultiThreadGuard(bool on) : was(IsMultiThreaded()) { SetMultiThreaded(on); }
    ~MultiThreadGuard() { SetMultiThreaded(was); }

private:
    bool was;
};

CMangaLayer* AddLayer(CMangaEngine& doc, int32_t kind, int32_t parentId = -1) {
    int32_t index = -1;
    CMangaLayer* l = doc.layers.Append(&index);
    if (!l) return nullptr;
    l->Init(kind, doc.width, doc.height, &doc);
    l->SetId(index + 1);
    l->SetParentId(parentId);
    return l;
}

// The canvas size, with the checker background off.
void SetPlainCanvas(CMangaEngine& doc, int w, int h) {
    doc.width = w;
    doc.height = h;
    doc.checkerBG = false;
}

// A document of one colour without the checker background, with one empty 32-bit layer, which
// is returned.
CMangaLayer* PlainDocument(CMangaEngine& doc, int w, int h, uint32_t bgColor) {
    SetPlainCanvas(doc, w, h);
    doc.bgColor = bgColor;
    return AddLayer(doc, kLayer32bpp);
}

// Random translucent rectangles, so bands and tiles differ from each other.
void PaintRects(CMangaLayer& layer, std::mt19937& rng, int count) {
    Tiled32& image = layer.GetImage32();
    for (int i = 0; i < count; ++i) {
        const int x = int(rng() % unsigned(image.width));
        const int y = int(rng() % unsigned(image.height));
        const int w = 1 + int(rng() % 90u);
        const int h = 1 + int(rng() % 150u);
        const uint32_t colour = (rng() & 0x00FFFFFFu) | ((64u + rng() % 192u) << 24);
        image.FillRect(x, y, w, h, colour);
    }
}

// Background, two 32-bit layers (one translucent, one offset), an 8-bit layer, and a normal
// folder holding a base with a clipping layer.
std::unique_ptr<CMangaEngine> MakeDocument(int w, int h, uint32_t seed) {
    auto doc = std::make_unique<CMangaEngine>();
    SetPlainCanvas(*doc, w, h);
    doc->bgColor = 0xFFF0E0D0u;
    std::mt19937 rng(seed);
    CMangaLayer* a = AddLayer(*doc, kLayer32bpp);
    PaintRects(*a, rng, 12);
    CMangaLayer* b = AddLayer(*doc, kLayer32bpp);
    PaintRects(*b, rng, 12);
    b->SetAlpha(150);
    b->SetOffset(17, -9);
    CMangaLayer* c = AddLayer(*doc, kLayer8bpp);
    c->GetImage8().FillRect(3, 5, 40, 200, 180);
    c->SetColor(0xFF2040A0u);
    CMangaLayer* folder = AddLayer(*doc, kLayerFolder);
    CMangaLayer* base = AddLayer(*doc, kLayer32bpp, folder->GetId());
    PaintRects(*base, rng, 6);
    CMangaLayer* clip = AddLayer(*doc, kLayer32bpp, folder->GetId());
    PaintRects(*clip, rng, 6);
    clip->SetClipping(1);
    folder->SetAlpha(200);
    // A folder's contents lie directly below it: move the folder above its two members.
    doc->layers.Move(5, 3);
    doc->RebuildParentIndices();
    return doc;
}

CMangaDrawOption DefaultOption(const CMangaEngine& doc) {
    CMangaDrawOption o;
    o.SetBackground(doc, 0xFFFFFFFFu);
    return o;
}

// Every pixel of a tiled image as one flat image.
std::vector<uint32_t> Pixels(const Tiled32& t) {
    std::vector<uint32_t> out;
    out.reserve(size_t(t.width) * size_t(t.height));
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) out.push_back(t.GetPixel(x, y));
    return out;
}
std::vector<uint32_t> Pixels(const CImage32& im) {
    std::vector<uint32_t> out;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) out.push_back(im.RowPtr(y)[x]);
    return out;
}
std::vector<uint8_t> Pixels8(const Tiled8& t) {
    std::vector<uint8_t> out;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) out.push_back(t.GetPixel(x, y));
    return out;
}

// The document drawn straight through the compositor in bands of its whole width, as the
// reference the renders, which draw in column chunks and jobs, must give again.
std::vector<uint32_t> FullWidthBands(CMangaEngine& doc, const CMangaDrawOption& option) {
    CImage32 band(doc.width, 128);
    std::vector<uint32_t> out;
    for (int y = 0; y < doc.height; ++y) {
        if (y % 128 == 0) doc.drawer->DrawDefault(&band, nullptr, option, y / 128, 0);
        for (int x = 0; x < doc.width; ++x) out.push_back(band.RowPtr(y % 128)[x]);
    }
    return out;
}

// The threaded parallel render gives the pixels of the serial flat render.
void ExpectThreadedEqualsSerial(CMangaEngine& doc, const CMangaDrawOption& option) {
    CImage32 flat(doc.width, doc.height);
    ASSERT_TRUE(doc.RenderToImage(nullptr, flat, option, nullptr));
    MultiThreadGuard guard(true);
    Tiled32 par(doc.width, doc.height);
    ASSERT_TRUE(CMangaEngine::RenderToImageParallel(&par, nullptr, &doc, option, nullptr));
    EXPECT_EQ(Pixels(par), Pixels(flat));
    CImage32 flatPar(doc.width, doc.height);
    ASSERT_TRUE(CMangaEngine::RenderToFlatImageParallel(flatPar, &doc, option, nullptr));
    EXPECT_EQ(Pixels(flatPar), Pixels(flat));
}

// Progress reports, each one let through the throttle by a clock that jumps a second per read.
int64_t g_clock = 0;
int64_t JumpingClock() {
    return g_clock += 1000;
}
std::vector<TProgressInfo> g_reports;
bool RecordProgress(TProgressInfo* info) {
    g_reports.push_back(*info);
    return true;
}
class ProgressCapture {
public:
    ProgressCapture() {
        g_reports.clear();
        SetTimeSource(JumpingClock);
    }
    ~ProgressCapture() { SetTimeSource(nullptr); }
};

// --- Every entry gives the same pixels ---------------------------------------------------------

TEST(RenderTest, EveryEntryGivesTheSamePixelsSerialOrParallel) {
    // Heights on either side of the band edge; widths under and over one tile, and one that
    // the band jobs draw in several column chunks.
    const struct {
        int w, h;
    } sizes[] = {{1, 1}, {130, 127}, {130, 128}, {61, 129}, {200, 300}, {1100, 140}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
        auto doc = MakeDocument(s.w, s.h, uint32_t(s.w * 1000 + s.h));
        const CMangaDrawOption option = DefaultOption(*doc);

        CImage32 flat(s.w, s.h);
        ASSERT_TRUE(doc->RenderToImage(nullptr, flat, option, nullptr));
        const std::vector<uint32_t> expected = Pixels(flat);
        EXPECT_EQ(expected, FullWidthBands(*doc, option)) << "RenderToImage";
        // Something other than the background must be in the picture for the test to mean
        // anything.
        ASSERT_NE(expected[0], 0u);

        Tiled32 tiled(s.w, s.h);
        ASSERT_TRUE(doc->RenderToTiledImage(nullptr, tiled, option));
        EXPECT_EQ(Pixels(tiled), expected) << "RenderToTiledImage";

        Tiled32 rows(s.w, s.h);
        ASSERT_TRUE(doc->RenderRowsToTiledImage(nullptr, rows, option, 0, s.h, nullptr));
        EXPECT_EQ(Pixels(rows), expected) << "RenderRowsToTiledImage";

        for (bool threads : {false, true}) {
            for (bool withProgress : {false, true}) {
                MultiThreadGuard guard(threads);
                ProgressCapture capture;
                Tiled32 par(s.w, s.h);
                ASSERT_TRUE(CMangaEngine::RenderToImageParallel(
                    &par, nullptr, doc.get(), option, withProgress ? RecordProgress : nullptr));
                EXPECT_EQ(Pixels(par), expected)
                    << "parallel, threads " << threads << " progress " << withProgress;
                CImage32 flatPar(s.w, s.h);
                ASSERT_TRUE(CMangaEngine::RenderToFlatImageParallel(
                    flatPar, doc.get(), option, withProgress ? RecordProgress : nullptr));
                EXPECT_EQ(Pixels(flatPar), expected)
                    << "flat parallel, threads " << threads << " progress " << withProgress;
            }
        }
    }
}

// The flat render tells whether every pixel came out opaque: over an opaque paper it is, over a
// clear one only where the layers cover every pixel, however the rows fall into strips.
TEST(RenderTest, TheFlatParallelRenderTellsWhetherEveryPixelIsOpaque) {
    const struct {
        int w, h;
        bool clear;  // drawn over no background at all
        int cover;   // rows of the top layer painted opaque from the top
        bool opaque;
    } cases[] = {{130, 140, false, 0, true},   {130, 140, true, 0, false},
                 {130, 140, true, 140, true},  {130, 140, true, 139, false},
                 {1100, 140, true, 140, true}, {1100, 140, true, 139, false},
                 {1, 1, true, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.w << " x " << c.h << " clear " << c.clear << " cover " << c.cover);
        auto doc = MakeDocument(c.w, c.h, 5);
        CMangaLayer* top = AddLayer(*doc, kLayer32bpp);
        if (c.cover > 0) top->GetImage32().FillRect(0, 0, c.w, c.cover, 0xFF336699u);
        CMangaDrawOption option = DefaultOption(*doc);
        if (c.clear) option.background = 0;
        for (bool threads : {false, true}) {
            MultiThreadGuard guard(threads);
            CImage32 flat(c.w, c.h);
            bool opaque = !c.opaque;
            ASSERT_TRUE(
                CMangaEngine::RenderToFlatImageParallel(flat, doc.get(), option, nullptr, &opaque));
            EXPECT_EQ(opaque, c.opaque) << "threads " << threads;
        }
    }
    // A refused render is not called opaque.
    auto doc = MakeDocument(130, 140, 5);
    CImage32 narrow(129, 140);
    bool opaque = true;
    EXPECT_FALSE(CMangaEngine::RenderToFlatImageParallel(narrow, doc.get(), DefaultOption(*doc),
                                                         nullptr, &opaque));
    EXPECT_FALSE(opaque);
}

TEST(RenderTest, TheFlatParallelRenderRefusesATargetOfAnotherSize) {
    auto doc = MakeDocument(130, 140, 3);
    const CMangaDrawOption option = DefaultOption(*doc);
    CImage32 none;
    EXPECT_FALSE(CMangaEngine::RenderToFlatImageParallel(none, doc.get(), option, nullptr));
    CImage32 narrow(129, 140);
    EXPECT_FALSE(CMangaEngine::RenderToFlatImageParallel(narrow, doc.get(), option, nullptr));
    CImage32 fits(130, 140);
    EXPECT_FALSE(CMangaEngine::RenderToFlatImageParallel(fits, nullptr, option, nullptr));
    EXPECT_TRUE(CMangaEngine::RenderToFlatImageParallel(fits, doc.get(), option, nullptr));
}

TEST(RenderTest, ManyBandsDealtIntoFewerListsThanBands) {
    // More bands than threads: the jobs go round-robin into one list per thread.
    auto doc = MakeDocument(40, 128 * 20 + 3, 7);
    ExpectThreadedEqualsSerial(*doc, DefaultOption(*doc));
}

TEST(RenderTest, Tiled64MatchesTheFlatRenderWidenedForOpaqueLayers) {
    // Opaque pixels over an opaque background: each 64-bit channel is the 8-bit one x 257.
    CMangaEngine doc;
    CMangaLayer* l = PlainDocument(doc, 600, 140, 0xFF102030u);  // two column chunks wide
    l->GetImage32().FillRect(400, 20, 180, 110, 0xFF804020u);
    const CMangaDrawOption option = DefaultOption(doc);
    CImage32 flat(doc.width, doc.height);
    ASSERT_TRUE(doc.RenderToImage(nullptr, flat, option, nullptr));
    Tiled64 t64(doc.width, doc.height);
    ASSERT_TRUE(doc.RenderToTiledImage64(nullptr, t64, option));
    Tiled64 r64(doc.width, doc.height);
    ASSERT_TRUE(doc.RenderRowsToTiledImage64(nullptr, r64, option, 0, doc.height, nullptr));
    for (int y = 0; y < doc.height; ++y) {
        for (int x = 0; x < doc.width; ++x) {
            const uint32_t p = flat.RowPtr(y)[x];
            uint64_t wide = 0;
            for (int c = 0; c < 4; ++c) wide |= uint64_t((p >> (8 * c)) & 0xFF) * 257u << (16 * c);
            ASSERT_EQ(t64.GetPixel(x, y), wide) << x << ", " << y;
            ASSERT_EQ(r64.GetPixel(x, y), wide) << x << ", " << y;
        }
    }
}

// --- Bands -------------------------------------------------------------------------------------

TEST(RenderTest, OneHundredTwentyEightRowsMakeOneBandAndOneMoreMakesTwo) {
    // A target taller than the document shows which bands were drawn: a band is drawn whole, so
    // the second band fills rows 128..255 with the background.
    for (int h : {128, 129}) {
        SCOPED_TRACE(h);
        CMangaEngine doc;
        PlainDocument(doc, 8, h, 0xFF336699u);
        const CMangaDrawOption option = DefaultOption(doc);
        Tiled32 target(8, 256);
        ASSERT_TRUE(CMangaEngine::RenderToImageParallel(&target, nullptr, &doc, option, nullptr));
        EXPECT_EQ(target.GetPixel(0, 127), 0xFF336699u);
        EXPECT_EQ(target.GetPixel(0, 128), h == 128 ? 0u : 0xFF336699u);
        EXPECT_EQ(target.GetPixel(0, 255), h == 128 ? 0u : 0xFF336699u);
    }
}

TEST(RenderTest, RowRangeRendersOnlyItsBandsAndReportsEveryBand) {
    CMangaEngine doc;
    PlainDocument(doc, 20, 384, 0xFF000080u);
    const CMangaDrawOption option = DefaultOption(doc);
    Tiled32 target(20, 384);
    {
        ProgressCapture capture;
        ASSERT_TRUE(doc.RenderRowsToTiledImage(nullptr, target, option, 200, 10, RecordProgress));
        ASSERT_EQ(g_reports.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(g_reports[size_t(k)].done, k);
            EXPECT_EQ(g_reports[size_t(k)].total, 3);
        }
    }
    EXPECT_EQ(target.GetPixel(5, 127), 0u);
    EXPECT_EQ(target.GetPixel(5, 128), 0xFF000080u);
    EXPECT_EQ(target.GetPixel(5, 255), 0xFF000080u);
    EXPECT_EQ(target.GetPixel(5, 256), 0u);

    // A band that just touches the range is drawn: 128 k + 128 == firstRow.
    Tiled32 touch(20, 384);
    ASSERT_TRUE(doc.RenderRowsToTiledImage(nullptr, touch, option, 256, 1, nullptr));
    EXPECT_EQ(touch.GetPixel(0, 128), 0xFF000080u);
    EXPECT_EQ(touch.GetPixel(0, 256), 0xFF000080u);
    EXPECT_EQ(touch.GetPixel(0, 0), 0u);
    // ... and one starting where the range ends is not: 128 k == firstRow + rowCount.
    Tiled32 end(20, 384);
    ASSERT_TRUE(doc.RenderRowsToTiledImage(nullptr, end, option, 0, 128, nullptr));
    EXPECT_EQ(end.GetPixel(0, 127), 0xFF000080u);
    EXPECT_EQ(end.GetPixel(0, 128), 0u);
}

TEST(RenderTest, FlatRenderReportsEveryStepAndClipsTheLastBand) {
    CMangaEngine doc;
    PlainDocument(doc, 10, 256, 0xFF00FF00u);
    CImage32 target(10, 256);
    ProgressCapture capture;
    ASSERT_TRUE(doc.RenderToImage(nullptr, target, DefaultOption(doc), RecordProgress));
    // Steps 0 .. height / 128 inclusive, the last one below the image.
    ASSERT_EQ(g_reports.size(), 3u);
    EXPECT_EQ(g_reports[2].done, 2);
    EXPECT_EQ(g_reports[2].total, 2);
    EXPECT_EQ(target.RowPtr(255)[9], 0xFF00FF00u);
}

// --- Target layers and flags -------------------------------------------------------------------

TEST(RenderTest, TargetLayerIsDrawnPlainAndItsFlagsComeBack) {
    CMangaEngine doc;
    SetPlainCanvas(doc, 64, 64);
    CMangaLayer* base = AddLayer(doc, kLayer32bpp);
    base->GetImage32().FillRect(0, 0, 32, 64, 0xFF0000FFu);
    CMangaLayer* clip = AddLayer(doc, kLayer32bpp);
    clip->GetImage32().FillRect(0, 0, 64, 64, 0xFFFF0000u);
    clip->SetClipping(1);
    clip->SetMasking(1);
    clip->SetDraft(1);
    doc.RebuildParentIndices();
    CMangaDrawOption option;
    option.background = 0;
    option.targetLayerId = clip->GetId();
    Tiled32 target(64, 64);
    ASSERT_TRUE(CMangaEngine::RenderToImageParallel(&target, nullptr, &doc, option, nullptr));
    // Drawn alone and unclipped: the right half, where the base has nothing, shows it too.
    EXPECT_EQ(target.GetPixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(target.GetPixel(50, 10), 0xFFFF0000u);
    EXPECT_EQ(clip->GetClipping(), 1);
    EXPECT_EQ(clip->GetMasking(), 1);
    EXPECT_EQ(clip->GetDraft(), 1);
}

TEST(RenderTest, TargetLayerIdNamingNothingLeavesTheBackground) {
    auto doc = MakeDocument(50, 140, 3);
    CMangaDrawOption option = DefaultOption(*doc);
    option.targetLayerId = 987654;
    Tiled32 target(50, 140);
    ASSERT_TRUE(CMangaEngine::RenderToImageParallel(&target, nullptr, doc.get(), option, nullptr));
    for (int y : {0, 139})
        for (int x : {0, 25, 49}) EXPECT_EQ(target.GetPixel(x, y), 0xFFF0E0D0u);
}

// --- Background --------------------------------------------------------------------------------

TEST(RenderTest, BackgroundColourAndOptionBackground) {
    CMangaEngine doc;
    doc.bgColor = 0xFF123456u;
    doc.checkerBG = true;
    EXPECT_EQ(doc.GetBackgroundColor(), 0u);
    CMangaDrawOption o;
    o.SetBackground(doc, 0xFFFFFFFFu);
    EXPECT_EQ(o.background, 0xFFFFFFFFu);
    o.SetBackground(doc, 0u);
    EXPECT_EQ(o.background, 0u);
    doc.checkerBG = false;
    EXPECT_EQ(doc.GetBackgroundColor(), 0xFF123456u);
    o.SetBackground(doc, 0u);
    EXPECT_EQ(o.background, 0xFF123456u);
}

// --- Region maps -------------------------------------------------------------------------------

TEST(RenderTest, RegionMapEqualsTheTileByTileMap) {
    // Wider than one column chunk of the band jobs.
    auto doc = MakeDocument(700, 270, 11);
    CMangaDrawOption option = DefaultOption(*doc);
    option.tolerance = 20;
    const uint32_t reference = 0xFFF0E0D0u;  // the background: the map marks the painted parts
    Tiled8 bands(700, 270), tiles(700, 270);
    for (bool threads : {false, true}) {
        MultiThreadGuard guard(threads);
        bands.Resize(700, 270);
        ASSERT_TRUE(
            CMangaEngine::RenderRegionMap(&bands, doc.get(), option, reference, nullptr, nullptr));
        tiles.Resize(700, 270);
        ASSERT_TRUE(doc->RenderRegionMapTiles(nullptr, &tiles, nullptr, option, reference));
        const std::vector<uint8_t> a = Pixels8(bands);
        EXPECT_EQ(a, Pixels8(tiles)) << "threads " << threads;
        // Both some marked and some clear pixels, or the comparison shows nothing.
        EXPECT_NE(std::count(a.begin(), a.end(), 0), 0);
        EXPECT_NE(std::count(a.begin(), a.end(), 0), std::ptrdiff_t(a.size()));
    }
}

TEST(RenderTest, RegionMapTilesFollowTheHint) {
    auto doc = MakeDocument(520, 390, 5);  // 5 x 4 tiles
    const CMangaDrawOption option = DefaultOption(*doc);
    const uint32_t reference = 0xFFF0E0D0u;
    Tiled8 full(520, 390);
    ASSERT_TRUE(doc->RenderRegionMapTiles(nullptr, &full, nullptr, option, reference));
    Tiled8 hint(520, 390);
    hint.SetPixel(130, 10, 1);  // tile (1, 0)
    Tiled8 hinted(520, 390);
    ASSERT_TRUE(doc->RenderRegionMapTiles(nullptr, &hinted, &hint, option, reference));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c) {
            const bool near = c <= 2 && r <= 1;
            for (int y = r * 128; y < std::min(390, r * 128 + 128); y += 7) {
                for (int x = c * 128; x < std::min(520, c * 128 + 128); x += 7) {
                    ASSERT_EQ(hinted.GetPixel(x, y), near ? full.GetPixel(x, y) : 0)
                        << "tile " << c << ", " << r;
                }
            }
        }
    }
}

TEST(RenderTest, RegionMapRectangleRuleAtItsThresholds) {
    CMangaEngine doc;
    PlainDocument(doc, 16, 384, 0xFFFFFFFFu);
    const CMangaDrawOption option = DefaultOption(doc);
    // Every pixel differs from a black reference, so a drawn band is all marked.
    const uint32_t reference = 0xFF000000u;
    // (rectangle y, h, bands expected drawn)
    const struct {
        int y, h;
        bool bands[3];
    } cases[] = {
        {0, 127, {true, false, false}},   // y + h == 127 < 128: band 1 left out
        {0, 128, {true, true, false}},    // y + h == 128 k: band 1 kept
        {128, 0, {true, true, false}},    // 128 k + 128 == y: band 0 kept
        {129, 10, {false, true, false}},  // 128 < 129: band 0 left out
        {256, 200, {false, true, true}},  // 128 + 128 == 256: band 1 kept
        {257, 1, {false, false, true}},   // band 1 out: 256 < 257
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << ", " << c.h);
        Tiled8 target(16, 384);
        const TRect rect(0, c.y, 16, c.h);
        ASSERT_TRUE(
            CMangaEngine::RenderRegionMap(&target, &doc, option, reference, &rect, nullptr));
        for (int k = 0; k < 3; ++k) EXPECT_EQ(target.GetPixel(3, 128 * k + 64) != 0, c.bands[k]);
    }
}

// --- Colour management -------------------------------------------------------------------------

TEST(RenderTest, ColourManagedParallelRenderEqualsTheSerialOne) {
    auto doc = MakeDocument(160, 520, 21);
    ASSERT_TRUE(doc->iccProfiles);
    doc->iccProfiles->SetEnabled(true);
    CMangaDrawOption option = DefaultOption(*doc);
    option.colorManage = true;
    ExpectThreadedEqualsSerial(*doc, option);
}

// --- Single layers and folders -----------------------------------------------------------------

TEST(RenderTest, LayerRenderPutsTheLayerPixelsAtItsOffset) {
    CMangaEngine doc;
    doc.width = 300;
    doc.height = 200;
    CMangaLayer* l = AddLayer(doc, kLayer32bpp);
    l->GetImage32().FillRect(0, 0, 10, 10, 0x80112233u);
    l->SetOffset(140, 130);
    l->SetAlpha(10);  // not applied: the layer's own pixels
    Tiled32 target;
    ASSERT_TRUE(doc.RenderLayerToTiledImage(nullptr, &target, l));
    EXPECT_EQ(target.width, 300);
    EXPECT_EQ(target.height, 200);
    EXPECT_EQ(target.GetPixel(140, 130), 0x80112233u);
    EXPECT_EQ(target.GetPixel(149, 139), 0x80112233u);
    EXPECT_EQ(target.GetPixel(150, 139), 0u);
    EXPECT_EQ(target.GetPixel(139, 130), 0u);
}

TEST(RenderTest, LayerRenderOfEachDepth) {
    CMangaEngine doc;
    doc.width = 140;
    doc.height = 140;
    CMangaLayer* l1 = AddLayer(doc, kLayer1bpp);
    l1->GetImage1().FillRect(0, 0, 4, 4, 1);
    CMangaLayer* l8 = AddLayer(doc, kLayer8bpp);
    l8->GetImage8().FillRect(0, 0, 4, 4, 255);
    CMangaLayer* l64 = AddLayer(doc, kLayer64bpp);
    l64->GetImage64().FillRect(0, 0, 4, 4, 0xFFFF000000000000ull);
    l64->SetOffset(0, 130);  // crosses the band edge at 128
    CMangaLayer* empty = AddLayer(doc, kLayer32bpp);
    for (CMangaLayer* l : {l1, l8, l64}) {
        Tiled32 target;
        ASSERT_TRUE(doc.RenderLayerToTiledImage(nullptr, &target, l));
        const int y = l->GetOffsetY();
        EXPECT_EQ(target.GetPixel(0, y), 0xFF000000u) << l->GetKind();
        EXPECT_EQ(target.GetPixel(3, y + 3), 0xFF000000u) << l->GetKind();
        EXPECT_EQ(target.GetPixel(4, y), 0u) << l->GetKind();
    }
    Tiled32 target;
    ASSERT_TRUE(doc.RenderLayerToTiledImage(nullptr, &target, empty));
    EXPECT_EQ(target.CountContentTiles(), 0);
}

// A 32-bit layer at whole-tile offsets is drawn tile by tile on the pool: the same pixels and
// tiles as the one composite it stands for, wherever the layer lies, threads on and off.
TEST(RenderTest, LayerRenderAtAnyOffsetGivesTheCompositesPixels) {
    const struct {
        int x, y;
    } offsets[] = {{0, 0},     {128, 256}, {-128, 0}, {-256, -384}, {384, 0},
                   {512, 512}, {37, 0},    {0, -5},   {-300, 140}};
    CMangaEngine doc;
    SetPlainCanvas(doc, 500, 450);
    CMangaLayer* l = AddLayer(doc, kLayer32bpp);
    std::mt19937 rng(77);
    PaintRects(*l, rng, 30);
    l->GetImage32().SetTileValue(1, 1, 0x40FF0000u);  // a tile known only by its fill
    for (const bool threads : {true, false}) {
        const MultiThreadGuard guard(threads);
        for (const auto& o : offsets) {
            SCOPED_TRACE(std::to_string(o.x) + "," + std::to_string(o.y) +
                         (threads ? " threads" : " serial"));
            l->SetOffset(o.x, o.y);
            Tiled32 expected(doc.width, doc.height);
            TPaintContext32 ctx;
            InitPaintContext32ForSlot(ctx, kOpUnion, -1);
            const Tiled32& image = l->GetImage32();
            // A layer wholly outside draws nothing and says so, as the composite does.
            const bool drawn =
                Composite(ctx, expected, o.x, o.y, image, 0, 0, image.width, image.height);
            Tiled32 target;
            EXPECT_EQ(doc.RenderLayerToTiledImage(nullptr, &target, l), drawn);
            EXPECT_EQ(Pixels(target), Pixels(expected));
            EXPECT_EQ(target.CountAllocatedTiles(), expected.CountAllocatedTiles());
        }
    }
}

TEST(RenderTest, FolderRenderIsTheFolderDrawnAloneAndRestoresEveryLayer) {
    auto doc = MakeDocument(150, 200, 9);
    const int folderIndex = 5;
    CMangaLayer* folder = doc->layers.GetItem(folderIndex);
    ASSERT_TRUE(folder->IsFolder());
    // A clipping layer outside the folder, cleared by the isolation and set again afterwards.
    doc->layers.GetItem(1)->SetClipping(1);
    std::vector<CMangaLayerProp> before;
    for (int i = 0; i < doc->layers.GetCount(); ++i)
        before.push_back(doc->layers.GetItem(i)->GetProp());

    Tiled32 viaLayer;
    ASSERT_TRUE(doc->RenderLayerToTiledImage(nullptr, &viaLayer, folder));
    Tiled32 viaMember;
    ASSERT_TRUE(folder->RenderToTiledImage(viaMember, doc.get(), nullptr));

    CMangaDrawOption alone;
    alone.background = 0;
    alone.targetLayerId = folder->GetId();
    Tiled32 expected(150, 200);
    ASSERT_TRUE(doc->RenderToTiledImage(nullptr, expected, alone));
    EXPECT_EQ(Pixels(viaLayer), Pixels(expected));
    EXPECT_NE(expected.CountContentTiles(), 0);

    for (int i = 0; i < doc->layers.GetCount(); ++i) {
        const CMangaLayerProp& p = doc->layers.GetItem(i)->GetProp();
        EXPECT_EQ(p.clipping, before[size_t(i)].clipping) << i;
        EXPECT_EQ(p.masking, before[size_t(i)].masking) << i;
        EXPECT_EQ(p.alpha, before[size_t(i)].alpha) << i;
    }
    // The member render draws the folder at full opacity: no pixel of it is fainter than the
    // render at the folder's own opacity of 200.
    bool stronger = false;
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 150; x += 3)
            stronger |= (viaMember.GetPixel(x, y) >> 24) > (viaLayer.GetPixel(x, y) >> 24);
    EXPECT_TRUE(stronger);
}

TEST(RenderTest, IsolationClearsFlagsOutsideTheFolderOnly) {
    auto doc = MakeDocument(40, 40, 2);
    for (int i = 0; i < doc->layers.GetCount(); ++i) doc->layers.GetItem(i)->SetMasking(1);
    const auto saved = CMangaEngine::IsolateFolderForRender(doc.get(), 5);
    ASSERT_EQ(saved.size(), size_t(doc->layers.GetCount()));
    // Rows 3 and 4 are the folder's contents; the folder itself (5) and the rest are cleared.
    for (int i = 0; i < doc->layers.GetCount(); ++i)
        EXPECT_EQ(doc->layers.GetItem(i)->GetMasking(), (i == 3 || i == 4) ? 1 : 0) << i;
    EXPECT_EQ(doc->layers.GetItem(4)->GetClipping(), 1);
    CMangaEngine::RestoreLayerPropsAll(saved, doc.get());
    for (int i = 0; i < doc->layers.GetCount(); ++i)
        EXPECT_EQ(doc->layers.GetItem(i)->GetMasking(), 1) << i;
    // A block list longer than the document is read only as far as the document goes.
    std::vector<CMangaLayerProp> longer = saved;
    longer.resize(longer.size() + 5);
    CMangaEngine::RestoreLayerPropsAll(longer, doc.get());
}

TEST(RenderTest, FolderContentsRenderThroughFolderAsNormalAndRestoresIt) {
    CMangaEngine doc;
    doc.width = 64;
    doc.height = 64;
    CMangaLayer* folder = AddLayer(doc, kLayerFolder);
    CMangaLayer* inner = AddLayer(doc, kLayer32bpp, folder->GetId());
    inner->GetImage32().FillRect(0, 0, 64, 64, 0xFF00FF00u);
    doc.layers.Move(1, 0);  // the folder above its content
    folder->SetBlendMode(0);
    folder->SetAlpha(128);
    doc.RebuildParentIndices();
    Tiled32 target;
    ASSERT_TRUE(CMangaEngine::RenderFolderContents(1, &target, &doc, nullptr));
    EXPECT_EQ(target.GetPixel(30, 30), 0xFF00FF00u);  // full opacity
    EXPECT_EQ(folder->GetBlendMode(), 0);
    EXPECT_EQ(folder->GetAlpha(), 128);
    // Not a folder, no folder there.
    EXPECT_FALSE(CMangaEngine::RenderFolderContents(0, &target, &doc, nullptr));
    EXPECT_FALSE(CMangaEngine::RenderFolderContents(-1, &target, &doc, nullptr));
    EXPECT_FALSE(CMangaEngine::RenderFolderContents(9, &target, &doc, nullptr));
}

// --- Quick tile path ---------------------------------------------------------------------------

TEST(RenderTest, QuickTileShowsHiddenLayersInWholeTileOffsets) {
    CMangaEngine doc;
    SetPlainCanvas(doc, 512, 256);
    CMangaLayer* hidden = AddLayer(doc, kLayer32bpp);
    hidden->GetImage32().FillRect(0, 0, 128, 128, 0xFF0000FFu);
    hidden->SetVisible(0);
    hidden->SetOffset(128 + 50, 0);  // 178 / 128 = 1 whole tile
    CMangaLayer* ink = AddLayer(doc, kLayer8bpp);
    ink->GetImage8().SetTileValue(1, 0, 255);  // an unallocated tile with a fill value
    ink->SetColor(0xFFFF0000u);
    ink->SetAlpha(255);
    CImage32 tile(128, 128);
    CMangaDrawOption option;
    option.background = 0xFFFFFFFFu;
    doc.drawer->DrawTileQuick(&tile, option, 1, 0);  // hidden's tile (0, 0), ink's fill tile
    EXPECT_EQ(tile.RowPtr(0)[0], 0xFFFF0000u);       // the ink over the blue
    ink->SetAlpha(0);
    doc.drawer->DrawTileQuick(&tile, option, 1, 0);
    EXPECT_EQ(tile.RowPtr(64)[64], 0xFF0000FFu);  // the hidden layer is drawn
    doc.drawer->DrawTileQuick(&tile, option, 2, 0);
    EXPECT_EQ(tile.RowPtr(64)[64], 0xFFFFFFFFu);  // only the background

    // The checker background clears to transparent whatever the option says.
    doc.checkerBG = true;
    doc.drawer->DrawTileQuick(&tile, option, 3, 1);
    EXPECT_EQ(tile.RowPtr(5)[5], 0u);

    // Another size is left alone.
    CImage32 wrong(64, 64);
    Fill(wrong, 0x12345678u);
    doc.drawer->DrawTileQuick(&wrong, option, 0, 0);
    EXPECT_EQ(wrong.RowPtr(0)[0], 0x12345678u);
    doc.drawer->DrawTileQuick(nullptr, option, 0, 0);
}

TEST(RenderTest, QuickTileDrawsOneBitLayersInTheDrawingColourAfterTheInkRules) {
    CMangaEngine doc;
    SetPlainCanvas(doc, 256, 128);
    CMangaLayer* bits = AddLayer(doc, kLayer1bpp);
    bits->GetImage1().FillRect(0, 0, 3, 128, 1);  // an allocated tile, three columns set
    bits->GetImage1().SetTileValue(1, 0, 1);      // a tile that is all set, unallocated
    CImage32 tile(128, 128);
    // (layer colour, monochrome, black ink, colour drawn): grey 0x80 has luma 128 exactly, which
    // is not below 128.
    const struct {
        uint32_t colour;
        bool mono, ink;
        uint32_t drawn;
    } cases[] = {
        {0xFFFF0000u, false, false, 0xFFFF0000u}, {0xFF808080u, true, false, 0xFFFFFFFFu},
        {0xFF7F7F7Fu, true, false, 0xFF000000u},  {0xFFFFFFFFu, true, true, 0xFF000000u},
        {0xFF00FF00u, false, true, 0xFF000000u},
    };
    for (const auto& c : cases) {
        bits->SetColor(c.colour);
        CMangaDrawOption option;
        option.background = 0xFF0000FFu;
        option.monochrome = c.mono;
        option.blackInk = c.ink;
        doc.drawer->DrawTileQuick(&tile, option, 0, 0);
        EXPECT_EQ(tile.RowPtr(7)[2], c.drawn) << std::hex << c.colour;
        EXPECT_EQ(tile.RowPtr(7)[3], 0xFF0000FFu) << std::hex << c.colour;
        doc.drawer->DrawTileQuick(&tile, option, 1, 0);
        EXPECT_EQ(tile.RowPtr(100)[100], c.drawn) << std::hex << c.colour;
    }
}

// --- Bad input ---------------------------------------------------------------------------------

TEST(RenderTest, BadTargetsFailWithoutWriting) {
    auto doc = MakeDocument(40, 40, 1);
    const CMangaDrawOption option = DefaultOption(*doc);
    // A plain image never has 0 rows (a refused size leaves it 1 x 1); one without pixels is
    // refused.
    CImage32 noPixels(10, 10);
    noPixels.height = 0;
    EXPECT_FALSE(doc->RenderToImage(nullptr, noPixels, option, nullptr));
    noPixels.height = 10;
    Tiled32 zeroRows(40, 0);
    EXPECT_FALSE(doc->RenderToTiledImage(nullptr, zeroRows, option));
    EXPECT_FALSE(doc->RenderRowsToTiledImage(nullptr, zeroRows, option, 0, 10, nullptr));
    Tiled64 zero64;
    EXPECT_FALSE(doc->RenderToTiledImage64(nullptr, zero64, option));
    EXPECT_FALSE(CMangaEngine::RenderToImageParallel(nullptr, nullptr, doc.get(), option, nullptr));
    Tiled32 t(40, 40);
    EXPECT_FALSE(CMangaEngine::RenderToImageParallel(&t, nullptr, nullptr, option, nullptr));
    EXPECT_EQ(t.CountContentTiles(), 0);
    EXPECT_FALSE(CMangaEngine::RenderRegionMap(nullptr, doc.get(), option, 0u, nullptr, nullptr));
    EXPECT_FALSE(doc->RenderRegionMapTiles(nullptr, nullptr, nullptr, option, 0u));
    EXPECT_FALSE(doc->RenderLayerToTiledImage(nullptr, nullptr, doc->layers.GetItem(0)));
    EXPECT_FALSE(doc->RenderLayerToTiledImage(nullptr, &t, nullptr));
    EXPECT_FALSE(doc->layers.GetItem(0)->RenderToTiledImage(t, nullptr, nullptr));

    // Row ranges at the ends of int: no overflow, the bands that meet them only.
    Tiled32 rows(40, 40);
    EXPECT_TRUE(doc->RenderRowsToTiledImage(nullptr, rows, option, INT32_MAX, INT32_MAX, nullptr));
    EXPECT_EQ(rows.CountContentTiles(), 0);
    EXPECT_TRUE(doc->RenderRowsToTiledImage(nullptr, rows, option, INT32_MIN, INT32_MIN, nullptr));
    EXPECT_EQ(rows.CountContentTiles(), 0);

    // A document without rows renders nothing in parallel.
    CMangaEngine flat;
    flat.width = 10;
    flat.height = 0;
    EXPECT_FALSE(CMangaEngine::RenderToImageParallel(&t, nullptr, &flat, option, nullptr));
}

}  // namespace render_test
}  // namespace neet
