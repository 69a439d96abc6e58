// The reduced drawing: power-of-two pictures of random documents equal the compositor's picture
// of the same document made of its layers' mip levels, parallel strips equal the serial picture,
// and the level choice, the fit, the flattening onto the background, the display background
// and the bad sizes behave as stated.
#include "canvas/view/reduced_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/system/parallel.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/drawer.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/render/random_document.h"

namespace neet {
namespace reduced_draw_test {

// Limits for the random documents of the comparison tests. Sides from 180 to 520 make a document
// span several 128-pixel tiles, and the offsets move layers off the tile grid, so tile seams and
// layer edges both get drawn.
TRandomDocumentSpec Spec() {
    TRandomDocumentSpec spec;
    spec.minLayers = 4;
    spec.maxLayers = 12;
    spec.minWidth = 200;
    spec.maxWidth = 520;
    spec.minHeight = 180;
    spec.maxHeight = 460;
    spec.clipChance = 35;
    spec.maskingChance = 20;
    spec.layerMaskChance = 30;
    spec.hiddenChance = 15;
    spec.draftChance = 20;
    spec.maxOffset = 90;
    spec.blendModes = true;
    return spec;
}

// Tests write pixels straight into layer images, while reduced pictures come from the mip levels.
// Call this after the last such write and before drawing, or the picture shows old levels. Masks
// keep levels of their own and are updated separately.
void RebuildLevels(CMangaEngine& doc) {
    for (int i = 0; i < doc.GetLayers()->GetCount(); ++i) {
        CMangaLayer& l = *doc.GetLayer(i);
        l.RefreshAll(false);
        if (l.GetMask()) l.GetMask()->OnUpdate();
    }
}

// Gives dst the size and pixels of src. A failed ASSERT here leaves only this helper: the failure
// is recorded, but the caller carries on.
template <class T>
void ReplaceImage(CImageTile<T, 128>& dst, const CImageTile<T, 128>* src) {
    ASSERT_NE(src, nullptr);
    ASSERT_TRUE(dst.Resize(src->width, src->height));
    const TRect all(src->width, src->height);
    dst.CopyRect(*src, &all);
}

int FloorScaled(int v, int level) {
    // Floor and not integer division, because offsets can be negative: -5 at level 1 is -2.5 and
    // must become -3, where -5 / 2 gives -2 and would shift the layer by a pixel.
    return int(std::floor(v * std::pow(0.5, level)));
}

// The document made of the source's layers at one mip level, offsets scaled likewise.
void BuildReducedDocument(const CMangaEngine& src, int level, std::unique_ptr<CMangaEngine>& out) {
    auto d = std::make_unique<CMangaEngine>();
    // The full copy brings over the layer list and the layers' properties, so that what follows
    // has to replace just the sizes, offsets and pixels.
    ASSERT_TRUE(d->CopyDocumentFrom(src));
    d->SetCanvasSize(MipLevelSide(src.GetWidth(), level), MipLevelSide(src.GetHeight(), level));
    for (int i = 0; i < src.GetLayers()->GetCount(); ++i) {
        const CMangaLayer& s = *src.GetLayer(i);
        CMangaLayer& l = *d->GetLayer(i);
        l.SetOffset(FloorScaled(s.GetOffsetX(), level), FloorScaled(s.GetOffsetY(), level));
        switch (s.GetKind()) {
            case kLayer32bpp:
                ReplaceImage(l.GetImage32(), s.GetMipLevel32(level));
                break;
            case kLayer64bpp:
                ReplaceImage(l.GetImage64(), s.GetMipLevel64(level));
                break;
            case kLayer8bpp:
                ReplaceImage(l.GetImage8(), s.GetMip8().GetLevel(level));
                break;
            case kLayer1bpp:
                // The reduction of a 1-bit image is an 8-bit image, since a reduced pixel can be
                // partly covered. The layer has to become an 8-bit one before it can take that
                // level.
                l.SetKind(kLayer8bpp);
                l.PrepareDepth(8);
                ReplaceImage(l.GetImage8(), s.GetMip1().GetLevel(level));
                break;
            // Kinds without pixels of their own, such as folders, stay as they were copied.
            default:
                break;
        }
        if (s.GetMask()) {
            // The size 1 x 1 does not matter: the mask's image gets the size of the source's level
            // a few lines below.
            if (!l.GetMask()) l.AddMask(1, 1, 0);
            ASSERT_NE(l.GetMask(), nullptr);
            ASSERT_TRUE(l.GetMask()->CopyFrom(*s.GetMask()));
            CMangaLayerMask& m = *l.GetMask();
            // Has to come after CopyFrom, which would otherwise put the full-size image back over
            // the reduced one. The offset is set last for the same reason.
            ReplaceImage(m.image, s.GetMask()->levels.GetLevel(level));
            m.SetOffset(FloorScaled(s.GetMask()->GetOffsetX(), level),
                        FloorScaled(s.GetMask()->GetOffsetY(), level));
        }
    }
    // Handed over at the very end, so an ASSERT that fails in this function leaves out empty, and
    // the caller's null check stops the test.
    out = std::move(d);
}

// The compositor's picture of a document, tile by tile, cut to w x h.
void CompositorPicture(CMangaEngine& doc, uint32_t background, int w, int h, CImage32& out) {
    ASSERT_TRUE(out.Resize(w, h));
    CMangaDrawOption option;
    option.background = background;
    // The random documents contain draft layers, so the reference must draw them, as the reduced
    // drawing does with its default options.
    option.drawDraft = true;
    CMangaDrawer drawer(&doc);
    CImage32 tile;
    ASSERT_TRUE(tile.Resize(128, 128));
    // Counts tiles while their top left corner is inside the picture. For h = 300 that is rows 0,
    // 1 and 2; the last one is drawn whole, and pasting cuts off what runs past row 299.
    for (int r = 0; r * 128 < h; ++r)
        for (int c = 0; c * 128 < w; ++c) {
            drawer.DrawTile(&tile, option, c, r);
            Paste(out, c * 128, r * 128, tile);
        }
}

// Returns the number of unequal pixels, or -1 for different sizes, so a caller that expects 0
// fails in both cases. Pictures of equal size and content leave first untouched.
int CountDifferences(const CImage32& a, const CImage32& b, std::string& first) {
    if (a.width != b.width || a.height != b.height) {
        first = "sizes differ";
        return -1;
    }
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint32_t p = a.RowPtr(y)[x], q = b.RowPtr(y)[x];
            // The counter goes up for each unequal pixel, but the text is made for the first one
            // alone.
            if (p != q && n++ == 0) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "(%d, %d): %08X vs %08X", x, y, p, q);
                first = buf;
            }
        }
    return n;
}

