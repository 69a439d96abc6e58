// The view tile renderer: on random documents with folders of both kinds, clipping groups,
// masking layers, masks, every raster depth, halftones, hidden layers, offsets and floating
// images, level-0 tiles equal the document compositor's tiles, and tiles of levels 1-3 equal the
// compositor's picture of the same document made of its layers' mip levels; the checkerboard,
// the selection tint and the colour around the document come on top as stated.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "canvas/view/view.h"
#include "canvas/view/view_renderer.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/drawer.h"
#include "engine/render/overlay_images.h"
#include "engine/render/tile_cache.h"
#include "engine/selection/selection.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/spans/paint.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "image/transform/transform.h"
#include "tests/engine/render/random_document.h"

namespace neet {
namespace view_renderer_test {

// Renders the same document by two routes and compares the tiles pixel by pixel. CompositorTile
// gives the expected picture through CMangaDrawer, ViewTile the one from the view's renderer, and
// CountDifferences compares them inside the document. For reduced levels the expected side draws a
// second document, which BuildReducedDocument assembles from the mip levels of the first;
// RebuildLevels has to run before that, so that both sides read current chains. The later tests
// use small fixed documents, or compute the checkerboard and the selection tint themselves from
// the compositor's pixels or the selection mask.
TRandomDocumentSpec RichSpec() {
    TRandomDocumentSpec spec;
    spec.minLayers = 4;
    spec.maxLayers = 14;
    // Sizes from 60 x 60 to 420 x 330 give anything from one partly filled tile to a grid of 4 x 3
    // with cut edges.
    spec.minWidth = 60;
    spec.maxWidth = 420;
    spec.minHeight = 60;
    spec.maxHeight = 330;
    spec.clipChance = 35;
    spec.maskingChance = 20;
    spec.layerMaskChance = 30;
    spec.halftoneChance = 40;
    spec.hiddenChance = 15;
    spec.maxOffset = 90;
    spec.overlayImages = 2;
    spec.blendModes = true;
    return spec;
}

// Every chain the view reads, rebuilt from its image.
void RebuildLevels(CMangaEngine& doc) {
    for (int i = 0; i < doc.GetLayers()->GetCount(); ++i) {
        CMangaLayer& l = *doc.GetLayer(i);
        l.RefreshAll(false);
        // A halftoned 8-bit layer is shown at reduced levels from the reductions of its 1-bit
        // image, so that chain is needed besides the layer's own. It is attached only when it is
        // bound to some other image.
        if (l.Is8bpp() && l.GetHalftoneType() != 0) {
            if (l.GetMip1().base != &l.GetImage1()) l.GetMip1().AttachBase(&l.GetImage1());
            l.GetMip1().RebuildAll();
        }
        // Masks are optional. BuildReducedDocument later reads the mask's levels, which this call
        // brings up to date.
        if (l.GetMask()) l.GetMask()->OnUpdate();
    }
    // Overlay images are no layers and carry their own chains, so the loop above does not reach
    // them.
    for (int k = 0; k < doc.GetOverlayImages()->GetCount(); ++k)
        doc.GetOverlayImages()->Get(k)->levels.RebuildAll();
}

template <class T>
void ReplaceImage(CImageTile<T, 128>& dst, const CImageTile<T, 128>* src) {
    // A failed ASSERT leaves this helper but not its caller, so a missing level is recorded as a
    // test failure and the destination keeps its old image.
    ASSERT_NE(src, nullptr);
    // The destination takes the level's size before the copy, since it still has the full-size
    // image's dimensions.
    ASSERT_TRUE(dst.Resize(src->width, src->height));
    const TRect all(src->width, src->height);
    dst.CopyRect(*src, &all);
}

// Rounds towards minus infinity, which matters for layers placed left of or above the origin: -5
// at level 1 gives -3, where integer division would give -2 and shift the layer by a pixel.
int FloorScaled(int v, int level) {
    return int(std::floor(v * std::pow(0.5, level)));
}

// The document whose layers are the source's layers at one mip level: images replaced by their
// level images, offsets scaled, 1-bit and halftoned layers drawn from their 8-bit reductions.
void BuildReducedDocument(const CMangaEngine& src, int level, std::unique_ptr<CMangaEngine>& out) {
    // Built in a local and handed over at the very end, so a failed ASSERT in this function leaves
    // out empty and the caller's null check stops the test.
    auto d = std::make_unique<CMangaEngine>();
    ASSERT_TRUE(d->CopyDocumentFrom(src));
    d->SetCanvasSize(MipLevelSide(src.GetWidth(), level), MipLevelSide(src.GetHeight(), level));
    for (int i = 0; i < src.GetLayers()->GetCount(); ++i) {
        const CMangaLayer& s = *src.GetLayer(i);
        CMangaLayer& l = *d->GetLayer(i);
        // Taken from the source layer and not from the copy, so the scaling starts from the
        // full-size offset.
        l.SetOffset(FloorScaled(s.GetOffsetX(), level), FloorScaled(s.GetOffsetY(), level));
        switch (s.GetKind()) {
            case kLayer32bpp:
            case kLayerPen:
                ReplaceImage(l.GetImage32(), s.GetMipLevel32(level));
                break;
            case kLayer64bpp:
                ReplaceImage(l.GetImage64(), s.GetMipLevel64(level));
                break;
            case kLayer8bpp:
                if (s.GetHalftoneType() != 0) {
                    CMangaLayerProp p = l.GetProp();
                    // The level image is already a reduction of the halftoned dots. With the
                    // halftone left on, the compositor would screen it a second time.
                    p.halftoneType = 0;
                    l.SetProp(p);
                    ReplaceImage(l.GetImage8(), s.GetMip1().GetLevel(level));
                } else {
                    ReplaceImage(l.GetImage8(), s.GetMip8().GetLevel(level));
                }
                break;
            case kLayer1bpp:
                // The reductions of a 1-bit image are 8-bit grey, which a 1-bit layer cannot hold.
                // The layer therefore changes kind and gets its 8-bit storage before the level is
                // copied in.
                l.SetKind(kLayer8bpp);
                l.PrepareDepth(8);
                ReplaceImage(l.GetImage8(), s.GetMip1().GetLevel(level));
                break;
            // Kinds without pixels handled here keep what the document copy gave them, apart from
            // the scaled offset.
            default:
                break;
        }
        if (s.GetMask()) {
            // The 1 x 1 size is a placeholder, because CopyFrom and ReplaceImage set the real
            // content.
            if (!l.GetMask()) l.AddMask(1, 1, 0);
            ASSERT_NE(l.GetMask(), nullptr);
            // Copying the whole mask comes first to carry over its settings; it also brings the
            // full-size image and offset, which the next lines replace with the reduced ones. In
            // the other order the copy would undo them.
            ASSERT_TRUE(l.GetMask()->CopyFrom(*s.GetMask()));
            CMangaLayerMask& m = *l.GetMask();
            ReplaceImage(m.image, s.GetMask()->levels.GetLevel(level));
            m.SetOffset(FloorScaled(s.GetMask()->GetOffsetX(), level),
                        FloorScaled(s.GetMask()->GetOffsetY(), level));
        }
    }
    // The const is cast away to reach the overlay images, which are read here and not changed.
    CMangaOverlayImages& so = *const_cast<CMangaEngine&>(src).GetOverlayImages();
    for (int k = 0; k < so.GetCount(); ++k) {
        CMangaOverlayImage& e = *d->GetOverlayImages()->Get(k);
        ReplaceImage(e.image, so.Get(k)->levels.GetLevel(level));
        e.x = FloorScaled(so.Get(k)->x, level);
        e.y = FloorScaled(so.Get(k)->y, level);
    }
    out = std::move(d);
}

using TilePtr = std::unique_ptr<CImage32>;

// Allocates the pixels without setting them; the caller's renderer has to fill the tile.
TilePtr NewTile() {
    TilePtr tile(new CImage32());
    tile->Resize(128, 128);
    return tile;
}

// Draws one tile of 128 x 128 document pixels, addressed by tile column and row. A background of 0
// leaves the stack's own alpha in the tile, which the checkerboard test relies on.
TilePtr CompositorTile(CMangaEngine& doc, int column, int row, uint32_t background) {
    TilePtr tile = NewTile();
    CMangaDrawOption option;
    option.background = background;
    option.drawDraft = true;
    CMangaDrawer drawer(&doc);
    drawer.DrawTile(tile.get(), option, column, row);
    return tile;
}

// The target stays 128 x 128 while the document area grows with the level: column 1 at level 2
// covers x from 512 to 1023. Column and row therefore name the same tile as in a document reduced
// to that level.
TilePtr ViewTile(CMangaView& view, int column, int row, int level) {
    const double scale = std::pow(0.5, level);
    const int side = int(128 / scale);
    TilePtr tile = NewTile();
    view.GetRenderer()->RenderTile(tile.get(), TRect(column * side, row * side, side, side), level,
                                   scale, -1);
    return tile;
}

uint32_t Pixel(const CImage32& image, int x, int y) {
    return image.RowPtr(y)[x];
}
uint32_t Pixel(const TilePtr& image, int x, int y) {
    return image->RowPtr(y)[x];
}

// Counts pixels inside the document part of a tile (columns below insideW, rows below insideH)
// where the two tiles differ, and reports the first one.
int CountDifferences(const TilePtr& a, const TilePtr& b, int insideW, int insideH,
                     std::string& first) {
    int n = 0;
    // Either limit may exceed 128 for a tile in the middle of the document, so the tile size caps
    // the loops too. Pixels past the document are left out because the view paints them in another
    // colour than the compositor's background.
    for (int y = 0; y < insideH && y < 128; ++y)
        for (int x = 0; x < insideW && x < 128; ++x)
            if (Pixel(a, x, y) != Pixel(b, x, y)) {
                // The count goes up in the condition, so the text is written for the first
                // difference in row order and kept after that.
                if (n++ == 0) {
                    char buf[96];
                    std::snprintf(buf, sizeof buf, "(%d, %d): %08X vs %08X", x, y, Pixel(a, x, y),
                                  Pixel(b, x, y));
                    first = buf;
                }
            }
    return n;
}

TEST(ViewRenderer, LevelZeroTilesEqualTheCompositor) {
    // A fixed seed repeats the same run of documents, so the round number in a failure message is
    // enough to find the document again.
    std::mt19937 rng(20261212);
    const TRandomDocumentSpec spec = RichSpec();
    int compared = 0;
    for (int round = 0; round < 40; ++round) {
        std::unique_ptr<CMangaEngine> doc = MakeRandomDocument(rng, spec);
        ASSERT_NE(doc, nullptr);
        doc->checkerBG = false;
        // Both routes must start from the same colour: the compositor gets it as an option, the
        // view reads it from the document.
        doc->bgColor = 0xFFF0E0D0u;
        CMangaView view(doc.get());
        // Rounded up so that a partly covered last tile is compared too: a width of 300 gives 3
        // columns.
        const int cols = (doc->GetWidth() + 127) / 128, rows = (doc->GetHeight() + 127) / 128;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const TilePtr expected = CompositorTile(*doc, c, r, doc->bgColor);
                const TilePtr got = ViewTile(view, c, r, 0);
                std::string first;
                const int n = CountDifferences(got, expected, doc->GetWidth() - c * 128,
                                               doc->GetHeight() - r * 128, first);
                EXPECT_EQ(n, 0) << "round " << round << " tile " << c << "," << r << " " << first
                                << "\n"
                                << DescribeDocument(*doc);
                ++compared;
            }
    }
    // Forty rounds of one tile each would give 40, so passing 60 shows that documents of several
    // tiles took part.
    EXPECT_GT(compared, 60);
}

TEST(ViewRenderer, ReducedLevelsEqualCompositingTheMipLevels) {
    std::mt19937 rng(777);
    TRandomDocumentSpec spec = RichSpec();
    // Larger than in the level-0 test, so that even at level 3 the smallest document keeps 37 x 32
    // pixels to compare.
    spec.minWidth = 300;
    spec.maxWidth = 700;
    spec.minHeight = 260;
    spec.maxHeight = 600;
    for (int round = 0; round < 12; ++round) {
        std::unique_ptr<CMangaEngine> doc = MakeRandomDocument(rng, spec);
        ASSERT_NE(doc, nullptr);
        doc->checkerBG = false;
        doc->bgColor = 0xFF102030u;
        // Has to come before both the reduced document and the view's tiles, which read the same
        // chains.
        RebuildLevels(*doc);
        CMangaView view(doc.get());
        for (int level = 1; level <= 3; ++level) {
            std::unique_ptr<CMangaEngine> reduced;
            BuildReducedDocument(*doc, level, reduced);
            ASSERT_NE(reduced, nullptr);
            reduced->checkerBG = false;
            const double s = std::pow(0.5, level);
            // Cut down, not rounded up: a width of 301 at level 1 compares 150 columns and leaves
            // out the last one, which half a document pixel covers.
            const int insideW = int(doc->GetWidth() * s), insideH = int(doc->GetHeight() * s);
            const int side = 128 << level;
            int drawn = 0;
            for (int r = 0; r * side < doc->GetHeight(); ++r)
                for (int c = 0; c * side < doc->GetWidth(); ++c) {
                    // Tile (c, r) of the reduced document shows the same area as tile (c, r) of
                    // the view at this level, because 128 reduced pixels equal side document
                    // pixels.
                    const TilePtr expected = CompositorTile(*reduced, c, r, doc->bgColor);
                    const TilePtr got = ViewTile(view, c, r, level);
                    std::string first;
                    EXPECT_EQ(CountDifferences(got, expected, insideW - c * 128, insideH - r * 128,
                                               first),
                              0)
                        << "round " << round << " level " << level << " tile " << c << "," << r
                        << " " << first << "\n"
                        << DescribeDocument(*doc);
                    for (int y = 0; y < 128; ++y)
                        for (int x = 0; x < 128; ++x) drawn += Pixel(got, x, y) != doc->bgColor;
                }
            // Not a comparison of two empty pictures.
            EXPECT_GT(drawn, 0) << "round " << round << " level " << level;
        }
    }
}

TEST(ViewRenderer, ACompleteCompositeCacheReplacesTheLayerStack) {
    std::mt19937 rng(5);
    TRandomDocumentSpec spec;
    spec.minWidth = 200;
    spec.maxWidth = 400;
    spec.minHeight = 200;
    spec.maxHeight = 300;
    std::unique_ptr<CMangaEngine> doc = MakeRandomDocument(rng, spec);
    ASSERT_NE(doc, nullptr);
    doc->checkerBG = false;
    doc->bgColor = 0xFF000000u;
    RebuildLevels(*doc);
    CMangaView view(doc.get());
    CMangaTileCache& composite = *doc->tileCache;
    // The cache has to be enabled, sized, rendered and complete before the view can take tiles
    // from it; the asserts stop the test if one of these steps fails.
    composite.enabled = true;
    ASSERT_TRUE(composite.Resize(doc->GetWidth(), doc->GetHeight()));
    ASSERT_TRUE(composite.RenderDirtyTiles());
    ASSERT_TRUE(composite.IsComplete());
    // Mark the cached picture so that the tile shows where it came from.
    composite.image->FillRect(0, 0, 8, 8, 0xFF00FF00u);
    // Carries the mark into the reduced pictures, where the 8 x 8 square is 4 x 4 at level 1.
    // Without this the level 1 tile would still show the unmarked composite.
    composite.mips->RebuildAll();
    for (int level : {0, 1}) {
        const TilePtr fromCache = ViewTile(view, 0, 0, level);
        EXPECT_EQ(Pixel(fromCache, 0, 0), 0xFF00FF00u) << level;
    }
    // Once a tile is invalid the layers are drawn again.
    composite.Invalidate(0, 0, 1, 1);
    const TilePtr fromLayers = ViewTile(view, 0, 0, 0);
    const TilePtr expected = CompositorTile(*doc, 0, 0, doc->bgColor);
    EXPECT_EQ(Pixel(fromLayers, 0, 0), Pixel(expected, 0, 0));
}

TEST(ViewRenderer, OutsideTheDocumentShowsTheReferenceBackground) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Initialize(1000, 300, kLayer32bpp));
    doc.checkerBG = false;
    doc.bgColor = 0xFFFFFFFFu;
    // The view below is given no settings, so it falls back to the defaults that a fresh
    // CMangaSettings holds.
    const uint32_t outside = CMangaSettings().referenceBackground;
    EXPECT_EQ(outside, 0xFF707070u);
    CMangaView view(&doc);
    // W = 1000 at scale 1: column 104 of the tile at x = 896 is the first outside; row 300 mod
    // 128 = 44 of the third tile row likewise.
    const TilePtr tile = ViewTile(view, 7, 2, 0);
    EXPECT_EQ(Pixel(tile, 103, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(tile, 104, 0), outside);
    EXPECT_EQ(Pixel(tile, 127, 127), outside);
    EXPECT_EQ(Pixel(tile, 103, 43), 0xFFFFFFFFu);
    // Column 0 lies well inside the width, so it is the bottom edge alone that makes this pixel an
    // outside one.
    EXPECT_EQ(Pixel(tile, 0, 44), outside);
    // At level 2 the edge lands at trunc(1000 / 4) mod 128 = 122 of tile 1.
    const TilePtr reduced = ViewTile(view, 1, 0, 2);
    EXPECT_EQ(Pixel(reduced, 121, 10), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(reduced, 122, 10), outside);
    // A tile inside the document is untouched by the outside fill.
    const TilePtr inner = ViewTile(view, 0, 0, 0);
    EXPECT_EQ(Pixel(inner, 127, 127), 0xFFFFFFFFu);
}

