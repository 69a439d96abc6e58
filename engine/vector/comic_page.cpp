/*
 * Draws the guides and crop marks of a comic page into a tiled image, and a small picture of the
 * page into a flat one. A template's centimetres are copied into a shape style by ApplyTo;
 * DrawComicPage turns the style's measures into pixels at the dpi, scales them and places them
 * about the scaled canvas centre. Guides go down first and the opaque marks over them, both
 * through the two- and three-pixel line helpers or the outline helper. The thumbnail stands apart:
 * it uses fixed pixel margins and takes no measures from a style.
 */
#include "engine/vector/comic_page.h"

#include <algorithm>
#include <cmath>

#include "base/numeric/math_util.h"
#include "engine/vector/shape_geometry.h"
#include "engine/vector/shape_style.h"
#include "image/plain/image_ops.h"
#include "image/raster/line.h"
#include "image/tiles/tile_line.h"

namespace neet {

namespace {

constexpr uint32_t kGuideColour = 0xff0040ffu;
constexpr int kGuideOpacity = 96;
constexpr uint32_t kMarkColour = 0xff000000u;
constexpr uint32_t kThumbColour = 0xff000000u;
constexpr int kThumbOpacity = 64;

// Far beyond any image but with room for the one-pixel neighbours of the thick lines.
int Pix(double v) {
    // Two held values can still be added in an int: x + w in the outline comes to about 2.0e9 at
    // most, under the limit of about 2.147e9. The clamp must come before the conversion, since a
    // double out of int range has no defined result there.
    return TruncToInt(std::max(-1.0e9, std::min(1.0e9, v)));
}

void Line(CImageTile<CImage32, 128>& image, int x0, int y0, int x1, int y1, uint32_t colour,
          int opacity) {
    DrawLine(image, x0, y0, x1, y1, colour, opacity);
}

// Two outlines one pixel apart around a box centred vertically on cy.
void GuideRect(CImageTile<CImage32, 128>& t, int x, double cy, double w, double h) {
    const int y = Pix(cy - h / 2);
    DrawRectOutline32(t, x, y, Pix(w), Pix(h), kGuideColour, kGuideOpacity);
    // The second outline encloses the first: x = 10 and w = 100 paint columns 10 and 109, then 9
    // and 110.
    DrawRectOutline32(t, x - 1, y - 1, Pix(w) + 2, Pix(h) + 2, kGuideColour, kGuideOpacity);
}

// Outline of a flat image without painting a corner twice.
void ThumbRect(CImage32& image, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    const int r = x + w - 1, b = y + h - 1;
    DrawLineClipped32(image, x, y, r, y, kThumbColour, kThumbOpacity);
    if (b != y) DrawLineClipped32(image, x, b, r, b, kThumbColour, kThumbOpacity);
    // The horizontal lines own the corners, so the sides start one row in and need a height of at
    // least 3. At the partial opacity used here a pixel painted twice would come out darker.
    if (b - y >= 2) {
        DrawLineClipped32(image, x, y + 1, x, b - 1, kThumbColour, kThumbOpacity);
        if (r != x) DrawLineClipped32(image, r, y + 1, r, b - 1, kThumbColour, kThumbOpacity);
    }
}

}  // namespace

// The whole template is reset first, so cutSize, open and openOffset return to their defaults with
// every preset, not just the four sizes.
void CComicTemplate::SetA4() {
    *this = CComicTemplate();
    outerWidth = 21.0, outerHeight = 29.7, innerWidth = 18.0, innerHeight = 26.8;
}
void CComicTemplate::SetA5() {
    *this = CComicTemplate();
    outerWidth = 14.8, outerHeight = 21.0, innerWidth = 12.5, innerHeight = 18.0;
}
// The member defaults are already this size, so the reset is enough.
void CComicTemplate::SetB4() {
    *this = CComicTemplate();
}
void CComicTemplate::SetB5() {
    *this = CComicTemplate();
    outerWidth = 18.2, outerHeight = 25.7, innerWidth = 14.9, innerHeight = 21.9;
}

void CComicTemplate::ApplyTo(TShapeStyle& style) const {
    style.innerWidth = innerWidth;
    style.innerHeight = innerHeight;
    style.outerWidth = outerWidth;
    style.outerHeight = outerHeight;
    style.cutSize = cutSize;
    style.open = open;
    style.openOffset = openOffset;
}

void DrawHLine2(CImageTile<CImage32, 128>& image, int x0, int y0, int x1, int y1, uint32_t colour,
                int opacity) {
    Line(image, x0, y0, x1, y1, colour, opacity);
    Line(image, x0, y0 - 1, x1, y1 - 1, colour, opacity);
}

// Paints rows y + 1, y and y - 1, so the line is centred on the row given: 50 covers 49 to 51.
void DrawHLine3(CImageTile<CImage32, 128>& image, int x0, int y0, int x1, int y1, uint32_t colour,
                int opacity) {
    Line(image, x0, y0 + 1, x1, y1 + 1, colour, opacity);
    DrawHLine2(image, x0, y0, x1, y1, colour, opacity);
}

void DrawVLine2(CImageTile<CImage32, 128>& image, int x0, int y0, int x1, int y1, uint32_t colour,
                int opacity) {
    Line(image, x0, y0, x1, y1, colour, opacity);
    Line(image, x0 - 1, y0, x1 - 1, y1, colour, opacity);
}

void DrawVLine3(CImageTile<CImage32, 128>& image, int x0, int y0, int x1, int y1, uint32_t colour,
                int opacity) {
    Line(image, x0 + 1, y0, x1 + 1, y1, colour, opacity);
    DrawVLine2(image, x0, y0, x1, y1, colour, opacity);
}

void DrawRectOutline32(CImageTile<CImage32, 128>& image, int x, int y, int w, int h,
                       uint32_t colour, int opacity) {
    // A size of 0 or 1 is treated as 2: x = 10 with w = 1 puts the right side at 11.
    const int right = w < 2 ? x + 1 : x + w - 1;
    const int bottom = h < 2 ? y + 1 : y + h - 1;
    Line(image, x, y, right, y, colour, opacity);
    Line(image, x, bottom, right, bottom, colour, opacity);
    Line(image, x, y + 1, x, bottom - 1, colour, opacity);
    Line(image, right, y + 1, right, bottom - 1, colour, opacity);
}

bool DrawComicPage(CImageTile<CImage32, 128>& t, const TShapeStyle& s, int W, int H, int dpi,
                   const TShapeDrawParam& p, int dy) {
    for (double v : {s.innerWidth, s.innerHeight, s.outerWidth, s.outerHeight, s.cutSize,
                     s.openOffset, p.sx, p.sy, p.tx, p.ty})
        if (!std::isfinite(v)) return false;
    auto px = [dpi](double cm) { return CmToPixels(cm, dpi); };
    const double sx = p.sx, sy = p.sy;
    // At 254 dpi one centimetre is 100 pixels. With scale 1, an outer width of 21.0 and a cut size
    // of 0.5, hw is 1050, B is 50 and L is 200; a centre of cx = 1250 then puts the trim edge at
    // 200 and the bleed edge xL at 150.
    const double L = px(2.0) * sx;
    const double B = px(s.cutSize) * sx;
    const double O = px(s.openOffset) * sx;
    const double cx = W * sx / 2 + p.tx;
    const double cy = H * sy / 2 + p.ty + dy;
    const double hw = px(s.outerWidth) * sx / 2;
    const double hh = px(s.outerHeight) * sy / 2;

    auto guides = [&](double pc) {
        // From the inside out: the inner frame, the trimmed page, and the page with the cut
        // allowance on both sides. The cross below marks the page centre with arms of one
        // centimetre.
        const double widths[3] = {px(s.innerWidth) * sx, px(s.outerWidth) * sx,
                                  px(s.outerWidth + 2 * s.cutSize) * sx};
        const double heights[3] = {px(s.innerHeight) * sy, px(s.outerHeight) * sy,
                                   px(s.outerHeight + 2 * s.cutSize) * sy};
        for (int i = 0; i < 3; ++i)
            GuideRect(t, Pix(pc - widths[i] / 2), cy, widths[i], heights[i]);
        const double arm = px(1.0) * sx;
        DrawHLine2(t, Pix(pc - arm), Pix(cy), Pix(pc + arm), Pix(cy), kGuideColour, kGuideOpacity);
        DrawVLine2(t, Pix(pc), Pix(cy - arm), Pix(pc), Pix(cy + arm), kGuideColour, kGuideOpacity);
    };
    auto v3 = [&](double x, double ya, double yb) {
        DrawVLine3(t, Pix(x), Pix(ya), Pix(x), Pix(yb), kMarkColour, 255);
    };
    auto h3 = [&](double y, double xa, double xb) {
        DrawHLine3(t, Pix(xa), Pix(y), Pix(xb), Pix(y), kMarkColour, 255);
    };

    double xL, xR;
    if (!s.open) {
        if (!p.hideGuides) guides(cx);
        xL = cx - hw - B;
        xR = cx + hw + B;
    } else {
        // Each page centre lies half a page plus O from the middle, so the pages stand 2 * O
        // apart; with O = 30 their facing edges are at cx - 30 and cx + 30.
        const double pc0 = cx - hw - O, pc1 = cx + hw + O;
        if (!p.hideGuides) {
            guides(pc0);
            guides(pc1);
        }
        xL = cx - 2 * hw - O - B;
        xR = cx + 2 * hw + O + B;
    }
    const double yT = cy - hh - B, yB = cy + hh + B;
    // Corners: each pair of marks at the bleed edge and at the trim edge.
    for (double x : {xL, xL + B, xR, xR - B}) {
        v3(x, yT, yT - L);
        v3(x, yB, yB + L);
    }
    for (double y : {yT, yT + B, yB, yB - B}) {
        h3(y, xL, xL - L);
        h3(y, xR, xR + L);
    }
    // Side centres: the page centre, or each page's centre of a spread.
    auto verticalCentre = [&](double x) {
        v3(x, yT - L, yT);
        v3(x, yB + L, yB);
    };
    if (!s.open) {
        verticalCentre(cx);
    } else {
        verticalCentre(cx - hw - O);
        verticalCentre(cx + hw + O);
    }
    h3(cy, xL - L, xL);
    h3(cy, xR + L, xR);
    return true;
}

void DrawComicThumbnail(CImage32& image, bool spread) {
    const int w = image.width, h = image.height;
    if (w <= 0 || h <= 0) return;
    FillRect(image, 0, 0, w, h, 0xffffffffu);
    if (!spread) {
        // Sides that come out at zero or below are skipped by ThumbRect: an image 12 wide gets an
        // outer frame 4 wide and no inner one.
        ThumbRect(image, 4, 4, w - 8, h - 8);
        ThumbRect(image, 8, 8, w - 16, h - 16);
        return;
    }
    const int a = w / 2;
    ThumbRect(image, 3, 3, a - 6, h - 6);
    ThumbRect(image, 6, 6, a - 12, h - 12);
    ThumbRect(image, a + 3, 3, a - 6, h - 6);
    ThumbRect(image, a + 6, 6, a - 12, h - 12);
    DrawLineClipped32(image, a, 0, a, h, kThumbColour, kThumbOpacity);
}

}  // namespace neet
