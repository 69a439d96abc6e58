// The painter of each brush kind and the dab-rectangle helpers the painters and the pipeline share.
#include <cmath>

#include "base/numeric/clamped_int.h"
#include "brush/engine/painters.h"
#include "brush/model/brush_info.h"

namespace neet {

namespace {

// Dab rectangles are held inside this range so that x + w and the tile arithmetic on them stay
// far from the int limits whatever coordinates a broken stroke carries.
constexpr double kCoordLimit = double(1 << 28);

int ClampedTrunc(double v) {
    return TruncToIntWithin(v, kCoordLimit);
}

// Kinds in file order.
constexpr TPainter kPainters[kBrushKindCount] = {
    PaintDabPen,        PaintDabAir,   PaintDabWaterColor, PaintDabErase,  PaintDabDot,
    PaintDabEdge,       PaintDabEdge2, PaintDabBlur,       PaintDabFinger, PaintDabMix,
    PaintDabScript,      // script
    PaintDabBitmap,      // bitmap
    PaintDabBitmapWc,    // bitmap water colour
    PaintDabScatter,     // scatter
    PaintDabScatterWc,   // scatter water colour
    PaintDabScatterMix,  // scatter mix
    PaintDabCopy,        // offset copy
    PaintDabPattern,
    PaintDabRoller,   // roller
    PaintDabUnified,  // unified
    PaintDabLiquify,
};

// The 1-by-1 rectangle at the whole-pixel point grown by g on every side; null when the point
// is not finite.
TRect PointSquare(double x, double y, int g) {
    if (!std::isfinite(x) || !std::isfinite(y)) return TRect();
    TRect r(ClampedTrunc(x), ClampedTrunc(y), 1, 1);
    r.Inflate(g, g);
    return r;
}

}  // namespace

void PaintDabNothing(CBrushEngine&, TDabContext&, bool&) {}

TPainter GetPainterForKind(int32_t kind) {
    if (kind < 0 || kind >= kBrushKindCount) return PaintDabPen;
    return kPainters[kind];
}

void DabRectGrow(TDabContext& dab) {
    if (!std::isfinite(dab.x) || !std::isfinite(dab.y) || !std::isfinite(dab.radius)) return;
    const double r = std::fmax(0.0, dab.radius);
    const int side = ClampedTrunc(2 * r + 4);
    dab.rect.Union(TRect(ClampedTrunc(dab.x - r - 2), ClampedTrunc(dab.y - r - 2), side, side));
}

void MarkDabDirty(const TRect& rect, CDirtyTileGrid& grid) {
    grid.MarkRect(rect);
}

void MarkDabRects(const std::vector<TDabContext>& dabs, CDirtyTileGrid& grid, TRect& rect) {
    grid.Reset();
    rect.Clear();
    for (const TDabContext& dab : dabs) {
        if (!std::isfinite(dab.radius)) continue;
        const TRect r = PointSquare(dab.x, dab.y, ClampedTrunc(std::fmax(0.0, dab.radius)) + 2);
        if (r.IsEmpty()) continue;
        grid.MarkRect(r);
        rect.Union(r);
    }
}

void RectFromPoints(TRect& out, const std::vector<TPoint2>& points, int dx, int dy) {
    out.Clear();
    for (const TPoint2& p : points)
        out.Union(PointSquare(dx + std::trunc(p.x), dy + std::trunc(p.y), 2));
}

void RectFromPolylines(TRect& out, const std::vector<std::vector<TPoint2>>& lines, int dx, int dy) {
    out.Clear();
    for (const std::vector<TPoint2>& line : lines) {
        TRect r;
        RectFromPoints(r, line, dx, dy);
        out.Union(r);
    }
}

}  // namespace neet