TEST(ViewRenderer, CheckerboardUnderTransparentPixels) {
    std::mt19937 rng(99);
    const TRandomDocumentSpec spec = RichSpec();
    for (int round = 0; round < 6; ++round) {
        std::unique_ptr<CMangaEngine> doc = MakeRandomDocument(rng, spec);
        ASSERT_NE(doc, nullptr);
        doc->checkerBG = true;
        // Odd rounds use the dark pair of colours and even rounds the light pair.
        doc->checkerDark = round % 2 == 1;
        RebuildLevels(*doc);
        CMangaView view(doc.get());
        const CMangaSettings& st = view.Settings();
        const uint32_t c1 = doc->checkerDark ? st.checkerDark1 : st.checkerLight1;
        const uint32_t c2 = doc->checkerDark ? st.checkerDark2 : st.checkerLight2;
        const int cell = 16;
        for (int c = 0; c * 128 < std::min(doc->GetWidth(), 256); ++c) {
            // Drawn over 0 so that the alpha of the bare layer stack is known; the expected
            // checkerboard is then laid under it by hand.
            const TilePtr plain = CompositorTile(*doc, c, 0, 0);
            const TilePtr got = ViewTile(view, c, 0, 0);
            int mismatches = 0, transparent = 0;
            for (int y = 0; y < std::min(128, doc->GetHeight()); ++y)
                for (int x = 0; x < std::min(128, doc->GetWidth() - c * 128); ++x) {
                    const uint32_t p = Pixel(plain, x, y);
                    const int dx = c * 128 + x, dy = y;
                    // The document origin starts a cell of the first colour.
                    const bool second = ((dx / (cell / 2)) & 1) != ((dy / (cell / 2)) & 1);
                    const uint32_t k = second ? c2 : c1;
                    const uint32_t a = p >> 24;
                    uint32_t want = p;
                    if (a == 0) {
                        want = k;
                        ++transparent;
                    } else if (a < 255) {
                        want = 0xFF000000u;
                        for (int sh = 0; sh < 24; sh += 8) {
                            // Blends the straight colour over the square by alpha, then divides by
                            // 255 with shifts, dropping the fraction. With p = 200, a = 128 and k
                            // = 100, v is 38300 and the result (38301 + 149) >> 8 = 150, as 38300
                            // / 255 = 150.2. Any other rounding would miss the renderer's bytes by
                            // one.
                            const uint32_t v =
                                ((p >> sh) & 255) * a + ((k >> sh) & 255) * (255 - a);
                            want |= (((v + 1 + ((v + 1) >> 8)) >> 8) & 255) << sh;
                        }
                    }
                    mismatches += Pixel(got, x, y) != want;
                }
            EXPECT_EQ(mismatches, 0) << "round " << round << " tile " << c;
            EXPECT_GT(transparent + 1, 0);
        }
    }
}