std::unique_ptr<CMangaEngine> PlainDocument(int w, int h, uint32_t background) {
    auto doc = std::make_unique<CMangaEngine>();
    // EXPECT, because ASSERT returns without a value and cannot be used in a function that returns
    // one. Initialize also makes the document's first layer, which the tests fetch through
    // GetCurrent.
    EXPECT_TRUE(doc->Initialize(w, h, kLayer32bpp));
    doc->checkerBG = false;
    doc->bgColor = background;
    return doc;
}

TEST(ReducedDraw, LevelsOfZooms) {
    struct Case {
        double zoom;
        int level;
        double residual;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The level is the number of whole halvings and the residual is the scale still left: 0.3 is
    // one halving times 0.6. Nine halvings is the deepest level; smaller zooms, zero, negatives
    // and NaN give -1 with a residual of 1.
    const Case cases[] = {
        {1.0, 0, 1.0},
        {0.75, 0, 0.75},
        {0.5, 1, 1.0},
        {0.3, 1, 0.6},
        {0.25, 2, 1.0},
        {std::ldexp(1.0, -9), 9, 1.0},
        {std::ldexp(1.0, -10), -1, 1.0},
        {0.0, -1, 1.0},
        {-1.0, -1, 1.0},
        {nan, -1, 1.0},
    };
    for (const Case& c : cases) {
        // A starting value that no case expects shows that the residual is written for refused
        // zooms too.
        double residual = -5.0;
        EXPECT_EQ(ReducedLevelOf(c.zoom, residual), c.level) << c.zoom;
        EXPECT_DOUBLE_EQ(residual, c.residual) << c.zoom;
    }
}

TEST(ReducedDraw, PowerOfTwoPicturesEqualTheCompositorOfTheMipLevels) {
    // The fixed seed makes a failure repeatable, and the generator is carried from round to round,
    // so each round gets another document.
    std::mt19937 rng(9132);
    int drawn = 0;
    for (int round = 0; round < 10; ++round) {
        std::unique_ptr<CMangaEngine> doc = MakeRandomDocument(rng, Spec());
        ASSERT_NE(doc, nullptr);
        doc->checkerBG = false;
        doc->bgColor = 0xFF203040u;
        RebuildLevels(*doc);
        CMangaView view(doc.get());
        for (int level = 0; level <= 3; ++level) {
            std::unique_ptr<CMangaEngine> reduced;
            // Level 0 is the full-size image and not a mip level, so a plain copy of the document
            // serves as the reference.
            if (level == 0) {
                reduced = std::make_unique<CMangaEngine>();
                ASSERT_TRUE(reduced->CopyDocumentFrom(*doc));
            } else {
                BuildReducedDocument(*doc, level, reduced);
            }
            ASSERT_NE(reduced, nullptr);
            const double s = std::ldexp(1.0, -level);
            // Cut down to whole pixels: a width of 205 at level 2 is 51.25 and gives 51. The
            // reference is cut to the same size, so a partial last column or row is not compared.
            const int w = int(doc->GetWidth() * s), h = int(doc->GetHeight() * s);
            CImage32 expected, got;
            CompositorPicture(*reduced, doc->bgColor, w, h, expected);
            ASSERT_TRUE(got.Resize(w, h));
            CMangaReducedDrawOptions options;
            options.background = doc->bgColor;
            DrawReduced(view, got, s, options, -1, 0);
            std::string first;
            EXPECT_EQ(CountDifferences(got, expected, first), 0)
                << "round " << round << " level " << level << " " << first << "\n"
                << DescribeDocument(*doc);
            // Counts the pixels that differ from the background over all rounds. Without this, two
            // equally empty pictures would pass.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) drawn += got.RowPtr(y)[x] != doc->bgColor;
        }
    }
    EXPECT_GT(drawn, 0);  // not a comparison of empty pictures
}

TEST(ReducedDraw, ParallelStripsEqualTheSerialPicture) {
    std::mt19937 rng(44);
    // The thread count and the switch apply beyond this test, so they are read first and given
    // back at the end.
    const int configured = GetConfiguredThreadCount();
    const bool multi = IsMultiThreaded();
    for (int threads : {1, 3, 8, 16}) {
        SetThreadCount(threads);
        SetMultiThreaded(true);
        std::unique_ptr<CMangaEngine> doc = MakeRandomDocument(rng, Spec());
        ASSERT_NE(doc, nullptr);
        doc->checkerBG = false;
        doc->bgColor = 0xFFFFFFFFu;
        RebuildLevels(*doc);
        CMangaView view(doc.get());
        // Each zoom is a power of two. Any other zoom would draw background alone, and the
        // comparison would show nothing about the strips.
        for (double zoom : {1.0, 0.5, 0.25}) {
            CImage32 serial, parallel;
            const int w = int(doc->GetWidth() * zoom), h = int(doc->GetHeight() * zoom);
            ASSERT_TRUE(serial.Resize(w, h));
            ASSERT_TRUE(parallel.Resize(w, h));
            CMangaReducedDrawOptions options;
            DrawReduced(view, serial, zoom, options, -1, 0);
            DrawReducedParallel(view, parallel, zoom, options);
            std::string first;
            EXPECT_EQ(CountDifferences(parallel, serial, first), 0)
                << threads << " threads, zoom " << zoom << " " << first;
        }
    }
    SetThreadCount(configured);
    SetMultiThreaded(multi);
}

TEST(ReducedDraw, StripHeights) {
    // The height is divided by the number of strips and rounded up, so the strips cover every row:
    // 8 * 13 = 104 for 100 rows, where 8 * 12 would leave 4 undrawn. With more strips than rows
    // the height is 1, and a count of 0 gives the whole height, not a division by zero.
    EXPECT_EQ(ReducedStripHeight(100, 8), 13);  // offsets 0, -13 .. -91, the last clipped
    EXPECT_EQ(ReducedStripHeight(96, 8), 12);   // exactly divisible
    EXPECT_EQ(ReducedStripHeight(97, 8), 13);
    EXPECT_EQ(ReducedStripHeight(5, 16), 1);
    EXPECT_EQ(ReducedStripHeight(0, 4), 0);
    EXPECT_EQ(ReducedStripHeight(10, 0), 10);
}

TEST(ReducedDraw, AZoomThatIsNoPowerOfTwoDrawsOnlyTheBackground) {
    auto doc = PlainDocument(64, 64, 0xFF112233u);
    CMangaLayer* layer = doc->GetLayer(doc->GetLayers()->GetCurrent());
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->GetImage32().FillRect(0, 0, 64, 64, 0xFFFF0000u));
    RebuildLevels(*doc);
    CMangaView view(doc.get());
    CImage32 target;
    ASSERT_TRUE(target.Resize(20, 20));
    CMangaReducedDrawOptions options;
    options.background = 0xFF445566u;
    // 0.3 is one halving with 0.6 left over, and layers are drawn just when nothing is left over.
    // The target is still filled, so no old pixels remain.
    DrawReduced(view, target, 0.3, options, -1, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(target.RowPtr(y)[x], 0xFF445566u);
    // The same document at 0.25 does show its red layer, so the plain background above came from
    // the zoom and not from an empty document.
    DrawReduced(view, target, 0.25, options, -1, 0);
    EXPECT_EQ(target.RowPtr(0)[0], 0xFFFF0000u);
}

TEST(ReducedDraw, ATransparentDocumentIsFlattenedOntoTheBackground) {
    auto doc = PlainDocument(8, 1, 0xFFFFFFFFu);
    // With the checkerboard on, the document has no solid colour of its own, and transparent
    // pixels take the background given in the options.
    doc->checkerBG = true;
    CMangaLayer* layer = doc->GetLayer(doc->GetLayers()->GetCurrent());
    ASSERT_NE(layer, nullptr);
    layer->GetImage32().SetPixel(1, 0, 0x80000000u);  // half-transparent black
    layer->GetImage32().SetPixel(2, 0, 0xFF00FF00u);
    RebuildLevels(*doc);
    CMangaView view(doc.get());
    CImage32 target;
    ASSERT_TRUE(target.Resize(8, 1));
    CMangaReducedDrawOptions options;
    options.background = 0xFFFFFFFFu;
    DrawReduced(view, target, 1.0, options, -1, 0);
    EXPECT_EQ(target.RowPtr(0)[0], 0xFFFFFFFFu);
    // 255 x 127 + 1 = 32386 -> ((32386 >> 8) + 32386) >> 8 = 127.
    EXPECT_EQ(target.RowPtr(0)[1], 0xFF7F7F7Fu);
    EXPECT_EQ(target.RowPtr(0)[2], 0xFF00FF00u);
}

TEST(ReducedDraw, RectanglesDrawnAgainEqualTheWholePicture) {
    std::mt19937 rng(59);
    std::unique_ptr<CMangaEngine> doc = MakeRandomDocument(rng, Spec());
    ASSERT_NE(doc, nullptr);
    doc->bgColor = 0xFFFFFFFFu;
    RebuildLevels(*doc);
    CMangaView view(doc.get());
    // Rectangles at the edges, one pixel, odd places, wider than the picture.
    const TRect rects[] = {TRect(0, 0, 1, 1),     TRect(3, 5, 17, 9),  TRect(0, 7, 1000, 3),
                           TRect(11, 0, 5, 1000), TRect(-4, -4, 9, 9), TRect(1, 1, 0, 5)};
    for (const bool checker : {false, true})
        for (const bool flip : {false, true}) {
            // The mirroring varies through the view, while the option stays on. Rectangles are
            // given in the picture's columns, so with the flip on, one at the left edge is filled
            // from the document's right side.
            doc->checkerBG = checker;
            view.GetParam()->SetFlipX(flip);
            CMangaReducedDrawOptions options;
            options.applyFlipX = 1;
            options.background = 0xFF336699u;
            CImage32 whole;
            double scale = 0;
            ASSERT_TRUE(RenderFitPow2(view, whole, 100, 100, options, scale));
            // Whole rows, which are drawn in place: the top, the middle, the last row and a band
            // running past the bottom.
            std::vector<TRect> all(std::begin(rects), std::end(rects));
            for (const TRect& band : {TRect(0, 0, whole.width, 7), TRect(0, 13, whole.width, 20),
                                      TRect(0, whole.height - 1, whole.width, 1),
                                      TRect(0, whole.height - 5, whole.width, 50)})
                all.push_back(band);
            for (const TRect& r : all) {
                // Starts as a copy of the whole picture, so the comparison also catches a redraw
                // that touches pixels outside its rectangle.
                CImage32 part(whole);
                // Spoil the rectangle, then draw it again.
                FillTRect(part, TRect::Intersect(r, TRect(0, 0, part.width, part.height)),
                          0xFFFF00FFu);
                // Rectangles that reach past the picture, and the one of width 0, must also report
                // success.
                ASSERT_TRUE(RedrawFitPow2Rect(view, part, scale, r, options));
                std::string first;
                EXPECT_EQ(CountDifferences(part, whole, first), 0)
                    << checker << flip << " " << r.x << "," << r.y << " " << r.w << "x" << r.h
                    << " " << first;
            }
        }
}

TEST(ReducedDraw, DraftLayersAreLeftOutOnlyWhenAsked) {
    auto doc = PlainDocument(32, 32, 0xFFFFFFFFu);
    CMangaLayer* layer = doc->GetLayer(doc->GetLayers()->GetCurrent());
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->GetImage32().FillRect(0, 0, 32, 32, 0xFF0000FFu));
    layer->SetDraft(1);
    RebuildLevels(*doc);
    CMangaView view(doc.get());
    CImage32 target;
    ASSERT_TRUE(target.Resize(16, 16));
    CMangaReducedDrawOptions options;
    for (int parallel = 0; parallel < 2; ++parallel) {
        // Drawn with drafts first and without them second onto the same target, so the blue of the
        // first pass has to be cleared by the second and not just left undrawn.
        for (uint8_t draft : {uint8_t(1), uint8_t(0)}) {
            options.includeDraft = draft;
            if (parallel)
                DrawReducedParallel(view, target, 0.5, options);
            else
                DrawReduced(view, target, 0.5, options, -1, 0);
            EXPECT_EQ(target.RowPtr(8)[8], draft ? 0xFF0000FFu : 0xFFFFFFFFu) << parallel;
            // The layer's own flags are as they were.
            EXPECT_EQ(layer->GetVisible(), 1);
            EXPECT_EQ(layer->GetDraft(), 1);
        }
    }
}

