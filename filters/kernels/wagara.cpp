// The Japanese-pattern painters. Each cell repeats seamlessly because every painter also draws,
// at the opposite edges, the parts of the neighbouring motifs that reach into the cell. Several
// painters build 8-bit coverage images first (discs of value 0 erase with an anti-aliased edge;
// multiply, subtract and add combine them) and paint the coverage once, so overlapping shapes
// never darken where they meet.
#include "filters/kernels/wagara.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/geometry/outline.h"
#include "base/geometry/point.h"
#include "image/plain/blit8_context.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/raster/circle.h"
#include "image/raster/dab.h"
#include "image/raster/polygon.h"
#include "image/spans/paint.h"

namespace neet {

namespace {

// A triangle of equal sides s is kSqrt3 / 2 * s high; the triangle, hexagon, star and fret
// patterns take their proportions from this, and the whole-pixel cell sizes are rounded from it.
constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kPi = 3.14159265358979323846;

using TPath = std::vector<TPoint2>;

// The fill covers every pixel, so a painter may be handed a cell still holding an earlier pattern.
// Sizes below 1 become 1, which keeps the image from being empty.
void StartCell(CImage32& cell, int w, int h, uint32_t background) {
    cell.Resize(std::max(w, 1), std::max(h, 1));
    Fill(cell, background);
}

// A coverage image of the size, all 0 (1 x 1 when the size is empty).
void StartCoverage(CImage8& cov, int w, int h) {
    cov.Resize(std::max(w, 1), std::max(h, 1));
    Fill(cov, 0);
}

// An anti-aliased disc of 5 x 5 sub-samples at full opacity: a coverage value into an 8-bit
// image, or a colour into the cell.
template <class Style, class Image, class Colour>
void Disc(Image& image, double x, double y, double r, Colour colour) {
    // Both style types carry the same field names, so one body serves the coverage images and the
    // coloured cell; only the type of colour differs.
    Style style;
    style.colour = colour;
    style.opacity = 255;
    style.antiAlias = true;
    style.supersample = 5;
    style.stepX = 1;
    style.stepY = 1;
    TCircle circle;
    circle.x = x;
    circle.y = y;
    circle.r = r;
    FillCircleAA(style, image, circle);
}

void CoverDisc(CImage8& cov, double x, double y, double r, uint8_t value) {
    Disc<TDabStyle8>(cov, x, y, r, value);
}

void PaintDisc(CImage32& cell, double x, double y, double r, uint32_t colour) {
    Disc<TCircleFillOption>(cell, x, y, r, colour);
}

// dst = dst (op) src over the whole image: 8 multiply, 7 subtract, 5 add.
void Combine(CImage8& dst, const CImage8& src, PaintOp op) {
    // The extent comes from dst alone, so callers start both images at the same size.
    TPaintContext8 ctx;
    ctx.op = op;
    BlitImage8(ctx, dst, 0, 0, src, 0, 0, dst.width, dst.height);
}

// The coverage in the pattern colour over the cell, straight-alpha normal blend.
void PaintCoverage(CImage32& cell, const CImage8& cov, uint32_t colour) {
    TPaintContext32 ctx;
    ctx.op = kOpNormal;
    ctx.colour = TPixel32::FromWord(colour);
    PaintRows8(ctx, cell, 0, 0, cov, 0, 0, cell.width, cell.height);
}

// Plain convex shapes keep the filler's default rule. Stroke and band outlines ask for nonzero,
// since an outline can overlap itself at its joints and an even-odd rule would leave holes there.
void FillPath(CImage32& cell, const TPath& points, uint32_t colour, bool nonZero,
              int opacity = 255) {
    CPolygonFiller filler(true);
    if (nonZero) filler.SetNonZero();
    filler.FillImage(&cell, points, colour, opacity);
}

void FillStroke(CImage32& cell, const TPath& line, double width, uint32_t colour) {
    CPolygon outline;
    outline.MakeStrokeOutline(line, width);
    FillPath(cell, outline.points, colour, true);
}

// The ring is a centre line, with the band lying along it. Callers repeat the first point at the
// end of the list.
void FillBand(CImage32& cell, const TPath& ring, double width, uint32_t colour) {
    CPolygon outline;
    outline.MakeClosedStrokeOutline(ring, width);
    FillPath(cell, outline.points, colour, true);
}

// Six concentric discs, largest first, alternately 255 and 0: three rings.
void RingSet(CImage8& cov, double x, double y, double r) {
    // For r = 60 the radii run 60, 50, 40, 30, 20, 10, leaving coverage at 50 to 60, 30 to 40 and
    // 10 to 20. The first disc is solid and the next one clears its inside, so a set also wipes
    // out whatever earlier sets drew beneath it. Largest first is essential: a later, larger disc
    // would bury the smaller ones.
    for (int k = 6; k >= 1; --k) CoverDisc(cov, x, y, r * k / 6.0, (k % 2 == 0) ? 255 : 0);
}

// A pointed-top hexagon reaching c to each side and 2d up and down. The upright sides are 2d long,
// and the slanted ones match them when c is kSqrt3 * d, so the caller's ratio of c to d decides
// whether the hexagon is regular.
void HexagonRing(CImage32& cell, double cx, double cy, double c, double d, double w,
                 uint32_t colour) {
    const TPath ring = {{cx - c, cy - d}, {cx, cy - 2 * d}, {cx + c, cy - d}, {cx + c, cy + d},
                        {cx, cy + 2 * d}, {cx - c, cy + d}, {cx - c, cy - d}};
    FillBand(cell, ring, w, colour);
}

TPoint2 Add(const TPoint2& a, const TPoint2& b) {
    return TPoint2(a.x + b.x, a.y + b.y);
}

TPoint2 Times(double k, const TPoint2& a) {
    return TPoint2(k * a.x, k * a.y);
}

// Walks from p along the step table and fills the resulting outline. The steps rely on v[2] being
// the reverse of v[0], and v[3] of v[1]: summed up, the 27 steps end one v[2] away from the start,
// so the closing edge is a single v[0] step. Changing a count without balancing it elsewhere
// slants that edge.
void SayagataMotif(CImage32& cell, TPoint2 p, const TPoint2 v[4], uint32_t colour) {
    // (count, step vector) pairs; the fill closes the path back to its start.
    static const int kSteps[27][2] = {{7, 1}, {1, 2}, {1, 3}, {1, 2}, {1, 3}, {1, 0}, {1, 3},
                                      {7, 2}, {1, 1}, {1, 0}, {1, 1}, {1, 2}, {1, 1}, {1, 2},
                                      {7, 3}, {1, 0}, {1, 1}, {1, 0}, {1, 1}, {1, 2}, {1, 1},
                                      {7, 0}, {1, 3}, {1, 2}, {1, 3}, {1, 0}, {1, 3}};
    TPath path;
    // The start point plus one point for each of the 27 steps.
    path.reserve(28);
    path.push_back(p);
    for (const auto& step : kSteps) {
        p = Add(p, Times(step[0], v[step[1]]));
        path.push_back(p);
    }
    FillPath(cell, path, colour, true);
}

}  // namespace

// Overlapping scales in rows half a cell apart. For s = 100 the cell is 200 x 100 and the centres
// are (100, 50), (0, 100), (200, 100) and (100, 150), the last being the first one cell lower.
// They go from top to bottom because each set covers the ones above it; another order would turn
// the overlap around.
void WagaraSeigaiha(CImage32& cell, int s, uint32_t colour, uint32_t background) {
    StartCell(cell, 2 * s, s, background);
    CImage8 cov;
    StartCoverage(cov, cell.width, cell.height);
    const double h = s / 2;
    const double r = s;
    RingSet(cov, s, h, r);
    RingSet(cov, 0, 2 * h, r);
    RingSet(cov, 2.0 * s, 2 * h, r);
    RingSet(cov, s, s + h, r);
    PaintCoverage(cell, cov, colour);
}

void WagaraHishiSeigaiha(CImage32& cell, int s, uint32_t colour, uint32_t background) {
    StartCell(cell, 2 * s, s, background);
    const double n = s / 15.0;
    const double S = s, I = 0.5 * S, O = 0.25 * S, R = 0.125 * S;
    // The main diamond touches the middle of each side of the cell. Its sides fall 1 in 2, and
    // every line below keeps that slope, so all strokes run parallel to one side or another.
    FillBand(cell, {{S, 0}, {2 * S, I}, {S, S}, {0, I}, {S, 0}}, n, colour);
    const TPath lines[] = {
        {{-I, I}, {S, 1.25 * S}},
        {{-I, 0.75 * S}, {S, 1.5 * S}},
        {{2 * S + I, I}, {S, 1.25 * S}},
        {{2 * S + I, 0.75 * S}, {S, 1.5 * S}},
        {{O, 0.625 * S}, {S, O}, {2 * S - O, 0.625 * S}},
        {{I, 0.75 * S}, {S, I}, {2 * S - I, 0.75 * S}},
        {{0.75 * S, 0.875 * S}, {S, 0.75 * S}, {1.25 * S, 0.875 * S}},
    };
    // The first four lines fill the two lower corners and start and end outside the cell, so no
    // stroke end shows. The three bent ones nest inside the diamond, with their ends on its lower
    // sides.
    for (const TPath& line : lines) FillStroke(cell, line, n, colour);
    // Each stroke starts on the diamond's upper left side and leaves through the corner: for s =
    // 16, i = 1 runs from (4, 6) to (-28, -10). The j loop mirrors this on the right.
    for (int i = 1; i <= 3; ++i)
        FillStroke(cell, {{i * O, I - i * R}, {i * O - 2 * S, I - i * R - S}}, n, colour);
    for (int j = 1; j <= 3; ++j)
        FillStroke(cell, {{S + j * O, j * R}, {3 * S + j * O, j * R - S}}, n, colour);
}

void WagaraShippou(CImage32& cell, int s, uint32_t colour, uint32_t background) {
    CImage8 a, b;
    StartCoverage(a, s, s);
    StartCoverage(b, s, s);
    const double r = s / 2;
    // Circles of radius s / 2 on the corners and one in the middle. Multiplying keeps only what
    // both images cover, which is the four petals where the middle circle overlaps a corner one.
    for (const TPoint2& c : {TPoint2(0, 0), TPoint2(s, 0), TPoint2(0, s), TPoint2(s, s)})
        CoverDisc(a, c.x, c.y, r, 255);
    CoverDisc(b, r, r, r, 255);
    Combine(a, b, kOpMulKeepAlpha);
    StartCell(cell, s, s, background);
    PaintCoverage(cell, a, colour);
}

void WagaraShippou2(CImage32& cell, int s, uint32_t colour, uint32_t background) {
    CImage8 k;
    StartCoverage(k, s, s);
    const double r = s / 2;
    for (const TPoint2& c :
         {TPoint2(r, r), TPoint2(0, 0), TPoint2(s, 0), TPoint2(0, s), TPoint2(s, s)}) {
        // Each ring is cut out in its own pair of images, then added to k. Subtracting the inner
        // disc from k directly would also erase the parts of other rings lying inside it. For s =
        // 100 the radii are 53.5 and 46.5, a ring 7 pixels wide.
        CImage8 x, y;
        StartCoverage(x, s, s);
        StartCoverage(y, s, s);
        CoverDisc(x, c.x, c.y, 1.07 * r, 255);
        CoverDisc(y, c.x, c.y, 0.93 * r, 255);
        Combine(x, y, kOpSubKeepAlpha);
        Combine(k, x, kOpAddKeepAlpha);
    }
    StartCell(cell, s, s, background);
    PaintCoverage(cell, k, colour);
}

void WagaraSanki(CImage32& cell, int s, uint32_t colour, uint32_t background) {
    CImage32 a, b;
    StartCell(a, s, s, background);
    StartCell(b, s, s, background);
    // Bars and gaps are s / 8 thick with a margin of half a bar, so the spacing carries on across
    // the blocks. When s is no multiple of 8 the edges fall between pixels and need the
    // anti-aliased polygons: s = 20 gives bars 2.5 high at y = 1.25, 6.25, 11.25 and 16.25.
    // Otherwise whole-pixel rectangles do: s = 32 gives bars 4 high at y = 2, 10, 18 and 26.
    if (s % 8 != 0) {
        const double g = s * 0.125, f = g / 2;
        for (int i = 0; i < 4; ++i) {
            const double y0 = i * 2 * g + f;
            FillPath(a, {{f, y0}, {s - g + f, y0}, {s - g + f, y0 + g}, {f, y0 + g}}, colour,
                     false);
            FillPath(b, {{y0, f}, {y0 + g, f}, {y0 + g, s - g + f}, {y0, s - g + f}}, colour,
                     false);
        }
    } else {
        const int e = s / 16, f = s / 8;
        for (int i = 0; i < 4; ++i) {
            FillRect(a, e, e + 2 * f * i, s - f, f, colour);
            FillRect(b, e + 2 * f * i, e, f, s - f, colour);
        }
    }
    // Horizontal blocks go on one diagonal and vertical ones on the other, so every block borders
    // the other kind, across the cell's edges too.
    StartCell(cell, 2 * s, 2 * s, background);
    Paste(cell, 0, 0, a);
    Paste(cell, s, s, a);
    Paste(cell, s, 0, b);
    Paste(cell, 0, s, b);
}

// Two feather columns, each split by a shaft d wide; the right column is the left one moved by
// half the cell's height m. For s = 20 the cell is 88 x 120, or 88 x 160 for the variant, whose
// feathers are longer.
void WagaraYagasuri(CImage32& cell, int s, uint32_t colour, uint32_t background, bool variant) {
    const int a = s, d = a / 5, g = variant ? 3 * a : 2 * a, m = a + g, w = 4 * a + 2 * d;
    StartCell(cell, w, 2 * m, background);
    const double A = a, D = d, G = g, M = m, W = w;
    // These two triangles finish, past the seam, the feathers that start in the lower half. With s
    // = 20 and no variant, the outer edge is coloured from y = 60 to 120, and the inner edge from
    // 80 to 120 and again from 0 to 20: 60 rows either way.
    FillPath(cell, {{0, 0}, {A, 0}, {A, A}}, colour, false);
    FillPath(cell, {{A + D, 0}, {2 * A + D, 0}, {A + D, A}}, colour, false);
    // The shaft is coloured just where the feather edges beside it are not, here y = a to 2a + g;
    // the right column's shaft needs two pieces because its gap crosses the seam.
    BlendRect(cell, a, a, d, m, colour, 255);
    FillPath(cell, {{0, M}, {A, 2 * A + G}, {A, 2 * A + 2 * G}, {0, 2 * A + 2 * G}}, colour, false);
    FillPath(
        cell,
        {{2 * A + D, M}, {2 * A + D, 2 * A + 2 * G}, {A + D, 2 * A + 2 * G}, {A + D, 2 * A + G}},
        colour, false);
    FillPath(cell, {{2 * A + D, 0}, {3 * A + D, A}, {3 * A + D, 2 * A + G}, {2 * A + D, M}}, colour,
             false);
    FillPath(cell, {{W, 0}, {W, M}, {W - A, 2 * A + G}, {W - A, A}}, colour, false);
    BlendRect(cell, 3 * a + d, 0, d, a, colour, 255);
    BlendRect(cell, 3 * a + d, 2 * a + g, d, g, colour, 255);
}

// One whole triangle in the upper half, and in the lower half the two halves of a triangle shifted
// by half a side, which join across the left and right edges. For s = 100 the cell is 100 x 173
// and the rows meet at y = 86.
void WagaraUroko(CImage32& cell, int s, uint32_t colour, uint32_t background) {
    const int g = int(std::floor(kSqrt3 * s)), h = s / 2, l = g / 2;
    StartCell(cell, s, g, background);
    const double S = s, G = g, H = h, L = l;
    FillPath(cell, {{H, 0}, {S, L}, {0, L}}, colour, false);
    FillPath(cell, {{0, L}, {H, G}, {0, G}}, colour, false);
    FillPath(cell, {{S, L}, {S, G}, {H, G}}, colour, false);
}

void WagaraHoundstooth(CImage32& cell, int s, uint32_t colour, uint32_t background) {
    StartCell(cell, 2 * s, 2 * s, background);
    const int h = s / 2, o = s + s / 2;
    FillRect(cell, 0, s, s, s, colour);
    const double S = s, H = h, O = o;
    // Diagonal stripes fill the upper left and lower right quarters; the upper right stays
    // background. Measured as x + y from the quarter's own corner, s = 20 colours 10 to 20 and 30
    // to 40 in the first, but 0 to 10 and 20 to 30 in the second. This opposite phase gives the
    // checks their teeth.
    FillPath(cell, {{H, 0}, {S, 0}, {0, S}, {0, H}}, colour, false);
    FillPath(cell, {{S, H}, {S, S}, {H, S}}, colour, false);
    FillPath(cell, {{S, S}, {O, S}, {S, O}}, colour, false);
    FillPath(cell, {{2 * S, S}, {2 * S, O}, {O, 2 * S}, {S, 2 * S}}, colour, false);
}

void WagaraPolkaDot(CImage32& cell, int s, uint32_t colour, uint32_t background, int density) {
    StartCell(cell, s, s, background);
    // Density is a percentage of half the cell, held to 5 .. 100: s = 40 at density 50 gives a
    // radius of 10. The corner dots add a quarter each and form one whole dot when the cell
    // repeats.
    const double r = std::min(std::max(density, 5), 100) / 200.0 * s;
    const double S = s;
    for (const TPoint2& c :
         {TPoint2(0, 0), TPoint2(S, 0), TPoint2(0, S), TPoint2(S, S), TPoint2(0.5 * S, 0.5 * S)})
        PaintDisc(cell, c.x, c.y, r, colour);
}

void WagaraSuribitta(CImage32& cell, int s, uint32_t colour, uint32_t background) {
    StartCell(cell, s, s, background);
    CPolygon box;
    box.MakeRoundRectRotated(0.5 * s, 0.5 * s, 0.85 * s, 0.85 * s, 0.0, 0.4);
    // The box is blended at about half opacity (128 of 255) and the full-strength dot follows, so
    // the dot stays solid on top of it.
    FillPath(cell, box.points, colour, false, 128);
    PaintDisc(cell, 0.5 * s, 0.5 * s, 0.15 * s, colour);
}

// A large hexagon in the middle of the cell with smaller ones nested in it and in the corner
// hexagons. For s = 10 the cell is 34 x 60, the outer lines are 6 wide and the inner ones 2.
void WagaraKikkou(CImage32& cell, int s, uint32_t colour, uint32_t background) {
    const int k = s, e = int(std::floor(kSqrt3 * k)), m = int(std::floor(0.2 * k));
    StartCell(cell, 2 * e, 6 * k, background);
    const double E = e, K = k;
    HexagonRing(cell, E, 3 * K, E, K, 3.0 * m, colour);
    const double ie = std::floor(0.7 * e), ik = std::floor(0.7 * k);
    for (const TPoint2& c : {TPoint2(E, 3 * K), TPoint2(0, 0), TPoint2(2 * E, 0), TPoint2(0, 6 * K),
                             TPoint2(2 * E, 6 * K)})
        HexagonRing(cell, c.x, c.y, ie, ik, m, colour);
    // The corner hexagons share their slanted sides with the middle one, so only their upright
    // sides at x = E are left to draw. Each stroke runs past the cell's edge to keep its end out
    // of sight.
    FillStroke(cell, {{E, K}, {E, -K}}, 3.0 * m, colour);
    FillStroke(cell, {{E, 5 * K}, {E, 7 * K}}, 3.0 * m, colour);
}

void WagaraCheckerBoard(CImage32& cell, int s, uint32_t colour, uint32_t background) {
    StartCell(cell, 2 * s, 2 * s, background);
    FillRect(cell, 0, 0, s, s, colour);
    FillRect(cell, s, s, s, s, colour);
}

void WagaraAsanoha(CImage32& cell, int s, uint32_t colour, uint32_t background) {
    const int w = int(std::floor(2 * kSqrt3 * s));
    StartCell(cell, w, 2 * s, background);
    const double W = w, S = s, c = 0.5 * W, v = S / (2 * kSqrt3), f = S / 30.0;
    // Three uprights and both diagonals of the cell. The uprights go on to 3 * S, beyond the
    // bottom at 2 * S, so that their ends fall outside.
    const double segments[5][4] = {
        {c, 0, c, 3 * S}, {0, 0, 0, 3 * S}, {W, 0, W, 3 * S}, {0, 0, W, 2 * S}, {0, 2 * S, W, 0}};
    for (const auto& seg : segments) {
        CPolygon thick;
        thick.MakeTaperQuad(seg[0], seg[1], f, seg[2], seg[3], f);
        FillPath(cell, thick.points, colour, true);
    }
    // One rhombus per quarter, with the line from the cell's centre to its corner as the long
    // diagonal. The offset v puts the other two corners about a third and two thirds of the way
    // across the half cell, the centres of the neighbouring triangles. The four calls are mirror
    // images, so a change to one belongs in all.
    FillBand(cell, {{c, S}, {c / 2 - v, S}, {0, 0}, {c / 2 + v, 0}, {c, S}}, 2 * f, colour);
    FillBand(cell, {{c, S}, {1.5 * c + v, S}, {W, 0}, {1.5 * c - v, 0}, {c, S}}, 2 * f, colour);
    FillBand(cell, {{c, S}, {c / 2 - v, S}, {0, 2 * S}, {c / 2 + v, 2 * S}, {c, S}}, 2 * f, colour);
    FillBand(cell, {{c, S}, {1.5 * c + v, S}, {W, 2 * S}, {1.5 * c - v, 2 * S}, {c, S}}, 2 * f,
             colour);
}

void WagaraTatewaku(CImage32& cell, int s, uint32_t colour, uint32_t background) {
    const int n = int(std::floor(2.5 * s));
    StartCell(cell, s, n, background);
    const double e = 0.0625 * s;
    for (int y = 0; y < n; ++y) {
        // The cosine makes one full turn over the n rows, so the last row leads back into the
        // first. For s = 70 the line centres are 15 apart at the top and about 55 apart half way
        // down, where they come nearest the sides; even there the lines stay inside the cell.
        const double w = std::cos(double(y) / n * 2 * kPi) * s / 7;
        const double left = 0.25 * s + w, right = 0.75 * s - w;
        HLineAA(cell, left - e, left + e, y, colour, 255);
        HLineAA(cell, right - e, right + e, y, colour, 255);
    }
}

void WagaraFundouTsunagi(CImage32& cell, int s, uint32_t colour, uint32_t background) {
    StartCell(cell, s, s, background);
    CImage8 cov;
    StartCoverage(cov, s, s);
    const double c = 0.5 * s;
    // The solid disc must come first: the two corner discs of value 0 then bite into it, leaving a
    // shape with two hollow sides.
    CoverDisc(cov, c, c, c, 255);
    CoverDisc(cov, 0, 0, c, 0);
    CoverDisc(cov, s, s, c, 0);
    PaintCoverage(cell, cov, colour);
}

void WagaraSayagata(CImage32& cell, int s, uint32_t colour, uint32_t background) {
    // The four steps of the fret: (0, -d) turned by 60, 120, 240 and 300 degrees, written out
    // so that the halves are exact and the cell height does not hang on rounding noise.
    const double d = 0.25 * s, c = 0.5 * kSqrt3 * d;
    const TPoint2 v[4] = {TPoint2(c, -0.5 * d), TPoint2(c, 0.5 * d), TPoint2(-c, 0.5 * d),
                          TPoint2(-c, -0.5 * d)};
    // The width is 10 c and the height 10 d, the distances after which the motifs repeat, rounded
    // to whole pixels: s = 40 gives d = 10 and a cell of 87 x 100.
    StartCell(cell, int(std::round(10 * v[0].x)), int(std::round(20 * v[1].y)), background);
    const TPoint2 q = Add(Times(5, v[1]), Times(5, v[0]));
    const TPoint2 v10 = Times(10, v[0]);
    const TPoint2 w10 = Add(Times(10, v[1]), v10);
    // For s = 40 these are about (0, 0), (86.6, -50), (86.6, 0), (173.2, -50), (0, 50), (173.2, 0)
    // and (86.6, 50): steps of one cell width across and half a cell height down. Those starting
    // outside are there for the arms that reach back in.
    const TPoint2 origins[] = {TPoint2(0, 0),
                               v10,
                               q,
                               Add(q, v10),
                               Add(Add(q, v10), Times(20, v[2])),
                               w10,
                               Add(w10, Times(10, v[2]))};
    for (const TPoint2& p : origins) SayagataMotif(cell, p, v, colour);
}

void WagaraStripesVertical(CImage32& cell, int s, uint32_t colour, uint32_t background) {
    StartCell(cell, s, s, background);
    // The half is taken in whole pixels, so an odd s leaves the background one column wider: 12
    // and 13 for s = 25.
    FillRect(cell, 0, 0, s / 2, s, colour);
}

void WagaraStripesHorizontal(CImage32& cell, int s, uint32_t colour, uint32_t background) {
    StartCell(cell, s, s, background);
    FillRect(cell, 0, 0, s, s / 2, colour);
}

// Holds the size to its bounds before choosing the painter, which is what keeps the painters'
// divisions of s within range. Only the polka dots use density. The index values are the pattern
// numbers callers pass, so a new pattern belongs after 18.
void MakeWagaraTile(CImage32& cell, int index, int size, uint32_t colour, uint32_t background,
                    int density) {
    const int s = std::min(std::max(size, kWagaraMinSize), kWagaraMaxSize);
    switch (index) {
        case 0:
            WagaraSeigaiha(cell, s, colour, background);
            break;
        case 1:
            WagaraHishiSeigaiha(cell, s, colour, background);
            break;
        case 2:
            WagaraShippou(cell, s, colour, background);
            break;
        case 3:
            WagaraShippou2(cell, s, colour, background);
            break;
        case 4:
            WagaraSanki(cell, s, colour, background);
            break;
        case 5:
            WagaraYagasuri(cell, s / 2, colour, background, false);
            // Half the size goes in because this cell is over four times its argument wide: a size
            // of 40 gives 88 pixels, not 176.
            break;
        case 6:
            WagaraYagasuri(cell, s / 2, colour, background, true);
            break;
        case 7:
            WagaraUroko(cell, s, colour, background);
            break;
        case 8:
            WagaraHoundstooth(cell, s, colour, background);
            break;
        case 9:
            WagaraPolkaDot(cell, s, colour, background, density);
            break;
        case 10:
            WagaraSuribitta(cell, s, colour, background);
            break;
        case 11:
            // Halved for the same reason, as the cell is six times its argument high: a size of 40
            // gives 68 x 120.
            WagaraKikkou(cell, int(std::floor(s * 0.5)), colour, background);
            break;
        case 12:
            WagaraCheckerBoard(cell, s, colour, background);
            break;
        case 13:
            WagaraAsanoha(cell, s, colour, background);
            break;
        case 14:
            WagaraTatewaku(cell, s, colour, background);
            break;
        case 15:
            WagaraFundouTsunagi(cell, s, colour, background);
            break;
        case 16:
            WagaraSayagata(cell, s, colour, background);
            break;
        case 17:
            WagaraStripesVertical(cell, s, colour, background);
            break;
        case 18:
            WagaraStripesHorizontal(cell, s, colour, background);
            break;
        default:
            // Any other index still leaves an image of a valid size, 1 x 1, with no pattern drawn.
            cell.Resize(1, 1);
            break;
    }
}

}  // namespace neet
