// Shape geometry (the polygons a shape becomes for one drawing call) and shape drawing into a
// band of a 32-bit tiled image.
#include <algorithm>
#include <cmath>

#include "base/geometry/outline.h"
#include "base/geometry/vector_path.h"
#include "base/numeric/clamped_int.h"
#include "engine/vector/comic_page.h"
#include "engine/vector/shape_object.h"
#include "image/raster/polygon.h"
#include "image/tiles/composite.h"
#include "image/tiles/mip.h"
#include "image/transform/quad.h"
#include "image/transform/quad_mapper.h"

namespace neet {

namespace {

// Coordinates past this are far outside any tiled image; holding them here keeps int sums safe.
constexpr double kCoordLimit = 1 << 29;

TPoint2 MapPoint(const TPoint2& p, const TShapeDrawParam& q) {
    return TPoint2((p.x + q.ox) * q.sx + q.tx, (p.y + q.oy) * q.sy + q.ty);
}

// The four points run as a rectangle with axis-parallel edges (either starting edge).
bool IsAxisRect(const std::vector<TPoint2>& p) {
    // The comparison is exact, so a frame that leans by the smallest amount does not count.
    if (p.size() != 4) return false;
    return (p[0].y == p[1].y && p[2].y == p[3].y && p[1].x == p[2].x && p[0].x == p[3].x) ||
           (p[0].x == p[1].x && p[2].x == p[3].x && p[1].y == p[2].y && p[0].y == p[3].y);
}

// The filler's false means either that the polygon misses the target or that memory ran out;
// only the second is a failure. This tells them apart by the filler's own test for a miss.
bool FillSucceeded(bool filled, const std::vector<TPoint2>& p, const CImageTile<CImage32, 128>& t) {
    // A polygon of fewer than three points, an empty target or a non-finite coordinate means there
    // was nothing to draw, which counts as success.
    if (filled || p.size() < 3 || t.width < 1 || t.height < 1) return true;
    double minY = p[0].y, maxY = p[0].y;
    for (const TPoint2& q : p) {
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return true;
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    auto row = [](double y) {
        return int(std::trunc(std::min(std::max(y, -1073741824.0), 1073741824.0)));
    };
    // For a target 128 rows high, a polygon from y = 130 to 200 is a miss and so a success.
    // Truncation goes towards zero, so a lowest point at -0.5 still counts as touching row 0.
    return std::max(row(minY), 0) >= t.height || row(maxY) < 0;
}

bool AllRingsFinite(const std::vector<std::vector<TPoint2>>& rings) {
    for (const std::vector<TPoint2>& ring : rings)
        for (const TPoint2& q : ring)
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
    return true;
}

}  // namespace

// Shifts a copy, so the same geometry can be drawn again with another dy.
std::vector<TPoint2> ShiftedPolygon(const std::vector<TPoint2>& points, double dy) {
    std::vector<TPoint2> out(points);
    for (TPoint2& p : out) p.y += dy;
    return out;
}

std::vector<std::vector<TPoint2>> ShiftedRings(const std::vector<std::vector<TPoint2>>& rings,
                                               double dy) {
    std::vector<std::vector<TPoint2>> out(rings);
    for (std::vector<TPoint2>& r : out)
        for (TPoint2& p : r) p.y += dy;
    return out;
}

// --- Geometry ----------------------------------------------------------------------------------

void CShapeObject::BuildGeometry(TShapeGeometry& out, const TShapeDrawParam& q) const {
    // The result lives in two coordinate systems: fill and rings are scaled and moved for the
    // target, while outline gets just the ox and oy offset. The band shift dy is in neither; it is
    // applied when drawing.
    out.Clear();
    const int kind = style.kind;
    if (IsPositionKind(kind)) {
        for (int i = 0; i < 8; ++i) {
            const TPoint2 h = GetHandle(i);
            out.outline.emplace_back(h.x + q.ox, h.y + q.oy);
        }
        // Repeating the first handle closes the outline.
        out.outline.push_back(out.outline[0]);
    }
    // The box is carried as centre and size so that the polygon makers can rotate it about its
    // middle. With box.x = 10, box.w = 20, sx = 2, tx = 5 and no offset, W is 40 and cx is 20 + 5
    // + 20 = 45.
    const double W = box.w * q.sx;
    const double H = box.h * q.sy;
    const double cx = (box.x + q.ox) * q.sx + q.tx + W / 2;
    const double cy = (box.y + q.oy) * q.sy + q.ty + H / 2;
    CPolygon poly;
    switch (kind) {
        case kShapeRect:
            if (style.round)
                poly.MakeRoundRectRotated(cx, cy, W, H, angle, style.roundRate);
            else
                poly.MakeRect(cx, cy, W, H, angle);
            out.fill.swap(poly.points);
            break;
        case kShapeBitmap:
        case kShapeText:
        case kShapeScene:
            poly.MakeRect(cx, cy, W, H, angle);
            out.fill.swap(poly.points);
            break;
        case kShapeEllipse:
            poly.MakeEllipse(cx, cy, W, H, angle);
            out.fill.swap(poly.points);
            break;
        case kShapePolygon: {
            std::vector<TPoint2> mapped;
            mapped.reserve(points.size());
            for (const TPoint2& p : points) mapped.push_back(MapPoint(p, q));
            if (style.round) {
                CVectorPath path;
                // Smoothing runs on the mapped points, so the curve is made at the size at which
                // it is drawn.
                path.FromPolylineSmooth(mapped, style.roundRate);
                path.ToPoints(out.fill);
            } else {
                out.fill.swap(mapped);
            }
            break;
        }
        case kShapeRectFrame: {
            const double x0 = box.x, y0 = box.y, x1 = x0 + double(box.w), y1 = y0 + double(box.h);
            const std::vector<TPoint2> corners = {
                MapPoint(TPoint2(x0, y0), q), MapPoint(TPoint2(x1, y0), q),
                MapPoint(TPoint2(x1, y1), q), MapPoint(TPoint2(x0, y1), q)};
            // The line width is held to at least one pixel, so a frame does not vanish at small
            // scales: r = 4 at sx = 0.1 gives 1.0 and not 0.4.
            CPolygon::MakeOffsetOutline(out.rings, corners, std::max(1.0, style.r * q.sx), true);
            DropInvertedInnerRing(out.rings);
            break;
        }
        case kShapeLine: {
            std::vector<TPoint2> mapped;
            mapped.reserve(points.size());
            for (const TPoint2& p : points) mapped.push_back(MapPoint(p, q));
            // Unlike the frames, a line has no minimum width here; it thins with the scale.
            poly.MakeStrokeOutline(mapped, style.r * q.sx);
            out.fill.swap(poly.points);
            break;
        }
        case kShapeFrame: {
            std::vector<TPoint2> mapped;
            mapped.reserve(points.size());
            for (const TPoint2& p : points) mapped.push_back(MapPoint(p, q));
            CPolygon::MakeOffsetOutline(out.rings, mapped, std::max(1.0, style.r * q.sx), true);
            DropInvertedInnerRing(out.rings);
            break;
        }
        default:
            break;
    }
    if (IsPolylineKind(kind)) {
        for (const TPoint2& p : points) out.outline.emplace_back(p.x + q.ox, p.y + q.oy);
        // Lines stay open; the other polyline kinds repeat their first point, and the test for
        // empty points guards the access to outline[0].
        if (kind != kShapeLine && !points.empty()) out.outline.push_back(out.outline[0]);
    }
}

// --- Drawing -----------------------------------------------------------------------------------

bool CShapeObject::RasterizeAndComposite(CImageTile<CImage32, 128>& target,
                                         const TShapeDrawParam& param, int dy) {
    // Rebuilds the geometry kept in the object, so two calls on one shape must not overlap.
    // Composite is const and takes its geometry as an argument, so a caller can supply its own.
    BuildGeometry(geometry, param);
    return Composite(target, param, geometry, dy, -1);
}

bool CShapeObject::Composite(CImageTile<CImage32, 128>& target, const TShapeDrawParam& param,
                             const TShapeGeometry& geom, int dy, int slot) const {
    // Mode 2 turns antialiasing off, mode 1 turns it on, and other values follow the style.
    const bool aa = param.aaMode == 2 ? false : (param.aaMode == 1 ? true : style.aa);
    // The alpha is forced to full because the opacity goes to the filler separately.
    const uint32_t colour = style.colour | 0xff000000u;
    auto fill = [&](bool nonZero) {
        CPolygonFiller filler(aa);
        if (nonZero) filler.SetNonZero();
        const std::vector<TPoint2> p = ShiftedPolygon(geom.fill, dy);
        return FillSucceeded(filler.FillTile(&target, p, colour, style.opacity), p, target);
    };
    switch (style.kind) {
        case kShapeRect:
            return DrawRect(target, geom, aa, dy, slot);
        case kShapeEllipse:
            return fill(false);
        case kShapePolygon:
            return fill(!style.oddEven);
        case kShapeLine:
        case kShapeCurve:
            // A stroke outline can overlap itself where the line crosses or bends back; the
            // non-zero rule keeps those parts filled, where even-odd would leave holes.
            return fill(true);
        case kShapeFrame:
        case kShapeRectFrame:
            return DrawFrame(target, param, geom, aa, dy, slot);
        case kShapeBitmap:
        case kShapeText:
            return DrawImage(target, param, geom, dy, slot);
        case kShapeComic:
            return DrawComicGuides(target, param, dy);
        case kShapeScene:
            return Draw3DImage(target, param, dy, slot);
        default:
            return true;
    }
}

bool CShapeObject::DrawComicGuides(CImageTile<CImage32, 128>& target, const TShapeDrawParam& param,
                                   int dy) const {
    return DrawComicPage(target, style, CanvasWidth(), CanvasHeight(), DocumentDpi(), param, dy);
}

bool CShapeObject::DrawRect(CImageTile<CImage32, 128>& target, const TShapeGeometry& geom, bool aa,
                            int dy, int slot) const {
    if (geom.fill.size() < 4) return true;
    const std::vector<TPoint2> p = ShiftedPolygon(geom.fill, dy);
    // A turned or rounded rectangle goes through the polygon filler; an upright one is filled as
    // whole pixels below, without antialiasing.
    if (angle != 0.0 || style.round) {
        CPolygonFiller filler(aa);
        return FillSucceeded(filler.FillTile(&target, p, style.colour | 0xff000000u, style.opacity),
                             p, target);
    }
    // Corners taken by their extremes, so a box of negative width draws where it lies.
    const double x0 = std::min(p[0].x, p[1].x), x1 = std::max(p[0].x, p[1].x);
    const double y0 = std::min(p[0].y, p[3].y), y1 = std::max(p[0].y, p[3].y);
    // Both edges are held near the target, so a huge box still covers it and no sum overflows.
    const double fl = std::floor(x0), ft = std::floor(y0);
    const int left = TruncToIntWithin(fl, kCoordLimit);
    const int top = TruncToIntWithin(ft, kCoordLimit);
    const int right = TruncToIntWithin(fl + std::ceil(x1 - x0), kCoordLimit);
    const int bottom = TruncToIntWithin(ft + std::ceil(y1 - y0), kCoordLimit);
    const TRect r = TRect::Intersect(TRect(left, top, right - left, bottom - top),
                                     TRect(0, 0, target.width, target.height));
    if (r.w <= 0 || r.h <= 0) return true;
    TPaintContext32 ctx;
    ctx.slot = slot;
    // At full opacity nothing underneath shows through, so the fill can replace the pixels instead
    // of blending.
    ctx.op = style.opacity == 255 ? kOpReplace : kOpNormal;
    // The opacity travels in the colour's alpha, and ctx.opacity stays at 255 so that it is not
    // applied twice.
    ctx.colour = TPixel32::FromWord((style.colour & 0x00ffffffu) | (uint32_t(style.opacity) << 24));
    ctx.opacity = 255;
    // A tile the fill could not have shows in the target's failure count.
    target.FillRectOp(ctx, r.x, r.y, r.w, r.h);
    return true;
}

bool CShapeObject::DrawFrame(CImageTile<CImage32, 128>& target, const TShapeDrawParam&,
                             const TShapeGeometry& geom, bool aa, int dy, int) const {
    if (geom.rings.size() < 2) return true;
    // Axis-parallel frames are drawn without antialiasing, which keeps their edges crisp. The
    // unmapped points are good enough for the test, because MapPoint scales and moves but never
    // turns.
    if (style.kind == kShapeRectFrame || IsAxisRect(points)) aa = false;
    CPolygonFiller filler(aa);
    // The list fill is true when there was nothing to draw; false then means memory.
    const std::vector<std::vector<TPoint2>> rings = ShiftedRings(geom.rings, dy);
    // Rings with a non-finite coordinate count as nothing to draw, so a false from the filler is
    // not reported as a memory failure for them.
    return filler.FillPolygonsTiled2(&target, rings, style.colour | 0xff000000u, style.opacity) ||
           !AllRingsFinite(rings);
}

// Each level halves the image once more, and residual is the scale still to apply to the chosen
// one. For g = 0.3 that is level 1 with 0.6; for g = 0.25 it is level 2 with exactly 1. Reduced
// levels leave a residual above 0.5 and up to 1, while level 0 takes enlargements as well.
int ChooseMipLevel(double g, double& residual) {
    residual = g;
    // Written as a negated comparison so that NaN is caught together with zero and negative
    // scales.
    if (!(g > 0) || !std::isfinite(g)) return -1;
    if (g > 0.5) return 0;
    double bound = 0.25;  // 0.5^(k + 1)
    for (int k = 1; k <= 9; ++k, bound *= 0.5) {
        if (g > bound) {
            residual = std::ldexp(g, k);
            return k;
        }
    }
    // Reached when g is at most 1/1024, the bound of level 9.
    return -1;
}

bool DrawTileScaled32(CImageTile<CImage32, 128>& target, double x, double y, double w, double h,
                      const CImageTile<CImage32, 128>& source, int srcX, int srcY, int srcW,
                      int srcH, int opacity, bool interpolate) {
    if (srcW <= 0 || srcH <= 0) return false;
    CQuadPlotter plotter;
    plotter.quality = interpolate ? 1 : 0;
    plotter.opacity = opacity;
    TQuadPoints quad;
    // Target and source corners are paired in the same order, from the top left round through the
    // top right; changing one order alone would mirror or twist the picture.
    quad.AddPoint(x, y, srcX, srcY);
    quad.AddPoint(x + w, y, srcX + srcW, srcY);
    quad.AddPoint(x + w, y + h, srcX + srcW, srcY + srcH);
    quad.AddPoint(x, y + h, srcX, srcY + srcH);
    return DrawMappedQuad32(plotter, target, source, nullptr, quad);
}

bool CShapeObject::DrawImage(CImageTile<CImage32, 128>& target, const TShapeDrawParam& param,
                             const TShapeGeometry& geom, int dy, int slot) const {
    if (style.kind == kShapeText && param.hideText) return true;
    if (style.kind != kShapeBitmap && style.kind != kShapeText) return true;
    if (geom.fill.empty()) return true;
    // The picture is placed by the first corner of the rectangle alone; its size comes from the
    // zoom and the level, not from the other corners.
    const double e = geom.fill[0].x;
    const double f = geom.fill[0].y + dy;
    double g = style.zoomx * param.sx;
    if (style.kind == kShapeBitmap) g *= GetBitmapScale();
    double residual = g;
    const int k = ChooseMipLevel(g, residual);
    // A whole residual such as 1 or 2 maps pixels evenly, so nearest sampling is exact; a fraction
    // like 0.6 needs interpolation.
    const bool interpolate = residual != std::floor(residual);

    // The level drawn and its size; 8-bit levels draw unscaled.
    const CImageTile<CImage32, 128>* level32 = nullptr;
    const CImageTile<CImage8, 128>* level8 = nullptr;
    const CImageTile<CImage1, 128>* level1 = nullptr;
    // Level 0 is the image itself and the others come from the mip chain. A missing chain leaves
    // the pointer null, which ends in a size of 0 and a successful return.
    if (depth == 32 && k >= 0) level32 = k == 0 ? &image32 : (mip32 ? mip32->GetLevel(k) : nullptr);
    if (depth == 8 && k >= 0) level8 = k == 0 ? &image8 : (mip8 ? mip8->GetLevel(k) : nullptr);
    if (depth == 1) {
        // The reduced levels of a 1-bit image have 8 bits, enough to hold the greys of averaged
        // pixels. The image itself is used when no such level is found.
        if (k >= 1 && mip1) level8 = mip1->GetLevel(k);
        if (!level8) level1 = &image1;
    }
    int wk = 0, hk = 0;
    if (level32) wk = level32->width, hk = level32->height;
    if (level8) wk = level8->width, hk = level8->height;
    if (level1) wk = level1->width, hk = level1->height;
    if (wk <= 0 || hk <= 0) return true;
    // The step between copies is the size of one drawn copy: a level 100 wide at residual 0.75
    // repeats every 75 pixels.
    const bool scaled = level32 && residual != 1.0;
    const double stepX = scaled ? wk * residual : wk;
    const double stepY = scaled ? hk * residual : hk;

    // Only the copies that can reach the target are visited, so absurd repeat counts cost
    // nothing beyond the copies that show.
    const int repeatX = style.kind == kShapeBitmap ? std::max(1, style.repeatx) : 1;
    const int repeatY = style.kind == kShapeBitmap ? std::max(1, style.repeaty) : 1;
    auto range = [](double origin, double step, int count, int limit, int& first, int& last) {
        // Keeps up to one spare copy at each end. With origin -250, step 100 and limit 128 the
        // range is 1 to 4, while copies 2 and 3 are the ones that show. The limits are applied as
        // doubles, before the cast. A picture wholly past the target gives first above last, so
        // the loops do not run.
        const double lo = std::floor((-origin - step) / step);
        const double hi = std::ceil((limit - origin) / step);
        first = int(std::max(0.0, std::min(double(count), lo)));
        last = int(std::max(-1.0, std::min(double(count - 1), hi)));
    };
    int j0, j1, i0, i1;
    range(e, stepX, repeatX, target.width, j0, j1);
    range(f, stepY, repeatY, target.height, i0, i1);

    TPaintContext32 ctx;
    ctx.slot = slot;
    ctx.op = kOpNormal;
    ctx.opacity = style.opacity;
    // The opacity is already in ctx.opacity, so the colour is made opaque.
    ctx.colour = TPixel32::FromWord(style.colour | 0xff000000u);
    auto sourceFailures = [&]() {
        return (level32 ? level32->CountFailedAllocations() : 0) +
               (level8 ? level8->CountFailedAllocations() : 0) +
               (level1 ? level1->CountFailedAllocations() : 0);
    };
    // The count is a running total, so it is read before drawing and compared afterwards; a
    // difference means that this call ran short.
    const uint64_t failedSource = sourceFailures();
    for (int i = i0; i <= i1; ++i) {
        for (int j = j0; j <= j1; ++j) {
            if (scaled) {
                DrawTileScaled32(target, std::floor(stepX * j + e), std::floor(stepY * i + f),
                                 std::floor(stepX), std::floor(stepY), *level32, 0, 0, wk, hk,
                                 style.opacity, interpolate);
                continue;
            }
            // The product is formed in double because a large copy index times the width could
            // overflow an int.
            const int x = TruncToIntWithin(std::floor(j * double(wk) + e), kCoordLimit);
            const int y = TruncToIntWithin(std::floor(i * double(hk) + f), kCoordLimit);
            // The qualified name is needed: inside this method plain Composite would find the
            // class's own member. At this point a single level pointer is set, so one of the three
            // calls runs.
            if (level32) neet::Composite(ctx, target, x, y, *level32, 0, 0, wk, hk);
            if (level8) neet::Composite(ctx, target, x, y, *level8, 0, 0, wk, hk);
            if (level1) neet::Composite(ctx, target, x, y, *level1, 0, 0, wk, hk);
        }
    }
    // The compositors' false also means a copy that missed the band; what memory they could not
    // have shows in the failure counts of the target and of the level read.
    return failedSource == sourceFailures();
}

}  // namespace neet