// A 64 x 64 document, transparent background, built from (kind, parent index) pairs in order.
std::unique_ptr<CMangaEngine> TreeDocument(const std::vector<std::pair<int, int>>& layers) {
    auto doc = std::make_unique<CMangaEngine>();
    // The canvas size is set without Initialize, which would add a layer of its own and shift the
    // indices the tests use.
    EXPECT_TRUE(doc->SetCanvasSize(64, 64));
    doc->checkerBG = true;
    CMangaObjectList& list = *doc->GetLayers();
    for (size_t i = 0; i < layers.size(); ++i) {
        CMangaLayer* l = list.Append(nullptr);
        EXPECT_NE(l, nullptr);
        EXPECT_TRUE(l->Init(layers[i].first, 64, 64, doc.get()));
        l->SetId(int32_t(100 + i));
    }
    // A second pass, because a parent can come later in the list than its children, as the folder
    // at index 3 does below. The parent's id and its index are both set and must name the same
    // layer.
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].second < 0) continue;
        list.GetItem(int(i))->SetParentId(int32_t(100 + layers[i].second));
        list.GetItem(int(i))->SetParentIndex(layers[i].second);
    }
    return doc;
}

uint32_t At(const CImage32& image, int x, int y) {
    return image.RowPtr(y)[x];
}