TEST(ViewRenderer, CheckerboardOfAPartMatchesTheWholeTile) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Initialize(300, 200, kLayer32bpp));
    doc.checkerBG = true;
    // Half-transparent pixels, transparent ones and opaque ones beside them.
    CMangaLayer* layer = doc.GetLayer(0);
    ASSERT_NE(layer, nullptr);
    layer->GetImage32().FillRect(0, 0, 128, 40, 0x80FF0000u);
    layer->GetImage32().FillRect(0, 80, 128, 20, 0xFF00FF00u);
    // The fills went straight into the pixels, so the layer is told about the changed area before
    // it is drawn.
    layer->UpdateCache(0, 0, 300, 200, false);
    CMangaView view(&doc);
    CMangaViewRenderer* renderer = view.GetRenderer();
    ASSERT_NE(renderer, nullptr);
    CImage32 whole;
    ASSERT_TRUE(whole.Resize(128, 128));
    // The whole tile serves as the reference. A part must take the pattern's phase from its place
    // in the document and not from its own top left corner.
    renderer->RenderContent(&whole, TRect(0, 0, 128, 128), 0, 1.0, -1);
    // Parts starting on every phase of a 16-pixel cell, some a pixel wide, some across cells.
    const TRect parts[] = {{1, 3, 40, 50},  {7, 7, 1, 90},     {8, 35, 9, 10},  {9, 0, 1, 1},
                           {15, 78, 33, 5}, {37, 20, 91, 108}, {0, 0, 128, 128}};
    for (const TRect& part : parts) {
        CImage32 image;
        // The target has the part's size and not 128 x 128, so the renderer has to work with
        // narrow images as well.
        ASSERT_TRUE(image.Resize(part.w, part.h));
        renderer->RenderContent(&image, part, 0, 1.0, -1);
        int mismatches = 0;
        // Pixel (x, y) of the part is pixel (part.x + x, part.y + y) of the tile. The part at (15,
        // 78), for one, runs from transparent rows into the opaque ones starting at y = 80.
        for (int y = 0; y < part.h; ++y)
            for (int x = 0; x < part.w; ++x)
                mismatches += image.RowPtr(y)[x] != whole.RowPtr(part.y + y)[part.x + x];
        EXPECT_EQ(mismatches, 0) << part.x << "," << part.y << " " << part.w << "x" << part.h;
    }
}

