// The raster tests' pictures and compositing paths.
#include "canvas/report/raster_tests.h"

#include <algorithm>
#include <vector>

#include "base/numeric/math_util.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/render/drawer.h"
#include "image/plain/image.h"
#include "image/raster/blt_rect.h"
#include "image/spans/paint.h"
#include "image/tiles/image_blit.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

// img sized w x h with every pixel value; false when the size cannot be had.
template <class Img, class P>
bool Filled(Img& img, int w, int h, P value) {
    // The sizes are compared again after Resize, so the fill below never runs over an image of
    // other dimensions. Rows are reached through RowPtr, so no assumption is made about how they
    // follow one another.
    if (!img.Resize(w, h) || img.width != w || img.height != h) return false;
    for (int y = 0; y < h; ++y) std::fill_n(img.RowPtr(y), w, value);
    return true;
}

bool Filled32(CImage32& img, int w, int h, uint32_t colour) {
    return Filled(img, w, h, colour);
}

bool Filled8(CImage8& img, int w, int h, uint8_t value) {
    return Filled(img, w, h, value);
}

// Writes without clipping: the caller must keep x0 + side and y0 + side inside the image.
template <class Img, class P>
void Square(Img& img, int x0, int y0, int side, P value) {
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x) img.RowPtr(y)[x] = value;
}

TPaintContext32 Context() {
    TPaintContext32 ctx;
    InitRasterTestContext(ctx);
    return ctx;
}

// Sprites A (32 x 32 red, a green 2 x 2 at 15, 15) and B (31 x 31 blue, white at 15, 15).
bool SpritesAB(CImage32& a, CImage32& b) {
    if (!Filled32(a, 32, 32, 0xFFFF0000u) || !Filled32(b, 31, 31, 0xFF0000FFu)) return false;
    Square(a, 15, 15, 2, 0xFF00FF00u);
    b.RowPtr(15)[15] = 0xFFFFFFFFu;
    return true;
}

// Every tile is had before the path writes: a pixel whose tile cannot be had would otherwise be
// left out silently, and a document with holes would open as the path's result.
bool SizeTo(const CMangaEngine& document, CImageTile<CImage32, 128>& out) {
    // An empty document is refused before out is resized. Since the sizes then agree, callers can
    // loop over out.width and out.height as document coordinates.
    const int w = document.GetWidth(), h = document.GetHeight();
    return w > 0 && h > 0 && out.Resize(w, h) && out.width == w && out.height == h &&
           out.AllocateAllTiles();
}

}  // namespace

// Sets every field the tests depend on, so a picture does not change with the defaults of
// TPaintContext32. Tests then alter just the colour or opacity they need.
void InitRasterTestContext(TPaintContext32& ctx) {
    ctx = TPaintContext32();
    ctx.slot = -1;
    ctx.op = kOpReplace;
    ctx.opacity = 255;
    ctx.linear = false;
    ctx.colour = TPixel32::FromWord(0xFF000000u);
    ctx.texture = nullptr;
    ctx.textureMode = 1;
    ctx.textureStrength = 255;
    ctx.textureX = ctx.textureY = 0;
    ctx.textureFirst = false;
    ctx.falloff = nullptr;
}