TEST(ReducedDraw, ALayerAloneIsDrawnWithoutTheOthersMasksOrFlags) {
    // 0 red everywhere, 1 blue on the left half, hidden and clipped, with a mask hiding it all.
    auto doc = TreeDocument({{kLayer32bpp, -1}, {kLayer32bpp, -1}});
    CMangaLayer& red = *doc->GetLayer(0);
    CMangaLayer& blue = *doc->GetLayer(1);
    ASSERT_TRUE(red.GetImage32().FillRect(0, 0, 64, 64, 0xFFFF0000u));
    ASSERT_TRUE(blue.GetImage32().FillRect(0, 0, 32, 64, 0xFF0000FFu));
    // Hidden, clipped and masked to nothing, this layer would not show in the normal picture.
    // Drawn alone, it must appear in spite of all three.
    blue.SetVisible(0);
    blue.SetClipping(1);
    blue.AddMask(64, 64, 0);
    ASSERT_NE(blue.GetMask(), nullptr);
    RebuildLevels(*doc);
    // Taken by value, so it keeps the state from before the drawing even if the drawing changes
    // the layer's own properties for a while.
    const CMangaLayerProp before = blue.GetProp();
    CMangaView view(doc.get());
    CImage32 target;
    ASSERT_TRUE(target.Resize(32, 32));
    DrawLayerReduced(view, target, 1, 0.5, 0xFFFFFFFFu);
    EXPECT_EQ(At(target, 4, 4), 0xFF0000FFu);
    EXPECT_EQ(At(target, 28, 4), 0xFFFFFFFFu);  // the transparent half on the fill colour
    // Blue lies above red in the list, so red at this point shows that the other layer was left
    // out.
    DrawLayerReduced(view, target, 0, 0.5, 0xFFFFFFFFu);
    EXPECT_EQ(At(target, 4, 4), 0xFFFF0000u);
    // The property blocks and the mask switch are given back.
    EXPECT_EQ(blue.GetVisible(), before.visible);
    EXPECT_EQ(blue.GetProp().clipping, before.clipping);
    EXPECT_EQ(blue.GetProp().ofsx, before.ofsx);
    EXPECT_TRUE(blue.GetMask()->IsEnabled());
    // No layer at the index: the fill colour only.
    for (int index : {-1, 2, 1 << 30}) {
        DrawLayerReduced(view, target, index, 0.5, 0xFF00FF00u);
        EXPECT_EQ(At(target, 4, 4), 0xFF00FF00u) << index;
    }
}