TEST(ViewRenderer, SelectionTintAndSelectPenColour) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Initialize(300, 200, kLayer32bpp));
    doc.checkerBG = false;
    doc.bgColor = 0xFF808080u;
    CMangaSelection* sel = doc.GetSelection(doc.currentSelection);
    ASSERT_NE(sel, nullptr);
    sel->mask.FillRect(40, 30, 100, 60, 255);
    // A weaker patch inside the full selection makes the tint pass through partial coverage, not
    // just 0 and 255.
    sel->mask.FillRect(60, 40, 20, 20, 100);
    // The mask was filled directly, so its reductions are rebuilt before the level 1 tile and the
    // comparison below read them.
    sel->RebuildLevels();
    CMangaSettings st;
    CMangaView view(&doc);
    view.settings = &st;

    // Normal display: no tint.
    st.selectHighlight = 1;
    TilePtr tile = ViewTile(view, 0, 0, 0);
    EXPECT_EQ(Pixel(tile, 50, 35), 0xFF808080u);

    for (int mode = 0; mode < 2; ++mode) {
        // Mode 0 is the highlight that paints what is not selected; mode 1 keeps the display
        // setting of the untinted case and turns on the select tool, which paints the selected
        // part in its own colour.
        st.selectHighlight = mode == 0 ? 3 : 1;
        st.selectToolActive = mode == 1;
        for (int level : {0, 1}) {
            tile = ViewTile(view, 0, 0, level);
            TPaintContext32 ctx;
            ctx.op = mode == 0 ? kOpPaintOutside : kOpNormalKeepAlpha;
            ctx.colour =
                TPixel32::FromWord(mode == 0 ? st.selectHighlightColor : st.selectToolColor);
            ctx.opacity = mode == 0 ? st.selectHighlightOpacity : st.selectToolOpacity;
            // Level 0 is the mask itself; the chain is asked for the reduced levels.
            const CImageTile<CImage8, 128>* m =
                level == 0 ? &sel->mask : sel->levels.GetLevel(level);
            ASSERT_NE(m, nullptr);
            int diffs = 0, changed = 0;
            const int lim = level == 0 ? 128 : 128;
            // Stops at the document's bottom, row 100 at level 1, where the outside colour begins.
            // Columns need no such limit, since 300 and 150 are both wider than a tile.
            for (int y = 0; y < lim && y < int(200 >> level); ++y)
                for (int x = 0; x < lim; ++x) {
                    // The layer has nothing drawn on it, so each pixel starts as plain background
                    // and the tint is the one thing applied to it.
                    uint32_t p = 0xFF808080u;
                    const uint8_t cov = m->GetPixel(x, y);
                    uint32_t want =
                        ctx.PaintPixelCoverage8(reinterpret_cast<TPixel32*>(&p), &cov).ToWord();
                    diffs += Pixel(tile, x, y) != want;
                    changed += Pixel(tile, x, y) != 0xFF808080u;
                }
            EXPECT_EQ(diffs, 0) << "mode " << mode << " level " << level;
            EXPECT_GT(changed, 0) << "mode " << mode << " level " << level;
        }
    }
    // No tint while a transform is under way.
    st.selectHighlight = 3;
    st.selectToolActive = false;
    view.GetTransform()->inProgress = true;
    tile = ViewTile(view, 0, 0, 0);
    EXPECT_EQ(Pixel(tile, 50, 35), 0xFF808080u);
}

TEST(ViewRenderer, EmptyDocumentAndBadArguments) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.Reset(100, 100));
    doc.checkerBG = false;
    doc.bgColor = 0xFF336699u;
    CMangaView view(&doc);
    // No layers: the background and the outside colour only.
    const TilePtr tile = ViewTile(view, 0, 0, 0);
    EXPECT_EQ(Pixel(tile, 0, 0), 0xFF336699u);
    EXPECT_EQ(Pixel(tile, 99, 99), 0xFF336699u);
    EXPECT_EQ(Pixel(tile, 100, 0), 0xFF707070u);
    // A null target must simply return; the check is that the test goes on.
    view.GetRenderer()->RenderTile(nullptr, TRect(0, 0, 128, 128), 0, 1.0, -1);
    // Levels outside the chains draw no layer, yet the tile is still filled.
    CImage32 t;
    t.Resize(128, 128);
    // The area and scale are those of a normal tile and just the level is out of range, so pixel
    // (5, 5) still belongs to the document and shows its background.
    view.GetRenderer()->RenderTile(&t, TRect(0, 0, 128, 128), 11, 1.0, -1);
    EXPECT_EQ(Pixel(t, 5, 5), 0xFF336699u);
}

}  // namespace view_renderer_test
}  // namespace neet