// Draws four columns of 30 sprites each at fractional positions. On false, d may already be
// resized and white.
bool DrawBltRectAATest(CImage32& d) {
    CImage32 a, b;
    CImage8 m;
    if (!Filled32(d, 1000, 1000, 0xFFFFFFFFu) || !SpritesAB(a, b) || !Filled8(m, 32, 32, 255))
        return false;
    // A single hole in an otherwise full mask, at the same place as sprite B's white pixel, makes
    // a shift of one pixel visible.
    m.RowPtr(15)[15] = 0;
    for (int i = 0; i < 30; ++i) {
        // Quarter-pixel steps run through the phases 0, 0.25, 0.5 and 0.75. The last sprites reach
        // past the bottom edge: at i = 27 the first column starts at 37 * 27 + 1 + 6.75 = 1006.75
        // in a picture 1000 high, so clipping is exercised too.
        const double q = 0.25 * i;
        TPaintContext32 ctx = Context();
        BltRectAA32(ctx, d, 1 + q, 37 * i + 1 + q, a, PixelBlendLayerNormal32);
        // A new context before each blit keeps the opacity or colour of one column from leaking
        // into the next.
        ctx = Context();
        ctx.opacity = 128;
        BltRectAA32(ctx, d, 100 - 0.33 * i, 36 * i + 1 + 0.2 * i, b, PixelBlendLayerNormal32);
        ctx = Context();
        // Stepped by B's height although it draws A.
        BltRectAA32(ctx, d, 200 + q, 36 * i + 1 + q, a, PixelBlendLayerNormal32);
        ctx = Context();
        ctx.colour = TPixel32::FromWord(0xFF0000FFu);
        ctx.opacity = 64;
        BltRectAA8(ctx, d, 300 + q, 37 * i + 1 + q, m, PixelBlendLayerNormal32);
    }
    return true;
}

bool DrawBltRectRotAATest(CImage32& d) {
    CImage32 a, b, s, t;
    CImage8 n;
    if (!Filled32(d, 1000, 1000, 0xFFFFFFFFu) || !SpritesAB(a, b) ||
        !Filled32(s, 3, 3, 0xFF0000FFu) || !Filled32(t, 5, 5, 0xFF0000FFu) ||
        !Filled8(n, 5, 5, 255))
        return false;
    s.RowPtr(0)[0] = 0xFFFFFFFFu;
    Square(t, 1, 1, 3, 0xFFFFFFFFu);
    Square(n, 1, 1, 3, uint8_t(0));
    for (int i = 0; i < 40; ++i) {
        // Steps of 4.5 degrees from 0 to 175.5; the half turn itself is not reached.
        const double angle = DegToRad(i / 40.0 * 180.0);
        const double q = 0.25 * i, p = 0.125 * i;
        TPaintContext32 ctx = Context();
        // Captures ctx by reference, so it paints with whatever the context holds at the time of
        // the call. The scale is fixed at 0.75 and only centre, angle and source vary.
        const auto rot = [&](double cx, double cy, double a2, const CImage32& src) {
            BltRectRotAA32(ctx, d, cx, cy, 0.75, a2, src, 0, nullptr, 0, 0,
                           PixelBlendLayerNormal32);
        };
        rot(100 + q, 37 * i + 100 + q, angle, a);
        rot(200 + q, 36 * i + 100 + q, angle, b);
        rot(3, 8 * i + 3, angle, s);
        // The small frames t and n stay unrotated and move by eighths of a pixel, so the effect of
        // position is seen apart from that of the angle.
        rot(13 + p, 10 * i + 3 + p, 0.0, t);
        // Set after the 32-bit sprites are drawn, for the 8-bit mask that takes its colour from
        // the context; the next round starts with a fresh context.
        ctx.colour = TPixel32::FromWord(0xFF00FF00u);
        BltRectRotAA8(ctx, d, 23 + p, 10 * i + 3 + p, 0.75, 0.0, n, 0, nullptr, 0, 0,
                      PixelBlendLayerNormal32);
    }
    return true;
}