TEST(ReducedDraw, AFolderIsDrawnWithItsContentOnly) {
    // 0 red outside, 3 the folder holding 1 (green top half) and 2 (blue left half).
    auto doc =
        TreeDocument({{kLayer32bpp, -1}, {kLayer32bpp, 3}, {kLayer32bpp, 3}, {kLayerFolder, -1}});
    ASSERT_TRUE(doc->GetLayer(0)->GetImage32().FillRect(0, 0, 64, 64, 0xFFFF0000u));
    ASSERT_TRUE(doc->GetLayer(1)->GetImage32().FillRect(0, 0, 64, 32, 0xFF00FF00u));
    ASSERT_TRUE(doc->GetLayer(2)->GetImage32().FillRect(0, 0, 32, 64, 0xFF0000FFu));
    RebuildLevels(*doc);
    CMangaView view(doc.get());
    CImage32 target;
    ASSERT_TRUE(target.Resize(64, 64));
    DrawLayerReduced(view, target, 3, 1.0, 0xFFFFFFFFu);
    EXPECT_EQ(At(target, 10, 10), 0xFF0000FFu);  // blue over green
    EXPECT_EQ(At(target, 50, 10), 0xFF00FF00u);
    EXPECT_EQ(At(target, 10, 50), 0xFF0000FFu);
    EXPECT_EQ(At(target, 50, 50), 0xFFFFFFFFu);  // the red layer outside is left out
    // The thumbnail: the same picture averaged onto the target's size.
    CImage32 thumb;
    ASSERT_TRUE(thumb.Resize(16, 16));
    ASSERT_TRUE(DrawLayerThumbnail(view, thumb, 3));
    // Each thumbnail pixel stands for 4 x 4 document pixels: (12, 12) covers 48 to 51 both ways,
    // where the folder is empty, and (2, 2) covers 8 to 11, inside the blue half. The empty part
    // comes out white without a fill colour being passed.
    EXPECT_EQ(At(thumb, 12, 12), 0xFFFFFFFFu);
    EXPECT_EQ(At(thumb, 2, 2), 0xFF0000FFu);
}