bool DrawBltRectRotTriTest(CImage32& d) {
    CImage32 c0, c1;
    CImage8 m0, m1;
    if (!Filled32(d, 1000, 2000, 0xFFFFFFFFu) || !Filled32(c0, 32, 32, 0xFFFF0000u) ||
        !Filled32(c1, 16, 16, 0xFF0000FFu) || !Filled8(m0, 32, 32, 255) || !Filled8(m1, 16, 16, 0))
        return false;
    // The square in c1 has half the offset and half the side of the one in c0, as c1 has half its
    // size; the green centre therefore lines up between the two levels.
    Square(c0, 12, 12, 8, 0xFF00FF00u);
    Square(c1, 6, 6, 4, 0xFF00FF00u);
    Square(m0, 12, 12, 8, uint8_t(0));
    for (int i = 0; i < 40; ++i) {
        // One parameter drives angle, scale and the blend of the two levels. At i = 20, t is 0.5,
        // the angle 90 degrees and the scale 0.75; at i = 39 the scale has come down to 0.5125.
        const double t = i / 40.0;
        const double angle = DegToRad(t * 180.0), scale = 1 - 0.5 * t;
        const double cx = 100 + 0.25 * i, cy = 37 * i + 100 + 0.25 * i;
        TPaintContext32 ctx = Context();
        BltRectRotTri32(ctx, d, cx, cy, scale, angle, c0, c1, t, 0, nullptr, 0, 0,
                        PixelBlendLayerNormal32);
        ctx.colour = TPixel32::FromWord(0xFF00FF00u);
        BltRectRotTri8(ctx, d, cx + 100, cy, scale, angle, m0, m1, t, 0, nullptr, 0, 0,
                       PixelBlendLayerNormal32);
    }
    return true;
}

bool RasterActiveLayer(CMangaEngine& document, CImageTile<CImage32, 128>& out) {
    CMangaLayer* layer = document.GetLayer(document.layers.GetCurrent());
    // The layer is looked up first, so without an active layer out is not touched.
    if (!layer || !SizeTo(document, out)) return false;
    return layer->RenderToTiledImage(out, &document, nullptr);
}

bool RasterPixelGet(CMangaEngine& document, CImageTile<CImage32, 128>& out) {
    if (!SizeTo(document, out)) return false;
    // Asks the document for each pixel on its own, the slowest path but one that uses no drawer.
    // The composite is cleared only after the last pixel has been read.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.SetPixel(x, y, document.GetCompositePixel(x, y));
    document.ClearComposite();
    return true;
}

bool RasterSlice(CMangaEngine& document, CImageTile<CImage32, 128>& out) {
    if (!SizeTo(document, out) || !document.drawer) return false;
    CMangaDrawOption option;
    option.Init();
    option.background = document.GetBackgroundColor();
    // One row buffer serves the whole document, so the extra memory stays at a single line
    // whatever the height.
    CImage32 row;
    if (!row.Resize(out.width, 1) || row.width != out.width) return false;
    for (int y = 0; y < out.height; ++y) {
        uint32_t* p = row.RowPtr(0);
        // The buffer still holds the previous row, which the drawer would otherwise find beneath
        // row y.
        for (int x = 0; x < out.width; ++x) p[x] = 0;
        document.drawer->DrawDefault(&row, nullptr, option, y, 0);
        for (int x = 0; x < out.width; ++x) out.SetPixel(x, y, p[x]);
    }
    return true;
}

bool RasterTiles(CMangaEngine& document, CImageTile<CImage32, 128>& out, bool flat) {
    if (!SizeTo(document, out) || !document.drawer) return false;
    CMangaDrawOption option;
    option.Init();
    option.background = document.GetBackgroundColor();
    CImage32 tile;
    if (!tile.Resize(128, 128) || tile.width != 128) return false;
    // Rounded up so that a partial tile at the right or bottom is drawn too: a width of 1000 gives
    // 1127 / 128 = 8 columns, the last one reaching to 1024, beyond the image.
    const int columns = (out.width + 127) / 128, rows = (out.height + 127) / 128;
    for (int r = 0; r < rows; ++r) {
        std::fill(tile.pixels, tile.pixels + size_t(128) * 128 * 4, uint8_t(0));
        for (int c = 0; c < columns; ++c) {
            // flat selects the drawer's quick tile path; options, tile order and the copy into out
            // are the same for both, so two results can be compared directly.
            if (flat)
                document.drawer->DrawTileQuick(&tile, option, c, r);
            else
                document.drawer->DrawTile(&tile, option, c, r);
            // The context's replace operation at full opacity copies the finished tile instead of
            // blending it with what out held before.
            TPaintContext32 ctx = Context();
            BltToTiles(ctx, out, 128 * c, 128 * r, tile, 0, 0, 128, 128);
        }
    }
    return true;
}

}  // namespace neet