TEST(ReducedDraw, ALayerShowsItsPendingMove) {
    auto doc = TreeDocument({{kLayer32bpp, -1}});
    CMangaLayer& layer = *doc->GetLayer(0);
    ASSERT_TRUE(layer.GetImage32().FillRect(0, 0, 8, 8, 0xFF0000FFu));
    RebuildLevels(*doc);
    // The move is begun but not finished, so the 20 pixels are kept apart from the layer's own
    // offset. The drawing has to add them: the 8 x 8 square appears at columns 20 to 27 while ofsx
    // stays 0.
    layer.BeginMove();
    layer.AddMoveOffset(20.0, 0.0);
    CMangaView view(doc.get());
    CImage32 target;
    ASSERT_TRUE(target.Resize(64, 64));
    DrawLayerReduced(view, target, 0, 1.0, 0xFFFFFFFFu);
    EXPECT_EQ(At(target, 2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(At(target, 22, 2), 0xFF0000FFu);
    EXPECT_EQ(layer.GetProp().ofsx, 0);
}

TEST(ReducedDraw, AOneBitLayerWithoutItsReductionIsStillDrawnReduced) {
    auto doc = TreeDocument({{kLayer1bpp, -1}});
    CMangaLayer& layer = *doc->GetLayer(0);
    layer.SetColor(0xFF000000u);
    // The pixels hold just set or not set, and the black comes from the layer's colour.
    // RebuildLevels is not called here, since this test needs the levels to be absent.
    ASSERT_TRUE(layer.GetImage1().FillRect(0, 0, 64, 64, 1));
    // Levels never sized: there is no reduction to draw from.
    for (int n = 1; n <= kMipLevelCount; ++n)
        if (auto* level = layer.GetMip1().GetLevel(n)) level->Resize(0, 0);
    CMangaView view(doc.get());
    CImage32 target;
    ASSERT_TRUE(target.Resize(32, 32));
    CImage32 full;
    ASSERT_TRUE(full.Resize(64, 64));
    // The full-size drawing needs no reduction and serves as the control: it shows that the layer
    // itself is drawable before the half-size case is tried.
    DrawLayerReduced(view, full, 0, 1.0, 0xFFFFFFFFu);
    EXPECT_EQ(At(full, 10, 10), 0xFF000000u);
    DrawLayerReduced(view, target, 0, 0.5, 0xFFFFFFFFu);
    EXPECT_EQ(At(target, 10, 10), 0xFF000000u);
    // Not the full-size image placed unscaled: the picture is black everywhere it covers.
    EXPECT_EQ(At(target, 31, 31), 0xFF000000u);
}

TEST(ReducedDraw, FitScales) {
    auto big = PlainDocument(1000, 1000, 0xFFFFFFFFu);
    auto small = PlainDocument(100, 100, 0xFFFFFFFFu);
    // The result is the largest power of two, at most 1, at which neither side is more than twice
    // the box. 1000 * 0.125 = 125 is within 200, while 0.25 would give 250.
    EXPECT_DOUBLE_EQ(FitScalePow2(*big, 100, 100), 0.125);
    EXPECT_DOUBLE_EQ(FitScalePow2(*small, 100, 100), 1.0);
    EXPECT_DOUBLE_EQ(FitScalePow2(*small, 50, 50), 1.0);  // 2 x 0.5
    // One pixel less in the box tips the choice: 100 is more than 2 * 49, so one side is enough to
    // force another halving.
    EXPECT_DOUBLE_EQ(FitScalePow2(*small, 49, 50), 0.5);
    // No halving gets a document into an empty or negative box, so the search ends after 63
    // halvings and does not run on forever.
    EXPECT_DOUBLE_EQ(FitScalePow2(*small, 0, -5), std::ldexp(1.0, -63));
}

TEST(ReducedDraw, RenderFitPow2) {
    auto doc = PlainDocument(400, 300, 0xFF0000FFu);
    CMangaView view(doc.get());
    CImage32 target;
    double scale = 0.0;
    CMangaReducedDrawOptions options;
    options.background = 0xFF0000FFu;
    ASSERT_TRUE(RenderFitPow2(view, target, 100, 100, options, scale));
    // 400 x 300 becomes 100 x 75, which goes into the box; at 0.5 it would be 200 x 150.
    EXPECT_DOUBLE_EQ(scale, 0.25);
    EXPECT_EQ(target.width, 100);
    EXPECT_EQ(target.height, 75);
    EXPECT_EQ(target.RowPtr(10)[10], 0xFF0000FFu);

    // Too small to draw: the target keeps its size and pixels.
    const uint32_t before = target.RowPtr(0)[0];
    // To go into one column, 400 columns need nine halvings, and 400 / 512 leaves no whole pixel
    // to draw.
    EXPECT_FALSE(RenderFitPow2(view, target, 1, 1, options, scale));
    EXPECT_FALSE(RenderFitPow2(view, target, 0, -7, options, scale));
    EXPECT_EQ(target.width, 100);
    EXPECT_EQ(target.RowPtr(0)[0], before);
}

TEST(ReducedDraw, RenderFitPow2MirrorsForAFlippedView) {
    auto doc = PlainDocument(4, 2, 0xFFFFFFFFu);
    CMangaLayer* layer = doc->GetLayer(doc->GetLayers()->GetCurrent());
    layer->GetImage32().SetPixel(0, 0, 0xFFFF0000u);
    RebuildLevels(*doc);
    CMangaView view(doc.get());
    view.GetParam()->SetFlipX(true);
    CImage32 target;
    double scale = 0.0;
    CMangaReducedDrawOptions options;
    options.applyFlipX = 1;
    ASSERT_TRUE(RenderFitPow2(view, target, 4, 2, options, scale));
    // Column 0 of the 4 columns lands in column 4 - 1 - 0 = 3.
    EXPECT_EQ(target.RowPtr(0)[3], 0xFFFF0000u);
    // The view is still flipped, so mirroring needs both the view's flip and this option.
    options.applyFlipX = 0;
    ASSERT_TRUE(RenderFitPow2(view, target, 4, 2, options, scale));
    EXPECT_EQ(target.RowPtr(0)[0], 0xFFFF0000u);
}

TEST(ReducedDraw, HalvingsForAWholeDocumentPicture) {
    // 4000 x 3000 into 256 x 192: drawn at 500 x 375 (0.125), then averaged down.
    EXPECT_EQ(ReducedHalvings(4000, 3000, 256, 192), 3);
    EXPECT_EQ(ReducedHalvings(512, 384, 256, 192), 0);  // half fits exactly
    // Halving goes on while half the document is still larger than the target on at least one
    // side. Here 257 exceeds 256, though 192 merely equals 192; in the case above neither side
    // exceeds.
    EXPECT_EQ(ReducedHalvings(514, 384, 256, 192), 1);
    EXPECT_EQ(ReducedHalvings(1 << 20, 1 << 20, 1, 1), 10);  // at most 10
}

TEST(ReducedDraw, RenderReducedDocumentFillsTheTarget) {
    auto doc = PlainDocument(300, 200, 0xFF00FF00u);
    CMangaLayer* layer = doc->GetLayer(doc->GetLayers()->GetCurrent());
    ASSERT_TRUE(layer->GetImage32().FillRect(0, 0, 150, 200, 0xFFFF0000u));
    RebuildLevels(*doc);
    CImage32 target;
    ASSERT_TRUE(target.Resize(30, 20));
    ASSERT_TRUE(RenderReducedDocument(*doc, target));
    // The document's colour change at column 150 falls on target column 15, so columns 2 and 27
    // lie far enough away not to be mixed by the averaging.
    EXPECT_EQ(target.RowPtr(10)[2], 0xFFFF0000u);
    EXPECT_EQ(target.RowPtr(10)[27], 0xFF00FF00u);
    // A one-pixel picture is the mean of the document.
    ASSERT_TRUE(target.Resize(1, 1));
    ASSERT_TRUE(RenderReducedDocument(*doc, target));
    // Checks the alpha alone: the mean of opaque red and green must stay opaque, and its exact
    // colour is left open.
    EXPECT_EQ(target.RowPtr(0)[0] >> 24, 255u);
}

TEST(ReducedDraw, DisplayBackground) {
    auto doc = PlainDocument(4, 4, 0xFF123456u);
    CMangaView view(doc.get());
    // With the checkerboard off the document's own colour is returned. With it on, the result is
    // the mean of the two checker colours, and checkerDark selects the dark pair.
    EXPECT_EQ(GetDisplayBackground(view), 0xFF123456u);
    doc->checkerBG = true;
    // Defaults F8F8F8 and E8E8E8: (0xF8 + 0xE8) / 2 = 0xF0.
    EXPECT_EQ(GetDisplayBackground(view), 0xFFF0F0F0u);
    doc->checkerDark = true;
    // 404040 and 202020: 0x30.
    EXPECT_EQ(GetDisplayBackground(view), 0xFF303030u);
    // The checkerboard the view's settings give: 101010 and 303030 mean 202020.
    CMangaSettings settings;
    settings.checkerDark1 = 0xFF101010u;
    settings.checkerDark2 = 0xFF303030u;
    // Until here the view had no settings, so the default checker colours applied. From now on the
    // colours are read from this object, which must live as long as the view uses it.
    view.settings = &settings;
    EXPECT_EQ(GetDisplayBackground(view), 0xFF202020u);
    // A view without a document has no background.
    CMangaView empty(nullptr);
    // The result is 0, fully transparent, while the backgrounds checked above are all opaque.
    EXPECT_EQ(GetDisplayBackground(empty), 0u);
}

}  // namespace reduced_draw_test
}  // namespace neet
